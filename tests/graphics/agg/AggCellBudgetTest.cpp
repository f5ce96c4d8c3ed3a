// The cell count that keeps the AGG context's rasteriser from reaching AGG's cell limit: it must
// never count fewer cells than AGG makes for a path (AGG's own clipper and cell store are the
// judge), and it stops a path beyond the budget.
#include <agg_path_storage.h>
#include <agg_rasterizer_cells_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "AM_AggCellBudget.h"

namespace agg_cell_budget_test_cpp {
namespace {

namespace {

struct Point {
  double x, y;
};
using Rings = std::vector<std::vector<Point>>;

// The cells AGG stores for the rings, each closed, cut to the box by its double-precision
// clipper, as its rasteriser does.
unsigned aggCells(const Rings& rings, double width, double height) {
  agg::rasterizer_sl_clip_dbl clipper;
  clipper.clip_box(0.0, 0.0, width, height);
  agg::rasterizer_cells_aa<agg::cell_aa> cells;
  for (const auto& ring : rings) {
    clipper.move_to(ring[0].x, ring[0].y);
    for (std::size_t i = 1; i < ring.size(); ++i) clipper.line_to(cells, ring[i].x, ring[i].y);
    clipper.line_to(cells, ring[0].x, ring[0].y);
  }
  cells.sort_cells();
  return cells.total_cells();
}

struct Counted {
  double cells;
  bool exceeded;
  unsigned vertices;  // commands passed before the stop
};

// The rings as a path (every other one without an explicit close) read through the counter.
Counted counted(const Rings& rings, double width, double height) {
  agg::path_storage path;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    path.move_to(rings[r][0].x, rings[r][0].y);
    for (std::size_t i = 1; i < rings[r].size(); ++i) path.line_to(rings[r][i].x, rings[r][i].y);
    if (r % 2 == 0) path.end_poly(agg::path_flags_close);
  }
  AM_AggCellCounter<agg::path_storage> counter(path, 0.0, 0.0, width, height);
  counter.rewind(0);
  double x, y;
  unsigned vertices = 0;
  while (!agg::is_stop(counter.vertex(&x, &y))) ++vertices;
  return {counter.cells(), counter.exceeded(), vertices};
}

}  // namespace

TEST(AggCellBudget, TheCountIsNeverBelowTheCellsAggMakes) {
  std::mt19937 random(4242u);
  // Coordinates inside the box, near it and up to 1e9 pixels away.
  auto coordinate = [&](double side) {
    switch (random() % 4u) {
      case 0:
        return double(random() % 100000u) / 100000.0 * side;
      case 1:
        return double(random() % 100000u) / 100000.0 * 3.0 * side - side;
      default: {
        const double magnitude = std::pow(10.0, 2.0 + double(random() % 700u) / 100.0);
        return random() % 2u ? magnitude : -magnitude;
      }
    }
  };
  for (int polygon = 0; polygon < 400; ++polygon) {
    const double width = 1 + random() % 600u, height = 1 + random() % 400u;
    Rings rings(1 + random() % 3u);
    for (auto& ring : rings) {
      ring.resize(2 + random() % 12u);
      for (Point& p : ring) p = {coordinate(width), coordinate(height)};
    }
    const auto ours = counted(rings, width, height);
    const unsigned agg = aggCells(rings, width, height);
    ASSERT_FALSE(ours.exceeded);
    ASSERT_GE(ours.cells, double(agg)) << "polygon " << polygon;
  }
}

TEST(AggCellBudget, APathBeyondTheBudgetIsStopped) {
  // A zigzag of 1,100 lines down and up a 2048-pixel box: more than two million cells, as AGG's
  // own count confirms. The counter stops it part of the way; a small shape passes whole.
  const double side = 2048.0;
  Rings zigzag(1);
  for (int i = 0; i <= 1100; ++i) zigzag[0].push_back({i * 1.5, i % 2 ? side - 0.5 : 0.5});
  ASSERT_GT(double(aggCells(zigzag, side, side)), AM_AggCellCounter<agg::path_storage>::kBudget);
  const auto big = counted(zigzag, side, side);
  EXPECT_TRUE(big.exceeded);
  EXPECT_LT(big.vertices, 1101u);
  EXPECT_GT(big.vertices, 900u);  // stopped near the budget, not at the start

  const auto small = counted({{{1, 1}, {30, 1}, {30, 20}}}, side, side);
  EXPECT_FALSE(small.exceeded);
  EXPECT_EQ(small.vertices, 4u);  // three points and the close

  // A coordinate that is not a number stops the path.
  const auto broken = counted({{{1, 1}, {NAN, 1}, {30, 20}}}, side, side);
  EXPECT_TRUE(broken.exceeded);
}

}  // namespace
}  // namespace agg_cell_budget_test_cpp
