// The per-sample loop for the SSE2 baseline at 4x oversampling, its variants with the lags,
// multiples and single-input parts (one file of several, so that no file takes long to compile).
// Thread: [audio].
#include "Vendrak_OscKernel.h"

template void Vendrak_OscRenderer::renderUnitSse2Part<4, 4>(std::int32_t);
template void Vendrak_OscRenderer::renderUnitSse2Part<4, 5>(std::int32_t);
template void Vendrak_OscRenderer::renderUnitSse2Part<4, 6>(std::int32_t);
template void Vendrak_OscRenderer::renderUnitSse2Part<4, 7>(std::int32_t);
