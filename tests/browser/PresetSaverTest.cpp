// The preset saver on a real editor: the name it writes to "MPreset" and shows, the process-wide
// preset clipboard between savers of the same and of other module types, the main list's format
// menu, and the settings text on the system clipboard, which is outside input: only a "#pgm="
// text with a preset state is loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AM_BrowserControls.h"
#include "AM_FileManager.h"
#include "AM_StandardControls.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_ITextControl.h"
#include "AM_View_PresetManager.h"
#include "AM_View_PresetSaver.h"
#include "AM_View_PresetSelector.h"
#include "EditorBench.h"
#include "LogCapture.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "TempDataFolder.h"
#include "TempFolder.h"

namespace preset_saver_test_cpp {
namespace {

// Pop-ups are recorded and answered with the queued choice (a command id; none: nothing
// chosen); the system clipboard is a text in memory.
class MenuViewMan : public AM_OffscreenViewMan {
 public:
  using AM_OffscreenViewMan::AM_OffscreenViewMan;
  bool showMenu() override {
    std::vector<AM_ViewMenuItem> items;
    for (std::int32_t i = 1; i <= menuItemCount(); ++i) items.push_back(*menuItem(i));
    shown.push_back(items);
    std::int32_t chosen = 0;
    if (!choices.empty()) {
      for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].value >= 0 && std::uint64_t(items[i].value) == choices.front())
          chosen = std::int32_t(i) + 1;
      choices.pop_front();
    }
    return closeMenu(chosen);
  }
  const AM_ViewMenuItem* shownItem(const std::string& text) const {
    for (const AM_ViewMenuItem& item : shown.back())
      if (item.text == text) return &item;
    return nullptr;
  }
  bool copyToClipboard(const char* text) override {
    clipboard = text ? text : "";
    return true;
  }
  bool pasteFromClipboard(std::string& out) override {
    out = clipboard;
    return true;
  }
  bool openSavePresetDialog(const char* module, const char* name, std::int32_t length) override {
    dialogs.push_back({module, name, length});
    return true;
  }
  struct Dialog {
    std::string module, name;
    std::int32_t length;
    bool operator==(const Dialog&) const = default;
  };
  std::vector<Dialog> dialogs;
  std::string clipboard;
  std::deque<std::uint64_t> choices;
  std::vector<std::vector<AM_ViewMenuItem>> shown;
};

// The engine's side: one state per list name, the states handed to it.
class StateInterface : public view_test::TestInterface {
 public:
  using TestInterface::TestInterface;
  std::string getStateInfo(const char* module) override { return states[module]; }
  void setStateInfo(const void* data, std::int32_t size, const char* module) override {
    const std::string bytes(static_cast<const char*>(data), std::size_t(size));
    handed.emplace_back(module, bytes);
    states[module] = bytes;
  }
  std::map<std::string, std::string> states;
  std::vector<std::pair<std::string, std::string>> handed;
};

constexpr std::uint64_t id(std::int32_t command) { return AM_View_PresetSaver::commandId(command); }

class PresetSaverTest : public ::testing::Test {
 protected:
  PresetSaverTest()
      : bench({.product = "Klemmbau",
               .module = "PCore",
               .registerTypes = &registerBrowserControlTypes,
               .build = [this](auto& p, std::int32_t core) {
                 file = p.addParameter(core, "PFile", "preset file", k_chunkText, 0, 256, 0);
                 format = p.addParameter(core, "PForm", "preset format", k_int, 0, 2, 1);
                 p.setValueNames(format, {"native", "qvp", "qvp extended"});
                 // A format list as another product's description could bind: the NKS code 3
                 // and the NKS names among the others.
                 wideFormat = p.addParameter(core, "PWide", "all formats", k_int, 0, 6, 1);
                 p.setValueNames(wideFormat, {"native", "qvp", "qvp extended", "nksf", "fxp",
                                              "nksfx", "vstpreset"});
                 for (const char* module : {"LFO 1", "LFO 2", "Osc1"}) {
                   const std::int32_t m = p.addModule(module);
                   names[module] = p.addParameter(m, "MPreset", module, k_chunkText, 0, 64, 0);
                 }
                 // Two tuning modules, one with its tuning table.
                 for (const char* module : {"Tuner", "Plain"}) {
                   const std::int32_t m = p.addModule(module);
                   p.addParameter(m, "MPreset", "Tuning", k_chunkText, 0, 64, 0);
                   if (std::string(module) == "Tuner")
                     table = p.addParameter(m, "MTunT", "tuning table", k_chunk, 0, 4096, 0);
                 }
               }}) {}

