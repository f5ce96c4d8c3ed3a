// The editor's timer step: preset steps one per tick, timer clients and their removal, the timer
// chain with its cycle detection, the message-box queue and the push of a changed chunk.
#include <gtest/gtest.h>

#include <stdexcept>

#include "EditorBench.h"
#include "LogCapture.h"

namespace timer_step_test_cpp {
namespace {

using view_test::Editor;

namespace {

// A timer client that records its ticks; it may answer false or remove itself.
class Client : public AM_TimerClient {
 public:
  Client(std::vector<std::string>* log, std::string name, AM_ViewMan* host = nullptr,
         bool answer = true)
      : mLog(log), mName(std::move(name)), mHost(host), mAnswer(answer) {}
  bool timerTask() override {
    mLog->push_back(mName);
    if (mHost) mHost->removeTimerTask(this);
    if (mName == "thrower") throw std::runtime_error("broken client");
    return mAnswer;
  }

 private:
  std::vector<std::string>* mLog;
  std::string mName;
  AM_ViewMan* mHost;
  bool mAnswer;
};

// A message box with a layout that builds or not; done once closed.
class Box : public AM_View_IModalMessageBox {
 public:
  Box(std::vector<std::string>* log, std::string name, bool builds)
      : mLog(log), mName(std::move(name)), mBuilds(builds) {}
  ~Box() override { mLog->push_back("deleted " + mName); }
  std::string getHeadline() const override { return mName; }
  std::string getMessage() const override { return ""; }
  std::string getConfirmText() const override { return "OK"; }
  std::string getAbortText() const override { return "Cancel"; }
  std::string getDisagreeText() const override { return "No"; }
  void show() override { mLog->push_back("shown " + mName); }
  void hide() override {}
  bool init() override { return mBuilds; }
  void onConfirmButtonClicked() override {}
  void onAbortButtonClicked() override { mDone = 1; }
  void onDisagreeButtonClicked() override {}
  void close() override { mDone = 1; }
  const char* getSetupText() const override { return ""; }
  std::int32_t isDone() const override { return mDone; }

