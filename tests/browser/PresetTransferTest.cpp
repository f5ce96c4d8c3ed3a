// Moving and copying dropped presets and folders into a folder of a list on a real preset
// library (and on none): the one question for taken names, "Keep Both" numbering, copies into
// the sources' own folder, marks and library rows that follow the copies, "Replace" that never
// loses the old item before the new one is in place (nor the new one when it can take no name),
// copies that fail part-way, transfers into a read-only folder, a move across file systems that
// cannot remove its whole source, an item left under the hidden name, folders refused inside
// themselves, and moves while another process writes the library or holds it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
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
  // Runs the check as an ordinary user who owns the library's folder (root may write even where
  // a folder forbids it, so a root test gives the folder to the user its child becomes).
  trx_test::ChildOutcome asOwnerOfTheLibrary(const std::function<bool()>& check) {
    giveToOrdinaryUser(folder());
    return trx_test::asUnprivilegedUser(check);
  }
  // The folder and all below it become the ordinary user's (when root runs the tests).
  static void giveToOrdinaryUser(const fs::path& folder) {
    const auto giveAway = [](const fs::path& path) {
      if (::lchown(path.c_str(), trx_test::kUnprivilegedId, trx_test::kUnprivilegedId) != 0)
        ADD_FAILURE() << "could not give away " << path;
    };
    if (::geteuid() != 0) return;
    giveAway(folder);
    for (const fs::path& path : fs::recursive_directory_iterator(folder)) giveAway(path);
  }
  static void setWritable(const fs::path& folder, bool writable) {
    fs::permissions(folder, fs::perms::owner_write,
                    writable ? fs::perm_options::add : fs::perm_options::remove);
  }
  // The names in the folder that begin with ".".
  static std::vector<fs::path> hiddenIn(const fs::path& folder) {
    std::vector<fs::path> hidden;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path());
    return hidden;
  }
  // A "Replace" case: a preset (or a folder "Pads" holding it) of "From <n>" dropped into
  // "Into <n>", where one of the same name waits; both are written.
  struct Dropped {
    fs::path from, into, item, preset;
  };
  Dropped writeDropped(int number, bool folder) {
    Dropped d{local() / ("From " + std::to_string(number)),
              user() / ("Into " + std::to_string(number)),
              folder ? "Pads" : "Deep.qvp",
              {}};
    d.preset = folder ? d.item / "Deep.qvp" : d.item;
    writePreset(d.from / d.preset, "Author:\n'New'\n");
    writePreset(d.into / d.preset, "Author:\n'Old'\n");
    return d;
  }
  // Whether the one message box shown is the expected one; the boxes shown are printed if not.
  bool toldOnly(const std::string& expected) const {
    const bool told = bench.viewMan->boxes == std::vector<std::string>{expected};
    for (const std::string& box : bench.viewMan->boxes)
      if (!told) std::fprintf(stderr, "box: %s\nexpected: %s\n", box.c_str(), expected.c_str());
    return told;
  }
  // A fresh folder on a second file system (below /dev/shm); none when there is no second one.
  // The test removes it.
  std::optional<fs::path> folderOnAnotherFileSystem() const {
    const fs::path shm = "/dev/shm";
    struct stat here {
    }, there{};
    if (::stat(shm.c_str(), &there) != 0 || ::stat(folder().c_str(), &here) != 0 ||
        here.st_dev == there.st_dev)
      return std::nullopt;
    const fs::path other = shm / ("trx-transfer-" + std::to_string(::getpid()));
    fs::create_directories(other);
    return other;
  }
  // The list forgets the library, which is closed and opened again from its file (no scan).
  void restartLibrary() {
    mLibrary->removeListener(list.get());
    list.reset();
    setUpLibrary(false);
  }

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

