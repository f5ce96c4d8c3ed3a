// Category and other meta tags on presets: one tag with the group rules (paired tags, a
// sub-group's own tag), tags on the files of a drop, removing a range of tags, and the drops on
// the tag folders and on "[no Tags]". Every change needs a ready library; the library itself
// refuses an eleventh tag in the sub-groups of "Categories", and a refused preset keeps the tags
// it had. Tag IDs reach the library as bound integers.
#include <algorithm>
#include <limits>

#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFileTypes.h"
#include "ModulePresetList.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTagNotSet = "Tag could not be set.";
constexpr const char* kOneExceeded = "Preset exceeded maximum number of category tags.";
constexpr const char* kSomeExceeded = "Some presets exceeded maximum number of category tags.";
constexpr std::int64_t kFirstCategoryTagID = 10000;

// The first item of a drag that carries files of the type.
const AM_Clipboard::Item* draggedPresets(const AM_DragDrop::Session& session, std::int32_t type) {
  for (const std::unique_ptr<AM_Clipboard::Item>& item : session.items)
    if (item && item->kind == AM_Clipboard::Item::kFiles && item->subtype == type)
      return item.get();
  return nullptr;
}

// The library's ID of a native preset file; none for other files and unknown ones.
std::optional<std::int64_t> nativePresetID(AM_Presets::Database::Impl& library,
                                           const fs::path& path) {
  if (!isNativePresetFile(path)) return std::nullopt;
  return library.presetIDForFile(path);
}

// The tag IDs "Change Tag To" clears first: the range of the tag's top group, or of all the
// sub-groups of the parent of the tag's sub-group. None when no group holds the tag.
std::optional<std::pair<std::int64_t, std::int64_t>> groupRangeOf(
    const AM_Tags::Description& taxonomy, std::int64_t tagID) {
  const AM_Tags::TagGroup* group = taxonomy.groupHoldingTag(tagID);
  if (!group) return std::nullopt;
  if (!group->parentID) return std::make_pair(group->lowestTagID, group->highestTagID);
  const AM_Tags::TagGroup* parent = taxonomy.findGroupID(*group->parentID);
  if (!parent) return std::make_pair(group->lowestTagID, group->highestTagID);
  std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
  std::int64_t highest = std::numeric_limits<std::int64_t>::min();
  // A sub-group without tags has an empty range (lowest above highest) and adds nothing.
  for (const AM_Tags::TagGroup* sub : taxonomy.subGroupsOf(*parent))
    if (sub->lowestTagID <= sub->highestTagID) {
      lowest = std::min(lowest, sub->lowestTagID);
      highest = std::max(highest, sub->highestTagID);
    }
  return std::make_pair(lowest, highest);
}

}  // namespace

// ---- One preset

bool ModulePresetList::addTagToPreset(std::int64_t presetID, std::int64_t tagID, int mode) {
  if (libraryStatus() != AM_Presets::kStatusReady) return false;
  AM_Presets::Database::Impl& impl = library()->impl();
  if (!impl.addTag(presetID, tagID)) return false;
  if (mode == 0) return true;
  rewriteMetaCommentOfPreset(presetID);
  if (mode == 2) {
    writeMetaParamForTag(tagID);
    for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
      listener->databaseTagsChanged(library().get());
  }
  return true;
}

