// The view manager's preferences (its twelve descriptions and the preset browser's, defaults,
// subscriptions, engine preferences sent to the engine, typed getters) and the skins ("default"
// from a project's skin, the user's default or the default-skin file; recording the default;
// switching), in a temporary data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "AM_PreferencesView.h"
#include "EditorBench.h"
#include "InChildProcess.h"
#include "LogCapture.h"
#include "TempDataFolder.h"

namespace preferences_skins_test_cpp {
namespace {

using view_test::Editor;

namespace {

namespace fs = std::filesystem;

// An editor of the product with a data folder, its Scripts folder, "PCore" with "GFile", the
// InterCom module, and the test preset lists.
struct Skinned {
  Skinned() : e(1200, 600, "Trommelux") {
    const std::int32_t core = e.provider.addModule("PCore");
    gfile = e.provider.addParameter(core, "GFile", "GUI File", k_chunkText, 0, 64, 0);
    interCom.addTo(e.provider);
    e.viewInterface.interCom = &interCom;
    e.viewInterface.attachViewMan(e.viewMan.get());
    scripts = data.dataFolder() / "Scripts";
    fs::create_directories(scripts);
    e.viewMan->setPath(AM_ViewMan::kPathScripts, scripts);
  }
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  void setSkinParameter(const char* name) {
    std::strcpy(static_cast<char*>(e.provider.valuePointer(gfile)), name);
  }
  PreferenceRecord* record(const char* section, const char* key) {
    return e.viewMan->getPreferencesView()->getSetupPreferences(section, key, 0);
  }

