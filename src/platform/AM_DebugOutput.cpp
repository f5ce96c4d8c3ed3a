#include "AM_DebugOutput.h"

#include <unistd.h>

#include <atomic>

namespace AM_Platform {

void StdErrDebugOutput::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;  // nowhere to report a failing stderr
    text.remove_prefix(std::size_t(n));
  }
}

void CapturingDebugOutput::write(std::string_view text) {
  std::lock_guard lock(mMutex);
  mPieces.emplace_back(text);
}

std::vector<std::string> CapturingDebugOutput::pieces() const {
  std::lock_guard lock(mMutex);
  return mPieces;
}

std::string CapturingDebugOutput::text() const {
  std::lock_guard lock(mMutex);
  std::string all;
  for (const auto& p : mPieces) all += p;
  return all;
}

void CapturingDebugOutput::clear() {
  std::lock_guard lock(mMutex);
  mPieces.clear();
}

namespace {
// Never destroyed: the log may still write during static teardown (late frees at exit).
StdErrDebugOutput& stdErrOutput() {
  static auto* output = new StdErrDebugOutput;
  return *output;
}
std::atomic<DebugOutput*> gOutput{nullptr};
}  // namespace

DebugOutput& debugOutput() {
  DebugOutput* out = gOutput.load(std::memory_order_acquire);
  return out ? *out : stdErrOutput();
}

void installDebugOutput(DebugOutput* output) { gOutput.store(output, std::memory_order_release); }

}  // namespace AM_Platform
