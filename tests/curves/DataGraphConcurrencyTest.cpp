// The data graphs' frames painted on three draw workers under ThreadSanitizer: steps of an
// editor with seven data graphs and two multi data graphs in the glowing, fast and moving modes,
// at scale 2, the images composited into the window by the workers while the editor thread
// draws; again with displays and a label over others (composites waited for, cut and joined).
// Whether a composite is still waiting when a later part's clear meets it depends on the
// workers' pace, so the cut is counted only where it is certain (DataGraphWorkersTest).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AM_DrawWorkers.h"
#include "AM_View_DataGraph.h"
#include "AM_View_MultiDataGraph.h"
#include "LiveDisplayPanel.h"

namespace data_graph_concurrency_test_cpp {
namespace {

TEST(DataGraphConcurrency, PooledStepsOfNineGraphs) {
  const std::int32_t before = AM_View_DataGraph::graphMode();
  const std::int32_t plotsBefore = AM_View_MultiDataGraph::graphMode();
  for (std::int32_t mode : {AM_GraphModes::kGlow, AM_GraphModes::kFast, AM_GraphModes::kWind})
    for (bool overlapping : {false, true}) {
      live_display_panel::LiveDisplayPanel panel(
          overlapping ? live_display_panel::LiveDisplayPanel::overlaps() : std::string());
      panel.viewMan->setDrawWorkers(std::make_shared<AM_DrawWorkers>(3));
      AM_View_DataGraph::setGraphMode(mode);
      AM_View_MultiDataGraph::setGraphMode(mode);
      panel.setScale(2.0f);
      for (int t = 1; t <= 6; ++t) {
        panel.fillBlocks(t);
        if (overlapping) panel.invalidateOverlappingParts();
        panel.viewMan->onTimer();
      }
      // Each data graph every step, and the plots; their composites left to the workers.
      EXPECT_GT(panel.viewMan->frameBatch().painted(), 6 * 7) << AM_GraphModes::kNames[mode];
      EXPECT_GT(panel.viewMan->frameBatch().deferred(), 6 * 7) << AM_GraphModes::kNames[mode];
    }
  AM_View_DataGraph::setGraphMode(before);
  AM_View_MultiDataGraph::setGraphMode(plotsBefore);
}

}  // namespace
}  // namespace data_graph_concurrency_test_cpp
