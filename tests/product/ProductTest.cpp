// The instrument's engine as a wrapper builds it: its identity and definition table, its module
// graph, the adjusted parameter records, the built-in default sound and an unknown plug-in id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AM_AudioObject.h"
#include "AM_DebugLog.h"
#include "AM_FolderService.h"
#include "AM_ModMapper.h"
#include "AM_PluginDefinition.h"
#include "DefaultStateMaker.h"
#include "LockWatch.h"
#include "LogCapture.h"
#include "ProductFixture.h"
#include "Trommelux_DefaultStateLayout.h"

namespace product_test_cpp {
namespace {

namespace {

using trx_test::ProductFixture;

// "name [children]" of a subtree, depth first.
std::string tree(AM_Tree* node) {
  std::string out;
  for (; node; node = node->nextSibling()) {
    if (!out.empty()) out += ", ";
    out += node->getName();
    if (node->firstChild()) out += " [" + tree(node->firstChild()) + "]";
  }
  return out;
}

float peak(const std::vector<float>& v, std::size_t from = 0) {
  float m = 0.f;
  for (std::size_t i = from; i < v.size(); ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

TEST(ProductEngine, IdentityAndDefinitionTable) {
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start();
  const ProcessDescription& d = engine.getProcessDescription();
  EXPECT_STREQ(d.displayName, "Trommelux 1.0.2");
  EXPECT_STREQ(d.productName, "Trommelux");
  EXPECT_STREQ(d.componentName, "Trommelux");
  EXPECT_STREQ(d.maker, "Qorv");
  EXPECT_EQ(d.versionCode, 65538);
  EXPECT_EQ(d.inputBusses, 0);
  EXPECT_EQ(d.outputBusses, 1);
  EXPECT_EQ(d.channelsPerBus, 2);
  EXPECT_EQ(d.instrument, 1);

  // The id's bytes in memory read "xTqK".
  EXPECT_EQ(std::memcmp(&Trommelux::definitionTable()[0].pluginId, "xTqK", 4), 0);
  ASSERT_STREQ(getPlugName(0), "Trommelux");
  for (std::int32_t i = 1; i < AM_PluginDefinitions::kRows; ++i) EXPECT_EQ(getPlugName(i), nullptr);
  EXPECT_EQ(getPlugName(32), nullptr);

  // The 512-byte table of the product.
  const std::uint8_t* table = engine.getProductTable();
  ASSERT_NE(table, nullptr);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(table[i], 0xFF);

  // A second engine counts in the same instance record.
  const std::int32_t before = engine.getInstanceCount();
  {
    Trommelux_AudioMan second;
    EXPECT_EQ(engine.getInstanceCount(), before + 1);
    EXPECT_EQ(Trommelux_AudioMan::liveCount(), 2);
  }
  EXPECT_EQ(engine.getInstanceCount(), before);
  EXPECT_EQ(Trommelux_AudioMan::liveCount(), 1);
}

TEST(ProductEngine, ModuleTreeInProcessOrder) {
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start();
  EXPECT_EQ(tree(engine.getRootModule()),
            "main: Main Output [PCore: Core [iCom], VCC: VoiceCircuit [ENV1: Env1, ENV2: Env2, "
            "LFO1: LFO1, MMap1: MMap1, PhsIV: Trommelux [Osc1: Oscillator1, Osc2: Oscillator2, "
            "Multi1: Multiple1, Multi2: Multiple2, Filt1: Filter1, Lag1: Lag1], "
            "VCA1: VoiceMix1, VCA2: VoiceMix2], Seq1: Sequencer1, Scope1: Scope1, Delay1: Delay]");
  // Module ids follow the process order.
  std::int32_t previous = -1;
  for (const char* id : {"VCC", "ENV1", "ENV2", "LFO1", "MMap1", "PhsIV", "Osc1", "Osc2", "Multi1",
                         "Multi2", "Filt1", "Lag1", "VCA1", "VCA2", "Seq1", "Scope1", "Delay1"}) {
    AM_AudioObject* module = engine.findModule(id);
    ASSERT_NE(module, nullptr) << id;
    EXPECT_GT(module->getModuleId(), previous) << id;
    previous = module->getModuleId();
  }
  EXPECT_EQ(engine.findModule("Delay1")->getChannelCount(), 2);
  EXPECT_EQ(engine.findModule("Delay1")->ownParameterCount(), 11);
  EXPECT_EQ(engine.findModule("Scope1")->ownParameterCount(), 10);
  EXPECT_TRUE(engine.findModule("Delay1")->typeFlags() & AM_AudioObject::k_typeBypassable);
  EXPECT_GE(engine.getParameterID("main", "#Delay1"), -1);  // the bypass switch may be named so
}

TEST(ProductEngine, AdjustedParameterRecords) {
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start();
  const ParameterInfo* voices = engine.findParameter("VCC", "Voices");
  ASSERT_NE(voices, nullptr);
  EXPECT_EQ(voices->defaultValue, 2.f);
  EXPECT_EQ(engine.findParameter("VCC", "MuCore")->maxValue, 0.f);
  struct Pin {
    const char* parameter;
    const char* source;
  };
  for (const Pin& pin : {Pin{"StkSrc", "StackVoice"}, Pin{"AltSrc", "Alternate"},
                         Pin{"RandSrc", "Random"}, Pin{"MM1Src", "MMap1"}}) {
    const ParameterInfo* r = engine.findParameter("PhsIV", pin.parameter);
    ASSERT_NE(r, nullptr) << pin.parameter;
    const auto index = float(engine.getModSourceIndex(pin.source));
    EXPECT_GT(index, 0.f) << pin.source;
    EXPECT_EQ(r->minValue, index) << pin.parameter;
    EXPECT_EQ(r->maxValue, index) << pin.parameter;
    EXPECT_EQ(r->defaultValue, index) << pin.parameter;
  }
  const auto cv2 = float(engine.getModSourceIndex("CV2"));
  EXPECT_EQ(engine.findParameter("LFO1", "DMS1")->maxValue, cv2);
  EXPECT_EQ(engine.findParameter("LFO1", "FMS1")->maxValue, cv2);
  EXPECT_EQ(engine.findParameter("MMap1", "MSrc")->maxValue, cv2);
  EXPECT_EQ(engine.findParameter("ENV2", "LMSrc")->maxValue, cv2);
  EXPECT_STREQ(engine.findParameter("VCA1", "PanDpt")->longName, "Pan/Mod");
  EXPECT_STREQ(engine.findParameter("VCA2", "PanDpt")->longName, "Pan/Mod");
  EXPECT_TRUE(engine.findParameter("Delay1", "Difus")->flags & k_internal ||
              engine.findParameter("Delay1", "Difus")->publishedIndex < 0);
  EXPECT_TRUE(engine.findParameter("Scope1", "frq")->flags & k_noMidiLearn);
  EXPECT_TRUE(engine.findParameter("Multi1", "InRM")->flags & k_automatable);
}

TEST(ProductEngine, DefaultStateLoadsAndWritesBackTheSameText) {
  ProductFixture f;
  trx_test::LogCapture log;
  Trommelux_AudioMan& engine = f.start();
  // Values of the default sound, the delay's hidden "Difus" at its default.
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.getParameterID("Delay1", "LDel"), false), 3.f);
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.getParameterID("Delay1", "RDel"), false), 4.1f);
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.getParameterID("Delay1", "Difus"), false), 0.f);
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.getParameterID("ENV2", "Sus"), false), 50.f);
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.getParameterID("VCC", "Trsp"), false), -12.f);
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.getParameterID("Scope1", "frq"), false), -4.f);

  const std::string_view builtIn = Trommelux::defaultStateText();
  ASSERT_NE(builtIn.find("#AM=Vendrak\n#Vers=10006\n#Endian=little\n"), std::string_view::npos);
  for (const char* absent : {"#cm=ENV3\n", "#cm=Osc4\n", "#cm=FXGrid\n", "#cm=Phase1\n"})
    EXPECT_NE(builtIn.find(absent), std::string_view::npos) << absent;
  EXPECT_EQ(builtIn.find("Difus"), std::string_view::npos);

  std::int32_t length = 0;
  const AM_StateText state = engine.getStateInfo(length, 0, nullptr);
  ASSERT_TRUE(state);
  const std::string written(state->data(), ::strnlen(state->data(), std::size_t(length)));
  EXPECT_EQ(written, TrommeluxDefaults::engineLayout(builtIn, "Trommelux"));
  EXPECT_FALSE(log.contains("Exception"));
}

