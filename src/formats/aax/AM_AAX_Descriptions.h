#pragma once
// The AAX library's static side: the effect descriptions the host reads when it registers the
// library (one effect per named plug-in definition row, each with a mono and a stereo component,
// six meters and its create callbacks) and the create callbacks themselves.
//
// Per component the render context declares: bypass data-in port 0, MIDI in 1, out 2 and
// transport 3, private data 4 (the engine's address), audio in 5, out 6, buffer length 7,
// meters 8, and side-chain input 9 for rows with a side chain (input busses 2). Properties:
// manufacturer 'KqMf'-style code of the row, product code of row 0, stem formats, bypass,
// side chain, and the native plug-in id = row id + stem format x 8.
//
// Thread: [host], while the host registers the library or creates an instance.
#include <cstdint>
#include <string>

#include "AAX_Descriptions.h"
#include "AAX_Types.h"

struct PluginDefinition;

namespace AM_AAX {

inline constexpr std::int32_t kCreateCallbacks = 16;

// The category of a definition row's kind.
std::uint32_t categoryOfKind(std::int32_t kind);
// "com.<maker>.<name>.aax.effect.id" of a row.
std::string effectId(const PluginDefinition& row);

// The registration entry's work: one effect per row from row 0 while rows have a name, then the
// collection's manufacturer name, package name and version. Answers the last row's result.
AAX_Result GetEffectDescriptions(AAX_Collection* collection);
// 0, or -20004 when the host gives no component descriptor or property map.
AAX_Result describeEffect(AAX_EffectDescriptor* effect, std::int32_t row);
void describeComponent(std::int32_t stemFormat, AAX_ComponentDescriptor* component,
                       std::int32_t row);

// Create callback k (0 .. 15) makes the effect parameters of definition row k.
AAX_CreateProc createCallback(std::int32_t k);

}  // namespace AM_AAX
