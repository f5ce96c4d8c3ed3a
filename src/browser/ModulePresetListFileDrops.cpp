// Drops of preset files, folders and zip files onto a folder bound to a directory: what the
// drop would do while the drag hovers, and doing it on release. Everything dropped is checked to
// fit the product and module before anything is written.
#include <system_error>

#include "AM_Dialog.h"
#include "AM_LibraryPaths.h"
#include "AM_Modifiers.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFileTypes.h"
#include "ModulePresetList.h"
#include "PresetZipUnpack.h"

namespace fs = std::filesystem;

namespace {

// Effects as the drop offers them: copy, move, and unpack (a zip file taken in).
constexpr std::int32_t kCopy = AM_DragDrop::kEffectCopy;
constexpr std::int32_t kMove = AM_DragDrop::kEffectMove;
// Unpacking uses the link bit, so a source that offers links allows it directly; chooseEffect adds
// it for sources that offer copying.
constexpr std::int32_t kUnpack = AM_DragDrop::kEffectLink;

// The first not-empty files item of the type.
AM_Clipboard::Item* itemOfType(AM_DragDrop::Session& session, std::int32_t type) {
  // A promised item matches even while it has no files, so callers test its promised flag first.
  // The session keeps ownership.
  for (const std::unique_ptr<AM_Clipboard::Item>& item : session.items)
    if (item && item->kind == AM_Clipboard::Item::kFiles && item->subtype == type)
      return item.get();
  return nullptr;
}

// Picks among the offered effects that the source allows: moving comes first on one file
// system, copying across file systems; the modifier turns that round. Kept in the session.
std::int32_t chooseEffect(AM_DragDrop::Session& session, std::int32_t offered, bool sameVolume) {
  // A zip file is taken in whenever the source lets it be copied.
  const std::int32_t sourceEffects =
      session.sourceEffects | ((session.sourceEffects & kCopy) ? kUnpack : 0);
  const std::int32_t allowed = offered & sourceEffects;
  const bool modifier = modifierHeld(session.modifiers, AM_Modifier::kContextClick);
  static constexpr std::int32_t kCopyFirst[] = {kCopy, kMove, AM_DragDrop::kEffectOwnA,
                                                AM_DragDrop::kEffectOwnB, kUnpack};
  static constexpr std::int32_t kMoveFirst[] = {kMove, kCopy, AM_DragDrop::kEffectOwnB,
                                                AM_DragDrop::kEffectOwnA, kUnpack};
  // The two conditions work as an exclusive or. On one volume without the modifier both sides are
  // false and moving comes first; the modifier or a second volume alone puts copying first, and
  // both together bring moving back.
  const std::int32_t* order = (!sameVolume != modifier) ? kCopyFirst : kMoveFirst;
  session.effect = 0;
  // Stops at the first allowed effect, so the session ends up with a single one, or 0 when source
  // and target have none in common. The 5 is the length of both tables.
  for (std::size_t i = 0; i < 5 && session.effect == 0; ++i)
    if (allowed & order[i]) session.effect = order[i];
  return session.effect;
}

// The file system is asked first, which sees through links and different spellings. If it cannot
// answer, for instance because a path does not exist, the paths themselves are compared.
bool sameDirectory(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return AM_Presets::sameFileSystemPath(a, b);
}

// The parent of "/a/b/" would be "/a/b" itself, so one trailing separator is cut off first to get
// "/a". A lone "/" is left as it is.
bool inDirectory(const fs::path& path, const fs::path& directory) {
  fs::path text = path;
  const std::string narrow = AM_Presets::narrowPath(path);
  if (narrow.size() > 1 && (narrow.back() == '/' || narrow.back() == '\\'))
    text = AM_Presets::widePath(narrow.substr(0, narrow.size() - 1));
  return sameDirectory(text.parent_path(), directory);
}

// The box's text for a file that does not fit: made for another product, for another module,
// not readable, anything else.
struct DropErrorTexts {
  const char* otherProduct;
  const char* otherModule;
  const char* inaccessible;
  const char* unknown;
};
constexpr DropErrorTexts kFolderDropErrors{
    "Folder contains presets designed for a different product.",
    "Folder contains presets designed for a different module.", "Folder files can't be accessed.",
    "Folder contains files of unknown format."};
constexpr DropErrorTexts kFileDropErrors{"Presets in drag are designed for a different product.",
                                         "Presets in drag are designed for a different module.",
                                         "Files can't be accessed.", "Files of unknown format."};

// Whether the file fits the product and module; else a "Drag & Drop Error" box says why.
bool droppedFileFits(const fs::path& path, const std::string& product, const std::string& module,
                     const DropErrorTexts& texts) {
  // Two codes pass: a preset that fits, and another kind of file that is accepted next to presets.
  const int code = checkPresetFileCompatibility(path, product, module).code;
  if (code == kPresetFits || code == kAcceptedOtherFile) return true;
  AM_STD::messageBox("Drag & Drop Error",
                     code == kPresetOfOtherProduct  ? texts.otherProduct
                     : code == kPresetOfOtherModule ? texts.otherModule
                     : code == kFileInaccessible    ? texts.inaccessible
                                                    : texts.unknown,
                     AM_STD::MessageButtons::Ok);
  return false;
}

// Every file below the folders (names beginning with "." left out) fits; else a box.
bool checkDroppedFolders(const std::vector<fs::path>& folders, const std::string& product,
                         const std::string& module) {
  // Stops at the first file that does not fit, so the user sees one box however many files are
  // wrong.
  for (const fs::path& folder : folders) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      // Only the entry itself is skipped. The walk still goes down into a directory whose name
      // begins with a dot, and files with ordinary names in there are checked.
      if (it->is_directory(error) || AM_Presets::narrowPath(it->path().filename()).starts_with("."))
        continue;
      if (!droppedFileFits(it->path(), product, module, kFolderDropErrors)) return false;
    }
  }
  return true;
}

