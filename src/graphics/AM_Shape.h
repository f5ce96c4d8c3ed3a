#pragma once
// AM_Shape: the base of the vector shapes, graphics that draw themselves from a few numeric
// parameters and up to 16 colour slots (knob rings and tick scales, pointer triangles, panels
// with rounded corners, captions and shadows, stars). The eight classes are in
// AM_ShapeClasses.h.
//
// Colours are referenced, never owned: they belong to the registry's colour list. A shape repaints
// (graphicChanged) when one of its colours changes (message 56, the colour as data), when a slot
// is set and when the shape editor adjusts a parameter.
//
// The GUI description writes a shape as a graphic (AM_Graphic::writeSetup), then one line per
// set colour slot below getNumColours, then, for the classes that keep their parameters outside
// the look properties, every parameter with "%.2f":
//
//   GR_PROPERTY graphic='Panel' name='colour' id='1' value='outline'
//   GR_PROPERTY graphic='Panel' name='border' id='0' value='0.10'
//
// Parameters read from text are not range-checked (only adjustParam clamps); painting bounds what
// a parameter could make unbounded: a colour slot outside 0..15 is ignored, a tick ring draws at
// most kMaxTicks ticks, a star at most the points its buffer holds, a shadow at most kMaxShadow
// pixels.
//
// Alpha: the shapes that honour the paint alpha paint nothing at alpha 0 and, below 1, paint
// with temporary copies of their colours whose alpha is scaled; the context's paint colour is
// then left at opaque black so that it never points at a copy.
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <vector>

#include "AM_Graphic.h"

class AM_Colour;
class AM_Context;

class AM_Shape : public AM_Graphic {
 public:
  static constexpr std::int32_t kColourSlots = 16;
  static constexpr std::uint32_t kShapeMask = 0x400000;
  // The info record through which the editable shapes publish the parameter being edited.
  static constexpr std::int32_t kHintRecord = 1;

  AM_Shape(AM_IGraphicsRegistry* registry, std::int32_t themeId);

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void writeSetup(std::string* out) override;
  // AM_Graphic::setProperty, then "colour" (the registry's colour of the value's name, or none,
  // into slot id), then the class's own parameter lines.
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  virtual std::int32_t getNumColours() const = 0;
  // Indexes outside 0..15 are ignored.
  virtual void setColour(std::int32_t index, AM_Colour* colour);
  virtual AM_Colour* getColour(std::int32_t index) const;
  // The base answers from the look properties: their count, a name ("none" past the end), and
  // value + delta x step limited to the property's range.
  virtual std::int32_t getNumParams();
  virtual const char* getParamName(std::int32_t index);
  virtual void adjustParam(std::int32_t index, float delta);
  // The shape's polygon for a value, at most capacity points; 0 when it has none or it does not
  // fit.
  virtual std::int32_t getOutline(AM_Point* points, const AM_Rect& rect, float value,
                                  std::int32_t capacity);

 protected:
  // "<base> <instance number>".
  void setDefaultName(const char* base);
  // The parameter lines of the classes that keep their parameters themselves.
  virtual void writeParameters(std::string& /*out*/) {}
  // Reads one of those lines; false when the name is not one of them.
  virtual bool readParameter(const char* /*name*/, std::int32_t /*id*/, const char* /*value*/) {
    return false;
  }
  // Writes "<label>: <value>" into the hint record with the tag and posts it.
  void publishHint(const char* tag, const char* label, float value);
  // Posts the hint record as it is.
  void postHint();
  // Fills the outline for the value (at most kFillOutlinePoints points) in the fill colour (the
  // override, else slot 0) at the alpha; nothing without a colour.
  static constexpr std::int32_t kFillOutlinePoints = 16;
  void fillOutline(AM_Context* context, const AM_Rect& rect, float value, float alpha,
                   AM_Colour* fill);

  AM_Colour* mColours[kColourSlots] = {};
};

// The colours of one paint at an alpha: at 1 or more each colour itself, below 1 a temporary
// copy (a gradient with its stops) whose alpha is scaled. Deleting the set deletes the copies and,
// when there were any, leaves the context's paint colour at opaque black.
class AM_ShapeAlpha {
 public:
  AM_ShapeAlpha(AM_Context* context, float alpha);
  ~AM_ShapeAlpha();
  AM_ShapeAlpha(const AM_ShapeAlpha&) = delete;
  AM_ShapeAlpha& operator=(const AM_ShapeAlpha&) = delete;

  // Alpha 0 (or NaN) paints nothing.
  bool visible() const { return mAlpha > 0.0f; }
  // The colour to paint with (null stays null).
  AM_Colour* use(AM_Colour* colour);

 private:
  AM_Context* mContext;
  float mAlpha;
  std::vector<std::unique_ptr<AM_Colour>> mCopies;
};

// A point at an angle (degrees, 0 at the top, clockwise) and a distance from a centre.
AM_Point pointAtAngle(AM_Point centre, float degrees, float distance);

// The closed outline of a rectangle with round corners of radius rho: the four corners (x, y),
// (x, y + h), (x + w, y + h), (x + w, y) below rho 2, else k = clamp(int(rho), 2, 63) points per
// corner arc, clockwise from the top-left arc: 4 k points. The buffer holds
// kRoundRectOutlinePoints.
inline constexpr std::int32_t kRoundRectOutlinePoints = 256;
std::int32_t buildRoundRectOutline(AM_Point* points, const AM_Rect& rect, float rho);
