#pragma once
// Favourites files (".qorv-fav"): one JSON document that carries the favourite marks of a
// library to another installation, naming for each mark the presets that carry it:
//
//   { "file_type": "favourites", "main_product": "...", "manufacturer": "...",
//     "sub_product": "...", "tag-category-fav": { "Favourite 1": [ {"db_path": "/Local/Bass",
//     "extension": ".qvp", "name": "Deep"} ], "Junk": [] } }
//
// This header holds the quick look at a file's header that the browser and the file typing use
// and the import's result; the export and the import are operations of the library
// (AM_PresetDatabaseImpl.h).
//
// Thread: [any]; reads the file through AM_FileView (whole, at most its size cap).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FavouritesFileInfo {
  std::string manufacturer;
  std::string mainProduct;
  std::string subProduct;
  // One per member of "tag-category-fav": 0 "Junk", N for "Favourite N" (1 to 99), else -1.
  std::vector<int> marks;
  std::optional<std::string> error;  // "Error scanning favourites file <path> - <reason>"
};

// The result of an import: the marks whose member the file had, and counts of preset entries.
// When error is set, the lists and counts are empty and no mark was changed.
struct FavouritesImportResult {
  std::vector<int> marksFound;
  int unchanged = 0;
  int notFound = 0;
  int changed = 0;
  std::optional<std::string> error;
};

// The largest favourites file that is read: one entry is about a hundred bytes, so this holds
// the marks of a library of well over a hundred thousand presets. A larger file is refused
// with an error before it is read (hostile or broken: it would take minutes and gigabytes).
inline constexpr std::uint64_t kMaxFavouritesFileBytes = 16ull * 1024 * 1024;

// "Error reading favourites file <path> - <reason>".
std::string favouritesReadError(const std::filesystem::path& path, std::string_view reason);

// The reason a file is refused for its size ("the file has N bytes; at most M are read"), or
// nothing when it is small enough (or cannot be asked).
std::optional<std::string> favouritesFileTooLarge(const std::filesystem::path& path);

// Never throws: every failure (unreadable or too large file, invalid JSON, a missing or non-text
// product member) is reported in error, with the fields read before it. The file is read as a
// stream, keeping only the three names and the member names of "tag-category-fav" (the preset
// entries are passed over); without marks the reading ends as soon as the three names are
// known (the typing of a dropped file needs no more).
FavouritesFileInfo readFavouritesFileInfo(const std::filesystem::path& path, bool withMarks = true);

// The mark number of a member name of "tag-category-fav" (as in FavouritesFileInfo::marks).
int favouriteMarkOfName(std::string_view name);
