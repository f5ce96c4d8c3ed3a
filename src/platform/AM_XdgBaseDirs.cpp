/*
 * Resolves the session's base folders from environment variables. The single-folder lookups try
 * the XDG variable first and fall back to a path below homeFolder(); the list variable is split by
 * hand. Nothing here checks that a folder exists, so callers get plain paths.
 */
#include "AM_XdgBaseDirs.h"

#include <cstdlib>
#include <string_view>

namespace AM_Platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || *value != '/') return std::nullopt;
  return fs::path(value);
}

}  // namespace

std::optional<fs::path> homeFolder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  return fs::path(home);
}

std::optional<fs::path> xdgConfigHome() {
  if (auto config = absoluteVariable("XDG_CONFIG_HOME")) return config;
  if (auto home = homeFolder()) return *home / ".config";
  return std::nullopt;
}

std::optional<fs::path> xdgDataHome() {
  if (auto data = absoluteVariable("XDG_DATA_HOME")) return data;
  if (auto home = homeFolder()) return *home / ".local" / "share";
  return std::nullopt;
}

std::vector<fs::path> xdgConfigDirs() {
  std::vector<fs::path> folders;
  if (const char* value = std::getenv("XDG_CONFIG_DIRS")) {
    std::string_view rest(value);
    // For "/a::b:/c" the loop keeps /a and /c: the empty entry and the relative b are dropped.
    // Without a colon, substr(0, npos) takes the whole rest.
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  if (folders.empty()) folders.emplace_back("/etc/xdg");
  return folders;
}

}  // namespace AM_Platform
