#pragma once
// TextCursor: reads a NUL-terminated text line by line, for the readers of preference, tuning,
// published-table and MIDI-assign files.
//
//   TextCursor cursor(text, /*skipComments=*/false);
//   char line[256];
//   while (cursor.readLine(line, 255) > 0) { ... }
//
// A line ends at a line feed, a carriage return or the end of the text; only that one
// character is consumed, so "\r\n" gives a line and then an empty line. With comment skipping,
// each line loses its leading blanks and tabs, and "//" and "/*...*/" comments are removed
// (also inside quotes). The cursor does not own the text; the text must outlive it.
//
// Thread: a cursor belongs to the one reader that uses it. Units: positions and lengths in
// bytes.
#include <cstdint>

class TextCursor {
 public:
  // A null text reads as an empty one.
  explicit TextCursor(const char* text, bool skipComments = false);

  // Reads the next line into target (room: maxLength + 1 bytes; the NUL is always written when
  // a line is read). Characters beyond maxLength are consumed but not stored, so an overlong
  // line is cut, not split. Returns 0 at the end of the text (target untouched), otherwise the
  // number of characters stored plus one.
  std::int32_t readLine(char* target, std::int32_t maxLength);

  // Index of the next character to read.
  std::int32_t position() const { return mPosition; }
  // Lines read so far plus the line feeds inside skipped block comments.
  std::int32_t lineCounter() const { return mLineCounter; }
  bool skipsComments() const { return mSkipComments; }

 private:
  const char* mText;
  std::int32_t mPosition = 0;
  std::int32_t mLineCounter = 0;
  bool mSkipComments;
};
