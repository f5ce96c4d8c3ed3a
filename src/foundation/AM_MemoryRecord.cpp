#include "AM_MemoryRecord.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "AM_DebugLog.h"
#include "AM_Format.h"

namespace {

constexpr std::int32_t kTableSize = AM_MemoryRecord::kTableSize;
constexpr std::uintptr_t kAlignment = 16;
// Bytes in front of the user block: raw address, requested size, a zero word, 4 spare bytes.
constexpr std::size_t kHeaderSize = 24;
// Room added to the request beyond the tag's name and line texts: the tag's "-" and NUL, the
// header and the worst alignment padding, with some to spare.
constexpr std::size_t kRawOverhead = 60;

struct TrackerState {
  void* table[kTableSize];
  std::int32_t rotatingIndex;
  std::int32_t registeredCount;
  // Unsigned so that a process that runs long enough wraps instead of overflowing.
  std::uint32_t allocationCount;
  std::uint32_t freeCount;
  std::int32_t liveCount;
  bool active;
};

// Zero at load. The lock guards every field; it is never held during a system allocation, a
// release or a log write.
constinit TrackerState gState{};
constinit std::mutex gMutex;

void clearTableLocked() {
  std::memset(gState.table, 0, sizeof(gState.table));
  gState.rotatingIndex = 0;
  gState.registeredCount = 0;
  gState.allocationCount = 0;
  gState.freeCount = 0;
}

// The part of the path after its last separator. The last character is not looked at (a
// trailing separator stays part of the name) and neither is the first.
const char* fileNameOf(const char* path) {
  const std::size_t length = std::strlen(path);
  for (std::size_t i = length >= 2 ? length - 2 : 0; i >= 1; --i) {
    if (path[i] == '/' || path[i] == '\\') return path + i + 1;
  }
  return path;
}

struct BlockHeader {
  std::uint64_t rawAddress;
  std::uint64_t size;
  std::uint32_t zero;
  std::uint8_t spare[4];
};
static_assert(sizeof(BlockHeader) == kHeaderSize);

void* rawBlockOf(void* block) {
  std::uint64_t raw = 0;
  std::memcpy(&raw, static_cast<char*>(block) - kHeaderSize, sizeof(raw));
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(raw));
}

// Advances the rotating index to the next free slot and stores the block there; a full table
// leaves the block untracked.
void registerLocked(void* block) {
  for (std::int32_t n = 0; n < kTableSize; ++n) {
    gState.rotatingIndex = gState.rotatingIndex == kTableSize - 1 ? 0 : gState.rotatingIndex + 1;
    if (gState.table[gState.rotatingIndex] == nullptr) {
      gState.table[gState.rotatingIndex] = block;
      ++gState.registeredCount;
      return;
    }
  }
}

// Searches backwards from the rotating index, so that the block allocated last is found at once.
bool unregisterLocked(void* block) {
  std::int32_t index = gState.rotatingIndex;
  for (std::int32_t n = 0; n < kTableSize; ++n) {
    if (gState.table[index] == block) {
      gState.table[index] = nullptr;
      --gState.registeredCount;
      gState.rotatingIndex = index;
      return true;
    }
    if (n + 1 < kTableSize) index = index == 0 ? kTableSize - 1 : index - 1;
  }
  gState.rotatingIndex = index;
  return false;
}

bool lateFreeIsReported(std::int32_t live) {
  return live < 5 || live % 100 == 0 || (live < 100 && live % 10 == 0);
}

void runExitReport() { AM_MemoryRecord::exitReport(); }

// The report runs when the library is unloaded. It is registered at the first activation rather
// than during static initialisation: exit handlers run in reverse order of registration, and the
// log's own static objects (output, folder lookup) must still be alive when the report writes.
bool gExitReportRegistered = false;

void registerExitReportLocked() {
  if (gExitReportRegistered) return;
  gExitReportRegistered = true;
  std::atexit(&runExitReport);
}

}  // namespace

