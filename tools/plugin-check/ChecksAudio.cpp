// Checks that render: lifecycles, rates, block sizes, the oracle, denormals, NaN, notes and
// transport.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <numeric>
#include <thread>

#include "AllocationDetector.h"
#include "Checks.h"
#include "SanitizerBuild.h"

#if TRX_CHECK_ASAN
// Declared by hand, so no sanitizer header is needed. The sanitizer's runtime supplies the
// function, hence the guard: a build without it would not link.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace trx_check {

namespace {

// A linear peak: 0.001 of full scale is -60 dB, as 20 * log10(0.001) = -60. The checks here call a
// render silent when its peak is below this.
constexpr double kAudible = 1e-3;

// Counts whatever readdir yields, so "." and ".." are included, and for /proc/self/fd also the
// descriptor opendir holds while counting. The surplus is the same each time, so only differences
// between two counts mean anything. A folder that cannot be opened counts as 0.
std::int32_t entriesIn(const char* folder) {
  std::int32_t n = 0;
  if (DIR* d = ::opendir(folder)) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

}  // namespace

// Live heap bytes under the address sanitizer (which keeps freed memory in quarantine, so the
// resident size says little), else the resident size.
std::int64_t memoryInUse() {
#if TRX_CHECK_ASAN
  return std::int64_t(__sanitizer_get_current_allocated_bytes());
#else
  // The first two fields of statm are the total and the resident size, both in pages, so the
  // resident one is multiplied by the page size. If the file cannot be read, the result is 0.
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
#endif
}

namespace {

// The member initialisers take the measurements, so declaring a Baseline is itself the act of
// measuring. Where the declaration stands decides what is counted: moving it past a create or a
// destroy changes the result.
struct Baseline {
  std::int32_t threads = entriesIn("/proc/self/task");
  std::int32_t fds = entriesIn("/proc/self/fd");
  std::int64_t memory = memoryInUse();
};

// Leaves the other fields of the block at their defaults; callers that need parameters, input or
// transport set them afterwards. With no notes given it is a block that only lets time pass.
Block notesBlock(std::int32_t frames, std::vector<NoteEvent> notes = {}) {
  Block b;
  b.frames = frames;
  b.notes = std::move(notes);
  return b;
}

// A parameter whose texts tell 0.375 from its default: the first continuous one, else the one
// with the most steps; never the bypass.
std::int32_t continuousParam(Instance& instance) {
  std::int32_t best = -1, bestSteps = -1;
  for (std::int32_t i = 0; i < instance.paramCount(); ++i) {
    const ParamInfo p = instance.paramInfo(i);
    if (p.bypass || p.readOnly || !p.automatable) continue;
    // A parameter whose text at 0.375 reads like its current text is useless here: roundTrip
    // compares texts, so a lost change would look like a kept one.
    if (instance.valueText(i, 0.375) == instance.valueText(i, instance.param(i))) continue;
    // Zero steps means continuous. Ranking it as the largest integer lets it beat a stepped
    // parameter found earlier, and the loop can then stop at once.
    const std::int32_t steps = p.steps == 0 ? std::numeric_limits<std::int32_t>::max() : p.steps;
    if (steps > bestSteps) best = i, bestSteps = steps;
    if (p.steps == 0) break;
  }
  // Index 0 stands in when no parameter qualified, so callers get an index in any case and do not
  // test for -1.
  return best < 0 ? 0 : best;
}

// Renders of different lengths count as infinitely different, so they fail whatever tolerance the
// caller applies. Callers must therefore clear earlier audio from both sides before comparing.
double maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return std::numeric_limits<double>::infinity();
  double d = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) d = std::max(d, double(std::fabs(a[k] - b[k])));
  return d;
}

// Takes a copy because nth_element reorders it. With an even count the upper of the two middle
// values is returned, not their mean: {1, 2, 3, 4} gives 3. An empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

// Measures the process before and after 208 instances: 100 created and destroyed untouched, 100
// that also render a block, and 8 alive together. Threads and descriptors may not grow by even
// one; memory may grow by less than 1 MiB in total, since allocators and caches keep a little.
CheckResult checkCreateDestroy(CheckContext& ctx) {
  // The instance is destroyed when the lambda returns, so one call is one complete create and
  // destroy.
  auto cycle = [&](bool render) {
    auto instance = ctx.create();
    if (!instance) return false;
    if (render) {
      instance->prepare(48000.0, 256);
      instance->process(notesBlock(256, {{0, 0x90, 60, 100}}));
    }
    return true;
  };
  for (int k = 0; k < 3; ++k) cycle(true);  // first-use caches settle
  // Has to come after the three warm-up cycles, or one-time allocations would count as growth.
  const Baseline before;
  for (int k = 0; k < 100; ++k)
    if (!cycle(false)) return CheckResult::fail("create failed at cycle " + std::to_string(k));
  for (int k = 0; k < 100; ++k)
    if (!cycle(true))
      return CheckResult::fail("create failed at rendering cycle " + std::to_string(k));
  std::vector<std::unique_ptr<Instance>> live;
  for (int k = 0; k < 8; ++k) {
    live.push_back(ctx.create());
    live.back()->prepare(48000.0, 256);
    live.back()->process(notesBlock(256, {{0, 0x90, std::uint8_t(50 + k), 100}}));
  }
  // Instances that share something may depend on being destroyed in a certain order, such as
  // newest first. The shuffle draws from the check's generator, so the same seed and the same
  // earlier draws give the same order.
  std::shuffle(live.begin(), live.end(), ctx.rng);
  live.clear();
  // Measured only once the 8 instances are gone; taken earlier, their own threads and memory would
  // count as left behind.
  const Baseline after;
  const double growthKiB = double(after.memory - before.memory) / 1024.0;
  const std::string figure = "memory growth " + fixed(growthKiB, 1) + " KiB, threads " +
                             std::to_string(before.threads) + "->" + std::to_string(after.threads) +
                             ", fds " + std::to_string(before.fds) + "->" +
                             std::to_string(after.fds);
  if (after.threads > before.threads) return CheckResult::fail("threads left behind", figure);
  if (after.fds > before.fds) return CheckResult::fail("file descriptors left open", figure);
  if (growthKiB >= 1024.0) return CheckResult::fail("memory grew by 1 MiB or more", figure);
  return CheckResult::pass(figure);
}

