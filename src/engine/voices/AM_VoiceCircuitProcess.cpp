// AM_VoiceCircuit: the process procedure. Per chunk every voice that plays, the current voice
// and the voices whose scheduled event falls into the chunk are carried through their events
// at their position in the chunk; each span of a voice is rendered by filling its modulation
// sources and running the circuit's children for that voice.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "AM_ChunkSpan.h"
#include "AM_ModulationLink.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_VoiceBatchStage.h"
#include "AM_VoiceCircuit.h"
#include "ProcessRandom.h"

namespace PA = AM_ParameterAccess;

namespace {

constexpr float kNormalReleaseStep = 1.f / 448.f;
constexpr std::int32_t kNormalReleaseChunks = 111;
constexpr float kFastReleaseStep = 1.f / 112.f;
constexpr std::int32_t kFastReleaseChunks = 28;
// chunksTillNextEvent below this is counted down chunk by chunk.
constexpr std::int32_t kCountedEvents = 0xFFFFFF;

// A child's sources, rows first .. first + rows - 1, as the rows' current values: their values in
// the column of the span's last control point (publishSourceRows' work for rows the engine has).
// Answers whether a row was left unwritten (-5), which publishSourceRows reports; -5 is the one
// float with its bits, so comparing the bits answers as comparing the values does.
inline bool publishRows(const float* column, float* values, std::int32_t first, std::int32_t rows) {
  const float* from = column + std::size_t(first) * AM_Chunk::kRowValues;
  float* to = values + first;
  std::uint32_t unwritten = 0;
  for (std::int32_t n = 0; n < rows; ++n, from += AM_Chunk::kRowValues) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(*from);
    unwritten |= std::uint32_t(bits == std::bit_cast<std::uint32_t>(-5.f));
    to[n] = std::bit_cast<float>(bits);
  }
  return unwritten != 0;
}

}  // namespace

AM_ProcessProc AM_VoiceCircuit::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  return &AM_VoiceCircuit::voiceProcedure;
}

void AM_VoiceCircuit::voiceProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                                     AM_ProcessInfo* info) {
  static_cast<AM_VoiceCircuit*>(entry->module)->processChunk(*offset, *count, entry, info);
}

void AM_VoiceCircuit::sendGate(std::int32_t voice, std::int32_t gate, float level, float pitch,
                               AM_ProcessInfo* info) {
  if (!info || !info->gateChainHead) return;
  info->gateChainHead->dispatchGateEvent(AM_GateEvent{voice, gate, level, pitch}, info);
}

void AM_VoiceCircuit::advanceState(voiceData& v) {
  v.age = mAgeCounter++;
  switch (v.state) {
    case voiceData::noteOnPending:
      v.state = voiceData::noteOn;
      v.channel = v.note().channel;
      v.stackIndex = v.note().stackMember;
      break;
    case voiceData::noteOffPending:
      v.state = voiceData::released;
      break;
    case voiceData::released:
      v.state = voiceData::idle;
      break;
    case voiceData::scheduleFastRelease:
      v.state = voiceData::fastReleaseRunning;
      break;
    case voiceData::fastReleaseRunning:
      v.state = voiceData::idle;
      break;
    default:
      break;
  }
}

void AM_VoiceCircuit::startFastRelease(voiceData& v, float step, std::int32_t countdown,
                                       AM_ProcessInfo* info) {
  v.playing = 2;
  v.gateStep = step;
  v.releaseCountdown = countdown;
  sendGate(v.voiceIndex, 2, 0.f, v.pitchA, info);
  v.gate = 0;
}

void AM_VoiceCircuit::startNormalRelease(voiceData& v, AM_ProcessInfo* info) {
  v.gateStep = kNormalReleaseStep;
  v.releaseCountdown = kNormalReleaseChunks;
  sendGate(v.voiceIndex, 0, 0.f, v.pitchA, info);
  v.gate = 0;
  v.chunksSinceGateOff = 1;
}

