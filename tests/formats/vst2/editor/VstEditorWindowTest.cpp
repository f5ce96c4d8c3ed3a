// The VST2 editor in a real X window, through the effect's dispatcher as a Linux host drives it:
// open in the host's window, idle, keys forwarded by the host, size requests, and the values the
// engine changes itself (other threads' parameters, program changes, the host's chunk) that
// reach the controls at the next idle.
#include "XTestHost.h"
// After Xlib (XTestHost.h): the test support's templates.
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "AM_AGG_ViewMan.h"
#include "AM_FolderService.h"
#include "AM_PluginEditor.h"
#include "AM_VST_Editor.h"
#include "AM_VST_View_Interface.h"
#include "AM_View_ValueDisplay.h"
#include "HeldByAnotherThread.h"
#include "LogCapture.h"
#include "TempFolder.h"
#include "ViewTestSupport.h"
#include "VstTestHost.h"

using namespace trx_test;

namespace {

// Drives the editor through the effect's dispatcher inside a window of the test's own X
// connection, and compares what the X server, the engine and the controls show. A test opens the
// editor in the host window, lets an idle call run the editor's timer step, makes a change and
// looks at the result before closing. A value changed on another thread is in the engine at once
// but reaches a control only in that idle step. The view interface and the manager come from the
// open editor, so controls placed on them are disconnected and destroyed before effEditClose.
std::vector<Window> childrenOf(Display* display, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  // A zero return means the query failed, and the result stays empty. With no children the list is
  // null and the count 0, which copies nothing.
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    out.assign(children, children + count);
    // Xlib allocated the list and the caller has to free it, after the copy above.
    if (children) XFree(children);
  }
  return out;
}

class VstEditorWindowTest : public VstFixture {
 protected:
  // The editor object is there whether or not its window is open, so tests can ask isOpen() after
  // a close.
  AM_VST_Editor* editor() { return static_cast<AM_VST_Editor*>(wrapper->getEditor()); }
  vst2::VstIntPtr openIn(Window parent) {
    // An X window is a number, but the dispatcher carries the parent in its pointer argument; the
    // cast through uintptr_t makes it fit. The result is 1 when the editor opened and 0 when it
    // did not.
    return call(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t(parent)));
  }
  // Idle calls as a host sends them, until the editor's next timer step has run.
  void idleOverOnePeriod() {
    // The wait comes before the idle call because the step runs inside that call; sleeping alone
    // moves nothing to the controls.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    call(vst2::effEditIdle);
  }

  // Open in the window, past the first idle; the record of ENV1's attack (null: not open).
  const ParameterInfo* openWithAttack(XTestHost& x) {
    if (openIn(x.parent()) != 1) return nullptr;
    idleOverOnePeriod();
    // The record comes from the open editor's view interface, so it is fetched anew after each
    // opening.
    return editor()->getViewInterface()->findParameter("ENV1", "Atk");
  }

  view_test::TestPresetLists lists;
};

TEST_F(VstEditorWindowTest, OpensAndClosesInTheHostsWindowLeavingNothing) {
  TRX_REQUIRE_DISPLAY();
  XTestHost x;
  ASSERT_NE(x.display(), nullptr);
  int descriptors = 0;
  EXPECT_TRUE(effect->flags & vst2::effFlagsHasEditor);
  // Several rounds on one effect show that a closed editor can be opened again and that nothing
  // piles up.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(openIn(x.parent()), 1);
    EXPECT_TRUE(editor()->isOpen());
    vst2::ERect* rect = nullptr;
    ASSERT_EQ(call(vst2::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    // Asks the X server over the test's own connection, so the answer does not rest on the
    // editor's own bookkeeping.
    const std::vector<Window> children = childrenOf(x.display(), x.parent());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], Window(editor()->getWindowHandle()));
    const XTestHost::Geometry g = x.geometry(children[0]);
    EXPECT_EQ(g.width, rect->right - rect->left);
    EXPECT_EQ(g.height, rect->bottom - rect->top);
    for (int i = 0; i < 3; ++i) call(vst2::effEditIdle);
    call(vst2::effEditClose);
    EXPECT_FALSE(editor()->isOpen());
    x.sync();
    EXPECT_TRUE(childrenOf(x.display(), x.parent()).empty());
    EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 0);
    // The first editor of the process opens the preset library, which stays for the process.
    if (round == 0) descriptors = openDescriptorCount();
    // Round 0 sets the count, so rounds 1 and 2 are the ones that measure: each has to end with as
    // many open descriptors as the first.
    EXPECT_EQ(openDescriptorCount(), descriptors);
  }
  // Closed: the host's idle and close calls find nothing to do.
  call(vst2::effEditIdle);
  call(vst2::effEditClose);
}

