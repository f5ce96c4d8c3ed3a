#pragma once
// AM_Graphic: everything the editor paints from its resources: a named node of a graphic tree
// that the registry (view manager) owns, that controls look up by name and paint into a
// rectangle of a drawing context. PNG graphics, frame graphics, vector shapes and stack graphics
// derive from it.
//
//   AM_ShapeTickRing* ring = new AM_ShapeTickRing(&registry, 0);
//   ring->setName("Knob Ring");
//   registry.addGraphic(ring);                       // listed, hosted, found by name
//   registry.findGraphic("Knob Ring")->paint(&context, {10, 10, 40, 40}, 0.5f);
//
// Tree links: the children of a graphic are its sub-graphics (frames, derived graphics), the
// parent is the graphic it derives from, and the next sibling is the next graphic of its list.
//
// The GUI description describes a graphic with one GRAPHIC line and GR_PROPERTY lines
// (writeSetup, setProperty; AM_GraphicSetup reads whole texts):
//
//   GRAPHIC name='Knob Ring' path='0' type='tick ring'
//   GR_PROPERTY graphic='Knob Ring' name='width' id='0' value='256.00'
//   GR_PROPERTY graphic='Knob Ring' name='scalable' id='0' value='yes'
//
// followed by one line per look property that differs from its default. The five look
// properties of every graphic are the image adjustments Exposure, Offset, Gamma, Hue and
// Saturation (a sixth adjustment, Value, has none). Their descriptor defaults are not the zeros a
// graphic starts with, so an untouched graphic writes four lines with 0.00.
//
// Messages (mask 4096): 39 (data: the std::string the text is appended to) writes the graphic,
// 40 writes its second-pass lines, both only while the graphic is included in the setup; 54 with
// mask 2048 is what a graphic sends when its look changed (graphicChanged); the rest as
// AM_GuiObject (0 host gone, 1 user pointer, 12 diagnostic line, 33 query).
//
// Thread: [editor]; the image-load request (message 127) of PNG graphics comes from the image
// loader thread.
#include <cstdint>
#include <string>

#include "AM_GraphicsTypes.h"
#include "AM_GuiObject.h"

class AM_Colour;
class AM_Context;

class AM_Graphic : public AM_GuiObject {
 public:
  static constexpr std::uint32_t kMessageMask = 0x1000;
  static constexpr std::uint32_t kChangedMask = 2048;
  static constexpr std::int32_t kMessageChanged = 54;
  static constexpr std::int32_t kMessageColourChanged = 56;
  static constexpr std::int32_t kMessageLoadImages = 127;

  enum Kind : std::int32_t { kPlain = 0, kPng = 1, kShape = 2, kStack = 3 };
  enum Adjustment : std::int32_t {
    kExposure = 0,
    kOffset = 1,
    kGamma = 2,
    kHue = 3,
    kSaturation = 4,
    kValue = 5,
    kAdjustmentCount = 6,
  };
  static constexpr std::int32_t kAdjustmentProperties = 5;

