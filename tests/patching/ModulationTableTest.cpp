// The modulation table over selectors of two modules: source names from the widest selector,
// rows that follow selectors set elsewhere, depth drags, deleting, the chooser, hostile
// "watchedModSource" values and the written line.
#include <gtest/gtest.h>

#include <string>

#include "AM_PatchingControls.h"
#include "AM_StandardControls.h"
#include "AM_View_Button.h"
#include "AM_View_MidiAssignMenu.h"
#include "AM_View_ModulationTable.h"
#include "EditorBench.h"
#include "InputTestSupport.h"
#include "LogCapture.h"

namespace modulation_table_test_cpp {
namespace {

using Table = AM_View_ModulationTable;

// These indices sit in a base class listed ahead of EditorBench, so they are initialised before
// the bench runs the builder that fills them. As members of ModDesk they would be initialised
// after it, and their -1 defaults would wipe the indices just stored.
struct Indices {
  std::int32_t oscSource = -1, oscDepth = -1, fltSource = -1, fltDepth = -1;
};

// Returns 47 names, "none" at 0 and "LFO1" to "LFO46" at 1 to 46, so that a name's position equals
// the selector value it stands for. The list has to keep matching the 0 to 46 range of the
// selectors below.
std::vector<std::string> sourceNames() {
  std::vector<std::string> names{"none"};
  for (int i = 1; i <= 46; ++i) names.push_back("LFO" + std::to_string(i));
  return names;
}

// "Osc" and "Flt" each with a selector (0..46, depth "Dep" of -1..1); table "MT" watching LFO1.
struct ModDesk : Indices, trx_test::EditorBench<input_test::RecordingViewMan> {
  explicit ModDesk(const std::string& watched = "LFO1")
      : EditorBench({.width = 700,
                     .height = 500,
                     .product = "ModDesk",
                     .module = "Osc",
                     .registerTypes = &registerPatchingControlTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t osc) {
                       oscSource =
                           p.addParameter(osc, "Src", "Source", k_int, 0, 46, 0, k_modSource);
                       oscDepth = p.addParameter(osc, "Dep", "Depth", k_float, -1, 1, 0);
                       // The depth is tied to its selector by name. Both modules use the same
                       // names "Src" and "Dep", so a table that paired them without regard to the
                       // module would be caught by the row test.
                       p.setDepthName(oscSource, "Dep");
                       p.setValueNames(oscSource, sourceNames());
                       const std::int32_t flt = p.addModule("Flt");
                       fltSource =
                           p.addParameter(flt, "Src", "Source", k_int, 0, 46, 0, k_modSource);
                       fltDepth = p.addParameter(flt, "Dep", "Depth", k_float, -1, 1, 0);
                       p.setDepthName(fltSource, "Dep");
                       p.setValueNames(fltSource, sourceNames());
                     }}) {
    editRoot->setEditable(false);
    parse(
        "CONTROL type='ModulationTable' name='MT' bounds='0 0 430 12' parent='root'\n"
        "PROPERTY control='MT' name='watchedModSource' id='1' value='" +
        watched + "'\n");
    // The cast gives null if the description did not produce a modulation table; the first test
    // asserts on that.
    table = dynamic_cast<Table*>(find("MT"));
  }
  // Middle of a cell in the coordinates the mouse calls take. The row counts from the top of what
  // is displayed, not from the first assignment. Rows are spaced by the pitch, while half the row
  // height finds the middle within one.
  AM_Point cell(std::int32_t column, std::int32_t row) {
    const AbstractTableColumn* c = table->columns()[std::size_t(column)];
    return {table->bounds().x + c->getX() + c->getWidth() / 2.0f,
            table->bounds().y + table->headerOffsetY() + float(row) * table->rowPitch() +
                table->rowHeight() / 2.0f};
  }
  // Calls the table's own timer directly, so a test controls the exact number of ticks.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) table->timer();
  }
  Table* table = nullptr;
};

