// Saving presets from a list inside a real editor: names refused and trimmed, the folder a save
// goes to, the "Preset exists" question with its ".bak" copies, the names the saver proposes,
// an NKS save that the engine's empty controller layout stops, and, on a real preset library,
// that a failed save leaves the old file, "PFile" and the library row as they were while a new
// preset enters the library, also while another process writes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_DialogProvider.h"
#include "AM_FilesystemSupport.h"
#include "BoundFolder.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "FileSizeLimit.h"
#include "FileText.h"
#include "LibraryList.h"
#include "LogCapture.h"
#include "ModulePresetList.h"
#include "OtherLibraryWriter.h"
#include "ParameterInfo.h"
#include "RunCommand.h"
#include "TempDataFolder.h"
#include "TempFolder.h"

namespace module_preset_list_save_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_test::BoxRecordingViewMan;
using trx_test::readFileText;

// The engine's state is whatever the test says it is.
class StateInterface : public view_test::TestInterface {
 public:
  using view_test::TestInterface::TestInterface;
  // The argument is ignored and the text is returned by value, so a test sets what the next save
  // writes by assigning to state, and clears it to act as an engine that gives none.
  std::string getStateInfo(const char*) override { return state; }
  std::string state = "#AM=Trommelux\n";
};

// A directory-bound folder whose presets the tests do not need.
class DiskFolder final : public trx_test::BoundFolder<DiskFolder> {
 public:
  using BoundFolder::BoundFolder;
  const char* className() const override { return "DiskFolder"; }
  // The result is empty whatever the query asks, so tests with this folder check saves through the
  // files on disk and the core's parameters, not through list items.
  std::vector<PresetListItem> presets(const PresetFolderQuery&) override { return {}; }
};

// The answers to the "Preset exists" box, in its button order.
enum Answer : std::size_t { kBackupAndSave = 0, kOverwrite = 1, kCancel = 2 };

// The core's preset parameters for a bench's builder.
void addCoreParameters(view_test::TestProvider& p, std::int32_t m) {
  p.addParameter(m, "PFile", "preset file", k_chunkText, 0, 256, 0);
  p.addParameter(m, "PFold", "preset folder", k_chunkText, 0, 256, 0);
  p.addParameter(m, "DFold", "shown folder", k_chunkText, 0, 256, 0);
  p.addParameter(m, "0Instnc", "instance", k_float, 0, 1, 0);
}

// Looks the parameter up by module and name, then reads its text through the ParamID. A null
// pointer becomes an empty string, so an unset parameter and an empty text look the same. The
// lookup result is dereferenced at once, so the name must be one that addCoreParameters
// registered.
template <class Bench>
std::string coreText(Bench& bench, const char* name) {
  const ParameterInfo* record = bench.viewInterface.findParameter("PCore", name);
  auto* chunk =
      static_cast<const char*>(bench.viewInterface.getParameterValuePointer(record->ParamID));
  return chunk ? std::string(chunk) : std::string();
}

// Puts a known text into a core parameter before a save, so that a later coreText shows whether
// the save left it alone or wrote it.
template <class Bench>
void setCoreText(Bench& bench, const char* name, const std::string& value) {
  bench.viewInterface.setStringParameter(bench.viewInterface.findParameter("PCore", name),
                                         value.c_str());
}

