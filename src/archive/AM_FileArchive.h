#pragma once
// Sound-set archives behind one interface: a reader lists and reads a sound set whether it lies
// on disk as a plain folder or as a zip file, and a writer creates zip files.
//
//   auto reader = AM_FileArchive::createReader(path);          // unopened, or null
//   if (reader && reader->open(path, false, AM_FileArchive::keepEverything()))
//     for (const auto& entry : reader->entries()) ...           // names, sizes, CRC-32
//
//   auto writer = AM_FileArchive::createWriter(AM_FileArchive::kKindSoundSet);
//   writer->create(target);  writer->addDirectory("Presets");  writer->addView(...);
//   writer->commit();  ...  writer->close();
//
// Entry names come from outside: a name that could leave the folder it is unpacked into (a ".."
// element, an absolute name, a drive letter, a NUL byte, bytes that are not UTF-8) is never listed,
// never read and never written (isSafeEntryName). Jobs join names to folders only through
// confinedTarget. Sizes come from outside too: one entry unpacks to at most kMaxEntryBytes, and
// before an unpack writes anything checkUnpackRoom holds the total against kMaxArchiveBytes and
// the free space. Large entries are streamed (readEntryChunks, extractEntry), never held whole.
//
// Failures answer false, nothing or null and write one line to the debug log; they are not
// thrown. File-system errors of the folder walk and of status queries, and a filter that holds
// no callable, reach the caller as exceptions.
//
// Thread: [any]; one reader or writer is used by one thread at a time (a job's worker, or the
// editor). Nothing here is shared but the debug log and the file system.
// Units: sizes are byte counts.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "AM_FileView.h"
#include "AM_UserDataMixIn.h"

namespace AM_FileArchive {

struct ConfigReport;

// What classifyPath finds and createWriter makes.
enum Kind : int {
  kKindNone = 0,
  kKindFolder = 1,
  kKindZip = 2,       // ".zip"
  kKindSoundSet = 3,  // ".qorv-soundset"
  kKindLocale = 4,    // ".qorv-locale"
};

inline constexpr const char* kExtensionZip = ".zip";
inline constexpr const char* kExtensionSoundSet = ".qorv-soundset";
inline constexpr const char* kExtensionLocale = ".qorv-locale";

// The most bytes one entry may unpack to. A larger declared size (or a stream that runs
// longer) is refused: no sound-set file is that big, and it bounds what a crafted archive can
// make us allocate or write.
inline constexpr std::uint64_t kMaxEntryBytes = 1024ull * 1024 * 1024;
// The most bytes all entries of one archive may unpack to together (checkUnpackRoom).
inline constexpr std::uint64_t kMaxArchiveBytes = 16ull * 1024 * 1024 * 1024;
// The free space an unpack leaves on its file system at the least (checkUnpackRoom).
inline constexpr std::uint64_t kUnpackReserveBytes = 64ull * 1024 * 1024;

// Takes an entry's path and answers true to leave the entry out of the listing.
using Filter = std::function<bool(const std::filesystem::path&)>;
// A filter that leaves nothing out.
Filter keepEverything();

// [any] True when a name read from an archive can be joined to a folder without leaving it:
// valid UTF-8, not empty, no NUL byte, not absolute ("/x", "\x"), no drive or device prefix ("C:",
// "C:\x"), and no ".." element (both "/" and "\" separate elements).
bool isSafeEntryName(std::string_view name);

// [any] A name read from an archive as it can be shown: valid UTF-8 stays, every other byte and
// every control character becomes \xNN.
std::string printableEntryName(std::string_view name);

// [any] root joined with the entry name (every "\" read as "/"), or nothing when the name is
// not safe. The result always lies inside root.
std::optional<std::filesystem::path> confinedTarget(const std::filesystem::path& root,
                                                    std::string_view entryName);

// [any] True when two entry names name the same path: element by element, "/" and "\" both
// separate elements, empty elements are ignored, bytes compared exactly.
bool sameEntryName(std::string_view first, std::string_view second);

// Takes the bytes of an entry or a file, one chunk at a time; answers false to stop.
using ChunkSink = std::function<bool(const char*, std::size_t)>;

// [any] Reads a regular file (links followed) in chunks of at most 256 KiB and hands each to
// sink; false when the path is no regular file, cannot be read, or sink answers false. A pipe
// or device is refused without waiting for it. Each thread reuses one buffer for all its
// files, so memory stays at one chunk whatever the number or size of the files.
bool readFileChunks(const std::filesystem::path& path, const ChunkSink& sink);
// [any] The CRC-32 (zlib) of a file's bytes, or nothing when it cannot be read.
std::optional<std::uint32_t> fileCrc32(const std::filesystem::path& path);

// The elements of an entry name, split at "/" and "\", empty elements left out.
std::vector<std::string> entryNameElements(std::string_view name);

// [any] True for a name with an element that begins with "." (a .DS_Store file, anything below a
// .git folder): packs leave such entries out.
bool isHiddenEntryName(std::string_view name);

// ---- Reader --------------------------------------------------------------------------------

class Reader : public AM_UserDataMixIn {
 public:
  // A folder is told by isFolder, never by its size: an empty file is a file of size 0.
  struct Entry {
    std::filesystem::path name;        // relative path; folders without a trailing separator
    std::uint64_t size = 0;            // 0 for a folder
    std::uint64_t compressedSize = 0;  // equal to size for a folder reader
    std::optional<std::uint32_t> crc;  // CRC-32 of the bytes; absent for a folder reader's folder
    std::uint64_t archiveIndex = 0;    // zip reader: the archive's index of the entry
    bool isFolder = false;             // folder reader: a folder; zip: a name ending in "/" or "\"
  };

