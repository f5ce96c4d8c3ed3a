// One load of GUI description files on its own: the save target is the shallowest file that
// defines a control (never a file read under a parent's name, nor one read after the choice
// ended), each file is read once per load with one log line, and files nest at most eight deep
// without re-entering one that is being read.
#include <gtest/gtest.h>

#include <string>

#include "AM_ViewSetupLoad.h"
#include "LogCapture.h"

namespace setup_load_test_cpp {
namespace {

namespace fs = std::filesystem;

// Reads a file of the load as the view manager's loader does: a scope, the once-per-load mark,
// the file entered while its lines are read.
template <class Lines>
bool readFile(AM_ViewSetupLoad& load, const fs::path& file, bool underParent, Lines&& lines) {
  AM_ViewSetupLoad::Scope scope(load);
  if (!load.markRead(file, file)) return false;
  load.enterFile(file, underParent ? fs::path() : file);
  lines();
  load.leaveFile();
  return true;
}

TEST(SetupLoad, TheSaveTargetIsTheShallowestFileThatDefinesAControl) {
  AM_ViewSetupLoad load;
  {
    // main.txt includes a palette (colours only), the panel (controls, including a part with
    // controls of its own) and a block under a parent's name.
    const auto choice = load.chooseSaveTarget("main.txt", load.outermost());
    readFile(load, "main.txt", false, [&] {
      readFile(load, "palette.txt", false, [] {});
      EXPECT_EQ(load.saveTarget(), "main.txt");  // nothing defined yet
      readFile(load, "block.txt", true, [&] { load.controlRead(); });
      EXPECT_EQ(load.saveTarget(), "main.txt");
      readFile(load, "panel.txt", false, [&] {
        load.controlRead();
        readFile(load, "part.txt", false, [&] { load.controlRead(); });
      });
    });
    EXPECT_EQ(load.saveTarget(), "panel.txt");
  }
  // After the load a control read (a parse of a text) moves nothing.
  readFile(load, "later.txt", false, [&] { load.controlRead(); });
  EXPECT_EQ(load.saveTarget(), "panel.txt");
  // A load that defines its controls itself is its own target; one not chosen keeps the last.
  {
    const auto choice = load.chooseSaveTarget("theme.txt", true);
    readFile(load, "theme.txt", false, [&] {
      load.controlRead();
      readFile(load, "deeper.txt", false, [&] { load.controlRead(); });
    });
  }
  EXPECT_EQ(load.saveTarget(), "theme.txt");
  {
    const auto choice = load.chooseSaveTarget("other.txt", false);
    readFile(load, "other.txt", false, [&] { load.controlRead(); });
  }
  EXPECT_EQ(load.saveTarget(), "theme.txt");
}

TEST(SetupLoad, EachFileIsReadOncePerLoad) {
  trx_test::LogCapture log;
  AM_ViewSetupLoad load;
  int reads = 0;
  {
    AM_ViewSetupLoad::Scope outer(load);
    // A file included three times, twice from inside another.
    EXPECT_TRUE(readFile(load, "a.txt", false, [&] {
      ++reads;
      EXPECT_TRUE(readFile(load, "b.txt", false, [&] { ++reads; }));
      EXPECT_FALSE(readFile(load, "b.txt", false, [&] { ++reads; }));
    }));
    EXPECT_FALSE(readFile(load, "b.txt", false, [&] { ++reads; }));
    EXPECT_FALSE(readFile(load, "a.txt", false, [&] { ++reads; }));
  }
  EXPECT_EQ(reads, 2);
  const std::string text = log.text();
  const std::string said = "was read already in this load";
  ASSERT_NE(text.find(said), std::string::npos);
  EXPECT_EQ(text.find(said, text.find(said) + 1), std::string::npos);  // once per load
  // The next load reads them again and may log again.
  log.clear();
  EXPECT_TRUE(readFile(load, "a.txt", false, [] {}));
  EXPECT_TRUE(load.outermost());
  {
    AM_ViewSetupLoad::Scope next(load);
    EXPECT_TRUE(load.markRead("b.txt", "b.txt"));
    EXPECT_FALSE(load.markRead("b.txt", "b.txt"));
  }
  EXPECT_TRUE(log.contains("b.txt was read already in this load"));
}

TEST(SetupLoad, FilesNestAtMostEightDeepAndAreNotReEntered) {
  AM_ViewSetupLoad load;
  EXPECT_TRUE(load.noFileOpen());
  for (int i = 0; i < AM_ViewSetupLoad::kMaxIncludeDepth; ++i) {
    EXPECT_FALSE(load.atDepthLimit()) << i;
    load.enterFile("f" + std::to_string(i), "f" + std::to_string(i));
  }
  EXPECT_TRUE(load.atDepthLimit());
  EXPECT_FALSE(load.noFileOpen());
  EXPECT_TRUE(load.isBeingRead("f0"));
  EXPECT_TRUE(load.isBeingRead("f7"));
  EXPECT_FALSE(load.isBeingRead("f8"));
  for (int i = 0; i < AM_ViewSetupLoad::kMaxIncludeDepth; ++i) load.leaveFile();
  load.leaveFile();  // one too many changes nothing
  EXPECT_TRUE(load.noFileOpen());
  EXPECT_FALSE(load.isBeingRead("f0"));
}

}  // namespace
}  // namespace setup_load_test_cpp