// Every file fits the product and module; else a box naming why the first one does not.
bool droppedPresetFilesFit(const std::vector<fs::path>& files, const std::string& product,
                           const std::string& module) {
  for (const fs::path& path : files)
    if (!droppedFileFits(path, product, module, kFileDropErrors)) return false;
  return true;
}

// For each path the file it was copied from, as the dragging side recorded it.
std::vector<std::pair<fs::path, bool>> dropSourcesOf(const AM_Clipboard::Item& item,
                                                     const std::vector<fs::path>& paths) {
  // Keeps the order and length of the given paths. The flag is false, with an empty path beside
  // it, when the item holds no record under the written file's path.
  std::vector<std::pair<fs::path, bool>> sources;
  sources.reserve(paths.size());
  for (const fs::path& path : paths) {
    const std::string* source = item.userData<std::string>(AM_Presets::narrowPath(path));
    sources.emplace_back(source ? AM_Presets::widePath(*source) : fs::path(), source != nullptr);
  }
  return sources;
}

}  // namespace

// The kind of list decides which preset type it accepts; the favourite folders and the file
// folders both look for dropped presets by this type.
std::int32_t ModulePresetList::dragDataType() const {
  switch (kind()) {
    case AM_ViewPresetList::kKindModule:
      return AM_Clipboard::kModulePreset;
    case AM_ViewPresetList::kKindTuning:
      return AM_Clipboard::kTuning;
    default:
      return AM_Clipboard::kMainPreset;
  }
}

bool ModulePresetList::checkDroppedItemFiles(const AM_Clipboard::Item& item) const {
  return droppedPresetFilesFit(item.files, productName(), shortName());
}

// An empty list is refused here, whereas the check of an item's files lets it pass.
bool ModulePresetList::checkDroppedPresetFiles(const std::vector<fs::path>& files) {
  return !files.empty() && droppedPresetFilesFit(files, productName(), shortName());
}

// Copies only, and needs the current folder to be bound to a directory. Fit to the product is not
// checked here, and the written paths go into the session whatever copyItems returned.
bool ModulePresetList::dropIntoCurrentFolder(AM_DragDrop::Session& session,
                                             const std::vector<fs::path>& files) {
  auto* folder = dynamic_cast<PresetFileFolder*>(currentFolder());
  if (!folder || folder->fileSystemPath().empty() || files.empty()) return false;
  std::vector<fs::path> written;
  const bool copied = copyItems(files, *folder, &written);
  session.setUserData("ResultingPaths", written);
  return copied;
}

