// Folders leaving the editor: their clipboard items, promised folders written into a directory
// with the user's answer to a taken name, copies and zip packs, and that nothing is ever
// written outside the directory asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AM_DialogProvider.h"
#include "AM_FileArchive.h"
#include "AM_FilesystemSupport.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabase.h"
#include "AM_PresetFolders.h"
#include "AM_RecycleBin.h"
#include "EditorTestSupport.h"
#include "LogCapture.h"
#include "NullPresetList.h"
#include "PresetFolderTransfer.h"
#include "RunCommand.h"
#include "TempFolder.h"

namespace preset_folder_transfer_test_cpp {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// A folder whose presets are whatever files it is given (an author, bank or tag folder of the
// library lists presets from anywhere).
class ListedFolder final : public PresetFolder {
 public:
  // Without files it serves as a folder that only has a name or children.
  ListedFolder(std::string name, std::vector<fs::path> files = {})
      : PresetFolder(std::move(name)), mFiles(std::move(files)) {}
  const char* className() const override { return "ListedFolder"; }
  // The query is ignored and the files come back in the order given, which decides how presets of
  // the same name are numbered. They are not looked up on disk, so paths that do not exist are
  // listed too.
  std::vector<PresetListItem> presets(const PresetFolderQuery&) override {
    std::vector<PresetListItem> items;
    for (const fs::path& file : mFiles) items.emplace_back(0, file, fs::path(), this);
    return items;
  }