TEST(ProductEngine, DefaultSoundPlaysAKey) {
  ProductFixture f;
  f.start(44100.f);
  f.render(2048);
  EXPECT_LT(peak(f.left), 1e-6f);  // silence before the first note
  f.note(0x90, 60, 100);
  f.render(44100);
  EXPECT_GT(peak(f.left, 2048), 0.01f);
  EXPECT_GT(peak(f.right, 2048), 0.01f);
  EXPECT_LT(peak(f.left), 4.f);
}

// The default sound at a sample rate with its echoes off, one key held for half a second: the
// attack (from the note-on until the sound first reaches half its held level) and the release
// (from the note-off until it is 60 dB below the level it had then), in milliseconds, with ENV1's
// "Atk" and "Rel" at the given values (negative: as the default sound has them).
struct EnvelopeTimes {
  double attackMs = 0.0, releaseMs = 0.0;
};

EnvelopeTimes envelopeTimes(float rate, float attack, float release) {
  const auto held = std::int64_t(rate / 2.f);
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start(rate);
  auto set = [&](const char* module, const char* name, float value) {
    const std::int32_t index = engine.getParameterID(module, name);
    EXPECT_GE(index, 0) << module << ":" << name;
    engine.setParameterValue(index, value, false);
  };
  set("Delay1", "SVol", 0.f);
  set("Delay1", "CVol", 0.f);
  if (attack >= 0.f) set("ENV1", "Atk", attack);
  if (release >= 0.f) set("ENV1", "Rel", release);
  f.render(4096);  // the values settle before the key
  const std::size_t on = f.left.size();
  f.note(0x90, 72, 100);
  f.render(held);
  const std::size_t off = f.left.size();
  f.note(0x80, 72, 0);
  f.render(held);
  // The level: the loudest sample of the 5 ms up to a frame (the key's period is under 4 ms).
  const auto window = std::size_t(rate * 0.005f);
  auto level = [&](std::size_t at) {
    float m = 0.f;
    for (std::size_t k = at >= window ? at - window : 0; k <= at; ++k)
      m = std::max(m, std::fabs(f.left[k]));
    return m;
  };
  const float heldLevel = level(off - 1);
  EXPECT_GT(heldLevel, 0.01f);
  EnvelopeTimes times;
  std::size_t k = on;
  while (k < off && level(k) < 0.5f * heldLevel) ++k;
  times.attackMs = double(k - on) * 1000.0 / rate;
  k = off;
  while (k < f.left.size() && level(k) > 0.001f * heldLevel) ++k;
  times.releaseMs = double(k - off) * 1000.0 / rate;
  return times;
}

