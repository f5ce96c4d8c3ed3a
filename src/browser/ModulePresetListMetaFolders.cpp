// The author and bank folders' drops and actions: presets and folders dropped on a value folder
// get its value (or lose theirs on the no-value folder), a value folder dropped on another one
// merges the two, a drop on a parent waits for the new value's name, and a value folder can be
// renamed (merged) or removed from its presets. Every change goes through assignMetaValue and
// mergeMetaValue, which write the library with the values bound and rewrite the meta comments.
#include <fmt/format.h>

#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFileTypes.h"
#include "ModulePresetList.h"
#include "PresetFolderTransfer.h"

namespace fs = std::filesystem;

namespace {

bool isNative(const fs::path& path) { return isNativePresetFile(path); }

const AM_Clipboard::Item* firstItem(const AM_DragDrop::Session& session, std::int32_t subtype) {
  return session.findItem(AM_Clipboard::Item::kFiles, subtype);
}

// Blank names would take the value away instead of naming one.
bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

constexpr int kAuthorField = 1;

}  // namespace

PresetFolder* ModulePresetList::draggedTreeFolder(const AM_Clipboard::Item& item) const {
  // A promised folder of this list's own tree: the folder-tree view dragging its selection.
  const auto* promised = dynamic_cast<const PresetFolderItem*>(&item);
  if (!promised || !promised->promiser || promised->promiser->ownerList() != this) return nullptr;
  return promised->promiser;
}

AM_DragDrop::Response ModulePresetList::metaFolderDropResponse(AM_DragDrop::Session& session,
                                                               PresetFolder& target) {
  const AM_DragDrop::Response refused{0, "Not Allowed", ""};
  session.effect = 0;
  const AM_Clipboard::Item* folders = firstItem(session, AM_Clipboard::kFolder);
  const AM_Clipboard::Item* presets = firstItem(session, dragDataType());
  auto answer = [&session](std::int32_t count, std::string text, std::string detail) {
    session.itemCount = count;
    const std::int32_t effect = AM_DragDrop::selectDropEffect(session, AM_DragDrop::kEffectOwnA);
    if (effect != AM_DragDrop::kEffectOwnA) return AM_DragDrop::Response{0, "Not Allowed", ""};
    return AM_DragDrop::Response{effect, std::move(text), std::move(detail)};
  };

  if (auto* parent = dynamic_cast<PresetMetaParentFolder*>(&target)) {
    const bool author = parent->metaField() == kAuthorField;
    if (folders) {
      bool allowed = false;
      if (folders->promised) {
        const PresetFolder* dragged = draggedTreeFolder(*folders);
        allowed = dragged && dragged->parent() != parent;
      } else {
        allowed = countKnownItems(folders->files, isNative) > 0;
      }
      if (!allowed) return refused;
      return answer(
          1, author ? "Assign New Author to Folder Content" : "Create New Bank with Folder Content",
          "");
    }
    if (!presets || presets->promised) return refused;
    const std::size_t count = countKnownItems(presets->files, isNative);
    if (count == 0) return refused;
    return answer(std::int32_t(count),
                  author ? "Assign New Author to Presets" : "Create New Bank with Presets", "");
  }

  auto* value = dynamic_cast<PresetMetaDataFolder*>(&target);
  if (!value) return refused;
  const std::string label = value->metaField() == kAuthorField ? "Author" : "Bank";
  if (presets) {
    if (presets->promised) return refused;
    std::size_t count = 0;
    if (!value->isNoValueFolder()) {
      count = countKnownItems(presets->files, isNative);
    } else if (AM_Presets::Database::Impl* impl = usableLibrary()) {
      // Only presets that hold a value have one to lose.
      for (const fs::path& path : presets->files)
        if (const std::optional<std::int64_t> id = impl->presetIDForFile(path))
          if (!impl->getBank(value->metaField(), *id).empty()) ++count;
    }
    if (count == 0) return refused;
    return answer(std::int32_t(count), value->dropLabel(), value->name());
  }
  if (!folders) return refused;
  if (folders->promised) {
    const PresetFolder* dragged = draggedTreeFolder(*folders);
    if (!dragged) return refused;
    const auto* from = dynamic_cast<const PresetMetaDataFolder*>(dragged);
    if (from && from->metaField() == value->metaField())
      return answer(1, fmt::format("Merge {} '{}' with '{}'", label, from->name(), value->name()),
                    "");
    return answer(1, fmt::format("Change {} to '{}'", label, value->name()), "");
  }
  const std::size_t count = countKnownItems(folders->files, isNative);
  if (count == 0) return refused;
  return answer(std::int32_t(count), fmt::format("Change {} to '{}'", label, value->name()), "");
}

