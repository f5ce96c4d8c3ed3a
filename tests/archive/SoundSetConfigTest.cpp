// The sound-set description: what a reader stores when it opens an archive, and the verify check.
#include <gtest/gtest.h>

#include "AM_FileArchiveDir.h"
#include "AM_FileArchiveZip.h"
#include "AM_SoundSetConfig.h"
#include "ArchiveTestSupport.h"
#include "LogCapture.h"

namespace sound_set_config_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_FileArchive;
using trx_test::TempFolder;

namespace {

// Checks how the JSON description in config.json becomes typed values on an archive reader, and
// what the separate verify check reports about the same text. The fixture writes a description
// into a new folder, opens it with a fresh reader and hands that reader back, so a test can look
// at the stored values and at what opening logged. Verifying goes through the same opening step,
// which replaces the shared reader and clears the log. Read what you need from a returned reader,
// and from the log, before opening or verifying again.
class SoundSetConfigTest : public testing::Test {
 protected:
  // A folder sound set holding only config.json with the given text, opened.
  DIR::Reader& open(const std::string& config) {
    // The counter gives each call its own folder, set0, set1 and so on, so no description from an
    // earlier call in the same test can be read by mistake.
    const fs::path folder = mTemp / ("set" + std::to_string(mSets++));
    trx_test::writeFile(folder / "config.json", config);
    // This destroys the reader of the previous call, and references returned for it dangle from
    // here on.
    mReader = std::make_unique<DIR::Reader>();
    // Cleared just before opening, so that the log assertions see only what this description
    // caused, even inside a loop over cases.
    mLog.clear();
    // The result is not asserted, because many tests pass broken descriptions on purpose and judge
    // the outcome by the log and the stored values.
    mReader->open(folder, false, keepEverything());
    return *mReader;
  }
  ConfigReport verify(const std::string& config) {
    ConfigReport report;
    open(config).verifyConfig(report);
    return report;
  }
  // The raw string leaves the object open so that members can follow: "title": "T" gives {"type":
  // "qorv-soundset", "title": "T"}. With no members the comma is dropped too, which keeps the JSON
  // valid.
  static std::string soundSet(const std::string& members) {
    return R"({"type": "qorv-soundset")" + (members.empty() ? "" : ", " + members) + "}";
  }
  static bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Members are destroyed in reverse order, so the reader goes before the log capture and the
  // temporary folder that it was opened on.
  TempFolder mTemp;
  trx_test::LogCapture mLog;
  std::unique_ptr<DIR::Reader> mReader;
  int mSets = 0;
};

TEST_F(SoundSetConfigTest, AFullDescriptionIsStoredWithItsTypes) {
  auto& reader = open(R"({"type": "qorv-soundset", "manufacturer": "Qorv",
    "main_product": "Trommelux", "sub_product": ["Trommelux", "Extra"],
    "min_product_version": "1.2.3", "title": "Bass Set", "author": "A. Author",
    "copyright": "2026 Qorv", "description": "", "revision": 3, "factory_content": "yes",
    "install_nks_content": "", "options": [1, 2], "nks_presets": {}})");
  EXPECT_EQ(*reader.userData<std::string>("manufacturer"), "Qorv");
  EXPECT_EQ(*reader.userData<std::string>("main_product"), "Trommelux");
  EXPECT_EQ(*reader.userData<std::vector<std::string>>("sub_product"),
            (std::vector<std::string>{"Trommelux", "Extra"}));
  // Major, minor and patch are packed into one number: 1 * 65536 + 2 * 256 + 3 = 66051.
  EXPECT_EQ(*reader.userData<unsigned int>("min_product_version"), 66051u);
  // An empty string is a value here: the key is stored as empty, not left unset.
  EXPECT_EQ(*reader.userData<std::string>("description"), "");
  EXPECT_EQ(*reader.userData<int>("revision"), 3);
  EXPECT_TRUE(reader.hasUserData("install_nks_content"));
  EXPECT_EQ(reader.displayName(), "Bass Set");
  // The list under "options" and the object under "nks_presets" draw no complaint when the archive
  // is opened.
  EXPECT_EQ(mLog.text(), "");
  ConfigReport report;
  reader.verifyConfig(report);
  // The streamed errors[0] is evaluated only when the expectation fails, that is when there is at
  // least one error, so an empty list is never indexed.
  EXPECT_TRUE(report.errors.empty()) << report.errors[0];
  EXPECT_TRUE(has(report.notes, "'config.json' found."));
  EXPECT_TRUE(has(report.notes, "config: key 'sub_product' has values: ['Trommelux', 'Extra']."));
  EXPECT_TRUE(has(report.notes, "config: key 'revision' has value '3'."));
}

