#include "Selk_Delay.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "AM_AudioMan.h"
#include "AM_ChunkSpan.h"
#include "AM_FastExp2.h"
#include "AM_MemoryRecord.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_Vec4.h"
#include "AM_VectorLevel.h"

namespace PA = AM_ParameterAccess;

namespace {

constexpr std::uint32_t kDelayFlags = k_fractional | k_smooth | k_automatable | k_modTarget;

constexpr ParameterSpec kDelayRows[Selk_Delay::kParameterCount] = {
    {"LDel", "Left Delay", k_float, 1.f, 16.f, 2.f, kDelayFlags},
    {"CDel", "Center Delay", k_float, 1.f, 16.f, 4.f, kDelayFlags},
    {"RDel", "Right Delay", k_float, 1.f, 16.f, 4.f, kDelayFlags},
    {"SVol", "Side Vol", k_float, 0.f, 100.f, 20.f, kDelayFlags},
    {"CVol", "Center Vol", k_float, 0.f, 100.f, 0.f, kDelayFlags},
    {"FeedB", "Feedback", k_float, 0.f, 100.f, 25.f, kDelayFlags},
    {"HP", "HP", k_float, 0.f, 100.f, 0.f, kDelayFlags},
    {"LP", "LP", k_float, 0.f, 100.f, 100.f, kDelayFlags},
    {"Dry", "Dry", k_float, 0.f, 100.f, 100.f, kDelayFlags},
    {"Wow", "Wow", k_float, 0.f, 100.f, 50.f, kDelayFlags},
    {"Difus", "Diffuse", k_float, 0.f, 100.f, 0.f, kDelayFlags},
};

// "Difus" came with a later revision of the module: published after the others.
constexpr std::uint32_t kDiffuseRevision = 1700;

const ParameterInfo* delayTable() {
  static const auto rows = [] {
    std::array<ParameterInfo, std::size(kDelayRows)> built;
    for (std::size_t k = 0; k < built.size(); ++k) built[k] = parameterInfoFrom(kDelayRows[k]);
    built[Selk_Delay::kDiffuse].revision = kDiffuseRevision;
    return built;
  }();
  return rows.data();
}

// A tap whose whole part stays `whole` for `length` samples, read as a run of the ring's
// neighbouring samples, sample i with fraction(i); false, with nothing read, where the run would
// cross the ring's end.
template <typename Fraction>
[[gnu::always_inline]] inline bool readRun(const float* ring, std::int32_t mask, std::int32_t write,
                                           std::int32_t whole, Fraction fraction, float* out,
                                           std::int32_t length) {
  const std::int32_t newest = (write - 1 - whole) & mask;
  if (newest < 1 || newest + length > mask + 1) return false;
  const float* a = ring + newest;
  const float* b = a - 1;
  for (std::int32_t i = 0; i < length; ++i) out[i] = a[i] + (b[i] - a[i]) * fraction(i);
  return true;
}

// A tap of the ring for `length` samples from the write position on, sample i at d[i] samples
// behind the newest one (at twice the rate), read between two samples: a, floor(d) + 1 behind
// the newest, and b, one further, as a + (b - a) * fraction. Four samples at a time; where they
// read four neighbouring samples (a tap within one whole sample that does not cross the ring's
// end), with two loads.
[[gnu::always_inline]] inline void readTap(const float* ring, std::int32_t mask, std::int32_t write,
                                           const float* d, float* out, std::int32_t length) {
  // A glide is monotonic (each step rounds to the same side): a tap whose whole part is the same
  // at both ends keeps it throughout.
  const auto first = std::int32_t(d[0]);
  const auto firstWhole = float(first);
  const auto gliding = [&](std::int32_t i) { return d[i] - firstWhole; };
  if (first == std::int32_t(d[length - 1]) &&
      readRun(ring, mask, write, first, gliding, out, length))
    return;
  const AM_Vec4i ringMask(mask);
  const AM_Vec4i offsets(0, 1, 2, 3);
  std::int32_t i = 0;
  for (; i + 4 <= length; i += 4) {
    const AM_Vec4 at4 = AM_Vec4::loadUnaligned(d + i);
    const AM_Vec4i whole = toIntTruncate(at4);
    const AM_Vec4 fraction = at4 - toFloat(whole);
    alignas(16) std::int32_t at[4];
    ((AM_Vec4i(write + i - 1) + offsets - whole) & ringMask).storeUnaligned(at);
    AM_Vec4 a, b;
    if (at[0] >= 1 && at[1] == at[0] + 1 && at[2] == at[0] + 2 && at[3] == at[0] + 3) {
      a = AM_Vec4::loadUnaligned(ring + at[0]);
      b = AM_Vec4::loadUnaligned(ring + at[0] - 1);
    } else {
      a = AM_Vec4(ring[at[0]], ring[at[1]], ring[at[2]], ring[at[3]]);
      b = AM_Vec4(ring[(at[0] - 1) & mask], ring[(at[1] - 1) & mask], ring[(at[2] - 1) & mask],
                  ring[(at[3] - 1) & mask]);
    }
    (a + (b - a) * fraction).storeUnaligned(out + i);
  }
  for (; i < length; ++i) {
    const auto whole = std::int32_t(d[i]);
    const float fraction = d[i] - float(whole);
    const std::int32_t newest = (write + i - 1 - whole) & mask;
    const float a = ring[newest];
    const float b = ring[(newest - 1) & mask];
    out[i] = a + (b - a) * fraction;
  }
}

// readTap for a tap that stays at d: a run of the ring's samples, and where it crosses the ring's
// end (once in many chunks), as a glide that stays.
[[gnu::always_inline]] inline void readSteadyTap(const float* ring, std::int32_t mask,
                                                 std::int32_t write, float d, float* out,
                                                 std::int32_t length) {
  const auto whole = std::int32_t(d);
  const float fraction = d - float(whole);
  const auto steady = [fraction](std::int32_t) { return fraction; };
  if (readRun(ring, mask, write, whole, steady, out, length)) return;
  alignas(16) float distance[256];
  std::fill_n(distance, length, d);
  readTap(ring, mask, write, distance, out, length);
}

// The taps' targets of a chunk (samples at 2x): each tap's time swung by the wow at its phase,
// held to 1 .. longest.
[[gnu::always_inline]] inline void tapTargets(float phase, float wow, const float times[3],
                                              float longest, float target[3]) {
  // Without wow the swing is a zero of either sign, and a tap's time plus a zero, held to
  // 1 .. longest, is the time held (a time of zero or no number is held to 1 either way): most
  // sounds leave the wow at 0, and the three sines are most of a chunk's set-up.
  if (wow == 0.f) {
    for (std::int32_t t = 0; t < 3; ++t) target[t] = std::max(1.f, std::min(times[t], longest));
    return;
  }
  constexpr float kTwoPi = 6.2831855f;
  target[0] = 150.f * wow * std::sin(kTwoPi * phase) + times[0];
  target[1] = 115.f * wow * std::sin(kTwoPi * (phase + 0.33f)) + times[1];
  target[2] = 150.f * wow * std::sin(kTwoPi * (phase + 0.66f)) + times[2];
  for (std::int32_t t = 0; t < 3; ++t) target[t] = std::max(1.f, std::min(target[t], longest));
}

// Bounds of tapTargets' answers for any phase: the wow swings a tap by at most 150 x |wow|,
// and the sums and products round the same way as the bounds.
void tapBounds(float wow, const float times[3], float longest, float bound[3]) {
  const float swing = 150.f * std::fabs(wow);
  for (std::int32_t t = 0; t < 3; ++t)
    bound[t] = std::max(1.f, std::min(times[t] + swing, longest));
}

// Zeroes the ring's samples from `from` up to (not including) `to` behind the write position,
// counting the newest sample as 0.
void zeroBehind(float* ring, std::int32_t mask, std::int32_t write, std::int32_t from,
                std::int32_t to) {
  const std::int32_t start = (write - to) & mask;
  const std::int32_t count = to - from;
  const std::int32_t first = std::min(count, mask + 1 - start);
  std::memset(ring + start, 0, sizeof(float) * std::size_t(first));
  if (count > first) std::memset(ring, 0, sizeof(float) * std::size_t(count - first));
}

// A level below which the delay's tail counts as over: -120 dBFS.
constexpr float kQuiet = 1e-6f;

// Whether frames of a channel are all silence (zeros of either sign; a value that is no number
// is not silence). Sixteen frames at a time: an idle instance asks this of every chunk, and a
// sounding input answers within its first sixteen. Inlined into the chunk's work: out of line,
// the running delay's loop came out a little dearer.
[[gnu::always_inline]] inline bool silent(const float* frames, std::int32_t count) {
  const AM_Vec4 zero;
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const AM_Vec4 zeros = (AM_Vec4::loadUnaligned(frames + i) == zero) &
                          (AM_Vec4::loadUnaligned(frames + i + 4) == zero) &
                          (AM_Vec4::loadUnaligned(frames + i + 8) == zero) &
                          (AM_Vec4::loadUnaligned(frames + i + 12) == zero);
    if (laneMask(zeros) != 0xF) return false;
  }
  for (; i < count; ++i)
    if (frames[i] != 0.f) return false;
  return true;
}