TEST(ProductEngine, EnvelopeOneShapesTheDefaultSound) {
  // Both voice mixers take their amplitude from ENV1: its release (15) fades the key out in
  // about 70 ms at any rate, and its "Atk" and "Rel" are heard. (With the mixers on the gate,
  // the sound stopped in 40 ms whatever ENV1 said.)
  const EnvelopeTimes sound = envelopeTimes(48000.f, -1.f, -1.f);
  EXPECT_NEAR(sound.releaseMs, 70.0, 15.0);
  EXPECT_LT(sound.attackMs, 10.0);
  for (const float rate : {44100.f, 96000.f}) {
    const EnvelopeTimes at = envelopeTimes(rate, -1.f, -1.f);
    EXPECT_NEAR(at.releaseMs, sound.releaseMs, 0.1 * sound.releaseMs) << rate;
  }
  const EnvelopeTimes longRelease = envelopeTimes(48000.f, -1.f, 60.f);
  EXPECT_GT(longRelease.releaseMs, 4.0 * sound.releaseMs);
  const EnvelopeTimes slowAttack = envelopeTimes(48000.f, 60.f, -1.f);
  EXPECT_GT(slowAttack.attackMs, 100.0);
  EXPECT_GT(slowAttack.attackMs, 20.0 * sound.attackMs);
}

