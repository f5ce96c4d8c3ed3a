#pragma once
// The "text/uri-list" in which the desktop's drag and drop and clipboard pass files: one URI a
// line, CR LF between lines (a bare LF is read too), lines starting with "#" are comments.
//
//   UriListPaths dropped = pathsFromUriList(selectionBytes, localHostName());
//   std::string offered = uriListFromPaths({"/home/me/Presets/Pad.qvp"});
//
// Only "file:" URIs of this machine become paths: "file:///p", "file://localhost/p" and
// "file://<this host>/p" (the name compared without regard to case), and the older "file:/p".
// Everything else is refused and counted: other schemes, other hosts (a path there is not a
// path here), a bad "%" escape, an escaped NUL, a path that is not absolute, a raw "#" (a
// fragment names no file), and a decoded path of PATH_MAX bytes or more. Time grows linearly
// with the text.
// Thread: [any].
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Platform {

struct UriListPaths {
  std::vector<std::filesystem::path> paths;  // in the list's order
  std::size_t refused = 0;                   // lines that held a URI but gave no path
};

UriListPaths pathsFromUriList(std::string_view text, std::string_view localHost);

// One "file:" URI as above; nothing when it names no local file.
std::optional<std::filesystem::path> pathFromFileUri(std::string_view uri,
                                                     std::string_view localHost);

// The path with every byte other than letters, digits, "-", "_", ".", "~" and "/" written as
// %XX (upper-case hex), as URIs and trash records hold it.
std::string percentEncodedPath(std::string_view path);

// "file://" and the percent-encoded absolute path.
std::string fileUri(const std::filesystem::path& absolutePath);

// The file URIs of the paths, each followed by CR LF.
std::string uriListFromPaths(const std::vector<std::filesystem::path>& absolutePaths);

// This machine's host name (gethostname); empty when it has none.
std::string localHostName();

}  // namespace AM_Platform
