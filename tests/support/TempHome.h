#pragma once
// Test support: points HOME at a fresh temporary folder (and clears XDG_CONFIG_HOME, XDG_DATA_HOME
// and XDG_CONFIG_DIRS) for the life of the object, and removes it afterwards.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "InChildProcess.h"

namespace trx_test {

class TempHome {
 public:
  TempHome() {
    static int counter = 0;
    // Where a check run as an ordinary user (InChildProcess.h) reaches it too.
    mRoot = testTemporaryFolder() /
            ("trx-home-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(mRoot);
    std::filesystem::create_directories(mRoot);
    for (auto& v : mSaved) {
      if (const char* old = std::getenv(v.name)) v.value = old;
    }
    ::setenv("HOME", mRoot.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_DIRS");
  }
  ~TempHome() {
    for (const auto& v : mSaved) {
      if (v.value)
        ::setenv(v.name, v.value->c_str(), 1);
      else
        ::unsetenv(v.name);
    }
    std::error_code ec;
    std::filesystem::remove_all(mRoot, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return mRoot; }

 private:
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::filesystem::path mRoot;
  Saved mSaved[4] = {
      {"HOME", {}}, {"XDG_CONFIG_HOME", {}}, {"XDG_DATA_HOME", {}}, {"XDG_CONFIG_DIRS", {}}};
};

}  // namespace trx_test
