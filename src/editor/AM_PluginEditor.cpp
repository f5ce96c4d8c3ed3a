/*
 * Starts an editor for a view interface, keeps it running and takes it down again. Opening and
 * measuring share one start-up, which fills mEditorRect and leaves a view manager; opening then
 * builds a window of that size and wires the two together. A non-null mViewMan blocks a second
 * start, while the calls that size, pump or step the editor depend on mWindow. close undoes either
 * state, in an order that keeps the window, the drop session and the view manager from outliving
 * what they point to.
 */
#include "AM_PluginEditor.h"

#include <cmath>

#include "AM_AGG_ViewMan.h"
#include "AM_ChangedParameterSet.h"
#include "AM_DebugLog.h"
#include "AM_EditorControlTypes.h"
#include "AM_EditorDropSession.h"
#include "AM_FolderService.h"
#include "AM_String.h"
#include "AM_View_Interface.h"
#include "AM_WindowsWindow.h"

AM_PluginEditor::AM_PluginEditor(AM_View_Interface& viewInterface, AM_ChangedParameterSet* changed)
    : mViewInterface(viewInterface), mChanged(changed) {}

AM_PluginEditor::~AM_PluginEditor() { close(); }

// A failed lookup is logged and becomes an empty result, which open and measure accept as "no data
// folder".
std::optional<std::filesystem::path> AM_PluginEditor::locateDataFolder(
    const ProcessDescription& description) {
  try {
    return AM_STD::findDataFolder(AM_STD::utf8ToWide(description.productName));
  } catch (const std::exception& failure) {
    AM_STD::debugPrintf("Editor: no data folder for %s: %s", description.productName,
                        failure.what());
    return std::nullopt;
  }
}

bool AM_PluginEditor::open(AM_XWindowId parent, const ProcessDescription& description,
                           const std::optional<std::filesystem::path>& dataFolder) {
  if (mViewMan) return false;
  startViewMan(parent, description, dataFolder);
  // Made after the start-up because its size comes from mEditorRect, with fractions cut off: 900.6
  // becomes 900. The window gets the view manager as a raw pointer, so it has to go first.
  mWindow = std::make_unique<AM_WindowsWindow>(
      std::int32_t(mEditorRect.width), std::int32_t(mEditorRect.height), parent, mViewMan.get());
  if (!mWindow->isOpen()) {
    close();
    return false;
  }
  // mHostResize is looked up at each call, so a handler set or replaced after open still takes
  // effect.
  mWindow->setHostResizeRequest([this](std::int32_t width, std::int32_t height) {
    if (mAskHost && mHostResize) mHostResize(width, height);
  });
  mViewMan->attachWindow(mWindow.get());
  mDropSession = std::make_unique<AM_EditorDropSession>(*mViewMan);
  mWindow->setDropClient(mDropSession.get());
  mViewMan->setDragOutStarter([this](AM_Clipboard::Initiator& initiator) {
    return mWindow && mWindow->startDragOut(initiator);
  });
  mWindow->setBeforeShown([this] { drainChangedParameters(); });
  // Marks made before or while the editor loaded stay: the first step pushes them again, so a
  // change that raced the loading is never lost.
  return true;
}

std::optional<AM_Rect> AM_PluginEditor::measure(
    const ProcessDescription& description, const std::optional<std::filesystem::path>& dataFolder) {
  if (mViewMan) return std::nullopt;
  // Parent 0 stands for no host window.
  startViewMan(0, description, dataFolder);
  const AM_Rect size = mEditorRect;
  close();
  return size;
}

void AM_PluginEditor::startViewMan(AM_XWindowId parent, const ProcessDescription& description,
                                   const std::optional<std::filesystem::path>& dataFolder) {
  registerEditorControlTypes();
  installEditorServices();
  // The view manager attaches the view interface as it is made.
  mViewMan = std::make_unique<AM_AGG_ViewMan>(&mViewInterface, parent);
  mViewMan->setProcessDescription(description);
  if (dataFolder) {
    mViewMan->setPath(AM_ViewMan::kPathScripts, *dataFolder / "Scripts");
    mViewMan->setPath(AM_ViewMan::kPathImages, *dataFolder / "Images");
    mViewMan->setPath(AM_ViewMan::kPathFonts, *dataFolder / "Fonts");
  } else {
    AM_STD::debugPrintf("Editor: no data folder for %s, the editor opens without its GUI",
                        description.productName);
  }
  // Reset on each start, so an earlier result is not the next starting size: after a measure that
  // gave 1800 x 900, open begins at 1200 x 600 again.
  mEditorRect = AM_Rect{0.0f, 0.0f, float(kDefaultWidth), float(kDefaultHeight)};
  mViewMan->initialize(mEditorRect);
}

void AM_PluginEditor::close() {
  // Makes a second call harmless, such as the destructor's after an explicit close.
  if (!mViewMan) return;
  // A drag or wheel turn cut off by the close ends now, while the window and the host's
  // handler are still there.
  mViewMan->endPointerGestures();
  if (mWindow) {
    mViewMan->attachWindow(nullptr);
    mWindow.reset();
  }
  // Released after the window that was given its pointer and before the view manager it refers to.
  mDropSession.reset();
  mViewMan->beforeDelete();
  mViewMan.reset();
  // The preset lists the editor made go with it, after the controls that used them.
  mViewInterface.deleteAllPresetLists();
  AM_STD::debugPrintf("closed editor.");
}

std::int32_t AM_PluginEditor::width() const {
  // With no window this is the last start-up's size, so it can differ from the default after
  // measure or close.
  return mWindow ? mWindow->width() : std::int32_t(mEditorRect.width);
}

std::int32_t AM_PluginEditor::height() const {
  return mWindow ? mWindow->height() : std::int32_t(mEditorRect.height);
}

bool AM_PluginEditor::resize(std::int32_t width, std::int32_t height, bool askHost) {
  if (!mWindow) return false;
  // Read by the resize callback during setSize; with askHost false, a size the host gave is not
  // sent back to it.
  mAskHost = askHost;
  const bool resized = mWindow->setSize(width, height);
  mAskHost = true;
  return resized;
}

void AM_PluginEditor::setHostResizeRequest(
    std::function<void(std::int32_t, std::int32_t)> request) {
  mHostResize = std::move(request);
}

int AM_PluginEditor::connectionFd() const { return mWindow ? mWindow->connectionFd() : -1; }

void AM_PluginEditor::processEvents() {
  if (mWindow) mWindow->processEvents();
}

void AM_PluginEditor::processQueuedEvents() {
  if (mWindow) mWindow->processQueuedEvents();
}

void AM_PluginEditor::timerStep() {
  if (!mWindow) return;
  // Hidden, the marks wait: the window drains them when it is shown again.
  if (mWindow->isViewable()) drainChangedParameters();
  mWindow->timerStep();
}

void AM_PluginEditor::drainChangedParameters() {
  if (!mChanged) return;
  // A mark carries only an index and the value is read here: a parameter marked at 0.2 that has
  // since moved to 0.7 shows 0.7. An index without a value pointer is skipped.
  mChanged->drain([this](std::int32_t index) {
    if (void* value = mViewInterface.getParameterValuePointer(index))
      mViewInterface.extern_setParameter(index, value, false);
  });
}