void AM_VoiceCircuit::processChunk(std::int32_t offset, std::int32_t count, CircuitEntry* ownEntry,
                                   AM_ProcessInfo* info) {
  storeChunkPosition(&offset, &count, ownEntry);
  takeBypassChanges(info);
  takePendingWork(info);
  Data* d = data();
  if (!d || !parameters() || count <= 0) return;

  // The processing list: the sounding voices, the current voice, the voices whose event falls
  // into this chunk, the one with the latest event last.
  std::int32_t current = info->currentVoice;
  if (current < 0 || current >= mMaxVoices) {
    mNotices.note(AM_VoiceNotice::kNoCurrentVoice, current);
    current = -1;
  }
  // One pass over the voices: the sounding ones listed, the silent ones with an event in this
  // chunk kept aside for after the current voice.
  std::int32_t list[2 * kMaxVoices + 1];
  std::int32_t n = 0;
  std::int32_t playingNow = 0;
  std::int32_t lastPending = -1;
  std::int32_t lastPendingTime = -1;
  std::int32_t pending[kMaxVoices];
  std::int32_t pendingCount = 0;
  for (std::int32_t v = 0; v < mMaxVoices; ++v) {
    voiceData& voice = d->voices[v];
    if (voice.playing != 0) {
      ++playingNow;
      if (v != current) list[n++] = v;
      continue;
    }
    if (v == current) continue;
    std::int32_t e = voice.chunksTillNextEvent;
    if (e < 0) {
      mNotices.note(AM_VoiceNotice::kNegativeEventTime, v, e);
      e = 0;
    }
    if (e >= count || voice.note().velocity <= 0) continue;
    pending[pendingCount++] = v;
    if (e >= lastPendingTime) {
      lastPendingTime = e;
      lastPending = v;
    }
  }
  if (current >= 0) list[n++] = current;
  for (std::int32_t i = 0; i < pendingCount; ++i)
    if (pending[i] != lastPending) list[n++] = pending[i];
  if (lastPending >= 0) list[n++] = lastPending;
  if (n == 0) mNotices.note(AM_VoiceNotice::kEmptyVoiceList, current);

  // Voices side by side only pay off with two or more that sound in this chunk.
  const std::int32_t sounding = pendingCount + playingNow;
  planLaterFills(*info);
  takeSourceTerms(*info);
  takeChildRuns(*info, sounding >= 2);
  mChunkMatrixSlots = hasMatrixSlots(info);
  mChunkModulated = isModulated();
  mBatchSpanCount = 0;
  mChildrenCalled = 0;
  std::int32_t newCurrent = current >= 0 ? current : 0;
  for (std::int32_t i = 0; i < n; ++i) {
    voiceData& voice = d->voices[list[i]];
    std::int32_t remaining = count;
    std::int32_t position = offset;
    if (voice.state == voiceData::fastReleaseRunning && voice.playing == 0) advanceState(voice);
    if (voice.state == voiceData::scheduleFastRelease) {
      if (voice.playing == 2)
        mNotices.note(AM_VoiceNotice::kFastReleaseWhileReleasing, voice.voiceIndex);
      else if (voice.playing == 0)
        mNotices.note(AM_VoiceNotice::kFastReleaseWhileSilent, voice.voiceIndex);
      startFastRelease(voice, kFastReleaseStep, kFastReleaseChunks, info);
      voice.chunksTillNextEvent = 0x7FFFFFFC;
      advanceState(voice);
    }
    const std::int32_t e = std::max(voice.chunksTillNextEvent, std::int32_t(0));
    if (e < remaining) {
      handleVoiceEvent(voice, remaining, position, e, newCurrent, current, info);
    } else if (voice.playing == 0) {
      if (voice.voiceIndex == current) renderSpan(voice, position, remaining, true, current, info);
    } else {
      checkVoiceKeyHeld(voice.voiceIndex);
      if (voice.state == voiceData::idle)
        mNotices.note(AM_VoiceNotice::kPlayingButIdle, voice.voiceIndex);
      renderSpan(voice, position, remaining, false, current, info);
    }
    if (voice.chunksTillNextEvent < kCountedEvents) voice.chunksTillNextEvent -= count;
  }
  if (mBatchStart >= 0) finishBatch(info);

  std::int32_t playing = 0;
  for (std::int32_t v = 0; v < mMaxVoices; ++v) {
    voiceData& voice = d->voices[v];
    voice.chunksSinceGateOff = voice.gate == 0 ? voice.chunksSinceGateOff + count : 0;
    if (voice.playing != 0) ++playing;
  }
  info->currentVoice = newCurrent;
  for (ChannelState& ch : mChannels) ch.legatoVoice = -1;
  if (playing != d->playingCount && playing == 0) sendMessage(kMsgVoicesEnded);
  d->playingCount = playing;
}

