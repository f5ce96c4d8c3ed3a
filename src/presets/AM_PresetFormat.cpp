/*
 * Translates between file extensions and the stored format codes through one table in which an
 * entry's index is its code; the searches start at 1, so the entry for kFormatNone is not matched.
 */
#include "AM_PresetFormat.h"

#include <array>
#include <string>

#include "AM_LibraryPaths.h"

namespace AM_Presets {

namespace {

constexpr std::array<std::string_view, 8> kExtensions = {
    "", ".qvp", ".nksf", ".aupreset", ".fxp", ".vstpreset", ".nksfx", ".tfx"};

}  // namespace

bool isPresetFile(const std::filesystem::path& path) {
  const std::string extension = narrowPath(path.extension());
  if (extension.empty()) return false;
  for (std::size_t code = 1; code < kExtensions.size(); ++code)
    if (extension == kExtensions[code]) return true;
  return false;
}

int formatOfFile(const std::filesystem::path& path) {
  std::string extension = narrowPath(path.extension());
  // std::filesystem sees no extension in either "qvp" or ".qvp", so the whole argument is compared
  // instead; "qvp" then gets its dot on the next line.
  if (extension.empty()) extension = narrowPath(path);
  if (!extension.starts_with('.')) extension.insert(0, 1, '.');
  for (std::size_t code = 1; code < kExtensions.size(); ++code) {
    if (code == kFormatNksf || code == kFormatNksfx) continue;  // not read by the library
    if (extension == kExtensions[code]) return int(code);
  }
  return kFormatNone;
}

std::string_view extensionOfFormat(int format) {
  return format >= 1 && format < int(kExtensions.size()) ? kExtensions[std::size_t(format)]
                                                         : std::string_view();
}

}  // namespace AM_Presets
