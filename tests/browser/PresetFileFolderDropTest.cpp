// Drops onto folders bound to a directory: what a drop would do while it hovers (folders on
// themselves, their parents and children, presets on their own folder with and without the
// modifier, files of another file system), zip files of presets made with Python's zipfile
// (misfits refused before anything is written, nothing to install, taken names numbered,
// hostile names that stay inside the target, files listed before their folders), and drops
// carried through to a real library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_DialogProvider.h"
#include "AM_Modifiers.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "FileText.h"
#include "LibraryList.h"
#include "ModulePresetList.h"
#include "PresetZipUnpack.h"
#include "RunCommand.h"
#include "TempFolder.h"

namespace preset_file_folder_drop_test_cpp {
namespace {

namespace fs = std::filesystem;

// Header lines naming product Trommelux and module main, the same pair the zip tests pass in
// ZipUnpackCheck. A file with this text is accepted there, while one with "#cm=Osc" is refused.
constexpr const char* kFits = "#AM=Trommelux\n#cm=main\n";

// The parent directories are made first, because an output stream does not create them. Binary
// mode keeps the line ends as given.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A zip made by Python with the entries in the given order; a name ending in "/" is a folder.
void makeZip(const fs::path& zip, const std::vector<std::pair<std::string, std::string>>& entries) {
  // The list file holds two lines per entry, name then body. It ends in a line break, so split
  // yields one empty element too many, which the "- 1" leaves out: two entries give 5 elements and
  // the loop visits 0 and 2.
  const std::string script = R"py(
import sys, zipfile
lines = open(sys.argv[2], encoding="utf-8").read().split("\n")
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(0, len(lines) - 1, 2):
        info = zipfile.ZipInfo(lines[i])
        z.writestr(info, "" if lines[i].endswith("/") else lines[i + 1].replace("|", "\n"))
)py";
  std::string escaped;
  for (const auto& [name, bytes] : entries) {
    // A body must fit on one line of the list, so its line breaks travel as "|" and the script
    // turns them back: kFits becomes "#AM=Trommelux|#cm=main|". A body with a "|" of its own would
    // come back changed, and a name must not contain a line break.
    std::string body = bytes;
    for (char& c : body)
      if (c == '\n') c = '|';
    escaped += name + "\n" + body + "\n";
  }
  // Lies beside the zip and is removed again below, so tests that compare whole directory trees
  // see only the zip. Writing it also creates the zip's parent directory.
  const fs::path listFile = zip.string() + ".list";
  writeFile(listFile, escaped);
  // The script prints nothing when it succeeds, so any output fails the test and shows up in its
  // message.
  EXPECT_EQ(trx_test::runPython(script, {zip.string(), listFile.string()}).output, "");
  fs::remove(listFile);
}

// Every path below the folder, relative to it.
std::set<std::string> everything(const fs::path& folder) {
  // A set makes comparisons independent of the order in which the file system lists its entries.
  // The folder itself is not part of the result.
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    paths.insert(entry.path().lexically_relative(folder).string());
  return paths;
}

std::unique_ptr<AM_Clipboard::Item> filesItem(int type, std::vector<fs::path> files) {
  auto item = std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, type);
  item->files = std::move(files);
  return item;
}

// Sets up Local with Bass/Deep.qvp, an empty Bass/Sub and Keys/Lead.qvp, and a list whose root has
// a folder bound to Local. The drop targets themselves come from folderAt() and are not attached
// to that list.
class FileFolderDropTest : public ::testing::Test {
 protected:
  FileFolderDropTest() {
    AM_Platform::installDialogProvider(&dialogs);
    fs::create_directories(local() / "Bass/Sub");
    writeFile(local() / "Bass/Deep.qvp", kFits);
    writeFile(local() / "Keys/Lead.qvp", kFits);
    PresetFolder& root = list.createRootFolder();
    localFolder = static_cast<PresetFileFolder*>(
        root.addChild(std::make_unique<PresetFSFolder>("Local", local())));
  }
  // The provider is installed globally as a plain pointer to a member, so it must be taken out
  // here, before the members are destroyed.
  ~FileFolderDropTest() override { AM_Platform::installDialogProvider(nullptr); }

