// The editor checks: the plug-in's editor opened into X windows of the checker's own, served by the
// checker's run loop on its user-interface thread (the thread that runs the checks), while other
// threads render and automate. Without an X display they report "not run", never a pass.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Checks.h"
#include "CrashReport.h"
#include "EditorHost.h"
#include "ProductData.h"

namespace trx_check {

namespace {

using std::chrono::milliseconds;

constexpr const char* kNoDisplay = "no X display (the editor checks run under Xvfb)";
constexpr const char* kNoHost = "this format's host opens no editor yet";
// What a slider's bar looks like in the checker's fixture setups: pure green on the editor's middle
// row, as long as the value says across the editor's width.
constexpr std::uint32_t kBarColour = 0x00ff00;
// How long a watched thread may go without a step before the check calls it a deadlock; a loaded
// machine (--untimed) stalls a thread for seconds without any fault (the sanitizer build beside
// many tests that share one X server held the user-interface thread 3.6 s), and a deadlock is
// still one after a minute.
constexpr int kWatchdogSeconds = 5;
constexpr int kUntimedWatchdogSeconds = 60;
// How long the editor may take to show the last automated value once the automation ends.
constexpr int kShowSeconds = 10;

bool near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > 8) return false;
  return true;
}

// The bar's length on the middle row, or -1 when the picture has no pixel of its colour at all.
int barLength(const Picture& picture) {
  if (picture.width == 0) return -1;
  bool any = false;
  for (std::uint32_t p : picture.pixels) any = any || near(p, kBarColour);
  if (!any) return -1;
  int length = 0;
  for (int x = 0; x < picture.width; ++x)
    length += near(picture.at(x, picture.height / 2), kBarColour);
  return length;
}

// Whether the picture shows the value as a bar (within a pixel) across the editor's width.
bool showsValue(const Picture& picture, int shown, double value) {
  return shown >= 0 && std::abs(shown - int(std::lround(value * picture.width))) <= 1;
}

// The three commonest colours of a picture with their shares, for a failure's message: a black
// picture is an editor that never painted, another panel's colours a setup that was not read.
std::string commonestColours(const Picture& picture) {
  if (picture.pixels.empty()) return "(none)";
  std::map<std::uint32_t, std::size_t> counts;
  for (std::uint32_t p : picture.pixels) ++counts[p];
  std::vector<std::pair<std::size_t, std::uint32_t>> order;
  for (const auto& [colour, count] : counts) order.emplace_back(count, colour);
  std::sort(order.rbegin(), order.rend());
  std::string out;
  for (std::size_t k = 0; k < order.size() && k < 3; ++k) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%06x %.1f %%", k ? ", " : "", unsigned(order[k].second),
                  100.0 * double(order[k].first) / double(picture.pixels.size()));
    out += text;
  }
  return out;
}

// Trommelux's main setup while its editor is checked: one horizontal slider across the whole editor
// on the first writable parameter ("Output": module "main", short name "CcOp"), its bar in the
// probe colour on black (the inner area of a slider is its bounds less a pixel on each side).
constexpr const char* kProductSetup =
    "COLOUR name='Probe' rgba='00ff00ff'\n"
    "COLOUR name='Ground' rgba='000000ff'\n"
    "CONTROL type='Pane' name='Main' bounds='0 0 400 40' parent='root'\n"
    "PROPERTY control='Main' name='colours' id='0' value='Ground'\n"
    "CONTROL type='Slider' name='Probe' bounds='-1 -1 402 42' parent='Main'\n"
    "PROPERTY control='Probe' name='direction' id='0' value='horizontal'\n"
    "PROPERTY control='Probe' name='colours' id='0' value='Ground'\n"
    "PROPERTY control='Probe' name='colours' id='1' value='Ground'\n"
    "PROPERTY control='Probe' name='colours' id='2' value='Probe'\n"
    "PARAMETER control='Probe' port='Slider Value' module='main' parameter='CcOp'\n";

