/*
 * Checks colours both free-standing and inside a registry: gradient sampling, conversion between
 * RGB, HSV and packed bytes, description lines, copying, naming and alpha. Gradients come from one
 * helper that registers a colour and then hangs numbered elements under it, and some tests compare
 * those element names literally. Table-driven tests put the failing row in the trace. Generated
 * names depend on a running counter, so the test for them measures that counter before relying on
 * it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AM_Colour.h"
#include "AM_GraphicsRegistry.h"
#include "LogCapture.h"

namespace colour_test_cpp {
namespace {

namespace {

struct Rgba {
  float r, g, b, a;
};

void expectRgba(const AM_Colour& c, Rgba e, float tolerance = 1e-6f) {
  EXPECT_NEAR(c.red(), e.r, tolerance);
  EXPECT_NEAR(c.green(), e.g, tolerance);
  EXPECT_NEAR(c.blue(), e.b, tolerance);
  EXPECT_NEAR(c.alpha(), e.a, tolerance);
}

// A registered gradient: its own colour at location 0, then the given stops as elements.
AM_Colour* gradient(AM_GraphicsRegistry& registry, const char* name, std::uint32_t own,
                    std::initializer_list<std::pair<float, std::uint32_t>> stops) {
  auto* g = new AM_Colour(&registry, name, own);
  registry.addColour(g);
  int n = 0;
  for (const auto& [location, rgba] : stops) {
    // Elements are numbered from 0 in the order given, so 'sky' with two stops gets 'sky 0' and
    // 'sky 1'; changing this breaks the texts expected in SetupLines and CopyOfAGradient.
    auto* e =
        new AM_Colour(&registry, (std::string(name) + " " + std::to_string(n++)).c_str(), rgba);
    e->setElement(true);
    e->setLocation(location);
    registry.addElement(g, e);
  }
  return g;
}

}  // namespace

TEST(Colour, SampleGradient) {
  AM_GraphicsRegistry registry;
  AM_Colour* blackToRed = gradient(registry, "ramp", 0x000000ff, {{1.0f, 0xff0000ff}});
  // The gradient's own black at 0 acts as the first stop. At 0.1 the sample lies 0.1 / 0.25 = 0.4
  // of the way to red; at 0.5 it is midway between red at 0.25 and blue at 0.75, hence half of
  // each.
  AM_Colour* threeStops =
      gradient(registry, "three", 0x000000ff, {{0.25f, 0xff0000ff}, {0.75f, 0x0000ffff}});
  AM_Colour plain(&registry, "plain", 0x336699cc);
  struct Case {
    const char* what;
    const AM_Colour* source;
    float position;
    Rgba expected;
  };
  const Case cases[] = {
      {"halfway between two stops", blackToRed, 0.5f, {0.5f, 0, 0, 1}},
      {"beyond the last stop", blackToRed, 2.0f, {1, 0, 0, 1}},
      {"before the first stop counts as 0", blackToRed, -1.0f, {0, 0, 0, 1}},
      {"between two elements", threeStops, 0.5f, {0.5f, 0, 0.5f, 1}},
      {"between the gradient's own colour and an element", threeStops, 0.1f, {0.4f, 0, 0, 1}},
      {"on a stop", threeStops, 0.75f, {0, 0, 1, 1}},
      {"a colour without elements is copied",
       &plain,
       0.3f,
       {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0xcc / 255.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_Colour sample;
    sample.sampleGradient(c.source, c.position);
    expectRgba(sample, c.expected);
  }
  // The gradient counts as its own element 0, so two stops give three elements with indices 0 to
  // 2, and an index past the end gives null.
  EXPECT_EQ(threeStops->elementCount(), 3);
  EXPECT_EQ(threeStops->element(0), threeStops);
  EXPECT_EQ(threeStops->element(3), nullptr);
}

TEST(Colour, HsvRoundTrip) {
  struct Case {
    Rgba rgb;
    float hue, saturation, value;
  };
  // For 0.2, 0.3, 0.9 the spread is 0.7, so saturation is 0.7 / 0.9 = 0.777778 and, with blue
  // largest, hue is 60 x (4 + (0.2 - 0.3) / 0.7) = 231.43. For 0.9, 0.1, 0.5 the hue comes to -30,
  // which wraps to 330.
  const Case cases[] = {
      {{1, 0, 0, 1}, 0, 1, 1},
      {{0, 1, 0, 1}, 120, 1, 1},
      {{0, 0, 1, 1}, 240, 1, 1},
      {{1, 0.5f, 0, 1}, 30, 1, 1},
      {{0.4f, 0.4f, 0.4f, 1}, 0, 0, 0.4f},  // grey: no hue, no saturation
      {{0.2f, 0.3f, 0.9f, 1}, 231.428574f, 0.777778f, 0.9f},
      {{0.9f, 0.1f, 0.5f, 1}, 330, 0.888889f, 0.9f},
      {{0, 0, 0, 1}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b);
    AM_Colour colour;
    colour.setRGBAf(c.rgb.r, c.rgb.g, c.rgb.b, 1);
    EXPECT_NEAR(colour.updateHSVFromRGB(), c.hue, 1e-3f);
    EXPECT_NEAR(colour.saturation(), c.saturation, 1e-5f);
    EXPECT_NEAR(colour.value(), c.value, 1e-6f);
    colour.setRGBAf(0.123f, 0.456f, 0.789f, 1);  // r, g, b come back from the cache alone
    colour.updateRGBFromHSV();
    expectRgba(colour, {c.rgb.r, c.rgb.g, c.rgb.b, 1}, 1e-5f);
  }
}

TEST(Colour, ShiftAndTint) {
  AM_Colour c;
  c.setHSV(350, 0.8f, 0.5f);
  // Hue wraps around the circle while saturation and value are clamped to 0..1: 350 + 30 = 380
  // becomes 20, 0.8 + 0.5 stops at 1 and 0.5 - 0.7 stops at 0.
  c.shiftHSV(30, 0.5f, -0.7f);
  EXPECT_FLOAT_EQ(c.hue(), 20);
  EXPECT_FLOAT_EQ(c.saturation(), 1);
  EXPECT_FLOAT_EQ(c.value(), 0);
  c.shiftHSV(-40, -2, 0);
  EXPECT_FLOAT_EQ(c.hue(), 340);
  EXPECT_FLOAT_EQ(c.saturation(), 0);

  AM_Colour grey;
  grey.setRGBAf(0.3f, 0.3f, 0.3f, 0.7f);
  AM_Colour tint;
  tint.setRGBAf(0, 0, 1, 0);  // transparent tint: no change
  grey.tintTowards(&tint);
  expectRgba(grey, {0.3f, 0.3f, 0.3f, 0.7f});
  tint.setRGBAf(0, 0, 1, 1);  // opaque: the tint's direction at the grey's length
  // The grey's length is sqrt(3 x 0.3 x 0.3) = 0.519615, which goes wholly to blue; its alpha of
  // 0.7 is kept.
  grey.tintTowards(&tint);
  expectRgba(grey, {0, 0, 0.519615f, 0.7f});
  AM_Colour white;
  white.setRGBAf(1, 1, 1, 1);
  white.tintTowards(&tint);  // the length sqrt(3) is limited to 1 per channel
  expectRgba(white, {0, 0, 1, 1});
}

TEST(Colour, ByteConversions) {
  AM_Colour c;
  // Alpha is the top byte here, then red, green and blue. Red is divided by alpha rather than by
  // 255: 0x40 / 0x80 = 0.5.
  c.setARGB32Unpremultiplied(0x80400000u);  // premultiplied half-transparent dark red
  expectRgba(c, {0x40 / 128.0f, 0, 0, 0x80 / 255.0f});
  c.setARGB32Unpremultiplied(0x00000000u);  // no alpha: no colour, and no NaN
  expectRgba(c, {0, 0, 0, 0});
  c.setRGBAf(0.5f, 0.0f, 1.0f, 0.0f);
  c.unpremultiply();
  expectRgba(c, {0, 0, 0, 0});

  c.setRGBAf(1.0f, 0.5f, 0.25f, 0.5f);
  std::uint8_t bgra[4];
  c.premultipliedBGRA8(bgra);  // A = trunc(127.5) = 127, each channel trunc(channel x 127)
  // Blue comes first in memory: 0.25 x 127 = 31.75 gives 31, and green 0.5 x 127 = 63.5 gives 63.
  EXPECT_EQ(bgra[0], 31);
  EXPECT_EQ(bgra[1], 63);
  EXPECT_EQ(bgra[2], 127);
  EXPECT_EQ(bgra[3], 127);

  c.setRGBA32(0x11223344u);
  EXPECT_EQ(c.rgba32(), 0x11223344u);
}

TEST(Colour, SetupLines) {
  AM_GraphicsRegistry registry;
  struct Case {
    const char* what;
    std::uint32_t rgba;
    float location;
    const char* expected;
  };
  // Hexadecimal digits are written without padding, and a location of 0 is left out.
  const Case cases[] = {
      {"bytes red first", 0x11223344u, 0, "\n\nCOLOUR name='c' rgba='11223344'"},
      {"opaque red", 0xff0000ffu, 0, "\n\nCOLOUR name='c' rgba='ff0000ff'"},
      {"opaque black without leading zeros", 0x000000ffu, 0, "\n\nCOLOUR name='c' rgba='ff'"},
      {"transparent black", 0, 0, "\n\nCOLOUR name='c' rgba='0'"},
      {"with a location", 0x20304050u, 0.5f,
       "\n\nCOLOUR name='c' rgba='20304050' location='0.500000'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_Colour colour(&registry, "c", c.rgba);
    colour.setLocation(c.location);
    std::string out;
    colour.writeSetupLines(out);
    EXPECT_EQ(out, c.expected);
  }
  AM_Colour* g = gradient(registry, "ramp", 0x000000ff, {{0.25f, 0xff0000ff}});
  std::string out;
  g->element(1)->writeSetupLines(out);
  EXPECT_EQ(out, "\n\nCOL_ELEMENT name='ramp 0' parent='ramp' rgba='ff0000ff' location='0.250000'");

  // The write message (39) writes only what is included in the setup.
  out.clear();
  // The string travels as the message's payload and text is appended to it, hence the clearing
  // before each send. The gradient answers with its own line alone, without its element's.
  g->receive(nullptr, AM_GuiObject::kMessageWriteSetup, 0, &out);
  EXPECT_EQ(out, "\n\nCOLOUR name='ramp' rgba='ff'");
  g->setSelectedExcluded(true);
  out.clear();
  g->receive(nullptr, AM_GuiObject::kMessageWriteSetup, 0, &out);
  EXPECT_EQ(out, "");
}

TEST(Colour, CopyOfAGradient) {
  AM_GraphicsRegistry registry;
  AM_Colour* g = gradient(registry, "sky", 0x102030ff, {{0.5f, 0xff0000ff}, {1.0f, 0x00ff00ff}});
  // Copying duplicates the elements too, and each gets the 'Copy of ' prefix.
  auto* copy = new AM_Colour(*g, &registry);
  registry.addColour(copy);
  EXPECT_STREQ(copy->getName(), "Copy of sky");
  EXPECT_TRUE(copy->flags() & AM_Colour::kFlagNamed);
  ASSERT_EQ(copy->elementCount(), 3);
  EXPECT_STREQ(copy->element(1)->getName(), "Copy of sky 0");
  EXPECT_STREQ(copy->element(2)->getName(), "Copy of sky 1");
  EXPECT_FLOAT_EQ(copy->element(1)->getLocation(), 0.5f);
  EXPECT_TRUE(copy->element(2)->isElement());
  EXPECT_NE(copy->element(1), g->element(1));
  EXPECT_EQ(registry.findColour("Copy of sky 1"), copy->element(2));

  // Names hold at most 31 characters: the 8 of 'Copy of ' leave room for 23 of the original's 31,
  // so the tail is cut.
  AM_Colour longName(&registry, "a name of exactly thirty-one ch", 0xff);
  AM_Colour copyOfLong(longName, &registry);
  EXPECT_STREQ(copyOfLong.getName(), "Copy of a name of exactly thirt");
}

TEST(Colour, GeneratedNames) {
  trx_test::LogCapture log;
  AM_GraphicsRegistry registry;
  AM_Colour probe(&registry, nullptr);
  int counter = -1;
  // The null name made the probe take a generated one, which shows the counter. If it is 'Colour
  // 7', the name occupied below is 'Colour 10'. Creating another named colour before 'next' would
  // make the + 3 wrong.
  ASSERT_EQ(std::sscanf(probe.getName(), "Colour %d", &counter), 1);
  // Every named colour raises the counter, so the next generated name is "Colour <counter + 3>"
  // after the two below: taken, so the numbers from 1 are tried, and 1 is taken too.
  registry.addColour(
      new AM_Colour(&registry, ("Colour " + std::to_string(counter + 3)).c_str(), 0xff));
  registry.addColour(new AM_Colour(&registry, "Colour 1", 0xff));
  AM_Colour next(&registry, nullptr);
  EXPECT_STREQ(next.getName(), "Colour 2");
  EXPECT_TRUE(log.contains("Colour 'Colour " + std::to_string(counter + 3) + "' already exists!"));
  EXPECT_TRUE(log.contains("Colour 'Colour 1' already exists!"));

  // 'GRADIENT' also asks for a generated name, with another prefix; rfind at position 0 tests the
  // start of the string.
  AM_Colour g(&registry, "GRADIENT");
  EXPECT_EQ(std::string(g.getName()).rfind("Gradient ", 0), 0u);
  AM_Colour standAlone;
  EXPECT_STREQ(standAlone.getName(), "plain colour");
  EXPECT_EQ(standAlone.instanceNumber(), 0);
}

TEST(Colour, TransparencyAndAlphaScaling) {
  AM_GraphicsRegistry registry;
  AM_Colour* g = gradient(registry, "fade", 0xffffffff, {{1.0f, 0xffffff80}});
  EXPECT_TRUE(g->hasTransparency(false));  // through its element
  g->element(1)->setRGBA32(0xffffffff);
  EXPECT_FALSE(g->hasTransparency(false));
  // With false the answer covers the colour and its elements; with true it goes on to what follows
  // it, here a colour with alpha 0x10.
  registry.addColour(new AM_Colour(&registry, "after", 0x00000010));
  EXPECT_FALSE(g->hasTransparency(false));
  EXPECT_TRUE(g->hasTransparency(true));  // its next sibling is translucent

  // Scaling reaches the element as well; its alpha was reset to 1 above, so both end at 0.5.
  g->scaleAlpha(0.5f);
  EXPECT_FLOAT_EQ(g->alpha(), 0.5f);
  EXPECT_FLOAT_EQ(g->element(1)->alpha(), 0.5f);
}

}  // namespace
}  // namespace colour_test_cpp
