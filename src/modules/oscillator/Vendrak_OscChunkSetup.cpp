// Vendrak_OscChunkSetup: the record checked (ranges, finite values, selectors naming sources this
// product computes) and what follows from it and the rate alone.
// Thread: [audio].
#include "Vendrak_OscChunkSetup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AM_FastExp2.h"
#include "Vendrak_OscFilter.h"

using namespace VendrakOsc;

namespace {

// Engine source indices are held below this (their arithmetic never overflows).
constexpr std::int32_t kMaxEngineSource = 4096;

// Two orders matter: the finite test comes first because std::clamp passes a NaN through, and the
// fallback is returned as it is, without being held to the range. An infinity also takes the
// fallback and not the nearer bound: checked(+inf, 0, 100, 0) gives 0, while 250 gives 100.
float checked(float value, float low, float high, float fallback) {
  if (!std::isfinite(value)) return fallback;
  // A denormal (a host may send one) is 0: it would only slow every product it enters.
  if (std::fabs(value) < std::numeric_limits<float>::min()) value = 0.f;
  return std::clamp(value, low, high);
}

// Integer overload: each int has a nearest bound, so no fallback is needed. The argument types
// pick the overload, so the bounds must be integers too.
std::int32_t checked(std::int32_t value, std::int32_t low, std::int32_t high) {
  return std::clamp(value, low, high);
}

// An unavailable selector becomes kNone instead of being clamped, because the nearest valid index
// would name an unrelated source.
std::int32_t patchSource(std::int32_t selector) {
  return isPatchSourceAvailable(selector) ? selector : kNone;
}

}  // namespace

// The order of calls matters. check() comes first since the rest reads the held record; rate and
// oversampling are set before setUpLanes and setUpLags divide by them; resolveSelectors precedes
// the steps that read selectors; planSections needs the selectors, the stepped controls and the
// lanes; planDeferral reads the finished plans. The rate is a divisor and is not checked here, so
// the caller must pass a positive one.
void Vendrak_OscChunkSetup::build(float renderRate) {
  check();
  rate = renderRate;
  oversampling = record.quality == 1 ? 4 : 2;
  // Set per internal sample, so it depends on the oversampling: at 48000 Hz and 2x it is 1 - 126 /
  // 96000 = 0.9986875.
  dcPole = 1.f - 126.f / (rate * float(oversampling));
  // Entry 0 is set apart because the formula below would divide by zero.
  rampScale[0] = 0.f;
  // Reciprocals of a ramp's length in internal samples, indexed by the number of 16-frame units:
  // 1/32 for one unit at 2x, 1/256 for four units at 4x.
  for (std::int32_t units = 1; units < 5; ++units)
    rampScale[units] = 1.f / float(16 * units * oversampling);
  resolveSelectors();
  findSequencerOutputs();
  setUpLanes();
  setUpRampTargets();
  setUpLags();
  // Index 0 is the plan of a sounding voice, index 1 that of an idle one. planDeferral walks them
  // with the same index.
  plan[0] = planSections(true);
  plan[1] = planSections(false);
  planDeferral();
}

// Decides, per plan, whether the sample work can be put off. A patched snapshot rules it out for
// both plans, and so does a CV output fed by a source that the samples produce.
void Vendrak_OscChunkSetup::planDeferral() {
  // A CV output must be known before the samples: a constant, a value of the chunk's set-up or
  // a sequencer output.
  bool known = record.snapshotSource == kNone;
  // Both CV sources must pass. The range test relies on kSeq4 to kSeq16 being consecutive values.
  for (const std::int32_t source : {record.cvSource1, record.cvSource2})
    known = known &&
            (source == kNone || source == kCurrent || source == kRandom || source == kAlternate ||
             source == kStackIndex || (source >= kSeq4 && source <= kSeq16));
  // A plan without sample work has nothing to put off, so it is not marked deferrable even when
  // its CV outputs are known.
  for (std::int32_t idle = 0; idle < 2; ++idle) deferrable[idle] = known && plan[idle].samples;
}

