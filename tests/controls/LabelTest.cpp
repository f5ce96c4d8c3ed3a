// The label on a real view manager: its name and text, the capacity rule of bound texts and their
// entries, the meta display and its growth, wrapping, the "..." cuts, the pointer (click-through,
// forwarding to the owner, the engine's menu), the design menu and keys, its description lines,
// caption labels and cloning.
#include <gtest/gtest.h>

#include <random>

#include "AM_DebugLog.h"
#include "AM_ViewMessages.h"
#include "LabelTestSupport.h"

namespace label_test_cpp {
namespace {

namespace {

using label_test::LabelDesk;

// Setup lines come first and property lines follow in the same string, so a test can search the
// whole text or, as ASavedLabelReadsBackTheSame does, hand it to another desk's parser.
std::string describe(AM_ViewControl* control) {
  std::string out;
  control->writeSetupLines(&out);
  control->outputProperties(&out);
  return out;
}

// Two labels are made on one desk so that the step between their instance numbers can be compared,
// not just the format of a single name.
TEST(Label, ANewLabelIsNamedAfterItsInstanceAndShowsThatName) {
  LabelDesk desk;
  AM_View_Label* first = desk.add({0, 0, 64, 12});
  AM_View_Label* second = desk.add({0, 20, 64, 12});
  // Built from the label's own number instead of a literal, so the test does not depend on how far
  // the numbering has already run.
  const std::string expected = "Label " + std::to_string(first->instanceNumber());
  EXPECT_STREQ(first->getName(), expected.c_str());
  EXPECT_STREQ(first->getText(), expected.c_str());
  // One instance number per label (its font part takes none of its own).
  EXPECT_EQ(second->instanceNumber(), first->instanceNumber() + 1);
  // Without a "defaultText" colour the text is black.
  ASSERT_NE(first->getColour(1), nullptr);
  EXPECT_STREQ(first->getColour(1)->getName(), "black");
  EXPECT_EQ(first->getColour(0), nullptr);
}

// Each case binds a text parameter of another capacity and runs the same round: the engine's text
// arrives, a double click opens an entry, and the entered text goes back. Capacity 32 gives a
// single-line entry; 200 and 2000 give multi-line ones.
TEST(Label, TheCapacityOfTheBoundTextDecidesWhereItIsKeptAndHowItIsEdited) {
  struct Case {
    // A pointer to member, because every case makes its own desk: the parameter's index exists
    // only once that desk has been built and is read from it then.
    std::int32_t LabelDesk::*parameter;
    std::int32_t entryLength;
    bool multiLine;
  };
  const Case cases[] = {{&LabelDesk::text32, 32, false},
                        {&LabelDesk::text200, 200, true},
                        // The entry holds at most 1024 bytes, however large the capacity.
                        {&LabelDesk::text2000, 1024, true}};
  for (const Case& c : cases) {
    LabelDesk desk;
    const std::int32_t index = desk.*c.parameter;
    SCOPED_TRACE(desk.record(index)->longName);
    AM_View_Label* label = desk.add({10, 10, 100, 14});
    // Taken before the port is bound. For the 200 and 2000 cases getText() must still answer this
    // old text afterwards, while shownText() already gives the engine's.
    const std::string name = label->getText();
    label->connectParameterPort(0, desk.record(index));
    desk.engineText(index, "Warm Pad");
    EXPECT_STREQ(label->shownText(), "Warm Pad");
    // Only a short text lives in the 256-byte text.
    EXPECT_EQ(std::string(label->getText()), c.entryLength == 32 ? "Warm Pad" : name);
    label->mouseDoubleClick({20, 15}, 0);
    ASSERT_EQ(desk.viewMan->textEntries.size(), 1u);
    // The recording view manager notes an entry as control name, current text and length joined by
    // colons. For the 2000 case the length is 1024, not the capacity.
    EXPECT_EQ(desk.viewMan->textEntries[0],
              std::string(label->getName()) + ":Warm Pad:" + std::to_string(c.entryLength));
    EXPECT_EQ(desk.viewMan->multiLines[0], c.multiLine);
    // The edit goes to the engine.
    desk.viewMan->setTextEntryText("Cold Lead");
    desk.viewMan->textEntryEnter();
    // Both ends are checked: the parameter's block in the provider and the text the label shows.
    // An edit that changed only one of them would leave editor and engine apart.
    EXPECT_EQ(desk.chunkText(index), "Cold Lead");
    EXPECT_STREQ(label->shownText(), "Cold Lead");
  }
}

// Two ways an entry can end without a result: escape, and deletion of the label that owns it.
TEST(Label, ACancelledEntryKeepsTheTextAndSendsNothing) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({10, 10, 100, 14});
  label->connectParameterPort(0, desk.record(desk.text32));
  desk.engineText(desk.text32, "Keep");
  label->mouseDoubleClick({20, 15}, 0);
  desk.viewMan->setTextEntryText("Gone");
  desk.viewMan->textEntryEscape();
  // The label and the engine's block must both still hold the old text; a typed text that reached
  // either one would count as sent.
  EXPECT_STREQ(label->getText(), "Keep");
  EXPECT_EQ(desk.chunkText(desk.text32), "Keep");
  // A label that goes while its entry is open ends the entry first.
  label->mouseDoubleClick({20, 15}, 0);
  // The label is gone after this call, so from here on the test asks only the view manager and
  // must not use the pointer again.
  desk.viewMan->deleteSubtree(label);
  EXPECT_EQ(desk.viewMan->textEntryOwner(), nullptr);
  EXPECT_FALSE(desk.viewMan->setTextEntryText("late"));
  // Nothing is expected of this call except that it returns: the entry has no owner left to which
  // a text could be delivered.
  desk.viewMan->textEntryEnter();
}

// Three labels on one desk: one unbound, one bound but with "user edit" off, one in design mode.
// Only the last may open an entry, so the shared list of entries stays empty until then.
TEST(Label, EditingNeedsABoundTextAndUserEditOutsideDesignMode) {
  LabelDesk desk;
  AM_View_Label* unbound = desk.add({10, 10, 100, 14});
  unbound->mouseDoubleClick({20, 15}, 0);
  EXPECT_TRUE(desk.viewMan->textEntries.empty());
  AM_View_Label* locked = desk.add({10, 30, 100, 14});
  // The label is bound to an editable text on purpose, so that the property set next is the only
  // thing that can keep the entry from opening.
  locked->connectParameterPort(0, desk.record(desk.text32));
  locked->setProperty("user edit", 0, "NO");
  locked->mouseDoubleClick({20, 35}, 0);
  EXPECT_TRUE(desk.viewMan->textEntries.empty());
  // In design mode the fixed text itself is edited, single-line and 32 long.
  AM_View_Label* fixed = desk.add({10, 50, 100, 14}, nullptr, true);
  fixed->setText("Caption");
  fixed->mouseDoubleClick({20, 55}, 0);
  // A count of one also shows that the two earlier double clicks did not open an entry late.
  ASSERT_EQ(desk.viewMan->textEntries.size(), 1u);
  EXPECT_EQ(desk.viewMan->textEntries[0], std::string(fixed->getName()) + ":Caption:32");
  desk.viewMan->setTextEntryText("Renamed");
  desk.viewMan->textEntryEnter();
  EXPECT_STREQ(fixed->getText(), "Renamed");
}

// Covers the limits of each place a text can come from: setText and the "labeltext" property stop
// at 254 characters, a short bound text may use its whole block, and a long one gives up its last
// byte.
TEST(Label, TheTextKeepsAtMost254Characters) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({0, 0, 64, 12});
  // About a million characters, far beyond the label's own storage, so a copy without a limit
  // could not go unnoticed.
  const std::string huge(1 << 20, 'x');
  label->setText(huge.c_str());
  EXPECT_EQ(std::strlen(label->getText()), 254u);
  label->setProperty("labeltext", 0, huge.c_str());
  EXPECT_EQ(std::strlen(label->getText()), 254u);
  // A null text is accepted and means the empty text; it does not leave the previous one standing.
  label->setText(nullptr);
  EXPECT_STREQ(label->getText(), "");
  // A short parameter without a NUL in its block: exactly its bytes.
  label->connectParameterPort(0, desk.record(desk.text32));
  // 40 characters overfill the 32-byte block, so no NUL ends the text and the reader has to stop
  // at the block's size by itself.
  desk.engineText(desk.text32, std::string(40, 'y'));
  EXPECT_EQ(std::string(label->getText()), std::string(32, 'y'));
  // A block of one byte: exactly that byte (and no float to anybody on its way).
  label->connectParameterPort(0, desk.record(desk.text1));
  desk.engineText(desk.text1, "q");
  EXPECT_STREQ(label->getText(), "q");
  // A long one keeps capacity - 1.
  label->connectParameterPort(0, desk.record(desk.text200));
  // 300 characters into a block of 200: the label shows 199 of them, unlike the 32-byte text
  // above, which is shown to its last byte.
  desk.engineText(desk.text200, std::string(300, 'z'));
  EXPECT_EQ(std::string(label->shownText()), std::string(199, 'z'));
}

// --- meta display ---------------------------------------------------------------------------

TEST(Label, MetaDisplayJoinsThePresetTextsWithBlankLines) {
  // The texts are given in parameter order but shown in another: positions 1, 2, 0, 3, 4, 5. Empty
  // ones are left out together with their blank line, so "Bass" and "Dark" alone give one gap, not
  // several.
  struct Case {
    const char* name;
    std::vector<std::string> texts;  // MetaA, MetaD, MetaH, MetaCat, MetaF, MetaCha
    std::string shown;
  };
  const Case cases[] = {
      {"categories and character", {"", "", "", "Bass", "", "Dark"}, "Bass\n\nDark"},
      {"nothing", {"", "", "", "", "", ""}, "- no information available -"},
      {"the order",
       {"Ann", "Desc", "Hist", "Cat", "Feat", "Char"},
       "Desc\n\nHist\n\nAnn\n\nCat\n\nFeat\n\nChar"},
      {"escapes", {"", "one\\ntwo", "", "", "", ""}, "one\r\ntwo"},
      // Blocks without a NUL are read within their limits.
      {"full blocks", {std::string(128, 'a'), "", "", "", "", ""}, std::string(126, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabelDesk desk;
    // The blocks are filled before the label becomes a meta display, because setting the property
    // already gathers the texts; no message or update follows before the checks.
    for (std::size_t i = 0; i < 6; ++i) desk.engineText(desk.meta[i], c.texts[i]);
    AM_View_Label* label = desk.add({0, 0, 200, 40});
    label->setProperty("metaDisplay", 0, "yes");
    EXPECT_TRUE(label->isMetaDisplay());
    EXPECT_EQ(std::string(label->shownText()), c.shown);
    // The capacity is the same for every case: it belongs to the meta display and does not depend
    // on how much text was gathered.
    EXPECT_EQ(label->textCapacity(), 4096);
  }
}

// Tells two kinds of empty apart: without the parameters the label shows nothing at all, while
// with parameters that are all empty it shows the notice that no information is available.
TEST(Label, MetaDisplayWithoutTheCoreParametersStaysEmptyAndFollowsPresetLoads) {
  // The false argument makes a desk that lacks the preset text parameters.
  LabelDesk bare(false);
  AM_View_Label* label = bare.add({0, 0, 200, 40});
  label->setProperty("metaDisplay", 0, "yes");
  EXPECT_STREQ(label->shownText(), "");

  LabelDesk desk;
  AM_View_Label* meta = desk.add({0, 0, 200, 40});
  meta->setProperty("metaDisplay", 0, "yes");
  EXPECT_STREQ(meta->shownText(), "- no information available -");
  desk.engineText(desk.meta[3], "Keys");
  // A loaded preset (message 70 through the root) gathers the texts again.
  desk.viewMan->getRoot()->send(0, AM_ViewMessage::kRefreshParameters, 0, nullptr);
  EXPECT_STREQ(meta->shownText(), "Keys");
  // A bound text that arrives later is read within its own block, not the meta capacity.
  meta->connectParameterPort(0, desk.record(desk.text1));
  // The block holds one byte and the expected text is empty, whereas a label that is no meta
  // display shows "q" from the same parameter in TheTextKeepsAtMost254Characters.
  meta->setProperty("metaDisplay", 0, "yes");
  desk.engineText(desk.text1, "x");
  EXPECT_STREQ(meta->shownText(), "");
}

// The draw works out the height the text needs, and the timer then moves the label and its pane
// towards it in steps. The test alternates the two by hand, so that each step can be measured.
TEST(Label, AMetaLabelGrowsWithItsParentByAtMost16PerTick) {
  LabelDesk desk;
  desk.engineText(desk.meta[1], "one\\ntwo\\nthree\\nfour\\nfive\\nsix");
  const AM_Rect paneBounds{10, 10, 300, 100};
  AM_View_Pane* pane = static_cast<AM_View_Pane*>(desk.viewMan->createControl("Pane", &paneBounds));
  desk.viewMan->getRootView()->addChild(pane, AM_ViewControl::kAllLayers, false);
  AM_View_Label* label = desk.add({20, 20, 200, 40}, pane);
  label->setProperty("metaDisplay", 0, "yes");
  desk.draw(label);
  const float needed = label->desiredHeight();
  // More than 60 is required because 50 is taken off next; the label must still have a positive
  // height to start from.
  ASSERT_GT(needed, 60.0f);
  // The text needs 50 more units than the label has.
  label->setBoundsDirect({20, 20, 200, needed - 50.0f});
  pane->setBoundsDirect({10, 10, 300, 100});
  desk.draw(label);
  EXPECT_TRUE(label->isInTimerChain());
  std::vector<float> steps, parentSteps;
  for (int tick = 0; tick < 5; ++tick) {
    // Both heights are read before the tick, so the lists hold the change of each tick and not
    // absolute heights, which depend on the font.
    const float before = label->bounds().height, parentBefore = pane->bounds().height;
    label->timer();
    steps.push_back(label->bounds().height - before);
    parentSteps.push_back(pane->bounds().height - parentBefore);
    desk.draw(label);
  }
  // 50 missing units at 16 per tick: 16 + 16 + 16 = 48, then the remaining 2, then nothing. The
  // last tick neither overshoots nor moves back.
  EXPECT_EQ(steps, (std::vector<float>{16, 16, 16, 2, 0}));
  // The pane grows by the same amount in the same tick, so the space around the label stays as it
  // was laid out.
  EXPECT_EQ(parentSteps, steps);
  EXPECT_FALSE(label->isInTimerChain());
  // A shorter text shrinks it again.
  desk.engineText(desk.meta[1], "one");
  // Gathers the texts by a direct call, where the test above sends the refresh message through the
  // root.
  label->updateMetaDisplay();
  desk.draw(label);
  label->timer();
  // The five ticks brought the label exactly to the needed height; one more tick with the short
  // text takes off 16 at most, although the difference is larger.
  EXPECT_EQ(label->bounds().height, needed - 16.0f);
}

// --- wrapping and cuts ----------------------------------------------------------------------

TEST(Label, WrapModeBreaksAtLineBreaksBlanksAndPunctuation) {
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
  };
  // 6 pixels per character: "alpha, beta" is 66 wide.
  const Case cases[] = {
      {"alpha, beta gamma", 70, {"alpha, beta", "gamma"}},
      {"a\n\nb", 70, {"a", "b"}},
      {"\r\nfirst\r\n", 70, {"", "first"}},
      {"", 70, {}},
      {"abcdefghijklmnopqrstuvwxyz", 30, {"abcdefghijklmnopqrstuvwxyz"}},
      {"tiny enormousword", 30, {"tiny", "enormousword"}},
      {"one-two-three", 30, {"one-", "two-", "three"}},
  };
  // With 6 pixels a character, "alpha, beta gamma" would be 102 wide and breaks after 66. A word
  // wider than the label keeps a line of its own uncut, such as the 26 letters at width 30. A
  // hyphen stays at the end of its line, while a blank at the break is dropped. A double line
  // break gives no empty line, but a leading one does.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LabelDesk desk;
    AM_View_Label* label = desk.add({0, 0, c.width, 14});
    // The 12 is the distance between lines: the rectangles checked below start at -2, 10, 22 and
    // so on.
    label->setWrapMode(true, 12);
    label->setText(c.text);
    desk.draw(label);
    // The lines the label keeps and the lines that reached the screen are compared separately, so
    // one cannot be right while the other is not.
    EXPECT_EQ(label->wrappedLines(), c.lines);
    EXPECT_EQ(desk.screen.drawn, c.lines);
    for (std::size_t i = 0; i < desk.screen.rects.size(); ++i)
      EXPECT_EQ(desk.screen.rects[i].y, -2.0f + 12.0f * float(i));  // the font's offset is -2
  }
}

// The broken lines are kept between draws; a new size does not discard them, but setting a text
// does.
TEST(Label, AWrappedLabelBreaksItsLinesOnceUntilTheTextChanges) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({0, 0, 70, 14});
  label->setWrapMode(true, 12);
  label->setText("alpha, beta gamma");
  desk.draw(label);
  // At 400 the whole text (17 characters, 102 pixels) would fit on one line. Still finding two
  // lines after the draw shows that the old breaks were used.
  label->setBoundsDirect({0, 0, 400, 14});
  desk.draw(label);  // the lines are kept
  EXPECT_EQ(label->wrappedLines().size(), 2u);
  // The very same text is set again: the kept lines are dropped by the call itself, without regard
  // to whether the text differs.
  label->setText("alpha, beta gamma");
  desk.draw(label);
  EXPECT_EQ(label->wrappedLines(), (std::vector<std::string>{"alpha, beta gamma"}));
}

