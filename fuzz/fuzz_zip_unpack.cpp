// Fuzzes unpacking a dropped zip of presets into a browser folder: any bytes as the zip, unpacked
// into a target that already holds a folder and a preset (so the free-name rule runs too). Nothing
// may be written outside the target, no link may be made, and every path reported as written
// must exist inside the target. Message boxes are answered "closed" without being shown.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AM_DialogProvider.h"
#include "PresetZipUnpack.h"

namespace fs = std::filesystem;

namespace {

class ClosingDialogs final : public AM_Platform::DialogProvider {
 public:
  AM_Platform::MessageAnswer showMessage(const AM_Platform::MessageRequest&) override {
    AM_Platform::MessageAnswer answer;
    answer.kind = AM_Platform::MessageAnswer::Kind::Closed;
    return answer;
  }
  AM_Platform::ChooserAnswer choose(const AM_Platform::ChooserRequest&) override { return {}; }
};

const fs::path& workFolder() {
  static const fs::path folder = [] {
    // Memory-backed when the system has it: every run writes and removes files.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path path = base / ("trx-fuzz-unpack-" + std::to_string(::getpid()));
    fs::create_directories(path);
    static ClosingDialogs dialogs;
    AM_Platform::installDialogProvider(&dialogs);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(workFolder(), ignored);
    });
    return path;
  }();
  return folder;
}

bool inside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_normal().lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path zip = workFolder() / "input.zip";
  const fs::path target = workFolder() / "Local" / "Bass";
  {
    std::ofstream file(zip, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  fs::create_directories(target / "Pads");
  std::ofstream(target / "Pad.qvp") << "#AM=Trommelux\n#cm=main\n";

  std::vector<fs::path> written;
  unpackZipInto(zip, target, written, ZipUnpackCheck{"Trommelux", "main"});

  for (const fs::path& path : written)
    if (!inside(path, target) || !fs::exists(fs::symlink_status(path))) std::abort();
  for (const auto& entry : fs::recursive_directory_iterator(workFolder())) {
    if (entry.is_symlink()) std::abort();
    if (entry.path() != zip && !inside(entry.path(), workFolder() / "Local")) std::abort();
  }
  for (const auto& entry : fs::directory_iterator(workFolder() / "Local"))
    if (entry.path() != target) std::abort();  // a sibling of the target was made
  fs::remove_all(workFolder() / "Local");
  return 0;
}
