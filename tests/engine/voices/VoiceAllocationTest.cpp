// Voice allocation and stealing, replayed from note scripts. Each script runs in chunks of 64
// frames; the gate events the voice circuit sends are logged as "chunk:v<voice><what>" with
// "+key" a gate on, "=key" a gate on without restart, "-" a gate off and "x" a fast release.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "AM_VoiceCircuit.h"
#include "VoiceTestSupport.h"

namespace voice_allocation_test_cpp {
namespace {

using trx_test::VoiceEngine;
using VCP = AM_VoiceCircuitParameters;

namespace {

struct Settings {
  std::int32_t voices = 2;  // "many"
  std::int32_t stack = 1;
  std::int32_t mode = 0;  // poly
  std::int32_t priority = 0;
  std::int32_t continuousEnv = 0;
  // With a mode list "poly", "mono", "legato", "poly2": "Mode" 3 plays poly2.
  bool modeList = false;
};

struct Scenario {
  const char* name;
  Settings settings;
  // Tokens, each at the current chunk: "on60" (velocity 100), "on60/80" (velocity 80),
  // "off60", "ped+", "ped-", "@f<frame>" (the following events at this frame of the chunk),
  // "w<n>" (render n chunks).
  const char* script;
  const char* gates;
};

// Plays a script and answers the gate log.
std::string play(VoiceEngine& engine, const Settings& s, const std::string& script) {
  engine.setVoiceParameter(VCP::kVoices, float(s.voices));
  engine.setVoiceParameter(VCP::kVoiceStack, float(s.stack));
  engine.setVoiceParameter(VCP::kMode, float(s.mode));
  engine.setVoiceParameter(VCP::kPriority, float(s.priority));
  engine.setVoiceParameter(VCP::kContinuousEnv, float(s.continuousEnv));
  engine.setVoiceParameter(VCP::kDrift, 0.f);
  engine.renderChunks(1);  // the settings are taken over
  engine.recorder()->events.clear();
  std::istringstream tokens(script);
  std::string token;
  std::int64_t frameInChunk = 0;
  auto now = [&] { return engine.chunkIndex() * 64 + frameInChunk; };
  while (tokens >> token) {
    if (token.rfind("on", 0) == 0) {
      std::int32_t key = 0;
      std::int32_t velocity = 100;
      if (const auto slash = token.find('/'); slash != std::string::npos) {
        key = std::stoi(token.substr(2, slash - 2));
        velocity = std::stoi(token.substr(slash + 1));
      } else {
        key = std::stoi(token.substr(2));
      }
      engine.noteOn(now(), key, velocity);
    } else if (token.rfind("off", 0) == 0) {
      engine.noteOff(now(), std::stoi(token.substr(3)));
    } else if (token == "ped+" || token == "ped-") {
      engine.pedal(now(), token == "ped+");
    } else if (token[0] == '@') {
      frameInChunk = std::stoi(token.substr(2));
    } else if (token[0] == 'w') {
      engine.renderChunks(std::stoi(token.substr(1)));
      frameInChunk = 0;
    } else {
      ADD_FAILURE() << "unknown token " << token;
    }
  }
  return engine.recorder()->log();
}

const Scenario kScenarios[] = {
    {"a voice per key while voices are free",
     {},
     "on60 w1 on64 w1 off60 w1 on67 w1",
     "1:v0+60 2:v1+64 3:v0- 4:v2+67"},
    {"ninth key steals the nearest",
     {},
     "on60 on62 on64 on65 on67 on69 on71 on72 w1 on74 w10",
     "1:v0+60 1:v1+62 1:v2+64 1:v3+65 1:v4+67 1:v5+69 1:v6+71 1:v7+72 2:v7x 9:v7+74"},
    {"equal distance takes the first found",
     {},
     "on60 on62 on64 on65 on67 on69 on71 on73 w1 on72 w10",
     "1:v0+60 1:v1+62 1:v2+64 1:v3+65 1:v4+67 1:v5+69 1:v6+71 1:v7+73 2:v6x 9:v6+72"},
    {"a key played twice gives up its older voice",
     {},
     "on60 w1 on62 on64 on65 on67 on69 on71 on60 w1 on74 w10",
     "1:v0+60 2:v1+62 2:v2+64 2:v3+65 2:v4+67 2:v5+69 2:v6+71 2:v7+60 3:v0x 10:v0+74"},
    {"few voices: the nearest of the sounding ones is released",
     {0, 1, 0, 0, 0},
     "on60 w1 on67 w1 on64 w10",
     "1:v0+60 2:v1+67 3:v1x 3:v2+64"},
    {"stack 2 takes two voices per note",
     {2, 2, 0, 0, 0},
     "on60 w1 on64 w1",
     "1:v0+60 1:v1+60 2:v2+64 2:v3+64"},
    {"mono, last: releasing the newer key brings back the held one",
     {2, 1, 1, 0, 0},
     "on60/80 w1 on64/120 w1 off64 w2",
     "1:v0+60 2:v0x 2:v1+64 3:v1x 3:v2+60"},
    {"mono, lowest: a higher key is ignored, a lower one sounds",
     {2, 1, 1, 1, 0},
     "on60 w1 on64 w1 on57 w1",
     "1:v0+60 3:v0x 3:v1+57"},
    {"mono, highest: a lower key is ignored",
     {2, 1, 1, 2, 0},
     "on60 w1 on57 w1 on64 w1",
     "1:v0+60 3:v0x 3:v1+64"},
    {"legato: the second key continues the voice without a gate",
     {2, 1, 2, 0, 0},
     "on60 w1 on64 w1 off64 w1 off60 w1",
     "1:v0+60 4:v0-"},
    {"continuous envelope: a new note on a sounding voice starts at once",
     {0, 1, 0, 0, 1},
     "on60 on64 w1 on67 w1",
     "1:v0+60 1:v1+64 2:v1=67"},
    {"poly2 takes the newest released voice",
     {2, 1, 3, 0, 0, true},
     "on60 w1 off60 w1 on64 w10",
     "1:v0+60 2:v0- 3:v0x 10:v0+64"},
    {"poly takes the oldest idle voice instead",
     {2, 1, 0, 0, 0},
     "on60 w1 off60 w1 on64 w10",
     "1:v0+60 2:v0- 3:v1+64"},
    {"a note-off before the start releases four units after it",
     {},
     "@f40 on60 @f56 off60 w2",
     "1:v0+60 2:v0-"},
};

// Test listings show the scenario's description rather than its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << '"' << scenario.name << '"'; }

}  // namespace

class VoiceAllocationScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(VoiceAllocationScenario, GateLog) {
  const Scenario& scenario = GetParam();
  VoiceEngine engine;
  if (scenario.settings.modeList) {
    const ValueName modes[4] = {{"poly"}, {"mono"}, {"legato"}, {"poly2"}};
    engine.voices()->setModeNames(modes, 4);
  }
  engine.start();
  EXPECT_EQ(play(engine, scenario.settings, scenario.script), scenario.gates) << scenario.name;
}

// Named by position: the default name would print the record's bytes, pointers included, which
// differ from run to run.
INSTANTIATE_TEST_SUITE_P(Scripts, VoiceAllocationScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return "Scenario" + std::to_string(info.index);
                         });

// Random sessions of a player: notes on and off (also repeated presses of a held key), the
// sustain pedal, and changes of mode, priority and voice count while playing. When every key and
// the pedal are let go, no voice may keep playing.
TEST(VoiceSessions, RandomSessionsEndWithNoVoiceLeft) {
  const char* modes[] = {"poly", "mono", "legato", "duo"};
  const char* priorities[] = {"last", "lowest", "highest"};
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](std::int32_t n) { return std::int32_t(random() % std::uint32_t(n)); };
    trx_test::VoiceEngine engine;
    engine.start(seed % 3 == 0 ? 192000.f : 48000.f);
    auto named = [&](std::int32_t own, const char* name) {
      const std::int32_t index =
          engine.indexOf(engine.voices(), engine.voices()->ownParameterBase() + own);
      engine.setVoiceParameter(own, engine.getValueForValueString(index, name, false));
    };
    std::int32_t held[128] = {};
    bool pedal = false;
    std::string script;
    for (std::int32_t step = 0; step < 300; ++step) {
      const std::int64_t at = engine.chunkIndex() * 64 + pick(64);
      const std::int32_t what = pick(20);
      if (what < 8) {
        const std::int32_t key = 48 + pick(24);
        engine.noteOn(at, key, 1 + pick(127));
        ++held[key];
        script += " +" + std::to_string(key);
      } else if (what < 16) {
        std::int32_t key = 48 + pick(24);
        for (std::int32_t k = 0; k < 24 && held[key] == 0; ++k) key = 48 + (key - 47) % 24;
        if (held[key] == 0) continue;
        engine.noteOff(at, key);
        --held[key];
        script += " -" + std::to_string(key);
      } else if (what < 18) {
        pedal = !pedal;
        engine.pedal(at, pedal);
        script += pedal ? " P" : " p";
      } else if (what < 19) {
        const char* mode = modes[pick(4)];
        named(VCP::kMode, mode);
        script += std::string(" ") + mode;
      } else {
        const char* priority = priorities[pick(3)];
        named(VCP::kPriority, priority);
        engine.setVoiceParameter(VCP::kVoices, float(pick(3)));
        script += std::string(" ") + priority;
      }
      engine.renderChunks(1 + pick(3));
    }
    // The player lets go of everything.
    const std::int64_t end = engine.chunkIndex() * 64;
    for (std::int32_t key = 0; key < 128; ++key)
      for (; held[key] > 0; --held[key]) engine.noteOff(end, key);
    if (pedal) engine.pedal(end, false);
    engine.renderChunks(4000);
    AM_VoiceCircuit& vc = *engine.voices();
    for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v) {
      EXPECT_NE(vc.voice(v).state, voiceData::noteOn)
          << "seed " << seed << ", voice " << v << ":" << script;
      EXPECT_NE(vc.voice(v).state, voiceData::noteOnPending) << "seed " << seed << ", voice " << v;
    }
    EXPECT_LT(trx_test::peak(engine.left, engine.left.size() - 4096, engine.left.size()), 1e-4)
        << "seed " << seed << ":" << script;
    EXPECT_TRUE(trx_test::clean(engine.left)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace voice_allocation_test_cpp
