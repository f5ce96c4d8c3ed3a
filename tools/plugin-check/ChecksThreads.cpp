// Checks of calls from several threads at once: parameter writes, state against rendering, and
// rendering handed from thread to thread. They run in the thread sanitizer build too, whose report
// of a data race fails the run.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Checks.h"
#include "HostCalls.h"
#include "ProductData.h"

namespace trx_check {

namespace {

// The host's own serialisation of control calls where the format has one control thread.
class ControlLock {
 public:
  explicit ControlLock(bool on) : mOn(on) {}
  template <class F>
  auto operator()(F&& call) {
    if (!mOn) return call();
    std::lock_guard<std::mutex> hold(mLock);
    return call();
  }

 private:
  bool mOn;
  std::mutex mLock;
};

std::vector<std::int32_t> writable(Instance& instance) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < instance.paramCount(); ++i) {
    const ParamInfo p = instance.paramInfo(i);
    if (!p.readOnly && !p.bypass && p.automatable) out.push_back(i);
  }
  return out;
}

// A value the parameter holds exactly: on its steps when it has them.
double onSteps(double v, std::int32_t steps) {
  return steps > 0 ? std::round(v * steps) / steps : v;
}

// Every parameter's value after the blob is loaded into a fresh instance.
bool valuesOf(CheckContext& ctx, const std::string& blob, std::vector<double>& values) {
  auto fresh = ctx.create();
  if (!fresh || !fresh->loadState(blob)) return false;
  values.resize(std::size_t(fresh->paramCount()));
  for (std::int32_t i = 0; i < fresh->paramCount(); ++i) values[std::size_t(i)] = fresh->param(i);
  return true;
}

Block noteBlock(std::int64_t b, std::int32_t frames) {
  Block block;
  block.frames = frames;
  if (b % 200 == 0) block.notes = {{0, 0x90, std::uint8_t(48 + (b / 200) % 24), 100}};
  if (b % 200 == 150) block.notes = {{frames / 2, 0x80, std::uint8_t(48 + (b / 200) % 24), 0}};
  return block;
}

}  // namespace

