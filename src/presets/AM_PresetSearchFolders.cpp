// The search lists of the folder tree and their searches: a search-item folder per search, its
// caption, the presets the search finds, and the lists' and searches' actions ("Clear", "Save
// Search", "Delete", a new name).
#include <algorithm>
#include <string>

#include "AM_DebugLog.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_PresetManager.h"
#include "AM_SearchList.h"

namespace {

// The library of the folder's list when it may be changed (ready); null otherwise.
AM_Presets::Database* readyLibraryOf(const PresetFolder& folder) {
  const PresetListController* owner = folder.ownerList();
  if (!owner || !owner->library()) return nullptr;
  return owner->library()->impl().status() == AM_Presets::kStatusReady ? owner->library().get()
                                                                       : nullptr;
}

// Why a stored search cannot be run: refused (too long, nested too deep), or a text that does
// not read as a search (unbalanced parentheses, operators that form no condition). Such a text
// would otherwise drop its condition and find every preset.
std::optional<std::string> malformedSearch(const AM_Presets::SearchQuery& query) {
  if (std::optional<std::string> refusal = query.refusal()) return refusal;
  const std::string& text = query.searchString;
  if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; }))
    return std::nullopt;
  const std::vector<std::string> tokens = AM_Presets::tokenizeSearchText(text);
  std::vector<std::string> values;
  if (tokens.empty() || !AM_Presets::searchTextCondition(tokens, values))
    return "the search text '" + text + "' cannot be read";
  return std::nullopt;
}

enum class SearchStatement { count, list };

// The statement that counts or lists what the search finds in the library, within the folder
// the list has selected and the query's directory. Throws std::runtime_error for a malformed
// search.
AM_Presets::BoundSql searchSql(const AM_Presets::SearchQuery& search, SearchStatement kind,
                               const PresetListController* owner, AM_Presets::Database& library,
                               const PresetFolderQuery& query) {
  if (const std::optional<std::string> malformed = malformedSearch(search))
    throw std::runtime_error(*malformed);
  const auto build = kind == SearchStatement::count ? &AM_Presets::SearchQuery::countSql
                                                    : &AM_Presets::SearchQuery::listSql;
  return (search.*build)(library.impl().taxonomy(),
                         owner ? owner->selectedFolderTag() : std::nullopt, query.directoryFilter,
                         query.showJunk,
                         library.impl().searchPathAccess(search, query.directoryFilter));
}

}  // namespace

void PresetSearchFolder::rebuildChildren() {
  removeAllChildren();
  if (!mList) return;
  // The list's order: the history newest first, the saved searches by name.
  for (const std::shared_ptr<AM_Presets::SearchItem>& search : mList->items())
    if (search) addChild(std::make_unique<PresetSearchItemFolder>(search));
}

PresetSearchItemFolder::PresetSearchItemFolder(std::shared_ptr<AM_Presets::SearchItem> search)
    : PresetFolderWithCountInName(std::to_string(search->ID)),
      mSearch(std::move(search)),
      mCaption(mSearch->name) {
  draggable = false;
}

std::string PresetSearchItemFolder::baseName() const {
  return mCaption.empty() ? std::string("all presets") : mCaption;
}

void PresetSearchItemFolder::attachToTree() {
  PresetFolderWithCountInName::attachToTree();
  refresh();
}

void PresetSearchItemFolder::refresh() {
  if (mSearch->name.empty()) {
    mCaption.clear();
    if (AM_Presets::Database* library = usableLibraryOf(*this);
        library && library->impl().taxonomyLoaded())
      mCaption = mSearch->query.displayString(library->impl().taxonomy(), 1);
  }
  invalidateCount();
}

std::uint64_t PresetSearchItemFolder::presetCount(const PresetFolderQuery& query) const {
  return countFromLibrary(
      *this,
      [&](AM_Presets::Database& library) {
        if (!library.impl().taxonomyLoaded()) return 0;
        const AM_Presets::BoundSql sql =
            searchSql(mSearch->query, SearchStatement::count, ownerList(), library, query);
        return library.impl().queryIntBound(sql.text, sql.values);
      },
      "PresetSearch getPresetCount error:%s");
}

std::vector<PresetListItem> PresetSearchItemFolder::presets(const PresetFolderQuery& query) {
  return listFromLibrary(
      *this,
      [&](AM_Presets::Database& library) {
        if (!library.impl().taxonomyLoaded()) return AM_Presets::PresetList{};
        const AM_Presets::BoundSql sql =
            searchSql(mSearch->query, SearchStatement::list, ownerList(), library, query);
        return library.impl().queryPresetListBound(sql.text, sql.values, nullptr);
      },
      "PresetSearch getPresets error:%s");
}

