// Crowded spline curves: where the points stand closer than a dot, the editors fill their
// handles and dots in one pass per colour. Judged against the shapes drawn one by one with the
// context's own primitives (the plain drawing rules written out here), at scale 1 and 2: the
// pictures may differ only in antialiased rims and in which colour lies on top, never by a
// missing or extra shape, in both editors. And the batch's own rules: a short run of rings
// keeps its hole, a long run is one band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_MemoryContext.h"
#include "AM_SplineWaveEditor.h"
#include "AM_StandardControls.h"
#include "AM_UnorderedSplineEditor.h"
#include "EditorBench.h"
#include "SplineDrawing.h"

namespace spline_crowded_drawing_test_cpp {
namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

constexpr std::int32_t kWidth = 520, kHeight = 200;

// An ordered spline editor "S" at the origin with its background, line and dot colours set.
struct CrowdDesk : trx_test::EditorBench<> {
  AM_SplineWaveEditor* s = nullptr;
  CrowdDesk()
      : EditorBench({.width = kWidth,
                     .height = kHeight,
                     .product = "CrowdDesk",
                     .registerTypes = &registerTypes}) {
    editRoot->setEditable(false);
    parse(
        "COLOUR name='b' rgba='1c2028ff'\nCOLOUR name='l' rgba='6ab4e8ff'\n"
        "COLOUR name='d' rgba='f0f0f0ff'\nCOLOUR name='o' rgba='ff9020ff'\n"
        "CONTROL type='SplineWave' name='S' bounds='0 0 520 200' parent='root'\n"
        "PROPERTY control='S' name='colours' id='0' value='b'\n"
        "PROPERTY control='S' name='colours' id='4' value='l'\n"
        "PROPERTY control='S' name='colours' id='5' value='d'\n"
        "PROPERTY control='S' name='colours' id='7' value='o'\n");
    s = dynamic_cast<AM_SplineWaveEditor*>(find("S"));
  }
  AM_Colour* colour(const char* name) { return viewMan->findColour(name); }
};

struct Picture {
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0, height = 0;
};

Picture pictureOf(AM_MemoryContext& context, std::int32_t width, std::int32_t height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.assign(context.buffer(), context.buffer() + std::size_t(width) * height * 4);
  return p;
}

// The segment in window coordinates, as the editor maps it.
SplineSegment onScreen(AM_SplineWaveEditor& e, const SplineSegment& s) {
  SplineSegment w = s;
  const AM_Point p0 = e.curveToScreen({s.x0, s.y0}, 0), c1 = e.curveToScreen({s.c1x, s.c1y}, 0);
  const AM_Point c2 = e.curveToScreen({s.c2x, s.c2y}, 0), p3 = e.curveToScreen({s.x3, s.y3}, 0);
  w.setCubic({p0, c1, c2, p3});
  return w;
}

// The ordered editor's picture with every line, handle and dot drawn on its own, in order.
void drawShapeByShape(CrowdDesk& d, AM_Context& c) {
  AM_SplineWaveEditor& e = *d.s;
  c.setPaintColour(d.colour("b"));
  c.fillRect({0, 0, float(kWidth), float(kHeight)});
  const AM_Rect area = e.curveArea();
  const std::int32_t count = e.curves().getNumSegments(0);
  std::vector<AM_Point> scratch;
  c.setPaintColour(d.colour("l"));
  for (std::int32_t i = 0; i < count; ++i)
    SplineDrawing::strokeSegment(&c, onScreen(e, e.curves().segments[i]), area, 3.0f, scratch);
  c.setPaintColour(d.colour("d"));
  for (std::int32_t i = 0; i < count; ++i) {
    const SplineSegment& s = e.curves().segments[i];
    const SplineSegment w = onScreen(e, s);
    if (!SplineDrawing::meetsArea(w, area)) continue;
    if (w.rule() == SplineSegment::kFree) {
      c.drawLine({w.x0, w.y0}, {w.c1x, w.c1y}, 1.5f);
      c.drawLine({w.c2x, w.c2y}, {w.x3, w.y3}, 1.5f);
      c.strokeCircle({w.c1x, w.c1y}, 4.0f, 1.0f);
      c.strokeCircle({w.c2x, w.c2y}, 4.0f, 1.0f);
    }
    c.setPaintColour(d.colour(s.selection & SplineSegment::kStartSelected ? "o" : "d"));
    c.fillCircle({w.x0, w.y0}, 4.0f);
    if (s.isEndOfCurve()) {
      c.setPaintColour(d.colour(s.selection & SplineSegment::kEndSelected ? "o" : "d"));
      c.fillCircle({w.x3, w.y3}, 4.0f);
    }
  }
}

struct Difference {
  double lost = 0;  // share of the painted pixels that only one picture paints (a lost shape)
  double mean = 0;  // mean largest channel difference over the painted pixels
};

// Compared over the pixels either picture paints with something other than the background.
Difference compare(const Picture& a, const Picture& b, const std::uint8_t background[4]) {
  const auto offBackground = [&](const std::vector<std::uint8_t>& p, std::size_t i) {
    int off = 0;
    for (int k = 0; k < 4; ++k) off = std::max(off, std::abs(int(p[i + k]) - int(background[k])));
    return off;
  };
  std::size_t painted = 0, lost = 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
    const int offA = offBackground(a.pixels, i), offB = offBackground(b.pixels, i);
    if (offA == 0 && offB == 0) continue;
    ++painted;
    int worst = 0;
    for (int k = 0; k < 4; ++k)
      worst = std::max(worst, std::abs(int(a.pixels[i + k]) - int(b.pixels[i + k])));
    sum += worst;
    if ((offA <= 8 && offB > 96) || (offB <= 8 && offA > 96)) ++lost;
  }
  Difference d;
  if (painted == 0) return d;
  d.lost = double(lost) / double(painted);
  d.mean = sum / double(painted);
  return d;
}

