// Vendrak_ADSR: parameters, trigger selection, gate handling and the envelope procedure.
#include "Vendrak_ADSR.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "AM_AudioMan.h"
#include "AM_ChunkSpan.h"
#include "AM_FastExp2.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_RealtimeLog.h"
#include "AM_Vec4.h"

namespace PA = AM_ParameterAccess;

namespace {

// The flag of the label's text chunk.
constexpr std::uint32_t kLabelChunk = 0x8000000;

constexpr ParameterSpec kAdsrRows[Vendrak_ADSR::kParameterCount] = {
    {"Atk", "Attack", k_float, 0.f, 100.f, 1.f, 0xf},
    {"Dec", "Decay", k_float, 0.f, 100.f, 50.f, 0xf},
    {"Sus", "Sustain", k_float, 0.f, 100.f, 100.f, 0xf},
    {"FR", "Fall-Rise", k_float, -100.f, 100.f, 0.f, 0xf},
    {"Rel", "Release", k_float, 0.f, 100.f, 20.f, 0xf},
    {"Vel", "Velocity", k_float, 0.f, 100.f, 0.f, 0xf},
    {"VSrc", "VelocitySource", k_int, 0.f, 0.f, 0.f, 0x30110},
    {"RMod", "RateMod", k_float, -100.f, 100.f, 0.f, 0xf},
    {"RMSrc", "RateModSource", k_int, 0.f, 0.f, 0.f, 0x14, "RMod"},
    {"LMod", "LevelMod", k_float, -100.f, 100.f, 0.f, 0xf},
    {"LMSrc", "LevelModSource", k_int, 0.f, 0.f, 0.f, 0x14, "LMod"},
    {"CRate", "ConstantRate", k_int, 0.f, 1.f, 0.f, 0x4},
    {"Snappy", "SnappyMode", k_int, 0.f, 1.f, 0.f, 0x4},
    {"FRRng", "FallRiseRange", k_float, 0.f, 100.f, 100.f, 0xf},
    {"Label", "Label", k_chunkText, 0.f, 32.f, 0.f, kLabelChunk},
    {"Attr", "Attract", k_float, 0.f, 100.f, 0.f, 0xb},
    {"Lag", "Lag", k_float, 0.f, 100.f, 0.f, 0xb},
    {"Trig", "Trigger", k_int, 0.f, 1.f, 0.f, 0x84},
};

const ValueName kDefaultTriggerNames[2] = {{"Gate"}, {"Single"}};

// "GateOn V:<voice>|M:<mask>" without the formatter (audio thread).
void gateOnQuery(char (&out)[48], std::int32_t voice, std::int32_t mask) {
  std::size_t n = 0;
  auto text = [&](const char* s) {
    while (*s && n + 1 < sizeof out) out[n++] = *s++;
  };
  auto number = [&](std::int32_t v) {
    char digits[12];
    std::size_t d = 0;
    std::uint32_t magnitude = v < 0 ? 0u - std::uint32_t(v) : std::uint32_t(v);
    do {
      digits[d++] = char('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude && d < sizeof digits);
    if (v < 0 && n + 1 < sizeof out) out[n++] = '-';
    while (d && n + 1 < sizeof out) out[n++] = digits[--d];
  };
  text("GateOn V:");
  number(voice);
  text("|M:");
  number(mask);
  out[n] = 0;
}

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

bool isExternal(std::int32_t mode) {
  return mode == Vendrak_ADSR::kExternalMode || mode == Vendrak_ADSR::kPatternMode;
}

}  // namespace

Vendrak_ADSR::Vendrak_ADSR(AM_AudioMan* engine, const char* name)
    : AM_AudioObject(engine, name), mTrigger(packTrigger(-1, kGateMode, 1)) {
  mParameterCount = kParameterCount;
  offerModSources(1);
  setMessageMask(messageMask() | k_typeModSource | k_typeGateChain);
  std::int32_t digit = 0;
  for (const char* c = getName(); *c; ++c)
    if (*c >= '0' && *c <= '9') digit = *c - '0';
  std::memcpy(mLabel, "ADSR ", 5);
  mLabel[5] = char('0' + digit);
}

Vendrak_ADSR::~Vendrak_ADSR() = default;

// --- parameters ---------------------------------------------------------------------------

std::optional<ParameterInfo> Vendrak_ADSR::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= kParameterCount) return std::nullopt;
  // Both envelopes share the table and hand out copies.
  ParameterInfo record = staticParameterTable<kAdsrRows>()[localIndex];
  // The rate may also follow the envelope's own output.
  if (localIndex == kRateModSource) record.extFlags |= k_extOwnSources;
  if (localIndex == kTrigger && !mTriggerNames.empty())
    record.maxValue = float(mTriggerNames.size() - 1);
  return record;
}

