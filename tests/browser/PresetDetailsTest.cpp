// The preset inspector on a list over a real preset library (an SQLite file, real ".qvp" files):
// what it shows for the current preset and selection, its sections and scrolling, the tag menu
// and the tag edits it makes (the tag rows in the library, the file's meta comment, the group's
// text on its port), "Create Search from Tags", and an editor without the main list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_Layout.h"
#include "AM_LayoutClient.h"
#include "AM_LibraryPaths.h"
#include "AM_Menu.h"
#include "AM_PresetFolders.h"
#include "AM_SearchList.h"
#include "AM_StateButton.h"
#include "AM_ViewMessages.h"
#include "AM_View_Label.h"
#include "AM_View_PresetDetails.h"
#include "ArchiveLibraryBridge.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "FileText.h"
#include "LibraryList.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "ShownListInterface.h"

namespace preset_inspector_test_cpp {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// "Character" first: its tags are 10000 (Warm) to 10005. Then "Categories" with the sub-groups
// Bass (30000 its own tag, 30001 Sub ...), Lead (40000 ...) and Pad (50000 ...), then Features.
constexpr char kTags[] =
    "Favourites: 9\n"
    "Character:\n'Warm, Cold, Bright, Dark, Soft, Hard'\n"
    "Categories:\n'Bass: Sub/Low End, Acid,\n Lead: Mono, Sync,\n Pad: Airy'\n"
    "Features:\n'Arp'\n";
// The same without grouped display and without "Features".
constexpr char kFlatTags[] =
    "Favourites: 9\n"
    "Character:\n'Warm, Cold'\n"
    "CategoriesHidden:\n'Bass: Sub/Low End, Acid,\n Lead: Mono/Solo'\n";

// Each name has an eight-byte slot, which "MetaCat" and "MetaCha" fill exactly with their
// terminator. A longer name does not compile unless the array's second bound grows with it.
constexpr char kCoreTexts[][8] = {"PFile", "PFold", "DFold",   "MetaA", "MetaD",
                                  "MetaH", "MetaB", "MetaCat", "MetaF", "MetaCha"};

void addCoreParameters(view_test::TestProvider& p, std::int32_t m) {
  // The same string serves as both names of the parameter. core() finds it again by that string in
  // the module "PCore", so a test can use a text only if it is listed in kCoreTexts.
  for (const char* name : kCoreTexts) p.addParameter(m, name, name, k_chunkText, 0, 1024, 0);
}

using ListInterface = trx_test::ShownListInterface<>;

// A control that records the messages broadcast to the editor's controls.
class Listener : public AM_ViewControl {
 public:
  explicit Listener(AM_ViewMan* viewMan) : AM_ViewControl(viewMan, {0, 0, 1, 1}) {}
  const char* getTypeName() const override { return "Listener"; }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    // The data of this message is read as a C string without a null check, so the sender has to
    // pass one. An entry has the form "<group ID> <short name>", for example the ID of "Lead"
    // followed by " main".
    if (code == AM_View_PresetInspector::kOpenSubCategory)
      opened.push_back(std::to_string(argument) + " " + static_cast<const char*>(data));
    // The message still goes to the base class after it is recorded, so the listener behaves as an
    // ordinary control in the tree.
    AM_ViewControl::receive(sender, code, argument, data);
  }
  Texts opened;
};

// The defaults stand for a plain entry, so an expected menu can write {"Cold"} and spell out just
// the exceptions, as in {"Warm", true, true}. The defaulted comparison covers all three fields, so
// a wrong tick or a wrongly disabled entry fails as a wrong text does.
struct MenuLine {
  std::string text;
  bool enabled = true;
  bool checked = false;
  bool operator==(const MenuLine&) const = default;
};
// googletest finds this operator when it prints a failed comparison. Without it a mismatch would
// show the raw bytes of the structure instead of the menu's lines.
std::ostream& operator<<(std::ostream& out, const MenuLine& line) {
  return out << line.text << (line.enabled ? "" : " (disabled)") << (line.checked ? " [x]" : "");
}