  trx_test::TempDataFolder data;
  view_test::TestPresetLists lists;
  Editor e;
  view_test::TestInterCom interCom;
  std::int32_t gfile = -1;
  fs::path scripts;
};

const char* const kOwnKeys[] = {"DefaultSkin",       "BaseLatencyBuffer16", "SmoothMidiCtrls",
                                "Control A Default", "Control B Default",   "Graphics Gamma",
                                "MouseWheel Raster", "DefaultUISize",       "KeyControl",
                                "Text Antialiasing", "NKS Auto Map",        "NKS Colour Fit"};
const char* const kBrowserKeys[] = {"ShowJunk",
                                    "ShowEmptyFolders",
                                    "ShowTagInspector",
                                    "ShowPresetInspector",
                                    "Always Save Into User Folder",
                                    "Generational Save",
                                    "Duplicate Names Folder",
                                    "Scan On Startup",
                                    "Profile Preset Scan",
                                    "Slow Preset Scan",
                                    "Show Folder Icons",
                                    "Consolidate Library"};

}  // namespace

TEST(Preferences, AFreshStoreGetsEveryDefaultInOnePass) {
  Skinned s;
  s.e.parse(
      "ALTERNATIVE filename='a.txt' name='Alpha'\nALTERNATIVE filename='b.txt' name='Beta'\n");
  ASSERT_NE(s.e.viewInterface.createPresetList("Presets", "main", 0, 64), nullptr);
  s.e.viewMan->applyStoredPreferences();
  std::int32_t stored = 0;
  for (const char* key : kOwnKeys) {
    SCOPED_TRACE(key);
    const char* section = std::strcmp(key, "MouseWheel Raster") == 0 ? "All"
                          : std::strncmp(key, "Control", 7) == 0 ||
                                  std::strncmp(key, "NKS", 3) == 0 ||
                                  std::strcmp(key, "BaseLatencyBuffer16") == 0 ||
                                  std::strcmp(key, "SmoothMidiCtrls") == 0
                              ? "AudioPrefs"
                              : "AllViews";
    PreferenceRecord* r = s.record(section, key);
    ASSERT_NE(r, nullptr);
    ++stored;
    EXPECT_GT(r->valueNameCount, 0);  // the options are attached
    const bool wanted = std::strcmp(section, "AudioPrefs") == 0 ||
                        std::strcmp(key, "DefaultSkin") == 0 ||
                        std::strcmp(key, "Graphics Gamma") == 0;
    const bool subscribed =
        std::find(r->listeners.begin(), r->listeners.end(),
                  static_cast<AM_View_IPreferenceListener*>(s.e.viewMan.get())) !=
        r->listeners.end();
    EXPECT_EQ(subscribed, wanted);
  }
  for (const char* key : kBrowserKeys) {
    SCOPED_TRACE(key);
    PreferenceRecord* r = s.record("PresetBrowser", key);
    ASSERT_NE(r, nullptr);
    ++stored;
    EXPECT_TRUE(r->listeners.empty());
  }
  EXPECT_EQ(stored, 24);
  EXPECT_STREQ(s.record("AllViews", "DefaultSkin")->value, "Trommelux.txt");
  EXPECT_STREQ(s.record("AudioPrefs", "Control A Default")->value,
               s.record("AudioPrefs", "Control A Default")->valueName(2));
  // The engine is asked for each of its preferences.
  EXPECT_NE(std::find(s.interCom.sent.begin(), s.interCom.sent.end(),
                      "\\@AudioMan\\#COM_REQUEST_AUDIO_PREF\\+NKS Auto Map"),
            s.interCom.sent.end());
  // A change of an engine preference goes to the engine.
  s.interCom.sent.clear();
  s.e.viewMan->setPreference("AudioPrefs", "NKS Auto Map", "YES", 0, 3, false);
  EXPECT_EQ(s.interCom.sent,
            (std::vector<std::string>{"\\@AudioMan\\#COM_SET_AUDIO_PREF\\+NKS Auto Map:YES"}));
  // Choosing a skin in the preferences writes "GFile" and asks for the switch.
  s.e.viewMan->setPreference("AllViews", "DefaultSkin", "Beta", 0, 1, false);
  EXPECT_EQ(s.e.viewMan->getPendingSkin(), 1);
  EXPECT_STREQ(static_cast<const char*>(s.e.provider.valuePointer(s.gfile)), "Beta");
  // One alternative: no "DefaultSkin".
  Skinned one;
  one.e.parse("ALTERNATIVE filename='a.txt' name='Alpha'\n");
  std::vector<const AM_ViewPreferenceDescription*> descriptions;
  one.e.viewMan->getPreferenceDescriptions(descriptions);
  EXPECT_EQ(descriptions.size(), 11u);
  for (const AM_ViewPreferenceDescription* d : descriptions) EXPECT_STRNE(d->key, "DefaultSkin");
}

TEST(Preferences, TypedGettersStoreTheirDefault) {
  Skinned s;
  EXPECT_EQ(s.e.viewMan->getIntPreference("Knob", "Raster", 0, 7, 1), 7);
  EXPECT_NE(s.data.readUser("com.Qorv.Trommelux.Preferences.txt").find("'Knob:Raster:7'"),
            std::string::npos)
      << s.data.readUser("com.Qorv.Trommelux.Preferences.txt");
  EXPECT_EQ(s.e.viewMan->getIntPreference("Knob", "Raster", 0, 9, 1), 7);
  EXPECT_FLOAT_EQ(s.e.viewMan->getFloatPreference("Knob", "Speed", 0, 0.5f, 1), 0.5f);
  EXPECT_STREQ(s.e.viewMan->getStringPreference("Knob", "Look", 0, "flat", 1), "flat");
  EXPECT_FALSE(s.e.viewMan->isKeyControlEnabled());
  s.e.viewMan->setKeyControlEnabled(true);
  EXPECT_TRUE(s.e.viewMan->isKeyControlEnabled());
}

TEST(Skins, DefaultIsTheProjectsSkinThenTheUsersThenTheDefaultFile) {
  Skinned s;
  const fs::path theme = s.data.supportFolder() / "Themes" / "Dark" / "Scripts" / "Trommelux.txt";
  s.write(theme, "CONTROL type='Pane' name='FromDark' parent='root'\n");
  s.write(s.scripts / "other.txt", "CONTROL type='Pane' name='FromOther' parent='root'\n");
  s.write(s.scripts / "Trommeluxdefault.txt",
          "CONTROL type='Pane' name='FromDefault' parent='root'\n");
  s.e.viewMan->findUserFolders();
  s.e.parse("ALTERNATIVE filename='other.txt' name='Other'\n");
  s.e.viewMan->setPreference("AllViews", "DefaultSkin", "Other", 0, 1, false);
  struct Case {
    const char* gfile;
    const char* defaultSkin;
    const char* loaded;
    std::int32_t variant;
  };
  for (const Case& c : {Case{"Dark", "Other", "FromDark", 1}, Case{"", "Other", "FromOther", 0},
                        Case{"Nope", "Nope", "FromDefault", 0}}) {
    SCOPED_TRACE(c.loaded);
    s.setSkinParameter(c.gfile);
    s.e.viewMan->setPreferenceQuietly("AllViews", "DefaultSkin", c.defaultSkin, 0, 1, false);
    s.e.viewMan->createRootView();
    s.e.viewMan->loadScript("default");
    EXPECT_NE(s.e.find(c.loaded), nullptr);
    EXPECT_EQ(s.e.viewMan->getSkinVariant(), c.variant);
  }
  // The default-skin file names the default by its line.
  std::string name;
  s.write(s.scripts / "Trommeluxdefault.txt", "THEME name='Dark'\n");
  EXPECT_TRUE(s.e.viewMan->readDefaultSkinName(name));
  EXPECT_EQ(name, "Dark");
  s.write(s.scripts / "Trommeluxdefault.txt", "INCLUDE filename='other.txt'\n");
  EXPECT_TRUE(s.e.viewMan->readDefaultSkinName(name));
  EXPECT_EQ(name, "Other");
  s.write(s.scripts / "Trommeluxdefault.txt", "INCLUDE filename='gone.txt'\n");
  EXPECT_FALSE(s.e.viewMan->readDefaultSkinName(name));
}

TEST(Skins, TheCurrentSkinBecomesTheDefault) {
  trx_test::LogCapture log;
  Skinned s;
  const fs::path themes = s.data.supportFolder() / "Themes";
  s.write(themes / "Dark" / "Scripts" / "Trommelux.txt", "\n");
  s.write(themes / "It's" / "Scripts" / "Trommelux.txt", "\n");
  s.e.viewMan->findUserFolders();
  s.e.parse("ALTERNATIVE filename='main.txt' name='Main'\n");
  // The user's own copy: the data folder's stays the installation's.
  s.write(s.scripts / "Trommeluxdefault.txt", "INCLUDE filename='main.txt'\n");
  const fs::path file = s.data.userFolder() / "Trommeluxdefault.txt";
  auto read = [&] {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Theme 1 current.
  s.setSkinParameter("Dark");
  s.e.viewMan->loadScript("default");
  s.e.viewMan->makeCurrentSkinDefault();
  EXPECT_EQ(read(), "THEME name='Dark'\n");
  EXPECT_STREQ(s.e.viewMan->getPreference("AllViews", "DefaultSkin", 0), "Dark");
  // A theme whose name holds a quote cannot be written.
  s.setSkinParameter("It's");
  s.e.viewMan->loadScript("default");
  ASSERT_EQ(s.e.viewMan->getSkinVariant(), 2);
  s.e.viewMan->makeCurrentSkinDefault();
  EXPECT_EQ(read(), "THEME name='Dark'\n");
  EXPECT_TRUE(log.contains("holds a quote and cannot be made the default"));
  // A declared alternative (variant 0) whose file is the main setup (there: a missing one would
  // give way to the default look).
  s.write(s.scripts / "main.txt", "\n");
  s.setSkinParameter("");
  s.e.viewMan->setPath(AM_ViewMan::kPathMainSetup, s.scripts / "main.txt");
  s.e.viewMan->switchToScriptSet(2);
  ASSERT_EQ(s.e.viewMan->getSkinVariant(), 0);
  s.e.viewMan->makeCurrentSkinDefault();
  EXPECT_EQ(read(), "INCLUDE filename='main.txt'\n");
  EXPECT_STREQ(s.e.viewMan->getPreference("AllViews", "DefaultSkin", 0), "Main");
  // The bare product path is refused.
  s.e.viewMan->setPath(AM_ViewMan::kPathMainSetup, s.scripts / "Trommelux");
  s.e.viewMan->makeCurrentSkinDefault();
  EXPECT_TRUE(log.contains("Couldn't make default: Editor opened on default theme..."));
  std::ifstream shipped(s.scripts / "Trommeluxdefault.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()),
            "INCLUDE filename='main.txt'\n");
}

// A system-wide install: the data folder belongs to root and nobody else may write there. A user
// who makes a theme the default still gets it in the next editor: the choice goes to the user's
// own settings folder (the preference and their copy of the default-skin file).
TEST(Skins, TheDefaultLookIsRememberedWithAReadOnlyDataFolder) {
  Skinned s;
  s.write(s.data.supportFolder() / "Themes" / "Dark" / "Scripts" / "Trommelux.txt",
          "CONTROL type='Pane' name='FromDark' parent='root'\n");
  s.write(s.scripts / "main.txt", "CONTROL type='Pane' name='FromMain' parent='root'\n");
  s.write(s.scripts / "Trommeluxdefault.txt", "INCLUDE filename='main.txt'\n");
  for (const fs::path& folder : {s.scripts, s.data.supportFolder(), s.data.dataFolder()})
    fs::permissions(folder, fs::perms(0555));
  ASSERT_EQ(::chown(s.data.home().c_str(), trx_test::kUnprivilegedId, trx_test::kUnprivilegedId),
            0);
  const auto outcome = trx_test::asUnprivilegedUser([&] {
    s.e.viewMan->findUserFolders();
    s.setSkinParameter("Dark");
    s.e.viewMan->loadScript("default");
    s.e.viewMan->makeCurrentSkinDefault();
    // What the next editor reads: the user's file and their copy of the default-skin file.
    std::ifstream prefs(s.data.userFolder() / "com.Qorv.Trommelux.Preferences.txt");
    const std::string text{std::istreambuf_iterator<char>(prefs), std::istreambuf_iterator<char>()};
    std::string named;
    return text.find("'AllViews:DefaultSkin:Dark'") != std::string::npos &&
           s.e.viewMan->readDefaultSkinName(named) && named == "Dark";
  });
  for (const fs::path& folder : {s.data.dataFolder(), s.data.supportFolder(), s.scripts})
    fs::permissions(folder, fs::perms(0755));
  EXPECT_EQ(outcome, trx_test::ChildOutcome::Passed);
}

TEST(Skins, SwitchingReloadsTheGuiOrChangesNothing) {
  trx_test::LogCapture log;
  Skinned s;
  s.write(s.scripts / "b.txt",
          "CONTROL type='Pane' name='FromB' bounds='30 40 100 80' parent='root'\n");
  s.e.parse(
      "ALTERNATIVE filename='a.txt' name='A'\nALTERNATIVE filename='b.txt' name='B'\n"
      "CONTROL type='Pane' name='Before' parent='root'\n");
  // A position without an alternative: nothing changes, drawing stays on.
  EXPECT_FALSE(s.e.viewMan->switchToScriptSet(5));
  EXPECT_NE(s.e.find("Before"), nullptr);
  log.clear();
  s.e.viewMan->onTimer();
  EXPECT_FALSE(log.contains("absolutelyNoDrawing"));
  // A switch requested for the next timer step.
  s.e.viewMan->requestSkin(1);
  s.e.viewMan->onTimer();
  EXPECT_EQ(s.e.find("Before"), nullptr);
  ASSERT_NE(s.e.find("FromB"), nullptr);
  EXPECT_EQ(s.e.find("FromB")->bounds().x, 0.0f);  // fitted to the origin
  EXPECT_EQ(s.e.viewMan->getPendingSkin(), -1);
  EXPECT_EQ(s.e.viewMan->getPath(AM_ViewMan::kPathMainSetup), s.scripts / "b.txt");
}

TEST(Skins, FileNamesOfPaths) {
  Editor e;
  struct Case {
    const char* path;
    const char* name;
  };
  for (const Case& c : {Case{"a/b\\c.txt", "c.txt"}, Case{"a\\b/c", "c"}, Case{"plain", "plain"},
                        Case{"ends/", ""}, Case{"", ""}}) {
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(e.viewMan->fileNameOfPath(c.path), c.name);
  }
}

}  // namespace
}  // namespace preferences_skins_test_cpp
