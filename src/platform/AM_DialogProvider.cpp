/*
 * Turns message box and chooser requests into zenity command lines, runs the program as a child
 * process and reads its exit status and output back as an answer. Both kinds of request take the
 * same path: build the arguments, let runDialog check the session and run the program, then map
 * the status. A second provider replies from a single queue that message boxes and choosers share,
 * so answers must be queued in the order the requests will come. The slot at the end decides which
 * provider callers reach.
 */
#include "AM_DialogProvider.h"

#include <cstdlib>

#include "AM_ChildProcess.h"
#include "AM_DetachedProcess.h"
#include "AM_ServiceSlot.h"

namespace AM_Platform {

namespace {

// Takes off one line feed at most, the one the program adds after its output. A chosen file whose
// own name ends in a line feed keeps it: "a\n\n" becomes "a\n".
std::string withoutFinalLineFeed(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> ZenityDialogProvider::messageArguments(const MessageRequest& request) {
  std::vector<std::string> buttons = request.buttons;
  // messageAnswer counts an empty list as one button too; the two must agree, or a status would be
  // read for the wrong kind of box.
  if (buttons.empty()) buttons.push_back("OK");
  std::vector<std::string> args;
  if (buttons.size() == 1) {
    args.push_back(request.icon == DialogIcon::Warning ? "--warning"
                   : request.icon == DialogIcon::Error ? "--error"
                                                       : "--info");
    args.push_back("--ok-label=" + buttons.front());
  } else {
    // No icon option: its name differs between versions of the program ("--icon-name",
    // "--icon"), and an option it does not know makes it show nothing at all.
    args.push_back("--question");
    args.push_back("--ok-label=" + buttons.front());
    args.push_back("--cancel-label=" + buttons.back());
    // The buttons Save, Discard and Cancel give Save as OK, Cancel as cancel and Discard as the
    // one extra button. With two buttons the loop adds nothing.
    for (std::size_t i = 1; i + 1 < buttons.size(); ++i)
      args.push_back("--extra-button=" + buttons[i]);
  }
  args.push_back("--title=" + request.caption);
  args.push_back("--text=" + request.text);
  // Our texts are plain: "<" or "&" in a name must show as it is.
  args.push_back("--no-markup");
  return args;
}

MessageAnswer ZenityDialogProvider::messageAnswer(const MessageRequest& request, int exitStatus,
                                                  const std::string& output) {
  const std::size_t count = request.buttons.empty() ? 1 : request.buttons.size();
  MessageAnswer answer;
  if (exitStatus == 0) {
    answer.kind = MessageAnswer::Kind::Button;
    answer.button = 0;
    return answer;
  }
  if (exitStatus == 1) {
    // An extra button prints its label; the Cancel button, Escape and closing print nothing.
    const std::string label = withoutFinalLineFeed(output);
    if (!label.empty()) {
      // The answer comes back as a label, not an index, so the same range as in messageArguments
      // is searched. If two extra buttons share a label, the first one is reported.
      for (std::size_t i = 1; i + 1 < count; ++i) {
        if (request.buttons[i] == label) {
          answer.kind = MessageAnswer::Kind::Button;
          answer.button = i;
          return answer;
        }
      }
    }
    if (count == 1) {
      answer.kind = MessageAnswer::Kind::Closed;
    } else {
      answer.kind = MessageAnswer::Kind::Button;
      // No extra label matched, so this is the cancel button, which messageArguments made the last
      // one: index 2 of three.
      answer.button = count - 1;
    }
    return answer;
  }
  answer.kind = MessageAnswer::Kind::NotShown;
  answer.error = "the dialog program ended with status " + std::to_string(exitStatus);
  return answer;
}

std::vector<std::string> ZenityDialogProvider::chooserArguments(const ChooserRequest& request) {
  std::vector<std::string> args{"--file-selection", "--title=" + request.title};
  if (request.folders) args.push_back("--directory");
  // A trailing "/" opens the chooser inside the folder instead of selecting it.
  if (request.startFolder && !request.startFolder->empty())
    args.push_back("--filename=" + (*request.startFolder / "").string());
  if (request.filter && !request.filter->extensions.empty()) {
    // The name "Presets" with the extensions .qvp and .qvb becomes "Presets | *.qvp *.qvb".
    std::string filter = request.filter->name + " |";
    for (const auto& ext : request.filter->extensions) filter += " *" + ext;
    args.push_back("--file-filter=" + filter);
  }
  return args;
}

std::string ZenityDialogProvider::unavailableReason() const {
  const auto isSet = [](const char* name) {
    // A variable that is set but empty counts as missing.
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
    return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  if (findProgram(mProgram).empty()) return mProgram + " is not installed";
  return {};
}

std::optional<ChildResult> ZenityDialogProvider::runDialog(std::vector<std::string> arguments,
                                                           std::string& error) const {
  // Also clears whatever the caller's error held, so it stays empty when the run succeeds.
  error = unavailableReason();
  if (!error.empty()) return std::nullopt;
  arguments.insert(arguments.begin(), mProgram);
  ChildResult run = runChildProcess(arguments);
  if (run.startError) {
    error = "cannot start " + mProgram + ": " + run.startError.message();
    return std::nullopt;
  }
  // Without a normal exit there is no exit status to interpret, so callers never get such a
  // result.
  if (!run.exited) {
    error = mProgram + " was killed";
    return std::nullopt;
  }
  return run;
}

MessageAnswer ZenityDialogProvider::showMessage(const MessageRequest& request) {
  MessageAnswer answer;
  const std::optional<ChildResult> run = runDialog(messageArguments(request), answer.error);
  // The answer still has its default kind, NotShown, and runDialog has already put the reason into
  // its error.
  if (!run) return answer;
  return messageAnswer(request, run->exitStatus, run->output);
}

ChooserAnswer ZenityDialogProvider::choose(const ChooserRequest& request) {
  ChooserAnswer answer;
  const std::optional<ChildResult> run = runDialog(chooserArguments(request), answer.error);
  if (!run) return answer;
  if (run->exitStatus == 0) {
    const std::string chosen = withoutFinalLineFeed(run->output);
    // A path is set only here. After a cancel both path and error stay empty, which is how callers
    // tell it from a failure.
    if (!chosen.empty()) answer.path = std::filesystem::path(chosen);
  } else if (run->exitStatus != 1) {  // 1: the user cancelled
    answer.error = "the dialog program ended with status " + std::to_string(run->exitStatus);
  }
  return answer;
}

namespace {

// The first queued answer when it is of the kind asked (taken off the queue); otherwise an
// answer with the error, counted as unexpected.
template <class Kind, class Queue>
Kind takeScripted(Queue& queue, std::size_t& unexpected, const char* what) {
  // The caller must hold the mutex, since queue and counter are shared. An answer of the other
  // kind stays at the head, so it keeps blocking later requests until one of its own kind takes
  // it.
  if (!queue.empty()) {
    if (const auto* answer = std::get_if<Kind>(&queue.front())) {
      // Copied before the pop, because the pointer refers to the element that pop_front destroys.
      Kind result = *answer;
      queue.pop_front();
      return result;
    }
  }
  ++unexpected;
  // A default answer already means that nothing was shown or chosen; only the error has to be
  // added.
  Kind none;
  none.error = std::string("no scripted answer for ") + what;
  return none;
}

}  // namespace

MessageAnswer ScriptedDialogProvider::showMessage(const MessageRequest& request) {
  std::lock_guard<std::mutex> lock(mMutex);
  mMessages.push_back(request);
  return takeScripted<MessageAnswer>(mQueue, mUnexpected, "a message box");
}

ChooserAnswer ScriptedDialogProvider::choose(const ChooserRequest& request) {
  std::lock_guard<std::mutex> lock(mMutex);
  mChoosers.push_back(request);
  return takeScripted<ChooserAnswer>(mQueue, mUnexpected, "a chooser");
}

void ScriptedDialogProvider::queueButton(std::size_t button) {
  std::lock_guard<std::mutex> lock(mMutex);
  MessageAnswer a;
  a.kind = MessageAnswer::Kind::Button;
  a.button = button;
  mQueue.emplace_back(a);
}

void ScriptedDialogProvider::queueClosed() {
  std::lock_guard<std::mutex> lock(mMutex);
  MessageAnswer a;
  a.kind = MessageAnswer::Kind::Closed;
  mQueue.emplace_back(a);
}

void ScriptedDialogProvider::queuePath(std::filesystem::path path) {
  std::lock_guard<std::mutex> lock(mMutex);
  ChooserAnswer a;
  a.path = std::move(path);
  mQueue.emplace_back(a);
}

void ScriptedDialogProvider::queueCancel() {
  std::lock_guard<std::mutex> lock(mMutex);
  // Neither path nor error is set, the same result the zenity chooser gives for a cancel.
  mQueue.emplace_back(ChooserAnswer{});
}

std::vector<MessageRequest> ScriptedDialogProvider::messages() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mMessages;
}

std::vector<ChooserRequest> ScriptedDialogProvider::choosers() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mChoosers;
}

std::size_t ScriptedDialogProvider::pendingAnswers() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mQueue.size();
}

std::size_t ScriptedDialogProvider::unexpectedRequests() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mUnexpected;
}

namespace {
// The slot takes this object's address as a template argument, so it must have static storage
// duration.
ZenityDialogProvider gZenity;
ServiceSlot<DialogProvider, &gZenity> gDialogProvider;
}  // namespace

DialogProvider& dialogProvider() { return gDialogProvider.get(); }

void installDialogProvider(DialogProvider* provider) { gDialogProvider.install(provider); }

}  // namespace AM_Platform
