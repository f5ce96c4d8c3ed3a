/*
 * Ties one AAX effect instance to one engine and carries parameters, state and custom data between
 * the two. EffectInit makes the engine and declares the host's parameters, and methods that need
 * the engine test for it. Host moves enter through UpdateParameterNormalizedValue; engine changes
 * return through hostCallback, as host parameter values or as notices to the editor. Two
 * numberings run side by side, the automatable index behind the host's ids and the internal index,
 * and the engine calls' last bool chooses between them, true meaning automatable.
 */
#include "AM_AAX_Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

#include "AM_AAX_Chunk.h"
#include "AM_DebugLog.h"
#include "AM_EntryGuard.h"
#include "AM_ModuleDescription.h"
#include "AM_ParameterAccess.h"
#include "AM_PluginDefinition.h"
#include "AM_ThreadId.h"
#include "AM_ValueNames.h"
#include "ParameterInfo.h"
#include "ProcessDescription.h"

namespace {

// Shared by the instances of the process and atomic, so it can be set on one thread and read on
// another; while it is null, EffectInit refuses.
std::atomic<AM_AAX_Parameters::EngineFactory> gEngineFactory{nullptr};

std::atomic<std::int32_t> gLiveInstances{0};

// These two decide which setter setHostValue uses: k_target travels as an integer and k_meta as a
// float. A kind that is in neither is not sent to the host.
bool isIntegerKind(std::uint32_t kind) { return kind == k_int || kind == k_target; }
bool isFloatKind(std::uint32_t kind) { return kind == k_float || kind == k_meta; }

bool refreshesAll(const ParameterInfo& rec) {
  return (AM_ParameterAccess::loadFlags(rec.flags) & k_refreshAll) != 0;
}

// The records as the editor reads them while state loads mark their flags on other threads:
// the flags by an atomic load, the rest (fixed after engage) as they are.
void copyRecords(AM_AudioMan& engine, std::int32_t count, void* to) {
  auto* out = static_cast<std::uint8_t*>(to);
  // Each record is copied in three pieces so that the flags word is read by one atomic load. With
  // flags at offset 40 and 4 bytes long, the pieces would be bytes 0 to 39, 40 to 43, and 44 to
  // the end.
  constexpr std::size_t kFlags = offsetof(ParameterInfo, flags);
  constexpr std::size_t kAfter = kFlags + sizeof(ParameterInfo::flags);
  for (std::int32_t i = 0; i < count; ++i, out += sizeof(ParameterInfo)) {
    const ParameterInfo* rec = engine.getParameterInfo(i, false);
    if (!rec) {
      // A missing record becomes zeros instead of being left out, so record i stays at i x
      // sizeof(ParameterInfo).
      std::memset(out, 0, sizeof(ParameterInfo));
      continue;
    }
    const auto* in = reinterpret_cast<const std::uint8_t*>(rec);
    std::memcpy(out, in, kFlags);
    const std::uint32_t flags = AM_ParameterAccess::loadFlags(rec->flags);
    std::memcpy(out + kFlags, &flags, sizeof flags);
    std::memcpy(out + kAfter, in + kAfter, sizeof(ParameterInfo) - kAfter);
  }
}

// Supplies AAX_ERROR_NULL_OBJECT as the fallback result, so the entry points below give only their
// name and body.
template <class F>
AAX_Result guarded(const char* where, F&& body) {
  return AM_STD::guardedCall(where, std::forward<F>(body), AAX_ERROR_NULL_OBJECT);
}

}  // namespace

void AM_AAX_Parameters::setEngineFactory(EngineFactory factory) { gEngineFactory.store(factory); }

// A row number without a definition is accepted here and leaves mRow null; EffectInit is where it
// is refused. No engine exists until then.
AM_AAX_Parameters::AM_AAX_Parameters(std::int32_t row)
    : mRow(AM_PluginDefinitions::row(row)), mRowIndex(row) {
  const char* name = mRow && mRow->name ? mRow->name : "";
  AM_STD::debugPrintf("inPlugDef name %s sub %s", name, name);
  mPluginId = mRow ? mRow->pluginId : 0;
  gLiveInstances.fetch_add(1);
}

std::int32_t AM_AAX_Parameters::liveInstances() { return gLiveInstances.load(); }

AM_AAX_Parameters::~AM_AAX_Parameters() {
  // A host that skips Uninitialize still must not leave the engine and its timer running.
  if (mEngine) Uninitialize();
  gLiveInstances.fetch_sub(1);
}

