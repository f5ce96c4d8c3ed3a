// Converting presets to the current patch format, bank and author edits with the meta comments
// of the ".qvp" files following, new folders, the core's meta texts of the current preset, and
// the small questions of drops and the favourites import.
//
// Every question here puts "Cancel" last: a box closed without a choice answers its last button,
// and closing a question must never merge, add or replace.
#include <deque>
#include <stdexcept>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_Dialog.h"
#include "AM_FilesystemSupport.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_MetaCommentRewrite.h"
#include "AM_PathComponent.h"
#include "AM_PresetBrowserQueries.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFileTypes.h"
#include "AM_PresetVocabulary.h"
#include "AM_Tags.h"
#include "AM_View_Interface.h"
#include "ModulePresetList.h"
#include "PresetListSettings.h"
#include "fmt/format.h"

namespace fs = std::filesystem;

namespace {

// Both numbers also go to updateBankName, setMetaField and databaseMetaFieldChanged, so they have
// to agree with the library's own field numbers. mergeMetaValue and assignMetaValue turn away any
// other kind.
constexpr int kMetaKindAuthor = 1;
constexpr int kMetaKindBank = 7;
constexpr const char* kCreateFolderError = "Create Folder Error";

// Every kind but author gives the bank condition, so a caller checks the kind first. The value is
// bound to the "?" and never pasted in, so quotes in a name can't change the query.
const char* metaValueCondition(int kind) {
  return kind == kMetaKindAuthor ? "p.author=?" : "p.bank=?";
}
const char* metaValueLabel(int kind) { return kind == kMetaKindAuthor ? "Author" : "Bank"; }

// The caption chosen, or nothing for a box closed without a choice.
std::optional<std::string> askMetaQuestion(const std::string& title, const std::string& text,
                                           const std::vector<std::string>& buttons) {
  const std::optional<std::size_t> choice = AM_STD::runDialogChoice(title, text, buttons, 0);
  // An index beyond the last button counts as no answer too, so the lookup below stays in range.
  if (!choice || *choice >= buttons.size()) return std::nullopt;
  return buttons[*choice];
}

// Whether a meta value may be taken that presets (of the folder, or of the whole library)
// already carry: yes when none does, else when the user picks the go-ahead button.
bool mayTakeMetaValue(AM_Presets::Database::Impl& impl, int kind, const std::string& value,
                      bool junk, const std::optional<fs::path>& folder, const std::string& title,
                      const std::string& text, const std::string& goAhead) {
  const std::string count = makeFilteredPresetCountQuery(metaValueCondition(kind), junk, folder);
  if (impl.queryIntBound(count, {value}) < 1) return true;
  // An empty optional never equals a string, so a closed box gives false just as "Cancel" does.
  return askMetaQuestion(title, text + "\nWhat to do?", {goAhead, "Cancel"}) == goAhead;
}

// The last element of a tree path replaced, when it equals the old value.
void followMetaFolderName(fs::path& treePath, const std::string& oldValue,
                          const std::string& newValue) {
  // The path is cut as text so that both separators count on every platform. With old value "Old"
  // and new value "New", "Banks/Old" splits into "Banks/" and "Old" and becomes "Banks/New".
  const std::string text = AM_Presets::narrowPath(treePath);
  const std::size_t cut = text.find_last_of("\\/");
  const std::string last = cut == std::string::npos ? text : text.substr(cut + 1);
  // The whole last element has to match: "Banks/Older" stays as it is for "Old", and so does a
  // path ending in a separator, whose last element is empty.
  if (last.empty() || last != oldValue) return;
  const std::string head = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
  treePath = AM_Presets::widePath(head + newValue);
}

}  // namespace

// ---- Conversion

