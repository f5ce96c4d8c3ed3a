// Folders bound to a directory: what may be done with them at each depth, their listings per
// list kind, sub-folders read from disk when hung into a tree, and new sub-folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_LibraryPaths.h"
#include "AM_PresetFolders.h"
#include "EditorTestSupport.h"
#include "NullPresetList.h"
#include "TempFolder.h"

namespace preset_file_folder_test_cpp {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// A list that records what its folders ask of it.
class RecordingList final : public trx_test::FolderEditsList {
 public:
  // The kind decides which files the folders of this list take. The tests pass 0, 1, 2 and 4.
  RecordingList(AM_Presets::EditorServices& editor, int kind)
      : FolderEditsList(editor, "Presets", kind) {}
  // The base class gives the answer, which is passed on unchanged. Only a miss that the caller
  // wants reported is noted, so a silent check or a check on an existing path leaves no entry in
  // calls.
  bool checkFileExists(const fs::path& path, bool report) override {
    const bool there = PresetListController::checkFileExists(path, report);
    if (!there && report) calls.push_back("missing " + path.filename().string());
    return there;
  }
};

// Keeps the order of the listing and does not sort, so comparing the result checks the order as
// well as the names.
Texts shownNames(const std::vector<PresetListItem>& items) {
  Texts names;
  for (const PresetListItem& item : items) names.push_back(item.shownName());
  return names;
}

// Direct children only, in the order the folder holds them; deeper levels need a search by name.
Texts childNames(const PresetFolder& folder) {
  Texts names;
  for (const auto& child : folder.children()) names.push_back(child->name());
  return names;
}

// The lists in the tests hold a reference to editor. They are locals of the test bodies and so are
// destroyed before the fixture's members.
class PresetFileFolderTest : public testing::Test {
 protected:
  // Sub-folders are read while addChild runs, so a test must create its directories before calling
  // this. The tree takes ownership of the folder, and the cast relies on addChild returning the
  // very folder it was given. The name in the tree is "Local" whatever the directory is called.
  PresetFSFolder& hang(RecordingList& list, const fs::path& directory) {
    PresetFolder& root = list.createRootFolder();
    return static_cast<PresetFSFolder&>(
        *root.addChild(std::make_unique<PresetFSFolder>("Local", directory)));
  }

