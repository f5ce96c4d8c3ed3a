/*
 * Pins the exact text the debug log produces and where it goes. Most tests put a LogCapture in
 * place first and compare either its joined text or its separate pieces, which show where lines
 * were split. The file tests instead let the log choose its destination from a temporary Desktop:
 * an existing log file, a log folder, or else the debugger output. That choice and the message
 * count outlive a single call, so tests reset or preset them. The last tests cover assertions and
 * the guard that turns exceptions into return values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "AM_EntryGuard.h"
#include "FileText.h"
#include "LogCapture.h"
#include "TempHome.h"

namespace debug_log_test_cpp {
namespace {

namespace fs = std::filesystem;
using trx_test::LogCapture;

namespace {

std::string readFile(const fs::path& p) { return trx_test::readFileText(p); }

// The log with its destination reset, writing wherever a temporary HOME's Desktop says.
class LogFileFixture : public testing::Test {
 protected:
  void SetUp() override { AM_STD::resetLogForTesting(); }
  // An output installed by a test body is a local that is already gone here, so its pointer is
  // dropped. The reset runs while mHome still exists, since members are destroyed after TearDown.
  void TearDown() override {
    AM_Platform::installDebugOutput(nullptr);
    AM_STD::resetLogForTesting();
  }
  trx_test::TempHome mHome;
};

}  // namespace

TEST(DebugLog, LongLinesSplitAfter251Characters) {
  LogCapture log;
  const std::string text(300, 'x');
  AM_STD::debugPrintf(text.c_str());
  const auto pieces = log.output().pieces();
  ASSERT_EQ(pieces.size(), 3u);
  // 300 characters split into 251 and 49, and the closing line feed is a piece of its own.
  EXPECT_EQ(pieces[0].size(), 251u);
  EXPECT_EQ(pieces[1].size(), 49u);
  EXPECT_EQ(pieces[2], "\n");
}

TEST(DebugLog, LineBreaksAndTextArgumentsCloseLines) {
  LogCapture log;
  AM_STD::debugPrintf("a\r\nb");
  // The carriage return closes the first line and stays on it, which leaves the line feed as a
  // separate piece.
  EXPECT_EQ(log.output().pieces(), (std::vector<std::string>{"a\r", "\n", "b", "\n"}));
  log.clear();
  // A text argument is split too, while a number item is appended whole.
  const std::string longText(260, 'y');
  AM_STD::debugPrintf("%s%d", longText, 123456);
  const auto pieces = log.output().pieces();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), 251u);
  // 260 characters leave 9 after the split at 251, and the number joins that open piece. The third
  // piece is the closing line feed.
  EXPECT_EQ(pieces[1], std::string(9, 'y') + "123456");
}

TEST(DebugLog, SpecifiersOfTheLog) {
  LogCapture log;
  AM_STD::debugPrintf("one %s two", nullptr);
  // An unknown specifier vanishes with its letter, "%%" gives one percent sign, and a lone "%" at
  // the end is dropped.
  AM_STD::debugPrintf("a%qbc 100%% end%");
  alignas(16) const float four[4] = {1.0f, -2.5f, 0.125f, 3.0f};
  AM_STD::debugPrintf("v=%v", static_cast<const float*>(four));
  // %m turns a number into a note name: 61 = 5 * 12 + 1, so C# with octave 5.
  AM_STD::debugPrintf("%m|%x|%.3f", 61, 255, 2.0);
  EXPECT_EQ(log.text(), "one NULL two\nabc 100% end\nv=1.00 -2.50 0.12 3.00\nC#5|ff|2.000\n");
}

TEST(DebugLog, FloatTestRunsOnEveryFloat) {
  LogCapture log;
  AM_STD::debugPrintf("%f", 1e6);
  EXPECT_EQ(log.text(), "test_Float BIGZAHL at 1000000.000000 - printfdouble\n1000000.00\n");
  log.clear();
  // Both reports come out before the message, because the line holding "inf|NaN" is only closed
  // once its arguments have been formatted.
  AM_STD::debugPrintf("%f|%f", std::numeric_limits<double>::infinity(), std::nan(""));
  EXPECT_EQ(log.text(),
            "test_Float infinity at check printfdouble\ntest_Float NaN at check printfdouble\n"
            "inf|NaN\n");
}

TEST(DebugLog, TestFloatClasses) {
  LogCapture log;
  // A denormal is logged yet still returns 0, so the result alone doesn't reveal it. The limit for
  // large values lies above 1e5, which passes, and below 1.5e5, which returns 3.
  struct Case {
    float value;
    int expected;
    const char* logged;
  } cases[] = {
      {0.0f, 0, ""},
      {-0.0f, 0, ""},
      {1e-40f, 0, "test_Float denormal at check c\n"},
      {1e5f, 0, ""},
      {1.5e5f, 3, "test_Float BIGZAHL at 150000.000000 - c\n"},
      {std::numeric_limits<float>::infinity(), 1, "test_Float infinity at check c\n"},
      {std::numeric_limits<float>::quiet_NaN(), 2, "test_Float NaN at check c\n"},
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(test_Float(c.value, "c"), c.expected) << c.value;
    EXPECT_EQ(log.text(), c.logged) << c.value;
  }
  log.clear();
  EXPECT_EQ(test_Float(2e5f, nullptr), 3);  // no name, no message
  EXPECT_EQ(log.text(), "");
}

TEST(DebugLog, MessageCapKeepsTheCrossingMessage) {
  LogCapture log;
  // A count of exactly 100000 still lets one message through and becomes 100001. The next is
  // dropped and not counted.
  AM_STD::setLogMessageCountForTesting(100000);
  AM_STD::debugPrintf("last");
  AM_STD::debugPrintf("dropped");
  EXPECT_EQ(log.text(), "last\n");
  EXPECT_EQ(AM_STD::logMessageCount(), 100001);
}

TEST(DebugLog, FormatErrorsNeverEscapeTheLog) {
  LogCapture log;
  // No arguments are passed, so %d fails. The text before it is kept, the error replaces the rest,
  // and the line is still closed.
  EXPECT_NO_THROW(AM_STD::debugPrintf("value %d and %s"));
  EXPECT_EQ(log.text(), "value  [log format error: Error in getNextInt]\n");
}

TEST(DebugLog, CountsMessagesFromManyThreads) {
  LogCapture log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 250; ++i) AM_STD::debugPrintf("m %d", i);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(AM_STD::logMessageCount(), 1000);
}

TEST_F(LogFileFixture, DesktopLogFileIsEmptiedAndWritten) {
  const fs::path desktop = mHome.root() / "Desktop";
  fs::create_directories(desktop);
  std::ofstream(desktop / "Trommelux.log") << "old content\n";
  // The lines about the choice go to standard error only when the user asked for the log there.
  for (const bool asked : {false, true}) {
    // Makes the log choose its file again, so the second pass must also empty what the first one
    // wrote.
    AM_STD::resetLogForTesting();
    AM_Platform::setLogOnStandardErrorForTesting(asked);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    AM_STD::debugPrintf("first %d", 1);
    AM_STD::debugPrintf("second\n");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    AM_Platform::setLogOnStandardErrorForTesting(std::nullopt);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.find("deskTopFile found at: ") != std::string::npos, asked) << err;
    // The file is read while the log is still in use, so lines must have reached it already. The
    // line feed ending "second" adds no blank line here.
    EXPECT_EQ(readFile(desktop / "Trommelux.log"), "first 1\nsecond\n");
  }
}

TEST_F(LogFileFixture, QorvLogFolderGetsTheFile) {
  const fs::path folder = mHome.root() / "Desktop" / "Qorv-log";
  fs::create_directories(folder);
  AM_Platform::setLogOnStandardErrorForTesting(true);
  testing::internal::CaptureStderr();
  AM_STD::debugPrintf("inside");
  const std::string err = testing::internal::GetCapturedStderr();
  AM_Platform::setLogOnStandardErrorForTesting(std::nullopt);
  EXPECT_NE(err.find("no deskTopFile found"), std::string::npos);
  EXPECT_EQ(readFile(folder / "Trommelux.log"), "inside\n");
}

TEST_F(LogFileFixture, WithoutDesktopFileLinesGoToTheDebuggerOutput) {
  fs::create_directories(mHome.root() / "Desktop");
  AM_Platform::CapturingDebugOutput out;
  AM_Platform::installDebugOutput(&out);
  AM_STD::debugPrintf("hello\n");
  // The message's own line feed closes a line, then the log ends the message with another.
  EXPECT_EQ(out.pieces(), (std::vector<std::string>{"hello\n", "\n"}));
  EXPECT_FALSE(fs::exists(mHome.root() / "Desktop" / "Trommelux.log"));
}

TEST(Assertion, LogsAndThrowsTheText) {
  LogCapture log;
  const char* thrown = nullptr;
  try {
    AM_ASSERT(1 + 1 == 3, "arithmetic broke");
  } catch (const char* text) {
    // Only the pointer is kept and it is read after the handler, so the text must outlive the
    // throw.
    thrown = text;
  }
  ASSERT_NE(thrown, nullptr);
  const std::string text = thrown;
  EXPECT_EQ(text.rfind("Assert failed at ", 0), 0u);
  EXPECT_NE(text.find("DebugLogTest.cpp line "), std::string::npos);
  EXPECT_NE(text.find(": \"arithmetic broke\""), std::string::npos);
  EXPECT_EQ(log.text(), text + "\n");
}

TEST(EntryGuard, CatchesEverythingAtTheBoundary) {
  LogCapture log;
  EXPECT_EQ(AM_STD::guardedCall(
                "entry", [] { return 5; }, -1),
            5);
  // The three failures throw a C string, a std::exception and an int in turn. Different fallbacks,
  // -1 and -2, show that the caller's own value comes back.
  EXPECT_EQ(AM_STD::guardedCall(
                "entry", []() -> int { AM_ASSERT(false, "boom"); }, -1),
            -1);
  EXPECT_EQ(AM_STD::guardedCall(
                "entry", []() -> int { throw std::runtime_error("bad"); }, -2),
            -2);
  EXPECT_FALSE(AM_STD::guardedRun("entry", [] { throw 42; }));
  EXPECT_TRUE(log.contains("ERROR entry: Assert failed at "));
  EXPECT_TRUE(log.contains("ERROR entry: bad"));
  EXPECT_TRUE(log.contains("ERROR entry: unknown exception"));
}

}  // namespace
}  // namespace debug_log_test_cpp
