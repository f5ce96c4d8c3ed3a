// The favourite folders of a real list on a real preset library: what a mark folder counts and
// lists, what a drop on it or on "Favourites" answers and does (marks, merges, favourites files
// imported with a question only where marks would be replaced), the favourites file a drag
// promises (written into a folder of its own, also by two lists at once), and a merge beside
// another process writing the library.
#include <sys/stat.h>

#include <barrier>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_DialogProvider.h"
#include "AM_PresetVocabulary.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "LibraryList.h"
#include "LogCapture.h"
#include "ModulePresetList.h"
#include "PresetFolderTransfer.h"
#include "RunCommand.h"

namespace preset_favourite_folders_test_cpp {
namespace {

namespace fs = std::filesystem;

// Needs no library or fixture, since the names and icons come from the mark number alone. The
// table probes both edges: 98 is the last number with a name of its own, while 99 and -2 both fall
// through to "?" with an empty icon name.
TEST(FavouriteMarkNames, NamesIconsAndRemoveLabels) {
  const struct {
    int mark;
    const char* name;
    const char* icon;
  } cases[] = {{0, "Junk", "JunkIcon"},
               {-1, "None", "FavIcon-None"},
               {1, "Favourite 1", "FavIcon-1"},
               {98, "Favourite 98", "FavIcon-98"},
               {99, "?", ""},
               {-2, "?", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(favouriteMarkName(c.mark), c.name) << c.mark;
    EXPECT_EQ(favouriteMarkIcon(c.mark), c.icon) << c.mark;
  }
  // The label carries the mark's name, and performAction() acts only on exactly this string, as
  // RemoveAllMarksTakesOffOnlyWhatTheFolderLists relies on.
  EXPECT_EQ(PresetFavouriteFolder("Favourite 2", 2).deleteActionLabel(),
            "Remove All Favourite 2 Marks");
  EXPECT_EQ(PresetFavouriteFolder("Favourite 2", 2).iconName(), "FavIcon-2");
}

// A favourites file's member: the mark's name and the presets ("Folder/Name") it lists.
struct Member {
  // Becomes a key of the "tag-category-fav" object, so it has to be spelled as favouriteMarkName()
  // spells it, such as "Favourite 2" or "Junk".
  std::string name;
  // Written without extension; favouritesText() splits each entry at its last slash and adds
  // ".qvp" itself. An empty list is allowed and still puts the mark into the file.
  std::vector<std::string> presets;
};

// A promise that writes a fixed file into the folder it is given, and waits at the barrier
// (when there is one) before it answers, as a slow source does.
class FixedPromise final : public AM_Clipboard::PromiseContext {
 public:
  // The barrier is borrowed, not owned, so it must outlive the promise. Without one,
  // getPromisedPaths() answers at once.
  FixedPromise(std::string content, std::barrier<>* barrier = nullptr)
      : mContent(std::move(content)), mBarrier(barrier) {}
  std::vector<fs::path> getPromisedPaths(AM_Clipboard::Item& item,
                                         const fs::path& directory) override {
    (void)item;
    // The name is the same for every promise, so two deliveries into one folder would overwrite
    // each other. TwoListsDeliverPromisedFilesAtOnce depends on that.
    const fs::path file = directory / "Dropped.qorv-fav";
    // The stream is a temporary that is closed at the end of this statement, so the content is on
    // disk before the wait below begins.
    std::ofstream(file, std::ios::binary) << mContent;
    if (mBarrier) mBarrier->arrive_and_wait();
    return {file};
  }

 private:
  std::string mContent;
  // Null in tests with a single delivery. When set, its count must match the number of promises
  // sharing it, or arrive_and_wait() never returns.
  std::barrier<>* mBarrier;
};

// Each test gets five local presets and one user preset, a library over them, a scripted dialog
// provider and one list. "Bass" and "Bass 2" are both there so that a directory match by mere
// string prefix would show up as a wrong count.
class FavouriteFoldersTest : public trx_test::LibraryTest {
 protected:
  // The order matters: the preset files exist before the library is set up, because tests mark
  // them without a rescan, and the list comes last because it is built on the library and the
  // bench's view manager.
  FavouriteFoldersTest() {
    for (const char* file :
         {"Bass/Deep.qvp", "Bass/Sub.qvp", "Bass 2/Other.qvp", "Pads/Soft.qvp", "Pads/Warm.qvp"})
      writePreset(local() / file, "");
    writePreset(user() / "Mine.qvp", "");
    setUpLibrary(true);
    AM_Platform::installDialogProvider(&dialogs);
    list = makeList();
  }
  ~FavouriteFoldersTest() override {
    // The installed provider is a pointer to a member of this fixture, so it is taken out before
    // that member is destroyed.
    AM_Platform::installDialogProvider(nullptr);
    for (auto& made : lists)
      if (mLibrary) mLibrary->removeListener(made.get());
    // Freed only after each list has been taken off the library's listeners, so the library is
    // left with no pointer to a dead list. This runs before the base class destructor, while the
    // library still exists.
    lists.clear();
  }

  // A main list with the domain folders and the library's virtual folders.
  ModulePresetList* makeList() {
    // The callback fills the root: the two directories on disk first, then the library's own
    // folders, among them "Junk" and "Favourites", which tree() finds by path.
    auto made = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      root.addChild(std::make_unique<PresetDBFolder>("User", user()));
      appendLibraryFolders(root, *mLibrary, false);
    });
    // The vector owns the lists through pointers, so making a second list may move the pointers
    // but not the lists; the raw pointer returned here, and the one in "list", stay valid until
    // the vector is cleared.
    lists.push_back(std::move(made));
    return lists.back().get();
  }
  PresetFolder& tree(const std::string& treePath, ModulePresetList* in = nullptr) {
    // Without an explicit list the search runs in the main one. The other list's tree holds
    // separate folder objects under the same paths, which DropAnswers uses.
    PresetFolder* found =
        (in ? in : list)->rootFolder()->findFolderByTreePath(AM_Presets::widePath(treePath), false);
    EXPECT_NE(found, nullptr) << treePath;
    return *found;
  }
  PresetFavouriteFolder& markFolder(int mark) {
    // "Junk" sits directly under the root and the numbered marks sit under "Favourites", so 0
    // gives "\Junk" and 3 gives "\Favourites\Favourite 3". Casting to a reference throws
    // std::bad_cast if the folder at that path is of another type.
    return dynamic_cast<PresetFavouriteFolder&>(
        tree(mark == 0 ? "\\Junk" : "\\Favourites\\Favourite " + std::to_string(mark)));
  }
  void mark(const std::string& file, int mark) {
    // The returned number is that of the presets marked, so 1 also proves that the library knows
    // the file. A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(list->setFavouriteMarkOfFiles({local() / file}, mark), 1) << file;
  }
  // The marks of the library as the SQLite shell reads them: "name mark" lines by name.
  std::string marks() {
    // Name and mark are joined into one column, so the shell prints no separator: mark 2 on "Deep"
    // reads "Deep 2". The inner join leaves out presets without a mark, and a library without
    // marks gives an empty string. Tag ids from 10000 up are filtered out.
    return mainShell(
        "SELECT p.name || ' ' || m.tagID FROM presets p JOIN tagMap m ON m.presetID = "
        "p.presetID WHERE m.tagID < 10000 ORDER BY p.name, m.tagID;");
  }
  // Keeps the order of the items, so comparisons with the result also check how a folder sorts its
  // presets.
  std::vector<std::string> names(const std::vector<PresetListItem>& items) {
    std::vector<std::string> shown;
    for (const PresetListItem& item : items) shown.push_back(item.shownName());
    return shown;
  }
  // A favourites file of this product (or of another maker) with the members.
  std::string favouritesText(const std::vector<Member>& members, bool ours = true) {
    // The identity is read from the bench rather than written out, so the header matches the
    // running product. With ours false only the manufacturer differs, which makes that field alone
    // the reason for a refusal.
    const ProductIdentity identity = bench.viewMan->productIdentity();
    std::string text = std::string("{\"file_type\": \"favourites\", \"manufacturer\": \"") +
                       (ours ? identity.makerName : "Someone Else") + "\", \"main_product\": \"" +
                       identity.productFolderName + "\", \"sub_product\": \"" +
                       identity.productName + "\", \"tag-category-fav\": {";
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Each mark after the first is preceded by a comma. Names go in unescaped, so they must not
      // contain quotes or backslashes.
      text += (i ? ", \"" : "\"") + members[i].name + "\": [";
      for (std::size_t p = 0; p < members[i].presets.size(); ++p) {
        // "Bass/Deep" splits into the parent "Bass" and the file name "Deep", giving db_path
        // "/Local/Bass", extension ".qvp" and name "Deep". The domain is fixed, so only local
        // presets can be listed.
        const fs::path preset = members[i].presets[p];
        text += std::string(p ? ", " : "") + "{\"db_path\": \"/Local/" +
                preset.parent_path().string() + "\", \"extension\": \".qvp\", \"name\": \"" +
                preset.filename().string() + "\"}";
      }
      text += "]";
    }
    return text + "}}";
  }
  fs::path writeFavourites(const std::string& name, const std::string& text) {
    // Lies in the test's own folder, outside the two preset directories, so the file itself never
    // counts as part of the tree.
    const fs::path file = folder() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // A drag session bringing one files item.
  AM_DragDrop::Session dragOf(std::int32_t type, std::vector<fs::path> files) {
    AM_DragDrop::Session session;
    auto item = std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, type);
    item->files = std::move(files);
    session.items.push_back(std::move(item));
    // All eight low bits are set, which covers both accepting kinds the tests expect, 1 and 16.
    session.sourceEffects = 0xff;
    // Must follow the push: the count is taken from the items present at the time of the call.
    session.recountItems();
    return session;
  }
  // The drag of a folder of the list's tree, as the folder tree view makes it.
  AM_DragDrop::Session dragOfFolder(PresetFolder& dragged) {
    AM_DragDrop::Session session;
    // Uses the production code that fills a folder drag, so the tests see the items a real drag
    // would carry, including the link back to the dragged folder's own tree.
    addFolderClipboardItems(dragged, session.items, AM_Clipboard::kFolder);
    session.sourceEffects = 0xff;
    session.recountItems();
    return session;
  }
  // "kind text" of the answer, "%1" filled in.
  std::string answer(AM_DragDrop::Session& session, PresetFolder& target) {
    // Asks as hovering does, so it must leave the marks alone and raise no dialog. The kind is
    // printed as a number in front: an accepted preset drop on mark 3 reads "16 Mark As Favourite
    // 3". A text without "%1" stays as it is.
    const AM_DragDrop::Response response = list->folderDropResponse(session, target);
    std::string text = response.text;
    if (const std::size_t at = text.find("%1"); at != std::string::npos)
      text.replace(at, 2, response.detail);
    return std::to_string(response.kind) + " " + text;
  }