  trx_test::TempFolder temp{"file-folder"};
  trx_test::FakeEditor editor;
};

TEST_F(PresetFileFolderTest, ListsTheFilesItsListKindTakes) {
  for (const char* name :
       {"Pad.qvp", "Pad.fxp", "Scale.tun", "PAD.QVP", "Lead.vstpreset", ".hidden.qvp", "notes.txt"})
    trx_test::writeFile(temp / name, "x");
  fs::create_directories(temp / "Folder.qvp");  // a directory is no preset
  // Kind 2 takes .qvp alone and kind 4 .tun alone, while 0 and 1 add the host formats, marked by a
  // suffix on the shown name. A leading dot does not hide a preset. PAD.QVP gives no entry of its
  // own, and notes.txt is in no listing.
  const struct {
    int kind;
    Texts shown;
  } cases[] = {
      {0, {".hidden", "Lead (VST3)", "Pad", "Pad (VST)"}},
      {1, {".hidden", "Lead (VST3)", "Pad", "Pad (VST)"}},
      {2, {".hidden", "Pad"}},
      {4, {"Scale"}},
  };
  for (const auto& c : cases) {
    RecordingList list(editor, c.kind);
    PresetFSFolder& folder = hang(list, temp.root());
    EXPECT_EQ(shownNames(folder.presets({})), c.shown) << "kind " << c.kind;
    // The count must agree with the listing, so a change to the file filter has to reach both.
    EXPECT_EQ(folder.presetCount({}), c.shown.size()) << "kind " << c.kind;
    EXPECT_TRUE(folder.hasPresets({}));
    EXPECT_EQ(folder.children().size(), 1u) << "Folder.qvp is a sub-folder";
    for (const PresetListItem& item : folder.presets({})) {
      EXPECT_EQ(item.folder(), &folder);
      // The source path of an item is the folder's path in the tree, not its directory on disk.
      EXPECT_EQ(item.data()->sourcePath(), folder.treePath());
      EXPECT_EQ(item.data()->mark, -1);
    }
  }
}

TEST_F(PresetFileFolderTest, ListingIsInNaturalOrderWithIdsInReadOrder) {
  // Numbers compare by value and case is ignored: "pad 1" comes before "Pad 1a", then 2 before 10,
  // where a plain text sort would put "Pad 10" before "Pad 2".
  for (const char* name : {"Pad 10.qvp", "Pad 2.qvp", "pad 1.qvp", "Bass.qvp", "Pad 1a.qvp"})
    trx_test::writeFile(temp / name, "x");
  // The order the directory is read in, which the ids follow.
  Texts readOrder;
  // The standard leaves the order of directory_iterator open, so it is read here instead of being
  // written down. The directory must not change between this pass and the listing.
  for (const auto& entry : fs::directory_iterator(temp.root()))
    readOrder.push_back(entry.path().stem().string());

  RecordingList list(editor, 2);
  const std::vector<PresetListItem> items = hang(list, temp.root()).presets({});
  EXPECT_EQ(shownNames(items), (Texts{"Bass", "pad 1", "Pad 1a", "Pad 2", "Pad 10"}));
  for (const PresetListItem& item : items) {
    const auto at = std::find(readOrder.begin(), readOrder.end(), item.data()->name);
    ASSERT_NE(at, readOrder.end());
    // If "Pad 10" is read first, its id is 0 although it is shown last. Every file here is a
    // preset, so no skipped entry shifts the positions.
    EXPECT_EQ(item.data()->id, at - readOrder.begin()) << item.data()->name;
  }
}

TEST_F(PresetFileFolderTest, AVanishedDirectoryListsNothingAndTellsTheList) {
  fs::create_directories(temp / "Bass");
  trx_test::writeFile(temp / "Bass" / "a.qvp", "x");
  RecordingList list(editor, 2);
  PresetFSFolder& local = hang(list, temp.root());
  PresetFolder& bass = *local.children().front();
  // The directory still exists here, so this query leaves no entry in calls.
  ASSERT_EQ(bass.presetCount({}), 1u);
  fs::remove_all(temp / "Bass");
  EXPECT_TRUE(bass.presets({}).empty());
  EXPECT_FALSE(bass.hasPresets({}));
  EXPECT_EQ(bass.presetCount({}), 0u);
  // Three queries follow the removal but only two misses are reported, so an added or dropped
  // report in any of them shows up here.
  EXPECT_EQ(list.calls, (Texts{"missing Bass", "missing Bass"}));
}

TEST_F(PresetFileFolderTest, WhatMayBeDoneDependsOnDepthNameAndTheDirectory) {
  // Local (1) / A (2) / B (3) / C (4) / D (5) / E (6), and "MIDI Programs" (2).
  const fs::path deepest = temp / "A" / "B" / "C" / "D" / "E";
  fs::create_directories(deepest);
  fs::create_directories(temp / "MIDI Programs");
  fs::create_directories(temp / "Gone");
  RecordingList list(editor, 0);
  PresetFSFolder& local = hang(list, temp.root());
  // Removed only after hanging: a directory missing during the scan would get no folder in the
  // tree.
  fs::remove_all(temp / "Gone");  // vanished after the scan

  const struct {
    std::string name;
    int depth;
    bool rename, remove, subfolder;
  } cases[] = {
      {"Local", 1, false, false, true},  // top folder
      {"A", 2, true, true, true},
      {"D", 5, true, true, true},
      {"E", 6, true, true, false},              // too deep for another level
      {"MIDI Programs", 2, false, true, true},  // never renamed
      {"Gone", 2, false, false, false},         // its directory is gone
  };
  for (const auto& c : cases) {
    // The search starts at Local, so that folder is taken directly. The flag lets it reach the
    // deeper ones, such as E five levels below.
    PresetFolder* folder = c.name == "Local" ? &local : local.findFolderByName(c.name, true);
    ASSERT_NE(folder, nullptr) << c.name;
    EXPECT_EQ(folder->depth(), c.depth) << c.name;
    EXPECT_EQ(folder->canRename(), c.rename) << c.name;
    EXPECT_EQ(folder->canDelete(), c.remove) << c.name;
    // Shares the column for deleting: both need a depth of at least 2 and a directory that still
    // exists.
    EXPECT_EQ(folder->existsBelowTopLevel(), c.remove) << c.name;
    EXPECT_EQ(folder->canCreateSubfolder(), c.subfolder) << c.name;
    // Holds even for E, which is empty, and for Gone, whose directory no longer exists.
    EXPECT_TRUE(folder->hasContent()) << c.name;
    EXPECT_EQ(folder->kindCode(false), 54);
  }
}

TEST_F(PresetFileFolderTest, RenamingAndDeletingGoThroughTheList) {
  fs::create_directories(temp / "Bass");
  RecordingList list(editor, 0);
  PresetFolder& bass = *hang(list, temp.root()).children().front();
  bass.rename("Bass Two");
  bass.performAction("Rename");
  bass.performAction("Move to Recycle Bin");
  // Three calls give two entries: the direct rename and the delete action. The action "Rename"
  // adds none. These entries come from the base class, as RecordingList itself notes only missing
  // paths.
  EXPECT_EQ(list.calls, (Texts{"rename Bass Bass Two", "delete Bass"}));
  EXPECT_TRUE(fs::is_directory(temp / "Bass")) << "the list does the work, not the folder";
}

TEST_F(PresetFileFolderTest, SubfoldersAreReadWhenHungIntoATree) {
  for (const char* name : {"bass 1", "Bass 10", "Bass 2", "Pads"})
    fs::create_directories(temp / "Top" / name);
  fs::create_directories(temp / "Top" / "Pads" / "Soft" / "Softer");
  trx_test::writeFile(temp / "Top" / "file.qvp", "x");
  // A link back up would never end if it were followed; links to folders are not.
  fs::create_directory_symlink(temp / "Top", temp / "Top" / "Pads" / "loop");

  auto detached = std::make_unique<PresetFSFolder>("Top", temp / "Top");
  EXPECT_TRUE(detached->children().empty()) << "nothing is read before the folder hangs";
  RecordingList list(editor, 0);
  PresetFolder& root = list.createRootFolder();
  // Hanging the folder starts the scan, which goes down through all levels.
  PresetFolder& top = *root.addChild(std::move(detached));
  EXPECT_EQ(childNames(top), (Texts{"bass 1", "Bass 2", "Bass 10", "Pads"}));
  PresetFolder* softer = top.findFolderByName("Softer", true);
  ASSERT_NE(softer, nullptr);
  // Counted from the folder below the root: Top 1, Pads 2, Soft 3, Softer 4.
  EXPECT_EQ(softer->depth(), 4);
  EXPECT_EQ(AM_Presets::narrowPath(softer->treePath()), "\\Top\\Pads\\Soft\\Softer");
  EXPECT_EQ(top.findFolderByName("loop", false), nullptr);

  // Hanging the branch again reads it again, once.
  fs::create_directories(temp / "Top" / "Bass 3");
  std::unique_ptr<PresetFolder> moved = std::make_unique<PresetFSFolder>("Top", temp / "Top");
  PresetFolder& again = *root.addChild(std::move(moved));
  // "Bass 3" sorts between 2 and 10, and each name appears once; a scan run twice would show up as
  // doubled names.
  EXPECT_EQ(childNames(again), (Texts{"bass 1", "Bass 2", "Bass 3", "Bass 10", "Pads"}));
}

TEST_F(PresetFileFolderTest, NewSubfoldersStayInsideTheirParent) {
  fs::create_directories(temp / "Top" / "B");
  RecordingList list(editor, 0);
  PresetFSFolder& top = hang(list, temp / "Top");
  PresetFolder* added = top.addSubfolder("A");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(childNames(top), (Texts{"A", "B"}));
  auto& fileFolder = static_cast<PresetFileFolder&>(*added);
  // The directory comes from the parent's directory, the tree path from the parent's name in the
  // tree, so one says Top where the other says Local.
  EXPECT_EQ(fileFolder.fileSystemPath(), temp / "Top" / "A");
  EXPECT_EQ(AM_Presets::narrowPath(added->treePath()), "\\Local\\A");
  EXPECT_FALSE(fs::exists(temp / "Top" / "A")) << "made only when asked";
  EXPECT_TRUE(fileFolder.createDirectory());
  EXPECT_TRUE(fs::is_directory(temp / "Top" / "A"));

  // Refused are steps to the parent, separators, absolute paths, a leading dot and the empty name.
  // Each would leave the parent directory, reach past one level or give no usable folder name.
  for (const char* name : {"..", "../evil", "a/b", "/abs", ".hidden", ""}) {
    EXPECT_EQ(top.addSubfolder(name), nullptr) << name;
  }
  EXPECT_EQ(childNames(top), (Texts{"A", "B"}));
  // Lists from one level above Top, so a directory made through "../evil" would appear here.
  EXPECT_EQ(trx_test::listTree(temp.root()), (Texts{"Top", "Top/A", "Top/B"}));
}

}  // namespace
}  // namespace preset_file_folder_test_cpp