TEST(ModulationTable, SourceNamesComeFromTheWidestSelectorWithoutItsMaximum) {
  ModDesk desk;
  ASSERT_NE(desk.table, nullptr);
  // Both selectors span 0 to 46, which is 47 values. Leaving out the maximum keeps 0 to 45, hence
  // 46 names ending in "LFO45", and the positions still equal the selector values.
  ASSERT_EQ(desk.table->sourceNames().size(), 46u);
  EXPECT_EQ(desk.table->sourceNames()[1], "LFO1");
  EXPECT_EQ(desk.table->watchedSource(), 1);
  std::string lines;
  desk.table->outputProperties(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='MT' name='watchedModSource' id='1' value='LFO1'"),
            std::string::npos);
}

TEST(ModulationTable, RowsFollowSelectorsSetElsewhereWithinSixteenTicks) {
  ModDesk desk;
  EXPECT_EQ(desk.table->getRowCount(), 0);
  // The value is written straight into the provider and the table is not told, so it can only
  // notice on its own timer.
  desk.provider.value(desk.fltSource) = 1.0f;
  // Fifteen ticks must show nothing and the sixteenth must show the row. This pins the refresh
  // interval exactly, and relies on no tick having been counted while the desk was set up.
  desk.ticks(15);
  EXPECT_EQ(desk.table->getRowCount(), 0);
  desk.ticks(1);
  ASSERT_EQ(desk.table->getRowCount(), 1);
  // The row must hold Flt's selector together with Flt's depth, not the depth of the same name in
  // Osc.
  EXPECT_EQ(desk.table->rows()[0].selector->ParamID, desk.fltSource);
  EXPECT_EQ(desk.table->rows()[0].depth->ParamID, desk.fltDepth);
  // Another source: not this table's row.
  desk.provider.value(desk.oscSource) = 2.0f;
  // Sixteen ticks are a full interval, so a refresh has certainly happened and the unchanged count
  // means that Osc was looked at and left out.
  desk.ticks(16);
  EXPECT_EQ(desk.table->getRowCount(), 1);
  desk.provider.value(desk.fltSource) = 0.0f;
  desk.ticks(16);
  EXPECT_EQ(desk.table->getRowCount(), 0);
}

