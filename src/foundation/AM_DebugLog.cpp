#include "AM_DebugLog.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "AM_DebugOutput.h"
#include "AM_FormatInternal.h"
#include "AM_KnownFolders.h"
#include "AM_RealtimeLog.h"
#include "AM_Thread.h"

namespace AM_STD {

namespace {

constexpr std::int32_t kMessageCap = 100000;
constexpr std::size_t kLineLimit = 250;  // a line is written once it holds more than this

std::atomic<std::int32_t> gMessageCount{0};
std::atomic<bool> gDestinationChosen{false};
std::mutex gDestinationMutex;  // guards the choice, the file and the product name
std::FILE* gLogFile = nullptr;
char gProductName[64] = "Trommelux";

// Takes the next message number; false when the cap was reached before.
bool countMessage() {
  std::int32_t n = gMessageCount.load(std::memory_order_relaxed);
  do {
    if (n > kMessageCap) return false;
  } while (!gMessageCount.compare_exchange_weak(n, n + 1, std::memory_order_relaxed));
  return true;
}

// A line about the destination choice: on standard error when the user asked for the log there,
// else nowhere (a plug-in prints nothing into its host's output).
template <class... Args>
void noteDestination(const char* format, const Args&... args) {
  if (!AM_Platform::logOnStandardError()) return;
  char line[kLineLimit + 1 + 4096];
  std::snprintf(line, sizeof line, format, args...);
  AM_Platform::standardErrorOutput().write(line);
}

void chooseDestinationLocked() {
  namespace fs = std::filesystem;
  const auto desktop = AM_Platform::knownFolders().find(AM_Platform::KnownFolder::Desktop);
  if (desktop) {
    const std::string fileName = std::string(gProductName) + ".log";
    const fs::path path = *desktop / fileName;
    noteDestination("log path:'%s'\n", path.c_str());
    std::FILE* probe = std::fopen(path.c_str(), "r");
    noteDestination("checking deskTopFile at: %s\n", path.c_str());
    if (probe) {
      std::fclose(probe);
      gLogFile = std::fopen(path.c_str(), "w");
      noteDestination("deskTopFile found at: %s\n", path.c_str());
      if (!gLogFile) noteDestination("%s", "deskTopFile write protected\n");
    } else {
      std::error_code ec;
      const fs::path folder = *desktop / "Qorv-log";
      if (fs::exists(fs::symlink_status(folder, ec))) {
        const fs::path inner = folder / fileName;
        noteDestination("log path:'%s'\n", inner.c_str());
        gLogFile = std::fopen(inner.c_str(), "w");
        noteDestination("%s", "no deskTopFile found\n");
      }
    }
  }
  gDestinationChosen.store(true, std::memory_order_release);
}

std::FILE* logFile() {
  if (!gDestinationChosen.load(std::memory_order_acquire)) {
    std::lock_guard lock(gDestinationMutex);
    if (!gDestinationChosen.load(std::memory_order_relaxed)) chooseDestinationLocked();
  }
  return gLogFile;
}

// One message's current line, with room for the longest single item behind a full line.
class LineWriter {
 public:
  explicit LineWriter(std::FILE* file) : mFile(file) {}

  // A character of the format or of a text argument: may close the line.
  void putChecked(char c, bool fromFormat) {
    append(c);
    if (c == '\n' || c == '\r' || mLength > kLineLimit) writeLine(fromFormat);
  }
  // A whole item (number, note, float) is appended without the length test.
  void putItem(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) append(text[i]);
  }
  void finish() {
    if (mFile) {
      if (mLength > 0) {
        std::fwrite(mBuffer, 1, mLength, mFile);
        if (mBuffer[mLength - 1] != '\n') std::fputc('\n', mFile);
      }
      std::fflush(mFile);
    } else {
      if (mLength > 0) AM_Platform::debugOutput().write(std::string_view(mBuffer, mLength));
      AM_Platform::debugOutput().write("\n");
    }
    mLength = 0;
  }

 private:
  void append(char c) {
    if (mLength < sizeof mBuffer) mBuffer[mLength++] = c;
  }
  void writeLine(bool flush) {
    if (mFile) {
      std::fwrite(mBuffer, 1, mLength, mFile);
      if (flush) std::fflush(mFile);
    } else {
      AM_Platform::debugOutput().write(std::string_view(mBuffer, mLength));
    }
    mLength = 0;
  }

