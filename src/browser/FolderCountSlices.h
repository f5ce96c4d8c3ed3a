#pragma once
// The recount of a list's folder counts in slices of about 10 ms, so that a tree of thousands
// of counted folders never holds the editor's timer step: each step recounts the stale folders
// the tree view shows, in tree order, until 10 ms have passed, and leaves the rest to the next
// step. Counting ends only after a walk that went through every row without stopping and found
// nothing stale left to wait for; a walk cut short by the budget never ends it.
//
//   FolderCountSlices counts;                 // state 1: rows are collected at the next step
//   counts.invalidate();                      // a library event made counts stale
//   if (counts.step(visible, ready, rows, query)) redraw();   // each timer step
//
// Thread: [editor]. The folders belong to the caller's tree and must outlive the rows.
#include <cstdint>
#include <functional>
#include <vector>

#include "AM_PresetFolders.h"

class FolderCountSlices {
 public:
  // States: 0 all shown counts known, 1 rows to collect, 2 counting.
  static constexpr int kDone = 0;
  static constexpr int kCollect = 1;
  static constexpr int kCounting = 2;
  static constexpr std::uint64_t kBudgetNanoseconds = 10'000'000;

  using Clock = std::function<std::uint64_t()>;  // monotonic nanoseconds
  using RowSource = std::function<std::vector<PresetFolder*>()>;

  explicit FolderCountSlices(Clock clock = {});

  // The counts may have changed: the next step collects the rows anew.
  void invalidate() { mState = kCollect; }
  int state() const { return mState; }

  // One slice: nothing when not active, when the library is not ready or when counting has
  // ended. Answers whether a folder recounted (the caller redraws then).
  bool step(bool active, bool libraryReady, const RowSource& rows, const PresetFolderQuery& query);

 private:
  Clock mClock;
  int mState = kCollect;
  std::vector<PresetFolder*> mRows;
};