TEST(ModulationTable, DepthDragsAddAFifthOfTheRangePerFortyPixels) {
  struct Case {
    std::int32_t column;
    AM_Point move;
    std::uint32_t modifiers;
    // Depth expected after the drag, starting from 0. Forty pixels give 0.2, or 0.005 per pixel,
    // and Shift makes that a hundredth. At that rate the last case's 0.1 pixel would give 0.0005,
    // far above the 1e-6 tolerance, so such a tiny move has to leave the value alone.
    float expected;
  } const cases[] = {
      {Table::kDepth, {40, 0}, 0, 0.2f},         // the bar: rightwards raises
      {Table::kDepth, {40, 0}, 1, 0.002f},       // Shift
      {Table::kDepthNumber, {0, -40}, 0, 0.2f},  // the number: upwards raises
      {Table::kDepth, {0.1f, 0}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    // A new desk for each case, so that every drag starts from a depth of 0.
    ModDesk desk;
    desk.provider.value(desk.oscSource) = 1.0f;
    // Refreshes at once instead of waiting for the sixteenth tick.
    desk.table->updateRows();
    ASSERT_EQ(desk.table->getRowCount(), 1);
    const AM_Point p = desk.cell(c.column, 0);
    desk.table->mouseDown(p, c.modifiers);
    desk.table->mouseDrag({p.x + c.move.x, p.y + c.move.y}, c.modifiers);
    // The release is given at (0, 0), far from the drag. The depth must stay where the last drag
    // step put it, so the release position may not count as a move.
    desk.table->mouseUp({}, 0);
    EXPECT_NEAR(desk.provider.value(desk.oscDepth), c.expected, 1e-6);
  }
}

TEST(ModulationTable, TheChooserSetsAFreeSelectorAndDeleteSetsItBack) {
  ModDesk desk;
  desk.provider.value(desk.oscSource) = 3.0f;  // busy with LFO3: listed, not choosable
  // No selector is on LFO1 yet, so the table has no assignments and the add row is the one
  // displayed at position 0.
  desk.table->setAddRowShown(true);
  // No choice is queued for this first click: it only records the menu so that the item positions
  // can be read. The second click opens the menu again with the choice queued.
  desk.table->mouseDown(desk.cell(Table::kParameter, 0), 0);
  desk.table->mouseUp({}, 0);
  ASSERT_FALSE(desk.viewMan->shownMenus.empty());
  // A selector in use carries its current source in brackets, which tells Osc's item from Flt's
  // although both parameters are called "Source". The check for a positive index also protects the
  // array access below.
  const std::int32_t busy = desk.viewMan->itemIndex("Source (LFO3)");
  ASSERT_GT(busy, 0);
  EXPECT_NE(desk.viewMan->shownMenus.back()[std::size_t(busy)].flags & AM_ViewMenuItem::kDisabled,
            0u);
  const std::int32_t free = desk.viewMan->itemIndex("Source");
  ASSERT_GT(free, 0);
  desk.viewMan->menuChoices.push_back(free);
  desk.table->mouseDown(desk.cell(Table::kParameter, 0), 0);
  desk.table->mouseUp({}, 0);
  // The chooser writes the watched source's index, 1 for LFO1. The new row is there without a tick
  // and the add row is gone, so position 0 is now the assignment that the delete click hits.
  EXPECT_EQ(desk.provider.value(desk.fltSource), 1.0f);
  ASSERT_EQ(desk.table->getRowCount(), 1);
  EXPECT_FALSE(desk.table->isAddRowShown());
  desk.table->mouseDown(desk.cell(Table::kDelete, 0), 0);
  desk.table->mouseUp({}, 0);
  // Deleting sets the selector to 0, "none", and the row disappears without waiting for the timer.
  EXPECT_EQ(desk.provider.value(desk.fltSource), 0.0f);
  EXPECT_EQ(desk.table->getRowCount(), 0);
}

TEST(ModulationTable, HostileSourceNamesAreRefusedWithoutOverflow) {
  // Declared outside the loop, so it also captures what is logged while each desk is being built.
  // The final check is met by a message from any one of the values.
  trx_test::LogCapture log;
  const std::string values[] = {std::string(1000, 'L'), "LFO99", "", "LFO1 trailing words"};
  for (const std::string& v : values) {
    ModDesk desk(v);
    SCOPED_TRACE(v.substr(0, 20));
    // The rfind call tests whether the value starts with "LFO1 ". Only the one with trailing words
    // does, and it resolves to source 1 by its first word. The others must give -1, which differs
    // from 0, the index of "none".
    EXPECT_EQ(desk.table->watchedSource(), v.rfind("LFO1 ", 0) == 0 ? 1 : -1);
  }
  EXPECT_TRUE(log.contains("that's suboptimal"));
}

// Five modules, each with a selector set to LFO1; two linked tables of one row each.
struct ChainIndices {
  std::vector<std::int32_t> selectors;  // filled by the bench's builder, before the bench
};

// The base order matters here too: the builder appends to the vector, which must already be
// constructed when EditorBench's constructor runs.
struct ChainDesk : ChainIndices, trx_test::EditorBench<input_test::RecordingViewMan> {
  ChainDesk()
      : EditorBench({.width = 700,
                     .height = 500,
                     .product = "ModChain",
                     .module = nullptr,
                     .registerTypes = &registerPatchingControlTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t) {
                       for (int m = 0; m < 5; ++m) {
                         const std::int32_t module =
                             p.addModule(("Mod" + std::to_string(m)).c_str());
                         // The initial value of 1 puts every selector on LFO1, so all five modules
                         // give a row from the start. No depth is named for them.
                         const std::int32_t s =
                             p.addParameter(module, "Src", "Source", k_int, 0, 46, 1, k_modSource);
                         p.setValueNames(s, sourceNames());
                         selectors.push_back(s);
                       }
                     }}) {
    editRoot->setEditable(false);
    // B is given no watched source of its own; the test expects it to take LFO1 from its master A.
    parse(
        "CONTROL type='ModulationTable' name='A' bounds='0 0 430 12' parent='root'\n"
        "CONTROL type='ModulationTable' name='B' bounds='0 200 430 12' parent='root'\n"
        "PROPERTY control='A' name='maxDisplayedRows' id='1' value='1'\n"
        "PROPERTY control='B' name='maxDisplayedRows' id='1' value='1'\n"
        "PROPERTY control='A' name='watchedModSource' id='1' value='LFO1'\n"
        "PROPERTY control='B' name='masterTable' id='1' value='A'\n");
    a = dynamic_cast<Table*>(find("A"));
    b = dynamic_cast<Table*>(find("B"));
  }
  Table* a = nullptr;
  Table* b = nullptr;
};

