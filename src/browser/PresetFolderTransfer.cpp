// Folders written out of the editor: promised folders, copies and zip packs.
#include "PresetFolderTransfer.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "AM_DebugLog.h"
#include "AM_Dialog.h"
#include "AM_FieldText.h"
#include "AM_FileArchive.h"
#include "AM_FileArchiveZip.h"
#include "AM_FileOps.h"
#include "AM_FilesystemSupport.h"
#include "AM_InstallPlan.h"
#include "AM_LibraryPaths.h"
#include "AM_PathComponent.h"
#include "AM_PresetFolders.h"
#include "AM_PresetManager.h"
#include "AM_PresetVocabulary.h"
#include "AM_RecycleBin.h"

namespace fs = std::filesystem;
namespace Vocabulary = AM_PresetVocabulary;

namespace {

constexpr std::size_t kMaxNameBytes = 255;
// For makeUniqueNumberedPath: numbered names are cut until they are shorter than this.
constexpr std::size_t kNumberedNameLimit = kMaxNameBytes + 1;

void logLine(const std::string& line) { AM_STD::debugPrintf("%s", line); }

std::string narrow(const fs::path& path) { return AM_Presets::narrowPath(path); }

const char* typeWord(int dataType) {
  if (dataType == AM_Clipboard::kFolder) return "Folder";
  if (dataType == AM_Clipboard::kZip) return "ZipArchive";
  return "File";
}

// The name with ".zip" appended, cut so that the whole stays one file name.
std::string zipName(const std::string& name) {
  const std::string extension(Vocabulary::kZipExtension);
  std::string stem = name;
  stem.resize(AM_STD::utf8CutLength(stem, kMaxNameBytes - extension.size()));
  return stem + extension;
}

// Anything stands at the path, a dangling link too.
bool isTaken(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// The path names a directory itself, not a link to one.
bool isRealDirectory(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// The path with links and ".." resolved as far as it exists, for comparing places on disk.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : result;
}

bool liesIn(const fs::path& inner, const fs::path& outer) {
  return AM_Presets::fileSystemPathBelow(resolved(outer), resolved(inner)).has_value();
}

// The target directory lies in (or is) the directory of a file folder of the branch: copying
// the branch there would copy it into itself.
const PresetFileFolder* folderHoldingTarget(PresetFolder& folder, const fs::path& target) {
  const PresetFileFolder* holder = nullptr;
  forEachFolder(folder, [&](PresetFolder& each) {
    const auto* fileFolder = dynamic_cast<const PresetFileFolder*>(&each);
    if (!holder && fileFolder && liesIn(target, fileFolder->fileSystemPath())) holder = fileFolder;
  });
  return holder;
}

// Some preset of the branch lies in the target: replacing the target would throw the
// folder's own presets away.
bool targetHoldsPresetsOf(PresetFolder& folder, const fs::path& target) {
  bool holds = false;
  forEachFolder(folder, [&](PresetFolder& each) {
    if (holds) return;
    for (const fs::path& preset : each.presetPaths({}))
      if (liesIn(preset.parent_path(), target)) {
        holds = true;
        return;
      }
  });
  return holds;
}

// The directory joined with one cleaned name, checked to lie directly inside it.
fs::path childPath(const fs::path& directory, std::string_view name) {
  const std::optional<fs::path> child = childPathInside(directory, safePathComponent(name));
  if (!child)
    throw std::runtime_error(
        fmt::format("the name '{}' cannot be written in '{}'", name, narrow(directory)));
  return *child;
}

void copyFile(const fs::path& source, const fs::path& destination) {
  // Never writes over anything, a link standing at the destination neither.
  if (!AM_STD::copyPathRecursive(source, destination))
    throw fs::filesystem_error("copy_file", source, destination,
                               std::make_error_code(std::errc::io_error));
}

// The directory the caller names may be a link (a library folder kept elsewhere); below it,
// a link standing where a sub-folder goes would send the copies out, so only directories of
// their own are written into there.
void copyBranch(AM_Clipboard::Item& item, const fs::path& directory, PresetFolder& folder,
                std::size_t maxNameBytes, bool named) {
  std::error_code error;
  if (!fs::create_directory(directory, error) && error)
    throw fs::filesystem_error("create_directory", directory, error);
  if (named ? !fs::is_directory(directory, error) : !isRealDirectory(directory))
    throw fs::filesystem_error("create_directory", directory,
                               std::make_error_code(std::errc::not_a_directory));
  std::vector<fs::path> clashes;
  for (const fs::path& source : folder.presetPaths({})) {
    const fs::path destination = childPath(directory, narrow(source.filename()));
    if (AM_Presets::sameFileSystemPath(resolved(destination), resolved(source))) continue;
    if (isTaken(destination)) {
      clashes.push_back(source);
      continue;
    }
    copyFile(source, destination);
    item.setUserData(narrow(destination), narrow(source));
  }
  for (const auto& child : folder.children())
    copyBranch(item, childPath(directory, child->fileName()), *child, maxNameBytes, false);
  for (const fs::path& source : clashes) {
    const fs::path destination = AM_STD::makeUniqueNumberedPath(
        directory, narrow(source.stem()), maxNameBytes, narrow(source.extension()));
    copyFile(source, destination);
    item.setUserData(narrow(destination), narrow(source));
  }
}

// Moves the old item aside (inside the target's directory) and into the recycle bin. On
// failure the old item is back in its place and the error is thrown.
void replaceTarget(const fs::path& directory, const fs::path& target, const std::string& name) {
  std::string asideName = ".delete." + name;
  asideName.resize(AM_STD::utf8CutLength(asideName, kMaxNameBytes));
  fs::path aside = directory / AM_Presets::widePath(asideName);
  if (isTaken(aside))
    aside = AM_STD::makeUniqueNumberedPath(directory, asideName, kNumberedNameLimit, "");
  if (const std::error_code moved = AM_Platform::renameNoReplace(target, aside))
    throw fs::filesystem_error("rename", target, aside, moved);
  if (const std::error_code binned = AM_Platform::recycleBin().moveToBin(aside)) {
    AM_Platform::renameNoReplace(aside, target);
    throw fs::filesystem_error("move to recycle bin", aside, binned);
  }
}

enum class Clash { Replace, KeepBoth, Stop };

Clash askAboutClash(const fs::path& directory, int dataType, const std::string& name,
                    bool replaceOffered) {
  std::vector<std::string> buttons;
  if (replaceOffered) buttons.emplace_back("Replace");
  buttons.emplace_back("Keep Both");
  buttons.emplace_back("Stop");
  const std::string answer = AM_STD::runDialog(
      fmt::format("At '{}' {} '{}' already exists.", narrow(directory), typeWord(dataType), name),
      "What to do?", buttons, 0);
  if (answer == "Replace") return Clash::Replace;
  if (answer == "Keep Both") return Clash::KeepBoth;
  return Clash::Stop;
}

// The names one directory entry of a zip received, and the next number to try per name.
class EntryNames {
 public:
  bool received(const std::string& name) const { return mNames.count(name) != 0; }
  void add(const std::string& name) { mNames.insert(name); }
  // "Pad 2.qvp", "Pad 3.qvp" ... the first not received yet.
  std::string numbered(const fs::path& name) {
    const std::string stem = narrow(name.stem());
    const std::string extension = narrow(name.extension());
    int& next = mNext.try_emplace(narrow(name), 2).first->second;
    std::string candidate;
    do candidate = fmt::format("{} {}{}", stem, next++, extension);
    while (received(candidate));
    return candidate;
  }

 private:
  std::unordered_set<std::string> mNames;
  std::unordered_map<std::string, int> mNext;
};

// The folder's path below the packed root as zip entry names: every name cleaned to one
// element.
fs::path entryDirectory(const PresetFolder& folder, const PresetFolder& root) {
  std::vector<const PresetFolder*> chain;
  for (const PresetFolder* step = &folder; step && step != &root; step = step->parent())
    chain.push_back(step);
  fs::path path = AM_Presets::widePath(safePathComponent(root.name()));
  for (auto below = chain.rbegin(); below != chain.rend(); ++below)
    path /= AM_Presets::widePath(safePathComponent((*below)->name()));
  return path;
}

bool addFileToZip(AM_FileArchive::ZIP::Writer& writer, const fs::path& entryDirectory,
                  const std::string& entryName, const fs::path& source, EntryNames& names,
                  const fs::path& zipPath) {
  // The file is read when the archive is written, one at a time: nothing is held meanwhile.
  // One that cannot be read now is left out here, so that it does not fail the whole archive.
  if (!std::ifstream(source, std::ios::binary) ||
      !writer.addFile(entryDirectory / AM_Presets::widePath(entryName), source, false)) {
    logLine(fmt::format("ERROR: Could not add file '{}' to archive '{}'", narrow(source),
                        narrow(zipPath)));
    return false;
  }
  names.add(entryName);
  return true;
}

}  // namespace

void addFolderClipboardItems(PresetFolder& folder,
                             std::vector<std::unique_ptr<AM_Clipboard::Item>>& items,
                             int requestedType) {
  if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(&folder)) {
    if (requestedType == 0 || requestedType == AM_Clipboard::kFolder) {
      auto item =
          std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, AM_Clipboard::kFolder);
      item->files.push_back(fileFolder->fileSystemPath());
      items.push_back(std::move(item));
    } else if (requestedType == AM_Clipboard::kZip) {
      auto item = std::make_unique<PresetFolderItem>(AM_Clipboard::kZip, folder);
      item->setUserData(std::string(Vocabulary::kDropName),
                        zipName(safePathComponent(folder.fileName())));
      items.push_back(std::move(item));
    }
    return;
  }
  const int type = requestedType == AM_Clipboard::kZip ? AM_Clipboard::kZip : AM_Clipboard::kFolder;
  auto item = std::make_unique<PresetFolderItem>(type, folder);
  const std::string name = safePathComponent(folder.fileName());
  item->setUserData(std::string(Vocabulary::kDropName),
                    type == AM_Clipboard::kZip ? zipName(name) : name);
  items.push_back(std::move(item));
}

