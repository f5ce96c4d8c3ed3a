// The pane filter controls on a fixed alpha shape inside an offscreen pane: a standard filter at
// its initial values and at gauss 1 changes no byte, the hue shift keeps saturation and value;
// the shadow's relief pass, its added highlight colour and the drop shadow's offset; the bump
// filter's lit and shaded edges; the noise texture and its tables; no filter in design mode; and
// hostile PROPERTY values drawn without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "AM_Context.h"
#include "AM_FilterEffectNames.h"
#include "AM_MemoryContext.h"
#include "AM_RootView.h"
#include "AM_StandardControls.h"
#include "AM_View_BumpFilter.h"
#include "AM_View_PNoise.h"
#include "AM_View_Pane.h"
#include "AM_View_Shadow.h"
#include "AM_View_StandardFilter.h"
#include "EditorBench.h"
#include "GuiSetupCorpus.h"

namespace image_filter_controls_test_cpp {
namespace {

using Pixels = std::vector<std::uint8_t>;

// An offscreen pane "Body" (60 x 40, no background) holding an opaque orange block at (10, 10)
// and a translucent grey strip across it at (4, 20) (children's bounds are the pane's), then the
// filter of that type with the PROPERTY lines.
struct FilterDesk : trx_test::EditorBench<> {
  AM_View_Pane* body = nullptr;
  AM_ViewControl* filter = nullptr;

