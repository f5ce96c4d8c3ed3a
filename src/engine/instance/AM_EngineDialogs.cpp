/*
 * Shows modal system boxes and turns their answers into the button bits of ButtonResult. Both
 * entry points join text and detail into one message body, then translate the answer: a plain box
 * through a table of box constants, a box with options through the chosen option's index and the
 * number of options. No state is kept between calls.
 */
#include "AM_EngineDialogs.h"

#include "AM_DebugLog.h"
#include "AM_Dialog.h"

namespace {

std::string joined(std::string_view text, std::string_view detail) {
  std::string message(text);
  message += '\n';
  message += detail;
  return message;
}

// The button that shows an option in a box of that many options.
std::int32_t optionButton(std::size_t optionCount, std::size_t index) {
  // The same index means another button in another box: index 1 is Cancel (2) of two options but
  // No (8) of three. No options, more than three, or an index past the end give 0, which stands
  // for no button.
  static constexpr std::int32_t kOne[] = {kButtonOk};
  static constexpr std::int32_t kTwo[] = {kButtonOk, kButtonCancel};
  static constexpr std::int32_t kThree[] = {kButtonYes, kButtonNo, kButtonCancel};
  if (optionCount == 1 && index < 1) return kOne[index];
  if (optionCount == 2 && index < 2) return kTwo[index];
  if (optionCount == 3 && index < 3) return kThree[index];
  return 0;
}

// The engine's button for each answer of a message box; other answers give none.
constexpr struct {
  int box;
  std::int32_t button;
} kBoxButtons[] = {{AM_STD::kBoxOk, kButtonOk},
                   {AM_STD::kBoxCancel, kButtonCancel},
                   {AM_STD::kBoxYes, kButtonYes},
                   {AM_STD::kBoxNo, kButtonNo}};

}  // namespace

ButtonResult showMessageBox(std::string_view title, std::string_view text,
                            std::string_view detail) {
  const int answer = AM_STD::messageBox(title, joined(text, detail), AM_STD::MessageButtons::Ok);
  ButtonResult result;
  for (const auto& [box, button] : kBoxButtons)
    if (answer == box) {
      // An answer that matches no table entry leaves both fields at 0.
      result.button = button;
      result.valid = 1;
    }
  return result;
}

ButtonResult showDialogWithOptions(std::string_view title, std::string_view text,
                                   std::string_view detail, const std::vector<std::string>& options,
                                   std::int32_t defaultIndex) {
  ButtonResult result;
  if (const auto choice = AM_STD::runDialogChoice(title, joined(text, detail), options, 0)) {
    result.button = optionButton(options.size(), *choice);
  } else if (defaultIndex >= 0 && static_cast<std::size_t>(defaultIndex) < options.size()) {
    AM_STD::debugPrintf("AM_Dialog ended unexpectedly, fallback to option \"%s\"",
                        options[static_cast<std::size_t>(defaultIndex)]);
    result.button = optionButton(options.size(), static_cast<std::size_t>(defaultIndex));
  }
  // Validity follows from the button alone, so a choice made among four options still comes back
  // as invalid, because optionButton has no button for it.
  result.valid = result.button != 0 ? 1 : 0;
  return result;
}
