#include "AM_AtomicFile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace AM_STD {

namespace {

std::atomic<unsigned> gTemporaryCounter{0};

std::filesystem::path temporaryPathFor(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp-" + std::to_string(::getpid()) + "-" +
               std::to_string(gTemporaryCounter.fetch_add(1, std::memory_order_relaxed));
  return temporary;
}

}  // namespace

bool replaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         std::string& error) {
  try {
    const std::filesystem::path temporary = temporaryPathFor(path);
    // "x": never write through something that already stands at the temporary name.
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (!file) {
      error = std::string("can't create '") + temporary.string() + "': " + std::strerror(errno);
      return false;
    }
    const std::size_t written =
        bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool flushed = std::fflush(file) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    std::error_code ec;
    if (written != bytes.size() || !flushed || !closed) {
      error = std::string("can't write '") + temporary.string() + "': " + std::strerror(writeErrno);
      std::filesystem::remove(temporary, ec);
      return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
      error = "can't replace '" + path.string() + "': " + ec.message();
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace AM_STD
