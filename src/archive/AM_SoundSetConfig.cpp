/*
 * Turns the JSON description inside an archive into values kept on the Reader, and checks the same
 * description for a report without storing anything. Reading starts in Reader::loadConfig, which
 * forgets the previous values, parses the entry and hands it to the configGet functions; each of
 * these stores one key, or logs the trouble and leaves the key unset. Reader::verifyConfig parses
 * in the same way but passes the configCheck functions a ConfigReport that collects errors and
 * notes. Both paths share the size limit, the name rule and the integer range, so a change to one
 * of those helpers changes both.
 */
#include "AM_SoundSetConfig.h"

#include <fmt/format.h>

#include <limits>

#include "AM_String.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace AM_FileArchive {

namespace {

// Keys a description may set; a new open forgets all of them first, so that values of an
// earlier archive never pass for this one's.
const char* const kDescriptionKeys[] = {
    ConfigKey::kManufacturer,
    ConfigKey::kMainProduct,
    ConfigKey::kSubProduct,
    ConfigKey::kMinProductVersion,
    ConfigKey::kTitle,
    ConfigKey::kAuthor,
    ConfigKey::kCopyright,
    ConfigKey::kDescription,
    ConfigKey::kRevision,
    ConfigKey::kFactoryContent,
    ConfigKey::kInstallNksContent,
    ConfigKey::kLanguage,
};

std::string pathText(const Reader& reader) { return reader.path().string(); }

// False also when the description is not an object, so a file holding just a list or a number is
// handled as one with missing keys. The const operator[] used after this test must not be given an
// absent key, which is why the lookups ask here first.
bool hasKey(const json& config, const char* key) {
  return config.is_object() && config.contains(key);
}

void logMissing(const Reader& reader, const char* key) {
  logLine(fmt::format("Warning: {} missed key '{}' in config file.", pathText(reader), key));
}

void logWrongType(const Reader& reader, const char* key, const char* type) {
  logLine(fmt::format("Error: config file of {} key '{}' is not of type {}.", pathText(reader), key,
                      type));
}

// The key's value when its type passes the test (typeName for the log); null once the missing
// key or the wrong type has been logged.
template <class IsType>
const json* valueOfType(const json& config, const Reader& reader, const char* key, IsType isType,
                        const char* typeName) {
  if (!hasKey(config, key)) {
    logMissing(reader, key);
    return nullptr;
  }
  // The pointer returned below refers into config and is valid only as long as config lives.
  const json& value = config[key];
  if (!(value.*isType)()) {
    logWrongType(reader, key, typeName);
    return nullptr;
  }
  return &value;
}

void logUnsafeName(const Reader& reader, const char* key, const std::string& name) {
  logLine(fmt::format("Error: config file of {} key '{}' value '{}' is not a single safe name.",
                      pathText(reader), key, name));
}

// Values that become file names.
bool namesAFile(std::string_view key) { return key == ConfigKey::kTitle; }

// An int is what the receipts and callers keep; a larger number would be cut to another one.
// Reading and the verify check both ask this, so that a value passes both or neither.
bool fitsInt(const json& value) {
  // Expects an integer value; callers test the type first. The parser stores non-negative numbers
  // as unsigned, and these have to be compared as unsigned: 18446744073709551615 read as a signed
  // 64-bit number would be -1 and pass. 2147483647 fits, 2147483648 does not.
  return value.is_number_unsigned()
             ? value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
             : value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                   value.get<std::int64_t>() <= std::numeric_limits<int>::max();
}

// The parser quotes the token it failed on, which may be a number of thousands of digits: a
// message keeps its first 200 bytes (whole UTF-8 characters).
std::string shortened(std::string text) {
  constexpr std::size_t kMost = 200;
  if (text.size() <= kMost) return text;
  // text[cut] is the first byte to be dropped. While it is a continuation byte the cut moves back
  // to the character's lead byte, which is then dropped too: a three-byte character at 199 to 201
  // leaves 199 bytes.
  std::size_t cut = kMost;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  text.resize(cut);
  return text + "...";
}

// Reports every failure by exception, length_error for the size and the parser's own for bad JSON,
// so callers keep it inside their try block.
json parseDescription(const AM_FileView& view) {
  if (view.size() > kMaxConfigBytes)
    throw std::length_error(
        fmt::format("{} is larger than {} bytes", kConfigFileName, kMaxConfigBytes));
  // A view without data still gives the parser a non-null range. The parser throws on empty input,
  // so an empty file ends as malformed.
  const char* begin = view.data() ? view.data() : "";
  return json::parse(begin, begin + view.size());
}

}  // namespace

