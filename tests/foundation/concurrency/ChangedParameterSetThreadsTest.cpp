#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AM_ChangedParameterSet.h"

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

// A host thread marks from the moment the set exists, before and while the owner sizes it and
// sizes it again (a plug-in terminated and initialised anew): the storage a mark writes to never
// moves or goes, and no drain hands out an index at or above the count of its time.
TEST(ChangedParameterSetThreads, MarksMaySpanTheSizing) {
  for (int round = 0; round < 50; ++round) {
    AM_ChangedParameterSet set;
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> landed{0};
    std::thread host([&] {
      for (std::int32_t i = 0; !done.load(std::memory_order_relaxed); i = (i + 37) % 700) {
        if (set.mark(i)) landed.fetch_add(1, std::memory_order_relaxed);
        if (i % 7 == 0) set.markAll();
        (void)set.empty();
      }
    });
    EXPECT_TRUE(set.resize(640));
    for (std::int32_t count : {640, 65, 0, 300, 640, 1}) {
      EXPECT_TRUE(set.resize(count));
      for (int n = 0; n < 20; ++n) set.drain([&](std::int32_t i) { ASSERT_LT(i, count); });
    }
    EXPECT_FALSE(set.resize(641));  // growing would move the storage under the host's marks
    EXPECT_EQ(set.size(), 1);
    while (landed.load() == 0) std::this_thread::yield();
    done = true;
    host.join();
  }
}

}  // namespace

}  // namespace
}  // namespace changed_parameter_set_threads_test_cpp
