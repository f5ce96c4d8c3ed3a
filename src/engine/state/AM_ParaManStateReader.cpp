// The parameter manager: the preset/state text reader (setState) and the meta-block lookup.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_BinaryText.h"
#include "AM_ChunkRecords.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_MemoryRecord.h"
#include "AM_PackedSections.h"
#include "AM_ParaMan.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_TextUtils.h"
#include "ParamKeyWords.h"
#include "PresetAdapter.h"
#include "ScriptMachine.h"

using Core = AM_CoreParameterTable;
namespace PA = AM_ParameterAccess;

namespace {

constexpr std::size_t kMaxLine = 251;
constexpr char kGuard[] = "DEADBEEF_HERE";  // 14 bytes with its NUL
constexpr std::int32_t kNoRevision = 1;
constexpr std::int32_t kCurrentRevision = 12001;

// Meta keys in reading order, with the index of the manager's meta buffer and the budget the
// texts of older presets are fitted to (0: kept as they are).
struct MetaKey {
  const char* key;
  std::int32_t buffer;
  std::size_t legacyBudget;
};
constexpr MetaKey kMetaKeys[] = {
    {"Bank:", 6, 128},     {"Author:", 0, 128}, {"Description:", 1, 512}, {"Usage:", 2, 512},
    {"Categories:", 3, 0}, {"Features:", 4, 0}, {"Character:", 5, 0},
};
constexpr std::int32_t kFeaturesKey = 5;

// Source renamings of older and sibling products; each pair works in both directions.
constexpr const char* kSourceRenames[][2] = {
    {"ArpModulator", "ArpMod"},  {"Pressure", "ATouch"}, {"KeyFollow", "KeyFol"},
    {"Voice", "StackVoice"},     {"ADSR1", "Env1"},      {"ADSR2", "Env2"},
    {"ADSR3", "Env3"},           {"ADSR4", "Env4"},      {"BreathCtrl", "Control A"},
    {"Expression", "Control B"}, {"Breath", "CtrlA"},    {"Xpress", "CtrlB"},
};
constexpr std::size_t kEnvelopeRenames = 4;  // of the pairs above, from ADSR1 / Env1 on
constexpr std::size_t kFirstEnvelopeRename = 4;

const char* findText(const char* text, std::size_t length, std::size_t from,
                     std::string_view what) {
  if (from >= length || what.empty()) return nullptr;
  const auto view = std::string_view(text + from, length - from);
  const std::size_t at = view.find(what);
  return at == std::string_view::npos ? nullptr : text + from + at;
}

std::string withoutBlanks(std::string_view name) {
  std::string out;
  for (char c : name)
    if (c != ' ') out += c;
  return out;
}

// The name with each of the pairs swapped where it matches either side, pair by pair in order.
std::string renamed(std::string name, std::span<const char* const[2]> renames) {
  for (const auto& pair : renames) {
    if (name == pair[0])
      name = pair[1];
    else if (name == pair[1])
      name = pair[0];
  }
  return name;
}

// Claims the next entry of a name map of which the text announced `announced` entries, growing
// the map to hold it; -1 once every announced entry is filled.
std::int32_t claimMapEntry(std::int32_t& filled, std::int32_t announced,
                           std::vector<std::int32_t>& map) {
  if (filled >= announced) return -1;
  const std::int32_t entry = filled++;
  if (std::size_t(entry) >= map.size()) map.resize(std::size_t(entry) + 1, 0);
  return entry;
}

// A module name of a module preset fits a module when it is a start of the module's full name,
// or as long as it and equal but for the last character.
bool acceptsName(const char* fullName, const char* name) {
  const std::size_t n = std::strlen(name);
  const std::size_t full = std::strlen(fullName);
  if (n <= full && std::strncmp(fullName, name, n) == 0) return true;
  return n == full && n > 0 && std::strncmp(fullName, name, n - 1) == 0;
}

// Splits "module:name" at the last colon among the first 8 characters.
bool splitAddress(const char* value, std::string& module, std::string& name) {
  const std::size_t limit = std::min<std::size_t>(std::strlen(value), 8);
  for (std::size_t i = limit; i-- > 0;) {
    if (value[i] != ':') continue;
    module.assign(value, i);
    name.assign(value + i + 1);
    return true;
  }
  return false;
}

std::int32_t scanInt(const char* text, std::int32_t fallback) {
  std::int32_t value = fallback;
  AM_STD::sscanfArgs(text, "%d", &value);
  return value;
}

// A value written in exponent form ("1e38", "-2.5E-3"): the framework's scanner reads no
// exponent and would take such a text for its mantissa. Nothing for any other text, which the
// scanner reads as before. Out of the double range the value is an infinity.
std::optional<double> exponentForm(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  double whole = 0.0;
  std::int32_t digits = 0, fractionDigits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) whole = whole * 10.0 + (*p - '0');
  if (*p == '.' || *p == ',') {
    for (++p; *p >= '0' && *p <= '9'; ++p, ++digits, ++fractionDigits)
      whole = whole * 10.0 + (*p - '0');
  }
  if (digits == 0 || (*p != 'e' && *p != 'E')) return std::nullopt;
  ++p;
  const bool negativeExponent = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return std::nullopt;
  std::int32_t exponent = 0;
  for (; *p >= '0' && *p <= '9'; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 100000);
  if (whole == 0.0) return negative ? -0.0 : 0.0;
  const double value =
      whole * std::pow(10.0, double(negativeExponent ? -exponent : exponent) - fractionDigits);
  return negative ? -value : value;
}

