// The list controller on a real preset library (an SQLite file, real preset files, the scan
// thread) inside a real editor, with other processes changing the library: the folder tree
// follows the library and keeps its open folders, the user's marks survive rescans and folder
// renames, and a focus poll notices another process's change but not while a scan runs.
#include <filesystem>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_ChildProcess.h"
#include "AM_RootView.h"
#include "EditorBench.h"
#include "ModulePresetList.h"

namespace module_preset_list_library_test_cpp {
namespace {

namespace fs = std::filesystem;

// The view messages the list broadcasts, as "code argument".
class Heard : public AM_Object {
 public:
  void receive(AM_Object*, std::int32_t code, std::int32_t argument, void*) override {
    lines.push_back(std::to_string(code) + " " + std::to_string(argument));
  }
  bool has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::vector<std::string> lines;
};

// The names of a folder's sub-folders, "/"-joined with their own, depth first.
std::vector<std::string> folderNames(const PresetFolder& folder, const std::string& prefix = "") {
  std::vector<std::string> names;
  for (const auto& child : folder.children()) {
    names.push_back(prefix + child->name());
    for (const std::string& below : folderNames(*child, prefix + child->name() + "/"))
      names.push_back(below);
  }
  return names;
}

class LibraryListTest : public trx_test::LibraryTest {
 protected:
  LibraryListTest() {
    for (const char* file : {"Pads/Soft.qvp", "Pads/Warm.qvp", "Bass/Deep.qvp"})
      writePreset(local() / file, "Author:\n'Someone'\n");
    setUpLibrary(true);
    heard.setHost(bench.rootView()->host());
  }
  ~LibraryListTest() override {
    heard.setHost(nullptr);
    lists.clear();
  }

  // A main list with the two domain folders, listening to the library (which tells it the
  // status at once).
  ModulePresetList& attachList() {
    auto list =
        std::make_unique<ModulePresetList>(*bench.viewMan, "Trommelux", "Presets", "main", 0);
    PresetFolder& root = list->createRootFolder();
    root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
    root.addChild(std::make_unique<PresetDBFolder>("User", user()));
    list->setLibrary(mLibrary);
    mLibrary->addListener(list.get(), *bench.viewMan);
    lists.push_back(std::move(list));
    return *lists.back();
  }
  PresetFolder* folder(ModulePresetList& list, const std::string& treePath) {
    return list.rootFolder()->findFolderByTreePath(AM_Presets::widePath(treePath), false);
  }
  // The mark of the preset file as the database holds it ("-1": none, "gone": no such preset).
  std::string markOf(const fs::path& file) {
    const std::optional<std::int64_t> id = library().presetIDForFile(file);
    if (!id) return "gone";
    const std::optional<std::int32_t> mark = library().tagsInRange(*id);
    return std::to_string(mark.value_or(-1));
  }
  // Another process's statement on the library's database.
  void otherProcess(const std::string& sql) { mainShell(sql); }
  void rescanAndSettle(ModulePresetList& list) {
    list.rescanLibrary();
    waitForScan();
  }

  trx_test::EditorBench<> bench{{.product = "TrxBrowserLibrary", .module = "PCore"}};
  Heard heard;
  std::vector<std::unique_ptr<ModulePresetList>> lists;
};

TEST_F(LibraryListTest, TheTreeFollowsTheLibraryAndKeepsItsOpenFolders) {
  ModulePresetList& list = attachList();
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "Local/Pads", "User"}));
  EXPECT_TRUE(heard.has("120 0"));
  EXPECT_FALSE(list.treeOutOfDate());

  // A rescan shows the new folder; the ready library applies the expansion level again.
  fs::create_directories(local() / "Pads/Analog");
  writePreset(local() / "Pads/Analog/Glass.qvp", "");
  heard.lines.clear();
  rescanAndSettle(list);
  EXPECT_TRUE(heard.has("121 0") || heard.has("121 1")) << "the scan was shown";
  EXPECT_TRUE(heard.has("120 0"));
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "Local/Pads", "Local/Pads/Analog",
                                      "User"}));

  // Between scans a rebuild keeps the folders the user opened and closed.
  folder(list, "\\Local\\Pads")->setExpanded(true);
  folder(list, "\\Local\\Bass")->setExpanded(false);
  fs::create_directories(local() / "Bass/Reese");
  ASSERT_TRUE(library().rebuildFolderCache());
  list.updateFolderList();
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "Local/Bass/Reese", "Local/Pads",
                                      "Local/Pads/Analog", "User"}));
  EXPECT_TRUE(folder(list, "\\Local\\Pads")->isExpanded());
  EXPECT_FALSE(folder(list, "\\Local\\Bass")->isExpanded());
}

TEST_F(LibraryListTest, MarksSurviveRescansAndARenamedFolder) {
  ModulePresetList& list = attachList();
  ASSERT_EQ(list.setFavouriteMarkOfFiles({local() / "Pads"}, 2), 2);
  EXPECT_EQ(markOf(local() / "Pads/Soft.qvp"), "2");

  // Another process adds a preset row meanwhile; the rescan keeps the user's marks.
  otherProcess("UPDATE main.globals SET dbcc = dbcc + 1;");
  rescanAndSettle(list);
  EXPECT_EQ(markOf(local() / "Pads/Soft.qvp"), "2");
  EXPECT_EQ(markOf(local() / "Pads/Warm.qvp"), "2");

  // The user renames the folder outside the editor (as a file manager does: one rename).
  list.selectFolder(folder(list, "\\Local\\Pads"));
  fs::rename(local() / "Pads", local() / "Pads Old");
  rescanAndSettle(list);
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "Local/Pads Old", "User"}));
  EXPECT_EQ(markOf(local() / "Pads Old/Soft.qvp"), "2");
  EXPECT_EQ(markOf(local() / "Pads Old/Warm.qvp"), "2");
  // Nothing refers to the folder that is gone.
  EXPECT_EQ(list.selectedFolder(), nullptr);
  for (const PresetListItem& item : list.items()) EXPECT_NE(item.folder(), nullptr);
}

TEST_F(LibraryListTest, AFocusPollSeesAnotherProcessesChangeButNotDuringAScan) {
  ModulePresetList& list = attachList();
  list.pollDatabaseChanges();  // nothing changed
  heard.lines.clear();
  list.pollDatabaseChanges();
  EXPECT_TRUE(heard.lines.empty());

  // A scan runs (in this or another process): the poll waits for it.
  for (int flag : {1, 2}) {
    SCOPED_TRACE(flag);
    otherProcess("UPDATE main.globals SET scan = " + std::to_string(flag) +
                 ", dbcc = dbcc + 1;");
    list.pollDatabaseChanges();
    EXPECT_TRUE(heard.lines.empty());
  }
  otherProcess("UPDATE main.globals SET scan = 0;");
  fs::create_directories(local() / "Keys");
  otherProcess("INSERT INTO main.dirCache(level, fsPath, dbPath) VALUES (2, '" +
               (local() / "Keys").string() + "', '\\Local\\Keys');");
  list.pollDatabaseChanges();
  EXPECT_TRUE(heard.has("72 0")) << "the tree was rebuilt";
  EXPECT_TRUE(heard.has("71 0"));
  EXPECT_TRUE(heard.has("70 0"));
  heard.lines.clear();
  list.pollDatabaseChanges();
  EXPECT_TRUE(heard.lines.empty()) << "a change is taken once";
}

}  // namespace
}  // namespace module_preset_list_library_test_cpp