  trx_test::EditorBench<trx_test::BoxRecordingViewMan> bench{
      {.product = "TrxFavourites", .module = "PCore"}};
  trx_test::LogCapture log;
  // Stands in for the user: queueButton() lines up the index of the button to press for coming
  // dialogs, and messages() keeps each dialog shown, so its size counts the questions asked so
  // far.
  AM_Platform::ScriptedDialogProvider dialogs;
  std::vector<std::unique_ptr<ModulePresetList>> lists;
  // Points into "lists", so it has to be set anew whenever that vector is cleared, as the export
  // test does.
  ModulePresetList* list = nullptr;
};

TEST_F(FavouriteFoldersTest, AMarkFolderHoldsItsMarkWithinTheCurrentDirectoryJunkIncluded) {
  mark("Bass/Deep.qvp", 1);
  mark("Bass 2/Other.qvp", 1);
  mark("Pads/Soft.qvp", 1);
  mark("Pads/Warm.qvp", 0);
  // A premise, not the subject: with junk shown anyway, the check of the junk folder below would
  // prove nothing.
  ASSERT_FALSE(list->showJunk());
  // Selecting the root makes the query span the whole tree, so marks from "Bass", "Bass 2" and
  // "Pads" all count. The query is kept as a copy and stays that wide after another folder is
  // selected.
  list->selectFolder(list->rootFolder());
  const PresetFolderQuery everywhere = list->folderQuery();
  EXPECT_EQ(markFolder(1).presetCount(everywhere), 3u);
  EXPECT_EQ(names(markFolder(1).presets(everywhere)),
            (std::vector<std::string>{"Deep", "Other", "Soft"}));
  // The junk mark's own folder shows its presets whatever "ShowJunk" says.
  EXPECT_EQ(markFolder(0).presetCount(everywhere), 1u);
  EXPECT_EQ(names(markFolder(0).presets(everywhere)), (std::vector<std::string>{"Warm"}));

  // A new current directory: the counts are unknown again, and "Bass 2" is not in "Bass".
  markFolder(1).updateCount(everywhere);
  list->selectFolder(&tree("\\Local\\Bass"));
  // The count set just before belonged to the old directory. Selecting a folder discards it, and
  // the name shows "(*)" until updateCount() is called with the new query.
  EXPECT_TRUE(markFolder(1).countUnknown);
  EXPECT_EQ(markFolder(1).displayName(), "Favourite 1 (*)");
  markFolder(1).updateCount(list->folderQuery());
  // Of the three presets with mark 1 only "Deep" remains: "Soft" is in "Pads", and "Other" is in
  // "Bass 2", whose name merely begins with "Bass".
  EXPECT_EQ(markFolder(1).displayName(), "Favourite 1 (1)");
  EXPECT_EQ(names(markFolder(1).presets(list->folderQuery())), (std::vector<std::string>{"Deep"}));
}

