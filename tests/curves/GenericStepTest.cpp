// The step editor: the step count from its ports, blocks from presets and hosts (short, long,
// hostile), the hover text, the shared random generator against a Python model, the menu
// commands with their undo steps, and the gestures with what they send.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_GenericStep.h"
#include "InputTestSupport.h"
#include "PointerDesk.h"
#include "RunCommand.h"

namespace generic_step_test_cpp {
namespace {

namespace {

constexpr std::uint32_t kStepsType = 0x904;

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

// What a desk declares of the mapper's parameters.
struct StepParams {
  float stepsBytes = 512;
  bool numSteps = true;
  float numMax = 17, numValue = 11;           // 16 steps
  bool numFirst = false;                      // "NumSteps" bound before "Steps"
  std::uint32_t stepsFlags = k_notifyModule;  // as the product declares it
};

struct StepIndex {
  std::int32_t steps = -1, num = -1, run = -1;
};

// The bench (recording view manager) with a module "MMap1" and a 132 x 68 step editor "S" at the
// origin bound to its parameters: step i's centre lies at x = 8.5 + 7 i, value v at y = 34 - 29 v.
struct StepDesk : StepIndex, curves_test::PointerDesk {
  AM_View_GenericStep* s = nullptr;

  explicit StepDesk(StepParams p = {})
      : PointerDesk({.product = "StepDesk",
                     .module = "MMap1",
                     .registerTypes = &registerTypes,
                     .build = [this, p](view_test::TestProvider& provider, std::int32_t m) {
                       steps = provider.addParameter(m, "Stps", "Steps", kStepsType, 0,
                                                     p.stepsBytes, 1, p.stepsFlags);
                       if (p.numSteps)
                         num = provider.addParameter(m, "Num", "Number", k_int, 0, p.numMax,
                                                     p.numValue);
                       run = provider.addParameter(m, "Run", "Running", k_meter, 0, 127, 0);
                     }}) {
    editRoot->setEditable(false);
    const std::string stepsLine =
        "PARAMETER control='S' port='Steps' module='MMap1' parameter='Stps'\n";
    const std::string numLine =
        p.numSteps ? "PARAMETER control='S' port='NumSteps' module='MMap1' parameter='Num'\n" : "";
    const std::string text =
        "CONTROL type='GenericStep' name='S' bounds='0 0 132 68' parent='root'\n" +
        (p.numFirst ? numLine + stepsLine : stepsLine + numLine) +
        "PARAMETER control='S' port='Meter' module='MMap1' parameter='Run'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    s = dynamic_cast<AM_View_GenericStep*>(find("S"));
    if (s) s->setFlags(s->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  // The engine's block changes: the editor hears it.
  void load(const std::vector<float>& values) {
    std::vector<char> bytes(
        std::size_t(std::max(provider.getParameterInfo(steps, false)->maxValue, 1.0f)), 0);
    std::memcpy(bytes.data(), values.data(), std::min(bytes.size(), values.size() * 4));
    loadBytes(bytes);
  }
  void loadBytes(const std::vector<char>& bytes) {
    provider.setChunk(steps, bytes.data());
    viewInterface.extern_setParameter(steps, provider.valuePointer(steps), false);
  }
  // The block the engine holds now, as floats.
  std::vector<float> block(std::size_t count = 128) {
    std::vector<float> out(count);
    std::memcpy(out.data(), provider.valuePointer(steps), count * 4);
    return out;
  }
  std::uint32_t sends() const {
    std::uint32_t n = 0;
    for (const auto& sent : viewInterface.sent) n += sent.first == steps;
    return n;
  }
  static AM_Point at(int step, float value) {
    return {8.5f + 7.0f * float(step), 34.0f - 29.0f * value};
  }
  // A menu command chosen from the context menu by its text.
  void choose(const std::string& text) {
    viewMan->menuChoices.clear();
    press({60, 30}, 2);  // shows the menu, chooses nothing
    const std::int32_t index = viewMan->itemIndex(text);
    ASSERT_NE(index, 0) << text << " is not in the menu";
    viewMan->menuChoices.push_back(index);
    press({60, 30}, 2);
  }
  bool inMenu(const std::string& text) {
    press({60, 30}, 2);
    return viewMan->itemIndex(text) != 0;
  }
};

std::vector<float> sixteen(std::initializer_list<std::pair<int, float>> set) {
  std::vector<float> v(128, 0.0f);
  for (auto [i, value] : set) v[std::size_t(i)] = value;
  return v;
}

}  // namespace

TEST(GenericStep, TheStepCountFollowsTheBlockSizeOrTheNumStepsPort) {
  struct Case {
    const char* what;
    StepParams params;
    std::int32_t count;
  } cases[] = {
      {"512 bytes, no NumSteps", {.numSteps = false}, 128},
      {"32 bytes, no NumSteps", {.stepsBytes = 32, .numSteps = false}, 8},
      {"a 4-byte block is one step", {.stepsBytes = 4, .numSteps = false}, 1},
      {"4096 bytes hold no more than 128", {.stepsBytes = 4096, .numSteps = false}, 128},
      {"index 17", {.numValue = 17}, 128},
      {"index 11", {.numValue = 11}, 16},
      {"index 0", {.numValue = 0}, 2},
      {"an index past the table", {.numMax = 20, .numValue = 20}, 128},
      {"bound before the steps", {.numValue = 11, .numFirst = true}, 16},
      {"maximum 16 is a count", {.numMax = 16, .numValue = 5}, 5},
      {"maximum 32 is a count", {.numMax = 32, .numValue = 24}, 24},
      {"a count of 0 is one step", {.numMax = 32, .numValue = 0}, 1},
      {"a count past 128", {.numMax = 1000, .numValue = 1000}, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepDesk desk(c.params);
    ASSERT_NE(desk.s, nullptr);
    EXPECT_EQ(desk.s->stepCount(), c.count);
  }
  // A NaN from the engine is not a count.
  StepDesk desk;
  float nan = std::numeric_limits<float>::quiet_NaN();
  desk.s->setParameterValue(AM_View_GenericStep::kNumSteps, &nan);
  EXPECT_EQ(desk.s->stepCount(), 2);
}

TEST(GenericStep, MoreStepsThanPixelsShareTheAreaOut) {
  // 128 steps in 122 pixels: every step lies inside the area and the last one is reachable.
  StepDesk desk({.numValue = 17});
  ASSERT_EQ(desk.s->stepCount(), 128);
  const AM_Point last = desk.s->getStepPosition(127);
  EXPECT_LT(last.x + desk.s->stepWidth(), 127.01f);
  desk.s->mouseHover({126.5f, 30.0f});
  EXPECT_EQ(desk.s->hoverStep(), 127);
  desk.s->mouseHover({5.5f, 30.0f});
  EXPECT_EQ(desk.s->hoverStep(), 0);
}

TEST(GenericStep, AReceivedBlockIsReadWithinItsSizeAndCheckedBeforeUse) {
  {
    // Out of range and not a number: shown and later sent as +1, -1 and 0.
    StepDesk desk;
    desk.load(sixteen({{0, 1.5f},
                       {1, -3.0f},
                       {2, std::numeric_limits<float>::quiet_NaN()},
                       {3, std::numeric_limits<float>::infinity()},
                       {4, 0.25f}}));
    EXPECT_EQ(desk.s->step(0), 1.0f);
    EXPECT_EQ(desk.s->step(1), -1.0f);
    EXPECT_EQ(desk.s->step(2), 0.0f);
    EXPECT_EQ(desk.s->step(3), 1.0f);
    EXPECT_EQ(desk.s->step(4), 0.25f);
    desk.press(StepDesk::at(10, 0.5f));
    desk.release(StepDesk::at(10, 0.5f));
    const std::vector<float> sent = desk.block();
    EXPECT_EQ(sent[0], 1.0f);
    EXPECT_EQ(sent[1], -1.0f);
    EXPECT_EQ(sent[2], 0.0f);
    EXPECT_NEAR(sent[10], 0.5f, 0.02f);
  }
  {
    // A larger parameter: 512 bytes are steps, the rest comes back as it was.
    StepDesk desk({.stepsBytes = 4096, .numSteps = false});
    std::vector<char> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + 3);
    std::vector<float> steps(128, -0.5f);
    std::memcpy(bytes.data(), steps.data(), 512);
    desk.loadBytes(bytes);
    desk.press(StepDesk::at(0, 1.0f));
    desk.release(StepDesk::at(0, 1.0f));
    const char* held = static_cast<const char*>(desk.provider.valuePointer(desk.steps));
    EXPECT_EQ(std::memcmp(held + 512, bytes.data() + 512, 4096 - 512), 0);
    EXPECT_EQ(desk.block()[1], -0.5f);
  }
  {
    // An 8-byte parameter: two steps read and sent, nothing beyond them (ASan watches).
    StepDesk desk({.stepsBytes = 8, .numSteps = false});
    desk.load({0.5f, -0.5f});
    EXPECT_EQ(desk.s->stepCount(), 2);
    EXPECT_EQ(desk.s->step(1), -0.5f);
    desk.press({70, 5});
    desk.drag({10, 67});
    desk.release({10, 67});
    EXPECT_EQ(desk.block(2)[0], -1.0f);
  }
  {
    // Garbage: every step a number within -1 .. +1, whatever the bytes.
    StepDesk desk;
    std::mt19937 random(7);
    std::vector<char> bytes(512);
    for (int round = 0; round < 20; ++round) {
      for (char& b : bytes) b = char(random());
      desk.loadBytes(bytes);
      for (int i = 0; i < 128; ++i) {
        const float v = desk.s->step(i);
        ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << "step " << i << " is " << v;
      }
    }
  }
}

TEST(GenericStep, HoveringAStepPublishesItsNumberAndValue) {
  StepDesk desk;
  desk.load(sixteen({{2, 0.25f}}));
  desk.s->mouseHover(StepDesk::at(2, 0.0f));
  const AM_InfoRecord* record = desk.viewMan->getStateRecord(0);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->tag, "Step Value");
  EXPECT_STREQ(record->text, "#3=25.00");
  EXPECT_EQ(desk.s->hoverStep(), 2);
  // Past the last step: the last one.
  desk.s->mouseHover({131, 30});
  EXPECT_STREQ(record->text, "#16=0.00");
}

TEST(GenericStep, TheSharedRandomGeneratorFollowsItsFormula) {
  const char* model =
      "import struct\n"
      "a = h = 0\n"
      "for _ in range(8):\n"
      "    a = (a + 0x3336A4C3) & 0xFFFFFFFF; h = ((h ^ 0x8C52F) + a) & 0xFFFFFFFF\n"
      "    print(repr(struct.unpack('<f', struct.pack('<I', 0x3F800000 | (h & 0x7FFFFF)))[0] - "
      "1))\n";
  const trx_test::CommandResult python = trx_test::runPython(model, {});
  ASSERT_EQ(python.exitCode, 0) << python.output;
  AM_StepEdits::resetRandom();
  std::istringstream expected(python.output);
  for (int i = 0; i < 8; ++i) {
    double value = 0;
    ASSERT_TRUE(expected >> value);
    EXPECT_EQ(AM_StepEdits::nextRandom(), float(value)) << "draw " << i;
  }
}

TEST(GenericStep, MenuCommandsEditTheBlockInOneUndoStepEach) {
  struct Case {
    const char* item;
    std::vector<float> before;
    std::vector<int> selected;
    std::vector<std::pair<int, float>> expected;
  } cases[] = {
      {"Ramp", {}, {}, {{0, -1.0f}, {15, 1.0f}, {16, -1.0f}, {31, 1.0f}, {127, 1.0f}}},
      {"Sine", {}, {}, {{0, 0.0f}, {4, 1.0f}, {8, 0.0f}, {12, -1.0f}, {20, 1.0f}}},
      {"Quantise 4", sixteen({{0, 0.3f}, {1, -0.9f}}), {}, {{0, 0.25f}, {1, -1.0f}}},
      {"Soften", sixteen({{5, 1.0f}}), {}, {{4, 0.2f}, {5, 0.6f}, {6, 0.2f}, {7, 0.0f}}},
      {"Normalize",
       [] {
         std::vector<float> v(128, 0.4f);
         v[0] = 0.2f;
         v[1] = 0.6f;
         return v;
       }(),
       {},
       {{0, -1.0f}, {1, 1.0f}, {2, 0.0f}}},
      {"Reset",
       sixteen({{1, 0.5f}, {2, 0.5f}, {5, -0.5f}}),
       {2, 5},
       {{1, 0.5f}, {2, 0.0f}, {5, 0.0f}}},
      {"Quantise 8", sixteen({{1, 0.3f}, {2, 0.3f}}), {2}, {{1, 0.25f}, {2, 0.25f}}},
      {"Invert", sixteen({{3, 0.5f}}), {}, {{3, -0.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    StepDesk desk;
    if (!c.before.empty()) desk.load(c.before);
    for (int i : c.selected) {
      desk.press(StepDesk::at(i, 0.0f), 1);
      desk.release(StepDesk::at(i, 0.0f));
    }
    const std::vector<float> before = desk.block();
    const std::uint32_t sendsBefore = desk.sends();
    desk.choose(c.item);
    const std::vector<float> after = desk.block();
    for (auto [i, value] : c.expected) EXPECT_NEAR(after[std::size_t(i)], value, 1e-5f) << i;
    EXPECT_EQ(desk.sends(), sendsBefore + 1);
    // One undo gives back the block before, byte for byte.
    ASSERT_TRUE(desk.viewMan->undo());
    EXPECT_EQ(std::memcmp(desk.block().data(), before.data(), 512), 0);
  }
}

TEST(GenericStep, SelectionCommandsRotateAndPickTheFlags) {
  StepDesk desk({.numValue = 2});  // 4 steps: 30 pixels wide
  auto select = [&](int step) {
    const AM_Point p{5.0f + 30.0f * float(step) + 15.0f, 30.0f};
    desk.press(p, 1);
    desk.release(p);
  };
  auto flags = [&] {
    std::string out;
    for (int i = 0; i < 4; ++i) out += desk.s->stepSelected(i) ? '1' : '0';
    return out;
  };
  select(0);
  select(3);
  ASSERT_EQ(flags(), "1001");
  desk.s->performCommand(AM_View_GenericStep::kShiftSelectionRight);
  EXPECT_EQ(flags(), "1100");
  desk.s->performCommand(AM_View_GenericStep::kShiftSelectionLeft);
  desk.s->performCommand(AM_View_GenericStep::kShiftSelectionLeft);
  EXPECT_EQ(flags(), "0011");
  desk.s->performCommand(AM_View_GenericStep::kSelectEveryFirst + 1);  // every 3rd
  EXPECT_EQ(flags(), "1001");
  desk.s->performCommand(AM_View_GenericStep::kDeselectAll);
  EXPECT_FALSE(desk.s->hasSelection());
}

TEST(GenericStep, TheMenuOffersWhatTheStateAllows) {
  AM_View_GenericStep::resetSharedState();
  StepDesk desk;
  EXPECT_FALSE(desk.inMenu("Paste"));
  EXPECT_TRUE(desk.inMenu("Spectralize"));
  EXPECT_TRUE(desk.inMenu("128"));
  EXPECT_FALSE(desk.inMenu("Deselect"));
  desk.choose("Copy");
  EXPECT_TRUE(desk.inMenu("Paste"));
  // A second editor shares the clipboard.
  StepDesk other({.numMax = 32, .numValue = 16});
  other.load(sixteen({}));
  EXPECT_FALSE(other.inMenu("Spectralize"));
  EXPECT_FALSE(other.inMenu("128"));
  other.choose("Paste");
  EXPECT_EQ(std::memcmp(other.block().data(), desk.s->steps(), 16 * 4), 0);
  // A step count from the menu is the table index, in an undo step.
  desk.choose("32");
  EXPECT_EQ(desk.provider.value(desk.num), 13.0f);
  EXPECT_EQ(desk.s->stepCount(), 32);
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.provider.value(desk.num), 11.0f);
}

TEST(GenericStep, DegenerateCommandsChangeNothing) {
  // One step: no line to straighten, no span to normalise; an empty selection rotates nothing.
  StepDesk desk({.numMax = 16, .numValue = 1});
  desk.load(sixteen({{0, 0.3f}}));
  for (std::int32_t command : {std::int32_t(AM_View_GenericStep::kStraighten),
                               std::int32_t(AM_View_GenericStep::kNormalize),
                               std::int32_t(AM_View_GenericStep::kMakeUnipolar),
                               std::int32_t(AM_View_GenericStep::kShiftSelectionLeft),
                               std::int32_t(AM_View_GenericStep::kShiftSelectionRight),
                               std::int32_t(AM_View_GenericStep::kReverse)}) {
    desk.s->performCommand(command);
    EXPECT_EQ(desk.s->step(0), 0.3f) << command;
  }
  for (int i = 0; i < 128; ++i) EXPECT_TRUE(std::isfinite(desk.s->step(i))) << i;
}

TEST(GenericStep, ACtrlDragDrawsALineAndPutsBackWhatItLeaves) {
  StepDesk desk;
  desk.load(sixteen({{1, 0.7f}, {7, -0.3f}}));
  desk.press(StepDesk::at(2, -1.0f), 4);
  desk.drag(StepDesk::at(4, 0.0f));
  desk.drag(StepDesk::at(7, 0.5f));
  desk.drag(StepDesk::at(6, 1.0f));
  const std::vector<float> line = desk.block();
  const float expected[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(line[std::size_t(2 + i)], expected[i], 1e-5f) << 2 + i;
  EXPECT_EQ(line[7], -0.3f);  // touched by the second drag event, restored by the third
  EXPECT_EQ(line[1], 0.7f);
  const std::uint32_t sends = desk.sends();
  desk.release(StepDesk::at(6, 1.0f));
  EXPECT_EQ(desk.sends(), sends + 1);
  // The gesture is one undo step.
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.block()[4], 0.0f);
  EXPECT_EQ(desk.block()[7], -0.3f);
}

TEST(GenericStep, APlainDragSendsEveryEventAndAClosedWindowEndsTheGesture) {
  StepDesk desk;
  desk.load(sixteen({}));
  const std::vector<float> before = desk.block();
  desk.press(StepDesk::at(0, 1.0f));
  desk.drag(StepDesk::at(4, -1.0f));
  desk.drag(StepDesk::at(6, -1.0f));
  EXPECT_NEAR(desk.block()[2], 0.0f, 1e-5f);
  EXPECT_EQ(desk.block()[5], -1.0f);
  // Press and two drag events: three whole blocks.
  EXPECT_EQ(desk.sends(), 3u);
  // The window closes mid-drag: the gesture ends as a release there (one more block) and is one
  // undo step.
  desk.viewMan->endPointerGestures();
  EXPECT_EQ(desk.sends(), 4u);
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(std::memcmp(desk.block().data(), before.data(), 512), 0);
  EXPECT_FALSE(desk.viewMan->undo());
}

TEST(GenericStep, AClickWithASelectionChangesNoValueAndClearsIt) {
  StepDesk desk;
  desk.load(sixteen({{3, 0.5f}}));
  desk.press(StepDesk::at(1, 0.0f), 1);
  desk.drag(StepDesk::at(2, 0.0f));
  desk.release(StepDesk::at(2, 0.0f));
  ASSERT_TRUE(desk.s->stepSelected(1) && desk.s->stepSelected(2));
  desk.press(StepDesk::at(3, -1.0f));
  desk.release(StepDesk::at(3, -1.0f));
  EXPECT_EQ(desk.block()[3], 0.5f);
  EXPECT_FALSE(desk.s->hasSelection());
  // With a selection, a drag over selected and unselected steps changes only the selected.
  desk.press(StepDesk::at(1, 0.0f), 1);
  desk.release(StepDesk::at(1, 0.0f));
  desk.press(StepDesk::at(1, 1.0f));
  desk.drag(StepDesk::at(3, 1.0f));
  desk.release(StepDesk::at(3, 1.0f));
  EXPECT_EQ(desk.block()[1], 1.0f);
  EXPECT_EQ(desk.block()[2], 0.0f);
  EXPECT_EQ(desk.block()[3], 0.5f);
}

TEST(GenericStep, PressesInTheMarginsStayOnTheActiveSteps) {
  // Left of the first step, past the last, above and below: each gesture, with each modifier,
  // writes only within the 16 active steps (the tail stays) and selects only active steps.
  const AM_Point outside[] = {{1, 30}, {131, 30}, {128, 1}, {60, 67}, {-40, 300}, {900, -300}};
  for (std::uint32_t modifiers : {0u, 1u, 4u, 8u}) {
    for (std::int32_t tool = 0; tool < 5; ++tool) {
      if (tool > 0 && modifiers != 8u) continue;
      SCOPED_TRACE(std::to_string(modifiers) + " tool " + std::to_string(tool));
      StepDesk desk;
      desk.s->performCommand(AM_View_GenericStep::kToolFirst + tool);
      desk.load(sixteen({{20, 0.75f}}));
      for (const AM_Point& p : outside) {
        desk.press(p, modifiers);
        for (const AM_Point& q : outside) desk.drag(q);
        desk.release(p);
      }
      const std::vector<float> block = desk.block();
      EXPECT_EQ(block[20], 0.75f);
      for (float v : block) EXPECT_TRUE(v >= -1.0f && v <= 1.0f);
      for (int i = 16; i < 128; ++i) EXPECT_FALSE(desk.s->stepSelected(i)) << i;
    }
  }
}

TEST(GenericStep, TheAltToolsReshapeThePattern) {
  struct Case {
    std::int32_t tool;
    AM_Point from, to;
    std::vector<std::pair<int, float>> expected;
  } cases[] = {
      // Shift: the pattern rotates right by two steps and stays at its height.
      {AM_View_GenericStep::kShift,
       StepDesk::at(3, 0.0f),
       StepDesk::at(5, 0.0f),
       {{2, 0.0f}, {3, 0.5f}, {7, -0.25f}}},
      // Erase: the dragged range only.
      {AM_View_GenericStep::kErase,
       StepDesk::at(4, 0.0f),
       StepDesk::at(5, 0.0f),
       {{1, 0.5f}, {4, 0.0f}, {5, 0.0f}, {6, 0.1f}}},
      // Scale from the middle to the top: doubled, clamped.
      {AM_View_GenericStep::kScale,
       StepDesk::at(8, 0.0f),
       StepDesk::at(8, 1.0f),
       {{1, 1.0f}, {5, -0.5f}}},
      // Fine: a full-height drag moves by 0.02 at most.
      {AM_View_GenericStep::kFine,
       StepDesk::at(8, -1.0f),
       StepDesk::at(8, 1.0f),
       {{1, 0.52f}, {5, -0.23f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    StepDesk desk;
    desk.s->performCommand(AM_View_GenericStep::kToolFirst + c.tool);
    desk.load(sixteen({{1, 0.5f}, {5, -0.25f}, {6, 0.1f}}));
    desk.press(c.from, 8);
    desk.drag(c.to);
    desk.release(c.to);
    for (auto [i, value] : c.expected) EXPECT_NEAR(desk.block()[std::size_t(i)], value, 1e-4f) << i;
  }
  // Warp with one active step divides by nothing.
  StepDesk one({.numMax = 16, .numValue = 1});
  one.s->performCommand(AM_View_GenericStep::kToolFirst + std::int32_t(AM_View_GenericStep::kWarp));
  one.load(sixteen({{0, 0.5f}}));
  one.press({20, 30}, 8);
  one.drag({100, 10});
  one.release({100, 10});
  EXPECT_EQ(one.block()[0], 0.5f);
}

}  // namespace
}  // namespace generic_step_test_cpp
