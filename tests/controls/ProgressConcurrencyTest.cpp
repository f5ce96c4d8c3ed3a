// A sound-set job's progress written by its worker thread while the editor thread ticks and
// draws the information line (also built with ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "AM_ArchiveProgress.h"
#include "AM_View_InfoDisplay.h"
#include "DisplayControlsTestSupport.h"

TEST(InfoDisplayConcurrency, WorkerUpdatesTheJobWhileTheEditorTicks) {
  // The standard types come after the vocabulary: the line is made by code.
  trx_test::EditorBench<AM_OffscreenViewMan, view_test::TestInterface,
                        display_test::RecordingContext>
      editor({.width = 400, .height = 60, .module = nullptr, .attach = false});
  registerStandardControlTypes();
  display_test::RecordingContext& screen = editor.screen;
  std::unique_ptr<AM_OffscreenViewMan>& viewMan = editor.viewMan;
  auto* info = new AM_View_InfoDisplay(viewMan.get(), AM_Rect{10, 10, 300, 30});
  viewMan->getRootView()->addChild(info, AM_ViewControl::kAllLayers, false);
  info->setVisible(true, AM_ViewControl::kAllLayers, false);
  info->setFlags(0);

  auto job = std::make_shared<AM_FileArchive::SharedProgress>();
  std::shared_ptr<AM_FileArchive::Progress> handed = job;
  info->receive(viewMan.get(), 62, 0, &handed);
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (int i = 0; !stop.load(); ++i) {
      job->addMessage("file " + std::to_string(i % 50));
      job->setFraction(float(i % 101));
      job->setCurrent(i);
    }
  });
  bool drewText = false;
  for (std::int32_t k = 0; k < 2000; ++k) {
    info->timer();
    if (k % 50 == 0) {
      screen.reset();
      info->draw(&screen);
      drewText = drewText || !screen.texts.empty();
    }
  }
  stop = true;
  worker.join();
  EXPECT_TRUE(info->hasJob());
  EXPECT_TRUE(drewText);
  viewMan->beforeDelete();
}
