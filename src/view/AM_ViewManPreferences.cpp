// The view manager's preferences: the store's operations (AM_ViewPreferenceAccess) and the
// view manager's own preference descriptions and listener.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "AM_AudioPrefEnums.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_PreferenceFile.h"
#include "AM_PreferencesView.h"
#include "AM_ViewInstanceRecord.h"
#include "AM_ViewMan.h"
#include "AM_ViewPresetList.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

AM_ViewInstanceRecord* AM_ViewMan::getInstanceRecord() { return mPreferences.instanceRecord(); }

std::int32_t AM_ViewMan::getInstanceRecordUseCount() { return mPreferences.instanceUseCount(); }

void AM_ViewMan::joinInstanceRecord() { mPreferences.join(); }

AM_PreferencesView* AM_ViewMan::getPreferencesView() { return mPreferences.store(); }

const char* AM_ViewMan::getAuthorName() { return mPreferences.authorName(); }

void AM_ViewMan::setAuthor(const char* author) { AM_PreferencesView::setAuthor(author); }

// The closing true passed to set() is all that separates this from setPreferenceQuietly(), which
// passes false there.
void AM_ViewMan::setPreference(const char* section, const char* key, const char* value,
                               std::int32_t id, std::int32_t kind, bool saveNow) {
  mPreferences.set(section, key, value, id, kind, saveNow, true);
}

// The type of the last argument picks the overload: a bool means saveNow, a 32-bit integer lands
// here, where it is ignored and nothing is saved at once. Callers write std::int32_t(0) to make
// that choice visible.
void AM_ViewMan::setPreference(const char* section, const char* key, const char* value,
                               std::int32_t id, std::int32_t kind, std::int32_t /*extra*/) {
  mPreferences.set(section, key, value, id, kind, false, true);
}

void AM_ViewMan::setPreferenceQuietly(const char* section, const char* key, const char* value,
                                      std::int32_t id, std::int32_t kind, bool saveNow) {
  mPreferences.set(section, key, value, id, kind, saveNow, false);
}

const char* AM_ViewMan::getPreference(const char* section, const char* key, std::int32_t id) {
  return mPreferences.get(section, key, id);
}

std::int32_t AM_ViewMan::getIntPreference(const char* section, const char* key, std::int32_t id,
                                          std::int32_t defaultValue, std::int32_t kind) {
  return mPreferences.getInt(section, key, id, defaultValue, kind);
}

float AM_ViewMan::getFloatPreference(const char* section, const char* key, std::int32_t id,
                                     float defaultValue, std::int32_t kind) {
  return mPreferences.getFloat(section, key, id, defaultValue, kind);
}

const char* AM_ViewMan::getStringPreference(const char* section, const char* key, std::int32_t id,
                                            const char* defaultValue, std::int32_t kind) {
  return mPreferences.getString(section, key, id, defaultValue, kind);
}

// Shorthand for editor-wide values: id 0 and kind 1, the same pair the "AllViews" descriptions
// below use.
std::int32_t AM_ViewMan::getPreferenceInt(const char* section, const char* key,
                                          std::int32_t defaultValue) {
  return getIntPreference(section, key, 0, defaultValue, 1);
}

float AM_ViewMan::getPreferenceFloat(const char* section, const char* key, float defaultValue) {
  return getFloatPreference(section, key, 0, defaultValue, 1);
}

void AM_ViewMan::setPreferenceGUIInfo(const char* section, const char* key, std::int32_t id,
                                      const char (*options)[32], std::int32_t count) {
  mPreferences.setValueNames(section, key, id, options, count);
}

void AM_ViewMan::registerPreferenceListener(const char* section, const char* key, std::int32_t id,
                                            AM_View_IPreferenceListener* listener) {
  mPreferences.registerListener(section, key, id, listener);
}

void AM_ViewMan::unregisterPreferenceListener(const char* section, const char* key, std::int32_t id,
                                              AM_View_IPreferenceListener* listener) {
  mPreferences.unregisterListener(section, key, id, listener);
}

void AM_ViewMan::forgetPreferenceListener(AM_View_IPreferenceListener* listener) {
  mPreferences.forgetListener(listener);
}

// Walks the same descriptions that applyStoredPreferences() starts from and uses the same section,
// key and id, so each removal names the registration it belongs to. Keys that wantsPreference()
// turns down are skipped.
void AM_ViewMan::unregisterViewsPreferenceListeners() {
  AM_STD::debugPrintf("AM_ViewMan::unregisterViewsPreferenceListeners");
  std::vector<const AM_ViewPreferenceDescription*> descriptions;
  getPreferenceDescriptions(descriptions);
  for (const AM_ViewPreferenceDescription* description : descriptions) {
    if (!wantsPreference(description->key)) continue;
    AM_STD::debugPrintf("unregister %s from prefs", "ViewMan");
    unregisterPreferenceListener(description->section, description->key, description->id, this);
  }
}

