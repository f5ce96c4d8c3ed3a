#pragma once
// The render context of one AAX instance: the fields the component descriptions declare, one
// pointer-sized slot per field in field-index order, filled by the host before each render
// callback.
//
// Thread: [audio]; the host owns the context and what its fields point to.
#include <cstddef>
#include <cstdint>

#include "AAX_Midi.h"
#include "AAX_Types.h"

struct AM_AAX_RenderContext {
  const std::int32_t* bypass;          // 0: data-in port, the master bypass (0 or 1)
  AAX_MidiNode* midiIn;                // 1: local MIDI input
  AAX_MidiNode* midiOut;               // 2: local MIDI output
  AAX_MidiNode* transportNode;         // 3: gives the host transport
  void* privateData;                   // 4: the engine's address, written by ResetFieldData
  const float* const* inputs;          // 5: input channels
  float* const* outputs;               // 6: output channels
  const std::int32_t* bufferLength;    // 7: frames of the block
  float* const* meters;                // 8: 2 (mono) or 4 (stereo) meter values
  const std::int32_t* sideChainIndex;  // 9: side-chain channel in the inputs (side-chain rows)
};

namespace AM_AAX_Field {
inline constexpr AAX_CFieldIndex index(std::size_t offset) {
  return AAX_CFieldIndex(offset / sizeof(void*));
}
inline constexpr AAX_CFieldIndex kBypass = index(offsetof(AM_AAX_RenderContext, bypass));
inline constexpr AAX_CFieldIndex kMidiIn = index(offsetof(AM_AAX_RenderContext, midiIn));
inline constexpr AAX_CFieldIndex kMidiOut = index(offsetof(AM_AAX_RenderContext, midiOut));
inline constexpr AAX_CFieldIndex kTransport = index(offsetof(AM_AAX_RenderContext, transportNode));
inline constexpr AAX_CFieldIndex kPrivateData = index(offsetof(AM_AAX_RenderContext, privateData));
inline constexpr AAX_CFieldIndex kInputs = index(offsetof(AM_AAX_RenderContext, inputs));
inline constexpr AAX_CFieldIndex kOutputs = index(offsetof(AM_AAX_RenderContext, outputs));
inline constexpr AAX_CFieldIndex kBufferLength =
    index(offsetof(AM_AAX_RenderContext, bufferLength));
inline constexpr AAX_CFieldIndex kMeters = index(offsetof(AM_AAX_RenderContext, meters));
inline constexpr AAX_CFieldIndex kSideChain = index(offsetof(AM_AAX_RenderContext, sideChainIndex));
inline constexpr std::int32_t kFieldCount = 10;
}  // namespace AM_AAX_Field

static_assert(AM_AAX_Field::kBypass == 0 && AM_AAX_Field::kMidiIn == 1 &&
              AM_AAX_Field::kMidiOut == 2 && AM_AAX_Field::kTransport == 3 &&
              AM_AAX_Field::kPrivateData == 4 && AM_AAX_Field::kInputs == 5 &&
              AM_AAX_Field::kOutputs == 6 && AM_AAX_Field::kBufferLength == 7 &&
              AM_AAX_Field::kMeters == 8 && AM_AAX_Field::kSideChain == 9);
static_assert(sizeof(AM_AAX_RenderContext) == AM_AAX_Field::kFieldCount * sizeof(void*));