CheckResult checkParameterThreads(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance || !instance->prepare(48000.0, 128)) return CheckResult::fail("create failed");
  const std::vector<std::int32_t> params = writable(*instance);
  if (params.size() < 3) return CheckResult::fail("fewer than three writable parameters");
  // Each writer owns every third parameter, so the last write to each is well defined. AAX hosts
  // make their parameter changes on the main thread: there the audio thread queues none.
  const bool audioQueues = std::string(ctx.format.name()) != "aax";
  const int writers = audioQueues ? 3 : 2;
  std::vector<double> last(params.size(), -1.0);
  // Each thread writes at least 600 rounds and for at least 300 ms: a plug-in with few parameters
  // is through 600 rounds in less than a time slice, before the other threads run at all. Whole
  // multiples of 600 rounds, so that the last values written are the same in every run.
  constexpr int kIterations = 600;
  constexpr auto kWriting = std::chrono::milliseconds(300);
  std::atomic<int> fewestRounds{std::numeric_limits<int>::max()};
  ControlLock control(instance->parameterCallsSerialised());
  std::atomic<bool> rendering{true};
  std::atomic<std::int64_t> failures{0};
  // A write lost to another thread's (two parameters kept in one word and each written back
  // whole, say): where the host's parameter calls go straight to the plug-in from any thread
  // (VST2), each writer reads its own parameter before it writes it again, and no one else writes
  // it. The final values alone see only the losses of the last round. Where the calls reach the
  // audio through the host's queue (VST3, AAX), a value read back may lag a write by a block.
  const bool readsBack = !instance->parameterCallsSerialised();
  std::atomic<std::int64_t> lost{0};
  std::mutex firstLostLock;
  std::string firstLost;
  auto stillHolds = [&](std::size_t k, double read, int n) {
    if (n == 0 || std::fabs(read - last[k]) <= 5e-4) return;
    if (lost.fetch_add(1) == 0) {
      std::lock_guard<std::mutex> hold(firstLostLock);
      firstLost = instance->paramInfo(params[k]).name + " written " + fixed(last[k], 4) +
                  " read back " + fixed(read, 4) + " in round " + std::to_string(n + 1);
    }
  };
  // 0 and 1, which every parameter holds exactly whether or not its format declares its steps.
  auto valueAt = [](std::size_t k, int n) { return double((std::size_t(n) + k / 3) % 2); };
  // The threads start writing together; each tells whether it still writes in round n.
  std::atomic<int> waiting{3};
  auto startTogether = [&] {
    waiting.fetch_sub(1);
    while (waiting.load() > 0) std::this_thread::yield();
    return std::chrono::steady_clock::now() + kWriting;
  };
  auto writing = [&](int n, std::chrono::steady_clock::time_point until) {
    if (n % kIterations != 0 || n == 0 || std::chrono::steady_clock::now() < until) return true;
    int fewest = fewestRounds.load();
    while (n < fewest && !fewestRounds.compare_exchange_weak(fewest, n)) {
    }
    return false;
  };
  auto writer = [&](int who) {
    const auto until = startTogether();
    for (int n = 0; writing(n, until); ++n)
      for (std::size_t k = std::size_t(who); k < params.size(); k += std::size_t(writers)) {
        const double v = valueAt(k, n);
        if (readsBack) stillHolds(k, instance->param(params[k]), n);
        control([&] { return instance->setParam(params[k], v); });
        control([&] {
          return instance->param(params[(k + 1) % params.size()]);
        });  // a reader beside the writes
        last[k] = v;
      }
  };
  std::thread ui(writer, 0), automation(writer, 1);
  std::thread audio([&] {
    const auto until = startTogether();
    std::int64_t b = 0;
    bool queueing = audioQueues;
    for (int n = 0; queueing || rendering.load(); ++n, ++b) {
      Block block = noteBlock(b, 128);
      queueing = queueing && writing(n, until);
      if (queueing)
        for (std::size_t k = 2; k < params.size(); k += 3) {
          if (readsBack) stillHolds(k, instance->param(params[k]), n);
          block.params.emplace_back(params[k], valueAt(k, n));
          last[k] = valueAt(k, n);
        }
      if (!instance->process(block)) failures.fetch_add(1);
      instance->left.clear();
      instance->right.clear();
    }
  });
  ui.join();
  automation.join();
  rendering.store(false);
  audio.join();
  for (int b = 0; b < 4; ++b)
    instance->process(noteBlock(1, 128));  // queued changes reach the audio
  std::string blob;
  std::vector<double> values;
  if (!instance->saveState(blob) || !valuesOf(ctx, blob, values))
    return CheckResult::fail("the state after the writes does not load");
  std::int32_t wrong = 0;
  std::string first;
  for (std::size_t k = 0; k < params.size(); ++k) {
    const double got = values.at(std::size_t(params[k])), direct = instance->param(params[k]);
    if (std::fabs(got - last[k]) > 5e-4 || std::fabs(direct - last[k]) > 5e-4) {
      if (!wrong++)
        first = instance->paramInfo(params[k]).name + " last written " + fixed(last[k], 4) +
                ", reads " + fixed(direct, 4) + ", saved " + fixed(got, 4);
    }
  }
  const std::string figure =
      std::to_string(params.size()) + " parameters, " + std::to_string(fewestRounds.load()) +
      "+ rounds from " + std::to_string(writers) + " threads" +
      (instance->parameterCallsSerialised() ? " (parameter calls serialised)" : "");
  if (failures.load())
    return CheckResult::fail(std::to_string(failures.load()) + " process calls failed", figure);
  std::string problems;
  if (lost.load())
    problems = std::to_string(lost.load()) + " writes lost to another thread's, first " + firstLost;
  if (wrong)
    problems += (problems.empty() ? "" : "; ") + std::to_string(wrong) +
                " parameters differ from their last write: " + first;
  if (!problems.empty()) return CheckResult::fail(problems, figure);
  return CheckResult::pass(figure);
}