  explicit FilterDesk(const char* type = nullptr, const std::string& properties = "",
                      bool design = false)
      : EditorBench({.width = 200,
                     .height = 120,
                     .product = "FilterDesk",
                     .registerTypes = &registerStandardControlTypes}) {
    editRoot->setEditable(false);
    std::string text =
        "COLOUR name='orange' rgba='ff8040ff'\n"
        "COLOUR name='veil' rgba='80808080'\n"
        "CONTROL type='Pane' name='Body' bounds='20 30 60 40' parent='root'\n"
        "PROPERTY control='Body' name='useOffscreen' id='0' value='YES'\n"
        "PROPERTY control='Body' name='keepOffscreenCached' id='0' value='NO'\n"
        "CONTROL type='Pane' name='Block' bounds='10 10 30 16' parent='Body'\n"
        "PROPERTY control='Block' name='colours' id='0' value='orange'\n"
        "CONTROL type='Pane' name='Strip' bounds='4 20 50 8' parent='Body'\n"
        "PROPERTY control='Strip' name='colours' id='0' value='veil'\n";
    if (type)
      text += std::string("CONTROL type='") + type +
              "' name='F' bounds='0 0 128 32' parent='Body'\n" + properties;
    parse(text);
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    body = dynamic_cast<AM_View_Pane*>(find("Body"));
    filter = find("F");
    if (design) body->setEditable(true);
    viewMan->redrawAll();
  }
  AM_Context& picture() { return *body->getOffScreenContext(); }
  Pixels bytes() {
    AM_Context& c = picture();
    return Pixels(c.buffer(), c.buffer() + std::size_t(c.stride()) * std::size_t(c.height()) * 4);
  }
};

std::string property(const char* name, const char* value) {
  return std::string("PROPERTY control='F' name='") + name + "' id='0' value='" + value + "'\n";
}

const std::uint8_t* at(AM_Context& c, int x, int y) {
  return c.buffer() + (std::size_t(y) * std::size_t(c.stride()) + std::size_t(x)) * 4;
}

// A context with an opaque 8 x 6 block at (6, 6) of colour bytes b, g, r.
struct Block {
  AM_MemoryContext context{20, 18};
  Block(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    context.clear();
    for (int y = 6; y < 12; ++y)
      for (int x = 6; x < 14; ++x) {
        std::uint8_t* p = context.buffer() + (std::size_t(y) * context.stride() + x) * 4;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
      }
  }
};

TEST(ImageFilterControls, StandardFilterChangesNothingAtRestAndBlursAboveGaussOne) {
  const Pixels plain = FilterDesk().bytes();
  ASSERT_GT(plain.size(), 0u);
  struct Case {
    std::string properties;
    bool changes;
  };
  const Case cases[] = {
      {"", false},
      {property("gauss", "1.0"), false},
      {property("gauss", "1.05"), true},
      {property("brightness", "0.2"), true},
      {property("alpha", "0.5"), true},
  };
  for (const Case& c : cases) {
    FilterDesk desk("StandardFilter", c.properties);
    ASSERT_NE(dynamic_cast<AM_View_StandardFilter*>(desk.filter), nullptr);
    EXPECT_EQ(desk.bytes() != plain, c.changes) << c.properties;
  }
}

TEST(ImageFilterControls, TheHueShiftKeepsSaturationAndValue) {
  // A half turn of hue: orange (r 255, g 128, b 64) becomes its complement with the same
  // saturation and value, and the grey veil stays grey.
  FilterDesk desk("StandardFilter", property("hue", "0.5"));
  FilterDesk plainDesk;
  const std::uint8_t* before = at(plainDesk.picture(), 15, 12);  // orange only
  const std::uint8_t* after = at(desk.picture(), 15, 12);
  EXPECT_EQ(before[2], 255);
  EXPECT_NEAR(after[2], before[0], 2);  // red takes blue's place
  EXPECT_NEAR(after[0], 255, 1);
  EXPECT_EQ(after[3], 255);
  const std::uint8_t* grey = at(desk.picture(), 6, 22);  // veil only, translucent
  const std::uint8_t* greyBefore = at(plainDesk.picture(), 6, 22);
  EXPECT_NEAR(grey[0], greyBefore[0], 1);
  EXPECT_NEAR(grey[1], grey[0], 1);
  EXPECT_NEAR(grey[2], grey[0], 1);
}

TEST(ImageFilterControls, NoFilterChangesAPixelInDesignMode) {
  const Pixels plain = FilterDesk(nullptr, "", true).bytes();
  const std::pair<const char*, std::string> filters[] = {
      {"StandardFilter", property("brightness", "0.5")},
      {"BumpFilter", ""},
      {"Shadow", property("highLight", "1.0")},
      {"PNoise", ""},
  };
  for (const auto& [type, properties] : filters) {
    EXPECT_NE(FilterDesk(type, properties).bytes(), plain) << type << " works outside design";
    EXPECT_EQ(FilterDesk(type, properties, true).bytes(), plain) << type;
  }
}

TEST(ImageFilterControls, ShadowReliefRoundsAtHalfAndAddsTheColourAtOne) {
  // Relief only (no drop shadow); with depth the mask falls below 255 at the block's edges.
  auto relief = [](const char* highLight, Block& block) {
    FilterDesk desk("Shadow", property("highLight", highLight) + property("alpha", "0") +
                                  property("depth", "0.5") + property("softness", "0.5"));
    auto* shadow = dynamic_cast<AM_View_Shadow*>(desk.filter);
    const Pixels before(block.context.buffer(),
                        block.context.buffer() + std::size_t(block.context.stride()) * 18 * 4);
    shadow->paintShadow(&block.context);
    return before;
  };
  Block half(100, 200, 255);
  const Pixels before = relief("0.5", half);
  std::size_t lowered = 0;
  const std::uint8_t* mask = nullptr;
  {
    FilterDesk desk("Shadow", property("highLight", "0.5") + property("alpha", "0") +
                                  property("depth", "0.5") + property("softness", "0.5"));
    auto* shadow = dynamic_cast<AM_View_Shadow*>(desk.filter);
    Block again(100, 200, 255);
    shadow->paintShadow(&again.context);
    mask = shadow->mask();
    ASSERT_NE(mask, nullptr);
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 20; ++x) {
        const std::uint8_t* p = at(again.context, x, y);
        const std::uint8_t* q = &before[(std::size_t(y) * again.context.stride() + x) * 4];
        const bool open = mask[y * 20 + x] < 255;
        for (int i = 0; i < 4; ++i) {
          const int expected = open ? (255 * q[i] + 127) >> 8 : q[i];
          ASSERT_EQ(p[i], expected) << x << "," << y << " byte " << i;
        }
        if (open && q[3] == 255) ++lowered;
      }
    EXPECT_GT(lowered, 0u);  // opaque pixels at the edge: 255 -> 254, 100 stays 100
    EXPECT_EQ(half.context.buffer()[0], 0);
  }
  Block one(100, 200, 255);
  relief("1.0", one);
  Block atHalf(100, 200, 255);
  relief("0.5", atHalf);
  // At 1.0 the white is blended in where the relief is open: brighter than the rounding alone.
  int brighter = 0;
  for (int y = 6; y < 12; ++y)
    for (int x = 6; x < 14; ++x)
      if (at(one.context, x, y)[0] > at(atHalf.context, x, y)[0]) ++brighter;
  EXPECT_GT(brighter, 0);
}

TEST(ImageFilterControls, ShadowReliefGivesEveryPixelWhatItGetsAlone) {
  // Without depth and at full softness the relief mask is each pixel's own alpha, so each pixel
  // of a wide picture (runs of opaque, transparent and random pixels, colours above their alpha
  // among them, an odd width) must come out as it does in a picture of its own.
  std::mt19937 random(23u);
  constexpr int kW = 45, kH = 9;
  AM_MemoryContext picture(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* p = picture.buffer() + (std::size_t(y) * picture.stride() + std::size_t(x)) * 4;
      const int a = x < 8 ? 255 : x < 16 && y % 2 == 0 ? 0 : int(random() % 256u);
      const int most = x % 5 == 2 ? 256 : a + 1;
      for (int i = 0; i < 3; ++i) p[i] = std::uint8_t(random() % unsigned(most));
      p[3] = std::uint8_t(a);
    }
  const char* strengths[] = {"highLight", "shade"};
  const char* amounts[] = {"0.5", "1", "2.5", "4"};
  for (const char* strength : strengths)
    for (const char* amount : amounts) {
      SCOPED_TRACE(std::string(strength) + " " + amount);
      FilterDesk desk("Shadow", property(strength, amount) + property("alpha", "0") +
                                    property("depth", "0") + property("softness", "1") +
                                    property("angle", "30"));
      auto* shadow = dynamic_cast<AM_View_Shadow*>(desk.filter);
      ASSERT_NE(shadow, nullptr);
      AM_MemoryContext whole(kW, kH);
      std::memcpy(whole.buffer(), picture.buffer(), std::size_t(kW) * kH * 4);
      shadow->paintShadow(&whole);
      int wrong = 0, changed = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          AM_MemoryContext alone(1, 1);
          std::memcpy(alone.buffer(), at(picture, x, y), 4);
          shadow->paintShadow(&alone);
          if (std::memcmp(at(whole, x, y), at(picture, x, y), 4) != 0) ++changed;
          if (std::memcmp(at(whole, x, y), alone.buffer(), 4) != 0 && ++wrong <= 3)
            ADD_FAILURE() << "pixel " << x << ", " << y;
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(changed, kW * kH / 3);  // not a pass over untouched pixels
    }
}

TEST(ImageFilterControls, DropShadowTakesTheAlphaFromDistanceAgainstTheAngle) {
  FilterDesk desk("Shadow", property("angle", "0") + property("distance", "3") +
                                property("blur", "0") + property("alpha", "1"));
  auto* shadow = dynamic_cast<AM_View_Shadow*>(desk.filter);
  Block block(0, 0, 0);
  // Alphas before: the block's rows 6..11.
  shadow->paintShadow(&block.context);
  const std::uint8_t* mask = shadow->mask();
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool fromBlock = x >= 6 && x < 14 && y - 3 >= 6 && y - 3 < 12;
      ASSERT_EQ(mask[y * 20 + x], fromBlock ? 255 : 0) << x << "," << y;
    }
  // Below the block the shadow shows: alpha 0 + (255 x 255 + 127) >> 8.
  EXPECT_EQ(at(block.context, 8, 13)[3], 254);
  EXPECT_EQ(at(block.context, 8, 5)[3], 0);
  EXPECT_EQ(at(block.context, 8, 13)[0], 0);  // black under the content
}

