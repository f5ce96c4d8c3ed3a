#pragma once
// A host's buffer that ends where an unreadable page begins: a plug-in that reads past the size it
// was given faults at once, in every build (E25 hands a state over in one).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace trx_check {

class GuardedBuffer {
 public:
  // The bytes start on a multiple of alignment, so they end up to alignment - 1 bytes (zeros)
  // before the unreadable page.
  explicit GuardedBuffer(const std::string& bytes, std::size_t alignment = 1) {
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t readable = (bytes.size() + alignment + page - 1) / page * page;
    mSize = readable + page;
    void* map = ::mmap(nullptr, mSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    mMap = static_cast<char*>(map);
    ::mprotect(mMap + readable, page, PROT_NONE);
    mData = mMap + (readable - bytes.size()) / alignment * alignment;
    std::memcpy(mData, bytes.data(), bytes.size());
  }
  ~GuardedBuffer() {
    if (mMap) ::munmap(mMap, mSize);
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  // Null when the system gave no memory.
  char* data() const { return mData; }

 private:
  char* mMap = nullptr;
  char* mData = nullptr;
  std::size_t mSize = 0;
};

}  // namespace trx_check
