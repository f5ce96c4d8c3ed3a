// The editor's sound-set receiver on a real editor, library and sound sets (folders and zip files
// made by python3 zipfile): the compatibility rules, the drop descriptions of drags built here,
// a drop that installs (library busy meanwhile, ready after, message 73 per module, the backup
// box and its "Show..."), a mixed drag, and "Install Soundset..." with a scripted dialog.
#include "AM_PluginDefinition.h"
#include "ArchiveReceiverBench.h"
#include "FileText.h"

namespace archive_receiver_test_cpp {
namespace {

namespace fs = std::filesystem;
// The two item kinds the drags below are built from: sets that lie open as folders, and sets
// packed as ".qorv-soundset" files. The kind decides whether a paste packs or unpacks.
constexpr std::int32_t kFolders = AM_Clipboard::kFolder;
constexpr std::int32_t kArchives = AM_Clipboard::kSoundSet;

// Adds the product's identity to the bench. Each test describes the product first, because a set
// is measured against that name and version when a receiver looks at it.
class ArchiveReceiverTest : public trx_test::ArchiveReceiverBench {
 protected:
  // The product as the editor describes it: folder (component) name, product name, version.
  void describeProduct(const char* folderName, const char* productName, std::int32_t version) {
    // Reads the current description, changes three fields and writes it back, so the other fields
    // keep the values the bench gave them. snprintf cuts a name that is too long and still ends it
    // with a null.
    ProcessDescription description = bench.viewMan->getProcessDescription();
    std::snprintf(description.componentName, sizeof description.componentName, "%s", folderName);
    std::snprintf(description.productName, sizeof description.productName, "%s", productName);
    description.versionCode = version;
    bench.viewMan->setProcessDescription(description);
  }
  fs::path userPresets() const { return user; }
};

// Runs one receiver per row over a freshly written set folder and compares the verdict and the
// logged reason. Afterwards it tries the one kind of archive that may come without a config.json.
TEST_F(ArchiveReceiverTest, CompatibilityFollowsTheProductAndRefusesMistypedValues) {
  // The description is pasted into the JSON object behind "type" and "title", so a row can leave
  // out a key or give it a value of another type. The logged text is searched for as a part of the
  // log, not compared with the whole.
  const struct {
    const char* folderName;
    const char* productName;
    const char* description;  // the keys of config.json after "type"
    bool passes;
    const char* logged;
  } cases[] = {
      {"Trommelux", "Trommelux", R"("main_product": "Trommelux", "sub_product": ["Trommelux"])",
       true, ""},
      {"Trommelux", "Trommelux", R"("main_product": "Other", "sub_product": ["Trommelux"])", false,
       "product Other not compatible with product Trommelux."},
      {"TarvoKX", "TarvoKX", R"("main_product": "Tarvo2", "sub_product": ["Tarvo2"])", true,
       "NOTE: found TarvoKX compatible soundset"},
      {"TarvoKX", "TarvoKX", R"("main_product": "Tarvo2", "sub_product": ["Tarvo2", "TarvoKX"])",
       false,
       "can only install Tarvo2 only soundsets in TarvoKX. Soundset 'Set' has subproduts "
       "'Tarvo2, TarvoKX'."},
      {"Tarvo2", "Tarvo2", R"("main_product": "Tarvo2", "sub_product": ["Tarvo2"])", true, ""},
      {"Trommelux", "Trommelux",
       R"("main_product": "Trommelux", "sub_product": ["Trommelux"], "min_product_version": "1.6")",
       false,
       "product version 66816 is smaller than required value 67072 in soundset 'Set' key "
       "'min_product_version'."},
      {"Trommelux", "Trommelux",
       R"("main_product": "Trommelux", "sub_product": ["Trommelux"], "min_product_version": "1.5.0")",
       true, ""},
      {"Trommelux", "Trommelux", R"("main_product": "Trommelux", "sub_product": ["Other"])", false,
       "subproduct Trommelux not compatible with soundset 'Set' subproducts 'Other'."},
      {"Trommelux", "Trommelux", R"("main_product": "Trommelux")", false,
       "soundset 'Set' hasn't required key 'sub_product'."},
      {"Trommelux", "Trommelux", R"("sub_product": ["Trommelux"])", false,
       "soundset 'Set' hasn't required key 'main_product'."},
      // Values of the wrong type: refused, never an exception out of the check.
      {"Trommelux", "Trommelux", R"("main_product": 7, "sub_product": ["Trommelux"])", false,
       "key 'main_product' has the wrong type"},
      {"Trommelux", "Trommelux",
       R"("main_product": "Trommelux", "sub_product": ["Trommelux"], "min_product_version": 2)",
       false, "key 'min_product_version' has the wrong type"},
      {"Trommelux", "Trommelux", R"("main_product": "Trommelux", "sub_product": {"a": 1})", false,
       "key 'sub_product' has the wrong type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folderName) + " " + c.description);
    // 0x10500 is 66816, version 1.5.0 with one byte each for minor and patch. A required "1.6"
    // becomes 0x10600, which is 67072, so that row is refused with both numbers in the log. A
    // required "1.5.0" gives 66816 again and passes: an equal version is enough.
    describeProduct(c.folderName, c.productName, 0x10500);
    const fs::path set = temp / "Set";
    // All rows share the path "Set", so the folder of the row before goes first.
    fs::remove_all(set);
    trx_test::writeFile(
        set / "config.json",
        std::string(R"({"type": "qorv-soundset", "title": "Set", )") + c.description + "}");
    // Without this, a reason logged for an earlier row could satisfy the search for this one.
    mLog.clear();
    AM_ArchiveReceiver receiver(*bench.viewMan);
    EXPECT_EQ(receiver.checkSoundsetFolders({set}), c.passes);
    // The name is known for refused sets too, also where a required key is missing or mistyped.
    EXPECT_EQ(receiver.name(), "Set");
    EXPECT_TRUE(logged(c.logged)) << mLog.text();
    // A refusal logs two things: the specific reason from the row and this general line.
    if (!c.passes) {
      EXPECT_TRUE(logged("does not conform to plugin.")) << mLog.text();
    }
  }

  // The product's NKS previews come without a description; another product's do not pass.
  describeProduct("Trommelux", "Trommelux", 0x10500);
  // Neither zip holds a config.json, so the file name is what tells them apart. The expected
  // result follows from its first letter: 'T' for this product's previews passes, 'V' does not.
  for (const char* name : {"Trommelux_NKS_Previews.zip", "Vendrak_NKS_Previews.zip"}) {
    trx_test::makeZip(temp / name, {{".previews/Pad.nksf.ogg", "ogg"}});
    AM_ArchiveReceiver receiver(*bench.viewMan);
    EXPECT_EQ(receiver.checkArchives({temp / name}), name[0] == 'T') << name;
  }
}

// Goes through the states a drag can meet: fitting, foreign, never evaluated, library busy,
// refused at the drop, and the receiver's own job running. The drop has to hold to the same answer
// as the description shown before it.
TEST_F(ArchiveReceiverTest, TheDropDescriptionTellsWhatADropWouldDo) {
  describeProduct("Trommelux", "Trommelux", 0x10500);
  const fs::path good = soundSetArchive("Strings", {{"Presets/Trommelux/Strings/Pad.qvp", "x"}});
  const fs::path folder = soundSetFolder("Brass", {{"Presets/Trommelux/Brass/Horn.qvp", "x"}});
  // Written by hand because the bench's helpers put "Trommelux" into every description. The file
  // name and the title differ on purpose of the check below: the detail must read "Alien", from
  // the title, not "Foreign".
  const fs::path foreign = temp / "Foreign.qorv-soundset";
  trx_test::makeZip(foreign, {{"config.json", R"({"type": "qorv-soundset", "title": "Alien",
                                "main_product": "Other", "sub_product": ["Other"]})"}});
  // 7 is the same set of source effects that session() gives its drags, so the expected effect
  // comes from the same choice the receiver has to make.
  const std::int32_t chosen = AM_DragDrop::pickDropEffect(7, false);
  // The same two sets appear as drop and as paste, which shows that the paste flag changes the
  // action: a drop installs either kind, a paste packs folders and unpacks archives. The text
  // keeps its "%1" and the name travels separately in the detail.
  const struct {
    const char* what;
    std::vector<std::pair<std::int32_t, std::vector<fs::path>>> items;
    bool paste;
    const char* text;
    const char* detail;
    std::int32_t effect;
  } cases[] = {
      {"drop", {{kArchives, {good}}}, false, "install '%1'", "Strings", chosen},
      {"drop of folders", {{kFolders, {folder}}}, false, "install '%1'", "Brass", chosen},
      {"paste of folders", {{kFolders, {folder}}}, true, "pack '%1'", "Brass", chosen},
      {"paste of archives", {{kArchives, {good}}}, true, "unpack '%1'", "Strings", chosen},
      {"another product", {{kArchives, {foreign}}}, false, "'%1' not compatible", "Alien", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AM_DragDrop::Session drag = session(c.items, c.paste);
    // This puts a receiver for the drag into the view manager, where receiver() finds it. It has
    // to come before dragOver(), which fills in the response checked below.
    bench.viewMan->chooseDropReceiver(drag);
    ASSERT_NE(receiver(), nullptr);
    EXPECT_EQ(bench.viewMan->dragOver(drag), c.effect);
    EXPECT_EQ(drag.response.text, c.text);
    EXPECT_EQ(drag.response.detail, c.detail);
  }

  // Not evaluated: a receiver that saw no drag.
  {
    // Built directly instead of through chooseDropReceiver(), so it has no verdict on the drag.
    // Even a fitting archive must then be answered with "Not Allowed".
    AM_ArchiveReceiver fresh(*bench.viewMan);
    AM_DragDrop::Session drag = session({{kArchives, {good}}});
    const AM_DragDrop::Response response = fresh.dropResponse(drag);
    EXPECT_EQ(response.text, "Not Allowed");
    EXPECT_EQ(response.kind, 0);
  }

  // While the preset library scans, nothing is dropped.
  AM_DragDrop::Session drag = session({{kArchives, {good}}});
  bench.viewMan->chooseDropReceiver(drag);
  // Makes the library busy without a real install. The receiver was chosen before this, so the
  // busy state has to be noticed on dragOver() and dragDrop() themselves, not just when the drag
  // is first seen.
  ASSERT_TRUE(library().beginInstallUpdate());
  EXPECT_EQ(bench.viewMan->dragOver(drag), 0);
  EXPECT_EQ(drag.response.text, "blocked during preset scan");
  mLog.clear();
  EXPECT_EQ(bench.viewMan->dragDrop(drag), nullptr);
  EXPECT_TRUE(logged("ERROR: on drop blocked.")) << mLog.text();
  library().endInstallUpdate();
  // The library has to settle before the next steps, or they would meet the busy state again
  // instead of the refusals they are about.
  waitForScan();

  // A refused drag drops nothing.
  AM_DragDrop::Session refused = session({{kArchives, {foreign}}});
  bench.viewMan->chooseDropReceiver(refused);
  mLog.clear();
  // Here the library is ready, so the log must name the rejected archive and not the blocked drop
  // of the step before.
  EXPECT_EQ(bench.viewMan->dragDrop(refused), nullptr);
  EXPECT_TRUE(logged("ERROR: on drop archive rejected.")) << mLog.text();

  // While the receiver's own job runs: "Not Allowed", and a drop is refused.
  bench.viewMan->chooseDropReceiver(drag);
  ASSERT_NE(bench.viewMan->dragDrop(drag), nullptr);
  // The test runs no timer step between the drop and these checks; the job is still counted as
  // running until the editor's timer has seen its end.
  EXPECT_TRUE(bench.viewMan->isArchiveOperationRunning());
  EXPECT_EQ(bench.viewMan->dragOver(drag), 0);
  EXPECT_EQ(drag.response.text, "Not Allowed");
  mLog.clear();
  EXPECT_EQ(bench.viewMan->dragDrop(drag), nullptr);
  EXPECT_TRUE(logged("ERROR: on drop blocked.")) << mLog.text();
  tickUntilInstalled();
}

// Installs the same archive twice. The first time nothing is in the way and no box appears; the
// second time an edited preset is, and it must survive in a backup folder while the set's own file
// takes its place.
TEST_F(ArchiveReceiverTest, ADropInstallsBacksUpEditsAndTellsTheEditor) {
  describeProduct("Trommelux", "Trommelux", 0x10500);
  // One file for each route: "Presets/Trommelux/Strings/Pad.qvp" ends up as "Strings/Pad.qvp" in
  // the user's preset folder, and the one under "Modules/Filters" leads to the message for
  // "Filters".
  const fs::path first =
      soundSetArchive("Strings", {{"Presets/Trommelux/Strings/Pad.qvp", "Author: Set\n"},
                                  {"Modules/Filters/Ladder.qvp", "module preset"}});
  AM_DragDrop::Session drag = session({{kArchives, {first}}});
  bench.viewMan->chooseDropReceiver(drag);
  EXPECT_NE(bench.viewMan->dragOver(drag), 0);
  // An accepted drop returns the receiver that carries it out; the refused drops in these tests
  // return null.
  EXPECT_EQ(bench.viewMan->dragDrop(drag), receiver());
  // Busy from the start until the completion.
  EXPECT_EQ(library().status(), AM_Presets::kStatusWalking);
  // The scan flag in the library file is 2 while the install runs and 0 once it has ended, as
  // checked after the wait.
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 2);
  EXPECT_EQ(heard.count("62 0"), 1u);
  tickUntilInstalled();
  EXPECT_EQ(bench.viewMan->dropReceiver(), nullptr) << "the receiver is gone after its finish";
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 0);
  EXPECT_TRUE(fs::exists(user / "Strings/Pad.qvp"));
  EXPECT_EQ(outside("SELECT count(*) FROM presets WHERE name='Pad';"), 1);
  // Message 73 carries the module's folder name as its text, here from "Modules/Filters", and is
  // sent once for it.
  EXPECT_EQ(heard.count("73 0 Filters"), 1u);
  EXPECT_TRUE(dialogs.messages().empty()) << "no errors, nothing backed up";
  // The list has moved to the folder that the install brought in.
  EXPECT_EQ(list->currentFolder() ? list->currentFolder()->name() : "", "Strings");

  // The user edits the preset; the set comes again: the edit goes to a backup folder, the box
  // offers "Show...", which reveals that folder.
  trx_test::writeFile(user / "Strings/Pad.qvp", "Author: Me\nedited");
  // The first install finished only moments ago. An hour's lead keeps the edit's time from
  // coinciding with it on a file system with coarse time stamps.
  fs::last_write_time(user / "Strings/Pad.qvp",
                      fs::file_time_type::clock::now() + std::chrono::hours(1));
  // The number is an index into the box's buttons, {"OK", "Show..."}. It must be queued before the
  // drop, since the box is answered while the timer steps run.
  dialogs.queueButton(1);  // "Show..."
  AM_DragDrop::Session again = session({{kArchives, {first}}});
  bench.viewMan->chooseDropReceiver(again);
  ASSERT_NE(bench.viewMan->dragDrop(again), nullptr);
  tickUntilInstalled();
  // The count covers both installs; the first one added no message.
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Installation completed");
  EXPECT_EQ(dialogs.messages()[0].buttons, (std::vector<std::string>{"OK", "Show..."}));
  ASSERT_EQ(files.shownItems().size(), 1u);
  const fs::path shown = files.shownItems()[0];
  // The backup folder's name contains "-install-" and the set's title, which ties it to the
  // install that made it.
  EXPECT_NE(shown.filename().string().find("-install-Strings"), std::string::npos) << shown;
  // The backup keeps the path the file has inside the set, "Presets/Trommelux/..." included,
  // whereas the installed copy lies directly under the user's folder.
  EXPECT_EQ(trx_test::readFile(shown / "Presets/Trommelux/Strings/Pad.qvp"), "Author: Me\nedited");
  EXPECT_EQ(trx_test::readFile(user / "Strings/Pad.qvp"), "Author: Set\n");
}

// A drag is taken as a whole: one set that does not fit stops the fitting ones with it, whether it
// was there from the start or joined after the check.
TEST_F(ArchiveReceiverTest, AMixedDragInstallsOnlyWhatWasChecked) {
  describeProduct("Trommelux", "Trommelux", 0x10500);
  const fs::path archive = soundSetArchive("Strings", {{"Presets/Trommelux/Strings/Pad.qvp", "a"}});
  const fs::path set = soundSetFolder("Brass", {{"Presets/Trommelux/Brass/Horn.qvp", "b"}});
  // Written by hand, since soundSetFolder() would describe it as a set for this product.
  const fs::path foreign = temp / "Alien";
  trx_test::writeFile(foreign / "config.json",
                      R"({"type": "qorv-soundset", "title": "Alien", "main_product": "Other",
                          "sub_product": ["Other"]})");
  trx_test::writeFile(foreign / "Presets/Trommelux/Alien/X.qvp", "c");

  // A folder that does not fit, dragged with a fitting archive: nothing is installed.
  AM_DragDrop::Session mixed = session({{kArchives, {archive}}, {kFolders, {foreign}}});
  bench.viewMan->chooseDropReceiver(mixed);
  EXPECT_EQ(bench.viewMan->dragOver(mixed), 0);
  // The detail names the set that does not fit, not the first one in the drag.
  EXPECT_EQ(mixed.response.detail, "Alien");
  EXPECT_EQ(bench.viewMan->dragDrop(mixed), nullptr);
  EXPECT_FALSE(fs::exists(user / "Strings"));
  EXPECT_FALSE(fs::exists(user / "Alien"));

  // A folder slipped in after the check is checked before anything is installed.
  AM_DragDrop::Session late = session({{kArchives, {archive}}, {kFolders, {set}}});
  bench.viewMan->chooseDropReceiver(late);
  // The last item is the folders item, so this adds a second folder beside "Brass". The receiver
  // has already passed the drag as it was, and the drop must not rely on that verdict.
  late.items.back()->files.push_back(foreign);
  EXPECT_EQ(bench.viewMan->dragDrop(late), nullptr);
  // The archive passed the first check and would fit, yet it must not be installed ahead of the
  // refusal.
  EXPECT_FALSE(fs::exists(user / "Strings"));

  // Both fit: both are installed.
  AM_DragDrop::Session both = session({{kArchives, {archive}}, {kFolders, {set}}});
  bench.viewMan->chooseDropReceiver(both);
  ASSERT_NE(bench.viewMan->dragDrop(both), nullptr);
  tickUntilInstalled();
  EXPECT_TRUE(fs::exists(user / "Strings/Pad.qvp"));
  EXPECT_TRUE(fs::exists(user / "Brass/Horn.qvp"));
}

// Goes from the dialog to the install without a drag, for a fitting pick, a foreign pick and a
// cancelled dialog. Answers are queued before each call because the scripted dialogs reply from
// that queue.
TEST_F(ArchiveReceiverTest, InstallSoundsetFromTheFileDialog) {
  describeProduct("Trommelux", "Trommelux", 0x10500);
  const fs::path good = soundSetArchive("Strings", {{"Presets/Trommelux/Strings/Pad.qvp", "a"}});
  dialogs.queuePath(good);
  ASSERT_TRUE(AM_ViewArchiveReceiver::installSoundsetViaFileDialog(*bench.viewMan));
  ASSERT_EQ(dialogs.choosers().size(), 1u);
  EXPECT_EQ(dialogs.choosers()[0].title, "Select qorv Soundset");
  // An assertion that ends the test here, because the next line reads through the filter.
  ASSERT_TRUE(dialogs.choosers()[0].filter);
  EXPECT_EQ(dialogs.choosers()[0].filter->extensions, std::vector<std::string>{".qorv-soundset"});
  EXPECT_TRUE(bench.viewMan->isArchiveOperationRunning());
  // Also clears the way for the next part, which expects no receiver and no running job after its
  // own call.
  tickUntilInstalled();
  EXPECT_TRUE(fs::exists(user / "Strings/Pad.qvp"));

  // A pick for another product: the box, nothing started.
  const fs::path bad = temp / "Alien Set.qorv-soundset";
  // The title is "Alien" but the file is "Alien Set". The box names the file without its
  // extension, unlike the drop description, which shows the title.
  trx_test::makeZip(bad, {{"config.json", R"({"type": "qorv-soundset", "title": "Alien",
                            "main_product": "Other", "sub_product": ["Other"]})"}});
  dialogs.queuePath(bad);
  dialogs.queueButton(0);
  AM_ViewArchiveReceiver::installSoundsetViaFileDialog(*bench.viewMan);
  // The one message is the refusal; the install before it showed none.
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Could not Install");
  EXPECT_EQ(dialogs.messages()[0].text, "Soundarchive 'Alien Set' not compatible");
  EXPECT_EQ(bench.viewMan->dropReceiver(), nullptr);
  EXPECT_FALSE(bench.viewMan->isArchiveOperationRunning());

  // Cancelled: nothing.
  dialogs.queueCancel();
  AM_ViewArchiveReceiver::installSoundsetViaFileDialog(*bench.viewMan);
  EXPECT_EQ(bench.viewMan->dropReceiver(), nullptr);
  // Covers all three picks of this test, as the dialogs are not reset between them.
  EXPECT_EQ(dialogs.unexpectedRequests(), 0u);
}

// Takes a set round the full circle: a folder is verified and packed, unpacked over itself with
// "Skip", then unpacked again once the folder is gone. The result must be the preset text it began
// with.
TEST_F(ArchiveReceiverTest, APasteVerifiesAndPacksFoldersAndUnpacksArchives) {
  // One row is given and the rest of the table is zero. Static storage keeps it alive until after
  // it has been uninstalled.
  static const PluginDefinition table[AM_PluginDefinitions::kRows] = {
      {0, fourCharCode("KqTx"), 2, "Trommelux", fourCharCode("KqMf"), "Qorv", 0, 2, 1, 1200, 600}};
  AM_PluginDefinitions::install(table);
  // A failed ASSERT returns from the test at once, so a plain call at the end could be skipped and
  // leave the table installed for later tests. The destructor runs on each way out.
  struct Uninstall {
    ~Uninstall() { AM_PluginDefinitions::install(nullptr); }
  } uninstall;
  describeProduct("Trommelux", "Trommelux", 0x10500);
  // A preset with metadata and a product header, since packing verifies the set first. The single
  // letters used as content in other tests serve installs.
  const std::string pad =
      "/*@Meta\n\nAuthor:\n'Ann'\n\nBank:\n'Factory'\n\n*/\n#AM=Trommelux\n"
      "#cm=main\nPCore=1\n";
  // The extra keys start with a comma because the helper pastes them straight behind the
  // "sub_product" array.
  const fs::path keys = soundSetFolder("Keys", {{"Presets/Trommelux/Soft/Pad.qvp", pad}},
                                       R"(, "manufacturer": "Qorv", "min_product_version": "1.0.0",
                                          "author": "Ann", "copyright": "c", "description": "d",
                                          "revision": 1)");

  AM_DragDrop::Session pack = session({{kFolders, {keys}}}, true);
  bench.viewMan->chooseDropReceiver(pack);
  bench.viewMan->dragOver(pack);
  EXPECT_EQ(pack.response.text, "pack '%1'");
  ASSERT_NE(bench.viewMan->dragDrop(pack), nullptr);
  EXPECT_EQ(heard.count("62 0"), 1u);
  // Waits for the receiver alone; tickUntilInstalled() would also wait for the library.
  tickUntil([&] { return !bench.viewMan->dropReceiver(); });
  const fs::path archive = temp / "Keys.qorv-soundset";
  ASSERT_TRUE(fs::exists(archive)) << mLog.text();
  // Packing leaves a log beside the archive, and "passed." in it shows that the verification ran
  // and succeeded.
  EXPECT_NE(trx_test::readFile(temp / "Keys.qorv-soundset-log.txt").find("passed."),
            std::string::npos);

  // Unpacked beside itself, where the folder still is: the question is asked on the editor's
  // timer step and "Skip" leaves the folder alone.
  trx_test::writeFile(keys / "Presets/Trommelux/Soft/Pad.qvp", "mine");
  // Index 1 of {"Replace", "Skip"}.
  dialogs.queueButton(1);  // "Skip"
  AM_DragDrop::Session unpack = session({{kArchives, {archive}}}, true);
  bench.viewMan->chooseDropReceiver(unpack);
  bench.viewMan->dragOver(unpack);
  EXPECT_EQ(unpack.response.text, "unpack '%1'");
  ASSERT_NE(bench.viewMan->dragDrop(unpack), nullptr);
  tickUntil([&] { return !bench.viewMan->dropReceiver(); });
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].buttons, (std::vector<std::string>{"Replace", "Skip"}));
  EXPECT_EQ(trx_test::readFile(keys / "Presets/Trommelux/Soft/Pad.qvp"), "mine");

  // With the folder gone there is nothing to ask about, and no button is queued. The same drag can
  // be used again, but it needs a new receiver, as the last one went away with its job.
  fs::remove_all(keys);
  bench.viewMan->chooseDropReceiver(unpack);
  ASSERT_NE(bench.viewMan->dragDrop(unpack), nullptr);
  tickUntil([&] { return !bench.viewMan->dropReceiver(); });
  // The archive was packed before "mine" was written, so the original text comes back.
  EXPECT_EQ(trx_test::readFile(keys / "Presets/Trommelux/Soft/Pad.qvp"), pad);

  // An empty folder list: nothing to pack, and said so.
  AM_DragDrop::Session empty = session({{kFolders, {}}}, true);
  bench.viewMan->chooseDropReceiver(empty);
  mLog.clear();
  // The drop itself is accepted; that there was nothing to pack shows in the log and not as a null
  // result.
  EXPECT_NE(bench.viewMan->dragDrop(empty), nullptr);
  EXPECT_TRUE(logged("ERROR[pack]: folder list empty.")) << mLog.text();
}

}  // namespace
}  // namespace archive_receiver_test_cpp
