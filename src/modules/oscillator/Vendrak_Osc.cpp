/*
 * Publishes the block's parameters, keeps its filter table calibrated, and supplies voice start
 * states, random phases and noise to the chunk rendering. Setters reach the parameter record
 * through the pointers handed out here. When the block writes values there itself, tap map
 * pointers aside, noteOwnRecordWritten makes the cached chunk set-up read the record again.
 * setupProcessRecord has to run before reset can calibrate, since reset takes its rate from the
 * render record kept there. Calibration admits one thread at a time behind a flag, while the noise
 * state is shared by the block's voices.
 */
#include "Vendrak_Osc.h"

#include <bit>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "AM_Format.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_RealtimeLog.h"
#include "AM_VectorLevel.h"
#include "Vendrak_OscCalibration.h"
#include "Vendrak_OscLanes.h"
#include "Vendrak_OscRecords.h"

namespace PA = AM_ParameterAccess;

namespace {

AM_STD::RealtimeLog& rtlog() { return AM_STD::RealtimeLog::shared(); }

constexpr std::uint32_t kSelector = k_automatable;

// Row order is the order of the Parameter enum, because getParameterInfo indexes the records with
// the local index. A patch selector runs from 0 to 74, one value for each of the 75 sources, so
// that maximum has to move with kPatchSourceCount.
constexpr ParameterSpec kOscRows[Vendrak_Osc::kParameterCount] = {
    {"KeySrc", "key source", k_int, 0.f, 0.f, 0.f, 0x20110},
    {"VtoS", "Vibrato Src", k_int, 0.f, 0.f, 0.f, 0x800110},
    {"VtoD", "Vibrato", k_float, 0.f, 100.f, 0.f, 0xf},
    {"VSrc", "VelocitySource", k_int, 0.f, 0.f, 0.f, 0x30110},
    {"Qtz1", "Quantiser1", k_float, 1.f, 50.f, 1.f, 0xf},
    {"Qtz1S", "Quantiser1Src", k_int, 0.f, 74.f, 0.f, kSelector},
    {"OutSrc1", "OutputSource1", k_int, 0.f, 74.f, 8.f, kSelector},
    {"OutSrc2", "OutputSource2", k_int, 0.f, 74.f, 0.f, kSelector},
    {"CVSrc1", "CVSource1", k_int, 0.f, 74.f, 0.f, kSelector},
    {"CVSrc2", "CVSource2", k_int, 0.f, 74.f, 0.f, kSelector},
    {"FiltLk", "FilterLink", k_int, 0.f, 2.f, 0.f, 0x4},
    {"FiltSat", "FilterSat", k_int, 0.f, 3.f, 3.f, 0x20},
    {"Qly", "Quality", k_int, 0.f, 0.f, 0.f, 0x20},
    {"InvSrc1", "InverterSource1", k_int, 0.f, 74.f, 0.f, 0},
    {"InvSrc2", "InverterSource2", k_int, 0.f, 74.f, 0.f, 0},
    {"RecSrc1", "RectifierSource1", k_int, 0.f, 74.f, 0.f, 0},
    {"RecSrc2", "RectifierSource2", k_int, 0.f, 74.f, 0.f, 0},
    {"FiltHP", "FilterHP", k_int, 0.f, 2.f, 2.f, 0},
    {"FiltPr", "FilterPreShape", k_int, 0.f, 1.f, 0.f, 0x80},
    {"FTTmp", "TempFilterTune", k_float, 0.f, 100.f, 100.f, 0},
    {"SHSrc1", "Sample&Hold Src1", k_int, 0.f, 74.f, 0.f, 0},
    {"SHTrg1", "Sample&Hold Trg1", k_int, 0.f, 74.f, 0.f, 0},
    {"WSeq", "WireSequence", k_chunkText, 0.f, 2048.f, 0.f, 0x8000000},
    {"Map1", "TapTheMap1", k_int, 0.f, 1.f, 0.f, 0x4},
    {"Map2", "TapTheMap2", k_int, 0.f, 1.f, 0.f, 0x4},
    {"Map3", "TapTheMap3", k_int, 0.f, 0.f, 0.f, 0},
    {"Map4", "TapTheMap4", k_int, 0.f, 0.f, 0.f, 0},
    {"MM1Src", "ModMap1 source", k_int, 0.f, 0.f, 0.f, 0x110},
    {"MM2Src", "ModMap2 source", k_int, 0.f, 0.f, 0.f, 0x110},
    {"Rp1Src", "Ramp1 source", k_int, 0.f, 0.f, 0.f, 0x110},
    {"Rp2Src", "Ramp2 source", k_int, 0.f, 0.f, 0.f, 0x110},
    {"Out1B", "OutputSource1B", k_int, 0.f, 74.f, 0.f, kSelector},
    {"Out2B", "OutputSource2B", k_int, 0.f, 74.f, 0.f, kSelector},
    {"RandSrc", "Random source", k_int, 0.f, 0.f, 0.f, 0x110},
    {"AltSrc", "Alternate source", k_int, 0.f, 0.f, 0.f, 0x110},
    {"StkSrc", "Stack source", k_int, 0.f, 0.f, 0.f, 0x110},
    {"Cmap", "WireColorMap", k_chunkText, 0.f, 2048.f, 0.f, 0x8000000},
};

const ParameterInfo* oscTable() { return VendrakOsc::records<kOscRows>(); }

constexpr ValueName kLinkNames[3] = {{"Cutoff"}, {"Offset"}, {"Spread"}};
// The third name is not published: the tables' ranges reach tap map 1 only.
constexpr ValueName kMapNames[3] = {{"Cosine"}, {"TapMap1"}, {"TapMap2"}};
// The names of the quality settings, kept with the tables but not published.
[[maybe_unused]] constexpr ValueName kQualityNames[2] = {{"Good"}, {"High"}};

// Has to list the same parameters as the rows above whose range is 0 to 74; a selector left out
// would be published without its source names.
bool isOscPatchSelector(std::int32_t k) {
  switch (k) {
    case Vendrak_Osc::kQtz1S:
    case Vendrak_Osc::kOutSrc1:
    case Vendrak_Osc::kOutSrc2:
    case Vendrak_Osc::kCVSrc1:
    case Vendrak_Osc::kCVSrc2:
    case Vendrak_Osc::kInvSrc1:
    case Vendrak_Osc::kInvSrc2:
    case Vendrak_Osc::kRecSrc1:
    case Vendrak_Osc::kRecSrc2:
    case Vendrak_Osc::kSHSrc1:
    case Vendrak_Osc::kSHTrg1:
    case Vendrak_Osc::kOut1B:
    case Vendrak_Osc::kOut2B:
      return true;
    default:
      return false;
  }
}

}  // namespace

