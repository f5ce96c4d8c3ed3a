/*
 * Builds message boxes and file choosers as requests to the platform's dialog provider and maps
 * the answers back. messageBox is the base: it shows one box and returns a kBox code.
 * runDialogChoice picks a button set by the number of options, relabels it and turns the code back
 * into an option index; runDialog adds a fallback text for when there is no index. Both choosers
 * end in choose, which logs errors.
 */
#include "AM_Dialog.h"

#include <mutex>

#include "AM_DebugLog.h"
#include "AM_String.h"

namespace AM_STD {

namespace {

// Malformed UTF-8 sequences are dropped, as the conversion to the system's wide texts does.
std::string shownText(std::string_view text) { return wideToUtf8(utf8ToWide(text)); }

std::vector<std::string> defaultLabels(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return {"OK"};
    case MessageButtons::OkCancel:
      return {"OK", "Cancel"};
    case MessageButtons::YesNo:
      return {"Yes", "No"};
    case MessageButtons::YesNoCancel:
      return {"Yes", "No", "Cancel"};
  }
  return {"OK"};
}

// Must keep the order and length of defaultLabels for the same set, since messageBox looks up the
// code here by the index of the pressed button.
std::vector<int> resultCodes(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return {kBoxOk};
    case MessageButtons::OkCancel:
      return {kBoxOk, kBoxCancel};
    case MessageButtons::YesNo:
      return {kBoxYes, kBoxNo};
    case MessageButtons::YesNoCancel:
      return {kBoxYes, kBoxNo, kBoxCancel};
  }
  return {kBoxOk};
}

// One relabelled box at a time in the whole process.
std::mutex& dialogLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

int messageBox(std::string_view caption, std::string_view text, MessageButtons buttons,
               AM_Platform::DialogIcon icon, const std::vector<std::string>& labels) {
  AM_Platform::MessageRequest request;
  request.caption = shownText(caption);
  request.text = shownText(text);
  request.icon = icon;
  request.buttons = defaultLabels(buttons);
  // Custom labels replace the defaults from the left; surplus labels are ignored and missing ones
  // keep the default, so the button count stays that of the set.
  for (std::size_t i = 0; i < labels.size() && i < request.buttons.size(); ++i)
    request.buttons[i] = shownText(labels[i]);

  const auto answer = AM_Platform::dialogProvider().showMessage(request);
  const auto codes = resultCodes(buttons);
  switch (answer.kind) {
    case AM_Platform::MessageAnswer::Kind::Button:
      return answer.button < codes.size() ? codes[answer.button] : kBoxNone;
    case AM_Platform::MessageAnswer::Kind::Closed:
      // Closing counts as OK where that is the only button and as Cancel where there is one;
      // Yes/No has neither, so it gives kBoxNone.
      if (buttons == MessageButtons::Ok) return kBoxOk;
      if (buttons == MessageButtons::YesNo) return kBoxNone;
      return kBoxCancel;
    case AM_Platform::MessageAnswer::Kind::NotShown:
      break;
  }
  debugPrintf("ERROR: could not show the message box \"%s\": %s", request.caption, answer.error);
  return kBoxNone;
}

std::optional<std::size_t> runDialogChoice(std::string_view caption, std::string_view text,
                                           const std::vector<std::string>& options, int iconKind) {
  MessageButtons buttons;
  // The sets serve here only to supply one, two or three buttons; their default labels are all
  // overwritten by the options.
  switch (options.size()) {
    case 1:
      buttons = MessageButtons::Ok;
      break;
    case 2:
      buttons = MessageButtons::OkCancel;
      break;
    case 3:
      buttons = MessageButtons::YesNoCancel;
      break;
    default:
      return std::nullopt;  // no box for these; the caller falls back
  }
  const AM_Platform::DialogIcon icon = iconKind == 3   ? AM_Platform::DialogIcon::Warning
                                       : iconKind == 4 ? AM_Platform::DialogIcon::Error
                                                       : AM_Platform::DialogIcon::None;
  int result;
  {
    // Held until the user answers, so a second caller waits; a direct messageBox call doesn't take
    // it.
    std::lock_guard<std::mutex> lock(dialogLock());
    result = messageBox(caption, text, buttons, icon, options);
  }
  const auto codes = resultCodes(buttons);
  // With three options, pressing the second gives kBoxNo and so index 1; closing the box gives
  // kBoxCancel and so index 2, the last option.
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == result) return i;
  return std::nullopt;
}

std::string runDialog(std::string_view caption, std::string_view text,
                      const std::vector<std::string>& options, int iconKind) {
  if (const auto choice = runDialogChoice(caption, text, options, iconKind))
    return options[*choice];
  // Reached with no options, with more than three, or when the box gave no usable answer; four
  // options yield the fourth without a box.
  const std::string fallback = options.empty() ? std::string() : options.back();
  debugPrintf("AM_Dialog ended unexpectedly, fallback to option \"%s\"", fallback);
  return fallback;
}

namespace {

std::optional<std::filesystem::path> choose(AM_Platform::ChooserRequest request) {
  auto answer = AM_Platform::dialogProvider().choose(request);
  if (!answer.error.empty())
    debugPrintf("ERROR: could not show the chooser \"%s\": %s", request.title, answer.error);
  // An error is only logged; the path is returned as the provider left it.
  return std::move(answer.path);
}

}  // namespace

std::optional<std::filesystem::path> pickFolderDialog(
    std::string_view title, const std::optional<std::filesystem::path>& startFolder) {
  AM_Platform::ChooserRequest request;
  request.title = shownText(title);
  request.folders = true;
  request.startFolder = startFolder;
  return choose(std::move(request));
}

std::optional<std::filesystem::path> openFileDialog(
    std::string_view title, const std::optional<AM_Platform::FileFilter>& filter,
    const std::optional<std::filesystem::path>& startFolder) {
  AM_Platform::ChooserRequest request;
  request.title = shownText(title);
  request.startFolder = startFolder;
  // A filter without extensions is left out of the request altogether.
  if (filter && !filter->extensions.empty()) {
    AM_Platform::FileFilter shown{shownText(filter->name), {}};
    for (const auto& ext : filter->extensions) shown.extensions.push_back(shownText(ext));
    request.filter = std::move(shown);
  }
  return choose(std::move(request));
}

}  // namespace AM_STD
