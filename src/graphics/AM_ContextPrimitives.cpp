// The shapes, text fitting and wrapping, and context-into-context drawing of AM_Context. The
// shapes build point lists and hand them to the fillers (AM_ContextFill.cpp), so they follow the
// origin, scale, clip, paint colour and blend mode.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AM_BlendModes.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_PathGeometry.h"
#include "AM_Vec4Pixels.h"

namespace {

constexpr float kDegreesToRadians = 0.0174532925199f;

}  // namespace

void AM_Context::drawLine(AM_Point a, AM_Point b, float width) {
  AM_Point* points = scratch(2);
  points[0] = a;
  points[1] = b;
  strokePolyline(points, 2, width, false);
}

void AM_Context::fillRect(const AM_Rect& r) {
  if (!(r.width > 0.1f) || !(r.height >= 0.01f)) return;
  const AM_Point points[6] = {
      {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y},
      {r.x, r.y}, {0.0f, 0.0f}};
  fillPolygon(points, 5, nullptr);
}

void AM_Context::strokeRect(const AM_Rect& r, float width) {
  if (width > r.width || width > r.height) {
    const float half = width * 0.5f;
    fillRect({r.x - half, r.y - half, r.width + width, r.height + width});
    return;
  }
  const AM_Point points[6] = {
      {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y},
      {r.x, r.y}, {0.0f, 0.0f}};
  strokePolyline(points, 5, width, true);
}

void AM_Context::fillCircle(AM_Point centre, float radius) {
  AM_Point* points = scratch(kCirclePolygonCapacity);
  fillPolygon(points, circlePolygon(points, centre, radius), nullptr);
}

void AM_Context::strokeCircle(AM_Point centre, float radius, float width) {
  AM_Point* points = scratch(kCirclePolygonCapacity);
  strokePolyline(points, circlePolygon(points, centre, radius), width, true);
}

void AM_Context::fillRing(AM_Point centre, float innerRadius, float outerRadius, float startDegrees,
                          float endDegrees) {
  const float span = std::fabs(startDegrees - endDegrees);
  if (innerRadius < 0.01f && span >= 359.6f) {
    fillCircle(centre, outerRadius);
    return;
  }
  // Beyond one turn a ring covers nothing more (the fill is non-zero), and steps of many turns
  // would draw a star: one turn it is.
  if (span > 360.0f) endDegrees = startDegrees + (endDegrees > startDegrees ? 360.0f : -360.0f);
  // One step per two degrees, at least one: the outer arc from start to end, then the inner arc
  // back from end to start.
  const std::int32_t steps = truncToRange(std::fmin(span, 360.0f) * 0.5f, 1, 180);
  const float step = (startDegrees - endDegrees) / float(steps);
  AM_Point* points = scratch(2 * steps + 2);
  auto at = [&](float degrees, float radius) {
    const float a = degrees * kDegreesToRadians;
    return AM_Point{centre.x + radius * std::sin(a), centre.y - radius * std::cos(a)};
  };
  std::int32_t n = 0;
  for (std::int32_t k = 0; k <= steps; ++k)
    points[n++] = at(k == steps ? endDegrees : startDegrees - float(k) * step, outerRadius);
  for (std::int32_t k = 0; k <= steps; ++k)
    points[n++] = at(k == steps ? startDegrees : endDegrees + float(k) * step, innerRadius);
  fillPolygon(points, n, nullptr);
}

void AM_Context::strokePointRuns(const std::vector<AM_Point>& points, float width, bool closed) {
  const std::size_t total = points.size();
  for (std::size_t i = 0; i < total;) {
    const std::size_t start = i;
    while (i < total && !isPathSeparator(points[i])) ++i;
    if (i > start) strokePolyline(points.data() + start, std::int32_t(i - start), width, closed);
    ++i;
  }
}

void AM_Context::fillPointRuns(const std::vector<AM_Point>& points) {
  const std::size_t total = points.size();
  for (std::size_t i = 0; i < total;) {
    const std::size_t start = i;
    while (i < total && !isPathSeparator(points[i])) ++i;
    if (i > start) fillPolygon(points.data() + start, std::int32_t(i - start), nullptr);
    ++i;
  }
}

