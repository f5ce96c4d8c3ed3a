#include "AM_FilesystemSupport.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <stdexcept>
#include <system_error>
#include <type_traits>

#include "AM_DebugLog.h"
#include "AM_FileManager.h"
#include "AM_FileOps.h"
#include "AM_FolderService.h"
#include "AM_RecycleBin.h"
#include "AM_TextUtils.h"

namespace fs = std::filesystem;

namespace AM_STD {

namespace {

// Counter values uniquePath tries stop below this.
constexpr std::int32_t kUniquePathLimit = 10000;

template <class... Args>
void logLine(fmt::format_string<Args...> format, Args&&... args) {
  debugPrintf("%s", fmt::format(format, std::forward<Args>(args)...));
}

// Anything at the path counts, a dangling link too: writing through such a link would create
// its target somewhere else.
bool isTaken(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// ---- natural order ----

// Invalid UTF-8 bytes are kept as the code points U+DC80..U+DCFF (which valid UTF-8 cannot
// produce), so that two different undecodable names still compare as different.
std::u32string decodeUtf8Leniently(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t pos = 0;
  const auto size = utf8proc_ssize_t(text.size());
  while (pos < size) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t used = utf8proc_iterate(bytes + pos, size - pos, &cp);
    if (used > 0 && cp >= 0) {
      out.push_back(char32_t(cp));
      pos += used;
    } else {
      out.push_back(char32_t(0xDC00 + bytes[pos]));
      ++pos;
    }
  }
  return out;
}

std::u32string decodeUtf16Leniently(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      out.push_back(char32_t(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
      ++i;
    } else {
      out.push_back(char32_t(unit));
    }
  }
  return out;
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

char32_t foldCase(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  return char32_t(utf8proc_tolower(utf8proc_int32_t(c)));
}

// Fold is applied to each character that is not part of a digit run; a key folded beforehand
// compares with an identity fold, which gives the same result.
template <class Fold>
int compareKeysWith(std::u32string_view a, std::u32string_view b, Fold fold) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // Digit runs of any length compare by value: without leading zeros the longer run is
      // the larger number, equal lengths compare digit by digit.
      std::size_t endA = i, endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      std::size_t startA = i, startB = j;
      while (startA + 1 < endA && a[startA] == U'0') ++startA;
      while (startB + 1 < endB && b[startB] == U'0') ++startB;
      const std::size_t lengthA = endA - startA, lengthB = endB - startB;
      if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
      for (std::size_t k = 0; k < lengthA; ++k)
        if (a[startA + k] != b[startB + k]) return a[startA + k] < b[startB + k] ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    const char32_t ca = fold(a[i]), cb = fold(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  const std::size_t restA = a.size() - i, restB = b.size() - j;
  if (restA == restB) return 0;
  return restA < restB ? -1 : 1;
}

int compareKeys(std::u32string_view a, std::u32string_view b) {
  return compareKeysWith(a, b, foldCase);
}

bool hasHiddenName(const fs::path& entry) {
  const std::string name = entry.filename().string();
  return !name.empty() && name.front() == '.';
}

}  // namespace

// ---- Names and paths ----------------------------------------------------------------------

std::optional<fs::path> uniquePath(const fs::path& folder, const std::string& name,
                                   const CounterToName& counterToName, std::int32_t start) {
  try {
    fs::path candidate = folder / name;
    std::int32_t n = start;
    while (isTaken(candidate) && n < kUniquePathLimit) {
      candidate = folder / counterToName(n);  // an empty function throws bad_function_call
      ++n;
    }
    // A start at or above the limit never enters the loop; a taken name must still fail.
    if (n == kUniquePathLimit || isTaken(candidate))
      throw std::runtime_error(fmt::format("too many files '{}'", candidate.string()));
    return candidate;
  } catch (const std::exception& e) {
    logLine("ERROR[AM_STD::uniquePath({},{})]: {}", folder.string(), name, e.what());
    return std::nullopt;
  }
}

fs::path makeUniqueNumberedPath(const fs::path& folder, const std::string& name,
                                std::size_t maxNameBytes, const std::string& extension) {
  std::string prefix = name + " ";
  std::int64_t counter = 2;
  std::size_t width = 0;

  const std::size_t blank = name.rfind(' ');
  if (blank != std::string::npos) {
    const std::string digits = name.substr(blank + 1);
    if (std::all_of(digits.begin(), digits.end(), isAsciiDigit)) {
      prefix = name.substr(0, blank + 1);
      if (!digits.empty()) {
        std::int32_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc()) {
          counter = value;
          if (digits.front() == '0') width = digits.size();
        } else {
          const std::string reason = std::make_error_code(error).message();
          debugPrintf("Can't convert countStr for string '%s':%s", prefix.c_str(), reason.c_str());
          prefix = name;
        }
      }
    }
  }

