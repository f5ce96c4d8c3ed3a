#pragma once
// Kernel thread ids and naming a thread by its id. A thread's id is what the system shows for
// it (in a debugger, in /proc/<pid>/task); Linux names a thread of this process by writing its
// /proc/self/task/<id>/comm entry (at most 15 characters, longer names are cut).
#include <cstdint>

namespace AM_Platform {

// [any] The id of this process.
std::uint32_t currentProcessId();

// [any] The calling thread's kernel id.
std::uint32_t currentThreadId();

// [any] Names the thread of this process with the id. False when there is no such thread or
// the name cannot be set.
bool setThreadNameById(std::uint32_t threadId, const char* name);

}  // namespace AM_Platform