  fs::path local() const { return temp.root() / "Local"; }
  // The folder is named after the last path element, which is what the response shows as its
  // detail: Local/Bass/Sub gives "Sub". The vector owns the folders through pointers, so
  // references returned earlier stay valid when it grows.
  PresetFSFolder& folderAt(const fs::path& directory) {
    folders.push_back(std::make_unique<PresetFSFolder>(directory.filename().string(), directory));
    return *folders.back();
  }

  trx_test::TempFolder temp{"filedrop"};
  AM_Platform::ScriptedDialogProvider dialogs;
  trx_test::EditorBench<trx_test::BoxRecordingViewMan> bench{
      {.product = "TrxBrowserFileDrop", .module = "PCore"}};
  // Declared after the bench because it is built from the bench's view manager, and so also
  // destroyed before it.
  ModulePresetList list{*bench.viewMan, "Trommelux", "Presets", "main", 0};
  PresetFileFolder* localFolder = nullptr;
  std::vector<std::unique_ptr<PresetFSFolder>> folders;
};

TEST_F(FileFolderDropTest, TheResponseFollowsWhatIsDroppedAndWhere) {
  const std::int32_t copyMove = AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove;
  // Without the modifier, Keys dropped on Bass moves on the same volume and copies from another
  // one; with the modifier, the copy from the other volume becomes a move. A source that offers
  // only copying gets a copy even on the same volume, and so does a folder dropped into its own
  // child.
  const struct Case {
    const char* what;
    int type;
    // The paths need not exist: Lead.fxp and Pads.zip are not created by the fixture, yet a
    // response is expected for them.
    std::vector<fs::path> files;
    const char* target;  // below Local
    std::int32_t sourceEffects;
    bool modifier;
    std::optional<bool> sameVolume;  // the fake volume check's answer
    // The placeholder stays in the text, and the folder name to put there comes separately in
    // detail.
    const char* text;
    const char* detail;
  } cases[] = {
      {"a folder on itself",
       AM_Clipboard::kFolder,
       {local() / "Bass"},
       "Bass",
       copyMove,
       false,
       true,
       "Not Allowed",
       ""},
      {"a folder on its parent",
       AM_Clipboard::kFolder,
       {local() / "Bass"},
       "",
       copyMove,
       false,
       true,
       "Duplicate",
       ""},
      {"a folder into its own child",
       AM_Clipboard::kFolder,
       {local() / "Bass"},
       "Bass/Sub",
       copyMove,
       false,
       true,
       "Copy To %1",
       "Sub"},
      {"a folder beside",
       AM_Clipboard::kFolder,
       {local() / "Keys"},
       "Bass",
       copyMove,
       false,
       true,
       "Move To %1",
       "Bass"},
      {"presets on their own folder",
       AM_Clipboard::kMainPreset,
       {local() / "Bass/Deep.qvp"},
       "Bass",
       copyMove,
       false,
       true,
       "Not Allowed",
       ""},
      {"presets on their own folder, modifier",
       AM_Clipboard::kMainPreset,
       {local() / "Bass/Deep.qvp"},
       "Bass",
       copyMove,
       true,
       true,
       "Duplicate",
       ""},
      {"presets from another folder",
       AM_Clipboard::kMainPreset,
       {local() / "Keys/Lead.qvp"},
       "Bass",
       copyMove,
       false,
       true,
       "Move To %1",
       "Bass"},
      {"presets of another volume",
       AM_Clipboard::kMainPreset,
       {local() / "Keys/Lead.qvp"},
       "Bass",
       copyMove,
       false,
       false,
       "Copy To %1",
       "Bass"},
      {"a folder of another volume",
       AM_Clipboard::kFolder,
       {local() / "Keys"},
       "Bass",
       copyMove,
       false,
       false,
       "Copy To %1",
       "Bass"},
      {"a folder of another volume, modifier",
       AM_Clipboard::kFolder,
       {local() / "Keys"},
       "Bass",
       copyMove,
       true,
       false,
       "Move To %1",
       "Bass"},
      {"presets whose source only copies",
       AM_Clipboard::kMainPreset,
       {local() / "Keys/Lead.qvp"},
       "Bass",
       AM_DragDrop::kEffectCopy,
       false,
       true,
       "Copy To %1",
       "Bass"},
      {"host presets on the main list",
       AM_Clipboard::kHostPreset,
       {local() / "Keys/Lead.fxp"},
       "Bass",
       copyMove,
       false,
       true,
       "Move To %1",
       "Bass"},
      {"presets of a module list's type",
       AM_Clipboard::kModulePreset,
       {local() / "Keys/Lead.qvp"},
       "Bass",
       copyMove,
       false,
       true,
       "Not Allowed",
       ""},
      {"a zip file",
       AM_Clipboard::kZip,
       {local() / "Pads.zip"},
       "Bass",
       AM_DragDrop::kEffectCopy,
       false,
       true,
       "Unpack In %1",
       "Bass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.setVolumeCheck([&](const AM_Clipboard::Item&, const fs::path&) { return c.sameVolume; });
    AM_DragDrop::Session session;
    session.items.push_back(filesItem(c.type, c.files));
    session.sourceEffects = c.sourceEffects;
    session.modifiers = c.modifier ? std::uint32_t(AM_Modifier::kContextClick) : 0u;
    // An empty target string stands for Local itself.
    PresetFSFolder& target = folderAt(c.target[0] ? local() / c.target : local());
    const AM_DragDrop::Response response = list.folderDropResponse(session, target);
    EXPECT_EQ(response.text, c.text);
    EXPECT_EQ(response.detail, c.detail);
    // A refused drop is the only one with effect zero; "Duplicate" has no detail either, but it is
    // an allowed drop.
    EXPECT_EQ(response.kind != 0, std::string(c.text) != "Not Allowed");
    // Asking for the response also stores the chosen effect in the session.
    EXPECT_EQ(session.effect, response.kind);
  }
}

TEST_F(FileFolderDropTest, ZipsAreCheckedBeforeAnythingIsWritten) {
  const fs::path target = local() / "Bass";
  // Taken over the whole temporary folder and before the zip exists, so a file written outside the
  // target would be noticed as well.
  const std::set<std::string> before = everything(temp.root());
  // In the first zip Soft.qvp fits, but one misfit, Osc.qvp, is enough to refuse the whole
  // archive. In the second, the entries below __MACOSX do not count as presets although their
  // bytes would fit.
  const struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* text;
  } cases[] = {
      {"presets of another module",
       {{"Pads/", ""}, {"Pads/Soft.qvp", kFits}, {"Pads/Osc.qvp", "#AM=Trommelux\n#cm=Osc\n"}},
       "Presets inside of the ZIP archive are designed for a different module."},
      {"a readme and resource forks",
       {{"readme.txt", "hello"}, {"__MACOSX/._Soft.qvp", kFits}, {"__MACOSX/Pads/Soft.qvp", kFits}},
       "Nothing to install."},
  };
  int zips = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path zip = temp.root() / ("in" + std::to_string(zips++) + ".zip");
    makeZip(zip, c.entries);
    // Answers the error box that the refusal is expected to show.
    dialogs.queueButton(0);
    std::vector<fs::path> written;
    EXPECT_FALSE(unpackZipInto(zip, target, written, ZipUnpackCheck{"Trommelux", "main"}));
    EXPECT_TRUE(written.empty());
    ASSERT_FALSE(dialogs.messages().empty());
    EXPECT_EQ(dialogs.messages().back().caption, "Import Error");
    EXPECT_EQ(dialogs.messages().back().text, c.text);
    // The zip has to go before the comparison, since the snapshot was taken without it.
    fs::remove(zip);
    EXPECT_EQ(everything(temp.root()), before);
  }
  EXPECT_EQ(dialogs.unexpectedRequests(), 0u);
}

