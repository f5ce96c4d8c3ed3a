// The multi-stage envelope editor: blocks from presets and hosts (short, long, hostile), the
// point, bend, zoom, loop and insert gestures with what they send and their undo steps, the
// menus' commands, the layer that picks the envelope, the pointer, the drawing form of a
// segment and a redrawn picture after each change of what lies under the curve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_Modifiers.h"
#include "AM_StandardControls.h"
#include "AM_ViewMessages.h"
#include "AM_View_MultiStage.h"
#include "InputTestSupport.h"
#include "PointerDesk.h"

namespace multi_stage_test_cpp {
namespace {

namespace {

constexpr std::uint32_t kEnvelopeType = 0x504;

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

struct EnvelopeParams {
  float bytes = 560;       // the envelope parameters' size
  std::string extra = "";  // further lines of the setup
};

struct EnvelopeIndex {
  std::int32_t e1 = -1, e2 = -1, e3 = -1, p1 = -1;
};

// Window points are taken to whole pixels.
// The bench (recording view manager) with module "Env" and a 170 x 100 editor "M" at the origin
// bound to three envelopes and the first one's phase. Its graph is (5, 12, 160, 72): with the
// first view (16 units from 0) unit x at level y lies at (5 + 10 x, 84 - 72 y). Icons of 10 x 10
// pixels: mode i's at (10 + 10 i, 87).
struct EnvelopeDesk : EnvelopeIndex, curves_test::PointerDesk {
  AM_View_MultiStage* m = nullptr;

