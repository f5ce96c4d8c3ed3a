#pragma once
// AM_IViewParts: the editor as a control, curve editor, patching control or preset browser sees
// it, handed out in parts instead of the whole view manager. Each part is a small interface:
//
//   values()      the parameter provider (AM_View_Interface; null in an editor without one)
//   menus()       the menu builder (AM_IViewMenus.h)
//   undos()       the undo records of gestures
//   drawing()     redraws, overlays, the frame batch, the scale, the graphics list and gamma
//   graphics()    colours and graphics by name, offscreen contexts (AM_IGraphicsRegistry)
//   textEntry()   the one-line text entry (AM_IViewTextEntry.h)
//   tree()        the control tree: root, creation, deletion, selection, state records
//   input()       focus, wheel capture, the pointer, a control's drag of its own items
//   midiLearn()   the MIDI-learn list and the MIDI-assign file
//   preferences() the editor's preference store
//   session()     the product, message boxes, commands, the clipboard, the preset library's state
//   skins()       skins, the interface size and the setup shown
//
// A control reaches it through AM_ViewControl::viewParts() and the parameter provider through
// AM_ViewControl::viewInterface(). The view manager (AM_ViewMan) implements every part, so a part
// lives exactly as long as the editor.
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AM_EditorServices.h"
#include "AM_GraphicsTypes.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_IParameterUndo.h"
#include "AM_IPreferencesStorage.h"
#include "AM_IViewMenus.h"
#include "AM_IViewTextEntry.h"

class AM_Context;
class AM_FrameBatch;
class AM_Graphic;
class AM_PreferencesView;
class AM_RootView;
class AM_UndoObject;
class AM_ValueToStringObject;
class AM_ViewControl;
class AM_ViewArchiveReceiver;
class AM_View_ControlsRegistrar;
class AM_View_IModalMessageBox;
class AM_View_Interface;
struct ProcessDescription;
struct AM_InfoRecord;
struct AM_ViewAlternative;
struct ParameterInfo;
struct ProductMenu;
namespace AM_Clipboard {
class Initiator;
}

// Undo records: a gesture's records join the pending group, commitUndo closes it.
class AM_IViewUndo : public AM_IParameterUndo {
 public:
  using AM_IParameterUndo::pushParameterUndo;
  // The history takes the record over.
  virtual void pushUndo(AM_UndoObject* record) = 0;
  // A parameter record ("Wheel Parameter", "Change Parameter") of a bound port.
  virtual void pushParameterUndo(AM_ViewControl* control, std::int32_t port, const char* label) = 0;
  virtual void commitUndo() = 0;
  virtual AM_UndoObject* pendingUndo() const = 0;
  // Grows with every parameter gesture, undo and redo.
  virtual std::uint64_t soundEditCount() const = 0;

 protected:
  ~AM_IViewUndo() = default;
};

class AM_IViewDrawing {
 public:
  // A rectangle to draw again at the next step (null: everything).
  virtual void invalidateRect(const AM_Rect* rect) = 0;
  void invalidateRect(const AM_Rect& rect) { invalidateRect(&rect); }
  // The overlay list: controls drawn over the tree, by priority.
  virtual void setOverlay(AM_ViewControl* control, bool on = true, std::int32_t argument = 0) = 0;
  virtual bool removeOverlay(AM_ViewControl* control) = 0;
  virtual std::int32_t getOverlayIndex(const AM_ViewControl* control) const = 0;
  virtual bool redrawAll() = 0;
  virtual AM_FrameBatch& frameBatch() = 0;
  virtual float getScale() const = 0;
  // The window's drawing context (null without a window).
  virtual AM_Context* getDrawContext() = 0;
  // The head of the graphics list.
  virtual AM_Graphic* getGraphics() const = 0;
  virtual std::int32_t getGraphicsGamma() const = 0;
  virtual void setGraphicsGamma(std::int32_t index) = 0;
  // The graphic the design tools copied last, by name (empty when none).
  virtual const char* copiedGraphicName() const = 0;
  virtual void setCopiedGraphicName(const char* name) = 0;

 protected:
  ~AM_IViewDrawing() = default;
};

class AM_IViewTree {
 public:
  virtual AM_ViewControl* getRoot() const = 0;
  virtual AM_RootView* getRootView() const = 0;
  // A new control of a registered type (null, logged, for an unknown type).
  virtual AM_ViewControl* createControl(const char* typeName, const AM_Rect* bounds) = 0;
  // Takes a subtree out of the tree and deletes it.
  virtual void deleteSubtree(AM_ViewControl* top) = 0;
  virtual void selectControl(AM_ViewControl* control, bool on) = 0;
  virtual AM_ViewControl* getSelection() const = 0;
  virtual bool isEditMode() const = 0;
  // The whole tree is being deleted.
  virtual bool isTreeDying() const = 0;
  virtual void announceName(const char* name) = 0;
  // Value-info record 0 (the last touched parameter) or 1 (design bounds).
  virtual AM_InfoRecord* getStateRecord(std::int32_t n) = 0;
  virtual void setStateRecordFlag(std::int32_t n, std::uint8_t flag) = 0;
  virtual AM_ValueToStringObject* findValueToString(const char* name) = 0;
  virtual AM_View_ControlsRegistrar* getRegistrar() const = 0;
  virtual std::int32_t nextControlInstanceNumber() = 0;
  // V_PROPERTY of a GUI description ("ObjectInstance", "Author", "Preference").
  virtual void readViewProperty(const char* name, std::int32_t id, const char* value) = 0;

 protected:
  ~AM_IViewTree() = default;
};