bool ModulePresetList::convertPresets(const std::vector<const PresetListItem*>& items) {
  AM_View_Interface* vi = mViewMan.values();
  if (items.empty() || !vi) return false;
  // Only IDs are kept. Each step below looks its item up again, so the passed pointers needn't
  // outlive a change of the folder on show.
  std::vector<std::int64_t> ids;
  for (const PresetListItem* item : items)
    if (item && item->data()) ids.push_back(item->data()->id);
  if (ids.empty()) return false;
  // A copy, because mCurrentFolderPath may move on while presets are loaded and saved; find()
  // compares the two and goes back here.
  const fs::path remembered = mCurrentFolderPath;

  // The instrument's state and the main list's current preset, put back at the end.
  const std::string presets(AM_PresetVocabulary::kPresets);
  // Taken before the first load, since converting means loading each preset into the running
  // instrument.
  const std::string state = vi->getStateInfo(presets.c_str());
  // The list doing the conversion need not be the main one. When the view finds no main list, this
  // list stands in only if it carries that module name itself.
  auto* mainList = dynamic_cast<ModulePresetList*>(vi->findPresetList(presets.c_str()));
  if (!mainList && moduleName() == presets) mainList = this;
  const std::string snapshotName = mainList ? mainList->currentPresetName() : std::string();
  const std::string snapshotExtension = mainList ? mainList->currentExtension() : std::string();
  // -1 stands for "no current preset ID" and is handed back as such to setCurrentPreset at the
  // end.
  const std::int64_t snapshotId =
      mainList && mainList->currentPresetId() ? *mainList->currentPresetId() : -1;
  const std::string oldFile = readCoreText("PFile"), oldFolder = readCoreText("PFold");

  const std::int32_t format = vi->getPresetFormat();
  // This text only serves the messages at the end; the file written gets its path from
  // makeSaveTarget. Format 3, for example, shows ".nksf" for an instrument and ".nksfx" otherwise.
  std::string shownExtension;
  switch (format) {
    case 0:
      shownExtension = presetExtensionWithDot(vi->getPresetExtension());
      break;
    case 3:
      shownExtension = mViewMan.session().productIdentity().instrument ? ".nksf" : ".nksfx";
      break;
    case 45:
      shownExtension = ".repatch";
      break;
    default:
      shownExtension = ".qvp";
      break;
  }

  // The item of an ID and its folder, with the remembered folder on show again.
  struct Source {
    std::string name;
    fs::path path;
    PresetFileFolder* folder = nullptr;
  };
  // Called anew for each ID in both passes. The name and path are copies, but the folder is a
  // pointer into the tree, so a result is used up before the next call.
  auto find = [&](std::int64_t id) -> std::optional<Source> {
    // mItems holds the folder on show, so with another folder there the ID would not be found and
    // the preset would be skipped.
    if (!AM_Presets::sameDatabasePath(mCurrentFolderPath, remembered))
      showFolder(folderAtTreePath(remembered), 1);
    for (const PresetListItem& item : mItems) {
      const PresetListItem::Data* data = item.data();
      if (!data || data->id != id) continue;
      // The tree folder of the preset's own directory comes first and the item's folder is the
      // fallback. The cast turns any folder that isn't a PresetFileFolder into null, and such a
      // preset is left out.
      auto* folder = dynamic_cast<PresetFileFolder*>(
          rootFolder() ? rootFolder()->findFolderByDirectory(data->directoryPath()) : nullptr);
      if (!folder) folder = dynamic_cast<PresetFileFolder*>(item.folder());
      if (!folder) return std::nullopt;
      return Source{data->name, item.fullPath(), folder};
    }
    return std::nullopt;
  };

  // The first pass only looks: every clash is gathered before anything is loaded or written, so
  // one question covers the whole batch.
  std::vector<std::int64_t> existing;
  fs::path firstExisting;
  for (std::int64_t id : ids) {
    const std::optional<Source> source = find(id);
    if (!source) continue;
    const PresetSaveTarget target = makeSaveTarget(source->name, source->folder, format);
    // One target without a path stops the whole conversion. Nothing has been loaded yet, so there
    // is no state to put back.
    if (target.path.empty()) {
      AM_STD::runDialog("Error", "Can't access NKS directory", {"OK"}, 4);
      return false;
    }
    if (AM_STD::somethingStandsAt(target.path)) {
      if (existing.empty()) firstExisting = target.path;
      existing.push_back(id);
    }
  }
  if (!existing.empty()) {
    std::string title, text;
    if (existing.size() == 1) {
      const std::string file = AM_Presets::narrowPath(firstExisting.filename());
      title = fmt::format("{} already exists.", file);
      text = fmt::format("preset '{}' already exists at '{}'.", file,
                         AM_Presets::narrowPath(firstExisting.parent_path()));
    } else {
      title = fmt::format("{} presets already exists.", existing.size());
      text = fmt::format("{} of {} presets already exists.", existing.size(), ids.size());
    }
    text += "\nWhat to do?";
    // With 2 of 5 targets taken the box offers Replace, Skip and Cancel. With 5 of 5 taken Skip
    // would leave nothing to convert, so it is not offered.
    const bool noneLeft = existing.size() == ids.size();
    const std::vector<std::string> buttons =
        noneLeft ? std::vector<std::string>{"Replace", "Cancel"}
                 : std::vector<std::string>{"Replace", "Skip", "Cancel"};
    const std::optional<std::string> answer = askMetaQuestion(title, text, buttons);
    if (!answer || *answer == "Cancel") return false;
    // Skip drops the clashing IDs from the batch; Replace leaves the batch whole.
    if (*answer == "Skip")
      std::erase_if(ids, [&](std::int64_t id) {
        return std::find(existing.begin(), existing.end(), id) != existing.end();
      });
  }

  // IDs no longer found count in neither number. Of 4 IDs with one not found and one failing to
  // load, the log reads "converted 2 of 3".
  int handled = 0, saved = 0;
  for (std::int64_t id : ids) {
    const std::optional<Source> source = find(id);
    if (!source) continue;
    ++handled;
    bool loaded = false;
    {
      // The guard's block ends right after the load, so its loading mark is gone before savePreset
      // runs.
      LoadingGuard loading(*this);
      loaded = loadFile(source->path);
    }
    // A preset that did not load must not be saved with the state of the one before it.
    if (loaded && savePreset(source->name, true, true, source->folder)) ++saved;
  }

  // The core's texts first: the state put back last is then exactly the one taken.
  writeCoreText("PFold", oldFolder);
  writeCoreText("PFile", oldFile);
  vi->setStateInfo(state.data(), std::int32_t(state.size()), presets.c_str());
  // The main list gets back the name, extension and ID taken at the start, to match the instrument
  // state restored just above.
  if (mainList) mainList->setCurrentPreset(snapshotName, snapshotExtension, snapshotId);
  mViewMan.session().requestParameterRefresh();

  broadcast(PresetListMessage::kFolderContents, 0, moduleName().c_str());
  broadcast(PresetListMessage::kPresetsChanged, 0, moduleName().c_str());
  // Only format 3 needs the user to rescan in a host, and only when at least one file was written.
  if (format == 3 && saved > 0)
    mViewMan.session().queueMessageBox(
        "Preset Conversion",
        fmt::format("{} presets saved as {}. Please go to preferences in your NKS host and Rescan "
                    "the {} preset directory.",
                    saved, shownExtension, mViewMan.session().productIdentity().productName));
  AM_STD::debugPrintf("converted %d of %d presets to %s", saved, handled, shownExtension.c_str());
  notifyUpdatesEnd();
  if (PresetFolder* selected = selectedFolder()) selectFolder(selected);
  // True means the loop was run, even if no preset could be saved; false means it stopped before
  // the first load.
  return true;
}