 private:
  std::vector<fs::path> mFiles;
};

// Maps each entry name to its bytes, with "/" for a folder and "?" for an entry that cannot be
// read. Comparing the whole map therefore checks folder entries and contents together, and also
// that nothing else is in the zip. A zip that cannot be opened gives an empty map.
std::map<std::string, std::string> zipContents(const fs::path& zip) {
  std::map<std::string, std::string> contents;
  auto reader = AM_FileArchive::createReader(zip);
  if (!reader || !reader->open(zip, false, AM_FileArchive::keepEverything())) return contents;
  for (const auto& entry : reader->entries()) {
    std::string bytes = "/";
    if (!entry.isFolder) {
      auto view = reader->readEntry(entry.name.string());
      bytes = view ? std::string(view->data(), view->size()) : "?";
    }
    contents[entry.name.generic_string()] = bytes;
  }
  return contents;
}

// `unzip -t`, when the tool is there.
void expectUnzipPasses(const fs::path& zip) {
  // On a machine without the tool the check is skipped, not failed.
  if (!fs::exists("/usr/bin/unzip")) return;
  const trx_test::CommandResult result =
      trx_test::runCommand({"/usr/bin/unzip", "-t", zip.string()});
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// Puts the target and a sibling folder, outside, below one parent, so that a stray write can be
// seen next to the target. Dialogs are answered by a script, and the recycle bin lies in the
// temporary folder, so no real one is touched.
class PresetFolderTransferTest : public testing::Test {
 protected:
  void SetUp() override {
    AM_Platform::installDialogProvider(&dialogs);
    AM_Platform::installRecycleBin(&trash);
    fs::create_directories(target);
    fs::create_directories(outside);
  }
  // Both are global pointers to members of this fixture and must not outlive it.
  void TearDown() override {
    AM_Platform::installDialogProvider(nullptr);
    AM_Platform::installRecycleBin(nullptr);
  }

  // Writes a source file and returns its full path, ready to be handed to a ListedFolder.
  fs::path preset(const std::string& relative, const std::string& bytes) {
    const fs::path path = source / relative;
    trx_test::writeFile(path, bytes);
    return path;
  }
  // Meant for folders that promise their contents. A file folder offered as kFolder puts a plain
  // item in the list, for which the downcast would be wrong. The item points back to the folder,
  // so the folder has to outlive it.
  std::unique_ptr<PresetFolderItem> promise(PresetFolder& folder, int type) {
    std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
    addFolderClipboardItems(folder, items, type);
    EXPECT_EQ(items.size(), 1u);
    return std::unique_ptr<PresetFolderItem>(static_cast<PresetFolderItem*>(items.at(0).release()));
  }
  // Flattens each message into one string, caption, text and buttons, such as "caption|text|[Keep
  // Both][Stop]", so a test can compare the question and the choices offered in one go.
  Texts captions() const {
    Texts texts;
    for (const auto& message : dialogs.messages()) {
      std::string buttons;
      for (const std::string& button : message.buttons) buttons += "[" + button + "]";
      texts.push_back(message.caption + "|" + message.text + "|" + buttons);
    }
    return texts;
  }
  Texts trashed() const {
    // The directory is missing until something has been thrown away, which counts as an empty bin.
    return fs::exists(temp / "Trash" / "files") ? trx_test::listTree(temp / "Trash" / "files")
                                                : Texts{};
  }

  // Declared first because the paths and the recycle bin below are initialised from it.
  trx_test::TempFolder temp{"folder-transfer"};
  const fs::path source = temp / "source";
  const fs::path target = temp / "drop" / "target";
  const fs::path outside = temp / "drop" / "outside";
  AM_Platform::ScriptedDialogProvider dialogs;
  AM_Platform::FreedesktopTrash trash{temp / "Trash"};
  trx_test::LogCapture log;
  trx_test::FakeEditor editor;
};

TEST_F(PresetFolderTransferTest, ItemsNameWhatTheyWillWrite) {
  const std::string longName(300, 'x');
  // Characters a file name may not hold become spaces, and those at the end fall away: "My:Pads?"
  // gives "My Pads". A leading dot becomes "_", so "../../evil" turns into ".. .. evil" and then
  // "_. .. evil". A name with nothing left is called "folder". The limit of 255 includes the
  // extension: 251 letters and ".zip".
  const struct {
    std::string name;
    int type;
    std::string dropName;
  } cases[] = {
      {"My:Pads?", AM_Clipboard::kFolder, "My Pads"},
      {".hidden", AM_Clipboard::kFolder, "_hidden"},
      {"/", AM_Clipboard::kFolder, "folder"},
      {"../../evil", AM_Clipboard::kFolder, "_. .. evil"},
      {longName, AM_Clipboard::kFolder, std::string(255, 'x')},
      {"Bass", 0, "Bass"},  // anything but a zip is a folder
      {"Bass", AM_Clipboard::kZip, "Bass.zip"},
      {"a/b", AM_Clipboard::kZip, "a b.zip"},
      {longName, AM_Clipboard::kZip, std::string(251, 'x') + ".zip"},
  };
  for (const auto& c : cases) {
    ListedFolder folder(c.name);
    auto item = promise(folder, c.type);
    EXPECT_EQ(item->promiser, &folder);
    EXPECT_EQ(item->kind, AM_Clipboard::Item::kFiles);
    // The unknown type 0 has to come out as kFolder, not as it went in.
    EXPECT_EQ(item->subtype,
              c.type == AM_Clipboard::kZip ? AM_Clipboard::kZip : AM_Clipboard::kFolder);
    EXPECT_EQ(*item->userData<std::string>("DropName"), c.dropName) << c.name;
  }

  // A file folder offers its directory as it is, or a promised zip, and nothing else.
  PresetFSFolder bound("Bass", source / "Bass");
  std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
  addFolderClipboardItems(bound, items, AM_Clipboard::kFolder);
  addFolderClipboardItems(bound, items, AM_Clipboard::kZip);
  addFolderClipboardItems(bound, items, AM_Clipboard::kMainPreset);
  // Three calls but two items, as the request for kMainPreset adds nothing.
  ASSERT_EQ(items.size(), 2u);
  // The directory already exists on disk, so it is offered as a plain file item. Only the zip
  // still has to be made and is a promise.
  EXPECT_EQ(dynamic_cast<PresetFolderItem*>(items[0].get()), nullptr);
  EXPECT_EQ(items[0]->files, std::vector<fs::path>{source / "Bass"});
  EXPECT_FALSE(items[0]->hasUserData("DropName"));
  EXPECT_NE(dynamic_cast<PresetFolderItem*>(items[1].get()), nullptr);
  EXPECT_EQ(*items[1]->userData<std::string>("DropName"), "Bass.zip");
}

TEST_F(PresetFolderTransferTest, ATakenNameIsAskedAbout) {
  ListedFolder bass("Bass", {preset("a/Pad.qvp", "new pad")});
  trx_test::writeFile(target / "Bass" / "old.qvp", "old");
  // Has nothing to do with the dropped folder and must still be there after the replace.
  trx_test::writeFile(target / "Lead.qvp", "other content");
  const std::string question =
      "At '" + target.string() + "' Folder 'Bass' already exists.|What to do?|";
  auto item = promise(bass, AM_Clipboard::kFolder);

  dialogs.queueButton(2);  // Stop
  // An empty result means that nothing was written. The same item is used again below, so stopping
  // must not spoil it for a later drop.
  EXPECT_TRUE(writePromisedFolder(bass, *item, target).empty());
  dialogs.queueButton(1);  // Keep Both
  EXPECT_EQ(writePromisedFolder(bass, *item, target), std::vector<fs::path>{target / "Bass 2"});
  EXPECT_EQ(captions(), (Texts{question + "[Replace][Keep Both][Stop]",
                               question + "[Replace][Keep Both][Stop]"}));
  EXPECT_EQ(trx_test::readFile(target / "Bass 2" / "Pad.qvp"), "new pad");
  // The item remembers where each copy came from: the key is the path of the written file, the
  // value the path of its source.
  EXPECT_EQ(*item->userData<std::string>((target / "Bass 2" / "Pad.qvp").string()),
            (source / "a" / "Pad.qvp").string());

  dialogs.queueButton(0);  // Replace: the old folder goes to the recycle bin
  EXPECT_EQ(writePromisedFolder(bass, *item, target), std::vector<fs::path>{target / "Bass"});
  // The tree is sorted as plain strings, and a space comes before "/", so "Bass 2" and its preset
  // stand before "Bass/Pad.qvp".
  EXPECT_EQ(trx_test::listTree(target),
            (Texts{"Bass", "Bass 2", "Bass 2/Pad.qvp", "Bass/Pad.qvp", "Lead.qvp"}));
  // The old folder is renamed with the prefix ".delete." before it goes to the bin, which is why
  // it turns up there under that name.
  EXPECT_EQ(trashed(), (Texts{".delete.Bass", ".delete.Bass/old.qvp"}));
  EXPECT_EQ(trx_test::readFile(source / "a" / "Pad.qvp"), "new pad");
  EXPECT_EQ(dialogs.unexpectedRequests(), 0u);
}

TEST_F(PresetFolderTransferTest, APromisedFolderIsWrittenOnlyWhenTheDropAsks) {
  ListedFolder bass("Bass", {preset("a/Pad.qvp", "pad")});
  std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
  addFolderClipboardItems(bass, items, AM_Clipboard::kFolder);
  ASSERT_EQ(items.size(), 1u);
  AM_Clipboard::Item& item = *items[0];
  EXPECT_TRUE(item.promised);
  EXPECT_TRUE(item.files.empty());
  // A promise has no files yet, so there is no volume to compare and the answer stays open.
  EXPECT_EQ(AM_Clipboard::allOnSameVolume(item, target), std::nullopt);
  EXPECT_TRUE(trx_test::listTree(target).empty()) << "nothing is written before the drop";

  EXPECT_EQ(AM_Clipboard::promisedPathsFor(item, target), std::vector<fs::path>{target / "Bass"});
  EXPECT_EQ(trx_test::readFile(target / "Bass" / "Pad.qvp"), "pad");
  // A target that already took the item gets its path back without a second write.
  item.setUserData("PromisedPath", (target / "Bass").string());
  EXPECT_EQ(AM_Clipboard::promisedPathsFor(item, target / "Bass"),
            std::vector<fs::path>{target / "Bass"});
  EXPECT_EQ(trx_test::listTree(target), (Texts{"Bass", "Bass/Pad.qvp"}));
  EXPECT_EQ(dialogs.unexpectedRequests(), 0u);

  AM_Clipboard::Item plain(AM_Clipboard::Item::kFiles, AM_Clipboard::kFolder);
  // This item carries neither files nor a folder that could write them, and asking it for paths is
  // an error, not an empty list.
  EXPECT_THROW(AM_Clipboard::promisedPathsFor(plain, target), std::bad_variant_access);
  // Files beside the target, on another file system (the process table), and unresolvable.
  plain.files = {source / "a" / "Pad.qvp", temp / "missing.qvp"};
  // The missing file is passed over, and the one that can be resolved decides.
  EXPECT_EQ(AM_Clipboard::allOnSameVolume(plain, target), std::optional<bool>(true));
  plain.files.push_back("/proc/self/status");
  // One file on another file system is enough to turn the answer to false.
  EXPECT_EQ(AM_Clipboard::allOnSameVolume(plain, target), std::optional<bool>(false));
  AM_Clipboard::Item text(0, 0);
  EXPECT_EQ(AM_Clipboard::allOnSameVolume(text, target), std::nullopt);
}

TEST_F(PresetFolderTransferTest, ReplaceIsNotOfferedWhereTheFolderKeepsItsOwnPresets) {
  // The folder's presets (here a sub-folder's) already lie in the target: replacing it would
  // throw them away.
  const fs::path pad = preset("Bass/Pad.qvp", "pad");
  auto bass = std::make_unique<ListedFolder>("Bass");
  // Bass itself lists nothing; the preset is found only if the check looks into sub-folders as
  // well.
  bass->addChild(std::make_unique<ListedFolder>("Soft", std::vector<fs::path>{pad}));
  auto item = promise(*bass, AM_Clipboard::kFolder);
  // Without Replace the buttons move up by one, so Stop is number 1 here and not 2.
  dialogs.queueButton(1);  // the last button of two: Stop
  EXPECT_TRUE(writePromisedFolder(*bass, *item, source).empty());
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].buttons, (Texts{"Keep Both", "Stop"}));
  EXPECT_EQ(trx_test::listTree(source), (Texts{"Bass", "Bass/Pad.qvp"}));
}

