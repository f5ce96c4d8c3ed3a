#pragma once
// AM_ViewTimer: the editor's timer step and what it keeps between steps: the timer clients (the
// preset database, browsers), the timer chain (controls that tick every step, linked through
// themselves), and the requests that wait for the next step (a push of every parameter, preset
// steps, the modulator activity, a rebuild of the chain, the delayed interface scale).
//
// The view manager owns one and implements its Host: step() runs the step's fixed order and
// calls back into the host for everything that is not the timer's own. The view manager's
// onTimer checks that the editor may step at all (alive, drawing, connected) and then calls
// step(). Order of a step:
//
//   parameter refresh (when requested), one preset step (when pending), InterCom, message boxes,
//   chunk parameter, pending skin, modulator activity (when requested), wheel capture, chain
//   rebuild (when requested), timer clients, timer chain, drawing, interface scale (on the fifth
//   step), image loader.
//
// No exception leaves a step: what a host call, a client or a control throws is logged and the
// step goes on. A step started from inside a step (a host call that pumps the timer) does
// nothing.
//
// Thread: [editor].
#include <cstdint>
#include <exception>
#include <vector>

#include "AM_TimerClient.h"

class AM_ViewControl;

class AM_ViewTimer : public AM_TimerHost {
 public:
  // The calls of a step into the editor. Each runs guarded (what it throws is logged).
  class Host {
   public:
    virtual void refreshAllParameters() = 0;
    // One preset forwards (next) or back.
    virtual void stepPreset(bool next) = 0;
    virtual void pollInterCom() = 0;
    virtual void stepMessageBoxes() = 0;
    // Controls of a chunk parameter that the engine changed show its new data.
    virtual void pushChunkParameter() = 0;
    // The skin requested since the last step, if any.
    virtual void applyPendingSkin() = 0;
    virtual void updateModulatorActivity(bool force) = 0;
    // One step of the wheel capture's countdown.
    virtual void countDownWheelCapture() = 0;
    // Relinks the chain and hands it back through setChain (not guarded).
    virtual void rebuildTimerChain() = 0;
    virtual void drawDirtyRegions() = 0;
    virtual void applyScale() = 0;
    // Starts the image loader when its time has come (not guarded).
    virtual void startImageLoaderWhenDue() = 0;

   protected:
    ~Host() = default;
  };

  // The step after which the stored interface scale reaches window and context.
  static constexpr std::int32_t kScaleApplyStep = 5;

  void step(Host& host);
  // From the chunk push on to the step's end (the calls before it may start a step of their own).
  bool isInStep() const { return mInStep; }

  // Runs a piece of a step; what it throws is logged ("ALERT: <what> failed in the timer step").
  template <class Work>
  static void guarded(const char* what, Work&& work) {
    try {
      work();
    } catch (const std::exception& e) {
      logFailure(what, e.what());
    } catch (const char* text) {
      logFailure(what, text ? text : "");
    } catch (...) {
      logFailure(what, nullptr);
    }
  }

  // Timer clients (AM_TimerHost): a client is added once; removals during the clients' pass,
  // and clients that answer false, leave at the pass's end.
  void addTimerTask(AM_TimerClient* client) override;
  void removeTimerTask(AM_TimerClient* client) override;
  void clearClients();
  std::int32_t clientCount() const { return std::int32_t(mClients.size()); }

  // The timer chain's head (null: none, or broken by a control that left until its rebuild).
  AM_ViewControl* chain() const { return mChain; }
  void setChain(AM_ViewControl* head) {
    mChain = head;
    mChainRebuildRequested = false;
  }
  // The head only (the tree goes as a whole, or is replaced and relinked by its builder).
  void forgetChain() { mChain = nullptr; }
  // The chain runs through a control that goes: it is rebuilt before the next step uses it.
  void breakChain() {
    mChain = nullptr;
    mChainRebuildRequested = true;
  }
  void requestChainRebuild() { mChainRebuildRequested = true; }
  bool isChainRebuildRequested() const { return mChainRebuildRequested; }

  void requestParameterRefresh() { mParameterRefreshRequested = true; }
  bool isParameterRefreshRequested() const { return mParameterRefreshRequested; }
  // With force, the next update is forced even when a plain request came first.
  void requestModulatorActivity(bool force) {
    mModulatorActivityRequested = true;
    if (force) mModulatorActivityForce = true;
  }
  bool isModulatorActivityRequested() const { return mModulatorActivityRequested; }
  // Preset steps to take, one per step (positive: next presets, negative: previous).
  void setPendingPresetSteps(std::int32_t steps) { mPendingPresetSteps = steps; }
  std::int32_t pendingPresetSteps() const { return mPendingPresetSteps; }

 private:
  static void logFailure(const char* what, const char* detail);
  void tickClients();
  void tickChain();

  std::vector<AM_TimerClient*> mClients;
  std::vector<AM_TimerClient*> mClientsToRemove;
  bool mIteratingClients = false;
  AM_ViewControl* mChain = nullptr;
  // The controls the chain's pass reached (kept between steps for its room).
  std::vector<AM_ViewControl*> mReached;
  bool mChainRebuildRequested = false;
  bool mParameterRefreshRequested = false;
  bool mModulatorActivityRequested = false;
  bool mModulatorActivityForce = false;
  std::int32_t mPendingPresetSteps = 0;
  std::int32_t mScaleApplyCountdown = kScaleApplyStep;
  bool mInStep = false;
};
