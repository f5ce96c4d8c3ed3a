#include "AM_ZipDataSpans.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fs = std::filesystem;

namespace AM_FileArchive {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;           // "PK\5\6"
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;  // "PK\6\7"
constexpr std::uint32_t kEnd64Signature = 0x06064b50;         // "PK\6\6"
constexpr std::uint32_t kCentralSignature = 0x02014b50;       // "PK\1\2"
constexpr std::uint32_t kLocalSignature = 0x04034b50;         // "PK\3\4"
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kLocatorBytes = 20;
constexpr std::size_t kEnd64Bytes = 56;
constexpr std::size_t kCentralBytes = 46;
constexpr std::size_t kLocalBytes = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::size_t kMaxCommentBytes = 0xffff;
// End records whose directory is read in full before giving up: a comment full of signatures
// must not make us read the file thousands of times.
constexpr int kMaxCandidates = 8;

std::uint64_t littleEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

class OpenFile {
 public:
  explicit OpenFile(const fs::path& path)
      : mFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {
    struct stat st;
    if (mFd >= 0 && ::fstat(mFd, &st) == 0 && S_ISREG(st.st_mode))
      mSize = std::uint64_t(st.st_size);
  }
  ~OpenFile() {
    if (mFd >= 0) ::close(mFd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  std::uint64_t size() const { return mSize; }

  // Exactly count bytes at position, or false.
  bool readAt(std::uint64_t position, void* out, std::size_t count) const {
    if (mFd < 0 || position > mSize || count > mSize - position) return false;
    auto* bytes = static_cast<unsigned char*>(out);
    while (count > 0) {
      const ssize_t got = ::pread(mFd, bytes, count, off_t(position));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      bytes += got;
      count -= std::size_t(got);
      position += std::uint64_t(got);
    }
    return true;
  }

 private:
  int mFd;
  std::uint64_t mSize = 0;
};

struct CentralEntry {
  std::string name;  // raw bytes, as stored
  std::uint64_t compressedSize = 0;
  std::uint64_t localHeader = 0;
};

struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t count = 0;
};

// The directory an end record at position describes (through the zip64 end record when its
// locator stands right before the end record).
std::optional<Directory> directoryAt(const OpenFile& file, std::uint64_t position,
                                     const unsigned char* end) {
  Directory directory{littleEndian(end + 16, 4), littleEndian(end + 12, 4),
                      littleEndian(end + 10, 2)};
  unsigned char locator[kLocatorBytes];
  if (position >= kLocatorBytes && file.readAt(position - kLocatorBytes, locator, kLocatorBytes) &&
      littleEndian(locator, 4) == kEnd64LocatorSignature) {
    unsigned char end64[kEnd64Bytes];
    if (!file.readAt(littleEndian(locator + 8, 8), end64, kEnd64Bytes) ||
        littleEndian(end64, 4) != kEnd64Signature)
      return std::nullopt;
    directory = {littleEndian(end64 + 48, 8), littleEndian(end64 + 40, 8),
                 littleEndian(end64 + 32, 8)};
  }
  if (directory.offset > file.size() || directory.size > file.size() - directory.offset)
    return std::nullopt;
  return directory;
}

// The entries of a central directory, or nothing when it does not hold count well-formed ones.
std::optional<std::vector<CentralEntry>> readDirectory(const OpenFile& file,
                                                       const Directory& directory) {
  // Every entry takes at least its fixed header: a count beyond that is a lie.
  if (directory.count > directory.size / kCentralBytes) return std::nullopt;
  std::vector<unsigned char> bytes(directory.size);
  if (!file.readAt(directory.offset, bytes.data(), bytes.size())) return std::nullopt;
  std::vector<CentralEntry> entries;
  entries.reserve(directory.count);
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < directory.count; ++i) {
    if (bytes.size() - at < kCentralBytes) return std::nullopt;
    const unsigned char* header = bytes.data() + at;
    if (littleEndian(header, 4) != kCentralSignature) return std::nullopt;
    const std::size_t nameBytes = littleEndian(header + 28, 2);
    const std::size_t extraBytes = littleEndian(header + 30, 2);
    const std::size_t commentBytes = littleEndian(header + 32, 2);
    if (bytes.size() - at - kCentralBytes < nameBytes + extraBytes + commentBytes)
      return std::nullopt;
    CentralEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(header + kCentralBytes), nameBytes);
    std::uint64_t uncompressed = littleEndian(header + 24, 4);
    entry.compressedSize = littleEndian(header + 20, 4);
    entry.localHeader = littleEndian(header + 42, 4);
    // Fields that do not fit 32 bits are 0xffffffff here and follow, in this order, in the zip64
    // extra field.
    const unsigned char* extra = header + kCentralBytes + nameBytes;
    for (std::size_t x = 0; x + 4 <= extraBytes;) {
      const std::size_t id = littleEndian(extra + x, 2);
      const std::size_t length = littleEndian(extra + x + 2, 2);
      if (length > extraBytes - x - 4) break;
      if (id == kZip64ExtraId) {
        const unsigned char* field = extra + x + 4;
        std::size_t left = length;
        for (std::uint64_t* value : {&uncompressed, &entry.compressedSize, &entry.localHeader}) {
          if (*value != 0xffffffffu) continue;
          if (left < 8) return std::nullopt;
          *value = littleEndian(field, 8);
          field += 8;
          left -= 8;
        }
        break;
      }
      x += 4 + length;
    }
    entries.push_back(std::move(entry));
    at += kCentralBytes + nameBytes + extraBytes + commentBytes;
  }
  return entries;
}

