#include "AM_BinaryText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "AM_DebugLog.h"

namespace {

constexpr int kRefLongs = 10;
constexpr int kRefBytes = 26;
constexpr std::size_t kLineLength = 64;

std::uint32_t loadWord(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

bool allBytesEqual(std::uint32_t w) {
  const std::uint8_t b = std::uint8_t(w);
  return std::uint8_t(w >> 8) == b && std::uint8_t(w >> 16) == b && std::uint8_t(w >> 24) == b;
}

// Every character goes through put(): a line feed follows each 64th character of a line.
class TextOut {
 public:
  TextOut(char* out, std::size_t size) : mOut(out), mSize(size) {}

  void put(char c) {
    write(c);
    if (c > 0x20) mChecksum += std::uint32_t(std::uint8_t(c));
    if (++mColumn == kLineLength) {
      write('\n');
      mColumn = 0;
    }
  }
  void putByte(std::uint8_t b) {
    put(char('a' + (b >> 4)));
    put(char('a' + (b & 0xF)));
  }
  void putNumber(std::uint64_t v) {
    char digits[20];
    const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    for (const char* d = digits; d != end; ++d) put(*d);
  }
  void putChecksum() {
    char text[16];
    const int n = AM_STD::sprintf(text, "%d", std::int32_t(mChecksum));
    put('=');
    for (int i = 0; i < n; ++i) put(text[i]);
  }
  std::size_t length() const { return mLength; }
  bool overflowed() const { return mOverflow; }

 private:
  void write(char c) {
    if (mLength < mSize)
      mOut[mLength++] = c;
    else
      mOverflow = true;
  }

  char* mOut;
  std::size_t mSize;
  std::size_t mLength = 0;
  std::size_t mColumn = 0;
  bool mOverflow = false;
  std::uint32_t mChecksum = 0;  // the "?" is counted by put() like every other character
};

struct RefLong {
  std::uint32_t word = 0;
  std::uint32_t count = 0;
};

// The ten most frequent aligned words, highest count first; among equal counts the word met
// first stays ahead. Counting goes through a hash map in first-occurrence order, which gives
// the same list as counting each word against all later ones, in linear time.
std::array<RefLong, kRefLongs> findReferenceLongs(const std::uint8_t* block, std::size_t n) {
  std::array<RefLong, kRefLongs> list{};
  const std::size_t words = n / 4;
  std::unordered_map<std::uint32_t, std::uint32_t> counts;
  std::vector<std::uint32_t> order;
  counts.reserve(words);
  for (std::size_t i = 0; i < words; ++i) {
    const std::uint32_t w = loadWord(block + 4 * i);
    if (allBytesEqual(w)) continue;  // left to byte runs
    auto [it, inserted] = counts.try_emplace(w, 0);
    if (inserted) order.push_back(w);
    ++it->second;
  }
  for (const std::uint32_t w : order) {
    const std::uint32_t c = counts[w];
    int pos = kRefLongs;
    while (pos > 0 && list[pos - 1].count < c) --pos;
    if (pos == kRefLongs) continue;
    for (int i = kRefLongs - 1; i > pos; --i) list[i] = list[i - 1];
    list[pos] = {w, c};
  }
  return list;
}

}  // namespace

std::size_t binaryTextBound(std::size_t n) {
  // Header: "?" + 10 × 9 + 26 × 2 + 25 + "!"; data: at most two characters per byte (a repeat
  // number never takes more room than the copies it stands for); "=" and a signed 32-bit sum.
  const std::size_t raw = 1 + kRefLongs * 9 + kRefBytes * 2 + (kRefBytes - 1) + 1 + 2 * n + 12;
  return raw + raw / kLineLength + 1;
}

std::size_t encodeBinaryText(char* out, std::size_t outSize, const std::uint8_t* block,
                             std::size_t n) {
  if (!out || (!block && n > 0)) return 0;
  const auto longs = findReferenceLongs(block, n);

  std::array<std::uint32_t, 256> runs{};
  for (std::size_t i = 0; i < n; ++i)
    if (i == 0 || block[i] != block[i - 1]) ++runs[block[i]];

  TextOut text(out, outSize);
  text.put('?');
  for (const RefLong& ref : longs) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &ref.word, 4);
    for (int i = 0; i < 4; ++i) {
      text.putByte(bytes[i]);
      // The long takes over these runs from the byte counts (unsigned, so a count can wrap
      // and sort first, exactly as the stored texts were made).
      if (i == 0 || bytes[i] != bytes[i - 1]) runs[bytes[i]] -= ref.count;
    }
    text.put(':');
  }

  std::array<std::uint8_t, 256> order;
  for (int i = 0; i < 256; ++i) order[i] = std::uint8_t(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint8_t a, std::uint8_t b) { return runs[a] > runs[b]; });
  std::array<int, 256> refIndex;
  refIndex.fill(-1);
  for (int k = 0; k < kRefBytes; ++k) {
    refIndex[order[k]] = k;
    text.putByte(order[k]);
    if (k + 1 < kRefBytes) text.put(':');
  }
  text.put('!');

  const bool useLongs = n % 4 == 0;
  std::uint64_t pending = 0;
  int previous = -1;
  std::size_t p = 0;
  while (p < n) {
    if (useLongs && n - p >= 4) {
      const std::uint32_t w = loadWord(block + p);
      int k = 0;
      while (k < kRefLongs && longs[k].word != w) ++k;
      if (k < kRefLongs) {
        if (pending != 0) text.putNumber(pending);
        text.put(char('q' + k));
        std::uint64_t copies = 0;
        std::size_t q = p + 4;
        while (n - q >= 4 && loadWord(block + q) == w) {
          ++copies;
          q += 4;
        }
        if (copies != 0) text.putNumber(copies);
        p = q;
        pending = 0;
        previous = -1;
        continue;
      }
    }
    const std::uint8_t b = block[p++];
    if (b == previous) {
      ++pending;
      continue;
    }
    if (pending != 0) text.putNumber(pending);
    if (refIndex[b] >= 0)
      text.put(char('A' + refIndex[b]));
    else
      text.putByte(b);
    previous = b;
    pending = 0;
  }
  if (pending != 0) text.putNumber(pending);
  text.putChecksum();
  return text.overflowed() ? 0 : text.length();
}

