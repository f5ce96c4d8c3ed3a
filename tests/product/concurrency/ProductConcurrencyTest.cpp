// Runs under ThreadSanitizer as well: the instrument renders notes on an audio thread while a
// host thread changes the delay's and the scope's parameters, plays notes and resets the two
// modules, and an editor thread polls the scope's display the way the editor will. The output
// stays finite and the display bytes stay on the scope's scale.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "ProductFixture.h"

namespace {

TEST(ProductConcurrency, EffectsChangeAndResetWhileTheAudioThreadRenders) {
  trx_test::ProductFixture f;
  Trommelux_AudioMan& engine = f.start(48000.f);
  // The scope rests while no editor is open; this thread plays the open editor.
  engine.setEditorOpen(true);
  const std::int32_t plot = engine.getParameterID("Scope1", "Plot");
  const std::int32_t ready = engine.getParameterID("Scope1", "upd");
  ASSERT_GE(plot, 0);
  ASSERT_GE(ready, 0);
  struct Setting {
    const char* module;
    const char* name;
    float low, high;
  };
  const Setting settings[] = {{"Delay1", "LDel", 1, 16},  {"Delay1", "CDel", 1, 16},
                              {"Delay1", "FeedB", 0, 95}, {"Delay1", "LP", 0, 100},
                              {"Delay1", "HP", 0, 100},   {"Delay1", "Wow", 0, 100},
                              {"Scope1", "Mode", 0, 1},   {"Scope1", "frq", -8, 2},
                              {"Scope1", "Inp", 0, 3},    {"Scope1", "scl", -2, 3}};
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> badBytes{0}, fetches{0};

  std::thread audio([&] {
    f.render(48000, 128);
    // On until the editor has read a display (its thread may get a core only late).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fetches.load() == 0 && std::chrono::steady_clock::now() < deadline) f.render(128, 128);
    done.store(true);
  });
  std::thread host([&] {
    for (std::int32_t round = 0; !done.load(); ++round) {
      for (const Setting& s : settings) {
        const float value = s.low + (s.high - s.low) * float((round * 7) % 11) / 10.f;
        engine.setParameterValue(engine.getParameterID(s.module, s.name), value, false);
      }
      f.note(round % 2 ? 0x80 : 0x90, 48 + round % 24, 100);
      // The modules' own resets may come from any thread (the engine's reset may not overlap
      // a render).
      if (round % 16 == 15) {
        engine.findModule("Delay1")->reset();
        engine.findModule("Scope1")->reset();
      }
      std::this_thread::yield();
    }
  });
  std::thread editor([&] {
    while (!done.load()) {
      if (engine.getParameterValue(ready, false) < 0.5f) {
        std::this_thread::yield();
        continue;
      }
      const auto* bytes = static_cast<std::uint8_t*>(engine.getParameterValueComplex(plot));
      if (!bytes) continue;
      ++fetches;
      for (int i = 0; i < 1536; ++i)
        if (std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(bytes[i]))
                .load(std::memory_order_relaxed) > 254)
          ++badBytes;
    }
  });
  audio.join();
  host.join();
  editor.join();

  EXPECT_EQ(badBytes.load(), 0);
  EXPECT_GT(fetches.load(), 0);
  for (std::size_t i = 0; i < f.left.size(); ++i) {
    ASSERT_TRUE(std::isfinite(f.left[i])) << i;
    ASSERT_TRUE(std::isfinite(f.right[i])) << i;
  }
}

}  // namespace
