/*
 * Keeps a colour as float channels and builds gradients from it by hanging further colours below
 * it in the object tree. Pixel words and setup values come in through the byte setters, and
 * sampling blends the stops and passes the result to the premultiplied byte output. The hue,
 * saturation and value fields do not follow the channels: fill them with updateHSVFromRGB, change
 * them, then call updateRGBFromHSV. The constructors that take a registry use it for an instance
 * number and for name checks; adding the colour to it is left to the caller.
 */
#include "AM_Colour.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_GraphicsTypes.h"
#include "AM_IGraphicsRegistry.h"

namespace {

// Named colours ever made in the process; part of the generated names.
std::atomic<std::int32_t> gColourCounter{0};

std::int32_t instanceFrom(AM_IGraphicsRegistry* registry) {
  return registry ? registry->nextInstanceNumber() : 0;
}

float clampUnit(float v) { return v < 0.0f ? 0.0f : (v >= 1.0f ? 1.0f : v); }

}  // namespace

AM_Colour::AM_Colour() : AM_GuiObject(nullptr, 0, "plain colour") { mMessageMask = kMessageMask; }

// The generated name takes the counter before it is raised, so the first unnamed colour of a
// process is "Colour 0".
AM_Colour::AM_Colour(AM_IGraphicsRegistry* registry, const char* name)
    : AM_GuiObject(registry, instanceFrom(registry), nullptr) {
  mMessageMask = kMessageMask;
  addFlags(kFlagNamed);
  if (!name)
    chooseUniqueName("Colour");
  else if (std::strcmp(name, "GRADIENT") == 0)
    chooseUniqueName("Gradient");
  else
    setName(name);
  ++gColourCounter;
}

// "GRADIENT" has no special meaning here: it is kept as the literal name.
AM_Colour::AM_Colour(AM_IGraphicsRegistry* registry, const char* name, std::uint32_t rgba)
    : AM_GuiObject(registry, instanceFrom(registry), nullptr) {
  mMessageMask = kMessageMask;
  addFlags(kFlagNamed);
  if (!name)
    chooseUniqueName("Colour");
  else
    setName(name);
  ++gColourCounter;
  setRGBA32(rgba);
}

// The hue, saturation and value cache is not copied and stays 0 until updateHSVFromRGB runs on the
// copy.
AM_Colour::AM_Colour(const AM_Colour& source, AM_IGraphicsRegistry* registry)
    : AM_GuiObject(registry, instanceFrom(registry), nullptr) {
  mMessageMask = kMessageMask;
  addFlags(kFlagNamed);
  copyRGBA(&source);
  mLocation = source.mLocation;
  mIsElement = source.mIsElement;
  char name[64];
  AM_STD::sprintf(name, "Copy of %s", source.getName());
  setName(name);
  AM_STD::debugPrintf("created %s", getName());
  // Each copy copies its own elements in turn; appending behind the last copy keeps a long
  // gradient linear.
  AM_Tree* last = nullptr;
  for (const AM_Tree* child = source.firstChild(); child; child = child->nextSibling()) {
    const auto* colour = dynamic_cast<const AM_Colour*>(child);
    if (!colour) continue;
    auto* copy = new AM_Colour(*colour, registry);
    if (last)
      last->appendSibling(copy);
    else
      appendChild(copy);
    last = copy;
  }
}

// Tries the counter first, then counts up from 1: with the counter at 5 and "Colour 5" taken, it
// tries "Colour 1", "Colour 2" and so on. Without a registry the first candidate stands unchecked.
void AM_Colour::chooseUniqueName(const char* base) {
  char name[64];
  AM_STD::sprintf(name, "%s %d", base, gColourCounter.load());
  AM_IGraphicsRegistry* const owner = registry();
  for (std::int32_t n = 1; owner && owner->findColour(name) != nullptr; ++n) {
    AM_STD::debugPrintf("Colour '%s' already exists!", name);
    AM_STD::sprintf(name, "%s %d", base, n);
  }
  setName(name);
}

void AM_Colour::receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) {
  // The write message ends here even when nothing is written; the base class does not see it.
  if (code == kMessageWriteSetup) {
    if (data && includeInSetup()) writeSetupLines(*static_cast<std::string*>(data));
    return;
  }
  AM_GuiObject::receive(sender, code, argument, data);
}

std::int32_t AM_Colour::elementCount() const { return childCount() + 1; }

// Walks the sibling chain, so the cost grows with the index. Past the end the node is null, and
// the cast of null gives null.
AM_Colour* AM_Colour::element(std::int32_t index) {
  if (index == 0) return this;
  if (index < 0) return nullptr;
  AM_Tree* node = firstChild();
  for (std::int32_t i = 1; node && i < index; ++i) node = node->nextSibling();
  return dynamic_cast<AM_Colour*>(node);
}

void AM_Colour::copyRGBA(const AM_Colour* other) {
  if (!other) return;
  mR = other->mR;
  mG = other->mG;
  mB = other->mB;
  mA = other->mA;
}