// The menu as lines: "-" separators, submenus as "> title" followed by their lines indented.
std::vector<MenuLine> lines(AM_Menu::Menu& menu, const std::string& indent = "") {
  // The result is built depth first in menu order, and each level adds two spaces to the indent.
  // The tag "Sub" in the submenu "Bass" therefore reads "  Sub" below "> Bass (1)". An item that
  // is no separator, menu or action adds no line.
  std::vector<MenuLine> out;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    AM_Menu::Item* item = menu.itemAt(i);
    if (dynamic_cast<AM_Menu::Separator*>(item)) {
      out.push_back({indent + "-"});
    } else if (auto* sub = dynamic_cast<AM_Menu::Menu*>(item)) {
      out.push_back({indent + "> " + sub->text()});
      for (MenuLine& line : lines(*sub, indent + "  ")) out.push_back(line);
    } else if (auto* action = dynamic_cast<AM_Menu::Action*>(item)) {
      out.push_back({indent + action->text(), action->isEnabled(), action->isChecked()});
    }
  }
  return out;
}

// Searches depth first and returns the first action whose text matches exactly. "Cold" therefore
// does not match "Remove Tag 'Cold'", and a submenu's title is never a match itself. The result
// points into the menu and must not outlive it; it is null when nothing matches.
AM_Menu::Action* findAction(AM_Menu::Menu& menu, const std::string& text) {
  for (std::size_t i = 0; i < menu.size(); ++i) {
    AM_Menu::Item* item = menu.itemAt(i);
    if (auto* sub = dynamic_cast<AM_Menu::Menu*>(item)) {
      if (AM_Menu::Action* found = findAction(*sub, text)) return found;
    } else if (auto* action = dynamic_cast<AM_Menu::Action*>(item);
               action && action->text() == text) {
      return action;
    }
  }
  return nullptr;
}

Texts captions(const std::vector<AM_StateButton::Control*>& items) {
  Texts out;
  for (const auto* item : items) out.push_back(item->caption);
  return out;
}

