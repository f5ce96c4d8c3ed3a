// The MIDI-assignment table on the bench with the engine's InterCom parameters: what each
// gesture sends (one message, at the right moment, with the map's own line), what the cells
// show, the parameter menu's module order, reloads once per change count.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AM_PatchingControls.h"
#include "AM_PreferencesAudio.h"
#include "AM_PreferencesView.h"
#include "AM_View_MidiAssignMenu.h"
#include "EditorBench.h"
#include "FileText.h"
#include "InputTestSupport.h"
#include "LogCapture.h"
#include "MidiAssignMap.h"
#include "ProductIdentity.h"
#include "TempDataFolder.h"

namespace midi_assign_menu_test_cpp {
namespace {

using Table = AM_View_MidiAssignMenu;

// Counts the reloads of the editor's map.
class MidiViewMan : public input_test::RecordingViewMan {
 public:
  using RecordingViewMan::RecordingViewMan;
  bool loadMidiAssignFile() override {
    ++loads;
    return readsFile ? RecordingViewMan::loadMidiAssignFile() : true;
  }
  int loads = 0;
  // The editor's copy is read from the assign file, as the product's editor reads it.
  bool readsFile = false;
};

struct Indices {
  std::int32_t osc2Pitch = -1, osc10Pitch = -1, osc2Shape = -1;
  view_test::TestInterCom interCom;
};

// Modules "Osc 10" and "Osc 2" with learnable parameters; the table "MT" at the top left.
struct MidiDesk : Indices, trx_test::EditorBench<MidiViewMan> {
  explicit MidiDesk(bool instrument = false)
      : EditorBench({.width = 700,
                     .height = 500,
                     .product = "MidiDesk",
                     .module = "Osc 10",
                     .registerTypes = &registerPatchingControlTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t osc10) {
                       osc10Pitch = p.addParameter(osc10, "Pit", "Pitch", k_float, -24, 24, 0);
                       const std::int32_t osc2 = p.addModule("Osc 2");
                       osc2Pitch = p.addParameter(osc2, "Pit", "Pitch", k_float, -24, 24, 0);
                       osc2Shape = p.addParameter(osc2, "Shp", "Shape", k_float, 0, 1, 0);
                       p.addParameter(osc2, "Lvl", "Level meter", k_meter, 0, 1, 0);
                       p.addParameter(osc2, "Fix", "Fixed", k_float, 1, 1, 1);
                       interCom.addTo(p);
                     }}) {
    viewInterface.interCom = &interCom;
    ProcessDescription d = viewMan->getProcessDescription();
    d.instrument = instrument ? 1 : 0;
    viewMan->setProcessDescription(d);
    editRoot->setEditable(false);
    parse("CONTROL type='MidiAssignMenu' name='MT' bounds='0 0 430 12' parent='root'\n");
    table = dynamic_cast<Table*>(find("MT"));
  }
  MidiAssignMap& map() {
    AM_PreferencesView* store = viewMan->getPreferencesView();
    if (!store->midiAssignMap()) store->setMidiAssignMap(std::make_unique<MidiAssignMap>());
    return *store->midiAssignMap();
  }
  AM_Point cell(std::int32_t column, std::int32_t row) {
    const AbstractTableColumn* c = table->columns()[std::size_t(column)];
    return {table->bounds().x + c->getX() + c->getWidth() / 2.0f,
            table->bounds().y + table->headerOffsetY() + float(row) * table->rowPitch() +
                table->rowHeight() / 2.0f};
  }
  // The messages sent to the engine's preferences with that subject.
  std::vector<std::string> sent(const std::string& subject) {
    std::vector<std::string> out;
    for (const std::string& s : interCom.sent)
      if (s.find(subject) != std::string::npos) out.push_back(s);
    return out;
  }
  std::string line(const MidiAssign& a) {
    char text[512];
    const std::int32_t n = MidiAssignMap::formatAssignLine(text, sizeof text, a, &viewInterface);
    return std::string(text, std::size_t(n));
  }
  Table* table = nullptr;
};

MidiAssign assign(std::uint8_t channel, std::uint8_t controller, std::int32_t parameter) {
  MidiAssign a;
  a.channel = channel;
  a.controller = controller;
  a.parameter = parameter;
  a.valueMode = 1;
  a.controllerMode = 2;
  return a;
}

TEST(MidiAssignMenu, CellsNameChannelsAndControllersWithoutReadingPastTheLists) {
  struct Case {
    std::int32_t controller, type;
    const char* shown;
  } const cases[] = {{5, 3, "05+37"}, {40, 3, "40"},    {40, 2, "40"},  {0, 2, "0"},
                     {0, 3, "00+32"}, {31, 3, "31+63"}, {127, 2, "127"}};
  for (const Case& c : cases)
    EXPECT_EQ(Table::controllerText(c.controller, c.type), c.shown)
        << c.controller << "/" << c.type;
  EXPECT_EQ(Table::channelText(0), "0");
  EXPECT_EQ(Table::channelText(16), "16");
}

TEST(MidiAssignMenu, ModulesAreOfferedWithNumberedStemsInCountingOrder) {
  MidiDesk desk;
  ASSERT_NE(desk.table, nullptr);
  // Only the learnable parameters' modules, "Osc 2" before "Osc 10" (the meter, the fixed
  // parameter and the InterCom's own parameters are not offered).
  EXPECT_EQ(desk.table->moduleNames(), (std::vector<std::string>{"Osc 2", "Osc 10"}));
  EXPECT_TRUE(Table::moduleNameLess("Osc 2", "Osc 10"));
  EXPECT_FALSE(Table::moduleNameLess("Osc 10", "Osc 2"));
  EXPECT_TRUE(Table::moduleNameLess("Amp", "Osc 1"));
  // An effect offers three modes, an instrument five.
  EXPECT_EQ(desk.table->lastModeOffered(), 3);
  EXPECT_EQ(MidiDesk(true).table->lastModeOffered(), 5);
}

TEST(MidiAssignMenu, ChoosingAParameterInTheAddRowSendsOneAssignLine) {
  MidiDesk desk;
  desk.table->setAddRowShown(true);
  // The first press shows the menu (nothing chosen), the second chooses "Shape" of "Osc 2".
  desk.table->mouseDown(desk.cell(Table::kParameter, 0), 0);
  desk.table->mouseUp({}, 0);
  const std::int32_t shape = desk.viewMan->itemIndex("Shape");
  ASSERT_GT(shape, 0);
  EXPECT_TRUE(desk.sent("ADD_MIDI_ASSIGN").empty());
  desk.viewMan->menuChoices.push_back(shape);
  desk.table->mouseDown(desk.cell(Table::kParameter, 0), 0);
  desk.table->mouseUp({}, 0);
  const std::vector<std::string> adds = desk.sent("ADD_MIDI_ASSIGN");
  ASSERT_EQ(adds.size(), 1u);
  const std::string expected = desk.line(assign(1, 1, desk.osc2Shape));
  EXPECT_NE(adds[0].find(expected), std::string::npos) << adds[0] << " / " << expected;
  EXPECT_FALSE(desk.table->isAddRowShown());
  EXPECT_TRUE(desk.sent("SINGLE_MIDI_ASSIGN").empty());
}

TEST(MidiAssignMenu, DragsSendOnlyForRealRowsAndOnlyAtMouseUp) {
  MidiDesk desk;
  desk.map().appendAssign(assign(1, 10, desk.osc2Pitch));
  desk.table->setAddRowShown(true);
  // The add row's channel: the new assignment changes, nothing is sent.
  AM_Point p = desk.cell(Table::kChannel, 1);
  desk.table->mouseDown(p, 0);
  desk.table->mouseDrag({p.x, p.y - 60.0f}, 0);
  desk.table->mouseUp({}, 0);
  EXPECT_EQ(desk.table->newAssign().channel, 8);  // 60 px x 2/17 = 7 steps
  EXPECT_TRUE(desk.interCom.sent.empty());
  // Row 0's controller: changed in the editor's copy while dragging, sent once at mouse up.
  p = desk.cell(Table::kController, 0);
  desk.table->mouseDown(p, 0);
  for (int i = 1; i <= 5; ++i) desk.table->mouseDrag({p.x, p.y - 20.0f * float(i)}, 0);
  EXPECT_TRUE(desk.interCom.sent.empty());
  desk.table->mouseUp({}, 0);
  const std::vector<std::string> changed = desk.sent("SINGLE_MIDI_ASSIGN_CHANGED");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(desk.map().assignAt(0)->controller, 20);
  EXPECT_NE(changed[0].find("0->" + desk.line(*desk.map().assignAt(0))), std::string::npos)
      << changed[0];
}

TEST(MidiAssignMenu, TheDeleteCellSendsTheRowAndDropsOneRowAtOnce) {
  MidiDesk desk;
  desk.map().appendAssign(assign(1, 10, desk.osc2Pitch));
  desk.map().appendAssign(assign(2, 11, desk.osc2Shape));
  desk.table->mouseDown(desk.cell(Table::kDelete, 0), 0);
  desk.table->mouseUp({}, 0);
  const std::vector<std::string> deleted = desk.sent("SINGLE_MIDI_ASSIGN_DELETED");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].substr(deleted[0].size() - 1), "0");
  EXPECT_EQ(desk.table->getRowCount(), 1);
  EXPECT_EQ(desk.table->currentDataRow(), -1);
}

