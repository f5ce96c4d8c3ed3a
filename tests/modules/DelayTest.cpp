// The stereo delay in a root circuit behind a programmed source: tap times at the host tempo,
// the glide, the clamps, the filters in the ring, feedback and the clearing after a reset.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "EffectTestEngine.h"
#include "ScopedEnv.h"
#include "Selk_Delay.h"

namespace delay_test_cpp {
namespace {

namespace {

using trx_test::EffectFixture;

trx_test::EffectProduct::Factory delayFactory() {
  return [](AM_AudioMan* e) -> AM_AudioObject* { return new Selk_Delay(e); };
}

// Half-scale noise from a hash of the frame number: the same signal at every block size.
float hashedNoise(std::int64_t frame) {
  std::uint32_t x = std::uint32_t(frame) * 2654435761u;
  x ^= x >> 15;
  return (float(x & 0xFFFFu) / 32768.f - 1.f) * 0.5f;
}

// An FNV-1a digest of the bits of both outputs, the left first.
std::uint64_t outputDigest(const EffectFixture& f) {
  std::uint64_t digest = 0xcbf29ce484222325ull;
  for (const std::vector<float>* channel : {&f.left, &f.right})
    for (const float x : *channel)
      digest = (digest ^ std::bit_cast<std::uint32_t>(x)) * 0x100000001b3ull;
  return digest;
}

// An impulse at frame 64 (after the first block) into a delay with only its taps heard.
void tapsOnly(EffectFixture& f) {
  f.source->signal = [](std::int64_t frame) { return frame == 64 ? 1.f : 0.f; };
  f.set("Wow", 0.f);
  f.set("Dry", 0.f);
  f.set("FeedB", 0.f);
  f.set("LP", 100.f);
  f.set("HP", 0.f);
}

// The frame of the largest magnitude in [from, to).
std::size_t loudest(const std::vector<float>& v, std::size_t from, std::size_t to) {
  std::size_t best = from;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i)
    if (std::fabs(v[i]) > std::fabs(v[best])) best = i;
  return best;
}

float energy(const std::vector<float>& v, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i) sum += double(v[i]) * v[i];
  return float(sum);
}

TEST(Delay, TapTimesAreSixteenthsAtTheHostTempo) {
  EffectFixture f(delayFactory());
  f.start(44100.f, 120.0);
  tapsOnly(f);
  f.set("LDel", 2.f);
  f.set("CDel", 4.f);
  f.set("RDel", 3.f);
  f.set("SVol", 100.f);
  f.set("CVol", 0.f);
  f.render(44100);
  // LDel 2 at 120 BPM: a quarter of a second (the resamplers add a few samples).
  const std::size_t left = loudest(f.left, 64 + 1000, 40000) - 64;
  EXPECT_NEAR(double(left), 11025.0, 8.0);
  const std::size_t right = loudest(f.right, 64 + 1000, 40000) - 64;
  EXPECT_NEAR(double(right), 16537.5, 8.0);
  // The resamplers delay both taps alike: one sixteenth (5512.5 frames) apart.
  EXPECT_NEAR(double(right) - double(left), 5512.5, 1.0);
  // Nothing before the taps: the dry signal is off.
  EXPECT_LT(energy(f.left, 0, 64 + 11000), 1e-6f);

  // The centre tap alone, at -3 dB into both sides: half a second.
  EffectFixture c(delayFactory());
  c.start(44100.f, 120.0);
  tapsOnly(c);
  c.set("CDel", 4.f);
  c.set("SVol", 0.f);
  c.set("CVol", 100.f);
  c.render(30000);
  EXPECT_NEAR(double(loudest(c.left, 1000, 30000) - 64), 22050.0, 4.0);
  EXPECT_NEAR(double(loudest(c.right, 1000, 30000) - 64), 22050.0, 4.0);
  EXPECT_NEAR(energy(c.left, 0, 30000), energy(c.right, 0, 30000), 1e-6f);
}

TEST(Delay, FeedbackRepeatsTheCentreTapQuieterEachTime) {
  EffectFixture f(delayFactory());
  f.start(48000.f, 150.0);  // a sixteenth is 0.1 s, CDel 2 is 9600 frames
  tapsOnly(f);
  f.set("CDel", 2.f);
  f.set("SVol", 0.f);
  f.set("CVol", 100.f);
  f.set("FeedB", 50.f);
  f.render(48000);
  float previous = 1e9f;
  for (int repeat = 1; repeat <= 4; ++repeat) {
    const std::size_t at = std::size_t(64 + repeat * 9600);
    const std::size_t peak = loudest(f.left, at - 200, at + 200);
    EXPECT_NEAR(double(peak), double(at), 6.0) << repeat;
    const float level = std::fabs(f.left[peak]);
    EXPECT_LT(level, previous) << repeat;
    EXPECT_GT(level, 0.f) << repeat;
    previous = level;
  }
  // Without feedback there is one echo only.
  EffectFixture g(delayFactory());
  g.start(48000.f, 150.0);
  tapsOnly(g);
  g.set("CDel", 2.f);
  g.set("SVol", 0.f);
  g.set("CVol", 100.f);
  g.render(30000);
  EXPECT_GT(energy(g.left, 9000, 10500), 1e-3f);
  EXPECT_LT(energy(g.left, 18000, 21000), 1e-9f);
}

// Once its echoes have fallen below -120 dBFS and nothing comes in, the delay puts out silence
// (an idle instance skips its work); a later sound echoes exactly as the first one did.
TEST(Delay, AFinishedTailFallsSilentAndALaterSoundEchoesAsTheFirst) {
  constexpr std::int64_t kSecond = 64 + 3001 * 64;  // four seconds on, on the same chunk phase
  EffectFixture f(delayFactory());
  f.start(48000.f, 150.0);  // a sixteenth is 0.1 s, CDel 2 is 9600 frames
  tapsOnly(f);
  f.source->signal = [](std::int64_t frame) { return frame == 64 || frame == kSecond ? 1.f : 0.f; };
  f.set("CDel", 2.f);
  f.set("SVol", 0.f);
  f.set("CVol", 100.f);
  f.set("FeedB", 25.f);
  f.render(kSecond + 48000);
  // Ten repeats, 0.2 s apart, take the echo below -120 dB: the last second before the second
  // sound is silence.
  for (std::int64_t i = kSecond - 48000; i < kSecond; ++i) {
    ASSERT_EQ(f.left[std::size_t(i)], 0.f) << i;
    ASSERT_EQ(f.right[std::size_t(i)], 0.f) << i;
  }
  float loudest = 0.f;
  for (std::int64_t i = 0; i < 48000; ++i) {
    EXPECT_EQ(f.left[std::size_t(kSecond + i)], f.left[std::size_t(64 + i)]) << i;
    loudest = std::max(loudest, std::fabs(f.left[std::size_t(64 + i)]));
  }
  EXPECT_GT(loudest, 0.1f);
}

TEST(Delay, ASoundAnywhereInAChunkWakesTheRestingDelay) {
  // The resting delay looks for sound in each chunk of its input: a single sample at any frame
  // of the chunk wakes it, and echoes as the same sample did before it rested.
  for (const std::int64_t at : {5, 31, 63}) {
    SCOPED_TRACE(at);
    const std::int64_t first = 64 + at;
    const std::int64_t second = first + 3001 * 64;  // four seconds on, on the same chunk phase
    EffectFixture f(delayFactory());
    f.start(48000.f, 150.0);
    tapsOnly(f);
    f.source->signal = [=](std::int64_t frame) {
      return frame == first || frame == second ? 0.5f : 0.f;
    };
    f.set("CDel", 2.f);
    f.set("SVol", 0.f);
    f.set("CVol", 100.f);
    f.render(second + 12000);
    ASSERT_EQ(f.left[std::size_t(second - 1)], 0.f) << "silence before the second sound";
    for (std::int64_t i = 0; i < 12000; ++i)
      ASSERT_EQ(f.left[std::size_t(second + i)], f.left[std::size_t(first + i)]) << i;
    const std::size_t echo = loudest(f.left, std::size_t(first), std::size_t(first + 12000));
    EXPECT_NEAR(double(echo), double(first + 9600), 8.0) << "the centre tap's echo";
    EXPECT_GT(std::fabs(f.left[echo]), 0.1f);
  }
}

TEST(Delay, ARestingDelayClearsWhatItsRingHeldARingAgo) {
  // A resting delay writes silence where a running one writes what is left of its tail: over
  // the sound its ring took a whole ring before, too. A sound that wakes the delay just before
  // a tap reaches that place again hears silence there, not the old sound (only a ring that
  // holds nothing but zeros may be left as it is).
  constexpr float kRate = 44100.f;
  const std::int64_t ring = Selk_Delay::ringCapacity(kRate) / 2;  // frames at the host rate
  // The tap reaches the old sound 2048 frames after the wake.
  const std::int64_t wake = 64 + ring + 22050 - 2048;
  EffectFixture f(delayFactory());
  f.start(kRate, 120.0);  // CDel 4: half a second
  tapsOnly(f);
  f.source->signal = [=](std::int64_t frame) { return frame == 64 || frame == wake ? 1.f : 0.f; };
  f.set("CDel", 4.f);
  f.set("SVol", 0.f);
  f.set("CVol", 100.f);
  f.render(wake + 24000);
  EXPECT_GT(std::fabs(f.left[loudest(f.left, 1000, 30000)]), 0.1f) << "the first echo";
  EXPECT_EQ(energy(f.left, std::size_t(wake), std::size_t(wake + 20000)), 0.f)
      << "the old sound, a ring later";
  const std::size_t echo = loudest(f.left, std::size_t(wake), f.left.size());
  EXPECT_NEAR(double(echo), double(wake + 22050), 8.0) << "the new sound's echo";
  EXPECT_GT(std::fabs(f.left[echo]), 0.1f);
}

TEST(Delay, TapsGlideFromTheLastRestingChunksTargets) {
  // An impulse, its tail falls quiet and the delay rests with the wow swinging its taps; then
  // the right tap's time grows fourfold, and the first chunk glides it over the old impulse
  // from where the last resting chunk put it. The samples of that glide, in host blocks of 16
  // and 64 frames, are pinned by an FNV-1a digest of their bits, taken from a delay that worked
  // out its tap targets in every chunk.
  struct Case {
    std::int32_t block;
    std::uint64_t digest;
  };
  for (const Case c : {Case{16, 0x73be79a693d46faeull}, Case{64, 0x4b1b957351c2e697ull}}) {
    SCOPED_TRACE(c.block);
    EffectFixture f(delayFactory());
    f.start(48000.f, 150.0);
    tapsOnly(f);
    // The side taps alone, swung by the wow.
    for (const auto& [name, value] :
         {std::pair{"Wow", 80.f}, std::pair{"CVol", 0.f}, std::pair{"SVol", 100.f}})
      f.set(name, value);
    f.render(48000, c.block);
    f.set("RDel", 16.f);
    f.left.clear();
    f.right.clear();
    f.render(4800, c.block);
    const std::uint64_t digest = outputDigest(f);
    float loudest = 0.f;
    for (const std::vector<float>* channel : {&f.left, &f.right})
      for (const float x : *channel) loudest = std::max(loudest, std::fabs(x));
    EXPECT_GT(loudest, 1e-3f) << "the glide passes the impulse";
    EXPECT_EQ(digest, c.digest) << std::hex << digest;
  }
}

TEST(Delay, EveryPathIsSampleForSampleTheSame) {
  // Noise through everything the delay does (the three taps heard, feedback, both filters, the
  // dry path), then a tap time changed mid-play (the smoothed parameter glides the tap over
  // many chunks). The samples are pinned by an FNV-1a digest of their bits, taken from a delay
  // that read its taps and wrote its ring one sample at a time: taps that stay and taps the wow
  // swings, in host blocks of 16 and 64 frames; a tempo so fast that the taps are shorter than
  // a chunk (they read what the chunk itself writes); the ring's end crossed by the writes and
  // then by the taps. Both copies of the chunk's work: the one the processor chooses and the
  // baseline one TROMMELUX_SIMD=sse2 forces.
  struct Case {
    const char* name;
    double tempo;
    float wow;
    std::int32_t block;
    bool nearTheEnd;  // the first sample written 3,000 samples before the ring's end
    std::uint64_t digest;
  };
  for (const Case c : {
           Case{"steady", 120.0, 0.f, 64, false, 0x243fdfc2fe75cbf1ull},
           Case{"steady, 16-frame blocks", 120.0, 0.f, 16, false, 0x92eeb5b08aaec8b2ull},
           Case{"swung", 120.0, 70.f, 64, false, 0xc6d18392e76bb103ull},
           Case{"swung, 16-frame blocks", 120.0, 70.f, 16, false, 0x5d6e1263bcb4e45aull},
           Case{"shorter than a chunk", 20000.0, 0.f, 64, false, 0x8fa4a3b1c635f19eull},
           Case{"shorter than a chunk, swung", 20000.0, 40.f, 64, false, 0x1002c631987e4872ull},
           Case{"across the ring's end", 300.0, 0.f, 64, true, 0xcedaaf09c0d1b6b8ull},
           Case{"across the ring's end, swung", 300.0, 70.f, 64, true, 0x7eeb321b48aae463ull},
       })
    for (const char* simd : {static_cast<const char*>(nullptr), "sse2"}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(simd ? simd : "the processor's choice");
      const trx_test::ScopedEnv choice("TROMMELUX_SIMD", simd);
      EffectFixture f(delayFactory());
      f.start(48000.f, c.tempo);
      f.source->signal = hashedNoise;
      for (const auto& [name, value] :
           {std::pair{"LDel", 1.f}, std::pair{"CDel", 3.f}, std::pair{"RDel", 2.f},
            std::pair{"SVol", 60.f}, std::pair{"CVol", 40.f}, std::pair{"FeedB", 70.f},
            std::pair{"HP", 30.f}, std::pair{"LP", 60.f}, std::pair{"Dry", 80.f},
            std::pair{"Wow", c.wow}})
        f.set(name, value);
      if (c.nearTheEnd) {
        auto* s = static_cast<Selk_Delay*>(f.engine->module)->state();
        ASSERT_NE(s, nullptr);
        s->writePosition = Selk_Delay::ringCapacity(48000.0) - 3000;
      }
      f.render(14400, c.block);
      f.set("RDel", 5.f);
      f.render(4800, c.block);
      const std::uint64_t digest = outputDigest(f);
      EXPECT_EQ(digest, c.digest) << std::hex << digest;
    }
}

TEST(Delay, AFilterChangeBetweenTwoShortCallsIsHeardAsWhenNothingIsKept) {
  // The delay keeps its filters' coefficients while what they come from stays the same. Noise
  // through the ring in 16-frame blocks, the low-pass or the high-pass moved between two of
  // them: the output equals a render whose delay forgets the kept coefficients after every
  // block, and differs from one without the change.
  enum class Run { kKept, kAfresh, kUnchanged };
  struct Case {
    const char* name;
    const char* parameter;
    float value;
  };
  for (const Case c : {Case{"low-pass", "LP", 20.f}, Case{"high-pass", "HP", 80.f}}) {
    SCOPED_TRACE(c.name);
    auto play = [&](Run run) {
      EffectFixture f(delayFactory());
      f.start(48000.f, 2000.0);  // taps of about 1.5 ms: the ring's sound comes back soon
      f.source->signal = hashedNoise;
      for (const auto& [name, value] :
           {std::pair{"LDel", 1.f}, std::pair{"CDel", 1.f}, std::pair{"RDel", 1.f},
            std::pair{"SVol", 100.f}, std::pair{"FeedB", 50.f}, std::pair{"HP", 20.f},
            std::pair{"LP", 60.f}, std::pair{"Dry", 0.f}, std::pair{"Wow", 0.f}})
        f.set(name, value);
      auto* s = static_cast<Selk_Delay*>(f.engine->module)->state();
      EXPECT_NE(s, nullptr);
      for (std::int32_t block = 0; block < 400; ++block) {
        if (block == 200 && run != Run::kUnchanged) f.set(c.parameter, c.value);
        f.render(16, 16);
        if (run == Run::kAfresh && s) s->filterKey = {};
      }
      return f.left;
    };
    const std::vector<float> kept = play(Run::kKept);
    const std::vector<float> afresh = play(Run::kAfresh);
    const std::vector<float> unchanged = play(Run::kUnchanged);
    ASSERT_EQ(kept.size(), afresh.size());
    ASSERT_EQ(kept.size(), unchanged.size());
    EXPECT_NE(std::memcmp(kept.data(), unchanged.data(), kept.size() * sizeof(float)), 0)
        << "the change is not heard: the case shows nothing";
    EXPECT_EQ(std::memcmp(kept.data(), afresh.data(), kept.size() * sizeof(float)), 0);
  }
}

TEST(Delay, TapsAreClampedToTheRing) {
  // 1 BPM: sixteen sixteenths would be far beyond the ring; the tap stays at its last sample.
  // One sixteenth (15 s, 1,323,000 samples at twice 44.1 kHz) still fits and keeps its time.
  EffectFixture f(delayFactory());
  f.start(44100.f, 1.0);
  tapsOnly(f);
  f.set("RDel", 16.f);
  f.set("LDel", 1.f);
  f.set("SVol", 100.f);
  f.render(64);
  const auto* s = static_cast<Selk_Delay*>(f.engine->module)->state();
  ASSERT_NE(s, nullptr);
  const float longest = Selk_Delay::longestTap(Selk_Delay::ringCapacity(44100.0));
  EXPECT_EQ(s->delay[2], longest);
  EXPECT_EQ(s->delay[0], 1323000.f);
  for (float v : f.right) EXPECT_TRUE(std::isfinite(v));
}

TEST(Delay, TheLongestTapsAreWholeAtEveryRate) {
  // The ring is sized for the rate in use (at engage at 44.1 kHz, then again when the fixture
  // sets the rate): sixteen sixteenths echo at their time down to the slowest whole tempo. A
  // ring of one size for every rate cut them at high rates (2.00 s at 96 kHz came at 1.37 s); a
  // ring for 30 BPM cut them at the 20 BPM hosts allow (12 s at 48 kHz came at 10.92 s).
  struct Case {
    float rate;
    double tempo;
    float sixteenths;
    double seconds;
  };
  const double slowest = Selk_Delay::kSlowestWholeTempo;
  for (const Case c :
       {Case{44100.f, 60.0, 16.f, 4.0}, Case{44100.f, 30.0, 16.f, 8.0},
        Case{48000.f, 20.0, 16.f, 12.0}, Case{48000.f, slowest, 16.f, 240.0 / slowest},
        Case{44100.f, slowest, 16.f, 240.0 / slowest}, Case{96000.f, 120.0, 16.f, 2.0},
        Case{192000.f, 120.0, 8.f, 1.0}, Case{192000.f, 120.0, 16.f, 2.0}}) {
    EffectFixture f(delayFactory());
    f.start(c.rate, c.tempo);
    tapsOnly(f);
    f.set("CDel", c.sixteenths);
    f.set("SVol", 0.f);
    f.set("CVol", 100.f);
    const auto echo = std::size_t(c.seconds * double(c.rate));
    f.render(std::int64_t(echo) + 4096);
    const std::size_t heard = loudest(f.left, 1000, f.left.size()) - 64;
    EXPECT_NEAR(double(heard), double(echo), 8.0) << c.rate << " Hz, " << c.tempo << " BPM";
    EXPECT_GT(std::fabs(f.left[heard + 64]), 0.1f) << c.rate;
  }
}

TEST(Delay, ARateChangeKeepsNoSoundOfTheOldRing) {
  // Echoes in the ring at 48 kHz; the rate changes (a new ring) and the engine resets, as a
  // wrapper does: what plays afterwards is silence, at once and later.
  EffectFixture f(delayFactory());
  f.start(48000.f, 120.0);
  f.source->signal = [](std::int64_t frame) { return std::sin(0.05f * float(frame)) * 0.5f; };
  f.set("FeedB", 90.f);
  f.render(48000);
  f.source->signal = nullptr;
  ASSERT_TRUE(f.engine->setSampleRate(96000.0));
  f.engine->reset();
  f.left.clear();
  f.render(4 * 96000);
  EXPECT_EQ(energy(f.left, 0, f.left.size()), 0.f);
  // A rate the engine does not render at changes nothing.
  EXPECT_FALSE(f.engine->setSampleRate(1e12));
  EXPECT_EQ(f.engine->getProcessInfo()->sampleRate, 96000.f);
}

// The pages of [data, data + bytes) that are not in memory (a touch would fault them in).
std::size_t pagesNotResident(const void* data, std::size_t bytes) {
  const auto page = std::size_t(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data) / page * page;
  const std::size_t length = reinterpret_cast<std::uintptr_t>(data) + bytes - start;
  std::vector<unsigned char> resident((length + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(start), length, resident.data()) != 0) return resident.size();
  return std::size_t(std::count_if(resident.begin(), resident.end(),
                                   [](unsigned char r) { return (r & 1) == 0; }));
}

TEST(Delay, EveryRingIsZeroAndInMemoryBeforeTheFirstChunk) {
  // The audio thread writes the ring from its first chunk on: a page it touched first would be
  // a page fault (the kernel finding and zeroing memory) in the middle of a block. Rings at
  // engage (44.1 kHz) and after rate changes (other sizes), before anything renders, and the
  // one that replaces them when the rate changes back.
  for (const float rate : {44100.f, 96000.f, 192000.f}) {
    EffectFixture f(delayFactory());
    f.start(rate);
    auto* delay = static_cast<Selk_Delay*>(f.engine->module);
    for (const float next : {rate, rate == 44100.f ? 192000.f : 44100.f}) {
      ASSERT_TRUE(f.engine->setSampleRate(next));
      const Selk_Delay::Ring* ring = delay->state()->ring;
      ASSERT_NE(ring, nullptr);
      const std::int32_t capacity = Selk_Delay::ringCapacity(next);
      ASSERT_EQ(ring->mask + 1, capacity) << next;
      EXPECT_EQ(pagesNotResident(ring->samples, sizeof(float) * std::size_t(capacity)), 0u)
          << rate << " then " << next << " Hz";
      EXPECT_TRUE(std::all_of(ring->samples, ring->samples + capacity, [](float v) {
        return v == 0.f;
      })) << next;
    }
  }
}

TEST(Delay, ATapTimeChangeGlidesOverOneChunk) {
  EffectFixture f(delayFactory());
  f.start(44100.f, 120.0);
  tapsOnly(f);
  f.set("LDel", 2.f);
  f.render(64);
  const auto* s = static_cast<Selk_Delay*>(f.engine->module)->state();
  EXPECT_FLOAT_EQ(s->delay[0], 22050.f);
  // The parameter itself is smoothed; the tap follows it chunk by chunk without a jump.
  f.set("LDel", 3.f);
  float previous = s->delay[0];
  for (int chunk = 0; chunk < 200; ++chunk) {
    f.render(64);
    EXPECT_GE(s->delay[0], previous);
    EXPECT_LE(s->delay[0] - previous, 11025.f * 0.5f);
    previous = s->delay[0];
  }
  EXPECT_FLOAT_EQ(s->delay[0], 33075.f);
}

TEST(Delay, ResetClearsTheRingAndTheFilters) {
  EffectFixture f(delayFactory());
  f.start(44100.f, 120.0);
  f.source->signal = [](std::int64_t frame) { return std::sin(0.05f * float(frame)) * 0.5f; };
  f.set("FeedB", 90.f);
  f.render(20000);
  f.source->signal = nullptr;  // silence from now on
  f.engine->reset();
  f.left.clear();
  f.right.clear();
  f.render(44100);
  EXPECT_EQ(energy(f.left, 0, f.left.size()), 0.f);
  EXPECT_EQ(energy(f.right, 0, f.right.size()), 0.f);
}

TEST(Delay, TapsThatReachFurtherAfterAResetFindNoOldSound) {
  // A reset zeroes of the ring only what the taps reach at the time; taps that reach further
  // later (longer times, a slower tempo) find silence there too, not the sound from before.
  EffectFixture f(delayFactory());
  f.start(44100.f, 60.0);
  f.source->signal = [](std::int64_t frame) { return std::sin(0.05f * float(frame)) * 0.5f; };
  for (const char* tap : {"LDel", "CDel", "RDel"}) f.set(tap, 16.f);
  f.set("FeedB", 90.f);
  f.render(12 * 44100);  // sound further back than the taps reach below
  f.source->signal = nullptr;
  for (const char* tap : {"LDel", "CDel", "RDel"}) f.set(tap, 1.f);
  f.set("Dry", 0.f);
  f.render(4096);  // the taps glide to a sixteenth
  f.engine->reset();
  f.left.clear();
  f.right.clear();
  f.render(44100);
  f.engine->getProcessInfo()->tempo = 30.0;
  for (const char* tap : {"LDel", "CDel", "RDel"}) f.set(tap, 16.f);
  f.render(9 * 44100);
  EXPECT_EQ(energy(f.left, 0, f.left.size()), 0.f);
  EXPECT_EQ(energy(f.right, 0, f.right.size()), 0.f);
}

TEST(Delay, DiffuseChangesNothingAndRendersRepeat) {
  auto renderWith = [](float diffuse) {
    EffectFixture f(delayFactory());
    f.start(44100.f, 133.0);
    f.source->signal = [](std::int64_t frame) {
      return (frame % 5000) < 300 ? std::sin(0.2f * float(frame)) : 0.f;
    };
    f.set("Difus", diffuse);
    f.set("LP", 40.f);
    f.set("HP", 60.f);
    f.render(30000);
    return f.left;
  };
  const std::vector<float> a = renderWith(0.f);
  EXPECT_EQ(a, renderWith(100.f));
  EXPECT_EQ(a, renderWith(0.f));
  EXPECT_GT(energy(a, 10000, 30000), 0.f);
}

TEST(Delay, FilterPositions) {
  // The ring's low-pass dulls a bright echo; the high-pass thins a low one.
  auto echoEnergy = [](float lp, float hp, float radians) {
    EffectFixture f(delayFactory());
    f.start(44100.f, 120.0);
    tapsOnly(f);
    f.source->signal = [radians](std::int64_t frame) {
      return frame < 4410 ? std::sin(radians * float(frame)) : 0.f;
    };
    f.set("LDel", 1.f);
    f.set("SVol", 100.f);
    f.set("LP", lp);
    f.set("HP", hp);
    f.render(16000);
    return energy(f.left, 5512, 5512 + 4410);
  };
  const float bright = 2.f * 3.14159265f * 8000.f / 44100.f;
  const float low = 2.f * 3.14159265f * 60.f / 44100.f;
  EXPECT_LT(echoEnergy(0.f, 0.f, bright), 0.05f * echoEnergy(100.f, 0.f, bright));
  EXPECT_NEAR(echoEnergy(75.f, 0.f, bright), echoEnergy(75.01f, 0.f, bright),
              0.01f * echoEnergy(75.f, 0.f, bright));
  EXPECT_LT(echoEnergy(100.f, 100.f, low), 0.1f * echoEnergy(100.f, 0.f, low));
}

}  // namespace

}  // namespace
}  // namespace delay_test_cpp
