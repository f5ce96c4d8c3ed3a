// Fuzzes the oscillator block with what reaches it from outside: parameter values (a preset or
// a host may hold any number; here every word of the parameter record, bypassing the parameter
// manager's ranges), the engine's modulation rows it reads (keys, controllers, LFOs) and the
// name of a "GateOn" query. Two chunks of one voice are rendered through the normal or the
// fallback procedure; the output and the CV rows must be finite, or the target stops.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "OscProduct.h"

namespace {

class QuietOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

struct Setup {
  QuietOutput quiet;
  trx_test::ProductEnvironment environment;
  trx_test::OscProduct engine;
  Vendrak_OscParams record{};
  std::vector<unsigned char> voice;
  AM_ProcessProc normal = nullptr;
  AM_ProcessProc fallback = nullptr;

  Setup() {
    AM_Platform::installDebugOutput(&quiet);
    engine.engage();
    AM_ProcessInfo* info = engine.getProcessInfo();
    info->sampleRate = 48000.f;
    info->samplePeriod = 1.f / 48000.f;
    engine.reset();
    record = *engine.block->params();
    const auto bytes = std::size_t(engine.block->getDataBlockSize());
    voice.assign(bytes, 0);
    std::memcpy(voice.data(), engine.block->voiceState(0), bytes);
    normal = engine.block->getProcessProc(info);
    AM_ProcessInfo zero = *info;
    zero.sampleRate = 0.f;
    fallback = engine.block->getProcessProc(&zero);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup* setup = new Setup();
  if (size < 1) return 0;
  trx_test::OscProduct& e = setup->engine;
  Vendrak_Osc* block = e.block;
  AM_ProcessInfo* info = e.getProcessInfo();
  const bool fallback = (data[0] & 1) != 0;
  ++data;
  --size;

  // Every input starts from the engaged block's record and a fresh voice.
  Vendrak_OscParams* p = block->params();
  *p = setup->record;
  Vendrak_OscVoice* voice = block->voiceState(0);
  std::memcpy(static_cast<void*>(voice), setup->voice.data(), setup->voice.size());
  voice->resetFlag = 1;

  // The record's words, then the modulation rows, then a query name.
  const std::size_t recordBytes = offsetof(Vendrak_OscParams, calibratedRate);
  const std::size_t toRecord = std::min(size, recordBytes);
  std::memcpy(p, data, toRecord);
  // Pointers and the block's own rows are the engine's, never a value from outside.
  p->tapMap[0] = p->tapMap[1] = nullptr;
  p->firstModSlot = block->firstModSlot();
  data += toRecord;
  size -= toRecord;
  const std::size_t rowBytes = std::size_t(info->rowCount) * 16 * sizeof(float);
  const std::size_t toRows = std::min(size, rowBytes);
  std::memset(info->modulationBuffers, 0, rowBytes);
  std::memcpy(info->modulationBuffers, data, toRows);
  data += toRows;
  size -= toRows;
  const std::string name(reinterpret_cast<const char*>(data), size);

  CircuitEntry entry;
  entry.module = block;
  entry.dataBlock = voice;
  entry.parameterBlock = p;
  entry.outputChannel = 2;
  entry.voice = 0;
  for (int chunk = 0; chunk < 2; ++chunk) {
    std::int32_t offset = 0, count = 4;
    (fallback ? setup->fallback : setup->normal)(&offset, &count, &entry, info);
    for (std::int32_t c = 2; c < 4; ++c)
      for (std::int32_t i = 0; i < 64; ++i)
        if (!std::isfinite(info->channelBuffers[64 * c + i])) std::abort();
    for (std::int32_t r = block->firstModSlot(); r < block->firstModSlot() + 2; ++r)
      for (std::int32_t i = 0; i < 16; ++i)
        if (!std::isfinite(info->modulationBuffers[16 * r + i])) std::abort();
  }
  float value = 0.f;
  block->queryNamedValue(name.c_str(), value);
  return 0;
}