// A recycle bin beside which another program makes folders read-only: just before the item
// goes to the bin (the bin then refuses it for real) or just after; it may also save a new file
// where the dropped item came from.
class FolderTurnsReadOnly final : public AM_Platform::RecycleBin {
 public:
  FolderTurnsReadOnly(AM_Platform::RecycleBin& bin, std::vector<fs::path> folders,
                      bool beforeTheBin, fs::path savedMeanwhile)
      : mBin(bin),
        mFolders(std::move(folders)),
        mBeforeTheBin(beforeTheBin),
        mSavedMeanwhile(std::move(savedMeanwhile)) {}
  std::error_code moveToBin(const fs::path& path) override {
    if (mBeforeTheBin) actMeanwhile();
    const std::error_code error = mBin.moveToBin(path);
    if (!mBeforeTheBin) actMeanwhile();
    return error;
  }

 private:
  void actMeanwhile() {
    for (const fs::path& folder : mFolders)
      fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    if (!mSavedMeanwhile.empty()) std::ofstream(mSavedMeanwhile) << "saved meanwhile";
  }
  AM_Platform::RecycleBin& mBin;
  std::vector<fs::path> mFolders;
  bool mBeforeTheBin;
  fs::path mSavedMeanwhile;
};

// "Replace" whose new item can take neither the old name nor a numbered one (the folder turned
// read-only after the new item was written beside the old one): nothing is lost or hidden. A
// moved preset is back where it came from with its row and mark (beside its source when another
// program saved there meanwhile, its row following it), a copy's source stays; the failure names
// the hidden copy the read-only folder keeps, and the library holds the same after a restart.
TEST_F(TransferTest, AReplaceThatCanTakeNoNameGivesTheItemBackAndSaysWhere) {
  const struct {
    const char* name;
    bool moving;
    bool folder;         // a folder "Pads" holding the preset, else the preset itself
    bool beforeTheBin;   // the folder turns read-only before the old item goes to the bin
    bool sourceTaken;    // another program saves at the source's name meanwhile
    const char* backAt;  // where the dropped preset is afterwards, in its source folder
  } cases[] = {
      {"copy, the bin refuses the old one", false, false, true, false, "Deep.qvp"},
      {"move, the bin refuses the old one", true, false, true, false, "Deep.qvp"},
      {"move, the old one in the bin", true, false, false, false, "Deep.qvp"},
      {"move, the source's name taken meanwhile", true, false, false, true, "Deep 2.qvp"},
      {"move a folder, the bin refuses the old one", true, true, true, false, "Pads/Deep.qvp"},
  };
  attachList();
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Dropped dropped = writeDropped(number++, c.folder);
    const fs::path &from = dropped.from, &into = dropped.into, &item = dropped.item,
                   &preset = dropped.preset;
    const fs::path source = from / item, old = into / item;
    const std::string newBytes = readFileText(from / preset);
    const std::string oldBytes = readFileText(into / preset);
    ModulePresetList& l = attachList();
    ASSERT_EQ(l.setFavouriteMarkOfFiles({from / preset}, 4), 1);
    ASSERT_EQ(l.setFavouriteMarkOfFiles({into / preset}, 2), 1);
    const std::int64_t rows = outside("SELECT COUNT(*) FROM presets;");
    const std::string verb = c.moving ? "move" : "copy";
    const std::string named = "'" + item.string() + "'";

    FolderTurnsReadOnly bin(trash, {into}, c.beforeTheBin, c.sourceTaken ? source : fs::path());
    dialogs.queueButton(kReplace);
    bench.viewMan->boxes.clear();
    EXPECT_EQ(asOwnerOfTheLibrary([&] {
                AM_Platform::installRecycleBin(&bin);
                PresetFSFolder target("Into", into);
                const bool placed =
                    c.moving ? l.moveItems({source}, target) : l.copyItems({source}, target);
                const std::vector<fs::path> hidden = hiddenIn(into);
                std::string expected = (c.moving ? "Move Error: " : "Copy Error: ") +
                                       ("Can not " + verb + " " + named + " to '") + into.string() +
                                       "'.";
                if (hidden.size() == 1)
                  expected += "\n" + named + " is kept at '" + hidden[0].string() + "'.";
                if (c.sourceTaken)
                  expected += "\n" + named + " is kept at '" + (from / c.backAt).string() + "'.";
                const bool told = bench.viewMan->boxes == std::vector<std::string>{expected};
                for (const std::string& box : bench.viewMan->boxes)
                  if (!told)
                    std::fprintf(stderr, "box: %s\nexpected: %s\n", box.c_str(), expected.c_str());
                return !placed && hidden.size() == 1 && told;
              }),
              trx_test::ChildOutcome::Passed);
    setWritable(into, true);

    // The dropped preset is whole where it came from, with its row and mark.
    EXPECT_EQ(readFileText(from / c.backAt), newBytes);
    EXPECT_EQ(markOf(from / c.backAt), "4");
    if (c.sourceTaken) {
      EXPECT_EQ(readFileText(source), "saved meanwhile");
      EXPECT_EQ(markOf(source), "gone") << "the row followed the preset";
    }
    // The old one stays with its row, or is in the bin without one.
    if (c.beforeTheBin) {
      EXPECT_EQ(readFileText(into / preset), oldBytes);
      EXPECT_EQ(markOf(into / preset), "2");
    } else {
      EXPECT_FALSE(fs::exists(old));
      EXPECT_EQ(markOf(into / preset), "gone");
      EXPECT_EQ(readFileText(trashFiles() / preset), oldBytes);
      fs::remove_all(trashFiles().parent_path());
    }
    // The read-only folder kept the hidden item (named to the user; a preset whole, a folder
    // emptied), and nothing else.
    const std::vector<fs::path> hidden = hiddenIn(into);
    ASSERT_EQ(hidden.size(), 1u);
    if (!c.folder) EXPECT_EQ(readFileText(hidden[0]), newBytes);
    std::vector<fs::path> inside;
    for (const auto& entry : fs::directory_iterator(into)) inside.push_back(entry.path());
    EXPECT_EQ(inside.size(), c.beforeTheBin ? 2u : 1u);
    EXPECT_EQ(outside("SELECT COUNT(*) FROM presets;"), rows - (c.beforeTheBin ? 0 : 1));

    restartLibrary();
    EXPECT_EQ(markOf(from / c.backAt), "4");
    EXPECT_EQ(markOf(into / preset), c.beforeTheBin ? "2" : "gone");
    EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE name LIKE '.%';"), 0);
  }
  AM_Platform::installRecycleBin(&trash);
}

