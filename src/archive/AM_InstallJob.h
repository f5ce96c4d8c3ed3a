#pragma once
// The install job: copies sound sets (folders or zip files with a "config.json") into the
// product's content folders on a worker thread, backs up files the user changed, writes each
// set's install receipt and brings the preset library up to date.
//
//   auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
//   context->copyFrom(identity);  // the product's names (ProductNames)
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
// firstError, errors) and the job goes on, the file that stood there kept; a disk without room
// or an exception ends the job, takes back what it wrote (InstallJournal) and counts as an error.
// Receipts are written once every archive is in place, only for archives written whole.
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
#include <stdexcept>
#include <string>
#include <system_error>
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

// The product's names (ProductNames) are copied at start.
class InstallThreadContext : public ThreadContext, public ProductNames {
 public:
  enum Decision : int { kStop = 0, kSkip = 1, kDeleteAndReplace = 2, kBackUp = 3, kAsk = 4 };

  // [editor] Runs completion, then sets the library back to ready (markReady).
  void finish() override;

  // [worker] Adds one error; the first one's text is kept, and every one's in errors.
  void countError(const std::string& text);

  std::atomic<int> conflictDecision{kBackUp};
  std::vector<std::filesystem::path> removedPresetFiles;  // replaced files below "Presets"
  std::vector<std::filesystem::path> addedPresetFiles;    // new files below "Presets"
  std::set<std::string> installedModuleNames;
  std::vector<std::string> installedSoundSets;       // titles, in order
  std::vector<std::filesystem::path> backupFolders;  // made by this job, in order
  std::function<void()> completion;                  // [editor] run by finish
  InstallQuestionDialog questionDialog;              // [editor] asks the question of decision 4

  int errorCount = 0;
  std::string firstError;
  std::vector<std::string> errors;   // every error's text, in order
  std::vector<std::string> skipped;  // "<entry> of '<set>'": entries no folder of the product takes
  bool backupFlag = false;

  // Set by startInstallJob; markReady runs in finish.
  std::shared_ptr<InstallLibrary> library;
};

// What an install changed on disk, so that an install the disk cannot hold is taken back
// whole: files and folders it made are removed, files it moved aside are put back.
class InstallJournal {
 public:
  // [worker] Before a folder is made with its parents: remembers the outermost one missing.
  void folderWillBeMade(const std::filesystem::path& folder);
  // [worker] A file that did not exist was written.
  void fileMade(const std::filesystem::path& file);
  // [worker] A file was moved from original to aside (a backup, or a name to be removed once
  // the install is done when removeWhenDone).
  void movedAside(const std::filesystem::path& original, const std::filesystem::path& aside,
                  bool removeWhenDone);
  // [worker] The file moved aside from original was put back in its place: nothing to take back.
  void putBack(const std::filesystem::path& original);
  // [worker] The install is done: the asides to be removed are removed.
  void commit();
  // [worker] Takes back everything, newest first; false when something could not be put back
  // (logged).
  bool rollBack();

 private:
  struct Step {
    enum Kind { kMade, kMovedAside } kind;
    std::filesystem::path path;   // made, or the original
    std::filesystem::path aside;  // kMovedAside
    bool removeWhenDone = false;
  };
  std::vector<Step> mSteps;
};

// Thrown by executeInstallPlan when the file system refuses a write for want of room (no space,
// quota, file size limit): the install is taken back.
class InstallOutOfRoom : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// [any] True for the errors of a file system that has no room for a write.
bool isOutOfRoom(const std::error_code& code);

// [worker] Nothing when the files the plans write fit on their file systems and leave
// reserveBytes free on each; otherwise the reason. Files the plans replace count whole (the
// old ones stay until the install is done).
std::optional<std::string> checkInstallRoom(const std::vector<InstallPlan>& plans,
                                            std::uint64_t reserveBytes);

// [any] What the completion tells the user of a job's errors: "<n> errors during install, first
// error: <text>", then the further errors, one a line (past the tenth only their number).
std::string installErrorText(const InstallThreadContext& context);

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
// Every change goes into journal when one is given; a write the file system has no room for
// throws InstallOutOfRoom.
void executeInstallPlan(const InstallPlan& plan,
                        const std::optional<std::filesystem::path>& backupFolder, Reader& reader,
                        int decision, bool quiet, InstallThreadContext& context, Progress& progress,
                        InstallJournal* journal = nullptr);

// [editor] The question of decision 4 for `differing` of `entries` files: sets the decision to
// 3 ("Replace"), 1 ("Skip") or 0 (anything else, no dialog too).
void askInstallConflicts(InstallThreadContext& context, int differing, int entries);

// [worker] The job over opened readers. True when it ran to its install step, false when it
// stopped or failed (logged, counted as an error). Entries an archive's listing refused count as
// errors; entries no folder takes are named in skipped. An archive with nothing to install
// counts as an error and gets no receipt; so does one whose files were not all written. Before
// writing, the room is checked (checkInstallRoom, kUnpackReserveBytes); a disk that fills all
// the same takes the whole install back (no receipt, every file the user had in place).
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
