// AM_AudioMan: block rendering — the render entry, the direct path for blocks of whole 16-frame
// units, the path behind the fixed 16-frame latency, the multi-bus path, MIDI dispatch, level
// meters, the output fade after state loads, reset and the bypass delays.
//
// Everything here runs on the audio thread (reset also on the host's): nothing allocates,
// blocks or writes files; log lines go through the real-time log.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "AM_AudioMan.h"
#include "AM_ChunkSpan.h"
#include "AM_CircuitObject.h"
#include "AM_DebugLog.h"
#include "AM_DenormalScope.h"
#include "AM_FloatFlush.h"
#include "AM_LevelMath.h"
#include "AM_MainLoopCircuit.h"
#include "AM_ParaMan.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_RealtimeLog.h"
#include "AM_StopWatch.h"
#include "AM_Vec4.h"
#include "MidiAssignMap.h"
#include "SongPosition.h"

namespace PA = AM_ParameterAccess;

namespace {

AM_STD::RealtimeLog& renderLog() { return AM_STD::RealtimeLog::shared(); }

constexpr std::int32_t kBaseLatency = 16;
constexpr std::int32_t kChunk = 64;
constexpr std::int32_t kCarryStride = 192;  // output, input and side-chain carry per channel

std::int32_t renderRoundUp16(std::int32_t n) { return (n + 15) & ~15; }

}  // namespace

bool AM_AudioMan::latencyPathOn() const {
  return getPreferenceValue(1) != 0 || mLatencyEmergency.load(std::memory_order_relaxed);
}

float AM_AudioMan::rootOutputLevel() const {
  if (mMainLoop) return mMainLoop->getOutputPercent() * 0.01f;
  return 1.f;
}

void AM_AudioMan::runControlTick(CircuitEntry& entry, std::int32_t frames) {
  const std::int32_t left = mControlCountdown.load(std::memory_order_relaxed) - frames;
  if (left >= 1) {
    mControlCountdown.store(left, std::memory_order_relaxed);
    return;
  }
  if (auto* circuit = dynamic_cast<AM_CircuitObject*>(mRoot))
    circuit->controlTick(&entry, mProcessInfo);
  mControlCountdown.store(std::int32_t(mProcessInfo->sampleRate) / 16, std::memory_order_relaxed);
}

bool AM_AudioMan::takeFadeRequest() {
  if (!mFadeRequested.exchange(false, std::memory_order_acq_rel)) return false;
  mFadeGain = 0.f;
  mFadeStage = 1;
  return true;
}

// --- the render entry ---------------------------------------------------------------------

