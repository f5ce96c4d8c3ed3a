// The preset bar over a real preset library, pressed through the view manager: next and previous
// load the folder's presets (the engine's state is what loading the file gives), the name shows
// the edited mark from the first edit until the next load, the star marks and unmarks the
// current preset in the library, and the browser button shows and hides its pane.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../presets/LibraryTestSupport.h"
#include "AM_BrowserControls.h"
#include "AM_RootView.h"
#include "AM_View_PresetBar.h"
#include "AM_View_PresetSelector.h"
#include "BoxRecordingViewMan.h"
#include "EchoStateInterface.h"
#include "EditorBench.h"
#include "LibraryList.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"

namespace preset_bar_test_cpp {
namespace {

namespace fs = std::filesystem;
using Part = AM_View_PresetBar::Part;

void addBarParameters(view_test::TestProvider& p, std::int32_t m) {
  for (const char* name : {"PFile", "PFold", "DFold"})
    p.addParameter(m, name, name, k_chunkText, 0, 256, 0);
  p.addParameter(m, "Lvl", "Level", k_float, 0, 1, 0.5f);
}

// The engine's state is the text last loaded; the "Presets" list is the test's.
struct BarInterface : trx_test::EchoStateInterface {
  using trx_test::EchoStateInterface::EchoStateInterface;
  AM_ViewPresetList* findPresetList(const char* name) const override {
    if (presets && presets->presetListName() == name) return presets;
    return trx_test::EchoStateInterface::findPresetList(name);
  }
  // The engine's edited mark, as the format layers keep it in theirs.
  bool soundEdited() override { return edited; }
  void setSoundEdited(bool value) override { edited = value; }
  AM_ViewPresetList* presets = nullptr;
  bool edited = false;
};

// Local/Leads with the presets Alpha, Beta and Gamma (each with a state line of its own), a
// 400 x 24 bar at the top whose browser pane is "Browser", 200 x 200 below it.
class PresetBarTest : public trx_test::LibraryTest {
 protected:
  PresetBarTest() {
    for (const char* name : {"Alpha", "Beta", "Gamma"})
      std::ofstream(writePreset(leads() / (std::string(name) + ".qvp"), ""), std::ios::app)
          << "PCore:Name=" << name << "\n";
    setUpLibrary(true);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
    });
    list->showFolder(list->rootFolder()->findFolderByTreePath(L"\\Local\\Leads", false), 1);
    bench.viewInterface.presets = list.get();
    bench.parse(
        "CONTROL type='PresetBar' name='Bar' bounds='0 0 400 24' parent='root'\n"
        "CONTROL type='Pane' name='Browser' bounds='0 24 200 200' parent='root'\n"
        "CONTROL type='PresetSelector' name='Rows' bounds='0 0 200 200' parent='Browser'\n"
        "PROPERTY control='Bar' name='BrowserPane' id='0' value='Browser'\n");
    bar = dynamic_cast<AM_View_PresetBar*>(bench.find("Bar"));
    EXPECT_NE(bar, nullptr);
  }
  ~PresetBarTest() override {
    bench.viewInterface.presets = nullptr;
    list.reset();
  }
  fs::path leads() const { return local() / "Leads"; }
  // A press and release in the middle of the part, as the window hands them over.
  void press(Part part) {
    const AM_Rect r = bar->partRect(part);
    const AM_Point at{r.x + r.width / 2, r.y + r.height / 2};
    bench.viewMan->handleMouseDown(at, 0);
    bench.viewMan->handleMouseUp(at, 0);
  }
  // The state loading the file gives (the engine's state is put back; the file stays current).
  std::string stateOfFile(const char* name) {
    const std::string before = bench.viewInterface.state;
    EXPECT_TRUE(list->loadPresetFromPath((leads() / (std::string(name) + ".qvp")).string()));
    std::string loaded = bench.viewInterface.state;
    bench.viewInterface.state = before;
    return loaded;
  }
  // A knob turned in the editor: one parameter gesture.
  void editSound() {
    const ParameterInfo* level = bench.viewInterface.findParameter("PCore", "Lvl");
    ASSERT_NE(level, nullptr);
    bench.viewMan->pushParameterUndo(*level);
    bench.viewMan->commitUndo();
  }
  std::int64_t markOf(const char* name) {
    const auto id = library().presetIDForFile(leads() / (std::string(name) + ".qvp"));
    return id ? library().tagsInRange(*id).value_or(-1) : -2;
  }

  trx_test::EditorBench<trx_test::BoxRecordingViewMan, BarInterface> bench{
      {.product = "TrxBar",
       .module = "PCore",
       .registerTypes = registerBrowserControlTypes,
       .build = addBarParameters}};
  std::unique_ptr<ModulePresetList> list;
  AM_View_PresetBar* bar = nullptr;
};

