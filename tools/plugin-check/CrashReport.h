#pragma once
// What the checker says when the plug-in crashes it: a signal (a fault, an assertion's abort) or a
// sanitizer's report ends the check's process with the report line of the check that was
// running, marked failed; after a signal a backtrace follows and the process exits with 128 plus
// the signal's number. The allocation detector stops first, so that nothing the handler calls
// counts as the plug-in's. A check's process tells the parent that started it how the check ended
// (a status letter on a pipe), also from inside a crash.
namespace trx_check {

// Installs the handlers once (where a sanitizer handles faults itself, only those it leaves).
void installCrashReport();
// The check now running, named on the crash line; null when none runs.
void setRunningCheck(const char* id, const char* format);
// What a crash would mean in the call the running check is about to make (a static text), said
// on the crash line; null: nothing more than the signal.
void setCrashNote(const char* note);

// Where the check's process reports to its parent (-1: it runs alone), and the report: one letter
// (CheckStatus), written at most once; safe inside a signal handler.
void setStatusFd(int fd);
void reportStatus(char status);
// The letters: the check passed, failed, does not apply, was not run, or the process crashed
// (its line is printed); the format's file could not be loaded (its line is printed).
namespace CheckStatus {
constexpr char kPass = 'P', kFail = 'F', kNotApplicable = 'N', kNotRun = 'R', kCrashed = 'C',
               kCannotLoad = 'L';
}
// Ends the check's process at once with its failure line (the cause, then the number when it is
// not negative, then the text after it; static texts), a backtrace and exit status 1: for faults
// after which the process cannot go on (a damaged heap). Nothing it calls allocates.
[[noreturn]] void failFatally(const char* cause, long long number = -1,
                              const char* after = nullptr);

}  // namespace trx_check
