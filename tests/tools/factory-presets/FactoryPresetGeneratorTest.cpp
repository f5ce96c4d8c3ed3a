// The factory preset generator: its output from the repository's sound lists is the presets the
// repository holds, byte for byte; every committed preset is a text the engine loads and writes
// back unchanged; broken sound lists are refused with the line at fault.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "FactoryTestSupport.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "Trommelux_AudioMan.h"

namespace factory_preset_generator_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

trx_test::CommandResult generate(const fs::path& sounds, const fs::path& presets) {
  return trx_test::runCommand(
      {trx_test::testPath("TRX_FACTORY_PROGRAM"), sounds.string(), presets.string()});
}

// Every file below a folder, by its path relative to the folder, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = trx_test::readFile(entry.path());
  return files;
}

}  // namespace

TEST(FactoryPresetGenerator, WritesExactlyThePresetsTheRepositoryHolds) {
  trx_test::TempFolder out("factory-out");
  const auto result = generate(trx_test::soundLists(), out.root());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const auto written = filesBelow(out.root());
  const auto committed = filesBelow(trx_test::repositoryDataFolder() / "Presets" / "Trommelux");
  std::vector<std::string> differing;
  for (const auto& [name, bytes] : written) {
    const auto found = committed.find(name);
    if (found == committed.end() || found->second != bytes) differing.push_back(name);
  }
  for (const auto& [name, bytes] : committed)
    if (!written.count(name)) differing.push_back(name + " (no sound list names it)");
  EXPECT_TRUE(differing.empty()) << differing.size() << " presets differ, the first "
                                 << differing.front()
                                 << "; after a change of a sound list or of the state format run\n"
                                    "  trommelux-factory-presets tools/factory-presets/sounds "
                                    "data/Trommelux.data/Presets/Trommelux";
  // At least 48 presets, in banks by sound type, every one a sound of the lists.
  const auto presets = trx_test::factoryPresets();
  EXPECT_GE(presets.size(), 48u);
  EXPECT_EQ(written.size(), presets.size());
  std::set<std::string> banks;
  for (const auto& preset : presets) banks.insert(preset.sound.bank);
  EXPECT_GE(banks.size(), 8u);

  // Running it again over its own output changes nothing and leaves no stray file.
  fs::create_directories(out.root() / "Basses");
  std::ofstream(out.root() / "Basses" / "Removed Long Ago.qvp") << "x";
  const auto again = generate(trx_test::soundLists(), out.root());
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(filesBelow(out.root()), written);
}

// A factory preset is a fixed point of the engine: loaded and written back it is the same text,
// so what the library scans is what the instrument saves.
TEST(FactoryPresetGenerator, EveryPresetLoadsAndWritesBackTheSameText) {
  Trommelux_AudioMan engine;
  engine.engage();
  for (const auto& preset : trx_test::factoryPresets()) {
    ASSERT_TRUE(engine.loadPreset(preset.file)) << preset.file;
    std::int32_t length = 0;
    const AM_StateText state = engine.getStateInfo(length, 0, nullptr);
    ASSERT_TRUE(state) << preset.file;
    EXPECT_EQ(std::string(state->data(), ::strnlen(state->data(), std::size_t(length))),
              trx_test::readFile(preset.file))
        << preset.file;
  }
}

TEST(FactoryPresetGenerator, RefusesBrokenSoundListsNamingTheLine) {
  struct Case {
    const char* name;
    const char* list;
    const char* message;
  };
  const Case cases[] = {
      {"unknown parameter", "[A]\nOsc1:Nope = 1\n",
       "Bass.sounds:1 (A), line 2, Osc1:Nope: no such"},
      {"unknown value name", "[A]\nOsc1:PDWv1 = Triangle\n",
       "line 2, Osc1:PDWv1: \"Triangle\" is neither a value name nor a number"},
      {"number past the range", "[A]\nOsc1:Vol = 101\n", "Osc1:Vol: 101 lies outside"},
      {"number with a tail", "[A]\nOsc1:Vol = 10dB\n", "\"10dB\" is neither"},
      {"too many steps", "[A]\nSeq1:V1 = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n",
       "takes up to 16 step values"},
      {"mapper step past 1", "[A]\nMMap1:Stps = 0.5, 1.5\n", "takes up to 128 numbers"},
      {"two sounds of one name", "[A]\n[A]\n", "Bass.sounds:2: a second sound named \"A\""},
      {"a name that is a path", "[a/b]\n", "\"a/b\" cannot be a preset's name"},
      {"a line before the first sound", "Osc1:Vol = 1\n", "Bass.sounds:1: a line before"},
      {"a setting without a value", "[A]\nOsc1:Vol =\n", "needs a module, a parameter and"},
      {"an unknown key", "[A]\nGenre: Pop\n", "\"Genre\" is no meta key"},
      {"a pitch that is no interval", "[A]\nPitch: octave\n",
       "Bass.sounds:2: \"Pitch:\" takes intervals"},
      {"an untuned sound without a reason", "[A]\nPitch: untuned:\n", "\"Pitch:\" takes"},
      {"an interval past four octaves", "[A]\nPitch: 0, 49\n", "\"Pitch:\" takes"},
  };
  trx_test::TempFolder folder("factory-broken");
  fs::copy_file(trx_test::soundLists() / "base.sounds", folder.root() / "base.sounds");
  for (const Case& c : cases) {
    std::ofstream(folder.root() / "Bass.sounds", std::ios::trunc) << c.list;
    const auto result = generate(folder.root(), folder.root() / "out");
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.name << ": " << result.output;
    EXPECT_FALSE(fs::exists(folder.root() / "out" / "Bass" / "A.qvp")) << c.name;
  }
}

}  // namespace
}  // namespace factory_preset_generator_test_cpp