bool ModulePresetList::dropOnMetaFolder(AM_DragDrop::Session& session, PresetFolder& target) {
  if (metaFolderDropResponse(session, target).kind == 0) return false;
  const AM_Clipboard::Item* folders = firstItem(session, AM_Clipboard::kFolder);
  const AM_Clipboard::Item* presets = firstItem(session, dragDataType());

  if (auto* parent = dynamic_cast<PresetMetaParentFolder*>(&target)) {
    parent->droppedPresets.clear();
    const AM_Clipboard::Item* item = folders ? folders : presets;
    if (!item) return false;
    if (!item->promised)
      parent->droppedPresets = item->files;
    else
      parent->droppedPresets = collectSelectedPresetPaths(draggedTreeFolder(*item));
    return !parent->droppedPresets.empty();
  }

  auto* value = dynamic_cast<PresetMetaDataFolder*>(&target);
  if (!value) return false;
  std::vector<fs::path> paths;
  bool merge = false;
  if (presets) {
    if (!presets->promised) paths = presets->files;
  } else if (folders && folders->promised) {
    PresetFolder* dragged = draggedTreeFolder(*folders);
    const auto* from = dynamic_cast<const PresetMetaDataFolder*>(dragged);
    merge = from && from->metaField() == value->metaField();
    paths = collectSelectedPresetPaths(dragged);
  } else if (folders) {
    paths = folders->files;
  }
  if (paths.empty()) return false;
  // The library's news rebuild the parent: the dragged folder may go, this one stays (its value
  // is still there), found again by its tree path all the same.
  const fs::path shown = value->treePath();
  const int field = value->metaField();
  const bool changed = assignMetaValue(field, paths, value->value(), true);
  if (changed && field == kAuthorField) writeMetaAuthor();
  if (changed && merge)
    if (PresetFolder* again = folderAtTreePath(shown)) showFolder(again, 1);
  return changed;
}

bool ModulePresetList::performMetaParentAction(PresetMetaParentFolder& parent,
                                               const std::string& label,
                                               const std::vector<std::string>& arguments) {
  if (label != parent.newValueLabel() || arguments.size() != 1 || isBlank(arguments[0]))
    return false;
  if (!isValidMetaName(arguments[0])) return false;
  const bool changed =
      assignMetaValue(parent.metaField(), parent.droppedPresets, arguments[0], false);
  if (changed && parent.metaField() == kAuthorField) writeMetaAuthor();
  return changed;
}

bool ModulePresetList::renameMetaValue(PresetMetaDataFolder& folder, const std::string& newName) {
  if (!folder.canRename() || isBlank(newName) || !isValidMetaName(newName)) return false;
  const int field = folder.metaField();
  const bool changed = mergeMetaValue(field, folder.value(), newName);
  if (changed && field == kAuthorField) writeMetaAuthor();
  return changed;
}

bool ModulePresetList::removeMetaValue(PresetMetaDataFolder& folder) {
  if (!folder.canDelete() || libraryStatus() != AM_Presets::kStatusReady) return false;
  // Taken before the change: the folder goes with its value.
  const int field = folder.metaField();
  const std::vector<fs::path> paths = folder.presetPaths(folderQuery());
  if (paths.empty()) return false;
  const bool changed = assignMetaValue(field, paths, "", true);
  if (changed && field == kAuthorField) writeMetaAuthor();
  return changed;
}

void ModulePresetList::writeMetaAuthor() {
  AM_Presets::Database::Impl* impl = usableLibrary();
  if (!impl || !mCurrentPresetId || !coreParameter("MetaA")) return;
  if (const std::unique_ptr<PresetMetaData> meta = impl->presetMetaData(*mCurrentPresetId))
    writeCoreText("MetaA", meta->author);
}