void AM_VoiceCircuit::handleVoiceEvent(voiceData& v, std::int32_t& remaining,
                                       std::int32_t& position, std::int32_t e,
                                       std::int32_t& newCurrent, std::int32_t current,
                                       AM_ProcessInfo* info) {
  if (e > 0) {
    if (v.playing == 1)
      renderSpan(v, position, e, false, current, info);
    else if (v.voiceIndex == current)
      renderSpan(v, position, e, true, current, info);
  }
  remaining -= e;
  position += e;
  advanceState(v);
  if (v.state == voiceData::idle) {
    v.playing = 0;
    v.note().velocity = 0;
  }
  if (v.note().velocity < 1) {
    if (v.playing == 1) startNormalRelease(v, info);
    v.chunksTillNextEvent = 0x7FFFFFFE;
  } else {
    const float pitchA = getTunedPitch(v.note().keyA, v.voiceIndex, v.note().channel);
    const float pitchB = getTunedPitch(v.note().keyB, v.voiceIndex, v.note().channel);
    const float velocity = float(v.note().velocity) / 127.f;
    const Parameters* p = parameters();
    const bool continuous = p && PA::loadInt(&p->continuousEnv) != 0;
    const bool sounding =
        (v.playing == 1 && !continuous) || (v.playing == 2 && v.releaseCountdown > 2);
    if (sounding && !v.legato) {
      // The voice fades out first; the note starts when the fade is over.
      v.restartMarker = 1;
      std::int32_t wait = v.releaseCountdown;
      if (v.playing != 2) {
        startFastRelease(v, kFastReleaseStep, kFastReleaseChunks, info);
        wait = kFastReleaseChunks;
      }
      v.chunksTillNextEvent = e + wait;
    } else {
      startNote(v, pitchA, pitchB, velocity, newCurrent, info);
      // A release that came before the start counts from the start, not from the chunk's.
      if (v.state == voiceData::noteOffPending) v.chunksTillNextEvent += e;
    }
  }
  renderSpan(v, position, remaining, v.state == voiceData::idle, current, info);
  v.legato = 0;
}

void AM_VoiceCircuit::startNote(voiceData& v, float pitchA, float pitchB, float velocity,
                                std::int32_t& newCurrent, AM_ProcessInfo* info) {
  Data* d = data();
  const Parameters* p = parameters();
  ChannelState& ch = mChannels[v.note().channel & 15];
  v.restartMarker = 0;
  v.channel = v.note().channel;
  const bool continuous = PA::loadInt(&p->continuousEnv) != 0;
  std::int32_t gateValue = 1;
  if (continuous && v.playing == 1 && !v.freshStart) gateValue = 3;
  v.freshStart = 0;
  v.keyA = v.note().keyA;
  v.keyB = v.note().keyB;
  v.pitchA = pitchA;
  v.pitchB = pitchB;
  if (!v.legato) {
    v.velocity = velocity;
    for (std::int32_t j = 0; j < 4; ++j) v.controllers[j] = ch.controllers[j];
    if (gateValue == 1) {
      for (std::int32_t s = PA::loadInt(&p->firstSource) + mModSourceCount;
           s < voiceData::kSourceSlots; ++s)
        if (s >= 0) v.sourceValues[s] = 0.f;
      v.newNote = 1;
    }
  }
  const std::int32_t pressureKey = mSeen.priority == 2 ? v.keyB : v.keyA;
  v.pressure = (pressureKey >= 0 && pressureKey < kKeys) ? ch.polyPressure[pressureKey] : 0.f;
  v.gateStep = 0.f;
  v.gateLevel = 1.f;
  v.releaseCountdown = voiceData::kNoCountdown;
  v.playing = 1;
  if (v.stackIndex == 0 || isMonoMode()) d->alternateSign = -d->alternateSign;
  v.alternate = d->alternateSign;
  v.random = 2.f * ProcessRandom::nextUnit() - 1.f;
  const std::int32_t stack = std::max(mSeen.stack, std::int32_t(1));
  v.stackVoice = stack >= 2 ? 1.f - 2.f * float(v.stackIndex) / float(stack - 1) : 1.f;
  if (mPlayMode == kLegato && !v.legato) {
    v.glideStartA = v.pitchA;
    v.glideStartB = v.pitchB;
    v.glideProgressA = 1.f;
    v.glideProgressB = 1.f;
    ch.lastGlideA = v.pitchA;
    ch.lastGlideB = v.pitchB;
  } else {
    const float keep = 1.f - PA::loadFloat(&p->glideRange) / 100.f;
    v.glideStartA = ch.lastGlideA + (v.pitchA - ch.lastGlideA) * keep;
    v.glideStartB = ch.lastGlideB + (v.pitchB - ch.lastGlideB) * keep;
    v.glideProgressA = 0.f;
    v.glideProgressB = 0.f;
  }
  if (!v.legato && info && info->gateChainHead) {
    v.duoKeyA = std::int32_t(v.glideStartA);
    v.duoKeyB = std::int32_t(v.glideStartB);
    sendGate(v.voiceIndex, gateValue, v.velocity, v.pitchA, info);
  }
  v.chunksTillNextEvent = 0x7FFFFFFD;
  if (v.stackIndex == 0 || isPolyMode()) newCurrent = v.voiceIndex;
  v.gate = 1;
  v.chunksSinceGateOff = 0;
  ch.lastVoice = v.voiceIndex;
  if (v.delayedRelease) {
    // A note-off that came before the start releases the note after the delay.
    v.delayedRelease = 0;
    v.state = voiceData::noteOffPending;
    v.age = 0;
    v.note().velocity = 0;
    v.chunksTillNextEvent = v.releaseDelay;
  }
}

