/*
 * Reads the folder expansion preference as a tree depth, opens or closes the folders to match it,
 * and puts preset extensions into dotted form.
 */
#include "PresetListSettings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "AM_PresetFolders.h"

namespace {

constexpr int kAllLevels = 999;

}  // namespace

int folderExpansionLevel(const char* text) {
  if (!text) return 1;
  // The position in this table is the level itself, so the order must stay: "two down" gives 3.
  static constexpr std::array<std::string_view, 5> kNamed = {"none", "top level only", "one down",
                                                             "two down", "three down"};
  const std::string_view value(text);
  for (std::size_t index = 0; index < kNamed.size(); ++index)
    if (value == kNamed[index]) return int(index);
  if (value == "all levels") return kAllLevels;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // A number too large even for 64 bits still counts by its sign.
  if (error == std::errc::result_out_of_range) return value.starts_with('-') ? -1 : kAllLevels;
  // Trailing text makes the whole value invalid: "3x" gives -1, not 3.
  if (error != std::errc() || end != value.data() + value.size()) return -1;
  if (number >= 5) return kAllLevels;
  // Clamped before narrowing, so a huge negative number cannot wrap into a positive level.
  return int(std::max<std::int64_t>(number, INT32_MIN));
}

void applyFolderExpansionLevel(PresetFolder& root, int level) {
  root.setExpanded(true);
  forEachFolder(root, [&root, level](PresetFolder& folder) {
    if (&folder != &root) folder.setExpanded(folder.depth() <= level);
  });
}

std::string presetExtensionWithDot(std::string_view extension) {
  if (extension.empty() || extension.front() == '.') return std::string(extension);
  std::string withDot(1, '.');
  withDot.append(extension);
  return withDot;
}
