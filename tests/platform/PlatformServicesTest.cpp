/*
 * Exercises the small platform services one by one: code page conversion, debug output, known
 * folders, the clock and thread names. Several of these read state shared by the whole process,
 * such as environment variables, the installed debug output or the installed clock. The debug
 * output and clock tests therefore install their own object or setting, check what comes through
 * the global accessor, and undo the change at the end. The folder tests work in a TempHome and
 * change the environment or the user-dirs.dirs file before asking for a folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "AM_Clock.h"
#include "AM_CodePage.h"
#include "AM_DebugOutput.h"
#include "AM_KnownFolders.h"
#include "AM_Thread.h"
#include "TempHome.h"

namespace platform_services_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_Platform;

using trx_test::TempHome;

TEST(CodePage, TablesMapTheKnownBytes) {
  struct Case {
    CodePage page;
    std::uint8_t byte;
    char16_t expected;
  } cases[] = {
      {CodePage::Windows1252, 0x80, 0x20AC}, {CodePage::Windows1252, 0xE9, 0x00E9},
      {CodePage::Windows1252, 0x9F, 0x0178}, {CodePage::MacRoman, 0x80, 0x00C4},
      {CodePage::MacRoman, 0xDB, 0x20AC},    {CodePage::MacRoman, 0xF0, 0xF8FF},
      {CodePage::MacRoman, 0x41, 0x0041},
  };
  for (const auto& c : cases) {
    auto cp = codePageToUnicode(c.page, c.byte);
    ASSERT_TRUE(cp.has_value()) << int(c.byte);
    EXPECT_EQ(*cp, c.expected) << int(c.byte);
    // The mapping must also lead back: 0x80 in Windows1252 gives U+20AC, and U+20AC gives 0x80
    // again.
    EXPECT_EQ(unicodeToCodePage(c.page, c.expected), c.byte);
  }
  // These five bytes have no character in Windows1252, so the lookup returns an empty optional and
  // not a replacement character.
  for (std::uint8_t unassigned : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
    EXPECT_FALSE(codePageToUnicode(CodePage::Windows1252, unassigned).has_value());
}

TEST(CodePage, WideConversionsReplaceWhatThePageCannotShow) {
  EXPECT_EQ(wideToCodePage(u"Caf\u00e9 \u20ac"), "Caf\xe9 \x80");
  // Four UTF-16 units go in, one for the first character, two for the pair and one for x, and
  // three bytes come out.
  EXPECT_EQ(wideToCodePage(u"\u4e2d\U0001F600x"), "??x");  // a surrogate pair is one character
  // Byte 0x81 has no table entry, yet the string conversion keeps it as U+0081 instead of dropping
  // or replacing it.
  EXPECT_EQ(codePageToWide("\x80\x81"), std::u16string(u"\u20ac\u0081"));
}

TEST(DebugOutput, StandardErrorGetsEachPieceAsItIsAndTheDefaultIsSilent) {
  // The output a user asks for with TROMMELUX_LOG=stderr writes each piece byte for byte.
  StdErrDebugOutput standardError;
  testing::internal::CaptureStderr();
  standardError.write("one");
  standardError.write("two\n");
  // The explicit length of 10 keeps the text after the NUL; built from the pointer alone, the view
  // would end after "nul".
  standardError.write(std::string_view("nul\0inside", 10));
  standardError.write(std::string(100000, 'x'));
  std::string got = testing::internal::GetCapturedStderr();
  // The 17 bytes are "onetwo" and its newline (7) plus the 10 of the piece with the NUL. Nothing
  // may be added between pieces.
  EXPECT_EQ(got, std::string("onetwo\nnul\0inside", 17) + std::string(100000, 'x'));

  // Nothing installed: a guest in a host's process writes nothing unless the user asked.
  DebugOutput* before = &debugOutput();
  installDebugOutput(nullptr);
  for (const bool asked : {false, true}) {
    setLogOnStandardErrorForTesting(asked);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    debugOutput().write("for the host's output?\n");
    // Both streams are joined, so in the silent case output on either of them fails the test.
    got = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, asked ? "for the host's output?\n" : "") << asked;
  }
  // Clears the override and puts the earlier output back, as both outlast this test and would
  // affect later ones in the same process.
  setLogOnStandardErrorForTesting(std::nullopt);
  installDebugOutput(before);
}

TEST(KnownFolders, XdgFoldersFollowHomeAndUserDirs) {
  TempHome home;
  XdgKnownFolders xdg;
  // No user-dirs.dirs exists yet, so the folders fall back to fixed names under the home folder.
  EXPECT_EQ(xdg.find(KnownFolder::Desktop), home.root() / "Desktop");
  EXPECT_EQ(xdg.find(KnownFolder::Downloads), home.root() / "Downloads");

  fs::create_directories(home.root() / ".config");
  std::ofstream(home.root() / ".config" / "user-dirs.dirs")
      << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n";
  // The same object now gives another answer, so find must not hold on to its earlier result.
  // $HOME in the entry is expanded, while an absolute path is taken as written.
  EXPECT_EQ(xdg.find(KnownFolder::Desktop), home.root() / "Schreibtisch");
  EXPECT_EQ(xdg.find(KnownFolder::Documents), fs::path("/srv/docs"));
  EXPECT_EQ(xdg.find(KnownFolder::PublicDocuments), XdgKnownFolders::publicDocumentsFolder());
}

// user-dirs.dirs is looked for in XDG_CONFIG_HOME only when that is an absolute path; a relative
// one would depend on the host's working folder.
TEST(KnownFolders, ARelativeConfigHomeIsIgnored) {
  TempHome home;
  fs::create_directories(home.root() / ".config");
  std::ofstream(home.root() / ".config" / "user-dirs.dirs")
      << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
  // The folder really exists below the working folder, so honouring the relative variable would
  // find this file and return "Wrong". It lies outside the temporary home and is removed
  // separately at the end.
  const fs::path relative = fs::current_path() / "trx-relative-config";
  fs::create_directories(relative);
  std::ofstream(relative / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Wrong\"\n";
  ::setenv("XDG_CONFIG_HOME", "trx-relative-config", 1);
  XdgKnownFolders xdg;
  EXPECT_EQ(xdg.find(KnownFolder::Downloads), home.root() / "Fetched");
  fs::remove_all(relative);
}

TEST(KnownFolders, NoHomeMeansNoUserFolder) {
  TempHome home;
  ::unsetenv("HOME");
  XdgKnownFolders xdg;
  // Without HOME the result is empty, not a path built from an empty home such as /Desktop.
  EXPECT_FALSE(xdg.find(KnownFolder::Desktop).has_value());
}

TEST(Clock, MonotonicAndFake) {
  MonotonicClock mono;
  const auto a = mono.ticks();
  const auto b = mono.ticks();
  // Two readings in quick succession may be equal, so only a step backwards is an error.
  EXPECT_LE(a, b);
  // The argument is the frequency; the ticks are set separately, and 500 advanced by 250 gives
  // 750.
  FakeClock fake(1000);
  installClock(&fake);
  fake.set(500);
  fake.advance(250);
  EXPECT_EQ(systemClock().ticks(), 750u);
  EXPECT_EQ(systemClock().frequency(), 1000u);
  // The installed clock is a local object, so it has to be uninstalled before the test returns and
  // destroys it.
  installClock(nullptr);
}

TEST(Thread, NamesAreCutToFifteenCharacters) {
  std::string seen;
  // Naming a separate thread leaves the test runner's own name alone. The join before reading seen
  // makes the access free of a race.
  std::thread t([&] {
    setCurrentThreadName("TrommeluxImageLoader");
    seen = currentThreadName();
  });
  t.join();
  // Linux allows 16 bytes for a thread name including the terminating NUL, so 15 characters
  // remain: "Trommelux" (9), "Image" (5) and "L".
  EXPECT_EQ(seen, "TrommeluxImageL");
  // This expectation fails when the tests are run under a debugger.
  EXPECT_FALSE(isDebuggerAttached());
}

}  // namespace
}  // namespace platform_services_test_cpp
