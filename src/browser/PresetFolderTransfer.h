#pragma once
// A folder of the preset browser's tree leaving the editor: as clipboard or drag items, and,
// when a drop target asks for a promised item, written into a directory as a folder of presets
// or as a zip file.
//
//   std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
//   addFolderClipboardItems(folder, items, AM_Clipboard::kFolder);
//   std::vector<fs::path> written = writePromisedFolder(folder, *items[0], dropDirectory);
//
// Whatever a folder writes stays inside the directory it is written into: every name that
// becomes a path element (a drop name, a sub-folder's name, an entry of a zip) is cleaned to
// one safe element first (safePathComponent), links standing in the way are never written
// through, a folder is never copied into itself or one of its own sub-folders, "Replace" puts
// the old item into the recycle bin (never the folder's own presets), and a zip file appears
// whole or not at all.
//
// Thread: [editor]. Questions go through the installed dialog provider; errors are logged,
// and those the user must see are shown in system message boxes.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include "AM_Clipboard.h"

class PresetFolder;

// A clipboard or drag item whose content a folder writes on demand: promised, and its own
// promise context (writePromisedFolder).
class PresetFolderItem final : public AM_Clipboard::Item, public AM_Clipboard::PromiseContext {
 public:
  PresetFolderItem(std::int32_t subtype, PresetFolder& folder)
      : Item(kFiles, subtype), promiser(&folder) {
    promised = true;
    promise = this;
  }
  std::vector<std::filesystem::path> getPromisedPaths(
      AM_Clipboard::Item& item, const std::filesystem::path& directory) override;
  // Not owned: valid while the tree that holds it stands.
  PresetFolder* promiser;
};

// Appends the folder's item for the requested data type (AM_Clipboard::Type). A file folder
// offers its directory itself for 0 and 1 (not promised) and a promised zip for 2, nothing
// for any other type; every other folder a promised zip for 2, else a promised folder. A
// promised item's "DropName" is the name it is written under.
void addFolderClipboardItems(PresetFolder& folder,
                             std::vector<std::unique_ptr<AM_Clipboard::Item>>& items,
                             int requestedType);

// Writes the item's folder into the directory and answers the written path; nothing when the
// user stops, the write is refused or a zip could not be made (a copy that stopped half-way
// answers its directory: what it wrote is there). A taken name: a zip gets a numbered name; a
// folder asks "Replace" (unless the target holds the folder's own presets), "Keep Both" or "Stop".
std::vector<std::filesystem::path> writePromisedFolder(PresetFolder& folder,
                                                       AM_Clipboard::Item& item,
                                                       const std::filesystem::path& directory);

// What a folder writes at the path when asked for its content: a file folder packs its
// directory into a zip file there, every other folder copies its presets and sub-folders into
// the directory at the path (copyFolderContents with its list's name-length limit).
void copyFolderContentsTo(PresetFolder& folder, AM_Clipboard::Item& item,
                          const std::filesystem::path& path);

// Copies the folder's presets and the sub-folders below it into the directory (made when
// missing); a preset whose name is taken there is written under a numbered name. Records each
// written file's path with its source's path in the item's user data. Throws
// std::filesystem::filesystem_error when a file cannot be written, std::runtime_error when the
// directory is the folder's own or lies below it.
void copyFolderContents(AM_Clipboard::Item& item, const std::filesystem::path& directory,
                        PresetFolder& folder, std::size_t maxNameBytes);

// Packs the folder, the folders below it (breadth first) and their presets into a new zip
// file; presets of one folder with the same file name become "Pad.qvp", "Pad 2.qvp" ... False
// (logged) when the archive or a directory entry cannot be made; then no file is left.
bool packFolderToZip(const std::filesystem::path& zipPath, PresetFolder& folder);

// Packs a directory with everything below it (but the files sound-set packs leave out) into a
// new zip file whose entries begin with the directory's name. False (logged) when nothing
// could be written; then no file is left.
bool packDirectoryToZip(const std::filesystem::path& directory,
                        const std::filesystem::path& zipPath);

// The presets a folder dragged out of the list's own folder-tree view brings to a drop on a
// library folder: the folder's own, then those of each direct child in order (one level).
// Empty without a folder (the drag came from elsewhere).
std::vector<std::filesystem::path> collectSelectedPresetPaths(PresetFolder* draggedFolder);
