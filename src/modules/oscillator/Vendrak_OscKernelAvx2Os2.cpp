// The per-sample loop for x86-64-v3 (AVX2, FMA) at 2x oversampling, its variants without the lags,
// multiples and single-input parts (one file of several, so that no file takes long to compile).
// Thread: [audio].
#include "Vendrak_OscKernel.h"

template void Vendrak_OscRenderer::renderUnitAvx2Part<2, 0>(std::int32_t);
template void Vendrak_OscRenderer::renderUnitAvx2Part<2, 1>(std::int32_t);
template void Vendrak_OscRenderer::renderUnitAvx2Part<2, 2>(std::int32_t);
template void Vendrak_OscRenderer::renderUnitAvx2Part<2, 3>(std::int32_t);
template void Vendrak_OscRenderer::renderUnitAvx2Part<2, 9>(std::int32_t);
template void Vendrak_OscRenderer::renderUnitAvx2Part<2, 11>(std::int32_t);
template void Vendrak_OscRenderer::renderUnitAvx2Part<2, 25>(std::int32_t);
template void Vendrak_OscRenderer::renderUnitAvx2Part<2, 27>(std::int32_t);
