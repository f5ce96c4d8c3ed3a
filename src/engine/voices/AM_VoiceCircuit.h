#pragma once
// AM_VoiceCircuit: the polyphonic circuit of the engine, "VCC: VoiceCircuit". The product puts
// one under the root circuit and adds the per-voice modules (envelopes, LFO, oscillators, voice
// mixers) as its children; the circuit keeps one copy of their data per voice (at most 8).
//
// It turns the engine's note and controller events into voices: note history, held keys and
// the sustain pedal, play modes poly, mono, legato and duo (and an arpeggiator mode that only
// queues notes in its note_scheduler), voice allocation and stealing in clusters of
// "Voice Stack" voices. Per chunk it carries every voice through its scheduled events, sends the
// voices' gate events down the engine's gate chain, fills each voice's modulation sources
// ("Gate", "Velocity", "Pressure", "KeyFollow", "KeyFollow2", "Alternate", "Random",
// "StackVoice", the smoothed controller sources, and the later modules' values for the voice)
// and runs its children once per voice.
//
//   auto* vcc = new AM_VoiceCircuit(engine);
//   vcc->setFullConfiguration();            // before the engine builds its parameter table
//   root->add(vcc);
//   vcc->add(new Oscillator(engine));       // per-voice modules
//   vcc->add(new AM_SimpleVoiceMixer(engine, "VCA1: VoiceMix1"));
//   ... engage; the engine delivers MIDI events down its chain and runs the root per chunk.
//
// Pitch: "KeyFollow" carries (pitch - 64) / 64 with pitch in semitones on the MIDI key scale,
// tuned by "Transpose", "Quantize Key Bits", the tuning table or the microtuning service
// (AM_Platform::tuningSource), drift, glide, pitch bend, fine tune and the per-voice detunes.
//
// Units: event times in frames from the start of the chunk being rendered; voice times in
// 16-frame chunks; process offsets and counts in 16-frame units; modulation buffers one value
// per 4 frames.
//
// Thread: construction, configuration and destruction on the thread that builds the engine
// [host]. Event intake, the chunk processing, voice allocation and the gate handler run on the
// audio thread [audio]. Parameter changes arrive on the setter's thread [any]: changes of
// "Voices", "Voice Stack", "Mode" and "Note Priority" are taken over by the audio thread at its
// next chunk or event, the internal note and controller parameters queue their events for it,
// and reset only asks the audio thread to reset before its next chunk. Reports of the audio
// thread are counted in notices() instead of being logged there.
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "AM_CircuitObject.h"
#include "AM_MidiEvent.h"
#include "AM_TuningSource.h"
#include "AM_ValueNames.h"
#include "AM_VoiceCircuitParameters.h"
#include "AM_VoiceNotices.h"
#include "note_scheduler.h"
#include "voiceData.h"

class AM_VoiceCircuit : public AM_CircuitObject {
 public:
  static constexpr std::int32_t kMaxVoices = 8;
  static constexpr std::int32_t kChannels = 16;
  static constexpr std::int32_t kKeys = 128;
  static constexpr std::int32_t kHistorySize = 256;
  // The tag of the events the circuit sends itself.
  static constexpr std::int32_t kOwnEventTag = 7;
  // Messages on the engine's object host.
  static constexpr std::int32_t kMsgVoicesEnded = 30;
  static constexpr std::int32_t kMsgVoiceReset = 31;
  static constexpr std::int32_t kMsgNotesActive = 82;
  static constexpr std::int32_t kMsgNotesEnded = 83;
  static constexpr std::int32_t kMsgStateRead = 89;

  // Derived play modes.
  enum PlayMode : std::int32_t {
    kPoly = 0,
    kMono = 1,
    kLegato = 2,
    kArpeggiator = 3,
    kDuo = 4,
    kUnison = 5,
    kPoly2 = 6,
  };
  // Own modulation sources, by index.
  enum Source : std::int32_t {
    kGateSource = 0,
    kVelocitySource,
    kPressureSource,
    kKeyFollowSource,
    kKeyFollow2Source,
    kAlternateSource,
    kRandomSource,
    kStackVoiceSource,
  };