// "Replace" whose moved item can neither take a name nor go back (its source folder turned
// read-only too) stays under the hidden name, where the user is told it is. A folder's rows follow
// it there: its presets keep their marks in the library, after a rescan (which takes hidden names
// in like any other) and across a restart. A preset under the hidden name is no preset a row can
// hold: its mark waits. Brought back under its own name, either has its mark again.
TEST_F(TransferTest, AnItemLeftUnderTheHiddenNameKeepsItsMarks) {
  const struct {
    const char* name;
    bool folder;        // a folder "Pads" holding the preset, else the preset itself
    bool beforeTheBin;  // the folders turn read-only before the old item goes to the bin
  } cases[] = {
      {"a folder, the old one in the bin", true, false},
      {"a preset, the bin refuses the old one", false, true},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Dropped d = writeDropped(number++, c.folder);
    const std::string newBytes = readFileText(d.from / d.preset);
    ModulePresetList& l = attachList();
    ASSERT_EQ(l.setFavouriteMarkOfFiles({d.from / d.preset}, 4), 1);
    ASSERT_EQ(l.setFavouriteMarkOfFiles({d.into / d.preset}, 2), 1);

    FolderTurnsReadOnly bin(trash, {d.into, d.from}, c.beforeTheBin, {});
    dialogs.queueButton(kReplace);
    bench.viewMan->boxes.clear();
    EXPECT_EQ(asOwnerOfTheLibrary([&] {
                AM_Platform::installRecycleBin(&bin);
                PresetFSFolder target("Into", d.into);
                const bool moved = l.moveItems({d.from / d.item}, target);
                const std::vector<fs::path> hidden = hiddenIn(d.into);
                const std::string named = "'" + d.item.string() + "'";
                return !moved && hidden.size() == 1 &&
                       toldOnly("Move Error: Can not move " + named + " to '" + d.into.string() +
                                "'.\n" + named + " is kept at '" + hidden[0].string() + "'.");
              }),
              trx_test::ChildOutcome::Passed);
    setWritable(d.into, true);
    setWritable(d.from, true);
    const std::vector<fs::path> hidden = hiddenIn(d.into);
    ASSERT_EQ(hidden.size(), 1u);
    ASSERT_EQ(readFileText(c.folder ? hidden[0] / "Deep.qvp" : hidden[0]), newBytes);
    ASSERT_FALSE(fs::exists(d.from / d.item));
    const auto expectMarks = [&](const char* when) {
      SCOPED_TRACE(when);
      if (c.folder) {
        EXPECT_EQ(markOf(hidden[0] / "Deep.qvp"), "4");
        EXPECT_EQ(markOf(d.from / d.preset), "gone");
      }
      EXPECT_EQ(markOf(d.into / d.preset), c.beforeTheBin ? "2" : "gone");
    };
    expectMarks("right after");
    restartLibrary();
    expectMarks("after a restart");
    attachList();
    expectMarks("after a rescan");

    // The user brings it back where it came from.
    fs::rename(hidden[0], d.from / d.item);
    attachList();
    EXPECT_EQ(markOf(d.from / d.preset), "4");
    restartLibrary();
    EXPECT_EQ(markOf(d.from / d.preset), "4");
    if (!c.beforeTheBin) fs::remove_all(trashFiles().parent_path());
  }
}

