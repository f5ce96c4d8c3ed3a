// The MIDI-learn pane over the editor: a registered type of its own (a description line makes
// one), and while it covers the controls a press reaches a page selector that lets clicks
// through, with its drags and release, and nothing else below.
#include <gtest/gtest.h>

#include <string>

#include "AM_View_LayerSelector.h"
#include "AM_View_MidiLearnPane.h"
#include "LogCapture.h"
#include "SliderFamilyTestSupport.h"

namespace midi_learn_pane_test_cpp {
namespace {

using slider_test::Bench;

namespace {

// A pane "Pages" with three layers and its selector "Tabs" (200 x 16 at the top), a knob below
// them, and the learn pane "MidiLearnPane" over the whole editor, made from description lines.
struct LearnDesk {
  Bench bench;
  std::int32_t cut = -1;
  AM_View_Pane* pages = nullptr;
  AM_View_LayerSelector* tabs = nullptr;
  AM_ViewControl* learn = nullptr;

  explicit LearnDesk(bool through) {
    cut = bench.add("Cut", k_float, 0, 100, 50);
    bench.start();
    const std::string text =
        std::string(
            "CONTROL type='Pane' name='Pages' bounds='0 20 200 100' parent='root'\n"
            "PROPERTY control='Pages' name='layer' id='0' value='A'\n"
            "PROPERTY control='Pages' name='layer' id='1' value='B'\n"
            "PROPERTY control='Pages' name='layer' id='2' value='C'\n"
            "CONTROL type='LayerSelector' name='Tabs' bounds='0 0 200 16' parent='root'\n"
            "PROPERTY control='Tabs' name='clientpane' id='0' value='Pages'\n") +
        (through ? "PROPERTY control='Tabs' name='throughMidiLearn' id='0' value='yes'\n" : "") +
        "CONTROL type='Knob' name='K' bounds='250 20 48 48' parent='root'\n"
        "PARAMETER control='K' port='Knob Value' module='Mod' parameter='Cut'\n"
        "CONTROL type='MidiLearnPane' name='MidiLearnPane' bounds='0 0 400 300' parent='root'\n";
    bench.viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    pages = dynamic_cast<AM_View_Pane*>(find("Pages"));
    tabs = dynamic_cast<AM_View_LayerSelector*>(find("Tabs"));
    learn = find("MidiLearnPane");
    for (const char* name : {"Pages", "Tabs", "K", "MidiLearnPane"})
      if (AM_ViewControl* c = find(name)) c->setEditable(false);
  }
  AM_ViewControl* find(const char* name) {
    return AM_ViewControl::findControlByName(bench.viewMan->getRoot(), name);
  }
};

}  // namespace

TEST(MidiLearnPane, ADescriptionLineMakesTheRegisteredPane) {
  trx_test::LogCapture log;
  LearnDesk d(true);
  ASSERT_NE(d.learn, nullptr);
  EXPECT_STREQ(d.learn->getTypeName(), "MidiLearnPane");
  EXPECT_NE(dynamic_cast<AM_View_MidiLearnPane*>(d.learn), nullptr);
  EXPECT_FALSE(log.contains("NO SUCH CONTROL TYPE INFO KNOWN"));
  // Made without a name it is named after its type.
  const AM_Rect bounds{0, 0, 10, 10};
  AM_ViewControl* plain = d.bench.viewMan->createControl("MidiLearnPane", &bounds);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::string(plain->getName()).rfind("MidiLearnPane ", 0), 0u) << plain->getName();
  delete plain;
}

TEST(MidiLearnPane, PressesPassThroughToPageSelectorsThatAskForIt) {
  struct Case {
    const char* what;
    bool through;        // the selector's "throughMidiLearn"
    bool shown;          // the learn pane covers the editor
    std::int32_t layer;  // the pages' layer after a click on the third segment
  } cases[] = {
      {"through the shown pane", true, true, 2},
      {"a selector that does not ask for it", false, true, 0},
      {"the pane hidden: the selector's own click", false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LearnDesk d(c.through);
    ASSERT_NE(d.tabs, nullptr);
    d.learn->setVisible(c.shown, AM_ViewControl::kAllLayers, false);
    ASSERT_EQ(d.pages->getCurrentLayer(), 0);
    d.bench.click(170, 8);
    EXPECT_EQ(d.pages->getCurrentLayer(), c.layer);
    // Nothing below but the selector hears the press: the knob sends nothing.
    d.bench.viewInterface.sent.clear();
    d.bench.press(274, 44);
    d.bench.drag(274, 24);
    d.bench.release(274, 24);
    EXPECT_EQ(d.bench.viewInterface.sent.empty(), c.shown);
  }
}

}  // namespace
}  // namespace midi_learn_pane_test_cpp
