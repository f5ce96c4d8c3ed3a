#pragma once
// AM_SimpleVoiceMixer: the per-voice module that mixes each voice of the voice circuit into the
// circuit's stereo output. Per voice and chunk it takes the voice's signal from its input
// channel, gives it the amplitude of a modulation source (the "VCA" list source, an envelope in
// practice, deepened by "ModSrc" times "ModDpt"), places it with an equal-power pan law
// ("Pan" plus "PanSrc" times "PanDpt") and adds it into two output channels; the input channel
// is left silent for the next voice. It tells the voice circuit that a voice has ended (process
// flag 0x20) once the VCA source reports it inactive, and fades a voice out over 448 frames when
// the circuit releases it at once (gate value 2).
//
//   auto* vca1 = new AM_SimpleVoiceMixer(engine, "VCA1: VoiceMix1");
//   auto* vca2 = new AM_SimpleVoiceMixer(engine, "VCA2: VoiceMix2");
//   vca2->linkPrimary(1, vca1);          // reads the channel after vca1's, follows its "AttS"
//   vca1->setPanDepthIsPosition(true);
//   voiceCircuit->add(vca1);
//   voiceCircuit->add(vca2);
//
// Units: procedure offsets and counts in 16-frame units; channels of 64 frames per chunk;
// modulation values one per 4 frames; "Pan" and the depths in percent, "Volume" 0 to 100.
//
// Thread: construction and linking on the thread that builds the engine [host]; the
// procedures and the gate handler on the audio thread [audio]; parameter access [any], with
// values read once per call through atomic loads. reset [any] only marks the voices: each
// voice takes the reset over at its next procedure call on the audio thread.
#include <atomic>
#include <cstdint>
#include <optional>

#include "AM_AudioObject.h"
#include "AM_ChunkSpan.h"
#include "AM_ResetHandover.h"
#include "AM_VoiceBatchStage.h"

class AM_SimpleVoiceMixer : public AM_AudioObject, public AM_VoiceBatchStage {
 public:
  static constexpr std::int32_t kParameterCount = 9;
  // A fast fade lasts this many 16-frame units (448 frames).
  static constexpr std::int32_t kFadeUnits = 28;

  // The parameter block, 32-bit words in order.
  struct Parameters {
    float pan;               // 0 "Pan"
    float volume;            // 1 "Vol"
    std::int32_t gate;       // 2 "Gate" (no procedure reads it)
    std::int32_t vca;        // 3 "VCA": a position in the list sources
    std::int32_t modSource;  // 4 "ModSrc"
    float modDepth;          // 5 "ModDpt"
    std::int32_t panSource;  // 6 "PanSrc"
    float panDepth;          // 7 "PanDpt"
    std::int32_t outputChannel;
    std::int32_t channelNeed;
    std::int32_t inputOffset;
    std::int32_t attackSmooth;  // 8 "AttS"
    std::int32_t panDepthIsPosition;
  };

  // One voice's state (the data block; the voice circuit keeps one per voice).
  struct Voice {
    std::int32_t startPending;
    float gainLeft;
    float gainRight;
    float amplitude;
    std::int32_t fadeCounter;  // 16-frame units; nonzero while a fast fade runs
    float fadeGain;
    float attackRamp;
    alignas(16) float fadedVca[16];
    std::uint32_t resetTaken;  // the mixer's resets this voice has taken over
    // A span's mix, worked out in the voice's turn and applied to its signal later: the gain of
    // every frame of the chunk into the left and right output, the chunk's channel buffers (the
    // same record's, which stays in place through the chunk), the units held.
    alignas(16) float mixGain[2][64];
    float* mixInput[2];
    float* mixOutput[2];
    std::uint8_t mixUnits;
  };

  // name: "ID: Display Name", as in "VCA1: VoiceMix1".
  AM_SimpleVoiceMixer(AM_AudioMan* engine, const char* name);
  ~AM_SimpleVoiceMixer() override;

