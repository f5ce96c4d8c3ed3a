/*
 * Installs sound-set archives into a product's folders as one job. installArchives opens all
 * sources first; install then plans every archive, settles conflicts and disk room, and only after
 * that writes entry by entry. File changes go into one InstallJournal shared by all archives:
 * commit makes them final, rollBack undoes them newest first. A single failing entry is counted in
 * InstallThreadContext and the install goes on, while lack of room or an exception during writing
 * takes back what was written for all archives. Receipts and the library update follow the commit.
 * The start functions run this on a job thread.
 */
#include "AM_InstallJob.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <stdexcept>
#include <system_error>

#include "AM_ArchiveJobService.h"
#include "AM_ArchiveProgress.h"
#include "AM_FilesystemSupport.h"
#include "AM_FolderService.h"
#include "AM_SoundSetConfig.h"
#include "AM_SoundSetReceipt.h"
#include "AM_String.h"

namespace AM_FileArchive {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kFolderBackups = 19;

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Decides which files are reported to the library as preset changes. The whole first element must
// match, with exact case: "Presets/Bass/a" counts, "Presets2/a" and "presets/a" do not.
bool isBelowPresets(const fs::path& entryName) {
  const auto elements = entryNameElements(AM_STD::pathToUtf8(entryName));
  return !elements.empty() && elements[0] == "Presets";
}

// The fraction after entry index of count: the last entry gives 100, also when it is the only one.
float entryFraction(std::size_t index, std::size_t count) {
  // Guards the division below, since a count of 1 would divide by zero. Otherwise index 2 of 5
  // gives 2 / 4 * 100 = 50 and index 4 gives 100.
  if (count <= 1) return 100.f;
  return float(double(index) / double(count - 1) * 100.0);
}

// Makes a folder with its missing parents, in the journal; a file system without room throws.
void makeFolder(const fs::path& folder, InstallJournal* journal, std::error_code& ec) {
  // Must come before the creation: the journal finds out what will be new by looking at what is
  // still missing. If creation fails halfway, the parents already made are covered too, and taking
  // back a path that was never made is no error.
  if (journal) journal->folderWillBeMade(folder);
  fs::create_directories(folder, ec);
  // Only lack of room throws; other failures stay in ec for the caller to check.
  if (isOutOfRoom(ec))
    throw InstallOutOfRoom(fmt::format("folder '{}' could not be made - {}",
                                       AM_STD::pathToUtf8(folder), ec.message()));
}

// Writes one file entry to a target that does not exist (any longer).
bool writeEntry(const InstallPlanEntry& entry, const fs::path& target, Reader& reader,
                InstallThreadContext& context, InstallJournal* journal) {
  const std::string name = AM_STD::pathToUtf8(entry.entryName);
  const fs::path parent = target.parent_path();
  std::error_code ec;
  if (!fs::is_directory(parent, ec)) {
    makeFolder(parent, journal, ec);
    // Checked again because create_directories may report no error code that tells why the path is
    // not a folder; the text then says "not a directory".
    if (ec || !fs::is_directory(parent)) {
      const std::string text = fmt::format(
          "Destination parent directory '{}' could not be created. Could not copy '{}', "
          "error: '{}'",
          AM_STD::pathToUtf8(parent), name, ec ? ec.message() : "not a directory");
      context.countError(text);
      logLine("Error: " + text);
      return false;
    }
  }
  AM_STD::makeWritable(parent);
  if (reader.extractEntry(name, target)) {
    // Recorded only after a successful extraction, so a rollback removes files this install
    // completed.
    if (journal) journal->fileMade(target);
    return true;
  }
  // Lack of room ends the whole install instead of counting as one failed entry, as the entries
  // after it would likely fail the same way. The exception is caught in install, which takes
  // everything back.
  if (isOutOfRoom(reader.lastErrorCode()))
    throw InstallOutOfRoom(
        fmt::format("'{}' could not be written - {}", name, reader.lastErrorCode().message()));
  context.countError(reader.lastError());
  return false;
}

// Where a replaced file waits until the install is done: its name with "_delete" appended.
fs::path asidePath(const fs::path& target) {
  // "Kick.wav" waits as "Kick.wav_delete" in the same folder, so moving it there and back is a
  // plain rename without copying data.
  fs::path aside = target;
  aside += "_delete";
  return aside;
}

// Takes back what an install wrote (the files it moved put back, the backup folders it made
// removed when empty again) and says how that went.
std::string takeBack(InstallJournal& journal, InstallThreadContext& context) {
  // The rollback has to run before the backup folders are touched, because it renames the user's
  // old files out of them to their former places.
  const bool whole = journal.rollBack();
  std::error_code ec;
  // When a step could not be undone, a backup folder may hold the only copy of a user's file, so
  // the folders are then left on disk.
  if (whole)
    for (const auto& folder : context.backupFolders) fs::remove_all(folder, ec);
  context.backupFolders.clear();
  context.backupFlag = false;
  context.addedPresetFiles.clear();
  context.removedPresetFiles.clear();
  return whole ? "everything it wrote was removed" : "not all it wrote could be taken back";
}

constexpr const char* kInstallThreadName = "com.Qorv.install-soundarchive";

// Sources and update are moved into the closure because the job runs on its own thread after the
// caller has returned. The context handed to the job must be an InstallThreadContext, as the cast
// is unchecked. Quiet is set, so lines for single files are not logged; the bool result is dropped
// and failures reach the caller through the context's error list.
JobBody installBody(std::vector<fs::path> sources, InstallDatabaseUpdate databaseUpdate) {
  return [sources = std::move(sources), databaseUpdate = std::move(databaseUpdate)](
             const std::shared_ptr<Progress>& progress,
             const std::shared_ptr<ThreadContext>& context) {
    installArchives(sources, true, *progress, static_cast<InstallThreadContext&>(*context),
                    databaseUpdate);
  };
}

}  // namespace

