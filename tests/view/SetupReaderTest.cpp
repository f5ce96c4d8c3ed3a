// The reader of GUI description texts: single lines and what they leave in the tree and the log.
#include <gtest/gtest.h>

#include <functional>

#include "AM_Colour.h"
#include "EditorBench.h"
#include "LogCapture.h"

namespace setup_reader_test_cpp {
namespace {

using view_test::Editor;
using view_test::StandInControl;

namespace {

// One row is a text for the reader plus what it should leave behind. An empty piece or a null
// check skips that comparison, so a row states only what it is about.
struct ReaderCase {
  const char* what;
  std::string text;
  std::string inDump;     // a line piece the tree dump must show ("" for none)
  std::string notInDump;  // a piece it must not show ("" for none)
  std::string logLine;    // a piece the log must show ("" for none)
  // Runs last, on the editor that read the text. An ASSERT_ in it returns from the lambda only, so
  // the remaining rows still run.
  std::function<void(Editor&)> check;
};

}  // namespace

TEST(SetupReader, LinesLeaveTheirControlsAndLogLines) {
  // Shared by two rows. The newline at its end lets the second of them append a PROPERTY line as a
  // line of its own.
  const std::string knobK1 =
      "CONTROL type='Knob' name='K1' bounds='10.00 20.00 48.00 48.00' parent='root' "
      "layerMask='ffffffff'\n";
  // Pieces are searched anywhere in the dump, so leading blanks in one demand at least that much
  // indentation: a piece with four blanks does not match a control printed with only two.
  const std::vector<ReaderCase> cases = {
      {"a knob under the root view", knobK1,
       "    'Knob' 'K1' 10.00 20.00 48.00 48.00 mask=ffffffff visible=1", "", "", nullptr},
      {"a right edge at 48.5", "CONTROL type='Knob' name='K2' bounds='0.5 0 48 48' parent='root'",
       "'Knob' 'K2' 0.50 0.00 48.00 48.00", "", "Crazy Bounds - K2", [](Editor&) {}},
      {"unquoted bounds: only the first number is the value",
       "CONTROL type='Knob' name='K3' bounds=10 20 48 48 parent='root'",
       "    'Knob' 'K3' 10.00 0.00 0.00 0.00", "", "", nullptr},
      {"'=' inside quotes is a blank", "CONTROL type='Knob' name='a=b' parent='root'",
       "'Knob' 'a b' ", "", "", nullptr},
      {"a comment starts inside quotes",
       "CONTROL type='Knob' name='a//b' parent='root' layerMask='1'",
       "  'Knob' 'a' 0.00 0.00 48.00 48.00 mask=1", "",
       "CONSISTENCY ERROR: Control a wants parent (null), but couldn't find it", nullptr},
      {"name='' shifts the attribute", knobK1 + "PROPERTY control='K1' name='' id='0' value='v'",
       "", "", "",
       [](Editor& e) {
         // The empty name is lost and the word after it is taken in its place, so the control
         // receives a property called "id".
         auto* k = dynamic_cast<StandInControl*>(e.find("K1"));
         ASSERT_NE(k, nullptr);
         EXPECT_EQ(k->extraNames, std::vector<std::string>{"id"});
       }},
      {"a block comment over three lines with non-ASCII text; reading resumes after it",
       "/* CONTROL type='Knob' name='X1' parent='root'\nCONTROL type='Knob' name='X2' "
       "parent='root' \xc3\xbc\xc3\x9f\xe2\x82\xac\n*/ CONTROL type='Knob' name='X3' "
       "parent='root'\nCONTROL type='Knob' name='X4' parent='root'",
       "'Knob' 'X4'", "'X1'", "",
       [](Editor& e) {
         // X2 stands on the middle line of the comment. X3 follows the closing mark on the same
         // line, so finding it shows that reading resumes there and not at the next line.
         EXPECT_EQ(e.find("X2"), nullptr);
         EXPECT_NE(e.find("X3"), nullptr);
       }},
      {"a lower-case keyword is not one", "control type='Knob' name='K5' parent='root'", "", "'K5'",
       "", nullptr},
      {"a line starting with a number or a comment is skipped",
       "1 CONTROL type='Knob' name='K6' parent='root'\n// CONTROL type='Knob' name='K7'", "",
       "'Knob'", "", nullptr},
      {"a built-in colour changed in place", "COLOUR name='red' rgba='ff000080'", "", "", "",
       [](Editor& e) {
         AM_Colour* red = e.viewMan->findColour("red");
         ASSERT_NE(red, nullptr);
         // The last two digits are the alpha: hex 80 is 128, and 128 / 255 is about 0.502,
         // compared with a tolerance because it is a float.
         EXPECT_NEAR(red->alpha(), 128.0f / 255.0f, 1e-6f);
         // The packed form keeps the order of the text, red in the highest byte and alpha in the
         // lowest.
         EXPECT_EQ(red->rgba32(), 0xff000080u);
       }},
      {"a theme nobody declared", "THEME name='nope'", "", "",
       "Script doesn't exist, can't load Theme", nullptr},
      {"a parent nobody has", "CONTROL type='Label' name='L' parent='nowhere'",
       "  'Label' 'L' 0.00 0.00 64.00 12.00", "",
       "CONSISTENCY ERROR: Control L wants parent nowhere, but couldn't find it", nullptr},
      {"a property before its control changes nothing",
       "PROPERTY control='Late' name='Caption' id='0' value='early'\n"
       "CONTROL type='Knob' name='Late' parent='root'",
       "'Knob' 'Late'", "", "",
       [](Editor& e) {
         auto* late = dynamic_cast<StandInControl*>(e.find("Late"));
         ASSERT_NE(late, nullptr);
         // The early value is not kept for a control that is made later; the caption stays empty.
         EXPECT_STREQ(late->mCaption, "");
       }},
      {"an unknown type", "CONTROL type='Knobb' name='K8' parent='root'", "", "'K8'",
       "WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: Knobb", nullptr},
      {"a DEFAULT without its value", "DEFAULT type='Knob' property='Fine' id='0'", "", "",
       "value NULL", nullptr},
      {"transparent black is a real colour", "COLOUR name='clear' rgba='00000000'", "", "", "",
       [](Editor& e) {
         AM_Colour* clear = e.viewMan->findColour("clear");
         // Black with zero alpha packs to 0, so only the null pointer tells an absent colour from
         // this one.
         ASSERT_NE(clear, nullptr);
         EXPECT_EQ(clear->rgba32(), 0u);
       }},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the editor, so it is already there when the editor is built and is destroyed
    // after it. Each row gets a new pair, which keeps controls, changed colours and log lines out
    // of the next row.
    trx_test::LogCapture log;
    Editor editor;
    editor.parse(c.text);
    const std::string dump = editor.dump();
    if (!c.inDump.empty()) {
      EXPECT_NE(dump.find(c.inDump), std::string::npos) << dump;
    }
    // The guard is needed: an empty string is found at position 0 of every text, so a row without
    // a piece would fail here.
    if (!c.notInDump.empty()) {
      EXPECT_EQ(dump.find(c.notInDump), std::string::npos) << dump;
    }
    if (!c.logLine.empty()) {
      EXPECT_TRUE(log.contains(c.logLine)) << log.text();
    }
    // An empty std::function throws when called, hence the test for rows that pass nullptr.
    if (c.check) c.check(editor);
  }
}

TEST(SetupReader, CursorsFindControlsInOrderAndParentsAlongTheWay) {
  // A PROPERTY line finds the last control, then the nearest container's subtree, then the
  // whole tree: two panes each with a child "Same" read in order bind each property to the
  // "Same" of the pane before it.
  Editor editor;
  // The order of the lines is what is tested. Each "Same" is followed by "Other", so the last
  // control read is never the one the PROPERTY line names and the search has to go on to the pane.
  editor.parse(
      "CONTROL type='Pane' name='A' bounds='0 0 100 100' parent='root'\n"
      "CONTROL type='Knob' name='Same' bounds='1 1 10 10' parent='A'\n"
      "CONTROL type='Knob' name='Other' bounds='30 1 10 10' parent='A'\n"
      "PROPERTY control='Same' name='Caption' id='0' value='inA'\n"
      "CONTROL type='Pane' name='B' bounds='200 0 100 100' parent='root'\n"
      "CONTROL type='Knob' name='Same' bounds='1 1 10 10' parent='B'\n"
      "CONTROL type='Knob' name='Other' bounds='30 1 10 10' parent='B'\n"
      "PROPERTY control='Same' name='Caption' id='0' value='inB'\n");
  auto* paneB = editor.find("B");
  ASSERT_NE(paneB, nullptr);
  // A search over the whole tree meets pane A's child first.
  auto* sameA = dynamic_cast<StandInControl*>(editor.find("Same"));
  // Starting at B's first child keeps A's control of the same name out of reach.
  auto* sameB = dynamic_cast<StandInControl*>(
      AM_ViewControl::findControlByName(paneB->firstChildControl(), "Same"));
  ASSERT_NE(sameA, nullptr);
  ASSERT_NE(sameB, nullptr);
  ASSERT_NE(sameA, sameB);
  EXPECT_STREQ(sameA->mCaption, "inA");
  EXPECT_STREQ(sameB->mCaption, "inB");
  // Relative bounds became absolute.
  EXPECT_EQ(sameB->bounds().x, 201.0f);
}

TEST(SetupReader, ReadOnlyTextsMarkWhatTheyMakeImmutable) {
  Editor editor;
  // Without the second argument the text counts as read-only; the next call passes true and gets
  // the opposite marks in the same editor.
  editor.parse("CONTROL type='Knob' name='Ro' parent='root'\nCOLOUR name='ro' rgba='ff'");
  editor.parse("CONTROL type='Knob' name='Rw' parent='root'\nCOLOUR name='rw' rgba='ff'", true);
  AM_ViewControl* ro = editor.find("Ro");
  AM_ViewControl* rw = editor.find("Rw");
  ASSERT_NE(ro, nullptr);
  ASSERT_NE(rw, nullptr);
  EXPECT_FALSE(ro->isMutable());
  EXPECT_FALSE(ro->getFlags() & AM_ViewControl::kFlagEditable);
  EXPECT_TRUE(rw->isMutable());
  EXPECT_TRUE(rw->getFlags() & AM_ViewControl::kFlagEditable);
  EXPECT_FALSE(editor.viewMan->findColour("ro")->includeInSetup());
  EXPECT_TRUE(editor.viewMan->findColour("rw")->includeInSetup());
}

TEST(SetupReader, ViewPropertiesAndDotLines) {
  // V_PROPERTY sets the instance counter; a line starting with "." reaches every hosted object
  // as message 189 and is otherwise skipped.
  struct Listener : AM_Object {
    // Starts at -1 so that a message that never came differs from any real count.
    std::int32_t tokens = -1;
    void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
      if (code == 189) tokens = argument;
      // Passes every message on, 189 included, so the base class still handles it.
      AM_Object::receive(sender, code, argument, data);
    }
  } listener;
  Editor editor;
  // Must come before the parse, since the message is sent while the line is read.
  listener.setHost(editor.viewMan->objectHost());
  editor.parse(
      ".tool a b c\nV_PROPERTY name='ObjectInstance' id='0' value='700'\n"
      "CONTROL type='Knob' parent='root'");
  // The word with the dot counts too: ".tool", "a", "b" and "c" make 4.
  EXPECT_EQ(listener.tokens, 4);
  // The control has no name and is given one from the counter, which the V_PROPERTY line before it
  // had set to 700.
  EXPECT_NE(editor.find("Control 700"), nullptr) << editor.dump();
  // The editor is declared after the listener and so is destroyed first. Leaving the host here
  // ends the link while the host still exists.
  listener.setHost(nullptr);
}

}  // namespace
}  // namespace setup_reader_test_cpp