// Accepts a name only if it can stand as one path element: not empty, not a dot name, with no
// control character and neither kind of slash on any platform. "A/B" is refused, "A.B" passes.
bool isSingleSafeName(std::string_view value) {
  if (value.empty() || value == "." || value == "..") return false;
  // The bytes are taken as unsigned because a signed char would make UTF-8 bytes from 0x80 up
  // negative, and the test below 0x20 would refuse them.
  for (const unsigned char c : value)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  return true;
}

// Packs up to three numbers into one, the first in the high 16 bits and the others in one byte
// each, so that versions compare as plain integers: "5.8.1" gives 0x00050801, and "5" gives
// 0x00050000. No part or more than three give nullopt; a part that is no number makes std::stoi
// throw, which the caller has to catch.
std::optional<unsigned int> parseProductVersion(const std::string& text) {
  // The pieces between dots; an empty last piece does not count, so "1." has one part and
  // "", "." no part at all.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t dot; (dot = text.find('.', start)) != std::string::npos; start = dot + 1)
    parts.push_back(text.substr(start, dot - start));
  if (start < text.size()) parts.push_back(text.substr(start));
  // The loop leaves one empty piece for ".", which std::stoi would throw on; clearing it makes the
  // answer nullopt instead.
  if (text == ".") parts.clear();
  if (parts.empty() || parts.size() > 3) return std::nullopt;
  unsigned int numbers[3] = {0, 0, 0};
  // An empty piece in the middle, as in "1..2", throws invalid_argument here, and a number too
  // large for int throws out_of_range.
  for (std::size_t i = 0; i < parts.size(); ++i) numbers[i] = unsigned(std::stoi(parts[i]));
  return (numbers[0] & 0xffffu) << 16 | (numbers[1] & 0xffu) << 8 | (numbers[2] & 0xffu);
}

// ---- Reading -------------------------------------------------------------------------------

bool Reader::loadConfig() {
  // Runs before anything can fail, so a load that returns false on a missing or oversized file
  // leaves none of these keys set.
  for (const char* key : kDescriptionKeys) removeUserData(key);
  // The size in the archive's listing is tested before readEntry, so an entry listed as too large
  // is never read; parseDescription tests the bytes received once more.
  if (const Entry* entry = findEntry(kConfigFileName); entry && entry->size > kMaxConfigBytes) {
    logLine(fmt::format("Error: config file malformed - {} is larger than {} bytes",
                        kConfigFileName, kMaxConfigBytes));
    return false;
  }
  const auto view = readEntry(kConfigFileName);
  if (!view) return false;
  try {
    const json config = parseDescription(*view);
    if (config.is_object() && config.contains(ConfigKey::kType) &&
        config[ConfigKey::kType].is_string()) {
      const auto& type = config[ConfigKey::kType].get_ref<const std::string&>();
      if (type == kTypeSoundSet) {
        configReadSoundSet(config, *this);
        return true;
      }
      if (type == kTypeLocale) {
        configGetString(config, *this, ConfigKey::kLanguage);
        configGetInteger(config, *this, ConfigKey::kRevision);
        return true;
      }
      // A type that is a string but neither of the two known ones ends the load with no value
      // stored.
      return false;
    }
    // A missing type, or one that is not a string, is logged but does not fail the load: the
    // description is read as a sound set and the answer is true.
    logLine(fmt::format("Error: config file of '{}' hasn't required key '{}'.", pathText(*this),
                        ConfigKey::kType));
    configReadSoundSet(config, *this);
    return true;
  } catch (const std::exception& e) {
    // Besides parse errors this catches what the configGet functions let through, such as a list
    // element that is not a string.
    logLine(fmt::format("Error: config file malformed - {}", shortened(e.what())));
    return false;
  }
}

// The getters return nothing, so a missing or wrong key is logged and the next one is still read;
// only an exception ends the sequence.
void configReadSoundSet(const json& config, Reader& reader) {
  configGetString(config, reader, ConfigKey::kManufacturer);
  configGetString(config, reader, ConfigKey::kMainProduct);
  configGetStringList(config, reader, ConfigKey::kSubProduct);
  configGetVersion(config, reader, ConfigKey::kMinProductVersion);
  for (const char* key :
       {ConfigKey::kTitle, ConfigKey::kAuthor, ConfigKey::kCopyright, ConfigKey::kDescription})
    configGetString(config, reader, key);
  configGetInteger(config, reader, ConfigKey::kRevision);
  configGetString(config, reader, ConfigKey::kFactoryContent);
  configGetString(config, reader, ConfigKey::kInstallNksContent);
}

void configGetString(const json& config, Reader& reader, const char* key) {
  const json* value = valueOfType(config, reader, key, &json::is_string, "string");
  if (!value) return;
  const auto& text = value->get_ref<const std::string&>();
  // Of the keys read here only the title has to pass the name rule; other strings are stored as
  // they stand.
  if (namesAFile(key) && !isSingleSafeName(text)) {
    logUnsafeName(reader, key, text);
    return;
  }
  reader.setUserData(key, text);
}