// "a text far t..." is 12 characters and 3 dots, 90 pixels in all, which just meets the limit.
// With "left", 3 dots and 13 characters make 96 pixels; a 14th would make 102 and pass the 98
// allowed there.
TEST(Label, ABoundTextWiderThanNinetyPercentEndsInDots) {
  struct Case {
    const char* name;
    bool bound;
    std::int32_t truncation;
    std::string text;
    std::string shown;
  };
  // 100 wide: the limit is 90 pixels, 15 characters.
  const Case cases[] = {
      {"fits", true, 0, "short text", "short text"},
      {"exactly the limit", true, 0, "fifteen chars!!", "fifteen chars!!"},
      {"cut", true, 0, "a text far too long here", "a text far t..."},
      {"unbound texts are not cut", false, 0, "a text far too long here",
       "a text far too long here"},
      // "left": "..." and the end, within 8 pixels over the limit.
      {"left", false, 1, "0123456789abcdefghij", "...789abcdefghij"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabelDesk desk;
    AM_View_Label* label = desk.add({0, 0, 100, 14});
    if (c.bound) label->connectParameterPort(0, desk.record(desk.text32));
    label->setProperty("text truncation", 0, c.truncation ? "left" : "none");
    // The same long text is given once through the engine and once directly, so that only the
    // binding decides whether it is cut.
    if (c.bound)
      desk.engineText(desk.text32, c.text);
    else
      label->setText(c.text.c_str());
    desk.draw(label);
    EXPECT_EQ(label->lastDrawnText(), c.shown);
    // One draw call is expected in every case: even the uncut text that is wider than the label
    // stays on a single line.
    ASSERT_EQ(desk.screen.drawn.size(), 1u);
    EXPECT_EQ(desk.screen.drawn[0], c.shown);
  }
}

TEST(Label, TheCutKeepsWholeCharactersAndStopsAtTheDots) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({0, 0, 20, 14});  // 18 pixels: three characters
  label->connectParameterPort(0, desk.record(desk.text32));
  // The four characters need 24 pixels and the limit is 18, which the dots alone use up. Each
  // character is two bytes, so a cut counted in bytes could leave half of one in front of the
  // dots.
  desk.engineText(desk.text32, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // four two-byte characters
  desk.draw(label);
  EXPECT_EQ(label->lastDrawnText(), "...");
  AM_View_Label* tiny = desk.add({0, 20, 2, 14});
  tiny->connectParameterPort(0, desk.record(desk.text32));
  // Now the limit is 1.8 pixels and not even one dot fits. The dots are drawn all the same, so
  // shortening has an end and the text does not vanish. Both labels are bound to this parameter,
  // but only the second is drawn again.
  desk.engineText(desk.text32, "ab");
  desk.draw(tiny);
  EXPECT_EQ(tiny->lastDrawnText(), "...");
}

// No wrap mode is set here: the capacity of 200 is enough for the text to be drawn line by line.
TEST(Label, ALongTextIsDrawnWrappedAndAsksForItsHeight) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({0, 0, 100, 20});
  label->connectParameterPort(0, desk.record(desk.text200));
  desk.engineText(desk.text200, "first line\nsecond line\nthird");
  desk.draw(label);
  EXPECT_EQ(desk.screen.drawn, (std::vector<std::string>{"first line", "second line", "third"}));
  // Three lines of floor(1.5 x 9) plus 10; a long text that is no meta display keeps its height.
  EXPECT_EQ(label->desiredHeight(), 3 * 13.0f + 10.0f);
  // The text asks for 49 units and the label has 20, so the draw puts it in the timer chain. The
  // tick then leaves the height alone, since growing is reserved for meta displays.
  EXPECT_TRUE(label->isInTimerChain());
  label->timer();
  EXPECT_EQ(label->bounds().height, 20.0f);
}

