// The per-sample loop for the SSE2 baseline at 2x oversampling, its variants with the lags,
// multiples and single-input parts (one file of several, so that no file takes long to compile).
// Thread: [audio].
#include "Vendrak_OscKernel.h"

template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 4>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 5>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 6>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 7>(bool);
