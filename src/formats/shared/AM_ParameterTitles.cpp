#include "AM_ParameterTitles.h"

#include <unordered_map>
#include <unordered_set>

#include "AM_FieldText.h"

namespace AM_Formats {

namespace {

std::string titleCut(std::string_view text, std::size_t maxBytes) {
  return std::string(text.substr(0, AM_STD::utf8CutLength(text, maxBytes)));
}

// The start of text that leaves room for a suffix, without the blanks it would end on.
std::string titleWithSuffix(const std::string& text, const std::string& suffix,
                            std::size_t maxBytes) {
  std::string head = titleCut(text, maxBytes > suffix.size() ? maxBytes - suffix.size() : 0);
  while (!head.empty() && head.back() == ' ') head.pop_back();
  return titleCut(head + suffix, maxBytes);
}

}  // namespace

std::vector<std::string> uniqueParameterTitles(const std::vector<ParameterTitleSource>& parameters,
                                               const std::vector<std::string_view>& reserved,
                                               std::size_t maxBytes) {
  std::unordered_set<std::string> taken;
  for (const std::string_view r : reserved) taken.insert(titleCut(r, maxBytes));
  // The next number to try per plain title: a name shared by many costs each one step.
  std::unordered_map<std::string, std::size_t> nextNumber;
  std::vector<std::string> titles;
  titles.reserve(parameters.size());
  for (const ParameterTitleSource& p : parameters) {
    const std::string plain = titleCut(p.module, 31) + ": " + std::string(p.longName);
    std::string title = titleCut(plain, maxBytes);
    if (taken.count(title))
      title = titleWithSuffix(plain, " (" + std::string(p.shortName) + ")", maxBytes);
    if (taken.count(title)) {
      // More numbers than titles always find a free one, unless the room cannot hold them.
      const std::size_t last = parameters.size() + reserved.size() + 2;
      std::size_t& n = nextNumber.try_emplace(plain, 2).first->second;
      do {
        title = titleWithSuffix(plain, " " + std::to_string(n++), maxBytes);
      } while (taken.count(title) && n <= last);
    }
    taken.insert(title);
    titles.push_back(std::move(title));
  }
  return titles;
}

}  // namespace AM_Formats
