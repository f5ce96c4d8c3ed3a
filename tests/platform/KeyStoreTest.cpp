#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "AM_KeyStore.h"
#include "FileText.h"
#include "InChildProcess.h"
#include "TempHome.h"

namespace key_store_test_cpp {
namespace {

namespace fs = std::filesystem;
using AM_Platform::FileKeyStore;
using AM_Platform::KeyScope;

namespace {

std::string readFile(const fs::path& p) { return trx_test::readFileText(p); }

void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class KeyStoreFixture : public testing::Test {
 protected:
  trx_test::TempHome mHome;
  fs::path mUser = mHome.root() / "user";
  fs::path mMachine = mHome.root() / "machine";
  FileKeyStore mStore{mUser, mMachine};
};

}  // namespace

TEST_F(KeyStoreFixture, ValuesRoundTripPerScopeAndKey) {
  const std::string awkward = std::string("/media/x\\y\nz\r") + '\0' + "end";
  EXPECT_TRUE(
      mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath", awkward));
  EXPECT_TRUE(mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Other", "DataPath", "b"));
  EXPECT_TRUE(
      mStore.writeString(KeyScope::LocalMachine, "Software\\QORV\\VST", "DataPath", "/opt"));

  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath"),
            awkward);
  // Key paths and value names ignore ASCII case, as the registry's do.
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "software\\qorv\\other", "datapath"), "b");
  EXPECT_EQ(mStore.readString(KeyScope::LocalMachine, "Software\\QORV\\VST", "DataPath"), "/opt");
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\VST", "DataPath"),
            std::nullopt);
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "Other"),
            std::nullopt);

  // Overwriting keeps one line for the value.
  EXPECT_TRUE(mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Other", "DATAPATH", "c"));
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Other", "DataPath"), "c");
  const std::string text = readFile(mUser / "QORV" / "registry.ini");
  EXPECT_EQ(text.find("=b\n"), std::string::npos);
  EXPECT_NE(text.find("[Software\\QORV\\Trommelux]\nDataPath=/media/x\\\\y\\nz\\r\\0end\n"),
            std::string::npos);
}

