// The per-sample loop for the SSE2 baseline at 4x oversampling, its variants without the lags,
// multiples and single-input parts (one file of several, so that no file takes long to compile).
// Thread: [audio].
#include "Vendrak_OscKernel.h"

template void Vendrak_OscRenderer::renderUnitsSse2Part<4, 0>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<4, 1>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<4, 2>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<4, 3>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<4, 9>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<4, 11>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<4, 17>(bool);
template void Vendrak_OscRenderer::renderUnitsSse2Part<4, 19>(bool);
