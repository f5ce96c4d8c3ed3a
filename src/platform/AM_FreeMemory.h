#pragma once
// The memory the C library's allocator keeps after it was freed. A plug-in instance frees
// megabytes of buffers when it goes, but the allocator keeps free memory that lies below a live
// block of the host's in its heap, so the host's resident size stays grown after every instance
// it ever made; handing the free pages back returns it to where it was.
//
// Thread: [host], [editor]: never [audio] (it takes the allocator's locks and walks its heaps).
namespace AM_Platform {

// Returns the free pages of every heap of the process's allocator to the system.
void returnFreeMemory();

}  // namespace AM_Platform
