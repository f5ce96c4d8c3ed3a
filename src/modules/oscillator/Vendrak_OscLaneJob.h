#pragma once
// Vendrak_OscLaneJob: the chunk of several voices of the oscillator block computed side by side,
// one voice per lane of a vector (4 lanes on the SSE2 baseline, 8 with AVX2), as the voice-lane
// loop (Vendrak_OscLaneKernel.h) takes it. The voices share the block's set-up and plan and the
// length of their span, so every selector, switch and constant is the same in all lanes; what
// differs per voice (the key, the ramps, the controls, every state) is a lane.
//
// The loop performs, lane by lane, the operations the per-voice loop performs for the voice's
// lanes 0 and 1 (the ones that sound), in the same order, so each voice comes out as the
// per-voice loop would give it; it writes the voice's state back and its decimated output into
// the voice's buffer (Vendrak_OscVoice::decimated).
//
//   Vendrak_OscLaneJob job;            // filled by Vendrak_OscLanes from deferred renderers
//   VendrakOsc::lanes::renderAvx2(job);
//
// Thread: [audio].
#include <cstdint>

#include "Vendrak_OscChunkSetup.h"
#include "Vendrak_OscVoice.h"

// The loop's work space (the block keeps one): per lane, the bus, the noise and stepped sources
// of the span, the output at the internal rate.
struct alignas(32) Vendrak_OscLaneScratch {
  static constexpr std::int32_t kLanes = 8;
  float bus[80][kLanes];
  float noise[2][64][kLanes];  // white, pink by frame
  float stepped[Vendrak_OscChunkSetup::kSteppedCount][16][kLanes];
  float out[2][256][kLanes];  // left, right by internal sample
};

struct Vendrak_OscLaneJob {
  static constexpr std::int32_t kMaxLanes = Vendrak_OscLaneScratch::kLanes;
  static constexpr std::int32_t kControls = Vendrak_OscChunkSetup::kRampedCount + 1;

  std::int32_t lanes =
      0;  // voices (1 .. the vector's lanes); the vector's other lanes repeat lane 0
  std::int32_t units = 0;  // the span's 16-frame units
  const Vendrak_OscChunkSetup* setup = nullptr;
  Vendrak_OscChunkSetup::Plan plan{};
  bool fallback = false;  // filter coefficients by the direct formula
  float dcPole = 0.f;
  std::int32_t controlBus[kControls] = {};  // bus source of each control
  // The controls a sample may read (bit c: control c; any source some per-sample part is
  // patched to): the others take a unit's steps at once.
  std::uint32_t controlsRead = 0;
  // Per oscillator lane: the cycle every voice's table lies in (its copies by offset).
  const float* tableBase[2] = {nullptr, nullptr};
  // Output channel c is 0 in every voice (nothing patched to it, its DC blocker and decimator at
  // rest): it is not computed.
  bool silent[2] = {false, false};
  // Output channel 1 is channel 0 in every voice (the same sources, and its DC blocker and
  // decimators hold the same bits as channel 0's): it is copied, not computed.
  bool mirrored = false;

  // Per voice.
  Vendrak_OscVoice* voice[kMaxLanes] = {};
  bool reset[kMaxLanes] = {};
  std::int32_t firstFrame[kMaxLanes] = {};                  // of the span in the chunk
  std::int32_t tableOffset[kMaxLanes][2] = {};              // floats from tableBase
  const float (*controlTarget[kMaxLanes])[kControls] = {};  // per unit
  const float (*sequencerValue[kMaxLanes])[4] = {};         // per unit, per active output
  const float (*stepped[kMaxLanes])[16] = {};               // per stepped source
  float capturedCutoff[kMaxLanes] = {};                     // filter lane 0's, in and out
  float capturedCoefficient[kMaxLanes] = {};

  Vendrak_OscLaneScratch* scratch = nullptr;
};

namespace VendrakOsc::lanes {

// The job's samples, state and decimated output: 4 lanes at a time on the SSE2 baseline, 8 with
// AVX2 and FMA (the processor must have them). job.lanes must not exceed the width.
void renderSse2(Vendrak_OscLaneJob& job);
void renderAvx2(Vendrak_OscLaneJob& job);
inline constexpr std::int32_t kSse2Width = 4;
inline constexpr std::int32_t kAvx2Width = 8;

// The variants, by oversampling and parts (bit 0 the oscillators, bit 1 the filter); the files
// Vendrak_OscKernelLanes*.cpp define them.
void renderSse2Os2(Vendrak_OscLaneJob& job, std::int32_t parts);
void renderSse2Os4(Vendrak_OscLaneJob& job, std::int32_t parts);
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2,fma")]]
#endif
void renderAvx2Os2(Vendrak_OscLaneJob& job, std::int32_t parts);
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2,fma")]]
#endif
void renderAvx2Os4(Vendrak_OscLaneJob& job, std::int32_t parts);

}  // namespace VendrakOsc::lanes
