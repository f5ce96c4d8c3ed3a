#pragma once
// AM_VST_Editor: the VST2 effect's editor (the SDK's AEffEditor), made with the effect and living
// as long as it. When the host opens it (effEditOpen with its X window id) it builds the editor's
// parameter provider (AM_VST_View_Interface) and an editor host (AM_PluginEditor: the view
// manager with the data folder's GUI description in a child window of the host's window); closing
// takes all of it down again.
//
//   effect->setEditor(new AM_VST_Editor(effect));       // the has-editor flag is set
//   host: effEditGetRect -> getRect, effEditOpen -> open(window), effEditIdle -> idle(), ...
//
// The editor runs no thread and no timer: the host's effEditIdle calls (Linux hosts send them
// while the editor is open) read the window's X events on every call and run the editor's timer
// step at most once per 25 ms. Parameter changes made on other threads reach the controls in
// that step (AM_VST_base::attachEditorView).
//
// Keys the host forwards (effEditKeyDown) go through the VST virtual-key table below; keys typed
// into the editor's window come from X directly.
//
// Thread: [editor], the host's user-interface thread, for everything.
#include <cstdint>
#include <memory>

#include "AEffEditor.h"
#include "AM_EditorTypes.h"

class AM_AGG_ViewMan;
class AM_PluginEditor;
class AM_VST_View_Interface;
class AM_VST_base;

class AM_VST_Editor : public vst2::AEffEditor {
 public:
  static constexpr std::int32_t kDefaultWidth = 1200;
  static constexpr std::int32_t kDefaultHeight = 600;
  // The highest VST virtual-key number; a key record above it carries a character.
  static constexpr std::int32_t kLastVirtualKey = 57;

  explicit AM_VST_Editor(AM_VST_base* effect);
  // Closes an open editor.
  ~AM_VST_Editor() override;

  // The editor rectangle (0, 0, height, width of the editor's size); true. Before the first
  // open it is the size the editor will open with, measured once from the data folder's setup
  // without a window (hosts size their window from it before they open the editor).
  bool getRect(vst2::ERect** rect) override;
  // Opens the editor in the host's window (an X window id). False, with nothing left behind,
  // when the window cannot be made (no display, not a window).
  bool open(void* window) override;
  void close() override;
  bool isOpen() override { return mOpen; }
  // effEditIdle: the window's events now, the timer step when 25 ms passed since the last one.
  void idle() override;
  // A key the host forwards: true when the editor used it.
  bool onKeyDown(vst2::VstKeyCode& keyCode) override;
  bool onKeyUp(vst2::VstKeyCode& keyCode) override;
  // A wheel step at the pointer's position in the editor's window; true.
  bool onWheel(float distance) override;
  bool setKnobMode(vst2::VstInt32 mode) override;

  // The editor's new size: the rectangle takes it and the view is redrawn; a host that can
  // "sizeWindow" is asked (audioMasterSizeWindow) and the window follows only when it agrees;
  // with a host that cannot, the window resizes itself (never the host's windows).
  void setSize(float width, float height);
  AM_VST_View_Interface* getViewInterface() const { return mViewInterface.get(); }
  // The editor's timer step, counted.
  void timerTick();
  std::int32_t timerTicks() const { return mTimerTicks; }
  // An editor key code to the view manager (no modifiers); false without one.
  bool handleKeyEvent(std::int32_t code);
  // Marks the editor rectangle for drawing at the next step.
  void redraw();
  AM_AGG_ViewMan* getViewManager() const;
  // The editor's child window (0 while closed).
  AM_XWindowId getWindowHandle() const;
  // A press at a window position with the modifier flags of the moment; the view manager's
  // answer (true: a control tracks the mouse).
  bool mouseDown(float x, float y);
  AM_PluginEditor* pluginEditor() const { return mEditor.get(); }

  // The editor key code of a forwarded key: the record's character above the virtual keys, else
  // the table's code for its virtual key (Return 13, Escape 27, arrows 28-31, Delete 8, F1-F5
  // 'g', 'c', 's', 'i', 'h'); 0 for every other key.
  static std::int32_t keyCodeFor(const vst2::VstKeyCode& keyCode);

 private:
  AM_VST_base* mEffect;
  // The editor's size before it opens (see getRect).
  void measureSize();

  vst2::ERect mRect{0, 0, kDefaultHeight, kDefaultWidth};
  bool mOpen = false;
  bool mSized = false;  // the rectangle holds a measured or opened editor's size
  std::int32_t mTimerTicks = 100;
  std::unique_ptr<AM_VST_View_Interface> mViewInterface;
  std::unique_ptr<AM_PluginEditor> mEditor;
};
