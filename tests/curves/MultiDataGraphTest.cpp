// The multi data graph: the axes (render configuration, the block's own, the 0..1 default;
// linear, logarithmic, zero spans), which curve records are drawn, hostile offsets, strides and
// counts checked before reading, the frame number that keeps a decaying image, and the tint of
// its afterglow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_CurveControls.h"
#include "AM_MemoryContext.h"
#include "AM_StandardControls.h"
#include "AM_View_MultiDataGraph.h"
#include "InputTestSupport.h"

namespace multi_data_graph_test_cpp {
namespace {

namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

struct PlotIndices {
  std::int32_t data = -1, config = -1;
};

constexpr std::int32_t kDataBytes = 4096;

// Writes little-endian fields into a growing byte block.
struct Block {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(kDataBytes, 0);
  template <class T>
  Block& put(std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return *this;
  }
  // The header: count records from first, stride apart.
  Block& header(std::uint32_t count, std::int64_t first, std::int64_t stride) {
    return put(8, count).put(16, first).put(24, stride);
  }
  // A record at that offset with points right after it (offset 40 from the record).
  Block& record(std::size_t at, std::uint32_t points, bool shown, std::int32_t colour,
                std::int32_t mode, std::int64_t pointsOffset = 40) {
    return put(at + 8, pointsOffset)
        .put(at + 20, points)
        .put(at + 24, std::uint8_t(shown))
        .put(at + 28, colour)
        .put(at + 32, mode);
  }
  Block& point(std::size_t at, float x, float y) { return put(at, x).put(at + 4, y); }
};

// A 204 x 104 plot "M" at the origin (plot area 2..202 across, 102 down to 2), its two graph
// colours and a "Blur" colour set; the configuration port connected on request.
struct PlotDesk : PlotIndices, trx_test::EditorBench<input_test::RecordingViewMan> {
  AM_View_MultiDataGraph* m = nullptr;

  explicit PlotDesk(bool withConfig = false)
      : EditorBench({.product = "PlotDesk",
                     .module = "Ana",
                     .registerTypes = &registerTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t module) {
                       data =
                           p.addParameter(module, "Dat", "Render Data", k_chunk, 0, kDataBytes, 0);
                       config = p.addParameter(module, "Cfg", "Render Config", k_chunk, 0, 24, 0);
                     }}) {
    editRoot->setEditable(false);
    std::string text =
        "COLOUR name='c0' rgba='ff0000ff'\nCOLOUR name='c1' rgba='00ff00ff'\n"
        "COLOUR name='fade' rgba='ffffffc0'\n"
        "CONTROL type='MultiDataGraph' name='M' bounds='0 0 204 104' parent='root'\n"
        "PROPERTY control='M' name='colours' id='0' value='c0'\n"
        "PROPERTY control='M' name='colours' id='1' value='c1'\n"
        "PROPERTY control='M' name='colours' id='14' value='fade'\n"
        "PARAMETER control='M' port='RenderData' module='Ana' parameter='Dat'\n";
    if (withConfig)
      text += "PARAMETER control='M' port='RenderConfig' module='Ana' parameter='Cfg'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    m = dynamic_cast<AM_View_MultiDataGraph*>(find("M"));
  }
  void load(const Block& block) {
    provider.setChunk(data, reinterpret_cast<const char*>(block.bytes.data()));
  }
  void configure(float x0, float x1, float y0, float y1, std::int32_t logX, std::int32_t logY) {
    char bytes[24];
    const float ranges[] = {x0, x1, y0, y1};
    std::memcpy(bytes, ranges, 16);
    std::memcpy(bytes + 16, &logX, 4);
    std::memcpy(bytes + 20, &logY, 4);
    provider.setChunk(config, bytes);
  }
  std::vector<AM_Point> points(const Block& block, std::size_t record = 100) {
    std::vector<AM_Point> out;
    const std::int32_t n =
        m->computeCurvePoints(block.bytes.data(), block.bytes.size(), record, out);
    out.resize(std::size_t(std::max(n, 0)));
    return out;
  }
  // The sum of every byte of the offscreen image.
  std::uint64_t imageSum() {
    AM_Context* image = m->offscreen();
    if (!image || !image->buffer()) return 0;
    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i < image->stride() * image->height() * 4; ++i)
      sum += image->buffer()[i];
    return sum;
  }
};

