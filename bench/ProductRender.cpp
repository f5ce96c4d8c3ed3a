// Renders a fixed amount of the instrument's default sound, for counting its instructions with
// callgrind (bench/product-callgrind runs it): `bench_product_render <voices> <seconds>
// [release]` holds that many keys (0: an instance that plays nothing), lets them go after
// `release` seconds when given, and renders for that many seconds at 48 kHz in 256-frame host
// blocks, then prints the voice-frames and the frames rendered, and a digest of every sample's
// bits.
#include <cstdio>
#include <cstdlib>

#include "ProductBenchHarness.h"
#include "QuietLog.h"

int main(int argc, char** argv) {
  const int voices = argc > 1 ? std::atoi(argv[1]) : 8;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
  const double releaseAt = argc > 3 ? std::atof(argv[3]) : -1.0;
  if (voices < 0 || voices > 16 || !(seconds > 0.0) || seconds > 60.0) {
    std::fprintf(stderr, "usage: bench_product_render <voices 0..16> <seconds up to 60>\n");
    return 2;
  }
  QuietLog quiet;
  long blocks = 0;
  float sum = 0.f;
  std::uint64_t digest = 0xcbf29ce484222325ull;
  {
    ProductBenchHarness harness(voices);
    blocks = long(seconds * ProductBenchHarness::kRate / ProductBenchHarness::kBlockFrames);
    const long releaseBlock =
        releaseAt >= 0.0
            ? long(releaseAt * ProductBenchHarness::kRate / ProductBenchHarness::kBlockFrames)
            : -1;
    for (long b = 0; b < blocks; ++b) {
      if (b == releaseBlock) harness.release();
      harness.block();
      sum += harness.lastSample();
      harness.digest(digest);
    }
  }
  std::printf("voice-frames %ld\n", blocks * ProductBenchHarness::kBlockFrames * voices);
  std::printf("frames %ld\n", blocks * ProductBenchHarness::kBlockFrames);
  std::printf("checksum %g\n", double(sum));
  std::printf("digest %016llx\n", static_cast<unsigned long long>(digest));
  return 0;
}
