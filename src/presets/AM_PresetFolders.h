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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PresetListItem.h"

namespace AM_Presets {
class Database;
class SearchList;
struct SearchItem;
}  // namespace AM_Presets
class PresetListController;

// What a folder's preset queries depend on beyond the folder: whether junk-marked presets show,
// and the directory a search is confined to.
struct PresetFolderQuery {
  bool showJunk = false;
  std::optional<std::filesystem::path> directoryFilter;
};

// A node of the folder tree. Every kind answers the same operations; the base behaviour is that
// of a folder that holds nothing and allows nothing but being dragged.
//
// Depth and tree path are valid once the folder hangs below a root: hanging a branch (addChild,
// setParent) attaches the whole branch. A folder built apart from a tree has depth 0 and an
// empty tree path.
class PresetFolder {
 public:
  explicit PresetFolder(std::string name) : mName(std::move(name)) {}
  // Frees the sub-tree without recursion, so a folder chain of any depth can go.
  virtual ~PresetFolder();
  PresetFolder(const PresetFolder&) = delete;
  PresetFolder& operator=(const PresetFolder&) = delete;

  // The class name, as the dumps show it.
  virtual const char* className() const = 0;
  // The browser icon graphic's name; empty for none.
  virtual std::string iconName() const { return {}; }
  // What the folder stands for, for the dumps ("mark=1", "tag=60000", "history=1", a path).
  virtual std::string detail() const { return {}; }

  // ---- Identity and naming
  const std::string& name() const { return mName; }
  virtual bool isRoot() const { return false; }
  // The name shown in the tree view.
  virtual std::string displayName() const { return mName; }
  // The name without a count suffix, and the name a file of the folder would get.
  virtual std::string baseName() const { return mName; }
  virtual std::string fileName() const { return mName; }
  // The favourite mark or tag the folder stands for.
  virtual std::optional<std::int64_t> tagID() const { return std::nullopt; }
  // A folder bound to a directory of its own (the root counts as one).
  virtual bool isDirectoryFolder() const { return false; }
  // The list that owns the tree (asked of the root through the parents); none when detached.
  virtual PresetListController* ownerList() const;

  // ---- What may be done with it
  virtual bool canRename() const { return false; }
  virtual bool existsBelowTopLevel() const { return false; }
  virtual bool canDelete() const { return false; }
  virtual bool reservedQuery() const { return false; }
  virtual bool canCreateSubfolder() const { return false; }
  // The label of the delete entry of its menu; none when there is no such entry.
  virtual std::optional<std::string> deleteActionLabel() const { return "Move to Recycle Bin"; }
  // The label of the remove entry of the preset list's menu; empty for none.
  virtual std::string removeActionLabel() const { return {}; }
  virtual void performRemoveAction(std::vector<PresetListItem>& items) { (void)items; }
  virtual void rename(const std::string& newName) { (void)newName; }
  virtual const std::vector<std::string>& extraActionLabels() const;
  virtual void performAction(const std::string& label) { (void)label; }
  // Whether a press on the folder starts a drag; shiftHeld: Shift held at the press.
  virtual bool canDrag(bool shiftHeld) const {
    (void)shiftHeld;
    return draggable;
  }
  // The drop effects allowed when the folder is dragged (a bit set of copy 1, move 2, link 4,
  // and the effects 16 and 32 of a drag out of the editor).
  virtual int kindCode(bool modifier) const {
    (void)modifier;
    return 52;
  }
  // The folder a drop onto this one should select afterwards (by name); none to keep it.
  virtual std::optional<std::string> selectionAfterDrop() const { return std::nullopt; }
  // The directories a meta-data folder's presets are confined to.
  virtual std::vector<std::filesystem::path> scopeDirectories() const { return {}; }

  // ---- Presets
  virtual std::uint64_t presetCount(const PresetFolderQuery& query) const {
    (void)query;
    return 0;
  }
  virtual std::vector<PresetListItem> presets(const PresetFolderQuery& query);
  // The full path of every preset of presets(), in order.
  virtual std::vector<std::filesystem::path> presetPaths(const PresetFolderQuery& query);
  virtual bool hasPresets(const PresetFolderQuery& query);
  // Some folder of this sub-tree holds something to show.
  virtual bool hasContent() const;
  // Computes what displayName shows of the count; the base only marks the count known.
  virtual void updateCount(const PresetFolderQuery& query) {
    (void)query;
    countUnknown = false;
  }

