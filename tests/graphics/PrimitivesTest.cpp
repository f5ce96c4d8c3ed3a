#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AM_BlendModes.h"
#include "AM_MemoryContext.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"

namespace primitives_test_cpp {
namespace {

using trx_test::coveredArea;
using trx_test::FixedWidthContext;
using trx_test::Pixel;
using trx_test::pixelAt;

namespace {

constexpr double kPi = 3.14159265358979;

// Area of the regular polygon of the circle primitive: 4 d points on the radius.
double circlePolygonArea(double radius) {
  const int d = std::max(1, std::min(64, int(radius)));
  const int n = 4 * d;
  return 0.5 * n * radius * radius * std::sin(2.0 * kPi / n);
}

}  // namespace

TEST(Primitives, Rectangles) {
  struct Case {
    const char* what;
    AM_Rect rect;
    double area;
  };
  const Case cases[] = {
      {"too narrow", {2, 2, 0.05f, 10}, 0},
      {"too flat", {2, 2, 0.2f, 0.005f}, 0},
      {"ten by ten on whole pixels", {3, 3, 10, 10}, 100},
      {"negative size", {10, 10, -5, 5}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_MemoryContext context(20, 20);
    context.setPaintRGBA(1, 1, 1, 1);
    context.fillRect(c.rect);
    EXPECT_DOUBLE_EQ(coveredArea(context), c.area);
  }
  // A line wider than the rectangle fills the rectangle grown by half the line on every side.
  AM_MemoryContext thick(20, 20);
  thick.setPaintRGBA(1, 1, 1, 1);
  thick.strokeRect({10, 10, 4, 4}, 6.0f);
  EXPECT_DOUBLE_EQ(coveredArea(thick), 100.0);
  EXPECT_EQ(pixelAt(thick, 7, 7).a, 255);
  EXPECT_EQ(pixelAt(thick, 6, 7).a, 0);
  // Otherwise the outline is stroked: a band of the line's width around the edges.
  AM_MemoryContext thin(20, 20);
  thin.setPaintRGBA(1, 1, 1, 1);
  thin.strokeRect({5, 5, 10, 10}, 2.0f);
  EXPECT_NEAR(coveredArea(thin), 12.0 * 12.0 - 8.0 * 8.0, 1e-6);
}

TEST(Primitives, Circles) {
  for (float radius : {0.3f, 5.0f, 20.0f, 64.0f, 200.0f}) {
    SCOPED_TRACE(radius);
    AM_MemoryContext c(420, 420);
    c.setPaintRGBA(1, 1, 1, 1);
    c.fillCircle({210, 210}, radius);
    // A circle below radius 1 is a diamond; 4 points per unit of radius up to 256 points.
    // Truncated coverage loses up to 1/255 per pixel along the edge.
    EXPECT_NEAR(coveredArea(c), circlePolygonArea(radius), 0.02 + 2 * kPi * radius / 255);
  }
  AM_MemoryContext ring(60, 60);
  ring.setPaintRGBA(1, 1, 1, 1);
  ring.strokeCircle({30, 30}, 20.0f, 2.0f);
  EXPECT_NEAR(coveredArea(ring), circlePolygonArea(21) - circlePolygonArea(19), 2.5);
  EXPECT_EQ(pixelAt(ring, 30, 30).a, 0);
}

TEST(Primitives, Rings) {
  // A full turn without an inner radius is the circle.
  AM_MemoryContext full(60, 60), circle(60, 60);
  full.setPaintRGBA(1, 1, 1, 1);
  circle.setPaintRGBA(1, 1, 1, 1);
  full.fillRing({30, 30}, 0.0f, 20.0f, 0.0f, 360.0f);
  circle.fillCircle({30, 30}, 20.0f);
  EXPECT_EQ(trx_test::alphaBytes(full), trx_test::alphaBytes(circle));

  // 0 to 90 degrees runs clockwise from the top: the upper right quadrant.
  AM_MemoryContext quarter(60, 60);
  quarter.setPaintRGBA(1, 1, 1, 1);
  quarter.fillRing({30, 30}, 10.0f, 20.0f, 0.0f, 90.0f);
  EXPECT_NEAR(coveredArea(quarter), kPi * (400 - 100) / 4, 2.0);
  EXPECT_EQ(pixelAt(quarter, 40, 19).a, 255);  // up and right
  EXPECT_EQ(pixelAt(quarter, 19, 40).a, 0);
  EXPECT_EQ(pixelAt(quarter, 40, 40).a, 0);

  // Beyond a turn a ring covers what one turn covers, however many turns (or hundreds of
  // thousands) the span holds, and whichever way it runs.
  struct Turns {
    float end, oneTurnEnd;
  };
  for (const Turns& t : {Turns{735.0f, 375.0f}, Turns{1e7f, 375.0f}, Turns{-1e8f, -345.0f}}) {
    SCOPED_TRACE(t.end);
    AM_MemoryContext turns(60, 60), oneTurn(60, 60);
    turns.setPaintRGBA(1, 1, 1, 1);
    oneTurn.setPaintRGBA(1, 1, 1, 1);
    turns.fillRing({30, 30}, 10.0f, 20.0f, 15.0f, t.end);
    oneTurn.fillRing({30, 30}, 10.0f, 20.0f, 15.0f, t.oneTurnEnd);
    EXPECT_EQ(trx_test::alphaBytes(turns), trx_test::alphaBytes(oneTurn));
    EXPECT_NEAR(coveredArea(turns), kPi * (400 - 100), 2.0);
  }

  // Spans of a few degrees: one step, a thin sector (never a division by zero).
  for (float span : {2.0f, 3.0f, 4.0f, 0.5f}) {
    SCOPED_TRACE(span);
    AM_MemoryContext thin(120, 120);
    thin.setPaintRGBA(1, 1, 1, 1);
    thin.fillRing({60, 60}, 30.0f, 55.0f, 45.0f, 45.0f + span);
    const double sector = kPi * (55.0 * 55.0 - 30.0 * 30.0) * span / 360.0;
    EXPECT_NEAR(coveredArea(thin), sector, 0.05 * sector + 0.5);
  }
}

TEST(Primitives, PointRunsAndPaths) {
  // Two runs of opposite direction over each other: filled one by one, so the overlap is
  // painted (in one polygon they would cancel).
  const std::vector<AM_Point> runs = {{2, 2}, {2, 12}, {12, 12}, {12, 2}, kPathSeparator,
                                      {2, 2}, {12, 2}, {12, 12}, {2, 12}};
  AM_MemoryContext each(16, 16), together(16, 16);
  each.setPaintRGBA(1, 1, 1, 1);
  together.setPaintRGBA(1, 1, 1, 1);
  each.fillPointRuns(runs);
  together.fillPolygon(runs.data(), std::int32_t(runs.size()));
  EXPECT_DOUBLE_EQ(coveredArea(each), 100.0);
  EXPECT_DOUBLE_EQ(coveredArea(together), 0.0);

  // Open runs are stroked without joining across the separator.
  const std::vector<AM_Point> lines = {{2, 4}, {14, 4}, kPathSeparator, {2, 10}, {14, 10}};
  AM_MemoryContext stroked(16, 16);
  stroked.setPaintRGBA(1, 1, 1, 1);
  stroked.strokePointRuns(lines, 2.0f, false);
  EXPECT_DOUBLE_EQ(coveredArea(stroked), 2 * 12 * 2.0);
  EXPECT_EQ(pixelAt(stroked, 8, 7).a, 0);

  // A circle of four cubic segments (the usual 0.5523 control length).
  const float r = 30, k = 0.5523f * r, cx = 40, cy = 40;
  const std::vector<AM_CubicSegment> round = {
      {{cx + r, cy}, {cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}},
      {{cx, cy + r}, {cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}},
      {{cx - r, cy}, {cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}},
      {{cx, cy - r}, {cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}}};
  AM_MemoryContext path(80, 80);
  path.setPaintRGBA(1, 1, 1, 1);
  path.fillPath(round);
  EXPECT_NEAR(coveredArea(path), kPi * r * r, 10.0);
  AM_MemoryContext outline(80, 80);
  outline.setPaintRGBA(1, 1, 1, 1);
  outline.strokePath(round, 2.0f, true);
  EXPECT_NEAR(coveredArea(outline), 2 * kPi * r * 2.0, 8.0);
}

TEST(Primitives, Lines) {
  AM_MemoryContext c(40, 40);
  c.setPaintRGBA(1, 1, 1, 1);
  c.drawLine({5, 20}, {35, 20}, 4.0f);  // flat ends: 30 x 4
  EXPECT_DOUBLE_EQ(coveredArea(c), 120.0);
  AM_MemoryContext diagonal(40, 40);
  diagonal.setPaintRGBA(1, 1, 1, 1);
  diagonal.drawLine({5, 5}, {35, 35}, 2.0f);
  EXPECT_NEAR(coveredArea(diagonal), 30.0 * std::sqrt(2.0) * 2.0, 0.5);
}

TEST(Primitives, FitTextMiddle) {
  FixedWidthContext c(10.0f);             // 10 pixels per character
  const char* text = "abcdefghijklmnop";  // 16 characters, 160 pixels: fitting uses 152
  struct Case {
    float width;
    const char* expected;
  };
  const Case cases[] = {
      {152.0f, "abcdefghijklmnop"},  // fits within the 8-pixel allowance
      {95.0f, "abcde...op"},         // 10 characters: the first 5, "...", the last 2
      {104.5f, "abcde...nop"},       // 11 characters: one more at the end
      {66.5f, "abcdefg"},            // 7 characters: no "..."
      {5.0f, ""},                    // nothing fits
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    EXPECT_STREQ(c.fitTextMiddle(text, k.width), k.expected);
  }
  // A result handed back in is fitted again, not overwritten on the way.
  const char* once = c.fitTextMiddle(text, 95.0f);
  EXPECT_STREQ(c.fitTextMiddle(once, 60.0f), "abcde.");  // 6 of its 10 characters

  // Texts longer than the 255-character scratch never overrun it.
  const std::string longText(300, 'x');
  EXPECT_EQ(std::string(c.fitTextMiddle(longText.c_str(), 1e6f)), std::string(255, 'x'));
  const std::string shortened = c.fitTextMiddle(longText.c_str(), 2900.0f);
  EXPECT_EQ(shortened.size(), 255u);
  EXPECT_EQ(shortened.substr(127, 3), "...");
  const std::string megabyte(1 << 20, 'y');
  EXPECT_EQ(std::string(c.fitTextMiddle(megabyte.c_str(), 1e9f)).size(), 255u);
}

namespace {

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80 || out.empty()) out.emplace_back();
    out.back().push_back(char(byte));
  }
  return out;
}

// Measures 10 pixels per character, however many bytes it takes.
class CharacterWidthContext : public trx_test::FixedWidthContext {
 public:
  float measureText(const char* text) override {
    return text ? 10.0f * float(characters(text).size()) : 0.0f;
  }
};

}  // namespace

