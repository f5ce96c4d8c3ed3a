/*
 * Reads the meta text of a preset in one pass over its bytes and reports what it finds to a
 * delegate. A key and its colon pick the state, and the state decides which bytes have a meaning
 * in the value; the closing quote, or the end of a number, leads back to the next key. Tokens are
 * held as positions until a comma, colon or quote ends them. The delegate receives views into the
 * caller's text, so one that keeps them has to copy, as MetaDelegate does.
 */
#include "AM_Parser.h"

#include <climits>
#include <cstddef>

#include "PresetMetaData.h"

namespace AM_Parser {

namespace {

enum class State { Key, FreeText, CategoryList, Number, ValueList };

State stateForKey(std::string_view key) {
  if (key == "Author" || key == "Description" || key == "Usage" || key == "Bank")
    return State::FreeText;
  if (key == "Categories") return State::CategoryList;
  if (key == "Favourites") return State::Number;
  // Other names are taken as tag groups with a comma-separated list, so new groups need no change
  // here.
  return State::ValueList;
}

bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || isLineBreak(c); }

constexpr std::size_t kUnset = std::size_t(-1);

class Parser {
 public:
  Parser(std::string_view text, Delegate& delegate) : mText(text), mDelegate(delegate) {}

  bool run() {
    std::size_t i = 0;
    bool header = false;
    if (mText.size() >= 7 && mText.substr(0, 7) == "/*@meta") {
      mEncoding = kEncodingWindows1252;
      header = true;
    } else if (mText.size() >= 7 && mText.substr(0, 7) == "/*@Meta") {
      mEncoding = kEncodingUtf8;
      header = true;
    }
    if (header) i = 7;
    if (mDelegate.requiresMetaHeader() && !header) return false;

    for (; i < mText.size(); ++i) {
      const char c = mText[i];
      if (mLineComment) {
        if (c == '\n') mLineComment = false;
        continue;
      }
      // Tested before the value states, so this pair ends the comment even inside a quoted text,
      // and a writer has to break it up. Without a header it makes the text invalid, though values
      // may have been reported by then.
      if (c == '*' && i + 1 < mText.size() && mText[i + 1] == '/') {
        if (!header) return false;
        break;
      }
      if (mState == State::Number) {
        // The result is the byte after the digits, and the loop's own increment steps over it.
        i = readNumber(i);
        continue;
      }
      if (c == ':' && mState == State::Key) {
        endKey();
        continue;
      }
      if (c == ':' && mState == State::CategoryList) {
        endCategory();
        continue;
      }
      if (c == ',' && (mState == State::CategoryList || mState == State::ValueList)) {
        // An item without a letter or digit, as between two commas, is skipped.
        if (mFirst != kUnset) {
          reportValue();
          clearToken();
          // Here each value names its own category, so the next one must not inherit this one.
          if (mDelegate.valuesAreCategories()) mCategory = {};
        }
        continue;
      }
      if (c == '\\' && mState == State::FreeText) {
        // After two backslashes the second is itself escaped and sets no mark, so a quote behind
        // them still ends the text.
        if (mLastEscape + 1 != std::ptrdiff_t(i)) mLastEscape = std::ptrdiff_t(i);
        continue;
      }
      // A quote counts only next to a line break or at the end of the text, so the apostrophe in
      // "Don't" stays part of the value.
      if (c == '\'' && mState != State::Key && mLastEscape + 1 != std::ptrdiff_t(i) &&
          atLineBoundary(i)) {
        quote(i);
        continue;
      }
      if (c == '/' && mState != State::FreeText) {
        if (mSlash == kUnset) {
          mSlash = i;
        } else if (mSlash + 1 == i) {
          // The second of two adjacent slashes starts a line comment, which runs to the next line
          // feed; a carriage return does not end it.
          mLineComment = true;
          mSlash = kUnset;
        }
        continue;
      }
      if (isLetterOrDigit(c)) {
        if (mFirst == kUnset) mFirst = i;
        mLast = i;
      }
    }
    mDelegate.finish();
    return true;
  }

 private:
  bool atLineBoundary(std::size_t i) const {
    return (i > 0 && isLineBreak(mText[i - 1])) || i + 1 == mText.size() ||
           isLineBreak(mText[i + 1]);
  }

  // The number after "Favourites": white space skipped, then decimal digits (none gives 0). The
  // byte after the digits is consumed with them; returns the position of that byte.
  std::size_t readNumber(std::size_t i) {
    while (i < mText.size() && isWhiteSpace(mText[i])) ++i;
    int count = 0;
    for (; i < mText.size() && mText[i] >= '0' && mText[i] <= '9'; ++i) {
      const int digit = mText[i] - '0';
      // Stops at INT_MAX instead of overflowing. With a 32-bit int, 214748364 followed by 7 still
      // fits, while 8 gives INT_MAX.
      count = count > (INT_MAX - digit) / 10 ? INT_MAX : count * 10 + digit;
    }
    mDelegate.setFavouriteCount(count);
    clearToken();
    mKey = {};
    mState = State::Key;
    return i;
  }