// Saves into plain folders below a temporary root, without a library. The list owns the folder
// tree, and local, bass, user and mine only point into it, so they are valid no longer than the
// list that makeList built last.
class SaveTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so dialogs already exists when the platform
  // gets its address.
  SaveTest() { AM_Platform::installDialogProvider(&dialogs); }
  ~SaveTest() override {
    // The list refers to the bench's view manager, so it goes while the bench still stands. The
    // provider is then withdrawn before dialogs is destroyed, or the platform would keep a pointer
    // to a dead object.
    list.reset();
    AM_Platform::installDialogProvider(nullptr);
  }

  // The main list with Local (Bass) and, unless left out, User (Mine).
  ModulePresetList& makeList(bool withUser = true) {
    // A second call replaces the list, and the earlier tree with all its folders goes with it.
    list = std::make_unique<ModulePresetList>(*bench.viewMan, "Trommelux", "Presets", "main", 0);
    PresetFolder& root = list->createRootFolder();
    local = root.addChild(std::make_unique<DiskFolder>("Local", temp.root() / "Local"));
    bass = local->addChild(std::make_unique<DiskFolder>("Bass", temp.root() / "Local/Bass"));
    // Only this branch sets user and mine, so a test that calls makeList(false) works with local
    // and bass alone.
    if (withUser) {
      user = root.addChild(std::make_unique<DiskFolder>("User", temp.root() / "User"));
      mine = user->addChild(std::make_unique<DiskFolder>("Mine", temp.root() / "User/Mine"));
    }
    return *list;
  }
  // The name is taken with its full extension, so that copies such as "Pad.qvp.bak" can be named
  // too.
  fs::path userFile(const std::string& name) const { return temp.root() / "User" / name; }

  trx_test::TempFolder temp{"save"};
  AM_Platform::ScriptedDialogProvider dialogs;
  trx_test::EditorBench<BoxRecordingViewMan, StateInterface> bench{
      {.product = "TrxBrowserSave", .module = "PCore", .build = addCoreParameters}};
  std::unique_ptr<ModulePresetList> list;
  PresetFolder *local = nullptr, *bass = nullptr, *user = nullptr, *mine = nullptr;
};

// No folder is put on show here, so the accepted save also shows that the default target is User.
TEST_F(SaveTest, NamesWithForbiddenCharactersAreRefusedAndOthersTrimmed) {
  ModulePresetList& l = makeList();
  bench.viewInterface.state = "#AM=Trommelux\nstate one\n";

  // The slash would make "A/B" a path with a directory in it. The refusal arrives as a view
  // manager box, not through the dialog provider, whose message count is still 0 at the end of the
  // test.
  EXPECT_FALSE(l.savePreset("A/B"));
  EXPECT_EQ(bench.viewMan->boxes,
            (std::vector<std::string>{"Saving preset failed: The name 'A/B' can't be used."}));
  EXPECT_EQ(AM_STD::countVisibleFiles(temp.root() / "User"), 0u);

  // The blanks at both ends are cut before the file name is built: "  Pad  " gives Pad.qvp and the
  // current name "Pad".
  EXPECT_TRUE(l.savePreset("  Pad  "));
  EXPECT_EQ(readFileText(userFile("Pad.qvp")), bench.viewInterface.state);
  EXPECT_EQ(coreText(bench, "PFile"), "Pad.qvp");
  // The folder is stored as a tree path with backslashes, while the file name in PFile carries the
  // extension.
  EXPECT_EQ(coreText(bench, "PFold"), "\\User");
  EXPECT_EQ(l.currentPresetName(), "Pad");
  EXPECT_EQ(l.currentExtension(), ".qvp");
  EXPECT_EQ(bench.provider.value(bench.viewInterface.findParameter("PCore", "0Instnc")->ParamID),
            0.0f);
  EXPECT_EQ(dialogs.messages().size(), 0u) << "a new file needs no question";
}