// True when the entries are the ones libzip lists, in its order.
bool sameAsLibrary(const std::vector<CentralEntry>& entries, zip_t* archive) {
  if (zip_get_num_entries(archive, 0) != zip_int64_t(entries.size())) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const char* name = zip_get_name(archive, i, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!name || name != entries[i].name || zip_stat_index(archive, i, 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_COMP_SIZE) || stat.comp_size != entries[i].compressedSize)
      return false;
  }
  return true;
}

// libzip's entries as this file's central directory holds them, or nothing when no end record
// of the file leads to the same listing.
std::optional<std::vector<CentralEntry>> centralDirectory(const OpenFile& file, zip_t* archive) {
  const std::size_t tail =
      std::size_t(std::min<std::uint64_t>(file.size(), kEndBytes + kMaxCommentBytes));
  std::vector<unsigned char> bytes(tail);
  const std::uint64_t tailStart = file.size() - tail;
  if (tail < kEndBytes || !file.readAt(tailStart, bytes.data(), tail)) return std::nullopt;
  // The last end record is the archive's; an earlier one can only be inside a comment or
  // another archive's data. Candidates are tried from the end, as libzip looks for them.
  const std::uint64_t listed =
      std::uint64_t(std::max<zip_int64_t>(zip_get_num_entries(archive, 0), 0));
  int candidates = 0;
  for (std::size_t at = tail - kEndBytes + 1; at-- > 0 && candidates < kMaxCandidates;) {
    if (littleEndian(bytes.data() + at, 4) != kEndSignature) continue;
    const auto directory = directoryAt(file, tailStart + at, bytes.data() + at);
    if (!directory || directory->count != listed) continue;
    ++candidates;
    auto entries = readDirectory(file, *directory);
    if (entries && sameAsLibrary(*entries, archive)) return entries;
  }
  return std::nullopt;
}

struct Span {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::size_t index = 0;
};

std::string entryName(zip_t* archive, std::size_t index) {
  const char* name = zip_get_name(archive, index, 0);
  return name ? name : "#" + std::to_string(index);
}

}  // namespace

std::optional<std::string> findSharedData(const fs::path& path, zip_t* archive) {
  const OpenFile file(path);
  const auto entries = centralDirectory(file, archive);
  if (!entries) return std::string("its central directory could not be checked");
  std::vector<Span> spans;
  spans.reserve(entries->size());
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const CentralEntry& entry = (*entries)[i];
    unsigned char local[kLocalBytes];
    // An entry without a readable local header cannot be read at all (libzip refuses it then),
    // so it shares nothing.
    if (!file.readAt(entry.localHeader, local, kLocalBytes) ||
        littleEndian(local, 4) != kLocalSignature)
      continue;
    const std::uint64_t data =
        entry.localHeader + kLocalBytes + littleEndian(local + 26, 2) + littleEndian(local + 28, 2);
    // Past the file's end the data cannot be read either; the span ends there.
    const std::uint64_t end = entry.compressedSize > file.size() - std::min(data, file.size())
                                  ? file.size()
                                  : data + entry.compressedSize;
    spans.push_back({entry.localHeader, std::max(end, data), i});
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });
  const Span* furthest = nullptr;
  for (const Span& span : spans) {
    if (furthest && span.begin < furthest->end)
      return fmt::format("entries {} and {} share their data", entryName(archive, furthest->index),
                         entryName(archive, span.index));
    if (!furthest || span.end > furthest->end) furthest = &span;
  }
  return std::nullopt;
}

}  // namespace AM_FileArchive