namespace {

// A reader over the section that skips characters of 0x20 and below and never passes the end.
class TextIn {
 public:
  TextIn(const char* text, std::size_t length) : mText(text), mLength(length) {}

  // The next significant character without consuming it; NUL at the end of the text.
  char peek() {
    skipBlanks();
    return mPos < mLength ? mText[mPos] : '\0';
  }
  char take() {
    const char c = peek();
    if (mPos < mLength && c != '\0') ++mPos;
    return c;
  }
  std::size_t position() {
    skipBlanks();
    return mPos;
  }
  void seek(std::size_t pos) { mPos = pos; }
  const char* text() const { return mText; }
  std::size_t length() const { return mLength; }

 private:
  void skipBlanks() {
    while (mPos < mLength && mText[mPos] != '\0' && std::uint8_t(mText[mPos]) <= 0x20) ++mPos;
  }
  const char* mText;
  std::size_t mLength;
  std::size_t mPos = 0;
};

// A message of the decoder: logged, or kept in failure when the caller asked for it.
template <class... Args>
void report(std::string* failure, const char* format, Args... args) {
  if (!failure) {
    AM_STD::debugPrintf(format, args...);
    return;
  }
  char text[128];
  AM_STD::sprintf(text, format, args...);
  *failure = text;
}

// Letters run from 'a' up; a byte of 0x80 or above is no letter, whether char is signed or not
// (the texts were made where it is signed).
bool isLetterToken(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u < 0x80;
}

}  // namespace

