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
void upsample(float* out, const float* left, const float* right, std::ptrdiff_t frames,
              PolyphaseState* state) {
  AllpassCascade<2> chain(kUpsamplerCoefficients, *state);
  for (std::ptrdiff_t i = 0; i < frames; ++i) {
    storeVector<kAligned>(chain.step(AM_Vec4(left[i], right[i], left[i], right[i])), out + 4 * i);
  }
  chain.saveTo(*state);
}

template <bool kAligned>
void decimatorChain(float* data, std::ptrdiff_t count, PolyphaseState* state) {
  AllpassCascade<6> chain(kDecimatorCoefficients, *state);
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    // The previous vector's path-B output joins this vector's path A: the one-sample delay
    // between the two paths.
    const AM_Vec4 previous = chain.previousOutput[5];
    const AM_Vec4 y = chain.step(loadVector<kAligned>(data + 4 * i));
    storeVector<kAligned>(y + highHalves(previous, previous), data + 4 * i);
  }
  chain.saveTo(*state);
}

// Lanes 0-1 of each vector, times the gain, into the two outputs.
template <bool kAligned>
void splitFrames(float* left, float* right, const float* data, std::ptrdiff_t frames, float gain) {
  const AM_Vec4 g(gain);
  for (std::ptrdiff_t i = 0; i < frames; ++i) {
    const AM_Vec4 v = loadVector<kAligned>(data + 4 * i) * g;
    left[i] = v[0];
    right[i] = v[1];
  }
}

template <bool kAligned>
void downsample2x(float* left, float* right, float* in, std::ptrdiff_t frames,
                  PolyphaseState* state) {
  decimatorChain<kAligned>(in, frames, state);
  splitFrames<kAligned>(left, right, in, frames, 0.5f);
}

template <bool kAligned>
void downsample4x(float* left, float* right, float* in, std::ptrdiff_t frames,
                  PolyphaseState* second, PolyphaseState* first) {
  decimatorChain<kAligned>(in, 2 * frames, first);
  // Vector i of the 2x signal is built from vectors 2i and 2i + 1, so writing it over vector i
  // never overwrites a vector still to be read.
  for (std::ptrdiff_t i = 0; i < frames; ++i) {
    const AM_Vec4 earlier = loadVector<kAligned>(in + 8 * i);
    const AM_Vec4 later = loadVector<kAligned>(in + 8 * i + 4);
    storeVector<kAligned>(lowHalves(earlier, later), in + 4 * i);
  }
  decimatorChain<kAligned>(in, frames, second);
  splitFrames<kAligned>(left, right, in, frames, 0.25f);
}

// Runs work(std::true_type) on an aligned buffer, work(std::false_type) on a misaligned one.
template <class Work>
void withAlignmentOf(const float* buffer, Work work) {
  if (checkAlignment(buffer))
    work(std::true_type{});
  else
    work(std::false_type{});
}

}  // namespace

void polyphaseUpsample2x(float* out, const float* left, const float* right, int frames,
                         PolyphaseState* state) {
  if (frames <= 0) return;
  withAlignmentOf(out, [&](auto aligned) {
    upsample<decltype(aligned)::value>(out, left, right, frames, state);
  });
}

void polyphaseDownsample2x(float* left, float* right, float* in, int frames,
                           PolyphaseState* state) {
  if (frames <= 0) return;
  withAlignmentOf(in, [&](auto aligned) {
    downsample2x<decltype(aligned)::value>(left, right, in, frames, state);
  });
}

void polyphaseDownsample4x(float* left, float* right, float* in, int frames, PolyphaseState* second,
                           PolyphaseState* first) {
  if (frames <= 0) return;
  withAlignmentOf(in, [&](auto aligned) {
    downsample4x<decltype(aligned)::value>(left, right, in, frames, second, first);
  });
}

void halfbandAllpassChain(float* data, int count, PolyphaseState* state) {
  if (count <= 0) return;
  withAlignmentOf(
      data, [&](auto aligned) { decimatorChain<decltype(aligned)::value>(data, count, state); });
}

void resetPolyphaseAlignmentReportForTesting() {
  gMisalignmentReported.store(false, std::memory_order_relaxed);
}
