// The VST 3 editor view through the calls a host makes, without a display: creation and
// references, platform types, sizes, keys, the edits a control's change sends to the host, value
// texts, the program-file export (loaded back by the engine) and the marks block changes leave for
// the editor.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "AM_ChangedParameterSet.h"
#include "AM_VST3_ViewInterface.h"
#include "RestoredMarkCases.h"
#include "TempFolder.h"
#include "ValueTextCases.h"
#include "Vst3TestHost.h"
#include "Vst3ViewTestHost.h"

namespace vst3_view_test_cpp {
namespace {

namespace {

using trx_test::ParamChanges;
using trx_test::ProductEnvironment;
using trx_test::RecordingHandler;
using trx_test::Vst3Instance;

// The reference count of an object without changing it.
std::uint32_t references(vst3::FUnknown* object) {
  object->addRef();
  return object->release();
}

AM_VST3_ViewInterface* asView(vst3::IPlugView* view) {
  return static_cast<AM_VST3_ViewInterface*>(view);
}

TEST(Vst3View, CreateViewGivesTheOneViewWithOneMoreReference) {
  ProductEnvironment env;
  Vst3Instance plugin;
  vst3::IEditController* controller = plugin.controller();
  for (const char* refused : {"edit", "", "editors", "EDITOR"})
    EXPECT_EQ(controller->createView(refused), nullptr) << refused;
  EXPECT_EQ(controller->createView(nullptr), nullptr);
  vst3::IPlugView* first = controller->createView("editor");
  ASSERT_NE(first, nullptr);
  const std::uint32_t count = references(first);
  EXPECT_EQ(count, 2u);  // the host's and the processor's
  EXPECT_EQ(controller->createView("editor"), first);
  EXPECT_EQ(references(first), count + 1);
  EXPECT_EQ(controller->createView("Editor"), first);
  EXPECT_EQ(references(first), count + 2);
  // The view is an IPlugView to the host, nothing else.
  void* answer = nullptr;
  EXPECT_EQ(first->queryInterface(vst3::IPlugView::iid.data(), &answer), vst3::kResultOk);
  EXPECT_EQ(answer, first);
  first->release();
  EXPECT_EQ(first->queryInterface(vst3::IEditController::iid.data(), &answer), vst3::kNoInterface);
  EXPECT_EQ(answer, nullptr);
  // The host gives its references back; the processor's keeps the view until it goes.
  for (int i = 0; i < 3; ++i) first->release();
  EXPECT_EQ(references(first), 1u);
}

TEST(Vst3View, AViewTheHostKeepsOutlivesItsProcessorQuietly) {
  ProductEnvironment env;
  vst3::IPlugView* view = nullptr;
  {
    Vst3Instance plugin;
    view = plugin.controller()->createView("editor");
    ASSERT_NE(view, nullptr);
  }
  // No engine any more: nothing opens, sizes still answer, the last release frees it (ASan).
  EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), vst3::kResultFalse);
  vst3::ViewRect rect{};
  EXPECT_EQ(view->getSize(&rect), vst3::kResultOk);
  EXPECT_EQ(view->removed(), vst3::kResultOk);
  EXPECT_EQ(view->release(), 0u);
}

TEST(Vst3View, TheEditedMarkTravelsInTheSavedStateToTheNextInstance) {
  // The editor marks the sound edited through its view; the state the host saves keeps the mark
  // after the program line, and an instance restored from it has it again for its editor's
  // preset bar. A state of an older version (no such line) and one of an unedited sound restore
  // unmarked.
  ProductEnvironment env;
  const auto saved = [](Vst3Instance& plugin) {
    trx_test::MemoryStream stream;
    EXPECT_EQ(plugin.component()->getState(&stream), vst3::kResultOk);
    return stream.bytes;
  };
  std::string plain, edited;
  {
    Vst3Instance source;
    vst3::IPlugView* view = source.controller()->createView("editor");
    plain = saved(source);
    asView(view)->setSoundEdited(true);
    edited = saved(source);
    view->release();
  }
  EXPECT_EQ(plain.find("#edited"), std::string::npos);
  const std::size_t line = edited.find("\n#edited=yes\n");
  ASSERT_NE(line, std::string::npos);
  EXPECT_EQ(edited.find('\n', 4), line) << "right after the program line";
  // The older version's state: the same without the line, its byte count four bytes ahead.
  std::string older = edited.substr(4);
  older.erase(line - 4, std::strlen("\n#edited=yes"));
  const std::int32_t count = std::int32_t(older.size());
  older.insert(0, reinterpret_cast<const char*>(&count), 4);

  Vst3Instance target;
  vst3::IPlugView* view = target.controller()->createView("editor");
  for (const trx_test::RestoredMark& c : trx_test::restoredMarks(edited, older, plain)) {
    SCOPED_TRACE(c.what);
    trx_test::MemoryStream in(c.state);
    ASSERT_EQ(target.component()->setState(&in), vst3::kResultOk);
    EXPECT_EQ(asView(view)->soundEdited(), c.marked);
  }
  view->release();
}

TEST(Vst3View, PlatformTypesAndSizesBeforeAttaching) {
  ProductEnvironment env;
  Vst3Instance plugin;
  vst3::IPlugView* view = plugin.controller()->createView("editor");
  struct Case {
    const char* type;
    vst3::tresult supported;
  };
  for (const Case& c :
       {Case{"X11EmbedWindowID", vst3::kResultTrue}, Case{"HWND", vst3::kResultFalse},
        Case{"NSView", vst3::kResultFalse}, Case{"x11embedwindowid", vst3::kResultFalse}}) {
    EXPECT_EQ(view->isPlatformTypeSupported(c.type), c.supported) << c.type;
  }
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), vst3::kResultFalse);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(1), "HWND"), vst3::kResultFalse);
  EXPECT_FALSE(asView(view)->isAttached());

  vst3::ViewRect rect{};
  ASSERT_EQ(view->getSize(&rect), vst3::kResultOk);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 1200);
  EXPECT_EQ(rect.bottom, 600);
  EXPECT_EQ(view->getSize(nullptr), vst3::kInvalidArgument);
  EXPECT_EQ(view->canResize(), vst3::kResultFalse);
  vst3::ViewRect wanted{0, 0, 640, 480};
  EXPECT_EQ(view->checkSizeConstraint(&wanted), vst3::kResultOk);
  EXPECT_EQ(wanted.right, 640);
  EXPECT_EQ(wanted.bottom, 480);
  // A size the host sets is kept even without a window.
  vst3::ViewRect moved{10, 20, 810, 420};
  EXPECT_EQ(view->onSize(&moved), vst3::kResultOk);
  ASSERT_EQ(view->getSize(&rect), vst3::kResultOk);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 810);
  EXPECT_EQ(rect.bottom, 420);
  // Keys need an open editor.
  EXPECT_EQ(view->onKeyDown(0, 41, 0), vst3::kResultFalse);
  EXPECT_EQ(view->onKeyDown('a', 0, 0), vst3::kResultFalse);
  EXPECT_EQ(view->onKeyUp('a', 0, 0), vst3::kResultFalse);
  view->release();
}