// ---- Bank and author values

bool ModulePresetList::mergeMetaValue(int kind, const std::string& oldValue,
                                      const std::string& newValue) {
  // Testing the status first is what allows library() to be dereferenced below.
  if (libraryStatus() != AM_Presets::kStatusReady ||
      (kind != kMetaKindAuthor && kind != kMetaKindBank))
    return false;
  // A value merged into itself would count its own presets as a clash, so it ends here without a
  // question.
  if (oldValue == newValue) return false;
  AM_Presets::Database::Impl& impl = library()->impl();
  const bool junk = mPreferences.showJunk.value();
  // The rename reaches every preset of the library, so the question and the meta comments do.
  if (!mayTakeMetaValue(
          impl, kind, newValue, junk, std::nullopt, fmt::format("Same {}", metaValueLabel(kind)),
          fmt::format("There is already a {} named '{}'.", metaValueLabel(kind), newValue),
          "Merge"))
    return false;
  // The carriers have to be listed before the update. Afterwards no preset has the old value, and
  // the renamed ones can't be told from those that already had the new one.
  const std::string list =
      makeFilteredPresetListQuery(metaValueCondition(kind), junk, std::nullopt);
  const AM_Presets::PresetList carriers = impl.queryPresetListBound(list, {oldValue}, nullptr);
  // Despite its name this call takes the kind, so it renames authors as well as banks.
  impl.updateBankName(kind, oldValue, newValue);
  for (const auto& carrier : carriers)
    if (carrier && carrier->extension == ".qvp") rewriteMetaCommentOfPreset(carrier->id);
  // A bank or author can be an element of the tree, so the remembered paths ending in the old
  // value have to move along or they would point at a folder that is gone.
  for (fs::path* path : {&mSelectedFolderPath, &mCurrentFolderPath, &mCurrentPresetFolderPath})
    followMetaFolderName(*path, oldValue, newValue);
  // Reads the current preset's bank back from the library, so it has to come after the update.
  writeMetaBank();
  for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
    listener->databaseMetaFieldChanged(library().get(), kind);
  return true;
}

