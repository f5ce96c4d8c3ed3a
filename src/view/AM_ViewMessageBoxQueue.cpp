// The message-box queue of an editor: see AM_ViewMessageBoxQueue.h.
#include "AM_ViewMessageBoxQueue.h"

#include <utility>

void AM_ViewMessageBoxQueue::push(std::unique_ptr<AM_View_IModalMessageBox> box) {
  if (box) mQueue.push_back(std::move(box));
}

void AM_ViewMessageBoxQueue::step() {
  if (mFront && mFront->isDone()) mFront.reset();
  if (mQueue.empty() || mFront) return;
  std::unique_ptr<AM_View_IModalMessageBox> box = std::move(mQueue.front());
  mQueue.pop_front();
  if (!box) return;
  if (!box->init()) return;  // a box whose layout does not build is deleted unshown
  mFront = std::move(box);
  mFront->show();
}

bool AM_ViewMessageBoxQueue::clickFront(Click click) {
  if (!mFront) return false;
  (mFront.get()->*click)();
  mFront->close();
  return true;
}

void AM_ViewMessageBoxQueue::clear() {
  mFront.reset();
  mQueue.clear();
}
