// Unpacking a dropped zip file of presets into a folder.
#include "PresetZipUnpack.h"

#include <fmt/format.h>

#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "AM_DebugLog.h"
#include "AM_Dialog.h"
#include "AM_FileArchive.h"
#include "AM_FilesystemSupport.h"
#include "AM_InstallPlan.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetFileTypes.h"
#include "AM_PresetFolders.h"

namespace fs = std::filesystem;
using AM_Presets::narrowPath;

namespace {

void logUnpack(const std::string& line) { AM_STD::debugPrintf("%s", line.c_str()); }

void importError(const char* text) {
  AM_STD::messageBox("Import Error", text, AM_STD::MessageButtons::Ok);
}

// Elements [first, count) joined with "/".
std::string joined(const std::vector<std::string>& elements, std::size_t count,
                   std::size_t first = 0) {
  // count is the end index, not a number of elements: for "Pads", "Soft", "A.qvp" a count of 2
  // gives "Pads/Soft", and a count of 3 with first 1 gives "Soft/A.qvp". An empty range gives an
  // empty text.
  std::string text;
  for (std::size_t i = first; i < count; ++i) {
    if (i > first) text += '/';
    text += elements[i];
  }
  return text;
}

// Where the entries go: the new names of the archive's top folders, made on first use.
class Destinations {
 public:
  Destinations(const fs::path& target, std::vector<fs::path>& written)
      : mTarget(target), mWritten(written) {
    std::error_code error;
    // weakly_canonical follows the links in the part of the path that exists and keeps the rest as
    // text, so a target not yet made resolves too. inside() compares resolved destinations with
    // this path.
    mResolvedTarget = fs::weakly_canonical(target, error);
    if (error) mResolvedTarget = target.lexically_normal();
  }

  // The folder the top folder of the archive becomes ("Pads", or "Pads 2" when that is
  // taken), made now; nothing when no name is free or it cannot be made (logged).
  std::optional<fs::path> topFolder(const std::string& name) {
    // A name keeps its first outcome for the whole unpack. Once "Pads" has become "Pads 2", every
    // later entry below "Pads" gets that folder and not a "Pads 3"; a failure is remembered as
    // well, so it is logged once and not tried again.
    if (const auto found = mTopFolders.find(name); found != mTopFolders.end()) return found->second;
    std::optional<fs::path> folder = AM_STD::uniquePath(
        mTarget, name, [&](std::int32_t n) { return fmt::format("{} {}", name, n); }, 2);
    std::error_code error;
    // create_directory also returns false, without an error, when the folder already exists. One
    // that appeared since uniquePath chose the name thus counts as a failure, and entries are not
    // mixed into a folder that was there before.
    if (!folder || !inside(*folder) || !fs::create_directory(*folder, error)) {
      logUnpack(fmt::format("ERROR: failed to makeUniquePath for {}", name));
      mTopFolders.emplace(name, std::nullopt);
      return std::nullopt;
    }
    // Recorded as soon as the folder exists, so the caller learns of it even when the files meant
    // for it fail later.
    mWritten.push_back(*folder);
    mTopFolders.emplace(name, folder);
    return folder;
  }

  // The path lies inside the target, also after the links on its way are followed.
  bool inside(const fs::path& path) const {
    // This compares the text only and stops ".." steps; a link inside the target that points
    // elsewhere passes it and is caught by the resolved comparison below.
    if (!pathStartsWith(path.lexically_normal(), mTarget.lexically_normal())) return false;
    std::error_code error;
    const fs::path real = fs::weakly_canonical(path, error);
    // The target itself does not count as inside: a destination has to be something below it.
    return !error && pathStartsWith(real, mResolvedTarget) && real != mResolvedTarget;
  }

  const fs::path& target() const { return mTarget; }

