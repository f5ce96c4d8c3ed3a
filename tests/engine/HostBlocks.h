#pragma once
// Test support: renders an engine through its host entry as a wrapper does, in whole blocks of a
// fixed size covering at least `frames` frames, appending the two host outputs; `afterBlock`
// (optional) runs after each block, for what a test records per block.
//
//   trx_test::renderHostBlocks(*engine, 48000, 64, left, right);
#include <cstdint>
#include <functional>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_ProcessInfo.h"

namespace trx_test {

inline void renderHostBlocks(AM_AudioMan& engine, std::int64_t frames, std::int32_t block,
                             std::vector<float>& left, std::vector<float>& right,
                             const std::function<void()>& afterBlock = {}) {
  AM_ProcessInfo* info = engine.getProcessInfo();
  std::vector<float> l(static_cast<std::size_t>(block));
  std::vector<float> r(static_cast<std::size_t>(block));
  for (std::int64_t done = 0; done < frames; done += block) {
    info->blockFrames = block;
    info->outputs[0] = l.data();
    info->outputs[1] = r.data();
    engine.process();
    info->outputs[0] = info->outputs[1] = nullptr;
    left.insert(left.end(), l.begin(), l.end());
    right.insert(right.end(), r.begin(), r.end());
    if (afterBlock) afterBlock();
  }
}

}  // namespace trx_test