void AM_AudioMan::process() {
  // Whatever the modules log while rendering waits in the real-time ring for the timer.
  AM_STD::RealtimeThreadScope realtime;
  AM_STD::DenormalScope flushDenormals;
  mRenderBusy.store(true, std::memory_order_release);
  if (mProcessInfo) noteRenderedBlock(mProcessInfo->blockFrames);
  if (mParaMan && mParaMan->isLoadingState()) renderLog().post("ALERT RENDER INTERRUPTS PRESET");
  if (mProcessInfo) mProcessInfo->displaysActive = editorOpen() ? 1 : 0;
  if (!mProcessInfo || !mRoot) {
    // Not engaged: the block's MIDI is dropped so the intake cannot fill up.
    swapMidiEventBuffers();
    mRenderBusy.store(false, std::memory_order_release);
    return;
  }
  // Controllers that found the assign map's lock taken act from this block on (a later block
  // when a MIDI thread holds their list).
  if (takeDeferredList()) {
    if (MidiAssignMap* map = mDeferredCount > 0 ? assignMap() : nullptr)
      retryDeferredControllers(*map);
    releaseDeferredList();
  }
  if (mFirstBlock) {
    // Offline, the first block may come before the timer ever ran; its work is safe here.
    if (mRenderMode.load(std::memory_order_relaxed) == 1) {
      std::unique_lock<std::recursive_mutex> lock(mInstanceLock, std::try_to_lock);
      if (lock.owns_lock()) timerStep();
    }
    // Nothing has sounded yet that a fade could hide: the states loaded before the first block
    // (engage's own reload, a host's project) play from their first frame.
    mFadeRequested.store(false, std::memory_order_release);
    mFadeGain = 1.f;
    mFadeStage = 4;
    mFadeHold = false;
    std::memset(mFadeHoldValues, 0, sizeof mFadeHoldValues);
    std::memset(mLastOutput, 0, sizeof mLastOutput);
  } else if (takeFadeRequest()) {
    // The loaded state plays from this block's first event: the reset that ends the old sound
    // comes before the block's MIDI, not after it, where it would end the notes the block starts.
    // It is this block's own reset, whatever a host's reset since the last render did.
    mResetCounter.store(0, std::memory_order_relaxed);
    setAutoResetting(true);
    reset();
    setAutoResetting(false);
  }

  if (mProcessDescription.outputBusses >= 2) {
    if (renderViaMultiChannelRenderer()) applyOutputFade();
    mRenderBusy.store(false, std::memory_order_release);
    return;
  }

  beginMidiBlock(std::max(mProcessInfo->blockFrames, 0));
  if (mBypass.load(std::memory_order_acquire)) {
    renderBypassed();
    mRenderBusy.store(false, std::memory_order_release);
    return;
  }
  mResetCounter.store(0, std::memory_order_relaxed);
  if (mRoutingChanged.load(std::memory_order_acquire)) rebuildModulationRouting();

  const std::int32_t frames = mProcessInfo->blockFrames;
  const std::int32_t channels = mProcessDescription.channelsPerBus;
  if (!latencyPathOn()) {
    if (frames % 16 == 0) {
      processBlockDirect();
      applyOutputFade();
      mRenderBusy.store(false, std::memory_order_release);
      return;
    }
    // From now on every block goes behind the fixed latency; the preference (and with it the
    // reported latency) is switched by the timer, which may write files.
    mLatencyEmergency.store(true, std::memory_order_relaxed);
    mLatencyPreferenceRequested.store(true, std::memory_order_release);
    renderLog().post("resetting base latency pref because num samples = %d", frames);
    messageToInterComFromAudio("ViewMan", "COM_LATENCY_EMERGENCY", "reset");
  }
  if (channels <= 2)
    processLatencyPath();
  else
    processMultiChannel();
  applyOutputFade();
  mRenderBusy.store(false, std::memory_order_release);
}

// --- chunks and transport -----------------------------------------------------------------

void AM_AudioMan::beginChunk(std::int32_t frames) {
  SongPosition::advance(*mProcessInfo, frames);
  mProcessInfo->remainingUnits -= frames / 16;
}

void AM_AudioMan::endChunk(std::int32_t frames) {
  (void)frames;
  AM_ProcessInfo& info = *mProcessInfo;
  info.songPosition = info.chunkEnd;
  info.lastStep += info.chunkAdvance;
  info.firstChunk = 0;
}

void AM_AudioMan::advanceTimingAfterChunk(std::int32_t frames) {
  endChunk(frames);
  advanceFramePosition(*mProcessInfo, frames);
}

void AM_AudioMan::updateBlockTransport(std::int32_t frames) {
  if (!mProcessInfo) return;
  AM_ProcessInfo& info = *mProcessInfo;
  if (info.tempo < 10.0) renderLog().post("bpm < 10.0 - %f", info.tempo);
  SongPosition::advance(info, frames);
  const double nextBar =
      info.playing ? info.barStart + double(info.quartersPerBar) : info.songPosition + 16.0;
  info.barLine = nextBar <= info.chunkEnd ? 1 : 0;
}

// --- the direct path ----------------------------------------------------------------------

void AM_AudioMan::stereoMaps(float layoutResult) {
  mPanPositions[0] = -1.f;
  mPanPositions[1] = 1.f;
  for (std::int32_t c = 2; c < 16; ++c) mInputMap[c] = mOutputMap[c] = -1;
  mLayoutResult = layoutResult;
}

