/*
 * Maps the local parameter indices of a lag front to their records, their value names and the
 * floats and integers that hold their values. Both inputs choose a patch signal, so their range
 * and names come from the shared front base, while the values sit in the block's record under the
 * lane.
 */
#include "Vendrak_Lag.h"

#include <atomic>

#include "Vendrak_OscRecords.h"

namespace {

// Five records; the module declares four.
constexpr ParameterSpec kLagRows[5] = {
    {"Input", "Input", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"Input2", "Input2", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"Attack", "Attack", k_float, 0.f, 10.f, 0.f, 0xf},
    {"Release", "Release", k_float, 0.f, 10.f, 0.f, 0xf},
    {"Label", "Label", k_chunkText, 0.f, 32.f, 0.f, 0x8000000},
};

const ParameterInfo* lagTable() { return VendrakOsc::records<kLagRows>(); }

}  // namespace

Vendrak_Lag::Vendrak_Lag(AM_AudioMan* engine, const char* name, Vendrak_Osc* block,
                         std::int32_t lagIndex)
    : Vendrak_OscFront(engine, name, block, lagIndex, kParameterCount, "Lag %d") {
  (void)lagTable();
}

Vendrak_Lag::~Vendrak_Lag() = default;

std::optional<ParameterInfo> Vendrak_Lag::getParameterInfo(std::int32_t localIndex) {
  // The bound is the label's index, not kParameterCount, so index 4 still yields a record although
  // four parameters are declared.
  if (localIndex < 0 || localIndex > kLabel) return std::nullopt;
  const ParameterInfo& stored = lagTable()[localIndex];
  return localIndex <= kInput2 ? patchSelector(stored, localIndex) : stored;
}

std::int32_t Vendrak_Lag::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  if (localIndex == kInput || localIndex == kInput2) return patchNames(names);
  names = ValueNameView();
  return 0;
}

void* Vendrak_Lag::getParameterPointer(std::int32_t localIndex) {
  if (localIndex == kLabel) return mLabel;
  Vendrak_OscParams* p = record();
  // The lane indexes two-element arrays below, so another lane gets null, as does a missing
  // record; the label needs neither and is answered first.
  if (!p || mLane < 0 || mLane > 1) return nullptr;
  switch (localIndex) {
    case kInput:
      return &p->lagInput[mLane][0];
    case kInput2:
      return &p->lagInput[mLane][1];
    case kAttack:
      return &p->lagTime[mLane][0];
    case kRelease:
      return &p->lagTime[mLane][1];
    default:
      return nullptr;
  }
}
