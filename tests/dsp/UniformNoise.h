#pragma once
// Test support: `points` samples of noise spread evenly over [-1, 1), the same for a seed on
// every run.
#include <random>
#include <vector>

namespace trx_test {

inline std::vector<float> uniformNoise(int points, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.f, 1.f);
  std::vector<float> out(points);
  for (float& v : out) v = dist(rng);
  return out;
}

}  // namespace trx_test