// Decides effect, item count and text for the hover. Zip files come before folders, and presets
// are looked at last and replace the effect chosen so far. The effect stays in the session, where
// performFileFolderDrop reads it on release.
AM_DragDrop::Response ModulePresetList::fileFolderDropResponse(AM_DragDrop::Session& session,
                                                               PresetFileFolder& target) {
  const fs::path directory = target.fileSystemPath();
  const auto sameVolume = [&](const AM_Clipboard::Item& item) {
    const std::optional<bool> same = mVolumeCheck ? mVolumeCheck(item, directory)
                                                  : AM_Clipboard::allOnSameVolume(item, directory);
    // When the volumes cannot be compared they count as the same, which puts moving first.
    return same.value_or(true);
  };
  std::int32_t count = 0;
  bool duplicate = false;
  session.effect = 0;
  if (AM_Clipboard::Item* zips = itemOfType(session, AM_Clipboard::kZip)) {
    // A promised zip file offers nothing: count and effect stay 0.
    if (!zips->promised) {
      count = zips->count();
      chooseEffect(session, kUnpack, true);
    }
  } else if (AM_Clipboard::Item* folders = itemOfType(session, AM_Clipboard::kFolder)) {
    std::int32_t offer = 0;
    if (folders->promised) {
      count = 1;
      // A promised folder is not on disk yet, so there is nothing to move.
      offer = kCopy;
    } else if (folders->files.size() == 1 && inDirectory(folders->files[0], directory)) {
      // The one folder already lies in the target: moving would change nothing, and a copy becomes
      // a duplicate beside it.
      duplicate = true;
      count = 1;
      offer = kCopy;
    } else {
      bool copy = true, move = true;
      for (const fs::path& folder : folders->files) {
        if (sameDirectory(folder, directory)) {
          // A folder dropped on itself can be neither copied nor moved, and it rules out both for
          // the whole drag.
          copy = move = false;
        } else if (pathStartsWith(directory, folder)) {
          // The target lies inside the dragged folder, as when /a is dropped on /a/b. A folder
          // cannot move into itself, but it can still be copied.
          move = false;
        }
      }
      count = copy || move ? folders->count() : 0;
      offer = (copy ? kCopy : 0) | (move ? kMove : 0);
    }
    // A promised folder skips the volume check; copying is its only offer, so the order makes no
    // difference.
    chooseEffect(session, offer, folders->promised || sameVolume(*folders));
  }

  // Preset files answer for the whole drag when it holds them.
  AM_Clipboard::Item* presets = itemOfType(session, dragDataType());
  // Host presets are accepted only by a list of main presets.
  AM_Clipboard::Item* hostPresets = dragDataType() == AM_Clipboard::kMainPreset
                                        ? itemOfType(session, AM_Clipboard::kHostPreset)
                                        : nullptr;
  if (presets && presets->promised) {
    ++count;
    chooseEffect(session, kCopy, true);
  } else if (presets || hostPresets) {
    std::vector<fs::path> files;
    for (const AM_Clipboard::Item* item : {presets, hostPresets})
      if (item) files.insert(files.end(), item->files.begin(), item->files.end());
    const std::int32_t n = std::int32_t(files.size());
    std::int32_t k = 0;
    // k counts the files that already lie in the target, n all of them; both cases below depend on
    // how they compare.
    for (const fs::path& file : files) k += inDirectory(file, directory) ? 1 : 0;
    const bool copyAllowed = session.sourceEffects & kCopy;
    const bool moveAllowed = session.sourceEffects & kMove;
    const bool modifier = modifierHeld(session.modifiers, AM_Modifier::kContextClick);
    std::int32_t offer = 0;
    // Files already in place need no move: of 5 files with 2 in the target, 3 are counted. If all
    // are there, nothing is offered. Copying is offered too, so a plain drag across volumes can
    // still end as a copy.
    const auto moveCase = [&] {
      count = k == n ? n : n - k;
      offer = k == n ? 0 : kCopy | kMove;
    };
    // Every file is counted, and only when all of them lie in the target is it a duplicate: 3 of 3
    // gives "Duplicate", 1 of 3 gives "Copy To".
    const auto copyCase = [&] {
      count = n;
      offer = kCopy;
      duplicate = k == n;
    };
    // A plain drag prefers moving, the modifier copying; if the source allows only one of them,
    // that one is used either way.
    if (!modifier && moveAllowed)
      moveCase();
    else if (!modifier && copyAllowed)
      copyCase();
    else if (modifier && copyAllowed)
      copyCase();
    else if (modifier && moveAllowed)
      moveCase();
    chooseEffect(session, offer, sameVolume(hostPresets ? *hostPresets : *presets));
  }

  session.itemCount = count;
  switch (session.effect) {
    case kCopy:
      return duplicate ? AM_DragDrop::Response{kCopy, "Duplicate", ""}
                       : AM_DragDrop::Response{kCopy, "Copy To %1", target.fileName()};
    case kMove:
      return {kMove, "Move To %1", target.fileName()};
    case kUnpack:
      return {kUnpack, "Unpack In %1", target.fileName()};
    default:
      return {0, "Not Allowed", ""};
  }
}

