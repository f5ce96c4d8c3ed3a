#pragma once
// AM_AGG_ViewMan: the view manager of an editor in a real window. It draws into an AGG window
// context whose pixels go to the editor window (AM_WindowsWindow, the window surface), makes AGG
// offscreen contexts and PNG graphics, and is the window's client: it turns the window's presses
// into mouse-downs or double clicks (X has none), moves into drags or a drag out of the editor,
// exposures into the full-redraw countdown, and runs the timer step the format's drive calls.
//
//   AM_AGG_ViewMan viewMan(&viewInterface, hostWindow);
//   viewMan.setProcessDescription(description);
//   viewMan.initialize(editorRect);            // the GUI; the window context gets its bounds
//   AM_WindowsWindow window(w, h, hostWindow, &viewMan);
//   viewMan.attachWindow(&window);             // presents, clipboard, work area, popups
//   ...
//   viewMan.attachWindow(nullptr);             // before the window goes
//   viewMan.beforeDelete();
//
// Without a window (the headless driver, tests) it draws into its context all the same; the
// clipboard and the work area then answer nothing.
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AM_EditorTypes.h"
#include "AM_EditorWindowClient.h"
#include "AM_PopupWindow.h"
#include "AM_ViewMan.h"

class AM_AGG_Context;
class AM_AGG_Graphic;
class AM_AGG_TextForm;
class AM_EditorMenu;
class AM_WindowsWindow;
namespace AM_Clipboard {
class Initiator;
}

class AM_AGG_ViewMan : public AM_ViewMan, public AM_EditorWindowClient {
 public:
  // Two presses at the same window position at most this far apart make a double click (X has
  // no system setting for it).
  static constexpr std::int64_t kDoubleClickNanoseconds = 400'000'000;
  // A drag of the editor's own items starts once it lasted this long and moved this far (GUI
  // units, |dx| + |dy|), and leaves the editor when it leaves the root view.
  static constexpr std::int64_t kDragOutNanoseconds = 250'000'000;
  static constexpr float kDragOutDistance = kDragDistance;
  // Timer steps from an exposure of the window to the full redraw.
  static constexpr std::int32_t kRedrawCountdown = 10;
  // Drop effects: copy, move, link and the two of our own.
  static constexpr std::int32_t kEffectCopy = 1;
  static constexpr std::int32_t kEffectMove = 2;
  static constexpr std::int32_t kEffectLink = 4;
  static constexpr std::int32_t kEffectOwnA = 16;
  static constexpr std::int32_t kEffectOwnB = 32;
  // The modifier bit of the secondary button (or the Super key).
  static constexpr std::int32_t kSecondaryFlag = 2;

  AM_AGG_ViewMan(AM_View_Interface* viewInterface, AM_XWindowId hostWindow);
  ~AM_AGG_ViewMan() override;

  // The window that shows this editor (null: none, also before the window goes). The window
  // context presents to it; a new window gets the whole editor on the next timer step.
  void attachWindow(AM_WindowsWindow* window);
  AM_WindowsWindow* window() const { return mWindow; }
  AM_XWindowId hostWindow() const { return mHostWindow; }

  AM_Context* getDrawContext() override;
  AM_AGG_Context& windowContext() { return *mWindowContext; }
  // A cleared AGG context of that size, owned by the caller.
  AM_Context* createOffscreenContext(std::int32_t width, std::int32_t height) override;
  // A PNG graphic of that file (loaded when first drawn), not yet listed.
  virtual AM_AGG_Graphic* createPngGraphic(const std::filesystem::path& path, const char* fileName,
                                           std::int32_t themeId);

  // The framework's start-up, then the window context gets the editor's bounds and fonts.
  void initialize(AM_Rect& editorRect) override;
  // The window context's bounds (the editor rectangle) and the fonts folder (path kind 5).
  virtual void applyBounds();
  const AM_Rect& editorBounds() const { return mEditorBounds; }

  void setMouseOrigin(float x, float y) override;
  // A press at the last press's position within the double-click time is a double click (and
  // does not become the last press); any other press is a mouse-down.
  bool handleMouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  // The framework's drag (a control's pending drag may start or leave the editor there).
  void handleMouseDrag(const AM_Point& point, std::uint32_t modifiers = 0) override;
  // The framework's mouse-up, then the drag of own items ends.
  void handleMouseUp(const AM_Point& point, std::uint32_t modifiers = 0) override;
  // The framework's, and a press in an edit field or a drag of own items ends with it.
  void endPointerGestures() override;
  // The framework's drag with the last modifiers; true when it started the drag of the pending
  // own items out of the editor.
  bool mouseDragOrDragOut(const AM_Point& point);
  // Inside the root view a drag of own items starts once it lasted kDragOutNanoseconds and
  // moved kDragDistance.
  bool dragThresholdPassed(const AM_Point& from, const AM_Point& to) const override;
  // Through the drag-out starter.
  bool startDragOut(AM_Clipboard::Initiator& initiator) override;

