// Moving and copying dropped presets and folders into a folder of a list on a real preset
// library (and on none): the one question for taken names, "Keep Both" numbering, copies into
// the sources' own folder, marks and library rows that follow the copies, "Replace" that never
// loses the old item before the new one is in place, folders refused inside themselves, and
// moves while another process writes the library or holds it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_DialogProvider.h"
#include "AM_LibraryPaths.h"
#include "AM_RecycleBin.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "FileSizeLimit.h"
#include "FileText.h"
#include "InChildProcess.h"
#include "LibraryList.h"
#include "ModulePresetList.h"
#include "OtherLibraryLock.h"
#include "OtherLibraryWriter.h"
#include "RunCommand.h"

namespace preset_transfer_test_cpp {
namespace {

namespace fs = std::filesystem;
using trx_test::readFileText;

// The buttons of the transfer question, in order.
enum Button : std::size_t { kReplace = 0, kKeepBoth = 1, kCancel = 2 };

class TransferTest : public trx_test::LibraryTest {
 protected:
  TransferTest() {
    writePreset(local() / "Bass/Deep.qvp", "Author:\n'Someone'\n");
    writePreset(local() / "Keys/Deep.qvp", "Author:\n'Other'\n");
    setUpLibrary(true);
    AM_Platform::installDialogProvider(&dialogs);
    AM_Platform::installRecycleBin(&trash);
  }
  ~TransferTest() override {
    list.reset();
    AM_Platform::installRecycleBin(nullptr);
    AM_Platform::installDialogProvider(nullptr);
  }

  // The main list on the library, its scan settled (ready).
  ModulePresetList& attachList() {
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      root.addChild(std::make_unique<PresetDBFolder>("User", user()));
    });
    list->rescanLibrary();
    waitForScan();
    return *list;
  }
  // The mark the library holds for the file ("-1" none, "gone" no row).
  std::string markOf(const fs::path& file) {
    const std::optional<std::int64_t> id = library().presetIDForFile(file);
    if (!id) return "gone";
    return std::to_string(library().tagsInRange(*id).value_or(-1));
  }
  fs::path trashFiles() const { return local().parent_path() / "Trash/files"; }

  AM_Platform::ScriptedDialogProvider dialogs;
  AM_Platform::FreedesktopTrash trash{local().parent_path() / "Trash"};
  trx_test::EditorBench<trx_test::BoxRecordingViewMan> bench{
      {.product = "TrxBrowserTransfer", .module = "PCore"}};
  std::unique_ptr<ModulePresetList> list;
};

TEST_F(TransferTest, OneQuestionNamesWhatIsTakenAndKeepBothNumbersIt) {
  ModulePresetList& l = attachList();
  writePreset(local() / "Keys/Bass.qvp", "");
  writePreset(local() / "Bass/Bass.qvp", "");
  writePreset(local() / "Bass/Bass 2.qvp", "");
  writePreset(local() / "Keys/Bass 09.qvp", "");
  PresetFSFolder bassFolder("Bass", local() / "Bass");
  const std::string where = (local() / "Bass").string();

  // One preset: its word and name; "Keep Both" takes the first free number.
  dialogs.queueButton(kKeepBoth);
  ASSERT_TRUE(l.copyItems({local() / "Keys/Bass.qvp"}, bassFolder));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Preset Bass.qvp already exists.");
  EXPECT_EQ(dialogs.messages()[0].text,
            "Preset Bass.qvp already exists at " + where + ".\nWhat to do?");
  EXPECT_EQ(dialogs.messages()[0].buttons,
            (std::vector<std::string>{"Replace", "Keep Both", "Cancel"}));
  EXPECT_TRUE(fs::exists(local() / "Bass/Bass 3.qvp"));
  EXPECT_NE(markOf(local() / "Bass/Bass 3.qvp"), "gone");

  // A name ending in a number counts on from it.
  writePreset(local() / "Bass/Bass 09.qvp", "");
  dialogs.queueButton(kKeepBoth);
  ASSERT_TRUE(l.moveItems({local() / "Keys/Bass 09.qvp"}, bassFolder));
  EXPECT_TRUE(fs::exists(local() / "Bass/Bass 10.qvp"));
  EXPECT_FALSE(fs::exists(local() / "Keys/Bass 09.qvp"));
  EXPECT_NE(markOf(local() / "Bass/Bass 10.qvp"), "gone");

  // Two presets and a folder, all taken: counted as "items"; "Cancel" changes nothing.
  fs::create_directories(local() / "Keys/Sub");
  fs::create_directories(local() / "Bass/Sub");
  dialogs.queueButton(kCancel);
  EXPECT_FALSE(l.moveItems(
      {local() / "Keys/Bass.qvp", local() / "Keys/Deep.qvp", local() / "Keys/Sub"}, bassFolder));
  ASSERT_EQ(dialogs.messages().size(), 3u);
  EXPECT_EQ(dialogs.messages()[2].caption, "3 items already exists.");
  EXPECT_EQ(dialogs.messages()[2].text, "3 items already exists at " + where + ".\nWhat to do?");
  EXPECT_TRUE(fs::exists(local() / "Keys/Bass.qvp"));
  EXPECT_TRUE(fs::exists(local() / "Keys/Sub"));
  EXPECT_EQ(readFileText(local() / "Keys/Deep.qvp").find("Other") != std::string::npos, true);
  EXPECT_EQ(dialogs.unexpectedRequests(), 0u);
}