std::int32_t Vendrak_ADSR::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  if (localIndex != kTrigger) {
    names = ValueNameView();
    return 0;
  }
  names =
      mTriggerNames.empty() ? ValueNameView(kDefaultTriggerNames) : ValueNameView(mTriggerNames);
  return names.count();
}

void* Vendrak_ADSR::getParameterPointer(std::int32_t localIndex) {
  if (localIndex == kLabel) return mLabel;
  Parameters* p = ownParameters();
  if (!p) return nullptr;
  switch (localIndex) {
    case kAttack:
      return &p->attack;
    case kDecay:
      return &p->decay;
    case kSustain:
      return &p->sustain;
    case kFallRise:
      return &p->fallRise;
    case kRelease:
      return &p->release;
    case kVelocity:
      return &p->velocity;
    case kVelocitySource:
      return &p->velocitySource;
    case kRateMod:
      return &p->rateMod;
    case kRateModSource:
      return &p->rateModSource;
    case kLevelMod:
      return &p->levelMod;
    case kLevelModSource:
      return &p->levelModSource;
    case kConstantRate:
      return &p->constantRate;
    case kSnappy:
      return &p->snappy;
    case kFallRiseRange:
      return &p->fallRiseRange;
    case kAttract:
      return &p->attract;
    case kLag:
      return &p->lag;
    case kTrigger:
      return &p->trigger;
    default:
      return nullptr;
  }
}

void Vendrak_ADSR::setTriggerNames(const ValueName* names, std::int32_t count) {
  mTriggerNames.clear();
  for (std::int32_t i = 0; names && i < count; ++i) {
    ValueName name{};
    std::memcpy(name.text, names[i].text, sizeof name.text - 1);
    mTriggerNames.push_back(name);
  }
}

void Vendrak_ADSR::parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) {
  (void)sampleRate;
  if (localIndex == kTrigger && std::isfinite(value)) selectTrigger(std::int32_t(value));
}

std::uint64_t Vendrak_ADSR::packTrigger(std::int32_t moduleId, std::int32_t mode,
                                        std::int32_t mask) {
  const std::uint64_t id = moduleId < 0 ? 0u : std::uint64_t(std::uint32_t(moduleId) + 1u);
  return id | (std::uint64_t(std::uint8_t(mode)) << 32) | (std::uint64_t(std::uint8_t(mask)) << 40);
}

Vendrak_ADSR::Trigger Vendrak_ADSR::trigger() const {
  const std::uint64_t word = mTrigger.load(std::memory_order_acquire);
  const auto id = std::uint32_t(word & 0xFFFFFFFFu);
  return Trigger{id == 0 ? -1 : std::int32_t(id - 1), std::int32_t((word >> 32) & 0xFF),
                 std::int32_t((word >> 40) & 0xFF)};
}

Vendrak_ADSR::TriggerMode Vendrak_ADSR::triggerMode() const { return TriggerMode(trigger().mode); }
std::int32_t Vendrak_ADSR::triggerMask() const { return trigger().mask; }
AM_AudioObject* Vendrak_ADSR::triggerObject() const {
  const std::int32_t id = trigger().moduleId;
  return (id >= 0 && mEngine) ? mEngine->getModuleById(id) : nullptr;
}

