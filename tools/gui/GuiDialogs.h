#pragma once
// GuiDialogs: the dialog provider of trommelux-gui, so that no box ever waits on the desktop.
// Every message box is traced with its buttons and answered with the next text the script gave
// ("answer TEXT"): the button of that text. Without an answer the box is closed without a
// choice, as a user closing it does; an answer that names no button of the box is a fault of
// the script (takeError tells it). Choosers are cancelled.
//
//   GuiDialogs dialogs(&trace);
//   AM_Platform::installDialogProvider(&dialogs);
//   dialogs.queueAnswer("Keep Both");
//   AM_STD::runDialog("At '/x' Folder 'Bass' already exists.", "What to do?",
//                     {"Replace", "Keep Both", "Stop"}, 0);   // "Keep Both"
//   // trace: dialog At '/x' Folder 'Bass' already exists. | What to do? | Replace / Keep Both /
//   //        Stop -> Keep Both
//
// Thread: [any] (a box may come from a worker); the answers are kept under a mutex.
#include <deque>
#include <mutex>
#include <string>

#include "AM_DialogProvider.h"

class GuiTrace;

class GuiDialogs final : public AM_Platform::DialogProvider {
 public:
  explicit GuiDialogs(GuiTrace* trace) : mTrace(trace) {}

  // The answer of the next box: the text of one of its buttons.
  void queueAnswer(std::string text);
  // The fault of an answer that named no button of its box, cleared; empty when none.
  std::string takeError();

  AM_Platform::MessageAnswer showMessage(const AM_Platform::MessageRequest& request) override;
  AM_Platform::ChooserAnswer choose(const AM_Platform::ChooserRequest& request) override;

 private:
  GuiTrace* mTrace;
  std::mutex mMutex;
  std::deque<std::string> mAnswers;
  std::string mError;
};
