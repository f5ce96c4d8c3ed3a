#pragma once
// Test support of the factory library: where the repository keeps the data folder and the sound
// lists, the presets the lists promise (name, bank, meta lines), the data folder installed as
// scripts/install-data installs it, plug-ins installed beside it in a temporary HOME whose
// Desktop log file catches what they log, and the render host run as a process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FactorySounds.h"
#include "RunCommand.h"
#include "TempFolder.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace trx_test {

inline std::filesystem::path sourceFolder() { return trx_test::testPath("TRX_SOURCE_DIR"); }
inline std::filesystem::path repositoryDataFolder() {
  return sourceFolder() / "data" / "Trommelux.data";
}
inline std::filesystem::path soundLists() {
  return sourceFolder() / "tools" / "factory-presets" / "sounds";
}

// A preset the sound lists promise, with the file the repository holds for it.
struct FactoryPreset {
  FactoryPresets::Sound sound;  // merged with the base: meta lines complete
  std::filesystem::path file;   // data/Trommelux.data/Presets/Trommelux/<bank>/<name>.qvp
};

// Every sound of every list, in bank order, then in list order.
inline std::vector<FactoryPreset> factoryPresets() {
  std::vector<FactoryPresets::Sound> base;
  std::string error;
  EXPECT_TRUE(FactoryPresets::parseSoundList(readFile(soundLists() / "base.sounds"), "base.sounds",
                                             "", base, error))
      << error;
  std::vector<std::filesystem::path> lists;
  for (const auto& entry : std::filesystem::directory_iterator(soundLists()))
    if (entry.path().extension() == ".sounds" && entry.path().filename() != "base.sounds")
      lists.push_back(entry.path());
  std::sort(lists.begin(), lists.end());
  std::vector<FactoryPreset> presets;
  for (const auto& list : lists) {
    std::vector<FactoryPresets::Sound> sounds;
    EXPECT_TRUE(FactoryPresets::parseSoundList(readFile(list), list.filename().string(),
                                               list.stem().string(), sounds, error))
        << error;
    for (const auto& sound : sounds)
      presets.push_back(
          {base.empty() ? sound : FactoryPresets::merged(base[0], sound),
           repositoryDataFolder() / "Presets" / "Trommelux" / sound.bank / (sound.name + ".qvp")});
  }
  return presets;
}

// The pieces of a comma-separated meta line, trimmed.
inline std::vector<std::string> listItems(const std::string& text) {
  std::vector<std::string> items;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = std::min(text.find(',', at), text.size());
    std::string item = text.substr(at, end - at);
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    if (!item.empty()) items.push_back(item);
    at = end + 1;
  }
  return items;
}

// scripts/install-data, as a process: the data folder into `folder`, links from `linkFolders`.
inline CommandResult installData(const std::filesystem::path& folder,
                                 const std::vector<std::filesystem::path>& linkFolders = {}) {
  std::vector<std::string> arguments{(sourceFolder() / "scripts" / "install-data").string(),
                                     folder.string()};
  for (const auto& link : linkFolders) arguments.push_back(link.string());
  return runCommand(arguments);
}

// A temporary HOME with a Desktop log file ("Trommelux.log"), in which the plug-ins write their
// log, and the built plug-ins installed in it as a user installs them: the VST2 shared object in
// ~/.vst, the VST3 bundle in ~/.vst3.
class PluginHome {
 public:
  PluginHome() {
    std::filesystem::create_directories(mHome.root() / "Desktop");
    std::ofstream created(log());
    std::filesystem::create_directories(vst2Folder());
    std::filesystem::create_symlink(trx_test::testPath("TRX_VST2_PLUGIN"), vst2());
    std::filesystem::create_directories(vst3Module().parent_path());
    std::filesystem::create_symlink(trx_test::testPath("TRX_VST3_MODULE"), vst3Module());
  }

  std::filesystem::path root() const { return mHome.root(); }
  std::filesystem::path log() const { return mHome.root() / "Desktop" / "Trommelux.log"; }
  std::filesystem::path vst2Folder() const { return mHome.root() / ".vst"; }
  std::filesystem::path vst2() const { return vst2Folder() / "Trommelux.so"; }
  std::filesystem::path vst3() const { return mHome.root() / ".vst3" / "Trommelux.vst3"; }
  std::filesystem::path vst3Module() const {
    // Contents/<machine>-linux, as the build names it.
    const std::filesystem::path built = trx_test::testPath("TRX_VST3_MODULE");
    return vst3() / "Contents" / built.parent_path().filename() / "Trommelux.so";
  }
  // What the plug-ins logged since the last call (the file is emptied).
  std::string takeLog() const {
    std::string text = readFile(log());
    std::ofstream(log(), std::ios::trunc);
    return text;
  }

 private:
  TempHome mHome;
};

// The render host as a process. The sanitizer's leak check is off for it: a process that keeps
// a plug-in loaded to its end (they stay loaded by design) cannot be inspected.
inline CommandResult runHost(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {trx_test::testPath("TRX_HOST_PROGRAM"), "-q"});
  const char* saved = std::getenv("ASAN_OPTIONS");
  const std::string previous = saved ? saved : "";
  ::setenv("ASAN_OPTIONS",
           (previous.empty() ? "" : previous + ":").append("detect_leaks=0").c_str(), 1);
  CommandResult result = runCommand(arguments);
  if (saved)
    ::setenv("ASAN_OPTIONS", previous.c_str(), 1);
  else
    ::unsetenv("ASAN_OPTIONS");
  return result;
}

}  // namespace trx_test
