#pragma once
// AM_View_Interface: the editor's one door to the engine's parameters. Every control port that
// shows a parameter is registered here (8 connection slots per parameter), parameters are found
// by module and short name for the GUI description's PARAMETER lines, values go out to the engine
// (view_setParameter) and come back from it (extern_setParameter), and the InterCom messages
// between editor and engine are posted and collected here. It implements AM_IParameterProvider
// over the engine the format layer hands it (getAudioMan), so editor code reads records the way
// engine code does.
//
// A format layer (or a tool) derives from it: it answers getAudioMan and
// getParameterValuePointer, and in attachViewMan copies the engine's module and parameter tables
// (copyModuleTable, copyParameterTable), builds the automation map (buildAutomationMap) and the
// modulation-source names (createModulatorList with the widest selector), then calls the base:
//
//   class MyInterface : public AM_View_Interface {
//     AM_IParameterProvider* getAudioMan() override { return &engine; }
//     void* getParameterValuePointer(std::int32_t i) override { ... }
//     void view_setParameter(std::int32_t i, void* v) override {
//       sendToEngineAndHost(i, v);
//       AM_View_Interface::view_setParameter(i, v);   // the echo to every connected port
//     }
//   };
//
// The value paths:
//  - out (a control's change): the format layer sends the value to the engine (and the host for
//    automatable parameters), then the base echoes it to every port of the parameter, the sender
//    included, in slot order, and shows it in the value-info record.
//  - in (an engine-side change): extern_setParameter hands the value to every port of the
//    parameter and tells the controls that watch it (watchParameter); a change of a parameter with
//    flag 0x2000 makes the next timer step push every connected parameter again
//    (refreshAllParameters).
//
// InterCom: messageToInterCom writes "\@addressees\#subject\+body" into the "iCom" parameter
// "iMSG" (the engine dispatches it at once); pollInterCom, on the editor's timer, copies the
// queued engine messages out of "iMSGt" under the engine's process-wide ring lock and dispatches
// them after releasing it: to class groups (message 8 through the view manager's host, or the
// view manager's receiveCom for "ViewMan"), and to controls by name.
//
// Thread: [editor] for everything; pollInterCom takes the engine's InterCom ring lock, which the
// engine's threads take when they queue a message for the editor.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "AM_IParameterProvider.h"
#include "AM_ModuleDescription.h"
#include "ModMatrixSlots.h"

struct AM_ControllerLayoutPage;
class AM_ViewControl;
class AM_ViewMan;
class AM_ViewPresetList;
class PresetListController;
struct ParameterPort;

struct ProductMenu;

class AM_View_Interface : public AM_IParameterProvider {
 public:
  static constexpr std::int32_t kConnectionsPerParameter = 8;
  // The InterCom parse limits (characters, without the terminator).
  static constexpr std::int32_t kMaxAddressees = 8;
  static constexpr std::int32_t kAddresseeLength = 31;
  static constexpr std::int32_t kSubjectLength = 39;
  static constexpr std::int32_t kBodyLength = 1023;
  // The sender's limits of messageToInterCom.
  static constexpr std::int32_t kMaxSendLength = 32;
  static constexpr std::int32_t kMessageBufferSize = 1024;
  // The InterCom class groups: group n has the mask bit 1 << n.
  static constexpr std::int32_t kClassGroupCount = 16;
  // The longest value-name list buildValueNameList makes (ranges come from the engine's tables).
  static constexpr std::int32_t kMaxValueNames = 65536;

  // One InterCom message as pollInterCom reads it.
  struct InterComMessage {
    std::vector<std::string> addressees;  // at most kMaxAddressees
    std::string subject;
    std::string body;
  };

  // Logs "CONNECTIONS_PER_PARAMETER: %d".
  AM_View_Interface();
  AM_View_Interface(const AM_View_Interface&) = delete;
  AM_View_Interface& operator=(const AM_View_Interface&) = delete;

  // --- virtual operations, in slot order ------------------------------------------------------

