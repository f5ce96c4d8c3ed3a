#pragma once
// Test support: host states restored one after another into an instance, and whether each
// leaves its sound marked edited (the preset bar's mark), in an order that shows a restore both
// setting and clearing the mark: an edited sound's state, the same state as an older version
// wrote it (without the "#edited" line), the edited one again, an unedited sound's.
#include <string>
#include <vector>

namespace trx_test {

struct RestoredMark {
  const char* what;
  std::string state;
  bool marked;
};

inline std::vector<RestoredMark> restoredMarks(const std::string& edited, const std::string& older,
                                               const std::string& plain) {
  return {{"edited", edited, true},
          {"an older version's", older, false},
          {"edited again", edited, true},
          {"unedited", plain, false}};
}

}  // namespace trx_test
