#pragma once
// What the checker says when the plug-in crashes it: a signal (a fault, an assertion's abort) or a
// sanitizer's report ends the run with the report line of the check that was running, marked
// failed; after a signal a backtrace follows and the checker exits with 128 plus the signal's
// number. The allocation detector stops first, so that nothing the handler calls counts as the
// plug-in's.
namespace trx_check {

// Installs the handlers once (where a sanitizer handles faults itself, only those it leaves).
void installCrashReport();
// The check now running, named on the crash line; null when none runs.
void setRunningCheck(const char* id, const char* format);
// What a crash would mean in the call the running check is about to make (a static text), said
// on the crash line; null: nothing more than the signal.
void setCrashNote(const char* note);

}  // namespace trx_check