void Vendrak_ADSR::selectTrigger(std::int32_t index) {
  // Without names of the product's the envelope offers "Gate" and "Single", and takes them too.
  const ValueNameView names =
      mTriggerNames.empty() ? ValueNameView(kDefaultTriggerNames) : ValueNameView(mTriggerNames);
  const char* name = names.name(index);
  if (!name) return;
  auto find = [this](const char* moduleName) {
    AM_AudioObject* module = mEngine ? mEngine->findModule(moduleName) : nullptr;
    return module ? module->getModuleId() : -1;
  };
  // What the name asks for: -1 keeps the present mode or mask.
  std::int32_t mode = -1;
  std::int32_t mask = -1;
  std::int32_t moduleId = -1;
  if (std::strcmp(name, "Gate") == 0 || std::strcmp(name, "Keys") == 0) {
    mode = kGateMode;
  } else if (std::strcmp(name, "Single") == 0) {
    mode = kSingleMode;
  } else if (std::strcmp(name, "Loop") == 0) {
    mode = kLoopMode;
  } else if (std::strcmp(name, "Pattern L") == 0 || std::strcmp(name, "Pattern R") == 0) {
    mode = kPatternMode;
    mask = name[8] == 'L' ? 1 : 2;
    moduleId = find("Pattern Gate");
  } else if (std::strcmp(name, "ModSeq1") == 0 || std::strcmp(name, "ModSeq2") == 0) {
    mode = kPatternMode;
    mask = name[6] == '1' ? 1 : 2;
    moduleId = find("Trommelux");
    if (moduleId < 0) moduleId = find("VendrakLite");
  } else {
    moduleId = find(name);
    if (moduleId >= 0) mode = kExternalMode;
  }
  // The voices drop the external gates of the previous trigger before the new one can open them.
  mTriggerChange.request();
  std::uint64_t old = mTrigger.load(std::memory_order_acquire);
  std::uint64_t chosen = 0;
  do {
    const std::int32_t oldMode = std::int32_t((old >> 32) & 0xFF);
    const std::int32_t oldMask = std::int32_t((old >> 40) & 0xFF);
    chosen = packTrigger(moduleId, mode < 0 ? oldMode : mode, mask < 0 ? oldMask : mask);
  } while (!mTrigger.compare_exchange_weak(old, chosen, std::memory_order_acq_rel));
  if (Parameters* p = ownParameters())
    PA::storeInt(&p->triggerMode, std::int32_t((chosen >> 32) & 0xFF));
}

// --- set-up and reset ---------------------------------------------------------------------

AM_ProcessProc Vendrak_ADSR::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  return &Vendrak_ADSR::procedure;
}

void Vendrak_ADSR::reset() { mReset.request(); }

void Vendrak_ADSR::getModSourceInfo(std::int32_t n, ModSourceName& entry) {
  AM_AudioObject::getModSourceInfo(n, entry);
  entry.flags = mKeyBound ? 0x590000u : 0x90000u;
  entry.laneCount = 1;
}

void Vendrak_ADSR::setupProcessRecord(AM_ProcessInfo* info) {
  (void)info;
  if (Parameters* p = ownParameters()) {
    PA::storeInt(&p->outputChannel, firstModSlot());
    PA::storeInt(&p->triggerMode, trigger().mode);
  }
  // Voice 0 is copied into every voice once the circuit lays them out.
  if (auto* voice = static_cast<Voice*>(getVoiceData(0))) {
    std::memset(static_cast<void*>(voice), 0, sizeof(Voice));
    voice->stage = kIdle;
    voice->resetTaken = mReset.current();
    voice->triggerTaken = mTriggerChange.current();
  }
  mCacheEnd = 0;
}

void Vendrak_ADSR::takeHandovers(Voice& voice) {
  if (mReset.take(voice.resetTaken)) voice.freshStart = 1;
  if (mTriggerChange.take(voice.triggerTaken)) voice.externalGate = 0;
}

Vendrak_ADSR::Voice* Vendrak_ADSR::takeVoice(std::int32_t voice) {
  auto* state = static_cast<Voice*>(getVoiceData(voice));
  if (state) takeHandovers(*state);
  return state;
}

