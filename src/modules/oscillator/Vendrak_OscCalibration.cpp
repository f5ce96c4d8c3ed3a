#include "Vendrak_OscCalibration.h"

#include <cmath>

#include "Vendrak_OscFilter.h"

namespace VendrakOsc {

namespace {

constexpr std::int32_t kFirstMeasured = 7;   // pitch 42
constexpr std::int32_t kMeasuredCount = 15;  // pitches 42 .. 126

// The cutoffs (semitones) at which the filter, oscillating by itself at "Res" 100 with the
// feedback high-pass at 50 Hz, rings at the pitches 42, 48, .. 126 (220 Hz x 2^((p - 69) / 12)),
// per quality (2x, 4x oversampling) and rate.
//
// How they were made: by our own filter. tools/osc-calibration bisects, per pitch, the cutoff
// whose self-oscillation (measureSelfOscillation: zero crossings of the four-pole output over
// 60 periods after settling) sounds at the pitch, at the table's internal rate; it prints these
// rows. The values at 42, 60, 96 and 126 of the 44100 and 48000 Hz tables at 2x are the
// instrument's own data and are kept as they were given (our filter measures them within 0.07
// semitones); every other value is our measurement, rounded to 4 decimals. At 22050 Hz and 2x
// the filter cannot ring at pitch 126 (5.9 kHz): that point holds the lowest cutoff of the
// largest coefficient. The test CalibrationReference.StoredCutoffsRingAtTheirPitches checks the
// tables against the filter.
constexpr float kMeasuredCutoffs[2][kReferenceRateCount][kMeasuredCount] = {
    {
        // quality 0 (2x): 22050, 32000, 44100, 48000, 88200, 96000, 192000 Hz
        {37.5305f, 45.2252f, 52.4564f, 59.194f, 65.5694f, 71.7273f, 77.7842f, 83.792f, 89.7795f,
         95.7492f, 101.7064f, 107.6419f, 113.5551f, 119.4307f, 124.8667f},
        {37.5271f, 45.2221f, 52.4528f, 59.1922f, 65.5702f, 71.7314f, 77.7928f, 83.8062f, 89.8011f,
         95.7812f, 101.7524f, 107.7075f, 113.6473f, 119.5594f, 125.4418f},
        {37.52f, 45.2188f, 52.4512f, 59.1852f, 65.5705f, 71.7339f, 77.798f, 83.8149f, 89.8143f,
         95.8018f, 101.7804f, 107.7477f, 113.7041f, 119.6394f, 125.5532f},
        {37.46f, 45.2192f, 52.45f, 59.2f, 65.5706f, 71.7345f, 77.7991f, 83.8168f, 89.8172f, 95.806f,
         101.7864f, 107.7563f, 113.7164f, 119.6568f, 125.578f},
        {37.522f, 45.2163f, 52.4482f, 59.1904f, 65.5715f, 71.7375f, 77.8046f, 83.8264f, 89.8318f,
         95.8263f, 101.8175f, 107.8009f, 113.7798f, 119.7467f, 125.703f},
        {37.5236f, 45.2163f, 52.4489f, 59.1899f, 65.5713f, 71.7381f, 77.8057f, 83.8271f, 89.8332f,
         95.8285f, 101.8205f, 107.8053f, 113.7859f, 119.7555f, 125.7154f},
        {37.5147f, 45.2175f, 52.4481f, 59.1904f, 65.5724f, 71.7394f, 77.8091f, 83.8324f, 89.8411f,
         95.8403f, 101.8375f, 107.8297f, 113.8207f, 119.805f, 125.7855f},
    },
    {
        // quality 1 (4x): 22050, 32000, 44100, 48000, 88200, 96000, 192000 Hz
        {37.5228f, 45.2188f, 52.4512f, 59.1915f, 65.5705f, 71.7339f, 77.798f, 83.8149f, 89.8143f,
         95.8006f, 101.7804f, 107.7477f, 113.7041f, 119.6394f, 125.5526f},
        {37.5218f, 45.2175f, 52.4491f, 59.1902f, 65.5709f, 71.7359f, 77.8023f, 83.822f, 89.8253f,
         95.8167f, 101.8035f, 107.7808f, 113.7511f, 119.7059f, 125.6458f},
        {37.522f, 45.2163f, 52.4482f, 59.1904f, 65.5715f, 71.7375f, 77.8046f, 83.8264f, 89.8318f,
         95.8263f, 101.8175f, 107.8009f, 113.7798f, 119.7467f, 125.703f},
        {37.5236f, 45.2163f, 52.4489f, 59.1899f, 65.5713f, 71.7381f, 77.8057f, 83.8271f, 89.8332f,
         95.8285f, 101.8205f, 107.8053f, 113.7859f, 119.7555f, 125.7154f},
        {37.5172f, 45.2132f, 52.4475f, 59.189f, 65.5706f, 71.7383f, 77.8085f, 83.8322f, 89.8406f,
         95.8394f, 101.8361f, 107.8275f, 113.8176f, 119.8007f, 125.7793f},
        {37.5147f, 45.2175f, 52.4481f, 59.1904f, 65.5724f, 71.7394f, 77.8091f, 83.8324f, 89.8411f,
         95.8403f, 101.8375f, 107.8297f, 113.8207f, 119.805f, 125.7855f},
        {37.5253f, 45.2197f, 52.4407f, 59.1874f, 65.5703f, 71.7399f, 77.8109f, 83.8352f, 89.8456f,
         95.8461f, 101.8459f, 107.842f, 113.838f, 119.8298f, 125.8206f},
    },
};

struct ReferenceTables {
  ReferencePoint tables[2][kReferenceRateCount][kCalibrationPoints];
  ReferenceTables() {
    for (std::int32_t q = 0; q < 2; ++q)
      for (std::int32_t r = 0; r < kReferenceRateCount; ++r)
        for (std::int32_t i = 0; i < kCalibrationPoints; ++i) {
          ReferencePoint& p = tables[q][r][i];
          p.pitch = i < kPitchPoints ? kPitchStep * float(i) : 0.f;
          const std::int32_t m = i - kFirstMeasured;
          p.measured = m >= 0 && m < kMeasuredCount;
          p.cutoff = p.measured ? kMeasuredCutoffs[q][r][m] : p.pitch;
        }
  }
};

const ReferenceTables& references() {
  static const ReferenceTables tables;
  return tables;
}

// The Catmull-Rom segment of point i of values[0 .. count - 1].
void segment(const float* values, std::int32_t count, std::int32_t i, float (&entry)[4]) {
  auto at = [&](std::int32_t k) { return values[k < 0 ? 0 : (k >= count ? count - 1 : k)]; };
  const float g0 = at(i), g1 = at(i + 1);
  const float m0 = 0.5f * (g1 - at(i - 1));
  const float m1 = 0.5f * (at(i + 2) - g0);
  entry[0] = 2.f * (g0 - g1) + m0 + m1;
  entry[1] = 3.f * (g0 - g1) + 2.f * m0 + m1;
  entry[2] = m0;
  entry[3] = g0;
}

}  // namespace

const ReferencePoint* referenceTable(std::int32_t quality, std::int32_t rateIndex) {
  if (quality < 0 || quality > 1 || rateIndex < 0 || rateIndex >= kReferenceRateCount)
    return nullptr;
  return references().tables[quality][rateIndex];
}

ReferenceChoice chooseReferences(float sampleRate) {
  std::int32_t lower = 0;
  while (lower + 2 < kReferenceRateCount && !(sampleRate < kReferenceRates[lower + 1])) ++lower;
  const float from = kReferenceRates[lower], to = kReferenceRates[lower + 1];
  return {lower, lower + 1, (sampleRate - from) / (to - from)};
}

bool calibratedCutoffs(float sampleRate, std::int32_t quality, float (&cutoffs)[kPitchPoints]) {
  if (quality != 0 && quality != 1) return false;
  const ReferenceChoice choice = chooseReferences(sampleRate);
  const ReferencePoint* lower = referenceTable(quality, choice.lower);
  const ReferencePoint* upper = referenceTable(quality, choice.upper);
  float deviation[kPitchPoints];
  std::int32_t first = -1, last = -1;
  for (std::int32_t i = 0; i < kPitchPoints; ++i) {
    const float cutoff = lower[i].cutoff + choice.fraction * (upper[i].cutoff - lower[i].cutoff);
    deviation[i] = cutoff - lower[i].pitch;
    if (lower[i].measured || upper[i].measured) {
      if (first < 0) first = i;
      last = i;
    }
  }
  // The deviation continues linearly beyond the measured points.
  if (first >= 0) {
    for (std::int32_t j = first - 1; j >= 0; --j)
      deviation[j] = 2.f * deviation[j + 1] - (j + 2 <= last ? deviation[j + 2] : deviation[j + 1]);
    for (std::int32_t j = last + 1; j < kPitchPoints; ++j)
      deviation[j] =
          2.f * deviation[j - 1] - (j - 2 >= first ? deviation[j - 2] : deviation[j - 1]);
  }
  for (std::int32_t i = 0; i < kPitchPoints; ++i) cutoffs[i] = lower[i].pitch + deviation[i];
  return true;
}

bool buildCutoffTable(float sampleRate, std::int32_t quality,
                      float (&table)[kCalibrationPoints][4]) {
  float cutoffs[kPitchPoints];
  if (!calibratedCutoffs(sampleRate, quality, cutoffs)) return false;
  const float internalRate = sampleRate * (quality == 1 ? 4.f : 2.f);
  const float scale = kCutoffScale / internalRate;
  float coefficients[kPitchPoints];
  for (std::int32_t i = 0; i < kPitchPoints; ++i)
    coefficients[i] = cutoffCoefficient(cutoffs[i], scale);
  for (std::int32_t i = 0; i < kCalibrationPoints; ++i) {
    if (i < kPitchPoints) {
      segment(coefficients, kPitchPoints, i, table[i]);
    } else {
      for (float& v : table[i]) v = 0.f;
    }
  }
  return true;
}

float catmullRom(const float* values, std::int32_t count, float position) {
  if (!values || count <= 0) return 0.f;
  if (!(position > 0.f)) position = 0.f;
  const float end = float(count - 1);
  if (position > end) position = end;
  const auto i = std::int32_t(position);
  const float t = position - float(i);
  float entry[4];
  segment(values, count, i, entry);
  return ((entry[0] * t - entry[1]) * t + entry[2]) * t + entry[3];
}

}  // namespace VendrakOsc
