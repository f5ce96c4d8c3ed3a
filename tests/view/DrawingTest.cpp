// The drawing pass: the merge of invalidated rectangles into eight dirty regions, drawing them
// snapped to device pixels at a scale and cleared before they are drawn again, around a modal
// rectangle, the overlay list by priority, the graphics gamma and announced page names.
#include <gtest/gtest.h>

#include <cstring>

#include "AM_Colour.h"
#include "AM_ViewMessages.h"
#include "EditorBench.h"
#include "LogCapture.h"
#include "TempDataFolder.h"

namespace drawing_test_cpp {
namespace {

using view_test::Editor;

namespace {

struct Slots {
  std::vector<AM_Rect> used;
};

Slots slotsOf(AM_ViewMan& viewMan) {
  Slots s;
  for (int i = 0; i < 8; ++i) {
    const AM_Rect r = viewMan.dirtyRect(i);
    if (r.width * r.height >= 1.0f) s.used.push_back(r);
  }
  return s;
}

bool same(const AM_Rect& a, const AM_Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::uint32_t pixel(const AM_Context& context, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, context.buffer() + (std::size_t(y) * context.stride() + x) * 4, 4);
  return v;
}

// A raised control that records its overlay drawing.
class Raised : public view_test::StandInControl {
 public:
  Raised(AM_ViewMan* v, const AM_Rect& r, std::int32_t priority, std::vector<std::string>* log)
      : StandInControl(v, r, "Knob", view_test::kKnobPorts), mLog(log) {
    setPriority(priority);
  }
  void drawAsOverlay(AM_Context*, const AM_Rect&) override { mLog->push_back(getName()); }
  bool coversRect(const AM_Rect&) override { return covers; }
  void wireEvent(AM_ViewControl**, void**, bool on, std::int32_t argument) override {
    mLog->push_back(std::string(on ? "on " : "off ") + getName() + " " + std::to_string(argument));
  }
  bool covers = false;

