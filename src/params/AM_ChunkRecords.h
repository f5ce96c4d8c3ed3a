#pragma once
// Chunk records: the binary form in which data-chunk parameters travel inside the packed
// binary section of a preset or state text.
//
// A record is a 16-byte header — the magic 0x414D6263 ("cbMA" in memory), the data size in
// bytes (i32), the parameter's minimum and default (f32 bit patterns) — followed by the data.
// Records follow each other without padding. A buffer written on a machine of the other byte
// order is recognised by its swapped magic and swapped in place while it is read.
//
//   std::vector<std::uint8_t> block;
//   AM_ChunkRecords::append(block, 64, 0.f, 0.f, data);
//   std::int32_t size = 0;
//   const std::uint8_t* first = AM_ChunkRecords::find(block.data(), block.size(), 0, false, size);
//
// Everything read from a buffer is bounded by the buffer's length: a record whose size does not
// fit the rest of the buffer, or whose magic is wrong, ends the walk with
// "FOUND INVALID BINARY CHUNK #<n>" in the log and a null answer.
//
// Thread: works on its arguments only: [any]. find allocates nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

class AM_ChunkRecords {
 public:
  static constexpr std::uint32_t kMagic = 0x414D6263;
  static constexpr std::uint32_t kSwappedMagic = 0x63624D41;
  static constexpr std::size_t kHeaderSize = 16;

  // Appends one record with size bytes of data (size >= 0; data may be null only for size 0).
  static void append(std::vector<std::uint8_t>& buffer, std::int32_t size, float minValue,
                     float defaultValue, const void* data);

  // The data of record number index (from 0) and its size, or null with size 0. Records of the
  // other byte order met on the way have their header swapped in place and, unless raw is set,
  // their data swapped as 32-bit words (a trailing part shorter than a word stays). A null
  // buffer logs "Binary Chunks are NULL!".
  static std::uint8_t* find(std::uint8_t* buffer, std::size_t length, std::int32_t index, bool raw,
                            std::int32_t& size);

  // find for many look-ups in one buffer: the walk remembers where the records it passed begin,
  // so that all look-ups together walk the buffer once (a preset text may name its last record
  // on every line). Answers and logs exactly as find. Allocates as it walks.
  class Walker {
   public:
    Walker(std::uint8_t* buffer, std::size_t length) : mBuffer(buffer), mLength(length) {}
    std::uint8_t* find(std::int32_t index, bool raw, std::int32_t& size);

   private:
    struct Record {
      std::size_t offset;
      std::int32_t size;
    };
    std::uint8_t* mBuffer;
    std::size_t mLength;
    std::vector<Record> mRecords;  // the valid records walked so far
    std::size_t mNext = 0;         // the offset of the first record not walked yet
    std::int32_t mInvalid = -1;    // the number of the record that ended the walk
  };

 private:
  // Looks at the record at offset (swapping it when it is of the other byte order); answers its
  // data size, or -1 when it is not a valid record.
  static std::int32_t visit(std::uint8_t* buffer, std::size_t length, std::size_t offset, bool raw);
};