  std::int32_t getDataBlockSize() override;
  std::int32_t getParameterStructSize() override;
  // [any]
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  // [any] "Gate", "VCA" and "ModSrc" stored as whole numbers (halves away from zero).
  void parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) override;
  // mixStereoVoice with mode 2, otherwise mixMonoVoice.
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  // [any] Every voice starts afresh at its next call.
  void reset() override;
  // Start pending in voice 0 (copied into every voice), the fixed words of the parameter block.
  void setupProcessRecord(AM_ProcessInfo* info) override;
  // [audio] Gate value 1 starts the voice at its next call; 2 starts a fast fade.
  void handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) override;

  // [audio] The voice circuit's voices side by side: prepareVoice does all a procedure call does
  // but touch the channels (the voice's gains, its end), finishVoice mixes the span's signal
  // with those gains.
  AM_VoiceBatchStage* voiceBatchStage() override { return this; }
  void prepareVoice(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                    AM_ProcessInfo& info) override;
  void renderPrepared(AM_ProcessInfo& info) override { (void)info; }
  void finishVoice(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                   AM_ProcessInfo& info) override;

  // Makes this a secondary mixer: its input is offset from the one the circuit assigns, and it
  // follows the primary's "AttS".
  void linkPrimary(std::int32_t inputOffset, AM_SimpleVoiceMixer* primary);
  bool isPrimary() const { return mPrimary == nullptr; }
  void* getPrimaryParameterBlock() const;
  // [audio] The "AttS" word of the primary's parameter block, or of its own.
  std::int32_t getAttackSmoothing() const;
  // With the switch on and "PanSrc" 0, "PanDpt" is the pan position.
  void setPanDepthIsPosition(bool on) { mPanDepthIsPosition = on; }
  // 2 stereo, any other value mono.
  void setMode(std::int32_t mode) { mMode = mode; }
  std::int32_t mode() const { return mMode; }
  void setOutputChannel(std::int32_t channel) { mOutputChannelWord = channel; }

  // The data block of a voice, or null.
  Voice* voiceBlock(std::int32_t voice);

  static void mixMonoVoice(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                           AM_ProcessInfo* info);
  static void mixStereoVoice(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                             AM_ProcessInfo* info);

 private:
  static void mixVoice(std::int32_t offset, std::int32_t count, CircuitEntry* entry,
                       AM_ProcessInfo* info, bool stereo);
  // The span's gains into the voice's data (mixGain, the channels, mixUnits); false when there is
  // nothing to mix (no voice, an empty span, a channel the engine lacks).
  static bool prepareMix(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                         AM_ProcessInfo& info, bool stereo);
  // prepareMix for spans of kUnits units (whose length the compiler then knows: a whole chunk,
  // or the one or two units of a host's 16- or 32-frame block), or of any length (0); applyMix
  // likewise.
  template <std::int32_t kUnits>
  static bool prepareMixOf(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                           AM_ProcessInfo& info, bool stereo);
  // The prepared span's signal into the outputs, its input left silent; with wide, a mono voice
  // eight frames at a time (x86-64-v3).
  static void applyMix(const AM_ChunkSpan& span, Voice& voice, bool wide);
  template <std::int32_t kUnits>
  static void applyMixOf(const AM_ChunkSpan& span, Voice& voice, bool wide);

  // What a call derives from the parameter block and the engine's channels alone (not from a
  // voice's rows): the audio thread keeps it from the mixer's previous call in a chunk while the
  // circuit says the block holds what it held then (k_entryParametersKept).
  struct Derived {
    bool valid = false;
    bool stereo = false;
    std::uint8_t inputChannel = 0;  // the entry's
    bool fixedPosition = false;     // the pan position follows no source: the targets hold
    bool channelsExist = false;
    // The chunk's input (left, right) and output buffers, while channelsExist.
    float* input[2] = {};
    float* output[2] = {};
    float pan = 0.f;
    float panDepth = 0.f;
    std::int32_t panSource = 0;
    float level = 0.f;
    float targetLeft = 0.f;
    float targetRight = 0.f;
    std::int32_t source = 0;
    std::int32_t modSource = 0;
    float modDepth = 0.f;
    std::int32_t outputChannel = 0;
    std::int32_t inputOffset = 0;
  };
  static Derived derive(const Parameters& p, const AM_ProcessInfo& info, bool stereo,
                        std::uint8_t inputChannel);

  Derived mDerived;
  // The processor runs x86-64-v3 code and TROMMELUX_SIMD does not rule it out (taken at set-up).
  bool mWideMix = false;
  std::int32_t mMode = 1;
  std::int32_t mOutputChannelWord = 0;
  std::int32_t mInputOffset = 0;
  bool mPanDepthIsPosition = false;
  AM_SimpleVoiceMixer* mPrimary = nullptr;
  AM_ResetHandover mReset;
};
