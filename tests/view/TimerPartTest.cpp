// The timer step on its own, against a host that writes each call into a log: the step's fixed
// order, requests taken once, one preset per step in either direction, the scale applied on the
// fifth step only, a throwing call logged without ending the step, no step inside a step, and the
// timer clients' pass (late removals, clients that answer false, clients added during the pass).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AM_ViewTimer.h"
#include "LogCapture.h"

namespace timer_part_test_cpp {
namespace {

using Log = std::vector<std::string>;

class RecordingHost : public AM_ViewTimer::Host {
 public:
  explicit RecordingHost(AM_ViewTimer& timer) : timer(timer) {}
  void refreshAllParameters() override { note("refresh"); }
  void stepPreset(bool next) override { note(next ? "next preset" : "previous preset"); }
  void pollInterCom() override { note("intercom"); }
  void stepMessageBoxes() override { note("boxes"); }
  void pushChunkParameter() override { note("chunk"); }
  void applyPendingSkin() override { note("skin"); }
  void updateModulatorActivity(bool force) override { note(force ? "mods forced" : "mods"); }
  void countDownWheelCapture() override { note("wheel"); }
  void rebuildTimerChain() override {
    note("chain rebuild");
    timer.setChain(nullptr);
  }
  void drawDirtyRegions() override { note("draw"); }
  void applyScale() override { note("scale"); }
  void startImageLoaderWhenDue() override { note("loader"); }

  void note(const std::string& call) {
    log.push_back(call);
    if (call == throwOn) throw std::runtime_error("broken " + call);
    if (call == nestOn) {
      nestOn.clear();  // once
      timer.step(*this);
    }
  }

  AM_ViewTimer& timer;
  Log log;
  std::string throwOn, nestOn;
};

TEST(TimerPart, AStepRunsItsPiecesInOrderAndTakesEachRequestOnce) {
  AM_ViewTimer timer;
  RecordingHost host(timer);
  timer.requestParameterRefresh();
  timer.setPendingPresetSteps(2);
  timer.requestModulatorActivity(true);
  timer.requestModulatorActivity(false);  // a plain request keeps the forced one
  timer.requestChainRebuild();
  timer.step(host);
  EXPECT_EQ(host.log, (Log{"refresh", "next preset", "intercom", "boxes", "chunk", "skin",
                           "mods forced", "wheel", "chain rebuild", "draw", "loader"}));
  EXPECT_FALSE(timer.isParameterRefreshRequested());
  EXPECT_FALSE(timer.isModulatorActivityRequested());
  EXPECT_FALSE(timer.isChainRebuildRequested());
  EXPECT_EQ(timer.pendingPresetSteps(), 1);

  const Log plain{"intercom", "boxes", "chunk", "skin", "wheel", "draw", "loader"};
  host.log.clear();
  timer.step(host);  // the second preset, nothing else requested
  Log expected = plain;
  expected.insert(expected.begin(), "next preset");
  EXPECT_EQ(host.log, expected);

  // Steps back count up to zero; the stored scale is applied on the fifth step and only then.
  timer.setPendingPresetSteps(-1);
  host.log.clear();
  timer.step(host);
  expected = plain;
  expected.insert(expected.begin(), "previous preset");
  EXPECT_EQ(host.log, expected);
  EXPECT_EQ(timer.pendingPresetSteps(), 0);
  Log withScale = plain;
  withScale.insert(withScale.end() - 1, "scale");
  for (int stepNumber = 4; stepNumber <= 7; ++stepNumber) {
    host.log.clear();
    timer.step(host);
    EXPECT_EQ(host.log, stepNumber == AM_ViewTimer::kScaleApplyStep ? withScale : plain)
        << "step " << stepNumber;
  }
}

TEST(TimerPart, AThrowingPieceIsLoggedAndTheStepGoesOnWithoutNesting) {
  trx_test::LogCapture capture;
  AM_ViewTimer timer;
  RecordingHost host(timer);
  host.throwOn = "intercom";
  host.nestOn = "draw";  // a piece that pumps the timer from inside the step
  timer.step(host);
  EXPECT_TRUE(capture.contains("ALERT: the InterCom failed in the timer step: broken intercom"));
  EXPECT_EQ(host.log, (Log{"intercom", "boxes", "chunk", "skin", "wheel", "draw", "loader"}));
  EXPECT_FALSE(timer.isInStep());

  // Before the chunk push the step is not yet under way: a nested step there runs whole.
  host.throwOn.clear();
  host.nestOn = "boxes";
  host.log.clear();
  timer.step(host);
  EXPECT_EQ(host.log, (Log{"intercom", "boxes", "intercom", "boxes", "chunk", "skin", "wheel",
                           "draw", "loader", "chunk", "skin", "wheel", "draw", "loader"}));
}

class Client : public AM_TimerClient {
 public:
  Client(Log& log, std::string name, bool again = true)
      : log(log), name(std::move(name)), again(again) {}
  bool timerTask() override {
    log.push_back(name);
    if (action) action();
    return again;
  }
  Log& log;
  std::string name;
  bool again;
  std::function<void()> action;
};

TEST(TimerPart, ClientsLeaveAtTheEndOfThePassAndNewOnesRunAtOnce) {
  trx_test::LogCapture capture;
  AM_ViewTimer timer;
  RecordingHost host(timer);
  Log log;
  Client once(log, "once", false), keeps(log, "keeps"), late(log, "late"), leaver(log, "leaver");
  Client throws(log, "throws");
  throws.action = [] { throw "client failure"; };
  // "keeps" removes "leaver" (which still runs in this pass) and adds "late" (which runs too).
  keeps.action = [&] {
    timer.removeTimerTask(&leaver);
    timer.addTimerTask(&late);
  };
  timer.addTimerTask(&once);
  timer.addTimerTask(&once);  // once only
  timer.addTimerTask(nullptr);
  timer.addTimerTask(&throws);
  timer.addTimerTask(&keeps);
  timer.addTimerTask(&leaver);
  EXPECT_EQ(timer.clientCount(), 4);
  timer.step(host);
  EXPECT_EQ(log, (Log{"once", "throws", "keeps", "leaver", "late"}));
  EXPECT_TRUE(capture.contains("ALERT: a timer client failed in the timer step: client failure"));
  EXPECT_EQ(timer.clientCount(), 3);  // throws, keeps, late

  keeps.action = nullptr;
  log.clear();
  timer.step(host);
  EXPECT_EQ(log, (Log{"throws", "keeps", "late"}));
  timer.clearClients();
  log.clear();
  timer.step(host);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace timer_part_test_cpp
