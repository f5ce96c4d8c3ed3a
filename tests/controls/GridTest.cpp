// The grid: the block from the parameter driving the client rack, clicks with their modifiers,
// dragging (row shifts in one column, swaps in four), the free cell's menu of available modules,
// the cell menu, double clicks, the client lines, the displayed names and hostile blocks. Blocks
// are written byte by byte here (little-endian), not through the grid's own block type.
#include <gtest/gtest.h>

#include <cstring>

#include "AM_Colour.h"
#include "AM_StandardControls.h"
#include "AM_View_Grid.h"
#include "AM_View_Rack.h"
#include "InputTestSupport.h"
#include "LogCapture.h"
#include "MenuTestSupport.h"

namespace grid_test_cpp {
namespace {

namespace {

struct Cell {
  int column, row;
  const char* name;
  std::uint32_t flags;
};

constexpr std::uint32_t kActive = 0x1, kAvailable = 0x2, kSame = 0x1000, kSide = 0x2000,
                        kFixed = 0x80000, kNoOne = 0x100000;
constexpr std::uint32_t input(int column) { return 0x100u << column; }

void put32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A grid block of the given counts and cells; size bytes long (780 normally).
std::string gridBlock(std::uint32_t columns, std::uint32_t rows, const std::vector<Cell>& cells,
                      std::size_t size = 780, std::uint32_t magic = 0x47524944) {
  std::string bytes(std::max<std::size_t>(size, 780), '\0');
  put32(bytes, 0, magic);
  put32(bytes, 4, columns);
  put32(bytes, 8, rows);
  for (const Cell& c : cells) {
    const std::size_t at = 12 + std::size_t(c.row * 4 + c.column) * 12;
    std::memcpy(&bytes[at], c.name, std::min<std::size_t>(std::strlen(c.name), 8));
    put32(bytes, at + 8, c.flags);
  }
  bytes.resize(size);
  return bytes;
}

struct GridIndex {
  std::int32_t grid = -1;
};

// The bench (with the recording view manager) whose module "Fx" has the grid parameter and whose
// effect modules are named as the cells; a rack "FxRack" has one pane per effect on a unit of
// the effect's name; the grid "G" (200 x 160 at the origin) is bound and attached to it.
struct GridDesk : GridIndex, trx_test::EditorBench<input_test::RecordingViewMan> {
  AM_View_Grid* g = nullptr;
  AM_View_Rack* rack = nullptr;

