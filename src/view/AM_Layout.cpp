/*
 * Arranges child controls inside two kinds of container: a stack along one axis and a flow that
 * breaks items into lines. Changes only set a flag through markNeedsLayout; the work waits for the
 * next visible draw, where drawInRectOwn calls layout before anything is painted. layout lets
 * nested layouters go first, then runs the container's own layoutChildren, which writes bounds
 * straight into the children. reposition is the cheaper path: it moves children without measuring
 * or distributing room again. Children are placed in the same coordinates as the container's
 * mBounds, so a moved container has to move its children too.
 */
#include "AM_Layout.h"

#include <cmath>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlWalk.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_MenuCommand.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_ControlsRegistrar.h"

namespace AM_Layout {

// The position in each table is the value the property stores, so the order has to agree with
// constants such as kCenter, kMax, kHorizontal, kPairs and kFlexible.
const char kAlignmentNames[3][32] = {"min", "center", "max"};
const char kOrientationNames[2][32] = {"vertical", "horizontal"};
const char kLineFlowModeNames[2][32] = {"none", "pairs"};
const char kSizingNames[2][32] = {"Fixed", "Flexible"};

namespace {

// The order is the slot number that drawBackground asks for: colour 0 fills, colour 1 draws the
// frame, graphic 0 lies behind both.
const char kColourNames[2][32] = {"Background", "Border"};
const char kGraphicNames[1][32] = {"Background"};

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float rounded(float value) { return std::floor(value + 0.5f); }

// Null for a child that has no resize policy; callers treat such a child as fixed in both
// directions.
const ResizePolicy* policyOf(const AM_ViewControl* control) {
  return dynamic_cast<const ResizePolicy*>(control);
}

// The offset across an axis of an item of that length in that room.
float alignedOffset(std::int32_t align, float room, float length) {
  // Room 100 and length 31 give 35 when centred (34.5 rounded) and 69 at max. An item longer than
  // the room gets a negative offset and sticks out: room 20 and length 30 give -5 centred, -10 at
  // max.
  if (align == kCenter) return rounded((room - length) * 0.5f);
  if (align == kMax) return room - length;
  return 0.0f;
}

}  // namespace

const AM_ControlTraits Stack::kTraits{.typeName = "Layout-Stack",
                                      .designMenuOrder = 770,
                                      .defaultWidth = 100,
                                      .defaultHeight = 100,
                                      .colourSlots = kColourNames,
                                      .graphicSlots = kGraphicNames,
                                      .container = true};
const AM_ControlTraits LineFlow::kTraits{.typeName = "Layout-LineFlow",
                                         .designMenuOrder = 780,
                                         .defaultWidth = 100,
                                         .defaultHeight = 100,
                                         .colourSlots = kColourNames,
                                         .graphicSlots = kGraphicNames,
                                         .container = true};

// Keeps a container from swallowing the pointer: a hit on the container itself counts only while
// it is editable, and a hit on a child is passed on unchanged.
AM_ViewControl* passThroughSelf(const AM_ViewControl& self, AM_ViewControl* hit) {
  if (hit == &self && !(self.getFlags() & AM_ViewControl::kFlagEditable)) return nullptr;
  return hit;
}

// Writes four consecutive entries, so the caller's table needs that much room from out on. The
// entries point at this object's members. The lower limit of 1 for the weights keeps their sum in
// Stack::layoutChildren above zero.
void ResizeSetable::fillResizeProperties(AM_View_Property* out) {
  out[0] = AM_View_Property::makeInt("Resize Type H", &mResizeTypeH, 0, 1, 0, kSizingNames, 2);
  out[1] = AM_View_Property::makeInt("Resize Type V", &mResizeTypeV, 0, 1, 0, kSizingNames, 2);
  out[2] = AM_View_Property::makeFloat("Weight H", &mWeightH, 1, 1000, 100, 1);
  out[3] = AM_View_Property::makeFloat("Weight V", &mWeightV, 1, 1000, 100, 1);
}

// --- base -------------------------------------------------------------------------------------

Base::Base(AM_ViewMan* viewMan, const AM_Rect& bounds, const AM_ControlTraits& traits)
    : AM_ViewControl(viewMan, bounds) {
  setup(traits);
}

void Base::addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) {
  AM_ViewControl::addChild(child, layerMask, relative);
  markNeedsLayout();
}

