#pragma once
// Whole-file replacement for the small text files the program rewrites (preference files, the
// MIDI-assign file): the new bytes are written to a temporary file beside the target and renamed
// over it, so a reader sees either the old file or the complete new one, never a torn one, and
// a failed write leaves the old file as it was.
//
//   std::string error;
//   if (!AM_STD::replaceFileContents(path, text, error)) log(error);
//
// Thread: [any]; two writers of the same path each publish a complete file (the last rename
// wins). Does file I/O: never on the audio thread.
#include <filesystem>
#include <string>
#include <string_view>

namespace AM_STD {

// Writes bytes as the new content of path. False, with a reason in error, when the temporary
// file cannot be created or written, or the rename fails; the temporary file is then removed.
// Never throws.
bool replaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         std::string& error);

}  // namespace AM_STD
