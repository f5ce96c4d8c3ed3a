#include "AM_FileView.h"

#include <fmt/format.h>

#include <stdexcept>

#include "AM_DebugLog.h"
#include "AM_FileOps.h"

namespace fs = std::filesystem;

namespace {

// What an empty file's view points at: readers may take a null data pointer for "nothing
// loaded", and an empty file did load.
const char kNoBytes[1] = {0};

void logFailure(const fs::path& path, const std::string& reason) {
  AM_STD::debugPrintf(
      "%s", fmt::format("ERROR: FileMap::Impl::load {} failed - {}.", path.string(), reason));
}

}  // namespace

bool AM_FileView::FileMap::Impl::load(const fs::path& path) {
  mBytes.clear();
  mData = nullptr;
  mSize = 0;
  try {
    if (const std::error_code error = AM_Platform::readRegularFile(path, kMaxFileSize, mBytes)) {
      logFailure(path, error.message());
      return false;
    }
    mBytes.shrink_to_fit();
    mData = mBytes.empty() ? kNoBytes : mBytes.data();
    mSize = mBytes.size();
    return true;
  } catch (const std::exception& e) {  // the bytes could not be allocated
    mBytes.clear();
    logFailure(path, e.what());
    return false;
  }
}

const char* AM_FileView::FileMap::Impl::data() const { return mData; }

std::uint64_t AM_FileView::FileMap::Impl::size() const { return mSize; }

AM_FileView AM_FileView::open(const fs::path& path) {
  try {
    auto view = std::make_unique<FileMap::Impl>();
    if (!view->load(path)) return {};
    return AM_FileView(std::move(view));
  } catch (const std::exception& e) {  // only a failed allocation of the view itself
    logFailure(path, e.what());
    return {};
  }
}

AM_FileView AM_FileView::fromBuffer(std::vector<char> bytes) {
  return AM_FileView(std::make_unique<Buffered::Impl>(std::move(bytes)));
}
