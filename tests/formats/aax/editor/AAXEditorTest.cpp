// The AAX editor driven by the test host: the GUI made through the effect's proc pointer 1, its
// view container over an X window, its parameter provider's paths to the effect through the
// host's normalised values and custom data, and the effect's notices from other threads.
#include <fstream>
#include <thread>

#include "AAXEditorHost.h"
#include "AM_AAX_ViewInterface.h"
#include "AM_AGG_ViewMan.h"
#include "AM_ViewControl.h"
#include "AM_WindowsWindow.h"
#include "LogCapture.h"
#include "XTestHost.h"

using namespace trx_test;
using P = AM_AAX_Parameters;

namespace {

// The AAX test product with two chunk parameters of the sizes the editor's buffer cares about.
class EditorProduct : public AAXTestProduct {
 public:
  // The base class builds its modules first. The chunk module is added for kTestSynthId alone, so
  // with another plug-in id `chunks` stays null.
  void createModules() override {
    AAXTestProduct::createModules();
    if (getPluginID() != kTestSynthId) return;
    // The maximum of a chunk parameter acts as its size in bytes: the chunk buffer test below
    // expects capacities of exactly 260 and 1536.
    chunks = new TestModule(this, "AAXC: Chunks",
                            {param("C260", "Chunk 260", k_chunk, 0.f, 260.f, 0.f),
                             param("C1536", "Chunk 1536", k_chunk, 0.f, 1536.f, 0.f)});
    addToMainLoop(chunks);
  }
  TestModule* chunks = nullptr;
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Ignores its argument and makes an EditorProduct on each call; EditorDesk::product() relies on
// that for its unchecked cast.
AM_AudioMan* makeEditorProduct(std::uint32_t) { return new EditorProduct(); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The main setup of the fixture data folder: a 500 x 240 pane with two sliders, one on the
// automatable "Bal", one on the internal "Int".
constexpr const char* kMainSetup =
    "CONTROL type='Pane' name='Main' bounds='0 0 500 240' parent='root'\n"
    "CONTROL type='Slider' name='BalSlider' bounds='10 10 24 100' parent='Main'\n"
    "PARAMETER control='BalSlider' port='Slider Value' module='AAX1' parameter='Bal'\n"
    "CONTROL type='Slider' name='IntSlider' bounds='60 10 24 100' parent='Main'\n"
    "PARAMETER control='IntSlider' port='Slider Value' module='AAX1' parameter='Int'\n";

// The environment with the editor's product installed before any instance is made.
struct EditorEnvironment : AAXEnvironment {
  // Runs once the base environment is complete, so this factory is the one in place when
  // EditorDesk goes on to construct its instance.
  EditorEnvironment() { AM_AAX_Parameters::setEngineFactory(&makeEditorProduct); }
};

// One plug-in instance with its setup script and, where there is a display, an X window to open
// editors in. Tests that open and close the editor themselves use it directly; OpenEditor adds an
// editor that is already open.
struct EditorDesk {
  // The members are complete before this body runs, so the script is written after the instance
  // was made. It only has to be there before an editor opens.
  EditorDesk() {
    const std::filesystem::path scripts = env.product.folder.dataFolder() / "Scripts";
    std::filesystem::create_directories(scripts);
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before an editor can read it.
    std::ofstream(scripts / "TestSynth.txt") << kMainSetup;
    // An unset and an empty DISPLAY count the same: xhost stays null and window() gives 0. The 700
    // x 400 parent leaves room for the largest editor used here, 640 x 320.
    if (const char* display = std::getenv("DISPLAY"); display && *display)
      xhost = std::make_unique<XTestHost>(700, 400);
  }
  std::uint64_t window() const { return xhost ? std::uint64_t(xhost->parent()) : 0; }
  // The cast is unchecked and holds because EditorEnvironment installed makeEditorProduct before
  // `aax` was constructed.
  EditorProduct& product() { return *static_cast<EditorProduct*>(aax.aax->engine()); }
  // Turns a position within the AAX test module into the engine's index; 0 is the automatable
  // "Bal" and 4 the internal "Int".
  std::int32_t index(std::int32_t local) { return product().aaxIndex(local); }
  // Goes from local position to engine index, then to automatable index, and makes the AAX id from
  // that, so it suits automatable parameters such as 0 and not internal ones such as 4.
  std::string idOf(std::int32_t local) {
    return P::makeAAXParamID(product().getAutomatableIndex(index(local)));
  }
  // Reads the engine directly, past the host and the editor, so a test can tell whether a change
  // has arrived there yet.
  float engineValue(std::int32_t local) { return product().getParameterValue(index(local), false); }

  // The order of these members matters: the factory must be installed before `aax` is made, and
  // destruction in reverse order takes the instance down before its host and environment.
  EditorEnvironment env;
  AAXHost host;
  AAXInstance aax{host, 0, 1};
  std::unique_ptr<XTestHost> xhost;
};

// A desk with the editor open in the host's container (closed again at the end).
struct OpenEditor : EditorDesk {
  explicit OpenEditor(bool foreign = false) : editor(host, aax, window(), foreign) {
    editor.open();
  }
  // Several tests close the editor themselves to check or end it there, so this is often a second
  // SetViewContainer(nullptr) and must stay harmless.
  ~OpenEditor() { editor.close(); }
  AM_AAX_ViewInterface& vi() { return *editor.editor->viewInterface(); }
  // As a member of the derived struct it is destroyed before the desk, so the GUI goes while the
  // instance and X window it uses still exist.
  AAXEditorHost editor;
};

// A missing control gives -1000, a value no test expects, so the comparison fails instead of a
// null pointer being followed.
float sliderValue(AM_AAX_EffectGUI_Win& gui, const char* name) {
  AM_ViewControl* control = AM_ViewControl::findControlByName(gui.viewMan()->getRoot(), name);
  return control ? control->getValue(0) : -1000.f;
}

}  // namespace

TEST(AAXEditor, TheViewSizeIsTheRootViewsHeightThenWidthAndTheContainerHearsItSo) {
  TRX_REQUIRE_DISPLAY();
  EditorDesk d;
  ASSERT_NE(d.xhost, nullptr);
  AAXEditorHost editor(d.host, d.aax, d.window());
  ASSERT_NE(editor.editor, nullptr);
  AAX_Point size;
  ASSERT_EQ(editor.gui->GetViewSize(&size), AAX_SUCCESS);
  // Without an open window the size is 300 x 300; the setup's 500 x 240 shows up only after
  // open().
  EXPECT_EQ(size.vert, 300.f);
  EXPECT_EQ(size.horz, 300.f);

  editor.open();
  ASSERT_NE(editor.editor->window(), nullptr);
  EXPECT_TRUE(editor.editor->window()->isOpen());
  EXPECT_EQ(editor.editor->window()->width(), 500);
  EXPECT_EQ(editor.editor->window()->height(), 240);
  ASSERT_EQ(editor.gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.vert, 240.f);
  EXPECT_EQ(size.horz, 500.f);
  ASSERT_EQ(editor.container.sizes.size(), 1u);
  EXPECT_EQ(editor.container.sizes[0].vert, 240.f);
  EXPECT_EQ(editor.container.sizes[0].horz, 500.f);
  EXPECT_EQ(d.aax.aax->editorLink(), editor.editor->viewInterface());
  // Idling must not ask for a size again: the count below is still 2, one for opening and one for
  // the resize.
  for (int k = 0; k < 5; ++k) editor.idle();
  // A new editor size resizes the editor's window and asks the host, height first.
  editor.editor->viewInterface()->resizeEditor(640.f, 320.f);
  EXPECT_EQ(editor.editor->window()->width(), 640);
  EXPECT_EQ(editor.editor->window()->height(), 320);
  ASSERT_EQ(editor.container.sizes.size(), 2u);
  EXPECT_EQ(editor.container.sizes[1].vert, 320.f);
  EXPECT_EQ(editor.container.sizes[1].horz, 640.f);

  editor.close();
  EXPECT_EQ(editor.editor->window(), nullptr);
  EXPECT_EQ(d.aax.aax->editorLink(), nullptr);
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 0);
  // With the window gone the answer falls back to the size given before opening.
  ASSERT_EQ(editor.gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.vert, 300.f);
}

TEST(AAXEditor, ControlChangesGoThroughTheHostOrCustomDataAndGesturesTouchTheParameter) {
  TRX_REQUIRE_DISPLAY();
  OpenEditor d;
  AAXEditorHost& editor = d.editor;
  AM_AAX_ViewInterface& vi = d.vi();

  // An automatable parameter: the host hears it and the engine changes only with its echo.
  float half = 0.5f;
  // The same address goes to the hold and to the release, which ties the two calls to one gesture.
  const int drag = 0;  // a drag holds the parameter around its value
  vi.holdParameterEdit(&drag, AM_View_Interface::kPressGesture, d.index(0));
  vi.view_setParameter(d.index(0), &half);
  vi.releaseParameterEdits(&drag, AM_View_Interface::kPressGesture);
  // The slider already shows 0.5 while the engine keeps 0, because nothing has idled yet to return
  // the host's echo.
  EXPECT_EQ(d.engineValue(0), 0.f);
  EXPECT_FLOAT_EQ(sliderValue(*editor.editor, "BalSlider"), 0.5f);
  {
    // The guard needs its own scope: idle() takes the same mutex, which is not recursive, so
    // calling it with the lock held would deadlock.
    std::lock_guard<std::mutex> guard(d.aax.automation.lock);
    ASSERT_FALSE(d.aax.automation.sets.empty());
    EXPECT_EQ(d.aax.automation.sets.back().first, d.idOf(0));
    // "Bal" runs from -1 to 1, so 0.5 is sent as (0.5 + 1) / 2 = 0.75.
    EXPECT_DOUBLE_EQ(d.aax.automation.sets.back().second, 0.75);
    EXPECT_EQ(d.aax.automation.touches,
              (std::vector<std::pair<std::string, bool>>{{d.idOf(0), true}, {d.idOf(0), false}}));
  }
  // The value was recorded on this thread, so idle() passes it back through
  // UpdateParameterNormalizedValue, and only then does the engine change.
  editor.idle();
  EXPECT_FLOAT_EQ(d.engineValue(0), 0.5f);
  // Beyond the range it is clamped; outside a gesture the value gets a touch of its own.
  float far = 9.f;
  vi.view_setParameter(d.index(0), &far);
  {
    std::lock_guard<std::mutex> guard(d.aax.automation.lock);
    // Two entries from the drag above plus a touch and a release for this single value make 4.
    EXPECT_EQ(d.aax.automation.touches.size(), 4u);
  }
  editor.idle();
  EXPECT_FLOAT_EQ(d.engineValue(0), 1.f);
  EXPECT_FLOAT_EQ(*static_cast<float*>(vi.getParameterValuePointer(d.index(0))), 1.f);

  // An internal one reaches the engine at once through custom data; it has no gesture.
  float seven = 7.f;
  vi.holdParameterEdit(&drag, AM_View_Interface::kPressGesture, d.index(4));
  vi.view_setParameter(d.index(4), &seven);
  vi.releaseParameterEdits(&drag, AM_View_Interface::kPressGesture);
  // No idle() comes before this check, since the custom data path does not wait for an echo.
  EXPECT_FLOAT_EQ(d.engineValue(4), 7.f);
  EXPECT_FLOAT_EQ(sliderValue(*editor.editor, "IntSlider"), 7.f);
  EXPECT_FLOAT_EQ(*static_cast<float*>(vi.getParameterValuePointer(d.index(4))), 7.f);
  // Still 4: holding and releasing the internal parameter recorded no touch.
  EXPECT_EQ(d.aax.automation.touches.size(), 4u);
  editor.close();
}

TEST(AAXEditor, OnlyFlags14GoToTheHostsParameterClick) {
  TRX_REQUIRE_DISPLAY();
  OpenEditor d;
  AAXEditorHost& editor = d.editor;
  AM_AGG_ViewMan& viewMan = *editor.editor->viewMan();
  // GetModifiers ORs this bit into the editor's flags, so a press with 14 is handed over as 14 | 1
  // = 15.
  editor.container.held = 1;  // the host also sees Shift
  struct Case {
    std::int32_t flags;
    float x;
    bool toHost;
  };
  // x = 20 falls on BalSlider (10 to 34) and x = 70 on IntSlider (60 to 84). Flags 15 show that
  // the editor's own flags must be exactly 14, and the last case that an internal parameter is not
  // handed over even then.
  for (const Case& c : {Case{14, 20.f, true}, Case{4, 20.f, false}, Case{6, 20.f, false},
                        Case{15, 20.f, false}, Case{14, 70.f, false}}) {
    SCOPED_TRACE(c.flags);
    editor.container.clicks.clear();
    // Apart in time and place, so no press makes a double click.
    const bool tracked = viewMan.editorMouseDown(c.x, 50.f + float(c.flags), c.flags);
    viewMan.editorMouseUp(c.x, 50.f + float(c.flags));
    if (c.toHost) {
      // A press given to the host must not start tracking in the editor as well.
      EXPECT_FALSE(tracked);
      ASSERT_EQ(editor.container.clicks.size(), 1u);
      EXPECT_EQ(editor.container.clicks[0].first, d.idOf(0));
      EXPECT_EQ(editor.container.clicks[0].second, 15u);
    } else {
      EXPECT_TRUE(editor.container.clicks.empty());
    }
  }
  editor.close();
}

TEST(AAXEditor, EngineNoticesFromOtherThreadsReachControlsOnlyOnTheEditorsTimer) {
  TRX_REQUIRE_DISPLAY();
  OpenEditor d;
  AAXEditorHost& editor = d.editor;
  ASSERT_TRUE(editor.editor->viewInterface()->registeredWithEffect());
  std::thread engineThread([&] {
    d.product().setParameterValue(d.index(4), 3.f, false);
    P::hostCallback(AM_AudioMan::kNotifyParameter, std::uint32_t(d.index(4)), d.aax.aax);
  });
  // Joining first makes sure the notice has been given, so the old slider value below shows that
  // it is waiting for the timer, not that it is late.
  engineThread.join();
  EXPECT_FLOAT_EQ(sliderValue(*editor.editor, "IntSlider"), 2.f);  // its default
  EXPECT_TRUE(editor.idleUntil([&] { return sliderValue(*editor.editor, "IntSlider") == 3.f; }));

  // An automatable change comes through the host's parameter notice instead.
  d.product().setParameterValue(d.index(0), -0.5f, false);
  P::hostCallback(AM_AudioMan::kNotifyParameter, std::uint32_t(d.index(0)), d.aax.aax);
  EXPECT_TRUE(editor.idleUntil([&] { return sliderValue(*editor.editor, "BalSlider") == -0.5f; }));
  editor.close();
  // Closed: notices go nowhere.
  P::hostCallback(AM_AudioMan::kNotifyParameter, std::uint32_t(d.index(4)), d.aax.aax);
}

TEST(AAXEditor, AForeignProcessIdRegistersNothingAndTheSdkPathsStillWork) {
  TRX_REQUIRE_DISPLAY();
  EditorDesk d;
  // The last argument puts ForeignEffect in between, which reports our process id plus one and
  // passes the other calls on.
  AAXEditorHost editor(d.host, d.aax, d.window(), true);
  // Must exist before open(), which is when the message checked below is logged.
  trx_test::LogCapture log;
  editor.open();
  AM_AAX_ViewInterface& vi = *editor.editor->viewInterface();
  EXPECT_FALSE(vi.registeredWithEffect());
  EXPECT_EQ(vi.engine(), nullptr);
  EXPECT_EQ(d.aax.aax->editorLink(), nullptr);
  // Counts calls with k_ViewInterface, so the editor did not even try to register.
  EXPECT_EQ(editor.foreignEffect->registrations, 0);
  EXPECT_TRUE(log.contains("Failed to fetch AM_AudioMan"));
  // The copies and both value paths work without the engine.
  EXPECT_EQ(vi.getNumAllParameters(), d.product().getNumAllParameters());
  ASSERT_NE(vi.findParameter("AAX1", "Int"), nullptr);
  // The automatable numbering is the engine's, which names the AAX parameters.
  const std::int32_t automatables = d.product().getNumParameters(true);
  EXPECT_EQ(vi.getNumParameters(true), automatables);
  // Compares the editor's copy with the engine slot by slot, leaving out slots without an internal
  // index and chunk parameters.
  for (std::int32_t i = 0; i < automatables; ++i) {
    const ParameterInfo* record = vi.getParameterInfo(i, true);
    const std::int32_t internal = d.product().getInternalIndex(i);
    if (internal < 0 ||
        valueKind(d.product().getParameterInfo(internal, false)->valueType) == k_chunk)
      continue;
    ASSERT_NE(record, nullptr) << i;
    EXPECT_EQ(record->ParamID, internal) << i;
  }
  EXPECT_EQ(vi.getParameterInfo(automatables, true), nullptr);
  float six = 6.f;
  vi.view_setParameter(d.index(4), &six);
  EXPECT_FLOAT_EQ(d.engineValue(4), 6.f);
  // The effect's text for a named value, or "err" with the error when it cannot answer.
  char text[32];
  float four = 4.f;
  vi.getParameterValueText(d.index(5), &four, text);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%s",
                d.product().getValueStringForValue(d.index(5), 4.f, false));
  EXPECT_STREQ(text, expected);
  // From here the proxy answers text requests with AAX_ERROR_NULL_OBJECT, whose number appears in
  // the text as -20004.
  editor.foreignEffect->failValueStrings = true;
  vi.getParameterValueText(d.index(5), &four, text);
  EXPECT_STREQ(text, "err -20004");
  // Not an integer parameter: the framework's text.
  vi.getParameterValueText(d.index(4), &six, text);
  // The qualified name skips the override and calls the base class, which gives the framework's
  // own text to compare with.
  vi.AM_View_Interface::getParameterValueText(d.index(4), &six, expected);
  EXPECT_STREQ(text, expected);
  editor.close();
  EXPECT_EQ(editor.foreignEffect->registrations, 0);
}

