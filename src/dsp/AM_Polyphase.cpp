#include "AM_Polyphase.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "AM_DebugLog.h"

namespace {

// Coefficients per stage: lanes 0-1 path A, lanes 2-3 path B.
alignas(16) constexpr float kUpsamplerCoefficients[2][4] = {
    {0.120732121f, 0.120732121f, 0.390362173f, 0.390362173f},
    {0.663202047f, 0.663202047f, 0.890786827f, 0.890786827f},
};
alignas(16) constexpr float kDecimatorCoefficients[6][4] = {
    {0.0366815031f, 0.0366815031f, 0.136547625f, 0.136547625f},
    {0.274631768f, 0.274631768f, 0.423138618f, 0.423138618f},
    {0.561098993f, 0.561098993f, 0.677540064f, 0.677540064f},
    {0.769741833f, 0.769741833f, 0.839889646f, 0.839889646f},
    {0.89226079f, 0.89226079f, 0.931541979f, 0.931541979f},
    {0.962094545f, 0.962094545f, 0.987816393f, 0.987816393f},
};

template <bool kAligned>
AM_Vec4 loadVector(const float* p) {
  return kAligned ? AM_Vec4::load(p) : AM_Vec4::loadUnaligned(p);
}
template <bool kAligned>
void storeVector(AM_Vec4 v, float* p) {
  if constexpr (kAligned)
    v.store(p);
  else
    v.storeUnaligned(p);
}

bool isAligned(const float* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; }

// A misaligned buffer is a fault of the caller's set-up that would repeat every chunk: say it
// once, then keep working.
std::atomic<bool> gMisalignmentReported{false};

bool checkAlignment(const float* p) {
  if (isAligned(p)) return true;
  if (!gMisalignmentReported.exchange(true, std::memory_order_relaxed))
    AM_STD::debugPrintf("ALERT: bad memory alignment");
  return false;
}

// A cascade of first-order all-pass sections, y = (x - y') a + x', where each section's previous
// input is the previous output of the section before it. The state lives in registers for the
// length of one call.
template <int kStages>
struct AllpassCascade {
  AM_Vec4 a[kStages];
  AM_Vec4 previousInput;
  AM_Vec4 previousOutput[kStages];