class PresetDetailsPaneTest : public trx_test::LibraryTest {
 protected:
  // Everything the library is to find is written to disk before setUpLibrary() runs. The list is
  // built on that library next, and the inspector comes last, when there is a list and a folder to
  // show. A test calls this first, because list and inspector are null until then.
  void open(const char* tags = kTags) {
    write(tagList().filename(), tags);
    writePreset(local() / "Bass" / "One.qvp",
                "Author:\n'Ann'\n\nBank:\n'Drums'\n\nCategories:\n'Bass:Sub, Lead:Mono'\n\n"
                "Character:\n'Warm, Soft'\n");
    writePreset(local() / "Bass" / "Two.qvp", "Character:\n'Cold'\n");
    // No meta entries at all: this preset supplies the "[no Author]" and "[no Bank]" texts, the
    // empty tag rows and the search without tags.
    writePreset(local() / "Bass" / "Bare.qvp", "");
    // Its one tag lies in the sub-group "Lead", so its lowest tag group is a sub-group. "One" also
    // has Character tags, whose IDs are lower than those of the categories.
    writePreset(local() / "Bass" / "Sync.qvp", "Categories:\n'Lead:Sync'\n");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library is set up.
    std::ofstream(local() / "Bass" / "Three.fxp") << "plain";
    setUpLibrary(true);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      root.addChild(std::make_unique<PresetDBFolder>("User", user()));
      root.addChild(makeSearchFolder(library().searchLists()->history(), true));
    });
    // The interface has to hand out the list before place() sends kViewInitialized to the
    // inspector.
    bench.viewInterface.shown = list.get();
    list->showFolder(list->rootFolder()->findFolderByTreePath(L"\\Local\\Bass", false), 1);
    inspector = place();
  }
  // The interface holds a bare pointer to the list, so it is cleared before the list is destroyed.
  // The list goes here, while the bench's view manager and the base fixture's library, which it
  // was made with, still exist.
  ~PresetDetailsPaneTest() override {
    bench.viewInterface.shown = nullptr;
    list.reset();
  }
  // Does for one control what loading an editor would do: adds it to the root view, shows it,
  // clears its editable flag while keeping the other flags, and sends the initialisation message
  // straight to it. It can be called again for a further inspector with other bounds.
  AM_View_PresetInspector* place(const AM_Rect& bounds = {0, 0, 216, 600}) {
    auto* made = new AM_View_PresetInspector(bench.viewMan.get(), bounds);
    bench.viewMan->getRootView()->addChild(made, AM_ViewControl::kAllLayers, false);
    made->setVisible(true, AM_ViewControl::kAllLayers, false);
    made->setFlags(made->getFlags() & ~AM_ViewControl::kFlagEditable);
    made->receive(nullptr, AM_ViewMessage::kViewInitialized, 0, nullptr);
    return made;
  }
  const ParameterInfo* core(const char* name) {
    return bench.viewInterface.findParameter("PCore", name);
  }
  void setText(const char* name, const std::string& text) {
    bench.viewInterface.setStringParameter(core(name), text.c_str());
  }
  // The value is copied into a string, so a text read before an edit stays as it was. The name
  // must be one of kCoreTexts, since the parameter found for it is dereferenced unchecked.
  std::string text(const char* name) {
    return static_cast<const char*>(
        bench.viewInterface.getParameterValuePointer(core(name)->ParamID));
  }
  // Gives -1 when the library has no such file, the same ID the tests pass to setCurrentPreset()
  // for a preset outside the library. It looks just for ".qvp" files in "Bass", so "Three.fxp"
  // needs its own lookup.
  std::int64_t idOf(const std::string& name) {
    return library().presetIDForFile(local() / "Bass" / (name + ".qvp")).value_or(-1);
  }
  // The preset becomes current as a load makes it: its meta texts reach the core's parameters.
  void makeCurrent(const std::string& name, const std::string& author = "",
                   const std::string& description = "") {
    // The preset and selection are set first, because the writeMeta calls below take no preset and
    // work from the list's state. Author and description are set by hand from the arguments;
    // categories, features, character and bank come from the list. The message follows once the
    // texts are complete, so the views do not rebuild from a half-written set.
    list->setCurrentPreset(name, ".qvp", idOf(name));
    list->setSelection({local() / "Bass" / (name + ".qvp")});
    setText("MetaA", author);
    setText("MetaD", description);
    list->writeMetaCategories();
    list->writeMetaFeatures();
    list->writeMetaCharacter();
    list->writeMetaBank();
    // What a load tells the views.
    bench.viewMan->getRootView()->send(0, PresetListMessage::kPresetsChanged, 1, nullptr);
    settle();
  }
  // The layout passes and a drawing, as the editor's next redraw runs them.
  void settle() {
    // Tests read bounds, captions and ports after this call, since some work waits for it. In the
    // removal test pendingTagWrite() is still 10001 before settle(), and the port is empty after
    // it.
    AM_LayoutPass::run(bench.viewMan.get());
    AM_LayoutPass::run(bench.viewMan.get());
    bench.viewMan->redrawAll();
  }
  // A null control counts as not shown, so a check on a missing section fails as an expectation
  // instead of crashing.
  bool shown(AM_ViewControl* control) { return control && control->isVisible(true); }
  // Chooses the menu's entry of that text as showing the menu and picking it does.
  void choose(AM_Menu::Menu& menu, const std::string& entry) {
    bench.viewMan->beginMenu(nullptr, {0, 0}, 0);
    std::uint32_t counter = 0;
    // The actions get their numbers here, counted through counter, so id() is read after this
    // call.
    menu.appendEntriesToMenu(*bench.viewMan, 0, 32, counter);
    bench.viewMan->endMenu();
    AM_Menu::Action* action = findAction(menu, entry);
    // A failed ASSERT leaves this helper but not the test that called it. The test then goes on
    // without the choice having been made.
    ASSERT_NE(action, nullptr) << entry;
    EXPECT_TRUE(action->performCommand(action->id()));
  }

  // Declared before the list, so that the list is destroyed first even without the reset in the
  // destructor. The bench's view manager is what the list was built on.
  trx_test::EditorBench<trx_test::BoxRecordingViewMan, ListInterface> bench{
      {.width = 400,
       .height = 700,
       .product = "TrxInspector",
       .module = "PCore",
       .build = addCoreParameters}};
  std::unique_ptr<ModulePresetList> list;
  AM_View_PresetInspector* inspector = nullptr;
};

