// The VST2 editor's parameter provider over a real effect (made through the entry) and its
// engine: control changes to engine and host, edit gestures, value pointers, preset names, state
// loads and the program file the preset lists export.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "AM_AGG_ViewMan.h"
#include "AM_VST_View_Interface.h"
#include "ParameterInfo.h"
#include "RestoredMarkCases.h"
#include "RunCommand.h"
#include "TempFolder.h"
#include "ValueTextCases.h"
#include "ViewTestSupport.h"
#include "VstTestHost.h"

namespace vst_view_interface_test_cpp {
namespace {

using namespace trx_test;

namespace {

// Puts a view interface and a view manager on the effect that the base fixture supplies, then
// checks the traffic both ways. Edits enter through the view and are read back from `product`, the
// engine, and from the callbacks recorded by `host`; host calls enter through `effect` and are
// read back from the view, the preset list or the engine. Two numberings meet here: the view and
// the engine take a ParamID, while the effect and the host take a publishedIndex. The view has to
// be attached to the wrapper before host calls can reach it, and detached before it is destroyed.
class VstViewInterfaceTest : public VstFixture {
 protected:
  void SetUp() override {
    // The base goes first because building the view dereferences `wrapper`.
    VstFixture::SetUp();
    view = std::make_unique<AM_VST_View_Interface>(
        *wrapper, [this](float w, float h) { resizes.emplace_back(w, h); });
    viewMan = std::make_unique<AM_AGG_ViewMan>(view.get(), 0);
    wrapper->attachEditorView(view.get());
  }
  void TearDown() override {
    // Detaching comes first, so that the wrapper is not left holding a pointer to a destroyed
    // view.
    wrapper->attachEditorView(nullptr);
    // The manager was built on a raw pointer to the view, so it is destroyed while the view still
    // exists.
    viewMan.reset();
    view.reset();
    VstFixture::TearDown();
  }
  // Uses EXPECT, since ASSERT cannot be used in a function that returns a value. A missing
  // parameter therefore yields -1 and the test goes on; callers that need the record check it
  // again with ASSERT_NE.
  std::int32_t indexOf(const char* module, const char* name) {
    const ParameterInfo* record = view->findParameter(module, name);
    EXPECT_NE(record, nullptr) << module << " " << name;
    return record ? record->ParamID : -1;
  }
  AM_ViewPresetList* makePresetsList() {
    return view->createPresetList("Presets", "Presets", AM_ViewPresetList::kKindMain, 0);
  }

