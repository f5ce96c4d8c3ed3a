// The record tables of the multiple and filter fronts (templates over the block's record, whose
// tables are shared by every instance).
#include "Vendrak_Filter.h"
#include "Vendrak_Multiple.h"
#include "Vendrak_OscRecords.h"

namespace VendrakOsc {

namespace {

// Describes the parameters of two modules as compile-time rows and hands them out as ParameterInfo
// tables. The rows stay private to this file; callers reach them only through the two functions at
// the end, each of which gets its own instantiation of records.
constexpr std::uint32_t kKnob = 0xf;  // fine steps, smoothed, automatable, MIDI-learnable

// A row gives two names, a type, the lowest, highest and default value, then flags: Gain12 runs
// from 0 to 100 and starts at 100. The input selectors hold 0 in all three numbers, so this table
// states no range for them.
constexpr ParameterSpec kMultipleRows[8] = {
    {"In1A", "Input1", k_int, 0.f, 0.f, 0.f, 0},
    {"In1B", "Input2", k_int, 0.f, 0.f, 0.f, 0},
    {"InRM", "InputRM", k_int, 0.f, 0.f, 0.f, 0},
    {"In2A", "Input3", k_int, 0.f, 0.f, 0.f, 0},
    {"In2B", "Input4", k_int, 0.f, 0.f, 0.f, 0},
    {"Gain12", "Gain12", k_float, 0.f, 100.f, 100.f, kKnob},
    {"Gain34", "Gain34", k_float, 0.f, 100.f, 100.f, kKnob},
    {"Label", "Label", k_chunkText, 0.f, 32.f, 0.f, 0x8000000},
};

// The written size must follow the rows: a fifteenth row under 14 fails to compile, but a size of
// 15 with fourteen rows compiles and leaves an empty last one.
constexpr ParameterSpec kFilterRows[14] = {
    {"FMSrc", "Input", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"FBSrc", "InputB", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"FMDpt", "InputGain", k_float, -48.f, 48.f, 0.f, kKnob},
    {"Cutoff", "Cutoff", k_float, 0.f, 150.f, 150.f, kKnob},
    {"FMSrc1", "FreqModSrc1", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"FMDpt1", "FreqModDepth1", k_float, -150.f, 150.f, 0.f, kKnob},
    {"FMSrc2", "FreqModSrc2", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"FMDpt2", "FreqModDepth2", k_float, -150.f, 150.f, 0.f, kKnob},
    {"KeyFol", "KeyFollow", k_float, 0.f, 100.f, 0.f, kKnob},
    {"Res", "Resonance", k_float, 0.f, 100.f, 0.f, kKnob},
    {"ResSrc", "ResCVSrc", k_int, 0.f, 0.f, 0.f, k_automatable},
    {"DCBlk", "DCBlock", k_int, 0.f, 1.f, 0.f, k_automatable},
    {"Label", "Label", k_chunkText, 0.f, 32.f, 0.f, 0x8000000},
    {"ResDpt", "ResModDepth", k_float, -100.f, 100.f, 0.f, kKnob},
};

}  // namespace

// The array is itself the template argument, so it needs static storage; a local array would not
// compile here.
const ParameterInfo* multipleTable() { return records<kMultipleRows>(); }

const ParameterInfo* filterTable() { return records<kFilterRows>(); }

}  // namespace VendrakOsc