TEST_F(KeyStoreFixture, WritingKeepsLinesItDoesNotUnderstand) {
  const fs::path file = mUser / "QORV" / "registry.ini";
  writeFile(
      file,
      "# hand-written\r\n[Software\\QORV\\Trommelux]\r\nnot a value line\r\nColour=red\r\n\r\n"
      "[Other]\nX=1\n");
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "Colour"), "red");
  EXPECT_TRUE(mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath",
                                 "/d/Trommelux.data"));
  const std::string text = readFile(file);
  EXPECT_NE(text.find("# hand-written"), std::string::npos);
  EXPECT_NE(text.find("not a value line"), std::string::npos);
  EXPECT_NE(text.find("Colour=red\r\nDataPath=/d/Trommelux.data\n"), std::string::npos);
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Other", "X"), "1");
  // No temporary file is left behind.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(KeyStoreFixture, RefusesWhatItCannotStore) {
  std::string why;
  EXPECT_FALSE(mStore.writeString(KeyScope::CurrentUser, "Key]x", "V", "1", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(mStore.writeString(KeyScope::CurrentUser, "Key", "a=b", "1"));
  EXPECT_FALSE(mStore.writeString(KeyScope::CurrentUser, "Key\nX", "V", "1"));
  EXPECT_FALSE(mStore.writeString(KeyScope::CurrentUser, "Key", "", "1"));

  // A store folder that is a file cannot be written; the file stays as it was.
  writeFile(mMachine / "QORV", "in the way");
  why.clear();
  EXPECT_FALSE(mStore.writeString(KeyScope::LocalMachine, "K", "V", "1", &why));
  EXPECT_NE(why.find("QORV"), std::string::npos);
  EXPECT_EQ(readFile(mMachine / "QORV"), "in the way");
  EXPECT_EQ(mStore.readString(KeyScope::LocalMachine, "K", "V"), std::nullopt);
}

TEST_F(KeyStoreFixture, DefaultRootsFollowTheEnvironment) {
  FileKeyStore store;
  EXPECT_EQ(store.storeFile(KeyScope::CurrentUser),
            mHome.root() / ".config" / "QORV" / "registry.ini");
  EXPECT_EQ(store.storeFile(KeyScope::LocalMachine), fs::path("/etc/xdg/QORV/registry.ini"));
  ::setenv("XDG_CONFIG_HOME", (mHome.root() / "cfg").c_str(), 1);
  EXPECT_EQ(store.storeFile(KeyScope::CurrentUser), mHome.root() / "cfg" / "QORV" / "registry.ini");
  EXPECT_TRUE(store.writeString(KeyScope::CurrentUser, "K", "V", "x"));
  EXPECT_TRUE(fs::exists(mHome.root() / "cfg" / "QORV" / "registry.ini"));
  // A relative XDG_CONFIG_HOME is invalid and ignored: the store must not depend on the host's
  // working folder.
  ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
  EXPECT_EQ(store.storeFile(KeyScope::CurrentUser),
            mHome.root() / ".config" / "QORV" / "registry.ini");
}

// The machine's values come from the folders of XDG_CONFIG_DIRS, the first listed the most
// important; relative entries are ignored, and without the variable /etc/xdg is used.
TEST_F(KeyStoreFixture, MachineValuesComeFromTheConfigDirs) {
  const fs::path first = mHome.root() / "etc-first";
  const fs::path second = mHome.root() / "etc-second";
  writeFile(first / "QORV" / "registry.ini", "[Software\\QORV\\VST]\nLanguage=de\n");
  writeFile(second / "QORV" / "registry.ini",
            "[Software\\QORV\\VST]\nDataPath=/opt/second\nLanguage=en\n");
  ::setenv("XDG_CONFIG_DIRS", ("relative:" + first.string() + ":" + second.string()).c_str(), 1);
  FileKeyStore store;
  EXPECT_EQ(store.readString(KeyScope::LocalMachine, "Software\\QORV\\VST", "DataPath"),
            "/opt/second");
  EXPECT_EQ(store.readString(KeyScope::LocalMachine, "Software\\QORV\\VST", "Language"), "de");
  EXPECT_EQ(store.storeFile(KeyScope::LocalMachine), first / "QORV" / "registry.ini");
  ::setenv("XDG_CONFIG_DIRS", ":relative", 1);
  EXPECT_EQ(store.storeFile(KeyScope::LocalMachine), fs::path("/etc/xdg/QORV/registry.ini"));
}

// Files edited by hand put blanks around "=": they are read, and a value that starts or ends
// with a blank still comes back whole.
TEST_F(KeyStoreFixture, BlanksAroundTheEqualsSign) {
  const fs::path file = mUser / "QORV" / "registry.ini";
  writeFile(file, "[Software\\QORV\\Trommelux]\nDataPath = /x/Trommelux.data\nTabbed\t=\tyes\t\n");
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath"),
            "/x/Trommelux.data");
  EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "Tabbed"), "yes");
  // Rewriting the value replaces that line instead of adding a second one.
  EXPECT_TRUE(
      mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath", "/y"));
  EXPECT_EQ(readFile(file).find("/x/"), std::string::npos);
  for (const std::string value : {" lead", "trail ", "\t both \t", " ", "a\\ "}) {
    SCOPED_TRACE("'" + value + "'");
    EXPECT_TRUE(mStore.writeString(KeyScope::CurrentUser, "K", "V", value));
    EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "K", "V"), value);
  }
}

// A pipe where the store file belongs would make a reader wait for a writer for ever, in every
// host at once: it is refused at once and left as it is.
TEST_F(KeyStoreFixture, APipeAtTheStorePathIsRefusedWithoutWaiting) {
  const fs::path file = mUser / "QORV" / "registry.ini";
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  const auto outcome = trx_test::runInChild(
      [&] {
        std::string why;
        const bool refused = !mStore.readString(KeyScope::CurrentUser, "K", "V") &&
                             !mStore.writeString(KeyScope::CurrentUser, "K", "V", "1", &why);
        return refused && why.find("registry.ini") != std::string::npos;
      },
      {.timeout = std::chrono::seconds(10)});
  EXPECT_EQ(outcome, trx_test::ChildOutcome::Passed);
  EXPECT_TRUE(fs::is_fifo(file));
}

// Two hosts (or a host and the installer) set values at the same time: every value of each
// writer is kept. Each write reads the file, changes one line and replaces the file, so the
// writers must exclude each other across processes.
TEST_F(KeyStoreFixture, WritersInSeveralProcessesLoseNoValue) {
  constexpr int kProcesses = 3;
  constexpr int kValues = 50;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> writers;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // All start together: the pipe ends when the parent closes its side.
      ::close(go[1]);
      char c;
      while (::read(go[0], &c, 1) > 0) {
      }
      bool written = true;
      for (int i = 0; i < kValues; ++i)
        written = mStore.writeString(KeyScope::CurrentUser, "Software\\QORV\\Shared",
                                     "P" + std::to_string(p) + "V" + std::to_string(i),
                                     std::to_string(p * 1000 + i)) &&
                  written;
      ::_exit(written ? 0 : 1);
    }
    writers.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  int lost = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kValues; ++i)
      lost += mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Shared",
                                "P" + std::to_string(p) + "V" + std::to_string(i)) !=
              std::to_string(p * 1000 + i);
  EXPECT_EQ(lost, 0) << "of " << kProcesses * kValues;
}

}  // namespace
}  // namespace key_store_test_cpp
