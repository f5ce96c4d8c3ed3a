#pragma once
// Where the bytes of each entry of a zip file lie, read from the file's own central directory.
//
// libzip lists entries but does not tell where their data lies, and it reads any entry whose
// local header its central directory points at, so a crafted archive can point many entries at
// one stream of data (a 1 MB archive whose four entries share one 1 GB stream unpacks to
// 4 GB). The zip reader asks findSharedData right after libzip opened an archive and refuses
// the archive when two entries' spans overlap: in an archive that tools write, every entry has
// bytes of its own.
//
// A span runs from an entry's local header to the end of its compressed data. The central
// directory is found and read as libzip reads it (the end record, the zip64 end record when its
// locator is there, 64-bit sizes and offsets from the zip64 extra field), and every entry is
// compared with libzip's view of it (name and compressed size): an archive on which the two
// disagree is refused too, since its spans could not be trusted.
//
// Thread: [any]; reads the file only. Memory: the central directory once, which libzip holds
// as well.
#include <zip.h>

#include <filesystem>
#include <optional>
#include <string>

namespace AM_FileArchive {

// [any] Nothing when no two entries of the opened archive share bytes; otherwise the reason,
// naming two entries that do (or what could not be checked).
std::optional<std::string> findSharedData(const std::filesystem::path& path, zip_t* archive);

}  // namespace AM_FileArchive
