// A drag of the editor's own files out of its window to another application by X drag and
// drop, received by a real GTK 3 drop target (tests/editor/xdnd/gtk_drop_target.py) while
// xdotool moves the pointer, on a server of the test's own.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "AM_DragDrop.h"
#include "AM_UriList.h"
#include "TempFolder.h"
#include "XTestHost.h"

namespace xdnd_source_test_cpp {
namespace {

using namespace trx_test;
namespace fs = std::filesystem;

std::string targetScript() {
  const char* tools = std::getenv("TRX_XDND_TOOLS");
  return ((tools ? fs::path(tools) : fs::path(__FILE__).parent_path() / "xdnd") /
          "gtk_drop_target.py")
      .string();
}

// Writes one preset into the folder a drop asks for.
struct PresetPromise : AM_Clipboard::PromiseContext {
  fs::path folder;
  std::vector<fs::path> getPromisedPaths(AM_Clipboard::Item&, const fs::path& into) override {
    folder = into;
    trx_test::writeFile(into / "Promised Pad.qvp", "promised preset");
    return {into / "Promised Pad.qvp"};
  }
};

// The control that drags: its items, the effects it allows, and what it hears at the end.
struct Source : AM_Clipboard::Initiator {
  std::vector<fs::path> files;
  PresetPromise* promise = nullptr;
  std::int32_t effects = AM_DragDrop::kEffectCopy;
  std::vector<fs::path> moved;
  int movedCalls = 0;
  std::vector<std::string> finished;
  void collectItems(std::vector<AM_Clipboard::Item*>& out) override {
    auto* item = new AM_Clipboard::Item(AM_Clipboard::Item::kFiles, AM_Clipboard::kMainPreset);
    item->files = files;
    item->promised = promise != nullptr;
    item->promise = promise;
    out.push_back(item);
  }
  std::string dragImageName() override { return ""; }
  void transferFinished(bool dropped) override { finished.push_back(dropped ? "dropped" : "not"); }
  bool isValid() const override { return true; }
  std::int32_t allowedEffects() const override { return effects; }
  void itemsMoved(const std::vector<fs::path>& paths, bool) override {
    ++movedCalls;
    moved = paths;
  }
};

// The editor in a top-level window of its own whose client starts the drag out when the
// pointer, held down, leaves its right edge (as the view manager does).
struct DragDesk {
  PrivateXServer server;
  std::unique_ptr<XTestHost> host;
  RecordingClient client;
  std::unique_ptr<AM_WindowsWindow> window;
  int started = 0;
  explicit DragDesk(Source& source) {
    if (!server.running()) return;
    host = std::make_unique<XTestHost>(8, 8);
    window =
        std::make_unique<AM_WindowsWindow>(600, 400, DefaultRootWindow(host->display()), &client);
    client.onMouseDrag = [this, &source](float x, float) {
      if (x < 590 || started) return false;
      ++started;
      return window->startDragOut(source);
    };
  }
  bool ready() const { return window && window->isOpen(); }
  // Pumps with the periodic step (the drag's timeouts) until the condition holds; the longest
  // single pass in slowestNs.
  bool pump(const std::function<bool()>& condition, std::int64_t& slowestNs) {
    return pumpUntil(*window, [&] {
      const auto start = std::chrono::steady_clock::now();
      window->timerStep();
      const std::int64_t took = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
      slowestNs = std::max(slowestNs, took);
      return condition();
    });
  }
};

// Press in the editor, leave it to the right, hover over the target at 1000, 250 and release.
std::vector<std::string> dragToTarget(bool release = true) {
  std::vector<std::string> moves{
      "mousemove", "300",       "200",  "sleep",     "0.2",   "mousedown", "1",
      "mousemove", "500",       "200",  "sleep",     "0.2",   "mousemove", "595",
      "205",       "sleep",     "0.2",  "mousemove", "1000",  "250",       "sleep",
      "0.3",       "mousemove", "1010", "260",       "sleep", "0.5"};
  if (release) moves.insert(moves.end(), {"mouseup", "1"});
  return moves;
}

std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    at = end + 1;
  }
  return out;
}

