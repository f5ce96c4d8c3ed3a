#pragma once
// CircuitEntry: the record a circuit keeps for each child module and hands to the module's
// process procedure, and the procedure type itself.
//
// Per chunk of at most 64 frames a circuit calls
//   entry.procedure(&offset, &count, &entry, info);
// with offset and count in units of 16 frames inside the chunk (count 1 to 4). The procedure
// finds voice v's data at dataBlock + v × the module's instance stride, its parameters in
// parameterBlock (a scratch copy while modulation links apply themselves), its audio in the
// render record's channel buffers at its input and output channels.
//
// Thread: [audio] while rendering; filled on the creating thread at engage. Two fields are
// shared: the flags (read by other threads while the audio thread switches them) and the
// procedure (replaced by a parameter broadcast from a setter's thread); access them through
// the functions at the end.
#include <atomic>
#include <cstdint>

class AM_AudioObject;
struct AM_ProcessInfo;
struct CircuitEntry;

using AM_ProcessProc = void (*)(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                                AM_ProcessInfo* info);

// Entry flags.
inline constexpr std::uint32_t k_entrySwitchedOn = 0x1;   // the circuit calls the procedure
inline constexpr std::uint32_t k_entryVoiceEnded = 0x20;  // the module's voice has ended
// Set by the voice circuit for a call that renders a voice that plays nothing: only the
// module's modulation sources are read; its audio goes nowhere.
inline constexpr std::uint32_t k_entryIdleVoice = 0x40;
// Set by the voice circuit for a call whose parameter block holds what it held at the module's
// previous call in the same chunk (neither a modulation-matrix slot nor an in-object of the
// circuit writes parameters per voice): the module may keep what it derived from them then. A
// setter on another thread may still have written since; such a change is taken at the next chunk.
inline constexpr std::uint32_t k_entryParametersKept = 0x80;

// Bypass crossfade length of a fresh entry, in seconds.
inline constexpr float k_entryFadeSeconds = 0.1854f;

// The bypass crossfade heads towards the dry input (being bypassed) or towards the processed
// signal (being switched on).
inline constexpr std::uint8_t k_fadeTowardsProcessed = 0;
inline constexpr std::uint8_t k_fadeTowardsDry = 1;

struct CircuitEntry {
  void* dataBlock = nullptr;       // the module's data block (instance 0)
  void* parameterBlock = nullptr;  // the parameter struct the procedure reads
  AM_AudioObject* module = nullptr;
  AM_ProcessProc procedure = nullptr;
  std::uint8_t inputChannel = 0;
  std::uint8_t outputChannel = 0;
  std::uint8_t mode = 0;      // 2 for the root entry of a render
  std::uint8_t reserved = 0;  // 1 in an entry a circuit set up; nothing reads it
  std::uint8_t preStep = 0;   // handed to the modulation links' apply operation
  std::uint32_t flags = 0;
  // Bypass crossfade state (the circuit's, on the audio thread).
  std::uint8_t crossfading = 0;
  float fadeTime = 0.f;      // seconds
  float fadePosition = 0.f;  // 0 processed signal, 1 dry input
  std::uint8_t fadeDirection = k_fadeTowardsProcessed;
  std::uint64_t changeTime = 0;  // render frame position of the last switch change
  std::int32_t voice = 0;        // the voice a voice circuit runs the module for
};

// An entry as a circuit sets it up: everything zero but the reserved byte (1), the flags
// (switched on, 3) and the fade time.
inline void initCircuitEntry(CircuitEntry& entry) {
  entry = CircuitEntry{};
  entry.reserved = 1;
  entry.flags = 3;
  entry.fadeTime = k_entryFadeSeconds;
}

inline std::uint32_t loadFlags(const CircuitEntry& entry) {
  return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(entry.flags))
      .load(std::memory_order_relaxed);
}
inline void storeFlags(CircuitEntry& entry, std::uint32_t flags) {
  std::atomic_ref<std::uint32_t>(entry.flags).store(flags, std::memory_order_relaxed);
}
inline AM_ProcessProc loadProcedure(const CircuitEntry& entry) {
  return std::atomic_ref<AM_ProcessProc>(const_cast<AM_ProcessProc&>(entry.procedure))
      .load(std::memory_order_relaxed);
}
inline void storeProcedure(CircuitEntry& entry, AM_ProcessProc procedure) {
  std::atomic_ref<AM_ProcessProc>(entry.procedure).store(procedure, std::memory_order_relaxed);
}

// A copy of an entry for one run (a voice circuit runs each module once per voice with its own
// data block), taking the two shared fields atomically.
inline CircuitEntry copyEntryForRun(const CircuitEntry& entry) {
  // A new field must be copied here too.
  static_assert(sizeof(void*) != 8 || sizeof(CircuitEntry) == 80,
                "copy every field of CircuitEntry");
  // Every field named once (no zeroed object written over), in the order of the record.
  return CircuitEntry{
      entry.dataBlock,    entry.parameterBlock, entry.module,      loadProcedure(entry),
      entry.inputChannel, entry.outputChannel,  entry.mode,        entry.reserved,
      entry.preStep,      loadFlags(entry),     entry.crossfading, entry.fadeTime,
      entry.fadePosition, entry.fadeDirection,  entry.changeTime,  entry.voice};
}
