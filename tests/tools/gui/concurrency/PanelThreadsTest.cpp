// The instrument's editor open over the product engine while a host's audio thread renders
// notes: the live scope, the sequencer's lit steps and the envelope editors tick and draw, and
// the musician drags the envelope's attack and draws sequencer steps, on the UI thread. The audio
// thread never waits for a lock (counted in the sanitizer build) and, under ThreadSanitizer, no
// memory is shared without atomic access.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AM_DebugLog.h"
#include "FileText.h"
#include "GuiDriver.h"
#include "GuiParameterSource.h"
#include "HostSession.h"
#include "LockWatch.h"
#include "RunCommand.h"
#include "TempFolder.h"
#include "TestPaths.h"

namespace panel_threads_test_cpp {
namespace {

namespace fs = std::filesystem;

struct Box {
  float x = 0, y = 0, w = 0, h = 0;
};

Box boundsIn(const std::string& tree, const std::string& name) {
  Box b;
  const std::size_t at = tree.find("' '" + name + "' ");
  if (at != std::string::npos)
    std::sscanf(tree.c_str() + at + name.size() + 4, "%f %f %f %f", &b.x, &b.y, &b.w, &b.h);
  return b;
}

TEST(PanelThreads, AnOpenPanelWithLiveDisplaysNeverHoldsUpTheRenderingEngine) {
  trx_test::TempFolder folder("panel-threads");
  const auto installed =
      trx_test::runCommand({trx_test::testPath("TRX_INSTALL_DATA"), folder.root().string()});
  ASSERT_EQ(installed.exitCode, 0) << installed.output;
  GuiOptions options;
  options.engine = true;
  options.dataDir = (folder.root() / "Trommelux.data").string();
  GuiDriver driver(options);
  std::string error;
  ASSERT_EQ(driver.run(error), 0) << error;
  ASSERT_NE(driver.engineSource(), nullptr);
  ASSERT_TRUE(driver.writeTree(folder.root() / "main.tree", error)) << error;
  const std::string tree = trx_test::readFileText(folder.root() / "main.tree");
  const Box env = boundsIn(tree, "ENV1_Env"), seq = boundsIn(tree, "Seq1_Steps");
  ASSERT_GT(env.w, 0.0f) << tree;
  ASSERT_GT(seq.w, 0.0f) << tree;

  // One round of the musician's gestures: the attack handle (its place follows the value the
  // last round left, so the press may miss it: then the press changes nothing), and a line
  // across the sequencer's steps; ticks between them. The sequencer's output also plays.
  std::ostringstream round;
  round << "set Osc1:VMSc 31\nset Osc1:VMDpt 100\n";
  for (int k = 0; k < 4; ++k) {
    const float hx = env.x + 6.0f, hy = env.y + 6.0f;
    round << "down " << hx << ' ' << hy << "\ndrag " << hx + 3 * k << ' ' << hy << "\nup "
          << hx + 3 * k << ' ' << hy << "\ntick 2\n";
    const float y = seq.y + seq.h * (0.2f + 0.15f * float(k));
    round << "down " << seq.x + 8 << ' ' << y << "\ndrag " << seq.x + seq.w - 8 << ' '
          << seq.y + seq.h - y + seq.y << "\nup " << seq.x + seq.w - 8 << ' ' << y << "\ntick 2\n";
  }
  const fs::path script = folder.root() / "round.script";
  std::ofstream(script) << round.str();

  HostSession& session = driver.engineSource()->session();
  HostEvents events;
  ASSERT_TRUE(parseNoteList("0:57:100:0.05,0:60:100:0.05,0.02:64:100:0.05", session.sampleRate(),
                            events, error))
      << error;
  std::atomic<bool> stop{false};
  std::atomic<int> renders{0};
  trx_test::LockWatch::reset();
  std::thread audio([&] {
    trx_test::LockWatch::Armed armed;
    AM_STD::RealtimeThreadScope realtime;
    std::vector<float> left, right;
    left.reserve(1 << 16);
    right.reserve(1 << 16);
    while (!stop.load()) {
      left.clear();
      right.clear();
      session.render(events, 0.02, left, right);
      renders.fetch_add(1);
    }
  });
  bool ran = true;
  for (int r = 0; r < 12 && ran; ++r) {
    ran = driver.runScript(script, error);
    driver.drawFrame(false);
  }
  // At least a few renders overlapped the editor's work before it stops.
  while (renders.load() < 3) std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_TRUE(ran) << error;
  if (trx_test::LockWatch::available()) {
    EXPECT_EQ(trx_test::LockWatch::count(), 0);
  }
}

}  // namespace
}  // namespace panel_threads_test_cpp
