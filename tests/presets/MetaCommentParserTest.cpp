/*
 * Drives AM_Parser::parseMetaComment with small texts and checks both its return value and the
 * exact sequence of reports it makes. The parser pushes what it finds into a delegate, and
 * RecordingDelegate turns each callback into one line, so a whole parse can be compared with a
 * list of strings. Its two constructor flags answer the parser's questions and so select the
 * header and category rules. Another test runs MetaDelegate into a PresetMetaData, and the last
 * one feeds megabytes. RecordingDelegate appends without clearing, so a parse needs a fresh one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_Parser.h"
#include "PresetMetaData.h"

namespace meta_comment_parser_test_cpp {
namespace {

using namespace std::string_literals;
using Calls = std::vector<std::string>;

namespace {

// Records every report of the parser as one line; answers the two questions as configured.
class RecordingDelegate final : public AM_Parser::Delegate {
 public:
  // With valuesAreCategories true, the entry Bass under Categories is reported as category Bass
  // holding value Bass; with false, Bass:Sub is split at the colon into category Bass and value
  // Sub.
  RecordingDelegate(bool valuesAreCategories, bool requiresHeader)
      : mValuesAreCategories(valuesAreCategories), mRequiresHeader(requiresHeader) {}

  // The count arrives already converted: in the table, 9 gives 9, a text without digits gives 0,
  // and twenty nines are clamped to 2147483647, the largest 32-bit int.
  void setFavouriteCount(int count) override {
    calls.push_back("favourites " + std::to_string(count));
  }
  // A string_view does not own its text, so the callbacks copy what they get; the recorded lines
  // then stay valid after the parsed text is gone, which matters where a test passes a temporary
  // string.
  void beginKey(std::string_view key) override { calls.push_back("key " + std::string(key)); }
  void setCategory(std::string_view key, std::string_view category,
                   std::optional<std::string_view> alternative) override {
    calls.push_back("category " + std::string(key) + "|" + std::string(category) + "|" +
                    alt(alternative));
  }
  // An empty category leaves two bars side by side: "value Bank||x|-|3" means key Bank, no
  // category, value x, no alternative, encoding 3.
  void addValue(std::string_view key, std::string_view category, std::string_view value,
                std::optional<std::string_view> alternative, int encoding) override {
    calls.push_back("value " + std::string(key) + "|" + std::string(category) + "|" +
                    std::string(value) + "|" + alt(alternative) + "|" + std::to_string(encoding));
  }
  bool finish() override {
    calls.push_back("finish");
    return false;  // the parser ignores the answer
  }
  bool valuesAreCategories() override { return mValuesAreCategories; }
  bool requiresMetaHeader() override { return mRequiresHeader; }
  // std::to_string has no bool overload; the flag is promoted to int, so false is recorded as
  // "displaysGroups 0".
  void setDisplaysGroups(bool displaysGroups) override {
    calls.push_back("displaysGroups " + std::to_string(displaysGroups));
  }

  // Kept in call order and compared as a whole, so a swapped or extra report fails a test just
  // like a missing one.
  Calls calls;

 private:
  // Keeps a missing alternative apart from an empty one: no value gives "-", an empty text would
  // give a lone "/", and Low gives "/Low".
  static std::string alt(std::optional<std::string_view> alternative) {
    return alternative ? "/" + std::string(*alternative) : "-";
  }
  bool mValuesAreCategories;
  bool mRequiresHeader;
};

// One parse with its expected outcome. A false result does not imply empty calls, because reports
// are made while parsing: the comment end without a header returns false after two keys and a
// value were reported, but without "finish".
struct Case {
  const char* name;
  std::string text;
  bool valuesAreCategories;
  bool requiresHeader;
  bool result;
  Calls calls;
};

}  // namespace

TEST(MetaCommentParser, ReportsKeysCategoriesAndValues) {
  // Several rows pin down which quote closes a value. The apostrophes in Rock'n'Roll do not, since
  // letters follow them, and an escaped quote before a line break does not either. After C: and
  // two backslashes the quote does close, because the first backslash escapes the second. Values
  // are reported with their escapes still in place.
  const Case cases[] = {
      {"short text, header required", "/*@Me", true, true, false, {}},
      {"short text, no header needed", "/*@Me", false, false, true, {"finish"}},
      {"no header, header required", "Bank:\n'x'\n", true, true, false, {}},
      {"header alone", "/*@Meta", true, true, true, {"finish"}},
      {"one letter and nothing",
       "/*@Meta\n\nBank:\n'B'\n\nAuthor:\n''\n\n*/\nrest",
       true,
       true,
       true,
       {"key Bank", "value Bank||B|-|3", "key Author", "value Author|||-|3", "finish"}},
      {"older comment passes code 2",
       "/*@meta\nAuthor:\n'J\xf6rg'\nUsage:\n'mod wheel'\n*/",
       true,
       true,
       true,
       {"key Author", "value Author||J\xf6rg|-|2", "key Usage", "value Usage||mod wheel|-|2",
        "finish"}},
      {"apostrophe inside a word",
       "/*@Meta\nAuthor:\n'Rock'n'Roll'\n*/",
       true,
       true,
       true,
       {"key Author", "value Author||Rock'n'Roll|-|3", "finish"}},
      {"escaped quote at a line end",
       "/*@Meta\nDescription:\n'say \\'hi\\'\n'\n*/",
       true,
       true,
       true,
       {"key Description", "value Description||say \\'hi\\'\n|-|3", "finish"}},
      {"escaped backslash before a closing quote",
       "/*@Meta\nDescription:\n'C:\\\\'\n*/",
       true,
       true,
       true,
       {"key Description", "value Description||C:\\\\|-|3", "finish"}},
      {"key trimmed to letters and digits",
       "/*@Meta\n  Bank 2 :\n'x'\n*/",
       true,
       true,
       true,
       {"key Bank 2", "value Bank 2||x|-|3", "finish"}},
      {"categories with their tags",
       "/*@Meta\nCategories:\n'Bass:Sub, Bass:Deep, Lead:Mono'\n*/",
       false,
       true,
       true,
       {"key Categories", "category Categories|Bass|-", "value Categories|Bass|Sub|-|3",
        "value Categories|Bass|Deep|-|3", "category Categories|Lead|-",
        "value Categories|Lead|Mono|-|3", "finish"}},
      {"values as their own categories",
       "/*@Meta\nCategories:\n'Bass, Lead'\n*/",
       true,
       true,
       true,
       {"key Categories", "category Categories|Bass|-", "value Categories|Bass|Bass|-|3",
        "category Categories|Lead|-", "value Categories|Lead|Lead|-|3", "finish"}},
      {"hidden categories",
       "CategoriesHidden:\n'Bass/Low:Sub'\n",
       false,
       false,
       true,
       {"displaysGroups 0", "key Categories", "category Categories|Bass|/Low",
        "value Categories|Bass|Sub|-|0", "finish"}},
      {"alternatives and comments",
       "Features:\n'Arp / Arpeggio, // a comment, not values\n"
       "Bright/Light // part of the alternative\n'\n",
       false,
       false,
       true,
       {"key Features", "value Features||Arp|/Arpeggio|0",
        "value Features||Bright|/Light // part of the alternative|0", "finish"}},
      {"a comment line between keys",
       "// Character: 'x'\nCharacter:\n'Warm'\n",
       false,
       false,
       true,
       {"key Character", "value Character||Warm|-|0", "finish"}},
      {"favourites count",
       "Favourites: 9\nFeatures:\n'Arp'\n",
       false,
       false,
       true,
       {"key Favourites", "favourites 9", "key Features", "value Features||Arp|-|0", "finish"}},
      {"favourites without digits, and too many",
       "Favourites:x\nFavourites:\r\n 99999999999999999999\n",
       false,
       false,
       true,
       {"key Favourites", "favourites 0", "key Favourites", "favourites 2147483647", "finish"}},
      {"closing quote before the comment end on its line",
       "/*@Meta\nFeatures:\n'Warm, Dark'*/\nBank:\n'x'\n",
       false,
       true,
       true,
       {"key Features", "value Features||Warm|-|3", "finish"}},
      {"comment end without header",
       "Features:\n'Warm'\nCharacter:\n'Dark*/'\n",
       false,
       false,
       false,
       {"key Features", "value Features||Warm|-|0", "key Character"}},
      {"empty entries and a lone colon",
       ": Features:\n', ,Warm,,'\n",
       false,
       false,
       true,
       {"key Features", "value Features||Warm|-|0", "finish"}},
      {"carriage returns are line ends too",
       "/*@Meta\r\nBank:\r\n'x'\r\n*/",
       true,
       true,
       true,
       {"key Bank", "value Bank||x|-|3", "finish"}},
  };
  for (const Case& c : cases) {
    RecordingDelegate delegate(c.valuesAreCategories, c.requiresHeader);
    EXPECT_EQ(AM_Parser::parseMetaComment(c.text, delegate), c.result) << c.name;
    // Checked even when the result above was wrong, since EXPECT lets the test go on; the case
    // name tells which row failed.
    EXPECT_EQ(delegate.calls, c.calls) << c.name;
  }
}

