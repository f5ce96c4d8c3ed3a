#pragma once
// The name tables of the layered graphic's filter effects, each a list of 32-character entries
// ended by an empty one: the effects its editor offers under "Add New..." (filterEffectNames),
// the names of an effect's ten parameters (effectParameterNames), and the geometry and frame
// value names (geometryValueNames).
//
// Thread: [any]; constant tables.
#include <cstdint>

inline constexpr std::int32_t kFilterEffectCount = 10;
inline constexpr std::int32_t kEffectParameterCount = 10;
inline constexpr std::int32_t kGeometryValueCount = 8;

extern const char filterEffectNames[kFilterEffectCount + 1][32];
extern const char effectParameterNames[kEffectParameterCount + 1][32];
extern const char geometryValueNames[kGeometryValueCount + 1][32];