TEST(ProductEngine, UnknownPluginIdGivesAnEmptyGraphAndSilence) {
  ProductFixture f;
  trx_test::LogCapture log;
  Trommelux_AudioMan& engine = f.start(44100.f, fourCharCode("NoId"));
  EXPECT_TRUE(log.contains("ALERT! No plug-in definition for Plug-In ID 4E6F4964"));
  const ProcessDescription& d = engine.getProcessDescription();
  EXPECT_EQ(d.inputBusses, 1);
  EXPECT_EQ(d.outputBusses, 1);
  EXPECT_EQ(d.channelsPerBus, 2);
  EXPECT_EQ(engine.getProductTable(), nullptr);
  EXPECT_EQ(tree(engine.getRootModule()), "main: Main Output [PCore: Core [iCom]]");
  f.note(0x90, 60, 100);
  f.render(8192);
  EXPECT_EQ(peak(f.left), 0.f);
  EXPECT_EQ(peak(f.right), 0.f);
}

TEST(ProductEngine, MidiProgramChangesOnTheAudioThreadNeverWaitForALock) {
  if (!trx_test::LockWatch::available()) GTEST_SKIP() << "the thread sanitizer owns the lock calls";
  ProductFixture f;
  // Two programs of the instrument's own state with other values; the mapper's steps differ
  // between them (every program load sets them).
  std::vector<std::string> presets;
  {
    Trommelux_AudioMan& writer = f.start();
    for (const float sustain : {20.f, 80.f}) {
      writer.setParameterValue(writer.getParameterID("ENV2", "Sus"), sustain, false);
      writer.findModule("MMap1")->runCommand(AM_ModMapper::kCommandRandomize);
      std::int32_t length = 0;
      const AM_StateText state = writer.getStateInfo(length, 0, nullptr);
      presets.emplace_back(state->data(), ::strnlen(state->data(), std::size_t(length)));
    }
    f.engine.reset();
  }
  const auto folder = SFindDirectory(AM_STD::kFolderMidiPrograms, 0, "Qorv", "Trommelux", "",
                                     AM_STD::kCreateMissing);
  ASSERT_TRUE(folder);
  for (std::size_t k = 0; k < presets.size(); ++k)
    std::ofstream(*folder / ("P" + std::to_string(k) + ".qvp"), std::ios::binary) << presets[k];
  Trommelux_AudioMan& engine = f.start();  // builds the programs
  f.render(512);

  trx_test::LockWatch::reset();
  for (int k = 0; k < 10; ++k) {
    trx_test::LockWatch::Armed audioThread;
    // The thread marked as the wrappers mark their audio entries (MIDI before the render too).
    AM_STD::RealtimeThreadScope realtime;
    f.note(0xC0, k % 2, 0);
    f.render(256);
  }
  EXPECT_EQ(trx_test::LockWatch::count(), 0) << "waiting lock calls in 10 program changes";
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.getParameterID("ENV2", "Sus"), false), 80.f)
      << "the last program is loaded";
}

