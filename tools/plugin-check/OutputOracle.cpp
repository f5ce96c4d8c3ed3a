/*
 * Surrounds one render call with checks: arm fills the buffers with known bit patterns and keeps a
 * copy of the inputs, the pointer methods lend the channels out, and verify compares what came
 * back. Faults add up in the public counters across blocks, so one object can judge a whole run.
 */
#include "OutputOracle.h"

#include <cmath>
#include <cstring>

namespace trx_check {

namespace {

// Both markers are NaNs, which compare unequal even to themselves, so they are recognised by their
// bits through bitsOf.
constexpr std::uint32_t kSentinelBits = 0x7fc0dea1u;  // a quiet NaN nobody computes
constexpr std::uint32_t kGuardBits = 0x7fc0be11u;

float fromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::uint32_t bitsOf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

void OutputOracle::arm(std::int32_t inputs, std::int32_t outputs, std::int32_t frames,
                       const float* inputFill) {
  // A negative count becomes 0, which still leaves the guards: 4 frames give 20 floats, samples 0
  // to 3 and guards 4 to 19.
  mFrames = frames < 0 ? 0 : frames;
  const std::size_t n = std::size_t(mFrames) + kGuard;
  std::uniform_real_distribution<float> quiet(-0.01f, 0.01f);
  mInputs.assign(std::size_t(inputs), std::vector<float>(n, fromBits(kGuardBits)));
  for (auto& channel : mInputs)
    for (std::int32_t k = 0; k < mFrames; ++k)
      channel[std::size_t(k)] = inputFill ? *inputFill : quiet(mNoise);
  mInputCopies = mInputs;
  mOutputs.assign(std::size_t(outputs), std::vector<float>(n, fromBits(kGuardBits)));
  for (auto& channel : mOutputs) std::fill_n(channel.begin(), mFrames, fromBits(kSentinelBits));
}

// The pointers reach into mInputs and hold until the next arm, which rebuilds the channels.
std::vector<float*> OutputOracle::inputPointers() {
  std::vector<float*> p;
  for (auto& c : mInputs) p.push_back(c.data());
  return p;
}

std::vector<float*> OutputOracle::outputPointers() {
  std::vector<float*> p;
  for (auto& c : mOutputs) p.push_back(c.data());
  return p;
}

void OutputOracle::fail(const char* kind, const std::string& what) {
  if (violations++ == 0) firstViolation = what;
  if (kinds.find(kind) == std::string::npos)
    kinds += (kinds.empty() ? "" : ", ") + std::string(kind);
}

void OutputOracle::verify(std::uint64_t silentMask) {
  ++blocks;
  const std::string where =
      "block " + std::to_string(blocks) + " (" + std::to_string(mFrames) + " frames)";
  bool finite = true;
  for (std::size_t c = 0; c < mOutputs.size(); ++c) {
    const std::vector<float>& out = mOutputs[c];
    std::int32_t sentinels = 0, nonFinite = 0, subnormal = 0, loud = 0;
    for (std::int32_t k = 0; k < mFrames; ++k) {
      const float v = out[std::size_t(k)];
      // The sentinel is tested first because it is a NaN too and would otherwise count as
      // non-finite output.
      if (bitsOf(v) == kSentinelBits)
        ++sentinels;
      else if (!std::isfinite(v))
        ++nonFinite;
      else if (std::fpclassify(v) == FP_SUBNORMAL)
        ++subnormal;
      else if (v != 0.f)
        ++loud;
    }
    const std::string ch = where + " channel " + std::to_string(c) + ": ";
    if (sentinels) fail("unwritten", ch + std::to_string(sentinels) + " samples not written");
    if (nonFinite) {
      finite = false;
      if (!allowNonFinite)
        fail("non-finite", ch + std::to_string(nonFinite) + " non-finite samples");
    }
    if (subnormal) fail("subnormal", ch + std::to_string(subnormal) + " subnormal samples");
    // The mask has 64 bits, and a shift by 64 or more is undefined, so later channels are not
    // judged. A mask of 2 flags channel 1 alone.
    if (c < 64 && (silentMask >> c & 1u) && (loud || nonFinite))
      fail("silence flag", ch + "flagged silent but not silent");
    for (std::size_t k = std::size_t(mFrames); k < out.size(); ++k)
      if (bitsOf(out[k]) != kGuardBits) {
        fail("past the end", ch + "wrote past the block's end (sample " + std::to_string(k) + ")");
        break;
      }
  }
  // Compares bytes, guards included, since the guards' NaNs would fail a comparison as floats.
  for (std::size_t c = 0; c < mInputs.size(); ++c)
    if (std::memcmp(mInputs[c].data(), mInputCopies[c].data(), mInputs[c].size() * sizeof(float)) !=
        0)
      fail("input changed", where + " input " + std::to_string(c) + " changed");
  if (!finite) ++nonFiniteBlocks;
  lastBlockFinite = finite;
}

}  // namespace trx_check
