// Drops onto the favourite folders and their drags out of the editor: marking dropped presets
// and folders, merging one mark folder into another, importing favourites files (also those a
// drag promises and writes only when dropped) and exporting them.
#include <fmt/format.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_Dialog.h"
#include "AM_FavouritesFile.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetVocabulary.h"
#include "AM_PrivateFolder.h"
#include "ModulePresetList.h"
#include "PresetFolderTransfer.h"

namespace fs = std::filesystem;
namespace Vocabulary = AM_PresetVocabulary;

namespace {

// Marking and merging answer with one effect, importing with another, so the effect in a response
// tells the two kinds of drop apart.
constexpr std::int32_t kFavMarkEffect = AM_DragDrop::kEffectOwnA;
constexpr std::int32_t kFavImportEffect = AM_DragDrop::kEffectCopy;
// The user data of a promised favourites file: the folder made for it, removed with the item.
constexpr const char* kPromiseFolderKey = "PromiseFolder";

// A kind of 0 means refused; performFavouritesDrop tests for exactly that before it marks
// anything.
AM_DragDrop::Response refusedMarkDrop() { return {0, "Not Allowed", ""}; }

// Takes the first files item of the wanted subtype. The item stays owned by the session, and a
// promised one matches too, so callers look at its promised flag before they rely on its files.
AM_Clipboard::Item* favouritesDropItem(AM_DragDrop::Session& session, std::int32_t type) {
  for (const std::unique_ptr<AM_Clipboard::Item>& item : session.items)
    if (item && item->kind == AM_Clipboard::Item::kFiles && item->subtype == type)
      return item.get();
  return nullptr;
}

// Native files whose name begins with "._" are another system's side files, not presets.
bool isNotMacSideFile(const fs::path& path) {
  return !AM_Presets::narrowPath(path.filename()).starts_with("._");
}

// A folder only this drag's file is written into (private to this process), removed with
// everything in it when the drag item goes.
class PrivatePromiseFolder {
 public:
  // On failure the result is null and the error text is filled in, ready for the log. The folder
  // is shared because the drag item's user data keeps it as well; the constructor is private,
  // which rules out std::make_shared.
  static std::shared_ptr<PrivatePromiseFolder> make(std::string& error) {
    std::error_code code;
    std::unique_ptr<AM_Platform::PrivateFolder> folder =
        AM_Platform::PrivateFolder::make("com.Qorv.clipboard-promises", code);
    if (!folder) {
      error = fmt::format("ERROR: Can't create temp file {} - {}",
                          AM_Presets::narrowPath(AM_Platform::PrivateFolder::baseFolder()),
                          code.message());
      return nullptr;
    }
    return std::shared_ptr<PrivatePromiseFolder>(new PrivatePromiseFolder(std::move(folder)));
  }
  const fs::path& path() const { return mFolder->path(); }

 private:
  explicit PrivatePromiseFolder(std::unique_ptr<AM_Platform::PrivateFolder> folder)
      : mFolder(std::move(folder)) {}
  std::unique_ptr<AM_Platform::PrivateFolder> mFolder;
};

// The promised favourites file of a mark folder (one mark) or of "Favourites" (all marks),
// written by the library's export when a drop asks for it.
class FavouritesFileItem final : public AM_Clipboard::Item, public AM_Clipboard::PromiseContext {
 public:
  // The item is its own promise context, so its promise pointer refers to this very object and a
  // copy would point back at the old one. The list is held by reference and must outlive the item.
  FavouritesFileItem(ModulePresetList& list, std::optional<int> mark)
      : Item(kFiles, AM_Clipboard::kFavouritesFile), mList(list), mMark(mark) {
    promised = true;
    promise = this;
  }
  // Writes the file under the drop name that addFavouritesClipboardItems stored in the item.
  // Without that name, or while the library is not ready, nothing is written and the result is
  // empty.
  std::vector<fs::path> getPromisedPaths(AM_Clipboard::Item& item,
                                         const fs::path& directory) override {
    const std::string* name = item.userData<std::string>(std::string(Vocabulary::kDropName));
    if (!name || !mList.library() || mList.library()->impl().status() != AM_Presets::kStatusReady)
      return {};
    const fs::path target = directory / AM_Presets::widePath(*name);
    const ProductIdentity identity = mList.editor().productIdentity();
    mList.library()->impl().exportFavourites(target, identity.makerName, identity.productFolderName,
                                             identity.productName, mMark);
    std::error_code error;
    // Success is judged by the file being there after the export, so an export that left none
    // behind yields an empty list.
    if (!fs::is_regular_file(target, error)) return {};
    return {target};
  }

