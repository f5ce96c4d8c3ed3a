// The list controller on a real editor (view manager, view interface, the core's text
// parameters): the current preset and its extension, the folders on show and selected, the
// re-entrancy of showFolder, vanished folders and files, the expansion level from the editor's
// preferences, the library's status messages and the file-system event batches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AM_LibraryPaths.h"
#include "AM_Object.h"
#include "AM_PreferencesView.h"
#include "AM_RootView.h"
#include "BoundFolder.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "TempFolder.h"

namespace module_preset_list_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_test::BoxRecordingViewMan;

// Hears the editor's view messages as "code argument text" (texts for the codes that carry one).
class Heard : public AM_Object {
 public:
  // A kSelection message has its data left out because it is not handled as text; casting it to a
  // C string would read an object as characters. A null data pointer gives the same short line, so
  // "72 0" without a name is possible here.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    (void)sender;
    std::string line = std::to_string(code) + " " + std::to_string(argument);
    if (code != PresetListMessage::kSelection && data)
      line += " " + std::string(static_cast<const char*>(data));
    // The line is stored before the callback runs. When onMessage makes the list send more
    // messages, they land after the one that caused them, and take() keeps the order of sending.
    lines.push_back(line);
    if (onMessage) onMessage(code);
  }
  // Returns the lines heard so far and leaves the store empty. Tests call it without using the
  // result to drop messages from their own setup.
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;
  std::function<void(std::int32_t)> onMessage;
};

// A folder bound to a directory whose presets are the ".qvp" files in it, named order.
class ShelfFolder final : public trx_test::BoundFolder<ShelfFolder> {
 public:
  using BoundFolder::BoundFolder;
  const char* className() const override { return "ShelfFolder"; }
  // The query is ignored. The error_code overloads make a missing directory give an empty list
  // instead of an exception. An item's id is its 1-based place among the sorted files, so Pads
  // gives Soft 1 and Warm 2, and an id can shift when a file is added or removed.
  std::vector<PresetListItem> presets(const PresetFolderQuery&) override {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(fileSystemPath(), error), end; !error && it != end;
         it.increment(error))
      if (it->path().extension() == ".qvp") files.push_back(it->path());
    // Directory iteration has no fixed order; without the sort, neither the ids nor checks such as
    // items()[0] being "Soft" would be dependable.
    std::sort(files.begin(), files.end());
    std::vector<PresetListItem> items;
    for (std::size_t i = 0; i < files.size(); ++i)
      items.emplace_back(std::int64_t(i + 1), files[i], fs::path(), this);
    return items;
  }
};

// Indices of the three text parameters, filled by the bench's build callback. They stay -1 until
// that has run.
struct CoreParameters {
  std::int32_t file = -1, folder = -1, directory = -1;
};

class ListTest : public ::testing::Test {
 protected:
  ListTest()
      : bench({.product = "TrxBrowserList", .module = "PCore", .build = [this](auto& p, auto m) {
                 core.file = p.addParameter(m, "PFile", "preset file", k_chunkText, 0, 256, 0);
                 core.folder = p.addParameter(m, "PFold", "preset folder", k_chunkText, 0, 256, 0);
                 core.directory =
                     p.addParameter(m, "DFold", "shown folder", k_chunkText, 0, 256, 0);
               }}) {
    heard.setHost(bench.rootView()->host());
  }
  // Detaches the listener while the bench and its root view still exist. Members are destroyed
  // only after this body, so messages sent while the list is torn down no longer reach heard.
  ~ListTest() override { heard.setHost(nullptr); }

