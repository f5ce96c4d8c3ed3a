// Moving and copying dropped presets and folders into a folder of the list, and entering
// dropped or unpacked files into the library: the file system first, then the library, then
// the tree, then the library's listeners.
#include <fmt/format.h>

#include <deque>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_Dialog.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "ModulePresetList.h"
#include "PresetTransferBatch.h"

namespace fs = std::filesystem;
using AM_Presets::narrowPath;

namespace {

// Asks once for every taken name; kNoConflict when none is taken, nothing after "Cancel".
std::optional<PresetTransferBatch::Answer> askAboutConflicts(const PresetTransferBatch& batch) {
  // The count decides the wording below: none taken skips the dialog, one names the item, several
  // give only a number.
  const PresetTransferBatch::Conflicts conflicts = batch.conflicts();
  if (conflicts.total() == 0) return PresetTransferBatch::kNoConflict;
  const std::string where = narrowPath(batch.directory());
  std::string caption, text;
  // With a single clash the name comes from the first entry marked kTaken, and the word from
  // whether the one conflict is a preset.
  if (conflicts.total() == 1) {
    const char* word = conflicts.presets == 1 ? "Preset" : "Folder";
    std::string name;
    for (const PresetTransferBatch::Entry& entry : batch.entries())
      if (entry.relation == PresetTransferBatch::kTaken) {
        name = narrowPath(entry.source.filename());
        break;
      }
    caption = fmt::format("{} {} already exists.", word, name);
    text = fmt::format("{} {} already exists at {}.", word, name, where);
  } else {
    // Two taken presets and no folder read "2 presets"; two presets and one folder read "3 items".
    const char* word = conflicts.folders == 0   ? "presets"
                       : conflicts.presets == 0 ? "folders"
                                                : "items";
    caption = fmt::format("{} {} already exists.", conflicts.total(), word);
    text = fmt::format("{} {} already exists at {}.", conflicts.total(), word, where);
  }
  text += "\nWhat to do?";
  // The dialog answers with a button's label, so the comparisons below must keep the same spelling
  // as this list. Any other answer counts as a cancel.
  const std::string answer =
      AM_STD::runDialog(caption, text, {"Replace", "Keep Both", "Cancel"}, 0);
  if (answer == "Replace") return PresetTransferBatch::kReplace;
  if (answer == "Keep Both") return PresetTransferBatch::kKeepBoth;
  return std::nullopt;
}

// Logs a folder dropped into itself or below itself: copying it would never end.
bool refusesFolderIntoItself(const PresetTransferBatch& batch) {
  const std::optional<fs::path> folder = batch.folderIntoItself();
  if (!folder) return false;
  // The finished text goes in as an argument of "%s", since a file name may hold a percent sign
  // that would otherwise be read as a format.
  AM_STD::debugPrintf("%s", fmt::format("ERROR: Can not put folder '{}' into itself at '{}'.",
                                        narrowPath(*folder), narrowPath(batch.directory()))
                                .c_str());
  return true;
}

// "Can not move 'A', 'B' to '<folder>'." for the items a transfer could not place, and a line
// "'A' is kept at '<path>'." for each one left elsewhere than where it came from.
std::string failedTransferText(const char* verb, const PresetTransferBatch::Applied& applied,
                               const fs::path& directory) {
  // The first name opens with a quote and later ones with a comma before it, so sources A and B
  // give 'A', 'B'.
  std::string names;
  for (const fs::path& source : applied.failed)
    names += (names.empty() ? "'" : ", '") + narrowPath(source.filename()) + "'";
  std::string text = fmt::format("Can not {} {} to '{}'.", verb, names, narrowPath(directory));
  for (const auto& [source, at] : applied.leftElsewhere)
    text += fmt::format("\n'{}' is kept at '{}'.", narrowPath(source.filename()), narrowPath(at));
  return text;
}

// The batch moved (or copied) once the user answered its conflicts; nothing for a folder into
// itself or a cancelled question. What it could not place is told in a message box.
std::optional<PresetTransferBatch::Applied> transfer(PresetTransferBatch& batch, bool move,
                                                     AM_IViewSession& session) {
  // This check comes before the question, so nobody is asked about conflicts of a batch that is
  // turned down anyway.
  if (refusesFolderIntoItself(batch)) return std::nullopt;
  const std::optional<PresetTransferBatch::Answer> answer = askAboutConflicts(batch);
  if (!answer) return std::nullopt;
  PresetTransferBatch::Applied applied = move ? batch.applyMove(*answer) : batch.applyCopy(*answer);
  // A partial failure is reported but still returned as a result, so the caller can refresh the
  // list for the items that did get through.
  if (!applied.failed.empty())
    session.queueMessageBox(move ? "Move Error" : "Copy Error",
                            failedTransferText(move ? "move" : "copy", applied, batch.directory()));
  return applied;
}

}  // namespace

