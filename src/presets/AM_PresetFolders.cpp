// The folder tree of a preset list: the folder records and the makers of the virtual folders.
#include "AM_PresetFolders.h"

#include <algorithm>
#include <array>

#include "AM_DebugLog.h"
#include "AM_FilesystemSupport.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFormat.h"
#include "AM_PresetManager.h"
#include "AM_PresetVocabulary.h"
#include "AM_SearchList.h"

namespace fs = std::filesystem;

namespace {

const AM_Tags::Description& taxonomyOf(const AM_Presets::Database& library) {
  return library.impl().taxonomy();
}

// Sets the expansion to an explicit false, which differs from leaving it unset: isExpanded answers
// false for both, but expanded() then holds a value and the dump prints "collapsed". A null folder
// passes through untouched.
std::unique_ptr<PresetFolder> collapsed(std::unique_ptr<PresetFolder> folder, bool draggable) {
  if (!folder) return folder;
  folder->setExpanded(false);
  folder->draggable = draggable;
  return folder;
}

// The fallback to the tag's name also guards front(), which is undefined on an empty list.
std::string firstAlternative(const AM_Tags::Tag& tag) {
  return tag.alternatives.empty() ? tag.name : tag.alternatives.front();
}

}  // namespace

// ---- PresetFolder

bool isDirectoryBound(const PresetFolder* folder) {
  // The root is no PresetFileFolder and is caught by isDirectoryFolder instead. A null folder
  // gives false.
  return folder && (folder->isDirectoryFolder() || dynamic_cast<const PresetFileFolder*>(folder));
}

// The walk starts at the folder itself, so a folder lies within itself. A null ancestor gives
// false too, because the loop ends before null is compared.
bool liesWithin(const PresetFolder* folder, const PresetFolder* ancestor) {
  for (; folder; folder = folder->parent())
    if (folder == ancestor) return true;
  return false;
}

PresetFolder::~PresetFolder() {
  // Children are taken apart level by level, so that a deep chain never recurses.
  std::vector<std::unique_ptr<PresetFolder>> pending = std::move(mChildren);
  while (!pending.empty()) {
    // The popped folder dies at the end of this pass. By then its children have moved to the
    // pending list, so its own destructor finds nothing to do and the nesting stays at one level
    // whatever the depth.
    std::unique_ptr<PresetFolder> folder = std::move(pending.back());
    pending.pop_back();
    for (auto& child : folder->mChildren) pending.push_back(std::move(child));
    // The moved-from entries are null pointers but still elements. Without the clear, the folder's
    // own destructor would take them over as pending and dereference null.
    folder->mChildren.clear();
  }
}

// The walk starts at the parent, so this version serves folders below a root; the root answers
// through its override with the stored owner, which may be null. A kind that answers true to
// isRoot must override this as well, or the call would climb past it.
PresetListController* PresetFolder::ownerList() const {
  for (const PresetFolder* folder = mParent; folder; folder = folder->mParent)
    if (folder->isRoot()) return folder->ownerList();
  return nullptr;
}

namespace {

// A record's place in the natural order: its key's first 16 bytes as two numbers (most
// significant byte first, zero-padded), where the key lies in the keys' one buffer, and the
// record's index.
struct OrderedRecord {
  // Comparing these two numbers gives the same order as comparing the 16 bytes one by one, because
  // the first byte is the most significant.
  std::uint64_t head[2];
  // An offset and not a pointer, since the buffer may move while further keys are appended.
  std::size_t keyAt;
  std::uint32_t keyLength;
  // The position in the unsorted records. It has 32 bits, which bounds the length of a list that
  // can be ordered.
  std::uint32_t index;
};

// Packs the eight key bytes that begin at from. For the key "ab", from 0 gives 0x6162000000000000
// and from 8 gives 0. The cast to an unsigned byte keeps bytes above 127 from sign-extending over
// the bytes already packed.
std::uint64_t keyHeadWord(std::string_view key, std::size_t from) {
  std::uint64_t word = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    word = (word << 8) | (i < key.size() ? std::uint8_t(key[i]) : 0u);
  return word;
}

}  // namespace