bool ModulePresetList::setCategoryTags(std::int64_t presetID, std::int64_t tagID, int mode) {
  if (libraryStatus() != AM_Presets::kStatusReady) return false;
  AM_Presets::Database::Impl& impl = library()->impl();
  const std::unique_ptr<PresetListItem::Data> entry = impl.presetEntry(presetID);
  if (!entry || entry->extension != ".qvp") return false;
  try {
    const AM_Tags::Description& taxonomy = impl.taxonomy();
    if (const AM_Tags::TagGroup* group =
            impl.taxonomyLoaded() ? taxonomy.groupHoldingTag(tagID) : nullptr) {
      if (group->mode == 1) {
        // Paired tags (an even ID and the next): one of the pair at a time.
        const std::int64_t partner = tagID % 2 != 0 ? tagID - 1 : tagID + 1;
        if (impl.hasTag(presetID, partner)) impl.removeTag(presetID, partner);
      } else if (group->parentID && taxonomy.displaysGroups()) {
        // The sub-group's own tag (its lowest) stands for the whole sub-group.
        if (tagID == group->lowestTagID)
          impl.removeTagRange(presetID, group->lowestTagID, group->highestTagID);
        else if (impl.hasTag(presetID, group->lowestTagID))
          impl.removeTag(presetID, group->lowestTagID);
      }
    }
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return false;
  }
  if (addTagToPreset(presetID, tagID, mode)) return true;
  if (mode == 2) mViewMan.session().queueMessageBox(kTagNotSet, kOneExceeded);
  return false;
}

// ---- Files

std::int32_t ModulePresetList::setCategoryTagsOfSelection(const std::vector<fs::path>& paths,
                                                          std::int64_t tagID) {
  if (!library()) return 0;
  AM_Presets::Database::Impl& impl = library()->impl();
  std::int32_t count = 0, refused = 0;
  bool current = false;
  if (libraryStatus() == AM_Presets::kStatusReady)
    for (const fs::path& path : paths) {
      const std::optional<std::int64_t> id = nativePresetID(impl, path);
      if (!id) continue;
      if (!setCategoryTags(*id, tagID, 1)) ++refused;
      ++count;
      current = current || mCurrentPresetId == id;
    }
  if (current) writeMetaParamForTag(tagID);
  for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
    listener->databaseTagsChanged(library().get());
  if (refused > 0)
    mViewMan.session().queueMessageBox(kTagNotSet, refused == 1 ? kOneExceeded : kSomeExceeded);
  return count;
}

std::int32_t ModulePresetList::removeTagRangeOfFiles(const std::vector<fs::path>& paths,
                                                     std::int64_t lowest, std::int64_t highest,
                                                     int mode) {
  if (libraryStatus() != AM_Presets::kStatusReady) return 0;
  AM_Presets::Database::Impl& impl = library()->impl();
  std::int32_t count = 0;
  bool current = false;
  for (const fs::path& path : paths) {
    const std::optional<std::int64_t> id = nativePresetID(impl, path);
    if (!id) continue;
    impl.removeTagRange(*id, lowest, highest);
    ++count;
    current = current || mCurrentPresetId == id;
  }
  if (mode == 0) return count;
  rewriteMetaCommentsOfPaths(paths);
  if (current) {
    writeMetaCategories();
    writeMetaFeatures();
    writeMetaCharacter();
  }
  for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
    listener->databaseTagsChanged(library().get());
  return count;
}

void ModulePresetList::removeFolderTagFromItems(PresetTagFolder& folder,
                                                const std::vector<const PresetListItem*>& items) {
  if (libraryStatus() != AM_Presets::kStatusReady) return;
  AM_Presets::Database::Impl& impl = library()->impl();
  const std::int64_t tagID = *folder.tagID();
  bool current = false;
  for (const PresetListItem* item : items) {
    if (!item || !item->data() || item->data()->extension != ".qvp") continue;
    impl.removeTag(item->data()->id, tagID);
    current = current || mCurrentPresetId == item->data()->id;
  }
  rewriteMetaCommentsOfItems(items);
  if (current) writeMetaParamForTag(tagID);
  for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
    listener->databaseTagsChanged(library().get());
}

// ---- Drops