// Whether a resampler's state holds nothing above kQuiet.
bool quiet(const PolyphaseState& state) {
  const AM_Vec4 level(kQuiet);
  std::int32_t below = laneMask(abs(state.previousInput) < level);
  for (const AM_Vec4& v : state.stageOutput) below &= laneMask(abs(v) < level);
  return below == 0xF;
}

// A ring's samples straight from the system, zero and resident: the kernel supplies every page
// here, on the host's thread, so the audio thread never faults one in. calloc's zeroing of reused
// heap memory took a fault per page and was most of the cost of creating an instance. The ring
// lies on 2 MiB boundaries and asks for the kernel's large pages, so its 8 MiB are four pages to
// map and unmap rather than 2,048 (where the system keeps large pages only for those who ask);
// without them it gets small ones, the same memory.
constexpr std::size_t kLargePage = std::size_t(2) << 20;

float* mapRing(std::int32_t capacity) {
  const std::size_t bytes = sizeof(float) * std::size_t(capacity);
  if (bytes < kLargePage) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<float*>(p);
  }
  // Room for a boundary, then what lies outside the aligned ring goes back.
  void* room =
      mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(room);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~std::uintptr_t(kLargePage - 1);
  if (aligned > start) munmap(room, aligned - start);
  if (const std::size_t after = kLargePage - (aligned - start); after > 0)
    munmap(reinterpret_cast<void*>(aligned + bytes), after);
  void* ring = reinterpret_cast<void*>(aligned);
  (void)madvise(ring, bytes, MADV_HUGEPAGE);  // advice: refused, the ring has small pages
