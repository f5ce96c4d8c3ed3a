#pragma once
// The parameter records of the oscillator block and its fronts: each module keeps its rows as a
// constant table of ParameterSpec and hands out the checked ParameterInfo records built from
// them once per process (thread-safe one-time initialisation, on the first caller's thread).
//
//   constexpr ParameterSpec kRows[] = {{"Tune", "Tune", k_float, 0.f, 24.f, 0.f, 0xf}, ...};
//   const ParameterInfo& tune = VendrakOsc::records<kRows>()[1];
//
// Thread: [any].
#include <array>
#include <cstddef>

#include "ParameterInfo.h"

namespace VendrakOsc {

template <const auto& kRows>
const ParameterInfo* records() {
  static const auto table = [] {
    std::array<ParameterInfo, std::size(kRows)> built;
    for (std::size_t k = 0; k < built.size(); ++k) built[k] = parameterInfoFrom(kRows[k]);
    return built;
  }();
  return table.data();
}

}  // namespace VendrakOsc
