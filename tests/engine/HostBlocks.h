#pragma once
// Test support: renders an engine through its host entry as a wrapper does. renderHostBlock
// renders one block straight into the end of the two output vectors, prefilled with `unwritten`
// so a test sees a frame the engine left alone; renderHostBlocks renders whole blocks of a fixed
// size covering at least `frames` frames; `afterBlock` (optional) runs after each block, for what
// a test records per block.
//
//   trx_test::renderHostBlocks(*engine, 48000, 64, left, right);
#include <cstdint>
#include <functional>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_ProcessInfo.h"

namespace trx_test {

inline void renderHostBlock(AM_AudioMan& engine, std::int32_t frames, std::vector<float>& left,
                            std::vector<float>& right, float unwritten = 0.f) {
  const std::size_t leftAt = left.size(), rightAt = right.size();
  left.resize(leftAt + std::size_t(frames), unwritten);
  right.resize(rightAt + std::size_t(frames), unwritten);
  AM_ProcessInfo* info = engine.getProcessInfo();
  info->blockFrames = frames;
  info->outputs[0] = left.data() + leftAt;
  info->outputs[1] = right.data() + rightAt;
  engine.process();
  info->outputs[0] = info->outputs[1] = nullptr;
}

inline void renderHostBlocks(AM_AudioMan& engine, std::int64_t frames, std::int32_t block,
                             std::vector<float>& left, std::vector<float>& right,
                             const std::function<void()>& afterBlock = {}) {
  for (std::int64_t done = 0; done < frames; done += block) {
    renderHostBlock(engine, block, left, right);
    if (afterBlock) afterBlock();
  }
}

}  // namespace trx_test
