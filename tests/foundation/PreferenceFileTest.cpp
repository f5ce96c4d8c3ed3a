#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_PreferenceFile.h"
#include "InChildProcess.h"
#include "LogCapture.h"
#include "TempDataFolder.h"

namespace preference_file_test_cpp {
namespace {

namespace {

struct Entry {
  std::string section, key, value;
  std::int32_t id;
  std::int32_t kind;
  bool operator==(const Entry&) const = default;
};

// Records what the reader hands over, and whether a load was running at the time.
class RecordingStorage : public AM_IPreferencesStorage {
 public:
  void setPreference(const char* section, const char* key, const char* value, std::int32_t id,
                     std::int32_t kind, std::int32_t extra) override {
    EXPECT_EQ(extra, 0);
    entries.push_back({section, key, value, id, kind});
    loadingSeen = loadingSeen && isLoadingPreferences();
  }
  const char* getPreference(const char*, const char*, std::int32_t) override { return nullptr; }
  void setAuthor(const char* text) override { author = text; }

  std::vector<Entry> entries;
  std::string author;
  bool loadingSeen = true;
};

// A list of records as a store keeps them.
class RecordList {
 public:
  RecordList& add(const char* section, const char* key, const char* value, std::int32_t id) {
    auto record = std::make_unique<PreferenceRecord>();
    PreferenceRecord::copyField(record->section, section);
    PreferenceRecord::copyField(record->key, key);
    PreferenceRecord::copyField(record->value, value);
    record->id = id;
    if (!mRecords.empty()) mRecords.back()->next = record.get();
    mRecords.push_back(std::move(record));
    return *this;
  }
  const PreferenceRecord* first() const { return mRecords.empty() ? nullptr : mRecords[0].get(); }