#ifdef MADV_POPULATE_WRITE
  if (madvise(ring, bytes, MADV_POPULATE_WRITE) == 0) return static_cast<float*>(ring);
  if (errno == ENOMEM) {
    munmap(ring, bytes);
    return nullptr;
  }
#endif
  // A kernel without the populating advice: a write to every page faults it in here.
  auto* pages = static_cast<volatile char*>(ring);
  for (std::size_t at = 0; at < bytes; at += std::size_t(4096)) pages[at] = 0;
  return static_cast<float*>(ring);
}

}  // namespace

Selk_Delay::Selk_Delay(AM_AudioMan* engine, const char* name) : AM_AudioObject(engine, name) {
  mParameterCount = kParameterCount;
  mChannelCount = 2;
  setMessageMask(messageMask() | k_typeAudioModule | k_typeBypassable);
  mWide = AM_Platform::vectorLevel() == AM_Platform::VectorLevel::kAvx2;
  (void)delayTable();
}

Selk_Delay::~Selk_Delay() {
  freeRings(mRings);
  freeRings(mRetired);
}

std::int32_t Selk_Delay::ringCapacity(double sampleRate) {
  double rate = sampleRate;
  if (!(rate >= AM_AudioMan::kMinSampleRate)) rate = AM_AudioMan::kMinSampleRate;
  if (rate > AM_AudioMan::kMaxSampleRate) rate = AM_AudioMan::kMaxSampleRate;
  // Sixteen sixteenths at the slowest whole tempo, the wow's swing and what a tap reads beyond
  // its delay, all at the doubled rate.
  const double longest = 16.0 * rate * 60.0 / (2.0 * kSlowestWholeTempo) + 75.0 + 3.0;
  std::int32_t capacity = 1;
  while (double(capacity) < longest) capacity <<= 1;
  return capacity;
}

void Selk_Delay::freeRings(std::vector<Ring*>& rings) {
  for (Ring* ring : rings) {
    if (ring->samples) munmap(ring->samples, sizeof(float) * std::size_t(ring->mask + 1));
    delete ring;
  }
  rings.clear();
}