// An absent container is invisible whatever testHidden says. Parent layouts ask isVisible(true),
// so it takes no room and no spacing there either.
bool Base::isVisible(bool testHidden) const {
  if (!mPresent) return false;
  return AM_ViewControl::isVisible(testHidden);
}

// The mark may precede the creation because it only sets flags; positions are worked out at the
// next draw, when the new child is in the list. item may be null.
bool Base::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                                  const AM_ViewMenuItem* item) {
  if (item && item->value == AM_MenuCommand::kCreateControl) markNeedsLayout();
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// Every undo record pushed through here also marks the subtree, so the edit it belongs to is
// followed by a fresh layout.
void Base::pushUndoForSelection(const char* label, std::int32_t kind, bool withChildren,
                                bool withSiblings) {
  markNeedsLayout();
  AM_ViewControl::pushUndoForSelection(label, kind, withChildren, withSiblings);
}

// The mark goes down the tree only; containers above this one are not told.
void Base::markNeedsLayout() {
  // Nested containers may lie below controls that are no layouts: the whole subtree is walked.
  forEachControlIn(this, [](AM_ViewControl* node) {
    if (auto* layout = dynamic_cast<Base*>(node)) layout->mNeedsLayout = 1;
  });
}

// Nested layouters run first because their result can change their size, as when a LineFlow sets
// its own height, and layoutChildren reads those sizes. Only this container's flag is cleared
// here: Stack::place may just have marked the nested ones again.
void Base::layout(AM_Context* context, const AM_Rect& rect) {
  for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl())
    if (auto* layouter = dynamic_cast<ILayouter*>(child)) layouter->layout(context, rect);
  layoutChildren();
  mNeedsLayout = 0;
}

// Includes hidden children, unlike visibleChildren. Both give a snapshot in sibling order.
std::vector<AM_ViewControl*> Base::getChildren() const {
  std::vector<AM_ViewControl*> children;
  for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl())
    children.push_back(child);
  return children;
}

std::vector<AM_ViewControl*> Base::visibleChildren() const {
  std::vector<AM_ViewControl*> children;
  for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl())
    if (child->isVisible(true)) children.push_back(child);
  return children;
}

void Base::drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content, bool overlays) {
  // With any control flag set, such as kFlagEditable, the layout runs at every draw and not only
  // after a mark. It must come before the base call, so that the children are drawn at their new
  // places. An invisible container keeps its mark until it is shown.
  if (isVisible(true) && (mNeedsLayout || getFlags() != 0)) layout(context, dirty);
  AM_ViewControl::drawInRectOwn(context, dirty, content, overlays);
}

AM_ViewControl* Base::controlInPointOwn(const AM_Point& point, bool relative,
                                        AM_ViewControl* candidate) {
  return passThroughSelf(*this, AM_ViewControl::controlInPointOwn(point, relative, candidate));
}

// The order matters: the fill goes over the graphic and the frame over both. Empty slots are
// skipped.
void Base::drawBackground(AM_Context* context) {
  if (!context) return;
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, mBounds, 1.0f);
  if (AM_Colour* fill = getColour(0)) {
    context->setPaintColour(fill);
    context->fillRect(mBounds);
  }
  if (AM_Colour* frame = getColour(1)) {
    context->setPaintColour(frame);
    context->strokeRect(mBounds, 2.0f);
  }
}

// --- stack ------------------------------------------------------------------------------------

Stack::Stack(AM_ViewMan* viewMan, const AM_Rect& bounds) : Base(viewMan, bounds, kTraits) {
  // The table holds nine entries: five of the stack's own, then the four resize properties from
  // index 5.
  usePropertyTable(mProperties);
  mProperties[0] =
      AM_View_Property::makeInt("orientation", &mOrientation, 0, 1, 0, kOrientationNames, 2);
  mProperties[1] =
      AM_View_Property::makeInt("align (non orientation)", &mAlign, 0, 2, 0, kAlignmentNames, 3);
  mProperties[2] = AM_View_Property::makeFloat("spacing", &mSpacing, 0, 99, 0, 1);
  mProperties[3] = AM_View_Property::makeFloat("margin H", &mMarginH, 0, 99, 0, 1);
  mProperties[4] = AM_View_Property::makeFloat("margin V", &mMarginV, 0, 99, 0, 1);
  fillResizeProperties(&mProperties[5]);
}

