#include "AM_TextCursor.h"

namespace {
bool endsLine(char c) { return c == '\n' || c == '\r'; }
}  // namespace

TextCursor::TextCursor(const char* text, bool skipComments)
    : mText(text ? text : ""), mSkipComments(skipComments) {}

std::int32_t TextCursor::readLine(char* target, std::int32_t maxLength) {
  const char* p = mText + mPosition;
  if (mSkipComments) {
    while (*p == ' ' || *p == '\t') ++p;
  }
  if (*p == '\0') {
    mPosition = std::int32_t(p - mText);
    return 0;
  }

  std::int32_t stored = 0;
  bool endedByComment = false;
  while (*p != '\0' && !endsLine(*p)) {
    if (mSkipComments && p[0] == '/' && p[1] == '/') {
      while (*p != '\0' && !endsLine(*p)) ++p;
      break;
    }
    if (mSkipComments && p[0] == '/' && p[1] == '*') {
      // The character after "/*" is skipped too, so "/**/" does not close itself. Never step
      // over the terminator, though: "/*" at the very end must not read past the text.
      p += 2;
      if (*p != '\0') {
        if (*p == '\n') ++mLineCounter;
        ++p;
      }
      while (*p != '\0' && !(p[0] == '*' && p[1] == '/')) {
        if (*p == '\n') ++mLineCounter;
        ++p;
      }
      if (*p != '\0') p += 2;
      endedByComment = true;
      break;
    }
    if (stored < maxLength) target[stored++] = *p;
    ++p;
  }

  ++mLineCounter;
  if (!endedByComment && endsLine(*p)) ++p;
  mPosition = std::int32_t(p - mText);
  target[stored] = '\0';
  return stored + 1;
}
