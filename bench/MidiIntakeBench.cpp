// The MIDI intake's double buffer under contention: the audio thread swaps the sides back to
// back while 0, 1 or 4 producer threads push events as fast as they can. Reports the mean and
// the worst time of one swap (the audio thread's wait for the lock included), how many swaps in
// a million took over 100 microseconds, and the rate of events the producers got in. A swap
// during which the system took the benchmark's thread off its core is left out of the worst
// time and the slow count (counted as "preempted"): on a busy machine those show the machine,
// not the lock. Each swap is bracketed by two getrusage calls, which the times leave out.
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench --target bench_midi_intake && build/bench/bench/bench_midi_intake
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_MidiEventBuffer.h"
#include "QuietLog.h"

namespace {

void midiSwapUnderPushes(benchmark::State& state) {
  QuietLog quiet;
  const int producers = int(state.range(0));
  auto buffer = std::make_unique<AM_MidiEventBuffer>();
  std::atomic<bool> stop{false};
  std::atomic<long long> stored{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < producers; ++t)
    threads.emplace_back([&, t] {
      long long mine = 0;
      for (int i = 0; !stop.load(std::memory_order_relaxed); ++i)
        if (buffer->push(AM_MidiEvent(1, t, float(i & 127), 0.5f, 0))) ++mine;
      stored.fetch_add(mine);
    });
  // The benchmark's thread stands for the render thread.
  AM_STD::RealtimeThreadScope realtime;
  using Clock = std::chrono::steady_clock;
  // Involuntary context switches of this thread so far.
  auto preemptions = [] {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
  };
  double worst = 0.0, total = 0.0;
  long long swaps = 0, slow = 0, preempted = 0;
  for (auto _ : state) {
    const long before = preemptions();
    const Clock::time_point start = Clock::now();
    buffer->swap();
    const double took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    total += took;
    ++swaps;
    if (preemptions() != before) {
      ++preempted;
    } else {
      worst = std::max(worst, took);
      if (took > 100.0) ++slow;
    }
    benchmark::DoNotOptimize(buffer->readCount());
  }
  stop.store(true);
  for (std::thread& t : threads) t.join();
  state.counters["swap_us"] = swaps > 0 ? total / double(swaps) : 0.0;
  state.counters["worst_swap_us"] = worst;
  state.counters["slow_per_million"] = swaps > 0 ? 1e6 * double(slow) / double(swaps) : 0.0;
  state.counters["preempted"] = double(preempted);
  state.counters["events"] = benchmark::Counter(double(stored.load()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(midiSwapUnderPushes)->Arg(0)->Arg(1)->Arg(4)->UseRealTime();

BENCHMARK_MAIN();
