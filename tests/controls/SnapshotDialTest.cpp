// The snapshot dial: the snapshot under a point of the ring, selecting a snapshot rebinds the
// entries' controls, a full turn of dragging, copy and paste, interpolation across the wrap,
// entries from description lines (with hostile ids) and small snapshot counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AM_StandardControls.h"
#include "AM_ViewMessages.h"
#include "AM_View_SnapshotDial.h"
#include "InputTestSupport.h"
#include "LogCapture.h"

namespace snapshot_dial_test_cpp {
namespace {

namespace {

// Hears message 68.
struct Ear : AM_Object {
  std::vector<std::pair<std::int32_t, std::int32_t>> offsets;  // base, offset
  Ear() { setMessageMask(AM_ViewMessage::kGroupControls); }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    if (code == AM_ViewMessage::kParameterOffset && data)
      offsets.emplace_back(argument, *static_cast<const std::int32_t*>(data));
    AM_Object::receive(sender, code, argument, data);
  }
};

struct DialPosition {
  std::int32_t pos = -1;
};

// Module "Snap" with 140 parameters "P0".."P139" (0-100) and "Pos" (0 .. count); a dial "D"
// 129 x 129 at the origin (ring beyond radius 41.9 from the centre 64.5, 64.5).
struct Dial : DialPosition, trx_test::EditorBench<input_test::RecordingViewMan> {
  AM_View_SnapshotDial* d = nullptr;

