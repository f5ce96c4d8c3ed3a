/*
 * Three writers of support files are run against a target that is a symbolic link to a file in
 * another folder. A table holds each writer with its target path and a piece of the text it must
 * leave behind, and one loop takes them all through the same steps: plant the old file and the
 * link, call the writer, then look at the link, the text and the mode. The lambdas in the table
 * capture the data folder, engine and store by reference, so these are built first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "AM_KeyStore.h"
#include "AM_PreferenceFile.h"
#include "FileText.h"
#include "LogCapture.h"
#include "MidiAssignMap.h"
#include "TempDataFolder.h"
#include "TestEngine.h"

namespace support_file_writers_test_cpp {
namespace {

namespace fs = std::filesystem;

// A user keeps the settings files in a folder of their own (a dotfiles repository, a synced
// folder), links them into place and keeps them private. Every writer of such a file writes into
// the linked file and leaves link and mode as they were.
TEST(SupportFileWriters, KeepLinksAndModes) {
  trx_test::LogCapture log;
  trx_test::TempDataFolder data;
  const fs::path dotfiles = data.dataFolder().parent_path() / "dotfiles";
  fs::create_directories(dotfiles);
  fs::create_directories(data.supportFolder());
  const ProductIdentity identity =
      makeProductIdentity("Trommelux", "Qorv", "Trommelux", "Trommelux", true);
  trx_test::TestEngine engine;
  engine.engage();
  AM_Platform::FileKeyStore store(data.supportFolder(), dotfiles / "machine");

  struct Writer {
    const char* name;
    // Two of the lambdas ignore this path and let the writer find its own file. The path must then
    // match that choice, or the linked file would still hold "old" and the text check would fail.
    fs::path place;
    std::function<bool(const fs::path&)> write;
    const char* written;  // a piece of what the writer puts in
  };
  const Writer writers[] = {
      {"preferences", data.userFolder() / preferencesFileName(identity),
       [&](const fs::path&) {
         PreferenceRecord record;
         PreferenceRecord::copyField(record.section, "AllViews");
         PreferenceRecord::copyField(record.key, "KeyControl");
         PreferenceRecord::copyField(record.value, "YES");
         return writePreferencesFile(preferencesFileName(identity).c_str(), &record, identity,
                                     "me");
       },
       "AllViews:KeyControl:YES"},
      {"MIDI assigns", data.supportFolder() / "com.Qorv.Trommelux.midiassign.txt",
       [&](const fs::path& place) {
         MidiAssignMap map;
         MidiAssign assign;
         assign.channel = 1;
         assign.controller = 74;
         // A parameter of -1 stands for no parameter and is written as "none", which gives the
         // line "1:74=none".
         assign.parameter = -1;
         map.appendAssign(assign);
         return map.writeFile(place, &engine);
       },
       "1:74=none"},
      {"key store", data.supportFolder() / "QORV" / "registry.ini",
       [&](const fs::path&) {
         return store.writeString(AM_Platform::KeyScope::CurrentUser, "Software\\QORV\\Trommelux",
                                  "DataPath", "/media/x/Trommelux.data");
       },
       "DataPath=/media/x/Trommelux.data"},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    const fs::path kept = dotfiles / w.place.filename();
    std::ofstream(kept) << "old";
    // Read and write for the owner alone is narrower than the mode a new file commonly gets, so a
    // replaced file would show up as a changed mode.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(w.place.parent_path());
    fs::create_symlink(kept, w.place);
    ASSERT_TRUE(w.write(w.place)) << log.text();
    EXPECT_TRUE(fs::is_symlink(w.place));
    EXPECT_NE(trx_test::readFileText(kept).find(w.written), std::string::npos)
        << trx_test::readFileText(kept);
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
}

}  // namespace
}  // namespace support_file_writers_test_cpp