TEST_F(FavouriteFoldersTest, RemoveAllMarksTakesOffOnlyWhatTheFolderLists) {
  mark("Bass/Deep.qvp", 2);
  mark("Pads/Soft.qvp", 2);
  mark("Pads/Warm.qvp", 3);
  // The action works on what the folder lists under the current directory, so this selection is
  // what protects "Soft" in "Pads", which carries the same mark as "Deep".
  list->selectFolder(&tree("\\Local\\Bass"));
  markFolder(2).performAction("Remove All Favourite 3 Marks");  // not its label: nothing
  EXPECT_EQ(marks(), "Deep 2\nSoft 2\nWarm 3\n");
  markFolder(2).performAction("Remove All Favourite 2 Marks");
  EXPECT_EQ(marks(), "Soft 2\nWarm 3\n");
}

TEST_F(FavouriteFoldersTest, DropAnswers) {
  // "Favourite 5" has no presets, yet it makes this a file of two marks. The answers depend on
  // which marks are named, not on how many presets they list.
  const fs::path marks25 = writeFavourites(
      "25.qorv-fav", favouritesText({{"Favourite 2", {"Bass/Deep"}}, {"Favourite 5", {}}}));
  const fs::path mark2 = writeFavourites("2.qorv-fav", favouritesText({{"Favourite 2", {}}}));
  const fs::path junk = writeFavourites("junk.qorv-fav", favouritesText({{"Junk", {}}}));
  const fs::path foreign =
      writeFavourites("foreign.qorv-fav", favouritesText({{"Favourite 2", {}}}, false));
  const fs::path broken = writeFavourites("broken.qorv-fav", "{\"file_type\": ");
  // These two files are made after the library was set up, since only their names and places
  // matter to the answer.
  fs::create_directories(local() / "Pads");
  std::ofstream(local() / "Pads/Plate.aupreset") << "<plist/>";
  writePreset(local() / "Pads/._Soft.qvp", "");
  const int favourites = AM_Clipboard::kFavouritesFile;
  const int presets = AM_Clipboard::kMainPreset;
  PresetFolder& parent = tree("\\Favourites");
  // Each shown string is the kind and the filled-in text from answer(). A file naming several
  // marks fits only the parent, while a file naming one mark can go to any mark folder, and the
  // text names both marks when they differ.
  const struct {
    const char* what;
    int type;
    std::vector<fs::path> files;
    PresetFolder* target;
    std::string shown;
  } cases[] = {
      {"marks 2 and 5 on mark 3", favourites, {marks25}, &markFolder(3), "0 Not Allowed"},
      {"marks 2 and 5 on the parent", favourites, {marks25}, &parent, "1 Import Favourites"},
      {"mark 2 on mark 3",
       favourites,
       {mark2},
       &markFolder(3),
       "1 Import Favourite 2 to Favourite 3"},
      {"mark 2 on mark 2", favourites, {mark2}, &markFolder(2), "1 Import Favourite 2"},
      {"mark 2 on the parent", favourites, {mark2}, &parent, "1 Import Favourites"},
      {"junk alone on the parent", favourites, {junk}, &parent, "0 Not Allowed"},
      {"another maker's file", favourites, {foreign}, &parent, "0 Not Allowed"},
      {"a broken file", favourites, {broken}, &markFolder(2), "0 Not Allowed"},
      {"two files at once", favourites, {mark2, marks25}, &parent, "0 Not Allowed"},
      {"presets on the parent", presets, {local() / "Bass/Deep.qvp"}, &parent, "0 Not Allowed"},
      {"an .aupreset counts, a \"._\" file does not",
       presets,
       {local() / "Pads/Plate.aupreset", local() / "Pads/._Soft.qvp"},
       &markFolder(3),
       "16 Mark As Favourite 3"},
      {"files outside the tree",
       presets,
       {folder() / "2.qorv-fav"},
       &markFolder(3),
       "0 Not Allowed"},
      {"a folder of the tree",
       AM_Clipboard::kFolder,
       {local() / "Bass"},
       &markFolder(3),
       "16 Mark As Favourite 3"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, because asking for an answer may change the session, its item
    // count included.
    AM_DragDrop::Session session = dragOf(c.type, c.files);
    EXPECT_EQ(answer(session, *c.target), c.shown) << c.what;
  }
  EXPECT_EQ(dialogs.messages().size(), 0u) << "hovering asks nothing";
  {
    AM_DragDrop::Session session = dragOf(presets, {local() / "Pads/Plate.aupreset"});
    list->folderDropResponse(session, markFolder(3));
    // Asking for the answer leaves the session's count at the one preset that would be marked.
    EXPECT_EQ(session.itemCount, 1);
  }

  // Folders of the tree view: a mark folder onto itself is refused, onto another merges; a
  // file folder brings its directory; a mark folder of another list's tree is refused.
  AM_DragDrop::Session self = dragOfFolder(markFolder(1));
  EXPECT_EQ(answer(self, markFolder(1)), "0 Not Allowed");
  AM_DragDrop::Session merge = dragOfFolder(markFolder(1));
  EXPECT_EQ(answer(merge, markFolder(4)), "16 Merge Favourite 1 With Favourite 4");
  AM_DragDrop::Session bass = dragOfFolder(tree("\\Local\\Bass"));
  EXPECT_EQ(answer(bass, markFolder(4)), "16 Mark As Favourite 4");
  // The second tree has a folder with the very same path and mark, so the refusal can only come
  // from the folder belonging to another list.
  ModulePresetList* other = makeList();
  AM_DragDrop::Session foreignFolder = dragOfFolder(tree("\\Favourites\\Favourite 1", other));
  EXPECT_EQ(answer(foreignFolder, markFolder(4)), "0 Not Allowed");
}

TEST_F(FavouriteFoldersTest, DroppedPresetsAndFoldersAreMarkedAndMarkFoldersMerge) {
  mark("Pads/Soft.qvp", 1);
  mark("Pads/Warm.qvp", 1);
  mark("Bass/Sub.qvp", 4);
  AM_DragDrop::Session presets =
      dragOf(AM_Clipboard::kMainPreset, {local() / "Bass/Deep.qvp", local() / "Bass/._Deep.qvp"});
  // The "._Deep.qvp" path is passed over without spoiling the drop: "Deep" gets mark 2 and the
  // call still succeeds.
  EXPECT_TRUE(list->performFavouritesDrop(presets, markFolder(2)));
  EXPECT_EQ(marks(), "Deep 2\nSoft 1\nSub 4\nWarm 1\n");

  AM_DragDrop::Session merge = dragOfFolder(markFolder(1));
  // A merge moves marks rather than copying them: "Soft" and "Warm" go from 1 to 4, "Sub" keeps
  // its 4, and mark 1 ends up empty. Going through dropOnFolder() also covers the general entry
  // for drops, and its empty result means that there is nothing to report.
  EXPECT_TRUE(list->dropOnFolder(merge, markFolder(4)).empty());
  EXPECT_EQ(marks(), "Deep 2\nSoft 4\nSub 4\nWarm 4\n");
  EXPECT_TRUE(dialogs.messages().empty());
  // Refused drops change nothing.
  AM_DragDrop::Session self = dragOfFolder(markFolder(4));
  // The target is the dragged folder itself. Were it accepted, source and target of the merge
  // would be the same mark.
  EXPECT_FALSE(list->performFavouritesDrop(self, markFolder(4)));
  AM_DragDrop::Session outside = dragOf(AM_Clipboard::kMainPreset, {folder() / "Loose.qvp"});
  EXPECT_FALSE(list->performFavouritesDrop(outside, markFolder(3)));
  EXPECT_EQ(marks(), "Deep 2\nSoft 4\nSub 4\nWarm 4\n");
}

TEST_F(FavouriteFoldersTest, AnExportReadsBackIntoAFreshLibraryWithMergeAndReplace) {
  mark("Bass/Deep.qvp", 1);
  mark("Pads/Soft.qvp", 1);
  mark("Pads/Warm.qvp", 2);
  mark("Bass/Sub.qvp", 0);
  const std::string exported = "Deep 1\nSoft 1\nWarm 2\n";  // the junk mark stays home

  // "Favourites" dragged out: a promised file of every mark, written where it is dropped.
  std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
  // Asking for a folder item on a favourites folder yields a promised favourites file instead, as
  // the subtype below shows. Nothing is written until the paths are asked for.
  list->addFavouritesClipboardItems(tree("\\Favourites"), items, AM_Clipboard::kFolder);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->subtype, AM_Clipboard::kFavouritesFile);
  EXPECT_TRUE(items[0]->promised);
  const fs::path outside = folder() / "Desktop";
  fs::create_directories(outside);
  // The receiver chooses the directory and the promise chooses the name, which is taken from the
  // dragged folder.
  const std::vector<fs::path> written = AM_Clipboard::promisedPathsFor(*items[0], outside);
  ASSERT_EQ(written, (std::vector<fs::path>{outside / "Favourites.qorv-fav"}));
  const ProductIdentity identity = bench.viewMan->productIdentity();
  // The export is read with jq rather than with the product's own reader, so an error shared by
  // writer and reader cannot hide. The filter prints the four header fields, then one line for
  // each mark with presets; marks with an empty list are skipped. The jq tool has to be installed.
  const trx_test::CommandResult jq = trx_test::runCommand(
      {"jq", "-r",
       "[.file_type, .manufacturer, .main_product, .sub_product] + [.\"tag-category-fav\" | "
       "to_entries[] | select(.value | length > 0) | .key + \": \" + (.value | map(.db_path + "
       "\"/\" + .name + .extension) | join(\", \"))] | .[]",
       written[0].string()});
  EXPECT_EQ(jq.exitCode, 0) << jq.output;
  EXPECT_EQ(jq.output, std::string("favourites\n") + identity.makerName + "\n" +
                           identity.productFolderName + "\n" + identity.productName +
                           "\nFavourite 1: /Local/Bass/Deep.qvp, /Local/Pads/Soft.qvp\n"
                           "Favourite 2: /Local/Pads/Warm.qvp\n");
  // A mark folder offers a file of its mark alone, a zip and itself.
  items.clear();
  // The requested type and the resulting subtype differ: kFolder gives the favourites file, kZip
  // gives a zip, and 0 gives the folder itself. The checks below rely on this order.
  for (const int type : {int(AM_Clipboard::kFolder), int(AM_Clipboard::kZip), 0})
    list->addFavouritesClipboardItems(markFolder(2), items, type);
  ASSERT_EQ(items.size(), 3u);
  // The name is known before the promise is kept, so it can be checked without writing the file.
  EXPECT_EQ(*items[0]->userData<std::string>("DropName"), "Favourite 2.qorv-fav");
  EXPECT_EQ(items[1]->subtype, AM_Clipboard::kZip);
  EXPECT_EQ(items[2]->subtype, AM_Clipboard::kFolder);
  const fs::path one = AM_Clipboard::promisedPathsFor(*items[0], outside).at(0);
  EXPECT_EQ(trx_test::runCommand({"jq", "-c", ".\"tag-category-fav\" | keys", one.string()}).output,
            "[\"Favourite 2\"]\n");

  // A fresh library with the same presets: the file dropped on "Favourites" merges without a
  // question, and the marks come back.
  for (auto& made : lists) mLibrary->removeListener(made.get());
  // The lists go before the library closes, and the database file is deleted only after that. The
  // presets and the exported file stay on disk, so the new library knows the same presets but no
  // marks.
  lists.clear();
  closeLibrary();
  fs::remove(databasePath());
  setUpLibrary(true);
  // The old pointer died with the cleared vector; the helpers that use "list" work again only from
  // here on.
  list = makeList();
  ASSERT_EQ(marks(), "");
  // Each drop needs a session of its own. "list" is captured by reference, so the lambda uses the
  // list made just above.
  const auto dropFile = [&] {
    AM_DragDrop::Session session = dragOf(AM_Clipboard::kFavouritesFile, {written[0]});
    return list->dropOnFolder(session, tree("\\Favourites"));
  };
  dropFile();
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_EQ(marks(), exported);

  // With marks in the library the user is asked: "Merge" keeps the marks the file lacks,
  // "Replace" drops them; "Stop" changes nothing.
  mark("Bass/Sub.qvp", 1);
  // The file lists Deep, Soft and Warm but not "Sub", which makes "Sub" the one mark that tells
  // merging from replacing.
  const std::string merged = "Deep 1\nSoft 1\nSub 1\nWarm 2\n";
  // The number is an index into the buttons checked at the end: 0 is "Replace", 1 is "Merge" and 2
  // is "Stop". Stopping comes after the merge, so the unchanged state still includes "Sub".
  dialogs.queueButton(1);
  dropFile();
  EXPECT_EQ(marks(), merged);
  dialogs.queueButton(2);
  dropFile();
  EXPECT_EQ(marks(), merged);
  dialogs.queueButton(0);
  dropFile();
  EXPECT_EQ(marks(), exported);
  // Four drops but three questions: the first one met a library without marks and went through
  // unasked.
  ASSERT_EQ(dialogs.messages().size(), 3u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Import all Favourites");
  EXPECT_EQ(dialogs.messages()[0].text, "What to do with old Favourites?");
  EXPECT_EQ(dialogs.messages()[0].buttons, (std::vector<std::string>{"Replace", "Merge", "Stop"}));
}

TEST_F(FavouriteFoldersTest, AOneMarkFileGoesToTheMarkItIsDroppedOn) {
  mark("Bass/Deep.qvp", 3);
  mark("Bass/Sub.qvp", 2);
  const fs::path file =
      writeFavourites("2.qorv-fav", favouritesText({{"Favourite 2", {"Pads/Soft", "Pads/Warm"}}}));
  AM_DragDrop::Session session = dragOf(AM_Clipboard::kFavouritesFile, {file});
  // Button 0 replaces. The question comes up because mark 3, the target, already has "Deep"; the
  // marks at risk are those of the target, not those of the mark named in the file.
  dialogs.queueButton(0);
  EXPECT_TRUE(list->performFavouritesDrop(session, markFolder(3)));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Import Favourite 2 to Favourite 3");
  // Replace: mark 3's old presets lose it; the file's presets get it; mark 2 stays.
  EXPECT_EQ(marks(), "Soft 3\nSub 2\nWarm 3\n");

  // On the parent, a one-mark file's replace button names its mark and replaces only it.
  AM_DragDrop::Session again = dragOf(AM_Clipboard::kFavouritesFile, {file});
  dialogs.queueButton(0);
  // False does not mean refused here: the import onto the parent takes place, as the marks below
  // show, whereas the same file dropped on a mark folder returned true.
  EXPECT_FALSE(list->performFavouritesDrop(again, tree("\\Favourites")));
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[1].caption, "Import Favourite 2");
  EXPECT_EQ(dialogs.messages()[1].buttons[0], "Replace Fav 2");
  // "Sub" loses mark 2 because the file does not list it. "Soft" and "Warm" move from 3 to 2, so
  // mark 3 is left empty although only mark 2 was replaced.
  EXPECT_EQ(marks(), "Soft 2\nWarm 2\n");
}

