// AM_VoiceCircuit: construction and configuration, parameters, messages, the work handed to the
// audio thread, event intake and the note history. Allocation, chunk processing and the
// modulation sources live in the other AM_VoiceCircuit*.cpp files.
#include "AM_VoiceCircuit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_MainLoopCircuit.h"
#include "AM_ParaMan.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"

namespace PA = AM_ParameterAccess;
using VCP = AM_VoiceCircuitParameters;

namespace {

// Name and flag word of one modulation source; getModSourceInfo copies both into the entry it
// fills.
struct SourceDescription {
  const char* name;
  std::uint32_t flags;
};
// The position in this table is the source number that parameters store, so the order must stay.
// The smaller configurations cut the list from the end: five sources stop at "KeyFollow2", four at
// "KeyFollow".
constexpr SourceDescription kSources[8] = {
    {"Gate", 0x410002},  {"Velocity", 0x30000}, {"Pressure", 0x40002}, {"KeyFollow", 0x20001},
    {"KeyFollow2", 0x1}, {"Alternate", 0x1},    {"Random", 0xa0002},   {"StackVoice", 0x1},
};
// Takes the place of entry 7 while mConstantSource is set; the source number stays the same.
constexpr SourceDescription kConstantSource = {"Constant", 0xa0000};

// One more than the table holds: source 8 gets the generated name of getModSourceInfo until a
// configuration call lowers the count.
constexpr std::int32_t kConstructionSources = 9;
constexpr std::int32_t kFullSources = 8;
constexpr std::int32_t kReducedSources = 5;
constexpr std::int32_t kThreeModeSources = 4;

// Note events and history records both go through this conversion, so a key kept as a float and an
// incoming key compare as the same whole number.
std::int32_t roundKey(float key) { return midiKey(key); }

// Guards every array indexed by key; a rounded key has to pass here before it touches the held
// counts.
bool validKey(std::int32_t key) { return key >= 0 && key < AM_VoiceCircuit::kKeys; }

}  // namespace

// --- construction and configuration -------------------------------------------------------

AM_VoiceCircuit::AM_VoiceCircuit(AM_AudioMan* engine, const char* name)
    : AM_CircuitObject(engine, name, 2, 2) {
  mChannelCount = 2;
  setSourceCount(kConstructionSources);
  setMessageMask(messageMask() | 0x60004);
  mMaxVoices = kMaxVoices;
  mChildInstanceCount = kMaxVoices;
  // mOwnBase has to be read before mParameterCount grows: the circuit's own parameters start right
  // behind those the base class has counted so far.
  mOwnBase = mParameterCount;
  mOwnCount = VCP::kFullCount;
  mParameterCount += mOwnCount;
  mTuning = &AM_Platform::tuningSource();
  mTuningClient = mTuning->registerClient();
}

AM_VoiceCircuit::~AM_VoiceCircuit() {
  // Gives back the registration taken in the constructor.
  if (mTuningClient && mTuning) mTuning->deregisterClient();
}

// Moves the total by the difference, so the base class's share is untouched. With 60 parameters in
// all, 50 of them own, a new count of 30 gives 60 + (30 - 50) = 40.
void AM_VoiceCircuit::setOwnCount(std::int32_t count) {
  mParameterCount += count - mOwnCount;
  mOwnCount = count;
}

void AM_VoiceCircuit::setSourceCount(std::int32_t count) {
  // One modulation row per source, so that a source's number is also its row.
  mModSourceCount = count;
  mModSlotCount = count;
}

std::int32_t AM_VoiceCircuit::setFullConfiguration() {
  setOwnCount(VCP::kFullCount);
  setSourceCount(kFullSources);
  setMessageMask(messageMask() | 0x20004);
  return mParameterCount;
}

// Without reduce, only the description of source 7 changes and the counts stay as they were.
void AM_VoiceCircuit::setConstantSourceConfiguration(bool reduce) {
  mConstantSource = true;
  if (!reduce) return;
  setOwnCount(VCP::kReducedCount);
  setSourceCount(kReducedSources);
}

std::int32_t AM_VoiceCircuit::setThreeModeConfiguration() {
  mThreeModes = true;
  setOwnCount(VCP::kReducedCount);
  setSourceCount(kThreeModeSources);
  return mParameterCount;
}

// The switch is kept twice: setupProcessRecord clears the parameter block and restores the word
// from the member, while a block that already exists is updated at once.
void AM_VoiceCircuit::setContinuousEnvelopeSwitch(bool on) {
  mContinuousEnvSwitch = on;
  if (Parameters* p = parameters()) PA::storeInt(&p->continuousEnv, on ? 1 : 0);
}

void AM_VoiceCircuit::setVoiceCountSwitch(bool on) { mVoiceCountSwitch = on; }

// The names are copied, so the caller's array may go away afterwards. They also decide the play
// mode, because derivePlayMode compares their text. A null or empty list brings back the built-in
// names.
void AM_VoiceCircuit::setModeNames(const ValueName* names, std::int32_t count) {
  mModeNames.clear();
  if (!names || count <= 0) return;
  mModeNames.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    ValueName name{};
    copyParameterText(name.text, sizeof name.text, names[i].text);
    mModeNames.push_back(name);
  }
}