  // The main list with a tree: Local (Bass (Sub), Pads), Tags (virtual).
  ModulePresetList& makeList(const std::string& name = "Presets") {
    // The list keeps to the bench's view manager, so the bench must outlive it. Assigning here
    // also destroys a list made by an earlier call, which ends the folder pointers taken from that
    // one.
    list = std::make_unique<ModulePresetList>(*bench.viewMan, "Trommelux", name, "main", 0);
    PresetFolder& root = list->createRootFolder();
    local = root.addChild(std::make_unique<ShelfFolder>("Local", temp.root() / "Local"));
    bass = local->addChild(std::make_unique<ShelfFolder>("Bass", temp.root() / "Local/Bass"));
    sub = bass->addChild(std::make_unique<ShelfFolder>("Sub", temp.root() / "Local/Bass/Sub"));
    pads = local->addChild(std::make_unique<ShelfFolder>("Pads", temp.root() / "Local/Pads"));
    tags = root.addChild(std::make_unique<PresetVirtualFolder>("Tags"));
    // Creating the parent directories of these files makes the whole disk side of the tree: Bass,
    // Bass/Sub and Pads. The folder nodes above were bound to paths that did not need to exist
    // yet.
    for (const char* file : {"Local/Bass/Deep.qvp", "Local/Bass/Sub/Low.qvp", "Local/Pads/Soft.qvp",
                             "Local/Pads/Warm.qvp"}) {
      fs::create_directories((temp.root() / file).parent_path());
      std::ofstream(temp.root() / file) << "#AM=Trommelux\n";
    }
    // Drops what building the tree sent, so a test hears only the messages of its own calls.
    heard.take();
    return *list;
  }
  // Reads the text parameter back through the view interface as a copy. A null chunk becomes an
  // empty string, so a comparison fails cleanly instead of reading a null pointer.
  std::string text(std::int32_t index) {
    auto* chunk = static_cast<const char*>(bench.viewInterface.getParameterValuePointer(index));
    return chunk ? std::string(chunk) : std::string();
  }
  // Writes the parameter directly, past the list. Tests use it to play a restored state, or to
  // plant a marker text that shows whether the list wrote the parameter afterwards.
  void setText(std::int32_t index, const std::string& value) {
    bench.viewInterface.setStringParameter(bench.viewInterface.getParameterInfo(index, false),
                                           value.c_str());
  }
  BoxRecordingViewMan& viewMan() { return *bench.viewMan; }

  trx_test::TempFolder temp;
  // Must stay declared before bench. The build callback stores the indices here, and if it runs
  // while the bench is constructed, a later position would let the -1 initialisers overwrite them.
  CoreParameters core;
  trx_test::EditorBench<BoxRecordingViewMan> bench;
  Heard heard;
  // Declared last so that it is destroyed first, while the bench's view manager is still alive.
  std::unique_ptr<ModulePresetList> list;
  // Borrowed pointers: addChild takes ownership, so the nodes live in the list's tree. They are
  // good only for the tree makeList built; a test that creates another root works with nodes of
  // its own.
  PresetFolder *local = nullptr, *bass = nullptr, *sub = nullptr, *pads = nullptr, *tags = nullptr;
};