TEST(AAXEditor, TheChunkBufferGrowsToTheLargestChunkAndIsReusedBelowIt) {
  TRX_REQUIRE_DISPLAY();
  OpenEditor d;
  AAXEditorHost& editor = d.editor;
  AM_AAX_ViewInterface& vi = d.vi();
  const ParameterInfo* small = vi.findParameter("AAXC", "C260");
  const ParameterInfo* large = vi.findParameter("AAXC", "C1536");
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  std::vector<std::uint8_t> bytes(260);
  // Multiplying by 7 repeats only after 256 bytes, so shifted or partly copied data would not
  // match.
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(k * 7);
  vi.view_setParameter(small->ParamID, bytes.data());

  const void* first = vi.getParameterValuePointer(small->ParamID);
  EXPECT_EQ(vi.chunkCapacity(), 260u);
  EXPECT_EQ(std::memcmp(first, bytes.data(), bytes.size()), 0);
  // A second request of the same size must return the same buffer, not a new one.
  EXPECT_EQ(vi.getParameterValuePointer(small->ParamID), first);
  EXPECT_EQ(vi.chunkCapacity(), 260u);
  // Growing may move the buffer, so `first` must not be read after this call.
  vi.getParameterValuePointer(large->ParamID);
  EXPECT_EQ(vi.chunkCapacity(), 1536u);
  // The smaller chunk is written into the larger buffer again; the capacity stays at 1536 and does
  // not shrink to 260.
  const void* grown = vi.getParameterValuePointer(small->ParamID);
  EXPECT_EQ(vi.chunkCapacity(), 1536u);
  EXPECT_EQ(std::memcmp(grown, bytes.data(), bytes.size()), 0);
  editor.close();
}