// Changes only the configured table. applyReset copies it into mGlideTableUsed and points the
// parameter block there, so a new table takes effect with the next reset.
void AM_VoiceCircuit::setGlideTimeTable(const float* table, std::int32_t count) {
  mGlideTable.clear();
  if (!table || count <= 0) return;
  mGlideTable.assign(table, table + count);
}

void AM_VoiceCircuit::add(AM_AudioObject* child) {
  if (!child) return;
  // A child that needs more channels than the circuit has is not added; the caller learns of it
  // only through the debug output.
  if (child->getChannelCount() > mChannelCount) {
    AM_STD::debugPrintf("CIRCUIT ERROR: AudioObject %s needs more Channels than available!",
                        child->getName());
    return;
  }
  AM_CircuitObject::add(child);
}

std::int32_t AM_VoiceCircuit::getDataBlockSize() {
  return AM_CircuitObject::getDataBlockSize() + std::int32_t(sizeof(Data));
}

std::int32_t AM_VoiceCircuit::getParameterStructSize() {
  const std::int32_t bytes = AM_CircuitObject::getParameterStructSize() + sizeof(Parameters);
  // Rounds up to a multiple of 16: 1000 becomes 1015 & ~15 = 1008.
  return (bytes + 15) & ~15;
}

// Null until the circuit has a process list, which is why the callers test the result before using
// it.
AM_VoiceCircuit::Parameters* AM_VoiceCircuit::parameters() const {
  const CircuitProcessList* list = processList();
  return list ? static_cast<Parameters*>(list->extension) : nullptr;
}

// Null while there is no chunk position, so it has to be tested just like parameters().
AM_VoiceCircuit::Data* AM_VoiceCircuit::data() const {
  const ChunkPosition* chunk = chunkPosition();
  return chunk ? static_cast<Data*>(chunk->data) : nullptr;
}

// A voice number out of range lands on the nearest valid voice. The data block itself is not
// tested, so callers must know that it exists.
voiceData& AM_VoiceCircuit::voice(std::int32_t v) {
  return data()->voices[std::clamp(v, std::int32_t(0), mMaxVoices - 1)];
}

void AM_VoiceCircuit::setupProcessRecord(AM_ProcessInfo* info) {
  // The base class goes first; the two blocks are looked up only after it has set up the record.
  AM_CircuitObject::setupProcessRecord(info);
  mTermsTaken = false;
  Parameters* p = parameters();
  Data* d = data();
  if (!p || !d) return;
  // Both blocks start as zero bytes, and the lines below add the words whose starting value is
  // something else.
  std::memset(static_cast<void*>(p), 0, sizeof(Parameters));
  std::memset(static_cast<void*>(d), 0, sizeof(Data));
  for (std::int32_t v = 0; v < kMaxVoices; ++v) {
    voiceData& voice = d->voices[v];
    // Brings in the default member values of voiceData, which the clearing above does not give.
    voice = voiceData{};
    voice.voiceIndex = v;
    voice.chunksTillNextEvent = 0x7FFFFFFF;
  }
  d->alternateSign = 1.f;
  // Every key starts out tuned to itself: key 60 reads 60.0.
  for (std::int32_t k = 0; k < kKeys; ++k) p->tuningTable[k] = float(k);
  p->scheduler = &mScheduler;
  p->maxVoices = mMaxVoices;
  p->continuousEnv = mContinuousEnvSwitch ? 1 : 0;
  p->voiceStack = 1;
  // A capacity outside 1 to 24 becomes 24: 16 voices give 16, 32 voices give 24.
  mScheduler.setCapacity(mMaxVoices >= 1 && mMaxVoices <= 24 ? mMaxVoices : 24);
  mScheduler.reset();
  p->firstSource = firstModSource();
  if (firstModSource() != firstModSlot())
    AM_STD::debugPrintf("ALERT! %s: modulation sources from %d but rows from %d", getName(),
                        firstModSource(), firstModSlot());
  auto* child = dynamic_cast<AM_AudioObject*>(firstChild());
  // The stride comes from the first child alone, and is 0 when there is none or it is no
  // AM_AudioObject.
  p->voiceStride = child ? child->instanceStride() : 0;
  // What was compared earlier belonged to the old block; applySettingChanges now starts from the
  // default settings.
  mSeen = Settings{};
  // The children's rows may have moved: plan them again.
  mPlannedList = nullptr;
  // The reset itself is left to takePendingWork, which runs it before the next event is handled.
  mResetRequested.store(true, std::memory_order_release);
}

// --- parameters ---------------------------------------------------------------------------

std::int32_t AM_VoiceCircuit::ownIndexOf(std::int32_t localIndex) const {
  // With mOwnBase 10 and mOwnCount 50, index 10 gives 0 and 59 gives 49, while 9 and 60 give -1
  // and go to the base class.
  const std::int32_t own = localIndex - mOwnBase;
  return own >= 0 && own < mOwnCount ? own : -1;
}

std::int32_t AM_VoiceCircuit::baseIndexOf(std::int32_t localIndex) const {
  // Closes the gap that the own parameters leave in the numbering. With mOwnBase 10 and mOwnCount
  // 50, index 9 stays 9 and 60 becomes 10. Only meaningful after ownIndexOf has returned -1.
  return localIndex < mOwnBase ? localIndex : localIndex - mOwnCount;
}