  void endKey() {
    if (mFirst == kUnset) return;
    mKey = tokenText();
    if (mKey == "CategoriesHidden") {
      mDelegate.setDisplaysGroups(false);
      // The first ten characters are "Categories", so both spellings take the same path from here
      // on.
      mKey = mKey.substr(0, 10);
    }
    mDelegate.beginKey(mKey);
    clearToken();
    mCategory = {};
    mState = stateForKey(mKey);
  }

  void endCategory() {
    if (mFirst == kUnset) return;
    const std::string_view category = tokenText();
    // In "Bass:Sub, Bass:Deep" the category is reported once, for the first item.
    if (category != mCategory) {
      mCategory = category;
      mDelegate.setCategory(mKey, mCategory, alternative());
    }
    clearToken();
  }

  void quote(std::size_t i) {
    if (!mInQuotes) {
      mInQuotes = true;
      // Set right behind the quote, so leading blanks and punctuation are kept. For an empty text
      // mLast ends up one before mFirst, which gives length 0, and the empty value is still
      // reported.
      if (mState == State::FreeText) mFirst = i + 1;
      return;
    }
    if (mState == State::FreeText) mLast = i - 1;  // i > mFirst - 1: the opening quote was first
    if (mFirst != kUnset) reportValue();
    mInQuotes = false;
    clearToken();
    mState = State::Key;
  }

  void reportValue() {
    const std::string_view value = tokenText();
    const std::optional<std::string_view> alt = alternative();
    if (mState == State::CategoryList && mCategory.empty() && mDelegate.valuesAreCategories()) {
      mCategory = value;
      mDelegate.setCategory(mKey, mCategory, alt);
    }
    mDelegate.addValue(mKey, mCategory, value, alt, mEncoding);
  }

  // The token: its first to last significant byte, or, with a slash, the part before the slash
  // (free text: exactly the text between the quotes, which may be empty).
  std::string_view tokenText() const {
    if (mFirst == kUnset || mLast + 1 < mFirst) return {};
    if (mSlash == kUnset || mState == State::FreeText)
      return mText.substr(mFirst, mLast + 1 - mFirst);
    if (mSlash < mFirst) return {};
    std::string_view name = mText.substr(mFirst, mSlash - mFirst);
    // "Bass / Low" names "Bass": blanks before the slash are no part of the name.
    while (!name.empty() && isWhiteSpace(name.back())) name.remove_suffix(1);
    return name;
  }

  // The text after the slash up to the last significant byte, without the blanks that follow
  // the slash; absent when the token held no slash.
  std::optional<std::string_view> alternative() const {
    if (mSlash == kUnset || mState == State::FreeText) return std::nullopt;
    std::size_t from = mSlash + 1;
    while (from <= mLast && from < mText.size() && isWhiteSpace(mText[from])) ++from;
    // A slash with nothing after it, as in "Bass/", gives an empty text, not an absent one.
    if (mFirst == kUnset || mLast == kUnset || mLast < from) return std::string_view();
    return mText.substr(from, mLast + 1 - from);
  }

  void clearToken() {
    mFirst = kUnset;
    mLast = kUnset;
    mSlash = kUnset;
  }

  std::string_view mText;
  Delegate& mDelegate;
  int mEncoding = kEncodingNone;
  State mState = State::Key;
  std::size_t mFirst = kUnset;
  std::size_t mLast = kUnset;
  std::size_t mSlash = kUnset;
  std::string_view mKey;
  std::string_view mCategory;
  bool mInQuotes = false;
  // -2 because the tests add 1: starting at -1 would make position 0 look escaped.
  std::ptrdiff_t mLastEscape = -2;
  bool mLineComment = false;
};

}  // namespace

bool parseMetaComment(std::string_view text, Delegate& delegate) {
  return Parser(text, delegate).run();
}

void MetaDelegate::addValue(std::string_view key, std::string_view, std::string_view value,
                            std::optional<std::string_view>, int) {
  // Other keys are ignored, and when a key occurs twice the later value replaces the earlier one.
  if (key == "Author")
    mMeta->author.assign(value);
  else if (key == "Usage")
    mMeta->usage.assign(value);
  else if (key == "Description")
    mMeta->description.assign(value);
  else if (key == "Bank")
    mMeta->bank.assign(value);
}

}  // namespace AM_Parser
