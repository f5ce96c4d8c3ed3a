// Presenting a full editor frame (1200 x 600 at scale 1, 2400 x 1200 pixels at scale 2) through
// the editor window to a real X server, until the server has it (the window waits). Needs a
// display (DISPLAY; e.g. xvfb-run -a -s "-screen 0 2560x1440x24" bench/bench_editor); the
// pixels go through MIT-SHM when the server offers it.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "AM_AGG_Context.h"
#include "AM_EditorWindowClient.h"
#include "AM_WindowsWindow.h"

namespace {

struct IdleClient : AM_EditorWindowClient {
  bool editorMouseDown(float, float, std::int32_t) override { return false; }
  bool editorMouseDrag(float, float) override { return false; }
  void editorMouseMove(float, float) override {}
  void editorMouseUp(float, float) override {}
  void editorMouseWheel(float, float, std::int32_t, float) override {}
  bool editorKeyEvent(std::int32_t, std::int32_t) override { return false; }
  void editorTimerStep() override {}
  void editorFocusIn() override {}
  AM_Rect editorRootBounds() override { return {0, 0, 1200, 600}; }
  void editorSetRedrawCountdown(std::int32_t) override {}
  void editorPaint(const AM_Rect&) override {}
};

void presentFrame(benchmark::State& state) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    state.SkipWithError("no X display (DISPLAY is not set)");
    return;
  }
  const int scale = int(state.range(0));
  const int width = 1200 * scale, height = 600 * scale;
  Display* host = XOpenDisplay(nullptr);
  if (!host) {
    state.SkipWithError("the X display cannot be opened");
    return;
  }
  const Window parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, unsigned(width),
                                            unsigned(height), 0, 0, 0);
  XMapWindow(host, parent);
  XSync(host, False);
  {
    IdleClient client;
    AM_WindowsWindow window(width, height, parent, &client);
    AM_AGG_Context context;
    context.setWindow(&window);
    context.setBounds({0, 0, float(width), float(height)});
    context.setScale(float(scale));
    context.beginDraw();
    for (int i = 0; i < 40; ++i) {
      context.setPaintRGBA(float(i % 5) / 4, float(i % 7) / 6, float(i % 3) / 2, 1);
      context.fillRect({float(i * 30), float(i * 15), 300, 200});
    }
    for (auto _ : state) context.presentRect({0, 0, 1200, 600}, false);
    state.counters["shm"] = window.presentedThroughSharedMemory() ? 1 : 0;
    state.SetLabel(std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  XDestroyWindow(host, parent);
  XCloseDisplay(host);
}
BENCHMARK(presentFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
