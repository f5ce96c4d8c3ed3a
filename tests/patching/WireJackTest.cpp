// The patch-cable jacks and their boss on a three-source, three-input patch: port values to
// cable states, pending sources, "WireUp!", colours, keys, the texts' round trip through the
// engine's state, hostile sequence texts, orphan removal as one undo step, adoption of the boss.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_KeyValueMap.h"
#include "LogCapture.h"
#include "WireTestSupport.h"

namespace wire_jack_test_cpp {
namespace {

using wire_test::WireDesk;

std::string sourceName(const AM_View_WireIn* jack) {
  return jack->sourceJack() ? jack->sourceJack()->getName() : "-";
}

bool listed(WireDesk& desk, AM_ViewControl* control) {
  return desk.viewMan->getOverlayIndex(control) >= 0;
}

std::string keyOf(const char* parameter, const char* module) {
  return wireKeyOf(wireHash(parameter, module));
}

long painted(const AM_Context& c, AM_Point p) {
  const int x = int(p.x), y = int(p.y);
  return c.buffer()[(std::size_t(y) * std::size_t(c.stride()) + std::size_t(x)) * 4 + 3];
}

TEST(WireJack, PortValuesSetTheCableState) {
  WireDesk desk;
  desk.setupLoaded();
  struct Case {
    float value;
    const char* source;
    bool pending, drawn;
  };
  const Case cases[] = {{1, "Wire@LFO1", false, true}, {3.4f, "Wire@Env1", false, true},
                        {4, "-", true, false},         {2.6f, "Wire@Env1", false, true},
                        {0, "-", false, false},        {2, "Wire@LFO2", false, true}};
  for (const Case& c : cases) {
    desk.hostSets(desk.flt, c.value);
    EXPECT_EQ(sourceName(desk.fltIn), c.source) << c.value;
    EXPECT_EQ(desk.fltIn->isPending(), c.pending) << c.value;
    EXPECT_EQ(listed(desk, desk.fltIn), c.drawn) << c.value;
    if (c.drawn) {
      // The source jack shows the cable's colour (for the next cable dragged from it).
      EXPECT_EQ(desk.fltIn->sourceJack()->getWireColour(),
                desk.fltIn->getColour(AM_View_WireIn::kWire));
      std::int32_t n = 0;
      const AM_Point* path = desk.fltIn->getPath(n);
      ASSERT_GE(n, 2);
      // From the source jack's centre to the input jack's centre (the upper end first).
      EXPECT_FLOAT_EQ(path[0].y, 32.0f);
      EXPECT_FLOAT_EQ(path[n - 1].y, 242.0f);
    }
  }
  // Value 0 also unstacks the plug.
  desk.hostSets(desk.osc, 2);
  desk.fltIn->setStackedOn(desk.oscIn);
  desk.hostSets(desk.flt, 0);
  EXPECT_EQ(desk.fltIn->stackedOn(), nullptr);
  EXPECT_FALSE(listed(desk, desk.fltIn));
}

TEST(WireJack, APendingSourceIsDrawnFromTheSetupMessageOn) {
  trx_test::LogCapture log;
  WireDesk desk;
  desk.hostSets(desk.amp, 4);  // "Env2": no jack yet
  EXPECT_TRUE(desk.ampIn->isPending());
  desk.setupLoaded();
  EXPECT_TRUE(log.contains("oopsie, still no Wiresource: AmpIn - Wire@Env2"));
  EXPECT_TRUE(desk.ampIn->isPending());

  desk.parse("CONTROL type='Wire Out' name='Wire@Env2' bounds='360 120 24 24' parent='root'\n");
  desk.setupLoaded();
  EXPECT_FALSE(desk.ampIn->isPending());
  EXPECT_EQ(sourceName(desk.ampIn), "Wire@Env2");
  ASSERT_TRUE(listed(desk, desk.ampIn));
  desk.viewMan->redrawAll();
  std::int32_t n = 0;
  const AM_Point* path = desk.ampIn->getPath(n);
  ASSERT_GT(n, 2);
  EXPECT_GT(painted(desk.screen, path[n / 2]), 0);
}

TEST(WireJack, ConnectedCablesAreDrawnOverTheEditorFromTheFirstFrame) {
  WireDesk desk;
  desk.hostSets(desk.osc, 1);
  desk.hostSets(desk.flt, 2);
  desk.hostSets(desk.amp, 3);
  desk.setupLoaded();
  desk.viewMan->redrawAll();
  for (AM_View_WireIn* jack : {desk.oscIn, desk.fltIn, desk.ampIn}) {
    std::int32_t n = 0;
    const AM_Point* path = jack->getPath(n);
    ASSERT_GT(n, 2) << jack->getName();
    EXPECT_GT(painted(desk.screen, path[n / 2]), 0) << jack->getName();
  }
  // Unplugged: the cable is no longer drawn (the bench's root has no background, so the screen
  // is cleared before the frame).
  std::int32_t n = 0;
  const AM_Point middle = desk.fltIn->getPath(n)[n / 2];
  desk.hostSets(desk.flt, 0);
  desk.screen.clear();
  desk.viewMan->redrawAll();
  EXPECT_EQ(painted(desk.screen, middle), 0);
}

TEST(WireJack, WireUpSelectsBySourceNameAfterAnyFiveCharacters) {
  WireDesk desk;
  desk.setupLoaded();
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {{"Wire@LFO2", 2}, {"XXXXXEnv1", 3}, {"Wire@Nope", 3},
                        {"Wire", 3},      {"", 3},          {"wire@LFO1", 1}};
  for (const Case& c : cases) {
    const std::size_t textsBefore = desk.viewInterface.sent.size();
    desk.fltIn->setProperty("WireUp!", 0, c.text);
    EXPECT_EQ(desk.value(desk.flt), c.value) << c.text;
    // Matched or not, the boss writes its texts again.
    bool wroteSequence = false;
    for (std::size_t i = textsBefore; i < desk.viewInterface.sent.size(); ++i)
      wroteSequence |= desk.viewInterface.sent[i].first == desk.sequence;
    EXPECT_TRUE(wroteSequence) << c.text;
  }
  // Each selection is one undo step.
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.value(desk.flt), 3.0f);
}

TEST(WireJack, ColoursCountModuloSixAndFollowTheBossesMap) {
  WireDesk desk;
  AM_View_WireIn::sColourCounter = 0;
  std::string shown;
  for (int i = 0; i < 7; ++i) {
    desk.ampIn->pickNextColour();
    shown += std::to_string(desk.ampIn->colourIndex());
  }
  EXPECT_EQ(shown, "1234501");
  EXPECT_STREQ(desk.ampIn->getColour(AM_View_WireIn::kWire)->getName(), "WireC2");

  // A preset's colour map names the filter cable's colour: the setup takes it over the counter.
  WireDesk reloaded;
  reloaded.hostSets(reloaded.flt, 1);
  reloaded.hostSetsText(reloaded.colours, keyOf("FltSource", "Flt") + ">4");
  reloaded.setupLoaded();
  EXPECT_EQ(reloaded.fltIn->colourIndex(), 4);
  EXPECT_STREQ(reloaded.fltIn->getColour(AM_View_WireIn::kWire)->getName(), "WireC5");
}

TEST(WireJack, KeysAreThreeSymbolsAndCollisionsTakeTheNextHash) {
  struct Case {
    std::uint32_t hash;
    const char* key;
  };
  for (const Case& c :
       {Case{0, "000"}, {61, "Z00"}, {62, "010"}, {3844, "001"}, {238327, "ZZZ"}, {238328, "000"}})
    EXPECT_EQ(wireKeyOf(c.hash), c.key) << c.hash;
  EXPECT_EQ(wireHash("ab", "c"), ((97u * 37u + 98u) * 37u) + 99u);
  EXPECT_EQ(wireHash("\xe9", ""), std::uint32_t(std::int32_t(char(0xe9))));

  // Two jacks on one selector hash alike: the later one in table order takes h + 1.
  WireDesk desk;
  desk.parse(
      "CONTROL type='Wire In' name='OscIn2' bounds='80 280 24 24' parent='root'\n"
      "PARAMETER control='OscIn2' port='Wire Param' module='Osc' parameter='Src'\n");
  desk.setupLoaded();
  const std::uint32_t h = wireHash("OscSource", "Osc");
  const std::string first = desk.oscIn->wireKey(), second = desk.jack("OscIn2")->wireKey();
  EXPECT_EQ(first, wireKeyOf(h));
  EXPECT_EQ(second, wireKeyOf(h + 1));
  ASSERT_EQ(desk.oscIn->wireTable().size(), 4u);
  EXPECT_EQ(desk.oscIn->wireTable()[0].jack, desk.oscIn);  // the boss comes first
  for (AM_View_WireIn* jack : {desk.oscIn, desk.fltIn, desk.ampIn, desk.jack("OscIn2")})
    EXPECT_EQ(jack->boss(), desk.oscIn);
}

// A patch with a stacked plug and recoloured cables, saved as the engine's texts.
struct SavedPatch {
  std::string sequence, colours;
  std::int32_t colourIndex[3] = {};
};

SavedPatch makeStackedPatch(WireDesk& desk) {
  desk.setupLoaded();
  desk.hostSets(desk.osc, 1);
  desk.hostSets(desk.flt, 1);
  desk.hostSets(desk.amp, 3);
  AM_View_WireIn::sGestureRunning = true;  // as the plug drop does
  desk.fltIn->setStackedOn(desk.oscIn);
  desk.fltIn->updatePath(true);
  desk.oscIn->writeWireTexts(desk.fltIn);
  AM_View_WireIn::sGestureRunning = false;
  desk.oscIn->setProperty("WireColor", 0, "2");
  desk.ampIn->setProperty("WireColor", 0, "5");
  SavedPatch saved{desk.text(desk.sequence), desk.text(desk.colours), {}};
  saved.colourIndex[0] = desk.oscIn->colourIndex();
  saved.colourIndex[1] = desk.fltIn->colourIndex();
  saved.colourIndex[2] = desk.ampIn->colourIndex();
  return saved;
}

// The engine of a new editor restored from the saved state: the selectors and both texts.
void restorePatch(WireDesk& desk, const SavedPatch& saved) {
  desk.hostSets(desk.osc, 1);
  desk.hostSets(desk.flt, 1);
  desk.hostSets(desk.amp, 3);
  desk.hostSetsText(desk.sequence, saved.sequence);
  desk.hostSetsText(desk.colours, saved.colours);
}

TEST(WireBoss, AStackedRecolouredPatchSurvivesTheStateRoundTrip) {
  WireDesk desk;
  const SavedPatch saved = makeStackedPatch(desk);
  const std::string osc = keyOf("OscSource", "Osc"), flt = keyOf("FltSource", "Flt"),
                    amp = keyOf("AmpSource", "Amp");
  EXPECT_EQ(saved.sequence, flt + ">" + osc + ":");
  AM_KeyValueMap map(128);
  map.fromString(saved.colours);
  EXPECT_EQ(map.get(osc), "2");
  EXPECT_EQ(map.get(flt), "2");  // a stacked plug takes its base's colour
  EXPECT_EQ(map.get(amp), "5");
  EXPECT_EQ(saved.colourIndex[1], 2);
  desk.viewMan->redrawAll();

  // A new editor on an engine restored from that state.
  WireDesk reloaded;
  restorePatch(reloaded, saved);
  reloaded.setupLoaded();
  EXPECT_EQ(reloaded.fltIn->stackedOn(), reloaded.oscIn);
  EXPECT_EQ(reloaded.oscIn->colourIndex(), saved.colourIndex[0]);
  EXPECT_EQ(reloaded.fltIn->colourIndex(), saved.colourIndex[1]);
  EXPECT_EQ(reloaded.ampIn->colourIndex(), saved.colourIndex[2]);
  reloaded.viewMan->redrawAll();
  const std::size_t bytes =
      std::size_t(desk.screen.stride()) * std::size_t(desk.screen.height()) * 4;
  EXPECT_EQ(std::memcmp(desk.screen.buffer(), reloaded.screen.buffer(), bytes), 0);
  // Its texts stay what the state held.
  EXPECT_EQ(reloaded.text(reloaded.sequence), saved.sequence);
}

// The colour texts the editor sends to the engine, each as the text it holds.
std::vector<std::string> colourTextsSent(WireDesk& desk) {
  std::vector<std::string> texts;
  for (const auto& [index, bytes] : desk.viewInterface.sentChunks)
    if (index == desk.colours) texts.emplace_back(bytes.c_str());
  return texts;
}

TEST(WireBoss, TheColourTextIsWrittenOnlyWhenItChanges) {
  WireDesk desk;
  const SavedPatch saved = makeStackedPatch(desk);

  // An editor opened on that state: every jack finds its colour in the map, so the text the
  // engine holds is not written again (not once per jack), and the patch is what it was.
  WireDesk reloaded;
  restorePatch(reloaded, saved);
  reloaded.viewInterface.sentChunks.clear();
  reloaded.setupLoaded();
  reloaded.ticks(2);
  EXPECT_EQ(colourTextsSent(reloaded), std::vector<std::string>{});
  EXPECT_EQ(reloaded.text(reloaded.colours), saved.colours);
  EXPECT_EQ(reloaded.fltIn->stackedOn(), reloaded.oscIn);
  EXPECT_EQ(reloaded.ampIn->colourIndex(), saved.colourIndex[2]);

  // A recoloured cable writes the text once; giving it the colour it has writes nothing.
  reloaded.ampIn->setProperty("WireColor", 0, "1");
  reloaded.ampIn->setProperty("WireColor", 0, "1");
  const std::vector<std::string> sent = colourTextsSent(reloaded);
  ASSERT_EQ(sent.size(), 1u);
  AM_KeyValueMap map(128);
  map.fromString(sent[0]);
  EXPECT_EQ(map.get(keyOf("AmpSource", "Amp")), "1");
  EXPECT_EQ(reloaded.text(reloaded.colours), sent[0]);

  // An editor on an engine without a colour map: the colours every jack takes at the setup
  // message leave as one text.
  WireDesk fresh;
  fresh.hostSets(fresh.osc, 1);
  fresh.setupLoaded();
  fresh.ticks(2);
  const std::vector<std::string> first = colourTextsSent(fresh);
  ASSERT_EQ(first.size(), 1u);
  AM_KeyValueMap recorded(128);
  recorded.fromString(first[0]);
  EXPECT_EQ(recorded.size(), 3);
  for (AM_View_WireIn* jack : {fresh.oscIn, fresh.fltIn, fresh.ampIn})
    EXPECT_EQ(recorded.get(jack->wireKey()), std::to_string(jack->colourIndex()))
        << jack->getName();

  // A preset's map that names one cable: the others record theirs in one text as well.
  fresh.viewInterface.sentChunks.clear();
  fresh.hostSetsText(fresh.colours, keyOf("FltSource", "Flt") + ">5");
  fresh.ticks(2);
  const std::vector<std::string> second = colourTextsSent(fresh);
  ASSERT_EQ(second.size(), 1u);
  recorded.fromString(second[0]);
  EXPECT_EQ(recorded.size(), 3);
  EXPECT_EQ(recorded.get(keyOf("FltSource", "Flt")), "5");
  EXPECT_EQ(fresh.fltIn->colourIndex(), 5);
}

TEST(WireBoss, SequenceTextsApplyOnlyWellFormedPairsOfEqualValues) {
  const std::string osc = keyOf("OscSource", "Osc"), flt = keyOf("FltSource", "Flt"),
                    amp = keyOf("AmpSource", "Amp");
  struct Case {
    std::string text;
    float fltValue;
    const char* fltOn;
    const char* ampOn;
  };
  const Case cases[] = {
      {flt + ">" + osc + ":", 1, "OscIn", "-"},
      {flt + ">" + osc, 1, "-", "-"},                                    // no trailing ":"
      {"zzz>" + osc + ":" + flt + ">yyy:", 1, "-", "-"},                 // unknown keys
      {flt + ">" + osc + ":", 2, "-", "-"},                              // unequal values
      {flt + ">" + amp + ":" + amp + ">" + flt + ":", 1, "AmpIn", "-"},  // a circle
      {">>::" + osc + ">:" + ":>" + flt, 1, "-", "-"},
      {amp + ">" + flt + ":" + flt + ">" + osc + ":", 1, "OscIn", "FltIn"},
  };
  for (const Case& c : cases) {
    WireDesk desk;
    desk.setupLoaded();
    desk.hostSets(desk.osc, 1);
    desk.hostSets(desk.flt, c.fltValue);
    desk.hostSets(desk.amp, 1);
    desk.hostSetsText(desk.sequence, c.text);
    desk.ticks(1);
    auto on = [](AM_View_WireIn* j) { return j->stackedOn() ? j->stackedOn()->getName() : "-"; };
    EXPECT_STREQ(on(desk.fltIn), c.fltOn) << c.text;
    EXPECT_STREQ(on(desk.ampIn), c.ampOn) << c.text;
  }
}

TEST(WireBoss, OverlongAndUnterminatedTextsFromAPresetStayInTheirBuffers) {
  const std::string flt = keyOf("FltSource", "Flt"), osc = keyOf("OscSource", "Osc");
  WireDesk desk;
  desk.setupLoaded();
  desk.hostSets(desk.osc, 1);
  desk.hostSets(desk.flt, 1);
  std::string pairs;
  while (pairs.size() < 3000) pairs += flt + ">" + osc + ":";
  // The engine keeps 2,048 bytes of it, without a terminating NUL.
  desk.hostSetsText(desk.sequence, pairs);
  std::string colours;
  while (colours.size() < 3000) colours += "abc>1:";
  desk.hostSetsText(desk.colours, colours);
  desk.ticks(1);
  EXPECT_EQ(desk.fltIn->stackedOn(), desk.oscIn);
  // The boss writes back within the parameter's size.
  desk.oscIn->writeWireTexts(desk.fltIn);
  EXPECT_LT(desk.text(desk.sequence).size(), 2048u);
  EXPECT_LT(desk.text(desk.colours).size(), 2048u);
}

TEST(WireBoss, MegabyteTextsAreReadOnceAndRefusedBeyondTenThousandCharacters) {
  trx_test::LogCapture log;
  const std::string flt = keyOf("FltSource", "Flt"), osc = keyOf("OscSource", "Osc");
  WireDesk desk(true, true, float(1 << 20));
  desk.setupLoaded();
  desk.hostSets(desk.osc, 1);
  desk.hostSets(desk.flt, 1);
  std::string pairs, colours;
  while (pairs.size() < (1u << 20) - 8) pairs += flt + ">" + osc + ":";
  while (colours.size() < (1u << 20) - 16) colours += "k" + std::to_string(colours.size()) + ">1:";
  desk.hostSetsText(desk.sequence, pairs);
  desk.ticks(1);
  EXPECT_TRUE(log.contains("AM_View_WireIn::reSequenceWires exceeds max length of 10kB"));
  EXPECT_EQ(desk.fltIn->stackedOn(), nullptr);  // colours applied, stacking not
  desk.hostSetsText(desk.colours, colours);
  desk.ticks(1);
  EXPECT_EQ(desk.oscIn->colourMap()->size(), 128);
}

TEST(WireBoss, OrphansOfAnUnpluggedChainGoInOneUndoStep) {
  trx_test::LogCapture log;
  WireDesk desk;
  desk.setupLoaded();
  for (std::int32_t index : {desk.osc, desk.flt, desk.amp}) desk.hostSets(index, 1);
  const std::string osc = keyOf("OscSource", "Osc"), flt = keyOf("FltSource", "Flt"),
                    amp = keyOf("AmpSource", "Amp");
  desk.hostSetsText(desk.sequence, amp + ">" + flt + ":" + flt + ">" + osc + ":");
  desk.ticks(1);
  ASSERT_EQ(desk.ampIn->stackedOn(), desk.fltIn);
  ASSERT_EQ(desk.fltIn->stackedOn(), desk.oscIn);
  desk.viewMan->commitUndo();

  // A gesture unplugs the chain's root; its written sequence text comes back as the echo.
  AM_View_WireIn::sGestureRunning = true;
  desk.oscIn->setSourceValue(0);
  desk.hostSetsText(desk.sequence, amp + ">" + flt + ":" + flt + ">" + osc + ":");
  AM_View_WireIn::sGestureRunning = false;
  desk.viewMan->commitUndo();
  EXPECT_EQ(desk.value(desk.flt), 0.0f);
  EXPECT_EQ(desk.value(desk.amp), 0.0f);
  EXPECT_TRUE(log.contains("will remove orphan wire: " + amp));
  EXPECT_TRUE(log.contains("will remove orphan wire: " + flt));

  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.value(desk.osc), 1.0f);
  EXPECT_EQ(desk.value(desk.flt), 1.0f);
  EXPECT_EQ(desk.value(desk.amp), 1.0f);
}

