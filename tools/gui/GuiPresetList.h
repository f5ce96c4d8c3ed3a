#pragma once
// GuiPresetList: the preset list that trommelux-gui's preset manager makes (the editor creates
// the list "Presets" when the engine has "GFile"): a list controller without a library that
// records what the editor asks of it in the trace ("list Presets selectNextPreset") and, on the
// editor's timer, takes a pending preset ("list Presets load /Fat One .qvp"). Its twelve browser
// preference descriptions are those of the preset browser (section "PresetBrowser"), with the
// defaults a fresh library uses.
//
// The script sets what a library would hold: a current folder on disk whose preset files are the
// folder's presets (by file name), the library's status (0 until set: no library) and the
// identity text its drags name. Presets loaded by path and files dropped into the folder (copied
// there under a free name, "Fat One 2.qvp" beside "Fat One.qvp") are traced.
//
// Thread: the driver's one thread (the editor thread).
#include <filesystem>
#include <string>
#include <vector>

#include "AM_PresetManager.h"
#include "AM_TimerClient.h"
#include "AM_ViewPresetList.h"

class GuiTrace;

class GuiPresetList final : public PresetListController,
                            public AM_ViewPresetList,
                            public AM_TimerClient {
 public:
  // Registers itself with the editor's timer.
  GuiPresetList(AM_Presets::EditorServices& editor, const std::string& moduleName, int kind,
                GuiTrace* trace);
  ~GuiPresetList() override;

  // Installs the factory of these lists into the process-wide preset manager.
  static void install(GuiTrace* trace);

  std::int32_t selectNextPreset() override;
  std::int32_t selectPreviousPreset() override;
  void refreshPresetList(bool keepPosition) override;
  void setCurrentPreset(const std::string& name, const std::string& extension,
                        std::int64_t presetId) override;
  void appendPresetBrowserPreferences(
      std::vector<const AM_ViewPreferenceDescription*>& out) override;
  bool timerTask() override;

  // The current folder (its presets read now) and the library's status and identity.
  void setCurrentFolder(const std::filesystem::path& folder);
  void setLibrary(std::int32_t status, const std::string& identity);
  std::vector<FolderPreset> currentFolderPresets() const override { return mPresets; }
  std::int32_t currentPresetIndex() const override;
  bool loadPresetFromPath(const std::string& path) override;
  std::int32_t databaseState() const override { return mStatus; }
  std::string sourceIdentity() const override { return mIdentity; }
  std::filesystem::path currentFolderPath() const override { return mFolder; }
  bool checkDroppedPresetFiles(const std::vector<std::filesystem::path>& files) override;
  bool dropIntoCurrentFolder(AM_DragDrop::Session& session,
                             const std::vector<std::filesystem::path>& files) override;

  // PresetListController: no folders, no library.
  void showFolder(PresetFolder*, int) override {}
  void applyFolderExpansionLevel() override {}
  void rebuildFolderTree() override {}
  bool preference(std::string_view) const override { return false; }
  void databaseStateChanged(AM_Presets::Database*, int, bool) override {}
  void databasePresetsChanged(AM_Presets::Database*) override {}
  void databaseFolderContentsChanged(AM_Presets::Database*) override {}
  void databaseFoldersChanged(AM_Presets::Database*, bool) override {}
  void databaseTagsChanged(AM_Presets::Database*) override {}
  void databaseMetaFieldChanged(AM_Presets::Database*, int) override {}
  void databaseSearchesChanged(AM_Presets::Database*) override {}
  void databaseSearchUpdated(AM_Presets::Database*) override {}
  void databaseClosing(AM_Presets::Database*) override {}
  void databaseContentInstalled(AM_Presets::Database*) override {}

 private:
  void record(const std::string& call);

  GuiTrace* mTrace;
  std::filesystem::path mFolder;
  std::vector<FolderPreset> mPresets;
  std::int32_t mStatus = 0;
  std::string mIdentity;
};
