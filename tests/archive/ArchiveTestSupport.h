#pragma once
// Test support of the archive tests: a temporary folder with file helpers, running a command
// (no shell) and capturing its output, and writing zip files with Python's zipfile, which lets a
// test store any entry name and patch declared sizes, as a crafted archive would.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace trx_test {

class TempFolder {
 public:
  explicit TempFolder(const std::string& tag = "archive") {
    static int counter = 0;
    mRoot = std::filesystem::temp_directory_path() /
            ("trx-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(mRoot);
    std::filesystem::create_directories(mRoot);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(mRoot, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return mRoot; }
  std::filesystem::path operator/(const std::string& name) const { return mRoot / name; }

 private:
  std::filesystem::path mRoot;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every path below root, relative, sorted.
inline std::vector<std::string> listTree(const std::filesystem::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    names.push_back(entry.path().lexically_relative(root).string());
  std::sort(names.begin(), names.end());
  return names;
}

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// Runs a program with arguments, without a shell; standard input is /dev/null.
inline CommandResult runCommand(const std::vector<std::string>& arguments) {
  CommandResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::FILE* null = std::fopen("/dev/null", "r");
    if (null) ::dup2(::fileno(null), 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::array<char, 4096> buffer;
  ssize_t got;
  while ((got = ::read(pipeFds[0], buffer.data(), buffer.size())) > 0)
    result.output.append(buffer.data(), std::size_t(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The system's Python (zipfile is part of its standard library).
inline std::string python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Runs a Python script with arguments; fails the calling test on a non-zero exit.
inline CommandResult runPython(const std::string& script, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {python(), "-c", script});
  return runCommand(arguments);
}

}  // namespace trx_test

namespace trx_test {

// Writes a zip file whose entries have exactly the given names (a name ending in "/" is a
// folder entry) and contents, deflated. The contents go to Python through files beside the zip.
inline void makeZip(const std::filesystem::path& path,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
  static const char* const kScript = R"(
import sys, zipfile
args = sys.argv[2:]
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for i in range(0, len(args), 2):
        info = zipfile.ZipInfo(args[i])
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(args[i + 1], 'rb') as f:
            z.writestr(info, f.read())
)";
  const std::filesystem::path contents = path.string() + ".contents";
  std::filesystem::create_directories(contents);
  std::vector<std::string> arguments{path.string()};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto file = contents / std::to_string(i);
    writeFile(file, entries[i].second);
    arguments.push_back(entries[i].first);
    arguments.push_back(file.string());
  }
  const auto result = runPython(kScript, arguments);
  std::filesystem::remove_all(contents);
  if (result.exitCode != 0) throw std::runtime_error("python zip failed: " + result.output);
}

}  // namespace trx_test
