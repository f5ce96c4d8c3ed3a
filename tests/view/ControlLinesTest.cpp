// The control lines of the GUI description: what a control writes reads back the same.
#include <gtest/gtest.h>

#include "AM_Colour.h"
#include "EditorBench.h"
#include "LogCapture.h"

namespace control_lines_test_cpp {
namespace {

using view_test::Editor;
using view_test::StandInControl;

namespace {

// The description of the root view's subtree: all CONTROL lines, then the properties pass.
std::string written(Editor& e) {
  // The walk starts at the root view's first child, so the root itself gets no line, and a root
  // without children gives an empty string. The reader finds parent='root' in the root view that
  // each new editor already has.
  std::string out;
  AM_ViewControl* first = e.rootView()->firstChildControl();
  if (first) {
    // Two walks over the same controls, in this order: the first writes the CONTROL lines, the
    // second appends the lines that may name another control, such as K's prototype. With the
    // walks swapped, those lines would come before the controls they name.
    first->writeSetupTree(&out);
    first->writeSetupLinksTree(&out);
  }
  return out;
}

// Call this before parsing text with PARAMETER lines. They name Cut and Res only by module and
// short name, so the parameters must already be in the provider for a port to bind to them.
void addParameters(Editor& e) {
  e.provider.addParameter(e.module, "Cut", "Cutoff", k_float, 0, 100, 50);
  e.provider.addParameter(e.module, "Res", "Resonance", k_float, 0, 1, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
}

// Bounds are relative to the parent and layer masks are hexadecimal: K at 10,20 in Box at 100,200
// lands at 110,220, and mask 5 means layers 0 and 2. Coarse has more decimals than are written
// back, so the first written text differs from this fixture on purpose.
const char kFixture[] =
    "CONTROL type='Pane' name='Box' bounds='100.00 200.00 300.00 200.00' parent='root' "
    "layerMask='ffffffff'\n"
    "PROPERTY control='Box' name='layer' id='1' value='Second'\n"
    "CONTROL type='Knob' name='Proto' bounds='50.00 50.00 48.00 48.00' parent='Box' "
    "layerMask='1'\n"
    "CONTROL type='Knob' name='K' bounds='10.00 20.00 48.00 48.00' parent='Box' layerMask='5'\n"
    "PROPERTY control='K' name='colours' id='0' value='red'\n"
    "PARAMETER control='K' port='Value' module='Mod' parameter='Cut'\n"
    "PARAMETER control='Proto' port='Value' module='Mod' parameter='Res'\n"
    "PROPERTY control='K' name='prototype' id='0' value='Proto'\n"
    "LISTENER control='K' port='Follow' listento='Proto' extport='Value'\n"
    "PROPERTY control='K' name='Fine' id='0' value='0.12345'\n"
    "PROPERTY control='K' name='Coarse' id='0' value='0.12345'\n"
    "PROPERTY control='K' name='Mode' id='0' value='high'\n"
    "PROPERTY control='K' name='Flag' id='0' value='YES'\n"
    "PROPERTY control='K' name='Caption' id='0' value='hi'\n";

}  // namespace

// The round trip compares written text with written text, not with the fixture, because the first
// write already normalises values: Coarse goes in as 0.12345 and comes out as 0.12. From then on,
// reading and writing must change nothing.
TEST(ControlLines, AControlWrittenAndReadComesBackWhole) {
  Editor first;
  addParameters(first);
  first.parse(kFixture, true);
  const std::string text = written(first);
  // Relative bounds, the layer mask, slots, the binding, the prototype, the listener and the
  // look properties that differ from their defaults.
  for (const char* line :
       {"\n\nCONTROL type='Knob' name='K' bounds='10.00 20.00 48.00 48.00' parent='Box' "
        "layerMask='5'",
        "\nPROPERTY control='K' name='colours' id='0' value='red'",
        "\nPARAMETER control='K' port='Value' module='Mod' parameter='Cut'",
        "\nPROPERTY control='K' name='prototype' id='0' value='Proto'",
        "\nLISTENER control='K' port='Follow' listento='Proto' extport='Value'",
        "\nPROPERTY control='K' name='Fine' id='0' value='0.12345'",
        "\nPROPERTY control='K' name='Coarse' id='0' value='0.12'",
        "\nPROPERTY control='K' name='Mode' id='0' value='high'",
        "\nPROPERTY control='K' name='Flag' id='0' value='YES'",
        "\nPROPERTY control='K' name='Caption' id='0' value='hi'"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- in ---\n" << text;
  // Every CONTROL line comes before the properties pass.
  EXPECT_LT(text.rfind("\n\nCONTROL"), text.find("name='prototype'"));

  // The second editor starts empty and learns the controls from the text alone. Only the
  // parameters are added by hand again, since the text refers to them without describing them.
  Editor second;
  addParameters(second);
  second.parse(text, true);
  EXPECT_EQ(written(second), text);
  auto* k = dynamic_cast<StandInControl*>(second.find("K"));
  ASSERT_NE(k, nullptr);
  // Absolute position, the sum of the parent's and the relative one: 100 + 10 here and 200 + 20
  // below. A reader that took the written bounds as absolute would give 10 and 20.
  EXPECT_EQ(k->bounds().x, 110.0f);
  EXPECT_EQ(k->bounds().y, 220.0f);
  EXPECT_EQ(k->getLayerMask(), 5u);
  EXPECT_EQ(k->getPrototype(), second.find("Proto"));
  EXPECT_STREQ(k->getParamInfo(0)->shortName, "Cut");
  // The link is checked from both ends: K's listener slot 0 points at Proto's port 0, and that
  // port counts exactly one listener.
  EXPECT_EQ(k->listenerTarget(0), second.find("Proto")->getPort(0));
  EXPECT_EQ(second.find("Proto")->getPort(0)->listenerCount, 1);
}

TEST(ControlLines, PropertyValuesByKind) {
  struct Case {
    const char* name;
    const char* value;
    std::function<bool(StandInControl&)> holds;
    // Whether the property name must turn up in extraNames after the call. Mode and Flag never do
    // here, not even for a value they don't recognise, while Fine, Caption and the unknown name
    // do.
    bool seenByExtra;
  };
  // Caption keeps 7 characters, so "much too long" ends as "much to". Mode takes a name or a
  // number, and both an unknown name and a number out of range give 1. Flag is set by the exact
  // spelling YES, and "Yes" clears it.
  const Case cases[] = {
      {"Fine", "0.25", [](StandInControl& k) { return k.mFine == 0.25f; }, true},
      {"Caption", "much too long",
       [](StandInControl& k) { return std::string(k.mCaption) == "much to"; }, true},
      {"Mode", "mid", [](StandInControl& k) { return k.mMode == 2; }, false},
      {"Mode", "3", [](StandInControl& k) { return k.mMode == 3; }, false},
      {"Mode", "7", [](StandInControl& k) { return k.mMode == 1; }, false},  // beyond: default
      {"Mode", "loud", [](StandInControl& k) { return k.mMode == 1; }, false},
      {"Flag", "YES", [](StandInControl& k) { return k.mFlag; }, false},
      {"Flag", "Yes", [](StandInControl& k) { return !k.mFlag; }, false},
      {"Unknown", "x", [](StandInControl&) { return true; }, true},
  };
  // Each case gets a new editor and a control read from a line without properties, so extraNames
  // can hold only what this one setProperty call adds.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    Editor e;
    e.parse("CONTROL type='Knob' name='K' parent='root'", true);
    auto* k = dynamic_cast<StandInControl*>(e.find("K"));
    // Starting from true makes the "Yes" case meaningful: the flag has to be actively cleared, and
    // a value that was merely ignored would leave it set and fail.
    k->mFlag = true;
    k->setProperty(c.name, 0, c.value);
    EXPECT_TRUE(c.holds(*k));
    EXPECT_EQ(!k->extraNames.empty(), c.seenByExtra);
  }
}

TEST(ControlLines, ValuesAreWrittenByTheirStepAndNames) {
  Editor e;
  e.parse("CONTROL type='Knob' name='K' parent='root'", true);
  auto* k = dynamic_cast<StandInControl*>(e.find("K"));
  // At their defaults nothing is written but the CONTROL and slot lines.
  EXPECT_EQ(written(e).find("name='Fine'"), std::string::npos);
  // The caption has its line even while it is empty, unlike Fine, which is left out at its
  // default.
  EXPECT_NE(written(e).find("name='Caption' id='0' value=''"), std::string::npos);
  // The fields are set directly because setProperty would not let the 9 through: a Mode number
  // beyond the names falls back to 1. Fine and Coarse get the same value, so the different
  // decimals in the text, five against two, come from the properties themselves.
  k->mFine = 0.12345f;
  k->mCoarse = 0.12345f;
  k->mMode = 9;  // outside its names: written as its number
  const std::string text = written(e);
  EXPECT_NE(text.find("name='Fine' id='0' value='0.12345'"), std::string::npos);
  EXPECT_NE(text.find("name='Coarse' id='0' value='0.12'"), std::string::npos);
  EXPECT_NE(text.find("name='Mode' id='0' value='9'"), std::string::npos);
}

// The source uses short bounds such as '10 10 300 200', so it is not compared itself. The first
// written text is the reference, and the spot checks below make sure that the properties are
// really in it; two texts lacking the same line would still be equal.
TEST(ControlLines, PaneLinesWrittenReadAndWrittenAgainAreIdentical) {
  Editor first;
  first.parse(
      "COLOUR name='panel' rgba='203040ff'\n"
      "CONTROL type='Pane' name='P' bounds='10 10 300 200' parent='root'\n"
      "PROPERTY control='P' name='colours' id='0' value='panel'\n"
      "PROPERTY control='P' name='layer' id='0' value='Main'\n"
      "PROPERTY control='P' name='layer' id='1' value='Extra'\n"
      "PROPERTY control='P' name='layer' id='2' value='-'\n"
      "PROPERTY control='P' name='graphics' id='0' value='defaultRoundRect'\n"
      "PROPERTY control='P' name='movable' id='0' value='YES'\n"
      "PROPERTY control='P' name='hideOnInit' id='0' value='YES'\n"
      "PROPERTY control='P' name='clickThrough' id='0' value='YES'\n"
      "PROPERTY control='P' name='BlendMode' id='0' value='screen'\n"
      "PROPERTY control='P' name='Z Layer' id='0' value='3'\n"
      "PROPERTY control='P' name='Radius' id='0' value='4.5'\n"
      "CONTROL type='CollPane' name='C' bounds='0 0 100 50' parent='P'\n",
      true);
  const std::string text = written(first);
  EXPECT_NE(text.find("\nPROPERTY control='P' name='layer' id='2' value='-'"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nPROPERTY control='P' name='movable' id='0' value='YES'"),
            std::string::npos);
  EXPECT_NE(text.find("type='CollPane' name='C'"), std::string::npos);
  EXPECT_NE(text.find("name='BlendMode' id='0' value='screen'"), std::string::npos);
  // Colours are written by the file writer, not by the controls: the second editor defines it.
  Editor second;
  // The colour goes in front because P's colours line refers to panel by name when it is read.
  second.parse("COLOUR name='panel' rgba='203040ff'\n" + text, true);
  EXPECT_EQ(written(second), text);
}

TEST(ControlLines, SlotAndLayerIdsOutsideTheirRangeAreRefused) {
  // Declared before the editor, so it captures everything the editor logs and is destroyed after
  // it.
  trx_test::LogCapture log;
  Editor e;
  e.parse(
      "CONTROL type='Pane' name='P' bounds='0 0 100 100' parent='root'\n"
      "PROPERTY control='P' name='colours' id='4' value='red'\n"
      "PROPERTY control='P' name='colours' id='-1' value='red'\n"
      "PROPERTY control='P' name='graphics' id='32' value='none'\n"
      "PROPERTY control='P' name='layer' id='32' value='x'\n"
      "PROPERTY control='P' name='layer' id='5' "
      "value='a name that is much longer than thirty-one characters'\n");
  auto* pane = dynamic_cast<AM_View_Pane*>(e.find("P"));
  EXPECT_TRUE(log.contains("P has no colour slot 4"));
  EXPECT_TRUE(log.contains("P has no colour slot -1"));
  EXPECT_TRUE(log.contains("P has no layer 32 for a graphic"));
  EXPECT_TRUE(log.contains("P has no layer 32 (layers are 0 to 31)"));
  // The count is the highest accepted id plus one: naming layer 5 gives 6 layers although 0 to 4
  // were not named, and the refused id 32 adds none.
  EXPECT_EQ(pane->getLayerCount(), 6);
  // Layer names are cut to 31 characters, and this one ends exactly after "than".
  EXPECT_STREQ(pane->getLayerName(5), "a name that is much longer than");
}

}  // namespace
}  // namespace control_lines_test_cpp
