#pragma once
// Test support of the archive tests: writing zip files with Python's zipfile, which lets a test
// store any entry name and patch declared sizes, as a crafted archive would, and with Info-ZIP's
// zip, as a user would; and a small file system that fills up. The temporary folder and the
// command runner come from the shared test support.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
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

// Packs the contents of a folder with Info-ZIP's zip (names relative to the folder, folders
// stored as entries of their own), with more options (such as "-fz", Zip64 records) as given.
inline void makeInfoZip(const std::filesystem::path& zip, const std::filesystem::path& folder,
                        const std::vector<std::string>& options = {}) {
  static const char* const kScript = R"(
import subprocess, sys
sys.exit(subprocess.call(['zip', '-rq'] + sys.argv[3:] + [sys.argv[1], '.'], cwd=sys.argv[2]))
)";
  std::vector<std::string> arguments{std::filesystem::absolute(zip).string(), folder.string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const auto result = runPython(kScript, arguments);
  if (result.exitCode != 0) throw std::runtime_error("zip failed: " + result.output);
}

// A tmpfs of the given size mounted on a folder for the life of the object and unmounted at its
// end (its files go with it), also when the test fails. Needs root: a test skips without it.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& folder, const std::string& size) : mFolder(folder) {
    std::filesystem::create_directories(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                ("size=" + size + ",mode=0755").c_str()) == 0)
      mMounted = true;
    else
      mError = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mMounted && ::umount2(mFolder.c_str(), 0) != 0) ::umount2(mFolder.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mMounted; }
  const std::string& error() const { return mError; }

 private:
  std::filesystem::path mFolder;
  bool mMounted = false;
  std::string mError;
};

}  // namespace trx_test