  // The copy of the record (or the engine's, without copies); null outside the numbering.
  const ParameterInfo* getParameterInfo(std::int32_t index, bool automatable) override;
  // The engine's count; without an engine 0 ("AM_View_Interface::getNumParameters() failed...").
  std::int32_t getNumParameters(bool automatable) override;
  std::int32_t getNumAllParameters() override;
  // The engine's module count, else the module table's.
  std::int32_t getNumModuleInfos() override;
  // The first module of the table whose name, or one of whose aliases, equals the name.
  const AM_ModuleDescription* findModuleInfo(const char* name) override;
  // The module of the table whose module id equals the argument.
  const AM_ModuleDescription* getModuleInfo(std::int32_t moduleId) override;
  virtual bool providerQuery() { return false; }
  // The value behind getParameterValuePointer; 0 without one.
  float getParameterValue(std::int32_t index, bool automatable) override;
  void setParameterValue(std::int32_t /*index*/, float /*value*/, bool /*automatable*/) override {}
  // Frees the tables, deletes the preset lists.
  ~AM_View_Interface() override;
  // Posts a message to the engine through "iMSG"; subjects and addressee lists longer than 32
  // characters are refused (logged).
  virtual void messageToInterCom(const char* addressees, const char* subject, const char* body);
  // Drains the engine's queued messages (see the top of this file).
  virtual void pollInterCom();
  // The body and subject of the message being dispatched; null outside a dispatch.
  virtual const char* getInterComBody() const;
  virtual const char* getInterComSubject() const;
  virtual void resizeEditor(float /*width*/, float /*height*/) {}
  // The view manager is being destroyed; it is forgotten here, and the engine is told that this
  // editor closed.
  virtual void viewManClosing();
  virtual void hookOne();
  virtual void hookTwo();
  virtual bool isConnected() { return true; }
  // Keeps the view manager, allocates the connection table (8 empty slots per parameter) and the
  // map from module id to the module's lowest parameter index, counts the meta parameters and
  // the meta target slots, and finds the core parameters it watches ("ModU1", "ModU2", "LED",
  // "PAGE", "PagesOn"); tells the engine (getAudioMan) that an editor is open, which starts its
  // displays.
  virtual void attachViewMan(AM_ViewMan* viewMan);
  virtual AM_ViewMan* getViewMan() const { return mViewMan; }
  // The engine as a parameter provider; null here (the format layer has one).
  virtual AM_IParameterProvider* getAudioMan() { return nullptr; }
  // Whether the sound was edited since its preset loaded, as the engine keeps it for the host's
  // saved state and the next editor; the format layer answers from its engine, nothing here.
  virtual bool soundEdited() { return false; }
  virtual void setSoundEdited(bool /*edited*/) {}
  virtual const AM_ModuleDescription* findModuleInfoByDisplayName(const char* name);
  virtual void setModuleInUse(const char* name, bool inUse);
  virtual void setModuleInUseByDisplayName(const char* name, bool inUse);
  virtual bool isModuleInUse(const char* name);
  virtual void refreshAllParameters();
  // Pushes the current value of every connected parameter of the module (-1: all) to its ports;
  // packed arrays, meters and flag 0x10000000 are left out.
  virtual void refreshModuleParameters(std::int32_t moduleId);
  // The echo of a value that went out: every port of the parameter gets it (the sender too), the
  // first port's control shows it as value info; flag 0x2000 asks for a refresh of everything at
  // the next timer step.
  virtual void view_setParameter(std::int32_t index, void* value);
  // A value for the ports of a parameter (automatable numbering with the flag); checks and logs
  // as described in the .cpp.
  virtual void extern_setParameter(std::int32_t index, void* value, bool automatable);
  virtual bool hostParameterClick(std::int32_t /*index*/, std::uint32_t /*modifiers*/) {
    return false;
  }
  // The product's named menu of that key ("ModulationMenu": the modulation sources in display
  // order); the format layer answers from the engine's menu tables, null here.
  virtual const ProductMenu* findProductMenu(const char* /*menuKey*/, const char* /*product*/) {
    return nullptr;
  }
  // The engine's name of an integer parameter's (rounded) value where getAudioMan() keeps one;
  // else "%.2f" for meta-axis and meter kinds (and without a record), "%d" of the value truncated
  // otherwise, "void" without a value; the current value for a null pointer.
  virtual void getParameterValueText(std::int32_t index, const void* value, char (&out)[32]);
  // The parameter's current value: a float, or for a chunk its bytes; null here.
  virtual void* getParameterValuePointer(std::int32_t /*index*/) { return nullptr; }
  // The host's edit gesture of a parameter begins or ends (format layer). The editor never calls
  // it directly: edits open and close through the holds below.
  virtual void setParameterEditing(std::int32_t /*index*/, bool /*begin*/) {}
  // Registers the port for the parameter of that index (removing it from where its current record
  // had it); with connect false only the removal. False, logged, when the 8 slots are taken.
  virtual bool connect(ParameterPort* port, std::int32_t index, bool connect);
  // The parameter of that short name (or alias) in the first module of that name (or alias);
  // null when either is missing.
  virtual const ParameterInfo* findParameter(const char* moduleName, const char* parameterName);
  // Rewrites the range and default of the editor's own copy of a record (the engine's record is
  // never touched); false, changing nothing, for a record that is not one of the copies.
  bool setParameterCopyRange(const ParameterInfo* record, float minimum, float maximum,
                             float defaultValue);
  // Logs every automatable parameter that no control shows.
  virtual void warnUnconnectedAutomatables();
  virtual bool isParameterConnected(std::int32_t index) const;
  // Meta (XY) parameters: their count (resets the name iterator), the target slots of the core's
  // "MT1<k>" parameters, the next meta parameter's long name ("NoMeta" without any).
  virtual std::int32_t getNumMetaParameters();
  virtual std::int32_t getNumMetaTargets();
  virtual const char* nextMetaParameterName();
  // Assigns a target parameter to slot s of meta axis a (slot -1: the lowest free slot; a target
  // that sits in a slot already is unassigned there); see the .cpp.
  virtual void assignMetaTarget(std::int32_t meta, std::int32_t target, std::int32_t slot);
  // The target index in slot s of meta axis a; -1 when the slot's parameter does not exist.
  virtual std::int32_t getMetaTarget(std::int32_t meta, std::int32_t slot);
  // Sets or clears flag 0x800 of the record and tells the engine ("lock Parameter" /
  // "unlock Parameter" to "PCore,GC1").
  virtual void setParameterLock(const ParameterInfo* record, bool lock);
  // One 32-byte name per integer value of the record's range (getParameterValueText of each), then
  // an empty entry.
  virtual std::vector<std::array<char, 32>> buildValueNameList(const ParameterInfo* record);
  // The modulation-source names from the selector's value texts.
  virtual void createModulatorList(const ParameterInfo* selector);
  // The modulation-source names (entry i: the text of selector value i), or null.
  virtual const std::vector<std::array<char, 32>>* getModulatorList() const;
  // Compares the usage words of "ModU1"/"ModU2" with the last ones and tells the controls of
  // every source whose use changed (message 35); force tells all.
  virtual void updateModulatorActivity(bool force);
  virtual bool isModulationParameter(const ParameterInfo* record) const;
  virtual void* getWindowHandle() { return nullptr; }
  // "PAGE" to the page number.
  virtual void selectPageNumber(std::int32_t page);
  virtual void nativePresetChanged(const char* /*name*/) {}
  // A restored state that names a preset file makes the list "Presets" show it (see the .cpp).
  virtual void presentPresetChanged();
  // The engine's state text; for a module list the core's "SelMod" selects the module meanwhile.
  virtual std::string getStateInfo(const char* moduleName);
  // The engine's NKS controller pages (request code, parameters a page) for an NKS preset file;
  // nothing here: a format layer asks its engine.
  virtual void getControllerLayout(std::int32_t request, std::int32_t pageSize,
                                   std::vector<AM_ControllerLayoutPage>& pages) {
    (void)request;
    (void)pageSize;
    (void)pages;
  }
  virtual void setStateInfo(const void* /*data*/, std::int32_t /*size*/,
                            const char* /*moduleName*/) {}
  virtual void clearMidiLearnSelection();
  // A preset list made by the preset manager for this editor and kept here; null (logged) when
  // the manager makes none or it is no AM_ViewPresetList.
  virtual AM_ViewPresetList* createPresetList(const char* name, const char* secondName,
                                              std::int32_t kind, std::uint64_t extra);
  // The list "Tuning" (made with kind 4 when missing); out gets its name, or "not applicable".
  virtual void ensureTuningPresetList(std::string& out, const ParameterInfo* tuning);
  // The first kept list of exactly that name.
  virtual AM_ViewPresetList* findPresetList(const char* name) const;
  virtual const char* getPresetExtension() const { return mPresetExtension.c_str(); }
  virtual void setSelectedModule(const char* name, std::int64_t value);
  virtual std::string getPresetFileChunk() { return {}; }
  // The device patch: XML of this product's rows of parameters; empty (logged) when a row's
  // parameter is missing.
  virtual std::string exportDevicePatch();
  virtual void setPresetFormat(std::int32_t format) { mPresetFormat = format; }
  virtual std::int32_t getPresetFormat() const { return mPresetFormat; }
  virtual bool presetFormatQuery() { return false; }
  virtual void deleteAllPresetLists();