// Repeats two kinds of cycle on one instance, stop and prepare, then reinitialize and prepare, and
// judges the growth per cycle once memory has settled. Total growth since the start appears in the
// figure but does not decide the verdict; a larger thread count does.
CheckResult checkSuspendResume(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  instance->prepare(48000.0, 256);
  renderNote(*instance, 57, 0.1, 48000.0, 256);
  // The heap as its watch counts it where there is one: a block the plug-in takes and never
  // touches adds no resident page. The host's own copies of the audio are not the plug-in's.
  const std::int64_t heap = AllocationDetector::heapInUse();
  // A negative heap figure means there is no heap watch. Baseline's own memory reading is then
  // used, and the figure says which of the two was counted.
  const char* counted = heap >= 0 ? "heap" : "resident";
  auto dropAudio = [&] {
    instance->left = {};
    instance->right = {};
  };
  auto measure = [&] {
    dropAudio();
    Baseline now;
    if (heap >= 0) now.memory = AllocationDetector::heapInUse();
    return now;
  };
  // Memory may settle in the first cycle of each kind; after that a cycle must not add any.
  const Baseline before = measure();
  // This first reading is only a placeholder. Both loops overwrite it with one taken after their
  // early cycles.
  Baseline settled;
  for (int k = 0; k < 3; ++k) {
    if (!instance->stop() || !instance->prepare(48000.0, 256))
      return CheckResult::fail("suspend/resume " + std::to_string(k + 1) + " refused");
    renderNote(*instance, 57, 0.1, 48000.0, 256);
    dropAudio();
    // Taken after the first of three cycles, so two cycles lie between this reading and the next.
    // That is where the divisor 2.0 below comes from; changing the number of cycles means changing
    // the divisor.
    if (k == 0) settled = measure();
  }
  // Bytes to KiB per cycle: growth of 81920 bytes over the two late cycles is 40 KiB per cycle,
  // above the limit of 16.
  const double perResumeKiB = double(measure().memory - settled.memory) / 2.0 / 1024.0;
  for (int k = 0; k < 4; ++k) {
    if (!instance->reinitialize() || !instance->prepare(48000.0, 256))
      return CheckResult::fail("re-initialisation " + std::to_string(k + 1) + " refused");
    dropAudio();
    renderNote(*instance, 57, 0.3, 48000.0, 256);
    // Looks at this cycle's audio alone, because the earlier samples were dropped just before the
    // render. A plug-in that came back silent cannot pass on sound from a previous cycle.
    if (peak(instance->left) < kAudible)
      return CheckResult::fail("silent after re-initialisation " + std::to_string(k + 1));
    dropAudio();
    // Here the reading follows the second of four cycles, which again leaves two late cycles and
    // the same divisor.
    if (k == 1) settled = measure();
  }
  const Baseline after = measure();
  const double perCycleKiB = double(after.memory - settled.memory) / 2.0 / 1024.0;
  const std::string figure = std::string(counted) + " memory growth " +
                             fixed(double(after.memory - before.memory) / 1024.0, 1) + " KiB, " +
                             fixed(perResumeKiB, 1) + " KiB per late suspend/resume, " +
                             fixed(perCycleKiB, 1) + " KiB per late re-initialisation, threads " +
                             std::to_string(before.threads) + "->" + std::to_string(after.threads);
  if (after.threads > before.threads) return CheckResult::fail("threads grew", figure);
  // The 16 KiB allowance absorbs allocator noise and page rounding, while a buffer leaked in each
  // cycle, such as a delay line, exceeds it.
  if (perResumeKiB > 16.0)
    return CheckResult::fail("every suspend and resume keeps more memory", figure);
  if (perCycleKiB > 16.0)
    return CheckResult::fail("every re-initialisation keeps more memory", figure);
  return CheckResult::pass(figure);
}

// The plain sequence a host goes through, where a refusal at any step is a failure. The peak is
// read after stop, from the samples the instance object still holds.
CheckResult checkLifecycle(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  if (!instance->prepare(48000.0, 512)) return CheckResult::fail("prepare refused");
  if (!renderNote(*instance, 57, 0.5, 48000.0, 512)) return CheckResult::fail("process refused");
  if (!instance->stop()) return CheckResult::fail("stop refused");
  const double p = peak(instance->left);
  if (p < kAudible) return CheckResult::fail("the reference note is silent", "peak " + fixed(p, 4));
  return CheckResult::pass("peak " + fixed(p, 3));
}

// The answers to the out-of-order calls are ignored on purpose: a plug-in may refuse them. What
// counts is that it survives them and that the ordinary prepare and render afterwards are accepted
// and audible.
CheckResult checkAwkwardOrders(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  // Parameters and state before any rate was set.
  const std::int32_t index = continuousParam(*instance);
  instance->setParam(index, 0.3);
  std::string blob;
  instance->saveState(blob);
  instance->loadState(blob);
  // A block before prepare, a stop that never started, prepare twice in a row, stop twice.
  instance->process(notesBlock(128, {{0, 0x90, 60, 100}}));
  instance->stop();
  instance->prepare(44100.0, 256);
  // A second prepare with another rate and block size and no stop between them, so the plug-in has
  // to replace settings it has just made.
  instance->prepare(48000.0, 512);
  instance->stop();
  instance->stop();
  // Then a valid cycle renders.
  instance->left.clear();
  if (!instance->prepare(48000.0, 512))
    return CheckResult::fail("prepare refused after the odd calls");
  renderNote(*instance, 57, 0.5, 48000.0, 512);
  const double p = peak(instance->left);
  if (p < kAudible)
    return CheckResult::fail("the next valid cycle is silent", "peak " + fixed(p, 4));
  return CheckResult::pass("peak " + fixed(p, 3));
}

