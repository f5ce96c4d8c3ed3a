// The recording knob: drag sensitivities by range, recording into the step parameters on the
// timer (once per step and pass, wrapping meters, targets outside the table), the "Menu" names
// in its caption and menu, the offset submenu and its description line.
#include <gtest/gtest.h>

#include <map>

#include "AM_View_Rec_Knob.h"
#include "KnobTestSupport.h"

namespace rec_knob_test_cpp {
namespace {

using knob_test::Desk;
using knob_test::FillGraphic;

namespace {

constexpr std::uint32_t kAlt = AM_View_Rec_Knob::kModAlt;

// A knob over "Val" with eight step parameters "S0".."S7" (0..1), a step meter 0..7 and a
// name selector "Shape" 0..2.
struct RecDesk {
  explicit RecDesk(float minimum = 0, float maximum = 1, std::uint32_t flags = 0x1, float value = 0)
      : desk([&](view_test::TestProvider& p, std::int32_t m) {
          val = p.addParameter(m, "Val", "Value", k_float, minimum, maximum, value, flags);
          for (int i = 0; i < 8; ++i) {
            const std::string n = "S" + std::to_string(i);
            const std::int32_t s = p.addParameter(m, n.c_str(), n.c_str(), k_float, 0, 1, 0);
            if (i == 0) step0 = s;
          }
          meter = p.addParameter(m, "Step", "Step", k_meter, 0, 7, 0);
          shape = p.addParameter(m, "Shape", "Shape", k_int, 0, 2, 0);
        }) {
    desk.viewInterface.names[shape] = {"Saw", "none", "Pulse"};
    knob = desk.add<AM_View_Rec_Knob>("Rec_Knob", "R", {100, 100, 28, 28}, val);
  }
  void bindRecording(std::int32_t offset) {
    knob->connectParameterPort(2, desk.info(step0));
    knob->connectParameterPort(3, desk.info(meter));
    knob->setProperty("recParamOffset", 0, std::to_string(offset).c_str());
    desk.viewMan->rebuildTimerChain();
  }
  // The writes to the step parameters since the last call, in order.
  std::vector<std::pair<std::int32_t, float>> stepWrites() {
    std::vector<std::pair<std::int32_t, float>> out;
    for (std::size_t i = seen; i < desk.viewInterface.sent.size(); ++i) {
      const auto& w = desk.viewInterface.sent[i];
      if (w.first != val && w.first != shape) out.push_back(w);
    }
    seen = desk.viewInterface.sent.size();
    return out;
  }
  // Set while the desk is built: declared before it.
  std::int32_t val = 0, step0 = 0, meter = 0, shape = 0;
  Desk desk;
  std::size_t seen = 0;
  AM_View_Rec_Knob* knob = nullptr;
};

}  // namespace

TEST(RecKnob, DragsFollowTheSensitivityOfTheRange) {
  struct Case {
    float minimum, maximum;
    std::uint32_t flags;
    float start, dy;
    std::uint32_t modifiers;
    float sensitivity, expected;
  } cases[] = {
      {0, 1, 0x1, 0, 50, 0, 0.04f, 1.0f},     // 50 px add 1.0
      {0, 1, 0x1, 0.5f, 50, 0, 0.04f, 1.0f},  // clamped at the top
      {0, 1, 0x1, 0, 50, 1, 0.04f, 0.5f},     // Shift: 0.01 per pixel
      {0, 127, 0, 20, 10, 0, 1, 25},          // 10 px add 5
      {0, 127, 0, 20, -30, 0, 1, 5},          // downwards
      {0, 10, 0x1, 0, 10, 0, 0.2f, 1},        // 8 <= range < 16
      {0, 50, 0x1, 0, 10, 0, 0.4f, 2},        // range < 75
      {0, 100, 0x1, 0, 10, 0, 1, 5},          // range >= 75
      {0, 150, 0, 0, 10, 0, 2, 10},           // range > 130 whatever the flag
      {-100, 100, 0x1, 0, 10, 0, 4, 20},      // range > 190
  };
  for (const Case& c : cases) {
    RecDesk d(c.minimum, c.maximum, c.flags, c.start);
    EXPECT_FLOAT_EQ(d.knob->sensitivity(), c.sensitivity) << c.maximum;
    d.desk.drag({114, 114}, {{114, 114 - c.dy}}, c.modifiers);
    EXPECT_NEAR(d.desk.value(d.val), c.expected, 1e-4f) << c.maximum << " " << c.dy;
  }
}

TEST(RecKnob, RecordingWritesEveryStepOncePerPass) {
  RecDesk d;
  d.bindRecording(1);
  ASSERT_TRUE(d.knob->isInTimerChain());
  // Alt-press arms: nothing is written before the first timer step, the knob's own value stays.
  ASSERT_TRUE(d.desk.viewMan->handleMouseDown({114, 114}, kAlt));
  d.desk.viewMan->handleMouseDrag({114, 104});  // 10 px x 0.5 x 0.04 = 0.2
  EXPECT_TRUE(d.stepWrites().empty());
  EXPECT_EQ(d.knob->recordingState(), AM_View_Rec_Knob::kArmed);

  // Two passes of the sequence, the meter holding each step for three timer steps; the step
  // after the playing one is written (7 wraps to 0).
  std::map<std::int32_t, int> writes;
  for (int pass = 0; pass < 2; ++pass) {
    writes.clear();
    for (int step = 0; step < 8; ++step) {
      d.desk.provider.value(d.meter) = float(step);
      for (int tick = 0; tick < 3; ++tick) d.desk.viewMan->onTimer();
      const auto w = d.stepWrites();
      ASSERT_EQ(w.size(), 1u) << pass << " " << step;
      EXPECT_EQ(w[0].first, d.step0 + (step + 1) % 8);
      EXPECT_NEAR(w[0].second, 0.2f, 1e-6f);
      ++writes[w[0].first];
    }
    ASSERT_EQ(writes.size(), 8u);
    for (const auto& [index, count] : writes) EXPECT_EQ(count, 1) << index;
  }
  EXPECT_EQ(d.knob->recordingState(), AM_View_Rec_Knob::kRecording);
  // A new value is written again into the same step; the release ends the recording.
  d.desk.viewMan->handleMouseDrag({114, 94});
  auto w = d.stepWrites();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].first, d.step0 + 0);
  EXPECT_NEAR(w[0].second, 0.4f, 1e-6f);
  d.desk.viewMan->handleMouseUp({114, 94});
  EXPECT_EQ(d.knob->recordingState(), AM_View_Rec_Knob::kIdle);
  d.desk.provider.value(d.meter) = 3;
  d.desk.viewMan->onTimer();
  EXPECT_TRUE(d.stepWrites().empty());
  EXPECT_FLOAT_EQ(d.desk.value(d.val), 0.0f);
}

