// The tag filter over a real library's taxonomy: click sequences on its buttons with the sorted
// lists its delegate receives, the row of selected category tags, paired tags, the favourite
// marks' icons, a selection set from outside (also the one sub-category state without a look
// of its own), a taxonomy that hides its groups, and a pane without a library.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_BrowserControls.h"
#include "AM_Graphic.h"
#include "AM_MemoryContext.h"
#include "AM_StateButton.h"
#include "AM_View_TagFilter.h"
#include "BoxRecordingViewMan.h"
#include "EchoStateInterface.h"
#include "EditorBench.h"
#include "ModulePresetList.h"
#include "ShownListInterface.h"

namespace tag_filter_test_cpp {
namespace {

using IDs = std::vector<std::int64_t>;

// Groups: 1 Character (10000 to 10005, paired), 2 Categories with the sub-groups 3 Bass (30000
// to 30005), 4 Lead (40000 to 40005) and 5 Pad (50000, 50001), 6 Features (60000).
constexpr char kTags[] =
    "Favourites: 3\n"
    "Character:\n'Warm, Cold, Bright, Dark, Soft, Hard'\n"
    "Categories:\n'Bass: Sub, Acid, Fat, Thin, Deep,\n Lead: Mono, Sync, Saw, Square, Pluck,\n "
    "Pad: Airy/Ambient'\n"
    "Features:\n'Arp'\n";
constexpr char kHiddenGroups[] =
    "Favourites: 3\n"
    "CategoriesHidden:\n'Bass: Sub, Acid, Lead: Mono, Pad: Airy/Ambient'\n";
constexpr std::int64_t kBass = 3, kLead = 4, kPad = 5;
constexpr std::uint32_t kAlt = 8;

using ListInterface = trx_test::ShownListInterface<trx_test::EchoStateInterface>;

struct Recorder : AM_TagFilterDelegate {
  void tagFilterChanged(const IDs& tags, const IDs& groups) override {
    calls.push_back({tags, groups});
  }
  std::vector<std::pair<IDs, IDs>> calls;
};

// A graphic that only has a name (the mark icons are looked up by name).
struct NamedGraphic : AM_Graphic {
  NamedGraphic(AM_ViewMan* viewMan, const char* name) : AM_Graphic(viewMan, 0) { setName(name); }
  using AM_Graphic::paint;
  void paint(AM_Context*, const AM_Rect&, float, float, float, AM_Colour*, AM_Colour*) override {}
};

class TagFilterTest : public trx_test::LibraryTest {
 protected:
  explicit TagFilterTest(const char* tags = kTags, bool withList = true) {
    write(tagList().filename(), tags);
    setUpLibrary(true);
    if (withList) {
      list = std::make_unique<ModulePresetList>(*bench.viewMan, "Trommelux", "Presets", "main", 0);
      list->setLibrary(mLibrary);
      bench.viewInterface.shown = list.get();
    }
    bench.viewMan->addGraphic(new NamedGraphic(bench.viewMan.get(), "FavIcon-1"));
    bench.parse("CONTROL type='TagFilter' name='F' bounds='0 0 216 300' parent='root'\n");
    filter = dynamic_cast<AM_View_TagFilter*>(bench.find("F"));
    EXPECT_NE(filter, nullptr);
    if (!filter) return;
    filter->delegate = &recorder;
    filter->receive(nullptr, 74, 0, nullptr);
    filter->layoutPass();
  }
  ~TagFilterTest() override {
    bench.viewInterface.shown = nullptr;
    list.reset();
  }

  // The button of the row whose user data under the key holds the ID; null when none does.
  AM_StateButton::Control* button(const AM_ViewControl* row, const char* key, std::int64_t id) {
    for (AM_StateButton::Control* each : filter->buttonsOf(row))
      if (const std::int64_t* value = each->userData<std::int64_t>(key); value && *value == id)
        return each;
    return nullptr;
  }
  void click(AM_StateButton::Control* target, std::uint32_t flags = 0) {
    ASSERT_NE(target, nullptr);
    target->mouseDown({target->bounds().x + 1, target->bounds().y + 1}, flags);
    // What the view manager's layout pass does before the next drawing.
    filter->layoutPass();
  }
  std::vector<std::string> captions(const AM_ViewControl* row) {
    std::vector<std::string> out;
    for (AM_StateButton::Control* each : filter->buttonsOf(row)) out.push_back(each->caption);
    return out;
  }
  std::int32_t stateOf(std::int64_t group) {
    AM_StateButton::Control* b = button(filter->categoryFlow(), "SubGroupID", group);
    return b ? b->currentState : -1;
  }

