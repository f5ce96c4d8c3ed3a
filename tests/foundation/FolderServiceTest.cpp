#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AM_FolderService.h"
#include "AM_KeyStore.h"
#include "AM_KnownFolders.h"
#include "AM_PluginLocation.h"
#include "LogCapture.h"
#include "TempHome.h"

namespace fs = std::filesystem;
using AM_Platform::KeyScope;

namespace {

// A temporary tree with a plug-in file stand-in, a key store and user folders of its own.
class FolderServiceFixture : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(mPlugins);
    std::ofstream(mPluginFile) << "ELF";
    mPlugin.set(mPluginFile);
    AM_Platform::installPluginLocation(&mPlugin);
    AM_Platform::installKeyStore(&mStore);
    mFolders.set(AM_Platform::KnownFolder::Documents, mRoot / "home" / "Documents");
    mFolders.set(AM_Platform::KnownFolder::PublicDocuments, mRoot / "public");
    mFolders.set(AM_Platform::KnownFolder::Desktop, mRoot / "home" / "Desktop");
    mFolders.set(AM_Platform::KnownFolder::Downloads, mRoot / "home" / "Downloads");
    AM_Platform::installKnownFolders(&mFolders);
  }
  void TearDown() override {
    AM_Platform::installKnownFolders(nullptr);
    AM_Platform::installKeyStore(nullptr);
    AM_Platform::installPluginLocation(nullptr);
  }

  // A valid data folder inside the given folder.
  fs::path makeDataFolder(const fs::path& folder, const std::string& name = "Trommelux.data") {
    fs::create_directories(folder / name / "Data");
    return folder / name;
  }
  std::optional<fs::path> find() { return AM_STD::findDataFolder(u"Trommelux"); }

  trx_test::TempHome mHome;
  fs::path mRoot = mHome.root();
  fs::path mPlugins = mRoot / "plugins";
  fs::path mPluginFile = mPlugins / "Trommelux.so";
  AM_Platform::FakePluginLocation mPlugin;
  AM_Platform::FileKeyStore mStore{mRoot / "user-config", mRoot / "machine-config"};
  AM_Platform::FakeKnownFolders mFolders;
  trx_test::LogCapture mLog;
};

}  // namespace

TEST_F(FolderServiceFixture, DiscoveryTakesTheStepsInOrder) {
  const fs::path beside = makeDataFolder(mPlugins);
  const fs::path viaShortcut = makeDataFolder(mRoot / "linked");
  fs::create_symlink(viaShortcut, mPlugins / "Trommelux.data.lnk");
  const fs::path viaUser = makeDataFolder(mRoot / "user-choice");
  mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath",
                     viaUser.string());
  const fs::path viaMachine = makeDataFolder(mRoot / "shared");
  mStore.writeString(KeyScope::LocalMachine, "Software\\QORV\\VST", "DataPath",
                     (mRoot / "shared").string());
  // Any *.data.lnk: the data folder beside the folder it points to.
  const fs::path viaOther = makeDataFolder(mRoot / "sounds");
  fs::create_directories(mRoot / "sounds" / "Other.data");
  fs::create_symlink(mRoot / "sounds" / "Other.data", mPlugins / "Other.data.lnk");
  // Not considered: the suffix differs in case.
  makeDataFolder(mRoot / "upper");
  fs::create_directories(mRoot / "upper" / "X.data");
  fs::create_symlink(mRoot / "upper" / "X.data", mPlugins / "x.DATA.lnk");

  EXPECT_EQ(find(), beside);

  // Without "Data", or under a name of another case, the folder beside the plug-in is refused.
  fs::remove_all(beside / "Data");
  EXPECT_EQ(find(), viaShortcut);
  fs::rename(beside, mPlugins / "trommelux.data");
  fs::create_directories(mPlugins / "trommelux.data" / "Data");
  EXPECT_EQ(find(), viaShortcut);

  fs::remove(mPlugins / "Trommelux.data.lnk");
  EXPECT_EQ(find(), viaUser);

  // The per-user value must name the data folder itself, in its exact case.
  mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath",
                     (mRoot / "user-choice").string());
  EXPECT_EQ(find(), viaMachine);
  mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath",
                     (mPlugins / "trommelux.data").string());
  EXPECT_EQ(find(), viaMachine);

  fs::remove_all(viaMachine);
  EXPECT_EQ(find(), viaOther);

  fs::remove_all(viaOther);
  EXPECT_EQ(find(), std::nullopt);
}

