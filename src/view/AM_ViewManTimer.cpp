// The view manager's timer step, its timer clients and timer chain, the message-box queue and
// the start of the image loader.
//
// The step runs on the editor thread every 25 ms and right after each mouse-up, in a fixed
// order: a requested push of every connected parameter, one pending preset step, the InterCom
// drain, the message-box queue, the push of a changed chunk parameter ("updCplx"), a pending skin
// switch, the modulator activity, the wheel-capture countdown, a requested rebuild of the timer
// chain, the timer clients, the controls of the timer chain, the drawing of the dirty regions,
// the delayed application of the interface scale and the start of the image loader.
//
// No exception leaves the step (it is called from the host's timer): a client or control that
// throws is logged and the step goes on.
#include <algorithm>
#include <exception>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_ViewMan.h"
#include "AM_ViewPresetList.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// Runs a piece of the step; what it throws is logged.
template <class Work>
void guarded(const char* what, Work&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("ALERT: %s failed in the timer step: %s", what, e.what());
  } catch (const char* text) {
    AM_STD::debugPrintf("ALERT: %s failed in the timer step: %s", what, text ? text : "");
  } catch (...) {
    AM_STD::debugPrintf("ALERT: %s failed in the timer step", what);
  }
}

// Every graphic of a list with its sub-graphics, depth first, without recursion.
void collectGraphics(AM_Graphic* first, std::vector<AM_Object*>& out) {
  std::vector<AM_Graphic*> pending;
  for (AM_Graphic* node = first; node || !pending.empty();) {
    if (!node) {
      node = pending.back();
      pending.pop_back();
    }
    out.push_back(node);
    if (AM_Graphic* next = node->nextGraphic()) pending.push_back(next);
    node = node->firstSubGraphic();
  }
}

}  // namespace

void AM_ViewMan::onTimer() {
  if (mBeingDeleted) return;
  if (mAbsolutelyNoDrawing) {
    AM_STD::debugPrintf("absolutelyNoDrawing");
    return;
  }
  if (mInTimer) return;
  if (mViewInterface && !mViewInterface->isConnected()) {
    AM_STD::debugPrintf("Timer call when Interface is disconnected");
    return;
  }
  if (mParameterRefreshRequested) {
    mParameterRefreshRequested = false;
    if (mViewInterface)
      guarded("the parameter refresh", [&] { mViewInterface->refreshAllParameters(); });
  }
  // One preset per step.
  if (mPendingPresetSteps != 0) {
    const bool next = mPendingPresetSteps > 0;
    mPendingPresetSteps += next ? -1 : 1;
    if (AM_ViewPresetList* presets = presetsList())
      guarded("a preset step", [&] {
        if (next)
          presets->selectNextPreset();
        else
          presets->selectPreviousPreset();
      });
  }
  if (mViewInterface) guarded("the InterCom", [&] { mViewInterface->pollInterCom(); });
  guarded("the message boxes", [&] { stepMessageBoxes(); });
  // Controls of a chunk parameter that the engine changed show its new data.
  if (mComplexUpdateParam > 0 && mViewInterface) {
    guarded("the chunk update", [&] {
      const auto index =
          std::int32_t(mViewInterface->getParameterValue(mComplexUpdateParam, false));
      if (index > 0)
        mViewInterface->extern_setParameter(index, mViewInterface->getParameterValuePointer(index),
                                            false);
    });
  }
  mInTimer = true;
  if (mPendingSkin >= 0) {
    const std::int32_t skin = mPendingSkin;
    guarded("the skin switch", [&] { switchToScriptSet(skin); });
    mPendingSkin = -1;
  }
  if (mModulatorActivityRequested) {
    const bool force = mModulatorActivityForce;
    mModulatorActivityRequested = mModulatorActivityForce = false;
    if (mViewInterface)
      guarded("the modulator activity", [&] { mViewInterface->updateModulatorActivity(force); });
  }
  // The wheel capture lasts 20 steps after the last wheel event.
  if (mWheelCapture && --mWheelCaptureTicks <= 0) {
    AM_ViewControl* control = mWheelCapture;
    mWheelCapture = nullptr;
    guarded("the end of a wheel gesture", [&] { control->endWheelGesture(); });
  }
  if (mTimerChainRebuildRequested) rebuildTimerChain();
  tickTimerClients();
  tickTimerChain();
  guarded("the drawing", [&] { drawDirty(nullptr); });
  // The stored scale reaches window and context on the fifth step.
  mInTimer = true;
  if (mScaleApplyCountdown != 0 && --mScaleApplyCountdown == 0)
    guarded("the interface scale", [&] { setScale(mScale); });
  if (mDatabaseReady && mImageLoaderWanted && !mImageLoader.isRunning()) startImageLoader();
  mInTimer = false;
}

