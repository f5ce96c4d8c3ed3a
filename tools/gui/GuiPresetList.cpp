/*
 * Stands in for a real preset list by tracing the editor's requests and keeping a little state
 * that a script can set. install() makes the preset manager create these lists, and each one stays
 * registered with the editor's timer from construction to destruction. setCurrentFolder() fills
 * mPresets from disk, which the index lookup and the drop code then rely on. The current preset
 * itself is kept by the AM_ViewPresetList base, and record() is the one way into the trace.
 */
#include "GuiPresetList.h"

#include <algorithm>
#include <system_error>

#include "AM_DragDrop.h"
#include "AM_PresetDatabase.h"
#include "AM_ViewPreferenceListener.h"
#include "GuiTrace.h"

namespace {

constexpr std::int32_t kSection = AM_ViewPreferenceDescription::kScopeSection;
constexpr char kNoYes[2][32] = {"NO", "YES"};

// The preset browser's descriptions, in their order.
const AM_ViewPreferenceDescription kBrowserPreferences[AM_ViewPresetList::kBrowserPreferenceCount] =
    {
        {"PresetBrowser", "ShowJunk", "NO", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "ShowEmptyFolders", "YES", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "ShowTagInspector", "NO", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "ShowPresetInspector", "NO", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "Always Save Into User Folder", "YES", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "Generational Save", "NO", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "Duplicate Names Folder", "NO", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "Scan On Startup", "NO", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "Profile Preset Scan", "NO", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "Slow Preset Scan", "NO", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "Show Folder Icons", "YES", 0, 1, kSection, kNoYes, 2},
        {"PresetBrowser", "Consolidate Library", "NO", 0, 1, kSection, kNoYes, 2},
};

}  // namespace

GuiPresetList::GuiPresetList(AM_Presets::EditorServices& editor, const std::string& moduleName,
                             int kind, GuiTrace* trace)
    : PresetListController(editor, moduleName, kind),
      AM_ViewPresetList(moduleName, kind),
      mTrace(trace) {
  editor.addTimerTask(this);
}

GuiPresetList::~GuiPresetList() {
  // The library outlives the list (it is the process's): it must not call a list that is gone.
  if (library()) library()->removeListener(this);
  // Pairs with addTimerTask() in the constructor, so that the timer does not call a destroyed
  // list.
  editor().removeTimerTask(this);
}

void GuiPresetList::install(GuiTrace* trace) {
  // With a manager of another type the cast gives null and nothing is installed. The factory
  // captures the trace as a bare pointer, so the trace must outlive the lists made with it.
  if (auto* manager = dynamic_cast<AM_PresetManagerImpl*>(&AM_PresetManager::instance()))
    manager->setListFactory([trace](AM_Presets::EditorServices& editor, const std::string&,
                                    const std::string& moduleName, const std::string&, int kind) {
      return std::unique_ptr<PresetListController>(
          new GuiPresetList(editor, moduleName, kind, trace));
    });
}

void GuiPresetList::record(const std::string& call) {
  if (mTrace) mTrace->line("list " + presetListName() + " " + call);
}

std::int32_t GuiPresetList::selectNextPreset() {
  record("selectNextPreset");
  // Stepping is only recorded: the current preset stays as it is and -1 is the answer, as in
  // selectPreviousPreset().
  return -1;
}

std::int32_t GuiPresetList::selectPreviousPreset() {
  record("selectPreviousPreset");
  return -1;
}

void GuiPresetList::refreshPresetList(bool keepPosition) {
  record(keepPosition ? "refreshPresetList 1" : "refreshPresetList 0");
}

void GuiPresetList::setCurrentPreset(const std::string& name, const std::string& extension,
                                     std::int64_t presetId) {
  AM_ViewPresetList::setCurrentPreset(name, extension, presetId);
  record("setCurrentPreset " + name + " " + extension);
}

void GuiPresetList::appendPresetBrowserPreferences(
    std::vector<const AM_ViewPreferenceDescription*>& out) {
  // Hands out pointers into the static table, so they stay valid after this list is gone and the
  // caller must not free them.
  for (const AM_ViewPreferenceDescription& description : kBrowserPreferences)
    out.push_back(&description);
}