std::optional<ParameterInfo> AM_VoiceCircuit::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0) return std::nullopt;
  const std::int32_t own = ownIndexOf(localIndex);
  if (own < 0) return AM_CircuitObject::getParameterInfo(baseIndexOf(localIndex));
  if (own == VCP::kVoices && mVoiceCountSwitch) return VCP::voiceCountRecord();
  if (own == VCP::kContinuousEnv && mContinuousEnvSwitch) return VCP::continuousEnvelopeRecord();
  if (own == VCP::kMode) {
    if (mThreeModes) return VCP::threeModeRecord();
    // This instance's copy follows its own mode list; the shared table stays as built.
    ParameterInfo record = VCP::record(own);
    // Mode values count from 0, so five names give a maximum of 4.
    if (!mModeNames.empty()) record.maxValue = float(mModeNames.size()) - 1.f;
    return record;
  }
  return VCP::record(own);
}

std::int32_t AM_VoiceCircuit::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  const std::int32_t own = ownIndexOf(localIndex);
  if (own < 0) return AM_CircuitObject::getValueNames(baseIndexOf(localIndex), names);
  // Cleared first, so a parameter without names reports a count of 0 and not what the caller
  // passed in.
  names = ValueNameView();
  switch (own) {
    case VCP::kVoices:
      names = mVoiceCountSwitch ? VCP::voiceCountNames() : VCP::voiceAmountNames();
      break;
    case VCP::kMode:
      if (!mModeNames.empty())
        names = ValueNameView(mModeNames);
      else if (mThreeModes)
        names = ValueNameView(VCP::modeNames().name(0), sizeof(ValueName), 3);
      else
        names = VCP::modeNames();
      break;
    case VCP::kGlideMode:
      names = VCP::glideModeNames();
      break;
    case VCP::kBendUp:
    case VCP::kBendDown:
      names = VCP::bendRangeNames();
      break;
    case VCP::kPriority:
      names = VCP::priorityNames();
      break;
    default:
      break;
  }
  return names.count();
}

void* AM_VoiceCircuit::getParameterPointer(std::int32_t localIndex) {
  const std::int32_t own = ownIndexOf(localIndex);
  if (own < 0) return AM_CircuitObject::getParameterPointer(baseIndexOf(localIndex));
  // These controller values live in the object and not in the parameter block, so they have an
  // address even before the block exists.
  if (own >= VCP::kInternalModWheel && own <= VCP::kPitchWheelMeter)
    return &mControllerParameters[own - VCP::kInternalModWheel];
  Parameters* p = parameters();
  if (!p) return nullptr;
  // The detune parameters have consecutive numbers, one per voice, and map straight onto the
  // array.
  if (own >= VCP::kVoiceDetune1 && own < VCP::kVoiceDetune1 + kMaxVoices)
    return &p->voiceDetune[own - VCP::kVoiceDetune1];
  switch (own) {
    case VCP::kVoices:
      return &p->voices;
    case VCP::kVoiceStack:
      return &p->voiceStack;
    case VCP::kMode:
      return &p->mode;
    case VCP::kGlideMode:
      return &p->glideMode;
    case VCP::kGlide:
      return &p->glide;
    case VCP::kGlide2:
      return &p->glide2;
    case VCP::kGlideRange:
      return &p->glideRange;
    case VCP::kBendUp:
      return &p->bendUp;
    case VCP::kBendDown:
      return &p->bendDown;
    case VCP::kDrift:
      return &p->drift;
    case VCP::kTuningMode:
      return &p->tuningMode;
    case VCP::kTuning:
      return p->tuning;
    case VCP::kTuningTable:
      return p->tuningTable;
    case VCP::kTranspose:
      return &p->transpose;
    case VCP::kFineTune:
      return &p->fineTune;
    case VCP::kPriority:
      return &p->priority;
    case VCP::kMultiCore:
      return &p->multiCore;
    case VCP::kContinuousEnv:
      return &p->continuousEnv;
    case VCP::kInternalNote:
      return &p->internalNote;
    case VCP::kInternalVelocity:
      return &p->internalVelocity;
    case VCP::kKeyPressed:
      return p->keyPressed;
    case VCP::kQuantizeKeys:
      return &p->quantizeKeys;
    default:
      return nullptr;
  }
}

void* AM_VoiceCircuit::getParameterData(std::int32_t localIndex) {
  const std::int32_t own = ownIndexOf(localIndex);
  // Only the array parameters hand out their data here; any other own parameter gives null.
  if (own == VCP::kTuning || own == VCP::kTuningTable || own == VCP::kKeyPressed)
    return getParameterPointer(localIndex);
  return own < 0 ? AM_CircuitObject::getParameterData(baseIndexOf(localIndex)) : nullptr;
}

// Uses the same order as getParameterPointer, counted from kInternalModWheel. handleMidiEvent
// writes entry 1 for the mod wheel and entry 3 for the pitch wheel.
float AM_VoiceCircuit::controllerParameter(std::int32_t which) const {
  if (which < 0 || which > 3) return 0.f;
  return PA::loadFloat(&mControllerParameters[which]);
}

