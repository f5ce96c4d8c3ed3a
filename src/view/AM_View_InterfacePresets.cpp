// The editor parameter provider's preset lists, the preset named by a restored state, the state
// text of a module list, the selected module, the XY (meta) assignments, the modulation matrices
// and the device patch.
#include <cstring>
#include <string>

#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_GraphicsTypes.h"
#include "AM_MarkupText.h"
#include "AM_PresetManager.h"
#include "AM_ViewMan.h"
#include "AM_ViewPresetList.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// The longest preset file name read from "PFile".
constexpr std::size_t kMaxPresetFileText = 255;

// A row of the device patch: a parameter of a module and the property it is stored as.
struct DevicePatchRow {
  // The arrays hold their text in place with its terminator, so a module or parameter name may
  // have at most 7 characters and a property name 31. A row with an empty moduleName ends the
  // table.
  char moduleName[8];
  char parameterName[8];
  char propertyName[32];
};

// The instrument's rows: the envelopes' shapes and the delay's levels.
constexpr DevicePatchRow kDevicePatchRows[] = {
    {"ENV1", "Atk", "amp_attack"},
    {"ENV1", "Dec", "amp_decay"},
    {"ENV1", "Sus", "amp_sustain"},
    {"ENV1", "Rel", "amp_release"},
    {"ENV2", "Atk", "mod_attack"},
    {"ENV2", "Dec", "mod_decay"},
    {"ENV2", "Sus", "mod_sustain"},
    {"ENV2", "Rel", "mod_release"},
    {"Delay1", "FeedB", "delay_feedback"},
    {"Delay1", "Dry", "delay_dry"},
    {"Delay1", "SVol", "delay_side"},
    {"Delay1", "CVol", "delay_center"},
    {"", "", ""},
};
constexpr const char* kDeviceName = "Trommelux";
constexpr const char* kDeviceProductId = "com.qorv.trommelux";

// Text for XML character data and attribute values.
std::string xmlEscaped(const char* text) {
  // A null text becomes an empty string, so callers can append the result without a check.
  return AM_STD::escapeMarkup(text ? text : "", "&apos;");
}

}  // namespace

// --- preset lists -------------------------------------------------------------------------------

AM_ViewPresetList* AM_View_Interface::createPresetList(const char* name, const char* secondName,
                                                       std::int32_t kind, std::uint64_t extra) {
  // Returns null without a view manager or a name, when the manager makes no list, or when the
  // list made is not an AM_ViewPresetList. The pointer returned is not the caller's to delete.
  if (!mViewMan || !name) return nullptr;
  // A missing second name falls back to the first. extra is capped at INT64_MAX before the cast,
  // because a larger unsigned value would not fit the signed type.
  std::unique_ptr<PresetListController> made = AM_PresetManager::instance().createPresetList(
      *mViewMan, name, secondName ? secondName : name, kind,
      std::int64_t(extra > std::uint64_t(INT64_MAX) ? std::uint64_t(INT64_MAX) : extra));
  if (!made) return nullptr;
  auto* list = dynamic_cast<AM_ViewPresetList*>(made.get());
  // made still owns the object here, so returning destroys a list of the wrong type.
  if (!list) {
    AM_STD::debugPrintf("the preset list '%s' cannot be shown by the editor", name);
    return nullptr;
  }
  // Ownership moves into mPresetLists, with the cast pointer kept beside it for lookups. Growth of
  // the vector moves the owning pointers but not the lists, so pointers handed out earlier stay
  // valid.
  mPresetLists.push_back(KeptList{std::move(made), list});
  return list;
}

AM_ViewPresetList* AM_View_Interface::findPresetList(const char* name) const {
  if (!name) return nullptr;
  // The first match wins: of two lists with the same name, the one created later is not found by
  // name.
  for (const KeptList& kept : mPresetLists)
    if (kept.list->presetListName() == name) return kept.list;
  return nullptr;
}

// Pointers obtained from createPresetList or findPresetList dangle after this call.
void AM_View_Interface::deleteAllPresetLists() {
  // Taken out first: a list's destructor may look the lists up.
  std::vector<KeptList> lists;
  // After the swap a lookup made from a destructor finds an empty vector instead of one that is
  // being cleared.
  lists.swap(mPresetLists);
  lists.clear();
}

