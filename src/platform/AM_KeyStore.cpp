/*
 * Keeps named string values under key paths in INI-style text files, one section for each key
 * path. A read walks the files of its scope in order and answers with the first match; a write
 * goes to the first file only. Writing loads the lines, changes or inserts one, and replaces the
 * whole file, all under a mutex and a lock file so that concurrent writers do not lose each
 * other's changes. Escaping on write and unescaping on read have to stay exact opposites, with
 * trimValueText in between. Callers reach the store through keyStore, which installKeyStore can
 * redirect.
 */
#include "AM_KeyStore.h"

#include <cstdint>
#include <system_error>
#include <vector>

#include "AM_FileLock.h"
#include "AM_FileOps.h"
#include "AM_ServiceSlot.h"
#include "AM_XdgBaseDirs.h"

namespace AM_Platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreFolder = "QORV";
constexpr const char* kStoreFileName = "registry.ini";
constexpr const char* kLockSuffix = ".lock";

// A store file is a few lines; anything near this size is not one.
constexpr std::uint64_t kMaxStoreFileSize = 16ull * 1024 * 1024;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The value text without the blanks around it; a blank after a backslash that is not itself
// escaped belongs to the value.
std::string_view trimValueText(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) {
    std::size_t backslashes = 0;
    while (backslashes + 1 < text.size() && text[text.size() - 2 - backslashes] == '\\')
      ++backslashes;
    if (backslashes % 2 == 1) break;
    text.remove_suffix(1);
  }
  return text;
}

// Folds A to Z only, whatever the locale; bytes of other UTF-8 letters must match exactly.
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

// readLines splits at '\n' alone, so lines of a CRLF file still end in '\r' here.
std::string_view stripCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// "[key path]" gives the key path.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = stripCarriageReturn(line);
  // No blanks are trimmed: those inside the brackets count as part of the key path, and one after
  // the bracket makes this no section line.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return line.substr(1, line.size() - 2);
}

// "name=value" gives both halves without the blanks around them; the value is still escaped.
std::optional<std::pair<std::string_view, std::string_view>> entry(std::string_view line) {
  line = stripCarriageReturn(line);
  if (line.empty() || line.front() == '[' || line.front() == '#' || line.front() == ';')
    return std::nullopt;
  // The first '=' splits the line, so a value may contain more of them but a name cannot.
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view name = trimBlanks(line.substr(0, eq));
  if (name.empty()) return std::nullopt;
  return std::make_pair(name, trimValueText(line.substr(eq + 1)));
}

// Reads the whole file as lines: an empty list when it is missing, nothing (and the reason)
// when it cannot be read or is no regular file.
std::optional<std::vector<std::string>> readLines(const fs::path& file, std::string* whyNot) {
  std::vector<char> bytes;
  if (const std::error_code error = readRegularFile(file, kMaxStoreFileSize, bytes)) {
    if (error == std::errc::no_such_file_or_directory) return std::vector<std::string>{};
    if (whyNot) *whyNot = "cannot read " + file.string() + ": " + error.message();
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::string_view rest(bytes.data(), bytes.size());
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    lines.emplace_back(rest.substr(0, end));
    // Text after the last '\n' still counts as a line, but a final '\n' adds no empty one:
    // "a\nb\n" gives two lines.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

bool hasLineBreakOrNul(std::string_view s) {
  // The explicit length 3 keeps the null in the search set; without it the set would end before
  // the null.
  return s.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos;
}

// Writes the text as the new content of the file, never leaving a half-written one.
bool replaceFileAtomically(const fs::path& file, const std::string& text, std::string* whyNot) {
  if (const std::error_code failure = replaceFileContents(file, text)) {
    if (whyNot) *whyNot = "cannot write " + file.string() + ": " + failure.message();
    return false;
  }
  return true;
}

}  // namespace

FileKeyStore::FileKeyStore(fs::path userRoot, fs::path machineRoot)
    : mUserRoot(std::move(userRoot)), mMachineRoot(std::move(machineRoot)) {}

// In order of precedence. The user scope gives at most one file, and none when no configuration
// folder is known; the machine scope gives one for a fixed root, else one for each folder of
// xdgConfigDirs.
std::vector<fs::path> FileKeyStore::storeFiles(KeyScope scope) const {
  std::vector<fs::path> roots;
  if (scope == KeyScope::LocalMachine) {
    if (mMachineRoot)
      roots.push_back(*mMachineRoot);
    else
      roots = xdgConfigDirs();
  } else if (mUserRoot) {
    roots.push_back(*mUserRoot);
  } else if (auto config = xdgConfigHome()) {
    roots.push_back(*config);
  }
  for (fs::path& root : roots) root = root / kStoreFolder / kStoreFileName;
  return roots;
}

std::optional<fs::path> FileKeyStore::storeFile(KeyScope scope) const {
  auto files = storeFiles(scope);
  if (files.empty()) return std::nullopt;
  return files.front();
}

std::string FileKeyStore::escapeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Only the outermost blanks need a backslash, as inner ones survive trimming. A value of a
    // single blank is both first and last but gets just one.
    const char c = value[i];
    // Blanks at the ends would be taken for the blanks around the value.
    if (isBlank(c) && (i == 0 || i + 1 == value.size())) out += '\\';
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
    // A lone backslash at the very end has nothing to escape and is kept as it is.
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
  for (const fs::path& file : storeFiles(scope)) {
    const auto lines = readLines(file, nullptr);
    // An unreadable file is passed over like a missing one, so a later file can still answer.
    if (!lines) continue;
    bool inKey = false;
    for (const auto& line : *lines) {
      if (auto section = sectionName(line)) {
        // Set anew at each section line, so a key path whose section appears twice is searched in
        // both.
        inKey = equalsIgnoreAsciiCase(*section, keyPath);
        continue;
      }
      if (!inKey) continue;
      if (auto e = entry(line); e && equalsIgnoreAsciiCase(e->first, valueName))
        return unescapeValue(e->second);
    }
  }
  return std::nullopt;
}

