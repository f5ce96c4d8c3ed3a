// The author and bank folders: the parents' value folders from the library's distinct values
// below the current directory, and each value folder's presets.
#include <algorithm>
#include <utility>

#include "AM_Dialog.h"
#include "AM_PresetBrowserQueries.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_PresetManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAuthorField = 1;

bool isAuthor(int field) { return field == kAuthorField; }

// The column of the field, and the condition with the value bound.
const char* valueColumn(int field) { return isAuthor(field) ? "p.author" : "p.bank"; }
const char* valueCondition(int field) { return isAuthor(field) ? "p.author=?" : "p.bank=?"; }

std::string noValueName(int field) { return isAuthor(field) ? "[no Author]" : "[no Bank]"; }

// The presets at or below the directory, its elements matched whole and its GLOB characters
// taken literally ("Bass" takes neither "Bass 2" nor what its brackets or stars would match as
// a pattern). "+" keeps SQLite off the path index: for a directory that holds most of the
// library, looking up every row through it took three to four times as long as one table scan.
std::string belowDirectory(const fs::path& directory) {
  return makePathGlobFilter(directory, "+p.path");
}

// The folder's value bound to the condition, within the query's directory.
std::string valueWithin(int field, const PresetFolderQuery& query) {
  std::string condition = valueCondition(field);
  if (query.directoryFilter) condition += " AND " + belowDirectory(*query.directoryFilter);
  return condition;
}

// The directory the list confines its virtual folders to; none without an owning list.
std::optional<fs::path> currentDirectoryOf(const PresetFolder& folder) {
  const PresetListController* owner = folder.ownerList();
  return owner ? owner->folderQuery().directoryFilter : std::nullopt;
}

}  // namespace

std::vector<std::unique_ptr<PresetFolder>> PresetFolder::takeChildren() {
  std::vector<std::unique_ptr<PresetFolder>> taken = std::move(mChildren);
  mChildren.clear();
  return taken;
}

bool isValidMetaName(const std::string& text) {
  if (text.find_first_of("/\\") == std::string::npos) return true;
  AM_STD::runDialog("Invalid Characters", "Name can't include / or \\ characters.", {"OK"}, 0);
  return false;
}

// ---- The parents

PresetMetaParentFolder::PresetMetaParentFolder(std::string name, int metaField)
    : PresetFolder(std::move(name)), mMetaField(metaField) {
  draggable = false;
}

std::string PresetMetaParentFolder::iconName() const {
  return isAuthor(mMetaField) ? "BrowserIcon-AuthorFolder" : "BrowserIcon-BankFolder";
}

std::string PresetMetaParentFolder::newValueLabel() const {
  return isAuthor(mMetaField) ? "New Author..." : "New Bank...";
}

void PresetMetaParentFolder::attachToTree() {
  PresetFolder::attachToTree();
  rebuildChildren();
}

void PresetMetaParentFolder::onMetaDataChanged(int field) {
  if (field == mMetaField) rebuildChildren();
}

void PresetMetaParentFolder::onCurrentFolderChanged() {
  countUnknown = true;
  rebuildChildren();
}

void PresetMetaParentFolder::rebuildChildren() {
  AM_Presets::Database* library = usableLibraryOf(*this);
  if (!library) return;
  const std::optional<fs::path> directory = currentDirectoryOf(*this);
  const std::string column = valueColumn(mMetaField);
  std::string sql = "SELECT DISTINCT " + column + " FROM presets p WHERE " + column + " <> ''";
  if (directory) sql += " AND " + belowDirectory(*directory);
  sql += " ORDER BY " + column + " COLLATE NOCASE;";
  std::vector<std::string> values = library->impl().queryStrings(sql);
  values.emplace_back();

  std::vector<std::unique_ptr<PresetFolder>> old = takeChildren();
  for (std::string& value : values) {
    auto reused = std::find_if(old.begin(), old.end(), [&](const auto& child) {
      const auto* folder = dynamic_cast<const PresetMetaDataFolder*>(child.get());
      return folder && folder->value() == value && folder->metaField() == mMetaField;
    });
    if (reused != old.end()) {
      addChild(std::move(*reused));
      old.erase(reused);
    } else {
      addChild(std::make_unique<PresetMetaDataFolder>(mMetaField, std::move(value)));
    }
  }
}

// ---- The value folders

PresetMetaDataFolder::PresetMetaDataFolder(int metaField, std::string value)
    : PresetRecountedFolder(value.empty() ? noValueName(metaField) : value),
      mMetaField(metaField),
      mValue(std::move(value)) {}

std::string PresetMetaDataFolder::detail() const {
  return std::string(isAuthor(mMetaField) ? "author" : "bank") + "=" + mValue;
}

std::string PresetMetaDataFolder::dropLabel() const {
  if (isAuthor(mMetaField)) return isNoValueFolder() ? "Remove Author" : "Change Author To %1";
  return isNoValueFolder() ? "Remove Bank" : "Change Bank To %1";
}

std::string PresetMetaDataFolder::iconName() const {
  if (isNoValueFolder()) return "BrowserIcon-UntaggedFolder";
  return parent() ? parent()->iconName() : std::string();
}

std::optional<std::string> PresetMetaDataFolder::deleteActionLabel() const {
  if (isNoValueFolder()) return std::nullopt;
  return isAuthor(mMetaField) ? "Remove Author from Presets" : "Remove Presets from Bank";
}

std::uint64_t PresetMetaDataFolder::presetCount(const PresetFolderQuery& query) const {
  AM_Presets::Database* library = usableLibraryOf(*this);
  if (!library) return 0;
  const std::int32_t count = library->impl().queryIntBound(
      makeFilteredPresetCountQuery(valueWithin(mMetaField, query), query.showJunk, std::nullopt),
      {mValue});
  return count > 0 ? std::uint64_t(count) : 0;
}

std::vector<PresetListItem> PresetMetaDataFolder::presets(const PresetFolderQuery& query) {
  AM_Presets::Database* library = usableLibraryOf(*this);
  if (!library) return {};
  AM_Presets::PresetList records = library->impl().queryPresetListBound(
      makeFilteredPresetListQuery(valueWithin(mMetaField, query), query.showJunk, std::nullopt),
      {mValue}, nullptr);
  orderPresetRecords(records);
  return makePresetListItems(std::move(records), this, {});
}

void PresetMetaDataFolder::attachToTree() {
  // Hung back under its own parent by a rebuild, the folder keeps its count (so not the
  // recounted base's attachToTree, which always forgets it).
  const fs::path before = treePath();
  PresetFolderWithCountInName::attachToTree();
  if (treePath() != before) invalidateCount();
}

void PresetMetaDataFolder::rename(const std::string& newName) {
  if (!canRename()) return;
  if (PresetListController* owner = ownerList()) owner->renameFolder(*this, newName);
}

void PresetMetaDataFolder::performAction(const std::string& label) {
  if (!canDelete() || label != deleteActionLabel()) return;
  if (PresetListController* owner = ownerList()) owner->deleteFolder(*this, false);
}