// --- gates --------------------------------------------------------------------------------

void Vendrak_ADSR::gateOn(Voice& r, Voice& t, float velocity) {
  const Parameters* p = ownParameters();
  r.velocity = velocity;
  r.gainReset = 1;
  r.stage = kIdle;
  r.level = 0.f;
  r.output = 0.f;
  r.gate = 1;
  r.previousExternalGate = 0;
  const float sustain = PA::loadFloat(&p->sustain);
  if (PA::loadFloat(&p->attack) > 0.f) {
    t.stage = kAttackStage;
    t.level = 0.f;
  } else if (PA::loadFloat(&p->decay) > 0.f) {
    t.stage = kDecayStage;
    t.level = 100.f;
  } else if (sustain > 0.f || PA::loadFloat(&p->fallRise) > 0.f) {
    t.stage = kSustainStage;
    t.level = sustain;
  } else {
    t.stage = kIdle;
    t.level = 0.f;
  }
  t.output = t.level * 0.01f;
}

void Vendrak_ADSR::handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
  (void)info;
  Voice* r = takeVoice(event.voice);
  Parameters* p = ownParameters();
  if (!r || !p) return;
  const Trigger tr = trigger();
  const float x = event.level;
  if (isExternal(tr.mode)) {
    if (event.gate == AM_GateEvent::kStart) {
      r->velocity = x;
      r->level = 0.f;
      r->output = 0.f;
      r->previousExternalGate = 0;
      r->gainReset = 1;
      r->stage = kIdle;  // until the external gate opens
      r->gate = 1;
    } else if (event.gate == AM_GateEvent::kRelease) {
      r->gate = 0;
    } else if (event.gate == AM_GateEvent::kContinue) {
      AM_STD::RealtimeLog::shared().post(
          "ALERT: we don't handle continuous stealing with external triggers");
    }
    return;
  }
  std::int32_t kind = event.gate;
  if (kind == AM_GateEvent::kContinue && r->freshStart) {
    r->output = 0.f;
    r->freshStart = 0;
    kind = AM_GateEvent::kStart;
  }
  const bool single = tr.mode == kSingleMode;
  // The target: the voice's own record, or in single mode the shared envelope of voice 0 once
  // the single mode is armed.
  auto target = [&]() -> Voice* {
    if (!single) return r;
    if (PA::loadInt(&p->singleArm) == 0) return nullptr;
    PA::storeInt(&p->singleArm, 0);
    return takeVoice(0);
  };
  if (kind == AM_GateEvent::kStart) {
    if (Voice* t = target()) gateOn(*r, *t, x);
  } else if (kind == AM_GateEvent::kContinue) {
    Voice* t = target();
    if (!t) return;
    t->gate = 1;
    const float vel = PA::loadFloat(&p->velocity);
    if (vel > 0.f && x != t->velocity) {
      // The level makes up for the new velocity's gain, so the output stays where it was.
      const float u = vel * 0.01f;
      t->level = t->output * 100.f / std::fmax(0.001f, u * x + (1.f - u));
    }
    if (PA::loadFloat(&p->attack) > 0.f) {
      t->stage = t->level > 100.f ? kDecayStage : kAttackStage;
    } else {
      t->level = 100.f;
      const float sustain = PA::loadFloat(&p->sustain);
      if (PA::loadFloat(&p->decay) > 0.f) {
        t->stage = kDecayStage;
      } else if (sustain > 0.f || PA::loadFloat(&p->fallRise) > 0.f) {
        t->stage = kSustainStage;
        t->level = sustain;
      } else {
        t->stage = kIdle;
      }
    }
    t->velocity = x;
  } else if (kind == AM_GateEvent::kRelease) {
    Voice* t = r;
    if (single) {
      if (PA::loadInt(&p->singleArm) != 2) return;
      t = takeVoice(0);
      if (!t) return;
    }
    t->gate = 0;
    if (t->stage < kIdle) t->stage = kReleaseStage;
  }
}