bool FileKeyStore::writeString(KeyScope scope, std::string_view keyPath, std::string_view valueName,
                               std::string_view value, std::string* whyNot) {
  // Refuses what the line readers could not give back: a line break would split the line, '='
  // would end the name early, a leading '[', '#' or ';' would make entry skip it, and outer blanks
  // would be trimmed off.
  if (keyPath.empty() || hasLineBreakOrNul(keyPath) || keyPath.find(']') != keyPath.npos ||
      valueName.empty() || hasLineBreakOrNul(valueName) || valueName.find('=') != valueName.npos ||
      valueName.front() == '[' || valueName.front() == '#' || valueName.front() == ';' ||
      trimBlanks(valueName).size() != valueName.size()) {
    if (whyNot) *whyNot = "key path or value name cannot be stored";
    return false;
  }
  const auto file = storeFile(scope);
  if (!file) {
    if (whyNot) *whyNot = "no folder for the key store (neither XDG_CONFIG_HOME nor HOME is set)";
    return false;
  }

  std::lock_guard<std::mutex> lock(mWriteMutex);
  std::error_code error;
  // Comes before the locking because the lock file lies in the same folder.
  fs::create_directories(file->parent_path(), error);
  if (error) {
    if (whyNot) *whyNot = "cannot create " + file->parent_path().string() + ": " + error.message();
    return false;
  }
  // The read, the change and the replacement are one step for every writer of the file.
  fs::path lockPath = *file;
  // The lock has its own file because each write renames a new file over the store; a lock on the
  // store itself would stay with the replaced one.
  lockPath += kLockSuffix;
  AM_FileLock writers(lockPath);
  if (!writers.acquireWaiting(kWriteLockTimeout)) {
    if (whyNot) *whyNot = "cannot lock " + lockPath.string() + " for writing";
    return false;
  }
  // Read only once the lock is held, so the lines include the last writer's change. A missing file
  // starts as an empty list; an unreadable one ends the write, so its content is not overwritten.
  auto lines = readLines(*file, whyNot);
  if (!lines) return false;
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
      // Moves past non-empty lines only, so a new entry lands before the blank lines that end a
      // section. For "[A]", "x=1", "", "[B]" and a new name in A, keyEnd goes from 1 to 2 and the
      // entry goes in ahead of the blank line.
      keyEnd = i + 1;
    }
  }
  if (!done) {
    if (keyEnd) {
      lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(*keyEnd), newLine);
    } else {
      // Sets the new section off with a blank line, unless the file is empty or already ends with
      // one.
      if (!lines->empty() && !lines->back().empty()) lines->push_back("");
      lines->push_back("[" + std::string(keyPath) + "]");
      lines->push_back(newLine);
    }
  }
  std::string text;
  // Untouched lines, comments and any '\r' included, go back unchanged; the last line gains a '\n'
  // if it had none.
  for (const auto& line : *lines) {
    text += line;
    text += '\n';
  }
  return replaceFileAtomically(*file, text, whyNot);
}

namespace {
// Needs static storage, as its address is a template argument of the slot below.
FileKeyStore gFileStore;
ServiceSlot<KeyStore, &gFileStore> gStore;
}  // namespace

KeyStore& keyStore() { return gStore.get(); }

void installKeyStore(KeyStore* store) { gStore.install(store); }

}  // namespace AM_Platform
