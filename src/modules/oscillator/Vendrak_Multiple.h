#pragma once
// Vendrak_Multiple<Params>: the parameter front of one multiple (mixer and ring modulator) of the
// oscillator block ("Multi1: Multiple1" lane 0, "Multi2: Multiple2" lane 1): four patch inputs
// in two pairs, a ring-modulation input and the two pairs' gains. Its values live in its lane of
// the block's parameter record (Params, the block's Vendrak_OscParams); the block's procedure
// computes the multiple.
//
//   block->add(new Vendrak_Multiple<Vendrak_OscParams>(engine, "Multi1: Multiple1", block, 0));
//
// Thread: construction [host]; parameter access [any].
#include <cstdint>
#include <optional>

#include "Vendrak_OscFront.h"

namespace VendrakOsc {
// The multiples' records (the five inputs hold maximum 0; the fronts publish the block's range).
const ParameterInfo* multipleTable();
}  // namespace VendrakOsc

template <class Params>
class Vendrak_Multiple : public Vendrak_OscFront {
 public:
  static constexpr std::int32_t kParameterCount = 8;
  enum Parameter : std::int32_t { kIn1A, kIn1B, kInRM, kIn2A, kIn2B, kGain12, kGain34, kLabel };

  Vendrak_Multiple(AM_AudioMan* engine, const char* name, Vendrak_Osc* block, std::int32_t lane)
      : Vendrak_OscFront(engine, name, block, lane, kParameterCount, "Multiple %d") {
    (void)VendrakOsc::multipleTable();
  }

  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override {
    if (localIndex < 0 || localIndex >= kParameterCount) return std::nullopt;
    const ParameterInfo& stored = VendrakOsc::multipleTable()[localIndex];
    return localIndex <= kIn2B ? patchSelector(stored, localIndex) : stored;
  }

  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override {
    if (localIndex >= kIn1A && localIndex <= kIn2B) return patchNames(names);
    names = ValueNameView();
    return 0;
  }

  void* getParameterPointer(std::int32_t localIndex) override {
    if (localIndex == kLabel) return mLabel;
    return laneField(localIndex, &Params::in1A, &Params::in1B, &Params::inRM, &Params::in2A,
                     &Params::in2B, &Params::gain12, &Params::gain34);
  }
};
