#pragma once
// The fixed texts that the preset library and the preset browser share: names of special
// folders and tag groups, keys of favourites files, keys of drag-and-drop and menu data, folder
// menu texts, the messages of the browser's drag-out of presets, and three short tables of
// option names. A text written by one part (a favourites file, a drag payload, a menu entry's
// data) is read back by another, so every user takes it from here.
//
// The name tables are arrays of 32-byte text fields (at most 31 characters and a zero) ended
// by an empty field; an option's code is its position.
//
// Thread: [any]. Everything here is constant data, ready before the first call into the
// program.
#include <optional>
#include <string_view>

namespace AM_PresetVocabulary {

// Special folders, tag groups and meta-comment keys.
inline constexpr std::string_view kNoAuthor = "[no Author]";  // also: an author value meaning none
inline constexpr std::string_view kNoBank = "[no Bank]";
inline constexpr std::string_view kNoTags = "[no Tags]";
inline constexpr std::string_view kCategories = "Categories";
inline constexpr std::string_view kCategoriesHidden = "CategoriesHidden";
inline constexpr std::string_view kFeatures = "Features";
inline constexpr std::string_view kApplication = "Application";
inline constexpr std::string_view kCharacter = "Character";
inline constexpr std::string_view kFavourites = "Favourites";
inline constexpr std::string_view kPresets = "Presets";  // the main list and the preset folders
inline constexpr std::string_view kZipExtension = ".zip";

// Favourites files.
inline constexpr std::string_view kFavouritesExtension = ".qorv-fav";
inline constexpr std::string_view kFileTypeKey = "file_type";
inline constexpr std::string_view kFavouritesFileType = "favourites";
inline constexpr std::string_view kDbPathKey = "db_path";
inline constexpr std::string_view kNameKey = "name";
inline constexpr std::string_view kExtensionKey = "extension";
inline constexpr std::string_view kTagCategoryFavKey = "tag-category-fav";

// User-data keys of a dragged or copied item.
inline constexpr std::string_view kDropSource = "DropSource";
inline constexpr std::string_view kProduct = "Product";
inline constexpr std::string_view kShortModuleType = "ShortModuleType";
inline constexpr std::string_view kDropName = "DropName";
inline constexpr std::string_view kPromisedPath = "PromisedPath";
inline constexpr std::string_view kPathItemPositions = "PathItemPositions";
inline constexpr std::string_view kResultingPaths = "ResultingPaths";

// Data keys of inspector rows and tag-filter entries.
inline constexpr std::string_view kTagID = "TagID";
inline constexpr std::string_view kTagGroupID = "TagGroupID";
inline constexpr std::string_view kSubGroupID = "SubGroupID";
inline constexpr std::string_view kPairTagID = "PairTagID";

// Folder menu texts and the icon of tag folders.
inline constexpr std::string_view kNewAuthorMenu = "New Author...";
inline constexpr std::string_view kNewBankMenu = "New Bank...";
inline constexpr std::string_view kSaveSearchMenu = "Save Search";
inline constexpr std::string_view kDeleteMenu = "Delete";
inline constexpr std::string_view kTagsFolderIcon = "BrowserIcon-TagsFolder";

// Messages of the drag-out of presets and folders ("{}" places: kind of item, path or target
// file name, error text; see the browser).
inline constexpr std::string_view kDragDeleteFailedLog = "ERROR: Could not delete {} '{}' - {}";
inline constexpr std::string_view kDragReplaceFailedCaption = "Error replacing {} {}";
inline constexpr std::string_view kDragReplaceFailedText =
    "Make sure target folder can be accessed.";
inline constexpr std::string_view kDragWriteFailedLog =
    "Error: getPromisedPaths at '{}' for {} {} failed - {}.";

// A table of option names.
using NameField = char[32];
struct NameTable {
  const NameField* fields;  // ends with an empty field
};

// Values of the preset selector's "ScrollType": vertical, horizontal, auto.
extern const NameTable kScrollTypes;
// Values of the preset inspector's alignment attributes: none, left, right.
extern const NameTable kAlignments;
// Entries of "On Open Expand to" (the folder-expansion level): none ... all levels.
extern const NameTable kExpansionLevels;

// The name of a code; nothing for a negative code or one at or beyond the ending empty field.
std::optional<std::string_view> nameOfCode(const NameTable& table, int code);
// The code of the first entry equal to the name; nothing when none is.
std::optional<int> codeOfName(const NameTable& table, std::string_view name);

}  // namespace AM_PresetVocabulary
