#pragma once
// Atomic access to parameter values at their value locations.
//
// Parameter values live in the modules' parameter structs (and a few in the engine and the
// render record). The parameter manager writes them from whichever thread sets a parameter and
// from the audio thread while it advances ramps, so every access the manager makes goes through
// these relaxed atomic loads and stores; process procedures that read a value another thread
// may set concurrently should read it the same way. On the targets we build for they compile to
// plain aligned loads and stores.
//
// Thread: [any].
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace AM_ParameterAccess {

inline float loadFloat(const void* location) {
  return std::atomic_ref<float>(*static_cast<float*>(const_cast<void*>(location)))
      .load(std::memory_order_relaxed);
}
inline void storeFloat(void* location, float value) {
  std::atomic_ref<float>(*static_cast<float*>(location)).store(value, std::memory_order_relaxed);
}
inline std::int32_t loadInt(const void* location) {
  return std::atomic_ref<std::int32_t>(*static_cast<std::int32_t*>(const_cast<void*>(location)))
      .load(std::memory_order_relaxed);
}
inline void storeInt(void* location, std::int32_t value) {
  std::atomic_ref<std::int32_t>(*static_cast<std::int32_t*>(location))
      .store(value, std::memory_order_relaxed);
}

// Data chunks (tables of floats such as a tuning table) that the audio thread reads value by
// value while a setter replaces them: whole aligned 32-bit words are stored atomically, any rest
// byte by byte. A reader may see a mix of old and new words, never a torn word.
inline void storeWords(void* location, const void* data, std::size_t bytes) {
  auto* to = static_cast<unsigned char*>(location);
  const auto* from = static_cast<const unsigned char*>(data);
  std::size_t k = 0;
  if (reinterpret_cast<std::uintptr_t>(to) % alignof(std::uint32_t) == 0) {
    for (; k + 4 <= bytes; k += 4) {
      std::uint32_t word;
      std::memcpy(&word, from + k, 4);
      std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(to + k))
          .store(word, std::memory_order_relaxed);
    }
  }
  if (k < bytes) std::memcpy(to + k, from + k, bytes - k);
}

// The flags of a parameter record: the preset text marks records (k_written) and the editor locks
// them while the audio thread reads their flags.
inline std::uint32_t loadFlags(const std::uint32_t& flags) {
  return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(flags))
      .load(std::memory_order_relaxed);
}
inline void setFlags(std::uint32_t& flags, std::uint32_t bits) {
  std::atomic_ref<std::uint32_t>(flags).fetch_or(bits, std::memory_order_relaxed);
}
inline void clearFlags(std::uint32_t& flags, std::uint32_t bits) {
  std::atomic_ref<std::uint32_t>(flags).fetch_and(~bits, std::memory_order_relaxed);
}

}  // namespace AM_ParameterAccess