  // --- plain operations -----------------------------------------------------------------------

  // The LED and PAGE parameters' effects on the view manager.
  void handleSpecialParameter(std::int32_t index, void* value);
  // A zero-filled buffer of the record's maximum size with the text (cut, NUL-ended) to
  // view_setParameter.
  void setStringParameter(const ParameterInfo* record, const char* text);
  // The hint (a modulation source index) when in range, else the index of the source named so,
  // else the hint's value (-1 without one).
  std::int32_t getModulatorIndex(const char* name, const std::int32_t* hint) const;
  // The modulation matrices of the engine's modules (built on the first call).
  const std::vector<ModMatrixSlots>& getModuleList();
  // Parses one InterCom text (at most kMessageBufferSize characters, up to a NUL) by the parse
  // rules; longer parts are cut to the limits.
  static void parseInterComMessage(const char* text, InterComMessage& out);
  // The curve factor of a parameter's value conversion (0.5 is linear). The engine's records
  // carry none: 0.5 unless a subclass knows better.
  virtual float getParameterCurve(std::int32_t /*index*/) { return 0.5f; }
  // --- host edits -----------------------------------------------------------------------------
  // A user gesture holds the parameters it may change: holdParameterEdit at its start,
  // releaseParameterEdits at its end, however it ends. The host's edit of a parameter
  // (setParameterEditing) opens with the first value the format layer reports to the host for it
  // (notifyHostInEdit) and closes when the last gesture holding it lets go; a value reported while
  // no gesture holds the parameter (a double click, undo, a menu choice) gets an edit of its own
  // around it. So every value the host hears lies inside an edit, and a gesture that changed
  // nothing reaches the host not at all. A gesture is named by its owner and a tag.
  static constexpr std::int32_t kPressGesture = 0;
  static constexpr std::int32_t kWheelGesture = 1;
  static constexpr std::int32_t kAnyGesture = -1;
  void holdParameterEdit(const void* owner, std::int32_t gesture, std::int32_t index);
  // Lets go of what the gesture holds (kAnyGesture: every gesture of the owner) and closes the
  // host edits no other gesture holds.
  void releaseParameterEdits(const void* owner, std::int32_t gesture);
  bool isParameterEditOpen(std::int32_t index) const;
  bool isParameterEditHeld(std::int32_t index) const;
  // Closes every open edit and forgets every hold (the editor closes).
  void endAllParameterEdits();

