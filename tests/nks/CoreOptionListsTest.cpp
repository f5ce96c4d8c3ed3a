// The value names of the core parameters "PForm", "PComp", "ChLay" and "SurrO".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_CoreOptionLists.h"

namespace core_option_lists_test_cpp {
namespace {

namespace {

std::vector<std::string> namesOf(const ValueNameView& view) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < view.count(); ++i) names.emplace_back(view.name(i));
  return names;
}

}  // namespace

TEST(CoreOptionLists, NamesHandedOutInValueOrder) {
  using namespace AM_CoreOptionLists;
  using Names = std::vector<std::string>;
  struct Case {
    const char* parameter;
    ValueNameView view;
    Names names;
  } cases[] = {
      {"PForm", patchFormatNames(), {"native", "qvp", "qvp extended"}},
      {"PComp", patchCompressionNames(), {"all modules", "active only"}},
      {"ChLay",
       channelLayoutNames(),
       {"auto/surround", "multichannel", "stereo 1+2", "stereo 3+4", "stereo 5+6", "stereo 7+8",
        "mono", "stereo-surround"}},
      {"SurrO", surroundOptionNames(), {"all channels", "no lfe", "dry c + lfe"}},
  };
  for (const Case& c : cases) EXPECT_EQ(namesOf(c.view), c.names) << c.parameter;
  // The lists hold one name more than is handed out for two of them.
  EXPECT_STREQ(kPatchFormats[3].text, "nksf");
  EXPECT_STREQ(kChannelLayouts[8].text, "mono-surround");
  EXPECT_EQ(patchFormatNames().name(3), nullptr);
  EXPECT_EQ(channelLayoutNames().name(8), nullptr);

  // Every text ends within its 32-byte field, the rest of which is zero.
  for (const auto& [list, count] :
       std::vector<std::pair<const ValueName*, std::size_t>>{{kPatchFormats, 4},
                                                             {kPatchCompressions, 2},
                                                             {kChannelLayouts, 9},
                                                             {kSurroundOptions, 3}})
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t length = ::strnlen(list[i].text, sizeof list[i].text);
      ASSERT_LT(length, sizeof list[i].text);
      for (std::size_t b = length; b < sizeof list[i].text; ++b) EXPECT_EQ(list[i].text[b], 0);
    }
}

}  // namespace
}  // namespace core_option_lists_test_cpp