TEST_F(FavouriteFoldersTest, AFileTheImportRefusesChangesNoMark) {
  mark("Bass/Deep.qvp", 2);
  const std::string before = marks();
  // Not readable at all: told on the drop.
  const fs::path broken = writeFavourites("broken.qorv-fav", "{\"file_type\": ");
  AM_DragDrop::Session session = dragOf(AM_Clipboard::kFavouritesFile, {broken});
  // Hovering already answers "Not Allowed" for such a file, but a drop that is carried out all the
  // same must tell the user and not just fail silently.
  EXPECT_FALSE(list->performFavouritesDrop(session, tree("\\Favourites")));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].caption, "Import Favourties");
  EXPECT_EQ(dialogs.messages()[0].text, "Can't import Favourites file");
  // A header that reads well over entries that do not: "Replace" takes no old mark away.
  std::string text = favouritesText({{"Favourite 2", {"Pads/Soft"}}});
  // The 14 characters are the whole pair "name": "Soft", quotes and space included. The result is
  // still valid JSON with a proper header and mark name; only the type of this one value is wrong,
  // so the fault appears when the entries are read.
  text.replace(text.find("\"name\": \"Soft\""), 14, "\"name\": 7");
  // Declared before the session that points to it, so it is destroyed after it.
  FixedPromise promise(text);
  auto promised = std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles,
                                                       AM_Clipboard::kFavouritesFile);
  promised->promised = true;
  promised->promise = &promise;
  AM_DragDrop::Session drop;
  drop.items.push_back(std::move(promised));
  drop.sourceEffects = 0xff;
  // Two answers are queued: the first picks "Replace Fav 2", the second closes the error message
  // that follows.
  dialogs.queueButton(0);
  dialogs.queueButton(0);
  EXPECT_FALSE(list->performFavouritesDrop(drop, tree("\\Favourites")));
  // The entries have to be read before old marks are removed; in the other order "Deep" would have
  // lost its mark although nothing could be imported.
  EXPECT_EQ(marks(), before);
  ASSERT_EQ(dialogs.messages().size(), 3u);
  EXPECT_EQ(dialogs.messages()[1].buttons[0], "Replace Fav 2");
  EXPECT_EQ(dialogs.messages()[2].caption, "Error during importing Favourites file");
}

