// The voice-lane loop for the SSE2 baseline (4 voices per vector) at 2x oversampling: one file per
// instruction set and oversampling, so that none takes long to compile. Thread: [audio].
#define VENDRAK_OSC_LANES 4
#include "Vendrak_OscLaneKernel.h"

void VendrakOsc::lanes::renderSse2Os2(Vendrak_OscLaneJob& job, std::int32_t parts) {
  laneVariant<2>(job, parts);
}
