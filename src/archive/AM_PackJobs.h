#pragma once
// The unpack and pack jobs: archives (zip files or folders) become plain folders, folders become
// zip archives, each on a worker thread of the archive-job frame (AM_ArchiveJobService.h).
//
//   auto context = std::make_shared<AM_FileArchive::PackThreadContext>();  // decision 4: ask
//   jobs.start(...)  or  context->setWorker(AM_FileArchive::startUnpackThread(
//                                             sources, std::nullopt, progress, context));
//
// Without a destination every target lies beside its source: Strings.qorv-soundset unpacks into
// the folder Strings, the folder Strings packs into Strings.qorv-soundset. When a target exists
// the user is asked once per job, on the editor's thread (askReplaceOrSkip through
// runOnGuiThread); "Replace" unpacks into a new folder beside the target and moves the old one to
// the Trash only once the new one is complete; a pack writes a new archive and moves the old one
// to the Trash only once the new one is written. A question nobody answers counts as "Skip".
//
// What an archive calls a folder becomes a folder, every other entry a file (an empty file
// stays an empty file); files whose folders the archive does not list get them made inside the
// target. Packs list each folder before its contents and leave out every name with an element
// that begins with "." and every link that leads outside the folder packed. A pack that fails
// leaves no archive. A target equal to its source, or inside it, is refused.
//
// Failures are logged (logLine) and make the job's answer false; the job goes on with the next
// source. Only short messages reach the progress. A cancelled job stops between entries: the
// folder it was unpacking into, when it made it, is removed with the part it holds, and so are
// the destination folders it made, as far as they are left empty.
//
// Thread: the job functions run on the job's worker; askReplaceOrSkip on the editor's thread;
// the start functions on the editor's thread.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AM_ArchiveThreadContext.h"

namespace AM_FileArchive {

class Progress;

// One source and its target: the folder to make (unpack) or the folder that receives the
// archive (pack). For pack, archive names the archive itself when not empty (its extension is
// then the caller's business); otherwise it is target / <source name> + the writer's extension.
struct WorkPair {
  std::filesystem::path source;
  std::filesystem::path target;
  std::filesystem::path archive;
};

// What a job did, for callers that report more than the progress shows (the command-line tool).
// Written by the worker; read after it has been joined.
struct PackJobCounts {
  int files = 0;                    // files written (unpack) or added (pack)
  int folders = 0;                  // folders made or added
  std::vector<std::string> errors;  // one line per failure, as logged
  int commits = 0;                  // pack: commits before the archive's close
  std::size_t mostHeldViews = 0;    // pack: the most entries' bytes held for one commit
};

// A pack from an archive holds at most this many entries' bytes before it commits the archive
// (each commit rewrites what was written so far). A pack from a folder holds none: its files
// are read one at a time when the archive is written, with no commit on the way.
inline constexpr std::size_t kMaxHeldPackViews = 100;

// [any] Makes the path with its parents when it does not exist; true when it then is a folder.
bool ensureFolder(const std::filesystem::path& path);

// [editor] The question of a conflict: "'<path>' already exist in the location." / "What to
// do?" with "Replace" and "Skip" (AM_STD::runDialog). "Replace" sets the context's decision to
// 3, anything else to 1.
void askReplaceOrSkip(PackThreadContext& context, const std::filesystem::path& conflicting);

// [worker] The unpack job over its pairs. True when every pair was unpacked whole.
bool unpack(const std::vector<WorkPair>& pairs, bool quiet, Progress& progress,
            PackThreadContext& context, PackJobCounts* counts = nullptr);

// [worker] The targets (destination / name, else beside the source; the name is the source's
// file name without its last two extensions), then unpack. False at once when the destination
// cannot be made.
bool unpackArchives(const std::vector<std::filesystem::path>& sources,
                    const std::optional<std::filesystem::path>& destination, bool quiet,
                    Progress& progress, PackThreadContext& context,
                    PackJobCounts* counts = nullptr);

// [worker] The pack job over its pairs with a writer of kind (kKindZip, kKindSoundSet,
// kKindLocale). True when every pair was packed.
bool pack(int kind, const std::vector<WorkPair>& pairs, bool quiet, Progress& progress,
          PackThreadContext& context, PackJobCounts* counts = nullptr);

// [worker] The targets (destination, else the source's parent folder), then pack. False at once
// when the destination cannot be made.
bool packFolders(int kind, const std::vector<std::filesystem::path>& sources,
                 const std::optional<std::filesystem::path>& destination, bool quiet,
                 Progress& progress, PackThreadContext& context, PackJobCounts* counts = nullptr);

// [editor] The unpack job's worker (startJobThread, quiet). The caller stores the thread with
// context->setWorker; it throws std::system_error when no thread can be started.
std::thread startUnpackThread(const std::vector<std::filesystem::path>& sources,
                              const std::optional<std::filesystem::path>& destination,
                              std::shared_ptr<Progress> progress,
                              std::shared_ptr<PackThreadContext> context);

// [editor] The unpack job as the body of JobService::start (thread name kUnpackThreadName).
JobBody unpackJobBody(std::vector<std::filesystem::path> sources,
                      std::optional<std::filesystem::path> destination);

// The worker's name of each job.
inline constexpr const char* kUnpackThreadName = "com.Qorv.unpack-soundarchive";
inline constexpr const char* kPackThreadName = "com.Qorv.pack-archive";

}  // namespace AM_FileArchive
