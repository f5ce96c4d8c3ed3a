// The installed data folder: the plug-ins find it (as scripts/install-data puts it beside the
// VST2 plug-in and links it from the VST3 bundle), the preset library scans every factory preset
// with its bank, author and tags, and every predefined search finds presets. A data folder that
// is missing, partly installed or read-only, or that holds a broken preset, still gives a working
// plug-in with a clear log line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetManager.h"
#include "AM_SearchList.h"
#include "EditorTestSupport.h"
#include "FactoryTestSupport.h"
#include "HostAudioAnalysis.h"
#include "InChildProcess.h"
#include "LogCapture.h"
#include "NullPresetList.h"
#include "TempDataFolder.h"
#include "TestPaths.h"

namespace factory_library_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

const char kChord[] = "0:48:100:0.3 0:55:90:0.3 0:64:90:0.3";

// The peak of a rendered file; -1 when it cannot be read.
double peakOf(const fs::path& wav) {
  trx_test::StereoFile file;
  if (!trx_test::readStereoWav(wav.string(), file)) return -1.0;
  double peak = 0.0;
  for (std::size_t i = 0; i < file.left.size(); ++i)
    peak = std::max({peak, double(std::fabs(file.left[i])), double(std::fabs(file.right[i]))});
  return peak;
}

class FactoryInstall : public testing::Test {
 protected:
  // Renders the chord through a plug-in (optionally with a state file); the log it wrote.
  std::string renderThrough(const fs::path& plugin, const std::string& name,
                            const std::string& state = {}) {
    std::vector<std::string> arguments{
        "--plugin=" + plugin.string(),           "-n", kChord, "--tail=0.2", "-o",
        (home.root() / (name + ".wav")).string()};
    if (!state.empty()) arguments.push_back("--state=" + state);
    const auto result = trx_test::runHost(arguments);
    EXPECT_EQ(result.exitCode, 0) << name << ": " << result.output;
    EXPECT_GT(peakOf(home.root() / (name + ".wav")), 0.01) << name << " is silent";
    return home.takeLog();
  }
  fs::path dataFolder() const { return home.vst2Folder() / "Trommelux.data"; }

  trx_test::PluginHome home;
};

}  // namespace

// What scripts/run installs: the data folder beside the VST2 plug-in and a link to it in the VST3
// bundle. Both plug-ins find it: the published-parameter table and the MIDI assignments are read
// from its "Support" folder, and no line says that a folder is missing.
TEST_F(FactoryInstall, BothPluginsFindTheInstalledDataFolder) {
  const auto installed =
      trx_test::installData(home.vst2Folder(), {home.vst3Module().parent_path()});
  ASSERT_EQ(installed.exitCode, 0) << installed.output;
  EXPECT_TRUE(fs::is_symlink(home.vst3Module().parent_path() / "Trommelux.data.lnk"));
  for (const auto& [name, plugin] : {std::pair{"vst2", home.vst2()}, {"vst3", home.vst3()}}) {
    const std::string log = renderThrough(plugin, name);
    EXPECT_EQ(log.find("Could not get App Support Dir."), std::string::npos) << name << log;
    EXPECT_EQ(log.find("No data folder"), std::string::npos) << name;
    EXPECT_NE(log.find("publicparams path: " + (dataFolder() / "Support").string()),
              std::string::npos)
        << name << ": " << log;
  }

  // Installing again keeps what is the user's and replaces what is the factory's.
  trx_test::writeFile(dataFolder() / "UserPresets" / "Trommelux" / "Mine.qvp", "mine");
  trx_test::writeFile(dataFolder() / "Presets" / "Trommelux" / "Basses" / "Renamed Long Ago.qvp",
                      "old");
  const fs::path factoryPreset = dataFolder() / "Presets" / "Trommelux" / "Basses" / "Deep Sub.qvp";
  trx_test::writeFile(factoryPreset, "damaged");
  const auto again = trx_test::installData(home.vst2Folder(), {home.vst3Module().parent_path()});
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(trx_test::readFile(dataFolder() / "UserPresets" / "Trommelux" / "Mine.qvp"), "mine");
  EXPECT_TRUE(fs::exists(dataFolder() / "Support"));
  EXPECT_FALSE(
      fs::exists(dataFolder() / "Presets" / "Trommelux" / "Basses" / "Renamed Long Ago.qvp"));
  EXPECT_EQ(trx_test::readFile(factoryPreset),
            trx_test::readFile(trx_test::repositoryDataFolder() / "Presets" / "Trommelux" /
                               "Basses" / "Deep Sub.qvp"));
}