// Creates the tuning list on the first successful call and reuses it afterwards. out receives the
// list's name, or "not applicable" when there is no tuning parameter or the list could not be
// made.
void AM_View_Interface::ensureTuningPresetList(std::string& out, const ParameterInfo* tuning) {
  if (AM_ViewPresetList* list = findPresetList("Tuning")) {
    out = list->presetListName();
    return;
  }
  // The maximum goes to the list as a whole number, with the fraction dropped: 12.7 is passed as
  // 12. Zero and negative maxima are passed as 0, since a negative double must not be converted to
  // an unsigned type.
  const double maximum = tuning ? double(tuning->maxValue) : 0.0;
  AM_ViewPresetList* list =
      tuning ? createPresetList("Tuning", "Tuning", AM_ViewPresetList::kKindTuning,
                                maximum > 0.0 ? std::uint64_t(maximum) : 0)
             : nullptr;
  if (!list) {
    out = "not applicable";
    return;
  }
  // The binding is the ID plus one, so parameter 0 is bound as 1. A list found above keeps the
  // binding it already has.
  list->setBoundParameter(tuning->ParamID + 1);
  out = list->presetListName();
}

void AM_View_Interface::presentPresetChanged() {
  // Without the main list there is nothing to show the preset in.
  AM_ViewPresetList* presets = findPresetList("Presets");
  if (!presets) return;
  const std::string current = presets->currentPresetName();
  if (current.empty()) {
    AM_STD::debugPrintf("AM_View_Interface::presentPresetChanged - NULL");
    return;
  }
  AM_STD::debugPrintf("AM_View_Interface::presentPresetChanged - '%s'", current.c_str());
  // With any other name the list already shows a preset of its own, and the stored file name is
  // not read.
  if (current != "..." && current != "initialize") return;

  std::string stored;
  if (const ParameterInfo* file = findParameter("PCore", "PFile")) {
    const auto* text = static_cast<const char*>(getParameterValuePointer(file->ParamID));
    // The read is limited by the parameter's own maximum and by kMaxPresetFileText, whichever is
    // smaller. A maximum below 1 reads nothing, and strnlen copes with a text that fills its
    // buffer without a terminator.
    const double capacity = file->maxValue;
    const std::size_t limit =
        capacity >= 1.0 ? std::min(kMaxPresetFileText, std::size_t(capacity)) : 0;
    if (text) stored.assign(text, strnlen(text, limit));
  }
  AM_STD::debugPrintf("AM_View_Interface::getPresetnameFromState %s", stored.c_str());
  // Cuts the extension: "Kick.qvp" becomes "Kick". Texts of four characters or fewer, such as a
  // bare ".qvp", stay whole, and so does a text whose only dot comes first.
  if (stored.size() > 4) {
    const std::size_t dot = stored.rfind('.');
    if (dot != std::string::npos && dot >= 1) stored.resize(dot);
  }
  if (stored.empty()) return;
  AM_STD::debugPrintf("AM_View_Interface::presentPresetChanged stored preset: '%s'",
                      stored.c_str());
  if (current == "initialize") {
    AM_STD::debugPrintf("would normally return here... wrong?");
    return;
  }
  const std::size_t separator = stored.find_last_of("/\\");
  // The name starts at the last separator and includes it: "Drums/Kick" gives "/Kick", while a
  // plain "Kick" is unchanged.
  const std::string name = separator == std::string::npos ? stored : stored.substr(separator);
  AM_STD::debugPrintf("AM_View_Interface::presentPresetChanged settingpreset to '%s'",
                      name.c_str());
  presets->setPendingPreset(name, ".qvp");
}

// For a list of the module kind the module is selected in the engine first, the state text is
// fetched, and the selection is set back to 0. For other names, null included, the text is fetched
// without touching the selection.
std::string AM_View_Interface::getStateInfo(const char* moduleName) {
  AM_ViewPresetList* list = findPresetList(moduleName);
  const bool moduleList = list && list->presetListKind() == AM_ViewPresetList::kKindModule;
  const ParameterInfo* select = nullptr;
  if (moduleList) {
    // Written to the log: a plug-in prints nothing to the host's output.
    if (const AM_ModuleDescription* module = findModuleInfoByDisplayName(moduleName)) {
      // select stays null unless both the module and the SelMod parameter are found, which is what
      // the reset further down relies on.
      AM_STD::debugPrintf("setting ModuleSelect %f - %s", double(module->moduleId), moduleName);
      select = findParameter("PCore", "SelMod");
      if (select) {
        float value = float(module->moduleId);
        view_setParameter(select->ParamID, &value);
      } else {
        AM_STD::debugPrintf("findParameter ( PCore, SelMod ) FAILED");
      }
    } else {
      AM_STD::debugPrintf("getStateInfo Module not found: %s", moduleName);
    }
  }
  std::int32_t size = 1000;
  const char* text = engineStateText(size);
  // The text is copied by length and not up to a terminator. The copy is made before SelMod is
  // written again, so the result does not depend on what that write does to the engine's text.
  std::string state = text && size > 0 ? std::string(text, std::size_t(size)) : std::string();
  if (select) {
    float none = 0.0f;
    view_setParameter(select->ParamID, &none);
  }
  return state;
}