TEST(WireBoss, AJackAdoptsTheTextsWhenNoBossExists) {
  trx_test::LogCapture log;
  WireDesk desk(false);
  desk.hostSets(desk.flt, 1);
  desk.hostSetsText(desk.colours, keyOf("AmpSource", "Amp") + ">3");
  desk.setupLoaded();
  EXPECT_EQ(desk.fltIn->boss(), nullptr);
  desk.fltIn->setProperty("WireColor", 0, "4");
  EXPECT_TRUE(log.contains("no wire boss found!!!"));
  EXPECT_TRUE(log.contains("nope, none here"));
  EXPECT_TRUE(log.contains("You, FltIn Wireboss is FltIn"));
  for (AM_View_WireIn* jack : {desk.oscIn, desk.fltIn, desk.ampIn})
    EXPECT_EQ(jack->boss(), desk.fltIn) << jack->getName();
  // The map the engine held is the boss's now.
  EXPECT_EQ(desk.ampIn->colourIndex(), 3);
  EXPECT_NE(desk.text(desk.colours).find(keyOf("FltSource", "Flt") + ">4"), std::string::npos);

  trx_test::LogCapture again;
  WireDesk bare(false, false);
  bare.setupLoaded();
  for (int i = 0; i < 2; ++i) bare.fltIn->setProperty("WireColor", 0, "1");
  const std::string text = again.text();
  for (const char* line :
       {"no wire boss found!!!", "nope, none here", "can't find wire parameters..."}) {
    const std::size_t firstAt = text.find(line);
    ASSERT_NE(firstAt, std::string::npos) << line;
    EXPECT_NE(text.find(line, firstAt + 1), std::string::npos) << line;
  }
  EXPECT_EQ(bare.fltIn->colourIndex(), 1);
}

TEST(WireJack, RaisingTouchingCablesEndsWithEachListedOnce) {
  WireDesk desk;
  desk.setupLoaded();
  // Every combination of sources: cables cross and end on each other's paths.
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b)
      for (int c = 0; c <= 3; ++c) {
        desk.hostSets(desk.osc, float(a));
        desk.hostSets(desk.flt, float(b));
        desk.hostSets(desk.amp, float(c));
        const int connected = (a != 0) + (b != 0) + (c != 0);
        EXPECT_EQ(desk.viewMan->overlayCount(), connected);
      }
}

}  // namespace
}  // namespace wire_jack_test_cpp
