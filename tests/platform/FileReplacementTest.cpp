/*
 * Checks that replaceFileContents puts new bytes into the file a path finally leads to, be it the
 * path itself or the end of a chain of symbolic links, and that it returns an error when that end
 * is no regular file. Each test builds its own tree under a TempHome, calls the function on real
 * paths and then looks at what is on disk: link or file type, contents, permission bits. Where
 * strays lists a folder afterwards, the result must be empty, so a leftover temporary file fails
 * the test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AM_FileOps.h"
#include "FileText.h"
#include "TempHome.h"

namespace file_replacement_test_cpp {
namespace {

namespace fs = std::filesystem;
using AM_Platform::replaceFileContents;

namespace {

// The stream is a temporary that closes at the end of its statement, so the text is in the file
// before the mode is set. Setting the mode explicitly makes it independent of the umask.
void writeFile(const fs::path& p, const std::string& text, fs::perms mode) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  fs::permissions(p, mode);
}

// Names in a folder that are neither of the expected ones: temporary files left behind.
std::vector<std::string> strays(const fs::path& folder, std::vector<std::string> expected) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // An expected name that is missing from the folder is not reported; only surplus names are.
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) found.push_back(name);
  }
  return found;
}

// Modes 0600 and 0640. They differ in one bit, so a save that gave every file the same fixed mode
// would fail some of the cases.
constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kShared = kPrivate | fs::perms::group_read;

}  // namespace

// A user keeps the settings file in a folder of their own and links it into place, with a mode
// that keeps it private: a save writes the bytes into that file and leaves link and mode alone.
TEST(ReplaceFileContents, WritesThroughLinksAndKeepsTheMode) {
  trx_test::TempHome home;
  const fs::path place = home.root() / "Support";
  const fs::path dotfiles = home.root() / "dotfiles";
  fs::create_directories(place);
  fs::create_directories(dotfiles);
  struct Case {
    const char* name;
    std::function<void(const fs::path& at)> make;  // puts something at the path written
    fs::path holder;                               // the file that must get the bytes
    fs::perms mode;                                // its mode afterwards
  };
  const Case cases[] = {
      {"private file", [](const fs::path& at) { writeFile(at, "old", kPrivate); },
       place / "private file", kPrivate},
      {"shared file", [](const fs::path& at) { writeFile(at, "old", kShared); },
       place / "shared file", kShared},
      {"absolute link",
       [&](const fs::path& at) {
         writeFile(dotfiles / "a.txt", "old", kPrivate);
         fs::create_symlink(dotfiles / "a.txt", at);
       },
       dotfiles / "a.txt", kPrivate},
      {"relative link",
       [&](const fs::path& at) {
         writeFile(dotfiles / "r.txt", "old", kShared);
         // A relative target is resolved against the folder holding the link, so from Support this
         // reaches dotfiles/r.txt. Resolving it against the working folder would miss the file.
         fs::create_symlink("../dotfiles/r.txt", at);
       },
       dotfiles / "r.txt", kShared},
      {"chain of links",
       [&](const fs::path& at) {
         writeFile(dotfiles / "c.txt", "old", kPrivate);
         fs::create_symlink(dotfiles / "c.txt", dotfiles / "c-link");
         // Two hops: the path leads to c-link, and that to c.txt. Following a single link would
         // replace c-link itself.
         fs::create_symlink(dotfiles / "c-link", at);
       },
       dotfiles / "c.txt", kPrivate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path at = place / c.name;
    c.make(at);
    const bool wasLink = fs::is_symlink(at);
    // A std::error_code converts to true when it holds an error, so false means the save
    // succeeded.
    ASSERT_FALSE(replaceFileContents(at, "new bytes"));
    EXPECT_EQ(fs::is_symlink(at), wasLink);
    EXPECT_EQ(trx_test::readFileText(c.holder), "new bytes");
    EXPECT_EQ(fs::status(c.holder).permissions(), c.mode);
  }
  EXPECT_EQ(strays(place, {"private file", "shared file", "absolute link", "relative link",
                           "chain of links"}),
            std::vector<std::string>{});
  EXPECT_EQ(strays(dotfiles, {"a.txt", "r.txt", "c.txt", "c-link"}), std::vector<std::string>{});
}

TEST(ReplaceFileContents, ADanglingLinkGetsItsTargetAndANewFileTheUmask) {
  trx_test::TempHome home;
  const fs::path link = home.root() / "prefs.txt";
  const fs::path target = home.root() / "kept" / "prefs.txt";
  fs::create_directories(target.parent_path());
  fs::create_symlink(target, link);
  // The umask belongs to the whole process, so it is restored before the first ASSERT, which could
  // leave the test early. A new file requested with 0666 becomes 0600 under 077 and 0644 under
  // 022.
  const mode_t previous = ::umask(077);
  const std::error_code linked = replaceFileContents(link, "through");
  const std::error_code fresh = replaceFileContents(home.root() / "new.txt", "fresh");
  ::umask(022);
  const std::error_code open = replaceFileContents(home.root() / "open.txt", "open");
  ::umask(previous);
  ASSERT_FALSE(linked);
  ASSERT_FALSE(fresh);
  ASSERT_FALSE(open);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(trx_test::readFileText(target), "through");
  EXPECT_EQ(fs::status(home.root() / "new.txt").permissions(), kPrivate);
  EXPECT_EQ(fs::status(home.root() / "open.txt").permissions(), kShared | fs::perms::others_read);
}

// What is not a regular file at the end of the path is not replaced by one.
TEST(ReplaceFileContents, RefusesWhatIsNoRegularFile) {
  trx_test::TempHome home;
  const fs::path root = home.root();
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  fs::create_directories(root / "folder");
  fs::create_symlink(root / "pipe", root / "link-to-pipe");
  // The links point at each other, so following either never arrives at a file and has to end in
  // an error.
  fs::create_symlink(root / "loop-b", root / "loop-a");
  fs::create_symlink(root / "loop-a", root / "loop-b");
  for (const char* name : {"pipe", "folder", "link-to-pipe", "loop-a"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(replaceFileContents(root / name, "bytes"));
  }
  EXPECT_TRUE(fs::is_fifo(root / "pipe"));
  EXPECT_TRUE(fs::is_directory(root / "folder"));
  // The returned error alone would not show a temporary file created inside the folder before the
  // refusal.
  EXPECT_TRUE(fs::is_empty(root / "folder"));
  EXPECT_TRUE(fs::is_symlink(root / "link-to-pipe"));
  EXPECT_TRUE(fs::is_symlink(root / "loop-a"));
  EXPECT_EQ(strays(root, {"pipe", "folder", "link-to-pipe", "loop-a", "loop-b"}),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace file_replacement_test_cpp