void AM_VoiceCircuit::renderSpan(voiceData& v, std::int32_t position, std::int32_t count, bool idle,
                                 std::int32_t current, AM_ProcessInfo* info) {
  if (count <= 0) return;
  const Parameters* p = parameters();
  fillSources(v, position, count, idle, info);
  // Only in-objects need the activity answer, which walks up the circuits: ask only when there
  // are some.
  const bool needEnd =
      mChunkModulated && isActiveNow() && beginVoiceChildren(position, count, info);
  const std::int32_t lastControl = 4 * (position + count) - 1;
  if (mChunkMatrixSlots) applyMatrixSlots(info, lastControl);
  // The children's parameters are the same for every voice of the chunk unless matrix slots or
  // in-objects write them per voice.
  const bool parametersPerVoice = mChunkMatrixSlots || mChunkModulated;

  if (v.releaseCountdown != voiceData::kNoCountdown) {
    v.releaseCountdown -= count;
    if (v.releaseCountdown <= 0) {
      v.releaseCountdown = 0;
      v.gateStep = 0.f;
      v.gateLevel = 0.f;
      const std::int32_t gateSource = PA::loadInt(&p->firstSource) + kGateSource;
      if (gateSource >= 0 && gateSource < AM_ProcessInfo::kActivitySlots)
        info->sourceActivity[gateSource] = 0;
      if (v.playing == 2) v.playing = 0;
    }
  }

  std::uint32_t ended = 0;
  if (CircuitProcessList* list = processList()) {
    const std::int32_t stride = PA::loadInt(&p->voiceStride);
    // A span of a side-by-side chunk: the children from mBatchStart on prepare it.
    BatchSpan* batch = nullptr;
    if (mBatchStart >= 0) {
      if (mBatchSpanCount == std::int32_t(std::size(mBatchSpans))) finishBatch(info);
      batch = &mBatchSpans[mBatchSpanCount++];
      *batch = BatchSpan{v.voiceIndex, position, count, 0};
    }
    // Where the children's sources are published from, taken once for the span (null: through
    // publishSourceRows, which also publishes a row left unwritten as 0 and reports it).
    const float* const column = info->modulationBuffers && info->rowValues && lastControl >= 0 &&
                                        lastControl < AM_Chunk::kRowValues
                                    ? info->modulationBuffers + lastControl
                                    : nullptr;
    // What every child of the span shares: the voice's data offset, the idle flag, the children
    // that keep their parameters (called before in this chunk, with no per-voice parameters).
    const std::int64_t voiceOffset = std::int64_t(v.voiceIndex) * stride;
    const std::uint32_t idleFlag = idle ? k_entryIdleVoice : 0u;
    const std::uint64_t keptChildren = parametersPerVoice ? 0 : mChildrenCalled;
    const bool isCurrent = v.voiceIndex == current;
    std::uint64_t called = 0;
    // One child for the voice: run is its entry as copied for the run.
    auto runChild = [&](const ChildPlan& child, ChildCall call, CircuitEntry run, std::int32_t k) {
      if (run.dataBlock) run.dataBlock = static_cast<std::uint8_t*>(run.dataBlock) + voiceOffset;
      run.voice = v.voiceIndex;
      const std::uint64_t bit = std::uint64_t(1) << (k & 63);
      const bool kept = k < 64 && (keptChildren & bit) != 0;
      called |= bit;
      run.flags = (run.flags & ~(k_entryVoiceEnded | k_entryIdleVoice | k_entryParametersKept)) |
                  ended | idleFlag | (kept ? k_entryParametersKept : 0u);
      std::int32_t spanOffset = position;
      std::int32_t spanCount = count;
      switch (call) {
        case ChildCall::kStage:
          child.stage->prepareVoice(spanOffset, spanCount, run, *info);
          batch->children |= bit;
          break;
        case ChildCall::kCircuit:
          runModule(&spanOffset, &spanCount, &run, info);
          break;
        case ChildCall::kCrossfade:
          crossfade(&spanOffset, &spanCount, &run, info);
          break;
        case ChildCall::kProcedure:
          run.procedure(&spanOffset, &spanCount, &run, info);
          break;
        default:
          break;
      }
      if (child.publishes && (child.publishesAllRows || !column ||
                              publishRows(column, info->rowValues, child.firstRow, child.rows)))
        publishSourceRows(&run, info, lastControl);
      ended = run.flags & k_entryVoiceEnded;
      if (isCurrent) {
        CircuitEntry& entry = *child.entry;
        const std::uint32_t flags = run.flags & ~(k_entryVoiceEnded | k_entryIdleVoice);
        storeFlags(entry, flags);
        // The bypass fade advances with the current voice.
        entry.crossfading = run.crossfading;
        entry.fadePosition = run.fadePosition;
        // The voices after it in the chunk run the entry as stored: the chunk's copy takes what
        // changed (the rest of it is the entry's).
        if (k < kPlannedChildren) {
          CircuitEntry& copy = mChildRuns[k];
          const bool callChanges = ((copy.flags ^ flags) & k_entrySwitchedOn) != 0 ||
                                   copy.crossfading != run.crossfading;
          copy.flags = flags;
          copy.crossfading = run.crossfading;
          copy.fadePosition = run.fadePosition;
          if (callChanges) mChildCalls[k] = childCall(child, copy, k);
        }
      }
    };
    const std::int32_t planned = std::min(list->activeCount, kPlannedChildren);
    for (std::int32_t k = 0; k < planned; ++k) {
      const ChildCall call = mChildCalls[k];
      if (call == ChildCall::kSkip) continue;
      const ChildPlan& child = mChildPlans[k];
      if (idle && !child.hasSources) continue;
      runChild(child, call, mChildRuns[k], k);
    }
    // Positions past the planned ones (a longer process order than any product has) are planned
    // and copied for every span.
    for (std::int32_t k = planned; k < list->activeCount; ++k) {
      const ChildPlan child = planChild(*list, k, *info);
      if (!child.entry) continue;
      const CircuitEntry run = copyEntryForRun(*child.entry);
      const ChildCall call = childCall(child, run, k);
      if (call == ChildCall::kSkip || (idle && !child.hasSources)) continue;
      runChild(child, call, run, k);
    }
    mChildrenCalled |= called;
  }
  if (ended) {
    v.playing = 0;
    advanceState(v);
  }
  if (mChunkMatrixSlots) restoreMatrixSlots(info);
  if (needEnd) endVoiceChildren(info);

  if (info->rowValues) {
    const std::int32_t sources =
        std::min({info->modSourceCount, info->rowCount, std::int32_t(voiceData::kSourceSlots)});
    if (sources > 0)
      std::memcpy(v.sourceValues, info->rowValues, sizeof(float) * std::size_t(sources));
  }
  v.previousState = v.state;
  v.newNote = 0;
}

