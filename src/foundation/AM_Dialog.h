#pragma once
// The program's modal dialogs: system message boxes with standard or relabelled buttons, a
// folder chooser and a file chooser. Callers hand over UTF-8 texts; malformed UTF-8 sequences
// in them are dropped before they are shown. The dialogs themselves come from the installed
// AM_Platform::DialogProvider (the desktop's, or a scripted one in tests).
//
//   if (AM_STD::messageBox("Trommelux.data missing", "Search for it?",
//                          AM_STD::MessageButtons::YesNo) == AM_STD::kBoxYes) ...
//   std::string answer = AM_STD::runDialog("Replace?", "What to do?", {"Replace", "Skip"}, 0);
//
// Thread: [any], but each call blocks its thread until the user answers: editor and worker
// threads only, never the audio thread. runDialog shows one box at a time in the process.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AM_DialogProvider.h"

namespace AM_STD {

// The standard button sets of a system message box.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };

// Results of messageBox: the button pressed, or kBoxNone when no box could be shown.
enum MessageBoxResult : int {
  kBoxNone = 0,
  kBoxOk = 1,
  kBoxCancel = 2,
  kBoxYes = 6,
  kBoxNo = 7,
};

// [any] Shows a system message box with a standard button set, the buttons optionally
// relabelled (one label per button, in the order OK, Cancel or Yes, No, Cancel). Closing a box
// without a button answers as the system does: OK for an OK box, Cancel where there is one,
// kBoxNone for Yes/No. A box that cannot be shown is logged and answers kBoxNone.
int messageBox(std::string_view caption, std::string_view text, MessageButtons buttons,
               AM_Platform::DialogIcon icon = AM_Platform::DialogIcon::None,
               const std::vector<std::string>& labels = {});

// [any] The index of the option chosen in a relabelled box: one option is an OK box, two an
// OK/Cancel box, three a Yes/No/Cancel box. Nothing when the box ended without a choice (or
// could not be shown) and when there are no or more than three options. Holds the process-wide
// dialog lock while the box is open. Icon kind 3 shows the warning icon, 4 the error icon.
std::optional<std::size_t> runDialogChoice(std::string_view caption, std::string_view text,
                                           const std::vector<std::string>& options, int iconKind);

// [any] runDialogChoice, answering the chosen option's text. A box that ends without a choice
// logs "AM_Dialog ended unexpectedly, fallback to option "<last>"" and answers the last option
// (an empty text when there are none).
std::string runDialog(std::string_view caption, std::string_view text,
                      const std::vector<std::string>& options, int iconKind);

// [any] A folder chosen by the user, opening at the start folder when one is given; nothing
// when the user cancels or no chooser can be shown (logged).
std::optional<std::filesystem::path> pickFolderDialog(
    std::string_view title, const std::optional<std::filesystem::path>& startFolder);

// [any] A file chosen by the user, limited to the filter's extensions when a filter with at
// least one extension is given; nothing when the user cancels or no chooser can be shown.
std::optional<std::filesystem::path> openFileDialog(
    std::string_view title, const std::optional<AM_Platform::FileFilter>& filter,
    const std::optional<std::filesystem::path>& startFolder);

}  // namespace AM_STD
