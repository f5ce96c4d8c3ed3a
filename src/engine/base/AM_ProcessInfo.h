#pragma once
// AM_ProcessInfo: the render record of one engine. The engine keeps it at the start of its
// process block; every process procedure receives it, and the parameter manager publishes its
// value arrays and modulation-source tables in it.
//
// This record holds the fields the module base and the parameter manager read and write; the
// render path adds its transport and buffer fields.
//
// Units: sample rate in Hz, sample period in seconds; the swing amount in percent.
// Thread: the wrappers and the render path fill it on the audio thread before each block; the
// parameter manager writes its published fields at set-up and its value fields from setter
// threads through atomic stores (the usage words, the swing and layout values).
#include <atomic>
#include <bit>
#include <cstdint>

class AM_AudioObject;
class AM_GateEventChain;
class AM_MidiEventChain;

// One modulation-matrix slot. The manager's matrix rows keep their values here; the render path
// applies the slots.
struct AM_MatrixSlot {
  std::int32_t source = 0;     // modulation row of the source
  float depth = 0.f;           // percent
  std::int32_t viaSource = 0;  // modulation row of the via source, 0 none
  float via = 0.f;             // via amount in percent
  float* target = nullptr;     // value location of the target parameter, null for none
  float saved = 0.f;
  float written = 0.f;
  std::int32_t applied = 0;
  float scale = 0.f;
  float lower = 0.f;
  float upper = 0.f;
};

struct AM_ProcessInfo {
  float sampleRate = 44100.f;
  float samplePeriod = 1.f / 44100.f;
  double sampleRateD = 44100.0;
  double samplePeriodD = 1.0 / 44100.0;

  // Swing clock settings the core parameters keep here.
  std::int32_t clockDivision = 0;  // "SBase": index into the tempo divisions
  float swing = 0.f;               // "Swing", percent
  float swingGate = 0.f;           // "SLite", 1.0 or 0.0
  std::int32_t swingRestart = 0;   // "STrig"

  // Transport and swing clock (SongPosition::advance, once per chunk). Positions in quarter
  // notes, tempi in beats per minute, phases in [0, 1).
  double tempo = 120.0;
  double songPosition = 0.0;      // at the chunk start
  double chunkEnd = 0.0;          // position at the chunk end
  double chunkAdvance = 0.0;      // quarters the chunk advances (swung when swing is on)
  double swungTempo = 120.0;      // at least 1.0
  double lastStep = 0.0;          // swing steps counted so far
  double triggerReference = 0.0;  // swing trigger: the position swing steps count from
  double stepPhase = 0.5;
  double swungPhase = 0.5;
  float quartersPerBar = 4.f;
  double barStart = 0.0;
  std::int32_t barLine = 0;           // 1 when a bar line falls inside the chunk
  std::int32_t controlCountdown = 0;  // 16-frame units left until the next control period
  std::int32_t chunkUnits = 0;        // 16-frame units of the chunk

  // The preset version ("#Vers"), set at engine start and by the manager's version setter.
  std::int32_t presetVersion = 0;

  // Modulation sources in use, one bit per source as in a module's usage masks: bit k - 1 of
  // the first word for sources 1 to 23, bit k - 24 of the second for 24 to 46.
  std::uint32_t usedSourceMasks[2] = {0, 0};

  std::int32_t channelLayout = 0;   // "ChLay"
  std::int32_t surroundOption = 0;  // "SurrO"

