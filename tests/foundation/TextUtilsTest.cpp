/*
 * Tests byte-level text helpers: escaping, cutting and decoding UTF-8, legacy encodings,
 * splitting, file extensions and plain comparisons. Most tests are tables of input and expected
 * output, often at the exact length or value where behaviour changes. Functions that work in place
 * get a writable copy of their input, and the decoder gets a copy of exactly the given bytes.
 * Expected strings that contain a NUL carry their length, since a plain literal would end there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_TextUtils.h"
#include "LogCapture.h"

namespace text_utils_test_cpp {
namespace {

using namespace std::string_literals;
using Pieces = std::vector<std::string>;

TEST(TextEscapes, RoundTripAndLineBreakPairs) {
  // None of these holds a real line break, because unescaping writes every break as CR LF and the
  // text would not come back unchanged.
  const std::string texts[] = {"tab\there \\ back", "quotes \" and '", "plain", "",
                               "\\n literally"};
  for (const auto& text : texts) {
    const std::string escaped = AM_STD::escapeString(text);
    EXPECT_EQ(AM_STD::unescapeToString(escaped), text) << escaped;
    // Unescaping can reuse its own buffer because the result is never longer than the input: \n
    // takes two characters, and so does the CR LF it becomes.
    std::string inPlace = escaped;
    EXPECT_EQ(std::string(AM_STD::unescapeInPlace(inPlace.data())), text) << escaped;
  }
  EXPECT_EQ(AM_STD::escapeString("a\tb\nc\rd\"e'f\\"), "a\\tb\\nc\\rd\\\"e\\'f\\\\");

  // Two neighbouring escapes of different kinds, \r\n or \n\r, make one CR LF, while \n\n makes
  // two. Anything in between, such as \t, breaks the pair and each half becomes a full CR LF.
  // Unknown escapes and a final backslash are copied as they are. In \\n the escaped backslash is
  // used up first, so the n stays a letter.
  struct Case {
    const char* escaped;
    std::string expected;
  } cases[] = {
      {"\\r\\n", "\r\n"},           {"\\n\\r", "\r\n"},          {"\\n\\n", "\r\n\r\n"},
      {"\\r\\n\\r\\n", "\r\n\r\n"}, {"\\r\\t\\n", "\r\n\t\r\n"}, {"\\rx\\n", "\r\nx\r\n"},
      {"a\\qb", "a\\qb"},           {"end\\", "end\\"},          {"\\\\n", "\\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AM_STD::unescapeToString(c.escaped), c.expected) << c.escaped;
    std::string inPlace = c.escaped;
    AM_STD::unescapeInPlace(inPlace.data());
    EXPECT_EQ(std::string(inPlace.c_str()), c.expected) << c.escaped;
  }
  // "*/" inside a comment is written "*\/".
  EXPECT_EQ(AM_STD::unescapeToString("*\\/ and \\\\/"), "*/ and \\/");
  std::string inPlace = "a *\\/";
  EXPECT_EQ(std::string(AM_STD::unescapeInPlace(inPlace.data())), "a */");
}

TEST(TextEscapes, UnescapeToStringHonoursLengthAndNul) {
  // The view ends after the backslash, so the t behind it is not looked at and the backslash is
  // kept as a final one.
  EXPECT_EQ(AM_STD::unescapeToString(std::string_view("ab\\tcd", 3)), "ab\\");
  // A NUL ends the text even when the view goes on, here for two more characters.
  EXPECT_EQ(AM_STD::unescapeToString(std::string_view("a\0\\t", 4)), "a");
  EXPECT_EQ(AM_STD::unescapeInPlace(nullptr), nullptr);
}

