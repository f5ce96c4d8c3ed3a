#pragma once
// Read-only views of a file's bytes, through which the system's text files (GUI descriptions,
// the published-parameter table, the MIDI-assign file, sound-set descriptions, preset texts)
// are parsed in place: a reader gets a pointer to the first byte and a byte count.
//
// Two kinds of view stand behind one interface (AM_FileView::Buffer::Impl):
//  - FileMap::Impl: the bytes of a whole regular file on disk, read into memory the view owns
//    (at most kMaxFileSize bytes). The file is never memory-mapped: another program that
//    shortened a mapped file would make reading past its new end kill the host (SIGBUS). A pipe
//    or device at the path is refused without waiting for it.
//  - Buffered::Impl: an owned byte buffer, e.g. an entry unpacked from a zip archive.
// AM_FileView is the handle that owns at most one view; it is moved, never copied.
//
//   AM_FileView view = AM_FileView::open(path);
//   if (view) parse(view.data(), view.size());
//
// Thread: a view holds no lock; its bytes never change, so several threads may read one
// view. Each handle has one owner. Opening does file I/O: not on the audio thread.
// Units: sizes are byte counts.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class AM_FileView {
 public:
  // The largest file a view reads; every text file of the system is far smaller.
  static constexpr std::uint64_t kMaxFileSize = 256ull * 1024 * 1024;

  class Buffer {
   public:
    // The interface of every view.
    class Impl {
     public:
      virtual ~Impl() = default;
      // The first byte, or null when the view holds nothing.
      virtual const char* data() const = 0;
      virtual std::uint64_t size() const = 0;
    };
  };

  class FileMap {
   public:
    class Impl final : public Buffer::Impl {
     public:
      // [any] Loads the whole file. False when it cannot be opened, is not a regular file, is
      // larger than kMaxFileSize or cannot be read; each failure logs "ERROR:
      // FileMap::Impl::load <path> failed - <reason>.". Never throws. An empty file loads as a
      // view of size 0 whose data is not null.
      bool load(const std::filesystem::path& path);
      const char* data() const override;
      std::uint64_t size() const override;

     private:
      std::vector<char> mBytes;  // the file's bytes
      const char* mData = nullptr;
      std::uint64_t mSize = 0;
    };

    // The same operation under the outer name.
    bool load(const std::filesystem::path& path) { return mImpl.load(path); }
    const char* data() const { return mImpl.data(); }
    std::uint64_t size() const { return mImpl.size(); }

   private:
    Impl mImpl;
  };

  class Buffered {
   public:
    class Impl final : public Buffer::Impl {
     public:
      explicit Impl(std::vector<char> bytes)
          : mBytes(std::move(bytes)), mData(mBytes.data()), mSize(mBytes.size()) {}
      const char* data() const override { return mData; }
      std::uint64_t size() const override { return mSize; }

     private:
      std::vector<char> mBytes;
      const char* mData;
      std::uint64_t mSize;
    };
  };

  AM_FileView() = default;
  explicit AM_FileView(std::unique_ptr<Buffer::Impl> view) : mView(std::move(view)) {}
  AM_FileView(AM_FileView&&) noexcept = default;
  AM_FileView& operator=(AM_FileView&&) noexcept = default;

  // [any] A view of the whole file, or an empty handle when loading failed (logged). Never
  // throws.
  static AM_FileView open(const std::filesystem::path& path);
  // [any] A view that owns the bytes.
  static AM_FileView fromBuffer(std::vector<char> bytes);

  // Null and 0 for an empty handle.
  const char* data() const { return mView ? mView->data() : nullptr; }
  std::uint64_t size() const { return mView ? mView->size() : 0; }
  explicit operator bool() const { return mView != nullptr; }

 private:
  std::unique_ptr<Buffer::Impl> mView;
};
