// Moving and copying dropped presets and folders into a directory, on disk and in the library.
#include "PresetTransferBatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_FileOps.h"
#include "AM_FilesystemSupport.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabase.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_Sqlite.h"
#include "ModulePresetList.h"

namespace fs = std::filesystem;
using AM_Presets::narrowPath;

namespace {

// The preset formats a drop enters into the library (letter case counts, as the library's own
// scan has it); never a "._" companion file.
bool isDroppablePresetFile(const fs::path& path) {
  static constexpr std::array<std::string_view, 7> kExtensions = {
      ".qvp", ".aupreset", ".fxp", ".vstpreset", ".nksf", ".nksfx", ".tfx"};
  const std::string extension = narrowPath(path.extension());
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end() &&
         !narrowPath(path.filename()).starts_with("._");
}

fs::path withoutTrailingSeparator(const fs::path& path) {
  std::string text = narrowPath(path);
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return AM_Presets::widePath(text);
}

// The path with links and "." / ".." resolved as far as it exists.
fs::path realPathOf(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : result;
}

bool isOccupied(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// verb: "move" or "copy".
void logTransferError(const char* verb, const fs::path& source, const fs::path& target,
                      const std::string& why) {
  AM_STD::debugPrintf("%s", fmt::format("ERROR: Can not {} path '{}' to '{}' - {}.", verb,
                                        narrowPath(source), narrowPath(target), why)
                                .c_str());
}

void logMoveError(const fs::path& source, const fs::path& target, const std::string& why) {
  logTransferError("move", source, target, why);
}

// Whether everything below copy (a file: copy itself) is also at original: a failed move that
// removed part of its source left the only whole item at the copy.
bool holdsAllOf(const fs::path& original, const fs::path& copy) {
  std::error_code error;
  if (!isOccupied(original)) return false;
  if (!fs::is_directory(fs::symlink_status(copy, error))) return true;
  for (fs::recursive_directory_iterator it(copy, error), end; !error && it != end;
       it.increment(error))
    if (!isOccupied(original / it->path().lexically_relative(copy))) return false;
  return !error;
}

// After a failed transfer to copy: whether a move across file systems copied the item whole but
// removed only part of its source, so that the only whole item is the copy.
bool onlyWholeAt(const fs::path& copy, const fs::path& source, bool moves) {
  return moves && isOccupied(copy) && !holdsAllOf(source, copy);
}

// Notes where a failed entry's item is, for the user and for its rows.
void keptAt(PresetTransferBatch::Entry& entry, const fs::path& at,
            PresetTransferBatch::Applied& applied) {
  entry.leftAt = at;
  applied.leftElsewhere.emplace_back(entry.source, at);
}

// Copies from to a free path: the copy is made in a private folder beside it and renamed into
// place once whole, so a failed copy leaves nothing at to. True when it is there.
bool copyIntoPlace(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const std::optional<fs::path> privateFolder = AM_Platform::makePrivateFolderBeside(to, error);
  if (!privateFolder) return false;
  const fs::path copied = *privateFolder / to.filename();
  const bool placed =
      AM_STD::copyPathRecursive(from, copied) && !AM_Platform::renameNoReplace(copied, to);
  fs::remove_all(*privateFolder, error);
  return placed;
}

// Moves from to a free path: a rename on one file system; across file systems a copy made whole
// beside to (copyIntoPlace), and only then is the source removed. A failed copy leaves nothing at
// to and the source untouched; a source removed only in part leaves the whole copy at to.
bool moveIntoPlace(const fs::path& from, const fs::path& to) {
  const std::error_code renamed = AM_Platform::renameNoReplace(from, to);
  if (renamed != std::errc::cross_device_link) {
    if (renamed) logMoveError(from, to, renamed.message());
    return !renamed;
  }
  if (!copyIntoPlace(from, to)) return false;
  std::error_code error;
  fs::remove_all(from, error);
  if (error) logMoveError(from, to, "the source could not be removed: " + error.message());
  return !error;
}

// Commits the library steps of a transfer in groups: a commit of its own for every preset would
// wait for the disk each time. A group stays short, so another process writing the library
// waits only briefly (its busy timeout covers it).
class GroupedCommits {
 public:
  explicit GroupedCommits(AM_Presets::Database* library) : mLibrary(library) {}
  ~GroupedCommits() { commit(); }
  GroupedCommits(const GroupedCommits&) = delete;
  GroupedCommits& operator=(const GroupedCommits&) = delete;

  // Before a library step: joins the open group or opens one (without one when the library
  // is busy: the step then commits on its own).
  void begin() {
    if (!mLibrary || mGuard) return;
    try {
      mGuard.emplace(mLibrary->impl().connection(), AM_Sqlite::TransactionGuard::Begin::Immediate);
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
  }
  // After a library step: a full group is committed.
  void end() {
    if (++mSteps % kGroupSize == 0) commit();
  }
  void commit() {
    if (!mGuard) return;
    try {
      mGuard->end();
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
    mGuard.reset();
  }

 private:
  static constexpr int kGroupSize = 100;
  AM_Presets::Database* mLibrary;
  std::optional<AM_Sqlite::TransactionGuard> mGuard;
  int mSteps = 0;
};

}  // namespace

// ---- Planning

PresetTransferBatch::PresetTransferBatch(ModulePresetList& list,
                                         const std::vector<fs::path>& sources,
                                         const fs::path& directory)
    : mList(list), mDirectory(directory) {
  if (list.library() && list.library()->impl().status() == AM_Presets::kStatusReady)
    mLibrary = list.library().get();
  mEntries.reserve(sources.size());
  for (const fs::path& given : sources) {
    Entry entry;
    entry.source = withoutTrailingSeparator(given);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(entry.source, error);
    entry.isFolder = fs::is_directory(status);
    if (mLibrary) {
      if (entry.isFolder)
        entry.inFolderCache = mLibrary->impl().dirCacheContains(entry.source);
      else if (fs::is_regular_file(status))
        entry.presetId = mLibrary->impl().presetIDForFile(entry.source);
    }
    entry.target = directory / entry.source.filename();
    entry.effectiveTarget = entry.target;
    if (AM_Presets::sameFileSystemPath(realPathOf(entry.target), realPathOf(entry.source)))
      entry.relation = kItself;
    else if (isOccupied(entry.target))
      entry.relation = kTaken;
    mEntries.push_back(std::move(entry));
  }
}

PresetTransferBatch::Conflicts PresetTransferBatch::conflicts() const {
  Conflicts result;
  for (const Entry& entry : mEntries)
    if (entry.relation == kTaken) ++(entry.isFolder ? result.folders : result.presets);
  return result;
}

std::optional<fs::path> PresetTransferBatch::folderIntoItself() const {
  const fs::path directory = realPathOf(mDirectory);
  for (const Entry& entry : mEntries)
    if (entry.isFolder && pathStartsWith(directory, realPathOf(entry.source))) return entry.source;
  return std::nullopt;
}

void PresetTransferBatch::applyAnswer(Answer answer) {
  for (Entry& entry : mEntries) {
    if (entry.relation == kItself) entry.uniqueName = true;
    if (entry.relation == kTaken && answer == kKeepBoth) entry.uniqueName = true;
    // The old folder holds what is dropped: it cannot give way, the new one takes a number.
    if (entry.relation == kTaken && answer == kReplace &&
        pathStartsWith(realPathOf(entry.source), realPathOf(entry.target)))
      entry.uniqueName = true;
  }
}

void PresetTransferBatch::Entry::makeUniqueTarget(std::size_t maxNameBytes) {
  const fs::path folder = target.parent_path();
  if (isFolder)
    effectiveTarget = AM_STD::makeUniqueNumberedPath(folder, narrowPath(target.filename()),
                                                     AM_STD::kNoNameLimit, "");
  else
    effectiveTarget = AM_STD::makeUniqueNumberedPath(folder, narrowPath(target.stem()),
                                                     maxNameBytes, narrowPath(target.extension()));
}

std::size_t PresetTransferBatch::maxNameBytes() const {
  return mList.maxNameLength() > 0 ? std::size_t(mList.maxNameLength()) : AM_STD::kNoNameLimit;
}

bool PresetTransferBatch::leftOut(const Entry& entry, Answer answer) const {
  return entry.relation == kTaken && answer == kLeaveOut;
}

// ---- Placing one entry

bool PresetTransferBatch::place(Entry& entry, Answer answer, const Way& way, Applied& applied) {
  entry.leftAt.clear();
  if (entry.uniqueName) entry.makeUniqueTarget(maxNameBytes());
  const bool replacing = entry.relation == kTaken && answer == kReplace && !entry.uniqueName;
  if (!replacing) {
    // Only what the transfer itself put there can be the item, not what took the name meanwhile.
    const bool wasFree = !isOccupied(entry.effectiveTarget);
    if (way.transfer(entry.source, entry.effectiveTarget)) return true;
    // A move across file systems that copied the item but removed only part of its source left
    // the only whole item at the target: it stays there, and the move still failed.
    if (wasFree && onlyWholeAt(entry.effectiveTarget, entry.source, way.moves))
      keptAt(entry, entry.effectiveTarget, applied);
    return false;
  }
  // The new item is complete beside the old one before the old one goes.
  const fs::path waiting = AM_STD::makeUniqueNumberedPath(
      mDirectory, ".replacing " + narrowPath(entry.target.filename()), AM_STD::kNoNameLimit, "");
  const bool transferred = way.transfer(entry.source, waiting);
  // The only whole item, left here as above, goes on as placed.
  if (!transferred && !onlyWholeAt(waiting, entry.source, way.moves)) {
    std::error_code ignored;
    fs::remove_all(waiting, ignored);
    return false;
  }
  if (swapInReplacement(entry, waiting)) {
    if (!transferred) keptAt(entry, entry.effectiveTarget, applied);
    return transferred;
  }
  const fs::path at = giveBack(entry, waiting, way.moves, applied);
  if (at != entry.source) keptAt(entry, at, applied);
  return false;
}

bool PresetTransferBatch::placeOrList(Entry& entry, Answer answer, const Way& way,
                                      Applied& applied) {
  try {
    if (place(entry, answer, way, applied)) return true;
    std::string why = fmt::format("the path could not be {}", way.done);
    if (!entry.leftAt.empty()) why += fmt::format("; it is at '{}'", narrowPath(entry.leftAt));
    logTransferError(way.verb, entry.source, entry.effectiveTarget, why);
  } catch (const std::exception& e) {
    logTransferError(way.verb, entry.source, entry.effectiveTarget, e.what());
  }
  applied.failed.push_back(entry.source);
  return false;
}

bool PresetTransferBatch::swapInReplacement(Entry& entry, const fs::path& waiting) {
  const fs::path& old = entry.target;
  std::optional<std::int64_t> oldId;
  fs::path oldRows;
  std::error_code error;
  const bool oldIsFolder = fs::is_directory(fs::symlink_status(old, error));
  if (mLibrary) {
    if (oldIsFolder)
      oldRows = mLibrary->impl().toDatabasePath(old);
    else
      oldId = mLibrary->impl().presetIDForFile(old);
  }
  if (isOccupied(old) && !AM_STD::moveToRecycleBin(old)) {
    // The old one stays; the new one keeps both under a numbered name.
    entry.makeUniqueTarget(maxNameBytes());
    if (AM_Platform::renameNoReplace(waiting, entry.effectiveTarget)) return false;
    return true;
  }
  try {
    if (mLibrary && oldIsFolder && !oldRows.empty())
      mLibrary->impl().removePresetFolder(oldRows);
    else if (mLibrary && oldId)
      mLibrary->impl().removePreset(*oldId, false);
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  entry.effectiveTarget = entry.target;
  if (AM_Platform::renameNoReplace(waiting, entry.effectiveTarget)) {
    // Something took the name meanwhile: the new one goes beside it.
    entry.makeUniqueTarget(maxNameBytes());
    if (AM_Platform::renameNoReplace(waiting, entry.effectiveTarget)) return false;
  }
  return true;
}

fs::path PresetTransferBatch::giveBack(const Entry& entry, const fs::path& waiting, bool moved,
                                       Applied& applied) {
  // A hidden item that stays although the user's item is elsewhere is named too.
  const auto removeWaiting = [&] {
    std::error_code error;
    fs::remove_all(waiting, error);
    if (!isOccupied(waiting)) return;
    AM_STD::debugPrintf("%s",
                        fmt::format("ERROR: Can not remove path '{}' - {}.", narrowPath(waiting),
                                    error ? error.message() : "it is still there")
                            .c_str());
    applied.leftElsewhere.emplace_back(entry.source, waiting);
  };
  if (!moved && isOccupied(entry.source)) {
    removeWaiting();
    return entry.source;
  }
  try {
    // The source's name, or a numbered one beside it when something took it meanwhile.
    const auto home = [&] {
      if (!isOccupied(entry.source)) return entry.source;
      Entry beside = entry;
      beside.target = entry.source;
      beside.makeUniqueTarget(maxNameBytes());
      return beside.effectiveTarget;
    };
    fs::path at = home();
    std::error_code error = AM_Platform::renameNoReplace(waiting, at);
    if (error == std::errc::file_exists) error = AM_Platform::renameNoReplace(waiting, at = home());
    if (!error) return at;
    // It cannot leave the folder by a rename (the folder turned read-only, the source lies on
    // another file system): a copy goes back, whole in a private folder before it takes the name.
    if (copyIntoPlace(waiting, at)) {
      removeWaiting();
      return at;
    }
    logTransferError("move", waiting, at, "it could not go back");
  } catch (const std::exception& e) {
    logTransferError("move", waiting, entry.source, e.what());
  }
  return waiting;
}

// ---- Moving

bool PresetTransferBatch::moveInLibrary(const Entry& entry, bool renamed) {
  AM_Presets::Database::Impl& library = mLibrary->impl();
  if (entry.isFolder) {
    if (entry.inFolderCache)
      return library.movePresetFolder(library.toDatabasePath(entry.source),
                                      library.toDatabasePath(entry.effectiveTarget), false);
    library.addPresetFolder(entry.effectiveTarget);
    return true;
  }
  if (entry.presetId) {
    std::optional<std::string> name;
    if (renamed) name = narrowPath(entry.effectiveTarget.stem());
    return library.movePreset(*entry.presetId,
                              library.toDatabasePath(entry.effectiveTarget.parent_path()), name);
  }
  if (isDroppablePresetFile(entry.effectiveTarget))
    library.addPreset(entry.effectiveTarget.parent_path(), narrowPath(entry.effectiveTarget.stem()),
                      narrowPath(entry.effectiveTarget.extension()));
  return true;
}

bool PresetTransferBatch::followInLibrary(const Entry& entry) {
  bool followed = false;
  try {
    followed = moveInLibrary(entry, entry.effectiveTarget.stem() != entry.source.stem());
  } catch (const std::exception& e) {
    logMoveError(entry.source, entry.effectiveTarget, e.what());
  }
  // An item the library held no rows for loses nothing: the next scan takes it in.
  return followed || !(entry.presetId || (entry.isFolder && entry.inFolderCache));
}

PresetTransferBatch::Applied PresetTransferBatch::applyMove(Answer answer) {
  applyAnswer(answer);
  Applied applied;
  GroupedCommits commits(mLibrary);
  const Way move{moveIntoPlace, "move", "moved", true};
  for (const bool flaggedPass : {false, true}) {
    for (Entry& entry : mEntries) {
      if (entry.relation == kItself || leftOut(entry, answer) || entry.uniqueName != flaggedPass)
        continue;
      if (!placeOrList(entry, answer, move, applied)) {
        // An item left whole elsewhere (at its target, beside its source, a folder under the
        // hidden name, which the scan takes in like any other) takes its rows along. A preset
        // under the hidden name is no preset name a row could hold: its row stays, and the scan
        // keeps its mark aside until the preset is back under its name.
        if (mLibrary && !entry.leftAt.empty() &&
            (entry.isFolder || entry.leftAt.extension() == entry.source.extension())) {
          Entry at = entry;
          at.effectiveTarget = entry.leftAt;
          commits.begin();
          followInLibrary(at);
          commits.end();
        }
        continue;
      }
      commits.begin();
      const bool followed = !mLibrary || followInLibrary(entry);
      commits.end();
      if (!followed) {
        // The rows carry the user's marks: left under the old path, the next scan would drop
        // them. The item goes back, and the rest stays where it is: another process holds the
        // library, and every entry would wait for it in turn.
        if (!moveIntoPlace(entry.effectiveTarget, entry.source))
          logMoveError(entry.effectiveTarget, entry.source, "the library could not follow");
        applied.refused = entry.source;
        break;
      }
      applied.any = true;
      if (entry.isFolder) applied.lastFolder = entry.effectiveTarget;
    }
    if (!applied.refused.empty()) break;
  }
  applied.folders = !applied.lastFolder.empty();
  return applied;
}

// ---- Copying

void PresetTransferBatch::addCopiedFileToLibrary(const fs::path& file,
                                                 const std::optional<std::int64_t>& sourceId) {
  if (!isDroppablePresetFile(file)) return;
  AM_Presets::Database::Impl& library = mLibrary->impl();
  // The folder's own entry may have taken the file in already.
  std::optional<std::int64_t> added = library.presetIDForFile(file);
  if (!added)
    added = library.addPreset(file.parent_path(), narrowPath(file.stem()),
                              narrowPath(file.extension()));
  if (!added || !sourceId) return;
  if (const std::optional<std::int32_t> mark = library.tagsInRange(*sourceId))
    library.replaceTagInRange(*added, int(*mark));
}

void PresetTransferBatch::addCopiedFolderToLibrary(const Entry& entry) {
  AM_Presets::Database::Impl& library = mLibrary->impl();
  library.addPresetFolder(entry.effectiveTarget);
  std::error_code error;
  for (fs::recursive_directory_iterator it(entry.effectiveTarget, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    const fs::path source = entry.source / it->path().lexically_relative(entry.effectiveTarget);
    addCopiedFileToLibrary(it->path(), library.presetIDForFile(source));
  }
}

PresetTransferBatch::Applied PresetTransferBatch::applyCopy(Answer answer) {
  applyAnswer(answer);
  Applied applied;
  GroupedCommits commits(mLibrary);
  const Way copy{copyIntoPlace, "copy", "copied", false};
  for (Entry& entry : mEntries) {
    if (leftOut(entry, answer)) continue;
    if (!placeOrList(entry, answer, copy, applied)) continue;
    applied.any = true;
    if (entry.isFolder) applied.lastFolder = entry.effectiveTarget;
    if (!mLibrary) continue;
    commits.begin();
    try {
      if (entry.isFolder)
        addCopiedFolderToLibrary(entry);
      else
        addCopiedFileToLibrary(entry.effectiveTarget, entry.presetId);
    } catch (const std::exception& e) {
      // The copy stays on disk; the next scan takes it in.
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
    commits.end();
  }
  applied.folders = !applied.lastFolder.empty();
  return applied;
}

bool registerDroppedFile(const fs::path& path, AM_Presets::Database& library) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  if (isDroppablePresetFile(path))
    library.impl().addPreset(path.parent_path(), narrowPath(path.stem()),
                             narrowPath(path.extension()));
  return true;
}
