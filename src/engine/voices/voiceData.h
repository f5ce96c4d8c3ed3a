#pragma once
// voiceData: the record of one voice of the voice circuit (AM_VoiceCircuit), kept in the
// circuit's data block. Voice allocation schedules events on it (a note start, a release, a
// fast release, going idle) with a time in 16-frame chunks; the circuit's chunk processing
// carries the voice through them, sends its gate events and fills its modulation sources.
//
// States: 0 note-on pending, 1 note on, 3 note-off pending, 4 released, 5 fast release
// scheduled, 6 fast release running, 7 idle (2 is not used). playing: 0 silent, 1 sounding,
// 2 fast release running.
//
// Units: times and countdowns in chunks of 16 frames; keys as MIDI key numbers; pitches in
// semitones on the MIDI key scale; velocity 0 to 1 (the note records keep 0 to 127); glide
// progress 0 to 1; gate level 0 to 1 with its step per control value (4 frames).
//
// Thread: [audio] (the circuit's data block).
#include <cstdint>

struct voiceData {
  enum State : std::int32_t {
    noteOnPending = 0,
    noteOn = 1,
    noteOffPending = 3,
    released = 4,
    scheduleFastRelease = 5,
    fastReleaseRunning = 6,
    idle = 7,
  };

  // chunksTillNextEvent from this value up: no event scheduled (the values above it mark why).
  static constexpr std::int32_t kNoEvent = 0x7FFFFFF1;
  // The release countdown's "no countdown" value.
  static constexpr std::int32_t kNoCountdown = 1024;
  static constexpr std::int32_t kNoteRecords = 16;
  // Room for the last value of every modulation source of the engine.
  static constexpr std::int32_t kSourceSlots = 64;

  struct NoteRecord {
    std::int32_t channel = 0;
    std::int32_t stackMember = 0;
    std::int32_t keyA = 69;  // rounded
    std::int32_t keyB = 69;
    float keyAReceived = 69.f;
    float keyBReceived = 69.f;
    std::int32_t velocity = 0;  // 0 to 127
  };

  std::int32_t voiceIndex = 0;
  std::uint32_t age = 0;  // the age counter at the voice's last event; smaller is older
  std::int32_t state = idle;
  std::int32_t previousState = idle;
  std::int32_t playing = 0;
  std::int32_t chunksTillNextEvent = 0x7FFFFFFF;
  std::int32_t freshStart = 0;
  std::int32_t gate = 0;  // 1 after a gate-on, 0 after a gate-off
  std::int32_t chunksSinceGateOff = 0;
  std::int32_t restartMarker = 0;
  std::uint8_t legato = 0;
  std::uint8_t wasReleasing = 0;
  std::uint8_t newNote = 0;
  std::int32_t channel = 0;
  std::int32_t stackIndex = 0;
  std::int32_t keyA = 69;
  std::int32_t keyB = 69;
  std::int32_t duoKeyA = 69;
  std::int32_t duoKeyB = 69;
  float pitchA = 69.f;
  float pitchB = 69.f;
  float velocity = 0.f;
  NoteRecord notes[kNoteRecords];
  std::int32_t currentNote = 0;  // only the first record is used
  std::int32_t releaseCountdown = 0;
  float alternate = 0.f;
  float random = 0.f;
  float stackVoice = 0.f;
  float glideProgressA = 0.f;
  float glideProgressB = 0.f;
  float glideStartA = 0.f;
  float glideStartB = 0.f;
  float gateLevel = 0.f;
  float gateStep = 0.f;
  float pressure = 0.f;
  float controllers[4] = {};  // smoothed ModWheel, PitchWheel, CtrlA, CtrlB
  float sourceValues[kSourceSlots] = {};
  std::uint8_t delayedRelease = 0;
  std::int32_t releaseDelay = 0;

  NoteRecord& note() { return notes[0]; }
  const NoteRecord& note() const { return notes[0]; }
};