  std::FILE* mFile;
  char mBuffer[kLineLimit + 1 + kFixedTextRoom + 128];
  std::size_t mLength = 0;
};

// The text of one float for "%f" and "%v": "inf", "NaN" or fixed-point.
int floatText(char* out, double value, int decimals, const char* checkName) {
  // Convert without undefined behaviour: what a float cannot hold is an infinity to the test.
  float asFloat;
  if (std::isnan(value))
    asFloat = std::numeric_limits<float>::quiet_NaN();
  else if (std::fabs(value) > double(std::numeric_limits<float>::max()))
    asFloat = value < 0 ? -std::numeric_limits<float>::infinity()
                        : std::numeric_limits<float>::infinity();
  else
    asFloat = float(value);
  switch (test_Float(asFloat, checkName)) {
    case 1:
      std::memcpy(out, "inf", 3);
      return 3;
    case 2:
      std::memcpy(out, "NaN", 3);
      return 3;
    default:
      return fixedToText(out, value, decimals);
  }
}

// The log's side of the shared walk: characters may close lines, floats go through the float
// test, "%v" prints four floats and other letters are dropped with their "%".
struct LogOut {
  LineWriter& line;
  void literal(char c) { line.putChecked(c, true); }
  void text(char c) { line.putChecked(c, false); }
  void item(const char* p, std::size_t n) { line.putItem(p, n); }
  int fixed(char* tmp, double v, int decimals) {
    return floatText(tmp, v, decimals, "printfdouble");
  }
  void other(char spec, ArgList& args) {
    if (spec != 'v') return;
    const FormatSlot& slot = args.nextPtr();
    if (slot.kind != FormatSlot::Kind::Floats && slot.kind != FormatSlot::Kind::FloatTarget)
      throw "Error in getNextPtr";
    const auto* values = static_cast<const float*>(slot.p);
    if (!values) {
      line.putItem("NULL", 4);
      return;
    }
    char tmp[kFixedTextRoom];
    for (int i = 0; i < 4; ++i) {
      if (i > 0) line.putItem(" ", 1);
      line.putItem(tmp, std::size_t(floatText(tmp, double(values[i]), 2, "logging")));
    }
  }
};

void formatMessage(LineWriter& line, const char* format, ArgList& args) {
  LogOut out{line};
  detail::walkFormat(out, format, args);
}

}  // namespace

namespace {

// The threads inside a RealtimeThreadScope; a default id is a free entry. Entries below the
// high-water mark are searched.
std::atomic<std::thread::id> gRealtimeThreads[RealtimeThreadScope::kRealtimeThreads];
std::atomic<int> gRealtimeHighWater{0};

int realtimeSlotOf(std::thread::id thread) {
  const int used = gRealtimeHighWater.load(std::memory_order_acquire);
  for (int k = 0; k < used; ++k)
    if (gRealtimeThreads[k].load(std::memory_order_acquire) == thread) return k;
  return -1;
}

}  // namespace

RealtimeThreadScope::RealtimeThreadScope() : mSlot(-1) {
  const std::thread::id self = std::this_thread::get_id();
  if (realtimeSlotOf(self) >= 0) return;  // an outer scope marked the thread
  for (int k = 0; k < kRealtimeThreads; ++k) {
    std::thread::id free;
    if (!gRealtimeThreads[k].compare_exchange_strong(free, self, std::memory_order_acq_rel))
      continue;
    int used = gRealtimeHighWater.load(std::memory_order_relaxed);
    while (used < k + 1 &&
           !gRealtimeHighWater.compare_exchange_weak(used, k + 1, std::memory_order_acq_rel)) {
    }
    mSlot = k;
    return;
  }
}

RealtimeThreadScope::~RealtimeThreadScope() {
  if (mSlot >= 0) gRealtimeThreads[mSlot].store(std::thread::id(), std::memory_order_release);
}

bool isRealtimeThread() { return realtimeSlotOf(std::this_thread::get_id()) >= 0; }

void debugPrintv(const char* format, ArgList& args) {
  if (!format) return;
  if (isRealtimeThread()) {
    RealtimeLog::shared().postv(format, args);
    return;
  }
  if (!countMessage()) return;
  LineWriter line(logFile());
  try {
    formatMessage(line, format, args);
  } catch (const char* error) {
    // A format that asks for more than it was given must not take the caller down with it.
    const char* note = " [log format error: ";
    line.putItem(note, std::strlen(note));
    line.putItem(error, std::strlen(error));
    line.putItem("]", 1);
  } catch (...) {
    const char* note = " [log format error]";
    line.putItem(note, std::strlen(note));
  }
  line.finish();
}

void assertFailed(const char* text) {
  debugPrintf("%s", text);
  AM_Platform::breakIntoDebugger();
  throw text;
}

void setLogProductName(const char* name) {
  if (!name) return;
  std::lock_guard lock(gDestinationMutex);
  std::snprintf(gProductName, sizeof gProductName, "%s", name);
}

void resetLogForTesting() {
  std::lock_guard lock(gDestinationMutex);
  if (gLogFile) std::fclose(gLogFile);
  gLogFile = nullptr;
  gDestinationChosen.store(false, std::memory_order_release);
  gMessageCount.store(0, std::memory_order_relaxed);
}

std::int32_t logMessageCount() { return gMessageCount.load(std::memory_order_relaxed); }

void setLogMessageCountForTesting(std::int32_t count) {
  gMessageCount.store(count, std::memory_order_relaxed);
}

}  // namespace AM_STD

int test_Float(float value, const char* checkName) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint32_t exponent = (bits >> 23) & 0xFF;
  const std::uint32_t mantissa = bits & 0x7FFFFF;
  if (exponent == 0xFF) {
    if (mantissa == 0) {
      if (checkName) AM_STD::debugPrintf("test_Float infinity at check %s", checkName);
      return 1;
    }
    if (checkName) AM_STD::debugPrintf("test_Float NaN at check %s", checkName);
    return 2;
  }
  if (exponent == 0 && mantissa != 0)
    AM_STD::debugPrintf("test_Float denormal at check %s", checkName);
  if (std::fabs(value) > 100000.0f) {
    if (checkName) {
      char text[128];
      std::snprintf(text, sizeof text, "%f - %s", double(value), checkName);
      AM_STD::debugPrintf("test_Float BIGZAHL at %s", text);
    }
    return 3;
  }
  return 0;
}