// Sorts light entries that point at the records, then moves the records into a new list in that
// order and drops repeated presets on the way. The records must not be null. Rows of one preset
// are expected to share its name: that is what brings them together for the final pass.
void orderPresetRecords(std::vector<std::unique_ptr<PresetListItem::Data>>& records) {
  // Each name's key is made once into one buffer (rows of one name often come together: one
  // key for them). The sort moves small entries whose first 16 key bytes decide most
  // comparisons without reading the buffer; equal heads (a common start, or a key that ends
  // early: "ab" and "ab\0" pad alike) compare the whole keys, unless both keys end within
  // their heads: then the shorter is the other's start.
  constexpr std::size_t kHeadBytes = 16;
  std::string keys;
  std::vector<OrderedRecord> order;
  order.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0 && records[i]->name == records[i - 1]->name) {
      // The record before this one pushed exactly one entry, so back() belongs to it. The copy
      // shares its head and key position, and the index alone has to be corrected.
      order.push_back(order.back());
      order.back().index = std::uint32_t(i);
      continue;
    }
    // The offset must be taken before the append, as the new key starts where the buffer ends now.
    const std::size_t keyAt = keys.size();
    AM_STD::appendLogicalNameKey(records[i]->name, keys);
    // This view holds until the next append, which may move the buffer, so the head words are read
    // from it at once.
    const std::string_view key = std::string_view(keys).substr(keyAt);
    order.push_back({{keyHeadWord(key, 0), keyHeadWord(key, 8)},
                     keyAt,
                     std::uint32_t(key.size()),
                     std::uint32_t(i)});
  }
  const auto keyOf = [&keys](const OrderedRecord& entry) {
    return std::string_view(keys).substr(entry.keyAt, entry.keyLength);
  };
  std::sort(
      order.begin(), order.end(), [&](const OrderedRecord& first, const OrderedRecord& second) {
        if (first.head[0] != second.head[0]) return first.head[0] < second.head[0];
        if (first.head[1] != second.head[1]) return first.head[1] < second.head[1];
        // The heads are equal here. Two short keys of the same length are therefore identical and
        // fall through to the ID, while differing lengths mean that the longer one merely
        // continues with zero bytes.
        if (first.keyLength <= kHeadBytes && second.keyLength <= kHeadBytes) {
          if (first.keyLength != second.keyLength) return first.keyLength < second.keyLength;
        } else if (const int byKey = AM_STD::compareLogicalNameKeys(keyOf(first), keyOf(second))) {
          return byKey < 0;
        }
        const auto& a = *records[first.index];
        const auto& b = *records[second.index];
        // Equal names are ordered by ID and then by mark, which puts the rows of one preset side
        // by side with the lowest mark in front. Rows of one name with ID and mark 7/3, 7/0 and
        // 5/1 become 5/1, 7/0, 7/3, and the pass below keeps 5/1 and 7/0.
        return a.id != b.id ? a.id < b.id : a.mark < b.mark;
      });
  std::vector<std::unique_ptr<PresetListItem::Data>> ordered;
  ordered.reserve(records.size());
  for (const OrderedRecord& entry : order) {
    // The library answers a row per mark: keep each preset's first, its lowest mark.
    if (!ordered.empty() && ordered.back()->id == records[entry.index]->id) continue;
    // The move leaves a null in the old list. That is why the check above reads the previous ID
    // from the new list and not from the old one.
    ordered.push_back(std::move(records[entry.index]));
  }
  records = std::move(ordered);
}

// A detached folder has no owner and so gives null. The pointer is a plain one that owns nothing,
// and the status is checked at this moment, so callers fetch it anew for each query instead of
// keeping it.
AM_Presets::Database* usableLibraryOf(const PresetFolder& folder) {
  const PresetListController* owner = folder.ownerList();
  if (!owner || !owner->library()) return nullptr;
  const int status = owner->library()->impl().status();
  return status == AM_Presets::kStatusReady || status == AM_Presets::kStatusWalking ||
                 status == AM_Presets::kStatusReading
             ? owner->library().get()
             : nullptr;
}

std::uint64_t countFromLibrary(const PresetFolder& folder,
                               const std::function<std::int32_t(AM_Presets::Database&)>& read,
                               const char* failure) {
  AM_Presets::Database* library = usableLibraryOf(folder);
  if (!library) return 0;
  try {
    const std::int32_t counted = read(*library);
    // The sign is tested before the cast: -1 turned into an unsigned 64-bit number would show as
    // 18446744073709551615 presets.
    return counted > 0 ? std::uint64_t(counted) : 0;
  } catch (const std::exception& e) {
    AM_STD::debugPrintf(failure, e.what());
    return 0;
  }
}