  AM_View_PresetSaver* saver(const std::string& name, const char* module = nullptr) {
    std::string text =
        "CONTROL type='PresetSaver' name='" + name + "' bounds='10 10 120 16' parent='root'\n";
    if (module)
      text += "PARAMETER control='" + name + "' port='MPreset' module='" + module +
              "' parameter='MPreset'\n";
    bench.parse(text);
    return dynamic_cast<AM_View_PresetSaver*>(bench.find(name.c_str()));
  }
  std::string parameterText(std::int32_t index) {
    return static_cast<const char*>(bench.viewInterface.getParameterValuePointer(index));
  }
  // A right click on the saver, choosing the entry with that id (0: none).
  void rightClick(AM_View_PresetSaver* s, std::uint64_t choose = 0) {
    if (choose) bench.viewMan->choices.push_back(choose);
    s->mouseDown({15, 15}, modifierBit(AM_Modifier::kContextClick));
  }

  std::int32_t file = -1, format = -1, table = -1, wideFormat = -1;
  std::map<std::string, std::int32_t> names;
  trx_test::EditorBench<MenuViewMan, StateInterface> bench;
};

TEST_F(PresetSaverTest, NamesGoToTheParameterCutAtCharactersAndShowNoneWhileEmpty) {
  AM_View_PresetSaver* s = saver("Osc", "Osc1");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->listName(), "Osc1");
  EXPECT_EQ(s->listKind(), 2);
  const std::string euro = "\xE2\x82\xAC";  // three bytes, one character
  const struct {
    std::string name, sent;
  } cases[] = {
      {std::string(100, 'a'), std::string(63, 'a')},
      {std::string(62, 'a') + euro, std::string(62, 'a')},  // a cut would split the character
      {std::string(60, 'a') + euro + "b", std::string(60, 'a') + euro},
      {"Bass", "Bass"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(s->setPresetName(c.name));
    EXPECT_EQ(parameterText(names["Osc1"]), c.sent);
    EXPECT_EQ(s->displayedName(), c.sent);
  }
  ASSERT_TRUE(s->setPresetName(""));
  EXPECT_EQ(s->displayedName(), "none");

  AM_View_PresetSaver* unbound = saver("Main");
  EXPECT_FALSE(unbound->setPresetName("Bass"));
  EXPECT_EQ(unbound->listKind(), 0);
}

TEST_F(PresetSaverTest, ACopyPastesOnSaversOfTheSameModuleTypeOnly) {
  AM_View_PresetSaver* lfo1 = saver("L1", "LFO 1");
  AM_View_PresetSaver* lfo2 = saver("L2", "LFO 2");
  AM_View_PresetSaver* osc = saver("O", "Osc1");
  bench.viewInterface.states = {{"LFO 1", "#AM=Klemmbau\nLFO:Rate=3\n"}, {"LFO 2", "other"}};
  lfo1->setPresetName("Wobble");

  rightClick(lfo1, id(AM_View_PresetSaver::kCopy));
  rightClick(lfo2);
  EXPECT_EQ(bench.viewMan->shownItem("Paste")->flags & AM_ViewMenuItem::kDisabled, 0u);
  rightClick(osc);
  EXPECT_NE(bench.viewMan->shownItem("Paste")->flags & AM_ViewMenuItem::kDisabled, 0u);

  // Pasting where it is not offered changes nothing.
  osc->paste(AM_View_PresetSaver::kPaste);
  EXPECT_TRUE(bench.viewInterface.handed.empty());
  rightClick(lfo2, id(AM_View_PresetSaver::kPaste));
  ASSERT_EQ(bench.viewInterface.handed.size(), 1u);
  EXPECT_EQ(bench.viewInterface.handed[0].first, "LFO 2");
  EXPECT_EQ(bench.viewInterface.handed[0].second, "#AM=Klemmbau\nLFO:Rate=3\n");
  EXPECT_EQ(parameterText(names["LFO 2"]), "Wobble");
  EXPECT_EQ(lfo2->shownName(), "Wobble");
}