void AM_VoiceCircuit::parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) {
  const std::int32_t own = ownIndexOf(localIndex);
  if (own < 0) {
    // A copy, because the base class takes the index by reference: the caller's index stays in
    // this circuit's numbering.
    std::int32_t baseIndex = baseIndexOf(localIndex);
    AM_CircuitObject::parameterChanged(baseIndex, value, sampleRate);
    return;
  }
  const Parameters* p = parameters();
  switch (own) {
    case VCP::kInternalVelocity:
      // The velocity is what plays the note, with the key "internalNote" holds at that moment, so
      // the note has to be set first. A velocity that converts to 0 acts as a note-off in
      // handleNote.
      if (p) sendInternalEvent(0, float(PA::loadInt(&p->internalNote)), value);
      break;
    case VCP::kInternalModWheel:
      // Percent to the range of the event: 50 is sent as 0.5, and handleMidiEvent scales it back
      // to 50 for the meter.
      sendInternalEvent(3, 0.f, value * 0.01f);
      break;
    case VCP::kInternalPitchWheel:
      sendInternalEvent(2, 0.f, value * 0.01f);
      break;
    default:
      // "Voices", "Voice Stack", "Mode" and "Note Priority" are compared with the settings in
      // use by the audio thread before its next chunk or event (takePendingWork).
      break;
  }
}

// --- messages -----------------------------------------------------------------------------

void AM_VoiceCircuit::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                              void* data) {
  AM_CircuitObject::receive(sender, code, argument, data);
  // The circuit must not take its own broadcast for another circuit's: that would set
  // mOtherCircuitHasNotes and keep notifyNotesActive from ever reporting the end of the notes.
  if (sender == this) return;
  if (code == kMsgNotesActive)
    mOtherCircuitHasNotes.store(true, std::memory_order_release);
  else if (code == kMsgNotesEnded)
    mOtherCircuitHasNotes.store(false, std::memory_order_release);
  else if (code == kMsgStateRead)
    onStateRead(argument);
}

void AM_VoiceCircuit::onStateRead(std::int32_t revision) {
  const Parameters* p = parameters();
  if (!p || !mEngine || revision <= 0) return;
  // States up to this revision get their fine tune doubled, 12 becoming 24, unless the parameter
  // is locked.
  if (revision <= 2405) {
    // The engine is asked with its global number, which includes mParameterBase; setOwnParameter
    // below takes the circuit's local number.
    const ParameterInfo* record =
        mEngine->getParameterInfo(mParameterBase + mOwnBase + VCP::kFineTune, false);
    if (record && !(PA::loadFlags(record->flags) & k_locked))
      setOwnParameter(mOwnBase + VCP::kFineTune, 2.f * PA::loadFloat(&p->fineTune), false);
  }
  // Presets of older revisions could ask for stacks larger than their voice amount.
  const std::int32_t largest = mVoiceCountSwitch ? 5 : 2;
  const std::int32_t stack = std::max(PA::loadInt(&p->voiceStack), std::int32_t(1));
  std::int32_t voices = std::clamp(PA::loadInt(&p->voices), std::int32_t(0), largest);
  auto countFor = [this](std::int32_t v) {
    // Without the switch, each position doubles the one before: with 16 voices at most, positions
    // 0, 1 and 2 mean 4, 8 and 16.
    return mVoiceCountSwitch ? VCP::voiceCountEntry(v) : (mMaxVoices >> (2 - v));
  };
  auto stackFor = [&](std::int32_t v) {
    return std::min({mMaxVoices, std::max(std::int32_t(2), countFor(v)), stack});
  };
  while (countFor(voices) < stackFor(voices) && voices < largest) ++voices;
  setOwnParameter(mOwnBase + VCP::kVoices, float(voices), false);
}

void AM_VoiceCircuit::sendMessage(std::int32_t code) {
  if (host()) send(0, code, 0, nullptr);
}

void AM_VoiceCircuit::notifyNotesActive(bool active) {
  // While another circuit has notes, this one sends neither message and leaves its own flag alone.
  if (mOtherCircuitHasNotes.load(std::memory_order_acquire)) return;
  Data* d = data();
  if (!active) {
    if (d) {
      for (std::int32_t v = 0; v < mMaxVoices; ++v) {
        const voiceData& voice = d->voices[v];
        // One voice still playing a note is enough to keep the active state, so the end is
        // reported only after the last one.
        if (voice.playing != 0 && voice.note().velocity > 0) return;
      }
    }
    // Messages go out on a change of state only, so repeated calls with the same answer stay
    // silent.
    if (mNotesActive.load(std::memory_order_acquire)) {
      sendMessage(kMsgNotesEnded);
      mNotesActive.store(false, std::memory_order_release);
      if (d) d->notesActive = 0;
    }
  } else if (!mNotesActive.load(std::memory_order_acquire)) {
    sendMessage(kMsgNotesActive);
    mNotesActive.store(true, std::memory_order_release);
    if (d) d->notesActive = 1;
  }
}

void AM_VoiceCircuit::handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
  (void)info;
  // Shifting by a number outside 0 to 31 would be undefined, so such a voice gets an empty bit:
  // the mask then stays as it is, but the notes' state is still reported.
  const std::uint32_t bit = (event.voice >= 0 && event.voice < 32) ? (1u << event.voice) : 0u;
  if (event.gate == AM_GateEvent::kStart || event.gate == AM_GateEvent::kContinue) {
    mActiveGateMask.fetch_or(bit, std::memory_order_acq_rel);
    notifyNotesActive(true);
  } else {
    mActiveGateMask.fetch_and(~bit, std::memory_order_acq_rel);
    notifyNotesActive(false);
  }
}