// A character sent with key code 0: its keysym, its typed text and its editor key, as the editor's
// window has them for the same key.
TEST(Vst3View, CharactersBecomeTheWindowsKeys) {
  struct Key {
    char16_t key;
    std::uint32_t keysym;
    const char* typed;
    std::int32_t editor;
  };
  const Key keys[] = {
      {u'a', 'a', "a", 'A'},
      {u'Z', 'Z', "Z", 'Z'},
      {u'7', '7', "7", '7'},
      {u' ', ' ', " ", 32},
      {u'-', '-', "-", 0},
      {u'~', '~', "~", 0},
      {u'\r', 0xff0d, "", 13},
      {u'\n', 0xff0d, "", 13},
      {27, 0xff1b, "", 27},
      {8, 0xff08, "", 0},
      {9, 0xff09, "", 0},
      {127, 0xffff, "", 0},
      {0xE9, 0xE9, "\xc3\xa9", 0},
      {0x20AC, 0x010020AC, "\xe2\x82\xac", 0},
      {0xFFFD, 0x0100FFFD, "\xef\xbf\xbd", 0},
      {1, 0, "", 0},
      {31, 0, "", 0},
      {0x85, 0, "", 0},
      {0xD800, 0, "", 0},
      {0xDFFF, 0, "", 0},
  };
  for (const Key& k : keys) {
    const auto got = AM_VST3_ViewInterface::characterKey(vst3::char16(k.key));
    EXPECT_EQ(got.keysym, k.keysym) << int(k.key);
    EXPECT_STREQ(got.typed, k.typed) << int(k.key);
    EXPECT_EQ(got.code, k.editor) << int(k.key);
  }
}