// --- pointer ------------------------------------------------------------------------------------

TEST(Label, ClickThroughLetsClicksReachTheControlBelowOutsideDesignMode) {
  // Both controls have the same rectangle and the label is added last, so it lies on top and is
  // found first until it lets clicks through.
  LabelDesk desk;
  auto* below = new input_test::Recorder(desk.viewMan.get(), {10, 10, 100, 40});
  below->setName("Below");
  desk.viewMan->getRootView()->addChild(below, AM_ViewControl::kAllLayers, false);
  below->setVisible(true, AM_ViewControl::kAllLayers, false);
  below->setEditable(false);
  AM_View_Label* label = desk.add({10, 10, 100, 40});
  AM_ViewControl* root = desk.viewMan->getRoot();
  EXPECT_EQ(root->getControlInPoint({20, 20}, false, nullptr), label);
  label->setProperty("clickThrough", 0, "yes");
  EXPECT_EQ(root->getControlInPoint({20, 20}, false, nullptr), below);
  // In design mode the label is still there to be selected.
  label->setEditable(true);
  below->setEditable(true);
  EXPECT_EQ(root->getControlInPoint({20, 20}, false, nullptr), label);
}

// The caption offers the press to its owner and answers whatever the owner answers. Drag and
// release follow only if the press was taken; a refusing owner sees the press and nothing more.
TEST(Label, ACaptionPassesTheGestureToItsOwnerWhenTheOwnerTakesIt) {
  for (const bool takes : {true, false}) {
    SCOPED_TRACE(takes ? "taken" : "refused");
    LabelDesk desk;
    auto* owner = new input_test::Recorder(desk.viewMan.get(), {10, 10, 60, 60});
    desk.viewMan->getRootView()->addChild(owner, AM_ViewControl::kAllLayers, false);
    owner->setVisible(true, AM_ViewControl::kAllLayers, false);
    owner->setEditable(false);
    owner->takesDown = takes;
    // The caption lies below its owner, whose rectangle ends at y = 70, so the owner can only
    // learn of a press at y = 75 through the caption.
    AM_View_Label* caption = desk.add({10, 72, 60, 12}, owner);
    EXPECT_EQ(caption->mouseDown({20, 75}, 0), takes);
    caption->mouseDrag({20, 70}, 0);
    caption->mouseUp({20, 70}, 0);
    EXPECT_EQ(owner->joined(), takes ? "down 20 75,drag 20 70,up" : "down 20 75");
    // Must hold after a taken gesture too: a forward that outlived the release would send the next
    // gesture to the owner unasked.
    EXPECT_FALSE(caption->isMouseForwarded());
  }
}

