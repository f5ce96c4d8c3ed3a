// The folder tree of a preset list: the folder records and the makers of the virtual folders.
#include "AM_PresetFolders.h"

#include <algorithm>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFormat.h"
#include "AM_PresetVocabulary.h"
#include "AM_SearchList.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDeepestFolderLevel = 16;

const AM_Tags::Description& taxonomyOf(const AM_Presets::Database& library) {
  return library.impl().taxonomy();
}

std::unique_ptr<PresetFolder> collapsed(std::unique_ptr<PresetFolder> folder, bool draggable) {
  if (!folder) return folder;
  folder->setExpanded(false);
  folder->draggable = draggable;
  return folder;
}

std::string firstAlternative(const AM_Tags::Tag& tag) {
  return tag.alternatives.empty() ? tag.name : tag.alternatives.front();
}

}  // namespace

PresetFolder* PresetFolder::addChild(std::unique_ptr<PresetFolder> child) {
  child->mParent = this;
  mChildren.push_back(std::move(child));
  return mChildren.back().get();
}

std::string PresetFolder::treePath() const {
  if (!mParent) return {};
  return mParent->treePath() + "\\" + mName;
}

PresetFileFolder::PresetFileFolder(std::string name, const fs::path& fileSystemPath)
    : PresetFolder(std::move(name)), mPath(fileSystemPath) {
  std::string text = AM_Presets::narrowPath(mPath);
  if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) {
    text.pop_back();
    mPath = AM_Presets::widePath(text);
  }
}

std::string PresetFileFolder::detail() const { return AM_Presets::narrowPath(mPath); }

PresetFSFolder::PresetFSFolder(std::string name, const fs::path& fileSystemPath, int depth)
    : PresetFileFolder(std::move(name), fileSystemPath) {
  std::error_code error;
  std::vector<fs::path> folders;
  for (fs::directory_iterator entry(this->fileSystemPath(), error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::path& path = entry->path();
    if (entry->is_symlink(error)) continue;
    if (entry->is_directory(error)) {
      if (depth < kDeepestFolderLevel) folders.push_back(path);
    } else if (entry->is_regular_file(error) && AM_Presets::isPresetFile(path) &&
               !AM_Presets::isAppleDoubleName(path)) {
      mHasPresets = true;
    }
  }
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders)
    addChild(std::make_unique<PresetFSFolder>(AM_Presets::narrowPath(folder.filename()), folder,
                                              depth + 1));
}

PresetSearchFolder::PresetSearchFolder(std::shared_ptr<AM_Presets::SearchList> list,
                                       bool isHistory)
    : PresetFolder(list ? list->displayName() : std::string()),
      mList(std::move(list)),
      mIsHistory(isHistory) {}

std::string favouriteMarkName(int mark) {
  if (mark == 0) return "Junk";
  if (mark == -1) return "None";
  if (mark >= 1 && mark <= 98) return "Favourite " + std::to_string(mark);
  return "?";
}

std::unique_ptr<PresetSearchFolder> makeSearchFolder(std::shared_ptr<AM_Presets::SearchList> list,
                                                     bool isHistory) {
  auto folder = std::make_unique<PresetSearchFolder>(std::move(list), isHistory);
  folder->draggable = false;
  return folder;
}

std::unique_ptr<PresetFolder> makeFavouritesFolder(const AM_Presets::Database& library) {
  auto folder = std::make_unique<PresetFavouriteParentFolder>();
  folder->draggable = false;
  const auto& groups = taxonomyOf(library).groups();
  const int count = groups.empty() ? 0 : int(groups.front().tags.size());
  for (int mark = 1; mark < count; ++mark)
    folder->addChild(std::make_unique<PresetFavouriteFolder>(favouriteMarkName(mark), mark));
  return folder;
}

