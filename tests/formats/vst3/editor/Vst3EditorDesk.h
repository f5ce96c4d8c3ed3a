#pragma once
// The VST 3 editor view attached to a stand-in host's X window, with the host's frame and run
// loop fired by hand, the test product as the engine and a data folder whose setup is a 1200 x 600
// pane in one colour with two sliders (an automatable and a plain parameter).
//
//   TRX_REQUIRE_DISPLAY();
//   trx_test::EditorDesk desk;
//   desk.view->setFrame(&desk.frame);
//   ASSERT_EQ(desk.attach(), vst3::kResultOk);
//   desk.frame.loop.tick();                       // one turn of the host's loop
#include <poll.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

#include "AM_VST3_ViewInterface.h"
#include "AM_WindowsWindow.h"
#include "ParameterPort.h"
#include "PluginEditorTestSupport.h"
#include "TempFolder.h"
#include "Vst3TestHost.h"
#include "Vst3ViewTestHost.h"
#include "XTestHost.h"

namespace trx_test {

inline constexpr const char* kEditorSetup =
    "COLOUR name='panel' rgba='2060a0ff'\n"
    "CONTROL type='Pane' name='Main' bounds='0 0 1200 600' parent='root'\n"
    "PROPERTY control='Main' name='colours' id='0' value='panel'\n"
    "CONTROL type='Slider' name='PitchSlider' bounds='20 20 24 200' parent='Main'\n"
    "PARAMETER control='PitchSlider' port='Slider Value' module='OSC1' parameter='Pitch'\n"
    "CONTROL type='Slider' name='ModeSlider' bounds='80 20 24 200' parent='Main'\n"
    "PARAMETER control='ModeSlider' port='Slider Value' module='OSC1' parameter='Mode'\n";
inline constexpr std::uint32_t kEditorPanel = 0x2060a0;

struct EditorDesk {
  ProductEnvironment env;
  std::unique_ptr<XTestHost> host;
  std::unique_ptr<Vst3Instance> plugin;
  RecordingHandler handler;
  TestFrame frame;
  AM_VST3_ViewInterface* view = nullptr;
  std::int32_t pitch = -1, mode = -1, pitchId = -1;

  // beforeEngine runs in the desk's environment before the engine is made (which builds its
  // MIDI programs, for one, from the files there then).
  explicit EditorDesk(const std::function<void()>& beforeEngine = nullptr) {
    trx_test::writeFile(env.folder.dataFolder() / "Scripts" / "TestSynth.txt", kEditorSetup);
    if (beforeEngine) beforeEngine();
    host = std::make_unique<XTestHost>(1320, 700);
    plugin = std::make_unique<Vst3Instance>();
    plugin->controller()->setComponentHandler(&handler);
    view = static_cast<AM_VST3_ViewInterface*>(plugin->controller()->createView("editor"));
    trx_test::TestProduct& engine = plugin->engine();
    pitch = engine.indexOf(engine.osc, trx_test::osc::kPitch);
    mode = engine.indexOf(engine.osc, trx_test::osc::kMode);
    pitchId = engine.getAutomatableIndex(pitch);
  }
  ~EditorDesk() {
    view->removed();
    view->setFrame(nullptr);
    view->release();
    plugin.reset();
  }
  vst3::tresult attach() {
    return view->attached(reinterpret_cast<void*>(std::uintptr_t(host->parent())),
                          "X11EmbedWindowID");
  }
  // With the frame set, attached and its first exposure handled: the setup's pane on the screen.
  bool openAndDrawn() {
    view->setFrame(&frame);
    if (attach() != vst3::kResultOk) return false;
    return loopUntil([&] { return nearColour(host->pixel(window(), 600, 400), kEditorPanel); });
  }
  Window window() const { return Window(view->editor().window()->windowId()); }
  // The value the slider of that parameter shows; NaN without a control.
  float shown(std::int32_t index) {
    ParameterPort* port = view->connectionSlot(index, 0);
    return port ? port->value : std::nanf("");
  }
  // Every event the host sent so far handled, however loaded the machine: the host's round trip
  // has the server deliver them, the editor's own round trip (asking for the pointer) reads them
  // in ahead of its answer, and a turn of the loop hands them on.
  void handleSent() {
    host->sync();
    view->editor().window()->queryPointer();
    frame.loop.tick();
  }
  // Turns of the host's loop (waiting on the connection between them) until the condition holds;
  // the default time is generous for a loaded machine (a condition that holds ends it at once).
  bool loopUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      frame.loop.tick();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd descriptor{view->editor().connectionFd(), POLLIN, 0};
      ::poll(&descriptor, 1, 10);
    }
  }
};

}  // namespace trx_test