// Sets the value on the given files and folders only, where mergeMetaValue renames it across the
// library. The question likewise looks only at the selected folder, and skipQuestion leaves it
// out.
bool ModulePresetList::assignMetaValue(int kind, const std::vector<fs::path>& paths,
                                       const std::string& value, bool skipQuestion) {
  if (libraryStatus() != AM_Presets::kStatusReady ||
      (kind != kMetaKindAuthor && kind != kMetaKindBank))
    return false;
  AM_Presets::Database::Impl& impl = library()->impl();
  if (!skipQuestion &&
      !mayTakeMetaValue(impl, kind, value, mPreferences.showJunk.value(), mSelectedFolderPath,
                        fmt::format("{} Already Exists", metaValueLabel(kind)),
                        fmt::format("A {} named '{}' already exists.", metaValueLabel(kind), value),
                        "Add"))
    return false;
  // All IDs are collected before the first write, so the walk over the folders is finished when
  // files start to be rewritten.
  std::vector<std::int64_t> found;
  std::deque<fs::path> queue(paths.begin(), paths.end());
  std::error_code error;
  while (!queue.empty()) {
    // The path is moved out before pop_front, which destroys the element it came from.
    const fs::path path = std::move(queue.front());
    queue.pop_front();
    // symlink_status doesn't follow links, so a link to a directory is not walked; it then fails
    // the regular file test below and is dropped.
    if (fs::is_directory(fs::symlink_status(path, error))) {
      // The iterator goes through subfolders itself, so only files are queued, and they pass the
      // same checks as files given directly. An error ends the walk of this directory, but files
      // already queued are still handled.
      for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
           it.increment(error))
        if (!it->is_directory(error)) queue.push_back(it->path());
      error.clear();
      continue;
    }
    if (!fs::is_regular_file(path, error) || !isNativePresetFile(path)) continue;
    // Files the library doesn't know are passed over. A file given both by itself and through its
    // folder appears twice and just gets the same value again.
    if (const std::optional<std::int64_t> id = impl.presetIDForFile(path)) found.push_back(*id);
  }
  for (std::int64_t id : found) {
    // The library is written first because the rewrite reads the meta data back from it; the other
    // way round the file would keep the old value.
    impl.setMetaField(id, kind, value);
    rewriteMetaCommentOfPreset(id);
  }
  writeMetaBank();
  for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
    listener->databaseMetaFieldChanged(library().get(), kind);
  return true;
}