void AM_AudioMan::buildChannelMaps() {
  AM_ProcessInfo& info = *mProcessInfo;
  std::int32_t outputs = 0;
  for (std::int32_t c = 0; c < 16; ++c) {
    mInputMap[c] = info.inputs[c] ? c : -1;
    mOutputMap[c] = info.outputs[c] ? c : -1;
    outputs += info.outputs[c] ? 1 : 0;
    mPanPositions[c] = 0.f;
  }
  const std::int32_t layout = PA::loadInt(&info.channelLayout);
  const std::int32_t channels = mProcessDescription.channelsPerBus;
  const bool stereoEngine = channels <= 2;
  if (stereoEngine && layout == 2) {
    // "stereo 1+2" keeps the pair whatever the host connected.
    stereoMaps(3.f);
  } else if (outputs == 1 || layout == 6) {
    // Mono: the first engine channel feeds every connected output.
    std::int32_t firstInput = -1;
    for (std::int32_t c = 0; c < 16; ++c) {
      if (info.outputs[c]) mOutputMap[c] = 0;
      if (info.inputs[c] && firstInput < 0) firstInput = c;
      mInputMap[c] = -1;
    }
    mInputMap[0] = firstInput;
    mLayoutResult = 7.f;
  } else if (stereoEngine) {
    stereoMaps(layout == 8 ? 9.f : 3.f);
  } else {
    for (std::int32_t c = 0; c < 16; ++c) mPanPositions[c] = float(c);
    mLayoutResult = 8.f;
  }
  info.panPositions = mPanPositions;
}

void AM_AudioMan::processBlockDirect() {
  AM_ProcessInfo& info = *mProcessInfo;
  std::int32_t frames = info.blockFrames;
  if (frames % 16 != 0) {
    renderLog().post("ALERT! BUFFERSIZE %d mod 16 = %d, but not zero", frames, frames % 16);
    frames -= frames % 16;
    renderLog().post("Turning it into %d frames", frames);
    info.blockFrames = frames;
  }
  if (mStopWatch) AM_StopWatch::startOrStop(*mStopWatch, AM_StopWatch::kStart, 0, 0.0);
  const std::int32_t channels = std::clamp(mProcessDescription.channelsPerBus, 1, 16);
  measureLevels(false, channels, frames);
  buildChannelMaps();
  AM_MultiChannelRenderer::prepareRootEntry(mRootEntry, mRoot, mProcessInfo);
  const float target = rootOutputLevel();
  const float step = frames > 0 ? (target - mOutputGain) / float(frames) : 0.f;
  info.remainingUnits = frames / 16;
  info.firstChunk = 1;
  runControlTick(mRootEntry, frames);

  // The host input (and side chain) each chunk channel takes: the map's, or with packing the
  // connected inputs one after another.
  std::int32_t feeds[16];
  std::copy(std::begin(mInputMap), std::end(mInputMap), feeds);
  if (mPackInputs.load(std::memory_order_acquire)) {
    std::int32_t packed = 0;
    for (const std::int32_t m : mInputMap)
      if (m >= 0) feeds[packed++] = m;
    std::fill(feeds + packed, std::end(feeds), -1);
  }

  float* chunk = info.channelBuffers;
  for (std::int32_t first = 0; first < frames; first += kChunk) {
    const std::int32_t length = std::min(kChunk, frames - first);
    beginChunk(length);
    for (std::int32_t c = 0; c < channels && c < info.channelCount; ++c) {
      const std::int32_t m = feeds[c];
      float* to = chunk + c * kChunk;
      if (m >= 0 && info.inputs[m])
        std::memcpy(to, info.inputs[m] + first, sizeof(float) * std::size_t(length));
      else
        std::memset(to, 0, sizeof(float) * kChunk);
      if (m >= 0 && info.sideChains[m] && channels + c < info.channelCount)
        std::memcpy(chunk + (channels + c) * kChunk, info.sideChains[m] + first,
                    sizeof(float) * std::size_t(length));
    }
    dispatchMidiEvents(first, first + length);
    std::int32_t offset = 0;
    std::int32_t count = mFadeStage < 4 ? 1 : length / 16;
    if (mRootEntry.procedure) mRootEntry.procedure(&offset, &count, &mRootEntry, &info);
    for (std::int32_t c = 0; c < channels; ++c) {
      const std::int32_t m = mOutputMap[c];
      if (m < 0 || m >= info.channelCount) continue;
      float* from = chunk + m * kChunk;
      flushDenormalsAndNonFinite(from, length);
      float* out = info.outputs[c];
      if (!out) continue;
      for (std::int32_t i = 0; i < length; ++i)
        out[first + i] = (mOutputGain + step * float(first + i + 1)) * from[i];
    }
    advanceTimingAfterChunk(length);
  }
  mOutputGain = target;
  finishBlock(frames, frames);
}