  // One record of the note history; velocity above 0 marks a held note.
  struct NoteHistoryRecord {
    std::int32_t channel = 0;
    float key = 0.f;
    float velocity = 0.f;
  };

  // The circuit's values behind the process list in its parameter block.
  struct Parameters {
    std::int32_t voices;
    std::int32_t voiceStack;
    std::int32_t playMode;  // derived from "Mode" (and a custom mode list)
    std::int32_t mode;
    std::int32_t glideMode;
    float glide;
    float glide2;
    float glideRange;
    std::int32_t bendUp;
    std::int32_t bendDown;
    std::int32_t drift;
    std::int32_t tuningMode;
    char tuning[AM_VoiceCircuitParameters::kTuningNameBytes];
    float tuningTable[kKeys];
    std::int32_t transpose;
    float fineTune;
    float voiceDetune[kMaxVoices];
    std::int32_t firstSource;
    note_scheduler* scheduler;
    std::int32_t maxVoices;
    std::int32_t voiceStride;  // bytes between two voices' data of the children
    std::int32_t continuousEnv;
    std::int32_t priority;
    const float* glideTable;
    std::int32_t glideTableCount;
    std::int32_t multiCore;
    std::int32_t internalNote;
    std::int32_t internalVelocity;
    std::int32_t modWheelSource;
    std::uint8_t keyPressed[AM_VoiceCircuitParameters::kKeyPressedBytes];
    std::int32_t quantizeKeys;
  };

  // The circuit's state behind its chunk position in the data block.
  struct Data {
    float keyPressure[kKeys];
    float channelPressure;
    std::int32_t sustain;
    std::uint8_t heldCounts[kKeys];  // over all channels
    std::int32_t notesActive;
    float alternateSign;
    std::int32_t playingCount;
    voiceData voices[kMaxVoices];
  };

  // Per MIDI channel.
  struct ChannelState {
    std::int32_t sustain = 0;
    std::uint16_t deferredOffs[kKeys] = {};
    std::uint16_t held[kKeys] = {};
    float controllers[4] = {};  // mod wheel, pitch bend, "CtrlA", "CtrlB"
    float slopes[4] = {};       // their smoothing slopes
    float polyPressure[kKeys] = {};
    float lastGlideA = 60.f;
    float lastGlideB = 60.f;
    std::int32_t lastVoice = 0;
    std::int32_t legatoVoice = -1;
  };

  // The voice analysis: per state the count and the oldest and newest first voice of a
  // cluster; state 2 holds the holding candidate.
  struct VoiceAnalysis {
    std::int32_t count[8] = {};
    voiceData* oldest[8] = {};
    voiceData* newest[8] = {};
  };

  explicit AM_VoiceCircuit(AM_AudioMan* engine, const char* name = "VCC: VoiceCircuit");
  ~AM_VoiceCircuit() override;