// The setup above in Trommelux's data folders for the length of a check; nothing for another
// plug-in.
class EditorSetup {
 public:
  explicit EditorSetup(const CheckContext& ctx) {
    if (ctx.format.isProduct()) {
      mData.emplace();
      mData->put(std::filesystem::path("Scripts") / "Trommelux.txt", kProductSetup);
    }
  }

 private:
  std::optional<ProductData> mData;
};

// Why the editor checks cannot judge this plug-in's editor, if they cannot.
std::optional<CheckResult> cannotRun(CheckContext& ctx, EditorHost* host, Instance* instance) {
  if (!host) return CheckResult::notRun(kNoDisplay);
  if (!instance) return CheckResult::fail("create failed");
  if (!instance->hostsEditors()) return CheckResult::notRun(kNoHost);
  if (!instance->hasEditor())
    return ctx.product() ? CheckResult::fail("the plug-in reports no editor")
                         : CheckResult::notApplicable("the plug-in has no editor");
  return std::nullopt;
}

// Ends the process with the check's failure when a watched thread stops making progress: a
// deadlock cannot be recovered from inside the process.
class Watchdog {
 public:
  Watchdog(std::string line, int seconds) : mLine(std::move(line)), mSeconds(seconds) {
    mThread = std::thread([this] {
      std::vector<std::uint64_t> last;
      std::vector<std::chrono::steady_clock::time_point> since;
      while (!mStop.load()) {
        std::this_thread::sleep_for(milliseconds(50));
        std::lock_guard<std::mutex> hold(mLock);
        last.resize(mBeats.size(), ~std::uint64_t(0));
        since.resize(mBeats.size(), std::chrono::steady_clock::now());
        for (std::size_t k = 0; k < mBeats.size(); ++k) {
          const std::uint64_t now = mBeats[k]->load();
          if (now != last[k] || mDone[k]->load()) {
            last[k] = now;
            since[k] = std::chrono::steady_clock::now();
          } else if (std::chrono::steady_clock::now() - since[k] > std::chrono::seconds(mSeconds)) {
            std::printf("%s FAIL  deadlock: the %s thread made no progress for %d s\n",
                        mLine.c_str(), mNames[k], mSeconds);
            std::fflush(stdout);
            reportStatus(CheckStatus::kFail);
            std::_Exit(1);
          }
        }
      }
    });
  }
  ~Watchdog() {
    mStop.store(true);
    mThread.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  void watch(const char* name, const std::atomic<std::uint64_t>& beats,
             const std::atomic<bool>& done) {
    std::lock_guard<std::mutex> hold(mLock);
    mNames.push_back(name);
    mBeats.push_back(&beats);
    mDone.push_back(&done);
  }

 private:
  std::string mLine;
  int mSeconds;
  std::mutex mLock;
  std::vector<const char*> mNames;
  std::vector<const std::atomic<std::uint64_t>*> mBeats;
  std::vector<const std::atomic<bool>*> mDone;
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

// The parameter the check automates: the one a fixture's slider shows (Trommelux's fixture binds
// its slider to the first parameter, as the checker's own fixtures do).
std::int32_t probeParam(Instance& instance) {
  for (std::int32_t i = 0; i < instance.paramCount(); ++i) {
    const ParamInfo p = instance.paramInfo(i);
    if (!p.readOnly && !p.bypass) return i;
  }
  return -1;
}

// An open editor in a parent window of its own, closed and taken down at the end.
struct OpenEditor {
  EditorHost& host;
  Instance& instance;
  unsigned long parent;
  std::string error;
  bool ok;
  OpenEditor(EditorHost& h, Instance& i)
      : host(h), instance(i), parent(h.makeParent(400, 300)), ok(i.openEditor(h, parent, error)) {}
  ~OpenEditor() {
    instance.closeEditor();
    host.destroyParent(parent);
  }
  OpenEditor(const OpenEditor&) = delete;
  OpenEditor& operator=(const OpenEditor&) = delete;
};

}  // namespace

CheckResult checkEditorConcurrency(CheckContext& ctx) {
  EditorSetup setup(ctx);
  std::unique_ptr<EditorHost> host = EditorHost::open();
  auto instance = host ? ctx.create() : nullptr;
  if (auto no = cannotRun(ctx, host.get(), instance.get())) return *no;
  if (!instance->prepare(48000.0, 256)) return CheckResult::fail("prepare failed");
  const std::int32_t param = probeParam(*instance);
  if (param < 0) return CheckResult::notApplicable("no writable parameter");
  // VST2 hosts automate through setParameter from any thread; the other formats' hosts hand
  // automation to the audio thread's blocks.
  const bool direct = !instance->parameterCallsSerialised();

  std::atomic<std::uint64_t> uiBeats{0}, audioBeats{0}, setterBeats{0};
  std::atomic<bool> uiDone{false}, audioDone{false}, setterDone{true}, rendering{true};
  std::mutex queueLock;
  std::vector<double> queued;  // values for the audio thread's next block
  std::atomic<bool> queueEmpty{true};
  std::atomic<std::int64_t> failedBlocks{0};
  Watchdog watchdog(std::string("D21  ") + ctx.format.name(),
                    ctx.timed ? kWatchdogSeconds : kUntimedWatchdogSeconds);
  watchdog.watch("user-interface", uiBeats, uiDone);
  watchdog.watch("audio", audioBeats, audioDone);
  watchdog.watch("automation", setterBeats, setterDone);
  XThreadWatch::arm(host->uiThread());
  std::thread audio([&] {
    for (std::int64_t b = 0; rendering.load(); ++b) {
      Block block;
      block.frames = 256;
      if (b % 100 == 0) block.notes = {{0, 0x90, std::uint8_t(48 + b / 100 % 24), 100}};
      {
        std::lock_guard<std::mutex> hold(queueLock);
        for (double v : queued) block.params.emplace_back(param, v);
        queued.clear();
        queueEmpty.store(true);
      }
      if (!instance->process(block)) failedBlocks.fetch_add(1);
      instance->left.clear();
      instance->right.clear();
      audioBeats.fetch_add(1);
    }
    audioDone.store(true);
  });
  auto pumpBeating = [&](milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      host->pump(milliseconds(10));
      uiBeats.fetch_add(1);
    }
  };
  std::string problem;
  // Editors made and ended while the audio thread renders.
  constexpr int kCycles = 10;
  for (int k = 0; k < kCycles && problem.empty(); ++k) {
    OpenEditor editor(*host, *instance);
    if (!editor.ok) problem = "open " + std::to_string(k + 1) + " failed: " + editor.error;
    pumpBeating(milliseconds(30));
  }
  // 1000 values from the automation thread at 10 ms while the editor is open.
  constexpr int kSets = 1000;
  double last = 0.0;
  int shown = -2;
  Picture picture;
  if (problem.empty()) {
    OpenEditor editor(*host, *instance);
    if (!editor.ok) problem = "open failed: " + editor.error;
    if (problem.empty()) {
      setterDone.store(false);
      std::atomic<bool> setting{true};
      std::mt19937 rng(ctx.seed);
      std::vector<double> values(kSets);
      for (double& v : values) v = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
      last = values.back();
      std::thread setter([&] {
        for (double v : values) {
          if (direct) {
            instance->setParam(param, v);
          } else {
            std::lock_guard<std::mutex> hold(queueLock);
            queued.push_back(v);
            queueEmpty.store(false);
          }
          setterBeats.fetch_add(1);
          std::this_thread::sleep_for(milliseconds(10));
        }
        setting.store(false);
        setterDone.store(true);
      });
      while (setting.load()) pumpBeating(milliseconds(20));
      setter.join();
      while (!queueEmpty.load()) pumpBeating(milliseconds(10));
      // The editor shows the value on one of its next ticks; on a loaded machine those can come
      // late, so the picture is read until it shows the last value or the wait runs out.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kShowSeconds);
      do {
        pumpBeating(milliseconds(50));
        picture = host->capture(editor.parent);
        shown = barLength(picture);
      } while (!showsValue(picture, shown, last) && std::chrono::steady_clock::now() < until);
    }
  }
  rendering.store(false);
  audio.join();
  uiDone.store(true);
  XThreadWatch::disarm();
  const std::string figure = std::to_string(kCycles) + " editors opened while rendering, " +
                             std::to_string(kSets) + " values at 10 ms from " +
                             (direct ? "an automation thread" : "the audio thread's blocks");
  if (!problem.empty()) return CheckResult::fail(problem, figure);
  if (XThreadWatch::violations())
    return CheckResult::fail(
        std::to_string(XThreadWatch::violations()) +
            " X drawing calls from a thread other than the host's user-interface thread, first " +
            XThreadWatch::first(),
        figure);
  if (failedBlocks.load())
    return CheckResult::fail(std::to_string(failedBlocks.load()) + " blocks failed", figure);
  if (picture.width == 0)
    return CheckResult::fail("the editor's window could not be read back", figure);
  const int expected = int(std::lround(last * picture.width));
  if (shown < 0) {
    if (ctx.product())
      return CheckResult::fail(
          "the editor shows no slider bar (0x00ff00) of the fixture's setup",
          figure + "; the picture's commonest colours " + commonestColours(picture));
    return CheckResult::pass(figure +
                             "; no slider bar of the probe colour shown, value not judged");
  }
  const std::string judged = "; last value " + fixed(last, 4) + " shown as a bar of " +
                             std::to_string(shown) + " px (expected " + std::to_string(expected) +
                             " of " + std::to_string(picture.width) + ")";
  if (std::abs(shown - expected) > 1)
    return CheckResult::fail("the editor does not show the last value", figure + judged);
  return CheckResult::pass(figure + judged);
}