  // An entry the listing leaves out although the archive holds it (the caller's filter aside):
  // its name as stored, and why.
  struct Refused {
    std::string name;
    std::string reason;
  };

  ~Reader() override = default;

  // [any] Lists the path. The folder reader honours withTopFolder (the folder's own name
  // becomes the first entry and prefixes the others); the zip reader ignores it. Opening again
  // replaces the listing. Reads the sound-set description into the user data at the end.
  virtual bool open(const std::filesystem::path& path, bool withTopFolder, Filter filter) = 0;
  virtual bool close() = 0;

  std::filesystem::path path() const { return mPath; }
  const std::vector<Entry>& entries() const { return mEntries; }
  // The entries the last open left out (unsafe or repeated names, what is neither file nor
  // folder), in listing order; the jobs report each one.
  const std::vector<Refused>& refused() const { return mRefused; }
  // The first entry whose name is the same path as name (sameEntryName), or null.
  const Entry* findEntry(std::string_view name) const;

  // [any] The bytes of an entry in one view, or nothing (logged). A view holds the whole entry
  // in memory, so entries larger than AM_FileView::kMaxFileSize are refused here: large entries
  // are read with readEntryChunks or extractEntry.
  virtual std::optional<AM_FileView> readEntry(std::string_view name) = 0;
  // [any] Hands an entry's bytes to sink in chunks of at most 256 KiB; memory stays at one chunk
  // whatever the entry's size. False (logged) when the entry cannot be read, holds other than
  // its listed size, or sink answers false.
  virtual bool readEntryChunks(std::string_view name, const ChunkSink& sink) = 0;
  // [any] Writes an entry to a destination file that must not exist yet, inside a folder that
  // exists, streaming it (readEntryChunks). False, with lastError() set, when it cannot; a
  // failure leaves no file behind.
  virtual bool extractEntry(std::string_view name, const std::filesystem::path& destination);

  // The text of the last failed open or extraction; empty until one fails.
  const std::string& lastError() const { return mLastError; }
  // The system's error of the last failed extraction when the file system refused it (no
  // space left, say); empty for other failures.
  std::error_code lastErrorCode() const { return mLastErrorCode; }

