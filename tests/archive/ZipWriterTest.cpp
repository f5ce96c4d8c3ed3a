// The zip writer: archives that outside tools accept, commits, and what it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <set>
#include <sstream>

#include "AM_FileArchiveDir.h"
#include "AM_FileArchiveZip.h"
#include "ArchiveTestSupport.h"
#include "LogCapture.h"

namespace zip_writer_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_FileArchive;
using trx_test::TempFolder;

namespace {

// These tests build archives through ZIP::Writer or the writer that createWriter returns,
// following one path: create, add entries, commit where wanted, then close. The finished file is
// then judged from outside, either by the unzip and diff commands or by reopening it with
// ZIP::Reader through listed and content. Refusals are checked by their return value and mostly
// also by the text captured in mLog. Added bytes are handed over by reference, so the order of
// commit, close and the end of a buffer's life matters throughout.
class ZipWriterTest : public testing::Test {
 protected:
  // Gives the names in the reader's entry order. An archive that does not open yields an empty
  // list, so a comparison with expected names fails instead of crashing.
  std::vector<std::string> listed(const fs::path& zip) {
    ZIP::Reader reader;
    std::vector<std::string> names;
    if (!reader.open(zip, false, keepEverything())) return names;
    for (const auto& entry : reader.entries()) names.push_back(entry.name.string());
    return names;
  }
  // Copies the bytes into a string before the view and its reader go out of scope. The two marker
  // texts let a failed comparison show whether the open or the entry lookup went wrong.
  std::string content(const fs::path& zip, const std::string& name) {
    ZIP::Reader reader;
    if (!reader.open(zip, false, keepEverything())) return "<no archive>";
    auto view = reader.readEntry(name);
    return view ? std::string(view->data(), view->size()) : "<no entry>";
  }

