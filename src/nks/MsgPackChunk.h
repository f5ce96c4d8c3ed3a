#pragma once
// The in-memory model of one NKS metadata map: a small typed key/value store driven by the key
// definitions of MsgPackKeyValuePairDefinition.h, its msgpack reader and writer, and the
// validation every chunk kind adds. The chunk kinds themselves are in NKS_Chunks.h.
//
//   SoundInfoChunk info;
//   info.setStringValue(&SoundInfoChunkProperty::name, "Warm Pad");
//   MsgPackStream stream;
//   info.pack(stream);                         // throws when a required value is missing
//   SoundInfoChunk back;
//   back.unpack(stream, stream.size());
//
// Encoding: every body is written in the same forms, whatever msgpack would choose by itself:
// maps and arrays as fix (up to 15), 16-bit (up to 65535) or 32-bit headers; strings as fixstr
// (below 32 bytes), str16 (0xda, up to 65535 bytes) or str32 (0xdb), never the one-byte-length
// form 0xd9, which older NKS readers do not know; integers in their shortest form (positive
// values unsigned); bools 0xc3/0xc2; floats as 0xca and the big-endian IEEE single. All
// lengths and numbers are big-endian.
//
// Reading: the keys of a map are taken in ascending byte order, whatever their order in the
// file. A key outside the chunk's set, and a value of a kind no key takes (nil, bin, ext), are
// logged and skipped; a value whose kind does not match its key's type is skipped silently; a
// nested map stops the parse (logged). Malformed msgpack, a non-string key, an integer outside
// 32 bits, and a count the bytes cannot hold fail with the msgpack library's standard
// exceptions; nesting deeper than kMaxDepth fails the same way.
//
// Thread: none of its own; a chunk is a value used by one thread.
#include <cstddef>
#include <cstdint>
#include <msgpack.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "MsgPackKeyValuePairDefinition.h"

// The byte stream chunks are packed into and unpacked from.
using MsgPackStream = msgpack::sbuffer;

// Writes the encoding forms of the header comment into a stream.
class MsgPackWriter {
 public:
  explicit MsgPackWriter(MsgPackStream& stream) : mPacker(stream) {}
  void mapHeader(std::size_t count);
  void arrayHeader(std::size_t count);
  void string(std::string_view text);
  void integer(std::int32_t value);
  void boolean(bool value);
  void real(float value);

 private:
  msgpack::packer<MsgPackStream> mPacker;
};

// One value of a chunk. Only the field of the key's type is ever set or read; the setters
// throw ValueTypeException "Error: setIntValue "<key>" is not a int property " (float, bool,
// string alike) for a key of another type.
class MsgPackKeyValuePair {
 public:
  explicit MsgPackKeyValuePair(const MsgPackKeyValuePairDefinition& definition)
      : mDefinition(&definition) {}

  const MsgPackKeyValuePairDefinition& definition() const { return *mDefinition; }
  void setIntValue(std::int32_t value);
  void setFloatValue(float value);
  void setBoolValue(bool value);
  void setStringValue(std::string value);
  std::int32_t intValue() const { return mInt; }
  float floatValue() const { return mFloat; }
  bool boolValue() const { return mBool; }
  const std::string& stringValue() const { return mString; }

 private:
  void checkType(std::int32_t type, const char* setter) const;

  const MsgPackKeyValuePairDefinition* mDefinition;
  float mFloat = 0;
  std::int32_t mInt = 0;
  bool mBool = false;
  std::string mString;
};

class MsgPackChunk {
 public:
  // Nested arrays and maps deeper than this are refused while unpacking.
  static constexpr std::size_t kMaxDepth = 32;

  // The chunk's key set is the property class of keySet.
  explicit MsgPackChunk(const MsgPackKeyValuePairDefinition& keySet) : mKeySet(&keySet) {}
  MsgPackChunk(const MsgPackChunk&) = default;
  MsgPackChunk& operator=(const MsgPackChunk&) = default;
  virtual ~MsgPackChunk() = default;

  // Writes the chunk as one msgpack map; returns the number of bytes written. The base writes
  // the entries only, without validation.
  virtual std::size_t pack(MsgPackStream& stream) const;
  // The chunk kind's own rules; true when valid (some rules throw instead).
  virtual bool validate() const = 0;
  // The chunk that reads a nested map under the key; none in every kind here.
  virtual MsgPackChunk* subChunkForKey(std::string_view key);
  // Takes an array value met by parseMap; the result is not used by parseMap.
  virtual bool arrayForKey(std::string_view key, const msgpack::object& value) = 0;

  // Key store: set a value, adding the entry when absent. ValueTypeException "def = NULL" for
  // no definition, "def key "<key>" not known" for a key outside the set, and the entry's type
  // message for a key of another type.
  void setIntValue(const MsgPackKeyValuePairDefinition* definition, std::int32_t value);
  void setFloatValue(const MsgPackKeyValuePairDefinition* definition, float value);
  void setBoolValue(const MsgPackKeyValuePairDefinition* definition, bool value);
  void setStringValue(const MsgPackKeyValuePairDefinition* definition, std::string value);
  // A copy of a string value: ValueTypeException "Error: getStringValue "<key>" is not a string
  // property " for another type, ValueNotSetException when the chunk holds no entry of it.
  std::string getStringValue(const MsgPackKeyValuePairDefinition* definition) const;
  // The entry of a key, or null.
  const MsgPackKeyValuePair* findEntry(const MsgPackKeyValuePairDefinition& definition) const;
  // The entries in the order they were added.
  const std::vector<MsgPackKeyValuePair>& entries() const { return mEntries; }
  const MsgPackKeyValuePairDefinition& keySet() const { return *mKeySet; }

  // Reads a msgpack map into the chunk; false when it stopped at a nested map.
  bool parseMap(const msgpack::object& object);
  // Reads one msgpack object from the first length bytes of the stream (bytes after it are
  // ignored), parses it and answers doValidateState.
  bool unpack(const MsgPackStream& stream, std::size_t length);
  // Every required key that is not an array has an entry (else ValueNotSetException "Error!
  // doValidateState missing required property "<key>"\n\n"), then validate.
  bool doValidateState() const;
  // Writes the scalar entries (key, value) in listing order; returns the byte count.
  std::size_t packEntries(MsgPackStream& stream) const;

 private:
  template <class Setter>
  void setValue(const MsgPackKeyValuePairDefinition* definition, Setter&& set);

  const MsgPackKeyValuePairDefinition* mKeySet;
  std::vector<MsgPackKeyValuePair> mEntries;
};

// Writes a list of strings as one msgpack array; returns the byte count.
std::size_t packStringArray(const std::vector<std::string>& list, MsgPackStream& stream);
