// The per-sample loop for x86-64-v3 (AVX2, FMA) at 4x oversampling, its variants with the lags,
// multiples and single-input parts (one file of several, so that no file takes long to compile).
// Thread: [audio].
#include "Vendrak_OscKernel.h"

template void Vendrak_OscRenderer::renderUnitsAvx2Part<4, 4>(bool);
template void Vendrak_OscRenderer::renderUnitsAvx2Part<4, 5>(bool);
template void Vendrak_OscRenderer::renderUnitsAvx2Part<4, 6>(bool);
template void Vendrak_OscRenderer::renderUnitsAvx2Part<4, 7>(bool);
