#pragma once
// AM_ViewMan: the per-editor GUI manager; exactly one exists for every open editor window. It
// owns the tree of controls (the root control and everything below it), the object host
// "ViewHost" through which the editor's objects exchange numbered messages, the colours and
// graphics that the GUI description defines, the path table of the editor's folders, the list of
// selectable skins and the name index of its controls. It reaches the engine only through its
// AM_View_Interface.
//
// Life of an editor:
//
//   auto* viewMan = new MyPlatformViewMan(&viewInterface, platformData);  // construction 1-7
//   viewMan->setProcessDescription(description);
//   viewMan->joinInstanceRecord();              // counts the editor in its instance record
//   viewMan->registerVocabulary();              // colours and control types
//   viewMan->createEditRoot({0, 0, 1200, 600}); // "editRootControl" with the root view "root"
//   viewMan->loadSetup(path, false, nullptr);   // the GUI description
//   ...
//   viewMan->beforeDelete();                    // teardown (also run by the destructor)
//   delete viewMan;
//
// The class is platform-neutral: a platform subclass supplies the drawing context and the
// offscreen contexts (the two pure operations) and the window's menus, text entry and clipboard.
// The operations of the timer step, the drawing pass, input routing, undo, menus, messages and
// preferences answer their base value here (nothing, false, null) and are replaced where those
// parts are built.
//
// The controls, curves, patching controls and the preset browser see it only through the parts it
// implements, AM_IViewParts (AM_IViewParts.h): values, menus, undos, drawing, graphics, text
// entry, tree, input, MIDI learn, preferences, session and skins.
//
// Registries it answers: AM_IGraphicsRegistry (the colour and graphic lists, instance numbers,
// offscreen contexts, info records) and AM_Presets::EditorServices (the Scripts folder, the
// product, the timer host and message boxes). Preferences go to the preference store of the
// editor's instance record; an editor whose instance name found no store (a 33rd name) keeps its
// settings in a store of its own in memory and says so once in the log.
//
// Thread: [editor]. Everything runs on the host's user-interface thread; the construction and
// destruction warnings report editors built or destroyed on two threads at once (they do not
// prevent it).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "AM_ControlNameIndex.h"
#include "AM_EditorServices.h"
#include "AM_FrameBatch.h"
#include "AM_GraphicsRegistry.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_IParameterUndo.h"
#include "AM_IPreferencesStorage.h"
#include "AM_IViewParts.h"
#include "AM_Object.h"
#include "AM_ViewControl.h"
#include "AM_ViewDragSession.h"
#include "AM_ViewDrawPass.h"
#include "AM_ViewImageLoader.h"
#include "AM_ViewInputRouter.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessageBoxQueue.h"
#include "AM_ViewPathTable.h"
#include "AM_ViewPreferenceAccess.h"
#include "AM_ViewPreferenceListener.h"
#include "AM_ViewSetupReader.h"
#include "AM_ViewSetupWriter.h"
#include "AM_ViewSkinList.h"
#include "AM_ViewTimer.h"
#include "AM_ViewUndoHistory.h"
#include "AM_View_IModalMessageBox.h"
#include "ProcessDescription.h"

class AM_Context;
struct ProductMenu;
class AM_PreferencesView;
class AM_RootView;
class AM_UndoObject;
class AM_ViewArchiveReceiver;
namespace AM_Clipboard {
class Item;
}
namespace AM_DragDrop {
class Session;
}
namespace AM_Menu {
class Menu;
}
class AM_View_ControlsRegistrar;
class AM_View_Interface;
class AM_View_Pane;
class AM_ValueToStringObject;
class AM_ViewPresetList;
class SetupLine;
struct AM_ViewInstanceRecord;
struct ControlTypeInfo;
struct PreferenceRecord;

