// The view manager's side of a design-mode save: the GUI description writer (AM_ViewSetupWriter)
// writes the text; a saved setup ends undo and rebuilds the timer chain.
#include "AM_AtomicFile.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"

bool AM_ViewMan::writeSetupFile(const std::filesystem::path& path, const std::string& text,
                                std::string& error) {
  return AM_STD::replaceFileContents(path, text, error);
}

bool AM_ViewMan::saveSetup() {
  // Controls kept only for undo announce themselves first.
  if (mRootView)
    mRootView->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kAnnounceDisposal, 0, nullptr);
  AM_ViewSetupSources sources;
  sources.root = mRootView;
  sources.graphics = mGraphics.get();
  sources.objects = mObjectHost.get();
  sources.preferences = preferenceStore();
  sources.instanceCounter = mInstanceCounter;
  if (!mSetupWriter.saveSetup(mReader.load().saveTarget(), sources)) return false;
  // Saving ends undo.
  if (!mUndo.empty()) flushUndoHistory();
  rebuildTimerChain();
  return true;
}

bool AM_ViewMan::saveSubtree(AM_ViewControl* control) {
  return mSetupWriter.saveSubtree(mReader.load().saveTarget(), control);
}
