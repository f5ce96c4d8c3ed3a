// AM_Lfo: parameter tables, switches, reset, gates and messages. The procedures are in
// AM_LfoProcedures.cpp.
#include "AM_Lfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"

namespace PA = AM_ParameterAccess;

namespace {

// Revisions of rows added in later versions.
constexpr std::uint32_t kRevision3500 = 3500;

// Table D: the symmetry LFO with the extended parameters. The other tables differ in a few rows
// (see tableFor).
constexpr ParameterSpec kSymmetryRows[AM_Lfo::kExtendedParameterCount] = {
    {"Sync", "Sync", k_int, -3.f, 23.f, 2.f, 0x4},
    {"Trig", "Restart", k_int, 0.f, 3.f, 1.f, 0x4},
    {"Sym", "Symmetry", k_float, 0.f, 100.f, 50.f, 0xf},
    {"Phse", "Phase", k_float, 0.f, 100.f, 0.f, 0xf},
    {"VMet", "ValueMeter", k_meter, -1.f, 1.f, 0.f, 0x0},
    {"Polar", "Polarity", k_int, 0.f, 1.f, 0.f, 0x0},
    {"Swing", "Swing", k_float, 0.f, 100.f, 0.f, 0xf},
    {"Dly", "Delay", k_float, 0.f, 100.f, 0.f, 0xf},
    {"DMS1", "DepthMod Src1", k_int, 0.f, 0.f, 0.f, 0x60014, "DMD1"},
    {"DMD1", "DepthMod Dpt1", k_float, 0.f, 100.f, 0.f, 0xf},
    {"Rate", "Rate", k_float, -5.f, 5.f, 0.f, 0xf},
    {"FMS1", "FreqMod Src1", k_int, 0.f, 0.f, 0.f, 0x14, "FMD1"},
    {"FMD1", "FreqMod Dpt", k_float, -5.f, 5.f, 0.f, 0xf},
};

// Tables A to D, built once each on first use.
enum Table { kWaveform = 0, kSymmetry, kWaveformExtended, kSymmetryExtended };

// Gives the first row of one table. All four start as full copies of the symmetry rows and are
// then adjusted, so a row index means the same slot in each; getParameterInfo limits how many rows
// are visible.
const ParameterInfo* tableFor(Table which) {
  struct Tables {
    ParameterInfo rows[4][AM_Lfo::kExtendedParameterCount];
    Tables() {
      for (auto& table : rows)
        for (std::int32_t k = 0; k < AM_Lfo::kExtendedParameterCount; ++k)
          table[k] = parameterInfoFrom(kSymmetryRows[k]);
      for (auto& table : rows) {
        // These revisions go into all tables first because table C sets its depth source back to 0
        // further down.
        table[AM_Lfo::kSwing].revision = 8800;
        table[AM_Lfo::kDepthSource].revision = 9000;
      }
      // The waveform row takes the slot of Symmetry in tables A and C, which is why kShape leads
      // to two different fields in getParameterPointer.
      const ParameterInfo wave =
          parameterInfoFrom({"Wave", "Waveform", k_int, 0.f, 7.f, 1.f, 0x24});
      // A: the waveform LFO restarting every N bars.
      ParameterInfo* a = rows[kWaveform];
      a[AM_Lfo::kRestart].maxValue = 32.f;
      a[AM_Lfo::kRestart].defaultValue = 0.f;
      a[AM_Lfo::kRestart].flags = 0;
      a[AM_Lfo::kShape] = wave;
      a[AM_Lfo::kShape].revision = kRevision3500;
      a[AM_Lfo::kPolarity].flags = 0x4;
      a[AM_Lfo::kPolarity].revision = kRevision3500;
      // C: the waveform LFO with the extended parameters.
      ParameterInfo* c = rows[kWaveformExtended];
      c[AM_Lfo::kRestart].revision = kRevision3500;
      c[AM_Lfo::kShape] = wave;
      c[AM_Lfo::kShape].revision = kRevision3500;
      c[AM_Lfo::kPhase].revision = kRevision3500;
      c[AM_Lfo::kPolarity].flags = 0x4;
      c[AM_Lfo::kPolarity].revision = kRevision3500;
      c[AM_Lfo::kDepthSource].flags = 0x60010;
      c[AM_Lfo::kDepthSource].revision = 0;
      c[AM_Lfo::kDepth].revision = kRevision3500;
      c[AM_Lfo::kRate].revision = kRevision3500;
      c[AM_Lfo::kRateDepth].revision = kRevision3500;
      c[AM_Lfo::kRateSource].revision = 11238;
      // B is D's first seven rows; D is the table as given.
    }
  };
  static const Tables tables;
  return tables.rows[which];
}

const ValueName kRestartNames[4] = {{"sync"}, {"gate"}, {"single"}, {"random"}};
const ValueName kFreeGateNames[2] = {{"free"}, {"gate"}};
const ValueName kWaveformNames[8] = {{"sine"},      {"triangle"},  {"saw up"},    {"saw down"},
                                     {"sqr hi-lo"}, {"sqr lo-hi"}, {"rand hold"}, {"rand glide"}};
const ValueName kPolarityNames[2] = {{"bipolar"}, {"positive"}};

// Zero maps to zero, so a generator state must start non-zero; from there it never reaches zero.
std::uint64_t xorshift(std::uint64_t x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

}  // namespace

AM_Lfo::AM_Lfo(AM_AudioMan* engine, const char* name) : AM_AudioObject(engine, name) {
  // The count and the number of sources match the defaults of mExtendedParameters and
  // mSymmetryMode; the setters keep each pair in step afterwards.
  mParameterCount = kExtendedParameterCount;
  mChannelCount = 0;
  offerModSources(kOutputs);
  setMessageMask((messageMask() | k_typeModSource | k_typeGateChain) & ~k_typeBypassable);
}

AM_Lfo::~AM_Lfo() = default;

// --- switches -----------------------------------------------------------------------------

bool AM_Lfo::setFreeGateRestart(bool on) {
  mFreeGateRestart = on ? 1 : 0;
  return mFreeGateRestart != 0;
}

void AM_Lfo::setExtendedParameters(bool on) {
  mExtendedParameters = on ? 1 : 0;
  // The count is what hides the rows from Delay onwards: getParameterInfo and getParameterPointer
  // both refuse an index at or above it.
  mParameterCount = on ? kExtendedParameterCount : kBasicParameterCount;
}

bool AM_Lfo::isSharedAcrossVoices() const {
  const Parameters* p = ownParameters();
  return p && PA::loadInt(&p->restart) == kSingleRestart;
}

bool AM_Lfo::useSharedVoice() const { return mExtendedParameters && isSharedAcrossVoices(); }

// --- parameters ---------------------------------------------------------------------------

std::optional<ParameterInfo> AM_Lfo::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= mParameterCount) return std::nullopt;
  const Table which = mExtendedParameters ? (mSymmetryMode ? kSymmetryExtended : kWaveformExtended)
                                          : (mSymmetryMode ? kSymmetry : kWaveform);
  // A copy, so the adjustments below stay with this module and do not reach the table shared by
  // all LFOs.
  ParameterInfo record = tableFor(which)[localIndex];
  if (mExtendedParameters) {
    // The first LFO of a product ("LFO1: LFO1") has its own defaults.
    const char* one = std::strchr(getName(), '1');
    // Looks for a '1' after the first character. "LFO1: LFO1" has it at index 3 and gets Sync 2
    // and Depth 100; "LFO2: LFO2" has none and gets 6 and 0.
    const bool numberedOne = one && one != getName();
    if (localIndex == kSync) record.defaultValue = numberedOne ? 2.f : 6.f;
    if (localIndex == kDepthSource && numberedOne) record.flags = mSymmetryMode ? 0x60014 : 0x60010;
    if (localIndex == kDepth) record.defaultValue = numberedOne ? 100.f : 0.f;
  }
  // Comes last so that it overrides the range of whichever table was chosen: the two values are
  // those of kFreeGateNames, and handleGateEvent restarts on 1 only.
  if (mFreeGateRestart && localIndex == kRestart) {
    record.minValue = 0.f;
    record.maxValue = 1.f;
    record.defaultValue = 0.f;
  }
  return record;
}