TEST(MidiAssignMenu, OneChangeCountReloadsOnceByMessageOrTimer) {
  MidiDesk desk;
  const std::string count = std::to_string(MidiAssignMap::writeCount());
  desk.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", count.c_str());
  EXPECT_EQ(desk.viewMan->loads, 1);
  desk.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", count.c_str());
  for (int i = 0; i < 60; ++i) desk.table->timer();
  EXPECT_EQ(desk.viewMan->loads, 1);
  desk.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "not a number");
  EXPECT_EQ(desk.viewMan->loads, 1);
  desk.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", (count + "1").c_str());
  EXPECT_EQ(desk.viewMan->loads, 2);
  // The timer sees the process's count again: one more reload, then none.
  for (int i = 0; i < 60; ++i) desk.table->timer();
  EXPECT_EQ(desk.viewMan->loads, 3);
}

// The add row against the engine's side of the assigns: 1,023 assigns added one by one through
// the table fill the map; the 1,024th is refused (logged), and the file and the table keep every
// earlier assign.
TEST(MidiAssignMenu, TheAddRowFillsTheMapTo1023AndThe1024thIsRefusedLosingNothing) {
  // The editor's and the engine's Support folder, where the assign file lives.
  trx_test::TempDataFolder data("MidiDesk");
  trx_test::LogCapture log;
  MidiDesk desk;
  desk.viewMan->readsFile = true;
  const ProcessDescription& d = desk.viewMan->getProcessDescription();
  AM_PreferencesAudio engine(
      makeProductIdentity(d.productName, d.maker, d.productName, d.productName, true));
  engine.setMidiAssignMap(std::make_unique<MidiAssignMap>());
  // The table's message handed to the engine, the engine's news back to the table.
  const auto add = [&] {
    // Shown, the add row is scrolled to.
    desk.table->setAddRowShown(true);
    desk.viewMan->menuChoices.push_back(desk.viewMan->itemIndex("Shape"));
    const std::int32_t addRow = desk.table->getRowCount() - desk.table->firstShownRow();
    desk.table->mouseDown(desk.cell(Table::kParameter, addRow), 0);
    desk.table->mouseUp({}, 0);
    ASSERT_EQ(desk.interCom.sent.size(), 1u);
    const std::string message = desk.interCom.sent.back();
    desk.interCom.sent.clear();
    const std::size_t subject = message.find("\\#"), body = message.find("\\+");
    ASSERT_TRUE(subject != std::string::npos && body != std::string::npos) << message;
    EXPECT_EQ(message.substr(subject + 2, body - subject - 2), "ADD_MIDI_ASSIGN");
    engine.receiveCom("ADD_MIDI_ASSIGN", message.c_str() + body + 2, nullptr, &desk.viewInterface);
    desk.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED",
                           std::to_string(MidiAssignMap::writeCount()).c_str());
  };
  // The menu's items are known once it has been shown.
  desk.table->setAddRowShown(true);
  desk.table->mouseDown(desk.cell(Table::kParameter, 0), 0);
  desk.table->mouseUp({}, 0);
  ASSERT_GT(desk.viewMan->itemIndex("Shape"), 0);
  for (int i = 0; i < MidiAssignMap::kMaxAssigns; ++i) {
    add();
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(engine.midiAssignMap()->assignCount(), 1023);
  ASSERT_TRUE(engine.midiAssignFilePath().has_value());
  EXPECT_EQ(desk.table->getRowCount(), 1023);
  const std::string full = trx_test::readFileText(*engine.midiAssignFilePath());
  EXPECT_FALSE(log.contains("too many midi assigns"));

  add();
  EXPECT_TRUE(log.contains("error: too many midi assigns. cannot set any more!"));
  EXPECT_EQ(engine.midiAssignMap()->assignCount(), 1023);
  EXPECT_EQ(trx_test::readFileText(*engine.midiAssignFilePath()), full);
  EXPECT_EQ(desk.table->getRowCount(), 1023);
  EXPECT_EQ(desk.map().assignAt(1022)->parameter, desk.osc2Shape);
}

}  // namespace
}  // namespace midi_assign_menu_test_cpp