enum class Crowd { kHumps, kRandom };

// The container filled: 1,024 equal humps (the flat stretches where shapes join into bands), or
// 1,024 segments of random heights and controls with every third point selected (nothing joins).
void fill(AM_SplineWaveEditor& e, Crowd crowd) {
  SplineSegment wave;
  wave.x3 = 0.25f;
  wave.c1y = 1.0f;
  wave.type = SplineSegment::kFree;
  SplineContainer& c = e.curves();
  while (c.segmentsUsed() < 1024) c.insertSegments(wave);
  if (crowd == Crowd::kHumps) return;
  std::mt19937 random(73);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const std::int32_t n = c.getNumSegments(0);
  for (std::int32_t i = 0; i < n; ++i) {
    SplineSegment& s = c.segments[i];
    if (i + 1 < n) s.y3 = c.segments[i + 1].y0 = unit(random);
    s.c1x = s.x0 + (s.x3 - s.x0) * unit(random), s.c1y = unit(random);
    s.c2x = s.x0 + (s.x3 - s.x0) * unit(random), s.c2y = unit(random);
    if (i % 3 == 0) {
      s.selection |= SplineSegment::kEndSelected;
      if (i + 1 < n) c.segments[i + 1].selection |= SplineSegment::kStartSelected;
    }
  }
}