  // Engage's counts and tables.
  std::int32_t modSourceCount = 0;  // sources including 0 "none"
  std::int32_t moduleCount = 0;
  AM_AudioObject** moduleTable = nullptr;  // module id -> module
  AM_MidiEventChain* midiChainHead = nullptr;
  AM_GateEventChain* gateChainHead = nullptr;
  AM_MatrixSlot* matrixSlots = nullptr;
  std::int32_t matrixSlotCount = 0;
  // Per circuit (by circuit index) the matrix slots it applies before and restores after its
  // children run: circuit c's list starts at c * matrixSlotCount, ended by -1 when shorter.
  std::int32_t* matrixApplyLists = nullptr;
  std::int32_t* matrixRestoreLists = nullptr;
  // Per circuit (by circuit index): its module id (engage's message 27), and two further tables
  // the engine lays out for the circuits.
  std::int32_t circuitCount = 0;
  std::int32_t* circuitModuleIds = nullptr;
  std::int32_t* circuitTableB = nullptr;
  std::int32_t* circuitTableC = nullptr;

  // Render buffers and position, laid out by the engine (16-byte aligned). Channel buffers hold
  // one chunk of at most 64 frames per channel; modulation rows one control value per 4 frames
  // (16 per chunk).
  std::int64_t framePosition = 0;        // frames rendered so far
  std::int32_t blockFrames = 0;          // frames of the host block being rendered
  std::int32_t remainingUnits = 0;       // 16-frame units of the block not yet rendered
  float* outputs[16] = {};               // host output channels
  float* inputs[16] = {};                // host input channels
  std::int32_t channelCount = 0;         // engine channels
  float* channelBuffers = nullptr;       // channel c at c * 64
  float* scratchBuffers = nullptr;       // same layout; the bypass crossfade's dry copy
  std::int32_t scratchChannelCount = 0;  // channels the scratch buffers hold
  float* extraBuffers = nullptr;         // one 64-float buffer per bus channel, after the channels
  std::int32_t rowCount = 0;             // modulation rows
  float* modulationBuffers = nullptr;    // row r, value k at 16 * r + k
  float* rowValues = nullptr;            // the current (last written) value of every row
  std::int32_t controllerSmoothing = 2;  // 0 off, 1 light, 2 smooth ("SmoothMidiCtrls")
  // The editor's preference store sets the smoothing while blocks render: both sides go through
  // these (relaxed atomic: a block may use the old mode, never a torn one).
  std::int32_t smoothingMode() const {
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(controllerSmoothing))
        .load(std::memory_order_relaxed);
  }
  void setSmoothingMode(std::int32_t mode) {
    std::atomic_ref<std::int32_t>(controllerSmoothing).store(mode, std::memory_order_relaxed);
  }

  // Parameter changes: every writer of a module's parameter record (the parameter manager's
  // setters, ramps and XY moves, the circuits' matrix slots and in-objects, a module writing its
  // own record) counts one after storing, so that a module may keep what it derived from its
  // record while the count stays where it was when it last read the record. The reader takes
  // the count before the values: a write it races with may or may not be in what it read, but
  // its count makes the next call read the record again. Wraps around; only equality counts.
  std::uint32_t parameterChangeCount = 0;
  // [any] After storing one or more parameter values.
  void noteParameterChange() {
    std::atomic_ref<std::uint32_t>(parameterChangeCount).fetch_add(1, std::memory_order_release);
  }
  // [audio] Before reading the values it derives from.
  std::uint32_t parameterChanges() const {
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(parameterChangeCount))
        .load(std::memory_order_acquire);
  }
  // Voice rendering. Per modulation source (by source index) the source-activity table holds 1
  // while the source runs for the voice being processed and 0 once it has finished for it. The
  // current voice is the voice circuit's most recently started one; last key and velocity
  // (0 to 127) are those of the voice processed last.
  static constexpr std::int32_t kActivitySlots = 64;
  std::int32_t sourceActivity[kActivitySlots] = {};
  std::int32_t currentVoice = 0;
  std::int32_t lastKey = 0;
  std::int32_t lastVelocity = 0;

  // Published by the parameter manager at set-up.
  float* parameterValues = nullptr;         // the manager's value of every parameter
  std::int32_t* sourceFirstLane = nullptr;  // per source: its first modulation lane
  std::int32_t* sourceLaneCount = nullptr;  // per source: its lane count
  std::int32_t* sourceListMap = nullptr;    // list position -> source index
  std::int32_t listSourceCount = 0;
  std::uint32_t sourceMask[2] = {0, 0};  // sources with flag 0x1: bit i (i < 23), i - 23
  // The usage words: floats in [1, 2) whose 23 mantissa bits flag the sources in use (bit n - 1
  // of the first for n below 24, bit n - 24 of the second from 24 on). Read and written with
  // atomic access.
  float sourceUsage[2] = {1.f, 1.f};

  // Host transport and the render path's block fields. The wrappers fill the cycle range, the
  // side-chain pointers and (through setCurrentQuarter) the transport before each block.
  double lastHostQuarter = 0.0;  // the position the host reported when it last moved
  std::int32_t playing = 0;      // 1 while the host's transport plays
  double cycleStart = 0.0;       // loop range in quarter notes
  double cycleEnd = 0.0;
  std::int32_t cycleActive = 0;
  std::uint8_t firstChunk = 0;  // 1 during the first chunk of a block
  // 1 while an editor shows the displays that modules feed (the oscilloscope): the engine sets
  // it per block; 0 lets them rest.
  std::uint8_t displaysActive = 1;
  float* sideChains[16] = {};           // host side-chain input channels
  const float* panPositions = nullptr;  // per output channel, -1 left to +1 right

  // [audio] The host's song position (quarters), the host's bar start and its play state, once
  // per block after tempo and quarters per bar are set. Keeps the bar start at or before the
  // position; when the host's position did not move, the bar start follows the position the
  // render path advanced instead. Notes a transport start in the real-time log.
  void setCurrentQuarter(double position, double hostBarStart, std::uint8_t isPlaying);
};

