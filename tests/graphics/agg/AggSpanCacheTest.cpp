// The kept spans of the AGG context: a ring sector or a text drawn again (its spans blended
// again) gives the pixels a fresh rasterisation gives, whatever colour, clip or background it
// meets the second time; the cache keeps to its budget under megabytes of different shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_AggSpanCache.h"
#include "AM_Font.h"
#include "GraphicsTestSupport.h"

namespace agg_span_cache_test_cpp {
namespace {

namespace {

const std::filesystem::path kVera = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";

std::vector<std::uint8_t> bytesOf(const AM_Context& context) {
  const std::uint8_t* p = context.buffer();
  return {p, p + std::size_t(context.stride()) * context.height() * 4};
}

AM_AggSpanCache::Spans spansOf(std::size_t covers) {
  AM_AggSpanCache::Spans spans;
  spans.spans.push_back({0, 0, std::int32_t(covers), 0});
  spans.covers.assign(covers, 128);
  return spans;
}

}  // namespace

TEST(AggSpanCache, ARingOrATextDrawnAgainIsAsAFreshOne) {
  AM_Font vera{kVera};
  enum class Shape { kRing, kText, kOutlineText, kMonoText };
  enum class Change { kNothing, kColour, kClip, kBackground };
  struct Case {
    Shape shape;
    Change change;
    float scale;
  } cases[] = {
      {Shape::kRing, Change::kNothing, 1},        {Shape::kRing, Change::kColour, 1},
      {Shape::kRing, Change::kClip, 1},           {Shape::kRing, Change::kBackground, 2},
      {Shape::kOutlineText, Change::kNothing, 1}, {Shape::kOutlineText, Change::kColour, 1},
      {Shape::kOutlineText, Change::kClip, 1.5f}, {Shape::kMonoText, Change::kBackground, 1},
      {Shape::kMonoText, Change::kClip, 2},       {Shape::kMonoText, Change::kColour, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.shape) << " " << int(c.change) << " x" << c.scale);
    // Draws the shape; the second time with the case's change.
    auto draw = [&](AM_AGG_Context& context, bool second) {
      context.setScale(c.scale);
      context.setBounds({0, 0, 240, 120});  // cleared
      context.beginDraw();
      const bool changed = second && c.change != Change::kNothing;
      if (changed && c.change == Change::kBackground) {
        context.setPaintRGBA(0.2f, 0.5f, 0.3f, 0.6f);
        context.fillRect({0, 0, 120, 60});
      }
      if (changed && c.change == Change::kClip) context.setClip({10, 12, 45, 19});
      if (changed && c.change == Change::kColour)
        context.setPaintRGBA(0.9f, 0.1f, 0.4f, 0.7f);
      else
        context.setPaintRGBA(1.0f, 0.8f, 0.2f, 1.0f);
      if (c.shape == Shape::kRing) {
        context.fillRing({50.3f, 30.6f}, 14.0f, 20.5f, -135.0f, 62.5f);
      } else {
        context.setFont(&vera);
        context.setFontSize(12.5f);
        context.setOutlineText(c.shape == Shape::kOutlineText);
        context.drawText("Filter Drive", {8, 20, 100, 20}, 1, true);
      }
    };
    AM_AGG_Context reused(10, 10), fresh(10, 10);
    draw(reused, false);
    ASSERT_GT(reused.keptSpanBytes(), 0u);
    const std::size_t kept = reused.keptSpanBytes();
    draw(reused, true);
    EXPECT_EQ(reused.keptSpanBytes(), kept);  // drawn from the kept spans
    draw(fresh, true);
    EXPECT_EQ(bytesOf(reused), bytesOf(fresh));
    std::size_t ink = 0;
    for (int a : trx_test::alphaBytes(fresh)) ink += a != 0;
    EXPECT_GT(ink, 20u);
  }
}

TEST(AggSpanCache, MegabytesOfDifferentShapesStayWithinTheBudget) {
  // A knob turned for a long time draws a new sector at every step: the kept spans of older
  // frames go, and a frame of more shapes than the budget holds keeps what fits.
  AM_Font vera{kVera};
  AM_AGG_Context context(400, 400);
  context.setFont(&vera);
  context.setPaintRGBA(1, 1, 1, 1);
  std::size_t largest = 0;
  for (int frame = 0; frame < 6; ++frame) {
    context.beginDraw();
    for (int k = 0; k < 1500; ++k) {
      const float turn = float(frame * 1500 + k) * 0.01f;
      context.fillRing({200, 200}, 120.0f, 190.0f, -150.0f, -150.0f + turn);
      context.drawText(std::to_string(frame * 1500 + k).c_str(), {10, 10, 200, 30}, 0, true);
      largest = std::max(largest, context.keptSpanBytes());
    }
  }
  EXPECT_LE(largest, AM_AggSpanCache::kDefaultBudget);
  EXPECT_GT(largest, AM_AggSpanCache::kDefaultBudget / 2);  // the budget was reached
  context.forgetKeptSpans();
  EXPECT_EQ(context.keptSpanBytes(), 0u);
}

TEST(AggSpanCache, StaleEntriesGoFirstAndAFullFrameKeepsWhatItHas) {
  AM_AggSpanCache cache(900);
  const std::string a = AM_AggSpanCache::keyOf('R', {1.0}), b = AM_AggSpanCache::keyOf('R', {2.0}),
                    c = AM_AggSpanCache::keyOf('T', {1.0}, "c"),
                    d = AM_AggSpanCache::keyOf('T', {1.0}, "d");
  EXPECT_NE(a, b);
  EXPECT_NE(c, d);
  cache.insert(a, spansOf(300));
  cache.insert(b, spansOf(300));
  cache.nextFrame();
  ASSERT_NE(cache.find(b), nullptr);  // b is used in the new frame, a is not
  cache.insert(c, spansOf(300));      // does not fit: a goes
  EXPECT_EQ(cache.find(a), nullptr);
  EXPECT_NE(cache.find(b), nullptr);
  EXPECT_NE(cache.find(c), nullptr);
  cache.insert(d, spansOf(300));  // b and c are of this frame: d is not kept
  EXPECT_EQ(cache.find(d), nullptr);
  EXPECT_LE(cache.bytes(), 900u);
  cache.insert(a, spansOf(10));  // what still fits is kept
  EXPECT_NE(cache.find(a), nullptr);
  cache.nextFrame();
  cache.insert(d, spansOf(300));
  EXPECT_NE(cache.find(d), nullptr);
  EXPECT_EQ(cache.entryCount(), 1u);
  // The same key again replaces its spans.
  cache.insert(d, spansOf(20));
  EXPECT_EQ(cache.find(d)->covers.size(), 20u);
  EXPECT_EQ(cache.entryCount(), 1u);
  EXPECT_EQ(cache.bytes(), spansOf(20).bytes() + d.size());
  // Spans of more than half the budget would push out everything else: they are not kept.
  cache.insert(a, spansOf(500));
  EXPECT_EQ(cache.find(a), nullptr);
  EXPECT_NE(cache.find(d), nullptr);
}

}  // namespace
}  // namespace agg_span_cache_test_cpp