TEST_F(ListTest, AFreshListNamesNoPresetAndKeepsExtensionsWithTheirDot) {
  ModulePresetList& l = makeList();
  EXPECT_EQ(l.currentPresetName(), "...");
  EXPECT_EQ(l.currentExtension(), "host");
  l.broadcastPresetsChanged(false);
  EXPECT_EQ(heard.take(), (std::vector<std::string>{"70 0 Presets", "63 0 ..."}));

  const struct {
    const char* given;
    const char* kept;
  } cases[] = {{"fxp", ".fxp"}, {".fxp", ".fxp"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    l.setCurrentPreset("Deep", c.given, -1);
    EXPECT_EQ(l.currentPresetName(), "Deep");
    EXPECT_EQ(l.currentExtension(), c.kept);
  }
  // The first current preset took the revert snapshot; later ones leave it.
  ASSERT_NE(l.revertSnapshot(), nullptr);
  // Only the last case can prove this: it set an empty extension, so a snapshot taken again would
  // hold "" here instead of ".fxp" from the first case.
  EXPECT_EQ(l.revertSnapshot()->extension, ".fxp");

  // While the list loads, the echoes of its own change are ignored.
  {
    // The guard works by scope. The inner braces end the loading state before the checks below and
    // before any later call.
    ModulePresetList::LoadingGuard loading(l);
    l.setCurrentPreset("Other", "qvp", 7);
  }
  EXPECT_EQ(l.currentPresetName(), "Deep");
  // The cases above passed -1, which leaves the id empty. Had the guarded call got through, the id
  // 7 would be set here.
  EXPECT_FALSE(l.currentPresetId());
}

TEST_F(ListTest, TheCoreParametersCarryPresetAndFolders) {
  ModulePresetList& l = makeList();
  l.sendPresetNameToAudioMan(std::string("Deep"), std::string(".qvp"));
  EXPECT_EQ(text(core.file), "Deep.qvp");
  l.sendPresetNameToAudioMan(std::string("Deep"), std::string("fxp"));
  EXPECT_EQ(text(core.file), "Deep.fxp");
  l.sendFolderToAudioMan(sub);
  // A tree path starts with a backslash and joins the folder names below the root; the root itself
  // adds no name.
  EXPECT_EQ(text(core.folder), "\\Local\\Bass\\Sub");
  l.selectFolder(bass);
  EXPECT_EQ(text(core.directory), "\\Local\\Bass");

  // A restored state names a folder inside the shown one: the list shows it. A folder that
  // moved elsewhere is found by its last name.
  l.showFolder(pads, 0);
  setText(core.directory, "\\Local");
  setText(core.folder, "\\Local\\Bass\\Sub");
  l.readCurrentPresetParams();
  EXPECT_EQ(l.currentFolder(), sub);
  EXPECT_EQ(l.selectedFolder(), local);
  // No folder has this path, so only the last part, "Pads", can match.
  setText(core.folder, "\\Old Place\\Pads");
  l.readCurrentPresetParams();
  EXPECT_EQ(l.currentFolder(), pads);
}

TEST_F(ListTest, SelectingAFolderTellsOnlyRealChanges) {
  ModulePresetList& l = makeList();
  l.selectFolder(bass);
  EXPECT_EQ(l.selectedFolder(), bass);
  EXPECT_TRUE(bass->isExpanded());
  const std::vector<std::string> first = heard.take();
  // Searched for rather than compared as a whole, since selecting a folder may send other messages
  // as well.
  EXPECT_NE(std::find(first.begin(), first.end(), "72 0 Presets"), first.end());

  // Two selections that must do nothing: bass is already selected, and tags is a virtual folder.
  // The marker text shows that the parameter is not even rewritten with the same value.
  for (PresetFolder* folder : {bass, tags}) {
    SCOPED_TRACE(folder->name());
    setText(core.directory, "untouched");
    l.selectFolder(folder);
    EXPECT_TRUE(heard.take().empty());
    EXPECT_EQ(text(core.directory), "untouched");
    EXPECT_EQ(l.selectedFolder(), bass);
  }
}

TEST_F(ListTest, ShowFolderIgnoresCallsFromItsOwnNotifications) {
  ModulePresetList& l = makeList();
  int nested = 0;
  heard.onMessage = [&](std::int32_t code) {
    if (code != PresetListMessage::kFolderShown) return;
    ++nested;
    // If this call were obeyed, it would send the folder message again and run this handler once
    // more, so nested would pass 1 and sub would end up current instead of pads.
    l.showFolder(sub, 1);  // a view reacting to 116 by showing another folder
  };
  l.showFolder(pads, 1);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(l.currentFolder(), pads);
  ASSERT_EQ(l.items().size(), 2u);
  EXPECT_EQ(l.items()[0].data()->name, "Soft");

  // Showing the same folder again tells no folder change and keeps the selection that still
  // names an item.
  l.addToSelection(&l.items()[1]);
  // Without the handler, the second showFolder is judged by its own messages alone.
  heard.onMessage = nullptr;
  heard.take();
  l.showFolder(pads, 0);
  EXPECT_TRUE(heard.take().empty());
  EXPECT_TRUE(l.isSelected(&l.items()[1]));
}

TEST_F(ListTest, VanishedFilesMarkTheListStaleAndAskOnlyWhenTold) {
  ModulePresetList& l = makeList();
  const fs::path gone = temp.root() / "Local/Pads/Gone.qvp";
  const fs::path link = temp.root() / "Local/Pads/Dangling.qvp";
  // The link has a directory entry but its target does not exist, which separates "nothing there"
  // from "there but leading nowhere".
  fs::create_symlink(temp.root() / "nowhere", link);

  EXPECT_TRUE(l.checkFileExists(temp.root() / "Local/Pads/Soft.qvp", true));
  EXPECT_FALSE(l.checkFileExists(link, true));  // a link to nothing: no box, not stale
  EXPECT_FALSE(l.folderListStale());
  EXPECT_FALSE(l.checkFileExists(gone, false));
  EXPECT_TRUE(l.folderListStale());
  EXPECT_TRUE(viewMan().boxes.empty());
  EXPECT_FALSE(l.checkFileExists(gone, true));
  EXPECT_EQ(viewMan().boxes,
            (std::vector<std::string>{"Files/Folder Changed Error: File at " + gone.string() +
                                      " could not be found. Will refresh now."}));

  // A file-system folder whose directory vanished is not shown.
  fs::create_directories(temp.root() / "Disk/A");
  PresetFolder* disk =
      l.rootFolder()->addChild(std::make_unique<PresetFSFolder>("Disk", temp.root() / "Disk"));
  l.showFolder(pads, 0);
  fs::remove_all(temp.root() / "Disk");
  // Clears the stale mark left by the check of Gone.qvp. The mark found at the end can then come
  // only from showFolder(disk).
  l.updateFolderList();
  EXPECT_FALSE(l.folderListStale());
  l.showFolder(disk, 1);
  EXPECT_EQ(l.currentFolder(), pads);
  EXPECT_TRUE(l.folderListStale());
}

TEST_F(ListTest, ARebuildRereadsFileSystemFoldersInPlace) {
  ModulePresetList& l = makeList();
  for (const char* dir : {"Disk/Bass", "Disk/Pads/Analog", "Disk/Pads/Digital"})
    fs::create_directories(temp.root() / dir);
  std::ofstream(temp.root() / "Disk/Pads/Analog/Glass.qvp") << "#AM=Trommelux\n";
  // A list without a library: its "Local" is a plain file-system folder.
  auto* disk = static_cast<PresetFSFolder*>(l.createRootFolder().addChild(
      std::make_unique<PresetFSFolder>("Local", temp.root() / "Disk")));
  PresetFolder* padsNode = disk->findFolderByName("Pads", true);
  ASSERT_NE(padsNode, nullptr);
  PresetFolder* analog = padsNode->findFolderByName("Analog", true);
  ASSERT_NE(analog, nullptr);
  disk->setExpanded(true);
  padsNode->setExpanded(true);
  l.showFolder(analog, 1);
  l.selectFolder(padsNode);
  ASSERT_EQ(l.items().size(), 1u);

  // Another program adds, removes and fills folders; the list is told to read again.
  fs::remove_all(temp.root() / "Disk/Bass");
  fs::remove_all(temp.root() / "Disk/Pads/Digital");
  fs::create_directories(temp.root() / "Disk/Keys/Rhodes");
  fs::create_directories(temp.root() / "Disk/Pads/Analog/Warm");
  l.updateFolderList();

  ASSERT_EQ(l.rootFolder()->children().size(), 1u);
  // Compares node addresses, not names. Views and the list hold raw folder pointers, so a rebuild
  // that made equal new nodes would leave those pointers dangling.
  EXPECT_EQ(l.rootFolder()->firstChild(), disk) << "the top folder was not replaced";
  EXPECT_EQ(disk->findFolderByName("Pads", true), padsNode);
  EXPECT_EQ(padsNode->findFolderByName("Analog", true), analog);
  EXPECT_TRUE(disk->isExpanded());
  EXPECT_TRUE(padsNode->isExpanded());
  EXPECT_EQ(l.currentFolder(), analog);
  EXPECT_EQ(l.selectedFolder(), padsNode);
  ASSERT_EQ(l.items().size(), 1u);
  EXPECT_EQ(l.items()[0].folder(), analog);
  std::vector<std::string> names;
  // The walk includes disk itself, hence "\Local" in the result. Paths use node names, so the
  // directory "Disk" appears as "Local". Bass and Digital must be gone, and Rhodes must be found
  // two levels down.
  forEachFolder(*disk, [&](PresetFolder& folder) {
    names.push_back(AM_Presets::narrowPath(folder.treePath()));
  });
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"\\Local", "\\Local\\Keys", "\\Local\\Keys\\Rhodes",
                                             "\\Local\\Pads", "\\Local\\Pads\\Analog",
                                             "\\Local\\Pads\\Analog\\Warm"}));
}