TEST(ModulationTable, DeletingTheOnlyRowOfTheLastPageShowsTheNewLastPage) {
  ChainDesk desk;
  ASSERT_TRUE(desk.a && desk.b);
  ASSERT_EQ(desk.b->masterTable(), desk.a);
  EXPECT_EQ(desk.b->watchedSource(), 1);
  // Refreshing the linked table is enough for both to report five rows. The count is the whole
  // list, not the single row each one displays.
  desk.b->updateRows();
  ASSERT_EQ(desk.a->getRowCount(), 5);
  ASSERT_EQ(desk.b->getRowCount(), 5);
  // Five rows, one per table: pages 0 to 3; on the last one B shows row 4 alone.
  desk.a->setPage(3);
  ASSERT_EQ(desk.a->getPage(), 3);
  // A page moves the pair on by one row. On page 3 A shows row 3 and B, one further on, row 4.
  EXPECT_EQ(desk.b->getRowIndex(0), 4);
  const AbstractTableColumn* del = desk.b->columns()[Table::kDelete];
  // The click lands just inside B's only displayed row. It has to be translated to row 4 of the
  // whole list, or another module's selector would be reset.
  desk.b->mouseDown({desk.b->bounds().x + del->getX() + 2.0f,
                     desk.b->bounds().y + desk.b->headerOffsetY() + 2.0f},
                    0);
  desk.b->mouseUp({}, 0);
  EXPECT_EQ(desk.provider.value(desk.selectors[4]), 0.0f);
  EXPECT_EQ(desk.a->getRowCount(), 4);
  // With four rows left the last page is 2, where A shows row 2 and B row 3. Staying on page 3
  // would leave B pointing at row 4, which no longer exists.
  EXPECT_EQ(desk.a->getPage(), 2);
  EXPECT_EQ(desk.b->getRowIndex(0), 3);
}

