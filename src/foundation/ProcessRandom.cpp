/*
 * Steps two words shared by the whole process and maps the result to a float on request.
 */
#include "ProcessRandom.h"

#include <atomic>
#include <bit>

namespace {

std::atomic<std::uint32_t> gWord0{0};
std::atomic<std::uint32_t> gWord1{0};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free,
              "the generator is stepped on the audio thread and must not lock");

}  // namespace

std::uint32_t ProcessRandom::step() {
  // From 0 and 0 the first step gives w1 = 0x3336A4C3 and w0 = 0x8C52F + w1 = 0x333F69F2.
  const std::uint32_t w1 = gWord1.load(std::memory_order_relaxed) + 0x3336A4C3u;
  gWord1.store(w1, std::memory_order_relaxed);
  const std::uint32_t w0 = (gWord0.load(std::memory_order_relaxed) ^ 0x8C52Fu) + w1;
  gWord0.store(w0, std::memory_order_relaxed);
  return w0;
}

float ProcessRandom::nextUnit() {
  // The bits form a float in [1, 2): 0x333F69F2 keeps 0x3F69F2 and gives about 0.4954.
  const std::uint32_t bits = 0x3F800000u | (step() & 0x7FFFFFu);
  return std::bit_cast<float>(bits) - 1.0f;
}

std::uint32_t ProcessRandom::word0() { return gWord0.load(std::memory_order_relaxed); }
std::uint32_t ProcessRandom::word1() { return gWord1.load(std::memory_order_relaxed); }

void ProcessRandom::resetForTesting() {
  gWord0.store(0, std::memory_order_relaxed);
  gWord1.store(0, std::memory_order_relaxed);
}
