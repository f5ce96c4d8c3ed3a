// Fuzzes the drawing context's fillers and strokers: arbitrary point lists (separators, NaN,
// infinities and huge values included) with arbitrary mapping, clip, blend mode, paint colour,
// widths and angles, into a small buffer. Nothing may be written outside the buffer or the
// rasteriser's tables, and every input must finish quickly.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AM_MemoryContext.h"

namespace {

// A cursor over the fuzzer's bytes. It keeps only the pointer, so the data must outlive it, and
// each read moves one shared position, so what one call takes decides what the next ones see.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
  bool empty() const { return mPosition >= mSize; }
  // Past the end this gives 0 and stays put, so an operation that runs out of input halfway still
  // completes with zero arguments.
  std::uint8_t byte() { return mPosition < mSize ? mData[mPosition++] : 0; }
  float number() {
    // Mostly small values around the buffer, sometimes any bit pattern at all.
    const std::uint8_t kind = byte();
    // 200 of the 256 kinds land here: a signed 16-bit value in steps of 1/64, from -512 to just
    // under 512. For example 0x0140 is 320, which gives 5.0. An exhausted input also comes here
    // and yields 0.
    if (kind < 200) return float(std::int16_t(byte() | (byte() << 8))) / 64.0f;
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t(byte()) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  const std::uint8_t* mData;
  std::size_t mSize;
  std::size_t mPosition = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  // The remainder plus one keeps each side between 1 and 200, so an empty buffer never occurs.
  AM_MemoryContext context(1 + in.byte() % 200, 1 + in.byte() % 200);
  context.setScale(in.number());
  context.setOrigin(in.number(), in.number());
  context.setClip({in.number(), in.number(), in.number(), in.number()});
  context.setCompositeMode(std::int32_t(in.byte() % 16));
  context.setPaintRGBA(in.number(), in.number(), in.number(), in.number());
  // A second, already painted context that serves as the source when case 10 draws into the first
  // one.
  AM_MemoryContext other(1 + in.byte() % 64, 1 + in.byte() % 64);
  other.setPaintRGBA(1, 0.5f, 0.25f, 0.5f);
  other.fillCircle({10, 10}, 12);

  std::vector<AM_Point> points;
  std::vector<AM_CubicSegment> path;
  // Every round reads at least the operation byte, so the loop ends with the input. Clip and
  // composite mode carry over from one round to the next.
  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    const std::size_t count = in.byte() % 64;
    points.clear();
    // One byte value in 16 makes a separator. Zero is among them, so once the input runs out the
    // rest of the list is all separators.
    for (std::size_t i = 0; i < count; ++i)
      points.push_back(in.byte() % 16 == 0 ? kPathSeparator : AM_Point{in.number(), in.number()});
    const auto n = std::int32_t(points.size());
    switch (op % 14) {
      case 0:
        context.fillPolygon(points.data(), n);
        break;
      case 1:
        context.fillPolygonByColumns(points.data(), n);
        break;
      case 2:
        context.fillPolygonTiled(points.data(), n);
        break;
      case 3:
        context.strokePolyline(points.data(), n, in.number(), in.byte() & 1);
        break;
      case 4:
        context.fillRing({in.number(), in.number()}, in.number(), in.number(), in.number(),
                         in.number());
        break;
      case 5:
        context.fillCircle({in.number(), in.number()}, in.number());
        context.strokeCircle({in.number(), in.number()}, in.number(), in.number());
        break;
      case 6:
        context.drawLine({in.number(), in.number()}, {in.number(), in.number()}, in.number());
        break;
      case 7:
        context.strokeRect({in.number(), in.number(), in.number(), in.number()}, in.number());
        context.fillRect({in.number(), in.number(), in.number(), in.number()});
        break;
      case 8:
        context.fillPointRuns(points);
        context.strokePointRuns(points, in.number(), in.byte() & 1);
        break;
      case 9:
        path.clear();
        // Writing i + 3 on the left avoids the unsigned wrap of size() - 3 on short lists. Ten
        // points give two segments and the last two are dropped.
        for (std::size_t i = 0; i + 3 < points.size(); i += 4)
          path.push_back({points[i], points[i + 1], points[i + 2], points[i + 3]});
        if (in.byte() & 1)
          context.fillPath(path);
        else
          context.strokePath(path, in.number(), in.byte() & 1);
        break;
      case 10:
        other.drawInto(&context, {in.number(), in.number(), in.number(), in.number()},
                       std::int32_t(in.byte() % 16));
        break;
      case 11:
        context.setCompositeMode(std::int32_t(in.byte() % 16));
        break;
      case 12:
        // Pushes and pops come from separate operations, so the script may pop without a push or
        // end with clips still pushed.
        context.pushClip();
        context.intersectClip({in.number(), in.number(), in.number(), in.number()});
        break;
      default:
        context.popClip();
        break;
    }
  }
  return 0;
}