// ---- Meta comments

void ModulePresetList::rewriteMetaCommentOfPreset(std::int64_t presetId) {
  AM_Presets::Database::Impl* impl = usableLibrary();
  // The comment is written with the help of the taxonomy, so without one the file is left
  // untouched.
  if (!impl || !impl->taxonomyLoaded()) return;
  const std::unique_ptr<PresetListItem::Data> entry = impl->presetEntry(presetId);
  if (!entry || entry->extension != ".qvp" || entry->directoryPath().empty()) return;
  fs::path path = entry->directoryPath();
  // The extension brings its own dot and is appended as text, so a name with a dot survives: "Pad
  // 1.5" gives "Pad 1.5.qvp", where replace_extension would cut off the ".5".
  path /= AM_Presets::widePath(entry->name + entry->extension);
  if (const std::unique_ptr<PresetMetaData> meta = impl->presetMetaData(presetId))
    rewritePresetMetaComment(path, *meta, impl->taxonomy());
}

// The items already carry their path and extension, so only the meta data is fetched here, without
// the entry lookup that rewriteMetaCommentOfPreset needs.
void ModulePresetList::rewriteMetaCommentsOfItems(const std::vector<const PresetListItem*>& items) {
  AM_Presets::Database::Impl* impl = usableLibrary();
  if (!impl || !impl->taxonomyLoaded()) return;
  for (const PresetListItem* item : items)
    if (item && item->data() && item->data()->extension == ".qvp")
      if (const std::unique_ptr<PresetMetaData> meta = impl->presetMetaData(item->data()->id))
        rewritePresetMetaComment(item->fullPath(), *meta, impl->taxonomy());
}

// Starts from files instead of IDs: a path that is no native preset or has no entry in the library
// is skipped and the rest go on.
void ModulePresetList::rewriteMetaCommentsOfPaths(const std::vector<fs::path>& paths) {
  AM_Presets::Database::Impl* impl = usableLibrary();
  if (!impl || !impl->taxonomyLoaded()) return;
  for (const fs::path& path : paths) {
    if (!isNativePresetFile(path)) continue;
    if (const std::optional<std::int64_t> id = impl->presetIDForFile(path))
      if (const std::unique_ptr<PresetMetaData> meta = impl->presetMetaData(*id))
        rewritePresetMetaComment(path, *meta, impl->taxonomy());
  }
}

// ---- New folders

PresetFolder* ModulePresetList::createFolder(PresetFolder& parent, const std::string& name) {
  // "." and ".." are ruled out by name, as they would mean the parent itself or the folder above
  // it.
  if (!AM_STD::isValidFileName(name) || name == "." || name == "..") {
    mViewMan.session().queueMessageBox("Creating folder failed",
                                       "The name '" + name + "' can't be used.");
    return nullptr;
  }
  const std::string cleaned = AM_STD::sanitizeFileName(name);
  // A folder can only be made below one that exists on disk; for any other parent the result is
  // null without a message.
  const auto* onDisk = dynamic_cast<const PresetFileFolder*>(&parent);
  if (cleaned.empty() || !onDisk) return nullptr;
  const fs::path parentPath = onDisk->fileSystemPath();
  const std::optional<fs::path> path = childPathInside(parentPath, cleaned);
  if (!path || path->filename() != AM_Presets::widePath(cleaned)) {
    // The name would not stay one element of its own (a blank-only or dotted name).
    mViewMan.session().queueMessageBox("Creating folder failed",
                                       "The name '" + name + "' can't be used.");
    return nullptr;
  }
  // create_directory reports no error for a directory that already exists, so without this test
  // the old folder would pass for a new one.
  if (AM_STD::somethingStandsAt(*path)) {
    mViewMan.session().queueMessageBox(kCreateFolderError, "Folder '" + name + "' already exists.");
    return nullptr;
  }
  std::error_code error;
  fs::create_directory(*path, error);
  if (error) {
    AM_STD::debugPrintf("Error: Could not create folder: %s", error.message().c_str());
    mViewMan.session().queueMessageBox(
        kCreateFolderError,
        "Could not access directory " + AM_Presets::narrowPath(parentPath) + ".");
    return nullptr;
  }
  try {
    if (library()) library()->impl().rebuildFolderCache();
  } catch (const std::exception& e) {
    // The directory is made; the next scan enters it.
    AM_STD::debugPrintf("Error: the library could not take the folder '%s': %s",
                        AM_Presets::narrowPath(*path).c_str(), e.what());
  }
  mFolderCounts.invalidate();
  notifyDatabaseState();  // the tree is rebuilt: parent may be gone from here on
  // The new folder is looked up by path in the rebuilt tree. Null here can also mean that the
  // directory was made but the tree doesn't hold it yet.
  PresetFolder* made = rootFolder() ? rootFolder()->findFolderByDirectory(*path) : nullptr;
  if (made) showFolder(made, 1);
  return made;
}