// Compares a used instance with a fresh one playing the same note. The used one first plays two
// loud keys for 21 blocks and is stopped without releasing them, so voices, tails or held keys
// that outlive stop and prepare show up as a difference.
CheckResult checkResetSemantics(CheckContext& ctx) {
  auto fresh = ctx.create();
  auto used = ctx.create();
  if (!fresh || !used) return CheckResult::fail("create failed");
  fresh->prepare(48000.0, 256);
  used->prepare(48000.0, 256);
  used->process(notesBlock(256, {{0, 0x90, 48, 120}, {0, 0x90, 55, 120}}));
  for (int k = 0; k < 20; ++k) used->process(notesBlock(256));
  used->stop();  // the keys are still down
  used->prepare(48000.0, 256);
  // Removes the 21 blocks of earlier audio. Without this the two buffers would differ in length
  // and maxDifference would answer infinity.
  used->left.clear();
  renderNote(*fresh, 60, 0.25, 48000.0, 256);
  renderNote(*used, 60, 0.25, 48000.0, 256);
  const double d = maxDifference(fresh->left, used->left);
  const std::string figure = "largest difference " + fixed(d, 7);
  // Written as a negated comparison so that anything not provably within the tolerance fails,
  // infinity included.
  if (!(d <= 1e-6)) return CheckResult::fail("leftover sound after stop and prepare", figure);
  return CheckResult::pass(figure);
}

// The eight common rates must be accepted and must sound. The six odd ones may be refused and are
// only counted, but a note is rendered after a refusal too, to see that the plug-in survives it. A
// fresh instance per rate keeps one rate from affecting the next.
CheckResult checkRateSweep(CheckContext& ctx) {
  std::string quiet;
  for (double rate : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0}) {
    auto instance = ctx.create();
    if (!instance || !instance->prepare(rate, 512))
      return CheckResult::fail("refused the standard rate " + fixed(rate, 0));
    renderNote(*instance, 57, 0.2, rate, 512);
    // Collects the silent rates instead of stopping at the first, so the failure names them
    // together.
    if (peak(instance->left) < kAudible) quiet += " " + fixed(rate, 0);
  }
  if (!quiet.empty()) return CheckResult::fail("silent at" + quiet);
  std::int32_t accepted = 0;
  for (double rate : {8000.0, 384000.0, 768000.0, 1234.5678, 12345.678, 123456.78}) {
    auto instance = ctx.create();
    if (!instance) return CheckResult::fail("create failed");
    if (instance->prepare(rate, 512)) ++accepted;
    // The rate passed here has a floor of 8000, so that very low rates still give a useful length:
    // 0.05 s is 400 frames at 8000 but only about 62 at 1234.5678.
    renderNote(*instance, 57, 0.05, std::max(rate, 8000.0), 512);
  }
  return CheckResult::pass("8 standard rates sound; " + std::to_string(accepted) +
                           " of 6 odd rates accepted");
}

CheckResult checkBlockSizes(CheckContext& ctx) {
  for (std::int32_t size :
       {1, 2, 3, 10, 17, 31, 64, 127, 128, 480, 512, 1000, 1024, 1536, 2027, 4096, 8192, 16384}) {
    auto instance = ctx.create();
    if (!instance || !instance->prepare(48000.0, size))
      return CheckResult::fail("refused block size " + std::to_string(size));
    // At least 4096 frames and at least two blocks: size 1 gives 4096 blocks, size 16384 gives
    // two. The second block matters because state carried over from one block to the next is first
    // used there.
    const std::int32_t frames = std::max(4096, 2 * size);
    for (std::int32_t done = 0; done < frames; done += size) {
      Block b = notesBlock(size);
      // One note on the first frame and one on the last, the two offsets where an off-by-one
      // shows. With blocks of one frame both fall on frame 0.
      if (done == 0) b.notes = {{0, 0x90, 60, 100}, {size - 1, 0x90, 67, 90}};
      instance->process(b);
    }
    if (peak(instance->left) < kAudible)
      return CheckResult::fail("silent with blocks of " + std::to_string(size));
  }
  return CheckResult::pass("18 sizes, " + std::to_string(ctx.oracle.blocks) + " blocks");
}

// The largest difference in level, in dB, between two renders over windows of 512 frames where
// the reference is audible (above -60 dBFS).
double windowLevelDifference(const std::vector<float>& reference, const std::vector<float>& other) {
  // Windows do not overlap, and a tail shorter than 512 frames is left out, as is whatever the
  // longer render has beyond the shorter one.
  constexpr std::size_t kWindow = 512;
  double worst = 0.0;
  const std::size_t n = std::min(reference.size(), other.size());
  for (std::size_t at = 0; at + kWindow <= n; at += kWindow) {
    double r = 0.0, o = 0.0;
    for (std::size_t k = at; k < at + kWindow; ++k) {
      r += double(reference[k]) * reference[k];
      o += double(other[k]) * other[k];
    }
    r = std::sqrt(r / kWindow);
    o = std::sqrt(o / kWindow);
    // A near-silent reference would turn tiny differences into large ratios. The reference alone
    // decides which windows are compared.
    if (r < 1e-3) continue;
    // The floor of 1e-12 keeps the logarithm finite when the other render is silent. A window with
    // 0.1 in the reference and 0.05 in the other gives about 6.02 dB; against silence it gives 220
    // dB.
    worst = std::max(worst, std::fabs(20.0 * std::log10(std::max(o, 1e-12) / r)));
  }
  return worst;
}

