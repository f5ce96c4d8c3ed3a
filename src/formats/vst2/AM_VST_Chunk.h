#pragma once
// The first line of a VST2 bank chunk: "#pgm=" and the program's name, before the engine's state
// text. A program chunk is the state text alone.
//
// Thread: [any]; plain functions.
#include <cstddef>
#include <string>

inline constexpr const char* kChunkProgramPrefix = "#pgm=";
inline constexpr std::size_t kChunkProgramNameMax = 255;

// The program name of a chunk of `size` bytes that begins with "#pgm=": the bytes after it up to
// the first line break (or the chunk's end, or a zero byte), at most 255. False, with `name`
// emptied, for a chunk without that line. Reads no byte at or past `size`.
bool programNameFromChunk(const char* chunk, std::size_t size, std::string& name);
