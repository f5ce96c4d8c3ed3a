#pragma once
// ProcessDescription: the identity and bus layout of one engine (product names, busses,
// latency, version). The engine owns one; its product subclass fills it before engage.
//
// Thread: written on the creating thread before engage, read-only afterwards: [any] for reads.
#include <cstdint>
#include <cstring>

#include "ProductIdentity.h"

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

// The names under which the product keeps its files (preference and MIDI-assign files): the
// description's fields as they are.
inline ProductIdentity productIdentityOf(const ProcessDescription& d) {
  ProductIdentity identity;
  auto copy = [](char(&to)[32], const char(&from)[32]) {
    std::memcpy(to, from, sizeof to);
    to[sizeof to - 1] = 0;
  };
  copy(identity.name, d.productName);
  copy(identity.makerName, d.maker);
  copy(identity.productFolderName, d.componentName);
  copy(identity.productName, d.productName);
  identity.instrument = d.instrument != 0;
  identity.assignableControls = identity.instrument;
  return identity;
}