void AM_Context::strokePath(const std::vector<AM_CubicSegment>& path, float width, bool closed) {
  mPathPoints.clear();
  flattenCubicPath(path, mPathPoints);
  strokePointRuns(mPathPoints, width, closed);
}

void AM_Context::fillPath(const std::vector<AM_CubicSegment>& path) {
  mPathPoints.clear();
  flattenCubicPath(path, mPathPoints);
  fillPointRuns(mPathPoints);
}

const char* AM_Context::fitTextMiddle(const char* text, float width) {
  // The text may be an earlier result in the scratch itself (a back end's drawText fits what
  // it is given): it is copied out before the scratch is rewritten.
  char earlier[kTextScratchSize];
  if (text >= mTextScratch && text < mTextScratch + kTextScratchSize) {
    std::memcpy(earlier, mTextScratch, sizeof earlier);
    earlier[kTextScratchSize - 1] = 0;
    text = earlier + (text - mTextScratch);
  }
  std::memset(mTextScratch, 0, sizeof mTextScratch);
  if (!text) return mTextScratch;
  constexpr std::size_t kRoom = kTextScratchSize - 1;
  // Whole characters are counted and kept, never bytes: a character starts at the text's start
  // or at a byte that is not a UTF-8 continuation byte (10xxxxxx).
  const std::size_t length = std::strlen(text);
  auto continuation = [&](std::size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  auto next = [&](std::size_t i) {  // the start of the character after the one at i
    for (++i; i < length && continuation(i);) ++i;
    return i;
  };
  auto head = [&](std::int32_t count) {  // bytes of the first count characters
    std::size_t i = 0;
    for (std::int32_t k = 0; k < count && i < length; ++k) i = next(i);
    return i;
  };
  auto tail = [&](std::int32_t count) {  // bytes of the last count characters
    std::size_t i = length;
    for (std::int32_t k = 0; k < count && i > 0; ++k)
      for (--i; i > 0 && continuation(i);) --i;
    return length - i;
  };
  auto put = [&](std::size_t at, const char* from, std::size_t bytes) {
    std::memcpy(mTextScratch + at, from, bytes);
    return at + bytes;
  };
  const float measured = measureText(text);
  if (width >= measured - 8.0f) {
    std::size_t bytes = 0;  // as many whole characters as the scratch holds
    for (std::size_t end = 0; bytes < length && (end = next(bytes)) <= kRoom;) bytes = end;
    put(0, text, bytes);
    return mTextScratch;
  }
  std::size_t characters = 0;
  for (std::size_t i = 0; i < length; i = next(i)) ++characters;
  // The share of the characters that fits, never more than the text or the scratch holds; fewer
  // when their bytes would not fit the scratch.
  const double fraction = double(width) / (double(measured) - 8.0);
  std::int32_t n =
      truncToRange(double(characters) * fraction, 0, std::int32_t(std::min(characters, kRoom)));
  for (; n > 7; --n) {
    const std::size_t first = head(n / 2), last = tail(n / 2 - 3 + n % 2);
    if (first + 3 + last > kRoom) continue;
    put(put(put(0, text, first), "...", 3), text + length - last, last);
    return mTextScratch;
  }
  while (n >= 1 && head(n) > kRoom) --n;
  if (n >= 1) put(0, text, head(n));
  return mTextScratch;
}

const std::string& AM_Context::fitTextFront(std::string& out, const char* text, float width) {
  out = text ? text : "";
  if (!(width < measureText(out.c_str()) - 8.0f)) return out;
  // Whole characters are dropped from the front; the fewest that make "..." + rest fit. The
  // width of the rest only falls as characters go, so the count is found by halving.
  const std::string source = out;
  std::vector<std::size_t> starts;  // byte offset of each character after the first
  for (std::size_t i = 1; i < source.size(); ++i)
    if ((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(source.size());
  auto fits = [&](std::size_t k) {
    const std::string candidate = "..." + source.substr(starts[k]);
    return !(width < measureText(candidate.c_str()) - 8.0f);
  };
  std::size_t low = 0, high = starts.size() - 1;  // the last candidate is "..." alone
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (fits(mid))
      high = mid;
    else
      low = mid + 1;
  }
  out = "..." + source.substr(starts[low]);
  return out;
}

float AM_Context::drawTextWrapped(const char* text, const AM_Rect& rect, std::int32_t flags,
                                  float lineHeight) {
  if (!text) return 0.0f;
  constexpr std::int32_t kMaxLines = 2000;
  constexpr std::int32_t kMaxLineLength = 127;
  const float bottom = rect.y + rect.height - lineHeight * 0.5f;
  pushClip();
  intersectClip(rect);
  float lineY = rect.y;
  float used = 0.0f;
  const char* p = text;
  for (std::int32_t pass = 0;; ++pass) {
    if (pass >= kMaxLines) {
      AM_STD::debugPrintf("lots of iterations...");
      break;
    }
    char line[160];
    std::int32_t length = 0;
    const char* q = p;
    const char* lastSpace = nullptr;
    std::int32_t lengthAtSpace = 0;
    bool ended = false;
    for (;;) {
      const char c = *q;
      if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ') {
        line[length] = 0;
        if (length > 0 && measureText(line) / mScale > rect.width) {
          if (lastSpace) {
            length = lengthAtSpace;
            q = lastSpace + 1;  // the text goes on after the space
          }
          break;  // without a space the line ends before this character
        }
        if (c == 0) {
          ended = true;
          break;
        }
        if (c == '\r' || c == '\n') {
          ++q;
          if ((c == '\r' && *q == '\n') || (c == '\n' && *q == '\r')) ++q;
          break;
        }
        if (c == ' ') {
          lastSpace = q;
          lengthAtSpace = length;
        }
      }
      line[length++] = c;
      ++q;
      if (length >= kMaxLineLength) break;
    }
    line[length] = 0;
    if (q == p) break;  // nothing consumed
    if (lineY < bottom) drawText(line, {rect.x, lineY, rect.width, lineHeight}, flags, false);
    lineY += lineHeight;
    used += lineHeight;
    p = q;
    if (bottom < lineY || ended || *p == 0) break;
  }
  popClip();
  return used;
}

void AM_Context::compositeInto(AM_Context* destination, const AM_Rect& rect, std::int32_t mode) {
  if (!destination) return;
  compositeOnto(compositeTarget(*destination, mode), rect);
}

AM_Context::CompositeTarget AM_Context::compositeTarget(const AM_Context& destination,
                                                        std::int32_t mode) {
  CompositeTarget t;
  t.buffer = destination.buffer();
  t.width = destination.width();
  t.height = destination.height();
  t.stride = destination.stride();
  t.mode = mode;
  t.scale = destination.getScale();
  t.clip = destination.getClip();
  t.originX = destination.originX();
  t.originY = destination.originY();
  return t;
}

AM_Context::PixelBox AM_Context::compositeBox(const CompositeTarget& t, const AM_Rect& rect) {
  if (!t.buffer || !(rect.width > 0.0f) || !(rect.height > 0.0f) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height) || !std::isfinite(rect.x) || !std::isfinite(rect.y))
    return {};
  const double s = t.scale;
  const AM_Rect& clip = t.clip;
  const double x0 = t.originX + rect.x, y0 = t.originY + rect.y;
  PixelBox box;
  box.left = truncToRange(std::floor(std::max(x0, double(clip.x) * s)), 0, t.width);
  box.top = truncToRange(std::floor(std::max(y0, double(clip.y) * s)), 0, t.height);
  box.right = truncToRange(std::ceil(std::min(x0 + rect.width, (double(clip.x) + clip.width) * s)),
                           0, t.width);
  box.bottom = truncToRange(
      std::ceil(std::min(y0 + rect.height, (double(clip.y) + clip.height) * s)), 0, t.height);
  if (t.limited) {
    box.left = std::max(box.left, t.limit.left);
    box.top = std::max(box.top, t.limit.top);
    box.right = std::min(box.right, t.limit.right);
    box.bottom = std::min(box.bottom, t.limit.bottom);
  }
  return box;
}

