// The data graphs' and multi data graphs' frames painted on the draw workers: in every graph
// mode at scale 1 and 2 the images and the drawn editor are byte for byte those of frames
// painted at once on the editor thread, over steps whose afterglow builds on the steps before;
// a frame outside the timer step is painted at once; and editors opened and closed again and
// again leave no worker thread behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AM_Context.h"
#include "AM_DrawWorkers.h"
#include "AM_Thread.h"
#include "AM_View_DataGraph.h"
#include "AM_View_MultiDataGraph.h"
#include "LiveDisplayPanel.h"
#include "ProcessThreads.h"

namespace data_graph_workers_test_cpp {
namespace {

using live_display_panel::LiveDisplayPanel;

void appendImage(std::vector<std::uint8_t>& out, const AM_Context* image) {
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->buffer(), nullptr);
  const std::size_t row = std::size_t(image->width()) * 4;
  for (std::int32_t y = 0; y < image->height(); ++y) {
    const std::uint8_t* p = image->buffer() + std::size_t(y) * std::size_t(image->stride()) * 4;
    out.insert(out.end(), p, p + row);
  }
}

struct Pictures {
  std::vector<std::uint8_t> bytes;  // every graph's image and the screen after each step
  std::int64_t batched = 0;         // frames the batch painted
  std::int64_t rendered = 0;        // frames the data graphs rendered
  std::int64_t deferred = 0;        // draws left to the batch
  std::int64_t cut = 0;             // of those, cut by a later part's clear
};

// Another editor's run on the pool, under way from construction to destruction: the pool's
// workers are its own meanwhile, so an editor stepping then does its batch alone, and leaves
// every deferred composite waiting until its pass needs it.
class BusyPool {
 public:
  explicit BusyPool(std::shared_ptr<AM_DrawWorkers> pool) : mPool(std::move(pool)) {
    mThread = std::thread([this] {
      mPool->run(1, [this](std::int32_t) {
        mHeld.store(true);
        mHeld.notify_all();
        mRelease.wait(false);
      });
    });
    mHeld.wait(false);
  }
  BusyPool(const BusyPool&) = delete;
  BusyPool& operator=(const BusyPool&) = delete;
  ~BusyPool() {
    mRelease.store(true);
    mRelease.notify_all();
    mThread.join();
  }