// One shown curve at record 100 through (x0, y0) and (x1, y1).
Block twoPoints(float x0, float y0, float x1, float y1) {
  Block b;
  b.header(1, 100, 64).record(100, 2, true, 0, 0).point(140, x0, y0).point(148, x1, y1);
  return b;
}

}  // namespace

TEST(MultiDataGraph, AxesMapDataUnitsOntoThePlotArea) {
  struct Case {
    const char* what;
    float x0, x1, y0, y1;
    std::int32_t logX, logY;
    AM_Point a, b;    // the data points
    AM_Point pa, pb;  // where they land
  } cases[] = {
      {"log x 20..20000", 20, 20000, 0, 1, 1, 0, {20, 0}, {20000, 1}, {2, 102}, {202, 2}},
      {"log x at 2 kHz",
       20,
       20000,
       0,
       1,
       1,
       0,
       {2000, 0.5f},
       {200, 0.25f},
       {135.333f, 52},
       {68.667f, 77}},
      {"linear", -1, 1, -10, 10, 0, 0, {-1, -10}, {0, 5}, {2, 102}, {102, 27}},
      {"log y with a zero end", 0, 1, 0, 100, 0, 1, {0, 0}, {1, 100}, {2, 102}, {202, 2}},
  };
  PlotDesk desk(true);
  ASSERT_NE(desk.m, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk.configure(c.x0, c.x1, c.y0, c.y1, c.logX, c.logY);
    const auto p = desk.points(twoPoints(c.a.x, c.a.y, c.b.x, c.b.y));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].x, c.pa.x, 1e-3f);
    EXPECT_NEAR(p[0].y, c.pa.y, 1e-3f);
    EXPECT_NEAR(p[1].x, c.pb.x, 1e-3f);
    EXPECT_NEAR(p[1].y, c.pb.y, 1e-3f);
  }
  // A zero linear span draws nothing instead of dividing by zero; so does one that is no number.
  for (const auto& [x0, x1] : {std::pair{5.0f, 5.0f}, std::pair{0.0f, NAN}}) {
    desk.configure(x0, x1, 0, 1, 0, 0);
    EXPECT_TRUE(desk.points(twoPoints(1, 0, 2, 1)).empty());
  }
}

TEST(MultiDataGraph, WithoutAConfigurationTheBlocksOwnAxesOrZeroToOneApply) {
  PlotDesk desk;
  ASSERT_NE(desk.m, nullptr);
  Block b = twoPoints(0.5f, 0.5f, 30.0f, 0.0f);
  auto p = desk.points(b);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_FLOAT_EQ(p[0].x, 102.0f);  // 0..1
  EXPECT_FLOAT_EQ(p[0].y, 52.0f);
  // The block's axes, once its byte says so.
  b.put(32, 0.0f).put(36, 40.0f).put(40, 0.0f).put(44, 1.0f).put(56, std::uint8_t(1));
  p = desk.points(b);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_FLOAT_EQ(p[1].x, 152.0f);
}