// Fills the buffer from its end, lowest hex digit first, without leading zeros: index 26 writes
// "a", then "1", and gives "1a". The do-while lets index 0 yield "0" instead of an empty id.
// automatableIndexOfID is the inverse, so the two have to change together.
std::string AM_AAX_Parameters::makeAAXParamID(std::int32_t automatableIndex) {
  static const char kDigits[] = "0123456789abcdef";
  std::uint32_t value = std::uint32_t(automatableIndex);
  char text[9];
  char* end = text + sizeof text;
  char* p = end;
  do {
    *--p = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  return std::string(p, end);
}

// Reads up to the first character that is no hex digit, the terminating NUL included: "1a" gives 1
// x 16 + 10 = 26. Null, or an id that starts with another character, gives 0, the same as
// parameter 0, so a caller that cares has to sort out such ids first, as
// UpdateParameterNormalizedValue does with the bypass.
std::int32_t AM_AAX_Parameters::automatableIndexOfID(const char* id) {
  if (!id) return 0;
  std::uint32_t value = 0;
  // At most 8 digits: an index has 32 bits, and a longer run would only wrap.
  for (std::int32_t n = 0; n < 8; ++n) {
    const char c = id[n];
    std::uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = std::uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = std::uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = std::uint32_t(c - 'A' + 10);
    else
      break;
    value = value << 4 | digit;
  }
  return std::int32_t(value);
}

AAX_Result AM_AAX_Parameters::EffectInit() {
  return guarded("AAX EffectInit", [&]() -> AAX_Result {
    AM_STD::debugPrintf("EffectInit");
    if (mEngine) {
      // A second initialisation would orphan the engine of the first.
      AM_STD::debugPrintf("ALERT! AAX EffectInit called again; refused");
      return AAX_ERROR_NULL_OBJECT;
    }
    mBypassId = kBypassId;
    auto* bypass = new AAX_CParameter<bool>(mBypassId.c_str(), "Master Bypass", false,
                                            AAX_CBinaryTaperDelegate(),
                                            AAX_CBinaryDisplayDelegate("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_ParameterType::Discrete);
    mParameterManager.AddParameter(bypass);

    const EngineFactory factory = gEngineFactory.load();
    if (!mRow || !factory) {
      AM_STD::debugPrintf("ALERT! AAX EffectInit: no engine for definition row %d", mRowIndex);
      return AAX_ERROR_NULL_OBJECT;
    }
    mEngine = factory(mPluginId);
    if (!mEngine) {
      AM_STD::debugPrintf("ALERT! AAX EffectInit: no engine for definition row %d", mRowIndex);
      return AAX_ERROR_NULL_OBJECT;
    }
    mEngine->setPluginAPI("AAX");
    mEngine->engage();
    mEngine->setHostName("Pro Tools");
    // From here on hostCallback may run while declareParameters is still filling mByAutomatable.
    // setHostValue and UpdateParametersInHost therefore turn back until mDeclared is set.
    mEngine->setHostCallback(&AM_AAX_Parameters::hostCallback, this);

    declareParameters();

    AM_STD::debugPrintf("adding sampleDelays");
    AM_STD::debugPrintf("/ adding sampleDelays");
    // Gives the host the starting latency; later changes arrive as kNotifyLatency and take the
    // same path.
    reportLatency();
    mEngine->allocateSampleDelays(std::int32_t(kSampleDelayLength));

    AM_STD::debugPrintf("done EffectInit");
    return AAX_SUCCESS;
  });
}

void AM_AAX_Parameters::declareParameters() {
  const std::int32_t n = mEngine->getNumParameters(true);
  // One slot per automatable index, left null where no host parameter is made, so a skipped meter
  // does not shift the ones behind it and parameterOf can index directly.
  mByAutomatable.assign(std::size_t(std::max(n, 0)), nullptr);
  for (std::int32_t i = 0; i < n; ++i) {
    const ParameterInfo* rec = mEngine->getParameterInfo(i, true);
    if (!rec || valueKind(rec->valueType) == k_meter) continue;
    const std::string id = makeAAXParamID(i);
    const float value = mEngine->getParameterValue(i, true);
    AAX_IParameter* parameter = nullptr;
    // This compares the whole valueType, not just its kind. A type that carries more bits beside
    // an integer kind is declared as float below, and setHostValue has a fallback for that case.
    if (rec->valueType == k_int || rec->valueType == k_target) {
      const auto lo = std::int32_t(rec->minValue), hi = std::int32_t(rec->maxValue);
      parameter =
          new AAX_CParameter<std::int32_t>(id.c_str(), rec->longName, std::int32_t(value),
                                           AAX_CLinearTaperDelegate<std::int32_t>(lo, hi),
                                           AAX_CNumberDisplayDelegate<std::int32_t>(2), true);
      parameter->SetNumberOfSteps(std::uint32_t(std::max(hi - lo, 0)));
    } else {
      parameter =
          new AAX_CParameter<float>(id.c_str(), rec->longName, value,
                                    AAX_CLinearTaperDelegate<float>(rec->minValue, rec->maxValue),
                                    AAX_CNumberDisplayDelegate<float>(2), true);
      // One step is a hundredth of the parameter's unit: a range of -12 to 12 gives 24 x 100 =
      // 2400 steps. The cap keeps the float inside 32 bits, since converting a larger one is
      // undefined, and an empty, reversed or NaN range fails the test and gives 0.
      const float steps = (rec->maxValue - rec->minValue) * 100.f;
      parameter->SetNumberOfSteps(steps > 0.f ? std::uint32_t(std::min(steps, 4.0e9f)) : 0u);
    }
    if (mParameterManager.AddParameter(parameter))
      mByAutomatable[std::size_t(i)] = mParameterManager.GetParameterByID(id.c_str());
  }
  // The engine's notices may come from its timer thread from engage on; they reach the host
  // only once the declarations stand.
  mDeclared.store(true, std::memory_order_release);
}

// Null means either an index out of range or a slot without a host parameter; callers treat both
// alike.
AAX_IParameter* AM_AAX_Parameters::parameterOf(std::int32_t automatableIndex) const {
  if (automatableIndex < 0 || automatableIndex >= std::int32_t(mByAutomatable.size()))
    return nullptr;
  return mByAutomatable[std::size_t(automatableIndex)];
}

AAX_Result AM_AAX_Parameters::Uninitialize() {
  return guarded("AAX Uninitialize", [&]() -> AAX_Result {
    AM_STD::debugPrintf("AM_AAX_Parameters::Uninitialize  1 ");
    // Cleared before the engine goes, so that notices sent during the shutdown no longer start an
    // update of host parameters.
    mDeclared.store(false, std::memory_order_release);
    if (AM_AudioMan* engine = mEngine) {
      // The count still includes this engine, so 1 means it is the last one, and only the last one
      // saves the MIDI settings. It has to happen before shutdown, while the engine is still
      // whole.
      if (engine->getInstanceCount() == 1) engine->saveMidiSettings();
      engine->shutdown();
      // Deleting waits for a timer procedure still handing a notice to hostCallback, which
      // reads the engine: it is forgotten only afterwards.
      delete engine;
      mEngine = nullptr;
    }
    {
      std::lock_guard<std::mutex> guard(mCacheLock);
      mCachedState.reset();
      mCachedLength = 0;
      mChunkState.reset();
      mChunkLength = 0;
    }
    // These are bare pointers to parameters held by the parameter manager, so they are dropped
    // before the base class winds down.
    mByAutomatable.clear();
    AM_STD::debugPrintf("AM_AAX_Parameters::Uninitialize  2 ");
    const AAX_Result result = AAX_CEffectParameters::Uninitialize();
    AM_STD::debugPrintf("AM_AAX_Parameters::Uninitialize  3 ");
    return result;
  });
}

AAX_Result AM_AAX_Parameters::NotificationReceived(AAX_CTypeID type, const void* data,
                                                   std::uint32_t size) {
  return guarded("AAX NotificationReceived", [&]() -> AAX_Result {
    const AAX_Result base = AAX_CEffectParameters::NotificationReceived(type, data, size);
    // -1 marks a notification that is not about offline rendering; the base class's answer is
    // returned for those. Offline start maps to render mode 1 and its end to 0, and the engine is
    // told only when the mode really changes.
    std::int32_t mode = -1;
    if (type == AAX_NOTIFICATION_OFFLINE_START) mode = 1;
    if (type == AAX_NOTIFICATION_OFFLINE_END) mode = 0;
    if (mode < 0) return base;
    if (mEngine && mEngine->getRenderMode() != mode) mEngine->setRenderMode(mode);
    return AAX_SUCCESS;
  });
}

// The host's parameter object takes the value first. A bypass move then only raises a flag for
// GenerateCoefficients to post, while any other move goes straight to the engine, still
// normalized, and is counted so that CompareActiveChunk reports an edited state.
AAX_Result AM_AAX_Parameters::UpdateParameterNormalizedValue(const char* id, double value) {
  return guarded("AAX UpdateParameterNormalizedValue", [&]() -> AAX_Result {
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!std::isfinite(value)) return AAX_SUCCESS;  // ignored: it would reach the voices
    parameter->SetNormalizedValue(value);
    if (mBypassId == id) {
      mBypassChanged.store(true);
    } else if (AM_AudioMan* engine = mEngine) {
      const std::int32_t index = automatableIndexOfID(id);
      engine->setParameterValueNormalized(index, float(value), true);
      mChangeCount.fetch_add(1);
      // A parameter flagged k_refreshAll has the whole set of host parameters read back from the
      // engine, not just its own.
      const ParameterInfo* rec = engine->getParameterInfo(index, true);
      if (rec && refreshesAll(*rec)) UpdateParametersInHost();
    }
    countPlugInChange();
    return AAX_SUCCESS;
  });
}

// Posts the bypass state to data-in port 0; the other parameters have already reached the engine
// directly. If there is no controller or the post fails, the flag is raised again so that the next
// call retries.
AAX_Result AM_AAX_Parameters::GenerateCoefficients() {
  return guarded("AAX GenerateCoefficients", [&]() -> AAX_Result {
    if (!mBypassChanged.load()) return AAX_SUCCESS;
    AAX_IParameter* bypass = mParameterManager.GetParameterByID(mBypassId.c_str());
    if (!bypass) return AAX_SUCCESS;
    // Cleared before the value is read, so that a move during the post is posted next time.
    mBypassChanged.store(false);
    bool on = false;
    if (!bypass->GetValueAsBool(&on)) return AAX_SUCCESS;
    const std::int32_t packet = on ? 1 : 0;
    AAX_Controller* controller = Controller();
    if (!controller || controller->PostPacket(0, &packet, sizeof packet) != AAX_SUCCESS) {
      mBypassChanged.store(true);
      return AAX_ERROR_NULL_OBJECT;
    }
    return AAX_SUCCESS;
  });
}

AAX_Result AM_AAX_Parameters::ResetFieldData(AAX_CFieldIndex field, void* data,
                                             std::uint32_t size) {
  return guarded("AAX ResetFieldData", [&]() -> AAX_Result {
    // Field 4 is the private data declared in describeComponent; no other field is set up here.
    if (field != 4) return AAX_ERROR_INVALID_FIELD_INDEX;
    AM_STD::debugPrintf("ResetFieldData");
    AM_AudioMan* engine = mEngine;
    if (engine) engine->reset();
    // The block may have room for several pointers, and each gets the engine's address: 16 bytes
    // with 8-byte pointers make two copies. Without an engine the copies are null.
    const std::uint32_t copies = data ? size / sizeof(AM_AudioMan*) : 0;
    AM_STD::debugPrintf("AM_AAX_Parameters::ResetFieldData AudioMen: %d", std::int32_t(copies));
    for (std::uint32_t k = 0; k < copies; ++k)
      std::memcpy(static_cast<char*>(data) + k * sizeof engine, &engine, sizeof engine);
    if (engine) fillSampleRate();
    return AAX_SUCCESS;
  });
}

// Needs a live engine, which ResetFieldData checks first. The starting value 1 lies outside the
// supported range, so when there is no controller to supply a rate the call ends at the check
// below and the engine keeps the rate it had.
void AM_AAX_Parameters::fillSampleRate() {
  float rate = 1.f;
  if (AAX_Controller* controller = Controller()) controller->GetSampleRate(&rate);
  // The engine renders at 8 to 768 kHz: a rate that is no positive number would divide by zero
  // in every module, one past what whole frame counts hold would overflow them.
  if (!AM_AudioMan::isSupportedSampleRate(double(rate))) {
    AM_STD::debugPrintf("ALERT! AAX sample rate %f refused", double(rate));
    return;
  }
  mEngine->setSampleRate(double(rate));
}

AAX_Result AM_AAX_Parameters::GetNumberOfChunks(std::int32_t* count) const {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result AM_AAX_Parameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const {
  if (index != 0) return AAX_ERROR_INVALID_CHUNK_INDEX;
  if (id) *id = AM_AAX_Chunk::kChunkId;
  return AAX_SUCCESS;
}

// Has the engine prepare its state afresh and then takes the text; the caller must have checked
// mEngine. strnlen stops at the NUL or at the engine's size, whichever comes first, so a size of
// 64 with the NUL at offset 50 gives 50. Without a text the length is 0.
AM_StateText AM_AAX_Parameters::takeChunkState(std::int32_t& length) {
  mEngine->prepareStateInfoCache(nullptr);
  AM_StateText text = mEngine->fetchStateInfoCache(length);
  // The engine's size covers the terminator and padding; the chunk holds the text alone.
  length = text ? std::int32_t(::strnlen(text->data(), std::size_t(std::max(length, 0)))) : 0;
  return text;
}

AAX_Result AM_AAX_Parameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) {
  return guarded("AAX GetChunkSize", [&]() -> AAX_Result {
    if (id != AM_AAX_Chunk::kChunkId) return AAX_SUCCESS;
    if (!size || !mEngine) return AAX_ERROR_NULL_OBJECT;
    std::int32_t length = 0;
    // The text measured here is kept for GetChunk, so the bytes written match the size reported
    // even if a parameter moves between the two calls. It is fetched before the lock is taken,
    // which keeps the locked part down to the hand-over.
    AM_StateText text = takeChunkState(length);
    std::lock_guard<std::mutex> guard(mCacheLock);
    mChunkState = std::move(text);
    mChunkLength = length;
    *size = std::uint32_t(length);
    return AAX_SUCCESS;
  });
}

AAX_Result AM_AAX_Parameters::GetChunk(AAX_CTypeID id, AAX_ChunkRecord* chunk,
                                       std::uint32_t recordBytes) {
  return guarded("AAX GetChunk", [&]() -> AAX_Result {
    if (id != AM_AAX_Chunk::kChunkId) return AAX_SUCCESS;
    if (!chunk || !mEngine) return AAX_ERROR_NULL_OBJECT;
    AM_STD::debugPrintf("GetChunk");
    std::int32_t length = 0;
    AM_StateText text;
    {
      std::lock_guard<std::mutex> guard(mCacheLock);
      // The kept text is taken out and serves one GetChunk only; a further call without a size
      // query builds a new one. mChunkLength may stay behind, because takeChunkState overwrites
      // length whenever there is no text.
      text = std::move(mChunkState);
      length = mChunkLength;
      mChunkState.reset();
    }
    // A host that asks for the chunk without its size first still gets the current state.
    if (!text) text = takeChunkState(length);
    if (!text) return AAX_ERROR_NULL_OBJECT;
    // mRow cannot be null here, since EffectInit makes no engine without a definition row.
    const AM_AAX_Chunk::Codes codes{mRow->aaxMakerId, AM_PluginDefinitions::row(0)->pluginId,
                                    mEngine->getPluginID()};
    if (!AM_AAX_Chunk::write(chunk, recordBytes, text->data(), length, codes)) {
      AM_STD::debugPrintf("ALERT! AAX GetChunk: %d bytes of state do not fit a record of %d",
                          length, std::int32_t(recordBytes));
      return AAX_ERROR_NULL_OBJECT;
    }
    AM_STD::debugPrintf("/ GetChunk");
    return AAX_SUCCESS;
  });
}

AAX_Result AM_AAX_Parameters::SetChunk(AAX_CTypeID id, const AAX_ChunkRecord* chunk,
                                       std::uint32_t recordBytes) {
  return guarded("AAX SetChunk", [&]() -> AAX_Result {
    if (id != AM_AAX_Chunk::kChunkId) return AAX_SUCCESS;
    if (!mEngine) return AAX_ERROR_NULL_OBJECT;
    const std::optional<AM_AAX_Chunk::Text> text = AM_AAX_Chunk::read(chunk, recordBytes);
    if (!text) {
      AM_STD::debugPrintf("ALERT! AAX SetChunk: damaged chunk record of %d bytes",
                          std::int32_t(recordBytes));
      return AAX_ERROR_NULL_OBJECT;
    }
    // A chunk handed over before the first rendered block is the session's, however long the
    // host took to load it: locked parameters, the look and the controller assignments too.
    const bool inSong = !mEngine->hasRenderedBlock();
    if (inSong) AM_STD::debugPrintf("IN SONG!");
    // checkHostState answers with the reason for a refusal, or with an empty string. Only a text
    // that passed both this and the record check above is handed to setStateInfo.
    const std::string cut = mEngine->checkHostState(text->data, std::size_t(text->length));
    if (!cut.empty()) {
      AM_STD::debugPrintf("ALERT! AAX SetChunk: %s", cut.c_str());
      return AAX_ERROR_NULL_OBJECT;
    }
    if (!mEngine->setStateInfo(text->data, text->length, inSong ? 1 : 0))
      return AAX_ERROR_NULL_OBJECT;
    UpdateParametersInHost();
    // Cleared after the host update, so that moves the host sends back during it do not count as
    // edits. From here CompareActiveChunk reports equal until the next counted move.
    mChangeCount.store(0);
    return AAX_SUCCESS;
  });
}

// No bytes are compared: equal means that no host move has been counted since the last SetChunk.
// For another chunk id the caller's flag is left as it was.
AAX_Result AM_AAX_Parameters::CompareActiveChunk(const AAX_ChunkRecord* chunk,
                                                 std::uint32_t recordBytes, bool* equal) {
  if (!chunk || !equal || recordBytes < AAX_CHUNK_HEADER_BYTES) return AAX_ERROR_NULL_OBJECT;
  if (chunk->chunkId == AM_AAX_Chunk::kChunkId) *equal = mChangeCount.load() == 0;
  return AAX_SUCCESS;
}

// Carries one engine value to its host parameter. It may be called for any index: without finished
// declarations, a parameter, an engine or a record it simply returns.
void AM_AAX_Parameters::setHostValue(std::int32_t automatableIndex) {
  if (!mDeclared.load(std::memory_order_acquire)) return;
  AAX_IParameter* parameter = parameterOf(automatableIndex);
  AM_AudioMan* engine = mEngine;
  if (!parameter || !engine) return;
  const ParameterInfo* rec = engine->getParameterInfo(automatableIndex, true);
  if (!rec) return;
  const std::uint32_t kind = valueKind(rec->valueType);
  const float value = engine->getParameterValue(automatableIndex, true);
  // A record declared as float although its kind is an integer one takes the float.
  if (isIntegerKind(kind)) {
    // Adding 0.5 before floor rounds to the nearest integer, so 2.9999 goes out as 3 where a plain
    // cast would give 2.
    if (!parameter->SetValueWithInt32(std::int32_t(std::floor(value + 0.5f))))
      parameter->SetValueWithFloat(value);
  } else if (isFloatKind(kind)) {
    parameter->SetValueWithFloat(value);
  }
}

void AM_AAX_Parameters::UpdateParametersInHost() {
  AM_STD::debugPrintf("AM_AAX_Parameters::UpdateParametersInHost()");
  if (!mDeclared.load(std::memory_order_acquire)) return;
  // Walks all slots, the null ones included, because setHostValue returns at once for those.
  for (std::int32_t i = 0; i < std::int32_t(mByAutomatable.size()); ++i) setHostValue(i);
  AM_STD::debugPrintf("/ AM_AAX_Parameters::UpdateParametersInHost()");
}

void AM_AAX_Parameters::reportLatency() {
  AM_AudioMan* engine = mEngine;
  if (!engine) return;
  const std::int32_t latency = engine->getLatencySamples();
  AM_STD::debugPrintf("%s AAX telling %s about %d samples latency",
                      mRow && mRow->name ? mRow->name : "", engine->getHostName(), latency);
  if (AAX_Controller* controller = Controller()) controller->SetSignalLatency(latency);
}

// The counter and the link both use the default sequentially consistent order, and the wait in
// setEditorLink depends on it: with a weaker order it could read a count of 0 while a notice had
// already picked up the old link.
template <class F>
void AM_AAX_Parameters::noticeToEditor(F&& notice) {
  // Counted before the link is read: setEditorLink sees the count once it replaced the link.
  mEditorNotices.fetch_add(1);
  if (AM_AAX_EditorLink* link = mEditorLink.load()) notice(*link);
  mEditorNotices.fetch_sub(1);
}

// Null unregisters the editor. This must not be called from inside a notice, because the wait
// below would then wait for its own caller to finish.
void AM_AAX_Parameters::setEditorLink(AM_AAX_EditorLink* link) {
  AM_AAX_EditorLink* previous = mEditorLink.exchange(link);
  if (!previous || previous == link) return;
  // The previous editor may be deleted as soon as this returns: a notice that still holds it
  // ends first. Notices only mark bits, so the wait is short.
  while (mEditorNotices.load() != 0) std::this_thread::yield();
}

// Engine notices enter here, with userData naming the instance. A parameter notice carries an
// internal index: if it has an automatable index the host parameter is updated, otherwise the
// editor is told directly. A program change does both, since it can move either sort.
void AM_AAX_Parameters::hostCallback(std::int32_t type, std::uint32_t value, void* userData) {
  auto* self = static_cast<AM_AAX_Parameters*>(userData);
  if (!self) return;
  AM_STD::guardedRun("AAX hostCallback", [&] {
    AM_AudioMan* engine = self->mEngine;
    if (!engine) return;
    switch (type) {
      case AM_AudioMan::kNotifyParameter: {
        const auto index = std::int32_t(value);
        if (index < 0 || index >= engine->getNumParameters(false)) return;
        const ParameterInfo* rec = engine->getParameterInfo(index, false);
        if (!rec) return;
        // Chunk parameters have no AAX parameter; the editor reads them through custom data.
        if (valueKind(rec->valueType) == k_chunk) return;
        const std::int32_t automatable = engine->getAutomatableIndex(index);
        if (automatable < 0) {
          self->noticeToEditor([&](AM_AAX_EditorLink& link) { link.noteParameterChanged(index); });
          return;
        }
        self->setHostValue(automatable);
        return;
      }
      case AM_AudioMan::kNotifyProgram:
        self->UpdateParametersInHost();
        self->noticeToEditor([](AM_AAX_EditorLink& link) { link.notePresetChanged(); });
        return;
      case AM_AudioMan::kNotifyLatency:
        self->reportLatency();
        return;
      default:
        return;
    }
  });
}

// The argument is either a property id or an internal parameter index. The ids are tried first and
// the rest is taken as an index: a k_chunk parameter keeps its byte size in maxValue, any other
// value is a 4-byte float, and an index out of range gives 0.
std::uint32_t AM_AAX_Parameters::propertySize(std::int32_t asked) {
  switch (AAX_CTypeID(asked)) {
    case k_ParamInfoList: {
      const std::int32_t count = mEngine->getNumAllParameters();
      AM_STD::debugPrintf("GetCustomData k_ParamInfoList numParameterInfos %d", count);
      return std::uint32_t(count) * sizeof(ParameterInfo);
    }
    case k_ModuleList: {
      const std::int32_t count = mEngine->getNumModuleInfos();
      AM_STD::debugPrintf("GetCustomData k_ModuleList numInfos %d", count);
      return std::uint32_t(count) * sizeof(AM_ModuleDescription);
    }
    case k_ValueString:
      return sizeof(ValueStringRecord);
    case k_ProcessDescription:
      return sizeof(ProcessDescription);
    case k_State: {
      std::int32_t length = 0;
      // Asking for the size also fetches the text and keeps it, and GetCustomData later hands out
      // this copy. The query therefore has to come first, and size and content then belong to the
      // same moment.
      AM_StateText text = mEngine->getStateInfo(length, 0, nullptr);
      std::lock_guard<std::mutex> guard(mCacheLock);
      mCachedState = std::move(text);
      mCachedLength =
          mCachedState ? std::int32_t(::strnlen(mCachedState->data(), std::size_t(length))) : 0;
      return std::uint32_t(std::max(mCachedLength, 0));
    }
    case k_AudioMan:
    case k_ProcessID:
      return 8;
    default: {
      if (asked < 0 || asked >= mEngine->getNumAllParameters()) return 0;
      const ParameterInfo* rec = mEngine->getParameterInfo(asked, false);
      if (rec && valueKind(rec->valueType) == k_chunk)
        return std::uint32_t(std::max(std::int32_t(rec->maxValue), 0));
      return 4;
    }
  }
}

// The caller's buffer serves both ways: index and value come in, and the text goes back in the
// same record. It is worked on as a local copy because data need not be aligned for the struct.
// For kinds other than k_int the text returns as it came.
bool AM_AAX_Parameters::readValueString(std::uint32_t size, void* data, std::uint32_t* written) {
  if (size < sizeof(ValueStringRecord)) return false;
  ValueStringRecord record;
  std::memcpy(&record, data, sizeof record);
  if (record.index < 0 || record.index >= mEngine->getNumAllParameters()) return false;
  const ParameterInfo* rec = mEngine->getParameterInfo(record.index, false);
  if (!rec) return false;
  if (valueKind(rec->valueType) == k_int) {
    ValueNameView names;
    const std::int32_t count = mEngine->getValueStrings(record.index, names, false);
    // Names are counted from the parameter's minimum: with a minimum of 10, the value 12 has
    // offset 2 and takes the third name.
    const float offset = record.value - rec->minValue;
    // Only a value inside the table has a name; any other prints as its number.
    const char* name = nullptr;
    if (count > 0 && offset >= 0.f && offset < float(count))
      name = names.name(std::int32_t(offset));
    if (name)
      std::snprintf(record.text, sizeof record.text, "%s", name);
    else
      std::snprintf(record.text, sizeof record.text, "%d", std::int32_t(record.value));
  }
  std::memcpy(data, &record, sizeof record);
  *written = sizeof record;
  return true;
}

// Index is the internal one. A k_chunk parameter is copied whole, maxValue bytes long, and refused
// if the buffer is smaller; other kinds give one float in the parameter's own units. written is
// set only on success.
AAX_Result AM_AAX_Parameters::parameterData(std::int32_t index, std::uint32_t size, void* data,
                                            std::uint32_t* written) {
  if (index < 0 || index >= mEngine->getNumAllParameters()) return AAX_ERROR_INVALID_PARAMETER_ID;
  const ParameterInfo* rec = mEngine->getParameterInfo(index, false);
  if (!rec) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (valueKind(rec->valueType) == k_chunk) {
    const auto bytes = std::uint32_t(std::max(std::int32_t(rec->maxValue), 0));
    if (size < bytes) return AAX_ERROR_NULL_OBJECT;
    // A chunk parameter without data is answered with zeros, so the caller does not mistake old
    // bytes in its buffer for an answer.
    if (const void* chunk = mEngine->getParameterValueComplex(index))
      std::memcpy(data, chunk, bytes);
    else
      std::memset(data, 0, bytes);
    *written = bytes;
    return AAX_SUCCESS;
  }
  if (size < sizeof(float)) return AAX_ERROR_NULL_OBJECT;
  const float value = mEngine->getParameterValue(index, false);
  std::memcpy(data, &value, sizeof value);
  *written = sizeof value;
  return AAX_SUCCESS;
}

AAX_Result AM_AAX_Parameters::GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data,
                                            std::uint32_t* written) {
  return guarded("AAX GetCustomData", [&]() -> AAX_Result {
    if (!data || !written || !mEngine) return AAX_ERROR_NULL_OBJECT;
    // Copies everything or nothing: a buffer that is too small is logged and refused, and written
    // stays as it was.
    auto copyOut = [&](const void* from, std::uint32_t bytes) -> AAX_Result {
      if (size < bytes) {
        AM_STD::debugPrintf("ALERT! AAX GetCustomData %d: %d bytes for %d", std::int32_t(id),
                            std::int32_t(size), std::int32_t(bytes));
        return AAX_ERROR_NULL_OBJECT;
      }
      if (bytes > 0 && from) std::memcpy(data, from, bytes);
      *written = bytes;
      return AAX_SUCCESS;
    };
    switch (id) {
      case k_PropertySize: {
        AM_STD::debugPrintf("k_PropertySize");
        AM_STD::debugPrintf("AM_AAX_Parameters::getPropertySize");
        if (size < sizeof(std::int32_t)) return AAX_ERROR_NULL_OBJECT;
        std::int32_t asked = 0;
        std::memcpy(&asked, data, sizeof asked);
        const auto bytes = std::int32_t(propertySize(asked));
        std::memcpy(data, &bytes, sizeof bytes);
        *written = sizeof bytes;
        return AAX_SUCCESS;
      }
      case k_ParamInfoList: {
        const std::int32_t count = mEngine->getNumAllParameters();
        const std::uint32_t bytes = std::uint32_t(std::max(count, 0)) * sizeof(ParameterInfo);
        // Called with no source just for its refusal and log line; the copy itself needs
        // copyRecords because of the flags.
        if (size < bytes) return copyOut(nullptr, bytes);
        copyRecords(*mEngine, count, data);
        *written = bytes;
        return AAX_SUCCESS;
      }
      case k_ModuleList: {
        const std::int32_t count = mEngine->getNumModuleInfos();
        const AM_ModuleDescription* first = count > 0 ? mEngine->getModuleInfo(0) : nullptr;
        // An engine without modules is answered with success and 0 bytes.
        return copyOut(first, first ? std::uint32_t(count) * sizeof(AM_ModuleDescription) : 0);
      }
      case k_ValueString:
        return readValueString(size, data, written) ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
      case k_ProcessDescription:
        return copyOut(&mEngine->getProcessDescription(), sizeof(ProcessDescription));
      case k_State: {
        // Held through the copy, because a size query on another thread would replace the text.
        std::lock_guard<std::mutex> guard(mCacheLock);
        if (!mCachedState) {
          AM_STD::debugPrintf("can not get k_State prior to size query");
          return AAX_SUCCESS;
        }
        return copyOut(mCachedState->data(), std::uint32_t(mCachedLength));
      }
      case k_AudioMan: {
        // Widened to 64 bits to match the 8 bytes that propertySize reports. The address has a
        // meaning only inside this process, which the receiver can check with k_ProcessID.
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(mEngine);
        return copyOut(&address, sizeof address);
      }
      case k_ProcessID: {
        const std::uint64_t pid = AM_Platform::currentProcessId();
        return copyOut(&pid, sizeof pid);
      }
      // The editor's registration can be set but not read back.
      case k_ViewInterface:
        return AAX_ERROR_INVALID_PARAMETER_ID;
      default:
        return parameterData(std::int32_t(id), size, data, written);
    }
  });
}

// The counterpart of parameterData, with the same internal index and units. Chunk data may be
// shorter than the parameter's size, and what goes beyond it is cut: with maxValue 256, 300 bytes
// are passed on as 256.
AAX_Result AM_AAX_Parameters::setParameterData(std::int32_t index, std::uint32_t size,
                                               const void* data) {
  if (index < 0 || index >= mEngine->getNumAllParameters()) return AAX_ERROR_INVALID_PARAMETER_ID;
  const ParameterInfo* rec = mEngine->getParameterInfo(index, false);
  if (!rec) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (valueKind(rec->valueType) == k_chunk) {
    const auto bytes = std::max(std::int32_t(rec->maxValue), 0);
    mEngine->setParameterValueComplex(index, data, std::min(std::int32_t(size), bytes));
    return AAX_SUCCESS;
  }
  if (size < sizeof(float)) return AAX_ERROR_NULL_OBJECT;
  float value = 0.f;
  std::memcpy(&value, data, sizeof value);
  mEngine->setParameterValue(index, value, false);
  if (refreshesAll(*rec)) UpdateParametersInHost();
  return AAX_SUCCESS;
}

AAX_Result AM_AAX_Parameters::SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data) {
  return guarded("AAX SetCustomData", [&]() -> AAX_Result {
    // Handled before the checks below, because null data is how an editor unregisters, and that
    // has to work after the engine is gone as well.
    if (id == k_ViewInterface) {
      setEditorLink(static_cast<AM_AAX_EditorLink*>(const_cast<void*>(data)));
      return AAX_SUCCESS;
    }
    if (!data || !mEngine) return AAX_ERROR_NULL_OBJECT;
    if (id == k_State) {
      // setStateInfo takes a signed 32-bit length, and a larger size would turn negative in the
      // cast.
      if (size > std::uint32_t(INT32_MAX)) return AAX_ERROR_NULL_OBJECT;
      if (!mEngine->setStateInfo(static_cast<const char*>(data), std::int32_t(size), 0))
        return AAX_ERROR_NULL_OBJECT;
      UpdateParametersInHost();
      return AAX_SUCCESS;
    }
    // The properties in this range can only be read; k_ViewInterface and k_State were dealt with
    // above. Without this test their ids would go on to setParameterData as if they were parameter
    // indexes.
    if (id >= k_PropertySize && id <= k_ProcessID) return AAX_ERROR_INVALID_PARAMETER_ID;
    return setParameterData(std::int32_t(id), size, data);
  });
}
