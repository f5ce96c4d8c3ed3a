// Fuzzes the host's raw MIDI on its way through the engine: the bytes are cut into blocks, each
// block's messages go through processMidiMessage and the block is rendered through a voice
// engine (notes, controllers, pedal, all notes off, pitch bend, duplicates, late events and
// blocks of any size, on the direct and the latency path). Output must stay finite.
//
// Input: repeated [block size byte][message count byte][messages ...]; a message is a status
// byte and its data bytes as a host delivers them, plus one byte of frame offset.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AM_ProcessInfo.h"
#include "VoiceTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static trx_test::VoiceEngine* engine = [] {
    auto* e = new trx_test::VoiceEngine();
    e->start(48000.f);
    return e;
  }();
  static std::vector<float> left(256), right(256);
  AM_ProcessInfo* info = engine->info();
  std::size_t p = 0;
  while (p + 2 <= size) {
    const std::int32_t frames = 1 + data[p++];  // 1 to 256
    std::int32_t messages = data[p++] % 32;
    while (messages-- > 0 && p < size) {
      const std::uint8_t status = data[p];
      const std::int32_t length =
          (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : (status >= 0x80 ? 3 : 1);
      const std::int32_t available = std::int32_t(std::min<std::size_t>(size - p, 3));
      const std::int32_t time = p + std::size_t(length) < size ? data[p + std::size_t(length)] : 0;
      const std::int32_t used = engine->processMidiMessage(data + p, available, time);
      p += std::size_t(std::max(used, length)) + 1;
    }
    info->blockFrames = frames;
    info->outputs[0] = left.data();
    info->outputs[1] = right.data();
    engine->process();
    for (std::int32_t k = 0; k < frames; ++k)
      if (!std::isfinite(left[std::size_t(k)]) || !std::isfinite(right[std::size_t(k)]))
        std::abort();
  }
  // Program changes need no programs here; the next input starts from silence.
  engine->handleMidiController(0, 64, 0, 0);
  for (std::uint8_t ch = 0; ch < 16; ++ch) engine->handleMidiController(ch, 123, 0, 0);
  return 0;
}