// Rewrites the record in place, so the later steps can index tables and divide by its values
// without testing them again. A field added to the record needs its own line here if a later step
// relies on its range.
void Vendrak_OscChunkSetup::check() {
  Vendrak_OscParams& p = record;
  // Ranges of the parameter records; a value outside (a hostile write, a broken modulation)
  // is held at the range, one that is no number takes the default.
  for (std::int32_t j = 0; j < kLanes; ++j) {
    p.tuneMode[j] = checked(p.tuneMode[j], 0, 4);
    p.tune[j] = checked(p.tune[j], 0.f, 24.f, 0.f);
    p.fineType[j] = checked(p.fineType[j], 0, 3);
    p.fine[j] = checked(p.fine[j], -50.f, 50.f, 0.f);
    p.phase[j] = checked(p.phase[j], 0.f, 100.f, 0.f);
    p.phaseReset[j] = checked(p.phaseReset[j], 0, 2);
    p.waveTable[j] = checked(p.waveTable[j], 0, 2);
    p.pmDepth[j] = checked(p.pmDepth[j], -100.f, 100.f, 0.f);
    p.fmDepth[j] = checked(p.fmDepth[j], -50.f, 50.f, 0.f);
    p.volume[j] = checked(p.volume[j], 0.f, 100.f, 0.f);
    p.volumeModDepth[j] = checked(p.volumeModDepth[j], -100.f, 100.f, 0.f);
    p.pdWave1[j] = checked(p.pdWave1[j], 0, kShapeRows - 1);
    // The upper bound is one higher than for pdWave1 because 0 means "same as the first wave" and
    // 1 .. kShapeRows name the rows 0 .. kShapeRows - 1; setUpLanes subtracts the 1.
    p.pdWave2[j] = checked(p.pdWave2[j], 0, kShapeRows);
    p.pdValue[j] = checked(p.pdValue[j], 0.f, 100.f, 0.f);
    p.pdDepth[j] = checked(p.pdDepth[j], -100.f, 100.f, 0.f);
    p.fractalType[j] = checked(p.fractalType[j], 0, 3);
    p.fractalValue[j] = checked(p.fractalValue[j], 0.f, 5.f, 0.f);
    p.fractalDepth[j] = checked(p.fractalDepth[j], -5.f, 5.f, 0.f);
    // The two gains fall back to 100, not 0, when the value is no finite number; the cutoff below
    // likewise falls back to the top of its range.
    p.gain12[j] = checked(p.gain12[j], 0.f, 100.f, 100.f);
    p.gain34[j] = checked(p.gain34[j], 0.f, 100.f, 100.f);
    p.inputGain[j] = checked(p.inputGain[j], -48.f, 48.f, 0.f);
    p.cutoff[j] = checked(p.cutoff[j], -150.f, 150.f, 150.f);
    p.cutoffModDepth1[j] = checked(p.cutoffModDepth1[j], -150.f, 150.f, 0.f);
    p.cutoffModDepth2[j] = checked(p.cutoffModDepth2[j], -150.f, 150.f, 0.f);
    p.keyFollow[j] = checked(p.keyFollow[j], 0.f, 100.f, 0.f);
    p.resonance[j] = checked(p.resonance[j], 0.f, 100.f, 0.f);
    p.resonanceModDepth[j] = checked(p.resonanceModDepth[j], -100.f, 100.f, 0.f);
    for (auto* selector :
         {&p.pmSource, &p.fmSource, &p.pdSource, &p.volumeSource, &p.fractalSource, &p.in1A,
          &p.in1B, &p.inRM, &p.in2A, &p.in2B, &p.filterInput, &p.filterInputB})
      (*selector)[j] = patchSource((*selector)[j]);
    // No product offers the sources of lanes 2 and 3, and nothing addresses their selectors:
    // they read nothing. Their filter lanes read their cutoff modulation from engine rows, once
    // per chunk.
    if (j >= 2)
      for (auto* selector :
           {&p.pmSource, &p.fmSource, &p.pdSource, &p.volumeSource, &p.fractalSource, &p.in1A,
            &p.in1B, &p.inRM, &p.in2A, &p.in2B, &p.filterInput, &p.filterInputB})
        (*selector)[j] = kNone;
    if (j < 2) {
      p.cutoffModSource1[j] = patchSource(p.cutoffModSource1[j]);
      p.cutoffModSource2[j] = patchSource(p.cutoffModSource2[j]);
      p.resonanceSource[j] = patchSource(p.resonanceSource[j]);
    } else {
      // These are engine rows, numbered separately from the patch bus, so they are held to a range
      // and not passed through patchSource.
      p.cutoffModSource1[j] = checked(p.cutoffModSource1[j], 0, kMaxEngineSource);
      p.cutoffModSource2[j] = checked(p.cutoffModSource2[j], 0, kMaxEngineSource);
      p.resonanceSource[j] = kNone;
    }
  }
  for (auto& lag : p.lagTime)
    for (float& time : lag) time = checked(time, 0.f, 10.f, 0.f);
  for (std::int32_t& input : p.lagInput[0]) input = patchSource(input);
  for (std::int32_t& input : p.lagInput[1]) input = kNone;  // lanes 2 and 3
  for (std::int32_t* selector :
       {&p.outSource1, &p.outSource2, &p.outSource1B, &p.outSource2B, &p.cvSource1, &p.cvSource2,
        &p.inverterSource1, &p.inverterSource2, &p.rectifierSource1, &p.rectifierSource2,
        &p.snapshotSource, &p.quantiserSource, &p.sampleSource, &p.sampleTrigger})
    *selector = patchSource(*selector);
  // The bound also leaves room for the small offsets that resolveSelectors adds, such as
  // vibratoSource + 2.
  for (std::int32_t* source :
       {&p.keySource, &p.vibratoSource, &p.envelopeSource, &p.modWheelSource, &p.pitchWheelSource,
        &p.velocitySource, &p.randomSource, &p.alternateSource, &p.stackSource, &p.breathSource,
        &p.expressionSource, &p.gateSource, &p.mapSource1, &p.mapSource2, &p.rampSource1,
        &p.rampSource2, &p.firstModSlot})
    *source = checked(*source, 0, kMaxEngineSource);
  p.vibratoDepth = checked(p.vibratoDepth, 0.f, 100.f, 0.f);
  // Not a clamp: a quality other than 1 becomes 0, so 7 selects 2x and not 4x. This agrees with
  // the test in build().
  p.quality = p.quality == 1 ? 1 : 0;
  p.filterHighPass = checked(p.filterHighPass, 0, 2);
  p.filterLink = checked(p.filterLink, 0, 2);
  p.seqClock = checked(p.seqClock, 0, 2);
  p.seqRate = checked(p.seqRate, 1.f, 16.f, 1.f);
  p.seqSync = checked(p.seqSync, 0, 2);
  // findSequencerOutputs divides by the multiplier, so zero and negative values become 1; 40
  // becomes 16.
  for (std::int32_t& m : p.seqMultiplier) m = m <= 0 ? 1 : std::min(m, 16);
  p.seqMorph = checked(p.seqMorph, 0.f, 8.f, 0.f);
  p.seqMorphDepth = checked(p.seqMorphDepth, -8.f, 8.f, 0.f);
  p.quantiserSteps = checked(p.quantiserSteps, 1.f, 50.f, 1.f);
  for (auto& entry : p.cutoffTable)
    for (float& v : entry) v = checked(v, -10.f, 10.f, 0.f);
  // A pointer has no range it could be held to, so both are dropped.
  p.tapMap[0] = p.tapMap[1] = nullptr;
}