 private:
  std::vector<std::string>* mLog;
};

}  // namespace

TEST(Drawing, InvalidatedRectanglesMergeIntoEightRegions) {
  struct Case {
    const char* name;
    std::vector<AM_Rect> invalidated;
    std::vector<AM_Rect> regions;  // in slot order
  };
  std::vector<AM_Rect> eight;
  for (int i = 0; i < 8; ++i)
    eight.push_back(AM_Rect{float(i % 4) * 300, float(i / 4) * 300, 10, 10});
  std::vector<AM_Rect> nine = eight;
  nine.push_back(AM_Rect{1100, 500, 10, 10});  // grows the slot at (900, 300) least
  std::vector<AM_Rect> nineRegions = eight;
  nineRegions[7] = AM_Rect{900, 300, 210, 210};
  const Case cases[] = {
      {"inside a slot", {{100, 100, 50, 50}, {110, 110, 10, 10}}, {{100, 100, 50, 50}}},
      {"covering a slot", {{110, 110, 10, 10}, {100, 100, 50, 50}}, {{100, 100, 50, 50}}},
      {"close together", {{0, 0, 10, 10}, {15, 0, 10, 10}}, {{0, 0, 25, 10}}},
      {"opposite corners",
       {{0, 0, 10, 10}, {1190, 590, 10, 10}},
       {{0, 0, 10, 10}, {1190, 590, 10, 10}}},
      {"a ninth grows the nearest", nine, nineRegions},
      {"outside the root", {{2000, 100, 10, 10}, {-50, -50, 20, 20}}, {}},
      {"partly outside", {{1195, 595, 20, 20}}, {{1195, 595, 5, 5}}},
      {"empty", {{10, 10, 0.5f, 30}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    AM_Rect ignored;
    e.viewMan->takeInvalidRegion(ignored);  // what the editor's construction invalidated
    for (const AM_Rect& r : c.invalidated) e.viewMan->invalidateRect(r);
    const Slots s = slotsOf(*e.viewMan);
    ASSERT_EQ(s.used.size(), c.regions.size());
    for (std::size_t i = 0; i < s.used.size(); ++i)
      EXPECT_TRUE(same(s.used[i], c.regions[i]))
          << i << ": " << s.used[i].x << " " << s.used[i].y << " " << s.used[i].width << " "
          << s.used[i].height;
  }
  // A drawing clip cuts what is invalidated; null is the whole root.
  Editor e;
  AM_Rect ignored;
  e.viewMan->takeInvalidRegion(ignored);
  const AM_Rect clip{0, 0, 100, 100};
  e.viewMan->setDrawClip(&clip);
  e.viewMan->invalidateRect(nullptr);
  EXPECT_TRUE(same(slotsOf(*e.viewMan).used.at(0), clip));
}

TEST(Drawing, RegionsAreDrawnInWholeDevicePixelsAtTheScale) {
  Editor e(400, 300);
  e.editRoot->setEditable(false);  // no design backdrop
  e.editRoot->setColour(e.viewMan->findColour("red"), 0);
  e.viewMan->setScale(1.5f);
  e.screen.clear();
  AM_Rect earlier;
  e.viewMan->takeInvalidRegion(earlier);
  e.viewMan->invalidateRect(AM_Rect{10, 10, 20, 20});
  EXPECT_TRUE(e.viewMan->drawDirty());
  // floor(15) - 1 = 14 to ceil(45) + 1 = 46 on each axis.
  for (int x : {13, 14, 45, 46}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(pixel(e.screen, x, 30) != 0, x >= 14 && x < 46);
    EXPECT_EQ(pixel(e.screen, 30, x) != 0, x >= 14 && x < 46);
  }
  EXPECT_EQ(e.viewMan->usedDirtySlots(), 0);
}

TEST(Drawing, AModalRectangleIsLeftAlone) {
  Editor e(400, 300);
  e.editRoot->setEditable(false);  // no design backdrop
  e.editRoot->setColour(e.viewMan->findColour("red"), 0);
  e.viewMan->redrawAll();
  const std::vector<std::uint8_t> before(e.screen.buffer(),
                                         e.screen.buffer() + e.screen.stride() * 300 * 4);
  e.editRoot->setColour(e.viewMan->findColour("blue"), 0);
  const AM_Rect modal{150, 100, 100, 80};
  e.viewMan->setModalRect(&modal);
  e.viewMan->invalidateRect(nullptr);
  e.viewMan->drawDirty();
  const std::uint32_t blue = pixel(e.screen, 0, 0);
  EXPECT_NE(blue, pixel(e.screen, 200, 140));
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool inside = x >= 150 && x < 250 && y >= 100 && y < 180;
      const std::uint32_t was = pixel(e.screen, x, y);
      std::uint32_t old;
      std::memcpy(&old, &before[(std::size_t(y) * e.screen.stride() + x) * 4], 4);
      if (inside)
        ASSERT_EQ(was, old) << x << " " << y;
      else
        ASSERT_EQ(was, blue) << x << " " << y;
    }
}

TEST(Drawing, ARegionDrawnAgainShowsOnlyWhatIsDrawnNow) {
  // A translucent pane over a transparent root: its pixels hold only what one drawing blends,
  // whatever the region held before it was drawn again.
  struct Case {
    const char* name;
    bool hide;            // the pane hidden before the region is drawn again
    std::uint8_t before;  // the byte the frame is filled with before that drawing (0: kept)
  };
  const Case cases[] = {
      {"drawn again as it was", false, 0},
      {"drawn over another picture", false, 0x7f},
      {"hidden", true, 0},
  };
  const AM_Rect veil{40, 30, 120, 80};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e(300, 200);
    e.editRoot->setEditable(false);  // no design backdrop
    e.parse(
        "COLOUR name='veil' rgba='ffffff60'\n"
        "CONTROL type='Pane' name='Veil' bounds='40 30 120 80' parent='root'\n"
        "PROPERTY control='Veil' name='colours' id='0' value='veil'\n");
    e.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    e.viewMan->redrawAll();
    const std::uint32_t once = pixel(e.screen, 100, 70);
    ASSERT_NE(once, 0u);
    ASSERT_EQ(pixel(e.screen, 10, 10), 0u);
    if (c.before)
      std::memset(e.screen.buffer(), c.before, std::size_t(e.screen.stride()) * 200 * 4);
    if (c.hide) e.find("Veil")->setVisible(false, AM_ViewControl::kAllLayers, false);
    AM_Rect earlier;
    e.viewMan->takeInvalidRegion(earlier);
    e.viewMan->invalidateRect(veil);
    ASSERT_TRUE(e.viewMan->drawDirty());
    for (int y = 30; y < 110; y += 7)
      for (int x = 40; x < 160; x += 7)
        ASSERT_EQ(pixel(e.screen, x, y), c.hide ? 0u : once) << x << " " << y;
  }
}

TEST(Drawing, OverlaysAreDrawnByPriorityOverTheTree) {
  trx_test::LogCapture log;
  Editor e(400, 300);
  std::vector<std::string> events;
  auto raise = [&](const char* name, std::int32_t priority) {
    auto* control = new Raised(e.viewMan.get(), {10, 10, 50, 50}, priority, &events);
    control->setName(name);
    control->setFlags(0);  // outside design mode: asked only where they lie
    e.rootView()->addChild(control, AM_ViewControl::kAllLayers, false);
    return control;
  };
  Raised* a = raise("a", 5);
  Raised* b = raise("b", 1);
  Raised* c = raise("c", 5);
  e.viewMan->setOverlay(a, true, 7);
  e.viewMan->setOverlay(b);
  e.viewMan->setOverlay(c);
  EXPECT_EQ(e.viewMan->getOverlayIndex(b), 0);
  EXPECT_EQ(e.viewMan->getOverlayIndex(a), 1);
  EXPECT_EQ(e.viewMan->getOverlayIndex(c), 2);
  EXPECT_EQ(events.front(), "on a 7");
  events.clear();
  e.viewMan->redrawAll();
  EXPECT_EQ(events, (std::vector<std::string>{"b", "a", "c"}));
  // While suspended they are neither drawn nor asked; suspensions nest.
  e.viewMan->setOverlaysSuspended(true);
  e.viewMan->setOverlaysSuspended(true);
  e.viewMan->setOverlaysSuspended(false);
  events.clear();
  e.viewMan->redrawAll();
  EXPECT_TRUE(events.empty());
  e.viewMan->setOverlaysSuspended(false);
  e.viewMan->setOverlaysSuspended(false);  // never below 0
  EXPECT_EQ(e.viewMan->overlaySuspendCount(), 0);
  // An overlay covering the region: the tree under it is not drawn.
  a->covers = true;
  EXPECT_TRUE(e.viewMan->overlaysCoverRect({20, 20, 10, 10}));
  EXPECT_FALSE(e.viewMan->overlaysCoverRect({200, 200, 10, 10}));
  // A full list logs what it refuses.
  for (int i = 0; i < 125; ++i)
    e.viewMan->setOverlay(raise(std::string("x").append(std::to_string(i)).c_str(), 9));
  EXPECT_EQ(e.viewMan->overlayCount(), 128);
  Raised* late = raise("late", 9);
  e.viewMan->setOverlay(late);
  EXPECT_EQ(e.viewMan->getOverlayIndex(late), -1);
  EXPECT_TRUE(log.contains("overlay list full (128): late is not drawn over the editor"));
  Raised* early = raise("early", 0);
  e.viewMan->setOverlay(early);
  EXPECT_EQ(e.viewMan->getOverlayIndex(early), 0);
  EXPECT_TRUE(log.contains("overlay list full (128): x124 is no longer drawn over the editor"));
  // Off: removed, and told.
  events.clear();
  e.viewMan->setOverlay(b, false, 3);
  EXPECT_EQ(e.viewMan->getOverlayIndex(b), -1);
  EXPECT_EQ(events, (std::vector<std::string>{"off b 3"}));
  // A control that goes leaves the list.
  e.viewMan->deleteSubtree(a);
  EXPECT_EQ(e.viewMan->getOverlayIndex(a), -1);
}

TEST(Drawing, TheGammaIsStoredByName) {
  trx_test::TempDataFolder data;
  Editor e(100, 100, "Trommelux");
  e.viewMan->setGraphicsGamma(7);
  EXPECT_STREQ(e.viewMan->getPreference("AllViews", "Graphics Gamma", 0), "neutral");
  struct Case {
    const char* stored;
    std::int32_t index;
  };
  for (const Case& c :
       {Case{"dark", 3}, Case{"3", 3}, Case{"abc", 2}, Case{"5", 2}, Case{"brighter", 0}}) {
    SCOPED_TRACE(c.stored);
    e.viewMan->setPreference("AllViews", "Graphics Gamma", c.stored, 0, 1, false);
    EXPECT_EQ(e.viewMan->getGraphicsGamma(), c.index);
  }
}

TEST(Drawing, AnnouncedPagesAreTurnedOffAndOn) {
  Editor e;
  e.parse("CONTROL type='Knob' name='K' parent='root'\n");
  auto* knob = static_cast<view_test::StandInControl*>(e.find("K"));
  knob->messages.clear();
  e.viewMan->announceName("#page1");
  e.viewMan->announceName("#page1");
  e.viewMan->announceName("#page2");
  EXPECT_EQ(knob->messages, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                {AM_ViewMessage::kPageSelection, 1},
                                {AM_ViewMessage::kPageSelection, 1},
                                {AM_ViewMessage::kPageSelection, 0},
                                {AM_ViewMessage::kPageSelection, 1}}));
  EXPECT_STREQ(e.viewMan->announcedName(), "#page2");
}