 private:
  std::shared_ptr<AM_DrawWorkers> mPool;
  std::atomic<bool> mHeld{false};
  std::atomic<bool> mRelease{false};
  std::thread mThread;
};

// Five steps of the panel (with more controls described, and then overlapping dirty parts) in
// the mode (both kinds of graph) at the scale, painted by a pool of that many workers (-1: no
// pool, every frame at once), the pool busy with another editor's run if asked.
Pictures stepPanel(std::int32_t mode, float scale, std::int32_t workers,
                   const std::string& more = {}, bool poolBusy = false) {
  Pictures pictures;
  LiveDisplayPanel panel(more);
  const std::shared_ptr<AM_DrawWorkers> pool =
      workers < 0 ? nullptr : std::make_shared<AM_DrawWorkers>(workers);
  panel.viewMan->setDrawWorkers(pool);
  std::unique_ptr<BusyPool> busy = poolBusy ? std::make_unique<BusyPool>(pool) : nullptr;
  AM_View_DataGraph::setGraphMode(mode);
  AM_View_MultiDataGraph::setGraphMode(mode);
  panel.setScale(scale);
  for (int t = 1; t <= 5; ++t) {
    panel.fillBlocks(t);
    if (!more.empty()) panel.invalidateOverlappingParts();
    panel.viewMan->onTimer();
    for (const char* name : LiveDisplayPanel::kGraphs) {
      AM_View_DataGraph* graph = panel.graph(name);
      EXPECT_NE(graph, nullptr) << name;
      if (graph) appendImage(pictures.bytes, graph->offscreen());
    }
    for (const char* name : LiveDisplayPanel::kPlots) {
      AM_View_MultiDataGraph* plot = panel.plot(name);
      EXPECT_NE(plot, nullptr) << name;
      if (plot) appendImage(pictures.bytes, plot->offscreen());
    }
    appendImage(pictures.bytes, &panel.screen);
  }
  pictures.batched = panel.viewMan->frameBatch().painted();
  pictures.deferred = panel.viewMan->frameBatch().deferred();
  pictures.cut = panel.viewMan->frameBatch().cut();
  for (const char* name : LiveDisplayPanel::kGraphs)
    if (AM_View_DataGraph* graph = panel.graph(name)) pictures.rendered += graph->framesRendered();
  return pictures;
}

std::size_t firstDifference(const std::vector<std::uint8_t>& a,
                            const std::vector<std::uint8_t>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

TEST(DataGraphWorkers, PooledFramesGiveTheBytesOfFramesPaintedAtOnceInEveryModeAndScale) {
  const std::int32_t before = AM_View_DataGraph::graphMode();
  const std::int32_t plotsBefore = AM_View_MultiDataGraph::graphMode();
  for (std::int32_t mode = 0; mode < AM_GraphModes::kModeCount; ++mode)
    for (float scale : {1.0f, 2.0f}) {
      SCOPED_TRACE(std::string(AM_GraphModes::kNames[mode]) + " at scale " + std::to_string(scale));
      const Pictures inline_ = stepPanel(mode, scale, -1);
      EXPECT_EQ(inline_.batched, 0);
      // Every graph paints a frame in three steps of five at least (eco: every second step).
      EXPECT_GE(inline_.rendered, 3 * 7);
      for (std::int32_t workers : {1, 3}) {
        const Pictures pooled = stepPanel(mode, scale, workers);
        // Every frame went through the batch: the data graphs' and the plots'; their
        // composites were left to it.
        EXPECT_GT(pooled.batched, inline_.rendered) << workers << " workers";
        EXPECT_GE(pooled.deferred, pooled.batched) << workers << " workers";
        ASSERT_EQ(pooled.bytes.size(), inline_.bytes.size());
        EXPECT_TRUE(pooled.bytes == inline_.bytes)
            << workers << " workers: first difference at byte "
            << firstDifference(pooled.bytes, inline_.bytes) << " of " << pooled.bytes.size();
      }
    }
  AM_View_DataGraph::setGraphMode(before);
  AM_View_MultiDataGraph::setGraphMode(plotsBefore);
}

// Displays over others and a label over one: a composite left to the workers lands before
// whatever the pass draws over it (the next display, the label, a later part's clear), and one
// that a later part clears in part is cut rather than redone, with the bytes of the inline run.
// Whether the workers took a composite before the clear depends on their pace; with the pool
// busy with another editor's run none is taken before the pass needs it, so the cut is certain.
TEST(DataGraphWorkers, OverlappingDisplaysGiveTheInlineBytes) {
  const std::int32_t before = AM_View_DataGraph::graphMode();
  const std::int32_t plotsBefore = AM_View_MultiDataGraph::graphMode();
  const std::string overlaps = LiveDisplayPanel::overlaps();
  for (std::int32_t mode : {AM_GraphModes::kFast, AM_GraphModes::kGlow, AM_GraphModes::kWind})
    for (float scale : {1.0f, 2.0f}) {
      SCOPED_TRACE(std::string(AM_GraphModes::kNames[mode]) + " at scale " + std::to_string(scale));
      const Pictures inline_ = stepPanel(mode, scale, -1, overlaps);
      for (bool poolBusy : {false, true}) {
        const Pictures pooled = stepPanel(mode, scale, 3, overlaps, poolBusy);
        const char* pool = poolBusy ? "busy pool" : "free pool";
        EXPECT_GT(pooled.deferred, 0) << pool;
        // The dirty parts overlap: deferred composites are cut by a later part's clear.
        if (poolBusy) EXPECT_GT(pooled.cut, 0) << pool;
        ASSERT_EQ(pooled.bytes.size(), inline_.bytes.size()) << pool;
        EXPECT_TRUE(pooled.bytes == inline_.bytes)
            << pool << ": first difference at byte " << firstDifference(pooled.bytes, inline_.bytes)
            << " of " << pooled.bytes.size();
      }
    }
  AM_View_DataGraph::setGraphMode(before);
  AM_View_MultiDataGraph::setGraphMode(plotsBefore);
}

TEST(DataGraphWorkers, AFrameOutsideTheTimerStepIsPaintedAtOnce) {
  LiveDisplayPanel panel;
  panel.viewMan->setDrawWorkers(std::make_shared<AM_DrawWorkers>(3));
  AM_View_DataGraph* scope = panel.graph("Scope");
  ASSERT_NE(scope, nullptr);
  scope->renderFrame(true);
  EXPECT_FALSE(scope->isQueued());
  ASSERT_NE(scope->offscreen(), nullptr);
  // The trace is in the image as soon as renderFrame returns.
  bool drawn = false;
  const AM_Context* image = scope->offscreen();
  for (std::int32_t i = 0; i < image->stride() * image->height() && !drawn; ++i)
    drawn = image->buffer()[std::size_t(i) * 4 + 3] != 0;
  EXPECT_TRUE(drawn);
  EXPECT_EQ(panel.viewMan->frameBatch().painted(), 0);
}

TEST(DataGraphWorkers, EditorsOpenedAndClosedAgainLeaveNoWorkerThread) {
  const std::int32_t before = trx_test::processThreads();
  const std::int32_t workers =
      std::min(AM_Platform::usableProcessors() - 1, AM_DrawWorkers::kMaxWorkers);
  for (int round = 0; round < 6; ++round) {
    {
      LiveDisplayPanel first;
      auto second = std::make_unique<LiveDisplayPanel>();  // two editors share the pool
      ASSERT_NE(first.viewMan->frameBatch().workers(), nullptr);
      EXPECT_EQ(first.viewMan->frameBatch().workers(), second->viewMan->frameBatch().workers());
      EXPECT_TRUE(trx_test::threadsBecome(workers, "DrawWorker"));
      for (int t = 1; t <= 2; ++t) {
        first.fillBlocks(t);
        first.viewMan->onTimer();
        second->viewMan->onTimer();
      }
      second.reset();
      // The first editor is still open.
      EXPECT_EQ(trx_test::processThreads("DrawWorker"), workers);
    }
    EXPECT_TRUE(trx_test::threadsBecome(0, "DrawWorker")) << "round " << round;
    EXPECT_TRUE(trx_test::threadsBecome(before)) << "round " << round;
  }
}

}  // namespace
}  // namespace data_graph_workers_test_cpp