TEST_F(PresetDetailsPaneTest, ShowsTheCurrentPresetTheSelectionOrWhatWasLoaded) {
  open();
  // The source path is the same for every preset in this folder's source, so the cases for "Bare"
  // and "Three" expect the path read from "One".
  const std::string onePath =
      AM_Presets::narrowPath(library().presetEntry(idOf("One"))->sourcePath());
  ASSERT_FALSE(onePath.empty());
  struct Case {
    const char* what;
    // The steps run in table order on one fixture, and what a case leaves behind stays for the
    // next. Each case therefore sets the current preset, the selection and the texts it depends
    // on.
    std::function<void()> arrange;
    std::string name, path, author, bank;
    bool below;  // the author line and everything after it shown
    Texts categories, character;
  };
  const Case cases[] = {
      {"one .qvp preset",
       [&] { makeCurrent("One", "Ann"); },
       "One",
       onePath,
       "by Ann",
       "in Drums",
       true,
       {"Bass:Sub", "Lead:Mono"},
       {"Warm", "Soft"}},
      {"empty author and bank",
       [&] { makeCurrent("Bare"); },
       "Bare",
       onePath,
       "by [no Author]",
       "in [no Bank]",
       true,
       {},
       {}},
      {"two selected",
       [&] {
         // "One" stays the current preset here. The second selected file alone turns the name line
         // into "[Multiple Selection]" and hides the rows from the author down.
         makeCurrent("One", "Ann");
         list->setSelection({local() / "Bass" / "One.qvp", local() / "Bass" / "Two.qvp"});
         settle();
       },
       "[Multiple Selection]",
       "",
       "",
       "",
       false,
       {},
       {}},
      {"loaded, not in the library",
       [&] {
         // With the ID -1 and nothing selected there is no library entry to read, so the pane has
         // to take author, tags and bank from the ports. That is why the texts are set by hand and
         // not through the list.
         list->setSelection({});
         list->setCurrentPreset("Scratch", ".fxp", -1);
         setText("MetaA", "Zoe");
         setText("MetaCha", "Cold");
         setText("MetaCat", "Pad:Airy");
         setText("MetaB", "");
         settle();
       },
       "Scratch",
       "[Loaded]",
       "by Zoe",
       "in [no Bank]",
       true,
       {"Pad:Airy"},
       {"Cold"}},
      {"a library preset of another format",
       [&] {
         // Unlike "Scratch", this file is known to the library, so the path line shows its source
         // and not "[Loaded]". The rows below stay hidden because it is no ".qvp" file.
         const fs::path three = local() / "Bass" / "Three.fxp";
         list->setCurrentPreset("Three", ".fxp", library().presetIDForFile(three).value_or(-1));
         list->setSelection({three});
         settle();
       },
       "Three",
       onePath,
       "",
       "",
       false,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    EXPECT_STREQ(inspector->nameLine()->getText(), c.name.c_str());
    EXPECT_STREQ(inspector->pathLine()->getText(), c.path.c_str());
    EXPECT_EQ(shown(inspector->authorLine()), c.below);
    EXPECT_EQ(shown(inspector->bankLine()), c.below);
    EXPECT_EQ(shown(inspector->characterSection()), c.below);
    // Hidden rows are not compared, so the empty texts and tag lists of those cases are
    // placeholders and no claim about what the controls hold.
    if (!c.below) continue;
    if (c.name != "[Multiple Selection]") {
      EXPECT_STREQ(inspector->authorLine()->getText(), c.author.c_str());
      EXPECT_STREQ(inspector->bankLine()->getText(), c.bank.c_str());
    }
    EXPECT_EQ(captions(inspector->tagItems(inspector->categoriesSection())), c.categories);
    EXPECT_EQ(captions(inspector->tagItems(inspector->characterSection())), c.character);
  }
  // Only a ".qvp" preset of the library draws its tags on "Tag Background".
  makeCurrent("One", "Ann");
  EXPECT_TRUE(inspector->useTagBackground());
  // Character has no sub-groups, so each of its tag items carries the group ID of the section
  // itself.
  for (auto* item : inspector->tagItems(inspector->characterSection())) {
    EXPECT_EQ(*item->userData<std::int64_t>("TagGroupID"),
              *inspector->characterSection()->userData<std::int64_t>("TagGroupID"));
  }
  list->setCurrentPreset("Scratch", ".fxp", -1);
  list->setSelection({});
  settle();
  EXPECT_FALSE(inspector->useTagBackground());
}

TEST_F(PresetDetailsPaneTest, ATenLineDescriptionScrollsAndShrinkingPullsTheOffsetBack) {
  open();
  std::string tenLines;
  for (int i = 1; i <= 10; ++i) tenLines += "line " + std::to_string(i) + "\n";
  makeCurrent("One", "Ann", tenLines);
  auto* label = dynamic_cast<AM_View_Label*>(inspector->descriptionSection()->firstChildControl());
  ASSERT_NE(label, nullptr);
  // Ten lines of 16 px make 160. The line break after the tenth line adds no eleventh.
  EXPECT_EQ(label->bounds().height, 160.0f);
  // 600 high: all of it fits, no bar.
  EXPECT_FALSE(inspector->scrollBar().scrolls());

  // A short pane: the content is taller than the view; the wheel moves it 16 px per step.
  inspector->setVisible(false, AM_ViewControl::kAllLayers, false);
  // The first inspector is hidden but stays in the root view, and the tests go on with this one.
  // It is 200 px high, and its scroll track is 5 px shorter.
  AM_View_PresetInspector* small = place({180, 0, 216, 200});
  makeCurrent("One", "Ann", tenLines);
  const float content = small->stack()->bounds().height;
  ASSERT_GT(content, 200.0f);
  EXPECT_TRUE(small->scrollBar().scrolls());
  EXPECT_EQ(small->scrollBar().track.height, 195.0f);
  const float stackTop = small->stack()->bounds().y;
  // A negative wheel value scrolls towards the end: the position goes from 0 to 16 and the stack
  // moves up by the same 16 px.
  EXPECT_TRUE(small->mouseWheel(-1.0f, 0));
  settle();
  EXPECT_EQ(small->scrollBar().position, 16.0f);
  EXPECT_EQ(small->stack()->bounds().y, stackTop - 16.0f);
  // To the end, then the content shrinks: the offset comes back to content - track.
  for (int i = 0; i < 100; ++i) small->mouseWheel(-1.0f, 0);
  settle();
  // A hundred steps ask for up to 1600 px more, so the position has to stop at the limit. Clamping
  // a huge value yields that limit without computing it here.
  EXPECT_EQ(small->scrollBar().position, small->scrollBar().clamped(1e9f));
  makeCurrent("One", "Ann", "one line");
  const float shrunk = small->stack()->bounds().height;
  EXPECT_LT(shrunk, content);
  // The track is 195 px high. A stack of 250 px would leave an offset of 55, and one of 180 px
  // would fit and leave 0. No wheel step is needed, as rebuilding and laying out the content
  // corrects the offset.
  EXPECT_EQ(small->scrollBar().position, std::max(0.0f, shrunk - 195.0f));
}

TEST_F(PresetDetailsPaneTest, SectionsFollowTheTaxonomyThePreferenceAndTheTriangles) {
  open();
  makeCurrent("One", "Ann", "words");
  ASSERT_NE(inspector->featuresSection(), nullptr);
  EXPECT_EQ(std::string(inspector->categoriesSection()->getText()), "CATEGORIES");

  // The preference hides the three tag sections; on again, they come back with the author line.
  list->preferences().showTagInspector.set(false);
  // The preference is set on the list, and the test then delivers the matching message to the
  // inspector itself. Usage is not a tag section, so it must stay visible throughout.
  inspector->receive(nullptr, PresetListMessage::kTagInspector, 0, nullptr);
  for (AM_ViewControl* section : {static_cast<AM_ViewControl*>(inspector->categoriesSection()),
                                  static_cast<AM_ViewControl*>(inspector->featuresSection()),
                                  static_cast<AM_ViewControl*>(inspector->characterSection())})
    EXPECT_FALSE(shown(section));
  EXPECT_TRUE(shown(inspector->usageSection()));
  list->preferences().showTagInspector.set(true);
  inspector->receive(nullptr, PresetListMessage::kTagInspector, 0, nullptr);
  EXPECT_TRUE(shown(inspector->characterSection()));

  // Closing Description hides its text and moves the sections below up; a rebuild opens it.
  settle();
  // Taken after settle(), so that the later comparison is between two finished layouts.
  const float usageTop = inspector->usageSection()->bounds().y;
  inspector->descriptionSection()->setDeflated(true);
  settle();
  EXPECT_FALSE(shown(inspector->descriptionSection()->firstChildControl()));
  EXPECT_TRUE(shown(inspector->usageSection()));
  EXPECT_LT(inspector->usageSection()->bounds().y, usageTop);
  // This message rebuilds the sections, so the description section is fetched from the inspector
  // again below and no pointer from before is kept.
  inspector->receive(nullptr, PresetListMessage::kPresetsChanged, 0, nullptr);
  settle();
  EXPECT_FALSE(inspector->descriptionSection()->isDeflated());
  EXPECT_TRUE(shown(inspector->descriptionSection()->firstChildControl()));

  // A left click on a tag changes nothing.
  const std::string before = mainShell("SELECT tagID FROM main.tagMap ORDER BY presetID, tagID;");
  // The items follow the order of the preset's Character entry, "Warm, Soft", so the first is
  // "Warm". The click lands 2 px inside its bounds.
  auto* warm = inspector->tagItems(inspector->characterSection()).front();
  warm->mouseDown({warm->bounds().x + 2, warm->bounds().y + 2}, 0);
  EXPECT_EQ(mainShell("SELECT tagID FROM main.tagMap ORDER BY presetID, tagID;"), before);
}

TEST_F(PresetDetailsPaneTest, ATaxonomyWithoutFeaturesHasNoFeaturesSection) {
  open(kFlatTags);
  makeCurrent("One", "Ann");
  EXPECT_EQ(inspector->featuresSection(), nullptr);
  ASSERT_NE(inspector->characterSection(), nullptr);
  // Without grouped display the category tags show their first alternative names.
  EXPECT_EQ(captions(inspector->tagItems(inspector->categoriesSection())),
            (Texts{"Low End", "Solo"}));
  // The Character section follows the spacer after the Categories section.
  AM_ViewControl* after = inspector->categoriesSection()->nextControl();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->nextControl(), inspector->characterSection());
}