// Checks which folder a save would take, without saving. The rule moves the target to User only
// when the folder on show lies outside it, so \User\Mine stays Mine while \Local\Bass becomes
// User. With nothing on show User is taken even with the rule off, and without a User folder the
// choice falls to Local.
TEST_F(SaveTest, TheDefaultFolderFollowsTheUserFolderRule) {
  struct Case {
    const char* what;
    bool rule;
    bool suspended;
    bool withUser;
    const char* shown;  // tree path of the folder on show ("" none)
    const char* expected;
  };
  const Case cases[] = {
      {"rule on, Local on show", true, false, true, "\\Local\\Bass", "User"},
      {"rule off, Local on show", false, false, true, "\\Local\\Bass", "Bass"},
      {"rule on, below User", true, false, true, "\\User\\Mine", "Mine"},
      {"rule suspended", true, true, true, "\\Local\\Bass", "Bass"},
      {"nothing on show", false, false, true, "", "User"},
      {"nothing on show, no User", false, false, false, "", "Local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds a new list, so the folder on show in one case cannot decide the next.
    ModulePresetList& l = makeList(c.withUser);
    l.preferences().alwaysSaveIntoUserFolder.set(c.rule);
    // Showing the tagger suspends the rule: with the rule on and \Local\Bass on show, the target
    // stays Bass instead of User.
    l.setTaggerShown(c.suspended);
    // An empty path shows the root itself, which counts as no folder on show.
    if (*c.shown)
      l.showFolder(l.rootFolder()->findFolderByTreePath(AM_Presets::widePath(c.shown), false), 0);
    else
      l.showFolder(l.rootFolder(), 0);
    const PresetFileFolder* folder = l.defaultSaveFolder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->name(), c.expected);
  }
}

TEST_F(SaveTest, BackupAndSaveKeepsTwoCopiesThenStartsAgainWithOne) {
  ModulePresetList& l = makeList();
  const fs::path pad = userFile("Pad.qvp");
  // The file is written directly, so the first save already meets an existing preset and has to
  // ask.
  std::ofstream(pad, std::ios::binary) << "version 0";
  for (int save = 1; save <= 3; ++save) {
    // One answer is queued for each save. The count of unexpected requests at the end of the test
    // shows that no save asked more often than that.
    dialogs.queueButton(kBackupAndSave);
    bench.viewInterface.state = "version " + std::to_string(save);
    ASSERT_TRUE(l.savePreset("Pad")) << save;
    EXPECT_EQ(readFileText(pad), bench.viewInterface.state);
    // Save 1 moved version 0 to .bak. Save 2 found .bak taken, kept it, and put version 1 into
    // .bak1.
    if (save == 2) {
      EXPECT_EQ(readFileText(userFile("Pad.qvp.bak")), "version 0");
      EXPECT_EQ(readFileText(userFile("Pad.qvp.bak1")), "version 1");
    }
  }
  // The third save found both copies: one copy is left, holding the file before that save.
  EXPECT_EQ(readFileText(userFile("Pad.qvp.bak")), "version 2");
  EXPECT_FALSE(fs::exists(userFile("Pad.qvp.bak1")));
  EXPECT_EQ(dialogs.messages().at(0).caption, "Preset exists");
  EXPECT_EQ(dialogs.messages().at(0).buttons,
            (std::vector<std::string>{"Backup + Save", "Overwrite", "Cancel"}));

  // Cancel (and a box closed without a choice) keep the file; Overwrite makes no copy.
  dialogs.queueButton(kCancel);
  // The two queued answers serve the two refused saves in order: the first presses Cancel, the
  // second closes the box.
  dialogs.queueClosed();
  bench.viewInterface.state = "not wanted";
  EXPECT_FALSE(l.savePreset("Pad"));
  EXPECT_FALSE(l.savePreset("Pad"));
  EXPECT_EQ(readFileText(pad), "version 3");
  dialogs.queueButton(kOverwrite);
  bench.viewInterface.state = "version 4";
  EXPECT_TRUE(l.savePreset("Pad"));
  EXPECT_EQ(readFileText(pad), "version 4");
  // This copy still dates from the third save. Had Overwrite made a copy, version 3 would have
  // turned up in it.
  EXPECT_EQ(readFileText(userFile("Pad.qvp.bak")), "version 2");
  EXPECT_EQ(dialogs.unexpectedRequests(), 0u);
}