// Accepts a list or a single string and stores a list in both cases, so "A" is kept as one name.
// An empty list is stored as an empty list.
void configGetStringList(const json& config, Reader& reader, const char* key) {
  if (!hasKey(config, key)) return logMissing(reader, key);
  const json& value = config[key];
  std::vector<std::string> names;
  if (value.is_array()) {
    // get throws when an element is not a string. This happens before anything is stored, so the
    // key stays unset and loadConfig reports the file as malformed.
    for (const auto& element : value) names.push_back(element.get<std::string>());
  } else if (value.is_string()) {
    names.push_back(value.get<std::string>());
  } else {
    logLine(fmt::format("Warning: wrong type of key '{}' in config file of archive {}.", key,
                        pathText(reader)));
    return;
  }
  // One refused name drops the whole list. The names are tested before setUserData, so a partial
  // list is never stored.
  for (const auto& name : names) {
    if (!isSingleSafeName(name)) {
      logUnsafeName(reader, key, name);
      return;
    }
  }
  reader.setUserData(key, std::move(names));
}

void configGetVersion(const json& config, Reader& reader, const char* key) {
  if (!hasKey(config, key)) return logMissing(reader, key);
  const json& value = config[key];
  if (!value.is_string()) {
    logLine(fmt::format("Error: key '{}' of config file '{}' is not of type string.", key,
                        pathText(reader)));
    return;
  }
  const auto& text = value.get_ref<const std::string&>();
  try {
    if (const auto version = parseProductVersion(text)) reader.setUserData(key, *version);
  } catch (const std::exception& e) {
    logLine(fmt::format("Error: config file of {} key '{}' value '{}' creates exception: '{}'.",
                        pathText(reader), key, text, e.what()));
  }
}

// The value must be written as an integer: 3.0 is a floating-point number to the parser and is
// logged as the wrong type.
void configGetInteger(const json& config, Reader& reader, const char* key) {
  const json* value = valueOfType(config, reader, key, &json::is_number_integer, "integer");
  if (!value) return;
  if (!fitsInt(*value)) {
    logLine(fmt::format("Error: config file of {} key '{}' value {} is out of range.",
                        pathText(reader), key, value->dump()));
    return;
  }
  // get<int> converts without a range check of its own, so fitsInt has to come before it.
  reader.setUserData(key, value->get<int>());
}

// The title is there only after loadConfig has stored one, and the name rule keeps an empty title
// out. Otherwise the archive's file name is shown with its extension.
std::string Reader::displayName() const {
  if (const auto* title = userData<std::string>(ConfigKey::kTitle)) return *title;
  return AM_STD::pathToUtf8(path().filename());
}

// symlink_status does not follow links, so a link whose target is gone still counts as present.
bool hasConfigJson(const fs::path& folder) {
  return fs::symlink_status(folder / kConfigFileName).type() != fs::file_type::not_found;
}

// ---- Verify check --------------------------------------------------------------------------

void Reader::verifyConfig(ConfigReport& report) {
  // Goes on after a failed check, so one run reports as many problems as it can; the results of
  // the checks are not used because each has already written to the report. The Reader's stored
  // values are neither read nor changed.
  const Entry* entry = findEntry(kConfigFileName);
  if (entry && entry->size > kMaxConfigBytes) {
    report.errors.push_back(fmt::format("config: file malformed: '{} is larger than {} bytes'",
                                        kConfigFileName, kMaxConfigBytes));
    return;
  }
  const auto view = readEntry(kConfigFileName);
  if (!view) {
    report.errors.push_back(fmt::format("config: file '{}' not found", kConfigFileName));
    return;
  }
  report.notes.push_back(fmt::format("'{}' found.", kConfigFileName));
  try {
    const json config = parseDescription(*view);
    configCheckString(config, report, ConfigKey::kType, true);
    configCheckString(config, report, ConfigKey::kManufacturer, true);
    configCheckString(config, report, ConfigKey::kMainProduct, true);
    configCheckStringList(config, report, ConfigKey::kSubProduct);
    configCheckVersion(config, report, ConfigKey::kMinProductVersion);
    configCheckString(config, report, ConfigKey::kTitle, true);
    configCheckString(config, report, ConfigKey::kAuthor, false);
    configCheckString(config, report, ConfigKey::kCopyright, false);
    configCheckString(config, report, ConfigKey::kDescription, false);
    configCheckInteger(config, report, ConfigKey::kRevision);
  } catch (const std::exception& e) {
    // An exception ends the remaining checks, but the errors and notes gathered before it stay in
    // the report.
    report.errors.push_back(fmt::format("config: file malformed: '{}'", shortened(e.what())));
  }
}

