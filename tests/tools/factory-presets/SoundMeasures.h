#pragma once
// Test support: what a rendered preset sounds like, in numbers a sound designer reads.
//
// - fundamentalOf: the fundamental of a stretch of signal. The period comes from the cumulative
//   mean normalised difference of autocorrelation pitch trackers (the first dip under a
//   threshold, so a strong second harmonic does not win over the fundamental); its aperiodicity
//   (the dip's depth, 0 for a perfectly periodic signal) tells a tone from a noise. Where the
//   fundamental partial is present, its frequency is then read from the spectrum (a Hann-windowed
//   transform around it, the peak interpolated): a period is a compromise between partials that
//   are not exactly harmonic (a detuned second oscillator), the lowest partial is the pitch.
// - Loudness: the K-weighted loudness of stretches of a stereo signal (the two filters of
//   broadcast loudness meters: a high shelf of +4 dB above 1.7 kHz and a high-pass at 38 Hz),
//   ungated, in LUFS: what a loudness meter shows for a held chord, bass counted as the ear
//   counts it rather than as a peak meter does.
// - peakOf, rmsDbOf: sample peak and plain RMS in dBFS.
// - centroidOf: the spectral centroid of a stretch (Hann-windowed frames), in Hz.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "AM_FFT.h"

namespace trx_test {

inline double toDb(double value) { return 20.0 * std::log10(std::max(value, 1e-12)); }
inline double centsBetween(double f, double reference) { return 1200.0 * std::log2(f / reference); }

struct Fundamental {
  double hz = 0.0;            // 0: no period found in the range
  double aperiodicity = 1.0;  // 0 periodic .. 1 noise
};

// The fundamental of signal[from, from + count) between lowHz and highHz.
inline Fundamental fundamentalOf(const std::vector<float>& signal, std::size_t from,
                                 std::size_t count, double rate, double lowHz, double highHz) {
  constexpr double kThreshold = 0.2;
  Fundamental result;
  const auto maxLag = std::size_t(std::ceil(rate / lowHz)) + 1;
  const auto minLag = std::max<std::size_t>(2, std::size_t(std::floor(rate / highHz)));
  if (from + count + maxLag + 1 > signal.size() || minLag + 2 >= maxLag) return result;
  const float* x = signal.data() + from;
  // Difference function for every lag up to the longest period (and one more for the parabola).
  std::vector<double> d(maxLag + 2, 0.0);
  for (std::size_t lag = 1; lag < d.size(); ++lag) {
    double sum = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
      const double e = double(x[j]) - double(x[j + lag]);
      sum += e * e;
    }
    d[lag] = sum;
  }
  // Normalised by the running mean, so that lag 0's trivial minimum and the falling trend of
  // a short lag do not count.
  std::vector<double> n(d.size(), 1.0);
  double running = 0.0;
  for (std::size_t lag = 1; lag < d.size(); ++lag) {
    running += d[lag];
    n[lag] = running > 0.0 ? d[lag] * double(lag) / running : 1.0;
  }
  std::size_t best = 0;
  for (std::size_t lag = minLag; lag <= maxLag; ++lag)
    if (n[lag] < kThreshold) {
      // The deepest point of the whole dip: bright waves ripple inside it.
      best = lag;
      for (; lag <= maxLag && n[lag] < kThreshold; ++lag)
        if (n[lag] < n[best]) best = lag;
      break;
    }
  if (best == 0) {
    best = minLag;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag)
      if (n[lag] < n[best]) best = lag;
  }
  if (best <= minLag || best >= maxLag) return result;
  const double a = d[best - 1], b = d[best], c = d[best + 1];
  const double denominator = a - 2.0 * b + c;
  const double shift = denominator > 0.0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
  result.hz = rate / (double(best) + shift);
  result.aperiodicity = n[best];

  // The fundamental partial within a quarter tone of the period's frequency: the transform on a
  // grid of 2 cents, the peak interpolated on a parabola of the log magnitudes.
  double power = 0.0;
  for (std::size_t j = 0; j < count; ++j) power += double(x[j]) * x[j];
  power /= double(count);
  constexpr int kSteps = 25;
  std::vector<double> magnitude(2 * kSteps + 1);
  for (int k = -kSteps; k <= kSteps; ++k) {
    const double f = result.hz * std::pow(2.0, 2.0 * k / 1200.0);
    const double step = 2.0 * M_PI * f / rate;
    double re = 0.0, im = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(j) / double(count - 1));
      re += x[j] * w * std::cos(step * double(j));
      im -= x[j] * w * std::sin(step * double(j));
    }
    magnitude[std::size_t(k + kSteps)] = std::hypot(re, im);
  }
  const auto peak =
      std::size_t(std::max_element(magnitude.begin(), magnitude.end()) - magnitude.begin());
  // A sine of amplitude A reads A N / 4 through the window: below -40 dB of the stretch's power
  // the partial is missing (a fifth over its root) and the period stands.
  const double amplitude = 4.0 * magnitude[peak] / double(count);
  if (peak == 0 || peak + 1 == magnitude.size() || 0.5 * amplitude * amplitude < 1e-4 * power)
    return result;
  const double la = std::log(magnitude[peak - 1]), lb = std::log(magnitude[peak]),
               lc = std::log(magnitude[peak + 1]);
  const double curve = la - 2.0 * lb + lc;
  const double offset = curve < 0.0 ? std::clamp(0.5 * (la - lc) / curve, -0.5, 0.5) : 0.0;
  result.hz *= std::pow(2.0, 2.0 * (double(peak) - kSteps + offset) / 1200.0);
  return result;
}