// ---- The lists' and the searches' actions. Each of them may make the folders of the lists
// anew (the library reports that its searches changed), this one among them: what is needed
// afterwards is taken first, and no member is touched after the change.

std::string PresetSearchFolder::iconName() const {
  return mIsHistory ? "BrowserIcon-SearchFolder" : "BrowserIcon-SavedSearch";
}

std::uint64_t PresetSearchFolder::presetCount(const PresetFolderQuery& query) const {
  (void)query;
  return mList ? mList->items().size() : 0;
}

bool PresetSearchFolder::hasContent() const { return mList && !mList->items().empty(); }

void PresetSearchFolder::performAction(const std::string& label) {
  if (!mList || !readyLibraryOf(*this)) return;
  try {
    if (mList->performMenuEntry(label)) rebuildChildren();
  } catch (const std::exception& e) {
    // Nothing was deleted: the list and its folders stay.
    AM_STD::debugPrintf("sqlite error:%s", e.what());
  }
}

const PresetSearchFolder* PresetSearchItemFolder::listFolder() const {
  return dynamic_cast<const PresetSearchFolder*>(parent());
}

bool PresetSearchItemFolder::canRename() const {
  const PresetSearchFolder* list = listFolder();
  return list && !list->isHistory();
}

void PresetSearchItemFolder::rename(const std::string& newName) {
  AM_Presets::Database* library = readyLibraryOf(*this);
  const PresetSearchFolder* list = listFolder();
  if (!library || !canRename() || !list->searchList()) return;
  list->searchList()->rename(ownerList()->editor(), mSearch.get(), newName);
  library->impl().notifySearchesChanged();
}

const std::vector<std::string>& PresetSearchItemFolder::extraActionLabels() const {
  static const std::vector<std::string> kHistory{"Save Search"};
  static const std::vector<std::string> kSaved{"Delete"};
  const PresetSearchFolder* list = listFolder();
  if (!list) return PresetFolder::extraActionLabels();
  return list->isHistory() ? kHistory : kSaved;
}

void PresetSearchItemFolder::performAction(const std::string& label) {
  if (!readyLibraryOf(*this) || !listFolder() || !listFolder()->searchList()) return;
  if (label == "Save Search" && listFolder()->isHistory())
    saveSearch();
  else if (label == "Delete" && !listFolder()->isHistory())
    deleteSearch();
}

void PresetSearchItemFolder::saveSearch() {
  const std::shared_ptr<AM_Presets::SearchItem> search = mSearch;
  const std::shared_ptr<AM_Presets::SearchList> history = listFolder()->searchList();
  PresetFolder* root = ancestorAtDepth(0);
  PresetListController* owner = ownerList();
  AM_Presets::Database* library = readyLibraryOf(*this);
  const auto* savedFolder =
      dynamic_cast<const PresetSearchFolder*>(findFolderIf(*root, [](const PresetFolder& folder) {
        const auto* list = dynamic_cast<const PresetSearchFolder*>(&folder);
        return list && !list->isHistory() && list->searchList();
      }));
  if (!savedFolder) return;
  const std::shared_ptr<AM_Presets::SearchList> saved = savedFolder->searchList();
  const std::int64_t oldID = search->ID;
  // Written to the saved searches first, as a search of their own: a refused write leaves the
  // history as it was.
  auto kept = std::make_shared<AM_Presets::SearchItem>(*search);
  kept->ID = saved->nextFreeID();
  try {
    if (!saved->insert(kept)) return;
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("sqlite error:%s", e.what());
    return;
  }
  history->remove(oldID);
  library->impl().notifySearchesChanged();
  PresetFolder* moved = findFolderIf(*root, [&kept](const PresetFolder& folder) {
    const auto* item = dynamic_cast<const PresetSearchItemFolder*>(&folder);
    return item && item->searchHandle() == kept;
  });
  if (moved && owner) owner->showFolder(moved, 1);
}

void PresetSearchItemFolder::deleteSearch() {
  PresetFolder* list = parent();
  PresetListController* owner = ownerList();
  AM_Presets::Database* library = readyLibraryOf(*this);
  listFolder()->searchList()->remove(mSearch->ID);
  library->impl().notifySearchesChanged();
  // The emptied list is not shown: there is nothing in it to show.
  if (owner && !list->children().empty()) owner->showFolder(list, 1);
}