TEST_F(PresetDetailsPaneTest, TheTagMenuListsTheGroupsTagsWithThePresetsTicked) {
  open();
  makeCurrent("One", "Ann");
  auto* warm = inspector->tagItems(inspector->characterSection()).front();
  const std::int64_t character = *warm->userData<std::int64_t>("TagGroupID");
  AM_Menu::Menu onTag;
  ASSERT_TRUE(inspector->buildTagMenu(onTag, warm->caption, *warm->userData<std::int64_t>("TagID"),
                                      character));
  EXPECT_EQ(lines(onTag), (std::vector<MenuLine>{{"Remove Tag 'Warm'"},
                                                 {"-"},
                                                 {"Create Search from Tags"},
                                                 {"-"},
                                                 {"Warm", true, true},
                                                 {"Cold"},
                                                 {"Bright"},
                                                 {"Dark"},
                                                 {"Soft", true, true},
                                                 {"Hard"}}));
  // On the Categories header: one submenu per sub-group with the preset's count.
  AM_Menu::Menu onHeader;
  // Without a tag there is nothing to remove, so the menu starts with the search command.
  ASSERT_TRUE(inspector->buildTagMenu(
      onHeader, "", std::nullopt,
      *inspector->categoriesSection()->userData<std::int64_t>("TagGroupID")));
  const std::vector<MenuLine> header = lines(onHeader);
  Texts titles;
  // A nested submenu would be indented and would not start with "> ", so this collects the top
  // level alone. "One" has the tags Bass:Sub and Lead:Mono, which gives the counts 1, 1 and 0.
  for (const MenuLine& line : header)
    if (line.text.starts_with("> ")) titles.push_back(line.text);
  EXPECT_EQ(titles, (Texts{"> Bass (1)", "> Lead (1)", "> Pad (0)"}));
  EXPECT_NE(std::find(header.begin(), header.end(), MenuLine{"  Sub", true, true}), header.end());
  // A group the taxonomy does not hold gives the two commands and no tag items.
  AM_Menu::Menu unknown;
  ASSERT_TRUE(inspector->buildTagMenu(unknown, "", std::nullopt, 987654));
  EXPECT_EQ(lines(unknown).size(), 2u);
  // While the library scans (status 2) the menu opens with every item disabled.
  ArchiveLibraryBridge scan(library());
  scan.markBusy();
  // The library publishes its status from its timer, so the timer is driven by hand until the scan
  // is visible. The assertion below makes sure of that before the menu is built.
  for (int i = 0; i < 3; ++i) library().onTimer();
  ASSERT_EQ(library().publishedStatus(), AM_Presets::kStatusWalking);
  AM_Menu::Menu scanning;
  ASSERT_TRUE(inspector->buildTagMenu(scanning, warm->caption, 10000, character));
  // Separators are left out because lines() gives them the default enabled state, which says
  // nothing about the menu.
  for (const MenuLine& line : lines(scanning))
    EXPECT_TRUE(line.text == "-" || !line.enabled) << line;
  scan.markReady();
  waitForScan();
  // Without a current preset there is no menu.
  list->setCurrentPreset("Scratch", ".fxp", -1);
  // The inspector refuses even though a valid tag and group are passed, and it leaves the caller's
  // menu empty.
  AM_Menu::Menu none;
  EXPECT_FALSE(inspector->buildTagMenu(none, "Warm", 10000, character));
  EXPECT_EQ(none.size(), 0u);
}

