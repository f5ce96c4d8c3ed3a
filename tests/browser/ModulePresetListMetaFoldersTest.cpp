// Drops on the author and bank folders and their actions, through the list on a real preset
// library (an SQLite file, real ".qvp" files whose meta comments follow, a real second process
// writing the library): what a drop would do and doing it, a value folder merged into another,
// a new value named after a drop on a parent, names with "/" refused, and no row or mark lost
// while another process writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_DialogProvider.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "FileText.h"
#include "LibraryList.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "PresetFolderTransfer.h"
#include "RunCommand.h"

namespace module_preset_list_meta_folders_test_cpp {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;
using Texts = std::vector<std::string>;
using trx_test::readFileText;

void addCoreParameters(view_test::TestProvider& p, std::int32_t m) {
  for (const char* name : {"PFile", "PFold", "DFold", "MetaA", "MetaB"})
    p.addParameter(m, name, name, k_chunkText, 0, 256, 0);
}

// Local/Bass: A (bob, Drums), B (Bass, Drums), C (Mike); Local/Keys: K (Bass); User: U (Mike).
class MetaFoldersTest : public trx_test::LibraryTest {
 protected:
  MetaFoldersTest() {
    writePreset(local() / "Bass/A.qvp", "Author:\n'bob'\nBank:\n'Drums'\n");
    writePreset(local() / "Bass/B.qvp", "Author:\n'Bass'\nBank:\n'Drums'\n");
    writePreset(local() / "Bass/C.qvp", "Author:\n'Mike'\n");
    writePreset(local() / "Keys/K.qvp", "Author:\n'Bass'\n");
    writePreset(user() / "U.qvp", "Author:\n'Mike'\n");
    setUpLibrary(true);
    AM_Platform::installDialogProvider(&dialogs);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      root.addChild(std::make_unique<PresetDBFolder>("User", user()));
      root.addChild(std::make_unique<PresetBankParentFolder>());
      root.addChild(std::make_unique<PresetAuthorParentFolder>());
    });
  }
  ~MetaFoldersTest() override {
    list.reset();
    AM_Platform::installDialogProvider(nullptr);
  }
  PresetFolder* folder(const std::string& treePath) {
    return list->rootFolder()->findFolderByTreePath(AM_Presets::widePath(treePath), false);
  }
  Texts childNames(const std::string& treePath) {
    Texts names;
    for (const auto& child : folder(treePath)->children()) names.push_back(child->name());
    return names;
  }
  std::string field(const char* column, const char* name) {
    return mainShell(std::string("SELECT ") + column + " FROM presets WHERE name = '" + name +
                     "';");
  }
  std::string coreText(const char* name) { return trx_test::coreText(bench.viewInterface, name); }
  // A drag of preset files (the list's own data type, 3) that allows the own effect A.
  static AM_DragDrop::Session presetDrag(const Paths& files, bool promised = false) {
    AM_DragDrop::Session session;
    auto item = std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, 3);
    item->files = files;
    item->promised = promised;
    session.items.push_back(std::move(item));
    session.recountItems();
    session.sourceEffects = AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectOwnA;
    return session;
  }
  // The folder-tree view's drag of a folder of the list's tree.
  AM_DragDrop::Session folderDrag(const std::string& treePath) {
    AM_DragDrop::Session session;
    addFolderClipboardItems(*folder(treePath), session.items, AM_Clipboard::kFolder);
    session.recountItems();
    session.sourceEffects = folder(treePath)->kindCode(false);
    return session;
  }
  std::string answer(AM_DragDrop::Session& session, const std::string& target) {
    const AM_DragDrop::Response response = list->metaFolderDropResponse(session, *folder(target));
    std::string text = response.text;
    if (const std::size_t at = text.find("%1"); at != std::string::npos)
      text.replace(at, 2, response.detail);
    return std::to_string(response.kind) + " " + std::to_string(session.itemCount) + " " + text;
  }

  AM_Platform::ScriptedDialogProvider dialogs;
  trx_test::EditorBench<trx_test::BoxRecordingViewMan> bench{
      {.product = "TrxBrowserMeta", .module = "PCore", .build = addCoreParameters}};
  std::unique_ptr<ModulePresetList> list;
};

