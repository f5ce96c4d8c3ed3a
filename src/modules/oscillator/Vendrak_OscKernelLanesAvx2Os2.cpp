// The voice-lane loop for x86-64-v3 (AVX2 and FMA, 8 voices per
// vector) at 2x oversampling: one file per instruction set and
// oversampling, so that none takes long to compile.
// Thread: [audio].
#define VENDRAK_OSC_LANES 8
#include "Vendrak_OscLaneKernel.h"

void VendrakOsc::lanes::renderAvx2Os2(Vendrak_OscLaneJob& job, std::int32_t parts) {
  laneVariant<2>(job, parts);
}
