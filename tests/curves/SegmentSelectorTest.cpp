// The segment selector grid: row values from the engine (hostile ones too), the paint drag with
// what it sends and its undo step, the row buttons, the soft fade of the playing cells, and the
// "2x2" layout with its pinch, and circles kept inside the border.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_MemoryContext.h"
#include "AM_StandardControls.h"
#include "AM_View_SegmentSelector.h"
#include "InputTestSupport.h"

namespace segment_selector_test_cpp {
namespace {

namespace {

using Grid = AM_View_SegmentSelector;

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

// Filled by the bench's builder, so a base declared before the bench.
struct GridIndex {
  std::int32_t rows[4] = {-1, -1, -1, -1};
  std::int32_t meters[4] = {-1, -1, -1, -1};
  std::int32_t buttons[4] = {-1, -1, -1, -1};
};

// A 256 x 64 grid "G" at the origin bound to the rows "RowA" .. "RowD" and the meters "PlayA" ..
// "PlayD", with four stand-in row buttons "B1" .. "B4" bound to parameters of their own and
// followed by the listener ports. In "2x2" slots are 16 x 32: row 0's cell c at x 32 c, row 1's
// at 32 c + 16 (both y 0), rows 2 and 3 the same at y 32. In "rows" slots are 32 x 16.
struct GridDesk : GridIndex, trx_test::EditorBench<input_test::RecordingViewMan> {
  Grid* g = nullptr;