TEST(RecKnob, TargetsOutsideTheParameterTableAreNotWritten) {
  struct Case {
    std::int32_t offset;
    float meter;
    bool written;
  } cases[] = {
      {1, 6, true},      // step 7: S7
      {2, 3, true},      // step 4: S0 + 8 is "Step", a parameter of the table
      {100, 2, false},   // far past the table
      {-100, 2, false},  // before its start
  };
  for (const Case& c : cases) {
    RecDesk d;
    d.bindRecording(c.offset);
    d.desk.provider.value(d.meter) = c.meter;
    ASSERT_TRUE(d.desk.viewMan->handleMouseDown({114, 114}, kAlt));
    d.desk.viewMan->handleMouseDrag({114, 89});
    d.desk.viewMan->onTimer();
    const auto w = d.stepWrites();
    EXPECT_EQ(w.size(), c.written ? 1u : 0u) << c.offset;
    if (!w.empty()) {
      EXPECT_EQ(w[0].first, d.step0 + c.offset * std::int32_t(c.meter + 1)) << c.offset;
    }
    d.desk.viewMan->handleMouseUp({114, 89});
  }
}

TEST(RecKnob, TheGraphicShowsTheRecordingValueWhileRecording) {
  RecDesk d(0, 100, 0, 25);
  d.bindRecording(1);
  FillGraphic back(0x101010FFu), fore(0x202020FFu);
  d.knob->setGraphic(&back, 0);
  d.knob->setGraphic(&fore, 1);
  d.desk.viewMan->redrawAll();
  ASSERT_FALSE(fore.values.empty());
  EXPECT_FLOAT_EQ(back.values.back(), 1.0f);
  EXPECT_FLOAT_EQ(fore.values.back(), 0.25f);
  d.desk.viewMan->handleMouseDown({114, 114}, kAlt);
  d.desk.viewMan->handleMouseDrag({114, 34});  // 80 px x 0.5 = 40, clamped to the step's 1
  EXPECT_FLOAT_EQ(d.knob->graphicPosition(), 1.0f);
  d.desk.viewMan->handleMouseUp({114, 34});
  EXPECT_FLOAT_EQ(d.knob->graphicPosition(), 0.25f);
  d.knob->setGraphic(nullptr, 0);
  d.knob->setGraphic(nullptr, 1);
}