std::int32_t AM_Lfo::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  // Cleared first, so a parameter without names returns 0 and an empty view instead of what the
  // caller passed in.
  names = ValueNameView();
  switch (localIndex) {
    case kSync:
      names = ValueNameView(TempoSyncNamesWithSeconds);
      break;
    case kRestart:
      if (mFreeGateRestart)
        names = ValueNameView(kFreeGateNames);
      else if (mExtendedParameters || mSymmetryMode)
        names = ValueNameView(kRestartNames);
      else
        names = ValueNameView(BarCountNames);
      break;
    case kShape:
      // In symmetry mode this slot is a percentage and has no names.
      if (!mSymmetryMode) names = ValueNameView(kWaveformNames);
      break;
    case kPolarity:
      names = ValueNameView(kPolarityNames);
      break;
    default:
      break;
  }
  return names.count();
}

void* AM_Lfo::getParameterPointer(std::int32_t localIndex) {
  // The meter lives in the module and not in the parameter struct, so it is answered before the
  // check for a missing struct.
  if (localIndex == kMeter) return &mMeterValue;
  Parameters* p = ownParameters();
  if (!p || localIndex < 0 || localIndex >= mParameterCount) return nullptr;
  switch (localIndex) {
    case kSync:
      return &p->sync;
    case kRestart:
      return &p->restart;
    case kShape:
      return mSymmetryMode ? static_cast<void*>(&p->symmetry) : static_cast<void*>(&p->waveform);
    case kPhase:
      return &p->phase;
    case kPolarity:
      return &p->polarity;
    case kSwing:
      return &p->swing;
    case kDelay:
      return &p->delay;
    case kDepthSource:
      return &p->depthSource;
    case kDepth:
      return &p->depth;
    case kRate:
      return &p->rate;
    case kRateSource:
      return &p->rateSource;
    case kRateDepth:
      return &p->rateDepth;
    default:
      return nullptr;
  }
}

