#pragma once
// Titles of a plug-in's parameters for a host's lists (automation lanes, generic editors): one
// text per parameter that no other parameter has, so that a musician can tell the lanes apart.
// Both envelopes have an "Attack"; the titles name the module first, as the VST2 names do:
//
//   AM_Formats::ParameterTitleSource env1{"ENV1", "Attack", "Att"}, env2{"ENV2", "Attack", "Att"};
//   const auto titles = AM_Formats::uniqueParameterTitles({env1, env2}, {"Program"}, 127);
//   // {"ENV1: Attack", "ENV2: Attack"}
//
// A title is "<module>: <long name>" (the module's name cut to 31 bytes, as the VST2 names cut
// it). Should two parameters still meet, or meet a reserved title (the format's own entries:
// the program list, controller proxies), the later one adds its short name in brackets, then a
// number; the earlier keeps its plain title, so adding a parameter never renames those before
// it. Every title is cut to maxBytes on a character boundary before it is compared; a room too
// small for the numbers (under 8 bytes) may leave titles alike.
//
// Thread: [any]; works on its arguments only (it allocates).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Formats {

struct ParameterTitleSource {
  std::string_view module;
  std::string_view longName;
  std::string_view shortName;
};

std::vector<std::string> uniqueParameterTitles(const std::vector<ParameterTitleSource>& parameters,
                                               const std::vector<std::string_view>& reserved,
                                               std::size_t maxBytes);

}  // namespace AM_Formats
