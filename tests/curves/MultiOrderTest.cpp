// The wave order strip on a multi-point editor: slots gliding in and miniatures loading one per
// tick, the click, Ctrl-drag, Alt range and Ctrl+Alt gestures with what they do to the editor's
// waves, the context menu, and attaching to the named editor (or refusing another control).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View_MultiOrder.h"
#include "MultipointDesk.h"

namespace multi_order_test_cpp {
namespace {

using namespace multipoint_test;

constexpr const char* kStrip =
    "CONTROL type='MultiOrder' name='O' bounds='0 120 232 16' parent='root'\n"
    "PROPERTY control='O' name='clientmultipoint' id='1' value='P'\n";

// The editor in table mode with wave k's samples all k / 16, and the strip settled: its slots at
// rest and every miniature loaded.
struct StripDesk : Desk {
  AM_View_MultiOrder* o = nullptr;

  explicit StripDesk(const char* strip = kStrip) : Desk({}, strip) {
    o = dynamic_cast<AM_View_MultiOrder*>(find("O"));
    if (o) o->setFlags(o->getFlags() & ~AM_ViewControl::kFlagEditable);
    setNumber(mode, 2);
    MultipointTables t{};
    for (int k = 0; k < 16; ++k)
      for (float& v : t.w[k]) v = float(k) / 16.0f;
    std::vector<char> bytes(sizeof t);
    std::memcpy(bytes.data(), &t, sizeof t);
    loadBytes(table, bytes);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) o->timer();
  }
  // The wave now at index k, by its samples.
  float waveAt(int k) { return sentTables().w[k][0] * 16.0f; }
  static AM_Point slot(int i) { return {3.5f + 226.0f * float(i) / 16.0f + 6.0f, 128.0f}; }
};

TEST(MultiOrder, SlotsGlideInAndMiniaturesLoadOnePerTick) {
  StripDesk desk;
  ASSERT_TRUE(desk.o);
  EXPECT_EQ(desk.o->editor(), desk.p);
  EXPECT_EQ(desk.o->dirtyCount(), 16);
  EXPECT_NEAR(desk.o->currentPosition(0), 8.0f / 17.0f, 1e-6);
  for (int tick = 1; tick <= 16; ++tick) {
    desk.ticks(1);
    EXPECT_EQ(desk.o->dirtyCount(), 16 - tick);
  }
  desk.ticks(40);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(desk.o->currentPosition(i), float(i) / 16.0f) << i;
    // A flat wave at k / 16: every run's peak is the same.
    EXPECT_NEAR(desk.o->thumbnail(i, 7), 0.5f - 0.4f * float(i) / 16.0f, 1e-6) << i;
  }
}

TEST(MultiOrder, GesturesMoveMorphAndCopyWaves) {
  {  // Ctrl-drag slot 2 onto slot 6: wave 2 moves to 6, waves 3..6 move down
    StripDesk desk;
    desk.ticks(60);
    desk.press(StripDesk::slot(2), 4);
    desk.drag({StripDesk::slot(4).x, 128});
    desk.drag(StripDesk::slot(6));
    desk.release(StripDesk::slot(6));
    const float expected[] = {0, 1, 3, 4, 5, 6, 2, 7};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(desk.waveAt(k), expected[k], 1e-5) << k;
    EXPECT_EQ(desk.o->selected(), 6);
    EXPECT_EQ(desk.p->getCurrentWave(), 6);
    EXPECT_EQ(desk.value(desk.select), 6.0f);
  }
  {  // Alt from slot 3 to slot 7: waves 4..6 between, the range shrinks back over the ticks
    StripDesk desk;
    desk.ticks(60);
    desk.press(StripDesk::slot(3));
    desk.release(StripDesk::slot(3));
    std::vector<char> bytes(sizeof(MultipointTables), 0);
    MultipointTables t{};
    for (float& v : t.w[7]) v = 0.8f;
    std::memcpy(bytes.data(), &t, sizeof t);
    desk.loadBytes(desk.table, bytes);
    desk.press(StripDesk::slot(7), 8);
    desk.release(StripDesk::slot(7));
    for (int k = 4; k <= 6; ++k)
      EXPECT_NEAR(desk.sentTables().w[k][5], 0.2f * float(k - 3), 1e-6) << k;
    EXPECT_EQ(desk.sentTables().w[8][5], 0.0f);
    EXPECT_EQ(desk.o->selected(), 7);
    std::vector<int> ends{desk.o->rangeEnd()};
    for (int tick = 0; tick < 12 && ends.back() != 7; ++tick) {
      desk.ticks(1);
      if (desk.o->rangeEnd() != ends.back()) ends.push_back(desk.o->rangeEnd());
    }
    EXPECT_EQ(ends, (std::vector<int>{3, 4, 5, 6, 7}));
  }
  {  // Ctrl+Alt on slot 9 copies the selected wave onto it
    StripDesk desk;
    desk.ticks(60);
    desk.press(StripDesk::slot(4));
    desk.release(StripDesk::slot(4));
    desk.press(StripDesk::slot(9), 4 | 8);
    desk.release(StripDesk::slot(9));
    EXPECT_NEAR(desk.waveAt(9), 4.0f, 1e-5);
    EXPECT_NEAR(desk.waveAt(8), 8.0f, 1e-5);
    EXPECT_EQ(desk.o->selected(), 4);
  }
}

