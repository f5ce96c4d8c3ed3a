// The per-sample loop for the SSE2 baseline at 2x oversampling, its variants with the
// oscillators and the filter for plans that are plain but for a few modulated terms (one file of
// several, so that no file takes long to compile).
// Thread: [audio].
#include "Vendrak_OscKernel.h"

template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 27>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 35>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 43>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 47>(bool);