void Vendrak_ADSR::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                           void* data) {
  switch (code) {
    case kMsgGateOn:
    case kMsgGateOff:
      externalGate(sender, argument, code, data);
      return;
    case kMsgArmSingle:
    case kMsgArmSingleRelease:
      if (Parameters* p = ownParameters())
        PA::storeInt(&p->singleArm, code == kMsgArmSingle ? 1 : 2);
      return;
    default:
      AM_AudioObject::receive(sender, code, argument, data);
  }
}

void Vendrak_ADSR::externalGate(AM_Object* sender, std::int32_t voice, std::int32_t code,
                                void* data) {
  const Trigger tr = trigger();
  auto* source = dynamic_cast<AM_AudioObject*>(sender);
  if (tr.moduleId < 0 || !source || source->getModuleId() != tr.moduleId) return;
  if (data && (*static_cast<const std::int32_t*>(data) & tr.mask) == 0) {
    AM_AudioObject::receive(sender, code, voice, data);
    return;
  }
  const std::int32_t first = voice < 0 ? 0 : voice;
  const std::int32_t last = voice < 0 ? instanceCount() - 1 : voice;
  if (code == kMsgGateOff) {
    for (std::int32_t v = first; v <= last; ++v)
      if (Voice* r = takeVoice(v)) r->externalGate = 0;
    return;
  }
  float velocity = 0.f;
  float answer = 0.f;
  if (source->queryNamedValue("Velocity", answer)) {
    velocity = answer * 0.01f;
  } else {
    char name[48];
    gateOnQuery(name, voice, tr.mask);
    if (source->queryNamedValue(name, answer)) velocity = answer;
  }
  // Below the quietest MIDI velocity the message is no gate.
  if (velocity > 0.f && velocity < 1.f / 127.f) {
    AM_AudioObject::receive(sender, code, voice, data);
    return;
  }
  for (std::int32_t v = first; v <= last; ++v) {
    Voice* r = takeVoice(v);
    if (!r) continue;
    r->externalGate = 1;
    r->externalVelocity = velocity;
    if (velocity != 0.f) r->velocity = velocity;
    if (voice >= 0 && mKeyBound && r->gate == 0) AM_AudioObject::receive(sender, code, voice, data);
  }
}

// --- the procedure ------------------------------------------------------------------------

void Vendrak_ADSR::stageTermsOf(const Parameters& p, StageTerms (&terms)[kIdle]) {
  const float attack = PA::loadFloat(&p.attack);
  const float decay = PA::loadFloat(&p.decay);
  const float sustain = PA::loadFloat(&p.sustain);
  const float fallRise = PA::loadFloat(&p.fallRise);
  const float release = PA::loadFloat(&p.release);
  const float range = PA::loadFloat(&p.fallRiseRange);
  const float attract = PA::loadFloat(&p.attract);
  const bool constantRate = PA::loadInt(&p.constantRate) != 0;
  for (std::int32_t stage = kAttackStage; stage < kIdle; ++stage) {
    float time = 0.f;
    float target = 0.f;
    float lower = 0.f;
    float upper = 100.f;
    switch (stage) {
      case kAttackStage:
        time = attack;
        target = 115.f;
        break;
      case kDecayStage:
        time = decay;
        lower = sustain;
        target = constantRate ? -1.f - attract : sustain - 1.f - attract;
        break;
      case kSustainStage:
        if (fallRise == 0.f) {
          time = decay;
          target = sustain;
        } else if (fallRise > 0.f) {  // rise
          time = fallRise < 10.f ? 300.f - 2.1f * fallRise * fallRise : 100.f - fallRise;
          target = range < 100.f ? sustain + range * 0.01f * (100.f - sustain) : 100.f;
          upper = target - 1.f;
        } else {  // fall
          time = fallRise > -10.f ? 300.f - 2.1f * fallRise * fallRise : 100.f + fallRise;
          target = range < 100.f ? sustain + range * 0.01f * (-1.f - sustain) : -1.f;
          lower = target + 1.f;
        }
        break;
      default:  // release
        time = release;
        target = -1.f - attract;
        break;
    }
    const float t = time * 0.01f;
    terms[stage] = StageTerms{2000.f * t * t * t, target, lower, upper};
  }
}