TEST_F(PresetDetailsPaneTest,
       WithoutGroupedDisplayTheCategoriesMenuIsOneFlatListOfAlternativeNames) {
  open(kFlatTags);
  makeCurrent("One", "Ann");
  AM_Menu::Menu menu;
  ASSERT_TRUE(inspector->buildTagMenu(
      menu, "", std::nullopt,
      *inspector->categoriesSection()->userData<std::int64_t>("TagGroupID")));
  // "Sub/Low End" and "Mono/Solo" appear under their second names, while "Acid" has one name and
  // keeps it. Both sub-groups run into one list, with no "> " line between them.
  EXPECT_EQ(lines(menu), (std::vector<MenuLine>{{"Create Search from Tags"},
                                                {"-"},
                                                {"Low End", true, true},
                                                {"Acid"},
                                                {"Solo", true, true}}));
}

TEST_F(PresetDetailsPaneTest, RemovingTheLastCharacterTagClearsThePortAndOneLineOfTheFile) {
  open();
  AM_View_PresetInspector* bound = inspector;
  // Ties the group's text to the port "MetaCha", which is where the edit has to arrive. The port
  // already reads "Cold" after makeCurrent(), so the empty text at the end comes from the removal.
  bound->connectParameter("Character", "PCore", "MetaCha", nullptr);
  makeCurrent("Two");
  ASSERT_EQ(text("MetaCha"), "Cold");
  const fs::path file = local() / "Bass" / "Two.qvp";
  const std::string before = trx_test::readFileText(file);
  auto items = bound->tagItems(bound->characterSection());
  ASSERT_EQ(captions(items), Texts{"Cold"});
  AM_Menu::Menu menu;
  ASSERT_TRUE(bound->buildTagMenu(menu, "Cold", *items[0]->userData<std::int64_t>("TagID"),
                                  *items[0]->userData<std::int64_t>("TagGroupID")));
  choose(menu, "Remove Tag 'Cold'");
  // Character's tags start at 10000 with "Warm", so "Cold" is 10001. Choosing the entry leaves the
  // write pending, and settle() carries it out.
  EXPECT_EQ(bound->pendingTagWrite(), 10001);
  settle();
  EXPECT_EQ(text("MetaCha"), "");
  // Counts the tags from 10000 up, where the Character group begins.
  EXPECT_EQ(mainShell("SELECT COUNT(*) FROM main.tagMap WHERE presetID=" +
                      std::to_string(idOf("Two")) + " AND tagID>=10000;"),
            "0\n");
  EXPECT_TRUE(bound->tagItems(bound->characterSection()).empty());
  // Only the Character entry left the meta comment; the preset's state is untouched.
  EXPECT_EQ(before, "/*@Meta\n\nCharacter:\n'Cold'\n\n*/\n#AM=Trommelux\n#cm=main\n");
  EXPECT_EQ(trx_test::readFileText(file), "/*@Meta\n\n*/\n#AM=Trommelux\n#cm=main\n");
}