void AM_ViewMan::hiddenStep() {
  if (mBeingDeleted || mInTimer || !mViewInterface || !mViewInterface->isConnected()) return;
  // The engine's messages wait in a queue of bounded size: taken now, they are not lost.
  guarded("the InterCom", [&] { mViewInterface->pollInterCom(); });
}

void AM_ViewMan::tickTimerClients() {
  mIteratingTimerClients = true;
  // By index: a client may add clients during its tick.
  for (std::size_t i = 0; i < mTimerClients.size(); ++i) {
    AM_TimerClient* client = mTimerClients[i];
    bool again = true;
    guarded("a timer client", [&] { again = client->timerTask(); });
    if (!again) mTimerClientsToRemove.push_back(client);
  }
  mIteratingTimerClients = false;
  std::vector<AM_TimerClient*> leaving;
  leaving.swap(mTimerClientsToRemove);
  for (AM_TimerClient* client : leaving) removeTimerTask(client);
}

void AM_ViewMan::tickTimerChain() {
  // A loop, not a recursion: a chain of thousands of meters must not grow the stack. The in-tick
  // byte of each control reached stays set until the pass ends, so a chain that leads back to
  // a control of this pass is found.
  std::vector<AM_ViewControl*> reached;
  bool intact = true;
  for (AM_ViewControl* control = mTimerChain; control; control = control->nextInTimerChain()) {
    if (control->isTimerTickRunning()) {
      AM_STD::debugPrintf("circular timer!");
      break;
    }
    control->setTimerTickRunning(true);
    reached.push_back(control);
    guarded("a timer control", [&] { control->timer(); });
    // A control that left the tree broke the chain: the rest waits for its rebuild, which also
    // clears the bytes.
    if (!mTimerChain) {
      intact = false;
      break;
    }
  }
  if (intact)
    for (AM_ViewControl* control : reached) control->setTimerTickRunning(false);
}

// --- message boxes ----------------------------------------------------------------------------

void AM_ViewMan::stepMessageBoxes() {
  if (mFrontMessageBox && mFrontMessageBox->isDone()) mFrontMessageBox.reset();
  if (mMessageBoxQueue.empty() || mFrontMessageBox) return;
  std::unique_ptr<AM_View_IModalMessageBox> box = std::move(mMessageBoxQueue.front());
  mMessageBoxQueue.pop_front();
  if (!box) return;
  if (!box->init()) return;  // a box whose layout does not build is deleted unshown
  mFrontMessageBox = std::move(box);
  mFrontMessageBox->show();
}

void AM_ViewMan::queueMessageBox(std::unique_ptr<AM_View_IModalMessageBox> box) {
  if (box) mMessageBoxQueue.push_back(std::move(box));
}

void AM_ViewMan::queueMessageBox(const std::string& title, const std::string& text) {
  queueMessageBox(makeSimpleMessageBox(title, text));
}

void AM_ViewMan::showModalMessageBox(const std::string& caption, const std::string& text) {
  // The editor's boxes are its modal boxes: the next timer step shows it.
  queueMessageBox(makeSimpleMessageBox(caption, text));
}

// --- timer clients ----------------------------------------------------------------------------

void AM_ViewMan::addTimerTask(AM_TimerClient* client) {
  if (!client) return;
  for (AM_TimerClient* present : mTimerClients)
    if (present == client) return;
  mTimerClients.push_back(client);
}

void AM_ViewMan::removeTimerTask(AM_TimerClient* client) {
  if (mIteratingTimerClients) {
    mTimerClientsToRemove.push_back(client);
    return;
  }
  mTimerClients.erase(std::remove(mTimerClients.begin(), mTimerClients.end(), client),
                      mTimerClients.end());
}

// --- the image loader -------------------------------------------------------------------------

void AM_ViewMan::startImageLoader() {
  // The list is taken here, on the editor thread; the loader never walks the object host.
  std::vector<AM_Object*> graphics;
  collectGraphics(getGraphics(), graphics);
  if (mImageLoader.start(std::move(graphics))) mImageLoaderWanted = false;
}

void AM_ViewMan::stopImageLoaderThread() { mImageLoader.stop(); }

AM_ViewPresetList* AM_ViewMan::presetsList() const {
  return mViewInterface ? mViewInterface->findPresetList("Presets") : nullptr;
}