void AM_AudioMan::finishBlock(std::int32_t frames, std::int32_t rendered) {
  mActivity.store(mActivity.load(std::memory_order_relaxed) * 0.97f, std::memory_order_relaxed);
  PA::storeFloat(&mMeters.midiActivity, mActivity.load(std::memory_order_relaxed));
  carryLateMidiEvents(rendered);
  measureLevels(true, std::clamp(mProcessDescription.channelsPerBus, 1, 16), frames);
  if (mParaMan) mParaMan->meterWatchStep(frames);
  if (mStopWatch) {
    AM_StopWatch::startOrStop(*mStopWatch, AM_StopWatch::kStop, rendered,
                              mProcessInfo->sampleRateD);
    if (mParaMan) mParaMan->setCpuLoad(float(mStopWatch->load()));
  }
}

// --- the latency path ---------------------------------------------------------------------

void AM_AudioMan::processLatencyPath() { renderBehindLatency(false); }

void AM_AudioMan::processMultiChannel() { renderBehindLatency(true); }

void AM_AudioMan::renderBehindLatency(bool mapped) {
  AM_ProcessInfo& info = *mProcessInfo;
  const std::int32_t frames = std::max(info.blockFrames, 0);
  const std::int32_t channels = std::clamp(mProcessDescription.channelsPerBus, 1, 16);
  if (mStopWatch) AM_StopWatch::startOrStop(*mStopWatch, AM_StopWatch::kStart, 0, 0.0);
  measureLevels(false, channels, frames);

  // Host output c carries chunk channel source[c]; engine channel c takes host input in[c].
  // Both branches below set every channel's entries (cleared arrays cost a string instruction
  // each per call).
  float* out[16];
  const float* in[16];
  const float* side[16];
  std::int32_t source[16];
  const std::int32_t chunkChannels = std::min(channels, info.channelCount);
  if (mapped) {
    // Up to 16 channels through the maps of the direct path's layout step.
    buildChannelMaps();
    for (std::int32_t c = 0; c < channels; ++c) {
      const std::int32_t m = mInputMap[c];
      in[c] = m >= 0 ? info.inputs[m] : nullptr;
      side[c] = m >= 0 ? info.sideChains[m] : nullptr;
      out[c] = info.outputs[c];
      source[c] = mOutputMap[c] >= 0 && mOutputMap[c] < chunkChannels ? mOutputMap[c] : -1;
    }
  } else {
    // A missing second channel takes the first one's buffer; one shared output is mono.
    for (std::int32_t c = 0; c < channels; ++c) {
      out[c] = info.outputs[c] ? info.outputs[c] : (c == 1 ? info.outputs[0] : nullptr);
      in[c] = info.inputs[c] ? info.inputs[c] : (c == 1 ? info.inputs[0] : nullptr);
      side[c] = info.sideChains[c] ? info.sideChains[c] : (c == 1 ? info.sideChains[0] : nullptr);
      source[c] = c < chunkChannels ? c : -1;
    }
  }
  const bool mono = !mapped && channels == 2 && out[0] && out[0] == out[1];
  bool hasInput = false;
  bool hasSide = false;
  for (std::int32_t c = 0; c < channels; ++c) {
    hasInput = hasInput || in[c] != nullptr;
    hasSide = hasSide || side[c] != nullptr;
  }
  hasSide = hasSide && hasInput;
  const std::int32_t fed = hasSide ? 2 * channels : (hasInput ? channels : 0);

  AM_MultiChannelRenderer::prepareRootEntry(mRootEntry, mRoot, mProcessInfo);
  float target = rootOutputLevel();
  if (mono) target *= 0.5f;

  if (mInputCarryCount + mOutputCarryCount != kBaseLatency)
    mInputCarryCount = kBaseLatency - mOutputCarryCount;
  const std::int32_t inCount = mInputCarryCount;
  // The carried input frames come first in the rendered frames; the block's MIDI follows them.
  setMidiCarryIn(inCount);
  const std::int32_t outCount = mOutputCarryCount;
  float* carry = mRenderCarry;
  auto outCarry = [&](std::int32_t c) { return carry + c * kCarryStride; };
  auto inCarry = [&](std::int32_t c) { return carry + c * kCarryStride + 64; };
  auto sideCarry = [&](std::int32_t c) { return carry + c * kCarryStride + 128; };
  // Host frames into a carry; silence for a channel the host gives no buffer.
  const auto append = [](float* carried, const float* host, std::int32_t from, std::int32_t n) {
    if (host)
      std::memcpy(carried, host + from, sizeof(float) * std::size_t(n));
    else
      std::memset(carried, 0, sizeof(float) * std::size_t(n));
  };
  // Frames k .. k + n - 1 of the queue of host input (the carried frames, then the block's).
  auto takeQueued = [&](float* to, const float* queue, const float* host, std::int32_t k,
                        std::int32_t n) {
    const std::int32_t carried = std::clamp(inCount - k, 0, n);
    if (carried > 0) std::memcpy(to, queue + k, sizeof(float) * std::size_t(carried));
    if (carried == n) return;
    if (host)
      std::memcpy(to + carried, host + (k + carried - inCount),
                  sizeof(float) * std::size_t(n - carried));
    else
      std::memset(to + carried, 0, sizeof(float) * std::size_t(n - carried));
  };
  auto emit = [&](std::int32_t position, std::int32_t c, float sample) {
    if (mono) {
      if (c == 0)
        out[0][position] = sample;
      else
        out[0][position] += sample;
    } else if (out[c]) {
      out[c][position] = sample;
    }
  };

  const std::int32_t remaining = frames - outCount;
  if (remaining < 1) {
    // The whole block comes from the output carry.
    for (std::int32_t c = 0; c < channels; ++c) {
      for (std::int32_t i = 0; i < frames; ++i) emit(i, c, outCarry(c)[i]);
      std::memmove(outCarry(c), outCarry(c) + frames,
                   sizeof(float) * std::size_t(outCount - frames));
      append(inCarry(c) + inCount, in[c], 0, frames);
      append(sideCarry(c) + inCount, side[c], 0, frames);
    }
    mOutputCarryCount = outCount - frames;
    mInputCarryCount = inCount + frames;
    finishBlock(frames, 0);
    return;
  }

  const std::int32_t total = renderRoundUp16(remaining);
  // The ramp spans the frames rendered, not the host's: a short block renders up to 16 frames
  // ahead, and a step sized for the block would carry the gain past its target, further on
  // every block, until it overflows.
  const float step = (target - mOutputGain) / float(total);
  info.remainingUnits = total / 16;
  info.firstChunk = 1;
  runControlTick(mRootEntry, remaining);

  // The frames the previous block rendered ahead go out first.
  for (std::int32_t c = 0; c < channels; ++c)
    for (std::int32_t i = 0; i < outCount; ++i) emit(i, c, outCarry(c)[i]);

  float* chunk = info.channelBuffers;
  std::int32_t rendered = 0;
  std::int32_t newCarry = 0;
  float gain = mOutputGain;
  float lastGain = mOutputGain;
  while (rendered < total) {
    const std::int32_t length = std::min(kChunk, total - rendered);
    beginChunk(length);
    for (std::int32_t c = 0; c < chunkChannels; ++c) {
      float* to = chunk + c * kChunk;
      if (hasInput)
        takeQueued(to, inCarry(c), in[c], rendered, length);
      else
        AM_Chunk::clearFrames(to, length);
      if (hasSide && channels + c < info.channelCount)
        takeQueued(chunk + (channels + c) * kChunk, sideCarry(c), side[c], rendered, length);
    }
    // The chunk's frames only: a procedure reads no frame beyond its span, and the spans of a
    // chunk end at its length (a short host block's chunk is a quarter of the buffer).
    // A whole chunk takes the loop the compiler unrolls for its known length.
    const std::int32_t firstOther = std::max(fed, chunkChannels);
    if (length == kChunk)
      for (std::int32_t c = firstOther; c < info.channelCount; ++c)
        AM_Chunk::clearFrames(chunk + c * kChunk, kChunk);
    else
      for (std::int32_t c = firstOther; c < info.channelCount; ++c)
        AM_Chunk::clearFrames(chunk + c * kChunk, length);
    dispatchMidiEvents(rendered, rendered + length);
    std::int32_t offset = 0;
    std::int32_t count = mFadeStage < 4 ? 1 : length / 16;
    if (mRootEntry.procedure) mRootEntry.procedure(&offset, &count, &mRootEntry, &info);
    for (std::int32_t c = 0; c < chunkChannels; ++c)
      flushDenormalsAndNonFinite(chunk + c * kChunk, length);
    // The gain of each frame (one running sum, as every channel takes it), then channel by
    // channel the frames the block has room for and those that wait in the carry.
    alignas(16) float gains[kChunk];
    if (step == 0.f && gain != 0.f) {
      // At its level (nearly every block): adding a zero step leaves a gain that is not zero
      // as it is, so every frame takes the same one.
      std::fill_n(gains, length, gain);
      lastGain = gain;
    } else {
      for (std::int32_t j = 0; j < length; ++j) {
        gains[j] = gain;
        lastGain = gain;
        gain += step;
      }
    }
    const std::int32_t first = outCount + rendered;
    const std::int32_t now = std::clamp(frames - first, 0, length);
    for (std::int32_t c = 0; c < channels; ++c) {
      if (source[c] < 0) continue;
      const float* from = chunk + source[c] * kChunk;
      float* to = mono ? out[0] : out[c];
      if (to && mono && c != 0) {
        for (std::int32_t j = 0; j < now; ++j) to[first + j] += gains[j] * from[j];
      } else if (to) {
        for (std::int32_t j = 0; j < now; ++j) to[first + j] = gains[j] * from[j];
      }
      float* waiting = outCarry(c) + newCarry;
      for (std::int32_t j = now; j < length; ++j) waiting[j - now] = gains[j] * from[j];
    }
    newCarry += length - now;
    advanceTimingAfterChunk(length);
    rendered += length;
  }

  // The input frames no chunk took wait for the next block.
  const std::int32_t leftover = inCount + frames - total;
  const std::int32_t from = total - inCount;
  for (std::int32_t c = 0; c < channels; ++c) {
    append(inCarry(c), in[c], from, leftover);
    append(sideCarry(c), side[c], from, leftover);
  }
  mInputCarryCount = leftover;
  mOutputCarryCount = kBaseLatency - leftover;
  mOutputGain = lastGain;
  finishBlock(frames, total);
}

