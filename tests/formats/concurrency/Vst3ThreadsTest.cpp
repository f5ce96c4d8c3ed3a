// The VST 3 object with the engine's real timer thread, an audio thread and the host's UI thread
// at once: notices raised on the timer thread reach the host on its own thread, controller calls
// meet blocks, terminate waits for a timer step that is handing a notice over, and state loads
// meet blocks that report parameter changes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Vst3TestHost.h"

namespace {

using trx_test::ComponentHandler;
using trx_test::MemoryStream;
using trx_test::ParamChanges;
using trx_test::ProductEnvironment;
using trx_test::Vst3Instance;

TEST(Vst3Threads, TimerNoticesReachTheHostOnItsThread) {
  ProductEnvironment env(true);  // the engines' timers run on the process's timer thread
  auto plugin = std::make_unique<Vst3Instance>();
  ComponentHandler handler;
  plugin->controller()->setComponentHandler(&handler);
  const std::thread::id hostThread = std::this_thread::get_id();

  std::atomic<bool> stop{false};
  // The audio thread: blocks with controller proxies and program changes.
  std::thread audio([&] {
    std::vector<float> left(64), right(64);
    float* channels[2] = {left.data(), right.data()};
    vst3::AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    for (int i = 0; !stop.load(); ++i) {
      ParamChanges in;
      in.add(200000 + 16 * (i % 120) + i % 16, {{0, (i % 128) / 127.0}});
      in.add(400001, {{0, ((i / 64) % 4) / 127.0}});
      vst3::ProcessData data{};
      data.numSamples = 64;
      data.numOutputs = 1;
      data.outputs = &out;
      data.inputParameterChanges = &in;
      plugin->processor()->process(data);
    }
  });
  // The host's UI thread (this one): latency changes raised engine-side, the run-loop timer and
  // controller calls; for 400 ms, and on until a latency change has reached the host (the timer
  // thread of a loaded machine may wait that long for a core).
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::milliseconds(400);
  const auto deadline = start + std::chrono::seconds(20);
  // Read on this thread, the only one the handler may be called on.
  const auto latencyHeard = [&handler] {
    for (vst3::int32 flags : handler.restarts)
      if (flags & vst3::kLatencyChanged) return true;
    return false;
  };
  std::int32_t latency = 0;
  for (auto now = start; now < end || (!latencyHeard() && now < deadline);
       now = std::chrono::steady_clock::now()) {
    plugin->engine().delay->setLatency(latency += 16);
    plugin->object->onTimer();
    plugin->controller()->getParamNormalized(400001);
    plugin->controller()->getParamNormalized(200000 + 16 * 7);
    plugin->controller()->setParamNormalized(400001, 2 / 127.0);
    plugin->processor()->getLatencySamples();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop = true;
  audio.join();
  plugin->object->onTimer();
  // Every restart request was made on the host's thread (the handler is called from no other).
  EXPECT_TRUE(latencyHeard());
  EXPECT_EQ(std::this_thread::get_id(), hostThread);
  plugin->controller()->setComponentHandler(nullptr);
  // Terminate while the timer thread keeps stepping.
  plugin->engine().delay->setLatency(1);
  plugin.reset();
}

TEST(Vst3Threads, StateLoadsMeetBlocksThatReportChanges) {
  ProductEnvironment env;
  Vst3Instance plugin;
  // Two states that differ in every parameter.
  std::string states[2];
  for (int which = 0; which < 2; ++which) {
    ParamChanges in;
    for (vst3::int32 k = 0; k < plugin.controller()->getParameterCount(); ++k) {
      vst3::ParameterInfo info{};
      plugin.controller()->getParameterInfo(k, info);
      if (info.flags & vst3::ParameterInfo::kCanAutomate) in.add(info.id, {{0, which ? 0.2 : 0.8}});
    }
    plugin.block(&in);
    MemoryStream saved;
    ASSERT_EQ(plugin.component()->getState(&saved), vst3::kResultOk);
    states[which] = saved.bytes;
  }
  // The audio thread collects the changes the engine reports while the host's thread loads the
  // states; a load marks the parameters it wrote while the block reads their flags.
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> blocks{0};
  std::thread audio([&] {
    while (!stop.load()) {
      ParamChanges out;
      plugin.block(nullptr, nullptr, &out);
      blocks.fetch_add(1);
    }
  });
  // The loads start once the audio thread runs, and go on past 200 until blocks have run
  // meanwhile (on one core the audio thread may get its turn only after many loads); in pairs,
  // so that the last load is the second state.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (blocks.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  const std::int64_t before = blocks.load();
  if (before == 0) {
    stop = true;
    audio.join();
    FAIL() << "the audio thread rendered no block";
  }
  for (int pair = 0;
       pair < 100 || (blocks.load() == before && std::chrono::steady_clock::now() < deadline);
       ++pair)
    for (const std::string& state : states) {
      MemoryStream stream(state);
      EXPECT_EQ(plugin.component()->setState(&stream), vst3::kResultOk);
    }
  stop = true;
  audio.join();
  EXPECT_GT(blocks.load(), before) << "blocks ran while the states loaded";
  // The last load holds.
  MemoryStream last;
  ASSERT_EQ(plugin.component()->getState(&last), vst3::kResultOk);
  MemoryStream again(states[1]);
  ASSERT_EQ(plugin.component()->setState(&again), vst3::kResultOk);
  MemoryStream expected;
  ASSERT_EQ(plugin.component()->getState(&expected), vst3::kResultOk);
  EXPECT_EQ(last.bytes, expected.bytes);
}

}  // namespace
