/*
 * Splits a line of setup text into zero-terminated tokens packed in one buffer, then finds
 * attributes among them by keyword. tokenize moves the caller's position past what it read, so
 * repeated calls walk through a text. getAttribute takes a row of the keyword table, answers the
 * token after the matching one and, for number types, also parses it into the member arrays. The
 * answered pointers lead into the token buffer, so they hold only until the next tokenize or
 * reset.
 */
#include "SetupLine.h"

#include <cstring>

#include "AM_Format.h"

// getAttribute is called with an index into this table, so the order is fixed; a name may recur
// because each kind of line has its own rows.
const SetupKeyword kSetupKeywords[kSetupKeywordCount] = {
    {"type", kSetupText},         // 0 CONTROL
    {"name", kSetupText},         // 1
    {"bounds", kSetupFloat},      // 2
    {"inset", kSetupFloat},       // 3
    {"parent", kSetupText},       // 4
    {"layerMask", kSetupHex},     // 5
    {"prototype", kSetupText},    // 6
    {"name", kSetupText},         // 7 GRAPHIC
    {"path", kSetupInt},          // 8
    {"type", kSetupText},         // 9
    {"filename", kSetupText},     // 10
    {"control", kSetupText},      // 11 PROPERTY
    {"name", kSetupText},         // 12
    {"id", kSetupInt},            // 13
    {"value", kSetupText},        // 14
    {"graphic", kSetupText},      // 15 GR_PROPERTY
    {"name", kSetupText},         // 16 GR_PROPERTY, V_PROPERTY
    {"id", kSetupInt},            // 17
    {"value", kSetupText},        // 18
    {"name", kSetupText},         // 19 (no reader)
    {"id", kSetupInt},            // 20
    {"value", kSetupText},        // 21
    {"name", kSetupText},         // 22 COLOUR
    {"rgba", kSetupHex},          // 23
    {"location", kSetupFloat},    // 24
    {"name", kSetupText},         // 25 COL_ELEMENT
    {"parent", kSetupText},       // 26
    {"rgba", kSetupHex},          // 27
    {"location", kSetupFloat},    // 28
    {"control", kSetupText},      // 29 LISTENER
    {"port", kSetupText},         // 30
    {"listento", kSetupText},     // 31
    {"extport", kSetupText},      // 32
    {"control", kSetupText},      // 33 PARAMETER
    {"port", kSetupText},         // 34
    {"module", kSetupText},       // 35
    {"parameter", kSetupText},    // 36
    {"valuestring", kSetupText},  // 37
    {"filename", kSetupText},     // 38 INCLUDE
    {"filename", kSetupText},     // 39 ALTERNATIVE
    {"name", kSetupText},         // 40
    {"name", kSetupText},         // 41 THEME
    {"type", kSetupText},         // 42 DEFAULT
    {"property", kSetupText},     // 43
    {"id", kSetupInt},            // 44
    {"value", kSetupText},        // 45
};

void SetupLine::reset() {
  mTokenText[0] = 0;
  mNumberScratch[0] = 0;
  mSeparatorCount = 0;
  std::memset(mFloats, 0, sizeof mFloats);
  std::memset(mInts, 0, sizeof mInts);
  std::memset(mHex, 0, sizeof mHex);
  std::memset(mTokenStarts, 0, sizeof mTokenStarts);
}

// One separator makes two tokens, so index mSeparatorCount is still valid. That last token is
// empty when the line ends in a separator.
const char* SetupLine::token(std::int32_t index) const {
  if (index < 0 || index > mSeparatorCount) return nullptr;
  return mTokenText + mTokenStarts[index];
}