TEST_F(PresetSaverTest, TheMainSaversFormatMenuSetsTheFormat) {
  AM_View_PresetSaver* s = saver("Main");
  rightClick(s, id(AM_View_PresetSaver::kFirstFormat + 2));
  EXPECT_EQ(bench.value(format), 2.0f);
  EXPECT_EQ(bench.viewInterface.getPresetFormat(), 2);

  rightClick(s, id(AM_View_PresetSaver::kFirstFormat + 1));
  const std::vector<AM_ViewMenuItem>& menu = bench.viewMan->shown.back();
  ASSERT_GE(menu.size(), 3u);
  const char* texts[] = {"native", "qvp", "qvp extended"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(menu[i].text, texts[i]);
    EXPECT_EQ(menu[i].value, (std::uint64_t(20 + i) << 16) | 5);
    EXPECT_EQ((menu[i].flags & AM_ViewMenuItem::kChecked) != 0, i == 2);
  }
  EXPECT_EQ(bench.value(format), 1.0f);
  EXPECT_EQ(bench.viewInterface.getPresetFormat(), 1);
  EXPECT_EQ(s->formatValue(), 1);
}

// The editor saves no NKS presets, whatever its format parameter lists: the menu leaves out the
// NKS code and the NKS names, and neither a forged menu command nor the parameter set elsewhere
// to the NKS code makes NKS the format a save would use.
TEST_F(PresetSaverTest, NoPathOffersOrTakesAnNksSave) {
  trx_test::LogCapture log;
  bench.parse(
      "CONTROL type='PresetSaver' name='Main' bounds='10 10 120 16' parent='root'\n"
      "PARAMETER control='Main' port='Format' module='PCore' parameter='PWide'\n");
  auto* s = dynamic_cast<AM_View_PresetSaver*>(bench.find("Main"));
  ASSERT_NE(s, nullptr);
  rightClick(s, id(AM_View_PresetSaver::kFirstFormat + 2));
  ASSERT_EQ(bench.viewInterface.getPresetFormat(), 2);

  rightClick(s);
  // The formats come first, up to the separator before the clipboard entries.
  std::vector<std::string> offered;
  for (const AM_ViewMenuItem& item : bench.viewMan->shown.back()) {
    if (item.isSeparator()) break;
    offered.push_back(item.text);
  }
  EXPECT_EQ(offered,
            (std::vector<std::string>{"native", "qvp", "qvp extended", "fxp", "vstpreset"}));

  const std::uint64_t nks = id(AM_View_PresetSaver::kFirstFormat + 3);
  const AM_ViewMenuItem forged{"nksf", 0, std::int32_t(nks), 0, 0};
  s->performEditMenuCommand({15, 15}, 0, 1, &forged);
  EXPECT_EQ(bench.value(wideFormat), 2.0f);
  EXPECT_EQ(bench.viewInterface.getPresetFormat(), 2);

  // The parameter set to the NKS code by the host or a preset: shown, not taken as the format.
  float three = 3.0f;
  s->setParameterValue(1, &three);
  EXPECT_EQ(s->formatValue(), 3);
  EXPECT_EQ(bench.viewInterface.getPresetFormat(), 2);
  EXPECT_TRUE(log.contains("preset format 3 not taken: the editor saves no NKS presets"));
}

