// The VST 3 editor view in a stand-in host's X window (Vst3EditorDesk.h): opening and closing
// from the host's run loop, values both ways, mouse and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AM_AGG_ViewMan.h"
#include "AM_FolderService.h"
#include "AM_RootView.h"
#include "AM_VST3_Processor.h"
#include "AM_View_ValueDisplay.h"
#include "LogCapture.h"
#include "ViewTestSupport.h"
#include "Vst3EditorDesk.h"

namespace {

using trx_test::childWindows;
using trx_test::EditorDesk;
using trx_test::kEditorPanel;
using trx_test::kNoDisplay;
using trx_test::nearColour;
using trx_test::ParamChanges;
using trx_test::ProductEnvironment;
using trx_test::RecordingHandler;
using trx_test::TestFrame;
using trx_test::Vst3Instance;
using trx_test::XTestHost;

TEST(Vst3EditorView, AttachedTheEditorOpensAndRunsFromTheHostsRunLoopUntilRemoved) {
  TRX_REQUIRE_DISPLAY();
  EditorDesk desk;
  const std::int32_t windows = AM_WindowsWindow::openWindowCount();
  const std::multiset<std::string> descriptors = trx_test::openDescriptorTargets();
  // The product's preset library, once the first editor opened it, stays open for the process
  // (every later editor shares it): its files in the data folder and its folder watcher are all
  // a closed editor may leave, and only the first time.
  std::multiset<std::string> afterFirst;
  const std::string data = desk.env.folder.dataFolder().string() + "/";
  // Twice: a removed view attaches again as the first time.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    desk.frame.resizes.clear();
    ASSERT_EQ(desk.view->setFrame(&desk.frame), vst3::kResultOk);
    ASSERT_EQ(desk.attach(), vst3::kResultOk);
    EXPECT_TRUE(desk.view->isAttached());
    EXPECT_EQ(desk.attach(), vst3::kResultFalse);  // once at a time
    vst3::ViewRect rect{};
    ASSERT_EQ(desk.view->getSize(&rect), vst3::kResultOk);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 1200);
    EXPECT_EQ(rect.bottom, 600);
    ASSERT_EQ(desk.frame.resizes.size(), 1u);
    EXPECT_EQ(desk.frame.resizes[0].right, 1200);
    EXPECT_EQ(desk.frame.resizes[0].bottom, 600);
    XTestHost::Geometry geometry = desk.host->geometry(desk.window());
    EXPECT_EQ(geometry.parent, desk.host->parent());
    EXPECT_EQ(geometry.width, 1200);
    EXPECT_EQ(geometry.height, 600);
    EXPECT_EQ(desk.view->getWindowHandle(), reinterpret_cast<void*>(desk.window()));
    // The host's loop holds our 25 ms timer and the connection's descriptor.
    ASSERT_EQ(desk.frame.loop.timers.size(), 1u);
    EXPECT_EQ(desk.frame.loop.timers[0].second, 25u);
    ASSERT_EQ(desk.frame.loop.handlers.size(), 1u);
    EXPECT_EQ(desk.frame.loop.handlers[0].second, desk.view->editor().connectionFd());
    // The loop's turns bring the setup's pane to the screen.
    EXPECT_TRUE(desk.loopUntil([&] {
      return nearColour(desk.host->pixel(desk.window(), 600, 400), kEditorPanel);
    })) << std::hex
        << desk.host->pixel(desk.window(), 600, 400);
    // Not resizable, yet a size the host sets resizes the window.
    EXPECT_EQ(desk.view->canResize(), vst3::kResultFalse);
    vst3::ViewRect smaller{0, 0, 1000, 500};
    EXPECT_EQ(desk.view->onSize(&smaller), vst3::kResultOk);
    desk.host->sync();
    geometry = desk.host->geometry(desk.window());
    EXPECT_EQ(geometry.width, 1000);
    EXPECT_EQ(geometry.height, 500);
    // As hosts close: the frame first, then removed.
    EXPECT_EQ(desk.view->setFrame(nullptr), vst3::kResultOk);
    EXPECT_EQ(desk.frame.loop.timers.size(), 1u);  // until removed
    EXPECT_EQ(desk.view->removed(), vst3::kResultOk);
    EXPECT_FALSE(desk.view->isAttached());
    EXPECT_TRUE(desk.frame.loop.timers.empty());
    EXPECT_TRUE(desk.frame.loop.handlers.empty());
    EXPECT_EQ(desk.frame.refs, 1u);
    EXPECT_EQ(desk.frame.loop.refs, 1u);
    EXPECT_TRUE(childWindows(desk.host->display(), desk.host->parent()).empty());
    EXPECT_EQ(AM_WindowsWindow::openWindowCount(), windows);
    const std::multiset<std::string> open = trx_test::openDescriptorTargets();
    if (round == 0) {
      std::vector<std::string> added;
      std::set_difference(open.begin(), open.end(), descriptors.begin(), descriptors.end(),
                          std::back_inserter(added));
      for (const std::string& target : added)
        EXPECT_TRUE(target.starts_with(data) || target == "anon_inode:inotify") << target;
      afterFirst = open;
    } else {
      EXPECT_EQ(open, afterFirst);
    }
  }
  // A frame without a run loop: the editor opens all the same.
  TestFrame bare(false);
  desk.view->setFrame(&bare);
  EXPECT_EQ(desk.attach(), vst3::kResultOk);
  EXPECT_EQ(desk.view->removed(), vst3::kResultOk);
  desk.view->setFrame(nullptr);
}