class AM_ViewMan : public AM_Object,
                   public AM_View_PreferenceListener,
                   public AM_IViewParts,
                   public AM_IViewPreferences,
                   public AM_IGraphicsRegistry,
                   public AM_IViewSession,
                   public AM_IViewUndo,
                   public AM_IViewMenus,
                   public AM_IViewTextEntry,
                   public AM_IViewDrawing,
                   public AM_IViewTree,
                   public AM_IViewInput,
                   public AM_IViewMidiLearn,
                   public AM_IViewSkins {
 public:
  static constexpr std::int32_t kViewHostRoom = 10000;
  // Path kinds of the path table.
  static constexpr std::int32_t kPathScripts = AM_ViewPathTable::kScripts;
  static constexpr std::int32_t kPathImages = AM_ViewPathTable::kImages;
  static constexpr std::int32_t kPathFonts = AM_ViewPathTable::kFonts;
  static constexpr std::int32_t kPathMainSetup = AM_ViewPathTable::kMainSetup;
  static constexpr std::int32_t kPathEditorSetup = AM_ViewPathTable::kEditorSetup;
  static constexpr std::int32_t kPathPreferencesMenu = AM_ViewPathTable::kPreferencesMenu;
  static constexpr std::int32_t kPathInject = AM_ViewPathTable::kInject;
  // Nesting of INCLUDE and THEME, and of controls read from a GUI description.
  static constexpr std::int32_t kMaxIncludeDepth = AM_ViewSetupLoad::kMaxIncludeDepth;
  static constexpr std::int32_t kMaxControlDepth = AM_ViewSetupReader::kMaxControlDepth;
  static constexpr std::int32_t kStateRecords = 2;

  // Construction steps 1-7: the concurrency warnings, the live count, the stop watch and scale,
  // the view host "ViewHost" of 10000 entries with the controls registrar, the attachment to the
  // view interface (may be null), "UI_op" and "updCplx" of "PCore", the start log lines.
  AM_ViewMan(AM_View_Interface* viewInterface, void* platformData);
  AM_ViewMan(const AM_ViewMan&) = delete;
  AM_ViewMan& operator=(const AM_ViewMan&) = delete;

  // --- virtual operations ----------------------------------------------------------------------

  // Runs beforeDelete when it has not run, then releases what is left and leaves the host.
  ~AM_ViewMan() override;
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  const char* getName() const override { return "ViewMan"; }
  // Teardown: the preference subscriptions, the instance record (its store writes the preference
  // file when the last editor of the name closes), the tree, the graphics and colours; the last
  // view manager of the process deletes the controls registrar and the instance records.
  virtual void beforeDelete();
  virtual const ControlTypeInfo* getControlTypeList();
  virtual std::int32_t getControlObjectSize(AM_ControlCreator creator);
  virtual void setProcessDescription(const ProcessDescription& description);
  // The process-wide author text (made from the process description the first time).
  const char* getAuthorName() override;
  // Loads the product's preference file into the store (through the storage interface).
  virtual void readPreferenceFile();
  // Writes the missing defaults of the view manager's twelve descriptions and the preset
  // browser's twelve (through the list "Presets"), attaches their options and subscribes the
  // view manager to its own (see the .cpp).
  virtual void applyStoredPreferences();
  // The engine's InterCom subjects for the editor (AM_ViewManMessages.cpp): audio-preference
  // reports, latency and wavetable boxes, warnings, the clipboard both ways.
  virtual void receiveCom(const char* subject, const char* body);
  // Preferences of the editor's store (kinds 0, 1, 3 persisted; others in memory).
  void setPreferenceQuietly(const char* section, const char* key, const char* value,
                            std::int32_t id, std::int32_t kind, bool saveNow) override;
  // Attaches option names (count x 32 characters) to the record; logged when it is missing.
  virtual void setPreferenceGUIInfo(const char* section, const char* key, std::int32_t id,
                                    const char (*options)[32], std::int32_t count);
  virtual void registerPreferenceListener(const char* section, const char* key, std::int32_t id,
                                          AM_View_IPreferenceListener* listener);
  virtual void unregisterPreferenceListener(const char* section, const char* key, std::int32_t id,
                                            AM_View_IPreferenceListener* listener);
  // The store this editor uses (the instance record's, else its own in-memory store).
  AM_PreferencesView* getPreferencesView() override;
  virtual std::int32_t getIntPreference(const char* section, const char* key, std::int32_t id,
                                        std::int32_t defaultValue, std::int32_t kind);
  virtual float getFloatPreference(const char* section, const char* key, std::int32_t id,
                                   float defaultValue, std::int32_t kind);
  virtual const char* getStringPreference(const char* section, const char* key, std::int32_t id,
                                          const char* defaultValue, std::int32_t kind);
  virtual std::int32_t getViewManCount();
  virtual std::int32_t getInstanceRecordUseCount();
  // The record of the instance name (made with use count 0 when missing); null before a process
  // description names the instance.
  virtual AM_ViewInstanceRecord* getInstanceRecord();
  // MIDI learn: the learn list (at most 8 parameters) and command blocks of eight integers
  // (parameter, command, zeros) to the core's "MidiC"; without "MidiC" nothing changes.
  virtual void clearMidiLearnSelection();
  void cancelMidiLearn() override;
  void midiLearnParameter(const ParameterInfo* parameter) override;
  void addMidiLearnParameter(const ParameterInfo* parameter) override;
  void midiUnlearnParameter(const ParameterInfo* parameter) override;
  virtual void clearAllMidiAssigns();
  // The editor's start-up in named steps (AM_ViewManStartup.cpp): vocabulary, preferences, gamma
  // and scale, themes, the top objects, the main setup (or the message page), the fit to the
  // loaded content; the rectangle's size becomes the editor's size in window pixels.
  virtual void initialize(AM_Rect& editorRect);
  virtual void setMouseOrigin(float x, float y);
  // The start vocabulary: 20 marked colours, 9 saved ones, the control types of the creator
  // table in their design-menu order (AM_ControlTraits::designMenuOrder).
  virtual void registerVocabulary();
  // Window events (AM_ViewManInput.cpp). Points are in window coordinates: less the mouse
  // origin, times the inverse scale, rounded. The modifier word: 1 shift, 2 context click,
  // 4 control, 8 alt.
  // The control under the point answers through queryCursor when its flags word is 0; true
  // otherwise and without a control; false while input is blocked.
  virtual bool queryCursorAt(const AM_Point& point, std::uint32_t modifiers = 0);
  // Opens the control's own double click, or in design mode a rename of its name; commits.
  virtual void handleMouseDoubleClick(const AM_Point& point, std::uint32_t modifiers);
  // True when a control took the gesture (the window then captures the mouse).
  virtual bool handleMouseDown(const AM_Point& point, std::uint32_t modifiers);
  virtual void handleMouseDrag(const AM_Point& point, std::uint32_t modifiers = 0);
  // Ends the gesture and commits its undo group; the window runs the timer step after it.
  virtual void handleMouseUp(const AM_Point& point, std::uint32_t modifiers = 0);
  // delta: -1 or +1 per notch. The control under the point (or the one holding the capture)
  // takes it; a control that wants wheel gestures keeps the wheel for 20 timer steps.
  virtual bool handleScrollWheel(const AM_Point& point, float delta, std::uint32_t modifiers);
  // Hover: mouseEntered, mouseHover (when the entered control wanted it), mouseExited.
  virtual void handleMouseMove(const AM_Point& point, std::uint32_t modifiers = 0);
  // The pointer was taken from the editor (its grab broke, the window was hidden or closes): the
  // press ends as a release at the last position would end it, the wheel gesture ends, their
  // undo group is committed and their host edits close.
  virtual void endPointerGestures();
  // While endPointerGestures releases a press: the pointer was never let go where it is, so a
  // control whose release completes an action (a drop) leaves it undone.
  bool isCuttingOffGestures() const override { return mCuttingOffGestures; }
  virtual std::uint64_t getCreatorCookie() const { return mCreatorCookie; }
  // The control keeps the wheel for 20 timer steps.
  void captureScrollWheel(AM_ViewControl* control) override;
  // The timer step (every 25 ms and after each mouse-up), in its fixed order; see
  // AM_ViewManTimer.cpp.
  virtual void onTimer();
  // [editor] The step of an editor nobody can see (its window unmapped): the InterCom is drained,
  // whose queue is bounded, and nothing else runs; changes wait in the dirty regions for the
  // next step that draws.
  void hiddenStep();
  // [editor] The frames that displays queue during the timer chain, painted on the draw workers
  // while the step draws, and the pool that paints them: the process's from construction to
  // teardown; null paints every frame at once, where it is asked for.
  AM_FrameBatch& frameBatch() override { return mFrames; }
  void setDrawWorkers(std::shared_ptr<AM_DrawWorkers> workers) {
    mFrames.setWorkers(std::move(workers));
  }
  void requestParameterRefresh() override { mTimer.requestParameterRefresh(); }
  virtual bool isParameterRefreshRequested() const { return mTimer.isParameterRefreshRequested(); }
  // The timer chain: the controls with the chain bit and without the editable flag, in tree
  // order, linked through the controls.
  virtual void rebuildTimerChain();
  virtual void requestTimerChainRebuild() { mTimer.requestChainRebuild(); }
  // A key (ASCII, 8 backspace, 9 tab, 13 Enter, 27 escape, 28-31 left, right, up, down): undo
  // and redo with alt, focus movement with the arrows in the normal editor, the design keys in a
  // design editor; Control+V, when the focused control leaves it, pastes the clipboard's files at
  // the pointer (AM_FilePaste). True when the key was used.
  virtual bool handleKeyEvent(std::int32_t key, std::uint32_t modifiers);
  // While an entry is open: Enter commits, escape cancels.
  virtual bool handleTextInputKey(std::int32_t key, std::uint32_t modifiers);
  virtual bool forwardKeyToFallback(std::int32_t key, std::uint32_t modifiers);
  // "AllViews"/"KeyControl" is "YES".
  virtual bool isKeyControlEnabled();
  void setKeyControlEnabled(bool on) override;
  // Message 78 to every control: off for the name announced before (unless it is the same), on
  // for the new one.
  void announceName(const char* name) override;
  // Opens the file of a path kind ("rb", or "wb+" to write); null, logged, without a path.
  virtual std::FILE* openFile(std::int32_t kind, bool write);
  virtual void setPath(std::int32_t kind, const std::filesystem::path& path);
  virtual void clearPath(std::int32_t kind);
  // base / folder (when the name is not empty) becomes the path of the kind, created when
  // missing; a failure is logged and clears the kind.
  virtual bool ensureUserFolder(const std::filesystem::path& base, const char* folder,
                                std::int32_t kind);
  std::optional<std::filesystem::path> getPath(std::int32_t kind) const override;
  // Stores the scale, sizes the drawing context (floor(scale x root size)), asks the view
  // interface to resize the editor, broadcasts message 75 and redraws everything.
  void setScale(float scale) override;
  // The timer's late application of the stored scale: the view interface is asked for the
  // editor's size again (for hosts that ignored the first request); the context, the broadcast
  // and the redraw follow only when the context does not have that scale and size yet, since
  // clearing it and drawing every control again would change no pixel.
  void reapplyScale();
  float getScale() const override { return mScale; }
  virtual float getInverseScale() const { return mInverseScale; }
  // The window's drawing context; null here (the platform subclass has one).
  AM_Context* getDrawContext() override { return nullptr; }
  // Stores the gamma name of the index (above 4: "neutral") in "AllViews"/"Graphics Gamma" and
  // makes every graphic reload its image.
  void setGraphicsGamma(std::int32_t index) override;
  // The stored gamma name's index, or a stored number 0-4; 2 otherwise (logged).
  std::int32_t getGraphicsGamma() const override;
  // Hands a value along the graphics list (animated graphics take it).
  virtual void findGraphicByIndex(float value);
  // The control instance counter, then raised by one.
  std::int32_t nextControlInstanceNumber() override { return mInstanceCounter++; }
  // Hosts an object; one without a parent becomes the root control (or a sibling of it). See
  // the .cpp for the chain bookkeeping.
  virtual void addRootObject(AM_Object* object, AM_ViewControl* parent);
  void addGraphic(AM_Graphic* graphic) override;
  bool addColour(AM_Colour* colour) override;
  // Value-to-string objects (formatters) are kept by the process-wide registrar; a name there
  // already is logged and the object stays the caller's (false).
  virtual bool registerValueToString(AM_ValueToStringObject* object);
  // The overlay list (AM_ViewManDrawing.cpp): at most 128 controls drawn over the tree, by
  // priority. On: inserted before the first entry of a higher priority; off: only removed. The
  // control's wireEvent hears of both with the list, the auxiliary block and the argument.
  void setOverlay(AM_ViewControl* control, bool on = true, std::int32_t argument = 0) override;
  bool removeOverlay(AM_ViewControl* control) override;
  // Position in the overlay list (-1: not listed).
  std::int32_t getOverlayIndex(const AM_ViewControl* control) const override;
  // Nests: overlays are neither drawn nor asked while any suspension is open; the whole editor is
  // redrawn when that starts or ends.
  virtual void setOverlaysSuspended(bool suspended);
  virtual AM_Graphic* findGraphicVariant(const char* name, std::int32_t variant);
  // The current skin variant's graphic of that name, else variant 0's.
  AM_Graphic* findGraphic(const char* name) override;
  AM_Graphic* getGraphics() const override;
  // A new offscreen context of that size in pixels, owned by the caller (platform subclass).
  AM_Context* createOffscreenContext(std::int32_t width, std::int32_t height) override = 0;
  // The colour (or gradient element) of that name; the first colour for a null name.
  AM_Colour* findColour(const char* name) override;
  // The registered formatter of that kind name; unknown names are logged ("WARNING: NO SUCH VALUE
  // TO STRING OBJECT KNOWN: %s") and answer null.
  AM_ValueToStringObject* findValueToString(const char* name) override;
  // A new control of a registered type: bounds given, or (0, 0, default size). Unknown types are
  // logged ("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: %s") and answer null.
  AM_ViewControl* createControl(const char* typeName, const AM_Rect* bounds) override;
  // Whether an overlay meeting the rectangle covers it wholly (false while suspended).
  virtual bool overlaysCoverRect(const AM_Rect& rect);
  // Adds a rectangle (null: the root's bounds) to the eight dirty regions, merging it with the
  // slot it lies in or near; see AM_ViewManDrawing.cpp.
  void invalidateRect(const AM_Rect* rect) override;
  void invalidateRect(const AM_Rect& rect) { invalidateRect(&rect); }
  // Draws the rectangle, or with null every dirty region, into the drawing context and presents
  // it: the tree, then the overlays; the modal rectangle is left out.
  virtual bool drawDirty(const AM_Rect* rect = nullptr);
  // Whether text is drawn as outlines (the "Text Antialiasing" preference).
  bool outlineText();
  // drawDirty of the root's bounds.
  bool redrawAll() override;
  // Copies the rectangle (null: cleared). A positive-width clip cuts every invalidation.
  virtual void setDrawClip(const AM_Rect* clip);
  // Copies the rectangle (null: cleared). A positive-width modal rectangle is never drawn over.
  virtual void setModalRect(const AM_Rect* rect);
  // The flat menu model (AM_ViewManMenus.cpp). A menu runs from beginMenu to endMenu: items and
  // submenus are added, showMenu shows the pop-up (the platform's), the platform hands the chosen
  // item to performMenuItem and ends the menu (closeMenu does both).
  //
  // Starts a menu "MainMenu": value is the owner tag handed back with the choice (0x7FFFFFFF a
  // control's design menu, 0 a menu a control opened for itself). Answers 0.
  std::int32_t beginMenu(AM_ViewControl* owner, const AM_Point& position,
                         std::int32_t value) override;
  bool isMenuOpen() const override { return mMenuOpen; }
  // An entry of submenu number submenu: its index, or 0 when refused (a separator right after
  // the start or after another separator; more than 8191 items, with a warning). The text is
  // copied.
  std::int32_t addMenuItem(std::int32_t submenu, std::uint32_t command, const char* text,
                           std::uint64_t dataB, std::uint32_t flags, std::uint64_t dataA) override;
  // A submenu header under parent: the new submenu's number (1-255), or -1 when refused (more
  // than 255 submenus or 8191 items, with a warning).
  std::int32_t addSubMenu(std::int32_t parent, const char* text, std::uint64_t dataB,
                          bool copy) override;
  // The icon of the item at that index (as addMenuItem answered it); nothing for a bad index.
  void setMenuItemIcon(std::int32_t index, AM_Graphic* icon);
  void sortMenus() override;
  // Shows the flat menu as a pop-up and answers the result of the chosen item; false here (the
  // platform subclass has the pop-up).
  bool showMenu() override { return false; }
  // showMenu with an initial item (its index, as addMenuItem answered it; 0: none): the pop-up
  // opens with that item's row under the pointer (the platform's, menuInitialItem).
  bool showMenu(std::int32_t initialItem) {
    mMenuInitialItem = initialItem;
    return showMenu();
  }
  void setMenuInitialItem(std::int32_t initialItem) override { mMenuInitialItem = initialItem; }
  // The initial item of the menu being shown (0: none); beginMenu and endMenu clear it.
  std::int32_t menuInitialItem() const { return mMenuInitialItem; }
  // beginMenu without owner, then showMenuModel.
  bool popupMenuAt(const AM_Point& position, std::uint32_t flags, AM_Menu::Menu& model) override;
  // The model's entries are appended to the flat menu (owner tag 32, ids from 0), the model moves
  // into the current menu (the old one goes) and the menu is shown.
  bool showMenuModel(AM_Menu::Menu& model, const AM_Point& position) override;
  // The chosen item (chosen 0: nothing): the current menu model runs it, else the selection (an
  // item for every selected control) or the owner performs it.
  virtual bool performMenuItem(AM_ViewControl* owner, const AM_Point& point, std::int32_t ownerTag,
                               std::int32_t chosen, const AM_ViewMenuItem* item);
  // Frees the copied texts, closes the menu and deletes the current menu model.
  virtual void endMenu();
  // Text entry: the platform shows the edit field over the owner (a dialog here) on the buffer
  // (maxLength 1-1024 with the NUL); its end, committed or not, comes through abortTextInput,
  // which sends message 67 with the flag and the user data to the owner.
  bool beginTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength, void* userData,
                      bool multiLine) override;
  // Nothing while an entry is open; else the entry opens (state 1).
  bool requestTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength,
                        void* userData) override;
  void abortTextInput(bool commit) override;
  // Stores the module number and hands it to the view interface.
  virtual void selectModule(std::int32_t module);
  virtual void platformSlot() = 0;
  // Value-info record 0 (the last touched parameter) or 1 (design bounds).
  AM_InfoRecord* getStateRecord(std::int32_t n) override;
  void setStateRecordFlag(std::int32_t n, std::uint8_t flag) override;
  // The state-listener chain: the controls with the state-listener bit, in tree order.
  virtual void rebuildStateListeners();
  // Commits an open arrow-move or wheel group, makes the control the tracked (focus) control,
  // redraws the old focus frame, shows the control's value (key control) and bounds (design).
  void setFocusControl(AM_ViewControl* control) override;
  virtual AM_ViewControl* getFocusControl() const { return mInput.focus(); }
  // The parameter of the n-th most recent mouse-down (1 the newest, at most 10 back); null when
  // there is none.
  const ParameterInfo* getRecentParameter(std::int32_t n) const override;
  virtual std::int32_t getPathNameCount() const { return 9; }
  virtual std::int32_t getPathNameIndex(const char* name) const;
  const char* getPathName(std::int32_t index) const override;
  // One submenu per graphic category 1-8 under submenu parent, then every listed graphic as an
  // item with the command under the submenu of its category (top level when out of range),
  // carrying the graphic as data A.
  void buildGraphicsMenu(std::int32_t command, std::int32_t parent) override;
  // The product's menu of that key (value displays name modulation sources by it) through the
  // view interface; null without one or when the product has no such menu.
  const ProductMenu* findInstanceEntry(const char* menuKey) override;
  // The graphic the design tools copied last, kept by name (a skin switch replaces the graphics);
  // empty when none.
  void setCopiedGraphicName(const char* name) override {
    std::snprintf(mCopiedGraphicName, sizeof mCopiedGraphicName, "%s", name ? name : "");
  }
  const char* copiedGraphicName() const override { return mCopiedGraphicName; }
  virtual void setImagePath(const std::filesystem::path& /*folder*/, std::int32_t /*variant*/) {}
  // Fills a container with default controls for the parameters of one module.
  virtual void addDefaultControlsForModule(AM_ViewControl* container, std::int32_t moduleId);
  // The root view's grid snap.
  virtual bool snapToGrid(const AM_Point& point, AM_Point& offset);
  AM_ViewControl* getSelection() const override { return mSelection; }
  virtual void setSelection(AM_ViewControl* control) { mSelection = control; }
  virtual bool hasGroupSelection() const;
  // Sets or clears the selected mark of a mutable control (not of the root view or a control
  // with 0x20000 or 0x40000) and rebuilds the selection list; null deselects everything.
  void selectControl(AM_ViewControl* control, bool on) override;
  // The built-in message page "MsgPane" (600 x 400) with its labels and the link button, centred
  // in the root with the flag.
  virtual bool createFallbackPane(const char* message, bool centre);
  // Reads a GUI description text (part AM_ViewSetupReader).
  virtual void parseSetup(const char* text, std::int32_t length, bool editable);
  AM_ViewControl* getRoot() const override { return mRoot; }
  AM_RootView* getRootView() const override { return mRootView; }
  // Reads and parses a GUI description file; with a parent name every "*placeholder*" is first
  // replaced by it. An empty path with editable -1 loads the main setup (path kind 6) editable.
  virtual void loadSetup(const std::filesystem::path& path, std::int32_t editable,
                         const char* parentName);
  virtual void injectSetup(bool editable, const char* parentName);
  virtual void parseSetupWithPlaceholder(const char* text, bool editable, const char* parentName);
  // Loads the preferences-menu setup (path kind 8) under "MainPane" (or the root) once, then
  // shows "preferencesPane".
  virtual void showPreferencesPane();
  // A setup of the Scripts folder (a relative name that stays inside it).
  virtual void loadScript(const char* name);
  // The skin of "default": a project's "GFile" alternative, else the user's "DefaultSkin"
  // alternative, else the default-skin file (variant 0). Answers the skin variant number.
  virtual std::int32_t chooseSkin(std::filesystem::path& out);
  // Appends an alternative unless one with an equal path is listed.
  virtual void addAlternative(const std::filesystem::path& path, const char* name,
                              std::int32_t variant, std::int32_t editorSetup);
  virtual const AM_ViewAlternative* findAlternative(const char* name) const;
  const AM_ViewAlternative* getAlternative(std::int32_t index) const override;
  void requestSkin(std::int32_t index) override { mPendingSkin = index; }
  // Reloads the GUI with the alternative at that list position (AM_ViewManSkins.cpp); false
  // when there is none.
  virtual bool switchToScriptSet(std::int32_t index);
  // Writes the current skin into the default-skin file and the "DefaultSkin" preference.
  void makeCurrentSkinDefault() override;
  virtual std::int32_t getSkinVariant() const { return mSkins.variant(); }
  // Registers the theme folders of the support folder as alternatives 1..n.
  virtual void findUserFolders();
  // Replaces the root view by a new "root" the size of the root control, as its first child.
  virtual bool createRootView();
  // The GUI description writer (part AM_ViewSetupWriter): the editable GUI over the setup loaded
  // last; false (logged, the old file and the undo history kept) when it cannot be written.
  virtual bool saveSetup();
  // The control's children into "<last setup without .txt><control name>.txt" with the parent
  // "*placeholder*"; false (logged) when it cannot be written.
  virtual bool saveSubtree(AM_ViewControl* control);
  // V_PROPERTY: "ObjectInstance", "Author", "Preference".
  void readViewProperty(const char* name, std::int32_t id, const char* value) override;
  virtual bool isPrototypeFollowEnabled() const { return mPrototypeFollow; }
  virtual bool getDesignOptionB() const { return mDesignOptionB; }
  virtual bool isFirstClickSelectOnly() const { return mInput.firstClickSelectsOnly(); }
  virtual void setPrototypeFollowEnabled(bool on) { mPrototypeFollow = on; }
  virtual void setDesignOptionB(bool on) { mDesignOptionB = on; }
  virtual void setFirstClickSelectOnly(bool on) { mInput.setFirstClickSelectsOnly(on); }
  virtual bool isCloningWithAlt() const { return mInput.isCloningWithAlt(); }
  virtual std::int32_t getEditTool() const { return mEditTool; }
  virtual void setEditTool(std::int32_t tool) { mEditTool = tool; }
  virtual bool getDesignOptionA() const { return mDesignOptionA; }
  bool isEditMode() const override { return mEditMode; }
  // Switches the root view's tree to edit mode (or out of it), rebuilds the timer chain and
  // redraws.
  virtual void setEditMode(bool on);
  // The product's MIDI-assign file into the instance's map (made on first use).
  bool loadMidiAssignFile() override;
  virtual void setMidiLearnSelection(const ParameterInfo* parameter);
  // The undo history (AM_ViewManUndo.cpp). A record joins the pending group (the first becomes
  // the group) and is prepared; the history takes it over.
  void pushUndo(AM_UndoObject* record) override;
  // A parameter undo record ("Wheel Parameter", "Change Parameter") of a bound port.
  void pushParameterUndo(AM_ViewControl* control, std::int32_t port, const char* label) override;
  // AM_IParameterUndo: a "Change Parameter" record of a parameter changed on the user's behalf
  // without a control (the modulation matrix's entries).
  void pushParameterUndo(const ParameterInfo& record) override;
  // Closes the pending group: kept (as the newest of at most 10) when a record reports a change,
  // else dropped; undone entries are discarded by a new one.
  void commitUndo() override;
  // The newest done group taken back, or the oldest undone group brought again; false when
  // there is none.
  virtual bool undo();
  virtual bool redo();
  // Deletes the pending group and the whole history.
  virtual void flushUndoHistory();
  // "UndoButton" and "RedoButton" show "UndoHighlight" and "RedoHighlight" when possible.
  virtual void updateUndoButtons();
  // The setup the editor shows: the last file loaded on its own (no parent name, not from inside
  // another file), or an alternative's file that such a file included. A file that a skin
  // includes for its parts (a theme's palette includes the panel) does not replace it, so the
  // skin menus find the theme.
  const std::filesystem::path& getCurrentSetupPath() const override {
    return mReader.load().currentSetup();
  }
  // The alternative whose file is the current setup, or the given file (a Scripts file by its
  // name, a user theme by its whole path); null when none is.
  virtual const AM_ViewAlternative* findAlternativeByFile() const;
  const AM_ViewAlternative* alternativeOfFile(const std::filesystem::path& file) const;
  // Every standard command as an item of the submenu with the command word, data A the entry.
  void addStandardCommandItems(std::int32_t submenu, std::uint32_t command) override;
  // Runs a command code ("undo", "nepr" ...) with its argument text; false when it did nothing.
  bool dispatchCommand(std::uint32_t code, const char* argument, void* extra) override;
  virtual void scheduleModulatorActivityUpdate(bool force);
  // Message 189 with the token count and the line to every hosted object.
  virtual void broadcastDotLine(SetupLine& line, std::int32_t tokenCount);
  virtual bool isInMidiLearnSelection(const ParameterInfo* parameter) const;
  // The part after the last "/" or "\" (the whole text without one).
  virtual const char* fileNameOfPath(const char* path) const;
  // "ModalMessageBlockerPane" below the root, made when missing (hidden, priority 40, over the
  // root's first child); null without a root child.
  virtual AM_ViewControl* getModalBlocker();
  // A box with one "OK" button for the texts, made by makeSimpleMessageBox and queued.
  void queueMessageBox(const std::string& title, const std::string& text) override;
  // Appends a box to the queue; the timer step shows the boxes one at a time, in order.
  void queueMessageBox(std::unique_ptr<AM_View_IModalMessageBox> box) override;
  // The one-button box of a text ("OK").
  virtual std::unique_ptr<AM_View_IModalMessageBox> makeSimpleMessageBox(const std::string& title,
                                                                         const std::string& text);
  // The question before a preset file of that name is replaced, as a system box "Preset exists"
  // (through the installed dialog provider): 1 "Backup + Save", 2 "Overwrite", 0 "Cancel", also
  // when the box was closed or could not be shown. "Cancel" is the last button, the one a closed
  // box answers. The name is not shown.
  std::int32_t askPresetExists(const std::string& name) override;
  void sendToEditor(std::uint32_t mask, std::int32_t code, std::int32_t argument,
                    void* data) override {
    send(mask, code, argument, data);
  }
  bool copyToClipboard(const char* /*text*/) override { return false; }
  bool pasteFromClipboard(std::string& /*out*/) override { return false; }
  // Files through the platform's clipboard (absolute paths; false / none without one).
  bool copyFilesToClipboard(const std::vector<std::filesystem::path>& /*paths*/) override {
    return false;
  }
  virtual std::vector<std::filesystem::path> pasteFilesFromClipboard() { return {}; }
  // The platform's end of its edit field: commit or cancel (abortTextInput here).
  virtual void textEntryEscape();
  virtual void textEntryEnter();
  // The "Save Preset" dialog for the preset list of that name: name (initialName, saved with at
  // most maxNameLength - 1 bytes), author and meta fields; it saves through the list. False
  // where no dialog can be shown (nothing then happens).
  bool openSavePresetDialog(const char* /*moduleName*/, const char* /*initialName*/,
                            std::int32_t /*maxNameLength*/) override {
    return false;
  }
  // Drag and drop (AM_ViewManDragDrop.cpp); the platform's drop target calls these with its
  // session. Files of a known kind (the preset library's typing for this instance), grouped by
  // product, module type and kind: one clipboard item per group with "DropSource", "Product" and
  // "ShortModuleType".
  virtual void addDragItemsForFiles(const std::vector<std::filesystem::path>& paths,
                                    std::vector<std::unique_ptr<AM_Clipboard::Item>>& out);
  virtual void beginDragImage() {}
  virtual void beginDragSource() {}
  // With an archive receiver it answers for the whole window; else the Receiver control under
  // the point gets drag enter, over (its response kept in the session) and leave as the pointer
  // moves. Answers the response kind.
  virtual std::int32_t dragOver(AM_DragDrop::Session& session);
  // The drop of the archive receiver or of the Receiver control under the point.
  virtual void* dragDrop(AM_DragDrop::Session& session);
  // Drag leave to the receivers; the session's response is reset and its items counted.
  virtual void dragLeave(AM_DragDrop::Session& session);
  virtual std::pair<std::int32_t, std::int32_t> getDropEffectNone() const { return {0, 0}; }
  virtual void setDragSource(void* /*source*/) {}
  virtual void clearDragSource() {}
  // A control's drag of its own items. Called from the mouseDown that took a press (point: the
  // press, GUI units): the press may become a drag of initiator's items. Once the pointer moved
  // past dragThresholdPassed, the press ends (the control gets its mouseUp) and the drag runs
  // inside the editor: the receivers under the pointer get enter, over and leave, the release
  // drops there, and the initiator hears transferFinished(dropped). A pointer that leaves the
  // root view (pending or running) hands the initiator to startDragOut. The drag ends with the
  // release, endPointerGestures or the next beginDrag; below the threshold nothing starts. The
  // initiator must outlive the press; a control that goes away calls cancelDrag.
  // Thread: [editor] only.
  void beginDrag(AM_Clipboard::Initiator* initiator, const AM_Point& point) override;
  // Ends the drag of this initiator (any, with null) without a drop.
  void cancelDrag(AM_Clipboard::Initiator* initiator = nullptr) override;
  // The running drag inside the editor (null: none, or still a press).
  const AM_DragDrop::Session* dragSession() const { return mOwnDrag.session(); }
  AM_ViewDragSession::State dragState() const { return mOwnDrag.state(); }
  // The drag distance: |dx| + |dy| in GUI units.
  static constexpr float kDragDistance = 10.0f;
  // Whether a press at from moved to to far (and long) enough to start a drag.
  virtual bool dragThresholdPassed(const AM_Point& from, const AM_Point& to) const;
  // The platform carries the drag out of the editor; true when it runs. Nothing in the base.
  virtual bool startDragOut(AM_Clipboard::Initiator& /*initiator*/) { return false; }
  virtual void unregisterViewsPreferenceListeners();

  // --- AM_IViewParts: every part is the view manager itself ---------------------------------
  AM_View_Interface* values() const final { return mViewInterface; }
  AM_IViewMenus& menus() final { return *this; }
  AM_IViewUndo& undos() final { return *this; }
  AM_IViewDrawing& drawing() final { return *this; }
  AM_IGraphicsRegistry& graphics() final { return *this; }
  AM_IViewTextEntry& textEntry() final { return *this; }
  AM_IViewTree& tree() final { return *this; }
  AM_IViewInput& input() final { return *this; }
  AM_IViewMidiLearn& midiLearn() final { return *this; }
  AM_IViewPreferences& preferences() final { return *this; }
  AM_IViewSession& session() final { return *this; }
  AM_IViewSkins& skins() final { return *this; }

  // --- AM_View_PreferenceListener -----------------------------------------------------------
  // The twelve descriptions of the view manager ("DefaultSkin" only with two alternatives).
  void getPreferenceDescriptions(std::vector<const AM_ViewPreferenceDescription*>& out) override;
  // "DefaultSkin" switches the skin, "Graphics Gamma" reloads the images, every engine key goes
  // to the engine as "COM_SET_AUDIO_PREF".
  void preferenceChanged(const char* key, const char* value) override;
  bool wantsPreference(const char* key) override;

  // --- AM_IPreferencesStorage ----------------------------------------------------------------
  // Sets the record (creating it), tells its listeners; kind 0, 1 and 3 records are persisted.
  void setPreference(const char* section, const char* key, const char* value, std::int32_t id,
                     std::int32_t kind, std::int32_t extra) override;
  const char* getPreference(const char* section, const char* key, std::int32_t id) override;
  void setAuthor(const char* author) override;
  // With the save-now flag the preference file is written at once.
  void setPreference(const char* section, const char* key, const char* value, std::int32_t id,
                     std::int32_t kind, bool saveNow) override;

  // --- AM_IGraphicsRegistry ------------------------------------------------------------------
  std::int32_t nextInstanceNumber() override { return nextControlInstanceNumber(); }
  AM_ObjectHost* objectHost() override { return mObjectHost.get(); }
  bool addElement(AM_Colour* parent, AM_Colour* element) override;
  void graphicAdded(AM_Graphic* parent, AM_Graphic* child) override;
  std::int32_t currentThemeId() const override { return mSkins.variant(); }
  float interfaceScale() const override { return mScale; }
  AM_InfoRecord& infoRecord(std::int32_t n) override;
  void postInfo(std::int32_t n) override { setStateRecordFlag(n, 1); }
  std::string fontsFolder() const override;
  std::int32_t getPreferenceInt(const char* section, const char* key,
                                std::int32_t defaultValue) override;
  float getPreferenceFloat(const char* section, const char* key, float defaultValue) override;
  std::int32_t graphicsGamma() const override { return mDrawing.gamma(); }

  // --- AM_Presets::EditorServices --------------------------------------------------------------
  std::optional<std::filesystem::path> scriptsFolder() const override;
  ProductIdentity productIdentity() const override;
  void showModalMessageBox(const std::string& caption, const std::string& text) override;
  void addTimerTask(AM_TimerClient* client) override;
  void removeTimerTask(AM_TimerClient* client) override;

  // --- plain operations ------------------------------------------------------------------------

  // Counts this editor in its instance record once (initialisation's first step), logging
  // "numInstances %d"; without a record nothing happens.
  void joinInstanceRecord();
  // Takes a listener out of every record of the store (a control that goes away).
  void forgetPreferenceListener(AM_View_IPreferenceListener* listener);
  // The top objects as the editor builds them: the edit root pane "editRootControl" with the
  // rectangle (flags 0, no background colour) as the root control, and the root view "root".
  AM_View_Pane* createEditRoot(const AM_Rect& editorRect);
  AM_View_Interface* getViewInterface() const { return mViewInterface; }
  void* getPlatformData() const { return mPlatformData; }
  const ProcessDescription& getProcessDescription() const override { return mProcessDescription; }
  bool isDesignEnabled() const { return mDesignEnabled; }
  // The design byte of the process description: whether this editor may enter design mode.
  void setDesignEnabled(bool on) { mDesignEnabled = on; }
  void setDesignOptionA(bool on) { mDesignOptionA = on; }
  AM_ControlNameIndex& nameIndex() { return mNameIndex; }
  AM_View_ControlsRegistrar* getRegistrar() const override { return mRegistrar; }
  std::int32_t editorOpenCount() const { return mEditorOpenCount; }
  std::int32_t complexUpdateParameter() const { return mComplexUpdateParam; }
  // The state-listener chain (rebuilt first when controls joined or left it).
  AM_ViewControl* stateListeners();
  // The union of the dirty regions, which are emptied; false when there was none.
  bool takeInvalidRegion(AM_Rect& out);
  // Dirty slot i (0-7; free when its area is below 1) and the number of used slots.
  AM_Rect dirtyRect(std::int32_t slot) const;
  std::int32_t usedDirtySlots() const;
  // The overlay list: its length and entry i.
  std::int32_t overlayCount() const;
  AM_ViewControl* overlayAt(std::int32_t index) const;
  std::int32_t overlaySuspendCount() const { return mDrawing.overlaySuspendCount(); }
  const char* announcedName() const { return mAnnouncedName; }
  // Preset steps to take, one per timer step (positive: next presets, negative: previous).
  void setPendingPresetSteps(std::int32_t steps) { mTimer.setPendingPresetSteps(steps); }
  std::int32_t pendingPresetSteps() const { return mTimer.pendingPresetSteps(); }
  // The box on screen and the boxes waiting.
  AM_View_IModalMessageBox* frontMessageBox() const { return mMessageBoxes.front(); }
  std::int32_t queuedMessageBoxCount() const { return mMessageBoxes.waiting(); }
  // Set by a preset list whose database reported ready; with the loader wanted (the only editor
  // of the process at its start-up), the next timer step starts the image loader.
  void setDatabaseReady(bool ready) override { mDatabaseReady = ready; }
  bool isDatabaseReady() const { return mDatabaseReady; }
  // Whether this editor may run the image loader at all (the platform layer's choice; on).
  void setImageLoaderPreference(bool on) { mImageLoaderPreference = on; }
  bool isImageLoaderWanted() const { return mImageLoaderWanted; }
  bool isImageLoaderRunning() const { return mImageLoader.isRunning(); }
  std::int32_t imageLoaderRounds() const { return mImageLoader.rounds(); }
  // Stops the image loader (its sleep is interrupted) and joins its thread.
  void stopImageLoaderThread();
  // The name of the alternative the default-skin file selects; false when it selects none.
  bool readDefaultSkinName(std::string& out);
  // Moves the root view's content to the editor's origin and sizes the top objects to it; with a
  // rectangle, its size becomes the content's size times the scale. The dirty regions are
  // cleared.
  void fitToContent(AM_Rect* editorRect);
  // The edit root pane "editRootControl" (flags 0, no background colour) as the root control.
  AM_View_Pane* createEditRootPane(const AM_Rect& editorRect);
  const std::filesystem::path& getLastSetupPath() const { return mReader.load().saveTarget(); }
  std::int32_t alternativeCount() const { return mSkins.count(); }
  std::int32_t getPendingSkin() const { return mPendingSkin; }
  // True from the start of the teardown on.
  bool isBeingDeleted() const override { return mBeingDeleted; }
  // The reader's cursors (reset by every parse and load).
  AM_ViewControl* lastControl() const { return mReader.lastControl(); }
  AM_ViewControl* lastContainer() const { return mReader.lastContainer(); }

  // Process-wide: live view managers.
  static std::int32_t liveViewManagers();

 protected:
  // Writes a whole file: beside the target, then renamed over it.
  virtual bool writeSetupFile(const std::filesystem::path& path, const std::string& text,
                              std::string& error);
  // Drops a control that leaves the tree from the view manager's references (focus, selection,
  // chains, cursors).
  void forgetControl(AM_ViewControl* control);
  // The same for every control of a subtree that is about to go.
  void forgetControlsOf(AM_ViewControl* top);

 public:
  // Takes a subtree out of the tree and deletes it; the remaining controls' listener ports and
  // prototypes that point into it are detached first, and an undo history naming any of its
  // controls is flushed.
  void deleteSubtree(AM_ViewControl* top) override;
  // A subtree that leaves the tree without being deleted (an undoable deletion): the view
  // manager's references into it (focus, selection, hover, wheel capture, overlays, chains) go.
  void controlLeavesTree(AM_ViewControl* top) { forgetControlsOf(top); }

  // Drag enter: a drag of a sound-set item, or of files that are all sound-set folders (or none),
  // goes to a new archive receiver (when a factory is registered); any other drag has none.
  void chooseDropReceiver(AM_DragDrop::Session& session);
  AM_ViewArchiveReceiver* dropReceiver() const override { return mInput.dropReceiver(); }
  // Makes the receiver the current one (the help menu's install makes its own); the previous
  // one is destroyed. Null leaves none.
  void setDropReceiver(std::unique_ptr<AM_ViewArchiveReceiver> receiver) override;
  // True while the archive receiver's install, pack or verify job runs.
  bool isArchiveOperationRunning() const override;
  // False only when the list "Presets" reports its database ready.
  bool isPresetDatabaseBusy() const override;
  // The tag data of the "Presets" list's database (null without one).
  void* presetModuleTagData() const;

  // The standard commands in their menu order.
  static const AM_ViewCommand kCommands[];
  static const std::int32_t kCommandCount;
  // The text entry as it stands; setTextEntryText writes a text into its buffer (cut to its
  // length), as the platform's edit field does before it ends the entry.
  std::int32_t textEntryState() const { return mTextEntryState; }
  AM_ViewControl* textEntryOwner() const override { return mTextEntryOwner; }
  // The whole tree is being deleted: a control going must not touch the others' geometry.
  bool isTreeDying() const override { return mTreeDying; }
  bool setTextEntryText(const char* text);
  // The platform showed its one-line edit field (keys go to handleTextInputKey).
  void setTextEntryOpen() { mTextEntryState = 1; }
  // The entry's owner leaves: its buffer (usually the owner's) is written no more and the end
  // of the entry tells nobody.
  void forgetTextEntryOwner() override {
    mTextEntryOwner = nullptr;
    mTextEntryBuffer = nullptr;
  }
  std::int32_t midiLearnCount() const override { return mLearnCount; }

  // The work area of the monitor that shows the editor, in window pixels; false when unknown
  // (the platform subclass knows it).
  virtual bool getWorkArea(AM_Rect& /*area*/) const { return false; }
  // Whether the editor at that interface scale (the root's size times it, whole pixels) fits the
  // work area; true when the work area is unknown. The size menus grey the sizes that do not fit.
  bool fitsWorkArea(float scale) const override;
  // The modifier word of the last press, double click or wheel event.
  std::uint32_t getLastModifiers() const override { return mInput.lastModifiers(); }

  // The platform's end of a pop-up: the chosen item (0: none) is performed and the menu ended.
  // Answers performMenuItem's answer.
  bool closeMenu(std::int32_t chosen);
  // The flat menu: the index of its last item and item i (item 0 is the menu itself).
  std::int32_t menuItemCount() const { return mMenuItemCount; }
  const AM_ViewMenuItem* menuItem(std::int32_t index) const;
  AM_ViewControl* menuOwner() const { return mMenuOwner; }
  AM_Menu::Menu* currentMenu() const { return mCurrentMenu.get(); }

  // The undo history as it stands: committed groups, how many are done, the pending group.
  std::int32_t undoHistoryLength() const { return mUndo.length(); }
  // Grows with every parameter gesture, undo and redo of this editor: what the preset bar's
  // edited mark compares with its value when a preset was loaded.
  std::uint64_t soundEditCount() const override { return mSoundEdits; }
  AM_UndoObject* pendingUndo() const override { return mUndo.pending(); }
  AM_UndoObject* undoHistory() const { return mUndo.groups(); }
  bool canUndo() const { return mUndo.canUndo(); }
  bool canRedo() const { return mUndo.canRedo(); }
  bool isMoveUndoOpen() const { return mMoveUndoOpen; }
  bool isTracking() const { return mInput.isTracking(); }
  bool isDragSelecting() const { return mInput.isDragSelecting(); }
  // The pointer's last position (editor coordinates) of a press, drag, release or wheel.
  AM_Point getMousePosition() const override { return mInput.lastPoint(); }
  AM_ViewControl* getWheelCapture() const { return mInput.wheelCapture(); }
  // The text buffer of the design-mode rename opened by a double click (see
  // handleMouseDoubleClick).
  const char* renameBuffer() const { return mRenameBuffer; }

 protected:
 private:
  friend class AM_ViewControl;
  friend class AM_ViewManTimerHost;
  friend class AM_ViewManReaderHost;

  char mCopiedGraphicName[32] = {};

  // Links the controls with the mask bit in tree order through setNext; answers the head.
  AM_ViewControl* linkChain(std::uint32_t bit, bool skipEditable,
                            void (AM_ViewControl::*setNext)(AM_ViewControl*));
  // Milliseconds since construction (the start-up and drawing logs).
  double elapsedMilliseconds() const;
  // Starts the image loader over the graphics of this editor.
  void startImageLoader();
  // The batch's frames painted; a frame that threw is logged.
  void paintQueuedFrames();
  // Reads the stored "Graphics Gamma" into the index the graphics use.
  void cacheGraphicsGamma();
  // The preset list "Presets" of the view interface, or null.
  AM_ViewPresetList* presetsList() const;
  // The default-skin file: the user's copy in their settings folder when there is one ("make
  // default" writes it), else the Scripts folder's (empty without the Scripts folder).
  std::filesystem::path defaultSkinFile() const;
  // Its name: the product name directly followed by "default.txt".
  std::string defaultSkinFileName() const;
  // The process description's product name.
  std::string productName() const;
  // The value of a record of id 0 without logging a missing one or storing a default (the
  // drawing pass reads preferences on every step).
  const char* peekPreference(const char* section, const char* key) {
    return mPreferences.peek(section, key);
  }
  // The store of the record, or the editor's own; logs the in-memory case once.
  AM_PreferencesView* preferenceStore() { return mPreferences.store(); }
  // The steps of initialize (AM_ViewManStartup.cpp), in their order.
  // The stored defaults, then the preference file when this is the product's first editor.
  void loadStartupPreferences();
  // The list "Presets" over the project's skin parameter ("PCore" "GFile").
  void createMainPresetList();
  // The stored "Graphics Gamma" name.
  void applyStartupGamma();
  // The project's interface size ("PCore" "GScale"), else the stored "DefaultUISize".
  void applyStartupScale();
  // A design editor: the design tools' setup (path kind 7) over a hidden GUI, in edit mode.
  void loadDesignTools(AM_View_Pane* editRoot);
  // The preferences menu, the inject file and the main setup default to the Scripts folder's.
  void resolveSetupPaths();
  void useScriptsFileUnlessSet(std::int32_t kind, const char* fileName);
  // The main setup as a design editor loads it: editable, not fitted.
  void loadMainSetupEditable();
  // The main setup (or the message page) fitted to the editor, nothing editable.
  void loadMainSetupForPlaying(AM_Rect& editorRect, AM_View_Pane* editRoot);
  // The controls' preference descriptions subscribe them to the store.
  void subscribeControlsToPreferences();
  // Message kViewInitialized to the tree and "COM_VIEW_INITIALIZED" to the engine.
  void announceInitialized(AM_View_Pane* editRoot);

  // Members in the order of the design (later parts use the ones not touched here).
  bool mBeingDeleted = false;
  bool mMoveUndoOpen = false;
  bool mWheelUndoOpen = false;
  bool mCuttingOffGestures = false;
  std::vector<void*> mLayoutClients;
  void* mDragSource = nullptr;
  AM_View_Interface* mViewInterface;
  void* mPlatformData;
  std::unique_ptr<AM_GraphicsRegistry> mGraphics;  // the graphic and colour lists
  AM_ViewControl* mRoot = nullptr;                 // owned: the whole tree
  std::int32_t mComplexUpdateParam = 0;
  std::unique_ptr<AM_ObjectHost> mObjectHost;
  AM_View_ControlsRegistrar* mRegistrar = nullptr;
  AM_InfoRecord mStateRecords[AM_IGraphicsRegistry::kInfoRecords + 1];
  std::int32_t mStatePosts[AM_IGraphicsRegistry::kInfoRecords] = {};
  AM_ViewControl* mStateListeners = nullptr;
  char mAnnouncedName[32] = {};
  bool mDesignEnabled = false;
  bool mEditMode = false;
  bool mPrototypeFollow = false;
  bool mDesignOptionA = false;
  bool mDesignOptionB = true;
  std::int32_t mEditTool = 0;
  AM_ViewControl* mSelection = nullptr;
  AM_RootView* mRootView = nullptr;  // owned by the edit root pane's tree
  bool mAbsolutelyNoDrawing = false;
  AM_ViewControl* mMainPane = nullptr;
  AM_ViewPathTable mPaths;
  ProcessDescription mProcessDescription;
  AM_ViewSkinList mSkins{mPaths, mProcessDescription};
  std::int32_t mPendingSkin = -1;
  std::int32_t mEditorOpenCount = 0;
  float mScale = 1.0f, mInverseScale = 1.0f;
  std::uint64_t mSoundEdits = 0;
  bool mImageLoaderWanted = false;
  bool mImageLoaderPreference = true;
  std::int32_t mLearnList[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::int32_t mLearnCount = 0;
  AM_ViewMessageBoxQueue mMessageBoxes;  // part: the modal message boxes
  AM_ViewImageLoader mImageLoader;
  bool mFirstDraw = true;
  // The "Text Antialiasing" preference as the drawing last read it, and the store and its
  // revision then (read by name again only when they changed).
  struct OutlineText {
    const AM_PreferencesView* store = nullptr;
    std::uint64_t revision = 0;
    bool read = false;
    bool outline = true;
  } mOutlineText;
  std::chrono::steady_clock::time_point mStartTime = std::chrono::steady_clock::now();
  AM_ViewTimer mTimer;          // part: the timer step, its clients and chain
  AM_FrameBatch mFrames;        // part: the frames painted on the draw workers
  AM_ViewInputRouter mInput;    // part: what input routing keeps between events
  AM_ViewDragSession mOwnDrag;  // part: a control's drag of its own items
  AM_ViewDrawPass mDrawing;     // part: dirty regions, overlays, clip, modal rectangle, gamma
  bool mDatabaseReady = false;
  AM_ViewUndoHistory mUndo;
  std::vector<AM_ViewMenuItem> mMenuItems;  // item 0 .. mMenuItemCount
  std::int32_t mMenuItemCount = 0;
  std::int32_t mSubMenuCount = 0;
  bool mMenuOpen = false;
  bool mLastWasSeparator = false;
  AM_ViewControl* mMenuOwner = nullptr;
  AM_Point mMenuPosition{0.0f, 0.0f};
  std::int32_t mMenuInitialItem = 0;
  std::unique_ptr<AM_Menu::Menu> mCurrentMenu;

  // Bookkeeping of this implementation.
  std::int32_t mInstanceCounter = 0;
  std::uint64_t mCreatorCookie = 0;
  std::int32_t mSelectedModule = -1;
  AM_ViewPreferenceAccess mPreferences{mProcessDescription};
  AM_ControlNameIndex mNameIndex;
  AM_ViewSetupReader mReader;  // part: the GUI description reader, its cursors and load
  AM_ViewSetupWriter mSetupWriter{
      // part: the GUI description writer, through writeSetupFile
      [this](const std::filesystem::path& path, const std::string& text, std::string& error) {
        return writeSetupFile(path, text, error);
      }};
  bool mTreeDying = false;  // the whole tree is being deleted: controls skip their bookkeeping
  bool mStateListenersRebuildRequested = false;
  char mRenameBuffer[32] = {};
  std::int32_t mTextEntryState = 0;
  AM_ViewControl* mTextEntryOwner = nullptr;
  std::int32_t mTextEntryMaxLength = 0;
  void* mTextEntryUserData = nullptr;
  char* mTextEntryBuffer = nullptr;
  std::int32_t mTextEntryNesting = 0;
  AM_ViewControl* mRenameTarget = nullptr;

  // Input routing helpers (AM_ViewManInput.cpp).
  // Window to GUI coordinates, rounded.
  AM_Point toGui(const AM_Point& point) const;
  // The own drag's step for a move (true: the move went to the running drag, not the press) and
  // its end at the release (true: the release was the drop's).
  bool stepOwnDrag(const AM_Point& windowPoint, std::uint32_t modifiers);
  bool releaseOwnDrag(const AM_Point& windowPoint);
  // Ends the press as a release at the last position would (no drop).
  void endPress();
  void rememberParameter(AM_ViewControl* control);
  // Clears the list and lets the root view rebuild it (with clearFirst every mark first).
  void rebuildSelection(AM_ViewControl* newlySelected, bool clearFirst);
  bool handleDesignKey(std::int32_t key, std::uint32_t modifiers);
  bool navigateFocus(std::int32_t key, std::uint32_t modifiers);
  // Shows a design tool pane of the root's tree (behind its following siblings) or hides it;
  // false when there is none.
  bool toggleToolPane(const char* name);
  // Text entry and commands (AM_ViewManMessages.cpp).
  void applyDesignRename(AM_ViewControl* owner);
  bool sendMidiLearnCommand(std::int32_t parameter, std::int32_t command);
  bool openCommandTarget(std::uint32_t code, const char* argument);
  // Flushes the undo history when a record names a control of the set (they are about to go).
  void forgetUndoRecordsNaming(const std::unordered_set<const AM_ViewControl*>& leaving);
  // undo (forward false) or redo of one group.
  bool replayUndo(bool forward);
  // One more parameter gesture, undo or redo: soundEditCount grows and the sound is edited.
  void countSoundEdit();
};
