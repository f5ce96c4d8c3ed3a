/*
 * Carries values both ways between the editor's controls and the effect's engine. A control's
 * change enters through view_setParameter and goes to the engine and, for an automatable
 * parameter, on through the effect to the host; a change made elsewhere comes back through
 * pushEngineValue. mSendingIndex ties the two paths together: while a change is on its way out,
 * the notices it causes are held back. mAttached keeps engine values and preset notices away until
 * attachViewMan has finished. Preset names take their own route between the preset list, the name
 * display and the effect's program name.
 */
#include "AM_VST_View_Interface.h"

#include <algorithm>
#include <string>

#include "AM_AGG_ViewMan.h"
#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_VST_base.h"
#include "AM_ViewPresetList.h"
#include "ParameterInfo.h"

using AM_STD::debugPrintf;

AM_VST_View_Interface::AM_VST_View_Interface(AM_VST_base& effect,
                                             std::function<void(float, float)> resize)
    : mEffect(effect), mResize(std::move(resize)) {}

AM_VST_View_Interface::~AM_VST_View_Interface() {
  debugPrintf("AM_VST_View_Interface::~AM_VST_View_Interface()");
  debugPrintf("Complete: AM_VST_View_Interface::~AM_VST_View_Interface");
}

AM_AudioMan* AM_VST_View_Interface::engine() const { return mEffect.getEngine(); }

void AM_VST_View_Interface::attachViewMan(AM_ViewMan* viewMan) {
  // Without an engine no table is copied, but the view manager is still attached and the interface
  // still counts as attached afterwards.
  if (AM_AudioMan* audio = engine()) {
    copyModuleTable(*audio);
    copyParameterTable(*audio);
    buildAutomationMap();
  }
  AM_View_Interface::attachViewMan(viewMan);
  if (const ParameterInfo* selector = findWidestModulationSelector()) createModulatorList(selector);
  // Set last: until here pushEngineValue and presentPresetChanged return at once, so a notice that
  // arrives during the set-up cannot reach half-built controls.
  mAttached = true;
}

void AM_VST_View_Interface::resizeEditor(float width, float height) {
  if (mResize) mResize(width, height);
}

void AM_VST_View_Interface::view_setParameter(std::int32_t index, void* value) {
  AM_AudioMan* audio = engine();
  const ParameterInfo* record = getParameterInfo(index, false);
  if (!audio || !record || !value) {
    debugPrintf("AM_VST_View_Interface::view_setParameter %d dropped", index);
    return;
  }
  // The engine's and the effect's notices of this change come back on this thread: the echo to
  // the controls follows below, once.
  mSendingIndex = index;
  if (valueKind(record->valueType) == k_chunk) {
    audio->setParameterValueComplex(index, value, std::max(std::int32_t(record->maxValue), 0));
  } else {
    // For every kind but a chunk the pointer is read as one float holding the plain value, so a
    // caller must pass the address of a float.
    const float plain = *static_cast<const float*>(value);
    audio->setParameterValue(index, plain, false);
    if ((record->flags & k_automatable) && record->publishedIndex >= 0) {
      // The host's scale is 0 to 1: with a range of -50 to 50, a plain 25 becomes (25 + 50) / 100
      // = 0.75.
      const float range = record->maxValue - record->minValue;
      const float normalised =
          range == 0.0f ? record->minValue : (plain - record->minValue) / range;
      // The effect's parameter (the engine once more, same value) and the host's automation.
      notifyHostInEdit(index,
                       [&] { mEffect.setParameterAutomated(record->publishedIndex, normalised); });
    }
  }
  mSendingIndex = -1;
  AM_View_Interface::view_setParameter(index, value);
}

void* AM_VST_View_Interface::getParameterValuePointer(std::int32_t index) {
  AM_AudioMan* audio = engine();
  if (!audio) return nullptr;
  if (const ParameterInfo* record = getParameterInfo(index, false);
      record && valueKind(record->valueType) == k_chunk)
    return audio->getParameterValueComplex(index);
  // One cell serves all parameters, so the pointer's value holds only until the next call; read it
  // before asking for another parameter.
  mValueCell = index < 0 ? 0.0f : audio->getParameterValue(index, false);
  return &mValueCell;
}

void AM_VST_View_Interface::setParameterEditing(std::int32_t index, bool begin) {
  const ParameterInfo* record = getParameterInfo(index, false);
  if (!record || !(record->flags & k_automatable) || record->publishedIndex < 0) return;
  if (begin)
    mEffect.beginEdit(record->publishedIndex);
  else
    mEffect.endEdit(record->publishedIndex);
}

void AM_VST_View_Interface::pushEngineValue(std::int32_t index) {
  // Only the parameter being sent is held back; a change that the send causes in another parameter
  // still reaches its controls.
  if (!mAttached || index == mSendingIndex) return;
  extern_setParameter(index, getParameterValuePointer(index), false);
}

void AM_VST_View_Interface::presentPresetChanged() {
  if (mAttached) pendPresetOfState("AM_VST_View_Interface");
}

void AM_VST_View_Interface::nativePresetChanged(const char* name) {
  if (mViewMan) {
    mViewMan->requestParameterRefresh();
    if (auto* agg = dynamic_cast<AM_AGG_ViewMan*>(mViewMan)) agg->showPresetName();
  }
  // Unlike setProgramName, this call does not come back through programNameChanged, so the preset
  // list is not handed its own name again.
  mEffect.setProgramNameInternal(name ? name : "");
}

void AM_VST_View_Interface::programNameChanged(const char* name) {
  const std::string given = name ? name : "";
  if (AM_ViewPresetList* presets = findPresetList("Presets");
      presets && presets->currentPresetName() != given)
    presets->setCurrentPreset(given, "fxp", -1);
  // A dynamic_cast of a null pointer gives null, so a missing view manager needs no test of its
  // own.
  if (auto* agg = dynamic_cast<AM_AGG_ViewMan*>(mViewMan)) agg->showPresetName();
}

void AM_VST_View_Interface::setStateInfo(const void* data, std::int32_t size,
                                         const char* moduleName) {
  AM_AudioMan* audio = engine();
  mStateSet = true;
  if (!audio || !data || size <= 0) return;
  AM_ViewPresetList* list = findPresetList(moduleName ? moduleName : "");
  const ParameterInfo* select = nullptr;
  if (list && list->presetListKind() == AM_ViewPresetList::kKindModule) {
    if (const AM_ModuleDescription* module = findModuleInfoByDisplayName(moduleName)) {
      select = findParameter("PCore", "SelMod");
      if (select) {
        float value = float(module->moduleId);
        view_setParameter(select->ParamID, &value);
      }
    }
  }
  audio->setStateInfo(static_cast<const char*>(data), size, 0);
  mEffect.updateDisplay();
  // select is set only when a module was found above, so any other load leaves the selector alone.
  if (select) {
    float none = 0.0f;
    view_setParameter(select->ParamID, &none);
  }
}

std::vector<char> AM_VST_View_Interface::getStateAsProgramFile() { return stateAsProgramFile(); }
