// trommelux-soundset: sound-set archives from the command line (see SoundSetCommands.h).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "AM_DebugLog.h"
#include "SoundSetCommands.h"

namespace {

// One literal serves both the requested help and the misuse message, so the two texts can't drift
// apart. Its exit status lines must stay in step with the values returned below.
constexpr const char* kUsage =
    "usage: trommelux-soundset list ARCHIVE\n"
    "       trommelux-soundset verify ARCHIVE\n"
    "       trommelux-soundset plan ARCHIVE DATAFOLDER\n"
    "       trommelux-soundset pack FOLDER ARCHIVE\n"
    "       trommelux-soundset unpack ARCHIVE FOLDER\n"
    "       trommelux-soundset install ARCHIVE --data DATAFOLDER\n"
    "Looks into, checks, plans and makes sound-set archives with the instrument's own code.\n"
    "  list     entries with size, compressed size and CRC-32, then the description\n"
    "  verify   checks the description, the layout and every preset; status 1 on errors\n"
    "  plan     where an install into the data folder would put each entry (dry run)\n"
    "  pack     a new archive of the folder; names with a part beginning with \".\" left out\n"
    "  unpack   every entry below FOLDER; nothing outside it, no existing file replaced\n"
    "  install  into the data folder and its preset library, edited files backed up; a set\n"
    "           the editor would refuse is refused, and one that would not fit is not begun\n"
    "pack and unpack show a progress bar on a terminal.\n"
    "ARCHIVE is a folder or a .zip, .qorv-soundset or .qorv-locale file. Entries it holds\n"
    "but that are not taken (unsafe or repeated names) are named, one a line.\n"
    "Exit status: 0 done, 1 the command found problems (an entry refused, nothing\n"
    "installed), 2 it could not run.\n";

// Writes to stderr so that a mistyped call leaves nothing in redirected output, and returns 2 so
// that main can end with its result directly.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  AM_STD::setLogProductName("Trommelux");
  // Must come before the count check below, which would answer a lone --help with status 2 on
  // stderr.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Guards the read of argv[2]: with fewer arguments it is null or beyond the array.
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const std::filesystem::path first = argv[2];
  try {
    // Counts are exact and include the program name: "list a.zip extra" gives argc 4, matches no
    // branch and ends in usage().
    if (argc == 3 && command == "list") return soundset::listArchive(first, stdout);
    if (argc == 3 && command == "verify") return soundset::verifyArchive(first, stdout);
    if (argc == 4 && command == "plan") return soundset::planInstallInto(first, argv[3], stdout);
    if (argc == 4 && command == "pack") return soundset::packFolder(first, argv[3], stdout);
    // The flag's place is fixed: "install a.zip --data dir" has argc 5 with the folder in argv[4],
    // while "install --data dir a.zip" falls through to usage().
    if (argc == 5 && command == "install" && std::strcmp(argv[3], "--data") == 0)
      return soundset::installArchiveInto(first, argv[4], stdout);
    if (argc == 4 && command == "unpack") return soundset::unpackArchive(first, argv[3], stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 2;
  }
  // Reached by an unknown command or a wrong argument count, since each matched command has
  // already returned its own status.
  return usage();
}
