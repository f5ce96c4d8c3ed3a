#pragma once
// Naming threads for a debugger. The worker threads of the system (scan, loader, sound-set
// jobs) name themselves with their own id:
//
//   AM_STD::setThreadName(AM_STD::currentThreadId(), "PresetScan");
//
// On Linux the name is the thread's kernel name (at most 15 characters; longer names are cut),
// which debuggers, top and /proc show.
//
// Thread: [any].
#include <cstdint>

namespace AM_STD {

// The calling thread's id.
std::uint32_t currentThreadId();

// Names the thread of this process with the id. Never fails visibly: a thread that does not
// exist or a null name changes nothing.
void setThreadName(std::uint32_t threadId, const char* name);

}  // namespace AM_STD
