// The per-sample loop for the SSE2 baseline at 2x oversampling, its variants without the lags,
// multiples and single-input parts (one file of several, so that no file takes long to compile).
// Thread: [audio].
#include "Vendrak_OscKernel.h"

template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 0>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 1>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 2>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 3>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 9>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 11>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 17>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<2, 19>(bool);