  explicit EnvelopeDesk(EnvelopeParams p = {})
      : PointerDesk(
            {.width = 400,
             .height = 200,
             .product = "EnvelopeDesk",
             .module = "Env",
             .registerTypes = &registerTypes,
             .build = [this, p](view_test::TestProvider& provider, std::int32_t mod) {
               e1 = provider.addParameter(mod, "E1", "Shape 1", kEnvelopeType, 0, p.bytes, 0);
               e2 = provider.addParameter(mod, "E2", "Shape 2", kEnvelopeType, 0, p.bytes, 0);
               e3 = provider.addParameter(mod, "E3", "Shape 3", kEnvelopeType, 0, p.bytes, 0);
               p1 = provider.addParameter(mod, "P1", "Position", k_meter, 0, 128, 0);
             }}) {
    editRoot->setEditable(false);
    std::string text =
        "GRAPHIC name='Icon' path='1' type='rounded rect'\n"
        "GR_PROPERTY graphic='Icon' name='width' id='0' value='10'\n"
        "GR_PROPERTY graphic='Icon' name='height' id='0' value='10'\n"
        "CONTROL type='MultiStage' name='M' bounds='0 0 170 100' parent='root'\n"
        "PROPERTY control='M' name='graphics' id='1' value='Icon'\n"
        "PROPERTY control='M' name='graphics' id='2' value='Icon'\n"
        "PROPERTY control='M' name='graphics' id='3' value='Icon'\n"
        "PARAMETER control='M' port='MSEG1' module='Env' parameter='E1'\n"
        "PARAMETER control='M' port='MSEG2' module='Env' parameter='E2'\n"
        "PARAMETER control='M' port='MSEG3' module='Env' parameter='E3'\n"
        "PARAMETER control='M' port='Phase1' module='Env' parameter='P1'\n";
    text += p.extra;
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    m = dynamic_cast<AM_View_MultiStage*>(find("M"));
    if (m) m->setFlags(m->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  // The engine's block changes: the editor hears it.
  void load(const MultiStageEnvelope& e, std::int32_t index = -1) {
    const std::int32_t at = index < 0 ? e1 : index;
    std::vector<char> bytes(std::size_t(provider.getParameterInfo(at, false)->maxValue), 0);
    std::memcpy(bytes.data(), &e, std::min(bytes.size(), sizeof e));
    loadBytes(bytes, at);
  }
  void loadBytes(const std::vector<char>& bytes, std::int32_t index) {
    provider.setChunk(index, bytes.data());
    viewInterface.extern_setParameter(index, provider.valuePointer(index), false);
  }
  // The block the engine holds now.
  MultiStageEnvelope block(std::int32_t index = -1) {
    MultiStageEnvelope e;
    const std::int32_t at = index < 0 ? e1 : index;
    const std::size_t size = std::size_t(provider.getParameterInfo(at, false)->maxValue);
    std::memcpy(&e, provider.valuePointer(at), std::min(size, sizeof e));
    return e;
  }
  std::uint32_t sends(std::int32_t index = -1) const {
    std::uint32_t n = 0;
    for (const auto& sent : viewInterface.sent) n += sent.first == (index < 0 ? e1 : index);
    return n;
  }
  static AM_Point at(float x, float y) { return {5.0f + 10.0f * x, 84.0f - 72.0f * y}; }
  void gesture(AM_Point from, std::vector<AM_Point> path, std::uint32_t modifiers = 0) {
    press(from, modifiers);
    for (const AM_Point& p : path) drag(p);
    release(path.empty() ? from : path.back());
  }
  // A command chosen from the menu shown by a right click at the point, by its text.
  void choose(const std::string& text, AM_Point where = {150, 50}) {
    viewMan->menuChoices.clear();
    press(where, 2);  // shows the menu, chooses nothing
    const std::int32_t index = viewMan->itemIndex(text);
    ASSERT_NE(index, 0) << text << " is not in the menu";
    viewMan->menuChoices.push_back(index);
    press(where, 2);
  }
  bool inMenu(const std::string& text, AM_Point where = {150, 50}) {
    press(where, 2);
    return viewMan->itemIndex(text) != 0;
  }
  // The screen point halfway along a segment of the current envelope.
  AM_Point middleOf(std::int32_t segment) {
    AM_CubicSegment c{};
    m->segmentToScreenCubic(m->currentEnvelope(), segment, c);
    return {0.125f * (c.p0.x + c.p3.x) + 0.375f * (c.c1.x + c.c2.x),
            0.125f * (c.p0.y + c.p3.y) + 0.375f * (c.c1.y + c.c2.y)};
  }
  std::uint32_t itemFlags(const std::string& text) {
    press({150, 50}, 2);
    const std::int32_t index = viewMan->itemIndex(text);
    return index ? viewMan->shownMenus.back()[std::size_t(index)].flags : 0;
  }
};

// An envelope of straight segments through the given (x, level) points, loop 1 .. 2.
MultiStageEnvelope straightEnvelope(std::vector<std::pair<float, float>> points,
                                    std::uint32_t modeWord = 0) {
  MultiStageEnvelope e = newMultiStageEnvelope();
  e.numSegments = std::int32_t(points.size()) - 1;
  e.loopStart = 1;
  e.loopEnd = 2;
  e.modeWord = modeWord;
  for (std::size_t i = 0; i < points.size(); ++i)
    e.points[i] = {points[i].first, points[i].second, 0.0f, 0.0f};
  return e;
}

const std::vector<std::pair<float, float>> kFour = {{0, 0}, {2, 1}, {4, 0.5f}, {6, 0.25f}, {8, 0}};

}  // namespace

TEST(MultiStage, ReceivedBlocksAreCopiedWithinTheRecordAndHeld) {
  {
    // A valid block comes back from a gesture byte for byte, reserved fields and the records
    // behind the last point included.
    EnvelopeDesk desk;
    ASSERT_NE(desk.m, nullptr);
    std::mt19937 random(3);
    MultiStageEnvelope e = straightEnvelope(kFour, 0x00180401);
    e.reserved0 = 0xA5A5A5A5u;
    e.reserved1[1] = 77;
    for (std::int32_t i = 5; i < 33; ++i) e.points[i] = {float(random()), -3.0f, 9.0f, 0.5f};
    desk.load(e);
    EXPECT_EQ(desk.m->editMode(), 1);
    EXPECT_EQ(desk.m->unitSnap(), 4.0f);
    EXPECT_EQ(desk.m->valueSnap(), 24.0f);
    desk.gesture({150, 50}, {});  // a press on empty space and its release send the block
    const MultiStageEnvelope sent = desk.block();
    EXPECT_EQ(std::memcmp(&sent, &e, sizeof e), 0);
  }
  {
    // A larger parameter: the first 560 bytes are the envelope, the rest comes back as it was.
    EnvelopeDesk desk({.bytes = 4096});
    std::vector<char> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 + 1);
    const MultiStageEnvelope e = straightEnvelope(kFour);
    std::memcpy(bytes.data(), &e, sizeof e);
    desk.loadBytes(bytes, desk.e1);
    desk.gesture(EnvelopeDesk::at(2, 1), {EnvelopeDesk::at(2, 0.5f)});
    const char* held = static_cast<const char*>(desk.provider.valuePointer(desk.e1));
    EXPECT_EQ(std::memcmp(held + 560, bytes.data() + 560, 4096 - 560), 0);
    EXPECT_NEAR(desk.block().points[1].y, 0.5f, 0.01f);
  }
  {
    // An 8-byte parameter: only its words are read and sent (ASan watches the rest).
    EnvelopeDesk desk({.bytes = 8});
    const std::int32_t words[2] = {0, 3};
    desk.loadBytes({reinterpret_cast<const char*>(words), reinterpret_cast<const char*>(words) + 8},
                   desk.e1);
    EXPECT_EQ(desk.m->current().numSegments, 3);
    desk.gesture({150, 50}, {{100, 50}});
    EXPECT_EQ(desk.block().numSegments, 3);
  }
  {
    // Hostile counts and values: 40 segments with loop 50 .. -3, NaN and huge points. The counts
    // are held before any gesture, the points to their ranges, and every gesture stays inside.
    EnvelopeDesk desk;
    MultiStageEnvelope e = newMultiStageEnvelope();
    e.numSegments = 40;
    e.loopStart = 50;
    e.loopEnd = -3;
    e.modeWord = 0xFFFFFFFFu;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::int32_t i = 0; i < 33; ++i)
      e.points[i] = {i % 3 ? nan : 1e30f * float(i), i % 2 ? -5.0f : nan, nan, 1e9f};
    desk.load(e);
    const MultiStageEnvelope& held = desk.m->current();
    EXPECT_EQ(held.numSegments, 32);
    EXPECT_EQ(held.loopStart, 0);
    EXPECT_EQ(held.loopEnd, 0);
    EXPECT_EQ(desk.m->editMode(), 2);
    for (std::int32_t i = 0; i <= 32; ++i) {
      const MultiStagePoint& p = held.points[i];
      EXPECT_TRUE(p.x >= 0 && p.x <= 128 && p.y >= 0 && p.y <= 1) << i;
      EXPECT_TRUE(p.horizontal == 0.0f && p.vertical == 1.0f) << i;
    }
    for (std::uint32_t modifiers : {0u, 1u, 2u, 4u, 8u})
      desk.gesture({60, 40}, {{-500, 900}, {900, -500}, {60, 5}}, modifiers);
    desk.gesture({60, 5}, {{0, 5}, {300, 5}});
    desk.viewMan->redrawAll();
    const MultiStageEnvelope sent = desk.block();
    EXPECT_GE(sent.numSegments, 1);
    EXPECT_LE(sent.numSegments, 32);
    EXPECT_LE(sent.loopStart, sent.loopEnd);
    EXPECT_LE(sent.loopEnd, sent.numSegments);
  }
}

TEST(MultiStage, PositionsFromOutsideComeBackFiniteAndInOrder) {
  // Five points: a position that is no number takes the point's ahead, one before it moves up to
  // it, one past the grid stays at its end; point 0 is at 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float bytes;
    float x[5];
    float held[5];
  } cases[] = {
      {"in order", 560, {0, 1, 2.5f, 4, 128}, {0, 1, 2.5f, 4, 128}},
      {"NaN", 560, {0, 3, nan, 5, nan}, {0, 3, 3, 5, 5}},
      {"infinities", 560, {0, inf, 2, -inf, 7}, {0, 128, 128, 128, 128}},
      {"backwards", 560, {0, 6, 2, 9, 4}, {0, 6, 6, 9, 9}},
      {"a first point off 0", 560, {nan, 2, 1, 3, 4}, {0, 2, 2, 3, 4}},
      {"a megabyte parameter", 1 << 20, {0, -inf, nan, 1e30f, 3}, {0, 0, 0, 128, 128}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EnvelopeDesk desk({.bytes = k.bytes});
    MultiStageEnvelope e = newMultiStageEnvelope();
    e.numSegments = 4;
    e.loopStart = 1;
    e.loopEnd = 3;
    for (int i = 0; i < 5; ++i) e.points[i] = {k.x[i], 0.25f * float(i), 0.0f, 0.0f};
    desk.load(e);
    desk.gesture({150, 50}, {});  // a press on empty space and its release send the block
    for (const MultiStageEnvelope& held : {desk.m->current(), desk.block()})
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(held.points[i].x, k.held[i]) << i;
        EXPECT_EQ(held.points[i].y, 0.25f * float(i)) << i;  // each point keeps its level
      }
  }
}

TEST(MultiStage, AControlTooSmallForAGraphTakesEveryGestureWithoutHarm) {
  // 8 x 8: the graph area has no width or height. Nothing divides by it.
  EnvelopeDesk desk({.extra = "CONTROL type='MultiStage' name='T' bounds='300 150 8 8' "
                              "parent='root'\n"
                              "PARAMETER control='T' port='MSEG1' module='Env' parameter='E2'\n"});
  desk.load(straightEnvelope(kFour), desk.e2);
  for (std::uint32_t modifiers : {0u, 1u, 2u, 4u, 8u}) {
    desk.gesture({303, 151}, {{200, 100}, {310, 160}}, modifiers);
    desk.gesture({304, 157}, {{304, 100}}, modifiers);
  }
  desk.viewMan->handleMouseDoubleClick({304, 154}, 0);
  desk.viewMan->redrawAll();
  const MultiStageEnvelope sent = desk.block(desk.e2);
  EXPECT_EQ(sent.numSegments, 4);
  for (int i = 0; i <= 4; ++i) {
    EXPECT_EQ(sent.points[i].x, kFour[std::size_t(i)].first) << i;
    EXPECT_EQ(sent.points[i].y, kFour[std::size_t(i)].second) << i;
  }
}

TEST(MultiStage, APointDragStaysWithinItsLimitsInEachEditMode) {
  struct Case {
    const char* what;
    std::uint32_t modeWord;
    std::uint32_t modifiers;
    int point;
    AM_Point to;
    std::vector<std::pair<float, float>> expected;  // the points' x and level afterwards
  } cases[] = {
      {"mode 0: no point passes its right neighbour",
       0,
       0,
       1,
       EnvelopeDesk::at(7, 1),
       {{0, 0}, {4, 1}, {4, 0.5f}, {6, 0.25f}, {8, 0}}},
      {"mode 0: nor its left one",
       0,
       0,
       2,
       EnvelopeDesk::at(-3, 0.5f),
       {{0, 0}, {2, 1}, {2, 0.5f}, {6, 0.25f}, {8, 0}}},
      {"mode 1: the later points move along",
       1,
       0,
       1,
       EnvelopeDesk::at(3.5f, 1),
       {{0, 0}, {3.5f, 1}, {5.5f, 0.5f}, {7.5f, 0.25f}, {9.5f, 0}}},
      {"point 0 stays at 0",
       0,
       0,
       0,
       EnvelopeDesk::at(3, 0.75f),
       {{0, 0.75f}, {2, 1}, {4, 0.5f}, {6, 0.25f}, {8, 0}}},
      {"the last point stops at 128",
       0,
       0,
       4,
       {5000, 84},
       {{0, 0}, {2, 1}, {4, 0.5f}, {6, 0.25f}, {128, 0}}},
      {"mode 2: a drag paints the level",
       2,
       0,
       2,
       EnvelopeDesk::at(4.4f, 0.75f),
       {{0, 0}, {2, 1}, {4, 0.75f}, {6, 0.25f}, {8, 0}}},
      {"mode 2 with Control moves the point",
       2,
       4,
       2,
       EnvelopeDesk::at(5, 0.75f),
       {{0, 0}, {2, 1}, {5, 0.75f}, {6, 0.25f}, {8, 0}}},
      {"mode 0 with Control paints",
       0,
       4,
       3,
       EnvelopeDesk::at(6.4f, 1),
       {{0, 0}, {2, 1}, {4, 0.5f}, {6, 1}, {8, 0}}},
      {"unit snap 4 lands on quarter units",
       0x400,
       0,
       2,
       EnvelopeDesk::at(4.3f, 0.5f),
       {{0, 0}, {2, 1}, {4.25f, 0.5f}, {6, 0.25f}, {8, 0}}},
      {"unless Shift was held at the press",
       0x400,
       1,
       2,
       EnvelopeDesk::at(4.3f, 0.5f),
       {{0, 0}, {2, 1}, {4.3f, 0.5f}, {6, 0.25f}, {8, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvelopeDesk desk;
    desk.load(straightEnvelope(kFour, c.modeWord));
    const MultiStagePoint& p = desk.m->current().points[c.point];
    desk.gesture(EnvelopeDesk::at(p.x, p.y), {c.to}, c.modifiers);
    const MultiStageEnvelope sent = desk.block();
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(sent.points[i].x, c.expected[i].first, 0.011f) << i;
      EXPECT_NEAR(sent.points[i].y, c.expected[i].second, 0.011f) << i;
    }
  }
}

TEST(MultiStage, EveryDragEventSendsTheBlockAndTheGestureIsOneUndoStep) {
  EnvelopeDesk desk;
  desk.load(straightEnvelope(kFour));
  const MultiStageEnvelope before = desk.block();
  desk.press(EnvelopeDesk::at(4, 0.5f));
  EXPECT_EQ(desk.sends(), 0u);
  desk.drag(EnvelopeDesk::at(4, 0.6f));
  desk.drag(EnvelopeDesk::at(4, 0.6f));  // the same place again: nothing
  desk.drag(EnvelopeDesk::at(4.5f, 0.7f));
  EXPECT_EQ(desk.sends(), 2u);
  EXPECT_NEAR(desk.block().points[2].y, 0.7f, 0.01f);
  // The window closes mid-drag: the gesture ends as a release (one more block), one undo step.
  desk.viewMan->endPointerGestures();
  EXPECT_EQ(desk.sends(), 3u);
  ASSERT_TRUE(desk.viewMan->undo());
  const MultiStageEnvelope undone = desk.block();
  EXPECT_EQ(std::memcmp(&undone, &before, sizeof before), 0);
  EXPECT_FALSE(desk.viewMan->undo());
}

TEST(MultiStage, ACurveBendsWithTheDragAndAClickStraightensIt) {
  EnvelopeDesk desk;
  MultiStageEnvelope e = straightEnvelope(kFour);
  for (int i = 0; i < 4; ++i) e.points[i].vertical = -0.2f;
  e.points[1].horizontal = 0.1f;
  desk.load(e);
  // Segment 1 from (2, 1) to (4, 0.5): its middle. The smaller curvature goes, the larger bends.
  const AM_Point middle = desk.middleOf(1);
  ASSERT_EQ(desk.m->hitTestSegment(middle), 1);
  desk.gesture(middle, {{middle.x, middle.y - 10}, {middle.x + 5, middle.y - 10}});
  MultiStageEnvelope sent = desk.block();
  EXPECT_EQ(sent.points[1].horizontal, 0.0f);
  EXPECT_NEAR(sent.points[1].vertical, -0.1f, 1e-5f);
  EXPECT_EQ(sent.points[0].vertical, -0.2f);
  // A click without motion straightens it; with Control every segment.
  desk.gesture(desk.middleOf(0), {});
  sent = desk.block();
  EXPECT_EQ(sent.points[0].vertical, 0.0f);
  EXPECT_EQ(sent.points[2].vertical, -0.2f);
  desk.gesture(desk.middleOf(2), {}, 4);
  sent = desk.block();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sent.points[i].vertical, 0.0f) << i;
  // Bends are held to -1 .. 1.
  desk.gesture(desk.middleOf(2), {{150, -400}});
  EXPECT_EQ(desk.block().points[2].vertical, 1.0f);
}

TEST(MultiStage, AltInsertsAndRemovesPointsWithinTheirLimits) {
  EnvelopeDesk desk;
  desk.load(straightEnvelope(kFour));
  // Alt on empty space inserts at the mouse, in an undo step of the press.
  desk.gesture(EnvelopeDesk::at(5, 0.9f), {}, 8);
  MultiStageEnvelope sent = desk.block();
  ASSERT_EQ(sent.numSegments, 5);
  EXPECT_NEAR(sent.points[3].x, 5.0f, 0.01f);
  EXPECT_NEAR(sent.points[3].y, 0.9f, 0.01f);
  EXPECT_EQ(sent.loopEnd, 2);
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.block().numSegments, 4);
  // Alt on a point removes it; an Alt-drag goes on erasing.
  desk.gesture(EnvelopeDesk::at(2, 1), {EnvelopeDesk::at(4, 0.5f), EnvelopeDesk::at(6, 0.25f)}, 8);
  EXPECT_EQ(desk.block().numSegments, 1);
  // With one segment nothing is removed; with 32 nothing is inserted.
  desk.gesture(EnvelopeDesk::at(8, 0), {}, 8);
  EXPECT_EQ(desk.block().numSegments, 1);
  MultiStageEnvelope full = newMultiStageEnvelope();
  full.numSegments = 32;
  for (int i = 0; i <= 32; ++i) full.points[i] = {float(i) * 0.25f, 0.0f, 0.0f, 0.0f};
  desk.load(full);
  desk.gesture(EnvelopeDesk::at(12, 0.8f), {}, 8);
  EXPECT_EQ(desk.block().numSegments, 32);
}

TEST(MultiStage, PanZoomAndTheDoubleClickKeepTheViewInside) {
  EnvelopeDesk desk;
  desk.load(straightEnvelope({{0, 0}, {2.2f, 1}}));
  // Panned 8 units to the right, then four pixels up widen the view by a quarter unit around
  // the mouse (unit 16 at x = 85 stays there).
  desk.gesture({85, 50}, {{5, 50}});
  EXPECT_EQ(desk.m->zoomOffset(), 8.0f);
  desk.gesture({85, 50}, {{85, 46}});
  EXPECT_EQ(desk.m->zoomRange(), 16.25f);
  EXPECT_EQ(desk.m->zoomOffset(), 7.875f);
  // Far up and down: never more than 128 units, nor fewer than 1, nor beyond unit 128.
  desk.gesture({85, 50}, {{85, -5000}, {-3000, -5000}});
  EXPECT_EQ(desk.m->zoomRange(), 128.0f);
  EXPECT_EQ(desk.m->zoomOffset(), 0.0f);
  desk.gesture({85, 50}, {{85, 5000}, {-90000, 5000}});
  EXPECT_EQ(desk.m->zoomRange(), 1.0f);
  EXPECT_EQ(desk.m->zoomOffset(), 127.0f);
  EXPECT_LE(desk.m->viewOffset() + desk.m->viewRange(), 128.5f);
  // A drag that only pans sends no change (the release sends the block as it is).
  EXPECT_EQ(desk.block().points[1].x, 2.2f);
  // The double click fits the envelope: 2.2 units in 4, 9.4 in 10, and one unit spans whole
  // pixels.
  struct Fit {
    float last, range;
  } fits[] = {{2.2f, 4}, {9.4f, 10}, {16, 16}, {128, 128}};
  for (const Fit& f : fits) {
    desk.load(straightEnvelope({{0, 0}, {f.last, 1}}));
    desk.viewMan->handleMouseDoubleClick({150, 50}, 0);
    EXPECT_EQ(desk.m->zoomRange(), f.range) << f.last;
    EXPECT_EQ(desk.m->zoomOffset(), 0.0f);
    const float pixels = 160.0f / desk.m->viewRange();
    EXPECT_NEAR(pixels, std::round(pixels), 1e-3f) << f.last;
  }
  // The labels step: 48 units every 2nd, 16 and 24 every unit, 25 every 2nd, 128 every 8th.
  for (auto [range, step] : {std::pair{48.0f, 2}, {16.0f, 1}, {24.0f, 1}, {25.0f, 2}, {128.0f, 8}})
    EXPECT_EQ(AM_View_MultiStage::labelStepFor(range), step) << range;
}

TEST(MultiStage, TheLoopStripAndThePointMenuMoveTheMarkers) {
  EnvelopeDesk desk;
  desk.load(straightEnvelope(kFour));  // loop 1 .. 2: markers at x = 25 and 45
  // The loop end dragged right past point 3 (x = 65), then the start left past point 0.
  desk.gesture({48, 5}, {{70, 5}});
  EXPECT_EQ(desk.block().loopEnd, 3);
  desk.gesture({22, 5}, {{2, 5}});
  EXPECT_EQ(desk.block().loopStart, 0);
  // The point menu: "loop start" only left of the loop end, "loop end" right of the start.
  const AM_Point p4 = EnvelopeDesk::at(8, 0);
  EXPECT_FALSE(desk.inMenu("loop start", p4));
  EXPECT_TRUE(desk.inMenu("loop end", p4));
  desk.choose("loop end", p4);
  EXPECT_EQ(desk.block().loopEnd, 4);
  desk.choose("remove point", EnvelopeDesk::at(2, 1));
  EXPECT_EQ(desk.block().numSegments, 3);
  EXPECT_EQ(desk.block().loopEnd, 3);
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.block().numSegments, 4);
  EXPECT_FALSE(desk.inMenu("remove point", EnvelopeDesk::at(0, 0)));
}

