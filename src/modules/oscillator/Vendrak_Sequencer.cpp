/*
 * Describes the step sequencer's parameters and hands out pointers to their storage in the
 * oscillator block, so parameter access works on the block's own values. A local index falls into
 * one of four ranges (settings and meter, display values, step lights, step values), which the
 * record and pointer lookups must split alike. On a separate path, reset or setupProcessRecord
 * publishes the block's address into the parameter struct, where displayProcedure finds it on the
 * audio thread and blends two snapshots for the display.
 */
#include "Vendrak_Sequencer.h"

#include <algorithm>
#include <cmath>

#include "AM_Format.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_RealtimeLog.h"
#include "Vendrak_OscRecords.h"

namespace PA = AM_ParameterAccess;

namespace {

// Indexed directly by local index 0 to 10, so the row order must match the Parameter enum.
constexpr ParameterSpec kSequencerRows[11] = {
    {"Time", "Time", k_int, 0.f, 2.f, 0.f, k_automatable},
    {"Div", "Divide", k_float, 1.f, 16.f, 1.f, 0x7},
    {"gate", "Gate/Trigger", k_int, 0.f, 2.f, 2.f, k_automatable},
    {"Mul1", "Multiply1", k_int, 1.f, 16.f, 1.f, k_automatable},
    {"Mul2", "Multiply2", k_int, 1.f, 16.f, 1.f, k_automatable},
    {"Mul3", "Multiply3", k_int, 1.f, 16.f, 1.f, k_automatable},
    {"Mul4", "Multiply4", k_int, 1.f, 16.f, 1.f, k_automatable},
    {"SnMo", "Snapshot Morph", k_float, 0.f, 8.f, 0.f, 0x207},
    {"SnMS", "Mod: Snapshot S", k_int, 0.f, 74.f, 0.f, k_automatable},
    {"SnMD", "Mod: Snapshot D", k_float, -8.f, 8.f, 0.f, 0x7},
    {"SnpM", "Snapshot Meter", k_meter, 0.f, 8.f, 0.f, 0},
};

// The display values and the step values are made from two templates.
constexpr ParameterSpec kTemplates[2] = {
    {"SVM", "Seq Value Meter", k_meter, 0.f, 1.f, 0.f, 0},
    {"SV", "Seq Value", k_float, -100.f, 100.f, 0.f, 0},
};

const ParameterInfo* sequencerTable() { return VendrakOsc::records<kSequencerRows>(); }
const ParameterInfo& meterTemplate() { return VendrakOsc::records<kTemplates>()[0]; }
const ParameterInfo& valueTemplate() { return VendrakOsc::records<kTemplates>()[1]; }

// Takes the record by value, so renaming leaves the shared template as it was. The longest name
// made here, "V8_16", takes 6 of the 16 bytes with its zero byte.
ParameterInfo named(ParameterInfo record, const char* format, std::int32_t a, std::int32_t b = 0) {
  char name[16];
  AM_STD::sprintf(name, format, a, b);
  setParameterNames(record, name, name);
  return record;
}

constexpr ValueName kTimes[3] = {{"1/16"}, {"1/1"}, {"1s"}};
constexpr ValueName kGates[3] = {{"free"}, {"sync"}, {"gate"}};

}  // namespace

Vendrak_Sequencer::Vendrak_Sequencer(AM_AudioMan* engine, const char* name, Vendrak_Osc* block,
                                     std::int32_t index)
    : Vendrak_OscFront(engine, name, block, index, kParameterCount, "Sequencer %d") {}

Vendrak_Sequencer::~Vendrak_Sequencer() = default;

std::optional<ParameterInfo> Vendrak_Sequencer::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= kParameterCount) return std::nullopt;
  ParameterInfo r;
  if (localIndex <= kSnpM) {
    r = sequencerTable()[localIndex];
    if (localIndex == kSnMS) return patchSelector(r, localIndex);
  } else if (localIndex < kFirstLight) {
    r = named(meterTemplate(), "SVM%d", localIndex - kFirstDisplay + 1);
    // Step values of -100 to 100 percent are displayed times 0.01, hence -1 to 1 instead of the
    // template's 0 to 1.
    r.minValue = -1.f;
  } else if (localIndex < kFirstStep) {
    r = named(meterTemplate(), "SRL%d", localIndex - kFirstLight + 1);
  } else {
    // Index 43 gives k = 0 and "V1_1", index 60 gives k = 17 and "V2_2". getParameterPointer must
    // divide the same way, or a name would lead to another step's storage.
    const std::int32_t k = localIndex - kFirstStep;
    r = named(valueTemplate(), "V%d_%d", k / 16 + 1, k % 16 + 1);
  }
  r.ParamID = localIndex;
  return r;
}