// ---- Meta parameters

void ModulePresetList::writeMetaCategories() {
  AM_Presets::Database::Impl* impl = usableLibrary();
  // Without the core parameter there is nowhere to write, so the library isn't asked at all.
  if (!impl || !mCurrentPresetId || !coreParameter("MetaCat") || !impl->taxonomyLoaded()) return;
  const AM_Tags::Description& tags = impl->taxonomy();
  const AM_Tags::TagGroup* categories = tags.findGroup("Categories", AM_Tags::compareExact);
  const std::unique_ptr<PresetMetaData> meta = impl->presetMetaData(*mCurrentPresetId);
  if (!categories || !meta) return;
  // Categories are groups of their own below "Categories", so their tags are joined in taxonomy
  // order. If that group has ID 4 and groups 9 and 12 name 4 as parent, with tags 30, 31 and 50,
  // the list is 30, 31, 50. Deeper levels are not visited.
  std::vector<std::int64_t> ids;
  for (const AM_Tags::TagGroup& group : tags.groups()) {
    if (group.parentID != categories->groupID) continue;
    const auto it = meta->tags.find(group.groupID);
    if (it != meta->tags.end()) ids.insert(ids.end(), it->second.begin(), it->second.end());
  }
  // An empty list is written too, so a preset without categories doesn't keep the text of the one
  // before it.
  writeCoreText("MetaCat", tags.tagListText(ids));
}

namespace {

// The preset's tags of one top-level group as the meta texts show them.
std::string metaGroupTagText(const AM_Tags::Description& tags, const PresetMetaData& meta,
                             const char* groupName) {
  // Only tags held directly by this group count, without the child groups writeMetaCategories goes
  // through. A missing group or a preset without such tags gives an empty text.
  const AM_Tags::TagGroup* group = tags.findGroup(groupName, AM_Tags::compareExact);
  if (!group) return {};
  const auto it = meta.tags.find(group->groupID);
  return it == meta.tags.end() ? std::string() : tags.tagListText(it->second);
}

}  // namespace

void ModulePresetList::writeMetaFeatures() {
  AM_Presets::Database::Impl* impl = usableLibrary();
  if (!impl || !mCurrentPresetId || !coreParameter("MetaF") || !impl->taxonomyLoaded()) return;
  if (const std::unique_ptr<PresetMetaData> meta = impl->presetMetaData(*mCurrentPresetId))
    writeCoreText("MetaF", metaGroupTagText(impl->taxonomy(), *meta, "Features"));
}