TEST(Vst3EditorView, EngineChangesReachTheControlsOnlyWhileAttached) {
  TRX_REQUIRE_DISPLAY();
  EditorDesk desk;
  desk.view->setFrame(&desk.frame);
  ASSERT_EQ(desk.attach(), vst3::kResultOk);
  vst3::IEditController* controller = desk.plugin->controller();
  EXPECT_EQ(desk.shown(desk.pitch), 0.0f);
  // The host's UI thread is the editor's: at once.
  controller->setParamNormalized(vst3::ParamID(desk.pitchId), 0.75);
  EXPECT_EQ(desk.shown(desk.pitch), 12.0f);
  // A block's change waits for the editor's timer.
  ParamChanges in;
  in.add(vst3::ParamID(desk.pitchId), {{0, 0.25}});
  desk.plugin->block(&in);
  EXPECT_EQ(desk.shown(desk.pitch), 12.0f);
  desk.frame.loop.tick();
  EXPECT_EQ(desk.shown(desk.pitch), -12.0f);
  // (The host's automation thread: concurrency/Vst3EditorThreadsTest.cpp.)
  // A preset loaded by the editor: every control shows it at once, the host rereads the values.
  trx_test::TestProduct& engine = desk.plugin->engine();
  engine.setParameterValue(desk.pitch, 6.0f, false);
  engine.setParameterValue(desk.mode, 4.0f, false);
  std::int32_t length = 0;
  const AM_StateText preset = engine.getStateInfo(length, 0, nullptr);
  ASSERT_TRUE(preset);
  controller->setParamNormalized(vst3::ParamID(desk.pitchId), 0.5);
  engine.setParameterValue(desk.mode, 1.0f, false);
  desk.frame.loop.tick();
  desk.handler.calls.clear();
  desk.view->setStateInfo(preset->data(), length, "");
  EXPECT_EQ(desk.shown(desk.pitch), 6.0f);
  EXPECT_EQ(desk.shown(desk.mode), 4.0f);
  EXPECT_TRUE(desk.handler.only("perform").empty());
  // The host offers its run loop to the view only (this host's context has none, as Ardour's):
  // the next turn of that loop tells it, with no controller call in between.
  EXPECT_TRUE(desk.handler.only("restart").empty());
  desk.frame.loop.tick();
  EXPECT_EQ(desk.handler.only("restart"),
            std::vector<std::string>{"restart " + std::to_string(vst3::kParamValuesChanged)});
  desk.frame.loop.tick();
  EXPECT_EQ(desk.handler.only("restart").size(), 1u) << "told once";

  // Removed: engine-side changes reach nothing and log nothing.
  ASSERT_EQ(desk.view->removed(), vst3::kResultOk);
  trx_test::LogCapture log;
  controller->setParamNormalized(vst3::ParamID(desk.pitchId), 1.0);
  desk.plugin->block(&in);
  desk.frame.loop.tick();
  float value = 3.0f;
  desk.view->extern_setParameter(desk.pitch, &value, false);
  desk.view->extern_setParameter(desk.pitch, nullptr, false);
  desk.view->extern_setParameter(-5, &value, true);
  EXPECT_EQ(desk.view->connectionSlot(desk.pitch, 0), nullptr);
  EXPECT_EQ(log.text(), "");
}