float AM_Lfo::meterValue() const { return PA::loadFloat(&mMeterValue); }
void AM_Lfo::setMeter(float value) { PA::storeFloat(&mMeterValue, value); }

AM_ProcessProc AM_Lfo::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  // Symmetry mode wins over the procedure mode, which matters for the waveform LFO alone; a mode
  // other than 1 or 2 means the block procedure.
  if (mSymmetryMode) return &AM_Lfo::symmetryProcedure;
  if (mProcedureMode == 1) return &AM_Lfo::exactProcedure;
  if (mProcedureMode == 2) return &AM_Lfo::vectorProcedure;
  return &AM_Lfo::blockProcedure;
}

void AM_Lfo::getModSourceInfo(std::int32_t n, ModSourceName& entry) {
  if (mSymmetryMode) {
    static const char* const kSuffix[kOutputs] = {"Tri", "Sqr", "Rnd", "Sine"};
    entry = ModSourceName{};
    char text[48];
    // An index outside the four outputs is named as the first, "Tri". A long module name is cut to
    // fit the 48 bytes, NUL included.
    std::snprintf(text, sizeof text, "%s %s", moduleIdText(),
                  kSuffix[(n >= 0 && n < kOutputs) ? n : 0]);
    setModSourceName(entry, text);
    entry.flags = k_srcModuleDefault;
  } else {
    AM_AudioObject::getModSourceInfo(n, entry);
  }
  const std::uint32_t before = entry.flags;
  entry.flags |= 0x80003;
  // 0x880003 holds the bits of 0x80003 plus 0x800000, so the first output of an extended LFO
  // carries one flag more than the others.
  if (mExtendedParameters && n == 0) entry.flags = before | 0x880003;
  entry.laneCount = 1;
}