TEST(SplineCrowdedDrawing, OrderedEditorDiffersFromShapeByShapeOnlyInRims) {
  struct Case {
    Crowd crowd;
    float scale;
    // Measured 1.4 to 3.2 with one dot colour; where selected and plain dots mix, the selected
    // ones lie over the others rather than each over the one before (measured 58 to 59).
    double meanLimit;
  };
  const std::uint8_t background[4] = {0x28, 0x20, 0x1c, 0xff};  // BGRA of 1c2028
  for (const Case& k : {Case{Crowd::kHumps, 1, 8}, Case{Crowd::kHumps, 2, 8},
                        Case{Crowd::kRandom, 1, 64}, Case{Crowd::kRandom, 2, 64}}) {
    SCOPED_TRACE(std::string(k.crowd == Crowd::kHumps ? "humps" : "random") + " at scale " +
                 std::to_string(int(k.scale)));
    CrowdDesk d;
    ASSERT_NE(d.s, nullptr);
    fill(*d.s, k.crowd);
    const std::int32_t w = std::int32_t(kWidth * k.scale), h = std::int32_t(kHeight * k.scale);
    AM_MemoryContext batched(w, h), reference(w, h);
    batched.setScale(k.scale);
    reference.setScale(k.scale);
    d.s->draw(&batched);
    drawShapeByShape(d, reference);
    const Difference diff =
        compare(pictureOf(batched, w, h), pictureOf(reference, w, h), background);
    EXPECT_LT(diff.lost, 0.01) << "mean " << diff.mean;
    EXPECT_LT(diff.mean, k.meanLimit) << "lost " << diff.lost;
  }
}

// A free spline editor "F" with 256 knots zigzagging across it (every third one selected, the
// handles shown) beside the shapes drawn one by one: the knots' lines, handles and dots.
TEST(SplineCrowdedDrawing, FreeEditorLosesNoShape) {
  const std::uint8_t background[4] = {0x28, 0x20, 0x1c, 0xff};
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE("scale " + std::to_string(int(scale)));
    trx_test::EditorBench<> d({.width = kWidth,
                               .height = kHeight,
                               .product = "CrowdDesk",
                               .registerTypes = &registerTypes});
    d.editRoot->setEditable(false);
    d.parse(
        "COLOUR name='b' rgba='1c2028ff'\nCOLOUR name='l' rgba='6ab4e8ff'\n"
        "COLOUR name='d' rgba='f0f0f0ff'\nCOLOUR name='o' rgba='ff9020ff'\n"
        "CONTROL type='UnoSplineWave' name='F' bounds='0 0 520 200' parent='root'\n"
        "PROPERTY control='F' name='colours' id='0' value='b'\n"
        "PROPERTY control='F' name='colours' id='4' value='d'\n"
        "PROPERTY control='F' name='colours' id='5' value='o'\n"
        "PROPERTY control='F' name='colours' id='6' value='l'\n"
        "PROPERTY control='F' name='colours' id='7' value='o'\n"
        "PROPERTY control='F' name='colours' id='9' value='d'\n");
    auto* f = dynamic_cast<AM_UnorderedSplineEditor*>(d.find("F"));
    ASSERT_NE(f, nullptr);
    for (std::int32_t i = 0; f->knots().count < SplineKnotList::kCapacity; ++i) {
      SplineKnot k;
      k.x = float(i % 251) / 251.0f;
      k.y = float(i % 7) / 7.0f;
      k.inX = k.outX = 0.3f;
      k.inY = k.outY = 0.6f;
      k.selected = i % 3 == 0;
      f->knots().addKnot(k);
    }
    f->paletteEntryClicked(f->getPaletteEntries()[4].identifier, true);  // "HS": handles
    const std::int32_t w = std::int32_t(kWidth * scale), h = std::int32_t(kHeight * scale);
    AM_MemoryContext batched(w, h), reference(w, h);
    batched.setScale(scale);
    reference.setScale(scale);
    f->draw(&batched);

    AM_Context& c = reference;
    const auto colour = [&](const char* name) { return d.viewMan->findColour(name); };
    c.setPaintColour(colour("b"));
    c.fillRect({0, 0, float(kWidth), float(kHeight)});
    std::vector<SplineKnot> sorted;
    f->knots().sortedByX(sorted);
    const AM_Rect area = f->curveArea();
    std::vector<AM_Point> scratch;
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
      c.setPaintColour(colour(sorted[i].selected && sorted[i + 1].selected ? "o" : "l"));
      SplineSegment s;
      s.setCubic(f->segmentBetweenKnots(sorted[i].id, sorted[i + 1].id, true));
      SplineDrawing::strokeSegment(&c, s, area, 3.0f, scratch);
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const SplineKnot& k = sorted[i];
      const AM_Point at = f->curveToScreen({k.x, k.y}, 0);
      if (at.x < area.x || at.x > area.x + area.width) continue;
      if (k.selected) {
        c.setPaintColour(colour("d"));
        const auto handle = [&](const SplineKnot& from, const SplineKnot& to, bool outgoing) {
          const AM_CubicSegment s = f->segmentBetweenKnots(from.id, to.id, true);
          if (s.p3.x == s.p0.x || s.p3.y == s.p0.y) return;
          c.drawLine(at, outgoing ? s.c1 : s.c2, 1.5f);
          c.strokeCircle(outgoing ? s.c1 : s.c2, 4.0f, 1.0f);
        };
        if (i > 0) handle(sorted[i - 1], k, false);
        if (i + 1 < sorted.size()) handle(k, sorted[i + 1], true);
      }
      c.setPaintColour(colour(k.selected ? "o" : "d"));
      c.fillCircle(at, 4.0f);
    }
    const Difference diff =
        compare(pictureOf(batched, w, h), pictureOf(reference, w, h), background);
    EXPECT_LT(diff.lost, 0.01) << "mean " << diff.mean;
    EXPECT_LT(diff.mean, 4.0) << "lost " << diff.lost;  // measured 0.1 to 0.4
  }
}

