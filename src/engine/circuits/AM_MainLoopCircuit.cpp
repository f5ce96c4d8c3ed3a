/*
 * Runs the root of the module tree once per chunk: it stores the chunk position, takes bypass
 * changes, moves four controller lanes toward their targets, applies the matrix slots, runs the
 * children and restores the slots. MIDI events only set a lane's target; the next run does the
 * moving, so the lane state in the data block is what links the two. Three parameters of its own
 * take local indices 0 to 2, and every higher index is passed to the circuit reduced by 3. Lane
 * state and extension are reached through pointers in the assigned blocks, so their accessors
 * answer null until those blocks exist.
 */
#include "AM_MainLoopCircuit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_ChunkSpan.h"
#include "AM_DebugLog.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_SmoothSlope.h"

namespace PA = AM_ParameterAccess;

namespace {

// Must stay the position of the "RnDmB" record in ownTable.
constexpr std::int32_t kRandomizeIndex = 2;

// Built and checked once, on the first call; the records are static, so the pointer stays valid
// afterwards.
const ParameterInfo* ownTable() {
  static const ParameterInfo* table = [] {
    static ParameterInfo records[AM_MainLoopCircuit::kOwnParameterCount];
    makeParameterInfo(records[0], "CcOp", "Output", k_float, 0.f, 200.f, 100.f, "");
    records[0].flags = 0x7;
    makeParameterInfo(records[1], "RnDm", "Random", k_float, 0.f, 100.f, 10.f, "");
    records[1].flags = 0x403;
    makeParameterInfo(records[2], "RnDmB", "Randomize", k_int, 0.f, 1.f, 0.f, "");
    records[2].flags = 0x2480;
    for (const ParameterInfo& rec : records) checkParameterInfo(rec);
    return records;
  }();
  return table;
}

struct LaneSource {
  const char* name;
  std::uint32_t flags;
};
const LaneSource kLaneSources[AM_MainLoopCircuit::kLaneCount] = {
    {"ModWhl", 0x60002}, {"PitchW", 0x50003}, {"CtrlA", 0x70002}, {"CtrlB", 0x70002}};

// Writes a lane's control values for count 16-frame units: all h without a slope, otherwise
// h + f, h + 2f, h + 3f, h + 4f per unit, h advancing by 4f.
void writeLane(float* row, std::int32_t count, float& h, float f) {
  // h is a reference and leaves as the last value written, so the next chunk continues without a
  // step. With h 0, f 0.125 and count 2 the row gets 0.125 to 1.0 and h ends at 1.0.
  if (f == 0.f) {
    const AM_Vec4 held(h);
    for (std::int32_t unit = 0; unit < count; ++unit) held.storeUnaligned(row + 4 * unit);
    return;
  }
  for (std::int32_t unit = 0; unit < count; ++unit) {
    float* values = row + 4 * unit;
    values[0] = h + f;
    values[1] = h + 2.f * f;
    values[2] = h + 3.f * f;
    values[3] = h + 4.f * f;
    h += 4.f * f;
  }
}

}  // namespace

AM_MainLoopCircuit::AM_MainLoopCircuit(AM_AudioMan* engine, std::int32_t channelCount)
    : AM_CircuitObject(engine, "main: Main Output", channelCount, 0) {
  // Added to the circuit's own count rather than assigned, because the circuit's parameters stay
  // reachable behind these three.
  mParameterCount += kOwnParameterCount;
  mModSourceCount = kLaneCount;
  mModSlotCount = kLaneCount;
}

AM_MainLoopCircuit::~AM_MainLoopCircuit() = default;

std::int32_t AM_MainLoopCircuit::getDataBlockSize() {
  return AM_CircuitObject::getDataBlockSize() + std::int32_t(sizeof(LaneState));
}

std::int32_t AM_MainLoopCircuit::getParameterStructSize() {
  return AM_CircuitObject::getParameterStructSize() + std::int32_t(sizeof(Extension));
}

AM_MainLoopCircuit::LaneState* AM_MainLoopCircuit::laneState() const {
  const ChunkPosition* chunk = chunkPosition();
  return chunk ? static_cast<LaneState*>(chunk->data) : nullptr;
}

