#pragma once
// The value names of four enumerated parameters of the core module "PCore": the patch format
// ("PForm"), the patch compression ("PComp"), the channel layout ("ChLay") and the surround
// options ("SurrO"). The parameter manager's value-name query hands out exactly these texts, in
// value order; two lists hold one name more than is handed out ("nksf" of the patch formats and
// "mono-surround" of the channel layouts).
//
//   ValueNameView names = AM_CoreOptionLists::channelLayoutNames();   // 8 names
//
// Thread: [any]. Constant data from load on.
#include "AM_ValueNames.h"

namespace AM_CoreOptionLists {

// The whole lists, in value order; each text fits its 32-byte field with its zero byte.
extern const ValueName kPatchFormats[4];       // "native", "qvp", "qvp extended", "nksf"
extern const ValueName kPatchCompressions[2];  // "all modules", "active only"
extern const ValueName kChannelLayouts[9];     // "auto/surround" ... "mono-surround"
extern const ValueName kSurroundOptions[3];    // "all channels", "no lfe", "dry c + lfe"

// The names handed out: the first three patch formats, both compressions, the first eight
// channel layouts and all three surround options.
ValueNameView patchFormatNames();
ValueNameView patchCompressionNames();
ValueNameView channelLayoutNames();
ValueNameView surroundOptionNames();

}  // namespace AM_CoreOptionLists