// An integer value line: its number truncated toward zero, held to the int32 range (the
// parameter's own range is applied when it is set).
std::int32_t readInt(const char* text) {
  if (const std::optional<double> v = exponentForm(text))
    return std::int32_t(std::clamp(std::trunc(*v), double(INT32_MIN), double(INT32_MAX)));
  return scanInt(text, 0);
}

// A continuous value line, an infinity for a value beyond the float range.
float readFloat(const char* text) {
  if (const std::optional<double> v = exponentForm(text)) {
    if (std::fabs(*v) > double(std::numeric_limits<float>::max()))
      return *v < 0 ? -std::numeric_limits<float>::infinity()
                    : std::numeric_limits<float>::infinity();
    return float(*v);
  }
  float value = 0.f;
  AM_STD::sscanfArgs(text, "%f", &value);
  return value;
}

}  // namespace

std::int32_t findMetaValue(const char* key, const char* text, std::size_t length,
                           std::int32_t& outOffset) {
  outOffset = 0;
  if (!key || !text) return 0;
  length = ::strnlen(text, length);
  const char* meta = findText(text, length, 0, "@Meta");
  if (!meta) meta = findText(text, length, 0, "@meta");
  if (!meta) return 0;
  const char* at = findText(text, length, std::size_t(meta - text) + 5, key);
  if (!at) return 0;
  std::size_t p = std::size_t(at - text) + std::strlen(key);
  while (p < length && static_cast<std::uint8_t>(text[p]) <= 0x20) ++p;
  if (p >= length || text[p] != '\'') return 0;
  const std::size_t start = p + 1;
  for (std::size_t q = start; q < length; ++q) {
    if (text[q] == '\\') {
      ++q;  // the escaped character never ends the value
      continue;
    }
    if (text[q] == '\'') {
      outOffset = std::int32_t(start);
      return std::int32_t(q - start);
    }
  }
  return 0;
}

// One call of setState: the text, the reader's position and everything the directives set.
class AM_ParaMan::StateReader {
 public:
  StateReader(AM_ParaMan& manager, const char* text, std::size_t length, std::int32_t mode,
              std::int32_t level)
      : pm(manager),
        mEngine(manager.mEngine),
        mText(text),
        mLength(length),
        mMode(mode),
        mLevel(level),
        mOuter(manager.mActiveReader) {
    // A state read inside another (from a script) works on the records' marks as they are.
    if (mOuter) mOuter->settleMarks();
    pm.mActiveReader = this;
  }
  ~StateReader() { pm.mActiveReader = mOuter; }
  StateReader(const StateReader&) = delete;
  StateReader& operator=(const StateReader&) = delete;

  void run();

 private:
  char at(std::size_t p) const { return p < mLength ? mText[p] : '\0'; }
  std::int32_t selectedModule() const { return PA::loadInt(&pm.mCore.selectedModule); }
  AM_AudioObject* module(std::int32_t id) const {
    return pm.mEngine ? pm.mEngine->getModuleById(id) : nullptr;
  }
  const char* moduleName(std::int32_t id) const {
    const AM_ModuleDescription* d = mEngine ? mEngine->getModuleInfo(id) : nullptr;
    return d ? d->idText : "";
  }
  void chooseAdapter(const char* product, bool withDefaults);
  void setValue(std::int32_t index, float value, bool always);

  void readMetaBlock();
  void preScanProduct();
  void findBinarySection();
  void readLines();
  std::size_t skipBlockComment(std::size_t p);
  std::size_t handScriptSection(std::size_t p);
  void endLine();
  // Stores a character of the line; false when the line was full (the character is lost).
  bool storeChar(char c);
  void handleLine(const char* name, const char* value);
  void handleDirective(const char* name, const char* value);
  void handleModuleLine(const char* value);
  AM_AudioObject* moduleInsideSelected(AM_AudioObject* selected, const char* name);
  void handleSourceName(const char* value);
  void handleValueName(const char* value);
  void handleParameter(const char* name, const char* value);
  bool handleSwitch(const char* name, const char* value);
  // "Every parameter gets k_written" (or loses it) is kept here instead of in the records until
  // the marks are needed, so that a text switching "#defaults" on every line costs no more than
  // any other: the last such switch, and per parameter the switch after which a line (or a
  // script) named it.
  void markAll(bool written);
  void settleMarks();
  void finish();

 public:
  // A parameter the text names loses its k_written mark.
  void mention(std::int32_t index);

 private:
  void applyDefaults();

  AM_ParaMan& pm;
  AM_AudioMan* mEngine;
  const char* mText;
  std::size_t mLength;
  std::int32_t mMode;
  std::int32_t mLevel;
  std::uint32_t mSkipMask = k_internal | k_transient;
  float mRate = 44100.f;

  std::size_t mProperStart = 0;
  std::size_t mProperLength = 0;  // up to the first NUL
  bool mMetaFound[7] = {};

  char mLine[kMaxLine + 1] = {};
  std::size_t mLineLength = 0;
  std::int32_t mEquals = -1;
  bool mInQuotes = false;
  std::int32_t mLineNumber = 1;
  // The script machine of this text, made at its first "<?" section; its variables are reported
  // and released when the reader ends.
  std::unique_ptr<ScriptMachine> mScript;
  bool mDone = false;