TEST(ImageFilterControls, BumpLightsTheUpperLeftEdgesAndShadesTheLowerRight) {
  FilterDesk desk("BumpFilter");
  auto* bump = dynamic_cast<AM_View_BumpFilter*>(desk.filter);
  Block block(100, 100, 100);
  bump->applyBump(&block.context);
  const std::uint8_t* inside = at(block.context, 10, 9);
  const std::uint8_t* upperLeft = at(block.context, 6, 6);
  const std::uint8_t* lowerRight = at(block.context, 13, 11);
  // Flat inside: d = 0 leaves each byte at (255 x byte + 127) >> 8.
  EXPECT_EQ(inside[0], (255 * 100 + 127) >> 8);
  EXPECT_EQ(inside[3], 254);
  EXPECT_GT(upperLeft[0], inside[0]);
  EXPECT_LT(lowerRight[0], inside[0]);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 20; ++x)
      for (int i = 0; i < 3; ++i) ASSERT_LE(at(block.context, x, y)[i], at(block.context, x, y)[3]);
  // The emboss stays at the edges: what lies more than a pixel outside the block keeps its
  // alpha 0 (a shaded edge must not become an edge for the rows below).
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 20; ++x)
      if (x < 5 || x > 14 || y < 5 || y > 12) {
        ASSERT_EQ(at(block.context, x, y)[3], 0) << x << "," << y;
      }
  // The pane's own picture is embossed too.
  EXPECT_NE(desk.bytes(), FilterDesk().bytes());
}

