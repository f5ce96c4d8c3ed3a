#pragma once
// The AAX-shaped interface layer: the numbers every part of it shares. There is no AAX host on
// Linux, so this layer stands in for the host's side of the plug-in interface: the records and
// calls the wrapper in formats/aax uses, and the host-side objects a host (our test host) drives
// it through.
//
// Four-character codes are 32-bit integers with the first character in the top byte.
// Thread: constants only.
#include <cstdint>

using AAX_Result = std::int32_t;
using AAX_CTypeID = std::uint32_t;
using AAX_CFieldIndex = std::int32_t;

constexpr AAX_CTypeID AAX_fourCharCode(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
         std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

// Result codes.
inline constexpr AAX_Result AAX_SUCCESS = 0;
inline constexpr AAX_Result AAX_ERROR_INVALID_PARAMETER_ID = -20001;
inline constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
inline constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_INDEX = -20006;
inline constexpr AAX_Result AAX_ERROR_INVALID_FIELD_INDEX = -20025;

// Component and meter property ids.
inline constexpr std::int32_t AAX_PROPERTY_MANUFACTURER_ID = 11;
inline constexpr std::int32_t AAX_PROPERTY_PRODUCT_ID = 12;
inline constexpr std::int32_t AAX_PROPERTY_PLUGIN_ID_NATIVE = 13;
inline constexpr std::int32_t AAX_PROPERTY_INPUT_STEM_FORMAT = 51;
inline constexpr std::int32_t AAX_PROPERTY_OUTPUT_STEM_FORMAT = 52;
inline constexpr std::int32_t AAX_PROPERTY_CAN_BYPASS = 60;
inline constexpr std::int32_t AAX_PROPERTY_SUPPORTS_SIDE_CHAIN = 116;
inline constexpr std::int32_t AAX_PROPERTY_METER_TYPE = 200;
inline constexpr std::int32_t AAX_PROPERTY_METER_ORIENTATION = 201;

// Stem formats.
inline constexpr std::int32_t AAX_STEM_FORMAT_MONO = 1;
inline constexpr std::int32_t AAX_STEM_FORMAT_STEREO = 0x10002;

// Meter types.
inline constexpr std::int32_t AAX_METER_TYPE_INPUT = 0;
inline constexpr std::int32_t AAX_METER_TYPE_OUTPUT = 1;

// Plug-in categories.
inline constexpr std::uint32_t AAX_CATEGORY_NONE = 0;
inline constexpr std::uint32_t AAX_CATEGORY_EQ = 0x1;
inline constexpr std::uint32_t AAX_CATEGORY_DYNAMICS = 0x2;
inline constexpr std::uint32_t AAX_CATEGORY_REVERB = 0x8;
inline constexpr std::uint32_t AAX_CATEGORY_DELAY = 0x10;
inline constexpr std::uint32_t AAX_CATEGORY_MODULATION = 0x20;
inline constexpr std::uint32_t AAX_CATEGORY_HARMONIC = 0x40;
inline constexpr std::uint32_t AAX_CATEGORY_SOFTWARE_GENERATOR = 0x800;

// MIDI node types.
inline constexpr std::int32_t AAX_MIDI_NODE_LOCAL_INPUT = 0;
inline constexpr std::int32_t AAX_MIDI_NODE_LOCAL_OUTPUT = 1;
inline constexpr std::int32_t AAX_MIDI_NODE_TRANSPORT = 3;

// Proc pointer numbers of an effect: its effect-parameters and its editor create callbacks.
inline constexpr std::int32_t AAX_PROC_PTR_EFFECT_PARAMETERS = 0;
inline constexpr std::int32_t AAX_PROC_PTR_EFFECT_GUI = 1;

// The port type of a data-in port that keeps the last packet posted to it.
inline constexpr std::int32_t AAX_DATA_PORT_TYPE_BUFFERED = 1;

// Host notifications: offline rendering starts and ends.
inline constexpr AAX_CTypeID AAX_NOTIFICATION_OFFLINE_START = AAX_fourCharCode("AXof");
inline constexpr AAX_CTypeID AAX_NOTIFICATION_OFFLINE_END = AAX_fourCharCode("AXox");

// Parameter types.
enum class AAX_ParameterType : std::int32_t { Discrete = 0, Continuous = 1 };
