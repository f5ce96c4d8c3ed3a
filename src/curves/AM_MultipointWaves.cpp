/*
 * Edits and renders a set of waves, held either as curves of shaped points or as tables of
 * samples. All curves share one point count, so inserting or removing a point touches every wave,
 * while shape, spacing and level edits touch one. Evaluation goes from curveValue, which finds the
 * segment under x, through segment, which gathers its ends and neighbours, to Segment::valueAt.
 * That search needs ascending positions, which sanitise establishes and insertPoint keeps. The
 * table functions work on plain sample rows and restore or rescale the peak after filtering.
 */
#include "AM_MultipointWaves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "AM_DebugLog.h"

namespace AM_MultipointWaves {

namespace {

using Curves = MultipointCurves;

// Infinities become 0 like NaN rather than the nearest limit, so the range passed in has to
// contain 0.
float mpFiniteIn(float v, float lo, float hi) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f;
}

// Swaps position, value and both shapes together, so a point always moves whole.
void mpSwapPoints(Curves& c, std::int32_t wave, std::int32_t i, std::int32_t j) {
  std::swap(c.x[wave][i], c.x[wave][j]);
  std::swap(c.y[wave][i], c.y[wave][j]);
  std::swap(c.s[wave][i], c.s[wave][j]);
  std::swap(c.t[wave][i], c.t[wave][j]);
}

bool mpValidWave(std::int32_t w) { return w >= 0 && w < Curves::kWaves; }

// Lifts one row out, shifts the rows between by one place and puts it down at its new index. From
// 1 to 4, rows 2, 3 and 4 become 1, 2 and 3. The shifted ranges overlap, hence memmove.
template <std::size_t L>
void mpMoveRow(float (*rows)[L], std::int32_t from, std::int32_t to) {
  float kept[L];
  std::memcpy(kept, rows[from], sizeof kept);
  if (from < to)
    std::memmove(rows[from], rows[from + 1], sizeof kept * std::size_t(to - from));
  else if (from > to)
    std::memmove(rows[to + 1], rows[to], sizeof kept * std::size_t(from - to));
  std::memcpy(rows[to], kept, sizeof kept);
}

// Blends only the rows strictly between lo and hi; the two ends stay as they are. With lo 2 and hi
// 6, row 3 is a quarter of the way to row 6.
template <std::size_t L>
void mpMorphRows(float (*rows)[L], std::int32_t lo, std::int32_t hi) {
  for (std::int32_t k = lo + 1; k < hi; ++k) {
    const float f = float(k - lo) / float(hi - lo);
    for (std::size_t i = 0; i < L; ++i) rows[k][i] = rows[lo][i] + (rows[hi][i] - rows[lo][i]) * f;
  }
}

// The peak magnitude of the samples, and the samples scaled back to an earlier peak.
float mpPeakOf(const float* v) {
  float peak = 0.0f;
  for (std::int32_t i = 0; i < MultipointTables::kSamples; ++i)
    peak = std::max(peak, std::fabs(v[i]));
  return peak;
}

void mpRestorePeak(float* v, float oldPeak) {
  const float newPeak = mpPeakOf(v);
  // Filtering can cancel a wave completely (alternating 1 and -1 blur to 0.5 - 0.5 = 0), and then
  // there is no peak to divide by.
  if (!(newPeak > 0.0f)) return;
  const float gain = oldPeak / newPeak;
  // Rounding may carry a peak of 1 a hair past it.
  for (std::int32_t i = 0; i < MultipointTables::kSamples; ++i)
    v[i] = std::clamp(v[i] * gain, -1.0f, 1.0f);
}

// Two passes of a three-tap filter around the ring of samples.
void mpFilterTwice(float* v, float side, float centre) {
  constexpr std::int32_t n = MultipointTables::kSamples;
  for (int pass = 0; pass < 2; ++pass) {
    // Each pass reads from a copy, since a sample written in place would otherwise feed into its
    // right neighbour. Adding n - 1 instead of subtracting 1 keeps the index from going negative
    // at sample 0.
    float in[n];
    std::memcpy(in, v, sizeof in);
    for (std::int32_t i = 0; i < n; ++i)
      v[i] = centre * in[i] + side * (in[(i + n - 1) % n] + in[(i + 1) % n]);
  }
}

}  // namespace