void Selk_Delay::replaceRings(std::int32_t capacity) {
  freeRings(mRetired);
  mRetired.swap(mRings);
  for (std::int32_t i = 0; i < mInstanceCount; ++i) {
    auto* ring = new Ring;
    ring->mask = capacity - 1;
    ring->samples = mapRing(capacity);
    ring->zeros = capacity;
    mRings.push_back(ring);
    if (State* s = state(i)) {
      std::atomic_ref<Ring*>(s->ring).store(ring, std::memory_order_release);
      std::atomic_ref<std::int32_t>(s->clear).store(1, std::memory_order_release);
    }
  }
  mCapacity = capacity;
}

std::optional<ParameterInfo> Selk_Delay::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= kParameterCount) return std::nullopt;
  return delayTable()[localIndex];
}

void* Selk_Delay::getParameterPointer(std::int32_t localIndex) {
  auto* p = static_cast<Parameters*>(mParameterStruct);
  if (!p || localIndex < 0 || localIndex >= kParameterCount) return nullptr;
  return &p->values[localIndex];
}

AM_ProcessProc Selk_Delay::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  return &Selk_Delay::procedure;
}

Selk_Delay::State* Selk_Delay::state(std::int32_t instance) const {
  if (instance < 0 || instance >= mInstanceCount) return nullptr;
  return static_cast<State*>(getVoiceData(instance));
}

void Selk_Delay::setupProcessRecord(AM_ProcessInfo* info) {
  // The rings are made here, on the engaging thread, before any procedure call: a reset from
  // another thread then only raises the clear flag and never moves memory the audio thread uses.
  replaceRings(ringCapacity(info ? info->sampleRateD : 44100.0));
}

void Selk_Delay::sampleRateChanged(AM_ProcessInfo* info) {
  const std::int32_t capacity = ringCapacity(info ? info->sampleRateD : 44100.0);
  if (capacity != mCapacity) replaceRings(capacity);
}

void Selk_Delay::reset() {
  for (std::int32_t i = 0; i < mInstanceCount; ++i)
    if (State* s = state(i))
      std::atomic_ref<std::int32_t>(s->clear).store(1, std::memory_order_release);
}

void Selk_Delay::procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                           AM_ProcessInfo* info) {
  if (entry && entry->module && info)
    static_cast<Selk_Delay*>(entry->module)->run(*offset, *count, entry, info);
}