  trx_test::EditorBench<trx_test::BoxRecordingViewMan, ListInterface> bench{
      {.product = "TrxTagFilter",
       .module = "PCore",
       .registerTypes = &registerBrowserControlTypes}};
  std::unique_ptr<ModulePresetList> list;
  AM_View_TagFilter* filter = nullptr;
  Recorder recorder;
};

TEST_F(TagFilterTest, ClickSequencesGiveTheDelegateSortedLists) {
  ASSERT_NE(filter->categoryFlow(), nullptr);
  EXPECT_EQ(captions(filter->categoryFlow()), (std::vector<std::string>{"Bass", "Lead", "Pad"}));
  EXPECT_FALSE(filter->subCategoryFlow()->isVisible(false));
  enum Target { kCategory, kSubTag, kDelete };
  const struct {
    Target target;
    std::int64_t id;
    std::uint32_t flags;
    IDs tags, groups;
    const char* why;
  } steps[] = {
      {kCategory, kBass, 0, {}, {kBass}, "a sub-category is selected whole and opened"},
      {kSubTag, 30002, 0, {30002}, {}, "one of its tags replaces it"},
      {kSubTag, 30001, 0, {30001, 30002}, {}, "a second tag, sorted"},
      {kSubTag, 30002, 0, {30001}, {}, "removing one tag keeps the other"},
      {kDelete, 30001, 0, {}, {kBass}, "removing the last selects the sub-category again"},
      {kCategory, kLead, kAlt, {}, {kBass, kLead}, "Alt keeps the first sub-category"},
      {kCategory, kPad, 0, {}, {kPad}, "a plain click replaces it"},
      {kSubTag, 50001, 0, {50001}, {}, "Pad's tag"},
      {kCategory, kLead, 0, {50001}, {kLead}, "another sub-category keeps the tags"},
      {kCategory, kLead, 0, {50001}, {}, "closing the open one deselects it"},
      {kDelete, 50001, 0, {}, {}, "a delete while its sub-category is closed"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.why);
    recorder.calls.clear();
    AM_StateButton::Control* target =
        step.target == kCategory ? button(filter->categoryFlow(), "SubGroupID", step.id)
        : step.target == kSubTag ? button(filter->subCategoryFlow(), "TagID", step.id)
                                 : button(filter->selectedTagsFlow(), "TagID", step.id);
    if (step.target == kDelete && target)
      target = dynamic_cast<AM_StateButton::Control*>(target->nextControl());
    click(target, step.flags);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].first, step.tags);
    EXPECT_EQ(recorder.calls[0].second, step.groups);
  }
  // Closing an open sub-category that is not selected whole tells nothing and keeps its tags.
  click(button(filter->categoryFlow(), "SubGroupID", kBass));
  click(button(filter->subCategoryFlow(), "TagID", 30005));
  recorder.calls.clear();
  click(button(filter->categoryFlow(), "SubGroupID", kBass));
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(filter->selectedTags, IDs{30005});
  EXPECT_FALSE(filter->openSubGroup.has_value());
  EXPECT_FALSE(filter->subCategoryFlow()->isVisible(false));
}

TEST_F(TagFilterTest, TheSubCategoryRowAndStatesFollowTheSelection) {
  click(button(filter->categoryFlow(), "SubGroupID", kLead));
  EXPECT_TRUE(filter->subCategoryFlow()->isVisible(false));
  EXPECT_EQ(captions(filter->subCategoryFlow()),
            (std::vector<std::string>{"Lead", "Mono", "Sync", "Saw", "Square", "Pluck"}));
  EXPECT_EQ(stateOf(kLead), 3);  // selected and open
  click(button(filter->subCategoryFlow(), "TagID", 40003));
  EXPECT_EQ(stateOf(kLead), 4);  // open, holding a tag
  EXPECT_EQ(button(filter->subCategoryFlow(), "TagID", 40003)->currentState, 1);
  click(button(filter->categoryFlow(), "SubGroupID", kBass));
  click(button(filter->subCategoryFlow(), "TagID", 30002));
  EXPECT_EQ(stateOf(kLead), 2);  // holding a tag
  EXPECT_EQ(stateOf(kPad), 0);
  // The selected tags in sub-group order as "Group:Tag", each with its delete button.
  EXPECT_TRUE(filter->selectedTagsFlow()->isVisible(false));
  EXPECT_EQ(captions(filter->selectedTagsFlow()),
            (std::vector<std::string>{"Bass:Acid", "X", "Lead:Saw", "X"}));
  for (std::int64_t tag : {30002, 40003})
    click(dynamic_cast<AM_StateButton::Control*>(
        button(filter->selectedTagsFlow(), "TagID", tag)->nextControl()));
  EXPECT_TRUE(filter->selectedTags.empty());
  EXPECT_TRUE(captions(filter->selectedTagsFlow()).empty());
  EXPECT_FALSE(filter->selectedTagsFlow()->isVisible(false));
  // Bass is open and lost its last tag: it is selected whole again.
  EXPECT_EQ(filter->selectedSubGroups, IDs{kBass});
}

