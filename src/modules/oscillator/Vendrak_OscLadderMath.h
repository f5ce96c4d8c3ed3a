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

// One sample of the lanes. g: coefficients; k: resonance (0 .. 2, modulated up to
// kMaxResonance); input: the filter's input times its gain a (before the resonance boost);
// noise: the white noise of this frame, added at 0.0001; highPass: F; level: the output level
// 1 / a^(1/4).
[[gnu::always_inline]] inline void ladderStep(LadderState& st, LaneVector g, LaneVector k,
                                              LaneVector input, LaneVector noise,
                                              LaneVector highPass, LaneVector level,
                                              LadderOutputs& out) {
  using V = LaneVector;
  const V one(1.f);
  // E = 1 / (1 + g): the estimate refined by one Newton step.
  const V d = one + g;
  V e = reciprocalEstimate(d);
  e = e * (V(2.f) - d * e);
  k = clamp(k, V(0.f), V(VendrakOsc::kMaxResonance));
  const V u = input * (one + k) + V(0.0001f) * noise;

  // The fourth stage as the states alone would give it, through the feedback high-passes.
  V y = (g * saturate(u) + st.s1) * e;
  y = (g * y + st.s2) * e;
  y = (g * y + st.s3) * e;
  const V predicted = (g * y + st.s4) * e;
  const V q = ((predicted - st.h1) * highPass + st.h2) * highPass;
  const V ge = g * e;
  const V ge2 = ge * ge;
  const V loop = min(V(4.f) * k * ge2 * ge2 * highPass * highPass, V(VendrakOsc::kMaxLoopGain));
  const V feedback = q / (one - loop);

  const V x = u - V(4.f) * k * saturate(feedback);
  const V y1 = (V(4.f) * g * saturate(V(0.25f) * x) + st.s1) * e;
  const V y2 = (V(3.f) * g * saturate(y1 * V(0.33333334f)) + st.s2) * e;
  const V y3 = (V(2.f) * g * saturate(V(0.5f) * y2) + st.s3) * e;
  const V y4 = (g * saturate(y3) + st.s4) * e;
  st.s1 = V(2.f) * y1 - st.s1;
  st.s2 = V(2.f) * y2 - st.s2;
  st.s3 = V(2.f) * y3 - st.s3;
  st.s4 = V(2.f) * y4 - st.s4;

  const V hp1 = (y4 - st.h1) * highPass;
  st.h1 = V(2.f) * (y4 - hp1) - st.h1;
  const V hp2 = (hp1 - st.h2) * highPass;
  st.h2 = V(2.f) * (hp1 - hp2) - st.h2;

  out.lowpass = level * y4;
  out.highpass = (one - V(0.25f) * k) * saturate((y1 - V(0.5f) * (x + y2)) * level);
  out.bandpass = level * (y1 - y2);
  out.pole1 = level * y1;
  out.pole2 = level * y2;
  out.pole3 = level * y3;
}