  AllpassCascade(const float (&coefficients)[kStages][4], const PolyphaseState& state)
      : previousInput(state.previousInput) {
    for (int k = 0; k < kStages; ++k) {
      a[k] = AM_Vec4::load(coefficients[k]);
      previousOutput[k] = state.stageOutput[k];
    }
  }
  void saveTo(PolyphaseState& state) const {
    state.previousInput = previousInput;
    for (int k = 0; k < kStages; ++k) state.stageOutput[k] = previousOutput[k];
  }
  AM_Vec4 step(AM_Vec4 x) {
    AM_Vec4 xPrevious = previousInput;
    previousInput = x;
    for (int k = 0; k < kStages; ++k) {
      const AM_Vec4 y = (x - previousOutput[k]) * a[k] + xPrevious;
      xPrevious = previousOutput[k];
      previousOutput[k] = y;
      x = y;
    }
    return x;
  }
};

template <bool kAligned>
[[gnu::always_inline]] inline void upsample(float* out, const float* left, const float* right,
                                            std::ptrdiff_t frames, PolyphaseState* state) {
  AllpassCascade<2> chain(kUpsamplerCoefficients, *state);
  // Two frames a step, as the decimator's chain does (below): the second steps from the first's
  // outputs back into the chain's variables.
  const AM_Vec4 a0 = chain.a[0], a1 = chain.a[1];
  AM_Vec4 input = chain.previousInput;
  AM_Vec4 y0 = chain.previousOutput[0], y1 = chain.previousOutput[1];
  std::ptrdiff_t i = 0;
  for (; i + 2 <= frames; i += 2) {
    const AM_Vec4 x0(left[i], right[i], left[i], right[i]);
    const AM_Vec4 z0 = (x0 - y0) * a0 + input;
    const AM_Vec4 z1 = (z0 - y1) * a1 + y0;
    storeVector<kAligned>(z1, out + 4 * i);
    input = AM_Vec4(left[i + 1], right[i + 1], left[i + 1], right[i + 1]);
    y0 = (input - z0) * a0 + x0;
    y1 = (y0 - z1) * a1 + z0;
    storeVector<kAligned>(y1, out + 4 * i + 4);
  }
  chain.previousInput = input;
  chain.previousOutput[0] = y0;
  chain.previousOutput[1] = y1;
  for (; i < frames; ++i)
    storeVector<kAligned>(chain.step(AM_Vec4(left[i], right[i], left[i], right[i])), out + 4 * i);
  chain.saveTo(*state);
}

// The decimator's six-stage cascade, y = (x - y') a + x' as AllpassCascade steps it, with each
// stage's state in a variable of its own: six stages held in an array member stay in memory
// (the compiler does not split an array that long), a load and a store per stage and vector.
// Each vector's result goes to out(i, vector): stored over its input, or straight into the outputs.
template <bool kAligned, class Out>
[[gnu::always_inline]] inline void decimatorChain(float* data, std::ptrdiff_t count,
                                                  PolyphaseState* state, Out out) {
  const AM_Vec4 a0 = AM_Vec4::load(kDecimatorCoefficients[0]);
  const AM_Vec4 a1 = AM_Vec4::load(kDecimatorCoefficients[1]);
  const AM_Vec4 a2 = AM_Vec4::load(kDecimatorCoefficients[2]);
  const AM_Vec4 a3 = AM_Vec4::load(kDecimatorCoefficients[3]);
  const AM_Vec4 a4 = AM_Vec4::load(kDecimatorCoefficients[4]);
  const AM_Vec4 a5 = AM_Vec4::load(kDecimatorCoefficients[5]);
  AM_Vec4 input = state->previousInput;
  AM_Vec4 y0 = state->stageOutput[0], y1 = state->stageOutput[1], y2 = state->stageOutput[2];
  AM_Vec4 y3 = state->stageOutput[3], y4 = state->stageOutput[4], y5 = state->stageOutput[5];
  // One stage: x goes in (and comes out as the stage's output), xPrevious is the stage's
  // previous input and becomes the next stage's.
  auto stage = [](AM_Vec4 & x, AM_Vec4 & xPrevious, AM_Vec4 & output, AM_Vec4 a)
      __attribute__((always_inline)) {
    const AM_Vec4 y = (x - output) * a + xPrevious;
    xPrevious = output;
    output = y;
    x = y;
  };
  // Two vectors a step, the second stepping from the first's outputs (z) back into the states'
  // variables (y): no state is copied from one register into another to make room. Each
  // vector's path A takes the previous vector's path-B output (the one-sample delay between
  // the two paths).
  const auto pass =
      [](AM_Vec4 x, AM_Vec4 output, AM_Vec4 xPrevious, AM_Vec4 a) __attribute__((always_inline)) {
    return (x - output) * a + xPrevious;
  };
  std::ptrdiff_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const AM_Vec4 x0 = loadVector<kAligned>(data + 4 * i);
    const AM_Vec4 z0 = pass(x0, y0, input, a0);
    const AM_Vec4 z1 = pass(z0, y1, y0, a1);
    const AM_Vec4 z2 = pass(z1, y2, y1, a2);
    const AM_Vec4 z3 = pass(z2, y3, y2, a3);
    const AM_Vec4 z4 = pass(z3, y4, y3, a4);
    const AM_Vec4 z5 = pass(z4, y5, y4, a5);
    out(i, z5 + highHalves(y5, y5));
    input = loadVector<kAligned>(data + 4 * i + 4);
    y0 = pass(input, z0, x0, a0);
    y1 = pass(y0, z1, z0, a1);
    y2 = pass(y1, z2, z1, a2);
    y3 = pass(y2, z3, z2, a3);
    y4 = pass(y3, z4, z3, a4);
    y5 = pass(y4, z5, z4, a5);
    out(i + 1, y5 + highHalves(z5, z5));
  }
  for (; i < count; ++i) {
    const AM_Vec4 previous = y5;
    AM_Vec4 x = loadVector<kAligned>(data + 4 * i);
    AM_Vec4 xPrevious = input;
    input = x;
    stage(x, xPrevious, y0, a0);
    stage(x, xPrevious, y1, a1);
    stage(x, xPrevious, y2, a2);
    stage(x, xPrevious, y3, a3);
    stage(x, xPrevious, y4, a4);
    stage(x, xPrevious, y5, a5);
    out(i, x + highHalves(previous, previous));
  }
  state->previousInput = input;
  state->stageOutput[0] = y0;
  state->stageOutput[1] = y1;
  state->stageOutput[2] = y2;
  state->stageOutput[3] = y3;
  state->stageOutput[4] = y4;
  state->stageOutput[5] = y5;
}