TEST(Primitives, FitTextMiddleCutsWholeCharacters) {
  CharacterWidthContext c;
  // Characters of one to four bytes.
  const std::string text =
      "S\xC3\xA4gezahn \xE2\x86\x92 \xCE\xA9mega \xF0\x9D\x84\x9E F\xC3\xBClle";
  const std::vector<std::string> chars = characters(text);
  const int length = int(chars.size());
  auto join = [&](int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += chars[std::size_t(i)];
    return out;
  };
  for (int width = 0; width <= 10 * length; ++width) {
    SCOPED_TRACE(width);
    // The rule in characters: n of them remain, the middle ones give way to "...".
    std::string expected = text;
    if (float(width) < 10.0f * float(length) - 8.0f) {
      const int n = int(double(length) * (double(width) / (10.0 * length - 8.0)));
      if (n > 7)
        expected = join(0, n / 2) + "..." + join(length - (n / 2 - 3 + n % 2), length);
      else
        expected = join(0, n);
    }
    EXPECT_EQ(std::string(c.fitTextMiddle(text.c_str(), float(width))), expected);
  }

  // Beyond the 255-byte scratch: whole characters that fit, never the first bytes of one.
  std::string clefs;
  for (int i = 0; i < 300; ++i) clefs += "\xF0\x9D\x84\x9E";
  const std::string whole = c.fitTextMiddle(clefs.c_str(), 1e9f);
  EXPECT_EQ(whole, clefs.substr(0, 252));
  const std::string shortened = c.fitTextMiddle(clefs.c_str(), 2000.0f);  // 200 characters
  EXPECT_LE(shortened.size(), 255u);
  const std::size_t dots = shortened.find("...");
  ASSERT_NE(dots, std::string::npos);
  EXPECT_EQ(dots % 4, 0u);
  EXPECT_EQ((shortened.size() - dots - 3) % 4, 0u);
  EXPECT_GT(shortened.size(), 240u);  // as many characters as the scratch holds
}

