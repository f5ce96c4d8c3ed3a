#pragma once
// AM_EditorDropSession: an outside drag over the editor window as a drag session of the view
// manager. The dropped files become the session's clipboard items (addDragItemsForFiles, one
// item per group of one kind), the receivers are chosen on enter, and each position asks the
// receiver under the pointer, whose chosen effect (AM_DragDrop's bits) is the answer.
//
//   AM_EditorDropSession session(viewMan);
//   window.setDropClient(&session);
//
// Thread: [editor].
#include <memory>

#include "AM_DragDrop.h"
#include "AM_EditorDropClient.h"

class AM_ViewMan;

class AM_EditorDropSession final : public AM_EditorDropClient {
 public:
  explicit AM_EditorDropSession(AM_ViewMan& viewMan) : mViewMan(viewMan) {}
  ~AM_EditorDropSession() override;

  void dropEnter(const std::vector<std::filesystem::path>& paths,
                 std::int32_t allowedEffects) override;
  // 0 unless a receiver answers; its effect, else the first the source allows.
  std::int32_t dropOver(float x, float y) override;
  // Only where the last position was answered with an effect.
  bool dropDrop() override;
  void dropLeave() override;
  // The session of the drag over the window (null: none).
  const AM_DragDrop::Session* session() const { return mSession.get(); }

 private:
  AM_ViewMan& mViewMan;
  std::unique_ptr<AM_DragDrop::Session> mSession;
};
