// The whole-buffer filters of AM_Context: fading and masking by alpha, grey conversions,
// directional smoothing, contrast, gamma, Gaussian blur, ringing, noise and hue/saturation
// changes. They work in place on the premultiplied pixels (bytes blue, green, red, alpha), four
// bytes at a time in the lanes of AM_Vec4 where the arithmetic allows.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "AM_Context.h"
#include "AM_HSVShiftWide.h"
#include "AM_SmoothPassWide.h"
#include "AM_UnpremultiplyTable.h"
#include "AM_Vec4.h"
#include "AM_VectorLevel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::uint32_t loadPixel(const std::uint8_t* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

void storePixel(std::uint8_t* p, std::uint32_t word) { std::memcpy(p, &word, 4); }

// The colour bytes of a pixel word limited to its alpha byte: a premultiplied colour above its
// alpha would wrap round when composited.
std::uint32_t withinAlpha(std::uint32_t word) {
  const std::uint32_t a = word >> 24;
  std::uint32_t out = word & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) out |= std::min((word >> shift) & 255u, a) << shift;
  return out;
}

// The generator of the noise filters: two 32-bit words; each step gives a float 1 <= r < 2 whose
// mantissa is the low 23 bits of d.
struct NoiseGenerator {
  std::uint32_t d = 0;
  std::uint32_t e = 0;
  float next() {
    e += 859219139u;
    d ^= 0x8c52fu;
    d += e;
    const std::uint32_t bits = 0x3F800000u | (d & 0x7FFFFFu);
    float r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
  }
};

// addNoise runs on from call to call. One word holds both halves, so that contexts filtered on
// two threads at once continue from a state rather than from a torn one.
std::atomic<std::uint64_t> gNoiseState{0};

// The colour of a temporary colour written back as a premultiplied pixel: A = trunc(alpha x
// 255), each colour byte trunc(channel x A), channels limited to 0..1 first so that the pixel
// stays premultiplied.
void storeColour(std::uint8_t* p, const AM_Colour& colour) {
  auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };
  const std::uint8_t a = truncToByte(double(unit(colour.alpha())) * 255.0);
  p[0] = truncToByte(double(unit(colour.blue())) * a);
  p[1] = truncToByte(double(unit(colour.green())) * a);
  p[2] = truncToByte(double(unit(colour.red())) * a);
  p[3] = a;
}

// Pictures smaller than this are changed pixel by pixel: their caches would cost more than
// they save.
constexpr std::int64_t kCachedColourPixels = 4096;

// The lanes of a colour change that has none: every pixel is changed on its own.
struct NoColourLanes {
  void operator()(std::uint8_t*) const {}
  bool eight(std::uint8_t*) const { return false; }
};

// The hue shift of four pixels at once, one pixel per lane: the colour's own steps (unpremultiply,
// to hue, saturation and value, shift, back to red, green and blue, to premultiplied bytes) with
// the same float operations in the same order, each branch taken by a lane select, so that every
// pixel gets the bytes of the one-pixel change. Pictures whose colours rarely repeat spend their
// time here, where a cache does not help. Where the processor has AVX2, groups of eight take
// AM_HSVShiftWide's form of the same steps.
struct HSVShiftLanes {
  AM_Vec4 hue, saturation, value;
  bool wide = false;

  // Eight pixels at once; false when the wide form is not taken.
  bool eight(std::uint8_t* p) const {
    return wide && AM_HSVShiftWide::shiftEight(p, hue[0], saturation[0], value[0]);
  }

