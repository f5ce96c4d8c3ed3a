/*
 * Covers a UTF-16 string class and the conversions between UTF-8, wide text and file paths. The
 * string tells no text (a null pointer) from empty text, owns its buffer and reports null
 * arguments by logging and throwing. The conversions are lenient in one direction only: reading
 * UTF-8 drops malformed bytes, while writing UTF-8 and making paths throw TextConversionError. The
 * file opener wraps the path conversion and returns null where that would throw.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "AM_Format.h"
#include "AM_String.h"
#include "LogCapture.h"
#include "TempHome.h"

namespace string_test_cpp {
namespace {

namespace fs = std::filesystem;
using AM_STD::TextConversionError;

namespace {
std::u16string textOf(const AM_String& s) { return s.text() ? s.text() : u"<none>"; }
}  // namespace

TEST(AMString, ConstructAppendAndCopy) {
  AM_String none;
  EXPECT_EQ(none.text(), nullptr);

  AM_String s(u"Pad");
  s.appendWide(u" two", 100);  // stops at the argument's NUL
  EXPECT_EQ(textOf(s), u"Pad two");
  s.appendWide(u"xyz", 2);
  EXPECT_EQ(textOf(s), u"Pad twoxy");
  s.appendWide(u"", 5);
  s.appendWide(u"q", 0);
  EXPECT_EQ(textOf(s), u"Pad twoxy");

  // The length counts UTF-16 units, not characters: this one emoji is a surrogate pair and needs
  // 2.
  none.appendWide(u"\U0001F600", 2);
  EXPECT_EQ(textOf(none), u"\U0001F600");

  // Appending a part of its own text survives the reallocation moving it.
  AM_String self(u"abcdefgh");
  // The source points into the buffer being grown. Appending never changes the units at index 4 to
  // 7, so every turn adds "efgh", and six turns give 8 + 24 = 32 units.
  for (int i = 0; i < 6; ++i) self.appendWide(self.text() + 4, 4);
  EXPECT_EQ(textOf(self).substr(0, 16), u"abcdefghefghefgh");
  EXPECT_EQ(textOf(self).size(), 8u + 6u * 4u);

  AM_String copy(s);
  AM_String assigned;
  assigned = s;
  // Changing the source after copying proves that the copy and the assigned string each hold their
  // own text.
  s.appendWide(u"!", 1);
  EXPECT_EQ(textOf(copy), u"Pad twoxy");
  EXPECT_EQ(textOf(assigned), u"Pad twoxy");
  AM_String moved(std::move(copy));
  EXPECT_EQ(textOf(moved), u"Pad twoxy");
  assigned = AM_String();
  EXPECT_EQ(assigned.text(), nullptr);
}

TEST(AMString, NullArgumentsAreAssertions) {
  trx_test::LogCapture log;
  // The assertion throws a plain const char*, so a handler for std::exception would not catch it.
  EXPECT_THROW(AM_String(static_cast<const char16_t*>(nullptr)), const char*);
  AM_String s(u"keep");
  EXPECT_THROW(s.appendWide(nullptr, 3), const char*);
  EXPECT_THROW(s.setAnsiText(nullptr), const char*);
  EXPECT_EQ(textOf(s), u"keep");
  EXPECT_TRUE(log.contains("Assert failed at ")) << log.text();
  EXPECT_TRUE(log.contains("\"parameter error\"")) << log.text();
}

TEST(AMString, AnsiTextAndDebugName) {
  AM_String s;
  s.setAnsiText("first");
  s.setAnsiText("caf\xE9 \x80");
  // The bytes are read as Windows-1252, where 0xE9 is é and 0x80 is the euro sign, and the second
  // call replaces the first text. %S takes a pointer to the string object and writes the same
  // bytes back.
  EXPECT_EQ(textOf(s), u"caf\u00e9 \u20ac");
  EXPECT_EQ(AM_STD::format("[%S]", &s), "[caf\xE9 \x80]");

  // The debug name is the prefix plus at most 31 characters, so the 40 digits are cut after the
  // fourth 0. A letter followed by a combining mark is composed first, which lets u + U+0308
  // become the single byte 0xFC; a character without a Windows-1252 byte becomes '?'.
  struct Case {
    const char16_t* text;  // null: no text
    std::string expected;
  } cases[] = {
      {u"ABCDEFGHIJKLMNOPQRST", "AM_String:ABCDEFGHIJKLMNOPQRST"},
      {u"", "AM_String:"},
      {nullptr, "AM_String:"},
      {u"0123456789012345678901234567890123456789", "AM_String:0123456789012345678901234567890"},
      {u"Mu\u0308ller \u4e2d", "AM_String:M\xFCller ?"},
  };
  for (const auto& c : cases) {
    const AM_String str = c.text ? AM_String(c.text) : AM_String();
    EXPECT_EQ(std::string(str.debugName()), c.expected);
  }
}

TEST(AMString, DebugNameBelongsToTheCallingThread) {
  const AM_String mine(u"mine");
  const AM_String theirs(u"theirs");
  const char* myName = mine.debugName();
  std::string theirName;
  std::thread other([&] { theirName = theirs.debugName(); });
  other.join();
  EXPECT_EQ(theirName, "AM_String:theirs");
  // The pointer was taken before the other thread asked for its name, so a buffer shared between
  // threads would now read "theirs".
  EXPECT_STREQ(myName, "AM_String:mine");
}

TEST(Utf8Conversions, Utf8ToWideDropsMalformedSequences) {
  // Only the malformed bytes vanish; the valid character after them is kept. The literal after the
  // lone lead byte is split because "\xC3b" would be read as one longer hex escape. The embedded
  // NUL needs explicit lengths, or both strings would end at "a".
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"ASCII", "Pad", u"Pad"},
      {"two-byte letter", "M\xC3\xBCller", u"M\u00fcller"},
      {"astral plane becomes a surrogate pair", "\xF0\x9F\x98\x80!", u"\xD83D\xDE00!"},
      {"lone lead byte, next character kept",
       "a\xC3"
       "b",
       u"ab"},
      {"stray continuation bytes", "\x80\xBFx", u"x"},
      {"overlong form", "\xE0\x80\xAFy", u"y"},
      {"encoded surrogate", "\xED\xA0\x80z", u"z"},
      {"cut short at the end", "q\xF0\x9F\x98", u"q"},
      {"bytes that never start a sequence", "\xFF\xFEw", u"w"},
      {"above U+10FFFF", "\xF4\x90\x80\x80v", u"v"},
      {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(AM_STD::utf8ToWide(c.utf8), c.expected) << c.name;
  EXPECT_THROW(AM_STD::utf8ToWide(static_cast<const char*>(nullptr)), TextConversionError);
}

TEST(Utf8Conversions, WideToUtf8IsStrict) {
  EXPECT_EQ(AM_STD::wideToUtf8(u"M\u00fcller \U0001F600"), "M\xC3\xBCller \xF0\x9F\x98\x80");
  EXPECT_EQ(AM_STD::utf8ToWide(AM_STD::wideToUtf8(u"\u20ac\U0010FFFF")), u"\u20ac\U0010FFFF");
  for (std::u16string bad :
       {std::u16string(1, char16_t(0xD800)), std::u16string(u"a") + char16_t(0xDC00),
        std::u16string(1, char16_t(0xD83D)) + u"x"})
    EXPECT_THROW(AM_STD::wideToUtf8(bad), TextConversionError);
  EXPECT_THROW(AM_STD::wideToUtf8(static_cast<const char16_t*>(nullptr)), TextConversionError);
}

TEST(Utf8Conversions, PathsAndTheUtf8FileOpener) {
  trx_test::LogCapture log;
  trx_test::TempHome folder;
  const std::string name = "M\xC3\xBCller.ttf";
  const std::string full = AM_STD::pathToUtf8(folder.root()) + "/" + name;

  const fs::path path = AM_STD::utf8ToPath(full);
  { std::ofstream(path, std::ios::binary) << "font"; }
  ASSERT_TRUE(fs::exists(path));
  // Reading the name back from the folder checks what the file system stored, not just the path
  // built above. Only the first entry is looked at, so the new file has to be that entry.
  const fs::path listed = fs::directory_iterator(folder.root())->path();
  EXPECT_EQ(listed.filename().u16string(), u"M\u00fcller.ttf");
  EXPECT_EQ(AM_STD::pathToUtf8(listed), full);

  std::FILE* file = AM_STD::openFileUtf8(full.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char bytes[8] = {};
  // Eight bytes are requested and four exist; the zeros left in the array end the text for the
  // comparison below.
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 4u);
  std::fclose(file);
  EXPECT_STREQ(bytes, "font");

  // Not UTF-8, or no text at all: an error callers can catch, never a crash.
  EXPECT_THROW(AM_STD::utf8ToPath("bad\xFF.ttf"), TextConversionError);
  EXPECT_THROW(AM_STD::utf8ToPath(static_cast<const char*>(nullptr)), std::exception);
  EXPECT_THROW(AM_STD::pathToUtf8(fs::path("bad\xC3.ttf")), TextConversionError);

  // Unlike utf8ToPath, the opener turns a bad name into a log line and a null result, so its
  // callers check the pointer and need no handler.
  EXPECT_EQ(AM_STD::openFileUtf8("bad\xFF.ttf", "rb"), nullptr);
  EXPECT_TRUE(log.contains("not valid UTF-8")) << log.text();
  EXPECT_EQ(AM_STD::openFileUtf8((full + ".missing").c_str(), "rb"), nullptr);
  EXPECT_EQ(AM_STD::openFileUtf8(nullptr, "rb"), nullptr);
  EXPECT_EQ(AM_STD::openFileUtf8(full.c_str(), nullptr), nullptr);
}

}  // namespace
}  // namespace string_test_cpp
