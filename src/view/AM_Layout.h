#pragma once
// The layout containers: controls that arrange their children instead of keeping the bounds of
// the GUI description.
//
//  - AM_Layout::Stack ("Layout-Stack") stacks its visible children vertically (or horizontally)
//    with margins and spacing; "Flexible" children share the free length by weight, the others
//    keep their size and are aligned across the axis.
//  - AM_Layout::LineFlow ("Layout-LineFlow") flows its visible children left to right into lines
//    of a fixed height, one by one or in pairs; an item wider than the flow takes a line of its
//    own.
//
//   CONTROL type='Layout-Stack' name='List' bounds='0 0 200 300' parent='root'
//   PROPERTY control='List' name='spacing' id='0' value='5.00'
//   PROPERTY control='Row1' name='Resize Type V' id='0' value='Flexible'
//
// Every control that takes part in layouts carries AM_Layout::ResizeSetable (a resize type and a
// weight per axis, shown as four look properties); AM_Layout::ILayouter is the interface of the
// controls that arrange their children. A container lays itself out at its next drawing after it
// was marked: when a child is added, when a parent stack placed it, and in design mode at every
// drawing. Placing writes the children's bounds directly, so the children of a placed child do
// not move with it (a placed layout container is marked and lays its own children out).
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_ViewControl.h"

class AM_Context;

namespace AM_Layout {

enum ResizeType : std::int32_t { kFixed = 0, kFlexible = 1 };
enum Alignment : std::int32_t { kMin = 0, kCenter = 1, kMax = 2 };
enum Orientation : std::int32_t { kVertical = 0, kHorizontal = 1 };
enum LineFlowMode : std::int32_t { kSingle = 0, kPairs = 1 };

// The option names of the enumerated properties, filled at load time.
extern const char kAlignmentNames[3][32];
extern const char kOrientationNames[2][32];
extern const char kLineFlowModeNames[2][32];
extern const char kSizingNames[2][32];

// The hit test of layout elements: outside design mode the element itself is no target (clicks on
// its empty area fall through); its children still are.
AM_ViewControl* passThroughSelf(const AM_ViewControl& self, AM_ViewControl* hit);

class ILayouter {
 public:
  virtual ~ILayouter() = default;
  // Lays out (nested containers first); the arguments are those of the drawing that asked.
  virtual void layout(AM_Context* context, const AM_Rect& rect) = 0;
  // Places the children again after the container moved, without resizing them.
  virtual void reposition() = 0;
};

class ResizePolicy {
 public:
  virtual ~ResizePolicy() = default;
  virtual std::int32_t getResizeTypeH() const = 0;
  virtual std::int32_t getResizeTypeV() const = 0;
  virtual float getWeightH() const = 0;
  virtual float getWeightV() const = 0;
  virtual void setResizeTypeH(std::int32_t type) = 0;
  virtual void setResizeTypeV(std::int32_t type) = 0;
  virtual void setWeightH(float weight) = 0;
  virtual void setWeightV(float weight) = 0;
};

// Fixed, weight 100 on both axes until set.
class ResizeSetable : public ResizePolicy {
 public:
  static constexpr std::int32_t kPropertyCount = 4;

  std::int32_t getResizeTypeH() const override { return mResizeTypeH; }
  std::int32_t getResizeTypeV() const override { return mResizeTypeV; }
  float getWeightH() const override { return mWeightH; }
  float getWeightV() const override { return mWeightV; }
  void setResizeTypeH(std::int32_t type) override { mResizeTypeH = type == kFlexible ? 1 : 0; }
  void setResizeTypeV(std::int32_t type) override { mResizeTypeV = type == kFlexible ? 1 : 0; }
  void setWeightH(float weight) override { mWeightH = weight; }
  void setWeightV(float weight) override { mWeightV = weight; }

  // Writes the four look properties ("Resize Type H", "Resize Type V", "Weight H", "Weight V").
  void fillResizeProperties(AM_View_Property* out);

 private:
  std::int32_t mResizeTypeH = kFixed;
  std::int32_t mResizeTypeV = kFixed;
  float mWeightH = 100.0f;
  float mWeightV = 100.0f;
};

class Base : public AM_ViewControl, public ILayouter {
 public:
  // A container with the subclass's traits (its type name; the base's two colour slots and
  // one graphic slot).
  Base(AM_ViewMan* viewMan, const AM_Rect& bounds, const AM_ControlTraits& traits);

