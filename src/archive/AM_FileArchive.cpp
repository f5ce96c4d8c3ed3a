#include "AM_FileArchive.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8cpp/utf8.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "AM_DebugLog.h"
#include "AM_FileArchiveDir.h"
#include "AM_FileArchiveZip.h"
#include "AM_FileOps.h"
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

bool isHiddenEntryName(std::string_view name) {
  const auto elements = entryNameElements(name);
  return std::any_of(elements.begin(), elements.end(),
                     [](const std::string& element) { return element.front() == '.'; });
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

std::string printableEntryName(std::string_view name) {
  std::string shown;
  auto it = name.begin();
  while (it != name.end()) {
    auto next = it;
    const auto escape = [&shown](unsigned char byte) { shown += fmt::format("\\x{:02x}", byte); };
    if (utf8::internal::validate_next(next, name.end()) != utf8::internal::UTF8_OK) {
      escape(static_cast<unsigned char>(*it++));
      continue;
    }
    if (next - it == 1 && (static_cast<unsigned char>(*it) < 0x20 || *it == 0x7f))
      escape(static_cast<unsigned char>(*it));
    else
      shown.append(it, next);
    it = next;
  }
  return shown;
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

bool readFileChunks(const fs::path& path, const ChunkSink& sink) {
  constexpr std::size_t kChunkBytes = 256 * 1024;
  // One buffer per thread for every file it reads: listing a folder of many small files must
  // not allocate (and clear) a chunk per file.
  thread_local const std::unique_ptr<char[]> chunk(new char[kChunkBytes]);
  // O_NONBLOCK: a pipe without a writer is refused below instead of waiting at open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  while (ok) {
    const ssize_t got = ::read(fd, chunk.get(), kChunkBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = sink(chunk.get(), std::size_t(got));
  }
  ::close(fd);
  return ok;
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
  mRefused.clear();
}

void Reader::refuseEntry(std::string name, std::string reason, const std::string& logText) {
  logLine(logText);
  mRefused.push_back({std::move(name), std::move(reason)});
}

void Reader::addEntry(Entry entry) {
  mIndex.emplace(joinedKey(entry.name.native()), mEntries.size());
  mEntries.push_back(std::move(entry));
}

const Reader::Entry* Reader::findEntry(std::string_view name) const {
  const auto it = mIndex.find(joinedKey(name));
  return it == mIndex.end() ? nullptr : &mEntries[it->second];
}

namespace {

// Writes a file atomically from chunks: the chunks go into a temporary file of our own beside
// the destination, which then takes the destination's name only when nothing stands there.
// produce(write) calls write(data, size) for every chunk and answers false on failure. Answers
// the failure's text, or nothing on success; code gets the system's error of a failed write.
std::optional<std::string> writeDestination(std::string_view name, const fs::path& destination,
                                            const std::function<bool(const ChunkSink&)>& produce,
                                            std::error_code& code) {
  code.clear();
  std::error_code ec;
  // Anything standing there, a dangling link too, is kept; so is a path we cannot examine.
  if (fs::symlink_status(destination, ec).type() != fs::file_type::not_found)
    return fmt::format("Destination file '{}' already exists.", destination.string());
  const fs::path parent = destination.parent_path();
  if (!fs::is_directory(parent.empty() ? fs::path(".") : parent, ec))
    return fmt::format("Destination parent directory '{}' does not exist.", parent.string());
  // A hidden name of its own beside the destination, never one a leftover could block.
  std::string pattern =
      (parent / ("." + destination.filename().string().substr(0, 200) + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    code = std::error_code(errno, std::generic_category());
    const std::string text = std::strerror(errno);
    logLine(fmt::format("ERROR: Could not open file for writing at '{}' - {}", destination.string(),
                        text));
    return text;
  }
  ::fchmod(fd, 0644);
  const fs::path temporary = pattern;
  std::string failure;
  const auto write = [&](const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(fd, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        code = std::error_code(written < 0 ? errno : ENOSPC, std::generic_category());
        failure = fmt::format("write failed - {}", code.message());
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
    code = std::error_code(errno, std::generic_category());
    failure = fmt::format("close failed - {}", code.message());
  }
  if (ok) {
    if (const std::error_code named = AM_Platform::renameNoReplace(temporary, destination)) {
      ok = false;
      failure = named == std::errc::file_exists
                    ? fmt::format("Destination file '{}' already exists.", destination.string())
                    : fmt::format("could not name the file - {}", named.message());
    }
  }
  if (ok) return std::nullopt;
  ::unlink(temporary.c_str());
  logLine(fmt::format("ERROR: Could not extract {} to '{}' - {}", std::string(name),
                      destination.string(), failure));
  return failure;
}

}  // namespace

bool Reader::extractEntry(std::string_view name, const fs::path& destination) {
  std::error_code code;
  const auto failure = writeDestination(
      name, destination, [&](const ChunkSink& write) { return readEntryChunks(name, write); },
      code);
  if (failure) setLastError(*failure, code);
  return !failure;
}

std::string refusedEntryLine(const Reader::Refused& refused, const fs::path& source) {
  return fmt::format("ERROR: entry {} of '{}' refused - it {}.", refused.name, source.string(),
                     refused.reason);
}

std::string refusedNames(const std::vector<Reader::Refused>& refused) {
  constexpr std::size_t kShown = 5;
  std::string names;
  for (std::size_t i = 0; i < refused.size() && i < kShown; ++i)
    names += (i ? ", " : "") + refused[i].name;
  if (refused.size() > kShown) names += fmt::format(" and {} more", refused.size() - kShown);
  return names;
}

std::optional<std::string> checkUnpackRoom(const Reader& reader, const fs::path& destination,
                                           std::uint64_t mostBytes, std::uint64_t reserveBytes) {
  std::uint64_t total = 0;
  for (const auto& entry : reader.entries()) {
    if (entry.isFolder) continue;
    // total stays at most mostBytes, so neither side can wrap whatever the archive declares.
    if (entry.size > mostBytes - total)
      return fmt::format("the entries of {} unpack to more than the {} bytes an archive may hold",
                         reader.path().string(), mostBytes);
    total += entry.size;
  }
  // The nearest folder on the way that exists holds the file system the entries go to. A
  // relative name is walked up from the working folder: "NewFolder" has no parent of its own.
  std::error_code ec;
  fs::path existing = fs::absolute(destination.empty() ? fs::path(".") : destination, ec);
  if (ec)
    return fmt::format("the free space at {} is unknown - {}", destination.string(), ec.message());
  while (!fs::exists(existing, ec) && existing.has_parent_path() &&
         existing.parent_path() != existing)
    existing = existing.parent_path();
  const fs::space_info space = fs::space(existing, ec);
  if (ec)
    return fmt::format("the free space at {} is unknown - {}", existing.string(), ec.message());
  if (space.available < reserveBytes || total > space.available - reserveBytes)
    return fmt::format("the entries of {} need {} bytes, but {} has only {} bytes free",
                       reader.path().string(), total, existing.string(), space.available);
  return std::nullopt;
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