TEST_F(PresetSaverTest, BoundToTheEnginesPresetNameTheMainSaverShowsItWithoutItsExtension) {
  bench.parse(
      "CONTROL type='PresetSaver' name='Main' bounds='10 10 120 16' parent='root'\n"
      "PARAMETER control='Main' port='MPreset' module='PCore' parameter='PFile'\n");
  auto* s = dynamic_cast<AM_View_PresetSaver*>(bench.find("Main"));
  ASSERT_NE(s, nullptr);
  // Still the main list's saver: no module list of the parameter's name, the format menu.
  EXPECT_EQ(s->listName(), "Presets");
  EXPECT_EQ(s->listKind(), 0);
  EXPECT_EQ(bench.viewInterface.findPresetList("preset file"), nullptr);
  rightClick(s, id(AM_View_PresetSaver::kFirstFormat + 2));
  EXPECT_EQ(bench.value(format), 2.0f);

  const ParameterInfo* record = bench.viewInterface.getParameterInfo(file, false);
  ASSERT_NE(record, nullptr);
  const struct {
    const char* text;   // what the engine holds
    const char* shown;  // what the saver draws
  } cases[] = {{"Acid Line.qvp", "Acid Line"},
               {"Lead.fxp", "Lead"},
               {"Pad.nksfx", "Pad"},
               {"Bell.nksf", "Bell"},
               {"V1.2 Lead", "V1.2 Lead"},
               {"Loud.QVP", "Loud.QVP"},
               {".qvp", ".qvp"},
               {"", "none"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bench.viewInterface.setStringParameter(record, c.text);
    EXPECT_EQ(s->shownValueText(), c.shown);
  }
  // The list writes the name with its extension itself; the saver leaves it alone.
  bench.viewInterface.setStringParameter(record, "Acid Line.qvp");
  EXPECT_FALSE(s->setPresetName("Other"));
  EXPECT_EQ(parameterText(file), "Acid Line.qvp");
}

// A tuning saver binds "Lockable" to its module's tuning table, written back with the control;
// a module without one leaves the port unbound.
TEST_F(PresetSaverTest, ATuningSaverBindsItsModulesTuningTable) {
  AM_View_PresetSaver* tuner = saver("T", "Tuner");
  AM_View_PresetSaver* plain = saver("P", "Plain");
  ASSERT_TRUE(tuner && plain);
  EXPECT_EQ(tuner->listKind(), 4);
  ASSERT_NE(tuner->getParamInfo(2), nullptr);
  EXPECT_EQ(tuner->getParamInfo(2)->ParamID, table);
  EXPECT_EQ(plain->getParamInfo(2), nullptr);
  std::string lines;
  tuner->writeSetupLines(&lines);
  EXPECT_NE(lines.find("PARAMETER control='T' port='Lockable' module='Tuner' parameter='MTunT'"),
            std::string::npos)
      << lines;
  // The tuning saver's menu offers no settings save.
  rightClick(tuner);
  EXPECT_EQ(bench.viewMan->shownItem("Save Tuning Settings"), nullptr);
}

// With a "TagPane" in the editor the format menu opens and closes it; tagging needs a ready
// library, which this editor has not.
TEST_F(PresetSaverTest, TheFormatMenuOpensAndClosesTheTagPane) {
  AM_View_PresetSaver* s = saver("Main");
  rightClick(s);
  EXPECT_EQ(bench.viewMan->shownItem("Tag this Patch"), nullptr) << "no tag pane, no entry";
  bench.parse("CONTROL type='Pane' name='TagPane' bounds='0 40 100 100' parent='root'\n");
  AM_ViewControl* pane = bench.find("TagPane");
  ASSERT_NE(pane, nullptr);
  rightClick(s, id(AM_View_PresetSaver::kCloseTags));
  EXPECT_EQ(bench.viewMan->shownItem("Tag this Patch"), nullptr);
  EXPECT_FALSE(pane->isVisible(false));
  rightClick(s);
  const AM_ViewMenuItem* tag = bench.viewMan->shownItem("Tag this Patch");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->value, id(AM_View_PresetSaver::kTagThisPatch));
  EXPECT_NE(tag->flags & AM_ViewMenuItem::kDisabled, 0u);
  EXPECT_EQ(bench.viewMan->shownItem("Close Tags"), nullptr);
}

TEST_F(PresetSaverTest, SettingsCopiedToTheSystemClipboardLoadBackByteIdentical) {
  AM_View_PresetSaver* s = saver("Main");
  const std::string state = "#AM=Klemmbau\r\nOsc1:Wave=3\n$$$$\x7F=+/Zm9v\xC3\xA9\n\n";
  bench.viewInterface.states["Klemmbau"] = state;
  bench.viewInterface.setStringParameter(bench.viewInterface.getParameterInfo(file, false),
                                         "Fat Bass.qvp");

  rightClick(s, id(AM_View_PresetSaver::kCopyToSystemClipboard));
  EXPECT_EQ(bench.viewMan->clipboard, "#pgm=Fat Bass\n" + state);
  bench.viewInterface.states["Klemmbau"] = "#AM=Klemmbau\nsomething else\n";
  rightClick(s, id(AM_View_PresetSaver::kLoadFromSystemClipboard));
  ASSERT_EQ(bench.viewInterface.handed.size(), 1u);
  EXPECT_EQ(bench.viewInterface.handed[0].first, "Klemmbau");
  EXPECT_EQ(bench.viewInterface.handed[0].second, state);

  // Raw bytes after a NUL would come back cut: such a state is not put on the clipboard.
  bench.viewInterface.states["Klemmbau"] = std::string("#AM=Klemmbau\n\0raw", 18);
  rightClick(s, id(AM_View_PresetSaver::kCopyToSystemClipboard));
  EXPECT_EQ(bench.viewMan->clipboard, "#pgm=Fat Bass\n" + state);
}