// Takes the view manager's own properties from a GUI description; the reader host calls it for
// each one. Names other than these three are ignored without a message, as are null arguments.
void AM_ViewMan::readViewProperty(const char* name, std::int32_t id, const char* value) {
  if (!name || !value) return;
  if (std::strcmp(name, "ObjectInstance") == 0) {
    // Starts from the present value, so a text without a number leaves the counter as it was.
    std::int32_t counter = mInstanceCounter;
    AM_STD::sscanfArgs(value, "%d", &counter);
    mInstanceCounter = counter;
  } else if (std::strcmp(name, "Author") == 0) {
    setAuthor(value);
  } else if (std::strcmp(name, "Preference") == 0) {
    setPreferenceFromValueString(id, value, *this);
  }
}

// --- the view manager's own preferences ---------------------------------------------------------
//
// Twelve descriptions: the skin ("DefaultSkin", listed with two alternatives or more), the engine
// preferences the editor edits on the engine's behalf (kind 3, forwarded as "COM_SET_AUDIO_PREF")
// and the editor-wide ones (kind 1).

namespace {

using Description = AM_ViewPreferenceDescription;
constexpr std::int32_t kSection = AM_ViewPreferenceDescription::kScopeSection;

// Every option table uses 32-byte entries, because the descriptions take their options as a
// pointer to char[32] and step through them by that width.
constexpr char kNoYes[2][32] = {"NO", "YES"};
constexpr char kSmoothing[3][32] = {"OFF", "LIGHT", "SMOOTH"};
constexpr char kGammaOptions[5][32] = {"brighter", "bright", "neutral", "dark", "darker"};
constexpr char kSizeOptions[14][32] = {"70%",  "80%",  "90%",  "100%", "110%", "120%", "130%",
                                       "140%", "150%", "160%", "170%", "180%", "190%", "200%"};
// Limits the listed skins, not the installed ones: with 25 alternatives the first 20 become
// options.
constexpr std::int32_t kMaxSkinOptions = 20;

// The controller names of "Control A Default" and "Control B Default" (the engine's list).
struct ControllerOptions {
  // The arrays lie one after another in the vector, which lets fixedDescriptions() hand the buffer
  // out as a table of char[32]. The vector must not grow once that pointer has been taken.
  std::vector<std::array<char, 32>> names;
  char defaultName[32] = {};
  // Copies the engine's list once, in its order. The third name becomes the default of both
  // controls; with fewer than three names the default stays an empty string.
  ControllerOptions() {
    for (const ControlADefaultCC* value : ControlADefaultCC::all()) {
      std::array<char, 32> name{};
      AM_STD::copyTextToField(name.data(), name.size(), value->getName());
      names.push_back(name);
    }
    if (names.size() > 2) std::memcpy(defaultName, names[2].data(), sizeof defaultName);
  }
};

const ControllerOptions& controllerOptions() {
  // Built on first use and kept until the process ends, so the pointers that the descriptions hold
  // into its names stay valid.
  static const ControllerOptions options;
  return options;
}

// The eleven fixed descriptions, in their order after "DefaultSkin".
const std::vector<Description>& fixedDescriptions() {
  static const std::vector<Description> table = [] {
    const ControllerOptions& controllers = controllerOptions();
    // Points straight into the static controller list; nothing is copied, and "Control A Default"
    // and "Control B Default" share the one table.
    auto options = reinterpret_cast<const char(*)[32]>(controllers.names.data());
    const std::int32_t count = std::int32_t(controllers.names.size());
    std::vector<Description> rows = {
        {"AudioPrefs", "BaseLatencyBuffer16", "YES", 0, 3, kSection, kNoYes, 2},
        {"AudioPrefs", "SmoothMidiCtrls", "LIGHT", 0, 3, kSection, kSmoothing, 3},
        {"AudioPrefs", "Control A Default", "", 0, 3, kSection, options, count},
        {"AudioPrefs", "Control B Default", "", 0, 3, kSection, options, count},
        {"AllViews", "Graphics Gamma", "neutral", 0, 1, kSection, kGammaOptions, 5},
        {"All", "MouseWheel Raster", "YES", 0, 1, kSection, kNoYes, 2},
        {"AllViews", "DefaultUISize", "100%", 0, 1, kSection, kSizeOptions, 14},
        {"AllViews", "KeyControl", "NO", 0, 1, kSection, kNoYes, 2},
        {"AllViews", "Text Antialiasing", "YES", 0, 1, kSection, kNoYes, 2},
        {"AudioPrefs", "NKS Auto Map", "NO", 0, 3, kSection, kNoYes, 2},
        {"AudioPrefs", "NKS Colour Fit", "NO", 0, 3, kSection, kNoYes, 2},
    };
    // Rows 2 and 3 are the two controller rows, whose default is known only at run time. The
    // indexes are positions in the list above, so inserting or moving a row before them means
    // changing these numbers too.
    std::memcpy(rows[2].defaultValue, controllers.defaultName, 32);
    std::memcpy(rows[3].defaultValue, controllers.defaultName, 32);
    return rows;
  }();
  return table;
}

// The process-wide "DefaultSkin" description and its option names.
struct SkinDescription {
  // Starts without options; getPreferenceDescriptions() fills in the pointer, the count and the
  // default name before it hands the description out.
  Description description{"AllViews", "DefaultSkin", "", 0, 1, kSection, nullptr, 0};
  std::vector<std::array<char, 32>> options;
};

SkinDescription& skinDescription() {
  static SkinDescription skin;
  return skin;
}

}  // namespace

