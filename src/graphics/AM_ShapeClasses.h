#pragma once
// The eight vector shapes (AM_Shape.h), by the type name of their GRAPHIC line:
//
//   "tick ring"       AM_ShapeTickRing   ticks and divisions of a knob scale (1 colour)
//   "circ"            AM_ShapeCirc       a ring sector blended along three colour stops, with a
//                                        pointer line (9 colours, "defaultCirc1" .. 9 at start)
//   "rotate tri"      AM_ShapeRotateTri  a pointer triangle turning with the value (1 colour)
//   "star shape"      AM_ShapeStar       a star with round corners and bowed edges (fill, outline)
//   "rounded rect"    AM_RoundRect       a panel with round corners and a border
//   "lolli rect"      AM_LolliRect       a rounded panel with a soft drop shadow
//   "captioned rect"  AM_CaptionRect     a rounded panel with a caption band
//   "hexarect"        AM_ShapeHexaRect   a rectangle with slanted ends (1 colour)
//
// Angles are degrees, 0 at the top and clockwise (pointAtAngle), except the star's rotation,
// which turns from the x axis. Lengths given in percent are of half the rectangle's width; the
// rectangle's centre is the centre of the round shapes.
//
// The tick ring, rotate tri and hexarect keep their parameters as look properties (written only
// where they differ from the property's default); the other five write and read their own lines
// and answer adjustParam with a hint ("CircParam", or "RRParam") in info record 1.
//
// The rotate tri and the hexarect fill their outline (getOutline) in their one colour.
//
// Thread: [editor].
#include <cstdint>

#include "AM_Shape.h"

class AM_ShapeTickRing : public AM_Shape {
 public:
  static constexpr std::int32_t kParams = 10;
  // Ticks drawn at most; a ring asking for more draws none (logged once).
  static constexpr std::int64_t kMaxTicks = 10000;
  enum Param {
    kMinAngle,
    kMaxAngle,
    kNumTicks,
    kNumDivs,
    kInnerRadius,
    kOuterRadius,
    kTickWidth,
    kDivWidth,
    kDivLen,
    kShapeKind
  };

  AM_ShapeTickRing(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  const char* getTypeName() const override { return "tick ring"; }
  std::int32_t getNumColours() const override { return 1; }
  std::int32_t propertyCount() const override { return kParams; }
  AM_View_Property* propertyAt(std::int32_t index) override;
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
  float param(std::int32_t index) const { return mParams[index]; }

 private:
  float mParams[kParams];
  AM_View_Property mProperties[kParams];
  bool mTooManyLogged = false;
};

class AM_ShapeCirc : public AM_Shape {
 public:
  static constexpr std::int32_t kParams = 8;  // then the centre fractions
  enum Param { kAS0, kAE0, kRI0, kRO0, kAS1, kAE1, kRI1, kRO1, kCentreX, kCentreY };

  AM_ShapeCirc(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  const char* getTypeName() const override { return "circ"; }
  std::int32_t getNumColours() const override { return 9; }
  std::int32_t getNumParams() override { return kParams; }
  const char* getParamName(std::int32_t index) override;
  void adjustParam(std::int32_t index, float delta) override;
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
  float param(std::int32_t index) const { return mParams[index]; }

 protected:
  void writeParameters(std::string& out) override;
  bool readParameter(const char* name, std::int32_t id, const char* value) override;

 private:
  float mParams[kParams + 2];
};

class AM_ShapeRotateTri : public AM_Shape {
 public:
  static constexpr std::int32_t kParams = 5;
  enum Param { kMinAngle, kMaxAngle, kInnerRadius, kOuterRadius, kArrowAngle };