  // The base's addChild, then this container and every nested one need a layout.
  void addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) override;
  // False while the container is not present; with the test also while temporarily hidden.
  bool isVisible(bool testHidden) const override;
  // Nested layout children first, then layoutChildren; the mark is cleared.
  void layout(AM_Context* context, const AM_Rect& rect) override;
  // Sizes and places the children (the stack and the line flow).
  virtual void layoutChildren() = 0;
  // The children in order.
  virtual std::vector<AM_ViewControl*> getChildren() const;

  // Design mode: after "create control" (command 1) and before undo records are pushed for it,
  // the container and the layout containers below it need a layout; then the base runs.
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void pushUndoForSelection(const char* label, std::int32_t kind, bool withChildren,
                            bool withSiblings) override;
  // Marks this container and every layout container below it.
  void markNeedsLayout();
  bool needsLayout() const { return mNeedsLayout != 0; }
  void setPresent(bool present) { mPresent = present ? 1 : 0; }
  // The stack's length along its axis follows its content.
  void setFitToContent(bool fit) { mFitToContent = fit ? 1 : 0; }

 protected:
  // Lays out first when visible and marked (or while any editing flag is set), then draws.
  void drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                     bool overlays) override;
  AM_ViewControl* controlInPointOwn(const AM_Point& point, bool relative,
                                    AM_ViewControl* candidate) override;
  // The graphic of slot 0, the fill of colour 0, the frame of colour 1.
  void drawBackground(AM_Context* context);
  // The children that take part: the visible ones, in order.
  std::vector<AM_ViewControl*> visibleChildren() const;

  std::uint8_t mPresent = 1;
  std::uint8_t mNeedsLayout = 1;
  std::uint8_t mFitToContent = 0;
};

class Stack : public Base, public ResizeSetable {
 public:
  static const AM_ControlTraits kTraits;

  // Vertical, centred across the axis, no margins or spacing; named "Layout-Stack <n>".
  Stack(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void draw(AM_Context* context) override;
  void layoutChildren() override;
  void reposition() override;

  void setOrientation(std::int32_t orientation) { mOrientation = orientation; }
  void setMargins(float horizontal, float vertical) {
    mMarginH = horizontal;
    mMarginV = vertical;
  }
  void setSpacing(float spacing) { mSpacing = spacing; }
  void setAlign(std::int32_t align) { mAlign = align; }

 private:
  static constexpr std::int32_t kPropertyCount = 5 + ResizeSetable::kPropertyCount;
  // Step 4 of the layout along the axis: positions (and the cross-axis sizes of flexible
  // children); answers the far edge of the last child plus the margin.
  float place(const std::vector<AM_ViewControl*>& children);

  std::int32_t mOrientation = kVertical;
  float mMarginH = 0.0f;
  float mMarginV = 0.0f;
  float mSpacing = 0.0f;
  std::int32_t mAlign = kCenter;
  AM_View_Property mProperties[kPropertyCount];
};

class LineFlow : public Base, public ResizeSetable {
 public:
  static const AM_ControlTraits kTraits;

  // Lines of 16, items centred; named "Layout-LineFlow <n>".
  LineFlow(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void draw(AM_Context* context) override;
  void layoutChildren() override;
  // Moves the children so that the first one's corner is at the flow's corner plus the margins.
  void reposition() override;
  // Places one line from the first child at y; answers the first child of the next line (null
  // at the end). An item wider than the flow takes a line of its own.
  virtual AM_ViewControl* fillLine(AM_ViewControl* first, float y);
  // The same with the visible children taken two at a time; an unpaired last child ends the
  // flow (it is not placed).
  virtual AM_ViewControl* fillLinePairs(AM_ViewControl* first, float y);

  void setLineHeight(float height) { mLineHeight = height; }
  void setItemSpacing(float spacing) { mItemSpacing = spacing; }
  void setMode(std::int32_t mode) { mLineFlowMode = mode; }
  void setAlignLine(std::int32_t align) { mAlignLine = align; }
  void setAlignItem(std::int32_t align) { mAlignItem = align; }
  void setMargins(float horizontal, float vertical) {
    mMarginH = horizontal;
    mMarginV = vertical;
  }

 private:
  static constexpr std::int32_t kPropertyCount = 7 + ResizeSetable::kPropertyCount;
  // The line's start by "align line" and an item's y by "align item".
  float lineStart(float lineWidth) const;
  float itemY(float y, float height) const;

  float mLineHeight = 16.0f;
  float mMarginH = 0.0f;
  float mMarginV = 0.0f;
  float mItemSpacing = 0.0f;
  std::int32_t mLineFlowMode = kSingle;
  std::int32_t mAlignLine = kCenter;
  std::int32_t mAlignItem = kCenter;
  AM_View_Property mProperties[kPropertyCount];
};

}  // namespace AM_Layout
