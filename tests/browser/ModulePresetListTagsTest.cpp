// Category tags on a real library through the list: the rules of one tag (the ten-tag limit of
// "Categories", paired tags, a sub-group's own tag), tags on dropped files with one box for the
// refusals, the drops on tag folders and on "[no Tags]", the remove action, "Duplicate Names"
// after a rename, and no tag or row lost while another process writes the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_LibraryPaths.h"
#include "AM_Modifiers.h"
#include "BoxRecordingViewMan.h"
#include "EchoStateInterface.h"
#include "EditorBench.h"
#include "FileText.h"
#include "LibraryList.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "RunCommand.h"

namespace module_preset_list_tags_test_cpp {
namespace {

namespace fs = std::filesystem;
using trx_test::readFileText;
using Texts = std::vector<std::string>;

// Tags of the library's list (trx_test::kPairedTagList).
constexpr std::int64_t kWarm = 10000, kSoft = 10004, kHard = 10005;
// In the blocks from 30000 and 40000 the round number is the sub-group's own tag (Bass, Lead) and
// the numbers after it are the tags inside, such as 30001 for "Bass:Sub". The first test checks
// these IDs against the taxonomy.
constexpr std::int64_t kBass = 30000, kSub = 30001, kAcid = 30002, kDeep = 30005, kLead = 40000,
                       kMono = 40001, kSaw = 40003, kAiry = 50001, kArp = 60000;
// Ten category tags: the five of Bass and the five of Lead, without their own tags.
const std::vector<std::int64_t> kFull = {30001, 30002, 30003, 30004, 30005,
                                         40001, 40002, 40003, 40004, 40005};
// The same ten tags as tagsOf prints them: ascending, with a space after each one, the last
// included.
constexpr char kFullText[] = "30001 30002 30003 30004 30005 40001 40002 40003 40004 40005 ";
// Every drag in these tests offers all four effects, so the effect in an answer comes from the
// folder's decision and not from a limit set by the source.
constexpr std::int32_t kAllEffects = AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove |
                                     AM_DragDrop::kEffectOwnA | AM_DragDrop::kEffectOwnB;

// Registers the core's text parameters, each with its name as its title too. MetaCat is the one
// the tests read back after a tag change.
void addCoreParameters(view_test::TestProvider& p, std::int32_t m) {
  for (const char* name : {"PFile", "PFold", "DFold", "MetaA", "MetaD", "MetaH", "MetaB", "MetaCat",
                           "MetaF", "MetaCha"})
    p.addParameter(m, name, name, k_chunkText, 0, 256, 0);
}

// Three presets in Local on a real library, with a tree that also holds two tag folders, the "[no
// Tags]" folder and "Duplicate Names". The tests change tags through the list and read them back
// from the database, the preset files and the core's texts.
class TagsTest : public trx_test::LibraryTest {
 protected:
  // The tag list and the presets are written before the library is set up, since idOf at the end
  // of this constructor expects a row for each of the three files.
  TagsTest() {
    write(tagList().filename(), trx_test::kPairedTagList);
    for (const char* name : {"One", "Two", "Three"})
      writePreset(local() / (std::string(name) + ".qvp"), "");
    setUpLibrary(true);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      root.addChild(std::make_unique<PresetDBFolder>("User", user()));
      PresetFolder* tags = root.addChild(std::make_unique<PresetVirtualFolder>("Tags"));
      // The cast fits because the object is created as a PresetTagFolder in the same statement.
      // The tree owns it, and warm, saw, untagged and doubles point into the tree until the list
      // is reset.
      warm = static_cast<PresetTagFolder*>(
          tags->addChild(std::make_unique<PresetTagFolder>("Warm", kWarm)));
      saw = static_cast<PresetTagFolder*>(
          tags->addChild(std::make_unique<PresetTagFolder>("Saw", kSaw)));
      untagged = static_cast<PresetUntaggedFolder*>(
          tags->addChild(std::make_unique<PresetUntaggedFolder>()));
      doubles = static_cast<PresetDoubleNameFolder*>(
          root.addChild(std::make_unique<PresetDoubleNameFolder>()));
    });
    // The order of ids is fixed here: ids[0] is One, ids[1] is Two and ids[2] is Three.
    for (const char* name : {"One", "Two", "Three"}) ids.push_back(idOf(name));
  }
  ~TagsTest() override { list.reset(); }