  // Messages 82 and 83 from another circuit, 89 after a state was read; then the circuit's.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // Refuses a child that needs more channels than the circuit has (printed on standard output).
  void add(AM_AudioObject* child) override;
  std::int32_t getDataBlockSize() override;
  std::int32_t getParameterStructSize() override;
  // Places the voice records, initialises the voices, the tuning table and the scheduler.
  void setupProcessRecord(AM_ProcessInfo* info) override;
  // [any] Own parameters (the table of AM_VoiceCircuitParameters), then the circuit's.
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  void* getParameterData(std::int32_t localIndex) override;
  void parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) override;
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  // [any] Asks for a reset before the audio thread's next chunk or event.
  void reset() override;
  void getModSourceInfo(std::int32_t n, ModSourceName& entry) override;
  void printDiagnostics(void* data) override;
  // [audio] The engine's MIDI chain: handleMidiEvent(type, id, value1, value2, time, -1).
  void handleMidiEvent(const AM_MidiEvent& event, std::int32_t source) override;
  // [audio] Gate events of the circuit's voices keep the active gate mask and the notes-active
  // messages.
  void handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) override;

  // Configuration, before the engine builds its parameter table [host].
  std::int32_t setFullConfiguration();
  void setConstantSourceConfiguration(bool reduce);
  std::int32_t setThreeModeConfiguration();
  void setContinuousEnvelopeSwitch(bool on);
  void setVoiceCountSwitch(bool on);
  // A custom list of mode names (copied); an empty list removes it.
  void setModeNames(const ValueName* names, std::int32_t count);
  // Per-voice glide-time factors (copied), taken over at the next reset.
  void setGlideTimeTable(const float* table, std::int32_t count);

  // [audio] Event intake: types 0 note, 2 pitch bend, 3 mod wheel, 4 pressure, 6 all notes
  // off, 8 sustain pedal, 16 and 17 the assigned controllers; x and value as the engine's
  // events carry them (keys, velocities 0 to 127, controller values 0 to 1).
  void handleMidiEvent(std::int32_t type, std::int32_t channel, float x, float value,
                       std::int32_t time, std::int32_t tag);
  void notifyNotesActive(bool active);
  // [any]
  std::uint32_t getActiveGateMask() const {
    return mActiveGateMask.load(std::memory_order_acquire);
  }

  // [audio] Note history and held counts.
  void recordNoteOn(std::int32_t channel, float key, float velocity);
  void removeNoteRecord(NoteHistoryRecord& record);
  void recordNoteOff(std::int32_t channel, float key);
  void updateKeyPressedMap();
  void compactNoteHistory();

  // [audio] Pitch (semitones on the MIDI key scale, 12 added).
  float getTunedPitch(std::int32_t key, std::int32_t voice, std::int32_t channel);
  float getPitchInterval(std::int32_t semitones, std::int32_t voice, bool useKeyB);

  // [audio] Counts, from the play settings the audio thread has taken over.
  std::int32_t getMaxVoiceClusters();
  std::int32_t getActiveClusterCount();
  std::int32_t getStackSize();
  std::int32_t getVoiceCount();
  bool isMonoMode() const;
  bool isPolyMode() const;

  // [audio] Voice allocation and stealing.
  NoteHistoryRecord* findPriorityNote(std::int32_t channel, std::int32_t& count);
  void checkVoiceKeyHeld(std::int32_t voice);
  void analyseVoices();
  std::int32_t findNearestPlayingVoice(float key);
  voiceData* findVoiceToSteal(float key);
  voiceData* findMonoVoice(std::int32_t channel);
  bool findHeldRangeFromHistory(std::int32_t channel, std::int32_t& low, std::int32_t& high);
  bool findHeldRange(std::int32_t channel, std::int32_t& low, std::int32_t& high);
  bool returnToHeldNote(std::int32_t channel, float key, std::int32_t time);
  void fastReleaseOldest(float key);
  void dispatchNote(std::int32_t channel, float key, float velocity, std::int32_t time,
                    std::int32_t tag);

  // [audio] The circuit's own in-objects around one voice's run of the children.
  bool beginVoiceChildren(std::int32_t offset, std::int32_t count, AM_ProcessInfo* info);

  // Whether the circuit may render its voices side by side (on by default): from the first child
  // that offers it (AM_VoiceBatchStage) on, when every later child that runs offers it too, each
  // such child prepares the voices in their turns and renders them together after the last.
  // The sound is the same either way; tests compare the two. [any], taken at the next chunk.
  void setVoiceBatching(bool on) { mVoiceBatching.store(on, std::memory_order_relaxed); }
  void endVoiceChildren(AM_ProcessInfo* info);

  // Inspection (tests, diagnostics). The voice records and channel state belong to the audio
  // thread; read them only while it is not rendering.
  voiceData& voice(std::int32_t v);
  Data* data() const;
  Parameters* parameters() const;
  ChannelState& channelState(std::int32_t channel) { return mChannels[channel & 15]; }
  const NoteHistoryRecord* noteHistory() const { return mHistory; }
  std::int32_t historyIndex() const { return mHistoryIndex; }
  const VoiceAnalysis& analysis() const { return mAnalysis; }
  note_scheduler& scheduler() { return mScheduler; }
  AM_VoiceNotices& notices() { return mNotices; }
  std::int32_t playMode() const { return mPlayMode; }
  std::int32_t maxVoices() const { return mMaxVoices; }
  std::int32_t ownParameterBase() const { return mOwnBase; }
  std::int32_t ownParameterCount() const { return mOwnCount; }
  std::uint32_t ageCounter() const { return mAgeCounter; }
  bool hasTuningClient() const { return mTuningClient; }
  // [any] The values of "rMW", "mMW", "rPW", "mPW".
  float controllerParameter(std::int32_t which) const;

 private:
  // The play settings the audio thread works with.
  struct Settings {
    std::int32_t voices = -1000;
    std::int32_t stack = -1000;
    std::int32_t mode = -1000;
    std::int32_t priority = -1000;
  };

  static void voiceProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                             AM_ProcessInfo* info);
  void processChunk(std::int32_t offset, std::int32_t count, CircuitEntry* ownEntry,
                    AM_ProcessInfo* info);

  // Own index of a local index, or -1 for the circuit base's.
  std::int32_t ownIndexOf(std::int32_t localIndex) const;
  std::int32_t baseIndexOf(std::int32_t localIndex) const;
  void setOwnCount(std::int32_t count);
  void setSourceCount(std::int32_t count);
  // Work the audio thread takes over at its next chunk or event.
  void takePendingWork(AM_ProcessInfo* info);
  // The reset (prepare): idle voices, cleared history, scheduler and notes-active flag. With
  // keepFading the voices whose fast release a change of the play settings just started finish
  // their fade.
  void applyReset(bool freshStart, bool keepFading);
  void applySettingChanges(AM_ProcessInfo* info, bool force);
  std::int32_t derivePlayMode(std::int32_t modeValue) const;
  // [any] An event of the internal note and controller parameters, into the engine's intake.
  void sendInternalEvent(std::int32_t type, float x, float value);
  void sendDeferredNoteOffs(std::int32_t channel, std::int32_t time);
  void allNotesOff(std::int32_t channel, std::int32_t time);
  void handleNote(std::int32_t channel, float x, float value, std::int32_t time, std::int32_t tag);
  void onStateRead(std::int32_t revision);
  void sendMessage(std::int32_t code);

  // Voice helpers.
  void releaseCluster(voiceData& first);
  void releaseVoice(voiceData& v);
  void advanceState(voiceData& v);
  void scheduleNoteOn(voiceData& v, std::int32_t channel, std::int32_t member, float keyA,
                      float keyB, float velocity, std::int32_t time);
  void sendGate(std::int32_t voice, std::int32_t gate, float level, float pitch,
                AM_ProcessInfo* info);
  void startFastRelease(voiceData& v, float step, std::int32_t countdown, AM_ProcessInfo* info);
  void startNormalRelease(voiceData& v, AM_ProcessInfo* info);
  void startNote(voiceData& v, float pitchA, float pitchB, float velocity, std::int32_t& newCurrent,
                 AM_ProcessInfo* info);
  // The voice's event at e chunks into the chunk, with the spans before and after it.
  void handleVoiceEvent(voiceData& v, std::int32_t& remaining, std::int32_t& position,
                        std::int32_t e, std::int32_t& newCurrent, std::int32_t current,
                        AM_ProcessInfo* info);
  // The prepared spans rendered and handed on by the children from batchStart on.
  void finishBatch(AM_ProcessInfo* info);
  // Sources, in-objects, matrix slots, release countdown and the children for one span.
  void renderSpan(voiceData& v, std::int32_t position, std::int32_t count, bool idle,
                  std::int32_t current, AM_ProcessInfo* info);
  void fillSources(voiceData& v, std::int32_t offset, std::int32_t count, bool idle,
                   AM_ProcessInfo* info);
  // fillSources for a span of kCount units (0: of spanCount units).
  template <std::int32_t kCount>
  void fillSourcesOf(voiceData& v, std::int32_t offset, std::int32_t spanCount, bool idle,
                     AM_ProcessInfo* info);
  // The rows fillSourcesOf fills with a voice's values of the later modules' sources, for the
  // chunk (the rows and the usage words stay through it; worked out again when they change).
  void planLaterFills(const AM_ProcessInfo& info);
  // What every voice's sources take from the circuit's parameters and the render record, for the
  // chunk.
  void takeSourceTerms(const AM_ProcessInfo& info);
  void smoothControllers(voiceData& v, std::int32_t offset, std::int32_t count,
                         AM_ProcessInfo* info);
  bool voicePlaysKey(const voiceData& v, std::int32_t channel, std::int32_t key) const;
  float* sourceRow(AM_ProcessInfo* info, std::int32_t source) const;
  float retuning(std::int32_t note, std::int32_t channel);
  std::int32_t heldCount(std::int32_t channel, float key) const;
  std::int32_t clusterLimit();

  // Configuration.
  std::int32_t mOwnBase = 0;
  std::int32_t mOwnCount = AM_VoiceCircuitParameters::kFullCount;
  std::int32_t mMaxVoices = kMaxVoices;
  bool mVoiceCountSwitch = false;
  bool mContinuousEnvSwitch = false;
  bool mThreeModes = false;
  bool mConstantSource = false;
  std::vector<ValueName> mModeNames;
  std::vector<float> mGlideTable;  // installed, before engage
  // Taken over at the last reset; only the first entries are ever read (voice index modulo the
  // table's count).
  float mGlideTableUsed[kMaxVoices] = {};

  // Audio-thread state.
  ChannelState mChannels[kChannels];
  NoteHistoryRecord mHistory[kHistorySize];
  std::int32_t mHistoryIndex = 0;
  std::uint32_t mAgeCounter = 0;
  Settings mSeen;
  std::int32_t mPlayMode = kPoly;
  VoiceAnalysis mAnalysis;

  // Shared with other threads.
  float mControllerParameters[4] = {};  // "rMW", "mMW", "rPW", "mPW"
  std::atomic<std::uint32_t> mActiveGateMask{0};
  std::atomic<bool> mNotesActive{false};
  std::atomic<bool> mOtherCircuitHasNotes{false};
  std::atomic<bool> mResetRequested{false};
  std::atomic<bool> mFreshStartRequested{false};

  // Side-by-side rendering of the chunk: where it starts in the process order, and the spans
  // prepared so far (voice, position, count and the order positions of the children that ran).
  struct BatchSpan {
    std::int32_t voice = 0;
    std::int32_t position = 0;
    std::int32_t count = 0;
    std::uint64_t children = 0;
  };
  std::atomic<bool> mVoiceBatching{true};
  // What the chunk's voices all ask of the child at a position of the process order, worked
  // out again only when the order or the modules change (never inside a chunk):
  // its entry (null: none runs there), whether a voice that plays nothing runs it (it has
  // sources), its side-by-side stage, whether it is a circuit, whether it publishes rows and,
  // for a module that publishes its sources, the rows they are in (those the engine has).
  struct ChildPlan {
    CircuitEntry* entry = nullptr;
    AM_VoiceBatchStage* stage = nullptr;
    bool hasSources = false;
    bool circuit = false;
    bool publishes = false;
    bool publishesAllRows = false;
    std::int32_t firstRow = 0;
    std::int32_t rows = 0;
  };
  static constexpr std::int32_t kPlannedChildren = 64;
  ChildPlan planChild(const CircuitProcessList& list, std::int32_t k,
                      const AM_ProcessInfo& info) const;
  void planChildren(const CircuitProcessList& list, std::int32_t planned,
                    const AM_ProcessInfo& info);
  // How a span runs the child at a position: not at all (switched off and not fading), nothing
  // called (switched on without a procedure: only its rows are published), its procedure, the
  // bypass fade, as a circuit, or prepared as a side-by-side stage.
  enum class ChildCall : std::uint8_t { kSkip, kNothing, kProcedure, kCrossfade, kCircuit, kStage };
  ChildCall childCall(const ChildPlan& child, const CircuitEntry& run, std::int32_t k) const;
  // In one pass over the process order, for the chunk: the plans kept or taken again, each
  // planned child's entry copied as it is now with how the spans call it, and the position from
  // which the children render the voices side by side (mBatchStart; -1: voice by voice, always
  // so unless sideBySide, two or more voices sounding).
  void takeChildRuns(const AM_ProcessInfo& info, bool sideBySide);

  ChildPlan mChildPlans[kPlannedChildren];
  // What the plans were taken from, so that a chunk whose process order, entries, modules and
  // rows are those of the last chunk keeps them (a host's 16-frame blocks run four chunks where
  // 64-frame blocks run one): the list (null: plan again), its order and the entries' modules.
  const CircuitProcessList* mPlannedList = nullptr;
  const CircuitEntry* mPlannedEntries = nullptr;
  std::int32_t mPlannedCount = 0;
  std::int32_t mPlannedRowCount = 0;
  std::int32_t mPlannedOrder[kPlannedChildren] = {};
  const AM_AudioObject* mPlannedModules[kPlannedChildren] = {};
  // Per planned position, for the chunk: the entry as copied for a run (copyEntryForRun) and how
  // the spans call it. Only the audio thread writes an entry while it renders, at the chunk's
  // start and in the current voice's span (which updates these copies too), so every span copies
  // these instead of the entries; a procedure a setter replaces meanwhile runs from the next chunk.
  CircuitEntry mChildRuns[kPlannedChildren];
  ChildCall mChildCalls[kPlannedChildren] = {};
  // Whether the chunk's spans apply matrix slots and in-objects of the circuit (they cannot change
  // inside a chunk).
  bool mChunkMatrixSlots = false;
  bool mChunkModulated = false;
  // The children (bit k: position k of the process order) called in this chunk so far.
  std::uint64_t mChildrenCalled = 0;
  std::int32_t mBatchStart = -1;
  BatchSpan mBatchSpans[2 * kMaxVoices + 2];
  std::int32_t mBatchSpanCount = 0;

  // The chunk's later sources in use and their rows (planLaterFills), and what they were taken
  // from: the sources (bit n for source n), the modulation buffers and their row count.
  struct LaterFill {
    std::int32_t source = 0;
    float* row = nullptr;
  };
  LaterFill mLaterFills[64];
  std::int32_t mLaterFillCount = 0;
  std::uint64_t mLaterFillMask = 0;
  const float* mLaterFillBuffers = nullptr;
  std::int32_t mLaterFillRowCount = 0;

  // What every voice's sources take from the circuit's parameters and the render record
  // (takeSourceTerms), read once per chunk: nothing on the audio thread changes them inside one
  // (the circuit's in-objects restore what they wrote before the next voice's sources), and a
  // setter's change counts from the next chunk.
  struct SourceTerms {
    std::int32_t firstOwn = 0;          // the own sources' first index ("firstSource")
    std::int32_t ownSources = 0;        // how many of the eight the circuit has
    float* ownRows = nullptr;           // their first row when every one of them exists
    bool ownPublished = false;          // and their current values and voice slots exist too
    std::int32_t firstLater = 0;        // the later modules' first source
    std::int32_t laterEnd = 0;          // past the last one with a current value (0: none)
    std::int32_t sources = 0;           // the engine's sources with a voice slot
    std::int32_t controllerRow = 0;     // "ModWheel", then "PitchWheel", "CtrlA", "CtrlB"
    float* controllerRows[4] = {};      // their rows (null: the engine has none)
    float* controllerValues = nullptr;  // the current values when all four rows exist
    bool controllersExist = false;      // the four rows and their current values
    float bendUp = 0.f;                 // KeyFollow per wheel unit, wheel up and down
    float bendDown = 0.f;
    float fine = 0.f;      // "Fine Tune" in KeyFollow units
    float keep = 0.f;      // 1 - "Glide Range" / 100
    float glide = 0.f;     // "Glide" / 100
    float glideSum = 0.f;  // ("Glide 2" + "Glide") / 100
    std::int32_t glideMode = 0;
    std::int32_t smoothing = 0;  // the render record's controller smoothing
    float pressureLimit = 0.f;   // the pressure's largest step per value
  };
  SourceTerms mTerms;
  // What mTerms were taken from (takeSourceTerms keeps them while these stay).
  bool mTermsTaken = false;
  std::uint32_t mTermsChanges = 0;
  const AM_ProcessInfo* mTermsInfo = nullptr;
  std::int32_t mTermsRowCount = 0;
  const float* mTermsBuffers = nullptr;
  const float* mTermsRowValues = nullptr;
  std::int32_t mTermsSourceCount = 0;
  std::int32_t mTermsOwnCount = 0;

  AM_VoiceNotices mNotices;  // before the scheduler, which reports into it
  note_scheduler mScheduler{&mNotices};
  AM_Platform::TuningSource* mTuning = nullptr;  // the service the client is registered with
  bool mTuningClient = false;
};