TEST_F(TransferTest, IntoTheirOwnFolderCopiesAreNumberedAndMovesDoNothing) {
  ModulePresetList& l = attachList();
  PresetFSFolder bassFolder("Bass", local() / "Bass");
  const std::string before = readFileText(local() / "Bass/Deep.qvp");

  EXPECT_FALSE(l.moveItems({local() / "Bass/Deep.qvp"}, bassFolder));
  EXPECT_EQ(readFileText(local() / "Bass/Deep.qvp"), before);
  EXPECT_FALSE(fs::exists(local() / "Bass/Deep 2.qvp"));

  std::vector<fs::path> written;
  ASSERT_TRUE(l.copyItems({local() / "Bass/Deep.qvp"}, bassFolder, &written));
  EXPECT_EQ(written, std::vector<fs::path>{local() / "Bass/Deep 2.qvp"});
  EXPECT_EQ(readFileText(local() / "Bass/Deep 2.qvp"), before);
  EXPECT_NE(markOf(local() / "Bass/Deep 2.qvp"), "gone");

  // A folder dropped onto its own parent is duplicated as "Bass 2".
  PresetFSFolder localFolder("Local", local());
  ASSERT_TRUE(l.copyItems({local() / "Bass"}, localFolder, &written));
  EXPECT_EQ(written, std::vector<fs::path>{local() / "Bass 2"});
  EXPECT_TRUE(fs::exists(local() / "Bass 2/Deep 2.qvp"));
  EXPECT_TRUE(dialogs.messages().empty()) << "no question for the own folder";
}

TEST_F(TransferTest, CopiesKeepTheirMarksAndACopiedFolderGetsItsRows) {
  ModulePresetList& l = attachList();
  fs::create_directories(local() / "Keys/Soft/Inner");
  writePreset(local() / "Keys/Soft/Inner/Glass.qvp", "");
  writePreset(local() / "Keys/Soft/Pad.qvp", "");
  l.rescanLibrary();
  waitForScan();
  ASSERT_EQ(l.setFavouriteMarkOfFiles({local() / "Keys/Deep.qvp"}, 3), 1);
  ASSERT_EQ(l.setFavouriteMarkOfFiles({local() / "Keys/Soft/Inner/Glass.qvp"}, 2), 1);
  PresetFSFolder userFolder("User", user());

  ASSERT_TRUE(l.copyItems({local() / "Keys/Deep.qvp", local() / "Keys/Soft"}, userFolder));
  EXPECT_EQ(markOf(user() / "Deep.qvp"), "3");
  EXPECT_EQ(markOf(user() / "Soft/Inner/Glass.qvp"), "2");
  EXPECT_EQ(markOf(user() / "Soft/Pad.qvp"), "-1");
  EXPECT_EQ(markOf(local() / "Keys/Deep.qvp"), "3") << "the source keeps its mark";
  EXPECT_TRUE(library().dirCacheContains(user() / "Soft/Inner"));
}

