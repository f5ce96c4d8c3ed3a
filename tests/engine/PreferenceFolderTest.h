#pragma once
// Test support: the fixture of the preference file's tests: a temporary data folder, the log
// captured and the product's identity; file() reads the user's preference file back.
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "ProductIdentity.h"
#include "TempDataFolder.h"

namespace trx_test {

struct PreferenceFolderTest : testing::Test {
  std::string file() const { return data.readUser("com.Qorv.Trommelux.Preferences.txt"); }

  LogCapture log;
  TempDataFolder data;
  ProductIdentity identity =
      makeProductIdentity("Trommelux", "Qorv", "Trommelux", "Trommelux", true);
};

}  // namespace trx_test
