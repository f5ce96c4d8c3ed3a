#pragma once
// AM_VST3_ViewInterface: the VST 3 editor. One object is both the IPlugView the host embeds and
// the editor's view interface over the engine of its AM_VST3_Processor: the host's window gets
// the shared editor host (AM_PluginEditor: view manager, child window, timer step), control
// changes go to the engine and, for automatable parameters, to the host's component handler
// (beginEdit / performEdit / endEdit), and engine-side changes come back to the controls.
//
//   IPlugView* view = controller->createView("editor");   // the same view on every call
//   view->setFrame(frame);                                 // before or after attached
//   view->attached(xWindowId, "X11EmbedWindowID");         // opens the editor
//   ... the frame's IRunLoop drives it: a 25 ms timer and the X connection's descriptor
//   view->removed();                                       // closes it; it may attach again
//   view->release();
//
// Values from the host reach the controls only while the editor is attached. Changes the
// processor takes on the audio thread (a block's parameter changes, the engine's MIDI-learn
// notices) only mark the processor's AM_ChangedParameterSet; the editor's timer step pushes them.
//
// Key codes of onKeyDown: the virtual codes of letters and digits (ASCII + 80) become the ASCII
// code, space 32, return 13, escape 27, the arrows 28-31, F1-F5 'g', 'c', 's', 'i', 'h'; others
// are not passed. Modifiers become the editor's word: Shift 1, Control 4 (the host's Command or
// Control bit), Alt 8. A key code of 0 with a character (hosts that send letters so) goes as the
// editor's own window hands a key over: to the text being typed first, with the character's
// text, else as the editor key of the character (letters as their capitals, digits, space,
// return, escape). onKeyUp takes the keys onKeyDown would pass and does nothing with them.
//
// The class is written in three files, as the other formats keep window and provider apart:
// AM_VST3_ViewInterfaceWindow.cpp (the IPlugView, the frame's run loop, sizes),
// AM_VST3_ViewInterfaceKeys.cpp (the keys below) and AM_VST3_ViewInterface.cpp (the view
// interface over the engine).
//
// Thread: [host] (the host's UI thread) for everything but hostChangedParameter [any]; the
// reference count is atomic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AM_EngineViewInterface.h"
#include "AM_PluginEditor.h"
#include "Vst3Interfaces.h"
#include "Vst3Records.h"

class AM_AudioMan;
class AM_VST3_Processor;
struct ProcessDescription;

class AM_VST3_ViewInterface final : public vst3::IPlugView, public AM_EngineViewInterface {
 public:
  static constexpr vst3::TimerInterval kTimerMs = 25;
  static constexpr const char* kPlatformType = "X11EmbedWindowID";

  // A view of that processor's engine, not attached, with one reference.
  explicit AM_VST3_ViewInterface(AM_VST3_Processor* processor);