Vendrak_Osc::Vendrak_Osc(AM_AudioMan* engine)
    : AM_AudioObject(engine, "PhsIV: Trommelux"),
      mKernel(AM_Platform::vectorLevel() == AM_Platform::VectorLevel::kAvx2 ? Kernel::kAvx2
                                                                            : Kernel::kSse2),
      mLanes(std::make_unique<Vendrak_OscLanes>(mKernel)) {
  setMessageMask(messageMask() | k_typeAudioModule | k_typeGateChain | 0x4000000);
  mParameterCount = kParameterCount;
  mChannelCount = 2;
  offerModSources(2);
  // The process-wide tables are built here, never first on the audio thread.
  (void)VendrakOsc::cosineTable();
  (void)oscTable();
  for (auto& phase : mFreePhase) phase.store(0.f, std::memory_order_relaxed);
  for (std::int32_t k = 0; k < kUserPoints; ++k) {
    // Point k starts at its own pitch, so a curve without stored points maps a pitch to itself:
    // point 7 holds 42.
    mUserCutoff[k].store(6.f * float(k), std::memory_order_relaxed);
    mUserCoefficient[k].store(0.f, std::memory_order_relaxed);
  }
}

// Defined here, where Vendrak_OscLanes is a complete type; the header only declares it, and
// unique_ptr could not delete it there.
Vendrak_Osc::~Vendrak_Osc() = default;