std::unique_ptr<PresetFolder> makeTagGroupFolder(const AM_Presets::Database& library,
                                                 const std::string& groupName, std::int64_t tagID,
                                                 bool asTagFolder) {
  const AM_Tags::TagGroup* group = taxonomyOf(library).findGroup(groupName, AM_Tags::compareExact);
  if (!group) return nullptr;
  std::unique_ptr<PresetFolder> folder;
  if (asTagFolder)
    folder = std::make_unique<PresetTagFolder>(group->displayName, tagID);
  else
    folder = std::make_unique<PresetVirtualFolder>(
        group->displayName, std::string(AM_PresetVocabulary::kTagsFolderIcon));
  for (const AM_Tags::Tag& tag : group->tags)
    folder->addChild(std::make_unique<PresetTagFolder>(tag.name, tag.tagID));
  return folder;
}

std::unique_ptr<PresetFolder> makeCategoriesFolder(const AM_Presets::Database& library,
                                                   const std::string& name) {
  const AM_Tags::Description& taxonomy = taxonomyOf(library);
  const AM_Tags::TagGroup* categories = taxonomy.findGroup(name, AM_Tags::compareExact);
  auto folder = std::make_unique<PresetVirtualFolder>(
      name, std::string(AM_PresetVocabulary::kTagsFolderIcon));
  if (!categories) return folder;
  for (const AM_Tags::TagGroup& group : taxonomy.groups()) {
    if (!group.parentID || *group.parentID != categories->groupID || group.name.empty()) continue;
    if (taxonomy.displaysGroups()) {
      if (auto groupFolder = makeTagGroupFolder(library, group.name, 0, false))
        folder->addChild(std::move(groupFolder));
    } else {
      for (const AM_Tags::Tag& tag : group.tags)
        folder->addChild(std::make_unique<PresetTagFolder>(firstAlternative(tag), tag.tagID));
    }
  }
  return folder;
}

std::unique_ptr<PresetFolder> makeAuthorFolder() {
  auto folder = std::make_unique<PresetAuthorParentFolder>();
  folder->draggable = false;
  return folder;
}

std::unique_ptr<PresetFolder> makeDuplicateNamesFolder() {
  auto folder = std::make_unique<PresetDoubleNameFolder>();
  folder->draggable = false;
  return folder;
}

void appendLibraryFolders(PresetFolder& root, const AM_Presets::Database& library,
                          bool duplicateNames) {
  root.addChild(collapsed(std::make_unique<PresetBankParentFolder>(), false));
  root.addChild(makeFavouritesFolder(library));
  root.addChild(collapsed(std::make_unique<PresetFavouriteFolder>(favouriteMarkName(0), 0), true));
  if (taxonomyOf(library).groups().size() >= 2) {
    auto tags = std::make_unique<PresetVirtualFolder>(
        "Tags", std::string(AM_PresetVocabulary::kTagsFolderIcon));
    tags->draggable = false;
    tags->addChild(collapsed(
        makeCategoriesFolder(library, std::string(AM_PresetVocabulary::kCategories)), false));
    if (auto features = makeTagGroupFolder(
            library, std::string(AM_PresetVocabulary::kFeatures), 0, false))
      tags->addChild(collapsed(std::move(features), false));
    if (auto character = makeTagGroupFolder(
            library, std::string(AM_PresetVocabulary::kCharacter), 0, false))
      tags->addChild(collapsed(std::move(character), true));
    auto untagged = std::make_unique<PresetUntaggedFolder>();
    untagged->draggable = false;
    tags->addChild(std::move(untagged));
    root.addChild(std::move(tags))->setExpanded(false);
  }
  root.addChild(collapsed(makeAuthorFolder(), false));
  if (duplicateNames) root.addChild(makeDuplicateNamesFolder());
}

namespace {

void dumpInto(const PresetFolder& folder, int level, std::string& text) {
  text.append(std::size_t(level) * 2, ' ');
  text += folder.className();
  text += " \"" + folder.name() + "\"";
  if (folder.expanded()) text += *folder.expanded() ? " expanded" : " collapsed";
  if (folder.draggable) text += " drag";
  if (const std::string icon = folder.iconName(); !icon.empty()) text += " icon=" + icon;
  if (const std::string detail = folder.detail(); !detail.empty()) text += " " + detail;
  text += "\n";
  for (const auto& child : folder.children()) dumpInto(*child, level + 1, text);
}

}  // namespace

std::string dumpFolderTree(const PresetFolder& folder) {
  std::string text;
  dumpInto(folder, 0, text);
  return text;
}