TEST_F(PresetFolderTransferTest, AReplaceThatFailsWritesNothing) {
  ListedFolder bass("Bass", {preset("Pad.qvp", "new")});
  trx_test::writeFile(target / "Bass" / "old.qvp", "old");
  AM_Platform::FakeRecycleBin failing;
  // Makes the bin refuse the old folder, so the name cannot be freed for the new one.
  failing.failWith(std::make_error_code(std::errc::permission_denied));
  AM_Platform::installRecycleBin(&failing);
  dialogs.queueButton(0);  // Replace
  dialogs.queueButton(0);  // OK of the error box
  auto item = promise(bass, AM_Clipboard::kFolder);
  EXPECT_TRUE(writePromisedFolder(bass, *item, target).empty());
  // The old folder is found under its own name with its content, with no ".delete.Bass" left
  // beside it and no new preset written.
  EXPECT_EQ(trx_test::listTree(target), (Texts{"Bass", "Bass/old.qvp"}));
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[1].caption, "Error replacing Folder Bass");
  EXPECT_EQ(dialogs.messages()[1].text, "Make sure target folder can be accessed.");
  EXPECT_TRUE(log.contains("ERROR: Could not delete Folder '" + (target / "Bass").string()));
}

TEST_F(PresetFolderTransferTest, ATakenZipNameIsNumberedWithoutAQuestion) {
  ListedFolder bass("Bass", {preset("Pad.qvp", "pad")});
  trx_test::writeFile(target / "Bass.zip", "not ours");
  auto item = promise(bass, AM_Clipboard::kZip);
  EXPECT_EQ(writePromisedFolder(bass, *item, target), std::vector<fs::path>{target / "Bass 2.zip"});
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_EQ(trx_test::readFile(target / "Bass.zip"), "not ours");
  // Only the zip file is numbered. The folder inside keeps the name Bass.
  EXPECT_EQ(zipContents(target / "Bass 2.zip"),
            (std::map<std::string, std::string>{{"Bass", "/"}, {"Bass/Pad.qvp", "pad"}}));
  expectUnzipPasses(target / "Bass 2.zip");
}