TEST_F(TagFilterTest, PairedTagsDeselectTheirPartner) {
  ASSERT_NE(filter->characterSection(), nullptr);
  const AM_ViewControl* row = filter->characterSection()->firstChildControl();
  click(button(row, "TagID", 10004));
  EXPECT_EQ(recorder.calls.back().first, IDs{10004});
  click(button(row, "TagID", 10005));
  EXPECT_EQ(recorder.calls.back().first, IDs{10005});
  EXPECT_EQ(button(row, "TagID", 10004)->currentState, 0);
  EXPECT_EQ(button(row, "TagID", 10005)->currentState, 1);
  // The odd one of a pair has the alternative background when off.
  EXPECT_EQ(button(row, "TagID", 10005)->states[0].colours[AM_StateButton::kBackgroundColour],
            filter->getColour(AM_View_TagFilter::kTagBackgroundOffAlt));
}

TEST_F(TagFilterTest, FavouriteMarksShowTheirIconsAndJunkHasNoButton) {
  ASSERT_NE(filter->favouritesSection(), nullptr);
  const AM_ViewControl* row = filter->favouritesSection()->firstChildControl();
  EXPECT_EQ(button(row, "TagID", 0), nullptr);
  AM_StateButton::Control* first = button(row, "TagID", 1);
  AM_StateButton::Control* second = button(row, "TagID", 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->caption, "1");  // the mark's alternative name
  EXPECT_EQ(first->graphicMode, AM_StateButton::Control::kGraphicIcon);
  ASSERT_NE(first->states[1].graphics[0], nullptr);
  EXPECT_STREQ(first->states[1].graphics[0]->getName(), "FavIcon-1");
  // Wider than its text by the button's height; the mark without a graphic is not.
  EXPECT_FLOAT_EQ(first->bounds().width - second->bounds().width, 14.0f);
}

TEST_F(TagFilterTest, ASelectionFromOutsideDrawsEveryCombination) {
  // Selected whole, open and holding a tag at once: only a selection set from outside does it.
  filter->selectedTags = {10000, 30001, 60000};
  filter->selectedSubGroups = {kBass, kPad};
  filter->openSubGroup = kBass;
  filter->applySelection();
  EXPECT_EQ(stateOf(kBass), 4);
  EXPECT_EQ(stateOf(kPad), 1);
  EXPECT_EQ(button(filter->featuresSection()->firstChildControl(), "TagID", 60000)->currentState,
            1);
  EXPECT_EQ(button(filter->characterSection()->firstChildControl(), "TagID", 10000)->currentState,
            1);
  EXPECT_EQ(captions(filter->selectedTagsFlow()), (std::vector<std::string>{"Bass:Sub", "X"}));
  AM_MemoryContext context(216, 300);
  filter->drawInRect(&context, {0, 0, 216, 300}, true, true, false);
  // Message 196 opens another sub-category.
  filter->receive(nullptr, 196, std::int32_t(kLead), nullptr);
  filter->layoutPass();
  EXPECT_EQ(filter->openSubGroup, kLead);
  EXPECT_EQ(captions(filter->subCategoryFlow()).front(), "Lead");
  // A rebuild keeps the selection.
  filter->receive(nullptr, 74, 0, nullptr);
  filter->layoutPass();
  EXPECT_EQ(stateOf(kBass), 3);
  EXPECT_EQ(button(filter->featuresSection()->firstChildControl(), "TagID", 60000)->currentState,
            1);
}

