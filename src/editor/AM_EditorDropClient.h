#pragma once
// AM_EditorDropClient: what the editor window's drop target (AM_XDndTarget) tells the editor
// about a drag of another application over the window. The effects are AM_DragDrop's bits
// (copy 1, move 2, link 4, and the program's own 16 and 32).
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <vector>

class AM_EditorDropClient {
 public:
  virtual ~AM_EditorDropClient() = default;
  // A drag entered with these files (in the source's order; none when it offers no files) and
  // the effects its source allows.
  virtual void dropEnter(const std::vector<std::filesystem::path>& paths,
                         std::int32_t allowedEffects) = 0;
  // The pointer at a window position; answers the effect a drop there would have (0: refused).
  virtual std::int32_t dropOver(float x, float y) = 0;
  // The drop at the last position; true when a receiver took it.
  virtual bool dropDrop() = 0;
  // The drag left, was dropped or ended otherwise; every entered drag ends with one leave.
  virtual void dropLeave() = 0;
};
