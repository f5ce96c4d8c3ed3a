#pragma once
// The engine side of the editor test bench (EditorBench.h): a parameter provider with a small
// table of modules and parameters, the view interface over it (as a format layer builds one), the
// engine's InterCom ring, preset lists, and stand-ins for the control types that later libraries
// implement ("Knob", "Button On-Off", "Display", "Label"), registered in the creator table for
// the life of a fixture.
//
// Thread: [editor], the test's thread, unless a class says otherwise.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AM_InterComObject.h"
#include "AM_MemoryContext.h"
#include "AM_OffscreenViewMan.h"
#include "AM_PresetDatabase.h"
#include "AM_PresetManager.h"
#include "AM_RootView.h"
#include "AM_ViewPreferenceListener.h"
#include "AM_ViewPresetList.h"
#include "AM_ViewTreeDump.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_ITextControl.h"
#include "AM_View_Interface.h"
#include "AM_View_Pane.h"
#include "NullPresetList.h"
#include "ParameterInfo.h"

namespace view_test {

// How often a piece occurs in a text.
inline std::int32_t countOf(const std::string& text, const std::string& piece) {
  std::int32_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

// Modules and parameters added in order; ids and indices follow the order.
class TestProvider : public AM_IParameterProvider {
 public:
  std::int32_t addModule(const char* name, bool aliases = false) {
    AM_ModuleDescription module;
    std::memcpy(module.idText, name, std::min<std::size_t>(std::strlen(name) + 1, 31));
    if (aliases) {
      // "name\0alias\0\0": the names a list holds.
      module.aliasFlag = 1;
    }
    std::strncpy(module.displayName, name, sizeof module.displayName - 1);
    module.moduleId = std::int32_t(mModules.size());
    mModules.push_back(module);
    return module.moduleId;
  }
  // An alias list of NUL-separated names for a module.
  void setModuleAliases(std::int32_t module, const std::vector<std::string>& names) {
    AM_ModuleDescription& m = mModules[std::size_t(module)];
    std::memset(m.idText, 0, sizeof m.idText);
    std::size_t at = 0;
    for (const std::string& n : names) {
      std::memcpy(m.idText + at, n.c_str(), n.size());
      at += n.size() + 1;
    }
    m.aliasFlag = 1;
  }
  std::int32_t addParameter(std::int32_t module, const char* shortName, const char* longName,
                            std::uint32_t type, float minimum, float maximum, float value,
                            std::uint32_t flags = 0) {
    ParameterInfo record;
    makeParameterInfo(record, shortName, longName, type, minimum, maximum, value, "");
    record.flags = flags;
    record.moduleID = module;
    record.ParamID = std::int32_t(mRecords.size());
    mRecords.push_back(record);
    mValues.push_back(value);
    return record.ParamID;
  }
  void setAliases(std::int32_t index, const std::vector<std::string>& names) {
    ParameterInfo& r = mRecords[std::size_t(index)];
    std::memset(r.shortName, 0, sizeof r.shortName);
    std::size_t at = 0;
    for (const std::string& n : names) {
      std::memcpy(r.shortName + at, n.c_str(), n.size());
      at += n.size() + 1;
    }
    r.hasAliases = 1;
  }
  // A modulation-source selector's companion: the short name of its depth parameter.
  void setDepthName(std::int32_t index, const char* shortName) {
    ParameterInfo& r = mRecords[std::size_t(index)];
    std::snprintf(r.depthName, sizeof r.depthName, "%s", shortName);
  }
  // Names the parameter's values by the product menu of that key (at most 16 bytes kept).
  void setMenuKey(std::int32_t index, const std::string& key) {
    ParameterInfo& r = mRecords[std::size_t(index)];
    std::memset(r.menuKey, 0, sizeof r.menuKey);
    std::memcpy(r.menuKey, key.data(), std::min(key.size(), sizeof r.menuKey));
    r.extFlags |= k_extMenuKey;
  }
  // Names the parameter's values from its minimum up, as an engine's value-name list does.
  void setValueNames(std::int32_t index, std::vector<std::string> names) {
    mValueNames[index] = std::move(names);
  }
  const char* getValueStringForValue(std::int32_t index, float value, bool) override {
    const auto names = mValueNames.find(index);
    const ParameterInfo* record = getParameterInfo(index, false);
    if (names == mValueNames.end() || !record) return "n/a";
    const double at = std::floor(double(value) - double(record->minValue));
    return at >= 0 && at < double(names->second.size()) ? names->second[std::size_t(at)].c_str()
                                                        : "n/a";
  }
  const ParameterInfo* getParameterInfo(std::int32_t index, bool) override {
    return index >= 0 && std::size_t(index) < mRecords.size() ? &mRecords[std::size_t(index)]
                                                              : nullptr;
  }
  std::int32_t getNumParameters(bool) override { return std::int32_t(mRecords.size()); }
  std::int32_t getNumAllParameters() override { return std::int32_t(mRecords.size()); }
  std::int32_t getNumModuleInfos() override { return std::int32_t(mModules.size()); }
  const AM_ModuleDescription* findModuleInfo(const char* name) override {
    for (auto& m : mModules)
      if (std::strcmp(m.idText, name) == 0) return &m;
    return nullptr;
  }
  const AM_ModuleDescription* getModuleInfo(std::int32_t index) override {
    return index >= 0 && std::size_t(index) < mModules.size() ? &mModules[std::size_t(index)]
                                                              : nullptr;
  }
  float getParameterValue(std::int32_t index, bool) override { return mValues[std::size_t(index)]; }
  // Editors that told this provider they are open and have not closed since.
  void setEditorOpen(bool open) override { openEditors += open ? 1 : -1; }
  std::int32_t openEditors = 0;
  void setParameterValue(std::int32_t index, float value, bool) override {
    mValues[std::size_t(index)] = value;
  }
  // A float, or for a chunk parameter its bytes.
  void* valuePointer(std::int32_t index) {
    if (index < 0 || std::size_t(index) >= mValues.size()) return nullptr;
    if (valueKind(mRecords[std::size_t(index)].valueType) == k_chunk) {
      std::vector<char>& chunk = mChunks[index];
      chunk.resize(std::size_t(std::max(mRecords[std::size_t(index)].maxValue, 1.0f)), 0);
      return chunk.data();
    }
    return &mValues[std::size_t(index)];
  }
  float& value(std::int32_t index) { return mValues.at(std::size_t(index)); }
  void setChunk(std::int32_t index, const char* bytes) {
    auto* chunk = static_cast<char*>(valuePointer(index));
    if (!chunk || !bytes) return;
    std::memcpy(chunk, bytes, mChunks[index].size());
  }

 private:
  std::vector<AM_ModuleDescription> mModules;
  std::vector<ParameterInfo> mRecords;
  std::vector<float> mValues;
  std::map<std::int32_t, std::vector<char>> mChunks;
  std::map<std::int32_t, std::vector<std::string>> mValueNames;
};

// The engine's InterCom module "iCom" over a ring in memory: post queues an engine message,
// "MSGqd" counts them, each read of "iMSGt" takes the next one (under the engine's ring lock, as
// the engine's module does); texts the editor writes to "iMSG" are kept in sent.
struct TestInterCom {
  std::int32_t in = -1, out = -1, queued = -1;
  std::deque<std::string> ring;
  std::string taken;
  float count = 0;
  std::vector<std::string> sent;

  void addTo(TestProvider& provider) {
    const std::int32_t module = provider.addModule("iCom");
    in = provider.addParameter(module, "iMSG", "intercom MSG", k_chunkText, 0, 511, 0);
    out = provider.addParameter(module, "iMSGt", "MSG transmit", k_chunkText, 0, 511, 0);
    queued = provider.addParameter(module, "MSGqd", "messages queued", k_meter, 0, 64, 0);
  }
  void post(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
    ring.push_back(text);
  }
  // The value pointer of one of its parameters, or null for another index.
  void* valuePointer(std::int32_t index, bool& mine) {
    mine = index == out || index == queued;
    if (!mine) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
    if (index == queued) {
      count = float(ring.size());
      return &count;
    }
    if (ring.empty()) return nullptr;
    taken = ring.front();
    ring.pop_front();
    return taken.data();
  }
};

// The format layer's part, as a format builds it: copies of the tables, the automation map, the
// modulation-source names; a value set by the editor reaches the provider (chunks: their bytes
// into the provider's chunk store), is recorded, and is echoed by the base. An automatable
// parameter's value is reported to the "host" inside an edit, as the formats report it: `host`
// lists those reports and the edits in order ("begin 2", "set 2 0.5", "end 2").
class TestInterface : public AM_View_Interface {
 public:
  explicit TestInterface(TestProvider* provider) : mProvider(provider) {}
  AM_IParameterProvider* getAudioMan() override { return mProvider; }
  void attachViewMan(AM_ViewMan* viewMan) override {
    if (mProvider) {
      copyModuleTable(*mProvider);
      copyParameterTable(*mProvider);
      buildAutomationMap();
      if (const ParameterInfo* selector = findWidestModulationSelector())
        createModulatorList(selector);
    }
    AM_View_Interface::attachViewMan(viewMan);
  }
  void* getParameterValuePointer(std::int32_t index) override {
    bool mine = false;
    if (interCom)
      if (void* value = interCom->valuePointer(index, mine); mine) return value;
    return mProvider ? mProvider->valuePointer(index) : nullptr;
  }
  void view_setParameter(std::int32_t index, void* value) override {
    if (interCom && index == interCom->in && value)
      interCom->sent.emplace_back(static_cast<const char*>(value));
    const ParameterInfo* record = getParameterInfo(index, false);
    const bool chunk = record && valueKind(record->valueType) == k_chunk;
    if (mProvider && value) {
      if (chunk)
        mProvider->setChunk(index, static_cast<const char*>(value));
      else
        mProvider->setParameterValue(index, *static_cast<float*>(value), false);
    }
    const float number = value && !chunk ? *static_cast<float*>(value) : 0.0f;
    sent.emplace_back(index, number);
    if (chunk && value && record->maxValue > 0.0f && record->maxValue < 65536.0f)
      sentChunks.emplace_back(
          index, std::string(static_cast<const char*>(value), std::size_t(record->maxValue)));
    if (record && (record->flags & k_automatable) && !chunk)
      notifyHostInEdit(index, [&] {
        char text[64];
        std::snprintf(text, sizeof text, "set %d %g", index, double(number));
        host.emplace_back(text);
      });
    AM_View_Interface::view_setParameter(index, value);
  }
  void setParameterEditing(std::int32_t index, bool begin) override {
    edits.emplace_back(index, begin);
    host.push_back((begin ? "begin " : "end ") + std::to_string(index));
  }
  const char* engineStateText(std::int32_t& size) override {
    size = std::int32_t(state.size());
    return state.c_str();
  }
  const ProductMenu* findProductMenu(const char* menuKey, const char* product) override {
    return productMenus ? productMenus(menuKey, product) : nullptr;
  }
  using AM_View_Interface::setAutomationMap;
  // The product's named menus, when a test has some.
  std::function<const ProductMenu*(const char*, const char*)> productMenus;
  TestInterCom* interCom = nullptr;
  std::vector<std::pair<std::int32_t, float>> sent;
  // The bytes of every chunk sent, as the parameter's size holds them.
  std::vector<std::pair<std::int32_t, std::string>> sentChunks;
  std::vector<std::pair<std::int32_t, bool>> edits;
  std::vector<std::string> host;
  std::string state;

 private:
  TestProvider* mProvider;
};

// A preset list as the preset browser makes them, made by the process-wide preset manager while
// a TestPresetLists object lives: it records the calls the editor makes, takes pending presets on
// the editor's timer and offers the browser's twelve preference descriptions.
class TestPresetList : public trx_test::NullPresetList,
                       public AM_ViewPresetList,
                       public AM_TimerClient {
 public:
  TestPresetList(AM_Presets::EditorServices& editor, const std::string& name, int kind)
      : NullPresetList(editor, name, kind), AM_ViewPresetList(name, kind) {
    editor.addTimerTask(this);
  }
  ~TestPresetList() override { editor().removeTimerTask(this); }
  std::int32_t selectNextPreset() override {
    calls.push_back("next");
    return -1;
  }
  std::int32_t selectPreviousPreset() override {
    calls.push_back("previous");
    return -1;
  }
  void refreshPresetList(bool) override { calls.push_back("refresh"); }
  void notifyDatabaseState() override { calls.push_back("state"); }
  void pollDatabaseChanges() override { calls.push_back("poll"); }
  void appendPresetBrowserPreferences(
      std::vector<const AM_ViewPreferenceDescription*>& out) override {
    static const AM_ViewPreferenceDescription kKeys[12] = {
        {"PresetBrowser", "ShowJunk", "NO", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "ShowEmptyFolders", "YES", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "ShowTagInspector", "NO", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "ShowPresetInspector", "NO", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "Always Save Into User Folder", "YES", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "Generational Save", "NO", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "Duplicate Names Folder", "NO", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "Scan On Startup", "NO", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "Profile Preset Scan", "NO", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "Slow Preset Scan", "NO", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "Show Folder Icons", "YES", 0, 1, 2, nullptr, 0},
        {"PresetBrowser", "Consolidate Library", "NO", 0, 1, 2, nullptr, 0}};
    for (const AM_ViewPreferenceDescription& key : kKeys) out.push_back(&key);
  }
  bool timerTask() override {
    std::string name, extension;
    if (takePendingPreset(name, extension)) calls.push_back("load " + name + extension);
    return true;
  }
  std::vector<std::string> calls;
};

// Installs the factory of test preset lists for the object's life.
class TestPresetLists {
 public:
  TestPresetLists() {
    manager().setListFactory([](AM_Presets::EditorServices& editor, const std::string&,
                                const std::string& name, const std::string&, int kind) {
      return std::unique_ptr<PresetListController>(new TestPresetList(editor, name, kind));
    });
  }
  ~TestPresetLists() { manager().setListFactory({}); }
  static AM_PresetManagerImpl& manager() {
    return dynamic_cast<AM_PresetManagerImpl&>(AM_PresetManager::instance());
  }
};

// Stand-ins for the control types of the controls library: one port each, and a text for the
// label.
inline const std::uint32_t kContinuousTypes[] = {k_float, k_meta};
inline const std::uint32_t kIntegerTypes[] = {k_int};
inline const ParameterPortDescription kKnobPorts[] = {{0, "Value", 2, kContinuousTypes}};
inline const ParameterPortDescription kIntPorts[] = {{0, "Value", 1, kIntegerTypes}};
inline const ParameterPortDescription kFollowPorts[] = {{0, "Follow", 2, kContinuousTypes}};
inline const char kOneColour[1][32] = {"Fill"};

class StandInControl : public AM_ViewControl, public AM_View_ITextControl {
 public:
  StandInControl(AM_ViewMan* viewMan, const AM_Rect& bounds, const char* type,
                 const ParameterPortDescription* ports)
      : AM_ViewControl(viewMan, bounds), mType(type) {
    setup(0, ports ? 1 : 0, ports, 1, kFollowPorts, 1, kOneColour, 0, nullptr, false);
    mProperties[0] = AM_View_Property::makeFloat("Fine", &mFine, 0, 1, 0.5f, 0.001f);
    mProperties[1] = AM_View_Property::makeFloat("Coarse", &mCoarse, 0, 1, 0.5f, 0.1f);
    mProperties[2] = AM_View_Property::makeInt("Mode", &mMode, 0, 3, 1, kModeNames, 4);
    mProperties[3] = AM_View_Property::makeBool("Flag", &mFlag, false);
    mProperties[4] = AM_View_Property::makeString("Caption", mCaption, sizeof mCaption);
  }
  const char* getTypeName() const override { return mType; }
  std::int32_t propertyCount() const override { return 5; }
  AM_View_Property* propertyAt(std::int32_t i) override {
    return i >= 0 && i < 5 ? &mProperties[i] : nullptr;
  }
  void readExtraProperty(const char* name, std::int32_t, const char*) override {
    extraNames.push_back(name ? name : "(null)");
  }
  void listenerValueChanged(std::int32_t, void* value) override {
    heard.push_back(value ? *static_cast<float*>(value) : 0.0f);
  }
  // A button's text and action (the message page's link).
  void setControlText(const char* text) override { controlText = text ? text : ""; }
  const char* getControlText() const override { return controlText.c_str(); }
  void setControlFontSize(float size) override { fontSize = size; }
  bool setControlAction(const char* id, const char* argument) override {
    action = std::string(id ? id : "") + " " + (argument ? argument : "");
    return true;
  }
  void receiveCom(const char* subject, const char* body) override {
    coms.push_back(std::string(subject ? subject : "") + "|" + (body ? body : ""));
  }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    messages.emplace_back(code, argument);
    AM_ViewControl::receive(sender, code, argument, data);
  }
  void timer() override { ++ticks; }
  std::string controlText, action;
  float fontSize = 0.0f;
  std::vector<std::string> coms;
  std::vector<std::pair<std::int32_t, std::int32_t>> messages;
  std::int32_t ticks = 0;
  static constexpr char kModeNames[4][32] = {"off", "low", "mid", "high"};
  float mFine = 0.5f, mCoarse = 0.5f;
  std::int32_t mMode = 1;
  bool mFlag = false;
  char mCaption[8] = {};
  std::vector<std::string> extraNames;
  std::vector<float> heard;

 private:
  const char* mType;
  AM_View_Property mProperties[5];
};

class StandInLabel : public AM_ViewControl, public AM_View_ITextControl {
 public:
  StandInLabel(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds) {
    setup(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
  }
  const char* getTypeName() const override { return "Label"; }
  void setControlText(const char* text) override { mText = text ? text : ""; }
  const char* getControlText() const override { return mText.c_str(); }
  void setCaptionOwner(AM_ViewControl* owner) override { captionOf = owner; }
  void setControlFontSize(float size) override { fontSize = size; }
  AM_ViewControl* captionOf = nullptr;
  float fontSize = 0.0f;

 private:
  std::string mText;
};

inline AM_ViewControl* makeKnob(AM_ViewMan* v, const AM_Rect& r) {
  return new StandInControl(v, r, "Knob", kKnobPorts);
}
inline AM_ViewControl* makeButton(AM_ViewMan* v, const AM_Rect& r) {
  return new StandInControl(v, r, "Button On-Off", kIntPorts);
}
inline AM_ViewControl* makeDisplay(AM_ViewMan* v, const AM_Rect& r) {
  return new StandInControl(v, r, "Display", kIntPorts);
}
inline AM_ViewControl* makeLabel(AM_ViewMan* v, const AM_Rect& r) { return new StandInLabel(v, r); }

// The design-menu places, default sizes and captions of the standard types the stand-ins are
// registered as (the standard controls' own traits are not linked here).
inline const AM_ControlTraits kStandInKnob{.typeName = "Knob",
                                           .designMenuOrder = 10,
                                           .defaultWidth = 48,
                                           .defaultHeight = 48,
                                           .caption = AM_CaptionPlacement::kCentredBelow};
inline const AM_ControlTraits kStandInDisplay{.typeName = "Display",
                                              .designMenuOrder = 50,
                                              .defaultWidth = 64,
                                              .defaultHeight = 12,
                                              .caption = AM_CaptionPlacement::kLeftBelow};
inline const AM_ControlTraits kStandInLabel{
    .typeName = "Label", .designMenuOrder = 70, .defaultWidth = 64, .defaultHeight = 12};
inline const AM_ControlTraits kStandInButton{.typeName = "Button On-Off",
                                             .designMenuOrder = 110,
                                             .defaultWidth = 26,
                                             .defaultHeight = 12,
                                             .caption = AM_CaptionPlacement::kCentredBelow};

// Puts a stand-in into the creator table under the type name of its traits.
inline void addStandIn(const AM_ControlTraits& traits, AM_ControlCreator creator,
                       std::size_t objectSize) {
  AM_View_ControlsRegistrar::addCreator(
      {traits.typeName, creator, std::int32_t(objectSize), &traits, traits.designMenuOrder});
}

// Registers the stand-ins for the fixture's life.
class StandInTypes {
 public:
  StandInTypes() {
    addStandIn(kStandInKnob, &makeKnob, sizeof(StandInControl));
    addStandIn(kStandInButton, &makeButton, sizeof(StandInControl));
    addStandIn(kStandInDisplay, &makeDisplay, sizeof(StandInControl));
    addStandIn(kStandInLabel, &makeLabel, sizeof(StandInLabel));
  }
  ~StandInTypes() {
    for (const char* name : {"Knob", "Button On-Off", "Display", "Label"})
      AM_View_ControlsRegistrar::removeCreator(name);
  }
};

}  // namespace view_test