TEST_F(TransferTest, ReplaceTrashesTheOldItemOnlyOnceTheNewOneIsInPlace) {
  ModulePresetList& l = attachList();
  PresetFSFolder bassFolder("Bass", local() / "Bass");
  const std::string oldBytes = readFileText(local() / "Bass/Deep.qvp");
  const std::string newBytes = readFileText(local() / "Keys/Deep.qvp");
  ASSERT_EQ(l.setFavouriteMarkOfFiles({local() / "Keys/Deep.qvp"}, 4), 1);

  // The copy fails half-way (a file-size limit): the old preset stays where it was.
  const fs::path big = user() / "Deep.qvp";
  std::ofstream(big, std::ios::binary) << std::string(1 << 20, 'x');
  dialogs.queueButton(kReplace);
  const bool copied =
      trx_test::withFileSizeLimit(4096, [&] { return l.copyItems({big}, bassFolder); });
  EXPECT_FALSE(copied);
  EXPECT_EQ(readFileText(local() / "Bass/Deep.qvp"), oldBytes);
  EXPECT_FALSE(fs::exists(trashFiles() / "Deep.qvp"));
  EXPECT_NE(markOf(local() / "Bass/Deep.qvp"), "gone");
  for (const auto& entry : fs::directory_iterator(local() / "Bass"))
    EXPECT_EQ(entry.path().filename(), "Deep.qvp") << "a leftover beside the preset";

  // A move that succeeds: the old one is in the recycle bin, the new one in its place.
  dialogs.queueButton(kReplace);
  ASSERT_TRUE(l.moveItems({local() / "Keys/Deep.qvp"}, bassFolder));
  EXPECT_EQ(readFileText(local() / "Bass/Deep.qvp"), newBytes);
  EXPECT_EQ(readFileText(trashFiles() / "Deep.qvp"), oldBytes);
  EXPECT_FALSE(fs::exists(local() / "Keys/Deep.qvp"));
  EXPECT_EQ(markOf(local() / "Bass/Deep.qvp"), "4") << "the moved preset's row took the place";
  EXPECT_EQ(markOf(local() / "Keys/Deep.qvp"), "gone");
  EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE name = 'Deep';"), 1);
}

