/*
 * Plays the user's part in askForDataFolder, from the first question to a stored path, with
 * scripted dialogs and a key store kept in files under a temporary home. Each test queues its
 * answers in the order the dialogs will ask for them and makes the call. It then compares the
 * return value, the stored path and the recorded messages and choosers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AM_DataFolderRelocation.h"
#include "AM_FolderService.h"
#include "LogCapture.h"
#include "StandInPlugin.h"
#include "TempHome.h"

namespace data_folder_relocation_test_cpp {
namespace {

namespace fs = std::filesystem;
using AM_Platform::KeyScope;

namespace {

// Answers are positions in the dialog's button list, which the first test pins as "Yes", then
// "No".
constexpr std::size_t kYes = 0;
constexpr std::size_t kNo = 1;

class RelocationFixture : public testing::Test {
 protected:
  fs::path makeDataFolder(const fs::path& folder) {
    fs::create_directories(folder / "Trommelux.data" / "Data");
    return folder / "Trommelux.data";
  }
  std::optional<std::string> stored() {
    return mStore.readString(KeyScope::CurrentUser, "Software\\QORV\\Trommelux", "DataPath");
  }

  // Members are built in this order: mRoot reads mHome, mStandIn is made from mRoot, and the
  // references bind to parts of mStandIn, so none can move above what it uses.
  trx_test::TempHome mHome;
  fs::path mRoot = mHome.root();
  trx_test::StandInPlugin mStandIn{mRoot};
  const fs::path& mPlugins = mStandIn.plugins;
  AM_Platform::FakePluginLocation& mPlugin = mStandIn.plugin;
  AM_Platform::FileKeyStore& mStore = mStandIn.store;
  AM_Platform::ScriptedDialogProvider& mDialogs = mStandIn.dialogs;
  trx_test::LogCapture mLog;
};

}  // namespace

TEST_F(RelocationFixture, PickingTheDataFolderStoresIt) {
  const fs::path data = makeDataFolder(mRoot / "library");
  mDialogs.queueButton(kYes);
  mDialogs.queuePath(data);
  mDialogs.queueButton(0);
  EXPECT_TRUE(AM_STD::askForDataFolder("Trommelux"));
  EXPECT_EQ(stored(), data.string());
  // The lookup sees the new path within the same process, and gives the inner "Data" rather than
  // the stored outer folder.
  EXPECT_EQ(SFindDirectory(0, 0, "", "Trommelux", "", 1), data / "Data");

  const auto messages = mDialogs.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].caption, "Trommelux.data missing");
  EXPECT_EQ(messages[0].text,
            "Couldn't find Trommelux.data. Do you want to manually search for the folder?");
  EXPECT_EQ(messages[0].buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(messages[1].caption, "Success");
  EXPECT_EQ(messages[1].text, "Successfully updated the path of Trommelux.data to " +
                                  data.string() +
                                  ". You might need to reload Trommelux or reopen the DAW "
                                  "project in order for the change to take effect.");
  const auto choosers = mDialogs.choosers();
  ASSERT_EQ(choosers.size(), 1u);
  EXPECT_EQ(choosers[0].title, "Select Trommelux.data");
  EXPECT_TRUE(choosers[0].folders);
  EXPECT_EQ(choosers[0].startFolder, mPlugins);
  // Zero in both counts means the dialogs asked for exactly the three queued answers.
  EXPECT_EQ(mDialogs.pendingAnswers(), 0u);
  EXPECT_EQ(mDialogs.unexpectedRequests(), 0u);
}

TEST_F(RelocationFixture, PickingTheFolderAroundItStoresTheDataFolder) {
  const fs::path data = makeDataFolder(mRoot / "library");
  mDialogs.queueButton(kYes);
  // The pick is the parent, which lacks the expected name itself; the folder found inside it is
  // what gets stored.
  mDialogs.queuePath(mRoot / "library");
  mDialogs.queueButton(0);
  EXPECT_TRUE(AM_STD::askForDataFolder("Trommelux"));
  EXPECT_EQ(stored(), data.string());
}

TEST_F(RelocationFixture, ARefusedPickAsksAgainFromTheLastFolder) {
  const fs::path data = makeDataFolder(mRoot / "library");
  // It has an inner "Data" as well, so the case of its name is the only reason left to refuse it.
  fs::create_directories(mRoot / "wrong" / "trommelux.data" / "Data");
  mDialogs.queueButton(kYes);
  mDialogs.queuePath(mRoot / "wrong" / "trommelux.data");  // other case: refused
  // Answers the error message, which leads straight to a second chooser. The opening question
  // isn't repeated, hence three messages in all.
  mDialogs.queueButton(kYes);
  mDialogs.queuePath(data);
  mDialogs.queueButton(0);
  EXPECT_TRUE(AM_STD::askForDataFolder("Trommelux"));
  EXPECT_EQ(stored(), data.string());

  const auto messages = mDialogs.messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].caption, "Trommelux Error");
  EXPECT_EQ(messages[1].text, "Path " + (mRoot / "wrong" / "trommelux.data").string() +
                                  " isn't a valid path. It doesn't contain Trommelux.data. Do "
                                  "you want to select a different path?");
  const auto choosers = mDialogs.choosers();
  ASSERT_EQ(choosers.size(), 2u);
  EXPECT_EQ(choosers[1].startFolder, mRoot / "wrong" / "trommelux.data");
}

TEST_F(RelocationFixture, EndingsWithoutAStoredFolder) {
  // No to the first question: no chooser at all.
  mDialogs.queueButton(kNo);
  EXPECT_FALSE(AM_STD::askForDataFolder("Trommelux"));
  EXPECT_TRUE(mDialogs.choosers().empty());

  // The chooser cancelled.
  mDialogs.queueButton(kYes);
  mDialogs.queueCancel();
  EXPECT_FALSE(AM_STD::askForDataFolder("Trommelux"));

  // A data folder without "Data", then No to trying again.
  fs::create_directories(mRoot / "bare" / "Trommelux.data");
  mDialogs.queueButton(kYes);
  mDialogs.queuePath(mRoot / "bare" / "Trommelux.data");
  mDialogs.queueButton(kNo);
  EXPECT_FALSE(AM_STD::askForDataFolder("Trommelux"));

  // No dialogs can be shown at all.
  EXPECT_FALSE(AM_STD::askForDataFolder("Trommelux"));

  // One check covers all four calls, because they share the fixture's store.
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(mDialogs.pendingAnswers(), 0u);
}

TEST_F(RelocationFixture, AStoreThatCannotBeWrittenIsReported) {
  const fs::path data = makeDataFolder(mRoot / "library");
  // A plain file now stands where the store needs a folder, so the write fails although the pick
  // is valid. The temporary stream closes at the end of the statement, before the call.
  std::ofstream(mRoot / "user-config") << "blocks the store folder";
  mPlugin.set(std::nullopt);  // no plug-in file: the chooser opens where it likes
  mDialogs.queueButton(kYes);
  mDialogs.queuePath(data);
  // Closes the error message. Unlike a refused pick, a failed write ends the flow without another
  // chooser.
  mDialogs.queueButton(0);
  EXPECT_FALSE(AM_STD::askForDataFolder("Trommelux"));

  EXPECT_TRUE(mLog.contains(
      "Could not update registry to change .data Path on Windows. This should be possible"));
  const auto messages = mDialogs.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].caption, "Trommelux Error");
  EXPECT_EQ(messages[1].icon, AM_Platform::DialogIcon::Error);
  EXPECT_EQ(messages[1].text, "Path " + data.string() +
                                  " seems to be valid but could not be set. Reinstall or check "
                                  "out the FAQ section on " +
                                  std::string(AM_STD::kSupportWebPage) + " to solve this issue.");
  EXPECT_EQ(mDialogs.choosers().at(0).startFolder, std::nullopt);
}

}  // namespace
}  // namespace data_folder_relocation_test_cpp