// Carries out the effect that the hover left in the session, so fileFolderDropResponse has to run
// first. Zip files or folders are handled alone; preset files are looked at only when neither is
// there.
bool ModulePresetList::performFileFolderDrop(AM_DragDrop::Session& session,
                                             PresetFileFolder& target) {
  const fs::path directory = target.fileSystemPath();
  std::vector<fs::path> paths;
  bool rebuild = false;
  AM_Clipboard::Item* handled = nullptr;
  if (AM_Clipboard::Item* zips = itemOfType(session, AM_Clipboard::kZip)) {
    if (!zips->promised) {
      // Unpacking writes straight into the directory, so the resulting paths are only registered
      // further down, not copied again.
      for (const fs::path& zip : zips->files)
        unpackZipInto(zip, directory, paths, ZipUnpackCheck{productName(), shortName()});
      rebuild = true;
    }
  } else if (AM_Clipboard::Item* folders = itemOfType(session, AM_Clipboard::kFolder)) {
    if (folders->promised) {
      // The source writes its folder here now; the library and the tree take it in.
      return !dropOnFolder(session, target).empty();
    }
    // Runs before the first write, so one file that does not fit stops the whole drop with the
    // disk unchanged.
    if (!checkDroppedFolders(folders->files, productName(), shortName())) return false;
    paths = folders->files;
    handled = folders;
    rebuild = true;
  } else {
    AM_Clipboard::Item* presets = itemOfType(session, dragDataType());
    AM_Clipboard::Item* hostPresets = dragDataType() == AM_Clipboard::kMainPreset
                                          ? itemOfType(session, AM_Clipboard::kHostPreset)
                                          : nullptr;
    if (presets && presets->promised) {
      // The source writes these files into the directory itself. They are registered at once and
      // kept out of paths, so the copying or moving below does not touch them.
      const std::vector<fs::path> written = AM_Clipboard::promisedPathsFor(*presets, directory);
      registerUnpackedFiles(written, dropSourcesOf(*presets, written));
    } else if (presets) {
      // Presets are checked only when the drag carries no source identity; host presets below are
      // checked every time.
      if (session.sourceIdentity.empty() && !checkDroppedItemFiles(*presets)) return false;
      paths.insert(paths.end(), presets->files.begin(), presets->files.end());
      handled = presets;
    }
    if (hostPresets) {
      if (!checkDroppedItemFiles(*hostPresets)) return false;
      paths.insert(paths.end(), hostPresets->files.begin(), hostPresets->files.end());
      handled = hostPresets;
    }
  }

  bool result = false;
  if (!paths.empty()) {
    if (session.effect == kMove) {
      result = moveItems(paths, target);
    } else if (session.effect == kCopy) {
      std::vector<fs::path> written;
      result = copyItems(paths, target, &written);
      // Zip files leave handled null. With both kinds of presets in the drag, the host item gets
      // the paths; the session gets them in either case.
      if (handled) handled->setUserData("ResultingPaths", written);
      session.setUserData("ResultingPaths", written);
    } else if (session.effect == kUnpack) {
      result = registerDroppedPaths(paths);
    }
  }
  // Also runs when the copy or move reported failure, so folders written before it stopped still
  // reach the library.
  if (rebuild) {
    takeInNewFolders();
    notifyUpdatesEnd();
  }
  return result;
}