CheckResult checkStateThreads(CheckContext& ctx) {
  // Two states far apart: every writable parameter at a different value.
  std::string stateA, stateB;
  std::vector<double> valuesA, valuesB;
  {
    auto source = ctx.create();
    if (!source || !source->prepare(48000.0, 128)) return CheckResult::fail("create failed");
    const std::vector<std::int32_t> params = writable(*source);
    for (int which = 0; which < 2; ++which) {
      for (std::int32_t i : params)
        source->setParam(i, onSteps(which ? 0.25 : 0.75, source->paramInfo(i).steps));
      for (int b = 0; b < 4; ++b) source->process(noteBlock(1, 128));
      if (!source->saveState(which ? stateB : stateA)) return CheckResult::fail("state not saved");
    }
    if (!valuesOf(ctx, stateA, valuesA) || !valuesOf(ctx, stateB, valuesB))
      return CheckResult::fail("the two states do not load into a fresh instance");
  }
  auto instance = ctx.create();
  if (!instance || !instance->prepare(48000.0, 128) || !instance->loadState(stateA))
    return CheckResult::fail("create failed");
  ControlLock control(true);
  constexpr int kRounds = 150;
  std::vector<std::string> saved[2];
  std::atomic<bool> rendering{true};
  std::atomic<std::int64_t> refused{0};
  auto looper = [&](int who) {
    for (int n = 0; n < kRounds; ++n) {
      std::string blob;
      if (control([&] { return instance->saveState(blob); }))
        saved[who].push_back(std::move(blob));
      else
        refused.fetch_add(1);
      if (who == 0 && !control([&] { return instance->loadState(n % 2 ? stateA : stateB); }))
        refused.fetch_add(1);
    }
  };
  std::thread audio([&] {
    for (std::int64_t b = 0; rendering.load(); ++b) {
      instance->process(noteBlock(b, 128));
      instance->left.clear();
      instance->right.clear();
    }
  });
  std::thread ui(looper, 0), worker(looper, 1);
  ui.join();
  worker.join();
  rendering.store(false);
  audio.join();
  // Each saved blob is one of the two states, never a mixture of both.
  std::int64_t checked = 0, mixed = 0;
  std::string first;
  auto near = [](const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
      if (std::fabs(a[k] - b[k]) > 5e-4) return false;
    return true;
  };
  for (auto& list : saved)
    for (std::size_t k = 0; k < list.size(); k += 5) {  // every fifth: each load makes an instance
      std::vector<double> values;
      ++checked;
      if (!valuesOf(ctx, list[k], values) || !(near(values, valuesA) || near(values, valuesB))) {
        if (!mixed++) first = "blob " + std::to_string(k) + " of " + std::to_string(list.size());
      }
    }
  const std::string figure = std::to_string(saved[0].size() + saved[1].size()) +
                             " states saved while rendering, " + std::to_string(checked) +
                             " loaded back";
  if (refused.load())
    return CheckResult::fail(std::to_string(refused.load()) + " state calls refused", figure);
  if (mixed)
    return CheckResult::fail(
        std::to_string(mixed) + " saved states are neither state (first " + first + ")", figure);
  return CheckResult::pass(figure);
}

CheckResult checkProcessThreads(CheckContext& ctx) {
  constexpr std::int64_t kBlocks = 9999;
  constexpr std::int32_t kFrames = 32;
  auto run = [&](bool threaded, std::vector<float>& out) -> std::string {
    std::unique_ptr<Instance> instance;
    std::string error;
    auto setUp = [&] {
      instance = ctx.create();
      if (!instance || !instance->prepare(48000.0, kFrames))
        error = "create failed";
      else {
        instance->left.reserve(std::size_t(kBlocks * kFrames));
      }
    };
    auto render = [&](std::int64_t from, std::int64_t to) {
      for (std::int64_t b = from; b < to && error.empty(); ++b)
        if (!instance->process(noteBlock(b, kFrames)))
          error = "process call " + std::to_string(b + 1) + " failed";
    };
    if (threaded) {
      std::thread(setUp).join();
      if (!error.empty()) return error;
      std::thread(render, 0, kBlocks / 2).join();
      std::thread(render, kBlocks / 2, kBlocks).join();
    } else {
      setUp();
      if (!error.empty()) return error;
      render(0, kBlocks);
    }
    out = instance->left;
    instance.reset();  // ended on the thread that runs the check, as a host may
    return error;
  };
  std::vector<float> single, threaded;
  std::string error = run(false, single);
  if (error.empty()) error = run(true, threaded);
  if (!error.empty()) return CheckResult::fail(error);
  double worst = 0.0;
  std::size_t at = 0;
  for (std::size_t k = 0; k < single.size() && k < threaded.size(); ++k)
    if (std::fabs(double(single[k]) - threaded[k]) > worst) {
      worst = std::fabs(double(single[k]) - threaded[k]);
      at = k;
    }
  const std::string figure = std::to_string(kBlocks) +
                             " blocks over three threads, largest difference " + fixed(worst, 7) +
                             ", peak " + fixed(peak(single), 3);
  if (single.size() != threaded.size())
    return CheckResult::fail("the outputs differ in length", figure);
  if (peak(single) < 1e-3) return CheckResult::fail("the single-thread run is silent", figure);
  if (worst > 1e-6)
    return CheckResult::fail(
        "the output differs from the single-thread run at frame " + std::to_string(at), figure);
  return CheckResult::pass(figure);
}

