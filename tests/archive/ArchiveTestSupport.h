#pragma once
// Test support of the archive tests: writing zip files with Python's zipfile, which lets a test
// store any entry name and patch declared sizes, as a crafted archive would. The temporary folder
// and the command runner come from the shared test support.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "RunCommand.h"
#include "TempFolder.h"

namespace trx_test {

// Writes a zip file whose entries have exactly the given names (a name ending in "/" is a
// folder entry) and contents, deflated. The contents go to Python through files beside the zip.
inline void makeZip(const std::filesystem::path& path,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
  static const char* const kScript = R"(
import sys, zipfile
args = sys.argv[2:]
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for i in range(0, len(args), 2):
        info = zipfile.ZipInfo(args[i])
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(args[i + 1], 'rb') as f:
            z.writestr(info, f.read())
)";
  const std::filesystem::path contents = path.string() + ".contents";
  std::filesystem::create_directories(contents);
  std::vector<std::string> arguments{path.string()};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto file = contents / std::to_string(i);
    writeFile(file, entries[i].second);
    arguments.push_back(entries[i].first);
    arguments.push_back(file.string());
  }
  const auto result = runPython(kScript, arguments);
  std::filesystem::remove_all(contents);
  if (result.exitCode != 0) throw std::runtime_error("python zip failed: " + result.output);
}

}  // namespace trx_test
