#pragma once
// Starts a helper program (such as xdg-open) that runs on its own: the program is given as an
// argument vector and executed directly, never through a shell, so no character of an
// argument is interpreted. It is started through an intermediate process that exits at once,
// so the host never has to wait for it or reap it.
//
// Thread: [any]. Safe in a multi-threaded host: everything the child needs is prepared
// before fork, and the child only makes async-signal-safe calls.
#include <string>
#include <system_error>
#include <vector>

namespace AM_Platform {

// Runs arguments[0] (looked up in PATH when it has no "/") with the arguments. Answers once
// the program has been executed: no error, or why it could not be started (the program was
// not found, is not executable, or no process could be made). What the program does
// afterwards is not waited for. The child keeps standard input, output and error; every other
// descriptor of the host is closed for it.
std::error_code spawnDetached(const std::vector<std::string>& arguments);

// The full path of a program as execvp would find it, or an empty string.
std::string findProgram(const std::string& name);

}  // namespace AM_Platform