void Stack::draw(AM_Context* context) { drawBackground(context); }

// Shares out the length along the axis first and leaves all positions to place, which reads the
// lengths set here. Without visible children nothing changes, not even the stack's own size when
// it fits its content.
void Stack::layoutChildren() {
  const std::vector<AM_ViewControl*> children = visibleChildren();
  if (children.empty()) return;
  const bool vertical = mOrientation != kHorizontal;
  const float n = float(children.size());
  // Flexible children and their weights; the others keep their length.
  std::vector<AM_ViewControl*> flexible;
  std::vector<float> weights;
  float weightSum = 0.0f, fixedLength = 0.0f;
  std::size_t largest = 0;
  for (AM_ViewControl* child : children) {
    const ResizePolicy* policy = policyOf(child);
    const bool flex =
        policy && (vertical ? policy->getResizeTypeV() : policy->getResizeTypeH()) == kFlexible;
    if (!flex) {
      fixedLength += vertical ? child->bounds().height : child->bounds().width;
      continue;
    }
    const float weight = vertical ? policy->getWeightV() : policy->getWeightH();
    // The largest weight gets the remainder; on equal weights the later child.
    if (flexible.empty() || weight >= weights[largest]) largest = flexible.size();
    flexible.push_back(child);
    weights.push_back(weight);
    weightSum += weight;
  }
  const float length = vertical ? mBounds.height : mBounds.width;
  const float margin = vertical ? mMarginV : mMarginH;
  // Height 200, margin 10, spacing 5 and three children, one of them fixed at 30, leave 200 - (10
  // + 20) - 30 = 140.
  const float freeLength = length - ((n - 1.0f) * mSpacing + 2.0f * margin) - fixedLength;
  // A negative free length leaves the flexible children no room.
  if (!flexible.empty()) {
    float assigned = 0.0f;
    std::vector<float> sizes(flexible.size(), 0.0f);
    if (freeLength > 0.0f && weightSum > 0.0f) {
      for (std::size_t i = 0; i < flexible.size(); ++i) {
        // Rounding down keeps the shares from exceeding the free length. With 140 free, weights
        // 100 and 200 get 46 and 93; the missing 1 goes to the larger, which ends at 94.
        sizes[i] = std::floor(weights[i] / 100.0f * freeLength / (weightSum / 100.0f));
        assigned += sizes[i];
      }
      sizes[largest] += rounded(freeLength - assigned);
    }
    for (std::size_t i = 0; i < flexible.size(); ++i) {
      AM_Rect b = flexible[i]->bounds();
      (vertical ? b.height : b.width) = sizes[i];
      flexible[i]->setBoundsDirect(b);
    }
  }
  const float end = place(children);
  // Flexible children have already filled the old length, so fitting then changes it by no more
  // than rounding. It really grows or shrinks the stack when all children are fixed, or grows it
  // when no free length was left.
  if (mFitToContent) {
    if (vertical)
      mBounds.height = end - mBounds.y;
    else
      mBounds.width = end - mBounds.x;
  }
}

