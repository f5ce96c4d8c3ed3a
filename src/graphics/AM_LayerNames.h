#pragma once
// The name table of the eight image resampling filters of layered graphics, as enumeration names
// of look properties (32-character entries ending with an empty one): "Nearest Neighbour",
// "Bilinear", "Cubic", "Catrom", "Mitchell", "Cubic 2pass", "Catrom 2pass", "Mitchell 2pass".
// The blend-mode names of the layers are blendModeNames (AM_BlendModes.h).
//
// Thread: [any]; a constant table.
#include <cstdint>

inline constexpr std::int32_t kResampleFilterCount = 8;

extern const char resampleFilterNames[kResampleFilterCount + 1][32];
