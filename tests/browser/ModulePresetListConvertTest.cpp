// The list's conversion of presets to another format, its bank and author edits, new folders,
// the core's meta texts and the small drop helpers, on a real preset library: the questions
// asked when targets exist, the state put back afterwards, ".qvp" meta comments rewritten while
// other formats keep their bytes, and no row or mark lost while another process writes the
// library.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_ControllerLayout.h"
#include "AM_DialogProvider.h"
#include "AM_Tags.h"
#include "BoxRecordingViewMan.h"
#include "EchoStateInterface.h"
#include "EditorBench.h"
#include "FileSizeLimit.h"
#include "FileText.h"
#include "LibraryList.h"
#include "ModulePresetList.h"
#include "OtherLibraryWriter.h"
#include "ParameterInfo.h"
#include "RunCommand.h"
#include "TempDataFolder.h"

namespace module_preset_list_convert_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_test::BoxRecordingViewMan;
using trx_test::readFileText;

// The echoing engine, with one controller page on demand so that an NKS file can be written.
class StateInterface : public trx_test::EchoStateInterface {
 public:
  using trx_test::EchoStateInterface::EchoStateInterface;
  // Leaves the list of pages empty unless a test asks for one. The single page "Main" has one
  // section "Osc" with one control "Level", bound to the parameter "0Instnc" that
  // addCoreParameters registers.
  void getControllerLayout(std::int32_t, std::int32_t,
                           std::vector<AM_ControllerLayoutPage>& pages) override {
    if (!withPages) return;
    AM_ControllerLayoutPage page{"Main", {{"Osc", {{"Level", findParameter("PCore", "0Instnc")}}}}};
    pages.push_back(page);
  }
  // Off by default; the NKS test turns it on before it converts.
  bool withPages = false;
};

// Values for setPresetFormat. In these tests the host format writes ".fxp" files beside the
// sources, and NKS writes into the "NKS" folder of the product's data folder.
enum Format : std::int32_t { kHostFormat = 0, kNks = 3 };

// Used twice: to register the parameters and, at the end of the meta test, to check that
// clearMetaParams emptied each of them. A name added here is covered by both.
constexpr const char* kMetaNames[] = {"MetaA",   "MetaD", "MetaH",  "MetaB",
                                      "MetaCat", "MetaF", "MetaCha"};

// Registers what the list writes to the core. The coreText helper looks these up by name under
// "PCore", so a text that a test reads has to be registered here.
void addCoreParameters(view_test::TestProvider& p, std::int32_t m) {
  p.addParameter(m, "PFile", "preset file", k_chunkText, 0, 256, 0);
  p.addParameter(m, "PFold", "preset folder", k_chunkText, 0, 256, 0);
  p.addParameter(m, "DFold", "shown folder", k_chunkText, 0, 256, 0);
  p.addParameter(m, "0Instnc", "instance", k_float, 0, 1, 0);
  for (const char* name : kMetaNames) p.addParameter(m, name, name, k_chunkText, 0, 128, 0);
}

