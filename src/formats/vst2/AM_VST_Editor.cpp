/*
 * Runs the plug-in's editor inside a window that the host supplies. The host may ask for the size
 * before opening, so getRect measures with a temporary editor; open then builds the view interface
 * and the editor on top of it, and close takes them down in reverse. mRect is the size reported to
 * the host, and setSize updates it along with the host's frame and the editor's window. Keys,
 * wheel and mouse go to the view manager, which is null while there is no editor, so the handlers
 * test for that first.
 */
#include "AM_VST_Editor.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "AM_AGG_ViewMan.h"
#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_PluginEditor.h"
#include "AM_VST_View_Interface.h"
#include "AM_VST_base.h"
#include "AM_VirtualKeys.h"
#include "AM_WindowsWindow.h"

using AM_STD::debugPrintf;

namespace {

// The Delete key (VKEY_DELETE) as the editor's backspace.
constexpr std::int32_t kVirtualDelete = 22;

// The modifier bits a wheel step carries: Shift, Control, Alt (no button bit).
constexpr std::int32_t kWheelModifiers = 1 | 4 | 8;

// The negated test sends NaN to 0 as well as negative sides. Large sides stop at 32767, because
// converting a float outside the integer's range is undefined; 640.9 becomes 640.
std::int16_t rectSide(float value) {
  if (!(value > 0.0f)) return 0;
  return value >= float(std::numeric_limits<std::int16_t>::max())
             ? std::numeric_limits<std::int16_t>::max()
             : std::int16_t(value);
}

}  // namespace

AM_VST_Editor::AM_VST_Editor(AM_VST_base* effect) : vst2::AEffEditor(effect), mEffect(effect) {}

// Covers a host that never closed the editor: close also takes the view interface back from the
// effect before it is destroyed.
AM_VST_Editor::~AM_VST_Editor() { close(); }

std::int32_t AM_VST_Editor::keyCodeFor(const vst2::VstKeyCode& keyCode) {
  const std::int32_t virtualKey = keyCode.virt;
  // Above kLastVirtualKey the character itself is the code. Below, Delete (22) becomes 8, up (12)
  // becomes 30, and a key missing from the table becomes 0, which onKeyDown treats as not handled.
  if (virtualKey > kLastVirtualKey) return keyCode.character;
  if (virtualKey == kVirtualDelete) return 8;
  return AM_Formats::editorCodeOfVirtualKey(virtualKey);
}

bool AM_VST_Editor::getRect(vst2::ERect** rect) {
  if (!mSized) measureSize();
  if (rect) *rect = &mRect;
  return true;
}

void AM_VST_Editor::measureSize() {
  // Set before the checks, so measuring is tried once; if it fails, mRect keeps its values until
  // open or setSize changes them.
  mSized = true;
  AM_AudioMan* engine = mEffect ? mEffect->getEngine() : nullptr;
  if (!engine || mOpen) return;
  const ProcessDescription& description = engine->getProcessDescription();
  // The resize callback does nothing, so measuring cannot reach setSize and the host's window. The
  // view is declared before the editor that uses it and so is destroyed after it.
  AM_VST_View_Interface view(*mEffect, [](float, float) {});
  AM_PluginEditor editor(view);
  if (const std::optional<AM_Rect> size =
          editor.measure(description, AM_PluginEditor::locateDataFolder(description))) {
    mRect.right = rectSide(float(mRect.left) + size->width);
    mRect.bottom = rectSide(float(mRect.top) + size->height);
    debugPrintf("AM_VST_Editor: the editor opens at %d x %d", mRect.right - mRect.left,
                mRect.bottom - mRect.top);
  }
}

bool AM_VST_Editor::open(void* window) {
  debugPrintf("AM_VST_Editor::open");
  AM_AudioMan* engine = mEffect ? mEffect->getEngine() : nullptr;
  if (!engine || !window) return false;
  // A second open moves the editor into the new window.
  if (mOpen) close();
  mSystemWindow = window;
  const ProcessDescription& description = engine->getProcessDescription();
  // Made before the editor, which is built on it; the failure path and close drop the two in the
  // opposite order.
  mViewInterface = std::make_unique<AM_VST_View_Interface>(
      *mEffect, [this](float width, float height) { setSize(width, height); });
  mEditor = std::make_unique<AM_PluginEditor>(*mViewInterface, &mEffect->changedParameters());
  debugPrintf("Before ViewMan->initialize()");
  const bool opened = mEditor->open(AM_XWindowId(reinterpret_cast<std::uintptr_t>(window)),
                                    description, AM_PluginEditor::locateDataFolder(description));
  debugPrintf("After ViewMan->initialize()");
  if (!opened) {
    debugPrintf("AM_VST_Editor::open: the editor's window could not be made");
    // mOpen is still false here, so close would return at once; a failed open has to undo its own
    // parts.
    mEditor.reset();
    mViewInterface.reset();
    mSystemWindow = nullptr;
    return false;
  }
  debugPrintf("created.");
  mSized = true;
  // Attached only once the window exists, so the effect is never left with a pointer to an
  // interface that the failure path destroyed.
  mEffect->attachEditorView(mViewInterface.get());
  const std::int32_t width = mEditor->width(), height = mEditor->height();
  mRect.right = rectSide(float(mRect.left + width));
  mRect.bottom = rectSide(float(mRect.top + height));

  std::string program = mEffect->programName();
  // A program name of "..." is shown as "initialize", which also skips the preset lookup below.
  if (program == "...") program = "initialize";
  if (program == "initialize") {
    mViewInterface->programNameChanged("initialize");
  } else {
    mViewInterface->presentPresetChanged();
    if (AM_AGG_ViewMan* viewMan = getViewManager()) viewMan->showPresetName();
  }
  // Runs before mOpen is set; setSize tests the editor's own isOpen instead, so the host can be
  // asked for the size during open.
  setSize(float(width), float(height));
  debugPrintf("/ AM_VST_Editor::open");
  mOpen = true;
  return true;
}

