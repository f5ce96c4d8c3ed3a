// NKS preset files through the engine's preset loader: a preset written as ".nksf" or ".nksfx" by
// the NKS routines (converted from the state, with a controller page) loads to the same state,
// and NKS files that are not, or are broken, leave the state as it was.
#include <RIFF.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LogCapture.h"
#include "NKS_File.h"
#include "NKS_PresetConverter.h"
#include "TestProduct.h"

namespace engine_nks_preset_test_cpp {
namespace {

namespace fs = std::filesystem;
using trx_test::LogCapture;
using trx_test::ProductEnvironment;
using trx_test::TestProduct;

namespace {

// A taxonomy without groups: no preset tag resolves, so a preset gets the default NKS type.
struct NoTags final : NKS_TagNames {
  const NKS_TagGroupNames* resolveGroup(std::string&) const override { return nullptr; }
};

std::string stateOf(TestProduct& engine) {
  std::int32_t length = 0;
  const AM_StateText state = engine.getStateInfo(length, 0, nullptr);
  return std::string(state->data(), std::size_t(length));
}

float attack(TestProduct& engine) {
  return engine.getParameterValue(engine.indexOf(engine.env, 0), false);
}

// Writes the engine's state as an NKS file, the way the preset browser saves one.
void saveAsNks(TestProduct& engine, const std::string& name, const fs::path& path) {
  const std::string state = stateOf(engine);
  NKS_Data data;
  data.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic,
                                std::int32_t(engine.getPluginID()));
  NKS_DefaultMapping mapping;
  ASSERT_TRUE(NKS_PresetConverter::convert(&data, {name, "Qorv", "INST", {"TestSynth"}}, mapping,
                                           state.data(), state.size(), NoTags(), 0, 1));
  const std::string pgm = "#pgm=" + name + "\n" + state;
  data.setPluginState(pgm.data(), std::uint32_t(pgm.size()));
  std::vector<AM_ControllerLayoutPage> layout(1);
  layout[0].sections = {{"Envelope", {{"Attack", engine.findParameter("ENV1", "Attack")}}}};
  data.controllerAssignments() = ControllerAssignmentChunk::buildPages(layout);
  const auto riff = NKS_File::create();
  NKS_File::addMissingChunks(riff.get());
  NKS_File(*riff, data).write(path);
}

// A product environment with a presets folder and an engaged engine that writes the presets.
class EngineNksPreset : public testing::Test {
 protected:
  EngineNksPreset() {
    fs::create_directories(dir);
    writer.engage();
  }
  ProductEnvironment env;
  const fs::path dir = env.folder.dataFolder() / "presets";
  TestProduct writer;
};

}  // namespace

TEST_F(EngineNksPreset, ASavedNksPresetLoadsToTheSameState) {
  writer.setParameterValue(writer.indexOf(writer.env, 0), 61.f, false);
  saveAsNks(writer, "Warm Pad", dir / "Warm Pad.nksf");
  fs::copy_file(dir / "Warm Pad.nksf", dir / "Warm Pad.nksfx");
  const std::string saved = stateOf(writer);

  for (const char* file : {"Warm Pad.nksf", "Warm Pad.nksfx"}) {
    TestProduct reader;
    reader.engage();
    ASSERT_NE(stateOf(reader), saved);
    EXPECT_TRUE(reader.loadPreset(dir / file)) << file;
    EXPECT_FLOAT_EQ(attack(reader), 61.f) << file;
    EXPECT_EQ(stateOf(reader), saved) << file;
  }
}

TEST_F(EngineNksPreset, FilesThatAreNotOrAreBrokenNksLeaveTheStateAsItWas) {
  saveAsNks(writer, "Good", dir / "good.nksf");
  const std::string good = [&] {
    std::ifstream in(dir / "good.nksf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();

  // A valid NKS file whose state is no preset text.
  NKS_Data junk;
  junk.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic, 1);
  NKS_File::readFile(dir / "good.nksf", junk);
  junk.setPluginState("hello", 5);
  {
    const auto riff = NKS_File::open(dir / "good.nksf");
    NKS_File(*riff, junk).write(dir / "junk.nksf");
  }
  RIFF::File wave(0x45564157);  // "WAVE"
  wave.AddSubChunk(0x20746d66, 16);
  wave.Save((dir / "sound.nksf").string());

  struct Case {
    const char* file;
    std::string bytes;  // written unless empty
    const char* reason;
  } cases[] = {
      {"sound.nksf", "", "Not a NKS file"},
      {"text.nksf", "#AM=TestSynth\nAttack=3\n", "Not a NKS file"},
      {"cut.nksf", good.substr(0, good.size() - 10), "Broken NKS file"},
      {"junk.nksf", "", "not a preset text"},
      {"missing.nksfx", "", "not a file"},
  };
  LogCapture log;
  TestProduct engine;
  engine.engage();
  engine.setParameterValue(engine.indexOf(engine.env, 0), 12.f, false);
  const std::string before = stateOf(engine);
  for (const Case& c : cases) {
    if (!c.bytes.empty()) std::ofstream(dir / c.file, std::ios::binary) << c.bytes;
    log.clear();
    EXPECT_FALSE(engine.loadPreset(dir / c.file)) << c.file;
    EXPECT_TRUE(log.contains("ERROR: Could not load preset at")) << c.file;
    EXPECT_TRUE(log.contains(c.reason)) << c.file << ": " << log.text();
  }
  EXPECT_EQ(stateOf(engine), before);
}

}  // namespace
}  // namespace engine_nks_preset_test_cpp