  // Sound-set description (AM_SoundSetConfig.cpp).
  // [any] Reads "config.json" into the user data; false when there is none or it is malformed.
  bool loadConfig();
  // [any] The verify check of "config.json": findings go into the report, not the log.
  void verifyConfig(ConfigReport& report);
  // The stored "title", else the file name of the path, in UTF-8.
  std::string displayName() const;

 protected:
  void setPath(const std::filesystem::path& path) { mPath = path; }
  void clearPath() { mPath.clear(); }
  void clearEntries();
  void addEntry(Entry entry);
  // Logs the line and keeps the entry among the refused.
  void refuseEntry(std::string name, std::string reason, const std::string& logText);
  void setLastError(std::string text, std::error_code code = {}) {
    mLastError = std::move(text);
    mLastErrorCode = code;
  }

 private:
  std::filesystem::path mPath;
  std::vector<Entry> mEntries;
  std::vector<Refused> mRefused;
  std::unordered_map<std::string, std::size_t> mIndex;  // joined elements -> first entry
  std::string mLastError;
  std::error_code mLastErrorCode;
};

// [any] The line that reports an entry the listing of source left out:
// "ERROR: entry <name> of '<source>' refused - it <reason>."
std::string refusedEntryLine(const Reader::Refused& refused, const std::filesystem::path& source);
// [any] The refused entries' names for a short message: "a, b, c" and, past the fifth, "and N
// more".
std::string refusedNames(const std::vector<Reader::Refused>& refused);

// [any] Nothing when the entries of an opened reader can be unpacked below destination: their
// sizes add up to at most mostBytes, and writing them leaves at least reserveBytes free on the
// file system of destination (or of its nearest existing parent folder). Otherwise the reason, to
// report before anything is written. A zip reader's sizes are a true bound: an entry whose
// stream holds more than its listed size is refused while it is read.
std::optional<std::string> checkUnpackRoom(const Reader& reader,
                                           const std::filesystem::path& destination,
                                           std::uint64_t mostBytes = kMaxArchiveBytes,
                                           std::uint64_t reserveBytes = kUnpackReserveBytes);

// ---- Writer --------------------------------------------------------------------------------

// Added bytes are not copied: whatever addData, addBuffer and addView were given must stay alive
// and unchanged until the next commit, close or destruction, when the archive is written.
// addFile reads its file only then too.
class Writer : public AM_UserDataMixIn {
 public:
  ~Writer() override = default;
  virtual bool create(const std::filesystem::path& path) = 0;
  virtual bool close() = 0;
  // Writes everything added so far and reopens the archive for more.
  virtual bool commit() = 0;
  virtual bool addFile(const std::filesystem::path& name, const std::filesystem::path& source,
                       bool overwrite) = 0;
  virtual bool addView(const std::filesystem::path& name, const AM_FileView& view,
                       bool overwrite) = 0;
  virtual bool addBuffer(const std::filesystem::path& name, const std::vector<char>& bytes,
                         bool overwrite) = 0;
  virtual bool addData(const std::filesystem::path& name, const void* data, std::uint64_t count,
                       bool overwrite) = 0;
  virtual bool addDirectory(const std::filesystem::path& name) = 0;
  virtual std::filesystem::path extension() const = 0;

  std::filesystem::path path() const { return mPath; }

 protected:
  void setPath(const std::filesystem::path& path) { mPath = path; }
  void clearPath() { mPath.clear(); }

 private:
  std::filesystem::path mPath;
};

// ---- Factories -------------------------------------------------------------------------------

// [any] kKindFolder for an existing folder (whatever its name), else by the last extension,
// compared exactly: ".qorv-locale", ".qorv-soundset", ".zip"; else kKindNone.
int classifyPath(const std::filesystem::path& path);
// [any] An unopened reader for the path's kind, or null.
std::unique_ptr<Reader> createReader(const std::filesystem::path& path);
// [any] A closed zip writer for kinds 2-4 with that kind's extension, else null.
std::unique_ptr<Writer> createWriter(int kind);

// Writes one line to the debug log (the archive code formats its lines with fmt first).
void logLine(const std::string& line);

}  // namespace AM_FileArchive
