/*
 * Exercises the file system helpers on real files: free and numbered names, copying and moving
 * trees, the trash, revealing items, listing, natural order and texts for codes. Most tests use a
 * fixture that gives each one its own temporary folder and a log capture, build a small tree
 * there, call one helper and check both the files left behind and the logged line. Cases across
 * file systems need a writable /dev/shm on another device and are skipped or left out without it.
 * Trash tests point XDG_DATA_HOME into the temporary folder before the first call, and fakes are
 * uninstalled before they go out of scope.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "AM_FileManager.h"
#include "AM_FilesystemSupport.h"
#include "AM_RecycleBin.h"
#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "ScopedEnv.h"

namespace filesystem_support_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_STD;

namespace {

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  // The process id keeps parallel runs apart and the counter keeps folders within one run apart.
  // Removing the folder first clears what an earlier process with the same id may have left.
  TempDir() {
    static int counter = 0;
    mRoot = fs::temp_directory_path() /
            ("trx-fs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(mRoot);
    fs::create_directories(mRoot);
  }
  // The error_code form keeps a failed removal from throwing out of the destructor, which would
  // end the whole test program.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(mRoot, ec);
  }
  const fs::path& path() const { return mRoot; }
  fs::path operator/(const std::string& name) const { return mRoot / name; }

 private:
  fs::path mRoot;
};

// Replaces the content of an existing file. The parent folder must exist, as the stream does not
// create it and a failed open is not reported. The stream closes within the statement, so the
// bytes can be read back on return.
void writeFile(const fs::path& path, const std::string& text = "x") {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as empty text, which lets callers poll for a file that is not
// there yet.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A folder on another file system than the temporary folder, when this machine has one.
std::optional<fs::path> otherVolumeFolder() {
  struct stat a, b;
  if (::stat(fs::temp_directory_path().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0)
    return std::nullopt;
  // Differing device numbers mean that a plain rename between the two folders fails, so movePath
  // has to copy. Without write access the folder is of no use to the tests.
  if (a.st_dev == b.st_dev || ::access("/dev/shm", W_OK) != 0) return std::nullopt;
  return fs::path("/dev/shm");
}

// Members are destroyed in reverse order, so the folder is removed while the log capture is still
// in place.
class FilesystemSupport : public testing::Test {
 protected:
  trx_test::LogCapture mLog;
  TempDir mDir;
};

}  // namespace

// ---- names ----

TEST_F(FilesystemSupport, UniquePathTakesTheFreeNameWithoutAskingForANumberedOne) {
  // The naming callback throws if it is called at all, which proves that a free plain name is
  // taken without it.
  const auto path = uniquePath(
      mDir.path(), "Bass.qvp",
      [](std::int32_t) -> std::string { throw std::logic_error("called"); }, 1);
  EXPECT_EQ(path, mDir / "Bass.qvp");

  writeFile(mDir / "Bass.qvp");
  writeFile(mDir / "Bass 1.qvp");
  // Counting starts at 1, the last argument: "Bass 1.qvp" is taken, so n = 2 gives the answer.
  const auto next = uniquePath(
      mDir.path(), "Bass.qvp", [](std::int32_t n) { return "Bass " + std::to_string(n) + ".qvp"; },
      1);
  EXPECT_EQ(next, mDir / "Bass 2.qvp");
  EXPECT_EQ(mLog.text(), "");
}

TEST_F(FilesystemSupport, UniquePathGivesUpAtTheCounterLimit) {
  writeFile(mDir / "taken");
  writeFile(mDir / "last 9999");
  // The callback answers a taken name for each number, and a different one at 9999. Finding that
  // name in the log shows that 9999 was the last number tried.
  const auto path = uniquePath(
      mDir.path(), "taken",
      [](std::int32_t n) { return n == 9999 ? std::string("last 9999") : std::string("taken"); },
      1);
  EXPECT_FALSE(path.has_value());
  EXPECT_TRUE(mLog.contains("ERROR[AM_STD::uniquePath(" + mDir.path().string() +
                            ",taken)]: too many files '" + (mDir / "last 9999").string() + "'"))
      << mLog.text();
}

TEST_F(FilesystemSupport, UniquePathFailsInsteadOfAnsweringATakenName) {
  writeFile(mDir / "taken");
  // A start beyond the limit never tries a numbered name; a dangling link counts as taken.
  EXPECT_FALSE(uniquePath(
      mDir.path(), "taken", [](std::int32_t) { return "x"; }, 20000));
  // The link's target does not exist, so a check that follows links would report the name as free.
  fs::create_symlink(mDir / "nowhere", mDir / "link");
  // The callback is empty, so calling it raises bad_function_call. Its name in the log shows that
  // "link" counted as taken and that the exception became an empty answer.
  EXPECT_FALSE(uniquePath(mDir.path(), "link", CounterToName(), 1));
  EXPECT_TRUE(mLog.contains("bad_function_call")) << mLog.text();
}

// A name without a counter gets one from 2 on, while a name that ends in a number is tried as it
// stands and then counted up. Leading zeros keep their width until the number outgrows it: 007
// gives 008, 099 gives 100 and 0999 gives 1000. In "0x" the digits are not at the end, so it is no
// counter.
TEST_F(FilesystemSupport, NumberedNames) {
  struct Case {
    std::string name;
    std::vector<std::string> existing;
    // The finished name must stay below this many bytes. With 12, the counter "2" and ".qvp" take
    // 5 and leave 6 for the prefix, so "Synthe2.qvp" has 11 bytes. The row with 9 leaves 5: "Gr"
    // and "ö" fill 4, and the two bytes of "ß" no longer fit.
    std::size_t maxBytes;
    std::string extension;
    std::string expected;
  } cases[] = {
      {"Bass", {}, kNoNameLimit, ".qvp", "Bass 2.qvp"},
      {"Bass", {"Bass 2.qvp", "Bass 3.qvp"}, kNoNameLimit, ".qvp", "Bass 4.qvp"},
      {"Bass 7", {}, kNoNameLimit, ".qvp", "Bass 7.qvp"},
      {"Bass 7", {"Bass 7.qvp"}, kNoNameLimit, ".qvp", "Bass 8.qvp"},
      {"Bass 007", {"Bass 007.qvp"}, kNoNameLimit, ".qvp", "Bass 008.qvp"},
      {"Bass 099", {"Bass 099.qvp"}, kNoNameLimit, ".qvp", "Bass 100.qvp"},
      {"Bass 0999", {"Bass 0999.qvp"}, kNoNameLimit, ".qvp", "Bass 1000.qvp"},
      {"Bass 0x", {}, kNoNameLimit, ".qvp", "Bass 0x 2.qvp"},
      {"Bass ", {}, kNoNameLimit, ".qvp", "Bass 2.qvp"},
      {"Synthesizer Lead", {}, 12, ".qvp", "Synthe2.qvp"},
      {"Synthesizer Lead", {"Synthe2.qvp"}, 12, ".qvp", "Synthe3.qvp"},
      {"Synthesizer Lead", {}, 12, "", "Synthesize2"},
      // The cut falls inside "ß" and moves before it, so the name stays valid UTF-8.
      {"Gr\xc3\xb6\xc3\x9f"
       "e Lead",
       {},
       9,
       ".q",
       "Gr\xc3\xb6"
       "2.q"},
  };
  for (const auto& c : cases) {
    // Each row needs its own folder, because files made for one row would take names that another
    // row expects to be free.
    TempDir dir;
    for (const auto& e : c.existing) writeFile(dir / e);
    const fs::path result = makeUniqueNumberedPath(dir.path(), c.name, c.maxBytes, c.extension);
    EXPECT_EQ(result, dir / c.expected) << c.name << " max " << c.maxBytes;
  }
}

// The digits exceed 32 bits and cannot be read as a counter. The name is then kept whole and a
// fresh counter 2 is put right behind it, without a blank.
TEST_F(FilesystemSupport, NumberedNameWithAnUnreadableCounterCountsOnTheWholeName) {
  const fs::path result =
      makeUniqueNumberedPath(mDir.path(), "Bass 99999999999", kNoNameLimit, ".qvp");
  EXPECT_EQ(result, mDir / "Bass 999999999992.qvp");
  EXPECT_TRUE(mLog.contains("Can't convert countStr for string 'Bass ':")) << mLog.text();
}

// Unlike uniquePath, which answers an empty optional, makeUniqueNumberedPath throws when it finds
// no name, so its callers have to catch.
TEST_F(FilesystemSupport, NumberedNameThatCannotMeetItsLimitFails) {
  // "2.qvp" alone is 5 bytes: no prefix can make the name shorter than 4.
  EXPECT_THROW(makeUniqueNumberedPath(mDir.path(), "Bass", 4, ".qvp"), std::runtime_error);
  // The counter cannot go past the largest 32-bit number.
  writeFile(mDir / "Bass 2147483647");
  EXPECT_THROW(makeUniqueNumberedPath(mDir.path(), "Bass 2147483647", kNoNameLimit, ""),
               std::runtime_error);
}

TEST_F(FilesystemSupport, ExtensionsAndFileNameCharacters) {
  // The dot is added only when the extension lacks it, so both spellings give the same path. An
  // empty extension still gets its dot.
  EXPECT_EQ(withExtension("/p", "Bass", "qvp"), fs::path("/p/Bass.qvp"));
  EXPECT_EQ(withExtension("/p", "Bass", ".qvp"), fs::path("/p/Bass.qvp"));
  EXPECT_EQ(withExtension("/p", "Bass", ""), fs::path("/p/Bass."));

  EXPECT_TRUE(isValidFileName("Bass 7 (soft).qvp"));
  for (const char* bad :
       {"a=b", "a%b", "a\"b", "a*b", "a/b", "a:b", "a<b", "a>b", "a?b", "a\\b", "a|b"})
    EXPECT_FALSE(isValidFileName(bad)) << bad;
  EXPECT_EQ(sanitizeFileName("a:b?c"), "a b c");
  // Each refused character becomes one blank, so the length stays the same: 11 characters in, 11
  // blanks out.
  EXPECT_EQ(sanitizeFileName("\"%*/:<=>?\\|"), std::string(11, ' '));
  // Inner blanks stay; blank-only names become empty so callers can refuse them.
  EXPECT_EQ(trimmedName(" \t Pad  7 \r\n"), "Pad  7");
  EXPECT_EQ(trimmedName(" \t\v\f "), "");
  EXPECT_EQ(trimmedName("Pad"), "Pad");
}

