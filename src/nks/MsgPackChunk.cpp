/*
 * Converts between msgpack maps and a chunk's list of typed entries, with the key set deciding
 * which keys exist and what type each has. Reading goes from unpack through parseMap, which stores
 * scalars through the typed setters and passes arrays and nested maps on, to doValidateState,
 * which looks for missing required keys. Writing goes from pack, which emits the map header, to
 * packEntries, which emits the pairs. Both directions rely on setValue keeping at most one entry
 * per definition. Most failures are reported as exceptions.
 */
#include "MsgPackChunk.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "AM_DebugLog.h"
#include "AM_Exception.h"

using Def = MsgPackKeyValuePairDefinition;

namespace {

// Msgpack headers hold counts and lengths in at most 32 bits; without this check a count of
// 4294967296 would be cast to 0 and the header would not match its contents.
std::uint32_t count32(std::size_t count) {
  if (count > std::numeric_limits<std::uint32_t>::max())
    throw IndexOutOfBoundsException("more than 4294967295 msgpack elements");
  return std::uint32_t(count);
}

const char* typeName(std::int32_t type) {
  switch (type) {
    case Def::kInt:
      return "int";
    case Def::kFloat:
      return "float";
    case Def::kBool:
      return "bool";
    default:
      return "string";
  }
}

// What one map, with the maps read inside it, may write to the log: a hostile body of many
// unknown keys would otherwise fill the log (and use up its message limit for the process).
constexpr int kMessagesPerMap = 64;
// Per thread, so parses running at the same time on different threads neither share a message
// budget nor disturb each other's nesting depth.
thread_local int tParseDepth = 0;
thread_local int tMessagesLeft = 0;
thread_local int tMessagesHeldBack = 0;

template <class... Args>
void logParse(const char* format, Args&&... args) {
  if (tMessagesLeft > 0) {
    --tMessagesLeft;
    AM_STD::debugPrintf(format, std::forward<Args>(args)...);
  } else {
    ++tMessagesHeldBack;
  }
}

// The outermost parse of a thread gives the budget and reports what it held back.
class ParseMessages {
 public:
  ParseMessages() {
    // A nested parseMap finds the depth above 0 and goes on using the outer budget. With 100
    // unknown keys in all, 64 are logged and the outermost destructor reports the other 36.
    if (tParseDepth++ > 0) return;
    tMessagesLeft = kMessagesPerMap;
    tMessagesHeldBack = 0;
  }
  ~ParseMessages() {
    if (--tParseDepth > 0 || tMessagesHeldBack == 0) return;
    AM_STD::debugPrintf("Error! MsgPackChunk::parseMap held back %d more messages",
                        tMessagesHeldBack);
  }
  ParseMessages(const ParseMessages&) = delete;
  ParseMessages& operator=(const ParseMessages&) = delete;
};

}  // namespace

// ---- writer --------------------------------------------------------------------------------

void MsgPackWriter::mapHeader(std::size_t count) { mPacker.pack_map(count32(count)); }

void MsgPackWriter::arrayHeader(std::size_t count) { mPacker.pack_array(count32(count)); }

void MsgPackWriter::string(std::string_view text) {
  // The raw forms of the old msgpack format: fixstr, 0xda, 0xdb; no 0xd9.
  const std::uint32_t length = count32(text.size());
  // A 40-byte text therefore gets the three-byte 0xda header and takes 43 bytes in all.
  mPacker.pack_v4raw(length);
  mPacker.pack_v4raw_body(text.data(), length);
}

void MsgPackWriter::integer(std::int32_t value) { mPacker.pack_int32(value); }

void MsgPackWriter::boolean(bool value) {
  if (value)
    mPacker.pack_true();
  else
    mPacker.pack_false();
}

void MsgPackWriter::real(float value) { mPacker.pack_float(value); }

std::size_t packStringArray(const std::vector<std::string>& list, MsgPackStream& stream) {
  // The stream may already hold data, so the result is the number of bytes appended, not the
  // stream's size. An empty list still appends its one-byte array header.
  const std::size_t start = stream.size();
  MsgPackWriter writer(stream);
  writer.arrayHeader(list.size());
  for (const std::string& text : list) writer.string(text);
  return stream.size() - start;
}

// ---- entries -------------------------------------------------------------------------------