TEST_F(FileFolderDropTest, ZipEntriesLandInsideTheTargetUnderFreeNames) {
  const fs::path target = local() / "Bass";
  // Takes the name Pads in the target, so the zip's own Pads has to be numbered.
  fs::create_directories(target / "Pads");
  const fs::path zip = temp.root() / "pads.zip";
  makeZip(zip, {{"Pads/Sub/Soft.qvp", kFits},  // before its folders
                {"Pads/Sub/", ""},
                {"Pads/", ""},
                {"Pads/Empty/", ""},             // leads to no preset: not made
                {"Keys/Inner/Lead.qvp", kFits},  // no folder entries at all
                {"Deep.qvp", kFits},
                {"Pads/notes.txt", "no preset"},
                {"../x.qvp", kFits},
                {"/abs.qvp", kFits},
                {"a\\..\\x.qvp", kFits}});
  // The zip already exists here, so it does not show up among the added paths.
  const std::set<std::string> before = everything(temp.root());
  std::vector<fs::path> written;
  ASSERT_TRUE(unpackZipInto(zip, target, written, ZipUnpackCheck{"Trommelux", "main"}));

  std::set<std::string> added;
  for (const std::string& path : everything(temp.root()))
    if (!before.count(path)) added.insert(path);
  // Only the top element is numbered: Pads is taken, so Pads/Sub/Soft.qvp lands in "Pads 2/Sub".
  // Deep.qvp is taken as well and becomes "Deep 2.qvp". Keys keeps its name, because the Keys
  // beside Bass is not in the target. The text file, the empty folder and the three names that
  // climb or start at the root add nothing.
  EXPECT_EQ(added, (std::set<std::string>{"Local/Bass/Pads 2", "Local/Bass/Pads 2/Sub",
                                          "Local/Bass/Pads 2/Sub/Soft.qvp", "Local/Bass/Keys",
                                          "Local/Bass/Keys/Inner", "Local/Bass/Keys/Inner/Lead.qvp",
                                          "Local/Bass/Deep 2.qvp"}));
  EXPECT_EQ(trx_test::readFileText(target / "Pads 2/Sub/Soft.qvp"), kFits);
  // The caller gets just the top-level results, not the files inside the folders.
  EXPECT_EQ(written,
            (std::vector<fs::path>{target / "Pads 2", target / "Keys", target / "Deep 2.qvp"}));
  EXPECT_TRUE(dialogs.messages().empty());
}