// Mid signal (left + right) / 2.
inline std::vector<float> midOf(const std::vector<float>& left, const std::vector<float>& right) {
  std::vector<float> mid(std::min(left.size(), right.size()));
  for (std::size_t i = 0; i < mid.size(); ++i) mid[i] = 0.5f * (left[i] + right[i]);
  return mid;
}

inline double peakOf(const std::vector<float>& left, const std::vector<float>& right) {
  double peak = 0.0;
  for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i)
    peak = std::max({peak, double(std::fabs(left[i])), double(std::fabs(right[i]))});
  return peak;
}

// RMS over both channels of [from, from + count), in dBFS.
inline double rmsDbOf(const std::vector<float>& left, const std::vector<float>& right,
                      std::size_t from, std::size_t count) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = from; i < std::min({left.size(), right.size(), from + count}); ++i, ++n)
    sum += 0.5 * (double(left[i]) * left[i] + double(right[i]) * right[i]);
  return 10.0 * std::log10(std::max(n ? sum / double(n) : 0.0, 1e-24));
}

// The K-weighted power of a stereo signal, frame by frame (the two channels' weighted squares
// added), and the loudness of a stretch of it in LUFS.
class Loudness {
 public:
  Loudness(const std::vector<float>& left, const std::vector<float>& right, double rate)
      : mRate(rate), mPower(std::min(left.size(), right.size()), 0.0) {
    for (const auto* channel : {&left, &right}) {
      auto [shelf, highPass] = filters(rate);
      for (std::size_t i = 0; i < mPower.size(); ++i) {
        const double y = highPass.run(shelf.run((*channel)[i]));
        mPower[i] += y * y;
      }
    }
  }

  // [from, from + seconds) in seconds.
  double of(double from, double seconds) const {
    const auto begin = std::min(mPower.size(), std::size_t(from * mRate));
    const auto end = std::min(mPower.size(), begin + std::size_t(seconds * mRate));
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) sum += mPower[i];
    return -0.691 +
           10.0 * std::log10(std::max(end > begin ? sum / double(end - begin) : 0.0, 1e-24));
  }
  // The loudest 400 ms (the momentary loudness of meters) of [from, from + seconds), in steps of
  // 100 ms.
  double loudestMomentary(double from, double seconds) const {
    double loudest = -240.0;
    for (double at = from; at + 0.4 <= from + seconds + 1e-9; at += 0.1)
      loudest = std::max(loudest, of(at, 0.4));
    return loudest;
  }

 private:
  struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x) {
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      return y;
    }
  };
  // The high shelf and the high-pass of the weighting, for any rate.
  static std::pair<Biquad, Biquad> filters(double rate) {
    double k = std::tan(M_PI * 1681.974450955533 / rate);
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double q = 0.7071752369554196;
    double a0 = 1.0 + k / q + k * k;
    const Biquad shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                       (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                       (1.0 - k / q + k * k) / a0};
    k = std::tan(M_PI * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    const Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    return {shelf, highPass};
  }

  double mRate;
  std::vector<double> mPower;
};

// The spectral centroid of the mid signal over [from, from + count): the power-weighted mean
// frequency of 4096-point Hann-windowed frames (half overlap) from 20 Hz up.
inline double centroidOf(const std::vector<float>& left, const std::vector<float>& right,
                         double rate, std::size_t from, std::size_t count) {
  constexpr int kOrder = 12;
  constexpr int kPoints = 1 << kOrder;
  std::vector<float> block(kPoints), split(kPoints);
  AM_FFT fft;
  double weighted = 0.0, power = 0.0;
  const std::size_t end = std::min({left.size(), right.size(), from + count});
  for (std::size_t start = from; start + kPoints <= end; start += kPoints / 2) {
    for (int i = 0; i < kPoints; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kPoints - 1));
      const std::size_t at = start + std::size_t(i);
      block[std::size_t(i)] = float(0.5 * (left[at] + right[at]) * hann);
    }
    fft.forwardReal(kOrder, block.data(), split.data());
    for (int k = 1; k < kPoints / 2; ++k) {
      const double f = double(k) * rate / kPoints;
      if (f < 20.0) continue;
      const double re = split[std::size_t(k)], im = split[std::size_t(kPoints / 2 + k)];
      weighted += f * (re * re + im * im);
      power += re * re + im * im;
    }
  }
  return power > 0.0 ? weighted / power : 0.0;
}

}  // namespace trx_test