// Copies the switches into the parameter struct and prepares voice 0 as the pattern for the
// others. Switches changed after this call do not reach the struct's copies until it runs again.
void AM_Lfo::setupProcessRecord(AM_ProcessInfo* info) {
  (void)info;
  mParameterCount = mExtendedParameters ? kExtendedParameterCount : kBasicParameterCount;
  if (Parameters* p = ownParameters()) {
    PA::storeInt(&p->firstChannel, firstModSlot());
    p->extendedParameters = mExtendedParameters;
    p->symmetryMode = mSymmetryMode;
    PA::storeInt(&p->fadeCurve, mFadeCurve);
    PA::storeFloat(&p->fadeTimeScale, mFadeTimeScale);
    PA::storeFloat(&p->holdTimeScale, mHoldTimeScale);
    // The switch is a float but the slot an integer, so the fraction is dropped: 1.0 becomes 1 and
    // 0.5 becomes 0.
    PA::storeInt(&p->fadeTimeNotCubed, std::int32_t(mFadeTimeNotCubed));
  }
  // Voice 0 is copied into every voice once the circuit lays them out; the first call of each
  // takes the engine's reset, which seeds it.
  if (auto* voice = static_cast<Voice*>(getVoiceData(0))) {
    std::memset(static_cast<void*>(voice), 0, sizeof(Voice));
    // Must follow the memset: for this latch and barChunk zero is a real value, and only a
    // negative one means none.
    voice->symmetryLatch = -1.f;
    voice->swingLatch = -1.0;
    voice->barChunk = -1;
    // One less than the current count can never equal it, so takeReset finds a reset outstanding
    // and calls seedVoice.
    voice->resetTaken = mReset.current() - 1;  // the first call seeds the voice
  }
  mRestartVoice = -1;
  mLastFrameDone = 0;
  mLastGateOnFrame = 0;
}

bool AM_Lfo::isActive(const AM_ProcessInfo* info) {
  const bool active = AM_AudioObject::isActive(info);
  // The hook gets the base's answer and its own result is final, so it can also turn an inactive
  // LFO on.
  return mHook ? mHook(this, active, mHookUser) : active;
}

// --- random values, reset -----------------------------------------------------------------

std::uint64_t AM_Lfo::xorshiftSeed() {
  static const std::uint64_t seed = [] {
    static const char kText[] = "LFORNGSeed";
    std::uint64_t h = 0x5EA2AFBC;
    // Runs from the last character to the first and leaves out the NUL. Each byte enters at the
    // top eight bits before the state is mixed, and ten more rounds follow. The result is worked
    // out once and shared.
    for (std::size_t i = sizeof kText - 1; i-- > 0;)
      h = xorshift(h ^ (std::uint64_t(std::int64_t(std::int8_t(kText[i]))) << 56));
    for (std::int32_t i = 0; i < 10; ++i) h = xorshift(h);
    return h;
  }();
  return seed;
}

// The voice's own generator is used only when the switch is on and the caller did not ask for the
// engine's. Without an engine r stays 0 and the result is -1.
float AM_Lfo::randomValue(Voice& voice, bool engineGenerator) {
  float r = 0.f;
  if (mDeterministicRandom && !engineGenerator) {
    voice.xorshiftState = xorshift(voice.xorshiftState);
    // The scale of 2^-64 maps the state to 0 .. 1: a state of 2^63 gives 0.5 and so a result of 0.
    // The cap below keeps the result under 1.
    r = float(double(voice.xorshiftState) * double(voice.xorshiftScale));
    if (r >= 1.f) r = 0.99999994f;  // the largest states round up to 1 in single precision
  } else if (mEngine) {
    r = mEngine->randomUnit();
  }
  return 2.f * r - 1.f;
}