TEST_F(FavouriteFoldersTest, APromisedFileIsWrittenIntoAPrivateFolderOfItsOwn) {
  // Another instance's promised file in the shared promises folder: no drop of ours touches it.
  const fs::path shared = fs::temp_directory_path() / "com.Qorv.clipboard-promises";
  // Remembered so that the clean-up removes the directory only if this test created it.
  const bool sharedExisted = fs::exists(shared);
  fs::create_directories(shared);
  // The process id keeps test runs going on at the same time from using each other's file.
  const fs::path theirs = shared / ("other-" + std::to_string(::getpid()) + ".qorv-fav");
  std::ofstream(theirs) << "theirs";

  mark("Bass/Deep.qvp", 2);
  std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
  list->addFavouritesClipboardItems(markFolder(2), items, AM_Clipboard::kFolder);
  ASSERT_EQ(items.size(), 1u);
  // Here the list is the receiver: it picks the directory itself, has the promise written there
  // and returns the path.
  const std::optional<fs::path> delivered = list->droppedFavouritesFile(*items[0]);
  ASSERT_TRUE(delivered);
  EXPECT_EQ(delivered->filename(), "Favourite 2.qorv-fav");
  const fs::path own = delivered->parent_path();
  EXPECT_NE(own, shared);
  struct stat status {};
  ASSERT_EQ(::stat(own.c_str(), &status), 0);
  // Masked to the permission bits, 0700 gives access to the owner alone, so other users can
  // neither read nor swap the file between hovering and dropping.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // Delivered once: hovering and dropping read the same file.
  EXPECT_EQ(list->droppedFavouritesFile(*items[0]), delivered);
  EXPECT_TRUE(fs::exists(theirs));
  // The folder goes with the drag.
  items.clear();
  // The folder's life is bound to the clipboard item: destroying the item removes it, and no later
  // step has to clean up.
  EXPECT_FALSE(fs::exists(own));
  EXPECT_TRUE(fs::exists(theirs));
  fs::remove(theirs);
  if (!sharedExisted) fs::remove(shared);

  // A promise that delivers nothing: no file, logged.
  AM_Clipboard::Item empty(AM_Clipboard::Item::kFiles, AM_Clipboard::kFavouritesFile);
  // Marked as promised but given no promise object, so no file can arrive. The result is an empty
  // optional and a log entry rather than an exception.
  empty.promised = true;
  EXPECT_FALSE(list->droppedFavouritesFile(empty));
  EXPECT_TRUE(log.contains("ERROR: Can't create temp file")) << log.text();
}

