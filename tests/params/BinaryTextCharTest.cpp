// The packed-section decoder reads the same text the same way whether char is signed (x86) or
// not (ARM): these cases run twice, in params_tests and in params_unsigned_char_tests, whose
// decoder is compiled with -funsigned-char. A byte of 0x80 or above never counts as a letter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AM_BinaryText.h"
#include "AM_Format.h"

#ifdef TRX_UNSIGNED_CHAR_BUILD
#define TRX_CHAR_SUITE BinaryTextUnsignedChar
#else
#define TRX_CHAR_SUITE BinaryTextSignedChar
#endif

namespace binary_text_char_test_cpp {
namespace {

namespace {

// The text with its checksum made to fit what lies between "?" and "=".
std::string withChecksum(const std::string& text) {
  const std::size_t question = text.find('?');
  const std::size_t equals = text.find('=', question);
  std::uint32_t sum = 63;
  for (std::size_t i = question + 1; i < equals; ++i)
    if (std::uint8_t(text[i]) > 0x20) sum += std::uint8_t(text[i]);
  char digits[16];
  AM_STD::sprintf(digits, "%d", std::int32_t(sum));
  return text.substr(0, equals + 1) + digits;
}

std::string decoded(const std::string& text, std::size_t declared) {
  std::vector<std::uint8_t> out(declared, 0xEE);
  if (!decodeBinaryText(out.data(), text.c_str(), text.size(), declared)) return "(refused)";
  return std::string(out.begin(), out.end());
}

const std::string kLongs =
    "?aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:";
const std::string kLaterBytes =
    "aa:ab:ac:ad:ae:af:ag:ah:ai:aj:ak:al:am:an:ao:ap:ba:bb:bc:bd:be:bf:bg!";

}  // namespace

TEST(TRX_CHAR_SUITE, AHighByteEndsALetterGroupLikeAnyOtherCharacter) {
  struct Case {
    const char* name;
    std::string bytes;  // the first three reference bytes as written
    std::string data;
    const char* result;
  };
  const Case cases[] = {
      {"plain", "gb:gc:gd:", "ABC", "abc"},
      // Two groups of two letters on either side of the high byte: two reference bytes.
      {"between two bytes", "gb\xE9gc:gd:", "ABC", "abc"},
      {"after a byte", "gb:gc\x80gd:", "ABC", "abc"},
      // A group of one letter either side is dropped, so the later bytes move up.
      {"inside a byte",
       "g\xFF"
       "b:gc:gd:",
       "AB", "bc"},
  };
  for (const Case& c : cases) {
    const std::string text = withChecksum(kLongs + c.bytes + kLaterBytes + c.data + "=0");
    EXPECT_EQ(decoded(text, c.data.size()), c.result) << c.name;
  }
  // Sixteen letters in a row fail; a high byte between two longs' letters keeps them apart.
  const std::string two = withChecksum(
      "?aaaaaaaa\xC3"
      "aaaaaaaa:" +
      kLongs.substr(19) + "gb:gc:gd:" + kLaterBytes + "ABC=0");
  EXPECT_EQ(decoded(two, 3), "abc");
}

}  // namespace
}  // namespace binary_text_char_test_cpp
