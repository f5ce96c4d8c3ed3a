#include "AM_KeyStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "AM_FileOps.h"

namespace AM_Platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreFolder = "QORV";
constexpr const char* kStoreFileName = "registry.ini";

std::optional<fs::path> envPath(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return fs::path(v);
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view stripCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// "[key path]" gives the key path.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = stripCarriageReturn(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return line.substr(1, line.size() - 2);
}

// "name=value" gives both halves; the value is still escaped.
std::optional<std::pair<std::string_view, std::string_view>> entry(std::string_view line) {
  line = stripCarriageReturn(line);
  if (line.empty() || line.front() == '[' || line.front() == '#' || line.front() == ';')
    return std::nullopt;
  const auto eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  return std::make_pair(line.substr(0, eq), line.substr(eq + 1));
}

// Reads the whole file as lines. Nothing when it cannot be opened; an empty list when it is
// missing.
std::optional<std::vector<std::string>> readLines(const fs::path& file, bool* missing) {
  std::error_code ec;
  *missing = !fs::exists(file, ec);
  if (*missing) return std::vector<std::string>{};
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  if (in.bad()) return std::nullopt;
  return lines;
}

bool hasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos;
}


// Writes the text as the new content of the file, never leaving a half-written one.
bool replaceFileAtomically(const fs::path& file, const std::string& text, std::string* whyNot) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    if (whyNot) *whyNot = "cannot create " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  if (const std::error_code failure = replaceFileContents(file, text)) {
    if (whyNot) *whyNot = "cannot write " + file.string() + ": " + failure.message();
    return false;
  }
  return true;
}

}  // namespace

FileKeyStore::FileKeyStore(fs::path userRoot, fs::path machineRoot)
    : mUserRoot(std::move(userRoot)), mMachineRoot(std::move(machineRoot)) {}

std::optional<fs::path> FileKeyStore::storeFile(KeyScope scope) const {
  std::optional<fs::path> root;
  if (scope == KeyScope::LocalMachine) {
    root = mMachineRoot ? *mMachineRoot : fs::path("/etc/xdg");
  } else if (mUserRoot) {
    root = *mUserRoot;
  } else if (auto config = envPath("XDG_CONFIG_HOME")) {
    root = *config;
  } else if (auto home = envPath("HOME")) {
    root = *home / ".config";
  }
  if (!root) return std::nullopt;
  return *root / kStoreFolder / kStoreFileName;
}

std::string FileKeyStore::escapeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string FileKeyStore::unescapeValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    const char n = text[++i];
    switch (n) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '0':
        out += '\0';
        break;
      default:
        out += n;  // "\\" and anything unknown: the character itself
    }
  }
  return out;
}

std::optional<std::string> FileKeyStore::readString(KeyScope scope, std::string_view keyPath,
                                                    std::string_view valueName) {
  const auto file = storeFile(scope);
  if (!file) return std::nullopt;
  bool missing = false;
  const auto lines = readLines(*file, &missing);
  if (!lines) return std::nullopt;
  bool inKey = false;
  for (const auto& line : *lines) {
    if (auto section = sectionName(line)) {
      inKey = equalsIgnoreAsciiCase(*section, keyPath);
      continue;
    }
    if (!inKey) continue;
    if (auto e = entry(line); e && equalsIgnoreAsciiCase(e->first, valueName))
      return unescapeValue(e->second);
  }
  return std::nullopt;
}

bool FileKeyStore::writeString(KeyScope scope, std::string_view keyPath, std::string_view valueName,
                               std::string_view value, std::string* whyNot) {
  if (keyPath.empty() || hasLineBreakOrNul(keyPath) || keyPath.find(']') != keyPath.npos ||
      valueName.empty() || hasLineBreakOrNul(valueName) || valueName.find('=') != valueName.npos ||
      valueName.front() == '[' || valueName.front() == '#' || valueName.front() == ';') {
    if (whyNot) *whyNot = "key path or value name cannot be stored";
    return false;
  }
  const auto file = storeFile(scope);
  if (!file) {
    if (whyNot) *whyNot = "no folder for the key store (neither XDG_CONFIG_HOME nor HOME is set)";
    return false;
  }

  std::lock_guard<std::mutex> lock(mWriteMutex);
  bool missing = false;
  auto lines = readLines(*file, &missing);
  if (!lines) {
    if (whyNot) *whyNot = "cannot read " + file->string();
    return false;
  }
  const std::string newLine = std::string(valueName) + "=" + escapeValue(value);

  // Replace the value in place when the key has it, else add it at the end of the key's
  // section, else add the section at the end of the file.
  std::optional<std::size_t> keyEnd;
  bool inKey = false;
  bool done = false;
  for (std::size_t i = 0; i < lines->size() && !done; ++i) {
    const auto& line = (*lines)[i];
    if (auto section = sectionName(line)) {
      inKey = equalsIgnoreAsciiCase(*section, keyPath);
      if (inKey) keyEnd = i + 1;
      continue;
    }
    if (!inKey) continue;
    if (auto e = entry(line); e && equalsIgnoreAsciiCase(e->first, valueName)) {
      (*lines)[i] = newLine;
      done = true;
    } else if (!stripCarriageReturn(line).empty()) {
      keyEnd = i + 1;
    }
  }
  if (!done) {
    if (keyEnd) {
      lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(*keyEnd), newLine);
    } else {
      if (!lines->empty() && !lines->back().empty()) lines->push_back("");
      lines->push_back("[" + std::string(keyPath) + "]");
      lines->push_back(newLine);
    }
  }
  std::string text;
  for (const auto& line : *lines) {
    text += line;
    text += '\n';
  }
  return replaceFileAtomically(*file, text, whyNot);
}

namespace {
FileKeyStore gFileStore;
std::atomic<KeyStore*> gStore{nullptr};
}  // namespace

KeyStore& keyStore() {
  KeyStore* s = gStore.load(std::memory_order_acquire);
  return s ? *s : gFileStore;
}

void installKeyStore(KeyStore* store) { gStore.store(store, std::memory_order_release); }

}  // namespace AM_Platform