std::vector<fs::path> PresetFolderItem::getPromisedPaths(AM_Clipboard::Item& item,
                                                         const fs::path& directory) {
  if (!promiser) return {};
  return writePromisedFolder(*promiser, item, directory);
}

std::vector<fs::path> writePromisedFolder(PresetFolder& folder, AM_Clipboard::Item& item,
                                          const fs::path& directory) {
  std::vector<fs::path> result;
  const int dataType = item.subtype;
  const std::string* dropName = item.userData<std::string>(std::string(Vocabulary::kDropName));
  // The drop name may come from anywhere: it is cleaned again, and a zip keeps its extension.
  std::string name = safePathComponent(dropName ? *dropName : folder.fileName());
  if (dataType == AM_Clipboard::kZip && !fs::path(name).extension().string().ends_with(".zip"))
    name = zipName(name);
  fs::path target;
  try {
    target = childPath(directory, name);
    if (dataType != AM_Clipboard::kZip) {
      if (const PresetFileFolder* holder = folderHoldingTarget(folder, target)) {
        const std::string text =
            fmt::format("'{}' cannot be copied into itself or into one of its own folders ('{}').",
                        holder->name(), narrow(directory));
        logLine("Error: " + text);
        AM_STD::messageBox("Drag & Drop Error", text, AM_STD::MessageButtons::Ok,
                           AM_Platform::DialogIcon::Error);
        return result;
      }
    }
    if (isTaken(target)) {
      const fs::path wide = AM_Presets::widePath(name);
      if (dataType == AM_Clipboard::kZip) {
        target = AM_STD::makeUniqueNumberedPath(directory, narrow(wide.stem()), kNumberedNameLimit,
                                                narrow(wide.extension()));
      } else {
        const bool replaceOffered =
            dataType != AM_Clipboard::kFolder || !targetHoldsPresetsOf(folder, target);
        switch (askAboutClash(directory, dataType, name, replaceOffered)) {
          case Clash::Stop:
            return result;
          case Clash::KeepBoth:
            target =
                dataType == AM_Clipboard::kFolder
                    ? AM_STD::makeUniqueNumberedPath(directory, name, kNumberedNameLimit, "")
                    : AM_STD::makeUniqueNumberedPath(directory, narrow(wide.stem()),
                                                     kNumberedNameLimit, narrow(wide.extension()));
            break;
          case Clash::Replace:
            try {
              replaceTarget(directory, target, name);
            } catch (const std::exception& error) {
              // The old item stays; nothing is written over or beside it.
              logLine(fmt::format(fmt::runtime(Vocabulary::kDragDeleteFailedLog),
                                  typeWord(dataType), narrow(target), error.what()));
              AM_STD::messageBox(fmt::format(fmt::runtime(Vocabulary::kDragReplaceFailedCaption),
                                             typeWord(dataType), narrow(target.filename())),
                                 Vocabulary::kDragReplaceFailedText, AM_STD::MessageButtons::Ok);
              return result;
            }
            break;
        }
      }
    }
    // A pack that failed left no file: there is no path to hand on.
    if (dataType == AM_Clipboard::kZip) {
      if (packFolderToZip(target, folder)) result.push_back(target);
    } else {
      copyFolderContentsTo(folder, item, target);
      result.push_back(target);
    }
  } catch (const std::exception& error) {
    logLine(fmt::format(fmt::runtime(Vocabulary::kDragWriteFailedLog), narrow(directory),
                        typeWord(dataType), folder.name(), error.what()));
    // A copy that stopped half-way still wrote what it wrote: the caller registers it.
    if (!target.empty() && dataType != AM_Clipboard::kZip && isRealDirectory(target))
      result.push_back(target);
  }
  return result;
}