// Sets positions along the axis and both position and, for flexible children, size across it.
// Returns the coordinate where the content ends, margin included: y 10, margin 5, spacing 4 and
// heights 20 and 30 give 15-35, 39-69 and the result 74, so a fitted height of 64.
float Stack::place(const std::vector<AM_ViewControl*>& children) {
  // One placing for both orientations: "along" is the stack's axis, "across" the other one.
  const bool vertical = mOrientation != kHorizontal;
  float AM_Rect::*along = vertical ? &AM_Rect::y : &AM_Rect::x;
  float AM_Rect::*alongLength = vertical ? &AM_Rect::height : &AM_Rect::width;
  float AM_Rect::*across = vertical ? &AM_Rect::x : &AM_Rect::y;
  float AM_Rect::*acrossLength = vertical ? &AM_Rect::width : &AM_Rect::height;
  const float alongMargin = vertical ? mMarginV : mMarginH;
  const float acrossMargin = vertical ? mMarginH : mMarginV;
  const float inner = mBounds.*acrossLength - 2.0f * acrossMargin;
  float at = mBounds.*along + alongMargin;
  float end = at;
  for (AM_ViewControl* child : children) {
    AM_Rect b = child->bounds();
    const ResizePolicy* policy = policyOf(child);
    const bool flexibleAcross =
        policy && (vertical ? policy->getResizeTypeH() : policy->getResizeTypeV()) == kFlexible;
    b.*along = at;
    if (flexibleAcross) {
      b.*across = mBounds.*across + acrossMargin;
      b.*acrossLength = inner;
    } else {
      b.*across = mBounds.*across + acrossMargin + alignedOffset(mAlign, inner, b.*acrossLength);
    }
    end = b.*along + b.*alongLength;
    at = end + mSpacing;
    child->setBoundsDirect(b);
    // The child's size may differ from the one it was laid out in, so its own content has to be
    // arranged again at its next draw.
    if (auto* layout = dynamic_cast<Base*>(child)) layout->markNeedsLayout();
  }
  return end + alongMargin;
}

// Lengths along the axis stay as they are and the end that place returns is dropped, so the stack
// does not resize itself.
void Stack::reposition() {
  const std::vector<AM_ViewControl*> children = visibleChildren();
  if (!children.empty()) place(children);
}

// --- line flow --------------------------------------------------------------------------------

LineFlow::LineFlow(AM_ViewMan* viewMan, const AM_Rect& bounds) : Base(viewMan, bounds, kTraits) {
  // Eleven entries: seven of its own, then the four resize properties from index 7.
  usePropertyTable(mProperties);
  mProperties[0] = AM_View_Property::makeFloat("line height", &mLineHeight, 0, 999, 16, 1);
  mProperties[1] =
      AM_View_Property::makeInt("align line", &mAlignLine, 0, 2, 0, kAlignmentNames, 3);
  mProperties[2] =
      AM_View_Property::makeInt("align item (V)", &mAlignItem, 0, 2, 0, kAlignmentNames, 3);
  mProperties[3] = AM_View_Property::makeFloat("item spacing", &mItemSpacing, 0, 99, 0, 1);
  mProperties[4] = AM_View_Property::makeFloat("margin H", &mMarginH, 0, 99, 0, 1);
  mProperties[5] = AM_View_Property::makeFloat("margin V", &mMarginV, 0, 99, 0, 1);
  mProperties[6] =
      AM_View_Property::makeInt("line flow mode", &mLineFlowMode, 0, 1, 0, kLineFlowModeNames, 2);
  fillResizeProperties(&mProperties[7]);
}

void LineFlow::draw(AM_Context* context) { drawBackground(context); }

float LineFlow::lineStart(float lineWidth) const {
  return mBounds.x + alignedOffset(mAlignLine, mBounds.width, lineWidth);
}

// Offsets the item within the line height; an item taller than the line overlaps its neighbours
// when centred or at max.
float LineFlow::itemY(float y, float height) const {
  return y + alignedOffset(mAlignItem, mLineHeight, height);
}

void LineFlow::layoutChildren() {
  AM_ViewControl* first = nullptr;
  for (AM_ViewControl* child = firstChildControl(); child && !first; child = child->nextControl())
    if (child->isVisible(true)) first = child;
  // Written as a negation so that a NaN width also ends here. An empty flow collapses to height 0,
  // which a surrounding stack then sees as its length.
  if (!first || !(mBounds.width >= 1.0f)) {
    mBounds.height = 0.0f;
    return;
  }
  float y = mBounds.y;
  std::int32_t lines = 0;
  // Every line takes at least one item, so this ends after as many lines as there are items.
  for (AM_ViewControl* next = first; next; ++lines, y += mLineHeight)
    next = mLineFlowMode == kPairs ? fillLinePairs(next, y) : fillLine(next, y);
  // The height follows the line count and not the items: three lines of 16 give 48, however tall
  // the items are.
  mBounds.height = float(lines) * mLineHeight;
}