// Copies the selectors into arrays of four lanes and switches off those that must not count.
// planSections and planOscillator trace these copies, so a source turned to kNone here costs no
// computation.
void Vendrak_OscChunkSetup::resolveSelectors() {
  const Vendrak_OscParams& p = record;
  Selectors& s = selectors;
  for (std::int32_t j = 0; j < kLanes; ++j) {
    s.pm[j] = p.pmSource[j];
    s.fm[j] = p.fmSource[j];
    s.pd[j] = p.pdSource[j];
    s.volume[j] = p.volumeSource[j];
    // With the fractal type at 0 the source has no effect; as kNone it neither pulls in its
    // producer nor makes planOscillator turn on the fractal ratio.
    s.fractal[j] = p.fractalType[j] != 0 ? p.fractalSource[j] : kNone;
    // Lanes map to pairs: lane 1 reads lagInput[0][1], lane 3 reads lagInput[1][1].
    s.lag[j] = p.lagInput[j >> 1][j & 1];
    s.in1A[j] = p.in1A[j];
    s.in1B[j] = p.in1B[j];
    s.inRM[j] = p.inRM[j];
    s.in2A[j] = p.in2A[j];
    s.in2B[j] = p.in2B[j];
    s.filterIn[j] = p.filterInput[j];
    s.filterInB[j] = p.filterInputB[j];
    // For lanes 2 and 3 the record holds engine rows in these fields. Copied here, they would be
    // mistaken for patch sources.
    s.cutoffMod1[j] = j < 2 ? p.cutoffModSource1[j] : kNone;
    s.cutoffMod2[j] = j < 2 ? p.cutoffModSource2[j] : kNone;
    s.resonanceMod[j] = p.resonanceSource[j];
  }
  // The comparison turns the 1 and 0 values into a lane mask, set where the ring selector is 0.
  s.ringOperand2Is1 =
      AM_Vec4(s.inRM[0] == 0 ? 1.f : 0.f, s.inRM[1] == 0 ? 1.f : 0.f, s.inRM[2] == 0 ? 1.f : 0.f,
              s.inRM[3] == 0 ? 1.f : 0.f) > AM_Vec4(0.5f);

  // Engine sources of the patch bus: the ramped controls (the last value of each unit) and the
  // stepped ones (each 4-frame value).
  const ControlSource rampedSources[kRampedCount] = {
      {kAdsr1, p.envelopeSource},    {kAdsr1 + 1, p.envelopeSource + 1},
      {kModWheel, p.modWheelSource}, {kPitchWheel, p.pitchWheelSource},
      {kKey1, p.keySource},          {kPressure, p.velocitySource + 1},
      {kBreath, p.breathSource},     {kGate, p.gateSource},
      {kXPress, p.expressionSource}, {kKey2, p.keySource + 1},
  };
  // The list is sized by kRampedCount: an extra row does not compile, but a missing one leaves a
  // zeroed entry that is copied all the same.
  std::copy(std::begin(rampedSources), std::end(rampedSources), ramped);
  // The three LFO shapes are read from consecutive engine sources starting at vibratoSource.
  // planSections uses this list to decide whether stepped values are needed.
  const ControlSource steppedSources[kSteppedCount] = {
      {kLfo1Tri, p.vibratoSource},
      {kLfo1Sqr, p.vibratoSource + 1},
      {kLfo1Rnd, p.vibratoSource + 2},
      {kMap1, p.mapSource1},
  };
  std::copy(std::begin(steppedSources), std::end(steppedSources), stepped);
}