// Without a data folder, with only part of one, or with one the user may not write, the plug-in
// plays; the missing folder is named in one plain line. A damaged preset in the factory folders
// is refused with a line when it is loaded, and the plug-in keeps the sound it had.
TEST_F(FactoryInstall, MissingPartialReadOnlyOrDamagedDataStillPlays) {
  std::string log = renderThrough(home.vst2(), "missing");
  EXPECT_NE(log.find("No data folder: Trommelux.data is neither in " + home.vst2Folder().string()),
            std::string::npos)
      << log;

  // Only the marker folder: no tag list, no presets.
  fs::create_directories(dataFolder() / "Data");
  log = renderThrough(home.vst2(), "partial");
  EXPECT_EQ(log.find("No data folder"), std::string::npos);

  // A damaged factory preset, loaded as the host's state and as a preset file.
  ASSERT_EQ(trx_test::installData(home.vst2Folder()).exitCode, 0);
  const fs::path damaged = dataFolder() / "Presets" / "Trommelux" / "Basses" / "Damaged.qvp";
  std::string text =
      trx_test::readFile(dataFolder() / "Presets" / "Trommelux" / "Basses" / "Acid Line.qvp");
  text.replace(text.find("#AM=Trommelux"), 13, "#AM=Elsewhere");
  trx_test::writeFile(damaged, text);
  // Neither plug-in takes it as the host's state (the render host ends the run, the log says
  // why); the engine refuses the preset file.
  for (const fs::path& plugin : {home.vst2(), home.vst3()}) {
    const auto refused =
        trx_test::runHost({"--plugin=" + plugin.string(), "--state=" + damaged.string(), "-n",
                           kChord, "-o", (home.root() / "damaged.wav").string()});
    EXPECT_EQ(refused.exitCode, 1) << plugin;
    EXPECT_NE(refused.output.find("the plug-in does not take the state"), std::string::npos)
        << refused.output;
    log = home.takeLog();
    EXPECT_NE(log.find("refused the state: the state belongs to another product"),
              std::string::npos)
        << log;
  }
  const auto engine = trx_test::runHost(
      {"-p", damaged.string(), "-n", kChord, "-o", (home.root() / "damaged.wav").string()});
  EXPECT_EQ(engine.exitCode, 1);
  EXPECT_NE(engine.output.find("cannot load the preset " + damaged.string()), std::string::npos)
      << engine.output;
  log = home.takeLog();
  EXPECT_NE(log.find("Could not load preset at '" + damaged.string() +
                     "' - the engine refused its state"),
            std::string::npos)
      << log;

  // A data folder the user may not write (installed by another user): the settings go to the
  // user's own folder, and it plays.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const fs::path userHome = home.root() / "user";
  fs::create_directories(userHome);
  ASSERT_EQ(::chown(userHome.c_str(), trx_test::kUnprivilegedId, trx_test::kUnprivilegedId), 0);
  // The other user may not reach the build tree (a checkout in a private folder): it runs copies
  // of the host and of the plug-in, which stays beside its data folder.
  const fs::path program = userHome / "trommelux-host";
  fs::copy_file(trx_test::testPath("TRX_HOST_PROGRAM"), program);
  fs::remove(home.vst2());
  fs::copy_file(trx_test::testPath("TRX_VST2_PLUGIN"), home.vst2());
  const fs::path output = userHome / "read-only.wav";
  const auto outcome = trx_test::runInChild(
      [&] {
        ::setenv("HOME", userHome.c_str(), 1);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        return trx_test::runCommand({program.string(), "-q", "--plugin=" + home.vst2().string(),
                                     "-n", kChord, "-o", output.string()})
                   .exitCode == 0;
      },
      {std::chrono::milliseconds(60000), true});
  EXPECT_EQ(outcome, trx_test::ChildOutcome::Passed);
  EXPECT_GT(peakOf(output), 0.01);
  EXPECT_TRUE(fs::is_directory(userHome / ".config" / "Trommelux"));
}

