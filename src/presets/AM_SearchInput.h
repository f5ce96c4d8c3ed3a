#pragma once
// The one line of the browser's search field read into a search: free text, then tag
// filters each introduced by '#' ("#Bass", "#tag=Bass", "#Bass:Sub", "#Character:any"),
// and a search shown back as the text of the field. A stored search (history or saved search)
// is a SearchItem: its query and the input as the user typed it.
//
//   AM_Presets::SearchItem item;
//   item.setQuery("deep #Bass #Character:*", {}, {}, taxonomy);
//   // item.query.searchString "deep", tagsIncluded {Bass}, allInGroup {Character's group}
//
// Thread: [editor] for items held by a library's search lists; the functions are pure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AM_SearchQuery.h"

namespace AM_Tags {
class Description;
}

namespace AM_Presets {

struct SearchItem {
  std::int64_t ID = 0;
  std::int64_t created = 0;  // seconds since 1970-01-01 UTC
  std::string name;          // empty for history items
  SearchQuery query;
  std::string userInput;

  // Takes the input and rebuilds the query from it: the given tags and groups first, then the
  // input's text and tag filters.
  void setQuery(std::string_view input, const std::vector<std::int64_t>& tagIDs,
                const std::vector<std::int64_t>& groupIDs, const AM_Tags::Description& taxonomy);
};

// The search text and the tag filters of an input, each trimmed; empty filters
// are dropped. A '#' starts a filter only outside double quotes, at the start or after a
// blank or control character, and never as the input's last byte.
struct SplitSearchInput {
  std::string searchText;
  std::vector<std::string> tagSpecs;
};
SplitSearchInput splitSearchInput(std::string_view input);

// Sets the query's search text and applies each tag filter to its tag lists.
void parseSearchInput(std::string_view input, SearchQuery& query,
                      const AM_Tags::Description& taxonomy);
// Runs the handler of the keyword ("tag", also for any unknown keyword) with the pieces of the
// filter (split at '=').
bool applyTagSpec(std::string_view keyword, const std::vector<std::string>& parts,
                  SearchQuery& query, const AM_Tags::Description& taxonomy);
// The "tag" handler: a tag name (or "sub-group:tag") to include, or a whole group
// ("group:any", "group:all", "group:*").
bool addTagSpec(const std::vector<std::string>& parts, SearchQuery& query,
                const AM_Tags::Description& taxonomy);

}  // namespace AM_Presets