namespace {

// One call's work. Compiled twice, inlined into each entry below: for the baseline, and with
// AVX's three-operand forms (no fused multiply-add, so the same bits) where the processor runs
// x86-64-v3 code; `wide` also picks the resamplers' copy for it.
[[gnu::always_inline]] inline void renderChunk(std::int32_t offset, std::int32_t count,
                                               CircuitEntry* entry, AM_ProcessInfo* info,
                                               bool wide) {
  const AM_ChunkSpan span(info, offset, count);
  using enum Selk_Delay::Param;
  using State = Selk_Delay::State;
  using Ring = Selk_Delay::Ring;
  constexpr std::int32_t kParameterCount = Selk_Delay::kParameterCount;
  const auto* p = static_cast<const Selk_Delay::Parameters*>(entry->parameterBlock);
  auto* s = static_cast<State*>(entry->dataBlock);
  if (span.empty() || !p || !s) return;
  const float* inL = span.channel(entry->inputChannel);
  const float* inR = span.channel(entry->inputChannel + 1);
  float* outL = span.channel(entry->outputChannel);
  float* outR = span.channel(entry->outputChannel + 1);
  if (!inL || !inR || !outL || !outR) return;
  // Without a ring (no set-up yet) the module passes its input through unchanged.
  Ring* ringInUse = std::atomic_ref<Ring*>(s->ring).load(std::memory_order_acquire);
  if (!ringInUse || !ringInUse->samples) {
    if (outL != inL) std::memmove(outL, inL, sizeof(float) * std::size_t(span.frames()));
    if (outR != inR) std::memmove(outR, inR, sizeof(float) * std::size_t(span.frames()));
    return;
  }

  float v[kParameterCount];
#pragma GCC unroll 11
  for (std::int32_t k = 0; k < kParameterCount; ++k) v[k] = PA::loadFloat(&p->values[k]);
  const float side = v[kSideVolume] * 0.01f;
  const float centreVolume = v[kCentreVolume] * 0.01f;
  const float feedback = v[kFeedback] * 0.01f;
  const float highPass = v[kHighPass] * 0.01f;
  const float lowPass = v[kLowPass] * 0.01f;
  const float dry = v[kDry] * 0.01f;
  const float wow = v[kWow] * 0.005f;

  const std::int32_t n = span.frames();
  const std::int32_t frames2 = 2 * n;
  const bool clear = std::atomic_ref<std::int32_t>(s->clear).load(std::memory_order_acquire) != 0;
  if (clear) {
    s->up = PolyphaseState{};
    s->down = PolyphaseState{};
    s->quiet = 0;
  }

  const double tempo = info->tempo > 0.0 ? info->tempo : 120.0;
  const auto sixteenth = float((double(info->sampleRate) * 60.0) / (2.0 * tempo));
  const float period = info->samplePeriod;
  s->wowPhase += float(frames2) * period * (0.7f + 0.2f * wow);
  if (s->wowPhase >= 1.f) s->wowPhase -= 1.f;
  if (!(s->wowPhase >= 0.f && s->wowPhase < 1.f)) s->wowPhase = 0.f;  // a broken rate
  const float phase = s->wowPhase;
  const float times[3] = {sixteenth * v[kLeftDelay], sixteenth * v[kCentreDelay],
                          sixteenth * v[kRightDelay]};
  const std::int32_t mask = ringInUse->mask;
  const float longest = Selk_Delay::longestTap(mask + 1);
  // What taps at `from` gliding to `to` reach in this chunk (a tap at d reads floor(d) + 1
  // behind the newest).
  auto reachOf = [mask](const float* from, const float* to) {
    float reach = 0.f;
    for (std::int32_t t = 0; t < 3; ++t) reach = std::max({reach, from[t], to[t]});
    return std::min(std::int32_t(reach) + 3, mask + 1);
  };
  // Past the quiet that no target can reach beyond (the taps' times with the wow's full swing),
  // the targets are needed only once the delay runs again. A delay whose newest samples sound
  // (quiet below the 4 samples any tap reaches) skips the question.
  bool tapsQuiet = false;
  if (!clear && s->quiet >= 4) {
    float bound[3], previous[3];
    tapBounds(wow, times, longest, bound);
    if (s->tapsPending)
      tapBounds(s->pendingWow, s->pendingTimes, s->pendingLongest, previous);
    else
      std::copy(std::begin(s->delay), std::end(s->delay), previous);
    tapsQuiet = s->quiet >= reachOf(previous, bound);
  }
  float target[3] = {};
  std::int32_t needed = 0;
  auto workOutTaps = [&] {
    if (s->tapsPending) {
      tapTargets(s->pendingPhase, s->pendingWow, s->pendingTimes, s->pendingLongest, s->delay);
      s->tapsPending = 0;
    }
    tapTargets(phase, wow, times, longest, target);
    needed = reachOf(s->delay, target);
  };
  if (!tapsQuiet) workOutTaps();

  // Silence in, and below -120 dBFS in all the taps reach and in the filters: the tail is
  // over. The filters are set to silence once, and from then on a chunk puts out silence and
  // writes silence where a running delay would write what is left of its tail: no resampling,
  // taps or filters (an idle instance costs little). The rest of the ring keeps what it holds,
  // so taps that later reach further (longer times, a slower tempo) find the older sound a
  // running delay would play.
  const bool resting = !clear && (tapsQuiet || s->quiet >= needed) &&
                       std::fabs(s->lowPass) < kQuiet && std::fabs(s->highPassIn) < kQuiet &&
                       std::fabs(s->highPassOut) < kQuiet && quiet(s->up) && quiet(s->down) &&
                       silent(inL, n) && silent(inR, n);
  if (tapsQuiet && !resting) workOutTaps();
  if (resting) {
    if (!s->silenced) {
      s->up = PolyphaseState{};
      s->down = PolyphaseState{};
      s->lowPass = s->highPassIn = s->highPassOut = 0.f;
      s->silenced = 1;
    }
    AM_Chunk::clearFrames(outL, n);
    AM_Chunk::clearFrames(outR, n);
    const std::int32_t next = (s->writePosition + frames2) & mask;
    // A ring that holds nothing but zeros has them where the chunk's silence goes too.
    if (ringInUse->zeros <= mask) zeroBehind(ringInUse->samples, mask, next, 0, frames2);
    ringInUse->zeros = std::min(ringInUse->zeros + frames2, mask + 1);
    s->writePosition = next;
    s->clean = std::min(s->clean + frames2, mask + 1);
    s->quiet = std::min(s->quiet + frames2, mask + 1);
    if (tapsQuiet) {
      s->pendingPhase = phase;
      s->pendingWow = wow;
      std::copy(std::begin(times), std::end(times), s->pendingTimes);
      s->pendingLongest = longest;
      s->tapsPending = 1;
    } else {
      for (std::int32_t t = 0; t < 3; ++t) s->delay[t] = target[t];
    }
    return;
  }
  s->silenced = 0;
  polyphaseUpsample2x(s->oversampled, inL, inR, n, &s->up, wide);

  const State::FilterKey filterKey{
      std::bit_cast<std::uint32_t>(v[kLowPass]), std::bit_cast<std::uint32_t>(v[kHighPass]),
      std::bit_cast<std::uint32_t>(info->sampleRate), std::bit_cast<std::uint32_t>(period)};
  if (!(filterKey == s->filterKey)) {
    // Low-pass: one pole, fading fully open above 75 %.
    constexpr float kTwoPi = 6.2831855f;
    const float note = lowPass * 70.f + 80.f;
    const float frequency = 110.f * fastExp2((note - 69.f) / 12.f);
    const float omega = std::min(kTwoPi * frequency * period, 3.1415927f);
    const float c = 2.f - std::cos(omega);
    float pole = c - std::sqrt(c * c - 1.f);
    if (lowPass > 0.75f) pole = pole * (1.f - lowPass) * 4.f;

    // High-pass: one pole by the bilinear transform at the doubled rate, 10 Hz to 8 kHz.
    const float h1 = 1.f - highPass;
    const float hpNote = (1.f - h1 * h1) * 110.f;
    const float g = std::max(10.f, std::min(110.f * fastExp2((hpNote - 69.f) / 12.f), 8000.f));
    const float a = g * 6.2831855f;
    const auto twiceRate = float(2.0 * double(info->sampleRate));
    const auto q = float(1.0 / double(twiceRate + a));
    s->lowPassPole = pole;
    s->highPassB0 = q * twiceRate;
    s->highPassA1 = (twiceRate - a) * q;
    s->filterKey = filterKey;
  }
  const float j = s->lowPassPole;
  const float b0 = s->highPassB0;
  const float a1 = s->highPassA1;

  float* ring = ringInUse->samples;
  if (clear) {
    std::atomic_ref<std::int32_t>(s->clear).store(0, std::memory_order_relaxed);
    s->clean = 0;
    s->lowPass = s->highPassIn = s->highPassOut = 0.f;
    for (std::int32_t t = 0; t < 3; ++t) s->delay[t] = target[t];
    needed = reachOf(s->delay, target);
  }
  std::int32_t w = s->writePosition & mask;
  // What the taps reach in this chunk holds no sound from before the last clear: the samples
  // written since, zeros behind them.
  if (s->clean < needed) {
    zeroBehind(ring, mask, w, std::max(s->clean, 0), needed);
    s->clean = needed;
  }
  const float inverse = 1.f / float(frames2);
  float step[3];
  for (std::int32_t t = 0; t < 3; ++t) step[t] = (target[t] - s->delay[t]) * inverse;

  AM_Vec4 d(s->delay[0], s->delay[1], s->delay[2], s->delay[2]);
  const AM_Vec4 dStep(step[0], step[1], step[2], step[2]);
  // The taps of a piece of the chunk are read before any of its samples is written, when none
  // reads a sample of that piece: pieces no longer than the shortest tap (a tap at d reads
  // floor(d) + 1 behind each sample; the glide's rounding stays far below the one sample of
  // margin). Every tap, output and ring sample is the same as one sample at a time.
  const float shortest =
      std::min({s->delay[0], s->delay[1], s->delay[2], target[0], target[1], target[2]});
  const std::int32_t piece = std::clamp(std::int32_t(shortest) - 1, 1, frames2);
  // Taps that do not glide stay where they are (d + 0 is d): runs of neighbouring samples.
  const bool steady = step[0] == 0.f && step[1] == 0.f && step[2] == 0.f;
  float lp = s->lowPass, hpIn = s->highPassIn, hpOut = s->highPassOut;
  float* frame = s->oversampled;
  alignas(16) float taps[3][256];
  for (std::int32_t begin = 0; begin < frames2; begin += piece) {
    const std::int32_t length = std::min(piece, frames2 - begin);
    if (steady) {
      for (std::int32_t t = 0; t < 3; ++t)
        readSteadyTap(ring, mask, w, s->delay[t], taps[t], length);
    } else {
      // Each tap's distance, one step further every sample.
      alignas(16) float distance[3][256];
#pragma GCC unroll 4
      for (std::int32_t i = 0; i < length; ++i) {
        d = d + dStep;
        alignas(16) float lanes[4];
        d.store(lanes);
        for (std::int32_t t = 0; t < 3; ++t) distance[t][i] = lanes[t];
      }
      for (std::int32_t t = 0; t < 3; ++t) readTap(ring, mask, w, distance[t], taps[t], length);
    }
    // The outputs and the feedback path's input, sample by sample independent; then the
    // filters, one sample after the other.
    float in[256];
    for (std::int32_t i = 0; i < length; ++i) {
      const float l = frame[2 * i];
      const float r = frame[2 * i + 1];
      const float centre = taps[1][i] * 0.7071f * centreVolume;
      frame[2 * i] = l * dry + (taps[0][i] * side + centre);
      frame[2 * i + 1] = r * dry + (taps[2][i] * side + centre);
      in[i] = (l + r) * 0.7071f + taps[1][i] * feedback;
    }
    frame += 2 * length;
    // In runs up to the ring's end, so that the write position steps without its mask. The
    // high-pass's b1 x in' is -b0 x in', and in' is the previous sample's low-pass output, whose
    // b0 x in' that sample worked out: b0 x in + b1 x in' is b0 x in - (b0 x in') with the same
    // bits (a product's sign flips with a factor's; a no-number in' is the low-pass's own, which
    // b0 x in carries too, and it comes out first).
    float b0In = b0 * hpIn;
    for (std::int32_t i = 0; i < length;) {
      const std::int32_t run = std::min(length - i, mask + 1 - w);
      float* to = ring + w;
#pragma GCC unroll 4
      for (std::int32_t k = 0; k < run; ++k) {
        const float x = in[i + k];
        lp = x + j * (lp - x);
        const float b0Lp = b0 * lp;
        const float h = (b0Lp - b0In) + a1 * hpOut;
        b0In = b0Lp;
        hpIn = lp;
        hpOut = h;
        to[k] = h;
      }
      i += run;
      w = (w + run) & mask;
    }
  }
  s->clean = std::min(s->clean + frames2, mask + 1);
  // The quiet now behind the write position: the samples written below kQuiet at the chunk's
  // end, and, when the whole chunk was, the quiet before it.
  std::int32_t below = 0;
  while (below < frames2 && std::fabs(ring[(w - 1 - below) & mask]) < kQuiet) ++below;
  s->quiet = below == frames2 ? std::min(s->quiet + frames2, mask + 1) : below;
  // Likewise the zeros (+0.0 exactly: a -0.0 is what a resting chunk would not write).
  std::int32_t zeros = 0;
  while (zeros < frames2 && std::bit_cast<std::uint32_t>(ring[(w - 1 - zeros) & mask]) == 0u)
    ++zeros;
  ringInUse->zeros = zeros == frames2 ? std::min(ringInUse->zeros + frames2, mask + 1) : zeros;
  // The glide ends exactly on the targets, whatever the rounding of the steps.
  s->delay[0] = target[0];
  s->delay[1] = target[1];
  s->delay[2] = target[2];
  s->lowPass = lp;
  s->highPassIn = hpIn;
  s->highPassOut = hpOut;
  s->writePosition = w;
  polyphaseDownsample2x(outL, outR, s->oversampled, n, &s->down, wide);
}

void renderPlain(std::int32_t offset, std::int32_t count, CircuitEntry* entry,
                 AM_ProcessInfo* info) {
  renderChunk(offset, count, entry, info, false);
}

#if defined(__x86_64__)
[[gnu::target("avx")]] void renderWide(std::int32_t offset, std::int32_t count, CircuitEntry* entry,
                                       AM_ProcessInfo* info) {
  renderChunk(offset, count, entry, info, true);
}
#endif

}  // namespace

void Selk_Delay::run(std::int32_t offset, std::int32_t count, CircuitEntry* entry,
                     AM_ProcessInfo* info) {
#if defined(__x86_64__)
  if (mWide) {
    renderWide(offset, count, entry, info);
    return;
  }
#endif
  renderPlain(offset, count, entry, info);
}
