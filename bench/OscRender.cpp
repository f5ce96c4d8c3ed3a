// Renders a fixed amount of audio through the oscillator block, for counting its instructions
// with callgrind (bench/osc-callgrind runs it): `bench_osc_render <voices> <seconds>` renders
// that many voices for that many seconds at 48 kHz in 64-frame chunks and prints the
// voice-frames rendered. Only the block's procedure is meant to be counted
// (--toggle-collect), so the engine's start-up does not matter.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "OscBenchHarness.h"

namespace {

class QuietOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const int voices = argc > 1 ? std::atoi(argv[1]) : 4;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
  if (voices < 1 || voices > 64 || !(seconds > 0.0) || seconds > 60.0) {
    std::fprintf(stderr, "usage: bench_osc_render <voices 1..64> <seconds up to 60>\n");
    return 2;
  }
  QuietOutput quiet;
  AM_Platform::installDebugOutput(&quiet);
  long chunks = 0;
  float last = 0.f;
  {
    OscBenchHarness harness(voices);
    chunks = long(seconds * OscBenchHarness::kRate / OscBenchHarness::kChunkFrames);
    for (long c = 0; c < chunks; ++c) {
      harness.chunk();
      last += harness.lastSample();
    }
  }
  AM_Platform::installDebugOutput(nullptr);
  std::printf("voice-frames %ld\n", chunks * OscBenchHarness::kChunkFrames * voices);
  std::printf("checksum %g\n", double(last));
  return 0;
}