// A name that is not taken stays as it is. A taken one gets the first free number from its own
// number on, or from 2 if it has none: "Pad" gives "Pad 2" although "Pad 7" exists, and "Lead"
// skips "Lead 2" and gives "Lead 3". Leading zeros keep their width, so "Pad 007" gives "Pad 008".
// An empty name starts from the list's preset type name.
TEST_F(SaveTest, TheSaverProposesTheNextFreeNumberedName) {
  ModulePresetList& l = makeList();
  for (const char* file : {"Pad.qvp", "Pad 7.qvp", "Pad 007.qvp", "Lead.qvp", "Lead 2.qvp"})
    std::ofstream(userFile(file)) << "x";
  const struct {
    const char* given;
    const char* proposed;
  } cases[] = {{"Pad", "Pad 2"},   {"Pad 7", "Pad 8"}, {"Pad 007", "Pad 008"},
               {"Lead", "Lead 3"}, {"Free", "Free"},   {"", "Presets"}};
  for (const auto& c : cases) EXPECT_EQ(l.proposeSaveName(c.given), c.proposed) << c.given;
  // A list without a preset type name starts from "...".
  ModulePresetList unnamed(*bench.viewMan, "Trommelux", "", "", 0);
  // This list has its own tree over the same User directory, so only the missing type name sets it
  // apart from the first list.
  unnamed.createRootFolder().addChild(std::make_unique<DiskFolder>("User", temp.root() / "User"));
  EXPECT_EQ(unnamed.proposeSaveName(""), "...");

  // Without "Generational Save", or while the tagger suspends it, the name stays.
  l.preferences().generationalSave.set(false);
  EXPECT_EQ(l.proposeSaveName("Pad"), "Pad");
  // The preference goes back on first, so that the tagger alone explains why the name stays in the
  // next check.
  l.preferences().generationalSave.set(true);
  l.setTaggerShown(true);
  EXPECT_EQ(l.proposeSaveName("Pad"), "Pad");
}

// Goes through the refusals in turn, no folder and then no state, before one save succeeds. Both
// are reported in the log, and each step changes one condition, so each message has one cause.
TEST_F(SaveTest, AModulePresetGoesIntoTheFolderOnShowOnly) {
  trx_test::LogCapture log;
  ModulePresetList modules(*bench.viewMan, "Trommelux", "Osc", "Osc",
                           AM_ViewPresetList::kKindModule);
  PresetFolder& root = modules.createRootFolder();
  PresetFolder* saws = root.addChild(std::make_unique<DiskFolder>("Saws", temp.root() / "Saws"));
  root.addChild(std::make_unique<DiskFolder>("User", temp.root() / "ModUser"));
  // A text that no save here would write, so that the later check can tell an untouched PFile from
  // one that was set.
  setCoreText(bench, "PFile", "Before.qvp");

  // Nothing on show: the "User" folder is not taken instead.
  modules.showFolder(&root, 0);
  bench.viewInterface.state = "#AM=Osc\nsaw\n";
  EXPECT_FALSE(modules.savePreset("Buzz"));
  EXPECT_TRUE(log.contains("Error can't save module preset: no target folder selected."));
  EXPECT_EQ(AM_STD::countVisibleFiles(temp.root() / "ModUser"), 0u);

  // With a folder now on show, the cleared state is the only reason left for the next save to
  // fail.
  modules.showFolder(saws, 0);
  bench.viewInterface.state.clear();
  EXPECT_FALSE(modules.savePreset("Buzz"));
  EXPECT_TRUE(log.contains("Error can't save module preset: state empty."));

  bench.viewInterface.state = "#AM=Osc\nsaw\n";
  EXPECT_TRUE(modules.savePreset("Buzz"));
  EXPECT_EQ(readFileText(temp.root() / "Saws/Buzz.qvp"), "#AM=Osc\nsaw\n");
  EXPECT_EQ(modules.currentPresetName(), "Buzz");
  EXPECT_EQ(coreText(bench, "PFile"), "Before.qvp") << "module presets leave the core alone";

  // Over an existing one the question comes as for the instrument's presets.
  dialogs.queueButton(kBackupAndSave);
  bench.viewInterface.state = "#AM=Osc\nsaw 2\n";
  EXPECT_TRUE(modules.savePreset("Buzz"));
  EXPECT_EQ(readFileText(temp.root() / "Saws/Buzz.qvp.bak"), "#AM=Osc\nsaw\n");
  EXPECT_EQ(readFileText(temp.root() / "Saws/Buzz.qvp"), "#AM=Osc\nsaw 2\n");
}

