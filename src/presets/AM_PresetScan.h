#pragma once
// Reading preset files into a library: the record of one collected file and the meta-comment
// delegate that fills it. A file's author, description, usage and bank come from its meta
// comment (AM_Parser.h); its tags are looked up by name in the attached tags database, or by
// alternative name in the library's taxonomy.
//
// Thread: a delegate, its lookup and its entry belong to one parse on one thread (the editor's
// for a single file, the scan thread's during a scan, each on its own connection).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AM_Parser.h"
#include "AM_Sqlite.h"

namespace AM_Tags {
class Description;
}

// One preset file as a scan collects it.
struct PresetScanEntry {
  int format = 0;  // PresetFormat; 0 leaves the entry out
  std::filesystem::path filePath;
  std::filesystem::path databaseFolder;
  std::int64_t last = 0;  // last-write time, seconds since 1970
  std::string author, desc, use, bank;
  std::vector<std::int64_t> tags;  // each once, in the order first met
  // The file's print as the parse read it (size -1: not read), and the ID its row gets.
  std::int64_t size = -1;
  std::int64_t hash = 0;
  std::int64_t presetID = -1;
};

namespace AM_Presets {

// Tag texts the parse could not place, with how often each was met.
using DroppedTagTally = std::map<std::string, int>;

// Looks tag groups and tags up by name in the tags tables (the attached tags database on a
// library's connection, where the unqualified names resolve to it), keeping its statements
// for the next lookup and the answers of up to kRemembered names of each kind (the tags
// database does not change while a lookup lives: a scan asks the same few names for every file).
class TagLookup {
 public:
  static constexpr std::size_t kRemembered = 4096;

  explicit TagLookup(AM_Sqlite::Database connection);

  // The group of that name among the top-level groups, or among the sub-groups of the parent;
  // when no row has the name and a taxonomy is given, the taxonomy's group with that
  // alternative name. SQLite errors are logged ("sqlite error:...") and find nothing.
  std::optional<std::int64_t> groupID(const AM_Tags::Description* taxonomy, std::string_view name,
                                      std::optional<std::int64_t> parentID);
  // The tag of that name in the group (a NULL ID reads as -1). SQLite errors throw.
  std::optional<std::int64_t> tagID(std::string_view name, std::int64_t tagGroupID);

 private:
  AM_Sqlite::Database mConnection;
  AM_Sqlite::StatementPtr mTopGroup{nullptr, AM_Sqlite::deleteStatement};
  AM_Sqlite::StatementPtr mSubGroup{nullptr, AM_Sqlite::deleteStatement};
  AM_Sqlite::StatementPtr mTag{nullptr, AM_Sqlite::deleteStatement};
  // Keyed by the parent (-1 for a top-level group) or the group, and the name.
  using Key = std::pair<std::int64_t, std::string>;
  std::map<Key, std::optional<std::int64_t>> mGroups;
  std::map<Key, std::optional<std::int64_t>> mTags;
};

class PresetParseDelegate final : public AM_Parser::Delegate {
 public:
  // One delegate per parsed file; the lookup (and its prepared statements) may serve many.
  // tally may be null (a single file's unknown tags are not reported).
  PresetParseDelegate(TagLookup& lookup, const AM_Tags::Description& taxonomy,
                      PresetScanEntry& entry, DroppedTagTally* tally);

  // A preset may not define favourites: throws std::runtime_error.
  void setFavouriteCount(int count) override;
  void beginKey(std::string_view key) override;
  void setCategory(std::string_view key, std::string_view category,
                   std::optional<std::string_view> alternative) override;
  void addValue(std::string_view key, std::string_view category, std::string_view value,
                std::optional<std::string_view> alternative, int encoding) override;
  bool valuesAreCategories() override { return false; }
  bool requiresMetaHeader() override { return true; }

 private:
  enum class Target { None, Text, TagGroup };
  // A key whose value is one of the entry's text fields.
  struct TextKey {
    std::string_view key;
    std::string PresetScanEntry::*field;
    // The value that stands for none (the field stays empty), and the line that logs it.
    const char* noneValue;
    const char* noneLog;
  };
  static const TextKey kTextKeys[4];

  void addTag(std::string_view key, std::string_view category, std::string_view value);

  TagLookup& mLookup;
  const AM_Tags::Description& mTaxonomy;
  PresetScanEntry& mEntry;
  DroppedTagTally* mTally;
  Target mTarget = Target::None;
  const TextKey* mTextKey = nullptr;  // with Target::Text
  std::optional<std::int64_t> mGroup;
  std::optional<std::int64_t> mSubGroup;
  std::vector<std::int64_t> mReportedTwice;  // tags whose repetition was logged
};

// A 64-bit hash of a file's bytes; with the size it tells presets of equal content.
std::int64_t contentHash(std::string_view bytes);

// The file's last-write time in seconds since 1970. Throws std::filesystem::filesystem_error.
std::int64_t lastWriteSeconds(const std::filesystem::path& file);

// How long a scan with "Slow Preset Scan" waits after reading its files, given the seconds it
// took so far: up to a minute in all, counted in whole seconds (12.7 s gives 48).
int slowScanWaitSeconds(double elapsedSeconds);

}  // namespace AM_Presets