TEST(TruncateUtf8, CutsAtGraphemeBoundariesInDecomposedForm) {
  // The result is always shorter than the limit, which leaves room for a terminator. The text is
  // decomposed before it is measured: é grows from two bytes to three, so "café" needs 6 bytes,
  // fits a limit of 7 and is cut to "caf" at 6. A cluster is kept whole or dropped whole. Invalid
  // UTF-8 gives an empty string.
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {"one-byte characters", std::string(40, 'x'), 31, std::string(30, 'x')},
      {"fits", "short", 6, "short"},
      {"exactly the limit is too long", "short", 5, "shor"},
      {"combining accent at the cut goes whole", "abcde\xCC\x81", 7, "abcd"},
      {"combining accent stays whole", "abcde\xCC\x81", 8, "abcde\xCC\x81"},
      {"precomposed letter is decomposed", "caf\xC3\xA9", 7, "cafe\xCC\x81"},
      {"decomposed cluster cut", "caf\xC3\xA9", 6, "caf"},
      {"emoji with skin tone is one cluster", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 8, ""},
      {"limit zero", "abc", 0, ""},
      {"invalid UTF-8", "ab\xFF", 10, ""},
      {"empty", "", 10, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AM_STD::truncateUtf8(c.text, c.limit), c.expected) << c.name;
  // The emoji and its skin tone take 8 bytes together, so 9 is the smallest limit that lets the
  // cluster through.
  EXPECT_EQ(AM_STD::truncateUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 9),
            "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!"s.substr(0, 8));
}

TEST(DecodeUtf8Char, DecodesLenientlyWithinItsInput) {
  // Bad input still yields a value and is logged. A byte that cannot start a character returns
  // itself with length 1. Otherwise the payload bits are combined unchecked: C3 41 gives (3 << 6)
  // | 1 = 0xC1. A sequence cut short uses the bytes it has, so E2 82 gives (2 << 6) | 2 = 0x82
  // with length 2. Empty input returns length 0, so a loop that advances by the length must check
  // for the end itself.
  struct Case {
    std::string bytes;
    char32_t codePoint;
    std::int32_t length;
    const char* logged;  // null: nothing logged
  } cases[] = {
      {"\x7F", 0x7F, 1, nullptr},
      {"\xC3\xA9rest", 0xE9, 2, nullptr},
      {"\xE2\x82\xAC", 0x20AC, 3, nullptr},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, nullptr},
      {"\xBF", 0xBF, 1, "not a UTF-8 character"},
      {"\xF8\x88\x80\x80\x80", 0xF8, 1, "not a UTF-8 character"},
      {"\xFF", 0xFF, 1, "not a UTF-8 character"},
      {"\xC3\x41", 0xC1, 2, "not a UTF-8 string"},
      {"\xC3", 0x03, 1, "not a UTF-8 string"},
      {"\xE2\x82", 0x82, 2, "not a UTF-8 string"},
      {"\xED\xA0\x80", 0xD800, 3, "not a UTF-8 string"},
      {"\xF4\x90\x80\x80", 0x110000, 4, "not a UTF-8 string"},
      {"", 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    trx_test::LogCapture log;
    // A heap copy of exactly these bytes: any read beyond them is caught.
    std::vector<char> owned(c.bytes.begin(), c.bytes.end());
    std::int32_t length = -1;
    const char32_t cp =
        AM_STD::decodeUtf8Char(std::string_view(owned.data(), owned.size()), length);
    EXPECT_EQ(std::uint32_t(cp), std::uint32_t(c.codePoint)) << testing::PrintToString(c.bytes);
    EXPECT_EQ(length, c.length) << testing::PrintToString(c.bytes);
    if (c.logged)
      EXPECT_TRUE(log.contains(c.logged)) << log.text();
    else
      EXPECT_EQ(log.text(), "");
  }
}