  explicit GridDesk(std::uint32_t gridBytes = 780,
                    std::vector<const char*> effects = {"Dly1", "Rev1", "Chr1", "Flt1"})
      : EditorBench(
            {.product = "GridDesk",
             .module = "Fx",
             .registerTypes = &registerStandardControlTypes,
             .build = [this, gridBytes, &effects](view_test::TestProvider& p, std::int32_t fx) {
               grid = p.addParameter(fx, "Grid", "Grid", k_chunkGrid, 0, float(gridBytes), 0);
               for (const char* effect : effects) p.addModule(effect);
             }}) {
    editRoot->setEditable(false);
    std::string text = "CONTROL type='Rack' name='FxRack' bounds='250 0 140 300' parent='root'\n";
    for (std::size_t i = 0; i < effects.size(); ++i)
      text += "PROPERTY control='FxRack' name='layer' id='" + std::to_string(i) + "' value='" +
              effects[i] + "'\nCONTROL type='Pane' name='P" + effects[i] +
              "' bounds='0 0 120 50' parent='FxRack' layerMask='" + std::to_string(1u << i) + "'\n";
    text +=
        "CONTROL type='Grid' name='G' bounds='0 0 200 160' parent='root'\n"
        "PARAMETER control='G' port='Grid Structure' module='Fx' parameter='Grid'\n"
        "PROPERTY control='G' name='clientRack' id='1' value='FxRack'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    g = dynamic_cast<AM_View_Grid*>(find("G"));
    rack = dynamic_cast<AM_View_Rack*>(find("FxRack"));
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(g), static_cast<AM_ViewControl*>(rack)})
      if (c) c->setFlags(c->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  // The engine sets the parameter: the grid hears it.
  void load(const std::string& bytes) {
    provider.setChunk(grid, bytes.data());
    viewInterface.extern_setParameter(grid, provider.valuePointer(grid), false);
  }
  // What the grid last sent to its parameter.
  std::string sent() {
    return std::string(static_cast<const char*>(provider.valuePointer(grid)), 780);
  }
  std::uint32_t sends() const {
    std::uint32_t n = 0;
    for (const auto& s : viewInterface.sent) n += s.first == grid;
    return n;
  }
  bool unitShown(const char* name) const {
    return (rack->visibleUnits() >> rack->findUnit(name)) & 1u;
  }
  // The centre of a cell.
  AM_Point centre(int column, int row) const {
    const float w = 200.0f / float(g->columns()), h = 160.0f / float(g->rows());
    return AM_Point{(float(column) + 0.5f) * w, (float(row) + 0.5f) * h};
  }
};

std::uint32_t pixel(const AM_Context& context, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, context.buffer() + (std::size_t(y) * context.stride() + x) * 4, 4);
  return v;
}

}  // namespace

TEST(Grid, TheBlockDrivesTheRackAndDrawsTheOutputLine) {
  GridDesk d;
  ASSERT_NE(d.g, nullptr);
  ASSERT_NE(d.rack, nullptr);
  d.load(gridBlock(4, 4,
                   {{0, 0, "Dly1", kActive},
                    {1, 1, "Rev1", input(0)},
                    {2, 3, "Chr1", kAvailable},
                    {3, 3, "Flt1", kActive}}));
  EXPECT_EQ(d.g->columns(), 4);
  EXPECT_EQ(d.g->rows(), 4);
  EXPECT_TRUE(d.unitShown("Dly1"));
  EXPECT_FALSE(d.unitShown("Rev1"));
  EXPECT_FALSE(d.unitShown("Chr1"));
  EXPECT_TRUE(d.unitShown("Flt1"));
  EXPECT_TRUE(d.viewInterface.isModuleInUse("Dly1"));
  EXPECT_FALSE(d.viewInterface.isModuleInUse("Rev1"));

  // One active module in the top-left cell: one line from its bottom to the grid's bottom.
  d.load(gridBlock(4, 4, {{0, 0, "Dly1", kActive}}));
  for (std::int32_t i = 0; i < AM_View_Grid::kColourCount; ++i) d.g->setColour(nullptr, i);
  d.g->setColour(d.viewMan->findColour("red"), AM_View_Grid::kLine);
  d.editRoot->setColour(d.viewMan->findColour("black"), AM_View_Pane::kBackground);
  d.viewMan->redrawAll();
  const std::uint32_t red = pixel(d.screen, 25, 100);
  EXPECT_NE(red, pixel(d.screen, 10, 100));
  int redColumns = 0;
  for (int x = 0; x < 200; ++x) redColumns += pixel(d.screen, x, 150) == red;
  EXPECT_GE(redColumns, 1);
  EXPECT_LE(redColumns, 2);
  EXPECT_NE(pixel(d.screen, 25, 20), red);  // not inside the cell
}

TEST(Grid, OneColumnDropMovesTheModuleAndShiftsTheRowsBetween) {
  GridDesk d;
  d.load(gridBlock(1, 4,
                   {{0, 0, "Dly1", kActive},
                    {0, 1, "Rev1", input(0)},
                    {0, 2, "Chr1", kActive | input(0)},
                    {0, 3, "Flt1", kActive}}));
  ASSERT_TRUE(d.g->mouseDown(d.centre(0, 1), 0));
  d.g->mouseDrag(d.centre(0, 2), 0);
  d.g->mouseDrag(d.centre(0, 3), 0);
  d.g->mouseUp(d.centre(0, 3), 0);
  EXPECT_EQ(d.sent(), gridBlock(1, 4,
                                {{0, 0, "Dly1", kActive},
                                 {0, 1, "Chr1", kActive | input(0)},
                                 {0, 2, "Flt1", kActive},
                                 {0, 3, "Rev1", input(0)}}));
  // And back up: row 3 to row 0.
  ASSERT_TRUE(d.g->mouseDown(d.centre(0, 3), 0));
  d.g->mouseUp(d.centre(0, 0), 0);
  EXPECT_EQ(d.sent(), gridBlock(1, 4,
                                {{0, 0, "Rev1", input(0)},
                                 {0, 1, "Dly1", kActive},
                                 {0, 2, "Chr1", kActive | input(0)},
                                 {0, 3, "Flt1", kActive}}));
}

TEST(Grid, FourColumnDropSwapsAndASameCellTakesItsNewColumn) {
  GridDesk d;
  d.load(gridBlock(4, 4, {{0, 0, "Dly1", kSame | input(0)}, {2, 1, "Rev1", kActive | input(1)}}));
  ASSERT_TRUE(d.g->mouseDown(d.centre(0, 0), 0));
  d.g->mouseDrag(d.centre(2, 1), 0);
  d.g->mouseUp(d.centre(2, 1), 0);
  EXPECT_EQ(
      d.sent(),
      gridBlock(4, 4, {{2, 1, "Dly1", kSame | input(2)}, {0, 0, "Rev1", kActive | input(1)}}));
  // A fixed module dropped on itself switches on or off.
  d.load(gridBlock(4, 4, {{1, 1, "Chr1", kFixed}}));
  ASSERT_TRUE(d.g->mouseDown(d.centre(1, 1), 0));
  d.g->mouseUp(d.centre(1, 1), 0);
  EXPECT_EQ(d.sent(), gridBlock(4, 4, {{1, 1, "Chr1", kFixed | kActive}}));
  EXPECT_TRUE(d.unitShown("Chr1"));
  EXPECT_STREQ(d.g->selectedModule(), "Chr1");
}

TEST(Grid, ClicksByModifier) {
  struct Case {
    std::uint32_t modifiers;
    int columns;
    bool taken;
    std::uint32_t flags;  // of the clicked cell afterwards
    bool sent;
  } const cases[] = {
      {8, 4, false, kActive | input(0), true},  // alt: switched on
      {1, 4, false, input(0), false},           // shift: nothing
      {4, 4, false, input(0), false},           // control: nothing
      {0, 4, true, input(0), false},            // plain: an inactive cell is picked up
      {2, 1, true, input(0), false},            // context click in one column: a plain click
  };
  for (const Case& c : cases) {
    GridDesk d;
    d.load(gridBlock(std::uint32_t(c.columns), 4, {{0, 1, "Rev1", input(0)}}));
    const std::uint32_t before = d.sends();
    EXPECT_EQ(d.g->mouseDown(d.centre(0, 1), c.modifiers), c.taken) << c.modifiers;
    EXPECT_EQ(d.g->block().cells[4].flags, c.flags) << c.modifiers;
    EXPECT_EQ(d.sends() > before, c.sent) << c.modifiers;
    EXPECT_TRUE(d.viewMan->shownMenus.empty()) << c.modifiers;
  }
  // Alt on an active module switches it off, hides its unit and clears the selection.
  GridDesk d;
  d.load(gridBlock(4, 4, {{0, 0, "Dly1", kActive}}));
  d.g->mouseDown(d.centre(0, 0), 0);  // selects it
  EXPECT_STREQ(d.g->selectedModule(), "Dly1");
  d.g->mouseDown(d.centre(0, 0), 8);
  EXPECT_EQ(d.sent(), gridBlock(4, 4, {{0, 0, "Dly1", 0}}));
  EXPECT_FALSE(d.unitShown("Dly1"));
  EXPECT_STREQ(d.g->selectedModule(), "");
  // A double click switches it on again.
  d.g->mouseDoubleClick(d.centre(0, 0), 0);
  EXPECT_EQ(d.sent(), gridBlock(4, 4, {{0, 0, "Dly1", kActive}}));
  EXPECT_TRUE(d.unitShown("Dly1"));
}

TEST(Grid, AnAvailableModuleChosenFromAFreeCellLandsActiveThere) {
  GridDesk d;
  d.load(gridBlock(4, 4,
                   {{0, 0, "Dly1", kActive},
                    {3, 3, "Rev1", kAvailable | input(3)},
                    {2, 3, "Flt1", kAvailable},
                    {1, 3, "Zzz1", kAvailable},
                    {0, 3, "Flt1", kAvailable}}));
  d.viewMan->menuChoices.push_back(0);
  d.g->mouseDown(d.centre(1, 0), 0);
  ASSERT_EQ(d.viewMan->shownMenus.size(), 1u);
  std::vector<std::string> items;
  for (std::size_t i = 1; i < d.viewMan->shownMenus[0].size(); ++i)
    items.push_back(d.viewMan->shownMenus[0][i].text);
  // Ascending module id (Rev1 before Flt1), once per module, unknown modules left out.
  EXPECT_EQ(items, (std::vector<std::string>{"Rev1", "Flt1"}));
  d.viewMan->menuChoices.push_back(1);
  d.g->mouseDown(d.centre(1, 0), 0);
  EXPECT_EQ(d.sent(), gridBlock(4, 4,
                                {{0, 0, "Dly1", kActive},
                                 {1, 0, "Rev1", kActive | input(1)},
                                 {2, 3, "Flt1", kAvailable},
                                 {1, 3, "Zzz1", kAvailable},
                                 {0, 3, "Flt1", kAvailable}}));
  EXPECT_TRUE(d.unitShown("Rev1"));
  EXPECT_STREQ(d.g->selectedModule(), "Rev1");
}

TEST(Grid, TheCellMenuSetsInputsSideChainsAndRemoves) {
  struct Case {
    const char* choose;
    std::uint32_t flags;  // afterwards
  } const cases[] = {
      {"Input 3", kActive | kSide | input(2)},
      {"same", kActive | kSide | kSame | input(1)},
      {"SideChain 4", kActive | kSide | input(0) | (0x4000u << 3)},
      {"active", kSide | input(0)},
      {"remove", kAvailable | kSide | input(0)},
  };
  for (const Case& c : cases) {
    GridDesk d;
    d.load(gridBlock(4, 4, {{1, 2, "Chr1", kActive | kSide | kSame | input(0)}}));
    d.load(gridBlock(4, 4, {{1, 2, "Chr1", kActive | kSide | input(0)}}));
    d.viewMan->menuChoices.push_back(0);
    d.g->mouseDown(d.centre(1, 2), 2);
    ASSERT_EQ(d.viewMan->shownMenus.size(), 1u);
    const auto& menu = d.viewMan->shownMenus[0];
    EXPECT_TRUE(menu[std::size_t(d.viewMan->itemIndex("Input 1"))].flags &
                AM_ViewMenuItem::kChecked);
    ASSERT_NE(d.viewMan->itemIndex("SideChain 1"), 0);
    d.viewMan->menuChoices.push_back(d.viewMan->itemIndex(c.choose));
    d.g->mouseDown(d.centre(1, 2), 2);
    EXPECT_EQ(d.sent(), gridBlock(4, 4, {{1, 2, "Chr1", c.flags}})) << c.choose;
  }
  // A fixed module offers no "remove"; one without side chains no "SideChain" items.
  GridDesk d;
  d.load(gridBlock(4, 4, {{0, 0, "Dly1", kFixed | kActive}}));
  d.viewMan->menuChoices.push_back(0);
  d.g->mouseDown(d.centre(0, 0), 2);
  EXPECT_EQ(d.viewMan->itemIndex("remove"), 0);
  EXPECT_EQ(d.viewMan->itemIndex("SideChain 1"), 0);
  EXPECT_NE(d.viewMan->itemIndex("Input 4"), 0);
}

TEST(Grid, AttachPaneListsTheContainersWithLayers) {
  GridDesk d;
  const std::string panes =
      "CONTROL type='Pane' name='Tabs' bounds='0 170 100 100' parent='root'\n"
      "PROPERTY control='Tabs' name='layer' id='0' value='A'\n"
      "PROPERTY control='Tabs' name='layer' id='1' value='B'\n"
      "CONTROL type='Pane' name='Plain' bounds='120 170 100 100' parent='root'\n";
  d.viewMan->parseSetup(panes.c_str(), std::int32_t(panes.size()), false);
  // The texts of the "Attach Pane" submenu, "*" after a checked one; its first item's data.
  auto attachPane = [&](std::uint64_t& first) {
    d.g->buildEditMenu({10, 10}, true);
    const std::vector<AM_ViewMenuItem>& menu = d.viewMan->shownMenus.back();
    const std::vector<AM_ViewMenuItem> panes =
        menu_test::entries(menu, menu_test::submenuNumber(menu, "Attach Pane"));
    if (!panes.empty()) first = panes.front().dataA;
    return menu_test::markedTexts(panes);
  };
  // Containers with more than one layer answer: the rack (four units) and "Tabs", not "Plain"
  // and not the rack's one-layer panes.
  std::uint64_t first = 0;
  EXPECT_EQ(attachPane(first), (std::vector<std::string>{"FxRack", "Tabs"}));
  // Chosen, "Tabs" becomes the grid's pane, checked in the next menu and in its lines.
  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("Tabs"));
  attachPane(first);
  EXPECT_EQ(attachPane(first), (std::vector<std::string>{"FxRack", "Tabs*"}));
  std::string lines;
  d.g->outputProperties(&lines);
  EXPECT_NE(lines.find("name='clientPane' id='1' value='Tabs'"), std::string::npos) << lines;
  EXPECT_EQ(first, std::uint64_t(reinterpret_cast<std::uintptr_t>(d.find("FxRack"))));
  // A deleted container (disposed) answers no more.
  d.find("Tabs")->setDisposed(true, false);
  EXPECT_EQ(attachPane(first), (std::vector<std::string>{"FxRack"}));
  d.find("Tabs")->setDisposed(false, false);
}