void AM_Context::compositeOnto(const CompositeTarget& t, const AM_Rect& rect) const {
  if (!mBuffer) return;
  const PixelBox box = compositeBox(t, rect);
  if (box.isEmpty()) return;
  const std::int32_t left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  const std::int32_t mode = t.mode;
  const double x0 = t.originX + rect.x, y0 = t.originY + rect.y;

  const double sx = double(mWidth) / rect.width, sy = double(mHeight) / rect.height;
  const std::int32_t ox = truncToInt(x0), oy = truncToInt(y0);
  std::uint8_t* const target = t.buffer;
  const std::int32_t targetStride = t.stride;
  auto source = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
    std::uint32_t v;
    std::memcpy(&v, mBuffer + (std::size_t(y) * mStride + x) * 4, 4);
    return v;
  };
  auto pixel = [&](std::int32_t x, std::int32_t y) {
    return target + (std::size_t(y) * targetStride + x) * 4;
  };

  const bool scaled =
      std::fabs(rect.width - mWidth) > 0.2f || std::fabs(rect.height - mHeight) > 0.2f;
  if (scaled) {
    for (std::int32_t y = top; y < bottom; ++y) {
      const double fy = (y - y0) * sy;
      const std::int32_t iy = truncToInt(fy);
      const std::uint32_t v = std::uint32_t(truncToInt((fy - iy) * 255.0)) & 255u;
      for (std::int32_t x = left; x < right; ++x) {
        const double fx = (x - x0) * sx;
        const std::int32_t ix = truncToInt(fx);
        const std::uint32_t u = std::uint32_t(truncToInt((fx - ix) * 255.0)) & 255u;
        const std::uint32_t w[4] = {((255 - u) * (255 - v)) >> 8, (u * (255 - v)) >> 8,
                                    ((255 - u) * v) >> 8, (u * v) >> 8};
        const std::uint32_t taps[4] = {source(ix, iy), source(ix + 1, iy), source(ix, iy + 1),
                                       source(ix + 1, iy + 1)};
        std::uint32_t sample = 0;
        for (int byte = 0; byte < 4; ++byte) {
          std::uint32_t sum = 0;
          for (int k = 0; k < 4; ++k) sum += (((taps[k] >> (8 * byte)) & 255u) * w[k] + 127) >> 8;
          sample |= (sum & 255u) << (8 * byte);
        }
        blendPixelWithMode(pixel(x, y), sample, mode);
      }
    }
    return;
  }
  if (std::fabs(sx - 1.0) >= 0.01 || std::fabs(sy - 1.0) >= 0.01 || mode != kBlendNormal) {
    for (std::int32_t y = top; y < bottom; ++y) {
      const std::int32_t iy = truncToInt((y - y0) * sy + 0.5);
      for (std::int32_t x = left; x < right; ++x)
        blendPixelWithMode(pixel(x, y), source(truncToInt((x - x0) * sx + 0.5), iy), mode);
    }
    return;
  }
  // 1:1 "normal": the premultiplied over of every shared pixel. A source colour above its alpha
  // (a layer from outside the filters) is held to it, so that the sum stays within a byte
  // instead of wrapping round to a dark one. The same arithmetic on all four bytes (the alpha
  // byte is its own limit): four pixels at once, the row's last few one by one.
  const std::int32_t firstX = std::max(left, ox);
  const std::int32_t endX = std::min<std::int64_t>(right, std::int64_t(ox) + mWidth);
  if (firstX >= endX) return;
  for (std::int32_t y = std::max(top, oy); y < bottom && y - oy < mHeight; ++y) {
    const std::uint8_t* s4 = mBuffer + (std::size_t(y - oy) * mStride + (firstX - ox)) * 4;
    std::uint8_t* d4 = pixel(firstX, y);
    std::int32_t x = firstX;
    for (; x + 4 <= endX; x += 4, s4 += 16, d4 += 16) {
      // Four empty source pixels leave the destination as it is: no store at all.
      const AM_Vec4i source = loadBytes(s4);
      if (isZero(source)) continue;
      storeBytes(overPixels(loadBytes(d4), source), d4);
    }
    for (; x < endX; ++x, s4 += 4, d4 += 4) {
      const unsigned alpha = s4[3], keep = 255 - alpha;
      for (int i = 0; i < 4; ++i)
        d4[i] = std::uint8_t(divide255(d4[i] * keep) + std::min<unsigned>(s4[i], alpha));
    }
  }
}