CheckResult checkVariableBlocks(CheckContext& ctx) {
  // The same notes rendered in one way and another; events land on their frames. The engine
  // works out its control values once per chunk of up to 64 frames and goes 16 frames late for
  // good after a block that is not a multiple of 16, so only splits on its 64-frame grid can
  // give the same samples; other splits must give the same music (the same levels where the
  // notes are, window by window).
  // Another plug-in may work out its control values once per block of whatever length (its
  // modulation then moves a little with the split): its levels are held to 1 dB.
  constexpr std::int32_t kGrid = 64;
  const double levelTolerance = ctx.product() ? 0.5 : 1.0;  // dB
  // Must stay a multiple of 1024, 64 and 32, because the uniform splits are built by dividing it,
  // and must reach past the last event at frame 5000. Here that makes 8, 128 and 256 blocks.
  const std::int32_t total = 8192;
  // The frame in each pair is the position in the whole render. The offset inside the event is a
  // placeholder that render replaces for the block the event falls in.
  const std::vector<std::pair<std::int32_t, NoteEvent>> events = {
      {0, {0, 0x90, 57, 100}}, {1500, {0, 0x90, 64, 90}}, {5000, {0, 0x80, 57, 0}}};
  // Uses a fresh instance for each split, so nothing carries over from one render to the next. The
  // sizes must add up to the total, or the result's length differs from the reference's.
  auto render = [&](const std::vector<std::int32_t>& sizes) {
    auto instance = ctx.create();
    instance->prepare(48000.0, 1024);
    std::int32_t at = 0;
    for (std::int32_t size : sizes) {
      Block b = notesBlock(size);
      for (auto& [frame, e] : events)
        if (frame >= at && frame < at + size) {
          NoteEvent n = e;
          // Turns the absolute frame into one relative to the block: with 1024-frame blocks, frame
          // 1500 becomes offset 476 of the second. The range test is half-open, so an event on a
          // block boundary goes to the later block at offset 0 and is sent exactly once.
          n.offset = frame - at;
          b.notes.push_back(n);
        }
      instance->process(b);
      at += size;
    }
    return instance->left;
  };
  // Blocks up to 1024 frames that end at each of the cuts, then cover the rest.
  auto cutAt = [&](std::vector<std::int32_t> cuts) {
    std::vector<std::int32_t> sizes;
    // Adding the total as the last cut makes the blocks cover the remainder. The cuts have to be
    // ascending: 1500 and 5000 give 1024, 476, three of 1024, 428, three of 1024, and 120.
    cuts.push_back(total);
    std::int32_t at = 0;
    for (std::int32_t cut : cuts)
      while (at < cut) {
        const std::int32_t n = std::min(1024, cut - at);
        sizes.push_back(n);
        at += n;
      }
    return sizes;
  };
  auto randomSizes = [&](std::int32_t unit) {
    std::vector<std::int32_t> sizes;
    // Draws a count of units, so with 64 the sizes run from 64 to 1024 in steps of 64, and with 1
    // they are any length from 1 to 1024. The last block is trimmed to what is left, which stays a
    // multiple of the unit because the total is one.
    std::uniform_int_distribution<std::int32_t> size(1, 1024 / unit);
    for (std::int32_t left = total; left > 0;) {
      const std::int32_t n = std::min(left, size(ctx.rng) * unit);
      sizes.push_back(n);
      left -= n;
    }
    return sizes;
  };
  std::vector<std::int32_t> eventFrames, eventGrid;
  for (auto& [frame, e] : events)
    if (frame > 0) {
      eventFrames.push_back(frame);
      // Rounds down to the grid: 1500 becomes 1472 and 5000 becomes 4992. The block then starts
      // just before the event, which lands at offset 28 or 8 within it.
      eventGrid.push_back(frame / kGrid * kGrid);
    }

  const std::vector<float> reference = render(std::vector<std::int32_t>(total / 1024, 1024));
  if (peak(reference) < kAudible) return CheckResult::fail("the reference is silent");
  // Two renders of one kind tell whether instances sound alike at all (a source of randomness
  // shared by the whole process makes every instance a little different).
  const double floor =
      maxDifference(reference, render(std::vector<std::int32_t>(total / 1024, 1024)));
  // The grid is this product's engine's: another plug-in's splits are judged by their levels.
  const bool repeatable = floor <= 1e-6 && ctx.product();

  std::string figure = !ctx.product() ? std::string("the 64-frame grid is Trommelux's;")
                       : repeatable   ? "grid splits:"
                                      : "instances differ by " + fixed(floor, 4) + ";";
  double worstGrid = 0.0, worstLevel = 0.0;
  for (auto& [name, sizes] : std::vector<std::pair<const char*, std::vector<std::int32_t>>>{
           {"random multiples of 64", randomSizes(kGrid)},
           {"64-frame blocks", std::vector<std::int32_t>(total / kGrid, kGrid)},
           {"splits on the grid at events", cutAt(eventGrid)}}) {
    const std::vector<float> other = render(sizes);
    worstLevel = std::max(worstLevel, windowLevelDifference(reference, other));
    // If two identical renders already differ, or the plug-in is another product, comparing
    // samples proves nothing. worstGrid then stays 0 and the sample test below cannot fail; the
    // levels measured above still count.
    if (!repeatable) continue;
    const double d = maxDifference(reference, other);
    worstGrid = std::max(worstGrid, d);
    figure += std::string(" ") + name + " " + fixed(d, 7) + ";";
  }
  // Named only when one of the splits off the grid exceeds the worst level so far. The grid splits
  // have already raised that level, so "none" can appear beside a difference above zero.
  const char* worstSplit = "none";
  for (auto& [name, sizes] : std::vector<std::pair<const char*, std::vector<std::int32_t>>>{
           {"random sizes", randomSizes(1)},
           {"32-frame blocks", std::vector<std::int32_t>(total / 32, 32)},
           {"splits at events", cutAt(eventFrames)}}) {
    const double level = windowLevelDifference(reference, render(sizes));
    if (level > worstLevel) worstLevel = level, worstSplit = name;
  }
  figure +=
      " other splits: level within " + fixed(worstLevel, 2) + " dB (worst: " + worstSplit + ")";
  // Tested before the levels, since a change in the samples on the grid is the stricter finding
  // and deserves its own message.
  if (!(worstGrid <= 1e-6))
    return CheckResult::fail("splits on the engine's grid change the audio", figure);
  if (!(worstLevel <= levelTolerance))
    return CheckResult::fail("splits change the level of the notes", figure);
  return CheckResult::pass(figure);
}

