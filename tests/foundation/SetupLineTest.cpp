/*
 * Checks a parser that cuts one line of setup text into tokens and then looks up attributes among
 * them. tokenize moves the caller's position past what it consumed, and getAttribute returns the
 * value's text and sets a count. Number lists are converted during that lookup and read afterwards
 * through ints, floats or hexValues, so a test reads them right after the matching getAttribute
 * call. Tokens, their text and the numbers all have fixed limits, and excess input is dropped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SetupLine.h"

namespace setup_line_test_cpp {
namespace {

namespace {

struct Tokenized {
  std::vector<std::string> tokens;
  std::int32_t position = 0;
};

// A negative end stands for the whole text. The tokens are copied into strings, so a result stays
// valid when the same line object is used again.
Tokenized tokenize(SetupLine& line, const std::string& text, std::int32_t end = -1) {
  Tokenized result;
  line.reset();
  line.tokenize(result.position, text.c_str(), end < 0 ? std::int32_t(text.size()) : end);
  for (std::int32_t i = 0; i < line.tokenCount(); ++i) result.tokens.push_back(line.token(i));
  return result;
}

}  // namespace

TEST(SetupLine, PreferenceLineGivesItsAttributes) {
  SetupLine line;
  tokenize(line, "V_PROPERTY name='Preference' id='3' value='AllViews:Graphics Gamma:normal'");
  // Starting at -1 shows that the lookup really writes the count, which is 1 for a single text
  // value and 0 when the attribute is absent.
  std::int32_t count = -1;
  EXPECT_STREQ(line.getAttribute(SetupLine::kVPropertyName, count), "Preference");
  EXPECT_EQ(count, 1);
  ASSERT_NE(line.getAttribute(SetupLine::kVPropertyId, count), nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(line.ints()[0], 3);
  EXPECT_STREQ(line.getAttribute(SetupLine::kVPropertyValue, count),
               "AllViews:Graphics Gamma:normal");
  EXPECT_EQ(line.getAttribute(SetupLine::kThemeName, count) != nullptr, true);  // also "name"
  EXPECT_EQ(line.getAttribute(SetupLine::kControlInset, count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(line.getAttribute(99, count), nullptr);
}

TEST(SetupLine, TokenizesSeparatorsQuotesAndComments) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"V_PROPERTY name='x'", {"V_PROPERTY", "name", "x"}},
      {" \t  V_PROPERTY \t name  =  'x'", {"V_PROPERTY", "name", "x"}},
      {"a='b=c\td  e'", {"a", "b c d  e"}},
      {"a /*/ still a comment */ b", {"a", "b"}},
      {"a/*x*/b c", {"ab", "c"}},
      {"x='a // b' y", {"x", "a "}},
      {"single/slash", {"single/slash"}},
      {"v=''", {"v", ""}},
      {"v='' id='3'", {"v", "id", "3"}},
      {"", {""}},
  };
  SetupLine line;
  for (const Case& c : cases) EXPECT_EQ(tokenize(line, c.text).tokens, c.tokens) << c.text;
}

