#pragma once
// AM_View_ShapeView ("ShapeEditView"): the skin designer's vector-shape lab. It creates shapes
// ("create new"), picks one of the GUI's shapes ("select shape"), assigns its colour slots and
// lets the designer drag its parameters while three previews show the shape at value 0, at the
// "Value" port's value (inset by the preview size) and at value 1.
//
//   CONTROL type='ShapeEditView' name='Lab' bounds='0 0 200 116' parent='DesignPane'
//
// Layout of bounds (x, y, w, h): s = min(w, h - 16), e = floor((w - s) / 2); the value-0 box
// (x, y, s, s), the main box (x + e, y, s, s), the value-1 box (x + 2e, y, s, s), and a strip
// of one cell per parameter along the bottom 16 units. A press in the strip picks the cell's
// parameter; dragging up then raises it by one step per unit (AM_Shape::adjustParam). A press
// elsewhere opens the lab's menu. "Preview Width" and "Preview Height" (0..1) size the selected
// shape (0.2 s .. s) and the main preview. The shape's name goes into the first child when that
// is a "Label" ("shape lab" without a shape); colour views named "*i*Col_Co1" .. "*i*Col_Co16"
// show the shape's colour slots and set them (messages 107 and 108).
//
// The selected shape belongs to the view manager's graphic list: the lab uses it only while the
// list still holds it.
//
// Thread: [editor].
#include <cstdint>

#include "AM_ViewControl.h"

class AM_Shape;

class AM_View_ShapeView : public AM_ViewControl {
 public:
  // Ports.
  static constexpr std::int32_t kValuePort = 0;
  static constexpr std::int32_t kPreviewWidthPort = 1;
  static constexpr std::int32_t kPreviewHeightPort = 2;
  static constexpr float kStripHeight = 16.0f;
  static constexpr std::int32_t kColourViews = 16;

  static const AM_ControlTraits kTraits;

  AM_View_ShapeView(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_ShapeView() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void boundsChanged() override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  // Points the colour views at the selected shape's colour slots.
  virtual void refreshColourViews();

  // The selected shape, null when none or no longer listed.
  AM_Shape* selectedShape() const;
  void selectShape(AM_Shape* shape);
  std::int32_t activeParameter() const { return mActiveParam; }
  std::int32_t parameterCount() const { return mParamCount; }
  bool prefersNativeDrawing() const { return mPreferNative; }
  // The layout of the bounds (boundsChanged keeps it).
  const AM_Rect& zeroBox() const { return mZeroBox; }
  const AM_Rect& mainBox() const { return mMainBox; }
  const AM_Rect& oneBox() const { return mOneBox; }
  const AM_Rect& strip() const { return mStrip; }
  // The main box inset by the preview fractions (where the shape is painted with "Value").
  AM_Rect mainPreviewRect() const;

 private:
  void layOut();
  void showName();
  void createShape(std::int32_t kind);
  float side() const { return mMainBox.width; }
  // The preview size of one fraction: round(0.8 s f + 0.2 s).
  float previewSize(float fraction) const;

  AM_Shape* mShape = nullptr;
  AM_Rect mZeroBox{}, mMainBox{}, mOneBox{}, mStrip{};
  std::int32_t mParamCount = 0;
  std::int32_t mActiveParam = -1;
  AM_Point mLastPoint{0.0f, 0.0f};
  float mValue = 0.0f;
  float mPreviewWidth = 1.0f;
  float mPreviewHeight = 1.0f;
  AM_Context* mOffscreen = nullptr;  // owned
  bool mPreferNative = false;
  // The submenus the broadcast answers fill while the lab's menu is built.
  std::int32_t mSelectMenu = 0;
  std::int32_t mColourMenus[12] = {};
  std::int32_t mColourMenuCount = 0;
};