namespace AM_STD {

void* trackedAlloc(std::uint64_t size, std::int32_t /*unused*/, const char* sourcePath,
                   std::int32_t line) {
  if (sourcePath == nullptr) sourcePath = "";
  if (size == 0) {
    debugPrintf("Allocating 0 bytes in %s - %d", sourcePath, line);
    return nullptr;
  }

  const char* name = fileNameOf(sourcePath);
  char lineText[16];
  AM_STD::sprintf(lineText, "%d", line);
  const std::size_t nameLength = std::strlen(name);
  const std::size_t lineLength = std::strlen(lineText);
  const std::size_t overhead = nameLength + lineLength + kRawOverhead;

  // A request so large that the tag and header would wrap the size around is as impossible to
  // serve as one the system refuses.
  void* raw = nullptr;
  if (size <= std::numeric_limits<std::size_t>::max() - overhead - kAlignment) {
    const std::size_t rawSize = (size + overhead + kAlignment - 1) & ~(kAlignment - 1);
    raw = std::aligned_alloc(kAlignment, rawSize);
  }
  AM_ASSERT(raw != nullptr, "Out of Memory?");

  char* const rawBytes = static_cast<char*>(raw);
  const std::size_t tagLength = AM_STD::sprintf(rawBytes, nameLength + lineLength + 2, "%s-%s",
                                                name, static_cast<const char*>(lineText));
  // First 16-byte boundary with room for the header between the tag's NUL and the block.
  const std::uintptr_t headerStart = reinterpret_cast<std::uintptr_t>(rawBytes + tagLength + 1);
  const std::uintptr_t blockAddress =
      (headerStart + kHeaderSize + kAlignment - 1) & ~(kAlignment - 1);
  char* const block = reinterpret_cast<char*>(blockAddress);

  BlockHeader header{};
  header.rawAddress = reinterpret_cast<std::uintptr_t>(raw);
  header.size = size;
  header.zero = 0;
  std::memcpy(block - kHeaderSize, &header, sizeof(header));

  {
    std::lock_guard lock(gMutex);
    if (!gState.active) {
      clearTableLocked();
      gState.active = true;
      registerExitReportLocked();
    }
    ++gState.liveCount;
    ++gState.allocationCount;
    registerLocked(block);
  }
  return block;
}

void trackedFree(void* block, const char* sourcePath, std::int32_t line) {
  if (sourcePath == nullptr) sourcePath = "";
  if (block == nullptr) {
    debugPrintf("freeing NULL in %s %d", sourcePath, line);
    return;
  }
  void* const raw = rawBlockOf(block);

  bool wasActive = false;
  bool found = false;
  std::int32_t live = 0;
  {
    std::lock_guard lock(gMutex);
    live = --gState.liveCount;
    wasActive = gState.active;
    if (wasActive) {
      ++gState.freeCount;
      found = unregisterLocked(block);
    }
  }

  if (wasActive) {
    if (!found) debugPrintf("free on non-existant memory block %s", sourcePath);
  } else if (live == 0) {
    debugPrintf("0 allocations left, all memory purged.");
  } else if (lateFreeIsReported(live)) {
    // The address is only a hint for the reader, so its lower half is enough.
    const auto lowBits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block));
    debugPrintf("%d late free %X - %s", live, lowBits, static_cast<const char*>(raw));
  }
  std::free(raw);
}

}  // namespace AM_STD

void AM_MemoryRecord::exitReport() {
  std::uint32_t allocations = 0;
  std::uint32_t frees = 0;
  {
    std::lock_guard lock(gMutex);
    allocations = gState.allocationCount;
    frees = gState.freeCount;
    gState.active = false;
  }
  AM_STD::debugPrintf("AM_MemoryRecord closing down with %d allocations vs %d freed",
                      static_cast<std::int32_t>(allocations), static_cast<std::int32_t>(frees));
}

std::int32_t AM_MemoryRecord::allocationCount() {
  std::lock_guard lock(gMutex);
  return static_cast<std::int32_t>(gState.allocationCount);
}

std::int32_t AM_MemoryRecord::freeCount() {
  std::lock_guard lock(gMutex);
  return static_cast<std::int32_t>(gState.freeCount);
}

std::int32_t AM_MemoryRecord::registeredCount() {
  std::lock_guard lock(gMutex);
  return gState.registeredCount;
}

std::int32_t AM_MemoryRecord::liveCount() {
  std::lock_guard lock(gMutex);
  return gState.liveCount;
}

std::int32_t AM_MemoryRecord::rotatingIndex() {
  std::lock_guard lock(gMutex);
  return gState.rotatingIndex;
}

bool AM_MemoryRecord::isActive() {
  std::lock_guard lock(gMutex);
  return gState.active;
}

void AM_MemoryRecord::resetForTesting() {
  std::lock_guard lock(gMutex);
  clearTableLocked();
  gState.liveCount = 0;
  gState.active = false;
}