TEST(Vst3View, KeyCodesAndModifiersBecomeTheEditorsWords) {
  struct Key {
    vst3::int16 code;
    std::int32_t editor;
  };
  const Key keys[] = {
      {40, 'g'},       {41, 'c'},       {42, 's'},       {43, 'i'},       {44, 'h'},  // F1-F5
      {4, 13},         {6, 27},         {7, 32},                           // return, esc, space
      {11, 28},        {13, 29},        {12, 30},        {14, 31},         // arrows
      {'A' + 80, 'A'}, {'Z' + 80, 'Z'}, {'0' + 80, '0'}, {'7' + 80, '7'},  // letters, digits
      {1, 0},          {2, 0},          {22, 0},         {45, 0},         {77, 0},  // not passed
      {0, 0},          {-1, 175},                                                   // low byte 0xFF
  };
  for (const Key& k : keys)
    EXPECT_EQ(AM_VST3_ViewInterface::editorKeyCode(k.code), k.editor) << k.code;

  struct Modifiers {
    vst3::int16 host;  // Shift 1, Alt 2, Command 4, Control 8
    std::int32_t editor;
  };
  const Modifiers modifiers[] = {
      {0, 0},
      {1, 1},
      {4, 4},
      {8, 4},
      {2, 8},
      {1 | 4, 0b0101},  // Shift and Control
      {1 | 8, 0b0101},  // the same from a host that sets the other Control bit
      {1 | 2 | 4 | 8, 0b1101},
  };
  for (const Modifiers& m : modifiers)
    EXPECT_EQ(AM_VST3_ViewInterface::editorModifiers(m.host), m.editor) << m.host;
}

TEST(Vst3View, PresetFileNamesSplitAtTheirLastDot) {
  struct Case {
    const char* text;
    bool split;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"ab.c", false, "", ""},
      {"abcd", false, "", ""},
      {"", false, "", ""},
      {"abc.qvp", true, "abc", "qvp"},
      {"x.y.qvp", true, "x.y", "qvp"},
      {"abcde", true, "abcde", ""},
      {"dir/a.b.fxp", true, "dir/a.b", "fxp"},
      {"name.", true, "name", ""},
  };
  for (const Case& c : cases) {
    std::string name = "untouched", extension = "untouched";
    EXPECT_EQ(AM_VST3_ViewInterface::splitPresetFileName(c.text, name, extension), c.split)
        << c.text;
    if (!c.split) {
      EXPECT_EQ(name, "untouched");
      continue;
    }
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(extension, c.extension) << c.text;
  }
}

TEST(Vst3View, AControlsChangeGoesToTheEngineAndOnePerformEditToTheHost) {
  ProductEnvironment env;
  Vst3Instance plugin;
  RecordingHandler handler;
  ASSERT_EQ(plugin.controller()->setComponentHandler(&handler), vst3::kResultOk);
  auto* view = asView(plugin.controller()->createView("editor"));
  trx_test::TestProduct& engine = plugin.engine();
  const std::int32_t pitch = engine.indexOf(engine.osc, trx_test::osc::kPitch);  // -24..24
  const std::int32_t wave = engine.indexOf(engine.osc, trx_test::osc::kWave);    // 0..3
  const std::int32_t mode = engine.indexOf(engine.osc, trx_test::osc::kMode);    // not automatable
  const std::int32_t pitchId = engine.getAutomatableIndex(pitch);
  const std::int32_t waveId = engine.getAutomatableIndex(wave);
  ASSERT_GE(pitchId, 0);
  ASSERT_GE(waveId, 0);
  ASSERT_LT(engine.getAutomatableIndex(mode), 0);
  struct Case {
    std::int32_t index;
    float value;
    float engineValue;
    std::vector<std::string> host;
  };
  const std::string p = std::to_string(pitchId), w = std::to_string(waveId);
  // Outside a gesture each value gets an edit of its own.
  const Case cases[] = {
      {pitch, 12.0f, 12.0f, {"begin " + p, "perform " + p + " 0.75", "end " + p}},
      {pitch, -24.0f, -24.0f, {"begin " + p, "perform " + p + " 0", "end " + p}},
      {pitch,
       60.0f,
       24.0f /* the engine clamps */,
       {"begin " + p, "perform " + p + " 1", "end " + p}},
      {wave, 2.0f, 2.0f, {"begin " + w, "perform " + w + " 0.666667", "end " + w}},
      {mode, 5.0f, 5.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " = " + std::to_string(c.value));
    handler.calls.clear();
    float value = c.value;
    view->view_setParameter(c.index, &value);
    EXPECT_EQ(engine.getParameterValue(c.index, false), c.engineValue);
    EXPECT_EQ(handler.calls, c.host);
  }
  // A drag holds its parameters: one edit around all its values, for automatable parameters
  // only, and none for a parameter it did not change.
  handler.calls.clear();
  const int drag = 0;
  for (const std::int32_t index : {pitch, mode, wave})
    view->holdParameterEdit(&drag, AM_View_Interface::kPressGesture, index);
  for (float value : {3.0f, 6.0f}) {
    view->view_setParameter(pitch, &value);
    view->view_setParameter(mode, &value);
  }
  view->releaseParameterEdits(&drag, AM_View_Interface::kPressGesture);
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"begin " + p, "perform " + p + " 0.5625",
                                                     "perform " + p + " 0.625", "end " + p}));
  // Without a component handler the engine still changes.
  plugin.controller()->setComponentHandler(nullptr);
  float value = 6.0f;
  view->view_setParameter(pitch, &value);
  EXPECT_EQ(engine.getParameterValue(pitch, false), 6.0f);
  view->release();
}