TEST(Vst3EditorView, EveryPathThatChangesTheEnginesValuesReachesKnobAndReadout) {
  TRX_REQUIRE_DISPLAY();
  EditorDesk desk([] {
    const std::filesystem::path programs = *SFindDirectory(AM_STD::kFolderMidiPrograms, 0, "Qorv",
                                                           "TestSynth", "", AM_STD::kCreateMissing);
    trx_test::writeFile(programs / "A.qvp", trx_test::stateTextWithAttack(40.0f));
    trx_test::writeFile(programs / "B.qvp", trx_test::stateTextWithAttack(60.0f));
  });
  ASSERT_TRUE(desk.openAndDrawn());
  trx_test::TestProduct& engine = desk.plugin->engine();
  const std::int32_t attack = engine.indexOf(engine.env, 0);
  const auto attackId = vst3::ParamID(engine.getAutomatableIndex(attack));
  const ::ParameterInfo* record = desk.view->getParameterInfo(attack, false);
  ASSERT_NE(record, nullptr);
  vst3::IEditController* controller = desk.plugin->controller();
  // The host's saved states (the component's stream) with two attacks.
  const auto hostState = [&](float value) {
    engine.setParameterValue(attack, value, false);
    trx_test::MemoryStream stream;
    EXPECT_EQ(desk.plugin->component()->getState(&stream), vst3::kResultOk);
    return stream.bytes;
  };
  const std::string saved25 = hostState(25.0f), saved35 = hostState(35.0f);
  engine.setParameterValue(attack, 10.0f, false);

  const auto onAnotherThread = [](const std::function<void()>& work) {
    std::thread other(work);
    other.join();
  };
  const auto inBlock = [&](vst3::ParamID id, double value) {
    ParamChanges in;
    in.add(id, {{0, value}});
    desk.plugin->block(&in);
  };
  const auto setHostState = [&](const std::string& bytes) {
    trx_test::MemoryStream in(bytes);
    EXPECT_EQ(desk.plugin->component()->setState(&in), vst3::kResultOk);
  };
  const vst3::ParamID program = AM_VST3_Processor::kProgramChangeId;
  struct Case {
    const char* path;
    float attack;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a block's program change", 60.0f, [&] { inBlock(program, 1 / 127.0); }},
      {"the controller's program parameter", 40.0f,
       [&] { controller->setParamNormalized(program, 0.0); }},
      {"the host's state on its own thread", 25.0f, [&] { setHostState(saved25); }},
      {"the host's state on another thread", 35.0f,
       [&] { onAnotherThread([&] { setHostState(saved35); }); }},
      {"a preset the editor loads", 45.0f,
       [&] {
         const std::string state = trx_test::stateTextWithAttack(45.0f);
         desk.view->setStateInfo(state.data(), std::int32_t(state.size() + 1), "Presets");
       }},
      {"host automation on another thread", 55.0f,
       [&] { onAnotherThread([&] { controller->setParamNormalized(attackId, 0.55); }); }},
      {"a block's automation", 65.0f, [&] { inBlock(attackId, 0.65); }},
      {"a block's program change once more", 60.0f, [&] { inBlock(program, 1 / 127.0); }},
  };
  AM_AGG_ViewMan* viewMan = desk.view->editor().viewMan();
  view_test::StandInControl knob(viewMan, AM_Rect{300, 20, 40, 40}, "Knob", view_test::kKnobPorts);
  knob.connectParameterPort(0, record);
  AM_View_ValueDisplay readout(viewMan, AM_Rect{300, 70, 60, 12});
  readout.connectParameterPort(0, record);
  // What the opening asked for (a refresh of every control among it) is done before the cases.
  for (int turn = 0; turn < 3; ++turn) desk.frame.loop.tick();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const float before = engine.getParameterValue(attack, false);
    ASSERT_NE(before, c.attack);
    EXPECT_FLOAT_EQ(knob.getValue(0), before);
    EXPECT_FLOAT_EQ(readout.shownValue(), before);
    c.change();
    EXPECT_FLOAT_EQ(engine.getParameterValue(attack, false), c.attack);
    desk.frame.loop.tick();
    EXPECT_FLOAT_EQ(knob.getValue(0), c.attack);
    EXPECT_FLOAT_EQ(readout.shownValue(), c.attack);
  }
  knob.connectParameterPort(0, nullptr);
  readout.connectParameterPort(0, nullptr);
}