TEST_F(MetaFoldersTest, DropsOnValueFoldersSayWhatTheyDoAndDoIt) {
  ASSERT_EQ(childNames("\\Author"), (Texts{"Bass", "bob", "Mike", "[no Author]"}));
  ASSERT_EQ(childNames("\\Bank"), (Texts{"Drums", "[no Bank]"}));
  const fs::path a = local() / "Bass/A.qvp", b = local() / "Bass/B.qvp", c = local() / "Bass/C.qvp";
  const fs::path stranger = local().parent_path() / "Elsewhere.qvp";
  writePreset(stranger, "Author:\n'bob'\n");
  auto copyOnly = presetDrag({a, b, c});
  copyOnly.sourceEffects = AM_DragDrop::kEffectCopy;
  auto promised = presetDrag({}, true);
  struct {
    const char* what;
    AM_DragDrop::Session session;
    const char* target;
    const char* answer;
  } cases[] = {
      // Only the two presets that have a bank have one to lose.
      {"three on no bank", presetDrag({a, b, c}), "\\Bank\\[no Bank]", "16 2 Remove Bank"},
      {"three on a bank", presetDrag({a, b, c}), "\\Bank\\Drums", "16 3 Change Bank To Drums"},
      {"three on no author", presetDrag({a, b, c}), "\\Author\\[no Author]", "16 3 Remove Author"},
      {"outside the list's folders", presetDrag({stranger}), "\\Author\\bob", "0 1 Not Allowed"},
      {"a drag without the own effect", std::move(copyOnly), "\\Author\\bob", "0 3 Not Allowed"},
      {"promised presets", std::move(promised), "\\Author\\bob", "0 0 Not Allowed"},
      {"a value folder on another", folderDrag("\\Author\\Bass"), "\\Author\\Mike",
       "16 1 Merge Author 'Bass' with 'Mike'"},
      {"a library folder", folderDrag("\\Local\\Keys"), "\\Author\\bob",
       "16 1 Change Author to 'bob'"},
      {"a bank folder on an author", folderDrag("\\Bank\\Drums"), "\\Author\\bob",
       "16 1 Change Author to 'bob'"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(answer(c.session, c.target), c.answer);
  }

  // Removing the bank of the three: the two lose it in the library and in their files.
  auto removal = presetDrag({a, b, c});
  EXPECT_TRUE(list->dropOnMetaFolder(removal, *folder("\\Bank\\[no Bank]")));
  for (const char* name : {"A", "B", "C"}) EXPECT_EQ(field("bank", name), "\n") << name;
  EXPECT_EQ(readFileText(a).find("Drums"), std::string::npos);
  EXPECT_EQ(childNames("\\Bank"), Texts{"[no Bank]"});

  // The author folder Bass dropped on Mike: merged, and Mike is on show. The current preset's
  // author shown in the core's "MetaA" follows.
  list->setCurrentPreset("K", ".qvp", *library().presetIDForFile(local() / "Keys/K.qvp"));
  auto merge = folderDrag("\\Author\\Bass");
  EXPECT_TRUE(list->dropOnMetaFolder(merge, *folder("\\Author\\Mike")));
  for (const char* name : {"B", "K", "C", "U"}) EXPECT_EQ(field("author", name), "Mike\n") << name;
  EXPECT_NE(readFileText(local() / "Keys/K.qvp").find("Author:\n'Mike'"), std::string::npos);
  EXPECT_EQ(childNames("\\Author"), (Texts{"bob", "Mike", "[no Author]"}));
  EXPECT_EQ(AM_Presets::narrowPath(list->currentFolderTreePath()), "\\Author\\Mike");
  EXPECT_EQ(coreText("MetaA"), "Mike");
  EXPECT_EQ(list->items().size(), 4u);

  // A library folder dropped on bob gives bob to its presets.
  auto keys = folderDrag("\\Local\\Keys");
  EXPECT_TRUE(list->dropOnMetaFolder(keys, *folder("\\Author\\bob")));
  EXPECT_EQ(field("author", "K"), "bob\n");
}

TEST_F(MetaFoldersTest, ADropOnAParentWaitsForTheNewValuesName) {
  const fs::path a = local() / "Bass/A.qvp", c = local() / "Bass/C.qvp";
  auto presets = presetDrag({a, c});
  EXPECT_EQ(answer(presets, "\\Author"), "16 2 Assign New Author to Presets");
  auto keys = folderDrag("\\Local\\Keys");
  EXPECT_EQ(answer(keys, "\\Bank"), "16 1 Create New Bank with Folder Content");
  // Its own value folder dropped back on it has nowhere to go.
  auto own = folderDrag("\\Author\\bob");
  EXPECT_EQ(answer(own, "\\Author"), "0 0 Not Allowed");

  auto& parent = static_cast<PresetMetaParentFolder&>(*folder("\\Author"));
  ASSERT_TRUE(list->dropOnMetaFolder(presets, parent));
  EXPECT_EQ(parent.droppedPresets, (Paths{a, c}));
  ASSERT_EQ(parent.selectionAfterDrop(), "New Author...");

  const struct {
    const char* name;
    std::optional<std::size_t> button;  // the answer of the question, when one comes
    bool assigned;
    const char* box;  // "caption: text" of the box shown, "" for none
  } cases[] = {
      {"AC/DC", std::nullopt, false, "Invalid Characters: Name can't include / or \\ characters."},
      {"Back\\Slash", std::nullopt, false,
       "Invalid Characters: Name can't include / or \\ characters."},
      {"Mike", 1, false,
       "Author Already Exists: A Author named 'Mike' already exists.\nWhat to do?"},
      {"Mike", 0, true,
       "Author Already Exists: A Author named 'Mike' already exists.\nWhat to do?"},
      // A blank name would take the author away instead of naming one.
      {"  ", std::nullopt, false, ""},
      {"Newcomer", std::nullopt, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = dialogs.messages().size();
    if (c.button) dialogs.queueButton(*c.button);
    EXPECT_EQ(list->performMetaParentAction(parent, "New Author...", {c.name}), c.assigned);
    const auto messages = dialogs.messages();
    if (*c.box) {
      ASSERT_EQ(messages.size(), before + 1);
      EXPECT_EQ(messages.back().caption + ": " + messages.back().text, c.box);
    } else {
      EXPECT_EQ(messages.size(), before);
    }
    if (c.assigned) {
      EXPECT_EQ(field("author", "A"), std::string(c.name) + "\n");
    }
  }
  EXPECT_EQ(field("author", "C"), "Newcomer\n");
  EXPECT_NE(readFileText(a).find("Author:\n'Newcomer'"), std::string::npos);
  EXPECT_FALSE(list->performMetaParentAction(parent, "New Bank...", {"X"}));
  EXPECT_FALSE(list->performMetaParentAction(parent, "New Author...", {"X", "Y"}));
}

TEST_F(MetaFoldersTest, ValueFoldersAreRenamedAndRemovedButNotTheNoValueFolder) {
  // A rename with "/" is refused with the box; one to a free name renames every preset.
  folder("\\Author\\bob")->rename("x/y");
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Invalid Characters");
  folder("\\Author\\bob")->rename("Robert");
  EXPECT_EQ(field("author", "A"), "Robert\n");
  EXPECT_EQ(childNames("\\Author"), (Texts{"Bass", "Mike", "Robert", "[no Author]"}));

  // "[no Bank]" offers nothing: its presets keep their (missing) bank.
  PresetFolder* noBank = folder("\\Bank\\[no Bank]");
  noBank->rename("Drums");
  noBank->performAction("Remove Presets from Bank");
  EXPECT_EQ(field("bank", "C"), "\n");
  EXPECT_EQ(childNames("\\Bank"), (Texts{"Drums", "[no Bank]"}));

  // Removing Drums: its presets lose it, the folder goes.
  folder("\\Bank\\Drums")->performAction("Remove Presets from Bank");
  EXPECT_EQ(field("bank", "A"), "\n");
  EXPECT_EQ(field("bank", "B"), "\n");
  EXPECT_EQ(readFileText(local() / "Bass/B.qvp").find("Drums"), std::string::npos);
  EXPECT_EQ(childNames("\\Bank"), Texts{"[no Bank]"});
}

TEST_F(MetaFoldersTest, EditsBesideAnotherWriterLoseNoRowOrMark) {
  std::vector<std::string> marks;
  for (const char* file : {"Bass/A.qvp", "Bass/B.qvp", "Keys/K.qvp"}) {
    ASSERT_EQ(list->setFavouriteMarkOfFiles({local() / file}, 2), 1);
  }
  const std::string script = R"py(
import sqlite3, sys, pathlib
db = sqlite3.connect(sys.argv[1], timeout=10)
for i in range(300):
    db.execute("INSERT INTO presets (name, format, path, last, author) VALUES (?, 1, '\\Local\\Other', 0, 'Bass')",
               ("Other %d" % i,))
    db.execute('UPDATE globals SET dbcc = dbcc + 1')
    db.commit()
    if i == 0: pathlib.Path(sys.argv[2]).touch()
)py";
  std::string output;
  std::thread other = startOtherProcess(script, output);

  auto drop = presetDrag({local() / "Bass/A.qvp", local() / "Bass/C.qvp"});
  EXPECT_TRUE(list->dropOnMetaFolder(drop, *folder("\\Bank\\Drums")));
  folder("\\Author\\bob")->performAction("Remove Author from Presets");
  dialogs.queueButton(0);  // "Merge"
  EXPECT_TRUE(
      list->renameMetaValue(static_cast<PresetMetaDataFolder&>(*folder("\\Author\\Mike")), "Bass"));
  other.join();
  EXPECT_EQ(output, "");

  EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE name LIKE 'Other %';"), 300);
  EXPECT_EQ(outside("SELECT COUNT(*) FROM tagMap WHERE tagID = 2;"), 3) << "every mark stays";
  EXPECT_EQ(field("bank", "C"), "Drums\n");
  EXPECT_EQ(field("author", "A"), "\n");
  for (const char* name : {"B", "C", "K", "U"}) EXPECT_EQ(field("author", name), "Bass\n") << name;
  const std::string c = readFileText(local() / "Bass/C.qvp");
  EXPECT_NE(c.find("Author:\n'Bass'"), std::string::npos) << c;
  EXPECT_NE(c.find("Bank:\n'Drums'"), std::string::npos) << c;
}

}  // namespace
}  // namespace module_preset_list_meta_folders_test_cpp
