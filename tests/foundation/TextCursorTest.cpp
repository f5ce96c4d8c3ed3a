/*
 * Tests a cursor that hands out a NUL-terminated text line by line, either raw or with comments
 * and leading blanks removed. readLine returns the line's length plus one, so 0 is left to mean
 * the end of the text and an empty line gives 1. The helper loops on that value and also returns
 * the cursor's line counter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_TextCursor.h"

namespace text_cursor_test_cpp {
namespace {

namespace {

struct Read {
  std::vector<std::string> lines;
  std::int32_t lineCounter = 0;
};

// Reads every line of the text (kept on the heap so that reading past its end is caught).
Read readAll(const std::string& text, bool skipComments, std::int32_t maxLength = 255) {
  std::vector<char> owned(text.begin(), text.end());
  owned.push_back('\0');
  TextCursor cursor(owned.data(), skipComments);
  Read result;
  // The length limit leaves out the terminator, so the buffer needs one more character.
  std::vector<char> line(std::size_t(maxLength) + 1);
  for (;;) {
    const std::int32_t n = cursor.readLine(line.data(), maxLength);
    if (n == 0) break;
    EXPECT_EQ(std::size_t(n - 1), std::string(line.data()).size());
    result.lines.emplace_back(line.data());
  }
  result.lineCounter = cursor.lineCounter();
  return result;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(TextCursor, ReadsLinesWithoutCommentHandling) {
  // CR and LF each end a line on their own, so "a\r\n" gives "a" and then an empty line. A break
  // at the very end opens no further line: "\n\n" is two lines, not three.
  struct Case {
    const char* name;
    std::string text;
    Lines expected;
  } cases[] = {
      {"CR LF gives an extra empty line", "a\r\nb\r\n", {"a", "", "b", ""}},
      {"LF only", "one\ntwo", {"one", "two"}},
      {"lone CR ends a line", "x\ry", {"x", "y"}},
      {"blanks and comments are kept", "  v // c\n/* d */", {"  v // c", "/* d */"}},
      {"empty lines", "\n\n", {"", ""}},
      {"empty text", "", {}},
  };
  for (const auto& c : cases) {
    const Read r = readAll(c.text, false);
    EXPECT_EQ(r.lines, c.expected) << c.name;
    EXPECT_EQ(r.lineCounter, std::int32_t(c.expected.size())) << c.name;
  }
}

TEST(TextCursor, OverlongLineIsCutNotSplit) {
  // With a limit of 3 the rest, "def", is skipped up to the line break instead of coming back as a
  // line of its own.
  const Read r = readAll("abcdef\nxy", false, 3);
  EXPECT_EQ(r.lines, (Lines{"abc", "xy"}));
}

TEST(TextCursor, SkipsCommentsAndLeadingBlanks) {
  // The counter adds line breaks inside block comments to the lines returned. The comment over
  // three lines holds 2 breaks and 3 lines come back, hence 5. A block comment ends the current
  // line, and the text behind it is returned as the next one.
  struct Case {
    const char* name;
    std::string text;
    Lines expected;
    std::int32_t lineCounter;
  } cases[] = {
      {"line comment keeps the blank before it", "  \tvalue // note\nnext", {"value ", "next"}, 2},
      {"block comment over three lines", "a /* one\ntwo\nthree */b\nc", {"a ", "b", "c"}, 5},
      {"text after the comment starts the next line", "x/* c */y\n", {"x", "y"}, 2},
      {"slash star star slash does not close itself", "x/**/y\nz*/w", {"x", "w"}, 3},
      {"markers count inside quotes", "url=\"http://host\"\n", {"url=\"http:"}, 1},
      {"unclosed block comment runs to the end", "a/* never\nclosed", {"a"}, 2},
      {"block comment at the very end", "ab/*", {"ab"}, 1},
      {"comment-only line reads as empty", "// all\nv", {"", "v"}, 2},
      {"blank-only tail is the end", "v\n   ", {"v"}, 1},
  };
  for (const auto& c : cases) {
    const Read r = readAll(c.text, true);
    EXPECT_EQ(r.lines, c.expected) << c.name;
    EXPECT_EQ(r.lineCounter, c.lineCounter) << c.name;
  }
}

TEST(TextCursor, NullTextIsEmpty) {
  TextCursor cursor(nullptr, true);
  char line[8] = "keep";
  EXPECT_EQ(cursor.readLine(line, 7), 0);
  // At the end of the text the buffer stays untouched, so callers must test the result before they
  // use the line.
  EXPECT_STREQ(line, "keep");
  EXPECT_EQ(cursor.position(), 0);
}

}  // namespace
}  // namespace text_cursor_test_cpp