std::int32_t Vendrak_Osc::getDataBlockSize() { return std::int32_t(sizeof(Vendrak_OscVoice)); }

std::int32_t Vendrak_Osc::getParameterStructSize() {
  return std::int32_t(sizeof(Vendrak_OscParams));
}

std::optional<ParameterInfo> Vendrak_Osc::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= kParameterCount) return std::nullopt;
  return oscTable()[localIndex];
}

std::int32_t Vendrak_Osc::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  if (isOscPatchSelector(localIndex)) {
    names = ValueNameView(VendrakOsc::patchSourceNames()[0].text, sizeof(ValueName),
                          VendrakOsc::kPatchSourceCount);
  } else if (localIndex == kFiltLk) {
    names = ValueNameView(kLinkNames);
  } else if (localIndex >= kMap1 && localIndex <= kMap4) {
    names = ValueNameView(kMapNames[0].text, sizeof(ValueName), 2);
  } else {
    names = ValueNameView();
  }
  return names.count();
}

void* Vendrak_Osc::getParameterPointer(std::int32_t localIndex) {
  Vendrak_OscParams* p = params();
  // The two chunk texts live in the block itself, so their addresses exist before the engine hands
  // out the parameter record; the other parameters give null until then.
  if (localIndex == kWSeq) return mWireSequence;
  if (localIndex == kCmap) return mWireColours;
  if (!p) return nullptr;
  switch (localIndex) {
    case kKeySrc:
      return &p->keySource;
    case kVtoS:
      return &p->vibratoSource;
    case kVtoD:
      return &p->vibratoDepth;
    case kVSrc:
      return &p->velocitySource;
    case kQtz1:
      return &p->quantiserSteps;
    case kQtz1S:
      return &p->quantiserSource;
    case kOutSrc1:
      return &p->outSource1;
    case kOutSrc2:
      return &p->outSource2;
    case kCVSrc1:
      return &p->cvSource1;
    case kCVSrc2:
      return &p->cvSource2;
    case kFiltLk:
      return &p->filterLink;
    case kFiltSat:
      return &p->filterSaturation;
    case kQly:
      return &p->quality;
    case kInvSrc1:
      return &p->inverterSource1;
    case kInvSrc2:
      return &p->inverterSource2;
    case kRecSrc1:
      return &p->rectifierSource1;
    case kRecSrc2:
      return &p->rectifierSource2;
    case kFiltHP:
      return &p->filterHighPass;
    case kFiltPr:
      return &p->filterPreShape;
    case kFTTmp:
      return &p->filterTuneTemp;
    case kSHSrc1:
      return &p->sampleSource;
    case kSHTrg1:
      return &p->sampleTrigger;
    case kMap1:
    case kMap2:
    case kMap3:
    case kMap4:
      // The four map selectors are consecutive in the enum and share one array: kMap3 lands at
      // waveTable[2].
      return &p->waveTable[localIndex - kMap1];
    case kMM1Src:
      return &p->mapSource1;
    case kMM2Src:
      return &p->mapSource2;
    case kRp1Src:
      return &p->rampSource1;
    case kRp2Src:
      return &p->rampSource2;
    case kOut1B:
      return &p->outSource1B;
    case kOut2B:
      return &p->outSource2B;
    case kRandSrc:
      return &p->randomSource;
    case kAltSrc:
      return &p->alternateSource;
    case kStkSrc:
      return &p->stackSource;
    default:
      return nullptr;
  }
}

