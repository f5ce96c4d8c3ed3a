// Sizes of a benchmark's workload that the environment may change.
#pragma once

#include <cstddef>
#include <cstdlib>

// The unsigned number in the environment variable of that name, or the fallback when unset.
inline std::size_t envOr(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value ? std::size_t(std::strtoull(value, nullptr, 10)) : fallback;
}
