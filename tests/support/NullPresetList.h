#pragma once
// NullPresetList: a preset list controller that shows nothing and ignores the library's news,
// for tests that need a list (the preset manager makes one per editor list) but not what it
// shows. It leaves its library when the library closes and when it is deleted, as a real list
// does. A test list derives from it and overrides only the calls it records:
//
//   class Recording : public trx_test::NullPresetList {
//     using NullPresetList::NullPresetList;
//     void rebuildFolderTree() override { ++rebuilds; }
//     int rebuilds = 0; };
//
// Thread: [editor], as every list controller: the library calls its listeners on the editor's
// timer.
#include <string>
#include <string_view>
#include <vector>

#include "AM_PresetDatabase.h"
#include "AM_PresetManager.h"

namespace trx_test {

class NullPresetList : public PresetListController {
 public:
  using PresetListController::PresetListController;
  ~NullPresetList() override { leaveLibrary(); }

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
  void databaseClosing(AM_Presets::Database*) override { leaveLibrary(); }
  void databaseContentInstalled(AM_Presets::Database*) override {}

 protected:
  // No longer a listener of the library, nor holding it.
  void leaveLibrary() {
    if (library()) library()->removeListener(this);
    setLibrary(nullptr);
  }
};

// A NullPresetList that lets its folders' renames and deletes succeed and records them in calls:
// "rename <name> <new name>", "delete <name>" (then " gone" where the folder was gone already).
class FolderEditsList : public NullPresetList {
 public:
  using NullPresetList::NullPresetList;
  bool renameFolder(PresetFolder& folder, const std::string& newName) override {
    calls.push_back("rename " + folder.name() + " " + newName);
    return true;
  }
  bool deleteFolder(PresetFolder& folder, bool alreadyGone) override {
    calls.push_back("delete " + folder.name() + (alreadyGone ? " gone" : ""));
    return true;
  }
  std::vector<std::string> calls;
};

}  // namespace trx_test
