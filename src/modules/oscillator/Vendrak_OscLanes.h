#pragma once
// Vendrak_OscLanes: the voices of the oscillator block whose samples wait to be computed side by
// side. While the voice circuit renders its voices side by side, the block sets each voice's
// chunk up in the voice's turn (Vendrak_OscRenderer::setUp and defer) and keeps the renderer
// here; render() then computes the samples: the renderers that share a plan and a span length go
// through the voice-lane loop together, as many as a vector has lanes (4 with SSE2, 8 with
// AVX2), a renderer alone through the per-voice loop; afterwards every renderer finishes in the
// order it came, so that the block's free-running phases and calibration capture end as the
// voices' turns would have left them.
//
//   Vendrak_OscRenderer& r = lanes.add(block, voice, record, setup, info, entry, span, false);
//   r.setUp();
//   r.defer();
//   ... more voices ...
//   lanes.render();
//
// The renderers refer to the block's set-up (Vendrak_Osc::chunkSetup): the block renders the
// waiting voices before it builds another.
// Thread: [audio]; nothing allocates (the places are the object's own).
#include <cstdint>
#include <new>
#include <utility>

#include "Vendrak_Osc.h"
#include "Vendrak_OscLaneJob.h"
#include "Vendrak_OscRenderer.h"

class Vendrak_OscLanes {
 public:
  // Renderers that can wait at once (every voice of a circuit, in up to two spans each).
  static constexpr std::int32_t kCapacity = 16;

  explicit Vendrak_OscLanes(Vendrak_Osc::Kernel kernel) : mKernel(kernel) {}
  ~Vendrak_OscLanes() { clear(); }
  Vendrak_OscLanes(const Vendrak_OscLanes&) = delete;
  Vendrak_OscLanes& operator=(const Vendrak_OscLanes&) = delete;

  bool empty() const { return mCount == 0; }
  bool full() const { return mCount == kCapacity; }
  // Whether a renderer of this voice waits.
  bool holds(const Vendrak_OscVoice* voice) const;
  // A new renderer (constructor arguments of Vendrak_OscRenderer) in the next place; the
  // caller makes room first (full()).
  template <class... Arguments>
  Vendrak_OscRenderer& add(Arguments&&... arguments) {
    Vendrak_OscRenderer* renderer =
        new (mPlaces[mCount].bytes) Vendrak_OscRenderer(std::forward<Arguments>(arguments)...);
    mRenderers[mCount++] = renderer;
    return *renderer;
  }
  // The samples of every waiting renderer, then each one finished, in order; none waits
  // afterwards.
  void render();

 private:
  // Whether two renderers can share the voice-lane loop.
  static bool sameJob(const Vendrak_OscRenderer& a, const Vendrak_OscRenderer& b);
  // The renderers listed in `members` (count of them) through the voice-lane loop together.
  void renderLanes(const std::int32_t* members, std::int32_t count);
  void clear();

  struct Place {
    alignas(Vendrak_OscRenderer) unsigned char bytes[sizeof(Vendrak_OscRenderer)];
  };
  const Vendrak_Osc::Kernel mKernel;
  Place mPlaces[kCapacity];
  Vendrak_OscRenderer* mRenderers[kCapacity] = {};
  bool mLaneDecimated[kCapacity] = {};
  bool mLaneLoop[kCapacity] = {};  // computed by the voice-lane loop
  std::int32_t mCount = 0;
  // The controls some sample of a set-up's plan reads (Vendrak_OscLaneJob::controlsRead), kept
  // for the set-up and build they were worked out for.
  const Vendrak_OscChunkSetup* mControlsReadSetup = nullptr;
  std::uint64_t mControlsReadGeneration = 0;
  std::uint32_t mControlsRead = 0;
  Vendrak_OscLaneScratch mScratch;
};