// A cubic through both ends with slopes s0 and s1 over u = 0 .. 1. Shapes of 0 make both slopes yb
// - ya, a straight line; a shape of 1/3 makes s0 equal (yb - before) / 2, the slope between the
// neighbours. With before 1, ya 0, yb 1 and outShape 1, s0 is 1 - 1.5 * 2 = -2, so the curve first
// dips below ya: results can leave the range of the points. Ends at one position use the middle,
// avoiding a division by zero.
float Segment::valueAt(float x) const {
  const float u = xa == xb ? 0.5f : (x - xa) / (xb - xa);
  const float s0 = (yb - ya) - 1.5f * outShape * (before - 2.0f * ya + yb);
  const float s1 = (yb - ya) + 1.5f * inShape * (after - 2.0f * yb + ya);
  return ya + s0 * u + (3.0f * (yb - ya) - 2.0f * s0 - s1) * u * u +
         (2.0f * (ya - yb) + s0 + s1) * u * u * u;
}

// The cleared shapes make the segments between these four points straight, and the slots beyond
// them stay zero.
void initialise(Curves& c) {
  static constexpr float kX[4] = {0.0f, 0.1f, 0.5f, 0.9f};
  static constexpr float kY[4] = {0.0f, 0.5f, 0.0f, -0.5f};
  std::memset(&c, 0, sizeof c);
  for (std::int32_t w = 0; w < Curves::kWaves; ++w)
    for (std::int32_t p = 0; p < 4; ++p) {
      c.x[w][p] = kX[p];
      c.y[w][p] = kY[p];
    }
  c.count = 4;
}

// The count is held first because the sort relies on it. Values are made finite before sorting,
// since NaN would break the ordering that stable_sort requires. Unused slots are cleaned too but
// not sorted.
void sanitise(Curves& c) {
  c.count = std::clamp(c.count, Curves::kMinPoints, Curves::kPoints);
  for (std::int32_t w = 0; w < Curves::kWaves; ++w) {
    for (std::int32_t p = 0; p < Curves::kPoints; ++p) {
      c.x[w][p] = mpFiniteIn(c.x[w][p], 0.0f, 1.0f);
      c.y[w][p] = mpFiniteIn(c.y[w][p], -1.0f, 1.0f);
      c.s[w][p] = mpFiniteIn(c.s[w][p], -1.0f, 1.0f);
      c.t[w][p] = mpFiniteIn(c.t[w][p], -1.0f, 1.0f);
    }
    // The points in use in ascending order of position, each with its value and shapes (points
    // at one position keep their order), so that no segment runs backwards.
    std::int32_t order[Curves::kPoints];
    for (std::int32_t p = 0; p < c.count; ++p) order[p] = p;
    const float* x = c.x[w];
    std::stable_sort(order, order + c.count,
                     [x](std::int32_t a, std::int32_t b) { return x[a] < x[b]; });
    // The order is complete before the x row, on which it was based, is itself rewritten.
    for (float* row : {c.x[w], c.y[w], c.s[w], c.t[w]}) {
      float kept[Curves::kPoints];
      std::copy(row, row + c.count, kept);
      for (std::int32_t p = 0; p < c.count; ++p) row[p] = kept[order[p]];
    }
  }
}

void sanitise(MultipointTables& t) {
  for (auto& row : t.w)
    for (float& v : row) v = mpFiniteIn(v, -1.0f, 1.0f);
}