class AM_IViewInput {
 public:
  virtual void setFocusControl(AM_ViewControl* control) = 0;
  // The control keeps the wheel for 20 timer steps.
  virtual void captureScrollWheel(AM_ViewControl* control) = 0;
  virtual void setKeyControlEnabled(bool on) = 0;
  // The pointer's last position (editor coordinates) and the modifiers of the last press.
  virtual AM_Point getMousePosition() const = 0;
  virtual std::uint32_t getLastModifiers() const = 0;
  // While the pointer is taken away a release must not complete an action.
  virtual bool isCuttingOffGestures() const = 0;
  // The parameter of the n-th most recent mouse-down (1 the newest).
  virtual const ParameterInfo* getRecentParameter(std::int32_t n) const = 0;
  // A press that may become a drag of the initiator's items (AM_ViewMan.h says how it runs).
  virtual void beginDrag(AM_Clipboard::Initiator* initiator, const AM_Point& point) = 0;
  virtual void cancelDrag(AM_Clipboard::Initiator* initiator = nullptr) = 0;

 protected:
  ~AM_IViewInput() = default;
};

class AM_IViewMidiLearn {
 public:
  virtual void midiLearnParameter(const ParameterInfo* parameter) = 0;
  virtual void addMidiLearnParameter(const ParameterInfo* parameter) = 0;
  virtual void midiUnlearnParameter(const ParameterInfo* parameter) = 0;
  virtual void cancelMidiLearn() = 0;
  virtual std::int32_t midiLearnCount() const = 0;
  virtual bool loadMidiAssignFile() = 0;

 protected:
  ~AM_IViewMidiLearn() = default;
};

class AM_IViewPreferences : public AM_IPreferencesStorage {
 public:
  using AM_IPreferencesStorage::setPreference;
  // With the save-now flag the preference file is written at once.
  virtual void setPreference(const char* section, const char* key, const char* value,
                             std::int32_t id, std::int32_t kind, bool saveNow) = 0;
  // Without telling the record's listeners.
  virtual void setPreferenceQuietly(const char* section, const char* key, const char* value,
                                    std::int32_t id, std::int32_t kind, bool saveNow) = 0;
  virtual AM_PreferencesView* getPreferencesView() = 0;

 protected:
  ~AM_IViewPreferences() = default;
};

class AM_IViewSession : public AM_Presets::EditorServices {
 public:
  using AM_Presets::EditorServices::queueMessageBox;
  virtual const ProcessDescription& getProcessDescription() const = 0;
  virtual const char* getAuthorName() = 0;
  // The product's menu of that key (null without one).
  virtual const ProductMenu* findInstanceEntry(const char* menuKey) = 0;
  virtual std::optional<std::filesystem::path> getPath(std::int32_t kind) const = 0;
  virtual const char* getPathName(std::int32_t index) const = 0;
  virtual void queueMessageBox(std::unique_ptr<AM_View_IModalMessageBox> box) = 0;
  // 1 "Backup + Save", 2 "Overwrite", 0 "Cancel".
  virtual std::int32_t askPresetExists(const std::string& name) = 0;
  virtual bool openSavePresetDialog(const char* moduleName, const char* initialName,
                                    std::int32_t maxNameLength) = 0;
  // Runs a command code with its argument text; false when it did nothing.
  virtual bool dispatchCommand(std::uint32_t code, const char* argument, void* extra) = 0;
  virtual bool isArchiveOperationRunning() const = 0;
  virtual bool isPresetDatabaseBusy() const = 0;
  virtual void requestParameterRefresh() = 0;
  // Set by the preset list whose database reported ready.
  virtual void setDatabaseReady(bool ready) = 0;
  // The sound-set drop receiver (AM_ViewArchiveReceiver); setting one destroys the previous one.
  virtual AM_ViewArchiveReceiver* dropReceiver() const = 0;
  virtual void setDropReceiver(std::unique_ptr<AM_ViewArchiveReceiver> receiver) = 0;
  // True from the start of the editor's teardown on.
  virtual bool isBeingDeleted() const = 0;
  // A message to every object of the editor's object host, sent by the editor.
  virtual void sendToEditor(std::uint32_t mask, std::int32_t code, std::int32_t argument,
                            void* data) = 0;
  virtual bool copyToClipboard(const char* text) = 0;
  virtual bool pasteFromClipboard(std::string& out) = 0;
  virtual bool copyFilesToClipboard(const std::vector<std::filesystem::path>& paths) = 0;

 protected:
  ~AM_IViewSession() = default;
};

class AM_IViewSkins {
 public:
  virtual const AM_ViewAlternative* getAlternative(std::int32_t index) const = 0;
  virtual void requestSkin(std::int32_t index) = 0;
  virtual void makeCurrentSkinDefault() = 0;
  virtual const std::filesystem::path& getCurrentSetupPath() const = 0;
  virtual void setScale(float scale) = 0;
  // Whether the editor at that scale fits the monitor's work area.
  virtual bool fitsWorkArea(float scale) const = 0;

 protected:
  ~AM_IViewSkins() = default;
};

class AM_IViewParts {
 public:
  virtual AM_View_Interface* values() const = 0;
  virtual AM_IViewMenus& menus() = 0;
  virtual AM_IViewUndo& undos() = 0;
  virtual AM_IViewDrawing& drawing() = 0;
  virtual AM_IGraphicsRegistry& graphics() = 0;
  virtual AM_IViewTextEntry& textEntry() = 0;
  virtual AM_IViewTree& tree() = 0;
  virtual AM_IViewInput& input() = 0;
  virtual AM_IViewMidiLearn& midiLearn() = 0;
  virtual AM_IViewPreferences& preferences() = 0;
  virtual AM_IViewSession& session() = 0;
  virtual AM_IViewSkins& skins() = 0;

 protected:
  ~AM_IViewParts() = default;
};
