#pragma once
// Test support of the preset library: a fixture with a temporary folder for preset files, tag
// lists and databases, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "InChildProcess.h"

namespace trx_test {

class PresetFolderTest : public testing::Test {
 protected:
  PresetFolderTest() {
    static int counter = 0;
    // Where a check run as an ordinary user (InChildProcess.h) reaches it too.
    mFolder = testTemporaryFolder() /
              ("trx-presets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
  }
  ~PresetFolderTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }

  const std::filesystem::path& folder() const { return mFolder; }

  std::filesystem::path write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = mFolder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path mFolder;
};

}  // namespace trx_test
