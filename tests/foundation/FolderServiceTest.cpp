/*
 * Exercises the lookup of an audio plug-in's folders against a temporary tree: finding the
 * product's data folder, mapping numeric folder kinds to paths, creating missing folders,
 * repairing permissions and reading links. A fixture builds the tree and installs fakes for the
 * plug-in location, the key store and the user's known folders, which the functions under test
 * reach through global pointers. The tests then change files, links or stored values and compare
 * the answers, the disk and the captured log. Within a test the steps build on one another,
 * because a later expectation often depends on what an earlier lookup created or removed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AM_FolderService.h"
#include "AM_KeyStore.h"
#include "AM_KnownFolders.h"
#include "AM_PluginLocation.h"
#include "AM_PreferenceFile.h"
#include "InChildProcess.h"
#include "LogCapture.h"
#include "TempHome.h"

namespace folder_service_test_cpp {
namespace {

namespace fs = std::filesystem;
using AM_Platform::KeyScope;

namespace {

// A temporary tree with a plug-in file stand-in, a key store and user folders of its own.
class FolderServiceFixture : public testing::Test {
 protected:
  // The install calls receive addresses of fixture members, so TearDown has to withdraw them while
  // the members are still alive. The known folders are only registered as paths here; no directory
  // is made for them, and some tests rely on that.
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
  // Withdraws the three fakes in the reverse order of their installation. GoogleTest destroys the
  // fixture object after this, so a pointer left installed would dangle into the next test.
  void TearDown() override {
    AM_Platform::installKnownFolders(nullptr);
    AM_Platform::installKeyStore(nullptr);
    AM_Platform::installPluginLocation(nullptr);
  }

  // A valid data folder inside the given folder.
  fs::path makeDataFolder(const fs::path& folder, const std::string& name = "Trommelux.data") {
    // The inner "Data" entry is what makes the folder valid. Parents are created as well, so
    // callers may pass a folder that does not exist yet.
    fs::create_directories(folder / name / "Data");
    return folder / name;
  }
  // Discovery must reflect the current state on each call: the tests change the disk and the key
  // store between calls and expect the new answer at once.
  std::optional<fs::path> find() { return AM_STD::findDataFolder(u"Trommelux"); }

  // Declaration order matters from here on: mRoot is read from mHome, and the paths and the key
  // store below are built from mRoot in their initializers.
  trx_test::TempHome mHome;
  fs::path mRoot = mHome.root();
  fs::path mPlugins = mRoot / "plugins";
  fs::path mPluginFile = mPlugins / "Trommelux.so";
  AM_Platform::FakePluginLocation mPlugin;
  // The first folder backs the CurrentUser scope; KeyStoreValues replaces it with a plain file to
  // make writing fail.
  AM_Platform::FileKeyStore mStore{mRoot / "user-config", mRoot / "machine-config"};
  AM_Platform::FakeKnownFolders mFolders;
  trx_test::LogCapture mLog;
};

}  // namespace

// All candidates are in place from the start, and each block disables the current winner, so the
// expectations spell out the priority: the folder beside the plug-in, the link bearing the
// product's name, the per-user value, the machine value, then another *.data.lnk. Reordering the
// blocks would let an earlier candidate hide the one being tested.
TEST_F(FolderServiceFixture, DiscoveryTakesTheStepsInOrder) {
  const fs::path beside = makeDataFolder(mPlugins);
  const fs::path viaShortcut = makeDataFolder(mRoot / "linked");
  fs::create_symlink(viaShortcut, mPlugins / "Trommelux.data.lnk");
  const fs::path viaUser = makeDataFolder(mRoot / "user-choice");
  mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath",
                     viaUser.string());
  // The two stored values differ in meaning: the per-user one names the data folder itself, while
  // the machine one names its parent. Here "shared" is stored and "shared/Trommelux.data" is the
  // answer.
  const fs::path viaMachine = makeDataFolder(mRoot / "shared");
  mStore.writeString(KeyScope::LocalMachine, "Software\\QORV\\VST", "DataPath",
                     (mRoot / "shared").string());
  // Any *.data.lnk: the data folder beside the folder it points to.
  const fs::path viaOther = makeDataFolder(mRoot / "sounds");
  // Other.data has no "Data" inside and need not be valid; it only leads to its parent. The path
  // goes from Other.data.lnk to sounds/Other.data, up to sounds, and then to
  // sounds/Trommelux.data.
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
  // "Data" is put back so that the lower-case name is the only reason left to refuse this folder.
  fs::create_directories(mPlugins / "trommelux.data" / "Data");
  EXPECT_EQ(find(), viaShortcut);

  // Only the link goes; the folder it pointed to stays valid but can no longer be reached.
  fs::remove(mPlugins / "Trommelux.data.lnk");
  EXPECT_EQ(find(), viaUser);

  // The per-user value must name the data folder itself, in its exact case.
  mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath",
                     (mRoot / "user-choice").string());
  EXPECT_EQ(find(), viaMachine);
  // This target is complete, with "Data" inside, so falling through to the machine value can only
  // come from the lower-case "trommelux".
  mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath",
                     (mPlugins / "trommelux.data").string());
  EXPECT_EQ(find(), viaMachine);

  fs::remove_all(viaMachine);
  EXPECT_EQ(find(), viaOther);

  fs::remove_all(viaOther);
  // upper/Trommelux.data is still valid at this point, and x.DATA.lnk leads to its neighbour.
  // Finding nothing therefore proves that the link suffix is matched with regard to case.
  EXPECT_EQ(find(), std::nullopt);
}

// A folder counts as valid when it is a directory named exactly product plus ".data" and holds an
// entry called "Data", which may be a file. The rows break one condition at a time; "Tromme"
// guards against accepting a mere prefix of the name, and the lone surrogate must give false
// rather than an exception.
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
  // Columns are kind, domain, sub-folder and expected path. For kind 1 the domain picks the tree:
  // 0 gives UserPresets, while 1 and 5 give Presets. An empty sub-folder falls back to the product
  // name, so {1, 1, "Bank A"} becomes Presets/Bank A but {1, 5, ""} becomes Presets/Trommelux.
  // Kind 16 places the name in the middle: "Pads" gives NKS/Pads/.previews.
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
    // The last argument is the creation mode. With 0 a missing folder is made, which is why the
    // directory check below holds although the data folder starts out with nothing but "Data".
    const auto found = SFindDirectory(c.kind, c.domain, "Qorv", "Trommelux", c.sub, 0);
    if (!c.expected) {
      EXPECT_EQ(found, std::nullopt);
      continue;
    }
    EXPECT_EQ(found, data / *c.expected);
    EXPECT_TRUE(fs::is_directory(data / *c.expected));
  }
}

// Users move "Support" or "Data" to another disk or a synced folder and link them back: the
// folders are found through the links, and what is written there lands in the linked folder.
TEST_F(FolderServiceFixture, LinkedSubFoldersAreFound) {
  const fs::path data = makeDataFolder(mPlugins);
  fs::remove_all(data / "Data");
  fs::create_directories(mRoot / "disk" / "Data");
  fs::create_directories(mRoot / "sync" / "Support");
  fs::create_symlink(mRoot / "disk" / "Data", data / "Data");
  fs::create_symlink(mRoot / "sync" / "Support", data / "Support");
  // Mode 0 has to come first: it creates Themes through the link, and mode 1, which answers only
  // existing folders, then finds it. The answers keep the path through the link instead of the
  // resolved target.
  for (std::int32_t mode : {0, 1}) {
    EXPECT_EQ(SFindDirectory(0, 0, "Qorv", "Trommelux", "", mode), data / "Data");
    EXPECT_EQ(SFindDirectory(8, 0, "Qorv", "Trommelux", "", mode), data / "Support");
    EXPECT_EQ(SFindDirectory(22, 0, "Qorv", "Trommelux", "", mode), data / "Support" / "Themes");
  }
  EXPECT_TRUE(fs::is_directory(mRoot / "sync" / "Support" / "Themes"));
  // Creating Themes must not have replaced the user's link with a real folder.
  EXPECT_TRUE(fs::is_symlink(data / "Support"));

  // A dangling link stays a missing folder that cannot be made.
  fs::remove(data / "Support");
  fs::create_symlink(mRoot / "unplugged" / "Support", data / "Support");
  EXPECT_EQ(SFindDirectory(8, 0, "Qorv", "Trommelux", "", 0), std::nullopt);
  EXPECT_FALSE(fs::exists(mRoot / "unplugged"));
}

// A system-wide install the user cannot write: the user's own state (settings, user presets,
// the preset database, backups) cannot live in the data folder, so it goes to the user's XDG
// folders under the product's name; the factory folders are still read from the data folder.
TEST_F(FolderServiceFixture, AReadOnlyInstallKeepsUserStateInTheUsersFolders) {
  const fs::path data = makeDataFolder(mPlugins);
  fs::create_directories(data / "Presets" / "Trommelux");
  fs::create_directories(data / "Support");  // shipped, but not the user's to write
  const fs::path userHome = mRoot / "user-home";
  fs::create_directories(userHome);
  // Permission bits do not hold root back, so under root the lookups run with an unprivileged id,
  // and that id must own the home folder to create anything in it. Changing the owner needs root,
  // hence the condition.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(userHome.c_str(), trx_test::kUnprivilegedId, trx_test::kUnprivilegedId), 0);
  }
  // Read and search for all, write for none: another user can still look inside the data folder
  // but cannot add to it.
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;
  // This has to follow the creation of the sub-folders above, since an ordinary owner could not
  // create them afterwards. Search permission remains, so the mode of "Support" can still be
  // changed.
  fs::permissions(data, readOnly);
  fs::permissions(data / "Support", readOnly);
  const ProductIdentity identity =
      makeProductIdentity("Trommelux", "Qorv", "Trommelux", "Trommelux", true);

  // The body runs in a child process, so its environment changes do not reach this one. Failures
  // are therefore reported through the return value and stderr, as an EXPECT failing in the child
  // would not be recorded here.
  const auto outcome = trx_test::asUnprivilegedUser([&] {
    ::setenv("HOME", userHome.c_str(), 1);
    bool ok = true;
    // Notes a mismatch and carries on, so one run prints all of them. The lookups create folders
    // as they go, which makes the order of the calls below significant.
    const auto expect = [&](const char* what, std::int32_t kind, std::int32_t domain,
                            std::int32_t mode, std::optional<fs::path> wanted) {
      const auto got = SFindDirectory(kind, domain, "Qorv", "Trommelux", "", mode);
      if (got == wanted) return;
      ok = false;
      std::fprintf(stderr, "%s: got '%s', wanted '%s'\n", what, got ? got->c_str() : "nothing",
                   wanted ? wanted->c_str() : "nothing");
    };
    // Settings and data part ways here. "Support" is replaced by the config folder itself, so
    // Themes sits directly below it, whereas user presets, the preset database and backups keep
    // their usual sub-paths under the share folder.
    const fs::path config = userHome / ".config" / "Trommelux";
    const fs::path share = userHome / ".local" / "share" / "Trommelux";
    expect("Backups before they exist", 19, 0, 1, std::nullopt);
    expect("Support", 8, 1, 0, config);
    expect("Themes", 22, 0, 0, config / "Themes");
    expect("UserPresets", 1, 0, 0, share / "UserPresets" / "Trommelux");
    expect("PresetDatabase", 14, 0, 0, share / "PresetDatabase");
    // Asked again now that the earlier lookups have created the share folder itself: mode 1 must
    // still answer nothing until the next call makes Backups.
    expect("Backups", 19, 0, 1, std::nullopt);
    expect("Backups", 19, 0, 0, share / "Backups");
    expect("Data", 0, 0, 0, data / "Data");
    expect("factory presets", 1, 1, 1, data / "Presets" / "Trommelux");
    // The preference file is written and read there.
    PreferenceRecord record;
    PreferenceRecord::copyField(record.section, "AllViews");
    PreferenceRecord::copyField(record.key, "KeyControl");
    PreferenceRecord::copyField(record.value, "YES");
    // The call stands left of the && so that the file is written even after an earlier mismatch;
    // with the operands swapped, a false ok would skip it.
    ok = writePreferencesFile(preferencesFileName(identity).c_str(), &record, identity, "me") && ok;
    ok = fs::exists(config / "com.Qorv.Trommelux.Preferences.txt") && ok;
    // Absolute XDG folders are used; relative ones are not.
    ::setenv("XDG_CONFIG_HOME", (userHome / "cfg").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (userHome / "dat").c_str(), 1);
    expect("Support in XDG_CONFIG_HOME", 8, 0, 0, userHome / "cfg" / "Trommelux");
    expect("UserPresets in XDG_DATA_HOME", 1, 0, 0,
           userHome / "dat" / "Trommelux" / "UserPresets" / "Trommelux");
    ::setenv("XDG_CONFIG_HOME", "cfg", 1);
    ::setenv("XDG_DATA_HOME", "dat", 1);
    // The relative value "cfg" is ignored and the default below HOME applies again, giving
    // .config/Trommelux rather than a folder relative to the working directory.
    expect("Support, relative XDG_CONFIG_HOME", 8, 0, 0, config);
    expect("UserPresets, relative XDG_DATA_HOME", 1, 0, 0, share / "UserPresets" / "Trommelux");
    return ok;
  });
  // Write access is added back before the lookups at the end, which have to create UserPresets in
  // the data folder.
  fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
  fs::permissions(data / "Support", fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(outcome, trx_test::ChildOutcome::Passed);
  // Themes was requested in the child, so an empty "Support" shows that it was not created in the
  // install.
  EXPECT_TRUE(fs::is_empty(data / "Support"));
  EXPECT_FALSE(fs::exists(data / "UserPresets"));

  // Where the data folder can be written, everything stays in it.
  EXPECT_EQ(SFindDirectory(8, 0, "Qorv", "Trommelux", "", 0), data / "Support");
  EXPECT_EQ(SFindDirectory(1, 0, "Qorv", "Trommelux", "", 0), data / "UserPresets" / "Trommelux");
}

TEST_F(FolderServiceFixture, UserFoldersAndThePluginFileNeedNoProduct) {
  // Mode 1 normally refuses a missing folder, but kind 7 creates Documents all the same. Its
  // domain selects the folder: 0 is the user's own, 1 the public one, and 2 has none.
  EXPECT_EQ(SFindDirectory(7, 0, "", "", "", 1), mRoot / "home" / "Documents");
  EXPECT_TRUE(fs::is_directory(mRoot / "home" / "Documents"));  // created as the shell does
  EXPECT_EQ(SFindDirectory(7, 1, "", "", "", 1), mRoot / "public");
  EXPECT_EQ(SFindDirectory(7, 2, "", "", "", 0), std::nullopt);
  // The Desktop and Downloads folders are the user's business: a lookup never makes them, and
  // answers them only once they are there.
  EXPECT_EQ(SFindDirectory(11, 0, "", "", "", 0), std::nullopt);
  EXPECT_EQ(SFindDirectory(13, 0, "", "", "", 0), std::nullopt);
  EXPECT_FALSE(fs::exists(mRoot / "home" / "Desktop"));
  EXPECT_FALSE(fs::exists(mRoot / "home" / "Downloads"));
  fs::create_directories(mRoot / "home" / "Desktop");
  fs::create_directories(mRoot / "home" / "Downloads");
  EXPECT_EQ(SFindDirectory(11, 0, "", "", "", 0), mRoot / "home" / "Desktop");
  EXPECT_EQ(SFindDirectory(13, 0, "", "", "", 0), mRoot / "home" / "Downloads");
  // Kind 21 answers with the plug-in file itself, not with a folder, and only while that file
  // exists.
  EXPECT_EQ(SFindDirectory(21, 0, "", "", "", 0), mPluginFile);

  // With a valid data folder beside the plug-in, the empty product name is the only reason for the
  // lookups below to fail.
  makeDataFolder(mPlugins);
  for (std::int32_t kind : {0, 1, 2, 8, 16, 22, 24})
    EXPECT_EQ(SFindDirectory(kind, 0, "", "", "", 0), std::nullopt);

  // A plug-in file that is gone is no answer.
  mPlugin.set(mPlugins / "gone.so");
  EXPECT_EQ(SFindDirectory(21, 0, "", "", "", 0), std::nullopt);
}

// Mode 1 answers only a folder that exists, mode 2 answers a missing path without creating it, and
// 0 creates it. The unlisted mode 7 behaves like 0.
TEST_F(FolderServiceFixture, CreationModes) {
  const fs::path base = mRoot / "modes";
  EXPECT_EQ(AM_STD::applyCreationMode(base / "a" / "b", 1), std::nullopt);
  EXPECT_EQ(AM_STD::applyCreationMode(base / "a" / "b", 2), base / "a" / "b");
  // Checked before the first creating call: neither mode 1 nor mode 2 may leave even a parent
  // folder behind.
  EXPECT_FALSE(fs::exists(base));
  EXPECT_EQ(AM_STD::applyCreationMode(base / "a" / "b", 0), base / "a" / "b");
  EXPECT_TRUE(fs::is_directory(base / "a" / "b"));
  EXPECT_EQ(AM_STD::applyCreationMode(base / "c", 7), base / "c");
  EXPECT_TRUE(fs::is_directory(base / "c"));
  EXPECT_EQ(AM_STD::applyCreationMode(base / "c", 1), base / "c");

  // A link to a folder is that folder (users keep folders elsewhere and link them in); a file, a
  // link to a file and a dangling link are no folder, whatever the mode, and are left alone.
  std::ofstream(base / "file") << "x";
  fs::create_symlink(base / "c", base / "link-to-folder");
  fs::create_symlink(base / "file", base / "link-to-file");
  fs::create_symlink(base / "nowhere", base / "dangling");
  // Mode 2 is the telling one here: it accepts a path where nothing exists, yet must refuse one
  // occupied by something that is not a folder.
  for (std::int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(AM_STD::applyCreationMode(base / "link-to-folder", mode), base / "link-to-folder");
    for (const char* name : {"file", "link-to-file", "dangling"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(AM_STD::applyCreationMode(base / name, mode), std::nullopt);
    }
  }
  EXPECT_FALSE(fs::exists(base / "nowhere"));
  EXPECT_TRUE(fs::is_symlink(base / "dangling"));
  EXPECT_TRUE(mLog.contains("is not a folder"));

  // A file in the way of a missing parent: creating fails, nothing is answered.
  EXPECT_EQ(AM_STD::applyCreationMode(base / "file" / "sub", 0), std::nullopt);
}

// Only missing owner bits are added, and the rest of the mode is kept. A folder goes from 0500 to
// 0700; a file goes from 0440 to 0640 and gains no execute bit; a folder at 0741 already has full
// owner access and stays as it is.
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
  // A link counts as success although nothing is changed, so the target is still at 0400
  // afterwards.
  EXPECT_TRUE(AM_STD::makeWritable(mRoot / "link"));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read);

  EXPECT_FALSE(AM_STD::makeWritable(mRoot / "missing"));
  EXPECT_TRUE(mLog.contains("Error: Failed to fix permissions for '" +
                            (mRoot / "missing").string() + "': "));

  // A found folder that is read-only loses it.
  const fs::path data = makeDataFolder(mPlugins);
  fs::permissions(data / "Data", fs::perms::owner_read | fs::perms::owner_exec);
  // The lookup itself repairs the folder it returns, even in mode 1, which creates nothing: "Data"
  // goes in at 0500 and comes out with full owner access.
  EXPECT_EQ(SFindDirectory(0, 0, "", "Trommelux", "", 1), data / "Data");
  EXPECT_EQ(fs::status(data / "Data").permissions() & fs::perms::owner_all, fs::perms::owner_all);
}

TEST_F(FolderServiceFixture, NamesMayNotLeaveTheDataFolder) {
  const fs::path data = makeDataFolder(mPlugins);
  EXPECT_EQ(SFindDirectory(3, 0, "", "Trommelux", "../../escape", 0), std::nullopt);
  // Joining an absolute path with the / operator of std::filesystem discards the left side, so
  // without a check this name would replace the data folder altogether.
  EXPECT_EQ(SFindDirectory(1, 1, "", "Trommelux", (mRoot / "abs").string(), 0), std::nullopt);
  EXPECT_FALSE(fs::exists(mRoot / "escape"));
  EXPECT_FALSE(fs::exists(mRoot / "abs"));
  // The message gives the domain as d and the kind as t, the reverse of the argument order. The
  // call below with kind 3 and domain 2 is thus logged as d:2 t:3.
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
  // The exact name "Tuning" is special and maps to Tunefiles. Any difference in case makes it an
  // ordinary module, so "tuning" gets a folder of its own under Modules, created on first use.
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "Tuning"), data / "Tunefiles");
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "tuning"), data / "Modules" / "tuning");
  EXPECT_TRUE(fs::is_directory(data / "Modules" / "tuning"));
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "tuning"), data / "Modules" / "tuning");

  // This relies on Modules having been created by the "tuning" lookup above; otherwise the stream
  // could not open the file.
  std::ofstream(data / "Modules" / "LFO") << "in the way";
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "LFO"), std::nullopt);
  EXPECT_TRUE(mLog.contains(
      "Error(SFindModuleDirectory): could not resolve link or link is not a directory '" +
      (data / "Modules" / "LFO").string() + "'"));
  // A module folder kept elsewhere and linked in is used; a dangling link is not.
  fs::create_directories(mRoot / "elsewhere");
  fs::create_symlink(mRoot / "elsewhere", data / "Modules" / "Linked");
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "Linked"), data / "Modules" / "Linked");
  fs::create_symlink(mRoot / "gone", data / "Modules" / "Gone");
  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "Gone"), std::nullopt);
  EXPECT_FALSE(fs::exists(mRoot / "gone"));

  EXPECT_EQ(SFindModuleDirectory(0, "", "Trommelux", "", "../../x"), std::nullopt);
  EXPECT_TRUE(mLog.contains("Error(SFindModuleDirectory): failed for module :../../x"));

  // No data folder exists for the product "Other", so the search ends before a module path is
  // formed and the message shows an empty path in its quotes.
  EXPECT_EQ(SFindModuleDirectory(0, "", "Other", "", "LFO"), std::nullopt);
  EXPECT_TRUE(mLog.contains("Error(SFindModuleDirectory): could not find module dir ''"));
}

TEST_F(FolderServiceFixture, KeyStoreValues) {
  const fs::path data = makeDataFolder(mRoot / "chosen");
  EXPECT_TRUE(AM_STD::storeDataPath(data, "Trommelux"));
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath"),
            data.string());
  // "chosen" is neither beside the plug-in nor linked from there, so only the value just stored
  // can lead to it.
  EXPECT_EQ(find(), data);

  // Only a valid data folder is stored.
  EXPECT_FALSE(AM_STD::storeDataPath(mRoot / "chosen", "Trommelux"));
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath"),
            data.string());

  // NUL characters in a stored value are dropped when it is read.
  mStore.writeString(KeyScope::LocalMachine, "Software\\QORV\\VST", "DataPath",
                     std::string("/a\0b", 4) + '\0');
  // The stored text is five characters long: slash, a, NUL, b, NUL. Dropping both NULs leaves
  // "/ab", so reading does not stop at the first one. The explicit length 4 above is needed
  // because a string built from the bare literal would end after "/a".
  EXPECT_EQ(AM_STD::readRegistryString(KeyScope::LocalMachine, "Software\\QORV\\VST", "DataPath"),
            "/ab");

  // A store that cannot be written: false, logged, nothing lost.
  fs::remove_all(mRoot / "user-config");
  // A plain file where the store expects its folder blocks writing for root too, which removing
  // permissions would not.
  std::ofstream(mRoot / "user-config") << "blocked";
  EXPECT_FALSE(AM_STD::storeDataPath(data, "Trommelux"));
  EXPECT_TRUE(mLog.contains("could not store DataPath for Trommelux"));
}

TEST_F(FolderServiceFixture, LinkReaders) {
  fs::create_directories(mRoot / "target");
  fs::create_symlink(mRoot / "target", mRoot / "good.lnk");
  fs::create_symlink(mRoot / "gone", mRoot / "dangling.lnk");
  std::ofstream(mRoot / "plain.lnk") << "x";

  // Target and usable are separate answers: a dangling link still reports where it points but is
  // not usable, while a plain file has no target and is logged.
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

  // This variant folds both answers into one: the target if it is an existing directory, otherwise
  // nothing, whether the link dangles or is no link at all.
  EXPECT_EQ(AM_STD::resolveShortcutToDirectory(mRoot / "good.lnk"), mRoot / "target");
  EXPECT_EQ(AM_STD::resolveShortcutToDirectory(mRoot / "dangling.lnk"), std::nullopt);
  EXPECT_EQ(AM_STD::resolveShortcutToDirectory(mRoot / "plain.lnk"), std::nullopt);
}

}  // namespace
}  // namespace folder_service_test_cpp