TEST_F(FavouriteFoldersTest, TwoListsDeliverPromisedFilesAtOnce) {
  ModulePresetList* second = makeList();
  // Holds each delivery until both files are written, so the two calls are certain to overlap. If
  // the deliveries ran one after the other, under a common lock for instance, the first would wait
  // here forever.
  std::barrier<> bothWritten(2);
  FixedPromise first(favouritesText({{"Favourite 1", {"Bass/Deep"}}}), &bothWritten);
  FixedPromise other(favouritesText({{"Favourite 2", {"Pads/Soft"}}}), &bothWritten);
  AM_Clipboard::Item a(AM_Clipboard::Item::kFiles, AM_Clipboard::kFavouritesFile);
  AM_Clipboard::Item b(AM_Clipboard::Item::kFiles, AM_Clipboard::kFavouritesFile);
  a.promised = b.promised = true;
  a.promise = &first;
  b.promise = &other;
  // Each thread writes only its own result, and the results are read after both joins, so they
  // need no lock.
  std::optional<fs::path> fromA, fromB;
  std::thread one([&] { fromA = list->droppedFavouritesFile(a); });
  std::thread two([&] { fromB = second->droppedFavouritesFile(b); });
  one.join();
  two.join();
  ASSERT_TRUE(fromA && fromB);
  // Both promises use the same file name, so different paths mean different folders. The marks
  // read below then show that neither content overwrote the other.
  EXPECT_NE(fromA, fromB);
  EXPECT_EQ(readFavouritesFileInfo(*fromA).marks, (std::vector<int>{1}));
  EXPECT_EQ(readFavouritesFileInfo(*fromB).marks, (std::vector<int>{2}));
}

