// What clipboard and drag items answer about their files.
#include "AM_Clipboard.h"

#include <sys/stat.h>

#include <variant>

namespace fs = std::filesystem;

namespace AM_Clipboard {

namespace {

// The device of the file system holding the path, when it can be resolved.
std::optional<dev_t> deviceOf(const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  struct stat status {};
  if (error || ::stat(resolved.c_str(), &status) != 0) return std::nullopt;
  return status.st_dev;
}

}  // namespace

std::optional<bool> allOnSameVolume(const Item& item, const fs::path& directory) {
  if (item.kind != Item::kFiles || item.promised) return std::nullopt;
  const std::optional<dev_t> target = deviceOf(directory);
  if (!target) return true;
  for (const fs::path& file : item.files)
    if (const std::optional<dev_t> device = deviceOf(file); device && *device != *target)
      return false;
  return true;
}

std::vector<fs::path> promisedPathsFor(Item& item, const fs::path& directory) {
  if (const std::string* written = item.userData<std::string>("PromisedPath"))
    if (fs::path(*written) == directory) return {directory};
  if (!item.promise) throw std::bad_variant_access();
  return item.promise->getPromisedPaths(item, directory);
}

}  // namespace AM_Clipboard
