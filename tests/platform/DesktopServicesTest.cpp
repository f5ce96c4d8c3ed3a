#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AM_DetachedProcess.h"
#include "AM_FileManager.h"
#include "AM_RecycleBin.h"
#include "TempHome.h"

namespace desktop_services_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_Platform;

namespace {

// Everything a program writes into the named pipe until it closes it; an empty text when none
// writes within a minute.
std::string readPipe(const fs::path& pipe) {
  const int fd = ::open(pipe.c_str(), O_RDONLY);
  if (fd < 0) return {};
  std::string got;
  char buffer[512];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, std::size_t(n));
  }
  ::close(fd);
  return got;
}

}  // namespace

TEST(DetachedProcess, RunsTheProgramWithItsArgumentsUninterpreted) {
  trx_test::TempHome home;
  const fs::path source = home.root() / "source $(touch pwned); *";
  std::ofstream(source) << "copied through the pipe";
  const fs::path pipe = home.root() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  ASSERT_FALSE(spawnDetached({"cp", source.string(), pipe.string()}));
  // The program writes into the pipe; reading it needs no waiting for the program to end.
  EXPECT_EQ(readPipe(pipe), "copied through the pipe");
  EXPECT_FALSE(fs::exists(home.root() / "pwned"));
}

TEST(DetachedProcess, ReportsAProgramThatCannotRun) {
  EXPECT_EQ(spawnDetached({"trx-no-such-program"}), std::errc::no_such_file_or_directory);
  EXPECT_EQ(spawnDetached({}), std::errc::invalid_argument);
  trx_test::TempHome home;
  const fs::path notExecutable = home.root() / "script";
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  EXPECT_EQ(spawnDetached({notExecutable.string()}), std::errc::no_such_file_or_directory);
  // Executable but of no known format: the failure of exec itself comes back from the child.
  const fs::path garbage = home.root() / "garbage";
  std::ofstream(garbage) << "\x01\x02 not a program";
  fs::permissions(garbage, fs::perms::owner_all);
  EXPECT_EQ(spawnDetached({garbage.string()}), std::errc::executable_format_error);
  EXPECT_FALSE(findProgram("sh").empty());
}

TEST(RecycleBin, TrashFolderFollowsTheDataHome) {
  trx_test::TempHome home;
  EXPECT_EQ(FreedesktopTrash::homeTrashFolder(), home.root() / ".local/share/Trash");
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(FreedesktopTrash::homeTrashFolder(), fs::path("/srv/data/Trash"));
  ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
  EXPECT_EQ(FreedesktopTrash::homeTrashFolder(), home.root() / ".local/share/Trash");
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(FreedesktopTrash::homeTrashFolder(), std::nullopt);
  EXPECT_EQ(FreedesktopTrash().moveToBin("/tmp/whatever"), std::errc::no_such_file_or_directory);
}

TEST(RecycleBin, PathsAreEscapedForTheRecord) {
  EXPECT_EQ(FreedesktopTrash::escapePath("/home/u/Bass 1%.qvp"), "/home/u/Bass%201%25.qvp");
  EXPECT_EQ(FreedesktopTrash::escapePath("/a/\xc3\xa4-_.~\n"), "/a/%C3%A4-_.~%0A");
}

TEST(RecycleBin, GivenTrashFolderTakesLinksAsThemselves) {
  trx_test::TempHome home;
  const fs::path trash = home.root() / "bin";
  fs::create_directories(home.root() / "target");
  fs::create_directory_symlink(home.root() / "target", home.root() / "link");
  FreedesktopTrash bin(trash);
  ASSERT_FALSE(bin.moveToBin(home.root() / "link"));
  EXPECT_TRUE(fs::is_symlink(trash / "files" / "link"));
  EXPECT_TRUE(fs::is_directory(home.root() / "target"));  // the folder the link named stays
  EXPECT_EQ(bin.moveToBin(home.root()), std::errc::invalid_argument)
      << "a folder cannot go into the trash inside it";
}

TEST(FileManager, XdgOpenGetsTheFolderAsOneAbsoluteArgument) {
  // The real file manager with a stand-in for xdg-open: a program that writes what it was
  // given into a pipe. A folder name that looks like an option or a command stays a name.
  trx_test::TempHome home;
  const fs::path pipe = home.root() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path opener = home.root() / "open-folder";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << pipe.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  const fs::path folder = home.root() / "-n $(touch pwned)";
  fs::create_directories(folder);
  const fs::path workingFolder = fs::current_path();
  fs::current_path(home.root());

  XdgOpenFileManager files(opener.string());
  ASSERT_FALSE(files.showFolder("-n $(touch pwned)"));
  const std::string got = readPipe(pipe);
  fs::current_path(workingFolder);
  EXPECT_EQ(got, "1|" + folder.string());
  EXPECT_FALSE(fs::exists(home.root() / "pwned"));
  // Nothing installed: the product opens folders with xdg-open.
  installFileManager(nullptr);
  EXPECT_NE(dynamic_cast<XdgOpenFileManager*>(&fileManager()), nullptr);
}

}  // namespace
}  // namespace desktop_services_test_cpp