TEST(Vst3EditorView, AMouseDragOnASliderEditsTheHostsParameterOnceAChange) {
  TRX_REQUIRE_DISPLAY();
  EditorDesk desk;
  ASSERT_TRUE(desk.openAndDrawn());
  const Window window = desk.window();
  struct Case {
    const char* what;
    int x;
    bool automatable;
  };
  for (const Case& c : {Case{"pitch", 32, true}, Case{"mode", 92, false}}) {
    SCOPED_TRACE(c.what);
    desk.handler.calls.clear();
    const std::int32_t index = c.automatable ? desk.pitch : desk.mode;
    const float before = desk.plugin->engine().getParameterValue(index, false);
    desk.host->sendButton(window, ButtonPress, 1, c.x, 120);
    desk.host->sendMotion(window, c.x, 60, Button1Mask);
    desk.host->sendMotion(window, c.x, 30, Button1Mask);
    desk.host->sendButton(window, ButtonRelease, 1, c.x, 30, Button1Mask);
    // Until the drag has moved the value and, for the host's parameter, ended its gesture.
    const std::string end = "end " + std::to_string(desk.pitchId);
    desk.loopUntil([&] {
      const float now = desk.plugin->engine().getParameterValue(index, false);
      return now != before && desk.shown(index) == now &&
             (!c.automatable || (!desk.handler.calls.empty() && desk.handler.calls.back() == end));
    });
    const float after = desk.plugin->engine().getParameterValue(index, false);
    ASSERT_NE(after, before);
    EXPECT_EQ(desk.shown(index), after);
    if (!c.automatable) {
      EXPECT_TRUE(desk.handler.calls.empty());
      continue;
    }
    // begin, one perform per change of the value, end; the last perform is the engine's value.
    const std::string id = std::to_string(desk.pitchId);
    ASSERT_GE(desk.handler.calls.size(), 3u);
    EXPECT_EQ(desk.handler.calls.front(), "begin " + id);
    EXPECT_EQ(desk.handler.calls.back(), "end " + id);
    const std::vector<std::string> performs = desk.handler.only("perform");
    EXPECT_EQ(performs.size(), desk.handler.calls.size() - 2);
    char last[64];
    std::snprintf(last, sizeof last, "perform %s %g", id.c_str(), (double(after) + 24.0) / 48.0);
    EXPECT_EQ(performs.back(), last);
  }
}

// Keys as the host hands them to the view (virtual key codes, its modifier bits) reach the control
// the last click focused: digits collect a number that Return sets.
TEST(Vst3EditorView, KeysReachTheFocusedControlWithTheEditorsModifierWord) {
  TRX_REQUIRE_DISPLAY();
  EditorDesk desk;
  ASSERT_TRUE(desk.openAndDrawn());
  const Window window = desk.window();
  auto focus = [&](int x) {
    desk.host->sendButton(window, ButtonPress, 1, x, 120);
    desk.host->sendButton(window, ButtonRelease, 1, x, 120, Button1Mask);
    desk.handleSent();
  };
  constexpr vst3::int16 kReturn = 4, kF1 = 40, kF2 = 41, kF4 = 43;
  constexpr vst3::int16 kShift = 1, kAlt = 2, kCommand = 4, kControl = 8;
  auto digit = [](char c) { return vst3::int16(c + 80); };
  trx_test::TestProduct& engine = desk.plugin->engine();

  // The automatable pitch: Shift, Control and Command leave digits to the control, Alt makes a
  // key a command of the editor's (undo and redo; others are swallowed), so "5" is not typed.
  focus(32);
  desk.handler.calls.clear();
  EXPECT_EQ(desk.view->onKeyDown(0, digit('1'), kShift | kControl), vst3::kResultFalse);
  EXPECT_EQ(desk.view->onKeyDown(0, digit('5'), kAlt), vst3::kResultTrue);
  EXPECT_EQ(desk.view->onKeyDown(0, digit('2'), kCommand), vst3::kResultFalse);
  desk.view->onKeyDown(0, kReturn, 0);
  EXPECT_EQ(engine.getParameterValue(desk.pitch, false), 12.0f);
  EXPECT_EQ(desk.shown(desk.pitch), 12.0f);
  EXPECT_EQ(desk.handler.only("perform"),
            std::vector<std::string>{"perform " + std::to_string(desk.pitchId) + " 0.75"});

  // The mode slider (a plain parameter): F1-F5 arrive as the editor's letters, which a slider
  // takes as the end of a typed number, so the digits after them start a new one; keys the
  // editor does not know never reach the control and leave the number whole.
  struct Case {
    const char* what;
    std::vector<std::pair<vst3::int16, vst3::int16>> keys;  // code, host modifiers
    float expected;
  };
  const Case cases[] = {
      {"1 2 Return", {{digit('1'), 0}, {digit('2'), 0}, {kReturn, 0}}, 12.0f},
      {"1 F2 2 Return", {{digit('1'), 0}, {kF2, 0}, {digit('2'), 0}, {kReturn, 0}}, 2.0f},
      {"1 F4 3 Return", {{digit('1'), 0}, {kF4, 0}, {digit('3'), 0}, {kReturn, 0}}, 3.0f},
      {"1 F1 Return", {{digit('1'), 0}, {kF1, 0}, {kReturn, 0}}, 20.0f},
      {"1 Tab 2 Return", {{digit('1'), 0}, {2, 0}, {digit('2'), 0}, {kReturn, 0}}, 12.0f},
      {"1 Alt+F2 2 Return", {{digit('1'), 0}, {kF2, kAlt}, {digit('2'), 0}, {kReturn, 0}}, 12.0f},
      {"3 Control+Shift+2 Return",
       {{digit('3'), 0}, {digit('2'), kControl | kShift}, {kReturn, 0}},
       24.0f},  // 32, cut to the range
  };
  focus(92);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float start = 20.0f;
    desk.view->view_setParameter(desk.mode, &start);
    for (const auto& [code, modifiers] : c.keys) desk.view->onKeyDown(0, code, modifiers);
    EXPECT_EQ(engine.getParameterValue(desk.mode, false), c.expected);
    EXPECT_EQ(desk.shown(desk.mode), c.expected);
  }
  EXPECT_EQ(desk.handler.only("perform").size(), 1u);  // the mode is not the host's
}