TEST_F(PresetSaverTest, ClipboardTextsWithoutAPresetStateChangeNothing) {
  AM_View_PresetSaver* s = saver("Main");
  const std::string refused[] = {
      "",
      "#AM=Klemmbau\nOsc1:Wave=3\n",              // a state without the header line
      "#pgm=Name",                                // a header and nothing more
      "#pgm=Name\n",                              // an empty state
      "#pgm=Name\nOsc1:Wave=3\n",                 // no product line
      "#pgm=Name\n" + std::string(1 << 20, 'x'),  // a megabyte of no preset
      "#PGM=Name\n#AM=Klemmbau\n",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text.substr(0, 40));
    bench.viewMan->clipboard = text;
    EXPECT_FALSE(s->loadStateFromSystemClipboard());
  }
  EXPECT_TRUE(bench.viewInterface.handed.empty());

  bench.viewMan->clipboard = "#pgm=Pad\r\n#AM=Klemmbau\nOsc1:Wave=3\n";
  EXPECT_TRUE(s->loadStateFromSystemClipboard());
  ASSERT_EQ(bench.viewInterface.handed.size(), 1u);
  EXPECT_EQ(bench.viewInterface.handed[0].second, "#AM=Klemmbau\nOsc1:Wave=3\n");
}

// A module list made by the real list factory in a temporary data folder, and dropped files.
class PresetSaverDropTest : public ::testing::Test {
 protected:
  PresetSaverDropTest()
      : bench({.product = "Trommelux",
               .module = "PCore",
               .registerTypes = &registerBrowserControlTypes,
               .build = [this](auto& p, std::int32_t) {
                 const std::int32_t m = p.addModule("LFO1");
                 name = p.addParameter(m, "MPreset", "LFO1", k_chunkText, 0, 64, 0);
                 p.setAliases(name, {"LFO1", "MPreset"});
               }}) {
    ModulePresetList::install(view_test::TestPresetLists::manager());
    bench.parse(
        "CONTROL type='PresetSaver' name='S' bounds='10 10 120 16' parent='root'\n"
        "PARAMETER control='S' port='MPreset' module='LFO1' parameter='MPreset'\n");
    saver = dynamic_cast<AM_View_PresetSaver*>(bench.find("S"));
  }
  ~PresetSaverDropTest() override { view_test::TestPresetLists::manager().setListFactory({}); }

  std::unique_ptr<AM_DragDrop::Session> session(std::vector<std::filesystem::path> files,
                                                const std::string& type) {
    auto s = std::make_unique<AM_DragDrop::Session>();
    auto item = std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles,
                                                     AM_Clipboard::kModulePreset);
    item->files = std::move(files);
    item->setUserData("ShortModuleType", type);
    s->items.push_back(std::move(item));
    s->recountItems();
    return s;
  }

  trx_test::TempDataFolder data;
  trx_test::TempFolder temp;
  std::int32_t name = -1;
  trx_test::EditorBench<MenuViewMan, StateInterface> bench;
  AM_View_PresetSaver* saver = nullptr;
};

TEST_F(PresetSaverDropTest, OneModulePresetOfTheTypeWithoutItsDigitIsLoaded) {
  ASSERT_NE(saver, nullptr);
  ASSERT_NE(saver->presetList(), nullptr);
  const std::filesystem::path slow = temp / "Slow Wobble.qvp", other = temp / "Other.qvp";
  std::ofstream(slow) << "#AM=Trommelux\n#cm=LFO\nRate=1\n";
  std::ofstream(other) << "#AM=Trommelux\n#cm=LFO\nRate=2\n";
  const struct {
    std::vector<std::filesystem::path> files;
    std::string type;
    std::int32_t kind;
  } cases[] = {
      {{slow}, "LFO", 1},
      {{slow}, "Osc", 0},         // another module's preset
      {{slow, other}, "LFO", 0},  // several files
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.size());
    const auto s = session(c.files, c.type);
    EXPECT_EQ(saver->dragOver(*s), c.kind);
    EXPECT_EQ(s->response.text, c.kind ? "Load LFO1 Preset %1" : "Not Allowed");
    EXPECT_EQ(saver->drop(*s) != nullptr, c.kind == 1);
  }
  ASSERT_EQ(bench.viewInterface.handed.size(), 1u);
  EXPECT_EQ(bench.viewInterface.handed[0].second, "#AM=Trommelux\n#cm=LFO\nRate=1\n");
  EXPECT_EQ(saver->shownName(), "Slow Wobble");
}