AM_VoiceCircuit::ChildCall AM_VoiceCircuit::childCall(const ChildPlan& child,
                                                      const CircuitEntry& run,
                                                      std::int32_t k) const {
  const bool on = (run.flags & k_entrySwitchedOn) != 0;
  if (!on && !run.crossfading) return ChildCall::kSkip;
  if (mBatchStart >= 0 && k >= mBatchStart && on && !run.crossfading && child.stage)
    return ChildCall::kStage;
  if (child.circuit) return ChildCall::kCircuit;
  if (run.crossfading) return ChildCall::kCrossfade;
  if (on && run.procedure) return ChildCall::kProcedure;
  return ChildCall::kNothing;
}

AM_VoiceCircuit::ChildPlan AM_VoiceCircuit::planChild(const CircuitProcessList& list,
                                                      std::int32_t k,
                                                      const AM_ProcessInfo& info) const {
  ChildPlan child;
  const std::int32_t index = list.order[k];
  if (index < 0 || index >= list.entryCount) return child;
  CircuitEntry& entry = list.entries[index];
  AM_AudioObject* module = entry.module;
  if (!module) return child;
  child.entry = &entry;
  child.hasSources = module->modSourceCount() > 0;
  child.circuit = module->isCircuit();
  child.stage = module->voiceBatchStage();
  child.publishesAllRows = (module->typeFlags() & k_typePublishRows) != 0;
  child.publishes =
      child.publishesAllRows || (module->modSourceCount() > 0 && module->modSlotCount() > 0);
  if (child.publishes && !child.publishesAllRows) {
    const std::int32_t first = module->firstModSlot();
    const std::int32_t end = first + std::min(module->modSourceCount(), module->modSlotCount());
    child.firstRow = std::max(first, std::int32_t(0));
    child.rows = std::max(std::min(end, info.rowCount) - child.firstRow, std::int32_t(0));
  }
  return child;
}

