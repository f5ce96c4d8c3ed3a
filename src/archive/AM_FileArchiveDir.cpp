#include "AM_FileArchiveDir.h"

#include <fmt/format.h>

#include "AM_String.h"

namespace fs = std::filesystem;

namespace AM_FileArchive::DIR {

namespace {

fs::path withoutTrailingSeparator(fs::path path) {
  std::string text = path.native();
  if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

}  // namespace

bool Reader::open(const fs::path& path, bool withTopFolder, Filter filter) {
  clearEntries();
  setPath(path);
  const fs::path folder = withoutTrailingSeparator(path);
  mBase = withTopFolder ? withoutTrailingSeparator(folder.parent_path()) : folder;
  std::error_code ec;
  mRealFolder = fs::canonical(folder, ec);
  if (withTopFolder)
    addEntry({folder.lexically_relative(mBase), 0, 0, std::nullopt, 0, /*isFolder=*/true});

  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  if (!ec) {
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path full = it->path();
      const std::string relative = full.lexically_relative(mBase).native();
      if (!isSafeEntryName(relative)) {
        refuseEntry(printableEntryName(relative), "is not named in UTF-8",
                    fmt::format("ERROR: {} is not named in UTF-8; left out.", full.string()));
      } else if (!filter(full)) {
        const fs::file_status status = it->status();  // follows file links, as a user expects
        fs::path name = full.lexically_relative(mBase);
        if (fs::is_directory(status)) {
          addEntry({withoutTrailingSeparator(name), 0, 0, std::nullopt, 0, /*isFolder=*/true});
        } else if (fs::is_regular_file(status)) {
          const std::uint64_t size = fs::file_size(full);
          addEntry({name, size, size, fileCrc32(full).value_or(0), 0, /*isFolder=*/false});
        } else {
          refuseEntry(
              relative, "is neither a file nor a folder",
              fmt::format("ERROR: {} is neither a file nor a folder; left out.", full.string()));
        }
      }
    }
    if (ec) throw fs::filesystem_error("listing the folder failed", folder, ec);
  }
  loadConfig();
  return true;
}

bool Reader::close() { return true; }

std::optional<AM_FileView> Reader::readEntry(std::string_view name) {
  const auto file = confinedTarget(mBase, name);
  if (!file) {
    logLine(fmt::format("ERROR: {} is not a path inside {}.", std::string(name), mBase.string()));
    return std::nullopt;
  }
  return AM_FileView::open(*file);
}

bool Reader::readEntryChunks(std::string_view name, const ChunkSink& sink) {
  const auto file = confinedTarget(mBase, name);
  return file && readFileChunks(*file, sink);
}

bool Reader::leadsOutside(const Entry& entry) const {
  const fs::path full = mBase / entry.name;
  std::error_code ec;
  if (!fs::is_symlink(full, ec)) return false;
  const fs::path end = fs::canonical(full, ec);
  if (ec || mRealFolder.empty()) return true;
  const auto relative = end.lexically_relative(mRealFolder);
  return relative.empty() || *relative.begin() == "..";
}

}  // namespace AM_FileArchive::DIR