// The root counts as a component of its own, so "/a/b" splits into "/" and "a/b". Separators at
// the end are dropped, including a backslash, which is an ordinary name character on Linux.
TEST_F(FilesystemSupport, SplitFirstPathComponent) {
  struct Case {
    fs::path path, first, rest;
  } cases[] = {
      {"", "", ""},       {"x", "x", ""}, {"x/y/z", "x", "y/z"}, {"/a/b", "/", "a/b"},
      {"x/y/", "x", "y"}, {"/", "/", ""}, {"x\\", "x", ""},
  };
  for (const auto& c : cases) {
    const auto [first, rest] = splitFirstPathComponent(c.path);
    EXPECT_EQ(first, c.first) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
}

// ---- trees ----

TEST_F(FilesystemSupport, CopyPathRecursiveCopiesTheTreeWithEmptyFoldersAndLinksAsLinks) {
  const fs::path src = mDir / "src";
  fs::create_directories(src / "sub" / "deeper");
  fs::create_directories(src / "empty");
  writeFile(src / "a.txt", "alpha");
  writeFile(src / "sub" / "deeper" / "b.txt", "beta");
  // A link to a folder outside the tree must not pull that folder in.
  fs::create_directories(mDir / "outside");
  writeFile(mDir / "outside" / "big.bin", "outside");
  fs::create_directory_symlink(mDir / "outside", src / "linked");

  ASSERT_TRUE(copyPathRecursive(src, mDir / "dst"));
  EXPECT_EQ(readFile(mDir / "dst" / "a.txt"), "alpha");
  EXPECT_EQ(readFile(mDir / "dst" / "sub" / "deeper" / "b.txt"), "beta");
  // A copy that made folders only on the way to their files would lose this one.
  EXPECT_TRUE(fs::is_directory(mDir / "dst" / "empty"));
  EXPECT_TRUE(fs::is_symlink(mDir / "dst" / "linked"));
  // The copied link keeps its stored target and still points to the original folder outside the
  // tree.
  EXPECT_EQ(fs::read_symlink(mDir / "dst" / "linked"), mDir / "outside");

  // A single file is copied as a file.
  ASSERT_TRUE(copyPathRecursive(src / "a.txt", mDir / "single.txt"));
  EXPECT_EQ(readFile(mDir / "single.txt"), "alpha");
}

TEST_F(FilesystemSupport, CopyPathRecursiveRefusesAnExistingTargetAndAMissingSource) {
  fs::create_directories(mDir / "src");
  writeFile(mDir / "src" / "a.txt");
  fs::create_directories(mDir / "dst");
  // Even an empty folder at the target is a refusal: the source is not merged into it, as the next
  // line checks.
  EXPECT_FALSE(copyPathRecursive(mDir / "src", mDir / "dst"));
  EXPECT_TRUE(fs::is_empty(mDir / "dst"));
  EXPECT_FALSE(copyPathRecursive(mDir / "missing", mDir / "dst2"));
  EXPECT_FALSE(fs::exists(mDir / "dst2"));
}

TEST_F(FilesystemSupport, CopyPathRecursiveReportsWhatItCannotCopy) {
  fs::create_directories(mDir / "src");
  writeFile(mDir / "src" / "a.txt");
  // A pipe has no bytes to copy; reading it would wait forever.
  ASSERT_EQ(::mkfifo((mDir / "src" / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(copyPathRecursive(mDir / "src", mDir / "dst"));
  EXPECT_TRUE(mLog.contains("Could not copy " + (mDir / "src").string() + " to " +
                            (mDir / "dst").string() + " - "))
      << mLog.text();
  // Neighbours of the pipe may have been copied before the failure, so the whole target has to be
  // taken away again. symlink_status also notices a leftover link that points nowhere.
  EXPECT_FALSE(fs::exists(fs::symlink_status(mDir / "dst"))) << "a part-way copy was left";
}

// A copy or a move across file systems that fails part-way (the disk fills in the middle of a
// file) leaves nothing at the target and the source whole; a target that was someone else's
// stays.
TEST_F(FilesystemSupport, CopyOrMoveThatFailsPartWayLeavesNothingAtTheTarget) {
  // At 256 KiB this is four times the limit set below, while "small" fits under it. The folder
  // copy can therefore get some files across before it fails inside this one.
  const std::string big(256 * 1024, 'b');
  fs::create_directories(mDir / "tree" / "sub");
  writeFile(mDir / "tree" / "a.txt", "small");
  writeFile(mDir / "tree" / "sub" / "big.txt", big);
  writeFile(mDir / "big.txt", big);
  const auto other = otherVolumeFolder();
  TempDir guard;  // names a unique folder on the other volume
  const fs::path away = other ? *other / guard.path().filename() : fs::path();
  if (other) fs::create_directories(away);

  struct Case {
    const char* what;
    fs::path source;
    fs::path target;
    bool move;
  };
  std::vector<Case> cases = {{"a file", mDir / "big.txt", mDir / "big copy.txt", false},
                             {"a folder", mDir / "tree", mDir / "tree copy", false}};
  // A move within one file system is a rename that writes no file content, so the size limit could
  // not stop it. Only a move to another file system copies and can fail part-way.
  if (other) {
    cases.push_back({"a file moved", mDir / "big.txt", away / "big.txt", true});
    cases.push_back({"a folder moved", mDir / "tree", away / "tree", true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool done = trx_test::withFileSizeLimit(64 * 1024, [&] {
      return c.move ? movePath(c.source, c.target) : copyPathRecursive(c.source, c.target);
    });
    EXPECT_FALSE(done);
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.target)));
    // For the moves this shows that the source is not removed before the copy is complete.
    if (fs::is_directory(c.source)) {
      EXPECT_EQ(readFile(c.source / "a.txt"), "small");
      EXPECT_EQ(readFile(c.source / "sub" / "big.txt"), big);
    } else {
      EXPECT_EQ(readFile(c.source), big);
    }
  }

  // The file that stood at the target before the copy is not taken away with the failure.
  writeFile(mDir / "taken.txt", "theirs");
  // Runs without the size limit, so the refusal comes from the existing target alone. Cleaning up
  // after a failure may remove only what the copy itself made.
  EXPECT_FALSE(copyPathRecursive(mDir / "big.txt", mDir / "taken.txt"));
  EXPECT_EQ(readFile(mDir / "taken.txt"), "theirs");
  if (other) fs::remove_all(away);
}

TEST_F(FilesystemSupport, MovePathNeverReplacesItsTarget) {
  writeFile(mDir / "a.txt", "a");
  writeFile(mDir / "b.txt", "b");
  // A plain POSIX rename would silently replace b.txt, so the refusal has to come from movePath
  // itself.
  EXPECT_FALSE(movePath(mDir / "a.txt", mDir / "b.txt"));
  EXPECT_EQ(readFile(mDir / "a.txt"), "a");
  EXPECT_EQ(readFile(mDir / "b.txt"), "b");

  fs::create_directories(mDir / "folder" / "inner");
  writeFile(mDir / "folder" / "inner" / "c.txt", "c");
  ASSERT_TRUE(movePath(mDir / "folder", mDir / "moved"));
  EXPECT_FALSE(fs::exists(mDir / "folder"));
  EXPECT_EQ(readFile(mDir / "moved" / "inner" / "c.txt"), "c");
  EXPECT_FALSE(movePath(mDir / "missing", mDir / "x"));
}

TEST_F(FilesystemSupport, MovePathAcrossFileSystemsCopiesThenRemoves) {
  const auto other = otherVolumeFolder();
  // On a single file system the moves below would be renames and would pass without trying the
  // copy.
  if (!other) GTEST_SKIP() << "no second file system here";
  TempDir guard;  // names a unique folder on the other volume
  const fs::path target = *other / guard.path().filename();
  fs::create_directories(target);
  fs::create_directories(mDir / "tree" / "sub");
  writeFile(mDir / "tree" / "sub" / "f.txt", "moved");
  writeFile(mDir / "file.txt", "single");

  ASSERT_TRUE(movePath(mDir / "tree", target / "tree")) << mLog.text();
  ASSERT_TRUE(movePath(mDir / "file.txt", target / "file.txt")) << mLog.text();
  EXPECT_FALSE(fs::exists(mDir / "tree"));
  EXPECT_FALSE(fs::exists(mDir / "file.txt"));
  EXPECT_EQ(readFile(target / "tree" / "sub" / "f.txt"), "moved");
  EXPECT_EQ(readFile(target / "file.txt"), "single");
  // Confirms that the moves above really crossed file systems.
  EXPECT_EQ(pathsOnSameVolume(mDir.path(), target), false);
  // The guard removes only its own folder under the temporary directory, not the one of the same
  // name over here.
  fs::remove_all(target);
}

TEST_F(FilesystemSupport, EnsureWritableDirectory) {
  const fs::path nested = mDir / "a" / "b" / "c";
  EXPECT_TRUE(ensureWritableDirectory(nested));
  EXPECT_TRUE(fs::is_directory(nested));

  // Takes the owner's write right away; the call must give it back, not just report that the
  // folder exists.
  fs::permissions(nested, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(ensureWritableDirectory(nested));
  // Masked to the owner's bits, since those of group and others depend on the umask.
  EXPECT_EQ(fs::status(nested).permissions() & fs::perms::owner_all, fs::perms::owner_all);

  writeFile(mDir / "file");
  // A file in the folder's place is refused, and so is a path that would lead through a file.
  EXPECT_FALSE(ensureWritableDirectory(mDir / "file"));
  EXPECT_FALSE(ensureWritableDirectory(mDir / "file" / "below"));
  EXPECT_TRUE(
      mLog.contains("Could not create dir at " + (mDir / "file" / "below").string() + " - "))
      << mLog.text();
}

// ---- recycle bin, file manager, volumes ----

TEST_F(FilesystemSupport, TrashedFileAppearsInTheTrashWithItsRecord) {
  // The trash keeps the items in "files" and, for each, a record in "info" named after the item
  // with ".trashinfo" added.
  const fs::path trash = mDir / "data" / "Trash";
  ::setenv("XDG_DATA_HOME", (mDir / "data").c_str(), 1);  // LogCapture's HOME restores it
  fs::create_directories(mDir / "work dir");
  // The blank and the percent sign both need escaping in the record, but the trashed file keeps
  // its name as it is.
  const fs::path file = mDir / "work dir" / "Bass 1%.qvp";
  writeFile(file, "preset");

  ASSERT_TRUE(moveToRecycleBin(file)) << mLog.text();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(readFile(trash / "files" / "Bass 1%.qvp"), "preset");
  const std::string info = readFile(trash / "info" / "Bass 1%.qvp.trashinfo");
  std::istringstream lines(info);
  std::string header, pathLine, dateLine;
  std::getline(lines, header);
  std::getline(lines, pathLine);
  std::getline(lines, dateLine);
  EXPECT_EQ(header, "[Trash Info]");
  EXPECT_EQ(pathLine, "Path=" + AM_Platform::FreedesktopTrash::escapePath(file.string()));
  // Spelled out so that the check does not rest on escapePath alone: a blank becomes %20, a
  // percent sign %25, and slashes stay.
  EXPECT_NE(pathLine.find("/work%20dir/Bass%201%25.qvp"), std::string::npos) << pathLine;
  // The length must be right before single characters are read by index below.
  ASSERT_EQ(dateLine.size(), std::string("DeletionDate=2024-01-31T12:34:56").size()) << dateLine;
  EXPECT_EQ(dateLine.rfind("DeletionDate=", 0), 0u);
  // "DeletionDate=" has 13 characters, so index 17 follows the four-digit year and index 23
  // follows the ten characters of the date.
  EXPECT_EQ(dateLine[17], '-');
  EXPECT_EQ(dateLine[23], 'T');

  // A second item of the same name gets a name of its own; a folder goes whole.
  writeFile(file, "again");
  fs::create_directories(mDir / "folder" / "sub");
  writeFile(mDir / "folder" / "sub" / "x", "x");
  ASSERT_TRUE(moveToRecycleBin(file));
  ASSERT_TRUE(moveToRecycleBin(mDir / "folder"));
  // The number goes before the extension, and the record takes the same changed name, so item and
  // record still belong together.
  EXPECT_EQ(readFile(trash / "files" / "Bass 1%.2.qvp"), "again");
  EXPECT_TRUE(fs::exists(trash / "info" / "Bass 1%.2.qvp.trashinfo"));
  EXPECT_EQ(readFile(trash / "files" / "folder" / "sub" / "x"), "x");
  EXPECT_TRUE(fs::exists(trash / "info" / "folder.trashinfo"));
}

// An item on another file system than the user's home trash goes to the trash of that file
// system's top folder ("$topdir/.Trash-$uid"), as the desktop's trash expects: nothing is copied
// across file systems. Where that trash cannot be used safely (here: a link stands in its place),
// the item is copied into the home trash instead.
TEST_F(FilesystemSupport, TrashOnAnotherFileSystemUsesItsTopFolder) {
  const auto other = otherVolumeFolder();
  if (!other) GTEST_SKIP() << "no second file system here";
  ::setenv("XDG_DATA_HOME", (mDir / "data").c_str(), 1);
  const fs::path homeTrash = mDir / "data" / "Trash";
  const fs::path topTrash = *other / (".Trash-" + std::to_string(::getuid()));
  // Must be read before the first call that may create this trash. It decides whether the cleanup
  // may delete the whole folder and whether the link part of the test can run.
  const bool topTrashExisted = fs::exists(fs::symlink_status(topTrash));
  // The top trash may be one in real use. With this prefix on the item names, the cleanup can find
  // and remove the test's own entries and no others.
  const std::string unique = mDir.path().filename().string();
  const fs::path work = *other / unique;
  // Runs its function on each way out of the test, including a failed ASSERT and the early return
  // below, since both simply return.
  struct Cleanup {
    std::function<void()> run;
    ~Cleanup() { run(); }
  } cleanup{[&] {
    std::error_code ec;
    fs::remove_all(work, ec);
    if (!topTrashExisted) fs::remove_all(topTrash, ec);
    for (const char* name : {"tree", "note.txt"}) {
      fs::remove_all(topTrash / "files" / (unique + "-" + name), ec);
      fs::remove(topTrash / "info" / (unique + "-" + name + ".trashinfo"), ec);
    }
  }};
  fs::create_directories(work / (unique + "-tree"));
  writeFile(work / (unique + "-tree") / "f", "content");
  ASSERT_TRUE(moveToRecycleBin(work / (unique + "-tree"))) << mLog.text();
  EXPECT_FALSE(fs::exists(work / (unique + "-tree")));
  EXPECT_EQ(readFile(topTrash / "files" / (unique + "-tree") / "f"), "content");
  // The record names the item relative to the top folder, so it stays right wherever the file
  // system is mounted next time.
  const std::string info = readFile(topTrash / "info" / (unique + "-tree.trashinfo"));
  // The newlines on both sides make this a match of the whole line, so an absolute path would fail
  // it.
  EXPECT_NE(info.find("\nPath=" + unique + "/" + unique + "-tree\n"), std::string::npos) << info;
  if (!topTrashExisted) {
    // A trash made by this call must be open to its owner only, because the top folder is shared
    // with other users.
    EXPECT_EQ(fs::status(topTrash).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  EXPECT_FALSE(fs::exists(homeTrash / "files" / (unique + "-tree")));

  if (topTrashExisted) return;  // the link below would replace a trash in use
  fs::remove_all(topTrash);
  fs::create_directories(mDir / "decoy");
  fs::create_directory_symlink(mDir / "decoy", topTrash);
  writeFile(work / (unique + "-note.txt"), "note");
  ASSERT_TRUE(moveToRecycleBin(work / (unique + "-note.txt"))) << mLog.text();
  // An empty decoy shows that the link was not followed; the note went to the home trash instead.
  EXPECT_TRUE(fs::is_empty(mDir / "decoy"));
  EXPECT_EQ(readFile(homeTrash / "files" / (unique + "-note.txt")), "note");
  fs::remove(topTrash);
}

TEST_F(FilesystemSupport, TrashFailuresAreLogged) {
  ::setenv("XDG_DATA_HOME", (mDir / "data").c_str(), 1);
  EXPECT_FALSE(moveToRecycleBin(mDir / "missing"));
  EXPECT_TRUE(mLog.contains("Error: SHFileOperation(FO_DELETE) returned 2 (")) << mLog.text();
  // No record may stay behind for an item that never reached the trash.
  EXPECT_FALSE(fs::exists(mDir / "data" / "Trash" / "info" / "missing.trashinfo"));

  AM_Platform::FakeRecycleBin fake;
  fake.failWith(std::make_error_code(std::errc::permission_denied));
  AM_Platform::installRecycleBin(&fake);
  const bool moved = moveToRecycleBin(mDir / "x");
  // The fake lives on this stack frame and must be uninstalled before it goes. The result is kept
  // in a variable so that the checks can wait until then.
  AM_Platform::installRecycleBin(nullptr);
  EXPECT_FALSE(moved);
  EXPECT_EQ(fake.trashedPaths(), std::vector<fs::path>{mDir / "x"});
}

TEST_F(FilesystemSupport, RevealShowsTheItem) {
  AM_Platform::FakeFileManager fake;
  AM_Platform::installFileManager(&fake);
  fs::create_directories(mDir / "folder");
  writeFile(mDir / "folder" / "preset.qvp");
  EXPECT_TRUE(revealInExplorer(mDir / "folder" / "preset.qvp"));
  EXPECT_TRUE(revealInExplorer(mDir / "folder/"));
  // Fails before the file manager is asked: the list below holds three items for the four calls.
  EXPECT_FALSE(revealInExplorer(mDir / "missing"));
  fake.failWith(std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_FALSE(revealInExplorer(mDir / "folder"));
  AM_Platform::installFileManager(nullptr);

  // The folder passed with a trailing slash arrives without it. The last entry is the call that
  // failed, as the fake records an item even when it reports an error.
  EXPECT_EQ(fake.shownItems(), (std::vector<fs::path>{mDir / "folder" / "preset.qvp",
                                                      mDir / "folder", mDir / "folder"}));
  EXPECT_TRUE(mLog.contains("ERROR revealing file or folder '" + (mDir / "missing").string() +
                            "': could not create item id list."));
  EXPECT_TRUE(mLog.contains("ERROR revealing file or folder '" + (mDir / "folder").string() +
                            "': error #2."))
      << mLog.text();
}

// The desktop's file manager service selects the item in its folder; without that service the
// folder is opened. Stand-ins for dbus-send and xdg-open, found first in PATH, record how they
// were run.
TEST_F(FilesystemSupport, RevealSelectsTheItemThroughTheFileManagerService) {
  const fs::path bin = mDir / "bin";
  const fs::path log = mDir / "calls";
  fs::create_directories(bin);
  // Each script appends its own name and then its arguments, one per line, and exits with
  // TRX_STATUS, or 0 when that is unset.
  for (const char* program : {"dbus-send", "xdg-open"}) {
    std::ofstream(bin / program) << "#!/bin/sh\nprintf '%s\\n' " << program << " \"$@\" >> '"
                                 << log.string() << "'\nexit ${TRX_STATUS:-0}\n";
    fs::permissions(bin / program, fs::perms::owner_all);
  }
  const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  trx_test::ScopedEnv searchPath("PATH", path.c_str());
  trx_test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  // dbus-send reads a comma inside "array:string:" as the start of another element, so this folder
  // name puts the escaping of the item's address to the test.
  fs::create_directories(mDir / "my, folder");
  const fs::path item = mDir / "my, folder" / "Bass 1%.qvp";
  writeFile(item);
  const std::string uri =
      "file://" + AM_Platform::FreedesktopTrash::escapePath((mDir / "my, folder").string()) +
      "/Bass%201%25.qvp";
  // What the detached xdg-open wrote, once it has written.
  const auto callsOnceThere = [&](const std::string& piece) {
    // Waits up to 10 seconds, 2000 rounds of 5 ms. After that it returns what is there, so a call
    // that never comes shows up as a failed comparison and not as a hang.
    for (int i = 0; i < 2000 && readFile(log).find(piece) == std::string::npos; ++i) ::usleep(5000);
    return readFile(log);
  };

  ASSERT_TRUE(revealInExplorer(item)) << mLog.text();
  // Read without waiting: the exit status of dbus-send decides whether the folder is opened
  // instead, so the program has ended by the time the call returns.
  EXPECT_EQ(readFile(log),
            "dbus-send\n--session\n--print-reply\n--reply-timeout=5000\n"
            "--dest=org.freedesktop.FileManager1\n--type=method_call\n"
            "/org/freedesktop/FileManager1\norg.freedesktop.FileManager1.ShowItems\n"
            "array:string:" +
                uri + "\nstring:\n");

  // Each stage starts with an empty log, so it sees only its own calls.
  fs::remove(log);
  {
    trx_test::ScopedEnv status("TRX_STATUS", "1");  // no file manager offers the service
    ASSERT_TRUE(revealInExplorer(item)) << mLog.text();
    const std::string calls = callsOnceThere("xdg-open");
    EXPECT_EQ(calls.rfind("dbus-send\n", 0), 0u) << calls;
    // xdg-open gets the plain path of the containing folder, neither escaped nor the item itself.
    EXPECT_NE(calls.find("xdg-open\n" + (mDir / "my, folder").string() + "\n"), std::string::npos)
        << calls;
  }

  fs::remove(log);
  trx_test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  // The session bus may also be found as a socket in this folder, so it points to one that has
  // none. The exact match below then shows that dbus-send was not even tried.
  trx_test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", mDir.path().c_str());
  ASSERT_TRUE(revealInExplorer(item)) << mLog.text();
  EXPECT_EQ(callsOnceThere("xdg-open"), "xdg-open\n" + (mDir / "my, folder").string() + "\n");
}

TEST_F(FilesystemSupport, PathsOnSameVolume) {
  writeFile(mDir / "a");
  fs::create_directories(mDir / "b");
  EXPECT_EQ(pathsOnSameVolume(mDir / "a", mDir / "b"), true);
  EXPECT_EQ(pathsOnSameVolume(mDir / "a", "/proc"), false);
  // An unknown answer is kept apart from false: when one path cannot be examined, the result is
  // empty.
  EXPECT_EQ(pathsOnSameVolume(mDir / "a", mDir / "missing"), std::nullopt);
  EXPECT_TRUE(mLog.contains("Error-pathsOnSameVolume: ")) << mLog.text();
}

// ---- listing and order ----

TEST_F(FilesystemSupport, ListingSortsNaturallyAndHidesDotFiles) {
  for (const char* name : {"file10", "file2", "File1", ".hidden", "b", "\xff-raw"})
    writeFile(mDir / name);
  fs::create_directories(mDir / "folder3");
  const auto list = listVisibleEntriesSorted(mDir.path());
  std::vector<std::string> names;
  for (const auto& p : list) names.push_back(p.filename().string());
  // Case is ignored and numbers count by value, so "File1" comes before "file2" and "file10".
  // Folders are sorted in among the files, and a name that is not valid UTF-8 is still listed.
  EXPECT_EQ(names,
            (std::vector<std::string>{"b", "File1", "file2", "file10", "folder3", "\xff-raw"}));

  // A missing folder, or a file in place of one, gives an empty list instead of an exception.
  EXPECT_TRUE(listVisibleEntriesSorted(mDir / "missing").empty());
  EXPECT_TRUE(listVisibleEntriesSorted(mDir / "b").empty());
}

TEST_F(FilesystemSupport, CountVisibleFilesFollowsLinksToFilesOnly) {
  writeFile(mDir / "a");
  writeFile(mDir / ".hidden");
  fs::create_directories(mDir / "folder");
  fs::create_symlink(mDir / "a", mDir / "link-to-file");
  fs::create_symlink(mDir / "gone", mDir / "dangling");
  fs::create_directory_symlink(mDir / "folder", mDir / "link-to-folder");
  // The two are "a" and the link to it. The hidden file, the folder, the link to the folder and
  // the dangling link do not count.
  EXPECT_EQ(countVisibleFiles(mDir.path()), 2u);
  EXPECT_EQ(countVisibleFiles(mDir / "missing"), 0u);
  EXPECT_EQ(countVisibleFiles(mDir / "a"), 0u);
}

TEST(NaturalOrder, ComparesNumbersByValueAndLettersWithoutCase) {
  struct Case {
    std::string a, b;
    // Zero does not mean identical names: "File2" and "file2" compare equal, and so do "file02"
    // and "file2". Code that needs distinct entries cannot rely on this order alone. Digit runs
    // may be of any length, as the rows with 20 and 300 digits show, so they cannot be read into
    // an integer.
    int sign;
  } cases[] = {
      {"file2", "file10", -1},
      {"File2", "file2", 0},
      {"file02", "file2", 0},
      {"a", "b", -1},
      {"ab", "abc", -1},
      {"x9", "x10y", -1},
      {"a99999999999999999999", "a100000000000000000000", -1},
      {"\xc3\x84pfel", "\xc3\xa4pfel", 0},  // Ä and ä
      {"\xff", "\xfe", 1},                  // undecodable bytes stay distinct
      {"abc\xff", "abc", 1},
      {"\xc3\x89tude", "Zebra", 1},  // É folds to é, after every ASCII letter
      {"\xe2\x84\xaa"
       "9",
       "k10", -1},  // the Kelvin sign folds to k; the digits still compare
      {"Pad 10", "pad 2", 1},
      // A digit against characters just below and above the digits, and against letters.
      {"a-", "a1", -1},
      {"a:", "a9", 1},
      {"a/b", "a0b", -1},
      {"a\xc3\xa9", "a7", 1},
      {"7", "", 1},
      {std::string(300, '9'), std::string(239, '9'), 1},
      {"x" + std::string(240, '1') + "a", "x" + std::string(240, '1') + "b", -1},
      {"x00" + std::string(239, '5'), "x" + std::string(239, '5'), 0},
  };
  // Only the sign of a comparison has a meaning, so results are reduced to -1, 0 or 1 before they
  // are compared.
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(compareNamesLogically(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    // Swapping the names must flip the sign; a sort that uses the comparison depends on that.
    EXPECT_EQ(sign(compareNamesLogically(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    // Keys made once give the same order as comparing the names each time.
    const std::string keyA = logicalNameKey(c.a), keyB = logicalNameKey(c.b);
    EXPECT_EQ(sign(compareLogicalNameKeys(keyA, keyB)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(compareLogicalNameKeys(keyB, keyA)), -c.sign) << c.b << " vs " << c.a;
  }
  EXPECT_LT(compareWideNamesLogically(u"file2", u"file10"), 0);
  EXPECT_EQ(compareWideNamesLogically(u"\U0001F600 B", u"\U0001F600 b"), 0);
  // Half a surrogate pair on its own is not valid UTF-16, but it must still compare as something
  // different from a letter.
  EXPECT_NE(compareWideNamesLogically(std::u16string(1, char16_t(0xD800)), u"x"), 0);
}

// Keys are compared as bytes: random names of digits, leading zeros, letters of both cases,
// characters beside the digits, accents and bad bytes must order as the names do.
TEST(NaturalOrder, KeysOrderRandomNamesAsTheNames) {
  const char* const pieces[] = {"0", "00", "1", "9",        "10",       "a",    "A",
                                " ", "/",  ":", "\xc3\xa9", "\xc3\x89", "\xff", "\xe2\x84\xaa"};
  // The fixed seed repeats the same names on each run, so a failure can be reproduced.
  std::mt19937 random(66);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), length(0, 6);
  const auto name = [&] {
    std::string text;
    // Pieces that meet form longer runs: "0", "00" and "10" give "00010". A length of 0 gives the
    // empty name.
    for (std::size_t n = length(random); n > 0; --n) text += pieces[piece(random)];
    return text;
  };
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (int i = 0; i < 20000; ++i) {
    const std::string a = name(), b = name();
    ASSERT_EQ(sign(compareLogicalNameKeys(logicalNameKey(a), logicalNameKey(b))),
              sign(compareNamesLogically(a, b)))
        << "'" << a << "' vs '" << b << "'";
  }
}

// ---- texts ----

TEST(FilesystemTexts, PermissionsText) {
  // Each name is followed by a blank, also the last one. Three rights of one group shorten to
  // "_all": 0x1C0 gives "owner_all ", while 0x1A4 lists read and write singly. The values 0 and
  // 0xFFFF stand for the whole and have texts without that blank.
  struct Case {
    std::uint32_t bits;
    const char* text;
  } cases[] = {
      {0, "no_perms"},
      {0xFFFF, "perms_not_known"},
      {0x1FF, "owner_all group_all others_all "},
      {0x124, "owner_read group_read others_read "},
      {0x1A4, "owner_read owner_write group_read others_read "},
      {0x1C0 | 0x10 | 0x1, "owner_all group_write others_exe "},
      {0x4000 | 0x800 | 0x400 | 0x200 | 0x1000 | 0x2000,
       "symlink_perms set_uid_on_exe set_gid_on_exe sticky_bit add_perms remove_perms "},
  };
  for (const auto& c : cases) EXPECT_EQ(permissionsText(c.bits), c.text) << std::hex << c.bits;
  EXPECT_EQ(permissionsText(fs::perms::owner_all | fs::perms::group_read), "owner_all group_read ");
}

TEST(FilesystemTexts, ResultCodeTexts) {
  EXPECT_EQ(
      hresultToString(std::int32_t(0x80040200)),
      "FACILITY_ITF - This error is interface specific.  No further information is available.");
  // The literal is too large for a signed 32-bit number, so the cast turns it into the negative
  // value that a failed HRESULT has.
  EXPECT_EQ(hresultToString(std::int32_t(0x80004005)), "Unspecified error");
  EXPECT_EQ(hresultToString(std::int32_t(0x80070005)), "Access is denied.");
  EXPECT_EQ(hresultToString(0x12345678), "");
}

}  // namespace
}  // namespace filesystem_support_test_cpp