 private:
  ModulePresetList& mList;
  // Empty means that all marks go into the file.
  std::optional<int> mMark;
};

}  // namespace

// Empty both when no folder is selected and when the selected one has no tag; callers cannot tell
// the two apart.
std::optional<std::int64_t> ModulePresetList::selectedFolderTag() const {
  const PresetFolder* folder = selectedFolder();
  return folder ? folder->tagID() : std::nullopt;
}

// Adds what a favourite folder offers for the requested type. A request for a folder gets the
// promised favourites file, and a zip request goes to the general folder code. Type 0 turns a mark
// folder into a plain folder item but adds nothing for the parent folder.
void ModulePresetList::addFavouritesClipboardItems(
    PresetFolder& folder, std::vector<std::unique_ptr<AM_Clipboard::Item>>& items,
    int requestedType) {
  const auto* mark = dynamic_cast<const PresetFavouriteFolder*>(&folder);
  if (!mark && !dynamic_cast<const PresetFavouriteParentFolder*>(&folder)) return;
  if (requestedType == AM_Clipboard::kFolder) {
    auto item = std::make_unique<FavouritesFileItem>(
        *this, mark ? std::optional<int>(mark->mark()) : std::nullopt);
    // getPromisedPaths reads this name when the drop asks for the file, so it has to be set before
    // the item is handed out.
    item->setUserData(std::string(Vocabulary::kDropName),
                      folder.fileName() + std::string(Vocabulary::kFavouritesExtension));
    items.push_back(std::move(item));
  } else if (requestedType == AM_Clipboard::kZip) {
    addFolderClipboardItems(folder, items, AM_Clipboard::kZip);
  } else if (requestedType == 0 && mark) {
    addFolderClipboardItems(folder, items, AM_Clipboard::kFolder);
  }
}

// Finds the file behind an item and has a promised one written on the first call. Hovering and
// dropping both come through here, so the path is kept in the item and later calls return it
// without another export. A failure keeps nothing, and the next call tries again.
std::optional<fs::path> ModulePresetList::droppedFavouritesFile(AM_Clipboard::Item& item) {
  if (!item.promised) {
    if (item.files.empty()) return std::nullopt;
    // Callers admit only items with exactly one file, so the last one is the only one.
    return item.files.back();
  }
  const std::string key(Vocabulary::kPromisedPath);
  if (const std::string* delivered = item.userData<std::string>(key))
    return AM_Presets::widePath(*delivered);
  std::string error;
  // Until the item takes its share below, this is the only owner: each early return then removes
  // the folder with whatever was written into it.
  const std::shared_ptr<PrivatePromiseFolder> folder = PrivatePromiseFolder::make(error);
  if (!folder) {
    AM_STD::debugPrintf("%s", error);
    return std::nullopt;
  }
  std::vector<fs::path> written;
  try {
    written = AM_Clipboard::promisedPathsFor(item, folder->path());
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("%s", fmt::format("ERROR: Can't create temp file {} - {}",
                                          AM_Presets::narrowPath(folder->path()), e.what()));
    return std::nullopt;
  }
  // Only a file written into this drag's own folder is read back.
  std::error_code code;
  // symlink_status does not follow links, so a link under the expected name is refused, as is a
  // path that lies outside the folder or was never written.
  if (written.empty() || written.back().parent_path() != folder->path() ||
      !fs::is_regular_file(fs::symlink_status(written.back(), code))) {
    AM_STD::debugPrintf("%s", fmt::format("ERROR: Can't create temp file {} - {}",
                                          AM_Presets::narrowPath(folder->path()),
                                          "no favourites file was delivered"));
    return std::nullopt;
  }
  item.setUserData(key, AM_Presets::narrowPath(written.back()));
  // This share keeps the directory alive for as long as the item. Without it the folder would be
  // removed on return and the stored path would lead nowhere.
  item.setUserData(kPromiseFolderKey, folder);
  return written.back();
}