  // A file without a row is recorded as a failure and gives -1, so the fixture's constructor can
  // still run to its end.
  std::int64_t idOf(const std::string& name) {
    const std::optional<std::int64_t> id = library().presetIDForFile(local() / (name + ".qvp"));
    EXPECT_TRUE(id) << name;
    return id.value_or(-1);
  }
  fs::path file(const std::string& name) { return local() / (name + ".qvp"); }
  // The preset's rows of tagMap as the SQLite shell lists them: "3 10004 ".
  std::string tagsOf(std::int64_t id) {
    // Asks the database through the SQLite shell and not through the library under test, so the
    // answer is what was really stored. Each line break becomes a space, which leaves one after
    // the last tag, and a preset without tags gives an empty text.
    std::string text = mainShell("SELECT tagID FROM tagMap WHERE presetID = " + std::to_string(id) +
                                 " ORDER BY tagID;");
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  }
  // Gives the preset exactly these tags. The old rows go first, and tagsNoCheck adds the new ones
  // without the group rules, which would not let a mix such as Bass with Bass:Sub arise. A failed
  // ASSERT leaves only this helper, and the calling test runs on.
  void setTags(std::int64_t id, const std::vector<std::int64_t>& tags) {
    outsideExec("DELETE FROM tagMap WHERE presetID = " + std::to_string(id) + ";");
    ASSERT_TRUE(library().tagsNoCheck(id, tags));
  }
  std::string coreText(const char* name) { return trx_test::coreText(bench.viewInterface, name); }
  // A drag of preset files as the preset list starts it.
  AM_DragDrop::Session drag(const std::vector<fs::path>& files, bool context = false,
                            std::int32_t type = AM_Clipboard::kMainPreset, bool promised = false) {
    AM_DragDrop::Session session;
    auto item = std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, type);
    item->files = files;
    item->promised = promised;
    session.items.push_back(std::move(item));
    // The count is taken from the items, so it has to follow the push_back.
    session.recountItems();
    session.sourceEffects = kAllEffects;
    // The context modifier is what can turn a drop on a tag folder from "Add Tag" into "Change Tag
    // To".
    session.modifiers = context ? std::uint32_t(AM_Modifier::kContextClick) : 0u;
    return session;
  }

  trx_test::EditorBench<trx_test::BoxRecordingViewMan, trx_test::EchoStateInterface> bench{
      {.product = "TrxBrowserTags", .module = "PCore", .build = addCoreParameters}};
  std::unique_ptr<ModulePresetList> list;
  PresetTagFolder *warm = nullptr, *saw = nullptr;
  PresetUntaggedFolder* untagged = nullptr;
  PresetDoubleNameFolder* doubles = nullptr;
  std::vector<std::int64_t> ids;  // One, Two, Three
};

// Checks the constants against the tag list that the library loaded. If that list changes, this
// test names the ID that moved, while the others would fail with less telling tag texts.
TEST_F(TagsTest, TheTaxonomyHasTheIDsTheCasesUse) {
  const AM_Tags::Description& tags = library().taxonomy();
  EXPECT_EQ(tags.tagName(kSoft, 1), "Soft");
  // Mode 1 marks the group of paired tags: the cases below show Soft and Hard replacing each
  // other, while Warm in the same block stays.
  EXPECT_EQ(tags.groupHoldingTag(kSoft)->mode, 1);
  EXPECT_EQ(tags.tagName(kBass, 1), "Bass");
  EXPECT_EQ(tags.tagName(kSub, 1), "Bass:Sub");
  EXPECT_EQ(tags.tagName(kSaw, 1), "Lead:Saw");
  EXPECT_EQ(tags.tagName(kAiry, 1), "Pad:Airy");
  EXPECT_EQ(tags.tagName(kArp, 1), "Arp");
  EXPECT_TRUE(tags.displaysGroups());
}

