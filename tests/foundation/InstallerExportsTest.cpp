#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AM_CodePage.h"
#include "AM_InstallerExports.h"
#include "AM_String.h"
#include "LogCapture.h"
#include "TempHome.h"

namespace installer_exports_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

std::u16string wide(const fs::path& p) { return AM_STD::utf8ToWide(p.string()); }

}  // namespace

TEST(InstallerExports, LogEntries) {
  trx_test::LogCapture log;
  Function1();
  Function2(u"installed 1.0.2");
  postInstall();
  EXPECT_EQ(log.text(), "HELLO WORLD!\nLog: installed 1.0.2\n");

  // A null text is reported, and nothing leaves the C boundary.
  log.clear();
  EXPECT_NO_THROW(Function2(nullptr));
  EXPECT_TRUE(log.contains("parameter error"));
}

TEST(InstallerExports, WritePermissionsOfTheNearestFolder) {
  trx_test::TempHome home;
  fs::create_directories(home.root() / "install");
  EXPECT_TRUE(checkWritePermissions(wide(home.root() / "install").c_str()));
  // The last three levels do not exist: the nearest existing folder answers.
  EXPECT_TRUE(checkWritePermissions(wide(home.root() / "install" / "a" / "b" / "c").c_str()));

  trx_test::LogCapture log;
  // A path whose top does not exist, no path, and a path that is no valid UTF-16.
  EXPECT_FALSE(checkWritePermissions(u"no-such-volume/Music/Trommelux"));
  EXPECT_FALSE(checkWritePermissions(nullptr));
  const char16_t broken[] = {u'/', 0xD800, u'x', 0};
  EXPECT_FALSE(checkWritePermissions(broken));
  EXPECT_EQ(log.text(), "");  // failures are not logged
}

TEST(InstallerExports, ResolveShortcut) {
  trx_test::TempHome home;
  const fs::path root = home.root();
  fs::create_directories(root / "Müller");
  fs::create_symlink(root / "Müller", root / "Sounds.lnk");
  std::ofstream(root / "plain.lnk") << "not a link";
  trx_test::LogCapture log;

  const std::string expected = AM_Platform::wideToCodePage(wide(root / "Müller"));
  EXPECT_EQ(std::string(resolveShortcut(wide(root / "Sounds.lnk").c_str())), expected);
  EXPECT_NE(expected.find('\xFC'), std::string::npos);  // ü in Windows-1252
  EXPECT_TRUE(log.contains("Trying to resolve link called " + (root / "Sounds.lnk").string()));
  EXPECT_TRUE(log.contains("What we found was: " + expected + "\n(equally): " + expected + "\n"));

  // Every failure answers an empty text and still logs its three lines.
  log.clear();
  EXPECT_STREQ(resolveShortcut(wide(root / "plain.lnk").c_str()), "");
  EXPECT_EQ(log.text(), "Trying to resolve link called " + (root / "plain.lnk").string() +
                            "\nWhat we found was: \n(equally): \n");
  EXPECT_STREQ(resolveShortcut(wide(root / "missing.lnk").c_str()), "");

  // A target that does not fit into the answer buffer.
  const fs::path longTarget = root / std::string(300, 'x');
  fs::create_symlink(longTarget, root / "long.lnk");
  EXPECT_STREQ(resolveShortcut(wide(root / "long.lnk").c_str()), "");

  log.clear();
  EXPECT_STREQ(resolveShortcut(nullptr), "");
  EXPECT_TRUE(log.contains("parameter error"));
}

}  // namespace
}  // namespace installer_exports_test_cpp
