/*
 * Carries parameter values and presets between the editor's controls, the engine and the host. A
 * control's change goes through view_setParameter to the engine and the host's component handler;
 * values coming back pass extern_setParameter, which drops them while no editor is attached. Two
 * numberings meet here, the engine's internal index and the host's published number, and
 * publishedIndex turns the first into the second. The engine is looked up through the processor on
 * each use and checked for null.
 */
#include "AM_VST3_ViewInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_AGG_ViewMan.h"
#include "AM_AudioMan.h"
#include "AM_ChangedParameterSet.h"
#include "AM_DebugLog.h"
#include "AM_ParameterAccess.h"
#include "AM_VST3_Processor.h"
#include "AM_ViewPresetList.h"
#include "ParameterInfo.h"
#include "ProcessDescription.h"

using namespace vst3;
using AM_STD::debugPrintf;

namespace {

// Flags of records the push after a preset leaves out (internal, hidden and transient kinds).
constexpr std::uint32_t kNoPushFlags = 0x100u | 0x400u | 0x10000000u;

}  // namespace

// mEditor is the last member declared, so the others are already constructed when it receives
// *this.
AM_VST3_ViewInterface::AM_VST3_ViewInterface(AM_VST3_Processor* processor)
    : mProcessor(processor), mEditor(*this, processor ? &processor->changedParameters() : nullptr) {
  debugPrintf("AM_Base_View_Interface::AM_Base_View_Interface()");
  // The handlers forward addRef and release to the view, so this pointer must be set before a run
  // loop sees them.
  mTimerHandler.view = this;
  mDescriptorHandler.view = this;
}

AM_VST3_ViewInterface::~AM_VST3_ViewInterface() {
  // Unregisters the run loop handlers and closes the window while the frame reference is still
  // held.
  closeEditor();
  if (mFrame) mFrame->release();
  mFrame = nullptr;
  debugPrintf("AM_Base_View_Interface::~AM_Base_View_Interface()");
}

// --- The view interface -------------------------------------------------------------------------

AM_AudioMan* AM_VST3_ViewInterface::engine() const {
  // Not cached, because processorGone() clears mProcessor while the host may still hold the view.
  return mProcessor ? mProcessor->engine() : nullptr;
}

void AM_VST3_ViewInterface::attachViewMan(AM_ViewMan* viewMan) {
  if (AM_AudioMan* audioMan = engine()) {
    copyModuleTable(*audioMan);
    copyParameterTable(*audioMan);
    // The host's numbering is the engine's (ordered by revision, not by index).
    std::vector<std::int32_t> map(std::size_t(std::max(audioMan->getNumParameters(true), 0)), -1);
    // Inverts publishedIndex(): if internal index 12 is published as 3, map[3] becomes 12. Host
    // numbers that no parameter claims stay -1.
    const std::int32_t count = audioMan->getNumAllParameters();
    for (std::int32_t index = 0; index < count; ++index) {
      const std::int32_t published = publishedIndex(index);
      if (published >= 0 && std::size_t(published) < map.size())
        map[std::size_t(published)] = index;
    }
    setAutomationMap(std::move(map));
    if (const ::ParameterInfo* selector = findWidestModulationSelector())
      createModulatorList(selector);
  }
  AM_View_Interface::attachViewMan(viewMan);
}

std::int32_t AM_VST3_ViewInterface::publishedIndex(std::int32_t index) {
  AM_AudioMan* audioMan = engine();
  const ::ParameterInfo* record = getParameterInfo(index, false);
  // Chunks get no host number even when flagged automatable, since a VST 3 parameter carries a
  // single normalised number.
  if (!record || !audioMan || !(AM_ParameterAccess::loadFlags(record->flags) & k_automatable) ||
      valueKind(record->valueType) == k_chunk)
    return -1;
  return audioMan->getAutomatableIndex(index);
}

void AM_VST3_ViewInterface::view_setParameter(std::int32_t index, void* value) {
  AM_AudioMan* audioMan = engine();
  const ::ParameterInfo* record = getParameterInfo(index, false);
  if (audioMan && record && value) {
    // The record decides how the untyped value is read: chunk data is handed on as it is, anything
    // else is one float in plain units.
    if (valueKind(record->valueType) == k_chunk) {
      audioMan->setParameterValueComplex(index, value, std::int32_t(record->maxValue));
    } else {
      const float plain = *static_cast<const float*>(value);
      audioMan->setParameterValue(index, plain, false);
      // mProcessor needs no check here: engine() returns null without it.
      IComponentHandler* handler = mProcessor->componentHandler();
      const std::int32_t published = publishedIndex(index);
      if (handler && published >= 0)
        notifyHostInEdit(index, [&] {
          handler->performEdit(ParamID(published), AM_VST3_Processor::toNormalized(*record, plain));
        });
    }
  }
  // The echo to the other controls; it also runs the framework's LED and page switches.
  AM_View_Interface::view_setParameter(index, value);
}

