#pragma once
// AM_String: a small owned UTF-16 text, for the wide texts of the installer exports and the
// engine; the debug log prints it with "%S". Also the conversions that every crossing between
// the program's 8-bit texts (UTF-8 wherever they reach a file name) and wide texts or
// file-system paths goes through.
//
//   AM_String name(u"Pad");
//   name.appendWide(u" 2", 2);
//   AM_STD::debugPrintf("%S", &name);
//
// The text lives on the C runtime heap (malloc/realloc/free) and is freed by the destructor.
// A string may have no text at all: text() is then null. Failed allocations are not reported;
// the string ends with no text.
//
// Thread: an AM_String is not shared between threads. The conversion functions are [any].
// Units: counts are UTF-16 code units.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

class AM_String {
 public:
  AM_String() = default;
  // Copies the text. A null text is a programming error: "parameter error" assertion (throws).
  explicit AM_String(const char16_t* text);
  AM_String(const AM_String& other);
  AM_String& operator=(const AM_String& other);
  AM_String(AM_String&& other) noexcept;
  AM_String& operator=(AM_String&& other) noexcept;
  virtual ~AM_String();

  // "AM_String:" followed by the text in the ANSI code page (Windows-1252 here; composed first,
  // what the page cannot show becomes "?"), at most 31 bytes of it. The answer lives in a
  // buffer of the calling thread that the thread's next call overwrites.
  virtual const char* debugName() const;

  // The text, or null when the string has none.
  const char16_t* text() const { return mText; }

  // Appends at most count characters of text, stopping at its NUL. A null text is the
  // "parameter error" assertion (throws). The text may point into this string's own text.
  void appendWide(const char16_t* text, std::size_t count);

  // Replaces the text by the conversion of a NUL-terminated text in the ANSI code page. A null
  // text is the "parameter error" assertion (throws) and leaves the string as it was.
  void setAnsiText(const char* text);

 private:
  void reset();

  char16_t* mText = nullptr;
};

namespace AM_STD {

// A text that cannot be converted: a null pointer, or bytes that are not valid UTF-8 (UTF-16)
// where a valid text is required.
class TextConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// [any] UTF-8 to UTF-16, leniently: a malformed sequence (a bad first byte with the
// continuation bytes that follow it, an overlong or cut-short sequence, an encoded surrogate)
// is dropped; code points from 0x10000 up become surrogate pairs. The pointer form throws
// TextConversionError for null; nothing else fails.
std::u16string utf8ToWide(std::string_view utf8);
std::u16string utf8ToWide(const char* utf8);

// [any] UTF-16 to UTF-8, strictly: an unpaired surrogate (or a null pointer) throws
// TextConversionError.
std::string wideToUtf8(std::u16string_view wide);
std::string wideToUtf8(const char16_t* wide);

// [any] The path named by a UTF-8 text. Throws TextConversionError for a null pointer or a text
// that is not valid UTF-8, so that the file and folder routines catch it like any other
// file-system failure.
std::filesystem::path utf8ToPath(std::string_view utf8);
std::filesystem::path utf8ToPath(const char* utf8);

// [any] The UTF-8 text of a path. Throws TextConversionError when the path's bytes are not
// valid UTF-8 (Linux allows such names).
std::string pathToUtf8(const std::filesystem::path& path);

// [any] Opens the file named by a UTF-8 text with a C runtime mode such as "rb". Answers null
// when the file cannot be opened, when either text is null, or when either is not valid UTF-8
// (logged). The caller closes the stream with fclose.
std::FILE* openFileUtf8(const char* name, const char* mode);

}  // namespace AM_STD