// Left-out groups count as 0, so "2" is 2 * 65536 = 131072. Groups that are too big wrap instead
// of failing: a minor of 300 keeps 300 & 255 = 44, giving 65536 + 44 * 256 = 76800, and a major of
// 70000 keeps 70000 - 65536 = 4464.
TEST_F(SoundSetConfigTest, VersionsArePackedOrLeftUnset) {
  const struct {
    const char* text;
    std::optional<unsigned int> stored;
    const char* logged;  // a piece of the one log line, or "" for none
  } cases[] = {
      {"1.2.3", 66051u, ""},
      {"2", 131072u, ""},
      {"1.2", 66048u, ""},
      {"1.", 65536u, ""},
      {"1.300", 65536u + (300u & 0xffu) * 256u, ""},  // minor keeps its low 8 bits
      {"70000.0.1", (70000u & 0xffffu) << 16 | 1u, ""},
      {"1.2.3.4", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"1.a", std::nullopt, "creates exception"},
      {"1..2", std::nullopt, "creates exception"},
      {"99999999999", std::nullopt, "creates exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto& reader = open(soundSet(std::string(R"("min_product_version": ")") + c.text + "\""));
    // A null pointer means the key was not stored; the next line turns that into nullopt so that
    // both outcomes compare in one expectation.
    const auto* stored = reader.userData<unsigned int>("min_product_version");
    EXPECT_EQ(stored ? std::optional<unsigned int>(*stored) : std::nullopt, c.stored);
    // Demands silence as well as messages: four groups or an empty text leave the version unset
    // without a log line, while a group that cannot be converted is logged.
    EXPECT_EQ(mLog.contains("min_product_version"), *c.logged != 0) << mLog.text();
    if (*c.logged) {
      EXPECT_TRUE(mLog.contains(c.logged));
    }
  }
}