AM_DragDrop::Response ModulePresetList::tagFolderDropResponse(AM_DragDrop::Session& session,
                                                              PresetTagFolder& target) {
  AM_DragDrop::Response response{0, "Not Allowed", ""};
  session.effect = 0;
  const AM_Clipboard::Item* item = draggedPresets(session, dragDataType());
  if (!item || item->promised || libraryStatus() != AM_Presets::kStatusReady) return response;
  const std::size_t dropped = countKnownItems(item->files, isNativePresetFile);
  if (dropped == 0) return response;
  AM_Presets::Database::Impl& impl = library()->impl();
  const std::int64_t tagID = *target.tagID();
  std::size_t tagged = 0;
  try {
    for (const fs::path& path : item->files)
      if (const std::optional<std::int64_t> id = impl.presetIDForFile(path);
          id && impl.hasTag(*id, tagID))
        ++tagged;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return response;
  }
  session.itemCount = 0;
  response.detail = target.fileName();
  if (dropped <= tagged) {
    AM_DragDrop::selectDropEffect(session, 0);
    response.text = dropped == 1 ? "Preset has already Tag %1" : "Presets have already Tag %1";
    return response;
  }
  session.itemCount = std::int32_t(dropped - tagged);
  // Some carry the tag already: adding is all that makes sense for them.
  const std::int32_t offered =
      tagged > 0 ? AM_DragDrop::kEffectOwnB : AM_DragDrop::kEffectOwnA | AM_DragDrop::kEffectOwnB;
  const std::int32_t effect = AM_DragDrop::selectDropEffect(session, offered);
  if (effect == AM_DragDrop::kEffectOwnA)
    response = {effect, "Change Tag To %1", target.fileName()};
  else if (effect == AM_DragDrop::kEffectOwnB)
    response = {effect, "Add Tag %1", target.fileName()};
  return response;
}

bool ModulePresetList::performTagFolderDrop(AM_DragDrop::Session& session,
                                            PresetTagFolder& target) {
  if (tagFolderDropResponse(session, target).kind == 0) return false;
  const AM_Clipboard::Item* item = draggedPresets(session, dragDataType());
  AM_Presets::Database::Impl& impl = library()->impl();
  const std::int64_t tagID = *target.tagID();
  if (session.effect == AM_DragDrop::kEffectOwnA && impl.taxonomyLoaded())
    if (const auto range = groupRangeOf(impl.taxonomy(), tagID))
      for (const fs::path& path : item->files)
        if (const std::optional<std::int64_t> id = nativePresetID(impl, path))
          impl.removeTagRange(*id, range->first, range->second);
  return setCategoryTagsOfSelection(item->files, tagID) > 0;
}

AM_DragDrop::Response ModulePresetList::untaggedFolderDropResponse(AM_DragDrop::Session& session) {
  AM_DragDrop::Response response{0, "Not Allowed", ""};
  session.effect = 0;
  const AM_Clipboard::Item* item = draggedPresets(session, dragDataType());
  if (!item || item->promised || libraryStatus() != AM_Presets::kStatusReady) return response;
  if (countKnownItems(item->files, isNativePresetFile) == 0) return response;
  AM_Presets::Database::Impl& impl = library()->impl();
  std::int32_t tagged = 0;
  for (const fs::path& path : item->files)
    if (const std::optional<std::int64_t> id = impl.presetIDForFile(path);
        id && impl.countMetaTags(*id) != 0)
      ++tagged;
  if (tagged == 0) return response;
  session.itemCount = tagged;
  if (AM_DragDrop::selectDropEffect(session, AM_DragDrop::kEffectOwnA) == AM_DragDrop::kEffectOwnA)
    response = {AM_DragDrop::kEffectOwnA, "Remove All Tags", ""};
  return response;
}

bool ModulePresetList::performUntaggedFolderDrop(AM_DragDrop::Session& session) {
  if (untaggedFolderDropResponse(session).kind == 0) return false;
  const AM_Clipboard::Item* item = draggedPresets(session, dragDataType());
  // Favourite and junk marks (below the first meta tag) stay.
  return removeTagRangeOfFiles(item->files, kFirstCategoryTagID,
                               std::numeric_limits<std::int32_t>::max(), 2) > 0;
}
