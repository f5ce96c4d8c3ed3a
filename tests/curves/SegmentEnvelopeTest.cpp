// The segment envelope editor: the block of a new control and blocks from presets and hosts
// (short, long, hostile, without segments), the hexagon outlines, the gestures of each usage
// profile with what they send and their undo steps, the overview and magnifier link, and the
// shape buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AM_ControlGeometry.h"
#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_SegmentEnvelope.h"
#include "InputTestSupport.h"
#include "PointerDesk.h"

namespace segment_envelope_test_cpp {
namespace {

namespace {

using Block = AM_SegmentEnvelopeBlock;
using Env = AM_View_SegmentEnvelope;

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

struct EnvelopeParams {
  float bytes = 904;
  const char* profile = "hover tools";
  bool magnifier = false;
  bool buttons = false;
};

// The bench (recording view manager) with a module "Seg" holding the block parameter "Env" and a
// 256 x 64 overview "E" at the origin bound to it: step i spans x 8 i .. 8 i + 8, so segment 4k
// spans 32 k .. 32 k + 32. With a magnifier, "M" at y 80 is linked to it and bound to the same
// parameter; with buttons, three stand-in buttons follow the shape ports.
// Filled by the bench's builder, so a base declared before the bench.
struct EnvelopeIndex {
  std::int32_t env = -1;
};

struct EnvelopeDesk : EnvelopeIndex, curves_test::PointerDesk {
  Env* e = nullptr;
  Env* m = nullptr;
  AM_ViewControl* buttons[3] = {};

