#pragma once
// The debug log: the one printf-style report of the whole system, always on, without levels.
//
// On its first message a process decides once where lines go: into "<product>.log" on the
// user's Desktop when that file exists (it is emptied), into a file of that name inside a
// Desktop entry "Qorv-log" when that exists, otherwise to the debugger output, which writes
// nowhere unless TROMMELUX_LOG=stderr asks for standard error (AM_DebugOutput.h): a plug-in
// prints nothing into its host's output. The lines about the choice go to standard error when
// the user asked for the log there, else nowhere. Lines end at a line feed or carriage return or
// after 251 characters; after 100001 messages the log is silent for the rest of the process.
//
// Thread: [any]. The counter is atomic and the destination choice is made under a lock; each
// line is written with one call. Writing is I/O, so a thread inside a RealtimeThreadScope (the
// render entry) never writes: its messages go into the real-time ring (AM_RealtimeLog.h), which
// the engine's timer drains into the log.
#include <cstdint>
#include <utility>

#include "AM_Format.h"

namespace AM_STD {

// Formats and writes one message. Takes the formatter's specifiers plus "%v" (a pointer to
// four floats); any other letter after "%" is dropped with it. Never throws: a format that
// wants more arguments than it got writes what it could and an error note.
void debugPrintv(const char* format, ArgList& args);

template <class... Args>
void debugPrintf(const char* format, Args&&... args) {
  ArgList list;
  captureFormatArgs(list, std::forward<Args>(args)...);
  debugPrintv(format, list);
}

// [audio] Marks the current thread as real-time while it lives (scopes nest). The marks are a
// process-wide table of thread ids, not per-thread storage: a library loaded with dlopen gets
// its per-thread storage allocated on a thread's first use, and the first audio call on a new
// thread must not allocate. The table has room for kRealtimeThreads threads inside scopes at
// once; a thread beyond them stays unmarked (it logs as any thread would).
class RealtimeThreadScope {
 public:
  static constexpr int kRealtimeThreads = 256;
  RealtimeThreadScope();
  ~RealtimeThreadScope();
  RealtimeThreadScope(const RealtimeThreadScope&) = delete;
  RealtimeThreadScope& operator=(const RealtimeThreadScope&) = delete;

 private:
  int mSlot;  // the table entry this scope filled, or -1 (nested, or no room)
};
bool isRealtimeThread();

// Logs the prepared assertion text as one message, breaks into an attached debugger, and
// throws the text (a const char*). Entry points that a host or the audio thread calls catch
// it with AM_STD::guardedCall (AM_EntryGuard.h).
[[noreturn]] void assertFailed(const char* text);

// The name of the log file without ".log" ("Trommelux"). Set before the first message.
void setLogProductName(const char* name);

// Tests only: forget the destination choice and the message count, and close the log file.
void resetLogForTesting();
// Messages counted so far (written ones and the one that crossed the cap).
std::int32_t logMessageCount();
// Tests only: set the message counter.
void setLogMessageCountForTesting(std::int32_t count);

}  // namespace AM_STD

// Classifies a float: 0 ordinary (or a small denormal), 1 infinity, 2 NaN, 3 magnitude above
// 100000. Infinities, NaNs, denormals and large values are logged with the check name.
int test_Float(float value, const char* checkName);

#define AM_STRINGIFY_DETAIL(x) #x
#define AM_STRINGIFY(x) AM_STRINGIFY_DETAIL(x)

// AM_ASSERT(condition, "description"): when the condition does not hold, logs
// "Assert failed at <file> line <n>: \"description\"", breaks into an attached debugger and
// throws that text.
#define AM_ASSERT(condition, description)                                              \
  do {                                                                                 \
    if (!(condition))                                                                  \
      ::AM_STD::assertFailed("Assert failed at " __FILE__                              \
                             " line " AM_STRINGIFY(__LINE__) ": \"" description "\""); \
  } while (0)