void AM_Colour::setARGB32Unpremultiplied(std::uint32_t pixel) {
  setRGBA8(std::int32_t(pixel >> 16), std::int32_t(pixel >> 8), std::int32_t(pixel),
           std::int32_t(pixel >> 24));
  unpremultiply();
}

// The sample goes through a local array, so a gradient may be sampled into itself: its channels
// change only after the blend is done.
void AM_Colour::sampleGradient(const AM_Colour* source, float position) {
  if (!source) return;
  float rgba[4];
  source->sampleRGBA(position, rgba);
  setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Finds the nearest stop at or below p and the nearest at or above it in one pass, so the children
// need not be sorted by location. With stops at 0 and 1 and p = 0.25, t is 0.25 and a quarter of
// the upper colour is mixed in.
void AM_Colour::sampleRGBA(float position, float out[4]) const {
  const float p = position > 0.0f ? position : 0.0f;  // NaN counts as 0 too
  const AM_Colour* lower = this;
  const AM_Colour* upper = this;
  float lowLoc = 0.0f, highLoc = 1.0f;
  auto consider = [&](const AM_Colour* e) {
    const float loc = e->mLocation;
    if (loc <= p && loc > lowLoc) {
      lower = e;
      lowLoc = loc;
    }
    if (loc >= p && loc <= highLoc) {
      upper = e;
      highLoc = loc;
    }
  };
  if (isGradient()) {
    consider(this);
    for (const AM_Tree* child = firstChild(); child; child = child->nextSibling()) {
      if (const auto* e = dynamic_cast<const AM_Colour*>(child)) consider(e);
    }
    // A location that differs from its bound means no stop was found on that side, so the other
    // side's stop is used for both. With stops at 0 and 0.6 and p = 0.8, upper is still this
    // colour at 0 while highLoc is 1, so the stop at 0.6 gives the whole result.
    if (upper->mLocation != highLoc) upper = lower;
    if (lower->mLocation != lowLoc) lower = upper;
  }
  // When p lies exactly on a stop both bounds are equal; t = 1 then takes the upper colour and
  // avoids dividing by 0.
  const float t = highLoc == lowLoc || lower == upper ? 1.0f : (p - lowLoc) / (highLoc - lowLoc);
  out[0] = lower->mR + (upper->mR - lower->mR) * t;
  out[1] = lower->mG + (upper->mG - lower->mG) * t;
  out[2] = lower->mB + (upper->mB - lower->mB) * t;
  out[3] = lower->mA + (upper->mA - lower->mA) * t;
}

void AM_Colour::premultipliedBGRA8At(std::uint8_t out[4], float position) const {
  AM_Colour sample;
  sample.sampleGradient(this, position);
  sample.premultipliedBGRA8(out);
}

// Colours are scaled by the already truncated alpha byte, so a channel of at most 1 cannot exceed
// it: alpha 0.5 gives 127, and a full channel also 127.
void AM_Colour::premultipliedBGRA8(std::uint8_t out[4]) const {
  const std::uint8_t a = truncToByte(double(mA) * 255.0);
  out[0] = truncToByte(double(mB) * a);
  out[1] = truncToByte(double(mG) * a);
  out[2] = truncToByte(double(mR) * a);
  out[3] = a;
}

// The largest channel picks the 120 degree section, and the difference of the other two moves the
// hue within it. Red 1, green 0.5, blue 0 gives 30; red 1, green 0, blue 0.5 gives -30, wrapped to
// 330. Greys get hue 0, black also saturation 0.
float AM_Colour::updateHSVFromRGB() {
  const float mx = std::fmax(mR, std::fmax(mG, mB));
  const float mn = std::fmin(mR, std::fmin(mG, mB));
  mValue = mx;
  mSaturation = mx > 0.0f ? (mx - mn) / mx : 0.0f;
  if (mx == mn) {
    mHue = 0.0f;
  } else {
    const float d = mx - mn;
    if (mR == mx)
      mHue = 60.0f * ((mG - mB) / d);
    else if (mG == mx)
      mHue = 60.0f * ((mB - mR) / d + 2.0f);
    else
      mHue = 60.0f * ((mR - mG) / d + 4.0f);
    if (mHue < 0.0f) mHue += 360.0f;
  }
  return mHue;
}

// The whole part of hue / 60 picks the row and the fraction f blends within it. Hue 30 with
// saturation and value 1 gives f = 0.5, t = 0.5, p = 0, so red 1, green 0.5, blue 0.
void AM_Colour::updateRGBFromHSV() {
  if (mSaturation < 0.0f) mSaturation = 0.0f;
  const float s = mSaturation, v = mValue;
  float h = mHue >= 360.0f ? 0.0f : mHue / 60.0f;
  const std::int32_t i = truncToInt(h);
  const float f = h - float(i);
  const float p = (1.0f - s) * v;
  const float q = (1.0f - s * f) * v;
  const float t = (1.0f - (1.0f - f) * s) * v;
  // Red, green and blue in each sixth of the hue circle; the last also takes what is outside.
  const float sixths[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  const float* rgb = sixths[i >= 0 && i < 5 ? i : 5];
  mR = rgb[0], mG = rgb[1], mB = rgb[2];
}

void AM_Colour::shiftHSV(float hue, float saturation, float value) {
  mHue += hue;
  // Each wrap is applied once, so a shift should stay within one turn. The upper test comes second
  // because a tiny negative hue plus 360 can round to exactly 360, which must become 0.
  if (mHue < 0.0f) mHue += 360.0f;
  if (mHue >= 360.0f) mHue -= 360.0f;
  mSaturation = clampUnit(mSaturation + saturation);
  mValue = clampUnit(mValue + value);
}

void AM_Colour::setHSV(float hue, float saturation, float value) {
  mHue = hue;
  mSaturation = saturation;
  mValue = value;
}

// k stretches the tint to this colour's vector length; a black tint has no length and uses k = 1.
// Grey 0.5 has length 0.866, so pure red at alpha 0.5 gives red 0.433 + 0.25 = 0.683 and green and
// blue 0.25.
void AM_Colour::tintTowards(const AM_Colour* tint) {
  if (!tint) return;
  const float length = std::sqrt(tint->mR * tint->mR + tint->mG * tint->mG + tint->mB * tint->mB);
  const float k = length == 0.0f ? 1.0f : std::sqrt(mR * mR + mG * mG + mB * mB) / length;
  const float w = tint->mA;
  mR = std::fmin(1.0f, tint->mR * k * w + mR * (1.0f - w));
  mG = std::fmin(1.0f, tint->mG * k * w + mG * (1.0f - w));
  mB = std::fmin(1.0f, tint->mB * k * w + mB * (1.0f - w));
}

// The masks let callers pass shifted words with higher bits still set, as setRGBA32 and
// setARGB32Unpremultiplied do.
void AM_Colour::setRGBA8(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
  mR = float(r & 255) / 255.0f;
  mG = float(g & 255) / 255.0f;
  mB = float(b & 255) / 255.0f;
  mA = float(a & 255) / 255.0f;
}

void AM_Colour::setRGBA32(std::uint32_t rgba) {
  setRGBA8(std::int32_t(rgba >> 24), std::int32_t(rgba >> 16), std::int32_t(rgba >> 8),
           std::int32_t(rgba));
}

void AM_Colour::setRGBAf(float r, float g, float b, float a) {
  mR = r;
  mG = g;
  mB = b;
  mA = a;
}

void AM_Colour::getRGBAf(float out[4]) const {
  out[0] = mR;
  out[1] = mG;
  out[2] = mB;
  out[3] = mA;
}

void AM_Colour::unpremultiply() {
  // A pixel without alpha carries no colour: 0 rather than the NaN of 0 / 0.
  if (mA == 0.0f) {
    mR = mG = mB = 0.0f;
    return;
  }
  mR /= mA;
  mG /= mA;
  mB /= mA;
}

void AM_Colour::scaleAlpha(float factor) {
  mA *= factor;
  for (AM_Tree* child = firstChild(); child; child = child->nextSibling()) {
    if (auto* e = dynamic_cast<AM_Colour*>(child)) e->scaleAlpha(factor);
  }
}

std::uint32_t AM_Colour::rgba32() const {
  return (std::uint32_t(truncToByte(double(mR) * 255.0)) << 24) |
         (std::uint32_t(truncToByte(double(mG) * 255.0)) << 16) |
         (std::uint32_t(truncToByte(double(mB) * 255.0)) << 8) |
         std::uint32_t(truncToByte(double(mA) * 255.0));
}

// Writes this colour's own line only, not those of its children. An element names its tree parent,
// so it must be attached before it is written. A location of 0 is left out of a COLOUR line
// because a new colour starts there.
void AM_Colour::writeSetupLines(std::string& out) const {
  const std::uint32_t rgba = rgba32();
  if (mIsElement) {
    const AM_Tree* owner = parent();
    out += AM_STD::format("\n\nCOL_ELEMENT name='%s' parent='%s' rgba='%x' location='%.6f'",
                          getName(), owner ? owner->getName() : "", rgba, double(mLocation));
  } else if (mLocation != 0.0f) {
    out += AM_STD::format("\n\nCOLOUR name='%s' rgba='%x' location='%.6f'", getName(), rgba,
                          double(mLocation));
  } else {
    out += AM_STD::format("\n\nCOLOUR name='%s' rgba='%x'", getName(), rgba);
  }
}

// The recursive calls pass false, so the search follows first children downwards and looks at one
// sibling at most.
bool AM_Colour::hasTransparency(bool withSiblings) const {
  if (mA < 1.0f) return true;
  if (withSiblings) {
    if (const auto* next = dynamic_cast<const AM_Colour*>(nextSibling()))
      if (next->hasTransparency(false)) return true;
  }
  if (const auto* child = dynamic_cast<const AM_Colour*>(firstChild()))
    return child->hasTransparency(false);
  return false;
}