  explicit GridDesk(const std::string& properties = "")
      : EditorBench(
            {.width = 400,
             .height = 100,
             .product = "GridDesk",
             .module = "Seg",
             .registerTypes = &registerTypes,
             .build = [this](view_test::TestProvider& provider, std::int32_t m) {
               const char* letters = "ABCD";
               for (int r = 0; r < 4; ++r) {
                 const std::string row = std::string("Row") + letters[r];
                 const std::string play = std::string("Play") + letters[r];
                 const std::string button = "Btn" + std::to_string(r + 1);
                 rows[r] = provider.addParameter(m, row.c_str(), row.c_str(), k_int, 0, 255, 0);
                 meters[r] = provider.addParameter(m, play.c_str(), play.c_str(), k_meter, 0, 8, 0);
                 buttons[r] =
                     provider.addParameter(m, button.c_str(), button.c_str(), k_int, 0, 1, 0);
               }
             }}) {
    editRoot->setEditable(false);
    std::string text =
        "CONTROL type='SegmentSelector' name='G' bounds='0 0 256 64' parent='root'\n";
    const char* letters = "ABCD";
    for (int r = 0; r < 4; ++r) {
      const std::string b = "B" + std::to_string(r + 1);
      text += std::string("PARAMETER control='G' port='Select ") + letters[r] +
              "' module='Seg' parameter='Row" + letters[r] + "'\n";
      text += std::string("PARAMETER control='G' port='Meter ") + letters[r] +
              "' module='Seg' parameter='Play" + letters[r] + "'\n";
      text += "CONTROL type='Button On-Off' name='" + b + "' bounds='" +
              std::to_string(270 + 12 * r) + " 0 10 10' parent='root'\n";
      text += "PARAMETER control='" + b + "' port='Value' module='Seg' parameter='Btn" +
              std::to_string(r + 1) + "'\n";
      text += "LISTENER control='G' port='Row " + std::to_string(r + 1) + "' listento='" + b +
              "' extport='Value'\n";
    }
    text += properties;
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    g = dynamic_cast<Grid*>(find("G"));
    if (g) g->setFlags(g->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  // The engine sets a row or a meter; the editor hears the row at once, the meter on its tick.
  void set(std::int32_t index, float value) {
    provider.value(index) = value;
    viewInterface.extern_setParameter(index, provider.valuePointer(index), false);
  }
  std::string cells(int row) const {
    std::string out;
    for (int c = 0; c < 8; ++c) out += g->cell(row, c) ? '1' : '0';
    return out;
  }
  std::string lit() {
    std::string out;
    for (int r = 0; r < 4; ++r)
      out += find(("B" + std::to_string(r + 1)).c_str())->getValue(0) != 0.0f ? '1' : '0';
    return out;
  }
  // A user's change of a bound button (heard twice: its parameter's echo and its own value),
  // then the editor's timer step.
  void pressButton(int row, float value) {
    find(("B" + std::to_string(row + 1)).c_str())->setValue(0, &value);
    viewMan->onTimer();
  }
  std::vector<float> sentTo(std::int32_t index) const {
    std::vector<float> out;
    for (const auto& [i, v] : viewInterface.sent)
      if (i == index) out.push_back(v);
    return out;
  }
  static AM_Point cellCentre(int row, int column) {
    return {float(32 * column + 16 * (row & 1) + 8), float(32 * (row / 2) + 16)};
  }
};

}  // namespace

TEST(SegmentSelector, ARowValueLightsItsLowEightBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    const char* cells;
  } cases[] = {{5, "10100000"},   {255, "11111111"}, {255.6f, "00000000"}, {128.4f, "00000001"},
               {nan, "00000000"}, {inf, "00000000"}, {1e30f, "00000000"},  {6.5f, "11100000"}};
  GridDesk desk;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    desk.set(desk.rows[1], c.value);
    EXPECT_EQ(desk.cells(1), c.cells);
    EXPECT_EQ(desk.cells(0), "00000000");
  }
}

TEST(SegmentSelector, APaintDragSwitchesEveryTouchedCellAndSendsEachChange) {
  GridDesk desk;
  desk.set(desk.rows[0], 255);
  // Pressing an on cell paints off: cells 1 .. 4 of row 0, each change sent at once.
  desk.viewMan->handleMouseDown(GridDesk::cellCentre(0, 1), 0);
  for (int c : {2, 2, 3, 4}) desk.viewMan->handleMouseDrag(GridDesk::cellCentre(0, c));
  // A drag over row 1's slots of the same half touches row 1, which has nothing to switch off.
  desk.viewMan->handleMouseDrag(GridDesk::cellCentre(1, 4));
  desk.viewMan->handleMouseUp(GridDesk::cellCentre(1, 4));
  EXPECT_EQ(desk.cells(0), "10000111");
  EXPECT_EQ(desk.sentTo(desk.rows[0]), (std::vector<float>{253, 249, 241, 225}));
  EXPECT_TRUE(desk.sentTo(desk.rows[1]).empty());
  // The gesture is one undo step.
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.provider.value(desk.rows[0]), 255.0f);
  EXPECT_EQ(desk.cells(0), "11111111");
  EXPECT_FALSE(desk.viewMan->undo());
  // Pressing an off cell paints on; a press outside every cell is taken and changes nothing.
  desk.viewMan->handleMouseDown(GridDesk::cellCentre(3, 7), 0);
  desk.viewMan->handleMouseUp(GridDesk::cellCentre(3, 7));
  EXPECT_EQ(desk.cells(3), "00000001");
  desk.viewMan->handleMouseDown({300, 90}, 0);
  desk.viewMan->handleMouseUp({300, 90});
  EXPECT_EQ(desk.cells(3), "00000001");
}

TEST(SegmentSelector, TheRowButtonsChooseTheEditedRowAndLightToMatch) {
  GridDesk desk;
  EXPECT_TRUE(desk.g->allRows());
  // Switching on row 3's button edits row 2 only: any cell of column 3 toggles row 2's.
  desk.pressButton(2, 1);
  EXPECT_FALSE(desk.g->allRows());
  EXPECT_EQ(desk.g->selectedRow(), 2);
  EXPECT_EQ(desk.lit(), "0010");
  for (int row : {0, 1, 3}) {
    desk.viewMan->handleMouseDown(GridDesk::cellCentre(row, 3), 0);
    desk.viewMan->handleMouseUp(GridDesk::cellCentre(row, 3));
  }
  EXPECT_EQ(desk.cells(2), "00010000");
  EXPECT_EQ(desk.cells(0), "00000000");
  EXPECT_EQ(desk.provider.value(desk.rows[2]), 8.0f);
  // Switching off another row's button selects that row; switching off the selected row's
  // button lights all four again.
  desk.pressButton(0, 0);
  EXPECT_EQ(desk.g->selectedRow(), 0);
  EXPECT_EQ(desk.lit(), "1000");
  desk.pressButton(0, 0);
  EXPECT_TRUE(desk.g->allRows());
  EXPECT_EQ(desk.lit(), "1111");
}

TEST(SegmentSelector, APlayingCellLightsAtOnceAndFadesToItsRestingBrightness) {
  GridDesk desk;
  desk.set(desk.rows[0], 8);  // cell 3 on
  desk.set(desk.meters[0], 3);
  desk.g->timer();
  EXPECT_EQ(desk.g->playingCell(0), 3);
  EXPECT_EQ(desk.g->brightness(0, 3), 1.0f);
  EXPECT_EQ(desk.g->brightness(0, 2), 0.1f);
  desk.set(desk.meters[0], 4.4f);
  const float expected[] = {0.9f, 0.8f, 0.7f, 0.7f};
  for (float e : expected) {
    desk.g->timer();
    EXPECT_NEAR(desk.g->brightness(0, 3), e, 1e-6f);
    EXPECT_EQ(desk.g->brightness(0, 4), 1.0f);
  }
  EXPECT_EQ(desk.g->brightness(0, 3), 0.7f);
  EXPECT_FALSE(desk.g->fadeStep());
  // A meter value that is no cell plays none.
  desk.set(desk.meters[0], std::numeric_limits<float>::quiet_NaN());
  desk.g->timer();
  EXPECT_EQ(desk.g->playingCell(0), -1);
  // Without fading nothing moves.
  GridDesk still("PROPERTY control='G' name='soft fade' id='0' value='0'\n");
  still.set(still.meters[0], 2);
  still.g->timer();
  EXPECT_FALSE(still.g->fadeStep());
  EXPECT_EQ(still.g->brightness(0, 2), 0.1f);
}

TEST(SegmentSelector, TheLayoutsPlaceTheCellsAndPinchXMovesTheRowsTogether) {
  {
    GridDesk desk;  // "2x2"
    const AM_Rect r0 = desk.g->cellRect(2, 0, false), r1 = desk.g->cellRect(2, 1, false);
    const AM_Rect r3 = desk.g->cellRect(2, 3, false);
    EXPECT_EQ(r0.x, 64.0f);
    EXPECT_EQ(r1.x, 80.0f);
    EXPECT_EQ(r3.y, 32.0f);
    EXPECT_EQ(r0.width, 16.0f);
    EXPECT_EQ(r0.height, 32.0f);
  }
  {
    GridDesk desk("PROPERTY control='G' name='pinch X' id='0' value='10'\n");
    const AM_Rect a = desk.g->cellRect(0, 0, true), b = desk.g->cellRect(0, 1, true);
    EXPECT_FLOAT_EQ(a.width, 14.4f);
    EXPECT_FLOAT_EQ(a.x, 0.8f);
    EXPECT_FLOAT_EQ(b.x, 15.2f);
    // The hit test keeps the bare slots.
    EXPECT_EQ(desk.g->cellRect(0, 1, false).x, 16.0f);
  }
  {
    GridDesk desk(
        "PROPERTY control='G' name='layout' id='0' value='rows'\n"
        "PROPERTY control='G' name='pinch Y' id='0' value='25'\n");
    EXPECT_EQ(desk.g->cellRect(7, 3, false).x, 224.0f);
    EXPECT_EQ(desk.g->cellRect(7, 3, false).y, 48.0f);
    // A positive "pinch Y" shrinks the drawn grid toward the middle.
    EXPECT_FLOAT_EQ(desk.g->cellRect(0, 0, true).y, 8.0f);
    EXPECT_FLOAT_EQ(desk.g->cellRect(0, 0, true).height, 12.0f);
  }
}

TEST(SegmentSelector, CirclesThatFillTheirSlotsStayInsideTheBorder) {
  // Circles as wide as their slots (the handle width's 100 %), every cell on: the first and the
  // last column of circles meet the left and right edges, where the border is drawn.
  GridDesk desk(
      "COLOUR name='gBack' rgba='101010ff'\n"
      "COLOUR name='gEdge' rgba='808080ff'\n"
      "COLOUR name='gCell' rgba='ff4040ff'\n"
      "PROPERTY control='G' name='colours' id='0' value='gBack'\n"
      "PROPERTY control='G' name='colours' id='1' value='gEdge'\n"
      "PROPERTY control='G' name='colours' id='3' value='gCell'\n"
      "PROPERTY control='G' name='colours' id='4' value='gCell'\n"
      "PROPERTY control='G' name='colours' id='5' value='gCell'\n"
      "PROPERTY control='G' name='colours' id='6' value='gCell'\n"
      "PROPERTY control='G' name='handle shape' id='0' value='circle'\n");
  ASSERT_NE(desk.g, nullptr);
  for (int r = 0; r < 4; ++r) desk.set(desk.rows[r], 255);
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    SCOPED_TRACE(scale);
    const int w = int(256 * scale), h = int(64 * scale);
    AM_MemoryContext c(w, h);
    c.setScale(scale, 0, 0);
    c.setClip({0, 0, 256, 64});
    desk.g->draw(&c);
    const auto pixel = [&c](int x, int y) {
      std::uint32_t v = 0;
      std::memcpy(&v, c.buffer() + (std::size_t(y) * std::size_t(c.stride()) + std::size_t(x)) * 4,
                  4);
      return v;
    };
    // Between the circle rows (y 32) the edge columns hold the border alone; so must every row
    // away from the corners.
    const int middle = h / 2;
    for (const int x : {0, w - 1}) {
      const std::uint32_t border = pixel(x, middle);
      for (int y = int(2 * scale); y < h - int(2 * scale); ++y)
        ASSERT_EQ(pixel(x, y), border) << "x " << x << " y " << y;
    }
    // The circles are drawn: the first one's centre has the cell colour, not the background.
    EXPECT_NE(pixel(int(8 * scale), int(16 * scale)), pixel(int(8 * scale), middle));
  }
}

}  // namespace
}  // namespace segment_selector_test_cpp
