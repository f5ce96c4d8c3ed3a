/*
 * Carries one outgoing drag from collecting the initiator's items to reporting how it ended. The
 * constructor gathers the file paths and has promised files written to a private folder, and
 * finish tells the initiator the result and lets that folder go. The destructor also calls finish,
 * with no effect, so an abandoned drag is reported as not performed.
 */
#include "AM_DragOut.h"

#include <exception>

#include "AM_DebugLog.h"
#include "AM_DragDrop.h"
#include "AM_PrivateFolder.h"

namespace fs = std::filesystem;

AM_DragOut::AM_DragOut(AM_Clipboard::Initiator& initiator) : mInitiator(initiator) {
  // With an invalid initiator mStarted stays false, so finish does not report a transfer that
  // never began.
  if (!initiator.isValid()) return;
  std::vector<AM_Clipboard::Item*> collected;
  initiator.collectItems(collected);
  // The collected raw pointers become owned by mItems here.
  for (AM_Clipboard::Item* item : collected)
    if (item) mItems.emplace_back(item);
  mAllowedEffects = initiator.allowedEffects();
  initiator.transferStarted();
  mStarted = true;
  for (const std::unique_ptr<AM_Clipboard::Item>& item : mItems) {
    if (item->kind != AM_Clipboard::Item::kFiles) continue;
    if (!item->promised) {
      mPaths.insert(mPaths.end(), item->files.begin(), item->files.end());
      continue;
    }
    // The promised items share one folder, and a failed attempt to make it is not repeated.
    if (!mPromisesTried) {
      mPromisesTried = true;
      std::error_code error;
      mPromises = AM_Platform::PrivateFolder::make("trommelux-drag", error);
      if (!mPromises)
        AM_STD::debugPrintf("drag out: no folder for the promised files (%s)", error.message());
    }
    if (!mPromises) continue;  // promised items carry nothing then
    try {
      const std::vector<fs::path> written =
          AM_Clipboard::promisedPathsFor(*item, mPromises->path());
      mPaths.insert(mPaths.end(), written.begin(), written.end());
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("drag out: a promised item could not be written (%s)", e.what());
    }
  }
}

AM_DragOut::~AM_DragOut() { finish(0, false); }

fs::path AM_DragOut::promisesFolder() const { return mPromises ? mPromises->path() : fs::path(); }

void AM_DragOut::finish(std::int32_t performedEffect, bool droppedHere) {
  if (mFinished) return;
  mFinished = true;
  // Promised files were the drag's own copies: a move of them moved nothing of the initiator's.
  if (performedEffect == AM_DragDrop::kEffectMove && !mPromisesTried && !mPaths.empty())
    mInitiator.itemsMoved(mPaths, droppedHere);
  if (mStarted) mInitiator.transferFinished(performedEffect != 0);
  // Released only after the initiator has been told; from here on promisesFolder answers an empty
  // path.
  mPromises.reset();
}