  // Skipped when re-entered; the redraw countdown (a full redraw when it passes 2), then the
  // framework's step.
  void onTimer() override;
  std::int32_t redrawCountdown() const { return mRedrawCountdown; }
  void platformSlot() override {}

  // A control starts dragging its items from the last press (beginDrag at that press).
  void beginDragSession(AM_Clipboard::Initiator* source);
  // Ends the drag of own items (mouse-up, or the drag ran).
  void resetDragSession();
  std::int32_t dragState() const { return std::int32_t(AM_ViewMan::dragState()); }
  // Who carries a drag out of the editor (the window's drag-source side); it answers whether
  // the drag ran. Without one a drag out starts nothing.
  void setDragOutStarter(std::function<bool(AM_Clipboard::Initiator&)> starter) {
    mDragOutStarter = std::move(starter);
  }

  // The drop effect for a receiver: of the supported effects the dragged data allows, with the
  // secondary-button bit as preference the first of link, move, own A, own B, copy, else the
  // first of move, link, own B, own A, copy; 0 when none. Kept as the current drop effect.
  std::int32_t selectDropEffect(std::int32_t supported, std::int32_t dataEffects,
                                std::int32_t preference);
  std::int32_t currentDropEffect() const { return mDropEffect; }

  // The PNGs of an image folder (empty: path kind 4) as graphics with that theme id: the
  // "Animations" and "Stickers" folders one level below its sub-folders become frame graphics
  // of their PNGs; below the first level, PNGs load only inside the folder named after the
  // plug-in. A folder that cannot be listed is skipped.
  virtual void scanImageFolders(const std::filesystem::path& folder, std::int32_t themeId);

  // The menu model as a pop-up of the editor's own at the pointer, its initial item's row under
  // it (AM_EditorMenu::place); the choice (or none) reaches the owner through closeMenu on the
  // next timer step after the pop-up closed. Without a window the menu closes at once with no
  // choice.
  bool showMenu() override;
  using AM_ViewMan::showMenu;  // with an initial item
  // True while a pop-up menu is open.
  bool isMenuShown() const { return mMenuSession != nullptr; }
  // Without a window, pop-ups open offscreen at the last press instead of closing at once (for
  // an editor drawn without a display); their pixels are offscreenPopup's.
  void setOffscreenPopups(bool offscreen) { mOffscreenPopups = offscreen; }
  // The open pop-up menu (null: none) and its offscreen picture (null: none, or in a window).
  const AM_EditorMenu* openMenu() const;
  AM_OffscreenPopup* offscreenPopup() const;
  // A pointer event for the open pop-up, in its pixels (what its window would report): a press
  // outside it closes it with no choice, as the popup window's grab does; a choice reaches the
  // owner at once. Not from inside a popup's own event dispatch.
  void menuPointer(AM_PopupListener::Pointer kind, std::int32_t x, std::int32_t y);
  // A key for the open pop-up (editor key codes): Escape (27) closes it with no choice, as the
  // popup window does; the others go to the menu.
  void menuKey(std::int32_t code);
  // Wheel notches over the open pop-up (positive: down), as the popup window's buttons 4 and 5.
  void menuWheel(float notches);

  // The message the preset name display hears (the text as its data).
  static constexpr std::int32_t kMessagePresetName = 63;
  // The name of the "Presets" list's current preset ("..." while none is loaded) to the state
  // listeners.
  virtual void showPresetName();
  // The modifier flags of the moment (1 Shift, 2 the secondary button or Super, 4 Control, 8
  // Alt) as the window reads them; 0 without a window.
  std::int32_t getAsyncModifierFlags() const;

  // Through the window's CLIPBOARD selection; false / nothing without a window.
  bool copyToClipboard(const char* text) override;
  bool pasteFromClipboard(std::string& out) override;
  bool copyFilesToClipboard(const std::vector<std::filesystem::path>& paths) override;
  std::vector<std::filesystem::path> pasteFilesFromClipboard() override;
  bool getWorkArea(AM_Rect& area) const override;

  // The monotonic clock in nanoseconds (tests hand in their own).
  void setClock(std::function<std::int64_t()> clock) { mClock = std::move(clock); }