// Starts with Kick, Snare and Clap in Local with the bank Drums, and Hat alone in User with the
// bank Perc. The bank and author tests count on this split: Hat is the preset that a change to
// Local must not reach.
class ConvertTest : public trx_test::LibraryTest {
 protected:
  // The order matters: the files are written before the library is set up, and drumsFolder is
  // looked up after the list got its library, because the folders below "Bank" come from the bank
  // values of the rows.
  ConvertTest() {
    writePreset(local() / "Kick.qvp", "Bank:\n'Drums'\n");
    writePreset(local() / "Snare.qvp", "Bank:\n'Drums'\n");
    writePreset(local() / "Clap.qvp", "Bank:\n'Drums'\n");
    writePreset(user() / "Hat.qvp", "Bank:\n'Perc'\n");
    setUpLibrary(true);
    AM_Platform::installDialogProvider(&dialogs);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      localFolder = root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      userFolder = root.addChild(std::make_unique<PresetDBFolder>("User", user()));
      root.addChild(std::make_unique<PresetBankParentFolder>());
    });
    // The library's bank values: "Drums", "Perc" and "[no Bank]".
    drumsFolder =
        list->rootFolder()->findFolderByTreePath(AM_Presets::widePath("\\Bank\\Drums"), false);
    // shown() searches only the items on display, so the tests start with Local shown.
    list->showFolder(localFolder, 0);
  }
  // The list goes first, while the library, the view manager and the dialog provider it works with
  // are still there.
  ~ConvertTest() override {
    list.reset();
    AM_Platform::installDialogProvider(nullptr);
  }

  // Gives pointers into the list's own items, so they are good only as long as the list keeps
  // those items. Only ".qvp" rows count, which keeps a converted "Kick.fxp" out of the selection;
  // a missing or doubled name fails the size check.
  std::vector<const PresetListItem*> shown(const std::vector<const char*>& names) {
    std::vector<const PresetListItem*> found;
    for (const char* name : names)
      for (const PresetListItem& item : list->items())
        if (item.data() && item.data()->name == name && item.data()->extension == ".qvp")
          found.push_back(&item);
    EXPECT_EQ(found.size(), names.size());
    return found;
  }
  std::string coreText(const char* name) { return trx_test::coreText(bench.viewInterface, name); }
  // Returns the shell's output with its line end, which is why the tests compare with "Drums\n"
  // and why an empty value reads "\n".
  std::string bankOf(const char* name) {
    return mainShell(std::string("SELECT bank FROM presets WHERE name = '") + name + "';");
  }

  // Declared before the bench and the list, so it is destroyed after both.
  AM_Platform::ScriptedDialogProvider dialogs;
  // The product name has to match the one given to TempDataFolder in the NKS test, so that both
  // mean the same data folder.
  trx_test::EditorBench<BoxRecordingViewMan, StateInterface> bench{
      {.product = "TrxBrowserConvert", .module = "PCore", .build = addCoreParameters}};
  std::unique_ptr<ModulePresetList> list;
  // Plain pointers to folders that the list's tree owns; they end with the list.
  PresetFolder *localFolder = nullptr, *userFolder = nullptr, *drumsFolder = nullptr;
};

// ---- Conversion