void AM_VoiceCircuit::getModSourceInfo(std::int32_t n, ModSourceName& entry) {
  entry = ModSourceName{};
  // Sources beyond the table get a name made from the circuit's own, such as its name followed by
  // 8.
  if (n >= 0 && n < 8) {
    const SourceDescription& source = (n == 7 && mConstantSource) ? kConstantSource : kSources[n];
    setModSourceName(entry, source.name);
    entry.flags = source.flags;
  } else {
    char text[64];
    AM_STD::sprintf(text, "%s %d", getName(), n);
    setModSourceName(entry, text);
    entry.flags = 0xa0000;
  }
  entry.laneCount = 1;
}

void AM_VoiceCircuit::printDiagnostics(void* data) {
  (void)data;
  AM_STD::debugPrintf("\n--------------------------------------------------------------------\n");
  AM_STD::debugPrintf("DataDiagnostics Object %s:", getName());
  AM_STD::debugPrintf("--------------------------------------------------------------------\n");
}

// --- work for the audio thread ------------------------------------------------------------

void AM_VoiceCircuit::reset() {
  // Stored before the reset request: when takePendingWork sees that request through its acquiring
  // exchange, it also sees this flag.
  if (mEngine && mEngine->isAutoResetting())
    mFreshStartRequested.store(true, std::memory_order_release);
  mResetRequested.store(true, std::memory_order_release);
}

void AM_VoiceCircuit::takePendingWork(AM_ProcessInfo* info) {
  if (!parameters() || !data()) return;
  // The exchange takes the request and clears it in one step, so a reset asked for while this one
  // runs is kept for the next call. The fresh start flag is consumed only together with a reset.
  if (mResetRequested.exchange(false, std::memory_order_acq_rel))
    applyReset(mFreshStartRequested.exchange(false, std::memory_order_acq_rel), false);
  // Comes after the reset, so that fades started by a changed setting are not wiped by it.
  applySettingChanges(info, false);
}

void AM_VoiceCircuit::applyReset(bool freshStart, bool keepFading) {
  mTermsTaken = false;
  Parameters* p = parameters();
  Data* d = data();
  if (!p || !d) return;
  mScheduler.reset();
  d->alternateSign = 1.f;
  for (std::int32_t v = 0; v < kMaxVoices; ++v) {
    voiceData& voice = d->voices[v];
    if (freshStart) voice.freshStart = 1;
    voice.voiceIndex = v;
    voice.age = 0;
    voice.gate = 0;
    voice.legato = 0;
    voice.delayedRelease = 0;
    // A voice in its fast fade keeps playing at 2 and runs the fade to its end; the continue skips
    // the lines that would make it idle at once.
    if (keepFading && voice.playing == 2) {
      voice.state = voiceData::fastReleaseRunning;
      voice.chunksTillNextEvent = 0x7FFFFFFC;
      continue;
    }
    voice.state = voiceData::idle;
    voice.playing = 0;
    voice.chunksTillNextEvent = voiceData::kNoEvent;
  }
  for (auto& record : mHistory) record = NoteHistoryRecord{};
  mHistoryIndex = 0;
  const std::int32_t entries = std::int32_t(std::min<std::size_t>(mGlideTable.size(), kMaxVoices));
  for (std::int32_t i = 0; i < entries; ++i) mGlideTableUsed[i] = mGlideTable[std::size_t(i)];
  p->glideTable = mGlideTable.empty() ? nullptr : mGlideTableUsed;
  p->glideTableCount = std::int32_t(mGlideTable.size());
  sendMessage(kMsgVoiceReset);
  mNotesActive.store(false, std::memory_order_release);
  d->notesActive = 0;
  // Zero means the source has not been looked up yet. Without a root or lane it becomes 1, so the
  // search is not repeated at each reset.
  if (p->modWheelSource == 0) {
    // The main loop's mod-wheel lane, by its id: the root names it "ModWhl", so a lookup of
    // "ModWheel" by name never finds it.
    const AM_MainLoopCircuit* root = AM_MainLoopCircuit::rootOf(this);
    const std::int32_t index = root ? root->laneSource(AM_MainLoopCircuit::kModWheelLane) : 0;
    p->modWheelSource = index <= 0 ? 1 : index;
  }
}

std::int32_t AM_VoiceCircuit::derivePlayMode(std::int32_t modeValue) const {
  // With a custom list, the text decides and not the position. A value outside the list, or a name
  // missing from the table below, leaves the play mode unchanged.
  if (!mModeNames.empty()) {
    if (modeValue < 0 || modeValue >= std::int32_t(mModeNames.size())) return mPlayMode;
    struct Known {
      const char* name;
      std::int32_t mode;
    };
    static constexpr Known kKnown[] = {{"Poly", kPoly},
                                       {"poly", kPoly},
                                       {"mono", kMono},
                                       {"legato", kLegato},
                                       {"arpeggiator", kArpeggiator},
                                       {"duo", kDuo},
                                       {"unison", kUnison},
                                       {"poly2", kPoly2}};
    std::int32_t mode = mPlayMode;
    const char* name = mModeNames[std::size_t(modeValue)].text;
    // The comparison is exact and case-sensitive, so both spellings of poly need an entry.
    for (const Known& known : kKnown)
      if (std::strcmp(name, known.name) == 0) mode = known.mode;
    return mode;
  }
  // Picked out before the clamp, which covers only the range from kPoly to kLegato.
  if (modeValue == 3) return kDuo;
  return std::clamp(modeValue, std::int32_t(kPoly), std::int32_t(kLegato));
}

