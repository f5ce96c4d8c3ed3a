#pragma once
// Test support for rendered audio: WAV files read with libsndfile, and the spectrum of a stretch
// of a channel (16384-point FFT, Hann window) with the peak near a frequency.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AM_FFT.h"

namespace trx_test {

struct StereoFile {
  double rate = 0.0;
  std::vector<float> left, right;
};

inline bool readStereoWav(const std::string& path, StereoFile& out) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  std::vector<float> frames(std::size_t(info.frames) * std::size_t(info.channels));
  const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  if (got != info.frames || info.channels != 2) return false;
  out.rate = info.samplerate;
  for (sf_count_t i = 0; i < got; ++i) {
    out.left.push_back(frames[std::size_t(2 * i)]);
    out.right.push_back(frames[std::size_t(2 * i + 1)]);
  }
  return true;
}

class Spectrum {
 public:
  static constexpr int kOrder = 14;
  static constexpr int kPoints = 1 << kOrder;

  // The spectrum of kPoints samples of `signal` from `start` (zeros past its end).
  Spectrum(const std::vector<float>& signal, std::size_t start, double rate) : mRate(rate) {
    std::vector<float> block(kPoints, 0.f), split(kPoints, 0.f);
    for (int i = 0; i < kPoints; ++i) {
      const std::size_t at = start + std::size_t(i);
      const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kPoints - 1));
      block[std::size_t(i)] = at < signal.size() ? float(signal[at] * hann) : 0.f;
    }
    AM_FFT fft;
    fft.forwardReal(kOrder, block.data(), split.data());
    mMagnitude.assign(kPoints / 2, 0.0);
    for (int k = 1; k < kPoints / 2; ++k)
      mMagnitude[std::size_t(k)] =
          std::hypot(double(split[std::size_t(k)]), double(split[std::size_t(kPoints / 2 + k)]));
  }

  double binHz() const { return mRate / kPoints; }
  // The strongest magnitude (of a sine of amplitude A about A / 2 with the window).
  double strongest() const { return *std::max_element(mMagnitude.begin(), mMagnitude.end()); }
  // The local peak within `tolerance` (a fraction) of f: its frequency (parabolic
  // interpolation) and magnitude.
  std::pair<double, double> peakNear(double f, double tolerance) const {
    const auto low = std::size_t(std::max(1.0, std::floor(f * (1.0 - tolerance) / binHz())));
    const auto high =
        std::min(mMagnitude.size() - 2, std::size_t(std::ceil(f * (1.0 + tolerance) / binHz())));
    std::size_t best = low;
    for (std::size_t k = low; k <= high; ++k)
      if (mMagnitude[k] > mMagnitude[best]) best = k;
    const double a = mMagnitude[best - 1], b = mMagnitude[best], c = mMagnitude[best + 1];
    const double denominator = a - 2.0 * b + c;
    const double shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return {(double(best) + std::clamp(shift, -0.5, 0.5)) * binHz(), b};
  }
  // The lowest frequency whose magnitude reaches `fraction` of the strongest.
  double lowestStrongPeak(double fraction) const {
    const double level = strongest() * fraction;
    for (std::size_t k = 2; k + 1 < mMagnitude.size(); ++k)
      if (mMagnitude[k] >= level && mMagnitude[k] >= mMagnitude[k - 1] &&
          mMagnitude[k] >= mMagnitude[k + 1])
        return peakNear(double(k) * binHz(), 0.01).first;
    return 0.0;
  }

 private:
  double mRate;
  std::vector<double> mMagnitude;
};

inline double rmsOf(const std::vector<float>& v, std::size_t from, std::size_t count) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = from; i < std::min(v.size(), from + count); ++i, ++n)
    sum += double(v[i]) * v[i];
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

}  // namespace trx_test
