#pragma once
// Runs a helper program to its end and collects what it writes to standard output, for
// programs that answer through their output and exit status (the desktop's dialog tool).
// The program is executed directly from an argument vector, never through a shell, so no
// character of an argument is interpreted. Standard input and standard error are /dev/null;
// every other descriptor of the host is closed in the child.
//
// Thread: [any]. The calling thread waits until the program ends: never on the audio thread.
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace AM_Platform {

struct ChildResult {
  std::error_code startError;  // set when the program could not be started
  bool exited = false;         // the program ended through exit (not killed by a signal)
  int exitStatus = -1;         // its exit status when exited
  std::string output;          // standard output, at most kMaxChildOutput bytes
};

inline constexpr std::size_t kMaxChildOutput = 1 << 20;

// Runs arguments[0] (an absolute path, or a name looked up in PATH) with the arguments and
// waits for it.
ChildResult runChildProcess(const std::vector<std::string>& arguments);

}  // namespace AM_Platform