TEST(EditorDragOut, AGtkTargetReceivesTheDraggedFiles) {
  TempFolder presets("drag-out");
  const fs::path preset = presets / "Bass/Fat One #1 \xC3\xA4.qvp";
  writeFile(preset, "fat bass");
  std::vector<fs::path> many;
  const std::string longFolder(240, 'f');
  for (int i = 0; i < 200; ++i)
    many.push_back(presets.root() / longFolder / longFolder / ("Preset " + std::to_string(i)));
  PresetPromise promise;
  struct Case {
    const char* name;
    std::vector<fs::path> files;
    bool promised;
    std::int32_t effects;
    const char* targetActions;
    const char* action;  // as the target performed it; nullptr: no drop
    bool moved;
  } cases[] = {
      {"a preset copied",
       {preset},
       false,
       AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove,
       "copy,move",
       "copy",
       false},
      {"a preset moved", {preset}, false, AM_DragDrop::kEffectMove, "copy,move", "move", true},
      // The list is over 64 KB: it goes in pieces (INCR).
      {"200 files", many, false, AM_DragDrop::kEffectCopy, "copy", "copy", false},
      {"a promised preset",
       {},
       true,
       AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove,
       "copy,move",
       "copy",
       false},
      {"a target that only links",
       {preset},
       false,
       AM_DragDrop::kEffectCopy,
       "link",
       nullptr,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source source;
    source.files = c.files;
    source.promise = c.promised ? &promise : nullptr;
    source.effects = c.effects;
    DragDesk desk(source);
    ASSERT_TRUE(desk.ready());
    ChildProgram target({"/usr/bin/python3", targetScript(), "900", "100", c.targetActions});
    ASSERT_TRUE(pumpUntil(*desk.window, [&] {
      target.poll();
      return target.output().find("ready") != std::string::npos;
    })) << target.output();
    ChildProgram pointer([] {
      std::vector<std::string> command{"xdotool"};
      for (const std::string& a : dragToTarget()) command.push_back(a);
      return command;
    }());
    ASSERT_TRUE(runWhilePumping(*desk.window, pointer));
    std::int64_t slowest = 0;
    ASSERT_TRUE(desk.pump(
        [&] {
          target.poll();
          return !desk.window->dragOutActive() && !source.finished.empty() &&
                 (!c.action || target.output().find("finished") != std::string::npos);
        },
        slowest))
        << target.output();
    EXPECT_EQ(desk.started, 1);
    EXPECT_LT(slowest, 500'000'000);
    const std::string out = target.output();
    if (!c.action) {
      EXPECT_EQ(out.find("action"), std::string::npos) << out;
      EXPECT_EQ(source.finished, std::vector<std::string>{"not"});
      continue;
    }
    EXPECT_EQ(linesStarting(out, "action "), std::vector<std::string>{c.action}) << out;
    std::vector<std::string> expected;
    if (c.promised) {
      ASSERT_FALSE(promise.folder.empty());
      expected.push_back(AM_Platform::fileUri(promise.folder / "Promised Pad.qvp"));
      EXPECT_EQ(linesStarting(out, "mode "), std::vector<std::string>{"700"});
      EXPECT_EQ(linesStarting(out, "content "), std::vector<std::string>{"promised preset"});
      EXPECT_FALSE(fs::exists(promise.folder));  // gone after the drop
    } else {
      for (const fs::path& p : c.files) expected.push_back(AM_Platform::fileUri(p));
    }
    EXPECT_EQ(linesStarting(out, "uri "), expected);
    EXPECT_EQ(source.movedCalls, c.moved ? 1 : 0);
    if (c.moved) {
      EXPECT_EQ(source.moved, c.files);
    }
    EXPECT_EQ(source.finished, std::vector<std::string>{"dropped"});
  }
}

// The target is killed while the pointer is over it: the drag ends on its own, and the editor
// never waits for it.
TEST(EditorDragOut, ATargetKilledMidDragEndsTheDrag) {
  for (const bool releaseFirst : {false, true}) {
    SCOPED_TRACE(releaseFirst ? "released, then killed" : "killed, then released");
    TempFolder presets("drag-out-kill");
    writeFile(presets / "Pad.qvp", "pad");
    Source source;
    source.files = {presets / "Pad.qvp"};
    source.effects = AM_DragDrop::kEffectCopy;
    DragDesk desk(source);
    ASSERT_TRUE(desk.ready());
    auto target = std::make_unique<ChildProgram>(
        std::vector<std::string>{"/usr/bin/python3", targetScript(), "900", "100", "copy"});
    ASSERT_TRUE(pumpUntil(*desk.window, [&] {
      target->poll();
      return target->output().find("ready") != std::string::npos;
    }));
    // Stopped, the target still holds its window but answers nothing.
    if (releaseFirst) ::kill(target->pid(), SIGSTOP);
    std::vector<std::string> command{"xdotool"};
    for (const std::string& a : dragToTarget(releaseFirst)) command.push_back(a);
    ChildProgram pointer(command);
    ASSERT_TRUE(runWhilePumping(*desk.window, pointer));
    ASSERT_EQ(desk.started, 1);
    ::kill(target->pid(), SIGKILL);
    target.reset();
    if (!releaseFirst) {
      EXPECT_TRUE(desk.window->dragOutActive());
      runXdotool({"mouseup", "1"});
    }
    std::int64_t slowest = 0;
    EXPECT_TRUE(desk.pump([&] { return !desk.window->dragOutActive(); }, slowest));
    EXPECT_LT(slowest, 500'000'000);
    EXPECT_EQ(source.finished, std::vector<std::string>{"not"});
    EXPECT_EQ(source.movedCalls, 0);
  }
}

}  // namespace
}  // namespace xdnd_source_test_cpp
