#pragma once
// The process we run in: the full path of its executable (the host program, when we are a
// plug-in), read from /proc/self/exe.
//
// Thread: [any].
#include <string>

namespace AM_Platform {

// The executable's absolute path; empty when the system cannot tell.
std::string hostExecutablePath();

}  // namespace AM_Platform
