#pragma once
// ScriptSource: the character level of a script section for the compiler: bounded access to the
// text (a position outside reads as NUL, and the first NUL ends the text where the compiler
// reaches it, so that nothing scans a section's text ahead of the compiler), line counting (CR, LF,
// and the pairs CR LF and LF CR as one line break), comments, names, and the furthest position
// read.
//
// The compiler can read another text for a while (the increment of a for loop, compiled after
// the loop's body) with line counting off; the text is restored afterwards.
//
// Units: positions are byte indices into the current text. Thread: used by one ScriptCompiler on
// the thread that reads the preset text.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ScriptChars {
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
inline bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }
inline bool isKeyword(std::string_view w) {
  return w == "return" || w == "else" || w == "if" || w == "for" || w == "break";
}
inline bool isTypeWord(std::string_view w) {
  return w == "float" || w == "int" || w == "const" || w == "string";
}
// A character as the log shows it (the end of the text as a blank).
inline char shown(char c) { return c ? c : ' '; }

// Names have 1 to 31 characters.
inline constexpr std::int32_t kMaxNameLength = 31;

// A name as a NUL-terminated text, for the log and for lookups.
struct NameText {
  char text[kMaxNameLength + 1] = {};
  explicit NameText(std::string_view name) {
    const std::size_t n = name.size() < sizeof text ? name.size() : sizeof text - 1;
    std::memcpy(text, name.data(), n);
  }
};
}  // namespace ScriptChars

class ScriptSource {
 public:
  // `line` is the line counter the compiler's code writer stamps into its instructions.
  ScriptSource(std::string_view text, std::int32_t& line);

  char at(std::int32_t p) const {
    return p >= 0 && std::size_t(p) < mText.size() ? mText[std::size_t(p)] : '\0';
  }
  std::int32_t size() const { return std::int32_t(mText.size()); }
  // Whether p lies at or beyond the end of the text: its size, or a NUL.
  bool atEnd(std::int32_t p) const { return p >= size() || at(p) == '\0'; }
  std::string_view slice(std::int32_t from, std::int32_t to) const {
    return mText.substr(std::size_t(from), std::size_t(to - from));
  }
  const char* data() const { return mText.data(); }

  // Behind the line break at p, counting the line.
  std::int32_t lineBreak(std::int32_t p);
  // Behind the blanks and line breaks at p.
  std::int32_t skipSpace(std::int32_t p);
  // Behind the "//" or "/*" comment at p; logs "Commented out %d chars in line %d!".
  std::int32_t skipComment(std::int32_t p);
  // Behind the name at p.
  std::int32_t readName(std::int32_t p) const;
  // The "(" of a call behind a name ending at q (directly or after one blank), or -1.
  std::int32_t callParen(std::int32_t q) const;
  // Behind the "(" of an if or for condition at p (directly or after one blank); -56 when it is
  // missing or directly followed by a second "(".
  std::int32_t openCondition(std::int32_t p) const;

  // The furthest position of the section text read so far.
  void reached(std::int32_t p) {
    if (mCountLines && p > mReached) mReached = p;
  }
  std::int32_t furthest() const { return mReached; }

  // Reads `other` instead, without counting lines, until restore().
  std::string_view borrow(std::string_view other);
  void restore(std::string_view saved);

  std::int32_t line() const { return mLine; }

 private:
  std::string_view mText;
  std::int32_t& mLine;
  bool mCountLines = true;
  std::int32_t mReached = 0;
};
