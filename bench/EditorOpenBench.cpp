// Opening the editor as a format opens it (AM_PluginEditor): from the open call to the first
// frame presented in the host's window (the first timer step, which waits until the server has
// the pixels). Two setups: the fixture a host check uses (a 600 x 300 pane in one colour with a
// label) and a panel of 2,000 sliders, each bound to a parameter of its own. Needs a display
// (e.g. xvfb-run -a bench/bench_editor_open).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AM_ChangedParameterSet.h"
#include "AM_PluginEditor.h"
#include "ProcessDescription.h"
#include "QuietLog.h"
#include "ViewTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSliderCount = 2000;

std::string fixtureSetup() {
  return "COLOUR name='panel' rgba='20a040ff'\n"
         "CONTROL type='Pane' name='Main' bounds='0 0 600 300' parent='root'\n"
         "PROPERTY control='Main' name='colours' id='0' value='panel'\n"
         "CONTROL type='Label' name='Title' bounds='20 20 200 24' parent='Main'\n";
}

// 2,000 sliders of 10 x 40 pixels in rows of 100 on a 1200 x 1000 pane.
std::string sliderSetup() {
  std::string text = "CONTROL type='Pane' name='Main' bounds='0 0 1200 1000' parent='root'\n";
  char line[256];
  for (int i = 0; i < kSliderCount; ++i) {
    std::snprintf(line, sizeof line,
                  "CONTROL type='Slider' name='S%d' bounds='%d %d 10 40' parent='Main'\n"
                  "PARAMETER control='S%d' port='Slider Value' module='Mod' parameter='P%d'\n",
                  i, 12 * (i % 100), 50 * (i / 100), i, i);
    text += line;
  }
  return text;
}

void openEditor(benchmark::State& state, const std::string& setup, int parameters) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    state.SkipWithError("no X display (DISPLAY is not set)");
    return;
  }
  QuietLog quiet;
  // The product's data folder with the setup as its main GUI description, and a HOME of its own
  // for the editor's preferences.
  const fs::path root =
      fs::temp_directory_path() / ("trx-bench-open-" + std::to_string(::getpid()));
  const fs::path data = root / "Trommelux.data";
  fs::create_directories(data / "Scripts");
  fs::create_directories(data / "Data");
  std::ofstream(data / "Scripts" / "Trommelux.txt") << setup;
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", root.c_str(), 1);

  view_test::TestProvider provider;
  const std::int32_t module = provider.addModule("Mod");
  for (int i = 0; i < parameters; ++i)
    provider.addParameter(module, ("P" + std::to_string(i)).c_str(), "Param", 1, 0, 1, 0.5f);
  view_test::TestInterface viewInterface(&provider);
  AM_ChangedParameterSet changed(provider.getNumAllParameters());
  ProcessDescription description;
  std::snprintf(description.productName, sizeof description.productName, "Trommelux");

  Display* host = XOpenDisplay(nullptr);
  if (!host) {
    state.SkipWithError("the X display cannot be opened");
  } else {
    const Window parent =
        XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 1200, 1000, 0, 0, 0);
    XMapWindow(host, parent);
    XSync(host, False);
    for (auto _ : state) {
      AM_PluginEditor editor(viewInterface, &changed);
      if (!editor.open(AM_XWindowId(parent), description, data)) {
        state.SkipWithError("the editor did not open");
        break;
      }
      editor.drive().timerTick();
      state.PauseTiming();
      editor.close();
      state.ResumeTiming();
    }
    XDestroyWindow(host, parent);
    XCloseDisplay(host);
  }
  if (oldHome.empty())
    ::unsetenv("HOME");
  else
    ::setenv("HOME", oldHome.c_str(), 1);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

void openFixture(benchmark::State& state) { openEditor(state, fixtureSetup(), 1); }
void openTwoThousandControls(benchmark::State& state) {
  openEditor(state, sliderSetup(), kSliderCount);
}
BENCHMARK(openFixture)->Unit(benchmark::kMillisecond);
BENCHMARK(openTwoThousandControls)->Unit(benchmark::kMillisecond);

}  // namespace