  explicit EnvelopeDesk(EnvelopeParams p = {})
      : PointerDesk({.width = 300,
                     .height = 160,
                     .product = "SegmentDesk",
                     .module = "Seg",
                     .registerTypes = &registerTypes,
                     .build = [this, p](view_test::TestProvider& provider, std::int32_t module) {
                       env = provider.addParameter(module, "Env", "Envelope", 4, 0, p.bytes, 0);
                       for (const char* name : {"Saw", "Sqr", "Tri"})
                         provider.addParameter(module, name, name, k_int, 0, 1, 0);
                     }}) {
    editRoot->setEditable(false);
    std::string text =
        "CONTROL type='SegmentEnvelope' name='E' bounds='0 0 256 64' parent='root'\n"
        "PARAMETER control='E' port='Envelope' module='Seg' parameter='Env'\n"
        "PROPERTY control='E' name='usage profile' id='0' value='" +
        std::string(p.profile) + "'\n";
    if (p.magnifier)
      text +=
          "CONTROL type='SegmentEnvelope' name='M' bounds='0 80 256 64' parent='root'\n"
          "PARAMETER control='M' port='Envelope' module='Seg' parameter='Env'\n"
          "PROPERTY control='M' name='usage profile' id='0' value='" +
          std::string(p.profile) +
          "'\n"
          "PROPERTY control='E' name='magnifier' id='0' value='M'\n";
    if (p.buttons) {
      const char* ports[] = {"Saw Shape", "Square Shape", "Triangle Shape"};
      for (int i = 0; i < 3; ++i) {
        const std::string name = "B" + std::to_string(i);
        text += "CONTROL type='Button On-Off' name='" + name + "' bounds='" +
                std::to_string(260 + 12 * i) + " 0 10 10' parent='root'\n";
        text += "PARAMETER control='" + name + "' port='Value' module='Seg' parameter='" +
                std::string(i == 0   ? "Saw"
                            : i == 1 ? "Sqr"
                                     : "Tri") +
                "'\n";
        text += "LISTENER control='E' port='" + std::string(ports[i]) + "' listento='" + name +
                "' extport='Value'\n";
      }
    }
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    e = dynamic_cast<Env*>(find("E"));
    m = dynamic_cast<Env*>(find("M"));
    for (int i = 0; i < 3; ++i) buttons[i] = find(("B" + std::to_string(i)).c_str());
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(e), static_cast<AM_ViewControl*>(m)})
      if (c) c->setFlags(c->getFlags() & ~AM_ViewControl::kFlagEditable);
    // The engine starts with what a new control shows.
    if (p.bytes >= 904) load(Block::makeNew());
  }
  // The engine's block changes: the editor hears it.
  void loadBytes(const std::vector<char>& bytes) {
    std::vector<char> held(
        std::size_t(std::max(provider.getParameterInfo(env, false)->maxValue, 1.0f)), 0);
    std::memcpy(held.data(), bytes.data(), std::min(held.size(), bytes.size()));
    provider.setChunk(env, held.data());
    viewInterface.extern_setParameter(env, provider.valuePointer(env), false);
  }
  void load(const Block& b) {
    std::vector<char> bytes(sizeof b);
    std::memcpy(bytes.data(), &b, sizeof b);
    loadBytes(bytes);
  }
  // The block the engine holds now (its first 904 bytes).
  Block held() {
    Block b;
    std::memcpy(&b, provider.valuePointer(env), sizeof b);
    return b;
  }
  std::uint32_t sends() const {
    std::uint32_t n = 0;
    for (const auto& sent : viewInterface.sent) n += sent.first == env;
    return n;
  }
  void gesture(AM_Point from, AM_Point to, std::uint32_t modifiers = 0) {
    press(from, modifiers);
    drag(to);
    release(to);
  }
};

Block fresh() { return Block::makeNew(); }

bool sameBytes(const Block& a, const Block& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(SegmentEnvelope, ANewControlHoldsEightFallingSawsWithRisingAmounts) {
  EnvelopeDesk desk;
  const Block& b = desk.e->block();
  for (std::int32_t i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.steps.segmentStart[i], i % 4 == 0 ? 1 : 0);
    EXPECT_EQ(b.steps.shape[i], 0);
    EXPECT_EQ(b.steps.curve[i], float(i) * 0.0625f - 1.0f);
    EXPECT_EQ(b.steps.startLevel[i], 1.0f);
    EXPECT_EQ(b.steps.endLevel[i], 0.0f);
    EXPECT_EQ(b.steps.cycles[i], 1.0f);
  }
  for (std::uint8_t byte : b.steps.header) EXPECT_EQ(byte, 0);
  for (std::uint8_t byte : b.tail) EXPECT_EQ(byte, 0);
  // Amount -1 pulls both control points into the corner (start, end level); the curve falls
  // from the top of its rectangle to the bottom: y = 63 - 62 level.
  std::vector<AM_CubicSegment> curve;
  desk.e->segmentCurve(0, {0, 0, 32, 64}, curve);
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_FLOAT_EQ(curve[0].p0.y, 1.0f);
  EXPECT_FLOAT_EQ(curve[0].c1.x, 0.0f);
  EXPECT_FLOAT_EQ(curve[0].c1.y, 63.0f);
  EXPECT_FLOAT_EQ(curve[0].p3.x, 32.0f);
  EXPECT_FLOAT_EQ(curve[0].p3.y, 63.0f);
}

TEST(SegmentEnvelope, AReceivedBlockIsReadWithinTheRecordAndCheckedBeforeUse) {
  {
    // Out of range and not a number: held to the ranges, sent back so.
    EnvelopeDesk desk;
    Block b = fresh();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    b.steps.curve[4] = 7.0f;
    b.steps.curve[8] = nan;
    b.steps.startLevel[4] = -2.0f;
    b.steps.endLevel[8] = nan;
    b.steps.cycles[4] = 1e30f;
    b.steps.cycles[8] = nan;
    b.steps.cycles[12] = -std::numeric_limits<float>::infinity();
    b.steps.shape[16] = 77;  // drawn as a saw, and read as one
    desk.load(b);
    const Block& r = desk.e->block();
    EXPECT_EQ(r.steps.curve[4], 1.0f);
    EXPECT_EQ(r.steps.curve[8], 0.0f);
    EXPECT_EQ(r.steps.startLevel[4], 0.0f);
    EXPECT_EQ(r.steps.endLevel[8], 0.0f);
    EXPECT_EQ(r.steps.cycles[4], 4.0f);
    EXPECT_EQ(r.steps.cycles[8], 1.0f);
    EXPECT_EQ(r.steps.cycles[12], 1.0f);
    EXPECT_EQ(r.steps.shape[16], 0);
    desk.viewMan->redrawAll();
    desk.gesture({48, 32}, {48, 30});  // the amount square of segment 4
    EXPECT_EQ(desk.held().steps.cycles[4], 4.0f);
    EXPECT_EQ(desk.held().steps.curve[8], 0.0f);
  }
  {
    // A larger parameter: header, tail and the bytes past the record come back as they were.
    EnvelopeDesk desk({.bytes = 4096});
    std::vector<char> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + 3);
    Block b = fresh();
    std::memcpy(bytes.data() + 8, &b.steps.shape, 904 - 8 - 128);
    desk.loadBytes(bytes);
    desk.gesture({48, 32}, {48, 16});
    const char* held = static_cast<const char*>(desk.provider.valuePointer(desk.env));
    EXPECT_EQ(std::memcmp(held, bytes.data(), 8), 0);
    EXPECT_EQ(std::memcmp(held + 776, bytes.data() + 776, 4096 - 776), 0);
    EXPECT_EQ(desk.held().steps.curve[4], -0.5f);
  }
  {
    // A 100-byte parameter: the header and the first 23 shapes are read, nothing beyond is
    // read or written (ASan watches); the rest keeps the new control's values.
    EnvelopeDesk desk({.bytes = 100});
    std::vector<char> bytes(100, 0);
    const std::int32_t triangle = 2;
    std::memcpy(bytes.data() + 8 + 4 * 4, &triangle, 4);
    desk.loadBytes(bytes);
    EXPECT_EQ(desk.e->block().steps.shape[4], 2);
    EXPECT_EQ(desk.e->block().steps.segmentStart[4], 1);
    desk.gesture({48, 32}, {48, 16});
    EXPECT_EQ(desk.e->block().steps.curve[4], -0.5f);
    EXPECT_GE(desk.sends(), 1u);
  }
}