void Vendrak_Osc::parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) {
  (void)value;
  (void)sampleRate;
  if (localIndex != kFiltPr) return;
  // A calibration point: the pitch oscillator 1 played last, with the cutoff and coefficient
  // filter lane 0 used for it.
  const float pitch = capturedPitch();
  const float cutoff = capturedCutoff();
  const float coefficient = capturedCoefficient();
  for (std::int32_t k = 0; k < kUserPoints; ++k) {
    // The points sit 6 semitones apart and the pitch has to be within 0.001 of one: 42 writes
    // point 7, 43 writes nothing.
    if (std::fabs(6.f * float(k) - pitch) > 0.001f) continue;
    mUserCutoff[k].store(cutoff, std::memory_order_relaxed);
    mUserCoefficient[k].store(coefficient, std::memory_order_relaxed);
  }
}

AM_ProcessProc Vendrak_Osc::getProcessProc(AM_ProcessInfo* info) {
  const float rate = info ? info->sampleRate : 0.f;
  Vendrak_OscParams* p = params();
  // Written as a negated comparison so that a NaN rate also chooses the fallback, as a null record
  // does through its rate of 0.
  if (!(rate >= 1.f)) {
    if (p) PA::storeInt(&p->fallbackProcedure, 1);
    noteOwnRecordWritten(info);
    return &Vendrak_Osc::procedure<true>;
  }
  // The result is ignored: false can simply mean that the table already fits this rate, and the
  // normal procedure is chosen either way.
  calibrate(rate);
  if (p) PA::storeInt(&p->fallbackProcedure, 0);
  noteOwnRecordWritten(info);
  return &Vendrak_Osc::procedure<false>;
}

// A null record stands for the one kept by setupProcessRecord; before that there is none and
// nothing is counted. It belongs after the stores: a change counted first would let chunkSetup
// keep the old words under the new count.
void Vendrak_Osc::noteOwnRecordWritten(AM_ProcessInfo* info) {
  if (!info) info = mRenderRecord;
  if (info) info->noteParameterChange();
}

void Vendrak_Osc::reset() {
  mReset.request();
  // setTapMap may have run before the record existed, so the kept pointers are written into it
  // again here.
  if (Vendrak_OscParams* p = params()) {
    for (std::int32_t k = 0; k < 2; ++k)
      std::atomic_ref<const float*>(p->tapMap[k]).store(mTapMaps[k], std::memory_order_relaxed);
  }
  for (std::int32_t lane = 0; lane < VendrakOsc::kLanes; ++lane)
    storeFreeRunningPhase(lane, drawPhase());
  const float rate = mRenderRecord ? mRenderRecord->sampleRate : 0.f;
  // Without a render record the rate is 0, which skips calibrate and its log entry. A second reset
  // at the same rate and quality gets false and broadcasts nothing.
  if (rate >= kMinCalibrationRate && calibrate(rate))
    send(0, kMsgParameterBroadcast, mModuleId, params());
}

void Vendrak_Osc::getModSourceInfo(std::int32_t n, ModSourceName& entry) {
  AM_AudioObject::getModSourceInfo(n, entry);
  char text[16];
  AM_STD::sprintf(text, "CV%d", n + 1);
  setModSourceName(entry, text);
  entry.flags = k_srcInMask | k_srcSelectable;
  entry.laneCount = 1;
}