  explicit Dial(float count = 8, const std::string& lines = "")
      : EditorBench({.product = "Dial",
                     .module = "Snap",
                     .registerTypes = &registerStandardControlTypes,
                     .build = [this, count](view_test::TestProvider& p, std::int32_t snap) {
                       for (int i = 0; i < 140; ++i)
                         p.addParameter(snap, ("P" + std::to_string(i)).c_str(),
                                        ("Param " + std::to_string(i)).c_str(), k_float, 0, 100, 0);
                       pos = p.addParameter(snap, "Pos", "Position", k_float, 0, count, 0);
                     }}) {
    const std::string text =
        "CONTROL type='SnapshotDial' name='D' bounds='0 0 129 129' parent='root'\n"
        "PARAMETER control='D' port='SnapshotDial Value' module='Snap' parameter='Pos'\n" +
        lines;
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    d = dynamic_cast<AM_View_SnapshotDial*>(find("D"));
    if (d) d->setFlags(d->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  // A point on the ring at an angle (degrees clockwise from the top).
  static AM_Point ring(float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    return AM_Point{64.5f + 55.0f * std::sin(a), 64.5f - 55.0f * std::cos(a)};
  }
  void contextChoose(AM_Point at, const std::string& item) {
    viewMan->menuChoices.push_back(0);
    d->mouseDown(at, 2);
    viewMan->menuChoices.push_back(viewMan->itemIndex(item));
    d->mouseDown(at, 2);
  }
};

}  // namespace

TEST(SnapshotDial, TheRingIsSplitIntoArcsCentredOnTheSnapshots) {
  Dial dial;
  ASSERT_NE(dial.d, nullptr);
  EXPECT_FLOAT_EQ(dial.d->snapshotCount(), 8.0f);
  struct {
    float degrees;
    std::int32_t snapshot;
  } const cases[] = {{0, 0}, {90, 2}, {180, 4}, {270, 6}, {22, 0}, {23, 1}, {337, 7}, {338, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(dial.d->snapshotAt(Dial::ring(c.degrees)), c.snapshot) << c.degrees;
  EXPECT_EQ(dial.d->snapshotAt({64.5f, 64.5f}), -1);  // the centre is no ring
  EXPECT_EQ(dial.d->snapshotAt({64.5f, 30.0f}), -1);  // 34.5 from it: inside
  // Clicks select: top 0, right 2, bottom 4.
  for (const auto& [degrees, snapshot] : {std::pair{90.0f, 2}, {180.0f, 4}, {0.0f, 0}}) {
    EXPECT_FALSE(dial.d->mouseDown(Dial::ring(degrees), 0));
    EXPECT_EQ(dial.d->currentSnapshot(), snapshot);
  }
}

TEST(SnapshotDial, SelectingASnapshotRebindsTheEntriesControls) {
  Dial dial(8,
            "PROPERTY control='D' name='s_parameter' id='0' value='Snap:P100'\n"
            "PROPERTY control='D' name='s_offset' id='0' value='Snap:P110'\n"
            "CONTROL type='Knob' name='K' bounds='200 0 20 20' parent='root'\n"
            "PARAMETER control='K' port='Value' module='Snap' parameter='P100'\n");
  Ear ear;
  ear.setHost(dial.viewMan->objectHost());
  EXPECT_TRUE(dial.d->selectSnapshot(3));
  EXPECT_EQ(ear.offsets, (std::vector<std::pair<std::int32_t, std::int32_t>>{{100, 30}}));
  EXPECT_EQ(dial.find("K")->getParamInfo(0)->ParamID, 130);
  // A snapshot whose copy lies beyond the parameters is not announced.
  ear.offsets.clear();
  EXPECT_TRUE(dial.d->selectSnapshot(5));  // 150 does not exist
  EXPECT_TRUE(ear.offsets.empty());
  EXPECT_FALSE(dial.d->selectSnapshot(5));
  ear.setHost(nullptr);
}

TEST(SnapshotDial, A336UnitDragIsOneTurn) {
  Dial dial;
  // Inside the ring: the dial takes the gesture.
  ASSERT_TRUE(dial.d->mouseDown({64.5f, 64.5f}, 0));
  dial.d->mouseDrag({64.5f, 64.5f - 84}, 0);  // a quarter turn: two snapshots
  EXPECT_FLOAT_EQ(dial.d->position(), 2.0f);
  EXPECT_EQ(dial.d->currentSnapshot(), 2);
  dial.d->mouseDrag({64.5f, 64.5f - 84 - 336}, 0);
  EXPECT_NEAR(dial.d->position(), 2.0f, 1e-4);
  EXPECT_FLOAT_EQ(dial.provider.value(dial.pos), 2.0f);
  // From 0, a full turn ends at the count (336 is not wrapped).
  dial.d->mouseDrag({64.5f, 64.5f - 84 - 336 + 84}, 0);
  EXPECT_NEAR(dial.d->position(), 0.0f, 1e-4);
  dial.d->mouseUp({64.5f, 64.5f - 336 - 336}, 0);
  EXPECT_NEAR(dial.d->position(), 8.0f, 1e-4);
  // The wheel moves one snapshot a step, one unit of 336 with Shift.
  dial.d->mouseWheel(-1, 0);
  EXPECT_NEAR(dial.d->position(), 7.0f, 1e-4);
  dial.d->mouseWheel(42, 1);
  EXPECT_NEAR(dial.d->position(), 8.0f, 1e-4);
}

TEST(SnapshotDial, CopyPasteAndInterpolationAcrossTheWrap) {
  // Entry 0: snapshot k is parameter 10 + k; entry 1: snapshot k is 20 + 2k.
  Dial dial(8,
            "PROPERTY control='D' name='s_parameter' id='0' value='Snap:P10'\n"
            "PROPERTY control='D' name='s_offset' id='0' value='Snap:P11'\n"
            "PROPERTY control='D' name='s_parameter' id='1' value='Snap:P20'\n"
            "PROPERTY control='D' name='s_offset' id='1' value='Snap:P22'\n");
  ASSERT_EQ(dial.d->entryCount(), 2);
  dial.provider.value(16) = 0;           // entry 0, snapshot 6
  dial.provider.value(11) = 90;          // entry 0, snapshot 1
  dial.provider.value(32) = 30;          // entry 1, snapshot 6
  dial.provider.value(22) = 60;          // entry 1, snapshot 1
  dial.d->mouseDown(Dial::ring(45), 0);  // current 1
  // Paste is offered only after a copy.
  dial.viewMan->menuChoices.push_back(0);
  dial.d->mouseDown(Dial::ring(270), 2);
  EXPECT_EQ(dial.viewMan->itemIndex("Paste"), 0);
  EXPECT_NE(dial.viewMan->itemIndex("Interpolate ->"), 0);
  dial.contextChoose(Dial::ring(270), "Interpolate ->");  // from 6 over 7 and 0 to 1
  EXPECT_NEAR(dial.provider.value(17), 30.0f, 0.01f);
  EXPECT_NEAR(dial.provider.value(10), 60.0f, 0.01f);
  EXPECT_NEAR(dial.provider.value(34), 40.0f, 0.01f);
  EXPECT_NEAR(dial.provider.value(20), 50.0f, 0.01f);
  EXPECT_FLOAT_EQ(dial.provider.value(12), 0.0f);  // snapshot 2 untouched
  // Copy snapshot 6, paste it onto snapshot 3; one undo takes the paste back.
  dial.contextChoose(Dial::ring(270), "Copy");
  EXPECT_TRUE(dial.d->scrapBookFilled());
  dial.provider.value(13) = 77;
  dial.contextChoose(Dial::ring(135), "Paste");
  EXPECT_FLOAT_EQ(dial.provider.value(13), 0.0f);
  EXPECT_FLOAT_EQ(dial.provider.value(26), 30.0f);
  dial.viewMan->commitUndo();  // the menu command's gesture ends
  dial.viewMan->undo();
  EXPECT_FLOAT_EQ(dial.provider.value(13), 77.0f);
}

TEST(SnapshotDial, EntriesFromLinesAndHostileValues) {
  trx_test::LogCapture log;
  Dial dial(1,
            "PROPERTY control='D' name='s_parameter' id='0' value='Snap:P0'\n"
            "PROPERTY control='D' name='s_parameter' id='1' value='Snap:P5'\n"
            "PROPERTY control='D' name='s_offset' id='1' value='Snap:P7'\n"
            "PROPERTY control='D' name='s_parameter' id='2' value='Nowhere:P5'\n"
            "PROPERTY control='D' name='s_parameter' id='3' value='SnapSnapSnapSnapSnap:P5'\n"
            "PROPERTY control='D' name='s_parameter' id='64' value='Snap:P9'\n"
            "PROPERTY control='D' name='s_offset' id='-1' value='Snap:P9'\n");
  EXPECT_TRUE(log.contains("snapshot entry 64 refused"));
  EXPECT_TRUE(log.contains("snapshot entry -1 refused"));
  EXPECT_EQ(dial.d->entryCount(), 4);
  EXPECT_EQ(dial.d->getSnapshotParameter(0, 3), 0);  // base 0 counts as empty
  EXPECT_EQ(dial.d->getSnapshotParameter(1, 2), 9);
  EXPECT_EQ(dial.d->getSnapshotParameter(1, 100), 0);  // 205 does not exist
  EXPECT_EQ(dial.d->entryBase(2), -1);
  EXPECT_EQ(dial.d->entryBase(3), -1);  // the module name is cut to 15 characters
  std::string lines;
  dial.d->writeSetupLines(&lines);
  EXPECT_NE(lines.find("PROPERTY control='D' name='s_parameter' id='1' value='Snap:P5'"),
            std::string::npos);
  EXPECT_NE(lines.find("PROPERTY control='D' name='s_offset' id='1' value='Snap:P7'"),
            std::string::npos);
  EXPECT_EQ(lines.find("id='64'"), std::string::npos);
  // A maximum of 1: one snapshot, nothing divides by zero.
  EXPECT_FLOAT_EQ(dial.d->snapshotCount(), 1.0f);
  dial.viewMan->redrawAll();
  EXPECT_EQ(dial.d->snapshotAt(Dial::ring(200)), 0);
  dial.d->mouseDown({64.5f, 64.5f}, 0);
  dial.d->mouseDrag({64.5f, 10.0f}, 0);
  dial.d->mouseWheel(3, 0);
  EXPECT_TRUE(std::isfinite(dial.d->position()));
  dial.contextChoose(Dial::ring(10), "Copy");
}

}  // namespace
}  // namespace snapshot_dial_test_cpp