  for (;; ++counter) {
    if (counter > INT32_MAX)
      throw std::runtime_error(
          fmt::format("no free numbered name for '{}' in '{}'", name, folder.string()));
    std::string number = std::to_string(counter);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    std::string candidate = prefix + number + extension;
    if (maxNameBytes != kNoNameLimit && candidate.size() >= maxNameBytes) {
      const std::size_t excess = candidate.size() - maxNameBytes + 1;
      if (excess > prefix.size())
        throw std::runtime_error(fmt::format("'{}' cannot be numbered in fewer than {} bytes",
                                             name + extension, maxNameBytes));
      std::size_t keep = prefix.size() - excess;
      // Cut before a character, never inside one, so the name stays valid UTF-8.
      while (keep > 0 && (static_cast<unsigned char>(prefix[keep]) & 0xC0) == 0x80) --keep;
      prefix.resize(keep);
      candidate = prefix + number + extension;
    }
    fs::path path = folder / candidate;
    if (!isTaken(path)) return path;
  }
}

fs::path withExtension(const fs::path& folder, const std::string& name,
                       const std::string& extension) {
  if (!extension.empty() && extension.front() == '.') return folder / (name + extension);
  return folder / (name + "." + extension);
}

namespace {
constexpr std::string_view kForbiddenNameCharacters = "\"%*/:<=>?\\|";
}

bool isValidFileName(std::string_view name) {
  return name.find_first_of(kForbiddenNameCharacters) == std::string_view::npos;
}

std::string sanitizeFileName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (kForbiddenNameCharacters.find(c) != std::string_view::npos) c = ' ';
  return out;
}

std::string trimmedName(std::string_view name) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const std::size_t first = name.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return std::string(name.substr(first, name.find_last_not_of(kSpace) - first + 1));
}

std::pair<fs::path, fs::path> splitFirstPathComponent(const fs::path& path) {
  std::string text = path.string();
  if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  const fs::path trimmed(text);
  auto it = trimmed.begin();
  if (it == trimmed.end()) return {};
  fs::path first = *it;
  fs::path rest;
  for (++it; it != trimmed.end(); ++it) rest /= *it;
  return {first, rest};
}

// ---- Folder trees -------------------------------------------------------------------------

namespace {

void copyOne(const fs::path& source, const fs::path& target) {
  if (fs::is_symlink(fs::symlink_status(source)))
    fs::copy_symlink(source, target);
  else
    fs::copy_file(source, target, fs::copy_options::none);  // refuses an existing target
}

}  // namespace

bool copyPathRecursive(const fs::path& source, const fs::path& target) {
  // What this call made at the target, taken away again when the copy fails part-way (a full
  // disk, an unreadable file): a half-written item would pass for a whole one.
  bool made = false;
  try {
    const auto sourceStatus = fs::symlink_status(source);
    if (!fs::exists(sourceStatus) || isTaken(target)) return false;
    if (!fs::is_directory(sourceStatus)) {
      try {
        copyOne(source, target);
      } catch (const fs::filesystem_error& e) {
        // Only "it exists" comes before the copy makes its target; that one is someone else's.
        made = e.code() != std::errc::file_exists;
        throw;
      }
      return true;
    }
    if (!fs::create_directory(target))
      throw fs::filesystem_error("target appeared while copying", target,
                                 std::make_error_code(std::errc::file_exists));
    made = true;

    std::vector<std::pair<fs::path, fs::path>> pending{{source, target}};
    std::vector<fs::path> folders;
    std::vector<std::pair<fs::path, fs::path>> files;
    while (!pending.empty()) {
      const auto [from, to] = pending.back();
      pending.pop_back();
      for (const auto& entry : fs::directory_iterator(from)) {
        const fs::path entryTarget = to / entry.path().filename();
        // symlink_status: a link to a folder is copied as a link, not walked into.
        if (fs::is_directory(entry.symlink_status())) {
          pending.emplace_back(entry.path(), entryTarget);
          folders.push_back(entryTarget);
        } else {
          files.emplace_back(entry.path(), entryTarget);
        }
      }
    }
    for (const auto& folder : folders) fs::create_directory(folder);
    for (const auto& [from, to] : files) copyOne(from, to);
    return true;
  } catch (const std::exception& e) {
    logLine("Could not copy {} to {} - {}.", source.string(), target.string(), e.what());
    std::error_code ignored;
    if (made) fs::remove_all(target, ignored);
    return false;
  }
}