// Returns true only when the batch reports that something moved. A folder dropped into itself, a
// cancelled question and a batch that placed nothing all give false, without rebuilding the tree
// or notifying.
bool ModulePresetList::moveItems(const std::vector<fs::path>& paths, PresetFileFolder& target) {
  PresetTransferBatch batch(*this, paths, target.fileSystemPath());
  const std::optional<PresetTransferBatch::Applied> moved =
      transfer(batch, true, mViewMan.session());
  if (!moved) return false;
  const PresetTransferBatch::Applied& applied = *moved;
  // Told before the check of applied.any, so the user hears about a refused item even when nothing
  // moved at all.
  if (!applied.refused.empty())
    mViewMan.session().queueMessageBox("Move Error", "Can not move '" +
                                                         narrowPath(applied.refused.filename()) +
                                                         "'. The preset library is busy.");
  if (!applied.any) return false;
  const bool ready = libraryStatus() == AM_Presets::kStatusReady;
  if (applied.folders) {
    // A database error is only logged here: the files have already moved on disk, so the tree must
    // still be rebuilt and the listeners told.
    try {
      if (ready) library()->impl().rebuildFolderCache();
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
    rebuildFolderTree();
    // The folder is looked up by its directory after the rebuild, so the search runs over the new
    // tree. When it is not found, the shown folder is left alone.
    if (ready && rootFolder())
      if (PresetFolder* moved = rootFolder()->findFolderByDirectory(applied.lastFolder))
        showFolder(moved, 1);
  }
  notifyUpdatesEnd();
  return true;
}

bool ModulePresetList::copyItems(const std::vector<fs::path>& paths, PresetFileFolder& target,
                                 std::vector<fs::path>* written) {
  PresetTransferBatch batch(*this, paths, target.fileSystemPath());
  const std::optional<PresetTransferBatch::Applied> copied =
      transfer(batch, false, mViewMan.session());
  if (!copied) return false;
  const PresetTransferBatch::Applied& applied = *copied;
  // The caller's vector stays untouched when the copy was refused or cancelled. Otherwise it is
  // replaced by one target per batch entry, in batch order, even if applied.any turns out false.
  if (written) {
    written->clear();
    for (const PresetTransferBatch::Entry& entry : batch.entries())
      written->push_back(entry.effectiveTarget);
  }
  if (!applied.any) return false;
  if (applied.folders) takeInNewFolders();
  notifyUpdatesEnd();
  return true;
}

// Brings the library's folder cache up to date before the tree, then announces the database state.
// A library that is not ready skips only the cache step, and an error there does not stop the
// rest.
void ModulePresetList::takeInNewFolders() {
  try {
    if (libraryStatus() == AM_Presets::kStatusReady) library()->impl().rebuildFolderCache();
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  rebuildFolderTree();
  notifyDatabaseState();
}

// The two vectors are matched by index: sources[i] is where written[i] came from, and its flag
// says whether the source's tag mark is carried over. sources may be shorter; with three written
// files and two sources, the third is registered without a mark.
void ModulePresetList::registerUnpackedFiles(
    const std::vector<fs::path>& written, const std::vector<std::pair<fs::path, bool>>& sources) {
  if (!library()) {
    databaseFoldersChanged(nullptr, true);
    return;
  }
  AM_Presets::Database::Impl& impl = library()->impl();
  // One try block spans the whole loop, so an exception ends the registration of the remaining
  // files too; the listeners are notified all the same.
  try {
    for (std::size_t i = 0; i < written.size(); ++i) {
      const fs::path& path = written[i];
      // A path the library already knows, such as a replaced file, keeps its preset ID and is only
      // updated. It takes no mark from its source.
      if (const std::optional<std::int64_t> known = impl.presetIDForFile(path)) {
        impl.updatePresetFile(*known, path);
        continue;
      }
      if (!registerDroppedFile(path, *library())) continue;
      // The ID is looked up by path, because the result of registerDroppedFile is used only as a
      // success check.
      const std::optional<std::int64_t> added = impl.presetIDForFile(path);
      if (!added || i >= sources.size() || !sources[i].second) continue;
      if (const std::optional<std::int64_t> source = impl.presetIDForFile(sources[i].first))
        if (const std::optional<std::int32_t> mark = impl.tagsInRange(*source))
          impl.replaceTagInRange(*added, int(*mark));
    }
  } catch (const std::exception& e) {
    // What was written stays on disk; the next scan takes it in.
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  notifyUpdatesEnd();
}

// False means only that the library was not ready. An error during registration is logged and
// still gives true, with the files registered before it left in place.
bool ModulePresetList::registerDroppedPaths(const std::vector<fs::path>& paths) {
  if (libraryStatus() != AM_Presets::kStatusReady) return false;
  AM_Presets::Database& database = *library();
  try {
    for (const fs::path& path : paths) {
      std::error_code error;
      // symlink_status does not follow links, so a link to a directory is handed over as a single
      // path instead of being walked.
      if (!fs::is_directory(fs::symlink_status(path, error))) {
        registerDroppedFile(path, database);
        continue;
      }
      // The error_code forms keep an unreadable directory from throwing: the walk of this path
      // ends and the loop goes on with the next one.
      for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
           it.increment(error))
        registerDroppedFile(it->path(), database);
    }
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  return true;
}
