#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "AM_KeyStore.h"
#include "TempHome.h"

namespace fs = std::filesystem;
using AM_Platform::FileKeyStore;
using AM_Platform::KeyScope;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
}

TEST_F(KeyStoreFixture, ConcurrentWritersLoseNoValue) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 10; ++i)
        mStore.writeString(KeyScope::CurrentUser, "K" + std::to_string(t), "V" + std::to_string(i),
                           std::to_string(t * 100 + i));
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(mStore.readString(KeyScope::CurrentUser, "K" + std::to_string(t),
                                  "V" + std::to_string(i)),
                std::to_string(t * 100 + i));
}
