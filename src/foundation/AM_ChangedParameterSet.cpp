#include "AM_ChangedParameterSet.h"

void AM_ChangedParameterSet::resize(std::int32_t count) {
  if (count < 0) count = 0;
  mCount = count;
  mWords = (count + 63) / 64;
  mBits = std::make_unique<std::atomic<std::uint64_t>[]>(static_cast<std::size_t>(mWords));
  for (std::int32_t w = 0; w < mWords; ++w) mBits[static_cast<std::size_t>(w)].store(0);
}

bool AM_ChangedParameterSet::mark(std::int32_t index) {
  if (index < 0 || index >= mCount) return false;
  mBits[static_cast<std::size_t>(index / 64)].fetch_or(std::uint64_t{1} << (index % 64),
                                                       std::memory_order_release);
  return true;
}

void AM_ChangedParameterSet::markAll() {
  for (std::int32_t w = 0; w < mWords; ++w) {
    const std::int32_t left = mCount - w * 64;
    const std::uint64_t bits = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
    mBits[static_cast<std::size_t>(w)].fetch_or(bits, std::memory_order_release);
  }
}

bool AM_ChangedParameterSet::empty() const {
  for (std::int32_t w = 0; w < mWords; ++w)
    if (mBits[static_cast<std::size_t>(w)].load(std::memory_order_acquire) != 0) return false;
  return true;
}
