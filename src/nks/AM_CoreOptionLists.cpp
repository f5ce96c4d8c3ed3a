/*
 * Keeps the option texts in constant arrays and hands out views that begin at an array's first
 * text.
 */
#include "AM_CoreOptionLists.h"

namespace AM_CoreOptionLists {

const ValueName kPatchFormats[4] = {{"native"}, {"qvp"}, {"qvp extended"}, {"nksf"}};
const ValueName kPatchCompressions[2] = {{"all modules"}, {"active only"}};
const ValueName kChannelLayouts[9] = {{"auto/surround"}, {"multichannel"},    {"stereo 1+2"},
                                      {"stereo 3+4"},    {"stereo 5+6"},      {"stereo 7+8"},
                                      {"mono"},          {"stereo-surround"}, {"mono-surround"}};
const ValueName kSurroundOptions[3] = {{"all channels"}, {"no lfe"}, {"dry c + lfe"}};

namespace {

// The view steps from text to text by sizeof(ValueName), and count alone sets its end, so count
// must not exceed N. Channel layouts pass 8 of 9, which leaves out the last name.
template <std::size_t N>
ValueNameView firstNames(const ValueName (&list)[N], std::int32_t count) {
  return ValueNameView(list[0].text, sizeof(ValueName), count);
}

}  // namespace

ValueNameView patchFormatNames() { return firstNames(kPatchFormats, 3); }
ValueNameView patchCompressionNames() { return firstNames(kPatchCompressions, 2); }
ValueNameView channelLayoutNames() { return firstNames(kChannelLayouts, 8); }
ValueNameView surroundOptionNames() { return firstNames(kSurroundOptions, 3); }

}  // namespace AM_CoreOptionLists