  // ---- Library events, fanned out by the list to every folder
  virtual void onDatabaseReady() {}
  virtual void onTagsChanged() {}
  virtual void onMetaDataChanged(int field) { (void)field; }
  virtual void onCurrentFolderChanged() {}
  virtual void onFoldersChanged() {}
  virtual void refreshCounts() {}
  virtual void onSearchesChanged() {}
  virtual void onSavedSearchUpdated() {}

  // ---- Place in the tree
  PresetFolder* parent() const { return mParent; }
  // Takes the folder over as the last child and gives it back; attaches it when this folder
  // hangs below a root. The flag is handed to setParent.
  PresetFolder* addChild(std::unique_ptr<PresetFolder> child);
  PresetFolder* addChildWithFlag(std::unique_ptr<PresetFolder> child, bool flag);
  // Deletes one of the children; the others keep their order.
  void removeChild(PresetFolder* child);
  void removeAllChildren();
  // Orders the children by names in natural order (compareNamesLogically).
  void sortChildrenByName();
  const std::vector<std::unique_ptr<PresetFolder>>& children() const { return mChildren; }
  // Only asked of a folder with children.
  PresetFolder* firstChild() const { return mChildren.front().get(); }
  PresetFolder* lastChild() const { return mChildren.back().get(); }
  // Stores the parent and, when the walk up ends at a root, attaches this branch.
  virtual void setParent(PresetFolder* parent, bool flag);
  // Stores tree path and depth and attaches the children.
  virtual void attachToTree();
  // The parent's tree path joined with the name (the root's is "").
  virtual std::filesystem::path buildTreePath() const;
  virtual void setTreePath(const std::filesystem::path& path) { mTreePath = path; }
  const std::filesystem::path& treePath() const { return mTreePath; }
  int depth() const { return mDepth; }
  // This folder or the nearest ancestor whose depth is not greater than the given one.
  PresetFolder* ancestorAtDepth(int depth);

  // ---- Expansion and the tree view's rows
  // Explicitly set expansion; nothing while the folder keeps the list's default.
  std::optional<bool> expanded() const { return mExpanded; }
  bool isExpanded() const { return mExpanded.value_or(false); }
  void setExpanded(bool expanded) { mExpanded = expanded; }
  // Every ancestor up to the root is expanded.
  bool isVisible() const;
  // The next and previous folder in tree order, through expanded folders only unless all.
  PresetFolder* nextInTree(bool all);
  PresetFolder* previousInTree(bool all);
  // The rows below this folder (children, and their rows when expanded or all).
  std::size_t rowCount(bool all) const;

  // ---- Finds: a match among the direct children wins over one deeper down
  PresetFolder* findFolderByName(std::string_view name, bool fileFoldersOnly);
  PresetFolder* findFolderByTreePath(const std::filesystem::path& treePath, bool fileFoldersOnly);
  PresetFolder* findFolderByDirectory(const std::filesystem::path& directory);

  // ---- Author and bank folders: the children taken out whole, to be hung again as they are.
  std::vector<std::unique_ptr<PresetFolder>> takeChildren();

  // The debug log's lines "depth - name", this folder first.
  void printTree() const;
  void printNode() const;

  bool draggable = true;
  // Set by the folder tree view on each folder it draws; read by the list's count slices.
  bool shownInTreeView = false;
  // The preset count has not been computed since the folder was made or invalidated.
  bool countUnknown = true;

 private:
  std::string mName;
  PresetFolder* mParent = nullptr;
  std::vector<std::unique_ptr<PresetFolder>> mChildren;
  std::optional<bool> mExpanded;
  std::filesystem::path mTreePath;
  int mDepth = 0;
};

// Bound to a directory (the root, file-system and database folders), unlike the virtual folders.
bool isDirectoryBound(const PresetFolder* folder);
// The folder is the ancestor or lies below it; false for no folder.
bool liesWithin(const PresetFolder* folder, const PresetFolder* ancestor);

// The base of the folders that show their preset count after the name: "Bass (12)", and
// "Bass (*)" until the first count.
class PresetFolderWithCountInName : public PresetFolder {
 public:
  using PresetFolder::PresetFolder;
  std::string displayName() const override;
  bool hasContent() const override;
  void updateCount(const PresetFolderQuery& query) override;
  // The events of the library make the count unknown again.
  void invalidateCount();
  std::int64_t cachedPresetCount() const { return mPresetCountCache; }

