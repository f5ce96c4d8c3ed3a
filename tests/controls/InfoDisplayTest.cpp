// The information line: the init state handed to the engine (with a hostile author name) as one
// undo step, its two button actions, which info reports it shows and for how long, the large and
// small value texts, and a job's progress that lingers six seconds.
#include <gtest/gtest.h>

#include "AM_ArchiveProgress.h"
#include "AM_Parser.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewPresetList.h"
#include "AM_View_InfoDisplay.h"
#include "DisplayControlsTestSupport.h"
#include "PresetMetaData.h"

namespace info_display_test_cpp {
namespace {

namespace {

// The browser's list "Presets" as far as the information line uses it.
struct FakePresetList : AM_ViewPresetList {
  FakePresetList() : AM_ViewPresetList("Presets", kKindMain) {}
  std::int32_t selectNextPreset() override { return -1; }
  std::int32_t selectPreviousPreset() override { return -1; }
  void refreshPresetList(bool) override {}
  void appendPresetBrowserPreferences(std::vector<const AM_ViewPreferenceDescription*>&) override {}
  std::vector<FolderPreset> currentFolderPresets() const override { return presets; }
  std::int32_t currentPresetIndex() const override { return current; }
  bool loadPresetFromPath(const std::string& path) override {
    loaded.push_back(path);
    return true;
  }
  std::vector<FolderPreset> presets;
  std::int32_t current = -1;
  std::vector<std::string> loaded;
};

// The editor of the view tests with an interface that records the states handed to the engine.
struct StateInterface : view_test::TestInterface {
  using TestInterface::TestInterface;
  AM_ViewPresetList* findPresetList(const char* name) const override {
    return list && name && std::string(name) == "Presets" ? list : nullptr;
  }
  FakePresetList* list = nullptr;
  void setStateInfo(const void* data, std::int32_t size, const char* module) override {
    states.emplace_back(static_cast<const char*>(data), std::size_t(size));
    modules.emplace_back(module ? module : "");
  }
  std::vector<std::string> states, modules;
};

struct InfoParameters {
  view_test::TestInterCom interCom;
  std::int32_t file = -1, folder = -1;
};

// The bench of 1200 x 600 whose view manager knows the stand-in types (the standard ones are
// registered after its vocabulary), with the preset file and folder texts and the InterCom ring.
struct InfoEditor
    : InfoParameters,
      trx_test::EditorBench<AM_OffscreenViewMan, StateInterface, display_test::RecordingContext> {
  InfoEditor()
      : EditorBench(
            {.width = 1200,
             .height = 600,
             .module = "PCore",
             .build =
                 [this](view_test::TestProvider& p, std::int32_t core) {
                   file = p.addParameter(core, "PFile", "preset file", k_chunkText, 0, 256, 0);
                   folder = p.addParameter(core, "PFold", "preset folder", k_chunkText, 0, 256, 0);
                   interCom.addTo(p);
                 },
             .attach = false}) {
    viewInterface.interCom = &interCom;
    registerStandardControlTypes();
  }
  AM_View_InfoDisplay* add(const AM_Rect& bounds = {10, 10, 300, 30}) {
    auto* info = new AM_View_InfoDisplay(viewMan.get(), bounds);
    viewMan->getRootView()->addChild(info, AM_ViewControl::kAllLayers, false);
    info->setVisible(true, AM_ViewControl::kAllLayers, false);
    info->setFlags(0);
    return info;
  }
  std::string chunk(std::int32_t id) { return static_cast<const char*>(provider.valuePointer(id)); }
};

TEST(InfoDisplay, InitStateIsHandedToTheEngineAsOneUndoStep) {
  EXPECT_EQ(AM_View_InfoDisplay::initStateText(""), "\n#cm=main\nCcOp=100.00\n \n");
  EXPECT_EQ(AM_View_InfoDisplay::initStateText(nullptr), "\n#cm=main\nCcOp=100.00\n \n");
  InfoEditor e;
  AM_View_InfoDisplay* info = e.add();
  e.viewMan->setAuthor("O'Neil */\nX=1\n<?");
  e.viewInterface.state = "\nBefore=1\n";  // what the engine holds before
  const std::int32_t undoBefore = e.viewMan->undoHistoryLength();
  // Through the button action a button's "buttonAction" names.
  std::vector<View_ButtonAction*> actions;
  info->collectActions(actions);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0]->id(), "InfoDisplay:init plugin state");
  EXPECT_EQ(actions[1]->id(), "InfoDisplay:init plugin state confirm");
  actions[0]->perform(nullptr);
  ASSERT_EQ(e.viewInterface.states.size(), 1u);
  EXPECT_EQ(e.viewInterface.modules[0], "Presets");
  const std::string& state = e.viewInterface.states[0];
  ASSERT_FALSE(state.empty());
  EXPECT_EQ(state.back(), '\0');  // the length counts the terminator
  const std::string text = state.substr(0, state.size() - 1);
  // The name cannot end the quote or the comment, nor start a line of its own.
  PresetMetaData meta;
  AM_Parser::MetaDelegate delegate(&meta);
  ASSERT_TRUE(AM_Parser::parseMetaComment(std::string_view(text).substr(1), delegate));
  EXPECT_EQ(meta.author.find('\n'), std::string::npos);
  EXPECT_NE(meta.author.find("Neil"), std::string::npos);
  const std::string afterComment = text.substr(text.find("\n*/\n") + 4);
  EXPECT_EQ(afterComment, "#cm=main\nCcOp=100.00\n \n");
  EXPECT_EQ(text.find("*/"), text.rfind("*/"));  // one end of the comment
  EXPECT_EQ(text.find("<?"), std::string::npos);
  EXPECT_EQ(e.chunk(e.file), "....qvp");
  EXPECT_EQ(e.chunk(e.folder), "/");
  ASSERT_FALSE(e.interCom.sent.empty());
  EXPECT_EQ(e.interCom.sent.back().rfind("\\@AudioMan\\#SET_PLUGIN_INIT_STATE\\+", 0), 0u)
      << e.interCom.sent.back();
  EXPECT_EQ(e.viewMan->undoHistoryLength(), undoBefore + 1);
  // Undo hands the earlier state back.
  ASSERT_TRUE(e.viewMan->undo());
  ASSERT_EQ(e.viewInterface.states.size(), 2u);
  EXPECT_NE(e.viewInterface.states[1].find("Before=1"), std::string::npos);
  e.viewInterface.states.pop_back();
  // The confirming action only queues the box; its "OK" loads, its "No" does not.
  actions[1]->perform(nullptr);
  EXPECT_EQ(e.viewInterface.states.size(), 1u);
  AM_View_InitPlugiStateMessageBox box(e.viewMan.get(), info);
  EXPECT_EQ(box.getHeadline(), "Load Init Preset?");
  EXPECT_EQ(box.getMessage(), "Beware, current setting will be lost!");
  box.onDisagreeButtonClicked();
  EXPECT_EQ(e.viewInterface.states.size(), 1u);
  box.onConfirmButtonClicked();
  EXPECT_EQ(e.viewInterface.states.size(), 2u);
  EXPECT_TRUE(box.isDone());
}

TEST(InfoDisplay, InfoReportsAfterAPresetChangeAndByTheMask) {
  InfoEditor e;
  AM_View_InfoDisplay* info = e.add();
  char name[] = "Fat Bass";
  info->receive(e.viewMan.get(), 63, 0, name);
  EXPECT_EQ(info->presetName(), "Fat Bass");
  struct Step {
    std::int32_t ticksBefore;
    std::int32_t record;
    std::uint32_t mask;
    bool shown;
  };
  const Step steps[] = {
      {0, 0, 0xFFFF, false},  // within 10 ticks of the preset: parameter info ignored
      {0, 1, 0xFFFF, true},   // edit info always
      {10, 0, 0xFFFF, true},  // after the start-up delay
      {0, 0, 0xFFFE, false},  // "parameter info" off
      {0, 1, 0xFFFD, false},  // "edit info" off
  };
  for (const Step& s : steps) {
    for (std::int32_t k = 0; k < s.ticksBefore; ++k) info->timer();
    info->setInfoMask(s.mask);
    // Let the line return to idle first.
    while (info->hoverCountdown() > 0) info->timer();
    e.viewMan->setStateRecordFlag(s.record, 1);  // reaches the line through the listener chain
    EXPECT_EQ(info->mode() == AM_View_InfoDisplay::Mode::kHover, s.shown) << s.record << s.mask;
    if (s.shown) {
      EXPECT_EQ(info->shownRecord(), s.record);
    }
  }
  // 100 ticks later the line is idle again.
  info->setInfoMask(0xFFFF);
  e.viewMan->setStateRecordFlag(1, 1);
  for (std::int32_t k = 0; k < 99; ++k) info->timer();
  EXPECT_EQ(info->mode(), AM_View_InfoDisplay::Mode::kHover);
  info->timer();
  EXPECT_EQ(info->mode(), AM_View_InfoDisplay::Mode::kIdle);
}

TEST(InfoDisplay, ShortValuesAreDrawnLargeLongOnesOnTheBottomLine) {
  InfoEditor e;
  AM_View_InfoDisplay* info = e.add({0, 0, 300, 40});
  for (std::int32_t k = 0; k < 10; ++k) info->timer();
  struct Case {
    const char* value;
    float lineY;  // of the value's rectangle
    std::int32_t alignment;
  };
  const Case cases[] = {{"1234567890123", -0.1f * 40, 2}, {"12345678901234", 0.5f * 40, 2}};
  for (const Case& c : cases) {
    AM_InfoRecord* record = e.viewMan->getStateRecord(0);
    AM_STD::copyTextToField(record->tag, sizeof record->tag, "Cutoff");
    AM_STD::copyTextToField(record->text, sizeof record->text, c.value);
    e.viewMan->setStateRecordFlag(0, 1);
    e.screen.reset();
    info->draw(&e.screen);
    bool found = false;
    for (const display_test::DrawnText& t : e.screen.texts)
      if (t.text == c.value) {
        found = true;
        EXPECT_EQ(t.rect.y, c.lineY) << c.value;
        EXPECT_EQ(t.alignment, c.alignment);
      }
    EXPECT_TRUE(found) << c.value;
  }
  // A preset named "initialize" shows the version and host texts.
  char initialize[] = "initialize";
  info->receive(e.viewMan.get(), 63, 0, initialize);
  info->setHostText(std::string("Host \xff\xfe") + std::string(400, 'h'));
  EXPECT_LE(info->hostText().size(), 255u);
  e.screen.reset();
  info->draw(&e.screen);
  ASSERT_EQ(e.screen.texts.size(), 2u);
  EXPECT_EQ(e.screen.texts[0].text, info->versionText());
  EXPECT_EQ(e.screen.texts[1].text, info->hostText());
}

TEST(InfoDisplay, FinishedJobLingersSixSecondsOfTheClock) {
  InfoEditor e;
  AM_View_InfoDisplay* info = e.add();
  double now = 1000;
  info->setClock([&] { return now; });
  auto job = std::make_shared<AM_FileArchive::SharedProgress>();
  std::shared_ptr<AM_FileArchive::Progress> handed = job;
  info->receive(e.viewMan.get(), 62, 0, &handed);
  job->addMessage("Installing Bass Set");
  job->setTotal(3);
  job->setCurrent(2);
  job->setFraction(41.6f);
  info->timer();
  EXPECT_EQ(info->mode(), AM_View_InfoDisplay::Mode::kJob);
  e.screen.reset();
  info->draw(&e.screen);
  ASSERT_GE(e.screen.texts.size(), 2u);
  EXPECT_EQ(e.screen.texts[0].text, "2/3:Installing Bass Set");
  EXPECT_EQ(e.screen.texts[1].text, " 42%");
  job->setDone();
  info->timer();  // done noted at 1000
  now = 6999;
  info->timer();
  EXPECT_TRUE(info->hasJob());
  now = 7000;
  info->timer();
  EXPECT_FALSE(info->hasJob());
  EXPECT_EQ(info->mode(), AM_View_InfoDisplay::Mode::kIdle);
}

TEST(InfoDisplay, ClickMenuLoadsAPresetOfTheCurrentFolder) {
  InfoEditor e;
  FakePresetList list;
  list.presets = {{"Bass", "/p/Bass.qvp"}, {"Lead", "/p/Lead.qvp"}, {"Pad", "/p/Pad.qvp"}};
  list.current = 1;
  e.viewInterface.list = &list;
  AM_View_InfoDisplay* info = e.add();
  const auto item = [&](const std::string& text) {
    for (std::int32_t i = 1; i <= e.viewMan->menuItemCount(); ++i)
      if (e.viewMan->menuItem(i)->text == text) return i;
    return 0;
  };
  EXPECT_TRUE(info->mouseDown({20, 20}, 0));
  ASSERT_NE(item("Pad"), 0);
  ASSERT_NE(item("init"), 0);
  EXPECT_TRUE(e.viewMan->menuItem(item("Lead"))->flags & AM_ViewMenuItem::kChecked);
  EXPECT_FALSE(e.viewMan->menuItem(item("Pad"))->flags & AM_ViewMenuItem::kChecked);
  e.viewMan->closeMenu(item("Pad"));
  EXPECT_EQ(list.loaded, std::vector<std::string>{"/p/Pad.qvp"});
  // An item whose position is not one of this menu's paths loads nothing.
  info->mouseDown({20, 20}, 0);
  AM_ViewMenuItem forged = *e.viewMan->menuItem(item("Bass"));
  e.viewMan->closeMenu(0);  // closed without a choice: the paths go
  forged.dataA = 0;
  info->performEditMenuCommand({20, 20}, 0, 1, &forged);
  info->mouseDown({20, 20}, 0);  // three paths listed
  forged.dataA = 7;
  info->performEditMenuCommand({20, 20}, 0, 1, &forged);
  e.viewMan->closeMenu(0);
  EXPECT_EQ(list.loaded.size(), 1u);
  // With the context modifier the presets are not offered.
  info->mouseDown({20, 20}, 2);
  EXPECT_EQ(item("Pad"), 0);
  EXPECT_NE(item("init"), 0);
  e.viewMan->closeMenu(item("init"));
  EXPECT_EQ(e.viewInterface.states.size(), 1u);
}

TEST(InfoDisplay, DescriptionLines) {
  InfoEditor e;
  AM_View_InfoDisplay* info = e.add();
  const std::string name = info->getName();
  std::string text = "PROPERTY control='" + name +
                     "' name='infodisplaytype' id='0' value='FFF1'\n" + "PROPERTY control='" +
                     name + "' name='channel' id='0' value='whatever'\n";
  e.viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
  EXPECT_EQ(info->infoMask(), 0xFFF1u);
  std::string out;
  info->outputProperties(&out);
  EXPECT_NE(out.find("name='infodisplaytype' id='0' value='FFF1'"), std::string::npos) << out;
  EXPECT_NE(out.find("name='channel' id='0' value='YES'"), std::string::npos);
}

}  // namespace

}  // namespace
}  // namespace info_display_test_cpp