TEST(Drawing, AnOffscreenPaneDrawsTheSamePictureFromItsCacheAsLive) {
  // A pane with a translucent child after a surface that switches the blend mode, drawn live and
  // through the pane's own cached picture.
  auto picture = [](bool offscreen, bool twice) {
    Editor e(300, 200);
    e.editRoot->setEditable(false);
    e.parse(std::string("COLOUR name='veil' rgba='ffffff60'\n"
                        "CONTROL type='Pane' name='Off' bounds='20 20 200 150' parent='root'\n"
                        "PROPERTY control='Off' name='colours' id='0' value='grey40'\n"
                        "PROPERTY control='Off' name='useOffscreen' id='0' value='") +
            (offscreen ? "YES" : "NO") +
            "'\n"
            "CONTROL type='Pane' name='Under' bounds='10 10 80 60' parent='Off'\n"
            "PROPERTY control='Under' name='colours' id='0' value='red'\n"
            "CONTROL type='Surface' name='S' parent='Off'\n"
            "PROPERTY control='S' name='compositing' id='0' value='switch blendmode'\n"
            "CONTROL type='Pane' name='Over' bounds='50 40 100 80' parent='Off'\n"
            "PROPERTY control='Over' name='colours' id='0' value='veil'\n");
    e.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    auto* pane = dynamic_cast<AM_View_Pane*>(e.find("Off"));
    EXPECT_EQ(pane->usesOffscreen(), offscreen);
    e.viewMan->redrawAll();
    EXPECT_EQ(pane->isCacheValid(), offscreen);
    if (twice) {
      std::memset(e.screen.buffer(), 0, std::size_t(e.screen.stride()) * 200 * 4);
      e.viewMan->redrawAll();
    }
    return std::vector<std::uint8_t>(e.screen.buffer(),
                                     e.screen.buffer() + std::size_t(e.screen.stride()) * 200 * 4);
  };
  const std::vector<std::uint8_t> live = picture(false, false);
  const std::vector<std::uint8_t> first = picture(true, false);
  const std::vector<std::uint8_t> cached = picture(true, true);
  EXPECT_EQ(first, cached);  // no pixel differs
  // Against the live picture: the translucent child over the red one, the same to one step of
  // rounding per channel.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < live.size(); ++i)
    if (std::abs(int(live[i]) - int(first[i])) > 1) ++differing;
  EXPECT_EQ(differing, 0u);
  // The veil lightens the red where it lies over it.
  const auto at = [&live](int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, &live[(std::size_t(y) * 300 + std::size_t(x)) * 4], 4);
    return v;
  };
  EXPECT_NE(at(40, 40), 0u);
  EXPECT_NE(at(80, 80), at(40, 40));
}

}  // namespace
}  // namespace drawing_test_cpp
