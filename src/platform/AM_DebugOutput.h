#pragma once
// Where log lines go when no log file is open: the stand-in for the debugger output of the
// system, which no one sees without a debugger. A plug-in is a guest in its host's process, so
// by default the lines go nowhere; a user who wants them on standard error sets the environment
// variable TROMMELUX_LOG to "stderr" (or prepares the Desktop log file, AM_DebugLog.h). Tools
// and tests install an output of their own.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Platform {

class DebugOutput {
 public:
  virtual ~DebugOutput() = default;
  // [any] Writes one piece of text as it is (no line feed is added).
  virtual void write(std::string_view text) = 0;
};

// Writes each piece with one call of write(2) on standard error.
class StdErrDebugOutput final : public DebugOutput {
 public:
  void write(std::string_view text) override;
};

// Test fake: keeps every piece in order.
class CapturingDebugOutput final : public DebugOutput {
 public:
  void write(std::string_view text) override;
  std::vector<std::string> pieces() const;
  // All pieces joined.
  std::string text() const;
  void clear();

 private:
  mutable std::mutex mMutex;
  std::vector<std::string> mPieces;
};

// Writes nothing.
class SilentDebugOutput final : public DebugOutput {
 public:
  void write(std::string_view) override {}
};

// The environment variable that sends the lines to standard error, and its value.
inline constexpr const char* kLogVariable = "TROMMELUX_LOG";
inline constexpr const char* kLogToStandardError = "stderr";

// [any] Whether the user asked for the log on standard error: TROMMELUX_LOG is "stderr" (read at
// the first call of the process: the environment may be changed by other threads later).
bool logOnStandardError();
// Tests: answers `on` from now on; with nothing, the environment's answer again.
void setLogOnStandardErrorForTesting(std::optional<bool> on);
// [any] Standard error's output (it writes whether or not the user asked).
DebugOutput& standardErrorOutput();

// [any] The output in use: the installed one; without one, standard error when the user asked
// for it (logOnStandardError), else the silent output.
DebugOutput& debugOutput();
// [any] Installs an output (not owned; it must outlive its use); null restores the default.
void installDebugOutput(DebugOutput* output);

}  // namespace AM_Platform
