// The text field: the entry's end reaches the delegate (committed and cancelled), the colour of
// each text state, the cut at the start and when it is made again, and its description lines.
#include <gtest/gtest.h>

#include "AM_ViewMenuItem.h"
#include "AM_View_TextInput.h"
#include "DisplayControlsTestSupport.h"

namespace text_input_test_cpp {
namespace {

namespace {

struct Delegate : AM_TextInputDelegate {
  void textInputFinished(AM_View_TextInput* control, const char* text, bool cancelled) override {
    calls.push_back({control, text, cancelled});
  }
  struct Call {
    AM_View_TextInput* control;
    std::string text;
    bool cancelled;
  };
  std::vector<Call> calls;
};

TEST(TextInput, EntryEndsAtTheDelegateCommittedOrCancelled) {
  display_test::Editor e;
  auto* field = e.add<AM_View_TextInput>({10, 10, 100, 16});
  field->setFlags(0);  // the normal editor, not design mode
  Delegate delegate;
  field->setDelegate(&delegate);
  field->setText("before");
  // Escape: the buffer keeps its text, the delegate hears the cancel.
  EXPECT_FALSE(e.viewMan->handleMouseDown({20, 15}, 0));  // the field does not capture
  EXPECT_EQ(e.viewMan->textEntryOwner(), field);
  EXPECT_TRUE(e.viewMan->handleTextInputKey(27, 0));
  ASSERT_EQ(delegate.calls.size(), 1u);
  EXPECT_EQ(delegate.calls[0].control, field);
  EXPECT_EQ(delegate.calls[0].text, "before");
  EXPECT_TRUE(delegate.calls[0].cancelled);
  // Enter: what the platform's edit field wrote is the new text, cut to the field's room.
  e.viewMan->handleMouseUp({20, 15}, 0);
  e.viewMan->handleMouseDown({20, 15}, 0);
  const std::string longText(1000, 'x');
  ASSERT_TRUE(e.viewMan->setTextEntryText(longText.c_str()));
  EXPECT_TRUE(e.viewMan->handleTextInputKey(13, 0));
  ASSERT_EQ(delegate.calls.size(), 2u);
  EXPECT_EQ(delegate.calls[1].text, std::string(AM_View_TextInput::kTextRoom - 1, 'x'));
  EXPECT_FALSE(delegate.calls[1].cancelled);
  EXPECT_EQ(std::string(field->getText()), delegate.calls[1].text);
  // A second field clicked while an entry is open does not take it over.
  e.viewMan->handleMouseUp({20, 15}, 0);
  auto* other = e.add<AM_View_TextInput>({10, 40, 100, 16});
  other->setFlags(0);
  e.viewMan->handleMouseDown({20, 15}, 0);
  e.viewMan->handleMouseUp({20, 15}, 0);
  e.viewMan->handleMouseDown({20, 45}, 0);
  EXPECT_EQ(e.viewMan->textEntryOwner(), field);
}

TEST(TextInput, ColourOfEachTextState) {
  display_test::Editor e;
  auto* field = e.add<AM_View_TextInput>({0, 0, 100, 16});
  const std::uint32_t text = 0x111111FF, textDisabled = 0x222222FF, notSet = 0x333333FF,
                      notSetDisabled = 0x444444FF;
  struct Case {
    const char* text;
    const char* replacement;
    bool enabled;
    bool withDisabledColours;
    const char* shown;  // null: no text drawn
    std::uint32_t paint;
  };
  const Case cases[] = {
      {"abc", "", true, true, "abc", text},
      {"abc", "", false, true, "abc", textDisabled},
      {"abc", "", false, false, "abc", text},  // no disabled colour: as enabled
      {"", "Search", true, true, "Search", notSet},
      {"", "Search", false, true, "Search", notSetDisabled},
      {"", "Search", false, false, "Search", notSet},
      {"", "", true, true, nullptr, 0},  // only the background
  };
  display_test::RecordingContext context(200, 40);
  for (const Case& c : cases) {
    field->setColour(e.colour(text), 2);
    field->setColour(c.withDisabledColours ? e.colour(textDisabled) : nullptr, 3);
    field->setColour(e.colour(notSet), 4);
    field->setColour(c.withDisabledColours ? e.colour(notSetDisabled) : nullptr, 5);
    field->setColour(e.colour(0xFFFFFFFF), 0);
    field->setText(c.text);
    field->setEmptyReplacement(c.replacement);
    field->setEnabled(c.enabled);
    context.reset();
    field->draw(&context);
    EXPECT_EQ(context.pixel(50, 8), 0xFFFFFFFFu) << c.text << c.replacement;  // the background
    if (!c.shown) {
      EXPECT_TRUE(context.texts.empty());
      continue;
    }
    ASSERT_EQ(context.texts.size(), 1u) << c.text << c.replacement;
    EXPECT_EQ(context.texts[0].text, c.shown);
    EXPECT_EQ(context.texts[0].paint, c.paint) << c.text << c.replacement << c.enabled;
  }
  // No text colour at all: black.
  for (std::int32_t slot : {2, 3, 4, 5}) field->setColour(nullptr, slot);
  field->setText("abc");
  context.reset();
  field->draw(&context);
  ASSERT_EQ(context.texts.size(), 1u);
  EXPECT_EQ(context.texts[0].paint, 0x000000FFu);
}

TEST(TextInput, LongTextIsCutAtItsStartAndCutAnewWhenTheRoomChanges) {
  display_test::Editor e;
  // 6 units a byte: a 100-wide field has 90, the cut keeps "..." and 13 bytes (6 x 16 - 8 = 88).
  auto* field = e.add<AM_View_TextInput>({0, 0, 100, 16});
  field->setText("abcdefghijklmnopqrstuvwxyz");
  display_test::RecordingContext context(400, 40);
  const auto shown = [&] {
    context.reset();
    field->draw(&context);
    return context.texts.empty() ? std::string("(none)") : context.texts[0].text;
  };
  EXPECT_EQ(shown(), "...nopqrstuvwxyz");
  // Wider: the whole text fits (156 - 8 <= 180).
  field->growBy(0, 0, 100, 0, false);
  EXPECT_EQ(shown(), "abcdefghijklmnopqrstuvwxyz");
  field->growBy(0, 0, -100, 0, false);
  EXPECT_EQ(shown(), "...nopqrstuvwxyz");
  // Twice the scale: 180 of room for 12 units a byte, one byte less (message 75).
  context.setScale(2.0f);
  field->receive(e.viewMan.get(), 75, 0, nullptr);
  EXPECT_EQ(shown(), "...opqrstuvwxyz");
  context.setScale(1.0f);
  field->setFontSize(12.0f);  // a font change
  EXPECT_EQ(shown(), "...nopqrstuvwxyz");
  // A new text is cut anew; "none" draws it whole (the clip cuts it).
  field->setText("0123456789012345678901234567890123456789");
  EXPECT_EQ(shown(), "...7890123456789");
  field->setTextTruncation(AM_View_TextInput::kTruncateNone);
  field->clearText();
  field->setText("0123456789012345678901234567890123456789");
  EXPECT_EQ(shown(), "0123456789012345678901234567890123456789");
  EXPECT_EQ(context.texts[0].clip.height, 24.0f);  // 1.5 x the height
}

TEST(TextInput, DescriptionLinesConfigureTheField) {
  display_test::Editor e;
  e.parse(
      "CONTROL type='TextInput' name='Name' bounds='0 0 120 16' parent='root'\n"
      "PROPERTY control='Name' name='labeltext' id='0' value='Hello'\n"
      "PROPERTY control='Name' name='labelTextAlignment' id='0' value='2'\n"
      "PROPERTY control='Name' name='displayTextVOffset' id='0' value='3.5'\n"
      "PROPERTY control='Name' name='fitTextToRect' id='0' value='yes'\n"
      "PROPERTY control='Name' name='empty string replace' id='0' value='Type here'\n"
      "PROPERTY control='Name' name='text truncation' id='0' value='none'\n");
  auto* field = dynamic_cast<AM_View_TextInput*>(e.find("Name"));
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(field->getText(), "Hello");
  EXPECT_STREQ(field->getEmptyReplacement(), "Type here");
  EXPECT_EQ(field->alignment(), 2);
  EXPECT_EQ(field->vOffset(), 3.5f);
  // Wrapped drawing: the text rectangle moved by the offset, the fitted height stored.
  display_test::RecordingContext context(200, 40);
  context.reset();
  field->setFontSize(10);
  field->draw(&context);
  ASSERT_EQ(context.texts.size(), 1u);
  EXPECT_TRUE(context.texts[0].wrapped);
  EXPECT_EQ(context.texts[0].rect.y, 3.5f);
  EXPECT_EQ(field->fittedHeight(), 2 * 15.0f + 10);
  // "no" leaves fitting on; only the fitting line is written back of the label's lines.
  e.parse("PROPERTY control='Name' name='fitTextToRect' id='0' value='no'\n");
  std::string written;
  field->writeSetupLines(&written);
  field->outputProperties(&written);
  EXPECT_NE(written.find("PROPERTY control='Name' name='fitTextToRect' id='0' value='yes'"),
            std::string::npos);
  EXPECT_EQ(written.find("labeltext"), std::string::npos);
  EXPECT_NE(written.find("name='empty string replace' id='0' value='Type here'"),
            std::string::npos);
  // A hostile replacement is cut to its room.
  e.parse("PROPERTY control='Name' name='empty string replace' id='0' value='" +
          std::string(2000, 'r') + "'\n");
  EXPECT_EQ(std::string(field->getEmptyReplacement()).size(),
            std::size_t(AM_View_TextInput::kReplacementRoom - 1));
}

TEST(TextInput, AlignmentItemsOfTheDesignMenu) {
  display_test::Editor e;
  auto* field = e.add<AM_View_TextInput>({0, 0, 100, 16});
  field->setAlignment(1);
  ASSERT_TRUE(field->buildEditMenu({5, 5}, true) || e.viewMan->menuItemCount() > 0);
  const AM_ViewMenuItem* right = nullptr;
  for (std::int32_t i = 1; i <= e.viewMan->menuItemCount(); ++i) {
    const AM_ViewMenuItem* item = e.viewMan->menuItem(i);
    if (item->text == "align center") {
      EXPECT_TRUE(item->flags & AM_ViewMenuItem::kChecked);
    }
    if (item->text == "align right") right = item;
  }
  ASSERT_NE(right, nullptr);
  EXPECT_FALSE(right->flags & AM_ViewMenuItem::kChecked);
  const AM_ViewMenuItem chosen = *right;
  e.viewMan->endMenu();
  EXPECT_TRUE(field->performEditMenuCommand({5, 5}, AM_ViewMenuItem::kDesignOwnerTag, 1, &chosen));
  EXPECT_EQ(field->alignment(), 2);
}

}  // namespace

}  // namespace
}  // namespace text_input_test_cpp
