// The shared editor host under a real X server: a stand-in host's window, a data folder of the
// test's own, the view framework's test provider as the engine, pixels read back from the server.
#include <thread>

#include "AM_AGG_ViewMan.h"
#include "AM_ArchiveReceiver.h"
#include "AM_ChangedParameterSet.h"
#include "AM_PluginEditor.h"
#include "AM_PresetManager.h"
#include "AM_ViewArchiveReceiver.h"
#include "AM_View_PresetManager.h"
#include "AM_View_PresetSaver.h"
#include "AM_View_PresetSelector.h"
#include "AM_WindowsWindow.h"
#include "ModulePresetList.h"
#include "ParameterPort.h"
#include "PluginEditorTestSupport.h"
#include "ProcessDescription.h"
#include "TempFolder.h"
#include "TempHome.h"
#include "ViewTestSupport.h"
#include "XTestHost.h"

namespace plugin_editor_test_cpp {
namespace {

using namespace trx_test;

namespace {

// A 600 x 300 pane in one colour with a slider bound to Mod:Lvl.
constexpr const char* kMainSetup =
    "COLOUR name='panel' rgba='2060a0ff'\n"
    "CONTROL type='Pane' name='Main' bounds='0 0 600 300' parent='root'\n"
    "PROPERTY control='Main' name='colours' id='0' value='panel'\n"
    "CONTROL type='Slider' name='Vol' bounds='10 10 24 100' parent='Main'\n"
    "PARAMETER control='Vol' port='Slider Value' module='Mod' parameter='Lvl'\n";
constexpr std::uint32_t kPanel = 0x2060a0;

struct Desk {
  TempHome home;
  TempFolder folder{"plugin-editor"};
  XTestHost host;
  view_test::TestProvider provider;
  view_test::TestInterface viewInterface{&provider};
  AM_ChangedParameterSet changed;
  std::int32_t level = -1;
  AM_PluginEditor editor{viewInterface, &changed};