// The module saver's menu by its switches; "Save LFO1 Settings" opens the save dialog for the
// module's list with the list's proposal and the parameter's length.
TEST_F(PresetSaverDropTest, TheModuleMenuFollowsItsSwitchesAndSavesThroughTheDialog) {
  ASSERT_NE(saver, nullptr);
  const struct {
    const char* copyPaste;
    const char* save;
    std::vector<std::string> texts;
  } cases[] = {
      {"YES", "YES", {"Copy", "Paste", "Save LFO1 Settings", "Show in Explorer"}},
      {"NO", "YES", {"Save LFO1 Settings", "Show in Explorer"}},
      {"YES", "NO", {"Copy", "Paste", "Show in Explorer"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.copyPaste) + c.save);
    AM_View_Property::Property_string(*saver, "canCopyPaste", c.copyPaste);
    AM_View_Property::Property_string(*saver, "canSave", c.save);
    saver->mouseDown({15, 15}, modifierBit(AM_Modifier::kContextClick));
    std::vector<std::string> texts;
    for (const AM_ViewMenuItem& item : bench.viewMan->shown.back()) texts.push_back(item.text);
    EXPECT_EQ(texts, c.texts);
  }
  AM_View_Property::Property_string(*saver, "canSave", "YES");
  saver->setPresetName("Slow");
  bench.viewMan->choices.push_back(id(AM_View_PresetSaver::kSaveSettings));
  saver->mouseDown({15, 15}, modifierBit(AM_Modifier::kContextClick));
  const MenuViewMan::Dialog expected{"LFO1", "Slow", 64};
  EXPECT_EQ(bench.viewMan->dialogs, std::vector<MenuViewMan::Dialog>{expected});
}

// "Show in Explorer" goes to the desktop's file manager: the preset last loaded while its file is
// in the module's list, else the module's preset folder; with the folder gone, nothing.
TEST_F(PresetSaverDropTest, ShowInExplorerRevealsTheLoadedPresetOrTheModuleFolder) {
  ASSERT_NE(saver, nullptr);
  auto* list = dynamic_cast<ModulePresetList*>(saver->presetList());
  ASSERT_NE(list, nullptr);
  ASSERT_FALSE(list->domainFileFolders().empty());
  const std::filesystem::path folder = list->domainFileFolders().front()->fileSystemPath();
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Slow Wobble.qvp") << "#AM=Trommelux\n#cm=LFO\nRate=1\n";
  AM_Platform::FakeFileManager opener;
  AM_Platform::installFileManager(&opener);
  const auto show = [&] {
    bench.viewMan->choices.push_back(id(AM_View_PresetSaver::kShowInFolder));
    saver->mouseDown({15, 15}, modifierBit(AM_Modifier::kContextClick));
  };
  const struct {
    const char* loaded;
    bool removeFolder;
    std::vector<std::filesystem::path> shown;
  } steps[] = {
      {"", false, {folder}},
      {"Slow Wobble", false, {folder, folder / "Slow Wobble.qvp"}},
      {"Not There", false, {folder, folder / "Slow Wobble.qvp", folder}},
      {"Slow Wobble", true, {folder, folder / "Slow Wobble.qvp", folder}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.loaded);
    if (step.removeFolder) std::filesystem::remove_all(folder);
    saver->setPresetName(step.loaded);
    show();
    EXPECT_EQ(opener.shownItems(), step.shown);
  }
  EXPECT_TRUE(opener.shownFolders().empty());
  AM_Platform::installFileManager(nullptr);
}

// Savers of two modules beside the browser's folder tree, module selector, type label and pane:
// a click shows its module's presets and the pane, a second click on the same saver hides the
// pane, another saver's click switches the lists and keeps the pane; the selector hands the
// names of the presets it loads to the saver that attached it.
void registerBrowserAndLabels() {
  registerStandardControlTypes();
  registerBrowserControlTypes();
}

