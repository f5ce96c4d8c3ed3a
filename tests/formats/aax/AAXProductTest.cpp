// The instrument itself through the AAX wrapper and the test host: its description, its chunk,
// and its sound from the first block the same as its engine rendered directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AAXTestHost.h"
#include "AM_TimerService.h"
#include "TempDataFolder.h"
#include "Trommelux_AudioMan.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace aax_product_test_cpp {
namespace {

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
  const std::vector<trx_test::Note> notes = {
      {0, 0x90, 57, 110, 0}, {3, 0x90, 64, 90, 17}, {6, 0x80, 57, 0, 5}};
  for (std::int32_t frames : {64, 100}) {
    ProductAAXEnvironment env;
    AAXHost host;
    std::vector<float> wantRight;
    const std::vector<float> wantLeft =
        trx_test::renderDirectly(&makeProductEngine, kKqTx, 2, notes, 12, frames, &wantRight);
    AAXInstance aax(host, 0, 1);
    aax.play(notes, 12, frames);
    double energy = 0.0;
    for (float v : aax.left) energy += double(v) * v;
    EXPECT_GT(energy, 0.01) << frames;
    EXPECT_EQ(aax.left, wantLeft) << frames;
    EXPECT_EQ(aax.right, wantRight) << frames;
  }
}

double peakOf(const std::vector<float>& v) {
  double p = 0.0;
  for (float x : v) p = std::max(p, double(std::fabs(x)));
  return p;
}

bool allFinite(const std::vector<float>& v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// A block of non-finite inputs or parameter values while a note plays: the output stays finite
// and the next note sounds (the instrument has no input bus, so its effects never see the input).
TEST(AAXProduct, NonFiniteInputsAndValuesDoNotSilenceTheInstrument) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float input;
    double value;  // given to every engine parameter; 0.5 when the case poisons only the input
  };
  const Case cases[] = {{"NaN input", nan, 0.5},
                        {"infinite input", inf, 0.5},
                        {"negative infinite input", -inf, 0.5},
                        {"NaN values", 0.f, double(nan)},
                        {"infinite values", 0.f, double(inf)}};
  for (const Case& c : cases) {
    ProductAAXEnvironment env;
    AAXHost host;
    AAXInstance aax(host, 0, 1);
    aax.midi({0x90, 57, 100}, 0);
    for (int b = 0; b < 10; ++b) aax.render(256);
    if (c.value != 0.5) {
      AAX_ParameterManager& params = aax.effect_->parameterManager();
      for (std::int32_t p = 1; p < params.NumParameters(); ++p) {
        const double before = params.GetParameter(p)->GetNormalizedValue();
        EXPECT_EQ(aax.effect_->UpdateParameterNormalizedValue(
                      params.GetParameter(p)->Identifier().c_str(), c.value),
                  AAX_SUCCESS);
        EXPECT_EQ(params.GetParameter(p)->GetNormalizedValue(), before) << c.name << " " << p;
      }
    }
    aax.render(256, {std::vector<float>(256, c.input), std::vector<float>(256, c.input)});
    for (int b = 0; b < 20; ++b) aax.render(256);
    EXPECT_TRUE(allFinite(aax.left) && allFinite(aax.right)) << c.name;
    aax.left.clear();
    aax.midi({0x90, 60, 100}, 0);
    for (int b = 0; b < 20; ++b) aax.render(256);
    EXPECT_GT(peakOf(aax.left), 0.05) << c.name;
  }
}

// Quiet noise at the track's input, as a host feeds an instrument on an audio track.
std::vector<std::vector<float>> inputNoise(std::int32_t frames, std::uint32_t& seed) {
  std::vector<std::vector<float>> in(2, std::vector<float>(std::size_t(frames)));
  for (auto& channel : in)
    for (float& x : channel) {
      seed = seed * 1664525u + 1013904223u;
      x = (float(seed >> 8) / float(1u << 24) - 0.5f) * 0.02f;
    }
  return in;
}

// The instrument renders from MIDI alone: with noise at the input it falls silent once every
// note is released, and a reset while keys are held leaves nothing of them, the output equal to
// a fresh instance's.
TEST(AAXProduct, TheInstrumentIgnoresTheTracksInput) {
  ProductAAXEnvironment env;
  AAXHost host;
  std::uint32_t seed = 7;
  {
    AAXInstance aax(host, 0, 1);
    for (std::uint8_t key : {48, 55, 60}) aax.midi({0x90, key, 120}, 0);
    for (int b = 0; b < 20; ++b) aax.render(256, inputNoise(256, seed));
    for (std::uint8_t ch = 0; ch < 16; ++ch) aax.midi({std::uint8_t(0xB0 | ch), 123, 0}, 255);
    for (std::uint8_t key : {48, 55, 60}) aax.midi({0x80, key, 0}, 0);
    // 8 s is well beyond the default sound's release and delay tail.
    for (int b = 0; b < 48000 * 8 / 256; ++b) aax.render(256, inputNoise(256, seed));
    aax.left.clear();
    aax.right.clear();
    for (int b = 0; b < 20; ++b) aax.render(256, inputNoise(256, seed));
    EXPECT_LT(std::max(peakOf(aax.left), peakOf(aax.right)), 1e-5);
  }
  AAXInstance fresh(host, 0, 1);
  AAXInstance used(host, 0, 1);
  used.midi({0x90, 48, 120}, 0);
  used.midi({0x90, 55, 120}, 0);
  for (int b = 0; b < 20; ++b) used.render(256, inputNoise(256, seed));
  ASSERT_EQ(used.resetFieldData(), AAX_SUCCESS);
  used.left.clear();
  used.right.clear();
  for (AAXInstance* aax : {&fresh, &used}) {
    aax->midi({0x90, 60, 100}, 0);
    for (int b = 0; b < 30; ++b) aax->render(256, inputNoise(256, seed));
  }
  EXPECT_GT(peakOf(fresh.left), 0.05);
  EXPECT_EQ(used.left, fresh.left);
  EXPECT_EQ(used.right, fresh.right);
}

}  // namespace

}  // namespace
}  // namespace aax_product_test_cpp
