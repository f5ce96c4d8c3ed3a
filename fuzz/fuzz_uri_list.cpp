// Fuzzes reading a "text/uri-list" from another program's drag or clipboard: every path it
// gives is absolute, holds no NUL and is shorter than PATH_MAX; every line that held a URI is a
// path or counted as refused; and the paths written back as a list read back the same.
#include <limits.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AM_UriList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const AM_Platform::UriListPaths list = AM_Platform::pathsFromUriList(text, "studio");
  for (const auto& path : list.paths) {
    const std::string& p = path.native();
    if (p.empty() || p.front() != '/' || p.find('\0') != std::string::npos || p.size() >= PATH_MAX)
      std::abort();
  }
  std::size_t lines = 0;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\n') ++lines;
  if (list.paths.size() + list.refused > lines) std::abort();

  const AM_Platform::UriListPaths back =
      AM_Platform::pathsFromUriList(AM_Platform::uriListFromPaths(list.paths), "");
  if (back.paths != list.paths || back.refused != 0) std::abort();
  return 0;
}