void ModulePresetList::writeMetaCharacter() {
  AM_Presets::Database::Impl* impl = usableLibrary();
  if (!impl || !mCurrentPresetId || !coreParameter("MetaCha") || !impl->taxonomyLoaded()) return;
  if (const std::unique_ptr<PresetMetaData> meta = impl->presetMetaData(*mCurrentPresetId))
    writeCoreText("MetaCha", metaGroupTagText(impl->taxonomy(), *meta, "Character"));
}

// The bank is a plain field of the meta data, so unlike its siblings this one works before the
// taxonomy is loaded.
void ModulePresetList::writeMetaBank() {
  AM_Presets::Database::Impl* impl = usableLibrary();
  if (!impl || !mCurrentPresetId || !coreParameter("MetaB")) return;
  if (const std::unique_ptr<PresetMetaData> meta = impl->presetMetaData(*mCurrentPresetId))
    writeCoreText("MetaB", meta->bank);
}

void ModulePresetList::writeMetaParamForTag(std::int64_t tagId) {
  AM_Presets::Database::Impl* impl = usableLibrary();
  if (!impl || !impl->taxonomyLoaded()) return;
  const AM_Tags::Description& tags = impl->taxonomy();
  const AM_Tags::TagGroup* group = tags.groupHoldingTag(tagId);
  // Goes up one level at most: a tag from a group below "Categories" refreshes the categories
  // text, and a tag held directly by "Features" stays with that group. The parent may not be
  // found, hence the null test after this line.
  if (group && group->parentID) group = tags.findGroupID(*group->parentID);
  if (!group) return;
  if (group->name == "Categories")
    writeMetaCategories();
  else if (group->name == "Features")
    writeMetaFeatures();
  else if (group->name == "Character")
    writeMetaCharacter();
}

// ---- Drops, clipboard and favourites

std::int32_t ModulePresetList::clipboardFileType() const {
  // Only these three kinds have a clipboard number; a caller with any other kind has to expect the
  // exception.
  switch (kind()) {
    case AM_ViewPresetList::kKindMain:
      return 3;
    case AM_ViewPresetList::kKindModule:
      return 5;
    case AM_ViewPresetList::kKindTuning:
      return 6;
    default:
      throw std::runtime_error("unsupported type");
  }
}

// Counts the paths that have a place in the tree. A known folder, an accepted file in a known
// folder and a file from elsewhere give 2. Without a root the result is 0, and without a filter
// only folders count.
std::size_t ModulePresetList::countKnownItems(const std::vector<fs::path>& paths,
                                              std::function<bool(const fs::path&)> filter) const {
  PresetFolder* root = rootFolder();
  std::size_t count = 0;
  std::error_code error;
  if (root)
    for (const fs::path& path : paths) {
      if (fs::is_directory(path, error)) {
        if (root->findFolderByDirectory(path)) ++count;
      } else if (filter && filter(path) && root->findFolderByDirectory(path.parent_path())) {
        // Only the file's folder is looked up, so a file counts even if the list has no entry for
        // it.
        ++count;
      }
    }
  filter = nullptr;
  return count;
}

void ModulePresetList::importFavourites(const fs::path& file, bool clearOld, int sourceCategory,
                                        std::optional<int> targetMark) {
  if (libraryStatus() != AM_Presets::kStatusReady) return;
  AM_Presets::Database::Impl& impl = library()->impl();
  // The import below gets the source category only together with a target mark; without one both
  // are empty.
  const ProductIdentity identity = mViewMan.session().productIdentity();
  // The old marks go inside the import's transaction: a file that is refused takes none away.
  const FavouritesImportResult result = impl.importFavourites(
      file, identity.makerName, identity.productFolderName, identity.productName,
      targetMark ? std::optional<int>(sourceCategory) : std::nullopt, targetMark, clearOld);
  // A failed import is shown but doesn't return, so the listeners are told in either case.
  if (result.error)
    AM_STD::runDialog("Error during importing Favourites file", *result.error, {"OK"}, 0);
  for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
    listener->databaseTagsChanged(library().get());
  notifyUpdatesBegin();
  notifyUpdatesEnd();
}