  AM_ShapeRotateTri(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  const char* getTypeName() const override { return "rotate tri"; }
  std::int32_t getNumColours() const override { return 1; }
  std::int32_t propertyCount() const override { return kParams; }
  AM_View_Property* propertyAt(std::int32_t index) override;
  // Base, tip, base, and a copy of the last base point (not counted): capacity 4 at least.
  std::int32_t getOutline(AM_Point* points, const AM_Rect& rect, float value,
                          std::int32_t capacity) override;
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;

 private:
  float mParams[kParams];
  AM_View_Property mProperties[kParams];
};

// The shapes whose parameters are a table of named floats, each with a range and a scale for the
// shape editor's steps: the star and the three rectangles. They write every parameter with
// "%.2f" and publish the one being edited with the tag "RRParam".
class AM_TableShape : public AM_Shape {
 public:
  struct ParamInfo {
    const char* shown;    // the shape editor's name
    const char* written;  // the GR_PROPERTY name
    float minimum, maximum, scale;
  };

  float param(std::int32_t index) const { return mParams[index]; }
  const char* getTypeName() const override { return mTypeName; }
  std::int32_t getNumColours() const override { return mColourCount; }
  std::int32_t getNumParams() override { return mCount; }
  const char* getParamName(std::int32_t index) override;
  void adjustParam(std::int32_t index, float delta) override;

 protected:
  static constexpr std::int32_t kMaxParams = 6;
  // The type name, the table and the defaults (count entries each) outlive the shape.
  AM_TableShape(AM_IGraphicsRegistry* registry, std::int32_t themeId, const char* typeName,
                std::int32_t colours, const ParamInfo* params, const float* defaults,
                std::int32_t count);
  void writeParameters(std::string& out) override;
  bool readParameter(const char* name, std::int32_t id, const char* value) override;

  float mParams[kMaxParams] = {};

 private:
  const char* mTypeName;
  std::int32_t mColourCount;
  const ParamInfo* mInfo;
  std::int32_t mCount;
};

class AM_ShapeStar : public AM_TableShape {
 public:
  static constexpr std::int32_t kParams = 6;
  static constexpr std::int32_t kPoints = 600;  // the paint buffer
  enum Param { kMinAngle, kMaxAngle, kNumEdges, kCornerRadius, kEdgeBow, kOutlineWidth };

  AM_ShapeStar(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  // No look properties at all.
  std::int32_t propertyCount() const override { return 0; }
  AM_View_Property* propertyAt(std::int32_t /*index*/) override { return nullptr; }
  // 0 when numEdges exceeds the capacity or the polygon's count is not below it.
  std::int32_t getOutline(AM_Point* points, const AM_Rect& rect, float value,
                          std::int32_t capacity) override;
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
};

// The three rectangles share border (x 25 pixels) and radius (x 100 pixels).
class AM_RoundRect : public AM_TableShape {
 public:
  enum Param { kBorder, kRadius };
  AM_RoundRect(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
};

class AM_LolliRect : public AM_TableShape {
 public:
  enum Param { kBorder, kRadius, kShadowSize, kShadowAlpha };
  // The shadow's size in pixels at most (shadowSize read from text is not range-checked).
  static constexpr std::int32_t kMaxShadow = 100;
  AM_LolliRect(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
};

class AM_CaptionRect : public AM_TableShape {
 public:
  enum Param { kBorder, kRadius, kCaption };
  AM_CaptionRect(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
};

class AM_ShapeHexaRect : public AM_Shape {
 public:
  AM_ShapeHexaRect(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  const char* getTypeName() const override { return "hexarect"; }
  std::int32_t getNumColours() const override { return 1; }
  std::int32_t propertyCount() const override { return 1; }
  AM_View_Property* propertyAt(std::int32_t index) override;
  // The hexagon (6 points) or, when the slanted ends would reach outside the rectangle, the
  // octagon cut at its sides (8); capacity 8 at least.
  std::int32_t getOutline(AM_Point* points, const AM_Rect& rect, float value,
                          std::int32_t capacity) override;
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
  float hexOut() const { return mHexOut; }

 private:
  float mHexOut = 0.0f;
  AM_View_Property mProperty;
};
