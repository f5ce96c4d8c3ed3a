#include "AM_FileWriteWatch.h"

#include <unistd.h>

#include "AM_InotifyEvents.h"

namespace AM_Platform {

namespace {

constexpr std::uint32_t kWriteWatchMask = IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kWriteBrokenMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

class InotifyFileWriteWatch final : public FileWriteWatch {
 public:
  explicit InotifyFileWriteWatch(int descriptor) : mDescriptor(descriptor) {}
  ~InotifyFileWriteWatch() override { ::close(mDescriptor); }
  InotifyFileWriteWatch(const InotifyFileWriteWatch&) = delete;
  InotifyFileWriteWatch& operator=(const InotifyFileWriteWatch&) = delete;

  bool takeWritten() override {
    bool written = mFirst || mBroken;
    mFirst = false;
    // The watches are on files: no event carries a name, and the kernel folds a run of equal
    // events into one.
    readInotifyEvents(mDescriptor, [&](const inotify_event& event, std::string_view) {
      written = true;  // a write, a lost event (IN_Q_OVERFLOW) or a file gone
      if (event.mask & kWriteBrokenMask) mBroken = true;
    });
    return written;
  }

  bool isBroken() const override { return mBroken; }

 private:
  int mDescriptor;
  bool mFirst = true;
  bool mBroken = false;
};

}  // namespace

std::unique_ptr<FileWriteWatch> makeFileWriteWatch(
    const std::vector<std::filesystem::path>& files) {
  const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor < 0) return nullptr;
  auto watch = std::make_unique<InotifyFileWriteWatch>(descriptor);
  for (const std::filesystem::path& file : files)
    if (::inotify_add_watch(descriptor, file.c_str(), kWriteWatchMask) < 0) return nullptr;
  return watch;
}

}  // namespace AM_Platform
