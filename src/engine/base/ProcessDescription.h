#pragma once
// ProcessDescription: the identity and bus layout of one engine (product names, busses,
// latency, version). The engine owns one; its product subclass fills it before engage.
//
// Thread: written on the creating thread before engage, read-only afterwards: [any] for reads.
#include <cstdint>

struct ProcessDescription {
  char displayName[32] = "AM_Plugin";
  char maker[32] = "Qorv";
  char componentName[32] = "AM_PluginComponent";
  char productName[32] = "AM_Plugin";
  std::int32_t inputBusses = 1;
  std::int32_t outputBusses = 1;
  std::int32_t channelsPerBus = 2;
  std::int32_t latencySamples = 16;
  std::uint8_t optionFlag = 1;
  std::uint8_t instrument = 0;
  bool hasModSources = false;    // modules with modulation sources expect it set
  std::int32_t versionCode = 0;  // major << 16 | minor << 8 | patch
};
