/*
 * Answers the editor's message boxes from a queue filled by the script and cancels its choosers,
 * so that no call waits for a person. Each box takes at most one queued answer from the front; the
 * queue and the pending error are handled under one mutex.
 */
#include "GuiDialogs.h"

#include "GuiTrace.h"

namespace {

// A text on one trace line.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

void GuiDialogs::queueAnswer(std::string text) {
  std::lock_guard<std::mutex> lock(mMutex);
  mAnswers.push_back(std::move(text));
}

std::string GuiDialogs::takeError() {
  std::lock_guard<std::mutex> lock(mMutex);
  std::string error;
  error.swap(mError);
  return error;
}

AM_Platform::MessageAnswer GuiDialogs::showMessage(const AM_Platform::MessageRequest& request) {
  std::lock_guard<std::mutex> lock(mMutex);
  std::string buttons;
  for (const std::string& button : request.buttons)
    buttons += (buttons.empty() ? "" : " / ") + oneLine(button);
  AM_Platform::MessageAnswer answer;
  answer.kind = AM_Platform::MessageAnswer::Kind::Closed;
  std::string chosen = "closed";
  if (!mAnswers.empty()) {
    const std::string text = mAnswers.front();
    mAnswers.pop_front();
    bool found = false;
    // The match is against the button's full text, case included, and the first equal button wins.
    for (std::size_t i = 0; i < request.buttons.size() && !found; ++i)
      if (request.buttons[i] == text) {
        answer.kind = AM_Platform::MessageAnswer::Kind::Button;
        answer.button = i;
        chosen = text;
        found = true;
      }
    // Only the first fault is kept until takeError fetches it; the box still returns Closed and
    // its answer is used up.
    if (!found && mError.empty())
      mError = "answer '" + text + "' names no button of the box '" + oneLine(request.caption) +
               "' (" + buttons + ")";
  }
  if (mTrace)
    mTrace->line("dialog " + oneLine(request.caption) + " | " + oneLine(request.text) + " | " +
                 buttons + " -> " + chosen);
  return answer;
}

AM_Platform::ChooserAnswer GuiDialogs::choose(const AM_Platform::ChooserRequest& request) {
  if (mTrace) mTrace->line("chooser " + oneLine(request.title) + " -> cancelled");
  return {};
}