// Appends to the vector without clearing it: first "DefaultSkin" where it applies, then the eleven
// fixed rows. The pointers lead to static objects, so callers may keep them and must not delete
// them.
void AM_ViewMan::getPreferenceDescriptions(std::vector<const AM_ViewPreferenceDescription*>& out) {
  // With fewer than two skins there is nothing to choose, and "DefaultSkin" is left out of the
  // list.
  if (alternativeCount() >= 2) {
    // Rebuilt when the list it was made from differs from this editor's.
    SkinDescription& skin = skinDescription();
    std::vector<std::array<char, 32>> options;
    // Entry i is made from alternative i with no gaps, and preferenceChanged() relies on this when
    // it uses an option's position as the skin index.
    for (std::int32_t i = 0; i < kMaxSkinOptions && i < alternativeCount(); ++i) {
      std::array<char, 32> name{};
      // Only 31 of the 32 bytes are offered to the copy, so the last one keeps its initial zero
      // and a long name is cut but still terminated.
      AM_STD::copyTextToField(name.data(), 31, getAlternative(i)->name.c_str());
      options.push_back(name);
    }
    if (options != skin.options) {
      // The move replaces the buffer behind the option names, so the description's pointer and
      // count have to be taken again right after it. The first alternative supplies the default.
      skin.options = std::move(options);
      skin.description.options = reinterpret_cast<const char(*)[32]>(skin.options.data());
      skin.description.optionCount = std::int32_t(skin.options.size());
      AM_STD::copyTextToField(skin.description.defaultValue, 32, getAlternative(0)->name.c_str());
    }
    out.push_back(&skin.description);
  }
  for (const Description& description : fixedDescriptions()) out.push_back(&description);
}

// Tells which keys the view manager listens to: the skin, the gamma and the fixed rows of kind 3.
// These are the cases preferenceChanged() handles, so a new case there needs its key here.
// "KeyControl", of kind 1, gives false.
bool AM_ViewMan::wantsPreference(const char* key) {
  if (!key) return false;
  if (std::strcmp(key, "DefaultSkin") == 0 || std::strcmp(key, "Graphics Gamma") == 0) return true;
  for (const Description& description : fixedDescriptions())
    if (description.kind == 3 && std::strcmp(description.key, key) == 0) return true;
  return false;
}

// Reacts to a changed value by key: a skin is stored with the project and requested, a gamma
// reloads the graphics, and a kind 3 value goes to the engine. Other keys, and a skin name not
// among the options, have no effect.
void AM_ViewMan::preferenceChanged(const char* key, const char* value) {
  if (!key || !value) return;
  if (std::strcmp(key, "DefaultSkin") == 0) {
    const SkinDescription& skin = skinDescription();
    for (std::int32_t i = 0; i < std::int32_t(skin.options.size()); ++i) {
      if (std::strcmp(skin.options[std::size_t(i)].data(), value) != 0) continue;
      if (const AM_ViewAlternative* alternative = getAlternative(i)) {
        // The name is cut on a copy, never in the process-wide list.
        const ParameterInfo* file =
            mViewInterface ? mViewInterface->findParameter("PCore", "GFile") : nullptr;
        // chooseSkin() looks at "GFile" before the user preference, so the choice is written there
        // as well; otherwise a later load of "default" could return to the project's former skin.
        // Without an interface only the request below is made.
        if (file) mViewInterface->setStringParameter(file, alternative->name.c_str());
      }
      requestSkin(i);
      return;
    }
    return;
  }
  if (std::strcmp(key, "Graphics Gamma") == 0) {
    // The cached gamma is renewed before the graphics reload, so that the old value is gone by
    // then. While preferences are still being loaded, the redraw is left out.
    cacheGraphicsGamma();
    if (AM_Graphic* graphics = getGraphics()) graphics->reload(true);
    if (!isLoadingPreferences()) redrawAll();
    return;
  }
  for (const Description& description : fixedDescriptions())
    if (description.kind == 3 && std::strcmp(description.key, key) == 0) {
      if (mViewInterface) {
        // Key and value travel as one text joined by a colon, for example "SmoothMidiCtrls:LIGHT".
        const std::string body = std::string(key) + ":" + value;
        mViewInterface->messageToInterCom("AudioMan", "COM_SET_AUDIO_PREF", body.c_str());
      }
      return;
    }
}