void AM_Lfo::seedVoice(Voice& voice) {
  voice.phase = 0.0;
  // A reset starts the cycle afresh: no sub-cycle seen and nothing latched from before.
  voice.previousX = 0.0;
  voice.swingLatch = -1.0;
  voice.symmetryLatch = -1.f;
  voice.barCount = 0;
  voice.randA = randomValue(voice, true);
  voice.randB = randomValue(voice, true);
  // The generator must be seeded before the deterministic draws below, which replace the two
  // engine values. Every voice gets the same seed, so all of them run through the same sequence
  // after a reset.
  voice.xorshiftState = xorshiftSeed();
  voice.xorshiftScale = 5.421010862427522e-20f;  // 2^-64
  if (mDeterministicRandom) {
    voice.randA = randomValue(voice, false);
    voice.randB = randomValue(voice, false);
  }
  voice.freshStart = 1;
  voice.gateState = 0;
}

// Touches no voice: the request is only noted here, and each voice applies it through takeReset on
// the audio thread.
void AM_Lfo::reset() { mReset.request(); }

void AM_Lfo::takeReset(Voice& voice) {
  // Each voice keeps its own resetTaken, so one request reaches all voices independently, whenever
  // each is next used.
  if (mReset.take(voice.resetTaken)) seedVoice(voice);
}

AM_Lfo::Voice* AM_Lfo::takeVoice(std::int32_t voice) {
  auto* state = static_cast<Voice*>(getVoiceData(voice));
  // A pending reset is applied before the caller changes the voice; left for later, it would wipe
  // out a restart made in between. The result is null when the voice has no data, and callers
  // check for that.
  if (state) takeReset(*state);
  return state;
}

// --- gates and messages -------------------------------------------------------------------

void AM_Lfo::receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) {
  if (code == kMsgArm) {
    // Pairs with the exchange in handleGateEvent. The flag does not count: two arms before a gate
    // still allow one restart.
    mRestartArmed.store(1, std::memory_order_release);
    return;
  }
  // Taken here without clearing the flag, so an LFO once armed stays armed until a gate uses it
  // up.
  if (code == kMsgArmRelease) return;
  AM_AudioObject::receive(sender, code, argument, data);
}

std::int32_t AM_Lfo::reportedVoice(std::int32_t voice) const {
  // -1 stands for no particular voice: a shared LFO, or one without the extended parameters, does
  // not report a voice index.
  return (!mExtendedParameters || isSharedAcrossVoices()) ? -1 : voice;
}

void AM_Lfo::sendGate(bool on, std::int32_t voice) {
  send(0, on ? kMsgGateOn : kMsgGateOff, reportedVoice(voice), nullptr);
}

void AM_Lfo::setGateState(bool gate, std::int32_t voice, bool force, const AM_ProcessInfo* info) {
  // A shared LFO keeps its gate state in voice 0, so a change is reported once and not again for
  // each voice.
  Voice* block = takeVoice(useSharedVoice() ? 0 : voice);
  if (!block) return;
  if (std::uint8_t(gate) == block->gateState && !force) return;
  sendGate(gate, voice);
  // Only a gate-on that was not forced is stamped, in 16-frame units: frame 4800 is stored as 300.
  // Forced reports from restarts leave the stamp alone.
  if (gate && !force && info) mLastGateOnFrame = info->framePosition / 16;
  block->gateState = gate ? 1 : 0;
}

void AM_Lfo::restartVoice(Voice& voice, std::int32_t voiceIndex, const AM_ProcessInfo* info) {
  voice.phase = 0.0;
  voice.lastOutput = 0.f;
  voice.smoothState[0] = voice.smoothState[1] = 0.f;
  voice.symmetryLatch = -1.f;
  // Draws on from the voice's generator without seeding it again, so successive gates get
  // different values even in deterministic mode.
  voice.randA = randomValue(voice, false);
  voice.randB = randomValue(voice, false);
  voice.halfState = 0;
  voice.fadeLevel = 0.f;
  voice.framesSinceGate = 0;
  const Parameters* p = ownParameters();
  // The cycle starts at Phase, and the gate is on during the rising part. Both are percentages:
  // Phase 0 with Symmetry 50 starts with the gate on, Phase 60 with it off.
  const bool gate = p && PA::loadFloat(&p->phase) < PA::loadFloat(&p->symmetry);
  setGateState(gate, voiceIndex, true, info);
}

