#pragma once
// Test support: a helper program running beside the test as a process of its own, spoken to
// through its standard input and output one line at a time (the library probe's "serve" mode),
// or left to run while the test works and collected at its end.
//
//   trx_test::ProbeProcess probe({testPath("TRX_LIBRARY_PROBE"), db, tags, map, "serve"});
//   probe.readLine();                    // "setup=0 status=4 lock=0"
//   EXPECT_EQ(probe.ask("state"), "...");
//   EXPECT_EQ(probe.finish(), 0);        // closes its input, waits, the exit status
//
// A probe still running when the object goes is killed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace trx_test {

class ProbeProcess {
 public:
  explicit ProbeProcess(const std::vector<std::string>& arguments) {
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
    mPid = ::fork();
    if (mPid == 0) {
      ::dup2(input[0], 0);
      ::dup2(output[1], 1);
      std::vector<char*> argv;
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    mInput = input[1];
    mOutput = output[0];
  }
  ~ProbeProcess() {
    if (mPid > 0) {
      ::kill(mPid, SIGKILL);
      ::waitpid(mPid, nullptr, 0);
    }
    closeInput();
    if (mOutput >= 0) ::close(mOutput);
  }
  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;

  bool started() const { return mPid > 0; }

  // The next line the probe writes (without its line end); empty when it ended or the time ran
  // out.
  std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (const std::size_t end = mBuffer.find('\n'); end != std::string::npos) {
        std::string line = mBuffer.substr(0, end);
        mBuffer.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd readable{mOutput, POLLIN, 0};
      if (::poll(&readable, 1, int(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(mOutput, chunk, sizeof chunk);
      if (got <= 0) return {};
      mBuffer.append(chunk, std::size_t(got));
    }
  }
  // Sends a command line and answers the probe's line of answer.
  std::string ask(const std::string& command,
                  std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const std::string line = command + "\n";
    if (::write(mInput, line.data(), line.size()) != ssize_t(line.size())) return {};
    return readLine(timeout);
  }
  // Closes the probe's input, waits for its end and answers its exit status (-1 when killed by
  // a signal).
  int finish() {
    closeInput();
    int status = 0;
    ::waitpid(mPid, &status, 0);
    mPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void closeInput() {
    if (mInput >= 0) ::close(mInput);
    mInput = -1;
  }

  pid_t mPid = -1;
  int mInput = -1;
  int mOutput = -1;
  std::string mBuffer;
};

}  // namespace trx_test
