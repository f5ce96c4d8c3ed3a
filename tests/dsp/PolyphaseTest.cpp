// The half-band resamplers measured from their output: DC gain, the level of a low sine through
// up- and down-sampling, the rejection of images and aliases (printed), chunking, silence,
// misaligned buffers and a long full-scale run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AM_Polyphase.h"
#include "AM_VectorLevel.h"
#include "LogCapture.h"

namespace polyphase_test_cpp {
namespace {

namespace {

constexpr double kPi = 3.141592653589793;

// Floats on a 16-byte boundary, zeroed, plus `offset` floats in front (a misaligned buffer).
class Buffer {
 public:
  explicit Buffer(std::size_t floats, std::size_t offset = 0)
      : mMemory(
            static_cast<float*>(std::aligned_alloc(16, ((floats + offset) * 4 + 15) / 16 * 16))),
        mData(mMemory.get() + offset) {
    for (std::size_t i = 0; i < floats + offset; ++i) mMemory.get()[i] = 0.f;
  }
  float* data() { return mData; }
  float& operator[](std::size_t i) { return mData[i]; }

 private:
  struct Free {
    void operator()(float* p) const { std::free(p); }
  };
  std::unique_ptr<float, Free> mMemory;
  float* mData;
};

struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(std::size_t frames = 0) : left(frames), right(frames) {}
};

Stereo sine(std::size_t frames, double rate, double frequency, double amplitude) {
  Stereo s(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    s.left[i] = float(amplitude * std::sin(2 * kPi * frequency * double(i) / rate));
    s.right[i] = float(amplitude * std::cos(2 * kPi * frequency * double(i) / rate));
  }
  return s;
}

Stereo noise(std::size_t frames, unsigned seed, float amplitude) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  Stereo s(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    s.left[i] = dist(rng);
    s.right[i] = dist(rng);
  }
  return s;
}

// Amplitude of the component at `frequency` in x[start .. start + length), by projection on a
// sine and a cosine (exact when the span holds whole cycles).
double amplitudeAt(const std::vector<float>& x, std::size_t start, std::size_t length, double rate,
                   double frequency) {
  double c = 0.0, s = 0.0;
  for (std::size_t i = start; i < start + length; ++i) {
    const double angle = 2 * kPi * frequency * double(i) / rate;
    c += x[i] * std::cos(angle);
    s += x[i] * std::sin(angle);
  }
  return 2.0 * std::hypot(c, s) / double(length);
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// The resamplers on whole signals, in chunks of `chunk` frames (the state carries over).
// wide: the x86-64-v3 copy of the loops.
std::vector<float> upsample(const Stereo& in, std::size_t chunk = 64, bool wide = false) {
  const std::size_t frames = in.left.size();
  Buffer out(4 * frames);
  PolyphaseState state{};
  for (std::size_t at = 0; at < frames; at += chunk) {
    const int n = int(std::min(chunk, frames - at));
    polyphaseUpsample2x(out.data() + 4 * at, in.left.data() + at, in.right.data() + at, n, &state,
                        wide);
  }
  return std::vector<float>(out.data(), out.data() + 4 * frames);
}

// An interleaved signal at the higher rate (two frames per vector) back into channels.
Stereo deinterleave(const std::vector<float>& interleaved) {
  Stereo s(interleaved.size() / 2);
  for (std::size_t f = 0; f < s.left.size(); ++f) {
    s.left[f] = interleaved[2 * f];
    s.right[f] = interleaved[2 * f + 1];
  }
  return s;
}

std::vector<float> interleave(const Stereo& s) {
  std::vector<float> out(2 * s.left.size());
  for (std::size_t f = 0; f < s.left.size(); ++f) {
    out[2 * f] = s.left[f];
    out[2 * f + 1] = s.right[f];
  }
  return out;
}

Stereo downsample(const std::vector<float>& interleaved, int factor, std::size_t chunk = 64,
                  bool wide = false) {
  const std::size_t frames = interleaved.size() / (2 * std::size_t(factor));
  Buffer in(interleaved.size());
  for (std::size_t i = 0; i < interleaved.size(); ++i) in[i] = interleaved[i];
  Stereo out(frames);
  PolyphaseState first{}, second{};
  for (std::size_t at = 0; at < frames; at += chunk) {
    const int n = int(std::min(chunk, frames - at));
    if (factor == 2)
      polyphaseDownsample2x(out.left.data() + at, out.right.data() + at, in.data() + 4 * at, n,
                            &second, wide);
    else
      polyphaseDownsample4x(out.left.data() + at, out.right.data() + at, in.data() + 8 * at, n,
                            &second, &first, wide);
  }
  return out;
}

// Up by 2 (or twice by 2) and down by the same factor.
Stereo roundTrip(const Stereo& in, int factor) {
  std::vector<float> up = upsample(in);
  if (factor == 4) up = upsample(deinterleave(up));
  return downsample(up, factor);
}

TEST(Polyphase, ConstantsPassWithGainOne) {
  const std::size_t frames = 4096;
  Stereo constant(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    constant.left[i] = 0.75f;
    constant.right[i] = -0.25f;
  }
  const std::vector<float> up = upsample(constant);
  for (std::size_t f = frames - 100; f < frames; ++f)
    for (int lane = 0; lane < 4; ++lane)
      ASSERT_NEAR(up[4 * f + lane], lane % 2 ? -0.25f : 0.75f, 1e-5f) << f << " " << lane;
  // The decimators on a constant signal at the higher rate.
  for (int factor : {2, 4}) {
    std::vector<float> high(2 * factor * frames);
    for (std::size_t i = 0; i < high.size(); ++i) high[i] = i % 2 ? -0.25f : 0.75f;
    const Stereo down = downsample(high, factor);
    for (std::size_t f = frames - 100; f < frames; ++f) {
      ASSERT_NEAR(down.left[f], 0.75f, 1e-5f) << factor << "x frame " << f;
      ASSERT_NEAR(down.right[f], -0.25f, 1e-5f) << factor << "x frame " << f;
    }
  }
}

TEST(Polyphase, LowSinesSurviveUpAndDownWithinOneHundredthOfADecibel) {
  struct Case {
    double rate, frequency;
    int factor;
  } cases[] = {
      {48000, 100, 2}, {48000, 1000, 2}, {48000, 5000, 2}, {44100, 2205, 2},
      {48000, 100, 4}, {48000, 1000, 4}, {48000, 5000, 4}, {96000, 9600, 4},
  };
  for (const Case& c : cases) {
    // Whole cycles from frame 2000 on (every frequency divides the rate by a whole number).
    const std::size_t period = std::size_t(c.rate / c.frequency), span = period * 40;
    const Stereo in = sine(2000 + span, c.rate, c.frequency, 0.5);
    const Stereo out = roundTrip(in, c.factor);
    for (const auto* channel : {&out.left, &out.right}) {
      const double level = amplitudeAt(*channel, 2000, span, c.rate, c.frequency);
      EXPECT_NEAR(decibels(level / 0.5), 0.0, 0.01)
          << c.factor << "x at " << c.frequency << " Hz of " << c.rate << " Hz";
    }
  }
}

// The upsampler's image of a tone at f lies at rate - f of the doubled rate; the decimators fold
// a tone at rate - f of the higher rate onto f. Each rejection (the level of the image or alias
// against the tone) is printed; measured at 48 kHz: upsampler 64.5 dB (1 kHz) and 53.6 dB
// (5 kHz), decimators 110 dB or more.
TEST(Polyphase, UpsamplerImagesAreAtLeast50AndDecimatorAliasesAtLeast100dBDown) {
  const double rate = 48000;
  struct Case {
    const char* what;
    int factor;             // 1: the upsampler
    double tone, measured;  // at the rate where they occur
    double minimum;         // dB
  } cases[] = {
      {"upsampler image of 1 kHz at 47 kHz", 1, 1000, 47000, 50},
      {"upsampler image of 5 kHz at 43 kHz", 1, 5000, 43000, 50},
      {"2x decimator alias of 47 kHz at 1 kHz", 2, 47000, 1000, 100},
      {"2x decimator alias of 43 kHz at 5 kHz", 2, 43000, 5000, 100},
      {"4x decimator alias of 95 kHz at 1 kHz", 4, 95000, 1000, 100},
      {"4x decimator alias of 49 kHz at 1 kHz", 4, 49000, 1000, 100},
      {"4x decimator alias of 47 kHz at 1 kHz", 4, 47000, 1000, 100},
  };
  for (const Case& c : cases) {
    const std::size_t span = 96 * 100;  // whole cycles of every tone at every rate here
    double rejection = 0.0;
    if (c.factor == 1) {
      const Stereo in = sine(4000 + span, rate, c.tone, 0.5);
      const Stereo up = deinterleave(upsample(in));
      const double tone = amplitudeAt(up.left, 8000, 2 * span, 2 * rate, c.tone);
      const double image = amplitudeAt(up.left, 8000, 2 * span, 2 * rate, c.measured);
      rejection = decibels(tone / image);
    } else {
      const double high = rate * c.factor;
      const Stereo in = sine(c.factor * (4000 + span), high, c.tone, 0.5);
      const Stereo down = downsample(interleave(in), c.factor);
      rejection = decibels(0.5 / amplitudeAt(down.left, 4000, span, rate, c.measured));
    }
    std::printf("%s: %.1f dB\n", c.what, rejection);
    RecordProperty(c.what, std::to_string(rejection) + " dB");
    EXPECT_GE(rejection, c.minimum) << c.what;
  }
}

// One call of n frames gives what n calls of one frame give, for the chunk sizes around a
// multiple of four.
TEST(Polyphase, ChunksOfOneThreeFourAndFiveEqualFrameByFrame) {
  const std::size_t frames = 1 + 3 + 4 + 5 + 5 + 4 + 3 + 1;
  const Stereo in = noise(frames, 7, 1.f);
  const std::vector<float> up1 = upsample(in, 1);
  const std::vector<float> highRate = upsample(deinterleave(up1), 1);
  for (const std::vector<std::size_t>& chunks :
       {std::vector<std::size_t>{1, 3, 4, 5, 5, 4, 3, 1},
        std::vector<std::size_t>{5, 4, 3, 1, 3, 4, 5, 1}}) {
    Buffer up(4 * frames), down2(4 * frames), down4(8 * frames);
    for (std::size_t i = 0; i < 4 * frames; ++i) down2[i] = up1[i];
    for (std::size_t i = 0; i < 8 * frames; ++i) down4[i] = highRate[i];
    Stereo out2(frames), out4(frames);
    PolyphaseState upState{}, downState{}, first{}, second{};
    std::size_t at = 0;
    for (std::size_t n : chunks) {
      polyphaseUpsample2x(up.data() + 4 * at, in.left.data() + at, in.right.data() + at, int(n),
                          &upState);
      polyphaseDownsample2x(out2.left.data() + at, out2.right.data() + at, down2.data() + 4 * at,
                            int(n), &downState);
      polyphaseDownsample4x(out4.left.data() + at, out4.right.data() + at, down4.data() + 8 * at,
                            int(n), &second, &first);
      at += n;
    }
    ASSERT_EQ(at, frames);
    EXPECT_EQ(std::vector<float>(up.data(), up.data() + 4 * frames), up1);
    const Stereo ref2 = downsample(up1, 2, 1), ref4 = downsample(highRate, 4, 1);
    EXPECT_EQ(out2.left, ref2.left);
    EXPECT_EQ(out2.right, ref2.right);
    EXPECT_EQ(out4.left, ref4.left);
    EXPECT_EQ(out4.right, ref4.right);
  }
}

TEST(Polyphase, SilenceFromAZeroStateIsExactlyZeroAndCountsBelowOneDoNothing) {
  const Stereo silence(256);
  for (float v : upsample(silence)) ASSERT_EQ(v, 0.f);
  const std::vector<float> high(8 * 256, 0.f);
  for (int factor : {2, 4}) {
    const Stereo down = downsample(high, factor);
    for (float v : down.left) ASSERT_EQ(v, 0.f);
    for (float v : down.right) ASSERT_EQ(v, 0.f);
  }
  // Counts of 0 or below leave buffers and state alone.
  Buffer buffer(16);
  for (int i = 0; i < 16; ++i) buffer[i] = 9.f;
  float left[4] = {1, 1, 1, 1}, right[4] = {1, 1, 1, 1};
  PolyphaseState state{}, other{};
  state.stageOutput[5] = AM_Vec4(3.f);
  for (int frames : {0, -1, -1000}) {
    polyphaseUpsample2x(buffer.data(), left, right, frames, &state);
    polyphaseDownsample2x(left, right, buffer.data(), frames, &state);
    polyphaseDownsample4x(left, right, buffer.data(), frames, &state, &other);
    halfbandAllpassChain(buffer.data(), frames, &state);
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(buffer[i], 9.f);
  EXPECT_EQ(left[0], 1.f);
  EXPECT_EQ(state.stageOutput[5][0], 3.f);
  EXPECT_EQ(other.stageOutput[0][0], 0.f);
}

// A buffer off the 16-byte grid is the caller's fault; it is reported and processed all the
// same, with the results of an aligned buffer, and nothing is thrown.
TEST(Polyphase, MisalignedBuffersGiveTheAlignedResultsAndAreReported) {
  resetPolyphaseAlignmentReportForTesting();
  const std::size_t frames = 37;
  const Stereo in = noise(frames, 11, 1.f);
  const std::vector<float> high = upsample(deinterleave(upsample(in)));
  trx_test::LogCapture log;
  for (std::size_t offset : {1, 2, 3}) {
    Buffer up(4 * frames, offset), in2(4 * frames, offset), in4(8 * frames, offset),
        chain(8 * frames, offset);
    for (std::size_t i = 0; i < 4 * frames; ++i) in2[i] = high[i];
    for (std::size_t i = 0; i < 8 * frames; ++i) in4[i] = chain[i] = high[i];
    PolyphaseState s1{}, s2{}, s3{}, s4{}, s5{};
    Stereo out2(frames), out4(frames);
    ASSERT_NO_THROW(
        polyphaseUpsample2x(up.data(), in.left.data(), in.right.data(), int(frames), &s1));
    ASSERT_NO_THROW(
        polyphaseDownsample2x(out2.left.data(), out2.right.data(), in2.data(), int(frames), &s2));
    ASSERT_NO_THROW(polyphaseDownsample4x(out4.left.data(), out4.right.data(), in4.data(),
                                          int(frames), &s3, &s4));
    ASSERT_NO_THROW(halfbandAllpassChain(chain.data(), int(2 * frames), &s5));

    EXPECT_EQ(std::vector<float>(up.data(), up.data() + 4 * frames), upsample(in)) << offset;
    const Stereo ref2 = downsample(std::vector<float>(high.begin(), high.begin() + 4 * frames), 2);
    EXPECT_EQ(out2.left, ref2.left) << offset;
    EXPECT_EQ(out2.right, ref2.right) << offset;
    const Stereo ref4 = downsample(high, 4);
    EXPECT_EQ(out4.left, ref4.left) << offset;
    EXPECT_EQ(out4.right, ref4.right) << offset;
    Buffer aligned(8 * frames);
    for (std::size_t i = 0; i < 8 * frames; ++i) aligned[i] = high[i];
    PolyphaseState s6{};
    halfbandAllpassChain(aligned.data(), int(2 * frames), &s6);
    for (std::size_t i = 0; i < 8 * frames; ++i) ASSERT_EQ(chain[i], aligned[i]) << offset;
  }
  // Once per process, not once per chunk.
  EXPECT_EQ(log.text(), "ALERT: bad memory alignment\n");
}

// The copy of the loops for x86-64-v3 processors gives the baseline's bits (signs of zero too),
// for loud noise, a square at the highest frequency and silence, in whole and odd chunks.
TEST(Polyphase, TheWideCopyGivesTheBaselineBits) {
  if (AM_Platform::vectorLevel() != AM_Platform::VectorLevel::kAvx2)
    GTEST_SKIP() << "no x86-64-v3 processor (or TROMMELUX_SIMD=sse2)";
  const std::size_t frames = 1000;
  Stereo square(frames), silence(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    square.left[i] = i % 2 ? -1.f : 1.f;
    square.right[i] = -0.f;
  }
  const auto sameBits = [](const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
  };
  for (const Stereo& in : {noise(frames, 5, 4.f), square, silence}) {
    for (std::size_t chunk : {std::size_t(64), std::size_t(37)}) {
      const std::vector<float> up = upsample(in, chunk);
      EXPECT_TRUE(sameBits(upsample(in, chunk, true), up)) << chunk;
      const std::vector<float> high = upsample(deinterleave(up), chunk);
      for (int factor : {2, 4}) {
        const std::vector<float> signal =
            factor == 2 ? up : std::vector<float>(high.begin(), high.begin() + 8 * frames);
        const Stereo plain = downsample(signal, factor, chunk);
        const Stereo wide = downsample(signal, factor, chunk, true);
        EXPECT_TRUE(sameBits(wide.left, plain.left)) << factor << "x, chunk " << chunk;
        EXPECT_TRUE(sameBits(wide.right, plain.right)) << factor << "x, chunk " << chunk;
      }
    }
  }
}

// Megabytes of full-scale input of the worst kinds (noise, a square at the highest frequency)
// in 64-frame chunks: every output stays finite and within the filters' worst-case gain (the
// sum of the impulse response's magnitudes: 3.06 for the upsampler, 5.19 for the 2x decimator,
// at most 5.19^2 for the 4x one); an unstable coefficient would run to infinity instead.
TEST(Polyphase, LongFullScaleRunsStayFiniteAndBounded) {
  const std::size_t frames = 1 << 18;  // at the lower rate
  const auto square = [](std::size_t n) {
    Stereo s(n);
    for (std::size_t i = 0; i < n; ++i) {
      s.left[i] = i % 2 ? -1.f : 1.f;
      s.right[i] = -s.left[i];
    }
    return s;
  };
  const auto peakOf = [](const std::vector<float>& values) {
    float peak = 0.f;
    for (float v : values) peak = std::isfinite(v) ? std::max(peak, std::fabs(v)) : INFINITY;
    return peak;
  };
  for (bool useNoise : {true, false}) {
    const auto make = [&](std::size_t n) { return useNoise ? noise(n, 3, 1.f) : square(n); };
    const char* what = useNoise ? "noise" : "square";
    EXPECT_LT(peakOf(upsample(make(frames))), 3.06f) << what;
    for (int factor : {2, 4}) {
      const float bound = factor == 2 ? 5.19f : 5.19f * 5.19f;
      const Stereo down = downsample(interleave(make(frames * factor)), factor);
      EXPECT_LT(peakOf(down.left), bound) << what << " " << factor << "x";
      EXPECT_LT(peakOf(down.right), bound) << what << " " << factor << "x";
    }
  }
}

}  // namespace

}  // namespace
}  // namespace polyphase_test_cpp