 private:
  fs::path mTarget;
  fs::path mResolvedTarget;
  std::vector<fs::path>& mWritten;
  std::unordered_map<std::string, std::optional<fs::path>> mTopFolders;
};

// What the scan found: folders that lead to a fitting preset, entries that are no presets.
struct ScanResult {
  bool ok = true;
  int installable = 0;
  // Keys look like "Pads/Soft", built by joined() here and again in extractEntries, so both must
  // join the elements the same way.
  std::unordered_set<std::string> neededFolders;  // joined elements
  // Indexes into reader.entries(): the scan and the extraction must walk the same list of the same
  // open reader.
  std::unordered_set<std::size_t> notPresets;     // entry indexes
};

bool skipped(const std::vector<std::string>& elements, const fs::path& name) {
  // The first element is tested by itself as well, so a top folder that is to be skipped takes
  // everything below it along. The empty test comes first because elements[0] needs an element.
  return elements.empty() || AM_FileArchive::isSkippedPackPath(AM_Presets::widePath(elements[0])) ||
         AM_FileArchive::isSkippedPackPath(name);
}

// Reads each file entry that is not skipped and judges it by name and content. The first misfit or
// unreadable entry ends the scan with ok false, and as extraction has not begun, the target is
// still untouched.
ScanResult scanEntries(AM_FileArchive::Reader& reader, const ZipUnpackCheck& check) {
  ScanResult result;
  const auto& entries = reader.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const AM_FileArchive::Reader::Entry& entry = entries[i];
    if (entry.isFolder) continue;
    const std::string name = narrowPath(entry.name);
    const std::vector<std::string> elements = AM_FileArchive::entryNameElements(name);
    if (skipped(elements, entry.name)) continue;
    const std::optional<AM_FileView> bytes = reader.readEntry(name);
    if (!bytes) {
      result.ok = false;
      return result;
    }
    const PresetCompatibility fit = scanPresetCompatibility(
        entry.name, std::string_view(bytes->data() ? bytes->data() : "", bytes->size()),
        check.product, check.module, false, true);
    switch (fit.code) {
      // For "Pads/Soft/A.qvp" the loop adds "Pads/Soft", then "Pads". A following
      // "Pads/Soft/B.qvp" stops at once at "Pads/Soft". A file at the top of the archive has one
      // element, so the loop adds nothing.
      case kPresetFits:
      case kAcceptedOtherFile:
        // Every folder above it is needed; a folder met before has its own above it already.
        for (std::size_t depth = elements.size() - 1; depth > 0; --depth)
          if (!result.neededFolders.insert(joined(elements, depth)).second) break;
        ++result.installable;
        break;
      // A foreign file such as a text note does not stop the import; its index is kept so that
      // extractEntries passes over it.
      case kUnknownFileFormat:
        result.notPresets.insert(i);
        break;
      case kPresetOfOtherProduct:
        importError("Presets inside of the ZIP archive are designed for a different product.");
        result.ok = false;
        return result;
      case kPresetOfOtherModule:
        importError("Presets inside of the ZIP archive are designed for a different module.");
        result.ok = false;
        return result;
      default:
        break;
    }
  }
  return result;
}

// A file entry inside a folder of the archive: its folders are made as needed, whichever
// order the archive lists them in.
std::optional<fs::path> folderFileDestination(Destinations& places,
                                              const std::vector<std::string>& elements) {
  // Needs at least two elements. The top folder may have been renamed, so the rest is placed below
  // its new path: "Pads/Soft/A.qvp" can end as "Pads 2/Soft/A.qvp".
  const std::optional<fs::path> top = places.topFolder(elements[0]);
  if (!top) return std::nullopt;
  const std::string rest = joined(elements, elements.size(), 1);
  std::optional<fs::path> destination = AM_FileArchive::confinedTarget(*top, rest);
  if (!destination || !places.inside(*destination)) return std::nullopt;
  std::error_code error;
  fs::create_directories(destination->parent_path(), error);
  // Checked again now that the parent folders exist, because only then are all links on the way
  // resolved.
  if (error || !places.inside(destination->parent_path())) return std::nullopt;
  return destination;
}