TEST_F(VstEditorWindowTest, AWindowThatIsNoWindowOpensNothing) {
  TRX_REQUIRE_DISPLAY();
  EXPECT_EQ(call(vst2::effEditOpen, 0, 0, nullptr), 0);
  // A number that names no window. Xlib's default handler ends the process on a BadWindow error,
  // so the editor has to find this out itself and answer 0.
  EXPECT_EQ(call(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t(0x7FFFFF0))), 0);
  EXPECT_FALSE(editor()->isOpen());
  // The view interface exists only with an open editor; a refused opening must not leave one
  // behind.
  EXPECT_EQ(editor()->getViewInterface(), nullptr);
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 0);
}

TEST_F(VstEditorWindowTest, ProgramNameTheEditorOpensWith) {
  TRX_REQUIRE_DISPLAY();
  XTestHost x;
  struct Case {
    const char* program;  // null: a fresh instance
    const char* shown;    // the "Presets" list's current preset after opening
  };
  // A fresh instance and the name "..." both open on "initialize", while a real program name opens
  // with no current preset. The fresh case has to be first, because the cases share one effect and
  // a name once set stays.
  const Case cases[] = {{nullptr, "initialize"}, {"...", "initialize"}, {"Warm Keys", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program ? c.program : "fresh");
    if (c.program) {
      // The dispatcher takes a pointer to writable memory, so the literal is copied into a buffer.
      char name[64];
      std::snprintf(name, sizeof name, "%s", c.program);
      call(vst2::effSetProgramName, 0, 0, name);
    }
    ASSERT_EQ(openIn(x.parent()), 1);
    AM_ViewPresetList* presets = editor()->getViewInterface()->findPresetList("Presets");
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->currentPresetName(), c.shown);
    call(vst2::effEditClose);
  }
}

TEST_F(VstEditorWindowTest, ForwardedKeysGoThroughTheVirtualKeyTable) {
  TRX_REQUIRE_DISPLAY();
  XTestHost x;
  LogCapture log;
  ASSERT_EQ(openIn(x.parent()), 1);
  struct Case {
    std::int32_t character;
    std::int32_t virtualKey;
    std::int32_t code;  // what reaches the view manager; 0: it is not asked
  };
  // Each row is the character, the virtual key and the code expected: virtual key 42 without a
  // character arrives as 's', and 4 arrives as 13. A plain 'a' without a virtual key, and keys 7
  // and 45, give 0 and are left to the host.
  const Case cases[] = {
      {0, 42, 's'}, {0, 40, 'g'}, {0, 44, 'h'}, {0, 4, 13}, {0, 6, 27},  {0, 11, 28},
      {0, 13, 29},  {0, 12, 30},  {0, 14, 31},  {0, 22, 8}, {'a', 0, 0}, {0, 7, 0},  // space
      {0, 45, 0},                                                                    // F6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.virtualKey);
    const vst2::VstKeyCode key{c.character, static_cast<unsigned char>(c.virtualKey), 0};
    // The translation is checked by itself first, then the same key goes through the dispatcher,
    // with the character as index and the virtual key as value.
    EXPECT_EQ(AM_VST_Editor::keyCodeFor(key), c.code);
    // Without this, a line logged for an earlier key could pass for this one's.
    log.clear();
    const vst2::VstIntPtr used = call(vst2::effEditKeyDown, c.character, c.virtualKey);
    if (c.code == 0) {
      EXPECT_EQ(used, 0);
      EXPECT_FALSE(log.contains("AM_VST_Editor::handleKeyEvent"));
    } else {
      // The log line shows which code was passed on. The return value is not compared here.
      EXPECT_TRUE(log.contains("AM_VST_Editor::handleKeyEvent " + std::to_string(c.code)));
    }
  }
  call(vst2::effEditClose);
}