namespace {

// The factory data installed beside a stand-in plug-in and the main preset list of an editor on
// it, its library scanned to the end.
class FactoryLibrary : public testing::Test {
 protected:
  FactoryLibrary() {
    const auto installed = trx_test::installData(data.dataFolder().parent_path());
    EXPECT_EQ(installed.exitCode, 0) << installed.output;
    editor.scripts = data.dataFolder() / "Scripts";
    manager = std::make_unique<AM_PresetManagerImpl>(
        [](AM_Presets::EditorServices& services, const std::string&, const std::string& module,
           const std::string&, int kind) {
          return std::make_unique<trx_test::NullPresetList>(services, module, kind);
        });
    list = manager->createPresetList(editor, "Presets", "Presets", 2, 64);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (list && list->library() && std::chrono::steady_clock::now() < deadline) {
      editor.tick();
      if (!library().hasScanThread() && library().publishedStatus() == 6) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~FactoryLibrary() override {
    list.reset();
    manager.reset();
  }
  AM_Presets::Database::Impl& library() { return list->library()->impl(); }

  trx_test::LogCapture log;
  trx_test::TempDataFolder data;
  trx_test::FakeEditor editor;
  std::unique_ptr<AM_PresetManagerImpl> manager;
  std::unique_ptr<PresetListController> list;
};

// The tag texts of a meta line as the library names them: "group:tag" for a category.
std::set<std::string> expectedTags(const FactoryPresets::Sound& sound) {
  std::set<std::string> tags;
  for (const auto& field : {sound.categories, sound.features, sound.character})
    for (const auto& item : trx_test::listItems(field)) tags.insert(item);
  return tags;
}

}  // namespace

TEST_F(FactoryLibrary, TheScanListsEveryFactoryPresetWithBankAuthorAndTags) {
  ASSERT_NE(list->library(), nullptr);
  ASSERT_EQ(library().publishedStatus(), 6);
  const auto& taxonomy = library().taxonomy();
  std::map<std::string, std::string> listed;  // "bank/name" -> "author|tags"
  for (const std::string& row : library().queryStrings(
           "SELECT p.bank || '/' || p.name || char(9) || p.author || char(9) || p.presetID "
           "FROM main.presets p;")) {
    const std::size_t tab1 = row.find('\t'), tab2 = row.rfind('\t');
    const std::int64_t id = std::stoll(row.substr(tab2 + 1));
    std::set<std::string> tags;
    for (const std::string& tag : library().queryStrings(
             "SELECT tagID FROM main.tagMap WHERE presetID=" + std::to_string(id) + ";"))
      tags.insert(taxonomy.tagName(std::stoll(tag), 1));
    std::string joined = row.substr(tab1 + 1, tab2 - tab1 - 1) + "|";
    for (const auto& tag : tags) joined += tag + ",";
    listed[row.substr(0, tab1)] = joined;
  }
  const auto presets = trx_test::factoryPresets();
  EXPECT_EQ(listed.size(), presets.size());
  for (const auto& preset : presets) {
    std::string expected = preset.sound.author + "|";
    for (const auto& tag : expectedTags(preset.sound)) expected += tag + ",";
    EXPECT_EQ(listed[preset.sound.bank + "/" + preset.sound.name], expected) << preset.sound.name;
    EXPECT_FALSE(preset.sound.author.empty());
    EXPECT_FALSE(preset.sound.categories.empty()) << preset.sound.name;
  }
  // Every tag of every preset is one the tag list knows.
  EXPECT_FALSE(log.contains("Dropping tag")) << log.text();
  EXPECT_FALSE(log.contains("not in definition file"));
}

TEST_F(FactoryLibrary, EveryPredefinedSearchFindsPresets) {
  ASSERT_NE(list->library(), nullptr);
  const std::string json =
      trx_test::readFile(data.dataFolder() / "Scripts" / "Trommelux" / "_PredefinedSearches.json");
  const auto& saved = library().searchLists()->savedSearches()->items();
  EXPECT_GE(saved.size(), 5u);
  std::size_t entries = 0;
  for (std::size_t at = json.find("\"search\""); at != std::string::npos;
       at = json.find("\"search\"", at + 1))
    ++entries;
  EXPECT_EQ(saved.size(), entries);

  // A search of a sound type finds exactly the presets of that category.
  std::map<std::string, std::set<std::string>> byCategory;
  for (const auto& preset : trx_test::factoryPresets()) {
    const std::string category =
        preset.sound.categories.substr(0, preset.sound.categories.find(':'));
    byCategory["#" + category + ":*"].insert(preset.sound.name);
  }
  for (const auto& item : saved) {
    const auto result =
        library().countAndListSearch(item->query, std::nullopt, std::nullopt, false);
    EXPECT_GE(result.count, 1) << item->name << " (" << item->userInput << ") finds nothing";
    const auto expected = byCategory.find(item->userInput);
    if (expected == byCategory.end()) continue;
    std::set<std::string> found;
    for (const auto& entry : result.list) found.insert(entry->name);
    EXPECT_EQ(found, expected->second) << item->name;
  }
}

}  // namespace
}  // namespace factory_library_test_cpp
