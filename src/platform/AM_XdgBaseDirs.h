#pragma once
// The XDG base directories of the user's session: where the user's configuration and data
// live, and the system's configuration folders. The variables are read on every call, so that a
// changed environment (a test's temporary HOME) is seen at once. A variable that does not hold
// an absolute path is invalid and ignored, as the XDG rules say: a relative one would make our
// folders depend on the host's working folder.
//
// Thread: [any] (reads the environment only).
#include <filesystem>
#include <optional>
#include <vector>

namespace AM_Platform {

// $HOME; nothing when it is not set or empty.
std::optional<std::filesystem::path> homeFolder();

// $XDG_CONFIG_HOME, else $HOME/.config; nothing without either.
std::optional<std::filesystem::path> xdgConfigHome();

// $XDG_DATA_HOME, else $HOME/.local/share; nothing without either.
std::optional<std::filesystem::path> xdgDataHome();

// The absolute entries of $XDG_CONFIG_DIRS in their order (the first the most important), or
// /etc/xdg when there is none.
std::vector<std::filesystem::path> xdgConfigDirs();

}  // namespace AM_Platform
