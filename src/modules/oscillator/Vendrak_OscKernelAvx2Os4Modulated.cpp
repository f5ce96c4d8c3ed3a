// The per-sample loop for x86-64-v3 (AVX2, FMA) at 4x oversampling, its variants with the
// oscillators and the filter for plans that are plain but for a few modulated terms (one file of
// several, so that no file takes long to compile).
// Thread: [audio].
#include "Vendrak_OscKernel.h"

template void Vendrak_OscRenderer::renderUnitsAvx2Part<4, 27>(bool);
template void Vendrak_OscRenderer::renderUnitsAvx2Part<4, 35>(bool);
template void Vendrak_OscRenderer::renderUnitsAvx2Part<4, 43>(bool);
template void Vendrak_OscRenderer::renderUnitsAvx2Part<4, 47>(bool);