  AM_AudioObject* mCurrent = nullptr;
  std::int32_t mCurrentId = -1;
  // Module presets: how many modules inside the selected one each shortened name has taken.
  std::vector<std::pair<std::string, std::int32_t>> mShortNameUses;
  std::int32_t mLastFound = -1;
  std::int32_t mSourceCount = 0;  // "#nm"
  std::vector<std::int32_t> mSourceMap;
  std::int32_t mSourcesFilled = 0;
  std::vector<std::string> mSourcesWithoutBlanks;
  std::int32_t mValueCount = 0;  // "#nv"
  std::vector<std::int32_t> mValueMap;
  std::int32_t mValuesFilled = 0;
  std::int32_t mDefaultsMode = 0;  // 1 unmentioned parameters go to defaults, 2 they stay
  PresetAdapter* mAdapter = nullptr;
  bool mConvertNames = false;
  std::int32_t mVersion = 0;
  std::int32_t mRevision = kNoRevision;

  std::uint8_t* mBlock = nullptr;
  std::size_t mBlockLength = 0;
  std::optional<AM_ChunkRecords::Walker> mChunks;  // over the block
  std::int32_t mGuardedSize = -1;                  // the declared size of a decoded section

  enum class Marks { None, Set, Cleared } mMarks = Marks::None;
  std::int32_t mMarkRound = 0;
  std::vector<std::int32_t> mMentioned;  // per parameter: the round it was last named in
  StateReader* mOuter = nullptr;         // the reader this one runs inside of, if any
};

void AM_ParaMan::StateReader::chooseAdapter(const char* product, bool withDefaults) {
  AM_STD::debugPrintf("seeking for a PresetAdapter for '%s'", product);
  PresetAdapter* adapter = mEngine ? mEngine->findPresetAdapter(product) : nullptr;
  if (!adapter) return;
  mAdapter = adapter;
  AM_STD::debugPrintf("FOUND IT");
  adapter->begin();
  if (withDefaults && !adapter->usesDefaults()) {
    AM_STD::debugPrintf("no defaults");
    mDefaultsMode = 2;
  }
}

void AM_ParaMan::StateReader::setValue(std::int32_t index, float value, bool always) {
  if (!always && pm.getParamValue(index, false) == value) return;
  pm.setParam(index, value, mRate, true);
  if (mEngine) mEngine->notifyHost(1, std::uint32_t(index));
}

// --- meta block, product and binary section -------------------------------------------------

void AM_ParaMan::StateReader::readMetaBlock() {
  enum class Marker { None, Legacy, Current } marker = Marker::None;
  if (mProperLength >= 7 && std::memcmp(mText, "/*@meta", 7) == 0) marker = Marker::Legacy;
  if (mProperLength >= 7 && std::memcmp(mText, "/*@Meta", 7) == 0) marker = Marker::Current;

  std::int32_t offsets[7] = {};
  std::int32_t lengths[7] = {};
  std::size_t blockEnd = 0;
  bool anyKey = false;
  for (int k = 0; k < 7; ++k) {
    lengths[k] = findMetaValue(kMetaKeys[k].key, mText, mProperLength, offsets[k]);
    mMetaFound[k] = offsets[k] > 0;
    if (!mMetaFound[k]) continue;
    anyKey = true;
    blockEnd = std::size_t(offsets[k] + lengths[k]);
  }
  if (anyKey) {
    const char* close = findText(mText, mProperLength, blockEnd, "*/");
    mProperStart = close ? std::size_t(close - mText) + 2 : mProperLength;
  }

  if (selectedModule() > 0) return;
  std::int32_t sizes[kMetaTextCount];
  for (int k = 0; k < 7; ++k) sizes[kMetaKeys[k].buffer] = lengths[k] + 1;
  pm.resizeMetaTexts(sizes);
  for (int k = 0; k < 7; ++k) {
    const std::int32_t b = kMetaKeys[k].buffer;
    char* text = pm.mMetaTexts[b];
    const std::size_t size = std::size_t(pm.mMetaSizes[b]);
    std::memset(text, 0, size);
    if (!mMetaFound[k]) continue;
    const std::size_t n = std::min(std::size_t(lengths[k]), size - 1);
    std::memcpy(text, mText + offsets[k], n);
    text[n] = 0;
    AM_STD::unescapeInPlace(text);
    const std::size_t budget = kMetaKeys[k].legacyBudget;
    if (budget == 0 || marker == Marker::Current) continue;
    if (marker == Marker::Legacy) {
      // Older presets were written in the Windows code page.
      AM_ParaMan::convertToUtf8(text, std::min(budget, size), 2);
    } else if (std::strlen(text) >= budget) {
      text[budget - 1] = 0;
    }
  }
}

void AM_ParaMan::StateReader::preScanProduct() {
  const char* tag = findText(mText, mProperLength, mProperStart, "#AM=");
  if (!tag) return;
  char product[32] = {};
  std::size_t n = 0;
  for (std::size_t p = std::size_t(tag - mText) + 4; p < mProperLength && n < 31; ++p, ++n) {
    const auto c = static_cast<std::uint8_t>(mText[p]);
    if (c < 0x20 || c > 0x7F) break;
    product[n] = char(c);
  }
  const char* own = mEngine ? mEngine->getProcessDescription().productName : "";
  if (std::strcmp(product, own) != 0) chooseAdapter(product, true);
}

