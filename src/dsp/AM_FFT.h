#pragma once
// Forward and inverse real FFTs of 256 to 16384 points (orders 8 to 14) with one fixed spectrum
// layout and scaling, so that code handing spectra around never depends on the library below
// (KISS FFT's real transforms).
//
// Split spectrum of N = 2^order points, N floats in one array:
//   [0]                DC (real part of bin 0)
//   [1 .. N/2-1]       real parts of bins 1 .. N/2-1
//   [N/2]              real part of bin N/2 (Nyquist), negated
//   [N/2+1 .. N-1]     imaginary parts of bins 1 .. N/2-1, negated
// Values are amplitude-scaled: a cosine of amplitude A at bin k gives A in entry k, a sine of
// amplitude A gives A in entry N/2 + k; a constant c gives 2c in entry 0. The inverse takes the
// same layout, so forward followed by inverse returns the input.
//
//   AM_FFT fft;                                  // set-up: allocates, not on the audio thread
//   fft.forwardReal(11, table, spectrum);        // 2048 points
//   spectrum[0] = 0;                             // remove DC
//   fft.inverseReal(11, spectrum, table);
//
// The set-ups of every order (KISS FFT's plans, about 0.7 MB) are made once for the process, by
// the first object constructed, and shared by every object of every plug-in instance: a new
// instance costs no plans. A plan holds the library's own work space, so a transform holds its
// plan's lock for the library call; the lock is never taken on the audio thread, because
// transforms are not made there. The object's own bins and scratch are its own, so a call
// neither allocates nor puts large arrays on the stack, and one object serves one thread at a
// time (give each thread that transforms its own object). Thread: construct and destroy anywhere
// but the audio thread; transforms on any thread but the audio thread, one caller at a time per
// object.
#include <cstdint>

struct kiss_fftr_state;

class AM_FFT {
 public:
  static constexpr int kMinOrder = 8;   // 256 points
  static constexpr int kMaxOrder = 14;  // 16384 points

  AM_FFT();
  ~AM_FFT();
  AM_FFT(const AM_FFT&) = delete;
  AM_FFT& operator=(const AM_FFT&) = delete;

  // Transforms 2^order real samples of `in` into the split spectrum in `out` (null: in place,
  // out = in; in and out may also be the same array). False, with nothing read or written, for
  // an order outside kMinOrder..kMaxOrder, a null `in`, or a set-up that could not be made.
  bool forwardReal(int order, float* in, float* out);

  // Transforms the split spectrum of 2^order entries in `in` back into 2^order real samples in
  // `out` (null: in place). Refuses what forwardReal refuses, the same way.
  bool inverseReal(int order, float* in, float* out);

  // Whether the transforms of this order are available (a valid order whose set-ups were made).
  bool hasOrder(int order) const;

  // Room for the user's own work (a table to transform in place, say): kScratchFloats floats,
  // 16-byte aligned, zero at construction; the transforms never touch it.
  static constexpr int kScratchFloats = 2048;
  float* scratch() { return mScratch; }

 private:
  static constexpr int kOrders = kMaxOrder - kMinOrder + 1;
  class Plans;

  const Plans& mPlans;
  // N/2 + 1 complex bins of the largest size (interleaved real, imaginary).
  void* mBins = nullptr;
  float* mScratch = nullptr;
};