TEST(ImageFilterControls, NoiseIsTheReferenceLatticeNoiseOverFixedTables) {
  // The tables make noise2 (s(fx) + s(fy) - fx - fy) / sqrt 2 with s the s-curve.
  auto closedForm = [](double x, double y) {
    auto g = [](double v) {
      const double f = v + 4096.0 - std::floor(v + 4096.0);
      return f * f * (3.0 - 2.0 * f) - f;
    };
    return (g(x) + g(y)) / std::sqrt(2.0);
  };
  const double points[][2] = {{0.25, 0.5}, {3.7, -2.2}, {100.125, 7.75}, {-5000.3, 1e6 + 0.4}};
  for (const auto& p : points)
    EXPECT_NEAR(AM_View_PNoise::noise2(p[0], p[1]), closedForm(p[0], p[1]), 1e-9);
  for (int i = -3; i <= 3; ++i) EXPECT_EQ(AM_View_PNoise::noise2(i, 2 * i), 0.0);
  EXPECT_EQ(AM_View_PNoise::noise2(NAN, 1.0), 0.0);
  // One octave is noise2 at the point; more octaves add the scaled, weighed ones.
  EXPECT_EQ(AM_View_PNoise::sum(0.3, 0.6, 1, 2.0, 2.0), AM_View_PNoise::noise2(0.3, 0.6));
  EXPECT_NEAR(AM_View_PNoise::sum(0.3, 0.6, 2, 2.0, 3.0),
              AM_View_PNoise::noise2(0.3, 0.6) + AM_View_PNoise::noise2(0.9, 1.8) / 2.0, 1e-12);
}

TEST(ImageFilterControls, NoiseKeepsTheShapeOfTheAlpha) {
  FilterDesk desk("PNoise",
                  property("Octaves", "3") + property("zoomX", "8") + property("zoomY", "8"));
  auto* noise = dynamic_cast<AM_View_PNoise*>(desk.filter);
  // A transparent target stays transparent.
  AM_MemoryContext empty(32, 16);
  empty.clear();
  noise->paintNoise(&empty);
  const Pixels zeros(std::size_t(empty.stride()) * 16 * 4, 0);
  EXPECT_EQ(Pixels(empty.buffer(), empty.buffer() + zeros.size()), zeros);
  // On the block: alpha kept, grey at most the alpha, the whole range used.
  Block block(0, 0, 0);
  noise->paintNoise(&block.context);
  int lowest = 255, highest = 0;
  for (int y = 6; y < 12; ++y)
    for (int x = 6; x < 14; ++x) {
      const std::uint8_t* p = at(block.context, x, y);
      EXPECT_EQ(p[3], 255);
      EXPECT_EQ(p[0], p[2]);
      lowest = std::min<int>(lowest, p[0]);
      highest = std::max<int>(highest, p[0]);
    }
  EXPECT_LT(lowest, highest);
  EXPECT_EQ(at(block.context, 2, 2)[3], 0);
}

