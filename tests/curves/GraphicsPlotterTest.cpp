// The scene plotter: entries placed by the block over the background, the entries it skips
// (empty slots, slots outside 0..19, counts above 16, non-finite placements), and the changed
// flag taken back on the next tick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_GraphicsPlotter.h"
#include "InputTestSupport.h"

namespace graphics_plotter_test_cpp {
namespace {

namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

struct SceneIndex {
  std::int32_t scene = -1;
};

// A 100 x 100 plotter "P" at the origin over a black background; slot 0 holds a red square of
// 10 x 10, slot 19 a blue one of 20 x 20, the other slots are empty.
struct SceneDesk : SceneIndex, trx_test::EditorBench<input_test::RecordingViewMan> {
  AM_View_GraphicsPlotter* p = nullptr;

  SceneDesk()
      : EditorBench({.width = 100,
                     .height = 100,
                     .product = "SceneDesk",
                     .module = "Orb",
                     .registerTypes = &registerTypes,
                     .build = [this](view_test::TestProvider& pr, std::int32_t m) {
                       scene = pr.addParameter(m, "Scn", "Scene", k_chunk, 0, 336, 0);
                     }}) {
    editRoot->setEditable(false);
    const std::string text =
        "COLOUR name='black' rgba='000000ff'\n"
        "COLOUR name='red' rgba='ff0000ff'\n"
        "COLOUR name='blue' rgba='0000ffff'\n"
        "GRAPHIC name='Red' path='1' type='rounded rect'\n"
        "GR_PROPERTY graphic='Red' name='width' id='0' value='10'\n"
        "GR_PROPERTY graphic='Red' name='height' id='0' value='10'\n"
        "GR_PROPERTY graphic='Red' name='colour' id='0' value='red'\n"
        "GR_PROPERTY graphic='Red' name='colour' id='1' value='red'\n"
        "GRAPHIC name='Blue' path='1' type='rounded rect'\n"
        "GR_PROPERTY graphic='Blue' name='width' id='0' value='20'\n"
        "GR_PROPERTY graphic='Blue' name='height' id='0' value='20'\n"
        "GR_PROPERTY graphic='Blue' name='colour' id='0' value='blue'\n"
        "GR_PROPERTY graphic='Blue' name='colour' id='1' value='blue'\n"
        "CONTROL type='GraphicsScene' name='P' bounds='0 0 100 100' parent='root'\n"
        "PROPERTY control='P' name='colours' id='0' value='black'\n"
        "PROPERTY control='P' name='graphics' id='0' value='Red'\n"
        "PROPERTY control='P' name='graphics' id='19' value='Blue'\n"
        "PARAMETER control='P' port='Scene' module='Orb' parameter='Scn'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    p = dynamic_cast<AM_View_GraphicsPlotter*>(find("P"));
  }
  unsigned char* block() { return static_cast<unsigned char*>(provider.valuePointer(scene)); }
  void entry(int i, float x, float y, std::int32_t slot, float opacity = 1.0f, float scale = 1.0f) {
    const float fields[] = {x, y};
    std::memcpy(block() + 20 * i, fields, 8);
    std::memcpy(block() + 20 * i + 8, &slot, 4);
    std::memcpy(block() + 20 * i + 12, &opacity, 4);
    std::memcpy(block() + 20 * i + 16, &scale, 4);
  }
  void count(std::uint64_t n) { std::memcpy(block() + 320, &n, 8); }
  // The screen's pixel as 0xRRGGBB.
  std::uint32_t pixel(int x, int y) {
    const std::uint8_t* b = screen.buffer() + (std::size_t(y) * screen.stride() + x) * 4;
    return std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
  }
  void paint() {
    screen.clear();
    screen.setClip({0, 0, 100, 100});
    p->draw(&screen);
  }
};

}  // namespace

TEST(GraphicsPlotter, EntriesArePlacedByTheirCentresAndScales) {
  SceneDesk desk;
  ASSERT_NE(desk.p, nullptr);
  desk.paint();
  EXPECT_EQ(desk.p->entriesDrawn(), 0);  // count 0: only the background
  for (int y = 0; y < 100; y += 7)
    for (int x = 0; x < 100; x += 7) ASSERT_EQ(desk.pixel(x, y), 0x000000u) << x << "," << y;
  desk.entry(0, 0.25f, 0.25f, 0);              // red 10 x 10 around (25, 25)
  desk.entry(1, 0.75f, 0.5f, 19, 1.0f, 0.5f);  // blue at half size around (75, 50)
  desk.count(2);
  desk.paint();
  EXPECT_EQ(desk.p->entriesDrawn(), 2);
  EXPECT_EQ(desk.pixel(25, 25), 0xFF0000u);
  EXPECT_EQ(desk.pixel(23, 27), 0xFF0000u);
  EXPECT_EQ(desk.pixel(32, 25), 0x000000u);
  EXPECT_EQ(desk.pixel(75, 50), 0x0000FFu);
  EXPECT_EQ(desk.pixel(75, 57), 0x000000u);
}

TEST(GraphicsPlotter, EntriesItCannotPlaceAreSkippedAndAtMost16Drawn) {
  SceneDesk desk;
  ASSERT_NE(desk.p, nullptr);
  struct Case {
    std::int32_t slot;
    float x, scale;
    int drawn;
  } cases[] = {
      {0, 0.5f, 1.0f, 1},      // a placeable entry
      {5, 0.5f, 1.0f, 0},      // an empty slot
      {20, 0.5f, 1.0f, 0},     // past the 20 slots
      {-1, 0.5f, 1.0f, 0},     // before them
      {0, NAN, 1.0f, 0},       // no position
      {0, 0.5f, INFINITY, 0},  // no size
      {0, 0.5f, 1e30f, 0},     // a size no picture has
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.slot) + " " + std::to_string(c.x) + " " +
                 std::to_string(c.scale));
    desk.entry(0, c.x, 0.5f, c.slot, 1.0f, c.scale);
    desk.count(1);
    desk.paint();
    EXPECT_EQ(desk.p->entriesDrawn(), c.drawn);
  }
  // 16 entries with a count of 2^40 (the block has room for 16).
  for (int i = 0; i < 16; ++i) desk.entry(i, 0.05f + 0.06f * float(i), 0.5f, 0, 1.0f, 0.2f);
  desk.count(std::uint64_t(1) << 40);
  desk.paint();
  EXPECT_EQ(desk.p->entriesDrawn(), 16);
}

TEST(GraphicsPlotter, TheChangedFlagIsTakenBackOnTheNextTick) {
  SceneDesk desk;
  ASSERT_NE(desk.p, nullptr);
  AM_Rect dirty;
  desk.viewMan->takeInvalidRegion(dirty);
  // Set while no editor looked (the engine's writer), cleared by the first tick.
  desk.block()[328] = 1;
  desk.p->timer();
  EXPECT_EQ(desk.block()[328], 0);
  ASSERT_TRUE(desk.viewMan->takeInvalidRegion(dirty));
  EXPECT_GE(dirty.width, 100.0f);
  // Unchanged: no redraw.
  desk.p->timer();
  EXPECT_FALSE(desk.viewMan->takeInvalidRegion(dirty));
}

}  // namespace
}  // namespace graphics_plotter_test_cpp