void Vendrak_Osc::setupProcessRecord(AM_ProcessInfo* info) {
  mRenderRecord = info;
  if (Vendrak_OscParams* p = params()) {
    PA::storeInt(&p->firstModSlot, mFirstModSlot);
    PA::storeInt(&p->envelopeSource, 13);
    PA::storeInt(&p->modWheelSource, 1);
    PA::storeInt(&p->pitchWheelSource, 2);
    PA::storeInt(&p->breathSource, 3);
    PA::storeInt(&p->expressionSource, 4);
    PA::storeInt(&p->gateSource, 5);
    // Pressure is the source right after velocity, so velocity 6 gives 7. It is worked out from
    // what the record holds at this moment; a later change of "VSrc" is not followed by this line.
    PA::storeInt(&p->pressureSource, PA::loadInt(&p->velocitySource) + 1);
    for (std::int32_t k = 0; k < 2; ++k)
      std::atomic_ref<const float*>(p->tapMap[k]).store(mTapMaps[k], std::memory_order_relaxed);
    noteOwnRecordWritten(info);
  }
  // Voice 0's block; the voice circuit copies it into every other voice.
  if (auto* voice = static_cast<Vendrak_OscVoice*>(getDataBlock(0))) {
    // The zeroed block is the starting state and the values set below are its exceptions, so they
    // have to follow the clear.
    std::memset(static_cast<void*>(voice), 0, sizeof(Vendrak_OscVoice));
    voice->resetFlag = 1;
    voice->resetTaken = mReset.current();
    voice->bus[VendrakOsc::kCurrent] = 1.f;
    // No step has index -1, so the first step reached differs from the stored one, even when it is
    // step 0.
    for (std::int32_t& step : voice->seqLastStep) step = -1;
  }
}

namespace {

// A decimal number at `text` (an optional '-' and digits); false when there is none. Values
// beyond +-10^9 are held there: voices and masks never reach them.
bool readNumber(const char*& text, std::int64_t& out) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  // When no digit follows, out keeps its value, though a leading '-' is already consumed; the
  // caller below stops parsing at that point.
  if (*text < '0' || *text > '9') return false;
  std::int64_t value = 0;
  // Once the value has reached 10^9, further digits are consumed but no longer change it, so a
  // long run of digits cannot overflow the 64-bit value.
  for (; *text >= '0' && *text <= '9'; ++text)
    if (value < 1000000000) value = value * 10 + (*text - '0');
  out = negative ? -value : value;
  return true;
}

bool readText(const char*& text, const char* expected) {
  const std::size_t n = std::strlen(expected);
  if (std::strncmp(text, expected, n) != 0) return false;
  text += n;
  return true;
}

}  // namespace

bool Vendrak_Osc::queryNamedValue(const char* name, float& value) {
  // Compares just the first six characters, so "GateOn" alone also matches and asks for output 0
  // of voice 0.
  if (!name || std::strncmp(name, "GateOn", 6) != 0) return false;
  // "GateOn V:%d|M:%d"; an item that is missing keeps its start value (voice 0, mask 0).
  const char* at = name + 6;
  std::int64_t voice = 0;
  std::int64_t mask = 0;
  if (readText(at, " V:") && readNumber(at, voice) && readText(at, "|M:")) readNumber(at, mask);
  // Masks 1, 2, 4 and 8 become outputs 0 to 3, so "GateOn V:3|M:4" reads output 2 of voice 3.
  // Since 1 and 2 count as masks, the plain output numbers that remain are 0 and 3.
  std::int64_t output = mask;
  if (mask == 1)
    output = 0;
  else if (mask == 2)
    output = 1;
  else if (mask == 4)
    output = 2;
  else if (mask == 8)
    output = 3;
  // Tested on the 64-bit values, before the cast below could cut a large number down to a valid
  // voice.
  if (voice < 0 || voice >= instanceCount() || output < 0 || output > 3) return false;
  const Vendrak_OscVoice* state = voiceState(std::int32_t(voice));
  if (!state) return false;
  value = state->seqLastValue[output];
  return true;
}

void Vendrak_Osc::handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
  (void)info;
  if (event.gate != AM_GateEvent::kStart) return;
  Vendrak_OscVoice* voice = voiceState(event.voice);
  if (!voice) return;
  // setGate sends an off message just for the outputs whose flag is still on, so a voice with
  // silent gates causes no messages here.
  for (std::int32_t output = 0; output < 4; ++output) setGate(false, event.voice, output);
  voice->resetFlag = 1;
}