void AM_VoiceCircuit::planChildren(const CircuitProcessList& list, std::int32_t planned,
                                   const AM_ProcessInfo& info) {
  for (std::int32_t k = 0; k < planned; ++k) {
    mChildPlans[k] = planChild(list, k, info);
    const std::int32_t index = list.order[k];
    mPlannedOrder[k] = index;
    mPlannedModules[k] =
        index >= 0 && index < list.entryCount ? list.entries[index].module : nullptr;
  }
  mPlannedList = &list;
  mPlannedEntries = list.entries;
  mPlannedCount = planned;
  mPlannedRowCount = info.rowCount;
}

void AM_VoiceCircuit::takeChildRuns(const AM_ProcessInfo& info, bool sideBySide) {
  mBatchStart = -1;
  const CircuitProcessList* list = processList();
  if (!list) return;
  const std::int32_t planned = std::min(list->activeCount, kPlannedChildren);
  // A child's plan follows from its entry's module and the engine's rows, so the last chunk's
  // plans stand while the order, the entries' modules and the rows stay; the entries' flags and
  // procedures, which may change from chunk to chunk, are copied below.
  if (list != mPlannedList || list->entries != mPlannedEntries || planned != mPlannedCount ||
      info.rowCount != mPlannedRowCount)
    planChildren(*list, planned, info);
  // Side by side from the first child that can render so (a stage, switched on, not fading, with
  // a procedure) when every child after it that runs can too; a child whose bypass fades runs
  // voice by voice (the fade mixes its input in). Positions past the planned ones run voice by
  // voice.
  const bool batching = sideBySide && mVoiceBatching.load(std::memory_order_relaxed) &&
                        list->activeCount <= kPlannedChildren;
  sideBySide = batching;
  std::int32_t start = -1;
  // Locals: the copies below could otherwise alias the list's fields.
  const std::int32_t* const order = list->order;
  const CircuitEntry* const entries = list->entries;
  const std::int32_t entryCount = list->entryCount;
  for (std::int32_t k = 0; k < planned; ++k) {
    const std::int32_t index = order[k];
    const AM_AudioObject* module =
        index >= 0 && index < entryCount ? entries[index].module : nullptr;
    if (index != mPlannedOrder[k] || module != mPlannedModules[k]) {
      // Rare (an order or module changed under the same list): every child planned again and the
      // pass started over, the positions before this one too.
      planChildren(*list, planned, info);
      sideBySide = batching;
      start = -1;
      k = -1;
      continue;
    }
    const ChildPlan& child = mChildPlans[k];
    if (!child.entry) {
      mChildCalls[k] = ChildCall::kSkip;
      continue;
    }
    const CircuitEntry run = copyEntryForRun(*child.entry);
    mChildRuns[k] = run;
    // Worked out without the side-by-side start, which is set right after the pass.
    const bool on = (run.flags & k_entrySwitchedOn) != 0;
    if (!on && !run.crossfading) {
      mChildCalls[k] = ChildCall::kSkip;
      continue;
    }
    mChildCalls[k] = child.circuit         ? ChildCall::kCircuit
                     : run.crossfading     ? ChildCall::kCrossfade
                     : on && run.procedure ? ChildCall::kProcedure
                                           : ChildCall::kNothing;
    if (!sideBySide) continue;
    const bool batchable = !child.circuit && child.stage && on && !run.crossfading && run.procedure;
    if (start < 0) {
      if (batchable) start = k;
    } else if (!batchable) {
      sideBySide = false;
      start = -1;
    }
  }
  if (start < 0) return;
  mBatchStart = start;
  // From the start on every child that runs is a stage, switched on and not fading.
  for (std::int32_t k = start; k < planned; ++k)
    if (mChildCalls[k] != ChildCall::kSkip) mChildCalls[k] = ChildCall::kStage;
}