  void operator()(std::uint8_t* p) const {
    std::uint32_t words[4];
    std::memcpy(words, p, 16);
    auto channel = [&](int shift) {
      return AM_Vec4(float((words[0] >> shift) & 255u), float((words[1] >> shift) & 255u),
                     float((words[2] >> shift) & 255u), float((words[3] >> shift) & 255u)) /
             AM_Vec4(255.0f);
    };
    const AM_Vec4 zero, one(1.0f), full(360.0f), sixty(60.0f);
    const AM_Vec4 a = channel(24);
    const AM_Vec4 opaque = select(a == zero, one, a);
    const AM_Vec4 r = channel(16) / opaque, g = channel(8) / opaque, b = channel(0) / opaque;
    const AM_Vec4 mx = max(r, max(g, b)), mn = min(r, min(g, b));
    const AM_Vec4 lit = mx > zero;
    AM_Vec4 s = select(lit, (mx - mn) / select(lit, mx, one), zero);
    const AM_Vec4 grey = mx == mn;
    const AM_Vec4 d = select(grey, one, mx - mn);
    AM_Vec4 h = select(r == mx, sixty * ((g - b) / d),
                       select(g == mx, sixty * ((b - r) / d + AM_Vec4(2.0f)),
                              sixty * ((r - g) / d + AM_Vec4(4.0f))));
    h = select(grey, zero, h);
    h = select(h < zero, h + full, h);
    h = h + hue;
    h = select(h < zero, h + full, h);
    h = select(h >= full, h - full, h);
    auto clampUnit = [&](AM_Vec4 x) { return select(x < zero, zero, select(x >= one, one, x)); };
    s = clampUnit(s + saturation);
    const AM_Vec4 v = clampUnit(mx + value);
    s = select(s < zero, zero, s);
    const AM_Vec4 sector = select(h >= full, zero, h / sixty);
    const AM_Vec4 whole = toFloat(toIntTruncate(sector));
    const AM_Vec4 f = sector - whole;
    const AM_Vec4 lo = (one - s) * v;
    const AM_Vec4 falling = (one - s * f) * v;
    const AM_Vec4 rising = (one - (one - f) * s) * v;
    const AM_Vec4 at0 = whole == zero, at1 = whole == one, at2 = whole == AM_Vec4(2.0f),
                  at3 = whole == AM_Vec4(3.0f), at4 = whole == AM_Vec4(4.0f);
    auto pick = [&](AM_Vec4 c0, AM_Vec4 c1, AM_Vec4 c2, AM_Vec4 c3, AM_Vec4 c4, AM_Vec4 rest) {
      return select(at0, c0,
                    select(at1, c1, select(at2, c2, select(at3, c3, select(at4, c4, rest)))));
    };
    // storeColour's bytes: trunc(u x n) of the exact product (its doubles hold it) for u limited
    // to 0..1 and a whole n up to 255. The float product differs only where it rounds up onto a
    // whole number; there the product split into a high part (16 bits times 8, exact) and the
    // rest says whether it lies below.
    auto truncProduct = [&](AM_Vec4 u, AM_Vec4 n) {
      u = min(max(u, zero), one);
      const AM_Vec4 product = u * n;
      const AM_Vec4i whole = toIntTruncate(product);
      const AM_Vec4 w = toFloat(whole);
      const AM_Vec4 high = fromBits(bitsOf(u) & AM_Vec4i(std::int32_t(0xFFFFFF00u)));
      const AM_Vec4 below = ((high * n - w) + (u - high) * n) < zero;
      return whole - (bitsOf((product == w) & below) & AM_Vec4i(1));
    };
    const AM_Vec4i alpha = truncProduct(a, AM_Vec4(255.0f));
    const AM_Vec4 alphaF = toFloat(alpha);
    const AM_Vec4i word = truncProduct(pick(lo, lo, rising, v, v, falling), alphaF) +
                          shiftLeft<8>(truncProduct(pick(rising, v, v, falling, lo, lo), alphaF)) +
                          shiftLeft<16>(truncProduct(pick(v, falling, lo, lo, rising, v), alphaF)) +
                          shiftLeft<24>(alpha);
    bitsOf(select(a == zero, zero, fromBits(word)))
        .storeUnaligned(reinterpret_cast<std::int32_t*>(words));
    std::memcpy(p, words, 16);
  }
};

