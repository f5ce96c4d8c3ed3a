// C printf formatting into a string of any length.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "AM_FormatToStdString.h"
#include "LogCapture.h"

namespace format_to_std_string_test_cpp {
namespace {

TEST(FormatToStdString, FormatsAnyLengthWithTheCLibrarysConversions) {
  EXPECT_EQ(formatToStdString("plain"), "plain");
  // An empty format on purpose: GCC warns of a zero-length literal, clang of any non-literal.
  const std::string empty;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
  EXPECT_EQ(formatToStdString(empty.c_str()), "");
#pragma GCC diagnostic pop
  EXPECT_EQ(formatToStdString("%05.1f|%-4d|%x|%zu", 3.14159, 7, 255u, std::size_t(12)),
            "003.1|7   |ff|12");
  // Far beyond the first guess (twice the format's length and 50): grown to the exact length.
  const std::string long_text(100000, 'q');
  const std::string result = formatToStdString("<%s>", long_text.c_str());
  EXPECT_EQ(result.size(), long_text.size() + 2);
  EXPECT_EQ(result, "<" + long_text + ">");
  // Exactly at the first guess's edge (2 * 2 + 50 = 54 bytes with the terminator).
  EXPECT_EQ(formatToStdString("%s", std::string(53, 'a').c_str()), std::string(53, 'a'));
  EXPECT_EQ(formatToStdString("%s", std::string(54, 'a').c_str()), std::string(54, 'a'));
}

TEST(FormatToStdString, AFormatTheLibraryRefusesGivesAnEmptyTextAndALogLine) {
  // A wide character that the C locale cannot write is an encoding error (-1) on every try.
  trx_test::LogCapture log;
  EXPECT_EQ(formatToStdString("%lc", wint_t(0x20AC)), "");
  EXPECT_TRUE(log.contains("could not be formatted"));
}

}  // namespace
}  // namespace format_to_std_string_test_cpp
