/*
 * Runs message boxes and choosers against answers scripted ahead of time. Each test queues what
 * the user will do on mDialogs, calls an AM_STD function, then compares its return value and reads
 * back what was shown through messages() or choosers(). A dialog uses up one queued answer, so
 * answers go in before the call and in call order. A call made with an empty queue plays the part
 * of a dialog that cannot be shown, and mLog then holds the error.
 */
#include <gtest/gtest.h>

#include "AM_Dialog.h"
#include "ScriptedDialogs.h"

namespace dialog_test_cpp {
namespace {

using AM_Platform::DialogIcon;

using DialogFixture = trx_test::ScriptedDialogsTest;

TEST_F(DialogFixture, RunDialogAnswersTheChosenOption) {
  const std::vector<std::string> three{"Replace", "Keep Both", "Stop"};
  // The answer is the option's own text, not its index: pressing 1 gives "Keep Both".
  for (std::size_t pressed = 0; pressed < 3; ++pressed) {
    mDialogs.queueButton(pressed);
    EXPECT_EQ(AM_STD::runDialog("Exists", "What to do?", three, 3), three[pressed]);
  }
  const auto shown = mDialogs.messages().back();
  EXPECT_EQ(shown.buttons, three);
  EXPECT_EQ(shown.icon, DialogIcon::Warning);
  EXPECT_EQ(shown.caption, "Exists");

  // The last argument picks the icon: 3 gave Warning above, 4 gives Error and 0 gives None.
  mDialogs.queueButton(1);
  EXPECT_EQ(AM_STD::runDialog("C", "T", {"Replace", "Skip"}, 4), "Skip");
  EXPECT_EQ(mDialogs.messages().back().icon, DialogIcon::Error);
  mDialogs.queueButton(0);
  EXPECT_EQ(AM_STD::runDialog("C", "T", {"OK"}, 0), "OK");
  EXPECT_EQ(mDialogs.messages().back().icon, DialogIcon::None);
}

TEST_F(DialogFixture, RunDialogFallsBackToTheLastOption) {
  // Closing an OK box answers OK; closing a box with Cancel answers Cancel, the last option.
  mDialogs.queueClosed();
  EXPECT_EQ(AM_STD::runDialog("C", "T", {"Only"}, 0), "Only");
  mDialogs.queueClosed();
  EXPECT_EQ(AM_STD::runDialog("C", "T", {"Replace", "Skip", "Stop"}, 0), "Stop");
  // Closing a box is an ordinary answer and logs nothing. The check must stand before the next
  // call, whose empty queue writes this very line.
  EXPECT_FALSE(mLog.contains("ended unexpectedly"));

  // No box could be shown.
  EXPECT_EQ(AM_STD::runDialog("C", "T", {"Replace", "Skip"}, 0), "Skip");
  EXPECT_TRUE(mLog.contains("AM_Dialog ended unexpectedly, fallback to option \"Skip\""));
  // No box for four options, nothing at all for none.
  EXPECT_EQ(AM_STD::runDialog("C", "T", {"a", "b", "c", "d"}, 0), "d");
  EXPECT_EQ(AM_STD::runDialog("C", "T", {}, 0), "");
}

TEST_F(DialogFixture, MalformedUtf8IsDroppedBeforeShowing) {
  mDialogs.queueButton(0);
  AM_STD::runDialog("Cap\xff", "A\x80\xf0\x9f\x8e\xb9 Z", {"O\x80K"}, 0);
  const auto shown = mDialogs.messages().back();
  EXPECT_EQ(shown.caption, "Cap");
  // The lone continuation byte 80 goes, while the complete four-byte character f0 9f 8e b9 right
  // after it stays.
  EXPECT_EQ(shown.text, "A\xf0\x9f\x8e\xb9 Z");
  EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
}

TEST_F(DialogFixture, MessageBoxResults) {
  using AM_STD::MessageButtons;
  struct Case {
    MessageButtons buttons;
    int script;  // button index, -1 closed, -2 nothing queued
    int result;
  };
  // Closing gives Ok for a lone OK button and Cancel where there is one. YesNo has neither, so
  // closing it gives kBoxNone instead of passing for No.
  const Case cases[] = {
      {MessageButtons::Ok, 0, AM_STD::kBoxOk},
      {MessageButtons::Ok, -1, AM_STD::kBoxOk},
      {MessageButtons::OkCancel, 1, AM_STD::kBoxCancel},
      {MessageButtons::OkCancel, -1, AM_STD::kBoxCancel},
      {MessageButtons::YesNo, 0, AM_STD::kBoxYes},
      {MessageButtons::YesNo, 1, AM_STD::kBoxNo},
      {MessageButtons::YesNo, -1, AM_STD::kBoxNone},
      {MessageButtons::YesNoCancel, 2, AM_STD::kBoxCancel},
      {MessageButtons::YesNoCancel, -2, AM_STD::kBoxNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.buttons)) + " " + std::to_string(c.script));
    // A script of -2 matches neither branch and leaves the queue empty, so the box cannot be
    // shown.
    if (c.script >= 0) mDialogs.queueButton(static_cast<std::size_t>(c.script));
    if (c.script == -1) mDialogs.queueClosed();
    EXPECT_EQ(AM_STD::messageBox("C", "T", c.buttons), c.result);
  }
  EXPECT_TRUE(mLog.contains("could not show the message box \"C\""));
}

TEST_F(DialogFixture, Choosers) {
  mDialogs.queuePath("/music/Trommelux.data");
  EXPECT_EQ(AM_STD::pickFolderDialog("Select Trommelux.data", std::filesystem::path("/music")),
            std::filesystem::path("/music/Trommelux.data"));
  mDialogs.queuePath("/music/a.qorv-soundset");
  EXPECT_EQ(AM_STD::openFileDialog("Select qorv Soundset",
                                   AM_Platform::FileFilter{"qorv Soundset", {".qorv-soundset"}},
                                   std::nullopt),
            std::filesystem::path("/music/a.qorv-soundset"));
  mDialogs.queueCancel();
  EXPECT_EQ(AM_STD::pickFolderDialog("T", std::nullopt), std::nullopt);

  const auto choosers = mDialogs.choosers();
  // Stops here on a wrong count, since the lines below index into the list.
  ASSERT_EQ(choosers.size(), 3u);
  EXPECT_TRUE(choosers[0].folders);
  EXPECT_EQ(choosers[0].startFolder, std::filesystem::path("/music"));
  EXPECT_FALSE(choosers[1].folders);
  ASSERT_TRUE(choosers[1].filter);
  EXPECT_EQ(choosers[1].filter->extensions, std::vector<std::string>{".qorv-soundset"});
  // A cancelled chooser answers nullopt just as a failed one does; only the log tells them apart.
  EXPECT_FALSE(mLog.contains("could not show the chooser"));

  // Nothing queued: no chooser can be shown, which is logged.
  EXPECT_EQ(AM_STD::openFileDialog("Open", std::nullopt, std::nullopt), std::nullopt);
  EXPECT_TRUE(mLog.contains("could not show the chooser \"Open\""));
}

}  // namespace
}  // namespace dialog_test_cpp
