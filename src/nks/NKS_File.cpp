#include "NKS_File.h"

#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "AM_Exception.h"
#include "AM_FileOps.h"

namespace {

constexpr const char* kChunkNames[4] = {"NISI", "NICA", "PLID", "PCHK"};

// A four-character code as libgig holds it: the file's four bytes read as a little-endian word.
constexpr std::uint32_t fourcc(const char* code) {
  return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
         std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

constexpr std::uint32_t kFormType = fourcc("NIKS");

std::uint32_t littleEndianWord(const unsigned char* bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

void putLittleEndianWord(unsigned char* bytes, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes[i] = std::uint8_t(word >> (8 * i));
}

FormatException broken(const std::string& what) {
  return FormatException("Broken NKS file (" + what + ")");
}

FormatException missing(int chunk) {
  return broken(std::string("missing ") + kChunkNames[chunk] + " chunk");
}

// Runs a call into libgig; its exceptions, which are no standard exceptions, become ours.
template <class Call>
decltype(auto) riffCall(Call&& call) {
  try {
    return call();
  } catch (const RIFF::Exception& e) {
    throw AM_Exception("RIFF::Exception: " + e.Message);
  }
}

// The chunk headers of a file that libgig is about to walk. libgig trusts every size field (a
// size past the end of the file makes it read headers forever), so each header must lie
// inside its list and each body must end inside it.
class StructureCheck {
 public:
  StructureCheck(const std::string& path, std::uint64_t expectedSize)
      : mIn(path, std::ios::binary) {
    if (!mIn) throw AM_Exception("can't read '" + path + "'");
    mIn.seekg(0, std::ios::end);
    mSize = std::uint64_t(mIn.tellg());
    if (mSize != expectedSize) throw broken("the file changed while it was read");
  }

  void run() {
    if (mSize > NKS_File::kMaxFileSize) throw broken("larger than 256 MB");
    unsigned char header[12];
    if (!readAt(0, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0)
      throw FormatException("Not a NKS file");
    const std::uint64_t riffSize = littleEndianWord(header + 4);
    // One pad byte may follow the last chunk; nothing else.
    if (riffSize < 4 || 8 + riffSize > mSize || mSize > 8 + riffSize + 1)
      throw broken("its RIFF size does not match its length");
    walk(12, 8 + riffSize, 0);
  }

 private:
  bool readAt(std::uint64_t position, unsigned char* bytes, std::size_t count) {
    mIn.clear();
    mIn.seekg(std::streamoff(position));
    mIn.read(reinterpret_cast<char*>(bytes), std::streamsize(count));
    return std::size_t(mIn.gcount()) == count;
  }

  void walk(std::uint64_t position, std::uint64_t end, int depth) {
    while (position < end) {
      unsigned char header[12];
      if (end - position < 8 || !readAt(position, header, 8))
        throw broken("a chunk header is cut short");
      const std::uint64_t size = littleEndianWord(header + 4);
      if (size > end - position - 8) throw broken("a chunk runs past its end");
      if (++mChunks > NKS_File::kMaxChunks) throw broken("too many chunks");
      if (littleEndianWord(header) == fourcc("LIST")) {
        if (size < 4) throw broken("a list without its type");
        if (depth >= NKS_File::kMaxNesting) throw broken("lists nested too deep");
        walk(position + 12, position + 8 + size, depth + 1);
      }
      position += 8 + size + (size & 1);
    }
  }

  std::ifstream mIn;
  std::uint64_t mSize = 0;
  std::size_t mChunks = 0;
};

void checkForm(const RIFF::File& riff) {
  if (riff.GetListType() != kFormType) throw FormatException("Not a NKS file");
}

// The body of a chunk: its size checked before anything is loaded.
std::vector<unsigned char> bodyOf(RIFF::File& riff, int chunk, std::uint32_t most) {
  RIFF::Chunk* riffChunk = riff.GetSubChunk(fourcc(kChunkNames[chunk]));
  if (!riffChunk) throw missing(chunk);
  const std::uint64_t size = riffChunk->GetNewSize();
  if (size < 4) throw broken(std::string(kChunkNames[chunk]) + " shorter than its version word");
  if (size > most)
    throw broken(std::string(kChunkNames[chunk]) + " larger than " + std::to_string(most) +
                 " bytes");
  const bool onDisk = !riff.IsNew() && size == riffChunk->GetSize();
  const auto* bytes = static_cast<const unsigned char*>(riffChunk->LoadChunkData());
  if (!bytes) throw broken(std::string(kChunkNames[chunk]) + " cannot be read");
  std::vector<unsigned char> body(bytes, bytes + size);
  // The file holds the bytes; a chunk written but not yet saved keeps them in memory.
  if (onDisk) riffChunk->ReleaseChunkData();
  return body;
}

void setBody(RIFF::File& riff, int chunk, std::uint32_t version, const char* bytes,
             std::size_t size) {
  RIFF::Chunk* riffChunk = riff.GetSubChunk(fourcc(kChunkNames[chunk]));
  riffChunk->Resize(size + 4);
  auto* target = static_cast<unsigned char*>(riffChunk->LoadChunkData());
  if (!target) throw AM_Exception(std::string("can't fill the ") + kChunkNames[chunk] + " chunk");
  putLittleEndianWord(target, version);
  if (size > 0) std::memcpy(target + 4, bytes, size);
}

// libgig saves only to a path of its own: into a private folder beside the target, whose bytes
// then replace the target's content the way every file of ours is replaced (a link at the path
// stays a link, an existing file keeps its mode).
void saveReplacing(RIFF::File& riff, const std::filesystem::path& path) {
  std::error_code error;
  const auto folder = AM_Platform::makePrivateFolderBeside(path, error);
  if (!folder) throw AM_Exception("can't write '" + path.string() + "': " + error.message());
  const std::filesystem::path temporary = *folder / path.filename();
  try {
    riffCall([&] { riff.Save(temporary.string()); });
    error = AM_Platform::replaceFileContentsFrom(path, temporary);
    if (error) throw AM_Exception("can't write '" + path.string() + "': " + error.message());
    riff.SetFileName(path.string());
  } catch (...) {
    std::filesystem::remove_all(*folder, error);
    throw;
  }
  std::filesystem::remove_all(*folder, error);
}

// The checks every RIFF file passes before NKS code asks libgig for its chunks.
void checkFile(RIFF::File& riff) {
  checkForm(riff);
  if (riff.IsNew()) return;
  StructureCheck(riff.GetFileName(), riff.GetCurrentFileSize()).run();
  // libgig reads the chunk list on first use: read it now, right after the check.
  riff.GetFirstSubChunk();
}

}  // namespace

NKS_File::NKS_File(RIFF::File& riff, NKS_Data& data) : mRiff(riff), mData(data) {
  riffCall([&] { checkFile(riff); });
}

void NKS_File::addMissingChunks(RIFF::File* riff) {
  if (!riff) throw NullPointerException("NULL pointer reference to RIFF::File object");
  riffCall([&] {
    checkFile(*riff);
    for (const char* name : kChunkNames)
      if (!riff->GetSubChunk(fourcc(name))) riff->AddSubChunk(fourcc(name), 1);
  });
}

void NKS_File::read() {
  riffCall([&] {
    MsgPackChunk* chunks[3] = {&mData.soundInfo(), &mData.controllerAssignments(),
                               &mData.pluginInfo()};
    MsgPackStream stream;
    for (int chunk = kNISI; chunk <= kPLID; ++chunk) {
      const std::vector<unsigned char> body = bodyOf(mRiff, chunk, kMaxMetadataSize);
      stream.clear();
      stream.write(reinterpret_cast<const char*>(body.data()) + 4, body.size() - 4);
      mVersions[chunk] = littleEndianWord(body.data());
      chunks[chunk]->unpack(stream, body.size() - 4);
    }
    const std::vector<unsigned char> state = bodyOf(mRiff, kPCHK, kMaxStateSize);
    mVersions[kPCHK] = littleEndianWord(state.data());
    mData.setPluginState(state.data() + 4, std::uint32_t(state.size() - 4));
  });
}

void NKS_File::write(const std::filesystem::path& path) {
  riffCall([&] {
    for (int chunk = kNISI; chunk <= kPCHK; ++chunk)
      if (!mRiff.GetSubChunk(fourcc(kChunkNames[chunk]))) throw missing(chunk);
    // NKS hosts find the plug-in that loads a file by this id: a file without it loads nowhere.
    if (!mData.pluginInfo().validate())
      throw ValueNotSetException("the PLID chunk has no plug-in id (\"VST.magic\")");
    // Everything is packed and checked before the RIFF file changes.
    const MsgPackChunk* chunks[3] = {&mData.soundInfo(), &mData.controllerAssignments(),
                                     &mData.pluginInfo()};
    MsgPackStream bodies[3];
    for (int chunk = kNISI; chunk <= kPLID; ++chunk) {
      chunks[chunk]->pack(bodies[chunk]);
      if (bodies[chunk].size() + 4 > kMaxMetadataSize)
        throw AM_Exception(std::string("the ") + kChunkNames[chunk] + " chunk is larger than " +
                           std::to_string(kMaxMetadataSize) + " bytes");
    }
    if (std::uint64_t(mData.pluginStateLength()) + 4 > kMaxStateSize)
      throw AM_Exception("the plug-in state is larger than " + std::to_string(kMaxStateSize) +
                         " bytes");
    for (int chunk = kNISI; chunk <= kPLID; ++chunk)
      setBody(mRiff, chunk, mVersions[chunk], bodies[chunk].data(), bodies[chunk].size());
    setBody(mRiff, kPCHK, mVersions[kPCHK], mData.pluginState(), mData.pluginStateLength());
    saveReplacing(mRiff, path);
  });
}

std::unique_ptr<RIFF::File> NKS_File::open(const std::filesystem::path& path) {
  std::error_code error;
  // Only a regular file: opening a FIFO or a device would block or never end.
  if (!std::filesystem::is_regular_file(path, error))
    throw AM_Exception("can't open '" + path.string() + "': not a file");
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) throw AM_Exception("can't open '" + path.string() + "': " + error.message());
  if (size > kMaxFileSize) throw broken("larger than 256 MB");
  char magic[4] = {};
  std::ifstream(path, std::ios::binary).read(magic, sizeof magic);
  if (size < 12 || std::memcmp(magic, "RIFF", 4) != 0) throw FormatException("Not a NKS file");
  return riffCall([&] { return std::make_unique<RIFF::File>(path.string()); });
}

std::unique_ptr<RIFF::File> NKS_File::create() {
  return riffCall([&] { return std::make_unique<RIFF::File>(kFormType); });
}

void NKS_File::readFile(const std::filesystem::path& path, NKS_Data& data) {
  const std::unique_ptr<RIFF::File> riff = open(path);
  NKS_File(*riff, data).read();
}
