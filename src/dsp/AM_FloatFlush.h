#pragma once
// Cleans rendered audio in place: every float that is zero, denormal, infinite or NaN becomes
// +0.0, every other value passes unchanged (sign included). Run over each channel after
// rendering, so that no denormal slows what follows and no infinity or NaN reaches the host.
//
//   flushDenormalsAndNonFinite(channel, frames);                // floats, any count
//   flushDenormalsAndNonFinite(vectors, frames / 4);            // whole 4-float vectors
//
// Four lanes at a time without a branch per lane. The float form also cleans a tail of 1 to 3
// floats when the count is not a multiple of 4, and takes any alignment (the engine's buffers
// are 16-byte aligned). Counts of 0 or below leave the buffer untouched.
// Thread: [audio] (or any thread that owns the buffer); no allocation, lock or shared state.
#include "AM_Vec4.h"

void flushDenormalsAndNonFinite(float* samples, int count);
void flushDenormalsAndNonFinite(AM_Vec4* vectors, int count);