TEST(Grid, DisplayedNamesAndClientLines) {
  GridDesk d;
  d.load(gridBlock(
      4, 4,
      {{0, 0, "Dly1", kNoOne}, {1, 0, "Dly2", kNoOne}, {2, 0, "Rev1", 0}, {3, 0, "1", kNoOne}}));
  EXPECT_EQ(d.g->displayName(0, 0), "Dly");
  EXPECT_EQ(d.g->displayName(1, 0), "Dly2");
  EXPECT_EQ(d.g->displayName(2, 0), "Rev1");
  EXPECT_EQ(d.g->displayName(3, 0), "");
  std::string lines;
  d.g->outputProperties(&lines);
  EXPECT_NE(lines.find("PROPERTY control='G' name='clientRack' id='1' value='FxRack'"),
            std::string::npos);
  EXPECT_EQ(lines.find("clientPane"), std::string::npos);
  trx_test::LogCapture log;
  d.g->setProperty("clientPane", 1, "Nowhere");
  EXPECT_TRUE(log.contains("WOOOPS... G wants clientpane Nowhere, but it doesn't exist..."));
  // The rack goes: the grid forgets it and keeps working.
  d.rack->unlinkFromTree();
  delete d.rack;
  EXPECT_EQ(d.g->clientRack(), nullptr);
  d.load(gridBlock(4, 4, {{0, 0, "Dly1", kActive}}));
  d.g->mouseDown(d.centre(0, 0), 8);
  d.viewMan->redrawAll();
}