TEST(Primitives, FitTextFront) {
  FixedWidthContext c(10.0f);
  std::string out;
  EXPECT_EQ(c.fitTextFront(out, "abcdefghij", 95.0f), "abcdefghij");
  EXPECT_EQ(c.fitTextFront(out, "abcdefghij", 60.0f), "...hij");
  EXPECT_EQ(c.fitTextFront(out, "abcdefghij", 10.0f), "...");  // not even "..." fits
  EXPECT_EQ(c.fitTextFront(out,
                           "\xc3\xa4\xc3\xb6\xc3\xbc"
                           "abc",
                           75.0f),
            "...\xc3\xbc"
            "abc");  // whole characters go, never half of one
  // A megabyte-long text is shortened without measuring every prefix of it.
  const std::string longText(1 << 20, 'z');
  EXPECT_EQ(c.fitTextFront(out, longText.c_str(), 100.0f), "..." + std::string(7, 'z'));
}

TEST(Primitives, DrawTextWrapped) {
  struct Case {
    const char* what;
    const char* text;
    float width, height;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"two short words", "one two", 100, 100, {"one two"}},
      {"a line break between them", "one\r\ntwo", 100, 100, {"one", "two"}},
      {"a line feed and carriage return", "one\n\rtwo", 100, 100, {"one", "two"}},
      {"wrapped at the last blank", "one two three four", 100, 100, {"one two", "three four"}},
      {"a word wider than the box", "abcdefghijklmno xy", 100, 100, {"abcdefghijklmno", " xy"}},
      {"lines beyond the bottom are not drawn", "aa\nbb\ncc\ndd", 100, 30, {"aa", "bb"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FixedWidthContext c(10.0f);
    c.setClip({1, 2, 3, 4});
    const float used = c.drawTextWrapped(k.text, {0, 0, k.width, k.height}, 2, 12.0f);
    std::vector<std::string> drawn;
    for (const auto& line : c.lines) drawn.push_back(line.text);
    EXPECT_EQ(drawn, k.lines);
    EXPECT_GE(used, 12.0f * float(k.lines.size()));
    EXPECT_EQ(c.lines.front().alignment, 2);
    EXPECT_FLOAT_EQ(c.lines.front().rect.height, 12.0f);
    EXPECT_FLOAT_EQ(c.getClip().width, 3.0f);  // the clip comes back
  }
  // Thousands of lines: drawing stops after 2000 with a log line.
  trx_test::LogCapture log;
  FixedWidthContext c(10.0f);
  const std::string many(5000, '\n');
  const float used = c.drawTextWrapped(("x" + many + "y").c_str(), {0, 0, 100, 1e7f}, 0, 1.0f);
  EXPECT_TRUE(log.contains("lots of iterations..."));
  EXPECT_EQ(c.lines.size(), 2000u);
  EXPECT_FLOAT_EQ(used, 2000.0f);
}

TEST(Primitives, CompositeInto) {
  AM_MemoryContext source(4, 2), destination(10, 10);
  trx_test::setPixel(source, 0, 0, {0, 0, 128, 128});  // half-transparent red
  trx_test::setPixel(source, 1, 0, {255, 255, 255, 255});
  trx_test::setPixel(destination, 3, 2, {200, 100, 50, 255});
  trx_test::setPixel(destination, 4, 2, {200, 100, 50, 255});
  destination.setOrigin(1, 0);
  source.drawInto(&destination, {2, 2, 4, 2}, 0);  // mode 0: the destination's mode (normal)
  // 1:1 "normal": an exact premultiplied over at origin + rectangle.
  EXPECT_EQ(pixelAt(destination, 3, 2), (Pixel{100, 50, 153, 255}));
  EXPECT_EQ(pixelAt(destination, 4, 2), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(destination, 5, 2), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(destination, 2, 2), (Pixel{0, 0, 0, 0}));

  // Twice as wide: sampled bilinearly between the source pixels.
  AM_MemoryContext ramp(2, 1), wide(4, 1);
  trx_test::setPixel(ramp, 0, 0, {0, 0, 0, 255});
  trx_test::setPixel(ramp, 1, 0, {200, 200, 200, 255});
  ramp.compositeInto(&wide, {0, 0, 4, 1}, kBlendNormal);
  // The weights are bytes that sum to a little less than 255.
  EXPECT_EQ(pixelAt(wide, 0, 0), (Pixel{0, 0, 0, 253}));
  EXPECT_EQ(pixelAt(wide, 1, 0).b, 98);  // halfway: weights 127 and 126
  EXPECT_EQ(pixelAt(wide, 2, 0).b, 198);

  // Other modes go through the blend; the destination's clip (times its scale) limits it.
  AM_MemoryContext solid(3, 3), target(6, 6);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) trx_test::setPixel(solid, x, y, {0, 0, 0, 255});
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) trx_test::setPixel(target, x, y, {90, 90, 90, 255});
  target.setScale(2.0f);
  target.setClip({0, 0, 1, 1});  // pixels 0 and 1 of each axis
  solid.compositeInto(&target, {0, 0, 3, 3}, kBlendErase);
  EXPECT_EQ(pixelAt(target, 1, 1), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(target, 2, 1), (Pixel{90, 90, 90, 255}));
  solid.compositeInto(&target, {0, 0, 0, 3}, kBlendErase);  // empty rectangle: nothing
  solid.compositeInto(&target, {NAN, 0, 3, 3}, kBlendErase);
  EXPECT_EQ(pixelAt(target, 2, 2), (Pixel{90, 90, 90, 255}));
}

}  // namespace
}  // namespace primitives_test_cpp