// Divides the 16 steps into consecutive runs, one per output in use. An unread output gets no run,
// and its steps join the next one: if only Seq8 is read, Seq8 gets start 0 and length 8, and Seq16
// start 8 and length 8. With none read, Seq16 covers all 16 steps.
void Vendrak_OscChunkSetup::findSequencerOutputs() {
  const Vendrak_OscParams& p = record;
  const Selectors& s = selectors;
  // Which of Seq4, Seq8 and Seq12 any selector of the block reads.
  bool used[3] = {false, false, false};
  // Seq16 is left out because it gets an output whether it is read or not.
  auto count = [&used](std::int32_t selector) {
    if (selector >= kSeq4 && selector < kSeq16) used[selector - kSeq4] = true;
  };
  for (const Lanes* lanes :
       {&s.pm, &s.fm, &s.pd, &s.volume, &s.lag, &s.in1A, &s.in1B, &s.inRM, &s.in2A, &s.in2B,
        &s.filterIn, &s.filterInB, &s.cutoffMod1, &s.cutoffMod2, &s.resonanceMod})
    for (std::int32_t selector : *lanes) count(selector);
  // Taken from the record and not from the resolved selectors, so a fractal source counts even
  // while its type is 0, and switching the type does not change the division of the steps.
  for (std::int32_t j = 0; j < kLanes; ++j) count(p.fractalSource[j]);
  for (std::int32_t selector :
       {p.outSource1, p.outSource2, p.outSource1B, p.outSource2B, p.cvSource1, p.cvSource2,
        p.inverterSource1, p.inverterSource2, p.rectifierSource1, p.rectifierSource2,
        p.snapshotSource, p.quantiserSource, p.sampleSource, p.sampleTrigger})
    count(selector);

  outputCount = 0;
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < 4; ++i) {
    // start is not advanced here; that is what hands the skipped steps to the next output.
    if (i < 3 && !used[i]) continue;
    SequencerOutput& out = outputs[outputCount++];
    out.source = kSeq4 + i;
    out.start = start;
    out.length = 4 * (i + 1) - start;
    // A run uses the multiplier of its own output, also for steps taken over from a skipped one. A
    // multiplier of 4 gives a speed of 0.25.
    out.speed = 1.0 / double(p.seqMultiplier[i]);
    start = 4 * (i + 1);
  }
}

