// The modulation assigner over a two-row matrix ("MM1", "MM2") with real knobs: where a drop
// routes the source, its one undo step, the announcements that make knobs show depths and the
// timer's re-announcement, the hover mark, the "remove modulation" menus of the assigner and of a
// knob, the depth edited on the knob's spot, and the two sides going in either order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AM_PatchingControls.h"
#include "AM_ViewMessages.h"
#include "AM_View_Knob.h"
#include "AM_View_ModAssigner.h"
#include "GuiSetupCorpus.h"
#include "KnobTestSupport.h"
#include "LogCapture.h"

namespace mod_assigner_test_cpp {
namespace {

using knob_test::Desk;

// The fields of one matrix row, as parameter indices.
struct Row {
  std::int32_t source = -1, via = -1, dest1 = -1, dest2 = -1, depth1 = -1, depth2 = -1;
  std::int32_t curve2 = -1;
};

// Values of a row: Source, Via, Dest1, Dest2, Depth1, Depth2.
struct RowValues {
  float source, via, dest1, dest2, depth1, depth2;
  bool operator==(const RowValues&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RowValues& v) {
  return out << "{" << v.source << " " << v.via << " " << v.dest1 << " " << v.dest2 << " "
             << v.depth1 << " " << v.depth2 << "}";
}

Row addRow(view_test::TestProvider& p, const char* name) {
  Row r;
  const std::int32_t m = p.addModule(name);
  r.source = p.addParameter(m, "Source", "Source", k_int, 0, 3, 0);
  r.via = p.addParameter(m, "Via", "Via", k_int, 0, 3, 0);
  for (int slot = 1; slot <= 2; ++slot) {
    const std::string n = std::to_string(slot);
    const std::int32_t dest =
        p.addParameter(m, ("Dest" + n).c_str(), ("Dest " + n).c_str(), k_int, -1, 4000, 0);
    const std::int32_t depth =
        p.addParameter(m, ("Depth" + n).c_str(), ("Depth " + n).c_str(), k_float, -1, 1, 0);
    (slot == 1 ? r.dest1 : r.dest2) = dest;
    (slot == 1 ? r.depth1 : r.depth2) = depth;
    for (const char* f : {"Curve", "Qntze", "Rect", "Slew", "SH"}) {
      const std::int32_t field =
          p.addParameter(m, (f + n).c_str(), (f + n).c_str(), k_int, 0, 4, 0);
      if (slot == 2 && std::string(f) == "Curve") r.curve2 = field;
    }
  }
  return r;
}

// Module "Mod": Vol (index 0, what a free destination's 0 would name), the targets Cut and Res,
// and a source selector Src naming the sources "none", "LFO1" .. "LFO3"; then the rows MM1 and
// MM2. An assigner "A" for LFO1 (64 x 12 at 10, 10), knobs on Cut and Res and a switch on Src.
struct MatrixDesk {
  MatrixDesk()
      : desk([this](view_test::TestProvider& p, std::int32_t m) {
          p.addParameter(m, "Vol", "Volume", k_float, 0, 1, 0);
          cut = p.addParameter(m, "Cut", "Cutoff", k_float, 0, 100, 50, k_modTarget);
          res = p.addParameter(m, "Res", "Resonance", k_float, 0, 100, 50, k_modTarget);
          src = p.addParameter(m, "Src", "Source", k_int, 0, 3, 0, k_modSource);
          p.setValueNames(src, {"none", "LFO1", "LFO2", "LFO3"});
          mm1 = addRow(p, "MM1");
          mm2 = addRow(p, "MM2");
        }) {
    assigner = desk.add<AM_View_ModAssigner>("ModAssigner", "A", AM_Rect{10, 10, 64, 12});
    if (assigner) assigner->setModSource("LFO1");
    cutKnob = desk.add<AM_View_Knob>("Knob", "CutKnob", AM_Rect{100, 100, 48, 48}, cut);
    resKnob = desk.add<AM_View_Knob>("Knob", "ResKnob", AM_Rect{200, 100, 48, 48}, res);
    srcSwitch =
        desk.add<AM_ViewControl>("Rotary Switch", "SrcSwitch", AM_Rect{300, 100, 48, 48}, src);
  }
  float& value(std::int32_t index) { return desk.provider.value(index); }
  void set(const Row& r, const RowValues& v) {
    value(r.source) = v.source;
    value(r.via) = v.via;
    value(r.dest1) = v.dest1;
    value(r.dest2) = v.dest2;
    value(r.depth1) = v.depth1;
    value(r.depth2) = v.depth2;
  }
  RowValues get(const Row& r) {
    return {value(r.source), value(r.via),    value(r.dest1),
            value(r.dest2),  value(r.depth1), value(r.depth2)};
  }
  // The handle dragged onto the middle of a control and let go.
  void dropOn(const AM_ViewControl* c) {
    const AM_Rect& b = c->bounds();
    const AM_Point to{b.x + b.width / 2, b.y + b.height / 2 + 8};
    desk.drag({42, 16}, {{60, 40}, to});
  }
  const ParameterInfo* info(std::int32_t index) { return desk.info(index); }

