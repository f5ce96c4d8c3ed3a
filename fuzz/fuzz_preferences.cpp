// Fuzzes the preference file reader: arbitrary texts through the line reader, the tokenizer
// (with arbitrary end indices) and the value splitter; and checks that any section, key and
// value the writer accepts read back exactly as they were written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AM_Format.h"
#include "AM_PreferenceFile.h"
#include "SetupLine.h"

namespace {

class KeepingStorage : public AM_IPreferencesStorage {
 public:
  void setPreference(const char* section, const char* key, const char* value, std::int32_t id,
                     std::int32_t, std::int32_t) override {
    entries.push_back({section, key, value});
    ids.push_back(id);
  }
  const char* getPreference(const char*, const char*, std::int32_t) override { return nullptr; }
  void setAuthor(const char* text) override { author = text; }

  std::vector<std::vector<std::string>> entries;
  std::vector<std::int32_t> ids;
  std::string author;
};

// The input cut into three fields at its first two bytes 0x01, each at most 31 characters as a
// store keeps them.
std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '\x01' && parts.size() < 3)
      parts.emplace_back();
    else if (c != 0 && parts.back().size() < 31)
      parts.back().push_back(c);
  }
  parts.resize(3);
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  KeepingStorage storage;
  setPreferencesFromText(text.c_str(), storage);
  setPreferenceFromValueString(1, text.c_str(), storage);

  SetupLine line;
  for (std::int32_t end : {std::int32_t(size), std::int32_t(size / 2), std::int32_t(size) + 0}) {
    std::int32_t position = 0;
    while (position < end) {
      const std::int32_t before = position;
      line.reset();
      line.tokenize(position, text.data(), end);
      for (std::int32_t row = 0; row < kSetupKeywordCount; ++row) {
        std::int32_t count = 0;
        line.getAttribute(row, count);
      }
      if (position <= before) std::abort();  // every call consumes something
    }
  }

  // Whatever the writer lets through comes back unchanged.
  const std::vector<std::string> parts = fields(text);
  if (preferenceFieldIsWritable(parts[0].c_str(), PreferenceField::Section) &&
      preferenceFieldIsWritable(parts[1].c_str(), PreferenceField::Key) &&
      preferenceFieldIsWritable(parts[2].c_str(), PreferenceField::Value) &&
      preferenceFieldIsWritable(parts[2].c_str(), PreferenceField::Author)) {
    const std::string written =
        AM_STD::format("V_PROPERTY name='Author' id='0' value='%s'\n", parts[2]) +
        AM_STD::format("V_PROPERTY name='Preference' id='%d' value='%s:%s:%s'\n", 7, parts[0],
                       parts[1], parts[2]);
    KeepingStorage back;
    setPreferencesFromText(written.c_str(), back);
    if (back.author != parts[2]) std::abort();
    if (back.entries.size() != 1 || back.entries[0] != parts || back.ids[0] != 7) std::abort();
  }
  return 0;
}