TEST(MultiStage, MenuCommandsEditTheEnvelopeInOneUndoStepEach) {
  struct Case {
    const char* item;
    std::uint32_t modeWord;
    std::vector<std::pair<float, float>> expected;
    std::uint32_t modeAfter;
  } cases[] = {
      {"Half Size", 0, {{0, 0}, {1, 1}, {2, 0.5f}, {3, 0.25f}, {4, 0}}, 0},
      {"Double Size", 0, {{0, 0}, {4, 1}, {8, 0.5f}, {12, 0.25f}, {16, 0}}, 0},
      {"Upside Down", 0, {{0, 1}, {2, 0}, {4, 0.5f}, {6, 0.75f}, {8, 1}}, 0},
      {"Unit Spacing", 0, {{0, 0}, {1, 1}, {2, 0.5f}, {3, 0.25f}, {4, 0}}, 0},
      {"Unit snap 3", 0x180001, {{0, 0}, {2, 1}, {4, 0.5f}, {6, 0.25f}, {8, 0}}, 0x180301},
      {"Value snap off", 0x180301, {{0, 0}, {2, 1}, {4, 0.5f}, {6, 0.25f}, {8, 0}}, 0x301},
      {"Quantise to Snap",
       0x030300,
       {{0, 0}, {2, 1}, {4, 0.666667f}, {6, 0.333333f}, {8, 0}},
       0x030300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EnvelopeDesk desk;
    desk.load(straightEnvelope(kFour, c.modeWord));
    const MultiStageEnvelope before = desk.block();
    const std::uint32_t sendsBefore = desk.sends();
    desk.choose(c.item);
    const MultiStageEnvelope after = desk.block();
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(after.points[i].x, c.expected[i].first, 1e-5f) << i;
      EXPECT_NEAR(after.points[i].y, c.expected[i].second, 1e-5f) << i;
    }
    EXPECT_EQ(after.modeWord, c.modeAfter);
    EXPECT_EQ(desk.sends(), sendsBefore + 1);
    ASSERT_TRUE(desk.viewMan->undo());
    const MultiStageEnvelope undone = desk.block();
    EXPECT_EQ(std::memcmp(&undone, &before, sizeof before), 0);
  }
  // Quantise with unit snap 3 and value snap 12 (the record's own example).
  EnvelopeDesk desk;
  desk.load(straightEnvelope({{0, 0}, {1.2f, 0.5f}}, 0x0C0300));
  desk.choose("Quantise to Snap");
  EXPECT_NEAR(desk.block().points[1].x, 1.3333f, 1e-4f);
  EXPECT_EQ(desk.block().points[1].y, 0.5f);
}

