#pragma once
// AM_Colour: the editor's colour, red, green, blue and alpha as floats 0..1 (not premultiplied),
// or a gradient: a colour with child colours (its elements, each at a location 0..1).
//
// Element 0 of a gradient is the gradient itself (its own colour at its own location, normally
// 0); element i >= 1 is its i-th child. sampleGradient interpolates linearly between the two stops
// around a position; beyond the last stop it gives the last stop's colour.
//
//   AM_Colour ramp(&registry, "ramp", 0x000000ff);           // black at 0
//   auto* red = new AM_Colour(&registry, "ramp red", 0xff0000ff);
//   red->setLocation(1.0f);
//   registry.addElement(&ramp, red);                          // (ramp must be registered)
//   AM_Colour sample;
//   sample.sampleGradient(&ramp, 0.5f);                      // r 0.5, g 0, b 0, a 1
//
// Named colours belong to a registry (the view manager), which finds them by name; the GUI
// description stores them as COLOUR and COL_ELEMENT lines (writeSetupLines; reading them is
// AM_ColourSetup). Stand-alone colours (no registry) serve as the drawing context's paint colour
// and as temporaries.
//
// The hue, saturation and value fields are a cache: only updateHSVFromRGB and shiftHSV change
// them, and only updateRGBFromHSV turns them back into r, g, b.
//
// Messages (mask 8192): 39 with data pointing at a std::string appends the colour's GUI
// description line when includeInSetup() holds; the rest as AM_GuiObject.
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_GuiObject.h"

class AM_Colour : public AM_GuiObject {
 public:
  static constexpr std::uint32_t kMessageMask = 8192;
  static constexpr std::uint32_t kFlagNamed = 0x2000;

  // Stand-alone: no registry, instance 0, opaque black, named "plain colour".
  AM_Colour();
  // Named colour of a registry, opaque black. A null name gets a unique "Colour <n>" name, the
  // name "GRADIENT" a unique "Gradient <n>" name; any other name is copied (31 characters).
  AM_Colour(AM_IGraphicsRegistry* registry, const char* name);
  // Named colour with a value 0xRRGGBBAA; a null name gets a unique "Colour <n>" name.
  AM_Colour(AM_IGraphicsRegistry* registry, const char* name, std::uint32_t rgba);
  // Copy named "Copy of <source name>" (cut to 31 characters), with copies of the source's
  // elements as its children. Copies r, g, b, a, location and the element mark; logs "created".
  AM_Colour(const AM_Colour& source, AM_IGraphicsRegistry* registry);
  ~AM_Colour() override = default;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;

  virtual bool isGradient() const { return firstChild() != nullptr; }
  virtual std::int32_t elementCount() const;
  // 0: this colour; i >= 1: the i-th child; null beyond the last.
  virtual AM_Colour* element(std::int32_t index);
  virtual void copyRGBA(const AM_Colour* other);
  // setRGBA8 with the red, green, blue and alpha bytes of 0xAARRGGBB, then unpremultiply.
  virtual void setARGB32Unpremultiplied(std::uint32_t pixel);
  // This colour's r, g, b, a become the source sampled at the position (below 0 counts as 0).
  virtual void sampleGradient(const AM_Colour* source, float position);
  // This colour (a gradient or not) sampled at the position into r, g, b, a.
  void sampleRGBA(float position, float out[4]) const;
  virtual void setLocation(float location) { mLocation = location; }
  virtual float getLocation() const { return mLocation; }
  // Blue, green, red, alpha bytes, premultiplied: A = trunc(alpha x 255), each colour byte
  // trunc(channel x A); sampled at a position, or from the colour's own channels.
  virtual void premultipliedBGRA8At(std::uint8_t out[4], float position) const;
  virtual void premultipliedBGRA8(std::uint8_t out[4]) const;
  // Fills the cache from r, g, b; returns the hue (degrees 0 <= h < 360).
  virtual float updateHSVFromRGB();
  virtual void updateRGBFromHSV();
  // Adds to the cache: hue wraps into 0..360, saturation and value are limited to 0..1.
  virtual void shiftHSV(float hue, float saturation, float value);
  // The tint's hue at this colour's brightness, mixed in by the tint's alpha; alpha unchanged.
  virtual void tintTowards(const AM_Colour* tint);
  virtual void setRGBA8(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a);
  virtual void setRGBA32(std::uint32_t rgba);
  virtual void setRGBAf(float r, float g, float b, float a);
  virtual void getRGBAf(float out[4]) const;
  // r, g, b divided by alpha; at alpha 0 the colour becomes transparent black.
  virtual void unpremultiply();
  // Alpha x factor, for a gradient on every element too.
  virtual void scaleAlpha(float factor);
  // Appends the colour's COLOUR or COL_ELEMENT line.
  virtual void writeSetupLines(std::string& out) const;
  // Alpha below 1; or, when asked, the next sibling's alpha; or the first child's.
  virtual bool hasTransparency(bool withSiblings) const;

  float red() const { return mR; }
  float green() const { return mG; }
  float blue() const { return mB; }
  float alpha() const { return mA; }
  float hue() const { return mHue; }
  float saturation() const { return mSaturation; }
  float value() const { return mValue; }
  void setHSV(float hue, float saturation, float value);
  bool isElement() const { return mIsElement; }
  void setElement(bool element) { mIsElement = element; }
  // 0xRRGGBBAA of the channels truncated to bytes, as written in the GUI description.
  std::uint32_t rgba32() const;

 private:
  // "<base> <n>" with the process-wide colour counter, or the first "<base> 1", "<base> 2", ...
  // that the registry does not know yet.
  void chooseUniqueName(const char* base);

  float mR = 0.0f, mG = 0.0f, mB = 0.0f, mA = 1.0f;
  float mHue = 0.0f, mSaturation = 0.0f, mValue = 0.0f;
  float mLocation = 0.0f;
  bool mIsElement = false;
};