TEST(EncodeUtf8Char, WritesEachLengthAtItsBoundsAndReadsBack) {
  // The values sit on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
  // and 0x10000.
  struct Case {
    char32_t codePoint;
    std::string bytes;
  } cases[] = {
      {U'\0', "\0"s},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      // Not refused: the callers that must not write one check first.
      {0xD800, "\xED\xA0\x80"},
  };
  for (const auto& c : cases) {
    char out[4] = {};
    const std::int32_t length = AM_STD::encodeUtf8Char(c.codePoint, out);
    // The encoder adds no terminator, and a four-byte character fills the array, so the returned
    // length has to bound the string.
    EXPECT_EQ(std::string(out, std::size_t(length)), c.bytes) << std::uint32_t(c.codePoint);
    std::string appended = "x";
    AM_STD::appendUtf8Char(appended, c.codePoint);
    EXPECT_EQ(appended, "x" + c.bytes) << std::uint32_t(c.codePoint);
    trx_test::LogCapture log;  // the surrogate is logged on reading
    std::int32_t read = 0;
    EXPECT_EQ(std::uint32_t(AM_STD::decodeUtf8Char(c.bytes, read)), std::uint32_t(c.codePoint));
    EXPECT_EQ(read, length);
  }
}

TEST(LegacyTextToUtf8, ConvertsThroughTheCodeTables) {
  // Encoding 2 reads the bytes as Windows-1252 and 1 as Mac OS Roman; 0 copies them unchanged,
  // even when that is not valid UTF-8. In the second case four bytes become blanks and 0x8D
  // becomes a NUL, which is why the expected string needs the s suffix.
  struct Case {
    const char* name;
    std::string text;
    int encoding;
    std::string expected;
  } cases[] = {
      {"Windows-1252", "\x80 caf\xE9", 2, "\xE2\x82\xAC caf\xC3\xA9"},
      {"Windows-1252 unassigned bytes", "\x81\x8F\x90\x9D\x8Dz", 2, "    \0z"s},
      {"Mac OS Roman", "\x80\xDB\xF0", 1, "\xC3\x84\xE2\x82\xAC\xEF\xA3\xBF"},
      {"other encodings copy the bytes", "\x80\xFFx", 0, "\x80\xFFx"},
      {"ASCII stays", "plain", 1, "plain"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AM_STD::legacyTextToUtf8(c.text, c.encoding), c.expected) << c.name;
}

TEST(SplitAndTrim, EscapedDelimitersAndEmptyPieces) {
  // A delimiter is escaped when an odd number of backslashes stands before it: one or three keep a
  // piece together, two let it split. The backslashes stay in the pieces, and empty pieces are
  // dropped.
  struct Case {
    std::string text;
    char delimiter;
    Pieces expected;
  } cases[] = {
      {"a\\,b,c", ',', {"a\\,b", "c"}},
      {"a,,b", ',', {"a", "b"}},
      {",,,", ',', {}},
      {"a\\\\,b", ',', {"a\\\\", "b"}},
      {"a\\\\\\,b", ',', {"a\\\\\\,b"}},
      {"x;y;", ';', {"x", "y"}},
      {"", ',', {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AM_STD::splitString(c.text, c.delimiter), c.expected) << c.text;

  const Pieces texts = {" a\t", "\r\n ", "b c ", ""};
  EXPECT_EQ(AM_STD::trimAll(texts, true), (Pieces{"a", "b c"}));
  // With false, strings that are blank after trimming stay as empty entries, so the result keeps
  // the input's count and order.
  EXPECT_EQ(AM_STD::trimAll(texts, false), (Pieces{"a", "", "b c", ""}));
}

TEST(RemoveKnownExtension, CutsTheFirstListedExtension) {
  const char* presets = "qvp,aupreset,vstpreset,fxp,fxb,nksf,nksfx";
  // Only the last extension is compared, by whole name and exact case, so nksf earlier in the list
  // does not cut into .nksfx. A list entry counts with its first 30 characters: the 36-character
  // one matches a 30-character extension. Empty entries match nothing, so "Pad." keeps its dot.
  struct Case {
    const char* name;
    const char* list;
    const char* expected;
  } cases[] = {
      {"Pad.nksfx", presets, "Pad"},
      {"Pad.nks", presets, "Pad.nks"},
      {"Pad.nksf", presets, "Pad"},
      {"Pad.qvp.fxp", presets, "Pad.qvp"},
      {"Pad.FXP", presets, "Pad.FXP"},
      {"Padfxp", presets, "Padfxp"},
      {".fxp", presets, ""},
      {"Lead.vstpreset", "vstpreset,fxp,fxb,qvp", "Lead"},
      {"x.abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0123456789", "x"},
      {"Pad.", "", "Pad."},
      {"Pad.", "a,,b", "Pad."},
  };
  for (const auto& c : cases) {
    // The name is shortened in place, so the literal is copied into writable memory together with
    // its terminator.
    std::vector<char> name(c.name, c.name + std::strlen(c.name) + 1);
    AM_STD::removeKnownExtension(name.data(), c.list);
    EXPECT_STREQ(name.data(), c.expected) << c.name << " / " << c.list;
  }
  AM_STD::removeKnownExtension(nullptr, presets);
}

TEST(ByteStrings, SearchCaseAndComparison) {
  // The needle comes first, and an empty one counts as not found, unlike with strstr.
  struct Find {
    const char* needle;
    const char* haystack;
    std::int32_t expected;
  } finds[] = {{"lo", "hello", 3}, {"ab", "abab", 0}, {"", "abc", -1},
               {"x", "abc", -1},   {"abc", "ab", -1}, {"c", "abc", 2}};
  for (const auto& f : finds)
    EXPECT_EQ(AM_STD::findSubstring(f.needle, f.haystack), f.expected) << f.needle;

  // Only a to z change. Other values keep just their low byte, and the range is tested before that
  // cut: 0x161 becomes 0x61, which is 'a' and not 'A'.
  struct Upper {
    int in;
    char out;
  } uppers[] = {{'a', 'A'}, {'z', 'Z'},         {'A', 'A'},   {'{', '{'},
                {'`', '`'}, {0xE9, char(0xE9)}, {0x161, 'a'}, {-1, char(0xFF)}};
  for (const auto& u : uppers) EXPECT_EQ(AM_STD::toUpperAscii(u.in), u.out) << u.in;

  EXPECT_EQ(AM_STD::stringLength("four"), 4);
  EXPECT_EQ(AM_STD::stringLength(""), 0);
  EXPECT_EQ(AM_STD::stringLength(nullptr), 0);
  EXPECT_EQ(AM_STD::stringsDiffer("abc", "abc"), 0);
  // The result says only whether the strings differ, 1 or 0, and gives no order to sort by. Null
  // equals null and differs from a string.
  EXPECT_EQ(AM_STD::stringsDiffer("abc", "abd"), 1);
  EXPECT_EQ(AM_STD::stringsDiffer("abc", "ab"), 1);
  EXPECT_EQ(AM_STD::stringsDiffer("abc", "ABC"), 1);
  EXPECT_EQ(AM_STD::stringsDiffer(nullptr, "a"), 1);
  EXPECT_EQ(AM_STD::stringsDiffer(nullptr, nullptr), 0);
}

TEST(TextEscape, ACommentEndInsideAValueIsBroken) {
  // A backslash is put between '*' and '/', on top of the usual escapes. A backslash already in
  // the value is doubled, so \/ is written \\/ and does not come back as a bare slash.
  struct Case {
    const char* value;
    const char* written;
  } cases[] = {
      {"a */ b", "a *\\/ b"}, {"**/", "**\\/"}, {"*/*/", "*\\/*\\/"},
      {"* /", "* /"},         {"\\/", "\\\\/"}, {"it's\n", "it\\'s\\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AM_STD::escapeCommentString(c.value), c.written) << c.value;
    EXPECT_EQ(std::string(AM_STD::escapeCommentString(c.value)).find("*/"), std::string::npos)
        << c.value;
    // The one value with a line break returns with CR LF, so it needs its own expected text.
    EXPECT_EQ(AM_STD::unescapeToString(AM_STD::escapeCommentString(c.value)),
              std::string(c.value) == "it's\n" ? "it's\r\n" : c.value);
  }
}

}  // namespace
}  // namespace text_utils_test_cpp