// MIDI programs for the length of a check: Trommelux recalls the presets of the "MIDI Programs"
// folder of its data folder on a program change.
class MidiProgramsForCheck {
 public:
  MidiProgramsForCheck() {
    for (int k = 0; k < 2; ++k)
      mData.put(std::filesystem::path("Presets") / "Trommelux" / "MIDI Programs" /
                    ("P" + std::to_string(k) + ".qvp"),
                "#AM=Trommelux\n#cm=ENV1\nAtk=" + std::to_string(10 + 40 * k) + "\n", "Presets");
  }

 private:
  ProductData mData;
};

CheckResult checkHostCallbackThreads(CheckContext& ctx) {
  MidiProgramsForCheck programs;
  auto instance = ctx.create();
  if (!instance || !instance->prepare(48000.0, 128)) return CheckResult::fail("create failed");
  const std::vector<std::int32_t> params = writable(*instance);
  std::string saved;
  const bool haveState = instance->saveState(saved);
  // AAX hosts make parameter changes on their main thread: there the blocks carry none.
  const bool audioQueues = std::string(ctx.format.name()) != "aax" && !params.empty();
  HostCalls::reset();
  constexpr int kBlocks = 1500;
  std::atomic<bool> rendering{true};
  std::thread audio([&] {
    HostCalls::setAudioThread(true);
    Transport t;
    for (int b = 0; b < kBlocks; ++b) {
      Block block = noteBlock(b, 128);
      block.transport = &t;
      // Controllers, which the product may map to parameters and report, program changes, which
      // rename its program, and host automation.
      block.notes.push_back({64, 0xb0, std::uint8_t(1 + b % 8), std::uint8_t(b % 128)});
      if (b % 100 == 50) block.notes.push_back({96, 0xc0, std::uint8_t(b / 100 % 2), 0});
      if (audioQueues && b % 4 == 0)
        block.params.emplace_back(params[std::size_t(b) % params.size()], (b % 100) / 99.0);
      instance->process(block);
      instance->left.clear();
      instance->right.clear();
      t.ppq += 128.0 / 24000.0;
      t.samplePos += 128;
    }
    HostCalls::setAudioThread(false);
    rendering.store(false);
  });
  // The host's user-interface thread: its own controls, reads and a state load now and then.
  std::int64_t actions = 0;
  for (int n = 0; rendering.load(); ++n, ++actions) {
    if (!params.empty()) {
      instance->setParam(params[std::size_t(n * 7) % params.size()], (n % 10) / 9.0);
      instance->param(params[std::size_t(n) % params.size()]);
    }
    if (haveState && n % 50 == 49) instance->loadState(saved);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  audio.join();
  const HostCalls::Totals t = HostCalls::totals();
  // A restart answers a change; more restarts than the host made changes is a loop.
  const std::string figure = std::to_string(t.calls) + " calls into the host (" +
                             std::to_string(t.fromAudio) + " from the audio thread), " +
                             std::to_string(t.restarts) + " restarts for " +
                             std::to_string(actions) + " host actions";
  if (t.uiOnlyFromAudio)
    return CheckResult::fail(std::to_string(t.uiOnlyFromAudio) +
                                 " user-interface calls from the audio thread, first " +
                                 t.firstFault,
                             figure);
  if (t.reentered)
    return CheckResult::fail(
        std::to_string(t.reentered) + " re-entered calls, first " + t.firstFault, figure);
  if (t.restarts > actions + 10) return CheckResult::fail("restart loop", figure);
  return CheckResult::pass(figure);
}

}  // namespace trx_check