// ---- Drops carried through to a real library

class LibraryDropTest : public trx_test::LibraryTest {
 protected:
  // Deep.qvp is written before the library is scanned, and the constructor waits for that scan, so
  // the tests can rely on its row being there.
  LibraryDropTest() {
    writePreset(local() / "Bass/Deep.qvp", "");
    setUpLibrary(true);
    AM_Platform::installDialogProvider(&dialogs);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      localFolder = static_cast<PresetFileFolder*>(
          root.addChild(std::make_unique<PresetDBFolder>("Local", local())));
      userFolder = static_cast<PresetFileFolder*>(
          root.addChild(std::make_unique<PresetDBFolder>("User", user())));
    });
    list->rescanLibrary();
    waitForScan();
  }
  ~LibraryDropTest() override {
    // The list goes first, while the dialog provider is still installed and the bench and library
    // it was built from still exist.
    list.reset();
    AM_Platform::installDialogProvider(nullptr);
  }
  // Plays a whole drag: the hover response first, then the drop itself. False means either that
  // the hover already refused, in which case nothing is performed, or that the drop failed.
  bool drop(int type, std::vector<fs::path> files, PresetFileFolder& target,
            std::int32_t sourceEffects = AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove) {
    // Starts from an empty session so that no user data of an earlier drop is left. It is a member
    // so that a test can read afterwards what the drop stored in it.
    session = AM_DragDrop::Session{};
    session.items.push_back(filesItem(type, std::move(files)));
    session.sourceEffects = sourceEffects;
    if (list->folderDropResponse(session, target).kind == 0) return false;
    return list->performFileFolderDrop(session, target);
  }

  AM_Platform::ScriptedDialogProvider dialogs;
  trx_test::EditorBench<trx_test::BoxRecordingViewMan> bench{
      {.product = "TrxBrowserLibraryDrop", .module = "PCore"}};
  std::unique_ptr<ModulePresetList> list;
  PresetFileFolder* localFolder = nullptr;
  PresetFileFolder* userFolder = nullptr;
  AM_DragDrop::Session session;
};