void AM_ParaMan::StateReader::findBinarySection() {
  std::vector<std::uint8_t>& buffer = pm.mLevelBuffers[mLevel];
  const AM_PackedSectionScan scan = scanPackedSections(mText, mProperStart, mProperLength);
  // One line for the text, however many of its sections are damaged.
  if (scan.refused > 0) {
    AM_STD::debugPrintf("%s", scan.firstRefusal.c_str());
    if (scan.refused > 1) AM_STD::debugPrintf("%d more packed sections refused", scan.refused - 1);
  }
  if (scan.found) {
    const std::int32_t size = scan.size;
    const std::size_t needed = std::size_t(size) + 4 + sizeof kGuard;
    if (buffer.size() < needed) buffer.resize(needed);
    std::memcpy(buffer.data() + size + 4, kGuard, sizeof kGuard);
    decodeBinaryText(buffer.data(), mText + scan.begin, scan.end - scan.begin, std::size_t(size));
    mBlock = buffer.data();
    mBlockLength = std::size_t(size);
    mGuardedSize = size;
  }
  if (mBlock) return;
  // Raw chunk records appended to a text begin at the first multiple of 4 after its NUL.
  const std::size_t raw = (mProperLength + 1 + 3) & ~std::size_t(3);
  const std::size_t rawLength = (mProperLength < mLength && raw < mLength) ? mLength - raw : 0;
  if (buffer.size() < rawLength + 1) buffer.resize(rawLength + 1);
  if (rawLength > 0) std::memcpy(buffer.data(), mText + raw, rawLength);
  mBlock = buffer.data();
  mBlockLength = rawLength;
}

// --- lines ------------------------------------------------------------------------------

bool AM_ParaMan::StateReader::storeChar(char c) {
  if (mLineLength == kMaxLine) {
    // A full line ends here; the character is lost.
    endLine();
    return false;
  }
  if (c == '=' && mEquals < 0) mEquals = std::int32_t(mLineLength);
  mLine[mLineLength++] = c;
  return true;
}

void AM_ParaMan::StateReader::endLine() {
  mLine[mLineLength] = 0;
  if (mEquals >= 0 && mLine[mEquals + 1] != 0) {
    mLine[mEquals] = 0;
    handleLine(mLine, mLine + mEquals + 1);
  }
  mLineLength = 0;
  mEquals = -1;
  mInQuotes = false;
}

std::size_t AM_ParaMan::StateReader::skipBlockComment(std::size_t p) {
  // p is just past "/*". Block comments hold ASCII text: a byte above 0x7F ends one as well.
  while (p < mLength && mText[p] != 0) {
    const char c = mText[p++];
    if (c == '\n') ++mLineNumber;
    if (static_cast<std::uint8_t>(c) >= 0x80) return p;
    if (c == '*' && at(p) == '/') return p + 1;
  }
  return p;
}

std::size_t AM_ParaMan::StateReader::handScriptSection(std::size_t p) {
  // p is just past "<?". The section is compiled and run at once on this thread by the text's
  // own machine, which answers how far it read (up to and including its "?>").
  AM_STD::debugPrintf("start Compile in line %d\n", mLineNumber);
  pm.mReaderPosition = std::int32_t(p);
  if (!mScript) mScript = std::make_unique<ScriptMachine>(pm.keyWords());
  // The text runs on to its first NUL (mProperLength); the machine reads no further than the
  // section, so many sections cost no more than one long one.
  const std::size_t end = std::max(p, mProperLength);
  const std::int32_t used =
      mScript->compileAndRun(std::string_view(mText + p, end - p), mLineNumber);
  mLineNumber = mScript->line();
  const std::size_t next = p + std::size_t(used > 0 ? used : 0);
  return next < end ? next : end;
}

void AM_ParaMan::StateReader::readLines() {
  std::size_t p = mProperStart;
  while (!mDone && p < mLength) {
    const char c = mText[p++];
    switch (c) {
      case '\0':
        mDone = true;
        endLine();
        break;
      case ' ':
      case '\t':
        if (mInQuotes) storeChar(c);
        break;
      case '\n':
        ++mLineNumber;
        endLine();
        break;
      case '\r':
        endLine();
        break;
      case '$':
        // "$$" not followed by two more "$" is the start of the binary section.
        if (at(p) == '$' && at(p + 1) != '$' && at(p + 2) != '$') {
          mDone = true;
          endLine();
        }
        break;
      case '\'':
        if (storeChar(c)) mInQuotes = !mInQuotes;
        break;
      case '/':
        if (at(p) == '/') {
          while (p < mLength && mText[p] != '\n' && mText[p] != '\r' && mText[p] != 0) ++p;
        } else if (at(p) == '*') {
          p = skipBlockComment(p + 1);
        } else {
          storeChar(c);
        }
        break;
      case '<':
        if (at(p) == '?') p = handScriptSection(p + 1);
        break;
      default:
        storeChar(c);
        break;
    }
    pm.mReaderPosition = std::int32_t(p);
  }
  if (!mDone) endLine();
}

// --- directives -------------------------------------------------------------------------

void AM_ParaMan::StateReader::markAll(bool written) {
  if (mMentioned.empty()) mMentioned.assign(std::size_t(std::max(pm.mCount, 0)), -1);
  ++mMarkRound;
  mMarks = written ? Marks::Set : Marks::Cleared;
}