TEST_F(ListTest, TheExpansionLevelComesFromTheEditorsPreferences) {
  AM_PreferencesView* store = bench.viewMan->getPreferencesView();
  ASSERT_NE(store, nullptr);
  ModulePresetList& l = makeList();
  EXPECT_EQ(l.folderExpansionLevel(), 1);  // missing
  const struct {
    const char* stored;
    int level;
    bool bassOpen;
  } cases[] = {{"two down", 3, true},
               {"all levels", 999, true},
               {"7", 999, true},
               {"2x", -1, false},
               {"top level only", 1, false}};
  // The order of the cases matters: bass is open after "7", so the two cases after it show that
  // applying a level also closes folders. The root counts as level 1, Local as 2 and Bass as 3, so
  // level 3 just reaches Bass. The root stays open even for -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    store->setPreference("PresetManager", "Folder Expansion Level", c.stored, 0, 1, nullptr, false,
                         true);
    EXPECT_EQ(l.folderExpansionLevel(), c.level);
    l.applyFolderExpansionLevel();
    EXPECT_TRUE(l.rootFolder()->isExpanded());
    EXPECT_EQ(bass->isExpanded(), c.bassOpen);
  }
}

TEST_F(ListTest, LibraryStatusesShowAtOnceAndASecondReadyDoesNotRebuild) {
  ModulePresetList& l = makeList();
  const struct {
    int status;
    const char* message;
  } cases[] = {{2, "121 0 Presets"}, {3, "121 1 Presets"}, {4, "121 2 Presets"},
               {5, "122 0 Presets"}, {6, "120 0 Presets"}, {1, nullptr},
               {7, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    l.databaseStateChanged(nullptr, c.status, false);
    const std::vector<std::string> lines = heard.take();
    if (c.message)
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end());
    else
      EXPECT_TRUE(lines.empty());
  }
  EXPECT_FALSE(l.treeOutOfDate());
  // Without a library nothing is counted.
  const int counting = l.folderCountState();
  // The call returns false and must leave the counting state as it was, not move it to a started
  // count.
  EXPECT_FALSE(l.updateFolderCounts(true));
  EXPECT_EQ(l.folderCountState(), counting);
  // A second ready status: no rebuild, no message (the flag would ask for 120 alone).
  l.databaseStateChanged(nullptr, 6, false);
  EXPECT_TRUE(heard.take().empty());
  l.databaseStateChanged(nullptr, 6, true);
  EXPECT_EQ(heard.take(), (std::vector<std::string>{"120 0 Presets"}));
  EXPECT_TRUE(bench.viewMan->isDatabaseReady());
}