TEST(MultiStage, TheMenuOffersWhatTheStateAllowsAndPastesAcrossEditors) {
  AM_View_MultiStage::resetSharedState();
  EnvelopeDesk desk;
  desk.load(straightEnvelope({{0, 0}, {64, 1}}, 0x0400));
  EXPECT_FALSE(desk.inMenu("Paste"));
  EXPECT_TRUE(desk.inMenu("Double Size"));
  EXPECT_TRUE(desk.inMenu("Quantise to Snap"));
  EXPECT_NE(desk.itemFlags("Unit snap 4") & AM_ViewMenuItem::kChecked, 0u);
  EXPECT_NE(desk.itemFlags("Pointer coarse") & AM_ViewMenuItem::kChecked, 0u);
  desk.choose("Copy");
  EXPECT_EQ(desk.sends(), 0u);
  // A second editor shares the clipboard; the paste brings the mode word along.
  EnvelopeDesk other;
  other.load(straightEnvelope({{0, 0}, {64.5f, 1}}));
  EXPECT_FALSE(other.inMenu("Double Size"));
  EXPECT_FALSE(other.inMenu("Quantise to Snap"));
  other.choose("Paste");
  const MultiStageEnvelope pasted = other.block();
  EXPECT_EQ(std::memcmp(&pasted, &desk.m->current(), sizeof pasted), 0);
  EXPECT_EQ(other.m->unitSnap(), 4.0f);
  // The pointer entries change no block.
  other.choose("Pointer fine");
  EXPECT_EQ(other.m->pointerMode(), AM_View_MultiStage::kPointerFine);
  EXPECT_EQ(other.sends(), 1u);
}