// --- two or more output busses ------------------------------------------------------------

bool AM_AudioMan::renderViaMultiChannelRenderer() {
  const std::int32_t frames = std::max(mProcessInfo->blockFrames, 0);
  beginMidiBlock(frames);
  if (mBypass.load(std::memory_order_acquire)) {
    renderBypassed();
    return false;
  }
  mResetCounter.store(0, std::memory_order_relaxed);
  if (mRoutingChanged.load(std::memory_order_acquire)) rebuildModulationRouting();
  if (mStopWatch) AM_StopWatch::startOrStop(*mStopWatch, AM_StopWatch::kStart, 0, 0.0);
  const std::int32_t channels = std::clamp(mProcessDescription.channelsPerBus, 1, 16);
  measureLevels(false, channels, frames);
  mRenderer.prepareRootEntry(mRoot, mProcessInfo);
  // The run list follows routing and bypass changes here too.
  runControlTick(mRenderer.rootEntry(), frames);
  setMidiCarryIn(mRenderer.carriedInputFrames());
  const std::int32_t rendered = mRenderer.render(*this, mProcessInfo);
  finishBlock(frames, rendered);
  return true;
}

// --- levels -------------------------------------------------------------------------------

void AM_AudioMan::setEditorOpen(bool open) {
  if (open) {
    mOpenEditors.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // A close without an open (a view manager that never attached) leaves the count at 0.
  std::int32_t count = mOpenEditors.load(std::memory_order_relaxed);
  while (count > 0 &&
         !mOpenEditors.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
  }
}

void AM_AudioMan::measureLevels(bool outputs, std::int32_t channels, std::int32_t frames) {
  AM_ProcessInfo& info = *mProcessInfo;
  // Nobody looks at the meters while no editor is open.
  if (!info.displaysActive) return;
  float* vu = outputs ? mOutputVU : mInputVU;
  float* peak = outputs ? mOutputPeak : mInputPeak;
  if (!outputs && mProcessDescription.inputBusses == 0) {
    for (std::int32_t c = 0; c < 16; ++c) {
      vu[c] = 0.f;
      peak[c] = -1.f;
    }
    PA::storeFloat(&mMeters.inputVU, -100.f);
    PA::storeFloat(&mMeters.inputPeak, -100.f);
    return;
  }
  float maxVU = 0.f;
  float maxPeak = 0.f;
  for (std::int32_t c = 0; c < 16; ++c) {
    const float* buffer = c < channels ? (outputs ? info.outputs[c] : info.inputs[c]) : nullptr;
    if (!buffer || frames <= 0) {
      vu[c] = -1.f;
      peak[c] = 0.f;
      continue;
    }
    // Four peak followers, frame i on follower i & 3, four frames at a time; a sample that is
    // no finite number counts as silence (it would stay in the meter).
    // The energy is summed in four partial sums, one per follower.
    auto finite = [](AM_Vec4 x) { return select(x - x == AM_Vec4(), x, AM_Vec4()); };
    AM_Vec4 lanes(0.999f * std::max(peak[c], 0.f));
    const AM_Vec4 decay(0.997f);
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    std::int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
      const AM_Vec4 x = finite(AM_Vec4::loadUnaligned(buffer + i));
      lanes = max(lanes * decay, abs(x));
      alignas(16) float samples[4];
      x.store(samples);
      for (std::int32_t k = 0; k < 4; ++k) sums[k] += double(samples[k]) * double(samples[k]);
    }
    alignas(16) float follower[4];
    lanes.store(follower);
    for (; i < frames; ++i) {
      const float sample = std::isfinite(buffer[i]) ? buffer[i] : 0.f;
      follower[i & 3] = std::max(follower[i & 3] * 0.997f, std::fabs(sample));
      sums[i & 3] += double(sample) * double(sample);
    }
    const double energy = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    peak[c] = (follower[0] + follower[1] + follower[2] + follower[3]) * 0.25f;
    vu[c] = float(std::sqrt(0.03 * energy / double(frames))) + 0.93f * std::max(vu[c], 0.f);
    maxVU = std::max(maxVU, vu[c]);
    maxPeak = std::max(maxPeak, peak[c]);
  }
  const float vuDb = AM_LevelMath::fastDecibels(maxVU);
  const float peakDb = AM_LevelMath::fastDecibels(maxPeak);
  if (!outputs) {
    PA::storeFloat(&mMeters.inputVU, vuDb);
    PA::storeFloat(&mMeters.inputPeak, peakDb);
    return;
  }
  PA::storeFloat(&mMeters.outputVU, vuDb);
  PA::storeFloat(&mMeters.outputPeak, peakDb);
  mPeakHoldAge += float(frames) * info.samplePeriod;
  if (mPeakHoldAge > 4.f && mPeakHold > 0.00001f) mPeakHold *= 0.9f;
  if (maxPeak > mPeakHold) {
    mPeakHold = maxPeak;
    mPeakHoldAge = 0.f;
  }
}