TEST_F(PresetFolderTransferTest, PackingNumbersPresetsOfTheSameNamePerFolder) {
  // The file really called "Pad 2.qvp" keeps its name although it is listed last, so the presets
  // numbered before it have to step around it: the second Pad becomes "Pad 3.qvp" and the third
  // "Pad 4.qvp".
  auto bass = std::make_unique<ListedFolder>(
      "Bass", std::vector<fs::path>{preset("one/Pad.qvp", "1"), preset("two/Pad.qvp", "2"),
                                    preset("three/Pad.qvp", "3"), preset("one/Pad 2.qvp", "x")});
  // Numbering starts afresh in each folder, so this Pad.qvp keeps its name.
  bass->addChild(
      std::make_unique<ListedFolder>("Soft", std::vector<fs::path>{preset("four/Pad.qvp", "4")}));
  // Names from preset meta data: each one element inside the zip.
  bass->addChild(std::make_unique<ListedFolder>(
      "../../evil", std::vector<fs::path>{preset("five/Lead.qvp", "5")}));
  // A folder without presets still gets an entry of its own.
  bass->addChild(std::make_unique<ListedFolder>("a/b"));
  ASSERT_TRUE(packFolderToZip(target / "Bass.zip", *bass));
  EXPECT_EQ(zipContents(target / "Bass.zip"), (std::map<std::string, std::string>{
                                                  {"Bass", "/"},
                                                  {"Bass/Pad.qvp", "1"},
                                                  {"Bass/Pad 2.qvp", "x"},
                                                  {"Bass/Pad 3.qvp", "2"},
                                                  {"Bass/Pad 4.qvp", "3"},
                                                  {"Bass/Soft", "/"},
                                                  {"Bass/Soft/Pad.qvp", "4"},
                                                  {"Bass/_. .. evil", "/"},
                                                  {"Bass/_. .. evil/Lead.qvp", "5"},
                                                  {"Bass/a b", "/"},
                                              }));
  expectUnzipPasses(target / "Bass.zip");
  if (fs::exists("/usr/bin/unzip")) {
    const auto listing =
        trx_test::runCommand({"/usr/bin/unzip", "-l", (target / "Bass.zip").string()});
    EXPECT_NE(listing.output.find("Bass/Pad 3.qvp"), std::string::npos) << listing.output;
  }
}

