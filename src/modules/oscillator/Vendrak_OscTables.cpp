#include "Vendrak_OscTables.h"

#include <cmath>
#include <numbers>

#include "ModeScales.h"

namespace VendrakOsc {

namespace {

constexpr ValueName kPatchSourceNames[kPatchListLength] = {
    {"none"},          {"Current"},       {"Pink"},          {"White"},      {"Osc1 raw wave"},
    {"Osc2 raw wave"}, {"Osc3 raw wave"}, {"Osc4 raw wave"}, {"Osc1"},       {"Osc2"},
    {"Osc3"},          {"Osc4"},          {"Lowpass1"},      {"Highpass1"},  {"Lowpass2"},
    {"Highpass2"},     {"Multiple1"},     {"Multiple2"},     {"Multiple3"},  {"Multiple4"},
    {"Inverter1"},     {"Inverter2"},     {"Rectifier1"},    {"Rectifier2"}, {"Lag1A"},
    {"Lag1B"},         {"Lag2A"},         {"Lag2B"},         {"Seq4"},       {"Seq8"},
    {"Seq12"},         {"Seq16"},         {"ADSR1"},         {"ADSR2"},      {"ADSR3"},
    {"ADSR4"},         {"ModWheel"},      {"PitchWheel"},    {"Velocity"},   {"Key1"},
    {"Pressure"},      {"Breath"},        {"Gate"},          {"XPress"},     {"BP1"},
    {"BP2"},           {"LP6_1"},         {"LP6_2"},         {"LP12_1"},     {"LP12_2"},
    {"LP18_1"},        {"LP18_2"},        {"LFO1 Tri"},      {"LFO2 Tri"},   {"Quantiser1"},
    {"S&H1"},          {"LFO1 Sqr"},      {"LFO2 Sqr"},      {"LFO1 Rnd"},   {"LFO2 Rnd"},
    {"Filter3 LP"},    {"Filter4 LP"},    {"Filter3 HP"},    {"Filter4 HP"}, {"Filter3 BP"},
    {"Filter4 BP"},    {"Map1"},          {"Map2"},          {"Ramp1"},      {"Ramp2"},
    {"Key2"},          {"n/a"},           {"Random"},        {"Alternate"},  {"StackIndex"},
    {"n/a"},
};

// The sources this product computes: the second instances of the inverter, rectifier, lag pair,
// the third and fourth oscillator, multiple and filter lanes, the second LFO, envelopes 3 and 4,
// the second mapper and the ramps have no module here.
constexpr bool kAvailable[kPatchSourceCount] = {
    true,  true,  true,  true,                              // none, Current, Pink, White
    true,  true,  false, false,                             // raw waves
    true,  true,  false, false,                             // oscillators
    true,  true,  false, false,                             // Lowpass1, Highpass1, 2, 2
    true,  true,  false, false,                             // multiples
    true,  false, true,  false,                             // inverters, rectifiers
    true,  true,  false, false,                             // lags
    true,  true,  true,  true,                              // sequencer outputs
    true,  true,  false, false,                             // ADSR1 .. 4
    true,  true,  true,  true,  true,  true,  true, true,   // ModWheel .. XPress
    true,  false, true,  false, true,  false, true, false,  // BP1 .. LP18_2
    true,  false,                                           // LFO Tri
    true,  true,                                            // Quantiser1, S&H1
    true,  false, true,  false,                             // LFO Sqr, Rnd
    false, false, false, false, false, false,               // filter lanes 3 and 4
    true,  false,                                           // Map1, Map2
    false, false,                                           // Ramp1, Ramp2
    true,  false,                                           // Key2, n/a
    true,  true,  true,                                     // Random, Alternate, StackIndex
};

constexpr float kShapes[kShapeRows][kShapeValues] = {
    {0.5f, 0.5f, 0.f, 0.f, 1.f, 1.f, -1.f, 2.f, 0.f, 0.f, 1.f, 1.f, 0.99f},
    {0.5f, 0.f, 0.5f, 0.5f, 0.5f, 1.f, 1.f, 0.f, 0.f, 0.f, 1.f, 1.f, 0.99f},
    {1.f, 1.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 0.f, 0.f, 1.f, 1.f, 0.96f},
    {0.75f, 0.75f, 0.f, 0.f, 1.f, 2.f, -1.5f, 2.f, 0.f, 0.f, 1.f, 1.f, 0.97f},
    {0.5f, 0.5f, 0.f, 0.5f, 0.5f, 1.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.99f},
    {0.5f, 0.5f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 1.f, 0.f, 1.f, 32.f, 0.995f},
    {0.5f, 0.5f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 2.f, 1.f, -1.f, 32.f, 0.995f},
    {0.5f, 0.5f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 1.f, 0.f, 2.f, 32.f, 0.995f},
};

constexpr PhaseModResolution kPhaseModResolutions[8] = {
    {0.03f, 0.f, 0.f},  {0.3f, 0.f, 0.f}, {3.f, 0.f, 0.f}, {0.f, 100.f, 0.f},
    {0.f, 1000.f, 0.f}, {0.f, 0.f, 0.5f}, {0.f, 0.f, 5.f}, {0.f, 0.f, 10.f},
};

constexpr FractalWindow kFractalWindows[4] = {
    {0.f, 0.f, 1.f}, {0.f, 1.f, 1.f}, {1.f, 2.f, -1.f}, {0.f, 1.f, 2.f}};

}  // namespace

const ValueName* patchSourceNames() { return kPatchSourceNames; }

bool isPatchSourceAvailable(std::int32_t source) {
  return source >= 0 && source < kPatchSourceCount && kAvailable[source];
}

const float (&phaseDistortionShape(std::int32_t row))[kShapeValues] {
  return kShapes[row >= 0 && row < kShapeRows ? row : 0];
}

PhaseModResolution phaseModResolution(std::int32_t pmRes) {
  return kPhaseModResolutions[pmRes >= 0 && pmRes < 8 ? pmRes : 0];
}

float frequencyModResolution(std::int32_t fmRes) {
  return ModeScales::kFmOctavesPerUnit[fmRes >= 0 && fmRes < 3 ? fmRes : 0];
}

FractalWindow fractalWindow(std::int32_t fractalType) {
  return kFractalWindows[fractalType >= 0 && fractalType < 4 ? fractalType : 0];
}

const float* cosineTable() {
  // A magic static: built once, thread-safely, by the first caller (the block's constructor, so
  // never the audio thread).
  static const struct Cycle {
    alignas(16) float values[kCycleStride];
    Cycle() {
      for (std::int32_t j = 0; j < kCycleStride; ++j)
        values[j] = float(-std::cos(2.0 * std::numbers::pi * double(j) / double(kCycleLength)));
    }
  } cycle;
  return cycle.values;
}

}  // namespace VendrakOsc