namespace {

// The file's marks (names that are no mark left out), or nothing when the file cannot be read
// or belongs to another product.
std::optional<std::vector<int>> favouritesFileMarks(const fs::path& path,
                                                    const ProductIdentity& identity) {
  // Maker, product folder and product name must all match. A file with marks {3, -1, 5} gives {3,
  // 5}; one with only negative marks gives an empty list, which callers treat differently from an
  // unreadable file.
  const FavouritesFileInfo info = readFavouritesFileInfo(path);
  if (info.error || info.manufacturer != identity.makerName ||
      info.mainProduct != identity.productFolderName || info.subProduct != identity.productName)
    return std::nullopt;
  std::vector<int> marks;
  for (const int mark : info.marks)
    if (mark >= 0) marks.push_back(mark);
  return marks;
}

}  // namespace

// Works out what a drop would do and leaves effect and item count in the session. On a mark
// folder, preset files are looked at first, then folders, and the first kind found decides alone;
// a favourites file counts only when neither is there. The parent folder accepts nothing but a
// favourites file.
AM_DragDrop::Response ModulePresetList::favouritesDropResponse(AM_DragDrop::Session& session,
                                                               PresetFolder& target) {
  AM_DragDrop::Response response = refusedMarkDrop();
  session.effect = 0;
  const auto* markFolder = dynamic_cast<const PresetFavouriteFolder*>(&target);
  if (!markFolder && !dynamic_cast<const PresetFavouriteParentFolder*>(&target)) return response;
  const std::optional<int> targetMark =
      markFolder ? std::optional<int>(markFolder->mark()) : std::nullopt;

  // Reads targetMark without a test, so it may be called only for a mark folder. If the source
  // allows no marking, the response stays refused.
  const auto markAs = [&](std::int32_t count) {
    session.itemCount = count;
    if (const std::int32_t effect = AM_DragDrop::selectDropEffect(session, kFavMarkEffect))
      response = {effect, "Mark As %1", favouriteMarkName(*targetMark)};
    return response;
  };
  if (markFolder) {
    if (AM_Clipboard::Item* presets = favouritesDropItem(session, dragDataType())) {
      // Promised presets have no paths yet that could be marked.
      if (presets->promised) return response;
      const std::size_t count = countKnownItems(presets->files, isNotMacSideFile);
      return count > 0 ? markAs(std::int32_t(count)) : response;
    }
    if (AM_Clipboard::Item* folders = favouritesDropItem(session, AM_Clipboard::kFolder)) {
      if (!folders->promised) {
        const std::size_t count = countKnownItems(folders->files, isNotMacSideFile);
        return count > 0 ? markAs(std::int32_t(count)) : response;
      }
      // A promised folder is looked up as a folder of the tree. One that is not found there, or is
      // dropped on itself, is refused.
      PresetFolder* dragged = draggedTreeFolder(*folders);
      if (!dragged || dragged == &target) return response;
      if (const auto* other = dynamic_cast<const PresetFavouriteFolder*>(dragged)) {
        session.itemCount = 1;
        if (const std::int32_t effect = AM_DragDrop::selectDropEffect(session, kFavMarkEffect))
          response = {effect,
                      fmt::format("Merge {} With {}", favouriteMarkName(other->mark()),
                                  favouriteMarkName(*targetMark)),
                      ""};
        return response;
      }
      // Any other tree folder counts as one item here; its presets are collected only on release.
      return markAs(1);
    }
  }
  AM_Clipboard::Item* file = favouritesDropItem(session, AM_Clipboard::kFavouritesFile);
  if (!file || (!file->promised && file->files.size() != 1)) return response;
  // The marks decide the answer, so a promised file is written while the drag still hovers.
  const std::optional<fs::path> path = droppedFavouritesFile(*file);
  const std::optional<std::vector<int>> marks =
      path ? favouritesFileMarks(*path, mViewMan.session().productIdentity()) : std::nullopt;
  if (!marks || marks->empty()) return response;
  const int last = marks->back();
  // A mark folder takes only a file with a single mark. A file of mark 3 offers a plain import on
  // folder 3, and on folder 5 an import of mark 3 to that folder.
  if (targetMark) {
    if (marks->size() != 1) return response;
    session.itemCount = 1;
    if (const std::int32_t effect = AM_DragDrop::selectDropEffect(session, kFavImportEffect))
      response = {effect,
                  last == *targetMark ? std::string("Import %1")
                                      : "Import " + favouriteMarkName(last) + " to %1",
                  favouriteMarkName(*targetMark)};
    return response;
  }
  // The junk mark alone is no favourite to import.
  if (marks->size() == 1 && last == 0) return response;
  session.itemCount = 1;
  if (const std::int32_t effect = AM_DragDrop::selectDropEffect(session, kFavImportEffect))
    response = {effect, "Import Favourites", ""};
  return response;
}

