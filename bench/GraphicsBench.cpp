// The drawing layer's repaint cost: a 1200 x 600 frame of 500 random triangles, and a full
// frame of the editor's usual mix (panels, rounded rectangles, knobs with rings, labels, lines,
// envelope strokes, cables) at interface scale 1 and 2. The goal is a whole repaint under 8 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "AM_MemoryContext.h"

namespace {

constexpr float kPi = 3.14159265f;

// Walks the four corner arcs in the order top right, bottom right, bottom left, top left, with
// seven points each, so 28 in all. No points are added along the straight sides: they arise where
// one arc's last point joins the next arc's first. The radius must not exceed half the shorter
// side, or the arcs overlap.
std::vector<AM_Point> roundedRect(const AM_Rect& r, float radius) {
  std::vector<AM_Point> points;
  const float cx[4] = {r.x + r.width - radius, r.x + r.width - radius, r.x + radius, r.x + radius};
  const float cy[4] = {r.y + radius, r.y + r.height - radius, r.y + r.height - radius,
                       r.y + radius};
  for (int corner = 0; corner < 4; ++corner)
    for (int k = 0; k <= 6; ++k) {
      // Each corner covers a quarter turn, starting at -90 degrees for corner 0. For the rectangle
      // 10, 10, 190, 280 with radius 8, that arc runs from (192, 10) to (200, 18).
      const float a = (float(corner) - 1.0f + float(k) / 6.0f) * kPi * 0.5f;
      points.push_back({cx[corner] + radius * std::cos(a), cy[corner] + radius * std::sin(a)});
    }
  return points;
}

void triangles(benchmark::State& state) {
  AM_MemoryContext context(1200, 600);
  // The fixed seed gives every run the same triangles, so timings stay comparable.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(0, 1200), y(0, 600), offset(-60, 60), channel(0, 1);
  struct Triangle {
    AM_Point p[3];
    float r, g, b;
  };
  std::vector<Triangle> list;
  for (int i = 0; i < 500; ++i) {
    const AM_Point c{x(random), y(random)};
    // Braced lists evaluate their elements left to right, which fixes which random draw lands in
    // which field. Corners lie up to 60 from the centre, so some fall outside the frame.
    list.push_back({{{c.x + offset(random), c.y + offset(random)},
                     {c.x + offset(random), c.y + offset(random)},
                     {c.x + offset(random), c.y + offset(random)}},
                    channel(random),
                    channel(random),
                    channel(random)});
  }
  for (auto _ : state) {
    // The triangles are translucent, so without clearing, each frame would blend over the one
    // before.
    context.clear();
    for (const Triangle& t : list) {
      context.setPaintRGBA(t.r, t.g, t.b, 0.8f);
      context.fillPolygon(t.p, 3);
    }
    benchmark::DoNotOptimize(context.buffer()[0]);
  }
}
BENCHMARK(triangles)->Unit(benchmark::kMillisecond);

void editorFrame(benchmark::State& state) {
  const float scale = float(state.range(0));
  // At scale 2 the buffer is 2400 x 1200, four times the pixels, while the drawing below keeps its
  // 1200 x 600 coordinates.
  AM_MemoryContext context(int(1200 * scale), int(600 * scale));
  context.setScale(scale);
  context.setClip({0, 0, 1200, 600});
  // Built once, as controls keep their geometry.
  std::vector<std::vector<AM_Point>> panels;
  // Six columns by two rows; the integer division picks the row, so panel 7 starts at (208, 300).
  for (int i = 0; i < 12; ++i)
    panels.push_back(
        roundedRect({10.0f + 198.0f * (i % 6), 10.0f + 290.0f * float(i / 6), 190, 280}, 8));
  std::vector<std::vector<AM_Point>> buttons;
  for (int i = 0; i < 48; ++i) buttons.push_back(roundedRect({20.0f + 24.5f * i, 560, 20, 14}, 4));
  std::vector<AM_Point> envelope;
  // A decaying sine whose absolute value keeps the curve between y 190 and its baseline at 250.
  for (int k = 0; k <= 120; ++k)
    envelope.push_back({420.0f + 1.5f * k,
                        250.0f - 60.0f * std::exp(-0.03f * k) * std::fabs(std::sin(0.08f * k))});
  std::vector<std::vector<AM_CubicSegment>> cables;
  // Each cable is a single cubic segment whose middle points lie lower than its ends, so it sags.
  for (int i = 0; i < 10; ++i)
    cables.push_back({{{60.0f + 100.0f * i, 120},
                       {80.0f + 100.0f * i, 400},
                       {300.0f + 60.0f * i, 420},
                       {320.0f + 60.0f * i, 330}}});

  for (auto _ : state) {
    context.setPaintRGBA(0.11f, 0.13f, 0.16f, 1);
    // This opaque fill covers the whole previous frame, so no clear is needed.
    context.fillRect({0, 0, 1200, 600});
    for (const auto& p : panels) {
      context.setPaintRGBA(0.18f, 0.2f, 0.25f, 1);
      context.fillPolygon(p.data(), std::int32_t(p.size()));
      context.setPaintRGBA(0.34f, 0.38f, 0.44f, 1);
      context.strokePolyline(p.data(), std::int32_t(p.size()), 1.0f, true);
    }
    for (int i = 0; i < 72; ++i) {  // knobs: body, value ring, pointer, label plate
      const AM_Point c{55.0f + 99.0f * (i % 12), 70.0f + 80.0f * float(i / 12)};
      context.setPaintRGBA(0.34f, 0.38f, 0.44f, 1);
      context.fillRing(c, 20, 26, -135, 135);
      context.setPaintRGBA(1.0f, 0.6f, 0.18f, 1);
      // Drawn over the full track; the last knob, 71, ends at 127.7 degrees, still within the
      // track's 135.
      context.fillRing(c, 20, 26, -135, -135 + 3.7f * float(i));
      context.setPaintRGBA(0.22f, 0.25f, 0.3f, 1);
      context.fillCircle(c, 17);
      context.setPaintRGBA(0.9f, 0.92f, 0.95f, 1);
      // Unlike the ring's degrees, this angle is in radians: knob 0 points straight up, and later
      // ones turn clockwise.
      context.drawLine(c, {c.x + 12 * std::sin(0.05f * i), c.y - 12 * std::cos(0.05f * i)}, 2);
      context.setPaintRGBA(0.15f, 0.17f, 0.2f, 1);
      context.fillRect({c.x - 30, c.y + 30, 60, 12});
    }
    for (const auto& b : buttons) {
      context.setPaintRGBA(0.3f, 0.55f, 0.99f, 1);
      context.fillPolygon(b.data(), std::int32_t(b.size()));
    }
    context.setPaintRGBA(0.3f, 0.76f, 0.54f, 1);
    for (int i = 0; i < 4; ++i)
      context.strokePolyline(envelope.data(), std::int32_t(envelope.size()), 2.0f, false);
    for (int i = 0; i < 40; ++i) {
      context.setPaintRGBA(0.5f, 0.5f, 0.55f, 1);
      context.drawLine({20, 300.0f + 6.0f * i}, {400, 300.0f + 6.0f * i}, 1.0f);
    }
    for (const auto& cable : cables) {
      context.setPaintRGBA(0.94f, 0.31f, 0.43f, 0.9f);
      context.strokePath(cable, 4.0f, false);
    }
    benchmark::DoNotOptimize(context.buffer()[0]);
  }
}
BENCHMARK(editorFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
