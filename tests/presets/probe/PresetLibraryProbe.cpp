// A second process on a preset library, for the tests of two processes: it sets the library up
// as a second plug-in host would and prints what it sees, then optionally edits a preset.
//
//   preset_library_probe <database> <tag list> <nks map> [rename <presetID> <new name>]
//
// Output: "setup=<result> status=<status> lock=<holds the lock>" and, after an edit,
// "changes=<this process's change count>"; "error=<text>" when the library cannot be opened.
#include <cstdio>
#include <exception>
#include <string>

#include "AM_PresetDatabaseImpl.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 7) {
    std::fprintf(stderr, "usage: %s <database> <tag list> <nks map> [rename <id> <name>]\n",
                 argv[0]);
    return 2;
  }
  try {
    AM_Presets::Database library(argv[1]);
    AM_Presets::Database::Impl& impl = library.impl();
    const bool result = impl.setUp(argv[2], argv[3], false, false, false);
    std::printf("setup=%d status=%d lock=%d\n", int(result), impl.status(), int(impl.holdsLock()));
    if (argc == 7 && std::string(argv[4]) == "rename") {
      impl.renamePreset(std::stoll(argv[5]), argv[6]);
      std::printf("changes=%lld\n", static_cast<long long>(impl.changeCount()));
    }
    impl.abortScanAndWait();
  } catch (const std::exception& e) {
    std::printf("error=%s\n", e.what());
    return 1;
  }
  return 0;
}
