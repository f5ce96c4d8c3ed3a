#pragma once
// The SQL texts with which the preset browser's folders list and count their presets, over the
// library's tables main.presets and main.tagMap. They run nothing; the folders prepare them.
//
//   std::string sql = makePresetListQuery(20000, false, AM_Presets::widePath("\\Local\\Bass"));
//
// Every list statement answers presetID, name, path, format and the preset's favourite or junk
// mark (tagMap's row below 10000, NULL for none). A folder restriction is written into the text
// as a GLOB pattern that matches the folder's own name literally (quotes doubled; "[", "]", "*"
// and "?" escaped), so "A*" never matches its sibling "AB". Any other value a caller adds to a
// condition (a bank name, an author) is a bound parameter of the caller's, never text here.
//
// Thread: [any]; pure functions.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The column holds the folder or a folder below it; for a path ending in a backslash (the root
// "\") every folder below it.
std::string makePathGlobFilter(const std::filesystem::path& folder, std::string_view column);

// The presets that carry the tag, and their number.
std::string makePresetListQuery(std::int64_t tagID, bool includeJunk,
                                const std::optional<std::filesystem::path>& folder);
std::string makePresetCountQuery(std::int64_t tagID, bool includeJunk,
                                 const std::optional<std::filesystem::path>& folder);

// The presets that meet the condition (SQL over the alias p; may be empty), and their number:
// each preset counted once, whatever marks it holds.
std::string makeFilteredPresetListQuery(std::string_view condition, bool includeJunk,
                                        const std::optional<std::filesystem::path>& folder);
std::string makeFilteredPresetCountQuery(std::string_view condition, bool includeJunk,
                                         const std::optional<std::filesystem::path>& folder);

// The presets whose name (with its letter case) occurs more than once in the whole library,
// listed within the folder, in no particular order.
std::string makeDuplicateNamesQuery(const std::optional<std::filesystem::path>& folder);
