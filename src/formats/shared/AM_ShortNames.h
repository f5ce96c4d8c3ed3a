#pragma once
// Short texts for the value names of a parameter, for hosts that show a value in a few bytes
// (a VST 2 host's value text holds 7 characters): one text per name, each at most maxBytes bytes
// of whole UTF-8 characters, no two alike, so that every value shows as its own and a text
// typed back names one value.
//
//   const auto texts = AM_Formats::distinctShortNames({"Alternate 1", "Alternate 2"}, 7);
//   // {"Altrnt1", "Altrnt2"}
//
// Names that fit and whose cut is unique stay as they are (cut to maxBytes). Names whose cuts
// collide are squeezed (blanks go, and the lower-case vowels after each word's first letter),
// then cut; names still alike keep as much of that as leaves room for their position in the list.
//
// Thread: [any]; works on its arguments only (it allocates).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Formats {

std::vector<std::string> distinctShortNames(const std::vector<std::string_view>& names,
                                            std::size_t maxBytes);

}  // namespace AM_Formats