TEST(RecKnob, TheCaptionShowsTheMenuNameAndDotsForNone) {
  RecDesk d;
  d.knob->connectParameterPort(1, d.desk.info(d.shape));
  AM_Rect r{0, 30, 28, 10};
  AM_ViewControl* caption = d.desk.viewMan->createControl("Label", &r);
  d.knob->addChild(caption, AM_ViewControl::kAllLayers, true);
  auto* text = dynamic_cast<AM_View_ITextControl*>(caption);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->getControlText(), "Saw");
  struct Case {
    float value;
    const char* shown;
  } cases[] = {{1, "..."}, {2, "Pulse"}, {0, "Saw"}, {9, "..."}, {-4, "..."}};
  for (const Case& c : cases) {
    float v = c.value;
    d.knob->setParameterValue(1, &v);
    EXPECT_STREQ(text->getControlText(), c.shown) << c.value;
  }
  // The right button lists the names; choosing one sets "Menu".
  d.desk.viewMan->menuChoices.push_back(3);
  d.desk.viewMan->handleMouseDown({114, 114}, 2);
  d.desk.viewMan->handleMouseUp({114, 114});
  ASSERT_FALSE(d.desk.viewMan->shownMenus.empty());
  ASSERT_GE(d.desk.viewMan->shownMenus.back().size(), 4u);
  EXPECT_EQ(d.desk.viewMan->shownMenus.back()[3].text, "Pulse");
  EXPECT_FLOAT_EQ(d.desk.value(d.shape), 2.0f);
  EXPECT_STREQ(text->getControlText(), "Pulse");
}

TEST(RecKnob, TheOffsetSubmenuAndItsLineRoundTrip) {
  RecDesk d;
  d.knob->buildEditMenu({114, 114}, true);
  ASSERT_FALSE(d.desk.viewMan->shownMenus.empty());
  const std::int32_t item = d.desk.viewMan->itemIndex("Param +3");
  ASSERT_GT(item, 0);
  EXPECT_EQ(d.desk.viewMan->itemIndex("Param +16") - item, 13);
  EXPECT_EQ(d.desk.viewMan->itemIndex("Param +17"), 0);
  d.desk.viewMan->menuChoices.push_back(item);
  d.knob->buildEditMenu({114, 114}, true);
  EXPECT_EQ(d.knob->recParamOffset(), 3);
  d.knob->buildEditMenu({114, 114}, true);
  const auto& items = d.desk.viewMan->shownMenus.back();
  EXPECT_TRUE(items[std::size_t(item)].flags & AM_ViewMenuItem::kChecked);
  EXPECT_FALSE(items[std::size_t(item) + 1].flags & AM_ViewMenuItem::kChecked);

  std::string lines;
  d.knob->writeSetupLines(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='R' name='recParamOffset' id='0' value='3'"),
            std::string::npos);
  RecDesk other;
  other.knob->setProperty("recParamOffset", 0, "12");
  EXPECT_EQ(other.knob->recParamOffset(), 12);
  other.knob->setProperty("recParamOffset", 0, "99999999999");
  EXPECT_EQ(other.knob->recParamOffset(), 65536);
}

TEST(RecKnob, ControlClickAndDoubleClickSetTheDefault) {
  RecDesk d(0, 127, 0, 40);  // default 40
  d.desk.drag({114, 114}, {{114, 94}});
  EXPECT_FLOAT_EQ(d.desk.value(d.val), 50.0f);
  d.desk.viewMan->handleMouseDown({114, 114}, 4);
  d.desk.viewMan->handleMouseUp({114, 114});
  EXPECT_FLOAT_EQ(d.desk.value(d.val), 40.0f);
  d.desk.drag({114, 114}, {{114, 94}});
  d.knob->handleDoubleClick({114, 114}, 0);
  EXPECT_FLOAT_EQ(d.desk.value(d.val), 40.0f);
}

}  // namespace
}  // namespace rec_knob_test_cpp