CheckResult checkEditorOpenClose(CheckContext& ctx) {
  EditorSetup setup(ctx);
  std::unique_ptr<EditorHost> host = EditorHost::open();
  // Opened before the rate and block size are set, with processing released.
  auto instance = host ? ctx.create() : nullptr;
  if (auto no = cannotRun(ctx, host.get(), instance.get())) return *no;
  auto settle = [&](const std::vector<std::string>& want) {
    for (int wait = 0; wait < 50 && threadNames() != want; ++wait) host->pump(milliseconds(20));
  };
  auto leftovers = [&](unsigned long parent, const std::string& when) -> std::string {
    std::string out;
    if (int n = host->childWindows(parent); n != 0)
      out += std::to_string(n) + " windows left in the host's window";
    if (host->timers() || host->descriptors())
      out += (out.empty() ? "" : ", ") + std::to_string(host->timers()) + " timers and " +
             std::to_string(host->descriptors()) + " descriptor handlers still registered";
    return out.empty() ? out : out + " " + when;
  };
  {
    OpenEditor first(*host, *instance);
    if (!first.ok) return CheckResult::fail("open before prepare failed: " + first.error);
    host->pump(milliseconds(50));
  }
  if (!instance->prepare(48000.0, 256)) return CheckResult::fail("prepare failed");
  const unsigned long parent = host->makeParent(400, 300);
  auto cycle = [&](int k, bool ticks) -> std::string {
    std::string error;
    if (!instance->openEditor(*host, parent, error))
      return "open " + std::to_string(k) + " failed: " + error;
    host->pump(milliseconds(ticks || k % 10 == 0 ? 40 : 5));  // now and then a few ticks
    instance->closeEditor();
    return leftovers(parent, "after close " + std::to_string(k));
  };
  // What the first opens and their first timer ticks keep for good (fonts, caches, the preset
  // library's file watch): on a loaded machine a 5 ms open may see no tick at all.
  for (int k = 1; k <= 5; ++k)
    if (std::string e = cycle(k, true); !e.empty()) return CheckResult::fail(e);
  const std::vector<std::string> threads = threadNames();
  const std::int32_t files = filesOpen();
  const std::int64_t memory = memoryInUse();
  constexpr int kCycles = 100;
  for (int k = 1; k <= kCycles; ++k)
    if (std::string e = cycle(k, false); !e.empty()) return CheckResult::fail(e);
  host->destroyParent(parent);

  // Two editors at once, closed in both orders.
  auto other = ctx.create();
  if (!other || !other->prepare(48000.0, 256)) return CheckResult::fail("second instance failed");
  for (int order = 0; order < 2; ++order) {
    OpenEditor a(*host, *instance), b(*host, *other);
    if (!a.ok || !b.ok) return CheckResult::fail("two editors at once: " + a.error + b.error);
    host->pump(milliseconds(60));
    (order ? b : a).instance.closeEditor();
    host->pump(milliseconds(30));
    if (host->childWindows((order ? b : a).parent) != 0)
      return CheckResult::fail("closing one of two editors left its window");
    if (host->childWindows((order ? a : b).parent) < 1)
      return CheckResult::fail("closing one of two editors took the other's window too");
    host->pump(milliseconds(30));
    (order ? a : b).instance.closeEditor();
    if (std::string e = leftovers((order ? a : b).parent, order ? "after closing the second first"
                                                                : "after closing the first first");
        !e.empty())
      return CheckResult::fail(e);
  }
  // Destroyed with its editor open.
  {
    const unsigned long p = host->makeParent(400, 300);
    std::string error;
    if (!other->openEditor(*host, p, error)) return CheckResult::fail("open failed: " + error);
    host->pump(milliseconds(60));
    other.reset();
    if (std::string e = leftovers(p, "after the instance was destroyed with its editor open");
        !e.empty())
      return CheckResult::fail(e);
    host->destroyParent(p);
  }
  // Closed from one of the host's own timer ticks.
  {
    OpenEditor editor(*host, *instance);
    if (!editor.ok) return CheckResult::fail("open failed: " + editor.error);
    static const char key = 0;
    bool closed = false;
    host->addTimer(&key, 30, [&] {
      instance->closeEditor();
      host->removeTimer(&key);
      closed = true;
    });
    for (int k = 0; k < 50 && !closed; ++k) host->pump(milliseconds(10));
    host->pump(milliseconds(50));
    if (!closed || instance->editorOpen())
      return CheckResult::fail("the host's timer did not close the editor");
    if (std::string e = leftovers(editor.parent, "after a close from a host timer tick");
        !e.empty())
      return CheckResult::fail(e);
  }
  settle(threads);
  const std::int64_t growth = memoryInUse() - memory;
  const std::int32_t moreFiles = filesOpen() - files;
  const std::int64_t moreThreads =
      std::int64_t(threadNames().size()) - std::int64_t(threads.size());
  const std::string figure = std::to_string(kCycles) +
                             " open/close cycles, two editors in both orders, " +
                             "destroy while open, close from a timer; memory " +
                             (growth >= 0 ? "+" : "") + std::to_string(growth / 1024) + " KB";
  if (moreThreads || moreFiles)
    return CheckResult::fail(std::to_string(moreThreads) + " threads and " +
                                 std::to_string(moreFiles) + " file descriptors more than before",
                             figure);
  if (growth >= (1 << 20)) return CheckResult::fail("memory grew by 1 MiB or more", figure);
  return CheckResult::pass(figure);
}

