// Vendrak_OscRenderer: the choice of the per-sample loop's variant for a unit (the variants are
// compiled in the other Vendrak_OscKernel*.cpp files), and the oscillators that run on unheard.
// Thread: [audio].
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Vendrak_OscFilter.h"
#include "Vendrak_OscRenderer.h"

using namespace VendrakOsc;

namespace {

using Variant = void (Vendrak_OscRenderer::*)(std::int32_t);

}  // namespace

std::size_t Vendrak_OscRenderer::plannedParts() const {
  const bool others = mPlan.lags || mPlan.multiples || mPlan.sampleHold || mPlan.quantiser ||
                      mPlan.inverter1 || mPlan.inverter2 || mPlan.rectifier1 || mPlan.rectifier2;
  const bool plain = mPlan.oscillators && mPlan.plainButControls();
  const bool controls = plain && (mPlan.controls || mPlan.stepped);
  return (mPlan.oscillators ? 1 : 0) | (mPlan.filter ? 2 : 0) | (others ? 4 : 0) | (plain ? 8 : 0) |
         (controls ? 16 : 0);
}

void Vendrak_OscRenderer::renderUnitSse2(std::int32_t unit) {
  // By oversampling (2x, 4x) and parts.
  static constexpr auto kVariants = []<std::size_t... kParts>(std::index_sequence<kParts...>) {
    return std::array<std::array<Variant, kPartSets>, 2>{
        {{&Vendrak_OscRenderer::renderUnitSse2Part<2, compiledParts(kParts)>...},
         {&Vendrak_OscRenderer::renderUnitSse2Part<4, compiledParts(kParts)>...}}};
  }
  (std::make_index_sequence<kPartSets>());
  (this->*kVariants[mOversampling == 4 ? 1 : 0][plannedParts()])(unit);
}

void Vendrak_OscRenderer::renderUnitAvx2(std::int32_t unit) {
  static constexpr auto kVariants = []<std::size_t... kParts>(std::index_sequence<kParts...>) {
    return std::array<std::array<Variant, kPartSets>, 2>{
        {{&Vendrak_OscRenderer::renderUnitAvx2Part<2, compiledParts(kParts)>...},
         {&Vendrak_OscRenderer::renderUnitAvx2Part<4, compiledParts(kParts)>...}}};
  }
  (std::make_index_sequence<kPartSets>());
  (this->*kVariants[mOversampling == 4 ? 1 : 0][plannedParts()])(unit);
}

void Vendrak_OscRenderer::advanceIdleOscillators() {
  // The phase steps as the oscillator step takes it without modulation, sample by sample.
  const AM_Vec4 increment = mVoice.frameIncrement * AM_Vec4(1.f / float(mOversampling));
  AM_Vec4 phase = mVoice.phase;
  // Unrolled: the loop's own count and test were two thirds of an idle voice's step (the adds
  // themselves, one after the other, are what the samples need).
#pragma GCC unroll 8
  for (std::int32_t s = 0; s < 16 * mOversampling * mUnits; ++s) phase += increment;
  mVoice.phase = phase;
  mVoice.lastIncrement = increment;
}

float Vendrak_OscRenderer::cutoffCoefficientAt(float cutoff) const {
  return mFallback ? cutoffCoefficient(cutoff, mVoice.angleScale)
                   : tableCoefficient(mP.cutoffTable, cutoff);
}