// Fills plain arrays one lane (column) at a time, then loads each row as a vector, so that the
// oscillators can run all lanes with the same arithmetic.
void Vendrak_OscChunkSetup::setUpLanes() {
  const Vendrak_OscParams& p = record;
  alignas(16) float offset[4], linear[4], relative[4];
  alignas(16) float windowOffset[4], windowSlope[4], windowScale[4], phaseOffset[4];
  alignas(16) float shape[kShapeValues][4], diff[kShapeValues][4];
  // At 48000 Hz and 2x this is 4 / 96000, or 1 / 24000.
  const float linearScale = 4.f / (rate * float(oversampling));
  // Lanes 2 and 3 (no one hears them) stand still on the plain cosine.
  for (std::int32_t j = 2; j < kLanes; ++j) {
    // These are the neutral values that planOscillator tests for. As its tests span all four
    // lanes, any other value here would turn on the fractal window for lanes 0 and 1 too.
    offset[j] = linear[j] = relative[j] = 0.f;
    windowOffset[j] = windowSlope[j] = phaseOffset[j] = 0.f;
    windowScale[j] = 1.f;
    for (std::int32_t i = 0; i < kShapeValues; ++i) {
      shape[i][j] = phaseDistortionShape(0)[i];
      diff[i][j] = 0.f;
    }
  }
  for (std::int32_t j = 0; j < 2; ++j) {
    const PhaseModResolution pm = phaseModResolution(p.pmResolution[j]);
    offset[j] = pm.offset;
    linear[j] = pm.linear * linearScale;
    relative[j] = pm.relative;
    const FractalWindow window = fractalWindow(p.fractalType[j]);
    windowOffset[j] = window.offset;
    windowSlope[j] = window.slope;
    windowScale[j] = window.scale;
    phaseOffset[j] = p.phase[j] * 0.01f;
    const float(&first)[kShapeValues] = phaseDistortionShape(p.pdWave1[j]);
    // pdWave2 of 0 repeats the first wave, 3 selects row 2.
    const std::int32_t secondRow = p.pdWave2[j] == 0 ? p.pdWave1[j] : p.pdWave2[j] - 1;
    const float(&second)[kShapeValues] = phaseDistortionShape(secondRow);
    for (std::int32_t i = 0; i < kShapeValues; ++i) {
      shape[i][j] = first[i];
      // Stored as a difference so that first + diff * h gives the first shape at h = 0 and the
      // second at h = 1; equal rows give zeros, which lets planOscillator drop the second shape.
      diff[i][j] = second[i] - first[i];
    }
  }
  OscillatorLanes& l = lanes;
  l.pmOffset = AM_Vec4::load(offset);
  l.pmLinear = AM_Vec4::load(linear);
  l.pmRelative = AM_Vec4::load(relative);
  l.windowOffset = AM_Vec4::load(windowOffset);
  l.windowSlope = AM_Vec4::load(windowSlope);
  l.windowScale = AM_Vec4::load(windowScale);
  l.phaseOffset = AM_Vec4::load(phaseOffset);
  for (std::int32_t i = 0; i < kShapeValues; ++i) {
    l.shape[i] = AM_Vec4::load(shape[i]);
    l.shapeDiff[i] = AM_Vec4::load(diff[i]);
  }
}