void AM_ParaMan::StateReader::mention(std::int32_t index) {
  if (index < 0 || index >= pm.mCount) return;
  if (mMarks == Marks::None)
    PA::clearFlags(pm.mRecords[index].flags, k_written);
  else
    mMentioned[std::size_t(index)] = mMarkRound;
}

void AM_ParaMan::StateReader::settleMarks() {
  if (mMarks == Marks::None) return;
  for (std::int32_t i = 0; i < pm.mCount; ++i) {
    if (mMarks == Marks::Set && mMentioned[std::size_t(i)] != mMarkRound)
      PA::setFlags(pm.mRecords[i].flags, k_written);
    else
      PA::clearFlags(pm.mRecords[i].flags, k_written);
  }
  mMarks = Marks::None;
}

void AM_ParaMan::clearWrittenMark(std::int32_t index) {
  if (mActiveReader) {
    mActiveReader->mention(index);
  } else if (index >= 0 && index < mCount) {
    PA::clearFlags(mRecords[index].flags, k_written);
  }
}

void AM_ParaMan::StateReader::handleLine(const char* name, const char* value) {
  if (name[0] == '#') {
    handleDirective(name, value);
    return;
  }
  handleParameter(name, value);
}

void AM_ParaMan::StateReader::handleSourceName(const char* value) {
  const std::int32_t entry = claimMapEntry(mSourcesFilled, mSourceCount, mSourceMap);
  if (entry < 0) return;
  const std::int32_t count = pm.mSourceCount;
  const ModSourceName* names = pm.mSourceNames;
  for (std::int32_t i = 0; i < count; ++i) {
    if (std::strcmp(names[i].text, value) == 0) {
      mSourceMap[std::size_t(entry)] = i;
      return;
    }
  }
  const std::string name = renamed(withoutBlanks(value), kSourceRenames);
  // The engine's names without blanks, made once per text rather than once per line.
  if (mSourcesWithoutBlanks.empty()) {
    for (std::int32_t i = 0; i < count; ++i)
      mSourcesWithoutBlanks.push_back(withoutBlanks(names[i].text));
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (name == names[i].text || name == mSourcesWithoutBlanks[std::size_t(i)]) {
      mSourceMap[std::size_t(entry)] = i;
      return;
    }
  }
  if (std::strcmp(value, "KeyFollow2") == 0) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (std::strcmp(names[i].text, "KeyFollow") == 0) {
        mSourceMap[std::size_t(entry)] = i;
        return;
      }
    }
  }
  AM_STD::debugPrintf("Can't find '%s'", value);
}

void AM_ParaMan::StateReader::handleValueName(const char* value) {
  const std::int32_t entry = claimMapEntry(mValuesFilled, mValueCount, mValueMap);
  if (entry < 0) return;
  const std::int32_t count = pm.mListSourceCount;
  const ModSourceName* names = pm.mListSourceNames;
  // Exactly, then without blanks, then renamed.
  const std::string candidates[] = {
      value, withoutBlanks(value),
      renamed(withoutBlanks(value),
              std::span(kSourceRenames).subspan(kFirstEnvelopeRename, kEnvelopeRenames))};
  for (const std::string& candidate : candidates) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (candidate == names[i].text) {
        mValueMap[std::size_t(entry)] = i;
        return;
      }
    }
  }
}

void AM_ParaMan::StateReader::handleModuleLine(const char* value) {
  mCurrent = nullptr;
  mCurrentId = -1;
  const std::int32_t selected = selectedModule();
  if (selected != 0) {
    AM_AudioObject* chosen = module(selected);
    AM_AudioObject* own = chosen;
    if (!(chosen && acceptsName(chosen->getName(), value))) {
      // Otherwise a module inside the selected one.
      chosen = nullptr;
      const AM_ModuleDescription* d = mEngine ? mEngine->findModuleInfo(value) : nullptr;
      AM_AudioObject* candidate = d ? module(d->moduleId) : nullptr;
      for (AM_Tree* node = candidate; node && !chosen; node = node->parent()) {
        auto* m = dynamic_cast<AM_AudioObject*>(node);
        if (m && m->getModuleId() == selected) chosen = candidate;
      }
      if (!chosen) chosen = moduleInsideSelected(own, value);
    }
    if (!chosen) {
      mDone = true;
      return;
    }
    mCurrent = chosen;
    mCurrentId = chosen->getModuleId();
    return;
  }
  if (mDefaultsMode == 0) {
    markAll(true);
    mDefaultsMode = 1;
  }
  const char* name = value;
  if (std::strcmp(name, "COsc1") == 0) name = "OSC1";
  if (std::strcmp(name, "COsc2") == 0) name = "OSC2";
  if (mAdapter) mConvertNames = mAdapter->mapsModuleNames(name);
  const AM_ModuleDescription* d = mEngine ? mEngine->findModuleInfo(name) : nullptr;
  if (!d) return;
  mCurrent = module(d->moduleId);
  mCurrentId = mCurrent ? d->moduleId : -1;
}