bool somethingStandsAt(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

bool movePath(const fs::path& source, const fs::path& target) {
  try {
    const std::error_code error = AM_Platform::renameNoReplace(source, target);
    if (!error) return true;
    if (error != std::errc::cross_device_link) {
      logLine("Could not move {} to {} - {}.", source.string(), target.string(), error.message());
      return false;
    }
    if (!copyPathRecursive(source, target)) return false;
    std::error_code removeError;
    fs::remove_all(source, removeError);
    if (removeError) {
      logLine("Could not remove {} after copying it to {} - {}.", source.string(), target.string(),
              removeError.message());
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    logLine("Could not move {} to {} - {}.", source.string(), target.string(), e.what());
    return false;
  }
}

bool ensureWritableDirectory(const fs::path& path) {
  try {
    const auto status = fs::status(path);
    if (fs::exists(status) && !fs::is_directory(status)) return false;
    if (!fs::exists(status)) fs::create_directories(path);
    return makeWritable(path);
  } catch (const std::exception& e) {
    logLine("Could not create dir at {} - {}.", path.string(), e.what());
    return false;
  }
}

bool moveToRecycleBin(const fs::path& path) {
  try {
    const std::error_code error = AM_Platform::recycleBin().moveToBin(path);
    if (!error) return true;
    logLine("Error: SHFileOperation(FO_DELETE) returned {}.",
            fmt::format("{} ({})", error.value(), error.message()));
  } catch (const std::exception& e) {
    logLine("Error: SHFileOperation(FO_DELETE) returned {}.", e.what());
  }
  return false;
}

bool revealInExplorer(const fs::path& path) {
  try {
    std::error_code error;
    fs::path item = fs::absolute(path, error);
    if (error || !isTaken(item)) {
      logLine("ERROR revealing file or folder '{}': could not create item id list.", path.string());
      return false;
    }
    if (!item.has_filename()) item = item.parent_path();  // "folder/" names the folder
    error = AM_Platform::fileManager().showItem(item);
    if (!error) return true;
    logLine("ERROR revealing file or folder '{}': error #{}.", path.string(), error.value());
  } catch (const std::exception& e) {
    logLine("ERROR revealing file or folder '{}': {}.", path.string(), e.what());
  }
  return false;
}

std::optional<bool> pathsOnSameVolume(const fs::path& first, const fs::path& second) {
  try {
    const fs::path a = fs::canonical(first);
    const fs::path b = fs::canonical(second);
    std::error_code error;
    const auto idA = AM_Platform::fileIdentity(a, error);
    if (!idA) throw fs::filesystem_error("stat", a, error);
    const auto idB = AM_Platform::fileIdentity(b, error);
    if (!idB) throw fs::filesystem_error("stat", b, error);
    return idA->device == idB->device;
  } catch (const std::exception& e) {
    logLine("Error-pathsOnSameVolume: {}", e.what());
  } catch (...) {
  }
  return std::nullopt;
}

// ---- Listing and ordering -----------------------------------------------------------------

std::vector<fs::path> listVisibleEntriesSorted(const fs::path& folder) {
  if (!fs::is_directory(folder)) return {};
  struct Entry {
    fs::path path;
    std::u32string key;
  };
  std::vector<Entry> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (hasHiddenName(entry.path())) continue;
    entries.push_back({entry.path(), decodeUtf8Leniently(entry.path().string())});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int order = compareKeys(a.key, b.key);
    return order != 0 ? order < 0 : a.path.native() < b.path.native();
  });
  std::vector<fs::path> result;
  result.reserve(entries.size());
  for (auto& entry : entries) result.push_back(std::move(entry.path));
  return result;
}

std::size_t countVisibleFiles(const fs::path& folder) {
  if (!fs::is_directory(folder)) return 0;
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::error_code error;  // a dangling link is simply not a file
    if (!hasHiddenName(entry.path()) && entry.is_regular_file(error)) ++count;
  }
  return count;
}

int compareNamesLogically(std::string_view first, std::string_view second) {
  return compareKeys(decodeUtf8Leniently(first), decodeUtf8Leniently(second));
}