void copyFolderContentsTo(PresetFolder& folder, AM_Clipboard::Item& item, const fs::path& path) {
  if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(&folder)) {
    packDirectoryToZip(fileFolder->fileSystemPath(), path);
    return;
  }
  const PresetListController* owner = folder.ownerList();
  const std::size_t limit = owner && owner->maxNameLength() > 0
                                ? std::min(std::size_t(owner->maxNameLength()), kNumberedNameLimit)
                                : kNumberedNameLimit;
  copyFolderContents(item, path, folder, limit);
}

void copyFolderContents(AM_Clipboard::Item& item, const fs::path& directory, PresetFolder& folder,
                        std::size_t maxNameBytes) {
  if (const PresetFileFolder* holder = folderHoldingTarget(folder, directory))
    throw std::runtime_error(
        fmt::format("'{}' cannot be copied into itself or into one of its own folders ('{}')",
                    holder->name(), narrow(directory)));
  copyBranch(item, directory, folder, maxNameBytes, true);
}

bool packFolderToZip(const fs::path& zipPath, PresetFolder& root) {
  AM_FileArchive::ZIP::Writer writer(AM_FileArchive::kExtensionZip);
  if (!writer.create(zipPath)) {
    logLine(fmt::format("ERROR: could not create zip archive at '{}'.", narrow(zipPath)));
    return false;
  }
  // Breadth first: every folder of one depth before the folders below them.
  std::deque<PresetFolder*> queue{&root};
  while (!queue.empty()) {
    PresetFolder& folder = *queue.front();
    queue.pop_front();
    const fs::path directory = entryDirectory(folder, root);
    if (!writer.addDirectory(directory)) {
      logLine(fmt::format("ERROR: Could not add dir '{}' to archive '{}'.", narrow(directory),
                          narrow(zipPath)));
      writer.discard();
      return false;
    }
    EntryNames names;
    std::vector<std::pair<fs::path, std::string>> clashes;
    for (const fs::path& source : folder.presetPaths({})) {
      const std::string entryName = safePathComponent(narrow(source.filename()), "preset");
      if (names.received(entryName))
        clashes.emplace_back(source, entryName);
      else
        addFileToZip(writer, directory, entryName, source, names, zipPath);
    }
    for (const auto& [source, entryName] : clashes)
      addFileToZip(writer, directory, names.numbered(AM_Presets::widePath(entryName)), source,
                   names, zipPath);
    for (const auto& child : folder.children()) queue.push_back(child.get());
  }
  // The file appears under its name only once it is whole.
  if (!writer.close()) {
    writer.discard();
    return false;
  }
  return true;
}

