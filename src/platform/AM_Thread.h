#pragma once
// Thread names, the processor count and the debugger. Linux names threads with
// pthread_setname_np (at most 15 characters, longer names are cut); an attached debugger shows in
// /proc/self/status.
#include <string>

namespace AM_Platform {

// [any] Names the calling thread.
void setCurrentThreadName(const char* name);
// [any] The calling thread's name.
std::string currentThreadName();

// [any] How many processors this process may run on (its affinity mask, as taskset sets it),
// at least 1.
int usableProcessors();

// [any] True when a debugger (a tracer) is attached to the process.
bool isDebuggerAttached();
// [any] Stops in the debugger when one is attached; does nothing otherwise, so that an
// assertion never ends a host's process on its own.
void breakIntoDebugger();

}  // namespace AM_Platform