// Every pixel of the picture as an unpremultiplied stand-alone colour, changed by the function
// and stored back; a pixel without alpha becomes 0 in all four bytes. The change depends on the
// pixel alone, so in larger pictures each result is kept in a small cache by pixel word: pictures
// repeat colours, and the colour arithmetic costs far more than the look-up. The cache starts
// with every entry the word 0, whose result is 0 too. A change that can also be made on four
// pixels at once (lanes) gets groups of four whose words are not all known, or of eight where
// the lanes have a wide form.
template <class Change, class Lanes = NoColourLanes>
void changeColours(std::uint8_t* buffer, std::int32_t width, std::int32_t stride,
                   std::int32_t height, Change change, const Lanes& lanes = {}) {
  if (!buffer) return;
  AM_Colour colour;
  auto changed = [&](const std::uint8_t* p) {
    std::uint8_t out[4] = {0, 0, 0, 0};
    if (p[3] != 0) {
      colour.setRGBA8(p[2], p[1], p[0], p[3]);
      colour.unpremultiply();
      change(colour);
      storeColour(out, colour);
    }
    return loadPixel(out);
  };
  constexpr std::uint32_t kCacheBits = 12;
  struct Cached {
    std::uint32_t in = 0, out = 0;
  };
  std::vector<Cached> cache;
  if (std::int64_t(width) * height >= kCachedColourPixels)
    cache.resize(std::size_t(1) << kCacheBits);
  auto entryOf = [&](std::uint32_t word) -> Cached& {
    return cache[(word * 2654435761u) >> (32 - kCacheBits)];
  };
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* p = buffer + std::size_t(y) * std::size_t(stride) * 4;
    std::int32_t x = 0;
    if constexpr (!std::is_same_v<Lanes, NoColourLanes>) {
      // Groups of kGroup pixels while the shift takes them; false leaves the rest to smaller
      // groups.
      auto groups = [&]<int kGroup>(auto shift) {
        for (; x + kGroup <= width; x += kGroup, p += 4 * kGroup) {
          if (cache.empty()) {
            if (!shift(p)) return;
            continue;
          }
          std::uint32_t words[kGroup];
          std::memcpy(words, p, sizeof words);
          Cached* entries[kGroup];
          bool known = true;
          for (int i = 0; i < kGroup; ++i) {
            entries[i] = &entryOf(words[i]);
            known = known && entries[i]->in == words[i];
          }
          if (known) {
            for (int i = 0; i < kGroup; ++i) storePixel(p + 4 * i, entries[i]->out);
            continue;
          }
          if (!shift(p)) return;
          for (int i = 0; i < kGroup; ++i) *entries[i] = {words[i], loadPixel(p + 4 * i)};
        }
      };
      groups.template operator()<8>([&](std::uint8_t* q) { return lanes.eight(q); });
      groups.template operator()<4>([&](std::uint8_t* q) {
        lanes(q);
        return true;
      });
    }
    for (; x < width; ++x, p += 4) {
      const std::uint32_t word = loadPixel(p);
      if (cache.empty()) {
        storePixel(p, changed(p));
        continue;
      }
      Cached& entry = entryOf(word);
      if (entry.in != word) entry = {word, changed(p)};
      storePixel(p, entry.out);
    }
  }
}

// The same for a change that treats the three colour channels alike and each on its own: then a
// colour byte's result depends only on that byte and its pixel's alpha, and in larger pictures
// is worked out once per pair (as the grey colour of that byte), also where colours never
// repeat.
template <class Change>
void changeChannels(std::uint8_t* buffer, std::int32_t width, std::int32_t stride,
                    std::int32_t height, Change change) {
  if (!buffer) return;
  if (std::int64_t(width) * height < kCachedColourPixels) {
    changeColours(buffer, width, stride, height, change);
    return;
  }
  // Each result by alpha and byte, kUnknownChannel until worked out: one read per byte.
  constexpr std::uint16_t kUnknownChannel = 0xFFFF;
  std::vector<std::uint16_t> results(std::size_t(1) << 16, kUnknownChannel);
  std::uint8_t alphas[256] = {};
  AM_Colour colour;
  auto result = [&](std::uint32_t value, std::uint32_t alpha) -> std::uint32_t {
    std::uint16_t& known = results[alpha << 8 | value];
    if (known == kUnknownChannel) {
      colour.setRGBA8(std::int32_t(value), std::int32_t(value), std::int32_t(value),
                      std::int32_t(alpha));
      colour.unpremultiply();
      change(colour);
      std::uint8_t changed[4];
      storeColour(changed, colour);
      known = changed[0];
      alphas[alpha] = changed[3];
    }
    return known;
  };
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* p = buffer + std::size_t(y) * std::size_t(stride) * 4;
    for (std::int32_t x = 0; x < width; ++x, p += 4) {
      const std::uint32_t word = loadPixel(p);
      const std::uint32_t a = word >> 24;
      if (a == 0) {
        storePixel(p, 0);
        continue;
      }
      // The alpha's result is known once any of its bytes is.
      const std::uint32_t blue = result(word & 255u, a), green = result(word >> 8 & 255u, a),
                          red = result(word >> 16 & 255u, a);
      storePixel(p, blue | green << 8 | red << 16 | std::uint32_t(alphas[a]) << 24);
    }
  }
}