// The try covers read alone; an exception from ordering the records or making the items goes on to
// the caller. The records are ordered before the items are made, so the items follow the natural
// name order with one item per preset.
std::vector<PresetListItem> listFromLibrary(
    PresetFolder& folder,
    const std::function<std::vector<std::unique_ptr<PresetListItem::Data>>(AM_Presets::Database&)>&
        read,
    const char* failure) {
  AM_Presets::Database* library = usableLibraryOf(folder);
  if (!library) return {};
  AM_Presets::PresetList records;
  try {
    records = read(*library);
  } catch (const std::exception& e) {
    AM_STD::debugPrintf(failure, e.what());
    return {};
  }
  orderPresetRecords(records);
  return makePresetListItems(std::move(records), &folder, {});
}

const std::vector<std::string>& PresetFolder::extraActionLabels() const {
  // Static, because the caller receives a reference that must outlive the call.
  static const std::vector<std::string> kNone;
  return kNone;
}

std::vector<PresetListItem> PresetFolder::presets(const PresetFolderQuery& query) {
  (void)query;
  return {};
}

// Built on the virtual presets(), so a kind that overrides presets alone gets matching paths in
// the same order.
std::vector<fs::path> PresetFolder::presetPaths(const PresetFolderQuery& query) {
  std::vector<fs::path> paths;
  for (const PresetListItem& item : presets(query)) paths.push_back(item.fullPath());
  return paths;
}

// Makes the whole list just to see whether it is empty. A kind with a cheaper test can override
// it, as PresetFSFolder does.
bool PresetFolder::hasPresets(const PresetFolderQuery& query) { return !presets(query).empty(); }

// A folder without children answers false here, so a branch counts as filled when some kind in it
// overrides this, as file folders do.
bool PresetFolder::hasContent() const {
  return std::any_of(mChildren.begin(), mChildren.end(),
                     [](const auto& child) { return child->hasContent(); });
}

PresetFolder* PresetFolder::addChild(std::unique_ptr<PresetFolder> child) {
  return addChildWithFlag(std::move(child), true);
}

// The child must not be null, since it is used right after the push. makeTagGroupFolder can return
// null, so its callers test the result before hanging it.
PresetFolder* PresetFolder::addChildWithFlag(std::unique_ptr<PresetFolder> child, bool flag) {
  PresetFolder* added = child.get();
  mChildren.push_back(std::move(child));
  added->setParent(this, flag);
  return added;
}

// The child's whole branch is destroyed with it, so pointers into that branch end here. A pointer
// that is no direct child changes nothing.
void PresetFolder::removeChild(PresetFolder* child) {
  auto found = std::find_if(mChildren.begin(), mChildren.end(),
                            [child](const auto& owned) { return owned.get() == child; });
  if (found != mChildren.end()) mChildren.erase(found);
}

// Looks for a root from this folder upwards. While a branch is still being built there is none,
// and path and depth keep their old values; hanging the top of the branch below a root then
// attaches the whole of it in one go. "Tags" is made this way in appendLibraryFolders.
void PresetFolder::setParent(PresetFolder* parent, bool flag) {
  (void)flag;
  mParent = parent;
  for (const PresetFolder* folder = this; folder; folder = folder->mParent) {
    if (folder->isRoot()) {
      attachToTree();
      return;
    }
  }
}

void PresetFolder::attachToTree() {
  setTreePath(buildTreePath());
  // Must be set before the children are attached, because each child adds one to its parent's
  // depth. The root stays at 0 and its children get 1.
  mDepth = mParent ? mParent->mDepth + 1 : 0;
  for (auto& child : mChildren) child->attachToTree();
}

fs::path PresetFolder::buildTreePath() const {
  // The root's path is its name, "\"; below it names are joined with one backslash each.
  std::vector<std::string> names;
  const PresetFolder* top = this;
  // Collects the names from the bottom up and leaves out the topmost one, which serves as the
  // start of the path. For "Bass" in "Local" the list is "Bass", "Local", and the reversal below
  // puts "Local" first.
  for (; top->mParent; top = top->mParent) names.push_back(top->mName);
  std::reverse(names.begin(), names.end());
  // A folder without a parent is its own top and gets its bare name. The root's constructor relies
  // on this to get its path.
  if (top == this) return AM_Presets::widePath(mName);
  return AM_Presets::appendToDatabasePath(AM_Presets::widePath(top->mName), names);
}

