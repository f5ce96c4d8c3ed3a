// The velocity and key scale editor: a new control's points, dragging a point past its
// neighbours (the words stay sorted, bit 7 clear), the capture radius, the info texts, the design
// switch and its line, and blocks of the wrong length or with the high bits set.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_Scale4.h"
#include "InputTestSupport.h"

namespace scale4_test_cpp {
namespace {

namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

std::vector<unsigned char> words(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                 std::uint32_t d) {
  std::vector<unsigned char> out;
  for (std::uint32_t w : {a, b, c, d})
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(w >> (8 * i)));
  return out;
}

struct ScaleIndex {
  std::int32_t scale = -1;
};

// A 132 x 68 scale editor "K" at the origin (graph area 5, 5, 122, 58) bound to a block of the
// given size; "velocity" makes it show the velocity curve.
struct ScaleDesk : ScaleIndex, trx_test::EditorBench<input_test::RecordingViewMan> {
  AM_View_Scale4* k = nullptr;

  explicit ScaleDesk(float bytes = 16, bool velocity = false)
      : EditorBench({.product = "ScaleDesk",
                     .module = "Env",
                     .registerTypes = &registerTypes,
                     .build = [this, bytes](view_test::TestProvider& p, std::int32_t m) {
                       scale = p.addParameter(m, "KScl", "Key Scale", 0x304, 0, bytes, 0);
                     }}) {
    editRoot->setEditable(false);
    std::string text =
        "CONTROL type='Scale4' name='K' bounds='0 0 132 68' parent='root'\n"
        "PARAMETER control='K' port='Scale' module='Env' parameter='KScl'\n";
    if (velocity) text += "PROPERTY control='K' name='scaleVal' id='0' value='YES'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    k = dynamic_cast<AM_View_Scale4*>(find("K"));
    if (k) k->setFlags(k->getFlags() & ~AM_ViewControl::kFlagEditable);
    // The engine's block: keys and velocities 48, 64, 80, 96 at 127.
    load(words(0x30405060u, 0x7f7f7f7fu, 0x30405060u, 0x7f7f7f7fu));
  }
  void load(const std::vector<unsigned char>& bytes) {
    std::vector<char> block(std::size_t(provider.getParameterInfo(scale, false)->maxValue), 0);
    std::memcpy(block.data(), bytes.data(), std::min(block.size(), bytes.size()));
    provider.setChunk(scale, block.data());
    viewInterface.extern_setParameter(scale, provider.valuePointer(scale), false);
  }
  // The word at a byte offset of what the engine holds, little-endian.
  std::uint32_t word(std::size_t offset) {
    const auto* b = static_cast<const unsigned char*>(provider.valuePointer(scale)) + offset;
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
  }
  std::string info() { return viewMan->getStateRecord(0)->text; }
};

bool sorted(std::uint32_t xWord) {
  for (int n = 0; n < 3; ++n)
    if (AM_ScaleBlock::at(xWord, n) > AM_ScaleBlock::at(xWord, n + 1)) return false;
  return true;
}

}  // namespace

TEST(Scale4, ANewControlShowsItsFourKeysAtTheTop) {
  ScaleDesk desk;
  const AM_Rect bounds{0, 0, 132, 68};
  std::unique_ptr<AM_ViewControl> made(desk.viewMan->createControl("Scale4", &bounds));
  auto* fresh = dynamic_cast<AM_View_Scale4*>(made.get());
  ASSERT_NE(fresh, nullptr);
  const float keys[] = {48, 64, 80, 96};
  for (int n = 0; n < 4; ++n) {
    const AM_Point p = fresh->pointOnScreen(n);
    EXPECT_NEAR(p.x, (keys[n] - 20.0f) / 90.0f * 122.0f + 5.0f, 1e-3f) << n;
    EXPECT_NEAR(p.y, 5.0f, 1e-3f) << n;
  }
}

TEST(Scale4, ADraggedPointPassesItsNeighboursAndTheWordsStaySorted) {
  ScaleDesk desk(16, true);
  const AM_Point p1 = desk.k->pointOnScreen(1);
  desk.viewMan->handleMouseDown(p1, 0);
  desk.viewMan->handleMouseDrag({p1.x + 40.0f, p1.y + 20.0f});
  desk.viewMan->handleMouseDrag({200.0f, p1.y + 20.0f});
  EXPECT_EQ(desk.k->draggedPoint(), 3);
  desk.viewMan->handleMouseUp({200.0f, p1.y + 20.0f});
  const std::uint32_t x = desk.word(8), y = desk.word(12);
  EXPECT_EQ(AM_ScaleBlock::at(x, 3), 127);
  EXPECT_LT(AM_ScaleBlock::at(y, 3), 127);
  EXPECT_TRUE(sorted(x)) << std::hex << x;
  for (std::uint32_t w : {desk.word(0), desk.word(4), x, y}) EXPECT_EQ(w & 0x80808080u, 0u);
  // The key words did not move.
  EXPECT_EQ(desk.word(0), 0x30405060u);
  EXPECT_EQ(desk.word(4), 0x7f7f7f7fu);
  EXPECT_EQ(desk.info().rfind("Vel127 -> ", 0), 0u) << desk.info();
  // The key curve's right edge is key 109, drawn just left of the edge.
  ScaleDesk keys;
  const AM_Point last = keys.k->pointOnScreen(3);
  keys.viewMan->handleMouseDown(last, 0);
  keys.viewMan->handleMouseDrag({500.0f, last.y});
  keys.viewMan->handleMouseUp({500.0f, last.y});
  EXPECT_EQ(AM_ScaleBlock::at(keys.word(0), 3), 109);
  EXPECT_NEAR(keys.k->pointOnScreen(3).x, 89.0f / 90.0f * 122.0f + 5.0f, 1e-3f);
}

