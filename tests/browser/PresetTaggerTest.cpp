// The preset tagger over a real library: click sequences on its cells with the preset's tagMap
// rows read back with the SQLite shell, the opposite pairs of "Character", the eleventh category
// tag refused, the row count raised by many sub-groups, the flat list of a taxonomy that hides
// its groups, and the cell geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_BrowserControls.h"
#include "AM_MemoryContext.h"
#include "AM_View_PresetTagger.h"
#include "BoxRecordingViewMan.h"
#include "EchoStateInterface.h"
#include "EditorBench.h"
#include "FileText.h"
#include "LibraryList.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "ShownListInterface.h"

namespace preset_tagger_test_cpp {
namespace {

// The categories of trx_test::kPairedTagList (the library's list unless a test gives another),
// shown as one flat list.
constexpr char kHiddenGroups[] =
    "Favourites: 9\n"
    "Character:\n'Warm, Cold, Bright, Dark, Soft, Hard'\n"
    "CategoriesHidden:\n'Bass: Sub, Acid, Fat, Thin, Deep,\n Lead: Mono, Sync, Saw, Square, "
    "Pluck,\n Pad: Airy'\n";
// Twelve sub-groups of two tags each.
constexpr char kTwelve[] =
    "Favourites: 9\n"
    "Categories:\n'S1: T1, S2: T2, S3: T3, S4: T4, S5: T5, S6: T6, S7: T7, S8: T8, S9: T9, S10: "
    "T10,\n"
    " S11: T11, S12: T12'\n";

void addCoreParameters(view_test::TestProvider& p, std::int32_t m) {
  for (const char* name : {"PFile", "PFold", "DFold", "MetaA", "MetaD", "MetaH", "MetaB", "MetaCat",
                           "MetaF", "MetaCha"})
    p.addParameter(m, name, name, k_chunkText, 0, 256, 0);
}

using ListInterface = trx_test::ShownListInterface<trx_test::EchoStateInterface>;

// A ready library with the presets One and Two, One current, and a tagger of 200 x 100 bound to
// the core's meta text of the parameter.
class TaggerTest : public trx_test::LibraryTest {
 protected:
  explicit TaggerTest(const char* tags = trx_test::kPairedTagList) {
    write(tagList().filename(), tags);
    for (const char* name : {"One", "Two"}) writePreset(local() / (std::string(name) + ".qvp"), "");
    setUpLibrary(true);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
    });
    bench.viewInterface.shown = list.get();
    one = library().presetIDForFile(local() / "One.qvp").value_or(-1);
    list->setCurrentPreset("One", "qvp", one);
  }
  ~TaggerTest() override {
    bench.viewInterface.shown = nullptr;
    list.reset();
  }

