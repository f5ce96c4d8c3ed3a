// The editor window as a drop target of X drag and drop, driven by a real GTK 3 drag source
// (tests/editor/xdnd/gtk_drag_source.py) and the pointer moved by xdotool, on a server of the
// test's own.
#include <cmath>
#include <filesystem>

#include "AM_DragDrop.h"
#include "AM_EditorDropClient.h"
#include "XTestHost.h"

namespace xdnd_target_test_cpp {
namespace {

using namespace trx_test;

// Records the drag as the editor sees it and answers positions with a fixed effect.
struct RecordingDropClient : AM_EditorDropClient {
  std::int32_t answer = AM_DragDrop::kEffectCopy;
  std::vector<std::filesystem::path> paths;
  std::int32_t allowed = -1;
  int enters = 0, overs = 0, drops = 0, leaves = 0;
  float lastX = -1, lastY = -1;
  void dropEnter(const std::vector<std::filesystem::path>& p, std::int32_t a) override {
    ++enters;
    paths = p;
    allowed = a;
  }
  std::int32_t dropOver(float x, float y) override {
    ++overs;
    lastX = x;
    lastY = y;
    return answer;
  }
  bool dropDrop() override {
    ++drops;
    return true;
  }
  void dropLeave() override { ++leaves; }
};

std::string sourceScript() {
  const char* tools = std::getenv("TRX_XDND_TOOLS");
  return ((tools ? std::filesystem::path(tools)
                 : std::filesystem::path(__FILE__).parent_path() / "xdnd") /
          "gtk_drag_source.py")
      .string();
}

struct DropCase {
  const char* name;
  int fileCount;
  std::size_t nameLength;  // of each file name's folder part (long names: an INCR transfer)
  const char* actions;
  std::int32_t answer;
  std::int32_t allowed;
  bool dropped;
};

std::vector<std::filesystem::path> makePaths(int count, std::size_t length) {
  std::vector<std::filesystem::path> out;
  std::filesystem::path folder = "/tmp/drop test";
  for (std::size_t done = 0; done < length; done += 200) folder /= std::string(200, 'f');
  for (int i = 0; i < count; ++i)
    out.push_back(folder / ("Preset #" + std::to_string(i) + " \xC3\xA4%.qvp"));
  return out;
}

TEST(EditorDropTarget, GtkSourceDragsFilesOntoTheWindow) {
  const DropCase cases[] = {
      {"two files in order", 2, 0, "copy,move", AM_DragDrop::kEffectCopy,
       AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove, true},
      // Only what the source allows is offered: a move answer to a copy-only drag is refused.
      {"copy only, move refused", 1, 0, "copy", AM_DragDrop::kEffectMove, AM_DragDrop::kEffectCopy,
       false},
      {"no receiver", 2, 0, "copy,move,link", 0,
       AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove | AM_DragDrop::kEffectLink, false},
      // Over 256 KB of list: GTK hands it over in pieces.
      {"200 long names", 200, 1400, "copy", AM_DragDrop::kEffectCopy, AM_DragDrop::kEffectCopy,
       true},
  };
  const std::string script = sourceScript();
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateXServer server;
    ASSERT_TRUE(server.running());
    XTestHost host(8, 8);
    RecordingClient windowClient;
    RecordingDropClient client;
    client.answer = c.answer;
    // A top-level of its own: sources look for targets on top-level windows.
    AM_WindowsWindow window(600, 400, DefaultRootWindow(host.display()), &windowClient);
    ASSERT_TRUE(window.isOpen());
    window.setDropClient(&client);
    const auto paths = makePaths(c.fileCount, c.nameLength);
    std::string input;
    for (const auto& p : paths) input += p.string() + "\n";
    // The distribution's interpreter: python3-gi is a Debian package.
    ChildProgram source({"/usr/bin/python3", script, "900", "100", c.actions}, input);
    ASSERT_TRUE(pumpUntil(window, [&] {
      source.poll();
      return source.output().find("ready") != std::string::npos;
    })) << source.output();
    // The source sends a position only after the answer to its last one, and the first answer
    // waits for the list (long on a loaded machine): each of the last two moves comes once the
    // point before it arrived, as a hand that rests on its way; the drop carries no point.
    const auto arrivedAt = [&](float x, float y) {
      return pumpUntil(window, [&] {
        return std::fabs(client.lastX - x) <= 1 && std::fabs(client.lastY - y) <= 1;
      });
    };
    ChildProgram pointer({"xdotool", "mousemove", "1000",  "200", "sleep",     "0.2", "mousedown",
                          "1",       "mousemove", "980",   "210", "sleep",     "0.2", "mousemove",
                          "700",     "250",       "sleep", "0.2", "mousemove", "300", "220"});
    ASSERT_TRUE(runWhilePumping(window, pointer));
    EXPECT_TRUE(arrivedAt(300, 220)) << client.lastX << " " << client.lastY;
    ChildProgram last({"xdotool", "mousemove", "310", "230"});
    ASSERT_TRUE(runWhilePumping(window, last));
    EXPECT_TRUE(arrivedAt(310, 230)) << client.lastX << " " << client.lastY;
    ChildProgram release({"xdotool", "sleep", "0.2", "mouseup", "1"});
    ASSERT_TRUE(runWhilePumping(window, release));
    ASSERT_TRUE(pumpUntil(window, [&] {
      source.poll();
      return source.output().find("end") != std::string::npos && !window.dropDragActive();
    })) << source.output();
    EXPECT_EQ(client.enters, 1);
    EXPECT_EQ(client.paths, paths);
    EXPECT_EQ(client.allowed, c.allowed);
    EXPECT_GT(client.overs, 0);
    EXPECT_NEAR(client.lastX, 310, 1);
    EXPECT_NEAR(client.lastY, 230, 1);
    EXPECT_EQ(client.drops, c.dropped ? 1 : 0);
    EXPECT_EQ(client.leaves, 1);
    EXPECT_NE(source.output().find(c.dropped ? "end ok" : "end failed"), std::string::npos)
        << source.output();
    window.setDropClient(nullptr);
  }
}

// The source goes away in the middle of the drag: the editor ends the drag on its own.
TEST(EditorDropTarget, ASourceThatVanishesEndsTheDrag) {
  PrivateXServer server;
  ASSERT_TRUE(server.running());
  XTestHost host(8, 8);
  RecordingClient windowClient;
  RecordingDropClient client;
  AM_WindowsWindow window(600, 400, DefaultRootWindow(host.display()), &windowClient);
  ASSERT_TRUE(window.isOpen());
  window.setDropClient(&client);
  auto source = std::make_unique<ChildProgram>(
      std::vector<std::string>{"/usr/bin/python3", sourceScript(), "900", "100", "copy"},
      "/tmp/a.qvp\n");
  ASSERT_TRUE(pumpUntil(window, [&] {
    source->poll();
    return source->output().find("ready") != std::string::npos;
  }));
  ChildProgram pointer({"xdotool", "mousemove", "1000",  "200", "sleep",     "0.2", "mousedown",
                        "1",       "mousemove", "980",   "210", "sleep",     "0.2", "mousemove",
                        "300",     "220",       "sleep", "0.3", "mousemove", "310", "230"});
  ASSERT_TRUE(runWhilePumping(window, pointer));
  ASSERT_TRUE(pumpUntil(window, [&] { return client.overs > 0; }));
  EXPECT_TRUE(window.dropDragActive());
  ::kill(source->pid(), SIGKILL);
  source.reset();
  EXPECT_TRUE(pumpUntil(window, [&] {
    window.timerStep();
    return !window.dropDragActive();
  }));
  EXPECT_EQ(client.enters, 1);
  EXPECT_EQ(client.drops, 0);
  EXPECT_EQ(client.leaves, 1);
  runXdotool({"mouseup", "1"});
  window.setDropClient(nullptr);
}

}  // namespace
}  // namespace xdnd_target_test_cpp