 private:
  mutable std::string mNameWithCount;
  std::int64_t mPresetCountCache = 0;
};

// The base of the folders whose count the library's contents decide: it is unknown again when
// the folder is hung into the tree and whenever the library, its tags, the current folder or
// the folder tree change.
class PresetRecountedFolder : public PresetFolderWithCountInName {
 public:
  using PresetFolderWithCountInName::PresetFolderWithCountInName;
  void attachToTree() override;
  void onDatabaseReady() override { invalidateCount(); }
  void onTagsChanged() override { invalidateCount(); }
  void onCurrentFolderChanged() override { invalidateCount(); }
  void onFoldersChanged() override { invalidateCount(); }
};

// The root of a list's tree, named "\".
class PresetRootFolder final : public PresetFolder {
 public:
  explicit PresetRootFolder(PresetListController* owner = nullptr);
  const char* className() const override { return "PresetRootFolder"; }
  bool isRoot() const override { return true; }
  bool isDirectoryFolder() const override { return true; }
  PresetListController* ownerList() const override { return mOwner; }
  // The root's tree path is "\" from the start; hanging it anywhere changes nothing.
  void attachToTree() override {}

 private:
  PresetListController* mOwner;
};

// A folder on disk (a trailing separator of its path is removed). What may be done with it
// depends on its directory being there and on its place: top folders (below the root) are
// neither renamed nor deleted, and no folder deeper than 5 levels gets a sub-folder. Renaming
// and deleting go through the owning list (AM_PresetFileFolder.cpp).
class PresetFileFolder : public PresetFolder {
 public:
  PresetFileFolder(std::string name, const std::filesystem::path& fileSystemPath);
  const std::filesystem::path& fileSystemPath() const { return mPath; }
  std::string detail() const override;
  std::string iconName() const override { return "BrowserIcon-FileFolder"; }

  int kindCode(bool modifier) const override;
  bool canRename() const override;
  bool existsBelowTopLevel() const override;
  bool canDelete() const override;
  bool canCreateSubfolder() const override;
  bool hasContent() const override { return true; }
  bool isDirectoryFolder() const override { return true; }
  void rename(const std::string& newName) override;
  void performAction(const std::string& label) override;

  // A new child of the same kind bound to directory/name, sorted in among the children; the
  // directory is not made (createDirectory does that). Nothing when the name is no single safe
  // path element.
  PresetFolder* addSubfolder(const std::string& name);
  // Rebuilds the child folders.
  virtual void scanSubfolders() = 0;
  // Makes the directory with its missing parents; true when it is there afterwards.
  bool createDirectory();
  virtual std::unique_ptr<PresetFileFolder> makeChildFolder(
      const std::string& name, const std::filesystem::path& directory) = 0;

 private:
  std::filesystem::path mPath;
};

struct PresetDirCacheNode;

// A folder of a library: the domain folders ("Local", "User") and every folder below them; the
// sub-folders come from the library's folder tree (buildFromDirectoryCache) or from the disk
// (scanSubfolders), in natural name order (AM_PresetDBFolder.cpp).
//
// Its presets are the library's rows of the folder itself (not of its sub-folders: the rows'
// folder equals the tree path, a bound value), ordered by name in natural order, each with its
// favourite or junk mark; junk-marked presets only when the query shows junk. Nothing while the
// owning list's library is missing or not usable (a scan that replaces the rows, another
// process's).
class PresetDBFolder final : public PresetFileFolder {
 public:
  using PresetFileFolder::PresetFileFolder;
  const char* className() const override { return "PresetDBFolder"; }
  std::uint64_t presetCount(const PresetFolderQuery& query) const override;
  // Empty, after the owning list was told, when the directory has vanished.
  std::vector<PresetListItem> presets(const PresetFolderQuery& query) override;
  // Keeps the value that selects the folder's own rows in step with the tree path.
  void setTreePath(const std::filesystem::path& path) override;
  // Replaces the sub-folders by the directories below this one on disk (links to folders
  // followed once). A directory that cannot be read logs one warning and keeps what was found.
  void scanSubfolders() override;
  // Replaces the sub-folders by one folder per node below the library's folder-tree node (none:
  // no sub-folders).
  void buildFromDirectoryCache(const PresetDirCacheNode* node);
  std::unique_ptr<PresetFileFolder> makeChildFolder(
      const std::string& name, const std::filesystem::path& directory) override;

