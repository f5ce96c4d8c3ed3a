#pragma once
// Modal dialogs of the desktop: a message box with one or more buttons, a folder chooser and a
// file chooser. The framework's dialog routines (AM_Dialog.h) sit on top of this and add the
// button sets, result codes and the dialog lock.
//
// The desktop provider runs "zenity" as a child process (an argument vector, no shell) when it
// is installed and the session has a display (DISPLAY for X11, WAYLAND_DISPLAY for Wayland);
// otherwise it shows nothing and says why. The
// scripted provider answers from a queue, for tests.
//
// Texts are UTF-8. Thread: [any]; every call blocks the calling thread until the user answers.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "AM_ChildProcess.h"

namespace AM_Platform {

enum class DialogIcon { None, Warning, Error };

struct MessageRequest {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;  // at least one; the first is the default
  DialogIcon icon = DialogIcon::None;
};

struct MessageAnswer {
  enum class Kind {
    Button,    // the user pressed buttons[button]
    Closed,    // the box was closed without a button (only a one-button box tells this apart)
    NotShown,  // no box could be shown; error says why
  };
  Kind kind = Kind::NotShown;
  std::size_t button = 0;
  std::string error;
};

// One file type of the file chooser: a display name and extensions with their dot (".qvp").
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct ChooserRequest {
  std::string title;
  bool folders = false;  // choose a folder instead of a file
  std::optional<std::filesystem::path> startFolder;
  std::optional<FileFilter> filter;
};

struct ChooserAnswer {
  std::optional<std::filesystem::path> path;  // nothing: cancelled or not shown
  std::string error;                          // set when the chooser could not be shown
};

class DialogProvider {
 public:
  virtual ~DialogProvider() = default;
  // [any] Shows a message box and waits for the answer.
  virtual MessageAnswer showMessage(const MessageRequest& request) = 0;
  // [any] Shows a folder or file chooser and waits for the choice.
  virtual ChooserAnswer choose(const ChooserRequest& request) = 0;
};

// The desktop's dialogs through zenity.
class ZenityDialogProvider final : public DialogProvider {
 public:
  // The program to run: a path, or a name looked up in PATH ("zenity").
  explicit ZenityDialogProvider(std::string program = "zenity") : mProgram(std::move(program)) {}

  MessageAnswer showMessage(const MessageRequest& request) override;
  ChooserAnswer choose(const ChooserRequest& request) override;

  // The arguments after the program name. A one-button box is an info, warning or error box;
  // more buttons make a question whose OK button is the first, whose Cancel button is the last
  // (Escape answers it, as on other desktops) and whose extra buttons are those between. A
  // question shows the program's own question icon: only options that every version of the
  // program knows are passed.
  static std::vector<std::string> messageArguments(const MessageRequest& request);
  static std::vector<std::string> chooserArguments(const ChooserRequest& request);
  // Reads zenity's exit status and output as the answer to the request.
  static MessageAnswer messageAnswer(const MessageRequest& request, int exitStatus,
                                     const std::string& output);

 private:
  // Empty when dialogs can be shown, else the reason why not.
  std::string unavailableReason() const;
  // Runs the program with the arguments after its name and waits: its result once it exited,
  // else nothing and the reason in error (no dialogs, not started, killed).
  std::optional<ChildResult> runDialog(std::vector<std::string> arguments,
                                       std::string& error) const;

  std::string mProgram;
};

// Test provider: every request is recorded and answered with the next queued answer. A
// request that finds no answer of its kind at the head of the queue is answered as if no
// dialog could be shown, and counted as unexpected.
class ScriptedDialogProvider final : public DialogProvider {
 public:
  MessageAnswer showMessage(const MessageRequest& request) override;
  ChooserAnswer choose(const ChooserRequest& request) override;

  void queueButton(std::size_t button);
  void queueClosed();
  void queuePath(std::filesystem::path path);
  void queueCancel();  // a chooser that the user cancels

  std::vector<MessageRequest> messages() const;
  std::vector<ChooserRequest> choosers() const;
  std::size_t pendingAnswers() const;
  std::size_t unexpectedRequests() const;

 private:
  using Answer = std::variant<MessageAnswer, ChooserAnswer>;
  mutable std::mutex mMutex;
  std::deque<Answer> mQueue;
  std::vector<MessageRequest> mMessages;
  std::vector<ChooserRequest> mChoosers;
  std::size_t mUnexpected = 0;
};

// [any] The provider in use.
DialogProvider& dialogProvider();
// [any] Installs a provider (not owned; it must outlive its use); null restores zenity.
void installDialogProvider(DialogProvider* provider);

}  // namespace AM_Platform