// "Replace" with a folder moved in from another file system whose folder the user may not write:
// the move copies it, empties the source as far as it may and fails. The copy, the only whole
// one, takes the old folder's place with its rows (it is not thrown away), and the user is told.
TEST_F(TransferTest, AMoveAcrossFileSystemsThatEmptiesItsSourceKeepsTheWholeCopy) {
  const std::optional<fs::path> shm = folderOnAnotherFileSystem();
  if (!shm) GTEST_SKIP() << "no second file system at /dev/shm";
  const fs::path other = *shm;
  const fs::path source = other / "Drop/Pads";
  writePreset(source / "Deep.qvp", "Author:\n'New'\n");
  writePreset(source / "Sub/Low.qvp", "Author:\n'Low'\n");
  writePreset(user() / "Pads/Old.qvp", "");
  const std::string deepBytes = readFileText(source / "Deep.qvp");
  const std::string lowBytes = readFileText(source / "Sub/Low.qvp");
  ModulePresetList& l = attachList();
  giveToOrdinaryUser(other);
  setWritable(other / "Drop", false);

  dialogs.queueButton(kReplace);
  const std::string expected = "Move Error: Can not move 'Pads' to '" + user().string() +
                               "'.\n'Pads' is kept at '" + (user() / "Pads").string() + "'.";
  EXPECT_EQ(asOwnerOfTheLibrary([&] {
              PresetFSFolder userFolder("User", user());
              return !l.moveItems({source}, userFolder) && toldOnly(expected);
            }),
            trx_test::ChildOutcome::Passed);
  setWritable(other / "Drop", true);
  EXPECT_EQ(readFileText(user() / "Pads/Deep.qvp"), deepBytes);
  EXPECT_EQ(readFileText(user() / "Pads/Sub/Low.qvp"), lowBytes);
  EXPECT_FALSE(fs::exists(user() / "Pads/Old.qvp"));
  EXPECT_TRUE(fs::exists(trashFiles() / "Pads/Old.qvp"));
  EXPECT_TRUE(hiddenIn(user()).empty());
  EXPECT_FALSE(fs::exists(source / "Deep.qvp")) << "the move removed what it could";
  EXPECT_EQ(markOf(user() / "Pads/Old.qvp"), "gone");
  restartLibrary();
  EXPECT_EQ(markOf(user() / "Pads/Deep.qvp"), "-1");
  EXPECT_EQ(markOf(user() / "Pads/Sub/Low.qvp"), "-1");
  fs::remove_all(other);
}

