#pragma once
// AM_ParameterNameIndex: the parameters of an engine by short name, so that a preset text's
// name=value lines and the look-ups by module and name cost the same however many parameters
// the engine has. Every name of a record counts: its short name, or with hasAliases each name of
// its alias list. A name maps to the global indices of the records that carry it, ascending.
//
//   AM_ParameterNameIndex index;
//   index.build(records, count);                            // once, after set-up
//   index.firstInRange("Atk", base, end, start);           // the reader's search of a module
//
// Thread: built once on the thread that sets the parameters up; [any] afterwards (read only).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ParameterInfo.h"

class AM_ParameterNameIndex {
 public:
  // Indexes every name of records[0, count).
  void build(const ParameterInfo* records, std::int32_t count);
  bool empty() const { return mIndices.empty(); }

  // The indices of the records carrying the name, ascending, or null.
  const std::vector<std::int32_t>* find(std::string_view name) const;
  // The first record in [start, end) carrying the name, else the first in [begin, start), else
  // -1: a search of the records [begin, end) that starts at `start` and wraps once.
  std::int32_t firstInRange(std::string_view name, std::int32_t begin, std::int32_t end,
                            std::int32_t start) const;

 private:
  std::unordered_map<std::string, std::vector<std::int32_t>> mIndices;
};
