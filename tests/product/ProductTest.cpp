// The instrument's engine as a wrapper builds it: its identity and definition table, its module
// graph, the adjusted parameter records, the built-in default sound and an unknown plug-in id.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AM_AudioObject.h"
#include "AM_FolderService.h"
#include "AM_ModMapper.h"
#include "AM_PluginDefinition.h"
#include "DefaultStateMaker.h"
#include "DefaultStateText.h"
#include "LockWatch.h"
#include "LogCapture.h"
#include "ProductFixture.h"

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
    f.note(0xC0, k % 2, 0);
    f.render(256);
  }
  EXPECT_EQ(trx_test::LockWatch::count(), 0) << "waiting lock calls in 10 program changes";
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.getParameterID("ENV2", "Sus"), false), 80.f)
      << "the last program is loaded";
}

}  // namespace

namespace {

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
