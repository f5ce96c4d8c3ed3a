// The editor's start-up: initialize with a data folder (the main setup or the message page, the
// interface scale, the user's themes, the fit to the loaded content), in a temporary data folder
// whose "Support" folder holds the preferences and themes.
#include <gtest/gtest.h>

#include <fstream>

#include "LogCapture.h"
#include "TempDataFolder.h"
#include "ViewTestSupport.h"

namespace startup_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

// A view manager that records the image folders it is given.
class Recording : public AM_OffscreenViewMan {
 public:
  using AM_OffscreenViewMan::AM_OffscreenViewMan;
  void setImagePath(const fs::path& folder, std::int32_t variant) override {
    images.emplace_back(folder.filename().string() + "@" + folder.parent_path().filename().string(),
                        variant);
  }
  std::vector<std::pair<std::string, std::int32_t>> images;
};

// An editor about to start: a product "Trommelux" with "PCore" parameters, a data folder with
// its Scripts folder, stand-in control types.
struct Starting {
  explicit Starting(float gscale = 0.0f, bool withGScale = true) : vi(&provider) {
    provider.addModule("Mod");
    interCom.addTo(provider);
    vi.interCom = &interCom;
    const std::int32_t core = provider.addModule("PCore");
    if (withGScale) provider.addParameter(core, "GScale", "GUI Scale", k_int, -3, 10, gscale);
    scripts = data.dataFolder() / "Scripts";
    fs::create_directories(scripts);
  }
  ~Starting() {
    if (viewMan) viewMan->beforeDelete();
  }
  // Builds the view manager and runs initialize with a 1200 x 600 rectangle.
  AM_Rect start() {
    viewMan = std::make_unique<Recording>(&vi, &screen);
    ProcessDescription description;
    std::strcpy(description.productName, "Trommelux");
    std::strcpy(description.componentName, "Trommelux");
    viewMan->setProcessDescription(description);
    viewMan->setPath(AM_ViewMan::kPathScripts, scripts);
    viewMan->setPath(AM_ViewMan::kPathImages, data.dataFolder() / "Images");
    AM_Rect editor{0, 0, 1200, 600};
    viewMan->initialize(editor);
    return editor;
  }
  AM_ViewControl* find(const char* name) {
    return AM_ViewControl::findControlByName(viewMan->getRoot(), name);
  }

  trx_test::TempDataFolder data;
  view_test::StandInTypes types;
  view_test::TestProvider provider;
  view_test::TestInterCom interCom;
  view_test::TestInterface vi;
  AM_MemoryContext screen{100, 100};
  std::unique_ptr<Recording> viewMan;
  fs::path scripts;
};

}  // namespace

