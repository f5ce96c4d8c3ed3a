// Renaming, duplicating and deleting presets of a list on a real preset library (an SQLite file,
// real preset files, a real second process writing the library): refused names, a rename that
// must not replace another file that differs only in letter case, the current preset and the
// marks following a rename, numbered duplicates with their marks beside the source or in "User",
// a copy that fails entering nothing and telling the user, and paths sent to the recycle bin or
// forgotten.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_FilesystemSupport.h"
#include "AM_RecycleBin.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "FileSizeLimit.h"
#include "FileText.h"
#include "LibraryList.h"
#include "ModulePresetList.h"
#include "OtherLibraryLock.h"
#include "OtherLibraryWriter.h"
#include "ParameterInfo.h"
#include "RunCommand.h"
#include "TempFolder.h"

namespace module_preset_list_rename_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_test::readFileText;

void addPresetParameters(view_test::TestProvider& p, std::int32_t m) {
  p.addParameter(m, "PFile", "preset file", k_chunkText, 0, 256, 0);
  p.addParameter(m, "PFold", "preset folder", k_chunkText, 0, 256, 0);
  p.addParameter(m, "DFold", "shown folder", k_chunkText, 0, 256, 0);
}

// A main list (names below 64 bytes) on the library with Local/Bass (Bass, Bass 09, Lead),
// Local/Keys (Keys) and an empty User; Local/Bass is on show.
class RenameTest : public trx_test::LibraryTest {
 protected:
  RenameTest() {
    for (const char* file : {"Bass/Bass.qvp", "Bass/Bass 09.qvp", "Bass/Lead.qvp", "Keys/Keys.qvp"})
      writePreset(local() / file, "Author:\n'Someone'\n");
    setUpLibrary(true);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      root.addChild(std::make_unique<PresetDBFolder>("User", user()));
    });
    list->setMaxNameLength(64);
    list->showFolder(folder("\\Local\\Bass"), 1);
  }
  ~RenameTest() override { list.reset(); }
  PresetFolder* folder(const std::string& treePath) {
    return list->rootFolder()->findFolderByTreePath(AM_Presets::widePath(treePath), false);
  }
  // The item of the folder on show with that file stem.
  const PresetListItem* item(const std::string& name) {
    for (const PresetListItem& each : list->items())
      if (each.data() && each.data()->name == name) return &each;
    ADD_FAILURE() << "no preset " << name << " on show";
    return nullptr;
  }
  std::string markOf(const fs::path& file) {
    const std::optional<std::int64_t> id = library().presetIDForFile(file);
    if (!id) return "gone";
    return std::to_string(library().tagsInRange(*id).value_or(-1));
  }
  std::string coreText(const char* name) { return trx_test::coreText(bench.viewInterface, name); }
  // Another process inserting rows of a folder of its own, as fast as it can, while the body
  // runs; its rows must all be there afterwards.
  template <class Body>
  void besideAnotherWriter(Body body) {
    trx_test::OtherLibraryWriter writer;
    writer.rows = 300;
    writer.bumpChangeCount = true;
    EXPECT_EQ(
        trx_test::besideOtherLibraryWriter(databasePath(), local().parent_path(), writer, body),
        "");
    EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE name LIKE 'Other %';"), 300);
  }

  trx_test::EditorBench<trx_test::BoxRecordingViewMan> bench{
      {.product = "TrxBrowserRename", .module = "PCore", .build = addPresetParameters}};
  std::unique_ptr<ModulePresetList> list;
};

