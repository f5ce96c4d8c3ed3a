#pragma once
// The tags database: the product's tag-list file and NKS map file compiled into a small SQLite
// file that a preset library attaches as "tagsDB" and loads as its tag taxonomy (AM_Tags.h).
//
// The tag-list file is written in the syntax of the meta comment without its header
// (AM_Parser.h), for example:
//   Favourites: 9
//   Categories:
//   'Bass: Sub, Deep/Low, Lead: Mono'
//   Character:
//   'Warm, Bright // a comment'
// "Favourites" must come first, so that the favourites group gets ID 0 and its marks the tag
// IDs 0 ("Junk") to n - 1 ("Favourite 1" ...); every following group k gets the tag IDs from
// k * 10000 in the order the file creates them. "Categories" (or "CategoriesHidden", which
// shows no groups) opens a sub-group at each "name:"; every other key is a flat group. A tag
// named twice in one group, a group named twice and a sub-group named twice in its group abort
// the build with a std::runtime_error naming it.
//
// updateTagsDatabase rebuilds the file when it is missing, cannot be read (damaged: compiled anew
// from the tag list, without the NKS map's part when there is no map), or is older than the tag
// list (only while an NKS map file exists); a build is made in a temporary file beside the target,
// in one transaction, and renamed over it when complete, so a failed or interrupted build never
// leaves a partial tags database behind, the database of the earlier list stays in use, and the
// next start builds it again.
//
// Thread: runs on the thread that sets up a library, before the database is attached. Does file
// and database I/O.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "AM_Parser.h"
#include "AM_Sqlite.h"

// Brings the tags database up to date from the tag-list file and the NKS map file. Throws the
// delegate's std::runtime_error (a duplicate name) and SQLite and file-system errors.
void updateTagsDatabase(const std::filesystem::path& tagsDatabasePath,
                        const std::filesystem::path& tagListPath,
                        const std::filesystem::path& nksMapPath);

// Drops and creates the nine tables of the tags database and inserts its tagGlobals row
// (version 1, the product named by the tag-list file's stem without its last eight characters,
// the creation time in seconds since 1970, displaysGroups 1, NKSKind 1, NKSVersion 0). A failure
// is printed to the standard error stream and thrown.
void createTagDatabase(const AM_Sqlite::Database& connection, std::string_view tagListStem);

// Makes sure of the group "Favourites" (ID 0, mode 2, when it has to be made) and its marks:
// "Junk" (tag 0) and "Favourite 1" ... (tags 1 to n - 1, alternative name the number), with n
// the count clamped to 2..98. Marks that exist are left alone. SQLite errors are logged.
void createFavouriteTags(const AM_Sqlite::Database& connection, int count);

namespace AM_Tags {

// Writes the groups and tags of a tag-list file into the tags database while the file is
// parsed.
class DatabaseCreationDelegate final : public AM_Parser::Delegate {
 public:
  explicit DatabaseCreationDelegate(AM_Sqlite::Database connection);

  void setFavouriteCount(int count) override;
  void beginKey(std::string_view key) override;
  void setCategory(std::string_view key, std::string_view category,
                   std::optional<std::string_view> alternative) override;
  void addValue(std::string_view key, std::string_view category, std::string_view value,
                std::optional<std::string_view> alternative, int encoding) override;
  bool valuesAreCategories() override { return false; }
  bool requiresMetaHeader() override { return false; }
  void setDisplaysGroups(bool displaysGroups) override;
  std::optional<int> favouriteCount() const override { return mFavouriteCount; }

 private:
  std::optional<std::int64_t> findGroup(std::string_view name, std::optional<std::int64_t> parent);
  std::int64_t insertGroup(std::string_view name, std::int32_t mode,
                           std::optional<std::int64_t> parent,
                           std::optional<std::string_view> alternative);
  void insertTag(std::string_view name, std::int64_t groupID,
                 std::optional<std::string_view> alternative);

  AM_Sqlite::Database mConnection;
  bool mAllowDuplicates = false;  // nothing sets it: a duplicate is always an error
  std::optional<int> mFavouriteCount;
  std::optional<std::int64_t> mGroup;
  std::optional<std::int64_t> mSubGroup;
  std::int64_t mGroupCount = 0;
  std::int64_t mNextTagID = 0;
  bool mDisplaysGroups = true;
  AM_Sqlite::Statement mFindTopGroup;
  AM_Sqlite::Statement mFindSubGroup;
  AM_Sqlite::Statement mInsertGroup;
  AM_Sqlite::Statement mFindTag;
  AM_Sqlite::Statement mInsertTag;
};

}  // namespace AM_Tags