void Vendrak_Osc::setGate(bool on, std::int32_t voice, std::int32_t output) {
  Vendrak_OscVoice* state = voiceState(voice);
  if (!state || output < 0 || output > 3) return;
  const std::uint8_t flag = on ? 1 : 0;
  if (state->gateFlag[output] == flag) return;
  // One bit for the output: 4 for output 2. The receiver gets the address of this local, which is
  // gone once setGate returns, so it has to read the mask during the call.
  std::int32_t mask = 1 << output;
  send(0, on ? kMsgGateOn : kMsgGateOff, voice, &mask);
  state->gateFlag[output] = flag;
}

bool Vendrak_Osc::calibrate(float sampleRate) {
  Vendrak_OscParams* p = params();
  if (!p) {
    rtlog().post("myParams== NULL");
    return false;
  }
  if (!(sampleRate >= kMinCalibrationRate) || !std::isfinite(sampleRate)) {
    rtlog().post("calibrate: no sample rate (%f)", double(sampleRate));
    return false;
  }
  // Taken without waiting, because the audio thread calibrates too. From here on each return has
  // to clear the flag, or no later calibration could start.
  if (mCalibrating.test_and_set(std::memory_order_acquire)) return false;
  const std::int32_t quality = PA::loadInt(&p->quality);
  if (PA::loadFloat(&p->calibratedRate) == sampleRate &&
      PA::loadInt(&p->calibratedQuality) == quality) {
    mCalibrating.clear(std::memory_order_release);
    return false;
  }
  rtlog().post("calibrate( float inSampleRate ) - %f", double(sampleRate));
  // Built in a local array first, so the record's table stays as it was when buildCutoffTable
  // answers false.
  float coefficients[VendrakOsc::kCalibrationPoints][4];
  if (VendrakOsc::buildCutoffTable(sampleRate, quality, coefficients)) {
    PA::storeWords(p->cutoffTable, coefficients, sizeof coefficients);
    mCalibrations.fetch_add(1, std::memory_order_release);
  }
  // Stored even when no table was built; otherwise a quality without a table would be tried again
  // at each chunk.
  PA::storeFloat(&p->calibratedRate, sampleRate);
  PA::storeInt(&p->calibratedQuality, quality);
  noteOwnRecordWritten(nullptr);
  mCalibrating.clear(std::memory_order_release);
  return true;
}

void Vendrak_Osc::setTapMap(std::int32_t index, const float* map) {
  if (index < 0 || index > 1) return;
  // Keeps the pointer and not a copy of the map, so that setupProcessRecord and reset can write it
  // into a record that comes later.
  mTapMaps[index] = map;
  if (Vendrak_OscParams* p = params())
    std::atomic_ref<const float*>(p->tapMap[index]).store(map, std::memory_order_relaxed);
}

float Vendrak_Osc::freeRunningPhase(std::int32_t lane) const {
  return mFreePhase[lane & 3].load(std::memory_order_relaxed);
}

void Vendrak_Osc::storeFreeRunningPhase(std::int32_t lane, float phase) {
  mFreePhase[lane & 3].store(phase, std::memory_order_relaxed);
}

float Vendrak_Osc::userCurveCutoff(std::int32_t point) const {
  return point >= 0 && point < kUserPoints ? mUserCutoff[point].load(std::memory_order_relaxed)
                                           : 0.f;
}

float Vendrak_Osc::userCurveCoefficient(std::int32_t point) const {
  return point >= 0 && point < kUserPoints ? mUserCoefficient[point].load(std::memory_order_relaxed)
                                           : 0.f;
}

float Vendrak_Osc::userCurveAt(float position) const {
  // catmullRom gets a plain float array, so the atomics are copied first. The position counts
  // points, not semitones: 7.5 is pitch 45.
  float cutoffs[kUserPoints];
  for (std::int32_t k = 0; k < kUserPoints; ++k)
    cutoffs[k] = mUserCutoff[k].load(std::memory_order_relaxed);
  return VendrakOsc::catmullRom(cutoffs, kUserPoints, position);
}