float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// A hue in degrees wrapped into 0 <= hue < 360.
float wrapDegrees(float hue) {
  float h = std::fmod(finiteOr(hue, 0.0f), 360.0f);
  if (h < 0.0f) h += 360.0f;
  return h >= 360.0f ? 0.0f : h;
}

// The direction of one recursive pass over the picture.
enum class Pass { kRightward, kLeftward, kDownward, kUpward };

// Runs a recursive filter over every row or every column in the pass's direction. The step gets
// the running value (four lanes, 0 at the start of every row or column), the pixel and the
// pixel's position along the pass, and answers the pixel to store. Columns are swept row by
// row with one running value per column, so that memory is read in order.
template <class Step>
void runPass(std::uint8_t* buffer, std::int32_t width, std::int32_t stride, std::int32_t height,
             Pass pass, Step step) {
  const std::ptrdiff_t row = std::ptrdiff_t(stride) * 4;
  if (pass == Pass::kRightward || pass == Pass::kLeftward) {
    const bool right = pass == Pass::kRightward;
    const std::ptrdiff_t advance = right ? 4 : -4;
    // Four rows at a time: each row's running value waits on its last step, so the rows'
    // steps are interleaved; every row computes exactly what it would alone.
    constexpr std::int32_t kRows = 4;
    std::int32_t y = 0;
    for (; y + kRows <= height; y += kRows) {
      AM_Vec4 running[kRows];
      std::uint8_t* p = buffer + y * row + (right ? 0 : std::ptrdiff_t(width - 1) * 4);
      for (std::int32_t i = 0; i < width; ++i, p += advance)
        for (std::int32_t r = 0; r < kRows; ++r)
          storePixel(p + r * row, step(running[r], loadPixel(p + r * row), i));
    }
    for (; y < height; ++y) {
      AM_Vec4 running;
      std::uint8_t* p = buffer + y * row + (right ? 0 : std::ptrdiff_t(width - 1) * 4);
      for (std::int32_t i = 0; i < width; ++i, p += advance)
        storePixel(p, step(running, loadPixel(p), i));
    }
    return;
  }
  std::vector<AM_Vec4> running(static_cast<std::size_t>(width));
  for (std::int32_t i = 0; i < height; ++i) {
    std::uint8_t* p = buffer + (pass == Pass::kDownward ? i : height - 1 - i) * row;
    for (std::int32_t x = 0; x < width; ++x, p += 4)
      storePixel(p, step(running[std::size_t(x)], loadPixel(p), i));
  }
}

// value += (byte - value) x k with k = k0 + i x dk at pixel i; the byte becomes the value (a
// strength outside 0..1 overshoots: colours stay within the alpha).
auto smoothStep(float k0, float dk) {
  return [k0, dk](AM_Vec4& value, std::uint32_t word, std::int32_t i) {
    value += (unpackBytes(word) - value) * AM_Vec4(k0 + float(i) * dk);
    return withinAlpha(packBytesTruncated(value));
  };
}

// Whether the smoothing passes and the hue shift may take their AVX2 forms (the same bytes,
// twice as wide).
bool wideForms() { return AM_Platform::vectorLevel() == AM_Platform::VectorLevel::kAvx2; }

