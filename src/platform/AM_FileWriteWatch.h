#pragma once
// Notice that files were written, by this process or any other: the preset library watches its
// database and write-ahead log this way, so that its timer step reads the library's flags again
// only after someone wrote them instead of at every step.
//
//   std::unique_ptr<AM_Platform::FileWriteWatch> watch =
//       AM_Platform::makeFileWriteWatch({"/x/Presets.db", "/x/Presets.db-wal"});
//   if (!watch || watch->takeWritten()) ...   // read the files again; never waits
//
// makeFileWriteWatch gives the Linux implementation: inotify on the files themselves (a write
// through any path or link counts), or null when a file is missing or the system refuses a
// watch. takeWritten answers true at its first call, and then when a watched file was written
// or truncated since the last call, or events were lost. A watch whose file was deleted,
// moved or unmounted is broken: it answers true from then on and its owner makes a new one.
//
// Thread: one thread at a time per watch.
#include <filesystem>
#include <memory>
#include <vector>

namespace AM_Platform {

class FileWriteWatch {
 public:
  virtual ~FileWriteWatch() = default;
  virtual bool takeWritten() = 0;
  virtual bool isBroken() const = 0;
};

std::unique_ptr<FileWriteWatch> makeFileWriteWatch(const std::vector<std::filesystem::path>& files);

}  // namespace AM_Platform