TEST_F(PresetFolderTransferTest, AFailedPackLeavesNoFile) {
  // Two folders whose names clean to the same entry: the second directory entry cannot be
  // added and the pack stops, leaving nothing half-written behind.
  auto bass = std::make_unique<ListedFolder>("Bass", std::vector<fs::path>{preset("Pad.qvp", "1")});
  bass->addChild(std::make_unique<ListedFolder>("a/b"));
  // Both names clean to "a b", since the slash becomes a space.
  bass->addChild(std::make_unique<ListedFolder>("a b"));
  EXPECT_FALSE(packFolderToZip(target / "Bass.zip", *bass));
  // Lists the parent of the target too, so a temporary file left anywhere below drop would show.
  EXPECT_TRUE(trx_test::listTree(target.parent_path()) == (Texts{"outside", "target"}));
  EXPECT_TRUE(log.contains("ERROR: Could not add dir 'Bass/a b' to archive"));
  // Dropped as a zip, it hands on no path.
  auto item = promise(*bass, AM_Clipboard::kZip);
  EXPECT_TRUE(writePromisedFolder(*bass, *item, target).empty());
  EXPECT_TRUE(fs::is_empty(target));

  // An existing file is never written over.
  trx_test::writeFile(target / "Taken.zip", "mine");
  // Packs the "a/b" child, which has no clash inside, so the only reason to fail is the file
  // already there.
  EXPECT_FALSE(packFolderToZip(target / "Taken.zip", *bass->children().front()));
  EXPECT_EQ(trx_test::readFile(target / "Taken.zip"), "mine");
}