TEST_F(VstEditorWindowTest, SizeRequestsAskTheHostFirst) {
  TRX_REQUIRE_DISPLAY();
  XTestHost x;
  struct Case {
    bool canSize;     // the host answers canDo "sizeWindow"
    bool hostAgrees;  // and audioMasterSizeWindow
    bool windowFollows;
  };
  // A host that can size windows and agrees gets a 700 by 350 window. If it refuses, the window
  // keeps its old size. A host that cannot do it is not asked, and the editor resizes its window
  // itself.
  const Case cases[] = {{true, true, true}, {true, false, false}, {false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.canSize << c.hostAgrees);
    host.canDo.clear();
    if (c.canSize) host.canDo.insert("sizeWindow");
    host.sizeWindowAnswer = c.hostAgrees ? 1 : 0;
    ASSERT_EQ(openIn(x.parent()), 1);
    const Window window = Window(editor()->getWindowHandle());
    const XTestHost::Geometry before = x.geometry(window);
    const XTestHost::Geometry parentBefore = x.geometry(x.parent());
    // Forgets the calls made while opening, so only the request from setSize is counted.
    host.clear();
    editor()->setSize(700.0f, 350.0f);
    x.sync();
    vst2::ERect* rect = nullptr;
    call(vst2::effEditGetRect, 0, 0, &rect);
    // The reported rectangle takes the new size in each case, even where the host refuses and the
    // window stays as it was.
    EXPECT_EQ(rect->right - rect->left, 700);
    EXPECT_EQ(rect->bottom - rect->top, 350);
    const auto asked = host.callsOf(vst2::audioMasterSizeWindow);
    if (c.canSize) {
      ASSERT_EQ(asked.size(), 1u);
      // The callback carries the width as its index and the height as its value.
      EXPECT_EQ(asked[0].index, 700);
      EXPECT_EQ(asked[0].value, 350);
    } else {
      EXPECT_TRUE(asked.empty());
    }
    const XTestHost::Geometry after = x.geometry(window);
    if (c.windowFollows) {
      EXPECT_EQ(after.width, 700);
      EXPECT_EQ(after.height, 350);
    } else {
      EXPECT_EQ(after.width, before.width);
      EXPECT_EQ(after.height, before.height);
    }
    // The host's own window is the host's business.
    EXPECT_EQ(x.geometry(x.parent()).width, parentBefore.width);
    call(vst2::effEditClose);
  }
}

TEST_F(VstEditorWindowTest, OtherThreadsParameterReachesTheControlAtTheNextIdle) {
  TRX_REQUIRE_DISPLAY();
  XTestHost x;
  const ParameterInfo* record = openWithAttack(x);
  ASSERT_NE(record, nullptr);
  {
    view_test::StandInControl knob(editor()->getViewManager(), AM_Rect{0, 0, 40, 40}, "Knob",
                                   view_test::kKnobPorts);
    knob.connectParameterPort(0, record);
    // Read before the change, to show below that the control stays put until the idle call.
    const float start = knob.getValue(0);
    // A host's automation thread.
    std::thread automation([&] { effect->setParameter(effect, record->publishedIndex, 0.75f); });
    automation.join();
    EXPECT_FLOAT_EQ(product->getParameterValue(record->ParamID, false), 75.0f);
    // The engine already has 75, but the other thread only marked the parameter; the control is
    // not touched from there.
    EXPECT_FLOAT_EQ(knob.getValue(0), start);
    idleOverOnePeriod();
    EXPECT_FLOAT_EQ(knob.getValue(0), 75.0f);
    // The host's own thread (the editor's) goes straight through.
    effect->setParameter(effect, record->publishedIndex, 0.25f);
    // No idle call comes between: on the editor's thread the value is in the control when
    // setParameter returns.
    EXPECT_FLOAT_EQ(knob.getValue(0), 25.0f);
    // Disconnected while both the control and the editor exist; the block then ends the control's
    // life before the editor closes.
    knob.connectParameterPort(0, nullptr);
  }
  call(vst2::effEditClose);
}