// runPass with smoothStep, four pixels packed at once: four rows side by side in the sideways
// passes, four neighbouring columns (read and written as 16 bytes) in the vertical ones. Every
// pixel takes the same steps as in smoothStep, in the same order; rows and columns short of four
// go through runPass.
void smoothPass(std::uint8_t* buffer, std::int32_t width, std::int32_t stride, std::int32_t height,
                Pass pass, float k0, float dk, bool wide) {
  const std::ptrdiff_t row = std::ptrdiff_t(stride) * 4;
  const bool sideways = pass == Pass::kRightward || pass == Pass::kLeftward;
  if (wide) {
    // The wide pass does whole groups of eight lines; the rest goes the baseline's way.
    using Direction = AM_SmoothPassWide::Direction;
    const Direction direction = pass == Pass::kRightward  ? Direction::kRightward
                                : pass == Pass::kLeftward ? Direction::kLeftward
                                : pass == Pass::kDownward ? Direction::kDownward
                                                          : Direction::kUpward;
    const std::int32_t done =
        AM_SmoothPassWide::run(buffer, width, stride, height, direction, k0, dk);
    if (sideways ? done >= height : done >= width) return;
    if (sideways)
      smoothPass(buffer + done * row, width, stride, height - done, pass, k0, dk, false);
    else
      smoothPass(buffer + std::ptrdiff_t(done) * 4, width - done, stride, height, pass, k0, dk,
                 false);
    return;
  }
  if (sideways) {
    const bool right = pass == Pass::kRightward;
    const std::ptrdiff_t advance = right ? 4 : -4;
    const std::int32_t whole = height / 4 * 4;
    for (std::int32_t y = 0; y < whole; y += 4) {
      AM_Vec4 running[4];
      std::uint8_t* p = buffer + y * row + (right ? 0 : std::ptrdiff_t(width - 1) * 4);
      for (std::int32_t i = 0; i < width; ++i, p += advance) {
        const AM_Vec4 k(k0 + float(i) * dk);
        for (std::int32_t r = 0; r < 4; ++r)
          running[r] += (unpackBytes(loadPixel(p + r * row)) - running[r]) * k;
        std::uint32_t words[4];
        storeBytes(
            colourWithinAlpha(packPixelsTruncated(running[0], running[1], running[2], running[3])),
            words);
        for (std::int32_t r = 0; r < 4; ++r) storePixel(p + r * row, words[r]);
      }
    }
    if (whole < height)
      runPass(buffer + whole * row, width, stride, height - whole, pass, smoothStep(k0, dk));
    return;
  }
  const std::int32_t whole = width / 4 * 4;
  std::vector<AM_Vec4> running(static_cast<std::size_t>(whole));
  for (std::int32_t i = 0; i < height; ++i) {
    std::uint8_t* p = buffer + (pass == Pass::kDownward ? i : height - 1 - i) * row;
    const AM_Vec4 k(k0 + float(i) * dk);
    for (std::int32_t x = 0; x < whole; x += 4, p += 16) {
      AM_Vec4 pixels[4];
      unpackPixels(loadBytes(p), pixels);
      AM_Vec4* r = running.data() + x;
      for (std::int32_t j = 0; j < 4; ++j) r[j] += (pixels[j] - r[j]) * k;
      storeBytes(colourWithinAlpha(packPixelsTruncated(r[0], r[1], r[2], r[3])), p);
    }
  }
  if (whole < width)
    runPass(buffer + std::ptrdiff_t(whole) * 4, width - whole, stride, height, pass,
            smoothStep(k0, dk));
}

// y = byte x (1 - s) - s x y on blue, green and red; alpha stays, and the colours, which ring
// above and below the edges, stay within it.
auto ringStep(float s) {
  return
      [keep = AM_Vec4(1.0f - s), back = AM_Vec4(-s)](AM_Vec4& y, std::uint32_t word, std::int32_t) {
        y = unpackBytes(word) * keep + y * back;
        return withinAlpha((packBytesTruncated(y) & 0x00FFFFFFu) | (word & 0xFF000000u));
      };
}

}  // namespace

void AM_Context::fade(float alpha) {
  if (!mBuffer) return;
  const std::int32_t v = truncToInt(double(alpha) * 255.0);
  if (v < 1) {
    clear();
    return;
  }
  if (v > 254) return;
  const auto factor = std::uint8_t(v);
  // Rows are contiguous when the stride is the width: then the whole picture is one run.
  const bool packed = mStride == mWidth;
  const std::int32_t rows = packed ? 1 : mHeight;
  const std::size_t runBytes = (packed ? std::size_t(mHeight) : 1) * std::size_t(mWidth) * 4;
  for (std::int32_t y = 0; y < rows; ++y) {
    std::uint8_t* p = mBuffer + std::size_t(y) * std::size_t(mStride) * 4;
    std::size_t i = 0;
    for (; i + 16 <= runBytes; i += 16) storeBytes(scaleBytes(loadBytes(p + i), factor), p + i);
    for (; i < runBytes; ++i) p[i] = std::uint8_t((unsigned(p[i]) * factor) >> 8);
  }
}

