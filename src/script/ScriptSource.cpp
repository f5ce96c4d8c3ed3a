/*
 * Steps through script text by byte position, keeping no cursor: the skipping and reading
 * functions take a position and return the one behind what they consumed. Line breaks are counted
 * in the caller's own counter, so each must pass through lineBreak exactly once.
 */
#include "ScriptSource.h"

#include "AM_DebugLog.h"
#include "ScriptError.h"

using namespace ScriptChars;

ScriptSource::ScriptSource(std::string_view text, std::int32_t& line) : mText(text), mLine(line) {
  // Positions are 32-bit; no real preset text comes near this.
  if (mText.size() > (std::size_t(1) << 30)) mText = mText.substr(0, std::size_t(1) << 30);
}

std::int32_t ScriptSource::lineBreak(std::int32_t p) {
  const char c = at(p);
  const char n = at(p + 1);
  // CR LF at 4 and 5 gives 6 and one line; LF LF at 4 gives 5, leaving the second LF to be counted
  // on its own.
  p += ((c == '\r' && n == '\n') || (c == '\n' && n == '\r')) ? 2 : 1;
  if (mCountLines) ++mLine;
  return p;
}

std::int32_t ScriptSource::skipSpace(std::int32_t p) {
  while (isBlank(at(p)) || isLineEnd(at(p))) p = isBlank(at(p)) ? p + 1 : lineBreak(p);
  return p;
}

std::int32_t ScriptSource::skipComment(std::int32_t p) {
  // Saved first, because breaks inside a block comment advance mLine while the log names the
  // starting line.
  const std::int32_t line = mLine;
  std::int32_t q = p + 2;
  if (at(p + 1) == '/') {
    while (!atEnd(q) && !isLineEnd(at(q))) ++q;
  } else {
    while (!atEnd(q)) {
      if (at(q) == '*' && at(q + 1) == '/') {
        q += 2;
        break;
      }
      q = isLineEnd(at(q)) ? lineBreak(q) : q + 1;
    }
  }
  AM_STD::debugPrintf("Commented out %d chars in line %d!\n", q - p, line);
  return q;
}

std::int32_t ScriptSource::readName(std::int32_t p) const {
  while (isNameChar(at(p))) ++p;
  return p;
}

std::int32_t ScriptSource::callParen(std::int32_t q) const {
  if (at(q) == '(') return q;
  if (isBlank(at(q)) && at(q + 1) == '(') return q + 1;
  return -1;
}

std::int32_t ScriptSource::openCondition(std::int32_t p) const {
  std::int32_t q;
  if (at(p) == '(')
    q = p + 1;
  else if (isBlank(at(p)) && at(p + 1) == '(')
    q = p + 2;
  else
    return ScriptError::kBadConditionParen;
  // Only an adjacent second parenthesis is refused: "((a" fails, "( (a" passes.
  if (at(q) == '(') return ScriptError::kBadConditionParen;
  return q;
}

std::string_view ScriptSource::borrow(std::string_view other) {
  const std::string_view saved = mText;
  mText = other;
  mCountLines = false;
  return saved;
}

void ScriptSource::restore(std::string_view saved) {
  mText = saved;
  // Counting always comes back on here, so borrowed texts cannot be nested.
  mCountLines = true;
}
