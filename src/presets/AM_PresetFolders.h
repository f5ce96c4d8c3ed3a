#pragma once
// The folders of a preset list's folder tree as the library builds them: the root, the domain
// folders "Local" and "User" of a library, plain file-system folders of lists without a library,
// and the virtual folders that exist only in the browser (search lists, banks, favourite marks,
// junk, tags, authors, duplicate names). What a folder shows (its presets, counts, menus, drag
// and drop) is the preset browser's; here a folder is its name, its place in the tree, its
// expansion and drag flags, and what it stands for (a mark, a tag, a search list, a path).
//
//   auto root = std::make_unique<PresetRootFolder>();
//   root->addChild(makeFavouritesFolder(library));
//   std::string text = dumpFolderTree(*root);   // one line per folder
//
// Thread: [editor]. A folder owns its children; a search folder shares its search list.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AM_Presets {
class Database;
class SearchList;
}  // namespace AM_Presets

class PresetFolder {
 public:
  explicit PresetFolder(std::string name) : mName(std::move(name)) {}
  virtual ~PresetFolder() = default;
  PresetFolder(const PresetFolder&) = delete;
  PresetFolder& operator=(const PresetFolder&) = delete;

  // The class name, as the dumps show it.
  virtual const char* className() const = 0;
  // Whether the folder itself holds presets (not its sub-folders).
  virtual bool hasPresets() const { return false; }
  // The browser icon graphic's name; empty for none.
  virtual std::string iconName() const { return {}; }
  // What the folder stands for, for the dumps ("mark=1", "tag=60000", "history=1", a path).
  virtual std::string detail() const { return {}; }

  const std::string& name() const { return mName; }
  PresetFolder* parent() const { return mParent; }
  // Takes the folder over as the last child and gives it back.
  PresetFolder* addChild(std::unique_ptr<PresetFolder> child);
  const std::vector<std::unique_ptr<PresetFolder>>& children() const { return mChildren; }
  // Explicitly set expansion; nothing while the folder keeps the list's default.
  std::optional<bool> expanded() const { return mExpanded; }
  void setExpanded(bool expanded) { mExpanded = expanded; }
  // The folder's path in the tree: the names from below the root, each after a backslash.
  std::string treePath() const;

  bool draggable = true;

 private:
  std::string mName;
  PresetFolder* mParent = nullptr;
  std::vector<std::unique_ptr<PresetFolder>> mChildren;
  std::optional<bool> mExpanded;
};

// The root of a list's tree, named "\".
class PresetRootFolder final : public PresetFolder {
 public:
  PresetRootFolder() : PresetFolder("\\") {}
  const char* className() const override { return "PresetRootFolder"; }
};

// A folder on disk (a trailing separator of its path is removed).
class PresetFileFolder : public PresetFolder {
 public:
  PresetFileFolder(std::string name, const std::filesystem::path& fileSystemPath);
  const std::filesystem::path& fileSystemPath() const { return mPath; }
  std::string detail() const override;

 private:
  std::filesystem::path mPath;
};

// A domain folder of a library ("Local", "User"); its sub-folders come from the library.
class PresetDBFolder final : public PresetFileFolder {
 public:
  using PresetFileFolder::PresetFileFolder;
  const char* className() const override { return "PresetDBFolder"; }
};

// A plain file-system folder of a list without a library, with its sub-folders read from disk
// (links to folders are not followed, at most 16 levels).
class PresetFSFolder final : public PresetFileFolder {
 public:
  PresetFSFolder(std::string name, const std::filesystem::path& fileSystemPath, int depth = 0);
  const char* className() const override { return "PresetFSFolder"; }
  bool hasPresets() const override { return mHasPresets; }

 private:
  bool mHasPresets = false;
};

// A folder that only groups others.
class PresetVirtualFolder : public PresetFolder {
 public:
  explicit PresetVirtualFolder(std::string name, std::optional<std::string> iconName = {})
      : PresetFolder(std::move(name)), mIconName(std::move(iconName)) {}
  const char* className() const override { return "PresetVirtualFolder"; }
  std::string iconName() const override { return mIconName.value_or(""); }

 private:
  std::optional<std::string> mIconName;
};

