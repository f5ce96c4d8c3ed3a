// The plug-in file itself: scans, as a host makes them when it looks for plug-ins.
#include <algorithm>
#include <chrono>

#include "Checks.h"

namespace trx_check {

CheckResult checkModuleLoad(CheckContext& ctx) {
  std::vector<double> times;
  for (int k = 0; k < 10; ++k) {
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!ctx.format.scan(error)) return CheckResult::fail("scan " + std::to_string(k + 1) + " failed: " + error);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  const std::string figure = "scan time " + fixed(median, 1) + " ms (median of 10)";
  if (median >= 100.0) return CheckResult::fail("scanning takes 100 ms or more", figure);
  return CheckResult::pass(figure);
}

}  // namespace trx_check
