// The multi-point wave editor: its curve maths and wave operations on plain blocks, blocks from
// presets and hosts (exact, short, long, hostile), the Select and Mode ports, the gestures of
// both modes with what they write, and the menus with their commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_MultipointWaves.h"
#include "AM_StandardControls.h"
#include "AM_View_Multipoint.h"
#include "MultipointDesk.h"

namespace multipoint_test_cpp {
namespace {

namespace W = AM_MultipointWaves;

using namespace multipoint_test;

// --- curve maths and wave operations -----------------------------------------------------------

TEST(MultipointWaves, ANewSetHoldsFourPointsInEveryWave) {
  const MultipointCurves c = fresh();
  EXPECT_EQ(c.count, 4);
  const float xs[] = {0, 0.1f, 0.5f, 0.9f}, ys[] = {0, 0.5f, 0, -0.5f};
  for (int w = 0; w < 16; ++w)
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c.x[w][i], xs[i]) << w;
      EXPECT_EQ(c.y[w][i], ys[i]) << w;
    }
  // Straight segments pass through the points and midway between them.
  EXPECT_NEAR(W::curveValue(c, 3, true, 0.3f), 0.25f, 1e-6);
  EXPECT_NEAR(W::curveValue(c, 3, true, 0.95f), -0.25f, 1e-6);
}

TEST(MultipointWaves, InsertingKeepsTheOtherWavesShapes) {
  MultipointCurves c = fresh();
  // Every wave its own shape (straight segments: a point on one keeps it exactly).
  for (int w = 0; w < 16; ++w) {
    c.y[w][1] = -0.8f + 0.1f * float(w);
    c.y[w][2] = 0.6f - 0.07f * float(w);
  }
  std::vector<std::vector<float>> before;
  for (int w = 0; w < 16; ++w) before.push_back(render(c, w));
  std::int32_t selection[32] = {};
  selection[3] = 1;
  const std::int32_t at = W::insertPoint(c, 7, true, 0.3f, 0.7f, selection);
  EXPECT_EQ(at, 2);
  EXPECT_EQ(c.count, 5);
  EXPECT_EQ(c.x[7][2], 0.3f);
  EXPECT_EQ(c.y[7][2], 0.7f);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(selection[i], i == 2) << i;
  for (int w = 0; w < 16; ++w) {
    if (w == 7) continue;
    const auto after = render(c, w);
    for (int j = 0; j < W::kRenderSize; ++j)
      ASSERT_NEAR(after[j], before[w][j], 1e-5) << w << " " << j;
  }
  // Beyond the right end the position is held inside the wave.
  MultipointCurves d = fresh();
  EXPECT_EQ(W::insertPoint(d, 0, true, 1.2f, 0.0f, nullptr), 4);
  EXPECT_EQ(d.x[0][4], 0.999f);
  EXPECT_EQ(W::insertPoint(d, 0, true, -0.5f, 0.0f, nullptr), 1);
  EXPECT_EQ(d.x[0][1], 0.001f);
}

TEST(MultipointWaves, InsertAndRemoveStopAtTheirLimits) {
  MultipointCurves c = fresh();
  for (int i = 0; i < 28; ++i)
    ASSERT_GE(W::insertPoint(c, 0, true, 0.02f * float(i + 1), 0, nullptr), 0);
  EXPECT_EQ(c.count, 32);
  EXPECT_EQ(W::insertPoint(c, 0, true, 0.5f, 0, nullptr), -1);
  EXPECT_EQ(c.count, 32);
  MultipointCurves d = fresh();
  EXPECT_FALSE(W::removePoint(d, 2, nullptr));
  W::insertPoint(d, 0, true, 0.3f, 0.2f, nullptr);
  std::int32_t selection[32] = {};
  selection[4] = 1;
  EXPECT_FALSE(W::removePoint(d, 0, selection));  // point 0 starts the wave
  ASSERT_TRUE(W::removePoint(d, 2, selection));
  EXPECT_EQ(d.count, 4);
  EXPECT_EQ(selection[3], 1);
  EXPECT_EQ(selection[4], 0);
  for (int w = 0; w < 16; ++w) EXPECT_EQ(d.x[w][2], 0.5f);
}