// The writer shortens every module line of a module preset, those of the modules inside the
// selected one too ("FLT1" becomes "FLT"), so such a name finds no module description. The n-th
// line naming a kind takes the n-th module of that kind inside the selected one, in tree order.
AM_AudioObject* AM_ParaMan::StateReader::moduleInsideSelected(AM_AudioObject* selected,
                                                              const char* name) {
  if (!selected || !name || !*name) return nullptr;
  auto uses = std::find_if(mShortNameUses.begin(), mShortNameUses.end(),
                           [&](const auto& entry) { return entry.first == name; });
  if (uses == mShortNameUses.end()) uses = mShortNameUses.insert(uses, {name, 0});
  std::int32_t seen = 0;
  AM_Tree* node = selected->firstChild();
  while (node) {
    auto* m = dynamic_cast<AM_AudioObject*>(node);
    if (m && acceptsName(m->getName(), name) && seen++ == uses->second) {
      ++uses->second;
      return m;
    }
    if (node->firstChild()) {
      node = node->firstChild();
      continue;
    }
    while (node && node != selected && !node->nextSibling()) node = node->parent();
    node = (!node || node == selected) ? nullptr : node->nextSibling();
  }
  return nullptr;
}

void AM_ParaMan::StateReader::handleDirective(const char* name, const char* value) {
  const std::int32_t selected = selectedModule();
  if (std::strcmp(name, "#AM") == 0) {
    AM_STD::debugPrintf("Preset from '%s'", value);
    if (selected > 0) return;
    const char* own = mEngine ? mEngine->getProcessDescription().productName : "";
    if (std::strcmp(value, own) != 0) chooseAdapter(value, false);
  } else if (std::strcmp(name, "#nm") == 0) {
    // The map is filled entry by entry as "#ms" lines come; a count no text fills costs nothing.
    mSourceCount = std::max(scanInt(value, 0), 0);
    mSourceMap.clear();
    mSourcesFilled = 0;
    if (mSourceCount == 13 && !mAdapter && mEngine &&
        std::strcmp(mEngine->getProcessDescription().productName, "SweepwrightVA") == 0) {
      PresetAdapter* adapter = mEngine->findPresetAdapter("Kremavit");
      AM_STD::debugPrintf("importing Kremavit preset into SweepwrightVA\n");
      if (adapter) {
        mAdapter = adapter;
        AM_STD::debugPrintf("FOUND IT");
        adapter->begin();
        if (!adapter->usesDefaults()) {
          AM_STD::debugPrintf("no defaults");
          mDefaultsMode = 2;
        }
      }
    }
  } else if (std::strcmp(name, "#nv") == 0) {
    mValueCount = std::max(scanInt(value, 0), 0);
    mValueMap.clear();
    mValuesFilled = 0;
  } else if (std::strcmp(name, "#ms") == 0) {
    handleSourceName(value);
  } else if (std::strcmp(name, "#mv") == 0) {
    handleValueName(value);
  } else if (std::strcmp(name, "#defaults") == 0) {
    if (std::strcmp(value, "no") == 0) {
      if (mDefaultsMode == 1) markAll(false);
      mDefaultsMode = 2;
    } else if (std::strcmp(value, "yes") == 0) {
      if (mDefaultsMode != 1) markAll(true);
      mDefaultsMode = 1;
    }
  } else if (std::strcmp(name, "#Vers") == 0) {
    std::uint32_t version = 0;
    AM_STD::sscanfArgs(value, "%X", &version);
    if (version != 0) mVersion = std::int32_t(version);
    if (mAdapter) mAdapter->setVersion(mVersion);
  } else if (std::strcmp(name, "#patchname") == 0) {
    const std::int32_t row = pm.coreIndex(pm.mTable.fixedLocalIndex(Core::kPName));
    if (std::strcmp(value, "no") == 0) pm.setParam(row, 0.f, mRate, true);
    if (std::strcmp(value, "yes") == 0) pm.setParam(row, 1.f, mRate, true);
  } else if (std::strcmp(name, "#lock") == 0) {
    if (mMode != 1) return;
    std::string moduleText, shortName;
    const ParameterInfo* r = nullptr;
    if (splitAddress(value, moduleText, shortName) && mEngine)
      r = mEngine->findParameter(moduleText.c_str(), shortName.c_str());
    if (!r) {
      // The rest of a host project still counts: the line is passed over.
      AM_STD::debugPrintf("#lock, no Param found : '%s:%s'\n", moduleText.c_str(),
                          shortName.c_str());
      return;
    }
    PA::setFlags(pm.mRecords[r->ParamID].flags, k_locked);
  } else if (std::strcmp(name, "#cm") == 0) {
    handleModuleLine(value);
  } else if (std::strcmp(name, "#edited") == 0) {
    // A host state of an edited sound (AM_AudioMan::hostStateHeader).
    if (mEngine) mEngine->setSoundEdited(std::strcmp(value, "yes") == 0);
  } else {
    handleParameter(name, value);
  }
}

// --- parameter lines --------------------------------------------------------------------

bool AM_ParaMan::StateReader::handleSwitch(const char* name, const char* value) {
  if (name[0] != '!' || !pm.mSwitchLinesAllowed || !mEngine) return false;
  struct Switch {
    const char* name;
    const char* value;
    std::int32_t preference;
    std::int32_t setting;
  };
  static constexpr Switch kSwitches[] = {
      {"!EDITOR", "YES", 0, 1},
      {"!DEBUG_SOME_MIDI_NOTE_CASES", "YES", 5, 1},
      {"!PRINT_PUBLIC_PARAMS", "YES", 2, 1},
      {"!PRINT_BINARY_STATE", "YES", AM_AudioMan::kAM_Override_PrintBinaryState, 1},
      {"!SMOOTH_MIDI_CTRLS", "OFF", 4, 0},
      {"!SMOOTH_MIDI_CTRLS", "LIGHT", 4, 1},
      {"!SMOOTH_MIDI_CTRLS", "SMOOTH", 4, 2},
  };
  for (const Switch& s : kSwitches) {
    if (std::strcmp(name, s.name) == 0 && std::strcmp(value, s.value) == 0) {
      mEngine->setPreferenceValue(s.preference, s.setting);
      return true;
    }
  }
  return false;
}

