#include "PresetZipExport.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_FileArchive.h"
#include "AM_FileArchiveZip.h"
#include "AM_FileView.h"
#include "AM_FilesystemSupport.h"
#include "AM_LibraryPaths.h"

namespace fs = std::filesystem;

namespace {

void zipLogLine(const std::string& line) { AM_STD::debugPrintf("%s", line); }

std::string zipNarrow(const fs::path& path) { return AM_Presets::narrowPath(path); }

// Moves the file to the target name without ever replacing what stands there.
bool moveWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EXDEV) return false;
  std::error_code error;
  // Another file system: a copy that fails when the name is taken; a half copy is taken away.
  if (fs::copy_file(from, to, fs::copy_options::none, error)) return true;
  if (error != std::errc::file_exists) fs::remove(to, error);
  return false;
}

}  // namespace

bool exportPresetsToZip(const fs::path& zipPath, const std::vector<fs::path>& files) {
  AM_FileArchive::ZIP::Writer writer(AM_FileArchive::kExtensionZip);
  if (!writer.create(zipPath)) {
    zipLogLine(fmt::format("ERROR: could not create zip archive at '{}'.", zipNarrow(zipPath)));
    return false;
  }
  bool complete = true;
  // The views stay until the archive is written once: writing it after every file would make
  // the export grow with the square of the selection.
  std::vector<AM_FileView> views;
  views.reserve(files.size());
  for (const fs::path& file : files) {
    AM_FileView view = AM_FileView::open(file);
    if (!view || !writer.addView(file.filename(), view, false)) {
      zipLogLine(fmt::format("ERROR: Could not add file '{}' to archive '{}'.", zipNarrow(file),
                             zipNarrow(zipPath)));
      complete = false;
      continue;
    }
    views.push_back(std::move(view));
  }
  if (!writer.close()) {
    zipLogLine(fmt::format("ERROR: could not create zip archive at '{}'.", zipNarrow(zipPath)));
    return false;
  }
  return complete;
}

std::optional<fs::path> makePromiseFolder() {
  fs::path base;
  if (const char* runtime = ::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    base = fs::path(runtime) / "tmp";
    ::mkdir(base.c_str(), 0700);
    struct stat info {};
    // Only a directory of our own that no one else may write into.
    if (::lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 022) != 0)
      base.clear();
  }
  if (base.empty()) {
    std::error_code error;
    base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
  }
  std::string pattern = zipNarrow(base / "trommelux-promise.XXXXXX");
  if (!::mkdtemp(pattern.data())) {
    zipLogLine(fmt::format("ERROR: Can't create temp file {} - {}", pattern, std::strerror(errno)));
    return std::nullopt;
  }
  return fs::path(pattern);
}

std::optional<fs::path> promisedPresetsZipPath(const fs::path& directory) {
  return AM_STD::uniquePath(
      directory, "Presets.zip",
      [](std::int32_t counter) { return fmt::format("{} {}{}", "Presets", counter, ".zip"); }, 1);
}

std::vector<fs::path> writePromisedPresetsZip(const fs::path& directory,
                                              const std::vector<fs::path>& files) {
  const std::optional<fs::path> folder = makePromiseFolder();
  if (!folder) return {};
  std::vector<fs::path> result;
  const fs::path written = *folder / "Presets.zip";
  if (exportPresetsToZip(written, files)) {
    // A name another program takes between the look-up and the move is left to it.
    for (int attempt = 0; attempt < 16 && result.empty(); ++attempt) {
      const std::optional<fs::path> target = promisedPresetsZipPath(directory);
      if (!target) break;
      if (moveWithoutReplacing(written, *target))
        result.push_back(*target);
      else if (errno != EEXIST)
        break;
    }
    if (result.empty())
      zipLogLine(fmt::format("ERROR: could not create zip archive at '{}'.", zipNarrow(directory)));
  }
  std::error_code ignored;
  fs::remove_all(*folder, ignored);
  return result;
}

void logFormatTwoStrings(const std::string& format, const std::string& a, const std::string& b) {
  std::string line;
  try {
    line = fmt::format(fmt::runtime(format), a, b);
  } catch (const fmt::format_error&) {
    line = format + " " + a + " " + b;
  }
  zipLogLine(line);
}
