#pragma once
// The install job: copies sound sets (folders or zip files with a "config.json") into the
// product's content folders on a worker thread, backs up files the user changed, writes each
// set's install receipt and brings the preset library up to date.
//
//   auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
//   context->makerName = ...; context->productFolderName = ...; context->productName = ...;
//   context->completion = [] { /* error and backup boxes */ };
//   AM_FileArchive::startInstallJob(jobs, library, sources, context, progress);
//
// The job passes once through its archives: open all, plan all, ask once (decision 4), install
// all, update the library, report. While it runs the library is busy (InstallLibrary::markBusy
// before the worker starts, markReady in the context's finish), so its own scanner stands aside;
// should the worker not start, the library is set back at once.
//
// Every target and backup path is confined to its root (confinedTarget) besides the entry-name
// checks of the readers and the planner. Errors while writing are counted (errorCount,
// firstError) and the job goes on; an exception ends the job and counts as an error too.
//
// Thread: each function says who calls it. The context's result fields are written by the worker
// only and read on the editor's thread after the worker has been joined (finish).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AM_ArchiveThreadContext.h"
#include "AM_InstallPlan.h"

namespace AM_FileArchive {

class JobService;
class Progress;

// The library steps of an install, implemented where the preset library lives.
class InstallLibrary {
 public:
  virtual ~InstallLibrary() = default;
  // [editor] Scan flag 2 and status 2 (an update scan), published. Throws when it cannot.
  virtual void markBusy() = 0;
  // [worker] Puts replaced (changed) and new preset files into the library in one
  // transaction; progress gets (last index, current index) after each file.
  virtual void applyFileChanges(const std::vector<std::filesystem::path>& changedFiles,
                                const std::vector<std::filesystem::path>& newFiles,
                                const std::function<void(int last, int current)>& progress) = 0;
  // [editor] Scan flag 0 and status 6, published, folders rebuilt, the lists told about the
  // installed content and rescanned. Also sets the library back when the worker did not start.
  virtual void markReady() = 0;
};

// The question asked on the editor's thread when existing files differ: caption, text and the
// options "Replace", "Skip", "Stop"; answers the chosen option's text ("" when closed).
struct InstallQuestion {
  std::string caption;
  std::string text;
  std::vector<std::string> options;
};
using InstallQuestionDialog = std::function<std::string(const InstallQuestion&)>;

class InstallThreadContext : public ThreadContext {
 public:
  enum Decision : int { kStop = 0, kSkip = 1, kDeleteAndReplace = 2, kBackUp = 3, kAsk = 4 };

  // [editor] Runs completion, then sets the library back to ready (markReady).
  void finish() override;

  // [worker] Adds one error; the first one's text is kept.
  void countError(const std::string& text);

  std::atomic<int> conflictDecision{kBackUp};
  std::vector<std::filesystem::path> removedPresetFiles;  // replaced files below "Presets"
  std::vector<std::filesystem::path> addedPresetFiles;    // new files below "Presets"
  std::set<std::string> installedModuleNames;
  std::vector<std::string> installedSoundSets;  // titles, in order
  std::vector<std::filesystem::path> backupFolders;  // made by this job, in order
  std::function<void()> completion;             // [editor] run by finish
  InstallQuestionDialog questionDialog;          // [editor] asks the question of decision 4

  // The product's identity, copied at start.
  std::string makerName;
  std::string productFolderName;
  std::string productName;

  int errorCount = 0;
  std::string firstError;
  bool backupFlag = false;

  // Set by startInstallJob; markReady runs in finish.
  std::shared_ptr<InstallLibrary> library;
};

// [worker] The library step of the job, run after the last archive was installed.
using InstallDatabaseUpdate = std::function<void(InstallThreadContext*, Progress*)>;

// [any] Backups/Y<year>M<month>D<day>h<hour>m<minute>s<second>-<kind>-<title> (local time, no
// leading zeros), numbered upward when it exists, created with its parents. Nothing when the
// title is not one safe name or the folder cannot be made.
std::optional<std::filesystem::path> makeBackupFolder(const std::filesystem::path& backupsRoot,
                                                      const std::string& kind,
                                                      const std::string& title);

// [worker] Writes one archive's plan: identical entries are skipped, missing folders made,
// existing files skipped (1), deleted (2) or moved into backupFolder (3) before the new file is
// written. The fraction goes to 100 with the last entry. Errors are counted in the context;
// a failing move or delete and an invalid decision throw.
void executeInstallPlan(const InstallPlan& plan,
                        const std::optional<std::filesystem::path>& backupFolder, Reader& reader,
                        int decision, bool quiet, InstallThreadContext& context,
                        Progress& progress);

// [editor] The question of decision 4 for `differing` of `entries` files: sets the decision to
// 3 ("Replace"), 1 ("Skip") or 0 (anything else, no dialog too).
void askInstallConflicts(InstallThreadContext& context, int differing, int entries);

// [worker] The job over opened readers. True when it ran to its install step, false when it
// stopped or failed (logged, counted as an error).
bool install(std::vector<std::unique_ptr<Reader>>& readers, bool quiet, Progress& progress,
             InstallThreadContext& context, const InstallDatabaseUpdate& databaseUpdate);

// [worker] Opens a reader on every source, then runs install. A source that has no reader or
// does not open ends the job before anything is planned (logged, counted as an error).
bool installArchives(const std::vector<std::filesystem::path>& sources, bool quiet,
                     Progress& progress, InstallThreadContext& context,
                     const InstallDatabaseUpdate& databaseUpdate);

// [editor] The job's worker (startJobThread) running installArchives with quiet set.
std::thread startInstallThread(const std::vector<std::filesystem::path>& sources,
                               std::shared_ptr<Progress> progress,
                               std::shared_ptr<InstallThreadContext> context,
                               InstallDatabaseUpdate databaseUpdate);

// [worker] The database update of an install through the library: "scanning", then the
// replaced and added preset files in one transaction, with the fraction following it.
InstallDatabaseUpdate libraryUpdate(std::shared_ptr<InstallLibrary> library);

// [editor] Marks the library busy, then has start start the worker. When start throws, the
// library is set back to ready and the exception passes on.
void startInstallWith(InstallLibrary& library, const std::function<void()>& start);

// [editor] The whole start: the library marked busy, the context given the library, the job
// started on the service (quiet). Throws what markBusy or the thread start throws, the library
// set back to ready in the latter case.
void startInstallJob(JobService& jobs, std::shared_ptr<InstallLibrary> library,
                     const std::vector<std::filesystem::path>& sources,
                     const std::shared_ptr<InstallThreadContext>& context,
                     const std::shared_ptr<Progress>& progress,
                     const std::function<void(const std::shared_ptr<Progress>&)>& announce = {});

}  // namespace AM_FileArchive
