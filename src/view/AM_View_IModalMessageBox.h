#pragma once
// AM_View_IModalMessageBox: a message box drawn inside the editor (a dimmed blocker pane over the
// editor with a box pane of a headline, a message and one to three buttons). The view manager
// keeps a queue of boxes and its timer step shows them one at a time, in the order they were
// queued:
//
//   viewMan->queueMessageBox(std::move(box));   // the producer's side
//   // a timer step with no box on screen: box->init(); true -> box->show(), false -> deleted
//   // a button click: onConfirmButtonClicked (or abort, disagree), then close
//   // the next timer step: isDone() != 0 -> deleted, the next box may come up
//
// The operations are in slot order; the boxes themselves (their layouts and texts) implement
// them.
//
// Thread: [editor].
#include <cstdint>
#include <string>

class AM_View_IModalMessageBox {
 public:
  virtual ~AM_View_IModalMessageBox() = default;
  virtual std::string getHeadline() const = 0;
  virtual std::string getMessage() const = 0;
  virtual std::string getConfirmText() const = 0;
  virtual std::string getAbortText() const = 0;
  virtual std::string getDisagreeText() const = 0;
  // Makes the blocker and the box visible (the box centred in the blocker).
  virtual void show() = 0;
  virtual void hide() = 0;
  // Builds the box's controls from its layout text; false when a control of the layout is
  // missing (the box is then deleted unshown).
  virtual bool init() = 0;
  virtual void onConfirmButtonClicked() = 0;
  virtual void onAbortButtonClicked() = 0;
  virtual void onDisagreeButtonClicked() = 0;
  // hide, then done.
  virtual void close() = 0;
  // The GUI description text of the box's layout.
  virtual const char* getSetupText() const = 0;
  // Non-zero once the box may be deleted.
  virtual std::int32_t isDone() const = 0;
};