TEST(ProductEngine, AssignmentChangesReachTheFileBeforeTheInstanceEnds) {
  // Each change is made in an instance that ends at once, with no timer step between (the
  // fixture's timer only runs when ticked); the next instance reads the file the ended one left.
  ProductFixture f;
  const auto learnCommand = [&](const char* module, const char* parameter, std::int32_t code) {
    Trommelux_AudioMan& engine = *f.engine;
    const std::int32_t words[2] = {engine.getParameterID(module, parameter), code};
    engine.setParameterValueComplex(engine.getParameterID("PCore", "MidiC"), words, sizeof words);
  };
  const auto intercom = [&](const std::string& text) {
    Trommelux_AudioMan& engine = *f.engine;
    engine.setParameterValueComplex(engine.getParameterID("iCom", "iMSG"), text.c_str(),
                                    std::int32_t(text.size() + 1));
  };
  // The file's assign lines up to their comments.
  const auto assignLines = [&] {
    std::vector<std::string> lines;
    std::istringstream text(f.folder.read("com.Qorv.Trommelux.midiassign.txt"));
    for (std::string line; std::getline(text, line);)
      if (line.find('=') != std::string::npos) lines.push_back(line.substr(0, line.find(" //")));
    return lines;
  };
  // What controllers 74 and 75 (at their top) do in a fresh instance: the parameters they move.
  const auto movedBy74And75 = [&] {
    Trommelux_AudioMan& engine = f.start();
    const std::int32_t release = engine.getParameterID("ENV1", "Rel");
    const std::int32_t attack = engine.getParameterID("ENV1", "Atk");
    const float releaseBefore = engine.getParameterValue(release, false);
    const float attackBefore = engine.getParameterValue(attack, false);
    f.note(0xB0, 74, 127);
    f.note(0xB0, 75, 127);
    f.render(256);
    std::string moved;
    if (engine.getParameterValue(release, false) != releaseBefore) moved += "Rel ";
    if (engine.getParameterValue(attack, false) != attackBefore) moved += "Atk ";
    return moved;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> lines;
    const char* moved;
  } steps[] = {
      {"controller 74 learnt on the release",
       [&] {
         learnCommand("ENV1", "Rel", 1);
         f.note(0xB0, 74, 64);
         f.render(256);
       },
       {"1:74=ENV1:Rel, normal, 0, Continuous7bit, No"},
       "Rel "},
      {"the table's row changed to controller 75 on the attack",
       [&] {
         intercom(
             "\\@Preferences\\#SINGLE_MIDI_ASSIGN_CHANGED\\+0->1:75=ENV1:Atk, normal, 0, "
             "Continuous7bit, No");
       },
       {"1:75=ENV1:Atk, normal, 0, Continuous7bit, No"},
       "Atk "},
      {"the attack unlearnt", [&] { learnCommand("ENV1", "Atk", 0); }, {}, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    f.start();
    f.render(256);
    step.change();
    f.engine.reset();
    EXPECT_EQ(assignLines(), step.lines);
    EXPECT_EQ(movedBy74And75(), step.moved);
    f.engine.reset();
  }
}

}  // namespace

namespace {

// One "name=value" line of the generator's input, with its module section.
struct InputLine {
  std::string module, name, value;
};

struct GeneratorInput {
  std::vector<std::string> sources;      // "#ms" lines: what a source selector's number names
  std::vector<std::string> listSources;  // "#mv" lines: the same for the voice mixers' "VCA"
  std::vector<InputLine> lines;
};

GeneratorInput readGeneratorInput() {
  GeneratorInput input;
  std::string module;
  std::istringstream text{std::string(TrommeluxDefaults::kValues)};
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("#ms=", 0) == 0) {
      input.sources.push_back(line.substr(4));
    } else if (line.rfind("#mv=", 0) == 0) {
      input.listSources.push_back(line.substr(4));
    } else if (line.rfind("#cm=", 0) == 0) {
      module = line.substr(4);
    } else if (!line.empty() && line[0] != '#' && line.find('=') != std::string::npos) {
      const std::size_t equals = line.find('=');
      input.lines.push_back({module, line.substr(0, equals), line.substr(equals + 1)});
    }
  }
  return input;
}

