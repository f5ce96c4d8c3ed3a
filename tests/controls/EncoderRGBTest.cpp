// The RGB encoder: the wheel's 24 detents, the push button's press, release and latch, the
// light's colour from its meters on the timer (repainting only on a change) and the ring and
// pad drawings.
#include <gtest/gtest.h>

#include "AM_View_EncoderRGB.h"
#include "KnobTestSupport.h"

namespace encoder_rgb_test_cpp {
namespace {

using knob_test::Desk;
using knob_test::FillGraphic;
using knob_test::pixel;

namespace {

struct EncoderDesk {
  EncoderDesk()
      : desk([&](view_test::TestProvider& p, std::int32_t m) {
          position = p.addParameter(m, "Pos", "Position", k_int, 0, 23, 0);
          for (int i = 0; i < 3; ++i)
            rgb[i] = p.addParameter(m,
                                    i == 0   ? "R"
                                    : i == 1 ? "G"
                                             : "B",
                                    "light", k_meter, 0, 1, 0);
          button = p.addParameter(m, "Push", "Push", k_int, 0, 1, 0);
        }) {
    encoder = desk.add<AM_View_EncoderRGB>("EncoderRGB", "E", {100, 100, 64, 64}, position);
    for (int i = 0; i < 3; ++i) encoder->connectParameterPort(1 + i, desk.info(rgb[i]));
    encoder->connectParameterPort(AM_View_EncoderRGB::kButton, desk.info(button));
    desk.viewMan->rebuildTimerChain();
  }
  // The values sent to one parameter since the last call.
  std::vector<float> sentTo(std::int32_t index) {
    std::vector<float> out;
    const auto& sent = desk.viewInterface.sent;
    for (std::size_t i = seen; i < sent.size(); ++i)
      if (sent[i].first == index) out.push_back(sent[i].second);
    seen = sent.size();
    return out;
  }
  std::int32_t position = 0, rgb[3] = {}, button = 0;
  std::size_t seen = 0;
  Desk desk;
  AM_View_EncoderRGB* encoder = nullptr;
};

using Floats = std::vector<float>;

}  // namespace

TEST(EncoderRGB, TheWheelTurnsThroughTwentyFourDetents) {
  struct Case {
    float start, delta, expected;
  } cases[] = {{0, -1, 23}, {20, 30, 2}, {5, 24, 5}, {0, -49, 23}, {23, 1, 0}, {7, 1e9f, 23}};
  for (const Case& c : cases) {
    EncoderDesk e;
    float start = c.start;
    e.encoder->setParameterValue(0, &start);
    e.encoder->mouseWheel(c.delta, 0);
    EXPECT_EQ(e.encoder->position(), std::int32_t(c.expected)) << c.start << " " << c.delta;
    EXPECT_EQ(e.sentTo(e.position), Floats{c.expected}) << c.start << " " << c.delta;
  }
}

TEST(EncoderRGB, ALeftClickReleasesTwiceAndARightClickLatches) {
  EncoderDesk e;
  auto& v = *e.desk.viewMan;
  // Left click: 1 at the press; the press does not take the pointer, so the release comes from
  // the timer, three steps after the press.
  EXPECT_FALSE(v.handleMouseDown({132, 132}, 0));
  EXPECT_EQ(e.sentTo(e.button), Floats{1});
  v.handleMouseUp({132, 132});
  EXPECT_EQ(e.sentTo(e.button), Floats{});
  v.onTimer();
  v.onTimer();
  EXPECT_EQ(e.sentTo(e.button), Floats{});
  v.onTimer();
  EXPECT_EQ(e.sentTo(e.button), Floats{0});
  v.onTimer();
  EXPECT_EQ(e.sentTo(e.button), Floats{});

  // Right click, then a left click: held at 1 until the second release; the second press sends
  // nothing and no late release follows.
  v.handleMouseDown({132, 132}, 2);
  EXPECT_EQ(e.sentTo(e.button), Floats{1});
  EXPECT_TRUE(e.encoder->isLatched());
  v.handleMouseUp({132, 132});
  for (int i = 0; i < 5; ++i) v.onTimer();
  EXPECT_EQ(e.sentTo(e.button), Floats{});
  EXPECT_FLOAT_EQ(e.desk.value(e.button), 1.0f);
  v.handleMouseDown({132, 132}, 0);
  EXPECT_EQ(e.sentTo(e.button), Floats{});
  v.handleMouseUp({132, 132});
  EXPECT_EQ(e.sentTo(e.button), Floats{0});
  for (int i = 0; i < 5; ++i) v.onTimer();
  EXPECT_EQ(e.sentTo(e.button), Floats{});
  EXPECT_FALSE(e.encoder->isPressed());
}

TEST(EncoderRGB, OnlyChangedMetersRepaint) {
  EncoderDesk e;
  FillGraphic back(0x202020FFu);
  e.encoder->setGraphic(&back, 0);
  e.desk.viewMan->redrawAll();
  e.desk.viewMan->onTimer();
  e.desk.viewMan->drawDirty();
  struct Step {
    float r, g, b;
    bool repaint;
  } steps[] = {
      {0, 0, 0, false}, {1, 0, 0, true}, {1, 0, 0, false}, {1, 0, 0.5f, true}, {1, 0, 0.5f, false}};
  for (const Step& s : steps) {
    e.desk.provider.value(e.rgb[0]) = s.r;
    e.desk.provider.value(e.rgb[1]) = s.g;
    e.desk.provider.value(e.rgb[2]) = s.b;
    const std::size_t before = back.values.size();
    e.desk.viewMan->onTimer();
    e.desk.viewMan->drawDirty();
    EXPECT_EQ(back.values.size() > before, s.repaint) << s.r << " " << s.b;
  }
  e.encoder->setGraphic(nullptr, 0);
}

TEST(EncoderRGB, TheRingAndThePadShowTheLight) {
  struct Case {
    const char* padMode;
    bool pressed;
    bool centreLit, ringLit, cornerLit;
  } cases[] = {
      {"NO", false, false, true, false},  // a ring of radius 25.8, 6 wide
      {"NO", true, true, true, false},    // a disc of radius 28.8
      {"YES", false, true, true, true},   // the pad's frame and its 0.3 fill
      {"YES", true, true, true, true},
  };
  for (const Case& c : cases) {
    EncoderDesk e;
    AM_View_Property::Property_string(*e.encoder, "Pad Mode", c.padMode);
    e.desk.provider.value(e.rgb[0]) = 1;
    e.desk.viewMan->onTimer();
    if (c.pressed) e.desk.viewMan->handleMouseDown({132, 132}, 2);
    e.desk.screen.clear();
    e.desk.viewMan->redrawAll();
    // Red over the grey root: red well above green.
    const auto lit = [&](int x, int y) {
      const std::uint32_t p = pixel(e.desk.screen, x, y);
      return knob_test::red(p) - knob_test::green(p) > 40;
    };
    EXPECT_EQ(lit(132, 132), c.centreLit)
        << c.padMode << c.pressed << std::hex << " " << pixel(e.desk.screen, 132, 132) << " "
        << pixel(e.desk.screen, 103, 103);
    EXPECT_EQ(lit(132 + 26, 132), c.ringLit) << c.padMode << c.pressed;
    EXPECT_EQ(lit(103, 103), c.cornerLit) << c.padMode << c.pressed;
  }
}

}  // namespace
}  // namespace encoder_rgb_test_cpp