void AM_VoiceCircuit::applySettingChanges(AM_ProcessInfo* info, bool force) {
  Parameters* p = parameters();
  Data* d = data();
  if (!p || !d) return;
  // Each word is loaded once, so the values compared, remembered and used are the same even if a
  // parameter changes meanwhile.
  Settings now;
  now.voices = PA::loadInt(&p->voices);
  now.stack = PA::loadInt(&p->voiceStack);
  now.mode = PA::loadInt(&p->mode);
  now.priority = PA::loadInt(&p->priority);
  if (!force && now.voices == mSeen.voices && now.stack == mSeen.stack && now.mode == mSeen.mode &&
      now.priority == mSeen.priority)
    return;
  mSeen = now;
  // Derived before the voices are touched; the event handling tests mPlayMode, and the parameter
  // block gets a copy.
  mPlayMode = derivePlayMode(now.mode);
  PA::storeInt(&p->playMode, mPlayMode);
  // The other modes take their cluster counts from the settings now in use.
  if (mPlayMode == kArpeggiator) {
    mScheduler.setCapacity(std::min(mMaxVoices, std::int32_t(24)));
    mScheduler.setArpeggiatorFlag(1);
  }
  mScheduler.reset();
  const std::int32_t stack = getStackSize();
  for (std::int32_t v = 0; v < kMaxVoices; ++v) {
    voiceData& voice = d->voices[v];
    voice.gate = 0;
    // Numbers the voices within their stack: with a stack of 4, voices 0 to 5 get 0, 1, 2, 3, 0,
    // 1.
    voice.stackIndex = v % stack;
    voice.legato = 0;
    if (voice.playing != 0) {
      // Marks the voice as fading for applyReset below, and gate value 2 makes the voice mixers
      // fade it out instead of cutting it.
      voice.playing = 2;
      voice.gateStep = 1.f / 127.f;
      voice.releaseCountdown = 31;
      sendGate(v, 2, 0.f, voice.pitchA, info);
    }
  }
  std::memset(d->heldCounts, 0, sizeof d->heldCounts);
  // Resetting the voices outright would cut off the fades just started.
  applyReset(false, true);
}

void AM_VoiceCircuit::sendInternalEvent(std::int32_t type, float x, float value) {
  // Through the engine's intake like any played event: every module that takes MIDI sees it
  // at the start of the next block, in the order the setters sent it.
  if (mEngine) mEngine->addMidiEvent(type, 0, x, value, 0);
}

// --- event intake -------------------------------------------------------------------------

void AM_VoiceCircuit::handleMidiEvent(const AM_MidiEvent& event, std::int32_t source) {
  (void)source;
  // The tag -1 marks a played event; note-offs the circuit makes itself carry kOwnEventTag.
  handleMidiEvent(event.type, event.id, event.value1, event.value2, event.time, -1);
}

void AM_VoiceCircuit::handleMidiEvent(std::int32_t type, std::int32_t channel, float x, float value,
                                      std::int32_t time, std::int32_t tag) {
  if (type < 0 || type > 17) return;
  if (channel < 0 || channel >= kChannels) return;
  Data* d = data();
  if (!d || !parameters()) return;
  // Pending resets and settings go first. Taken after the event, they would reset or fade the note
  // it has just started.
  takePendingWork(mRenderRecord);
  ChannelState& ch = mChannels[channel];
  switch (type) {
    case 0:
      handleNote(channel, x, value, time, tag);
      break;
    case 2:
      ch.controllers[1] = value;
      // The meter shows percent: a controller value of 0.5 is stored as 50.
      PA::storeFloat(&mControllerParameters[3], value * 100.f);
      break;
    case 3:
      ch.controllers[0] = value;
      PA::storeFloat(&mControllerParameters[1], value * 100.f);
      break;
    case 4:
      d->channelPressure = value;
      // A key of 0 or more sets the pressure of that key alone, clamped to the last key; a
      // negative one stands for the whole channel and fills every key.
      if (x >= 0.f) {
        const std::int32_t key = std::clamp(std::int32_t(x), std::int32_t(0), kKeys - 1);
        d->keyPressure[key] = value;
        ch.polyPressure[key] = value;
      } else {
        for (std::int32_t k = 0; k < kKeys; ++k) {
          d->keyPressure[k] = value;
          ch.polyPressure[k] = value;
        }
      }
      break;
    case 6:
      allNotesOff(channel, time);
      break;
    case 8:
      if (value >= 64.f) {
        ch.sustain = 1;
        d->sustain = 1;
        mScheduler.setSustainState(1);
      } else {
        // The pedal must be marked as up before the deferred note-offs go out, or handleNote would
        // defer them again.
        ch.sustain = 0;
        d->sustain = 0;
        mScheduler.setSustainState(2);
        sendDeferredNoteOffs(channel, time);
      }
      break;
    case 16:
      ch.controllers[2] = value;
      break;
    case 17:
      ch.controllers[3] = value;
      break;
    default:
      break;
  }
}