  // --- text input (AM_AGG_TextInput.cpp) ---------------------------------------------------
  // The edit field drawn over the owner (its bounds, y + 1 and height - 3), all its text
  // selected; Return or a press elsewhere keeps the text, Escape cancels. The buffer holds up to
  // maxLength bytes with the terminator (1 to 1024). False while another input runs.
  bool startTextInput(AM_ViewControl* owner, std::int32_t maxLength, char* buffer, void* value);
  // The "Enter Text" box at the owner's position (one line, or several with multiLine); an
  // empty buffer shows "...". Refused (logged) while another input runs.
  bool startTextInputDialog(AM_ViewControl* owner, std::int32_t maxLength, char* buffer,
                            void* value, bool multiLine);
  bool requestTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength,
                        void* userData) override;
  bool beginTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength, void* userData,
                      bool multiLine) override;
  // Ends the running input: with commit the typed text (line breaks "\n") goes into the
  // owner's buffer; the owner hears message 67 either way.
  void abortTextInput(bool commit) override;
  // The edit field ends as Escape / Return would end it (nothing without an edit field).
  void cancelTextInput();
  void commitTextInput();
  // The "Save Preset" form for the module's preset list ("Presets" when none is named): name
  // (initialName, "untitled" when empty; at most maxNameLength - 1 bytes are saved), author,
  // description and usage from the core's "MetaA" and the two parameters after it.
  bool openSavePresetDialog(const char* moduleName, const char* initialName,
                            std::int32_t maxNameLength) override;
  // The open input or form (null: none).
  AM_AGG_TextForm* textForm() const { return mTextForm.get(); }
  AM_AGG_TextForm* savePresetForm() const { return mSaveForm.get(); }
  // Types UTF-8 text into the focused field as keys would (the headless driver's "text").
  bool typeText(const char* utf8);
  // Set while a form or a modal object is up (the forms hold the keys and their presses
  // themselves).
  void setModalState(bool modal);
  bool isModalState() const { return mModalState; }
  // Takes over an object that lives while the editor is modal (the old one is deleted);
  // releaseModalObject ends the modal state, closes an open box or form and deletes the object.
  void setModalObject(std::unique_ptr<AM_Object> object);
  void releaseModalObject();
  AM_Object* modalObject() const { return mModalObject.get(); }

  // --- AM_EditorWindowClient ---------------------------------------------------------------
  bool editorTextKey(std::uint32_t keysym, const char* typed, std::int32_t modifiers) override;
  bool editorMouseDown(float x, float y, std::int32_t flags) override;
  bool editorMouseDrag(float x, float y) override;
  void editorMouseMove(float x, float y) override;
  void editorMouseUp(float x, float y) override;
  void editorPointerLost() override { endPointerGestures(); }
  void editorMouseWheel(float x, float y, std::int32_t flags, float delta) override;
  bool editorKeyEvent(std::int32_t code, std::int32_t modifiers) override;
  void editorTimerStep() override { onTimer(); }
  void editorHiddenStep() override { hiddenStep(); }
  void editorFocusIn() override;
  AM_Rect editorRootBounds() override;
  void editorSetRedrawCountdown(std::int32_t steps) override { mRedrawCountdown = steps; }
  // The window context's pixels when they hold a complete picture, else (a window exposed before
  // the first whole drawing, or after its pixels were cleared) the whole editor drawn now.
  void editorPaint(const AM_Rect& rect) override;
  // The framework's, and the window context's pixels then hold a complete picture.
  bool redrawAll() override;

 private:
  AM_Point toGuiUnits(const AM_Point& point) const;
  std::int64_t now() const;
  void scanFolder(const std::filesystem::path& folder, std::int32_t depth, std::int32_t themeId,
                  struct ImageScan& scan);

  std::unique_ptr<AM_AGG_Context> mWindowContext;
  // The window context's clear count after its last whole drawing; none before the first.
  std::optional<std::uint64_t> mCompleteSinceClear;
  AM_WindowsWindow* mWindow = nullptr;
  AM_XWindowId mHostWindow = 0;
  AM_Rect mEditorBounds{0, 0, 0, 0};
  float mOriginX = 0.0f, mOriginY = 0.0f;
  bool mInsideTimer = false;
  std::int32_t mRedrawCountdown = 0;
  bool mHasLastClick = false;
  std::int64_t mLastClickTime = 0;
  AM_Point mLastClick{0.0f, 0.0f};
  AM_Point mDragStart{0.0f, 0.0f};
  std::int64_t mDragStartTime = 0;
  bool mDraggedOut = false;
  std::function<bool(AM_Clipboard::Initiator&)> mDragOutStarter;
  std::int32_t mDropEffect = 0;
  std::function<std::int64_t()> mClock;
  bool mOffscreenPopups = false;
  class MenuSession;
  std::unique_ptr<MenuSession> mMenuSession;
  // Text input and forms (AM_AGG_TextInput.cpp).
  AM_AGG_TextForm* activeForm() const;
  // A press, drag or release for the open form; true when the form took it.
  bool formPress(const AM_Point& point, std::uint32_t modifiers);
  bool formDrag(const AM_Point& point);
  bool formRelease(const AM_Point& point);
  void handleFormAnswer(std::int32_t answer);
  void showForm(AM_AGG_TextForm* form);
  // Takes an open form off the editor, repaints where it was and deletes it.
  void closeForm(std::unique_ptr<AM_AGG_TextForm>& form);
  void closeTextForm();
  void closeSaveForm();
  void savePresetFromForm();
  std::unique_ptr<AM_AGG_TextForm> mTextForm;
  AM_ViewControl* mTextFormOwner = nullptr;
  std::unique_ptr<AM_AGG_TextForm> mSaveForm;
  std::string mSaveModule;
  std::int32_t mSaveNameLength = 0;
  bool mModalState = false;
  // The press went to a form: its drags and release go there too.
  bool mFormPointer = false;
  std::unique_ptr<AM_Object> mModalObject;
  // Ends a pop-up menu that closed: the owner gets the choice.
  void finishMenu();
};