namespace {

void missingKey(ConfigReport& report, const char* key) {
  report.errors.push_back(fmt::format("config: missing key '{}'.", key));
}

void acceptedValue(ConfigReport& report, const char* key, const std::string& value) {
  report.notes.push_back(fmt::format("config: key '{}' has value '{}'.", key, value));
}

// The key's value, or null once the key has been reported missing.
const json* presentOrMissing(const json& config, ConfigReport& report, const char* key) {
  if (hasKey(config, key)) return &config[key];
  missingKey(report, key);
  return nullptr;
}

// The answer is false in every case, so a check can report and fail in one return statement.
bool wrongType(ConfigReport& report, const char* key, const char* type) {
  report.errors.push_back(fmt::format("config: key '{}' is not of type {}.", key, type));
  return false;
}

// True means refused and reported, the opposite sense of the configCheck functions.
bool unsafeName(ConfigReport& report, const char* key, const std::string& value) {
  if (isSingleSafeName(value)) return false;
  report.errors.push_back(
      fmt::format("config: key '{}' value '{}' is not a single safe name.", key, value));
  return true;
}

}  // namespace

// True when the value is accepted, or when an optional key is absent, which leaves only a note. An
// optional key that is present must still be a string. With requiredValue the text has to match it
// exactly.
bool configCheckString(const json& config, ConfigReport& report, const char* key, bool required,
                       const std::optional<std::string>& requiredValue) {
  if (!hasKey(config, key)) {
    if (required) {
      missingKey(report, key);
      return false;
    }
    report.notes.push_back(fmt::format("config: key '{}' not set.", key));
    return true;
  }
  const json& value = config[key];
  if (!value.is_string()) return wrongType(report, key, "string");
  const auto& text = value.get_ref<const std::string&>();
  if (requiredValue && text != *requiredValue) {
    report.errors.push_back(fmt::format(
        "config: key '{}' has value '{}' but requried value is '{}'.", key, text, *requiredValue));
    return false;
  }
  if (namesAFile(key) && unsafeName(report, key, text)) return false;
  acceptedValue(report, key, text);
  return true;
}

// Takes the same two forms as configGetStringList, a list or one string, but looks at every name
// instead of stopping at the first refused one.
bool configCheckStringList(const json& config, ConfigReport& report, const char* key) {
  const json* present = presentOrMissing(config, report, key);
  if (!present) return false;
  const json& value = *present;
  if (value.is_array()) {
    std::vector<std::string> names;
    for (const auto& element : value) names.push_back(element.get<std::string>());
    bool safe = true;
    // unsafeName stands before && so that it runs for each name even after one has failed; the
    // other way round, ["a/b", ".."] would report only the first.
    for (const auto& name : names) safe = !unsafeName(report, key, name) && safe;
    if (!safe) return false;
    report.notes.push_back(
        fmt::format("config: key '{}' has values: ['{}'].", key, fmt::join(names, "', '")));
    return true;
  }
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (unsafeName(report, key, text)) return false;
    acceptedValue(report, key, text);
    return true;
  }
  report.errors.push_back(fmt::format("config: wrong type of key '{}'.", key));
  return false;
}

// Tests the text character by character and converts nothing. It is stricter than
// parseProductVersion about a dot at the end: "1." is refused here but is one part there.
bool configCheckVersion(const json& config, ConfigReport& report, const char* key) {
  const json* value = presentOrMissing(config, report, key);
  if (!value) return false;
  if (!value->is_string()) return wrongType(report, key, "string");
  const auto& text = value->get_ref<const std::string&>();
  const auto formatError = [&] {
    report.errors.push_back(fmt::format(
        "config: key '{}' value '{}' has not the correct format of 'x', 'x.x' or 'x.x.x'", key,
        text));
    return false;
  };
  int dots = 0;
  char previous = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      // Each dot needs a digit before it, which refuses ".1" and "1..2".
      if (i == 0 || previous == '.') return formatError();
      ++dots;
    } else if (c < '0' || c > '9') {
      report.errors.push_back(
          fmt::format("config: key '{}' has invalid string value '{}'.", key, text));
      return false;
    }
    previous = c;
  }
  if (text.empty() || previous == '.' || dots > 2) return formatError();
  acceptedValue(report, key, text);
  return true;
}

bool configCheckInteger(const json& config, ConfigReport& report, const char* key) {
  const json* value = presentOrMissing(config, report, key);
  if (!value) return false;
  if (!value->is_number_integer()) return wrongType(report, key, "integer");
  // The same range test as in configGetInteger, so a number accepted here is one that reading can
  // store as an int.
  if (!fitsInt(*value)) {
    report.errors.push_back(
        fmt::format("config: key '{}' value {} is out of range.", key, value->dump()));
    return false;
  }
  acceptedValue(report, key, value->dump());
  return true;
}

}  // namespace AM_FileArchive
