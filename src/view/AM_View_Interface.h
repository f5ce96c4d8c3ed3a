#pragma once
// AM_View_Interface: the editor's one door to the engine's parameters. Every control port that
// shows a parameter is registered here (8 connection slots per parameter), parameters are found
// by module and short name for the GUI description's PARAMETER lines, and the values a control
// shows come from here. It implements AM_IParameterProvider over the engine the format layer
// hands it (getAudioMan), so editor code reads records the way engine code does.
//
// A format layer (or a tool) derives from it: it answers getAudioMan, copies the engine's module
// descriptions into the module table (copyModuleTable) and answers getParameterValuePointer; the
// view manager's constructor then calls attachViewMan, which allocates the connection table and
// the map of each module's first parameter.
//
//   class MyInterface : public AM_View_Interface {
//     AM_IParameterProvider* getAudioMan() override { return &engine; }
//     void* getParameterValuePointer(std::int32_t i) override { ... }
//   };
//   const ParameterInfo* cutoff = viewInterface.findParameter("Filt", "Cut");
//
// The value flow out of the editor (view_setParameter) and into it (extern_setParameter), the
// InterCom ring, meta targets, modulator lists and preset lists answer their base value here (no
// effect, null, false) and are replaced where that value flow is built.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "AM_IParameterProvider.h"
#include "AM_ModuleDescription.h"

class AM_ViewMan;
struct ParameterPort;

class AM_View_Interface : public AM_IParameterProvider {
 public:
  static constexpr std::int32_t kConnectionsPerParameter = 8;

  // Logs "CONNECTIONS_PER_PARAMETER: %d".
  AM_View_Interface();
  AM_View_Interface(const AM_View_Interface&) = delete;
  AM_View_Interface& operator=(const AM_View_Interface&) = delete;

  // --- virtual operations, in slot order ------------------------------------------------------

  // The engine's record (through getAudioMan); null without an engine or outside the numbering.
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
  ~AM_View_Interface() override;
  virtual void messageToInterCom(const char* /*addressees*/, const char* /*subject*/,
                                 const char* /*body*/) {}
  virtual void pollInterCom() {}
  virtual const char* getInterComBody() const { return nullptr; }
  virtual const char* getInterComSubject() const { return nullptr; }
  virtual void resizeEditor(float /*width*/, float /*height*/) {}
  // The view manager is being destroyed; it is forgotten here.
  virtual void viewManClosing();
  virtual void hookOne();
  virtual void hookTwo();
  virtual bool isConnected() { return true; }
  // Keeps the view manager, allocates the connection table (8 empty slots per parameter) and the
  // map from module id to the module's lowest parameter index, and counts the meta parameters.
  virtual void attachViewMan(AM_ViewMan* viewMan);
  virtual AM_ViewMan* getViewMan() const { return mViewMan; }
  // The engine as a parameter provider; null here (the format layer has one).
  virtual AM_IParameterProvider* getAudioMan() { return nullptr; }
  virtual const AM_ModuleDescription* findModuleInfoByDisplayName(const char* name);
  virtual void setModuleInUse(const char* /*name*/, bool /*inUse*/) {}
  virtual void setModuleInUseByDisplayName(const char* /*name*/, bool /*inUse*/) {}
  virtual bool isModuleInUse(const char* /*name*/) { return false; }
  virtual void refreshAllParameters() {}
  virtual void refreshModuleParameters(std::int32_t /*moduleId*/) {}
  virtual void view_setParameter(std::int32_t /*index*/, void* /*value*/) {}
  virtual void extern_setParameter(std::int32_t /*index*/, void* /*value*/, bool /*automatable*/) {}
  virtual bool hostParameterClick(std::int32_t /*index*/, std::uint32_t /*modifiers*/) {
    return false;
  }
  // "%.2f" for continuous and meter kinds (and without a record), "%d" of the value truncated
  // otherwise, "void" without a value; the current value for a null pointer.
  virtual void getParameterValueText(std::int32_t index, const void* value, char (&out)[32]);
  // The parameter's current value: a float, or for a chunk its bytes; null here.
  virtual void* getParameterValuePointer(std::int32_t /*index*/) { return nullptr; }
  virtual void setParameterEditing(std::int32_t /*index*/, bool /*begin*/) {}
  // Registers the port for the parameter of that index (removing it from where its current record
  // had it); with connect false only the removal. False, logged, when the 8 slots are taken.
  virtual bool connect(ParameterPort* port, std::int32_t index, bool connect);
  // The parameter of that short name (or alias) in the first module of that name (or alias);
  // null when either is missing.
  virtual const ParameterInfo* findParameter(const char* moduleName, const char* parameterName);
  virtual void warnUnconnectedAutomatables() {}
  virtual bool isParameterConnected(std::int32_t index) const;

  // --- plain operations -----------------------------------------------------------------------

  // The curve factor of a parameter's value conversion (0.5 is linear). The engine's records
  // carry none: 0.5 unless a subclass knows better.
  virtual float getParameterCurve(std::int32_t /*index*/) { return 0.5f; }
  // The ports registered for a parameter, slot by slot (null: an empty slot).
  ParameterPort* connectionSlot(std::int32_t index, std::int32_t slot) const;
  // The lowest parameter index of a module id; -1 when none.
  std::int32_t firstParameterOfModule(std::int32_t moduleId) const;
  std::int32_t metaParameterCount() const { return mMetaParameterCount; }
  std::int32_t getModuleCount() const { return std::int32_t(mModules.size()); }

 protected:
  // Copies the provider's module descriptions (indexes 0 .. count - 1) into the module table.
  void copyModuleTable(AM_IParameterProvider& provider);
  void setModuleTable(std::vector<AM_ModuleDescription> modules);

  AM_ViewMan* mViewMan = nullptr;
  std::vector<AM_ModuleDescription> mModules;

 private:
  // Whether a record (or one of its aliases) has that short name; whether a module does.
  static bool shortNameMatches(const ParameterInfo& record, const char* name);
  static bool moduleNameMatches(const AM_ModuleDescription& module, const char* name);
  void buildParameterNameMap();

  std::vector<ParameterPort*> mConnections;   // parameter count x 8
  std::vector<std::int32_t> mFirstParameter;  // by module id
  std::int32_t mMetaParameterCount = 0;
  std::unordered_map<std::int32_t, std::int32_t> mModulePositionById;
  // (module index, short name or alias) -> the lowest parameter index: what the scan from the
  // module's first parameter finds first.
  std::unordered_map<std::string, std::int32_t> mParameterByName;
  bool mParameterNameMapBuilt = false;
};
