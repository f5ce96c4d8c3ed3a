/*
 * Hands the write to the platform layer and turns a failure code into false plus a message that
 * names the path.
 */
#include "AM_AtomicFile.h"

#include "AM_FileOps.h"

namespace AM_STD {

bool replaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         std::string& error) {
  if (const std::error_code failure = AM_Platform::replaceFileContents(path, bytes)) {
    error = "can't replace '" + path.string() + "': " + failure.message();
    return false;
  }
  return true;
}

}  // namespace AM_STD