// Collects the segment from point k to the next, plus the value on either side for the slopes.
// With 4 closed points, segment 3 runs to x 1 with point 0's value and looks ahead to point 1. The
// wave index is not checked here, so callers pass a valid one.
Segment segment(const Curves& c, std::int32_t wave, bool closed, std::int32_t k) {
  const std::int32_t n = std::clamp(c.count, Curves::kMinPoints, Curves::kPoints);
  const auto& X = c.x[wave];
  const auto& Y = c.y[wave];
  k = std::clamp(k, 0, n - 1);
  Segment g;
  g.xa = X[k];
  g.ya = Y[k];
  g.outShape = c.t[wave][k];
  // Before point 0 a closed wave continues from its last point; an open one repeats point 0's own
  // value.
  g.before = k > 0 ? Y[k - 1] : closed ? Y[n - 1] : g.ya;
  if (k + 1 < n) {
    g.xb = X[k + 1];
    g.yb = Y[k + 1];
    g.inShape = c.s[wave][k + 1];
    g.after = k + 2 < n ? Y[k + 2] : closed ? Y[0] : 1.0f;
  } else {
    // The end of the wave stands for point 0 of the next period (closed) or the bottom edge.
    g.xb = 1.0f;
    g.yb = closed ? Y[0] : 1.0f;
    g.inShape = closed ? c.s[wave][0] : 0.0f;
    g.after = closed ? Y[1] : 1.0f;
  }
  return g;
}

// Picks the last point at or left of x, so among points at one position the latest counts. This
// relies on ascending positions.
float curveValue(const Curves& c, std::int32_t wave, bool closed, float x) {
  const std::int32_t n = std::clamp(c.count, Curves::kMinPoints, Curves::kPoints);
  std::int32_t k = 0;
  while (k + 1 < n && c.x[wave][k + 1] <= x) ++k;
  return segment(c, wave, closed, k).valueAt(x);
}

// Adds the point to every wave because they share the count. The other waves take the value their
// own curve already has at x, clamped because a shaped curve can overshoot. Returns the index in
// the edited wave, which may differ in the others, or -1 with nothing changed when full or the
// wave is invalid.
std::int32_t insertPoint(Curves& c, std::int32_t wave, bool closed, float x, float y,
                         std::int32_t* selection) {
  const std::int32_t n = std::clamp(c.count, Curves::kMinPoints, Curves::kPoints);
  if (n >= Curves::kPoints || !mpValidWave(wave)) return -1;
  x = std::isfinite(x) ? std::clamp(x, 0.001f, 0.999f) : 0.5f;
  y = mpFiniteIn(y, -1.0f, 1.0f);
  float values[Curves::kWaves];
  for (std::int32_t w = 0; w < Curves::kWaves; ++w)
    values[w] = w == wave ? y : std::clamp(curveValue(c, w, closed, x), -1.0f, 1.0f);
  std::int32_t placed = -1;
  for (std::int32_t w = 0; w < Curves::kWaves; ++w) {
    std::int32_t i = n;
    c.x[w][i] = x;
    c.y[w][i] = values[w];
    c.s[w][i] = c.t[w][i] = 0.0f;
    // The new point starts in the first free slot and moves left past larger positions. Stopping
    // at 1 keeps point 0 first, and the strict comparison puts it after points at the same
    // position.
    while (i > 1 && c.x[w][i] < c.x[w][i - 1]) {
      mpSwapPoints(c, w, i, i - 1);
      --i;
    }
    if (w == wave) placed = i;
  }
  c.count = n + 1;
  if (selection) {
    std::fill(selection, selection + Curves::kPoints, 0);
    selection[placed] = 1;
  }
  return placed;
}

// Removes index r from every wave, swapping it step by step into the slot just past the new count.
// Point 0 stays, as does the minimum number of points.
bool removePoint(Curves& c, std::int32_t r, std::int32_t* selection) {
  const std::int32_t n = std::clamp(c.count, Curves::kMinPoints, Curves::kPoints);
  if (n <= Curves::kMinPoints || r < 1 || r >= n) return false;
  for (std::int32_t w = 0; w < Curves::kWaves; ++w)
    for (std::int32_t i = r; i + 1 < n; ++i) mpSwapPoints(c, w, i, i + 1);
  if (selection) {
    // The selection shifts with the points, so the flags stay with the same ones.
    for (std::int32_t i = r; i + 1 < n; ++i) selection[i] = selection[i + 1];
    selection[n - 1] = 0;
  }
  c.count = n - 1;
  return true;
}

