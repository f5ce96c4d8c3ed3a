#pragma once
// Vendrak_Filter<Params>: the parameter front of the oscillator block's filter ("Filt1: Filter1",
// lane 0): two patch inputs and their gain, the cutoff with two modulation inputs and the key
// follow, the resonance with its modulation. Its values live in its lane of the block's parameter
// record (Params, the block's Vendrak_OscParams); the block's procedure computes the filter.
//
//   block->add(new Vendrak_Filter<Vendrak_OscParams>(engine, "Filt1: Filter1", block, 0));
//
// With engineSourceInputs set, "FMSrc1" and "FMSrc2" select engine modulation sources instead
// of patch sources (this product leaves it clear). A front of lane 1 offers a cutoff from -150
// (an offset or spread of lane 0's, "FiltLk").
// Thread: construction [host]; parameter access [any].
#include <cstdint>
#include <optional>

#include "Vendrak_OscFront.h"

namespace VendrakOsc {
// The filter front's records (the patch selectors hold maximum 0; the front publishes the range).
const ParameterInfo* filterTable();
}  // namespace VendrakOsc

template <class Params>
class Vendrak_Filter : public Vendrak_OscFront {
 public:
  static constexpr std::int32_t kParameterCount = 14;
  enum Parameter : std::int32_t {
    kFMSrc,
    kFBSrc,
    kFMDpt,
    kCutoff,
    kFMSrc1,
    kFMDpt1,
    kFMSrc2,
    kFMDpt2,
    kKeyFol,
    kRes,
    kResSrc,
    kDCBlk,
    kLabel,
    kResDpt,
  };

  Vendrak_Filter(AM_AudioMan* engine, const char* name, Vendrak_Osc* block, std::int32_t lane,
                 bool engineSourceInputs = false)
      : Vendrak_OscFront(engine, name, block, lane, kParameterCount, "Filter %d"),
        mEngineSourceInputs(engineSourceInputs) {
    (void)VendrakOsc::filterTable();
  }

  bool engineSourceInputs() const { return mEngineSourceInputs; }

  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override {
    if (localIndex < 0 || localIndex >= kParameterCount) return std::nullopt;
    ParameterInfo r = VendrakOsc::filterTable()[localIndex];
    const bool modulation = localIndex == kFMSrc1 || localIndex == kFMSrc2;
    if (localIndex == kCutoff && mLane == 1) {
      r.minValue = -r.maxValue;
      r.defaultValue = 0.f;
    } else if (modulation && mEngineSourceInputs) {
      // An engine modulation-source selector, whose range the parameter manager sets.
      r.ParamID = localIndex;
      r.maxValue = 0.f;
      r.flags = k_modSource | k_automatable;
    } else if (modulation || isPatchInput(localIndex)) {
      r = patchSelector(r, localIndex);
    }
    return r;
  }

  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override {
    const bool modulation = localIndex == kFMSrc1 || localIndex == kFMSrc2;
    if (isPatchInput(localIndex) || (modulation && !mEngineSourceInputs)) return patchNames(names);
    names = ValueNameView();
    return 0;
  }

  void* getParameterPointer(std::int32_t localIndex) override {
    if (localIndex == kLabel) return mLabel;
    // The resonance depth follows the label.
    return laneField(localIndex == kResDpt ? kLabel : localIndex, &Params::filterInput,
                     &Params::filterInputB, &Params::inputGain, &Params::cutoff,
                     &Params::cutoffModSource1, &Params::cutoffModDepth1, &Params::cutoffModSource2,
                     &Params::cutoffModDepth2, &Params::keyFollow, &Params::resonance,
                     &Params::resonanceSource, &Params::dcBlock, &Params::resonanceModDepth);
  }

 private:
  static bool isPatchInput(std::int32_t k) { return k == kFMSrc || k == kFBSrc || k == kResSrc; }

  bool mEngineSourceInputs = false;
};
