// The graphic base: its GUI description lines, its GR_PROPERTY reader, the sub-graphic list,
// lookups by name and theme, and the messages it answers through a real object host.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AM_Graphic.h"
#include "AM_GraphicsRegistry.h"
#include "AM_MultiFrameGraphic.h"
#include "AM_Object.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"

namespace graphic_test_cpp {
namespace {

namespace {

// The least graphic: it paints nothing and counts its paints.
class PlainGraphic : public AM_Graphic {
 public:
  PlainGraphic(AM_IGraphicsRegistry* registry, std::int32_t themeId, const char* name)
      : AM_Graphic(registry, themeId) {
    setName(name);
  }
  using AM_Graphic::paint;
  void paint(AM_Context*, const AM_Rect&, float, float, float, AM_Colour*, AM_Colour*) override {
    ++paints;
  }
  int paints = 0;
};

// An object of the host that records what reaches it.
class Listener : public AM_Object {
 public:
  explicit Listener(std::uint32_t mask) { setMessageMask(mask); }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    codes.push_back(code);
    senders.push_back(sender);
    arguments.push_back(argument);
    (void)data;
  }
  std::vector<std::int32_t> codes, arguments;
  std::vector<AM_Object*> senders;
};

}  // namespace

TEST(Graphic, UntouchedGraphicWritesItsSizeAndTheDefaultsThatDifferFromTheDescriptors) {
  trx_test::LogCapture log;
  PlainGraphic g(nullptr, 0, "Panel");
  std::string out;
  g.writeSetup(&out);
  EXPECT_EQ(out,
            "\n\nGRAPHIC name='Panel' path='0' type='no type'"
            "\nGR_PROPERTY graphic='Panel' name='width' id='0' value='256.00'"
            "\nGR_PROPERTY graphic='Panel' name='height' id='0' value='256.00'"
            "\nGR_PROPERTY graphic='Panel' name='scalable' id='0' value='yes'"
            "\nGR_PROPERTY graphic='Panel' name='Exposure' id='0' value='0.00'"
            "\nGR_PROPERTY graphic='Panel' name='Offset' id='0' value='0.00'"
            "\nGR_PROPERTY graphic='Panel' name='Gamma' id='0' value='0.00'"
            "\nGR_PROPERTY graphic='Panel' name='Hue' id='0' value='0.00'");
  EXPECT_TRUE(log.contains("4 Panel Property Saturation"));
  g.writeSetup(nullptr);  // no text: nothing, and no crash

  // Values that match the descriptor defaults are left out; a changed one is written.
  g.setAdjustment(AM_Graphic::kExposure, 45.0f);
  g.setAdjustment(AM_Graphic::kSaturation, 1.25f);
  g.setScalable(false);
  g.setPathIndex(3);
  out.clear();
  g.writeSetup(&out);
  EXPECT_EQ(out.find("name='Exposure'"), std::string::npos);
  EXPECT_NE(out.find("name='Saturation' id='0' value='1.25'"), std::string::npos);
  EXPECT_NE(out.find("name='scalable' id='0' value='no'"), std::string::npos);
  EXPECT_NE(out.find("GRAPHIC name='Panel' path='3'"), std::string::npos);
}

TEST(Graphic, SetPropertyReadsWhatTheWriterWrites) {
  struct Case {
    const char* name;
    const char* value;
    float width, height;
    bool scalable;
    float exposure;
  };
  const Case cases[] = {
      {"width", "12.5", 12.5f, 256, true, 0},
      {"width", "0", 256, 256, true, 0},  // not above 0: ignored
      {"width", "-3", 256, 256, true, 0},
      {"width", "wide", 256, 256, true, 0},  // not a number: 0, ignored
      {"height", "7", 256, 7, true, 0},
      {"scalable", "no", 256, 256, false, 0},
      {"scalable", "YES", 256, 256, false, 0},  // only "yes"
      {"scalable", "yes", 256, 256, true, 0},
      {"Exposure", "7.5", 256, 256, true, 7.5f},
      {"Exposure", "900", 256, 256, true, 900},  // floats are not range-checked
      {"Nonsense", "1", 256, 256, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << "=" << c.value);
    PlainGraphic g(nullptr, 0, "g");
    g.setProperty(c.name, 0, c.value);
    EXPECT_EQ(g.getWidth(), c.width);
    EXPECT_EQ(g.getHeight(), c.height);
    EXPECT_EQ(g.isScalable(), c.scalable);
    EXPECT_EQ(g.adjustment(AM_Graphic::kExposure), c.exposure);
  }
  // The four 0.00 lines of an untouched graphic read back as 0.
  PlainGraphic g(nullptr, 0, "g");
  for (const char* name : {"Exposure", "Offset", "Gamma", "Hue"}) g.setProperty(name, 0, "0.00");
  for (int k = 0; k < AM_Graphic::kAdjustmentCount; ++k) EXPECT_EQ(g.adjustment(k), 0.0f);
}

TEST(Graphic, AddTakesOnlyGraphicsAndAppendsThem) {
  trx_test::LogCapture log;
  AM_ObjectHost host(64);
  AM_GraphicsRegistry registry(&host);
  auto* parent = new PlainGraphic(&registry, 0, "parent");
  registry.addGraphic(parent);
  AM_Tree stranger;
  parent->add(&stranger);
  EXPECT_TRUE(log.contains("TROUBLE in AM_Graphic::add!"));
  EXPECT_EQ(parent->firstChild(), nullptr);
  EXPECT_EQ(stranger.parent(), nullptr);

  for (const char* name : {"one", "two", "three"})
    parent->add(new PlainGraphic(&registry, 0, name));
  std::vector<std::string> names;
  for (AM_Graphic* c = parent->firstSubGraphic(); c; c = c->nextGraphic()) {
    names.push_back(c->getName());
    EXPECT_EQ(c->parentGraphic(), parent);
    EXPECT_EQ(c->host(), &host);  // hosted through the parent
  }
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
  // Sub-graphics added to a listed graphic are found by name too.
  EXPECT_EQ(registry.findGraphic("three"), parent->firstSubGraphic()->nextGraphic()->nextGraphic());
}

TEST(Graphic, FindPrefersTheCurrentThemeAndFallsBackToThemeZero) {
  AM_GraphicsRegistry registry;
  auto* plain = new PlainGraphic(&registry, 0, "knob");
  auto* themed = new PlainGraphic(&registry, 2, "knob");
  auto* onlyThemed = new PlainGraphic(&registry, 2, "dial");
  auto* nested = new PlainGraphic(&registry, 0, "frame");
  registry.addGraphic(plain);
  registry.addGraphic(themed);
  registry.addGraphic(onlyThemed);
  plain->add(nested);

  // The graphic's own search wants the exact theme, depth first through sub-graphics.
  EXPECT_EQ(plain->find("knob", 2), themed);
  EXPECT_EQ(plain->find("knob", 0), plain);
  EXPECT_EQ(plain->find("frame", 0), nested);
  EXPECT_EQ(plain->find("dial", 0), nullptr);
  EXPECT_EQ(plain->find(nullptr, 0), nullptr);

  struct Case {
    std::int32_t currentTheme;
    const char* name;
    AM_Graphic* expected;
  };
  const Case cases[] = {
      {0, "knob", plain},      {2, "knob", themed},  {5, "knob", plain},  // theme 5: back to 0
      {0, "dial", nullptr},                                               // only in theme 2
      {2, "dial", onlyThemed}, {0, "frame", nested}, {0, "none", nullptr},
  };
  for (const Case& c : cases) {
    registry.setCurrentThemeId(c.currentTheme);
    EXPECT_EQ(registry.findGraphic(c.name), c.expected) << c.currentTheme << " " << c.name;
  }
}

TEST(Graphic, MessagesThroughTheObjectHost) {
  trx_test::LogCapture log;
  auto host = std::make_unique<AM_ObjectHost>(64);
  AM_GraphicsRegistry registry(host.get());
  auto* g = new PlainGraphic(&registry, 0, "Lamp");
  registry.addGraphic(g);
  EXPECT_NE(g->messageMask() & AM_Graphic::kMessageMask, 0u);

  // 54 (look changed) reaches the controls of mask 2048.
  Listener control(AM_Graphic::kChangedMask);
  control.setHost(host.get());
  g->graphicChanged();
  ASSERT_EQ(control.codes, (std::vector<std::int32_t>{AM_Graphic::kMessageChanged}));
  EXPECT_EQ(control.senders[0], g);

  // 1: the user pointer.
  int marker = 0;
  g->setUserPointer(&marker);
  void* answer = nullptr;
  host->broadcast(nullptr, AM_Graphic::kMessageMask, 1, 0, &answer);
  EXPECT_EQ(answer, &marker);

  // 12: a diagnostic line.
  host->broadcast(nullptr, AM_Graphic::kMessageMask, 12, 0, nullptr);
  EXPECT_TRUE(log.contains("'Lamp'"));

  // 33: the graphic answers the asker with the code it was given.
  Listener asker(0x8000);
  asker.setHost(host.get());
  asker.send(AM_Graphic::kMessageMask, 33, 58, nullptr);
  ASSERT_EQ(asker.codes.size(), 1u);
  EXPECT_EQ(asker.codes[0], 58);
  EXPECT_EQ(asker.senders[0], g);
  EXPECT_EQ(asker.arguments[0], 33);

  // 39 and 40: writing, only while the graphic belongs to a text that is written back.
  std::string out;
  host->broadcast(nullptr, AM_Graphic::kMessageMask, 39, 0, &out);
  EXPECT_NE(out.find("GRAPHIC name='Lamp'"), std::string::npos);
  out.clear();
  g->setSelectedExcluded(true);
  host->broadcast(nullptr, AM_Graphic::kMessageMask, 39, 0, &out);
  host->broadcast(nullptr, AM_Graphic::kMessageMask, 40, 0, &out);
  EXPECT_EQ(out, "");
  g->setSelectedExcluded(false);

  // 0: the host goes before the graphic; the graphic forgets it.
  control.setHost(nullptr);
  asker.setHost(nullptr);
  host.reset();
  EXPECT_EQ(g->host(), nullptr);
}

TEST(Graphic, RetainCountsUsesAndRetainsSubGraphicsOnce) {
  AM_GraphicsRegistry registry;
  auto* parent = new PlainGraphic(&registry, 0, "p");
  auto* child = new PlainGraphic(&registry, 0, "c");
  registry.addGraphic(parent);
  parent->add(child);
  parent->retain();
  parent->retain();
  EXPECT_EQ(parent->useCount(), 2);
  EXPECT_EQ(child->useCount(), 1);
}

TEST(Graphic, AnimationValueReachesEveryLaterGraphicOfTheList) {
  AM_ObjectHost host(64);
  AM_GraphicsRegistry registry(&host);
  auto* first = new PlainGraphic(&registry, 0, "first");
  auto* led = new AM_MultiFrameGraphic(&registry, 0);
  led->setName("meter_LED");
  auto* other = new AM_MultiFrameGraphic(&registry, 0);
  other->setName("plain frames");
  registry.addGraphic(first);
  registry.addGraphic(led);
  registry.addGraphic(other);
  Listener control(AM_Graphic::kChangedMask);
  control.setHost(&host);
  first->setAnimationValue(0.75f);
  EXPECT_EQ(led->ledValue(), 0.75f);
  EXPECT_EQ(other->ledValue(), 0.0f);   // not in LED mode
  EXPECT_EQ(control.codes.size(), 1u);  // only the LED graphic repaints
  control.setHost(nullptr);
}

}  // namespace
}  // namespace graphic_test_cpp
