#include "AM_FileArchive.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8cpp/utf8.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "AM_DebugLog.h"
#include "AM_FileArchiveDir.h"
#include "AM_FileArchiveZip.h"
#include "AM_String.h"

namespace fs = std::filesystem;

namespace AM_FileArchive {

void logLine(const std::string& line) { AM_STD::debugPrintf("%s", line); }

Filter keepEverything() {
  return [](const fs::path&) { return false; };
}

std::vector<std::string> entryNameElements(std::string_view name) {
  std::vector<std::string> elements;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (i > start) elements.emplace_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return elements;
}

bool isSafeEntryName(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  // Our paths are UTF-8 throughout; other bytes name nothing we could write or show.
  if (!utf8::is_valid(name.begin(), name.end())) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  const auto elements = entryNameElements(name);
  if (elements.empty()) return false;
  // "C:", "C:x" and device names such as "\\?\" all carry a colon in their first element;
  // Windows would resolve them outside the folder.
  if (elements.front().find(':') != std::string::npos) return false;
  for (const auto& element : elements)
    if (element == "..") return false;
  return true;
}

std::optional<fs::path> confinedTarget(const fs::path& root, std::string_view entryName) {
  if (!isSafeEntryName(entryName)) return std::nullopt;
  fs::path target = root;
  for (const auto& element : entryNameElements(entryName)) {
    if (element == ".") continue;
    target /= AM_STD::utf8ToPath(element);
  }
  return target;
}

bool readFileChunks(const fs::path& path,
                    const std::function<bool(const char*, std::size_t)>& sink) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> chunk(256 * 1024);
  while (in) {
    in.read(chunk.data(), std::streamsize(chunk.size()));
    if (in.gcount() > 0 && !sink(chunk.data(), std::size_t(in.gcount()))) return false;
  }
  return !in.bad();
}

std::optional<std::uint32_t> fileCrc32(const fs::path& path) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const bool ok = readFileChunks(path, [&](const char* data, std::size_t size) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(size));
    return true;
  });
  if (!ok) return std::nullopt;
  return std::uint32_t(crc);
}

namespace {

std::string joinedKey(std::string_view name) {
  std::string key;
  for (const auto& element : entryNameElements(name)) {
    if (!key.empty()) key += '/';
    key += element;
  }
  return key;
}

}  // namespace

bool sameEntryName(std::string_view first, std::string_view second) {
  return entryNameElements(first) == entryNameElements(second);
}

// ---- Reader ----------------------------------------------------------------------------------

void Reader::clearEntries() {
  mEntries.clear();
  mIndex.clear();
}

void Reader::addEntry(Entry entry) {
  mIndex.emplace(joinedKey(entry.name.native()), mEntries.size());
  mEntries.push_back(std::move(entry));
}

const Reader::Entry* Reader::findEntry(std::string_view name) const {
  const auto it = mIndex.find(joinedKey(name));
  return it == mIndex.end() ? nullptr : &mEntries[it->second];
}

bool Reader::extractEntry(std::string_view name, const fs::path& destination) {
  auto view = readEntry(name);
  return writeDestination(name, destination, [&](const auto& write) {
    if (!view) return false;
    return view->size() == 0 || write(view->data(), std::size_t(view->size()));
  });
}

bool Reader::writeDestination(
    std::string_view name, const fs::path& destination,
    const std::function<bool(const std::function<bool(const char*, std::size_t)>&)>& produce) {
  std::error_code ec;
  // Anything standing there, a dangling link too, is kept; so is a path we cannot examine.
  if (fs::symlink_status(destination, ec).type() != fs::file_type::not_found) {
    setLastError(fmt::format("Destination file '{}' already exists.", destination.string()));
    return false;
  }
  const fs::path parent = destination.parent_path();
  if (!fs::is_directory(parent.empty() ? fs::path(".") : parent, ec)) {
    setLastError(fmt::format("Destination parent directory '{}' does not exist.", parent.string()));
    return false;
  }
  // A hidden name of its own beside the destination, never one a leftover could block.
  std::string pattern =
      (parent / ("." + destination.filename().string().substr(0, 200) + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  const fs::path temporary = pattern;
  if (fd >= 0) ::fchmod(fd, 0644);
  if (fd < 0) {
    setLastError(std::strerror(errno));
    logLine(fmt::format("ERROR: Could not open file for writing at '{}' - {}", destination.string(),
                        lastError()));
    return false;
  }
  std::string failure;
  const auto write = [&](const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(fd, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failure = fmt::format("write failed - {}", std::strerror(errno));
        return false;
      }
      data += written;
      size -= std::size_t(written);
    }
    return true;
  };
  bool ok = produce(write);
  if (!ok && failure.empty())
    failure = fmt::format("Could not read file '{}' from archive.", std::string(name));
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = fmt::format("close failed - {}", std::strerror(errno));
  }
  // A hard link gives the file its name only when nothing stands there: never overwrites.
  if (ok && ::link(temporary.c_str(), destination.c_str()) != 0) {
    // File systems without hard links: rename after one more look (a narrow window only).
    if ((errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK) &&
        fs::symlink_status(destination, ec).type() == fs::file_type::not_found &&
        ::rename(temporary.c_str(), destination.c_str()) == 0)
      return true;
    ok = false;
    failure = errno == EEXIST
                  ? fmt::format("Destination file '{}' already exists.", destination.string())
                  : fmt::format("could not name the file - {}", std::strerror(errno));
  }
  ::unlink(temporary.c_str());
  if (!ok) {
    setLastError(failure);
    logLine(fmt::format("ERROR: Could not extract {} to '{}' - {}", std::string(name),
                        destination.string(), failure));
  }
  return ok;
}

// ---- Factories -----------------------------------------------------------------------------

int classifyPath(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(fs::status(path, ec))) return kKindFolder;
  const fs::path extension = path.extension();
  if (extension == kExtensionLocale) return kKindLocale;
  if (extension == kExtensionSoundSet) return kKindSoundSet;
  if (extension == kExtensionZip) return kKindZip;
  return kKindNone;
}

std::unique_ptr<Reader> createReader(const fs::path& path) {
  switch (classifyPath(path)) {
    case kKindFolder:
      return std::make_unique<DIR::Reader>();
    case kKindZip:
    case kKindSoundSet:
    case kKindLocale:
      return std::make_unique<ZIP::Reader>();
    default:
      return nullptr;
  }
}

std::unique_ptr<Writer> createWriter(int kind) {
  switch (kind) {
    case kKindZip:
      return std::make_unique<ZIP::Writer>(kExtensionZip);
    case kKindSoundSet:
      return std::make_unique<ZIP::Writer>(kExtensionSoundSet);
    case kKindLocale:
      return std::make_unique<ZIP::Writer>(kExtensionLocale);
    default:
      return nullptr;
  }
}

}  // namespace AM_FileArchive