TEST_F(PresetFolderTransferTest, CopiesStayInsideTheirTarget) {
  // An author "../../evil" with a tag "a/b" below it, written where links point out.
  auto author =
      std::make_unique<ListedFolder>("../../evil", std::vector<fs::path>{preset("Pad.qvp", "pad")});
  author->addChild(
      std::make_unique<ListedFolder>("a/b", std::vector<fs::path>{preset("x/Lead.qvp", "lead")}));
  auto item = promise(*author, AM_Clipboard::kFolder);
  EXPECT_EQ(writePromisedFolder(*author, *item, target),
            std::vector<fs::path>{target / "_. .. evil"});
  // The author and tag names each end up as a single path element, so no slash in them can lead
  // out of the target or add a level.
  EXPECT_EQ(trx_test::listTree(target), (Texts{"_. .. evil", "_. .. evil/Pad.qvp", "_. .. evil/a b",
                                               "_. .. evil/a b/Lead.qvp"}));

  // Names longer than a file name may be are cut to fit.
  auto longFolder = std::make_unique<ListedFolder>(std::string(300, 'l'));
  longFolder->addChild(std::make_unique<ListedFolder>(
      std::string(300, 'c'), std::vector<fs::path>{preset("Pad.qvp", "pad")}));
  auto longItem = promise(*longFolder, AM_Clipboard::kFolder);
  const fs::path longPath = target / std::string(255, 'l');
  EXPECT_EQ(writePromisedFolder(*longFolder, *longItem, target), std::vector<fs::path>{longPath});
  EXPECT_EQ(trx_test::readFile(longPath / std::string(255, 'c') / "Pad.qvp"), "pad");
  dialogs.queueButton(1);  // Keep Both: the numbered name is cut to fit as well
  // 254 letters and the digit make 255. In this cut form there is no space before the number,
  // unlike "Bass 2".
  const fs::path numbered = target / (std::string(254, 'l') + "2");
  EXPECT_EQ(writePromisedFolder(*longFolder, *longItem, target), std::vector<fs::path>{numbered});
  EXPECT_TRUE(fs::is_directory(numbered / std::string(255, 'c')));
  // Replace: the old one is moved aside under a name that fits (this bin keeps it there).
  AM_Platform::FakeRecycleBin keeping;
  AM_Platform::installRecycleBin(&keeping);
  dialogs.queueButton(0);
  EXPECT_EQ(writePromisedFolder(*longFolder, *longItem, target), std::vector<fs::path>{longPath});
  // The prefix ".delete." takes 8 characters, which leaves 247 of the 255 for the name.
  const fs::path aside = target / (".delete." + std::string(247, 'l'));
  EXPECT_EQ(keeping.trashedPaths(), std::vector<fs::path>{aside});
  EXPECT_TRUE(fs::is_directory(longPath / std::string(255, 'c')));
  // The replace of a link further down needs the working bin again.
  AM_Platform::installRecycleBin(&trash);
  for (const fs::path& made : {longPath, numbered, aside}) fs::remove_all(made);

  // A sub-folder's place taken by a link to elsewhere, and a dangling link where a preset goes.
  auto bass =
      std::make_unique<ListedFolder>("Bass", std::vector<fs::path>{preset("Pad.qvp", "pad")});
  fs::create_directories(target / "Bass");
  // The link points to a file that does not exist. A check that follows links would call the name
  // free, and writing to it would create new.qvp in outside. The name must count as taken, hence
  // "Pad 2.qvp".
  fs::create_symlink(outside / "new.qvp", target / "Bass" / "Pad.qvp");
  AM_Clipboard::Item copy(AM_Clipboard::Item::kFiles, AM_Clipboard::kFolder);
  copyFolderContents(copy, target / "Bass", *bass, AM_STD::kNoNameLimit);
  EXPECT_EQ(trx_test::readFile(target / "Bass" / "Pad 2.qvp"), "pad");
  bass->addChild(
      std::make_unique<ListedFolder>("Soft", std::vector<fs::path>{preset("y/Soft.qvp", "soft")}));
  fs::create_directory_symlink(outside, target / "Bass" / "Soft");
  // Copying into Soft would follow the link and put Soft.qvp in outside, so the copy has to stop
  // with an error.
  EXPECT_THROW(copyFolderContents(copy, target / "Bass", *bass, AM_STD::kNoNameLimit),
               fs::filesystem_error);
  EXPECT_TRUE(fs::is_empty(outside));
  // The directory named by the caller may itself be a link: that is where the user dropped.
  fs::create_directory_symlink(target / "Bass", temp / "drop" / "linked");
  AM_Clipboard::Item linked(AM_Clipboard::Item::kFiles, AM_Clipboard::kFolder);
  ListedFolder warm("Warm", {preset("z/Warm.qvp", "warm")});
  copyFolderContents(linked, temp / "drop" / "linked", warm, AM_STD::kNoNameLimit);
  EXPECT_EQ(trx_test::readFile(target / "Bass" / "Warm.qvp"), "warm");
  EXPECT_TRUE(fs::is_empty(outside));

  // Replacing a link replaces the link, never what it points to.
  trx_test::writeFile(outside / "keep.qvp", "keep");
  // Here the link itself has the name that is taken. Following it while replacing would throw away
  // or overwrite what lies in outside.
  fs::create_directory_symlink(outside, target / "Lead");
  ListedFolder lead("Lead", {preset("Lead.qvp", "lead")});
  auto leadItem = promise(lead, AM_Clipboard::kFolder);
  dialogs.queueButton(0);
  EXPECT_EQ(writePromisedFolder(lead, *leadItem, target), std::vector<fs::path>{target / "Lead"});
  EXPECT_EQ(trx_test::listTree(outside), Texts{"keep.qvp"});
  EXPECT_EQ(trx_test::readFile(target / "Lead" / "Lead.qvp"), "lead");
  // The new Lead is a real directory, not a folder written through the old link.
  EXPECT_FALSE(fs::is_symlink(target / "Lead"));
}

