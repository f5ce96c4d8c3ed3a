#pragma once
// Flush-to-zero and denormals-are-zero for the life of the object, on the current thread; the
// caller's floating-point mode is restored at the end. Denormal arithmetic is many times slower
// than normal arithmetic, and a decaying filter or envelope produces it for long stretches.
//
//   void render() { AM_STD::DenormalScope flush; ... }   // [audio]
//
// On x86 these are the MXCSR bits 0x8040; on 64-bit ARM the FPCR bit FZ (which covers both).
// Elsewhere the scope does nothing and the float cleaner of the render path still removes
// denormal output.
#include <cstdint>

namespace AM_STD {

class DenormalScope {
 public:
  DenormalScope();
  ~DenormalScope();
  DenormalScope(const DenormalScope&) = delete;
  DenormalScope& operator=(const DenormalScope&) = delete;

 private:
  std::uint64_t mSaved = 0;
};

}  // namespace AM_STD