TEST(SegmentEnvelope, AShapeOtherThanSawSquareOrTriangleIsReadAndSentAsASaw) {
  const std::int32_t shapes[] = {7,
                                 -3,
                                 std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min(),
                                 3,
                                 0,
                                 1,
                                 2};
  const std::int32_t read[] = {0, 0, 0, 0, 0, 0, 1, 2};
  for (const float bytes : {904.0f, float(1 << 20)}) {
    SCOPED_TRACE(bytes);
    EnvelopeDesk desk({.bytes = bytes});
    Block b = fresh();
    for (int k = 0; k < 8; ++k) b.steps.shape[4 * k] = shapes[k];
    std::vector<char> block(std::size_t(bytes), 0);
    std::memcpy(block.data(), &b, sizeof b);
    desk.loadBytes(block);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(desk.e->block().steps.shape[4 * k], read[k]) << k;
    desk.gesture({48, 32}, {48, 16});  // segment 4's amount: the whole block goes back
    ASSERT_GE(desk.sends(), 1u);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(desk.held().steps.shape[4 * k], read[k]) << k;
  }
}

TEST(SegmentEnvelope, StepsThatNoSegmentStartPrecedesAreNeitherHitNorEdited) {
  // Every start flag 0 (a preset may hold it), then only step 5 of the second group.
  EnvelopeDesk desk({.profile = "mouse all"});
  Block b = fresh();
  std::fill(std::begin(b.steps.segmentStart), std::end(b.steps.segmentStart), 0);
  desk.load(b);
  const Block before = desk.e->block();
  for (float x : {1.0f, 40.0f, 100.0f, 255.0f}) {
    EXPECT_EQ(desk.e->hitTestStep({x, 30}, false), -1) << x;
    AM_Rect r;
    EXPECT_FALSE(desk.e->segmentRect(std::int32_t(x / 8), r));
    desk.gesture({x, 30}, {x, 0});
    desk.gesture({x, 30}, {x, 0}, 2);
    desk.viewMan->handleScrollWheel({x, 30}, 1, 0);
    desk.viewMan->endPointerGestures();
    desk.viewMan->handleMouseDoubleClick({x, 30}, 0);
  }
  desk.viewMan->redrawAll();
  EXPECT_EQ(desk.sends(), 0u);
  EXPECT_TRUE(sameBytes(desk.e->block(), before));
  b.steps.segmentStart[5] = 1;
  desk.load(b);
  EXPECT_EQ(desk.e->hitTestStep({36, 30}, false), -1);  // step 4 lies before the start
  EXPECT_EQ(desk.e->hitTestStep({60, 30}, false), 5);   // step 7 belongs to it
  EXPECT_EQ(desk.e->hitTestStep({68, 30}, false), -1);  // step 8: the next group
  AM_Rect r;
  ASSERT_TRUE(desk.e->segmentRect(5, r));
  EXPECT_EQ(r.x, 40.0f);
  EXPECT_EQ(r.width, 24.0f);
}

