// The drawing pass's bookkeeping on its own, without an editor: invalidations are cut to the root
// and the drawing clip, no invalidated area is ever lost by the merge into eight regions, the
// regions can be taken as one union, a closed pass takes nothing, the modal rectangle holds its
// edges, and the stored gamma texts map to their indices.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "AM_ViewDrawPass.h"

namespace draw_pass_test_cpp {
namespace {

// Shared edges count as inside, so a rectangle contains itself.
bool contains(const AM_Rect& outer, const AM_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Goes by area, not by side: a strip of 0.5 by 40 has area 20 and would be listed, so the "thinner
// than a unit" case notices if the pass keeps one.
std::vector<AM_Rect> usedSlots(const AM_ViewDrawPass& pass) {
  std::vector<AM_Rect> used;
  for (std::int32_t i = 0; i < AM_ViewDrawPass::kDirtySlots; ++i) {
    const AM_Rect r = pass.slot(i);
    if (r.width * r.height >= 1.0f) used.push_back(r);
  }
  return used;
}

// Whether every unit cell of the rectangle (whole coordinates) lies in some slot.
bool covered(const std::vector<AM_Rect>& slots, const AM_Rect& r) {
  // Going cell by cell lets several slots cover the rectangle together, but each cell must lie
  // whole in one of them. An empty rectangle has no cells and counts as covered.
  for (float y = r.y; y < r.y + r.height; ++y)
    for (float x = r.x; x < r.x + r.width; ++x) {
      bool in = false;
      for (const AM_Rect& s : slots) in = in || contains(s, AM_Rect{x, y, 1.0f, 1.0f});
      if (!in) return false;
    }
  return true;
}

TEST(DrawPass, InvalidationsAreCutToTheRootAndTheClip) {
  const AM_Rect root{0, 0, 400, 300};
  struct Case {
    const char* name;
    AM_Rect rect;
    const AM_Rect* clip;
    AM_Rect expected;  // width 0: dropped
  };
  const AM_Rect clip{100, 100, 50, 50};
  // Cutting keeps the far edge: {-10, -20, 30, 40} ends at 20,20 and becomes {0, 0, 20, 20}. With
  // the clip, {90, 90, 30, 30} ends at 120,120 and starts at 100,100, which leaves 20 by 20.
  const Case cases[] = {
      {"inside", {10, 20, 30, 40}, nullptr, {10, 20, 30, 40}},
      {"over the top left", {-10, -20, 30, 40}, nullptr, {0, 0, 20, 20}},
      {"over the bottom right", {390, 290, 30, 40}, nullptr, {390, 290, 10, 10}},
      {"outside", {500, 10, 30, 40}, nullptr, {}},
      {"thinner than a unit", {10, 10, 0.5f, 40}, nullptr, {}},
      {"not a number", {10, 10, std::nanf(""), 40}, nullptr, {}},
      {"cut by the clip", {90, 90, 30, 30}, &clip, {100, 100, 20, 20}},
      {"outside the clip", {0, 0, 30, 30}, &clip, {}},
  };
  for (const Case& c : cases) {
    // A new pass for each case, so no region of an earlier one can be merged with this one.
    AM_ViewDrawPass pass;
    // The clip is set before the invalidation it is to cut; null means no clip.
    pass.setDrawClip(c.clip);
    pass.invalidate(c.rect, &root);
    const std::vector<AM_Rect> used = usedSlots(pass);
    if (c.expected.width == 0.0f) {
      EXPECT_TRUE(used.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(used.size(), 1u) << c.name;
    EXPECT_EQ(used[0].x, c.expected.x) << c.name;
    EXPECT_EQ(used[0].y, c.expected.y) << c.name;
    EXPECT_EQ(used[0].width, c.expected.width) << c.name;
    EXPECT_EQ(used[0].height, c.expected.height) << c.name;
  }
}

TEST(DrawPass, TheMergeNeverLosesAnInvalidatedArea) {
  const AM_Rect root{0, 0, 100, 80};
  // The fixed seed repeats the same generator sequence on each run, so a failure reported by round
  // and step can be reproduced.
  std::mt19937 random(62);
  // Positions from -10 to 100 on a root of 100 by 80 give rectangles that hang over each edge and
  // some that miss the root altogether.
  std::uniform_int_distribution<int> position(-10, 100), size(1, 20);
  for (int round = 0; round < 20; ++round) {
    AM_ViewDrawPass pass;
    std::vector<AM_Rect> invalidated;
    // Twenty rectangles are more than the slots can hold one by one, which forces merging.
    for (int i = 0; i < 20; ++i) {
      // Braces evaluate from left to right, so the draws are x, y, width, height in that order.
      AM_Rect r{float(position(random)), float(position(random)), float(size(random)),
                float(size(random))};
      pass.invalidate(r, &root);
      // intersectRect() changes its first argument, hence the copy.
      AM_Rect cut = r;
      intersectRect(cut, root);
      // What is left with a side below one unit is dropped by the pass, so it must not be expected
      // in the slots.
      if (cut.width >= 1.0f && cut.height >= 1.0f) invalidated.push_back(cut);
      const std::vector<AM_Rect> slots = usedSlots(pass);
      ASSERT_LE(slots.size(), std::size_t(AM_ViewDrawPass::kDirtySlots));
      for (const AM_Rect& s : slots) ASSERT_TRUE(contains(root, s)) << "round " << round;
      // Each earlier rectangle is checked again after each step, since a later merge could lose an
      // area that was still covered before.
      for (const AM_Rect& done : invalidated)
        ASSERT_TRUE(covered(slots, done)) << "round " << round << " after " << i + 1;
    }
    // Taken as one union, the regions are emptied.
    AM_Rect all{};
    // Returns whether there was anything to take and writes the union into its argument. Taking
    // empties the slots, so the second call below returns false.
    ASSERT_TRUE(pass.takeInvalidRegion(all));
    for (const AM_Rect& done : invalidated) EXPECT_TRUE(contains(all, done));
    EXPECT_EQ(pass.usedSlots(), 0);
    EXPECT_FALSE(pass.takeInvalidRegion(all));
  }
}

TEST(DrawPass, AClosedPassTakesNothing) {
  AM_ViewDrawPass pass;
  // With a null root the rectangle is not cut to anything.
  pass.invalidate({0, 0, 10, 10}, nullptr);
  EXPECT_EQ(pass.usedSlots(), 1);
  pass.close();
  pass.invalidate({20, 20, 10, 10}, nullptr);
  // Zero, not one: closing also discards the region taken before it, besides refusing the new one.
  EXPECT_EQ(pass.usedSlots(), 0);
  EXPECT_FALSE(pass.isOpen());
  AM_Rect all{};
  EXPECT_FALSE(pass.takeInvalidRegion(all));
}

TEST(DrawPass, TheModalRectangleHoldsItsEdgesUntilCleared) {
  AM_ViewDrawPass pass;
  // Without a modal rectangle no point is inside.
  EXPECT_FALSE(pass.insideModalRect({0, 0}));
  const AM_Rect modal{10, 20, 30, 40};
  pass.setModalRect(&modal);
  struct Case {
    AM_Point point;
    bool inside;
  };
  // The rectangle reaches from 10,20 to 40,60. Both corners are inside, unlike a half-open test,
  // and half a unit beyond an edge is outside.
  for (const Case& c :
       {Case{{10, 20}, true}, Case{{40, 60}, true}, Case{{25, 40}, true}, Case{{9.5f, 30}, false},
        Case{{40.5f, 30}, false}, Case{{20, 60.5f}, false}})
    EXPECT_EQ(pass.insideModalRect(c.point), c.inside) << c.point.x << "," << c.point.y;
  pass.setModalRect(nullptr);
  // The same point was inside before the rectangle was cleared.
  EXPECT_FALSE(pass.insideModalRect({25, 40}));
}

TEST(DrawPass, GammaTextsMapToTheirIndices) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> index;
  };
  // A digit counts only as the whole text and from 0 to 4, so "5" and "44" give nothing. Names
  // must match in case, so "Dark" does too.
  const Case cases[] = {{"brighter", 0},
                        {"bright", 1},
                        {"neutral", 2},
                        {"dark", 3},
                        {"darker", 4},
                        {"0", 0},
                        {"4", 4},
                        {"5", std::nullopt},
                        {"44", std::nullopt},
                        {"Dark", std::nullopt},
                        {"", std::nullopt},
                        {nullptr, std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(AM_ViewDrawPass::gammaIndexOf(c.text), c.index) << (c.text ? c.text : "null");
  // Each index must survive the way to its name and back.
  for (std::int32_t i = 0; i < AM_ViewDrawPass::kGammaCount; ++i)
    EXPECT_EQ(AM_ViewDrawPass::gammaIndexOf(AM_ViewDrawPass::gammaName(i)), i);
  // An index out of range gets the name of index 2, so it does not come back as itself.
  EXPECT_STREQ(AM_ViewDrawPass::gammaName(7), "neutral");
  EXPECT_STREQ(AM_ViewDrawPass::gammaName(-1), "neutral");
}

}  // namespace
}  // namespace draw_pass_test_cpp
