// A drag or wheel turn in a real editor window that something other than its release ends: the
// host hides its window, destroys it or closes the editor in the middle of the gesture. The host
// hears the edit end then, and the press guard of the process is free for the next click. A
// server of the test's own, its real pointer driven by xdotool (X's own grab of the press).
#include "AM_PluginEditor.h"
#include "AM_WindowsWindow.h"
#include "PluginEditorTestSupport.h"
#include "ProcessDescription.h"
#include "TempFolder.h"
#include "TempHome.h"
#include "ViewTestSupport.h"
#include "XTestHost.h"

namespace gesture_end_test_cpp {
namespace {

using namespace trx_test;

namespace {

// A knob on Mod:Cut (automatable, 0 to 100, at 50) whose centre is at (44, 44) of the window.
constexpr const char* kSetup =
    "CONTROL type='Pane' name='Main' bounds='0 0 300 200' parent='root'\n"
    "CONTROL type='Knob' name='Cut' bounds='20 20 48 48' parent='Main'\n"
    "PARAMETER control='Cut' port='Knob Value' module='Mod' parameter='Cut'\n";

struct Desk {
  PrivateXServer server;
  TempHome home;
  TempFolder folder{"gesture-end"};
  std::unique_ptr<XTestHost> host;
  view_test::TestProvider provider;
  view_test::TestInterface viewInterface{&provider};
  AM_PluginEditor editor{viewInterface};

  Desk() {
    provider.addParameter(provider.addModule("Mod"), "Cut", "Cutoff", k_float, 0, 100, 50,
                          k_automatable);
    if (!server.running()) return;
    host = std::make_unique<XTestHost>(300, 200);
    const std::filesystem::path data = folder / "Trommelux.data";
    std::filesystem::create_directories(data / "Data");
    writeFile(data / "Scripts" / "Trommelux.txt", kSetup);
    editor.open(AM_XWindowId(host->parent()), trommelux(), data);
  }
  bool ready() const { return editor.isOpen(); }
  // Pumps the window, ticking as a host's timer does, until the host heard that call.
  bool waitFor(const std::string& call) {
    return pumpUntil(*editor.window(), [&] {
      editor.drive().timerTick();
      return heard(call);
    });
  }
  bool heard(const std::string& call) const {
    const auto& host = viewInterface.host;
    return std::find(host.begin(), host.end(), call) != host.end();
  }
  // A press on the knob dragged 20 pixels up, its value heard by the host.
  void dragKnob() {
    runXdotool({"mousemove", "44", "44", "mousedown", "1", "mousemove", "44", "34", "mousemove",
                "44", "24"});
    ASSERT_TRUE(waitFor("set 0 60")) << testing::PrintToString(viewInterface.host);
  }
  void settle() {
    host->sync();
    pumpUntil(
        *editor.window(), [] { return false; }, 200);
  }
};

}  // namespace

TEST(GestureEnd, AHiddenWindowEndsTheDragAndFreesTheNextClick) {
  TRX_REQUIRE_DISPLAY();
  Desk desk;
  ASSERT_TRUE(desk.ready());
  desk.dragKnob();
  ASSERT_FALSE(desk.heard("end 0"));
  // The host hides its window: X takes the grab of the press away with it.
  XUnmapWindow(desk.host->display(), desk.host->parent());
  desk.host->sync();
  EXPECT_TRUE(desk.waitFor("end 0")) << testing::PrintToString(desk.viewInterface.host);
  EXPECT_FALSE(desk.viewInterface.isParameterEditOpen(0));
  // The button comes up somewhere else; the window is shown again and clicked: the click is
  // taken (the guard of the lost press is free) and drags the knob again.
  runXdotool({"mousemove", "250", "190", "mouseup", "1"});
  XMapRaised(desk.host->display(), desk.host->parent());
  desk.settle();
  desk.viewInterface.host.clear();
  runXdotool({"mousemove", "44", "44", "mousedown", "1", "mousemove", "44", "34"});
  EXPECT_TRUE(desk.waitFor("begin 0")) << testing::PrintToString(desk.viewInterface.host);
  runXdotool({"mouseup", "1"});
  EXPECT_TRUE(desk.waitFor("end 0"));
}

TEST(GestureEnd, ClosingOrDestroyingTheWindowMidDragEndsTheEdit) {
  TRX_REQUIRE_DISPLAY();
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "the host destroys its window" : "the host closes the editor");
    Desk desk;
    ASSERT_TRUE(desk.ready());
    desk.dragKnob();
    if (destroy) {
      desk.host->destroyParent();
      EXPECT_TRUE(desk.waitFor("end 0")) << testing::PrintToString(desk.viewInterface.host);
    }
    desk.editor.close();
    EXPECT_EQ(desk.viewInterface.host.back(), "end 0");
    EXPECT_FALSE(desk.viewInterface.isParameterEditOpen(0));
    runXdotool({"mouseup", "1"});
  }
}

TEST(GestureEnd, ClosingRightAfterAWheelTurnEndsItsEdit) {
  TRX_REQUIRE_DISPLAY();
  Desk desk;
  ASSERT_TRUE(desk.ready());
  runXdotool({"mousemove", "44", "44", "click", "4"});
  ASSERT_TRUE(desk.waitFor("begin 0")) << testing::PrintToString(desk.viewInterface.host);
  // Well inside the wheel's half second of capture.
  desk.editor.close();
  EXPECT_EQ(desk.viewInterface.host.back(), "end 0")
      << testing::PrintToString(desk.viewInterface.host);
}

}  // namespace
}  // namespace gesture_end_test_cpp