EditorPart editorOpenChangesNothing(CheckContext& ctx, Instance& instance) {
  EditorSetup setup(ctx);
  EditorPart part;
  std::unique_ptr<EditorHost> host = EditorHost::open();
  if (!host) {
    part.reason = kNoDisplay;
    return part;
  }
  if (!instance.hostsEditors()) {
    part.reason = kNoHost;
    return part;
  }
  if (!instance.hasEditor()) {
    part.reason = "the plug-in has no editor";
    if (ctx.product()) part.problem = "the plug-in reports no editor";
    part.ran = ctx.product();
    return part;
  }
  part.ran = true;
  auto values = [&] {
    std::vector<double> v;
    for (std::int32_t i = 0; i < instance.paramCount(); ++i) v.push_back(instance.param(i));
    return v;
  };
  const std::vector<double> before = values();
  std::string stateBefore, stateAfter;
  instance.saveState(stateBefore);
  const std::int64_t edits = instance.editsSent();
  {
    OpenEditor editor(*host, instance);
    if (!editor.ok) {
      part.problem = "the editor did not open: " + editor.error;
      return part;
    }
    host->pump(milliseconds(200));
  }
  if (instance.editsSent() != edits) {
    part.problem = "opening the editor sent " + std::to_string(instance.editsSent() - edits) +
                   " edits to the host";
    return part;
  }
  const std::vector<double> after = values();
  for (std::size_t k = 0; k < before.size(); ++k)
    if (std::fabs(before[k] - after[k]) > 1e-9) {
      part.problem = "opening the editor changed " + instance.paramInfo(std::int32_t(k)).name +
                     " from " + fixed(before[k], 6) + " to " + fixed(after[k], 6);
      return part;
    }
  // The processor's values, through its state loaded into a fresh instance (the state may carry
  // what the editor shows besides the parameters).
  instance.saveState(stateAfter);
  auto processorValues = [&](const std::string& blob) {
    std::vector<double> v;
    auto reader = ctx.create();
    if (!reader || !reader->loadState(blob)) return v;
    for (std::int32_t i = 0; i < reader->paramCount(); ++i) v.push_back(reader->param(i));
    return v;
  };
  const std::vector<double> processorBefore = processorValues(stateBefore),
                            processorAfter = processorValues(stateAfter);
  for (std::size_t k = 0; k < processorBefore.size() && k < processorAfter.size(); ++k)
    if (std::fabs(processorBefore[k] - processorAfter[k]) > 1e-9) {
      part.problem = "opening the editor changed the processor's " +
                     instance.paramInfo(std::int32_t(k)).name + " from " +
                     fixed(processorBefore[k], 6) + " to " + fixed(processorAfter[k], 6);
      break;
    }
  if (processorBefore.size() != processorAfter.size())
    part.problem = "the processor's state does not load after the editor opened";
  return part;
}