// From depth 3, asking for 1 climbs two steps. A depth at or above the folder's own gives the
// folder itself, and a negative one ends at the topmost folder.
PresetFolder* PresetFolder::ancestorAtDepth(int depth) {
  PresetFolder* folder = this;
  while (folder->mDepth > depth && folder->mParent) folder = folder->mParent;
  return folder;
}

// Neither the folder's own expansion nor the root's plays a part, so the folders directly below
// the root are visible in any case.
bool PresetFolder::isVisible() const {
  for (const PresetFolder* folder = mParent; folder; folder = folder->mParent) {
    if (folder->isRoot()) return true;
    if (!folder->isExpanded()) return false;
  }
  return true;
}

namespace {

// The position of the folder among its parent's children.
std::size_t indexInParent(const PresetFolder& folder) {
  const auto& siblings = folder.parent()->children();
  for (std::size_t index = 0; index < siblings.size(); ++index)
    if (siblings[index].get() == &folder) return index;
  // Stands for "not found". Both callers compare the index with the number of children before they
  // use it.
  return siblings.size();
}

}  // namespace

// Goes down first, then to the next sibling, then to the next sibling of the nearest ancestor that
// has one. With A (expanded, holding A1 and A2) followed by B, the steps are A, A1, A2, B, and
// after B null.
PresetFolder* PresetFolder::nextInTree(bool all) {
  if (!mChildren.empty() && (isExpanded() || all)) return mChildren.front().get();
  for (PresetFolder* folder = this; folder->mParent; folder = folder->mParent) {
    const auto& siblings = folder->mParent->mChildren;
    const std::size_t index = indexInParent(*folder);
    if (index + 1 < siblings.size()) return siblings[index + 1].get();
  }
  return nullptr;
}

// The reverse of nextInTree. The root is no row, so its first child has no predecessor and gives
// null.
PresetFolder* PresetFolder::previousInTree(bool all) {
  if (!mParent) return nullptr;
  const std::size_t index = indexInParent(*this);
  if (index == 0 || index >= mParent->mChildren.size())
    return mParent->isRoot() ? nullptr : mParent;
  PresetFolder* folder = mParent->mChildren[index - 1].get();
  // The row just above is the last one shown in the previous sibling's branch, so the walk follows
  // the last children down as far as they are open.
  while (!folder->mChildren.empty() && (all || folder->isExpanded()))
    folder = folder->mChildren.back().get();
  return folder;
}

// The folder itself is not counted and its own expansion is ignored. Two children, the first
// expanded with three leaves, give 2 + 3 = 5 rows.
std::size_t PresetFolder::rowCount(bool all) const {
  std::size_t rows = 0;
  for (const auto& child : mChildren) {
    rows += 1;
    if (all || child->isExpanded()) rows += child->rowCount(all);
  }
  return rows;
}

PresetFolder* PresetFolder::findFolderByName(std::string_view name, bool fileFoldersOnly) {
  return findFolderIf(*this, [&](const PresetFolder& folder) {
    return folder.name() == name &&
           (!fileFoldersOnly || dynamic_cast<const PresetFileFolder*>(&folder));
  });
}

// Tree paths are filled in when a branch is hung below a root, so this finds folders of an
// attached tree.
PresetFolder* PresetFolder::findFolderByTreePath(const fs::path& treePath, bool fileFoldersOnly) {
  return findFolderIf(*this, [&](const PresetFolder& folder) {
    return AM_Presets::sameDatabasePath(folder.treePath(), treePath) &&
           (!fileFoldersOnly || dynamic_cast<const PresetFileFolder*>(&folder));
  });
}

// Virtual folders have no directory and are passed over, though their children are still searched.
PresetFolder* PresetFolder::findFolderByDirectory(const fs::path& directory) {
  return findFolderIf(*this, [&](const PresetFolder& folder) {
    const auto* fileFolder = dynamic_cast<const PresetFileFolder*>(&folder);
    return fileFolder && AM_Presets::sameFileSystemPath(fileFolder->fileSystemPath(), directory);
  });
}

void PresetFolder::printTree() const {
  printNode();
  for (const auto& child : mChildren) child->printTree();
}

void PresetFolder::printNode() const { AM_STD::debugPrintf("%d - %s", mDepth, mName.c_str()); }

// ---- PresetFolderWithCountInName

std::string PresetFolderWithCountInName::displayName() const {
  // The text is made on first use and kept until updateCount or invalidateCount clears it. Setting
  // countUnknown directly would leave the old text showing.
  if (mNameWithCount.empty())
    mNameWithCount = baseName() + (countUnknown ? std::string(" (*)")
                                                : " (" + std::to_string(mPresetCountCache) + ")");
  return mNameWithCount;
}

