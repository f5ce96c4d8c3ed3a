// Runs under ThreadSanitizer as well: a setter thread switches a bypass and a routing parameter
// while the audio thread ticks and renders the circuit.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "AM_CircuitObject.h"
#include "AM_ParameterAccess.h"
#include "CircuitTestSupport.h"

namespace circuit_concurrency_test_cpp {
namespace {

using trx_test::CircuitEngine;
using trx_test::ProbeModule;

TEST(CircuitConcurrency, BypassAndRoutingChangesReachTheAudioThreadWhole) {
  CircuitEngine engine(2);
  auto* circuit = engine.add(new AM_CircuitObject(&engine, "CRC: Circuit", 2, 0));
  circuit->addRouting(8, "Route", 0);
  auto* source = engine.add(new ProbeModule(&engine, "SRC: Source"), circuit);
  source->setSignal(0.25f);
  // The source gives 0.25 and this module 1, so the output level tells whether the bypass lets the
  // dry signal through.
  auto* dc =
      engine.add(new ProbeModule(&engine, "DC: Dc", AM_AudioObject::k_typeBypassable), circuit);
  dc->setSignal(1.f);
  engine.engage(48000.f);
  // The routing parameter was added first and takes index 0; the bypassable module's switch
  // follows at 1.
  const std::int32_t routing = engine.indexOf(circuit, 0);
  const std::int32_t bypass = engine.indexOf(circuit, 1);

  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (std::int32_t i = 0; i < 3000; ++i) {
      engine.setParameterValue(bypass, float(i & 1), false);
      engine.setParameterValue(routing, float(i % 8), false);
    }
    // The loop ends at i = 2999 with bypass 1 and routing 7, so these last writes are real
    // changes.
    engine.setParameterValue(bypass, 0.f, false);
    engine.setParameterValue(routing, 5.f, false);
    done.store(true, std::memory_order_release);
  });

  std::int32_t outOfRange = 0;
  std::int32_t chunks = 0;
  while (!done.load(std::memory_order_acquire)) {
    engine.tick();
    engine.chunk();
    ++chunks;
    const std::int32_t route = circuit->getRouting(0);
    if (route < 0 || route > 7) ++outOfRange;
    // Between the processed 1 and the dry 0.25, whatever the fade's state.
    for (std::int32_t k = 0; k < 64; ++k) {
      const float v = engine.channel(0)[k];
      // Written as a negated range so that NaN counts as a failure too, since it fails both
      // comparisons.
      if (!(v >= 0.25f - 1e-4f && v <= 1.f + 1e-4f)) ++outOfRange;
    }
  }
  setter.join();
  EXPECT_EQ(outOfRange, 0);

  // The last values win once the audio thread has taken them.
  for (std::int32_t i = 0; i < 200; ++i) {
    // The 200 rounds of 64 samples are about 0.27 s at 48 kHz, time for a running fade to end
    // before crossfading is checked.
    engine.tick();
    engine.chunk();
  }
  EXPECT_EQ(circuit->getRouting(0), 5);
  const CircuitProcessList* list = circuit->processList();
  const CircuitEntry& entry = list->entries[list->bypassSwitches[0].entryIndex];
  EXPECT_EQ(entry.module, dc);
  // A bypass value of 0 means switched off: the entry's flag is clear, no fade runs and the dry
  // 0.25 comes out.
  EXPECT_EQ(entry.flags & k_entrySwitchedOn, 0u);
  EXPECT_EQ(entry.crossfading, 0);
  EXPECT_FALSE(circuit->isModuleActive(dc->getModuleId()));
  EXPECT_EQ(engine.channel(0)[63], 0.25f);
}

namespace {
// Chooses its procedure by its "Variant" parameter; each writes its own level.
class VariantModule : public ProbeModule {
 public:
  explicit VariantModule(AM_AudioMan* engine)
      : ProbeModule(engine, "VAR: Variant", 0, 1,
                    {trx_test::param("Var", "Variant", k_int, 0, 1, 0,
                                     k_notifyModule | k_broadcastChange)}) {}
  AM_ProcessProc getProcessProc(AM_ProcessInfo*) override {
    const auto* block = static_cast<const std::int32_t*>(getParameterStruct());
    // The setter thread may write the value meanwhile, hence loadInt rather than a plain read;
    // without a block the low level is chosen.
    return block && AM_ParameterAccess::loadInt(block) == 1 ? &high : &low;
  }

 private:
  static void write(CircuitEntry* entry, AM_ProcessInfo* info, std::int32_t* offset,
                    std::int32_t* count, float level) {
    // Offset and count are in steps of 16 samples and a channel has 64: channel 1, offset 1, count
    // 2 fills floats 80 to 111.
    float* out = info->channelBuffers + entry->outputChannel * 64 + 16 * *offset;
    for (std::int32_t k = 0; k < 16 * *count; ++k) out[k] = level;
  }
  static void low(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                  AM_ProcessInfo* info) {
    write(entry, info, offset, count, 0.5f);
  }
  static void high(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                   AM_ProcessInfo* info) {
    write(entry, info, offset, count, 1.f);
  }
};
}  // namespace

// Flips the variant on one thread while another renders; the first sample of each chunk must show
// one of the two procedures' levels.
TEST(CircuitConcurrency, ProceduresReplacedByABroadcastFromAnotherThread) {
  CircuitEngine engine(2);
  auto* circuit = engine.add(new AM_CircuitObject(&engine, "CRC: Circuit", 2, 0));
  auto* variant = engine.add(new VariantModule(&engine), circuit);
  engine.engage(48000.f);
  const std::int32_t index = engine.indexOf(variant, 0);

  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (std::int32_t i = 0; i < 2000; ++i) engine.setParameterValue(index, float(i & 1), false);
    engine.setParameterValue(index, 1.f, false);
    done.store(true, std::memory_order_release);
  });
  std::int32_t wrong = 0;
  while (!done.load(std::memory_order_acquire)) {
    engine.tick();
    engine.chunk();
    const float v = engine.channel(0)[0];
    // Both levels are exact in binary and written directly, so a plain comparison works.
    if (v != 0.5f && v != 1.f) ++wrong;
  }
  setter.join();
  EXPECT_EQ(wrong, 0);
  // join() has made the final write visible, and one tick is enough for it to reach the next
  // chunk.
  engine.tick();
  engine.chunk();
  EXPECT_EQ(engine.channel(0)[63], 1.f) << "the last broadcast's procedure runs";
}

}  // namespace
}  // namespace circuit_concurrency_test_cpp
