/*
 * Reads the program name from a bank chunk's first line, bounded by the chunk's size.
 */
#include "AM_VST_Chunk.h"

#include <cstring>

bool programNameFromChunk(const char* chunk, std::size_t size, std::string& name) {
  name.clear();
  const std::size_t prefix = std::strlen(kChunkProgramPrefix);
  if (!chunk || size < prefix || std::memcmp(chunk, kChunkProgramPrefix, prefix) != 0) return false;
  std::size_t end = prefix;
  // The size test comes first, so no byte past the chunk is read; "#pgm=Bells" and a line break
  // give "Bells".
  while (end < size && end - prefix < kChunkProgramNameMax && chunk[end] != '\n' &&
         chunk[end] != '\r' && chunk[end] != 0)
    ++end;
  name.assign(chunk + prefix, end - prefix);
  return true;
}
