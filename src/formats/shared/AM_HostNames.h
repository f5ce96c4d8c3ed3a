#pragma once
// Host names as the format wrappers test them, and the host process's own name.
//
// Thread: [any].
#include <string>

namespace AM_Formats {

// True when the name equals "Cakewalk" ignoring the case of A to Z (the in-song tests).
bool isCakewalkHostName(const char* name);

// True when the host's name is "Cubase" ignoring the case of A to Z. Only the whole name
// counts: an empty name, "c" or "base" are other hosts.
bool isCubaseHostName(const char* name);

// The file name of the host's executable without a final ".exe" and anything after it, at most
// 255 bytes; empty when the system cannot tell.
std::string hostExecutableName();

}  // namespace AM_Formats