TEST_F(FavouriteFoldersTest, AMergeBesideAnotherWriterLosesNoMark) {
  constexpr int kMany = 120;
  for (int i = 0; i < kMany; ++i)
    writePreset(local() / "Many" / ("P" + std::to_string(i) + ".qvp"), "");
  for (int i = 0; i < kMany; ++i)
    writePreset(user() / "Theirs" / ("T" + std::to_string(i) + ".qvp"), "");
  // These presets were added after the fixture set up the library, so they need a rescan, and
  // marking has to wait until it is done.
  list->rescanLibrary();
  waitForScan();
  // A directory stands for the presets inside it, so one call marks all 120.
  ASSERT_EQ(list->setFavouriteMarkOfFiles({local() / "Many"}, 1), kMany);
  // Another process marks its own presets, one short transaction after the other.
  const std::string script =
      "import sqlite3, sys, time\n"
      "db = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)\n"
      "ids = [r[0] for r in db.execute(\"SELECT presetID FROM presets WHERE path LIKE "
      "'%Theirs'\")]\n"
      "open(sys.argv[2], 'w').close()\n"
      "for i in ids:\n"
      "    db.execute('BEGIN IMMEDIATE')\n"
      "    db.execute('INSERT INTO tagMap(presetID, tagID) VALUES(?, 5)', (i,))\n"
      "    time.sleep(0.01)\n"
      "    db.execute('COMMIT')\n"
      "print(len(ids))\n";
  // The script creates this file after reading its ids and just before its first transaction. With
  // 120 transactions of at least 10 ms each, the writer stays busy for 1.2 seconds or more, which
  // leaves the merge time to run beside it.
  const fs::path flag = folder() / "started";
  std::string output;
  std::thread writer([&] {
    output = trx_test::runPython(script, {databasePath().string(), flag.string()}).output;
  });
  // Waits at most 1000 times 10 ms, about ten seconds, so a script that fails to start cannot hang
  // the test.
  for (int i = 0; i < 1000 && !fs::exists(flag); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Must not be an ASSERT: leaving the test here would destroy a thread that has not been joined,
  // which ends the whole process.
  EXPECT_TRUE(fs::exists(flag));
  AM_DragDrop::Session merge = dragOfFolder(markFolder(1));
  EXPECT_TRUE(list->performFavouritesDrop(merge, markFolder(4)));
  writer.join();
  // Read only after the join, since the writer thread fills it. The script prints the number after
  // its last commit, so 120 shows that none of its transactions failed on a locked database.
  EXPECT_EQ(output, std::to_string(kMany) + "\n");
  // Two columns this time, so the shell puts "|" between them. The expected rows are "4|120" and
  // "5|120"; the lack of a row for mark 1 shows that the merge moved every preset, and the full
  // count for mark 5 that it undid none of the other writer's marks.
  EXPECT_EQ(mainShell("SELECT tagID, COUNT(*) FROM tagMap WHERE tagID < 10000 GROUP BY tagID;"),
            "4|" + std::to_string(kMany) + "\n5|" + std::to_string(kMany) + "\n");
}

}  // namespace
}  // namespace preset_favourite_folders_test_cpp
