#include "AM_Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "AM_CodePage.h"
#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "AM_FormatInternal.h"

namespace AM_STD {

// ---------------------------------------------------------------------------------------------
// Argument list

std::int32_t ArgList::nextInt() {
  if (readIndex >= slotCount) throw "Error in getNextInt";
  const FormatSlot& s = slots[readIndex];
  if (s.kind != FormatSlot::Kind::Int) throw "Error in getNextInt";
  ++readIndex;
  // Integer specifiers read the low 32 bits, as a 32-bit vararg would have been read.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(s.i));
}

double ArgList::nextDouble() {
  if (readIndex >= slotCount) throw "Error in getNextDouble";
  const FormatSlot& s = slots[readIndex];
  if (s.kind == FormatSlot::Kind::Double) {
    ++readIndex;
    return s.d;
  }
  if (s.kind == FormatSlot::Kind::Int) {  // an integer given to "%f" is taken by value
    ++readIndex;
    return double(s.i);
  }
  throw "Error in getNextDouble";
}

const FormatSlot& ArgList::nextPtr() {
  if (readIndex >= slotCount) throw "Error in getNextPtr";
  const FormatSlot& s = slots[readIndex];
  if (s.kind == FormatSlot::Kind::Int || s.kind == FormatSlot::Kind::Double)
    throw "Error in getNextPtr";
  ++readIndex;
  return s;
}

// ---------------------------------------------------------------------------------------------
// Number texts

int uintToText(char* target, std::uint32_t value) {
  char tmp[10];
  int n = 0;
  do {
    tmp[n++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) target[i] = tmp[n - 1 - i];
  return n;
}

int intToText(char* target, std::int32_t value, int minDigits) {
  int pos = 0;
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    target[pos++] = '-';
    magnitude = 0u - magnitude;  // well defined for INT32_MIN as well
  }
  char digits[10];
  const int n = uintToText(digits, magnitude);
  for (int i = n; i < minDigits; ++i) target[pos++] = '0';
  std::memcpy(target + pos, digits, std::size_t(n));
  return pos + n;
}

namespace detail {

int hexToText(char* target, std::uint32_t value, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char tmp[8];
  int n = 0;
  do {
    tmp[n++] = digits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int i = 0; i < n; ++i) target[i] = tmp[n - 1 - i];
  return n;
}

}  // namespace detail

namespace {

constexpr double kPow10[8] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0, 10000000.0};

}  // namespace

int fixedToText(char* target, double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  if (std::isnan(value)) {
    std::memcpy(target, "NaN", 3);
    return 3;
  }
  int pos = 0;
  if (value < 0) {
    target[pos++] = '-';
    value = -value;
  }
  if (std::isinf(value)) {
    std::memcpy(target + pos, "inf", 3);
    return pos + 3;
  }
  if (value >= 2147483648.0) {
    // Beyond the integer part the digit walk was made for: the standard conversion gives the
    // exact digits (and rounds half to even on the binary value, as the walk does).
    const auto r = std::to_chars(target + pos, target + kFixedTextRoom, value,
                                 std::chars_format::fixed, decimals);
    return int(r.ptr - target);
  }

  const std::int32_t intPart = static_cast<std::int32_t>(value);
  const int spare = pos;
  target[pos++] = '0';  // takes a carry from rounding
  pos += intToText(target + pos, intPart, 1);

  if (decimals > 0) {
    target[pos++] = '.';
    double running = value;
    int written = 0;
    while (written < decimals) {
      const int chunk = decimals - written < 7 ? decimals - written : 7;
      running -= std::floor(running);
      running *= kPow10[chunk];
      const auto digits = static_cast<std::int32_t>(running);
      char tmp[12];
      const int n = uintToText(tmp, std::uint32_t(digits));
      for (int i = n; i < chunk; ++i) target[pos++] = '0';
      std::memcpy(target + pos, tmp, std::size_t(n));
      pos += n;
      written += chunk;
    }
    const double rest = running - std::floor(running);
    const bool lastOdd = ((target[pos - 1] - '0') & 1) != 0;
    if (rest > 0.5 || (rest == 0.5 && lastOdd)) {
      for (int i = pos - 1; i >= spare; --i) {
        if (target[i] == '.') continue;
        if (target[i] == '9') {
          target[i] = '0';
          continue;
        }
        ++target[i];
        break;
      }
    }
  }

  if (target[spare] == '0') {  // the carry position was not needed
    std::memmove(target + spare, target + spare + 1, std::size_t(pos - spare - 1));
    --pos;
  }
  return pos;
}

