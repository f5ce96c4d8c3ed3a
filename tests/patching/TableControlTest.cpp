// The table framework on the editor bench: scroll geometry over row counts, presses routed to
// cells, integer and float drags, the scroll bar, chains of linked tables paging and handing
// over their selection and add row, the link lines written and read back (whole with the longest
// names), hostile look values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "EditorBench.h"
#include "LogCapture.h"
#include "TableTestSupport.h"

namespace table_control_test_cpp {
namespace {

using table_test::TestTable;

constexpr std::uint32_t kShift = 1;

struct TableDesk : trx_test::EditorBench<> {
  explicit TableDesk(const std::string& text) : EditorBench({.width = 900, .height = 700}) {
    table_test::registerTestTable(*viewMan);
    editRoot->setEditable(false);
    parse(text);
  }
  TestTable* table(const char* name) {
    auto* t = dynamic_cast<TestTable*>(find(name));
    if (!t) ADD_FAILURE() << dump();
    return t;
  }
};

std::string tableLine(const char* name, float x, float y) {
  return "CONTROL type='TestTable' name='" + std::string(name) + "' bounds='" +
         std::to_string(int(x)) + " " + std::to_string(int(y)) + " 300 300' parent='root'\n";
}

std::string property(const char* control, const char* name, const std::string& value) {
  return "PROPERTY control='" + std::string(control) + "' name='" + name + "' id='1' value='" +
         value + "'\n";
}

// The centre of a cell of visible row `row` in the column of that id, in editor coordinates.
AM_Point cellCentre(TestTable& t, std::int32_t columnId, std::int32_t row) {
  for (const AbstractTableColumn* c : t.columns())
    if (c->getColumnId() == columnId)
      return {t.bounds().x + c->getX() + c->getWidth() / 2.0f,
              t.bounds().y + t.headerOffsetY() + float(row) * t.rowPitch() + t.rowHeight() / 2.0f};
  ADD_FAILURE() << "no column " << columnId;
  return {};
}

TEST(TableControl, ScrollHandleLengthAndStepFollowTheRowCount) {
  // Font 10, row factor 1.2: row height 12, gap 10, 15 rows -> body 320. W 20: track from 34,
  // length 272, margin 3, so the handle moves in 264 pixels.
  TableDesk desk(tableLine("T", 0, 0) + property("T", "widthScrollbar", "20"));
  TestTable& t = *desk.table("T");
  struct Case {
    std::int32_t rows;
    float handle, step;
  } const cases[] = {
      {0, 264.0f, 0.0f},   {5, 264.0f, 0.0f}, {15, 264.0f, 0.0f},
      {16, 247.5f, 16.5f}, {40, 99.0f, 6.6f}, {200, 40.0f, 224.0f / 185.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    t.setRows(c.rows);
    const auto g = t.scrollGeometry();
    EXPECT_FLOAT_EQ(g.trackTop, 34.0f);
    EXPECT_FLOAT_EQ(g.trackLength, 272.0f);
    EXPECT_FLOAT_EQ(g.usable, 264.0f);
    EXPECT_NEAR(g.handleLength, c.handle, 1e-3);
    EXPECT_NEAR(g.step, c.step, 1e-4);
    EXPECT_TRUE(std::isfinite(g.handleTop));
    EXPECT_FLOAT_EQ(g.handleTop, 38.0f);
  }
  // Scrolled to the end of 40 rows the handle's bottom meets the usable track's bottom.
  t.setRows(40);
  for (int i = 0; i < 50; ++i) t.mouseWheel(-2.0f, 0);
  EXPECT_EQ(t.firstShownRow(), 25);
  const auto g = t.scrollGeometry();
  EXPECT_NEAR(g.handleTop + g.handleLength, 38.0f + 264.0f, 1e-3);
}

TEST(TableControl, TheHandleIsDrawnWhereTheGeometrySaysAndMovesWithTheRows) {
  TableDesk desk(tableLine("T", 20, 10) + property("T", "widthScrollbar", "20") +
                 "COLOUR name='h' rgba='ff0000ff'\n"
                 "PROPERTY control='T' name='colours' id='8' value='h'\n");
  TestTable& t = *desk.table("T");
  t.setRows(20);
  auto redAt = [&](float x, float y) {
    desk.screen.clear();
    t.draw(&desk.screen);
    // Pixels of four bytes, blue first; the stride counts pixels.
    const std::uint8_t* p =
        desk.screen.buffer() +
        (std::size_t(y) * std::size_t(desk.screen.stride()) + std::size_t(x)) * 4;
    return p[2] > 200 && p[1] < 50 && p[0] < 50;
  };
  const float cx = t.bounds().x + t.scrollbarX() + t.widthScrollbar() / 2.0f;
  auto g = t.scrollGeometry();
  // 20 rows on 15: the handle covers three quarters of the track.
  EXPECT_NEAR(g.handleLength, 198.0f, 1e-3);
  EXPECT_TRUE(redAt(cx, t.bounds().y + g.handleTop + 2.0f));
  EXPECT_TRUE(redAt(cx, t.bounds().y + g.handleTop + g.handleLength - 2.0f));
  EXPECT_FALSE(redAt(cx, t.bounds().y + g.handleTop + g.handleLength + 4.0f));
  // The down button scrolls one row; the handle follows by one step.
  t.mouseDown({cx, t.bounds().y + t.headerOffsetY() + t.bodyHeight() - 5.0f}, 0);
  t.mouseUp({}, 0);
  EXPECT_EQ(t.firstShownRow(), 1);
  g = t.scrollGeometry();
  EXPECT_FLOAT_EQ(g.handleTop, 38.0f + 66.0f / 5.0f);
  EXPECT_FALSE(redAt(cx, t.bounds().y + 38.0f + 2.0f));
  EXPECT_TRUE(redAt(cx, t.bounds().y + g.handleTop + 2.0f));
}

TEST(TableControl, PressesReachTheCellsOfShownRowsOnly) {
  TableDesk desk(tableLine("T", 0, 0));
  TestTable& t = *desk.table("T");
  t.setRows(3);
  t.notes = {10, 20, 30};
  // An inert column and the space below the last row select nothing.
  t.mouseDown(cellCentre(t, AbstractTableColumn::kInertColumn, 1), 0);
  EXPECT_EQ(t.currentDataRow(), -1);
  t.mouseDown(cellCentre(t, TestTable::kNoteColumn, 3), 0);
  EXPECT_EQ(t.currentDataRow(), -1);
  // Above the rows (the header) nothing either.
  t.mouseDown({cellCentre(t, TestTable::kNoteColumn, 0).x, t.bounds().y + 2.0f}, 0);
  EXPECT_EQ(t.currentDataRow(), -1);
  // A trigger cell acts on its row.
  t.mouseDown(cellCentre(t, TestTable::kDelColumn, 1), 0);
  t.mouseUp({}, 0);
  EXPECT_EQ(t.notes, (std::vector<std::int32_t>{10, 30}));
  EXPECT_EQ(t.currentDataRow(), 1);
  // A double click presses the cell first (it becomes current), then reaches the interaction.
  t.mouseDoubleClick(cellCentre(t, TestTable::kNoteColumn, 0), 0);
  EXPECT_EQ(t.currentDataRow(), 0);
  EXPECT_EQ(t.doubleClicks, 1);
}

TEST(TableControl, IntegerDragsAddUpSmallMovesAndStayInRange) {
  TableDesk desk(tableLine("T", 0, 0));
  TestTable& t = *desk.table("T");
  t.setRows(2);
  const AM_Point start = cellCentre(t, TestTable::kNoteColumn, 1);
  t.mouseDown(start, 0);
  // Sensitivity 0.25: three single-pixel moves upwards do nothing, the fourth raises by one.
  for (int i = 1; i <= 3; ++i) {
    t.mouseDrag({start.x, start.y - float(i)}, 0);
    EXPECT_EQ(t.notes[1], 60);
  }
  t.mouseDrag({start.x, start.y - 4.0f}, 0);
  EXPECT_EQ(t.notes[1], 61);
  // Far down: clamped at 0; the other row is untouched.
  t.mouseDrag({start.x, start.y + 10000.0f}, 0);
  EXPECT_EQ(t.notes[1], 0);
  EXPECT_EQ(t.notes[0], 60);
  t.mouseUp({}, 0);
  // After the release, drags change nothing.
  t.mouseDrag({start.x, start.y - 400.0f}, 0);
  EXPECT_EQ(t.notes[1], 0);
}

TEST(TableControl, FloatDragsScaleByTheRangeAndShiftIsAHundredthOfIt) {
  struct Case {
    float move;  // pixels upwards, one drag
    std::uint32_t modifiers;
    float expected;
  } const cases[] = {
      {40.0f, 0, 0.2f},  // 40 px of 100 over a range of 2, sensitivity 0.25
      {40.0f, kShift, 0.002f},
      {0.1f, 0, 0.0f},       // below 0.2 px: nothing
      {-1000.0f, 0, -1.0f},  // clamped to the minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    TableDesk desk(tableLine("T", 0, 0));
    TestTable& t = *desk.table("T");
    t.setRows(1);
    const AM_Point start = cellCentre(t, TestTable::kDepthColumn, 0);
    t.mouseDown(start, c.modifiers);
    t.mouseDrag({start.x, start.y - c.move}, c.modifiers);
    t.mouseUp({}, 0);
    EXPECT_NEAR(t.depths[0], c.expected, 1e-6);
  }
  trx_test::LogCapture log;
  EXPECT_FALSE(TableDesk(tableLine("T", 0, 0)).table("T")->dragInteraction(nullptr));
  EXPECT_TRUE(log.contains("why do i get a NULL pointer"));
}

TEST(TableControl, AFullTableAddsItsRowAtTheEndOfTheScrolledList) {
  TableDesk desk(tableLine("T", 0, 0));
  TestTable& t = *desk.table("T");
  t.setRows(20);
  t.setAddRowShown(true);
  // 21 rows with the add row, 15 shown: scrolled to the end, the add row is the last shown.
  EXPECT_EQ(t.firstShownRow(), 6);
  EXPECT_EQ(t.getRowIndex(t.getVisibleRowCount() - 1), 20);
  // Pressing the add row's cell passes the row after the data rows.
  const AM_Point addCell = cellCentre(t, TestTable::kNoteColumn, 14);
  t.mouseDown(addCell, 0);
  EXPECT_EQ(t.currentDataRow(), 20);
  t.mouseUp({}, 0);
}

// Three linked tables of 10 rows showing one list of 40.
struct Chain : TableDesk {
  Chain()
      : TableDesk(tableLine("A", 0, 0) + tableLine("B", 300, 0) + tableLine("C", 600, 0) +
                  property("A", "maxDisplayedRows", "10") +
                  property("B", "maxDisplayedRows", "10") +
                  property("C", "maxDisplayedRows", "10") + property("B", "masterTable", "A") +
                  property("C", "masterTable", "B")),
        a(*table("A")),
        b(*table("B")),
        c(*table("C")) {
    for (TestTable* t : {&a, &b, &c}) t->setRows(40);
  }
  TestTable &a, &b, &c;
};

TEST(TableControl, AChainPagesAsOneListAndKeepsTheSelectedRow) {
  Chain chain;
  EXPECT_EQ(chain.a.followerTable(), &chain.b);
  EXPECT_EQ(chain.c.masterTable(), &chain.b);
  EXPECT_EQ(chain.b.getRowIndex(0), 10);
  EXPECT_EQ(chain.c.getRowIndex(9), 29);
  EXPECT_EQ(chain.a.pageCount(), 1);
  // Select data row 15 in the middle table, then page forward from the last table.
  chain.b.mouseDown(cellCentre(chain.b, TestTable::kNoteColumn, 5), 0);
  chain.b.mouseUp({}, 0);
  EXPECT_EQ(chain.b.currentDataRow(), 15);
  chain.c.setPage(chain.c.getPage() + 1);
  EXPECT_EQ(chain.a.getPage(), 1);
  EXPECT_EQ(chain.c.getPage(), 1);
  EXPECT_EQ(chain.a.getRowIndex(0), 10);
  EXPECT_EQ(chain.c.getRowIndex(9), 39);
  // The same data row stays selected, now in the first table at the same visible index.
  EXPECT_EQ(chain.a.currentVisibleRow(), 5);
  EXPECT_EQ(chain.a.currentDataRow(), 15);
  EXPECT_EQ(chain.b.currentDataRow(), -1);
  // Beyond the last page: clamped.
  chain.a.setPage(7);
  EXPECT_EQ(chain.a.getPage(), 1);
  // Back again: the selection goes down the chain.
  chain.a.setPage(0);
  EXPECT_EQ(chain.b.currentDataRow(), 15);
  EXPECT_EQ(chain.a.currentDataRow(), -1);
  // Selecting in one table clears the others.
  chain.c.mouseDown(cellCentre(chain.c, TestTable::kNoteColumn, 0), 0);
  EXPECT_EQ(chain.b.currentDataRow(), -1);
  EXPECT_EQ(chain.c.currentDataRow(), 20);
}

TEST(TableControl, TheAddRowOfAFullTableGoesDownTheChain) {
  Chain chain;
  chain.a.setAddRowShown(true);
  EXPECT_FALSE(chain.a.isAddRowShown());
  EXPECT_FALSE(chain.b.isAddRowShown());
  EXPECT_TRUE(chain.c.isAddRowShown());
  // 41 rows on three tables of 10: the chain shows its last page, the add row last in C.
  EXPECT_EQ(chain.a.getPage(), 2);
  EXPECT_EQ(chain.c.getRowIndex(chain.c.getVisibleRowCount() - 1), 40);
  chain.a.setAddRowShown(false);
  EXPECT_FALSE(chain.c.isAddRowShown());
}

TEST(TableControl, LinkLinesAreWrittenAndReadBackAndBadNamesLeaveTheLinkUnset) {
  trx_test::LogCapture log;
  TableDesk desk(tableLine("A", 0, 0) + tableLine("B", 300, 0) +
                 "CONTROL type='Pane' name='Confirm' bounds='0 0 10 10' parent='root'\n" +
                 property("B", "masterTable", "A") + property("A", "deleteAllPane", "Confirm") +
                 property("A", "masterTable", "Nobody") + property("A", "deleteAllPane", "Nobody") +
                 property("A", "masterTable", "B") +        // would close a loop
                 property("A", "masterTable", "Confirm"));  // not a table
  TestTable& a = *desk.table("A");
  TestTable& b = *desk.table("B");
  EXPECT_EQ(b.masterTable(), &a);
  EXPECT_EQ(a.masterTable(), nullptr);
  EXPECT_EQ(a.getDeleteAllPane(), desk.find("Confirm"));
  EXPECT_TRUE(log.contains("WOOOPS... A wants masterTable Nobody, but it doesn't exist..."));
  EXPECT_TRUE(log.contains("WOOOPS... A wants deleteAllPane Nobody, but it doesn't exist..."));
  std::string lines;
  a.outputProperties(&lines);
  b.outputProperties(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='A' name='deleteAllPane' id='1' value='Confirm'"),
            std::string::npos);
  EXPECT_NE(lines.find("\nPROPERTY control='B' name='masterTable' id='1' value='A'"),
            std::string::npos);
  EXPECT_EQ(lines.find("control='A' name='masterTable'"), std::string::npos);

  // The written lines make the same links in a fresh editor.
  TableDesk again(tableLine("A", 0, 0) + tableLine("B", 300, 0) +
                  "CONTROL type='Pane' name='Confirm' bounds='0 0 10 10' parent='root'\n" + lines +
                  "\n");
  EXPECT_EQ(again.table("B")->masterTable(), again.table("A"));
  EXPECT_EQ(again.table("A")->getDeleteAllPane(), again.find("Confirm"));
}

TEST(TableControl, LinkLinesKeepTheLongestNamesWhole) {
  // Control names hold 31 characters; lines naming two of them are written whole.
  const std::string master(31, 'M'), follower(31, 'F'), pane(31, 'P');
  TableDesk desk(tableLine(master.c_str(), 0, 0) + tableLine(follower.c_str(), 300, 0) +
                 "CONTROL type='Pane' name='" + pane + "' bounds='0 0 10 10' parent='root'\n" +
                 property(follower.c_str(), "masterTable", master) +
                 property(follower.c_str(), "deleteAllPane", pane));
  std::string lines;
  desk.table(follower.c_str())->outputProperties(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='" + follower + "' name='deleteAllPane' id='1' value='" +
                       pane + "'"),
            std::string::npos);
  EXPECT_NE(lines.find("\nPROPERTY control='" + follower + "' name='masterTable' id='1' value='" +
                       master + "'"),
            std::string::npos);
}

TEST(TableControl, HostileLookValuesKeepTheGeometryFinite) {
  const char* values[] = {"0", "-5", "100000", "nan", "-inf", "1e30", "x"};
  const char* names[] = {"maxDisplayedRows",
                         "gapYRow",
                         "rowHeightFactor",
                         "widthScrollbar",
                         "headerOffsetY",
                         "displayTextSize",
                         "calculatedOffsetXScrollbar",
                         "widthDepth"};
  for (const char* name : names)
    for (const char* value : values) {
      SCOPED_TRACE(std::string(name) + "=" + value);
      TableDesk desk(tableLine("T", 0, 0) + property("T", name, value));
      TestTable& t = *desk.table("T");
      t.setRows(40);
      t.draw(&desk.screen);
      const auto g = t.scrollGeometry();
      EXPECT_TRUE(std::isfinite(g.handleLength) && std::isfinite(g.step) &&
                  std::isfinite(g.handleTop));
      EXPECT_GE(t.maxDisplayedRows(), 1);
      EXPECT_LE(t.maxDisplayedRows(), 70);
      t.mouseDown(cellCentre(t, TestTable::kNoteColumn, 0), 0);
      t.mouseDrag({0, 0}, 0);
      t.mouseUp({}, 0);
    }
}

TEST(TableControl, ADeletedLinkedTableLeavesNoPointerBehind) {
  TableDesk desk("");
  auto a = std::make_unique<TestTable>(desk.viewMan.get(), AM_Rect{0, 0, 300, 300});
  auto b = std::make_unique<TestTable>(desk.viewMan.get(), AM_Rect{300, 0, 300, 300});
  auto c = std::make_unique<TestTable>(desk.viewMan.get(), AM_Rect{600, 0, 300, 300});
  for (TestTable* t : {a.get(), b.get(), c.get()}) t->setRows(40);
  ASSERT_TRUE(b->setMasterTable(a.get()));
  ASSERT_TRUE(c->setMasterTable(b.get()));
  b.reset();
  EXPECT_EQ(a->followerTable(), nullptr);
  EXPECT_EQ(c->masterTable(), nullptr);
  c->setPage(1);
  a->setAddRowShown(true);
  c->draw(&desk.screen);
  a->draw(&desk.screen);
}

}  // namespace
}  // namespace table_control_test_cpp