// One batch's coverage of the pixel at p (0..255), filled white on black.
int coverageAt(SplineDrawing::ShapeBatch& batch, AM_Point p) {
  AM_MemoryContext context(64, 32);
  AM_Colour white;
  white.setRGBAf(1, 1, 1, 1);
  batch.fill(&context, &white);
  return context.buffer()[(std::size_t(p.y) * 64 + std::size_t(p.x)) * 4];
}

TEST(SplineCrowdedDrawing, RunsJoinIntoBandsAndShortRunsOfRingsKeepTheirHole) {
  struct Case {
    float length;     // how far the run's centres go, in steps of 0.5
    int centreValue;  // the pixel midway between the first and the last centre
  };
  // A single ring and a short run show the hole; a run as long as the ring is wide is a band.
  for (const Case& c : {Case{0, 0}, Case{4, 0}, Case{12, 255}}) {
    SCOPED_TRACE("run of " + std::to_string(c.length));
    SplineDrawing::ShapeBatch batch;
    for (float x = 0; x <= c.length; x += 0.5f) batch.addRing({20.5f + x, 16.5f}, 4.0f, 1.0f);
    EXPECT_EQ(coverageAt(batch, {20.0f + c.length / 2.0f, 16}), c.centreValue);
  }
  // Dots repeated within a quarter pixel, or stepping along a line, cover what one dot covers
  // at their ends; a dot far off starts a shape of its own.
  SplineDrawing::ShapeBatch dots;
  for (int i = 0; i < 40; ++i) dots.addDisc({10.5f + 0.5f * float(i), 16.5f}, 4.0f);
  dots.addDisc({50.5f, 16.5f}, 4.0f);
  AM_MemoryContext context(64, 32);
  AM_Colour white;
  white.setRGBAf(1, 1, 1, 1);
  dots.fill(&context, &white);
  const auto at = [&](int x, int y) { return context.buffer()[(std::size_t(y) * 64 + x) * 4]; };
  EXPECT_EQ(at(10, 16), 255);  // first dot
  EXPECT_EQ(at(30, 13), 255);  // last dot of the run, above its centre line
  EXPECT_EQ(at(20, 21), 0);    // below the band
  EXPECT_EQ(at(40, 16), 0);    // between the run and the far dot
  EXPECT_EQ(at(50, 16), 255);  // the far dot
  EXPECT_TRUE(dots.empty());
}

}  // namespace
}  // namespace spline_crowded_drawing_test_cpp