bool packDirectoryToZip(const fs::path& directory, const fs::path& zipPath) {
  std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(directory);
  if (!reader || !fs::is_directory(directory)) {
    logLine(
        fmt::format("ERROR: pack failed, source dir '{}' has not archive format or doesn't exists.",
                    narrow(directory)));
    return false;
  }
  logLine(fmt::format("packing '{}' into '{}'", narrow(directory), narrow(zipPath)));
  AM_FileArchive::ZIP::Writer writer(AM_FileArchive::kExtensionZip);
  try {
    if (!reader->open(directory, true, [](const fs::path& path) {
          return AM_FileArchive::isSkippedPackPath(path);
        })) {
      logLine(fmt::format("ERROR: pack failed, could not load source file list for '{}'.",
                          narrow(directory)));
      return false;
    }
    if (!writer.create(zipPath)) {
      logLine(fmt::format("ERROR: pack failed, writer could not create archive at '{}'.",
                          narrow(zipPath)));
      return false;
    }
    // The listing's names begin with the directory's own name.
    const fs::path base = directory.parent_path();
    for (const AM_FileArchive::Reader::Entry& entry : reader->entries()) {
      if (entry.isFolder) {
        if (!writer.addDirectory(entry.name))
          logLine(fmt::format("Error: could not add dir '{}' to archive '{}'.", narrow(entry.name),
                              narrow(zipPath)));
      } else if (!writer.addFile(entry.name, base / entry.name, false)) {
        logLine(fmt::format("Error: could not write file '{}' to archive '{}'.", narrow(entry.name),
                            narrow(zipPath)));
      }
    }
    if (writer.close()) return true;
  } catch (const std::exception& error) {
    logLine(fmt::format("ERROR: pack failed, {}.", error.what()));
  }
  writer.discard();
  return false;
}

std::vector<fs::path> collectSelectedPresetPaths(PresetFolder* draggedFolder) {
  std::vector<fs::path> paths;
  if (!draggedFolder) return paths;
  paths = draggedFolder->presetPaths({});
  for (const auto& child : draggedFolder->children())
    for (fs::path& path : child->presetPaths({})) paths.push_back(std::move(path));
  return paths;
}