void MsgPackKeyValuePair::checkType(std::int32_t type, const char* setter) const {
  // The setters call this before they assign, so a mismatch throws and leaves the old value in
  // place.
  if (mDefinition->valueType() != type)
    throw ValueTypeException(AM_STD::format("Error: %s \"%s\" is not a %s property ", setter,
                                            mDefinition->key(), typeName(type)));
}

void MsgPackKeyValuePair::setIntValue(std::int32_t value) {
  checkType(Def::kInt, "setIntValue");
  mInt = value;
}

void MsgPackKeyValuePair::setFloatValue(float value) {
  checkType(Def::kFloat, "setFloatValue");
  mFloat = value;
}

void MsgPackKeyValuePair::setBoolValue(bool value) {
  checkType(Def::kBool, "setBoolValue");
  mBool = value;
}

void MsgPackKeyValuePair::setStringValue(std::string value) {
  checkType(Def::kString, "setStringValue");
  mString = std::move(value);
}

// ---- key store -----------------------------------------------------------------------------

template <class Setter>
void MsgPackChunk::setValue(const Def* definition, Setter&& set) {
  if (!definition) throw ValueTypeException("def = NULL");
  // Entries are matched by the definition's address, not by key text, so callers must pass the key
  // set's own definition objects.
  for (MsgPackKeyValuePair& entry : mEntries)
    if (&entry.definition() == definition) {
      set(entry);
      return;
    }
  const std::vector<const Def*> keys = mKeySet->definitions();
  if (std::find(keys.begin(), keys.end(), definition) == keys.end())
    throw ValueTypeException(AM_STD::format("def key \"%s\" not known", definition->key()));
  // The new entry is filled before it joins the list: if the setter throws on a wrong type, no
  // half-made entry remains to be counted by pack or accepted by doValidateState.
  MsgPackKeyValuePair entry(*definition);
  set(entry);
  mEntries.push_back(std::move(entry));
}

void MsgPackChunk::setIntValue(const Def* definition, std::int32_t value) {
  setValue(definition, [&](MsgPackKeyValuePair& entry) { entry.setIntValue(value); });
}

void MsgPackChunk::setFloatValue(const Def* definition, float value) {
  setValue(definition, [&](MsgPackKeyValuePair& entry) { entry.setFloatValue(value); });
}

void MsgPackChunk::setBoolValue(const Def* definition, bool value) {
  setValue(definition, [&](MsgPackKeyValuePair& entry) { entry.setBoolValue(value); });
}

void MsgPackChunk::setStringValue(const Def* definition, std::string value) {
  setValue(definition, [&](MsgPackKeyValuePair& entry) { entry.setStringValue(std::move(value)); });
}

std::string MsgPackChunk::getStringValue(const Def* definition) const {
  if (!definition) throw ValueTypeException("def = NULL");
  if (definition->valueType() != Def::kString)
    throw ValueTypeException(AM_STD::format(
        "Error: getStringValue \"%s\" is not a string property ", definition->key()));
  // A wrong type has already thrown ValueTypeException, so a null entry here can only mean that
  // the key was never set.
  const MsgPackKeyValuePair* entry = findEntry(*definition);
  if (!entry)
    throw ValueNotSetException(
        AM_STD::format("Error: getStringValue \"%s\" is not set", definition->key()));
  return entry->stringValue();
}

const MsgPackKeyValuePair* MsgPackChunk::findEntry(const Def& definition) const {
  for (const MsgPackKeyValuePair& entry : mEntries)
    if (&entry.definition() == &definition) return &entry;
  return nullptr;
}

// By default no key has a nested chunk, so a map value under a known key ends parseMap with false.
MsgPackChunk* MsgPackChunk::subChunkForKey(std::string_view) { return nullptr; }

// ---- reading -------------------------------------------------------------------------------