  // Writers and readers are locals of the test bodies, so they are gone before this fixture member
  // is destroyed.
  TempFolder mTemp;
  trx_test::LogCapture mLog;
};

// Packs a tree of 250 files the way the pack job does: a folder reader lists the source, the
// views stay alive until the commit after every 100th file.
TEST_F(ZipWriterTest, TwoHundredFiftyFilesWithCommitsMatchTheSourceFolder) {
  const fs::path source = mTemp / "source";
  for (int i = 0; i < 250; ++i) {
    // Spreads the files over folders of different depth: i = 0, 3, ... 249 puts 84 files into
    // Presets/Bässe, and the other two folders get 83 each.
    const std::string folder = i % 3 == 0   ? "Presets/Bässe"
                               : i % 3 == 1 ? "Presets/Pads/Soft"
                                            : "Docs";
    std::string bytes = "file " + std::to_string(i) + "\n";
    // Length and bytes both depend on i, so swapped or cut contents show up in the diff. File 0
    // has just its text line; file 1 adds 37 bytes starting 1, 32, 63; file 249 adds 9213.
    for (int k = 0; k < i * 37; ++k) bytes += char((k * 31 + i) & 0xff);
    // The non-ASCII letters test the name encoding as well: a name that comes back altered makes
    // the recursive diff fail.
    trx_test::writeFile(source / folder / ("Ünï " + std::to_string(i) + ".qvp"), bytes);
  }
  DIR::Reader reader;
  ASSERT_TRUE(reader.open(source, false, keepEverything()));
  const fs::path zip = mTemp / "set.qorv-soundset";
  auto writer = createWriter(kKindSoundSet);
  ASSERT_TRUE(writer->create(zip));
  // A list, because the writer is given references to its elements: push_back leaves earlier
  // elements where they are, while a growing vector would move them.
  std::list<AM_FileView> alive;
  int files = 0, commits = 0;
  for (const auto& entry : reader.entries()) {
    // Entries without a checksum are the folders. They skip the counter, so the commit interval
    // counts files alone.
    if (!entry.crc) {
      ASSERT_TRUE(writer->addDirectory(entry.name)) << entry.name;
      continue;
    }
    auto view = reader.readEntry(entry.name.string());
    ASSERT_TRUE(view && *view);
    alive.push_back(std::move(*view));
    ASSERT_TRUE(writer->addView(entry.name, alive.back(), false));
    // Commits fall after files 100 and 200. The last 50 are still pending when the loop ends, so
    // alive must keep their views until close.
    if (++files % 100 == 0) {
      ASSERT_TRUE(writer->commit());
      ++commits;
      alive.clear();  // the commit has read them
      EXPECT_EQ(writer->path(), zip);
    }
  }
  // Closing explicitly matters here: alive is declared after writer and would be destroyed first,
  // before the writer's destructor could read the last 50 views.
  ASSERT_TRUE(writer->close());
  EXPECT_TRUE(writer->path().empty());
  EXPECT_EQ(files, 250);
  EXPECT_EQ(commits, 2);

  // unzip -t unpacks in memory and compares the stored checksums, so a tool independent of this
  // library judges the archive.
  const auto test = trx_test::runCommand({"unzip", "-t", zip.string()});
  EXPECT_EQ(test.exitCode, 0) << test.output;
  EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;
  const fs::path unpacked = mTemp / "unpacked";
  fs::create_directories(unpacked);
  const auto unzip = trx_test::runCommand({"unzip", "-q", zip.string(), "-d", unpacked.string()});
  ASSERT_EQ(unzip.exitCode, 0) << unzip.output;
  // diff -r exits with 0 only if both trees hold the same names and bytes; a missing, extra or
  // changed file gives 1.
  const auto diff = trx_test::runCommand({"diff", "-r", source.string(), unpacked.string()});
  EXPECT_EQ(diff.exitCode, 0) << diff.output;

  // Every folder entry comes before the entries inside it.
  const auto order = trx_test::runCommand({"unzip", "-Z1", zip.string()});
  // The listing has one name per line in archive order, with folders ending in a slash. That order
  // is what the loop checks.
  std::istringstream lines(order.output);
  std::set<std::string> seenFolders;
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '/') {
      seenFolders.insert(line);
      continue;
    }
    // Checks each parent prefix of a file name. "Presets/Pads/Soft/x.qvp" needs "Presets/",
    // "Presets/Pads/" and "Presets/Pads/Soft/" to have been seen already.
    for (std::size_t slash = line.find('/'); slash != std::string::npos;
         slash = line.find('/', slash + 1)) {
      EXPECT_TRUE(seenFolders.count(line.substr(0, slash + 1))) << line;
      ++checked;
    }
  }
  // Keeps an empty or slashless listing from passing unnoticed. The full tree gives 84 * 2 + 83 *
  // 3 + 83 = 500 checks.
  EXPECT_GT(checked, 250);
}

TEST_F(ZipWriterTest, NeverOpensAnExistingFile) {
  trx_test::writeFile(mTemp / "taken.zip", "not a zip, and must stay so");
  fs::create_directories(mTemp / "folder.zip");
  ZIP::Writer writer(".zip");
  // A folder at the target counts as taken just like a file does.
  for (const char* name : {"taken.zip", "folder.zip"}) {
    EXPECT_FALSE(writer.create(mTemp / name)) << name;
    EXPECT_TRUE(mLog.contains("ERROR: Archive " + (mTemp / name).string() + " already exists."));
  }
  EXPECT_EQ(trx_test::readFile(mTemp / "taken.zip"), "not a zip, and must stay so");
  // The same writer succeeds after two refusals, so a refused create leaves it closed and usable.
  ASSERT_TRUE(writer.create(mTemp / "new.zip"));
  // An open writer refuses a second target and keeps the first, which the successful close below
  // confirms.
  EXPECT_FALSE(writer.create(mTemp / "other.zip"));
  EXPECT_TRUE(mLog.contains("ERROR: Zip archive already open at " + (mTemp / "new.zip").string()));
  EXPECT_FALSE(fs::exists(mTemp / "other.zip"));
  EXPECT_TRUE(writer.close());
  // With nothing open any more, close reports false.
  EXPECT_FALSE(writer.close());
  mLog.clear();
  EXPECT_FALSE(writer.create(mTemp / "missing-folder/x.zip"));  // refused at once, not at close
  EXPECT_TRUE(mLog.contains("ERROR: Could not create archive at " +
                            (mTemp / "missing-folder/x.zip").string()));
}