// A std::exception from the completion is logged and goes no further, so that the library is still
// marked ready; otherwise it would stay busy after a failed completion. The library is optional:
// startInstallJob sets it, startInstallThread does not.
void InstallThreadContext::finish() {
  try {
    if (completion) completion();
  } catch (const std::exception& e) {
    logLine(fmt::format("ERROR: install completion failed - {}", e.what()));
  }
  if (library) library->markReady();
}

// The one place errors are added, which keeps the counter and the list in step. install compares
// errorCount before and after an archive to decide on its receipt, and installErrorText relies on
// errors[0] being the first error.
void InstallThreadContext::countError(const std::string& text) {
  ++errorCount;
  if (firstError.empty()) firstError = text;
  errors.push_back(text);
}

// Records one step for the outermost missing folder, since removing that one takes the deeper ones
// along. With /a existing and /a/b/c/d wanted, the loop passes d, c and b, stops at /a and records
// /a/b. If the folder already exists nothing is recorded, so a rollback leaves it alone.
void InstallJournal::folderWillBeMade(const fs::path& folder) {
  std::error_code ec;
  fs::path outermost;
  for (fs::path at = folder; !at.empty() && at != at.parent_path(); at = at.parent_path()) {
    // symlink_status does not follow links, so a link counts as existing even when its target is
    // gone, and is not recorded as made.
    if (fs::symlink_status(at, ec).type() != fs::file_type::not_found) break;
    outermost = at;
  }
  if (!outermost.empty()) mSteps.push_back({Step::kMade, outermost, {}, false});
}

void InstallJournal::fileMade(const fs::path& file) {
  mSteps.push_back({Step::kMade, file, {}, false});
}

// The removeWhenDone flag separates the two uses: true for "_delete" files, which commit deletes,
// and false for files moved to a backup folder, which outlive the install. rollBack puts both
// kinds back.
void InstallJournal::movedAside(const fs::path& original, const fs::path& aside,
                                bool removeWhenDone) {
  mSteps.push_back({Step::kMovedAside, original, aside, removeWhenDone});
}