// Without a selection, whether null or all zero, every slot gets the shape, including those beyond
// the count. The selection is read in the second loop only once a set flag has shown it is not
// null.
void setShapes(Curves& c, std::int32_t wave, const std::int32_t* selection, float shape) {
  bool any = false;
  for (std::int32_t p = 0; selection && p < Curves::kPoints; ++p) any = any || selection[p] != 0;
  for (std::int32_t p = 0; p < Curves::kPoints; ++p)
    if (!any || selection[p]) c.s[wave][p] = c.t[wave][p] = shape;
}

// Divides by n rather than n - 1 because the end of the wave at 1 closes the last segment: 4
// points give 0.25, 0.5 and 0.75 after point 0, which stays put.
void distribute(Curves& c, std::int32_t wave) {
  const std::int32_t n = std::clamp(c.count, Curves::kMinPoints, Curves::kPoints);
  for (std::int32_t p = 1; p < n; ++p) c.x[wave][p] = float(p) / float(n);
}

void flatten(Curves& c, std::int32_t wave) {
  const std::int32_t n = std::clamp(c.count, Curves::kMinPoints, Curves::kPoints);
  for (std::int32_t p = 1; p < n; ++p) c.y[wave][p] = c.y[wave][0];
}

bool lineUp(Curves& c, std::int32_t wave, const std::int32_t* selection) {
  const std::int32_t n = std::clamp(c.count, Curves::kMinPoints, Curves::kPoints);
  std::int32_t first = 0;
  while (first < n && !selection[first]) ++first;
  if (first == n) {
    AM_STD::debugPrintf("damn, havn't found selected start...");
    return false;
  }
  std::int32_t last = n - 1;
  while (last > first && !selection[last]) --last;
  if (last == first) {
    AM_STD::debugPrintf("damn, havn't found selected end...");
    return false;
  }
  auto& X = c.x[wave];
  auto& Y = c.y[wave];
  float slope = 0.0f;
  if (first != 0) {
    float dx = X[last] - X[first];
    // Two ends at one position would divide by zero. With the tiny width, points at that same
    // position still get exactly the first point's value, since their distance to it is 0.
    if (dx == 0.0f) dx = 1e-9f;
    slope = (Y[last] - Y[first]) / dx;
  }
  for (std::int32_t p = first + 1; p < n; ++p)
    if (selection[p]) Y[p] = std::clamp(Y[first] + (X[p] - X[first]) * slope, -1.0f, 1.0f);
  return true;
}

// The weights add up to 1, so a constant wave passes unchanged; the peak lost by smoothing is then
// restored.
void blur(float* samples) {
  const float peak = mpPeakOf(samples);
  mpFilterTwice(samples, 0.25f, 0.5f);
  mpRestorePeak(samples, peak);
}

// The weights add up to 0.6, so two passes shrink a constant to 0.36 of its level and
// mpRestorePeak brings it back.
void sharpen(float* samples) {
  const float peak = mpPeakOf(samples);
  mpFilterTwice(samples, -0.1f, 0.8f);
  mpRestorePeak(samples, peak);
}

// Shifts and scales the range to -1 .. 1. Samples from -0.2 to 0.6 have middle 0.2 and gain 2.5,
// which gives -1 and 1. Both limits start at 0, so the range always includes it.
void maximize(float* samples) {
  float lo = 0.0f, hi = 0.0f;
  for (std::int32_t i = 0; i < MultipointTables::kSamples; ++i) {
    lo = std::min(lo, samples[i]);
    hi = std::max(hi, samples[i]);
  }
  // A range below the smallest normal float would make the gain infinite and the samples NaN:
  // such a wave is flat for every purpose.
  if (!(hi - lo >= std::numeric_limits<float>::min())) return;
  const float mid = (lo + hi) / 2.0f, gain = 2.0f / (hi - lo);
  for (std::int32_t i = 0; i < MultipointTables::kSamples; ++i)
    samples[i] = std::clamp((samples[i] - mid) * gain, -1.0f, 1.0f);
}