// --- the output fade ----------------------------------------------------------------------

void AM_AudioMan::applyOutputFade() {
  AM_ProcessInfo& info = *mProcessInfo;
  const std::int32_t frames = std::max(info.blockFrames, 0);
  const std::int32_t channels = std::clamp(mProcessDescription.channelsPerBus, 1, 16);
  if (mFadeGain == 0.f && !mFadeHold) {
    std::memcpy(mFadeHoldValues, mLastOutput, sizeof mFadeHoldValues);
    mFadeHold = true;
  }
  if (mFadeGain != 1.f) {
    float step = 0.f;
    if (mFadeStage == 4) {
      mFadeHold = false;
      step = frames > 0 ? std::min((1.f - mFadeGain) / float(frames), 0.0005f) : 0.f;
    }
    float reached = mFadeGain;
    const float* previous = nullptr;
    for (std::int32_t c = 0; c < channels; ++c) {
      float* out = info.outputs[c];
      if (!out) break;
      if (out == previous) continue;  // a mono output shared by both channels
      previous = out;
      float g = mFadeGain;
      float& hold = mFadeHoldValues[c];
      for (std::int32_t i = 0; i < frames; ++i) {
        g += step;
        hold *= 0.99f;
        out[i] = g * out[i] + hold;
      }
      reached = g;
    }
    mFadeGain = reached > 0.99999f ? 1.f : reached;
    if (mFadeStage >= 1 && mFadeStage <= 3) ++mFadeStage;
  }
  for (std::int32_t c = 0; c < channels; ++c) {
    const float* out = info.outputs[c];
    if (!out) break;
    if (frames > 0) mLastOutput[c] = out[frames - 1];
  }
  mFirstBlock = false;
}

