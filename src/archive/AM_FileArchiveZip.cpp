#include "AM_FileArchiveZip.h"

#include <fmt/format.h>

#include <algorithm>

#include "AM_FileOps.h"
#include "AM_String.h"
#include "AM_ZipDataSpans.h"

namespace fs = std::filesystem;

namespace AM_FileArchive {

namespace {

constexpr std::size_t kChunk = 64 * 1024;  // zip_fread hands out at most its own buffer anyway
// Deflate's densest stream: about 1032 bytes out for each byte in.
constexpr std::uint64_t kMostDeflateRatio = 1032;

std::string errorText(zip_error_t* error) { return zip_error_strerror(error); }

std::string archiveErrorText(zip_t* archive) {
  return archive ? zip_strerror(archive) : "no archive";
}

// The name as an archive stores it: UTF-8 with "/" separators.
std::string storedName(const fs::path& name) {
  std::string text = AM_STD::pathToUtf8(name);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

zip_t* openZipArchive(const fs::path& path, int flags) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
  if (!source) {
    logLine(fmt::format("ERROR: Could not open archive-file {} - {}", path.string(),
                        errorText(&error)));
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, flags, &error);
  if (!archive) {
    logLine(fmt::format("ERROR: Could not open archive {} - {}", path.string(), errorText(&error)));
    zip_source_free(source);
  }
  zip_error_fini(&error);
  return archive;
}

}  // namespace AM_FileArchive

namespace AM_FileArchive::ZIP {

// ---- Reader ----------------------------------------------------------------------------------

Reader::~Reader() { close(); }

bool Reader::open(const fs::path& path, bool, Filter filter) {
  if (mArchive) close();
  clearEntries();
  clearPath();
  mArchivePath = path;
  setLastError({});
  // Read-only: a reader never changes the file, and a read-only file can still be listed.
  mArchive = openZipArchive(path, ZIP_RDONLY);
  if (!mArchive) return false;
  if (const auto shared = findSharedData(path, mArchive)) {
    setLastError(*shared);
    logLine(fmt::format("ERROR: zip archive `{}' is refused - {}.", path.string(), *shared));
    zip_discard(mArchive);
    mArchive = nullptr;
    return false;
  }
  setPath(path);
  const zip_int64_t count = zip_get_num_entries(mArchive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(mArchive, zip_uint64_t(index), 0, &stat) != 0 || !stat.name) {
      refuseEntry(fmt::format("#{}", index), "cannot be read",
                  fmt::format("ERROR: entry #{} of zip archive `{}' cannot be read; left out.",
                              index, path.string()));
      continue;
    }
    const std::string stored = stat.name;
    if (!isSafeEntryName(stored)) {
      refuseEntry(
          printableEntryName(stored), "is not a safe relative name",
          fmt::format("ERROR: entry {} of zip archive `{}' is not a safe relative name; left out.",
                      stored, path.string()));
      continue;
    }
    if (filter(AM_STD::utf8ToPath(stored))) continue;
    std::string name = stored;
    std::replace(name.begin(), name.end(), '\\', '/');
    // Zip tools mark a folder by the trailing separator of its name, whatever its size.
    const bool isFolder = name.size() > 1 && name.back() == '/';
    if (isFolder) name.pop_back();
    // Unpacked, the second of two entries of one path would meet the first: a file "Presets"
    // and a folder "Presets/", or one file twice.
    if (findEntry(name)) {
      refuseEntry(printableEntryName(stored), "names the same path as an earlier entry",
                  fmt::format("ERROR: entry {} of zip archive `{}' names the same path as an "
                              "earlier entry; left out.",
                              stored, path.string()));
      continue;
    }
    addEntry({AM_STD::utf8ToPath(name), stat.size, stat.comp_size, std::uint32_t(stat.crc),
              zip_uint64_t(index), isFolder});
  }
  loadConfig();
  return true;
}

bool Reader::close() {
  if (!mArchive) return false;
  // Read-only archives are discarded: nothing to write.
  zip_discard(mArchive);
  mArchive = nullptr;
  clearPath();
  return true;
}

bool Reader::streamEntry(const Entry& entry, const ChunkSink& sink) {
  const std::string name = entry.name.string();
  const std::string archive = mArchivePath.string();
  if (!mArchive) {
    logLine(fmt::format("ERROR: Can't open file {} in zip archive `{}' - the archive is closed.",
                        name, archive));
    return false;
  }
  if (entry.size > kMaxEntryBytes) {
    logLine(fmt::format(
        "ERROR: file {} in zip archive `{}' declares {} bytes, more than the {} an entry may have.",
        name, archive, entry.size, kMaxEntryBytes));
    return false;
  }
  zip_file_t* file = zip_fopen_index(mArchive, entry.archiveIndex, 0);
  if (!file) {
    logLine(fmt::format("ERROR: Can't open file {} in zip archive `{}'", name, archive));
    return false;
  }
  thread_local std::vector<char> chunk(kChunk);
  std::uint64_t total = 0;
  bool ok = true;
  for (;;) {
    // One byte more than declared is asked for, so a stream that runs longer is noticed.
    const std::uint64_t want = std::min<std::uint64_t>(chunk.size(), entry.size + 1 - total);
    if (want == 0) break;
    const zip_int64_t got = zip_fread(file, chunk.data(), want);
    if (got < 0) {
      logLine(fmt::format("ERROR: while loading file {} in zip archive `{}': {}.", name, archive,
                          zip_file_strerror(file)));
      ok = false;
      break;
    }
    if (got == 0) break;
    total += std::uint64_t(got);
    if (total > entry.size) {
      logLine(fmt::format(
          "ERROR: while loading file {} in zip archive `{}'. Decompressed data runs past the "
          "expected {} bytes.",
          name, archive, entry.size));
      ok = false;
      break;
    }
    if (!sink(chunk.data(), std::size_t(got))) {
      ok = false;
      break;
    }
  }
  if (ok && total != entry.size) {
    logLine(fmt::format(
        "ERROR: while loading file {} in zip archive `{}'. Decompressed lenght is {} but "
        "expected {}.",
        name, archive, total, entry.size));
    ok = false;
  }
  if (const int closeError = zip_fclose(file); closeError != 0 && ok) {
    zip_error_t error;
    zip_error_init_with_code(&error, closeError);
    logLine(fmt::format("ERROR: while closing file {} in zip archive `{}': {}.", name, archive,
                        errorText(&error)));
    zip_error_fini(&error);
  }
  return ok;
}

std::optional<AM_FileView> Reader::readEntry(std::string_view name) {
  const Entry* entry = findEntry(name);
  if (!entry) return std::nullopt;
  // Larger than an entry may be at all: streamEntry refuses it with its own line.
  if (entry->size > AM_FileView::kMaxFileSize && entry->size <= kMaxEntryBytes) {
    logLine(fmt::format(
        "ERROR: file {} in zip archive `{}' holds {} bytes, more than the {} one "
        "view may hold; it is read in chunks only.",
        std::string(name), mArchivePath.string(), entry->size, AM_FileView::kMaxFileSize));
    return std::nullopt;
  }
  std::vector<char> bytes;
  // The listed size is all that streamEntry ever delivers: one allocation, no growing copies. It
  // is the archive's word, though: room only for what the stored bytes can unpack to (deflate
  // gives at most 1032 to 1), so a tiny archive that lists 200 MB costs no 200 MB; a denser
  // stream grows the buffer as it comes.
  std::error_code error;
  const std::uint64_t fileBytes = fs::file_size(mArchivePath, error);
  const std::uint64_t stored =
      error ? entry->compressedSize : std::min(entry->compressedSize, fileBytes);
  if (entry->size <= AM_FileView::kMaxFileSize)
    bytes.reserve(std::size_t(std::min(entry->size, (stored + 1) * kMostDeflateRatio)));
  const bool ok = streamEntry(*entry, [&](const char* data, std::size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  });
  if (!ok) return std::nullopt;
  return AM_FileView::fromBuffer(std::move(bytes));
}

bool Reader::readEntryChunks(std::string_view name, const ChunkSink& sink) {
  const Entry* entry = findEntry(name);
  return entry && streamEntry(*entry, sink);
}

// ---- Writer --------------------------------------------------------------------------------

Writer::~Writer() {
  // A failed write keeps the handle; it must still be released.
  if (mArchive && !close()) discard();
  release();
}

bool Writer::create(const fs::path& path) {
  if (mArchive) {
    logLine(fmt::format("ERROR: Zip archive already open at {}.", this->path().string()));
    return false;
  }
  if (fs::symlink_status(path).type() != fs::file_type::not_found) {
    logLine(fmt::format("ERROR: Archive {} already exists.", path.string()));
    return false;
  }
  // libzip writes into a file of its own beside the archive and renames it over the archive's
  // path: given the target, it would replace whatever stood there by then. It gets a path in a
  // private folder instead; the target is claimed without replacing at close.
  std::error_code ec;
  if (const auto folder = AM_Platform::makePrivateFolderBeside(path, ec)) {
    mFolder = *folder;
    mTemporary = mFolder / (path.filename().empty() ? fs::path("archive") : path.filename());
    mArchive = openZipArchive(mTemporary, ZIP_CREATE | ZIP_EXCL);
  }
  if (!mArchive) {
    logLine(fmt::format("ERROR: Could not create archive at {}.", path.string()));
    release();
    return false;
  }
  setPath(path);
  registerCallbacks();
  return true;
}

void Writer::setWriteCallbacks(std::function<void(double)> progress,
                               std::function<bool()> cancelled) {
  mProgress = std::move(progress);
  mCancelled = std::move(cancelled);
  if (mArchive) registerCallbacks();
}

void Writer::registerCallbacks() {
  zip_progress_callback progress = nullptr;
  if (mProgress)
    progress = [](zip_t*, double done, void* self) { static_cast<Writer*>(self)->mProgress(done); };
  zip_register_progress_callback_with_state(mArchive, 0.01, progress, nullptr, this);
  zip_cancel_callback cancel = nullptr;
  if (mCancelled)
    cancel = [](zip_t*, void* self) { return static_cast<Writer*>(self)->mCancelled() ? 1 : 0; };
  zip_register_cancel_callback_with_state(mArchive, cancel, nullptr, this);
}

void Writer::discard() {
  if (mArchive) zip_discard(mArchive);
  mArchive = nullptr;
  release();
}

void Writer::release() {
  std::error_code ec;
  if (!mFolder.empty()) fs::remove_all(mFolder, ec);
  mFolder.clear();
  mTemporary.clear();
  clearPath();
}

bool Writer::writeArchive() {
  if (zip_close(mArchive) != 0) {
    // A write that the caller cancelled did what was asked: no error.
    if (zip_error_code_zip(zip_get_error(mArchive)) == ZIP_ER_CANCELLED)
      logLine(fmt::format("zip archive `{}' not written: cancelled.", path().string()));
    else
      logLine(fmt::format("ERROR: Can't close zip archive `{}' - {}", path().string(),
                          archiveErrorText(mArchive)));
    return false;
  }
  mArchive = nullptr;
  return true;
}

bool Writer::publish() {
  std::error_code ec;
  // libzip writes no file for an archive without entries; there is nothing to name then.
  if (fs::symlink_status(mTemporary, ec).type() == fs::file_type::not_found) return true;
  const std::error_code named = AM_Platform::renameNoReplace(mTemporary, path());
  if (!named) return true;
  if (named == std::errc::file_exists)
    logLine(
        fmt::format("ERROR: Archive {} already exists: it appeared while the archive was "
                    "written and is left as it is.",
                    path().string()));
  else
    logLine(fmt::format("ERROR: Could not create archive at {} - {}.", path().string(),
                        named.message()));
  return false;
}

bool Writer::commit() {
  if (!mArchive || !writeArchive()) return false;
  mArchive = openZipArchive(mTemporary, ZIP_CREATE | ZIP_CHECKCONS);
  if (!mArchive) {
    logLine(fmt::format("ERROR: Could not create archive at {}.", path().string()));
    release();
    return false;
  }
  registerCallbacks();
  return true;
}

bool Writer::close() {
  if (!mArchive || !writeArchive()) return false;
  const bool published = publish();
  release();
  return published;
}

bool Writer::addSource(const fs::path& name, zip_source_t* source, bool overwrite) {
  const std::string stored = storedName(name);
  zip_flags_t flags = ZIP_FL_ENC_UTF_8;
  if (overwrite) flags |= ZIP_FL_OVERWRITE;
  if (zip_file_add(mArchive, stored.c_str(), source, flags) < 0) {
    logLine(fmt::format("ERROR: Could not add file {} to archive, zip_file_add failed - {}.",
                        name.string(), archiveErrorText(mArchive)));
    zip_source_free(source);
    return false;
  }
  return true;
}

namespace {

// Names we write must be as safe as the names we accept.
bool refuseName(const fs::path& name, const char* what) {
  if (isSafeEntryName(storedName(name))) return false;
  logLine(fmt::format("ERROR: Could not add {} {} to archive, the name leaves its folder.", what,
                      name.string()));
  return true;
}

}  // namespace

bool Writer::addData(const fs::path& name, const void* data, std::uint64_t count, bool overwrite) {
  if (!mArchive || refuseName(name, "file")) return false;
  zip_source_t* source = zip_source_buffer(mArchive, data, count, 0);
  if (!source) {
    logLine(fmt::format("ERROR: Could not add file {} to archive, zip_source_buffer failed. - {}.",
                        name.string(), archiveErrorText(mArchive)));
    return false;
  }
  return addSource(name, source, overwrite);
}

bool Writer::addBuffer(const fs::path& name, const std::vector<char>& bytes, bool overwrite) {
  return addData(name, bytes.data(), bytes.size(), overwrite);
}

bool Writer::addView(const fs::path& name, const AM_FileView& view, bool overwrite) {
  return addData(name, view.data(), view.size(), overwrite);
}

bool Writer::addFile(const fs::path& name, const fs::path& source, bool overwrite) {
  if (!mArchive || refuseName(name, "file")) return false;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    logLine(fmt::format("ERROR: Could not add file {} to archive, could not load file {}.",
                        name.string(), source.string()));
    return false;
  }
  // The file is read when the archive is written, so no bytes are held until then.
  zip_source_t* fileSource = zip_source_file(mArchive, source.c_str(), 0, -1);
  if (!fileSource) {
    logLine(fmt::format("ERROR: Could not add file {} to archive, could not load file {}.",
                        name.string(), source.string()));
    return false;
  }
  return addSource(name, fileSource, overwrite);
}

bool Writer::addDirectory(const fs::path& name) {
  if (!mArchive || refuseName(name, "directory")) return false;
  if (zip_dir_add(mArchive, storedName(name).c_str(), ZIP_FL_ENC_UTF_8) < 0) {
    logLine(fmt::format("ERROR: Could not add directory {} to archive, zip_dir_add failed - {}.",
                        name.string(), archiveErrorText(mArchive)));
    return false;
  }
  return true;
}

}  // namespace AM_FileArchive::ZIP
