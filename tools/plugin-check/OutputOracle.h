#pragma once
// The output oracle every rendered block passes: before the call the outputs are filled with a
// NaN of a bit pattern of our own, the inputs with quiet noise, and guard samples follow each
// channel; after the call no sentinel may be left, nothing non-finite or subnormal written, no
// guard or input touched, and a channel flagged silent must be silent.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace trx_check {

class OutputOracle {
 public:
  static constexpr std::int32_t kGuard = 16;

  // Channels of frames plus guards, armed for the next call.
  void arm(std::int32_t inputs, std::int32_t outputs, std::int32_t frames,
           const float* inputFill = nullptr);
  // Judges the call; silentMask: the channels the plug-in flagged silent.
  void verify(std::uint64_t silentMask = 0);

  std::vector<float*> inputPointers();
  std::vector<float*> outputPointers();
  const std::vector<float>& output(std::size_t channel) const { return mOutputs.at(channel); }
  std::int32_t frames() const { return mFrames; }

  // Non-finite output is expected (a check feeding NaN) and not counted as a violation.
  bool allowNonFinite = false;
  std::int64_t blocks = 0;
  std::int64_t violations = 0;
  std::string firstViolation;
  std::string kinds;  // each kind of violation seen, in order: "unwritten, past the end, ..."
  std::int32_t nonFiniteBlocks = 0;  // blocks with non-finite output while allowed
  bool lastBlockFinite = true;

 private:
  void fail(const char* kind, const std::string& what);

  std::vector<std::vector<float>> mInputs, mInputCopies, mOutputs;
  std::int32_t mFrames = 0;
  std::mt19937 mNoise{12345};
};

}  // namespace trx_check
