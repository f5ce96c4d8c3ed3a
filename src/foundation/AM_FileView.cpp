#include "AM_FileView.h"

#include <fmt/format.h>

#include <boost/iostreams/device/mapped_file.hpp>
#include <fstream>
#include <stdexcept>

#include "AM_DebugLog.h"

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
  mMapping.reset();
  mBytes.clear();
  mData = nullptr;
  mSize = 0;
  try {
    const auto status = fs::status(path);
    if (!fs::exists(status))
      throw fs::filesystem_error("no such file", path,
                                 std::make_error_code(std::errc::no_such_file_or_directory));
    // A pipe or device would block or never end; only regular files have bytes to view.
    if (!fs::is_regular_file(status))
      throw fs::filesystem_error("not a regular file", path,
                                 std::make_error_code(std::errc::invalid_argument));
    const std::uint64_t length = fs::file_size(path);
    if (length <= kReadWholeLimit) {
      std::ifstream in(path, std::ios::binary);
      if (!in) throw std::runtime_error(fmt::format("cannot open {}", path.string()));
      mBytes.resize(length);
      in.read(mBytes.data(), std::streamsize(length));
      if (in.bad()) throw std::runtime_error(fmt::format("cannot read {}", path.string()));
      mBytes.resize(std::size_t(in.gcount()));  // the file may have shrunk meanwhile
      mBytes.shrink_to_fit();
      mData = mBytes.empty() ? kNoBytes : mBytes.data();
      mSize = mBytes.size();
      return true;
    }
    auto mapping = std::make_shared<boost::iostreams::mapped_file_source>();
    mapping->open(path.string(), boost::iostreams::mapped_file_source::max_length, 0);
    if (!mapping->is_open() || mapping->data() == nullptr) {
      AM_STD::debugPrintf("%s", fmt::format("ERROR: FileMap::Impl::load {} failed - is_open() "
                                            "returned false.",
                                            path.string()));
      return false;
    }
    mData = mapping->data();
    mSize = mapping->size();
    mMapping = std::move(mapping);
    return true;
  } catch (const std::exception& e) {
    mBytes.clear();
    mData = nullptr;
    mSize = 0;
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