  // Named "Shape <n>" with a process-wide counter; the instance number comes from the registry
  // (0 without one). The graphic is not listed until the registry's addGraphic.
  AM_Graphic(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  ~AM_Graphic() override = default;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  std::int32_t propertyCount() const override { return kAdjustmentProperties; }
  AM_View_Property* propertyAt(std::int32_t index) override;

  // Set by the pixel code when any pixel is not fully opaque.
  virtual bool hasAlpha() const { return mHasAlpha; }
  // Takes a sub-graphic: the first becomes the first child, later ones go to the end of the
  // child list. Anything that is not a graphic is refused (logged) and stays the caller's.
  virtual void add(AM_Tree* child);
  // Raises the use count; the first retain retains every child.
  virtual void retain();
  virtual void setPathIndex(std::int32_t index) { mPathIndex = index; }
  virtual std::int32_t getPathIndex() const { return mPathIndex; }
  // The first graphic, depth first (this one, its children, then the later graphics of its list),
  // with that name and that theme id; null when none.
  virtual AM_Graphic* find(const char* name, std::int32_t themeId);
  // Whether the graphic is this one, a later one of its list or a sub-graphic of those (a tool
  // that keeps a graphic it does not own asks the list before using it).
  bool listsGraphic(const AM_Graphic* graphic) const;
  virtual const char* getTypeName() const { return "no type"; }
  virtual std::int32_t getKind() const { return mKind; }
  virtual float getWidth() { return mWidth; }
  virtual float getHeight() { return mHeight; }
  virtual void setWidth(float width) { mWidth = width; }
  virtual void setHeight(float height) { mHeight = height; }
  virtual bool isScalable() const { return mScalable; }
  virtual void setScalable(bool scalable) { mScalable = scalable; }
  // Reloads (or updates) this graphic's pixels and sub-graphics, and with the flag the later
  // graphics of its list too; true when anything changed.
  bool reload(bool withSiblings);
  bool update(bool withSiblings);
  // Hands the animation value to this graphic and the later graphics of its list.
  void setAnimationValue(float value);
  // Paints into the rectangle (context units) for a value 0..1 (a frame, a shape's position), an
  // angle in degrees (rotated frames), an alpha 0..1 and two colours that shapes use instead of
  // their first two colour slots (null: the slots).
  virtual void paint(AM_Context* context, const AM_Rect& rect, float value, float angle,
                     float alpha, AM_Colour* fill, AM_Colour* second) = 0;
  // Angle 0, alpha 1, no colour overrides.
  virtual void paint(AM_Context* context, const AM_Rect& rect, float value);
  // Appends the GRAPHIC line and the GR_PROPERTY lines (nothing for a null text).
  virtual void writeSetup(std::string* out);
  // Appends the lines that need every graphic written first (nothing here).
  virtual void writeSetupLinks(std::string* /*out*/) {}
  // One GR_PROPERTY line: "width" and "height" read as numbers above 0 (others ignored),
  // "scalable" true exactly for "yes", then the look property of that name. Unknown names are
  // ignored.
  virtual void setProperty(const char* name, std::int32_t id, const char* value);

  // Message 54 with mask 2048 to whoever shows this graphic.
  void graphicChanged();

  std::int32_t themeId() const { return mThemeId; }
  std::int32_t useCount() const { return mUseCount; }
  float adjustment(std::int32_t k) const;
  void setAdjustment(std::int32_t k, float value);
  // The next graphic of the list, the first sub-graphic, the graphic this one derives from.
  AM_Graphic* nextGraphic() const;
  AM_Graphic* firstSubGraphic() const;
  AM_Graphic* parentGraphic() const;
  // Set by the registry once the graphic can be found by name.
  bool isListed() const { return mListed; }
  void setListed() { mListed = true; }

 protected:
  // This graphic's own reload (or update) and its sub-graphics'; the base only asks the
  // sub-graphics.
  virtual bool reloadOne();
  virtual bool updateOne();
  // What a graphic does with the animation value (nothing here).
  virtual void takeAnimationValue(float /*value*/) {}
  void setKind(std::int32_t kind) { mKind = kind; }
  // The look-property records of the adjustments, for subclasses that offer them in their own
  // list.
  AM_View_Property* adjustmentProperty(std::int32_t index);

  bool mHasAlpha = false;
  std::int32_t mPathIndex = 0;
  std::int32_t mKind = kPlain;
  float mHeight = 256.0f;
  float mWidth = 256.0f;
  bool mScalable = true;
  std::int32_t mThemeId;
  std::int32_t mUseCount = 0;
  float mAdjustments[kAdjustmentCount] = {};

 private:
  AM_View_Property mAdjustmentProperties[kAdjustmentProperties];
  bool mListed = false;
};