void extractEntries(AM_FileArchive::Reader& reader, const fs::path& zip, const ScanResult& scan,
                    Destinations& places, std::vector<fs::path>& written) {
  const auto& entries = reader.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const AM_FileArchive::Reader::Entry& entry = entries[i];
    const std::string name = narrowPath(entry.name);
    const std::vector<std::string> elements = AM_FileArchive::entryNameElements(name);
    // Entries under a skipped top folder are passed over silently; a skipped name deeper in the
    // archive is logged below.
    if (elements.empty() || AM_FileArchive::isSkippedPackPath(AM_Presets::widePath(elements[0])))
      continue;
    if (AM_FileArchive::isSkippedPackPath(entry.name)) {
      logUnpack(fmt::format("Skipping {}", name));
      continue;
    }
    if (entry.isFolder) {
      // A folder without a fitting file anywhere below it is not made.
      if (!scan.neededFolders.count(joined(elements, elements.size()))) continue;
      const std::optional<fs::path> top = places.topFolder(elements[0]);
      if (!top || elements.size() == 1) continue;
      const std::optional<fs::path> folder =
          AM_FileArchive::confinedTarget(*top, joined(elements, elements.size(), 1));
      std::error_code error;
      // create_directories returns false for a folder that is already there, for instance made by
      // a file listed earlier, so its result is dropped and only error decides. It runs only after
      // the destination was found to be inside.
      if (!folder || !places.inside(*folder) || (fs::create_directories(*folder, error), error))
        logUnpack(fmt::format("ERROR: could not create directory {}:{}.", narrowPath(zip), name));
      continue;
    }
    if (scan.notPresets.count(i)) continue;
    std::optional<fs::path> destination;
    if (elements.size() > 1) {
      destination = folderFileDestination(places, elements);
    } else {
      // The name is split so that the number goes before the extension: a taken "Pad.qvp" becomes
      // "Pad 2.qvp".
      const fs::path file = AM_Presets::widePath(elements[0]);
      const std::string stem = narrowPath(file.stem()), extension = narrowPath(file.extension());
      destination = AM_STD::uniquePath(
          places.target(), elements[0],
          [&](std::int32_t n) { return fmt::format("{} {}{}", stem, n, extension); }, 2);
      if (destination && !places.inside(*destination)) destination.reset();
      if (!destination) logUnpack(fmt::format("ERROR: failed to makeUniquePath for {}", name));
    }
    if (!destination) continue;
    if (!reader.extractEntry(name, *destination)) {
      logUnpack(fmt::format("ERROR: could not copy file {}:{} to {}.", narrowPath(zip), name,
                            narrowPath(*destination)));
      continue;
    }
    // Files in folders are not listed one by one; topFolder has already added the folder that
    // holds them.
    if (elements.size() == 1) written.push_back(*destination);
  }
}

}  // namespace

bool unpackZipInto(const fs::path& zip, const fs::path& target, std::vector<fs::path>& written,
                   const std::optional<ZipUnpackCheck>& check) {
  std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(zip);
  if (!reader) {
    logUnpack(
        fmt::format("ERROR: unpack failed, source path '{}' has no reader.", narrowPath(zip)));
    return false;
  }
  if (!reader->open(zip, false, AM_FileArchive::keepEverything())) {
    logUnpack(fmt::format("ERROR: unpack failed, source path '{}' could not be loaded.",
                          narrowPath(zip)));
    return false;
  }
  ScanResult scan;
  if (check) scan = scanEntries(*reader, *check);
  // A misfit was already told in a box by scanEntries, so none is shown here.
  if (!scan.ok) {
    reader->close();
    return false;
  }
  if (scan.installable == 0) {
    reader->close();
    importError("Nothing to install.");
    return false;
  }
  // An archive that would fill the disk is refused before anything is written.
  if (const std::optional<std::string> room = AM_FileArchive::checkUnpackRoom(*reader, target)) {
    logUnpack(fmt::format("ERROR: unpack failed, source path '{}': {}", narrowPath(zip), *room));
    reader->close();
    return false;
  }
  Destinations places(target, written);
  // An exception ends the extraction but not the call: what was unpacked so far stays, written
  // names it, and the reader is still closed below.
  try {
    extractEntries(*reader, zip, scan, places, written);
  } catch (const std::exception& e) {
    logUnpack(fmt::format("ERROR: unpack of '{}' stopped: {}", narrowPath(zip), e.what()));
  }
  reader->close();
  // True means the archive was accepted, not that every entry arrived; written shows which top
  // folders and files were made.
  return true;
}