TEST(MultiStage, TheModeIconsPickTheEditModeIntoTheModeWord) {
  EnvelopeDesk desk;
  desk.load(straightEnvelope(kFour, 0x0300));
  desk.viewMan->redrawAll();
  desk.gesture({25, 92}, {});  // icon 1
  EXPECT_EQ(desk.m->editMode(), 1);
  EXPECT_EQ(desk.block().modeWord, 0x0301u);
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.block().modeWord, 0x0300u);
}

TEST(MultiStage, TheLayerAndTheBindingsPickTheCurrentEnvelope) {
  {
    // Bound from the third port on: the first bound envelope is the current one.
    EnvelopeDesk desk({.extra =
                           "CONTROL type='MultiStage' name='N' bounds='0 110 170 100' "
                           "parent='root'\n"
                           "PARAMETER control='N' port='MSEG3' module='Env' parameter='E3'\n"
                           "PARAMETER control='N' port='MSEG7' module='Env' parameter='E2'\n"});
    auto* n = dynamic_cast<AM_View_MultiStage*>(desk.find("N"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->currentEnvelope(), 2);
    EXPECT_EQ(AM_View_MultiStage::getMSEGFromPort(9), 5);
    EXPECT_EQ(AM_View_MultiStage::getMSEGFromPort(5), -1);
  }
  struct Case {
    std::int32_t offset;
    std::uint32_t mask;
    bool visible;
    std::int32_t current;
  } cases[] = {
      {1, 0x8, true, 2},   // lowest bit 3 less 1
      {0, 0x6, true, 1},   // lowest bit 1
      {0, 0x80, true, 0},  // envelope 7 is not bound: unchanged
      {1, 0x1, true, 0},   // layer 0 less 1: none
      {0, 0x4, false, 0},  // hidden: layer 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.mask));
    EnvelopeDesk desk({.extra = "PROPERTY control='M' name='layerOffset' id='0' value='" +
                                std::to_string(c.offset) + "'\n"});
    MultiStageEnvelope third = straightEnvelope(kFour, 0x0402);
    desk.load(third, desk.e3);
    desk.m->setVisible(c.visible, c.mask, false);
    EXPECT_EQ(desk.m->currentEnvelope(), c.current);
    if (c.current == 2) {
      EXPECT_EQ(desk.m->editMode(), 2);  // its mode word decoded
      desk.gesture({150, 50}, {});
      EXPECT_GT(desk.sends(desk.e3), 0u);
    }
  }
}

TEST(MultiStage, ActivityAndThePhaseMeterReachTheDrawing) {
  EnvelopeDesk desk;
  const char* names[] = {"MSEG2", "MSEG5", "MSEG1x"};
  for (const char* name : names)
    desk.m->receive(nullptr, AM_ViewMessage::kModulatorActivity, 1, const_cast<char*>(name));
  // Only an existing envelope's exact name counts.
  EXPECT_TRUE(desk.m->isActive(1));
  EXPECT_FALSE(desk.m->isActive(4));
  EXPECT_FALSE(desk.m->isActive(0));
  // The pointer follows the phase by more than 0.1 (coarse) or 0.02 (fine).
  desk.provider.value(desk.p1) = 3.05f;
  desk.m->timer();
  EXPECT_EQ(desk.m->lastPosition(), 3.05f);
  desk.provider.value(desk.p1) = 3.1f;
  desk.m->timer();
  EXPECT_EQ(desk.m->lastPosition(), 3.05f);
  desk.m->performCommand(AM_View_MultiStage::kPointerFirst + 2);
  desk.m->timer();
  EXPECT_EQ(desk.m->lastPosition(), 3.1f);
  desk.m->performCommand(AM_View_MultiStage::kPointerFirst);
  desk.provider.value(desk.p1) = 9.0f;
  desk.m->timer();
  EXPECT_EQ(desk.m->lastPosition(), 3.1f);
}

TEST(MultiStage, ARedrawAfterAChangeOfTheViewSizeColoursLoopOrScaleIsAFreshEditorsPicture) {
  // The grid's pixels are kept between drawings: after each change the editor drawn before must
  // show what an editor set up in the new state shows on its first drawing.
  const EnvelopeParams coloured{
      .extra =
          "COLOUR name='b' rgba='1c2028ff'\nCOLOUR name='g' rgba='8090a0c0'\n"
          "COLOUR name='l' rgba='6ab4e8ff'\nCOLOUR name='f' rgba='6ab4e860'\n"
          "COLOUR name='r' rgba='d08040ff'\n"
          "PROPERTY control='M' name='colours' id='0' value='b'\n"
          "PROPERTY control='M' name='colours' id='3' value='l'\n"
          "PROPERTY control='M' name='colours' id='6' value='g'\n"
          "PROPERTY control='M' name='colours' id='8' value='r'\n"
          "PROPERTY control='M' name='colours' id='13' value='f'\n"};
  MultiStageEnvelope e = straightEnvelope(kFour);
  e.points[2].vertical = 0.5f;
  struct Case {
    const char* change;
    std::function<void(EnvelopeDesk&)> apply;
  };
  const Case cases[] = {
      {"zoom", [](EnvelopeDesk& d) { d.m->setZoom(8.0f, 0.0f); }},
      {"scroll", [](EnvelopeDesk& d) { d.m->setZoom(16.0f, 2.5f); }},
      {"resize", [](EnvelopeDesk& d) { d.m->growBy(0.0f, 0.0f, 37.0f, 21.0f, false); }},
      {"move", [](EnvelopeDesk& d) { d.m->moveBy(13.0f, 7.0f, false, false); }},
      {"grid colour", [](EnvelopeDesk& d) { d.viewMan->findColour("g")->setRGBA32(0xff40c040u); }},
      {"loop markers",
       [&e](EnvelopeDesk& d) {
         MultiStageEnvelope moved = e;
         moved.loopStart = 3;
         moved.loopEnd = 4;
         d.load(moved);
       }},
      {"scale",
       [](EnvelopeDesk& d) {
         d.screen.resize(800, 400);
         d.viewMan->setScale(2.0f);
       }},
  };
  // The window cleared first: the root draws no background where a moved editor was.
  const auto picture = [](EnvelopeDesk& d) {
    d.screen.clear();
    d.viewMan->redrawAll();
    d.viewMan->drawDirty();
    const auto* bytes = d.screen.buffer();
    return std::vector<std::uint8_t>(
        bytes, bytes + std::size_t(d.screen.stride()) * std::size_t(d.screen.height()) * 4);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    EnvelopeDesk drawn(coloured), fresh(coloured);
    ASSERT_TRUE(drawn.m && fresh.m);
    drawn.load(e);
    fresh.load(e);
    const std::vector<std::uint8_t> before = picture(drawn);
    c.apply(drawn);
    c.apply(fresh);
    const std::vector<std::uint8_t> after = picture(drawn);
    EXPECT_NE(after, before) << "the change shows nothing";
    EXPECT_TRUE(after == picture(fresh));
  }
}

TEST(MultiStage, ADragEventsRedrawIsTheWholeEditorsPicture) {
  // A drag event redraws only the columns it changes and keeps the last frame's elsewhere: after
  // every event the picture must be the one a redraw of the whole editor gives, also when points
  // move left past where the last event's redraw began, when a curve is bent, and when the
  // editor is resized or the scale changes during the drag.
  const EnvelopeParams coloured{
      .extra =
          "COLOUR name='b' rgba='1c2028ff'\nCOLOUR name='g' rgba='8090a0c0'\n"
          "COLOUR name='l' rgba='6ab4e8ff'\nCOLOUR name='f' rgba='6ab4e860'\n"
          "COLOUR name='r' rgba='d08040ff'\nCOLOUR name='d' rgba='f0f0f0ff'\n"
          "PROPERTY control='M' name='colours' id='0' value='b'\n"
          "PROPERTY control='M' name='colours' id='2' value='d'\n"
          "PROPERTY control='M' name='colours' id='3' value='l'\n"
          "PROPERTY control='M' name='colours' id='5' value='r'\n"
          "PROPERTY control='M' name='colours' id='6' value='g'\n"
          "PROPERTY control='M' name='colours' id='8' value='r'\n"
          "PROPERTY control='M' name='colours' id='13' value='f'\n"};
  MultiStageEnvelope e = newMultiStageEnvelope();
  e.numSegments = 12;
  e.loopStart = 5;
  e.loopEnd = 9;
  e.setMode(1, 0, 0);  // the later points follow a dragged one
  for (std::int32_t i = 0; i <= 12; ++i)
    e.points[i] = {float(i) * 1.25f, float(i % 4) * 0.3f, i % 3 ? 0.6f : -0.4f, -0.5f};
  struct Step {
    const char* what;
    std::function<void(EnvelopeDesk&)> apply;
    bool shows = true;  // the picture changes
  };
  // Window points at the scale (the desk's own are at scale 1).
  float scale = 1.0f;
  const auto drag = [&scale](float x, float y) {
    return [x, y, &scale](EnvelopeDesk& d) {
      const AM_Point p = EnvelopeDesk::at(x, y);
      d.drag({p.x * scale, p.y * scale});
    };
  };
  const auto pressPoint = [&scale](std::int32_t k) {
    return [k, &scale](EnvelopeDesk& d) {
      AM_CubicSegment c{};
      d.m->segmentToScreenCubic(d.m->currentEnvelope(), k, c);
      d.press({c.p0.x * scale, c.p0.y * scale}, std::uint32_t(AM_Modifier::kShift));  // no snap
    };
  };
  const Step steps[] = {
      {"press point 6", pressPoint(6), false},
      {"up", drag(7.5f, 0.9f)},
      {"down", drag(7.5f, 0.1f)},
      {"right: later points follow", drag(8.6f, 0.4f)},
      {"left past the last redraw", drag(6.4f, 0.7f)},
      {"left onto the neighbour", drag(3.0f, 0.2f)},
      {"resize", [](EnvelopeDesk& d) { d.m->growBy(0.0f, 0.0f, 23.0f, 9.0f, false); }},
      {"after the resize", drag(7.1f, 0.5f)},
      {"release", [](EnvelopeDesk& d) { d.release(EnvelopeDesk::at(7.1f, 0.5f)); }, false},
      {"bend press", [](EnvelopeDesk& d) { d.press(d.middleOf(9)); }, false},
      {"bend up",
       [](EnvelopeDesk& d) {
         d.drag(AM_Point{d.middleOf(9).x, 20.0f});
       }},
      {"bend down",
       [](EnvelopeDesk& d) {
         d.drag(AM_Point{d.middleOf(9).x, 70.0f});
       }},
      {"bend release",
       [](EnvelopeDesk& d) {
         d.release(AM_Point{d.middleOf(9).x, 70.0f});
       },
       false},
      {"scale 2",
       [&scale](EnvelopeDesk& d) {
         scale = 2.0f;
         d.screen.resize(800, 400);
         d.viewMan->setScale(2.0f);
       }},
      {"press point 4 at scale 2", pressPoint(4), false},
      {"at scale 2", drag(4.3f, 0.8f)},
      {"resize at scale 2", [](EnvelopeDesk& d) { d.m->growBy(0.0f, 0.0f, -11.0f, 0.0f, false); }},
      {"left at scale 2", drag(2.9f, 0.35f)},
  };
  const auto picture = [](EnvelopeDesk& d) {
    const auto* bytes = d.screen.buffer();
    return std::vector<std::uint8_t>(
        bytes, bytes + std::size_t(d.screen.stride()) * std::size_t(d.screen.height()) * 4);
  };
  EnvelopeDesk desk(coloured);
  ASSERT_TRUE(desk.m);
  desk.load(e);
  desk.viewMan->redrawAll();
  std::vector<std::uint8_t> before = picture(desk);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.apply(desk);
    desk.viewMan->drawDirty();
    const std::vector<std::uint8_t> drawn = picture(desk);
    // The whole editor drawn again over the same window.
    static_cast<AM_ViewControl*>(desk.m)->invalidate();
    desk.viewMan->drawDirty();
    const std::vector<std::uint8_t> whole = picture(desk);
    ASSERT_EQ(drawn.size(), whole.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < drawn.size(); i += 4)
      differing += std::memcmp(&drawn[i], &whole[i], 4) != 0;
    EXPECT_EQ(differing, 0u);
    if (step.shows) {
      EXPECT_NE(whole, before) << "the step shows nothing";
    }
    before = whole;
  }
}