// Goes by the last count even when that is out of date. A folder not yet counted holds 0 here,
// which is why PresetTagFolder::listsChild tests countUnknown first.
bool PresetFolderWithCountInName::hasContent() const {
  return mPresetCountCache != 0 || PresetFolder::hasContent();
}

// A query that failed and was answered with 0 counts as a known 0, so the name shows "(0)" until
// the next invalidation.
void PresetFolderWithCountInName::updateCount(const PresetFolderQuery& query) {
  countUnknown = false;
  mPresetCountCache = std::int64_t(presetCount(query));
  mNameWithCount.clear();
}

// The old number is kept on purpose of hasContent, which goes on answering by it while the name
// shows "(*)".
void PresetFolderWithCountInName::invalidateCount() {
  countUnknown = true;
  mNameWithCount.clear();
}

// Attaching a branch reaches its folders one after another through this virtual call, so hanging a
// parent makes the counts of the recounted folders below it unknown as well.
void PresetRecountedFolder::attachToTree() {
  PresetFolderWithCountInName::attachToTree();
  invalidateCount();
}

// ---- The root

PresetRootFolder::PresetRootFolder(PresetListController* owner)
    : PresetFolder("\\"), mOwner(owner) {
  // Done here because attachToTree does nothing for the root.
  setTreePath(buildTreePath());
}

PresetFileFolder::PresetFileFolder(std::string name, const fs::path& fileSystemPath)
    : PresetFolder(std::move(name)), mPath(fileSystemPath) {
  std::string text = AM_Presets::narrowPath(mPath);
  // Takes off one separator at most: "/Presets/" becomes "/Presets". A path of a single character
  // is left alone, so "/" stays the file-system root.
  if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) {
    text.pop_back();
    mPath = AM_Presets::widePath(text);
  }
}

std::string PresetFileFolder::detail() const { return AM_Presets::narrowPath(mPath); }

// The name is read from list before list is moved into mList. The action labels must therefore be
// read from mList, and mList has to stay declared ahead of mActionLabels, as members are
// initialised in the order of their declaration.
PresetSearchFolder::PresetSearchFolder(std::shared_ptr<AM_Presets::SearchList> list, bool isHistory)
    : PresetFolder(list ? list->displayName() : std::string()),
      mList(std::move(list)),
      mIsHistory(isHistory),
      mActionLabels(mList ? mList->menuEntries() : std::vector<std::string>{}) {}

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
  // The number of tags in the first group sets how many marks there are. Ten tags give the marks 1
  // to 9; mark 0 is left to the "Junk" folder, and without groups the parent stays empty.
  const int count = groups.empty() ? 0 : int(groups.front().tags.size());
  for (int mark = 1; mark < count; ++mark)
    folder->addChild(std::make_unique<PresetFavouriteFolder>(favouriteMarkName(mark), mark));
  return folder;
}

