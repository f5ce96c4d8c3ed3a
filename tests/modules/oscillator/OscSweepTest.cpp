// Every parameter of the oscillator block and its fronts over its range and beyond, with the
// patch bus driven to +-10, renders finite output with no denormals, and so does a parameter
// record that holds values no setter would write (NaN, infinities, numbers far out of range).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "OscTestEngine.h"
#include "VoiceTestSupport.h"

namespace osc_sweep_test_cpp {
namespace {

namespace {

using trx_test::OscFixture;
using Osc = Vendrak_ModOsc;
using Filter = Vendrak_Filter<Vendrak_OscParams>;
using Multiple = Vendrak_Multiple<Vendrak_OscParams>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool cleanValue(float v) { return std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL; }

// What the voice carries from chunk to chunk, the outputs and the CV rows: finite numbers, no
// denormals, the outputs bounded. Answers what failed, or an empty text.
std::string problems(const OscFixture& f, std::size_t from) {
  for (std::size_t i = from; i < f.left.size(); ++i) {
    if (!cleanValue(f.left[i]) || !cleanValue(f.right[i])) return "output " + std::to_string(i);
    if (std::fabs(f.left[i]) > 100.f || std::fabs(f.right[i]) > 100.f)
      return "output beyond 100 at " + std::to_string(i);
  }
  for (std::size_t i = from / 4; i < f.cv1.size(); ++i)
    if (!cleanValue(f.cv1[i]) || !cleanValue(f.cv2[i])) return "CV " + std::to_string(i);
  const Vendrak_OscVoice* v = f.engine->block->voiceState(0);
  std::vector<float> state(std::begin(v->bus), std::end(v->bus));
  const AM_Vec4* vectors[] = {&v->phase,     &v->pmInput,   &v->lagOut,    &v->lastIncrement,
                              &v->ladder.s1, &v->ladder.s2, &v->ladder.s3, &v->ladder.s4,
                              &v->ladder.h1, &v->ladder.h2};
  for (const AM_Vec4* p : vectors)
    for (int j = 0; j < 4; ++j) state.push_back((*p)[j]);
  for (const AM_Vec4& r : v->ramp)
    for (int j = 0; j < 4; ++j) state.push_back(r[j]);
  for (float x : {v->dcIn[0], v->dcIn[1], v->dcOut[0], v->dcOut[1], v->lastCv[0], v->lastCv[1]})
    state.push_back(x);
  for (std::size_t i = 0; i < state.size(); ++i)
    if (std::isnan(state[i]) || std::isinf(state[i]) || std::fpclassify(state[i]) == FP_SUBNORMAL)
      return "voice state value " + std::to_string(i);
  return {};
}

// The patch bus at +10 ("Multiple2": four times "Multiple1", which is four times "Current",
// held to 10) and at -10 ("Inverter1" of it).
constexpr float kPlus10 = 17.f;
constexpr float kMinus10 = 20.f;

void driveBusToTen(OscFixture& f) {
  trx_test::OscProduct& e = *f.engine;
  for (std::int32_t k : {Multiple::kIn1A, Multiple::kIn1B, Multiple::kIn2A, Multiple::kIn2B}) {
    f.set(e.multi1, k, 1.f);
    f.set(e.multi2, k, 16.f);
  }
  f.set(e.block, Vendrak_Osc::kInvSrc1, kPlus10);
}

// Every selector that modulates something reads `source`; every depth is at an extreme.
void patchEverything(OscFixture& f, float source, float sign) {
  trx_test::OscProduct& e = *f.engine;
  for (Osc* osc : {e.osc1, e.osc2}) {
    for (std::int32_t k : {Osc::kPMSrc, Osc::kFMSrc, Osc::kVMSc, Osc::kPDSrc, Osc::kFSrc})
      f.set(osc, k, source);
    f.set(osc, Osc::kPMDpt, 100.f * sign);
    f.set(osc, Osc::kFMDpt, 50.f * sign);
    f.set(osc, Osc::kVMDpt, 100.f * sign);
    f.set(osc, Osc::kPDDpt, 100.f * sign);
    f.set(osc, Osc::kFDpt, 5.f * sign);
    f.set(osc, Osc::kFType, 3.f);
    f.set(osc, Osc::kFVal, 5.f);
  }
  for (std::int32_t k :
       {Filter::kFMSrc, Filter::kFBSrc, Filter::kFMSrc1, Filter::kFMSrc2, Filter::kResSrc})
    f.set(e.filter, k, source);
  f.set(e.filter, Filter::kFMDpt, 48.f);
  f.set(e.filter, Filter::kFMDpt1, 150.f * sign);
  f.set(e.filter, Filter::kFMDpt2, 150.f * sign);
  f.set(e.filter, Filter::kRes, 100.f);
  f.set(e.filter, Filter::kResDpt, 100.f * sign);
  f.set(e.filter, Filter::kKeyFol, 100.f);
  f.set(e.lag, Vendrak_Lag::kInput, source);
  f.set(e.lag, Vendrak_Lag::kInput2, source);
  for (std::int32_t k : {Vendrak_Osc::kQtz1S, Vendrak_Osc::kSHSrc1, Vendrak_Osc::kSHTrg1,
                         Vendrak_Osc::kRecSrc1, Vendrak_Osc::kCVSrc1, Vendrak_Osc::kCVSrc2})
    f.set(e.block, k, source);
  f.set(e.block, Vendrak_Osc::kOutSrc1, 12.f);
  f.set(e.block, Vendrak_Osc::kOut1B, 8.f);
  f.set(e.block, Vendrak_Osc::kOutSrc2, 44.f);
  f.set(e.block, Vendrak_Osc::kOut2B, source);
  f.set(e.sequencer, Vendrak_Sequencer::kSnMS, source);
  f.set(e.sequencer, Vendrak_Sequencer::kSnMD, 8.f * sign);
}

TEST(OscSweep, PatchBusAtPlusAndMinusTenWithExtremeDepthsStaysClean) {
  for (const float sign : {1.f, -1.f}) {
    for (const float source : {kPlus10, kMinus10}) {
      OscFixture f;
      f.start(48000.f);
      driveBusToTen(f);
      patchEverything(f, source, sign);
      f.noteOn(60);
      f.render(24000);
      EXPECT_EQ(problems(f, 0), "") << "source " << source << " sign " << sign;
      EXPECT_NEAR(f.engine->block->voiceState(0)->bus[std::int32_t(source)],
                  10.f * (source == kPlus10 ? 1.f : -1.f), 1e-6f);
    }
  }
}

// One engine, every parameter in turn through its minimum, maximum, the middle, beyond both
// ends, infinities and NaN as the host could send them, a key held throughout, the bus at +10.
TEST(OscSweep, EveryParameterOverItsRangeAndBeyondStaysClean) {
  OscFixture f;
  f.start(48000.f);
  trx_test::OscProduct& e = *f.engine;
  driveBusToTen(f);
  patchEverything(f, kPlus10, 1.f);
  f.noteOn(48);
  f.render(4096);
  std::size_t checked = f.left.size();
  AM_AudioObject* modules[] = {e.block,  e.osc1,   e.osc2, e.multi1,
                               e.multi2, e.filter, e.lag,  e.sequencer};
  for (AM_AudioObject* m : modules) {
    for (std::int32_t k = 0; k < m->ownParameterCount(); ++k) {
      const std::int32_t index = e.indexOf(m, k);
      const ParameterInfo* r = e.getParaMan()->record(index);
      ASSERT_NE(r, nullptr);
      const std::uint32_t kind = valueKind(r->valueType);
      if (kind == k_chunk || kind == k_meter) continue;
      // The 128 step values are alike: the first, one inside and the last stand for them.
      if (m == e.sequencer && k > Vendrak_Sequencer::kFirstStep && k != 60 && k != 170) continue;
      const float span = r->maxValue - r->minValue;
      for (const float v : {r->minValue, r->maxValue, r->minValue + 0.5f * span, r->minValue - 1e6f,
                            r->maxValue + 1e6f, kInf, -kInf, kNaN, r->defaultValue}) {
        e.setParameterValue(index, v, false);
        f.render(128);
        const std::string found = problems(f, checked);
        ASSERT_EQ(found, "") << m->getName() << " " << r->shortName << " = " << v;
        checked = f.left.size();
      }
    }
  }
}

// A record with values no setter writes: the block reads them as the nearest sensible values.
TEST(OscSweep, HostileRecordValuesAreHeldToTheirRanges) {
  struct Fill {
    const char* what;
    std::uint32_t word;
  };
  const Fill fills[] = {
      {"NaN", 0x7fc00000u},     {"+inf", 0x7f800000u},  {"-inf", 0xff800000u},
      {"huge", 0x7f7fffffu},    {"-huge", 0xff7fffffu}, {"int min", 0x80000000u},
      {"int max", 0x7fffffffu}, {"-1", 0xffffffffu},    {"denormal", 0x00000001u},
  };
  for (const Fill& fill : fills) {
    OscFixture f;
    f.start(48000.f);
    f.noteOn(60);
    f.render(640);
    // Every word of the record but the tap maps and what the calibration keeps.
    Vendrak_OscParams* p = f.engine->block->params();
    auto* words = reinterpret_cast<std::uint32_t*>(p);
    const std::size_t end = offsetof(Vendrak_OscParams, tapMap) / 4;
    for (std::size_t i = 0; i < end; ++i) words[i] = fill.word;
    p->calibratedRate = 48000.f;
    p->calibratedQuality = 0;
    // Counted as every writer of a record counts its writes, so the block reads them.
    f.engine->getProcessInfo()->noteParameterChange();
    const std::size_t from = f.left.size();
    f.render(9600);
    EXPECT_EQ(problems(f, from), "") << fill.what;
  }
}

}  // namespace

}  // namespace
}  // namespace osc_sweep_test_cpp
