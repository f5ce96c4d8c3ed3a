#pragma once
// Where log lines go when no log file is open: the stand-in for the debugger output of the
// system. The Linux implementation writes to standard error; tests install a capturing fake.
#include <mutex>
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

// [any] The output in use.
DebugOutput& debugOutput();
// [any] Installs an output (not owned; it must outlive its use); null restores standard error.
void installDebugOutput(DebugOutput* output);

}  // namespace AM_Platform
