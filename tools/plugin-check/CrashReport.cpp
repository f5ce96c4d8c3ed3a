/*
 * Turns a fatal signal, a sanitizer's death or a fatal fault found by the checker into one failure
 * line on standard output and a status letter for the parent. The three ways in (onCrash,
 * onSanitizerDeath, failFatally) stop the allocation detector and then share reportLine, which
 * reads what setRunningCheck and setCrashNote left in atomics. Text goes out through write and
 * stack buffers, since a handler may interrupt code that holds the heap's or stdio's locks.
 */
#include "CrashReport.h"

#include <errno.h>
#include <execinfo.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "AllocationDetector.h"
#include "SanitizerBuild.h"

// Weak, so that the program links without a sanitizer's runtime; the address is then null and has
// to be tested before the call.
extern "C" void __sanitizer_set_death_callback(void (*)()) __attribute__((weak));

namespace trx_check {

namespace {

// Only the pointers are kept, so the texts must stay alive for as long as a crash could still
// print them.
std::atomic<const char*> gId{nullptr}, gFormat{nullptr}, gNote{nullptr};
std::atomic<bool> gReported{false}, gStatusSent{false};
std::atomic<int> gStatusFd{-1};

// Carries on after a partial write and gives up at the first error, as there is nowhere left to
// report it.
void put(int fd, const char* text) {
  for (std::size_t left = ::strlen(text); left > 0;) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= std::size_t(n);
  }
}

const char* nameOf(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV, a bad memory access";
    case SIGBUS:
      return "SIGBUS, a bad memory access";
    case SIGFPE:
      return "SIGFPE, an arithmetic fault";
    case SIGILL:
      return "SIGILL, an illegal instruction";
    case SIGABRT:
      return "SIGABRT, an abort (an assertion or a sanitizer's report)";
    default:
      return "a signal";
  }
}

// The decimal digits of n (not negative) in the buffer's end.
const char* digits(long long n, char (&buffer)[24]) {
  int k = sizeof buffer - 1;
  buffer[k] = '\0';
  // Fills from the back, lowest digit first: 139 puts '9', '3', '1' at 22, 21 and 20, and the
  // result starts at 20. The do loop gives "0" for zero.
  do buffer[--k] = char('0' + n % 10);
  while ((n /= 10) > 0 && k > 0);
  return buffer + k;
}

// The line of the running check, marked failed, once.
void reportLine(int sig, const char* cause, long long causeNumber = -1, const char* after = nullptr,
                bool crashed = true) {
  // The first caller wins. When a sanitizer aborts after its death callback has printed the line,
  // onCrash finds the flag set and just exits.
  if (gReported.exchange(true)) return;
  char number[24];
  const char* id = gId.load();
  const char* format = gFormat.load();
  put(STDOUT_FILENO, "\n");
  if (id && format) {  // as the checks' own lines: the id in 4 columns, the format in 5
    put(STDOUT_FILENO, id);
    for (std::size_t n = ::strlen(id); n < 4; ++n) put(STDOUT_FILENO, " ");
    put(STDOUT_FILENO, " ");
    put(STDOUT_FILENO, format);
    for (std::size_t n = ::strlen(format); n < 5; ++n) put(STDOUT_FILENO, " ");
    put(STDOUT_FILENO, " FAIL  ");
  } else {
    put(STDOUT_FILENO, "--   FAIL  ");
  }
  if (crashed) put(STDOUT_FILENO, "crashed: ");
  if (sig) {
    put(STDOUT_FILENO, "signal ");
    put(STDOUT_FILENO, digits(sig, number));
    put(STDOUT_FILENO, " (");
  }
  put(STDOUT_FILENO, cause);
  if (causeNumber >= 0) put(STDOUT_FILENO, digits(causeNumber, number));
  if (after) put(STDOUT_FILENO, after);
  if (sig) put(STDOUT_FILENO, ")");
  if (const char* note = gNote.load()) {
    put(STDOUT_FILENO, " | ");
    put(STDOUT_FILENO, note);
  }
  put(STDOUT_FILENO, "\n");
  reportStatus(CheckStatus::kCrashed);
}

void printCrashBacktrace() {
  void* frames[64];
  ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
}

void onCrash(int sig) {
  AllocationDetector::stopForGood();
  if (!gReported.load()) {
    reportLine(sig, nameOf(sig));
    put(STDERR_FILENO, "trommelux-check: the plug-in crashed the checker; backtrace:\n");
    printCrashBacktrace();
  }
  ::_exit(128 + sig);
}

// A sanitizer's report ends the process (the report itself is on standard error).
void onSanitizerDeath() {
  AllocationDetector::stopForGood();
  reportLine(0, "a sanitizer's report");
}

}  // namespace

void installCrashReport() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The unwinder loads its library on the first backtrace: not inside a crash.
  void* frames[4];
  ::backtrace(frames, 4);
  static char altStack[1 << 16];
  stack_t stack{};
  stack.ss_sp = altStack;
  stack.ss_size = sizeof altStack;
  ::sigaltstack(&stack, nullptr);
  // SA_ONSTACK lets the handler run when this thread's own stack is used up. SA_RESETHAND restores
  // the default action on entry, so the same fault inside the handler ends the process instead of
  // recursing.
  struct sigaction action {};
  action.sa_handler = &onCrash;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  ::sigemptyset(&action.sa_mask);
#if TRX_CHECK_ASAN || TRX_CHECK_TSAN
  // The sanitizer reports faults itself, then aborts.
  for (int sig : {SIGABRT, SIGILL})
#else
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
#endif
    ::sigaction(sig, &action, nullptr);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(&onSanitizerDeath);
}

// Clears the note of the check before, so setCrashNote has to come after this call.
void setRunningCheck(const char* id, const char* format) {
  gId.store(id);
  gFormat.store(format);
  gNote.store(nullptr);
}

void setCrashNote(const char* note) { gNote.store(note); }

void setStatusFd(int fd) { gStatusFd.store(fd); }

void reportStatus(char status) {
  const int fd = gStatusFd.load();
  // Without a descriptor the test stops before the exchange, so the one report is not used up.
  // Once a letter is sent, a later crash sends no second one.
  if (fd < 0 || gStatusSent.exchange(true)) return;
  while (::write(fd, &status, 1) < 0 && errno == EINTR) {
  }
}

void failFatally(const char* cause, long long number, const char* after) {
  AllocationDetector::stopForGood();
  reportLine(0, cause, number, after, false);
  char digitsOf[24];
  put(STDERR_FILENO, "trommelux-check: ");
  put(STDERR_FILENO, cause);
  if (number >= 0) put(STDERR_FILENO, digits(number, digitsOf));
  if (after) put(STDERR_FILENO, after);
  put(STDERR_FILENO, "; backtrace:\n");
  printCrashBacktrace();
  ::_exit(1);
}

}  // namespace trx_check
