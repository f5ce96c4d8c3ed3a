/*
 * Real transforms run through KISS FFT, with its complex bins converted to and from the split
 * spectrum. Going forward, the shared plan fills the object's bins, which are then unpacked into
 * the output and scaled. Going back, the spectrum is packed into the bins before the library
 * writes any sample, and scaling comes last. Because the bins sit between input and output both
 * ways, the two may be one array.
 */
#include "AM_FFT.h"

#include <kiss_fftr.h>

#include <cstring>
#include <mutex>

#include "AM_MemoryRecord.h"
#include "AM_Vec4.h"

namespace {

constexpr int kMaxHalf = 1 << (AM_FFT::kMaxOrder - 1);

bool validOrder(int order) { return order >= AM_FFT::kMinOrder && order <= AM_FFT::kMaxOrder; }

// bins: half + 1 complex values from the forward transform.
void unpackToSplitSpectrum(const kiss_fft_cpx* bins, float* out, int half) {
  out[0] = bins[0].r;
  for (int k = 1; k < half; ++k) {
    out[k] = bins[k].r;
    out[half + k] = -bins[k].i;
  }
  // The last bin takes the slot that an imaginary part of bin 0 would have: with 256 points, half
  // is 128, real parts fill 1 to 127 and imaginary parts 129 to 255.
  out[half] = -bins[half].r;
}

void packFromSplitSpectrum(const float* in, kiss_fft_cpx* bins, int half) {
  bins[0].r = in[0];
  // The layout has no entry for this part, and the bins may still hold an earlier call's values.
  bins[0].i = 0.f;
  for (int k = 1; k < half; ++k) {
    bins[k].r = in[k];
    bins[k].i = -in[half + k];
  }
  bins[half].r = -in[half];
  bins[half].i = 0.f;
}

// Count must be a multiple of 4, since whole vectors are written; the smallest transform has 256
// points.
void scale(float* data, int count, float factor) {
  const AM_Vec4 f(factor);
  for (int i = 0; i < count; i += 4)
    (AM_Vec4::loadUnaligned(data + i) * f).storeUnaligned(data + i);
}

}  // namespace

// The plans of every order and direction, made on first use and kept to the process's end. The
// library's plan is its twiddles and a work space the transform writes: one lock per plan.
class AM_FFT::Plans {
 public:
  static const Plans& shared() {
    static const Plans plans;  // thread-safe first use
    return plans;
  }

  Plans() {
    for (int i = 0; i < kOrders; ++i) {
      const int points = 1 << (kMinOrder + i);
      mForward[i].state = kiss_fftr_alloc(points, 0, nullptr, nullptr);
      mInverse[i].state = kiss_fftr_alloc(points, 1, nullptr, nullptr);
    }
  }
  ~Plans() {
    for (int i = 0; i < kOrders; ++i) {
      kiss_fftr_free(mForward[i].state);
      kiss_fftr_free(mInverse[i].state);
    }
  }
  Plans(const Plans&) = delete;
  Plans& operator=(const Plans&) = delete;

  // The order is tested before it becomes an index; forward and inverse index untested and rely on
  // this check.
  bool has(int order) const {
    return validOrder(order) && mForward[order - kMinOrder].state &&
           mInverse[order - kMinOrder].state;
  }
  void forward(int order, const float* in, kiss_fft_cpx* bins) const {
    const Plan& plan = mForward[order - kMinOrder];
    const std::lock_guard<std::mutex> hold(plan.lock);
    kiss_fftr(plan.state, in, bins);
  }
  void inverse(int order, const kiss_fft_cpx* bins, float* out) const {
    const Plan& plan = mInverse[order - kMinOrder];
    const std::lock_guard<std::mutex> hold(plan.lock);
    kiss_fftri(plan.state, bins, out);
  }

 private:
  struct Plan {
    kiss_fftr_state* state = nullptr;
    mutable std::mutex lock;
  };
  Plan mForward[kOrders];
  Plan mInverse[kOrders];
};

AM_FFT::AM_FFT() : mPlans(Plans::shared()) {
  mScratch = static_cast<float*>(AM_TRACKED_ALLOC(kScratchFloats * sizeof(float)));
  std::memset(mScratch, 0, kScratchFloats * sizeof(float));
  mBins = AM_TRACKED_ALLOC((kMaxHalf + 1) * sizeof(kiss_fft_cpx));
}

AM_FFT::~AM_FFT() {
  AM_TRACKED_FREE(mBins);
  mBins = nullptr;
  AM_TRACKED_FREE(mScratch);
  mScratch = nullptr;
}

bool AM_FFT::hasOrder(int order) const { return mBins && mPlans.has(order); }

bool AM_FFT::forwardReal(int order, float* in, float* out) {
  if (!in || !hasOrder(order)) return false;
  if (!out) out = in;
  const int points = 1 << order;
  auto* bins = static_cast<kiss_fft_cpx*>(mBins);
  mPlans.forward(order, in, bins);
  unpackToSplitSpectrum(bins, out, points / 2);
  scale(out, points, 2.f / float(points));
  return true;
}

bool AM_FFT::inverseReal(int order, float* in, float* out) {
  if (!in || !hasOrder(order)) return false;
  if (!out) out = in;
  const int points = 1 << order;
  auto* bins = static_cast<kiss_fft_cpx*>(mBins);
  packFromSplitSpectrum(in, bins, points / 2);
  mPlans.inverse(order, bins, out);
  // The library scales neither direction. For 256 points, a constant 1 gives 256 in bin 0, 2 after
  // the forward scaling, samples of 2 here, and 1 once halved.
  scale(out, points, 0.5f);
  return true;
}