TEST_F(FolderServiceFixture, ValidityTest) {
  const fs::path good = makeDataFolder(mRoot);
  struct Case {
    fs::path path;
    std::u16string product;
    bool valid;
  };
  fs::create_directories(mRoot / "file-data" / "Trommelux.data");
  std::ofstream(mRoot / "file-data" / "Trommelux.data" / "Data") << "a file will do";
  fs::create_directories(mRoot / "empty" / "Trommelux.data");
  std::ofstream(mRoot / "Vendrak.data") << "a file, not a folder";
  fs::create_directories(mRoot / "Data");
  const Case cases[] = {
      {good, u"Trommelux", true},
      {mRoot / "file-data" / "Trommelux.data", u"Trommelux", true},
      {mRoot / "empty" / "Trommelux.data", u"Trommelux", false},
      {good, u"trommelux", false},
      {good, u"Tromme", false},
      {mRoot / "Vendrak.data", u"Vendrak", false},
      {mRoot / "missing" / "Trommelux.data", u"Trommelux", false},
      {good, std::u16string(1, u'\xD800'), false},  // a name without a UTF-8 spelling
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(AM_STD::isValidDataFolder(c.path, c.product), c.valid);
  }
}

TEST_F(FolderServiceFixture, FolderKinds) {
  const fs::path data = makeDataFolder(mPlugins);
  struct Case {
    std::int32_t kind;
    std::int32_t domain;
    const char* sub;
    std::optional<fs::path> expected;  // relative to the data folder
  };
  const Case cases[] = {
      {0, 0, "", "Data"},
      {1, 0, "", "UserPresets/Trommelux"},
      {1, 1, "Bank A", "Presets/Bank A"},
      {1, 5, "", "Presets/Trommelux"},
      {2, 0, "", "Modules"},
      {3, 0, "", "NKS"},
      {3, 0, "Pads", "NKS/Pads"},
      {4, 0, "", "MetaAssignment"},
      {5, 0, "", "Tunefiles"},
      {6, 0, "", "CCMaps"},
      {8, 0, "", "Support"},
      {9, 0, "", std::nullopt},
      {10, 0, "", std::nullopt},
      {12, 0, "", "Documentation"},
      {14, 0, "", "PresetDatabase"},
      {15, 0, "", "Wavetables"},
      {16, 0, "Pads", "NKS/Pads/.previews"},
      {17, 0, "", std::nullopt},
      {18, 0, "", std::nullopt},
      {19, 0, "", "Backups"},
      {20, 0, "", "Receipts"},
      {22, 0, "", "Support/Themes"},
      {23, 0, "", "Locale"},
      {24, 0, "", "Presets/Trommelux/MIDI Programs"},
      {25, 0, "", std::nullopt},
      {-1, 0, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto found = SFindDirectory(c.kind, c.domain, "Qorv", "Trommelux", c.sub, 0);
    if (!c.expected) {
      EXPECT_EQ(found, std::nullopt);
      continue;
    }
    EXPECT_EQ(found, data / *c.expected);
    EXPECT_TRUE(fs::is_directory(data / *c.expected));
  }
}

TEST_F(FolderServiceFixture, UserFoldersAndThePluginFileNeedNoProduct) {
  EXPECT_EQ(SFindDirectory(7, 0, "", "", "", 1), mRoot / "home" / "Documents");
  EXPECT_TRUE(fs::is_directory(mRoot / "home" / "Documents"));  // created as the shell does
  EXPECT_EQ(SFindDirectory(7, 1, "", "", "", 1), mRoot / "public");
  EXPECT_EQ(SFindDirectory(7, 2, "", "", "", 0), std::nullopt);
  EXPECT_EQ(SFindDirectory(11, 0, "", "", "", 0), mRoot / "home" / "Desktop");
  EXPECT_EQ(SFindDirectory(13, 0, "", "", "", 0), mRoot / "home" / "Downloads");
  EXPECT_EQ(SFindDirectory(21, 0, "", "", "", 0), mPluginFile);

  makeDataFolder(mPlugins);
  for (std::int32_t kind : {0, 1, 2, 8, 16, 22, 24})
    EXPECT_EQ(SFindDirectory(kind, 0, "", "", "", 0), std::nullopt);

  // A plug-in file that is gone is no answer.
  mPlugin.set(mPlugins / "gone.so");
  EXPECT_EQ(SFindDirectory(21, 0, "", "", "", 0), std::nullopt);
}

TEST_F(FolderServiceFixture, CreationModes) {
  const fs::path base = mRoot / "modes";
  EXPECT_EQ(AM_STD::applyCreationMode(base / "a" / "b", 1), std::nullopt);
  EXPECT_EQ(AM_STD::applyCreationMode(base / "a" / "b", 2), base / "a" / "b");
  EXPECT_FALSE(fs::exists(base));
  EXPECT_EQ(AM_STD::applyCreationMode(base / "a" / "b", 0), base / "a" / "b");
  EXPECT_TRUE(fs::is_directory(base / "a" / "b"));
  EXPECT_EQ(AM_STD::applyCreationMode(base / "c", 7), base / "c");
  EXPECT_TRUE(fs::is_directory(base / "c"));
  EXPECT_EQ(AM_STD::applyCreationMode(base / "c", 1), base / "c");

  // Where a folder is expected, a file or a link is never followed, whatever the mode.
  std::ofstream(base / "file") << "x";
  fs::create_symlink(base / "c", base / "link-to-folder");
  fs::create_symlink(base / "nowhere", base / "dangling");
  for (const char* name : {"file", "link-to-folder", "dangling"}) {
    for (std::int32_t mode : {0, 1, 2}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(mode));
      EXPECT_EQ(AM_STD::applyCreationMode(base / name, mode), std::nullopt);
    }
  }
  EXPECT_FALSE(fs::exists(base / "nowhere"));
  EXPECT_TRUE(mLog.contains("is not a folder"));

  // A file in the way of a missing parent: creating fails, nothing is answered.
  EXPECT_EQ(AM_STD::applyCreationMode(base / "file" / "sub", 0), std::nullopt);
}