TEST_F(ListTest, FileEventBatchesTellWhatChanged) {
  ModulePresetList& l = makeList();
  const fs::path file = temp.root() / "Local/Pads/Soft.qvp";
  const struct {
    const char* name;
    std::function<void()> events;
    bool inconclusive;
    std::vector<std::string> expected;
  } cases[] = {
      {"a preset rewritten",
       [&] { l.modified(file, AM_FilesystemObserver::kFile); },
       false,
       {"70 0 Presets"}},
      {"a preset added",
       [&] { l.created(file, AM_FilesystemObserver::kFile); },
       false,
       {"71 0 Presets", "70 0 Presets"}},
      {"lost events", [] {}, true, {"72 0 Presets", "71 0 Presets", "70 0 Presets"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes pads the current folder before each batch, since the file in the events lies in it;
    // the messages of this call are then dropped.
    l.showFolder(pads, 0);
    heard.take();
    l.beginEvents();
    // Both file cases name Soft.qvp, which is on disk all along. The kind of event decides the
    // result, not a look at the directory: created adds the 71 that modified does not send.
    c.events();
    l.endEvents(c.inconclusive);
    std::vector<std::string> lines = heard.take();
    // Keeps only the three change messages, so others sent along the way do not matter. The space
    // in each prefix stops a longer code such as 700 from passing as 70. The order of the rest is
    // still compared exactly.
    std::erase_if(lines, [](const std::string& line) {
      return !line.starts_with("70 ") && !line.starts_with("71 ") && !line.starts_with("72 ");
    });
    EXPECT_EQ(lines, c.expected);
  }
}

}  // namespace
}  // namespace module_preset_list_test_cpp