// Converts the record's units into the values the voice's ramps head for, mostly percent to
// fractions. It needs the resolved selectors, since a patched ring input changes the meaning of
// the levels.
void Vendrak_OscChunkSetup::setUpRampTargets() {
  using R = Vendrak_OscVoice;
  const Vendrak_OscParams& p = record;
  alignas(16) float t[R::kRampCount][4] = {};
  for (std::int32_t j = 0; j < kLanes; ++j) {
    const bool fractal = p.fractalType[j] != 0;
    t[R::kPmDepth][j] = p.pmDepth[j] * 0.01f;
    t[R::kFmDepth][j] = p.fmDepth[j] * frequencyModResolution(p.fmResolution[j]);
    t[R::kPdDepth][j] = p.pdDepth[j] * 0.01f;
    // With the type at 0 the depth and value targets are 0, in step with the source that
    // resolveSelectors removes.
    t[R::kFractalDepth][j] = fractal ? p.fractalDepth[j] : 0.f;
    t[R::kVolumeDepth][j] = p.volumeModDepth[j] * 0.01f;
    t[R::kPdValue][j] = p.pdValue[j] * 0.01f;
    t[R::kFractalValue][j] = fractal ? p.fractalValue[j] : 0.f;
    t[R::kVolume][j] = std::clamp(p.volume[j] * 0.01f, 0.f, 1.f);
    const bool ring = selectors.inRM[j] != kNone;
    // A patched ring input inverts the level: a gain of 30 gives 0.3 without it and 0.7 with it,
    // and a gain of 100 gives 0.
    t[R::kLevel12][j] = ring ? 1.f - p.gain12[j] * 0.01f : p.gain12[j] * 0.01f;
    t[R::kLevel34][j] = ring ? 1.f - p.gain34[j] * 0.01f : p.gain34[j] * 0.01f;
    t[R::kCutoffDepth1][j] = j < 2 ? p.cutoffModDepth1[j] : 0.f;
    t[R::kCutoffDepth2][j] = j < 2 ? p.cutoffModDepth2[j] : 0.f;
    // The input gain in dB, halved: +48 raises the drive by about 24 dB.
    t[R::kInputGain][j] = fastExp2(p.inputGain[j] * 0.5f * 0.16562499f);
    // Maps 0 .. 100 to 0 .. 2.
    t[R::kResonance][j] = p.resonance[j] * 0.02f;
  }
  for (std::int32_t r = 0; r < R::kRampCount; ++r) rampTarget[r] = AM_Vec4::load(t[r]);
}

void Vendrak_OscChunkSetup::setUpLags() {
  alignas(16) float attack[4], release[4];
  const float internalRate = rate * float(oversampling);
  // The factor which, multiplied by itself once per internal sample, falls to 0.01 after t * 10
  // ms. A setting of 1 gives t = 1, which is 960 samples at 96000 Hz and a factor of about 0.9952;
  // a setting of 10 gives t = 1023, or 10.23 s. A setting of 0 gives 0 and avoids the division by
  // zero.
  auto coefficient = [internalRate](float time) {
    const float t = std::exp2(time) - 1.f;
    return t > 0.f ? std::exp(std::log(0.01f) / (t * 0.01f * internalRate)) : 0.f;
  };
  for (std::int32_t j = 0; j < kLanes; ++j) {
    // Lanes 0 and 1 share the first pair of times, lanes 2 and 3 the second; index 0 is the
    // attack, 1 the release.
    attack[j] = coefficient(record.lagTime[j >> 1][0]);
    release[j] = coefficient(record.lagTime[j >> 1][1]);
  }
  lagAttack = AM_Vec4::load(attack);
  lagRelease = AM_Vec4::load(release);
}