TEST_F(LibraryDropTest, DroppedZipsFoldersAndPresetsEnterTheLibrary) {
  // A zip is unpacked and its presets get rows.
  const fs::path zip = folder() / "pads.zip";
  makeZip(zip, {{"Pads/", ""}, {"Pads/Soft.qvp", kFits}, {"Top.qvp", kFits}});
  ASSERT_TRUE(drop(AM_Clipboard::kZip, {zip}, *userFolder, AM_DragDrop::kEffectCopy));
  EXPECT_TRUE(library().presetIDForFile(user() / "Pads/Soft.qvp"));
  EXPECT_TRUE(library().presetIDForFile(user() / "Top.qvp"));
  EXPECT_TRUE(library().dirCacheContains(user() / "Pads"));

  // A folder from elsewhere (another file system for the drag: copied) with its rows; the copy's
  // paths are left with the drag.
  writePreset(folder() / "Outside/Keys/Lead.qvp", "");
  // Answering "another volume" turns the drop into a copy, which is why the source file must still
  // exist afterwards.
  list->setVolumeCheck([](const AM_Clipboard::Item&, const fs::path&) { return false; });
  ASSERT_TRUE(drop(AM_Clipboard::kFolder, {folder() / "Outside/Keys"}, *userFolder));
  EXPECT_TRUE(fs::exists(folder() / "Outside/Keys/Lead.qvp"));
  EXPECT_TRUE(library().presetIDForFile(user() / "Keys/Lead.qvp"));
  const auto* resulting = session.userData<std::vector<fs::path>>("ResultingPaths");
  // Stops the test before the pointer is used if the drop left no such entry.
  ASSERT_NE(resulting, nullptr);
  EXPECT_EQ(*resulting, std::vector<fs::path>{user() / "Keys"});

  // A preset from outside the editor that belongs to another module is refused unmoved.
  writeFile(folder() / "Outside/Osc.qvp", "#AM=Trommelux\n#cm=Osc\n");
  // Takes the fixed answer away again; with it, the preset at the end would be copied instead of
  // moved.
  list->setVolumeCheck(nullptr);
  dialogs.queueButton(0);
  EXPECT_FALSE(drop(AM_Clipboard::kMainPreset, {folder() / "Outside/Osc.qvp"}, *userFolder));
  // Exactly one message in total also shows that the two drops before this one asked nothing.
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Drag & Drop Error");
  EXPECT_EQ(dialogs.messages()[0].text, "Presets in drag are designed for a different module.");
  EXPECT_TRUE(fs::exists(folder() / "Outside/Osc.qvp"));
  EXPECT_FALSE(fs::exists(user() / "Osc.qvp"));

  // A preset of the library moved to another folder keeps its row.
  const std::optional<std::int64_t> id = library().presetIDForFile(local() / "Bass/Deep.qvp");
  // Without this check two missing rows would compare equal below and the test would pass for
  // nothing.
  ASSERT_TRUE(id);
  ASSERT_TRUE(drop(AM_Clipboard::kMainPreset, {local() / "Bass/Deep.qvp"}, *userFolder));
  // The same id under the new path means the row was carried along, not deleted and added anew.
  EXPECT_EQ(library().presetIDForFile(user() / "Deep.qvp"), id);
  EXPECT_FALSE(fs::exists(local() / "Bass/Deep.qvp"));
}

}  // namespace
}  // namespace preset_file_folder_drop_test_cpp