TEST_F(FolderServiceFixture, MakeWritableGivesTheOwnerAccess) {
  const fs::path folder = mRoot / "ro-folder";
  const fs::path file = mRoot / "ro-file";
  const fs::path open = mRoot / "open";
  fs::create_directories(folder);
  fs::create_directories(open);
  std::ofstream(file) << "x";
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  const fs::perms openPerms = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec;
  fs::permissions(open, openPerms);

  EXPECT_TRUE(AM_STD::makeWritable(folder));
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_TRUE(AM_STD::makeWritable(file));
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(AM_STD::makeWritable(open));
  EXPECT_EQ(fs::status(open).permissions(), openPerms);

  // A link is not followed: its target keeps its mode.
  fs::permissions(file, fs::perms::owner_read);
  fs::create_symlink(file, mRoot / "link");
  EXPECT_TRUE(AM_STD::makeWritable(mRoot / "link"));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read);

  EXPECT_FALSE(AM_STD::makeWritable(mRoot / "missing"));
  EXPECT_TRUE(mLog.contains("Error: Failed to fix permissions for '" +
                            (mRoot / "missing").string() + "': "));

  // A found folder that is read-only loses it.
  const fs::path data = makeDataFolder(mPlugins);
  fs::permissions(data / "Data", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(SFindDirectory(0, 0, "", "Trommelux", "", 1), data / "Data");
  EXPECT_EQ(fs::status(data / "Data").permissions() & fs::perms::owner_all, fs::perms::owner_all);
}

TEST_F(FolderServiceFixture, NamesMayNotLeaveTheDataFolder) {
  const fs::path data = makeDataFolder(mPlugins);
  EXPECT_EQ(SFindDirectory(3, 0, "", "Trommelux", "../../escape", 0), std::nullopt);
  EXPECT_EQ(SFindDirectory(1, 1, "", "Trommelux", (mRoot / "abs").string(), 0), std::nullopt);
  EXPECT_FALSE(fs::exists(mRoot / "escape"));
  EXPECT_FALSE(fs::exists(mRoot / "abs"));
  EXPECT_TRUE(mLog.contains("Error(SFindDirectory): failed for d:1 t:1"));
  // A sub-folder name that is not UTF-8 is a failure of the lookup, logged.
  EXPECT_EQ(SFindDirectory(3, 2, "", "Trommelux", "bad\xff", 0), std::nullopt);
  EXPECT_TRUE(mLog.contains("Error(SFindDirectory): failed for d:2 t:3"));
  // Nested names stay allowed.
  EXPECT_EQ(SFindDirectory(3, 0, "", "Trommelux", "Vendor/Bank", 0),
            data / "NKS" / "Vendor" / "Bank");
}