// Does nothing without an instance record. The gamma is cached again afterwards because the file
// may have brought another value.
void AM_ViewMan::readPreferenceFile() {
  if (!getInstanceRecord()) return;
  loadPreferences(productIdentityOf(mProcessDescription), *this);
  cacheGraphicsGamma();
}

// Brings each description into use in a fixed order: store a default if no value exists, attach
// the option names to the record, register as listener, then ask the engine for its value. The
// names need the record, so the default has to come first.
void AM_ViewMan::applyStoredPreferences() {
  std::vector<const AM_ViewPreferenceDescription*> descriptions;
  getPreferenceDescriptions(descriptions);
  // The preset list adds descriptions of its own, which then go through the same steps as the view
  // manager's.
  if (AM_ViewPresetList* presets = presetsList())
    presets->appendPresetBrowserPreferences(descriptions);
  AM_PreferencesView* store = mPreferences.store();
  for (const AM_ViewPreferenceDescription* d : descriptions) {
    const bool skin = std::strcmp(d->key, "DefaultSkin") == 0;
    // Defaults of the records the store does not hold yet.
    if (!getPreference(d->section, d->key, d->id)) {
      if (skin) {
        std::filesystem::path chosen;
        // The returned variant tells the two sorts of skin apart: nonzero means the path is looked
        // up among the alternatives to find its name, zero means the name comes from the
        // default-skin file.
        const std::int32_t variant = chooseSkin(chosen);
        std::string name;
        if (variant != 0) {
          // Runs until getAlternative() returns null. The test for an empty name keeps the first
          // match when several alternatives share a path.
          for (std::int32_t i = 0; const AM_ViewAlternative* alternative = getAlternative(i); ++i)
            if (alternative->path == chosen && name.empty()) name = alternative->name;
        } else if (!readDefaultSkinName(name)) {
          // Last resort when the default-skin file gives no name: a product called "Demo" gets
          // "Demo.txt".
          name = std::string(mProcessDescription.productName) + ".txt";
        }
        setPreference("AllViews", "DefaultSkin", name.c_str(), 0, 1, std::int32_t(0));
      } else if (d->kind == 3) {
        // An engine preference gets its default quietly, since the current value is asked of the
        // engine further down with "COM_REQUEST_AUDIO_PREF".
        setPreferenceQuietly(d->section, d->key, d->defaultValue, d->id, d->kind, false);
      } else {
        setPreference(d->section, d->key, d->defaultValue, d->id, d->kind, std::int32_t(0));
      }
    }
    // Fetched after the default was stored, so a new preference has its record by now. If there is
    // still none, only the option names are given up; registration and the engine request go
    // ahead.
    PreferenceRecord* record =
        store ? store->getSetupPreferences(d->section, d->key, d->id) : nullptr;
    if (!record)
      AM_STD::debugPrintf(
          "AM_PreferencesView::setPreferenceUIInf: can't set description because preference is "
          "null: %s",
          d->key);
    else if (d->options && d->optionCount > 0)
      record->attachValueNames(&d->options[0][0], d->optionCount);
    // wantsPreference() knows only the fixed rows, so the test for kind 3 also takes in engine
    // preferences that the preset list added.
    if (wantsPreference(d->key) || d->kind == 3)
      registerPreferenceListener(d->section, d->key, d->id, this);
    if (d->kind == 3 && mViewInterface)
      mViewInterface->messageToInterCom("AudioMan", "COM_REQUEST_AUDIO_PREF", d->key);
  }
  // The loop may just have stored the default gamma, so the cached value is renewed at the end.
  cacheGraphicsGamma();
}

// On only for the exact text "YES"; a preference not stored yet counts as off, which agrees with
// the "NO" default in the table.
bool AM_ViewMan::isKeyControlEnabled() {
  const char* value = mPreferences.peek("AllViews", "KeyControl");
  return value && std::strcmp(value, "YES") == 0;
}

// The bool true selects the saving overload, so the switch is written at once, unlike the defaults
// stored above.
void AM_ViewMan::setKeyControlEnabled(bool on) {
  setPreference("AllViews", "KeyControl", on ? "YES" : "NO", 0, 1, true);
}