void AM_VoiceCircuit::finishBatch(AM_ProcessInfo* info) {
  CircuitProcessList* list = processList();
  const Parameters* p = parameters();
  if (!list || !p || mBatchSpanCount == 0) {
    mBatchSpanCount = 0;
    return;
  }
  std::uint64_t prepared = 0;
  for (std::int32_t s = 0; s < mBatchSpanCount; ++s) prepared |= mBatchSpans[s].children;
  // The prepared children (bit k: position k, below 64 and so planned this chunk) from their plan.
  for (std::int32_t k = mBatchStart; k < list->activeCount; ++k)
    if (prepared & (std::uint64_t(1) << k)) mChildPlans[k].stage->renderPrepared(*info);
  // Each span's audio handed on in the order the voices took their turns. A stage only reads the
  // entry there, so each child's chunk copy serves every span with its data block and voice set
  // (not copied per span), and gets its own back afterwards.
  const std::int32_t stride = PA::loadInt(&p->voiceStride);
  std::uint8_t* blocks[kPlannedChildren];
  std::int32_t voices[kPlannedChildren];
  for (std::uint64_t children = prepared; children != 0; children &= children - 1) {
    const std::int32_t k = std::countr_zero(children);
    blocks[k] = static_cast<std::uint8_t*>(mChildRuns[k].dataBlock);
    voices[k] = mChildRuns[k].voice;
  }
  for (std::int32_t s = 0; s < mBatchSpanCount; ++s) {
    const BatchSpan& span = mBatchSpans[s];
    const std::int64_t voiceOffset = std::int64_t(span.voice) * stride;
    for (std::uint64_t children = span.children; children != 0; children &= children - 1) {
      const std::int32_t k = std::countr_zero(children);
      CircuitEntry& run = mChildRuns[k];
      run.dataBlock = blocks[k] ? blocks[k] + voiceOffset : nullptr;
      run.voice = span.voice;
      mChildPlans[k].stage->finishVoice(span.position, span.count, run, *info);
    }
  }
  for (std::uint64_t children = prepared; children != 0; children &= children - 1) {
    const std::int32_t k = std::countr_zero(children);
    mChildRuns[k].dataBlock = blocks[k];
    mChildRuns[k].voice = voices[k];
  }
  mBatchSpanCount = 0;
}

bool AM_VoiceCircuit::beginVoiceChildren(std::int32_t offset, std::int32_t count,
                                         AM_ProcessInfo* info) {
  if (!isModulated()) return false;
  const std::int32_t lastControl = 4 * (offset + count) - 1;
  bool changed = false;
  AM_ModulationLink* last = getLastModulationLink();
  for (AM_ModulationLink* link = getFirstModulationLink(); link; link = link->next) {
    if (link->object &&
        link->object->applyInObject(link, 0, lastControl, info, mParameterStruct, 0))
      changed = true;
    if (link == last) break;
  }
  if (changed) info->noteParameterChange();
  return changed;
}

void AM_VoiceCircuit::endVoiceChildren(AM_ProcessInfo* info) {
  if (!isModulated()) return;
  AM_ModulationLink* last = getLastModulationLink();
  if (!last) return;
  for (AM_InObject* object = last->object; object; object = object->successor())
    object->restoreInObject(this);
  if (info) info->noteParameterChange();
}
