#pragma once
// A plain folder read as a sound-set archive: the listing is the folder's tree (a folder's
// entry before its contents), every file with its size and CRC-32; entries are read and
// extracted straight from the files below the folder.
//
// Thread: [any], one thread at a time (see AM_FileArchive.h).
#include "AM_FileArchive.h"

namespace AM_FileArchive::DIR {

class Reader final : public AM_FileArchive::Reader {
 public:
  // Walks the folder (directory links are not followed). With withTopFolder the folder's own
  // name is the first entry and the base of every name. A folder that cannot be walked gives
  // no entries and still answers true; errors met while walking are thrown.
  bool open(const std::filesystem::path& path, bool withTopFolder, Filter filter) override;
  // Nothing to release: answers true, keeps the listing.
  bool close() override;
  // The file below the base folder (any file there, listed or not); an empty view when it
  // cannot be read, nothing for a name that would leave the base folder.
  std::optional<AM_FileView> readEntry(std::string_view name) override;
  // The bytes of the file below the base folder, as readEntry finds it.
  bool readEntryChunks(std::string_view name, const ChunkSink& sink) override;

  // [any] True when the entry is a symbolic link whose end lies outside the opened folder or
  // cannot be found: its bytes are not the folder's own (a pack must not copy them).
  bool leadsOutside(const Entry& entry) const;

  const std::filesystem::path& baseFolder() const { return mBase; }

 private:
  std::filesystem::path mBase;
  std::filesystem::path mRealFolder;  // the opened folder with every link resolved
};

}  // namespace AM_FileArchive::DIR