  // --- FUnknown and IPlugView ---------------------------------------------------------------
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override;
  vst3::uint32 release() override;
  // kResultTrue for "X11EmbedWindowID" only.
  vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
  // Opens the editor in the X window `parent`; kResultFalse (nothing open) for another platform
  // type, a second attach, a processor without engine, or a window that cannot be made.
  vst3::tresult attached(void* parent, vst3::FIDString type) override;
  // Closes the editor; the view stays and may be attached again.
  vst3::tresult removed() override;
  vst3::tresult onWheel(float) override { return vst3::kResultOk; }
  vst3::tresult onKeyDown(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  vst3::tresult onKeyUp(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  vst3::tresult getSize(vst3::ViewRect* size) override;
  // Takes the size and resizes the window (the host asks nothing back).
  vst3::tresult onSize(vst3::ViewRect* newSize) override;
  vst3::tresult onFocus(vst3::TBool) override { return vst3::kResultOk; }
  vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
  vst3::tresult canResize() override { return vst3::kResultFalse; }
  vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

  // --- The view interface -------------------------------------------------------------------
  // Copies the engine's modules and records, builds the automation map and the modulation
  // sources, then the framework's part.
  void attachViewMan(AM_ViewMan* viewMan) override;
  // A control's change: to the engine, to the host for automatable parameters (performEdit with
  // the normalised value, always between beginEdit and endEdit: the gesture's, else its own),
  // then the echo to the other controls.
  void view_setParameter(std::int32_t index, void* value) override;
  // The framework's delivery to the controls, only while attached.
  void extern_setParameter(std::int32_t index, void* value, bool automatable) override;
  // The engine's value of the parameter (chunks: their data); whole numbers rounded.
  void* getParameterValuePointer(std::int32_t index) override;
  // The host's edit gesture for an automatable parameter.
  void setParameterEditing(std::int32_t index, bool begin) override;
  void nativePresetChanged(const char* name) override;
  // The state's preset file ("PFile" of "PCore") becomes the "Presets" list's pending preset.
  void presentPresetChanged() override;
  // A preset or module preset from the editor: to the engine, then every value to the controls.
  void setStateInfo(const void* data, std::int32_t size, const char* moduleName) override;
  // The view manager's new size (interface scale): asked of the host's frame, then the window.
  void resizeEditor(float width, float height) override;
  void* getWindowHandle() override;
  // Presets the host hands over are program files.
  const char* getPresetExtension() const override { return "fxp"; }

  // --- Own operations -------------------------------------------------------------------------
  // The host named the current preset: the "Presets" list shows it as an ".fxp".
  void externSetPresetName(const char* name);
  // A copy of the engine's process description (the default one without an engine).
  ProcessDescription processDescription() const;
  // The engine's state as a program file (AM_PresetFile::makeFxp) named after the current preset
  // ("init" without one); empty without a state.
  std::vector<std::uint8_t> exportProgramFile();
  // The processor goes (terminate, destruction): the editor closes and the view answers with no
  // engine from now on.
  void processorGone();

  // [any] The host changed a parameter (internal index): on the editor's thread the controls
  // show it at once, from any other thread at the editor's next timer step.
  void hostChangedParameter(std::int32_t index);

  bool isAttached() const { return mAttached.load(std::memory_order_acquire); }
  AM_PluginEditor& editor() { return mEditor; }

  // The editor's key code for a virtual key code (0: not passed) and its modifier word.
  static std::int32_t editorKeyCode(vst3::int16 keyCode);
  static std::int32_t editorModifiers(vst3::int16 modifiers);
  // A character sent with key code 0 as the editor's window would see its key: the keysym (0: no
  // key the editor knows: other control characters, half of a surrogate pair), the UTF-8 text it
  // types ("" for backspace, tab, return, escape and delete) and its editor key code (0: none).
  struct CharacterKey {
    std::uint32_t keysym = 0;
    char typed[4] = {};
    std::int32_t code = 0;
  };
  static CharacterKey characterKey(vst3::char16 key);

 private:
  // The run loop's callbacks, each an object of its own (the processor is a timer handler
  // already); their references are the view's.
  struct TimerHandler final : vst3::ITimerHandler {
    AM_VST3_ViewInterface* view = nullptr;
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override { return view->addRef(); }
    vst3::uint32 release() override { return view->release(); }
    void onTimer() override;
  };
  struct DescriptorHandler final : vst3::IEventHandler {
    AM_VST3_ViewInterface* view = nullptr;
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override { return view->addRef(); }
    vst3::uint32 release() override { return view->release(); }
    void onFDIsSet(vst3::FileDescriptor fd) override;
  };

  ~AM_VST3_ViewInterface() override;
  AM_AudioMan* engine() const override;
  // Registers the timer and the descriptor with the frame's run loop (once, while attached).
  void hookRunLoop();
  void unhookRunLoop();
  void closeEditor();
  // The host's number of an automatable parameter (internal index); -1 for others.
  std::int32_t publishedIndex(std::int32_t index);

  std::atomic<std::uint32_t> mRefCount{1};
  AM_VST3_Processor* mProcessor;
  vst3::IPlugFrame* mFrame = nullptr;  // counted
  vst3::IRunLoop* mRunLoop = nullptr;  // counted while the handlers are registered
  bool mTimerRegistered = false;
  bool mDescriptorRegistered = false;
  TimerHandler mTimerHandler;
  DescriptorHandler mDescriptorHandler;
  float mX = 0.0f, mY = 0.0f;
  float mWidth = float(AM_PluginEditor::kDefaultWidth);
  float mHeight = float(AM_PluginEditor::kDefaultHeight);
  // Written on the editor's thread; hostChangedParameter reads them from any thread.
  std::atomic<bool> mAttached{false};
  std::atomic<std::thread::id> mEditorThread{};
  bool mIgnorePresetNotification = false;
  float mValueHolder = 0.0f;
  AM_PluginEditor mEditor;
};