TEST(MetaCommentParser, MetaDelegateCollectsTheFourTextFieldsRaw) {
  PresetMetaData meta;
  // Seeded so that the size check below would notice a delegate that cleared the tags or added a
  // group for the Categories line in the text.
  meta.tags[10001] = {10002};
  AM_Parser::MetaDelegate delegate(&meta);
  const std::string text =
      "/*@Meta\n\nBank:\n'Factory'\n\nAuthor:\n'Ann'\n\nDescription:\n'a\\tb'\n\nUsage:\n"
      "'Wheel'\n\nCategories:\n'Bass:Sub'\n\n*/\nPCore:x=1\n";
  EXPECT_TRUE(AM_Parser::parseMetaComment(text, delegate));
  EXPECT_EQ(meta.bank, "Factory");
  EXPECT_EQ(meta.author, "Ann");
  // Four characters: a, backslash, t, b. The delegate does not turn the escape into a tab; whoever
  // reads the field has to unescape it.
  EXPECT_EQ(meta.description, "a\\tb");
  EXPECT_EQ(meta.usage, "Wheel");
  EXPECT_EQ(meta.tags.size(), 1u) << "the delegate leaves the tags alone";
  EXPECT_FALSE(AM_Parser::parseMetaComment("Bank:\n'x'\n", delegate)) << "needs the header";
}