namespace {

// Whether the instance's parameter at 0.375 survives a save and a load into a fresh instance, as
// its text says; the texts wanted and got.
bool roundTrip(CheckContext& ctx, Instance& instance, std::int32_t index, std::string& want,
               std::string& got) {
  // Both texts are read from the second instance, so the comparison covers only what the state
  // carried across. Comparing texts rather than values lets a stepped parameter pass although it
  // stored the nearest step instead of 0.375. If no second instance can be made the answer is
  // false and both strings stay as the caller left them.
  std::string blob;
  instance.saveState(blob);
  auto other = ctx.create();
  if (!other) return false;
  other->loadState(blob);
  want = other->valueText(index, 0.375);
  got = other->valueText(index, other->param(index));
  return got == want;
}

}  // namespace

// Sends one parameter change in a block of no frames, once with buffers and once without, and
// looks for it in the saved state. A failure is followed by a control experiment with an ordinary
// block, which tells a lost change from a state that does not keep the parameter at all.
CheckResult checkZeroLength(CheckContext& ctx) {
  std::int32_t index = 0;
  for (bool noBuffers : {false, true}) {
    auto instance = ctx.create();
    if (!instance) return CheckResult::fail("create failed");
    // The parameter has to read differently at 0.375 than at its default; otherwise a dropped
    // change would go unnoticed.
    index = continuousParam(*instance);
    instance->prepare(48000.0, 256);
    Block b = notesBlock(0);
    b.noBuffers = noBuffers;
    b.params = {{index, 0.375}};
    if (!instance->process(b)) return CheckResult::fail("a zero-length block was refused");
    Block plain = notesBlock(0);
    plain.noBuffers = noBuffers;
    instance->process(plain);
    // The queued value reached the processor: its saved state carries it.
    std::string want, got;
    // Success moves on to the next variant, so everything below in the loop runs only after a
    // loss.
    if (roundTrip(ctx, *instance, index, want, got)) continue;
    // The same value set in an ordinary block: when the state loses that too, the fault is the
    // state's round trip, which hides whatever the zero-length block did.
    auto ordinary = ctx.create();
    if (!ordinary) return CheckResult::fail("create failed");
    ordinary->prepare(48000.0, 256);
    Block normal = notesBlock(256);
    normal.params = {{index, 0.375}};
    ordinary->process(normal);
    std::string wantOrdinary, gotOrdinary;
    if (!roundTrip(ctx, *ordinary, index, wantOrdinary, gotOrdinary))
      return CheckResult::fail(
          "the state's round trip loses " + instance->paramInfo(index).name + " (\"" +
          wantOrdinary + "\" set in an ordinary block comes back as \"" + gotOrdinary +
          "\"), so a change in a zero-length block cannot be seen through the state");
    return CheckResult::fail(std::string("a change in a zero-length block ") +
                             (noBuffers ? "without buffers " : "") + "was lost (" +
                             instance->paramInfo(index).name + " is \"" + got + "\", not \"" +
                             want + "\")");
  }
  return CheckResult::pass("changes applied with and without buffers");
}

// The return values of the oversized calls are ignored, since a plug-in may refuse such blocks.
// The function itself fails only when no instance can be made; damage or bad output has to be
// caught by the heap watch and by the oracle that sees the blocks.
CheckResult checkOversizedBlock(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  // One frame past the maximum first: a plug-in that renders it into a buffer of the prepared
  // size writes just past a heap block, which the heap watch finds when the block is released (a
  // plug-in prepared again releases its buffers), before twice the maximum damages the heap more.
  instance->prepare(48000.0, 256);
  instance->process(notesBlock(257, {{0, 0x90, 60, 100}}));
  instance->prepare(48000.0, 256);
  instance->process(notesBlock(512));
  // A maximum of zero frames makes any later block oversized, including for a plug-in that sizes
  // its buffers from this number.
  instance->prepare(48000.0, 0);
  instance->process(notesBlock(256));
  return CheckResult::pass(std::to_string(ctx.oracle.blocks) + " blocks past the prepared size");
}

