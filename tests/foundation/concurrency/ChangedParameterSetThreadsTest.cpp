#include "AM_ChangedParameterSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace changed_parameter_set_threads_test_cpp {
namespace {

namespace {

// Marking threads race a draining one; every index marked is seen by some drain, none invented.
TEST(ChangedParameterSetThreads, NoMarkIsLostWhileTheEditorDrains) {
  constexpr std::int32_t kCount = 1000;
  AM_ChangedParameterSet set(kCount);
  std::atomic<bool> done{false};
  std::vector<int> seen(kCount, 0);
  std::thread editor([&] {
    while (!done.load()) set.drain([&](std::int32_t i) { seen[static_cast<std::size_t>(i)] = 1; });
    set.drain([&](std::int32_t i) { seen[static_cast<std::size_t>(i)] = 1; });
  });
  std::vector<std::thread> markers;
  for (int t = 0; t < 3; ++t)
    markers.emplace_back([&, t] {
      for (std::int32_t i = t; i < kCount; i += 3) set.mark(i);
    });
  for (auto& m : markers) m.join();
  done = true;
  editor.join();
  for (std::int32_t i = 0; i < kCount; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], 1) << i;
}

}  // namespace

}  // namespace
}  // namespace changed_parameter_set_threads_test_cpp