// Imports a favourites file if there is one, otherwise marks the dropped presets. After a file
// drop the result tells only whether the target is a mark folder, whatever became of the import;
// after marking it tells whether at least one file was marked.
bool ModulePresetList::performFavouritesDrop(AM_DragDrop::Session& session, PresetFolder& target) {
  auto* markFolder = dynamic_cast<PresetFavouriteFolder*>(&target);
  if (!markFolder && !dynamic_cast<PresetFavouriteParentFolder*>(&target)) return false;
  AM_Clipboard::Item* file = favouritesDropItem(session, AM_Clipboard::kFavouritesFile);
  // Several files at once are not imported; a file that cannot be read is told about below.
  if (file && !file->promised && file->files.size() != 1) file = nullptr;
  // The marks the target holds now (a count not known yet is made): with none, there is
  // nothing the import could replace.
  std::int64_t marked = 0;
  const auto countOf = [this](PresetFavouriteFolder& folder) {
    if (folder.countUnknown) folder.updateCount(folderQuery());
    return folder.cachedPresetCount();
  };
  if (markFolder)
    marked = countOf(*markFolder);
  else
    for (const auto& child : target.children())
      if (auto* mark = dynamic_cast<PresetFavouriteFolder*>(child.get())) marked += countOf(*mark);

  if (file) {
    const std::optional<fs::path> path = droppedFavouritesFile(*file);
    const std::optional<std::vector<int>> marks =
        path ? favouritesFileMarks(*path, mViewMan.session().productIdentity()) : std::nullopt;
    if (!marks) {
      AM_STD::messageBox("Import Favourties", "Can't import Favourites file",
                         AM_STD::MessageButtons::Ok);
      return markFolder != nullptr;
    }
    // A file without marks has nothing to import (and nothing to replace the old marks with).
    if (marks->empty()) return markFolder != nullptr;
    const std::optional<int> fileMark =
        marks->size() == 1 ? std::optional<int>(marks->front()) : std::nullopt;
    std::optional<int> targetMark =
        markFolder ? std::optional<int>(markFolder->mark()) : std::nullopt;
    // Several marks cannot go into one mark folder, so nothing is imported. Past this point a file
    // with several marks always has the parent folder as its target.
    if (targetMark && !fileMark) return true;
    // A file of mark 3 dropped on the parent replaces only that mark, and the button says "Replace
    // Fav 3". The answer is compared with this same text below.
    const std::string replace =
        !targetMark && fileMark ? "Replace Fav " + std::to_string(*fileMark) : "Replace";
    // An empty target has nothing to lose: the file is merged without a question.
    std::string answer = "Merge";
    if (marked != 0) {
      std::string title;
      if (!fileMark)
        title = "Import all Favourites";
      else if (!targetMark || *targetMark == *fileMark)
        title = "Import " + favouriteMarkName(*fileMark);
      else
        title = "Import " + favouriteMarkName(*fileMark) + " to " + favouriteMarkName(*targetMark);
      answer = AM_STD::runDialog(title, "What to do with old Favourites?",
                                 {replace, "Merge", "Stop"}, 0);
    }
    bool clearOld = false;
    if (answer == replace) {
      clearOld = true;
      // Confines the replacing to the file's own mark. When merging, the target stays empty for a
      // drop on the parent.
      if (!targetMark) targetMark = fileMark;
    } else if (answer != "Merge") {
      return markFolder != nullptr;
    }
    importFavourites(*path, clearOld, fileMark.value_or(0), targetMark);
    return markFolder != nullptr;
  }

  // Asks the hover logic again, so a drop it would refuse marks nothing. This also sets the effect
  // and item count anew.
  if (!markFolder || favouritesDropResponse(session, target).kind == 0) return false;
  std::vector<fs::path> paths;
  if (AM_Clipboard::Item* presets = favouritesDropItem(session, dragDataType())) {
    if (!presets->promised) paths = presets->files;
  } else if (AM_Clipboard::Item* folders = favouritesDropItem(session, AM_Clipboard::kFolder)) {
    // The response above was not a refusal, so a promised folder is known to be found in the tree.
    paths = folders->promised ? collectSelectedPresetPaths(draggedTreeFolder(*folders))
                              : folders->files;
  }
  if (paths.empty()) return false;
  return setFavouriteMarkOfFiles(paths, markFolder->mark()) > 0;
}