AM_MainLoopCircuit::Extension* AM_MainLoopCircuit::extension() const {
  const CircuitProcessList* list = processList();
  return list ? static_cast<Extension*>(list->extension) : nullptr;
}

std::optional<ParameterInfo> AM_MainLoopCircuit::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0) return std::nullopt;
  if (localIndex < kOwnParameterCount) return ownTable()[localIndex];
  return AM_CircuitObject::getParameterInfo(localIndex - kOwnParameterCount);
}

std::int32_t AM_MainLoopCircuit::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  // Negative indices end here too and get an empty view.
  if (localIndex < kOwnParameterCount) {
    names = ValueNameView();
    return 0;
  }
  return AM_CircuitObject::getValueNames(localIndex - kOwnParameterCount, names);
}

void* AM_MainLoopCircuit::getParameterPointer(std::int32_t localIndex) {
  if (localIndex < 0) return nullptr;
  if (localIndex >= kOwnParameterCount)
    return AM_CircuitObject::getParameterPointer(localIndex - kOwnParameterCount);
  // "Output" is a member and has an address before any block is assigned; the other two live in
  // the extension and answer null until then.
  if (localIndex == 0) return &mOutputValue;
  Extension* ext = extension();
  if (!ext) return nullptr;
  return localIndex == 1 ? static_cast<void*>(&ext->randomAmount) : &ext->randomize;
}

void AM_MainLoopCircuit::parameterChanged(std::int32_t& localIndex, float& value,
                                          float& sampleRate) {
  if (localIndex >= kOwnParameterCount) {
    // The base takes the index by reference and may change it, so it gets a shifted copy that is
    // shifted back afterwards: 5 goes in as 2 and returns as 5 if left alone.
    std::int32_t circuitIndex = localIndex - kOwnParameterCount;
    AM_CircuitObject::parameterChanged(circuitIndex, value, sampleRate);
    localIndex = circuitIndex + kOwnParameterCount;
    return;
  }
  // Only a nonzero "Randomize" acts. "Output" and "Random" need no work here, since their values
  // are loaded at the moment of use.
  if (localIndex != kRandomizeIndex || value == 0.f) return;
  AM_STD::debugPrintf("randomizing...");
  const Extension* ext = extension();
  randomizeTree(ext ? PA::loadFloat(&ext->randomAmount) : 0.f);
}

float AM_MainLoopCircuit::getOutputPercent() const {
  if (mFixedOutput) return 100.f;
  return PA::loadFloat(&mOutputValue);
}

AM_ProcessProc AM_MainLoopCircuit::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  // The selector is read when the procedure is asked for, not per chunk, so an entry holding a
  // procedure keeps it until it asks again.
  return mProcessSelector == 0 ? &AM_MainLoopCircuit::plainProcedure
                               : &AM_MainLoopCircuit::mainProcedure;
}

void AM_MainLoopCircuit::setupProcessRecord(AM_ProcessInfo* info) {
  // The base has to run first, because it lays out the process list through which extension()
  // finds its memory. The resets below also zero the "Random" and "Randomize" values, and rowBase
  // is a copy, so the modulation slots must be numbered before this call.
  AM_CircuitObject::setupProcessRecord(info);
  if (Extension* ext = extension()) {
    *ext = Extension{};
    ext->rowBase = firstModSlot();
  }
  if (LaneState* lanes = laneState()) *lanes = LaneState{};
}

void AM_MainLoopCircuit::getModSourceInfo(std::int32_t n, ModSourceName& entry) {
  if (n < 0 || n >= kLaneCount) {
    AM_CircuitObject::getModSourceInfo(n, entry);
    return;
  }
  entry = ModSourceName{};
  setModSourceName(entry, kLaneSources[n].name);
  entry.flags = kLaneSources[n].flags;
  entry.laneCount = 1;
}

void AM_MainLoopCircuit::handleMidiEvent(const AM_MidiEvent& event, std::int32_t source) {
  (void)source;
  std::int32_t lane;
  switch (event.type) {
    case 3:
      lane = 0;
      break;
    case 2:
      lane = 1;
      break;
    case 16:
      lane = 2;
      break;
    case 17:
      lane = 3;
      break;
    default:
      return;
  }
  LaneState* lanes = laneState();
  if (!lanes) return;
  lanes->targets[lane] = event.value2;
  // Clears the slope chosen for the old target. A rising lane at 0.5 that is now sent to 0.2 would
  // otherwise keep its upward slope, and the overshoot tests in smoothLanes would not stop it.
  lanes->slopes[lane] = 0.f;
}

