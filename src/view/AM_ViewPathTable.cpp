// The path table's lookups and the folders it makes.
#include "AM_ViewPathTable.h"

#include <system_error>

#include "AM_DebugLog.h"

// Storing an empty path has the same effect as clear, since get reads an empty path as undefined.
void AM_ViewPathTable::set(std::int32_t kind, const std::filesystem::path& path) {
  if (kind >= 0 && kind < kKinds) mPaths[kind] = path;
}

void AM_ViewPathTable::clear(std::int32_t kind) {
  if (kind >= 0 && kind < kKinds) mPaths[kind].clear();
}

std::optional<std::filesystem::path> AM_ViewPathTable::get(std::int32_t kind) const {
  if (kind < 0 || kind >= kKinds || mPaths[kind].empty()) return std::nullopt;
  return mPaths[kind];
}

std::FILE* AM_ViewPathTable::open(std::int32_t kind, bool write) const {
  const std::optional<std::filesystem::path> path = get(kind);
  if (!path) {
    AM_STD::debugPrintf("ERROR(AM_ViewMan::openFile): path(%d) not defined.", kind);
    return nullptr;
  }
  AM_STD::debugPrintf("(AM_ViewMan::openFile) path is '%s'.", path->string().c_str());
  // "wb+" creates the file or empties an existing one, so opening to write discards the old
  // content. A failed fopen gives null without a log line of its own; the caller closes the file.
  return std::fopen(path->c_str(), write ? "wb+" : "rb");
}

bool AM_ViewPathTable::ensureFolder(const std::filesystem::path& base, const char* folder,
                                    std::int32_t kind) {
  std::filesystem::path path = base;
  // The path operator lets an absolute folder name replace base instead of extending it.
  if (folder && folder[0]) path /= folder;
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) {
    if (!std::filesystem::create_directories(path, error) || error) {
      AM_STD::debugPrintf("ERROR: could not create %s folder at %s\n", folder ? folder : "",
                          path.string().c_str());
      // Drops the kind's earlier path, so that later lookups find none rather than the folder of a
      // previous call.
      clear(kind);
      return false;
    }
    AM_STD::debugPrintf("created %s folder at %s\n", folder ? folder : "", path.string().c_str());
  }
  set(kind, path);
  return true;
}
