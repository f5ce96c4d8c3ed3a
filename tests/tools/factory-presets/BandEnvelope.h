#pragma once
// Test support: the third-octave band envelope of a rendered phrase and the distance between two,
// so that a test can tell whether two presets sound alike. The phrase is cut into its parts (low
// notes, chord, high note, tail); each part's mid signal is averaged over Hann-windowed 2048-point
// FFT frames (half overlap) into third-octave bands from 50 Hz to 16 kHz, in dB with a floor of
// -100 dB. The distance is the root mean square of the band differences over all parts after
// each envelope's mean level is taken away, so a preset that is only louder is still alike.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "AM_FFT.h"

namespace trx_test {

class BandEnvelope {
 public:
  static constexpr int kOrder = 11;
  static constexpr int kPoints = 1 << kOrder;
  static constexpr double kFloorDb = -100.0;

  // The envelope of left + right over the parts [boundaries[i], boundaries[i + 1]) (seconds).
  BandEnvelope(const std::vector<float>& left, const std::vector<float>& right, double rate,
               const std::vector<double>& boundaries) {
    std::vector<double> centres;
    for (double f = 50.0; f <= 16000.0; f *= std::pow(2.0, 1.0 / 3.0)) centres.push_back(f);
    for (std::size_t part = 0; part + 1 < boundaries.size(); ++part) {
      const auto begin = std::size_t(boundaries[part] * rate);
      const auto end = std::min(left.size(), std::size_t(boundaries[part + 1] * rate));
      const std::vector<double> power = averagePower(left, right, begin, end);
      for (const double centre : centres) {
        double sum = 0.0;
        const double low = centre * std::pow(2.0, -1.0 / 6.0),
                     high = centre * std::pow(2.0, 1.0 / 6.0);
        for (std::size_t k = 1; k < power.size(); ++k) {
          const double f = double(k) * rate / kPoints;
          if (f >= low && f < high) sum += power[k];
        }
        mBands.push_back(std::max(kFloorDb, 10.0 * std::log10(sum + 1e-30)));
      }
    }
    double mean = 0.0;
    for (const double b : mBands) mean += b;
    mMean = mBands.empty() ? 0.0 : mean / double(mBands.size());
  }

  // The RMS of the level-free band differences, in dB.
  double distance(const BandEnvelope& other) const {
    double sum = 0.0;
    const std::size_t n = std::min(mBands.size(), other.mBands.size());
    for (std::size_t i = 0; i < n; ++i) {
      const double d = (mBands[i] - mMean) - (other.mBands[i] - other.mMean);
      sum += d * d;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
  }

  const std::vector<double>& bands() const { return mBands; }

 private:
  static std::vector<double> averagePower(const std::vector<float>& left,
                                          const std::vector<float>& right, std::size_t begin,
                                          std::size_t end) {
    std::vector<double> power(kPoints / 2, 0.0);
    std::vector<float> block(kPoints), split(kPoints);
    AM_FFT fft;
    int frames = 0;
    for (std::size_t start = begin; start + kPoints <= std::max(end, begin + kPoints);
         start += kPoints / 2) {
      for (int i = 0; i < kPoints; ++i) {
        const std::size_t at = start + std::size_t(i);
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kPoints - 1));
        const double mid = at < end && at < left.size() ? 0.5 * (left[at] + right[at]) : 0.0;
        block[std::size_t(i)] = float(mid * hann);
      }
      fft.forwardReal(kOrder, block.data(), split.data());
      for (int k = 1; k < kPoints / 2; ++k) {
        const double re = split[std::size_t(k)], im = split[std::size_t(kPoints / 2 + k)];
        power[std::size_t(k)] += re * re + im * im;  // amplitude-scaled bins
      }
      ++frames;
      if (start + kPoints >= end) break;
    }
    for (double& p : power) p /= std::max(frames, 1);
    return power;
  }

  std::vector<double> mBands;
  double mMean = 0.0;
};

}  // namespace trx_test
