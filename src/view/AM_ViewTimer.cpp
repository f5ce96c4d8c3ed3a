// The editor's timer step: see AM_ViewTimer.h.
#include "AM_ViewTimer.h"

#include <algorithm>

#include "AM_DebugLog.h"
#include "AM_ViewControl.h"

void AM_ViewTimer::logFailure(const char* what, const char* detail) {
  if (detail)
    AM_STD::debugPrintf("ALERT: %s failed in the timer step: %s", what, detail);
  else
    AM_STD::debugPrintf("ALERT: %s failed in the timer step", what);
}

void AM_ViewTimer::step(Host& host) {
  if (mInStep) return;
  if (mParameterRefreshRequested) {
    mParameterRefreshRequested = false;
    guarded("the parameter refresh", [&] { host.refreshAllParameters(); });
  }
  // One preset per step.
  if (mPendingPresetSteps != 0) {
    const bool next = mPendingPresetSteps > 0;
    mPendingPresetSteps += next ? -1 : 1;
    guarded("a preset step", [&] { host.stepPreset(next); });
  }
  guarded("the InterCom", [&] { host.pollInterCom(); });
  guarded("the message boxes", [&] { host.stepMessageBoxes(); });
  guarded("the chunk update", [&] { host.pushChunkParameter(); });
  mInStep = true;
  guarded("the skin switch", [&] { host.applyPendingSkin(); });
  if (mModulatorActivityRequested) {
    const bool force = mModulatorActivityForce;
    mModulatorActivityRequested = mModulatorActivityForce = false;
    guarded("the modulator activity", [&] { host.updateModulatorActivity(force); });
  }
  guarded("the end of a wheel gesture", [&] { host.countDownWheelCapture(); });
  if (mChainRebuildRequested) host.rebuildTimerChain();
  tickClients();
  tickChain();
  guarded("the drawing", [&] { host.drawDirtyRegions(); });
  if (mScaleApplyCountdown != 0 && --mScaleApplyCountdown == 0)
    guarded("the interface scale", [&] { host.applyScale(); });
  host.startImageLoaderWhenDue();
  mInStep = false;
}

void AM_ViewTimer::tickClients() {
  mIteratingClients = true;
  // By index: a client may add clients during its tick.
  for (std::size_t i = 0; i < mClients.size(); ++i) {
    AM_TimerClient* client = mClients[i];
    bool again = true;
    guarded("a timer client", [&] { again = client->timerTask(); });
    if (!again) mClientsToRemove.push_back(client);
  }
  mIteratingClients = false;
  if (mClientsToRemove.empty()) return;
  std::vector<AM_TimerClient*> leaving;
  leaving.swap(mClientsToRemove);
  for (AM_TimerClient* client : leaving) removeTimerTask(client);
}

void AM_ViewTimer::tickChain() {
  // A loop, not a recursion: a chain of thousands of meters must not grow the stack. The in-tick
  // byte of each control reached stays set until the pass ends, so a chain that leads back to
  // a control of this pass is found.
  // The list keeps its room from step to step: a step at rest allocates nothing.
  std::vector<AM_ViewControl*>& reached = mReached;
  reached.clear();
  bool intact = true;
  for (AM_ViewControl* control = mChain; control; control = control->nextInTimerChain()) {
    if (control->isTimerTickRunning()) {
      AM_STD::debugPrintf("circular timer!");
      break;
    }
    control->setTimerTickRunning(true);
    reached.push_back(control);
    guarded("a timer control", [&] { control->timer(); });
    // A control that left the tree broke the chain: the rest waits for its rebuild, which also
    // clears the bytes.
    if (!mChain) {
      intact = false;
      break;
    }
  }
  if (intact)
    for (AM_ViewControl* control : reached) control->setTimerTickRunning(false);
}

void AM_ViewTimer::addTimerTask(AM_TimerClient* client) {
  if (!client) return;
  if (std::find(mClients.begin(), mClients.end(), client) == mClients.end())
    mClients.push_back(client);
}

void AM_ViewTimer::removeTimerTask(AM_TimerClient* client) {
  if (mIteratingClients) {
    mClientsToRemove.push_back(client);
    return;
  }
  mClients.erase(std::remove(mClients.begin(), mClients.end(), client), mClients.end());
}

void AM_ViewTimer::clearClients() {
  mClients.clear();
  mClientsToRemove.clear();
}