void AM_ParaMan::StateReader::handleParameter(const char* name, const char* value) {
  if (!mCurrent) return;
  if (mConvertNames && mAdapter) {
    if (const char* mapped = mAdapter->mapParameterName(name)) name = mapped;
  }
  const std::int32_t base = std::max(mCurrent->getParameterBase(), 0);
  const std::int32_t end = std::min(base + mCurrent->ownParameterCount(), pm.mCount);
  // The module's parameters from the one after the last found, wrapping once; through the
  // name index, so that a line costs the same in a module of any size.
  const std::int32_t start = (mLastFound >= base && mLastFound < end) ? mLastFound + 1 : base;
  const std::int32_t index = pm.mNameIndex.firstInRange(name, base, end, start);
  if (index < 0) {
    handleSwitch(name, value);
    return;
  }
  ParameterInfo& r = pm.mRecords[index];
  mention(index);
  mLastFound = index;
  const std::uint32_t flags = PA::loadFlags(r.flags);
  if ((flags & (k_locked | k_instance)) && mMode != 1) return;
  if ((r.extFlags & k_extSelectModule) && selectedModule() != 0) return;
  if (r.valueType == k_meter || (flags & mSkipMask)) return;

  switch (valueKind(r.valueType)) {
    case k_int: {
      std::int32_t n = 0;
      if (value[0] == '\'') {
        const char* nameStart = value + 1;
        const char* close = std::strchr(nameStart, '\'');
        const std::string valueName(
            nameStart, close ? std::size_t(close - nameStart) : std::strlen(nameStart));
        ValueNameView names;
        const std::int32_t namesCount = pm.getParameterValueNames(index, names);
        // A value name stands for minimum + its position, as the engine's value-name look-up
        // answers it (a minimum need not be whole); unknown names give 0.
        float named = 0.f;
        for (std::int32_t k = 0; k < namesCount; ++k) {
          if (valueName == names.name(k)) {
            named = r.minValue + float(k);
            break;
          }
        }
        setValue(index, named, false);
        break;
      } else {
        n = readInt(value);
        if (flags & k_modSource) {
          if (mSourceCount != 0 && n >= 0 && n < mSourceCount) {
            n = std::size_t(n) < mSourceMap.size() ? mSourceMap[std::size_t(n)] : 0;
          } else {
            // Sources beyond those the text listed follow the engine's list. A text without a
            // source list keeps its numbers. In 64 bits: a text's number may lie anywhere.
            std::int64_t source = n;
            if (mSourceCount != 0 && source > mSourceCount)
              source += std::int64_t(pm.mSourceCount) - mSourceCount;
            if (double(source) > double(r.maxValue)) {
              n = 0;
            } else {
              n = std::int32_t(std::max<std::int64_t>(source, INT32_MIN));
              if (mSourceCount != 0)
                AM_STD::debugPrintf("Param %s can exceed number of ModSources", r.longName);
            }
          }
          if (flags & k_sourceList) {
            const bool mapped =
                mValueCount != 0 && n >= 0 && n < mValueCount && std::size_t(n) < mValueMap.size();
            n = mapped ? mValueMap[std::size_t(n)] : 0;
          }
        }
      }
      if (n > 100 && std::strcmp(r.longName, "Revision") == 0 && mCurrentId == pm.getModuleId()) {
        mRevision = n;
        PA::storeFloat(&pm.mCore.outDated, n > 12101 ? 1.f : 0.f);
      }
      setValue(index, float(n), false);
      break;
    }
    case k_float:
    case k_meta:
      setValue(index, readFloat(value), false);
      break;
    case k_chunk: {
      const std::int32_t chunk = scanInt(value, -1);
      if (chunk < 0) AM_STD::debugPrintf("CHUNK INDEX UNDEFINED - '%s'", value);
      std::int32_t size = 0;
      // The chunk finder swaps records of the other byte order in place: in this level's copy.
      const std::uint8_t* data = nullptr;
      if (mChunks) data = mChunks->find(chunk, (flags & 0x8000000u) != 0, size);
      if (data)
        pm.setParameterValueComplex(index, data, size);
      else
        AM_STD::debugPrintf("CHUNK IS NULL - %s %s\n", moduleName(r.moduleID), r.longName);
      break;
    }
    case k_target: {
      std::string moduleText, shortName;
      if (!splitAddress(value, moduleText, shortName)) break;
      if (moduleText == "none") {
        setValue(index, -1.f, true);
        break;
      }
      const ParameterInfo* target =
          mEngine ? mEngine->findParameter(moduleText.c_str(), shortName.c_str()) : nullptr;
      if (target) setValue(index, float(target->ParamID), false);
      break;
    }
    default:
      break;
  }
}

// --- the end of the text ----------------------------------------------------------------