 private:
  // The tree path as the library's path column holds it: the bound value of the row query.
  std::string mRowsPath;
};

// A plain file-system folder of a list without a library: its presets are the files of its
// directory that the owning list's kind takes (letter case matters), its sub-folders the
// sub-directories, read when the folder is hung below a root (links to folders are not
// followed, at most 16 levels below the folder first hung).
class PresetFSFolder final : public PresetFileFolder {
 public:
  PresetFSFolder(std::string name, const std::filesystem::path& fileSystemPath, int depth = 0);
  const char* className() const override { return "PresetFSFolder"; }
  // Sorted by shown name in natural order; ids are the positions in the order read.
  std::vector<PresetListItem> presets(const PresetFolderQuery& query) override;
  std::uint64_t presetCount(const PresetFolderQuery& query) const override;
  bool hasPresets(const PresetFolderQuery& query) override;
  void attachToTree() override;
  void scanSubfolders() override;
  // Reads the sub-folders again in place: folders still on disk keep their nodes (and so their
  // open state and whoever points at them), vanished ones go, new ones are added and read.
  void rescanSubfolders();
  std::unique_ptr<PresetFileFolder> makeChildFolder(
      const std::string& name, const std::filesystem::path& directory) override;

 private:
  int mScanDepth;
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

// A search list ("Search History", "Saved Searches"): one search-item folder per search, in the
// list's order, made anew whenever the library is ready or its searches changed
// (AM_PresetSearchFolders.cpp). Its count is the number of searches; the history offers
// "Clear".
class PresetSearchFolder final : public PresetFolder {
 public:
  PresetSearchFolder(std::shared_ptr<AM_Presets::SearchList> list, bool isHistory);
  const char* className() const override { return "PresetSearchFolder"; }
  std::string detail() const override { return mIsHistory ? "history=1" : "history=0"; }
  std::string iconName() const override;
  const std::shared_ptr<AM_Presets::SearchList>& searchList() const { return mList; }
  bool isHistory() const { return mIsHistory; }
  void rebuildChildren();
  void onDatabaseReady() override { rebuildChildren(); }
  void onSearchesChanged() override { rebuildChildren(); }
  std::uint64_t presetCount(const PresetFolderQuery& query) const override;
  bool hasContent() const override;
  const std::vector<std::string>& extraActionLabels() const override { return mActionLabels; }
  // The list's own action ("Clear"), with the library ready; the children follow.
  void performAction(const std::string& label) override;

 private:
  std::shared_ptr<AM_Presets::SearchList> mList;
  bool mIsHistory;
  std::vector<std::string> mActionLabels;
};

// One search of a search list, named by the search's ID; the tree shows its caption (the
// search's name, or the search as text for one without a name; "all presets" when that is
// empty). Its presets are those the search finds (within the query's directory and the tag of
// the list's selected folder), with a usable library; a search that cannot be run (refused,
// malformed, or refused by SQLite) logs one line and finds nothing. History entries offer
// "Save Search", saved searches "Delete" and a new name; both need the library ready.
class PresetSearchItemFolder final : public PresetFolderWithCountInName {
 public:
  explicit PresetSearchItemFolder(std::shared_ptr<AM_Presets::SearchItem> search);
  const char* className() const override { return "PresetSearchItemFolder"; }
  std::string baseName() const override;
  std::string fileName() const override { return baseName(); }
  std::string iconName() const override { return parent() ? parent()->iconName() : ""; }
  const AM_Presets::SearchItem& search() const { return *mSearch; }
  const std::shared_ptr<AM_Presets::SearchItem>& searchHandle() const { return mSearch; }
  std::uint64_t presetCount(const PresetFolderQuery& query) const override;
  std::vector<PresetListItem> presets(const PresetFolderQuery& query) override;
  bool hasContent() const override { return true; }
  bool canRename() const override;
  void rename(const std::string& newName) override;
  const std::vector<std::string>& extraActionLabels() const override;
  void performAction(const std::string& label) override;
  void attachToTree() override;
  void onDatabaseReady() override { refresh(); }
  void onTagsChanged() override { refresh(); }
  void onMetaDataChanged(int field) override {
    (void)field;
    refresh();
  }
  void onCurrentFolderChanged() override { refresh(); }
  void onFoldersChanged() override { refresh(); }
  void onSavedSearchUpdated() override { refresh(); }