TEST(SegmentEnvelope, TheHexagonClipCutsTheBackgroundAndTheCurves) {
  const AM_Rect rect{0, 0, 256, 64};
  std::vector<AM_Point> hexagon;
  // 5 %: the tips lie outside, both outlines have eight points; the background's runs on the
  // rectangle itself, the strokes' one pixel inside.
  EXPECT_EQ(buildHexaRectPath(hexagon, 5.0f, rect), 8);
  AM_Point outline[8];
  Env::backgroundOutline(rect, 5.0f, outline);
  EXPECT_FLOAT_EQ(outline[0].x, 12.8f);
  EXPECT_FLOAT_EQ(outline[0].y, 0.0f);
  EXPECT_FLOAT_EQ(outline[1].x, 256.0f - 12.8f);
  EXPECT_FLOAT_EQ(outline[2].x, 256.0f);
  EXPECT_FLOAT_EQ(outline[3].x, 256.0f);
  EXPECT_LT(outline[2].y, outline[3].y);
  EXPECT_FLOAT_EQ(outline[7].x, 0.0f);
  EXPECT_NEAR(outline[2].y, outline[7].y, 1e-4f);
  // 10 %: the strokes' hexagon has six points; the background's eight-point outline runs
  // through each tip on to the sides.
  hexagon.clear();
  ASSERT_EQ(buildHexaRectPath(hexagon, 10.0f, rect), 6);
  Env::backgroundOutline(rect, 10.0f, outline);
  const AM_HexaRectCorners corners = hexaRectCorners(rect, 25.6f);
  const auto collinear = [](AM_Point a, AM_Point b, AM_Point c) {
    return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) < 1e-2f;
  };
  EXPECT_TRUE(collinear(outline[0], corners.leftTip, outline[7]));
  EXPECT_TRUE(collinear(outline[5], corners.leftTip, outline[6]));
  EXPECT_FLOAT_EQ(outline[6].x, 0.0f);
  EXPECT_GT(outline[7].y, outline[6].y);  // crossed over at the tip
  // The curves stay inside the six-point hexagon (one pixel inside the control).
  EnvelopeDesk desk;
  const std::string property = "10";
  desk.e->setProperty("hexagonClip", 0, property.c_str());
  std::vector<AM_CubicSegment> curve;
  for (std::int32_t s : {0, 28}) {
    AM_Rect r;
    ASSERT_TRUE(desk.e->segmentRect(s, r));
    desk.e->segmentCurve(s, r, curve);
    ASSERT_FALSE(curve.empty());
    for (const AM_CubicSegment& piece : curve)
      for (AM_Point p : {piece.p0, piece.p3})
        for (std::size_t k = 0; k < hexagon.size(); ++k) {
          const AM_Point a = hexagon[k], b = hexagon[(k + 1) % hexagon.size()];
          EXPECT_LE((p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y), 1e-2f)
              << s << ": (" << p.x << ", " << p.y << ") outside edge " << k;
        }
  }
}

