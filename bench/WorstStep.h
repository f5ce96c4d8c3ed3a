// The slowest of a benchmark's timed steps, for the "worst_ms" counter of the editor timer
// benchmarks (the mean alone hides the step that misses the editor's period).
#pragma once

#include <algorithm>
#include <chrono>

// Runs the step, keeps its time when it is the slowest so far.
template <class Step>
void timeWorstStep(double& worstMs, Step&& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  worstMs = std::max(worstMs, ms);
}
