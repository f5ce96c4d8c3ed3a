// The preset/state text: getState and setState of a state of about 13 KB (the size of the
// built-in default state, 8,304 bytes of it chunk records), and packing binary blocks of 8 KB,
// 64 KB and 1 MB into the text section.
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench && build/bench/bench/bench_state_text
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AM_BinaryText.h"
#include "AM_Format.h"
#include "AM_ParaMan.h"
#include "TestEngine.h"

namespace {

constexpr int kValues = 420;
constexpr int kChunks = 4;
constexpr int kChunkBytes = 2060;  // 4 × (2060 + 16) = 8,304 bytes of records

// Bytes like those of parameter data: runs of zeros, small integers and float patterns.
std::vector<std::uint8_t> sampleBlock(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> block(n);
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    const std::uint32_t pick = (x >> 24) % 8;
    block[i] = pick < 3 ? 0 : pick < 5 ? std::uint8_t(0x3F) : std::uint8_t(x >> 16);
  }
  return block;
}

struct StateBench {
  trx_test::TestEngine engine;
  trx_test::TestModule* module;
  AM_ParaMan* pm;
  StateBench() {
    std::vector<ParameterInfo> params;
    for (int i = 0; i < kValues; ++i) {
      char shortName[8];
      char longName[16];
      AM_STD::sprintf(shortName, "p%d", i);
      AM_STD::sprintf(longName, "Param %d", i);
      params.push_back(
          trx_test::param(shortName, longName, i % 3 ? k_float : k_int, 0, 1000, 0, k_automatable));
    }
    for (int c = 0; c < kChunks; ++c) {
      char shortName[8];
      AM_STD::sprintf(shortName, "c%d", c);
      params.push_back(trx_test::param(shortName, "Chunk", k_chunk, 0, kChunkBytes, 0));
    }
    module = engine.add(new trx_test::TestModule(&engine, "BIG: Big", params));
    engine.engage();
    pm = engine.paraMan();
    const std::int32_t base = module->getParameterBase();
    for (int i = 0; i < kValues; ++i) pm->setParam(base + i, float(i % 997) * 1.25f, 44100.f, true);
    for (int c = 0; c < kChunks; ++c) {
      const auto bytes = sampleBlock(kChunkBytes, std::uint32_t(c + 1));
      pm->setParameterValueComplex(base + kValues + c, bytes.data(), kChunkBytes);
    }
  }
};

void getState13KB(benchmark::State& state) {
  StateBench bench;
  std::int32_t size = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bench.pm->getState(size, 0, nullptr));
  state.counters["bytes"] = double(size);
}

void setState13KB(benchmark::State& state) {
  StateBench bench;
  std::int32_t size = 0;
  const char* taken = bench.pm->getState(size, 0, nullptr);
  const std::string text(taken, std::size_t(size));
  for (auto _ : state) bench.pm->setState(text.c_str(), text.size(), 0);
  state.counters["bytes"] = double(size);
}

void encodeBinary(benchmark::State& state) {
  const auto block = sampleBlock(std::size_t(state.range(0)), 7);
  std::string out(binaryTextBound(block.size()), '\0');
  std::size_t written = 0;
  for (auto _ : state) {
    written = encodeBinaryText(out.data(), out.size(), block.data(), block.size());
    benchmark::DoNotOptimize(written);
  }
  if (written == 0) state.SkipWithError("the block did not fit its bound");
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(getState13KB);
BENCHMARK(setState13KB);
BENCHMARK(encodeBinary)
    ->Arg(8 * 1024)
    ->Arg(64 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);
