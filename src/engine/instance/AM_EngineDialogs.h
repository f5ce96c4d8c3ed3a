#pragma once
// The system message boxes that the editor-side parts share: a warning with only an OK button
// (the preset browser's "Invalid Characters" notice) and a question whose buttons carry the
// caller's option texts (what to do with a changed bank or author).
//
// Thread: [editor]. Modal: the calling thread waits until the user answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The button pressed, as a bit (1 OK, 2 Cancel, 4 Yes, 8 No), and valid = 1 when the answer is
// one of these; both are 0 otherwise.
struct ButtonResult {
  std::int32_t button = 0;
  std::int32_t valid = 0;
};

inline constexpr std::int32_t kButtonOk = 1;
inline constexpr std::int32_t kButtonCancel = 2;
inline constexpr std::int32_t kButtonYes = 4;
inline constexpr std::int32_t kButtonNo = 8;

// [editor] Shows title and "text\ndetail" with an OK button.
ButtonResult showMessageBox(std::string_view title, std::string_view text, std::string_view detail);

// [editor] Shows title and "text\ndetail" with one button per option (one to three: OK; OK and
// Cancel; Yes, No and Cancel, relabelled with the options) and answers the pressed button.
// When the box ends without a choice or cannot be shown, the answer is the button of the
// option at defaultIndex (logged), or nothing valid when defaultIndex names no option.
ButtonResult showDialogWithOptions(std::string_view title, std::string_view text,
                                   std::string_view detail, const std::vector<std::string>& options,
                                   std::int32_t defaultIndex);