// The frames rendered so far, which a MIDI learn on another thread reads as its time stamp; the
// render path advances it.
inline std::int64_t loadFramePosition(const AM_ProcessInfo& info) {
  return std::atomic_ref<std::int64_t>(const_cast<std::int64_t&>(info.framePosition))
      .load(std::memory_order_relaxed);
}
inline void advanceFramePosition(AM_ProcessInfo& info, std::int64_t frames) {
  std::atomic_ref<std::int64_t>(info.framePosition).fetch_add(frames, std::memory_order_relaxed);
}

// [audio] Whether modulation source `source` (1 to 46) is in use: its bit in the circuits'
// used-source masks or in the manager's usage words (which another thread may be rewriting).
inline bool isSourceInUse(const AM_ProcessInfo& info, std::int32_t source) {
  if (source < 1 || source > 46) return false;
  const std::int32_t word = source < 24 ? 0 : 1;
  const std::int32_t bit = source < 24 ? source - 1 : source - 24;
  if (info.usedSourceMasks[word] & (1u << bit)) return true;
  if (bit >= 23) return false;  // only the 23 mantissa bits of a usage word carry flags
  const float usage = std::atomic_ref<float>(const_cast<float&>(info.sourceUsage[word]))
                          .load(std::memory_order_relaxed);
  return (std::bit_cast<std::uint32_t>(usage) & (1u << bit)) != 0;
}

// [audio] isSourceInUse of every source 1 to 46 at once, bit n for source n, from one load of
// each usage word (for a loop over many sources).
inline std::uint64_t sourcesInUse(const AM_ProcessInfo& info) {
  constexpr std::uint32_t kFlagBits = (1u << 23) - 1;
  std::uint64_t words[2];
  for (std::int32_t w = 0; w < 2; ++w) {
    const float usage = std::atomic_ref<float>(const_cast<float&>(info.sourceUsage[w]))
                            .load(std::memory_order_relaxed);
    words[w] = (info.usedSourceMasks[w] | std::bit_cast<std::uint32_t>(usage)) & kFlagBits;
  }
  return (words[0] << 1) | (words[1] << 24);
}
