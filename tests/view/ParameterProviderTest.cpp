// The editor parameter provider's value paths, special parameters, InterCom routing, XY
// assignments, modulator activity, locks, preset lists and the device patch.
#include <gtest/gtest.h>

#include "AM_ViewMessages.h"
#include "EditorBench.h"
#include "LogCapture.h"

namespace parameter_provider_test_cpp {
namespace {

using view_test::Editor;

namespace {

// Fetches the record through the view interface and not from the provider. The tests call it after
// attachViewMan.
const ParameterInfo* record(Editor& e, std::int32_t index) {
  return e.viewInterface.getParameterInfo(index, false);
}

// Parses one knob under the root, finds it again by name and connects its port 0. Names should
// differ within a test, or the lookup could return an earlier knob. A negative parameter leaves
// the port unconnected.
AM_ViewControl* addKnob(Editor& e, const char* name, std::int32_t parameter) {
  e.parse(std::string("CONTROL type='Knob' name='") + name + "' parent='root'\n");
  AM_ViewControl* knob = e.find(name);
  if (parameter >= 0) knob->connectParameterPort(0, record(e, parameter));
  return knob;
}

}  // namespace

// Nine knobs ask for one parameter and eight of them are served, in the order in which they
// connected. The ninth keeps its start value of 0.
TEST(ParameterProvider, TheFirstEightPortsGetEveryValueInSlotOrder) {
  trx_test::LogCapture log;
  Editor e;
  const std::int32_t cut = e.provider.addParameter(e.module, "Cut", "Cutoff", k_float, 0, 100, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  std::vector<view_test::StandInControl*> knobs;
  for (int i = 0; i < 9; ++i)
    knobs.push_back(static_cast<view_test::StandInControl*>(
        addKnob(e, ("k" + std::to_string(i)).c_str(), cut)));
  // The order in which the ports hear a value, through a listener port on each.
  std::vector<std::string> order;
  // Writes its own name into a vector shared by all ears and ignores the value, so the vector
  // records who was told and when.
  struct Ear : view_test::StandInControl {
    Ear(AM_ViewMan* v, std::vector<std::string>* order, std::string name)
        : StandInControl(v, {0, 0, 1, 1}, "Knob", view_test::kKnobPorts),
          mOrder(order),
          mName(std::move(name)) {}
    void listenerValueChanged(std::int32_t, void*) override { mOrder->push_back(mName); }
    std::vector<std::string>* mOrder;
    std::string mName;
  };
  // An ear listens to a knob's port and is not connected to the parameter itself, so it takes none
  // of the eight places being tested.
  for (int i = 0; i < 9; ++i) {
    auto* ear = new Ear(e.viewMan.get(), &order, std::to_string(i));
    e.rootView()->addChild(ear, AM_ViewControl::kAllLayers, false);
    ear->listenToPort(0, knobs[std::size_t(i)]->getPort(0));
  }
  float value = 70;
  // The sender is neither first nor last, so an echo that began or ended with the sender could not
  // pass for slot order.
  knobs[3]->setValue(0, &value);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(knobs[std::size_t(i)]->getValue(0), 70.0f) << i;
  EXPECT_EQ(knobs[8]->getValue(0), 0.0f);  // refused: it never hears the parameter
  // The echo in slot order (the sender among them), then the sender's own display.
  EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "3"}));
}