// --- reset --------------------------------------------------------------------------------

void AM_AudioMan::reset() {
  raiseResetFlag();
  AM_STD::RealtimeLog::shared().post("AM_AudioMan::reset()");
  if (mResetCounter.fetch_add(1, std::memory_order_acq_rel) != 0) return;
  const std::int32_t channels = std::clamp(mProcessDescription.channelsPerBus, 1, 16);
  if (mRenderCarry)
    std::memset(mRenderCarry, 0, sizeof(float) * std::size_t(channels) * kCarryStride);
  if (mProcessInfo && mProcessInfo->extraBuffers)
    std::memset(mProcessInfo->extraBuffers, 0, sizeof(float) * std::size_t(channels) * kChunk);
  mOutputCarryCount = 0;
  mInputCarryCount = kBaseLatency;
  for (std::int32_t c = 0; c < 16; ++c) mBusChannels[c] = channels == 1 ? 1 : (c == 0 ? 2 : 0);
  mRenderer.reset(channels == 1);
  if (mRoot) mRoot->resetTree();
  mOutputGain = rootOutputLevel();
  // Not from the render thread (the fade's reset): hosts take latency reports elsewhere; the
  // flag stays up for the next reset.
  if (mLatencyReportMode.load(std::memory_order_relaxed) == kReportAfterResetAtOnce &&
      !AM_STD::isRealtimeThread())
    reportLatencyChange();
}