TEST_F(PresetFolderTransferTest, AFolderIsNeverCopiedIntoItself) {
  trx_test::writeFile(source / "Bass" / "Pad.qvp", "pad");
  trx_test::writeFile(source / "Bass" / "Soft" / "Soft.qvp", "soft");
  trx_test::NullPresetList list(editor, "LFO", 2);
  PresetFolder& root = list.createRootFolder();
  PresetFolder& bass = *root.addChild(std::make_unique<PresetFSFolder>("Bass", source / "Bass"));
  // The folder itself, a folder inside it, and a path inside it that does not exist yet. Without
  // the refusal a copy could keep finding its own output as new content.
  for (const fs::path& into :
       {source / "Bass", source / "Bass" / "Soft", source / "Bass" / "Soft" / "New"}) {
    AM_Clipboard::Item item(AM_Clipboard::Item::kFiles, AM_Clipboard::kFolder);
    EXPECT_THROW(copyFolderContents(item, into, bass, AM_STD::kNoNameLimit), std::runtime_error)
        << into;
  }
  EXPECT_EQ(trx_test::listTree(source),
            (Texts{"Bass", "Bass/Pad.qvp", "Bass/Soft", "Bass/Soft/Soft.qvp"}));

  // A library folder whose presets already lie in the target copies nothing of them.
  ListedFolder tag("Warm", {source / "Bass" / "Pad.qvp"});
  AM_Clipboard::Item item(AM_Clipboard::Item::kFiles, AM_Clipboard::kFolder);
  copyFolderContents(item, source / "Bass", tag, AM_STD::kNoNameLimit);
  // A copied file would have been recorded under its path. No entry, and no "Pad 2.qvp" in the
  // tree below, show that the preset was left alone.
  EXPECT_FALSE(item.hasUserData((source / "Bass" / "Pad.qvp").string()));
  EXPECT_EQ(trx_test::listTree(source),
            (Texts{"Bass", "Bass/Pad.qvp", "Bass/Soft", "Bass/Soft/Soft.qvp"}));
}