TEST_F(PresetBarTest, NextAndPreviousLoadTheFolderAndTheEditedMarkLastsUntilTheNextLoad) {
  ASSERT_TRUE(bar);
  // No preset yet: the name hosts see for the unnamed sound.
  EXPECT_EQ(bar->shownName(), "initialize");
  const std::string beta = stateOfFile("Beta");
  ASSERT_NE(beta.find("PCore:Name=Beta"), std::string::npos) << beta;
  ASSERT_TRUE(list->loadPresetItem(list->items()[0]));
  EXPECT_EQ(bar->shownName(), "Alpha");
  EXPECT_FALSE(bar->edited());

  press(Part::kNext);
  EXPECT_EQ(list->currentPresetName(), "Beta");
  EXPECT_EQ(bench.viewInterface.state, beta);
  EXPECT_EQ(bar->shownName(), "Beta");

  editSound();
  EXPECT_EQ(bar->shownName(), std::string("Beta") + AM_View_PresetBar::kEditedMark);

  press(Part::kPrevious);
  EXPECT_EQ(list->currentPresetName(), "Alpha");
  EXPECT_EQ(bar->shownName(), "Alpha");
  press(Part::kNext);
  press(Part::kNext);
  EXPECT_EQ(list->currentPresetName(), "Gamma");
  // The same preset chosen again (the browser's choice of the current row) is a fresh load.
  editSound();
  ASSERT_TRUE(list->loadPresetItem(list->items()[2]));
  EXPECT_EQ(bar->shownName(), "Gamma");
  // A press on the name changes nothing.
  press(Part::kName);
  EXPECT_EQ(list->currentPresetName(), "Gamma");
}

TEST_F(PresetBarTest, TheEnginesMarkOfARestoredProjectOrAnEarlierEditorShows) {
  // The engine keeps the mark: an edit in this editor sets it, a load of the list clears it, a
  // restored project's preset that becomes current (not a load of the list) keeps what the
  // engine restored, and the bar of an editor opened later shows it from the start.
  ASSERT_TRUE(bar);
  ASSERT_TRUE(list->loadPresetItem(list->items()[0]));
  editSound();
  EXPECT_TRUE(bench.viewInterface.edited);
  press(Part::kNext);
  EXPECT_FALSE(bench.viewInterface.edited);
  EXPECT_EQ(bar->shownName(), "Beta");

  // The host restores a project of an edited "Gamma": the state names the preset and the
  // engine has the mark; the list takes the name on its own.
  bench.viewInterface.edited = true;
  list->setCurrentPreset("Gamma", "qvp", -1);
  bar->timer();
  EXPECT_EQ(bar->shownName(), std::string("Gamma") + AM_View_PresetBar::kEditedMark);
  bench.parse("CONTROL type='PresetBar' name='Later' bounds='0 300 400 24' parent='root'\n");
  auto* later = dynamic_cast<AM_View_PresetBar*>(bench.find("Later"));
  ASSERT_NE(later, nullptr);
  later->timer();
  EXPECT_EQ(later->shownName(), std::string("Gamma") + AM_View_PresetBar::kEditedMark);

  // A project of the unedited sound: no mark.
  bench.viewInterface.edited = false;
  bar->timer();
  EXPECT_EQ(bar->shownName(), "Gamma");
}

TEST_F(PresetBarTest, TheStarMarksAndUnmarksTheCurrentPresetInTheLibrary) {
  ASSERT_TRUE(bar);
  // No current preset of the folder: nothing to mark.
  press(Part::kFavourite);
  EXPECT_EQ(markOf("Alpha"), -1);
  ASSERT_TRUE(list->loadPresetItem(list->items()[1]));
  EXPECT_FALSE(bar->favourite());
  press(Part::kFavourite);
  EXPECT_EQ(markOf("Beta"), 1);
  EXPECT_TRUE(bar->favourite());
  EXPECT_EQ(markOf("Alpha"), -1);
  press(Part::kFavourite);
  EXPECT_EQ(markOf("Beta"), -1);
  EXPECT_FALSE(bar->favourite());
}

TEST_F(PresetBarTest, TheBrowserButtonShowsAndHidesItsPaneAndTheSetupKeepsIt) {
  ASSERT_TRUE(bar);
  AM_ViewControl* pane = bench.find("Browser");
  ASSERT_NE(pane, nullptr);
  // The setup's browser starts closed.
  EXPECT_FALSE(pane->isVisible(false));
  press(Part::kBrowser);
  EXPECT_TRUE(pane->isVisible(false));
  EXPECT_TRUE(bar->browserShown());
  // Its preset rows show the main list, the one the bar steps through.
  auto* rows = dynamic_cast<AM_View_PresetSelector*>(bench.find("Rows"));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->list(), list.get());
  press(Part::kBrowser);
  EXPECT_FALSE(pane->isVisible(false));
  std::string written;
  bar->outputProperties(&written);
  EXPECT_NE(written.find("PROPERTY control='Bar' name='BrowserPane' id='0' value='Browser'"),
            std::string::npos)
      << written;
}

TEST_F(PresetBarTest, WithoutAListOrPaneTheBarShowsNothingAndStepsNothing) {
  ASSERT_TRUE(bar);
  bench.viewInterface.presets = nullptr;
  const std::string before = bench.viewInterface.state;
  for (Part part : {Part::kPrevious, Part::kNext, Part::kFavourite}) press(part);
  EXPECT_EQ(bench.viewInterface.state, before);
  EXPECT_EQ(bar->shownName(), "");
  bench.parse("CONTROL type='PresetBar' name='Lonely' bounds='0 300 400 24' parent='root'\n");
  auto* lonely = dynamic_cast<AM_View_PresetBar*>(bench.find("Lonely"));
  ASSERT_NE(lonely, nullptr);
  EXPECT_FALSE(lonely->showBrowser(true));
  std::string written;
  lonely->outputProperties(&written);
  EXPECT_EQ(written.find("BrowserPane"), std::string::npos) << written;
}

}  // namespace
}  // namespace preset_bar_test_cpp