 private:
  // The caption again, and the count unknown.
  void refresh();
  const PresetSearchFolder* listFolder() const;
  void saveSearch();
  void deleteSearch();

  std::shared_ptr<AM_Presets::SearchItem> mSearch;
  std::string mCaption;
};

// The parents "Author" (meta field 1) and "Bank" (7): one value folder per distinct value of
// the field among the presets at or below the list's current directory (ordered without letter
// case), then the folder of the presets without a value. The value folders are made anew on the
// library's news and when the current directory changes; a value that is still there keeps its
// folder (open state, count). What a drop onto them does is the list's (AM_PresetMetaFolders.cpp).
class PresetMetaParentFolder : public PresetFolder {
 public:
  PresetMetaParentFolder(std::string name, int metaField);
  int metaField() const { return mMetaField; }
  std::string iconName() const override;
  bool hasContent() const override { return true; }
  void attachToTree() override;
  void onDatabaseReady() override { rebuildChildren(); }
  void onMetaDataChanged(int field) override;
  void onCurrentFolderChanged() override;
  void onFoldersChanged() override { rebuildChildren(); }
  void refreshCounts() override { rebuildChildren(); }
  // The action that names a new value for the presets of the last drop: "New Author..." or
  // "New Bank...".
  std::optional<std::string> selectionAfterDrop() const override { return newValueLabel(); }
  std::string newValueLabel() const;
  std::vector<std::filesystem::path> scopeDirectories() const override { return droppedPresets; }
  // Nothing without a usable library: the value folders stay as they are.
  void rebuildChildren();

  // The presets and folders of the last drop, kept until the user has named the new value.
  std::vector<std::filesystem::path> droppedPresets;

 private:
  int mMetaField;
};

class PresetBankParentFolder final : public PresetMetaParentFolder {
 public:
  PresetBankParentFolder() : PresetMetaParentFolder("Bank", 7) {}
  const char* className() const override { return "PresetBankParentFolder"; }
};

class PresetAuthorParentFolder final : public PresetMetaParentFolder {
 public:
  PresetAuthorParentFolder() : PresetMetaParentFolder("Author", 1) {}
  const char* className() const override { return "PresetAuthorParentFolder"; }
};

// One author or bank value: the presets at or below the current directory whose field holds it
// (the value bound, never spliced into the statement). The empty value is the folder "[no
// Author]" / "[no Bank]", which can neither be renamed nor removed. Renaming merges the value
// into the new one over the whole library, and the delete entry removes the value from the
// folder's presets; both go through the owning list.
class PresetMetaDataFolder final : public PresetRecountedFolder {
 public:
  PresetMetaDataFolder(int metaField, std::string value);
  const char* className() const override { return "PresetMetaDataFolder"; }
  std::string detail() const override;
  int metaField() const { return mMetaField; }
  const std::string& value() const { return mValue; }
  bool isNoValueFolder() const { return mValue.empty(); }
  // "Change Author To %1" ("%1": the folder's name), or for the no-value folder "Remove
  // Author"; the bank's likewise.
  std::string dropLabel() const;
  std::string iconName() const override;
  bool canRename() const override { return !isNoValueFolder(); }
  bool canDelete() const override { return !isNoValueFolder(); }
  // "Remove Author from Presets" / "Remove Presets from Bank"; none for the no-value folder.
  std::optional<std::string> deleteActionLabel() const override;
  std::uint64_t presetCount(const PresetFolderQuery& query) const override;
  std::vector<PresetListItem> presets(const PresetFolderQuery& query) override;
  // The count is unknown again when the folder hangs somewhere new.
  void attachToTree() override;
  // The owning list's renameFolder, which checks the name (isValidMetaName).
  void rename(const std::string& newName) override;
  // The delete entry's label goes to the owning list's deleteFolder.
  void performAction(const std::string& label) override;