// An ordinary move (no conflict, or "Keep Both") of a library folder that lies on another file
// system (a folder linked into the library) out of a folder the user may not write, while another
// process writes the library: the move copies it, empties the source as far as it may and fails.
// The copy, the only whole one, stays where it went with the folder's rows and marks, after a
// rescan and across a restart too, and the user is told where it is.
TEST_F(TransferTest, AnOrdinaryMoveAcrossFileSystemsThatEmptiesItsSourceKeepsCopyAndMarks) {
  const std::optional<fs::path> other = folderOnAnotherFileSystem();
  if (!other) GTEST_SKIP() << "no second file system at /dev/shm";
  fs::create_directory_symlink(*other, local() / "Linked");
  fs::create_directories(user() / "Free");
  writePreset(user() / "Pads/Old.qvp", "");
  const struct {
    const char* name;
    std::vector<Button> answers;
    fs::path into;
    fs::path landed;
  } cases[] = {
      {"no conflict", {}, user() / "Free", user() / "Free/Pads"},
      {"keep both", {kKeepBoth}, user(), user() / "Pads 2"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path from = local() / "Linked" / ("Drop " + std::to_string(number++));
    const fs::path source = from / "Pads";
    writePreset(source / "Deep.qvp", "Author:\n'" + from.filename().string() + "'\n");
    writePreset(source / "Sub/Low.qvp", "Author:\n'Low'\n");
    const std::string deepBytes = readFileText(source / "Deep.qvp");
    const std::string lowBytes = readFileText(source / "Sub/Low.qvp");
    ModulePresetList& l = attachList();
    ASSERT_EQ(l.setFavouriteMarkOfFiles({source / "Deep.qvp"}, 4), 1);
    ASSERT_EQ(l.setFavouriteMarkOfFiles({source / "Sub/Low.qvp"}, 2), 1);
    giveToOrdinaryUser(*other);
    setWritable(from, false);

    for (const Button answer : c.answers) dialogs.queueButton(answer);
    bench.viewMan->boxes.clear();
    const std::string expected = "Move Error: Can not move 'Pads' to '" + c.into.string() +
                                 "'.\n'Pads' is kept at '" + c.landed.string() + "'.";
    trx_test::OtherLibraryWriter writer;
    const std::string written =
        trx_test::besideOtherLibraryWriter(databasePath(), local().parent_path(), writer, [&] {
          EXPECT_EQ(asOwnerOfTheLibrary([&] {
                      PresetFSFolder target("Into", c.into);
                      return !l.moveItems({source}, target) && toldOnly(expected);
                    }),
                    trx_test::ChildOutcome::Passed);
        });
    EXPECT_EQ(written, "");
    EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE name LIKE 'Other %';"), writer.rows);
    setWritable(from, true);
    ASSERT_TRUE(fs::exists(source)) << "the source could not be removed whole";
    EXPECT_FALSE(fs::exists(source / "Deep.qvp")) << "the move removed what it could";
    EXPECT_EQ(readFileText(c.landed / "Deep.qvp"), deepBytes);
    EXPECT_EQ(readFileText(c.landed / "Sub/Low.qvp"), lowBytes);
    EXPECT_TRUE(hiddenIn(c.into).empty());
    const auto expectMarksAtTheCopy = [&](const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(markOf(c.landed / "Deep.qvp"), "4");
      EXPECT_EQ(markOf(c.landed / "Sub/Low.qvp"), "2");
      EXPECT_EQ(markOf(source / "Deep.qvp"), "gone");
    };
    expectMarksAtTheCopy("right after");
    restartLibrary();
    expectMarksAtTheCopy("after a restart");
    attachList();
    expectMarksAtTheCopy("after a rescan");
  }
  fs::remove_all(*other);
}

// A copy (no conflict, or "Keep Both") of a folder that fails part-way, at a preset the user may
// not read or on a full disk, and an ordinary move of such a folder from another file system (a
// folder linked into the library), whose copy fails so: nothing new is at the target, no private
// folder is left beside it, the source is whole with its mark, the library gains no row, and the
// user is told.
TEST_F(TransferTest, ACopyThatFailsPartWayLeavesNothingAtTheTarget) {
  const std::optional<fs::path> other = folderOnAnotherFileSystem();
  if (other) fs::create_directory_symlink(*other, local() / "Linked");
  fs::create_directories(user() / "Free");
  writePreset(user() / "Pads/Old.qvp", "");
  const struct {
    const char* name;
    bool moving;    // from the other file system
    bool diskFull;  // the copy runs out of room, else a preset in it is unreadable
    std::vector<Button> answers;
    fs::path into;
    fs::path wouldLand;
  } cases[] = {
      {"copy", false, false, {}, user() / "Free", user() / "Free/Pads"},
      {"copy, keep both", false, false, {kKeepBoth}, user(), user() / "Pads 2"},
      {"copy onto a full disk", false, true, {}, user() / "Free", user() / "Free/Pads"},
      {"move", true, false, {}, user() / "Free", user() / "Free/Pads"},
      {"move, keep both", true, false, {kKeepBoth}, user(), user() / "Pads 2"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.moving && !other) {
      ADD_FAILURE() << "no second file system at /dev/shm";
      continue;
    }
    const fs::path from =
        (c.moving ? local() / "Linked" : local()) / ("Drop " + std::to_string(number++));
    const fs::path source = from / "Pads";
    writePreset(source / "Deep.qvp", "Author:\n'" + from.filename().string() + "'\n");
    writePreset(source / "Sub/Low.qvp", "Author:\n'Low'\n");
    if (c.diskFull)
      std::ofstream(source / "Sub/Low.qvp", std::ios::app) << std::string(1 << 20, 'x');
    const std::vector<fs::path> files = {source / "Deep.qvp", source / "Sub/Low.qvp"};
    std::vector<std::string> bytes;
    for (const fs::path& file : files) bytes.push_back(readFileText(file));
    ModulePresetList& l = attachList();
    ASSERT_EQ(l.setFavouriteMarkOfFiles({source / "Deep.qvp"}, 4), 1);
    const std::int64_t rows = outside("SELECT COUNT(*) FROM presets;");
    if (other) giveToOrdinaryUser(*other);
    if (!c.diskFull) fs::permissions(source / "Sub/Low.qvp", fs::perms::none);

    for (const Button answer : c.answers) dialogs.queueButton(answer);
    bench.viewMan->boxes.clear();
    const std::string expected =
        std::string(c.moving ? "Move Error: Can not move" : "Copy Error: Can not copy") +
        " 'Pads' to '" + c.into.string() + "'.";
    EXPECT_EQ(asOwnerOfTheLibrary([&] {
                PresetFSFolder target("Into", c.into);
                const auto transfer = [&] {
                  return c.moving ? l.moveItems({source}, target) : l.copyItems({source}, target);
                };
                const bool done =
                    c.diskFull ? trx_test::withFileSizeLimit(4096, transfer) : transfer();
                return !done && toldOnly(expected);
              }),
              trx_test::ChildOutcome::Passed);
    fs::permissions(source / "Sub/Low.qvp", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.wouldLand))) << "a half-written copy";
    EXPECT_TRUE(hiddenIn(c.into).empty()) << "a private folder left beside the target";
    for (std::size_t i = 0; i < files.size(); ++i)
      EXPECT_EQ(readFileText(files[i]), bytes[i]) << files[i];
    EXPECT_EQ(markOf(source / "Deep.qvp"), "4");
    EXPECT_EQ(outside("SELECT COUNT(*) FROM presets;"), rows);
    restartLibrary();
    attachList();
    EXPECT_EQ(markOf(source / "Deep.qvp"), "4") << "after a rescan";
    EXPECT_EQ(markOf(c.wouldLand / "Deep.qvp"), "gone") << "after a rescan";
  }
  if (other) fs::remove_all(*other);
}

