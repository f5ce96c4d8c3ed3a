/*
 * Checks the file-system queries against real folders, files and links in a temporary home, and
 * the lookup of the module's own file. Write permission is also tested in a child process without
 * privileges, because root passes permission checks that an ordinary user fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AM_FileAccess.h"
#include "AM_PluginLocation.h"
#include "InChildProcess.h"
#include "TempHome.h"

namespace file_access_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_Platform;

using trx_test::asUnprivilegedUser;
using trx_test::ChildOutcome;

TEST(FileAccess, NearestExistingFolder) {
  trx_test::TempHome home;
  const fs::path root = home.root();
  fs::create_directories(root / "a");
  std::ofstream(root / "a" / "file") << "x";
  EXPECT_EQ(nearestExistingFolder(root / "a"), root / "a");
  // The search climbs from z over y and x, none of which exists, and stops at "a".
  EXPECT_EQ(nearestExistingFolder(root / "a" / "x" / "y" / "z"), root / "a");
  // A file is no folder: its folder answers.
  EXPECT_EQ(nearestExistingFolder(root / "a" / "file" / "deeper"), root / "a");
  EXPECT_EQ(nearestExistingFolder("/no-such-top/level/three"), fs::path("/"));
  // A relative path has no root to end at: the climb stops at its first component, which need not
  // exist.
  EXPECT_EQ(nearestExistingFolder("no-such-relative/x"), fs::path("no-such-relative"));
}

TEST(FileAccess, WritePermissionOfTheNearestFolder) {
  trx_test::TempHome home;
  const fs::path open = home.root() / "open";
  const fs::path closed = home.root() / "closed";
  fs::create_directories(open);
  fs::create_directories(closed);
  // Other users must be able to pass through the home folder, or the unprivileged child could not
  // reach "open" either.
  fs::permissions(home.root(), fs::perms::all);
  fs::permissions(open, fs::perms::all);
  // Mode 0755: others may enter and list the folder, but only its owner may write.
  fs::permissions(closed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);

  EXPECT_TRUE(canWriteNearestFolder(open / "not" / "yet" / "there"));
  EXPECT_EQ(asUnprivilegedUser([&] { return canWriteNearestFolder(open / "x" / "y" / "z"); }),
            ChildOutcome::Passed);
  EXPECT_EQ(asUnprivilegedUser([&] { return canWriteNearestFolder(closed / "x" / "y" / "z"); }),
            ChildOutcome::Failed);
  EXPECT_FALSE(canWriteNearestFolder(""));
  // The nearest folder found here is "no-such-relative", which does not exist and so is not
  // writable.
  EXPECT_FALSE(canWriteNearestFolder("no-such-relative/x"));
}

TEST(FileAccess, ShortcutsAreSymbolicLinks) {
  trx_test::TempHome home;
  const fs::path root = home.root();
  fs::create_directories(root / "target");
  fs::create_symlink(root / "target", root / "absolute.lnk");
  // The link stores just "target"; the answer must be resolved against the link's own folder, not
  // the working folder.
  fs::create_symlink("target", root / "relative.lnk");
  fs::create_symlink(root / "gone", root / "dangling.lnk");
  std::ofstream(root / "plain.lnk") << "not a link";

  EXPECT_EQ(readShortcut(root / "absolute.lnk").target, root / "target");
  EXPECT_EQ(readShortcut(root / "relative.lnk").target, root / "target");
  // The target is reported even though nothing exists there.
  EXPECT_EQ(readShortcut(root / "dangling.lnk").target, root / "gone");
  const auto plain = readShortcut(root / "plain.lnk");
  EXPECT_FALSE(plain.target);
  EXPECT_FALSE(plain.error.empty());
  EXPECT_FALSE(readShortcut(root / "missing.lnk").target);
}

TEST(PluginLocation, TheLoaderNamesOurOwnFile) {
  DlPluginLocation loader;
  const auto file = loader.moduleFile();
  ASSERT_TRUE(file);
  // The libraries are linked into the test executable, which is therefore the answer.
  EXPECT_TRUE(fs::equivalent(*file, "/proc/self/exe"));
  const auto folder = loader.moduleFolder();
  ASSERT_TRUE(folder);
  // The trailing slash is part of the result, so a file name can be appended directly.
  EXPECT_EQ(folder->string().back(), '/');
  EXPECT_TRUE(fs::equivalent(*folder, fs::absolute(*file).parent_path()));

  FakePluginLocation fake("relative/dir/../Trommelux.so");
  // "dir/.." cancels out, the file name is dropped and the working folder goes in front. The empty
  // last component stands for the trailing slash, and none of these folders has to exist.
  EXPECT_EQ(*fake.moduleFolder(), fs::current_path() / "relative" / "");
  fake.set(std::nullopt);
  EXPECT_FALSE(fake.moduleFolder());
}

}  // namespace
}  // namespace file_access_test_cpp