TEST(ImageFilterControls, HostileValuesDrawWithoutHarm) {
  // Values the description reader takes without a range check: huge, negative, not numbers.
  const std::pair<const char*, std::string> filters[] = {
      {"StandardFilter", property("gauss", "1e30") + property("gamma", "nan") +
                             property("noise", "inf") + property("Colour BlendMode", "99")},
      {"BumpFilter", property("highLight", "nan") + property("shade", "-1e30")},
      {"Shadow", property("distance", "1e30") + property("angle", "nan") +
                     property("highLight", "1e30") + property("shade", "inf") +
                     property("depth", "nan") + property("blur", "-5") + property("alpha", "1e9")},
      {"PNoise", property("Octaves", "2000000000") + property("Alpha", "0") +
                     property("Beta", "1e30") + property("zoomX", "nan")},
  };
  for (const auto& [type, properties] : filters) {
    FilterDesk desk(type, properties);
    ASSERT_NE(desk.filter, nullptr) << type;
    const Pixels bytes = desk.bytes();
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
      for (int k = 0; k < 3; ++k) ASSERT_LE(bytes[i + k], bytes[i + 3]) << type << " at " << i;
  }
}

TEST(ImageFilterControls, TheEffectNameTablesEndWithAnEmptyEntry) {
  EXPECT_STREQ(filterEffectNames[0], "blur");
  EXPECT_STREQ(filterEffectNames[kFilterEffectCount - 1], "texture");
  EXPECT_STREQ(filterEffectNames[kFilterEffectCount], "");
  EXPECT_STREQ(effectParameterNames[kEffectParameterCount - 1], "WorleyZoom");
  EXPECT_STREQ(effectParameterNames[kEffectParameterCount], "");
  EXPECT_STREQ(geometryValueNames[kGeometryValueCount - 1], "height");
  EXPECT_STREQ(geometryValueNames[kGeometryValueCount], "");
}

}  // namespace
}  // namespace image_filter_controls_test_cpp

namespace image_filter_controls_test_cpp {
namespace {

// The corpus's hostile filter lines (with a composite view and shape labs, one too small for its
// strip) read, drawn in both modes, written and read again.
TEST(ImageFilterControls, HostileCorpusLinesAreReadDrawnAndWrittenBack) {
  const auto corpus = trx_test::guiSetupCorpusLines("image_filters_hostile.txt");
  ASSERT_TRUE(corpus);
  const std::string& text = *corpus;
  std::string written;
  {
    trx_test::EditorBench<> e({.width = 400,
                               .height = 300,
                               .product = "FilterCorpus",
                               .registerTypes = &registerStandardControlTypes});
    e.editRoot->setEditable(false);
    e.parse(text, true);
    e.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    e.viewMan->redrawAll();
    e.editRoot->setEditable(true);
    e.viewMan->redrawAll();
    if (AM_ViewControl* first = e.rootView()->firstChildControl()) first->writeSetupTree(&written);
  }
  EXPECT_NE(written.find("type='Shadow'"), std::string::npos);
  trx_test::EditorBench<> again({.width = 400,
                                 .height = 300,
                                 .product = "FilterCorpus",
                                 .registerTypes = &registerStandardControlTypes});
  again.parse(written, true);
  again.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
  again.viewMan->redrawAll();
}

}  // namespace
}  // namespace image_filter_controls_test_cpp
