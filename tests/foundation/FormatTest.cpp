/*
 * Checks the text formatting and scanning functions of AM_STD and pins down where they differ from
 * the C library. The Formatter tests compare the resulting text, and for a bounded buffer also the
 * returned count. The Scanner tests compare the number of fields counted with what arrived in the
 * targets. Some targets start from a marker such as -7, which tells an untouched one from one set
 * to 0. Where a message is expected, a LogCapture is set up before the call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "AM_Format.h"
#include "LogCapture.h"

namespace format_test_cpp {
namespace {

using AM_STD::format;

TEST(Formatter, IntegerSpecifiers) {
  EXPECT_EQ(format("%d", std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(format("%u", 4294967295u), "4294967295");
  EXPECT_EQ(format("%x", 0), "0");
  EXPECT_EQ(format("%X", 3054), "BEE");
  EXPECT_EQ(format("%x", 0xdeadbeefu), "deadbeef");
  EXPECT_EQ(format("%c%c", 'o', 'k'), "ok");
  // The shift binds tighter than the or, so the argument is 0xFFFFFFFF00000005.
  EXPECT_EQ(format("%d", -1LL << 32 | 5), "5");  // integers are read as their low 32 bits
}

TEST(Formatter, IntegerSpecifiersAgreeWithTheCLibrary) {
  std::mt19937 rng(1234);
  char ours[64], theirs[64];
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t bits = rng();
    const auto v = static_cast<std::int32_t>(bits);
    for (const char* spec : {"%d", "%u", "%x", "%X"}) {
      // The signed value goes to the unsigned specifiers too, so negative draws check that the bit
      // pattern is shown: -1 must give 4294967295 and ffffffff.
      AM_STD::sprintf(ours, spec, v);
      std::snprintf(theirs, sizeof theirs, spec, v);
      ASSERT_STREQ(ours, theirs) << spec << " of " << v;
    }
  }
}

// 0.125 and 0.375 are exact in binary and so are real ties: 12.5 hundredths goes to the even 12,
// 37.5 to the even 38. With %.0f the fraction is dropped: 150.7 gives 150, where rounding would
// give 151. Without a digit, as in %f and %.f, two decimals are written.
TEST(Formatter, FixedPointRoundsHalfToEvenAndTruncatesWithoutDecimals) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  } cases[] = {
      {"%.2f", 0.125, "0.12"},
      {"%.2f", 0.375, "0.38"},
      {"%.2f", 9.999, "10.00"},
      {"%.0f", 2.5, "2"},
      {"%.0f", 0.0, "0"},
      {"%.0f", 150.7, "150"},
      {"%.0f", -2.7, "-2"},
      {"%f", 0.5, "0.50"},
      {"%f", -1.25, "-1.25"},
      {"%.3f", 1.0005, "1.000"},
      {"%.1f", 99.96, "100.0"},
      {"%.2f", -0.001, "-0.00"},
      {"%.f", 1.5, "1.50"},
      {"%.10f", 0.1234567891, "0.1234567891"},
      {"%.2f", 3e9, "3000000000.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format(c.format, c.value), c.expected) << c.format << " " << c.value;
}

TEST(Formatter, TextsNotesAndPercent) {
  EXPECT_EQ(format("a %s b", nullptr), "a NULL b");
  EXPECT_EQ(format("a %s b", static_cast<const char*>(nullptr)), "a NULL b");
  EXPECT_EQ(format("%%d"), "%d");
  EXPECT_EQ(format("%q"), "q");
  EXPECT_EQ(format("%v"), "v");
  EXPECT_EQ(format("end%"), "end");
  // The octave is the note number divided by 12 and the remainder picks the name: 69 is 5 * 12 +
  // 9, hence A5.
  EXPECT_EQ(format("%m %M %m", 60, 69, 0), "C5 A5 C0");
  // Below zero the octave rounds down: -1 is -1 * 12 + 11, the B of octave -1.
  EXPECT_EQ(format("%m", -1), "B-1");
  const std::string s = "str";
  EXPECT_EQ(format("<%s>", s), "<str>");
  const char16_t wide[] = u"Gr\u00fc\u00dfe \u4e2d";
  // The expected literal is split because a hex escape takes in all hex digits after it, so the e
  // would become part of \xdf. The last character has no single-byte form here and turns into a
  // question mark.
  EXPECT_EQ(format("%S", static_cast<const char16_t*>(wide)),
            "Gr\xfc\xdf"
            "e ?");
}

TEST(Formatter, InvalidDecimalFormWritesTheFollowingText) {
  trx_test::LogCapture log;
  EXPECT_EQ(format("%.3d"), "d");
  EXPECT_EQ(log.text(), "format mismatch error\n");
}

TEST(Formatter, BoundedTargetIsCutAndTerminated) {
  char small[6];
  // The count is what was stored without the terminator, not the 12 characters of the full text
  // that snprintf would report.
  EXPECT_EQ(AM_STD::sprintf(small, "%s-%d", "abcdef", 12345), 5);
  EXPECT_STREQ(small, "abcde");
  char one[1] = {'x'};
  EXPECT_EQ(AM_STD::sprintf(one, "%d", 7), 0);
  EXPECT_EQ(one[0], '\0');
  // A char array read by "%s" never runs past its own size, terminated or not.
  char unterminated[3] = {'a', 'b', 'c'};
  // The reference keeps the size 3 in its type; a plain pointer would lose it.
  const char(&constRef)[3] = unterminated;
  EXPECT_EQ(format("[%s]", constRef), "[abc]");
}

TEST(Formatter, MissingOrWrongArgumentsThrowTheirTexts) {
  char buf[32];
  auto thrown = [&](auto&&... call) -> std::string {
    try {
      AM_STD::sprintf(buf, call...);
    } catch (const char* text) {
      EXPECT_EQ(buf[std::strlen(buf)], '\0');
      return text;
    }
    // Reached when nothing was thrown; the empty text then fails the comparisons below, which all
    // expect an error text.
    return "";
  };
  EXPECT_EQ(thrown("%d"), "Error in getNextInt");
  EXPECT_EQ(thrown("%s"), "Error in getNextPtr");
  EXPECT_EQ(thrown("%f"), "Error in getNextDouble");
  // %d uses up the 1, so %s meets an int and fails just as if no argument were left.
  EXPECT_EQ(thrown("%d %s", 1, 2), "Error in getNextPtr");
}

TEST(Formatter, NullTargetOrFormatIsLoggedAndGivesZero) {
  trx_test::LogCapture log;
  EXPECT_EQ(AM_STD::sprintf(static_cast<char*>(nullptr), 10, "%d", 1), 0);
  char buf[8];
  EXPECT_EQ(AM_STD::sprintf(buf, nullptr), 0);
  EXPECT_TRUE(log.contains("AM_STD::sprintv target NULL"));
  EXPECT_TRUE(log.contains("AM_STD::sprintv format NULL"));
}

TEST(Scanner, NumbersTextsAndLiterals) {
  std::int32_t a = -7, b = -7;
  EXPECT_EQ(AM_STD::sscanfArgs("  12 34", "%d %d", &a, &b), 2);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);

  a = -7;
  EXPECT_EQ(AM_STD::sscanfArgs("abc", "%d", &a), 1);  // counted, nothing stored
  EXPECT_EQ(a, -7);
  // A lone sign is taken as a number without digits and stores 0, unlike the letters above, which
  // store nothing.
  EXPECT_EQ(AM_STD::sscanfArgs("-", "%d", &a), 1);
  EXPECT_EQ(a, 0);

  float f = 0;
  EXPECT_EQ(AM_STD::sscanfArgs("1,5", "%f", &f), 1);
  EXPECT_FLOAT_EQ(f, 1.5f);
  EXPECT_EQ(AM_STD::sscanfArgs("-0.25x", "%f", &f), 1);
  EXPECT_FLOAT_EQ(f, -0.25f);
  EXPECT_EQ(AM_STD::sscanfArgs("1e5", "%f", &f), 1);  // no exponent
  EXPECT_FLOAT_EQ(f, 1.0f);

  char theme[32];
  // The character after %s in the format, here the closing quote, ends the text field.
  EXPECT_EQ(AM_STD::sscanfArgs("THEME name='dark'", "THEME name='%s'", theme), 1);
  EXPECT_STREQ(theme, "dark");

  std::int32_t n = 0;
  EXPECT_EQ(AM_STD::sscanfArgs("note 5", "note %d", &n), 1);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(AM_STD::sscanfArgs("X_12", "X_%d", &n), 1);  // literals are skipped by length
  EXPECT_EQ(n, 12);

  std::uint32_t h = 0;
  EXPECT_EQ(AM_STD::sscanfArgs("bEeF", "%X", &h), 1);
  EXPECT_EQ(h, 0xBEEFu);
  EXPECT_EQ(AM_STD::sscanfArgs("", "%d", &n), 0);
}

TEST(Scanner, NullTargetsAreSkippedAndPageLinesRead) {
  std::int32_t page = 0, a = 0, b = 0, c = 0, d = 0;
  char name[16];
  EXPECT_EQ(AM_STD::sscanfArgs("Page3:Filters, 1, 2, 3, 4", "Page%d:%s, %d, %d, %d, %d", &page,
                               name, &a, &b, &c, &d),
            6);
  EXPECT_EQ(page, 3);
  EXPECT_STREQ(name, "Filters");
  EXPECT_EQ(d, 4);
  // The field of a null target is still read past, so b gets the 2, but it is not counted.
  EXPECT_EQ(AM_STD::sscanfArgs("1 2", "%d %d", nullptr, &b), 1);
  EXPECT_EQ(b, 2);
}

TEST(Scanner, TextTargetsStopAtTheirSize) {
  char small[4];
  std::int32_t after = 0;
  EXPECT_EQ(AM_STD::sscanfArgs("abcdefgh:42", "%s:%d", small, &after), 2);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(after, 42);  // the field is consumed whole, so the rest stays in step

  char buffer[8];
  // The size includes the terminator, so 2 leaves room for one character.
  EXPECT_EQ(AM_STD::sscanfArgs("xyz", "%s", AM_STD::ScanText{buffer, 2}), 1);
  EXPECT_STREQ(buffer, "x");

  trx_test::LogCapture log;
  char* unsized = buffer;
  buffer[0] = 'q';
  // A bare char pointer carries no size, so nothing is stored, yet the field counts.
  EXPECT_EQ(AM_STD::sscanfArgs("hello", "%s", unsized), 1);
  EXPECT_EQ(buffer[0], 'q');
  EXPECT_TRUE(log.contains("needs a target with a size"));
}

TEST(Scanner, HugeNumbersSaturate) {
  std::int32_t i = 0;
  // Twenty nines exceed even 64 bits, so the limit must hold while digits are being gathered, not
  // just at the final conversion.
  AM_STD::sscanfArgs("99999999999999999999", "%d", &i);
  EXPECT_EQ(i, std::numeric_limits<std::int32_t>::max());
  AM_STD::sscanfArgs("-99999999999999999999", "%d", &i);
  EXPECT_EQ(i, std::numeric_limits<std::int32_t>::min());
  float f = 0;
  AM_STD::sscanfArgs(std::string(400, '9').c_str(), "%f", &f);
  EXPECT_TRUE(std::isinf(f));
}

TEST(Scanner, PercentSIsRefusedAndSkipsItsField) {
  trx_test::LogCapture log;
  std::int32_t v = 0;
  char unused[8] = "same";
  // The field of %S is read up to the colon but not counted; the 1 stands for %d alone.
  EXPECT_EQ(AM_STD::sscanfArgs("skip:7", "%S:%d", unused, &v), 1);
  EXPECT_EQ(v, 7);
  EXPECT_STREQ(unused, "same");
  EXPECT_TRUE(log.contains("percent-S not supported in SScanf!"));
}

}  // namespace
}  // namespace format_test_cpp
