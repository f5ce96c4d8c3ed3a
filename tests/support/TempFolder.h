#pragma once
// Test support: a temporary folder removed with its contents at the end of the test, and small
// helpers to write, read and list files.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "InChildProcess.h"

namespace trx_test {

class TempFolder {
 public:
  explicit TempFolder(const std::string& tag = "test") {
    static int counter = 0;
    // Where a check run as an ordinary user (InChildProcess.h) reaches it too.
    mRoot = testTemporaryFolder() /
            ("trx-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(mRoot);
    std::filesystem::create_directories(mRoot);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(mRoot, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return mRoot; }
  std::filesystem::path operator/(const std::string& name) const { return mRoot / name; }

 private:
  std::filesystem::path mRoot;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every path below root, relative, sorted.
inline std::vector<std::string> listTree(const std::filesystem::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    names.push_back(entry.path().lexically_relative(root).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace trx_test