class PresetSearchFolder final : public PresetFolder {
 public:
  PresetSearchFolder(std::shared_ptr<AM_Presets::SearchList> list, bool isHistory);
  const char* className() const override { return "PresetSearchFolder"; }
  std::string detail() const override { return mIsHistory ? "history=1" : "history=0"; }
  const std::shared_ptr<AM_Presets::SearchList>& searchList() const { return mList; }
  bool isHistory() const { return mIsHistory; }

 private:
  std::shared_ptr<AM_Presets::SearchList> mList;
  bool mIsHistory;
};

class PresetBankParentFolder final : public PresetFolder {
 public:
  PresetBankParentFolder() : PresetFolder("Bank") {}
  const char* className() const override { return "PresetBankParentFolder"; }
};

class PresetAuthorParentFolder final : public PresetFolder {
 public:
  PresetAuthorParentFolder() : PresetFolder("Author") {}
  const char* className() const override { return "PresetAuthorParentFolder"; }
};

class PresetFavouriteParentFolder final : public PresetFolder {
 public:
  PresetFavouriteParentFolder() : PresetFolder("Favourites") {}
  const char* className() const override { return "PresetFavouriteParentFolder"; }
};

// A favourite mark (0 is the junk mark).
class PresetFavouriteFolder final : public PresetFolder {
 public:
  PresetFavouriteFolder(std::string name, int mark) : PresetFolder(std::move(name)), mMark(mark) {}
  const char* className() const override { return "PresetFavouriteFolder"; }
  std::string detail() const override { return "mark=" + std::to_string(mMark); }
  int mark() const { return mMark; }

 private:
  int mMark;
};

// A tag, or (tag 0 with a group's name) a whole tag group.
class PresetTagFolder final : public PresetFolder {
 public:
  PresetTagFolder(std::string name, std::int64_t tagID)
      : PresetFolder(std::move(name)), mTagID(tagID) {}
  const char* className() const override { return "PresetTagFolder"; }
  std::string detail() const override { return "tag=" + std::to_string(mTagID); }
  std::int64_t tagID() const { return mTagID; }

 private:
  std::int64_t mTagID;
};

class PresetUntaggedFolder final : public PresetFolder {
 public:
  PresetUntaggedFolder() : PresetFolder("[no Tags]") {}
  const char* className() const override { return "PresetUntaggedFolder"; }
};

class PresetDoubleNameFolder final : public PresetFolder {
 public:
  PresetDoubleNameFolder() : PresetFolder("Duplicate Names") {}
  const char* className() const override { return "PresetDoubleNameFolder"; }
};

// The name of a favourite mark: "Junk" (0), "Favourite <n>" (1 to 98), "None" (-1), else "?".
std::string favouriteMarkName(int mark);

// The virtual folders of a library's list.
std::unique_ptr<PresetSearchFolder> makeSearchFolder(std::shared_ptr<AM_Presets::SearchList> list,
                                                     bool isHistory);
// "Favourites" with one folder per mark 1 to n-1 of the taxonomy's first group.
std::unique_ptr<PresetFolder> makeFavouritesFolder(const AM_Presets::Database& library);
// The folder of the first group with the name (exact), holding a folder per tag; nothing when
// there is no such group. asTagFolder: the group folder itself stands for tagID.
std::unique_ptr<PresetFolder> makeTagGroupFolder(const AM_Presets::Database& library,
                                                 const std::string& groupName, std::int64_t tagID,
                                                 bool asTagFolder);
// "Categories": a folder per sub-group of the group of that name, or (the taxonomy shows no
// groups) every sub-group's tags flat, named by their first alternative names.
std::unique_ptr<PresetFolder> makeCategoriesFolder(const AM_Presets::Database& library,
                                                   const std::string& name);
std::unique_ptr<PresetFolder> makeAuthorFolder();
std::unique_ptr<PresetFolder> makeDuplicateNamesFolder();
// The folders after the two search folders, appended to the root in their order: "Bank",
// "Favourites", "Junk", "Tags" (with two or more tag groups), "Author", and "Duplicate Names"
// when asked for.
void appendLibraryFolders(PresetFolder& root, const AM_Presets::Database& library,
                          bool duplicateNames);

// One line per folder below and including the folder: two blanks per level, the class, the
// quoted name, then "expanded"/"collapsed" when set, "drag" when draggable, the icon and the
// detail.
std::string dumpFolderTree(const PresetFolder& folder);
