// The filter's calibration: the choice and interpolation of the reference tables, the linear
// continuation of the deviation, the coefficient table the block builds for its rate and
// quality, the fallback procedure with the user calibration curve, and the reference tables
// measured against our own filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "AM_ParameterAccess.h"
#include "OscTestEngine.h"
#include "Vendrak_OscCalibration.h"
#include "Vendrak_OscFilter.h"
#include "VoiceTestSupport.h"

namespace osc_calibration_test_cpp {
namespace {

namespace {

using trx_test::OscFixture;
using namespace VendrakOsc;

TEST(CalibrationReference, RatesChooseTheirNeighbouringTablesAndExtrapolateOutside) {
  struct Case {
    float rate;
    std::int32_t lower, upper;
    float fraction;
  };
  const Case cases[] = {
      {8000.f, 0, 1, -1.4121f}, {22050.f, 0, 1, 0.f},     {36000.f, 1, 2, 0.3306f},
      {44100.f, 2, 3, 0.f},     {47000.f, 2, 3, 0.7436f}, {48000.f, 3, 4, 0.f},
      {88200.f, 4, 5, 0.f},     {96000.f, 5, 6, 0.f},     {192000.f, 5, 6, 1.f},
      {384000.f, 5, 6, 3.f},
  };
  for (const Case& c : cases) {
    const ReferenceChoice choice = chooseReferences(c.rate);
    EXPECT_EQ(choice.lower, c.lower) << c.rate;
    EXPECT_EQ(choice.upper, c.upper) << c.rate;
    EXPECT_NEAR(choice.fraction, c.fraction, 1e-4f) << c.rate;
  }
}

TEST(CalibrationReference, DeviationContinuesLinearlyBeyondTheMeasuredPitches) {
  float cutoffs[kPitchPoints];
  ASSERT_TRUE(calibratedCutoffs(44100.f, 0, cutoffs));
  // The instrument's own points stay as given; beyond them the deviation goes on in a line.
  EXPECT_FLOAT_EQ(cutoffs[7], 37.52f);
  EXPECT_FLOAT_EQ(cutoffs[10], 59.1852f);
  EXPECT_FLOAT_EQ(cutoffs[16], 95.8018f);
  EXPECT_FLOAT_EQ(cutoffs[21], 125.5532f);
  EXPECT_NEAR(cutoffs[6], 29.82f, 0.005f);     // pitch 36
  EXPECT_NEAR(cutoffs[22], 131.466f, 0.005f);  // pitch 132
  // Between two tables the cutoffs are interpolated: 47000 Hz lies at 0.7436 towards 48000.
  ASSERT_TRUE(calibratedCutoffs(47000.f, 0, cutoffs));
  EXPECT_NEAR(cutoffs[10], 59.1852f + 0.74359f * (59.2f - 59.1852f), 1e-4f);
  // Only the two qualities have tables.
  EXPECT_FALSE(calibratedCutoffs(48000.f, 2, cutoffs));
  EXPECT_FALSE(calibratedCutoffs(48000.f, -1, cutoffs));
}

TEST(CalibrationReference, SegmentsPassThroughEveryPointsCoefficient) {
  float table[kCalibrationPoints][4];
  ASSERT_TRUE(buildCutoffTable(96000.f, 1, table));
  float cutoffs[kPitchPoints];
  ASSERT_TRUE(calibratedCutoffs(96000.f, 1, cutoffs));
  const float scale = kCutoffScale / (4.f * 96000.f);
  for (std::int32_t i = 0; i + 1 < kPitchPoints; ++i) {
    const float* e = table[i];
    const float g0 = cutoffCoefficient(cutoffs[i], scale);
    const float g1 = cutoffCoefficient(cutoffs[i + 1], scale);
    EXPECT_FLOAT_EQ(e[3], g0) << i;                                       // t = 0
    EXPECT_NEAR(e[0] - e[1] + e[2] + e[3], g1, 1e-6f * (1.f + g1)) << i;  // t = 1
  }
  EXPECT_EQ(table[30][3], 0.f);
  EXPECT_EQ(table[31][0], 0.f);
}

// Our filter, oscillating by itself at the stored cutoffs, rings at the pitches the tables say:
// within 0.5 cent where the value is our measurement, within 8 cents at the instrument's own
// values (measured on its filter).
TEST(CalibrationReference, StoredCutoffsRingAtTheirPitches) {
  for (std::int32_t quality = 0; quality < 2; ++quality) {
    for (std::int32_t r = 0; r < kReferenceRateCount; ++r) {
      const ReferencePoint* table = referenceTable(quality, r);
      ASSERT_NE(table, nullptr);
      const float internalRate = kReferenceRates[r] * (quality == 1 ? 4.f : 2.f);
      // The 15 measured points (pitches 42 .. 126), four at a time (one per filter lane).
      for (std::int32_t first = 7; first <= 21; first += 4) {
        float cutoffs[4], hertz[4];
        std::int32_t points[4];
        for (std::int32_t j = 0; j < 4; ++j) {
          points[j] = std::min(first + j, 21);
          ASSERT_TRUE(table[points[j]].measured);
          cutoffs[j] = table[points[j]].cutoff;
        }
        measureSelfOscillation(cutoffs, internalRate, hertz, 30);
        for (std::int32_t j = 0; j < 4; ++j) {
          const float pitch = table[points[j]].pitch;
          const double expected = 220.0 * std::exp2((pitch - 69.0) / 12.0);
          const double cents = 1200.0 * std::log2(double(hertz[j]) / expected);
          // A pitch beyond the filter's reach (126 at 22050 Hz, 2x) holds the largest coefficient
          // and rings below it.
          if (cutoffCoefficient(cutoffs[j] + 0.01f, kCutoffScale / internalRate) >=
              tanSeries(0.5f * kMaxAngle)) {
            EXPECT_LT(cents, 0.0) << "rate " << kReferenceRates[r] << " pitch " << pitch;
            EXPECT_EQ(r, 0) << "pitch " << pitch;
            continue;
          }
          const bool given = quality == 0 && (r == 2 || r == 3) &&
                             (pitch == 42.f || pitch == 60.f || pitch == 96.f || pitch == 126.f);
          EXPECT_NEAR(cents, 0.0, given ? 8.0 : 0.5)
              << "quality " << quality << " rate " << kReferenceRates[r] << " pitch " << pitch;
        }
      }
    }
  }
}

double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

TEST(OscCalibration, TheBlockCalibratesForItsRateAndAgainWhenTheQualityChanges) {
  OscFixture f;
  f.start(47000.f);
  f.noteOn(69);
  f.render(256);
  Vendrak_OscParams* p = f.engine->block->params();
  EXPECT_EQ(p->calibratedRate, 47000.f);
  EXPECT_EQ(p->calibratedQuality, 0);
  const float cutoff60 = 59.1852f + 0.74359f * (59.2f - 59.1852f);
  EXPECT_NEAR(p->cutoffTable[10][3], cutoffCoefficient(cutoff60, kCutoffScale / 94000.f), 1e-6f);

  // The product's "Qly" range holds it at 0; a record that says 1 runs at 4x, calibrated anew
  // at the next chunk, and still plays in tune.
  AM_ParameterAccess::storeInt(&p->quality, 1);
  f.left.clear();
  f.render(std::int64_t(0.5f * 47000.f));
  EXPECT_EQ(p->calibratedQuality, 1);
  float cutoffs[kPitchPoints];
  ASSERT_TRUE(calibratedCutoffs(47000.f, 1, cutoffs));
  EXPECT_NEAR(p->cutoffTable[10][3], cutoffCoefficient(cutoffs[10], kCutoffScale / 188000.f),
              1e-6f);
  const double hz = trx_test::frequency(f.left, 4700, f.left.size(), 47000.0);
  EXPECT_NEAR(cents(hz, 440.0), 0.0, 1.0) << hz;
}

TEST(OscCalibration, ProcedureChoiceFollowsTheRenderRecordsRate) {
  OscFixture f;
  f.start(48000.f);
  Vendrak_Osc* block = f.engine->block;
  Vendrak_OscParams* p = block->params();
  AM_ProcessInfo info = *f.engine->getProcessInfo();

  info.sampleRate = 0.f;
  const AM_ProcessProc fallback = block->getProcessProc(&info);
  EXPECT_EQ(p->fallbackProcedure, 1);
  info.sampleRate = 22050.f;  // the filter runs at this rate: calibrated for it
  const AM_ProcessProc normal = block->getProcessProc(&info);
  EXPECT_NE(normal, fallback);
  EXPECT_EQ(p->fallbackProcedure, 0);
  EXPECT_EQ(p->calibratedRate, 22050.f);
  EXPECT_FALSE(block->calibrate(22050.f)) << "the same rate and quality again";
  EXPECT_FALSE(block->calibrate(0.5f)) << "no rate";
  EXPECT_FALSE(block->calibrate(std::nanf(""))) << "no rate";
  EXPECT_EQ(p->calibratedRate, 22050.f);
  EXPECT_TRUE(block->calibrate(96000.f));
  EXPECT_EQ(p->calibratedRate, 96000.f);
}

// The fallback procedure (chosen while the engine did not know its rate) maps cutoffs above 6
// through the user calibration curve, whose points "FiltPr" stores from the last chunk.
TEST(OscCalibration, FallbackFollowsTheUserCurveThatFilterPreShapeStores) {
  OscFixture f;
  f.start(48000.f);
  trx_test::OscProduct& e = *f.engine;
  f.set(e.filter, Vendrak_Filter<Vendrak_OscParams>::kCutoff, 70.f);
  f.noteOn(60);    // oscillator pitch 72, the user curve's point 12
  f.render(8192);  // past the parameter manager's smoothing of "Cutoff"
  EXPECT_FLOAT_EQ(e.block->capturedPitch(), 72.f);
  EXPECT_FLOAT_EQ(e.block->capturedCutoff(), 70.f);
  f.set(e.block, Vendrak_Osc::kFiltPr, 1.f);
  EXPECT_FLOAT_EQ(e.block->userCurveCutoff(12), 70.f);
  EXPECT_FLOAT_EQ(e.block->userCurveCoefficient(12), e.block->capturedCoefficient());
  EXPECT_FLOAT_EQ(e.block->userCurveCutoff(11), 66.f) << "other points keep their place";

  // The engine without a rate chooses the fallback procedure; it keeps it once the rate comes.
  AM_ProcessInfo* info = e.getProcessInfo();
  info->sampleRate = 0.f;
  e.block->send(0, AM_AudioObject::kMsgParameterBroadcast, e.block->getModuleId(),
                e.block->params());
  info->sampleRate = 48000.f;
  f.set(e.filter, Vendrak_Filter<Vendrak_OscParams>::kCutoff, 72.f);
  f.render(8192);
  EXPECT_EQ(e.block->params()->fallbackProcedure, 1);
  EXPECT_NEAR(e.block->capturedCutoff(), 70.f, 1e-4f);
  const float direct = cutoffCoefficient(70.f, kCutoffScale / 96000.f);
  EXPECT_NEAR(e.block->capturedCoefficient(), direct, 1e-6f);
}

}  // namespace

}  // namespace
}  // namespace osc_calibration_test_cpp
