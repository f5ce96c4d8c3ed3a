// The oscillator loop's helpers on a vector of lanes: the reciprocal, the filter's output level,
// floor and the distortion's shape terms. One text for the per-voice loop (Vendrak_OscKernel.h,
// on AM_Vec4) and the voice-lane loop (Vendrak_OscLaneKernel.h, on 4 or 8 lanes). The includer
// declares `LaneVector` (the vector type, with the operations of AM_Vec4 that this text uses) and
// `choose<kWide>(mask, a, b)` (select() for masks made by comparisons), and includes it inside its
// own namespace, where it defines what follows; the 8-lane includer does so inside its AVX2
// region. No include guard: each includer includes it once, in its own namespace.
// Thread: plain functions [any]; the audio thread runs them per sample.

// 1 / d: the estimate refined by one Newton step.
[[gnu::always_inline]] inline LaneVector reciprocal(LaneVector d) {
  const LaneVector x = reciprocalEstimate(d);
  return x * (LaneVector(2.f) - d * x);
}

// The filter's output level 1 / a^(1/4) for the input gain a.
[[gnu::always_inline]] inline LaneVector outputLevel(LaneVector gain) {
  const LaneVector root = sqrt(max(gain, LaneVector(1e-30f)));
  const LaneVector level = reciprocalSqrtEstimate(root);
  return level * (LaneVector(1.5f) - LaneVector(0.5f) * root * level * level);
}

// floor() lane by lane (values beyond 2^23 are whole already and pass as they are).
template <bool kWide>
[[gnu::always_inline]] inline LaneVector floorOf(LaneVector a) {
  const LaneVector truncated = toFloat(toIntTruncate(a));
  const LaneVector below = truncated - (LaneVector(1.f) & (truncated > a));
  return choose<kWide>(abs(a) < LaneVector(8388608.f), below, a);
}

// The terms of the distortion that depend on the shape and the amount alone, for the first and
// the second half-period: when the amount stays put over a chunk, they stay put too.
struct ShapeTerms {
  LaneVector s5, s8, s9, s10;  // shape values read per sample
  LaneVector b1, b2, b3;       // breakpoints
  LaneVector risingScale;      // 1 / w
  LaneVector fallingScale;     // 1 / (s6 w + s7)
};

[[gnu::always_inline]] inline ShapeTerms shapeTerms(
    const LaneVector (&shape)[VendrakOsc::kShapeValues],
    const LaneVector (&shapeDiff)[VendrakOsc::kShapeValues], bool twoShapes, LaneVector second,
    LaneVector amount) {
  const LaneVector one(1.f);
  LaneVector sh[VendrakOsc::kShapeValues];
  for (std::int32_t i = 0; i < VendrakOsc::kShapeValues; ++i)
    sh[i] = twoShapes ? shape[i] + (shapeDiff[i] & second) : shape[i];
  const LaneVector rest = one - amount;
  const LaneVector w = one - sh[12] + sh[12] * rest * rest;
  ShapeTerms t;
  t.s5 = sh[5];
  t.s8 = sh[8];
  t.s9 = sh[9];
  t.s10 = sh[10];
  t.b1 = sh[0] * w;
  t.b2 = sh[1] * w + sh[2];
  t.b3 = sh[3] * w + sh[4];
  t.risingScale = reciprocal(w);
  t.fallingScale = reciprocal(sh[6] * w + sh[7]);
  return t;
}

// The terms of the half-period each lane is in (second: the lanes in the second half).
template <bool kWide>
[[gnu::always_inline]] inline ShapeTerms pick(LaneVector second, const ShapeTerms& first,
                                              const ShapeTerms& last) {
  ShapeTerms t;
  t.s5 = choose<kWide>(second, last.s5, first.s5);
  t.s8 = choose<kWide>(second, last.s8, first.s8);
  t.s9 = choose<kWide>(second, last.s9, first.s9);
  t.s10 = choose<kWide>(second, last.s10, first.s10);
  t.b1 = choose<kWide>(second, last.b1, first.b1);
  t.b2 = choose<kWide>(second, last.b2, first.b2);
  t.b3 = choose<kWide>(second, last.b3, first.b3);
  t.risingScale = choose<kWide>(second, last.risingScale, first.risingScale);
  t.fallingScale = choose<kWide>(second, last.fallingScale, first.fallingScale);
  return t;
}