TEST(MultiOrder, TheContextMenuActsBetweenTheSelectedAndTheClickedSlot) {
  StripDesk desk;
  desk.ticks(60);
  desk.press(StripDesk::slot(1));
  desk.release(StripDesk::slot(1));
  // The selected slot offers no menu: the click selects it.
  const std::size_t shown = desk.viewMan->shownMenus.size();
  desk.press(StripDesk::slot(1), 2);
  desk.release(StripDesk::slot(1));
  EXPECT_EQ(desk.viewMan->shownMenus.size(), shown);
  desk.ticks(20);
  desk.choose(StripDesk::slot(5), "Exchange");
  const float expected[] = {0, 2, 3, 4, 5, 1, 6};
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(desk.waveAt(k), expected[k], 1e-5) << k;
  // Every slot that shows another wave now loads its miniature again.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(desk.o->slotDirty(k), k >= 1 && k <= 5) << k;
  desk.choose(StripDesk::slot(9), "Duplicate");
  EXPECT_NEAR(desk.waveAt(9), 2.0f, 1e-5);
  desk.choose(StripDesk::slot(11), "Morph");
  EXPECT_NEAR(desk.waveAt(6), 2.0f + (11.0f - 2.0f) * 5.0f / 10.0f, 1e-5);
  EXPECT_EQ(desk.o->rangeEnd(), 11);
}

TEST(MultiOrder, OnlyAMultiPointEditorIsAttached) {
  struct Case {
    const char* what;
    std::string extra;
    bool attached;
  } cases[] = {
      {"the editor", kStrip, true},
      {"a missing name",
       "CONTROL type='MultiOrder' name='O' bounds='0 120 232 16' parent='root'\n"
       "PROPERTY control='O' name='clientmultipoint' id='1' value='Nobody'\n",
       false},
      {"another strip",
       "CONTROL type='MultiOrder' name='Q' bounds='0 140 232 16' parent='root'\n"
       "CONTROL type='MultiOrder' name='O' bounds='0 120 232 16' parent='root'\n"
       "PROPERTY control='O' name='clientmultipoint' id='1' value='Q'\n",
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    StripDesk desk(k.extra.c_str());
    ASSERT_TRUE(desk.o);
    EXPECT_EQ(desk.o->editor() == desk.p, k.attached);
    EXPECT_EQ(desk.p->client() == desk.o, k.attached);
    // Detached, the gestures change nothing and nothing crashes.
    desk.ticks(60);
    desk.press(StripDesk::slot(2), 4);
    desk.drag(StripDesk::slot(6));
    desk.release(StripDesk::slot(6));
    EXPECT_NEAR(desk.waveAt(6), k.attached ? 2.0f : 6.0f, 1e-5);
    if (k.attached) {
      std::string lines;
      desk.o->outputProperties(&lines);
      EXPECT_NE(lines.find("PROPERTY control='O' name='clientmultipoint' id='1' value='P'"),
                std::string::npos);
    }
  }
  // Either side going away leaves the other without a dangling pointer (ASan).
  StripDesk desk;
  desk.o->unlinkFromTree();
  delete desk.o;
  desk.p->selectWave(3);
  desk.p->moveWave(1, 2);
  StripDesk other;
  other.p->unlinkFromTree();
  delete other.p;
  other.ticks(40);
  other.press(StripDesk::slot(2), 4);
  other.drag(StripDesk::slot(6));
  other.release(StripDesk::slot(6));
}

}  // namespace
}  // namespace multi_order_test_cpp