// A menu block as the engine fills it: present flag, chosen entry, NUL-ended entries.
std::vector<char> menuBlock(const std::vector<std::string>& entries, std::size_t size = 64) {
  // The zero fill matters: it leaves an empty text behind the last entry, which ends the list. The
  // entries with their NULs must fit between kMenuEntriesOffset and size, as the copies below are
  // not checked against it.
  std::vector<char> block(size, 0);
  block[0] = 1;
  std::size_t at = AM_View_Label::kMenuEntriesOffset;
  for (const std::string& entry : entries) {
    // One byte more than the length is copied, so the NUL that separates the entries comes along.
    std::memcpy(block.data() + at, entry.c_str(), entry.size() + 1);
    at += entry.size() + 1;
  }
  return block;
}

// Item 0 is left out, so result i is menu item i + 1. The numbers put into menuChoices count the
// items themselves: with "Copy", "-", "Paste", choice 3 is "Paste".
std::vector<std::string> texts(const std::vector<AM_ViewMenuItem>& items) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < items.size(); ++i) out.push_back(items[i].text);
  return out;
}

// One round with the engine: the block's entries become a menu, the choice is written back into
// the same block, and the block then no longer offers a menu.
TEST(Label, AMouseDownShowsTheEnginesMenuAndAnswersTheChoice) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({10, 10, 100, 14});
  label->connectParameterPort(0, desk.record(desk.text32));
  label->connectParameterPort(1, desk.record(desk.menu));
  desk.engineText(desk.text32, "Name");
  desk.provider.setChunk(desk.menu, menuBlock({"Copy", "-", "Paste"}).data());
  // Queued before the press, because the menu is shown and answered within mouseDown.
  desk.viewMan->menuChoices.push_back(3);
  label->mouseDown({20, 15}, 0);
  ASSERT_EQ(desk.viewMan->shownMenus.size(), 1u);
  EXPECT_EQ(texts(desk.viewMan->shownMenus[0]),
            (std::vector<std::string>{"Copy", "-", "Paste", "-", "Edit Label..."}));
  // The choice went back with the block: answered (2) and the entry's index.
  const auto* block = static_cast<const std::uint8_t*>(desk.provider.valuePointer(desk.menu));
  EXPECT_EQ(block[0], 2);
  std::int32_t chosen = 0;
  // The index lies in bytes 4 to 7 and is copied out, since the block is plain bytes. Menu item 3
  // becomes index 2, because the engine counts its entries from 0 and separators count as entries.
  std::memcpy(&chosen, block + 4, 4);
  EXPECT_EQ(chosen, 2);
  // The holder is empty now: the next press shows nothing.
  label->mouseDown({20, 15}, 0);
  EXPECT_EQ(desk.viewMan->shownMenus.size(), 1u);
}

