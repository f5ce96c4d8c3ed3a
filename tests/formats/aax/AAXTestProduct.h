#pragma once
// Test support: the product the AAX tests and the test bundle run, the engine tests' voice
// product with a module of the parameter kinds the AAX declarations care about, its one-row
// definition table and the factory the wrapper makes engines with.
#include <atomic>
#include <cstdint>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_PluginDefinition.h"
#include "TestEngine.h"
#include "VoiceProduct.h"

namespace trx_test {

// The test product with the parameters the AAX declarations care about: a float of -1..1, an
// integer of 0..3 that asks for a host refresh, a meter, a chunk, an internal one and named
// values.
class AAXTestProduct : public VoiceProduct {
 public:
  void createModules() override {
    VoiceProduct::createModules();
    if (getPluginID() != kTestSynthId) return;
    aaxModule = new TestModule(
        this, "AAX1: AaxTest",
        {param("Bal", "Balance", k_float, -1.f, 1.f, 0.f, k_automatable),
         param("Rfr", "Refresh", k_int, 0.f, 3.f, 1.f, k_automatable | k_refreshAll),
         param("Mtr", "Meter", k_meter, 0.f, 1.f, 0.f, k_automatable),
         param("Blob", "Blob", k_chunk, 0.f, 64.f, 0.f, k_automatable),
         param("Int", "Internal", k_float, 0.f, 10.f, 2.f),
         param("Div", "Division", k_int, 0.f, 23.f, 4.f, k_automatable | k_valueNames),
         param("Half", "Half", k_int, 0.f, 10.f, 2.f, k_automatable)});
    aaxModule->setNamedParameter(5);
    addToMainLoop(aaxModule);
  }
  std::int32_t aaxIndex(std::int32_t local) const { return indexOf(aaxModule, local); }
  // Counts the MIDI messages that reached the engine on a thread not marked real-time (the
  // engine then does what may block, such as building a program's tables).
  std::int32_t processMidiMessage(const std::uint8_t* bytes, std::int32_t length,
                                  std::int32_t time) override {
    if (!AM_STD::isRealtimeThread()) midiOutsideRealtime.fetch_add(1);
    return VoiceProduct::processMidiMessage(bytes, length, time);
  }
  TestModule* aaxModule = nullptr;
  std::atomic<std::int32_t> midiOutsideRealtime{0};
};

// One row, the test synth's, unless a test installs another table.
inline const PluginDefinition* aaxDefinitionTable() {
  static const PluginDefinition rows[AM_PluginDefinitions::kRows] = {
      {0, kTestSynthId, 2, "TestSynth", fourCharCode("TsMf"), "Qorv", 0, 2, 1, 800, 400}};
  return rows;
}

// GCC 12 takes the engine's destroying operator delete for a mismatch with operator new when it
// sees both in one function.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
inline AM_AudioMan* makeAAXTestProduct(std::uint32_t) { return new AAXTestProduct(); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace trx_test