// Works backwards from what leaves the block: each source taken from the pending list turns on the
// section that produces it and adds that section's inputs. Sections nobody reads stay off. It
// changes no member, so build() can call it once per voice state.
Vendrak_OscChunkSetup::Plan Vendrak_OscChunkSetup::planSections(bool sounding) const {
  const Vendrak_OscParams& p = record;
  const Selectors& s = selectors;
  Plan plan{};
  // The sources someone reads: what leaves the block (its audio only for a voice that sounds),
  // then, source by source, what their producers read.
  bool needed[kPatchSourceCount] = {};
  std::int32_t pending[kPatchSourceCount];
  std::int32_t count = 0;
  // Marking a source before it is queued lets it in only once. That keeps pending within its
  // kPatchSourceCount entries and ends the walk when a patch feeds back into itself. Values up to
  // kCurrent have no producer to trace.
  auto need = [&](std::int32_t source) {
    if (source <= kCurrent || source >= kPatchSourceCount || needed[source]) return;
    needed[source] = true;
    pending[count++] = source;
  };
  // Only lanes 0 and 1 are traced; check() sets the selectors of the others to kNone.
  auto needLanes = [&](const Lanes& lanes) {
    need(lanes[0]);
    need(lanes[1]);
  };
  // An idle voice still serves its CV outputs and snapshot. A filter patched only to the audio
  // outputs is therefore in plan[0] but not in plan[1].
  plan.output = sounding;
  if (plan.output)
    for (std::int32_t source : {p.outSource1, p.outSource1B, p.outSource2, p.outSource2B})
      need(source);
  need(p.cvSource1);
  need(p.cvSource2);
  need(p.snapshotSource);
  // The parts with one input.
  struct Single {
    std::int32_t source;
    bool Plan::*computed;
    std::int32_t input;
  };
  const Single singles[] = {{kInverter1, &Plan::inverter1, p.inverterSource1},
                            {kInverter2, &Plan::inverter2, p.inverterSource2},
                            {kRectifier1, &Plan::rectifier1, p.rectifierSource1},
                            {kRectifier2, &Plan::rectifier2, p.rectifierSource2},
                            {kQuantiser1, &Plan::quantiser, p.quantiserSource}};
  // The order in which sources are taken does not affect the result, because the flags are only
  // ever set. An output on kInverter1 fed by kLowpass1 turns on the inverter, then the filter,
  // then whatever the filter reads.
  while (count > 0) {
    const std::int32_t source = pending[--count];
    if ((source >= kOscRaw1 && source < kOscRaw1 + 4) || (source >= kOsc1 && source < kOsc1 + 4)) {
      // Both oscillators run as one step: each reads what it is patched to.
      plan.oscillators = true;
      for (const Lanes* inputs : {&s.pm, &s.fm, &s.pd, &s.volume, &s.fractal}) needLanes(*inputs);
    } else if (source == kLowpass1 || source == kHighpass1 || source == kBP1 || source == kLP6_1 ||
               source == kLP12_1 || source == kLP18_1) {
      plan.filter = true;
      for (const Lanes* inputs :
           {&s.filterIn, &s.filterInB, &s.cutoffMod1, &s.cutoffMod2, &s.resonanceMod})
        need((*inputs)[0]);
      // Spread places lane 0 by lane 1's cutoff.
      if (p.filterLink == 2) {
        need(s.cutoffMod1[1]);
        need(s.cutoffMod2[1]);
      }
    } else if (source >= kMultiple1 && source < kMultiple1 + 4) {
      plan.multiples = true;
      for (const Lanes* inputs : {&s.in1A, &s.in1B, &s.inRM, &s.in2A, &s.in2B}) needLanes(*inputs);
    } else if (source >= kLag1A && source < kLag1A + 4) {
      plan.lags = true;
      needLanes(s.lag);
    } else if (source == kSampleHold1) {
      plan.sampleHold = true;
      need(p.sampleSource);
      need(p.sampleTrigger);
    } else {
      // A source that matches no part, such as a control or a sequencer output, just stays marked
      // in needed for the tests below.
      for (const Single& part : singles) {
        if (part.source != source) continue;
        plan.*part.computed = true;
        need(part.input);
      }
    }
  }
  for (std::int32_t source = 0; source < kPatchSourceCount; ++source)
    plan.samples = plan.samples || needed[source];
  // Relies on the controls from kAdsr1 to kXPress being consecutive; kKey2 lies outside that run
  // and is added by itself.
  for (std::int32_t source = kAdsr1; source <= kXPress; ++source)
    plan.controls = plan.controls || needed[source];
  plan.controls = plan.controls || needed[kKey2];
  for (const ControlSource& c : stepped) plan.stepped = plan.stepped || needed[c.bus];
  // A sounding voice has samples to deliver even when no output is patched.
  plan.samples = plan.samples || plan.output;
  // Left out when the oscillators are off; their flags then keep the false of the empty plan.
  if (plan.oscillators) planOscillator(plan);
  // Pink takes precedence over white. A running filter asks for at least level 1, even when no
  // selector names kWhite.
  plan.noise = needed[kPink] ? 2 : (needed[kWhite] || plan.filter ? 1 : 0);
  // kLowpass1 is absent on purpose: a patch that reads only that output runs the filter without
  // the taps.
  plan.filterTaps =
      needed[kHighpass1] || needed[kBP1] || needed[kLP6_1] || needed[kLP12_1] || needed[kLP18_1];
  return plan;
}