  // The patching types join the creator table before the bench's view manager takes its
  // vocabulary from it.
  static bool registerTypes() {
    registerPatchingControlTypes();
    return true;
  }

  std::int32_t cut = -1, res = -1, src = -1;
  Row mm1, mm2;
  bool registered = registerTypes();
  Desk desk;
  AM_View_ModAssigner* assigner = nullptr;
  AM_View_Knob* cutKnob = nullptr;
  AM_View_Knob* resKnob = nullptr;
  AM_ViewControl* srcSwitch = nullptr;
};

TEST(ModAssigner, ADropRoutesTheSourceThroughTheRightRowWithOneUndoStep) {
  // Res is parameter 2 and Cut 1; LFO1 is source 1.
  struct Case {
    const char* what;
    RowValues mm1, mm2;            // before
    RowValues mm1After, mm2After;  // after the drop on the Cut knob
    bool noRow;                    // the knob is no target: nothing is dropped
  } cases[] = {
      {"a row carrying the source with Dest2 free fills Dest2; a row of source 0 stays",
       {0, 0, 2, 2, 0.3f, 0.4f},
       {1, 0, 2, -1, 0.5f, 0.6f},
       {0, 0, 2, 2, 0.3f, 0.4f},
       {1, 0, 2, 1, 0.5f, 0},
       false},
      {"without a row of the source the first free row is prepared",
       {3, 2, 2, 0, 0.3f, 0.4f},
       {0, 2, 2, 2, 0.5f, 0.6f},
       {3, 2, 2, 0, 0.3f, 0.4f},
       {1, 0, 1, -1, 0, 0},
       false},
      {"a row with the source but a via is no row of the source",
       {1, 2, 0, 0, 0.3f, 0.4f},
       {2, 0, 2, 2, 0.5f, 0.6f},
       {1, 0, 1, -1, 0, 0},
       {2, 0, 2, 2, 0.5f, 0.6f},
       false},
      {"every row busy with other sources: the knob is no target, nothing changes",
       {2, 0, 2, 0, 0.3f, 0.4f},
       {3, 0, 2, 2, 0.5f, 0.6f},
       {2, 0, 2, 0, 0.3f, 0.4f},
       {3, 0, 2, 2, 0.5f, 0.6f},
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    trx_test::LogCapture log;
    MatrixDesk d;
    ASSERT_NE(d.assigner, nullptr);
    d.set(d.mm1, k.mm1);
    d.set(d.mm2, k.mm2);
    d.dropOn(d.cutKnob);
    EXPECT_EQ(d.get(d.mm1), k.mm1After);
    EXPECT_EQ(d.get(d.mm2), k.mm2After);
    EXPECT_FALSE(log.contains("MatrixTarget is nullptr :-(")) << log.text();
    if (k.noRow) {
      EXPECT_FALSE(log.contains("setting up Matrix")) << log.text();
      EXPECT_EQ(d.desk.records("Change Modulation Dest"), 0);
      continue;
    }
    EXPECT_TRUE(log.contains("setting up Matrix for LFO1 on Mod:Cutoff")) << log.text();
    // The target knob shows the new destination's depth at once.
    ASSERT_NE(d.cutKnob->shownDepth(), nullptr);
    EXPECT_EQ(d.desk.records("Change Modulation Dest"), 1);
    // One undo puts the destination back: the row keeps what the search prepared (-1).
    ASSERT_TRUE(d.desk.viewMan->undo());
    for (const auto& [row, after] : {std::pair{d.mm1, k.mm1After}, std::pair{d.mm2, k.mm2After}}) {
      if (after.dest1 == float(d.cut)) {
        EXPECT_EQ(d.value(row.dest1), -1.0f);
      }
      if (after.dest2 == float(d.cut)) {
        EXPECT_EQ(d.value(row.dest2), -1.0f);
      }
    }
  }
}

// A knob is offered as a drop target (the ring around it) only while a row of the matrix can
// take the source: with every row busy with other sources the drop could do nothing.
TEST(ModAssigner, AKnobIsATargetOnlyWhileARowCanTakeTheSource) {
  struct Case {
    const char* what;
    RowValues mm1, mm2;
    bool target;
  } cases[] = {
      {"a free row", {0, 0, 0, 0, 0, 0}, {3, 0, 2, 2, 0.5f, 0.6f}, true},
      {"a row of the source with a free destination",
       {2, 0, 2, 0, 0, 0},
       {1, 0, 2, -1, 0, 0},
       true},
      {"every row busy", {2, 0, 2, 0, 0.3f, 0.4f}, {3, 0, 2, 2, 0.5f, 0.6f}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MatrixDesk d;
    d.set(d.mm1, k.mm1);
    d.set(d.mm2, k.mm2);
    const AM_Rect& b = d.cutKnob->bounds();
    ASSERT_TRUE(d.desk.viewMan->handleMouseDown({42, 16}, 0));
    d.desk.viewMan->handleMouseDrag({b.x + b.width / 2, b.y + b.height / 2 + 8});
    EXPECT_EQ(d.assigner->dragTarget(), k.target ? d.cutKnob : nullptr);
    // Back on the handle and let go: nothing is dropped.
    d.desk.viewMan->handleMouseDrag({42, 16});
    d.desk.viewMan->handleMouseUp({42, 16});
    EXPECT_EQ(d.get(d.mm1), k.mm1);
    EXPECT_EQ(d.get(d.mm2), k.mm2);
  }
}

TEST(ModAssigner, ADropOnASourceSelectorSetsItAndLeavesTheMatrix) {
  MatrixDesk d;
  d.set(d.mm1, {0, 0, 0, 0, 0, 0});
  ASSERT_NE(d.srcSwitch->getParamInfo(0), nullptr);
  d.dropOn(d.srcSwitch);
  EXPECT_EQ(d.value(d.src), 1.0f);
  EXPECT_EQ(d.get(d.mm1), (RowValues{0, 0, 0, 0, 0, 0}));
  // A drop on nothing that accepts the source does nothing.
  d.desk.drag({42, 16}, {{500, 250}});
  EXPECT_EQ(d.value(d.src), 1.0f);
}

TEST(ModAssigner, TheBeamIsDrawnFromTheHandleToThePointerOnlyWhileDragging) {
  MatrixDesk d;
  AM_Colour green(nullptr, "ModColour", 0x00FF00FFu);
  d.assigner->setColour(&green, AM_View_ModAssigner::kModColour);
  d.assigner->setColour(&green, AM_View_ModAssigner::kBeamHighlight);
  // From the handle's middle (42, 16) to (142, 116): the beam passes (92, 66).
  d.desk.viewMan->handleMouseDown({42, 16}, 0);
  d.desk.viewMan->handleMouseDrag({142, 116});
  EXPECT_EQ(d.assigner->dragTarget(), d.cutKnob);
  const AM_Rect& beam = d.assigner->beamRect();
  EXPECT_TRUE(beam.x <= 39 && beam.y <= 10 && beam.x + beam.width >= 158 &&
              beam.y + beam.height >= 151)
      << beam.x << " " << beam.y << " " << beam.width << " " << beam.height;
  d.desk.viewMan->redrawAll();
  EXPECT_EQ(knob_test::green(knob_test::pixel(d.desk.screen, 92, 66)), 255);
  d.desk.viewMan->handleMouseUp({142, 116});
  d.desk.viewMan->redrawAll();
  EXPECT_NE(knob_test::green(knob_test::pixel(d.desk.screen, 92, 66)), 255);
  d.assigner->setColour(nullptr, AM_View_ModAssigner::kModColour);
  d.assigner->setColour(nullptr, AM_View_ModAssigner::kBeamHighlight);
}

TEST(ModAssigner, AnnouncingShowsDepthsAndADestChangedElsewhereIsAnnouncedWithinOneTick) {
  MatrixDesk d;
  d.set(d.mm1, {1, 0, 1, 0, 0.25f, 0});  // LFO1 -> Cut
  d.set(d.mm2, {2, 0, 2, 0, 0.5f, 0});   // LFO2 -> Res, not this source
  d.desk.viewMan->handleMouseDown({42, 16}, 0);
  d.desk.viewMan->handleMouseUp({42, 16});
  EXPECT_TRUE(d.assigner->isActive());
  EXPECT_EQ(d.cutKnob->shownDepth(), d.info(d.mm1.depth1));
  EXPECT_EQ(d.resKnob->shownDepth(), nullptr);
  EXPECT_EQ(d.assigner->clients(), std::vector<AM_View_ModClient*>{d.cutKnob});

  // Another program (or undo) points MM1's Dest2 at Res: the next tick shows it there.
  d.value(d.mm1.dest2) = float(d.res);
  d.assigner->timer();
  EXPECT_EQ(d.resKnob->shownDepth(), d.info(d.mm1.depth2));
  EXPECT_EQ(d.assigner->modClientCount(), 2);
  // Freed again: the knob stops showing.
  d.value(d.mm1.dest2) = 0;
  d.assigner->timer();
  EXPECT_EQ(d.resKnob->shownDepth(), nullptr);

  // Another assigner announcing takes the knobs over; a knob of a matrix row naming LFO1
  // (message 29 with its index) gives them back.
  d.desk.parse(
      "CONTROL type='ModAssigner' name='B' bounds='10 40 64 12' parent='root'\n"
      "PROPERTY control='B' name='ModSource' id='0' value='LFO2'\n");
  auto* b = dynamic_cast<AM_View_ModAssigner*>(d.desk.find("B"));
  ASSERT_NE(b, nullptr);
  b->announceAssignments();
  EXPECT_FALSE(d.assigner->isActive());
  EXPECT_EQ(d.cutKnob->shownDepth(), nullptr);
  EXPECT_EQ(d.resKnob->shownDepth(), d.info(d.mm2.depth1));
  d.desk.viewMan->getRootView()->send(AM_ViewMessage::kGroupControls,
                                      AM_View_ModClient::kShowModulationDepth, 1, nullptr);
  EXPECT_TRUE(d.assigner->isActive());
  EXPECT_FALSE(b->isActive());
  EXPECT_EQ(d.cutKnob->shownDepth(), d.info(d.mm1.depth1));
  EXPECT_EQ(d.resKnob->shownDepth(), nullptr);
  // The background click clears every depth.
  d.desk.viewMan->getRootView()->send(AM_ViewMessage::kGroupControls,
                                      AM_ViewMessage::kBackgroundClick, 0, nullptr);
  EXPECT_FALSE(d.assigner->isActive());
  EXPECT_EQ(d.cutKnob->shownDepth(), nullptr);
  // Inactive, the timer announces nothing.
  d.value(d.mm1.dest2) = float(d.res);
  d.assigner->timer();
  EXPECT_EQ(d.resKnob->shownDepth(), nullptr);
}

TEST(ModAssigner, AnUnknownSourceIsIndexZeroAndIsSearchedAgain) {
  MatrixDesk d;
  d.assigner->setModSource("LFO9");
  EXPECT_EQ(d.assigner->resolveSourceIndex(), 0);
  d.assigner->setModSource("LFO3");
  EXPECT_EQ(d.assigner->resolveSourceIndex(), 3);
  // Names longer than the field are refused, the old source kept.
  d.desk.parse("PROPERTY control='A' name='ModSource' id='0' value='" + std::string(200, 'x') +
               "'\n");
  EXPECT_STREQ(d.assigner->modSource(), "LFO3");
  d.desk.parse("PROPERTY control='A' name='ModSource' id='0' value='LFO2'\n");
  EXPECT_EQ(d.assigner->resolveSourceIndex(), 2);
  std::string lines;
  d.assigner->outputProperties(&lines);
  EXPECT_NE(lines.find("\nPROPERTY control='A' name='ModSource' id='0' value='LFO2'"),
            std::string::npos)
      << lines;
}

TEST(ModAssigner, TheHoverMarkSitsHalfTheHeightFromTheChosenEdge) {
  struct Case {
    const char* align;
    float x;
  } cases[] = {{"left", 210}, {"center", 250}, {"right", 290}};
  for (const Case& k : cases) {
    MatrixDesk d;
    d.desk.parse(
        "CONTROL type='ModAssigner' name='H' bounds='200 100 100 20' parent='root'\n"
        "PROPERTY control='H' name='mouseOverAlign' id='0' value='" +
        std::string(k.align) + "'\n");
    auto* h = dynamic_cast<AM_View_ModAssigner*>(d.desk.find("H"));
    ASSERT_NE(h, nullptr);
    const AM_Point c = h->hoverMarkCentre();
    EXPECT_FLOAT_EQ(c.x, k.x) << k.align;
    EXPECT_FLOAT_EQ(c.y, 110.0f) << k.align;
  }
}

TEST(ModAssigner, TheRemoveMenuListsTheSourcesDestinationsAndResetsTheChosenOne) {
  MatrixDesk d;
  // Without assignments the right click shows a menu without the submenu.
  d.desk.viewMan->handleMouseDown({42, 16}, 2);
  d.desk.viewMan->handleMouseUp({42, 16});
  EXPECT_EQ(d.desk.viewMan->itemIndex("remove modulation"), 0);

  d.set(d.mm1, {1, 0, 2, 1, 0.25f, 0.5f});
  d.value(d.mm1.curve2) = 3;
  const std::string item = "Mod Cutoff (MM1:2)";
  d.desk.viewMan->menuChoices.push_back(3);  // the header, the submenu, its second item
  d.desk.viewMan->handleMouseDown({42, 16}, 2);
  d.desk.viewMan->handleMouseUp({42, 16});
  EXPECT_EQ(d.desk.viewMan->itemIndex("Mod Resonance (MM1:1)"), 2);
  EXPECT_EQ(d.desk.viewMan->itemIndex(item), 3);
  d.desk.viewMan->commitUndo();
  // Slot 2's seven fields are back at their defaults, one record each; slot 1 is untouched.
  EXPECT_EQ(d.get(d.mm1), (RowValues{1, 0, 2, 0, 0.25f, 0}));
  EXPECT_EQ(d.value(d.mm1.curve2), 0.0f);
  EXPECT_EQ(d.desk.records("Change Parameter"), 7);
}

TEST(ModAssigner, TheKnobsDepthFollowsTheSpotClampedAndItsMenuRemovesTheSlot) {
  MatrixDesk d;
  d.set(d.mm1, {0, 0, 0, 0, 0, 0});
  d.dropOn(d.cutKnob);
  ASSERT_EQ(d.cutKnob->shownDepth(), d.info(d.mm1.depth1));
  const AM_Point spot = d.cutKnob->matrixSpotCentre();
  struct Step {
    std::uint32_t modifiers;
    float dy, expected;
  } steps[] = {{1, -30, 0.3f}, {1, 20, 0.1f}, {0, -10, 1.0f}, {0, 30, -1.0f}};
  for (const Step& s : steps) {
    d.desk.drag(spot, {{spot.x, spot.y + s.dy / 2}, {spot.x, spot.y + s.dy}}, s.modifiers);
    EXPECT_NEAR(d.value(d.mm1.depth1), s.expected, 1e-5f) << s.dy;
  }
  // One undo step per drag.
  ASSERT_TRUE(d.desk.viewMan->undo());
  EXPECT_NEAR(d.value(d.mm1.depth1), 1.0f, 1e-5f);
  ASSERT_TRUE(d.desk.viewMan->undo());
  EXPECT_NEAR(d.value(d.mm1.depth1), 0.1f, 1e-5f);

  // The knob's menu names the source; choosing the item resets the slot.
  AM_Menu::Menu menu;
  ASSERT_TRUE(d.cutKnob->buildModulationMenu(menu, d.info(d.cut)));
  auto* sub = dynamic_cast<AM_Menu::Menu*>(menu.itemAt(0));
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->size(), 1u);
  EXPECT_EQ(sub->itemAt(0)->text(), "LFO1 (MM1:1)");
  d.desk.viewMan->menuChoices.push_back(2);
  d.desk.viewMan->showMenuModel(menu, spot);
  EXPECT_EQ(d.value(d.mm1.dest1), 0.0f);
  EXPECT_EQ(d.value(d.mm1.depth1), 0.0f);
}

TEST(ModAssigner, EitherSideMayGoFirst) {
  // The assigner goes while knobs, one beyond the table, show its depths; drawing and clicking
  // them afterwards touches nothing of it (ASan).
  {
    MatrixDesk d;
    d.set(d.mm1, {1, 0, 1, 2, 0.25f, 0.5f});
    std::vector<AM_View_Knob*> knobs;
    for (int i = 0; i < 101; ++i) {
      const std::string name = "K" + std::to_string(i);
      knobs.push_back(d.desk.add<AM_View_Knob>("Knob", name.c_str(),
                                               AM_Rect{float(i % 20) * 20, 200, 20, 20}, d.cut));
    }
    d.assigner->announceAssignments();
    EXPECT_EQ(d.assigner->modClientCount(), 100);
    ASSERT_NE(knobs.back()->shownDepth(), nullptr);
    AM_ViewControl* a = d.assigner;
    a->unlinkFromTree();
    delete a;
    d.assigner = nullptr;
    EXPECT_EQ(knobs.back()->shownDepth(), nullptr);
    EXPECT_EQ(d.cutKnob->shownDepth(), nullptr);
    d.desk.viewMan->redrawAll();
    const AM_Point spot = d.resKnob->matrixSpotCentre();
    d.desk.drag(spot, {{spot.x, spot.y - 5}});
  }
  // A knob goes while the assigner refreshes it.
  {
    MatrixDesk d;
    d.set(d.mm1, {1, 0, 1, 2, 0.25f, 0.5f});
    d.assigner->announceAssignments();
    ASSERT_EQ(d.assigner->modClientCount(), 2);
    AM_ViewControl* k = d.cutKnob;
    k->unlinkFromTree();
    delete k;
    EXPECT_EQ(d.assigner->clients(), std::vector<AM_View_ModClient*>{d.resKnob});
    d.value(d.mm1.depth2) = 0.75f;
    d.assigner->timer();
    d.desk.viewMan->redrawAll();
  }
  // An assigner put aside (deleted in design mode, kept for undo) announces its disposal: the
  // knobs leave it, then go before it.
  {
    MatrixDesk d;
    d.set(d.mm1, {1, 0, 1, 2, 0.25f, 0.5f});
    d.assigner->announceAssignments();
    AM_ViewControl* a = d.assigner;
    a->unlinkFromTree();
    a->setDisposed(true, false);
    a->receive(nullptr, AM_ViewMessage::kAnnounceDisposal, 0, nullptr);
    EXPECT_TRUE(d.assigner->clients().empty());
    EXPECT_EQ(d.cutKnob->shownDepth(), nullptr);
    AM_ViewControl* k = d.cutKnob;
    k->unlinkFromTree();
    delete k;
    delete a;
  }
}

// The corpus's hostile lines (2,000-byte names, format directives, unknown option names, spot
// settings of nan and 1e39) are read; the assigners then announce onto a knob whose spot
// settings are stray, everything is drawn, the spot is hit-tested and the tree written back.
TEST(ModAssigner, HostileDescriptionLinesAreReadDrawnAndWrittenBack) {
  const auto corpus = trx_test::guiSetupCorpusLines("mod_assigner.txt");
  ASSERT_TRUE(corpus);
  MatrixDesk d;
  d.set(d.mm1, {1, 0, 1, 0, 0.5f, 0});
  d.desk.parse(*corpus);
  auto* a1 = dynamic_cast<AM_View_ModAssigner*>(d.desk.find("A1"));
  auto* k1 = dynamic_cast<AM_View_Knob*>(d.desk.find("K1"));
  ASSERT_NE(a1, nullptr);
  ASSERT_NE(k1, nullptr);
  EXPECT_LE(std::strlen(a1->displayText()), 31u);
  k1->connectParameterPort(0, d.info(d.cut));
  k1->setVisible(true, AM_ViewControl::kAllLayers, false);
  k1->setFlags(k1->getFlags() & ~AM_ViewControl::kFlagEditable);
  a1->setModSource("LFO1");
  a1->announceAssignments();
  ASSERT_EQ(k1->shownDepth(), d.info(d.mm1.depth1));
  d.desk.viewMan->redrawAll();
  for (const AM_Point& p : {AM_Point{120, 110}, k1->matrixSpotCentre(), AM_Point{1e30f, -1e30f}})
    (void)k1->isInMatrixSpot(p);
  d.desk.viewMan->handleMouseDown({124, 104}, 0);
  d.desk.viewMan->handleMouseUp({124, 104});
  std::string written;
  d.desk.viewMan->getRoot()->writeSetupTree(&written);
  a1->outputProperties(&written);
  EXPECT_NE(written.find("name='ModSource' id='0' value='LFO1'"), std::string::npos);
}

}  // namespace
}  // namespace mod_assigner_test_cpp
