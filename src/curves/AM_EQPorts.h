#pragma once
// The port layout of the band equaliser views (AM_View_FixedEQ with six or four bands,
// AM_View_GenericEQ_View with eight). With B bands there are S = 3B + 1 settings: the frequency
// of band k at k, its gain at B + k, its Q at 2B + k and "Output Gain" at 3B (continuous); the
// meter twin of each setting, named with " M", at S + the same place; "EQ Mode" (integer) at 2S.
//
//   const char* const kNames[] = {"Freq Low", "Freq High", "Gain Low", ..., "Output Gain"};
//   const auto kPorts = makeEQPorts(kNames);       // 2 x 7 + 1 ports
//   float* gain = eqBandValue(mFrequency, mGain, mQ, mOutputGain, 2, 3);  // band 2's gain
//
// Thread: [any].
#include <array>
#include <cstddef>
#include <cstdint>

#include "AM_CurveParts.h"
#include "AM_Format.h"
#include "ParameterPort.h"

// The ports of the S settings that nameOf(i) names (a C string), in port order.
template <std::size_t S, class NameOf>
std::array<ParameterPortDescription, 2 * S + 1> makeEQPorts(NameOf nameOf) {
  std::array<ParameterPortDescription, 2 * S + 1> ports{};
  for (std::size_t i = 0; i < 2 * S + 1; ++i) {
    ParameterPortDescription& p = ports[i];
    p.index = std::int32_t(i);
    p.typeCount = 1;
    if (i < S) {
      AM_STD::sprintf(p.name, "%s", nameOf(i));
      p.types = AM_CurveParts::kFloatTypes;
    } else if (i < 2 * S) {
      AM_STD::sprintf(p.name, "%s M", nameOf(i - S));
      p.types = AM_CurveParts::kMeterTypes;
    } else {
      AM_STD::sprintf(p.name, "EQ Mode");
      p.types = AM_CurveParts::kIntTypes;
    }
  }
  return ports;
}

template <std::size_t S>
std::array<ParameterPortDescription, 2 * S + 1> makeEQPorts(const char* const (&names)[S]) {
  return makeEQPorts<S>([&](std::size_t i) { return names[i]; });
}

// The value at place n (0 .. 3B) of a view's settings or of their meters: the bands' rows and the
// output gain after them; null for any other place.
template <class T>
T* eqBandValue(T* frequency, T* gain, T* q, T& outputGain, std::int32_t bands, std::int32_t n) {
  if (n < 0 || n > 3 * bands) return nullptr;
  if (n == 3 * bands) return &outputGain;
  T* const rows[3] = {frequency, gain, q};
  return &rows[n / bands][n % bands];
}
