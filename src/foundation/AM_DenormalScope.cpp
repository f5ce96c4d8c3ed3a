/*
 * Saves the thread's floating-point control register on entry, sets the flush bits and writes the
 * saved value back on exit. Three helpers per architecture hide the register, and on other
 * processors they leave nothing to write.
 */
#include "AM_DenormalScope.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace AM_STD {

namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr std::uint32_t kFlushBits = 0x8040;  // flush-to-zero | denormals-are-zero

std::uint64_t readMode() { return _mm_getcsr(); }
void writeMode(std::uint64_t mode) { _mm_setcsr(static_cast<unsigned>(mode)); }
std::uint64_t withFlush(std::uint64_t mode) { return mode | kFlushBits; }
#elif defined(__aarch64__)
constexpr std::uint64_t kFlushBits = std::uint64_t(1) << 24;  // FPCR.FZ

std::uint64_t readMode() {
  std::uint64_t mode;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(mode));
  return mode;
}
void writeMode(std::uint64_t mode) { __asm__ __volatile__("msr fpcr, %0" : : "r"(mode)); }
std::uint64_t withFlush(std::uint64_t mode) { return mode | kFlushBits; }
#else
std::uint64_t readMode() { return 0; }
void writeMode(std::uint64_t) {}
std::uint64_t withFlush(std::uint64_t mode) { return mode; }
#endif

}  // namespace

DenormalScope::DenormalScope() : mSaved(readMode()) {
  const std::uint64_t flushing = withFlush(mSaved);
  // A nested scope finds the bits already set and writes nothing.
  if (flushing != mSaved) writeMode(flushing);
}

DenormalScope::~DenormalScope() {
  // The whole register goes back, so on x86 the exception flags raised inside the scope are undone
  // too.
  if (readMode() != mSaved) writeMode(mSaved);
}

}  // namespace AM_STD