  // A control told when a parameter it has no port on reaches the editor (a readout whose unit a
  // mode parameter chooses): extern_setParameter of that index calls the control's
  // watchedParameterChanged after the parameter's ports, each watcher once, in the order they
  // started watching. A control holds one watch at most (watching again moves it, keeping its
  // place); index -1 ends it, and so does the control's destructor, also while watchers are told.
  void watchParameter(AM_ViewControl* control, std::int32_t index);
  // The ports registered for a parameter, slot by slot (null: an empty slot).
  ParameterPort* connectionSlot(std::int32_t index, std::int32_t slot) const;
  // The lowest parameter index of a module id; -1 when none.
  std::int32_t firstParameterOfModule(std::int32_t moduleId) const;
  std::int32_t metaParameterCount() const { return mMetaParameterCount; }
  std::int32_t getModuleCount() const { return std::int32_t(mModules.size()); }
  std::int32_t automatableCount() const { return std::int32_t(mAutomationMap.size()); }
  std::int32_t selectedModuleId() const { return mSelectedModuleId; }
  const std::string& selectedModuleName() const { return mSelectedModuleName; }
  std::int32_t ledParameter() const { return mLedId; }
  std::int32_t pageParameter() const { return mPageId; }

 protected:
  // The engine's state text (the format layer asks the engine); null without one.
  virtual const char* engineStateText(std::int32_t& size) {
    size = 0;
    return nullptr;
  }
  // For the format layer: `report` tells the host about a value of the parameter; it runs inside
  // the parameter's open edit, or one opened for it (see "host edits" above).
  template <class Report>
  void notifyHostInEdit(std::int32_t index, Report&& report) {
    const bool opened = openParameterEdit(index);
    report();
    if (opened && !isParameterEditHeld(index)) closeParameterEdit(index);
  }
  // Copies the provider's module descriptions (indexes 0 .. count - 1) into the module table,
  // every module marked in use.
  void copyModuleTable(AM_IParameterProvider& provider);
  void setModuleTable(std::vector<AM_ModuleDescription> modules);
  // Copies the provider's parameter records (indexes 0 .. count - 1); the view interface answers
  // its copies from then on (the lock flag and the meta ranges are changed in them).
  void copyParameterTable(AM_IParameterProvider& provider);
  // The automation map: automatable index -> parameter index, for the automatable records that
  // are no chunks, in index order.
  void buildAutomationMap();
  // A map of the format layer's own (entries may be -1: a number the host knows, no parameter).
  void setAutomationMap(std::vector<std::int32_t> map);
  // The modulation-source selector with the widest range (null when none).
  const ParameterInfo* findWidestModulationSelector();