TEST(Scale4, OnlyPressesWithinSevenPixelsCaptureAPoint) {
  ScaleDesk desk(16, true);
  const AM_Point p2 = desk.k->pointOnScreen(2);
  const std::uint32_t sends = std::uint32_t(desk.viewInterface.sent.size());
  EXPECT_FALSE(desk.k->mouseDown({p2.x, p2.y + 8.0f}, 0));
  EXPECT_EQ(desk.viewInterface.sent.size(), sends);
  desk.k->mouseHover({p2.x + 6.0f, p2.y});
  EXPECT_EQ(desk.k->hoveredPoint(), 2);
  EXPECT_EQ(desk.info(), "Vel80 -> 127");
  EXPECT_TRUE(desk.k->mouseDown({p2.x + 6.0f, p2.y}, 0));
  desk.k->mouseExited();
  EXPECT_EQ(desk.k->hoveredPoint(), -1);
}

TEST(Scale4, KeyPointsShowTheirNoteNames) {
  struct Case {
    int key, out;
    const char* text;
  } cases[] = {
      {60, 100, "C2 -> 100"}, {61, 0, "C#2 -> 0"}, {21, 127, "A-2 -> 127"}, {109, 5, "C#6 -> 5"}};
  ScaleDesk desk;
  for (const Case& c : cases) {
    desk.k->showPointInfo(AM_View_Scale4::kScale, c.key, c.out);
    EXPECT_EQ(desk.info(), c.text);
    EXPECT_STREQ(desk.viewMan->getStateRecord(0)->tag, "Key Scale");
  }
}

TEST(Scale4, BlocksAreReadWithinSixteenBytesAndWrittenWithBit7Clear) {
  {
    // The high bits set everywhere and the points out of order: read as 7-bit values, written
    // back without bit 7.
    ScaleDesk desk;
    desk.load(words(0xFFC0A090u, 0xFFFFFFFFu, 0x80808080u, 0x01020304u));
    EXPECT_EQ(AM_ScaleBlock::at(desk.k->block().keyX, 0), 127);
    const AM_Point p = desk.k->pointOnScreen(3);
    desk.viewMan->handleMouseDown(p, 0);
    desk.viewMan->handleMouseUp(p);
    for (std::size_t at : {0u, 4u, 8u, 12u}) EXPECT_EQ(desk.word(at) & 0x80808080u, 0u) << at;
  }
  {
    // A larger parameter: its bytes beyond the block come back as they were.
    ScaleDesk desk(64);
    std::vector<unsigned char> bytes = words(0x10203040u, 0x7f7f7f7fu, 0x30405060u, 0x7f7f7f7fu);
    for (int i = 0; i < 48; ++i) bytes.push_back((unsigned char)(0xA0 + i));
    desk.load(bytes);
    const AM_Point p = desk.k->pointOnScreen(0);
    desk.viewMan->handleMouseDown(p, 0);
    desk.viewMan->handleMouseUp(p);
    const auto* held = static_cast<const unsigned char*>(desk.provider.valuePointer(desk.scale));
    EXPECT_EQ(std::memcmp(held + 16, bytes.data() + 16, 48), 0);
  }
  {
    // A shorter one: only its bytes are read (ASan watches), the rest keeps its defaults.
    ScaleDesk desk(6);
    desk.load({0x11, 0x12, 0x13, 0x14, 0x00, 0x00});
    EXPECT_EQ(desk.k->block().keyX, 0x14131211u);
    EXPECT_EQ(desk.k->block().velocityX, 0x30405060u);
    const AM_Point p = desk.k->pointOnScreen(1);
    desk.viewMan->handleMouseDown(p, 0);
    desk.viewMan->handleMouseDrag({p.x + 3.0f, p.y + 3.0f});
    desk.viewMan->handleMouseUp({p.x + 3.0f, p.y + 3.0f});
  }
}

TEST(Scale4, TheSecondarySwitchSelectsTheVelocityCurveAndIsWritten) {
  ScaleDesk desk;
  std::string lines;
  desk.k->outputProperties(&lines);
  EXPECT_EQ(lines.find("scaleVal"), std::string::npos);
  desk.k->setFlags(desk.k->getFlags() | AM_ViewControl::kFlagEditable);
  desk.viewMan->handleMouseDown({60, 30}, 2);  // the design menu, nothing chosen
  desk.viewMan->menuChoices.push_back(desk.viewMan->itemIndex("secondary"));
  desk.viewMan->handleMouseDown({60, 30}, 2);
  EXPECT_TRUE(desk.k->velocityMode());
  desk.k->outputProperties(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='K' name='scaleVal' id='0' value='YES'"),
            std::string::npos);
}

}  // namespace
}  // namespace scale4_test_cpp