TEST(MultiDataGraph, OnlyShownCurvesWithAColourAndAKnownModeAreDrawn) {
  PlotDesk desk;
  ASSERT_NE(desk.m, nullptr);
  struct Case {
    const char* what;
    bool firstShown;
    std::int32_t colour, mode;
    std::int32_t drawn;
  } cases[] = {
      {"only the second shown", false, 1, 0, 1},
      {"both shown", true, 1, 2, 2},
      {"colour index 11", true, 11, 0, 1},
      {"an empty colour slot", true, 5, 0, 1},
      {"draw mode 7", true, 0, 7, 1},
      {"lines from below and from the left", true, 0, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Block b;
    b.header(2, 100, 64)
        .record(100, 2, c.firstShown, c.colour, c.mode)
        .point(140, 0.1f, 0.1f)
        .point(148, 0.9f, 0.9f)
        .record(164, 2, true, 0, c.mode == 3 ? 4 : 1)
        .point(204, 0.1f, 0.9f)
        .point(212, 0.9f, 0.1f)
        .put(60, std::uint8_t(0));
    desk.load(b);
    desk.m->renderFrame();
    EXPECT_EQ(desk.m->curvesDrawn(), c.drawn);
  }
}

TEST(MultiDataGraph, OffsetsStridesAndCountsAreCheckedBeforeReading) {
  PlotDesk desk;
  ASSERT_NE(desk.m, nullptr);
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* what;
    std::uint32_t count;
    std::int64_t first, stride, pointsOffset;
    std::uint32_t points;
    std::int32_t drawn;
  } cases[] = {
      {"a sound block", 1, 100, 64, 40, 2, 1},
      {"first record near 2^63", 1, big - 8, 64, 40, 2, 0},
      {"a negative first record", 1, -64, 64, 40, 2, 0},
      {"a stride that overflows", 3, 100, big / 2, 40, 2, 1},
      {"a record past the end", 1, kDataBytes - 20, 64, 40, 2, 0},
      {"points near 2^63 away", 1, 100, 64, big - 50, 2, 0},
      {"points before the block", 1, 100, 64, -1000, 2, 0},
      {"2^32 - 1 points", 1, 100, 64, 40, 0xFFFFFFFFu, 1},
      // Every record the same: the first 4096 are read.
      {"a count near 2^31 with stride 0", 0x7FFFFFFFu, 100, 0, 40, 2, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Block b;
    b.header(c.count, c.first, c.stride).record(100, c.points, true, 0, 0, c.pointsOffset);
    b.point(140, 0.1f, 0.1f).point(148, 0.9f, 0.9f);
    desk.load(b);
    desk.m->renderFrame();
    EXPECT_EQ(desk.m->curvesDrawn(), c.drawn);
  }
  // The point vector is sized by what the block can hold, not by the count it claims.
  Block b;
  b.header(1, 100, 64).record(100, 0xFFFFFFFFu, true, 0, 0);
  std::vector<AM_Point> out;
  const std::int32_t n = desk.m->computeCurvePoints(b.bytes.data(), b.bytes.size(), 100, out);
  EXPECT_EQ(n, std::int32_t((kDataBytes - 140) / 8));
  EXPECT_LE(out.size(), std::size_t(kDataBytes / 8 + 1));
}

TEST(MultiDataGraph, ARepeatedFrameNumberKeepsTheImageDecayingInGlow) {
  PlotDesk desk;
  ASSERT_NE(desk.m, nullptr);
  const std::int32_t saved = AM_View_MultiDataGraph::graphMode();
  AM_View_MultiDataGraph::setGraphMode(AM_GraphModes::kGlow);
  desk.viewMan->setPreference("MultiDataGraph", "Graph Mode", "glow", 0, 1, std::int32_t(0));
  Block b;
  b.header(1, 100, 64).record(100, 2, true, 0, 0).point(140, 0.0f, 0.5f).point(148, 1.0f, 0.5f);
  b.put(60, std::uint8_t(1)).put(64, std::int32_t(5));
  desk.load(b);
  desk.m->renderFrame();
  const std::uint64_t drawn = desk.imageSum();
  ASSERT_GT(drawn, 0u);
  desk.m->renderFrame();  // frame 5 again: not redrawn, only decayed
  const std::uint64_t decayed = desk.imageSum();
  EXPECT_LT(decayed, drawn);
  desk.m->renderFrame();
  EXPECT_LT(desk.imageSum(), decayed);
  b.put(64, std::int32_t(6));
  desk.load(b);
  desk.m->renderFrame();  // a new frame: drawn afresh
  EXPECT_GT(desk.imageSum(), decayed);
  // Afresh means nothing of the afterglow is left: byte for byte what a plot that never drew
  // before shows for that frame.
  PlotDesk fresh;
  fresh.load(b);
  fresh.m->renderFrame();
  const AM_Context* seen = desk.m->offscreen();
  const AM_Context* alone = fresh.m->offscreen();
  ASSERT_TRUE(seen && alone && alone->buffer());
  const std::size_t bytes = std::size_t(seen->stride()) * std::size_t(seen->height()) * 4;
  ASSERT_EQ(std::size_t(alone->stride()) * std::size_t(alone->height()) * 4, bytes);
  EXPECT_EQ(std::memcmp(seen->buffer(), alone->buffer(), bytes), 0);
  AM_View_MultiDataGraph::setGraphMode(saved);
}

TEST(MultiDataGraph, TheAfterglowTintsEveryPixelByTheBlurColour) {
  // Bytes blue, green, red, alpha; tint red 0.5, green 1, blue 0.25, alpha 0.5.
  const float tint[4] = {0.5f, 1.0f, 0.25f, 0.5f};
  std::uint8_t pixel[4] = {100, 50, 40, 200};
  AM_View_MultiDataGraph::tintAfterglow(pixel, 1, 1, 1, tint, false);
  // Each colour min(c · 2 t, A t_a), alpha A t_a = 100.
  EXPECT_EQ(int(pixel[0]), 50);
  EXPECT_EQ(int(pixel[1]), 100);
  EXPECT_EQ(int(pixel[2]), 40);
  EXPECT_EQ(int(pixel[3]), 100);
}

// The pane under a plot whose frame shows nothing: the background over what the pane held, the
// empty image over that, on exactly the pixels of the bounds at every scale (an opaque colour
// and a translucent one alike, whether filled straight into the pane or composed first).
TEST(MultiDataGraph, TheBackgroundCoversExactlyTheBoundsAtEveryScale) {
  struct Case {
    const char* name;
    std::uint32_t rgba;
    float scale;
  };
  const Case cases[] = {
      {"opaque at 100 %", 0xff8040ffu, 1.0f},
      {"opaque at 150 %", 0x10e0c8ffu, 1.5f},
      {"opaque at 200 %", 0xff8040ffu, 2.0f},
      {"translucent at 200 %", 0x3060a080u, 2.0f},
  };
  // The premultiplied over of one byte, as compositing defines it.
  const auto over = [](int d, int s, int a) {
    return int(std::lround(d * (255 - a) / 255.0)) + std::min(s, a);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AM_Colour background;
    background.setRGBA32(c.rgba);
    PlotDesk desk;
    ASSERT_NE(desk.m, nullptr);
    desk.viewMan->setScale(c.scale);
    desk.m->setColour(&background, 10);
    // The colour's own pixel: a fill over nothing.
    AM_MemoryContext swatch(1, 1);
    swatch.setPaintColour(&background);
    swatch.fillRect({0, 0, 1, 1});
    const std::uint8_t* fill = swatch.buffer();
    const std::int32_t w = std::int32_t(240 * c.scale), h = std::int32_t(140 * c.scale);
    AM_MemoryContext pane(w, h);
    pane.setScale(c.scale);
    pane.setClip({0, 0, 240, 140});
    std::uint8_t* bytes = pane.buffer();
    for (std::int32_t i = 0; i < pane.stride() * h * 4; ++i) bytes[i] = std::uint8_t(i * 37 % 251);
    const std::vector<std::uint8_t> before(bytes, bytes + std::size_t(pane.stride()) * h * 4);
    desk.m->draw(&pane);
    const std::int32_t right = std::int32_t(204 * c.scale), bottom = std::int32_t(104 * c.scale);
    std::int32_t wrong = 0;
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x)
        for (std::int32_t b = 0; b < 4; ++b) {
          const std::size_t at = (std::size_t(y) * pane.stride() + x) * 4 + b;
          int expected = before[at];
          if (x < right && y < bottom) expected = over(over(expected, fill[b], fill[3]), 0, 0);
          if (bytes[at] != expected && ++wrong <= 3)
            ADD_FAILURE() << "pixel " << x << "," << y << " byte " << b << ": " << int(bytes[at])
                          << ", expected " << expected;
        }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace multi_data_graph_test_cpp