TEST_F(ConvertTest, ExistingTargetsAreAskedAboutAndTheInstrumentKeepsItsPreset) {
  bench.viewInterface.setPresetFormat(kHostFormat);
  // Converting loads each selected preset into the instrument, so a preset that is not part of any
  // selection is made current first. The end of the loop checks that it is current again.
  list->setCurrentPreset("Playing", ".qvp", -1);
  const std::string dir = local().string();
  // The answer is an index into the buttons of that case: 1 is "Cancel" for a single preset but
  // "Skip" when only two of three targets exist. Without a title no box may come at all.
  struct Case {
    const char* what;
    std::vector<const char*> selected;
    std::vector<const char*> existing;  // targets there before
    std::optional<std::size_t> answer;  // the button pressed; none: the box is closed
    const char* title;
    const char* text;
    std::vector<std::string> buttons;
    bool result;
    std::vector<const char*> converted;
  };
  // Named here because the cases keep only its c_str(), which must stay valid through the loop.
  const std::string one = "preset 'Kick.fxp' already exists at '" + dir + "'.\nWhat to do?";
  // "Skip" is offered only when it would leave something to convert: with 2 of 3 targets present
  // there are three buttons, with 1 of 1 or 3 of 3 just "Replace" and "Cancel".
  const Case cases[] = {
      {"one preset, its target exists",
       {"Kick"},
       {"Kick"},
       1,
       "Kick.fxp already exists.",
       one.c_str(),
       {"Replace", "Cancel"},
       false,
       {}},
      {"box closed",
       {"Kick"},
       {"Kick"},
       std::nullopt,
       "Kick.fxp already exists.",
       one.c_str(),
       {"Replace", "Cancel"},
       false,
       {}},
      {"two of three, Skip",
       {"Kick", "Snare", "Clap"},
       {"Kick", "Snare"},
       1,
       "2 presets already exists.",
       "2 of 3 presets already exists.\nWhat to do?",
       {"Replace", "Skip", "Cancel"},
       true,
       {"Clap"}},
      {"all three, Replace",
       {"Kick", "Snare", "Clap"},
       {"Kick", "Snare", "Clap"},
       0,
       "3 presets already exists.",
       "3 of 3 presets already exists.\nWhat to do?",
       {"Replace", "Cancel"},
       true,
       {"Kick", "Snare", "Clap"}},
      {"nothing exists",
       {"Kick", "Clap"},
       {},
       std::nullopt,
       nullptr,
       nullptr,
       {},
       true,
       {"Kick", "Clap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the targets of the case before, so that only those named in c.existing are there,
    // each with the text "old" as a mark that it was not written again.
    for (const char* name : {"Kick", "Snare", "Clap"})
      fs::remove(local() / (std::string(name) + ".fxp"));
    for (const char* name : c.existing)
      std::ofstream(local() / (std::string(name) + ".fxp")) << "old";
    // Shows the folder anew for each case, before shown() takes pointers to its items.
    list->showFolder(localFolder, 0);
    bench.viewInterface.state = "#AM=Trommelux\nplaying\n";
    const std::string pfile = coreText("PFile");
    // The provider keeps its messages over all cases, so only the growth from here on belongs to
    // this one.
    const std::size_t asked = dialogs.messages().size();
    // The answer has to be queued beforehand, because the box is answered inside convertPresets.
    if (c.title) {
      if (c.answer)
        dialogs.queueButton(*c.answer);
      else
        dialogs.queueClosed();
    }

    // False means that the user backed out, by "Cancel" or by closing the box. "Skip" still gives
    // true, with only Clap converted.
    EXPECT_EQ(list->convertPresets(shown(c.selected)), c.result);

    const std::vector<AM_Platform::MessageRequest> messages = dialogs.messages();
    // Exactly one new box or none. The test stops on a mismatch, as the checks below read the last
    // message.
    ASSERT_EQ(messages.size(), asked + (c.title ? 1 : 0));
    if (c.title) {
      EXPECT_EQ(messages.back().caption, c.title);
      EXPECT_EQ(messages.back().text, c.text);
      EXPECT_EQ(messages.back().buttons, c.buttons);
    }
    for (const char* name : {"Kick", "Snare", "Clap"}) {
      const fs::path target = local() / (std::string(name) + ".fxp");
      // The names are compared as strings, since comparing two char pointers would compare
      // addresses.
      const bool converted = std::find_if(c.converted.begin(), c.converted.end(), [&](auto n) {
                               return std::string(n) == name;
                             }) != c.converted.end();
      if (converted) {
        // The test engine writes its state after "FXP:". A target equal to that mark plus the
        // bytes of the source shows that this very preset was loaded before it was saved.
        EXPECT_EQ(readFileText(target),
                  "FXP:" + readFileText(local() / (std::string(name) + ".qvp")))
            << name;
      } else if (fs::exists(target)) {
        EXPECT_EQ(readFileText(target), "old") << name;
      }
    }
    // The instrument plays what it played before, under the same name.
    EXPECT_EQ(bench.viewInterface.state, "#AM=Trommelux\nplaying\n");
    EXPECT_EQ(list->currentPresetName(), "Playing");
    EXPECT_EQ(coreText("PFile"), pfile);
  }
  // No box came up without a queued answer.
  EXPECT_EQ(dialogs.unexpectedRequests(), 0u);
}

TEST_F(ConvertTest, TheNksNoticeCountsOnlyTheSavesThatSucceeded) {
  trx_test::TempDataFolder data("TrxBrowserConvert");
  // The "NKS" folder has to exist beforehand; the last part of this test shows that the conversion
  // refuses to start without it.
  fs::create_directories(data.dataFolder() / "NKS");
  bench.viewInterface.withPages = true;
  bench.viewInterface.setPresetFormat(kNks);
  // Taken before the file is deleted, so the selection still holds a row for Snare although there
  // is nothing left to load.
  const std::vector<const PresetListItem*> selected = shown({"Kick", "Snare", "Clap"});
  // One preset vanished after the list showed it: it cannot load, so nothing of it is saved.
  fs::remove(local() / "Snare.qvp");

  // One preset that fails does not fail the conversion: the result is true with two of three
  // saved, and the notice below has to say 2.
  ASSERT_TRUE(list->convertPresets(selected));
  // The extension depends on the product: ".nksf" for an instrument and ".nksfx" for an effect.
  const std::string nks = bench.viewMan->productIdentity().instrument ? ".nksf" : ".nksfx";
  EXPECT_TRUE(fs::exists(data.dataFolder() / ("NKS/Kick" + nks)));
  EXPECT_TRUE(fs::exists(data.dataFolder() / ("NKS/Clap" + nks)));
  EXPECT_FALSE(fs::exists(data.dataFolder() / ("NKS/Snare" + nks)));
  const std::string product = bench.viewMan->productIdentity().productName;
  EXPECT_NE(std::find(bench.viewMan->boxes.begin(), bench.viewMan->boxes.end(),
                      "Preset Conversion: 2 presets saved as " + nks +
                          ". Please go to preferences in your NKS host and Rescan the " + product +
                          " preset directory."),
            bench.viewMan->boxes.end())
      << ::testing::PrintToString(bench.viewMan->boxes);

  // Without an NKS folder nothing is tried.
  fs::remove_all(data.dataFolder() / "NKS");
  // Answers the box that reports the missing folder.
  dialogs.queueButton(0);
  EXPECT_FALSE(list->convertPresets(shown({"Kick"})));
  ASSERT_FALSE(dialogs.messages().empty());
  EXPECT_EQ(dialogs.messages().back().text, "Can't access NKS directory");
}

TEST_F(ConvertTest, AFailingWriteLeavesEverySourceAsItWas) {
  bench.viewInterface.setPresetFormat(kHostFormat);
  const std::vector<const PresetListItem*> selected = shown({"Kick", "Snare", "Clap"});
  std::vector<std::string> before;
  for (const char* name : {"Kick", "Snare", "Clap"})
    before.push_back(readFileText(local() / (std::string(name) + ".qvp")));
  // The engine's state is larger than any file may grow now.
  bench.viewInterface.state = std::string(1 << 16, 'x');
  // These 65536 bytes must be back in the engine after the conversion, although each preset was
  // loaded over them in between.
  const std::string state = bench.viewInterface.state;
  // Each source grows by 16384 spaces. A loaded preset is then itself larger than the limit of
  // 4096 bytes, so no target can be written whole.
  for (const char* name : {"Kick.qvp", "Snare.qvp", "Clap.qvp"})
    std::ofstream(local() / name, std::ios::app) << std::string(1 << 14, ' ');
  // Read again after the padding, because the padded bytes are what must survive.
  before.clear();
  for (const char* name : {"Kick", "Snare", "Clap"})
    before.push_back(readFileText(local() / (std::string(name) + ".qvp")));

  // The limit holds only during the conversion, so the padding above and the reading below are not
  // touched by it.
  const bool converted =
      trx_test::withFileSizeLimit(4096, [&] { return list->convertPresets(selected); });
  // True although no target is left afterwards: the result tells that the conversion ran, not that
  // files were written.
  EXPECT_TRUE(converted);

  const char* names[] = {"Kick", "Snare", "Clap"};
  // The sources keep their bytes, and a write that broke off leaves no partial ".fxp" behind.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(readFileText(local() / (std::string(names[i]) + ".qvp")), before[i]) << names[i];
    EXPECT_FALSE(fs::exists(local() / (std::string(names[i]) + ".fxp"))) << names[i];
  }
  EXPECT_EQ(bench.viewInterface.state, state);
}

// ---- Bank and author values

TEST_F(ConvertTest, RenamingABankAsksAboutTheWholeLibraryAndRewritesOnlyQvpFiles) {
  // An NKS preset of the bank: its row says Drums, its file must keep its bytes.
  const fs::path nks = local() / "Tom.nksf";
  // The length is given because the text has zero bytes inside: 4 + 4 + 4 = 12. Without it the
  // string would end after "RIFF".
  std::ofstream(nks, std::ios::binary) << std::string("RIFF\0\0\0\0NIKS", 12) << "opaque";
  // The row is put in by SQL, since the file holds no real preset. The bank is thus known only to
  // the table, and a rename has to change the row and leave the file alone.
  outsideExec(
      "INSERT INTO presets (name, format, path, last, bank) "
      "VALUES ('Tom', 2, '\\Local', 0, 'Drums');");
  const std::string nksBytes = readFileText(nks);
  const std::string nksSum = trx_test::runCommand({"sha256sum", nks.string()}).output;
  const std::string kickBytes = readFileText(local() / "Kick.qvp");
  // The bank's own folder is on display during the rename, so the test can see below that the list
  // moves on to the folder of the new name.
  list->selectFolder(localFolder);
  list->showFolder(drumsFolder, 0);
  ASSERT_EQ(list->currentFolderTreePath(), AM_Presets::widePath("\\Bank\\Drums"));

  // Perc lives only in User: the question comes all the same. Cancel and a closed box change
  // nothing.
  dialogs.queueButton(1);
  dialogs.queueClosed();
  // Kind 7 is the bank. The first call meets "Cancel" and the second the closed box, in the order
  // they were queued.
  EXPECT_FALSE(list->mergeMetaValue(7, "Drums", "Perc"));
  EXPECT_FALSE(list->mergeMetaValue(7, "Drums", "Perc"));
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Same Bank");
  EXPECT_EQ(dialogs.messages()[0].text, "There is already a Bank named 'Perc'.\nWhat to do?");
  EXPECT_EQ(dialogs.messages()[0].buttons, (std::vector<std::string>{"Merge", "Cancel"}));
  EXPECT_EQ(bankOf("Kick"), "Drums\n");
  EXPECT_EQ(readFileText(local() / "Kick.qvp"), kickBytes);

  // Button 0 is "Merge". All five presets end up in Perc, including Tom, whose file stays as it
  // is.
  dialogs.queueButton(0);
  EXPECT_TRUE(list->mergeMetaValue(7, "Drums", "Perc"));
  for (const char* name : {"Kick", "Snare", "Clap", "Tom", "Hat"})
    EXPECT_EQ(bankOf(name), "Perc\n") << name;
  EXPECT_NE(readFileText(local() / "Kick.qvp").find("Bank:\n'Perc'"), std::string::npos);
  // The lines after the meta comment have to survive the rewriting of the comment.
  EXPECT_NE(readFileText(local() / "Kick.qvp").find("#AM=Trommelux\n#cm=main\n"),
            std::string::npos);
  EXPECT_EQ(trx_test::runCommand({"sha256sum", nks.string()}).output, nksSum);
  EXPECT_EQ(readFileText(nks), nksBytes);
  EXPECT_EQ(list->currentFolderTreePath(), AM_Presets::widePath("\\Bank\\Perc"));

  // A rescan reads the rewritten files: the new bank stays.
  library().startRescan(false, false, 0);
  // The scan has to be over before the row is read, otherwise the check could see the value from
  // before it.
  waitForScan();
  EXPECT_EQ(bankOf("Kick"), "Perc\n");
}

TEST_F(ConvertTest, ABankRenameWhileAnotherProcessWritesLosesNoRowOrMark) {
  const std::int64_t kick = *library().presetIDForFile(local() / "Kick.qvp");
  // Gives Kick a mark that the renames must not lose, neither by themselves nor through the writes
  // of the other process.
  library().replaceTagInRange(kick, 2);
  // The other writer uses a folder, a bank and a tag of its own, so its rows can be counted apart
  // from those that are renamed.
  trx_test::OtherLibraryWriter writer;
  writer.folder = "\\Local\\Other";
  writer.bank = "Other";
  writer.tag = 1;
  const std::string printed =
      trx_test::besideOtherLibraryWriter(databasePath(), folder(), writer, [&] {
        // Back and forth: Drums to Perc asks (Hat is Perc), Perc to Drums does not.
        for (int round = 0; round < 6; ++round) {
          dialogs.queueButton(0);
          EXPECT_TRUE(list->mergeMetaValue(7, "Drums", "Perc")) << round;
          EXPECT_TRUE(list->mergeMetaValue(7, "Perc", "Drums")) << round;
        }
      });
  // The writer prints nothing when all went well, so its output doubles as the error message here.
  EXPECT_EQ(printed, "");
  // Both the rows and their marks are counted, because a row could survive while its entry in
  // tagMap is lost.
  EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE name LIKE 'Other %';"), 200);
  EXPECT_EQ(outside("SELECT COUNT(*) FROM tagMap WHERE tagID = 1 AND presetID IN "
                    "(SELECT presetID FROM presets WHERE name LIKE 'Other %');"),
            200);
  EXPECT_EQ(library().tagsInRange(kick), std::optional<std::int32_t>(2));
  // Four, not three: Hat was in Perc when the first round merged the banks, so it went along to
  // Drums with Kick, Snare and Clap.
  EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE bank = 'Drums';"), 4);
  // The file has to agree with the last rename, not only the row.
  EXPECT_NE(readFileText(local() / "Kick.qvp").find("Bank:\n'Drums'"), std::string::npos);
}

TEST_F(ConvertTest, AssigningAnAuthorToAFolderReachesEveryQvpBelowIt) {
  writePreset(local() / "Deep/Sub.qvp", "");
  std::ofstream(local() / "Deep/Other.fxp") << "not ours";
  // The file was written after the library was set up, so it has to be added by hand to have a
  // row.
  library().addPresetFile(local() / "Deep/Sub.qvp", std::nullopt);
  const std::string fxp = readFileText(local() / "Deep/Other.fxp");

  // Kind 1 is the author. A folder stands for the presets below it at any depth, so Deep/Sub.qvp
  // is included. The last argument, true, leaves out the question that the later call with false
  // brings up.
  EXPECT_TRUE(list->assignMetaValue(1, {local()}, "Ann", true));
  for (const char* name : {"Kick", "Snare", "Clap", "Sub"})
    EXPECT_EQ(mainShell(std::string("SELECT author FROM presets WHERE name = '") + name + "';"),
              "Ann\n")
        << name;
  // Hat lies in User, outside the given folder, so its author stays empty.
  EXPECT_EQ(mainShell("SELECT author FROM presets WHERE name = 'Hat';"), "\n");
  EXPECT_NE(readFileText(local() / "Deep/Sub.qvp").find("Author:\n'Ann'"), std::string::npos);
  EXPECT_EQ(readFileText(local() / "Deep/Other.fxp"), fxp);

  // The value exists now: assigning it with the question asks, and only "Add" goes on.
  list->selectFolder(localFolder);
  dialogs.queueClosed();
  // A single file works as well as a folder. "Ann" is in use by now, so the question comes, and
  // closing the box leaves Hat without an author.
  EXPECT_FALSE(list->assignMetaValue(1, {user() / "Hat.qvp"}, "Ann", false));
  ASSERT_FALSE(dialogs.messages().empty());
  EXPECT_EQ(dialogs.messages().back().caption, "Author Already Exists");
  EXPECT_EQ(dialogs.messages().back().text, "A Author named 'Ann' already exists.\nWhat to do?");
  EXPECT_EQ(mainShell("SELECT author FROM presets WHERE name = 'Hat';"), "\n");
  // Only kinds 1 and 7.
  EXPECT_FALSE(list->assignMetaValue(4, {local()}, "x", true));
  EXPECT_FALSE(list->mergeMetaValue(4, "Kick", "x"));
}

// ---- New folders

TEST_F(ConvertTest, NewFolderNamesAreCheckedAndTheNewFolderShows) {
  // Made beforehand so that the case "Bass" meets a folder that exists.
  fs::create_directories(local() / "Bass");
  const struct {
    const char* name;
    const char* box;  // nullptr: made
  } cases[] = {
      {"a?b", "Creating folder failed: The name 'a?b' can't be used."},
      {".", "Creating folder failed: The name '.' can't be used."},
      {"..", "Creating folder failed: The name '..' can't be used."},
      {"Bass", "Create Folder Error: Folder 'Bass' already exists."},
      {"Keys", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each name, so that the boxes can be compared as a whole list.
    bench.viewMan->boxes.clear();
    // Looked up by its directory on each round instead of reusing localFolder, so the pointer
    // comes from the tree as it stands now.
    PresetFolder* parent = list->rootFolder()->findFolderByDirectory(local());
    ASSERT_NE(parent, nullptr);
    // Gives nullptr for a refused name, with the reason in a message box. On success the new
    // folder is made on disk and shown in the list.
    PresetFolder* made = list->createFolder(*parent, c.name);
    if (c.box) {
      EXPECT_EQ(made, nullptr);
      EXPECT_EQ(bench.viewMan->boxes, (std::vector<std::string>{c.box}));
    } else {
      ASSERT_NE(made, nullptr);
      EXPECT_TRUE(fs::is_directory(local() / c.name));
      EXPECT_EQ(list->currentFolderTreePath(), made->treePath());
      EXPECT_TRUE(bench.viewMan->boxes.empty());
    }
  }
  std::size_t entries = 0;
  // is_directory() adds 0 or 1, so the preset files beside the folders do not count. A total of 2
  // shows that the refused names left nothing on disk.
  for (const auto& entry : fs::directory_iterator(local())) entries += entry.is_directory();
  EXPECT_EQ(entries, 2u) << "Bass and Keys only";
}

// ---- Meta parameters

TEST_F(ConvertTest, TheMetaTextsFollowTheCurrentPresetsTagsAndBank) {
  const std::int64_t kick = *library().presetIDForFile(local() / "Kick.qvp");
  const AM_Tags::Description& tags = library().taxonomy();
  // Finds a tag's number by its group and name. A missing one is reported by name and gives -1, so
  // the test does not read through a null pointer.
  auto tagOf = [&](const char* group, const char* tag) {
    const AM_Tags::TagGroup* g = tags.findGroup(group, AM_Tags::compareExact);
    EXPECT_NE(g, nullptr) << group;
    const AM_Tags::Tag* t = g ? g->findTag(tag, AM_Tags::compareExact) : nullptr;
    EXPECT_NE(t, nullptr) << tag;
    return t ? t->tagID : -1;
  };
  // The meta texts describe the current preset, so Kick is made current with its library number
  // before any tag is written.
  list->setCurrentPreset("Kick", ".qvp", kick);
  const std::int64_t sub = tagOf("Bass", "Sub"), mono = tagOf("Lead", "Mono");
  const std::int64_t arp = tagOf("Features", "Arp"), warm = tagOf("Character", "Warm");
  for (std::int64_t tag : {sub, mono, arp, warm}) {
    // The library gets the tag first and the text is written after it, so the text already
    // includes the new tag.
    ASSERT_TRUE(library().addTag(kick, tag));
    list->writeMetaParamForTag(tag);
  }
  // Tags of the groups Bass and Lead share one text as "group:tag" pairs joined by a comma.
  // Features and Character each have a text of their own, which holds the bare tag name.
  EXPECT_EQ(coreText("MetaCat"), "Bass:Sub, Lead:Mono");
  EXPECT_EQ(coreText("MetaF"), "Arp");
  EXPECT_EQ(coreText("MetaCha"), "Warm");
  list->writeMetaBank();
  EXPECT_EQ(coreText("MetaB"), "Drums");

  // The steps above did not fill these three, so they get a value here. Otherwise clearing them
  // would prove nothing.
  for (const char* name : {"MetaA", "MetaD", "MetaH"}) {
    bench.viewInterface.setStringParameter(bench.viewInterface.findParameter("PCore", name), "x");
  }
  list->clearMetaParams();
  for (const char* name : kMetaNames) EXPECT_EQ(coreText(name), "") << name;
}

// ---- Drops, clipboard and favourites

TEST_F(ConvertTest, ClipboardTypesAndKnownItems) {
  // The number depends on the kind of list: 3 for the main list, 5 for modules and 6 for tunings.
  // The list of kind 1 has none and throws.
  EXPECT_EQ(list->clipboardFileType(), 3);
  ModulePresetList modules(*bench.viewMan, "Trommelux", "Osc", "Osc",
                           AM_ViewPresetList::kKindModule);
  EXPECT_EQ(modules.clipboardFileType(), 5);
  ModulePresetList tuning(*bench.viewMan, "Trommelux", "Tuning", "Tuning",
                          AM_ViewPresetList::kKindTuning);
  EXPECT_EQ(tuning.clipboardFileType(), 6);
  ModulePresetList product(*bench.viewMan, "Trommelux", "Other", "Other", 1);
  EXPECT_THROW(product.clipboardFileType(), std::runtime_error);

  // A folder below neither Local nor User, with a preset in it, so a fitting extension alone does
  // not make an item known.
  fs::create_directories(folder() / "Elsewhere");
  std::ofstream(folder() / "Elsewhere/Far.qvp") << "x";
  int asked = 0;
  const std::size_t known =
      list->countKnownItems({local(), user() / "Hat.qvp", local() / "Kick.txt",
                             folder() / "Elsewhere", folder() / "Elsewhere/Far.qvp"},
                            [&asked](const fs::path& path) {
                              ++asked;
                              return path.extension() == ".qvp";
                            });
  EXPECT_EQ(known, 2u) << "the Local folder and Hat.qvp";
  EXPECT_EQ(asked, 3);
}

TEST_F(ConvertTest, ARefusedFavouritesFileTakesNoMarkAway) {
  const std::int64_t kick = *library().presetIDForFile(local() / "Kick.qvp");
  // The mark that a refused import must leave in place, even though it is asked to clear old
  // marks.
  library().replaceTagInRange(kick, 1);
  const ProductIdentity identity = bench.viewMan->productIdentity();
  // Writes a favourites file that marks Hat as "Favourite 1"; only the maker differs between
  // calls. Each call overwrites the same file, and the stream closes at the end of its statement,
  // so the file is complete when its path is returned.
  auto favourites = [&](const std::string& maker) {
    const fs::path file = folder() / "marks.qorv-fav";
    std::ofstream(file) << "{\"file_type\": \"favourites\", \"manufacturer\": \"" << maker
                        << "\", \"main_product\": \"" << identity.productFolderName
                        << "\", \"sub_product\": \"" << identity.productName
                        << "\", \"tag-category-fav\": {\"Favourite 1\": [{\"db_path\": "
                           "\"\\\\User\", \"extension\": \".qvp\", \"name\": \"Hat\"}]}}";
    return file;
  };
  trx_test::RecordingList heard;
  mLibrary->addListener(&heard, *bench.viewMan);

  // Answers the error box that the foreign maker brings up.
  dialogs.queueButton(0);
  // The maker has to be checked before any old mark is cleared. In the reverse order Kick would
  // lose its mark to a file that is then turned down.
  list->importFavourites(favourites("Someone Else"), true, 0, std::nullopt);
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Error during importing Favourites file");
  EXPECT_NE(dialogs.messages()[0].text.find("manufacturer is Someone Else"), std::string::npos)
      << dialogs.messages()[0].text;
  EXPECT_EQ(library().tagsInRange(kick), std::optional<std::int32_t>(1));
  EXPECT_GE(heard.count("tags"), 1u) << "the listeners are told all the same";

  list->importFavourites(favourites(identity.makerName), true, 0, std::nullopt);
  // Still the one message from the refused file: the accepted import asks nothing.
  EXPECT_EQ(dialogs.messages().size(), 1u);
  const std::int64_t hat = *library().presetIDForFile(user() / "Hat.qvp");
  EXPECT_EQ(library().tagsInRange(hat), std::optional<std::int32_t>(1));
  EXPECT_EQ(library().tagsInRange(kick), std::nullopt) << "clearOld took the old mark";
  // The listener is a local object, so it has to be taken off the library before it goes out of
  // scope.
  mLibrary->removeListener(&heard);
}

}  // namespace
}  // namespace module_preset_list_convert_test_cpp
