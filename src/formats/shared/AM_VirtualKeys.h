#pragma once
// The virtual keys that the VST 2 and VST 3 interfaces number alike, as the editor's key codes:
// return 4 (13), escape 6 (27), left 11 (28), up 12 (30), right 13 (29), down 14 (31) and F1-F5
// 40-44 ('g', 'c', 's', 'i', 'h'). Each format adds the keys it passes besides.
//
//   AM_Formats::editorCodeOfVirtualKey(12);   // 30 (up)
//   AM_Formats::editorCodeOfVirtualKey(7);    // 0: not one of them
//
// Thread: [any]; a constant table.
#include <cstdint>

namespace AM_Formats {

// The editor's code of the virtual key; 0 for a key not in the list.
std::int32_t editorCodeOfVirtualKey(std::int32_t virtualKey);

}  // namespace AM_Formats
