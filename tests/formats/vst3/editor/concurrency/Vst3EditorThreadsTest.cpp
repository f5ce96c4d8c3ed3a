// The attached VST 3 editor while the host's other threads change parameters: an automation
// thread's setParamNormalized and an audio thread's blocks only mark the changed set, and the
// controls follow at the editor's timer step on the host's UI thread. Also run under
// ThreadSanitizer, which reports any control touched from the other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Vst3EditorDesk.h"

namespace {

using trx_test::EditorDesk;
using trx_test::kNoDisplay;
using trx_test::ParamChanges;

TEST(Vst3EditorThreads, AutomationFromAnotherThreadReachesTheControlsAtTheTimerStep) {
  TRX_REQUIRE_DISPLAY();
  EditorDesk desk;
  desk.view->setFrame(&desk.frame);
  ASSERT_EQ(desk.attach(), vst3::kResultOk);
  vst3::IEditController* controller = desk.plugin->controller();
  const auto id = vst3::ParamID(desk.pitchId);

  // One change, the thread joined: nothing shows it before the editor's step.
  EXPECT_EQ(desk.shown(desk.pitch), 0.0f);
  std::thread once([&] { controller->setParamNormalized(id, 1.0); });
  once.join();
  EXPECT_EQ(desk.shown(desk.pitch), 0.0f);
  desk.frame.loop.tick();
  EXPECT_EQ(desk.shown(desk.pitch), 24.0f);

  // An automation thread and an audio thread at once, while the host's loop turns here. The
  // controls only ever show values the threads set (the normalised steps of 1/8, -24 .. 24 in
  // steps of 6), and after both stop one step shows the engine's last value.
  std::atomic<bool> stop{false};
  std::thread automation([&] {
    for (int i = 0; !stop.load(); ++i) controller->setParamNormalized(id, (i % 9) / 8.0);
  });
  std::thread audio([&] {
    for (int i = 0; !stop.load(); ++i) {
      ParamChanges in;
      in.add(id, {{0, ((i + 4) % 9) / 8.0}});
      desk.plugin->block(&in);
    }
  });
  int odd = 0;
  for (int turn = 0; turn < 200; ++turn) {
    desk.frame.loop.tick();
    const float shown = desk.shown(desk.pitch);
    if (shown != std::round(shown / 6.0f) * 6.0f || shown < -24.0f || shown > 24.0f) ++odd;
  }
  stop = true;
  automation.join();
  audio.join();
  EXPECT_EQ(odd, 0);
  // The last writer may have marked the set after the loop's last turn: one more step.
  desk.frame.loop.tick();
  EXPECT_EQ(desk.shown(desk.pitch), desk.plugin->engine().getParameterValue(desk.pitch, false));
}

}  // namespace
