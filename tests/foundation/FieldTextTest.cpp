#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AM_FieldText.h"

namespace field_text_test_cpp {
namespace {

using AM_STD::copyTextToField;
using AM_STD::utf8CutLength;

namespace {

std::string repeat(const std::string& piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

}  // namespace

TEST(FieldText, CutLengths) {
  const std::string acute = "\xCC\x81";                                       // a combining accent
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man, joiner, woman
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::size_t kept;
  };
  const Case cases[] = {
      {"fits", "abc", 3, 3},
      {"empty", "", 0, 0},
      {"nothing fits", "abc", 0, 0},
      {"lead byte at the cut", "abc\xC3\xA9", 4, 3},
      {"invalid bytes count one by one", "\xFF\xFF\xFF\xFF", 2, 2},
      {"overlong forms are invalid bytes", "\xC0\xAF\xC0\xAF", 3, 3},
      {"an encoded surrogate is invalid bytes", "a\xED\xA0\x80", 2, 2},
      {"a lone lead byte is a byte", "ab\xC3", 2, 2},
      {"joined emoji stay together", "ab" + family, 8, 2},
      // One cluster longer than the field: whole characters instead of nothing.
      {"endless accents", "e" + repeat(acute, 20), 10, 9},
      {"a megabyte of letters", std::string(1 << 20, 'x'), 31, 31},
      {"a megabyte of accents", "e" + repeat(acute, 1 << 19), 31, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8CutLength(c.text, c.maxBytes), c.kept);
  }
}

TEST(FieldText, CopiesIntoAFieldAndClearsTheRest) {
  char field[8];
  std::memset(field, 'Z', sizeof field);
  EXPECT_FALSE(copyTextToField(field, sizeof field, "abcdefghij"));
  EXPECT_EQ(std::string(field, sizeof field), std::string("abcdefg\0", 8));

  std::memset(field, 'Z', sizeof field);
  EXPECT_TRUE(copyTextToField(field, sizeof field, "ab"));
  EXPECT_EQ(std::string(field, sizeof field), std::string("ab\0\0\0\0\0\0", 8));
  EXPECT_TRUE(copyTextToField(field, sizeof field, static_cast<const char*>(nullptr)));
  EXPECT_EQ(std::string(field, sizeof field), std::string(8, '\0'));

  // Of a text without a terminator in reach, no more than the field's size and three bytes are
  // read (the sanitizer sees any further read).
  char unterminated[11];
  std::memset(unterminated, 'q', sizeof unterminated);
  EXPECT_FALSE(copyTextToField(field, sizeof field, unterminated));
  EXPECT_EQ(std::string(field), "qqqqqqq");
}

}  // namespace
}  // namespace field_text_test_cpp
