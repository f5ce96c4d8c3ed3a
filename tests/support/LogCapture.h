#pragma once
// Test support: routes the debug log to a capturing debugger output for the life of the
// object. The log's destination choice is reset, and a temporary HOME without a Desktop log
// file makes the log pick the debugger output.
#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "TempHome.h"

namespace trx_test {

class LogCapture {
 public:
  LogCapture() {
    AM_STD::resetLogForTesting();
    AM_Platform::installDebugOutput(&mOutput);
  }
  ~LogCapture() {
    AM_Platform::installDebugOutput(nullptr);
    AM_STD::resetLogForTesting();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything logged so far, as one text.
  std::string text() const { return mOutput.text(); }
  bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }
  void clear() { mOutput.clear(); }
  AM_Platform::CapturingDebugOutput& output() { return mOutput; }

 private:
  TempHome mHome;
  AM_Platform::CapturingDebugOutput mOutput;
};

}  // namespace trx_test
