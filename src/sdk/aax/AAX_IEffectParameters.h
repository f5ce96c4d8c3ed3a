#pragma once
// AAX_IEffectParameters: what an instance's GUI asks of its effect parameters.
//
// Thread: [any] on the plug-in's side; the GUI calls it on its own thread.
#include <cstdint>

#include "AAX_Types.h"

// What the GUI asks of its effect parameters. The host gives the GUI this interface; when the
// effect runs in another process the host's proxy carries the calls over, so pointers inside
// custom data mean nothing there (k_ProcessID tells).
class AAX_IEffectParameters {
 public:
  virtual ~AAX_IEffectParameters() = default;
  // The custom-data channel (AAX_CEffectParameters.h).
  virtual AAX_Result GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data,
                                   std::uint32_t* written) = 0;
  virtual AAX_Result SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data) = 0;
  // The GUI's request of a normalised value: the host hears it as automation and sends it back
  // through UpdateParameterNormalizedValue. -20001 for an unknown id.
  virtual AAX_Result SetParameterNormalizedValue(const char* id, double value) = 0;
  virtual AAX_Result GetParameterNormalizedValue(const char* id, double* value) const = 0;
  // A gesture on a parameter starts (touch) and ends (release); the host records automation in
  // between.
  virtual AAX_Result TouchParameter(const char* id) = 0;
  virtual AAX_Result ReleaseParameter(const char* id) = 0;
};