void AM_Context::maskWith(const AM_Context* mask, float opacity, bool invert) {
  if (!mBuffer || !mask || !mask->buffer()) return;
  const std::int32_t rows = std::min(mHeight, mask->height());
  const std::int32_t columns = std::min(mWidth, mask->width());
  const std::uint32_t v = std::uint32_t(truncToInt(double(opacity) * 255.0)) & 255u;
  for (std::int32_t y = 0; y < rows; ++y) {
    std::uint8_t* p = mBuffer + std::size_t(y) * std::size_t(mStride) * 4;
    const std::uint8_t* m = mask->buffer() + std::size_t(y) * std::size_t(mask->stride()) * 4;
    for (std::int32_t x = 0; x < columns; ++x, p += 4, m += 4) {
      const std::uint32_t alpha = invert ? 255u - m[3] : m[3];
      if (!invert && v == 255) {
        for (int i = 0; i < 4; ++i) p[i] = std::uint8_t((p[i] * alpha + 255u) >> 8);
      } else {
        const std::uint32_t weight = alpha * v + 255u;
        for (int i = 0; i < 4; ++i) p[i] = std::uint8_t((p[i] * weight + 255u) >> 16);
      }
    }
  }
}

void AM_Context::alphaToGrey(const AM_Context* source) {
  if (!mBuffer || !source || !source->buffer()) return;
  const std::int32_t rows = std::min(mHeight, source->height());
  const std::int32_t columns = std::min(mWidth, source->width());
  for (std::int32_t y = 0; y < rows; ++y) {
    std::uint8_t* p = mBuffer + std::size_t(y) * std::size_t(mStride) * 4;
    const std::uint8_t* s = source->buffer() + std::size_t(y) * std::size_t(source->stride()) * 4;
    for (std::int32_t x = 0; x < columns; ++x, p += 4, s += 4) std::memset(p, s[3], 4);
  }
}

void AM_Context::toMagnitudeGrey() {
  if (!mBuffer) return;
  for (std::int32_t y = 0; y < mHeight; ++y) {
    std::uint8_t* p = mBuffer + std::size_t(y) * std::size_t(mStride) * 4;
    for (std::int32_t x = 0; x < mWidth; ++x, p += 4) {
      if (p[3] == 0) continue;
      const std::int32_t magnitude =
          std::int32_t(std::sqrt(double(p[0] * p[0]) + double(p[1] * p[1]) + double(p[2] * p[2])));
      const auto grey = std::uint8_t(std::min<std::int32_t>(magnitude, p[3]));
      p[0] = p[1] = p[2] = grey;
    }
  }
}

void AM_Context::alphaFromBlue() {
  if (!mBuffer) return;
  for (std::int32_t y = 0; y < mHeight; ++y) {
    std::uint8_t* p = mBuffer + std::size_t(y) * std::size_t(mStride) * 4;
    for (std::int32_t x = 0; x < mWidth; ++x, p += 4)
      if (p[3] != 0) p[3] = p[0];
  }
}

void AM_Context::smear(float rightward, float leftward, float downward, float upward) {
  smearGraded(rightward, leftward, downward, upward, rightward, leftward, downward, upward);
}

void AM_Context::smearGraded(float rightStart, float leftStart, float downStart, float upStart,
                             float rightEnd, float leftEnd, float downEnd, float upEnd) {
  if (!mBuffer || mWidth <= 0 || mHeight <= 0) return;
  struct Graded {
    Pass pass;
    float start, end;
    std::int32_t length;
  };
  const bool wide = wideForms();
  const Graded passes[] = {{Pass::kRightward, rightStart, rightEnd, mWidth},
                           {Pass::kLeftward, leftStart, leftEnd, mWidth},
                           {Pass::kDownward, downStart, downEnd, mHeight},
                           {Pass::kUpward, upStart, upEnd, mHeight}};
  for (const Graded& g : passes) {
    if (!(g.start > 0.0f) && !(g.end > 0.0f)) continue;
    // The factor runs from 1 - start towards 1 - end over the pass's pixels.
    const float k0 = 1.0f - g.start;
    const float dk = ((1.0f - g.end) - (1.0f - g.start)) / float(g.length);
    smoothPass(mBuffer, mWidth, mStride, mHeight, g.pass, k0, dk, wide);
  }
}

