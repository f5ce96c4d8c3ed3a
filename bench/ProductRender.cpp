// Renders a fixed amount of the instrument's default sound, for counting its instructions with
// callgrind (bench/product-callgrind runs it): `bench_product_render [--block N] [--press S]
// [--set S MODULE PARAMETER VALUE] [--rate HZ] [--preset FILE] <voices> <seconds> [release]`
// loads the preset file when given (the default sound otherwise), holds that many keys (0: an
// instance that plays nothing), lets them go after `release` seconds when given, presses one
// more key (A4) after S seconds when given, sets a parameter to the value its text names (for
// instance `--set 1 PhsIV Vibrato 50`) after S seconds when given, and renders for that many
// seconds at 48 kHz (or the rate given, 22,050 to 192,000 Hz) in host blocks of N frames (256
// unless given; a whole number of 16-frame units, 16 to 4096), then prints the voice-frames (the
// frames times the voices that sound: one for a mono or legato sound, whatever the keys), the
// frames and the host calls rendered, and a digest of every sample's bits.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ProductBenchHarness.h"
#include "QuietLog.h"

int main(int argc, char** argv) {
  std::int32_t blockFrames = ProductBenchHarness::kBlockFrames;
  double pressAt = -1.0;
  double setAt = -1.0;
  const char* setModule = nullptr;
  const char* setParameter = nullptr;
  const char* setText = nullptr;
  float rate = ProductBenchHarness::kRate;
  const char* preset = nullptr;
  while (argc > 2 && argv[1][0] == '-') {
    if (std::strcmp(argv[1], "--set") == 0 && argc > 5) {
      setAt = std::atof(argv[2]);
      setModule = argv[3];
      setParameter = argv[4];
      setText = argv[5];
      argc -= 5;
      argv += 5;
      continue;
    }
    if (std::strcmp(argv[1], "--block") == 0)
      blockFrames = std::atoi(argv[2]);
    else if (std::strcmp(argv[1], "--press") == 0)
      pressAt = std::atof(argv[2]);
    else if (std::strcmp(argv[1], "--rate") == 0)
      rate = float(std::atof(argv[2]));
    else if (std::strcmp(argv[1], "--preset") == 0)
      preset = argv[2];
    else
      break;
    argc -= 2;
    argv += 2;
  }
  const int voices = argc > 1 ? std::atoi(argv[1]) : 8;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
  const double releaseAt = argc > 3 ? std::atof(argv[3]) : -1.0;
  if (voices < 0 || voices > 16 || !(seconds > 0.0) || seconds > 60.0 || blockFrames < 16 ||
      blockFrames > 4096 || blockFrames % 16 != 0 || pressAt > 60.0 || setAt > 60.0 ||
      !(rate >= 22050.f) || rate > 192000.f) {
    std::fprintf(stderr,
                 "usage: bench_product_render [--block 16..4096, a multiple of 16] [--press "
                 "seconds] [--set seconds module parameter value] [--rate 22050..192000] [--preset "
                 "file] <voices 0..16> <seconds up to 60> [release seconds]\n");
    return 2;
  }
  QuietLog quiet;
  long blocks = 0;
  float sum = 0.f;
  std::uint64_t digest = 0xcbf29ce484222325ull;
  long sounding = voices;
  try {
    ProductBenchHarness harness(voices, blockFrames, rate, preset ? preset : "");
    if (!harness.polyphonic() && voices > 0) sounding = voices > 8 ? 2 : 1;
    blocks = long(seconds * rate / float(blockFrames));
    auto blockAt = [&](double at) { return at >= 0.0 ? long(at * rate / float(blockFrames)) : -1; };
    const long releaseBlock = blockAt(releaseAt);
    const long pressBlock = blockAt(pressAt);
    const long setBlock = setModule ? blockAt(setAt) : -1;
    for (long b = 0; b < blocks; ++b) {
      if (b == releaseBlock) harness.release();
      if (b == pressBlock) harness.press(69);
      if (b == setBlock && !harness.set(setModule, setParameter, setText)) {
        std::fprintf(stderr, "bench_product_render: no parameter %s %s taking \"%s\"\n", setModule,
                     setParameter, setText);
        return 2;
      }
      harness.block();
      sum += harness.lastSample();
      harness.digest(digest);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_product_render: %s\n", e.what());
    return 1;
  }
  std::printf("voice-frames %ld\n", blocks * blockFrames * sounding);
  std::printf("frames %ld\n", blocks * blockFrames);
  std::printf("calls %ld\n", blocks * long(voices > 8 ? 2 : 1));
  std::printf("checksum %g\n", double(sum));
  std::printf("digest %016llx\n", static_cast<unsigned long long>(digest));
  return 0;
}