TEST(Grid, HostileBlocksStayInsideTheCells) {
  struct Case {
    const char* what;
    std::uint32_t parameterBytes;
    std::string block;
    int columns, rows;
    const char* name00;
  } const cases[] = {
      {"counts beyond", 780, gridBlock(9, 40, {{0, 0, "Dly1", kActive}}), 4, 16, "Dly1"},
      {"negative counts", 780, gridBlock(0xFFFFFFFF, 0x80000000, {{0, 0, "A", 0}}), 1, 1, "A"},
      {"no NUL", 780, gridBlock(4, 4, {{0, 0, "ABCDEFGH", kActive}}), 4, 4, "ABCDEFG"},
      {"2,000 bytes", 2000, gridBlock(2, 3, {{0, 0, "Rev1", kActive}}, 2000), 2, 3, "Rev1"},
      {"short", 40, gridBlock(3, 2, {{0, 0, "Rev1", kActive}, {3, 15, "Flt1", kActive}}, 40), 3, 2,
       "Rev1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridDesk d(c.parameterBytes);
    d.load(c.block);
    EXPECT_EQ(d.g->columns(), c.columns);
    EXPECT_EQ(d.g->rows(), c.rows);
    EXPECT_STREQ(d.g->block().cells[0].name, c.name00);
    EXPECT_EQ(d.g->block().cells[63].name[0], 0);  // nothing beyond the block's bytes
    // Every path over the cells runs clean on what was taken.
    d.viewMan->redrawAll();
    for (int x = -10; x < 220; x += 37)
      for (int y = -10; y < 180; y += 29) {
        d.viewMan->menuChoices.push_back(0);
        d.g->mouseDown(AM_Point{float(x), float(y)}, 0);
        d.g->mouseDrag(AM_Point{float(x + 60), float(y + 50)}, 0);
        d.g->mouseUp(AM_Point{float(x + 60), float(y + 50)}, 0);
      }
  }
  // Another magic changes nothing.
  GridDesk d;
  d.load(gridBlock(4, 4, {{0, 0, "Dly1", kActive}}));
  trx_test::LogCapture log;
  d.load(gridBlock(1, 1, {{0, 0, "Rev1", kActive}}, 780, 0x44495247));
  EXPECT_TRUE(
      log.contains("AM_View_Grid::setParameterValue encountered non-Grid parameter "
                   "structure"));
  EXPECT_STREQ(d.g->block().cells[0].name, "Dly1");
  EXPECT_EQ(d.g->columns(), 4);
  EXPECT_TRUE(d.unitShown("Dly1"));
}

}  // namespace
}  // namespace grid_test_cpp