TEST(Vst3View, ValueTextsOfWholeNumbersUseTheirNames) {
  ProductEnvironment env;
  Vst3Instance plugin;
  auto* view = asView(plugin.controller()->createView("editor"));
  trx_test::TestProduct& engine = plugin.engine();
  const std::int32_t wave = engine.indexOf(engine.osc, trx_test::osc::kWave);
  const std::int32_t mode = engine.indexOf(engine.osc, trx_test::osc::kMode);  // named 1..24
  trx_test::expectWholeNumberValueTexts(*view, engine, wave, mode);
  // Whole numbers come rounded from the value getter.
  engine.setParameterValue(wave, 3.0f, false);
  EXPECT_EQ(*static_cast<float*>(view->getParameterValuePointer(wave)), 3.0f);
  view->release();
}

// A value that is no number (a host's or a preset's NaN) shows as 0 here as in every format.
TEST(Vst3View, AValueThatIsNoNumberShowsAsZero) {
  ProductEnvironment env;
  Vst3Instance plugin;
  auto* view = asView(plugin.controller()->createView("editor"));
  trx_test::TestProduct& engine = plugin.engine();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::int32_t index : {engine.indexOf(engine.osc, trx_test::osc::kMode),
                             engine.indexOf(engine.osc, trx_test::osc::kWave)}) {
    char text[32] = {};
    view->getParameterValueText(index, &nan, text);
    EXPECT_EQ(std::string(text), "0") << index;
  }
  view->release();
}

// The view hands the engine's state on: whole to the editor's preset saves (an empty one refuses
// the save), behind a program file's header to the host's export.
TEST(Vst3View, TheProgramFileCarriesTheStateBehindItsHeader) {
  ProductEnvironment env;
  Vst3Instance plugin;
  auto* view = asView(plugin.controller()->createView("editor"));
  std::int32_t length = 0;
  const AM_StateText state = plugin.engine().getStateInfo(length, 0, nullptr);
  ASSERT_TRUE(state);
  ASSERT_GT(length, 0);
  EXPECT_EQ(view->getStateInfo(nullptr), std::string(state->data(), std::size_t(length)));
  const std::vector<std::uint8_t> file = view->exportProgramFile();
  ASSERT_EQ(file.size(), 60u + std::size_t(length));
  auto word = [&](std::size_t at) {
    return std::uint32_t(file[at]) << 24 | std::uint32_t(file[at + 1]) << 16 |
           std::uint32_t(file[at + 2]) << 8 | std::uint32_t(file[at + 3]);
  };
  auto tag = [&](std::size_t at) { return std::string(file.begin() + at, file.begin() + at + 4); };
  EXPECT_EQ(tag(0), "CcnK");
  EXPECT_EQ(word(4), std::uint32_t(length) + 52);
  EXPECT_EQ(tag(8), "FPCh");
  EXPECT_EQ(word(12), 1u);
  EXPECT_EQ(tag(16), "TsPr");
  EXPECT_EQ(word(20), 1u);
  EXPECT_EQ(word(24), std::uint32_t(plugin.engine().getNumParameters(true)));
  // No preset list without an open editor: "init", NUL-padded to the field's end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 28)), "init");
  for (std::size_t at = 32; at < 56; ++at) EXPECT_EQ(file[at], 0) << at;
  EXPECT_EQ(word(56), std::uint32_t(length));
  EXPECT_EQ(std::memcmp(file.data() + 60, state->data(), std::size_t(length)), 0);
  view->release();
}