// ---- On a real library

class LibrarySaveTest : public trx_test::LibraryTest {
 protected:
  // Pad.qvp is written before the library is set up, because the failed-overwrite test needs a row
  // for it from the start. The User folder is then put on show, and PFile and PFold get known
  // texts that a failed save must leave in place.
  LibrarySaveTest() {
    writePreset(user() / "Pad.qvp", "Author:\n'Someone'\n");
    setUpLibrary(true);
    AM_Platform::installDialogProvider(&dialogs);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      userFolder = root.addChild(std::make_unique<PresetDBFolder>("User", user()));
    });
    list->showFolder(userFolder, 0);
    setCoreText(bench, "PFile", "Before.qvp");
    setCoreText(bench, "PFold", "\\Local");
  }
  ~LibrarySaveTest() override {
    list.reset();
    AM_Platform::installDialogProvider(nullptr);
  }
  // Returns every column of the row as the shell prints it, so a change in any of them makes the
  // text differ. The name goes into a quoted literal as it is, so it must not hold a single quote.
  std::string row(const std::string& name) {
    return mainShell("SELECT * FROM presets WHERE name = '" + name + "';");
  }

  AM_Platform::ScriptedDialogProvider dialogs;
  trx_test::EditorBench<BoxRecordingViewMan, StateInterface> bench{
      {.product = "TrxBrowserSaveLibrary", .module = "PCore", .build = addCoreParameters}};
  std::unique_ptr<ModulePresetList> list;
  PresetFolder* userFolder = nullptr;
};

TEST_F(LibrarySaveTest, AFailedOverwriteLeavesTheOldPresetAndEverythingAboutIt) {
  const fs::path pad = user() / "Pad.qvp";
  const std::string oldBytes = readFileText(pad);
  const std::string oldRow = row("Pad");
  // Without a row at the start, the comparison at the end would match two empty texts and prove
  // nothing.
  ASSERT_NE(oldRow, "");
  const std::string oldName = list->currentPresetName();

  // The engine gives no state.
  bench.viewInterface.state.clear();
  EXPECT_FALSE(list->savePreset("Pad", true, false, userFolder));

  // The write itself fails: no file may grow past a few bytes meanwhile.
  bench.viewInterface.state = std::string(1 << 20, 'x');
  // Only the save runs under the limit. Its result is carried out of the lambda and checked once
  // the limit no longer applies.
  const bool written = trx_test::withFileSizeLimit(
      4096, [&] { return list->savePreset("Pad", true, false, userFolder); });
  EXPECT_FALSE(written);

  EXPECT_EQ(readFileText(pad), oldBytes);
  EXPECT_EQ(coreText(bench, "PFile"), "Before.qvp");
  EXPECT_EQ(coreText(bench, "PFold"), "\\Local");
  EXPECT_EQ(list->currentPresetName(), oldName);
  EXPECT_EQ(row("Pad"), oldRow);
  // Pad.qvp must be alone in the folder, so a half-written temporary file or a .bak copy fails
  // here.
  for (const auto& entry : fs::directory_iterator(user()))
    EXPECT_EQ(entry.path().filename(), "Pad.qvp") << "a leftover beside the preset";
}