bool decodeBinaryText(std::uint8_t* out, const char* text, std::size_t textLength,
                      std::size_t declaredSize, std::string* failure) {
  if (!text) return false;
  // A NUL inside the given length ends the text, as it would for a terminated string.
  textLength = ::strnlen(text, textLength);
  const char* question = static_cast<const char*>(std::memchr(text, '?', textLength));
  if (!question) return false;
  const std::size_t start = std::size_t(question - text) + 1;
  const char* equals = static_cast<const char*>(std::memchr(text + start, '=', textLength - start));
  if (!equals) return false;
  const std::size_t end = std::size_t(equals - text);

  // Checksum over every significant character between "?" and "=", "?" included.
  std::uint32_t sum = 63;
  for (std::size_t i = start; i < end; ++i)
    if (std::uint8_t(text[i]) > 0x20) sum += std::uint8_t(text[i]);
  char expected[16];
  const int digits = AM_STD::sprintf(expected, "%d", std::int32_t(sum));
  {
    TextIn check(text, textLength);
    check.seek(end + 1);
    for (int i = 0; i < digits; ++i) {
      const char c = check.take();
      if (c == '\0') return false;
      if (std::uint8_t(c) >= 0x80) continue;
      if (c != expected[i]) {
        report(failure, "Checksum mismatch: %d\n", std::int32_t(sum));
        return false;
      }
    }
  }

  // Header: reference longs and bytes as groups of nibble letters.
  std::uint8_t refLongs[kRefLongs][4] = {};
  std::uint8_t refBytes[kRefBytes] = {};
  int longCount = 0, byteCount = 0;
  TextIn in(text, end);
  in.seek(start);
  std::uint8_t group[8] = {};
  int letters = 0;
  for (;;) {
    const char c = in.take();
    if (c == '\0') {
      report(failure, "reached EOF too early!\n");
      return false;
    }
    if (isLetterToken(c)) {
      if (letters == 15) return false;
      const std::uint8_t nibble = std::uint8_t((c - 1) & 0xF);
      if (letters < 16) {
        if (letters % 2 == 0)
          group[letters / 2] = std::uint8_t(nibble << 4);
        else
          group[letters / 2] |= nibble;
      }
      ++letters;
      continue;
    }
    if (letters == 8) {
      if (longCount == kRefLongs) {
        report(failure, "more than 10 reference longs!\n");
        return false;
      }
      std::memcpy(refLongs[longCount++], group, 4);
    } else if (letters == 2) {
      if (byteCount == kRefBytes) {
        report(failure, "more than 26 reference bytes!\n");
        return false;
      }
      refBytes[byteCount++] = group[0];
    }
    letters = 0;
    if (c == '!') break;
  }

  // Data tokens up to the "=".
  std::size_t produced = 0;
  for (;;) {
    const std::size_t tokenPos = in.position();
    if (tokenPos >= end) break;
    if (produced >= declaredSize) {
      report(failure, "BUG! - bytesExpanded > maxBytes %d : %d at %d of %d/n",
             std::int32_t(produced), std::int32_t(declaredSize), std::int32_t(tokenPos),
             std::int32_t(end));
      return false;
    }
    const char c = in.take();
    if (c == '=') {
      report(failure, "EEEK! - We've read '?' at %d of %d/n", std::int32_t(tokenPos),
             std::int32_t(end));
      break;
    }
    if (c >= 0x21 && c <= 0x40) {
      report(failure, "BUG! - Number identifier omitted by previous action/n");
      return false;
    }
    std::uint8_t unit[4];
    std::size_t unitLength = 0;
    if (c >= 'A' && c <= 'Z') {
      unit[0] = refBytes[c - 'A'];
      unitLength = 1;
    } else if (c >= 'a' && c <= 'p') {
      const char low = in.take();
      if (low == '\0') {
        report(failure, "reached EOF too early!\n");
        return false;
      }
      unit[0] = std::uint8_t(((c - 'a') << 4) | ((low - 1) & 0xF));
      unitLength = 1;
    } else if (c >= 'q' && c <= 'z') {
      std::memcpy(unit, refLongs[c - 'q'], 4);
      unitLength = 4;
    } else {
      continue;  // not a token letter
    }
    std::uint64_t r = 0;
    for (int d = 0; d < 15 && in.peek() >= '0' && in.peek() <= '9'; ++d)
      r = r * 10 + std::uint64_t(in.take() - '0');
    const std::uint64_t copies = r + 1;
    if (copies > (declaredSize - produced) / unitLength) {
      report(failure, "BUG! - bytesExpanded > maxBytes %d : %d at %d of %d/n",
             std::int32_t(produced), std::int32_t(declaredSize), std::int32_t(tokenPos),
             std::int32_t(end));
      return false;
    }
    if (out) {
      for (std::uint64_t i = 0; i < copies; ++i)
        std::memcpy(out + produced + i * unitLength, unit, unitLength);
    }
    produced += std::size_t(copies) * unitLength;
  }
  if (out && produced < declaredSize) std::memset(out + produced, 0, declaredSize - produced);
  return true;
}