float* AM_MainLoopCircuit::laneRow(AM_ProcessInfo* info, std::int32_t lane,
                                   std::int32_t offset) const {
  const Extension* ext = extension();
  if (!ext) return nullptr;
  return AM_ChunkSpan(info, offset, AM_Chunk::kUnits).row(ext->rowBase + lane);
}

AM_MainLoopCircuit* AM_MainLoopCircuit::rootOf(AM_AudioObject* module) {
  return module ? dynamic_cast<AM_MainLoopCircuit*>(module->getRoot()) : nullptr;
}

void AM_MainLoopCircuit::mainProcedure(std::int32_t* offset, std::int32_t* count,
                                       CircuitEntry* entry, AM_ProcessInfo* info) {
  // The cast is unchecked: an entry with this procedure must hold an AM_MainLoopCircuit.
  static_cast<AM_MainLoopCircuit*>(entry->module)->run<false>(offset, count, entry, info);
}

void AM_MainLoopCircuit::plainProcedure(std::int32_t* offset, std::int32_t* count,
                                        CircuitEntry* entry, AM_ProcessInfo* info) {
  static_cast<AM_MainLoopCircuit*>(entry->module)->run<true>(offset, count, entry, info);
}

template <bool kPlain>
void AM_MainLoopCircuit::smoothLanes(AM_ProcessInfo* info, std::int32_t offset,
                                     std::int32_t count) {
  LaneState* lanes = laneState();
  if (!lanes) return;
  // Four control steps per 16-frame unit, so a full chunk of 4 units has 16.
  const float steps = float(4 * count);
  const Extension* ext = extension();
  // The lanes' rows follow one another, and so do their published values: looked up once when
  // all four are there.
  float* const firstRow = laneRow(info, 0, offset);
  // Only the first and last rows are looked up; the two between are taken to exist at a spacing of
  // kRowValues.
  const bool rowsTogether = firstRow && laneRow(info, kLaneCount - 1, offset);
  const std::int32_t rowBase = ext ? ext->rowBase : -1;
  // All four values must fit: with rowCount 10 the highest rowBase accepted is 6, for rows 6 to 9.
  float* const firstValue =
      info->rowValues && rowBase >= 0 && rowBase < info->rowCount - (kLaneCount - 1)
          ? info->rowValues + rowBase
          : nullptr;
  if constexpr (!kPlain) {
    // Every lane on its target (a controller at rest, nearly every call): each lands there with
    // no slope and holds its target through the call, which the steps below would give too.
    const AM_Vec4 targets = AM_Vec4::loadUnaligned(lanes->targets);
    if (rowsTogether && firstValue &&
        laneMask(targets - AM_Vec4::loadUnaligned(lanes->current) == AM_Vec4()) == 0xF) {
      for (std::int32_t j = 0; j < kLaneCount; ++j) {
        float h = targets[j];
        writeLane(firstRow + j * AM_Chunk::kRowValues, count, h, 0.f);
      }
      targets.storeUnaligned(lanes->current);
      AM_Vec4().storeUnaligned(lanes->slopes);
      targets.storeUnaligned(firstValue);
      return;
    }
  }
  for (std::int32_t j = 0; j < kLaneCount; ++j) {
    const float g = lanes->targets[j];
    float h = lanes->current[j];
    float f = lanes->slopes[j];
    const float m = g - h;
    if constexpr (kPlain) {
      // A resting lane is skipped whole in the plain variant, leaving its row untouched.
      if (g == h) continue;
      bool land = false;
      // The slope is chosen once per move and kept over later calls until the lane lands; when no
      // slope can be had, the lane jumps to its target.
      if (f == 0.f) {
        float o = 0.f;
        if (AM_SmoothSlope::of(m, info->samplePeriod, o))
          f = o;
        else
          land = true;
      }
      // Tests where this call would end. From 0 to 1 with f 0.03 and 16 steps the lane reaches
      // 0.48, then 0.96; the third call would give 1.44, so it lands on 1.
      const float u = h + steps * f;
      if (land || (m > 0.f && u > g) || (m <= 0.f && g > u)) {
        h = g;
        f = 0.f;
      }
    } else if (m == 0.f || std::fabs(m) < kLaneSnap) {
      h = g;
      f = 0.f;
    } else if (info->smoothingMode() == 2) {
      float o = 0.f;
      if (!AM_SmoothSlope::of(m, info->samplePeriod, o)) {
        h = g;
        f = 0.f;
      } else {
        // The slope may grow but not shrink during a move, so the lane does not slow down as the
        // remaining distance falls.
        if (std::fabs(o) > std::fabs(f)) f = o;
        const float u = h + steps * f;
        if ((m > 0.f && u > g) || (m <= 0.f && g > u)) {
          h = g;
          f = 0.f;
        }
      }
    } else if (info->smoothingMode() == 1) {
      // Covers 30 % of the remaining distance per call, whatever its length: from 0 toward 1 it
      // gives 0.3, 0.51, 0.657, until the snap ends the approach.
      f = 0.3f * m / steps;
    } else {
      // Reaches the target at the end of this very call: a distance of 0.8 over 16 steps gives a
      // slope of 0.05.
      f = m / steps;
    }
    // Both branches advance h by steps * f, so a lane without a row still moves on in time.
    if (float* row = rowsTogether ? firstRow + j * AM_Chunk::kRowValues : laneRow(info, j, offset))
      writeLane(row, count, h, f);
    else
      h += steps * f;
    if constexpr (!kPlain) {
      if (std::fabs(g - h) < kLaneSnap) {
        h = g;
        f = 0.f;
      }
    }
    lanes->current[j] = h;
    lanes->slopes[j] = f;
    if constexpr (!kPlain) {
      // Fallback when the four values do not all fit: each lane is checked against rowCount by
      // itself.
      const std::int32_t row = ext ? ext->rowBase + j : -1;
      if (firstValue)
        firstValue[j] = h;
      else if (info->rowValues && row >= 0 && row < info->rowCount)
        info->rowValues[row] = h;
    }
  }
}