// A null name clears the whole selection. An unknown name clears the stored name and sets the ID
// to -1, but the value passed in is kept.
void AM_View_Interface::setSelectedModule(const char* name, std::int64_t value) {
  if (name) {
    mSelectedModuleValue = value;
    if (const AM_ModuleDescription* module = findModuleInfoByDisplayName(name)) {
      // The lookup uses the full name, but only the part before the first slash is stored: "Env/2"
      // is kept as "Env".
      const char* slash = std::strchr(name, '/');
      mSelectedModuleName = slash ? std::string(name, std::size_t(slash - name)) : name;
      AM_STD::debugPrintf("module selected: %s as %s", name, mSelectedModuleName.c_str());
      mSelectedModuleId = module->moduleId;
      return;
    }
    mSelectedModuleName.clear();
  } else {
    mSelectedModuleName.clear();
    mSelectedModuleValue = 0;
  }
  mSelectedModuleId = -1;
}

// --- meta (XY) assignments --------------------------------------------------------------------

std::int32_t AM_View_Interface::getNumMetaParameters() {
  // Asking for the count also rewinds nextMetaParameterName, so a caller that lists the names asks
  // for the count first.
  mMetaIterator = 0;
  return mMetaParameterCount;
}

std::int32_t AM_View_Interface::getNumMetaTargets() { return mMetaTargetSlots; }

const char* AM_View_Interface::nextMetaParameterName() {
  const std::int32_t n = getNumAllParameters();
  // The iterator advances before it looks, and at most one full round is made. With three
  // parameters and the iterator at 0 the order is 1, 2, 0, so parameter 0 is tried last.
  for (std::int32_t i = 0; i < n; ++i) {
    mMetaIterator = mMetaIterator + 1 >= n ? 0 : mMetaIterator + 1;
    const ParameterInfo* record = getParameterInfo(mMetaIterator, false);
    if (record && valueKind(record->valueType) == k_meta) return record->longName;
  }
  return "NoMeta";
}

std::int32_t AM_View_Interface::getMetaTarget(std::int32_t meta, std::int32_t slot) {
  char name[32];
  // Both numbers count from zero here and from one in the name: meta 0, slot 2 reads "MT13". A
  // missing parameter gives -1, the same value as an unassigned slot.
  AM_STD::sprintf(name, "MT%d%d", meta + 1, slot + 1);
  const ParameterInfo* record = findParameter("PCore", name);
  if (!record) return -1;
  return truncToInt(getParameterValue(record->ParamID, false));
}

void AM_View_Interface::assignMetaTarget(std::int32_t meta, std::int32_t target,
                                         std::int32_t slot) {
  // A target that sits in a slot already is unassigned there; else the lowest free slot.
  if (target >= 1 && target <= 65534 && slot == -1) {
    // Counting down lets the lowest free slot overwrite higher ones. With slots 5, -1, -1, target
    // 7 ends in slot 1, while target 5 picks slot 0 and turns into -1, which unassigns it. If
    // nothing is free, slot stays -1.
    for (std::int32_t s = mMetaTargetSlots - 1; s >= 0; --s) {
      const std::int32_t current = getMetaTarget(meta, s);
      if (current == target) {
        slot = s;
        target = -1;
        break;
      }
      if (current == -1) slot = s;
    }
  }
  char name[32];
  AM_STD::sprintf(name, "MT%d%d", meta + 1, slot + 1);
  const ParameterInfo* mt = findParameter("PCore", name);
  AM_STD::sprintf(name, "ML%d%d", meta + 1, slot + 1);
  const ParameterInfo* ml = findParameter("PCore", name);
  AM_STD::sprintf(name, "MR%d%d", meta + 1, slot + 1);
  const ParameterInfo* mr = findParameter("PCore", name);
  if (!mt) return;
  // 65535 and -1 both mean unassigned and are written as -1.
  float value = target == 65535 ? -1.0f : float(target);
  view_setParameter(mt->ParamID, &value);
  // Null for an unassigned slot, which also makes the amounts below fall back to their default
  // range.
  const ParameterInfo* targetRecord = value >= 0.0f ? getParameterInfo(target, false) : nullptr;
  if (mViewMan) {
    // State record 0 carries the assignment as text for the editor. Its fields are filled before
    // the flag is set, so whoever reacts to the flag finds the new text.
    if (AM_InfoRecord* record = mViewMan->getStateRecord(0)) {
      const AM_ModuleDescription* module = getModuleInfo(mt->moduleID);
      record->object = const_cast<AM_ModuleDescription*>(module);
      AM_STD::copyTextToField(record->tag, sizeof record->tag, mt->longName);
      const std::string text =
          value >= 0.0f
              ? AM_STD::format("%s -> %s", mt->longName, targetRecord ? targetRecord->longName : "")
              : AM_STD::format("%s unassigned", mt->longName);
      AM_STD::copyTextToField(record->text, sizeof record->text, text.c_str());
      mViewMan->setStateRecordFlag(0, 1);
    }
  }
  // The amounts' ranges follow the target's.
  float minimum = -100.0f, maximum = 100.0f, current = 0.0f;
  if (targetRecord) {
    minimum = targetRecord->minValue;
    maximum = targetRecord->maxValue;
    current = getParameterValue(target, false);
  }
  const float range = maximum - minimum;
  // The ranges are set before the amounts are written, and they allow the full width of the target
  // in both directions. For a target from 0 to 10 that is -10 to 10; without a target it is -200
  // to 200.
  for (const ParameterInfo* amount : {ml, mr}) {
    if (ParameterInfo* copy = ownCopy(amount)) {
      copy->minValue = -range;
      copy->maxValue = range;
      copy->defaultValue = 0.0f;
    }
  }
  if (ml) {
    // The amounts are the distances from the target's current value to its two ends. For a range
    // of 0 to 10 with the value at 3, ML becomes 7 and MR becomes -3, so together they span the
    // whole range.
    float up = maximum - current;
    view_setParameter(ml->ParamID, &up);
  }
  if (mr) {
    float down = minimum - current;
    view_setParameter(mr->ParamID, &down);
  }
}