// With no entries from the engine there is no separator either, so "Edit Label..." is item 1, the
// choice queued below. It opens the same entry as a double click would, here with the length 200
// of the bound text.
TEST(Label, EditLabelInTheMenuOpensTheEntryAndAnEmptyMenuShowsOnlyIt) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({10, 10, 100, 14});
  label->connectParameterPort(0, desk.record(desk.text200));
  label->connectParameterPort(1, desk.record(desk.menu));
  desk.engineText(desk.text200, "Long name");
  desk.provider.setChunk(desk.menu, menuBlock({}).data());
  desk.viewMan->menuChoices.push_back(1);
  label->mouseDown({20, 15}, 0);
  ASSERT_EQ(desk.viewMan->shownMenus.size(), 1u);
  EXPECT_EQ(texts(desk.viewMan->shownMenus[0]), (std::vector<std::string>{"Edit Label..."}));
  ASSERT_EQ(desk.viewMan->textEntries.size(), 1u);
  EXPECT_EQ(desk.viewMan->textEntries[0], std::string(label->getName()) + ":Long name:200");
}

TEST(Label, HostileMenuBlocksAreReadWithinTheirBytes) {
  // A fixed seed, so every run reads the same bytes and a failure can be repeated.
  std::mt19937 random(7);
  // One byte holds just the present flag, nine bytes hardly more than the header, and the 4 MiB
  // block far more texts than a menu may have.
  for (const std::size_t size : {std::size_t(1), std::size_t(9), std::size_t(4) << 20}) {
    SCOPED_TRACE(size);
    // The size goes in as a float; all three values, 4194304 included, are exact in that type.
    LabelDesk desk(true, float(size));
    // Random texts of random lengths, and no end to the list.
    std::vector<char> block(size);
    // About every fourth byte is a NUL, so the texts are a few letters long, some are empty, and
    // the last one may run to the block's end without a NUL.
    for (char& b : block) b = char(random() % 4 == 0 ? 0 : 'a' + random() % 26);
    // Set after the random fill, which would otherwise overwrite the flag that marks a menu as
    // present.
    block[0] = 1;
    desk.provider.setChunk(desk.menu, block.data());
    AM_View_Label* label = desk.add({10, 10, 100, 14});
    label->connectParameterPort(1, desk.record(desk.menu));
    label->mouseDown({20, 15}, 0);
    // No menu has to appear, and then the test asks only that the read comes to an end. A menu
    // that does appear is bounded, even though the largest block holds roughly a million NULs.
    for (const auto& shown : desk.viewMan->shownMenus)
      EXPECT_LE(shown.size(), std::size_t(AM_View_Label::kMaxMenuEntries) + 1);
  }
}