int noteToText(char* target, std::int32_t note) {
  static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                         "F#", "G",  "G#", "A",  "A#", "B"};
  // Negative notes have no name of their own; count them down consistently instead of
  // indexing before the table.
  std::int32_t octave = note / 12;
  std::int32_t index = note % 12;
  if (index < 0) {
    index += 12;
    --octave;
  }
  const std::size_t len = std::strlen(kNames[index]);
  std::memcpy(target, kNames[index], len);
  return int(len) + intToText(target + len, octave, 1);
}

// ---------------------------------------------------------------------------------------------
// Shared pieces of the formatter and the log

namespace detail {

bool parseDecimalCount(const char*& f, int& decimals) {
  // f points behind "%.": an optional "-" and digits, then "f".
  const char* p = f;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  long long n = 0;
  bool any = false;
  while (*p >= '0' && *p <= '9') {
    if (n < 1000000) n = n * 10 + (*p - '0');
    any = true;
    ++p;
  }
  if (*p == 'f' && !negative) {
    // "%.f" without a count reads as the default two decimals.
    decimals = any ? int(n > kMaxDecimals ? kMaxDecimals : n) : 2;
    f = p + 1;
    return true;
  }
  if (*p == 'f' && negative && n == 0) {  // "%.-0f" is 0 or more
    decimals = 0;
    f = p + 1;
    return true;
  }
  // Straight to the debugger output: the log itself may be formatting this very text.
  AM_Platform::debugOutput().write("format mismatch error\n");
  f = p;  // the digits are dropped; the walk goes on with what follows them
  return false;
}

int wideToAnsi(const FormatSlot& slot, std::string& out) {
  if (slot.size == 0) {  // no string object at all
    out = "NULL";
    return 4;
  }
  const auto* text = static_cast<const char16_t*>(slot.p);
  AM_ASSERT(text != nullptr, "string not valid");
  std::size_t len = 0;
  while (len <= 10000 && text[len] != 0) ++len;
  if (len == 0 || len > 10000) {
    out.clear();
    return 0;
  }
  out = AM_Platform::wideToCodePage(std::u16string_view(text, len));
  const auto nul = out.find('\0');
  if (nul != std::string::npos) out.resize(nul);
  return int(out.size());
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Formatter

namespace {

// Collects output into a bounded buffer or a string.
class Sink {
 public:
  Sink(char* target, std::size_t size) : mTarget(target), mSize(size) {}
  explicit Sink(std::string* out) : mString(out) {}

  void put(char c) {
    if (mString) {
      mString->push_back(c);
    } else if (mLength + 1 < mSize) {
      mTarget[mLength++] = c;
    }
  }
  void put(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) put(text[i]);
  }
  void finish() {
    if (!mString && mSize > 0) mTarget[mLength] = '\0';
  }
  int length() const { return mString ? int(mString->size()) : int(mLength); }

 private:
  char* mTarget = nullptr;
  std::size_t mSize = 0;
  std::size_t mLength = 0;
  std::string* mString = nullptr;
};

// The formatter's side of the shared walk.
struct FormatterOut {
  Sink& sink;
  void literal(char c) { sink.put(c); }
  void text(char c) { sink.put(c); }
  void item(const char* p, std::size_t n) { sink.put(p, n); }
  int fixed(char* tmp, double v, int decimals) { return fixedToText(tmp, v, decimals); }
  // Not a specifier of the formatter: the "%" goes, the character stays as text.
  void other(char spec, ArgList&) { sink.put(spec); }
};

void formatCore(Sink& sink, const char* format, ArgList& args) {
  FormatterOut out{sink};
  detail::walkFormat(out, format, args);
}

}  // namespace

int sprintv(char* target, std::size_t size, const char* format, ArgList& args) {
  if (!target) {
    debugPrintf("AM_STD::sprintv target NULL");
    return 0;
  }
  if (!format) {
    debugPrintf("AM_STD::sprintv format NULL");
    return 0;
  }
  if (size == 0) return 0;
  Sink sink(target, size);
  try {
    formatCore(sink, format, args);
  } catch (...) {
    sink.finish();  // leave a terminated text behind whatever happens
    throw;
  }
  sink.finish();
  return sink.length();
}

std::string formatv(const char* format, ArgList& args) {
  std::string out;
  if (!format) {
    debugPrintf("AM_STD::sprintv format NULL");
    return out;
  }
  Sink sink(&out);
  formatCore(sink, format, args);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Scanner

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Stores an integer into an int32 or uint32 target; any other target stays untouched.
void storeInt(const FormatSlot& slot, std::int64_t value) {
  if (slot.kind == FormatSlot::Kind::IntTarget)
    *static_cast<std::int32_t*>(const_cast<void*>(slot.p)) =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  else if (slot.kind == FormatSlot::Kind::UIntTarget)
    *static_cast<std::uint32_t*>(const_cast<void*>(slot.p)) = static_cast<std::uint32_t>(value);
  else
    debugPrintf("SScanf: integer target expected");
}

double scanPow10(int n) {
  static const double kNeg[24] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                  1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                  1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23};
  return n < 24 ? kNeg[n] : std::pow(10.0, -n);
}

}  // namespace

