#pragma once
// Half-band resamplers for stereo signals: a 2x upsampler and 2x and 4x decimators, built from
// polyphase IIR all-pass chains. A module that runs at twice or four times the host rate
// upsamples (or renders) at the higher rate and decimates back:
//
//   alignas(16) float oversampled[64 * 4];       // 64 vectors = 128 frames at 2x
//   PolyphaseState up{}, down{};                  // zero = reset; one pair per voice or module
//   polyphaseUpsample2x(oversampled, inLeft, inRight, frames, &up);
//   ... work on 2 * frames frames at twice the rate ...
//   polyphaseDownsample2x(outLeft, outRight, oversampled, frames, &down);
//
// Oversampled layout: one interleaved buffer of 4-float vectors; each vector holds two
// consecutive stereo frames, (left, right) of the earlier frame in lanes 0-1 and of the later
// frame in lanes 2-3. "frames" always counts frames at the lower rate, so a 2x buffer holds
// `frames` vectors (4 * frames floats) and a 4x buffer 2 * frames vectors. Buffers should be
// 16-byte aligned; the decimators check, and a misaligned buffer is still processed correctly
// (through unaligned loads) and reported once in the log as "ALERT: bad memory alignment".
// Frame counts of 0 or below do nothing; any positive count works, one call of n frames
// giving what n calls of one frame give.
//
// The filter state belongs to the caller so that each voice or module keeps its own; reset it
// by filling it with zeros (PolyphaseState{}). The decimators may overwrite their input buffer.
// Thread: [audio] (or any thread that owns the state and buffers); nothing allocates, locks or
// throws.
#include "AM_Vec4.h"

struct PolyphaseState {
  AM_Vec4 previousInput;   // the chain's last input
  AM_Vec4 stageOutput[6];  // each all-pass stage's last output (the upsampler uses two)
};

// wide: run the copy of the loops built for x86-64-v3 processors (only where
// AM_Platform::vectorLevel() answered kAvx2, taken at set-up); the same samples either way.

// Writes `frames` vectors (2 * frames frames at twice the rate) to `out`.
void polyphaseUpsample2x(float* out, const float* left, const float* right, int frames,
                         PolyphaseState* state, bool wide = false);

// `in` holds `frames` vectors at twice the rate (what it holds afterwards is unspecified);
// writes `frames` frames to each output.
void polyphaseDownsample2x(float* left, float* right, float* in, int frames, PolyphaseState* state,
                           bool wide = false);

// `in` holds 2 * frames vectors at four times the rate and is overwritten; `first` is the state
// of the 4x-to-2x stage, `second` that of the 2x-to-1x stage.
void polyphaseDownsample4x(float* left, float* right, float* in, int frames, PolyphaseState* second,
                           PolyphaseState* first, bool wide = false);

// The decimators' common core, in place over `count` vectors: the six-stage all-pass chain per
// path, then each vector's path-A lanes summed with the previous vector's path-B lanes. The
// result still carries the factor 2 that the decimators take out.
void halfbandAllpassChain(float* data, int count, PolyphaseState* state);

// Tests only: report the next misaligned buffer again.
void resetPolyphaseAlignmentReportForTesting();