// Finds the terms of the oscillator step that can be left out without changing the result. The
// lanes run together, so one lane that needs a term turns it on for all of them. It reads the
// lanes that setUpLanes filled.
void Vendrak_OscChunkSetup::planOscillator(Plan& plan) const {
  const Vendrak_OscParams& p = record;
  const Selectors& s = selectors;
  const OscillatorLanes& l = lanes;
  const AM_Vec4 zero, one(1.f);
  auto patched = [](const Lanes& lanes) {
    for (std::int32_t selector : lanes)
      if (selector != kNone) return true;
    return false;
  };
  // True when at least one lane differs from zero: 0xF means that all four compared equal.
  auto nonZero = [&](AM_Vec4 x) { return laneMask(x == zero) != 0xF; };
  // A term whose source reads 0 and whose ramp stays put adds 0 or multiplies by 1 exactly.
  plan.pm = patched(s.pm);
  plan.fm = patched(s.fm);
  plan.pd = patched(s.pd);
  plan.volumeMod = patched(s.volume);
  bool fractalTarget = false;
  for (std::int32_t j = 0; j < kLanes; ++j)
    fractalTarget = fractalTarget || (p.fractalType[j] != 0 &&
                                      (p.fractalDepth[j] != 0.f || p.fractalValue[j] != 0.f));
  // An unpatched fractal still counts when its type is on and its depth or value is not 0, because
  // the value alone acts on the ratio.
  plan.fractalRatio = patched(s.fractal) || fractalTarget;
  plan.fractalWindow =
      nonZero(l.windowSlope) || nonZero(l.windowOffset) || laneMask(l.windowScale == one) != 0xF;
  plan.twoShapes = false;
  // Stays false when both waves resolve to the same row, also when chosen explicitly: pdWave1 = 2
  // and pdWave2 = 3 both mean row 2.
  for (const AM_Vec4& d : l.shapeDiff) plan.twoShapes = plan.twoShapes || nonZero(d);
  // The shapes' window is 1 where s8 = s9 = 0 and s10 = 1, in both half-periods.
  plan.shapeWindow = false;
  // The factor 0 yields the first shape and 1 the second, so the window is dropped only if neither
  // shape needs it in any lane.
  for (const AM_Vec4 half : {AM_Vec4(), one}) {
    const AM_Vec4 s8 = l.shape[8] + l.shapeDiff[8] * half;
    const AM_Vec4 s9 = l.shape[9] + l.shapeDiff[9] * half;
    const AM_Vec4 s10 = l.shape[10] + l.shapeDiff[10] * half;
    plan.shapeWindow =
        plan.shapeWindow || nonZero(s8) || nonZero(s9) || laneMask(s10 == one) != 0xF;
  }
}