int scanv(const char* input, const char* format, ArgList& args) {
  if (!input || !format) return 0;
  const char* in = input;
  const char* f = format;
  while (isBlank(*f)) ++f;
  while (isBlank(*in)) ++in;
  int count = 0;

  while (*f) {
    if (*in == '\0') break;
    if (*f != '%') {
      // Literal format text is skipped by length, not compared.
      ++f;
      ++in;
      continue;
    }
    ++f;
    while (isBlank(*in)) ++in;
    const char spec = *f;
    if (spec == '\0') break;
    const FormatSlot& slot = args.nextPtr();
    if (slot.kind != FormatSlot::Kind::Null && slot.p != nullptr) {
      switch (spec) {
        case 'd': {
          const char* start = in;
          bool negative = false;
          if (*in == '-') {
            negative = true;
            ++in;
          }
          std::int64_t v = 0;
          while (isDigit(*in)) {
            if (v <= 2147483648LL) v = v * 10 + (*in - '0');  // saturates, never overflows
            ++in;
          }
          if (in != start) {
            if (negative) v = -v;
            if (v > std::numeric_limits<std::int32_t>::max())
              v = std::numeric_limits<std::int32_t>::max();
            if (v < std::numeric_limits<std::int32_t>::min())
              v = std::numeric_limits<std::int32_t>::min();
            storeInt(slot, v);
          }
          ++count;
          break;
        }
        case 'u': {
          std::int64_t v = 0;
          bool any = false;
          while (isDigit(*in)) {
            if (v <= 0xFFFFFFFFLL) v = v * 10 + (*in - '0');
            any = true;
            ++in;
          }
          if (any) storeInt(slot, v > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : v);
          ++count;
          break;
        }
        case 'x':
        case 'X': {
          std::uint64_t v = 0;
          bool any = false;
          for (int h; (h = hexValue(*in)) >= 0; ++in) {
            if (v <= 0xFFFFFFFFull) v = (v << 4) | std::uint64_t(h);
            any = true;
          }
          if (any) storeInt(slot, std::int64_t(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v));
          ++count;
          break;
        }
        case 'c':
          if (slot.kind == FormatSlot::Kind::CharTarget && slot.size >= 1)
            *static_cast<char*>(const_cast<void*>(slot.p)) = *in;
          else
            debugPrintf("SScanf: char target expected");
          ++count;
          break;
        case 'f': {
          bool negative = false;
          if (*in == '-') {
            negative = true;
            ++in;
          }
          double whole = 0.0;
          int fractionDigits = 0;
          while (isDigit(*in)) whole = whole * 10.0 + (*in++ - '0');
          if (*in == '.' || *in == ',') {
            ++in;
            while (isDigit(*in)) {
              whole = whole * 10.0 + (*in++ - '0');
              ++fractionDigits;
            }
          }
          double v = whole * scanPow10(fractionDigits);
          if (negative) v = -v;
          // Out of the float range the value saturates to infinity instead of being undefined.
          float stored;
          if (std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max()))
            stored = float(v);
          else
            stored = v < 0 ? -std::numeric_limits<float>::infinity()
                           : std::numeric_limits<float>::infinity();
          if (slot.kind == FormatSlot::Kind::FloatTarget)
            *static_cast<float*>(const_cast<void*>(slot.p)) = stored;
          else
            debugPrintf("SScanf: float target expected");
          ++count;
          break;
        }
        case 's': {
          const char stop = f[1];  // the format character after "%s", or the end of text
          const bool sized =
              slot.kind == FormatSlot::Kind::CharTarget && slot.size != SIZE_MAX && slot.size > 0;
          char* out = sized ? static_cast<char*>(const_cast<void*>(slot.p)) : nullptr;
          std::size_t n = 0;
          while (*in != '\0' && *in != stop) {
            // The whole field is consumed so the rest of the line stays in step; only what
            // fits the target is stored.
            if (out && n + 1 < slot.size) out[n++] = *in;
            ++in;
          }
          if (out)
            out[n] = '\0';
          else
            debugPrintf("SScanf: %%s needs a target with a size");
          ++count;
          break;
        }
        case 'S': {
          debugPrintf("percent-S not supported in SScanf!");
          const char stop = f[1];
          while (*in != '\0' && *in != stop) ++in;
          if (*in == '\0') return count;
          break;
        }
        default:
          break;
      }
    }
    if (*in == '\0') break;
    ++f;
  }
  return count;
}

}  // namespace AM_STD