std::int32_t Vendrak_Sequencer::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  if (localIndex == kTime) {
    names = ValueNameView(kTimes);
  } else if (localIndex == kGate) {
    names = ValueNameView(kGates);
  } else if (localIndex == kSnMS) {
    return patchNames(names);
  } else {
    names = ValueNameView();
  }
  return names.count();
}

void* Vendrak_Sequencer::getParameterPointer(std::int32_t localIndex) {
  if (!mBlock) return nullptr;
  Vendrak_Osc::SequencerValues& values = mBlock->sequencerValues();
  if (localIndex == kSnpM) return mBlock->snapshotMeter();
  if (localIndex >= kFirstDisplay && localIndex < kFirstLight)
    return &values.display[localIndex - kFirstDisplay];
  if (localIndex >= kFirstLight && localIndex < kFirstStep)
    return &values.lights[localIndex - kFirstLight];
  if (localIndex >= kFirstStep && localIndex < kParameterCount) {
    const std::int32_t k = localIndex - kFirstStep;
    return &values.steps[k / 16][k % 16];
  }
  Vendrak_OscParams* p = record();
  if (!p) return nullptr;
  switch (localIndex) {
    case kTime:
      return &p->seqClock;
    case kDiv:
      return &p->seqRate;
    case kGate:
      return &p->seqSync;
    case kMul1:
    case kMul2:
    case kMul3:
    case kMul4:
      return &p->seqMultiplier[localIndex - kMul1];
    case kSnMo:
      return &p->seqMorph;
    case kSnMS:
      return &p->snapshotSource;
    case kSnMD:
      return &p->seqMorphDepth;
    default:
      return nullptr;
  }
}

AM_ProcessProc Vendrak_Sequencer::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  return &Vendrak_Sequencer::displayProcedure;
}

// The release store pairs with the acquire load in displayProcedure. While there is no parameter
// struct nothing is stored, so a later call has to publish the address.
void Vendrak_Sequencer::publishBlock() {
  if (mParameterStruct)
    std::atomic_ref<Vendrak_Osc*>(*static_cast<Vendrak_Osc**>(mParameterStruct))
        .store(mBlock, std::memory_order_release);
}

void Vendrak_Sequencer::reset() { publishBlock(); }

void Vendrak_Sequencer::setupProcessRecord(AM_ProcessInfo* info) {
  (void)info;
  publishBlock();
}

void Vendrak_Sequencer::displayProcedure(std::int32_t* offset, std::int32_t* count,
                                         CircuitEntry* entry, AM_ProcessInfo* info) {
  (void)count;
  if (!offset || !entry || !info || !entry->parameterBlock) return;
  if (!info->displaysActive) return;  // no editor shows it
  Vendrak_Osc* block =
      std::atomic_ref<Vendrak_Osc*>(*static_cast<Vendrak_Osc**>(entry->parameterBlock))
          .load(std::memory_order_acquire);
  if (!block) {
    auto* self = static_cast<Vendrak_Sequencer*>(entry->module);
    if (self && !self->mMissingReported.exchange(true))
      AM_STD::RealtimeLog::shared().post("no controller...");
    return;
  }
  const std::int64_t unit = info->framePosition / 16;
  // At unit 100 with offset 0 the threshold is 92: a stamp of 92 or later means the display is
  // recent enough to be left alone.
  const std::int64_t from = unit <= kDisplayHoldUnits ? 0 : unit + *offset - kDisplayHoldUnits;
  if (block->displayUnit() >= from) return;
  // Stamps the threshold, not the current unit. At unit 101 the threshold becomes 93, so this
  // procedure's own stamp of 92 does not hold back its next update.
  block->setDisplayUnit(from);
  const Vendrak_OscParams* p = block->params();
  float morph = p ? PA::loadFloat(&p->seqMorph) : 0.f;
  // NaN would pass through the clamp below, and converting NaN or a float beyond the int32 range
  // to an integer is undefined.
  if (!std::isfinite(morph)) morph = 0.f;
  const auto whole = std::int32_t(std::clamp(morph, 0.f, 1e6f));
  const float f = std::clamp(morph, 0.f, 1e6f) - float(whole);
  // The position wraps around the eight snapshots: a morph of 7.25 gives a = 7, b = 0 and f =
  // 0.25, and a morph of 8 gives a = 0 and f = 0, the first snapshot alone.
  const std::int32_t a = whole % Vendrak_Osc::kSnapshots;
  const std::int32_t b = (whole + 1) % Vendrak_Osc::kSnapshots;
  Vendrak_Osc::SequencerValues& values = block->sequencerValues();
  for (std::int32_t t = 0; t < Vendrak_Osc::kSteps; ++t) {
    const float first = PA::loadFloat(&values.steps[a][t]);
    const float second = PA::loadFloat(&values.steps[b][t]);
    PA::storeFloat(&values.display[t], (first + (second - first) * f) * 0.01f);
  }
  PA::storeFloat(block->snapshotMeter(), f + float(a));
}
