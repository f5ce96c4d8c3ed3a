/*
 * Checks how the dialog helpers turn a scripted answer into a button code and a valid flag. An
 * answer has to be queued in mDialogs before the helper is called; the request it makes is
 * recorded there for comparison. With nothing queued, the message box returns an invalid result,
 * while the options dialog falls back to its default option.
 */
#include <gtest/gtest.h>

#include "AM_EngineDialogs.h"
#include "ScriptedDialogs.h"

namespace engine_dialogs_test_cpp {
namespace {

using EngineDialogs = trx_test::ScriptedDialogsTest;

TEST_F(EngineDialogs, MessageBoxShowsTextAndDetailWithAnOkButton) {
  mDialogs.queueButton(0);
  const ButtonResult pressed =
      showMessageBox("Invalid Characters", "Name can't include / or \\ characters.", "Bass/1");
  EXPECT_EQ(pressed.button, kButtonOk);
  EXPECT_EQ(pressed.valid, 1);

  const auto shown = mDialogs.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Invalid Characters");
  EXPECT_EQ(shown[0].text, "Name can't include / or \\ characters.\nBass/1");
  EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});

  // Closing an OK box answers OK, as the system's box does.
  mDialogs.queueClosed();
  EXPECT_EQ(showMessageBox("t", "x", "y").button, kButtonOk);

  // No box at all: nothing valid, and the log says why.
  const ButtonResult none = showMessageBox("t", "x", "y");
  EXPECT_EQ(none.button, 0);
  EXPECT_EQ(none.valid, 0);
  EXPECT_TRUE(mLog.contains("could not show the message box \"t\""));
}

TEST_F(EngineDialogs, OptionsMapToTheirButtons) {
  struct Case {
    std::vector<std::string> options;
    std::size_t pressed;
    std::int32_t button;
  };
  // The code depends on the number of options as well as the index: index 1 is Cancel out of two
  // but No out of three.
  const Case cases[] = {
      {{"Fine"}, 0, kButtonOk},
      {{"Replace", "Stop"}, 0, kButtonOk},
      {{"Replace", "Stop"}, 1, kButtonCancel},
      {{"Replace", "Keep Both", "Stop"}, 0, kButtonYes},
      {{"Replace", "Keep Both", "Stop"}, 1, kButtonNo},
      {{"Replace", "Keep Both", "Stop"}, 2, kButtonCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.size() * 10 + c.pressed);
    mDialogs.queueButton(c.pressed);
    const ButtonResult r = showDialogWithOptions("Bank", "Changed", "What now?", c.options, 0);
    EXPECT_EQ(r.button, c.button);
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(mDialogs.messages().back().buttons, c.options);
    EXPECT_EQ(mDialogs.messages().back().text, "Changed\nWhat now?");
  }
  // A fallback to default 0 would also pass the rows that press 0, so this shows that the queued
  // answers were used.
  EXPECT_EQ(mDialogs.unexpectedRequests(), 0u);
}

TEST_F(EngineDialogs, ABoxWithoutAnswerFallsBackToTheDefaultOption) {
  // Nothing queued: the box cannot be shown.
  ButtonResult r = showDialogWithOptions("Author", "Changed", "", {"Yes", "No", "Stop"}, 1);
  // Default index 1 of three options maps to No, and the fallback counts as valid.
  EXPECT_EQ(r.button, kButtonNo);
  EXPECT_EQ(r.valid, 1);
  EXPECT_TRUE(mLog.contains("AM_Dialog ended unexpectedly, fallback to option \"No\""));

  // Index 5 is outside the two options, so there is no button to fall back to.
  r = showDialogWithOptions("Author", "Changed", "", {"Yes", "No"}, 5);
  EXPECT_EQ(r.button, 0);
  EXPECT_EQ(r.valid, 0);

  // More options than a box has buttons: no box, the default's button is unknown.
  r = showDialogWithOptions("Author", "Changed", "", {"a", "b", "c", "d"}, 0);
  EXPECT_EQ(r.valid, 0);
  // The first two requests were recorded although unanswered; the four-option one added none.
  EXPECT_EQ(mDialogs.messages().size(), 2u);
}

}  // namespace
}  // namespace engine_dialogs_test_cpp
