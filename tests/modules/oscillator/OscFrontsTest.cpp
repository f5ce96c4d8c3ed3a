// What the fronts do besides publishing records: the oscillators' correction of the phase
// modulation depth in old states, the lag's unsaved label, and the live-instance counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "OscTestEngine.h"

namespace osc_fronts_test_cpp {
namespace {

namespace {

using trx_test::OscFixture;
using Osc = Vendrak_ModOsc;

std::string stateText(trx_test::OscProduct& e) {
  std::int32_t length = 0;
  const AM_StateText state = e.getStateInfo(length, 0, nullptr);
  return std::string(state->data(), ::strnlen(state->data(), std::size_t(length)));
}

void replaceLine(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find("\n" + from + "\n");
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at + 1, from.size(), to);
}

// States up to revision 2402 applied the linear phase modulation ("lin 100Hz", "lin 1kHz") at
// half the depth: reading one halves "PMDpt" (at the product's 2x quality).
TEST(OscFronts, OldStatesHalveTheLinearPhaseModulationDepth) {
  struct Case {
    const char* revision;
    std::int32_t resolution;
    float depth;
  };
  const Case cases[] = {
      {"2402", 4, 40.f}, {"2402", 3, 40.f},
      {"1500", 3, 40.f}, {"2403", 4, 80.f},  // later states hold the depth they mean
      {"2669", 3, 80.f}, {"2402", 2, 80.f},  // "PM coarse" was never halved
  };
  for (const Case& c : cases) {
    OscFixture f;
    f.start(48000.f);
    trx_test::OscProduct& e = *f.engine;
    f.set(e.osc1, Osc::kPMRes, float(c.resolution));
    f.set(e.osc1, Osc::kPMDpt, 80.f);
    std::string text = stateText(e);
    replaceLine(text, "Rev=12001", std::string("Rev=") + c.revision);
    f.set(e.osc1, Osc::kPMDpt, 10.f);
    e.setStateInfo(text.c_str(), std::int32_t(text.size()), 0);
    EXPECT_FLOAT_EQ(e.getParameterValue(e.indexOf(e.osc1, Osc::kPMDpt), false), c.depth)
        << "revision " << c.revision << ", resolution " << c.resolution;
    // The second oscillator kept its own depth.
    EXPECT_FLOAT_EQ(e.getParameterValue(e.indexOf(e.osc2, Osc::kPMDpt), false), 0.f);
  }
}

TEST(OscFronts, TheLagsLabelIsNeverSaved) {
  OscFixture f;
  f.start(48000.f);
  const std::string text = stateText(*f.engine);
  const std::size_t lag = text.find("#cm=Lag1\n");
  ASSERT_NE(lag, std::string::npos);
  const std::size_t next = text.find("#cm=", lag + 1);
  const std::string section = text.substr(lag, next - lag);
  EXPECT_EQ(section, "#cm=Lag1\nInput=0\nInput2=0\nAttack=0.00\nRelease=0.00\n");
  EXPECT_NE(text.find("#cm=Osc1\n"), std::string::npos);
}

TEST(OscFronts, LiveCountsFollowConstructionAndDestruction) {
  const std::int32_t blocks = Vendrak_Osc::liveCount();
  const std::int32_t oscillators = Vendrak_ModOsc::liveCount();
  const std::int32_t lags = Vendrak_Lag::liveCount();
  const std::int32_t sequencers = Vendrak_Sequencer::liveCount();
  {
    OscFixture f;
    f.start(48000.f);
    EXPECT_EQ(Vendrak_Osc::liveCount(), blocks + 1);
    EXPECT_EQ(Vendrak_ModOsc::liveCount(), oscillators + 2);
    EXPECT_EQ(Vendrak_Lag::liveCount(), lags + 1);
    EXPECT_EQ(Vendrak_Sequencer::liveCount(), sequencers + 1);
  }
  EXPECT_EQ(Vendrak_Osc::liveCount(), blocks);
  EXPECT_EQ(Vendrak_ModOsc::liveCount(), oscillators);
  EXPECT_EQ(Vendrak_Lag::liveCount(), lags);
  EXPECT_EQ(Vendrak_Sequencer::liveCount(), sequencers);
}

}  // namespace

}  // namespace
}  // namespace osc_fronts_test_cpp
