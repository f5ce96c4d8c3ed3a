#pragma once
// AM_ViewMessageBoxQueue: the editor's modal message boxes, one on screen at a time, in the order
// they were queued. The view manager owns one; producers (InterCom subjects, buttons, the preset
// browser) queue boxes through the view manager, its timer step calls step(), and the command
// table's box commands ("mmCC", "mmAC", "mmDC") reach the box on screen through clickFront.
//
//   queue.push(std::move(box));                 // waits; a null box is ignored
//   queue.step();                               // timer step: a done box goes, the next is shown
//   queue.clickFront(&AM_View_IModalMessageBox::onConfirmButtonClicked);  // click, then close
//
// A box whose init fails (its layout did not build) is deleted unshown, and the next box waits
// for the following step. The queue deletes its boxes before the tree they point into (clear).
//
// Thread: [editor].
#include <cstdint>
#include <deque>
#include <memory>

#include "AM_View_IModalMessageBox.h"

class AM_ViewMessageBoxQueue {
 public:
  using Click = void (AM_View_IModalMessageBox::*)();

  void push(std::unique_ptr<AM_View_IModalMessageBox> box);
  // The box on screen goes when it is done; with none on screen, the oldest waiting box is
  // initialised and shown.
  void step();
  // The button's handler of the box on screen, then its close; false without a box on screen.
  bool clickFront(Click click);
  // Every box, shown or waiting, is deleted.
  void clear();

  AM_View_IModalMessageBox* front() const { return mFront.get(); }
  std::int32_t waiting() const { return std::int32_t(mQueue.size()); }

 private:
  std::deque<std::unique_ptr<AM_View_IModalMessageBox>> mQueue;
  std::unique_ptr<AM_View_IModalMessageBox> mFront;
};