void AM_VoiceCircuit::handleNote(std::int32_t channel, float x, float value, std::int32_t time,
                                 std::int32_t tag) {
  const std::int32_t key = roundKey(x);
  // Key 0 is ignored along with keys out of range.
  if (key == 0 || !validKey(key)) return;
  ChannelState& ch = mChannels[channel];
  // A velocity of 0 is a note-off, whatever the event was sent as.
  const std::int32_t velocity = midiVelocity(value);
  if (velocity != 0) {
    recordNoteOn(channel, float(key), float(velocity));
  } else {
    if (ch.sustain) {
      const bool monoOrLegato = mPlayMode == kMono || mPlayMode == kLegato;
      // Counts up to two held keys, the one being released included, since recordNoteOff has not
      // run yet.
      std::int32_t heldKeys = 0;
      for (std::int32_t k = 0; k < kKeys && heldKeys < 2; ++k)
        if (ch.held[k] != 0) ++heldKeys;
      // Under the pedal a mono or legato voice must still fall back to another held key. With 60
      // and 64 held, releasing 64 counts two keys and goes through; releasing 60 then counts one
      // and waits for the pedal.
      if (!monoOrLegato || heldKeys < 2) {
        if (ch.deferredOffs[key] < 0xFFFF) ++ch.deferredOffs[key];
        return;
      }
    }
    recordNoteOff(channel, float(key));
  }
  // Runs after the held counts have changed, and before the note is dispatched.
  updateKeyPressedMap();
  if (isMonoMode() || isPolyMode()) {
    dispatchNote(channel, float(key), float(velocity), time, tag);
  } else {
    mNotices.note(AM_VoiceNotice::kNeitherMonoNorPoly, mPlayMode);
    // The queue orders notes by their time stamps, so they count from the start of rendering.
    const std::int64_t frames = mRenderRecord ? mRenderRecord->framePosition : 0;
    mScheduler.putEvent(key, velocity, std::uint32_t(frames + std::max(time, std::int32_t(0))));
  }
  // A new mono note ends keys that only the pedal was holding. If 60 was released under the pedal,
  // it still counts as held; once 64 is struck there are two held keys, so the deferred note-off
  // of 60 now passes handleNote.
  if (velocity != 0 && (mPlayMode == kMono || mPlayMode == kLegato) && ch.sustain) {
    for (std::int32_t k = 0; k < kKeys; ++k) {
      if (ch.deferredOffs[k] != 0) {
        // One call covers every key of the channel, so the search stops at the first one found.
        sendDeferredNoteOffs(channel, time);
        break;
      }
    }
  }
  compactNoteHistory();
}

void AM_VoiceCircuit::sendDeferredNoteOffs(std::int32_t channel, std::int32_t time) {
  ChannelState& ch = mChannels[channel];
  for (std::int32_t k = 0; k < kKeys; ++k) {
    const std::int32_t n = ch.deferredOffs[k];
    if (n == 0) continue;
    // Cleared before sending: a note-off that is deferred again counts anew.
    ch.deferredOffs[k] = 0;
    // A key struck and released twice under the pedal owes two note-offs, one for each note-on
    // counted in held.
    for (std::int32_t i = 0; i < n; ++i)
      handleMidiEvent(0, channel, float(k), 0.f, time, kOwnEventTag);
  }
}

// Ends the channel's notes from three sides: the voices, the note history and the scheduler's
// sounding counts. The note-offs take the normal way through handleMidiEvent, so the voices are
// released and not cut.
void AM_VoiceCircuit::allNotesOff(std::int32_t channel, std::int32_t time) {
  Data* d = data();
  auto noteOff = [&](std::int32_t key) {
    handleMidiEvent(0, channel, float(key), 0.f, time, kOwnEventTag);
  };
  // The keys of the note history are taken first: the note-offs change the history.
  std::int32_t keys[kHistorySize];
  std::int32_t count = 0;
  for (const NoteHistoryRecord& record : mHistory)
    if (record.channel == channel && record.velocity > 0.f) keys[count++] = roundKey(record.key);
  // Nothing counts as held any more before the first note-off goes out: a mono voice let go of
  // returns to a key still held, and a panic must not start one.
  std::memset(mChannels[channel].held, 0, sizeof mChannels[channel].held);
  for (NoteHistoryRecord& record : mHistory)
    if (record.channel == channel) record.velocity = 0.f;
  for (std::int32_t v = 0; v < mMaxVoices; ++v) {
    voiceData& voice = d->voices[v];
    if (voice.note().channel != channel) continue;
    const bool sounding = voice.gate != 0 && voice.note().velocity > 0 && voice.playing == 1;
    if (sounding) {
      noteOff(voice.keyA);
      if (voice.keyB != voice.keyA) noteOff(voice.keyB);
    }
    // Tested afresh, because the note-offs just sent may have changed the voice.
    if (voice.state == voiceData::noteOnPending ||
        (voice.gate != 0 && voice.note().velocity > 0 && voice.playing == 1)) {
      // Both keys are read before the first note-off, which can change the voice's note.
      const std::int32_t first = voice.note().keyA;
      const std::int32_t second = voice.note().keyB;
      noteOff(first);
      if (second != first) noteOff(second);
    }
  }
  for (std::int32_t i = 0; i < count; ++i) noteOff(keys[i]);
  std::uint8_t sounding[kKeys - 1];
  // Copied before the pedal goes up, since the note-offs that follow change these counts.
  for (std::int32_t k = 0; k < kKeys - 1; ++k) sounding[k] = mScheduler.soundingCount(k);
  // With the pedal down, the note-offs above were only deferred, as no key counts as held any
  // more. Lifting it sends them, and lets the ones below pass directly.
  handleMidiEvent(8, channel, 0.f, 0.f, time, kOwnEventTag);
  for (std::int32_t k = 0; k < kKeys - 1; ++k)
    for (std::int32_t i = 0; i < sounding[k]; ++i) noteOff(k);
  d->sustain = 0;
  std::memset(d->heldCounts, 0, sizeof d->heldCounts);
  // Clears every channel and not just this one, in step with heldCounts, which adds up the keys of
  // all channels.
  for (ChannelState& state : mChannels) std::memset(state.held, 0, sizeof state.held);
}

