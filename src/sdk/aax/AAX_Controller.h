#pragma once
// The host's controller of one plug-in instance: what the plug-in asks of the host outside the
// render callback. The host implements it and hands it to the effect parameters at
// initialisation.
//
// Thread: [any] on the host's side; the plug-in calls it from its hooks.
#include <cstdint>

#include "AAX_Types.h"

class AAX_Controller {
 public:
  virtual ~AAX_Controller() = default;
  // The instance's sample rate in Hz; the rate is left untouched when the call fails.
  virtual AAX_Result GetSampleRate(float* rate) const = 0;
  // The plug-in's processing latency in samples.
  virtual AAX_Result SetSignalLatency(std::int32_t samples) = 0;
  // Copies `size` bytes to the data-in port `field` of the instance's render context; the host
  // delivers them before the next render callback.
  virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, std::uint32_t size) = 0;
};