// The target is claimed only when the archive is complete, and never by replacing: whatever
// appeared there while it was written stays, and close says so.
TEST_F(ZipWriterTest, AnArchiveThatAppearsMeanwhileIsNeverReplaced) {
  const std::string first = "first writer", second = "second writer";
  // Each case pairs a way to occupy the target with a check that the occupant survived. The link
  // case reads the link itself, because fs::exists follows links and reports false for a dangling
  // one.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> appear;
    std::function<void(const fs::path&)> check;
  } cases[] = {
      {"another writer's archive of the same name",
       [&](const fs::path& target) {
         ZIP::Writer other(".zip");
         // Succeeds although the outer writer has already committed for the same path, since
         // nothing stands at the target before a close.
         ASSERT_TRUE(other.create(target));
         ASSERT_TRUE(other.addData("who.txt", first.data(), first.size(), false));
         ASSERT_TRUE(other.close());
       },
       [&](const fs::path& target) { EXPECT_EQ(content(target, "who.txt"), first); }},
      {"a user's file", [](const fs::path& target) { trx_test::writeFile(target, "the user's"); },
       [](const fs::path& target) { EXPECT_EQ(trx_test::readFile(target), "the user's"); }},
      {"a dangling link", [](const fs::path& target) { fs::create_symlink("nowhere", target); },
       [](const fs::path& target) { EXPECT_EQ(fs::read_symlink(target), "nowhere"); }},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder per case, so the listing at the end shows what this case left and nothing else.
    const fs::path folder = mTemp / std::to_string(round++);
    fs::create_directories(folder);
    const fs::path target = folder / "set.zip";
    ZIP::Writer writer(".zip");
    ASSERT_TRUE(writer.create(target));
    ASSERT_TRUE(writer.addData("who.txt", second.data(), second.size(), false));
    // Puts part of the archive on disk before the rival appears, so the refused close has written
    // data to clear away.
    ASSERT_TRUE(writer.commit());
    c.appear(target);
    mLog.clear();
    EXPECT_FALSE(writer.close());
    EXPECT_TRUE(mLog.contains("ERROR: Archive " + target.string() +
                              " already exists: it appeared while the archive was written and is "
                              "left as it is."))
        << mLog.text();
    c.check(target);
    EXPECT_EQ(trx_test::listTree(folder), std::vector<std::string>{"set.zip"})
        << "nothing of the refused archive is left";
  }
}

TEST_F(ZipWriterTest, SameNameTwiceNeedsTheOverwriteFlag) {
  const std::string first = "first", second = "second", third = "third";
  ZIP::Writer writer(".zip");
  ASSERT_TRUE(writer.create(mTemp / "a.zip"));
  ASSERT_TRUE(writer.addData("x.txt", first.data(), first.size(), false));
  // The refused add leaves the first entry and the open archive intact, so the next add can still
  // replace it.
  EXPECT_FALSE(writer.addData("x.txt", second.data(), second.size(), false));
  EXPECT_TRUE(mLog.contains("ERROR: Could not add file x.txt to archive, zip_file_add failed"));
  EXPECT_TRUE(writer.addData("x.txt", third.data(), third.size(), true));
  ASSERT_TRUE(writer.close());
  // A single name shows that the flag replaced the entry instead of adding a second one beside it.
  EXPECT_EQ(listed(mTemp / "a.zip"), std::vector<std::string>{"x.txt"});
  EXPECT_EQ(content(mTemp / "a.zip", "x.txt"), "third");
}

