// The editor's own text input without a window: the edit field over a control, the "Enter Text"
// box, the "Save Preset" form and the modal object, through the view manager's events as the
// window delivers them (presses in window pixels, keys as keysyms with their typed text).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_AGG_TextField.h"
#include "AM_AGG_TextForm.h"
#include "AM_AGG_ViewMan.h"
#include "AM_EditorControlTypes.h"
#include "AM_ViewMessages.h"
#include "AM_View_IModalMessageBox.h"
#include "EditorBench.h"

namespace text_input_test_cpp {
namespace {

namespace {

using Field = AM_AGG_TextField;

// A control that asks for text into its own buffer and records the ends of its inputs.
class Owner : public AM_ViewControl {
 public:
  Owner(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds) {}
  const char* getTypeName() const override { return "TextOwner"; }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    // The argument tells how the input ended (1 kept, 0 cancelled) and data is the pointer given
    // when it was requested. The message stops here; all other codes go on to the base class.
    if (code == AM_ViewMessage::kTextInputFinished) {
      ends.push_back(argument);
      values.push_back(data);
      return;
    }
    AM_ViewControl::receive(sender, code, argument, data);
  }
  // The requests in these tests pass at most 64 as the limit, the size of this array, so a kept
  // text with its terminator fits.
  char buffer[64] = "old";
  std::vector<std::int32_t> ends;
  std::vector<void*> values;
};

// The view manager with a clipboard of its own (the X one is the window's).
class ClipViewMan : public AM_AGG_ViewMan {
 public:
  using AM_AGG_ViewMan::AM_AGG_ViewMan;
  bool copyToClipboard(const char* text) override {
    clipboard = text;
    return true;
  }
  // An empty clipboard returns false, so a caller can tell "nothing to paste" from a paste.
  bool pasteFromClipboard(std::string& out) override {
    out = clipboard;
    return !out.empty();
  }
  std::string clipboard;
};

// A preset list that records what it is asked to save.
class SavingList : public view_test::TestPresetList {
 public:
  using TestPresetList::TestPresetList;
  bool savePreset(const std::string& name) override {
    saved.push_back(name);
    return true;
  }
  std::vector<std::string> saved;
};

// The index sits in a base class of its own because bases are constructed in the order listed. As
// a member of Desk it would be initialised after EditorBench, and its -1 would overwrite whatever
// the build callback had stored during the bench's construction.
struct MetaIndex {
  std::int32_t metaA = -1;
};

// The bench of 600 x 500 with the clipboard view manager (no window), the preset meta texts of
// "PCore" and an owner control of 120 x 24 at (100, 100).
struct Desk : MetaIndex,
              trx_test::EditorBench<ClipViewMan, view_test::TestInterface, trx_test::NoScreen> {
  Owner* owner = nullptr;

  Desk()
      : EditorBench({.width = 600,
                     .height = 500,
                     .product = "TestSynth",
                     .module = "PCore",
                     .build = [this](view_test::TestProvider& p, std::int32_t core) {
                       // Only the first index is kept. The tests reach "MetaD" as metaA + 1 and
                       // "MetaU" as metaA + 2, so these three must be added one after another in
                       // this order.
                       metaA = p.addParameter(core, "MetaA", "author", k_chunkText, 0, 128, 0);
                       p.addParameter(core, "MetaD", "description", k_chunkText, 0, 256, 0);
                       p.addParameter(core, "MetaU", "usage", k_chunkText, 0, 256, 0);
                     }}) {
    owner = new Owner(viewMan.get(), AM_Rect{100, 100, 120, 24});
    viewMan->getRootView()->addChild(owner, AM_ViewControl::kAllLayers, false);
    owner->setVisible(true, AM_ViewControl::kAllLayers, false);
    owner->setFlags(owner->getFlags() & ~AM_ViewControl::kFlagEditable);
    // There is no window to size the context, so it gets the bench's 600 x 500 here; pixel() reads
    // from its buffer.
    viewMan->windowContext().setBounds(AM_Rect{0, 0, 600, 500});
  }
  // Bytes blue, green, red, alpha of a window pixel after the dirty regions were drawn.
  std::uint32_t pixel(std::int32_t x, std::int32_t y) {
    // Drawing comes first, since a change to the views shows in the buffer only once its dirty
    // region has been drawn.
    viewMan->drawDirty(nullptr);
    const AM_AGG_Context& c = viewMan->windowContext();
    // The stride counts pixels, not bytes, hence the one factor of 4 at the end. With a stride of
    // 600, pixel (210, 112) starts at byte (112 * 600 + 210) * 4 = 269640.
    const std::uint8_t* p =
        c.buffer() + (std::size_t(y) * std::size_t(c.stride()) + std::size_t(x)) * 4;
    // Blue lands in the lowest byte and alpha in the highest, so opaque white reads as 0xFFFFFFFF.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
  }
  void key(std::uint32_t keysym, const char* typed = "", std::int32_t modifiers = 0) {
    viewMan->editorTextKey(keysym, typed, modifiers);
  }
  void click(float x, float y) {
    viewMan->editorMouseDown(x, y, 0);
    viewMan->editorMouseUp(x, y);
  }
  std::string fieldText() {
    AM_AGG_TextForm* form = viewMan->textForm();
    return form ? form->field(0).text() : "<none>";
  }
};

TEST(AggTextInput, EditFieldEndsKeepingOrCancelling) {
  struct Case {
    const char* name;
    void (*end)(Desk&);
    const char* buffer;
    std::int32_t committed;
  };
  // Each row ends the same typed text "Neü" in a different way. Keeping writes it to the buffer
  // and reports 1; cancelling leaves "old" and reports 0.
  const Case cases[] = {
      {"Return keeps", [](Desk& d) { d.key(Field::kKeyReturn); }, "Neü", 1},
      {"Escape cancels", [](Desk& d) { d.key(Field::kKeyEscape); }, "old", 0},
      {"a press elsewhere keeps", [](Desk& d) { d.click(400, 400); }, "Neü", 1},
      {"commitTextInput keeps", [](Desk& d) { d.viewMan->commitTextInput(); }, "Neü", 1},
      {"cancelTextInput cancels", [](Desk& d) { d.viewMan->cancelTextInput(); }, "old", 0},
      {"a host's key code 27 cancels", [](Desk& d) { d.viewMan->editorKeyEvent(27, 0); }, "old", 0},
  };
  for (const Case& c : cases) {
    // A fresh desk for each case, so the owner's records start empty and exactly one end can be
    // expected.
    Desk d;
    // Only the address matters: it must come back unchanged with the finish message.
    int value = 0;
    ASSERT_TRUE(d.viewMan->requestTextInput(d.owner, d.owner->buffer, 64, &value)) << c.name;
    // The field lies over the owner, all of its text selected: typing replaces it.
    ASSERT_NE(d.viewMan->textForm(), nullptr);
    // The owner covers y 100 to 124. The field starts one pixel lower and is 21 high, so it ends
    // at 122, inside the owner.
    EXPECT_EQ(d.viewMan->textForm()->bounds().y, 101.0f);
    EXPECT_EQ(d.viewMan->textForm()->bounds().height, 21.0f);
    EXPECT_TRUE(d.viewMan->isModalState());
    d.key('N', "N", Field::kShift);
    d.key('e', "e");
    // The keysym 0xfc is the Latin-1 code of "ü", while the typed text carries its two UTF-8
    // bytes.
    d.key(0xfc, "ü");
    EXPECT_STREQ(d.owner->buffer, "old") << c.name << ": nothing is written before the end";
    c.end(d);
    EXPECT_STREQ(d.owner->buffer, c.buffer) << c.name;
    // Stops the case here if no end was recorded, as the next checks read element 0; a second
    // message for the same input fails too.
    ASSERT_EQ(d.owner->ends.size(), 1u) << c.name;
    EXPECT_EQ(d.owner->ends[0], c.committed) << c.name;
    EXPECT_EQ(d.owner->values[0], &value) << c.name;
    EXPECT_EQ(d.viewMan->textForm(), nullptr) << c.name;
    EXPECT_FALSE(d.viewMan->isModalState()) << c.name;
  }
}

TEST(AggTextInput, TheFieldIsDrawnOverItsOwnerUntilItEnds) {
  Desk d;
  // The owner spans x 100 to 220, so x = 210 is near its right edge, clear of the short text
  // "old"; x = 300 below lies 80 pixels outside it.
  const std::uint32_t before = d.pixel(210, 112);
  // If this pixel were white already, the check for the field's white would prove nothing.
  ASSERT_NE(before, 0xFFFFFFFFu);
  ASSERT_TRUE(d.viewMan->requestTextInput(d.owner, d.owner->buffer, 64, nullptr));
  EXPECT_EQ(d.pixel(210, 112), 0xFFFFFFFFu);  // the field's white, right of its text
  EXPECT_EQ(d.pixel(300, 112), before);       // beside the owner nothing changed
  d.key(Field::kKeyEscape);
  // Passes only if ending the input also marks the covered area dirty, because pixel() redraws
  // nothing else.
  EXPECT_EQ(d.pixel(210, 112), before);
}

TEST(AggTextInput, EditingKeysWorkOnWholeCharacters) {
  struct Step {
    std::uint32_t keysym;
    const char* typed;
    std::int32_t modifiers;
  };
  struct Case {
    const char* name;
    const char* start;
    std::vector<Step> steps;
    const char* text;
  };
  const std::int32_t shift = Field::kShift, control = Field::kControl;
  // The whole text is selected at the start, so most cases first press a key that collapses the
  // selection. In the cut case Home and Shift+Right select "a", Control+X leaves "bc", and End
  // with Control+V gives "bca". In the last case \x01 is a control character, \xff never occurs in
  // UTF-8 and \xc3 is a lead byte without its second byte, so only "x" stays.
  const Case cases[] = {
      {"Backspace takes the character before the caret",
       "aéb",
       {{Field::kKeyEnd, "", 0}, {Field::kKeyLeft, "", 0}, {Field::kKeyBackSpace, "", 0}},
       "ab"},
      {"Delete takes the character after it",
       "aé€b",
       {{Field::kKeyHome, "", 0}, {Field::kKeyRight, "", 0}, {Field::kKeyDelete, "", 0}},
       "a€b"},
      {"Right collapses the first selection to its end",
       "abc",
       {{Field::kKeyRight, "", 0}, {'x', "x", 0}},
       "abcx"},
      {"Shift+Left selects back over a four-byte character",
       "a😀",
       {{Field::kKeyEnd, "", 0}, {Field::kKeyLeft, "", shift}, {'z', "z", 0}},
       "az"},
      {"Control+A selects all again",
       "abc",
       {{Field::kKeyEnd, "", 0}, {'a', "a", control}, {'q', "q", 0}},
       "q"},
      {"cut and paste move the selection",
       "abc",
       {{Field::kKeyHome, "", 0},
        {Field::kKeyRight, "", shift},
        {'x', "", control},
        {Field::kKeyEnd, "", 0},
        {'v', "", control}},
       "bca"},
      {"copy keeps the text",
       "ab",
       {{'c', "", control}, {Field::kKeyEnd, "", 0}, {'v', "", control}},
       "abab"},
      {"typed control characters and invalid bytes go", "", {{'x', "\x01x\xff\xc3", 0}}, "x"},
  };
  for (const Case& c : cases) {
    Desk d;
    // The text must be in the buffer before the request, because the field starts from what it
    // finds there.
    std::strcpy(d.owner->buffer, c.start);
    ASSERT_TRUE(d.viewMan->requestTextInput(d.owner, d.owner->buffer, 64, nullptr));
    for (const Step& s : c.steps) d.key(s.keysym, s.typed, s.modifiers);
    EXPECT_EQ(d.fieldText(), c.text) << c.name;
    // Return then writes the edited text back, so the result is checked in the field and in the
    // owner's bytes.
    d.key(Field::kKeyReturn);
    EXPECT_STREQ(d.owner->buffer, c.text) << c.name;
  }
}

TEST(AggTextInput, TheFieldStopsAtTheOwnersLimitOnACharacterBoundary) {
  // A limit of 8 bytes leaves 7 for text: "abcde" and one "é" fit, the next "é" does not.
  Desk d;
  d.owner->buffer[0] = 0;
  ASSERT_TRUE(d.viewMan->requestTextInput(d.owner, d.owner->buffer, 8, nullptr));
  // "abcde" is 5 bytes and "é" is 2, which makes 7. The second "é" would need 9 and is dropped
  // whole rather than halved.
  d.viewMan->typeText("abcdeéé");
  EXPECT_EQ(d.fieldText(), "abcdeé");
  // A megabyte pasted over all of it: the first 7 bytes, cut before a split character.
  std::string big;
  while (big.size() < (1u << 20)) big += "xé\r\n";
  d.viewMan->clipboard = "ab" + big;
  d.key('a', "", Field::kControl);
  d.key('v', "", Field::kControl);
  // The limit applies to the raw clipboard bytes: "a", "b", "x", two for "é", then "\r" and "\n"
  // make 7. The line breaks then go, as this field has a single line. Removing them before the cut
  // would have left room for another "x".
  EXPECT_EQ(d.fieldText(), "abxé");
  d.key(Field::kKeyReturn);
  EXPECT_STREQ(d.owner->buffer, "abxé");
}

TEST(AggTextInput, EnterTextBoxShowsDotsForAnEmptyBufferAndKeepsLineBreaks) {
  Desk d;
  d.owner->buffer[0] = 0;
  // The last argument chooses a multi-line box; false gives one line. The dots are only shown: the
  // cancel below must leave the buffer empty.
  ASSERT_TRUE(d.viewMan->beginTextInput(d.owner, d.owner->buffer, 64, nullptr, false));
  EXPECT_EQ(d.fieldText(), "...");
  // One input at a time.
  EXPECT_FALSE(d.viewMan->beginTextInput(d.owner, d.owner->buffer, 64, nullptr, true));
  EXPECT_FALSE(d.viewMan->requestTextInput(d.owner, d.owner->buffer, 64, nullptr));
  // The box is modal: a press outside it changes nothing.
  d.click(590, 490);
  ASSERT_NE(d.viewMan->textForm(), nullptr);
  d.viewMan->typeText("typed");
  const AM_Rect cancel = d.viewMan->textForm()->cancelButton();
  d.click(cancel.x + 5, cancel.y + 5);
  EXPECT_STREQ(d.owner->buffer, "");
  // A single entry also shows that the two refused requests above sent the owner no finish
  // message.
  ASSERT_EQ(d.owner->ends, std::vector<std::int32_t>{0});

  // Two lines round trip; "\r\n" of a paste becomes one "\n"; OK keeps.
  std::strcpy(d.owner->buffer, "one\ntwo");
  ASSERT_TRUE(d.viewMan->beginTextInput(d.owner, d.owner->buffer, 64, nullptr, true));
  EXPECT_EQ(d.fieldText(), "one\ntwo");
  // Control+End goes to the end of the whole text and drops the selection; otherwise the Return
  // below would replace both lines.
  d.key(Field::kKeyEnd, "", Field::kControl);
  d.key(Field::kKeyReturn);  // a new line in a multi-line box
  // Holds both "\r\n" and a lone "\r"; each must come out as one "\n".
  d.viewMan->clipboard = "three\r\nfour\rfive";
  d.key('v', "", Field::kControl);
  const AM_Rect ok = d.viewMan->textForm()->okButton();
  d.click(ok.x + 5, ok.y + 5);
  EXPECT_STREQ(d.owner->buffer, "one\ntwo\nthree\nfour\nfive");
  EXPECT_EQ(d.owner->ends, (std::vector<std::int32_t>{0, 1}));
}

TEST(AggTextInput, AnOwnerThatLeavesDuringItsInputHearsNothing) {
  Desk d;
  ASSERT_TRUE(d.viewMan->requestTextInput(d.owner, d.owner->buffer, 64, nullptr));
  d.viewMan->deleteSubtree(d.owner);
  // The owner was deleted with its subtree, so the desk must not keep the dangling pointer.
  d.owner = nullptr;
  // The checks follow a timer tick, so the input has until then to notice that its owner is gone.
  d.viewMan->onTimer();
  EXPECT_EQ(d.viewMan->textForm(), nullptr);
  EXPECT_FALSE(d.viewMan->isModalState());
  // A new input can start.
  Owner* other = new Owner(d.viewMan.get(), AM_Rect{10, 10, 50, 20});
  d.viewMan->getRootView()->addChild(other, AM_ViewControl::kAllLayers, false);
  EXPECT_TRUE(d.viewMan->requestTextInput(other, other->buffer, 64, nullptr));
  d.key(Field::kKeyReturn);
  // Return without any typing still counts as kept.
  EXPECT_EQ(other->ends, std::vector<std::int32_t>{1});
}

TEST(AggTextInput, SavePresetWritesTheMetaTextsAndSavesANamedPreset) {
  struct Case {
    const char* name;
    const char* author;
    std::int32_t nameLength;
    const char* metaA;
    std::vector<std::string> saved;
    const char* box;
  };
  // Blanks around the author are trimmed, and "[no Author]" is stored as an empty text. A blank
  // name saves no preset, yet the meta texts are still written. With 8 bytes of room, "Pad üb" is
  // 4 + 2 + 1 = 7 and fits exactly; "Pad ü€" would need 9, so the three-byte "€" is dropped whole.
  const Case cases[] = {
      {"Bright Pad", "  Ann Example ", 64, "Ann Example", {"Bright Pad"}, nullptr},
      {"Bright Pad", "[no Author]", 64, "", {"Bright Pad"}, nullptr},
      {"Bright Pad", "   ", 64, "", {"Bright Pad"}, nullptr},
      {"   ", "Ann", 64, "Ann", {}, nullptr},
      {"", "Ann", 64, "Ann", {}, nullptr},
      // 8 bytes of name room leave 7: "Pad", a blank and "ü" (two bytes) fit, "b" does not.
      {"Pad übung", "Ann", 8, "Ann", {"Pad üb"}, "Preset name shortened to 'Pad üb'."},
      {"Pad ü€", "Ann", 8, "Ann", {"Pad ü"}, "Preset name shortened to 'Pad ü'."},
  };
  for (const Case& c : cases) {
    view_test::TestPresetLists lists;
    // The factory must be set before createPresetList() runs below, or the cast to SavingList
    // would give null.
    view_test::TestPresetLists::manager().setListFactory(
        [](AM_Presets::EditorServices& editor, const std::string&, const std::string& name,
           const std::string&, int kind) {
          return std::unique_ptr<PresetListController>(new SavingList(editor, name, kind));
        });
    Desk d;
    auto* list = dynamic_cast<SavingList*>(d.viewInterface.createPresetList("Presets", "", 0, 0));
    ASSERT_NE(list, nullptr);
    d.viewMan->openSavePresetDialog("Presets", "Init", c.nameLength);
    // The form is gone once OK is pressed, so this pointer must not be used after the click below.
    AM_AGG_TextForm* form = d.viewMan->savePresetForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->field(0).text(), "Init");
    EXPECT_TRUE(d.viewMan->isModalState());
    // The fields are, in order, name, author, description and usage.
    form->field(0).setText(c.name);
    form->field(1).setText(c.author);
    form->field(2).setText("warm\nwide");
    d.key(Field::kKeyTab);
    EXPECT_EQ(form->focus(), 1);
    const AM_Rect ok = form->okButton();
    d.click(ok.x + 5, ok.y + 5);
    EXPECT_EQ(d.viewMan->savePresetForm(), nullptr) << c.name;
    EXPECT_FALSE(d.viewMan->isModalState()) << c.name;
    EXPECT_STREQ(static_cast<const char*>(d.viewInterface.getParameterValuePointer(d.metaA)),
                 c.metaA)
        << c.name << " / " << c.author;
    EXPECT_STREQ(static_cast<const char*>(d.viewInterface.getParameterValuePointer(d.metaA + 1)),
                 "warm\nwide");
    EXPECT_EQ(list->saved, c.saved) << c.name;
    // A non-null box stands for a shortened name, which must queue exactly one message; the check
    // is on the count, not on the wording.
    if (c.box) {
      ASSERT_EQ(d.viewMan->queuedMessageBoxCount(), 1) << c.name;
    } else {
      EXPECT_EQ(d.viewMan->queuedMessageBoxCount(), 0) << c.name;
    }
  }
}

TEST(AggTextInput, SavePresetOffersTheStoredMetaTextsAndCancelSavesNothing) {
  view_test::TestPresetLists lists;
  Desk d;
  d.viewInterface.setStringParameter(d.viewInterface.getParameterInfo(d.metaA, false), "Bo");
  // metaA + 2 is the usage text. The description is left unset, so field 2 below must come up
  // empty.
  d.viewInterface.setStringParameter(d.viewInterface.getParameterInfo(d.metaA + 2, false),
                                     "play low");
  d.viewMan->openSavePresetDialog("Presets", "", 64);
  AM_AGG_TextForm* form = d.viewMan->savePresetForm();
  ASSERT_NE(form, nullptr);
  // An empty preset name is offered as "untitled".
  EXPECT_EQ(form->field(0).text(), "untitled");
  EXPECT_EQ(form->field(1).text(), "Bo");
  EXPECT_EQ(form->field(2).text(), "");
  EXPECT_EQ(form->field(3).text(), "play low");
  d.viewMan->typeText("Changed");
  d.key(Field::kKeyEscape);
  EXPECT_EQ(d.viewMan->savePresetForm(), nullptr);
  EXPECT_STREQ(static_cast<const char*>(d.viewInterface.getParameterValuePointer(d.metaA)), "Bo");
}

// An object the editor keeps while it is modal.
class Counted : public AM_Object {
 public:
  // Holds a reference to the caller's counter, which must outlive the object because the
  // destructor writes to it.
  explicit Counted(int& alive) : mAlive(alive) { ++mAlive; }
  ~Counted() override { --mAlive; }
  void receive(AM_Object*, std::int32_t, std::int32_t, void*) override {}
  const char* getName() const override { return "Counted"; }

 private:
  int& mAlive;
};

TEST(AggTextInput, ModalObjectsReplaceEachOtherAndGoWithTheRelease) {
  Desk d;
  int alive = 0;
  d.viewMan->setModalObject(std::make_unique<Counted>(alive));
  EXPECT_TRUE(d.viewMan->isModalState());
  d.viewMan->setModalObject(std::make_unique<Counted>(alive));
  // Two were created and one is alive, so setting the second object destroyed the first.
  EXPECT_EQ(alive, 1);
  // The open box goes with the release, its input cancelled.
  ASSERT_TRUE(d.viewMan->beginTextInput(d.owner, d.owner->buffer, 64, nullptr, false));
  d.viewMan->releaseModalObject();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(d.viewMan->textForm(), nullptr);
  EXPECT_EQ(d.owner->ends, std::vector<std::int32_t>{0});
  EXPECT_FALSE(d.viewMan->isModalState());
}

}  // namespace

}  // namespace
}  // namespace text_input_test_cpp
