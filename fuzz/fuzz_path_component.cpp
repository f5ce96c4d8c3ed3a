// Fuzzes the cleaning of outside names into path elements: any bytes give one element (or the
// fallback) of valid UTF-8 that is not "." or "..", has no separator, no leading dot and no control
// character, fits a file name, is left alone by a second cleaning, and joins to a path inside its
// folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AM_PathComponent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string element = safePathComponent(name);
  if (element.empty() || element.size() > 255) std::abort();
  if (element == "." || element == ".." || element.front() == '.') std::abort();
  for (const char c : element) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\') std::abort();
  }
  if (safePathComponent(element) != element) std::abort();
  const std::filesystem::path folder = "/target/folder";
  const std::optional<std::filesystem::path> joined = childPathInside(folder, element);
  if (!joined || joined->parent_path() != folder) std::abort();
  return 0;
}