TEST(MultipointWaves, PointCommandsAndTableCommands) {
  {  // "distribute all"
    MultipointCurves c = fresh();
    W::distribute(c, 5);
    EXPECT_EQ(std::vector<float>(c.x[5], c.x[5] + 4), (std::vector<float>{0, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(c.x[4][1], 0.1f);
  }
  {  // "smooth": the slope at a point is half its neighbours' difference
    MultipointCurves c = fresh();
    W::distribute(c, 0);
    const float ys[] = {0.2f, 0.6f, -0.4f, -0.1f};
    std::copy(ys, ys + 4, c.y[0]);
    W::setShapes(c, 0, nullptr, W::kSmooth);
    const float h = 1e-3f;
    for (int p = 1; p < 4; ++p) {
      const float x = c.x[0][p];
      const float slope =
          (W::curveValue(c, 0, true, x + h) - W::curveValue(c, 0, true, x - h)) / (2 * h) * 0.25f;
      const float next = p + 1 < 4 ? c.y[0][p + 1] : c.y[0][0];
      EXPECT_NEAR(slope, (next - c.y[0][p - 1]) / 2, 2e-3) << p;
      EXPECT_NEAR(W::curveValue(c, 0, true, x), c.y[0][p], 1e-6);
    }
  }
  {  // "line up selected" and the refusals
    MultipointCurves c = fresh();
    W::insertPoint(c, 0, true, 0.7f, 0.9f, nullptr);  // X 0, 0.1, 0.5, 0.7, 0.9
    c.y[0][2] = 0.8f;
    std::int32_t sel[32] = {0, 1, 1, 0, 1};
    ASSERT_TRUE(W::lineUp(c, 0, sel));  // the line from (0.1, 0.5) to (0.9, -0.5)
    EXPECT_NEAR(c.y[0][2], 0.0f, 1e-6);
    EXPECT_EQ(c.y[0][3], 0.9f);  // not selected
    std::int32_t fromZero[32] = {1, 0, 1, 0, 1};
    ASSERT_TRUE(W::lineUp(c, 0, fromZero));  // horizontal at point 0's value
    EXPECT_EQ(c.y[0][4], c.y[0][0]);
    std::int32_t none[32] = {};
    EXPECT_FALSE(W::lineUp(c, 0, none));
    W::flatten(c, 2);
    for (int p = 1; p < c.count; ++p) EXPECT_EQ(c.y[2][p], c.y[2][0]);
  }
  {  // "maximize" stretches a range that starts at 0
    float v[128];
    for (int i = 0; i < 128; ++i) v[i] = 0.1f + 0.3f * float(i) / 127.0f;
    v[5] = 0.0f;
    W::maximize(v);
    EXPECT_NEAR(v[5], -1.0f, 1e-6);
    EXPECT_NEAR(v[127], 1.0f, 1e-6);
    // A flat wave, and one whose range is a single subnormal step (its gain would be infinite),
    // stay as they are.
    for (float step : {0.0f, std::numeric_limits<float>::denorm_min(), 1e-39f}) {
      float w[128] = {};
      w[1] = step;
      W::maximize(w);
      EXPECT_EQ(w[0], 0.0f) << step;
      EXPECT_EQ(w[1], step) << step;
    }
  }
  {  // "blur" and "sharpen" keep the peak
    for (auto op : {&W::blur, &W::sharpen}) {
      float v[128] = {};
      v[0] = 0.8f;
      v[64] = -0.5f;
      op(v);
      float peak = 0;
      for (float s : v) peak = std::max(peak, std::fabs(s));
      EXPECT_NEAR(peak, 0.8f, 1e-6);
      EXPECT_GT(std::fabs(v[127]), 0.0f);  // the ring wraps
    }
  }
}

TEST(MultipointWaves, MoveCopyAndMorphBetweenWaves) {
  MultipointTables t{};
  for (int w = 0; w < 16; ++w)
    for (int i = 0; i < 128; ++i) t.w[w][i] = float(w) / 16.0f + float(i) / 1024.0f;
  MultipointTables copy = t;
  W::copyWave(copy, 5, 2);
  EXPECT_EQ(0, std::memcmp(copy.w[2], t.w[5], sizeof t.w[2]));
  EXPECT_EQ(0, std::memcmp(copy.w[5], t.w[5], sizeof t.w[5]));
  MultipointTables morph = t;
  W::morphWaves(morph, 4, 0);
  for (int i = 0; i < 128; ++i) EXPECT_NEAR(morph.w[2][i], (t.w[0][i] + t.w[4][i]) / 2, 1e-6);
  EXPECT_EQ(0, std::memcmp(morph.w[0], t.w[0], sizeof t.w[0]));
  EXPECT_EQ(0, std::memcmp(morph.w[4], t.w[4], sizeof t.w[4]));
  MultipointTables moved = t;
  W::moveWave(moved, 2, 6);
  const int order[16] = {0, 1, 3, 4, 5, 6, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int w = 0; w < 16; ++w) EXPECT_EQ(moved.w[w][0], t.w[order[w]][0]) << w;
  W::moveWave(moved, 6, 2);
  EXPECT_EQ(0, std::memcmp(&moved, &t, sizeof t));
  // Curves move all four rows together.
  MultipointCurves c = fresh();
  c.y[9][1] = -0.9f;
  c.s[9][2] = 0.4f;
  W::moveWave(c, 9, 1);
  EXPECT_EQ(c.y[1][1], -0.9f);
  EXPECT_EQ(c.s[1][2], 0.4f);
  EXPECT_EQ(c.y[2][1], 0.5f);
  // Renders and peaks: 256 values, +1 up.
  float values[256];
  W::renderTable(t, 3, values);
  EXPECT_EQ(values[255], t.w[3][126]);
  W::renderCurve(fresh(), 0, true, values);
  EXPECT_NEAR(values[64], -0.3125f, 1e-5);  // x = 0.25 on the line from (0.1, 0.5) to (0.5, 0)
  W::peaksInPlace(values, 20);
  EXPECT_NEAR(values[2], 0.5f, 0.02f);  // run 2 holds the point at 0.1
}

// --- blocks and ports -------------------------------------------------------------------------

TEST(Multipoint, ACurveBlockComesBackByteForByte) {
  Desk desk;
  ASSERT_TRUE(desk.p);
  // Built by byte offsets as a preset file holds it.
  std::vector<char> bytes(8196, 0);
  const auto put = [&bytes](std::size_t offset, float v) { std::memcpy(&bytes[offset], &v, 4); };
  for (int w = 0; w < 16; ++w)
    for (int p = 0; p < 6; ++p) {
      put(4 * (32 * w + p), float(p) / 6.0f);
      put(2048 + 4 * (32 * w + p), std::sin(float(w + p)));
      put(4096 + 4 * (32 * w + p), 0.25f);
      put(6144 + 4 * (32 * w + p), -0.5f);
    }
  const std::int32_t n = 6;
  std::memcpy(&bytes[8192], &n, 4);
  desk.loadBytes(desk.curve, bytes);
  EXPECT_EQ(desk.p->curves().count, 6);
  desk.p->copyWave(3, 3);  // nothing
  desk.p->copyWave(4, 4);
  desk.choose(Desk::empty(), "distribute all");  // wave 0 only, evenly already: sends the block
  ASSERT_GE(desk.sends(desk.curve), 1u);
  std::vector<char> back(8196);
  std::memcpy(back.data(), desk.provider.valuePointer(desk.curve), back.size());
  EXPECT_EQ(back, bytes);
}

TEST(Multipoint, BlocksFromOutsideAreHeldToTheLayout) {
  struct Case {
    const char* what;
    float curveBytes, tableBytes;
    std::int32_t count;
    std::int32_t expected;
  } cases[] = {
      {"a count below 4", 8196, 8192, -5, 4},
      {"a count above 32", 8196, 8192, 100, 32},
      {"a block without the count keeps the editor's", 8192, 8192, 9, 4},
      {"a long wavetable block", 8196, 16384, 7, 7},
      {"a short wavetable block", 8196, 100, 7, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Desk desk({.curveBytes = k.curveBytes, .tableBytes = k.tableBytes});
    std::vector<char> curve(std::size_t(k.curveBytes), 0);
    if (curve.size() >= 8196) {
      std::memcpy(&curve[8192], &k.count, 4);
    }
    const float nan = std::nanf("");
    std::memcpy(&curve[2048], &nan, 4);
    desk.loadBytes(desk.curve, curve);
    EXPECT_EQ(desk.p->curves().count, k.expected);
    EXPECT_EQ(desk.p->curves().y[0][0], 0.0f);
    std::vector<char> table(std::size_t(k.tableBytes), 0);
    const float big = 3.0f;
    for (std::size_t i = 0; i + 4 <= table.size(); i += 4) std::memcpy(&table[i], &big, 4);
    desk.loadBytes(desk.table, table);
    EXPECT_EQ(desk.p->tables().w[0][0], 1.0f);
    const std::size_t inRange = std::min<std::size_t>(table.size() / 4, 16 * 128);
    EXPECT_EQ(desk.p->tables().w[15][127], inRange == 16 * 128 ? 1.0f : 0.0f);
    // Edits send the parameter's whole size: the layout, then the bytes beyond it as they came.
    desk.p->copyWave(1, 2);
    desk.setNumber(desk.mode, 2);
    desk.p->copyWave(1, 2);
    const auto* held = static_cast<const char*>(desk.provider.valuePointer(desk.table));
    for (std::size_t i = 8192; i < table.size(); i += 1000) EXPECT_EQ(held[i], table[i]) << i;
  }
}

TEST(Multipoint, PositionsFromOutsideComeBackInAscendingOrderWithTheirPoints) {
  // Five points of every wave in the order given; each point's value and shapes tag it, so the
  // sorted points must carry their own. A position that is no number reads as 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float parameterBytes;
    float x[5];
    float sortedX[5];
    int tagOrder[5];  // the given points in their sorted order
  } cases[] = {
      {"in order", 8196, {0, 0.1f, 0.3f, 0.5f, 0.9f}, {0, 0.1f, 0.3f, 0.5f, 0.9f}, {0, 1, 2, 3, 4}},
      {"reversed", 8196, {0.9f, 0.5f, 0.3f, 0.1f, 0}, {0, 0.1f, 0.3f, 0.5f, 0.9f}, {4, 3, 2, 1, 0}},
      {"NaN among them",
       8196,
       {0, 0.6f, nan, 0.2f, 0.4f},
       {0, 0, 0.2f, 0.4f, 0.6f},
       {0, 2, 3, 4, 1}},
      {"out of range", 8196, {0, inf, -inf, 0.5f, 2}, {0, 0, 0, 0.5f, 1}, {0, 1, 2, 3, 4}},
      {"equal positions",
       8196,
       {0, 0.5f, 0.2f, 0.5f, 0.2f},
       {0, 0.2f, 0.2f, 0.5f, 0.5f},
       {0, 2, 4, 1, 3}},
      {"a megabyte parameter",
       1 << 20,
       {0.7f, 0, nan, 0.3f, 0.1f},
       {0, 0, 0.1f, 0.3f, 0.7f},
       {1, 2, 4, 3, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Desk desk({.curveBytes = k.parameterBytes});
    std::vector<char> bytes(std::size_t(k.parameterBytes), 0);
    MultipointCurves c{};
    c.count = 5;
    for (int w = 0; w < 16; ++w)
      for (int p = 0; p < 5; ++p) {
        c.x[w][p] = k.x[p];
        c.y[w][p] = float(p) * 0.125f;  // the tag
        c.s[w][p] = -float(p) * 0.125f;
        c.t[w][p] = float(p) * 0.25f - 0.5f;
      }
    std::memcpy(bytes.data(), &c, sizeof c);
    for (std::size_t i = sizeof c; i < bytes.size(); i += 4093) bytes[i] = char(i);
    desk.loadBytes(desk.curve, bytes);
    // Shown and sent after an edit (which sends the whole parameter) in the same order.
    desk.p->copyWave(4, 5);
    ASSERT_GE(desk.sends(desk.curve), 1u);
    for (const MultipointCurves& held : {desk.p->curves(), desk.sentCurves()})
      for (int w = 0; w < 16; ++w)
        for (int p = 0; p < 5; ++p) {
          SCOPED_TRACE("wave " + std::to_string(w) + " point " + std::to_string(p));
          const int tag = k.tagOrder[p];
          ASSERT_EQ(held.x[w][p], k.sortedX[p]);
          ASSERT_EQ(held.y[w][p], float(tag) * 0.125f);
          ASSERT_EQ(held.s[w][p], -float(tag) * 0.125f);
          ASSERT_EQ(held.t[w][p], float(tag) * 0.25f - 0.5f);
        }
    // The bytes past the block come back as they came.
    const auto* sent = static_cast<const char*>(desk.provider.valuePointer(desk.curve));
    for (std::size_t i = sizeof c; i < bytes.size(); i += 4093) ASSERT_EQ(sent[i], bytes[i]) << i;
  }
}

TEST(Multipoint, SelectPicksTheWaveAndModePicksTheEditing) {
  struct Case {
    float min, value;
    std::int32_t wave;
  } selects[] = {{0, 3.6f, 4}, {0, 15.7f, 15}, {0, 3.4f, 3}, {-8, -4.5f, 4}, {0, 0, 0}};
  for (const auto& s : selects) {
    Desk desk({.selectMin = s.min});
    desk.setNumber(desk.select, s.value);
    EXPECT_EQ(desk.p->getCurrentWave(), s.wave) << s.value;
    EXPECT_NEAR(desk.p->selectPosition(), s.value - s.min, 1e-6);
  }
  Desk desk;
  // A value outside the parameter's range (a host may send one) stays among the 16 waves.
  const float outside[] = {-3.0f, 40.0f};
  const std::int32_t held[] = {0, 15};
  for (int i = 0; i < 2; ++i) {
    float v = outside[i];
    desk.p->setParameterValue(AM_View_Multipoint::kSelect, &v);
    EXPECT_EQ(desk.p->getCurrentWave(), held[i]);
    desk.p->draw(nullptr);
  }
  const std::pair<float, std::int32_t> modes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 0}};
  for (auto [value, mode] : modes) {
    desk.setNumber(desk.mode, value);
    EXPECT_EQ(desk.p->mode(), mode) << value;
  }
}

// --- gestures ---------------------------------------------------------------------------------

TEST(Multipoint, DrawingSamplesLeavesNoGaps) {
  Desk desk;
  desk.setNumber(desk.mode, 2);
  desk.setNumber(desk.select, 3);
  {  // a fast drag: the skipped samples lie on a line
    desk.press({Desk::sampleX(10), Desk::valueY(0.0f)});
    desk.drag({Desk::sampleX(10), Desk::valueY(0.2f)});
    desk.drag({Desk::sampleX(30), Desk::valueY(0.8f)});
    desk.release({Desk::sampleX(30), Desk::valueY(0.8f)});
    const MultipointTables sent = desk.sentTables();
    const float* v = sent.w[3];
    for (int i = 10; i <= 30; ++i)
      EXPECT_NEAR(v[i], 0.2f + 0.6f * float(i - 10) / 20.0f, 2e-3) << i;
    EXPECT_EQ(desk.sentTables().w[2][20], 0.0f);
  }
  {  // Ctrl: every step a line from the pressed sample
    desk.press({Desk::sampleX(60), Desk::valueY(-0.5f)}, kCtrl);
    desk.drag({Desk::sampleX(80), Desk::valueY(0.5f)});
    desk.drag({Desk::sampleX(70), Desk::valueY(0.5f)});
    desk.release({Desk::sampleX(70), Desk::valueY(0.5f)});
    const MultipointTables sent = desk.sentTables();
    const float* v = sent.w[3];
    const float start = v[60];
    for (int i = 61; i < 70; ++i)
      EXPECT_NEAR(v[i], start + (0.5f - start) * float(i - 60) / 10.0f, 2e-3) << i;
  }
  {  // Alt erases
    desk.press({Desk::sampleX(10), Desk::valueY(0.9f)}, kAlt);
    desk.drag({Desk::sampleX(40), Desk::valueY(0.9f)});
    desk.release({Desk::sampleX(40), Desk::valueY(0.9f)});
    const MultipointTables sent = desk.sentTables();
    const float* v = sent.w[3];
    for (int i = 10; i <= 40; ++i) EXPECT_EQ(v[i], 0.0f) << i;
  }
  {  // left of the samples and below the last nothing is written
    const MultipointTables before = desk.p->tables();
    const std::uint32_t sends = desk.sends(desk.table);
    for (float x : {3.0f, 0.0f, -300.0f, 207.0f, 5000.0f}) {
      desk.press({x, Desk::valueY(0.7f)});
      desk.drag({x - 1.0f, Desk::valueY(0.6f)});
      desk.release({x - 1.0f, Desk::valueY(0.6f)});
    }
    EXPECT_EQ(0, std::memcmp(&before, &desk.p->tables(), sizeof before));
    EXPECT_EQ(desk.sends(desk.table), sends);
  }
}

TEST(Multipoint, DraggedPointsStayInsideTheWaveAndKeepTheirShape) {
  Desk desk;
  // Select the points at 0.1 and 0.5 (Shift adds), then drag far beyond each edge.
  desk.press(Desk::at(0.1f, 0.5f));
  desk.release(Desk::at(0.1f, 0.5f));
  desk.press(Desk::at(0.5f, 0.0f), kShift);
  desk.release(Desk::at(0.5f, 0.0f));
  ASSERT_EQ(desk.p->selectedCount(), 2);
  // The group's two points wherever the drag put them in the order.
  const auto group = [&desk] {
    std::vector<int> at;
    for (int i = 0; i < desk.p->curves().count; ++i)
      if (desk.p->pointSelected(i)) at.push_back(i);
    return at;
  };
  for (AM_Point to : {AM_Point{2000, 2000}, AM_Point{-2000, -2000}, AM_Point{2000, -2000}}) {
    const MultipointCurves& c = desk.p->curves();
    const AM_Point from = Desk::at(c.x[0][group()[0]], c.y[0][group()[0]]);
    desk.press(from);
    desk.drag({(from.x + to.x) / 2, (from.y + to.y) / 2});
    desk.drag(to);
    desk.release(to);
    const MultipointCurves after = desk.sentCurves();
    const auto g = group();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_NEAR(after.x[0][g[1]] - after.x[0][g[0]], 0.4f, 1e-5);  // the group keeps its shape
    EXPECT_NEAR(after.y[0][g[0]] - after.y[0][g[1]], 0.5f, 1e-5);
    EXPECT_TRUE(after.x[0][g[0]] == 0.0f || after.x[0][g[1]] == 1.0f);  // stopped at an edge
    EXPECT_TRUE(std::fabs(after.y[0][g[0]]) == 1.0f || std::fabs(after.y[0][g[1]]) == 1.0f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_GE(after.x[0][i], 0.0f);
      EXPECT_LE(after.x[0][i], 1.0f);
      EXPECT_LE(std::fabs(after.y[0][i]), 1.0f);
      if (i > 0) {
        EXPECT_LE(after.x[0][i - 1], after.x[0][i]);
      }
    }
    EXPECT_EQ(after.x[0][0], 0.0f);
  }
  // Ctrl bends the in-shape: 50 pixels up lowers it by 0.5.
  const MultipointCurves c = desk.p->curves();
  const AM_Point point = Desk::at(c.x[0][3], c.y[0][3]);
  desk.press(point, kCtrl);
  desk.drag({point.x, point.y - 20});
  desk.drag({point.x, point.y - 50});
  desk.release({point.x, point.y - 50});
  EXPECT_NEAR(desk.sentCurves().s[0][3], -0.5f, 1e-5);
  EXPECT_EQ(desk.sentCurves().t[0][3], 0.0f);
}

TEST(Multipoint, RubberBandAndAltClicksEditPoints) {
  Desk desk;
  desk.press({0, 0});
  desk.drag({120, 108});
  desk.release({120, 108});
  EXPECT_EQ(desk.p->selectedCount(), 3);  // points at 0, 0.1 and 0.5
  // Alt with the context button: inserts on empty space, removes a point, never point 0.
  desk.press(Desk::at(0.7f, -0.2f), kContext | kAlt);
  EXPECT_EQ(desk.sentCurves().count, 5);
  EXPECT_EQ(desk.sentCurves().x[0][3], 0.7f);
  EXPECT_TRUE(desk.p->pointSelected(3));
  desk.press(Desk::at(0.7f, -0.2f), kContext | kAlt);
  EXPECT_EQ(desk.sentCurves().count, 4);
  const std::size_t menus = desk.viewMan->shownMenus.size();
  desk.press(Desk::at(0, 0), kContext | kAlt);
  EXPECT_EQ(desk.viewMan->shownMenus.size(), menus + 1);
  EXPECT_EQ(desk.p->curves().count, 4);
}

// --- menus ------------------------------------------------------------------------------------

TEST(Multipoint, TheMenusOfferWhatApplies) {
  Desk desk;
  EXPECT_TRUE(desk.offers(Desk::empty(), "insert point"));
  EXPECT_FALSE(desk.offers(Desk::at(0.5f, 0), "remove point"));  // 4 points
  desk.choose(Desk::empty(), "insert point");
  EXPECT_EQ(desk.sentCurves().count, 5);
  EXPECT_TRUE(desk.offers(Desk::at(0.5f, 0), "remove point"));
  EXPECT_FALSE(desk.offers(Desk::at(0, 0), "remove point"));
  // Two rows above the points, 12 pixels apart: no press hits an earlier one.
  for (int i = 0; i < 26; ++i)
    desk.press(Desk::at(0.05f + 0.06f * float(i / 2), i % 2 ? -0.95f : -0.7f), kContext | kAlt);
  ASSERT_EQ(desk.p->curves().count, 31);
  EXPECT_TRUE(desk.offers({20, 100}, "insert point"));
  desk.press({20, 100}, kContext | kAlt);
  ASSERT_EQ(desk.p->curves().count, 32);
  EXPECT_FALSE(desk.offers({20, 100}, "insert point"));
  // The end position stands for point 0 when all 32 flags are points.
  desk.press(Desk::at(1.0f, desk.p->curves().y[0][0]));
  desk.release(Desk::at(1.0f, desk.p->curves().y[0][0]));
  EXPECT_TRUE(desk.p->pointSelected(0));
  EXPECT_EQ(desk.p->selectedCount(), 1);

  Desk two;
  EXPECT_TRUE(two.offers(Desk::empty(), "all smooth"));
  two.press(Desk::at(0.1f, 0.5f));
  two.release(Desk::at(0.1f, 0.5f));
  two.press(Desk::at(0.5f, 0.0f), kShift);
  EXPECT_TRUE(two.offers(Desk::empty(), "clear"));
  EXPECT_TRUE(two.offers(Desk::empty(), "smooth selected"));
  two.press(Desk::at(0.9f, -0.5f), kShift);
  EXPECT_TRUE(two.offers(Desk::empty(), "line up selected"));
  two.choose(Desk::empty(), "line up selected");
  EXPECT_NEAR(two.sentCurves().y[0][2], 0.5f + (-1.0f) * 0.4f / 0.8f, 1e-6);
  two.choose(Desk::empty(), "peaks selected");
  EXPECT_EQ(two.sentCurves().s[0][3], -1.0f);
  EXPECT_EQ(two.sentCurves().s[0][0], 0.0f);

  // The waveset clipboard is shared: a copy in one editor offers "paste waveset" in another.
  EXPECT_FALSE(desk.offers(Desk::empty(), "paste waveset"));
  two.choose(Desk::empty(), "copy waveset");
  desk.setNumber(desk.mode, 2);
  EXPECT_TRUE(desk.offers(Desk::empty(), "paste waveset"));
  EXPECT_EQ(desk.menuAt(Desk::empty())[1], "blur");
  desk.choose(Desk::empty(), "paste waveset");
  EXPECT_EQ(desk.sentCurves().count, 4);
  EXPECT_EQ(desk.sentCurves().s[0][3], -1.0f);
  EXPECT_EQ(desk.p->selectedCount(), 0);
}

}  // namespace
}  // namespace multipoint_test_cpp
