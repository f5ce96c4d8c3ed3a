// The instrument itself through the AAX wrapper and the test host: its description, its chunk,
// and its sound from the first block the same as its engine rendered directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AAXTestHost.h"
#include "AM_TimerService.h"
#include "TempDataFolder.h"
#include "Trommelux_AudioMan.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

using trx_test::AAXHost;
using trx_test::AAXInstance;

AM_AudioMan* makeProductEngine(std::uint32_t pluginId) { return new Trommelux_AudioMan(pluginId); }

struct ProductAAXEnvironment {
  ProductAAXEnvironment() {
    AM_Platform::installTimerService(&timers);
    Trommelux::installDefinitionTable();
    AM_AAX_Parameters::setEngineFactory(&makeProductEngine);
  }
  ~ProductAAXEnvironment() {
    AM_AAX_Parameters::setEngineFactory(nullptr);
    AM_Platform::installTimerService(nullptr);
    AM_STD::RealtimeLog::shared().drain();
  }
  trx_test::TempDataFolder folder{"Trommelux"};
  AM_Platform::ManualTimerService timers;
};

constexpr std::uint32_t kKqTx = fourCharCode("KqTx");
constexpr std::uint32_t kKqMf = fourCharCode("KqMf");

TEST(AAXProduct, DescriptionAndChunkOfTheInstrument) {
  ProductAAXEnvironment env;
  AAXHost host;
  ASSERT_EQ(host.collection.effects().size(), 1u);
  EXPECT_EQ(host.collection.effects()[0].first, "com.Qorv.Trommelux.aax.effect.id");
  EXPECT_EQ(host.collection.manufacturerName(), "Qorv");
  EXPECT_EQ(host.collection.packageNames(), std::vector<std::string>{"Trommelux"});
  const AAX_EffectDescriptor& effect = *host.collection.effects()[0].second;
  EXPECT_EQ(effect.categories(), std::vector<std::uint32_t>{AAX_CATEGORY_SOFTWARE_GENERATOR});
  const std::int32_t stems[] = {AAX_STEM_FORMAT_MONO, AAX_STEM_FORMAT_STEREO};
  for (std::size_t k = 0; k < 2; ++k) {
    const AAX_PropertyMap& p = effect.components()[k].processProcs().at(0).properties;
    std::int32_t manufacturer = 0, product = 0, native = 0;
    ASSERT_TRUE(p.GetProperty(AAX_PROPERTY_MANUFACTURER_ID, &manufacturer));
    ASSERT_TRUE(p.GetProperty(AAX_PROPERTY_PRODUCT_ID, &product));
    ASSERT_TRUE(p.GetProperty(AAX_PROPERTY_PLUGIN_ID_NATIVE, &native));
    EXPECT_EQ(std::uint32_t(manufacturer), kKqMf);
    EXPECT_EQ(std::uint32_t(product), kKqTx);
    EXPECT_EQ(std::uint32_t(native), kKqTx + std::uint32_t(stems[k]) * 8u);
  }

  AAXInstance aax(host, 0, 1);
  ASSERT_EQ(aax.initResult, AAX_SUCCESS);
  const std::vector<std::uint8_t> record = aax.chunk(1);
  std::uint32_t codes[4];
  std::memcpy(codes, record.data() + 8, sizeof codes);
  EXPECT_EQ(codes[0], kKqMf);
  EXPECT_EQ(codes[1], kKqTx);
  EXPECT_EQ(codes[2], kKqTx);
  EXPECT_EQ(codes[3], fourCharCode("Qorv"));
  EXPECT_EQ(std::memcmp(record.data() + 56, "#AM=Trommelux", 13), 0);
  EXPECT_EQ(aax.setChunk(record), AAX_SUCCESS);
  EXPECT_TRUE(aax.compareChunk(record));
  EXPECT_EQ(aax.chunk(1), record);
}

// A note from the first block: heard, and the same samples as the engine rendered directly.
TEST(AAXProduct, TheInstrumentSoundsAsItsEngineRenderedDirectly) {
  const std::vector<trx_test::Note> notes = {{0, 0x90, 57, 110, 0}, {3, 0x90, 64, 90, 17},
                                             {6, 0x80, 57, 0, 5}};
  for (std::int32_t frames : {64, 100}) {
    ProductAAXEnvironment env;
    AAXHost host;
    std::vector<float> wantRight;
    const std::vector<float> wantLeft = trx_test::renderDirectly(
        &makeProductEngine, kKqTx, 2, notes, 12, frames, &wantRight);
    AAXInstance aax(host, 0, 1);
    aax.play(notes, 12, frames);
    double energy = 0.0;
    for (float v : aax.left) energy += double(v) * v;
    EXPECT_GT(energy, 0.01) << frames;
    EXPECT_EQ(aax.left, wantLeft) << frames;
    EXPECT_EQ(aax.right, wantRight) << frames;
  }
}

}  // namespace
