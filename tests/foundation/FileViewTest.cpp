#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AM_ChildProcess.h"
#include "AM_FileView.h"
#include "InChildProcess.h"
#include "LogCapture.h"

namespace file_view_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

class FileViewTest : public testing::Test {
 protected:
  FileViewTest() {
    static int counter = 0;
    mDir = fs::temp_directory_path() /
           ("trx-view-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(mDir);
  }
  ~FileViewTest() override {
    std::error_code ec;
    fs::remove_all(mDir, ec);
  }
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path p = mDir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static bool isMapped(const fs::path& path) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream ss;
    ss << maps.rdbuf();
    return ss.str().find(path.string()) != std::string::npos;
  }

  trx_test::LogCapture mLog;
  fs::path mDir;
};

}  // namespace

TEST_F(FileViewTest, OpenGivesTheWholeFile) {
  const std::string text = "V_PROPERTY name='Preference'\n\0binary\xff"s;
  const fs::path p = write("prefs.txt", text);
  AM_FileView view = AM_FileView::open(p);
  ASSERT_TRUE(view);
  ASSERT_EQ(view.size(), text.size());
  EXPECT_EQ(std::string(view.data(), view.size()), text);

  // Moving the handle moves the bytes with it.
  AM_FileView moved = std::move(view);
  EXPECT_FALSE(view);
  EXPECT_EQ(view.data(), nullptr);
  EXPECT_EQ(std::string(moved.data(), moved.size()), text);
  EXPECT_EQ(mLog.text(), "");
}

TEST_F(FileViewTest, FailuresGiveAnEmptyHandleAndOneLogLine) {
  const fs::path missing = mDir / "missing.txt";
  AM_FileView view = AM_FileView::open(missing);
  EXPECT_FALSE(view);
  EXPECT_EQ(view.data(), nullptr);
  EXPECT_EQ(view.size(), 0u);
  const std::string prefix = "ERROR: FileMap::Impl::load " + missing.string() + " failed - ";
  const std::string logged = mLog.text();
  EXPECT_EQ(logged.rfind(prefix, 0), 0u) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);

  // A folder and a pipe are refused; opening the pipe must not wait for a writer.
  mLog.clear();
  ASSERT_EQ(::mkfifo((mDir / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(AM_FileView::open(mDir));
  EXPECT_FALSE(AM_FileView::open(mDir / "pipe"));
  EXPECT_TRUE(
      mLog.contains("ERROR: FileMap::Impl::load " + (mDir / "pipe").string() + " failed - "));
}

TEST_F(FileViewTest, AnEmptyFileLoadsAsAnEmptyView) {
  AM_FileView::FileMap map;  // the stack form
  ASSERT_TRUE(map.load(write("empty.txt", "")));
  EXPECT_EQ(map.size(), 0u);
  EXPECT_NE(map.data(), nullptr);
}

TEST_F(FileViewTest, ASmallFileShortenedWhileViewedKeepsItsBytes) {
  const std::string text(4096, 'a');
  const fs::path p = write("gui.txt", text);
  AM_FileView view = AM_FileView::open(p);
  ASSERT_TRUE(view);
  fs::resize_file(p, 0);  // another program rewrites the file
  std::size_t count = 0;
  for (std::uint64_t i = 0; i < view.size(); ++i) count += view.data()[i] == 'a';
  EXPECT_EQ(count, text.size());
  EXPECT_FALSE(isMapped(p));
}

// Another program truncates a large file while a view of it is read: the view keeps its bytes,
// where a mapping of the file would kill the host with SIGBUS. Run in a child process so that such
// a crash fails this test only.
TEST_F(FileViewTest, ALargeFileTruncatedByAnotherProgramKeepsItsBytes) {
  const fs::path p = mDir / "large.bin";
  const std::uint64_t size = 17ull * 1024 * 1024 + 1;
  {
    std::ofstream out(p, std::ios::binary);
    out << 'Q';
    out.seekp(std::streamoff(size - 1));
    out << 'Z';
  }
  const auto outcome = trx_test::runInChild([&] {
    AM_FileView view = AM_FileView::open(p);
    if (!view || view.size() != size) return false;
    const auto run = AM_Platform::runChildProcess({"truncate", "-s", "0", p.string()});
    if (!run.exited || run.exitStatus != 0 || fs::file_size(p) != 0) return false;
    std::uint64_t zeros = 0;
    for (std::uint64_t i = 0; i < view.size(); ++i) zeros += view.data()[i] == 0;
    return view.data()[0] == 'Q' && view.data()[size - 1] == 'Z' && zeros == size - 2 &&
           !isMapped(p);
  });
  EXPECT_EQ(outcome, trx_test::ChildOutcome::Passed);
}

// A file beyond what any of our files can hold is refused before anything is read.
TEST_F(FileViewTest, AnOversizedFileIsRefused) {
  const fs::path p = mDir / "huge.bin";
  {
    std::ofstream out(p, std::ios::binary);
    out.seekp(std::streamoff(4ull * 1024 * 1024 * 1024));
    out << 'Z';
  }
  EXPECT_FALSE(AM_FileView::open(p));
  EXPECT_TRUE(mLog.contains("ERROR: FileMap::Impl::load " + p.string() + " failed - "))
      << mLog.text();
}

TEST_F(FileViewTest, ABufferedViewOwnsItsBytes) {
  AM_FileView view = AM_FileView::fromBuffer({'z', 'i', 'p'});
  ASSERT_TRUE(view);
  EXPECT_EQ(std::string(view.data(), view.size()), "zip");
  AM_FileView empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.size(), 0u);
}

}  // namespace
}  // namespace file_view_test_cpp
