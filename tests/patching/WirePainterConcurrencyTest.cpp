// The cable painter's worker against the editors' thread: it starts on the first lit cable's
// job, stops whenever an input jack goes or message 199 arrives and starts again on the next
// job; a redraw storm keeps one queued job per jack; the rendered cable equals the lit fill drawn
// directly; editors opened and closed with lit cables leave no worker behind. Built with
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "LogCapture.h"
#include "WireTestSupport.h"

namespace wire_painter_concurrency_test_cpp {
namespace {

using wire_test::WireDesk;

// Waits until the jack's image is rendered (the painter cleared its busy flag).
bool rendered(AM_View_WireIn* jack) {
  for (int i = 0; i < 500; ++i) {
    if (!jack->isPaintBusy()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct LitDesk : WireDesk {
  LitDesk() {
    WireLook::setWeight(WireLook::kNatural);
    hostSets(osc, 1);
    hostSets(flt, 2);
    hostSets(amp, 3);
  }
};

TEST(WirePainter, StartsOnTheFirstLitJobAndStopsWhenAnInputJackGoes) {
  trx_test::LogCapture log;
  killWirePaintWorker();
  {
    WireDesk desk;
    desk.hostSets(desk.osc, 1);
    desk.setupLoaded();  // slim cables: no job
    EXPECT_FALSE(isWirePaintWorkerRunning());
    WireLook::setWeight(WireLook::kNatural);
    desk.oscIn->queuePaintJob();
    EXPECT_TRUE(isWirePaintWorkerRunning());
    EXPECT_TRUE(log.contains("start new WireCacheUpdater thread"));
    // An unconnected jack never queues.
    desk.ampIn->queuePaintJob();
    EXPECT_FALSE(desk.ampIn->isPaintBusy());

    desk.viewMan->objectHost()->broadcast(nullptr, 0, AM_View_WireIn::kStopPainter, 0, nullptr);
    EXPECT_FALSE(isWirePaintWorkerRunning());
    EXPECT_TRUE(log.contains("WireCacheUpdater interrupted"));
    desk.oscIn->queuePaintJob();
    EXPECT_TRUE(isWirePaintWorkerRunning());
    desk.ampIn->unlinkFromTree();  // a jack going (design mode) stops it
    delete desk.ampIn;
    desk.ampIn = nullptr;
    EXPECT_FALSE(isWirePaintWorkerRunning());
    EXPECT_TRUE(log.contains("WirePaintWorker killed"));
    desk.oscIn->queuePaintJob();
    EXPECT_TRUE(isWirePaintWorkerRunning());
  }
  EXPECT_FALSE(isWirePaintWorkerRunning());
}

TEST(WirePainter, ARedrawStormKeepsOneQueuedJobPerJack) {
  LitDesk desk;
  desk.setupLoaded();
  for (int i = 0; i < 2000; ++i) {
    for (AM_View_WireIn* jack : {desk.oscIn, desk.fltIn, desk.ampIn}) jack->queuePaintJob();
    ASSERT_LE(wirePaintQueueSize(), 3);
  }
  for (AM_View_WireIn* jack : {desk.oscIn, desk.fltIn, desk.ampIn}) EXPECT_TRUE(rendered(jack));
}

TEST(WirePainter, TheRenderedCableEqualsTheLitFillDrawnDirectly) {
  for (const float scale : {1.0f, 2.0f}) {
    LitDesk desk;
    desk.setupLoaded();
    if (AM_Context* screen = desk.viewMan->getDrawContext()) screen->setScale(scale);
    desk.fltIn->queuePaintJob();
    ASSERT_TRUE(rendered(desk.fltIn));
    EXPECT_FALSE(desk.fltIn->isImageShown());

    AM_MemoryContext cached(int(400 * scale), int(320 * scale)),
        direct(int(400 * scale), int(320 * scale));
    cached.setScale(scale);
    direct.setScale(scale);
    desk.fltIn->drawAsOverlay(&cached, {0, 0, 400, 320});
    EXPECT_TRUE(desk.fltIn->isImageShown());
    desk.fltIn->paintCableImage(direct);
    const std::size_t bytes = std::size_t(cached.stride()) * std::size_t(cached.height()) * 4;
    long covered = 0;
    for (std::size_t i = 3; i < bytes; i += 4) covered += direct.buffer()[i] > 0;
    EXPECT_GT(covered, 100);
    // At 100 % the same bytes; at 200 % the shader sees pixel centres through another origin, so
    // a channel may round the other way.
    int largest = 0;
    for (std::size_t i = 0; i < bytes; ++i)
      largest = std::max(largest, std::abs(int(cached.buffer()[i]) - int(direct.buffer()[i])));
    EXPECT_EQ(largest, scale == 1.0f ? 0 : std::min(largest, 1)) << scale;
  }
}

TEST(WirePainter, UntilTheImageIsReadyTheFlatFillIsDrawnAndTheTimerRevealsIt) {
  LitDesk desk;
  desk.setupLoaded();
  // The first frame draws the flat fill and asks for the lit one.
  desk.viewMan->redrawAll();
  EXPECT_FALSE(desk.fltIn->isImageShown());
  ASSERT_TRUE(rendered(desk.fltIn));
  // Not yet shown: the boss's tick invalidates it, and the next frame copies it.
  desk.ticks(1);
  desk.viewMan->drawDirty();
  EXPECT_TRUE(desk.fltIn->isImageShown());
  // Moving the cable makes the image stale: the flat fill stands in and a job is queued.
  desk.hostSets(desk.flt, 3);
  AM_MemoryContext flat(400, 320);
  desk.fltIn->drawAsOverlay(&flat, {0, 0, 400, 320});
  EXPECT_TRUE(rendered(desk.fltIn));
}

TEST(WirePainter, FiftyEditorsWithLitCablesOpenAndCloseCleanly) {
  for (int cycle = 0; cycle < 50; ++cycle) {
    LitDesk desk;
    desk.setupLoaded();
    desk.viewMan->redrawAll();
    if (cycle % 2) desk.viewMan->redrawAll();  // some close with jobs running, some queued
  }
  EXPECT_FALSE(isWirePaintWorkerRunning());
  EXPECT_EQ(wirePaintQueueSize(), 0);
}

}  // namespace
}  // namespace wire_painter_concurrency_test_cpp