  AM_View_PresetTagger& tagger(const char* parameter) {
    bench.parse(
        std::string("CONTROL type='PresetTagger' name='T' bounds='0 0 200 100' parent='root'\n") +
        "PARAMETER control='T' port='meta text' module='PCore' parameter='" + parameter + "'\n");
    auto* made = dynamic_cast<AM_View_PresetTagger*>(bench.find("T"));
    EXPECT_NE(made, nullptr);
    return *made;
  }
  static AM_Point centre(const AM_Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
  // The preset's rows of tagMap as the SQLite shell lists them: "30000 40001 ".
  std::string rows() {
    std::string text =
        mainShell("SELECT tagID FROM tagMap WHERE presetID = " + std::to_string(one) +
                  " AND tagID >= 10000 ORDER BY tagID;");
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  }
  std::string coreText(const char* name) { return trx_test::coreText(bench.viewInterface, name); }

  trx_test::EditorBench<trx_test::BoxRecordingViewMan, ListInterface> bench{
      {.product = "TrxTagger",
       .module = "PCore",
       .registerTypes = &registerBrowserControlTypes,
       .build = addCoreParameters}};
  std::unique_ptr<ModulePresetList> list;
  std::int64_t one = -1;
};

TEST_F(TaggerTest, GroupedClicksFollowTheSubGroupRules) {
  AM_View_PresetTagger& t = tagger("MetaCat");
  ASSERT_TRUE(t.groupedMode());
  ASSERT_EQ(t.cellCount(), 3);
  enum Column { kLeft, kRight };
  const struct {
    Column column;
    int index;
    const char* rows;
    int active;
    const char* why;
  } steps[] = {
      {kLeft, 1, "", 1, "an inactive sub-group only becomes active"},
      {kLeft, 1, "40000 ", 1, "the active sub-group's cell adds its general tag"},
      {kRight, 0, "40001 ", 1, "a specific tag replaces the general one"},
      {kRight, 2, "40001 40003 ", 1, "a second specific tag joins"},
      {kRight, 0, "40003 ", 1, "deselecting one keeps the other"},
      {kRight, 2, "40000 ", 1, "deselecting the last adds the general tag back"},
      {kRight, 1, "40002 ", 1, "a specific tag again"},
      {kLeft, 1, "", 1, "the active cell with specific tags removes them, not adding the general"},
      {kLeft, 1, "40000 ", 1, "a second click adds the general tag"},
      {kLeft, 1, "", 1, "and a third removes it"},
      {kLeft, 0, "", 0, "another sub-group becomes active without a change"},
      {kRight, 4, "30005 ", 0, "its own specific tags"},
      {kLeft, 2, "30005 ", 2, "Pad, with only Airy"},
      {kRight, 0, "30005 50001 ", 2, "Pad's one specific tag"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.why);
    t.mouseDown(centre(t.cellRect(step.column == kLeft ? 0 : 1, step.index)), 0);
    EXPECT_EQ(rows(), step.rows);
    EXPECT_EQ(t.activeSubGroup(), step.active);
  }
  // The file's meta comment and the core's text follow the library.
  EXPECT_EQ(coreText("MetaCat"), "Bass:Deep, Pad:Airy");
  EXPECT_NE(trx_test::readFileText(local() / "One.qvp").find("Pad:Airy"), std::string::npos);
  EXPECT_TRUE(bench.viewMan->boxes.empty());
}

TEST_F(TaggerTest, OppositePairsExcludeEachOtherSideBySide) {
  AM_View_PresetTagger& t = tagger("MetaCha");
  ASSERT_FALSE(t.groupedMode());
  ASSERT_EQ(t.cellCount(), 6);
  // Two columns, pairs side by side: Soft (4) left and Hard (5) right in the third row.
  const AM_Rect soft = t.cellRect(0, 4), hard = t.cellRect(0, 5);
  EXPECT_EQ(soft.x, 0.0f);
  EXPECT_EQ(hard.x, 100.0f);
  EXPECT_EQ(soft.y, hard.y);
  EXPECT_EQ(soft.y, 20.0f);
  t.mouseDown(centre(soft), 0);
  EXPECT_EQ(rows(), "10004 ");
  t.mouseDown(centre(hard), 0);
  EXPECT_EQ(rows(), "10005 ");
  EXPECT_EQ(t.selectedTags(), std::vector<std::int64_t>{10005});
  EXPECT_EQ(coreText("MetaCha"), "Hard");
  t.mouseDown(centre(hard), 0);
  EXPECT_EQ(rows(), "");
}

TEST_F(TaggerTest, AnEleventhCategoryTagFlipsBackWithABox) {
  ASSERT_TRUE(library().tagsNoCheck(
      one, {30001, 30002, 30003, 30004, 30005, 40001, 40002, 40003, 40004, 40005}));
  AM_View_PresetTagger& t = tagger("MetaCat");
  t.mouseDown(centre(t.cellRect(0, 2)), 0);  // Pad becomes active
  t.mouseDown(centre(t.cellRect(1, 0)), 0);  // Airy: refused
  EXPECT_EQ(rows(), "30001 30002 30003 30004 30005 40001 40002 40003 40004 40005 ");
  EXPECT_FALSE(std::count(t.selectedTags().begin(), t.selectedTags().end(), 50001));
  EXPECT_EQ(bench.viewMan->boxes,
            std::vector<std::string>{
                "Tag could not be set.: Preset exceeded maximum number of category tags."});
}

TEST_F(TaggerTest, WithoutACurrentPresetOnlyTheShownSelectionChanges) {
  list->setCurrentPreset("", "", -1);
  AM_View_PresetTagger& t = tagger("MetaCha");
  t.mouseDown(centre(t.cellRect(0, 0)), 0);
  EXPECT_EQ(t.selectedTags(), std::vector<std::int64_t>{10000});
  t.mouseDown(centre(t.cellRect(0, 1)), 0);
  EXPECT_EQ(t.selectedTags(), std::vector<std::int64_t>{10001});
  EXPECT_EQ(rows(), "");
  EXPECT_TRUE(bench.viewMan->boxes.empty());
}

TEST_F(TaggerTest, CellsSnapDownToTwentiethsOfAPixel) {
  bench.parse(
      "CONTROL type='PresetTagger' name='T' bounds='0.33 0.71 201.37 97.3' parent='root'\n"
      "PARAMETER control='T' port='meta text' module='PCore' parameter='MetaCat'\n");
  auto* t = dynamic_cast<AM_View_PresetTagger*>(bench.find("T"));
  ASSERT_NE(t, nullptr);
  for (int column : {0, 1})
    for (int index : {0, 1, 2, 7}) {
      const AM_Rect r = t->cellRect(column, index);
      for (float v : {r.x, r.y, r.width, r.height}) {
        EXPECT_NEAR(v * 20.0f, std::round(v * 20.0f), 1e-3f) << column << " " << index << " " << v;
      }
    }
  // x 0.33 floors to 0.30, the right column starts past the arrow.
  EXPECT_FLOAT_EQ(t->cellRect(0, 0).x, 0.30f);
  EXPECT_GE(t->cellRect(1, 0).x, t->cellRect(0, 0).x + t->cellRect(0, 0).width + 19.9f);
}

TEST_F(TaggerTest, DrawingWithoutAGroupOrWithAnEmptyListIsQuiet) {
  AM_View_PresetTagger& t = tagger("MetaF");  // "Features": one tag, simple mode
  EXPECT_FALSE(t.groupedMode());
  EXPECT_EQ(t.cellLabel(0), "Arp");
  EXPECT_EQ(t.cellTagID(5), -1);
  AM_MemoryContext context(200, 100);
  t.draw(&context);
  t.setTagGroup("No Such Group");
  EXPECT_FALSE(t.hasGroup());
  t.draw(&context);
  EXPECT_FALSE(t.mouseDown({5, 5}, 0));
  EXPECT_EQ(rows(), "");
}

class HiddenGroupsTaggerTest : public TaggerTest {
 protected:
  HiddenGroupsTaggerTest() : TaggerTest(kHiddenGroups) {}
};

TEST_F(HiddenGroupsTaggerTest, CategoriesShowAsOneFlatListWhoseColumnsFollowTheSubGroupCount) {
  AM_View_PresetTagger& t = tagger("MetaCat");
  ASSERT_TRUE(t.flatMode());
  ASSERT_FALSE(t.groupedMode());
  // Shown flat, the sub-groups have no tag of their own name: Bass 30000 to 30004, Lead 40000
  // to 40004, Pad 50000.
  EXPECT_EQ(t.cellCount(), 11);
  EXPECT_EQ(t.cellLabel(0), "Sub");
  EXPECT_EQ(t.cellLabel(7), "Saw");
  // Three sub-groups: one column (3 / 10 + 1) over the width, so the eleventh cell lies right of
  // the control.
  EXPECT_EQ(t.cellRect(0, 9).x, 0.0f);
  EXPECT_EQ(t.cellRect(0, 10).x, 200.0f);
  t.mouseDown(centre(t.cellRect(0, 7)), 0);
  EXPECT_EQ(rows(), "40002 ");
}

class TwelveSubGroupsTaggerTest : public TaggerTest {
 protected:
  TwelveSubGroupsTaggerTest() : TaggerTest(kTwelve) {}
};

TEST_F(TwelveSubGroupsTaggerTest, ManySubGroupsRaiseTheRows) {
  AM_View_PresetTagger& t = tagger("MetaCat");
  ASSERT_TRUE(t.groupedMode());
  EXPECT_EQ(t.rows(), 12);
  EXPECT_EQ(t.cellCount(), 12);
  EXPECT_FLOAT_EQ(t.cellRect(0, 11).y, std::floor(11.0f * 100.0f / 12.0f * 20.0f) / 20.0f);
}

}  // namespace
}  // namespace preset_tagger_test_cpp