// Searches from the newest step, so the latest move of that path is the one forgotten.
void InstallJournal::putBack(const fs::path& original) {
  for (auto step = mSteps.rbegin(); step != mSteps.rend(); ++step)
    if (step->kind == Step::kMovedAside && step->path == original) {
      // A reverse iterator's base() is one element further on, so it takes the next reverse
      // iterator's base to name the found step itself. Erasing invalidates the loop's iterators,
      // hence the return right after.
      mSteps.erase(std::next(step).base());
      return;
    }
}

// The point of no return: replaced files are deleted here and the steps forgotten, so a later
// rollBack has nothing to undo. A "_delete" file that cannot be removed stays behind without an
// error.
void InstallJournal::commit() {
  std::error_code ec;
  for (const Step& step : mSteps)
    if (step.kind == Step::kMovedAside && step.removeWhenDone) fs::remove(step.aside, ec);
  mSteps.clear();
}

// Undoes the steps newest first, because later ones build on earlier ones. A replaced file gives
// two steps, moved aside and then made: the new file is removed first, then the old one renamed
// back to the free name. A failing step is logged and the others are still tried; the result is
// true only if none failed.
bool InstallJournal::rollBack() {
  bool whole = true;
  for (auto step = mSteps.rbegin(); step != mSteps.rend(); ++step) {
    std::error_code ec;
    if (step->kind == Step::kMade) {
      fs::remove_all(step->path, ec);
    } else {
      fs::remove(step->path, ec);  // what this install wrote in its place, if anything
      // The rename overwrites ec, so only its outcome counts; a remove that found nothing is no
      // failure.
      fs::rename(step->aside, step->path, ec);
    }
    if (ec) {
      whole = false;
      logLine(fmt::format("ERROR: install could not take back '{}' - {}",
                          AM_STD::pathToUtf8(step->path), ec.message()));
    }
  }
  mSteps.clear();
  return whole;
}

// Quota errors have no std::errc name, so the raw EDQUOT is compared in both categories an error
// code may carry it in. Codes matched here make the install stop and roll back instead of going on
// with the next entry.
bool isOutOfRoom(const std::error_code& code) {
  return code == std::errc::no_space_on_device || code == std::errc::file_too_large ||
         (code.category() == std::generic_category() && code.value() == EDQUOT) ||
         (code.category() == std::system_category() && code.value() == EDQUOT);
}

// Sums the planned bytes per device over all plans, because several targets may share one file
// system and each could fit alone while the sum does not. Returns nothing when all fit, else the
// reason as a clause that install puts into its error line. A free space that cannot be determined
// also counts as a refusal.
std::optional<std::string> checkInstallRoom(const std::vector<InstallPlan>& plans,
                                            std::uint64_t reserveBytes) {
  // Bytes per file system, each known by the nearest folder on the way that exists.
  struct Room {
    fs::path folder;
    std::uint64_t needed = 0;
  };
  std::map<dev_t, Room> rooms;
  std::map<fs::path, dev_t> devices;  // target roots already looked up
  for (const auto& plan : plans)
    for (const auto& entry : plan.entries) {
      // Folders and identical files write no data. A file to be replaced counts with its full
      // size, as the old one still occupies its space until the journal commits.
      if (entry.isFolder || entry.identical) continue;
      auto known = devices.find(entry.targetRoot);
      if (known == devices.end()) {
        std::error_code ec;
        fs::path existing = entry.targetRoot;
        // A target root may not exist yet, and stat needs something that does, so this climbs to
        // the nearest existing parent. It ends at the root, whose parent is itself. A dangling
        // link counts as existing here, but stat follows it and fails, which refuses the install.
        while (fs::symlink_status(existing, ec).type() == fs::file_type::not_found &&
               existing.has_parent_path() && existing.parent_path() != existing)
          existing = existing.parent_path();
        struct stat st {};
        if (::stat(existing.c_str(), &st) != 0)
          return fmt::format("the free space at {} is unknown - {}", AM_STD::pathToUtf8(existing),
                             std::strerror(errno));
        known = devices.emplace(entry.targetRoot, st.st_dev).first;
        // Two roots on one device share a Room; the folder of the first one looked up stays as the
        // place to ask for free space and to name in the message.
        rooms.try_emplace(st.st_dev, Room{existing, 0});
      }
      Room& room = rooms[known->second];
      // Saturating: declared sizes come from outside.
      room.needed = entry.size > UINT64_MAX - room.needed ? UINT64_MAX : room.needed + entry.size;
    }
  for (const auto& [device, room] : rooms) {
    std::error_code ec;
    const fs::space_info space = fs::space(room.folder, ec);
    if (ec)
      return fmt::format("the free space at {} is unknown - {}", AM_STD::pathToUtf8(room.folder),
                         ec.message());
    // The first test keeps the unsigned subtraction from wrapping around when less than the
    // reserve is free. With 100 bytes available and a reserve of 30, a need of 70 passes and 71 is
    // refused.
    if (space.available < reserveBytes || room.needed > space.available - reserveBytes)
      return fmt::format(
          "not enough room: the sound sets need {} bytes in {} and {} more kept free, but it "
          "has {} bytes free",
          room.needed, AM_STD::pathToUtf8(room.folder), reserveBytes, space.available);
  }
  return std::nullopt;
}