TEST_F(TagFilterTest, ClosingSectionsPullsTheScrollOffsetBack) {
  AM_MemoryContext context(216, 300);
  // A short pane: the content is taller than the track and scrolls by 16 per wheel step.
  filter->setBoundsDirect({0, 0, 216, 60});
  filter->drawInRect(&context, {0, 0, 216, 60}, true, true, false);
  const float content = filter->contentHeight();
  ASSERT_GT(content, 55.0f);
  EXPECT_TRUE(filter->mouseWheel(-1.0f, 0));
  EXPECT_FLOAT_EQ(filter->scrollOffset(), 16.0f);
  for (int i = 0; i < 100; ++i) filter->mouseWheel(-1.0f, 0);
  EXPECT_FLOAT_EQ(filter->scrollOffset(), content - 55.0f);
  // Every header closed: the content shrinks and the offset follows it.
  for (AM_ViewControl* child = filter->rootStack()->firstChildControl(); child;
       child = child->nextControl())
    if (auto* header = dynamic_cast<AM_View_Header*>(child)) header->setDeflated(true);
  filter->drawInRect(&context, {0, 0, 216, 60}, true, true, false);
  EXPECT_LT(filter->contentHeight(), content);
  EXPECT_FLOAT_EQ(filter->scrollOffset(), std::max(0.0f, filter->contentHeight() - 55.0f));
}

TEST_F(TagFilterTest, HostileLookPropertiesBuildAndDrawWithoutHarm) {
  // Out-of-range and non-finite look values as a damaged GUI description carries them, on a
  // pane that builds its sections from a real taxonomy.
  bench.parse(
      "CONTROL type='TagFilter' name='G' bounds='0 0 216 300' parent='root'\n"
      "PROPERTY control='G' name='layout line height' id='0' value='nan'\n"
      "PROPERTY control='G' name='tag item spacing' id='0' value='-1e38'\n"
      "PROPERTY control='G' name='tag item height' id='0' value='1e30'\n"
      "PROPERTY control='G' name='tag text marginH' id='0' value='inf'\n"
      "PROPERTY control='G' name='tag font size' id='0' value='-inf'\n"
      "PROPERTY control='G' name='tag separator line align' id='0' value='99'\n"
      "PROPERTY control='G' name='header triangle position' id='0' value='-2147483648'\n");
  auto* hostile = dynamic_cast<AM_View_TagFilter*>(bench.find("G"));
  ASSERT_NE(hostile, nullptr);
  hostile->receive(nullptr, 74, 0, nullptr);
  hostile->layoutPass();
  ASSERT_NE(hostile->categoryFlow(), nullptr);
  hostile->receive(nullptr, 196, std::int32_t(kBass), nullptr);
  hostile->layoutPass();
  AM_MemoryContext context(216, 300);
  hostile->drawInRect(&context, {0, 0, 216, 300}, true, true, false);
  hostile->mouseWheel(-3.0f, 0);
  hostile->drawInRect(&context, {0, 0, 216, 300}, true, true, false);
}

class HiddenGroupsFilterTest : public TagFilterTest {
 protected:
  HiddenGroupsFilterTest() : TagFilterTest(kHiddenGroups) {}
};

TEST_F(HiddenGroupsFilterTest, CategoriesShowAsOneRowOfPlainToggles) {
  EXPECT_EQ(filter->categoryFlow(), nullptr);
  ASSERT_NE(filter->flatCategoryFlow(), nullptr);
  // Sub-groups shown flat have no tag of their own name: Bass 20000 and 20001, Lead 30000, Pad
  // 40000 (shown by its alternative name).
  EXPECT_EQ(captions(filter->flatCategoryFlow()),
            (std::vector<std::string>{"Sub", "Acid", "Mono", "Ambient"}));
  click(button(filter->flatCategoryFlow(), "TagID", 40000));
  click(button(filter->flatCategoryFlow(), "TagID", 20000));
  EXPECT_EQ(recorder.calls.back().first, (IDs{20000, 40000}));
  click(button(filter->flatCategoryFlow(), "TagID", 40000));
  EXPECT_EQ(recorder.calls.back().first, IDs{20000});
  ASSERT_NE(button(filter->flatCategoryFlow(), "TagID", 40000), nullptr);
  EXPECT_EQ(button(filter->flatCategoryFlow(), "TagID", 40000)->currentState, 0);
  EXPECT_TRUE(recorder.calls.back().second.empty());
  EXPECT_EQ(filter->featuresSection(), nullptr);  // no such group
}

class NoListFilterTest : public TagFilterTest {
 protected:
  NoListFilterTest() : TagFilterTest(kTags, false) {}
};

TEST_F(NoListFilterTest, WithoutALibraryOnlyTheBackgroundIsDrawn) {
  EXPECT_EQ(filter->rootStack(), nullptr);
  AM_MemoryContext context(216, 300);
  filter->drawInRect(&context, {0, 0, 216, 300}, true, true, false);
  filter->receive(nullptr, 196, 3, nullptr);
  filter->layoutPass();
  EXPECT_EQ(filter->rootStack(), nullptr);
  EXPECT_TRUE(recorder.calls.empty());
}

}  // namespace
}  // namespace tag_filter_test_cpp
