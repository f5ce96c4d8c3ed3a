/*
 * Turns preset records into browser list entries: the caption is settled once, when an item is
 * made, and the file path is put together on request. Both constructors that take data end in
 * makeDisplayName(), and shownName() falls back to the record's name when no caption was stored.
 * makePresetListItems() builds the items first and then sorts them by that shown name. After a
 * change of name or extension through data(), makeDisplayName() must run again or the old caption
 * stays.
 */
#include "PresetListItem.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "AM_LibraryPaths.h"
#include "AM_String.h"

namespace {

const std::filesystem::path& noListItemPath() {
  // The path getters return references, so a record without a location needs an empty path that
  // outlives the call.
  static const std::filesystem::path kEmpty;
  return kEmpty;
}

}  // namespace

const std::filesystem::path& PresetListItem::Data::directoryPath() const {
  return location ? location->directoryPath : noListItemPath();
}

const std::filesystem::path& PresetListItem::Data::sourcePath() const {
  return location ? location->sourcePath : noListItemPath();
}

void PresetListItem::Data::setPaths(std::filesystem::path source, std::filesystem::path directory) {
  // Replaces the pointer, not the Location behind it, so records that shared the old one keep
  // their paths.
  location = std::make_shared<const Location>(Location{std::move(source), std::move(directory)});
}

const std::u16string& PresetListItem::Data::wideName() const {
  // The cache is not reset when name changes, so name must be final before the first call.
  if (!mWideName) mWideName = AM_STD::utf8ToWide(name);
  return *mWideName;
}

PresetListItem::PresetListItem(std::unique_ptr<Data> data, PresetFolder* folder)
    : mData(std::move(data)), mFolder(folder) {
  makeDisplayName();
}

PresetListItem::PresetListItem(std::int64_t id, const std::filesystem::path& file,
                               const std::filesystem::path& libraryPath, PresetFolder* folder)
    : mData(std::make_unique<Data>()), mFolder(folder) {
  mData->id = id;
  mData->name = AM_Presets::narrowPath(file.stem());
  mData->extension = AM_Presets::narrowPath(file.extension());
  mData->setPaths(libraryPath, file.parent_path());
  makeDisplayName();
}

PresetListItem::PresetListItem(PresetListItem&& other) noexcept
    : mData(std::move(other.mData)),
      mDisplayName(std::move(other.mDisplayName)),
      mFolder(std::exchange(other.mFolder, nullptr)) {
  // A moved-from string may still hold text; clearing it makes shownName() answer empty for an
  // item without a record.
  other.mDisplayName.clear();
}

PresetListItem& PresetListItem::operator=(PresetListItem&& other) noexcept {
  // Without this test a self-move would clear the item's own caption.
  if (this != &other) {
    mData = std::move(other.mData);
    mDisplayName = std::move(other.mDisplayName);
    other.mDisplayName.clear();
    mFolder = std::exchange(other.mFolder, nullptr);
  }
  return *this;
}

void PresetListItem::makeDisplayName() {
  struct Suffix {
    std::string_view extension;
    std::string_view suffix;
  };
  // The product's own formats show the plain name; the others say which format they are.
  static constexpr std::array<Suffix, 8> kSuffixes = {{{".qvp", ""},
                                                       {".tun", ""},
                                                       {".aupreset", " (AU)"},
                                                       {".vstpreset", " (VST3)"},
                                                       {".fxp", " (VST)"},
                                                       {".nksf", " (NKS)"},
                                                       {".nksfx", " (NKSFX)"},
                                                       {".tfx", " (TFX)"}}};
  mDisplayName.clear();
  if (!mData) return;
  for (const Suffix& entry : kSuffixes) {
    if (mData->extension != entry.extension) continue;
    // ".fxp" turns "Pad" into "Pad (VST)"; an empty suffix leaves the caption empty, which
    // shownName() reads as the plain name.
    if (!entry.suffix.empty()) mDisplayName = mData->name + std::string(entry.suffix);
    return;
  }
  mDisplayName = mData->name + mData->extension;
}

std::string PresetListItem::shownName() const {
  if (!mDisplayName.empty() || !mData) return mDisplayName;
  return mData->name;
}

std::filesystem::path PresetListItem::fullPath() const {
  if (!mData) return {};
  // The extension carries its own dot, so the two strings join directly; with an empty directory
  // the result is the bare file name.
  return mData->directoryPath() / AM_Presets::widePath(mData->name + mData->extension);
}

std::vector<PresetListItem> makePresetListItems(
    std::vector<std::unique_ptr<PresetListItem::Data>> records, PresetFolder* folder,
    const PresetNameComparator& compare) {
  std::vector<PresetListItem> items;
  items.reserve(records.size());
  for (auto& record : records) items.emplace_back(std::move(record), folder);
  if (compare)
    std::stable_sort(items.begin(), items.end(),
                     [&](const PresetListItem& a, const PresetListItem& b) {
                       // Names that compare equal keep the order of the records, because the sort
                       // is stable.
                       return compare(a.shownName(), b.shownName()) < 0;
                     });
  return items;
}