class SaverBrowserTest : public ::testing::Test {
 protected:
  SaverBrowserTest()
      : bench({.product = "Trommelux",
               .module = "PCore",
               .registerTypes = &registerBrowserAndLabels,
               .build = [](auto& p, std::int32_t) {
                 for (const char* module : {"LFO1", "Osc1"}) {
                   const std::int32_t m = p.addModule(module);
                   const std::int32_t n =
                       p.addParameter(m, "MPreset", module, k_chunkText, 0, 64, 0);
                   p.setAliases(n, {module, "MPreset"});
                 }
               }}) {
    ModulePresetList::install(view_test::TestPresetLists::manager());
    bench.parse(
        "CONTROL type='PresetManager' name='_PresetFolders' bounds='0 40 100 100' parent='root'\n"
        "CONTROL type='Label' name='_PresetType' bounds='0 30 100 10' parent='root'\n"
        "CONTROL type='Pane' name='Browser' bounds='100 40 200 100' parent='root'\n"
        "CONTROL type='PresetSelector' name='_ModulePresets' bounds='0 0 200 100' "
        "parent='Browser'\n"
        "CONTROL type='PresetSaver' name='L' bounds='0 0 50 16' parent='root'\n"
        "PARAMETER control='L' port='MPreset' module='LFO1' parameter='MPreset'\n"
        "PROPERTY control='L' name='clientpane' id='1' value='Browser'\n"
        "CONTROL type='PresetSaver' name='O' bounds='50 0 50 16' parent='root'\n"
        "PARAMETER control='O' port='MPreset' module='Osc1' parameter='MPreset'\n"
        "PROPERTY control='O' name='clientpane' id='1' value='Browser'\n");
    lfo = dynamic_cast<AM_View_PresetSaver*>(bench.find("L"));
    osc = dynamic_cast<AM_View_PresetSaver*>(bench.find("O"));
    folders = dynamic_cast<AM_View_PresetManager*>(bench.find("_PresetFolders"));
    selector = dynamic_cast<AM_View_PresetSelector*>(bench.find("_ModulePresets"));
    label = dynamic_cast<AM_View_ITextControl*>(bench.find("_PresetType"));
    pane = bench.find("Browser");
    pane->setVisible(false, AM_ViewControl::kAllLayers, false);
  }
  ~SaverBrowserTest() override { view_test::TestPresetLists::manager().setListFactory({}); }

  trx_test::TempDataFolder data;
  trx_test::EditorBench<MenuViewMan, StateInterface> bench;
  AM_View_PresetSaver *lfo = nullptr, *osc = nullptr;
  AM_View_PresetManager* folders = nullptr;
  AM_View_PresetSelector* selector = nullptr;
  AM_View_ITextControl* label = nullptr;
  AM_ViewControl* pane = nullptr;
};

TEST_F(SaverBrowserTest, AClickShowsTheModulesPresetsAndTogglesThePane) {
  ASSERT_TRUE(lfo && osc && folders && selector && label && pane)
      << !!lfo << !!osc << !!folders << !!selector << !!label << !!pane;
  const struct {
    AM_View_PresetSaver* clicked;
    const char* list;
    bool paneVisible;
  } clicks[] = {
      {lfo, "LFO1", true},   // opens
      {lfo, "LFO1", false},  // the same saver again: closes
      {lfo, "LFO1", true},
      {osc, "Osc1", true},  // another module: switches, stays open
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(std::string(c.clicked->getName()) + " " + std::to_string(c.paneVisible));
    EXPECT_TRUE(c.clicked->mouseDown({5, 5}, 0));
    EXPECT_EQ(folders->moduleName(), c.list);
    ASSERT_NE(selector->list(), nullptr);
    EXPECT_EQ(selector->list()->moduleName(), c.list);
    EXPECT_EQ(selector->attachedSaver(), c.clicked);
    EXPECT_STREQ(label->getControlText(), c.list);
    EXPECT_EQ(pane->isVisible(false), c.paneVisible);
    EXPECT_TRUE(bench.viewMan->shown.empty()) << "a left click opens no menu";
  }
  // Without the option the left click is the menu's.
  AM_View_Property::Property_string(*osc, "openBrowserOption", "NO");
  osc->mouseDown({55, 5}, 0);
  EXPECT_EQ(bench.viewMan->shown.size(), 1u);
  std::string lines;
  lfo->outputProperties(&lines);
  EXPECT_NE(lines.find("PROPERTY control='L' name='clientpane' id='1' value='Browser'"),
            std::string::npos)
      << lines;
}

}  // namespace
}  // namespace preset_saver_test_cpp