// What the view exports is a program file the engine's own reader takes back: a changed state
// returns whole.
TEST(Vst3View, TheExportedProgramFileLoadsBackAsTheSameState) {
  ProductEnvironment env;
  Vst3Instance plugin;
  auto* view = asView(plugin.controller()->createView("editor"));
  trx_test::TestProduct& engine = plugin.engine();
  const std::int32_t pitch = engine.indexOf(engine.osc, trx_test::osc::kPitch);
  const std::int32_t wave = engine.indexOf(engine.osc, trx_test::osc::kWave);
  const std::int32_t mode = engine.indexOf(engine.osc, trx_test::osc::kMode);
  engine.setParameterValue(pitch, -7.5f, false);
  engine.setParameterValue(wave, 2.0f, false);
  engine.setParameterValue(mode, 17.0f, false);
  auto stateText = [&] {
    std::int32_t length = 0;
    const AM_StateText state = engine.getStateInfo(length, 0, nullptr);
    return state ? std::string(state->data(), std::size_t(length)) : std::string();
  };
  const std::string saved = stateText();
  ASSERT_FALSE(saved.empty());
  const std::vector<std::uint8_t> file = view->exportProgramFile();
  const std::filesystem::path path = env.folder.dataFolder() / "Exported.fxp";
  trx_test::writeFile(path, std::string(file.begin(), file.end()));

  engine.setParameterValue(pitch, 3.0f, false);
  engine.setParameterValue(wave, 0.0f, false);
  engine.setParameterValue(mode, 1.0f, false);
  ASSERT_NE(stateText(), saved);
  ASSERT_TRUE(engine.loadPreset(path));
  EXPECT_EQ(engine.getParameterValue(pitch, false), -7.5f);
  EXPECT_EQ(engine.getParameterValue(wave, false), 2.0f);
  EXPECT_EQ(engine.getParameterValue(mode, false), 17.0f);
  EXPECT_EQ(stateText(), saved);
  view->release();
}

TEST(Vst3View, BlockChangesAndEngineNoticesOnlyMarkTheEditorsSet) {
  ProductEnvironment env;
  Vst3Instance plugin;
  trx_test::TestProduct& engine = plugin.engine();
  AM_ChangedParameterSet& changed = plugin.object->changedParameters();
  EXPECT_EQ(changed.size(), engine.getNumAllParameters());
  const std::int32_t pitch = engine.indexOf(engine.osc, trx_test::osc::kPitch);
  const std::int32_t wave = engine.indexOf(engine.osc, trx_test::osc::kWave);
  // The first block of a fresh instance: automatable and internal ids both mark internal indices.
  ParamChanges in;
  in.add(vst3::ParamID(engine.getAutomatableIndex(pitch)), {{0, 0.25}});
  in.add(AM_VST3_Processor::kInternalBase + vst3::ParamID(wave), {{3, 1.0}});
  plugin.block(&in);
  std::vector<std::int32_t> marked;
  changed.drain([&](std::int32_t index) { marked.push_back(index); });
  EXPECT_EQ(marked, (std::vector<std::int32_t>{std::min(pitch, wave), std::max(pitch, wave)}));
  EXPECT_EQ(engine.getParameterValue(pitch, false), -12.0f);
  // A notice of the engine about one parameter marks it; a program change marks them all.
  AM_VST3_Processor::hostCallback(AM_AudioMan::kNotifyParameter, std::uint32_t(wave),
                                  plugin.object);
  marked.clear();
  changed.drain([&](std::int32_t index) { marked.push_back(index); });
  EXPECT_EQ(marked, std::vector<std::int32_t>{wave});
  AM_VST3_Processor::hostCallback(AM_AudioMan::kNotifyProgram, 0, plugin.object);
  EXPECT_EQ(changed.drain([](std::int32_t) {}), engine.getNumAllParameters());
}

}  // namespace

}  // namespace
}  // namespace vst3_view_test_cpp