bool GuiPresetList::timerTask() {
  std::string name, extension;
  // A pending preset is taken over here, on the timer, rather than when it is asked for. The call
  // below names the base class to pass by this class's override, so one load gives a single "load"
  // line and no "setCurrentPreset" line.
  if (takePendingPreset(name, extension)) {
    record("load " + name + " " + extension);
    AM_ViewPresetList::setCurrentPreset(name, extension, -1);
  }
  return true;
}

void GuiPresetList::setCurrentFolder(const std::filesystem::path& folder) {
  mFolder = folder;
  mPresets.clear();
  std::error_code error;
  // Only the folder's own files count, not those in subfolders, and the extension must be exactly
  // ".qvp". A folder that cannot be opened ends the loop at once and leaves the list empty.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    if (it->is_regular_file(error) && it->path().extension() == ".qvp")
      mPresets.push_back({it->path().stem().string(), it->path().string()});
  // Directory order is unspecified, so sorting gives currentPresetIndex() repeatable answers. The
  // comparison is by character code: "Zed" comes before "alpha".
  std::sort(mPresets.begin(), mPresets.end(),
            [](const FolderPreset& a, const FolderPreset& b) { return a.name < b.name; });
  record("folder " + folder.string() + " " + std::to_string(mPresets.size()));
}

void GuiPresetList::setLibrary(std::int32_t status, const std::string& identity) {
  mStatus = status;
  mIdentity = identity;
}

std::int32_t GuiPresetList::currentPresetIndex() const {
  const std::string current = currentPresetName();
  // Matches by name without extension: with A, B and C in the folder and B current, the index is
  // 1. A current preset from elsewhere with no namesake here gives -1.
  for (std::size_t i = 0; i < mPresets.size(); ++i)
    if (mPresets[i].name == current) return std::int32_t(i);
  return -1;
}

bool GuiPresetList::loadPresetFromPath(const std::string& path) {
  record("loadPresetFromPath " + path);
  const std::filesystem::path file(path);
  std::error_code error;
  // The request is traced before this check, so a missing file leaves a trace line too. The file's
  // contents are not read; only its name and extension become current.
  if (!std::filesystem::is_regular_file(file, error)) return false;
  AM_ViewPresetList::setCurrentPreset(file.stem().string(), file.extension().string(), -1);
  return true;
}

bool GuiPresetList::checkDroppedPresetFiles(const std::vector<std::filesystem::path>& files) {
  std::error_code error;
  // One entry that is not a regular file rejects the whole drop, and so does an empty list.
  // Extensions are not looked at.
  for (const std::filesystem::path& file : files)
    if (!std::filesystem::is_regular_file(file, error)) return false;
  return !files.empty();
}

bool GuiPresetList::dropIntoCurrentFolder(AM_DragDrop::Session& session,
                                          const std::vector<std::filesystem::path>& files) {
  if (mFolder.empty()) return false;
  std::vector<std::filesystem::path> copies;
  for (const std::filesystem::path& file : files) {
    std::filesystem::path target = mFolder / file.filename();
    std::error_code error;
    // Numbers are added to the dropped file's own stem, so they do not pile up: with "Fat One.qvp"
    // and "Fat One 2.qvp" present, the next is "Fat One 3.qvp". Two dropped files of the same name
    // get separate targets too, as the first copy exists by then.
    for (int n = 2; std::filesystem::exists(target, error); ++n)
      target =
          mFolder / (file.stem().string() + " " + std::to_string(n) + file.extension().string());
    if (!std::filesystem::copy_file(file, target, error)) return false;
    record("copied " + file.string() + " to " + target.string());
    copies.push_back(target);
  }
  // The session learns the copies' final names, which may differ from the dropped ones, once all
  // files are copied. Reading the folder again then brings new presets into mPresets.
  session.setUserData("ResultingPaths", copies);
  setCurrentFolder(mFolder);
  return true;
}
