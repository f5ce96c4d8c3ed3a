// The test product with voices, engaged the whole way and rendered through the render entry
// from its first block, as a host drives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VoiceProduct.h"

namespace {

using trx_test::ProductEnvironment;
using trx_test::ProductHost;
using trx_test::VoiceProduct;

// A note at frame 0 of the very first block sounds in that block: the first render overrides
// the output fade that engage's reloadState, or a host state set before it, requested.
TEST(ProductRendering, TheFirstBlockPlaysANoteAtFrameZero) {
  struct Case {
    const char* name;
    bool hostStateFirst;
  };
  for (const Case c :
       {Case{"engage only", false}, Case{"host state before the first block", true}}) {
    ProductEnvironment env;
    VoiceProduct engine;
    ProductHost host(engine, 48000.f);
    if (c.hostStateFirst) {
      const std::string state = trx_test::stateTextWithAttack(25.f);
      engine.setStateInfo(state.data(), std::int32_t(state.size()), 1);
    }
    engine.addMidiEvent(0, 0, 69.f, 100.f, 0);
    host.blocks(8, 64);
    EXPECT_GT(trx_test::peak(host.left, 0, 64), 0.1) << c.name;
    for (std::int32_t b = 0; b < 8; ++b)
      EXPECT_GT(trx_test::rms(host.left, std::size_t(b) * 64, std::size_t(b + 1) * 64), 0.02)
          << c.name << ": block " << b;
    EXPECT_EQ(engine.recorder->log().substr(0, 7), "0:v0+69") << c.name;
  }
}

}  // namespace