// The group is looked up by its name but shown by its display name. When asTagFolder is false,
// tagID is not used.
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
  // An unknown group gives an empty folder and not null, unlike makeTagGroupFolder, so
  // appendLibraryFolders can hang the result untested.
  if (!categories) return folder;
  for (const AM_Tags::TagGroup& group : taxonomy.groups()) {
    // Keeps the direct sub-groups of the categories group. Those without a name are skipped, since
    // a group's folder is made by looking its name up.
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

// The order of the calls is the order of the rows in the tree, since addChild appends.
void appendLibraryFolders(PresetFolder& root, const AM_Presets::Database& library,
                          bool duplicateNames) {
  root.addChild(collapsed(std::make_unique<PresetBankParentFolder>(), false));
  root.addChild(makeFavouritesFolder(library));
  root.addChild(collapsed(std::make_unique<PresetFavouriteFolder>(favouriteMarkName(0), 0), true));
  // The first group supplies the favourite marks, so "Tags" needs at least one more group to have
  // something to show.
  if (taxonomyOf(library).groups().size() >= 2) {
    auto tags = std::make_unique<PresetVirtualFolder>(
        "Tags", std::string(AM_PresetVocabulary::kTagsFolderIcon));
    tags->draggable = false;
    tags->addChild(collapsed(
        makeCategoriesFolder(library, std::string(AM_PresetVocabulary::kCategories)), false));
    // Unlike "Categories", this folder and the next are hung only when the taxonomy has their
    // group.
    if (auto features =
            makeTagGroupFolder(library, std::string(AM_PresetVocabulary::kFeatures), 0, false))
      tags->addChild(collapsed(std::move(features), false));
    if (auto character =
            makeTagGroupFolder(library, std::string(AM_PresetVocabulary::kCharacter), 0, false))
      tags->addChild(collapsed(std::move(character), true));
    auto untagged = std::make_unique<PresetUntaggedFolder>();
    untagged->draggable = false;
    tags->addChild(std::move(untagged));
    // The finished branch gets its paths and depths here. The expansion is set through the
    // returned pointer, as the tree owns the folder by now.
    root.addChild(std::move(tags))->setExpanded(false);
  }
  root.addChild(collapsed(makeAuthorFolder(), false));
  if (duplicateNames) root.addChild(makeDuplicateNamesFolder());
}

// ---- Tree walks and helpers

void forEachFolder(PresetFolder& root, const std::function<void(PresetFolder&)>& function) {
  std::vector<PresetFolder*> stack{&root};
  while (!stack.empty()) {
    PresetFolder* folder = stack.back();
    stack.pop_back();
    // The children are read after the call, so the function may replace the children of the folder
    // it is given. It must not delete that folder, nor others still waiting on the stack, such as
    // its siblings.
    function(*folder);
    for (const auto& child : folder->children()) stack.push_back(child.get());
  }
}

PresetFolder* findFolderIf(PresetFolder& folder,
                           const std::function<bool(const PresetFolder&)>& predicate) {
  for (const auto& child : folder.children())
    if (predicate(*child)) return child.get();
  // Below the direct children the search goes branch by branch and not level by level: a match
  // deep in the first child's branch wins over a shallower one in the second's.
  for (const auto& child : folder.children())
    if (PresetFolder* found = findFolderIf(*child, predicate)) return found;
  return nullptr;
}

fs::path relativeFolderPath(const PresetFolder& folder, const PresetFolder& ancestor) {
  std::vector<const PresetFolder*> chain;
  const PresetFolder* step = &folder;
  for (; step && step != &ancestor; step = step->parent()) chain.push_back(step);
  // The walk ran out of parents without meeting the ancestor. When folder and ancestor are the
  // same, the chain is empty and the result is that one name.
  if (!step) return {};
  fs::path path = AM_Presets::widePath(ancestor.name());
  for (auto below = chain.rbegin(); below != chain.rend(); ++below)
    path /= AM_Presets::widePath((*below)->name());
  return path;
}

bool hasExtension(const fs::path& path, std::string_view extension) {
  // The extension includes its dot. A file named just ".qvp" has no extension by the rules of
  // std::filesystem and does not match.
  return AM_Presets::narrowPath(path.extension()) == extension;
}

bool isModulePresetFile(const fs::path& path) { return hasExtension(path, ".qvp"); }

bool isTuningFile(const fs::path& path) { return hasExtension(path, ".tun"); }

bool pathStartsWith(const fs::path& path, const fs::path& prefix) {
  // Whole elements only: a sibling whose name merely begins with the prefix's last name is
  // not inside it.
  const AM_Presets::DatabasePathElements inner = AM_Presets::databasePathElements(path);
  const AM_Presets::DatabasePathElements outer = AM_Presets::databasePathElements(prefix);
  // The length check also protects the comparison below, which reads as many elements of the path
  // as the prefix has. A rooted path and an unrooted one do not match even when their names agree.
  if (inner.rooted != outer.rooted || outer.elements.size() > inner.elements.size()) return false;
  return std::equal(outer.elements.begin(), outer.elements.end(), inner.elements.begin());
}

// Meant for text placed between single quotes in a statement: "Bob's" becomes "Bob''s", which SQL
// reads as one quote inside the string.
std::string escapeSqlQuotes(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    escaped += c;
    if (c == '\'') escaped += '\'';
  }
  return escaped;
}

std::string metaFieldLabel(int field) {
  // The first entry is a placeholder that lets the field code serve as the index directly.
  static constexpr std::array<const char*, 8> kLabels = {"",     "Author", "Description", "Usage",
                                                         "Name", "Path",   "Tag",         "Bank"};
  return field >= 1 && field < int(kLabels.size()) ? kLabels[std::size_t(field)] : "";
}

namespace {

// Prints name() and not displayName(), so the dump does not change with the preset counts. A
// folder whose expansion was not set gets neither word.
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