// The check is stricter than reading: "1." is stored as 65536 when opened but rejected here.
// Digits and dots in a wrong arrangement give the format error, while a text with other characters
// gives the invalid value error.
TEST_F(SoundSetConfigTest, VersionCheckAcceptsOneToThreeDigitGroups) {
  const struct {
    const char* text;
    const char* error;  // "" when accepted
  } cases[] = {
      {"1", ""},
      {"1.2", ""},
      {"10.20.300", ""},
      {"1.2.3.4", "has not the correct format"},
      {".1", "has not the correct format"},
      {"1..2", "has not the correct format"},
      {"1.", "has not the correct format"},
      {"", "has not the correct format"},
      {"1.a", "has invalid string value '1.a'"},
      {"a1", "has invalid string value 'a1'"},
      {"1-2", "has invalid string value '1-2'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ConfigReport report;
    const auto config =
        nlohmann::json::parse(std::string(R"({"min_product_version": ")") + c.text + "\"}");
    // The expected result follows from the table: an empty error text means that the check must
    // return true.
    EXPECT_EQ(configCheckVersion(config, report, "min_product_version"), *c.error == 0);
    if (*c.error) {
      ASSERT_EQ(report.errors.size(), 1u);
      EXPECT_NE(report.errors[0].find(c.error), std::string::npos) << report.errors[0];
    } else {
      EXPECT_TRUE(report.errors.empty());
    }
  }
}

// The range cases sit one step outside a 32-bit int, 2147483648 and -2147483649, plus one far
// beyond it. 3.0 is refused although its value is whole, because JSON numbers with a fraction part
// are parsed as floating point.
TEST_F(SoundSetConfigTest, ValuesOfTheWrongTypeAreLoggedAndLeftUnset) {
  const struct {
    const char* members;
    const char* key;
    const char* logged;
    const char* checkError;
  } cases[] = {
      {R"("revision": 3.0)", "revision", "is not of type integer", "is not of type integer"},
      {R"("revision": "3")", "revision", "is not of type integer", "is not of type integer"},
      {R"("revision": true)", "revision", "is not of type integer", "is not of type integer"},
      // Reading and the check keep one rule: a revision must fit the int it is kept as.
      {R"("revision": 1099511627776)", "revision", "is out of range", "is out of range"},
      {R"("revision": 2147483648)", "revision", "is out of range", "is out of range"},
      {R"("revision": -2147483649)", "revision", "is out of range", "is out of range"},
      {R"("title": 5)", "title", "is not of type string", "is not of type string"},
      {R"("sub_product": 5)", "sub_product", "Warning: wrong type of key 'sub_product'",
       "config: wrong type of key 'sub_product'."},
      {R"("min_product_version": 1)", "min_product_version", "is not of type string",
       "is not of type string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    auto& reader = open(soundSet(c.members));
    EXPECT_FALSE(reader.hasUserData(c.key));
    EXPECT_TRUE(mLog.contains(c.logged)) << mLog.text();
    if (*c.checkError) {
      // This opens a second copy of the description and destroys the reader checked above, so it
      // has to come after those expectations.
      const auto report = verify(soundSet(c.members));
      // Searches the whole list, since a description with a single member also lacks required
      // keys, and those are reported beside the error wanted here.
      EXPECT_TRUE(std::any_of(report.errors.begin(), report.errors.end(), [&](const auto& e) {
        return e.find(c.checkError) != std::string::npos;
      }));
    }
  }
  // The two ends of the int range are still accepted, which together with the cases above pins the
  // limit exactly.
  for (const char* edge : {"2147483647", "-2147483648"}) {
    auto& reader = open(soundSet(std::string(R"("revision": )") + edge));
    ASSERT_TRUE(reader.hasUserData("revision")) << edge;
    EXPECT_EQ(std::to_string(*reader.userData<int>("revision")), edge);
    EXPECT_TRUE(has(verify(soundSet(std::string(R"("revision": )") + edge)).notes,
                    std::string("config: key 'revision' has value '") + edge + "'."))
        << edge;
  }
  // A lone string is stored as a list of one, so code that reads sub_product needs to handle only
  // the list type. The note of the check still shows it as a plain value, without brackets.
  auto& single = open(soundSet(R"("sub_product": "Trommelux")"));
  EXPECT_EQ(*single.userData<std::vector<std::string>>("sub_product"),
            std::vector<std::string>{"Trommelux"});
  EXPECT_TRUE(has(verify(soundSet(R"("sub_product": "Trommelux")")).notes,
                  "config: key 'sub_product' has value 'Trommelux'."));
}

TEST_F(SoundSetConfigTest, AListWithANonStringStopsReadingAsMalformed) {
  auto& reader = open(soundSet(R"("manufacturer": "Qorv", "sub_product": ["A", 5], "title": "T")"));
  EXPECT_EQ(*reader.userData<std::string>("manufacturer"), "Qorv");  // read before the fault
  EXPECT_FALSE(reader.hasUserData("sub_product"));
  EXPECT_FALSE(reader.hasUserData("title"));  // after it: not read
  EXPECT_TRUE(mLog.contains("Error: config file malformed - "));
  const auto report = verify(soundSet(R"("sub_product": ["A", 5])"));
  // The missing keys are reported first and the malformed list ends the check, hence the look at
  // the last error.
  ASSERT_FALSE(report.errors.empty());
  // Calling rfind with position 0 can match only at the start, so this tests for a prefix; the
  // rest of the message is left open.
  EXPECT_EQ(report.errors.back().rfind("config: file malformed: '", 0), 0u);
}

TEST_F(SoundSetConfigTest, ValuesThatBecomeFileNamesMustBeSingleSafeNames) {
  for (const char* title : {"../evil", "a/b", "a\\b", "..", ".", ""}) {
    SCOPED_TRACE(title);
    const std::string members = std::string(R"("title": ")") + title + "\"";
    auto& reader = open(soundSet(members));
    EXPECT_FALSE(reader.hasUserData("title"));
    EXPECT_TRUE(mLog.contains("is not a single safe name"));
    // With the title refused, the name shown falls back to the folder's own name.
    EXPECT_EQ(reader.displayName(), reader.path().filename().string());
    const auto report = verify(soundSet(members));
    EXPECT_TRUE(std::any_of(report.errors.begin(), report.errors.end(), [](const auto& e) {
      return e.find("is not a single safe name") != std::string::npos;
    }));
  }
  // One bad name drops the whole list; the good "Trommelux" is not kept on its own.
  auto& reader = open(soundSet(R"("sub_product": ["Trommelux", "../../x"])"));
  EXPECT_FALSE(reader.hasUserData("sub_product"));
  EXPECT_TRUE(mLog.contains("value '../../x' is not a single safe name"));
}

// A locale gives its language and revision but no title, and an unknown type gives no title and no
// log line. A description without a type is logged, yet its title is still read.
TEST_F(SoundSetConfigTest, TypeDecidesWhatIsRead) {
  auto& locale = open(R"({"type": "qorv-locale", "language": "de", "revision": 2, "title": "T"})");
  EXPECT_EQ(*locale.userData<std::string>("language"), "de");
  EXPECT_EQ(*locale.userData<int>("revision"), 2);
  EXPECT_FALSE(locale.hasUserData("title"));
  // This ends the life of the reader behind locale, so its expectations have to stand above.
  auto& other = open(R"({"type": "something", "title": "T"})");
  EXPECT_FALSE(other.hasUserData("title"));
  EXPECT_EQ(mLog.text(), "");
  auto& untyped = open(R"({"title": "T"})");
  EXPECT_TRUE(mLog.contains("hasn't required key 'type'"));
  EXPECT_EQ(*untyped.userData<std::string>("title"), "T");
}

TEST_F(SoundSetConfigTest, AnArrayRootMissesEveryKey) {
  open("[1, 2, 3]");
  EXPECT_TRUE(mLog.contains("hasn't required key 'type'"));
  // A copy, because the verify call below clears the log.
  const std::string text = mLog.text();
  int missed = 0;
  // Counts the occurrences by searching again from one character past each hit.
  for (std::size_t at = text.find("missed key"); at != std::string::npos;
       at = text.find("missed key", at + 1))
    ++missed;
  EXPECT_EQ(missed, 11);
  const auto report = verify("[1, 2, 3]");
  for (const char* key : {"type", "manufacturer", "main_product", "sub_product",
                          "min_product_version", "title", "revision"})
    EXPECT_TRUE(has(report.errors, std::string("config: missing key '") + key + "'.")) << key;
  // Together with the seven names above, the exact count shows that no other key is treated as
  // required; the three optional ones below give notes instead.
  EXPECT_EQ(report.errors.size(), 7u);
  for (const char* key : {"author", "copyright", "description"})
    EXPECT_TRUE(has(report.notes, std::string("config: key '") + key + "' not set.")) << key;
}

TEST_F(SoundSetConfigTest, ARequiredValueThatDiffersIsAnError) {
  ConfigReport report;
  const auto config = nlohmann::json::parse(R"({"type": "qorv-locale"})");
  EXPECT_FALSE(configCheckString(config, report, "type", true, std::string("qorv-soundset")));
  // The message is compared in full, so its wording here and in the code that builds it must
  // change together.
  EXPECT_EQ(report.errors.at(0),
            "config: key 'type' has value 'qorv-locale' but requried value is 'qorv-soundset'.");
}

// A zip without config.json opens silently and the check reports the file as not found. A folder
// without one logs a malformed description on opening, and the check notes the file as found
// before it reports the same fault.
TEST_F(SoundSetConfigTest, MissingDescriptionsOfZipAndFolderDiffer) {
  const fs::path zip = mTemp / "Foo.qorv-soundset";
  trx_test::makeZip(zip, {{"Presets/a.qvp", "a"}});
  ZIP::Reader zipReader;
  mLog.clear();
  ASSERT_TRUE(zipReader.open(zip, false, keepEverything()));
  EXPECT_EQ(mLog.text(), "");
  EXPECT_EQ(zipReader.displayName(), "Foo.qorv-soundset");
  ConfigReport zipReport;
  zipReader.verifyConfig(zipReport);
  EXPECT_EQ(zipReport.errors, std::vector<std::string>{"config: file 'config.json' not found"});

  fs::create_directories(mTemp / "Bare");
  DIR::Reader folderReader;
  ASSERT_TRUE(folderReader.open(mTemp / "Bare", false, keepEverything()));
  EXPECT_TRUE(mLog.contains("Error: config file malformed - "));
  ConfigReport folderReport;
  folderReader.verifyConfig(folderReport);
  EXPECT_TRUE(has(folderReport.notes, "'config.json' found."));
  ASSERT_EQ(folderReport.errors.size(), 1u);
  EXPECT_EQ(folderReport.errors[0].rfind("config: file malformed: '", 0), 0u);
}

// Uses one reader for both folders, unlike the fixture's helper, which makes a new one each time.
// B has no description, so a title left over from A would show up as its display name.
TEST_F(SoundSetConfigTest, OpeningAnotherArchiveForgetsTheEarlierDescription) {
  DIR::Reader reader;
  trx_test::writeFile(mTemp / "A/config.json", soundSet(R"("title": "First")"));
  fs::create_directories(mTemp / "B");
  ASSERT_TRUE(reader.open(mTemp / "A", false, keepEverything()));
  EXPECT_EQ(reader.displayName(), "First");
  ASSERT_TRUE(reader.open(mTemp / "B", false, keepEverything()));
  EXPECT_EQ(reader.displayName(), "B");
}

// Megabytes of hostile description: too large, unterminated nesting, deep but valid nesting.
TEST_F(SoundSetConfigTest, HostileDescriptionsAreRefusedWithoutHarm) {
  // 3 << 20 is 3145728 characters, about three times the limit of 1048576 bytes.
  const std::string tooLarge = soundSet(R"("description": ")" + std::string(3 << 20, 'd') + "\"");
  auto& large = open(tooLarge);
  EXPECT_FALSE(large.hasUserData("description"));
  EXPECT_TRUE(mLog.contains("config.json is larger than 1048576 bytes"));
  EXPECT_TRUE(has(verify(tooLarge).errors,
                  "config: file malformed: 'config.json is larger than 1048576 bytes'"));

  // One million bytes stay below the size limit, so the text reaches the parser and fails there.
  // The trailing underscore keeps the local from hiding the open method called next.
  const std::string open_(1000000, '[');
  open(open_);
  EXPECT_TRUE(mLog.contains("Error: config file malformed - "));
  // Also one million bytes in all. Parsing or freeing this with one recursive call per level would
  // risk exhausting the stack.
  const std::string deep = std::string(500000, '[') + std::string(500000, ']');
  open(deep);
  EXPECT_TRUE(mLog.contains("hasn't required key 'type'"));  // valid JSON whose root is an array
  // Fills the object with small keys up to just over 1000000 bytes, still under the limit, and
  // puts the title last, so finding it shows that the whole text was parsed.
  const std::string manyKeys = [] {
    std::string text = R"({"type": "qorv-soundset")";
    for (int i = 0; text.size() < 1000000; ++i) text += ",\"k" + std::to_string(i) + "\": " + "1";
    return text + ", \"title\": \"Kept\"}";
  }();
  auto& keys = open(manyKeys);
  EXPECT_EQ(*keys.userData<std::string>("title"), "Kept");

  // The parser quotes the token it fails on; a number of 5,000 digits is not quoted whole.
  const std::string longNumber = soundSet(R"("revision": )" + std::string(5000, '7'));
  // A number this long fits no integer type and overflows a double as well, so parsing itself
  // fails and no revision is ever looked at.
  open(longNumber);
  EXPECT_TRUE(mLog.contains("Error: config file malformed - ")) << mLog.text();
  EXPECT_LT(mLog.text().size(), 600u) << mLog.text();
  const auto report = verify(longNumber);
  // Only one error: the parse fails before the check reaches the keys, so none is reported as
  // missing.
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0].rfind("config: file malformed: '", 0), 0u) << report.errors[0];
  EXPECT_LT(report.errors[0].size(), 300u) << report.errors[0];
}

TEST(HasConfigJson, AnyKindOfEntryCounts) {
  TempFolder temp;
  trx_test::writeFile(temp / "file/config.json", "{}");
  fs::create_directories(temp / "folder/config.json");
  fs::create_directories(temp / "link");
  // The link points to a path that is never created. A test that follows links would say that
  // nothing is there, so the entry itself must be looked at.
  fs::create_symlink(temp / "nowhere", temp / "link/config.json");
  fs::create_directories(temp / "none");
  for (const char* name : {"file", "folder", "link"})
    EXPECT_TRUE(hasConfigJson(temp / name)) << name;
  EXPECT_FALSE(hasConfigJson(temp / "none"));
  // A folder that does not exist gives a plain false, not an exception.
  EXPECT_FALSE(hasConfigJson(temp / "missing"));
}

}  // namespace

}  // namespace
}  // namespace sound_set_config_test_cpp