void moveWave(Curves& c, std::int32_t from, std::int32_t to) {
  if (!mpValidWave(from) || !mpValidWave(to) || from == to) return;
  mpMoveRow(c.x, from, to);
  mpMoveRow(c.y, from, to);
  mpMoveRow(c.s, from, to);
  mpMoveRow(c.t, from, to);
}

void moveWave(MultipointTables& t, std::int32_t from, std::int32_t to) {
  if (mpValidWave(from) && mpValidWave(to) && from != to) mpMoveRow(t.w, from, to);
}

void copyWave(Curves& c, std::int32_t from, std::int32_t to) {
  // Equal indices are turned away because memcpy must not be given overlapping rows.
  if (!mpValidWave(from) || !mpValidWave(to) || from == to) return;
  std::memcpy(c.x[to], c.x[from], sizeof c.x[to]);
  std::memcpy(c.y[to], c.y[from], sizeof c.y[to]);
  std::memcpy(c.s[to], c.s[from], sizeof c.s[to]);
  std::memcpy(c.t[to], c.t[from], sizeof c.t[to]);
}

void copyWave(MultipointTables& t, std::int32_t from, std::int32_t to) {
  if (mpValidWave(from) && mpValidWave(to) && from != to)
    std::memcpy(t.w[to], t.w[from], sizeof t.w[to]);
}

// The two waves may come in either order; neighbours have nothing between them. Blending ascending
// positions point by point keeps them ascending.
void morphWaves(Curves& c, std::int32_t a, std::int32_t b) {
  const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
  if (!mpValidWave(lo) || !mpValidWave(hi) || hi - lo <= 1) return;
  mpMorphRows(c.x, lo, hi);
  mpMorphRows(c.y, lo, hi);
  mpMorphRows(c.s, lo, hi);
  mpMorphRows(c.t, lo, hi);
}

void morphWaves(MultipointTables& t, std::int32_t a, std::int32_t b) {
  const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
  if (mpValidWave(lo) && mpValidWave(hi) && hi - lo > 1) mpMorphRows(t.w, lo, hi);
}

// The sign is flipped because curve values grow downwards, with 1 at the bottom edge. The
// positions stop one step short of 1, and out needs room for kRenderSize values.
void renderCurve(const Curves& c, std::int32_t wave, bool closed, float* out) {
  if (!mpValidWave(wave)) return;
  for (std::int32_t j = 0; j < kRenderSize; ++j)
    out[j] = -curveValue(c, wave, closed, float(j) / float(kRenderSize));
}

// Picks stored samples by truncated index, with no interpolation and, unlike renderCurve, no
// change of sign.
void renderTable(const MultipointTables& t, std::int32_t wave, float* out) {
  if (!mpValidWave(wave)) return;
  for (std::int32_t j = 0; j < kRenderSize; ++j) out[j] = t.w[wave][j * 127 / kRenderSize];
}

// Reduces kRenderSize values to count peak magnitudes at the front of the same buffer; later
// entries keep their old contents. Holding count to kRenderSize gives each run at least one value.
void peaksInPlace(float* values, std::int32_t count) {
  count = std::clamp(count, 1, kRenderSize);
  // Run i starts at or after index i, so writing entry i never overwrites an unread value.
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // Computing each end from the total spreads the remainder and leaves no gap: 10 values in 4
    // runs would end at 2, 5, 7 and 10.
    const std::int32_t end = (i + 1) * kRenderSize / count;
    float peak = 0.0f;
    for (std::int32_t j = start; j < end; ++j) peak = std::max(peak, std::fabs(values[j]));
    values[i] = peak;
    start = end;
  }
}

}  // namespace AM_MultipointWaves