// The chain's result stored over its input.
template <bool kAligned>
[[gnu::always_inline]] inline void decimatorChain(float* data, std::ptrdiff_t count,
                                                  PolyphaseState* state) {
  decimatorChain<kAligned>(
      data, count, state, [data](std::ptrdiff_t i, AM_Vec4 v) __attribute__((always_inline)) {
        storeVector<kAligned>(v, data + 4 * i);
      });
}

// A chain's sink that puts lanes 0-1 of each vector, times the gain, into the two outputs: the
// same products as storing the vectors and splitting them afterwards, without the store and load.
inline auto toOutputs(float* left, float* right, float gain) {
  return [ left, right, g = AM_Vec4(gain) ](std::ptrdiff_t i, AM_Vec4 v)
      __attribute__((always_inline)) {
    const AM_Vec4 scaled = v * g;
    left[i] = scaled[0];
    right[i] = scaled[1];
  };
}

template <bool kAligned>
[[gnu::always_inline]] inline void downsample2x(float* left, float* right, float* in,
                                                std::ptrdiff_t frames, PolyphaseState* state) {
  decimatorChain<kAligned>(in, frames, state, toOutputs(left, right, 0.5f));
}

template <bool kAligned>
[[gnu::always_inline]] inline void downsample4x(float* left, float* right, float* in,
                                                std::ptrdiff_t frames, PolyphaseState* second,
                                                PolyphaseState* first) {
  decimatorChain<kAligned>(in, 2 * frames, first);
  // Vector i of the 2x signal is built from vectors 2i and 2i + 1, so writing it over vector i
  // never overwrites a vector still to be read.
  for (std::ptrdiff_t i = 0; i < frames; ++i) {
    const AM_Vec4 earlier = loadVector<kAligned>(in + 8 * i);
    const AM_Vec4 later = loadVector<kAligned>(in + 8 * i + 4);
    storeVector<kAligned>(lowHalves(earlier, later), in + 4 * i);
  }
  decimatorChain<kAligned>(in, frames, second, toOutputs(left, right, 0.25f));
}

// Each entry's loops compiled twice: for the baseline, and with AVX's three-operand forms of
// the same instructions (fewer register copies; no fused multiply-add, so the same bits). The
// work is a generic lambda taking the alignment; it runs inlined into either copy.
template <class Work>
void plainRun(Work work, bool aligned) {
  if (aligned)
    work(std::true_type{});
  else
    work(std::false_type{});
}
#if defined(__x86_64__)
template <class Work>
[[gnu::target("avx")]] void wideRun(Work work, bool aligned) {
  if (aligned)
    work(std::true_type{});
  else
    work(std::false_type{});
}
#endif

// Runs work on `buffer`'s alignment, in the wide copy when asked and compiled.
template <class Work>
void run(const float* buffer, bool wide, Work work) {
  const bool aligned = checkAlignment(buffer);
#if defined(__x86_64__)
  if (wide) {
    wideRun(work, aligned);
    return;
  }
#else
  (void)wide;
#endif
  plainRun(work, aligned);
}

}  // namespace

void polyphaseUpsample2x(float* out, const float* left, const float* right, int frames,
                         PolyphaseState* state, bool wide) {
  if (frames <= 0) return;
  run(
      out, wide, [&](auto aligned) __attribute__((always_inline)) {
        upsample<decltype(aligned)::value>(out, left, right, frames, state);
      });
}

void polyphaseDownsample2x(float* left, float* right, float* in, int frames, PolyphaseState* state,
                           bool wide) {
  if (frames <= 0) return;
  run(
      in, wide, [&](auto aligned) __attribute__((always_inline)) {
        downsample2x<decltype(aligned)::value>(left, right, in, frames, state);
      });
}

void polyphaseDownsample4x(float* left, float* right, float* in, int frames, PolyphaseState* second,
                           PolyphaseState* first, bool wide) {
  if (frames <= 0) return;
  run(
      in, wide, [&](auto aligned) __attribute__((always_inline)) {
        downsample4x<decltype(aligned)::value>(left, right, in, frames, second, first);
      });
}

void halfbandAllpassChain(float* data, int count, PolyphaseState* state) {
  if (count <= 0) return;
  run(
      data, false, [&](auto aligned) __attribute__((always_inline)) {
        decimatorChain<decltype(aligned)::value>(data, count, state);
      });
}

void resetPolyphaseAlignmentReportForTesting() {
  gMisalignmentReported.store(false, std::memory_order_relaxed);
}