void AM_Lfo::handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
  if (event.gate != AM_GateEvent::kStart && event.gate != AM_GateEvent::kContinue) return;
  Voice* voice = takeVoice(event.voice);
  const Parameters* p = ownParameters();
  if (!voice || !p || !info) return;
  const std::int32_t restart = PA::loadInt(&p->restart);
  const std::int64_t now = info->framePosition / 16;
  // Free-gate mode is tested first and overrides the extended restart values: 1 restarts the voice
  // and 0 lets it run on.
  if (mFreeGateRestart) {
    if (restart == 1) restartVoice(*voice, event.voice, info);
  } else if (mExtendedParameters) {
    switch (restart) {
      case kSyncRestart: {
        // Phase is not touched here; the flag leaves the realignment to the next procedure call,
        // and only the gate is worked out now, from the song position.
        voice->resyncPending = 1;
        voice->randA = randomValue(*voice, true);
        voice->randB = randomValue(*voice, true);
        voice->halfState = 0;
        const double inc = increment(*p, *info, 0.f);
        voice->symmetryLatch = -1.f;
        double cycles = 0.0;
        // Quarter notes per control point of four frames: at 48 kHz and tempo 120 this is 4 /
        // 48000 x 2 = 1/6000. Song position 3 is then 18000 points, and an increment of 1/12000
        // gives 1.5 cycles.
        const double quarter = double(info->samplePeriod) * 4.0 * info->tempo / 60.0;
        // A stopped or invalid tempo would divide by zero, so cycles stays 0 and the gate follows
        // from Phase alone.
        if (quarter > 0.0 && std::isfinite(quarter)) cycles = inc * info->songPosition / quarter;
        if (!std::isfinite(cycles)) cycles = 0.0;
        const double at = cycles + double(PA::loadFloat(&p->phase)) * 0.01;
        const bool recent = std::uint64_t(mLastGateOnFrame - now) < 60;
        setGateState(recent || at - std::floor(at) < double(PA::loadFloat(&p->symmetry)) * 0.01,
                     event.voice, true, info);
        break;
      }
      case kGateRestart:
        restartVoice(*voice, event.voice, info);
        break;
      case kSingleRestart:
        // Reads and clears the flag in one step, so of several gates after one arm only the first
        // restarts the LFO.
        if (mRestartArmed.exchange(0, std::memory_order_acq_rel) == 0) {
          // Not armed: the shared LFO runs on; a gate-on it reported just now is this voice's too.
          if (std::uint64_t(mLastGateOnFrame - now) <= 7 && mLastGateOnFrame != 0)
            setGateState(true, event.voice, false, info);
          // Leaves before the common ending, so the fade of a voice that joins a running LFO is
          // not started again from here.
          return;
        }
        mRestartVoice = event.voice;
        restartVoice(*voice, event.voice, info);
        break;
      case kRandomRestart:
        restartVoice(*voice, event.voice, info);
        // Has to follow restartVoice, which sets the phase to 0.
        voice->phase = mEngine ? double(mEngine->randomUnit()) : 0.0;
        break;
      default:
        break;
    }
  }
  // A random restart, value 3, is left out and does not ask the next call for a gate report.
  if (restart >= kSyncRestart && restart <= kSingleRestart) voice->gateReport = 1;
  // restartVoice has already cleared these two, but the sync case and a free-running LFO do not
  // pass through it and still need a new fade-in for each gate.
  voice->fadeLevel = 0.f;
  voice->framesSinceGate = 0;
}