  Desk() {
    const std::int32_t module = provider.addModule("Mod");
    provider.addParameter(module, "Off", "Other", 1, 0, 1, 0.5f);
    level = provider.addParameter(module, "Lvl", "Level", 1, 0, 1, 0.75f);
    changed.resize(provider.getNumAllParameters());
  }
  std::filesystem::path dataFolder(const char* setup = kMainSetup) {
    const std::filesystem::path data = folder / "Trommelux.data";
    std::filesystem::create_directories(data / "Data");
    if (setup) writeFile(data / "Scripts" / "Trommelux.txt", setup);
    return data;
  }
  // The value the slider's port shows.
  float shown() {
    ParameterPort* port = viewInterface.connectionSlot(level, 0);
    return port ? port->value : -1.0f;
  }
  // Ticks as a host's timer does until the condition holds.
  bool tickUntil(const std::function<bool()>& condition) {
    return pumpUntil(*editor.window(), [&] {
      editor.drive().timerTick();
      return condition();
    });
  }
};

TEST(PluginEditor, OpensTheDataFoldersSetupAndClosesLeavingNothing) {
  TRX_REQUIRE_DISPLAY();
  Desk desk;
  const std::int32_t windows = AM_WindowsWindow::openWindowCount();
  const int descriptors = openDescriptorCount();
  const std::filesystem::path data = desk.dataFolder();
  // Twice: a closed editor opens again as the first time.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(desk.editor.open(AM_XWindowId(desk.host.parent()), trommelux(), data));
    EXPECT_TRUE(desk.editor.isOpen());
    // The setup's size, not the default.
    EXPECT_EQ(desk.editor.width(), 600);
    EXPECT_EQ(desk.editor.height(), 300);
    const Window id = Window(desk.editor.window()->windowId());
    const XTestHost::Geometry geometry = desk.host.geometry(id);
    EXPECT_EQ(geometry.parent, desk.host.parent());
    EXPECT_EQ(geometry.width, 600);
    EXPECT_EQ(geometry.height, 300);
    EXPECT_EQ(desk.shown(), 0.75f);
    // The pane's colour reaches the screen through the timer steps.
    EXPECT_TRUE(desk.tickUntil([&] { return nearColour(desk.host.pixel(id, 300, 250), kPanel); }))
        << std::hex << desk.host.pixel(id, 300, 250);
    desk.editor.close();
    EXPECT_FALSE(desk.editor.isOpen());
    EXPECT_EQ(desk.editor.viewMan(), nullptr);
    EXPECT_EQ(desk.editor.connectionFd(), -1);
    EXPECT_EQ(AM_WindowsWindow::openWindowCount(), windows);
    EXPECT_EQ(openDescriptorCount(), descriptors);
    EXPECT_TRUE(childWindows(desk.host.display(), desk.host.parent()).empty());
    // The host's timer may still fire once after the close.
    desk.editor.drive().timerTick();
    desk.editor.drive().idle();
  }
}

TEST(PluginEditor, MarksOfOtherThreadsReachTheControlsOnTheNextStep) {
  TRX_REQUIRE_DISPLAY();
  Desk desk;
  // A mark made before the editor opened is not lost.
  desk.provider.value(desk.level) = 0.5f;
  desk.changed.mark(desk.level);
  ASSERT_TRUE(desk.editor.open(AM_XWindowId(desk.host.parent()), trommelux(), desk.dataFolder()));
  desk.editor.drive().timerTick();
  EXPECT_EQ(desk.shown(), 0.5f);
  EXPECT_TRUE(desk.changed.empty());
  // The engine changes on another thread, which only marks; the control follows at the step.
  std::thread automation([&] {
    desk.provider.value(desk.level) = 0.25f;
    desk.changed.mark(desk.level);
  });
  automation.join();
  EXPECT_EQ(desk.shown(), 0.5f);
  desk.editor.drive().timerTick();
  EXPECT_EQ(desk.shown(), 0.25f);
  // Closed, the marks wait for the next editor.
  desk.editor.close();
  desk.changed.mark(desk.level);
  desk.editor.drive().timerTick();
  EXPECT_FALSE(desk.changed.empty());
}

// An idle editor costs its host nothing but the step: with nothing changed a step presents
// nothing. Hidden (the host unmaps its window, the editor attached), the steps run no timer work
// and draw nothing but still take the engine's messages, whose queue is bounded; what changed
// meanwhile is in the first frame shown again, before any further step.
// A freshly opened editor's window shows the whole editor as soon as it is exposed, whether the
// exposure comes before the first timer step (its pixels not drawn yet) or after a step, and
// whatever else changes later: nothing waits for the start-up's delayed redraws.
TEST(PluginEditor, AnExposureOfAFreshEditorShowsItWhole) {
  TRX_REQUIRE_DISPLAY();
  for (const int stepsBefore : {0, 1}) {
    SCOPED_TRACE(stepsBefore);
    Desk desk;
    ASSERT_TRUE(desk.editor.open(AM_XWindowId(desk.host.parent()), trommelux(), desk.dataFolder()));
    AM_WindowsWindow& window = *desk.editor.window();
    const Window id = Window(window.windowId());
    for (int step = 0; step < stepsBefore; ++step) desk.editor.drive().timerTick();
    // What a host's window uncovered again sends.
    XClearArea(desk.host.display(), id, 0, 0, 0, 0, True);
    XSync(desk.host.display(), False);
    EXPECT_TRUE(pumpUntil(
        window, [&] { return nearColour(desk.host.pixel(id, 300, 250), kPanel); }, 5000))
        << "shows " << std::hex << desk.host.pixel(id, 300, 250);
  }
}

TEST(PluginEditor, IdleStepsPresentNothingAndHiddenOnesDoNothing) {
  TRX_REQUIRE_DISPLAY();
  Desk desk;
  view_test::TestInterCom interCom;
  interCom.addTo(desk.provider);
  desk.viewInterface.interCom = &interCom;
  desk.changed.resize(desk.provider.getNumAllParameters());
  ASSERT_TRUE(desk.editor.open(AM_XWindowId(desk.host.parent()), trommelux(), desk.dataFolder()));
  AM_WindowsWindow& window = *desk.editor.window();
  const Window id = Window(window.windowId());
  ASSERT_TRUE(desk.tickUntil([&] { return nearColour(desk.host.pixel(id, 300, 250), kPanel); }));
  struct Counter : AM_TimerClient {
    bool timerTask() override {
      ++ticks;
      return true;
    }
    int ticks = 0;
  } counter;
  desk.editor.viewMan()->addTimerTask(&counter);
  // The start-up's delayed work (the scale on the fifth step, the redraw after the exposure).
  for (int step = 0; step < 20; ++step) desk.editor.drive().timerTick();
  const std::uint64_t settled = window.presentCount();
  for (int step = 0; step < 40; ++step) desk.editor.drive().timerTick();
  EXPECT_EQ(window.presentCount(), settled) << "an idle step presented";
  desk.provider.value(desk.level) = 0.25f;
  desk.changed.mark(desk.level);
  desk.editor.drive().timerTick();
  EXPECT_GT(window.presentCount(), settled) << "a change was not shown";

  XUnmapWindow(desk.host.display(), desk.host.parent());
  XSync(desk.host.display(), False);
  for (int step = 0; step < AM_WindowsWindow::kViewableCheckSteps; ++step)
    desk.editor.drive().timerTick();
  ASSERT_FALSE(window.isViewable());
  const int ticks = counter.ticks;
  const std::uint64_t presents = window.presentCount();
  desk.provider.value(desk.level) = 0.5f;
  desk.changed.mark(desk.level);
  interCom.post("\\@ViewMan\\#COM_NOTHING\\+x");
  for (int step = 0; step < 40; ++step) desk.editor.drive().timerTick();
  EXPECT_EQ(counter.ticks, ticks);
  EXPECT_EQ(window.presentCount(), presents);
  EXPECT_TRUE(interCom.ring.empty()) << "the engine's messages waited";
  EXPECT_EQ(desk.shown(), 0.25f);

  XMapWindow(desk.host.display(), desk.host.parent());
  XSync(desk.host.display(), False);
  ASSERT_TRUE(pumpUntil(window, [&] { return window.presentCount() > presents; }));
  EXPECT_TRUE(window.isViewable());
  EXPECT_EQ(desk.shown(), 0.5f);
  EXPECT_EQ(counter.ticks, ticks + 1);
  desk.editor.viewMan()->removeTimerTask(&counter);
}

TEST(PluginEditor, WithoutTheGuiDescriptionTheFallbackPaneOpens) {
  TRX_REQUIRE_DISPLAY();
  struct Case {
    const char* what;
    bool folder;
  };
  for (const Case& c : {Case{"no data folder", false}, Case{"no main setup", true}}) {
    SCOPED_TRACE(c.what);
    Desk desk;
    const std::optional<std::filesystem::path> data =
        c.folder ? std::optional(desk.dataFolder(nullptr)) : std::nullopt;
    ASSERT_TRUE(desk.editor.open(AM_XWindowId(desk.host.parent()), trommelux(), data));
    EXPECT_GT(desk.editor.width(), 0);
    EXPECT_GT(desk.editor.height(), 0);
    ASSERT_NE(desk.editor.viewMan()->getRootView(), nullptr);
    EXPECT_NE(desk.editor.viewMan()->getRootView()->firstChildControl(), nullptr);
    desk.editor.drive().timerTick();
    desk.editor.close();
  }
}

// The plug-in's own editor knows the preset browser's views, makes the browser's preset lists
// and hands sound sets to the archive receiver, as the headless driver's editor does; a list
// factory or receiver a host program set before is kept.
TEST(PluginEditor, TheBrowsersViewsListsAndSoundSetReceiverAreThere) {
  TRX_REQUIRE_DISPLAY();
  auto& manager = dynamic_cast<AM_PresetManagerImpl&>(AM_PresetManager::instance());
  manager.setListFactory({});
  registerArchiveReceiver(false);
  Desk desk;
  const std::string setup = std::string(kMainSetup) +
                            "CONTROL type='PresetManager' name='Tree' bounds='40 10 120 200' "
                            "parent='Main'\n"
                            "CONTROL type='PresetSelector' name='Rows' bounds='170 10 200 200' "
                            "parent='Main'\n"
                            "CONTROL type='PresetSaver' name='Saver' bounds='380 10 120 16' "
                            "parent='Main'\n";
  ASSERT_TRUE(desk.editor.open(AM_XWindowId(desk.host.parent()), trommelux(),
                               desk.dataFolder(setup.c_str())));
  AM_ViewControl* root = desk.editor.viewMan()->getRoot();
  EXPECT_NE(dynamic_cast<AM_View_PresetManager*>(AM_ViewControl::findControlByName(root, "Tree")),
            nullptr);
  EXPECT_NE(dynamic_cast<AM_View_PresetSelector*>(AM_ViewControl::findControlByName(root, "Rows")),
            nullptr);
  EXPECT_NE(dynamic_cast<AM_View_PresetSaver*>(AM_ViewControl::findControlByName(root, "Saver")),
            nullptr);
  EXPECT_NE(dynamic_cast<ModulePresetList*>(desk.viewInterface.createPresetList(
                "Osc1", "Osc", AM_ViewPresetList::kKindModule, 64)),
            nullptr);
  std::unique_ptr<AM_ViewArchiveReceiver> receiver =
      AM_ViewArchiveReceiver::make(*desk.editor.viewMan());
  EXPECT_NE(dynamic_cast<AM_ArchiveReceiver*>(receiver.get()), nullptr);
  EXPECT_TRUE(AM_ViewArchiveReceiver::hasSoundsetInstaller());
  receiver.reset();
  desk.editor.close();

  // A host program's own lists stay its own.
  view_test::TestPresetLists own;
  ASSERT_TRUE(desk.editor.open(AM_XWindowId(desk.host.parent()), trommelux(),
                               desk.dataFolder(setup.c_str())));
  AM_ViewPresetList* list =
      desk.viewInterface.createPresetList("Osc1", "Osc", AM_ViewPresetList::kKindModule, 64);
  EXPECT_NE(list, nullptr);
  EXPECT_EQ(dynamic_cast<ModulePresetList*>(list), nullptr);
  desk.editor.close();
  registerArchiveReceiver(false);
}

TEST(PluginEditor, ResizeAsksTheHostOnlyWhenTold) {
  TRX_REQUIRE_DISPLAY();
  Desk desk;
  std::vector<std::pair<int, int>> asked;
  desk.editor.setHostResizeRequest(
      [&](std::int32_t w, std::int32_t h) { asked.emplace_back(w, h); });
  EXPECT_FALSE(desk.editor.resize(700, 400, true));  // not open
  ASSERT_TRUE(desk.editor.open(AM_XWindowId(desk.host.parent()), trommelux(), desk.dataFolder()));
  struct Case {
    int width, height;
    bool askHost;
    bool resized;
    std::vector<std::pair<int, int>> asked;
  };
  const Case cases[] = {
      {700, 400, true, true, {{700, 400}}},  // the editor asks (its scale changed)
      {640, 320, false, true, {}},           // the host gave the size
      {0, 320, true, false, {}},             // refused: nothing changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    asked.clear();
    const int width = desk.editor.width(), height = desk.editor.height();
    EXPECT_EQ(desk.editor.resize(c.width, c.height, c.askHost), c.resized);
    EXPECT_EQ(asked, c.asked);
    desk.host.sync();
    const XTestHost::Geometry geometry =
        desk.host.geometry(Window(desk.editor.window()->windowId()));
    EXPECT_EQ(geometry.width, c.resized ? c.width : width);
    EXPECT_EQ(geometry.height, c.resized ? c.height : height);
  }
}

TEST(PluginEditor, AWindowThatCannotBeMadeLeavesNothing) {
  TRX_REQUIRE_DISPLAY();
  Desk desk;
  const std::int32_t windows = AM_WindowsWindow::openWindowCount();
  const std::filesystem::path data = desk.dataFolder();
  const Window gone = desk.host.parent();
  desk.host.destroyParent();
  EXPECT_FALSE(desk.editor.open(AM_XWindowId(gone), trommelux(), data));
  EXPECT_FALSE(desk.editor.isOpen());
  EXPECT_EQ(desk.editor.viewMan(), nullptr);
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), windows);
  desk.editor.drive().timerTick();
}

}  // namespace

}  // namespace
}  // namespace plugin_editor_test_cpp