void AM_VST_Editor::close() {
  if (!mOpen) return;
  // Cleared first, so an idle, a timer tick or another close that is called during the teardown
  // does nothing to the half-closed editor.
  mOpen = false;
  // From here other threads' changes wait in the set again; the controls go next.
  if (mEffect) mEffect->attachEditorView(nullptr);
  if (mEditor) mEditor->close();
  mEditor.reset();
  mViewInterface.reset();
  mSystemWindow = nullptr;
  debugPrintf("closed editor.");
}

void AM_VST_Editor::idle() {
  if (mOpen && mEditor) mEditor->drive().idle();
}

void AM_VST_Editor::timerTick() {
  // Counts every tick, also while the editor is closed.
  ++mTimerTicks;
  if (mOpen && mEditor) mEditor->timerStep();
}

bool AM_VST_Editor::handleKeyEvent(std::int32_t code) {
  AM_AGG_ViewMan* viewMan = getViewManager();
  if (!viewMan) return false;
  debugPrintf("AM_VST_Editor::handleKeyEvent %d", code);
  return viewMan->handleKeyEvent(code, 0);
}

bool AM_VST_Editor::onKeyDown(vst2::VstKeyCode& keyCode) {
  const std::int32_t code = keyCodeFor(keyCode);
  if (code != 0 && handleKeyEvent(code)) {
    debugPrintf("key handled by Qorv plugin");
    return true;
  }
  debugPrintf(
      "Qorv plugin doesn't use key, returns false (VST) or jumps to default key handler "
      "(WindowProc)");
  return false;
}

bool AM_VST_Editor::onKeyUp(vst2::VstKeyCode& keyCode) {
  (void)keyCode;
  return false;
}

bool AM_VST_Editor::setKnobMode(vst2::VstInt32 mode) {
  (void)mode;
  return false;
}

bool AM_VST_Editor::onWheel(float distance) {
  AM_AGG_ViewMan* viewMan = getViewManager();
  AM_WindowsWindow* window = mEditor ? mEditor->window() : nullptr;
  // Every path returns true, so the host is told the wheel was handled even when no step was
  // passed on.
  if (!viewMan || !window) return true;
  const AM_PointerState pointer = window->queryPointer();
  if (!pointer.valid) return true;
  // The framework's wheel takes one step per call.
  viewMan->editorMouseWheel(float(pointer.windowX), float(pointer.windowY),
                            pointer.flags & kWheelModifiers, distance > 0.0f ? 1.0f : -1.0f);
  return true;
}

void AM_VST_Editor::setSize(float width, float height) {
  // Written as negations so that NaN is refused along with sizes below 1; the old size then stays.
  if (!(width >= 1.0f) || !(height >= 1.0f)) return;
  mRect.right = rectSide(float(mRect.left) + width);
  mRect.bottom = rectSide(float(mRect.top) + height);
  AM_AGG_ViewMan* viewMan = getViewManager();
  if (viewMan) viewMan->invalidateRect(nullptr);
  if (!mEditor || !mEditor->isOpen() || !mEffect) return;
  const std::int32_t w = std::int32_t(width), h = std::int32_t(height);
  // A host that can size its window is asked first, and a refusal leaves the editor's window as it
  // is. Without such a host the editor resizes on its own.
  if (mEffect->hasHost() && mEffect->canHostDo("sizeWindow") > 0) {
    // The host's frame follows; the editor's window only when the host agreed.
    if (mEffect->sizeWindow(w, h)) mEditor->resize(w, h, false);
  } else {
    mEditor->resize(w, h, false);
  }
}

void AM_VST_Editor::redraw() {
  AM_AGG_ViewMan* viewMan = getViewManager();
  if (!viewMan) return;
  // AM_Rect takes a corner, a width and a height, while mRect holds edges, hence the differences.
  const AM_Rect rect{float(mRect.left), float(mRect.top), float(mRect.right - mRect.left),
                     float(mRect.bottom - mRect.top)};
  viewMan->invalidateRect(&rect);
}

AM_AGG_ViewMan* AM_VST_Editor::getViewManager() const {
  return mEditor ? mEditor->viewMan() : nullptr;
}

AM_XWindowId AM_VST_Editor::getWindowHandle() const {
  AM_WindowsWindow* window = mEditor ? mEditor->window() : nullptr;
  // 0 stands for no window, either before open or after close.
  return window ? window->windowId() : 0;
}

bool AM_VST_Editor::mouseDown(float x, float y) {
  debugPrintf("mouse");
  AM_AGG_ViewMan* viewMan = getViewManager();
  if (!viewMan) return false;
  const std::int32_t flags = viewMan->getAsyncModifierFlags();
  // A negative result cannot be a set of modifier bits, so the press is reported as not handled.
  if (flags < 0) return false;
  return viewMan->editorMouseDown(x, y, flags);
}