TEST(SetupLine, ConsumesOneLineAndStopsAtTheEndIndex) {
  SetupLine line;
  const std::string text = "a b // note\nnext line\r\nthird";
  Tokenized first = tokenize(line, text);
  // The blank after b has already ended that token, so the comment leaves an empty third one
  // behind.
  EXPECT_EQ(first.tokens, (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(text.substr(std::size_t(first.position)), "next line\r\nthird");

  std::int32_t position = first.position;
  line.tokenize(position, text.c_str(), std::int32_t(text.size()));
  // No reset was made before this call, yet index 1 is "line" and not "b": tokenizing starts the
  // token list afresh.
  EXPECT_STREQ(line.token(1), "line");
  EXPECT_EQ(text[std::size_t(position)], '\n');  // "\r\n": the carriage return ended the line

  // The walk never passes the end index, also inside a comment or a pair of characters.
  Tokenized cut = tokenize(line, "abc def", 3);
  EXPECT_EQ(cut.tokens, (std::vector<std::string>{"abc"}));
  EXPECT_EQ(cut.position, 3);
  // The '*' sits at index 3, just outside the end, so the slash is taken as an ordinary character
  // and no comment opens.
  Tokenized slash = tokenize(line, "ab/*", 3);
  EXPECT_EQ(slash.tokens, (std::vector<std::string>{"ab/"}));
}

TEST(SetupLine, EmptyQuotedValuesAndMissingValues) {
  SetupLine line;
  std::int32_t count = -1;
  tokenize(line, "V_PROPERTY name='Author' id='0' value=''");
  const char* value = line.getAttribute(SetupLine::kVPropertyValue, count);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "");
  EXPECT_EQ(count, 1);

  // An empty quoted value followed by another attribute ends no token of its own.
  tokenize(line, "V_PROPERTY value='' id='7'");
  EXPECT_STREQ(line.getAttribute(SetupLine::kVPropertyValue, count), "id");
  line.getAttribute(SetupLine::kVPropertyId, count);
  EXPECT_EQ(line.ints()[0], 7);

  // A name that is the last token has no value.
  tokenize(line, "V_PROPERTY id='1' value");
  EXPECT_EQ(line.getAttribute(SetupLine::kVPropertyValue, count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(SetupLine, NumberListsOfEveryType) {
  SetupLine line;
  std::int32_t count = 0;
  tokenize(line, "CONTROL bounds='10.5 20 300 4' layerMask='ff 1A' path='-3 4'");
  // The attribute decides how its text is read: bounds as floats, layerMask as hexadecimal in
  // either letter case, path as signed integers.
  line.getAttribute(SetupLine::kControlBounds, count);
  ASSERT_EQ(count, 4);  // the one-digit last number counts
  EXPECT_FLOAT_EQ(line.floats()[0], 10.5f);
  EXPECT_FLOAT_EQ(line.floats()[3], 4.f);
  line.getAttribute(SetupLine::kControlLayerMask, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(line.hexValues()[0], 0xFFu);
  EXPECT_EQ(line.hexValues()[1], 0x1Au);
  line.getAttribute(SetupLine::kGraphicPath, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(line.ints()[0], -3);
  EXPECT_EQ(line.ints()[1], 4);
}

TEST(SetupLine, OverlongLinesAreCutNotOverrun) {
  SetupLine line;
  std::string many;
  for (int i = 0; i < 50; ++i) many += "t" + std::to_string(i) + " ";
  Tokenized tokens = tokenize(line, many);
  ASSERT_EQ(tokens.tokens.size(), std::size_t(SetupLine::kMaxTokens));
  EXPECT_EQ(tokens.tokens[31], "t31");

  const std::string longToken(3000, 'x');
  tokens = tokenize(line, "a " + longToken + " b");
  ASSERT_EQ(tokens.tokens.size(), 3u);
  // The tokens share one text buffer. "a" and its terminator take two characters and the long
  // token's own terminator takes one, which leaves nothing for the last token but an empty string.
  EXPECT_EQ(tokens.tokens[1].size(), std::size_t(SetupLine::kTokenTextSize - 1 - 2));
  EXPECT_EQ(tokens.tokens[2], "");

  std::string numbers = "c bounds='";
  for (int i = 0; i < 60; ++i) numbers += std::to_string(i) + " ";
  numbers += "'";
  tokenize(line, numbers);
  std::int32_t count = 0;
  line.getAttribute(SetupLine::kControlBounds, count);
  // Sixty numbers are offered; those past the limit are dropped and the earlier ones keep their
  // places, so index 15 holds 15.
  EXPECT_EQ(count, SetupLine::kMaxNumbers);
  EXPECT_FLOAT_EQ(line.floats()[15], 15.f);
}

}  // namespace
}  // namespace setup_line_test_cpp