// The first error stands in the headline, so the list starts at index 1 and shows up to ten more.
// With 13 errors, errors[1] to errors[10] follow and the last line says "and 2 more" (13 - 10 -
// 1); with 11 there is no such line.
std::string installErrorText(const InstallThreadContext& context) {
  constexpr std::size_t kListed = 10;
  std::string text = fmt::format("{} errors during install, first error: {}", context.errorCount,
                                 context.firstError);
  for (std::size_t i = 1; i < context.errors.size() && i <= kListed; ++i)
    text += "\n" + context.errors[i];
  if (context.errors.size() > kListed + 1)
    text += fmt::format("\nand {} more", context.errors.size() - kListed - 1);
  return text;
}

std::optional<fs::path> makeBackupFolder(const fs::path& backupsRoot, const std::string& kind,
                                         const std::string& title) {
  // Both parts end up in a folder name, so neither may contain something that leads out of the
  // backups root.
  if (!isSingleSafeName(title) || !isSingleSafeName(kind)) {
    logLine(fmt::format("ERROR: no backup folder for '{}'.", title));
    return std::nullopt;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 becomes M3. The numbers are not
  // zero padded, so sorting these names as text does not give the order in time.
  const std::string name =
      fmt::format("Y{}M{}D{}h{}m{}s{}-{}-{}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec, kind, title);
  try {
    std::error_code ec;
    fs::path folder = backupsRoot / AM_STD::utf8ToPath(name);
    // The name is only exact to the second, so a second backup of the same title in that second
    // gets a numbered name instead of sharing the folder.
    if (fs::symlink_status(folder, ec).type() != fs::file_type::not_found)
      folder = AM_STD::makeUniqueNumberedPath(backupsRoot, name, AM_STD::kNoNameLimit, "");
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
      logLine(fmt::format("ERROR: could not create backup folder '{}' - {}",
                          AM_STD::pathToUtf8(folder), ec.message()));
      return std::nullopt;
    }
    return folder;
  } catch (const std::exception& e) {
    logLine(fmt::format("ERROR: could not create backup folder - {}", e.what()));
    return std::nullopt;
  }
}

// Carries out one plan, entry by entry, without asking: decision must already be kSkip,
// kDeleteAndReplace or kBackUp when files are in the way, as any other value throws. Problems with
// one entry are counted and the loop goes on; failed moves and lack of room throw. The journal may
// be null, and then nothing can be taken back later.
void executeInstallPlan(const InstallPlan& plan, const std::optional<fs::path>& backupFolder,
                        Reader& reader, int decision, bool quiet, InstallThreadContext& context,
                        Progress& progress, InstallJournal* journal) {
  const auto detail = [quiet](const std::string& line) {
    if (!quiet) logLine(line);
  };
  const std::size_t count = plan.entries.size();
  for (std::size_t index = 0; index < count; ++index) {
    const InstallPlanEntry& entry = plan.entries[index];
    const std::string name = AM_STD::pathToUtf8(entry.entryName);
    const auto done = [&] { progress.setFraction(entryFraction(index, count)); };
    if (entry.identical) {
      detail(fmt::format("skipping identical file {}.", name));
      done();
      continue;
    }
    // The planner joined the target from a mapped name; it must still lie inside its root.
    const auto target =
        entry.relativePath.empty()
            ? std::optional<fs::path>(entry.targetRoot)
            : confinedTarget(entry.targetRoot, AM_STD::pathToUtf8(entry.relativePath));
    if (!target) {
      const std::string text = fmt::format("ERROR: target of {} lies outside its folder.", name);
      context.countError(text);
      logLine(text);
      done();
      continue;
    }
    std::error_code ec;
    if (entry.isFolder) {
      // Whatever already stands at the folder's path is left as it is and not journalled.
      if (fs::symlink_status(*target, ec).type() == fs::file_type::not_found) {
        const fs::path parent = target->parent_path();
        if (fs::is_directory(parent, ec)) AM_STD::makeWritable(parent);
        makeFolder(*target, journal, ec);
        if (ec) {
          context.countError(ec.message());
          logLine(fmt::format("Error: Could not create directory at '{}', error: '{}'.",
                              AM_STD::pathToUtf8(*target), ec.message()));
        }
      }
      done();
      continue;
    }
    // Links are not followed: a link at the target counts as existing, and it is the link that
    // gets moved aside, not the file it points to.
    const bool exists = fs::symlink_status(*target, ec).type() != fs::file_type::not_found;
    std::optional<fs::path> movedTo;  // where the file that stood there waits
    // The throwing rename comes first, so the journal and the preset list never name a move that
    // did not happen. With a journal, deletion waits for commit. Without one, a file to be deleted
    // goes at once, and movedTo stays empty because nothing is left to put back.
    const auto moveAside = [&](const fs::path& aside, bool removeWhenDone) {
      fs::rename(*target, aside);
      if (journal)
        journal->movedAside(*target, aside, removeWhenDone);
      else if (removeWhenDone)
        fs::remove(aside);
      if (journal || !removeWhenDone) movedTo = aside;
      if (isBelowPresets(entry.entryName)) context.removedPresetFiles.push_back(*target);
    };
    if (exists && entry.outdated) {
      // The last install's own file of an older revision: no user edit to keep or ask about.
      detail(fmt::format("replacing file {} of the last install.", AM_STD::pathToUtf8(*target)));
      moveAside(asidePath(*target), true);
    } else if (exists) {
      switch (decision) {
        case InstallThreadContext::kSkip:
          detail(fmt::format("skipping file {}.", name));
          done();
          // This continues the entry loop, not the switch, so the progress has to be told before
          // it.
          continue;
        case InstallThreadContext::kDeleteAndReplace:
          detail(fmt::format("deleting file {}.", AM_STD::pathToUtf8(*target)));
          // Removed once the install is done, so that a failed install can put it back.
          moveAside(asidePath(*target), true);
          break;
        case InstallThreadContext::kBackUp:
          if (backupFolder) {
            // The backup keeps the entry's name inside the archive, so files from different
            // folders do not collide in the one backup folder.
            const auto backup = confinedTarget(*backupFolder, name);
            if (!backup) throw std::runtime_error("ERROR: backup path lies outside its folder.");
            detail(fmt::format("moving old file {} to {}.", AM_STD::pathToUtf8(*target),
                               AM_STD::pathToUtf8(*backup)));
            // No journal here: takeBack removes the backup folders as a whole through
            // context.backupFolders, after the files in them were moved back.
            makeFolder(backup->parent_path(), nullptr, ec);
            if (ec) throw fs::filesystem_error("create_directories", backup->parent_path(), ec);
            moveAside(*backup, false);
          }
          break;
        default:
          throw std::runtime_error("ERROR: overwrite mode invalid.");
      }
    } else if (isBelowPresets(entry.entryName)) {
      context.addedPresetFiles.push_back(*target);
    }
    if (!writeEntry(entry, *target, reader, context, journal) && movedTo) {
      // Not replaced after all: the file that stood there goes back (counted as an error).
      fs::rename(*movedTo, *target, ec);
      if (!ec) {
        // The journal must forget the move once the old file is back. A later rollback would
        // otherwise delete the restored file and then find nothing under the aside name to rename.
        if (journal) journal->putBack(*target);
        // The last element is this entry's own, pushed by moveAside above; nothing adds to the
        // list between the two.
        if (isBelowPresets(entry.entryName)) context.removedPresetFiles.pop_back();
      }
    }
    done();
  }
}

// Turns the user's answer into a decision for all archives of the job. "Replace" means kBackUp, so
// old files are moved to a backup folder instead of being deleted. Without a dialog, or with any
// other answer, the install stops.
void askInstallConflicts(InstallThreadContext& context, int differing, int entries) {
  std::string answer;
  if (context.questionDialog)
    answer =
        context.questionDialog({"Items already exist in the location. Do you want to replace them?",
                                "Replaced files will loose all user defined edits and tags.",
                                {"Replace", "Skip", "Stop"}});
  if (answer == "Replace") {
    context.conflictDecision = InstallThreadContext::kBackUp;
    logLine(fmt::format("installing soundset overwriting {} of {} files.", differing, entries));
  } else if (answer == "Skip") {
    context.conflictDecision = InstallThreadContext::kSkip;
    logLine(fmt::format("installing soundset skipping {} of {} files, that already exist.",
                        differing, entries));
  } else {
    context.conflictDecision = InstallThreadContext::kStop;
    logLine(fmt::format("installing soundset aborted by user. {} of {} files already exist.",
                        differing, entries));
  }
}

// True means that all archives were gone through, not that each entry was written: entries that
// failed are only in the context's error count. False means the install was stopped, refused or
// ended by an exception.
bool install(std::vector<std::unique_ptr<Reader>>& readers, bool quiet, Progress& progress,
             InstallThreadContext& context, const InstallDatabaseUpdate& databaseUpdate) {
  InstallJournal journal;
  try {
    progress.addMessage("preparing installation");
    std::vector<InstallPlan> plans;
    int differing = 0, toWrite = 0, entries = 0;
    for (auto& reader : readers) {
      const auto& subProducts =
          reader->userDataOrThrow<std::vector<std::string>>(ConfigKey::kSubProduct);
      const FolderMap map =
          makeFolderMap(context.makerName, context.productFolderName, subProducts);
      const bool installNks = shouldInstallNks(*reader, map, subProducts);
      const std::string title = reader->displayName();
      // The window comes from the receipt of the last install under the same title; it is an input
      // to the planner, along with the modules already installed.
      const InstallWindow window = installWindowFromReceipt(
          readInstallReceipt(context.makerName, context.productFolderName, title));
      plans.push_back(
          planInstall(*reader, quiet, map, window, context.installedModuleNames, installNks));
      // What the listing refused is not installed: each one is an error of its own.
      for (const auto& refused : reader->refused()) {
        const std::string line = refusedEntryLine(refused, reader->path());
        logLine(line);
        context.countError(line);
      }
      for (const auto& skipped : plans.back().skipped) {
        context.skipped.push_back(fmt::format("{} of '{}'", skipped, title));
        logLine(fmt::format("note: {} of '{}' skipped: no folder of the product takes it.", skipped,
                            title));
      }
      if (plans.back().entries.empty()) {
        const std::string line =
            fmt::format("ERROR: '{}' holds nothing this product installs.", title);
        logLine(line);
        context.countError(line);
      }
      differing += plans.back().differing;
      toWrite += plans.back().toWrite;
      entries += int(plans.back().entries.size());
      context.installedSoundSets.push_back(title);
    }
    if (differing != 0) {
      context.backupFlag = true;
      // Asked once with the totals of all archives, and only when the caller left the decision at
      // kAsk.
      if (context.conflictDecision == InstallThreadContext::kAsk &&
          !context.runOnGuiThread([&] { askInstallConflicts(context, differing, entries); }))
        context.conflictDecision = InstallThreadContext::kStop;  // never asked: stop safely
      if (context.conflictDecision == InstallThreadContext::kStop) return false;
    }
    // Nothing is written when the files would not fit.
    if (const auto refusal = checkInstallRoom(plans, kUnpackReserveBytes)) {
      const std::string line = fmt::format("ERROR: nothing installed, {}.", *refusal);
      logLine(line);
      context.countError(line);
      context.backupFlag = false;
      return false;
    }
    // Looked up after the stop and room checks, because kCreateMissing may create the folder and a
    // refused install should leave nothing behind.
    const auto backupsRoot =
        SFindDirectory(kFolderBackups, 1, context.makerName, context.productFolderName,
                       context.productName, AM_STD::kCreateMissing);
    progress.setTotal(int(readers.size()));
    struct Receipt {
      std::size_t archive;
      std::int64_t started, finished;
    };
    std::vector<Receipt> receipts;
    for (std::size_t i = 0; i < readers.size(); ++i) {
      Reader& reader = *readers[i];
      const std::string title = reader.displayName();
      const std::int64_t started = nowSeconds();
      progress.setCurrent(int(i + 1));
      progress.addMessage(fmt::format("installing '{}'", title));
      const int decision = context.conflictDecision;
      std::optional<fs::path> backupFolder;
      if (backupsRoot && decision == InstallThreadContext::kBackUp && differing != 0)
        backupFolder = makeBackupFolder(*backupsRoot, "install", title);
      // Noted before the first file is moved, so that takeBack knows the folder even if the plan
      // fails at its first entry.
      if (backupFolder) context.backupFolders.push_back(*backupFolder);
      const int errorsBefore = context.errorCount;
      try {
        // The journal is shared by all archives, so running out of room in the third one also
        // takes back the first two.
        executeInstallPlan(plans[i], backupFolder, reader, decision, quiet, context, progress,
                           &journal);
      } catch (const InstallOutOfRoom& full) {
        const std::string line =
            fmt::format("ERROR: install of '{}' stopped for want of room: {}; {}.", title,
                        full.what(), takeBack(journal, context));
        logLine(line);
        context.countError(line);
        progress.addMessage(fmt::format("'{}' not installed: no room on the disk", title));
        return false;
      }
      // A receipt tells what is on disk: none for a set that was not written whole.
      if (!plans[i].entries.empty() && context.errorCount == errorsBefore)
        receipts.push_back({i, started, nowSeconds()});
      progress.addMessage(fmt::format("'{}' installed", title));
    }
    journal.commit();
    // Receipts are written after the commit, so an install that was rolled back while writing
    // leaves none. Missing version or revision data is stored as 0.
    for (const Receipt& receipt : receipts) {
      Reader& reader = *readers[receipt.archive];
      const unsigned* minVersion = reader.userData<unsigned>(ConfigKey::kMinProductVersion);
      const int* revision = reader.userData<int>(ConfigKey::kRevision);
      if (!writeInstallReceipt(context.makerName, context.productFolderName, context.productName,
                               minVersion ? int(*minVersion) : 0, reader.displayName(),
                               revision ? *revision : 0, receipt.started, receipt.finished))
        context.countError(
            fmt::format("ERROR: the receipt of '{}' could not be written.", reader.displayName()));
    }
    progress.setTotal(0);
    progress.setCurrent(0);
    if (databaseUpdate) databaseUpdate(&context, &progress);
    if (context.conflictDecision == InstallThreadContext::kStop)
      progress.addMessage("soundset installation aborted");
    else if (toWrite != 0)
      progress.addMessage("soundsets installed");
    else if (entries != 0 || differing != 0)
      progress.addMessage("soundset already installed");
    else
      progress.addMessage("could not install soundset");
    return true;
  } catch (const std::exception& e) {
    // A failing move or an invalid decision ends the job: what it wrote is taken back too.
    const std::string outcome = takeBack(journal, context);
    logLine(fmt::format("{} ({})", e.what(), outcome));
    context.countError(e.what());
    return false;
  }
}

// Opens every archive before any is installed, so one that cannot be read ends the job while the
// disk is still unchanged. The readers stay open until install returns, since the entries are
// extracted from them there.
bool installArchives(const std::vector<fs::path>& sources, bool quiet, Progress& progress,
                     InstallThreadContext& context, const InstallDatabaseUpdate& databaseUpdate) {
  std::vector<std::unique_ptr<Reader>> readers;
  for (const auto& source : sources) {
    auto reader = createReader(source);
    if (!reader) {
      const std::string text = fmt::format(
          "ERROR: install failed, archive path '{}' has no reader.", AM_STD::pathToUtf8(source));
      logLine(text);
      context.countError(text);
      return false;
    }
    if (!reader->open(source, false, keepEverything())) {
      const std::string text = fmt::format("ERROR: install failed to load archive at path '{}'.",
                                           AM_STD::pathToUtf8(source));
      logLine(text);
      context.countError(text);
      return false;
    }
    readers.push_back(std::move(reader));
  }
  return install(readers, quiet, progress, context, databaseUpdate);
}

// The variant without a library: the caller passes the database update itself, and no library is
// marked busy. The context is shared, so the caller can read the errors after the job.
std::thread startInstallThread(const std::vector<fs::path>& sources,
                               std::shared_ptr<Progress> progress,
                               std::shared_ptr<InstallThreadContext> context,
                               InstallDatabaseUpdate databaseUpdate) {
  return startJobThread(context, std::move(progress), kInstallThreadName,
                        installBody(sources, std::move(databaseUpdate)));
}

// The closure shares ownership, which keeps the library alive until the job has used it. A null
// library, or an install that touched no presets, makes it do nothing.
InstallDatabaseUpdate libraryUpdate(std::shared_ptr<InstallLibrary> library) {
  return [library = std::move(library)](InstallThreadContext* context, Progress* progress) {
    if (!library) return;
    if (context->removedPresetFiles.empty() && context->addedPresetFiles.empty()) return;
    progress->addMessage("scanning");
    library->applyFileChanges(
        context->removedPresetFiles, context->addedPresetFiles, [progress](int last, int current) {
          // A last of 0 or less would make the division meaningless and counts as finished. With
          // last 8 and current 2 the fraction is 25.
          progress->setFraction(last <= 0 ? 100.f : float(double(current) / last * 100.0));
        });
  };
}

// Marks the library busy before the start, so there is no moment when the job runs on a library
// that looks ready. If start throws, no job will end the busy state, so it is ended here; after a
// successful start that is left to the job's finish.
void startInstallWith(InstallLibrary& library, const std::function<void()>& start) {
  library.markBusy();
  try {
    start();
  } catch (...) {
    library.markReady();
    throw;
  }
}

void startInstallJob(JobService& jobs, std::shared_ptr<InstallLibrary> library,
                     const std::vector<fs::path>& sources,
                     const std::shared_ptr<InstallThreadContext>& context,
                     const std::shared_ptr<Progress>& progress,
                     const std::function<void(const std::shared_ptr<Progress>&)>& announce) {
  // The library must not be null here. It is put into the context before the job starts, because
  // the job may finish on its own thread before start returns, and finish needs it to mark the
  // library ready.
  startInstallWith(*library, [&] {
    context->library = library;
    try {
      jobs.start(context, progress, kInstallThreadName,
                 installBody(sources, libraryUpdate(library)), announce);
    } catch (...) {
      context->library.reset();  // set back here, not again by a finish
      throw;
    }
  });
}

}  // namespace AM_FileArchive