 private:
  std::vector<std::unique_ptr<PreferenceRecord>> mRecords;
};

class PreferenceFileTest : public testing::Test {
 protected:
  trx_test::LogCapture mLog;
  trx_test::TempDataFolder mData;
  ProductIdentity mIdentity =
      makeProductIdentity("Trommelux", "Qorv", "Trommelux", "Trommelux", true);
  const std::string mMainName = "com.Qorv.Trommelux.Preferences.txt";
  const std::string mFallbackName = "com.Qorv.Trommelux.UIprefs.txt";
};

}  // namespace

TEST_F(PreferenceFileTest, WritesGoldenBytesAndReadsThemBack) {
  RecordList list;
  list.add("AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0)
      .add("AllViews", "Graphics Gamma", "dark", 0)
      .add("Wire In", "WireWeight", "hair", 1)
      .add("Escaped", "a\\:b", "", 2);
  EXPECT_EQ(preferencesFileName(mIdentity), mMainName);
  ASSERT_TRUE(writePreferencesFile(mMainName.c_str(), list.first(), mIdentity, "Jo Doe"));
  EXPECT_EQ(mData.readUser(mMainName),
            "V_PROPERTY name='Author' id='0' value='Jo Doe'\n"
            "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:SMOOTH'\n"
            "V_PROPERTY name='Preference' id='0' value='AllViews:Graphics Gamma:dark'\n"
            "V_PROPERTY name='Preference' id='1' value='Wire In:WireWeight:hair'\n"
            "V_PROPERTY name='Preference' id='2' value='Escaped:a\\:b:'\n");

  RecordingStorage storage;
  loadPreferences(mIdentity, storage);
  EXPECT_EQ(storage.author, "Jo Doe");
  EXPECT_TRUE(storage.loadingSeen);
  EXPECT_FALSE(isLoadingPreferences());
  EXPECT_EQ(storage.entries, (std::vector<Entry>{{"AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0, 3},
                                                 {"AllViews", "Graphics Gamma", "dark", 0, 0},
                                                 {"Wire In", "WireWeight", "hair", 1, 0},
                                                 {"Escaped", "a\\:b", "", 2, 0}}));
  EXPECT_TRUE(mLog.text().empty()) << mLog.text();
}

TEST_F(PreferenceFileTest, TextsTheLineCannotCarryAreNeverWritten) {
  RecordList list;
  list.add("S", "quote", "it's", 0)
      .add("S", "comment", "a//b", 0)
      .add("S", "block", "a/*b", 0)
      .add("S", "tab", "a\tb", 0)
      .add("S", "equals", "a=b", 0)
      .add("S", "colon", "a:b", 0)
      .add("", "empty section", "x", 0)
      .add("S\\", "backslash", "x", 0)
      .add("S", "kept", "a \\ b/c \"ok\"", 0);
  ASSERT_TRUE(writePreferencesFile(mMainName.c_str(), list.first(), mIdentity, "O'Brien"));
  EXPECT_TRUE(mLog.contains("Author 'O'Brien' can't be written"));
  EXPECT_TRUE(mLog.contains("Preference 'S:quote' can't be written"));
  EXPECT_TRUE(mLog.contains("Preference 'S\\:backslash' can't be written"));

  RecordingStorage storage;
  loadPreferences(mIdentity, storage);
  EXPECT_EQ(storage.author, "");
  EXPECT_EQ(storage.entries, (std::vector<Entry>{{"S", "kept", "a \\ b/c \"ok\"", 0, 0}}));

  EXPECT_TRUE(preferenceFieldIsWritable("a:b", PreferenceField::Author));
  EXPECT_TRUE(preferenceFieldIsWritable("", PreferenceField::Key));
  EXPECT_FALSE(preferenceFieldIsWritable("", PreferenceField::Section));
  EXPECT_FALSE(preferenceFieldIsWritable("line\nbreak", PreferenceField::Value));
}

TEST_F(PreferenceFileTest, SplitsValuesIntoExactlyThreeParts) {
  struct Case {
    const char* text;
    bool accepted;
    Entry entry;
  };
  const Case cases[] = {
      {"AllViews:Graphics Gamma:normal", true, {"AllViews", "Graphics Gamma", "normal", 3, 0}},
      {"AudioPrefs:SmoothMidiCtrls:SMOOTH",
       true,
       {"AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 3, 3}},
      {"a\\:x:b:c", true, {"a\\:x", "b", "c", 3, 0}},
      {"s::", true, {"s", "", "", 3, 0}},
      {"a:b:c:d", false, {}},
      {":a:b", false, {}},
      {"only", false, {}},
  };
  for (const Case& c : cases) {
    mLog.clear();
    RecordingStorage storage;
    EXPECT_EQ(setPreferenceFromValueString(3, c.text, storage), c.accepted) << c.text;
    if (c.accepted) {
      ASSERT_EQ(storage.entries.size(), 1u) << c.text;
      EXPECT_EQ(storage.entries[0], c.entry) << c.text;
    } else {
      EXPECT_TRUE(storage.entries.empty());
      EXPECT_TRUE(mLog.contains(
          std::string("Detected strange number of strings for prefs property '") + c.text + "'"));
    }
  }
}

TEST_F(PreferenceFileTest, MalformedLinesAreLoggedAndSkipped) {
  mData.write(mMainName,
              "HELLO name='Preference' id='1' value='a:b:c'\n"
              "\n"
              "V_PROPERTY name='Preference' id='4' value='s:k:v'\r\n"
              "V_PROPERTY name='Other' id='1' value='x'\n"
              "V_PROPERTY name='Preference' id='5'\n"
              "V_PROPERTY name='Preference' id='6' value='s:k2:v2'");
  RecordingStorage storage;
  loadPreferences(mIdentity, storage);
  EXPECT_TRUE(
      mLog.contains("setPreferencesFromText error: expecting \"V_PROPERTY\" got \"HELLO\""));
  EXPECT_TRUE(mLog.contains("expecting \"V_PROPERTY\" got \"\""));
  EXPECT_EQ(storage.entries, (std::vector<Entry>{{"s", "k", "v", 4, 0}, {"s", "k2", "v2", 6, 0}}));
}

TEST_F(PreferenceFileTest, FallbackFileIsReadWhenTheMainOneGivesNothing) {
  mData.write(mFallbackName, "V_PROPERTY name='Preference' id='0' value='All:Old:yes'\n");
  RecordingStorage storage;
  loadPreferences(mIdentity, storage);
  EXPECT_EQ(storage.entries, (std::vector<Entry>{{"All", "Old", "yes", 0, 0}}));
  EXPECT_TRUE(mLog.text().empty()) << mLog.text();

  // An empty main file counts as unreadable.
  mData.write(mMainName, "");
  RecordingStorage second;
  loadPreferences(mIdentity, second);
  EXPECT_EQ(second.entries, storage.entries);
  EXPECT_TRUE(mLog.contains("Can't determine size of file '"));

  // With a readable main file the fallback is not read.
  mData.write(mMainName, "V_PROPERTY name='Preference' id='0' value='All:New:yes'\n");
  RecordingStorage third;
  loadPreferences(mIdentity, third);
  EXPECT_EQ(third.entries, (std::vector<Entry>{{"All", "New", "yes", 0, 0}}));
}

TEST_F(PreferenceFileTest, MissingFoldersAndUnusableFiles) {
  // Something that is no file at the path: logged, nothing read.
  std::filesystem::create_directories(mData.userFolder() / mMainName / "inside");
  RecordingStorage storage;
  EXPECT_FALSE(readPreferencesFile(mMainName.c_str(), mIdentity, storage));
  EXPECT_TRUE(mLog.contains("ERROR: Can't open preferences file '" +
                            (mData.userFolder() / mMainName).string() + "'"))
      << mLog.text();

  // A write that cannot replace it leaves it and reports the failure.
  RecordList list;
  list.add("All", "k", "v", 0);
  mLog.clear();
  EXPECT_FALSE(writePreferencesFile(mMainName.c_str(), list.first(), mIdentity, ""));
  EXPECT_TRUE(mLog.contains("Can't store UI Preferences"));
  EXPECT_TRUE(std::filesystem::is_directory(mData.userFolder() / mMainName / "inside"));

  // A product without a data folder still keeps its user's settings.
  const ProductIdentity other = makeProductIdentity("Nope", "Qorv", "Nope", "Nope", false);
  mLog.clear();
  EXPECT_FALSE(readPreferencesFile(preferencesFileName(other).c_str(), other, storage));
  EXPECT_TRUE(storage.entries.empty());
  EXPECT_TRUE(writePreferencesFile(preferencesFileName(other).c_str(), list.first(), other, ""));
  loadPreferences(other, storage);
  EXPECT_EQ(storage.entries, (std::vector<Entry>{{"All", "k", "v", 0, 0}}));

  // Without a home folder there is no user's folder: nothing written, and said so.
  {
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    ::unsetenv("HOME");
    mLog.clear();
    EXPECT_FALSE(writePreferencesFile(mMainName.c_str(), list.first(), mIdentity, ""));
    EXPECT_TRUE(mLog.contains("Can't store UI Preferences"));
    ::setenv("HOME", saved.c_str(), 1);
  }

  // An empty list still writes the author line.
  mLog.clear();
  EXPECT_TRUE(writePreferencesFile("empty.txt", nullptr, mIdentity, "A"));
  EXPECT_TRUE(mLog.contains("myPrefRec == NULL"));
  EXPECT_EQ(mData.readUser("empty.txt"), "V_PROPERTY name='Author' id='0' value='A'\n");
}

// Each user keeps their own file in their settings folder; the data folder's copy (an installer's
// defaults, or where an older version kept this user's settings) is read first and never written,
// so a read-only data folder (a system-wide install) still gives settings that are remembered.
TEST_F(PreferenceFileTest, TheUsersOwnFileOverTheDataFoldersDefaults) {
  mData.write(mMainName,
              "V_PROPERTY name='Preference' id='0' value='AllViews:Graphics Gamma:dark'\n"
              "V_PROPERTY name='Preference' id='0' value='AllViews:DefaultUISize:150%'\n");
  const std::string defaults = mData.read(mMainName);
  // A user without a file of their own reads the data folder's.
  RecordingStorage first;
  loadPreferences(mIdentity, first);
  EXPECT_EQ(first.entries, (std::vector<Entry>{{"AllViews", "Graphics Gamma", "dark", 0, 0},
                                               {"AllViews", "DefaultUISize", "150%", 0, 0}}));
  // The data folder and its Support folder become read-only (owned by root, as installed for the
  // whole machine); an ordinary user reads the defaults, saves a change into their own file and
  // reads it back over them.
  std::filesystem::permissions(mData.supportFolder(), std::filesystem::perms(0555));
  std::filesystem::permissions(mData.dataFolder(), std::filesystem::perms(0555));
  ASSERT_EQ(::chown(mData.home().c_str(), trx_test::kUnprivilegedId, trx_test::kUnprivilegedId), 0);
  const auto outcome = trx_test::asUnprivilegedUser([&] {
    RecordList list;
    list.add("AllViews", "Graphics Gamma", "bright", 0);
    const_cast<PreferenceRecord*>(list.first())->changed = true;
    if (!writePreferencesFile(mMainName.c_str(), list.first(), mIdentity, "")) return false;
    RecordingStorage again;
    loadPreferences(mIdentity, again);
    return again.entries == std::vector<Entry>{{"AllViews", "Graphics Gamma", "dark", 0, 0},
                                               {"AllViews", "DefaultUISize", "150%", 0, 0},
                                               {"AllViews", "Graphics Gamma", "bright", 0, 0}} &&
           mData.read(mMainName) == defaults;
  });
  std::filesystem::permissions(mData.dataFolder(), std::filesystem::perms(0755));
  std::filesystem::permissions(mData.supportFolder(), std::filesystem::perms(0755));
  EXPECT_EQ(outcome, trx_test::ChildOutcome::Passed) << mLog.text();
  EXPECT_EQ(mData.read(mMainName), defaults);
}

// Two hosts, each with an editor, save the same user's file while each changes a setting of its
// own: every save is whole, and neither process's change is lost to the other's older copy.
TEST_F(PreferenceFileTest, TwoProcessesSavingTheFileKeepEachOthersChanges) {
  mData.writeUser(mMainName,
                  "V_PROPERTY name='Author' id='0' value=''\n"
                  "V_PROPERTY name='Preference' id='0' value='AllViews:Graphics Gamma:neutral'\n"
                  "V_PROPERTY name='Preference' id='0' value='AllViews:DefaultUISize:100%'\n");
  // Each process loaded the file at its start; one changes the gamma, the other the size.
  auto saver = [&](const char* key, const char* value) {
    return [this, key, value] {
      RecordList list;
      list.add("AllViews", "Graphics Gamma", "neutral", 0)
          .add("AllViews", "DefaultUISize", "100%", 0);
      for (const PreferenceRecord* r = list.first(); r; r = r->next)
        if (std::strcmp(r->key, key) == 0) {
          auto* own = const_cast<PreferenceRecord*>(r);
          PreferenceRecord::copyField(own->value, value);
          own->changed = true;
        }
      for (int i = 0; i < 100; ++i)
        if (!writePreferencesFile(mMainName.c_str(), list.first(), mIdentity, "")) return false;
      return true;
    };
  };
  std::vector<pid_t> children;
  for (auto check : {saver("Graphics Gamma", "dark"), saver("DefaultUISize", "150%")}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(check() ? 0 : 1);
    children.push_back(pid);
  }
  // Meanwhile every read finds a whole file.
  bool whole = true;
  for (int i = 0; i < 200; ++i) {
    RecordingStorage storage;
    loadPreferences(mIdentity, storage);
    whole = whole && storage.entries.size() == 2;
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_TRUE(whole);
  RecordingStorage last;
  loadPreferences(mIdentity, last);
  EXPECT_EQ(last.entries, (std::vector<Entry>{{"AllViews", "Graphics Gamma", "dark", 0, 0},
                                              {"AllViews", "DefaultUISize", "150%", 0, 0}}));
  EXPECT_FALSE(std::filesystem::exists(mData.userFolder() / (mMainName + ".lock")));
}

// An editor mirrors values into its store and saves each at once; a save that gives the file the
// bytes it already holds must not replace it (a replace syncs to disk), and every other one must.
TEST_F(PreferenceFileTest, ASaveReplacesTheFileOnlyWhenItsBytesChange) {
  const std::string ours =
      "V_PROPERTY name='Author' id='0' value='Jo'\n"
      "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:LIGHT'\n"
      "V_PROPERTY name='Preference' id='0' value='AllViews:Graphics Gamma:dark'\n";
  const std::string other = "V_PROPERTY name='Preference' id='0' value='All:Other:1'\n";
  struct Case {
    const char* what;
    std::string before;  // the file's bytes before the save
    const char* smooth;  // the value of the store's first record
    bool changed;        // whether the store changed that record since it read the file
    const char* author;
    bool replaced;
    std::string after;
  };
  // As the store lists what it loaded: newest first, the file's last line first.
  const std::string reordered =
      "V_PROPERTY name='Author' id='0' value='Jo'\n"
      "V_PROPERTY name='Preference' id='0' value='AllViews:Graphics Gamma:dark'\n"
      "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:LIGHT'\n";
  const std::string lighter = "AudioPrefs:SmoothMidiCtrls:LIGHT";
  auto with = [&](const std::string& text, const char* value) {
    std::string result = text;
    result.replace(result.find(lighter), lighter.size(),
                   std::string("AudioPrefs:SmoothMidiCtrls:") + value);
    return result;
  };
  const std::vector<Case> cases = {
      {"the same values", ours, "LIGHT", false, "Jo", false, ours},
      {"the same values, marked changed", ours, "LIGHT", true, "Jo", false, ours},
      {"another process's entry kept", ours + other, "LIGHT", false, "Jo", false, ours + other},
      {"a value changed", ours, "SMOOTH", true, "Jo", true, with(ours, "SMOOTH")},
      {"the file's newer value taken", with(ours, "OFF"), "LIGHT", false, "Jo", false,
       with(ours, "OFF")},
      {"another author", ours, "LIGHT", false, "Al", true,
       "V_PROPERTY name='Author' id='0' value='Al'" + ours.substr(ours.find('\n'))},
      {"the same lines, the entries in another order", reordered, "LIGHT", false, "Jo", false,
       reordered},
      {"the file's own spacing", "\n" + ours, "LIGHT", false, "Jo", true, ours},
      {"an empty file", "", "LIGHT", false, "Jo", true, ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mData.writeUser(mMainName, c.before);
    struct stat first {};
    ASSERT_EQ(::stat((mData.userFolder() / mMainName).c_str(), &first), 0);
    RecordList list;
    list.add("AudioPrefs", "SmoothMidiCtrls", c.smooth, 0)
        .add("AllViews", "Graphics Gamma", "dark", 0);
    const_cast<PreferenceRecord*>(list.first())->changed = c.changed;
    EXPECT_TRUE(writePreferencesFile(mMainName.c_str(), list.first(), mIdentity, c.author));
    struct stat second {};
    ASSERT_EQ(::stat((mData.userFolder() / mMainName).c_str(), &second), 0);
    EXPECT_EQ(second.st_ino != first.st_ino, c.replaced);
    EXPECT_EQ(mData.readUser(mMainName), c.after);
  }
  // No file yet: written.
  std::filesystem::remove(mData.userFolder() / mMainName);
  RecordList list;
  list.add("AudioPrefs", "SmoothMidiCtrls", "LIGHT", 0)
      .add("AllViews", "Graphics Gamma", "dark", 0);
  EXPECT_TRUE(writePreferencesFile(mMainName.c_str(), list.first(), mIdentity, "Jo"));
  EXPECT_EQ(mData.readUser(mMainName), ours);
}

TEST_F(PreferenceFileTest, ProductDirectoryUsesTheIdentityAndCreatesTheFolder) {
  const auto support = SFindProductDirectory(8, 1, &mIdentity, 1);
  ASSERT_TRUE(support.has_value());
  EXPECT_EQ(*support, mData.supportFolder());
  EXPECT_TRUE(std::filesystem::is_directory(*support));
  // Without an identity there is no product and so no data folder.
  EXPECT_FALSE(SFindProductDirectory(8, 1, nullptr, 2).has_value());
}

// A pipe where the preference file belongs would make the load wait for a writer for ever while
// it holds the process-wide lock, and with it every instance of the process: it is refused at
// once and the fallback file is read.
TEST_F(PreferenceFileTest, APipeInPlaceOfTheFileIsNotWaitedFor) {
  mData.write(mFallbackName, "V_PROPERTY name='Preference' id='1' value='All:Old:yes'\n");
  const std::filesystem::path pipe = mData.supportFolder() / mMainName;
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto outcome = trx_test::runInChild(
      [&] {
        RecordingStorage storage;
        loadPreferences(mIdentity, storage);
        return storage.entries == std::vector<Entry>{{"All", "Old", "yes", 1, 0}} &&
               mLog.contains("ERROR: Can't open preferences file '" + pipe.string() + "'");
      },
      {.timeout = std::chrono::seconds(10)});
  EXPECT_EQ(outcome, trx_test::ChildOutcome::Passed);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

}  // namespace
}  // namespace preference_file_test_cpp