template <bool kPlain>
void AM_MainLoopCircuit::run(std::int32_t* offset, std::int32_t* count, CircuitEntry* ownEntry,
                             AM_ProcessInfo* info) {
  storeChunkPosition(offset, count, ownEntry);
  CircuitProcessList* list = processList();
  if (!list || *count <= 0) return;
  takeBypassChanges(info);

  // Lanes come before the matrix slots and the children, so both find this chunk's controller
  // values in the rows.
  smoothLanes<kPlain>(info, *offset, *count);

  // Index of the last control value this call covers: offset 2 and count 2 give 15, the end of a
  // 16-value row.
  const std::int32_t lastControl = 4 * (*offset + *count) - 1;
  applyMatrixSlots(info, lastControl);
  if constexpr (kPlain) {
    // Every child in the process order, through the circuit's generic run.
    runChildren(*list, offset, count, *ownEntry, info);
  } else {
    // A full run list has no room for its end mark, so the walk is also bounded by the list size.
    const std::int32_t walk = list->activeCount < kRunListSize ? list->activeCount : kRunListSize;
    for (std::int32_t k = 0; k < walk; ++k) {
      const std::uint8_t index = list->runList[k];
      if (index == kRunListEnd) break;
      if (index >= list->entryCount) continue;
      CircuitEntry& entry = list->entries[index];
      entry.mode = ownEntry->mode;
      // runModule publishes the module's sources itself, hence the continue past publishSources.
      if (list->runFlags[k]) {
        runModule(offset, count, &entry, info);
        continue;
      }
      // Crossfading is tested before the switched-on flag, so a running fade goes on whatever the
      // flag says. The procedure is loaded once, so the pointer tested is the one called.
      if (entry.crossfading)
        crossfade(offset, count, &entry, info);
      else if (const AM_ProcessProc procedure = loadProcedure(entry);
               (loadFlags(entry) & k_entrySwitchedOn) && procedure)
        procedure(offset, count, &entry, info);
      publishSources(&entry, info, lastControl);
    }
  }
  // Pairs with applyMatrixSlots; a return added between the two would leave the slots applied.
  restoreMatrixSlots(info);
}