// The line name='My Knob' id=3 gives the tokens name, My Knob, id and 3, starting at 0, 5, 13 and
// 16, with mSeparatorCount 3.
void SetupLine::tokenize(std::int32_t& position, const char* text, std::int32_t end) {
  mTokenStarts[0] = 0;
  mTokenText[0] = 0;
  mSeparatorCount = 0;
  if (!text) return;

  std::int32_t stored = 0;  // characters (and token ends) in mTokenText
  bool anyStored = false;   // a token character was met on this line
  bool quoted = false;
  bool afterSeparator = false;
  bool tableFull = false;  // every token start is used: the rest of the line is dropped

  auto store = [&](char c) {
    anyStored = true;
    // The last byte stays free for the terminator written after the loop; characters that do not
    // fit are dropped while scanning goes on.
    if (!tableFull && stored < kTokenTextSize - 1) mTokenText[stored++] = c;
  };
  auto endToken = [&] {
    // Makes a run such as " = " count as one separator.
    afterSeparator = true;
    if (tableFull) return;
    if (stored < kTokenTextSize - 1) mTokenText[stored++] = 0;
    if (mSeparatorCount + 1 < kMaxTokens) {
      ++mSeparatorCount;
      // Once the buffer is full, further tokens start at its final terminator and read as empty.
      mTokenStarts[mSeparatorCount] = stored;
    } else {
      tableFull = true;
    }
  };
  auto endsLine = [](char c) { return c == 0 || c == '\n' || c == '\r'; };

  while (position < end) {
    const char c = text[position];
    if (endsLine(c)) {
      // One character ends a line, so "\r\n" yields an extra empty line on the next call.
      ++position;
      break;
    }
    if (c == ' ' || c == '\t' || c == '=') {
      // Separators before the first stored character make no token.
      if (anyStored) {
        if (quoted) {
          // Inside quotes a tab or '=' is stored as a space too, which lets getAttribute split
          // number lists at spaces alone.
          store(' ');
          afterSeparator = false;
        } else if (!afterSeparator) {
          endToken();
        }
      }
      ++position;
      continue;
    }
    if (c == '\'') {
      quoted = !quoted;
      ++position;
      continue;
    }
    const bool nextInLine = position + 1 < end;
    if (c == '/' && nextInLine && text[position + 1] == '/') {
      position += 2;
      while (position < end && !endsLine(text[position])) ++position;
      if (position < end) ++position;  // the line end that closes the comment
      break;
    }
    if (c == '/' && nextInLine && text[position + 1] == '*') {
      // The character after "/*" is skipped too, so "/*/" does not close itself.
      position += 2;
      if (position < end && text[position] != 0) ++position;
      while (position < end && text[position] != 0 &&
             !(text[position] == '*' && position + 1 < end && text[position + 1] == '/'))
        ++position;
      // A '*' here means the loop found the closing pair; an unclosed comment runs to end or to a
      // zero.
      if (position < end && text[position] == '*') position += 2;
      continue;
    }
    store(c);
    afterSeparator = false;
    ++position;
  }
  mTokenText[stored] = 0;
}

const char* SetupLine::getAttribute(std::int32_t row, std::int32_t& count) {
  count = 0;
  if (row < 0 || row >= kSetupKeywordCount) return nullptr;
  const SetupKeyword& keyword = kSetupKeywords[row];
  // Stopping before the last token guarantees that token(i + 1) exists. The first match wins.
  for (std::int32_t i = 0; i < mSeparatorCount; ++i) {
    if (std::strcmp(token(i), keyword.name) != 0) continue;
    const char* value = token(i + 1);
    count = 1;
    if (keyword.type == kSetupText) return value;

    // Parts are cut in place below, so the work is done on a copy and the answered value stays
    // whole. strncpy adds no terminator when the value fills the buffer.
    std::strncpy(mNumberScratch, value, kNumberScratchSize - 1);
    mNumberScratch[kNumberScratchSize - 1] = 0;
    std::int32_t numbers = 0;
    char* part = mNumberScratch;
    // With bounds='10 20' this fills mFloats[0] and mFloats[1] and count becomes 2, kMaxNumbers
    // permitting.
    while (*part && numbers < kMaxNumbers) {
      while (*part == ' ') ++part;
      if (!*part) break;
      char* partEnd = part;
      while (*partEnd && *partEnd != ' ') ++partEnd;
      // Put back after parsing; a zero left here would end the outer loop after the first part.
      const char saved = *partEnd;
      *partEnd = 0;
      switch (keyword.type) {
        case kSetupInt:
          AM_STD::sscanfArgs(part, "%d", &mInts[numbers]);
          break;
        case kSetupUInt:
          AM_STD::sscanfArgs(part, "%u", &mInts[numbers]);
          break;
        case kSetupFloat:
          AM_STD::sscanfArgs(part, "%f", &mFloats[numbers]);
          break;
        case kSetupHex:
          AM_STD::sscanfArgs(part, "%x", &mHex[numbers]);
          break;
        case kSetupText:
          break;
      }
      // The conversion's result is not checked, so each part counts. Entries past count keep their
      // earlier contents.
      ++numbers;
      *partEnd = saved;
      part = partEnd;
    }
    // An empty value gives count 0 with a non-null pointer, while a missing attribute gives 0 and
    // null.
    count = numbers;
    return value;
  }
  return nullptr;
}