float Vendrak_Osc::drawPhase() {
  // s and u advance together; the words are loaded and stored (not read-modify-written) so that
  // a reset on another thread and the audio thread never race in the language's sense.
  const std::uint32_t u = mPhaseU.load(std::memory_order_relaxed) + 859219139u;
  const std::uint32_t s = (mPhaseS.load(std::memory_order_relaxed) ^ 0x8c52fu) + u;
  mPhaseU.store(u, std::memory_order_relaxed);
  mPhaseS.store(s, std::memory_order_relaxed);
  // The low 23 bits fill the mantissa of a float in [1, 2), and 1 is taken off: bits 0x400000 make
  // 1.5 and so a phase of 0.5.
  const float value = std::bit_cast<float>((s & 0x7fffffu) | 0x3f800000u) - 1.f;
  return value >= 1.f ? 0.f : value;
}

void Vendrak_Osc::captureCalibration(float pitch, float cutoff, float coefficient) {
  mCapturedPitch.store(pitch, std::memory_order_relaxed);
  mCapturedCutoff.store(cutoff, std::memory_order_relaxed);
  mCapturedCoefficient.store(coefficient, std::memory_order_relaxed);
}

namespace {

constexpr std::uint32_t kNoiseMultiplier = 1645983751u;
constexpr std::uint32_t kNoiseIncrement = 0u - 483207709u;

// The noise generator's step taken `steps` times at once: state -> multiplier x state + increment.
struct NoiseJump {
  std::uint32_t multiplier = 1u;
  std::uint32_t increment = 0u;
};
constexpr NoiseJump noiseJump(std::int32_t steps) {
  NoiseJump jump;
  for (std::int32_t i = 0; i < steps; ++i) {
    jump.multiplier *= kNoiseMultiplier;
    // Adds one more step to the jump. With multiplier m and increment c, two steps give m x m and
    // c x m + c, the same as m x (m x state + c) + c. Unsigned arithmetic wraps modulo 2^32 here
    // just as in the single step.
    jump.increment = jump.increment * kNoiseMultiplier + kNoiseIncrement;
  }
  return jump;
}
// The white noise value of a generator state: -1 .. 1.
inline float whiteOf(std::uint32_t state) {
  // The mantissa bits under this exponent give a float in [2, 4): bits 0 become -1, and 0x400000
  // becomes 3 - 3 = 0. The value 1 itself is not reached.
  return std::bit_cast<float>((state & 0x7fffffu) | 0x40000000u) - 3.f;
}

// A chunk is 16, 32, 48 or 64 frames.
constexpr NoiseJump kNoiseJumps[5] = {noiseJump(0), noiseJump(16), noiseJump(32), noiseJump(48),
                                      noiseJump(64)};

#if defined(__x86_64__)
// The low 32 bits of each lane's product (SSE2 has no such multiply of its own).
inline __m128i multiplyLow(__m128i a, __m128i b) {
  // _mm_mul_epu32 multiplies lanes 0 and 2 only, so the second product takes lanes 1 and 3 shifted
  // down. The shuffles pick the low half of each 64-bit product, and the unpack restores the order
  // 0, 1, 2, 3.
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// White noise for `frames` frames (a multiple of 4) four at a time: lane i holds the state i + 1
// steps on, and every lane jumps four steps per group, so each frame gets the state the
// step-by-step loop gives it (integer steps, exact). Answers the last frame's state.
std::uint32_t whiteNoiseByFours(std::uint32_t state, float* white, std::int32_t frames) {
  static constexpr NoiseJump j1 = noiseJump(1), j2 = noiseJump(2), j3 = noiseJump(3),
                             j4 = noiseJump(4);
  const __m128i start = _mm_set1_epi32(std::int32_t(state));
  __m128i s = _mm_add_epi32(
      multiplyLow(start, _mm_setr_epi32(std::int32_t(j1.multiplier), std::int32_t(j2.multiplier),
                                        std::int32_t(j3.multiplier), std::int32_t(j4.multiplier))),
      _mm_setr_epi32(std::int32_t(j1.increment), std::int32_t(j2.increment),
                     std::int32_t(j3.increment), std::int32_t(j4.increment)));
  const __m128i jumpMultiplier = _mm_set1_epi32(std::int32_t(j4.multiplier));
  const __m128i jumpIncrement = _mm_set1_epi32(std::int32_t(j4.increment));
  const __m128i mantissa = _mm_set1_epi32(0x7fffff);
  const __m128i exponent = _mm_set1_epi32(0x40000000);
  const __m128 three = _mm_set1_ps(3.f);
  __m128i last = start;
  for (std::int32_t f = 0; f < frames; f += 4) {
    const __m128i bits = _mm_or_si128(_mm_and_si128(s, mantissa), exponent);
    _mm_storeu_ps(white + f, _mm_sub_ps(_mm_castsi128_ps(bits), three));
    // s is about to move on, so the group just written is kept. After 16 frames it holds states 13
    // to 16, and lane 3 is the one the next call continues from.
    last = s;
    s = _mm_add_epi32(multiplyLow(s, jumpMultiplier), jumpIncrement);
  }
  return frames > 0 ? std::uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(last, 3))) : state;
}
#endif

}  // namespace