CheckResult checkOracle(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  instance->prepare(48000.0, 256);
  std::uniform_int_distribution<std::int32_t> key(24, 96), offset(0, 255), chance(0, 9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::uint8_t> down;
  // 375 blocks of 256 frames are 96000 frames, two seconds at 48 kHz. A block has a 3 in 10 chance
  // of a note on and, while keys are down, a 2 in 10 chance of releasing the one held longest.
  for (int b = 0; b < 375; ++b) {
    Block block = notesBlock(256);
    if (chance(ctx.rng) < 3) {
      const auto k = std::uint8_t(key(ctx.rng));
      block.notes.push_back({offset(ctx.rng), 0x90, k, 100});
      down.push_back(k);
    }
    if (!down.empty() && chance(ctx.rng) < 2) {
      block.notes.push_back({offset(ctx.rng), 0x80, down.front(), 0});
      down.erase(down.begin());
    }
    // The offsets are drawn independently, whereas the block's events are to be handed over in
    // time order.
    std::sort(block.notes.begin(), block.notes.end(),
              [](const NoteEvent& a, const NoteEvent& c) { return a.offset < c.offset; });
    instance->process(block);
  }
  return CheckResult::pass(std::to_string(ctx.oracle.blocks) + " blocks judged");
}

CheckResult checkDenormals(CheckContext& ctx) {
  // Time per block once a loud note decayed into silence, and with denormal input and parameters
  // at zero moved to a denormal size, against a fresh instance's silence.
  enum class Run { Quiet, Decay, DenormalInput };
  auto timed = [&](Run run) {
    const bool note = run == Run::Decay;
    auto instance = ctx.create();
    instance->prepare(48000.0, 256);
    std::vector<std::pair<std::int32_t, double>> tiny;
    // Only parameters sitting at exactly 0 are moved. The value is about 1.4e-42, an ordinary
    // number as a double but below the smallest normal float, so it becomes denormal once the
    // plug-in stores it as a float.
    if (run == Run::DenormalInput)
      for (std::int32_t i = 0; i < instance->paramCount(); ++i)
        if (instance->param(i) == 0.0 && !instance->paramInfo(i).bypass)
          tiny.emplace_back(i, double(std::numeric_limits<float>::denorm_min()) * 1000.0);
    std::vector<double> times;
    // 21 seconds come to 3937 blocks. The keys are released at block 187, about one second in, and
    // timing starts at block 2062, so the tail has some ten seconds to sink into the denormal
    // range before it is measured.
    const std::int32_t blocks = 48000 * 21 / 256;
    for (std::int32_t b = 0; b < blocks; ++b) {
      Block block = notesBlock(256);
      if (run == Run::DenormalInput) {
        block.inputFill = std::numeric_limits<float>::denorm_min() * 7.f;
        if (b == 0) block.params = tiny;
      }
      if (note && b == 0) block.notes = {{0, 0x90, 48, 127}, {0, 0x90, 55, 127}};
      if (note && b == 48000 / 256) block.notes = {{0, 0x80, 48, 0}, {0, 0x80, 55, 0}};
      const auto start = std::chrono::steady_clock::now();
      instance->process(block);
      const double t =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (b >= blocks - 48000 * 10 / 256) times.push_back(t);  // the last 10 s
      // Done outside the timed section. Without it 21 seconds of audio would pile up, and the
      // growth of the host's own buffers would be timed as the plug-in's work.
      instance->left.clear();
      instance->right.clear();
    }
    // The median ignores the few blocks during which the system ran something else, which would
    // dominate a mean.
    return median(times);
  };
  const double quiet = timed(Run::Quiet);
  const double decayed = timed(Run::Decay), denormalInput = timed(Run::DenormalInput);
  // The worse of the two cases against plain silence. With 10 microseconds for silence, 25 gives
  // 2.5 and fails, while 15 gives 1.5 and passes with a warning. A quiet time of 0 gives a ratio
  // of 0 instead of a division by zero.
  const double ratio = quiet > 0.0 ? std::max(decayed, denormalInput) / quiet : 0.0;
  const std::string figure = "denormal time ratio " + fixed(ratio, 2) + " (after a decay " +
                             fixed(quiet > 0.0 ? decayed / quiet : 0.0, 2) +
                             ", denormal input and parameters " +
                             fixed(quiet > 0.0 ? denormalInput / quiet : 0.0, 2) + ")";
  // On a loaded machine the ratio is only reported; the oracle still judges every sample.
  if (!ctx.timed) return CheckResult::pass(figure + " (not judged)");
  if (ratio > 2.0) return CheckResult::fail("blocks after a decay cost much more", figure);
  return CheckResult::pass(figure + (ratio > 1.2 ? " (above 1.2: warning)" : ""));
}

// Feeds one block of NaN and one of infinity through the input and the parameters while a note
// sounds, then checks that clean blocks bring the output back to finite values and that a new note
// is audible. Filters and delays with feedback are where a single NaN tends to stay for good.
CheckResult checkNanLatch(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  instance->prepare(48000.0, 256);
  instance->process(notesBlock(256, {{0, 0x90, 57, 100}}));
  for (int b = 0; b < 10; ++b) instance->process(notesBlock(256));
  // Read before the poison, because afterwards the parameters may hold NaN or infinity and the old
  // values could not be recovered.
  std::vector<double> saved;
  for (std::int32_t i = 0; i < instance->paramCount(); ++i) saved.push_back(instance->param(i));
  // Non-finite output is expected from here until the recovery has been measured, so the oracle is
  // told to tolerate it. It has to be switched back before any return below.
  ctx.oracle.allowNonFinite = true;
  Block poison = notesBlock(256);
  poison.inputFill = std::numeric_limits<float>::quiet_NaN();
  for (std::int32_t i = 0; i < instance->paramCount(); ++i)
    if (!instance->paramInfo(i).bypass)
      poison.params.emplace_back(i, std::numeric_limits<double>::quiet_NaN());
  instance->process(poison);
  Block inf = notesBlock(256);
  inf.inputFill = std::numeric_limits<float>::infinity();
  // Even indices get plus infinity and odd ones minus infinity, so clamping at both ends of the
  // range is exercised.
  for (std::int32_t i = 0; i < instance->paramCount(); ++i)
    if (!instance->paramInfo(i).bypass)
      inf.params.emplace_back(i, (i % 2 ? -1.0 : 1.0) * std::numeric_limits<double>::infinity());
  instance->process(inf);
  ctx.oracle.nonFiniteBlocks = 0;
  for (std::int32_t i = 0; i < std::int32_t(saved.size()); ++i)
    if (!instance->paramInfo(i).bypass) instance->setParam(i, saved[std::size_t(i)]);
  // Ends up as the first block of the last unbroken finite run, not the first finite block. If
  // blocks 0 to 2 and 4 are bad and the rest good, 3 is recorded, discarded at 4, and the answer
  // is 5. It is -1 if the hundredth block is still bad.
  std::int32_t untilFinite = -1;
  for (int b = 0; b < 100; ++b) {
    instance->process(notesBlock(256));
    if (untilFinite < 0 && ctx.oracle.lastBlockFinite) untilFinite = b;
    if (!ctx.oracle.lastBlockFinite) untilFinite = -1;
  }
  ctx.oracle.allowNonFinite = false;
  if (untilFinite < 0) return CheckResult::fail("output still not finite after 100 clean blocks");
  // Drops the poisoned and recovering audio, so the peak below comes from the new note alone.
  instance->left.clear();
  renderNote(*instance, 60, 0.3, 48000.0, 256);
  const std::string figure = "finite after " + std::to_string(untilFinite) + " blocks";
  if (peak(instance->left) < kAudible)
    return CheckResult::fail("silent after the NaN blocks", figure);
  return CheckResult::pass(figure);
}

CheckResult checkParameterFuzz(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  // Prepared for 1000 frames because that is the largest block of the second phase; the first uses
  // 256.
  instance->prepare(48000.0, 1000);
  std::vector<std::int32_t> candidates;
  for (std::int32_t i = 0; i < instance->paramCount(); ++i)
    if (!instance->paramInfo(i).bypass) candidates.push_back(i);
  if (candidates.empty()) return CheckResult::fail("no parameters");
  std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<std::int32_t> key(36, 84);
  for (int set = 0; set < 50; ++set) {
    for (int k = 0; k < 8; ++k) instance->setParam(candidates[pick(ctx.rng)], unit(ctx.rng));
    for (int b = 0; b < 5; ++b) {
      Block block = notesBlock(256);
      if (b == 0) block.notes = {{0, 0x90, std::uint8_t(key(ctx.rng)), 100}};
      // Controller 123 is MIDI's all notes off. Sent on the last frame of the fifth block, it ends
      // the note before the next set of values begins.
      if (b == 4) block.notes = {{255, 0xB0, 123, 0}};
      instance->process(block);
    }
  }
  // The changes in flight when the oracle first objected, to name the suspects.
  std::string suspects;
  std::vector<std::string> recent;
  // One parameter changes per block, so this is the spacing of changes in frames. Each spacing
  // covers 2000 frames: 2000 changes at a spacing of 1, but only 2 at 1000.
  for (std::int32_t every : {1, 10, 100, 1000}) {
    instance->process(notesBlock(every, {{0, 0x90, 60, 100}}));
    for (std::int32_t done = 0; done < 2000; done += every) {
      Block block = notesBlock(every);
      const std::int32_t index = candidates[pick(ctx.rng)];
      const double value = unit(ctx.rng);
      block.params = {{index, value}};
      recent.push_back(instance->paramInfo(index).name + "=" + fixed(value, 3));
      // Keeps the last three changes, since the effect of an earlier one may still be under way,
      // for instance through smoothing, when the output goes wrong.
      if (recent.size() > 3) recent.erase(recent.begin());
      // Has to be read before the block is processed. Only the step from zero violations to some
      // records suspects, so later objections do not add to the list.
      const std::int64_t before = ctx.oracle.violations;
      instance->process(block);
      if (before == 0 && ctx.oracle.violations > 0)
        for (const std::string& r : recent) suspects += " " + r;
    }
  }
  if (!suspects.empty())
    return CheckResult::fail("the oracle objected after the changes" + suspects,
                             std::to_string(ctx.oracle.blocks) + " blocks");
  return CheckResult::pass(std::to_string(ctx.oracle.blocks) + " blocks");
}

CheckResult checkNoteEvents(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  const std::int32_t n = 256;
  instance->prepare(48000.0, n);
  std::uniform_int_distribution<std::int32_t> key(0, 127), channel(0, 15), offset(0, n - 1);
  std::vector<std::vector<NoteEvent>> plan = {
      {{0, 0x80, 60, 0}},                            // off without on
      {{0, 0x90, 60, 100}, {5, 0x90, 60, 100}},      // duplicate ons
      {{0, 0x90, 62, 0}},                            // velocity 0 (an off)
      {{0, 0x90, 0, 100}, {n - 1, 0x90, 127, 100}},  // keys 0 and 127 at both ends
  };
  std::vector<NoteEvent> chans;
  // The 16 channels are spread 15 frames apart, the last at frame 225, so they stay in order and
  // within the block of 256.
  for (std::uint8_t c = 0; c < 16; ++c)
    chans.push_back({std::int32_t(c) * 15, std::uint8_t(0x90 | c), 64, 90});
  plan.push_back(chans);
  for (int b = 0; b < 40; ++b) {
    std::vector<NoteEvent> random;
    for (int k = 0; k < 3; ++k)
      random.push_back({offset(ctx.rng), std::uint8_t((k == 2 ? 0x80 : 0x90) | channel(ctx.rng)),
                        std::uint8_t(key(ctx.rng)), std::uint8_t(k == 2 ? 0 : 100)});
    std::sort(random.begin(), random.end(),
              [](const NoteEvent& a, const NoteEvent& c) { return a.offset < c.offset; });
    plan.push_back(random);
  }
  for (auto& notes : plan) instance->process(notesBlock(n, notes));
  // Every key off on every channel, then all notes off.
  std::vector<NoteEvent> offs;
  for (std::uint8_t c = 0; c < 16; ++c) {
    for (std::uint8_t k = 0; k < 128; ++k) offs.push_back({0, std::uint8_t(0x80 | c), k, 0});
    offs.push_back({n - 1, std::uint8_t(0xB0 | c), 123, 0});
  }
  instance->process(notesBlock(n, offs));
  // Quiet means 100 ms below -100 dB.
  const std::int32_t window = 48000 / 10 / n;
  for (std::int32_t b = 0; b < 48000 * 10 / n; ++b) {
    instance->left.clear();
    instance->right.clear();
    for (std::int32_t w = 0; w < window; ++w) instance->process(notesBlock(n));
    if (std::max(peak(instance->left), peak(instance->right)) < 1e-5)
      return CheckResult::pass("quiet " + fixed(double((b + 1) * window * n) / 48000.0, 1) +
                               " s after all notes off");
  }
  return CheckResult::fail("still sounding 10 s after every note was released");
}

// Sends transport data that changes at random and contradicts itself from block to block: jumps,
// zero metres, empty loops, a missing transport. The function fails only if no instance can be
// made; the blocks are left to the oracle.
CheckResult checkTransport(CheckContext& ctx) {
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  instance->prepare(48000.0, 256);
  std::uniform_real_distribution<double> tempo(1.0, 300.0), position(-64.0, 1000.0);
  std::uniform_int_distribution<std::int32_t> sig(0, 16), chance(0, 9);
  Transport t;
  for (int b = 0; b < 300; ++b) {
    const int pick = chance(ctx.rng);
    // One block in ten on average has a tempo of 0 and one in ten has 999. These are the values
    // that upset code dividing by the tempo or sizing a delay from it.
    t.tempo = pick == 0 ? 0.0 : pick == 1 ? 999.0 : tempo(ctx.rng);
    t.numerator = sig(ctx.rng);
    t.denominator = sig(ctx.rng);
    // Positions start below zero, as in a count-in before the song, so a plug-in that takes a
    // remainder or an index from them meets negative numbers.
    t.ppq = position(ctx.rng);
    t.barPpq = std::floor(t.ppq);
    // 24000 frames per quarter note is 120 beats per minute at 48 kHz. The drawn tempo is not
    // taken into account, so the sample position and the tempo usually disagree.
    t.samplePos = std::int64_t(t.ppq * 24000.0);
    t.playing = chance(ctx.rng) < 7;
    t.looping = chance(ctx.rng) < 3;
    t.loopStart = position(ctx.rng);
    // Two times in ten the loop has no length, which would make a plug-in that wraps by it divide
    // by zero.
    t.loopEnd = t.loopStart + (chance(ctx.rng) < 2 ? 0.0 : 4.0);
    Block block = notesBlock(256);
    // The block holds a pointer to t, which lives outside the loop and so stays valid during
    // process. A null pointer means that the host offers no transport.
    block.transport = chance(ctx.rng) < 2 ? nullptr : &t;
    if (b % 50 == 0) block.notes = {{0, 0x90, 60, 100}};
    instance->process(block);
  }
  return CheckResult::pass(std::to_string(ctx.oracle.blocks) + " blocks");
}

CheckResult checkAllocations(CheckContext& ctx) {
  // Without a watch the counts would stay at zero and look like a pass, so the check fails
  // instead.
  if (!AllocationDetector::available())
    return CheckResult::fail(
        "the heap is not watched in this build (the thread sanitizer owns it)");
  AllocationDetector::install();
  auto instance = ctx.create();
  if (!instance) return CheckResult::fail("create failed");
  instance->prepare(48000.0, 256);
  std::vector<std::int32_t> candidates;
  for (std::int32_t i = 0; i < instance->paramCount(); ++i)
    if (!instance->paramInfo(i).bypass) candidates.push_back(i);
  std::uniform_int_distribution<std::size_t> pick(0,
                                                  candidates.empty() ? 0 : candidates.size() - 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Transport t;
  // The host's buffers exist before the first call, as a host's would.
  instance->left.reserve(256 * 403);
  // 403 is the 400 blocks of the main loop plus the 3 on the new thread. Raising either count
  // without this one would let the host's own buffers grow during the watched calls.
  instance->right.reserve(256 * 403);
  // Comes after create and prepare, where allocating is allowed, so that only what follows is
  // counted.
  AllocationDetector::reset();
  std::int64_t firstBlock = 0;
  for (int b = 0; b < 400; ++b) {
    Block block;
    block.frames = 256;
    block.transport = &t;
    if (b % 40 == 0) block.notes = {{b % 80 == 0 ? 0 : 100, 0x90, std::uint8_t(48 + b % 24), 100}};
    // Releases the key struck 20 blocks earlier by repeating its arithmetic: block 40 plays 48 +
    // 40 % 24 = 64, and block 60 computes 48 + (60 - 20) % 24 = 64.
    if (b % 40 == 20) block.notes = {{10, 0x80, std::uint8_t(48 + (b - 20) % 24), 0}};
    if (b % 10 == 5)
      block.notes.push_back(
          {20, 0xb0, std::uint8_t(1 + b % 8), std::uint8_t(b % 128)});  // controllers
    if (!candidates.empty() && b % 3 == 0)
      block.params = {{candidates[pick(ctx.rng)], unit(ctx.rng)}};
    instance->process(block);
    // Moves the position by one block at 24000 frames per quarter note, in step with the sample
    // count, so the plug-in sees steady playback.
    t.ppq += 256.0 / 24000.0;
    t.samplePos += 256;
    // Block 1 is recorded by itself because work done once on first use shows up there, and the
    // report keeps it apart from what recurs.
    if (b == 0) firstBlock = AllocationDetector::violations();
  }
  const std::int64_t beforeNewThread = AllocationDetector::violations();
  // Hosts hand rendering to another thread at any time (a new worker of a pool): the first calls
  // on a thread the plug-in has never seen are judged too (per-thread storage of a library loaded
  // with dlopen is allocated on a thread's first use).
  std::thread([&] {
    // The thread is joined straight after these three blocks, so the instance and the transport
    // are never used by two threads at once.
    for (int b = 0; b < 3; ++b) {
      Block block;
      block.frames = 256;
      block.transport = &t;
      if (b == 0) block.notes = {{0, 0x90, 60, 100}};
      instance->process(block);
      t.ppq += 256.0 / 24000.0;
      t.samplePos += 256;
    }
  }).join();
  const std::int64_t all = AllocationDetector::violations();
  const std::int64_t newThread = all - beforeNewThread;
  using Kind = AllocationDetector::Kind;
  // The relaxed verdict forgives block 1 and leaves out the new thread; it is for information
  // only. With 2 violations in block 1 and none later it reads "passes", yet the check fails
  // because the total is 2.
  std::string figure =
      std::to_string(firstBlock) + " in block 1, " + std::to_string(beforeNewThread - firstBlock) +
      " in blocks 2-400, " + std::to_string(newThread) + " in 3 blocks on a new thread (heap " +
      std::to_string(AllocationDetector::violations(Kind::Heap)) + ", locks " +
      std::to_string(AllocationDetector::violations(Kind::Lock)) + ", files " +
      std::to_string(AllocationDetector::violations(Kind::File)) + ", sleeps " +
      std::to_string(AllocationDetector::violations(Kind::Sleep)) + "); relaxed (from block 2) " +
      (beforeNewThread - firstBlock > 0 ? "fails" : "passes");
  figure += std::string("; the heap watched through ") + AllocationDetector::heapWatch();
  if (!AllocationDetector::blockingWatched())
    figure += "; blocking calls not watched in this build";
  if (all > 0)
    return CheckResult::fail(
        "the audio call allocated, locked, did I/O or slept (backtraces on stderr)", figure);
  return CheckResult::pass(figure);
}

}  // namespace trx_check
