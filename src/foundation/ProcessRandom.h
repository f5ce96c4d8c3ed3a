#pragma once
// ProcessRandom: the process-wide pseudo-random generator. Two 32-bit words w0 and w1, both 0
// when the library is loaded and never reseeded. The script's "rand", the voice circuit's
// "Random" source, the modulation mapper and the drawing context all step the same generator,
// so any sequence depends on every draw made before it in the process.
//
// One step: w1 = w1 + 0x3336A4C3, then w0 = (w0 XOR 0x8C52F) + w1 (both modulo 2^32).
//
//   const float u = ProcessRandom::nextUnit();   // in [0, 1)
//
// Thread: [any], the audio thread included: no lock, no allocation. Each word is a relaxed
// atomic that is loaded and stored (not read-modify-written), so concurrent steps are free of
// data races; two threads stepping at the same moment may both get the same value, which the
// users accept.
#include <cstdint>

class ProcessRandom {
 public:
  // [any] Steps the generator and answers the new w0.
  static std::uint32_t step();
  // [any] Steps the generator and answers the float whose exponent is that of 1.0 and whose
  // fraction bits are the low 23 bits of the new w0, minus 1.0: a value in [0, 1).
  static float nextUnit();
  // [any] The current words, without stepping.
  static std::uint32_t word0();
  static std::uint32_t word1();
  // Both words back to 0, as at load. Tests only, and the default-state generator, whose text
  // (random steps of the modulation mapper included) must not depend on what ran before it in
  // the process. Never in a plug-in: other instances share the sequence.
  static void resetForTesting();
};