TEST_F(TagsTest, OneTagFollowsTheGroupRulesAndTheLimit) {
  const std::int64_t one = ids[0];
  // One is made the current preset, so that its tag changes also reach the core's meta texts,
  // which the end of the test reads.
  list->setCurrentPreset("One", "qvp", one);
  // The limit counts category tags only: with ten held, Pad:Airy is refused, but Arp goes in as an
  // eleventh row. It refuses even a tag the preset already holds. In the last case 30000 is
  // cleared first, which leaves nine, so 30005 fits and the result is the ten of kFull.
  const struct {
    const char* what;
    std::vector<std::int64_t> before;
    std::int64_t tag;
    bool result;
    std::string after;
    Texts boxes;
  } cases[] = {
      {"an eleventh category tag",
       kFull,
       kAiry,
       false,
       kFullText,
       {"Tag could not be set.: Preset exceeded maximum number of category tags."}},
      {"a tag it holds, at ten",
       kFull,
       kMono,
       false,
       kFullText,
       {"Tag could not be set.: Preset exceeded maximum number of category tags."}},
      {"another group's tag, at ten", kFull, kArp, true, std::string(kFullText) + "60000 ", {}},
      {"10004 replaces 10005, the mark stays", {3, kHard}, kSoft, true, "3 10004 ", {}},
      {"10005 replaces 10004", {kSoft}, kHard, true, "10005 ", {}},
      {"a pair apart is left", {kWarm}, kSoft, true, "10000 10004 ", {}},
      {"a sub-group's own tag clears its others",
       {kSub, kAcid, kMono},
       kBass,
       true,
       "30000 40001 ",
       {}},
      {"another tag clears the own one", {kBass, kLead}, kSub, true, "30001 40000 ", {}},
      // The own tag gives way first, so a preset at ten takes the sub-group's other tag.
      {"the own tag's place at ten",
       {kBass, 30001, 30002, 30003, 30004, 40001, 40002, 40003, 40004, 40005},
       kDeep,
       true,
       kFullText,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setTags(one, c.before);
    // The boxes pile up in the view manager, so they are cleared for each case to compare only its
    // own.
    bench.viewMan->boxes.clear();
    EXPECT_EQ(list->setCategoryTags(one, c.tag, 2), c.result);
    EXPECT_EQ(tagsOf(one), c.after);
    EXPECT_EQ(bench.viewMan->boxes, c.boxes);
  }
  // Mode 2 rewrote the file and the current preset's meta texts.
  setTags(one, {});
  // The tags were emptied just before, so Saw is the only category and both texts can be compared
  // with 'Lead:Saw' alone.
  ASSERT_TRUE(list->setCategoryTags(one, kSaw, 2));
  EXPECT_NE(readFileText(file("One")).find("Categories:\n'Lead:Saw'"), std::string::npos);
  EXPECT_EQ(coreText("MetaCat"), "Lead:Saw");
}

TEST_F(TagsTest, OnlyQvpPresetsOfAReadyLibraryAreTagged) {
  // The preset gets a real row, so the refusal for it cannot come from an unknown ID. That case is
  // covered separately by 999999, which has no row.
  const std::int64_t fxp = library().insertPresetRow("Plain", 4, AM_Presets::widePath("\\Local"), 1,
                                                     "", "", "", "", std::nullopt);
  EXPECT_FALSE(list->setCategoryTags(fxp, kWarm, 2));
  EXPECT_FALSE(list->setCategoryTags(999999, kWarm, 2));
  EXPECT_EQ(tagsOf(fxp), "");
  // The flag is set from outside, as another program using the database would do, and the library
  // takes notice of it on its next timer call.
  outsideExec("UPDATE globals SET scan=2;");
  library().onTimer();
  // If the state had not changed, the refusals below would say nothing about a library that is not
  // ready.
  ASSERT_EQ(list->databaseState(), AM_Presets::kStatusOtherOwner);
  EXPECT_FALSE(list->setCategoryTags(ids[0], kWarm, 2));
  EXPECT_EQ(list->setCategoryTagsOfSelection({file("One")}, kWarm), 0);
  EXPECT_EQ(list->removeTagRangeOfFiles({file("One")}, 0, 99999, 2), 0);
  EXPECT_EQ(tagsOf(ids[0]), "");
  EXPECT_TRUE(bench.viewMan->boxes.empty());
  // Clears the flag and lets the library take that in before the fixture is torn down.
  outsideExec("UPDATE globals SET scan=0;");
  library().onTimer();
}

TEST_F(TagsTest, TaggingFilesReportsTheRefusalsOnce) {
  list->setCurrentPreset("Two", "qvp", ids[1]);
  // The file really exists on disk and ends in .qvp, so it is the "._" at the start of its name
  // that keeps it out of the count.
  const fs::path apple = local() / "._One.qvp";
  writePreset(apple, "");
  // The returned count covers the known .qvp presets, not those that took the tag: with One and
  // Two full it is still 3, although only Three gets 50001. The box uses the singular text for one
  // refusal and a single plural text for several.
  const struct {
    const char* what;
    std::vector<std::vector<std::int64_t>> before;  // One, Two, Three
    std::int32_t count;
    Texts boxes;
    std::string twoAfter;
  } cases[] = {
      {"two full",
       {kFull, kFull, {}},
       3,
       {"Tag could not be set.: Some presets exceeded maximum number of category tags."},
       kFullText},
      {"one full",
       {kFull, {}, {}},
       3,
       {"Tag could not be set.: Preset exceeded maximum number of category tags."},
       "50001 "},
      {"none full", {{}, {}, {}}, 3, {}, "50001 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t i = 0; i < ids.size(); ++i) setTags(ids[i], c.before[i]);
    bench.viewMan->boxes.clear();
    // Files the library does not know, other formats and AppleDouble files count nothing.
    EXPECT_EQ(list->setCategoryTagsOfSelection({file("One"), file("Two"), file("Three"),
                                                local() / "Gone.qvp", local() / "Two.fxp", apple},
                                               kAiry),
              c.count);
    EXPECT_EQ(bench.viewMan->boxes, c.boxes);
    EXPECT_EQ(tagsOf(ids[1]), c.twoAfter);
    // Three starts empty in every case, so it shows that refusals for the files before it do not
    // stop the rest of the selection.
    EXPECT_EQ(tagsOf(ids[2]), "50001 ");
  }
  // The last case left Two with 50001 as its only tag, which is why the text holds this one name.
  EXPECT_EQ(coreText("MetaCat"), "Pad:Airy") << "Two is the current preset";
  EXPECT_NE(readFileText(file("Three")).find("Categories:\n'Pad:Airy'"), std::string::npos);
}

// One and Two hold Warm and Three holds nothing. "Change Tag To" needs the context key and files
// that all lack the tag: as soon as one of them has it, the offer stays "Add Tag". The expected
// count is the number of presets that would gain the tag, so One with Three gives 1.
TEST_F(TagsTest, ATagFolderAnswersWhatADropWouldDo) {
  setTags(ids[0], {kWarm});
  setTags(ids[1], {kWarm});
  const fs::path outside = folder() / "Elsewhere/One.qvp";
  writePreset(outside, "");
  // The table is not const because asking for the answer writes the item count and the effect into
  // the session.
  struct {
    const char* what;
    AM_DragDrop::Session session;
    std::int32_t kind;
    const char* text;
    std::int32_t count;
  } cases[] = {
      {"both tagged", drag({file("One"), file("Two")}), 0, "Presets have already Tag %1", 0},
      {"the one tagged", drag({file("One")}), 0, "Preset has already Tag %1", 0},
      {"one of two tagged", drag({file("One"), file("Three")}), 32, "Add Tag %1", 1},
      {"one of two tagged, context key", drag({file("One"), file("Three")}, true), 32, "Add Tag %1",
       1},
      {"none tagged", drag({file("Three")}), 32, "Add Tag %1", 1},
      {"none tagged, context key", drag({file("Three")}, true), 16, "Change Tag To %1", 1},
      {"promised", drag({file("Three")}, false, AM_Clipboard::kMainPreset, true), 0, "Not Allowed",
       1},
      {"module presets", drag({file("Three")}, false, AM_Clipboard::kModulePreset), 0,
       "Not Allowed", 1},
      {"outside the tree", drag({outside}), 0, "Not Allowed", 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    AM_DragDrop::Session& session = c.session;
    const AM_DragDrop::Response response = list->tagFolderDropResponse(session, *warm);
    EXPECT_EQ(response.kind, c.kind);
    EXPECT_EQ(response.text, c.text);
    // A "Not Allowed" answer is checked for its kind and text only. The "already" refusals also
    // name the tag and bring the count down to 0.
    if (c.kind != 0 || std::string(c.text) != "Not Allowed") {
      EXPECT_EQ(response.detail, "Warm");
      EXPECT_EQ(session.itemCount, c.count);
    }
    EXPECT_EQ(session.effect, c.kind);
    // The && runs the drop only for refused cases. The allowed ones are never carried out, so
    // Three stays untagged for the cases after them, which the last check of the test confirms.
    EXPECT_FALSE(c.kind == 0 && list->performTagFolderDrop(session, *warm))
        << "refused drops do nothing";
  }
  EXPECT_EQ(tagsOf(ids[2]), "");
}

TEST_F(TagsTest, ChangeTagToClearsEverySubGroupOfTheParentFirst) {
  // Three: Bass:Sub, Lead:Mono, Warm, Arp and mark 3; One the same.
  for (const std::int64_t id : {ids[0], ids[2]}) setTags(id, {3, kWarm, kSub, kMono, kArp});
  // The context key makes this drop a change, while the same drop without it further down only
  // adds.
  AM_DragDrop::Session change = drag({file("Three")}, true);
  ASSERT_TRUE(list->performTagFolderDrop(change, *saw));
  // From 3, 10000, 30001, 40001 and 60000 the change takes 30001 and 40001, the tags of both
  // category sub-groups, and then adds 40003.
  EXPECT_EQ(tagsOf(ids[2]), "3 10000 40003 60000 ")
      << "Bass:Sub went with Lead:Mono; the other groups and the mark stay";
  AM_DragDrop::Session add = drag({file("One")});
  ASSERT_TRUE(list->performTagFolderDrop(add, *saw));
  // A plain add removes nothing here: 40001 and 40003 are in the same sub-group and stay side by
  // side.
  EXPECT_EQ(tagsOf(ids[0]), "3 10000 30001 40001 40003 60000 ");
  EXPECT_NE(readFileText(file("Three")).find("Categories:\n'Lead:Saw'"), std::string::npos);
  // The folder lists them now.
  saw->updateCount({false, std::nullopt});
  EXPECT_EQ(saw->displayName(), "Saw (2)");

  // The remove action takes the tag off the selected presets only.
  list->showFolder(saw, 0);
  // The removal below takes the address of the first item, so the list must not be empty.
  ASSERT_EQ(list->items().size(), 2u);
  list->setCurrentPreset("One", "qvp", ids[0]);
  // The first item is One. It loses 40003, and Three, listed in the same folder but not passed in,
  // keeps it.
  list->removeFolderTagFromItems(*saw, {&list->items()[0]});
  EXPECT_EQ(tagsOf(ids[0]), "3 10000 30001 40001 60000 ");
  EXPECT_EQ(tagsOf(ids[2]), "3 10000 40003 60000 ");
  // Only the category tags appear in this text: One also holds Warm and Arp, and neither is named.
  EXPECT_EQ(coreText("MetaCat"), "Bass:Sub, Lead:Mono");
  EXPECT_EQ(saw->removeActionLabel(), "Remove Tag 'Saw'");
}

TEST_F(TagsTest, NoTagsHoldsPresetsWithOnlyLowTagsAndADropRemovesThem) {
  setTags(ids[0], {3, kWarm, kSoft});  // tags below 20000 only: untagged
  setTags(ids[1], {kSub});
  // setTags changes only the database, so the file is rewritten here. Otherwise "Warm" would never
  // have been in it, and the later check that it is gone would pass without a removal.
  list->rewriteMetaCommentOfPreset(ids[0]);
  ASSERT_NE(readFileText(file("One")).find("Character:\n'Warm, Soft'"), std::string::npos);
  std::vector<std::string> listed;
  // Two is left out because its tag 30001 lies above the limit of 20000, while One with 3, 10000
  // and 10004 still counts as untagged.
  for (const PresetListItem& item : untagged->presets({false, std::nullopt}))
    listed.push_back(item.data()->name);
  EXPECT_EQ(listed, (Texts{"One", "Three"}));

  AM_DragDrop::Session nothing = drag({file("Three")});
  EXPECT_EQ(list->untaggedFolderDropResponse(nothing).kind, 0) << "Three has no tags to remove";
  AM_DragDrop::Session session = drag({file("One"), file("Two"), file("Three")});
  const AM_DragDrop::Response response = list->untaggedFolderDropResponse(session);
  EXPECT_EQ(response.kind, 16);
  EXPECT_EQ(response.text, "Remove All Tags");
  // One and Two have something to remove and Three does not, so the three dragged files count as
  // 2. One counts although the folder already lists it.
  EXPECT_EQ(session.itemCount, 2);
  list->setCurrentPreset("Two", "qvp", ids[1]);
  ASSERT_TRUE(list->performUntaggedFolderDrop(session));
  EXPECT_EQ(tagsOf(ids[0]), "3 ") << "the favourite mark stays";
  EXPECT_EQ(tagsOf(ids[1]), "");
  EXPECT_EQ(readFileText(file("One")).find("Warm"), std::string::npos);
  // Two is the current preset and has just lost Bass:Sub, its only category, so the core's text
  // becomes empty.
  EXPECT_EQ(coreText("MetaCat"), "");
}

TEST_F(TagsTest, RenamingAPresetRecountsDuplicateNames) {
  list->showFolder(list->rootFolder()->firstChild(), 0);
  doubles->updateCount({false, std::nullopt});
  EXPECT_EQ(doubles->displayName(), "Duplicate Names (0)");
  writePreset(user() / "Two.qvp", "");
  // A file on disk is not counted by itself. It needs its row in the library before its name can
  // be a duplicate.
  library().addPresetFile(user() / "Two.qvp", std::nullopt);
  // User is put on show so that the new preset is among the list's items and can be found by its
  // path.
  list->showFolder(list->rootFolder()->children()[1].get(), 0);
  const PresetListItem* two = list->findItemByPath(user() / "Two.qvp");
  ASSERT_NE(two, nullptr);
  doubles->updateCount({false, std::nullopt});
  // Both presets called Two are counted, the one in Local and the one in User, so a single pair
  // gives 2.
  EXPECT_EQ(doubles->displayName(), "Duplicate Names (2)");
  ASSERT_TRUE(list->renamePreset(*two, "Four"));
  // Renaming only marks the count as unknown. The new number, 0 because one Two is left, appears
  // after the next updateCount.
  EXPECT_TRUE(doubles->countUnknown);
  doubles->updateCount({false, std::nullopt});
  EXPECT_EQ(doubles->displayName(), "Duplicate Names (0)");
}

// Repeats tag drops while a second process adds rows to the same tables, then checks both sides
// for losses.
TEST_F(TagsTest, TagDropsWhileAnotherProcessWritesLoseNoTagOrRow) {
  // Gives One the mark 2, which lies outside the meta tags, so it has to outlast every round of
  // clearing.
  library().replaceTagInRange(ids[0], 2);
  // The script touches the flag file once it has opened the database. It then commits 200 times,
  // each time one preset with two tags, so the two sides meet in many short writes and not in one
  // long one.
  const std::string script = R"py(
import sqlite3, sys, pathlib
db = sqlite3.connect(sys.argv[1], timeout=10)
pathlib.Path(sys.argv[2]).touch()
for i in range(200):
    cur = db.execute("INSERT INTO presets (name, format, path, last) VALUES (?, 1, '\\Local\\Other', 0)",
                     ("Other %d" % i,))
    db.execute("INSERT INTO tagMap (presetID, tagID) VALUES (?, 40003)", (cur.lastrowid,))
    db.execute("INSERT INTO tagMap (presetID, tagID) VALUES (?, 1)", (cur.lastrowid,))
    db.commit()
)py";
  // Declared before the thread because the lambda writes to it by reference. It is read only after
  // the join.
  std::string output;
  const fs::path flag = folder() / "started";
  std::thread other([&] {
    output = trx_test::runPython(script, {databasePath().string(), flag.string()}).output;
  });
  // Waits until the other process has the database open, for at most 1000 times 10 ms, or about
  // ten seconds.
  for (int i = 0; i < 1000 && !fs::exists(flag); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Round after round: all meta tags off, Saw by "Change Tag To", Warm added.
  for (int round = 0; round < 8; ++round) {
    // The first round skips the clearing, because neither preset has a meta tag yet and a drop
    // with nothing to remove is refused. Later rounds need it: a preset that already holds Saw
    // would make the change drop something else.
    if (round > 0) {
      AM_DragDrop::Session clear = drag({file("One"), file("Two")});
      EXPECT_TRUE(list->performUntaggedFolderDrop(clear)) << round;
    }
    AM_DragDrop::Session change = drag({file("One"), file("Two")}, true);
    EXPECT_TRUE(list->performTagFolderDrop(change, *saw)) << round;
    AM_DragDrop::Session add = drag({file("One"), file("Two")});
    EXPECT_TRUE(list->performTagFolderDrop(add, *warm)) << round;
  }
  // Only Two is cleared at the end, so the final checks see both outcomes: One with mark 2, Warm
  // and Saw, and Two with nothing.
  AM_DragDrop::Session clear = drag({file("Two")});
  EXPECT_TRUE(list->performUntaggedFolderDrop(clear));
  // The thread must have ended before output is read and the rows are counted.
  other.join();
  EXPECT_EQ(output, "");
  EXPECT_EQ(outside("SELECT COUNT(*) FROM presets WHERE name LIKE 'Other %';"), 200);
  // 200 presets with two tags each make 400. The subquery keeps out the rows of One, which holds
  // 40003 as well.
  EXPECT_EQ(outside("SELECT COUNT(*) FROM tagMap WHERE tagID IN (1, 40003) AND presetID IN "
                    "(SELECT presetID FROM presets WHERE name LIKE 'Other %');"),
            400);
  EXPECT_EQ(tagsOf(ids[0]), "2 10000 40003 ");
  EXPECT_EQ(tagsOf(ids[1]), "");
}

}  // namespace
}  // namespace module_preset_list_tags_test_cpp
