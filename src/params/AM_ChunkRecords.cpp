/*
 * Writes and finds binary chunk records laid end to end: a header of magic, size, minimum and
 * default, then size bytes of data. Both searches step from record to record through visit, which
 * checks each one and converts byte-swapped records in place, so the buffer must be writable. The
 * static search starts from the front on each call, while the Walker remembers the records it has
 * passed.
 */
#include "AM_ChunkRecords.h"

#include <cstring>

#include "AM_DebugLog.h"

namespace {

std::uint32_t readWord(const std::uint8_t* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

void swapWordsInPlace(std::uint8_t* p, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) {
    std::uint32_t word = readWord(p + 4 * i);
    word = __builtin_bswap32(word);
    std::memcpy(p + 4 * i, &word, 4);
  }
}

}  // namespace

void AM_ChunkRecords::append(std::vector<std::uint8_t>& buffer, std::int32_t size, float minValue,
                             float defaultValue, const void* data) {
  // A negative size is stored as 0, giving a record of a header alone.
  if (size < 0) size = 0;
  std::uint8_t header[kHeaderSize];
  const std::uint32_t magic = kMagic;
  std::memcpy(header, &magic, 4);
  std::memcpy(header + 4, &size, 4);
  std::memcpy(header + 8, &minValue, 4);
  std::memcpy(header + 12, &defaultValue, 4);
  buffer.insert(buffer.end(), header, header + kHeaderSize);
  // Without data the record is filled with zeros, so the stored size still matches the bytes that
  // follow.
  if (size > 0 && data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    buffer.insert(buffer.end(), bytes, bytes + size);
  } else if (size > 0) {
    buffer.insert(buffer.end(), std::size_t(size), 0);
  }
}

// Returns the data size, or -1 for an invalid record, since 0 is a valid size. offset must not
// exceed length, or the unsigned subtraction wraps.
std::int32_t AM_ChunkRecords::visit(std::uint8_t* buffer, std::size_t length, std::size_t offset,
                                    bool raw) {
  std::uint8_t* record = buffer + offset;
  const std::size_t rest = length - offset;
  if (rest < kHeaderSize) return -1;
  if (readWord(record) == kSwappedMagic) {
    // This swaps the magic as well, so a later visit no longer takes the record for a swapped one.
    // The raw flag of the first visit therefore decides whether the data is swapped.
    swapWordsInPlace(record, 4);
    std::int32_t swappedSize;
    std::memcpy(&swappedSize, record + 4, 4);
    // The data is swapped only when it lies inside the buffer; otherwise the record is refused
    // below.
    if (!raw && swappedSize >= 0 && std::size_t(swappedSize) <= rest - kHeaderSize)
      swapWordsInPlace(record + kHeaderSize, std::size_t(swappedSize) / 4);
  }
  std::int32_t recordSize = 0;
  std::memcpy(&recordSize, record + 4, 4);
  const bool valid = readWord(record) == kMagic && recordSize >= 0 &&
                     std::size_t(recordSize) <= rest - kHeaderSize;
  return valid ? recordSize : -1;
}

std::uint8_t* AM_ChunkRecords::find(std::uint8_t* buffer, std::size_t length, std::int32_t index,
                                    bool raw, std::int32_t& size) {
  size = 0;
  if (!buffer) {
    AM_STD::debugPrintf("Binary Chunks are NULL!\n");
    return nullptr;
  }
  if (index < 0) return nullptr;
  std::size_t offset = 0;
  // Ends without an index limit because visit refuses the record once less than a header remains.
  for (std::int32_t ordinal = 0;; ++ordinal) {
    const std::int32_t recordSize = visit(buffer, length, offset, raw);
    if (recordSize < 0) {
      AM_STD::debugPrintf("FOUND INVALID BINARY CHUNK #%d\n", ordinal);
      return nullptr;
    }
    if (ordinal == index) {
      size = recordSize;
      return buffer + offset + kHeaderSize;
    }
    offset += kHeaderSize + std::size_t(recordSize);
  }
}

std::uint8_t* AM_ChunkRecords::Walker::find(std::int32_t index, bool raw, std::int32_t& size) {
  size = 0;
  if (!mBuffer) {
    AM_STD::debugPrintf("Binary Chunks are NULL!\n");
    return nullptr;
  }
  if (index < 0) return nullptr;
  // Only records not yet reached are visited, and raw matters only for those. Once mInvalid is
  // set, no further visit is made.
  while (mInvalid < 0 && std::size_t(index) >= mRecords.size()) {
    const std::int32_t recordSize = visit(mBuffer, mLength, mNext, raw);
    if (recordSize < 0) {
      mInvalid = std::int32_t(mRecords.size());
      break;
    }
    mRecords.push_back({mNext, recordSize});
    mNext += kHeaderSize + std::size_t(recordSize);
  }
  // The log names the record that stopped the walk, not the one asked for: with two valid records,
  // index 5 reports #2, and index 1 can still be found.
  if (std::size_t(index) >= mRecords.size()) {
    AM_STD::debugPrintf("FOUND INVALID BINARY CHUNK #%d\n", mInvalid);
    return nullptr;
  }
  size = mRecords[std::size_t(index)].size;
  return mBuffer + mRecords[std::size_t(index)].offset + kHeaderSize;
}
