#pragma once
// Test support: a fixture whose dialogs are answered by a script (queued buttons and texts) for
// the life of the test, with the debug log captured.
#include <gtest/gtest.h>

#include "AM_DialogProvider.h"
#include "LogCapture.h"

namespace trx_test {

class ScriptedDialogsTest : public testing::Test {
 protected:
  void SetUp() override { AM_Platform::installDialogProvider(&mDialogs); }
  void TearDown() override { AM_Platform::installDialogProvider(nullptr); }

  LogCapture mLog;
  AM_Platform::ScriptedDialogProvider mDialogs;
};

}  // namespace trx_test
