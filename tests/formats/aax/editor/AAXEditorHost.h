#pragma once
// Test support: the AAX host's editor side, on the instance of AAXTestHost.h. The host makes the
// GUI through proc pointer 1 of the effect, initialises it with the instance's effect parameters
// (or, for an effect "in another process", with a proxy whose k_ProcessID is not ours), opens it
// in a view container over an X11 window of its own and runs its GUI idle:
//
//   AAXEditorHost editor(host, aax, window);   // window: an X window id, 0 without a display
//   editor.open();                             // SetViewContainer(&container)
//   editor.idle();                             // the host's echo of the editor's automation,
//                                              // ParameterUpdated, then TimerWakeup
//   editor.close();                            // SetViewContainer(nullptr)
//
// What the editor asks of the host is recorded in the container: the sizes it was told, the
// parameter clicks it handed over.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AAXTestHost.h"
#include "AAX_CEffectGUI.h"
#include "AM_AAX_EffectGUI_Win.h"
#include "AM_ThreadId.h"

namespace trx_test {

class HostViewContainer : public AAX_IViewContainer {
 public:
  explicit HostViewContainer(std::uint64_t window) : mWindow(window) {}
  std::uint64_t GetNativeWindow() const override { return mWindow; }
  AAX_Result SetViewSize(const AAX_Point& size) override {
    sizes.push_back(size);
    return AAX_SUCCESS;
  }
  AAX_Result GetModifiers(std::uint32_t* modifiers) const override {
    if (!modifiers) return AAX_ERROR_NULL_OBJECT;
    *modifiers |= held;
    return AAX_SUCCESS;
  }
  AAX_Result HandleParameterMouseDown(const char* id, std::uint32_t modifiers) override {
    clicks.emplace_back(id ? id : "", modifiers);
    return AAX_SUCCESS;
  }
  std::vector<AAX_Point> sizes;
  std::uint32_t held = 0;  // the modifiers the host sees beyond the editor's
  std::vector<std::pair<std::string, std::uint32_t>> clicks;

 private:
  std::uint64_t mWindow;
};

// The effect parameters as a host sees them across a process boundary: every call goes through,
// but the effect's process id is another one; failValueStrings makes value-text requests fail.
class ForeignEffect : public AAX_IEffectParameters {
 public:
  explicit ForeignEffect(AAX_IEffectParameters& effect) : mEffect(effect) {}
  AAX_Result GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data,
                           std::uint32_t* written) override {
    if (id == AM_AAX_Parameters::k_ValueString && failValueStrings) return AAX_ERROR_NULL_OBJECT;
    const AAX_Result result = mEffect.GetCustomData(id, size, data, written);
    if (id == AM_AAX_Parameters::k_ProcessID && result == AAX_SUCCESS) {
      const std::uint64_t other = std::uint64_t(AM_Platform::currentProcessId()) + 1;
      std::memcpy(data, &other, sizeof other);
    }
    return result;
  }
  AAX_Result SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data) override {
    if (id == AM_AAX_Parameters::k_ViewInterface) ++registrations;
    return mEffect.SetCustomData(id, size, data);
  }
  AAX_Result SetParameterNormalizedValue(const char* id, double value) override {
    return mEffect.SetParameterNormalizedValue(id, value);
  }
  AAX_Result GetParameterNormalizedValue(const char* id, double* value) const override {
    return mEffect.GetParameterNormalizedValue(id, value);
  }
  AAX_Result TouchParameter(const char* id) override { return mEffect.TouchParameter(id); }
  AAX_Result ReleaseParameter(const char* id) override { return mEffect.ReleaseParameter(id); }
  bool failValueStrings = false;
  std::int32_t registrations = 0;

 private:
  AAX_IEffectParameters& mEffect;
};

class AAXEditorHost {
 public:
  AAXEditorHost(const AAXHost& host, AAXInstance& instance, std::uint64_t window,
                bool foreign = false, std::size_t effect = 0)
      : container(window), mInstance(instance), mForeign(*instance.effect_) {
    AAX_CreateProc create =
        host.collection.effects().at(effect).second->procPtr(AAX_PROC_PTR_EFFECT_GUI);
    gui.reset(static_cast<AAX_CEffectGUI*>(create()));
    editor = dynamic_cast<AM_AAX_EffectGUI_Win*>(gui.get());
    if (foreign) foreignEffect = &mForeign;
    gui->Initialize(foreign ? static_cast<AAX_IEffectParameters*>(&mForeign)
                            : instance.effect_.get());
    mDelivered = instance.automation.count();
  }
  ~AAXEditorHost() { gui.reset(); }
  AAXEditorHost(const AAXEditorHost&) = delete;
  AAXEditorHost& operator=(const AAXEditorHost&) = delete;

  void open() { gui->SetViewContainer(&container); }
  void close() { gui->SetViewContainer(nullptr); }
  // The host's GUI idle: the automation the editor sent on this thread goes back to the effect
  // (UpdateParameterNormalizedValue), every automation reaches the GUI (ParameterUpdated), then
  // TimerWakeup.
  void idle() {
    std::vector<std::pair<std::string, double>> sets;
    std::vector<std::thread::id> threads;
    {
      HostAutomation& a = mInstance.automation;
      std::lock_guard<std::mutex> guard(a.lock);
      sets.assign(a.sets.begin() + std::ptrdiff_t(mDelivered), a.sets.end());
      threads.assign(a.threads.begin() + std::ptrdiff_t(mDelivered), a.threads.end());
      mDelivered = a.sets.size();
    }
    for (std::size_t k = 0; k < sets.size(); ++k) {
      if (threads[k] == std::this_thread::get_id())
        mInstance.effect_->UpdateParameterNormalizedValue(sets[k].first.c_str(), sets[k].second);
      gui->ParameterUpdated(sets[k].first.c_str());
    }
    gui->TimerWakeup();
  }

  // Idles (the editor steps at most every 25 ms) until the condition holds; false after 20 s (a
  // loaded machine may keep the server or this thread waiting for seconds).
  template <class Condition>
  bool idleUntil(Condition&& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      idle();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  HostViewContainer container;
  std::unique_ptr<AAX_CEffectGUI> gui;
  AM_AAX_EffectGUI_Win* editor = nullptr;
  ForeignEffect* foreignEffect = nullptr;

 private:
  AAXInstance& mInstance;
  ForeignEffect mForeign;
  std::size_t mDelivered = 0;
};

}  // namespace trx_test