 private:
  std::vector<std::string>* mLog;
  std::string mName;
  bool mBuilds;
  std::int32_t mDone = 0;
};

}  // namespace

TEST(TimerStep, PendingPresetStepsLoadOnePresetPerTick) {
  view_test::TestPresetLists lists;
  Editor e;
  auto* presets = static_cast<view_test::TestPresetList*>(
      e.viewInterface.createPresetList("Presets", "main", 0, 64));
  ASSERT_NE(presets, nullptr);
  e.viewMan->setPendingPresetSteps(100);
  e.viewMan->onTimer();
  EXPECT_EQ(presets->calls.size(), 1u);
  for (int i = 0; i < 149; ++i) e.viewMan->onTimer();
  EXPECT_EQ(presets->calls, std::vector<std::string>(100, "next"));
  e.viewMan->setPendingPresetSteps(-2);
  for (int i = 0; i < 5; ++i) e.viewMan->onTimer();
  EXPECT_EQ(presets->calls.size(), 102u);
  EXPECT_EQ(presets->calls.back(), "previous");
}

TEST(TimerStep, TimerClientsLeaveAfterThePass) {
  trx_test::LogCapture log;
  Editor e;
  std::vector<std::string> ticks;
  Client done(&ticks, "done", nullptr, false);
  Client self(&ticks, "self", e.viewMan.get());
  Client thrower(&ticks, "thrower");
  Client last(&ticks, "last");
  for (AM_TimerClient* c : std::initializer_list<AM_TimerClient*>{&done, &self, &thrower, &last})
    e.viewMan->addTimerTask(c);
  e.viewMan->addTimerTask(&last);  // added once
  e.viewMan->onTimer();
  e.viewMan->onTimer();
  // The pass is not disturbed by removals; a client that throws is logged and stays.
  EXPECT_EQ(ticks,
            (std::vector<std::string>{"done", "self", "thrower", "last", "thrower", "last"}));
  EXPECT_TRUE(log.contains("ALERT: a timer client failed in the timer step: broken client"));
  e.viewMan->removeTimerTask(&thrower);
  e.viewMan->removeTimerTask(&last);
}

TEST(TimerStep, TheTimerChainTicksInALoopAndReportsACycleOncePerTick) {
  trx_test::LogCapture log;
  Editor e;
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text +=
        "CONTROL type='Knob' name='m" + std::to_string(i) + "' bounds='0 0 4 4' parent='root'\n";
  e.parse(text);
  std::vector<view_test::StandInControl*> meters;
  for (int i = 0; i < 5000; ++i) {
    meters.push_back(
        static_cast<view_test::StandInControl*>(e.find(("m" + std::to_string(i)).c_str())));
    meters.back()->setInTimerChain(true);
  }
  // Editable controls are left out of the chain.
  meters[7]->setFlags(meters[7]->getFlags() | AM_ViewControl::kFlagEditable);
  e.viewMan->onTimer();
  EXPECT_EQ(meters[0]->ticks, 1);
  EXPECT_EQ(meters[4999]->ticks, 1);
  EXPECT_EQ(meters[7]->ticks, 0);
  // The last control leads back to the third: each tick reaches every control once, reports the
  // cycle once and goes on with the rest of the step.
  meters[4999]->setNextInTimerChain(meters[2]);
  log.clear();
  e.viewMan->onTimer();
  e.viewMan->onTimer();
  EXPECT_EQ(view_test::countOf(log.text(), "circular timer!"), 2);
  EXPECT_EQ(meters[2]->ticks, 3);
  EXPECT_EQ(meters[4999]->ticks, 3);
  // A rebuild mends the chain.
  e.viewMan->requestTimerChainRebuild();
  log.clear();
  e.viewMan->onTimer();
  EXPECT_FALSE(log.contains("circular timer!"));
  EXPECT_EQ(meters[2]->ticks, 4);
}

TEST(TimerStep, MessageBoxesComeUpOneAtATimeInOrder) {
  std::vector<std::string> events;  // outlives the editor, which deletes the boxes
  Editor e;
  e.viewMan->queueMessageBox(std::make_unique<Box>(&events, "first", true));
  e.viewMan->queueMessageBox(std::make_unique<Box>(&events, "broken", false));
  e.viewMan->queueMessageBox(std::make_unique<Box>(&events, "third", true));
  e.viewMan->onTimer();
  EXPECT_EQ(events, (std::vector<std::string>{"shown first"}));
  e.viewMan->onTimer();  // the first is still up
  EXPECT_EQ(events.size(), 1u);
  e.viewMan->frontMessageBox()->close();
  e.viewMan->onTimer();  // the first goes, the broken one is deleted unshown
  e.viewMan->onTimer();  // the third comes up
  EXPECT_EQ(events, (std::vector<std::string>{"shown first", "deleted first", "deleted broken",
                                              "shown third"}));
  EXPECT_EQ(e.viewMan->queuedMessageBoxCount(), 0);
}

TEST(TimerStep, AChangedChunkIsPushedToItsControls) {
  // "updCplx" is found when the editor is made: the builder adds it first.
  std::int32_t level = 0, update = 0;
  trx_test::EditorBench<> e(
      {.width = 100, .height = 100, .build = [&](view_test::TestProvider& p, std::int32_t m) {
         const std::int32_t core = p.addModule("PCore");
         // Index 0 is never pushed.
         p.addParameter(m, "Pad", "Pad", k_float, 0, 1, 0);
         level = p.addParameter(m, "Lvl", "Level", k_float, 0, 1, 0.5f);
         update = p.addParameter(core, "updCplx", "Update", k_int, 0, 1e6f, 0);
       }});
  EXPECT_EQ(e.viewMan->complexUpdateParameter(), update);
  e.parse("CONTROL type='Knob' name='K' parent='root'\n");
  AM_ViewControl* knob = e.find("K");
  knob->connectParameterPort(0, e.viewInterface.getParameterInfo(level, false));
  e.provider.value(level) = 0.75f;
  e.provider.value(update) = float(level);
  e.viewMan->onTimer();
  EXPECT_EQ(knob->getValue(0), 0.75f);
}

}  // namespace
}  // namespace timer_step_test_cpp