void AM_VST3_ViewInterface::extern_setParameter(std::int32_t index, void* value, bool automatable) {
  // attached() sets the flag before it opens the editor, so values pushed during opening already
  // pass.
  if (!isAttached()) return;
  AM_View_Interface::extern_setParameter(index, value, automatable);
}

void AM_VST3_ViewInterface::hostChangedParameter(std::int32_t index) {
  // isAttached() must be tested first: its acquire load pairs with the release store in
  // attached(), which follows the store of the thread id, so the relaxed read sees that id.
  if (isAttached() && mEditorThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    extern_setParameter(index, getParameterValuePointer(index), false);
  } else if (mProcessor) {
    mProcessor->changedParameters().mark(index);
  }
}

void* AM_VST3_ViewInterface::getParameterValuePointer(std::int32_t index) {
  AM_AudioMan* audioMan = engine();
  if (!audioMan) return nullptr;
  const ::ParameterInfo* record = getParameterInfo(index, false);
  if (record && valueKind(record->valueType) == k_chunk)
    return audioMan->getParameterValueComplex(index);
  // Non-chunk values share this one holder, so the returned pointer is good only until the next
  // call.
  mValueHolder = index < 0 ? 0.0f : audioMan->getParameterValue(index, false);
  // Rounds halves upwards: 2.5 gives 3, -2.5 gives -2.
  if (record && record->valueType == k_int) mValueHolder = std::floor(mValueHolder + 0.5f);
  return &mValueHolder;
}

void AM_VST3_ViewInterface::setParameterEditing(std::int32_t index, bool begin) {
  IComponentHandler* handler = mProcessor ? mProcessor->componentHandler() : nullptr;
  const std::int32_t published = publishedIndex(index);
  // A parameter without a host number sends neither begin nor end.
  if (!handler || published < 0) return;
  if (begin)
    handler->beginEdit(ParamID(published));
  else
    handler->endEdit(ParamID(published));
}

void AM_VST3_ViewInterface::presentPresetChanged() { pendPresetOfState("AM_VST3_ViewInterface"); }

void AM_VST3_ViewInterface::nativePresetChanged(const char*) {
  debugPrintf("AM_VST3_ViewInterface::nativePresetChanged");
  presentPresetChanged();
}

void AM_VST3_ViewInterface::setStateInfo(const void* data, std::int32_t size,
                                         const char* moduleName) {
  const std::string module = moduleName ? moduleName : "";
  debugPrintf("AM_VST3_ViewInterface::setStateInfo called! inModuleName %s", module.c_str());
  mIgnorePresetNotification = true;
  AM_AudioMan* audioMan = engine();
  if (!audioMan || !data || size <= 0) return;
  // A module preset loads into the module it names (the part before the first "/").
  const ::ParameterInfo* select = nullptr;
  AM_ViewPresetList* list = findPresetList(module.c_str());
  if (list && list->presetListKind() == AM_ViewPresetList::kKindModule && getModuleCount() > 0) {
    // "Abc/Def" gives "Abc"; without a slash find() returns npos and the whole name is kept.
    const std::string owner = module.substr(0, module.find('/'));
    if (const AM_ModuleDescription* description = findModuleInfo(owner.c_str()))
      if ((select = findParameter("PCore", "SelMod")))
        audioMan->setParameterValue(select->ParamID, float(description->moduleId), false);
  }
  audioMan->setStateInfo(static_cast<const char*>(data), size, 0);
  // The selection must hold during the load above, and is put back to 0 only if it was set here.
  if (select) audioMan->setParameterValue(select->ParamID, 0.0f, false);
  // Every value to the controls, and the host reads them again.
  const std::int32_t count = getNumAllParameters();
  for (std::int32_t index = 0; index < count; ++index) {
    const ::ParameterInfo* record = getParameterInfo(index, false);
    // One of the kNoPushFlags bits is enough to leave a record out.
    if (!record || record->valueType == k_meter || (record->flags & kNoPushFlags)) continue;
    extern_setParameter(index, getParameterValuePointer(index), false);
  }
  // Comes after the load, so a host that reads the values again gets the new ones.
  if (mProcessor) mProcessor->noteParameterValuesChanged();
}

void AM_VST3_ViewInterface::externSetPresetName(const char* name) {
  if (AM_ViewPresetList* presets = findPresetList("Presets"))
    presets->setCurrentPreset(name ? name : "", ".fxp", 0);
  // The list above is updated even when the editor has no view manager to show the name.
  if (AM_AGG_ViewMan* viewMan = mEditor.viewMan()) viewMan->showPresetName();
  debugPrintf("externSetPresetName");
}

ProcessDescription AM_VST3_ViewInterface::processDescription() const {
  AM_AudioMan* audioMan = engine();
  return audioMan ? audioMan->getProcessDescription() : ProcessDescription{};
}

std::vector<std::uint8_t> AM_VST3_ViewInterface::exportProgramFile() {
  // Copied byte by byte into the unsigned type: a char of -1 becomes 255, and an empty file stays
  // empty.
  const std::vector<char> file = stateAsProgramFile();
  return std::vector<std::uint8_t>(file.begin(), file.end());
}