TEST_F(VstEditorWindowTest, EveryPathThatChangesTheEnginesValuesReachesKnobAndReadout) {
  TRX_REQUIRE_DISPLAY();
  // The engine builds its programs as it is made: the files come first, then the instance.
  VstTestHost::close(effect);
  // The folder is created if missing, so the two files can be written straight away.
  const std::filesystem::path programs = *SFindDirectory(AM_STD::kFolderMidiPrograms, 0, "Qorv",
                                                         "TestSynth", "", AM_STD::kCreateMissing);
  // These become programs 0 and 1, which is why program change 0 should give an attack of 40 and
  // program change 1 one of 60.
  writeFile(programs / "A.qvp", stateTextWithAttack(40.0f));
  writeFile(programs / "B.qvp", stateTextWithAttack(60.0f));
  effect = host.create();
  ASSERT_NE(effect, nullptr);
  // The fixture's pointers still refer to the closed instance, so both have to follow the new one
  // before anything uses them.
  product = VstTestHost::productOf(effect);
  wrapper = VstTestHost::effectOf(effect);
  product->realPrograms = true;
  XTestHost x;
  const ParameterInfo* record = openWithAttack(x);
  ASSERT_NE(record, nullptr);

  // Returns only after the work is done, so the engine's value can be checked right after it.
  const auto onAnotherThread = [](const std::function<void()>& work) {
    std::thread other(work);
    other.join();
  };
  const auto programChange = [&](std::uint8_t program) {
    onAnotherThread([&] {  // the host's audio thread
      // 0xC0 is a program change on the first MIDI channel, and its data byte counts programs from
      // 0.
      MidiList list({{0xC0, program, 0, 0}});
      VstTestHost::call(effect, vst2::effProcessEvents, 0, 0, list.get());
    });
  };
  // Index 1 sends a single program rather than the bank. The size counts the terminating zero, and
  // the text lives only until the call returns.
  const auto hostChunk = [&](float attack) {
    std::string state = stateTextWithAttack(attack);
    call(vst2::effSetChunk, 1, vst2::VstIntPtr(state.size() + 1), state.data());
  };
  struct Case {
    const char* path;
    float attack;
    std::function<void()> change;
  };
  // The order matters: each case must lead to a value other than the one before it (40, 60, 25,
  // 35, 45, 55, 65, 40), and the second expects to find the 40 that the first left.
  const Case cases[] = {
      {"a MIDI program change", 40.0f, [&] { programChange(0); }},
      {"a MIDI program change the engine's timer loads", 60.0f,
       [&] {
         // A state operation holds the parameters: the engine's timer loads the program.
         HeldByAnotherThread save([&] { return product->lockState(); });
         // With the state lock held elsewhere, the program change cannot load at once and the
         // attack stays at 40. After the release, the timer's tick carries it out and gives 60.
         programChange(1);
         EXPECT_FLOAT_EQ(product->getParameterValue(record->ParamID, false), 40.0f);
         save.release();
         env.timers.tick();
       }},
      {"the host's chunk on the editor's thread", 25.0f, [&] { hostChunk(25.0f); }},
      {"the host's chunk on another thread", 35.0f,
       [&] { onAnotherThread([&] { hostChunk(35.0f); }); }},
      {"a preset the editor loads", 45.0f,
       [&] {
         const std::string state = stateTextWithAttack(45.0f);
         editor()->getViewInterface()->setStateInfo(state.data(), std::int32_t(state.size() + 1),
                                                    "Presets");
       }},
      {"host automation on another thread", 55.0f,
       [&] {
         onAnotherThread([&] { effect->setParameter(effect, record->publishedIndex, 0.55f); });
       }},
      {"host automation on the editor's thread", 65.0f,
       [&] { effect->setParameter(effect, record->publishedIndex, 0.65f); }},
      {"a MIDI program change once more", 40.0f, [&] { programChange(0); }},
  };
  // The controls go before the editor that holds them.
  {
    view_test::StandInControl knob(editor()->getViewManager(), AM_Rect{0, 0, 40, 40}, "Knob",
                                   view_test::kKnobPorts);
    knob.connectParameterPort(0, record);
    AM_View_ValueDisplay readout(editor()->getViewManager(), AM_Rect{0, 50, 60, 12});
    readout.connectParameterPort(0, record);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      const float before = product->getParameterValue(record->ParamID, false);
      // A case that starts at its own target would pass with nothing happening, so the test stops
      // there.
      ASSERT_NE(before, c.attack);
      // Both controls must still agree with the engine after the previous case, so a difference
      // found later belongs to this one.
      EXPECT_FLOAT_EQ(knob.getValue(0), before);
      EXPECT_FLOAT_EQ(readout.shownValue(), before);
      c.change();
      EXPECT_FLOAT_EQ(product->getParameterValue(record->ParamID, false), c.attack);
      // One idle period is allowed for each path, whichever thread made the change.
      idleOverOnePeriod();
      EXPECT_FLOAT_EQ(knob.getValue(0), c.attack);
      EXPECT_FLOAT_EQ(readout.shownValue(), c.attack);
    }
    knob.connectParameterPort(0, nullptr);
    readout.connectParameterPort(0, nullptr);
  }
  call(vst2::effEditClose);
}