// --- bypass -------------------------------------------------------------------------------

bool AM_AudioMan::allocateSampleDelays(std::int32_t n) {
  bool ok = true;
  for (AM_SampleDelay& delay : mSampleDelays) ok = delay.allocate(n) && ok;
  return ok;
}

void AM_AudioMan::renderBypassed() {
  carryNoteEndsThroughBypass();
  // The host's output buffers hold whatever it left there: the input passes through (behind
  // the latency when the wrapper gave the sample delays their rings), the other outputs are
  // silent.
  const std::int32_t frames = std::max(mProcessInfo->blockFrames, 0);
  const std::int32_t channels = std::clamp(mProcessDescription.channelsPerBus, 1, 16);
  std::int32_t handled = 0;
  if (mSampleDelays[0].size() > 0) {
    handled = processBypassDelayed();
  } else {
    for (; handled < channels; ++handled) {
      const float* in = mProcessInfo->inputs[handled];
      float* out = mProcessInfo->outputs[handled];
      if (!in || !out) break;
      if (out != in) std::memmove(out, in, sizeof(float) * std::size_t(frames));
      // The bypass is no excuse for handing a host what the render path never gives it.
      flushDenormalsAndNonFinite(out, frames);
    }
  }
  for (std::int32_t c = handled; c < channels; ++c) {
    float* out = mProcessInfo->outputs[c];
    bool passed = false;
    for (std::int32_t k = 0; k < handled; ++k) passed = passed || mProcessInfo->outputs[k] == out;
    if (out && !passed) std::memset(out, 0, sizeof(float) * std::size_t(frames));
  }
}

std::int32_t AM_AudioMan::processBypassDelayed() {
  if (!mProcessInfo) return 0;
  AM_ProcessInfo& info = *mProcessInfo;
  const std::int32_t frames = std::max(info.blockFrames, 0);
  noteRenderedBlock(frames);
  const std::int32_t channels = std::clamp(mProcessDescription.channelsPerBus, 1, 16);
  std::int32_t handled = 0;
  for (; handled < channels; ++handled) {
    const float* in = info.inputs[handled];
    float* out = info.outputs[handled];
    if (!in || !out) break;
    AM_SampleDelay& delay = mSampleDelays[handled];
    // The delay line gives the input of length + 1 samples earlier.
    delay.setDelay(kBaseLatency - 1);
    for (std::int32_t i = 0; i < frames; ++i) out[i] = delay.process(in[i]);
    flushDenormalsAndNonFinite(out, frames);
  }
  for (std::int32_t c = 0; c < 16; ++c) {
    mOutputVU[c] = c < handled ? 0.f : -1.f;
    mOutputPeak[c] = 0.f;
  }
  return handled;
}

void AM_AudioMan::feedSampleDelays() {
  if (!mProcessInfo) return;
  AM_ProcessInfo& info = *mProcessInfo;
  const std::int32_t frames = std::max(info.blockFrames, 0);
  const std::int32_t channels = std::clamp(mProcessDescription.channelsPerBus, 1, 16);
  for (std::int32_t c = 0; c < channels; ++c) {
    const float* in = info.inputs[c];
    if (!in) continue;
    for (std::int32_t i = 0; i < frames; ++i) (void)mSampleDelays[c].process(in[i]);
  }
}
