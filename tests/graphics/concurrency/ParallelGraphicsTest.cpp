// Filters and graphics on several threads at once, each thread with its own registry and
// contexts: the pictures equal those made alone, and the process-wide pieces (the running noise
// generator, the name counters of graphics and layers) are shared without a race.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../GraphicsTestSupport.h"
#include "AM_ColourSetup.h"
#include "AM_GraphicSetup.h"
#include "AM_GraphicsRegistry.h"
#include "AM_MemoryContext.h"
#include "AM_Object.h"
#include "AM_View_StackGraphic.h"

namespace parallel_graphics_test_cpp {
namespace {

namespace {

const char kLines[] =
    "COLOUR name='ramp' rgba='ff9a2eff'\n"
    "COL_ELEMENT name='ramp end' parent='ramp' rgba='3d8bfd80' location='1'\n"
    "GRAPHIC name='ring' type='tick ring'\n"
    "GR_PROPERTY graphic='ring' name='colour' id='0' value='ramp'\n"
    "GR_PROPERTY graphic='ring' name='numTicks' id='0' value='21'\n"
    "GRAPHIC name='panel' type='captioned rect'\n"
    "GR_PROPERTY graphic='panel' name='colour' id='0' value='ramp'\n"
    "GR_PROPERTY graphic='panel' name='colour' id='1' value='ramp end'\n"
    "GRAPHIC name='tint' type='hsv'\n"
    "GR_PROPERTY graphic='tint' name='Hue' id='0' value='90'\n"
    "GRAPHIC name='stack' type='stack'\n"
    "GR_PROPERTY graphic='stack' name='Folder' id='1' value='root'\n"
    "GR_PROPERTY graphic='stack' name='Image' id='2' value='tint'\n"
    "GR_PROPERTY graphic='stack' name='Parent' id='2' value='root'\n"
    "GR_PROPERTY graphic='stack' name='Image' id='3' value='ring'\n"
    "GR_PROPERTY graphic='stack' name='Parent' id='3' value='root'\n"
    "GR_PROPERTY graphic='stack' name='Image' id='4' value='panel'\n"
    "GR_PROPERTY graphic='stack' name='Parent' id='4' value='root'\n";

// A frame of one editor: its graphics read from text, painted, then filtered.
std::vector<std::uint8_t> drawFrame(int seed) {
  AM_ObjectHost host(64);
  AM_GraphicsRegistry registry(&host);
  const std::int32_t length = std::int32_t(sizeof kLines - 1);
  readColourSetupText(registry, kLines, length, false);
  readGraphicSetupText(registry, kLines, length, false, 0);
  AM_MemoryContext context(160, 120);
  auto* stack = static_cast<AM_View_StackGraphic*>(registry.findGraphic("stack"));
  stack->prepare({0, 0, 100, 100});
  stack->paint(&context, {0, 0, 100, 100}, 0.25f * float(seed % 4));
  registry.findGraphic("ring")->paint(&context, {100, 20, 60, 60}, 0.0f);
  context.gaussianBlur(2.0f + float(seed % 3));
  context.smear(0.3f, 0.2f, 0.3f, 0.2f);
  context.addSeededNoise(0.8f, float(seed));
  context.shiftPixelsHSV(30.0f, 0.1f, 0.0f);
  return std::vector<std::uint8_t>(context.buffer(), context.buffer() + 160 * 120 * 4);
}

}  // namespace

TEST(ParallelGraphics, ThreadsPaintAndFilterWhatOneThreadDoes) {
  EXPECT_TRUE(trx_test::threadsDrawWhatOneThreadDraws(drawFrame, 4, 2));
}

TEST(ParallelGraphics, RunningNoiseIsSharedWithoutARace) {
  // The generator runs on from call to call whichever thread calls; transparent pixels stay
  // transparent on every thread.
  constexpr int kThreads = 4;
  std::vector<int> transparentKept(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &transparentKept] {
      AM_MemoryContext context(64, 64);
      for (int i = 0; i < 20; ++i) {
        context.clear();
        context.setPaintRGBA(0.5f, 0.5f, 0.5f, 1.0f);
        context.fillRect({0, 0, 32, 64});
        context.addNoise(40.0f);
        transparentKept[std::size_t(t)] += context.buffer()[(10 * 64 + 50) * 4] == 0;
      }
    });
  for (auto& thread : threads) thread.join();
  for (int kept : transparentKept) EXPECT_EQ(kept, 20);
}

}  // namespace
}  // namespace parallel_graphics_test_cpp
