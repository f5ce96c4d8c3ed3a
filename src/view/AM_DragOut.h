#pragma once
// AM_DragOut: what a drag of the editor's own items carries when it leaves the editor for
// another application, whatever platform carries it there. It asks the initiator for its items
// and their allowed effects, turns the file items into one list of paths (a promised item writes
// its files now, into a folder made for this drag alone: mode 0700, under $XDG_RUNTIME_DIR or
// else the temporary folder), and when the platform reports the drag's end it tells the
// initiator: a move of files that were not promised is the initiator's itemsMoved, and every
// end is its transferFinished. The promises folder goes with everything in it at the end (the
// receiver has copied or moved what it took by then).
//
//   AM_DragOut drag(initiator);
//   offer(drag.paths(), drag.allowedEffects());   // the platform's drag, until it ends
//   drag.finish(performedEffect, droppedHere);
//
// A promises folder that cannot be made means no promised files in the drag (logged): nothing
// is ever written anywhere else.
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "AM_Clipboard.h"

namespace AM_Platform {
class PrivateFolder;
}

class AM_DragOut {
 public:
  // Collects the items (they become the drag's, deleted with it) and writes promised files.
  explicit AM_DragOut(AM_Clipboard::Initiator& initiator);
  // Finishes a drag not finished yet as refused.
  ~AM_DragOut();
  AM_DragOut(const AM_DragOut&) = delete;
  AM_DragOut& operator=(const AM_DragOut&) = delete;

  // The files of the file items, in item order.
  const std::vector<std::filesystem::path>& paths() const { return mPaths; }
  // AM_DragDrop's effect bits, as the initiator answered.
  std::int32_t allowedEffects() const { return mAllowedEffects; }
  // The folder the promised files were written into; empty when no item was promised.
  std::filesystem::path promisesFolder() const;
  const std::vector<std::unique_ptr<AM_Clipboard::Item>>& items() const { return mItems; }

  // The drag ended with this effect (0: refused or cancelled); only the first call counts.
  void finish(std::int32_t performedEffect, bool droppedHere);
  bool finished() const { return mFinished; }

 private:
  AM_Clipboard::Initiator& mInitiator;
  std::vector<std::unique_ptr<AM_Clipboard::Item>> mItems;
  std::vector<std::filesystem::path> mPaths;
  std::int32_t mAllowedEffects = 0;
  std::unique_ptr<AM_Platform::PrivateFolder> mPromises;
  bool mPromisesTried = false;
  bool mStarted = false;
  bool mFinished = false;
};
