// Vendrak_OscLanes, and the oscillator block's side of rendering the voice circuit's voices side
// by side (Vendrak_Osc as an AM_VoiceBatchStage).
// Thread: [audio]; nothing allocates, locks or throws.
#include "Vendrak_OscLanes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "AM_ChunkSpan.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_Vec4.h"

namespace PA = AM_ParameterAccess;
using namespace VendrakOsc;

bool Vendrak_OscLanes::holds(const Vendrak_OscVoice* voice) const {
  for (std::int32_t i = 0; i < mCount; ++i)
    if (&mRenderers[i]->voice() == voice) return true;
  return false;
}

namespace {

// Two plans alike: a plan is one-byte flags and counts, compared at once rather than one by one.
bool samePlan(const Vendrak_OscChunkSetup::Plan& a, const Vendrak_OscChunkSetup::Plan& b) {
  static_assert(std::has_unique_object_representations_v<Vendrak_OscChunkSetup::Plan>,
                "a plan's bytes are its values");
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether channel 1's DC blocker and decimators hold the same bits as channel 0's (lanes 1 and 3
// of a decimator's state are channel 1's, 0 and 2 channel 0's): then the same input gives the
// same samples. Bits, not values: +0 and -0 would part ways.
bool mirroredChannels(const Vendrak_OscVoice& v) {
  auto same = [](float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  };
  if (!same(v.dcIn[0], v.dcIn[1]) || !same(v.dcOut[0], v.dcOut[1])) return false;
  auto sameLanes = [&](const AM_Vec4& x) { return same(x[0], x[1]) && same(x[2], x[3]); };
  for (const PolyphaseState* state : {&v.decimateFirst, &v.decimateSecond}) {
    if (!sameLanes(state->previousInput)) return false;
    for (const AM_Vec4& stage : state->stageOutput)
      if (!sameLanes(stage)) return false;
  }
  return true;
}

// The controls (bit c: the one on bus row controlBus[c]) that a part computed sample by sample
// may read: every source a per-sample part can be patched to, whether or not the plan computes
// the part (reading more than needed only costs the steps taken one sample at a time).
std::uint32_t controlsReadPerSample(
    const Vendrak_OscChunkSetup& setup,
    const std::int32_t (&controlBus)[Vendrak_OscLaneJob::kControls]) {
  const Vendrak_OscParams& p = setup.record;
  const Vendrak_OscChunkSetup::Selectors& s = setup.selectors;
  constexpr std::int32_t kRows = sizeof(Vendrak_OscVoice::bus) / sizeof(float);
  bool rowRead[kRows] = {};
  auto reads = [&](std::int32_t source) {
    if (source >= 0 && source < kRows) rowRead[source] = true;
  };
  for (const Vendrak_OscChunkSetup::Lanes* lanes :
       {&s.pm, &s.fm, &s.pd, &s.volume, &s.fractal, &s.lag, &s.in1A, &s.in1B, &s.inRM, &s.in2A,
        &s.in2B, &s.filterIn, &s.filterInB, &s.cutoffMod1, &s.cutoffMod2, &s.resonanceMod})
    for (std::int32_t source : *lanes) reads(source);
  for (std::int32_t source : {p.sampleTrigger, p.sampleSource, p.quantiserSource, p.inverterSource1,
                              p.inverterSource2, p.rectifierSource1, p.rectifierSource2,
                              p.outSource1, p.outSource1B, p.outSource2, p.outSource2B})
    reads(source);
  std::uint32_t read = 0;
  for (std::int32_t c = 0; c < Vendrak_OscLaneJob::kControls; ++c) {
    const std::int32_t row = controlBus[c];
    // A row outside the bus is read by no one; kept as read all the same, to be safe.
    if (row < 0 || row >= kRows || rowRead[row]) read |= 1u << c;
  }
  return read;
}

}  // namespace

bool Vendrak_OscLanes::sameJob(const Vendrak_OscRenderer& a, const Vendrak_OscRenderer& b) {
  return a.span().count() == b.span().count() && samePlan(a.plan(), b.plan()) &&
         a.fallback() == b.fallback() && a.tableBase(0) == b.tableBase(0) &&
         a.tableBase(1) == b.tableBase(1) && &a.chunkSetup() == &b.chunkSetup();
}

void Vendrak_OscLanes::render() {
  const std::int32_t width =
      mKernel == Vendrak_Osc::Kernel::kAvx2 ? lanes::kAvx2Width : lanes::kSse2Width;
  bool done[kCapacity] = {};
  for (std::int32_t i = 0; i < mCount; ++i) mLaneDecimated[i] = mLaneLoop[i] = false;
  for (std::int32_t i = 0; i < mCount; ++i) {
    if (done[i]) continue;
    std::int32_t members[kCapacity];
    std::int32_t count = 0;
    for (std::int32_t k = i; k < mCount && count < width; ++k) {
      if (done[k] || !sameJob(*mRenderers[i], *mRenderers[k])) continue;
      members[count++] = k;
      done[k] = true;
    }
    if (count == 1) {
      // One voice has its own loop, whose vectors hold its two oscillators.
      mRenderers[i]->renderDeferredUnits();
    } else {
      renderLanes(members, count);
    }
  }
  for (std::int32_t i = 0; i < mCount; ++i)
    mRenderers[i]->finishSamples(mLaneDecimated[i], mLaneLoop[i]);
  // What a voice publishes (the free-running phases, the calibration's capture) is the block's,
  // and each voice's would overwrite the one before: the last voice's is what stays.
  if (mCount > 0) mRenderers[mCount - 1]->publishBlockValues();
  clear();
}

void Vendrak_OscLanes::renderLanes(const std::int32_t* members, std::int32_t count) {
  const Vendrak_OscRenderer& first = *mRenderers[members[0]];
  const Vendrak_OscChunkSetup& setup = first.chunkSetup();
  const Vendrak_OscParams& p = setup.record;
  Vendrak_OscLaneJob job;
  job.lanes = count;
  job.units = first.span().count();
  job.setup = &setup;
  job.plan = first.plan();
  job.fallback = first.fallback();
  job.dcPole = first.dcPole();
  for (std::int32_t c = 0; c < Vendrak_OscLaneJob::kControls; ++c)
    job.controlBus[c] = first.controlBus(c);
  if (job.plan.controls) {
    // The set-up's generation tells whether it is the one the answer was worked out for; the
    // controls' rows are fixed, so they need no key of their own.
    if (mControlsReadSetup != &setup || mControlsReadGeneration != setup.generation) {
      mControlsRead = controlsReadPerSample(setup, job.controlBus);
      mControlsReadSetup = &setup;
      mControlsReadGeneration = setup.generation;
    }
    job.controlsRead = mControlsRead;
  }
  job.tableBase[0] = first.tableBase(0);
  job.tableBase[1] = first.tableBase(1);
  job.scratch = &mScratch;
  const std::int32_t sources[2][2] = {{p.outSource1, p.outSource1B}, {p.outSource2, p.outSource2B}};
  for (std::int32_t c = 0; c < 2; ++c)
    job.silent[c] = sources[c][0] == kNone && sources[c][1] == kNone;
  job.mirrored = !job.silent[0] && sources[1][0] == sources[0][0] && sources[1][1] == sources[0][1];
  for (std::int32_t l = 0; l < count; ++l) {
    Vendrak_OscRenderer& r = *mRenderers[members[l]];
    Vendrak_OscVoice& v = r.voice();
    job.voice[l] = &v;
    job.reset[l] = r.resetChunk();
    job.firstFrame[l] = r.span().firstFrame();
    for (std::int32_t j = 0; j < 2; ++j)
      job.tableOffset[l][j] = std::int32_t(v.table[j] - job.tableBase[j]);
    job.controlTarget[l] = r.controlTargets();
    job.sequencerValue[l] = r.sequencerValues();
    job.stepped[l] = r.steppedValues();
    job.capturedCutoff[l] = r.capturedCutoff();
    job.capturedCoefficient[l] = r.capturedCoefficient();
    // A channel nothing is patched to stays silent only while its DC blocker and decimator
    // rest (after a change of the patch they still ring out).
    // The decimators' lanes at 0 (bit k: lane k), every state compared at once.
    std::int32_t decimatorsAtZero = 0xF;
    for (const PolyphaseState* state : {&v.decimateFirst, &v.decimateSecond}) {
      AM_Vec4 zero = state->previousInput == AM_Vec4();
      for (const AM_Vec4& stage : state->stageOutput) zero = zero & (stage == AM_Vec4());
      decimatorsAtZero &= laneMask(zero);
    }
    if (job.mirrored) job.mirrored = mirroredChannels(v);
    for (std::int32_t c = 0; c < 2; ++c) {
      if (!job.silent[c]) continue;
      const std::int32_t channelLanes = (1 << c) | (1 << (c + 2));
      job.silent[c] = v.dcIn[c] == 0.f && v.dcOut[c] == 0.f &&
                      (decimatorsAtZero & channelLanes) == channelLanes;
    }
  }
  const std::int32_t parts = (job.plan.oscillators ? 1 : 0) | (job.plan.filter ? 2 : 0);
  const bool four = setup.oversampling == 4;
  if (mKernel == Vendrak_Osc::Kernel::kAvx2) {
    if (four)
      lanes::renderAvx2Os4(job, parts);
    else
      lanes::renderAvx2Os2(job, parts);
  } else {
    if (four)
      lanes::renderSse2Os4(job, parts);
    else
      lanes::renderSse2Os2(job, parts);
  }
  for (std::int32_t l = 0; l < count; ++l) {
    mRenderers[members[l]]->setCaptured(job.capturedCutoff[l], job.capturedCoefficient[l]);
    mLaneDecimated[members[l]] = job.plan.output;
    mLaneLoop[members[l]] = true;
  }
}

void Vendrak_OscLanes::clear() {
  for (std::int32_t i = 0; i < mCount; ++i) mRenderers[i]->~Vendrak_OscRenderer();
  mCount = 0;
}

// --- Vendrak_Osc as a stage of side-by-side rendering ---

void Vendrak_Osc::renderPendingVoices() {
  if (!mLanes->empty()) mLanes->render();
}

void Vendrak_Osc::prepareVoice(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                               AM_ProcessInfo& info) {
  auto* voice = static_cast<Vendrak_OscVoice*>(entry.dataBlock);
  const auto* record = static_cast<const Vendrak_OscParams*>(entry.parameterBlock);
  if (!voice || !record) return;
  if (!isAligned(*voice)) return;
  const AM_ChunkSpan span(&info, offset, count);
  if (span.empty()) return;
  // The voice's earlier span of this chunk must be done: its state is where this one starts.
  if (mLanes->holds(voice)) mLanes->render();

  if (mReset.take(voice->resetTaken)) voice->resetFlag = 1;
  if (!Vendrak_OscRenderer::isFinite(*voice, mKernel)) voice->resetFlag = 1;
  const bool fallback = loadProcedure(entry) == &Vendrak_Osc::procedure<true>;
  if (!fallback) calibrateForRender(info);
  const Vendrak_OscChunkSetup& setup = chunkSetup(*record, Vendrak_OscRenderer::renderRate(info),
                                                  info, (entry.flags & k_entryParametersKept) != 0);
  const bool idle = (entry.flags & k_entryIdleVoice) != 0;
  if (!Vendrak_OscRenderer::deferrable(setup, idle)) {
    // What the chunk hands out needs its samples now: the voices before it first.
    renderPendingVoices();
    Vendrak_OscRenderer renderer(*this, *voice, *record, setup, info, entry, span, fallback, true);
    renderer.render();
    return;
  }
  // A voice that starts on the phase another voice has reached takes it when that voice is done.
  const Vendrak_OscParams& p = setup.record;
  if (voice->resetFlag && (p.phaseReset[0] == 2 || p.phaseReset[1] == 2)) renderPendingVoices();
  if (mLanes->full()) mLanes->render();
  Vendrak_OscRenderer& renderer =
      mLanes->add(*this, *voice, *record, setup, info, entry, span, fallback, true);
  renderer.setUp();
  renderer.defer();
}

void Vendrak_Osc::renderPrepared(AM_ProcessInfo& info) {
  (void)info;
  renderPendingVoices();
}

void Vendrak_Osc::finishVoice(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                              AM_ProcessInfo& info) {
  auto* voice = static_cast<Vendrak_OscVoice*>(entry.dataBlock);
  if (!voice || !isAligned(*voice)) return;
  if (mLanes->holds(voice)) mLanes->render();
  const AM_ChunkSpan span(&info, offset, count);
  const std::uint8_t units = std::uint8_t(((1u << span.count()) - 1u) << span.offset());
  if (span.empty() || (voice->decimatedUnits & units) != units) return;
  voice->decimatedUnits &= std::uint8_t(~units);
  // Whole units, 16-byte aligned on both sides: a unit per step (a string copy, which is what a
  // copy of this size becomes, costs its start-up on every call and a count per word).
  const std::int32_t first = span.firstFrame(), frames = span.frames();
  for (std::int32_t c = 0; c < 2; ++c)
    if (float* channel = span.channel(entry.outputChannel + c)) {
      const float* from = voice->decimated[c] + first;
      for (std::int32_t i = 0; i < frames; i += AM_Chunk::kUnitFrames) {
        const AM_Vec4 x0 = AM_Vec4::load(from + i), x1 = AM_Vec4::load(from + i + 4),
                      x2 = AM_Vec4::load(from + i + 8), x3 = AM_Vec4::load(from + i + 12);
        x0.store(channel + i);
        x1.store(channel + i + 4);
        x2.store(channel + i + 8);
        x3.store(channel + i + 12);
      }
    }
}
