#pragma once
// The two kinds of folder path a preset library deals in, and the SQL conditions over them.
//
// A file-system path is the native path of a folder or file on disk ("/home/.../Presets/Bass").
// A database path names a folder the way the library stores it in its tables and shows it in
// the browser: the root's database path followed by the sub-folders below that root, joined
// with backslashes ("\Local\Bass"). Database paths live in std::filesystem::path objects
// whose text is that backslash form; stored copies in the database are its UTF-8 text.
//
// Paths of either kind are compared element by element, never as text prefixes, so the
// folder "...\Presets2" does not lie inside "...\Presets". Database paths split at
// backslashes and at slashes (older marks dumps wrote slashes); empty elements are ignored.
//
// Thread: [any]; pure functions.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AM_Sqlite.h"

namespace AM_Presets {

// The UTF-8 text of a path of either kind, and a path from UTF-8 text.
std::string narrowPath(const std::filesystem::path& path);
std::filesystem::path widePath(std::string_view utf8);

// The elements of a database path. rooted: the path begins with a separator.
struct DatabasePathElements {
  bool rooted = false;
  std::vector<std::string> elements;
};
DatabasePathElements databasePathElements(const std::filesystem::path& databasePath);
bool sameDatabasePath(const std::filesystem::path& a, const std::filesystem::path& b);
// The elements of the path below the root; nothing when the path is not the root or inside it.
std::optional<std::vector<std::string>> databasePathBelow(const std::filesystem::path& root,
                                                          const std::filesystem::path& path);
// The database path with the elements appended, one backslash between each (a separator at
// the end of the base is not doubled). No elements: the base unchanged.
std::filesystem::path appendToDatabasePath(const std::filesystem::path& base,
                                           const std::vector<std::string>& elements);

// The same for file-system paths: compared after lexical normalisation, a trailing separator
// ignored.
bool sameFileSystemPath(const std::filesystem::path& a, const std::filesystem::path& b);
std::optional<std::vector<std::string>> fileSystemPathBelow(const std::filesystem::path& root,
                                                            const std::filesystem::path& path);
std::filesystem::path appendToFileSystemPath(const std::filesystem::path& base,
                                             const std::vector<std::string>& elements);

// The file name begins with "._" (a resource-fork companion some systems leave beside files).
bool isAppleDoubleName(const std::filesystem::path& path);

}  // namespace AM_Presets

// The text as a GLOB pattern that matches only itself: "[" written "[[]", "]" written "[]]", and
// the wildcards "*" and "?" written "[*]" and "[?]". "It's [A]" gives "It's [[]A[]]".
std::string escapeGlobPattern(std::string_view text);

// The SQL condition that the column holds a folder or a path below it, with the folder as two
// bound parameters: "(column GLOB ?<first> OR column = ?<first + 1>)". bindFolderPath binds them.
std::string folderPathClause(std::string_view column, int firstParameter);

// Binds the folder of folderPathClause: its escaped text followed by "\*" to the first
// parameter, its plain text to the second.
void bindFolderPath(AM_Sqlite::Statement& statement, int firstParameter,
                    const std::filesystem::path& folder);
