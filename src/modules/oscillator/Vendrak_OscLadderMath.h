// The filter's per-sample arithmetic on a vector of lanes: the saturation, the ladder step and
// the cutoff coefficient. One text for two kinds of lane: the filter's four lanes of one voice
// (Vendrak_OscFilter.h, on AM_Vec4) and one voice per lane (Vendrak_OscLaneKernel.h, on 4 or 8
// lanes). The includer declares `LaneVector` (the vector type, with the operations of AM_Vec4
// that this text uses) and includes it inside its own namespace, where it defines what follows;
// the 8-lane includer does so inside its AVX2 region, so that the same text compiles there for
// 256-bit vectors. Both kinds run the same operations in the same order, so a voice comes out the
// same either way. No include guard: each includer includes it once, in its own namespace.
// Thread: plain functions on the caller's state [any]; the audio thread runs them per sample.

// tan(b) for b up to 0.395 by its first three series terms.
[[gnu::always_inline]] inline LaneVector tanSeries(LaneVector b) {
  const LaneVector b2 = b * b;
  return b * (LaneVector(1.f) + b2 * (LaneVector(0.33333334f) + b2 * LaneVector(0.13333334f)));
}

// The coefficient of a cutoff in semitones: angle = min(1382.3008 x 2^((cutoff - 69) / 12) /
// rate, 0.79), g = tan(angle / 2), with fastExp2 and the tangent series. angleScale is
// 1382.3008 / rate.
[[gnu::always_inline]] inline LaneVector cutoffCoefficient(LaneVector cutoff,
                                                           LaneVector angleScale) {
  const LaneVector w =
      min(fastExp2((cutoff - LaneVector(69.f)) * LaneVector(0.083333336f)) * angleScale,
          LaneVector(VendrakOsc::kMaxAngle));
  return tanSeries(LaneVector(0.5f) * w);
}

// sat(v) = p / sqrt(1 + p^2), p = v (1 + v^2 (0.16489087 + v^2 0.00985468)): close to tanh. The
// reciprocal square root is the hardware estimate refined by one Newton step; the input is
// held to +-kSaturationBound (a NaN lane reads as the lower bound). Always inlined: an out-of-line
// copy may come from a unit compiled without optimisation (a test), and the linker keeps one.
[[gnu::always_inline]] inline LaneVector saturate(LaneVector v) {
  v = clamp(v, LaneVector(-VendrakOsc::kSaturationBound), LaneVector(VendrakOsc::kSaturationBound));
  const LaneVector v2 = v * v;
  const LaneVector p =
      v * (LaneVector(1.f) + v2 * (LaneVector(0.16489087f) + v2 * LaneVector(0.00985468f)));
  const LaneVector d = LaneVector(1.f) + p * p;
  const LaneVector e = reciprocalSqrtEstimate(d);
  const LaneVector r = e * (LaneVector(1.5f) - LaneVector(0.5f) * d * e * e);
  return p * r;
}

// The state of the lanes: the stages' integrator states and the two feedback high-passes.
struct LadderState {
  LaneVector s1, s2, s3, s4;
  LaneVector h1, h2;
};

// One step's outputs (before the block writes them to its patch sources).
struct LadderOutputs {
  LaneVector lowpass;   // four-pole, o y4
  LaneVector highpass;  // (1 - k/4) sat((y1 - (x + y2)/2) o)
  LaneVector bandpass;  // o (y1 - y2)
  LaneVector pole1;     // o y1
  LaneVector pole2;     // o y2
  LaneVector pole3;     // o y3
};

// The terms of a step that follow from the coefficient g alone. A loop whose cutoff holds
// still over a span computes them once: the same operations on the same values, so the same
// bits as computing them every sample.
struct LadderCoefficient {
  LaneVector g, g2, g3, g4;  // g, 2g, 3g, 4g
  LaneVector e;              // E = 1 / (1 + g): the estimate refined by one Newton step
  LaneVector ge2;            // (g E)^2
};

[[gnu::always_inline]] inline LadderCoefficient ladderCoefficient(LaneVector g) {
  using V = LaneVector;
  LadderCoefficient c;
  c.g = g;
  c.g2 = V(2.f) * g;
  c.g3 = V(3.f) * g;
  c.g4 = V(4.f) * g;
  const V d = V(1.f) + g;
  const V e = reciprocalEstimate(d);
  c.e = e * (V(2.f) - d * e);
  const V ge = g * c.e;
  c.ge2 = ge * ge;
  return c;
}