const Vendrak_ADSR::StageTerms* Vendrak_ADSR::ownStageTerms(const AM_ProcessInfo& info,
                                                            const Parameters& own,
                                                            std::uint32_t changes) {
  // Counted before the values are read: a write racing with the reading counts after it, and
  // the next call reads them again.
  if (mStageTermsInfo != &info || changes != mStageTermsChanges) {
    stageTermsOf(own, mStageTerms);
    mStageTermsChanges = changes;
    mStageTermsInfo = &info;
  }
  return mStageTerms;
}

Vendrak_ADSR::Voice::RestKey Vendrak_ADSR::restKeyOf(const Voice& voice, std::uint32_t changes,
                                                     const AM_ProcessInfo* info) {
  // level, output, stage, gate, velocity, gain: 24 bytes side by side.
  static_assert(offsetof(Voice, gain) - offsetof(Voice, level) == 20);
  Voice::RestKey key;
  std::memcpy(key.words, &voice.level, 24);
  key.words[3] = bitsOf(voice.stepTime) | std::uint64_t(changes) << 32;
  key.words[4] = std::bit_cast<std::uint64_t>(voice.stepRate);
  key.words[5] = std::bit_cast<std::uint64_t>(voice.stepFactor);
  key.words[6] = std::uint64_t(reinterpret_cast<std::uintptr_t>(info));
  return key;
}

void Vendrak_ADSR::procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                             AM_ProcessInfo* info) {
  if (entry && entry->module && info)
    static_cast<Vendrak_ADSR*>(entry->module)->run(*offset, *count, entry, info);
}