void Vendrak_Osc::fillNoise(Vendrak_OscVoice& voice, std::int32_t frames, NoiseUse use) {
  // One multiply and add replaces the loop: 48 frames use entry 3. The state still has to advance,
  // because the block's next noise continues from it. Other frame counts fall through and write
  // white noise that goes unread.
  if (use == NoiseUse::kNone && frames % 16 == 0 && frames >= 0 && frames <= 64) {
    const NoiseJump& jump = kNoiseJumps[frames / 16];
    mNoiseState = mNoiseState * jump.multiplier + jump.increment;
    return;
  }
  std::uint32_t state = mNoiseState;
#if defined(__x86_64__)
  // Pink is left to the loop at the end because each of its values depends on the running sum of
  // the frame before.
  if (use != NoiseUse::kWhiteAndPink && frames % 4 == 0) {
    mNoiseState = whiteNoiseByFours(state, voice.white, frames);
    return;
  }
#endif
  if (use != NoiseUse::kWhiteAndPink) {
    for (std::int32_t f = 0; f < frames; ++f) {
      state = state * kNoiseMultiplier + kNoiseIncrement;
      voice.white[f] = whiteOf(state);
    }
    mNoiseState = state;
    return;
  }
  for (std::int32_t f = 0; f < frames; ++f) {
    state = state * kNoiseMultiplier + kNoiseIncrement;
    const float white = whiteOf(state);
    // Pink by rows: each frame replaces the row of the counter's lowest set bit.
    const std::uint32_t counter = voice.pinkCounter & 0xffu;
    const std::uint32_t next = (counter + 1u) & 0xffu;
    // next runs from 0 to 255: 6, binary 110, picks row 1 and 128 picks row 7. For 0 countr_zero
    // would answer 32, so that count gets row 8, once in 256 frames.
    const std::int32_t row = next == 0 ? 8 : std::countr_zero(next);
    const float replaced = voice.pinkRows[row];
    voice.pinkRows[row] = white;
    voice.pinkSum = voice.pinkSum - voice.previousWhite + white - replaced;
    voice.previousWhite = white;
    voice.white[f] = white;
    voice.pink[f] = voice.pinkSum * 0.125f;
    // Leaks one percent a frame, after the output was taken, so rounding errors from the repeated
    // adding and subtracting fade instead of piling up.
    voice.pinkSum *= 0.99f;
    voice.pinkCounter = next;
  }
  mNoiseState = state;
}