  AM_ViewMan* mViewMan = nullptr;
  // The engine told that this editor is open (until the view manager closes).
  AM_IParameterProvider* mShownOn = nullptr;
  std::vector<AM_ModuleDescription> mModules;

 private:
  // Whether a record (or one of its aliases) has that short name; whether a module does.
  static bool shortNameMatches(const ParameterInfo& record, const char* name);
  static bool moduleNameMatches(const AM_ModuleDescription& module, const char* name);
  void buildParameterNameMap();
  // The copy of a record for changes (null when the record is not one of the copies).
  ParameterInfo* ownCopy(const ParameterInfo* record);
  // Dispatches one message read by pollInterCom.
  void dispatchInterCom(const InterComMessage& message);
  // A core parameter's id by short name; -1 when missing.
  std::int32_t coreParameter(const char* shortName);
  // Opens the host's edit of the parameter unless it is open; true when it opened it now.
  bool openParameterEdit(std::int32_t index);
  void closeParameterEdit(std::int32_t index);

  struct EditHold {
    const void* owner;
    std::int32_t gesture;
    std::int32_t index;
  };
  struct Watch {
    AM_ViewControl* control;
    std::int32_t index;
  };
  std::vector<Watch> mWatches;           // a few readouts; none in most setups
  std::int32_t mTellingWatchers = 0;     // extern_setParameter passes over mWatches under way
  std::vector<EditHold> mEditHolds;      // the gestures under way (a few at a time)
  std::vector<std::int32_t> mOpenEdits;  // parameters whose host edit is open

  std::vector<ParameterPort*> mConnections;   // parameter count x 8
  std::vector<std::int32_t> mFirstParameter;  // by module id
  std::vector<bool> mModuleInUse;             // by module table position
  struct KeptList {
    std::unique_ptr<PresetListController> owner;
    AM_ViewPresetList* list;
  };
  std::vector<KeptList> mPresetLists;
  std::int32_t mSelectedModuleId = -1;
  std::string mSelectedModuleName;
  std::int64_t mSelectedModuleValue = 0;
  std::int32_t mPresetFormat = 1;
  std::string mPresetExtension = "qvp";
  std::int32_t mMetaParameterCount = 0;
  std::int32_t mMetaTargetSlots = 0;
  std::int32_t mMetaIterator = 0;
  std::int32_t mModulationSourceCount = 0;
  std::unique_ptr<std::vector<std::array<char, 32>>> mModulationSourceNames;
  std::int32_t mModU1Id = -1, mModU2Id = -1;
  std::uint32_t mLastModU1 = 0x8FFFFFFF, mLastModU2 = 0x8FFFFFFF;
  std::vector<std::int32_t> mAutomationMap;
  bool mHasAutomationMap = false;
  std::int32_t mLedId = -1, mPageId = -1, mPagesOnId = -1;
  const char* mInterComSubject = nullptr;
  const char* mInterComBody = nullptr;
  std::optional<std::vector<ModMatrixSlots>> mModuleList;
  std::vector<ParameterInfo> mRecords;  // the copies, when the format layer made them
  bool mHasRecordCopies = false;
  std::unordered_map<std::int32_t, std::int32_t> mModulePositionById;
  // (module index, short name or alias) -> the lowest parameter index: what the scan from the
  // module's first parameter finds first.
  std::unordered_map<std::string, std::int32_t> mParameterByName;
  bool mParameterNameMapBuilt = false;
  // The InterCom's queue count and message parameters, found again after the tables changed.
  const ParameterInfo* mInterComQueued = nullptr;
  const ParameterInfo* mInterComText = nullptr;
  bool mInterComFound = false;
};