// Presets and folders moved or copied into a folder the user may not write: every source stays
// whole with its rows and marks, the library gains no row, the user is told which items failed,
// and nothing is left in the folder; with "Replace" the old item there stays too.
TEST_F(TransferTest, IntoAReadOnlyFolderNothingMovesAndTheUserIsTold) {
  fs::create_directories(local() / "Keys/Soft/Inner");
  writePreset(local() / "Keys/Soft/Inner/Glass.qvp", "");
  const fs::path readOnly = user() / "Locked";
  writePreset(readOnly / "Deep.qvp", "Author:\n'Locked'\n");
  ModulePresetList& l = attachList();
  ASSERT_EQ(l.setFavouriteMarkOfFiles({local() / "Keys/Deep.qvp"}, 3), 1);
  ASSERT_EQ(l.setFavouriteMarkOfFiles({local() / "Keys/Soft/Inner/Glass.qvp"}, 2), 1);
  ASSERT_EQ(l.setFavouriteMarkOfFiles({readOnly / "Deep.qvp"}, 1), 1);
  const std::string newBytes = readFileText(local() / "Keys/Deep.qvp");
  const std::string lockedBytes = readFileText(readOnly / "Deep.qvp");
  const std::int64_t rows = outside("SELECT COUNT(*) FROM presets;");
  const std::int64_t folders = outside("SELECT COUNT(*) FROM dirCache;");
  setWritable(readOnly, false);
  const struct {
    const char* name;
    bool moving;
    std::vector<Button> answers;
  } cases[] = {
      {"move", true, {kReplace}},
      {"copy", false, {kReplace}},
      {"move, keep both", true, {kKeepBoth}},
      {"copy, keep both", false, {kKeepBoth}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Button answer : c.answers) dialogs.queueButton(answer);
    bench.viewMan->boxes.clear();
    const std::string expected =
        std::string(c.moving ? "Move Error: Can not move" : "Copy Error: Can not copy") +
        " 'Deep.qvp', 'Soft' to '" + readOnly.string() + "'.";
    EXPECT_EQ(
        asOwnerOfTheLibrary([&] {
          PresetFSFolder target("Locked", readOnly);
          const std::vector<fs::path> sources{local() / "Keys/Deep.qvp", local() / "Keys/Soft"};
          const bool placed =
              c.moving ? l.moveItems(sources, target) : l.copyItems(sources, target);
          const bool told = bench.viewMan->boxes == std::vector<std::string>{expected};
          for (const std::string& box : bench.viewMan->boxes)
            if (!told) std::fprintf(stderr, "box: %s\n", box.c_str());
          return !placed && told;
        }),
        trx_test::ChildOutcome::Passed);
    EXPECT_EQ(readFileText(local() / "Keys/Deep.qvp"), newBytes);
    EXPECT_TRUE(fs::exists(local() / "Keys/Soft/Inner/Glass.qvp"));
    EXPECT_EQ(markOf(local() / "Keys/Deep.qvp"), "3");
    EXPECT_EQ(markOf(local() / "Keys/Soft/Inner/Glass.qvp"), "2");
    EXPECT_EQ(readFileText(readOnly / "Deep.qvp"), lockedBytes);
    EXPECT_EQ(markOf(readOnly / "Deep.qvp"), "1");
    std::vector<fs::path> inside;
    for (const auto& entry : fs::directory_iterator(readOnly)) inside.push_back(entry.path());
    EXPECT_EQ(inside, std::vector<fs::path>{readOnly / "Deep.qvp"});
    EXPECT_EQ(outside("SELECT COUNT(*) FROM presets;"), rows);
    EXPECT_EQ(outside("SELECT COUNT(*) FROM dirCache;"), folders);
  }
  setWritable(readOnly, true);
  EXPECT_FALSE(fs::exists(trashFiles()));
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
