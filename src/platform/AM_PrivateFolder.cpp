/*
 * Makes a uniquely named scratch folder that lives as long as the object make returns.
 */
#include "AM_PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace AM_Platform {

fs::path PrivateFolder::baseFolder() {
  std::error_code error;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    if (fs::is_directory(runtime, error)) return runtime;
  fs::path temporary = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : temporary;
}

std::unique_ptr<PrivateFolder> PrivateFolder::make(std::string_view prefix,
                                                   std::error_code& error) {
  // mkdtemp makes the folder with mode 0700 and never reuses an existing one.
  std::string pattern = (baseFolder() / (std::string(prefix) + ".XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so pattern holds the real path afterwards; the object
  // keeps that path and deletes it later.
  if (!::mkdtemp(pattern.data())) {
    error.assign(errno, std::generic_category());
    return nullptr;
  }
  error.clear();
  return std::unique_ptr<PrivateFolder>(new PrivateFolder(pattern));
}

PrivateFolder::~PrivateFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(mPath, ignored);
}

}  // namespace AM_Platform
