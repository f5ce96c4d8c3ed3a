/*
 * Decides where each entry of an opened sound set would go and what stands there already, without
 * changing anything on disk. The fixed content rows are first resolved into a folder map, one
 * entry per row and sub-product. The planner then filters the archive's names, maps each through
 * that map and compares files on disk by size and checksum. The window read from the last receipt
 * separates files of the last install from the user's own. The map, the window and the NKS choice
 * must therefore be ready before planning, and the set of module names is only added to, so one
 * set can serve several archives.
 */
#include "AM_InstallPlan.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "AM_FolderService.h"
#include "AM_SoundSetConfig.h"
#include "AM_SoundSetReceipt.h"
#include "AM_String.h"

namespace fs = std::filesystem;

namespace AM_FileArchive {

namespace {

constexpr int kContentTuning = 0;
constexpr int kContentOther = 1;
// Presets and previews are the two types whose second path element must name a sub-product; the
// other two types are mapped by their first element alone.
constexpr int kContentPresets = 2;
constexpr int kContentPreviews = 3;

// The row table, the NKS switch in mapPath and the folder test in shouldInstallNks compare against
// the same spelling, case included.
const char* const kNksPresets = "NKS Presets";
const char* const kNksPreviews = "NKS Previews";

// The sizes are compared first because std::equal reads as many bytes of b as a has. The lambda
// takes unsigned char since std::tolower is undefined for negative values, which bytes of UTF-8
// text can be.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Gives an empty path when from is at or past the end, so an entry naming just a content folder
// maps to the target root itself.
fs::path joinElements(const std::vector<std::string>& elements, std::size_t from) {
  fs::path path;
  for (std::size_t i = from; i < elements.size(); ++i) path /= AM_STD::utf8ToPath(elements[i]);
  return path;
}

// The epoch of file times differs between platforms, so the time is converted to the system clock
// before it is compared with receipt seconds. Fractions are cut off: 1010.7 becomes 1010.
std::int64_t toUnixSeconds(fs::file_time_type fileTime) {
  const auto time = std::chrono::file_clock::to_sys(fileTime);
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

const std::vector<FolderMapEntry>& contentFolders() {
  static const std::vector<FolderMapEntry> rows = {
      {"Presets", 0, AM_STD::kFolderPresets, kContentPresets, {}, {}},
      {kNksPresets, 1, AM_STD::kFolderNks, kContentPresets, {}, {}},
      {kNksPreviews, 1, AM_STD::kFolderNks, kContentPreviews, {}, {}},
      {"Documentation", 1, 12, kContentOther, {}, {}},
      {"Modules", 1, AM_STD::kFolderModules, kContentOther, {}, {}},
      {"Wavetables", 1, 15, kContentOther, {}, {}},
      {"Tunefiles", 1, AM_STD::kFolderTunefiles, kContentTuning, {}, {}},
  };
  return rows;
}

void FolderMap::addEntry(const FolderMapEntry& row, const std::string& makerName,
                         const std::string& productFolderName, const std::string& subProduct) {
  // The second product of the KX bundle keeps its content under its own product folder.
  const std::string product =
      productFolderName == "TarvoKX" && subProduct == "Tarvo2" ? "Tarvo2" : productFolderName;
  const auto folder =
      SFindDirectory(row.kind, row.variant, makerName, product, subProduct, AM_STD::kUnchecked);
  // Without a folder the entry is missing from the map, so files that would have gone there end up
  // in the plan's skipped list.
  if (!folder) {
    logLine(fmt::format("FolderMap: Can't find mapping for sub-dir {}.", row.folderName.string()));
    return;
  }
  FolderMapEntry entry = row;
  entry.target = *folder;
  entry.subProduct = subProduct;
  entries.push_back(std::move(entry));
}

// The pointer leads into entries, so it no longer holds once addEntry makes the vector grow.
const FolderMapEntry* FolderMap::find(const fs::path& folderName,
                                      const std::string& subProduct) const {
  for (const auto& entry : entries)
    if (entry.folderName == folderName && entry.subProduct == subProduct) return &entry;
  return nullptr;
}

FolderMap makeFolderMap(const std::string& makerName, const std::string& productFolderName,
                        const std::vector<std::string>& subProducts) {
  FolderMap map;
  map.entries.reserve(contentFolders().size() * subProducts.size());
  // Sub-products vary fastest, so entries with the same folder name stand in the order of
  // subProducts. For content not split by sub-product, mapPath takes the first of them, which
  // makes this order decide the target.
  for (const auto& row : contentFolders())
    for (const auto& subProduct : subProducts)
      map.addEntry(row, makerName, productFolderName, subProduct);
  return map;
}

// 1. Without installNks, "NKS Presets" and "NKS Previews" content is not mapped.
// 2. The map entry is the first whose folder name is the first element and, for presets and
//    previews, whose sub-product is the second element.
// 3. Tuning and other content: the relative path is everything after the first element.
// 4. Presets and previews: the relative path is everything after the first element that names
//    a sub-product (case ignored); the folder alone is not mapped.
// 5. Previews go into a ".previews" folder beside their preset ("Bass/A.ogg" gives
//    "Bass/.previews/A.ogg"); a folder gets ".previews" appended.
std::optional<MappedPath> FolderMap::mapPath(const std::string& entryName,
                                             const std::vector<std::string>& subProducts,
                                             bool installNks) const {
  if (!isSafeEntryName(entryName)) return std::nullopt;
  const auto elements = entryNameElements(entryName);
  // The map holds the NKS rows whatever the setting, so this test is what keeps their content out.
  if (!installNks && (elements[0] == kNksPresets || elements[0] == kNksPreviews))
    return std::nullopt;
  const FolderMapEntry* match = nullptr;
  for (const auto& entry : entries) {
    if (entry.folderName != elements[0]) continue;
    const bool perSubProduct =
        entry.contentType == kContentPresets || entry.contentType == kContentPreviews;
    // Both names must match exactly here, case included, unlike the search further down.
    if (perSubProduct && (elements.size() < 2 || entry.subProduct != elements[1])) continue;
    match = &entry;
    break;
  }
  if (!match) return std::nullopt;
  if (match->contentType == kContentTuning || match->contentType == kContentOther)
    return MappedPath{match->target, joinElements(elements, 1)};

  std::optional<std::size_t> subProductAt;
  for (std::size_t i = 0; i < elements.size() && !subProductAt; ++i)
    for (const auto& subProduct : subProducts)
      if (equalsIgnoringCase(elements[i], subProduct)) subProductAt = i;
  // Reached when subProducts lacks the name the map entry was made for, that is, when the map was
  // built from a different list.
  if (!subProductAt) {
    logLine(fmt::format("ERROR[map]: no subproduct for path {}", entryName));
    return std::nullopt;
  }
  // "Presets/Trommelux/Bass/A.qvp" finds the sub-product at 1 and leaves "Bass/A.qvp".
  fs::path relative = joinElements(elements, *subProductAt + 1);
  if (match->contentType == kContentPreviews) {
    if (relative.extension() == ".ogg")
      relative = relative.parent_path() / ".previews" / relative.filename();
    else
      relative /= ".previews";
  }
  return MappedPath{match->target, relative};
}

InstallWindow installWindowFromReceipt(const std::optional<nlohmann::json>& receipt) {
  InstallWindow window;
  if (!receipt || !receipt->is_object()) return window;
  const auto started = receipt->find(kReceiptStarted);
  // A value of another type, such as a string, counts as missing, so a damaged receipt gives the
  // empty window instead of an exception.
  if (started == receipt->end() || !started->is_number_integer()) return window;
  window.started = started->get<std::int64_t>();
  const auto finished = receipt->find(kReceiptFinished);
  window.finished = finished != receipt->end() && finished->is_number_integer()
                        ? finished->get<std::int64_t>()
                        : window.started;
  return window;
}

bool isSkippedPackPath(const fs::path& path) {
  if (path.extension() == ".json") return true;
  const auto elements = entryNameElements(path.native());
  if (!elements.empty() && elements.front() == "__MACOSX") return true;
  return isHiddenEntryName(path.native());
}

bool shouldInstallNks(const Reader& reader, const FolderMap& folderMap,
                      const std::vector<std::string>& subProducts) {
  if (reader.hasUserData(ConfigKey::kInstallNksContent)) return true;
  std::error_code ec;
  // A map entry doesn't prove that its folder exists, so the disk is asked. One existing folder
  // switches NKS content on for the whole set, and a path that can't be examined counts as absent.
  for (const auto& subProduct : subProducts)
    if (const auto* entry = folderMap.find(kNksPresets, subProduct);
        entry && fs::is_directory(entry->target, ec))
      return true;
  return false;
}

InstallPlan planInstall(const Reader& reader, bool quiet, const FolderMap& folderMap,
                        const InstallWindow& window, std::set<std::string>& installedModules,
                        bool installNks) {
  const auto& subProducts =
      reader.userDataOrThrow<std::vector<std::string>>(ConfigKey::kSubProduct);
  const auto detail = [quiet](const std::string& line) {
    if (!quiet) logLine(line);
  };
  InstallPlan plan;
  for (const auto& entry : reader.entries()) {
    const std::string name = AM_STD::pathToUtf8(entry.name);
    // Runs before the mapping so that metadata isn't reported among the skipped entries.
    if (isSkippedPackPath(entry.name)) {
      detail(fmt::format("note: skipping {} by name filter.", name));
      continue;
    }
    const fs::path extension = entry.name.extension();
    if (extension == ".plist" || extension == ".xml") continue;
    const auto mapped = folderMap.mapPath(name, subProducts, installNks);
    if (!mapped) {
      // Folders aren't reported; the files in them are, each by its own name.
      if (!entry.isFolder) plan.skipped.push_back(printableEntryName(name));
      continue;
    }
    const auto elements = entryNameElements(name);
    // Noted before the disk is looked at, so a module whose files are all identical is included:
    // "Modules/Filters/A.qvm" adds "Filters".
    if (elements[0] == "Modules" && elements.size() > 1) installedModules.insert(elements[1]);

    // Filled by position: the four flags, then the size, must follow the field order of
    // InstallPlanEntry.
    InstallPlanEntry item{entry.name, mapped->targetRoot, mapped->relativePath, false, false, false,
                          false,      entry.size};
    const fs::path target = item.target();
    std::error_code ec;
    // Links aren't followed, so a dangling link counts as existing. So does a path whose status
    // can't be read; such a file then fails the size and time checks and is counted as differing.
    const bool exists = fs::symlink_status(target, ec).type() != fs::file_type::not_found;
    if (entry.isFolder) {
      if (exists) {
        detail(fmt::format("nothing to do for {} - directory already exists.", name));
      } else {
        item.isFolder = true;
        plan.entries.push_back(std::move(item));
        detail(fmt::format("marking directory {} for creation.", name));
      }
      continue;
    }
    item.exists = exists;
    if (!exists) {
      ++plan.toWrite;
    } else {
      // Identical only by size and content: a new revision of the set may change a file within
      // the second the last install wrote it, and a time says nothing about bytes.
      std::error_code sizeError;
      const std::uintmax_t onDisk = fs::file_size(target, sizeError);
      // The size is compared first, which spares reading the whole file when it already differs. A
      // checksum missing on either side leaves the file not identical, so it is written again.
      if (!sizeError && onDisk == entry.size) {
        const auto crc = fileCrc32(target);
        item.identical = crc && entry.crc && *crc == *entry.crc;
      }
      if (!item.identical) {
        // The time only tells whose file differs: the last install's (replaced) or the user's.
        std::error_code timeError;
        const std::int64_t seconds = toUnixSeconds(fs::last_write_time(target, timeError));
        // With a window of [1000, 1010], a file written at 1010 is outdated and one written at
        // 1011 is differing. A finished time of 0 means no known install, so nothing is outdated
        // then.
        item.outdated = !timeError && window.finished != 0 && seconds >= window.started &&
                        seconds <= window.finished;
        if (!item.outdated) ++plan.differing;
        ++plan.toWrite;
      }
    }
    detail(fmt::format("marking file {} to install{}", name,
                       item.identical  ? ", file already exists, but is identical."
                       : item.outdated ? ", file already exists, from the last install."
                       : item.exists   ? ", file already exists."
                                       : "."));
    // Identical files stay in the plan with their flag set but don't count in toWrite. The move
    // comes after the log line, which still reads the item's flags.
    plan.entries.push_back(std::move(item));
  }
  return plan;
}

}  // namespace AM_FileArchive
