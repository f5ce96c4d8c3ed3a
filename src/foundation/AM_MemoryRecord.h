#pragma once
// Tracked memory: the framework's allocator for buffers (object host tables, engine and module
// buffers, voice data, work areas, file buffers).
//
// Every block is 16-byte aligned and tagged with the name of the source file and the line that
// asked for it ("AM_Object.cpp-1991", kept in front of the block). Live blocks are kept in a
// process-wide table of 10000 slots so that a free can be checked against it. When the library
// is unloaded an exit report logs how many blocks were allocated and freed; frees that arrive
// after that (late teardown of the host) are only counted down in the log.
//
// Use the macros, which pass the caller's file and line:
//   auto* buffer = static_cast<float*>(AM_TRACKED_ALLOC(frames * sizeof(float)));
//   ...
//   AM_TRACKED_FREE(buffer);
//
// Sizes are in bytes. Thread: [any]; the table and the counters are guarded by one lock, held
// only for the bookkeeping (the system allocation and the log writes happen outside it). Not
// for the audio thread: every call allocates or releases system memory.
#include <cstdint>

namespace AM_STD {

// [any] Returns a 16-byte-aligned, uninitialised block of at least size bytes. Size 0 logs
// "Allocating 0 bytes in <path> - <line>" and returns null. When the system has no memory left
// (or the size cannot be represented with the block's tag and header), the assertion
// "Out of Memory?" is reported and its text thrown. The second argument has no effect; callers
// pass 0.
void* trackedAlloc(std::uint64_t size, std::int32_t unused, const char* sourcePath,
                   std::int32_t line);

// [any] Releases a block from trackedAlloc. A null block logs "freeing NULL in <path> <line>" and
// is otherwise ignored. A block that is not in the table is logged and still released.
void trackedFree(void* block, const char* sourcePath, std::int32_t line);

}  // namespace AM_STD

#define AM_TRACKED_ALLOC(size) ::AM_STD::trackedAlloc((size), 0, __FILE__, __LINE__)
#define AM_TRACKED_FREE(block) ::AM_STD::trackedFree((block), __FILE__, __LINE__)

// The process-wide state behind trackedAlloc and trackedFree. It is inactive at load, becomes
// active (with an empty table) at the first allocation, and inactive again after the exit report,
// which the first activation registers with the runtime's exit handlers (so that it runs before
// the static objects the log relies on are destroyed). Everything here is static.
// Thread: [any].
class AM_MemoryRecord {
 public:
  // Slots in the table of live blocks. Blocks allocated while every slot is in use still work,
  // but are not tracked.
  static constexpr std::int32_t kTableSize = 10000;

  // Logs "AM_MemoryRecord closing down with <allocations> allocations vs <frees> freed" and makes
  // the tracker inactive. Live blocks are not released. Runs at unload; tests call it directly.
  static void exitReport();

  // Read-only views of the bookkeeping.
  static std::int32_t allocationCount();  // successful allocations since activation
  static std::int32_t freeCount();        // frees handled while active
  static std::int32_t registeredCount();  // table slots in use
  static std::int32_t liveCount();        // allocations minus frees of non-null blocks, ever
  static std::int32_t rotatingIndex();    // slot where the last table search ended
  static bool isActive();

  // Tests only: back to the state at load (inactive, empty table, all counts 0, the live count
  // included). Call it only while no tracked block is live.
  static void resetForTesting();
};
