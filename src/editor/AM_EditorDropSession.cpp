#include "AM_EditorDropSession.h"

#include "AM_ViewMan.h"

AM_EditorDropSession::~AM_EditorDropSession() { dropLeave(); }

void AM_EditorDropSession::dropEnter(const std::vector<std::filesystem::path>& paths,
                                     std::int32_t allowedEffects) {
  dropLeave();
  mSession = std::make_unique<AM_DragDrop::Session>();
  mViewMan.addDragItemsForFiles(paths, mSession->items);
  mSession->recountItems();
  mSession->sourceEffects = allowedEffects;
  mViewMan.chooseDropReceiver(*mSession);
}

std::int32_t AM_EditorDropSession::dropOver(float x, float y) {
  if (!mSession) return 0;
  mSession->point = {x, y};
  mSession->effect = 0;  // a receiver that chooses sets it again
  if (mViewMan.dragOver(*mSession) == 0) return mSession->effect = 0;
  if (mSession->effect == 0)
    mSession->effect = AM_DragDrop::pickDropEffect(mSession->sourceEffects, false);
  return mSession->effect;
}

bool AM_EditorDropSession::dropDrop() {
  // A drop the last position refused is not taken (the receiver may not support the effect).
  return mSession && mSession->effect != 0 && mViewMan.dragDrop(*mSession) != nullptr;
}

void AM_EditorDropSession::dropLeave() {
  if (!mSession) return;
  mViewMan.dragLeave(*mSession);
  mSession.reset();
}
