// The AAX wrapper as a host drives it from several threads at once: the audio thread renders
// through the render callback, the host thread moves parameters, asks for coefficients and
// chunks, the editor thread reads and writes custom data, and the engine's timer thread reports.
// Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "AAXTestHost.h"

namespace {

using trx_test::AAXEnvironment;
using trx_test::AAXHost;
using trx_test::AAXInstance;

TEST(AAXThreads, RenderHostAndEditorCallsMeet) {
  AAXEnvironment env(trx_test::aaxDefinitionTable(), true);
  AAXHost host;
  AAXInstance aax(host, 0, 1);
  AM_AAX_Parameters& effect = *aax.aax;
  trx_test::AAXTestProduct& engine = aax.product();
  const std::string balance =
      AM_AAX_Parameters::makeAAXParamID(engine.getAutomatableIndex(engine.aaxIndex(0)));
  const std::string refresh =
      AM_AAX_Parameters::makeAAXParamID(engine.getAutomatableIndex(engine.aaxIndex(1)));

  std::atomic<bool> stop{false};
  std::atomic<std::int32_t> chunks{0};
  std::thread hostThread([&] {
    for (std::int32_t k = 0; k < 200; ++k) {
      effect.UpdateParameterNormalizedValue(balance.c_str(), (k % 10) * 0.1);
      effect.UpdateParameterNormalizedValue(refresh.c_str(), (k % 4) / 3.0);
      effect.UpdateParameterNormalizedValue("MasterBypassID", (k / 50) % 2);
      effect.GenerateCoefficients();
      if (k % 20 == 0) {
        std::uint32_t size = 0;
        effect.GetChunkSize(AAX_fourCharCode("Qorv"), &size);
        std::vector<std::uint8_t> record(AAX_CHUNK_HEADER_BYTES + size);
        if (effect.GetChunk(AAX_fourCharCode("Qorv"),
                            reinterpret_cast<AAX_ChunkRecord*>(record.data()),
                            std::uint32_t(record.size())) == AAX_SUCCESS &&
            effect.SetChunk(AAX_fourCharCode("Qorv"),
                            reinterpret_cast<const AAX_ChunkRecord*>(record.data()),
                            std::uint32_t(record.size())) == AAX_SUCCESS)
          chunks.fetch_add(1);
      }
    }
  });
  std::thread editorThread([&] {
    std::vector<std::uint8_t> buffer(1 << 20);
    while (!stop.load()) {
      std::int32_t query = std::int32_t(AM_AAX_Parameters::k_ParamInfoList);
      std::uint32_t written = 0;
      effect.GetCustomData(AM_AAX_Parameters::k_PropertySize, 4, &query, &written);
      effect.GetCustomData(AM_AAX_Parameters::k_ParamInfoList, std::uint32_t(buffer.size()),
                           buffer.data(), &written);
      const float value = 0.25f;
      effect.SetCustomData(AAX_CTypeID(engine.aaxIndex(4)), 4, &value);
      float back = 0.f;
      effect.GetCustomData(AAX_CTypeID(engine.aaxIndex(0)), 4, &back, &written);
      std::this_thread::yield();
    }
  });
  // The audio thread: the host's render calls, with coefficients delivered between blocks.
  for (std::int32_t b = 0; b < 300; ++b) {
    if (b % 30 == 0) aax.midi({0x90, std::uint8_t(48 + b % 24), 100}, 3);
    aax.render(b % 3 == 0 ? 50 : 64);
  }
  hostThread.join();
  stop.store(true);
  editorThread.join();

  EXPECT_EQ(chunks.load(), 10);
  for (float v : aax.left) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(aax.automation.count(), 0u);
}

}  // namespace

// An editor's link that counts the notices it got; deleted right after it unregistered.
struct CountingLink : AM_AAX_EditorLink {
  void noteParameterChanged(std::int32_t) override { parameters.fetch_add(1); }
  void notePresetChanged() override { presets.fetch_add(1); }
  std::atomic<std::int32_t> parameters{0}, presets{0};
};

TEST(AAXThreads, AnEditorDeletedRightAfterItUnregisteredGetsNoNoticeInFlight) {
  AAXEnvironment env(trx_test::aaxDefinitionTable(), true);
  AAXHost host;
  AAXInstance aax(host, 0, 1);
  AM_AAX_Parameters& effect = *aax.aax;
  const auto internal = std::uint32_t(aax.product().aaxIndex(4));  // not automatable

  std::atomic<bool> stop{false};
  std::atomic<std::int32_t> notices{0};
  std::thread engineThread([&] {
    while (!stop.load()) {
      AM_AAX_Parameters::hostCallback(AM_AudioMan::kNotifyParameter, internal, &effect);
      notices.fetch_add(1);
    }
  });
  std::int32_t reached = 0;
  for (std::int32_t k = 0; k < 300; ++k) {
    auto link = std::make_unique<CountingLink>();
    ASSERT_EQ(effect.SetCustomData(AM_AAX_Parameters::k_ViewInterface, sizeof(void*),
                                   static_cast<AM_AAX_EditorLink*>(link.get())),
              AAX_SUCCESS);
    // Open until a notice came, or briefly; the first one until a notice came (the engine's
    // thread may wait long for a core), so that notices are known to reach the links.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (std::int32_t spin = 0;
         link->parameters.load() == 0 &&
         (k == 0 ? std::chrono::steady_clock::now() < deadline : spin < 1000);
         ++spin)
      std::this_thread::yield();
    reached += link->parameters.load() > 0 ? 1 : 0;
    ASSERT_EQ(effect.SetCustomData(AM_AAX_Parameters::k_ViewInterface, 0, nullptr), AAX_SUCCESS);
    link.reset();  // ASan and TSan see any notice that still reaches it
  }
  stop.store(true);
  engineThread.join();
  EXPECT_GT(notices.load(), 0);
  EXPECT_GT(reached, 0);
}