namespace {

// A run's length in bytes that compare as the lengths do: one byte below 0xF0, else 0xF0 and
// four bytes, most significant first.
void appendNameKeyRunLength(std::string& out, std::size_t length) {
  if (length < 0xF0) {
    out += char(length);
    return;
  }
  const auto value = std::uint32_t(std::min<std::size_t>(length, 0xFFFFFFFFu));
  out += char(0xF0);
  for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

template <class Text>
void appendNameKeyOf(const Text& text, std::string& key) {
  const auto at = [&text](std::size_t i) {
    return char32_t(std::make_unsigned_t<typename Text::value_type>(text[i]));
  };
  for (std::size_t i = 0; i < text.size();) {
    if (!isDigit(at(i))) {
      // Case folding never makes or unmakes a digit. UTF-8 bytes compare as the code points
      // do; surrogates (bad bytes, decoded leniently) are written too.
      appendUtf8Char(key, foldCase(at(i)));
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && isDigit(at(end))) ++end;
    while (i + 1 < end && at(i) == U'0') ++i;
    key += '0';
    appendNameKeyRunLength(key, end - i);
    for (; i < end; ++i) key += char(at(i));
  }
}

}  // namespace

// The key is bytes that compare with memcmp as the names compare logically. A character is its
// folded code point in UTF-8. A digit run is the byte '0' (against any other character it
// orders as every digit does, since no other character lies among the digits), the count of
// its digits without leading zeros, then those digits: a longer run is the larger number,
// equal lengths compare digit by digit, and "02" and "2" give one key. Reading a key from its
// start, a '0' always opens a run, so two keys that agree up to a byte hold the same parts up
// to there and the first different byte decides as the comparison of the names would.
std::string logicalNameKey(std::string_view name) {
  std::string key;
  key.reserve(name.size() + 2);
  appendLogicalNameKey(name, key);
  return key;
}

void appendLogicalNameKey(std::string_view name, std::string& key) {
  // Most names are ASCII: their bytes are their code points, no decoding needed.
  if (std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; }))
    appendNameKeyOf(name, key);
  else
    appendNameKeyOf(decodeUtf8Leniently(name), key);
}

int compareLogicalNameKeys(std::string_view first, std::string_view second) {
  const int order = first.compare(second);
  return (order > 0) - (order < 0);
}

int compareWideNamesLogically(std::u16string_view first, std::u16string_view second) {
  return compareKeys(decodeUtf16Leniently(first), decodeUtf16Leniently(second));
}

// ---- Texts --------------------------------------------------------------------------------

std::string permissionsText(std::uint32_t bits) {
  if (bits == 0) return "no_perms";
  if (bits == 0xFFFF) return "perms_not_known";
  std::string text;
  struct Group {
    std::uint32_t read, write, exe;
    const char* all;
    const char* readText;
    const char* writeText;
    const char* exeText;
  };
  static const Group kGroups[] = {
      {0x100, 0x80, 0x40, "owner_all ", "owner_read ", "owner_write ", "owner_exe "},
      {0x20, 0x10, 0x8, "group_all ", "group_read ", "group_write ", "group_exe "},
      {0x4, 0x2, 0x1, "others_all ", "others_read ", "others_write ", "others_exe "},
  };
  for (const auto& g : kGroups) {
    const std::uint32_t all = g.read | g.write | g.exe;
    if ((bits & all) == all) {
      text += g.all;
      continue;
    }
    if (bits & g.read) text += g.readText;
    if (bits & g.write) text += g.writeText;
    if (bits & g.exe) text += g.exeText;
  }
  static const std::pair<std::uint32_t, const char*> kFlags[] = {
      {0x4000, "symlink_perms "}, {0x800, "set_uid_on_exe "}, {0x400, "set_gid_on_exe "},
      {0x200, "sticky_bit "},     {0x1000, "add_perms "},     {0x2000, "remove_perms "},
  };
  for (const auto& [bit, token] : kFlags)
    if (bits & bit) text += token;
  return text;
}

std::string permissionsText(fs::perms permissions) {
  return permissionsText(static_cast<std::uint32_t>(permissions) & 0xFFFF);
}

std::string hresultToString(std::int32_t code) {
  const std::uint32_t value = static_cast<std::uint32_t>(code);
  if (((value >> 16) & 0x1FFF) == 4)
    return "FACILITY_ITF - This error is interface specific.  No further information is "
           "available.";
  // The texts the system gives for the codes that code of this framework produces.
  static const std::pair<std::uint32_t, const char*> kTexts[] = {
      {0x00000000, "The operation completed successfully."},
      {0x8000FFFF, "Catastrophic failure"},
      {0x80004001, "Not implemented"},
      {0x80004002, "No such interface supported"},
      {0x80004003, "Invalid pointer"},
      {0x80004004, "Operation aborted"},
      {0x80004005, "Unspecified error"},
      {0x80070002, "The system cannot find the file specified."},
      {0x80070003, "The system cannot find the path specified."},
      {0x80070005, "Access is denied."},
      {0x80070006, "The handle is invalid."},
      {0x8007000E, "Not enough memory resources are available to complete this operation."},
      {0x80070057, "The parameter is incorrect."},
  };
  for (const auto& [known, text] : kTexts)
    if (known == value) return text;
  return {};
}

}  // namespace AM_STD