// Fills one line and returns the visible child that starts the next, or null at the end. Width
// 100, spacing 4 and items of 40, 40 and 30: 40, then 84, then 118 is too much, so the third is
// returned and the line is 84 wide.
AM_ViewControl* LineFlow::fillLine(AM_ViewControl* first, float y) {
  // Measure: visible items while they fit (the first always); hidden ones are passed over.
  float width = 0.0f;
  std::int32_t count = 0;
  AM_ViewControl* next = nullptr;
  for (AM_ViewControl* child = first; child; child = child->nextControl()) {
    if (!child->isVisible(true)) continue;
    const float w = child->bounds().width;
    const float total = count == 0 ? w : width + mItemSpacing + w;
    // The count test lets an item wider than the container have a line to itself; without it the
    // same child would be returned forever.
    if (count > 0 && total > mBounds.width) {
      next = child;
      break;
    }
    width = total;
    ++count;
  }
  // Place.
  float x = lineStart(width);
  // The line has to be measured completely before this pass, since a centred or max-aligned start
  // depends on its full width.
  for (AM_ViewControl* child = first; child && child != next; child = child->nextControl()) {
    if (!child->isVisible(true)) continue;
    AM_Rect b = child->bounds();
    b.x = x;
    b.y = itemY(y, b.height);
    child->setBoundsDirect(b);
    x += b.width + mItemSpacing;
  }
  return next;
}

// Like fillLine, but a pair is never split between lines. Spacing goes between pairs and not
// inside one: width 100, spacing 4, pairs 20+25 and 30+20 need 45 + 4 + 50 = 99 and share a line.
AM_ViewControl* LineFlow::fillLinePairs(AM_ViewControl* first, float y) {
  // Pairs of visible children, in order; hidden children are passed over when pairing, in the
  // measuring and the placing alike.
  struct Pair {
    AM_ViewControl* a;
    AM_ViewControl* b;
  };
  std::vector<Pair> pairs;
  AM_ViewControl* next = nullptr;
  float width = 0.0f;
  AM_ViewControl* child = first;
  auto nextVisible = [](AM_ViewControl* from) {
    while (from && !from->isVisible(true)) from = from->nextControl();
    return from;
  };
  while ((child = nextVisible(child))) {
    AM_ViewControl* partner = nextVisible(child->nextControl());
    // next stays null here, so no further line is started, and the leftover child keeps its old
    // bounds.
    if (!partner) break;  // an unpaired last child ends the flow
    const float w = child->bounds().width + partner->bounds().width;
    const float total = pairs.empty() ? w : width + mItemSpacing + w;
    if (!pairs.empty() && total > mBounds.width) {
      next = child;
      break;
    }
    width = total;
    pairs.push_back(Pair{child, partner});
    child = partner->nextControl();
  }
  float x = lineStart(width);
  for (const Pair& pair : pairs) {
    for (AM_ViewControl* item : {pair.a, pair.b}) {
      AM_Rect b = item->bounds();
      b.x = x;
      b.y = itemY(y, b.height);
      item->setBoundsDirect(b);
      x += b.width;
    }
    x += mItemSpacing;
  }
  return next;
}

// Shifts all children, hidden ones too, by one common distance taken from the first, so the line
// breaks and gaps stay as they were. Nested layouters must follow at once, because their children
// do not move along with setBoundsDirect.
void LineFlow::reposition() {
  AM_ViewControl* first = firstChildControl();
  if (!first) return;
  const float dx = mBounds.x + mMarginH - first->bounds().x;
  const float dy = mBounds.y + mMarginV - first->bounds().y;
  for (AM_ViewControl* child = first; child; child = child->nextControl()) {
    AM_Rect b = child->bounds();
    b.x += dx;
    b.y += dy;
    child->setBoundsDirect(b);
    if (auto* layouter = dynamic_cast<ILayouter*>(child)) layouter->reposition();
  }
}

}  // namespace AM_Layout