TEST(MultiStage, ASegmentsDrawingFormIsItsCurveOnTheScreen) {
  EnvelopeDesk desk;
  MultiStageEnvelope e = straightEnvelope({{0, 0}, {3, 1}, {6, 0}});
  e.points[1].vertical = -1.0f;
  desk.load(e);
  AM_CubicSegment s{};
  ASSERT_TRUE(desk.m->segmentToScreenCubic(0, 0, s));
  // Straight: the control points at the thirds (as 0.33333 and 0.66667 place them).
  EXPECT_NEAR(s.p0.x, 5, 1e-4);
  EXPECT_NEAR(s.p0.y, 84, 1e-4);
  EXPECT_NEAR(s.c1.x, 15, 1e-3);
  EXPECT_NEAR(s.c1.y, 60, 1e-3);
  EXPECT_NEAR(s.c2.x, 25, 1e-3);
  EXPECT_NEAR(s.p3.x, 35, 1e-4);
  EXPECT_NEAR(s.p3.y, 12, 1e-4);
  // Vertical curvature -1: both control points on the corner above the start, on the screen.
  ASSERT_TRUE(desk.m->segmentToScreenCubic(0, 1, s));
  EXPECT_NEAR(s.c1.x, 35, 1e-4);
  EXPECT_NEAR(s.c1.y, 84, 1e-4);
  EXPECT_NEAR(s.c2.x, 35, 1e-4);
  EXPECT_NEAR(s.c2.y, 84, 1e-4);
  EXPECT_FALSE(desk.m->segmentToScreenCubic(0, 2, s));
  EXPECT_FALSE(desk.m->segmentToScreenCubic(8, 0, s));
}

}  // namespace
}  // namespace multi_stage_test_cpp