TEST_F(PresetDetailsPaneTest, AddingATagThroughTheMenuGoesToTheLibraryAndThePort) {
  open();
  inspector->connectParameter("Category", "PCore", "MetaCat", nullptr);
  makeCurrent("Bare");
  AM_Menu::Menu menu;
  ASSERT_TRUE(inspector->buildTagMenu(
      menu, "", std::nullopt,
      *inspector->categoriesSection()->userData<std::int64_t>("TagGroupID")));
  // The entry sits in the submenu "Bass", which findAction() searches too. The assertion comes
  // first because the next line dereferences the result.
  ASSERT_NE(findAction(menu, "Acid"), nullptr);
  EXPECT_FALSE(findAction(menu, "Acid")->isChecked());
  choose(menu, "Acid");
  settle();
  // A category is written to the port as its sub-group and tag joined by a colon, the form the
  // preset files use as well.
  EXPECT_EQ(text("MetaCat"), "Bass:Acid");
  EXPECT_EQ(captions(inspector->tagItems(inspector->categoriesSection())), Texts{"Bass:Acid"});
}

TEST_F(PresetDetailsPaneTest, CreateSearchFromTagsAddsAHistorySearchAndOpensItsSubCategory) {
  open();
  auto* listener = new Listener(bench.viewMan.get());
  bench.viewMan->getRootView()->addChild(listener, AM_ViewControl::kAllLayers, false);
  // The query's output ends in a line break, at which std::stoi stops.
  const auto historyRows = [&] {
    return std::stoi(mainShell("SELECT COUNT(*) FROM main.searchHistory;"));
  };
  // Searches made in quick succession can share a creation time, so the higher ID decides which is
  // newest. A missing tag list is turned into an empty text, so a search without tags reads as a
  // lone line break.
  const auto newestTags = [&] {
    return mainShell(
        "SELECT IFNULL(tagsIncluded, '') FROM main.searchHistory ORDER BY created "
        "DESC, ID DESC LIMIT 1;");
  };
  const AM_Tags::TagGroup* lead = library().taxonomy().findGroup("Lead", AM_Tags::compareExact);
  ASSERT_NE(lead, nullptr);
  // Starts from a folder that is no search, and the row count is taken after the switch. The last
  // check then proves that creating a search changed the folder on show.
  list->showFolder(list->rootFolder(), 1);
  const int rows = historyRows();
  struct Case {
    const char* preset;
    Texts opened;  // message 196 when the preset's lowest tag group is a sub-group
    bool tagged;
  };
  const Case cases[] = {
      {"Sync", {std::to_string(lead->groupID) + " main"}, true},
      {"One", {}, true},  // its lowest group is "Character"
      {"Bare", {}, false},
  };
  int added = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    listener->opened.clear();
    makeCurrent(c.preset);
    inspector->createSearchFromTags();
    // Each call adds exactly one row, including the one for "Bare", which has no tags to search
    // for.
    EXPECT_EQ(historyRows(), rows + ++added);
    EXPECT_EQ(newestTags() != "\n", c.tagged) << newestTags();
    EXPECT_EQ(listener->opened, c.opened);
  }
  // The list shows the new search.
  const PresetFolder* shownFolder = list->currentFolder();
  ASSERT_NE(shownFolder, nullptr);
  EXPECT_STREQ(shownFolder->className(), "PresetSearchItemFolder");
}

