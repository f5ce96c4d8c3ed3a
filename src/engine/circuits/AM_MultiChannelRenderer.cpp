/*
 * Cuts host blocks of any length into chunks of 16 to 64 frames, runs the root entry's procedure
 * on them and places the result 16 frames late. render() leaves room at the front of the host
 * output for the frames still waiting, lets copyBuffers() move finished chunks behind that room,
 * then fills the front and stores the last chunk's surplus. buffer() turns a kind and a channel
 * into a pointer using the shared positions, so the order of the copies matters. reset() and
 * prepareRootEntry() have to come before the first block.
 */
#include "AM_MultiChannelRenderer.h"

#include <atomic>
#include <cstring>

#include "AM_AudioObject.h"
#include "AM_DebugLog.h"
#include "AM_MainLoopCircuit.h"
#include "AM_ProcessInfo.h"
#include "AM_RealtimeLog.h"

namespace {

// Indexed by BufferKind, so the order must follow the enum.
const char* const kKindNames[6] = {"inlatency", "outLatency",     "input",
                                   "output",    "AudioInBuffers", "AudioOutBuffers"};

// The first 19 renders of the process trace their counters in the log.
std::atomic<std::int32_t> sTraceCountdown{20};

// Counts down across all renderers of the process. The exchange from 1 to 0 answers false, which
// is why a start value of 20 gives 19 traced renders; a failed exchange reloads left and tries
// again.
bool takeTraceTurn() {
  std::int32_t left = sTraceCountdown.load(std::memory_order_relaxed);
  while (left > 0) {
    if (sTraceCountdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
      return left - 1 > 0;
  }
  return false;
}

}  // namespace

AM_MultiChannelRenderer::AM_MultiChannelRenderer() {
  for (std::int32_t i = 0; i < kMaxChannels; ++i) mOutputChannelMap[i] = i;
}

void AM_MultiChannelRenderer::reset(bool mono) {
  std::memset(mInLatency, 0, sizeof mInLatency);
  std::memset(mOutLatency, 0, sizeof mOutLatency);
  mInLatencyCounter = 0;
  // The zeroed output buffers count as 16 waiting frames, so the first 16 frames the host receives
  // are silence.
  mOutLatencyCounter = kLatency;
  // -1 marks the factor as unset: the next block then starts at its target level instead of
  // ramping towards it.
  mOutputFactor = -1.f;
  mBusChannelCounts[0] = mono ? 1 : 2;
  for (std::int32_t bus = 1; bus < kMaxChannels; ++bus) mBusChannelCounts[bus] = mono ? 1 : 0;
}

void AM_MultiChannelRenderer::prepareRootEntry(AM_AudioObject* root, AM_ProcessInfo* info) {
  prepareRootEntry(mRootEntry, root, info);
}

void AM_MultiChannelRenderer::prepareRootEntry(CircuitEntry& entry, AM_AudioObject* root,
                                               AM_ProcessInfo* info) {
  // Clearing first keeps nothing of an earlier root when root is null; render() skips the call if
  // the entry has no procedure.
  entry = CircuitEntry{};
  if (!root) return;
  entry.module = root;
  entry.procedure = root->getProcessProc(info);
  entry.dataBlock = root->getDataBlock(0);
  entry.parameterBlock = root->getParameterStruct();
  entry.flags = 3;
  entry.mode = 2;
}

void AM_MultiChannelRenderer::setBusChannelCount(std::int32_t bus, std::int32_t channels) {
  if (bus < 0 || bus >= kMaxChannels) return;
  mBusChannelCounts[bus] = channels < 0 ? 0 : channels;
}

std::int32_t AM_MultiChannelRenderer::busChannelCount(std::int32_t bus) const {
  return (bus >= 0 && bus < kMaxChannels) ? mBusChannelCounts[bus] : 0;
}

void AM_MultiChannelRenderer::setOutputChannel(std::int32_t hostChannel,
                                               std::int32_t engineChannel) {
  if (hostChannel < 0 || hostChannel >= kMaxChannels) return;
  // The engine channel is stored unchecked. buffer() tests it against the channel count on use and
  // answers null outside it, so the copy skips that host channel.
  mOutputChannelMap[hostChannel] = engineChannel;
}

std::int32_t AM_MultiChannelRenderer::outputChannel(std::int32_t hostChannel) const {
  return (hostChannel >= 0 && hostChannel < kMaxChannels) ? mOutputChannelMap[hostChannel] : -1;
}

// Stops adding once 16 is reached and caps the sum, since the result bounds loops over arrays of
// 16 channels: counts of 12 and 12 give 16, not 24.
std::int32_t AM_MultiChannelRenderer::busChannels() const {
  std::int32_t total = 0;
  for (std::int32_t bus = 0; bus < kMaxChannels && total < kMaxChannels; ++bus)
    total += mBusChannelCounts[bus];
  return total < kMaxChannels ? total : kMaxChannels;
}

float* AM_MultiChannelRenderer::buffer(std::int32_t kind, std::int32_t j, AM_ProcessInfo* info) {
  switch (kind) {
    case kInLatency:
      return info->inputs[j] ? mInLatency[j] : nullptr;
    case kOutLatency:
      return info->outputs[j] ? mOutLatency[j] : nullptr;
    case kInput:
      return info->inputs[j] ? info->inputs[j] + mInputPosition : nullptr;
    case kOutput:
      return info->outputs[j] ? info->outputs[j] + mOutputPosition : nullptr;
    case kAudioIn:
      if (!info->channelBuffers || j >= info->channelCount) return nullptr;
      // Channels lie one after another at a fixed stride of 64 frames, whatever the chunk length:
      // channel 2 starts at float 128.
      return info->channelBuffers + std::size_t(j) * kMaxChunk;
    case kAudioOut: {
      const std::int32_t channel = mOutputChannelMap[j];
      if (!info->channelBuffers || channel < 0 || channel >= info->channelCount) return nullptr;
      return info->channelBuffers + std::size_t(channel) * kMaxChunk;
    }
    default:
      return nullptr;
  }
}

void AM_MultiChannelRenderer::copyBuffers(std::int32_t sourceKind, std::int32_t sourceOffset,
                                          std::int32_t destinationKind, std::int32_t frames,
                                          AM_ProcessInfo* info, std::int32_t destinationOffset) {
  if (mLogging && sourceKind >= 0 && sourceKind < 6 && destinationKind >= 0 && destinationKind < 6)
    AM_STD::RealtimeLog::shared().post("copyBuffers %s + %d to %s + %d, numsamples %d",
                                       kKindNames[sourceKind], sourceOffset,
                                       kKindNames[destinationKind], destinationOffset, frames);
  if (frames > 0) {
    const float* previous = nullptr;
    const std::int32_t channels = busChannels();
    for (std::int32_t j = 0; j < channels; ++j) {
      const float* source = buffer(sourceKind, j, info);
      float* destination = buffer(destinationKind, j, info);
      // A host may pass one buffer for two neighbouring channels; the first copy stands and the
      // second is left out.
      if (!source || !destination || destination == previous) continue;
      previous = destination;
      std::memmove(destination + destinationOffset, source + sourceOffset,
                   sizeof(float) * std::size_t(frames));
    }
  }
  // The positions move by the frame count even if every channel was skipped, so they stay in step
  // with the frames rendered.
  if (sourceKind == kInput) mInputPosition += frames;
  if (destinationKind == kOutput) mOutputPosition += frames;
}

std::int32_t AM_MultiChannelRenderer::render(AM_RendererHost& engine, AM_ProcessInfo* info) {
  mLogging = takeTraceTurn();
  const std::int32_t n = info->blockFrames > 0 ? info->blockFrames : 0;
  // Counters that do not add up to 16 would break the placement below, so they restart as after a
  // reset. The first render after construction takes this path.
  if (mInLatencyCounter + mOutLatencyCounter != kLatency) {
    mInLatencyCounter = 0;
    mOutLatencyCounter = kLatency;
  }
  mSamplesLeftToProcess = n;
  mInputPosition = 0;
  // The front of the host block stays free for the waiting frames, which are copied in after the
  // loop.
  mOutputPosition = mOutLatencyCounter;
  std::int32_t available = n + mInLatencyCounter;
  std::int32_t rendered = 0;
  std::int32_t chunk = 0;
  std::int32_t ready = 0;
  if (mLogging) {
    AM_STD::RealtimeLog::shared().post("AM_MultiChannelRenderer::render %d", available);
    AM_STD::RealtimeLog::shared().post("start inLatencyCounter %d outLatencyCounter %d",
                                       mInLatencyCounter, mOutLatencyCounter);
  }

  // With n = 100 and counters (0, 16), 100 frames are available and chunks of 64 and 32 are
  // rendered. The first fills output 16 to 79, the second has room for 20 frames and keeps 12.
  // That leaves counters (4, 12), again 16 together.
  while (available >= kLatency) {
    // Clears the full 64-frame stride even for a shorter chunk, so nothing of the previous chunk
    // is left in the channel buffers.
    if (info->channelBuffers && info->channelCount > 0)
      std::memset(info->channelBuffers, 0,
                  sizeof(float) * std::size_t(info->channelCount) * kMaxChunk);
    // Rounds down to a multiple of 16: 70 gives 64, 36 gives 32.
    chunk = available >= kMaxChunk ? kMaxChunk : (available / 16) * 16;
    mInLatencyCounter = 0;
    if (mLogging) {
      AM_STD::RealtimeLog::shared().post("numSamplesLeftToProcess %d", mSamplesLeftToProcess);
      AM_STD::RealtimeLog::shared().post("chunkSize %d", chunk);
    }
    engine.beginChunk(chunk);
    // Successive chunks pass adjoining half-open ranges, such as [0, 64) and [64, 96), so no time
    // stamp falls into two of them.
    engine.dispatchMidiEvents(rendered, rendered + chunk);

    // Units of 16 frames still to render, this chunk included: 100 available frames give 6.
    info->remainingUnits = available / 16;
    std::int32_t offset = 0;
    std::int32_t count = chunk / 16;
    if (mRootEntry.procedure) mRootEntry.procedure(&offset, &count, &mRootEntry, info);
    // The frame position counts frames, as on the engine's own render paths, so that bypass
    // change times compare alike on both.
    advanceFramePosition(*info, chunk);
    engine.endChunk(chunk);
    if (mLogging) AM_STD::RealtimeLog::shared().post("\nrendered\n");

    // The room left equals the available frames minus 16, so only the last chunk can have frames
    // that do not fit.
    std::int32_t fits = n - mOutputPosition;
    if (fits > chunk) fits = chunk;
    if (fits < 0) fits = 0;
    copyBuffers(kAudioOut, 0, kOutput, fits, info, 0);
    ready = chunk - fits;
    if (mLogging) AM_STD::RealtimeLog::shared().post("numSamplesReadyForOutputLatency %d", ready);

    mSamplesLeftToProcess -= chunk;
    available -= chunk;
    rendered += chunk;
  }
  // The remainder, 0 to 15 frames, counts towards the next block.
  mInLatencyCounter = available;
  if (mLogging)
    AM_STD::RealtimeLog::shared().post("post loop inLatencyCounter %d outLatencyCounter %d",
                                       mInLatencyCounter, mOutLatencyCounter);

  // The frames waiting in the output latency buffers go first, then the last chunk's frames
  // that did not fit take their place.
  mOutputPosition = 0;
  // A block shorter than the waiting frames drains only part of them: n = 10 with 16 waiting hands
  // over 10 and moves the other 6 to the front.
  const std::int32_t k = n < mOutLatencyCounter ? n : mOutLatencyCounter;
  copyBuffers(kOutLatency, 0, kOutput, k, info, 0);
  if (k < mOutLatencyCounter) {
    for (auto& channel : mOutLatency)
      std::memmove(channel, channel + k, sizeof(float) * std::size_t(mOutLatencyCounter - k));
  }
  mOutLatencyCounter -= k;
  // The surplus is still in the channel buffers, at the end of the last chunk. It must be stored
  // after the old frames have left, or it would overwrite them. If no chunk was rendered, ready is
  // 0 and nothing is copied.
  copyBuffers(kAudioOut, chunk - ready, kOutLatency, ready, info, mOutLatencyCounter);
  mOutLatencyCounter += ready;
  if (mLogging)
    AM_STD::RealtimeLog::shared().post("post everything inLatencyCounter %d outLatencyCounter %d",
                                       mInLatencyCounter, mOutLatencyCounter);

  // Runs once the host block is complete. Frames waiting in the latency buffers are unscaled and
  // get the level of the block that hands them over.
  applyOutputLevel(info, n);
  return rendered;
}

// Only a root that is an AM_MainLoopCircuit supplies a level; any other root, or none, counts as
// 100 percent.
void AM_MultiChannelRenderer::applyOutputLevel(AM_ProcessInfo* info, std::int32_t frames) {
  float percent = 100.f;
  if (auto* root = dynamic_cast<AM_MainLoopCircuit*>(mRootEntry.module))
    percent = root->getOutputPercent();
  const float target = percent * 0.01f;
  if (mOutputFactor == -1.f) mOutputFactor = target;
  if (frames > 0) {
    const float previous = mOutputFactor;
    const float delta = (target - previous) / float(frames);
    const std::int32_t channels =
        mBusChannelCounts[0] < kMaxChannels ? mBusChannelCounts[0] : kMaxChannels;
    const float* last = nullptr;
    for (std::int32_t j = 0; j < channels; ++j) {
      float* out = info->outputs[j];
      if (!out || out == last) continue;
      last = out;
      // The ramp reaches the target on the last frame: from 1 to 0.5 over 4 frames the factors are
      // 0.875, 0.75, 0.625 and 0.5. The check above keeps a buffer shared by neighbouring channels
      // from being scaled twice.
      for (std::int32_t s = 0; s < frames; ++s) out[s] *= previous + float(s + 1) * delta;
    }
  }
  mOutputFactor = target;
}
