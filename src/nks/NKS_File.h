#pragma once
// An NKS preset file (".nksf", ".nksfx"): a RIFF file of form type "NIKS" with four chunks, each
// body a 32-bit little-endian version word followed by
//   "NISI" the sound information, "NICA" the controller pages, "PLID" the plug-in identity
//   (each one msgpack map, NKS_Chunks.h), "PCHK" the plug-in state bytes.
// NKS_File reads such a file into an NKS_Data and writes an NKS_Data into one, over the RIFF
// layer of libgig. Chunks are found by id: other orders and other chunks are accepted, and a
// file written here holds exactly NISI, NICA, PLID, PCHK in this order.
//
//   auto riff = NKS_File::open(path);            // reading
//   NKS_Data data;
//   NKS_File(*riff, data).read();
//
//   auto riff = NKS_File::create();              // writing
//   NKS_File::addMissingChunks(riff.get());
//   ... fill data ...
//   NKS_File(*riff, data).write(path);
//
// Outside files are hostile: before libgig walks a file, its chunk headers are checked against
// the file's length (a size field that runs past its end, a header cut short, bytes after the
// last chunk, more than kMaxChunks chunks or lists nested deeper than kMaxNesting make it a
// broken file), and bodies are capped (kMaxMetadataSize for a metadata chunk, kMaxStateSize for
// the state, kMaxFileSize for the file). A body shorter than its version word is broken.
// Failures throw the AM_Exception family (AM_Exception.h); libgig's RIFF::Exception never
// leaves this class, it arrives as AM_Exception "RIFF::Exception: <message>".
//
// write validates and packs everything before it touches the RIFF file, then saves into a
// private folder beside the target and replaces the target's content with the result
// (AM_Platform::replaceFileContents): a failure leaves the old file (or none) in place, never a
// half-written one; a link at the path stays a link and the file at its end gets the bytes; an
// existing file keeps its mode, a new one gets what the umask allows. Version words: 1 in a new
// file; a file read and written through the same NKS_File keeps the words it had.
//
// Thread: none of its own; one NKS_File, with its RIFF file and data, is used by one thread.
// Does file I/O: never on the audio thread.
#include <RIFF.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "NKS_Data.h"

class NKS_File {
 public:
  // The chunks, in the order a file written here holds them.
  enum ChunkIndex { kNISI = 0, kNICA = 1, kPLID = 2, kPCHK = 3 };
  static constexpr std::uint64_t kMaxFileSize = 256u << 20;
  static constexpr std::uint32_t kMaxMetadataSize = 1u << 20;
  static constexpr std::uint32_t kMaxStateSize = 64u << 20;
  static constexpr std::size_t kMaxChunks = 1024;
  static constexpr int kMaxNesting = 8;

  // Binds a RIFF file and the data (both stay the caller's and must outlive this object).
  // FormatException "Not a NKS file" unless the form type is "NIKS"; a file opened from disk is
  // checked as the header comment says. The four version words start at 1.
  NKS_File(RIFF::File& riff, NKS_Data& data);
  virtual ~NKS_File() = default;
  NKS_File(const NKS_File&) = delete;
  NKS_File& operator=(const NKS_File&) = delete;

  // Adds each of "NISI", "NICA", "PLID", "PCHK" that the file lacks at the end, with a one-byte
  // body. NullPointerException "NULL pointer reference to RIFF::File object" for no file,
  // FormatException "Not a NKS file" for another form type.
  static void addMissingChunks(RIFF::File* riff);

  // Fills the data and the version words: NISI, NICA, PLID (FormatException "Broken NKS file
  // (missing NISI chunk)" and its likes), then PCHK as the plug-in state. A failure part-way
  // leaves what was read so far in the data.
  void read();
  // Packs the three chunks and the state into the RIFF file and saves it at path (see above).
  // ValueNotSetException without the plug-in id ("VST.magic", NKS_Data.h): NKS hosts would not
  // know which plug-in loads the file.
  void write(const std::filesystem::path& path);

  std::uint32_t versionWord(ChunkIndex chunk) const { return mVersions[chunk]; }

  // A RIFF file opened from path after the checks of a regular file, its size and its "RIFF"
  // magic (FormatException "Not a NKS file" for another), ready for the constructor.
  static std::unique_ptr<RIFF::File> open(const std::filesystem::path& path);
  // A new, empty RIFF file of form type "NIKS".
  static std::unique_ptr<RIFF::File> create();
  // open, construct and read.
  static void readFile(const std::filesystem::path& path, NKS_Data& data);

 private:
  RIFF::File& mRiff;
  NKS_Data& mData;
  std::array<std::uint32_t, 4> mVersions{1, 1, 1, 1};
};
