// The meter: running-light chains made by duplicating a lamp, the multi-meter markers, the
// redraw rule over a scripted value sequence (plain, with a frame strip, with a strip without
// frames), the module refresher, the record polling with its countdown, and the description
// lines and design menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "AM_Graphic.h"
#include "AM_StandardControls.h"
#include "AM_View_Meter.h"
#include "EditorBench.h"
#include "InputTestSupport.h"
#include "LogCapture.h"

namespace meter_test_cpp {
namespace {

using view_test::Editor;

namespace {

// Counts its paints (as the background of a meter: one per drawing of the meter).
class CountingGraphic : public AM_Graphic {
 public:
  explicit CountingGraphic(AM_ViewMan* viewMan) : AM_Graphic(viewMan, 0) {}
  // Nothing is drawn here, only recorded, so a test can tell both how often the meter painted the
  // graphic and with which value.
  void paint(AM_Context*, const AM_Rect&, float value, float, float, AM_Colour*,
             AM_Colour*) override {
    ++paints;
    values.push_back(value);
  }
  std::int32_t paints = 0;
  std::vector<float> values;
};

// An editor with the standard types, a level meter parameter "Lvl", a step position "Pos"
// (0-3) and two 12-byte level records.
struct MeterDesk {
  Editor e{400, 200, &registerStandardControlTypes};
  // These are the provider's parameter indexes, used to set values and records behind the meter's
  // back.
  std::int32_t level, pos, multi, surround;
  MeterDesk() {
    level = e.provider.addParameter(e.module, "Lvl", "Level", k_meter, 0, 1, 0);
    pos = e.provider.addParameter(e.module, "Pos", "Position", k_meter, 0, 3, 0);
    multi = e.provider.addParameter(e.module, "MM", "Multi", k_chunkArray, 0, 12, 0);
    surround = e.provider.addParameter(e.module, "SV", "Surround", k_chunkArray, 0, 12, 0);
    e.viewInterface.attachViewMan(e.viewMan.get());
    e.editRoot->setEditable(false);  // no design backdrop
    // A backdrop that each drawing paints anew.
    e.editRoot->setColour(e.viewMan->findColour("grey20"), AM_View_Pane::kBackground);
  }
  AM_View_Meter* meter(const char* name) { return dynamic_cast<AM_View_Meter*>(e.find(name)); }
  // A record is eight level bytes followed by a 32-bit division count. Missing levels are filled
  // with 255, which means no marker: {100} with 100 divisions becomes 100, seven times 255, then
  // the count. The vector is taken by value, so the padding stays out of the caller's list.
  void setRecord(std::int32_t index, std::vector<std::uint8_t> levels, std::int32_t divisions) {
    // The bytes go straight into the provider's storage and nobody is told, so the meter sees them
    // only when its timer polls.
    auto* bytes = static_cast<std::uint8_t*>(e.provider.valuePointer(index));
    levels.resize(8, 255);
    std::memcpy(bytes, levels.data(), 8);
    std::memcpy(bytes + 8, &divisions, 4);
  }
  // One drawing of whatever is dirty.
  void draw() { e.viewMan->drawDirty(); }
};

// The stride counts pixels, not bytes, since the factor of 4 is applied after the column is added.
std::uint32_t pixel(const AM_Context& context, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, context.buffer() + (std::size_t(y) * context.stride() + x) * 4, 4);
  return v;
}

// Channel 0 is the lowest byte of the pixel value and 3 the highest; the tests compare channels
// without caring which colour each one is.
std::uint8_t channel(std::uint32_t pixel, int c) { return std::uint8_t(pixel >> (8 * c)); }

}  // namespace

TEST(Meter, DuplicatedLampsMakeARunningLightThatLightsOneLampAtATime) {
  MeterDesk d;
  d.e.parse(
      "CONTROL type='Meter' name='L1' bounds='10 10 20 20' parent='root'\n"
      "PARAMETER control='L1' port='Meter Value' module='Mod' parameter='Pos'\n"
      "PROPERTY control='L1' name='RunningLight' id='0' value='Yes'\n"
      "PROPERTY control='L1' name='runningStep' id='0' value='0'\n"
      "PROPERTY control='L1' name='runningRange' id='0' value='1'\n");
  AM_View_Meter* first = d.meter("L1");
  ASSERT_NE(first, nullptr);
  first->setColour(d.e.viewMan->findColour("red"), AM_View_Meter::kValue);
  // Duplicating the first lamp, then the copy, makes the lamps of 1..2 and 2..3.
  auto* second = dynamic_cast<AM_View_Meter*>(first->clone(false, nullptr, 30, 0));
  ASSERT_NE(second, nullptr);
  auto* third = dynamic_cast<AM_View_Meter*>(second->clone(false, nullptr, 30, 0));
  ASSERT_NE(third, nullptr);
  // A clone starts where its source ends: 0 + 1 = 1 for the second lamp and 1 + 1 = 2 for the
  // third, while the range itself is copied unchanged.
  EXPECT_FLOAT_EQ(second->runningStep(), 1.0f);
  EXPECT_FLOAT_EQ(third->runningStep(), 2.0f);
  EXPECT_FLOAT_EQ(third->runningRange(), 1.0f);
  // The copies must also keep the binding to "Pos", or they would never follow the position.
  ASSERT_NE(third->getParamInfo(0), nullptr);
  EXPECT_EQ(third->getParamInfo(0)->ParamID, d.pos);
  AM_View_Meter* lamps[] = {first, second, third};
  for (AM_View_Meter* lamp : lamps)
    lamp->setFlags(lamp->getFlags() & ~AM_ViewControl::kFlagEditable);

  // Each lamp unlit (3 lies beyond the chain).
  std::uint32_t unlit[3];
  d.e.provider.value(d.pos) = 3.0f;
  // The timer is what fetches the parameter's value, so it has to run on each lamp before the
  // redraw.
  for (AM_View_Meter* lamp : lamps) lamp->timer();
  d.e.viewMan->redrawAll();
  // The lamps are 20 wide and 30 apart, so column 20 + 30 * i is the middle of lamp i.
  for (int i = 0; i < 3; ++i) unlit[i] = pixel(d.e.screen, 20 + 30 * i, 20);
  // The values also jump back, from 2.5 to 0.5, so a lamp that fails to go out again is noticed.
  for (float v : {0.0f, 1.0f, 2.0f, 2.5f, 0.5f}) {
    SCOPED_TRACE(v);
    d.e.provider.value(d.pos) = v;
    for (AM_View_Meter* lamp : lamps) lamp->timer();
    d.e.viewMan->redrawAll();
    // A lamp's stretch includes its start but not its end: 1.0 lights only the second lamp, and
    // 2.5 truncates to 2, the third.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(pixel(d.e.screen, 20 + 30 * i, 20) != unlit[i], int(v) == i) << "lamp " << i;
  }
  // Dimming: 1.5 is halfway through the second lamp's stretch, drawn at half alpha.
  d.e.provider.value(d.pos) = 1.0f;
  for (AM_View_Meter* lamp : lamps) lamp->timer();
  d.e.viewMan->redrawAll();
  // The second lamp at 1.0, still without dimming, gives the full colour that the dimmed one is
  // compared with.
  const std::uint32_t full = pixel(d.e.screen, 50, 20);
  for (AM_View_Meter* lamp : lamps) lamp->setProperty("Dimming", 0, "Yes");
  d.e.provider.value(d.pos) = 1.5f;
  for (AM_View_Meter* lamp : lamps) lamp->timer();
  d.e.viewMan->redrawAll();
  const std::uint32_t half = pixel(d.e.screen, 50, 20);
  const std::uint32_t dark = unlit[1];
  // 1.5 lies outside the first lamp's stretch of 0 to 1, so dimming must not leave it glowing.
  EXPECT_EQ(pixel(d.e.screen, 20, 20), unlit[0]);
  for (int c = 0; c < 4; ++c) {
    // Half alpha over the backdrop is the mean of the lit and unlit channel; the tolerance of 3
    // allows for rounding in the blend.
    const int expected = (int(channel(full, c)) + int(channel(dark, c))) / 2;
    EXPECT_NEAR(int(channel(half, c)), expected, 3) << "channel " << c;
  }
  // The mean alone could be met by an undimmed lamp if its colour were close to the backdrop, so
  // the two are also compared directly.
  EXPECT_NE(half, full);
}

// With step 1 and range 0 the stretch is empty. Dimming would need the position within the range,
// which at value 1 is 0 / 0.
TEST(Meter, ALampOfRangeZeroNeverLightsAndNeverDivides) {
  MeterDesk d;
  d.e.parse(
      "CONTROL type='Meter' name='L' bounds='10 10 20 20' parent='root'\n"
      "PARAMETER control='L' port='Meter Value' module='Mod' parameter='Pos'\n"
      "PROPERTY control='L' name='RunningLight' id='0' value='Yes'\n"
      "PROPERTY control='L' name='Dimming' id='0' value='Yes'\n"
      "PROPERTY control='L' name='runningStep' id='0' value='1'\n"
      "PROPERTY control='L' name='runningRange' id='0' value='0'\n");
  AM_View_Meter* lamp = d.meter("L");
  auto* strip = new CountingGraphic(d.e.viewMan.get());
  d.e.viewMan->addGraphic(strip);
  lamp->setColour(d.e.viewMan->findColour("red"), AM_View_Meter::kValue);
  // "Pos" is still 0 here, away from the lamp's step, so this picture shows the lamp unlit.
  d.e.viewMan->redrawAll();
  const std::uint32_t dark = pixel(d.e.screen, 20, 20);
  // The value is set exactly on the step, the one place where an empty stretch could be mistaken
  // for a hit.
  d.e.provider.value(d.pos) = 1.0f;
  lamp->timer();
  d.e.viewMan->redrawAll();
  EXPECT_EQ(pixel(d.e.screen, 20, 20), dark);
  // With a strip, an unlit lamp paints it with 0.
  lamp->setGraphic(strip, AM_View_Meter::kMeterValue);
  d.e.viewMan->redrawAll();
  ASSERT_FALSE(strip->values.empty());
  // A NaN from a division by zero would fail this comparison too, as it equals nothing.
  EXPECT_EQ(strip->values.back(), 0.0f);
}

// The meter is 101 columns wide, so there are 100 steps from the first to the last and a marker
// sits at level / divisions * 100: 127 of 254 gives column 50.
TEST(Meter, MultiMeterMarkersSitAtTheirLevels) {
  struct Case {
    std::vector<std::uint8_t> levels;
    std::int32_t divisions;
    std::vector<int> lit;  // columns from the meter's left edge
  } const cases[] = {
      {{}, 100, {}},                // every level 255: no marker
      {{100}, 100, {100}},          // full scale at the far end
      {{0, 50}, 100, {0, 50}},      // the second marker takes the first colour
      {{200}, 100, {100}},          // beyond full scale stays at the far end
      {{127}, 0, {50}},             // no division count: 254 divisions
      {{255, 255, 25}, 100, {25}},  // empty markers before a set one
  };
  for (const Case& c : cases) {
    // A new desk for each case keeps markers and polling state of the previous record out of the
    // picture.
    MeterDesk d;
    d.e.parse(
        "CONTROL type='Meter' name='M' bounds='10 10 101 10' parent='root'\n"
        "PARAMETER control='M' port='MultiMeter' module='Mod' parameter='MM'\n");
    AM_View_Meter* meter = d.meter("M");
    ASSERT_NE(meter, nullptr);
    meter->setColour(d.e.viewMan->findColour("red"), AM_View_Meter::kValue);
    // The second marker's own colour is taken away, so in the case {0, 50} it shows up only if it
    // falls back to the first colour.
    meter->setColour(nullptr, AM_View_Meter::kValue + 1);
    meter->setColour(d.e.viewMan->findColour("blue"), AM_View_Meter::kValue + 2);
    d.e.viewMan->redrawAll();
    // Column 5 lies left of the meter, which starts at 10, so this is the plain backdrop.
    const std::uint32_t dark = pixel(d.e.screen, 5, 15);
    d.setRecord(d.multi, c.levels, c.divisions);
    meter->timer();
    d.e.viewMan->redrawAll();
    std::vector<int> lit;
    // Every column of the middle row is compared, so the lists match only if each marker is a
    // single column wide and nothing else is drawn there.
    for (int x = 0; x < 101; ++x)
      if (pixel(d.e.screen, 10 + x, 15) != dark) lit.push_back(x);
    EXPECT_EQ(lit, c.lit) << int(c.levels.empty() ? 255 : c.levels[0]) << "/" << c.divisions;
  }
}

// The steps of a case run on one meter, so each is judged by what the earlier ones left behind and
// their order matters.
TEST(Meter, RedrawsOnlyOnAVisibleChange) {
  struct Case {
    const char* what;
    std::int32_t frames;  // -1: no strip
    // Each step is a value and whether it must redraw. With 11 frames the nearest of frames 0 to
    // 10 decides: 0.46 and 0.54 both show frame 5, so the second draws nothing, while 0.56 moves
    // on to frame 6.
    std::vector<std::pair<float, bool>> steps;
  } const cases[] = {
      {"plain",
       -1,
       {{0.005f, false},
        {0.009f, false},
        {0.02f, true},
        {0.025f, false},
        {0.02f, false},
        {0.5f, true},
        {0.5f, false}}},
      {"11 frames", 11, {{0.44f, true}, {0.46f, true}, {0.54f, false}, {0.56f, true}}},
      {"no frames", 0, {{0.3f, false}, {0.9f, false}, {0.0f, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeterDesk d;
    d.e.parse(
        "CONTROL type='Meter' name='M' bounds='10 10 100 10' parent='root'\n"
        "PARAMETER control='M' port='Meter Value' module='Mod' parameter='Lvl'\n");
    AM_View_Meter* meter = d.meter("M");
    auto* background = new CountingGraphic(d.e.viewMan.get());
    d.e.viewMan->addGraphic(background);
    meter->setGraphic(background, AM_View_Meter::kMeterBackground);
    // A count of 0 still sets a strip, only one without frames, which is a different case from
    // having none.
    if (c.frames >= 0) {
      auto* strip = new CountingGraphic(d.e.viewMan.get());
      for (int i = 0; i < c.frames; ++i) strip->add(new CountingGraphic(d.e.viewMan.get()));
      d.e.viewMan->addGraphic(strip);
      meter->setGraphic(strip, AM_View_Meter::kMeterValue);
    }
    // Making the controls and setting graphics leaves the meter dirty; drawing that away first
    // keeps it from being counted against the first step.
    d.draw();
    for (const auto& [value, redraws] : c.steps) {
      const std::int32_t before = background->paints;
      d.e.provider.value(d.level) = value;
      meter->timer();
      d.draw();
      // Only whether the background was painted counts, not how often, as one drawing may take
      // more than one paint.
      EXPECT_EQ(background->paints > before, redraws) << value;
    }
  }
}

// Three knobs tell apart what is resent: K1 is an ordinary parameter of the meter's module, K2 a
// transient one, and K3 belongs to another module.
TEST(Meter, AModuleUpdateMeterResendsItsModuleWithoutRedrawing) {
  Editor e{400, 200, &registerStandardControlTypes};
  const std::int32_t other = e.provider.addModule("Other");
  const std::int32_t cut = e.provider.addParameter(e.module, "Cut", "Cutoff", k_float, 0, 100, 10);
  const std::int32_t transient =
      e.provider.addParameter(e.module, "Tr", "Transient", k_float, 0, 100, 10, k_transient);
  const std::int32_t update = e.provider.addParameter(e.module, "Upd", "Update", k_meter, 0, 10, 0);
  // It has the same short name as the first module's parameter, so a match by name alone would
  // wrongly update K3.
  const std::int32_t foreign = e.provider.addParameter(other, "Cut", "Cutoff", k_float, 0, 100, 10);
  e.viewInterface.attachViewMan(e.viewMan.get());
  e.parse(
      "CONTROL type='Meter' name='M' bounds='300 100 50 10' parent='root'\n"
      "PARAMETER control='M' port='Meter Value' module='Mod' parameter='Upd'\n"
      "PROPERTY control='M' name='ModuleUpdate' id='0' value='whatever'\n"
      "CONTROL type='Knob' name='K1' bounds='0 0 20 20' parent='root'\n"
      "PARAMETER control='K1' port='Value' module='Mod' parameter='Cut'\n"
      "CONTROL type='Knob' name='K2' bounds='30 0 20 20' parent='root'\n"
      "PARAMETER control='K2' port='Value' module='Mod' parameter='Tr'\n"
      "CONTROL type='Knob' name='K3' bounds='60 0 20 20' parent='root'\n"
      "PARAMETER control='K3' port='Value' module='Other' parameter='Cut'\n");
  auto* meter = dynamic_cast<AM_View_Meter*>(e.find("M"));
  ASSERT_NE(meter, nullptr);
  // The description gave "whatever" as the value, so the option is switched on by more than the
  // word "Yes".
  EXPECT_TRUE(meter->isModuleUpdate());
  // The engine changed the module's values without telling the editor.
  for (std::int32_t p : {cut, transient, foreign}) e.provider.value(p) = 70.0f;
  // "Upd" is still 0, so this tick must resend nothing although the knobs' values are already out
  // of date.
  meter->timer();
  EXPECT_FLOAT_EQ(e.find("K1")->getValue(0), 10.0f);  // no change of the meter yet
  e.provider.value(update) = 1.0f;
  AM_Rect dirty;
  // This empties the region collected while the controls were made, so the next one holds only
  // what the following tick invalidated.
  e.viewMan->takeInvalidRegion(dirty);
  meter->timer();
  // Only the knob that took its value wants drawing, not the meter.
  ASSERT_TRUE(e.viewMan->takeInvalidRegion(dirty));
  // The meter starts at (300, 100) and K1 ends at (20, 20), so a region that stops at those limits
  // cannot include the meter.
  EXPECT_LE(dirty.x + dirty.width, 300.0f);
  EXPECT_LE(dirty.y + dirty.height, 100.0f);
  EXPECT_FLOAT_EQ(e.find("K1")->getValue(0), 70.0f);
  EXPECT_FLOAT_EQ(e.find("K2")->getValue(0), 10.0f);  // transient: left out
  EXPECT_FLOAT_EQ(e.find("K3")->getValue(0), 10.0f);  // another module
  // The meter has taken the new value even though it did not ask to be drawn.
  EXPECT_FLOAT_EQ(meter->value(), 1.0f);
}

// Both records are bound to one meter with different contents, so a mix-up of the two buffers
// would show.
TEST(Meter, RecordsArePolledEveryFifthTickWhileUnchangedAndKeptApart) {
  MeterDesk d;
  d.e.parse(
      "CONTROL type='Meter' name='M' bounds='10 10 100 20' parent='root'\n"
      "PARAMETER control='M' port='MultiMeter' module='Mod' parameter='MM'\n"
      "PARAMETER control='M' port='SurroundVU' module='Mod' parameter='SV'\n");
  AM_View_Meter* meter = d.meter("M");
  d.setRecord(d.multi, {1, 2}, 10);
  d.setRecord(d.surround, {0x12, 0x34}, 0);
  // The first tick reads both records at once; the waiting starts only after a read that finds no
  // change.
  meter->timer();
  EXPECT_EQ(meter->multiMeterLevels().levels[1], 2);
  EXPECT_EQ(meter->multiMeterLevels().divisions, 10);
  EXPECT_EQ(meter->surroundLevels().levels[0], 0x12);
  EXPECT_EQ(meter->surroundLevels().levels[1], 0x34);
  meter->timer();  // unchanged: the next read waits four ticks
  d.setRecord(d.multi, {9}, 10);
  // The new record is already in the provider, yet these four ticks must still show the old level
  // 1; the fifth tick below reads the 9.
  for (int i = 0; i < 4; ++i) {
    meter->timer();
    EXPECT_EQ(meter->multiMeterLevels().levels[0], 1) << i;
  }
  meter->timer();
  EXPECT_EQ(meter->multiMeterLevels().levels[0], 9);
  EXPECT_EQ(meter->surroundLevels().levels[0], 0x12);
  // A hidden meter reads nothing.
  meter->setVisible(false, AM_ViewControl::kAllLayers, false);
  d.setRecord(d.multi, {7}, 10);
  // Ten ticks are twice the polling interval, so a visible meter would certainly have read the 7
  // by now.
  for (int i = 0; i < 10; ++i) meter->timer();
  EXPECT_EQ(meter->multiMeterLevels().levels[0], 9);
}

TEST(Meter, AShortRecordReadsAsNoLevelsBeyondItsEnd) {
  Editor e{400, 200, &registerStandardControlTypes};
  // The upper limit of 3 makes the record three bytes long, which cuts it off within the levels.
  const std::int32_t shortRecord =
      e.provider.addParameter(e.module, "MM", "Multi", k_chunkArray, 0, 3, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  e.parse(
      "CONTROL type='Meter' name='M' bounds='10 10 100 20' parent='root'\n"
      "PARAMETER control='M' port='MultiMeter' module='Mod' parameter='MM'\n");
  auto* meter = dynamic_cast<AM_View_Meter*>(e.find("M"));
  std::memset(e.provider.valuePointer(shortRecord), 7, 3);
  meter->timer();
  const AM_MultiMeterRecord& r = meter->multiMeterLevels();
  // Levels past the end read as 255, no marker, and the division count as 0 instead of whatever
  // lies behind the three bytes.
  EXPECT_EQ(std::vector<int>(r.levels, r.levels + 8),
            (std::vector<int>{7, 7, 7, 255, 255, 255, 255, 255}));
  EXPECT_EQ(r.divisions, 0);
  // The capture has to exist before the redraw, since the missing division count is reported while
  // drawing.
  trx_test::LogCapture log;
  e.viewMan->redrawAll();
  EXPECT_TRUE(log.contains("div not set - 0"));
}

TEST(Meter, DescriptionLinesAndDesignMenuToggleTheOptions) {
  MeterDesk d;
  d.e.parse(
      "CONTROL type='Meter' name='M' bounds='10 10 100 20' parent='root'\n"
      "PROPERTY control='M' name='direction' id='0' value='vertical'\n"
      "PROPERTY control='M' name='RunningLight' id='0' value='Yes'\n"
      "PROPERTY control='M' name='runningStep' id='0' value='2.5'\n"
      "PROPERTY control='M' name='runningRange' id='0' value='0.25'\n");
  AM_View_Meter* meter = d.meter("M");
  std::string lines;
  meter->writeSetupLines(&lines);
  // Numbers are written with two decimals, so the 2.5 that was read comes back as 2.50.
  for (const char* line : {"PROPERTY control='M' name='direction' id='0' value='vertical'",
                           "PROPERTY control='M' name='RunningLight' id='0' value='Yes'",
                           "PROPERTY control='M' name='runningStep' id='0' value='2.50'",
                           "PROPERTY control='M' name='runningRange' id='0' value='0.25'"})
    EXPECT_NE(lines.find(line), std::string::npos) << line;
  // Options that are off leave no line at all.
  EXPECT_EQ(lines.find("Dimming"), std::string::npos);
  EXPECT_EQ(lines.find("ModuleUpdate"), std::string::npos);
  // The meter was vertical until now, so an unknown word does not keep the old direction but falls
  // back to horizontal.
  meter->setProperty("direction", 0, "sideways");
  EXPECT_FALSE(meter->isVertical());
}

TEST(Meter, TheDesignMenuTogglesTheFourOptions) {
  // The control is made by its type name below, so the types must be registered first.
  registerStandardControlTypes();
  input_test::Desk d(true);
  auto* meter = dynamic_cast<AM_View_Meter*>(d.viewMan->createControl("Meter", nullptr));
  ASSERT_NE(meter, nullptr);
  d.viewMan->getRootView()->addChild(meter, AM_ViewControl::kAllLayers, false);
  struct {
    const char* item;
    // A pointer to the getter lets one loop check each option; they are switched on one after
    // another on the same meter and stay on.
    bool (AM_View_Meter::*flag)() const;
  } const cases[] = {{"vertical", &AM_View_Meter::isVertical},
                     {"ModuleUpdate", &AM_View_Meter::isModuleUpdate},
                     {"Dimming", &AM_View_Meter::isDimming},
                     {"RunningLight", &AM_View_Meter::isRunningLight}};
  for (const auto& c : cases) {
    // The answer to a menu is queued before the menu is opened, and 0 chooses nothing: this first
    // showing only serves to find the item.
    d.viewMan->menuChoices.push_back(0);
    meter->buildEditMenu({0, 0}, true);
    const std::int32_t index = d.viewMan->itemIndex(c.item);
    // Item 0 is the menu's head, so an index of 0 means the text was not found.
    ASSERT_NE(index, 0) << c.item;
    EXPECT_FALSE(d.viewMan->shownMenus.back()[std::size_t(index)].flags &
                 AM_ViewMenuItem::kChecked);
    // The index found in the first showing is used again, which relies on the menu being built in
    // the same order each time.
    d.viewMan->menuChoices.push_back(index);
    meter->buildEditMenu({0, 0}, true);
    EXPECT_TRUE((meter->*c.flag)()) << c.item;
    // The menu is opened a third time without a choice, because the check mark shows only in a
    // menu built after the change.
    d.viewMan->menuChoices.push_back(0);
    meter->buildEditMenu({0, 0}, true);
    EXPECT_TRUE(d.viewMan->shownMenus.back()[std::size_t(index)].flags & AM_ViewMenuItem::kChecked);
  }
}

}  // namespace
}  // namespace meter_test_cpp
