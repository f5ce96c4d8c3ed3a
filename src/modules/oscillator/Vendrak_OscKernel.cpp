// Vendrak_OscRenderer: the choice of the per-sample loop's variant for a chunk (the variants are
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

using Variant = void (Vendrak_OscRenderer::*)(bool);

}  // namespace

std::size_t Vendrak_OscRenderer::plannedParts() const {
  const Plan& p = mPlan;
  const bool others = p.lags || p.multiples || p.sampleHold || p.quantiser || p.inverter1 ||
                      p.inverter2 || p.rectifier1 || p.rectifier2;
  // The terms a plain plan has off, in the groups the variants test (chunkSamples' kTerms).
  const bool rest = p.lags || p.sampleHold || p.quantiser || p.inverter1 || p.inverter2 ||
                    p.rectifier1 || p.rectifier2 || p.pm;
  const bool fractal = p.fractalRatio || p.fractalWindow || p.shapeWindow;
  const bool shaping = p.pd || p.volumeMod || p.multiples;
  std::size_t terms = 0;
  if (p.oscillators && !rest) {
    if (!p.fm && !fractal && !shaping)
      terms = p.controls || p.stepped ? 2 : 1;
    else if (!fractal && !shaping)
      terms = 3;
    else if (!p.fm && !shaping)
      terms = 4;
    else if (!p.fm && !fractal)
      terms = 5;
  }
  return (p.oscillators ? 1 : 0) | (p.filter ? 2 : 0) | (others ? 4 : 0) | terms << 3;
}

void Vendrak_OscRenderer::renderUnitsSse2(bool deferred) {
  // By oversampling (2x, 4x) and parts.
  static constexpr auto kVariants = []<std::size_t... kParts>(std::index_sequence<kParts...>) {
    return std::array<std::array<Variant, kPartSets>, 2>{
        {{&Vendrak_OscRenderer::renderUnitsSse2Part<2, compiledParts(kParts)>...},
         {&Vendrak_OscRenderer::renderUnitsSse2Part<4, compiledParts(kParts)>...}}};
  }
  (std::make_index_sequence<kPartSets>());
  (this->*kVariants[mOversampling == 4 ? 1 : 0][plannedParts()])(deferred);
}

void Vendrak_OscRenderer::renderUnitsAvx2(bool deferred) {
  static constexpr auto kVariants = []<std::size_t... kParts>(std::index_sequence<kParts...>) {
    return std::array<std::array<Variant, kPartSets>, 2>{
        {{&Vendrak_OscRenderer::renderUnitsAvx2Part<2, compiledParts(kParts)>...},
         {&Vendrak_OscRenderer::renderUnitsAvx2Part<4, compiledParts(kParts)>...}}};
  }
  (std::make_index_sequence<kPartSets>());
  (this->*kVariants[mOversampling == 4 ? 1 : 0][plannedParts()])(deferred);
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