bool MsgPackChunk::parseMap(const msgpack::object& object) {
  // An ordered map: keys are taken in ascending byte order, and of two equal keys the later
  // value counts.
  const auto map = object.as<std::map<std::string, msgpack::object>>();
  // Created after the conversion, which throws if the object is not a map with string keys. Its
  // destructor restores the depth even when a value below throws.
  const ParseMessages messages;
  for (const auto& [key, value] : map) {
    const Def* definition = mKeySet->findDefinition(key);
    if (!definition) {
      logParse("Error! MsgPackChunk::parseMap couldn't find definition for key \"%s\"\n", key);
      continue;
    }
    const std::int32_t type = definition->valueType();
    // The value's wire type picks the branch, and the definition's type must then agree. A string
    // under an int key sets nothing and logs nothing; if that key is required and still unset,
    // doValidateState throws.
    switch (value.type) {
      case msgpack::type::BOOLEAN:
        if (type == Def::kBool) setBoolValue(definition, value.via.boolean);
        break;
      case msgpack::type::POSITIVE_INTEGER:
      case msgpack::type::NEGATIVE_INTEGER: {
        // Converted first, so a value outside 32 bits fails whatever the key's type.
        const auto number = value.as<std::int32_t>();
        if (type == Def::kInt) setIntValue(definition, number);
        break;
      }
      case msgpack::type::FLOAT32:
      case msgpack::type::FLOAT64:
        // The msgpack library keeps both float widths in via.f64, so one read serves both cases.
        if (type == Def::kFloat) setFloatValue(definition, float(value.via.f64));
        break;
      case msgpack::type::STR:
        if (type == Def::kString)
          setStringValue(definition, std::string(value.via.str.ptr, value.via.str.size));
        break;
      case msgpack::type::ARRAY:
        arrayForKey(key, value);
        break;
      case msgpack::type::MAP: {
        MsgPackChunk* sub = subChunkForKey(key);
        if (!sub) {
          logParse("Error! no subchunk defined for key %s", key);
          // Stops the whole map, not just this key. With keys "a", "b" and "c" where "b" has no
          // nested chunk, "a" is already stored and "c" is not read.
          return false;
        }
        sub->parseMap(value);
        break;
      }
      default:
        logParse("can't find property with matching type for name %s\n", key);
        break;
    }
  }
  return true;
}

bool MsgPackChunk::unpack(const MsgPackStream& stream, std::size_t length) {
  // A length beyond the stream is cut to what is there. Existing entries are not cleared, so keys
  // absent from the body keep their earlier values.
  length = std::min(length, stream.size());
  // Counts may not exceed what the bytes can hold, so a few bytes cannot make the unpacker
  // reserve gigabytes for an array or map.
  const std::size_t most = std::min<std::size_t>(length, std::numeric_limits<std::uint32_t>::max());
  // An array element takes at least one byte and a map pair at least two, hence the halved map
  // limit: a 10-byte body may announce 10 elements or 5 pairs. kMaxDepth bounds the nesting.
  const msgpack::unpack_limit limit(most, most / 2, most, most, most, kMaxDepth);
  std::size_t offset = 0;
  // The handle owns the memory behind the unpacked object and must live until parseMap has
  // returned.
  const msgpack::object_handle handle =
      msgpack::unpack(stream.data(), length, offset, nullptr, nullptr, limit);
  parseMap(handle.get());
  return doValidateState();
}

bool MsgPackChunk::doValidateState() const {
  // Array keys are left out because no setter creates entries for them, so a required one would
  // fail here every time.
  for (const Def* definition : mKeySet->definitions())
    if (definition->isRequired() && definition->valueType() != Def::kArray &&
        !findEntry(*definition))
      throw ValueNotSetException(AM_STD::format(
          "Error! doValidateState missing required property \"%s\"\n\n", definition->key()));
  return validate();
}

// ---- writing -------------------------------------------------------------------------------

std::size_t MsgPackChunk::packEntries(MsgPackStream& stream) const {
  const std::size_t start = stream.size();
  MsgPackWriter writer(stream);
  // Follows the key set's order, not the order of setting, so equal values give equal bytes. The
  // map header is left to the caller, which must write it first.
  for (const Def* definition : mKeySet->definitions()) {
    // Array keys never have entries: their chunk kind writes them.
    const MsgPackKeyValuePair* entry = findEntry(*definition);
    if (!entry) continue;
    writer.string(definition->key());
    switch (definition->valueType()) {
      case Def::kInt:
        writer.integer(entry->intValue());
        break;
      case Def::kBool:
        writer.boolean(entry->boolValue());
        break;
      case Def::kFloat:
        writer.real(entry->floatValue());
        break;
      default:
        writer.string(entry->stringValue());
        break;
    }
  }
  return stream.size() - start;
}

std::size_t MsgPackChunk::pack(MsgPackStream& stream) const {
  const std::size_t start = stream.size();
  // The count matches the pairs packEntries writes because setValue admits only keys of the set,
  // once each. A chunk kind that also writes arrays or nested maps needs a header that counts
  // those keys too.
  MsgPackWriter(stream).mapHeader(mEntries.size());
  packEntries(stream);
  return stream.size() - start;
}
