#include "FolderCountSlices.h"

#include "AM_PresetUtilities.h"

FolderCountSlices::FolderCountSlices(Clock clock)
    : mClock(clock ? std::move(clock) : Clock(&monotonicNanoseconds)) {}

bool FolderCountSlices::step(bool active, bool libraryReady, const RowSource& rows,
                             const PresetFolderQuery& query) {
  if (!active || mState == kDone || !libraryReady) return false;
  const std::uint64_t start = mClock();
  if (mState == kCollect) {
    mRows = rows ? rows() : std::vector<PresetFolder*>();
    mState = kCounting;
  }
  bool recounted = false;
  bool waiting = false;  // a stale folder the view does not show yet
  bool cutShort = false;
  for (PresetFolder* folder : mRows) {
    if (!folder->countUnknown) continue;
    if (!folder->shownInTreeView) {
      waiting = true;
      continue;
    }
    folder->updateCount(query);
    recounted = true;
    if (mClock() - start > kBudgetNanoseconds) {
      cutShort = true;
      break;
    }
  }
  // Rows after a stop were never looked at: only a whole walk may end the counting.
  if (!cutShort && !waiting) mState = kDone;
  return recounted;
}