// A control of a 16-byte chunk parameter that keeps the bytes it was last given.
const std::uint32_t kChunkTypes[] = {k_chunk};
const ParameterPortDescription kChunkPorts[] = {{0, "Value", 1, kChunkTypes}};
class ChunkControl : public AM_ViewControl {
 public:
  explicit ChunkControl(AM_ViewMan* viewMan) : AM_ViewControl(viewMan, AM_Rect{0, 0, 10, 10}) {
    setup(0, 1, kChunkPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
  }
  const char* getTypeName() const override { return "ChunkControl"; }
  void setParameterValue(std::int32_t port, void* value) override {
    AM_ViewControl::setParameterValue(port, value);
    // A null value leaves the bytes as they were. Otherwise 16 bytes are read, so the control may
    // only be connected to a parameter at least that long.
    if (port == 0 && value) std::memcpy(bytes.data(), value, bytes.size());
  }
  std::array<unsigned char, 16> bytes{};
};

TEST_F(VstEditorWindowTest, AHostsChunkReachesAChunkParametersControlAtTheNextIdle) {
  // A state's chunk parameters change without a notice each.
  TRX_REQUIRE_DISPLAY();
  XTestHost x;
  ASSERT_NE(openWithAttack(x), nullptr);
  const ParameterInfo* keys = editor()->getViewInterface()->findParameter("VCC", "KeyP");
  ASSERT_NE(keys, nullptr);
  // The host's saved state with the bytes 1..16 in the chunk.
  std::array<unsigned char, 16> saved{};
  for (std::size_t i = 0; i < saved.size(); ++i) saved[i] = static_cast<unsigned char>(i + 1);
  // Stored before the state is taken, so the text below carries these bytes.
  product->setParameterValueComplex(keys->ParamID, saved.data(), std::int32_t(saved.size()));
  std::int32_t length = 0;
  const AM_StateText state = product->getStateInfo(length, 0, nullptr);
  ASSERT_TRUE(state);
  std::string text(state->data(), std::size_t(length));
  for (const bool otherThread : {false, true}) {
    SCOPED_TRACE(otherThread ? "another thread" : "the editor's thread");
    const std::array<unsigned char, 16> cleared{};
    // Clears the engine's copy in each round, so that finding 1 to 16 later proves the chunk
    // brought them back.
    product->setParameterValueComplex(keys->ParamID, cleared.data(), std::int32_t(cleared.size()));
    ChunkControl control(editor()->getViewManager());
    control.connectParameterPort(0, keys);
    // Lets the control settle on the cleared bytes first; what it shows after the second idle is
    // then the chunk's doing.
    idleOverOnePeriod();
    EXPECT_EQ(control.bytes, cleared);
    const auto setChunk = [&] {
      call(vst2::effSetChunk, 1, vst2::VstIntPtr(text.size()), text.data());
    };
    if (otherThread)
      std::thread(setChunk).join();
    else
      setChunk();
    // The engine has the bytes as soon as the call returns, on either thread. The control is
    // compared only after the next idle.
    EXPECT_EQ(std::memcmp(product->getParameterValueComplex(keys->ParamID), saved.data(), 16), 0);
    idleOverOnePeriod();
    EXPECT_EQ(control.bytes, saved);
    control.connectParameterPort(0, nullptr);
  }
  call(vst2::effEditClose);
}

}  // namespace