 private:
  int mMetaField;
  std::string mValue;
};

// An author or bank name holds neither "/" nor "\"; otherwise the "Invalid Characters" box is
// shown and the answer is false.
bool isValidMetaName(const std::string& text);

// "Favourites": the favourite marks 1 to n-1, one child each. Only a favourites file may be
// dropped on it (imported into all marks, AM_PresetFavouriteFolders.cpp and the list's
// favourites drops); dragged out it writes a favourites file of all marks.
class PresetFavouriteParentFolder final : public PresetFolder {
 public:
  PresetFavouriteParentFolder() : PresetFolder("Favourites") {}
  const char* className() const override { return "PresetFavouriteParentFolder"; }
  std::string iconName() const override { return "BrowserIcon-FavFolder"; }
  int kindCode(bool modifier) const override {
    (void)modifier;
    return 5;
  }
  // Dragged with Shift held.
  bool canDrag(bool shiftHeld) const override { return shiftHeld; }
};

// A favourite mark (0 is the junk mark). It lists and counts the presets carrying the mark
// within the query's directory, junk-marked ones whatever the query says; the events of the
// library make the count unknown. Its delete entry "Remove All <mark name> Marks" takes the
// mark off every preset it lists (through the owning list, with the library ready).
class PresetFavouriteFolder final : public PresetRecountedFolder {
 public:
  PresetFavouriteFolder(std::string name, int mark)
      : PresetRecountedFolder(std::move(name)), mMark(mark) {}
  const char* className() const override { return "PresetFavouriteFolder"; }
  std::string detail() const override { return "mark=" + std::to_string(mMark); }
  int mark() const { return mMark; }
  std::optional<std::int64_t> tagID() const override { return mMark; }
  std::string iconName() const override;
  int kindCode(bool modifier) const override { return modifier ? 5 : 52; }
  bool canDelete() const override { return true; }
  std::optional<std::string> deleteActionLabel() const override;
  void performAction(const std::string& label) override;
  std::uint64_t presetCount(const PresetFolderQuery& query) const override;
  std::vector<PresetListItem> presets(const PresetFolderQuery& query) override;

 private:
  int mMark;
  // The tag of the mark in the library's favourites group; none without one.
  std::optional<std::int64_t> markTag(const AM_Presets::Database& library) const;
};

// The graphic of a mark: "JunkIcon" (0), "FavIcon-None" (-1), "FavIcon-<n>" (1 to 98), else
// none (empty).
std::string favouriteMarkIcon(int mark);

// A tag, or (tag 0 with a group's name) a whole tag group. Its presets are those that carry the
// tag within the query's directory (junk-marked ones only when the query shows junk), in natural
// name order, with a usable library (AM_PresetTagFolders.cpp). Drops and the remove action are
// the list's (ModulePresetListTags.cpp).
class PresetTagFolder final : public PresetRecountedFolder {
 public:
  PresetTagFolder(std::string name, std::int64_t tagID)
      : PresetRecountedFolder(std::move(name)), mTagID(tagID) {}
  const char* className() const override { return "PresetTagFolder"; }
  std::string detail() const override { return "tag=" + std::to_string(mTagID); }
  std::string iconName() const override { return "BrowserIcon-TagsFolder"; }
  std::optional<std::int64_t> tagID() const override { return mTagID; }
  std::string removeActionLabel() const override { return "Remove Tag '" + name() + "'"; }
  std::uint64_t presetCount(const PresetFolderQuery& query) const override;
  std::vector<PresetListItem> presets(const PresetFolderQuery& query) override;
  // Only the children that have presets are listed; one not counted yet still is (it is
  // counted once it shows).
  static bool listsChild(const PresetFolder& child) {
    return child.countUnknown || child.hasContent();
  }