// --- design mode --------------------------------------------------------------------------------

TEST(Label, TheDesignMenuSetsAlignmentAndFlags) {
  // The description lines serve as the witness: a choice counts only if it changes what would be
  // saved.
  struct Case {
    const char* item;
    std::string line;  // a description line the choice makes appear
  };
  const Case cases[] = {{"align left", "name='FontAlignment' id='0' value='left'"},
                        {"align right", "name='FontAlignment' id='0' value='right'"},
                        {"hasShadow", "name='hasShadow' id='0' value='yes'"},
                        {"metaDisplay", "name='metaDisplay' id='0' value='yes'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    LabelDesk desk;
    desk.viewMan->setDesignEnabled(true);
    desk.viewMan->setEditMode(true);
    AM_View_Label* label = desk.add({10, 10, 100, 14}, nullptr, true);
    // The line must be missing at first, or finding it at the end would say nothing about the
    // choice.
    EXPECT_EQ(describe(label).find(c.line), std::string::npos);
    label->buildEditMenu({20, 15}, true);
    ASSERT_EQ(desk.viewMan->shownMenus.size(), 1u);
    const std::vector<std::string> items = texts(desk.viewMan->shownMenus[0]);
    for (const char* expected : {"Font", "Font Size", "parentClickThrough", "metaDisplay",
                                 "align left", "align center", "align right", "hasShadow"})
      EXPECT_NE(std::find(items.begin(), items.end(), expected), items.end()) << expected;
    // The item's position is looked up in the menu shown just before, which is why the menu is
    // built once without a choice.
    desk.viewMan->menuChoices.push_back(desk.viewMan->itemIndex(c.item));
    label->buildEditMenu({20, 15}, true);
    EXPECT_NE(describe(label).find(c.line), std::string::npos) << describe(label);
  }
}

// Starting from 4, the keys give 5, then 4, 3 and again 3. The key at the lower bound is still
// answered as handled, while an unknown key, or any key outside design mode, is passed on.
TEST(Label, PlusAndMinusChangeTheFontSizeOnlyInDesignMode) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({10, 10, 100, 14}, nullptr, true);
  label->fontPart().setFontSize(4);
  EXPECT_TRUE(label->handleKey('+', 0));
  EXPECT_EQ(label->fontPart().getFontSize(), 5.0f);
  EXPECT_TRUE(label->handleKey('-', 0));
  EXPECT_TRUE(label->handleKey('-', 0));
  EXPECT_TRUE(label->handleKey('-', 0));  // not below 3
  EXPECT_EQ(label->fontPart().getFontSize(), 3.0f);
  EXPECT_FALSE(label->handleKey('x', 0));
  label->setEditable(false);
  EXPECT_FALSE(label->handleKey('+', 0));
  EXPECT_EQ(label->fontPart().getFontSize(), 3.0f);
}

