// trommelux-soundset: sound-set archives from the command line (see SoundSetCommands.h).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "AM_DebugLog.h"
#include "SoundSetCommands.h"

namespace {

int usage() {
  std::fputs(
      "usage: trommelux-soundset list ARCHIVE\n"
      "       trommelux-soundset verify ARCHIVE\n"
      "       trommelux-soundset plan ARCHIVE DATAFOLDER   (dry run of an install)\n"
      "       trommelux-soundset pack FOLDER ARCHIVE\n"
      "       trommelux-soundset unpack ARCHIVE FOLDER\n"
      "ARCHIVE is a folder or a .zip, .qorv-soundset or .qorv-locale file.\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  AM_STD::setLogProductName("Trommelux");
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const std::filesystem::path first = argv[2];
  try {
    if (argc == 3 && command == "list") return soundset::listArchive(first, stdout);
    if (argc == 3 && command == "verify") return soundset::verifyArchive(first, stdout);
    if (argc == 4 && command == "plan") return soundset::planInstallInto(first, argv[3], stdout);
    if (argc == 4 && command == "pack") return soundset::packFolder(first, argv[3], stdout);
    if (argc == 4 && command == "unpack") return soundset::unpackArchive(first, argv[3], stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 2;
  }
  return usage();
}