// With automatable false the index is a parameter index. With true it is a host number that is
// first looked up in the automation map. Bad input must leave the knob at 0, and a log line tells
// why.
TEST(ParameterProvider, EngineValuesAreCheckedBeforeTheyReachPorts) {
  trx_test::LogCapture log;
  Editor e;
  const std::int32_t cut =
      e.provider.addParameter(e.module, "Cut", "Cutoff", k_float, 0, 100, 0, k_automatable);
  e.viewInterface.attachViewMan(e.viewMan.get());
  AM_ViewControl* knob = addKnob(e, "K", cut);
  float value = 33;
  struct Case {
    std::int32_t index;
    void* value;
    bool automatable;
    const char* line;  // null: nothing logged
  };
  log.clear();
  // Host number 0 has no parameter and host number 1 stands for cut. The map has two entries,
  // which is why 2 is the first number refused as too high.
  e.viewInterface.setAutomationMap({-1, cut});
  const Case cases[] = {
      {cut, nullptr, false, "extern_setParameter with NULL value"},
      {-4, &value, false, "extern_setParameter with paramID -4"},
      {2, &value, true, "extern_setParameter with numAutomatable paramID 2 (>=2)"},
      {0, &value, true, nullptr},  // a host number without a parameter
      {5, &value, false, "extern_setParameter with excessive paramID 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Emptied for each case, so a line logged by an earlier one cannot satisfy this check, and the
    // silent case can be compared with an empty text.
    log.clear();
    e.viewInterface.extern_setParameter(c.index, c.value, c.automatable);
    EXPECT_EQ(knob->getValue(0), 0.0f);
    if (c.line)
      EXPECT_TRUE(log.contains(c.line)) << log.text();
    else
      EXPECT_EQ(log.text(), "");
  }
  // Index 1 passes through the map to cut. Reaching the knob with 33 also proves that the value
  // used in the refused cases would have been visible had it got through.
  e.viewInterface.extern_setParameter(1, &value, true);
  EXPECT_EQ(knob->getValue(0), 33.0f);
}

// Changing a parameter marked k_refreshAll asks for a refresh of the controls, which the next
// timer step carries out. Several changes before that step end in a single refresh.
TEST(ParameterProvider, ARefreshParameterMakesOneRefreshAtTheNextStep) {
  // Declared before the editor, so it is destroyed after it.
  view_test::TestPresetLists lists;
  Editor e;
  const std::int32_t mode =
      e.provider.addParameter(e.module, "Mode", "Mode", k_float, 0, 10, 0, k_refreshAll);
  const std::int32_t cut = e.provider.addParameter(e.module, "Cut", "Cutoff", k_float, 0, 100, 1);
  e.viewInterface.attachViewMan(e.viewMan.get());
  AM_ViewControl* modeKnob = addKnob(e, "M", mode);
  AM_ViewControl* cutKnob = addKnob(e, "C", cut);
  float value = 4;
  // Without the list "Presets" nothing is asked for.
  modeKnob->setValue(0, &value);
  EXPECT_FALSE(e.viewMan->isParameterRefreshRequested());
  ASSERT_NE(e.viewInterface.createPresetList("Presets", "main", 0, 64), nullptr);
  // Set twice on purpose: the two requests must merge, which the arrival count further down
  // confirms.
  modeKnob->setValue(0, &value);
  modeKnob->setValue(0, &value);
  EXPECT_TRUE(e.viewMan->isParameterRefreshRequested());
  // The engine changed the other parameter meanwhile: one step pushes it, the next nothing.
  e.provider.value(cut) = 9;
  struct Counter : view_test::StandInControl {
    using StandInControl::StandInControl;
    void setParameterValue(std::int32_t port, void* v) override {
      ++arrivals;
      StandInControl::setParameterValue(port, v);
    }
    std::int32_t arrivals = 0;
  };
  auto* counter = new Counter(e.viewMan.get(), {0, 0, 4, 4}, "Knob", view_test::kKnobPorts);
  e.rootView()->addChild(counter, AM_ViewControl::kAllLayers, false);
  counter->connectParameterPort(0, record(e, cut));
  // Connecting can itself deliver a value, so the count starts again from zero before the timer
  // step.
  counter->arrivals = 0;
  // Writing 9 into the provider told no control, so cutKnob can only have it from this refresh.
  // The step uses up the request, and the following one therefore delivers nothing.
  e.viewMan->onTimer();
  EXPECT_EQ(cutKnob->getValue(0), 9.0f);
  EXPECT_EQ(counter->arrivals, 1);
  e.viewMan->onTimer();
  EXPECT_EQ(counter->arrivals, 1);
}

// Setting PAGE announces the name "#page" plus the number, and a pane that has a layer of that
// name switches to it. PagesOn at 0 turns the announcing off.
TEST(ParameterProvider, PageAndPagesOnSelectPagesByName) {
  Editor e;
  const std::int32_t core = e.provider.addModule("PCore");
  const std::int32_t page = e.provider.addParameter(core, "PAGE", "Page", k_float, 0, 5, 0);
  const std::int32_t on = e.provider.addParameter(core, "PagesOn", "Pages On", k_int, 0, 1, 1);
  e.viewInterface.attachViewMan(e.viewMan.get());
  e.parse(
      "CONTROL type='Pane' name='Pages' parent='root'\n"
      "PROPERTY control='Pages' name='layer' id='0' value='#page0'\n"
      "PROPERTY control='Pages' name='layer' id='1' value='#page1'\n"
      "PROPERTY control='Pages' name='layer' id='2' value='#page2'\n");
  AM_ViewControl* pages = e.find("Pages");
  // The fraction is cut off and not rounded: 2.7 selects "#page2", while rounding would ask for
  // "#page3".
  float value = 2.7f;
  e.viewInterface.view_setParameter(page, &value);
  EXPECT_STREQ(e.viewMan->announcedName(), "#page2");
  EXPECT_EQ(pages->getCurrentLayer(), 2);
  e.provider.value(on) = 0;
  // Would be "#page1" if it were announced. Both the announced name and the layer must stay at
  // page 2.
  value = 1;
  e.viewInterface.view_setParameter(page, &value);
  EXPECT_STREQ(e.viewMan->announcedName(), "#page2");
  EXPECT_EQ(pages->getCurrentLayer(), 2);
  // selectPageNumber goes through the parameter.
  e.provider.value(on) = 1;
  e.viewInterface.selectPageNumber(0);
  // Checks both ends: the provider holds the new number, and the pane followed the announcement
  // that came from it.
  EXPECT_EQ(e.provider.value(page), 0.0f);
  EXPECT_EQ(pages->getCurrentLayer(), 0);
}

// A message text has three markers: \@ before the addressees, which commas separate, \# before the
// subject and \+ before the body. Each case tells which of the three ways of delivery may be used.
TEST(ParameterProvider, InterComMessagesAreRoutedByGroupViewManAndName) {
  struct Listening : AM_OffscreenViewMan {
    using AM_OffscreenViewMan::AM_OffscreenViewMan;
    // Keeps subject and body as one text joined by a bar and does not call the base class.
    void receiveCom(const char* subject, const char* body) override {
      heard.push_back(std::string(subject) + "|" + body);
    }
    std::vector<std::string> heard;
  };
  trx_test::LogCapture log;
  view_test::TestInterCom interCom;
  // The intercom is declared before the bench, because the build step uses it by reference and the
  // interface then holds a pointer to it. It therefore outlives both.
  trx_test::EditorBench<Listening> bench(
      {.width = 100,
       .height = 100,
       .build = [&](view_test::TestProvider& provider, std::int32_t) { interCom.addTo(provider); },
       .attach = false});
  view_test::TestInterface& vi = bench.viewInterface;
  vi.interCom = &interCom;
  Listening& viewMan = *bench.viewMan;
  const std::string setup = "CONTROL type='Knob' name='Tuner' parent='root'\n";
  viewMan.parseSetup(setup.c_str(), std::int32_t(setup.size()), false);
  auto* tuner = static_cast<view_test::StandInControl*>(
      AM_ViewControl::findControlByName(viewMan.getRoot(), "Tuner"));
  struct Case {
    const char* text;
    std::vector<std::string> viewMan;  // receiveCom
    std::vector<std::string> control;  // the control's receiveCom
    bool broadcast;                    // message 8 with mask 1024
  };
  // The first case names both ViewMan and ViewControl, yet it is delivered to the view manager
  // alone. ViewControl by itself becomes a broadcast, a control's name reaches that control's
  // receiveCom, and an unknown name reaches nobody. In the last case "before" stands ahead of the
  // first marker and so becomes the body.
  const Case cases[] = {
      {"\\@ViewMan,ViewControl\\#hello\\+world", {"hello|world"}, {}, false},
      {"\\@Tuner\\#tune\\+440", {}, {"tune|440"}, false},
      {"\\@ViewControl\\#all\\+", {}, {}, true},
      {"\\@Nobody\\#lost\\+x", {}, {}, false},
      {"before\\@Tuner\\#s", {}, {"s|before"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The three records are emptied per case, because they would otherwise still hold the
    // deliveries of the cases before.
    viewMan.heard.clear();
    tuner->coms.clear();
    tuner->messages.clear();
    // Posting delivers nothing to the listeners in this test until the poll fetches the message.
    interCom.post(c.text);
    vi.pollInterCom();
    EXPECT_EQ(viewMan.heard, c.viewMan);
    EXPECT_EQ(tuner->coms, c.control);
    // Searched for as a pair with argument 0, since the control may have received other messages
    // too.
    const bool group =
        std::find(tuner->messages.begin(), tuner->messages.end(),
                  std::make_pair(AM_ViewMessage::kInterCom, 0)) != tuner->messages.end();
    EXPECT_EQ(group, c.broadcast);
    // The subject is gone once the poll returns, so nothing may depend on reading it later.
    EXPECT_EQ(vi.getInterComSubject(), nullptr);
  }
  // The parse keeps its limits: eight addressees of 31 characters, a subject of 39, a body of
  // 1023; text before any marker is body.
  AM_View_Interface::InterComMessage parsed;
  // Ten addressees go in: the 40 letters x and b to j. The first is cut to 31 characters, b to h
  // fill the other seven places, and i and j are dropped.
  AM_View_Interface::parseInterComMessage(
      ("\\@" + std::string(40, 'x') + ",b,c,d,e,f,g,h,i,j\\#" + std::string(50, 's')).c_str(),
      parsed);
  ASSERT_EQ(parsed.addressees.size(), 8u);
  EXPECT_EQ(parsed.addressees[0], std::string(31, 'x'));
  EXPECT_EQ(parsed.addressees[7], "h");
  EXPECT_EQ(parsed.subject, std::string(39, 's'));
  // The same result object is used again, so the empty addressee list also proves that a parse
  // discards what the previous one left.
  AM_View_Interface::parseInterComMessage(std::string(3000, 'b').c_str(), parsed);
  EXPECT_EQ(parsed.body.size(), 1023u);
  EXPECT_TRUE(parsed.addressees.empty());
  // Messages out: a 33-character subject or addressee list is refused before anything is sent.
  vi.messageToInterCom("AudioMan", std::string(33, 's').c_str(), "");
  vi.messageToInterCom(std::string(33, 'a').c_str(), "s", "");
  EXPECT_TRUE(interCom.sent.empty());
  EXPECT_TRUE(log.contains("this subject string will explode in your face"));
  EXPECT_TRUE(log.contains("this addressee string will explode in your face"));
  // 32 characters is the longest subject that passes. Together with the refused 33 this fixes the
  // limit exactly.
  vi.messageToInterCom("AudioMan", std::string(32, 's').c_str(), "body");
  ASSERT_EQ(interCom.sent.size(), 1u);
  EXPECT_EQ(interCom.sent[0], "\\@AudioMan\\#" + std::string(32, 's') + "\\+body");
  viewMan.beforeDelete();
}

// A slot consists of a target and two amounts. The target parameter holds the index of the
// assigned parameter as a float, and -1 marks a free slot. Assigning a parameter that already sits
// in a slot clears that slot.
TEST(ParameterProvider, MetaAssignmentsFillAndClearTheirSlots) {
  Editor e;
  const std::int32_t core = e.provider.addModule("PCore");
  e.provider.addParameter(e.module, "X1", "XY1 X", k_meta, 0, 1, 0);
  const std::int32_t target =
      e.provider.addParameter(e.module, "Cut", "Cutoff", k_float, 20, 80, 50);
  std::int32_t mt[3], ml[3], mr[3];
  // Builds MT11 to MT13 with their ML and MR partners. The last digit is the slot number counted
  // from 1, while the arrays count from 0.
  for (int s = 0; s < 3; ++s) {
    const std::string n = std::to_string(s + 1);
    mt[s] = e.provider.addParameter(core, ("MT1" + n).c_str(), ("XY1 TargetX" + n).c_str(), k_int,
                                    -1, 9999, -1);
    ml[s] = e.provider.addParameter(core, ("ML1" + n).c_str(), "Right", k_float, -100, 100, 0);
    mr[s] = e.provider.addParameter(core, ("MR1" + n).c_str(), "Left", k_float, -100, 100, 0);
  }
  e.viewInterface.attachViewMan(e.viewMan.get());
  EXPECT_EQ(e.viewInterface.getNumMetaTargets(), 3);
  EXPECT_EQ(e.viewInterface.getNumMetaParameters(), 1);
  EXPECT_STREQ(e.viewInterface.nextMetaParameterName(), "XY1 X");
  // The lowest free slot takes a new target, with the amounts' ranges of the target's.
  e.viewInterface.assignMetaTarget(0, target, -1);
  EXPECT_EQ(e.provider.value(mt[0]), float(target));
  EXPECT_EQ(e.provider.value(ml[0]), 30.0f);   // maximum - current
  EXPECT_EQ(e.provider.value(mr[0]), -30.0f);  // minimum - current
  EXPECT_EQ(record(e, ml[0])->maxValue, 60.0f);
  EXPECT_EQ(record(e, ml[0])->minValue, -60.0f);
  EXPECT_STREQ(e.viewMan->getStateRecord(0)->text, "XY1 TargetX1 -> Cutoff");
  // A target already in slot index 2 is unassigned there.
  e.provider.value(mt[0]) = -1;
  // Written straight into the provider to leave slot 0 free while the target sits in the last
  // slot.
  e.provider.value(mt[2]) = float(target);
  // The search for an existing assignment must come before the search for a free slot. Otherwise
  // slot 0 would take the target and it would be assigned twice.
  e.viewInterface.assignMetaTarget(0, target, -1);
  EXPECT_EQ(e.provider.value(mt[2]), -1.0f);
  EXPECT_STREQ(e.viewMan->getStateRecord(0)->text, "XY1 TargetX3 unassigned");
  EXPECT_STREQ(e.viewMan->getStateRecord(0)->tag, "XY1 TargetX3");
  // Without meta parameters.
  Editor plain;
  plain.provider.addParameter(plain.module, "A", "A", k_float, 0, 1, 0);
  plain.viewInterface.attachViewMan(plain.viewMan.get());
  plain.viewInterface.getNumMetaParameters();
  // With no meta parameter to name, the caller gets a fixed text and not a null pointer.
  EXPECT_STREQ(plain.viewInterface.nextMetaParameterName(), "NoMeta");
}

// Three services share one editor: the list of modulator names, parameter locks sent to the
// engine, and the notice to controls when the usage bits change.
TEST(ParameterProvider, LocksModulatorsAndValueNames) {
  Editor e;
  view_test::TestInterCom interCom;
  const std::int32_t core = e.provider.addModule("PCore");
  // The values 0 to 3 give four names. The list has a fifth, empty entry at its end.
  const std::int32_t source =
      e.provider.addParameter(e.module, "Src", "Source", k_int, 0, 3, 0, k_modSource);
  const std::int32_t use = e.provider.addParameter(core, "ModU1", "Use", k_int, 0, 1e9f, 0);
  interCom.addTo(e.provider);
  e.viewInterface.interCom = &interCom;
  e.viewInterface.attachViewMan(e.viewMan.get());
  // The names of the widest selector are the value texts of its values.
  const auto* names = e.viewInterface.getModulatorList();
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->size(), 5u);
  EXPECT_STREQ((*names)[2].data(), "2");
  EXPECT_STREQ((*names)[4].data(), "");
  const std::int32_t hint = 7;
  // A name that is found wins over the hint. One that is not found returns the hint's value, or -1
  // without a hint. The hint of 7 lies beyond the list, so it cannot be mistaken for a match.
  EXPECT_EQ(e.viewInterface.getModulatorIndex("3", &hint), 3);
  EXPECT_EQ(e.viewInterface.getModulatorIndex("nope", &hint), 7);
  EXPECT_EQ(e.viewInterface.getModulatorIndex("nope", nullptr), -1);
  // A lock posts to the engine once; unlocking posts once.
  e.viewInterface.setParameterLock(record(e, source), true);
  // Locking what is already locked must send nothing, so three calls lead to two messages.
  e.viewInterface.setParameterLock(record(e, source), true);
  e.viewInterface.setParameterLock(record(e, source), false);
  EXPECT_EQ(interCom.sent, (std::vector<std::string>{
                               "\\@PCore,GC1\\#lock Parameter\\+" + std::to_string(source),
                               "\\@PCore,GC1\\#unlock Parameter\\+" + std::to_string(source)}));
  // The usage words: a source whose bit changed is told to the controls (message 35).
  e.parse("CONTROL type='Knob' name='K' parent='root'\n");
  auto* knob = static_cast<view_test::StandInControl*>(e.find("K"));
  float bits;
  const std::uint32_t word = 0x2;  // source entry 2 ("2") in use
  // The parameter's float carries a bit pattern and not a number. The bytes are copied because a
  // conversion would store 2.0f, whose bits are different.
  std::memcpy(&bits, &word, 4);
  e.provider.value(use) = bits;
  e.viewInterface.updateModulatorActivity(false);
  std::int32_t told = 0;
  // The control may have received other messages since it was made, so they are filtered by code.
  for (const auto& [code, argument] : knob->messages)
    if (code == AM_ViewMessage::kModulatorActivity) ++told;
  // From the first word seen, every bit differs from the start value's.
  EXPECT_GE(told, 1);
  knob->messages.clear();
  // The usage word is unchanged since the last update, so the second pass finds no difference and
  // tells nobody.
  e.viewInterface.updateModulatorActivity(false);
  EXPECT_TRUE(knob->messages.empty());
}

// The preset file is handed to the list as pending when the list's current name is the placeholder
// "...". A list that already shows "initialize" or a real name keeps it.
TEST(ParameterProvider, ARestoredStateNamesItsPresetToTheList) {
  view_test::TestPresetLists lists;
  Editor e;
  const std::int32_t core = e.provider.addModule("PCore");
  const std::int32_t file =
      e.provider.addParameter(core, "PFile", "Preset File", k_chunkText, 0, 256, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  AM_ViewPresetList* presets = e.viewInterface.createPresetList("Presets", "main", 0, 256);
  ASSERT_NE(presets, nullptr);
  // Text parameters keep their characters in the value's own memory, so the path is copied in
  // directly. It must fit there with its closing zero.
  std::strcpy(static_cast<char*>(e.provider.valuePointer(file)), "Bass/Fat One.qvp");
  struct Case {
    const char* current;
    bool pending;
  };
  // The first case takes the pending preset out again, so the other two start without one and can
  // show that none was added.
  for (const Case& c : {Case{"...", true}, Case{"initialize", false}, Case{"Lead", false}}) {
    SCOPED_TRACE(c.current);
    presets->setCurrentPreset(c.current, ".qvp", -1);
    e.viewInterface.presentPresetChanged();
    std::string name, extension;
    EXPECT_EQ(presets->takePendingPreset(name, extension), c.pending);
    if (c.pending) {
      // The folder "Bass" is dropped but the slash before the file name stays, and the extension
      // is returned separately.
      EXPECT_EQ(name, "/Fat One");
      EXPECT_EQ(extension, ".qvp");
    }
  }
  // The list's timer takes the pending preset.
  presets->setCurrentPreset("...", "", -1);
  e.viewInterface.presentPresetChanged();
  e.viewMan->onTimer();
  EXPECT_EQ(static_cast<view_test::TestPresetList*>(presets)->calls.back(), "load /Fat One.qvp");
}

// The export is complete or empty: one parameter that cannot be found makes it return an empty
// text, with a log line naming the parameter.
TEST(ParameterProvider, TheDevicePatchIsXmlOrNothing) {
  trx_test::LogCapture log;
  Editor e;
  // The module exists but has no parameters, so it is the lookup of Atk that fails and not that of
  // the module.
  const std::int32_t env = e.provider.addModule("ENV1");
  e.provider.addParameter(e.module, "A", "A", k_float, 0, 1, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  EXPECT_EQ(e.viewInterface.exportDevicePatch(), "");
  EXPECT_TRUE(log.contains("can't find ENV1:Atk"));
  // With every row's parameter the document is complete.
  Editor full;
  const std::int32_t modules[] = {full.provider.addModule("ENV1"), full.provider.addModule("ENV2"),
                                  full.provider.addModule("Delay1")};
  // Both envelopes need all four stages, since a single absent one would empty the whole export.
  for (const std::int32_t m : {modules[0], modules[1]})
    for (const char* name : {"Atk", "Dec", "Sus", "Rel"})
      full.provider.addParameter(m, name, name, k_float, 0, 100, 25);
  for (const char* name : {"FeedB", "Dry", "SVol"})
    full.provider.addParameter(modules[2], name, name, k_float, 0, 100, 50);
  // Its range begins at 2 and not at 0, so the exported number shows whether the minimum is taken
  // off.
  full.provider.addParameter(modules[2], "CVol", "CVol", k_int, 2, 10, 5);
  full.viewInterface.attachViewMan(full.viewMan.get());
  const std::string patch = full.viewInterface.exportDevicePatch();
  // Float parameters are written as their share of the range: 25 of 0 to 100 gives 0.250000.
  EXPECT_NE(patch.find("<Value property=\"amp_attack\" type=\"number\">0.250000</Value>"),
            std::string::npos)
      << patch;
  // The integer parameter comes out as a whole number counted from its minimum: 5 - 2 = 3.
  EXPECT_NE(patch.find("<Value property=\"delay_center\" type=\"number\">3</Value>"),
            std::string::npos);
  // The closing tag shows that the document was written through to its end.
  EXPECT_NE(patch.find("</JukeboxPatch>"), std::string::npos);
  (void)env;
}

}  // namespace
}  // namespace parameter_provider_test_cpp