TEST_F(LibrarySaveTest, ANewPresetEntersTheLibraryAndBecomesCurrent) {
  bench.viewInterface.state = "#AM=Trommelux\n#cm=main\n";
  ASSERT_TRUE(list->savePreset("Fresh", false, false, userFolder));
  EXPECT_EQ(readFileText(user() / "Fresh.qvp"), bench.viewInterface.state);
  const std::optional<std::int64_t> id = library().presetIDForFile(user() / "Fresh.qvp");
  // The comparisons below need a real id: two empty optionals would compare equal and hide a
  // preset that never got its row.
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(list->currentPresetId(), id);
  EXPECT_EQ(list->currentPresetName(), "Fresh");
  EXPECT_EQ(coreText(bench, "PFile"), "Fresh.qvp");

  // Overwriting keeps the row (and so the user's marks) of the old file.
  dialogs.queueButton(kOverwrite);
  bench.viewInterface.state = "#AM=Trommelux\n#cm=main\nchanged\n";
  ASSERT_TRUE(list->savePreset("Fresh", false, false, userFolder));
  // The same id means that the row was kept, not deleted and inserted again. Rows in other tables
  // that refer to a preset by its id, as tagMap does, would otherwise lose it.
  EXPECT_EQ(library().presetIDForFile(user() / "Fresh.qvp"), id);
}

// The lambda saves while the other process adds its own rows to the same database. Both sides are
// counted afterwards: the 20 presets saved here and the 200 rows written there.
TEST_F(LibrarySaveTest, SavesWhileAnotherProcessWritesTheLibraryLoseNothing) {
  const std::string printed =
      trx_test::besideOtherLibraryWriter(databasePath(), local().parent_path(), {}, [&] {
        for (int i = 0; i < 20; ++i) {
          bench.viewInterface.state = "#AM=Trommelux\nsave " + std::to_string(i) + "\n";
          // The names run from "Mine 0" to "Mine 19", so no save meets a file of an earlier round.
          EXPECT_TRUE(list->savePreset("Mine " + std::to_string(i), false, true, userFolder)) << i;
        }
      });
  EXPECT_EQ(printed, "");
  for (int i = 0; i < 20; ++i)
    EXPECT_TRUE(library().presetIDForFile(user() / ("Mine " + std::to_string(i) + ".qvp"))) << i;
  EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE name LIKE 'Other %';"), 200);
}

TEST_F(LibrarySaveTest, AnNksSaveStopsAtTheMissingPagesAndRestoresTheFolders) {
  trx_test::LogCapture log;
  trx_test::TempDataFolder data("TrxBrowserSaveLibrary");
  // The folder must exist for the first save to get as far as the controller pages. The second
  // half removes it to reach the other error.
  fs::create_directories(data.dataFolder() / "NKS");
  ModulePresetList& l = *list;
  // PFold and DFold get different texts, so a restore that mixed them up would show. PFile keeps
  // the "Before.qvp" of the fixture.
  setCoreText(bench, "PFold", "\\Local\\Bass");
  setCoreText(bench, "DFold", "\\Local");
  bench.viewInterface.setPresetFormat(3);

  EXPECT_FALSE(l.savePreset("Pad"));
  EXPECT_TRUE(log.contains("Error while trying to write nks file! no pages!")) << log.text();
  // The save fails before anything is written, so not even a partial file remains. The folder must
  // also be empty for the removal further down to succeed.
  EXPECT_TRUE(fs::is_empty(data.dataFolder() / "NKS"));
  EXPECT_EQ(coreText(bench, "PFold"), "\\Local\\Bass");
  EXPECT_EQ(coreText(bench, "DFold"), "\\Local");
  EXPECT_EQ(coreText(bench, "PFile"), "Before.qvp");

  // Without an NKS folder the user is told and nothing is tried.
  fs::remove(data.dataFolder() / "NKS");
  dialogs.queueButton(0);
  EXPECT_FALSE(l.savePreset("Pad"));
  // Exactly one message over both saves also shows that the first attempt raised no dialog,
  // although User is on show and holds a Pad.qvp.
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Error");
  EXPECT_EQ(dialogs.messages()[0].text, "Can't access NKS directory");
}

}  // namespace
}  // namespace module_preset_list_save_test_cpp