void AM_ParaMan::StateReader::applyDefaults() {
  for (int k = 0; k < 7; ++k) {
    if (mMetaFound[k]) continue;
    const std::int32_t b = kMetaKeys[k].buffer;
    if (pm.mMetaTexts[b]) std::memset(pm.mMetaTexts[b], 0, std::size_t(pm.mMetaSizes[b]));
  }
  const std::int32_t choice = mEngine ? mEngine->getAutoTagFeaturesChoice() : 0;
  if (choice == 1 || (choice == 2 && !mMetaFound[kFeaturesKey])) {
    if (char* features = mEngine->getAutoTagFeatures()) {
      const std::int32_t b = kMetaKeys[kFeaturesKey].buffer;
      std::int32_t sizes[kMetaTextCount] = {};
      sizes[b] = std::int32_t(std::strlen(features)) + 1;
      pm.resizeMetaTexts(sizes);
      copyParameterText(pm.mMetaTexts[b], pm.mMetaSizes[b], features);
      AM_TRACKED_FREE(features);
    }
  }
  if (mVersion != 0) pm.setPresetVersion(mVersion, false);

  for (std::int32_t i = 0; i < pm.mCount; ++i) {
    ParameterInfo& r = pm.mRecords[i];
    const std::uint32_t flags = PA::loadFlags(r.flags);
    if (!(flags & k_written)) continue;
    PA::clearFlags(r.flags, k_written);
    if (flags & (k_internal | k_transient | k_locked | k_instance)) continue;
    switch (valueKind(r.valueType)) {
      case k_int:
      case k_float:
      case k_meta:
      case k_target:
        pm.setParam(i, r.defaultValue, mRate, true);
        if (mEngine) mEngine->notifyHost(1, std::uint32_t(i));
        break;
      case k_chunk: {
        AM_AudioObject* owner = pm.mOwners[i];
        if (owner && owner->resetChunkToDefault(r.localIndex)) break;
        if (r.valueType == k_chunkText)
          pm.setParameterValueComplex(i, "", 1);
        else
          AM_STD::debugPrintf("couldn't set %s:%s to default value", moduleName(r.moduleID),
                              r.longName);
        break;
      }
      default:
        break;
    }
  }
}

void AM_ParaMan::StateReader::finish() {
  settleMarks();
  if (mDefaultsMode == 1) applyDefaults();
  if (mAdapter) mAdapter->finish();
  std::int32_t mode = mMode;
  const std::int32_t revision = mRevision == kNoRevision ? kCurrentRevision : mRevision;
  // A module preset leaves the revision of the state around it.
  if ((mMode == 0 || mMode == 1) && selectedModule() <= 0)
    pm.mStateRevision.store(revision, std::memory_order_release);
  pm.send(0, kMessageStateRead, revision, &mode);
  if (mMode == 0 || mMode == 1) pm.dropAllRamps();
  if (mGuardedSize >= 0) {
    const std::uint8_t* guard = pm.mLevelBuffers[mLevel].data() + mGuardedSize + 4;
    if (std::memcmp(guard, kGuard, sizeof kGuard) != 0) {
      char found[sizeof kGuard] = {};
      std::memcpy(found, guard, sizeof kGuard - 1);
      AM_STD::debugPrintf("WARNING: Buffer Overrun detected!");
      AM_STD::debugPrintf("Memory address %d should read '%s', but found '%s' instead.",
                          mGuardedSize + 4, kGuard, found);
      AM_STD::debugPrintf("Memory has been altered over the maximum boundary of %d bytes.",
                          mGuardedSize);
    }
  }
}

void AM_ParaMan::StateReader::run() {
  if (mMode == 0 || mMode == 1) PA::storeFloat(&pm.mCore.outDated, 0.f);
  if (mMode == 2) mSkipMask = k_transient;
  if (mMode == 0 || mMode == 1) pm.dropAllRamps();
  std::int32_t mode = mMode;
  pm.send(0, kMessageStateRead, 0, &mode);

  mProperLength = ::strnlen(mText, mLength);
  if (mMode == 0 || mMode == 1) {
    readMetaBlock();
    if (selectedModule() <= 0) preScanProduct();
  }
  if (selectedModule() != 0 || mMode == 2) mDefaultsMode = 2;
  if (pm.mProcessInfo) mRate = pm.mProcessInfo->sampleRate;
  pm.setParam(pm.coreIndex(pm.mTable.fixedLocalIndex(Core::kPName)), 1.f, mRate, true);
  pm.mReaderPosition = 0;

  findBinarySection();
  if (mBlock) mChunks.emplace(mBlock, mBlockLength);
  readLines();
  finish();
}

void AM_ParaMan::setState(const char* text, std::size_t length, std::int32_t mode) {
  if (!text) {
    AM_STD::debugPrintf("AM_ParaMan::setState: no text");
    return;
  }
  if (!mState || !mRecords) {
    AM_STD::debugPrintf("AM_ParaMan::setState: parameters are not set up");
    return;
  }
  const std::int32_t level = mStateLevel.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (level >= kStateLevels) {
    // A deeper level would share a buffer that an outer call is still reading from.
    AM_STD::debugPrintf("stateInfoLevel exceeds limit");
    mStateLevel.fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  beginStateLoad();
  const std::int32_t savedModule = mCurrentModule;
  const std::int32_t savedPosition = mReaderPosition;
  {
    StateReader reader(*this, text, length, mode, level);
    reader.run();
  }
  mCurrentModule = savedModule;
  mReaderPosition = savedPosition;
  mStateLevel.fetch_sub(1, std::memory_order_acq_rel);
  endStateLoad();
}
