// The view manager's services: the path table, the list of skins, preference subscriptions of
// controls, and ports moved to another module.
#include <gtest/gtest.h>

#include "AM_PreferencesView.h"
#include "EditorBench.h"
#include "LogCapture.h"
#include "TempDataFolder.h"
#include "TempFolder.h"

namespace view_man_test_cpp {
namespace {

using view_test::Editor;

namespace {

// A control that keeps settings under its own name, its type name and "All".
class SettingsControl : public view_test::StandInControl {
 public:
  // "Knob" becomes the type name, so it is also the section under which the kScopeTypeName key is
  // stored.
  SettingsControl(AM_ViewMan* v, const AM_Rect& r) : StandInControl(v, r, "Knob", nullptr) {}
  void getPreferenceDescriptions(std::vector<const AM_ViewPreferenceDescription*>& out) override {
    for (const AM_ViewPreferenceDescription& d : kKeys) out.push_back(&d);
  }
  // Turning down "quiet" only keeps the control from being subscribed to it; its default is still
  // stored, as the test below checks.
  bool wantsPreference(const char* key) override { return std::strcmp(key, "quiet") != 0; }
  void preferenceChanged(const char* key, const char* value) override {
    changes.push_back(std::string(key) + "=" + value);
  }
  // The descriptions are handed out as pointers, so they have static storage and stay valid after
  // the call that collects them and after the control is deleted.
  static inline const AM_ViewPreferenceDescription kKeys[] = {
      {"", "own", "1", 0, 1, AM_ViewPreferenceDescription::kScopeControlName},
      {"", "typed", "2", 0, 1, AM_ViewPreferenceDescription::kScopeTypeName},
      {"", "shared", "3", 0, 1, AM_ViewPreferenceDescription::kScopeAll},
      {"", "quiet", "4", 0, 1, AM_ViewPreferenceDescription::kScopeControlName}};
  std::vector<std::string> changes;
};

// A result of 0 means either a record without listeners or no record at all, so it doesn't prove
// that the preference exists.
std::size_t listenersOf(AM_ViewMan& viewMan, const char* section, const char* key) {
  const PreferenceRecord* record =
      viewMan.getPreferencesView()->getSetupPreferences(section, key, 0);
  return record ? record->listeners.size() : 0;
}

}  // namespace

TEST(ViewMan, PathTableAndUserFolders) {
  trx_test::TempFolder folder;
  trx_test::LogCapture log;
  Editor e;
  AM_ViewMan& v = *e.viewMan;
  // An undefined kind yields an empty path and openFile returns null, logging the number of the
  // kind, here 9.
  EXPECT_FALSE(v.getPath(AM_ViewMan::kPathInject));
  EXPECT_EQ(v.openFile(AM_ViewMan::kPathInject, false), nullptr);
  EXPECT_TRUE(log.contains("ERROR(AM_ViewMan::openFile): path(9) not defined."));
  v.setPath(AM_ViewMan::kPathInject, folder / "inject.txt");
  // With true the missing file is created, which the exists check below relies on.
  std::FILE* file = v.openFile(AM_ViewMan::kPathInject, true);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(std::filesystem::exists(folder / "inject.txt"));
  v.clearPath(AM_ViewMan::kPathInject);
  EXPECT_FALSE(v.getPath(AM_ViewMan::kPathInject));
  // Success does two things: the folder is made on disk and its path is stored under kind 2.
  EXPECT_TRUE(v.ensureUserFolder(folder.root(), "Themes", 2));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Themes"));
  EXPECT_EQ(*v.getPath(2), folder / "Themes");
  // A folder that cannot be made clears the kind.
  trx_test::writeFile(folder / "plain", "x");
  // "plain" is a regular file, so no folder can be made beneath it. Kind 2 still held the Themes
  // path from the call above, so the empty path afterwards shows that the failure cleared it.
  EXPECT_FALSE(v.ensureUserFolder(folder / "plain", "Sub", 2));
  EXPECT_FALSE(v.getPath(2));
  EXPECT_STREQ(v.getPathName(9), "no path");
  EXPECT_STREQ(v.getPathName(8), "Stacks");
  EXPECT_EQ(v.getPathNameIndex("Panes"), 3);
  // Both separators count, even mixed in one path; the name starts after the last of either.
  EXPECT_STREQ(v.fileNameOfPath("C:\\skins/dark\\Trommelux.txt"), "Trommelux.txt");
  EXPECT_STREQ(v.fileNameOfPath("plain.txt"), "plain.txt");
}

TEST(ViewMan, AlternativesAreListedOncePerPath) {
  trx_test::TempFolder folder;
  trx_test::writeFile(folder / "Scripts" / "dark.txt",
                      "ALTERNATIVE filename='dark.txt' name='Dark'\n");
  Editor e;
  AM_ViewMan& v = *e.viewMan;
  v.setPath(AM_ViewMan::kPathScripts, folder / "Scripts");
  // These three lines add one entry. "Again" repeats the path of "Dark" and is dropped despite its
  // different name; light.txt, which gives no name and was never written to the folder, isn't
  // listed either.
  e.parse(
      "ALTERNATIVE filename='dark.txt' name='Dark'\nALTERNATIVE filename='dark.txt' "
      "name='Again'\nALTERNATIVE filename='light.txt'\n");
  // This file isn't on disk, yet the entry is added; together with "Dark" that makes the count of
  // 2.
  v.addAlternative(folder / "Themes" / "Blue" / "Scripts" / "Trommelux.txt", "Blue", 1, 0);
  ASSERT_EQ(v.alternativeCount(), 2);
  EXPECT_EQ(v.findAlternative("Dark")->skinVariant, 0);
  EXPECT_EQ(v.findAlternative("Again"), nullptr);
  EXPECT_EQ(v.getAlternative(1)->name, "Blue");
  EXPECT_EQ(v.getAlternative(2), nullptr);
  // The current setup decides which alternative is shown: a setup line by its file name, a user
  // theme by its whole path.
  v.loadSetup(folder / "Scripts" / "dark.txt", 0, nullptr);
  EXPECT_EQ(v.findAlternativeByFile(), v.findAlternative("Dark"));
  EXPECT_EQ(v.getCurrentSetupPath(), folder / "Scripts" / "dark.txt");
}

TEST(ViewMan, ControlsSubscribeToPreferencesAndLeaveThemWhenTheyGo) {
  trx_test::TempDataFolder data;
  Editor e(1200, 600, "Trommelux");
  e.viewMan->joinInstanceRecord();
  const AM_Rect bounds{0, 0, 10, 10};
  auto* control = new SettingsControl(e.viewMan.get(), bounds);
  // The name has to be set before registering, because "own" and "quiet" are stored in a section
  // called after it.
  control->setName("S1");
  e.rootView()->addChild(control, AM_ViewControl::kAllLayers, false);
  std::vector<const AM_ViewPreferenceDescription*> registered;
  e.viewMan->getRoot()->registerPreferenceListeners(true, registered);
  // All four descriptions are collected, "quiet" included, although only three of them lead to a
  // subscription.
  EXPECT_EQ(registered.size(), 4u);
  // Defaults stored under the control's name, its type name and "All".
  EXPECT_STREQ(e.viewMan->getPreference("S1", "own", 0), "1");
  EXPECT_STREQ(e.viewMan->getPreference("Knob", "typed", 0), "2");
  EXPECT_STREQ(e.viewMan->getPreference("All", "shared", 0), "3");
  EXPECT_STREQ(e.viewMan->getPreference("S1", "quiet", 0), "4");
  EXPECT_EQ(listenersOf(*e.viewMan, "S1", "own"), 1u);
  EXPECT_EQ(listenersOf(*e.viewMan, "S1", "quiet"), 0u);
  e.viewMan->setPreference("All", "shared", "9", 0, 1, false);
  // The single entry also shows that registering and storing the defaults didn't call
  // preferenceChanged.
  EXPECT_EQ(control->changes, std::vector<std::string>{"shared=9"});
  // Unregistering leaves the "All" key to the control's own end.
  e.viewMan->getRoot()->unregisterPreferenceListeners(true);
  EXPECT_EQ(listenersOf(*e.viewMan, "S1", "own"), 0u);
  EXPECT_EQ(listenersOf(*e.viewMan, "Knob", "typed"), 0u);
  EXPECT_EQ(listenersOf(*e.viewMan, "All", "shared"), 1u);
  control->unlinkFromTree();
  delete control;
  // A listener left in the record would point to the deleted control, and the next setPreference
  // would call through it.
  EXPECT_EQ(listenersOf(*e.viewMan, "All", "shared"), 0u);
  e.viewMan->setPreference("All", "shared", "10", 0, 1, false);  // nobody left to call
}

TEST(ViewMan, PortsMoveToTheSameParameterOfAnotherModule) {
  Editor e;
  const std::int32_t osc1 = e.provider.addModule("Osc1");
  const std::int32_t osc2 = e.provider.addModule("Osc2");
  // Both parameters share the short name "Pit", by which the port finds its new one; the long
  // names differ so the test can tell them apart.
  e.provider.addParameter(osc1, "Pit", "Pitch 1", k_float, 0, 1, 0);
  e.provider.addParameter(osc2, "Pit", "Pitch 2", k_float, 0, 1, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  e.parse(
      "CONTROL type='Pane' name='Strip' parent='root'\n"
      "CONTROL type='Knob' name='P' parent='Strip'\n"
      "PARAMETER control='P' port='Value' module='Osc1' parameter='Pit'\n");
  // The call goes to the pane while the bound port belongs to its child, so reassigning has to
  // reach down the subtree.
  e.find("Strip")->reassignPorts(osc2, false);
  EXPECT_STREQ(e.find("P")->getParamInfo(0)->longName, "Pitch 2");
  // Parameter 0 is the first one added, "Pitch 1"; its registration must be released when the port
  // moves.
  EXPECT_FALSE(e.viewInterface.isParameterConnected(0));
}

TEST(ViewMan, SurfacesAndOpaqueRaisedPanes) {
  Editor e;
  e.parse(
      "CONTROL type='Pane' name='Raised' bounds='10 10 100 100' parent='root'\n"
      "PROPERTY control='Raised' name='colours' id='0' value='black'\n"
      "PROPERTY control='Raised' name='Z Layer' id='0' value='2'\n"
      "CONTROL type='Surface' name='S' bounds='5 5 10 10' parent='Raised'\n"
      "PROPERTY control='S' name='compositing' id='0' value='live drawing'\n");
  auto* pane = e.find("Raised");
  AM_ViewControl* surface = e.find("S");
  EXPECT_EQ(pane->getPriority(), 2);
  // The pane spans 10 to 110 both ways. A rect from 20 to 30 lies inside; one from 5 to 15
  // overlaps but sticks out at the top left, so it isn't covered.
  EXPECT_TRUE(pane->coversRect({20, 20, 10, 10}));
  EXPECT_FALSE(pane->coversRect({5, 5, 10, 10}));
  pane->setColour(e.viewMan->findColour("trans black"), 0);
  // The same rect as before, now refused: lying inside the bounds isn't enough, the pane's colour
  // must also hide what is beneath.
  EXPECT_FALSE(pane->coversRect({20, 20, 10, 10}));
  // A surface draws over its whole pane.
  EXPECT_EQ(surface->getDrawBounds().width, 100.0f);
  EXPECT_EQ(dynamic_cast<AM_View_Surface*>(surface)->compositing(), 2);
  EXPECT_TRUE(surface->getClassMask() & 0x4000u);
}

TEST(ViewMan, ANewRootViewLeavesNoPointersIntoTheOldOne) {
  Editor e;
  e.parse("CONTROL type='Knob' name='Inside' parent='root'\n");
  // A control beside the root view, as the design tools are, follows a control inside it.
  const AM_Rect bounds{0, 0, 10, 10};
  AM_ViewControl* tool = e.viewMan->createControl("Knob", &bounds);
  tool->setName("Tool");
  // As a sibling of the root view the tool survives its replacement, so its links into the old
  // tree have to be cut one by one.
  e.editRoot->addChild(tool, AM_ViewControl::kAllLayers, false);
  tool->listenToPort(0, e.find("Inside")->getPort(0));
  tool->setPrototype(e.find("Inside"));
  e.viewMan->createRootView();
  ASSERT_NE(e.rootView(), nullptr);
  // The new root view takes the first place again, ahead of the tool that was already there.
  EXPECT_EQ(e.editRoot->firstChildControl(), e.rootView());
  EXPECT_EQ(e.rootView()->firstChildControl(), nullptr);
  EXPECT_EQ(e.find("Inside"), nullptr);
  EXPECT_EQ(tool->listenerTarget(0), nullptr);
  EXPECT_EQ(tool->getPrototype(), nullptr);
  EXPECT_EQ(e.find("Tool"), tool);
}

TEST(ViewMan, ConstructionCountsTheEditorOpeningsOfTheInstance) {
  view_test::TestProvider provider;
  const std::int32_t core = provider.addModule("PCore");
  provider.addParameter(core, "GFile", "Skin", k_chunkText, 0, 64, 0);
  const std::int32_t opened =
      provider.addParameter(core, "UI_op", "Editor openings", k_int, 0, 1e6f, 3);
  // Added third, this parameter has the id 2, which can't be confused with the 0 returned further
  // down when there is none.
  const std::int32_t complex = provider.addParameter(core, "updCplx", "Complex", k_int, 0, 1e6f, 0);
  view_test::TestInterface viewInterface(&provider);
  AM_MemoryContext screen(10, 10);
  {
    // The capture must exist before the view manager, since the message is logged during
    // construction.
    trx_test::LogCapture log;
    AM_OffscreenViewMan viewMan(&viewInterface, &screen);
    // The count is the value found on opening, 3; the parameter itself is then written back as 4.
    EXPECT_EQ(viewMan.editorOpenCount(), 3);
    EXPECT_EQ(provider.value(opened), 4.0f);
    EXPECT_EQ(viewMan.complexUpdateParameter(), complex);
    EXPECT_TRUE(log.contains("Running View with AudioMan access."));
  }
  // Without those parameters (and without an engine) nothing is counted or written.
  view_test::TestInterface bare(nullptr);
  trx_test::LogCapture log;
  AM_OffscreenViewMan viewMan(&bare, &screen);
  EXPECT_EQ(viewMan.editorOpenCount(), 0);
  EXPECT_EQ(viewMan.complexUpdateParameter(), 0);
  EXPECT_TRUE(log.contains("Running View w/o AudioMan."));
  EXPECT_TRUE(bare.sent.empty());
}

}  // namespace
}  // namespace view_man_test_cpp
