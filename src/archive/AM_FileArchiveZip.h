#pragma once
// Zip files read and written with libzip.
//
// The reader lists every entry whose name is safe (AM_FileArchive::isSafeEntryName) and names a
// path no earlier entry names; others are left out with a log line. An archive whose entries
// share their data (AM_ZipDataSpans.h) is not opened. Entries are read in chunks, never more
// than kMaxEntryBytes and never more than the entry really holds.
//
// The writer only creates new files: it never opens or overwrites an existing one. It writes
// the archive under a name of its own in a private folder beside the target, and at close the
// archive takes the target's name only when nothing stands there (a file that appeared
// meanwhile, or another writer's archive of the same name, is left as it is and close answers
// false). Added bytes are read when the archive is written (commit, close or destruction); see
// the buffer contract in AM_FileArchive.h.
//
// Thread: [any], one thread at a time (see AM_FileArchive.h).
#include <zip.h>

#include "AM_FileArchive.h"

namespace AM_FileArchive {

// [any] The one place archives are opened: a file source over the whole file, then the archive
// with the flags. Null, with "ERROR: Could not open archive-file <path> - <reason>" or
// "ERROR: Could not open archive <path> - <reason>" in the log, when that fails.
zip_t* openZipArchive(const std::filesystem::path& path, int flags);

}  // namespace AM_FileArchive

namespace AM_FileArchive::ZIP {

class Reader final : public AM_FileArchive::Reader {
 public:
  Reader() = default;
  ~Reader() override;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Opens the archive read-only and lists it (withTopFolder is ignored). A reader that was open
  // is closed first; the new listing replaces the old one. False, with lastError() set, for an
  // archive that cannot be opened or whose entries share their data.
  bool open(const std::filesystem::path& path, bool withTopFolder, Filter filter) override;
  // Releases the archive; the listing stays.
  bool close() override;
  std::optional<AM_FileView> readEntry(std::string_view name) override;
  bool readEntryChunks(std::string_view name, const ChunkSink& sink) override;

 private:
  // Streams the entry's bytes in chunks to sink; false (logged) when the entry cannot be read,
  // is larger than kMaxEntryBytes, or holds more or fewer bytes than its listed size.
  bool streamEntry(const Entry& entry, const ChunkSink& sink);

  zip_t* mArchive = nullptr;
  std::filesystem::path mArchivePath;  // the last archive opened, for messages after close
};

class Writer final : public AM_FileArchive::Writer {
 public:
  explicit Writer(std::string extension) : mExtension(std::move(extension)) {}
  // Writes a still open archive (the result is not reported).
  ~Writer() override;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool create(const std::filesystem::path& path) override;
  bool close() override;
  bool commit() override;
  // Adds the file's bytes, read from the source path when the archive is written.
  bool addFile(const std::filesystem::path& name, const std::filesystem::path& source,
               bool overwrite) override;
  bool addView(const std::filesystem::path& name, const AM_FileView& view, bool overwrite) override;
  bool addBuffer(const std::filesystem::path& name, const std::vector<char>& bytes,
                 bool overwrite) override;
  bool addData(const std::filesystem::path& name, const void* data, std::uint64_t count,
               bool overwrite) override;
  bool addDirectory(const std::filesystem::path& name) override;
  std::filesystem::path extension() const override { return mExtension; }

  // Writing happens in commit and close and may take long for large archives: progress (0 to 1)
  // is told while it runs, and a cancelled() that answers true stops it; the archive on disk is
  // then left as it was before. Either may be empty.
  void setWriteCallbacks(std::function<void(double)> progress, std::function<bool()> cancelled);
  // Drops everything added and closes the archive without writing: no archive is left.
  void discard();

 private:
  bool addSource(const std::filesystem::path& name, zip_source_t* source, bool overwrite);
  bool writeArchive();
  // Gives the written archive the target's name unless something stands there.
  bool publish();
  // Removes the private folder and what is in it; the writer is closed after.
  void release();

  void registerCallbacks();

  zip_t* mArchive = nullptr;
  std::filesystem::path mFolder;     // private folder beside the target, empty when closed
  std::filesystem::path mTemporary;  // the archive inside it
  std::string mExtension;
  std::function<void(double)> mProgress;
  std::function<bool()> mCancelled;
};

}  // namespace AM_FileArchive::ZIP