void AM_Context::softenBothWays(float strength, float direction) {
  if (!mBuffer || mWidth <= 0 || mHeight <= 0) return;
  const float k = 1.0f - strength;
  const bool wide = wideForms();
  std::int32_t m = truncToInt(double(direction) * 3.0);
  if (m == 3) m = 2;
  if (m == 0 || m == 2) {
    smoothPass(mBuffer, mWidth, mStride, mHeight, Pass::kRightward, k, 0.0f, wide);
    smoothPass(mBuffer, mWidth, mStride, mHeight, Pass::kLeftward, k, 0.0f, wide);
  }
  if (m == 0 || m == 1) {
    smoothPass(mBuffer, mWidth, mStride, mHeight, Pass::kDownward, k, 0.0f, wide);
    smoothPass(mBuffer, mWidth, mStride, mHeight, Pass::kUpward, k, 0.0f, wide);
  }
}

void AM_Context::ringingFilter(float s) {
  if (!mBuffer || mWidth <= 0 || mHeight <= 0) return;
  for (Pass pass : {Pass::kRightward, Pass::kLeftward, Pass::kDownward, Pass::kUpward})
    runPass(mBuffer, mWidth, mStride, mHeight, pass, ringStep(s));
}

void AM_Context::adjustContrast(float brightness, float contrast) {
  changeChannels(mBuffer, mWidth, mStride, mHeight, [&](AM_Colour& colour) {
    float rgba[4];
    colour.getRGBAf(rgba);
    for (int c = 0; c < 3; ++c) {
      const float v = (rgba[c] - 0.5f) * (contrast + 1.0f) + brightness + 0.5f;
      rgba[c] = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    }
    colour.setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
  });
}

void AM_Context::applyGamma(float gamma) {
  if (!mBuffer) return;
  std::uint8_t curve[256];
  const double exponent = 1.0 / double(gamma);
  for (std::int32_t i = 0; i < 256; ++i)
    curve[i] = std::uint8_t(truncToRange(std::pow(i / 255.0, exponent) * 255.0 + 0.5, 0, 255));
  const std::uint8_t* table = unpremultiplyTable();
  // A colour byte's result depends only on it and its alpha: each alpha met gets a row of all 256
  // results once (at most 64 K of them, however large the picture), and every byte is one read.
  std::vector<std::uint8_t> rows(std::size_t(256) * 256);
  bool filled[256] = {};
  for (std::int32_t y = 0; y < mHeight; ++y) {
    std::uint8_t* p = mBuffer + std::size_t(y) * std::size_t(mStride) * 4;
    for (std::int32_t x = 0; x < mWidth; ++x, p += 4) {
      const std::uint32_t a = p[3];
      std::uint8_t* row = rows.data() + std::size_t(a) * 256;
      if (!filled[a]) {
        filled[a] = true;
        for (std::uint32_t v = 0; v < 256; ++v)
          row[v] = std::uint8_t(
              (curve[unpremultiplied(table, std::uint8_t(a), std::uint8_t(v))] * a + 127u) >> 8);
      }
      for (int c = 0; c < 3; ++c) p[c] = row[p[c]];
    }
  }
}

