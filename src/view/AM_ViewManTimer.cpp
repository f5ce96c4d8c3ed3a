// The view manager's side of the timer step (AM_ViewTimer runs the step's order and keeps the
// timer clients and chain): whether an editor may step at all, the calls the step makes into the
// editor, the step of a hidden editor, and the start of the image loader.
//
// The displays of the timer chain queue their frames (AM_FrameBatch); the draw workers paint them
// while the drawing goes on.
//
// The step runs on the editor thread every 25 ms and right after each mouse-up. An editor being
// deleted, one whose drawing is switched off (a skin switch) or whose view interface lost its
// engine does not step.
#include <vector>

#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_ViewMan.h"
#include "AM_ViewPresetList.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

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

// The timer step's calls into its editor.
class AM_ViewManTimerHost final : public AM_ViewTimer::Host {
 public:
  explicit AM_ViewManTimerHost(AM_ViewMan& viewMan) : v(viewMan) {}

  void refreshAllParameters() override {
    if (v.mViewInterface) v.mViewInterface->refreshAllParameters();
  }
  void stepPreset(bool next) override {
    AM_ViewPresetList* presets = v.presetsList();
    if (!presets) return;
    if (next)
      presets->selectNextPreset();
    else
      presets->selectPreviousPreset();
  }
  void pollInterCom() override {
    if (v.mViewInterface) v.mViewInterface->pollInterCom();
  }
  void stepMessageBoxes() override { v.mMessageBoxes.step(); }
  void pushChunkParameter() override {
    AM_View_Interface* vi = v.mViewInterface;
    if (v.mComplexUpdateParam <= 0 || !vi) return;
    const auto index = std::int32_t(vi->getParameterValue(v.mComplexUpdateParam, false));
    if (index > 0) vi->extern_setParameter(index, vi->getParameterValuePointer(index), false);
  }
  void applyPendingSkin() override {
    if (v.mPendingSkin < 0) return;
    // Input stays refused while the switch runs; the request is gone afterwards even when the
    // switch failed.
    struct Clear {
      std::int32_t& skin;
      ~Clear() { skin = -1; }
    } clear{v.mPendingSkin};
    v.switchToScriptSet(clear.skin);
  }
  void updateModulatorActivity(bool force) override {
    if (v.mViewInterface) v.mViewInterface->updateModulatorActivity(force);
  }
  void countDownWheelCapture() override { v.mInput.countDownWheelCapture(); }
  void rebuildTimerChain() override { v.rebuildTimerChain(); }
  void drawDirtyRegions() override {
    // The workers paint the queued frames while the editor draws; a display drawn has its own
    // frame painted first.
    v.mFrames.start();
    v.drawDirty(nullptr);
    v.paintQueuedFrames();
  }
  void applyScale() override { v.reapplyScale(); }
  void startImageLoaderWhenDue() override {
    if (v.mDatabaseReady && v.mImageLoaderWanted && !v.mImageLoader.isRunning())
      v.startImageLoader();
  }

 private:
  AM_ViewMan& v;
};

void AM_ViewMan::onTimer() {
  if (mBeingDeleted) return;
  if (mAbsolutelyNoDrawing) {
    AM_STD::debugPrintf("absolutelyNoDrawing");
    return;
  }
  if (mTimer.isInStep()) return;
  if (mViewInterface && !mViewInterface->isConnected()) {
    AM_STD::debugPrintf("Timer call when Interface is disconnected");
    return;
  }
  AM_ViewManTimerHost host(*this);
  // Displays of the chain queue their frames, painted during the drawing.
  mFrames.open();
  mTimer.step(host);
  paintQueuedFrames();  // a step that did not reach its drawing leaves none queued
}

void AM_ViewMan::paintQueuedFrames() {
  if (const std::int32_t failed = mFrames.paint())
    AM_STD::debugPrintf("ALERT: %d queued frames failed in the timer step", failed);
}

void AM_ViewMan::hiddenStep() {
  if (mBeingDeleted || mTimer.isInStep() || !mViewInterface || !mViewInterface->isConnected())
    return;
  // The engine's messages wait in a queue of bounded size: taken now, they are not lost.
  AM_ViewTimer::guarded("the InterCom", [&] { mViewInterface->pollInterCom(); });
}

void AM_ViewMan::queueMessageBox(std::unique_ptr<AM_View_IModalMessageBox> box) {
  mMessageBoxes.push(std::move(box));
}

void AM_ViewMan::queueMessageBox(const std::string& title, const std::string& text) {
  queueMessageBox(makeSimpleMessageBox(title, text));
}

void AM_ViewMan::showModalMessageBox(const std::string& caption, const std::string& text) {
  // The editor's boxes are its modal boxes: the next timer step shows it.
  queueMessageBox(makeSimpleMessageBox(caption, text));
}

void AM_ViewMan::addTimerTask(AM_TimerClient* client) { mTimer.addTimerTask(client); }

void AM_ViewMan::removeTimerTask(AM_TimerClient* client) { mTimer.removeTimerTask(client); }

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