// Hostile sizes: megabytes in one value or of empty entries cost one linear pass.
TEST(MetaCommentParser, MegabytesInOneValueOrOfEmptyEntries) {
  // 8 << 20 is 8,388,608 bytes. The parentheses matter: braces would pick the initializer-list
  // constructor.
  const std::string huge(8 << 20, 'a');
  {
    RecordingDelegate delegate(false, true);
    EXPECT_TRUE(AM_Parser::parseMetaComment("/*@Meta\nDescription:\n'" + huge + "'\n*/", delegate));
    // Key, value and finish. ASSERT stops here on a wrong count, because the next line indexes the
    // list.
    ASSERT_EQ(delegate.calls.size(), 3u);
    // Compares lengths, so a failure prints two numbers instead of megabytes of text.
    EXPECT_EQ(delegate.calls[1].size(), ("value Description||" + huge + "|-|3").size());
  }
  {
    std::string commas;
    // 2,097,152 rounds of two characters make 4 MiB of separators without a single value between
    // them.
    for (int i = 0; i < (2 << 20); ++i) commas += ", ";
    RecordingDelegate delegate(false, false);
    EXPECT_TRUE(AM_Parser::parseMetaComment("Features:\n'" + commas + "'\n", delegate));
    EXPECT_EQ(delegate.calls, (Calls{"key Features", "finish"}));
  }
  {
    // An opening quote that never closes swallows the rest: nothing but the key is reported.
    RecordingDelegate delegate(false, true);
    EXPECT_TRUE(AM_Parser::parseMetaComment("/*@Meta\nUsage:\n'" + huge + "\nBank: x\n", delegate));
    // Two entries leave no room for a key Bank report plus its neighbours: that line lies inside
    // the unclosed quote.
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[0], "key Usage");
  }
}

}  // namespace
}  // namespace meta_comment_parser_test_cpp
