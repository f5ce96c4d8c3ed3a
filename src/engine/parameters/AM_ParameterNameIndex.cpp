/*
 * Fills a hash map from name to ascending record indices in one pass, then answers range searches
 * by binary search in a name's list. build has to finish before look-ups start; running it again
 * clears the map, so pointers handed out by find stop being valid.
 */
#include "AM_ParameterNameIndex.h"

#include <algorithm>
#include <cstring>

void AM_ParameterNameIndex::build(const ParameterInfo* records, std::int32_t count) {
  mIndices.clear();
  if (!records) return;
  for (std::int32_t i = 0; i < count; ++i) {
    const ParameterInfo& r = records[i];
    constexpr std::size_t size = sizeof r.shortName;
    if (!r.hasAliases) {
      // A name that fills its field without a terminator is no name.
      const std::size_t length = ::strnlen(r.shortName, size);
      if (length < size) mIndices[std::string(r.shortName, length)].push_back(i);
      continue;
    }
    // Aliases sit back to back, each ended by a zero byte, and an empty name or the end of the
    // field closes the list: "Atk" and "A1" are read at offsets 0 and 4.
    for (std::size_t offset = 0; offset < size && r.shortName[offset] != 0;) {
      const std::size_t length = ::strnlen(r.shortName + offset, size - offset);
      std::vector<std::int32_t>& list = mIndices[std::string(r.shortName + offset, length)];
      // A record listing the same alias twice is still one record.
      if (list.empty() || list.back() != i) list.push_back(i);
      offset += length + 1;
    }
  }
}

const std::vector<std::int32_t>* AM_ParameterNameIndex::find(std::string_view name) const {
  const auto it = mIndices.find(std::string(name));
  return it == mIndices.end() ? nullptr : &it->second;
}

std::int32_t AM_ParameterNameIndex::firstInRange(std::string_view name, std::int32_t begin,
                                                 std::int32_t end, std::int32_t start) const {
  const std::vector<std::int32_t>* list = find(name);
  if (!list || begin >= end) return -1;
  // std::clamp is undefined when begin exceeds end, hence the test above. With begin 10, end 20
  // and start 15, the list {3, 12, 18} gives 18, while {3, 12} wraps round and gives 12.
  start = std::clamp(start, begin, end);
  const auto from = std::lower_bound(list->begin(), list->end(), start);
  if (from != list->end() && *from < end) return *from;
  const auto wrapped = std::lower_bound(list->begin(), list->end(), begin);
  if (wrapped != list->end() && *wrapped < start) return *wrapped;
  return -1;
}
