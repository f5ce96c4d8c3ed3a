// Text of the AGG context with Debian's Vera.ttf: alignment, baselines, the fallback chain of
// fonts, characters without glyphs, the size per context and at scale 1.5, outline and
// monochrome glyphs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AM_AGG_Context.h"
#include "AM_Font.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"
#include "TempFolder.h"

namespace agg_text_test_cpp {
namespace {

namespace {

const std::filesystem::path kVera = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";

struct Ink {
  int left = -1, right = -1, top = -1, bottom = -1;
  bool any() const { return left >= 0; }
};

Ink inkOf(const AM_Context& c) {
  Ink ink;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      if (trx_test::pixelAt(c, x, y).a == 0) continue;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      if (x > ink.right) ink.right = x;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
    }
  return ink;
}

// Restores the process-wide font settings after each test.
class AggText : public testing::Test {
 protected:
  void SetUp() override {
    mFolder = AM_AGG_Context::fontsFolder();
    mSystem = AM_AGG_Context::systemFontPath();
  }
  void TearDown() override {
    AM_AGG_Context::setFontsFolder(mFolder);
    AM_AGG_Context::setSystemFontPath(mSystem);
  }
  std::string mFolder, mSystem;
  AM_Font mVera{kVera};
};

}  // namespace

TEST_F(AggText, AlignmentPutsTheTextAtTheEdgesAndTheCentre) {
  const AM_Rect box{20, 5, 150, 30};
  Ink inks[3];
  for (int alignment = 0; alignment < 3; ++alignment) {
    AM_AGG_Context context(200, 40);
    context.setFont(&mVera);
    context.setFontSize(12);
    context.setPaintRGBA(1, 1, 1, 1);
    context.drawText("Level", box, alignment, false);
    inks[alignment] = inkOf(context);
    ASSERT_TRUE(inks[alignment].any()) << alignment;
  }
  // The text's advance ends at the rectangle's right edge; the last glyph's ink a pixel before.
  EXPECT_GE(inks[2].right, 170 - 2);
  EXPECT_LE(inks[2].right, 170 + 1);
  EXPECT_NEAR(inks[0].left, 20, 2);
  EXPECT_NEAR((inks[1].left + inks[1].right) * 0.5, 95.0, 1.5);
  // Same glyphs, moved.
  EXPECT_EQ(inks[2].right - inks[2].left, inks[0].right - inks[0].left);
}

TEST_F(AggText, BaselineOneSizeBelowTheTopOrHalfASizeBelowTheMiddle) {
  for (bool centred : {false, true}) {
    AM_AGG_Context context(100, 60);
    context.setFont(&mVera);
    context.setFontSize(12);
    context.setPaintRGBA(1, 1, 1, 1);
    context.drawText("HH", {0, 10, 100, 40}, 0, centred);
    const int baseline = centred ? 10 + (40 + 12) / 2 : 10 + 12;
    EXPECT_EQ(inkOf(context).bottom, baseline - 1) << centred;  // "H" stands on the baseline
  }
}

TEST_F(AggText, TextRelativeToAnOriginIsDrawnWhereTheClipMeetsItsPlace) {
  // A control drawing from its own corner (the origin) under a redraw clip of just its area: the
  // clip has no origin, so a line at the control's top lies inside it only once the origin counts.
  struct Case {
    float scale, originX, originY;
    AM_Rect clip;
  };
  const Case cases[] = {
      {1, 10, 40, {9, 39, 150, 30}},  // the clip starts a unit above the control
      {2, 10, 40, {9, 39, 150, 30}},  // at scale 2 the origin is in pixels, the clip in units
      {1, 120, 4, {119, 3, 70, 20}},  // the control far right: the clip starts past the text's x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    AM_AGG_Context context(int(200 * c.scale), int(80 * c.scale));
    context.setScale(c.scale);
    context.setFont(&mVera);
    context.setFontSize(10);
    context.setPaintRGBA(1, 1, 1, 1);
    context.setOrigin(c.originX * c.scale, c.originY * c.scale);
    context.setClip(c.clip);
    context.drawText("Channel", {1, 1, 60, 12}, 0, true);
    const Ink ink = inkOf(context);
    ASSERT_TRUE(ink.any());
    EXPECT_GE(ink.top, int(c.clip.y * c.scale));
    EXPECT_GE(ink.left, int((c.originX + 1) * c.scale) - 1);
  }
}

TEST_F(AggText, TheFallbackChainOfFonts) {
  trx_test::TempFolder folder("agg-fonts");
  const std::filesystem::path withVera = folder / "with";
  std::filesystem::create_directories(withVera);
  std::filesystem::copy_file(kVera, withVera / "Vera.ttf");
  std::filesystem::create_directories(folder / "empty");
  AM_Font missing(folder / "gone.ttf");
  trx_test::writeFile(folder / "broken.ttf", std::string(5000, 'x'));
  AM_Font broken(folder / "broken.ttf");
  struct Case {
    const char* what;
    AM_Font* font;
    std::filesystem::path fontsFolder;
    std::filesystem::path systemFont;
    std::filesystem::path loaded;  // empty: none
    bool usingVera;
  };
  const Case cases[] = {
      {"the chosen font", &mVera, withVera, kVera, kVera, false},
      {"no font: Vera of the fonts folder", nullptr, withVera, kVera, withVera / "Vera.ttf", true},
      {"no font, none in the folder: the system's", nullptr, folder / "empty", kVera, kVera, true},
      {"a missing font falls back", &missing, withVera, kVera, withVera / "Vera.ttf", true},
      {"a broken font falls back", &broken, folder / "empty", kVera, kVera, true},
      {"nothing to load", nullptr, folder / "empty", folder / "none.ttf", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_AGG_Context::setFontsFolder(c.fontsFolder.string());
    AM_AGG_Context::setSystemFontPath(c.systemFont.string());
    trx_test::LogCapture log;
    AM_AGG_Context context(120, 30);
    context.setFont(c.font);
    context.setPaintRGBA(1, 1, 1, 1);
    const float width = context.measureText("Fallback");
    context.drawText("Fallback", {0, 0, 120, 30}, 0, true);
    EXPECT_EQ(context.loadedFontPath(), c.loaded.string());
    EXPECT_EQ(log.contains("using VERA!"), c.usingVera) << log.text();
    if (c.loaded.empty()) {
      EXPECT_EQ(width, 0.0f);
      EXPECT_TRUE(log.contains("No load font, arrrgh!\n")) << log.text();
      EXPECT_FALSE(inkOf(context).any());
    } else {
      EXPECT_GT(width, 30.0f);
      EXPECT_TRUE(inkOf(context).any());
      EXPECT_FALSE(log.contains("No load font")) << log.text();
    }
  }
}

TEST_F(AggText, CharactersWithoutGlyphsAreSkippedWithALineEach) {
  struct Case {
    const char* text;
    int lines;
    bool ink;
  };
  const Case cases[] = {
      {"\xE4\xB8\xAD\xE6\x96\x87", 2, false},  // two CJK characters Vera has no glyph for
      {"A\xE4\xB8\xAD"
       "B",
       1, true},
      {"AB", 0, true},
  };
  for (const Case& c : cases) {
    AM_AGG_Context context(100, 30);
    context.setFont(&mVera);
    context.setPaintRGBA(1, 1, 1, 1);
    trx_test::LogCapture log;
    context.drawText(c.text, {0, 0, 100, 30}, 0, true);
    std::string expected;
    for (int k = 0; k < c.lines; ++k) expected += "no glyph...\n";
    EXPECT_EQ(log.text(), expected) << c.text;
    EXPECT_EQ(inkOf(context).any(), c.ink) << c.text;
  }
  // Unmeasured too: "A<CJK>B" is as wide as "AB" (less kerning across the gap).
  AM_AGG_Context context(10, 10);
  context.setFont(&mVera);
  EXPECT_NEAR(context.measureText("A\xE4\xB8\xAD"
                                  "B"),
              context.measureText("AB"), 1.0f);
}

TEST_F(AggText, EachContextMeasuresWithItsOwnSize) {
  AM_AGG_Context small(10, 10), large(10, 10);
  small.setFont(&mVera);
  large.setFont(&mVera);
  small.setFontSize(9);
  const float alone = small.measureText("Resonance");
  large.setFontSize(18);
  const float largeWidth = large.measureText("Resonance");
  EXPECT_EQ(small.measureText("Resonance"), alone);          // not the other editor's 18
  EXPECT_NEAR(largeWidth, 2.0f * alone, 0.1f * largeWidth);  // hinted: not exactly twice
  EXPECT_NEAR(small.measureString("Resonance"), alone, 0.001f);
}

TEST_F(AggText, AtScaleOneAndAHalfMeasuringUsesTheExactSizeDrawingWholePixels) {
  AM_AGG_Context context(200, 40);
  context.setFont(&mVera);
  context.setFontSize(9);
  context.setScale(1.5f);
  context.setPaintRGBA(1, 1, 1, 1);
  const float width = context.measureText("Envelope");
  EXPECT_DOUBLE_EQ(context.textEngineHeight(), 13.5);
  context.drawText("Envelope", {0, 0, 120, 20}, 0, false);
  EXPECT_DOUBLE_EQ(context.textEngineHeight(), 13.0);
  AM_AGG_Context unscaled(10, 10);
  unscaled.setFont(&mVera);
  unscaled.setFontSize(9);
  EXPECT_NEAR(width, 1.5f * unscaled.measureText("Envelope"), 0.1f * width);
}

TEST_F(AggText, OutlineGlyphsAreAntiAliasedNativeOnesAreNot) {
  float widths[2];
  for (bool outline : {false, true}) {
    AM_AGG_Context context(160, 40);
    context.setFont(&mVera);
    context.setFontSize(14);
    context.setOutlineText(outline);
    context.setPaintRGBA(1, 1, 1, 1);
    widths[outline] = context.measureText("Oscillator");
    context.drawText("Oscillator", {0, 0, 160, 40}, 0, true);
    bool partial = false;
    for (int a : trx_test::alphaBytes(context)) partial = partial || (a != 0 && a != 255);
    EXPECT_EQ(partial, outline);
    EXPECT_TRUE(inkOf(context).any());
  }
  EXPECT_NEAR(widths[0], widths[1], 3.0f);
}

TEST_F(AggText, FontPathsOfAnyLength) {
  trx_test::TempFolder folder("agg-long");
  std::filesystem::path deep = folder.root();
  for (int k = 0; k < 12; ++k) deep /= std::string(60, char('a' + k));
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(kVera, deep / "Long.ttf");
  ASSERT_GT(deep.string().size(), 700u);
  AM_Font font(deep / "Long.ttf");
  AM_AGG_Context context(10, 10);
  context.setFont(&font);
  EXPECT_GT(context.measureText("Long"), 10.0f);
  EXPECT_EQ(context.loadedFontPath(), (deep / "Long.ttf").string());
}

TEST_F(AggText, AMegabyteOfTextIsFittedIntoTheRectangle) {
  // The text is measured once and cut to what fits; nothing is drawn outside the rectangle.
  std::string text;
  while (text.size() < 1024 * 1024) text += "Sub Rumble \xC3\xA9 ";
  AM_AGG_Context context(200, 40);
  context.setFont(&mVera);
  context.setPaintRGBA(1, 1, 1, 1);
  context.drawText(text.c_str(), {10, 0, 150, 40}, 1, true);
  const Ink ink = inkOf(context);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.left, 10 - 1);
  EXPECT_LE(ink.right, 160 + 1);
}

TEST_F(AggText, AContextGoingBackAndForthBetweenFontsDrawsAsAFreshOne) {
  // The engine's settings are not set again when they did not change, and measures are
  // remembered: a face loaded again must still get its size, each setting its own value and
  // each measure its own font's, whatever the steps before.
  AM_Font bold{kVera.parent_path() / "VeraBd.ttf"};
  struct Step {
    AM_Font* font;
    float size, scale;
    bool outline;
  } steps[] = {{&mVera, 12, 1, true}, {&bold, 12, 1, true},    {&mVera, 12, 1, true},
               {&bold, 20, 1, false}, {&mVera, 20, 1, false},  {&mVera, 12, 1, false},
               {&bold, 12, 1, true},  {&mVera, 9, 1.5f, true}, {&bold, 9, 1.5f, true},
               {&mVera, 12, 1, true}, {&mVera, 12, 1, false},  {&mVera, 12, 1, true}};
  const AM_Rect box{0, 0, 120, 30};
  auto draw = [&](AM_AGG_Context& context, const Step& step) -> float {
    context.setScale(step.scale);
    context.setFont(step.font);
    context.setFontSize(step.size);
    context.setOutlineText(step.outline);
    context.setPaintRGBA(1, 1, 1, 1);
    const float width = context.measureText("Waveform 7");
    context.drawText("Waveform 7", box, 1, true);  // centred: placed by its measure
    return width;
  };
  AM_AGG_Context reused(180, 45);
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.font->path() << " " << step.size << " x" << step.scale
                                    << (step.outline ? " outline" : ""));
    reused.setBounds({0, 0, 180, 45});  // cleared
    const float width = draw(reused, step);
    AM_AGG_Context fresh(180, 45);
    EXPECT_EQ(width, draw(fresh, step));
    EXPECT_TRUE(inkOf(fresh).any());
    EXPECT_EQ(trx_test::alphaBytes(reused), trx_test::alphaBytes(fresh));
  }
}
}  // namespace
}  // namespace agg_text_test_cpp