TEST(ProductDefaultState, EveryValueOfTheGeneratorInputIsInTheLoadedSound) {
  // The sound a new instance plays is the generator's input: each of its values, read back
  // from an engine that loaded the built-in text. A selector's number names an entry of the
  // input's own source lists, so it is compared by that name; numbers are held to the range
  // the engine gives the parameter.
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start();
  const GeneratorInput input = readGeneratorInput();
  ASSERT_FALSE(input.sources.empty());
  ASSERT_FALSE(input.listSources.empty());
  ASSERT_GT(input.lines.size(), 200u);
  std::int32_t compared = 0;
  for (const InputLine& line : input.lines) {
    const std::string where = line.module + ":" + line.name + "=" + line.value;
    const ParameterInfo* r = engine.findParameter(line.module.c_str(), line.name.c_str());
    EXPECT_NE(r, nullptr) << where << " names no parameter of the instrument";
    if (!r) continue;
    if (valueKind(r->valueType) == k_chunk)
      continue;  // a data chunk's number in the packed section
    const std::int32_t index = r->ParamID;
    if (r->flags & k_modSource) {
      const auto n = std::size_t(std::stoi(line.value));
      const std::vector<std::string>& names =
          (r->flags & k_sourceList) ? input.listSources : input.sources;
      ASSERT_LT(n, names.size()) << where;
      EXPECT_STREQ(engine.getValueString(index, false), names[n].c_str()) << where;
    } else {
      const float expected = std::clamp(std::stof(line.value), r->minValue, r->maxValue);
      EXPECT_FLOAT_EQ(engine.getParameterValue(index, false), expected) << where;
    }
    ++compared;
  }
  EXPECT_GT(compared, 200);
}

TEST(ProductDefaultState, EightKeysAtFullVelocityLeaveHeadroomAndStoredStatesKeepTheirLevel) {
  // The loudest way to play the default sound: eight keys at velocity 127 with eight voices,
  // held while its echoes pile up, then released. Its peak stays under -1 dBFS (it was +0.5).
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start(48000.f);
  float voices = 0.f;
  const std::int32_t voicesIndex = engine.getParameterID("VCC", "Voices");
  ASSERT_TRUE(engine.getValueForText(voicesIndex, "8", voices, false));
  engine.setParameterValue(voicesIndex, voices, false);
  for (const std::int32_t key : {48, 55, 60, 64, 67, 72, 76, 79}) f.note(0x90, key, 127);
  f.render(96000);
  for (const std::int32_t key : {48, 55, 60, 64, 67, 72, 76, 79}) f.note(0x80, key, 0);
  f.render(24000);
  EXPECT_LE(20.f * std::log10(std::max(peak(f.left), peak(f.right))), -1.f);

  // The headroom comes from the default sound's output level; a stored state that does not
  // name the output level still loads at the parameter's own 100 %.
  const std::int32_t output = engine.getParameterID("main", "CcOp");
  EXPECT_LT(engine.getParameterValue(output, false), 100.f);
  const std::string stored = "#AM=Trommelux\n#Vers=10006\n#cm=VCC\nVoices=8\n";
  ASSERT_TRUE(engine.setStateInfo(stored.c_str(), std::int32_t(stored.size()), 0));
  EXPECT_FLOAT_EQ(engine.getParameterValue(output, false), 100.f);
}

TEST(ProductDefaultState, TheBuiltInTextIsWhatTheGeneratorMakesNow) {
  // A module whose parameters changed makes the committed text stale: run
  // trommelux-default-state src/product/Trommelux_DefaultState.cpp again.
  trx_test::ProductFixture f;
  std::string error;
  const std::string made = TrommeluxDefaults::makeDefaultState(error);
  ASSERT_FALSE(made.empty()) << error;
  EXPECT_TRUE(made == Trommelux::defaultStateText())
      << "the built-in default state is stale: run trommelux-default-state";
}

}  // namespace

}  // namespace
}  // namespace product_test_cpp