 private:
  std::int64_t mTagID;
};

// "[no Tags]": the presets without a category tag (none of ID 20000 or above) within the
// query's directory, junk rule as for a tag folder.
class PresetUntaggedFolder final : public PresetRecountedFolder {
 public:
  PresetUntaggedFolder() : PresetRecountedFolder("[no Tags]") { draggable = false; }
  const char* className() const override { return "PresetUntaggedFolder"; }
  std::string iconName() const override { return "BrowserIcon-UntaggedFolder"; }
  std::uint64_t presetCount(const PresetFolderQuery& query) const override;
  std::vector<PresetListItem> presets(const PresetFolderQuery& query) override;
};

// "Duplicate Names": the presets whose name occurs more than once. The count takes the names
// that repeat within the query's directory and counts every preset of the library with such a
// name; the list takes the names that repeat in the whole library and lists their presets
// within the directory. Junk-marked presets are always included.
class PresetDoubleNameFolder final : public PresetFolderWithCountInName {
 public:
  PresetDoubleNameFolder() : PresetFolderWithCountInName("Duplicate Names") { draggable = false; }
  const char* className() const override { return "PresetDoubleNameFolder"; }
  std::string iconName() const override { return "BrowserIcon-SearchFolder"; }
  std::uint64_t presetCount(const PresetFolderQuery& query) const override;
  std::vector<PresetListItem> presets(const PresetFolderQuery& query) override;
  void attachToTree() override;
  void onDatabaseReady() override { invalidateCount(); }
  // A renamed preset (field 4, the name) may make or end a duplicate.
  void onMetaDataChanged(int field) override {
    if (field == 4) invalidateCount();
  }
  void onCurrentFolderChanged() override { invalidateCount(); }
  void onFoldersChanged() override { invalidateCount(); }
  void refreshCounts() override { invalidateCount(); }
};

// The statements of "Duplicate Names" (a directory filter as makePathGlobFilter writes it).
std::string makeDuplicateNamesCountQuery(const std::optional<std::filesystem::path>& folder);
// The condition of "[no Tags]".
inline constexpr std::string_view kUntaggedCondition =
    "p.presetID NOT IN (SELECT DISTINCT m.presetID FROM tagMap m WHERE m.tagID > 19999 )";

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

// ---- Tree walks

// Calls the function on the folder and on every folder below it, each folder before the folders
// below it (children from the last to the first), with an explicit stack: any depth is fine.
void forEachFolder(PresetFolder& root, const std::function<void(PresetFolder&)>& function);
// The first folder below the given one (never the folder itself) for which the predicate
// holds; a match among the children wins over one deeper down.
PresetFolder* findFolderIf(PresetFolder& folder,
                           const std::function<bool(const PresetFolder&)>& predicate);
// The names from the ancestor (first) down to the folder as a relative path; empty when the
// ancestor is not above the folder.
std::filesystem::path relativeFolderPath(const PresetFolder& folder, const PresetFolder& ancestor);

// ---- Small helpers of the browser

// The library's rows of a folder as lists show them: in natural name order, each preset once
// (the library answers a row per mark; another program may have given one preset two), with
// its lowest mark: junk before a favourite.
void orderPresetRecords(std::vector<std::unique_ptr<PresetListItem::Data>>& records);

// The library of the list that owns the folder while it answers queries (ready, or an update
// scan runs); null without one or in any other state.
AM_Presets::Database* usableLibraryOf(const PresetFolder& folder);

// What a folder counts and lists of its usable library: read runs on it and its answer is the
// count (0 when negative), or the list, ordered (orderPresetRecords) and made into the folder's
// items. Without a usable library nothing is read. An exception of read (such as another
// process holding the library too long) is logged with failure, a format with one "%s" for its
// text, and the folder shows nothing this time.
std::uint64_t countFromLibrary(const PresetFolder& folder,
                               const std::function<std::int32_t(AM_Presets::Database&)>& read,
                               const char* failure = "sqlite error:%s\n");
std::vector<PresetListItem> listFromLibrary(
    PresetFolder& folder,
    const std::function<std::vector<std::unique_ptr<PresetListItem::Data>>(AM_Presets::Database&)>&
        read,
    const char* failure = "sqlite error:%s\n");

// The path's extension is the text (letter case matters).
bool hasExtension(const std::filesystem::path& path, std::string_view extension);
bool isModulePresetFile(const std::filesystem::path& path);  // ".qvp"
bool isTuningFile(const std::filesystem::path& path);        // ".tun"
// The path lies in the prefix or is the prefix, compared element by element after one
// trailing separator ("/" or "\\") is dropped: "Bass 2" does not lie in "Bass".
bool pathStartsWith(const std::filesystem::path& path, const std::filesystem::path& prefix);
// The text with every single quote doubled.
std::string escapeSqlQuotes(std::string_view text);
// The label of a preset meta field: 1 "Author", 2 "Description", 3 "Usage", 4 "Name", 5 "Path",
// 6 "Tag", 7 "Bank"; empty for any other code.
std::string metaFieldLabel(int field);
