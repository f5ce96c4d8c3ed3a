// The value flow of the control base: a user's change sent through the port's parameter and
// shown, the value info it publishes, typed key control, wheel gestures, listener ports, the
// messages that rebind, hand over or sum, and the lock marker.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AM_Graphic.h"
#include "AM_Object.h"
#include "AM_ShapeClasses.h"
#include "AM_ViewMessages.h"
#include "AM_ViewValueName.h"
#include "EditorBench.h"
#include "LogCapture.h"

namespace value_flow_test_cpp {
namespace {

using view_test::Editor;

namespace {

const std::uint32_t kAnyTypes[] = {k_int,        k_float, k_meta,  k_meter,
                                   k_chunkArray, k_chunk, k_target};
const ParameterPortDescription kTwoPorts[] = {{0, "One", 7, kAnyTypes}, {1, "Two", 7, kAnyTypes}};

// A control with two ports of every type, value names when given, wheel gestures, and a count
// of the values that reached its ports.
class Probe : public AM_ViewControl {
 public:
  Probe(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds) {
    setup(0, 2, kTwoPorts, 1, view_test::kFollowPorts, 0, nullptr, 0, nullptr, false);
    mTakesWheelGestures = 1;
  }
  const char* getTypeName() const override { return "Probe"; }
  const AM_ViewValueName* getValueNames() override {
    return names.empty() ? nullptr : names.data();
  }
  void setParameterValue(std::int32_t port, void* value) override {
    ++arrivals;
    AM_ViewControl::setParameterValue(port, value);
  }
  void listenerValueChanged(std::int32_t, void* value) override {
    heard.push_back(*static_cast<float*>(value));
  }
  void setNames(std::initializer_list<const char*> list) {
    std::int32_t v = 0;
    for (const char* name : list) {
      AM_ViewValueName entry;
      entry.value = v++;
      std::strcpy(entry.name, name);
      names.push_back(entry);
    }
    names.push_back(AM_ViewValueName{});
  }
  std::vector<AM_ViewValueName> names;
  std::vector<float> heard;
  std::int32_t arrivals = 0;
};

Probe* addProbe(Editor& e, const char* name) {
  auto* probe = new Probe(e.viewMan.get(), AM_Rect{10, 10, 40, 40});
  probe->setName(name);
  e.rootView()->addChild(probe, AM_ViewControl::kAllLayers, false);
  return probe;
}

const ParameterInfo* record(Editor& e, std::int32_t index) {
  return e.viewInterface.getParameterInfo(index, false);
}

}  // namespace

TEST(ValueFlow, AUserChangeIsSentThroughTheCurveAndShown) {
  Editor e;
  const std::int32_t integer =
      e.provider.addParameter(e.module, "Int", "Integer", k_int, -10, 10, 0);
  const std::int32_t unit =
      e.provider.addParameter(e.module, "Unit", "Unit Range", k_float, 0, 1, 0);
  const std::int32_t five = e.provider.addParameter(e.module, "Five", "Five", k_float, 5, 5, 5);
  e.viewInterface.attachViewMan(e.viewMan.get());
  struct Case {
    std::int32_t parameter;
    float in;
    float sent;  // and shown
  };
  const Case cases[] = {
      {integer, 2.6f, 3.0f}, {integer, -2.5f, -2.0f}, {unit, 0.123456f, 0.12f}, {five, 7.0f, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.parameter) + " " + std::to_string(c.in));
    Probe* probe = addProbe(e, "P");
    probe->connectParameterPort(0, record(e, c.parameter));
    e.viewInterface.sent.clear();
    float value = c.in;
    probe->setValue(0, &value);
    ASSERT_EQ(e.viewInterface.sent.size(), 1u);
    EXPECT_EQ(e.viewInterface.sent[0], std::make_pair(c.parameter, c.sent));
    EXPECT_FLOAT_EQ(probe->getValue(0), c.sent);
    EXPECT_FLOAT_EQ(e.provider.value(c.parameter), c.sent);
    e.viewMan->deleteSubtree(probe);
  }
  // A continuous port publishes its value through "generic"; an integer port has no formatter
  // and publishes nothing.
  Probe* knob = addProbe(e, "K");
  knob->connectParameterPort(0, record(e, unit));
  knob->connectParameterPort(1, record(e, integer));
  EXPECT_EQ(knob->getPort(1)->valueToString, nullptr);
  float value = 0.5f;
  knob->setValue(0, &value);
  AM_InfoRecord* info = e.viewMan->getStateRecord(0);
  EXPECT_STREQ(info->tag, "Unit Range");
  EXPECT_STREQ(info->text, "0.50");
  EXPECT_EQ(info->object, e.viewInterface.getModuleInfo(e.module));
  value = 4;
  knob->setValue(1, &value);
  EXPECT_STREQ(info->text, "0.50");
  // An unbound port only shows the value.
  Probe* loose = addProbe(e, "L");
  e.viewInterface.sent.clear();
  value = 0.7f;
  loose->setValue(0, &value);
  EXPECT_TRUE(e.viewInterface.sent.empty());
}

TEST(ValueFlow, AValueReachesEveryPortOfItsParameterInSlotOrderTheSenderIncluded) {
  Editor e;
  const std::int32_t cut = e.provider.addParameter(e.module, "Cut", "Cutoff", k_float, 0, 100, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  std::vector<Probe*> probes;
  for (int i = 0; i < 3; ++i) {
    probes.push_back(addProbe(e, ("p" + std::to_string(i)).c_str()));
    probes.back()->connectParameterPort(0, record(e, cut));
    probes.back()->arrivals = 0;
  }
  float value = 60;
  probes[1]->setValue(0, &value);
  // The echo reached all three (the sender once through the echo and once as its own display).
  EXPECT_EQ(probes[0]->arrivals, 1);
  EXPECT_EQ(probes[1]->arrivals, 2);
  EXPECT_EQ(probes[2]->arrivals, 1);
  for (Probe* p : probes) EXPECT_EQ(p->getValue(0), 60.0f);
}

// A control that watches a parameter (AM_View_Interface::watchParameter) and, when told of it,
// notes its letter and does what the case asks.
class Watcher : public AM_ViewControl {
 public:
  Watcher(AM_ViewMan* viewMan, char letter, std::string& told)
      : AM_ViewControl(viewMan, AM_Rect{0, 0, 10, 10}), mLetter(letter), mTold(told) {
    setup(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
  }
  const char* getTypeName() const override { return "Watcher"; }
  void watchedParameterChanged(std::int32_t) override {
    mTold += mLetter;
    if (whenTold) whenTold();
  }
  std::function<void()> whenTold;

 private:
  char mLetter;
  std::string& mTold;
};

TEST(ValueFlow, EveryWatcherIsToldOnceWhateverTheOthersDoWhileTold) {
  // Three controls watch one parameter. While told, one of them moves or ends a watch, or a
  // control goes: each watcher still watching when its turn comes is told exactly once, in the
  // order they started watching; one that went before its turn is not told.
  enum Action { kNothing, kWatchAgain, kMoveAway, kEndWatch, kDeleteLater, kDeleteEarlier };
  struct Case {
    const char* name;
    std::size_t actor;  // the watcher that acts when told
    Action action;
    const char* told;
  };
  const Case cases[] = {
      {"nothing", 0, kNothing, "abc"},
      {"the first watches the same again", 0, kWatchAgain, "abc"},
      {"the first moves to another parameter", 0, kMoveAway, "abc"},
      {"the first ends its watch", 0, kEndWatch, "abc"},
      {"the second ends its watch", 1, kEndWatch, "abc"},
      {"the first deletes the second", 0, kDeleteLater, "ac"},
      {"the second deletes the first", 1, kDeleteEarlier, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    const std::int32_t mode = e.provider.addParameter(e.module, "Mode", "Mode", k_int, 0, 3, 0);
    const std::int32_t other = e.provider.addParameter(e.module, "Oth", "Other", k_int, 0, 3, 0);
    e.viewInterface.attachViewMan(e.viewMan.get());
    std::string told;
    std::vector<Watcher*> watchers;
    for (const char letter : {'a', 'b', 'c'}) {
      auto* w = new Watcher(e.viewMan.get(), letter, told);
      e.rootView()->addChild(w, AM_ViewControl::kAllLayers, false);
      e.viewInterface.watchParameter(w, mode);
      watchers.push_back(w);
    }
    Watcher* actor = watchers[c.actor];
    bool acted = false;  // once: the second change only counts who is told
    actor->whenTold = [&, actor] {
      if (acted) return;
      acted = true;
      switch (c.action) {
        case kNothing:
          break;
        case kWatchAgain:
          e.viewInterface.watchParameter(actor, mode);
          break;
        case kMoveAway:
          e.viewInterface.watchParameter(actor, other);
          break;
        case kEndWatch:
          e.viewInterface.watchParameter(actor, -1);
          break;
        case kDeleteLater:
          e.viewMan->deleteSubtree(watchers[c.actor + 1]);
          break;
        case kDeleteEarlier:
          e.viewMan->deleteSubtree(watchers[c.actor - 1]);
          break;
      }
    };
    float value = 2;
    e.viewInterface.extern_setParameter(mode, &value, false);
    EXPECT_EQ(told, c.told);
    // The next change reaches those that still watch, once each.
    told.clear();
    e.viewInterface.extern_setParameter(mode, &value, false);
    std::string still;
    for (std::size_t k = 0; k < 3; ++k) {
      const bool gone = (c.action == kDeleteLater && k == c.actor + 1) ||
                        (c.action == kDeleteEarlier && k + 1 == c.actor);
      const bool away = k == c.actor && (c.action == kMoveAway || c.action == kEndWatch);
      if (!gone && !away) still += char('a' + k);
    }
    EXPECT_EQ(told, still);
  }
}

TEST(ValueFlow, MetersAreReadLivePackedArraysGetNoFirstValue) {
  Editor e;
  const std::int32_t meter =
      e.provider.addParameter(e.module, "Lvl", "Level", k_meter, 0, 1, 0.25f);
  const std::int32_t array =
      e.provider.addParameter(e.module, "Arr", "Array", k_chunkArray, 0, 16, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  Probe* probe = addProbe(e, "P");
  probe->arrivals = 0;
  probe->connectParameterPort(0, record(e, meter));
  probe->connectParameterPort(1, record(e, array));
  // Neither a meter nor a packed array gets a value at binding; a meter is not registered,
  // stores nothing it is handed and is read live.
  EXPECT_EQ(probe->arrivals, 0);
  EXPECT_FALSE(e.viewInterface.isParameterConnected(meter));
  float handed = 0.9f;
  probe->setParameterValue(0, &handed);
  EXPECT_EQ(probe->getPort(0)->value, 0.0f);
  e.provider.value(meter) = 0.75f;
  EXPECT_EQ(probe->getValue(0), 0.75f);
}

TEST(ValueFlow, TypedKeysSetTheFirstPort) {
  Editor e;
  const std::int32_t ten = e.provider.addParameter(e.module, "Ten", "Ten", k_float, 0, 10, 1);
  const std::int32_t wave = e.provider.addParameter(e.module, "Wave", "Wave", k_int, 0, 2, 0);
  const std::int32_t steps = e.provider.addParameter(e.module, "Step", "Steps", k_int, 0, 100, 50);
  const std::int32_t fine = e.provider.addParameter(e.module, "Fine", "Fine", k_float, 0, 100, 50);
  const std::int32_t blocked =
      e.provider.addParameter(e.module, "Blk", "Blocked", k_float, 0, 10, 1, 0x400);
  e.viewInterface.attachViewMan(e.viewMan.get());
  struct Case {
    const char* name;
    std::int32_t parameter;
    bool names;
    std::vector<std::pair<std::int32_t, std::uint32_t>> keys;  // key code, modifiers
    const char* info;                                          // value-info text afterwards
    float sent;                                                // -1: nothing sent
  };
  const std::int32_t enter = 13;
  const Case cases[] = {
      {"digits and Enter are clamped",
       ten,
       false,
       {{'1', 0}, {'2', 0}, {'.', 0}, {'5', 0}, {enter, 0}},
       "10.00",
       10.0f},
      {"digits are shown as typed", ten, false, {{'1', 0}, {'2', 0}, {'.', 0}}, "12.", -1.0f},
      {"two letters find Square", wave, true, {{'s', 0}, {'q', 0}}, "Square", -1.0f},
      {"Enter takes the name", wave, true, {{'s', 0}, {'q', 0}, {enter, 0}}, "Square", 2.0f},
      {"one letter finds the first", wave, true, {{'S', 0}}, "Sine", -1.0f},
      {"no name", wave, true, {{'x', 0}}, "?!?", -1.0f},
      {"a dead end starts again", wave, true, {{'s', 0}, {'s', 0}}, "Sine", -1.0f},
      {"shift steps integers by 1", steps, false, {{'+', 1}}, nullptr, 51.0f},
      {"control steps by 10", steps, false, {{'+', 4}}, nullptr, 60.0f},
      {"minus", steps, false, {{'-', 0}}, nullptr, 49.0f},
      {"shift steps continuous by 0.01", fine, false, {{'+', 1}}, nullptr, 50.01f},
      {"no key control for flag 0x400", blocked, false, {{'5', 0}, {enter, 0}}, nullptr, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.provider.value(steps) = 50;
    e.provider.value(fine) = 50;
    Probe* probe = addProbe(e, "P");
    if (c.names) probe->setNames({"Sine", "Saw", "Square"});
    probe->connectParameterPort(0, record(e, c.parameter));
    AM_ViewControl::endTypedEntry();
    e.viewInterface.sent.clear();
    std::strcpy(e.viewMan->getStateRecord(0)->text, "-");
    for (const auto& [key, modifiers] : c.keys) probe->handleKey(key, modifiers);
    if (c.info) {
      EXPECT_STREQ(e.viewMan->getStateRecord(0)->text, c.info);
    }
    if (c.sent < 0) {
      EXPECT_TRUE(e.viewInterface.sent.empty());
    } else {
      ASSERT_FALSE(e.viewInterface.sent.empty());
      EXPECT_FLOAT_EQ(e.viewInterface.sent.back().second, c.sent);
    }
    e.viewMan->deleteSubtree(probe);
  }
  // The buffer keeps ten characters; a new control ends the entry.
  Probe* probe = addProbe(e, "P");
  probe->connectParameterPort(0, record(e, ten));
  AM_ViewControl::endTypedEntry();
  for (int i = 0; i < 11; ++i) probe->handleKey('1' + (i % 9), 0);
  EXPECT_STREQ(AM_ViewControl::typedKeys(), "1234567891");
  EXPECT_TRUE(AM_ViewControl::isTyping());
  addProbe(e, "Q");
  EXPECT_FALSE(AM_ViewControl::isTyping());
  // Key control is offered only when the editor has it on.
  EXPECT_FALSE(probe->acceptsKeyControl());
}

TEST(ValueFlow, ListenerPortsFollowOnePortFromTheUserAndTheEngine) {
  Editor e;
  const std::int32_t a = e.provider.addParameter(e.module, "A", "A", k_float, 0, 100, 0);
  const std::int32_t b = e.provider.addParameter(e.module, "B", "B", k_float, 0, 100, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  Probe* source = addProbe(e, "Source");
  Probe* ear = addProbe(e, "Ear");
  source->connectParameterPort(0, record(e, a));
  source->connectParameterPort(1, record(e, b));
  ear->listenToPort(0, source->getPort(1));
  float value = 20;
  source->setValue(1, &value);  // the user
  e.provider.value(b) = 30;
  e.viewInterface.extern_setParameter(b, e.provider.valuePointer(b), false);  // the engine
  value = 40;
  source->setValue(0, &value);  // the other port: not followed
  e.provider.value(a) = 50;
  e.viewInterface.extern_setParameter(a, e.provider.valuePointer(a), false);
  ASSERT_FALSE(ear->heard.empty());
  for (float heard : ear->heard) EXPECT_TRUE(heard == 20 || heard == 30) << heard;
  EXPECT_EQ(ear->heard.back(), 30.0f);
  // The source going away detaches the listener (message 38 of a disposed control).
  source->setDisposed(true, false);
  source->receive(nullptr, AM_ViewMessage::kAnnounceDisposal, 0, nullptr);
  EXPECT_EQ(ear->listenerTarget(0), nullptr);
}

TEST(ValueFlow, MessagesRebindHandOverAndSum) {
  Editor e;
  for (int i = 0; i < 6; ++i)
    e.provider.addParameter(e.module, ("P" + std::to_string(i)).c_str(), "P", k_float, 0, 10,
                            float(i));
  e.viewInterface.attachViewMan(e.viewMan.get());
  Probe* probe = addProbe(e, "P");
  probe->connectParameterPort(0, record(e, 1));
  // 68: the port bound to 1 moves to 1 + 3; the same offset again changes nothing.
  std::int32_t offset = 3;
  probe->receive(nullptr, AM_ViewMessage::kParameterOffset, 1, &offset);
  EXPECT_EQ(probe->getParamInfo(0)->ParamID, 4);
  EXPECT_EQ(probe->getPort(0)->parameterOffset, 3);
  EXPECT_EQ(probe->getValue(0), 4.0f);
  EXPECT_TRUE(e.viewInterface.isParameterConnected(4));
  EXPECT_FALSE(e.viewInterface.isParameterConnected(1));
  probe->receive(nullptr, AM_ViewMessage::kParameterOffset, 1, &offset);
  EXPECT_EQ(probe->getParamInfo(0)->ParamID, 4);
  // 103: every control adds its type's object size; a type without creator adds 0.
  e.parse("CONTROL type='Pane' name='A' parent='root'\nCONTROL type='Knob' name='B' parent='A'\n");
  std::int32_t sum = 0;
  for (const char* name : {"A", "B", "P"})
    e.find(name)->receive(nullptr, AM_ViewMessage::kSumObjectSize, 0, &sum);
  EXPECT_EQ(sum, std::int32_t(sizeof(AM_View_Pane) + sizeof(view_test::StandInControl)));
  // 38: a clone of a control that goes away takes that control's own prototype.
  AM_ViewControl* clone = e.find("B");
  clone->setPrototype(probe);
  probe->setPrototype(e.find("A"));
  clone->receive(probe, AM_ViewMessage::kControlRemoved, 0, nullptr);
  EXPECT_EQ(clone->getPrototype(), e.find("A"));
}

TEST(ValueFlow, OnlySelectedControlsAnswerTheSelectionQuery) {
  // A design tool asks every control (message 34) with a code of its own: the selected ones
  // reply with that code, 34 as the argument and the tool's pointer.
  struct Tool : AM_Object {
    void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
      const auto* control = dynamic_cast<AM_ViewControl*>(sender);
      replies.push_back(std::string(control ? control->getName() : "?") + " " +
                        std::to_string(code) + " " + std::to_string(argument) +
                        (data == this ? " tool" : ""));
    }
    std::vector<std::string> replies;
  } tool;
  Editor e;
  e.parse(
      "CONTROL type='Pane' name='A' parent='root'\nCONTROL type='Knob' name='B' parent='A'\n"
      "CONTROL type='Knob' name='C' parent='A'\n");
  for (const char* name : {"B", "C"}) {
    AM_ViewControl* control = e.find(name);
    control->setFlags(control->getFlags() | AM_ViewControl::kFlagSelected);
  }
  for (const char* name : {"A", "B", "C"})
    e.find(name)->receive(&tool, AM_ViewMessage::kQuerySelected, 777, &tool);
  EXPECT_EQ(tool.replies, (std::vector<std::string>{"B 777 34 tool", "C 777 34 tool"}));
}

TEST(ValueFlow, WheelGesturesBracketHostEditsAndUndo) {
  struct UndoCounting : AM_OffscreenViewMan {
    using AM_OffscreenViewMan::AM_OffscreenViewMan;
    void pushParameterUndo(AM_ViewControl*, std::int32_t port, const char* label) override {
      pushed.push_back(std::to_string(port) + " " + label);
    }
    void commitUndo() override { ++commits; }
    std::vector<std::string> pushed;
    std::int32_t commits = 0;
  };
  std::int32_t cut = -1, lvl = -1;
  trx_test::EditorBench<UndoCounting> bench(
      {.width = 100,
       .height = 100,
       .build =
           [&](view_test::TestProvider& provider, std::int32_t mod) {
             cut = provider.addParameter(mod, "Cut", "Cutoff", k_float, 0, 1, 0, k_automatable);
             lvl = provider.addParameter(mod, "Lvl", "Level", k_meter, 0, 1, 0);
           },
       .attach = false});
  UndoCounting& viewMan = *bench.viewMan;
  view_test::TestInterface& vi = bench.viewInterface;
  auto* probe = new Probe(&viewMan, {0, 0, 10, 10});
  viewMan.getRootView()->addChild(probe, AM_ViewControl::kAllLayers, false);
  probe->connectParameterPort(0, vi.getParameterInfo(cut, false));
  probe->connectParameterPort(1, vi.getParameterInfo(lvl, false));
  probe->beginWheelGesture();
  // Both ports are held; the host's edit opens with the first value the gesture sends.
  EXPECT_TRUE(vi.isParameterEditHeld(cut));
  EXPECT_TRUE(vi.isParameterEditHeld(lvl));
  EXPECT_TRUE(vi.edits.empty());
  float value = 0.25f;
  probe->setValue(0, &value);
  probe->setValue(0, &value);
  probe->endWheelGesture();
  // An undo record for the continuous port only; one commit.
  EXPECT_EQ(viewMan.pushed, (std::vector<std::string>{"0 Wheel Parameter"}));
  EXPECT_EQ(vi.host, (std::vector<std::string>{"begin 0", "set 0 0.25", "set 0 0.25", "end 0"}));
  EXPECT_FALSE(vi.isParameterEditHeld(cut));
  EXPECT_EQ(viewMan.commits, 1);
}

TEST(ValueFlow, TheLockMarkerIsDrawnOnLockedControlsButNotOnContainers) {
  Editor e(100, 100);
  const std::int32_t held =
      e.provider.addParameter(e.module, "Held", "Held", k_int, 0, 3, 0, k_locked);
  e.viewInterface.attachViewMan(e.viewMan.get());
  auto* lock = new AM_RoundRect(e.viewMan.get(), 0);
  lock->setName("Lock");
  lock->setWidth(20);
  lock->setHeight(20);
  lock->setColour(0, e.viewMan->findColour("red"));
  e.viewMan->addGraphic(lock);
  Probe* probe = addProbe(e, "P");
  probe->connectParameterPort(0, record(e, held));
  e.parse("CONTROL type='Pane' name='Pg' bounds='60 60 30 30' parent='root'\n");
  e.find("Pg")->connectParameterPort(0, record(e, held));
  e.screen.clear();
  probe->drawTopOverlay(&e.screen);
  e.find("Pg")->drawTopOverlay(&e.screen);
  auto alpha = [&](int x, int y) { return e.screen.buffer()[(y * e.screen.stride() + x) * 4 + 3]; };
  EXPECT_GT(alpha(30, 40), 0);  // the marker at the bottom of the control's bounds
  EXPECT_EQ(alpha(75, 75), 0);  // none on the pane
  // A locked integer parameter with a range may still be assigned to MIDI controllers.
  std::vector<const ParameterInfo*> assigned;
  probe->getMidiAssignedParameters(assigned);
  EXPECT_EQ(assigned.size(), 1u);
}

}  // namespace
}  // namespace value_flow_test_cpp
