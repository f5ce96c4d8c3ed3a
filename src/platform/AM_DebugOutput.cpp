/*
 * Chooses where log text goes and provides the outputs for it. An installed output comes first;
 * otherwise the default is picked by logOnStandardError, which asks the test override before the
 * environment.
 */
#include "AM_DebugOutput.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "AM_ServiceSlot.h"

namespace AM_Platform {

void StdErrDebugOutput::write(std::string_view text) {
  while (!text.empty()) {
    // write may take only part of the text; the loop then continues with the remainder.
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
  // Returns a copy made under the lock, so the caller can read it while other threads go on
  // writing.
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
SilentDebugOutput& silentOutput() {
  static auto* output = new SilentDebugOutput;
  return *output;
}
// 0 and 1 are the forced answers, off and on.
std::atomic<int> gStandardErrorForced{-1};  // -1: the environment decides
}  // namespace

bool logOnStandardError() {
  const int forced = gStandardErrorForced.load(std::memory_order_acquire);
  if (forced >= 0) return forced != 0;
  // The initialiser runs once, even when several threads arrive together, and its answer then
  // stays. The override is tested above it, so it still works after this value is fixed.
  static const bool wanted = [] {
    const char* value = std::getenv(kLogVariable);
    return value && std::strcmp(value, kLogToStandardError) == 0;
  }();
  return wanted;
}

void setLogOnStandardErrorForTesting(std::optional<bool> on) {
  gStandardErrorForced.store(on ? (*on ? 1 : 0) : -1, std::memory_order_release);
}

DebugOutput& standardErrorOutput() { return stdErrOutput(); }

namespace {
// Both candidates live until the process ends, so a reference handed out here stays valid.
DebugOutput& defaultOutput() {
  if (logOnStandardError()) return stdErrOutput();
  return silentOutput();
}
ServiceSlot<DebugOutput, &defaultOutput> gOutput;
}  // namespace

DebugOutput& debugOutput() { return gOutput.get(); }

void installDebugOutput(DebugOutput* output) { gOutput.install(output); }

}  // namespace AM_Platform
