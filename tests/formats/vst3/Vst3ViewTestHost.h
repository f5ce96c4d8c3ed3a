#pragma once
// Test support for the VST 3 editor view: the host's side of it — a component handler that
// records the edit calls in order, and a frame with a run loop whose timers and descriptor
// handlers the test fires by hand, as a host's UI loop would.
//
//   trx_test::RecordingHandler handler;         // "begin 3", "perform 3 0.5", "end 3"
//   trx_test::TestFrame frame;                   // frame.loop.tick() fires everything
//   view->setFrame(&frame);
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Vst3HostObjects.h"
#include "Vst3Interfaces.h"
#include "Vst3Records.h"

namespace trx_test {

class RecordingHandler : public vst3host::HostObject<vst3::IComponentHandler> {
 public:
  vst3::tresult beginEdit(vst3::ParamID id) override {
    calls.push_back("begin " + std::to_string(id));
    return vst3::kResultOk;
  }
  vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override {
    char text[64];
    std::snprintf(text, sizeof text, "perform %u %g", unsigned(id), value);
    calls.emplace_back(text);
    return vst3::kResultOk;
  }
  vst3::tresult endEdit(vst3::ParamID id) override {
    calls.push_back("end " + std::to_string(id));
    return vst3::kResultOk;
  }
  vst3::tresult restartComponent(vst3::int32 flags) override {
    calls.push_back("restart " + std::to_string(flags));
    return vst3::kResultOk;
  }
  // The calls that start with the prefix.
  std::vector<std::string> only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  std::vector<std::string> calls;
};

// A host's run loop: handlers are kept (with a reference, as hosts do) until unregistered.
class TestRunLoop : public vst3host::HostObject<vst3::IRunLoop> {
 public:
  vst3::tresult registerEventHandler(vst3::IEventHandler* handler,
                                     vst3::FileDescriptor fd) override {
    if (!handler || fd < 0) return vst3::kInvalidArgument;
    for (const auto& entry : handlers)
      if (entry.second == fd) return vst3::kInvalidArgument;  // one handler per descriptor
    handler->addRef();
    handlers.emplace_back(handler, fd);
    return vst3::kResultOk;
  }
  vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override {
    for (auto it = handlers.begin(); it != handlers.end(); ++it)
      if (it->first == handler) {
        handlers.erase(it);
        handler->release();
        return vst3::kResultOk;
      }
    return vst3::kInvalidArgument;
  }
  vst3::tresult registerTimer(vst3::ITimerHandler* handler,
                              vst3::TimerInterval milliseconds) override {
    if (!handler || milliseconds == 0) return vst3::kInvalidArgument;
    handler->addRef();
    timers.emplace_back(handler, milliseconds);
    return vst3::kResultOk;
  }
  vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override {
    for (auto it = timers.begin(); it != timers.end(); ++it)
      if (it->first == handler) {
        timers.erase(it);
        handler->release();
        return vst3::kResultOk;
      }
    return vst3::kInvalidArgument;
  }
  // One turn of the loop: every descriptor handler, then every timer.
  void tick() {
    for (const auto& entry : std::vector(handlers)) entry.first->onFDIsSet(entry.second);
    for (const auto& entry : std::vector(timers)) entry.first->onTimer();
  }
  std::vector<std::pair<vst3::IEventHandler*, vst3::FileDescriptor>> handlers;
  std::vector<std::pair<vst3::ITimerHandler*, vst3::TimerInterval>> timers;
};

// The host's frame around the view; it offers its run loop unless told not to, and answers a
// resize request by calling the view's onSize, as hosts do.
class TestFrame : public vst3::IPlugFrame {
 public:
  explicit TestFrame(bool withRunLoop = true) : mWithRunLoop(withRunLoop) {}
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
    if (vst3::iidEqual(iid, vst3::IPlugFrame::iid) || vst3::iidEqual(iid, vst3::FUnknown::iid)) {
      *obj = static_cast<vst3::IPlugFrame*>(this);
      addRef();
      return vst3::kResultOk;
    }
    if (mWithRunLoop && vst3::iidEqual(iid, vst3::IRunLoop::iid)) {
      *obj = static_cast<vst3::IRunLoop*>(&loop);
      loop.addRef();
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
  }
  vst3::uint32 addRef() override { return ++refs; }
  vst3::uint32 release() override { return --refs; }
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* rect) override {
    resizes.push_back(*rect);
    return view->onSize(rect);
  }
  std::uint32_t refs = 1;
  TestRunLoop loop;
  std::vector<vst3::ViewRect> resizes;

 private:
  bool mWithRunLoop;
};

}  // namespace trx_test