// Hosts that send a character with key code 0: digits and Return reach the focused control as the
// virtual codes do, characters the editor has no key for are refused (and leave the number whole),
// and while text is typed every character, also beyond ASCII, goes into the field as typed, with
// backspace and Return as the keys they name. Key up answers as key down did.
TEST(Vst3EditorView, CharactersWithoutAKeyCodeReachTheEditor) {
  TRX_REQUIRE_DISPLAY();
  EditorDesk desk;
  ASSERT_TRUE(desk.openAndDrawn());
  const Window window = desk.window();
  desk.host->sendButton(window, ButtonPress, 1, 92, 120);  // the mode slider
  desk.host->sendButton(window, ButtonRelease, 1, 92, 120, Button1Mask);
  desk.handleSent();
  trx_test::TestProduct& engine = desk.plugin->engine();
  struct Case {
    const char* what;
    std::u16string keys;
    float expected;
  };
  for (const Case& c :
       {Case{"1 2 Return", u"12\r", 12.0f}, Case{"1 e-acute 2 Return", u"1\u00e92\r", 12.0f},
        Case{"2 newline", u"2\n", 2.0f}}) {
    SCOPED_TRACE(c.what);
    float start = 20.0f;
    desk.view->view_setParameter(desk.mode, &start);
    for (char16_t key : c.keys) desk.view->onKeyDown(vst3::char16(key), 0, 0);
    EXPECT_EQ(engine.getParameterValue(desk.mode, false), c.expected);
  }
  EXPECT_EQ(desk.view->onKeyDown(vst3::char16(0xE9), 0, 0), vst3::kResultFalse);
  EXPECT_EQ(desk.view->onKeyUp(vst3::char16(0xE9), 0, 0), vst3::kResultTrue);  // a typable key
  EXPECT_EQ(desk.view->onKeyUp(vst3::char16(1), 0, 0), vst3::kResultFalse);
  EXPECT_EQ(desk.view->onKeyUp(vst3::char16('5'), 0, 0), vst3::kResultTrue);

  // Typing into an "Enter Text" box.
  AM_AGG_ViewMan* viewMan = desk.view->editor().viewMan();
  ASSERT_NE(viewMan, nullptr);
  char buffer[64] = "";
  ASSERT_TRUE(viewMan->startTextInputDialog(viewMan->getRootView()->firstChildControl(),
                                            sizeof buffer, buffer, nullptr, false));
  for (char16_t key : std::u16string(u"Name \u00e9\u20ac\bX"))
    EXPECT_EQ(desk.view->onKeyDown(vst3::char16(key), 0, 0), vst3::kResultTrue) << int(key);
  EXPECT_EQ(desk.view->onKeyDown(vst3::char16(0xD83D), 0, 0), vst3::kResultFalse);  // half a pair
  EXPECT_EQ(desk.view->onKeyDown(vst3::char16('\r'), 0, 0), vst3::kResultTrue);
  EXPECT_EQ(viewMan->textForm(), nullptr);
  EXPECT_STREQ(buffer, "Name \xc3\xa9X");
}

}  // namespace