TEST_F(FolderServiceFixture, ModuleFolders) {
  const fs::path data = makeDataFolder(mPlugins);
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "Tuning"), data / "Tunefiles");
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "tuning"), data / "Modules" / "tuning");
  EXPECT_TRUE(fs::is_directory(data / "Modules" / "tuning"));
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "tuning"), data / "Modules" / "tuning");

  std::ofstream(data / "Modules" / "LFO") << "in the way";
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "LFO"), std::nullopt);
  EXPECT_TRUE(mLog.contains(
      "Error(SFindModuleDirectory): could not resolve link or link is not a directory '" +
      (data / "Modules" / "LFO").string() + "'"));
  fs::create_symlink(mRoot, data / "Modules" / "Linked");
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "Linked"), std::nullopt);

  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "../../x"), std::nullopt);
  EXPECT_TRUE(mLog.contains("Error(SFindModuleDirectory): failed for module :../../x"));

  EXPECT_EQ(SFindModuleDirectory(0, "", "Other", "", "LFO"), std::nullopt);
  EXPECT_TRUE(mLog.contains("Error(SFindModuleDirectory): could not find module dir ''"));
}

TEST_F(FolderServiceFixture, KeyStoreValues) {
  const fs::path data = makeDataFolder(mRoot / "chosen");
  EXPECT_TRUE(AM_STD::storeDataPath(data, "Trommelux"));
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath"),
            data.string());
  EXPECT_EQ(find(), data);

  // Only a valid data folder is stored.
  EXPECT_FALSE(AM_STD::storeDataPath(mRoot / "chosen", "Trommelux"));
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath"),
            data.string());

  // NUL characters in a stored value are dropped when it is read.
  mStore.writeString(KeyScope::LocalMachine, "Software\\QORV\\VST", "DataPath",
                     std::string("/a\0b", 4) + '\0');
  EXPECT_EQ(AM_STD::readRegistryString(KeyScope::LocalMachine, "Software\\QORV\\VST", "DataPath"),
            "/ab");

  // A store that cannot be written: false, logged, nothing lost.
  fs::remove_all(mRoot / "user-config");
  std::ofstream(mRoot / "user-config") << "blocked";
  EXPECT_FALSE(AM_STD::storeDataPath(data, "Trommelux"));
  EXPECT_TRUE(mLog.contains("could not store DataPath for Trommelux"));
}

TEST_F(FolderServiceFixture, LinkReaders) {
  fs::create_directories(mRoot / "target");
  fs::create_symlink(mRoot / "target", mRoot / "good.lnk");
  fs::create_symlink(mRoot / "gone", mRoot / "dangling.lnk");
  std::ofstream(mRoot / "plain.lnk") << "x";

  auto link = AM_STD::resolveLinkTarget(mRoot / "good.lnk");
  EXPECT_EQ(link.target, mRoot / "target");
  EXPECT_TRUE(link.usable);
  link = AM_STD::resolveLinkTarget(mRoot / "dangling.lnk");
  EXPECT_EQ(link.target, mRoot / "gone");
  EXPECT_FALSE(link.usable);
  link = AM_STD::resolveLinkTarget(mRoot / "plain.lnk");
  EXPECT_FALSE(link.target);
  EXPECT_TRUE(mLog.contains("Could not load link " + (mRoot / "plain.lnk").string() +
                            " - most likely that is not a link. Error '"));

  EXPECT_EQ(AM_STD::resolveShortcutToDirectory(mRoot / "good.lnk"), mRoot / "target");
  EXPECT_EQ(AM_STD::resolveShortcutToDirectory(mRoot / "dangling.lnk"), std::nullopt);
  EXPECT_EQ(AM_STD::resolveShortcutToDirectory(mRoot / "plain.lnk"), std::nullopt);
}