TEST(SegmentEnvelope, EachProfilesGesturesEditTheSegmentAndSendEveryEvent) {
  // Segment 4 (x 32 .. 64): start-level handle x <= 52 in y -4 .. 14 at level 1; tool squares
  // x 43 .. 53 at y 8.5 (shape), 27 (amount), 45.5 (ratchet); each drag event below is 16 or 32
  // pixels (a quarter or a half of the height).
  struct Expect {
    std::int32_t segment;
    float start, end, amount, ratchet;
    std::int32_t shape;
  };
  struct Row {
    const char* what;
    const char* profile;
    std::uint32_t modifiers;
    AM_Point from;
    std::vector<AM_Point> drags;
    std::vector<Expect> expected;
  } rows[] = {
      {"start level down by half",
       "hover tools",
       0,
       {36, 5},
       {{36, 21}, {36, 37}},
       {{4, 0.5f, 0.0f, -0.75f, 1.0f, 0}}},
      {"the level sweeps to the segment under the pointer",
       "level+select",
       0,
       {36, 5},
       {{40, 37}, {70, 37}},
       {{4, 0.5f, 0.0f, -0.75f, 1.0f, 0}, {8, 0.5f, 0.0f, -0.5f, 1.0f, 0}}},
      {"end level up a quarter",
       "hover tools",
       0,
       {60, 56},
       {{60, 40}},
       {{4, 1.0f, 0.25f, -0.75f, 1.0f, 0}}},
      {"amount up a quarter",
       "hover tools",
       0,
       {48, 32},
       {{48, 16}},
       {{4, 1.0f, 0.0f, -0.5f, 1.0f, 0}}},
      {"ratchet square up a half",
       "hover tools",
       0,
       {48, 47},
       {{48, 15}},
       {{4, 1.0f, 0.0f, -0.75f, 1.5f, 0}}},
      {"shape square: 20 pixels a shape",
       "hover tools",
       0,
       {48, 16},
       {{48, 15}, {48, -30}},
       {{4, 1.0f, 0.0f, -0.75f, 1.0f, 2}}},
      {"a body drag is the amount",
       "mouse all",
       0,
       {40, 32},
       {{50, 0}},
       {{4, 1.0f, 0.0f, -0.25f, 1.0f, 0}}},
      {"a right drag is the ratchet",
       "mouse all",
       2,
       {40, 32},
       {{40, 0}},
       {{4, 1.0f, 0.0f, -0.75f, 1.5f, 0}}},
      {"select only edits nothing",
       "select only",
       0,
       {40, 32},
       {{40, 0}},
       {{4, 1.0f, 0.0f, -0.75f, 1.0f, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EnvelopeDesk desk({.profile = row.profile});
    const Block before = desk.e->block();
    desk.press(row.from, row.modifiers);
    for (const AM_Point& p : row.drags) desk.drag(p);
    desk.release(row.drags.back());
    const Block held = desk.held();
    const bool edits = std::string(row.profile) != "select only";
    // The press sends nothing; every drag event sends the whole block.
    EXPECT_EQ(desk.sends(), edits ? row.drags.size() : 0u);
    const Block& shown = edits ? held : desk.e->block();
    for (const Expect& x : row.expected) {
      SCOPED_TRACE(x.segment);
      EXPECT_NEAR(shown.steps.startLevel[x.segment], x.start, 1e-6f);
      EXPECT_NEAR(shown.steps.endLevel[x.segment], x.end, 1e-6f);
      EXPECT_NEAR(shown.steps.curve[x.segment], x.amount, 1e-6f);
      EXPECT_NEAR(shown.steps.cycles[x.segment], x.ratchet, 1e-6f);
      EXPECT_EQ(shown.steps.shape[x.segment], x.shape);
    }
    if (!edits) continue;
    // The gesture is one undo step.
    ASSERT_TRUE(desk.viewMan->undo());
    EXPECT_TRUE(sameBytes(desk.held(), before));
    EXPECT_FALSE(desk.viewMan->undo());
  }
}

TEST(SegmentEnvelope, ARisingSegmentsAmountFallsWhenDraggedUp) {
  EnvelopeDesk desk;
  Block b = fresh();
  b.steps.startLevel[4] = 0.0f;
  b.steps.endLevel[4] = 1.0f;
  desk.load(b);
  desk.gesture({48, 32}, {48, 16});
  EXPECT_FLOAT_EQ(desk.held().steps.curve[4], -1.0f);
}

TEST(SegmentEnvelope, TheShapeSquareStepsOneShapeEveryTwentyPixels) {
  // A triangle stays one while the pointer has not moved; 20 pixels down it is a square.
  EnvelopeDesk desk;
  Block b = fresh();
  b.steps.shape[4] = 2;
  desk.load(b);
  desk.press({48, 16});
  desk.drag({48, 16});
  EXPECT_EQ(desk.held().steps.shape[4], 2);
  desk.drag({48, 36});
  EXPECT_EQ(desk.held().steps.shape[4], 1);
  desk.drag({48, 400});
  desk.release({48, 400});
  EXPECT_EQ(desk.held().steps.shape[4], 0);
}

TEST(SegmentEnvelope, WheelMenuAndDoubleClickEditInOneUndoStepEach) {
  {
    // Wheel = shape: a triangle turns into a saw, one step up.
    EnvelopeDesk desk({.profile = "mouse all"});
    Block b = fresh();
    b.steps.shape[4] = 2;
    desk.load(b);
    desk.viewMan->handleScrollWheel({40, 30}, 1, 0);
    EXPECT_EQ(desk.held().steps.shape[4], 0);
    desk.viewMan->handleScrollWheel({40, 30}, -1, 0);
    desk.viewMan->handleScrollWheel({40, 30}, -1, 0);
    EXPECT_EQ(desk.held().steps.shape[4], 1);
    for (int i = 0; i < 25; ++i) desk.viewMan->onTimer();  // the wheel's capture runs out
    ASSERT_TRUE(desk.viewMan->undo());
    EXPECT_EQ(desk.held().steps.shape[4], 2);
    EXPECT_FALSE(desk.viewMan->undo());
  }
  {
    // Wheel = ratchet: 0.1 a notch, 0.01 with Shift, within 1 .. 4.
    EnvelopeDesk desk({.profile = "mouse+menu"});
    desk.viewMan->handleScrollWheel({40, 30}, 1, 0);
    desk.viewMan->handleScrollWheel({40, 30}, 1, 1);
    EXPECT_NEAR(desk.held().steps.cycles[4], 1.11f, 1e-6f);
    desk.viewMan->handleScrollWheel({40, 30}, -1, 0);
    desk.viewMan->handleScrollWheel({40, 30}, -1, 0);
    EXPECT_EQ(desk.held().steps.cycles[4], 1.0f);
    desk.viewMan->endPointerGestures();
  }
  {
    // The right-click menu of "mouse+menu": the current shape checked, a choice in one step.
    EnvelopeDesk desk({.profile = "mouse+menu"});
    desk.press({40, 30}, 2);
    const auto& items = desk.viewMan->shownMenus.back();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].text, "Saw");
    EXPECT_NE(items[1].flags & AM_ViewMenuItem::kChecked, 0u);
    EXPECT_EQ(items[3].flags & AM_ViewMenuItem::kChecked, 0u);
    desk.viewMan->menuChoices.push_back(desk.viewMan->itemIndex("Triangle"));
    desk.press({40, 30}, 2);
    EXPECT_EQ(desk.held().steps.shape[4], 2);
    EXPECT_EQ(desk.sends(), 1u);
    ASSERT_TRUE(desk.viewMan->undo());
    EXPECT_EQ(desk.held().steps.shape[4], 0);
  }
  {
    // A double click on a falling segment of an overview makes it rise.
    EnvelopeDesk desk;
    desk.viewMan->handleMouseDoubleClick({40, 30}, 0);
    EXPECT_EQ(desk.held().steps.startLevel[4], 0.0f);
    EXPECT_EQ(desk.held().steps.endLevel[4], 1.0f);
    ASSERT_TRUE(desk.viewMan->undo());
    EXPECT_EQ(desk.held().steps.startLevel[4], 1.0f);
  }
}

TEST(SegmentEnvelope, AClosedWindowEndsTheDragAsOneUndoStep) {
  EnvelopeDesk desk;
  const Block before = desk.e->block();
  desk.press({48, 32});
  desk.drag({48, 16});
  desk.drag({48, 0});
  EXPECT_EQ(desk.sends(), 2u);
  desk.viewMan->endPointerGestures();
  EXPECT_FLOAT_EQ(desk.held().steps.curve[4], -0.25f);
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_TRUE(sameBytes(desk.held(), before));
  EXPECT_FALSE(desk.viewMan->undo());
}

TEST(SegmentEnvelope, AMagnifierShowsAndEditsItsOverviewsSegments) {
  EnvelopeDesk desk({.magnifier = true});
  ASSERT_NE(desk.m, nullptr);
  EXPECT_EQ(desk.e->magnifier(), desk.m);
  EXPECT_EQ(desk.m->overview(), desk.e);
  // Linked without a step: the first paint magnifies step 0.
  EXPECT_EQ(desk.m->magnifiedStep(), -1);
  desk.m->draw(&desk.screen);
  EXPECT_EQ(desk.m->magnifiedStep(), 0);
  EXPECT_EQ(desk.e->selectedSegment(), 0);
  // A press on the overview's body picks the magnified segment as it is dragged; no value sent.
  desk.gesture({70, 30}, {110, 30});
  EXPECT_EQ(desk.m->magnifiedStep(), 12);
  EXPECT_EQ(desk.sends(), 0u);
  // The magnifier: step 12 spans x 40 .. 84 (inset 40, steps 44 wide). Its start handle edits
  // the overview's record and sends it.
  desk.gesture({45, 85}, {45, 117});
  EXPECT_FLOAT_EQ(desk.e->block().steps.startLevel[12], 0.5f);
  EXPECT_FLOAT_EQ(desk.held().steps.startLevel[12], 0.5f);
  EXPECT_EQ(desk.sends(), 1u);
  // A press on the neighbour (step 11, segment 8) moves the magnifier there, sends nothing.
  desk.gesture({20, 100}, {20, 90});
  EXPECT_EQ(desk.m->magnifiedStep(), 8);
  EXPECT_EQ(desk.e->selectedSegment(), 8);
  EXPECT_EQ(desk.sends(), 1u);
  // A double click on the magnified segment flattens its amount.
  desk.viewMan->handleMouseDoubleClick({60, 110}, 0);
  EXPECT_EQ(desk.held().steps.curve[8], 0.0f);
  // The link is written with the overview and read back.
  std::string lines;
  desk.e->outputProperties(&lines);
  EXPECT_NE(lines.find("PROPERTY control='E' name='magnifier' id='0' value='M'"),
            std::string::npos);
  // The overview goes: the magnifier keeps a copy of what it showed (ASan watches the rest).
  const Block shown = desk.m->block();
  desk.e->unlinkFromTree();
  delete desk.e;
  desk.e = nullptr;
  EXPECT_EQ(desk.m->overview(), nullptr);
  EXPECT_TRUE(sameBytes(desk.m->block(), shown));
  desk.viewMan->redrawAll();
  desk.gesture({48, 112}, {48, 96});
  EXPECT_EQ(desk.m->block().steps.curve[4], -0.5f);
}

TEST(SegmentEnvelope, TheShapeButtonsFollowTheSelectedSegmentAndSetItsShape) {
  EnvelopeDesk desk({.buttons = true});
  ASSERT_NE(desk.buttons[2], nullptr);
  const auto lit = [&] {
    std::string out;
    for (AM_ViewControl* b : desk.buttons) out += b->getValue(0) != 0.0f ? '1' : '0';
    return out;
  };
  // No selection: a button switched on changes nothing.
  float on = 1.0f;
  desk.buttons[1]->setValue(0, &on);
  EXPECT_EQ(desk.sends(), 0u);
  EXPECT_EQ(lit(), "000");
  // A press selects segment 4 (a saw).
  desk.gesture({40, 60}, {40, 60});
  EXPECT_EQ(desk.e->selectedSegment(), 4);
  EXPECT_EQ(lit(), "100");
  desk.buttons[2]->setValue(0, &on);
  EXPECT_EQ(desk.held().steps.shape[4], 2);
  EXPECT_EQ(lit(), "001");
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.held().steps.shape[4], 0);
  // A shape dragged with the shape square lights its button.
  desk.gesture({48, 16}, {48, -5});
  EXPECT_EQ(desk.held().steps.shape[4], 1);
  EXPECT_EQ(lit(), "010");
}

}  // namespace
}  // namespace segment_envelope_test_cpp