TEST_F(RenameTest, PresetNamesAreCheckedAndARenameKeepsTheRowAndMark) {
  list->setFavouriteMark({item("Lead")}, 2);
  const std::string mark = markOf(local() / "Bass/Lead.qvp");
  ASSERT_NE(mark, "-1");
  const std::string name63(63, 'y');
  const std::string name64(64, 'y');
  struct Case {
    std::string from, to;
    bool result;
    std::string box;     // "" for none
    std::string stands;  // the preset's file afterwards, in Local/Bass
  };
  const Case cases[] = {
      {"Lead", "Le:ad", false, "Renaming preset failed: The name 'Le:ad' can't be used.",
       "Lead.qvp"},
      {"Lead", "..", false, "Renaming preset failed: The name '..' can't be used.", "Lead.qvp"},
      {"Lead", name64, false,
       "Renaming preset failed: The name '" + name64 +
           "' is too long. A maximum of 63 characters are allowed.",
       "Lead.qvp"},
      {"Lead", "Lead", false, "", "Lead.qvp"},
      {"Lead", " Lead\t", false, "", "Lead.qvp"},
      {"Lead", "Bass", false,
       "Rename Preset Error: Can not rename preset from 'Lead.qvp' to 'Bass'. Preset already "
       "exists.",
       "Lead.qvp"},
      {"Lead", name63, true, "", name63 + ".qvp"},
      {name63, "  Lead Two  ", true, "", "Lead Two.qvp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    bench.viewMan->boxes.clear();
    const PresetListItem* from = item(c.from);
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(list->renamePreset(*from, c.to), c.result);
    EXPECT_EQ(bench.viewMan->boxes,
              c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    EXPECT_TRUE(fs::exists(local() / "Bass" / c.stands));
    EXPECT_EQ(markOf(local() / "Bass" / c.stands), mark) << "the row and its mark follow";
    EXPECT_EQ(readFileText(local() / "Bass/Bass.qvp").find("Someone") != std::string::npos, true);
    EXPECT_EQ(AM_STD::countVisibleFiles(local() / "Bass"), 3u);
  }
  // The list shows the renamed preset.
  EXPECT_NE(item("Lead Two"), nullptr);
}

TEST_F(RenameTest, ALetterCaseRenameNeverReplacesAnotherFile) {
  const std::optional<std::int64_t> id = library().presetIDForFile(local() / "Bass/Bass.qvp");
  ASSERT_TRUE(id);
  list->setCurrentPreset("Bass", "qvp", *id);
  list->addToSelection(item("Bass"));
  const std::string bassBytes = readFileText(local() / "Bass/Bass.qvp");

  // Another file of the lower-case name stands beside it (a file system that tells case).
  std::ofstream(local() / "Bass/bass.qvp", std::ios::binary) << "other preset";
  EXPECT_FALSE(list->renamePreset(*item("Bass"), "bass"));
  EXPECT_EQ(bench.viewMan->boxes,
            (std::vector<std::string>{"Rename Preset Error: Can not rename preset from 'Bass.qvp' "
                                      "to 'bass'. Preset already exists."}));
  EXPECT_EQ(readFileText(local() / "Bass/bass.qvp"), "other preset");
  EXPECT_EQ(readFileText(local() / "Bass/Bass.qvp"), bassBytes);
  EXPECT_EQ(library().presetIDForFile(local() / "Bass/Bass.qvp"), id);

  // Without it, the letter case changes; the row, the current preset and the selection follow.
  fs::remove(local() / "Bass/bass.qvp");
  bench.viewMan->boxes.clear();
  EXPECT_TRUE(list->renamePreset(*item("Bass"), "bass"));
  EXPECT_TRUE(bench.viewMan->boxes.empty());
  EXPECT_EQ(readFileText(local() / "Bass/bass.qvp"), bassBytes);
  EXPECT_FALSE(fs::exists(local() / "Bass/Bass.qvp"));
  EXPECT_EQ(library().presetIDForFile(local() / "Bass/bass.qvp"), id);
  EXPECT_EQ(list->currentPresetName(), "bass");
  EXPECT_EQ(coreText("PFile"), "bass.qvp");
  EXPECT_EQ(list->selection(), (std::vector<fs::path>{local() / "Bass/bass.qvp"}));
}

TEST_F(RenameTest, ARenameTheLibraryCannotFollowPutsThePresetBack) {
  list->setFavouriteMark({item("Lead")}, 1);
  const std::string mark = markOf(local() / "Bass/Lead.qvp");
  // Another process holds the library's write lock for as long as the editor waits for it.
  const std::string holderOutput = trx_test::besideOtherLibraryLock(
      databasePath(), local().parent_path(),
      [&] { EXPECT_FALSE(list->renamePreset(*item("Lead"), "Lead Two")); });
  EXPECT_NE(holderOutput.find("released"), std::string::npos) << holderOutput;
  EXPECT_TRUE(fs::exists(local() / "Bass/Lead.qvp"));
  EXPECT_FALSE(fs::exists(local() / "Bass/Lead Two.qvp"));
  ASSERT_EQ(bench.viewMan->boxes.size(), 1u);
  EXPECT_NE(bench.viewMan->boxes[0].find("busy"), std::string::npos) << bench.viewMan->boxes[0];
  EXPECT_EQ(markOf(local() / "Bass/Lead.qvp"), mark);
}

TEST_F(RenameTest, EditsBesideAnotherWriterLoseNoRowOrMark) {
  fs::create_directories(local() / "Bass 2");
  writePreset(local() / "Bass 2/Sub.qvp", "");
  fs::create_directories(local() / "Bass/Deep");
  writePreset(local() / "Bass/Deep/Low.qvp", "");
  list->rescanLibrary();
  waitForScan();
  ASSERT_EQ(list->setFavouriteMarkOfFiles({local() / "Bass", local() / "Bass 2"}, 3), 5);
  const std::string mark = markOf(local() / "Bass/Lead.qvp");
  list->showFolder(folder("\\Local\\Bass\\Deep"), 1);

  std::vector<fs::path> copies;
  besideAnotherWriter([&] {
    list->showFolder(folder("\\Local\\Bass"), 1);
    EXPECT_TRUE(list->renamePreset(*item("Lead"), "Lead Two"));
    list->preferences().alwaysSaveIntoUserFolder.set(false);
    EXPECT_TRUE(list->duplicatePresets({item("Bass 09")}, &copies));
    list->showFolder(folder("\\Local\\Bass\\Deep"), 1);
    EXPECT_TRUE(list->renameFolder(*folder("\\Local\\Bass"), "Low End"));
  });

  EXPECT_EQ(copies, (std::vector<fs::path>{local() / "Bass/Bass 10.qvp"}));
  for (const char* file : {"Low End/Lead Two.qvp", "Low End/Bass 09.qvp", "Low End/Bass 10.qvp",
                           "Low End/Bass.qvp", "Low End/Deep/Low.qvp", "Bass 2/Sub.qvp"})
    EXPECT_EQ(markOf(local() / file), mark) << file;
  // The sibling whose name begins with the old one is left alone; the folder on show follows.
  EXPECT_TRUE(fs::exists(local() / "Bass 2/Sub.qvp"));
  EXPECT_FALSE(fs::exists(local() / "Bass"));
  EXPECT_EQ(AM_Presets::narrowPath(list->currentFolderTreePath()), "\\Local\\Low End\\Deep");
  ASSERT_NE(folder("\\Local\\Bass 2"), nullptr);
  EXPECT_TRUE(bench.viewMan->boxes.empty());

  // A rescan finds every row where the edits put it.
  list->rescanLibrary();
  waitForScan();
  EXPECT_EQ(markOf(local() / "Low End/Bass 10.qvp"), mark);
  EXPECT_EQ(markOf(local() / "Low End/Lead Two.qvp"), mark);
}

TEST_F(RenameTest, DuplicatesAreNumberedMarkedLoadedAndGoWhereTheRuleSays) {
  list->setFavouriteMark({item("Bass 09")}, 2);
  const std::string mark = markOf(local() / "Bass/Bass 09.qvp");
  ASSERT_NE(mark, "-1");

  struct Case {
    const char* what;
    bool userRule;
    const char* shown;
    std::vector<std::string> names;
    bool inPlace;
    std::vector<fs::path> expected;  // relative to the library's folder
  };
  const Case cases[] = {
      {"beside",
       false,
       "\\Local\\Bass",
       {"Bass 09", "Lead"},
       true,
       {"Local/Bass/Bass 10.qvp", "Local/Bass/Lead 2.qvp"}},
      {"to User", true, "\\Local\\Keys", {"Keys"}, false, {"User/Keys 2.qvp"}},
      {"inside User", true, "\\User", {"Keys 2"}, true, {"User/Keys 3.qvp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list->preferences().alwaysSaveIntoUserFolder.set(c.userRule);
    list->showFolder(folder(c.shown), 1);
    std::vector<const PresetListItem*> items;
    std::vector<fs::path> sources;
    for (const std::string& name : c.names) {
      items.push_back(item(name));
      sources.push_back(items.back() ? items.back()->fullPath() : fs::path());
    }
    EXPECT_EQ(list->canDuplicateInPlace(items), c.inPlace);
    std::vector<fs::path> written;
    EXPECT_TRUE(list->duplicatePresets(items, &written));
    std::vector<fs::path> expected;
    for (const fs::path& path : c.expected) expected.push_back(local().parent_path() / path);
    EXPECT_EQ(written, expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(readFileText(expected[i]), readFileText(sources[i]));
      EXPECT_TRUE(library().presetIDForFile(expected[i])) << expected[i];
    }
    // The first copy is loaded and on show, the others selected beside it.
    EXPECT_EQ(list->currentPresetName(), expected.front().stem().string());
    EXPECT_EQ(list->currentFolderPath(), expected.front().parent_path());
    EXPECT_EQ(list->selection(), expected);
  }
  EXPECT_EQ(markOf(local() / "Bass/Bass 10.qvp"), mark) << "the copy of a favourite is one";
  EXPECT_EQ(markOf(local() / "Bass/Lead 2.qvp"), "-1");
  EXPECT_TRUE(list->duplicatePresets({}) == false);
  EXPECT_TRUE(bench.viewMan->boxes.empty());
}

TEST_F(RenameTest, ADuplicateWhoseCopyFailedIsNeitherEnteredNorLoaded) {
  // A preset larger than the process may write.
  std::ofstream(local() / "Bass/Big.qvp", std::ios::binary) << std::string(1 << 20, 'x');
  list->rescanLibrary();
  waitForScan();
  list->showFolder(folder("\\Local\\Bass"), 1);
  list->preferences().alwaysSaveIntoUserFolder.set(false);
  const std::string before = list->currentPresetName();
  const PresetListItem* big = item("Big");
  ASSERT_NE(big, nullptr);

  std::vector<fs::path> written;
  const bool result =
      trx_test::withFileSizeLimit(4096, [&] { return list->duplicatePresets({big}, &written); });

  EXPECT_TRUE(result);
  EXPECT_TRUE(written.empty());
  EXPECT_FALSE(fs::exists(local() / "Bass/Big 2.qvp")) << "the part copy is removed";
  EXPECT_FALSE(library().presetIDForFile(local() / "Bass/Big 2.qvp"));
  EXPECT_EQ(list->currentPresetName(), before);
  // The user hears of it, with the file and the system's reason.
  ASSERT_EQ(bench.viewMan->boxes.size(), 1u);
  const std::string& box = bench.viewMan->boxes.front();
  EXPECT_TRUE(box.starts_with("Duplicate Preset Error: Can not duplicate preset\n'Big.qvp' to '" +
                              (local() / "Bass").string() + "': "))
      << box;
  EXPECT_GT(box.size(), box.find("': ") + 3) << "a reason follows";
}

TEST_F(RenameTest, DeletedPathsGoToTheBinAndVanishedOnesAreForgotten) {
  AM_Platform::FreedesktopTrash trash{local().parent_path() / "Trash"};
  AM_Platform::installRecycleBin(&trash);
  struct Uninstall {
    ~Uninstall() { AM_Platform::installRecycleBin(nullptr); }
  } uninstall;
  const std::optional<std::int64_t> lead = library().presetIDForFile(local() / "Bass/Lead.qvp");
  ASSERT_TRUE(lead);
  list->setCurrentPreset("Lead", "qvp", *lead);

  // A file: in the bin, out of the library, no longer current.
  EXPECT_TRUE(list->deletePath(local() / "Bass/Lead.qvp"));
  EXPECT_TRUE(fs::exists(local().parent_path() / "Trash/files/Lead.qvp"));
  EXPECT_EQ(markOf(local() / "Bass/Lead.qvp"), "gone");
  EXPECT_FALSE(list->currentPresetId());
  // A folder of the tree, on show: its neighbour shows instead.
  EXPECT_TRUE(list->deletePath(local() / "Bass"));
  EXPECT_TRUE(fs::exists(local().parent_path() / "Trash/files/Bass/Bass 09.qvp"));
  EXPECT_EQ(markOf(local() / "Bass/Bass 09.qvp"), "gone");
  EXPECT_EQ(folder("\\Local\\Bass"), nullptr);
  ASSERT_NE(list->currentFolder(), nullptr);
  EXPECT_NE(list->currentFolder()->name(), "Bass");
  // Nothing there: done. A top folder never goes.
  EXPECT_TRUE(list->deletePath(local() / "Nothing"));
  EXPECT_FALSE(list->deletePath(local()));
  EXPECT_TRUE(fs::exists(local() / "Keys/Keys.qvp"));

  // Paths a transfer took away: rows of files (source 0), folders of the tree (source 1).
  fs::create_directories(local() / "Pads");
  writePreset(local() / "Pads/Soft.qvp", "");
  list->rescanLibrary();
  waitForScan();
  ASSERT_NE(folder("\\Local\\Pads"), nullptr);
  EXPECT_FALSE(list->forgetVanishedPaths({local() / "Keys/Keys.qvp"}, 0)) << "still there";
  fs::rename(local() / "Keys/Keys.qvp", local().parent_path() / "Keys.qvp");
  EXPECT_TRUE(list->forgetVanishedPaths({local() / "Keys/Keys.qvp"}, 0));
  EXPECT_EQ(markOf(local() / "Keys/Keys.qvp"), "gone");
  fs::rename(local() / "Pads", local().parent_path() / "Pads");
  EXPECT_TRUE(list->forgetVanishedPaths({local() / "Pads"}, 1));
  EXPECT_EQ(folder("\\Local\\Pads"), nullptr);
  EXPECT_EQ(markOf(local() / "Pads/Soft.qvp"), "gone");
  EXPECT_FALSE(fs::exists(local().parent_path() / "Trash/files/Pads")) << "gone, not trashed";
}

}  // namespace
}  // namespace module_preset_list_rename_test_cpp
