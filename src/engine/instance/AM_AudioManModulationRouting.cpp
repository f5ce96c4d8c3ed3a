// AM_AudioMan: the routing of the modulation-matrix slots to the circuits that apply them.
#include <cmath>

#include "AM_AudioMan.h"
#include "AM_AudioObject.h"
#include "AM_CoreParameterTable.h"
#include "AM_ParaMan.h"
#include "AM_ProcessInfo.h"

namespace {
// parentModule is for the module itself; the engine walks the tree from outside.
AM_AudioObject* parentAudioObject(const AM_AudioObject* module) {
  return dynamic_cast<AM_AudioObject*>(module->parent());
}
}  // namespace

void AM_AudioMan::rebuildModulationRouting() {
  mRoutingChanged.store(false, std::memory_order_release);
  AM_ProcessInfo* info = mProcessInfo;
  if (!info || !mParaMan || !info->matrixSlots) return;
  const std::int32_t slots = info->matrixSlotCount;
  const std::int32_t circuits = info->circuitCount;
  if (slots <= 0) return;
  const bool lists = info->matrixApplyLists && info->matrixRestoreLists && circuits > 0;
  if (lists) {
    const std::size_t cells = std::size_t(slots) * std::size_t(circuits);
    for (std::size_t k = 0; k < cells; ++k) {
      info->matrixApplyLists[k] = -1;
      info->matrixRestoreLists[k] = -1;
    }
  }

  // The slot targets belong to this thread: a circuit applies a slot and restores its target
  // within one run, so a target changed by a setter in between would leave the old one modulated.
  const AM_CoreParameterTable& table = mParaMan->coreTable();
  for (std::int32_t s = 0; s < slots; ++s) {
    AM_MatrixSlot& slot = info->matrixSlots[s];
    slot.target = nullptr;
    if (s >= table.matrixSlotCount()) continue;
    const float chosen =
        mParaMan->getParamValue(mParaMan->coreIndex(table.matrixLocalIndex(s, 0)), false);
    const std::int32_t target = std::int32_t(std::floor(chosen + 0.5f));
    const ParameterInfo* record = target >= 0 ? mParaMan->record(target) : nullptr;
    if (!record || valueKind(record->valueType) != k_float) continue;
    float* location = static_cast<float*>(mParaMan->getValueLocation(target));
    if (!location) continue;
    slot.target = location;
    slot.lower = record->minValue;
    slot.upper = record->maxValue;
    slot.scale = (record->maxValue - record->minValue) * 0.01f;
    if (!lists) continue;

    AM_AudioObject* owner = nullptr;
    if (record->moduleID >= 0 && record->moduleID < mModuleTableSize && mModuleTable)
      owner = mModuleTable[record->moduleID];
    // A proxy's parameters live in its ancestor's block.
    while (owner && (owner->typeFlags() & AM_AudioObject::AM_TYPE_AudioProxy) &&
           parentAudioObject(owner))
      owner = parentAudioObject(owner);
    AM_AudioObject* circuit = owner ? parentAudioObject(owner) : nullptr;
    const std::int32_t c = circuit ? circuit->circuitIndex() : -1;
    if (c < 0 || c >= circuits) continue;
    std::int32_t* apply = info->matrixApplyLists + std::size_t(c) * std::size_t(slots);
    std::int32_t* restore = info->matrixRestoreLists + std::size_t(c) * std::size_t(slots);
    std::int32_t end = 0;
    while (end < slots && apply[end] >= 0) ++end;
    if (end >= slots) continue;  // cannot happen: a circuit has at most one entry per slot
    apply[end] = s;
    restore[end] = s;
  }
}
