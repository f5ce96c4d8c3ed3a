#pragma once
// The sound-set description "config.json" at the top of every sound set and language pack.
//
// When a reader opens an archive it reads the description into its user data (loadConfig):
//   "manufacturer", "main_product", "title", "author", "copyright", "description",
//   "factory_content", "install_nks_content", "language"  -> std::string
//   "sub_product"                                         -> std::vector<std::string>
//   "min_product_version"                                 -> unsigned int (packed version)
//   "revision"                                            -> int
// Every problem is one debug-log line and leaves the value unset; callers treat an unset value
// as missing. "title" and each "sub_product" become file names (receipts, content folders), so
// a value that is not one safe name is refused like a value of the wrong type.
//
// The verify check (Reader::verifyConfig) is stricter and reports into a ConfigReport instead of
// the log.
//
// Thread: [any]; reading happens inside Reader::open on the thread that opens the reader.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AM_FileArchive.h"

namespace AM_FileArchive {

inline constexpr const char* kConfigFileName = "config.json";
inline constexpr const char* kTypeSoundSet = "qorv-soundset";
inline constexpr const char* kTypeLocale = "qorv-locale";

namespace ConfigKey {
inline constexpr const char* kType = "type";
inline constexpr const char* kManufacturer = "manufacturer";
inline constexpr const char* kMainProduct = "main_product";
inline constexpr const char* kSubProduct = "sub_product";
inline constexpr const char* kMinProductVersion = "min_product_version";
inline constexpr const char* kTitle = "title";
inline constexpr const char* kAuthor = "author";
inline constexpr const char* kCopyright = "copyright";
inline constexpr const char* kDescription = "description";
inline constexpr const char* kRevision = "revision";
inline constexpr const char* kFactoryContent = "factory_content";
inline constexpr const char* kInstallNksContent = "install_nks_content";
inline constexpr const char* kLanguage = "language";
}  // namespace ConfigKey

// A description larger than this is not parsed: a real one is a few hundred bytes.
inline constexpr std::uint64_t kMaxConfigBytes = 1024 * 1024;

// Findings of the verify check.
struct ConfigReport {
  std::vector<std::string> errors;
  std::vector<std::string> notes;
};

// [any] True when a description value can serve as one file or folder name: not empty, not "."
// or "..", no "/" or "\", no control characters.
bool isSingleSafeName(std::string_view value);

// [any] "x", "x.x" or "x.x.x" packed as major (16 bits) << 16 | minor (8 bits) << 8 | patch
// (8 bits); missing parts count 0. Nothing for no part or more than three; a part that is not
// a number throws std::invalid_argument or std::out_of_range (std::stoi).
std::optional<unsigned int> parseProductVersion(const std::string& text);

// Value readers: each stores the key's value in the reader's user data or logs one line.
void configReadSoundSet(const nlohmann::json& config, Reader& reader);
void configGetString(const nlohmann::json& config, Reader& reader, const char* key);
void configGetStringList(const nlohmann::json& config, Reader& reader, const char* key);
void configGetVersion(const nlohmann::json& config, Reader& reader, const char* key);
void configGetInteger(const nlohmann::json& config, Reader& reader, const char* key);

// Checks: true when the key passes; findings go into the report.
bool configCheckString(const nlohmann::json& config, ConfigReport& report, const char* key,
                       bool required, const std::optional<std::string>& requiredValue = {});
bool configCheckStringList(const nlohmann::json& config, ConfigReport& report, const char* key);
bool configCheckVersion(const nlohmann::json& config, ConfigReport& report, const char* key);
bool configCheckInteger(const nlohmann::json& config, ConfigReport& report, const char* key);

// [any] True when folder/config.json exists as anything (file, folder, link). A failing status
// query throws.
bool hasConfigJson(const std::filesystem::path& folder);

}  // namespace AM_FileArchive