// The terms of a step that follow from the resonance k (held to 0 .. kMaxResonance) alone, and
// the loop gain's, which follow from it, the coefficient's terms and the feedback high-pass F
// (each computed once, like those, while what they follow holds still).
struct LadderResonance {
  LaneVector k;              // held to 0 .. kMaxResonance
  LaneVector boost;          // 1 + k, the input's
  LaneVector k4;             // 4 k
  LaneVector highpassScale;  // 1 - k/4
  LaneVector denominator;    // 1 - min(4 k (g E)^4 F^2, kMaxLoopGain)
};

[[gnu::always_inline]] inline void ladderResonance(LadderResonance& r, LaneVector k) {
  using V = LaneVector;
  const V one(1.f);
  r.k = clamp(k, V(0.f), V(VendrakOsc::kMaxResonance));
  r.boost = one + r.k;
  r.k4 = V(4.f) * r.k;
  r.highpassScale = one - V(0.25f) * r.k;
}

[[gnu::always_inline]] inline void ladderLoopGain(LadderResonance& r, const LadderCoefficient& c,
                                                  LaneVector highPass) {
  using V = LaneVector;
  // The feedback's loop gain, held below 1.
  const V loop = min(r.k4 * c.ge2 * c.ge2 * highPass * highPass, V(VendrakOsc::kMaxLoopGain));
  r.denominator = V(1.f) - loop;
}

// What a step leaves for the outputs besides the four-pole one: the feedback-corrected input x
// and the first three stages.
struct LadderTaps {
  LaneVector x, y1, y2, y3;
};

// One sample of the lanes, up to the four-pole output (o y4, returned). input: the filter's
// input times its gain a (before the resonance boost); noise: the white noise of this frame,
// added at 0.0001; highPass: F; level: the output level 1 / a^(1/4).
[[gnu::always_inline]] inline LaneVector ladderCore(LadderState& st, const LadderCoefficient& c,
                                                    const LadderResonance& r, LaneVector input,
                                                    LaneVector noise, LaneVector highPass,
                                                    LaneVector level, LadderTaps& taps) {
  using V = LaneVector;
  const V u = input * r.boost + V(0.0001f) * noise;

  // The fourth stage as the states alone would give it, through the feedback high-passes.
  V y = (c.g * saturate(u) + st.s1) * c.e;
  y = (c.g * y + st.s2) * c.e;
  y = (c.g * y + st.s3) * c.e;
  const V predicted = (c.g * y + st.s4) * c.e;
  const V q = ((predicted - st.h1) * highPass + st.h2) * highPass;
  const V feedback = q / r.denominator;

  const V x = u - r.k4 * saturate(feedback);
  const V y1 = (c.g4 * saturate(V(0.25f) * x) + st.s1) * c.e;
  const V y2 = (c.g3 * saturate(y1 * V(0.33333334f)) + st.s2) * c.e;
  const V y3 = (c.g2 * saturate(V(0.5f) * y2) + st.s3) * c.e;
  const V y4 = (c.g * saturate(y3) + st.s4) * c.e;
  st.s1 = V(2.f) * y1 - st.s1;
  st.s2 = V(2.f) * y2 - st.s2;
  st.s3 = V(2.f) * y3 - st.s3;
  st.s4 = V(2.f) * y4 - st.s4;

  const V hp1 = (y4 - st.h1) * highPass;
  st.h1 = V(2.f) * (y4 - hp1) - st.h1;
  const V hp2 = (hp1 - st.h2) * highPass;
  st.h2 = V(2.f) * (hp1 - hp2) - st.h2;

  taps.x = x;
  taps.y1 = y1;
  taps.y2 = y2;
  taps.y3 = y3;
  return level * y4;
}

// The high-pass output of a step: (1 - k/4) sat((y1 - (x + y2)/2) o).
[[gnu::always_inline]] inline LaneVector ladderHighpass(const LadderTaps& taps,
                                                        const LadderResonance& r,
                                                        LaneVector level) {
  using V = LaneVector;
  return r.highpassScale * saturate((taps.y1 - V(0.5f) * (taps.x + taps.y2)) * level);
}

// One sample of the lanes with every output. g: coefficients; k: resonance (0 .. 2, modulated
// up to kMaxResonance); the rest as ladderCore takes them.
[[gnu::always_inline]] inline void ladderStep(LadderState& st, LaneVector g, LaneVector k,
                                              LaneVector input, LaneVector noise,
                                              LaneVector highPass, LaneVector level,
                                              LadderOutputs& out) {
  const LadderCoefficient c = ladderCoefficient(g);
  LadderResonance r;
  ladderResonance(r, k);
  ladderLoopGain(r, c, highPass);
  LadderTaps taps;
  out.lowpass = ladderCore(st, c, r, input, noise, highPass, level, taps);
  out.highpass = ladderHighpass(taps, r, level);
  out.bandpass = level * (taps.y1 - taps.y2);
  out.pole1 = level * taps.y1;
  out.pole2 = level * taps.y2;
  out.pole3 = level * taps.y3;
}