TEST_F(PresetDetailsPaneTest, AnEditorWithoutThePresetsListDrawsAndClicksWithoutACrash) {
  // No list at all, then a list without a library.
  for (bool withList : {false, true}) {
    SCOPED_TRACE(withList);
    std::unique_ptr<ModulePresetList> bare;
    if (withList) {
      // The last argument is the library, so this list exists but has none behind it.
      bare = std::make_unique<ModulePresetList>(*bench.viewMan, "Trommelux", "Presets", "main", 0);
      bench.viewInterface.shown = bare.get();
    }
    AM_View_PresetInspector* lone = place({0, 0, 200, 100});
    // In the first round bare is empty, so these messages carry a null data pointer as well as a
    // null sender.
    for (std::int32_t code : {45, 70, 118, 126, 74}) lone->receive(nullptr, code, 0, bare.get());
    settle();
    // No stack is built without a library, so the calls below reach an inspector that has no
    // sections.
    EXPECT_EQ(lone->stack(), nullptr);
    bool result = true;
    EXPECT_FALSE(lone->contextClick(lone, {5, 5}, 2, result));
    lone->mouseDown({5, 5}, 2);
    lone->mouseWheel(-1.0f, 0);
    lone->refresh();
    lone->removeTagFromPreset(10000);
    lone->addTagToPreset(10000);
    lone->createSearchFromTags();
    lone->writeTagGroupText(10000);
    AM_Menu::Menu menu;
    EXPECT_FALSE(lone->buildTagMenu(menu, "Warm", 10000, 1));
    settle();
    // The list is destroyed at the end of this round, so the interface must let go of it first.
    bench.viewInterface.shown = nullptr;
  }
}

}  // namespace
}  // namespace preset_inspector_test_cpp
