#pragma once
// The threads of the test's process as /proc/self/task lists them: all of them, or those of one
// name (a thread's kernel name, at most 15 characters). A joined thread may stay in the list a
// moment longer: threadsBecome waits for a count (a bound, not a measure).
//
//   const std::int32_t before = trx_test::processThreads();
//   { Editor editor; EXPECT_EQ(trx_test::processThreads("DrawWorker"), 3); }
//   EXPECT_TRUE(trx_test::threadsBecome(before));
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace trx_test {

// Null: every thread.
inline std::int32_t processThreads(const char* name = nullptr) {
  std::int32_t n = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    if (name) {
      std::ifstream comm(task.path() / "comm");
      std::string line;
      if (!std::getline(comm, line) || line != name) continue;
    }
    ++n;
  }
  return n;
}

// Whether the process comes to have that many threads (of the name) within 20 seconds: a new
// thread takes its name once it runs, which on a loaded machine may be long after its start.
inline bool threadsBecome(std::int32_t expected, const char* name = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (processThreads(name) != expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return processThreads(name) == expected;
}

}  // namespace trx_test
