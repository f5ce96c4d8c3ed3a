#pragma once
// AM_MultiChannelRenderer: renders host blocks of any length through the module tree in chunks
// of 16 to 64 frames (multiples of 16) behind a constant latency of 16 frames.
//
// Frames the host block leaves over (fewer than 16) are carried into the next block
// (inLatencyCounter); rendered frames that the host block has no room for wait in the output
// latency buffers (outLatencyCounter). Between blocks the two counters add up to 16, so every
// rendered frame reaches the host exactly 16 frames after the frame the engine rendered it for.
// After the frames are placed, bus 0's host outputs are scaled by the root's output level,
// ramped across the block from the previous block's level.
//
//   renderer.reset(false);                      // the engine's reset: empty, (0, 16)
//   renderer.prepareRootEntry(root, info);      // before each block
//   info->blockFrames = n; info->outputs[...] = ...;
//   renderer.render(engine, info);              // [audio]
//
// The engine side of a render (transport and swing clock per chunk, MIDI dispatch) is reached
// through AM_RendererHost, which the engine implements.
//
// Units: frames. Thread: [audio] for render and copyBuffers; reset, prepareRootEntry and the
// set-up accessors on the thread that resets the engine, while no render runs.
#include <cstdint>

#include "CircuitEntry.h"

class AM_AudioObject;
struct AM_ProcessInfo;

// What the renderer asks of the engine per chunk.
class AM_RendererHost {
 public:
  virtual ~AM_RendererHost() = default;
  // [audio] Before a chunk of frames renders: advance the swing clock and timing.
  virtual void beginChunk(std::int32_t frames) = 0;
  // [audio] Deliver the queued MIDI events whose time stamps (frames from the block start) lie
  // in [from, to) to the root's MIDI chain, offset to the chunk's start.
  virtual void dispatchMidiEvents(std::int32_t from, std::int32_t to) = 0;
  // [audio] After the chunk rendered: advance the song position by its frames.
  virtual void endChunk(std::int32_t frames) = 0;
};

class AM_MultiChannelRenderer {
 public:
  static constexpr std::int32_t kLatency = 16;
  static constexpr std::int32_t kMaxChannels = 16;
  static constexpr std::int32_t kMaxChunk = 64;

  // Buffer kinds of copyBuffers.
  enum BufferKind : std::int32_t {
    kInLatency = 0,   // input latency buffer j, when the host gives input channel j
    kOutLatency = 1,  // output latency buffer j, when the host gives output channel j
    kInput = 2,       // host input channel j from the input position
    kOutput = 3,      // host output channel j from the output position
    kAudioIn = 4,     // engine channel buffer j
    kAudioOut = 5,    // engine channel buffer (output channel map)[j]
  };

  // Zeroed state with the output channel map i -> i; counters (0, 0) until reset (a first
  // render puts them at (0, 16)).
  AM_MultiChannelRenderer();

  // Empties both latency buffers, counters (0, 16), output factor unset; bus 0 gets 1 channel
  // for a mono instance, else 2; the other busses 1 for mono, else 0.
  void reset(bool mono);
  // The root entry for the next blocks: module = root, its procedure, its data block (copy 0)
  // and parameter block, channels 0, flags 3, mode byte 2.
  void prepareRootEntry(AM_AudioObject* root, AM_ProcessInfo* info);
  // The same for an entry of the caller's (the engine's own render without the renderer); an
  // empty entry when root is null.
  static void prepareRootEntry(CircuitEntry& entry, AM_AudioObject* root, AM_ProcessInfo* info);
  CircuitEntry& rootEntry() { return mRootEntry; }

  // [audio] Renders the block of info->blockFrames frames; answers the frames rendered.
  std::int32_t render(AM_RendererHost& engine, AM_ProcessInfo* info);
  // [audio] Copies frames of every bus channel from one buffer kind to another (see BufferKind);
  // channels without a source or destination, or whose destination is the previous channel's,
  // are skipped. A copy from kInput advances the input position, one to kOutput the output
  // position.
  void copyBuffers(std::int32_t sourceKind, std::int32_t sourceOffset, std::int32_t destinationKind,
                   std::int32_t frames, AM_ProcessInfo* info, std::int32_t destinationOffset);

  void setBusChannelCount(std::int32_t bus, std::int32_t channels);
  std::int32_t busChannelCount(std::int32_t bus) const;
  void setOutputChannel(std::int32_t hostChannel, std::int32_t engineChannel);
  std::int32_t outputChannel(std::int32_t hostChannel) const;

  std::int32_t inLatencyCounter() const { return mInLatencyCounter; }
  // The input frames the next render starts with, before the block's own (its first step puts
  // counters that do not add up to 16 back to (0, 16)).
  std::int32_t carriedInputFrames() const {
    return mInLatencyCounter + mOutLatencyCounter == kLatency ? mInLatencyCounter : 0;
  }
  std::int32_t outLatencyCounter() const { return mOutLatencyCounter; }
  std::int32_t samplesLeftToProcess() const { return mSamplesLeftToProcess; }
  float outputFactor() const { return mOutputFactor; }

 private:
  // The buffer of channel j of a kind (positions included), or null.
  float* buffer(std::int32_t kind, std::int32_t channel, AM_ProcessInfo* info);
  // The channels the busses contribute (at most 16).
  std::int32_t busChannels() const;
  void applyOutputLevel(AM_ProcessInfo* info, std::int32_t frames);

  CircuitEntry mRootEntry;
  alignas(16) float mInLatency[kMaxChannels][kLatency] = {};
  alignas(16) float mOutLatency[kMaxChannels][kLatency] = {};
  std::int32_t mBusChannelCounts[kMaxChannels] = {};
  std::int32_t mOutputChannelMap[kMaxChannels] = {};
  std::int32_t mInLatencyCounter = 0;
  std::int32_t mOutLatencyCounter = 0;
  std::int32_t mSamplesLeftToProcess = 0;
  std::int32_t mInputPosition = 0;
  std::int32_t mOutputPosition = 0;
  float mOutputFactor = -1.f;
  bool mLogging = false;  // the first calls of the process trace themselves
};