EditorPart editorLeavesXHandlers(CheckContext& ctx) {
  EditorSetup setup(ctx);
  EditorPart part;
  std::unique_ptr<EditorHost> host = EditorHost::open();
  if (!host) {
    part.reason = kNoDisplay;
    return part;
  }
  const XHandlers start = xHandlersAtStart();
  auto compare = [&](const char* when) {
    if (!part.problem.empty()) return;
    const XHandlers now = XHandlers::now();
    if (now.error != start.error)
      part.problem = std::string("the X error handler changed ") + when;
    else if (now.ioError != start.ioError)
      part.problem = std::string("the X I/O error handler changed ") + when;
  };
  {
    auto instance = ctx.create();
    compare("after load");
    if (instance && !instance->hostsEditors()) {
      part.reason = kNoHost;
      return part;
    }
    if (!instance || !instance->hasEditor()) {
      part.reason = "the plug-in has no editor";
      part.ran = ctx.product();
      if (ctx.product()) part.problem = "the plug-in reports no editor";
      return part;
    }
    part.ran = true;
    instance->prepare(48000.0, 256);
    {
      OpenEditor editor(*host, *instance);
      if (!editor.ok) {
        part.problem = "the editor did not open: " + editor.error;
        return part;
      }
      host->pump(milliseconds(100));
      compare("after the editor opened");
      renderNote(*instance, 60, 0.1, 48000.0, 256);
      host->pump(milliseconds(50));
      compare("while processing with the editor open");
    }
    compare("after the editor closed");
  }
  std::string error;
  ctx.format.scan(error);
  compare("after unload");
  return part;
}

}  // namespace trx_check
