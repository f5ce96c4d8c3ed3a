#pragma once
// The host checks: each runs against one format and answers pass or fail with a figure (what it
// measured) and, on failure, what went wrong. Checks not built yet are listed with the reason.
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "OutputOracle.h"
#include "PluginHost.h"

namespace trx_check {

struct CheckResult {
  // NotApplicable: a check of this product's own promises (golden files, its parameter names, its
  // state text) run against another plug-in.
  // NotRun: the check needs what this run lacks (the editor checks need an X display); never a
  // pass.
  enum class Status { Pass, Fail, Pending, NotApplicable, NotRun };
  Status status = Status::Pass;
  std::string figure;  // what was measured, for the report line
  std::string detail;  // why it failed

  static CheckResult fail(std::string why, std::string figure = {}) {
    return {Status::Fail, std::move(figure), std::move(why)};
  }
  static CheckResult pass(std::string figure = {}) { return {Status::Pass, std::move(figure), {}}; }
  static CheckResult notApplicable(std::string why) {
    return {Status::NotApplicable, std::move(why), {}};
  }
  static CheckResult notRun(std::string why) { return {Status::NotRun, std::move(why), {}}; }
};

struct CheckContext {
  Format& format;
  std::uint32_t seed;
  std::mt19937 rng;
  OutputOracle oracle;           // every block of the check passes it
  std::filesystem::path golden;  // committed golden files (empty: not compared)
  bool writeGolden = false;      // write them instead of comparing
  bool timed = true;             // judge time limits (false: report them only)
  PluginFiles files;             // every plug-in file the run was given

  // A fresh instance; null when the format refused one.
  std::unique_ptr<Instance> create() { return format.create(oracle); }
  // Whether the plug-in is Trommelux: the checks of its own promises apply.
  bool product() const { return format.isProduct(); }
};

struct CheckDef {
  const char* id;
  const char* title;
  CheckResult (*run)(CheckContext&);  // null: not built yet
  const char* pending;                // why not, for the list
};

const std::vector<CheckDef>& allChecks();

// Shared by the checks.
double peak(const std::vector<float>& samples, std::size_t from = 0);
// Renders seconds of audio in blocks of frames, with a note on key from the first block.
bool renderNote(Instance& instance, std::int32_t key, double seconds, double rate,
                std::int32_t frames);
std::string fixed(double value, int decimals);
// The first parameter whose name ends with text, or -1.
std::int32_t paramNamed(Instance& instance, const char* text);
// The same plug-in as the one checked, in the other formats the run was given, loaded (by vendor
// and name: another plug-in's files given beside it are not it); skipped says which files were
// not, and why.
std::vector<std::unique_ptr<Format>> sameInOtherFormats(CheckContext& ctx, std::string& skipped);

// The check families, one file each.
CheckResult checkCreateDestroy(CheckContext&);
CheckResult checkLifecycle(CheckContext&);
CheckResult checkSuspendResume(CheckContext&);
CheckResult checkAwkwardOrders(CheckContext&);
CheckResult checkResetSemantics(CheckContext&);
CheckResult checkRateSweep(CheckContext&);
CheckResult checkBlockSizes(CheckContext&);
CheckResult checkVariableBlocks(CheckContext&);
CheckResult checkZeroLength(CheckContext&);
CheckResult checkOversizedBlock(CheckContext&);
CheckResult checkOracle(CheckContext&);
CheckResult checkDenormals(CheckContext&);
CheckResult checkNanLatch(CheckContext&);
CheckResult checkStateRoundTrip(CheckContext&);
CheckResult checkHostileState(CheckContext&);
CheckResult checkSavedData(CheckContext&);
CheckResult checkShortStreams(CheckContext&);
CheckResult checkControllerSync(CheckContext&);
CheckResult checkPrograms(CheckContext&);
CheckResult checkParameterLint(CheckContext&);
CheckResult checkValueText(CheckContext&);
CheckResult checkParameterFuzz(CheckContext&);
CheckResult checkDefaults(CheckContext&);
CheckResult checkNoteEvents(CheckContext&);
CheckResult checkTransport(CheckContext&);
CheckResult checkModuleLoad(CheckContext&);
CheckResult checkProcessGlobals(CheckContext&);
// What I39 compares with: the process's locale, floating-point modes, signal handlers and
// environment before any plug-in file was loaded (the first call records them).
void recordProcessStateAtStart();
CheckResult checkParameterThreads(CheckContext&);
CheckResult checkStateThreads(CheckContext&);
CheckResult checkProcessThreads(CheckContext&);
CheckResult checkHostCallbackThreads(CheckContext&);
// The child processes of J40: one makes instances and calls exit(0) with them alive; one loads and
// unloads the plug-in (without the format's own load) and prints how much the heap grew.
int exitWithInstancesChild(Format& format);
int loadCyclesChild(Format& format);
// In a child: the descriptor of the pipe on which it tells the parent of its progress.
void setChildProgressFd(int fd);
CheckResult checkRateChange(CheckContext&);
CheckResult checkStateInEveryState(CheckContext&);
CheckResult checkCorners(CheckContext&);
CheckResult checkAllocations(CheckContext&);
CheckResult checkFlushAndUnknownIds(CheckContext&);
CheckResult checkBuses(CheckContext&);
CheckResult checkFpuMode(CheckContext&);
CheckResult checkEditorConcurrency(CheckContext&);
CheckResult checkEditorOpenClose(CheckContext&);
// The editor parts of E27 and I39: nullopt when they cannot run here (no display, or a plug-in
// without an editor, which the reason says), else what went wrong ("" when nothing did).
struct EditorPart {
  bool ran = false;
  std::string problem, reason;  // reason: why it did not run
};
// Opening the editor of an instance just restored sends no edit and changes no value.
EditorPart editorOpenChangesNothing(CheckContext& ctx, Instance& instance);
// Load, open, process, close and unload leave the process's X error handlers as they were.
EditorPart editorLeavesXHandlers(CheckContext& ctx);
// Shared by the checks: the heap (sanitizer build) or resident bytes now, the thread names and
// the number of open file descriptors of the process.
std::int64_t memoryInUse();
std::vector<std::string> threadNames();
std::int32_t filesOpen();

}  // namespace trx_check
