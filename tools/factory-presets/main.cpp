// trommelux-factory-presets: writes the instrument's factory presets from their sound lists.
//
//   trommelux-factory-presets SOUNDS_FOLDER PRESETS_FOLDER
//
// SOUNDS_FOLDER holds "base.sounds" and one "<Bank>.sounds" per bank (FactorySounds.h);
// PRESETS_FOLDER receives "<Bank>/<Name>.qvp" for every sound, each file written whole through a
// temporary file, and loses the presets of those bank folders that no list names any more. In
// the repository: tools/factory-presets/sounds and data/Trommelux.data/Presets/Trommelux.
// Exit status: 0 success, 1 an error in a list or a file, 2 a usage error.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AM_DebugOutput.h"
#include "FactoryPresetMaker.h"
#include "FactorySounds.h"

namespace fs = std::filesystem;

namespace {

// The engine's log is of no use here: every refusal is reported by the generator itself.
class Silent : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

bool readText(const fs::path& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

bool writeText(const fs::path& path, const std::string& text) {
  const fs::path part = path.string() + ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file.write(text.data(), std::streamsize(text.size()));
    file.close();
    if (!file) return false;
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  if (ec) fs::remove(part, ec);
  return !ec;
}

int fail(const std::string& message) {
  std::cerr << "trommelux-factory-presets: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
  // An option this program does not know must not be taken for a folder to write into.
  const bool misused = argc != 3 || argv[1][0] == '-' || argv[2][0] == '-';
  if (help || misused) {
    (help ? std::cout : std::cerr)
        << "Usage: trommelux-factory-presets SOUNDS_FOLDER PRESETS_FOLDER\n"
           "Writes <Bank>/<Name>.qvp into PRESETS_FOLDER for every sound of the lists in\n"
           "SOUNDS_FOLDER (one <Bank>.sounds per bank, every sound starting from\n"
           "base.sounds), through the product engine, so that a change of the state format\n"
           "rewrites them all; bank folders lose the presets no list names any more.\n"
           "In the repository:\n"
           "  trommelux-factory-presets tools/factory-presets/sounds "
           "data/Trommelux.data/Presets/Trommelux\n"
           "Exit status: 0 success, 1 an error in a list or a file, 2 a usage error.\n";
    return help ? 0 : 2;
  }
  static Silent silent;
  AM_Platform::installDebugOutput(&silent);
  const fs::path sounds = argv[1];
  const fs::path presets = argv[2];

  std::string text, error;
  std::vector<FactoryPresets::Sound> base;
  if (!readText(sounds / "base.sounds", text))
    return fail("cannot read " + (sounds / "base.sounds").string());
  if (!FactoryPresets::parseSoundList(text, "base.sounds", "", base, error)) return fail(error);
  if (base.size() != 1 || base[0].name != "base") return fail("base.sounds holds one [base]");

  std::vector<fs::path> lists;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(sounds, ec))
    if (entry.path().extension() == ".sounds" && entry.path().filename() != "base.sounds")
      lists.push_back(entry.path());
  if (ec) return fail("cannot list " + sounds.string() + ": " + ec.message());
  std::sort(lists.begin(), lists.end());

  std::size_t written = 0;
  for (const fs::path& list : lists) {
    const std::string bank = list.stem().string();
    std::vector<FactoryPresets::Sound> bankSounds;
    if (!readText(list, text)) return fail("cannot read " + list.string());
    if (!FactoryPresets::parseSoundList(text, list.filename().string(), bank, bankSounds, error))
      return fail(error);
    const fs::path folder = presets / bank;
    fs::create_directories(folder, ec);
    if (ec) return fail("cannot make " + folder.string() + ": " + ec.message());
    std::set<fs::path> made;
    for (const FactoryPresets::Sound& sound : bankSounds) {
      const std::string preset =
          FactoryPresets::makePresetText(FactoryPresets::merged(base[0], sound), error);
      if (preset.empty()) return fail(error);
      const fs::path file = folder / (sound.name + ".qvp");
      if (!writeText(file, preset)) return fail("cannot write " + file.string());
      made.insert(file);
      ++written;
    }
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path().extension() == ".qvp" && !made.count(entry.path()))
        fs::remove(entry.path(), ec);
  }
  std::cout << "wrote " << written << " presets in " << lists.size() << " banks into "
            << presets.string() << "\n";
  return 0;
}