  // Declared ahead of the view and the manager, so it is constructed before them and destroyed
  // after them.
  view_test::TestPresetLists lists;
  std::unique_ptr<AM_VST_View_Interface> view;
  std::unique_ptr<AM_AGG_ViewMan> viewMan;
  std::vector<std::pair<float, float>> resizes;
};

TEST_F(VstViewInterfaceTest, ControlChangesReachTheEngineAndOnlyAutomatableOnesTheHost) {
  struct Case {
    const char* module;
    const char* name;
    float value;
    bool automatable;
    // What the host should be told, on its 0 to 1 scale: 25 in a range of 0 to 100 gives 0.25. Not
    // compared for a parameter the host does not see.
    float normalised;
  };
  const Case cases[] = {
      {"ENV1", "Atk", 25.0f, true, 0.25f},  // 0 .. 100
      {"OSC1", "Mode", 7.0f, false, 0.0f},  // not seen by the host
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the callbacks of the previous case, so the counts below belong to this one.
    host.clear();
    const std::int32_t index = indexOf(c.module, c.name);
    const ParameterInfo* record = view->getParameterInfo(index, false);
    ASSERT_NE(record, nullptr);
    float value = c.value;
    // A drag holds the parameter around its value.
    const int drag = 0;
    // The address of `drag` stands for whoever holds the parameter. The release has to pass the
    // same address and gesture kind to end this hold, which is what gives one begin and one end
    // around the change.
    view->holdParameterEdit(&drag, AM_View_Interface::kPressGesture, index);
    view->view_setParameter(index, &value);
    view->releaseParameterEdits(&drag, AM_View_Interface::kPressGesture);
    EXPECT_FLOAT_EQ(product->getParameterValue(index, false), c.value);
    // The pointer is untyped; the cast holds because both parameters in the table are read as
    // floats.
    EXPECT_FLOAT_EQ(*static_cast<float*>(view->getParameterValuePointer(index)), c.value);
    const auto automates = host.callsOf(vst2::audioMasterAutomate);
    const auto begins = host.callsOf(vst2::audioMasterBeginEdit);
    const auto ends = host.callsOf(vst2::audioMasterEndEdit);
    if (c.automatable) {
      ASSERT_EQ(automates.size(), 1u);
      // The host is addressed by publishedIndex. `index` is the engine's number and may differ
      // from it.
      EXPECT_EQ(automates[0].index, record->publishedIndex);
      EXPECT_FLOAT_EQ(automates[0].opt, c.normalised);
      ASSERT_EQ(begins.size(), 1u);
      ASSERT_EQ(ends.size(), 1u);
      EXPECT_EQ(begins[0].index, record->publishedIndex);
      EXPECT_EQ(ends[0].index, record->publishedIndex);
      // The host reads back what it was told.
      EXPECT_FLOAT_EQ(VstTestHost::effectOf(effect)->getParameter(record->publishedIndex),
                      c.normalised);
    } else {
      EXPECT_TRUE(automates.empty());
      EXPECT_TRUE(begins.empty());
      EXPECT_TRUE(ends.empty());
    }
  }
}

TEST_F(VstViewInterfaceTest, CopiesTablesWithoutWritingTheEnginesRecords) {
  ASSERT_TRUE(view->isAttached());
  // The automatable map is the engine's numbering.
  ASSERT_EQ(view->automatableCount(), product->getNumParameters(true));
  // With `true`, `i` counts automatable parameters in both tables. Equal ParamIDs at each position
  // show the same numbering, and different addresses show that the view hands out its own record.
  for (std::int32_t i = 0; i < view->automatableCount(); ++i) {
    const ParameterInfo* copy = view->getParameterInfo(i, true);
    const ParameterInfo* original = product->getParameterInfo(i, true);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(original, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->ParamID, original->ParamID);
  }
  // The modules are in use in the editor's copies; the engine's descriptions stay as they were.
  const AM_ModuleDescription* engineModule = product->getModuleInfo(0);
  ASSERT_NE(engineModule, nullptr);
  AM_ModuleDescription before;
  // A byte image of the whole description, compared after the flag has gone off and on again, so a
  // change left in any field of the engine's record shows up.
  std::memcpy(&before, engineModule, sizeof before);
  view->setModuleInUse(engineModule->idText, false);
  EXPECT_FALSE(view->isModuleInUse(engineModule->idText));
  view->setModuleInUse(engineModule->idText, true);
  EXPECT_TRUE(view->isModuleInUse(engineModule->idText));
  EXPECT_EQ(std::memcmp(&before, product->getModuleInfo(0), sizeof before), 0);
  view->resizeEditor(640.0f, 320.0f);
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_EQ(resizes[0], std::make_pair(640.0f, 320.0f));
}

TEST_F(VstViewInterfaceTest, ValueTextsOfWholeNumbersUseTheirNamesAsInTheOtherFormats) {
  // A readout of a whole-number parameter shows the engine's value name ("poly", "none"), not
  // its number: the same panel reads alike in every format.
  const std::int32_t wave = product->indexOf(product->osc, osc::kWave);
  const std::int32_t mode = product->indexOf(product->osc, osc::kMode);  // named values
  trx_test::expectWholeNumberValueTexts(*view, *product, wave, mode);
}

TEST_F(VstViewInterfaceTest, HostAutomationFromAnotherThreadWaitsForTheDrain) {
  const std::int32_t index = indexOf("ENV1", "Atk");
  const ParameterInfo* record = view->getParameterInfo(index, false);
  ASSERT_NE(record, nullptr);
  // Joined at once: what matters is which thread makes the call, not that two run together.
  std::thread automation([&] { effect->setParameter(effect, record->publishedIndex, 0.75f); });
  automation.join();
  // The engine has the value already, 0.75 of 0 to 100 being 75. Only the notice to the editor
  // waits in the changed set.
  EXPECT_FLOAT_EQ(product->getParameterValue(index, false), 75.0f);
  EXPECT_FALSE(wrapper->changedParameters().empty());
  std::vector<std::int32_t> marked;
  wrapper->changedParameters().drain([&](std::int32_t i) { marked.push_back(i); });
  // The set holds engine indices, not published ones, and one change leaves one mark.
  EXPECT_EQ(marked, std::vector<std::int32_t>{index});
  // On the editor's thread nothing waits.
  effect->setParameter(effect, record->publishedIndex, 0.5f);
  // The drain above removed the first mark, and a call on this thread adds none.
  EXPECT_TRUE(wrapper->changedParameters().empty());
}

TEST_F(VstViewInterfaceTest, ProgramNamesReachThePresetsList) {
  AM_ViewPresetList* presets = makePresetsList();
  ASSERT_NE(presets, nullptr);
  view->programNameChanged("Fat Bass");
  EXPECT_EQ(presets->currentPresetName(), "Fat Bass");
  // The list keeps name and extension apart; a program's name arrives without one and is shown as
  // an fxp.
  EXPECT_EQ(presets->currentExtension(), "fxp");
  // The host renames the program: the list follows, through the effect.
  char name[] = "Thin Lead";
  call(vst2::effSetProgramName, 0, 0, name);
  EXPECT_EQ(presets->currentPresetName(), "Thin Lead");
  // A preset the editor loaded names the program and asks the host to show it.
  host.clear();
  view->nativePresetChanged("From Browser");
  EXPECT_STREQ(wrapper->programName(), "From Browser");
  EXPECT_EQ(host.callsOf(vst2::audioMasterUpdateDisplay).size(), 1u);
  // Loading a preset can change many values at once, so the manager is asked for a general
  // refresh.
  EXPECT_TRUE(viewMan->isParameterRefreshRequested());
}

TEST_F(VstViewInterfaceTest, RestoredStateNamingAPresetFileMakesItPending) {
  AM_ViewPresetList* presets = makePresetsList();
  ASSERT_NE(presets, nullptr);
  const ParameterInfo* file = view->findParameter("PCore", "PFile");
  ASSERT_NE(file, nullptr);
  struct Case {
    const char* stored;
    bool pending;
    const char* name;
    const char* extension;
  };
  // The name is split at its last dot: "My.Old.Lead.fxp" gives "My.Old.Lead" and "fxp". Without a
  // dot the whole text is the name and the extension is empty. "a.qv" makes nothing pending, so
  // its last two fields are not compared.
  const Case cases[] = {{"Big Pad.qvp", true, "Big Pad", "qvp"},
                        {"My.Old.Lead.fxp", true, "My.Old.Lead", "fxp"},
                        {"NoDotName", true, "NoDotName", ""},
                        {"a.qv", false, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    std::string name, extension;
    // Takes whatever an earlier case left pending and ignores it, so the call below reports on
    // this case alone.
    presets->takePendingPreset(name, extension);
    // For this parameter maxValue is the size in bytes. The zero fill ends the text and clears
    // what a longer name left behind, so a stored name must be shorter than maxValue.
    std::vector<char> text(std::size_t(file->maxValue), 0);
    std::memcpy(text.data(), c.stored, std::strlen(c.stored));
    product->setParameterValueComplex(file->ParamID, text.data(), std::int32_t(text.size()));
    view->presentPresetChanged();
    ASSERT_EQ(presets->takePendingPreset(name, extension), c.pending);
    if (!c.pending) continue;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(extension, c.extension);
  }
}

TEST_F(VstViewInterfaceTest, StateLoadTellsTheHostToRefresh) {
  std::int32_t length = 0;
  const AM_StateText state = product->getStateInfo(length, 0, nullptr);
  ASSERT_TRUE(state);
  const std::int32_t index = indexOf("ENV1", "Atk");
  // The state was taken while the attack stood at 10. Moving it to 90 gives the load something to
  // bring back.
  product->setParameterValue(index, 90.0f, false);
  host.clear();
  view->setStateInfo(state->data(), length, "Presets");
  EXPECT_TRUE(view->stateWasSet());
  EXPECT_FLOAT_EQ(product->getParameterValue(index, false), 10.0f);
  EXPECT_EQ(host.callsOf(vst2::audioMasterUpdateDisplay).size(), 1u);
}

TEST_F(VstViewInterfaceTest, TheEditedMarkTravelsInTheBankChunkToTheNextInstance) {
  // A gesture of the editor marks the sound edited; the bank chunk the host saves keeps the mark
  // after the program line, and another instance restored from it has it again for its
  // editor's preset bar. A chunk of an older version (no such line) restores unmarked, and so
  // does a preset the editor loads.
  const auto bank = [](vst2::AEffect* plugin) {
    // Index 0 asks for the whole bank. The effect hands out a pointer to its own data, so the
    // bytes are copied before another call can replace them.
    void* data = nullptr;
    const vst2::VstIntPtr size = VstTestHost::call(plugin, vst2::effGetChunk, 0, 0, &data);
    return size > 0 && data ? std::string(static_cast<const char*>(data), std::size_t(size)) : "";
  };
  char name[] = "Morphing Motion";
  call(vst2::effSetProgramName, 0, 0, name);
  // Taken before the gesture, to serve as the unmarked chunk.
  const std::string plain = bank(effect);
  EXPECT_FALSE(view->soundEdited());
  const ParameterInfo* attack = view->getParameterInfo(indexOf("ENV1", "Atk"), false);
  ASSERT_NE(attack, nullptr);
  viewMan->pushParameterUndo(*attack);
  EXPECT_TRUE(view->soundEdited());
  const std::string edited = bank(effect);
  // Searching backwards from position 0 can match only at the start, so 0 means the chunk begins
  // with these two lines.
  EXPECT_EQ(edited.rfind("#pgm=Morphing Motion\n#edited=yes\n", 0), 0u) << edited.substr(0, 40);
  EXPECT_EQ(plain.find("#edited"), std::string::npos);
  // Differs from the edited chunk by the missing line alone, so a different result can come only
  // from that line.
  std::string older = edited;
  older.erase(older.find("#edited=yes\n"), std::strlen("#edited=yes\n"));

  vst2::AEffect* other = host.create();
  ASSERT_NE(other, nullptr);
  // One instance takes the states in turn, so the mark found after each restore has to come from
  // that chunk and not from the one before.
  for (const RestoredMark& c : restoredMarks(edited, older, plain)) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.state;
    ASSERT_EQ(
        VstTestHost::call(other, vst2::effSetChunk, 0, vst2::VstIntPtr(bytes.size()), bytes.data()),
        1);
    EXPECT_EQ(VstTestHost::productOf(other)->soundEdited(), c.marked);
    EXPECT_STREQ(VstTestHost::effectOf(other)->programName(), "Morphing Motion");
  }
  VstTestHost::close(other);

  // A preset the editor loads is the preset's sound again.
  std::int32_t length = 0;
  const AM_StateText state = product->getStateInfo(length, 0, nullptr);
  ASSERT_TRUE(state);
  view->setStateInfo(state->data(), length, "Presets");
  EXPECT_FALSE(view->soundEdited());
}

TEST_F(VstViewInterfaceTest, ProgramFileOfAThousandByteState) {
  // The first line is 14 bytes with its newline, so 986 fill bytes make exactly 1000.
  product->fixedState = "#AM=TestSynth\n" + std::string(1000 - 14, 'x');
  ASSERT_EQ(product->fixedState.size(), 1000u);
  const std::vector<char> bytes = view->getStateAsProgramFile();
  // The header takes 60 bytes: seven 4-byte fields, a 28-byte name and a 4-byte chunk length.
  ASSERT_EQ(bytes.size(), 1060u);
  TempFolder folder("vst2-fxp");
  const auto path = folder / "state.fxp";
  writeFile(path, std::string(bytes.begin(), bytes.end()));
  // Python's struct module reads the header as big-endian, independently of the code that wrote
  // it.
  const CommandResult result = runPython(
      "import struct, sys\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "magic, size, kind, version, plugin, plugVersion, count = struct.unpack('>4sI4sI4sII', "
      "data[:28])\n"
      "name = data[28:56].rstrip(b'\\0')\n"
      "(chunk,) = struct.unpack('>I', data[56:60])\n"
      "print(len(data), magic.decode(), size, kind.decode(), version, plugin.decode(), "
      "plugVersion, count, name.decode(), chunk, data[60:] == data[60:60 + chunk])\n",
      {path.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The size field leaves out the magic and itself: 1060 - 8 = 1052. The count is that of the
  // automatable parameters, and the last number is the chunk length.
  const std::string expected = "1060 CcnK 1052 FPCh 1 TsPr 1 " +
                               std::to_string(product->getNumParameters(true)) +
                               " init 1000 True\n";
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(std::string(bytes.begin() + 60, bytes.end()), product->fixedState);
}

TEST_F(VstViewInterfaceTest, ProgramFileLoadsBackThroughTheEngine) {
  AM_ViewPresetList* presets = makePresetsList();
  ASSERT_NE(presets, nullptr);
  // The name field holds 27 bytes and a terminator, cut on a character boundary.
  presets->setCurrentPreset("A Rather Long Preset Name Über", "fxp", -1);
  std::int32_t length = 0;
  const AM_StateText original = product->getStateInfo(length, 0, nullptr);
  ASSERT_TRUE(original);
  const std::vector<char> bytes = view->getStateAsProgramFile();
  ASSERT_EQ(bytes.size(), 60u + std::size_t(length));
  // The text before the "Ü" is 26 bytes. That letter takes two in UTF-8 and would need 28, one
  // more than the 27 allowed, so it is dropped whole and two zero bytes fill the field.
  EXPECT_EQ(std::string(bytes.data() + 28, 28),
            std::string("A Rather Long Preset Name ") + std::string(2, '\0'));
  TempFolder folder("vst2-fxp");
  const auto path = folder / "again.fxp";
  writeFile(path, std::string(bytes.begin(), bytes.end()));
  const std::int32_t index = indexOf("ENV1", "Atk");
  // Moves the engine away from the saved state; otherwise the comparison would hold even if the
  // load did nothing.
  product->setParameterValue(index, 77.0f, false);
  ASSERT_TRUE(product->loadPreset(path));
  std::int32_t againLength = 0;
  const AM_StateText again = product->getStateInfo(againLength, 0, nullptr);
  ASSERT_TRUE(again);
  EXPECT_EQ(std::string(again->data(), std::size_t(againLength)),
            std::string(original->data(), std::size_t(length)));
}

}  // namespace

}  // namespace
}  // namespace vst_view_interface_test_cpp