TEST_F(ZipWriterTest, CommitWritesWhatWasAddedAndKeepsTheArchiveOpen) {
  const fs::path zip = mTemp / "a.zip";
  std::vector<char> one{'1'};
  const std::vector<char> two{'2', '2'};
  {
    // The inner block ends the writer while one, two and three.txt still exist; entries added
    // after the commit are read as late as the destructor.
    ZIP::Writer writer(".zip");
    ASSERT_TRUE(writer.create(zip));
    ASSERT_TRUE(writer.addDirectory("Presets"));
    ASSERT_TRUE(writer.addBuffer("Presets/one.qvp", one, false));
    ASSERT_TRUE(writer.commit());
    // Written, but under a name of the writer's own: the target is claimed only at the end.
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_EQ(writer.path(), zip);
    // Had the bytes been read later than the commit, the entry checked below would not hold "1".
    one.assign({'X', 'X', 'X'});  // the commit has read the bytes; they are the caller's again
    ASSERT_TRUE(writer.addBuffer("Presets/two.qvp", two, false));
    trx_test::writeFile(mTemp / "three.txt", "333");
    ASSERT_TRUE(writer.addFile("three.txt", mTemp / "three.txt", false));
  }  // destroyed without close: still written
  EXPECT_EQ(listed(zip), (std::vector<std::string>{"Presets", "Presets/one.qvp", "Presets/two.qvp",
                                                   "three.txt"}));
  EXPECT_EQ(content(zip, "Presets/one.qvp"), "1");
  EXPECT_EQ(content(zip, "Presets/two.qvp"), "22");
  EXPECT_EQ(content(zip, "three.txt"), "333");
  EXPECT_EQ(trx_test::runCommand({"unzip", "-t", zip.string()}).exitCode, 0);
}

TEST_F(ZipWriterTest, RefusesNamesThatLeaveTheFolderAndMissingSources) {
  ZIP::Writer writer(".zip");
  ASSERT_TRUE(writer.create(mTemp / "a.zip"));
  const char data[] = "x";
  // A climb to the parent, an absolute path, a climb written with backslashes and a drive path.
  // The third enters a, returns, then steps above the start: depth 1, 0, -1. Backslash forms are
  // refused even where the system treats them as plain characters.
  for (const char* name : {"../x", "/etc/x", "a\\..\\..\\x", "C:\\x"}) {
    EXPECT_FALSE(writer.addData(name, data, 1, false)) << name;
    EXPECT_FALSE(writer.addDirectory(name)) << name;
  }
  EXPECT_TRUE(mLog.contains("the name leaves its folder"));
  EXPECT_FALSE(writer.addFile("gone.txt", mTemp / "gone.txt", false));
  EXPECT_TRUE(mLog.contains("ERROR: Could not add file gone.txt to archive, could not load file"));
  // Refused entries do not spoil the archive: a valid one added afterwards is written, and it is
  // the sole entry listed.
  ASSERT_TRUE(writer.addData("kept.txt", data, 1, false));
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(listed(mTemp / "a.zip"), std::vector<std::string>{"kept.txt"});
}

TEST_F(ZipWriterTest, CancelledWriteLeavesNoArchive) {
  ZIP::Writer writer(".zip");
  const std::vector<char> bytes(4 * 1024 * 1024, 'c');
  ASSERT_TRUE(writer.create(mTemp / "a.zip"));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(writer.addBuffer("f" + std::to_string(i), bytes, false));
  // Starts below zero, so the cancel callback says no until a reported progress of at least 0.25
  // has arrived; the write of 32 MiB therefore stops partway.
  double lastProgress = -1;
  writer.setWriteCallbacks([&](double done) { lastProgress = done; },
                           [&] { return lastProgress >= 0.25; });
  EXPECT_FALSE(writer.close());
  // An open writer writes its entries when destroyed, so the archive is dropped explicitly here,
  // while lastProgress, which both callbacks refer to, still exists.
  writer.discard();
  EXPECT_GE(lastProgress, 0.25);
  EXPECT_FALSE(fs::exists(mTemp / "a.zip"));
  EXPECT_TRUE(trx_test::listTree(mTemp.root()).empty()) << "no temporary file left behind";
}

}  // namespace

}  // namespace
}  // namespace zip_writer_test_cpp