TEST(AAXEditor, AStateSetFromTheEditorReachesEngineAndControls) {
  TRX_REQUIRE_DISPLAY();
  OpenEditor d;
  AAXEditorHost& editor = d.editor;
  AM_AAX_ViewInterface& vi = d.vi();
  float five = 5.f;
  vi.view_setParameter(d.index(4), &five);
  const std::string state = vi.getStateInfo("");
  ASSERT_FALSE(state.empty());
  // Moves the value away from the saved 5, so that finding 5 again proves the state was applied.
  float one = 1.f;
  vi.view_setParameter(d.index(4), &one);
  ASSERT_FLOAT_EQ(sliderValue(*editor.editor, "IntSlider"), 1.f);
  vi.setStateInfo(state.data(), std::int32_t(state.size()), "");
  EXPECT_FLOAT_EQ(d.engineValue(4), 5.f);
  // The control follows within setStateInfo itself; no idle() is needed.
  EXPECT_FLOAT_EQ(sliderValue(*editor.editor, "IntSlider"), 5.f);
  editor.close();
}

TEST(AAXEditor, APresetFileNameSplitsAtItsLastDotUnlessTheDotStartsIt) {
  struct Case {
    const char* file;
    bool changes;
    const char* name;
    const char* extension;
  };
  // "x.y.tfx" splits at the second dot, and ".xfile" stays whole because its only dot comes first.
  // The refused names have 2, 4 and 0 characters, while the shortest accepted ones have 6.
  for (const Case& c :
       {Case{"Fat Bass.tfx", true, "Fat Bass", ".tfx"}, Case{"x.y.tfx", true, "x.y", ".tfx"},
        Case{"NoDots", true, "NoDots", ""}, Case{".xfile", true, ".xfile", ""},
        Case{".x", false, "", ""}, Case{"a.bc", false, "", ""}, Case{"", false, "", ""}}) {
    SCOPED_TRACE(c.file);
    std::string name, extension;
    ASSERT_EQ(AM_AAX_ViewInterface::splitPresetFileName(c.file, name, extension), c.changes);
    if (!c.changes) continue;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(extension, c.extension);
  }
}

TEST(AAXEditor, AGuiDeletedWithItsEditorOpenLeavesNothingBehind) {
  TRX_REQUIRE_DISPLAY();
  EditorDesk d;
  {
    // This scope ends without close(), so the destructor of AAXEditorHost deletes the GUI while
    // its window is open. The desk outlives it, which lets the checks below look for a leftover
    // link or window.
    AAXEditorHost editor(d.host, d.aax, d.window());
    editor.open();
    EXPECT_NE(d.aax.aax->editorLink(), nullptr);
  }
  EXPECT_EQ(d.aax.aax->editorLink(), nullptr);
  EXPECT_EQ(AM_WindowsWindow::openWindowCount(), 0);
}