// --- note history -------------------------------------------------------------------------

std::int32_t AM_VoiceCircuit::heldCount(std::int32_t channel, float key) const {
  const std::int32_t k = roundKey(key);
  return validKey(k) ? mChannels[channel & 15].held[k] : 0;
}

void AM_VoiceCircuit::recordNoteOn(std::int32_t channel, float key, float velocity) {
  // The history is a ring with mHistoryIndex at the newest record; the mask wraps it and needs
  // kHistorySize to be a power of two. The oldest slot is overwritten.
  mHistoryIndex = (mHistoryIndex + 1) & (kHistorySize - 1);
  mHistory[mHistoryIndex] = NoteHistoryRecord{channel, key, velocity};
  const std::int32_t k = roundKey(key);
  if (!validKey(k)) return;
  Data* d = data();
  // Both counters stop at their largest value; wrapping to 0 would make a held key look released.
  if (d && d->heldCounts[k] < 255) ++d->heldCounts[k];
  ChannelState& ch = mChannels[channel & 15];
  if (ch.held[k] < 0xFFFF) ++ch.held[k];
}

void AM_VoiceCircuit::recordNoteOff(std::int32_t channel, float key) {
  const std::int32_t k = roundKey(key);
  if (!validKey(k)) return;
  ChannelState& ch = mChannels[channel & 15];
  if (ch.held[k] > 0) --ch.held[k];
  // Searches from the newest record back and stops at the first live one of this key and channel.
  // If key 60 was struck twice, the first release leaves held at 1 and the record alive; the
  // second brings it to 0 and clears the record.
  for (std::int32_t i = 0; i < kHistorySize; ++i) {
    // The mask also wraps negative differences: in a ring of 16, index 2 minus 5 is -3, which
    // becomes 13.
    NoteHistoryRecord& record = mHistory[(mHistoryIndex - i) & (kHistorySize - 1)];
    if (record.channel != channel || record.velocity <= 0.f || roundKey(record.key) != k) continue;
    if (ch.held[k] == 0) record.velocity = 0.f;
    break;
  }
  Data* d = data();
  if (d && d->heldCounts[k] > 0) --d->heldCounts[k];
}

// Drops a record and takes back one hold of its key, in the channel's count and in the count over
// all channels, so that these stay in step.
void AM_VoiceCircuit::removeNoteRecord(NoteHistoryRecord& record) {
  record.velocity = 0.f;
  const std::int32_t k = roundKey(record.key);
  if (!validKey(k)) return;
  ChannelState& ch = mChannels[record.channel & 15];
  if (ch.held[k] > 0) --ch.held[k];
  Data* d = data();
  if (d && d->heldCounts[k] > 0) --d->heldCounts[k];
}

// Moves the newest live record behind the first gap into that gap, one record per call. From
// newest to oldest, "empty, 60, 55" becomes "60, empty, 55". The order of the live records is
// kept.
void AM_VoiceCircuit::compactNoteHistory() {
  std::int32_t gap = -1;
  std::int32_t i = 0;
  for (; i < kHistorySize; ++i) {
    const std::int32_t index = (mHistoryIndex - i) & (kHistorySize - 1);
    if (mHistory[index].velocity == 0.f) {
      gap = index;
      break;
    }
  }
  // No gap means the ring is full of live records and there is nothing to move.
  if (gap < 0) return;
  for (++i; i < kHistorySize; ++i) {
    NoteHistoryRecord& record = mHistory[(mHistoryIndex - i) & (kHistorySize - 1)];
    if (record.velocity > 0.f) {
      mHistory[gap] = record;
      record.velocity = 0.f;
      return;
    }
  }
}

void AM_VoiceCircuit::updateKeyPressedMap() {
  Parameters* p = parameters();
  const Data* d = data();
  if (!p || !d) return;
  // One bit per key, 32 keys to a word: key 60 is bit 28 of word 1. The bits come from the counts
  // over all channels, so a key stays lit until every channel has let go of it.
  for (std::int32_t word = 0; word < 4; ++word) {
    std::uint32_t bits = 0;
    for (std::int32_t b = 0; b < 32; ++b)
      if (d->heldCounts[32 * word + b] != 0) bits |= 1u << b;
    // The editor reads the map while the audio thread writes it: whole words at a time.
    PA::storeInt(p->keyPressed + 4 * word, std::int32_t(bits));
  }
}