// --- modulation matrices ------------------------------------------------------------------------

const std::vector<ModMatrixSlots>& AM_View_Interface::getModuleList() {
  // Built on first use and then kept; later calls return the same vector without looking at the
  // modules again.
  if (!mModuleList) {
    mModuleList.emplace();
    const std::int32_t count = getNumModuleInfos();
    for (std::int32_t i = 0; i < count; ++i) {
      const AM_ModuleDescription* module = getModuleInfo(i);
      if (!module) continue;
      ModMatrixSlots slots(this, module->idText);
      // Modules without valid slots are left out, so a position in this list is not a module
      // index.
      if (slots.isValid()) mModuleList->push_back(slots);
    }
  }
  return *mModuleList;
}

// --- the device patch -------------------------------------------------------------------------

std::string AM_View_Interface::exportDevicePatch() {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  text += "<JukeboxPatch version=\"1.0\">\n";
  text += "  <DeviceNameInEnglish>" + xmlEscaped(kDeviceName) + "</DeviceNameInEnglish>\n";
  text += "  <Properties deviceProductID=\"" + xmlEscaped(kDeviceProductId) +
          "\" deviceVersion=\"0.0\">\n";
  text += "    <Object name=\"custom_properties\">\n";
  const std::int32_t parameters = getNumAllParameters();
  // The empty last row stops the loop before the index can run past the table.
  for (std::int32_t i = 0; i < parameters && kDevicePatchRows[i].moduleName[0]; ++i) {
    const DevicePatchRow& row = kDevicePatchRows[i];
    const ParameterInfo* record = findParameter(row.moduleName, row.parameterName);
    if (!record) {
      // A document without one of its rows would look complete to whoever reads it.
      AM_STD::debugPrintf("can't find %s:%s", row.moduleName, row.parameterName);
      AM_STD::debugPrintf("the device patch is not exported");
      return {};
    }
    const float value = getParameterValue(record->ParamID, false);
    char number[64];
    const std::uint32_t kind = valueKind(record->valueType);
    if (kind == k_int) {
      // Integers are exported as steps above the minimum. The added 0.1 keeps a value just below a
      // whole number from being truncated a step too low: 3.9999 with minimum 1 gives 3, not 2.
      AM_STD::sprintf(number, "%d", truncToInt(double(value) + 0.1 - record->minValue));
    } else if (kind == k_float) {
      const double span = double(record->maxValue) - record->minValue;
      // Floats are exported as their position in the range, from 0 to 1: -15 in -60 to 0 gives
      // 0.750000. An empty range gives 0 instead of a division by zero, and values outside the
      // range are clamped.
      double normalised = span != 0.0 ? (double(value) - record->minValue) / span : 0.0;
      normalised = normalised < 0.0 ? 0.0 : (normalised > 1.0 ? 1.0 : normalised);
      AM_STD::sprintf(number, "%.6f", normalised);
    } else {
      // A row of another kind is left out and the export goes on, unlike a missing parameter,
      // which ends it with an empty string.
      continue;
    }
    text += "      <Value property=\"" + xmlEscaped(row.propertyName) + "\" type=\"number\">" +
            number + "</Value>\n";
  }
  text += "    </Object>\n  </Properties>\n</JukeboxPatch>\n";
  AM_STD::debugPrintf("%s", text.c_str());
  return text;
}
