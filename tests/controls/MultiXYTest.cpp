// The multi-handle XY pad: handle values and their info text, fine and normal drags, which
// handle a point hits, focusing by click and wheel, the engine-defined context menu built from
// its data block (hostile blocks included) and the delivery of a chosen command.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "AM_Menu.h"
#include "AM_StandardControls.h"
#include "AM_ViewMan.h"
#include "AM_View_MultiXY.h"
#include "EditorBench.h"
#include "LogCapture.h"

namespace multi_xy_test_cpp {
namespace {

namespace {

// A 140 x 140 pad "M" at (10, 10) with radius 10, so handles move over (20..140) on both axes.
// Every X and Y runs -50..50 (default 0); handles without a binding in `bound` are absent.
struct Pad {
  view_test::Editor e{300, 200, &registerStandardControlTypes};
  std::int32_t focus = -1, state[4] = {}, x[4] = {}, y[4] = {}, menu = -1, command = -1;
  AM_View_MultiXY* p = nullptr;
  explicit Pad(std::vector<int> bound = {0, 1, 2, 3}, float commandSize = 4, float menuSize = 96) {
    auto name = [](const char* what, int i) { return std::string(what) + std::to_string(i + 1); };
    focus = e.provider.addParameter(e.module, "Focus", "Focus", k_int, 0, 3, 0);
    std::string text = "CONTROL type='MultiXY' name='M' bounds='10 10 140 140' parent='root'\n";
    auto bind = [&](const std::string& port, const std::string& parameter) {
      text +=
          "PARAMETER control='M' port='" + port + "' module='Mod' parameter='" + parameter + "'\n";
    };
    bind("FocusedXY", "Focus");
    for (int i : bound) {
      state[i] = e.provider.addParameter(e.module, name("S", i).c_str(), name("S", i).c_str(),
                                         k_int, 0, 1, 1);
      x[i] = e.provider.addParameter(e.module, name("X", i).c_str(), name("X", i).c_str(), k_float,
                                     -50, 50, 0);
      y[i] = e.provider.addParameter(e.module, name("Y", i).c_str(), name("Y", i).c_str(), k_float,
                                     -50, 50, 0);
      bind("XY " + std::to_string(i + 1) + " State", name("S", i));
      bind("XY " + std::to_string(i + 1) + " X", name("X", i));
      bind("XY " + std::to_string(i + 1) + " Y", name("Y", i));
    }
    menu = e.provider.addParameter(e.module, "Menu", "Menu", k_chunk, 0, menuSize, 0);
    command = e.provider.addParameter(e.module, "Cmd", "Cmd", k_chunk, 0, commandSize, 0);
    bind("Context Menu", "Menu");
    bind("Command", "Cmd");
    e.viewInterface.attachViewMan(e.viewMan.get());
    e.parse(text);
    p = dynamic_cast<AM_View_MultiXY*>(e.find("M"));
  }
  float& v(std::int32_t index) { return e.provider.value(index); }
  void place(int i, float px, float py) { v(x[i]) = px, v(y[i]) = py; }
};

// A menu block entry: command word and text.
void entry(std::vector<unsigned char>& block, std::uint32_t word, const char* text) {
  unsigned char bytes[32] = {};
  std::memcpy(bytes, &word, 4);
  std::strncpy(reinterpret_cast<char*>(bytes + 4), text, 27);
  block.insert(block.end(), bytes, bytes + 32);
}

}  // namespace

TEST(MultiXY, PortsSlotsAndCentres) {
  Pad d;
  ASSERT_NE(d.p, nullptr);
  const char* names[] = {"FocusedXY", "XY 1 State", "XY 2 State", "XY 3 State",   "XY 4 State",
                         "XY 1 X",    "XY 1 Y",     "XY 2 X",     "XY 2 Y",       "XY 3 X",
                         "XY 3 Y",    "XY 4 X",     "XY 4 Y",     "Context Menu", "Command"};
  ASSERT_EQ(d.p->getNumPorts(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_STREQ(d.p->getPortDescription(i)->name, names[i]) << i;
  EXPECT_TRUE(d.p->isMidiLearnable());
  // Corners of the range sit one radius inside the bounds; higher Y is higher up.
  d.place(0, -50, 50);
  d.place(1, 50, -50);
  d.place(2, 0, 0);
  EXPECT_FLOAT_EQ(d.p->handleCentre(0).x, 20);
  EXPECT_FLOAT_EQ(d.p->handleCentre(0).y, 20);
  EXPECT_FLOAT_EQ(d.p->handleCentre(1).x, 140);
  EXPECT_FLOAT_EQ(d.p->handleCentre(1).y, 140);
  EXPECT_FLOAT_EQ(d.p->handleCentre(2).x, 80);
}

TEST(MultiXY, ValueInfoTextAndRounding) {
  struct {
    float x, y;
    const char* text;
  } const texts[] = {
      {5, -12.5f, "+05.0/-12.5"}, {0, 0, "+00.0/+00.0"}, {-0.04f, 123.25f, "-00.0/+123.2"}};
  for (const auto& c : texts) EXPECT_EQ(AM_View_MultiXY::valueText(c.x, c.y), c.text);
  // Outside a fine drag values are clamped, then whole numbers; the info record names the handle.
  struct {
    float x, y;
    const char* text;
  } const cases[] = {
      {5, -12.4f, "+05.0/-12.0"}, {-49.6f, 49.96f, "-50.0/+50.0"}, {99, -99, "+50.0/-50.0"}};
  for (const auto& c : cases) {
    Pad d;
    d.p->setHandleValues(1, c.x, c.y);
    const AM_InfoRecord* record = d.e.viewMan->getStateRecord(0);
    EXPECT_STREQ(record->tag, "X/Y2");
    EXPECT_STREQ(record->text, c.text) << c.x << "/" << c.y;
    EXPECT_EQ(record->flag, 1);
  }
}

TEST(MultiXY, FineDragMovesHundredthsNormalDragWholeNumbers) {
  Pad d({0});
  d.place(0, 0, 0);
  const AM_Point c = d.p->handleCentre(0);
  // Shift at the press: 100 pixels right is exactly +1.00, 30 up +0.30.
  ASSERT_TRUE(d.p->mouseDown({c.x + 3, c.y}, 1));
  d.p->mouseDrag({c.x + 103, c.y - 30}, 0);
  d.p->mouseUp({c.x + 103, c.y - 30}, 0);
  EXPECT_FLOAT_EQ(d.v(d.x[0]), 1.0f);
  EXPECT_FLOAT_EQ(d.v(d.y[0]), 0.3f);
  // A normal drag keeps the grab offset and sends whole numbers only.
  d.place(0, 0, 0);
  d.e.viewInterface.sent.clear();
  d.p->mouseDown({c.x + 3, c.y + 2}, 0);
  for (float dx = 1; dx <= 40; dx += 1.3f) d.p->mouseDrag({c.x + 3 + dx, c.y + 2 - dx / 2}, 0);
  d.p->mouseUp({c.x + 3 + 12, c.y + 2}, 0);
  ASSERT_FALSE(d.e.viewInterface.sent.empty());
  for (const auto& sent : d.e.viewInterface.sent)
    if (sent.first == d.x[0] || sent.first == d.y[0]) {
      EXPECT_EQ(sent.second, std::round(sent.second)) << sent.first;
    }
  EXPECT_FLOAT_EQ(d.v(d.x[0]), 10.0f);  // 12 px of 120 over a range of 100
  EXPECT_FLOAT_EQ(d.v(d.y[0]), 0.0f);
  // Dragged beyond the pad: clamped to the range.
  d.p->mouseDown({c.x + 10 + 3, c.y}, 0);
  d.p->mouseUp({c.x + 500, c.y - 500}, 0);
  EXPECT_FLOAT_EQ(d.v(d.x[0]), 50.0f);
  EXPECT_FLOAT_EQ(d.v(d.y[0]), 50.0f);
}

TEST(MultiXY, HitOrderFocusAndDisabledHandles) {
  // Handles 1 and 3 overlap: the focused one is hit first, otherwise the lower number.
  Pad d;
  for (int i = 0; i < 4; ++i) d.place(i, -40 + 25 * i, 0);
  d.place(2, -40, 0);
  const AM_Point c = d.p->handleCentre(0);
  d.v(d.focus) = 3;
  EXPECT_EQ(d.p->handleAtPoint(c), 0);
  d.v(d.focus) = 2;
  EXPECT_EQ(d.p->handleAtPoint(c), 2);
  // Radius is strict.
  EXPECT_EQ(d.p->handleAtPoint({c.x, c.y + 10}), -1);
  EXPECT_EQ(d.p->handleAtPoint({c.x, c.y + 9.9f}), 2);

  // Without "Allow Disable" a handle in state 0 still drags; with it, it is neither focused nor
  // dragged.
  Pad off({0, 1});
  off.place(0, -40, 0);
  off.place(1, 40, 0);
  off.v(off.state[1]) = 0;
  off.v(off.focus) = 0;
  const AM_Point c1 = off.p->handleCentre(1);
  EXPECT_EQ(off.p->handleState(1), AM_View_MultiXY::kFocused);
  off.p->mouseDown(c1, 0);
  off.p->mouseUp({c1.x + 12, c1.y}, 0);
  EXPECT_FLOAT_EQ(off.v(off.x[1]), 50.0f);
  EXPECT_EQ(off.v(off.focus), 1.0f);
  off.place(1, 40, 0);
  off.v(off.focus) = 0;
  off.p->setAllowDisable(true);
  EXPECT_EQ(off.p->handleState(1), AM_View_MultiXY::kDisabled);
  off.p->mouseDown(c1, 0);
  off.p->mouseUp({c1.x + 11, c1.y}, 0);
  EXPECT_FLOAT_EQ(off.v(off.x[1]), 40.0f);
  EXPECT_EQ(off.v(off.focus), 0.0f);
  // A double click on a disabled handle does nothing; on an enabled one it returns to defaults.
  off.p->mouseDoubleClick(c1, 0);
  EXPECT_FLOAT_EQ(off.v(off.x[1]), 40.0f);
  off.p->mouseDoubleClick(off.p->handleCentre(0), 0);
  EXPECT_FLOAT_EQ(off.v(off.x[0]), 0.0f);
}

TEST(MultiXY, SinglePresentHandleIsFocusedByAClickOnEmptySpace) {
  Pad one({2});
  one.place(2, 40, 40);
  one.v(one.focus) = 0;
  one.p->mouseDown({20, 140}, 0);
  EXPECT_EQ(one.v(one.focus), 2.0f);
  // With two present handles an empty click changes no focus.
  Pad two({1, 2});
  two.v(two.focus) = 0;
  two.p->mouseDown({20, 140}, 0);
  EXPECT_EQ(two.v(two.focus), 0.0f);
}

TEST(MultiXY, WheelSkipsDisabledAbsentAndFocusedHandles) {
  Pad d({0, 1, 3});  // handle 3 (index 2) absent
  d.p->setAllowDisable(true);
  d.v(d.state[1]) = 0;  // handle 2 disabled
  d.v(d.focus) = 0;
  d.p->mouseWheel(1, 0);
  EXPECT_EQ(d.v(d.focus), 3.0f);
  d.p->mouseWheel(1, 0);
  EXPECT_EQ(d.v(d.focus), 0.0f);
  d.p->mouseWheel(-1, 0);
  EXPECT_EQ(d.v(d.focus), 3.0f);
  // No other handle in state 1: nothing changes.
  d.v(d.state[0]) = 0;
  d.p->mouseWheel(1, 0);
  EXPECT_EQ(d.v(d.focus), 3.0f);
}

TEST(MultiXY, ContextMenuBlockBuildsTheTreeAndDeliversCommands) {
  Pad d;
  std::vector<unsigned char> block;
  entry(block, AM_View_MultiXY::kOpensSubMenu, "Sub");
  entry(block, 0x2A0105u | (1u << 8), "First");  // command 5, argument 0x2A, closes one level
  entry(block, 7u, "Second");
  d.e.provider.setChunk(d.menu, reinterpret_cast<const char*>(block.data()));
  d.p->mouseDown({30, 30}, 2);
  AM_Menu::Menu* top = d.e.viewMan->currentMenu();
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->size(), 2u);
  auto* sub = dynamic_cast<AM_Menu::Menu*>(top->itemAt(0));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->text(), "Sub");
  ASSERT_EQ(sub->size(), 1u);
  auto* first = dynamic_cast<AM_Menu::Action*>(sub->itemAt(0));
  auto* second = dynamic_cast<AM_Menu::Action*>(top->itemAt(1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->text(), "First");
  EXPECT_EQ(second->text(), "Second");
  // Choosing writes the whole command word to the 4-byte "Command" block.
  first->performCommand(first->id());
  std::uint32_t word = 0;
  std::memcpy(&word, d.e.viewInterface.getParameterValuePointer(d.command), 4);
  EXPECT_EQ(word, 0x2A0105u | (1u << 8));

  // "Allow Disable" puts the enable switches first; choosing one toggles the state.
  d.p->setAllowDisable(true);
  d.v(d.state[2]) = 0;
  d.p->mouseDown({30, 30}, 2);
  top = d.e.viewMan->currentMenu();
  ASSERT_EQ(top->size(), 6u);
  auto* enable3 = dynamic_cast<AM_Menu::Action*>(top->itemAt(2));
  ASSERT_NE(enable3, nullptr);
  EXPECT_EQ(enable3->text(), "Enable XY3");
  EXPECT_FALSE(enable3->isChecked());
  EXPECT_TRUE(dynamic_cast<AM_Menu::Action*>(top->itemAt(0))->isChecked());
  enable3->performCommand(enable3->id());
  EXPECT_EQ(d.v(d.state[2]), 1.0f);
}

TEST(MultiXY, UndeliverableCommandsAreLoggedAndDropped) {
  for (const float size : {8.0f, 2.0f}) {
    Pad d({0}, size);
    trx_test::LogCapture log;
    d.p->callCommand(0x30009u, "Go");
    const std::string line =
        "ERROR:[callCommand] Control 'M' called for Command 9:3:'Go', size of "
        "complex parameter is " +
        std::to_string(int(size)) + ", expected 4.";
    EXPECT_TRUE(log.contains(line)) << log.text();
    std::vector<char> zero(std::size_t(size), 0);
    EXPECT_EQ(std::memcmp(d.e.viewInterface.getParameterValuePointer(d.command), zero.data(),
                          zero.size()),
              0);
  }
  Pad unbound({0});
  unbound.p->connectParameterPort(AM_View_MultiXY::kCommandPort, nullptr);
  trx_test::LogCapture log;
  unbound.p->callCommand(0x30009u, "Go");
  EXPECT_TRUE(
      log.contains("ERROR:[callCommand] Control 'M' called for Command 9:3:'Go', but port "
                   "not set."))
      << log.text();
}

TEST(MultiXY, HostileMenuBlocksStayInBounds) {
  Pad d;
  std::mt19937 random(51);
  // A megabyte of noise: no end marker, texts without terminators, closes past the top.
  std::vector<unsigned char> noise(1 << 20);
  for (auto& byte : noise) byte = static_cast<unsigned char>(random());
  for (std::size_t at = 0; at < noise.size(); at += 32) noise[at + 1] &= 0x7F;  // no end marker
  AM_Menu::Menu menu;
  d.p->addBlockEntries(menu, noise.data(), noise.size());
  EXPECT_GT(menu.size(), 0u);
  // Every entry closing seven levels, a text filling all 28 bytes: all at top level.
  std::vector<unsigned char> closing;
  for (int i = 0; i < 5; ++i) {
    entry(closing, 0x700u + std::uint32_t(i), "");
    std::memset(closing.data() + closing.size() - 28, 'A', 28);
  }
  AM_Menu::Menu flat;
  d.p->addBlockEntries(flat, closing.data(), closing.size() - 5);  // the last entry is cut
  ASSERT_EQ(flat.size(), 4u);
  EXPECT_EQ(flat.itemAt(3)->text(), std::string(28, 'A'));
  // The end marker stops the list.
  std::vector<unsigned char> ended;
  entry(ended, 1, "One");
  entry(ended, AM_View_MultiXY::kEndOfList, "End");
  entry(ended, 2, "After");
  AM_Menu::Menu short_;
  d.p->addBlockEntries(short_, ended.data(), ended.size());
  EXPECT_EQ(short_.size(), 1u);
}

}  // namespace
}  // namespace multi_xy_test_cpp