TEST(Startup, WithoutTheMainSetupTheMessagePageShowsAndSizesTheEditor) {
  trx_test::LogCapture log;
  Starting s(2.0f);
  const AM_Rect editor = s.start();
  // "GScale" 2 is the interface size 120 %.
  EXPECT_FLOAT_EQ(s.viewMan->getScale(), 1.2f);
  EXPECT_FLOAT_EQ(editor.width, 720.0f);
  EXPECT_FLOAT_EQ(editor.height, 480.0f);
  EXPECT_TRUE(log.contains("ALERT Installation Issue: No GUI resources"));
  struct Text {
    const char* name;
    const char* text;
    float size;
  };
  for (const Text& t : {Text{"Message3", "Trommelux", 20},
                        Text{"Message", "Installation Issue: No GUI resources", 20},
                        Text{"Message2", "click link below to open FAQ in web browser", 20},
                        Text{"Message4", nullptr, 12}}) {
    SCOPED_TRACE(t.name);
    auto* label = dynamic_cast<view_test::StandInLabel*>(s.find(t.name));
    ASSERT_NE(label, nullptr);
    if (t.text) {
      EXPECT_STREQ(label->getControlText(), t.text);
    }
    EXPECT_EQ(label->fontSize, t.size);
  }
  auto* link = dynamic_cast<view_test::StandInControl*>(s.find("link"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->action.rfind("_lnk https://", 0), 0u) << link->action;
  EXPECT_EQ(link->fontSize, 15.0f);
  // Nothing of the loaded GUI stays editable; the engine heard that the view is up.
  EXPECT_FALSE(s.find("MsgPane")->getFlags() & AM_ViewControl::kFlagEditable);
  EXPECT_FALSE(log.contains("EDITABLE:"));
  EXPECT_NE(std::find(s.interCom.sent.begin(), s.interCom.sent.end(),
                      "\\@AudioMan\\#COM_VIEW_INITIALIZED\\+"),
            s.interCom.sent.end());
  EXPECT_TRUE(log.contains("AM_ViewMan::initialize ended"));
}

TEST(Startup, TheInterfaceScaleComesFromGScaleOrTheDefaultSize) {
  struct Case {
    const char* name;
    bool withGScale;
    float gscale;
    const char* defaultSize;  // stored before the start; null: none
    float scale;
  };
  const Case cases[] = {
      {"GScale 0 takes the default size", true, 0, "130%", 1.3f},
      {"GScale 2 is 120 %", true, 2, "130%", 1.2f},
      {"GScale -3 is 70 %", true, -3, nullptr, 0.7f},
      {"an index beyond the sizes keeps the scale", true, 20, nullptr, 1.0f},
      {"an unknown default size keeps the scale", true, 0, "125%", 1.0f},
      {"without GScale", false, 0, "130%", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Starting s(c.gscale, c.withGScale);
    if (c.defaultSize)
      s.data.write(
          "com.Qorv.Trommelux.Preferences.txt",
          std::string("V_PROPERTY name='Preference' id='0' value='AllViews:DefaultUISize:") +
              c.defaultSize + "'\n");
    s.start();
    EXPECT_FLOAT_EQ(s.viewMan->getScale(), c.scale);
  }
}

TEST(Startup, ThemeFoldersBecomeNumberedAlternatives) {
  Starting s;
  const fs::path themes = s.data.supportFolder() / "Themes";
  fs::create_directories(themes / "Dark" / "Scripts");
  std::ofstream(themes / "Dark" / "Scripts" / "Trommelux.txt") << "\n";
  fs::create_directories(themes / "Alpha");  // no product file: no number
  fs::create_directories(themes / "Light" / "Scripts");
  std::ofstream(themes / "Light" / "Scripts" / "Trommelux.txt") << "\n";
  std::ofstream(themes / "Light" / "EditorSetup.txt") << "\n";
  std::ofstream(themes / "README") << "a file, no theme\n";
  s.start();
  ASSERT_EQ(s.viewMan->alternativeCount(), 2);
  const AM_ViewAlternative* dark = s.viewMan->findAlternative("Dark");
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(dark->skinVariant, 1);
  EXPECT_EQ(dark->hasEditorSetup, 0);
  EXPECT_EQ(dark->path, themes / "Dark" / "Scripts" / "Trommelux.txt");
  EXPECT_EQ(s.viewMan->findAlternative("Light")->skinVariant, 2);
  EXPECT_EQ(s.viewMan->findAlternative("Light")->hasEditorSetup, 1);
  // The product's images, then each theme's under its number; the theme without the product
  // file got its Scripts folder and nothing else.
  EXPECT_EQ(s.viewMan->images,
            (std::vector<std::pair<std::string, std::int32_t>>{
                {"Images@Trommelux.data", 0}, {"Images@Dark", 1}, {"Images@Light", 2}}));
  EXPECT_TRUE(fs::is_directory(themes / "Alpha" / "Scripts"));
}

TEST(Startup, TheLoadedContentMovesToTheOriginAndSizesTheEditor) {
  Starting s(1.0f);  // "GScale" 1: 110 %
  std::ofstream(s.scripts / "Trommelux.txt")
      << "CONTROL type='Pane' name='Main' bounds='40 30 300 200' parent='root'\n"
         "CONTROL type='Knob' name='K' bounds='10 10 20 20' parent='Main'\n";
  const AM_Rect editor = s.start();
  const AM_Rect main = s.find("Main")->bounds();
  EXPECT_EQ(main.x, 0.0f);
  EXPECT_EQ(main.y, 0.0f);
  EXPECT_EQ(s.find("K")->bounds().x, 10.0f);  // the children move along
  EXPECT_FLOAT_EQ(editor.width, 330.0f);
  EXPECT_FLOAT_EQ(editor.height, 220.0f);
  EXPECT_EQ(s.viewMan->getRoot()->bounds().width, 300.0f);
  EXPECT_EQ(s.viewMan->getRootView()->bounds().height, 200.0f);
  EXPECT_EQ(s.viewMan->getPath(AM_ViewMan::kPathMainSetup), s.scripts / "Trommelux.txt");
  EXPECT_EQ(s.viewMan->getPath(AM_ViewMan::kPathInject), s.scripts / "Inject.txt");
  EXPECT_FALSE(s.viewMan->isEditMode());
}

}  // namespace
}  // namespace startup_test_cpp
