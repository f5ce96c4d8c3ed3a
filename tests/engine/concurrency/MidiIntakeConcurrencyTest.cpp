// Four producer threads push MIDI while the audio thread renders and swaps.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "TestEngine.h"

namespace midi_intake_concurrency_test_cpp {
namespace {

namespace {

// Four threads push numbered events into one engine while the test thread plays the audio thread,
// alternating process with a pass over the event buffer. Each event carries its producer's number
// and a rising count, so order is checked per producer, and the total read must equal the total
// accepted.
TEST(MidiIntakeConcurrency, ProducersAgainstRenders) {
  auto engine = std::make_unique<trx_test::TestEngine>();
  engine->engage();
  constexpr int kPerThread = 2000;
  std::atomic<int> running{4};
  std::atomic<long long> accepted{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([&, t] {
      // A full write side drops events; every accepted one must arrive once, in order.
      for (int i = 0; i < kPerThread; ++i)
        if (engine->pushMidiEvent(AM_MidiEvent(1, t, float(i), 0.5f, 0))) accepted.fetch_add(1);
      // Counted down only after the last push, so zero means no producer will add more.
      running.fetch_sub(1);
    });
  std::vector<float> left(64), right(64);
  AM_ProcessInfo* info = engine->info();
  info->outputs[0] = left.data();
  info->outputs[1] = right.data();
  info->blockFrames = 64;
  long long seen = 0;
  std::vector<int> last(4, -1);
  bool ordered = true;
  auto collect = [&] {
    AM_MidiEventBuffer& buffer = engine->midiEventBuffer();
    for (AM_MidiEvent* e = buffer.readBegin(); e != buffer.readEnd(); ++e) {
      // Strictly greater: 5 then 7 passes, since 6 may have been refused, but a repeated 7 fails.
      ordered = ordered && int(e->value1) > last[std::size_t(e->id)];
      last[std::size_t(e->id)] = int(e->value1);
      ++seen;
    }
  };
  while (running.load() > 0) {
    engine->process();
    collect();
  }
  for (auto& p : producers) p.join();
  // Events accepted after the loop's last process call are still waiting.
  engine->process();
  collect();
  info->outputs[0] = info->outputs[1] = nullptr;
  EXPECT_TRUE(ordered);
  EXPECT_EQ(seen, accepted.load());
  EXPECT_GE(seen, 3072);
}

}  // namespace

}  // namespace
}  // namespace midi_intake_concurrency_test_cpp