[[gnu::always_inline]] inline void Vendrak_ADSR::run(std::int32_t offset, std::int32_t count,
                                                     CircuitEntry* entry, AM_ProcessInfo* info) {
  auto* r = static_cast<Voice*>(entry->dataBlock);
  const auto* p = static_cast<const Parameters*>(entry->parameterBlock);
  Parameters* own = ownParameters();
  const AM_ChunkSpan span(info, offset, count);
  if (!r || !p || !own || span.empty()) return;
  takeHandovers(*r);
  const std::int32_t out = PA::loadInt(&own->outputChannel);
  float* row = span.row(out);
  const std::int32_t first = span.firstControl();
  const std::int32_t values = span.controls();
  const Trigger tr = trigger();
  const bool external = isExternal(tr.mode);

  float c = r->velocity;
  if (external) {
    // The key gate bounds the external gate.
    const std::int32_t g = (r->externalGate != 0 && r->gate != 0) ? 1 : 0;
    if (r->externalVelocity != 0.f) c = r->externalVelocity;
    if (g != r->previousExternalGate) {
      if (g)
        r->stage = kAttackStage;  // from the current level
      else if (r->stage < kIdle)
        r->stage = kReleaseStage;
    }
    r->previousExternalGate = g;
  }
  const std::int64_t unit = info->framePosition / 16 + span.offset();
  const bool single = tr.mode == kSingleMode;
  if (single) {
    if (unit < mCacheEnd) {
      if (row) std::memcpy(row, mSharedOutput + first, sizeof(float) * std::size_t(values));
      return;
    }
    r = takeVoice(0);
    if (!r) return;
  }

  const bool hasActivity = out >= 0 && out < AM_ProcessInfo::kActivitySlots;
  if (hasActivity) info->sourceActivity[out] = 1;
  if (r->stage >= kIdle) {
    if (hasActivity && !(external && r->gate == 1)) info->sourceActivity[out] = 0;
    if (row) std::memset(row, 0, sizeof(float) * std::size_t(values));
    return;
  }

  // A voice at rest in its own record's gate mode: the call its state started from before
  // gave the same values unit after unit and left it as it was.
  const std::uint32_t changes = info->parameterChanges();
  const bool mayRest = p == own && tr.mode == kGateMode && r->gainReset == 0;
  if (mayRest && r->resting && r->stepRate == info->sampleRateD &&
      restKeyOf(*r, changes, info) == r->restKey) {
    if (row) {
      const AM_Vec4 rest = AM_Vec4::loadUnaligned(r->restValues);
      for (std::int32_t u = 0; u < span.count(); ++u) rest.storeUnaligned(row + 4 * u);
    }
    mCacheEnd = unit + span.count();
    return;
  }

  // The stage terms: the own record's kept ones, or those of a copy (modulated per voice) anew.
  StageTerms copied[kIdle];
  const StageTerms* terms = p == own ? ownStageTerms(*info, *own, changes) : nullptr;
  if (!terms) {
    stageTermsOf(*p, copied);
    terms = copied;
  }
  const std::int32_t rateSource = PA::loadInt(&p->rateModSource);
  const std::int32_t levelSource = PA::loadInt(&p->levelModSource);
  const float a = rateSource == 0 ? 0.f : PA::loadFloat(&p->rateMod) * 0.05f;
  const float b = levelSource == 0 ? 0.f : PA::loadFloat(&p->levelMod) * 0.01f;
  const float velocityDepth = PA::loadFloat(&p->velocity) * 0.01f;
  const float vg = velocityDepth * c + (1.f - velocityDepth);
  const bool snappy = PA::loadInt(&p->snappy) != 0;
  const double sampleRate = info->sampleRateD;

  float latest = r->output;
  // A source that is the envelope's own channel reads its latest output instead.
  auto sourceAt = [&](std::int32_t source, std::int32_t unitIndex) {
    return source == out ? latest : span.rowValue(source, 4 * unitIndex);
  };
  float level = r->level;
  float gain = r->gain;
  if (r->gainReset) gain = (b * sourceAt(levelSource, 0) + vg - b) * 0.01f;

  // The values go straight into the row; in single mode (kept for the other voices) or without
  // a row, into the call's own array first.
  alignas(16) float output[16];
  float* values4At = row && !single ? row : output + first;
  std::int32_t previousStage = -1;
  float lower = 0.f;
  float upper = 100.f;
  float target = 0.f;
  float n0 = 0.f;
  // The step factor of the last unit and the stage time it came from: a stage whose time does
  // not move (no rate modulation) needs no exp per unit, nor per call.
  float lastN = r->stepRate == sampleRate ? r->stepTime : std::numeric_limits<float>::quiet_NaN();
  double q = r->stepFactor;
  // q's first four powers, worked out again only when q moves.
  auto powersOf = [](double factor) {
    const float qf = float(factor);
    return AM_Vec4(qf, qf * qf, qf * qf * qf, qf * qf * qf * qf);
  };
  AM_Vec4 powers = powersOf(q);
  bool ended = false;
  // Whether the first unit left the state as the call found it, and its values.
  bool firstRests = false;
  AM_Vec4 firstValues;
  std::int32_t u = 0;
  // Without rate or level sources and without the snappy law (every factory preset's) the step
  // factor and the level's gain move only with the stage: that loop leaves out their tests.
  auto units = [&](auto plainTag) {
    constexpr bool plain = decltype(plainTag)::value;
    for (; u < span.count(); ++u) {
      const std::int32_t stage = r->stage;
      if (stage >= kIdle) {
        // The release ended inside the call: silence for the rest, the state stays as it was.
        ended = true;
        break;
      }
      const bool newStage = stage != previousStage;
      if (newStage) {
        // A stage starts with the bounds at 0 and 100 (a call's first unit, or after a stage
        // ended), which its terms keep or narrow.
        previousStage = stage;
        const StageTerms& term = terms[stage];
        n0 = term.n0;
        target = term.target;
        lower = term.lower;
        upper = term.upper;
      }
      // Without a source the factor is 2^0, exactly 1: no exp and no row read per unit.
      float n = n0;
      if constexpr (!plain) {
        if (rateSource != 0) n = n0 * fastExp2(a * sourceAt(rateSource, u));
        if (snappy) n *= 3.f * fastExp2(-4.f * latest);
      }
      // The distance to the target shrinks to 1 % in n x 10 ms.
      // Without sources n moves only with the stage.
      if ((!plain || newStage) && !(n == lastN)) {
        const double span100 = 0.01 * double(n) * sampleRate;
        q = span100 > 0.0 ? std::exp(4.0 * std::log(0.01) / span100) : 0.0;
        lastN = n;
        powers = powersOf(q);
      }
      float levelGain = vg;
      if constexpr (!plain)
        if (levelSource != 0) levelGain = b * sourceAt(levelSource, u) + vg - b;
      const float d = (levelGain * 0.01f - gain) * 0.25f;

      // Four steps of level = (level - t) q + t at once: the k-th is (level - t) q^k + t. The
      // clamps of each step give the same values on the closed form, the steps being monotonic.
      AM_Vec4 levels = AM_Vec4(level - target) * powers + AM_Vec4(target);
      if (stage != kDecayStage && stage != kReleaseStage) levels = min(levels, AM_Vec4(100.f));
      levels = max(levels, AM_Vec4(0.f));
      const AM_Vec4 gains = AM_Vec4(gain) + AM_Vec4(d) * AM_Vec4(1.f, 2.f, 3.f, 4.f);
      const AM_Vec4 values4 = gains * levels;
      values4.storeUnaligned(values4At + 4 * u);
      level = levels[3];
      gain = gains[3];
      latest = values4[3];

      if (lower >= level || (level >= upper && stage != kDecayStage && stage != kReleaseStage)) {
        lower = 0.f;
        upper = 100.f;
        std::int32_t next = stage;
        if (tr.mode == kLoopMode) {
          switch (stage) {
            case kAttackStage:
              next = kDecayStage;
              break;
            case kDecayStage:
              next = PA::loadFloat(&p->fallRise) == 0.f ? kReleaseStage : kSustainStage;
              break;
            case kSustainStage:
              next = kReleaseStage;
              break;
            case kReleaseStage:
              next = r->gate == 1 ? kAttackStage : kIdle;
              break;
            default:
              break;
          }
        } else if (stage == kAttackStage) {
          next = kDecayStage;
        } else if (stage == kDecayStage) {
          next = kSustainStage;
        } else if (stage == kReleaseStage) {
          next = kIdle;
        }
        r->stage = next;
      }
      if (plain && mayRest && u == 0) {
        // The next unit then starts from the same level, gain, step, stage and bounds (the
        // stage's own ones), and so does a call from the same state: each gives these values.
        const StageTerms& term = terms[stage];
        firstRests =
            r->stage == stage && bitsOf(level) == bitsOf(r->level) &&
            bitsOf(gain) == bitsOf(r->gain) && bitsOf(latest) == bitsOf(r->output) &&
            bitsOf(lastN) == bitsOf(r->stepTime) &&
            std::bit_cast<std::uint64_t>(q) == std::bit_cast<std::uint64_t>(r->stepFactor) &&
            r->stepRate == sampleRate && bitsOf(lower) == bitsOf(term.lower) &&
            bitsOf(upper) == bitsOf(term.upper);
        firstValues = values4;
      }
    }
  };
  if (rateSource == 0 && levelSource == 0 && !snappy)
    units(std::true_type{});
  else
    units(std::false_type{});

  r->stepTime = lastN;
  r->stepRate = sampleRate;
  r->stepFactor = q;
  // Silence for the units after a release that ended inside the call.
  if (ended) std::memset(values4At + 4 * u, 0, sizeof(float) * std::size_t(values - 4 * u));
  if (row && values4At != row)
    std::memcpy(row, output + first, sizeof(float) * std::size_t(values));
  if (ended) return;
  if (single)
    std::memcpy(mSharedOutput + first, output + first, sizeof(float) * std::size_t(values));
  r->output = latest;
  r->level = level;
  r->gain = gain;
  r->gainReset = 0;
  mCacheEnd = unit + span.count();
  r->resting = firstRests ? 1 : 0;
  if (firstRests) {
    r->restKey = restKeyOf(*r, changes, info);
    firstValues.storeUnaligned(r->restValues);
  }
}