TEST_F(PresetFolderTransferTest, AFileFolderPacksItsDirectory) {
  trx_test::writeFile(source / "Bass" / "Pad.qvp", "pad");
  trx_test::writeFile(source / "Bass" / "config.json", "{}");  // packs leave these out
  trx_test::writeFile(source / "Bass" / "Soft" / "Soft.qvp", "soft");
  trx_test::NullPresetList list(editor, "Presets", 0);
  PresetFolder& root = list.createRootFolder();
  PresetFolder& bass = *root.addChild(std::make_unique<PresetFSFolder>("Bass", source / "Bass"));
  AM_Clipboard::Item item(AM_Clipboard::Item::kFiles, AM_Clipboard::kZip);
  // The item's zip type makes this write an archive at exactly the path given. Soft is not added
  // to the tree in this test, so its entries have to come from the directory on disk.
  copyFolderContentsTo(bass, item, target / "Bass.zip");
  EXPECT_EQ(zipContents(target / "Bass.zip"), (std::map<std::string, std::string>{
                                                  {"Bass", "/"},
                                                  {"Bass/Pad.qvp", "pad"},
                                                  {"Bass/Soft", "/"},
                                                  {"Bass/Soft/Soft.qvp", "soft"},
                                              }));
  expectUnzipPasses(target / "Bass.zip");
  EXPECT_FALSE(packDirectoryToZip(source / "Missing", target / "Missing.zip"));
  // A missing source must not leave an empty archive behind.
  EXPECT_FALSE(fs::exists(target / "Missing.zip"));
  EXPECT_TRUE(log.contains("ERROR: pack failed, source dir '" + (source / "Missing").string()));
}

TEST_F(PresetFolderTransferTest, ADraggedTreeFolderBringsItsPresetsAndItsChildrens) {
  auto bass = std::make_unique<ListedFolder>("Bass", std::vector<fs::path>{source / "1.qvp"});
  auto soft = std::make_unique<ListedFolder>("Soft", std::vector<fs::path>{source / "2.qvp"});
  // One level too deep: only the dragged folder and its direct children count, so 3.qvp is absent
  // from the result.
  soft->addChild(std::make_unique<ListedFolder>("Deeper", std::vector<fs::path>{source / "3.qvp"}));
  bass->addChild(std::move(soft));
  bass->addChild(std::make_unique<ListedFolder>("Hard", std::vector<fs::path>{source / "4.qvp"}));
  // The folder's own presets come first, then those of its children in the order they were added.
  // The files do not exist, as only their paths are collected.
  EXPECT_EQ(collectSelectedPresetPaths(bass.get()),
            (std::vector<fs::path>{source / "1.qvp", source / "2.qvp", source / "4.qvp"}));
  EXPECT_TRUE(collectSelectedPresetPaths(nullptr).empty());
}

}  // namespace
}  // namespace preset_folder_transfer_test_cpp