// Five selectors on LFO1 in a table of two rows a page, real buttons beside it that page it
// through its button actions, and a MIDI-assignment table, which offers none.
struct PagingDesk : ChainIndices, trx_test::EditorBench<input_test::RecordingViewMan> {
  PagingDesk()
      : EditorBench({.width = 700,
                     .height = 500,
                     .product = "ModPaging",
                     .module = nullptr,
                     .registerTypes =
                         +[] {
                           registerStandardControlTypes();
                           registerPatchingControlTypes();
                         },
                     .build =
                         [this](view_test::TestProvider& p, std::int32_t) {
                           for (int m = 0; m < 5; ++m) {
                             const std::int32_t module =
                                 p.addModule(("Mod" + std::to_string(m)).c_str());
                             const std::int32_t s = p.addParameter(module, "Src", "Source", k_int,
                                                                   0, 46, 1, k_modSource);
                             p.setValueNames(s, sourceNames());
                             selectors.push_back(s);
                           }
                         },
                     .standIns = false}) {
    editRoot->setEditable(false);
    // A button action is written as control name, arrow, action name. MidiNext deliberately names
    // an action that its target does not offer.
    parse(
        "CONTROL type='ModulationTable' name='MT' bounds='0 0 430 12' parent='root'\n"
        "PROPERTY control='MT' name='maxDisplayedRows' id='1' value='2'\n"
        "PROPERTY control='MT' name='watchedModSource' id='1' value='LFO1'\n"
        "CONTROL type='MidiAssignMenu' name='Midi' bounds='0 250 430 12' parent='root'\n"
        "CONTROL type='Button On-Off' name='Next' bounds='500 10 40 20' parent='root'\n"
        "PROPERTY control='Next' name='buttonAction' id='0' value='MT->next Page'\n"
        "CONTROL type='Button On-Off' name='Prev' bounds='500 40 40 20' parent='root'\n"
        "PROPERTY control='Prev' name='buttonAction' id='0' value='MT->previous Page'\n"
        "CONTROL type='Button On-Off' name='MidiNext' bounds='500 70 40 20' parent='root'\n"
        "PROPERTY control='MidiNext' name='buttonAction' id='0' value='Midi->next Page'\n");
    table = dynamic_cast<Table*>(find("MT"));
    table->updateRows();
  }
  // A press and release on the button, then the timer step the window runs.
  void click(const char* name) {
    const AM_Rect& r = find(name)->bounds();
    const AM_Point at{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    viewMan->handleMouseDown(at, 0);
    viewMan->handleMouseUp(at);
    viewMan->onTimer();
  }
  Table* table = nullptr;
};

TEST(ModulationTable, PageButtonsStepThroughTheRowsAndStopAtBothEnds) {
  PagingDesk desk;
  ASSERT_NE(desk.table, nullptr);
  ASSERT_EQ(desk.table->getRowCount(), 5);
  auto* next = dynamic_cast<AM_View_Button*>(desk.find("Next"));
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(next->attachedActions().size(), 1u);
  // The arrow form of the description becomes an id with a colon between the control and the
  // action.
  EXPECT_EQ(next->attachedActions()[0]->id(), "MT:next Page");
  // Five rows, two a page: pages 0 to 2; the last page's offset is held at the last full page
  // (rows 3 and 4).
  struct Step {
    const char* button;
    std::int32_t page, firstRow;
  } const steps[] = {{"Next", 1, 2}, {"Next", 2, 3}, {"Next", 2, 3},
                     {"Prev", 1, 2}, {"Prev", 0, 0}, {"Prev", 0, 0}};
  // All steps run on one desk, each from where the last one stopped. Page 2 would start at row 4
  // and show one row, so its start is held at 5 - 2 = 3. Going back must then start at row 2,
  // which is page 1 times two rows, and not at 3 - 2 = 1.
  for (const Step& s : steps) {
    desk.click(s.button);
    SCOPED_TRACE(s.button);
    EXPECT_EQ(desk.table->getPage(), s.page);
    EXPECT_EQ(desk.table->getRowIndex(0), s.firstRow);
    EXPECT_EQ(desk.table->getVisibleRowCount(), 2);
  }
}

TEST(ModulationTable, OnlyTheModulationTableOffersPageActions) {
  trx_test::LogCapture log;
  PagingDesk desk;
  std::vector<View_ButtonAction*> offered;
  desk.table->getButtonActionProvider()->collectActions(offered);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0]->name(), "next Page");
  EXPECT_EQ(offered[1]->name(), "previous Page");
  // A second call adds nothing.
  desk.table->createPageActions();
  // Emptied first, so that the count covers this call alone and would show a duplicated pair as
  // four.
  offered.clear();
  desk.table->getButtonActionProvider()->collectActions(offered);
  EXPECT_EQ(offered.size(), 2u);

  auto* midi = dynamic_cast<AM_View_MidiAssignMenu*>(desk.find("Midi"));
  ASSERT_NE(midi, nullptr);
  offered.clear();
  // The MIDI table still has to return a provider, since it is used without a check; it just has
  // nothing to collect.
  midi->getButtonActionProvider()->collectActions(offered);
  EXPECT_TRUE(offered.empty());
  auto* midiNext = dynamic_cast<AM_View_Button*>(desk.find("MidiNext"));
  ASSERT_NE(midiNext, nullptr);
  // A button whose action cannot be found is still created, but carries no action.
  EXPECT_TRUE(midiNext->attachedActions().empty());
}

}  // namespace
}  // namespace modulation_table_test_cpp
