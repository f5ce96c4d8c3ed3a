#pragma once
// AM_MemoryContext: the drawing context over plain memory, for offscreen drawing without a
// window: the buffer comes from resize and everything draws through the base. Tests and tools
// draw into it; the window's back end replaces it in the editor.
//
// Thread: [editor] (one thread at a time per context).
#include "AM_Context.h"

class AM_MemoryContext : public AM_Context {
 public:
  AM_MemoryContext() = default;
  // A context with a zeroed buffer of that size.
  AM_MemoryContext(std::int32_t width, std::int32_t height) : AM_MemoryContext() {
    resize(width, height);
  }
  bool isValid() const override { return true; }
};