// "Replace" when the recycle bin refuses the old item: the old one stays with its row and mark,
// and what is dropped lands beside it under a numbered name, for a copy and for a move alike.
TEST_F(TransferTest, ReplaceTheRecycleBinRefusesKeepsBothItems) {
  ModulePresetList& l = attachList();
  PresetFSFolder bassFolder("Bass", local() / "Bass");
  const std::string oldBytes = readFileText(local() / "Bass/Deep.qvp");
  const std::string newBytes = readFileText(local() / "Keys/Deep.qvp");
  ASSERT_EQ(l.setFavouriteMarkOfFiles({local() / "Bass/Deep.qvp"}, 2), 1);
  ASSERT_EQ(l.setFavouriteMarkOfFiles({local() / "Keys/Deep.qvp"}, 4), 1);
  AM_Platform::FakeRecycleBin refusing;
  refusing.failWith(std::make_error_code(std::errc::permission_denied));
  AM_Platform::installRecycleBin(&refusing);
  const struct {
    const char* name;
    bool moving;
    fs::path landed;
  } cases[] = {
      {"copy", false, local() / "Bass/Deep 2.qvp"},
      {"move", true, local() / "Bass/Deep 3.qvp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.queueButton(kReplace);
    const std::vector<fs::path> sources{local() / "Keys/Deep.qvp"};
    EXPECT_TRUE(c.moving ? l.moveItems(sources, bassFolder) : l.copyItems(sources, bassFolder));
    EXPECT_EQ(readFileText(local() / "Bass/Deep.qvp"), oldBytes);
    EXPECT_EQ(markOf(local() / "Bass/Deep.qvp"), "2");
    EXPECT_EQ(readFileText(c.landed), newBytes);
    EXPECT_EQ(markOf(c.landed), "4");
    EXPECT_EQ(fs::exists(local() / "Keys/Deep.qvp"), !c.moving);
  }
  EXPECT_EQ(markOf(local() / "Keys/Deep.qvp"), "gone");
  for (const auto& entry : fs::directory_iterator(local() / "Bass"))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  AM_Platform::installRecycleBin(&trash);
}

// File operations that fail tell the user: a move and a copy into a folder that vanished, a
// delete the recycle bin refuses (a preset and a folder), a folder rename the system refuses (no
// write permission). Nothing is lost: the files and their rows stay.
TEST_F(TransferTest, AFailedMoveCopyDeleteOrFolderRenameTellsTheUser) {
  ModulePresetList& l = attachList();
  ASSERT_EQ(l.setFavouriteMarkOfFiles({local() / "Bass/Deep.qvp"}, 2), 1);
  PresetFSFolder gone("Gone", local() / "Gone");
  AM_Platform::FakeRecycleBin refusing;
  refusing.failWith(std::make_error_code(std::errc::permission_denied));
  const auto deleteRefused = [&](const fs::path& path) {
    AM_Platform::installRecycleBin(&refusing);
    const bool deleted = l.deletePath(path);
    AM_Platform::installRecycleBin(&trash);
    return deleted;
  };
  struct Case {
    const char* name;
    std::function<bool()> operation;
    std::string box;
  };
  const Case cases[] = {
      {"move", [&] { return l.moveItems({local() / "Bass/Deep.qvp"}, gone); },
       "Move Error: Can not move 'Deep.qvp' to '" + (local() / "Gone").string() + "'."},
      {"copy",
       [&] {
         return l.copyItems({local() / "Keys/Deep.qvp", local() / "Bass"}, gone);
       },
       "Copy Error: Can not copy 'Deep.qvp', 'Bass' to '" + (local() / "Gone").string() + "'."},
      {"delete a preset", [&] { return deleteRefused(local() / "Keys/Deep.qvp"); },
       "Delete Error: Can not move 'Deep.qvp' to the recycle bin."},
      {"delete a folder", [&] { return deleteRefused(local() / "Keys"); },
       "Delete Error: Can not move 'Keys' to the recycle bin."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.viewMan->boxes.clear();
    EXPECT_FALSE(c.operation());
    EXPECT_EQ(bench.viewMan->boxes, std::vector<std::string>{c.box});
    EXPECT_EQ(markOf(local() / "Bass/Deep.qvp"), "2");
    EXPECT_EQ(markOf(local() / "Keys/Deep.qvp"), "-1");
  }
  EXPECT_FALSE(fs::exists(local() / "Gone"));

  // A folder rename the system refuses: by a user who may not write the folder that holds it
  // (root may write everywhere; its child gives root up).
  bench.viewMan->boxes.clear();
  fs::permissions(local(),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(trx_test::runInChild(
                [&] {
                  // Where this user cannot reach the library at all, there is nothing to rename.
                  if (::access(local().c_str(), X_OK) != 0) return true;
                  PresetFolder* bass = l.rootFolder()->findFolderByTreePath(
                      AM_Presets::widePath("\\Local\\Bass"), false);
                  return bass && !l.renameFolder(*bass, "Bass Renamed") &&
                         bench.viewMan->boxes ==
                             std::vector<std::string>{
                                 "Rename Preset Folder Error: Can not rename folder from 'Bass' "
                                 "to 'Bass Renamed'."};
                },
                {.unprivileged = true}),
            trx_test::ChildOutcome::Passed);
  fs::permissions(local(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(fs::exists(local() / "Bass/Deep.qvp"));
}

// Runs the call on its own thread; a call that does not end within the time stops the test
// program, so a runaway copy cannot fill the disk.
template <class Call>
bool endsInTime(Call call) {
  auto result = std::async(std::launch::async, call);
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the transfer did not end";
    std::_Exit(3);
  }
  return result.get();
}

TEST_F(TransferTest, AFolderIsNeverDroppedIntoItselfOrItsChild) {
  fs::create_directories(local() / "Bass/Sub");
  writePreset(local() / "Bass/Sub/Low.qvp", "");
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "ready library" : "no library");
    ModulePresetList& l = attachList();
    if (!ready) {
      mLibrary->removeListener(list.get());
      l.setLibrary(nullptr);
    }
    PresetFSFolder bass("Bass", local() / "Bass");
    PresetFSFolder sub("Sub", local() / "Bass/Sub");
    EXPECT_FALSE(endsInTime([&] { return l.copyItems({local() / "Bass"}, sub); }));
    EXPECT_FALSE(endsInTime([&] { return l.copyItems({local() / "Bass/"}, bass); }));
    EXPECT_FALSE(endsInTime([&] { return l.moveItems({local() / "Bass"}, sub); }));
    EXPECT_FALSE(fs::exists(local() / "Bass/Sub/Bass"));
    EXPECT_FALSE(fs::exists(local() / "Bass/Bass"));
    EXPECT_TRUE(fs::exists(local() / "Bass/Sub/Low.qvp"));
    if (!ready) mLibrary->addListener(list.get(), *bench.viewMan);
  }
}

TEST_F(TransferTest, AMoveWhileAnotherProcessWritesTheLibraryLosesNoPresetOrMark) {
  for (int i = 0; i < 40; ++i)
    writePreset(local() / "Keys" / ("Key " + std::to_string(i) + ".qvp"), "");
  ModulePresetList& l = attachList();
  std::vector<fs::path> sources;
  for (int i = 0; i < 40; ++i) {
    sources.push_back(local() / "Keys" / ("Key " + std::to_string(i) + ".qvp"));
    ASSERT_EQ(l.setFavouriteMarkOfFiles({sources.back()}, 1 + i % 5), 1);
  }
  PresetFSFolder userFolder("User", user());
  bool moved = false;
  trx_test::OtherLibraryWriter writer;
  writer.rows = 300;
  EXPECT_EQ(trx_test::besideOtherLibraryWriter(databasePath(), local().parent_path(), writer,
                                               [&] { moved = l.moveItems(sources, userFolder); }),
            "");
  EXPECT_TRUE(moved);
  for (int i = 0; i < 40; ++i) {
    const fs::path target = user() / ("Key " + std::to_string(i) + ".qvp");
    EXPECT_TRUE(fs::exists(target)) << i;
    EXPECT_EQ(markOf(target), std::to_string(1 + i % 5)) << i;
  }
  EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE name LIKE 'Other %';"), 300);
}

TEST_F(TransferTest, AMoveTheLibraryCannotFollowPutsTheItemsBack) {
  // The first source's rows meet the lock: it goes back, and nothing after it moves.
  struct Case {
    const char* name;
    std::vector<fs::path> sources;
    fs::path into;
    std::vector<Button> answers;
    fs::path movedTo;  // where the first source would have gone
  };
  const std::vector<Case> cases = {
      {"a preset to a numbered name",
       {local() / "Keys/Deep.qvp"},
       local() / "Bass",
       {kKeepBoth},
       local() / "Bass/Deep 2.qvp"},
      {"a folder, and a preset",
       {local() / "Keys", local() / "Bass/Deep.qvp"},
       user(),
       {},
       user() / "Keys"},
  };
  ModulePresetList& l = attachList();
  ASSERT_EQ(l.setFavouriteMarkOfFiles({local() / "Keys/Deep.qvp"}, 2), 1);
  ASSERT_EQ(l.setFavouriteMarkOfFiles({local() / "Bass/Deep.qvp"}, 4), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.viewMan->boxes.clear();
    for (const Button answer : c.answers) dialogs.queueButton(answer);
    PresetFSFolder target("Target", c.into);
    // Another process holds the library's write lock for as long as the editor waits for it.
    const std::string holderOutput =
        trx_test::besideOtherLibraryLock(databasePath(), local().parent_path(),
                                         [&] { EXPECT_FALSE(l.moveItems(c.sources, target)); });
    EXPECT_EQ(holderOutput, "released\n");
    EXPECT_FALSE(fs::exists(c.movedTo));
    for (const fs::path& source : c.sources) EXPECT_TRUE(fs::exists(source)) << source;
    EXPECT_EQ(markOf(local() / "Keys/Deep.qvp"), "2");
    EXPECT_EQ(markOf(local() / "Bass/Deep.qvp"), "4");
    EXPECT_EQ(bench.viewMan->boxes.size(), 1u);
    for (const std::string& box : bench.viewMan->boxes)
      EXPECT_NE(box.find("busy"), std::string::npos) << box;
  }
  // With the lock gone the same move goes through.
  PresetFSFolder userFolder("User", user());
  ASSERT_TRUE(l.moveItems({local() / "Keys"}, userFolder));
  EXPECT_EQ(markOf(user() / "Keys/Deep.qvp"), "2");
}

}  // namespace
}  // namespace preset_transfer_test_cpp
