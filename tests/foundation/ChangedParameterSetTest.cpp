#include <gtest/gtest.h>

#include <vector>

#include "AM_ChangedParameterSet.h"

namespace changed_parameter_set_test_cpp {
namespace {

namespace {

std::vector<std::int32_t> drained(AM_ChangedParameterSet& set) {
  std::vector<std::int32_t> out;
  set.drain([&](std::int32_t i) { out.push_back(i); });
  return out;
}

TEST(ChangedParameterSet, DrainsMarkedIndicesOnceInOrderAcrossWords) {
  AM_ChangedParameterSet set(130);
  for (std::int32_t i : {129, 0, 64, 63, 64, 5}) EXPECT_TRUE(set.mark(i));
  EXPECT_FALSE(set.empty());
  EXPECT_EQ(drained(set), (std::vector<std::int32_t>{0, 5, 63, 64, 129}));
  EXPECT_TRUE(set.empty());
  EXPECT_TRUE(drained(set).empty());
}

TEST(ChangedParameterSet, RefusesIndicesOutsideItsRange) {
  AM_ChangedParameterSet set(10);
  for (std::int32_t i : {-1, 10, 64, 1 << 30}) EXPECT_FALSE(set.mark(i)) << i;
  EXPECT_TRUE(set.empty());
  AM_ChangedParameterSet none;
  EXPECT_FALSE(none.mark(0));
  EXPECT_EQ(none.drain([](std::int32_t) {}), 0);
}

TEST(ChangedParameterSet, MarkAllStopsAtTheCount) {
  for (std::int32_t count : {1, 63, 64, 65, 200}) {
    AM_ChangedParameterSet set(count);
    set.markAll();
    const auto out = drained(set);
    ASSERT_EQ(static_cast<std::int32_t>(out.size()), count) << count;
    EXPECT_EQ(out.back(), count - 1);
  }
}

TEST(ChangedParameterSet, AMarkDuringADrainIsKeptForTheNextOne) {
  AM_ChangedParameterSet set(128);
  set.mark(3);
  std::vector<std::int32_t> first;
  set.drain([&](std::int32_t i) {
    first.push_back(i);
    if (i != 3) return;
    set.mark(3);    // same word, already cleared: comes back next time
    set.mark(100);  // a later word not yet visited: seen in this drain
  });
  EXPECT_EQ(first, (std::vector<std::int32_t>{3, 100}));
  EXPECT_EQ(drained(set), (std::vector<std::int32_t>{3}));
}

// Sizing again keeps the first storage: a smaller or equal count clears the set, a larger one is
// refused and the set keeps what it had; marks and drains follow the current count.
TEST(ChangedParameterSet, SizingAgainStaysWithinTheFirstStorage) {
  struct Case {
    std::int32_t first, again;
    bool accepted;
    std::int32_t size;
  };
  for (const Case c : {Case{130, 130, true, 130}, Case{130, 64, true, 64}, Case{130, 0, true, 0},
                       Case{130, 131, false, 130}, Case{0, 1, false, 0}, Case{-5, 0, true, 0}}) {
    AM_ChangedParameterSet set(c.first);
    set.markAll();
    EXPECT_EQ(set.resize(c.again), c.accepted) << c.first << " -> " << c.again;
    ASSERT_EQ(set.size(), c.size) << c.first << " -> " << c.again;
    if (c.accepted) {
      EXPECT_TRUE(set.empty()) << "sizing clears";
    }
    set.drain([](std::int32_t) {});
    set.markAll();
    set.mark(c.size);  // just past the end: refused
    const auto out = drained(set);
    ASSERT_EQ(static_cast<std::int32_t>(out.size()), c.size);
    if (c.size > 0) {
      EXPECT_EQ(out.back(), c.size - 1);
    }
  }
}

}  // namespace

}  // namespace
}  // namespace changed_parameter_set_test_cpp
