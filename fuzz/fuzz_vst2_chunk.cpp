// Fuzzes the VST2 state chunk as a host hands it over: arbitrary bytes go to effSetChunk of one
// effect (bank and program alike, by the first byte), over the engine layer's test product, and
// the state is taken again so that what was read also goes through the writer. Short inputs are
// copied to exactly their size, so a read past the chunk is seen.
#include <cstdint>
#include <cstring>
#include <memory>

#include "AM_VST_Chunk.h"
#include "AM_VST_Entry.h"
#include "TestProduct.h"

namespace {

vst2::VstIntPtr quietHost(vst2::AEffect*, vst2::VstInt32 opcode, vst2::VstInt32, vst2::VstIntPtr,
                          void*, float) {
  return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

AM_AudioMan* makeProduct(std::uint32_t pluginId) { return new trx_test::TestProduct(pluginId); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static trx_test::ProductEnvironment* env = new trx_test::ProductEnvironment();
  static vst2::AEffect* effect = createVstEffect(&quietHost, &makeProduct, trx_test::kTestSynthId);
  (void)env;
  if (!effect || size < 1) return 0;
  const bool preset = data[0] & 1;
  auto chunk = std::make_unique<char[]>(size > 1 ? size - 1 : 1);
  std::memcpy(chunk.get(), data + 1, size - 1);
  std::string name;
  programNameFromChunk(chunk.get(), size - 1, name);
  effect->dispatcher(effect, vst2::effSetChunk, preset ? 1 : 0, vst2::VstIntPtr(size - 1),
                     chunk.get(), 0.f);
  void* out = nullptr;
  effect->dispatcher(effect, vst2::effGetChunk, preset ? 1 : 0, 0, &out, 0.f);
  return 0;
}