// --- description lines --------------------------------------------------------------------------

TEST(Label, DescriptionLinesWriteTheTextFlagsAndChangedProperties) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({10, 10, 100, 14});
  label->setName("Title");
  label->setText("Filter");
  std::string text = describe(label);
  // The line break in front belongs to the check: the property has to start a line of its own
  // after the setup lines.
  EXPECT_NE(text.find("\nPROPERTY control='Title' name='labeltext' id='0' value='Filter'"),
            std::string::npos);
  EXPECT_EQ(text.find("text truncation"), std::string::npos);  // the default writes nothing
  // None of the flags is on in a new label, and a flag that is off writes no line.
  EXPECT_EQ(text.find("value='yes'"), std::string::npos);
  for (const char* flag :
       {"parentLabel", "metaDisplay", "hasShadow", "clickThrough", "fitTextToRect"})
    label->setProperty(flag, 0, "yes");
  label->setProperty("text truncation", 0, "left");
  text = describe(label);
  // Each search starts at the previous hit, so the flags must appear in the order of the list and
  // not merely somewhere in the text.
  std::size_t at = 0;
  for (const char* flag :
       {"parentLabel", "metaDisplay", "hasShadow", "clickThrough", "fitTextToRect"}) {
    const std::size_t next = text.find("name='" + std::string(flag) + "' id='0' value='yes'", at);
    ASSERT_NE(next, std::string::npos) << flag;
    at = next;
  }
  EXPECT_NE(text.find("name='text truncation' id='0' value='left'"), std::string::npos);
  // A bound text is the engine's: no labeltext line.
  label->connectParameterPort(0, desk.record(desk.text32));
  EXPECT_EQ(describe(label).find("labeltext"), std::string::npos);
}

// Several names reach the same setting: "labelTextAlignment" takes a number and "FontAlignment" a
// word, where "left" is 0. Both have to be read.
TEST(Label, PropertyLinesAreReadBack) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({10, 10, 100, 14});
  label->setProperty("labelTextAlignment", 0, "2");
  label->setProperty("labelTextVAlignment", 0, "0");
  label->setProperty("displayTextSize", 0, "14.5");
  label->setProperty("displayTextVOffset", 0, "3");
  EXPECT_EQ(label->fontPart().alignment(), 2);
  EXPECT_EQ(label->fontPart().vAlignment(), 0);
  EXPECT_EQ(label->fontPart().getFontSize(), 14.5f);
  EXPECT_EQ(label->fontPart().vOffset(), 3.0f);
  label->setProperty("FontAlignment", 0, "left");
  EXPECT_EQ(label->fontPart().alignment(), 0);
  label->setProperty("clickThrough", 0, "no");  // other values leave a flag as it is
  EXPECT_FALSE(label->isClickThrough());
  label->setProperty("clickThrough", 0, "YES");  // as the property list writes it
  EXPECT_TRUE(label->isClickThrough());
  // A label whose owner supplies the text ignores "labeltext".
  label->setText("Owner's");
  // The refusal lasts only while this is set; the same property line works again once it is
  // cleared below.
  label->setTextFromOwner(true);
  label->setProperty("labeltext", 0, "From file");
  EXPECT_STREQ(label->getText(), "Owner's");
  label->setTextFromOwner(false);
  label->setProperty("labeltext", 0, "From file");
  EXPECT_STREQ(label->getText(), "From file");
}

// Goes from description to label to text, and from that text to a second label whose text must be
// identical.
TEST(Label, ASavedLabelReadsBackTheSame) {
  // Declared outside the block so that the first desk is gone before the second is built; nothing
  // but the text passes from one to the other.
  std::string saved;
  {
    LabelDesk desk;
    desk.parse(
        "CONTROL type='Label' name='L' bounds='5 6 80 14' parent='root'\n"
        "PROPERTY control='L' name='labeltext' id='0' value='Cutoff'\n"
        "PROPERTY control='L' name='clickThrough' id='0' value='yes'\n"
        "PROPERTY control='L' name='fitTextToRect' id='0' value='yes'\n"
        "PROPERTY control='L' name='text truncation' id='0' value='left'\n"
        "PROPERTY control='L' name='FontAlignment' id='0' value='right'\n"
        "PROPERTY control='L' name='user edit' id='0' value='NO'\n",
        true);
    AM_ViewControl* label = desk.find("L");
    ASSERT_NE(label, nullptr);
    saved = describe(label);
  }
  LabelDesk again;
  again.parse(saved, true);
  ASSERT_NE(again.find("L"), nullptr) << saved;
  EXPECT_EQ(describe(again.find("L")), saved);
  // Equality alone would also hold if a property were lost on both sides, so the saved text is
  // searched for the values that were put in.
  for (const char* piece : {"value='Cutoff'", "name='clickThrough' id='0' value='yes'",
                            "value='left'", "value='right'", "name='user edit' id='0' value='NO'"})
    EXPECT_NE(saved.find(piece), std::string::npos) << piece;
}

