#pragma once
// SetupLine: the tokenizer of setup lines, the lines of the GUI description text and of the
// preference files: a keyword followed by name='value' attributes, e.g.
//
//   V_PROPERTY name='Preference' id='3' value='AllViews:Graphics Gamma:normal'
//
// A line is cut into tokens at blanks, tabs and "=" (a run of them ends one token), single
// quotes group a value (blanks, tabs and "=" inside become blanks, the quotes are dropped), and
// "//" and "/*...*/" comments are removed (inside quotes too). Attributes are then read by
// their row of the keyword table (kSetupKeywords), which also says how to read the value:
//
//   SetupLine line;
//   std::int32_t position = 0, count = 0;
//   line.tokenize(position, text, length);
//   const char* value = line.getAttribute(SetupLine::kVPropertyValue, count);
//   line.getAttribute(SetupLine::kControlBounds, count);   // numbers in line.floats()
//
// Limits: 1023 characters of token text, 32 tokens and 16 numbers per attribute; what does not
// fit is dropped, never written past the buffers.
//
// Thread: a line record belongs to one reader; the keyword table is constant: [any].
#include <cstdint>

// How an attribute's value is read.
enum SetupValueType : std::int32_t {
  kSetupInt = 0,    // "%d" list
  kSetupUInt = 1,   // "%u" list
  kSetupFloat = 2,  // "%f" list
  kSetupText = 3,   // the text itself
  kSetupHex = 4,    // "%x" list
};

struct SetupKeyword {
  const char* name;  // at most 35 characters
  SetupValueType type;
};

inline constexpr std::int32_t kSetupKeywordCount = 46;
extern const SetupKeyword kSetupKeywords[kSetupKeywordCount];

class SetupLine {
 public:
  static constexpr std::int32_t kTokenTextSize = 1024;
  static constexpr std::int32_t kMaxTokens = 32;
  static constexpr std::int32_t kMaxNumbers = 16;
  static constexpr std::int32_t kNumberScratchSize = 128;

  // Rows of the keyword table, by the line keyword whose reader looks them up.
  enum Row : std::int32_t {
    kControlType = 0,
    kControlName = 1,
    kControlBounds = 2,
    kControlInset = 3,
    kControlParent = 4,
    kControlLayerMask = 5,
    kControlPrototype = 6,
    kGraphicName = 7,
    kGraphicPath = 8,
    kGraphicType = 9,
    kGraphicFilename = 10,
    kPropertyControl = 11,
    kPropertyName = 12,
    kPropertyId = 13,
    kPropertyValue = 14,
    kGrPropertyGraphic = 15,
    kVPropertyName = 16,  // shared by GR_PROPERTY and V_PROPERTY
    kVPropertyId = 17,
    kVPropertyValue = 18,
    kColourName = 22,
    kColourRgba = 23,
    kColourLocation = 24,
    kColElementName = 25,
    kColElementParent = 26,
    kColElementRgba = 27,
    kColElementLocation = 28,
    kListenerControl = 29,
    kListenerPort = 30,
    kListenerListenTo = 31,
    kListenerExtPort = 32,
    kParameterControl = 33,
    kParameterPort = 34,
    kParameterModule = 35,
    kParameterParameter = 36,
    kParameterValueString = 37,
    kIncludeFilename = 38,
    kAlternativeFilename = 39,
    kAlternativeName = 40,
    kThemeName = 41,
    kDefaultType = 42,
    kDefaultProperty = 43,
    kDefaultId = 44,
    kDefaultValue = 45,
  };

  SetupLine() { reset(); }
  SetupLine(const SetupLine&) = default;
  SetupLine& operator=(const SetupLine&) = default;

  // Clears the token text, the separator count, the value arrays and the token starts.
  void reset();

  // Reads one line of text from position (advanced past what was consumed: the line and the
  // line feed, carriage return or NUL that ended it). Stops at end at the latest; a null text
  // reads nothing.
  void tokenize(std::int32_t& position, const char* text, std::int32_t end);

  // The value text of the attribute named by a row of the keyword table, or null when the line
  // has no such attribute followed by a value token (or the row is out of the table). Number
  // types are also read into the value arrays: count is the number of numbers then, 1 for a
  // text attribute and 0 when the attribute is missing.
  const char* getAttribute(std::int32_t row, std::int32_t& count);

  // The tokens: 0 .. tokenCount() - 1.
  std::int32_t tokenCount() const { return mSeparatorCount + 1; }
  const char* token(std::int32_t index) const;
  std::int32_t separatorCount() const { return mSeparatorCount; }

  const float* floats() const { return mFloats; }
  const std::int32_t* ints() const { return mInts; }  // "%d" and "%u" lists
  const std::uint32_t* hexValues() const { return mHex; }

 private:
  char mTokenText[kTokenTextSize];
  char mNumberScratch[kNumberScratchSize];
  float mFloats[kMaxNumbers];
  std::int32_t mInts[kMaxNumbers];
  std::uint32_t mHex[kMaxNumbers];
  std::int32_t mSeparatorCount;
  // Offsets into mTokenText (offsets rather than pointers keep a copied line valid).
  std::int32_t mTokenStarts[kMaxTokens];
};

// Tokenises every line of a text of length bytes in turn and hands it to the reader, which
// answers whether the line was one of its keywords; returns how many were.
template <class Reader>
std::int32_t readSetupLines(const char* text, std::int32_t length, Reader&& reader) {
  if (!text || length <= 0) return 0;
  SetupLine line;
  std::int32_t position = 0, read = 0;
  while (position < length) {
    line.reset();
    line.tokenize(position, text, length);
    if (reader(line)) ++read;
  }
  return read;
}
