#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "InChildProcess.h"
#include "LogCapture.h"
#include "StandInPlugin.h"
#include "TempHome.h"
#include "TestEngine.h"

namespace data_folder_prompt_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

// An engine of the product "Trommelux" whose plug-in file stands in a temporary folder, with a
// key store of its own, and a dialog provider that records what would have been asked.
class DataFolderPrompt : public testing::Test {
 protected:
  // Whether the editor's start made the engine ask for the data folder.
  bool editorStartAsks() {
    trx_test::TestEngine engine;
    std::strcpy(engine.getProcessDescription().productName, "Trommelux");
    std::strcpy(engine.getProcessDescription().maker, "Qorv");
    const std::size_t before = mDialogs.messages().size();
    engine.receiveInterCom("COM_VIEW_INITIALIZED", "");
    return mDialogs.messages().size() > before;
  }

  trx_test::LogCapture mLog;
  trx_test::TempHome mHome;
  fs::path mRoot = mHome.root();
  trx_test::StandInPlugin mStandIn{mRoot};
  fs::path mData = mStandIn.plugins / "Trommelux.data";
  AM_Platform::ScriptedDialogProvider& mDialogs = mStandIn.dialogs;
};

}  // namespace

// The folders may be links to folders kept elsewhere; only what is really missing is asked for.
TEST_F(DataFolderPrompt, AsksOnlyWhenDataOrSupportIsMissing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool asks;
  };
  const Case cases[] = {
      {"no data folder", [] {}, true},
      {"plain folders", [&] { fs::create_directories(mData / "Data"); }, false},
      {"Support linked",
       [&] {
         fs::remove_all(mData / "Support");
         fs::create_directories(mRoot / "sync" / "Support");
         fs::create_symlink(mRoot / "sync" / "Support", mData / "Support");
       },
       false},
      {"Data linked",
       [&] {
         fs::remove_all(mData / "Data");
         fs::create_directories(mRoot / "disk" / "Data");
         fs::create_symlink(mRoot / "disk" / "Data", mData / "Data");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(editorStartAsks(), c.asks);
  }
  EXPECT_TRUE(fs::is_symlink(mData / "Support"));
}

// A system-wide install the user cannot write is no reason to ask: the user's state goes to the
// user's own folders.
TEST_F(DataFolderPrompt, AReadOnlyInstallIsNotAskedFor) {
  fs::create_directories(mData / "Data");
  const fs::path userHome = mRoot / "home";
  fs::create_directories(userHome);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(userHome.c_str(), trx_test::kUnprivilegedId, trx_test::kUnprivilegedId), 0);
  }
  fs::permissions(mData, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto outcome = trx_test::asUnprivilegedUser([&] {
    ::setenv("HOME", userHome.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    return !editorStartAsks() && fs::is_directory(userHome / ".config" / "Trommelux");
  });
  fs::permissions(mData, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(outcome, trx_test::ChildOutcome::Passed);
  EXPECT_FALSE(fs::exists(mData / "Support"));
}

}  // namespace
}  // namespace data_folder_prompt_test_cpp
