/*
 * Translates between file paths and the text/uri-list format. Reading splits the text into lines,
 * checks each URI's scheme and host, then decodes its path; a line that fails is counted and does
 * not stop the rest. Writing encodes each path byte by byte and adds the prefix and line end. The
 * functions share no state: the caller passes in the local host name, usually from
 * localHostName().
 */
#include "AM_UriList.h"

#include <limits.h>
#include <unistd.h>

namespace AM_Platform {

namespace {

// Both cases are accepted, so "b" and "B" give 11; -1 marks a character that is no hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equalIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The decoded path, or nothing for a bad escape, an escaped NUL or a path too long to open.
std::optional<std::string> percentDecoded(std::string_view encoded) {
  std::string out;
  out.reserve(encoded.size() < PATH_MAX ? encoded.size() : PATH_MAX);
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    if (c == '%') {
      // Both digits must lie inside the text: in "a%2" the "%" is at 1 and 1 + 2 reaches the size
      // 3, so it is refused, while "a%20" passes.
      if (i + 2 >= encoded.size()) return std::nullopt;
      const int high = hexValue(encoded[i + 1]), low = hexValue(encoded[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%C3" gives 12 * 16 + 3 = 195, one byte of a UTF-8 name; bytes are joined without checking
      // the encoding.
      c = char(high * 16 + low);
      if (c == '\0') return std::nullopt;
      i += 2;
    } else if (c == '#' || c == '\0') {
      return std::nullopt;
    }
    out += c;
    // PATH_MAX counts the closing NUL, so the longest path let through has PATH_MAX - 1 bytes.
    if (out.size() >= PATH_MAX) return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> pathFromFileUri(std::string_view uri,
                                                     std::string_view localHost) {
  if (!startsWithIgnoringAsciiCase(uri, "file:")) return std::nullopt;
  std::string_view rest = uri.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !equalIgnoringAsciiCase(host, "localhost") &&
        !(!localHost.empty() && equalIgnoringAsciiCase(host, localHost)))
      return std::nullopt;
    rest.remove_prefix(slash);
  } else if (rest.empty() || rest.front() != '/') {
    return std::nullopt;
  }
  std::optional<std::string> path = percentDecoded(rest);
  if (!path || path->empty() || path->front() != '/') return std::nullopt;
  return std::filesystem::path(std::move(*path));
}

UriListPaths pathsFromUriList(std::string_view text, std::string_view localHost) {
  UriListPaths out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The CR goes before the blanks are trimmed, since a blank in front of it would otherwise
    // stay.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blanks around a URI are no part of it (some sources pad the list).
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (std::optional<std::filesystem::path> path = pathFromFileUri(line, localHost))
      out.paths.push_back(std::move(*path));
    else
      ++out.refused;
  }
  return out;
}

std::string percentEncodedPath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  // The bytes are read as unsigned so that c >> 4 stays within 0 to 15; a negative char would
  // index outside kHex. Byte 0xC3 becomes "%C3".
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string fileUri(const std::filesystem::path& absolutePath) {
  return "file://" + percentEncodedPath(absolutePath.native());
}

std::string uriListFromPaths(const std::vector<std::filesystem::path>& absolutePaths) {
  std::string out;
  for (const std::filesystem::path& path : absolutePaths) {
    out += fileUri(path);
    out += "\r\n";
  }
  return out;
}

std::string localHostName() {
  // The zeroed byte beyond the length passed to gethostname keeps the name terminated even if it
  // is cut.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace AM_Platform
