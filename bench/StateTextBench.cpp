// The preset/state text: getState and setState of a state of about 13 KB (the size of the
// built-in default state, 8,304 bytes of it chunk records), packing binary blocks of 8 KB,
// 64 KB and 1 MB into the text section, and reading hostile texts of 1 MB into an engine of
// 2,000 parameters: each must read in well under 100 ms, its time growing no faster than its
// length (the 4 MB runs take about four times as long). The same engine also takes hostile
// texts through the host's entry (setStateInfo, which every VST3 setState, VST2 setChunk and
// preset load runs: the check of the text, then the reader), at 128 KB and at the largest state
// it takes (512 KB): the larger must take about four times as long as the smaller.
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//     -DTROMMELUX_TESTS=OFF   (the same line)
//   cmake --build build/bench && build/bench/bench/bench_state_text
//
// The debug log writes at most 100,001 lines per process; the hostile texts are read with the
// log past that cap, so that the times are the reader's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AM_BinaryText.h"
#include "AM_ChunkRecords.h"
#include "AM_DebugLog.h"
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

// An engine of five modules of 400 parameters each ("M0" to "M4", parameters "p0" to "p399",
// the last module also with 400 chunks "c0" to "c399" of 4 bytes).
struct HostileBench {
  trx_test::TestEngine engine;
  AM_ParaMan* pm;
  HostileBench() {
    for (int m = 0; m < 5; ++m) {
      std::vector<ParameterInfo> params;
      for (int i = 0; i < 400; ++i) {
        char shortName[8];
        AM_STD::sprintf(shortName, "p%d", i);
        params.push_back(trx_test::param(shortName, shortName, i % 2 ? k_float : k_int, 0, 1000, 0,
                                         k_automatable));
      }
      if (m == 4) {
        for (int c = 0; c < 400; ++c) {
          char shortName[8];
          AM_STD::sprintf(shortName, "c%d", c);
          params.push_back(trx_test::param(shortName, shortName, k_chunk, 0, 4, 0));
        }
      }
      char name[16];
      AM_STD::sprintf(name, "M%d: Module%d", m, m);
      engine.add(new trx_test::TestModule(&engine, name, params));
    }
    std::strcpy(engine.getProcessDescription().productName, "Hostile");
    engine.engage();
    pm = engine.paraMan();
  }
};

std::string repeated(const std::string& head, const std::string& piece, std::size_t bytes) {
  std::string text = head;
  while (text.size() < bytes) text += piece;
  return text;
}

// A binary section of `records` empty chunk records.
std::string emptyRecordsSection(std::int32_t records) {
  std::vector<std::uint8_t> block;
  for (std::int32_t i = 0; i < records; ++i) AM_ChunkRecords::append(block, 0, 0.f, 0.f, nullptr);
  std::string packed(binaryTextBound(block.size()), '\0');
  packed.resize(encodeBinaryText(packed.data(), packed.size(), block.data(), block.size()));
  return "\n$$$$" + std::to_string(block.size()) + "\n" + packed + "\n";
}

struct Hostile {
  const char* name;
  std::int32_t mode;
  std::string (*make)(std::size_t bytes);
};

const Hostile kHostile[] = {
    {"empty script sections", 0,
     [](std::size_t n) {
       return repeated("",
                       "<?"
                       "?>",
                       n);
     }},
    {"section markers", 0, [](std::size_t n) { return repeated("", "$$$$1\n", n); }},
    {"markers before a far section", 0,
     [](std::size_t n) { return repeated("", "$$$$9\n?", n) + "=0\n"; }},
    {"unknown parameters", 0, [](std::size_t n) { return repeated("#cm=M2\n", "nothing=1\n", n); }},
    {"known parameters", 0, [](std::size_t n) { return repeated("#cm=M2\n", "p399=1\n", n); }},
    {"defaults switched", 0,
     [](std::size_t n) { return repeated("#cm=M1\n", "#defaults=no\n#defaults=yes\n", n); }},
    {"locks of unknown parameters", 1,
     [](std::size_t n) { return repeated("", "#lock=M3:nothing\n", n); }},
    {"source names", 0, [](std::size_t n) { return repeated("", "#nm=1\n#ms=Some Name\n", n); }},
    {"far chunk indices", 0,
     [](std::size_t n) {
       const std::string section = emptyRecordsSection(20000);
       return repeated("#cm=M4\n", "c7=19999\n", n - section.size()) + section;
     }},
    {"script loops", 0,
     [](std::size_t n) {
       return repeated("<? int i; ?>", "<? for (i = 0; i < 1000000; i++) { } ?>\n", n);
     }},
};

void readHostile(benchmark::State& state) {
  const Hostile& hostile = kHostile[state.range(0)];
  const std::size_t bytes = std::size_t(state.range(1)) * 1024 * 1024;
  HostileBench bench;
  const std::string text = hostile.make(bytes);
  AM_STD::setLogMessageCountForTesting(1 << 30);
  for (auto _ : state) bench.pm->setState(text.c_str(), text.size(), hostile.mode);
  state.SetLabel(hostile.name);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// Texts for the host's entry, as long as `bytes`: the check walks every section marker, the
// reader then unpacks one section.
const Hostile kHostileHostTexts[] = {
    {"markers before a far end (refused)", 1,
     [](std::size_t n) { return repeated("#AM=Hostile\n", "$$$$9\n?", n - 16) + "=0\n"; }},
    {"a state, then damaged sections", 1,
     [](std::size_t n) { return repeated("", "\n$$$$9\n?ab!=7", n); }},
    {"a state, then large empty sections", 1,
     [](std::size_t n) { return repeated("", "\n$$$$999999\n?!=96", n); }},
};

void readHostileThroughHost(benchmark::State& state) {
  const Hostile& hostile = kHostileHostTexts[state.range(0)];
  HostileBench bench;
  std::string text = hostile.make(std::size_t(state.range(1)) * 1024);
  if (hostile.make != kHostileHostTexts[0].make) {
    // Behind the engine's own state: a text the check takes.
    std::int32_t length = 0;
    const AM_StateText own = bench.engine.getStateInfo(length, 0, nullptr);
    text = std::string(own->data(), ::strnlen(own->data(), std::size_t(length))) + text;
    text.resize(std::min(text.size(), std::size_t(AM_AudioMan::kMaxStateTextSize)));
  }
  AM_STD::setLogMessageCountForTesting(1 << 30);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        bench.engine.setStateInfo(text.c_str(), std::int32_t(text.size()), hostile.mode));
  state.SetLabel(hostile.name);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

}  // namespace

BENCHMARK(readHostileThroughHost)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kHostileHostTexts) - 1, 1), {128, 512}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readHostile)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kHostile) - 1, 1), {1, 4}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(getState13KB);
BENCHMARK(setState13KB);
BENCHMARK(encodeBinary)
    ->Arg(8 * 1024)
    ->Arg(64 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);