void AM_Context::gaussianBlur(float radius) {
  if (!mBuffer || mWidth <= 0 || mHeight <= 0) return;
  // The kernel holds at most 31 taps: radius 1 .. 15.
  float r = radius >= 1.0f ? radius : 1.0f;  // NaN too
  if (r > 15.0f) r = 15.0f;
  const std::int32_t half = truncToInt(double(r) + 0.5);
  const std::int32_t taps = 2 * half + 1;
  const double sigma = double(r) / 3.0;
  float kernel[31];
  double sum = 0.0;
  for (std::int32_t k = 0; k < taps; ++k) {
    const double d = double(k - half);
    const double w =
        std::exp(-d * d / (2.0 * sigma * sigma)) / std::sqrt(2.0 * kPi * sigma * sigma);
    kernel[k] = float(w);
    sum += w;
  }
  for (std::int32_t k = 0; k < taps; ++k) kernel[k] = float(kernel[k] / sum);

  // One line (row or column) at a time: its pixels as lanes with half zero pixels on each side,
  // filtered into the line store and written back.
  std::vector<AM_Vec4> lanes(std::size_t(std::max(mWidth, mHeight) + 2 * half));
  std::uint32_t store[kBlurLine];
  auto filter = [&](std::uint8_t* first, std::ptrdiff_t step, std::int32_t length) {
    const std::int32_t filtered = std::min(length, kBlurLine);
    // Real pixels take part as far as the line reaches; beyond its ends they count as 0.
    const std::int32_t read = std::min(length, filtered + half);
    std::fill(lanes.begin(), lanes.end(), AM_Vec4());
    for (std::int32_t i = 0; i < read; ++i)
      lanes[std::size_t(i + half)] = unpackBytes(loadPixel(first + i * step));
    for (std::int32_t i = 0; i < filtered; ++i) {
      AM_Vec4 total;
      for (std::int32_t k = 0; k < taps; ++k)
        total += lanes[std::size_t(i + k)] * AM_Vec4(kernel[k]);
      store[i] = packBytesTruncated(total);
    }
    for (std::int32_t i = 0; i < filtered; ++i) storePixel(first + i * step, store[i]);
  };
  const std::ptrdiff_t row = std::ptrdiff_t(mStride) * 4;
  for (std::int32_t y = 0; y < std::min(mHeight, kBlurLine); ++y)
    filter(mBuffer + y * row, 4, mWidth);
  for (std::int32_t x = 0; x < std::min(mWidth, kBlurLine); ++x)
    filter(mBuffer + x * 4, row, mHeight);
}

void AM_Context::addSeededNoise(float amount, float seed) {
  if (!mBuffer) return;
  NoiseGenerator generator;
  generator.e = std::uint32_t(truncToInt(double(seed))) * 286734u;
  const double spread = 0.6 * double(amount) * 0.6 * double(amount);
  for (std::int32_t y = 0; y < mHeight; ++y) {
    std::uint8_t* p = mBuffer + std::size_t(y) * std::size_t(mStride) * 4;
    for (std::int32_t x = 0; x < mWidth; ++x, p += 4) {
      const double g = (double(generator.next()) - 1.5) * spread * p[3];
      for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(truncToRange(p[c] + g, 0, p[3]));
    }
  }
}

void AM_Context::addNoise(float amount) {
  if (!mBuffer) return;
  const std::uint64_t state = gNoiseState.load(std::memory_order_relaxed);
  NoiseGenerator generator{std::uint32_t(state), std::uint32_t(state >> 32)};
  const double a = amount;
  for (std::int32_t y = 0; y < mHeight; ++y) {
    std::uint8_t* p = mBuffer + std::size_t(y) * std::size_t(mStride) * 4;
    for (std::int32_t x = 0; x < mWidth; ++x, p += 4) {
      const double g = (2.0 * a * (double(generator.next()) - 1.0) - a) * p[3];
      for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(truncToRange(p[c] + g, 0, p[3]));
    }
  }
  gNoiseState.store(std::uint64_t(generator.d) | (std::uint64_t(generator.e) << 32),
                    std::memory_order_relaxed);
}

void AM_Context::setPixelsHueSaturation(float hue, float saturation) {
  const float h = wrapDegrees(hue);
  const float s = std::isfinite(saturation) ? std::fmin(1.0f, std::fmax(0.0f, saturation)) : 0.0f;
  changeColours(mBuffer, mWidth, mStride, mHeight, [&](AM_Colour& colour) {
    colour.updateHSVFromRGB();
    colour.setHSV(h, s, colour.value());
    colour.updateRGBFromHSV();
  });
}

void AM_Context::shiftPixelsHSV(float hue, float saturation, float value) {
  // One wrap of the shifted hue is then enough.
  const float h = wrapDegrees(hue);
  const float s = finiteOr(saturation, 0.0f), v = finiteOr(value, 0.0f);
  auto change = [&](AM_Colour& colour) {
    colour.updateHSVFromRGB();
    colour.shiftHSV(h, s, v);
    colour.updateRGBFromHSV();
  };
  changeColours(mBuffer, mWidth, mStride, mHeight, change,
                HSVShiftLanes{AM_Vec4(h), AM_Vec4(s), AM_Vec4(v), wideForms()});
}
