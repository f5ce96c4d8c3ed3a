// The data graphs' frames painted on three draw workers under ThreadSanitizer: steps of an
// editor with seven data graphs and two multi data graphs in the glowing, fast and moving modes,
// at scale 2, the images composited by the editor thread after each step.
#include <gtest/gtest.h>

#include <memory>

#include "AM_DrawWorkers.h"
#include "AM_View_DataGraph.h"
#include "AM_View_MultiDataGraph.h"
#include "LiveDisplayPanel.h"

namespace data_graph_concurrency_test_cpp {
namespace {

TEST(DataGraphConcurrency, PooledStepsOfNineGraphs) {
  const std::int32_t before = AM_View_DataGraph::graphMode();
  const std::int32_t plotsBefore = AM_View_MultiDataGraph::graphMode();
  for (std::int32_t mode : {AM_GraphModes::kGlow, AM_GraphModes::kFast, AM_GraphModes::kWind}) {
    live_display_panel::LiveDisplayPanel panel;
    panel.viewMan->setDrawWorkers(std::make_shared<AM_DrawWorkers>(3));
    AM_View_DataGraph::setGraphMode(mode);
    AM_View_MultiDataGraph::setGraphMode(mode);
    panel.setScale(2.0f);
    for (int t = 1; t <= 6; ++t) {
      panel.fillBlocks(t);
      panel.viewMan->onTimer();
    }
    // Each data graph every step, and the plots.
    EXPECT_GT(panel.viewMan->frameBatch().painted(), 6 * 7) << AM_GraphModes::kNames[mode];
  }
  AM_View_DataGraph::setGraphMode(before);
  AM_View_MultiDataGraph::setGraphMode(plotsBefore);
}

}  // namespace
}  // namespace data_graph_concurrency_test_cpp
