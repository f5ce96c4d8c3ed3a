// The editor's image loader: a thread that loads the graphics' images in rounds of at most ten
// after the editor came up, stopped by the editor's teardown within a round, never started by a
// second editor, and never walking the editor's object host while the editor thread changes it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AM_Graphic.h"
#include "ViewTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Holds the loads until the test opens it: a load under way for as long as the test needs.
struct LoadGate {
  std::atomic<std::int32_t> entered{0};
  std::atomic<bool> open{false};
};

// A graphic whose image takes `cost` to load (and waits for the gate, when given): on message
// 127 it loads when it is not loaded and the round's counter is below 10, and raises the counter.
class SlowGraphic : public AM_Graphic {
 public:
  SlowGraphic(AM_ViewMan* viewMan, std::atomic<std::int32_t>* loads, std::chrono::milliseconds cost,
              LoadGate* gate)
      : AM_Graphic(viewMan, 0), mLoads(loads), mCost(cost), mGate(gate) {}
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    if (code != kMessageLoadImages) {
      AM_Graphic::receive(sender, code, argument, data);
      return;
    }
    auto* counter = static_cast<std::uint32_t*>(data);
    if (mLoaded.load() || *counter >= 10) return;
    ++*counter;
    if (mGate) {
      mGate->entered.fetch_add(1);
      mGate->open.wait(false);
    }
    std::this_thread::sleep_for(mCost);
    mLoaded.store(true);
    mLoads->fetch_add(1);
  }
  void paint(AM_Context*, const AM_Rect&, float, float, float, AM_Colour*, AM_Colour*) override {}
  bool loaded() const { return mLoaded.load(); }

 private:
  std::atomic<std::int32_t>* mLoads;
  std::chrono::milliseconds mCost;
  LoadGate* mGate;
  std::atomic<bool> mLoaded{false};
};

// An editor that has come up (the only one of the process) with 25 graphics to load.
struct LoadingEditor {
  explicit LoadingEditor(std::chrono::milliseconds cost = 0ms, LoadGate* gate = nullptr)
      : vi(&provider), viewMan(&vi, &screen) {
    provider.addModule("Mod");
    AM_Rect editor{0, 0, 300, 200};
    viewMan.initialize(editor);
    for (int i = 0; i < 25; ++i) {
      auto* graphic = new SlowGraphic(&viewMan, &loads, cost, gate);
      graphic->setName(("g" + std::to_string(i)).c_str());
      viewMan.addGraphic(graphic);
      graphics.push_back(graphic);
    }
  }
  ~LoadingEditor() { viewMan.beforeDelete(); }
  // Waits (a bound, not a measure) until the loader ended.
  bool waitForTheLoader() {
    for (int i = 0; i < 1000 && viewMan.isImageLoaderRunning(); ++i)
      std::this_thread::sleep_for(10ms);
    return !viewMan.isImageLoaderRunning();
  }

  view_test::StandInTypes types;
  view_test::TestProvider provider;
  view_test::TestInterface vi;
  AM_MemoryContext screen{300, 200};
  AM_OffscreenViewMan viewMan;
  std::atomic<std::int32_t> loads{0};
  std::vector<SlowGraphic*> graphics;
};

}  // namespace

TEST(ImageLoader, LoadsInRoundsOfTenUntilARoundLoadsNothing) {
  LoadingEditor e;
  EXPECT_TRUE(e.viewMan.isImageLoaderWanted());
  e.viewMan.onTimer();
  EXPECT_FALSE(e.viewMan.isImageLoaderRunning());  // not before a preset database is ready
  e.viewMan.setDatabaseReady(true);
  e.viewMan.onTimer();
  // Started: running, or already done when this thread was held up past the start delay.
  EXPECT_TRUE(e.viewMan.isImageLoaderRunning() || e.viewMan.imageLoaderRounds() > 0);
  EXPECT_FALSE(e.viewMan.isImageLoaderWanted());
  // Meanwhile the editor thread adds and removes hosted objects.
  const std::string knob = "CONTROL type='Knob' name='K' parent='root'\n";
  for (int i = 0; i < 200; ++i) {
    e.viewMan.parseSetup(knob.c_str(), std::int32_t(knob.size()), false);
    if (AM_ViewControl* made = AM_ViewControl::findControlByName(e.viewMan.getRoot(), "K"))
      e.viewMan.deleteSubtree(made);
    e.viewMan.onTimer();
  }
  ASSERT_TRUE(e.waitForTheLoader());
  EXPECT_EQ(e.loads.load(), 25);
  for (SlowGraphic* g : e.graphics) EXPECT_TRUE(g->loaded());
  // Ten, ten, five, then a round that loads nothing.
  EXPECT_EQ(e.viewMan.imageLoaderRounds(), 4);
  // It does not start again.
  e.viewMan.onTimer();
  EXPECT_FALSE(e.viewMan.isImageLoaderRunning());
}

TEST(ImageLoader, TheTeardownStopsItWithinARound) {
  // The first image's load holds the loader until the teardown has cleared its running flag: the
  // teardown always meets a round under way, however the threads are scheduled.
  LoadGate gate;
  auto e = std::make_unique<LoadingEditor>(0ms, &gate);
  e->viewMan.setDatabaseReady(true);
  e->viewMan.onTimer();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (gate.entered.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(gate.entered.load(), 1) << "the loader began its first round";
  std::thread teardown([&e] { e->viewMan.beforeDelete(); });
  while (e->viewMan.isImageLoaderRunning() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  const bool stopping = !e->viewMan.isImageLoaderRunning();
  gate.open.store(true);
  gate.open.notify_all();
  teardown.join();
  ASSERT_TRUE(stopping) << "the teardown stops the loader";
  EXPECT_FALSE(e->viewMan.isImageLoaderRunning());
  const std::int32_t loaded = e->loads.load();
  // The load under way ends; the round goes no further and no other round follows.
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(gate.entered.load(), 1);
  // A loader left running would go on loading meanwhile.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(e->loads.load(), loaded);
}

TEST(ImageLoader, ASecondEditorStartsNone) {
  LoadingEditor first;
  LoadingEditor second;  // came up while the first was open
  EXPECT_TRUE(first.viewMan.isImageLoaderWanted());
  EXPECT_FALSE(second.viewMan.isImageLoaderWanted());
  second.viewMan.setDatabaseReady(true);
  second.viewMan.onTimer();
  EXPECT_FALSE(second.viewMan.isImageLoaderRunning());
  EXPECT_EQ(second.loads.load(), 0);
}
