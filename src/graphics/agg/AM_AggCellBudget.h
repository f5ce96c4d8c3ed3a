#pragma once
// AM_AggCellCounter: a vertex source between a path and AGG's rasteriser that bounds the cells
// the path can make. AGG keeps a shape's cells in blocks up to a limit (1024 blocks of 4096
// cells); a rasteriser that has once reached it never adds a cell again, so every later shape of
// its context would be lost. The context feeds every path through a counter and drops (and
// replaces the rasteriser after) a path that would pass kBudget, half of AGG's limit.
//
//   AM_AggCellCounter<agg::path_storage> counted(path, 0, 0, width, height);  // the clip box
//   rasteriser.add_path(counted);
//   if (counted.exceeded()) ... the path was cut short: do not render it
//
// The count: AGG cuts a line to its clip box (outside the box it runs along the box's side) and
// makes at most one cell per pixel the cut line moves across or down, plus one per piece; so a
// line counts |dx| + |dy| between its ends held to the box, plus 4. Every sub-path counts its
// closing line too. A coordinate that is not a number stops the path as well.
//
// Thread: [any] thread that owns the counter (one per call).
#include <agg_basics.h>

#include <algorithm>
#include <cmath>

template <class VertexSource>
class AM_AggCellCounter {
 public:
  static constexpr double kBudget = 1024.0 * 4096.0 / 2.0;

  // The box is the rasteriser's clip box, in pixels.
  AM_AggCellCounter(VertexSource& source, double x1, double y1, double x2, double y2)
      : mSource(source), mX1(x1), mY1(y1), mX2(x2), mY2(y2) {}

  void rewind(unsigned id) { mSource.rewind(id); }
  unsigned vertex(double* x, double* y) {
    *x = *y = 0.0;  // a stop need not set them
    if (mExceeded) return agg::path_cmd_stop;
    const unsigned command = mSource.vertex(x, y);
    if (agg::is_stop(command) || agg::is_end_poly(command)) {
      count(mStartX, mStartY);  // the rasteriser closes the sub-path
    } else if (agg::is_move_to(command)) {
      count(mStartX, mStartY);
      mStartX = mLastX = *x;
      mStartY = mLastY = *y;
    } else if (agg::is_vertex(command)) {
      count(*x, *y);
    }
    if (!(mCells <= kBudget)) mExceeded = true;  // a NaN fails the test too
    return mExceeded ? unsigned(agg::path_cmd_stop) : command;
  }

  bool exceeded() const { return mExceeded; }
  // The bound so far.
  double cells() const { return mCells; }

 private:
  void count(double x, double y) {
    const double ax = std::clamp(mLastX, mX1, mX2), ay = std::clamp(mLastY, mY1, mY2);
    const double bx = std::clamp(x, mX1, mX2), by = std::clamp(y, mY1, mY2);
    mCells += std::fabs(bx - ax) + std::fabs(by - ay) + 4.0;
    mLastX = x;
    mLastY = y;
  }

  VertexSource& mSource;
  double mX1, mY1, mX2, mY2;
  double mCells = 0.0;
  bool mExceeded = false;
  double mStartX = 0.0, mStartY = 0.0, mLastX = 0.0, mLastY = 0.0;
};