// The order is checked along with the names: 4 font properties, 3 of the label and 4 for resizing,
// 11 in all.
TEST(Label, ThePropertyListIsFontLabelAndResizeProperties) {
  LabelDesk desk;
  AM_View_Label* label = desk.add({10, 10, 100, 14});
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < label->propertyCount(); ++i)
    names.push_back(label->propertyAt(i)->name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"FontSize", "FontVOffset", "FontAlignment", "FontVAlignment",
                                      "clickThrough", "text truncation", "user edit",
                                      "Resize Type H", "Resize Type V", "Weight H", "Weight V"}));
  // An index one past the end is answered with null, so a caller may also walk the list until
  // null.
  EXPECT_EQ(label->propertyAt(label->propertyCount()), nullptr);
}

// --- captions and cloning -----------------------------------------------------------------------

TEST(Label, CaptionLabelsAreRealLabelsThatCloneWithTheirOwner) {
  LabelDesk desk;
  desk.viewMan->setDesignEnabled(true);
  auto* knob = new input_test::Recorder(desk.viewMan.get(), {40, 40, 48, 48});
  // The control is made with new and not through a registered type, so it is given its creator by
  // hand.
  knob->setCreator(&input_test::makeRecorder);
  knob->setName("Cut");
  desk.viewMan->getRootView()->addChild(knob, AM_ViewControl::kAllLayers, false);
  knob->setVisible(true, AM_ViewControl::kAllLayers, false);
  knob->createCaptionLabel(0x1700);
  // The cast shows that the caption made by the knob is a real label and not just some control in
  // its place.
  auto* caption = dynamic_cast<AM_View_Label*>(knob->firstChildControl());
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->isParentLabel());
  // Until a caption text is set, the caption shows the owner's name.
  EXPECT_STREQ(caption->getText(), "Cut");
  knob->setCaptionText("Cutoff");
  EXPECT_STREQ(knob->getCaptionText(), "Cutoff");
  EXPECT_NE(describe(caption).find("name='parentLabel' id='0' value='yes'"), std::string::npos);
  // Changed after the caption was made, so a copy that merely created a fresh caption would not
  // have this size.
  caption->fontPart().setFontSize(12);

  AM_ViewControl* copy = knob->clone(false, nullptr, 60, 0);
  ASSERT_NE(copy, nullptr);
  auto* copied = dynamic_cast<AM_View_Label*>(copy->firstChildControl());
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->isParentLabel());
  EXPECT_STREQ(copied->getText(), "Cutoff");
  EXPECT_EQ(copied->fontPart().getFontSize(), 12.0f);
  // Asks the copy itself as well: it must know the cloned label as its caption, not just have it
  // as a child.
  EXPECT_STREQ(copy->getCaptionText(), "Cutoff");
}

}  // namespace

namespace {

// The page's labels are found by name on the desk. "Message" repeats the text given to
// createFallbackPane, and the last label is smaller than the others, 12 against 20.
TEST(Label, TheMessagePageSetsItsTextsAndSizesThroughRealLabels) {
  LabelDesk desk;
  ASSERT_TRUE(desk.viewMan->createFallbackPane("Installation Issue: No GUI resources", true));
  struct Case {
    const char* name;
    const char* text;
    float size;
  };
  const Case cases[] = {
      {"Message", "Installation Issue: No GUI resources", 20},
      {"Message2", "click link below to open FAQ in web browser", 20},
      {"Message3", "LabelDesk", 20},
      {"Message4",
       "If the link does not open, please contact Qorv support and tell us what happened.", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Null both when no control has the name and when it is not a real label; the check below
    // catches either.
    auto* label = dynamic_cast<AM_View_Label*>(desk.find(c.name));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getText(), c.text);
    EXPECT_EQ(label->fontPart().getFontSize(), c.size);
  }
}

}  // namespace

namespace {

TEST(Label, AQueuedMessageBoxShowsItsTextsOnRealLabels) {
  LabelDesk desk;
  desk.viewMan->receiveCom("COM_WARNING_DIALOG", "The sound set could not be read.");
  // The box is looked for only after this tick, since receiving the command just queues it.
  desk.viewMan->onTimer();
  struct Case {
    const char* name;
    const char* text;
  };
  // Only the message text comes from the sender; the headline "Warning" and the button text "OK"
  // are supplied by the box.
  for (const Case& c :
       {Case{"ModalMessageMessageLabel", "The sound set could not be read."},
        Case{"ModalMessageHeadlineLabel", "Warning"}, Case{"ModalMessageConfirmLabel", "OK"}}) {
    SCOPED_TRACE(c.name);
    auto* label = dynamic_cast<AM_View_Label*>(desk.find(c.name));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getText(), c.text);
  }
}

}  // namespace

}  // namespace
}  // namespace label_test_cpp
