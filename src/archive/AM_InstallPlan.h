#pragma once
// Install planning: before an install writes anything, every entry of a sound set is mapped to a
// folder of the product and marked as new, identical or differing.
//
// The content map ties the top-level folders of a sound set to the product's folders:
//   "Presets" (content 2), "NKS Presets" (2), "NKS Previews" (3), "Documentation" (1),
//   "Modules" (1), "Wavetables" (1), "Tunefiles" (0)
// content types: 2 presets, 3 NKS previews, 1 other content, 0 tuning files. Preset and preview
// folders hold one folder per sub-product ("Presets/Trommelux/Bass/A.qvp"); the others are
// copied as they are ("Modules/Filters/A.qvm").
//
//   auto map = AM_FileArchive::makeFolderMap("Qorv", "Trommelux", subProducts);
//   auto plan = AM_FileArchive::planInstall(reader, true, map, window, modules, installNks);
//
// Thread: [any]; the install job plans on its worker thread. File I/O: never on the audio thread.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AM_FileArchive.h"

namespace AM_FileArchive {

// One content folder of a sound set for one sub-product, and where it goes.
struct FolderMapEntry {
  std::filesystem::path folderName;  // "Presets", "NKS Presets", ...
  int variant = 0;                   // variant and kind handed to SFindDirectory
  int kind = 0;
  int contentType = 0;           // 2 presets, 3 NKS previews, 1 other content, 0 tuning
  std::filesystem::path target;  // filled per sub-product
  std::string subProduct;        // filled per sub-product
};

// The 7 rows of the content map, in their fixed order (target and sub-product empty).
const std::vector<FolderMapEntry>& contentFolders();

// Where one entry goes: target root joined with the relative path.
struct MappedPath {
  std::filesystem::path targetRoot;
  std::filesystem::path relativePath;
};

class FolderMap {
 public:
  // [any] Asks the folder service where the row's content of the sub-product lives (the path
  // is neither created nor required to exist) and adds that entry; adds nothing (logged) when
  // the service gives no folder.
  void addEntry(const FolderMapEntry& row, const std::string& makerName,
                const std::string& productFolderName, const std::string& subProduct);

  // [any] Maps an archive entry name; nothing when it is not installed (see the .cpp for the
  // rules). Names that are not safe (isSafeEntryName) are never mapped.
  std::optional<MappedPath> mapPath(const std::string& entryName,
                                    const std::vector<std::string>& subProducts,
                                    bool installNks) const;

  // The entry of a content folder for a sub-product, or null.
  const FolderMapEntry* find(const std::filesystem::path& folderName,
                             const std::string& subProduct) const;

  std::vector<FolderMapEntry> entries;
};

// [any] For every row of the content map, in order, and within it every sub-product, in order,
// addEntry: at most 7 x subProducts.size() entries.
FolderMap makeFolderMap(const std::string& makerName, const std::string& productFolderName,
                        const std::vector<std::string>& subProducts);

// The previous install of a sound set, in whole seconds since 1970: files last written inside
// [started, finished] (bounds included) are taken as the previous install's own, not the
// user's. Whether such a file is identical is still decided by its size and content.
struct InstallWindow {
  std::int64_t started = 0;
  std::int64_t finished = 0;
};

// The window of a receipt: [0, 0] without a receipt or without "LastInstallDateStarted";
// finished equals started when "LastInstallDateFinished" is missing.
InstallWindow installWindowFromReceipt(const std::optional<nlohmann::json>& receipt);

struct InstallPlanEntry {
  std::filesystem::path entryName;  // inside the archive
  std::filesystem::path targetRoot;
  std::filesystem::path relativePath;
  bool isFolder = false;
  bool exists = false;
  bool identical = false;
  // Exists, differs, and was last written by the previous install (inside its window): an
  // older revision of the set's own file, replaced without asking and without a backup.
  bool outdated = false;
  std::uint64_t size = 0;  // the entry's bytes

  std::filesystem::path target() const { return targetRoot / relativePath; }
};

struct InstallPlan {
  int differing = 0;  // existing files the user changed: they differ and lie outside the window
  int toWrite = 0;    // new, outdated and differing files
  std::vector<InstallPlanEntry> entries;
  // Entries that no folder of the product takes (no mapping, no sub-product, NKS content
  // without NKS folders), by name; metadata left out by the name filter is not listed.
  std::vector<std::string> skipped;
};

// [any] True for names never installed or packed: a ".json" file, any element starting with
// ".", and everything below a first element "__MACOSX".
bool isSkippedPackPath(const std::filesystem::path& path);

// [any] Plans the install of an opened reader's entries. Adds the module names met below
// "Modules" to installedModules. Throws std::bad_any_cast when the reader holds no
// "sub_product" list. Detail lines go to the log unless quiet.
InstallPlan planInstall(const Reader& reader, bool quiet, const FolderMap& folderMap,
                        const InstallWindow& window, std::set<std::string>& installedModules,
                        bool installNks);

// [any] Whether a sound set's "NKS Presets" and "NKS Previews" content is installed: always when
// its description has "install_nks_content", else when the NKS presets folder of one of its
// sub-products exists.
bool shouldInstallNks(const Reader& reader, const FolderMap& folderMap,
                      const std::vector<std::string>& subProducts);

}  // namespace AM_FileArchive
