/*
 * Shows the visible children of one container as rows and turns mouse gestures on those rows into
 * hiding, selecting, reordering or changing the container. itemAt() is the one mapping from a
 * height to a child, and draw() fills its rows through it. mouseDown() picks the paint mode and
 * the dragged control; the row list base then runs the gesture, with paintItem() and dropDragged()
 * as its hooks. The scroll position, the listed container and the dragged control are shared
 * state, and clientGone() clears the pointers when a control goes away.
 */
#include "AM_View_TreeGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Modifiers.h"
#include "ParameterInfo.h"

namespace {

// Controls that talk to the engine's live data (bits 0x1C000 of the mask) are named in blue.
constexpr std::uint32_t kTreeLiveDataMask = 0x1C000;
// In RGBA order this is red 0, green 0x40, blue 0 at full alpha.
constexpr std::uint32_t kTreeLiveDataTextRGBA = 0x004000FF;

// The listed controls: the visible children, in order.
template <class Visit>
void forListedChildren(AM_ViewControl* container, Visit visit) {
  if (!container) return;
  for (AM_ViewControl* c = container->firstChildControl(); c; c = c->nextControl())
    if (c->isVisible(false) && !visit(c)) return;
}

// Counts invisible children too, so a row can read "> 3" while opening it lists only two.
std::int32_t countTreeChildren(const AM_ViewControl* control) {
  std::int32_t n = 0;
  for (AM_ViewControl* c = control->firstChildControl(); c; c = c->nextControl()) ++n;
  return n;
}

bool treeRowHidden(const AM_ViewControl* c) {
  return (c->getFlags() & AM_ViewControl::kFlagTemporarilyHidden) != 0;
}

// Changes the one bit and writes the other flags back as they were.
void setTreeRowHidden(AM_ViewControl* c, bool hidden) {
  const std::uint32_t f = c->getFlags();
  c->setFlags(hidden ? f | AM_ViewControl::kFlagTemporarilyHidden
                     : f & ~AM_ViewControl::kFlagTemporarilyHidden);
  c->invalidate();
}

// The long name of the first port's parameter that has one, else the caption text.
const char* treeRowCaption(AM_ViewControl* c) {
  for (std::int32_t p = 0; p < c->getNumPorts(); ++p)
    if (const ParameterInfo* info = c->getParamInfo(p)) return info->longName;
  return c->getCaptionText();
}

}  // namespace

const AM_ControlTraits AM_View_TreeGraph::kTraits{.typeName = "TreeGraph",
                                                  .designMenuOrder = 710,
                                                  .defaultWidth = 24,
                                                  .defaultHeight = 24,
                                                  .caption = AM_CaptionPlacement::kCentredBelow,
                                                  .colourSlots = kTreeViewColourNames};

AM_View_TreeGraph::AM_View_TreeGraph(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_TreeRowList(viewMan, bounds) {
  setup(kTraits);
}

AM_View_TreeGraph::~AM_View_TreeGraph() = default;

void AM_View_TreeGraph::clientGone(const AM_ViewControl* control) {
  // With mListed null, the next listedContainer() call falls back to the root, where the old
  // scroll position would have no meaning.
  if (control == mListed) {
    mListed = nullptr;
    mScroll = 0;
  }
  forgetDragged(control);
}

AM_ViewControl* AM_View_TreeGraph::listedContainer() {
  // The root is looked up on first use and then kept; without a view manager the result stays null
  // and the list is empty.
  if (!mListed && mViewMan) mListed = viewParts()->tree().getRoot();
  return mListed;
}

void AM_View_TreeGraph::setListedContainer(AM_ViewControl* container) {
  mListed = container;
  mScroll = 0;
  invalidate();
}

// Here y counts from the top of the first row, below the header. With a scroll of 3, row 1 is the
// visible child at index 4.
AM_ViewControl* AM_View_TreeGraph::itemAt(float y, std::int32_t* depth) {
  if (depth) *depth = 0;
  if (y < 0.0f || mRowHeight <= 0) return nullptr;
  const std::int32_t row = std::int32_t(y / float(mRowHeight));
  const std::int32_t shown = shownRows();
  if (row >= shown) return nullptr;
  AM_ViewControl* found = nullptr;
  std::int32_t count = 0;
  const std::int32_t wanted = mScroll + row;
  // The walk goes on after the child is found, because the full count is needed for the scroll
  // check below.
  forListedChildren(listedContainer(), [&](AM_ViewControl* c) {
    if (count == wanted) found = c;
    ++count;
    return true;
  });
  if (count < shown + mScroll) {
    // Pulls the scroll back so that the last rows stay filled: 5 children, 4 shown rows and a
    // scroll of 3 give 5 < 7, so the scroll becomes 1.
    mScroll = std::max(0, count - shown);
    invalidate();
  }
  return count < row ? nullptr : found;
}

bool AM_View_TreeGraph::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // A press starts with no dragged control, so one left from an earlier gesture cannot be dropped
  // by this one.
  mDragged = nullptr;
  invalidate();
  if (point.y - mBounds.y <= float(mHeaderHeight)) {
    AM_ViewControl* listed = listedContainer();
    // The root has no parent, so a header click there leaves the list as it is.
    if (listed && listed->parentControl()) setListedContainer(listed->parentControl());
    return false;
  }
  AM_ViewControl* c = rowItemAt(point);
  if (!c) return false;
  AM_STD::debugPrintf("TOUCH %s", c->getName());
  const float px = point.x - mBounds.x;
  // The square at the right end opens a child only if it has children; otherwise the press goes on
  // to select the row.
  if (px > mBounds.width - float(mRowHeight) && c->firstChildControl()) {
    setListedContainer(c);
    return false;
  }
  if (px < float(mRowHeight)) {
    const bool wasHidden = treeRowHidden(c);
    setTreeRowHidden(c, !wasHidden);
    // The mode repeats what the first row just did, so a drag gives the further rows the same
    // state instead of toggling each.
    mPaintMode = wasHidden ? k_TreeViewPaintMode_Show : k_TreeViewPaintMode_Hide;
    return true;
  }
  const bool shift = modifierHeld(modifiers, AM_Modifier::kShift);
  if (c->isSelected()) {
    if (shift) {
      viewParts()->tree().selectControl(c, false);
      mPaintMode = k_TreeViewPaintMode_Deselect;
    } else {
      // Without Shift the selection stays and the press can only become a move.
      mPaintMode = k_TreeViewPaintMode_Move;
      mDropY = point.y;
      mDragged = c;
    }
    return true;
  }
  mPaintMode = k_TreeViewPaintMode_Select;
  // Only a Shift press stays in Select mode and adds rows as it is dragged. A plain press drops
  // the old selection, which has to happen before c is selected, and prepares a move.
  if (!shift) {
    viewParts()->tree().selectControl(nullptr, false);
    mPaintMode = k_TreeViewPaintMode_Move;
    mDropY = point.y;
    mDragged = c;
  }
  viewParts()->tree().selectControl(c, true);
  // The inspector rows follow the control picked here.
  c->updateDesignRows();
  return true;
}

void AM_View_TreeGraph::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  AM_STD::debugPrintf("AM_View_TreeGraph::mouseDrag");
  dragGesture(point);
}

void AM_View_TreeGraph::paintItem(AM_ViewControl* c, std::int32_t mode) {
  switch (mode) {
    case k_TreeViewPaintMode_Hide:
      setTreeRowHidden(c, true);
      break;
    case k_TreeViewPaintMode_Show:
      setTreeRowHidden(c, false);
      break;
    case k_TreeViewPaintMode_Select:
      AM_STD::debugPrintf("k_TreeViewPaintMode_Select");
      // A drag can pass the same row many times; the check keeps the selection and the inspector
      // rows from being redone each time.
      if (!c->isSelected()) {
        AM_STD::debugPrintf("yep");
        viewParts()->tree().selectControl(c, true);
        c->invalidate();
        c->updateDesignRows();
      }
      break;
    case k_TreeViewPaintMode_Deselect:
      if (c->isSelected()) {
        viewParts()->tree().selectControl(c, false);
        c->invalidate();
      }
      break;
    default:
      break;
  }
}

// Needs both a target and a dragged control, since neither is checked for null here.
void AM_View_TreeGraph::dropDragged(AM_ViewControl* target) {
  if (target == mDragged) {
    AM_STD::debugPrintf("on same!");
    return;
  }
  // Rows list one container's children, but the dragged control may have moved since the press.
  if (target->parentControl() != mDragged->parentControl()) return;
  // The fraction tells the half of the row. With the list at y 0, a header of 20 and rows of 30, a
  // drop at 90 gives 2.33 and goes before the target; one at 105 gives 2.83 and goes after it.
  const float rows = (mDropY - (float(mHeaderHeight) + mBounds.y)) / float(mRowHeight);
  const float f = rows - std::floor(rows);
  if (f < 0.5f) {
    AM_STD::debugPrintf("inserting before %s", target->getName());
    mDragged->moveBeforeSibling(target);
    return;
  }
  AM_STD::debugPrintf("inserting after %s", target->getName());
  // The dragged control already follows the target; going on would ask it to move in front of
  // itself.
  if (target->nextControl() == mDragged) return;
  if (AM_ViewControl* next = target->nextControl()) {
    mDragged->moveBeforeSibling(next);
  } else {
    // Behind the last child: put it in front of the target, then the target in front of it.
    mDragged->moveBeforeSibling(target);
    // With children A, B, C and A dropped behind C, the first move gives B, A, C and this one B,
    // C, A.
    target->moveBeforeSibling(mDragged);
  }
}

void AM_View_TreeGraph::mouseUp(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!releaseGesture(point)) return;
  if (AM_ViewControl* listed = listedContainer()) listed->invalidate();
}

void AM_View_TreeGraph::drawRow(AM_Context* context, AM_ViewControl* c, const AM_Rect& row) {
  const float rh = float(mRowHeight);
  AM_Rect r = drawRowStart(context, row, c->isSelected(), treeRowHidden(c));
  r.x += r.height;
  r.width -= r.height;

  char iconName[64];
  // A control without a type name asks for plain "GUI_ItemIcon", the same name as the fallback.
  std::snprintf(iconName, sizeof iconName, "GUI_ItemIcon%s",
                c->getTypeName() ? c->getTypeName() : "");
  AM_Graphic* icon = viewParts()->graphics().findGraphic(iconName);
  if (!icon) icon = viewParts()->graphics().findGraphic("GUI_ItemIcon");
  const float iconWidth = drawTreeRowGraphic(context, icon, r, "no icon");
  r.x += iconWidth;
  r.width -= iconWidth;

  if (AM_ViewControl* parent = c->parentControl()) {
    const AM_Rect& p = parent->bounds();
    const AM_Rect& b = c->bounds();
    // The scale is taken from the rectangle around both parent and child, so a child that reaches
    // outside its parent still counts towards the size. Both bounds are read in the same
    // coordinates.
    const float ux = std::min(p.x, b.x), uy = std::min(p.y, b.y);
    const float uw = std::max(p.x + p.width, b.x + b.width) - ux;
    const float uh = std::max(p.y + p.height, b.y + b.height) - uy;
    if (uw > 0.0f && uh > 0.0f) {
      float s = (r.height - 4.0f) / uh;
      // The height decides unless the result gets wider than two row heights. With r 24 high, a
      // 400 by 100 area gives s = 0.2 and a width of 80, over the limit of 48, so s drops to 0.12.
      if (uw * s > 2.0f * r.height) s = 2.0f * r.height / uw;
      const float pw = std::floor(p.width * s), ph = std::floor(p.height * s);
      const float px = std::floor(r.x) - 0.5f;
      const float py = std::floor(r.y + (r.height - ph) * 0.5f) - 0.5f;
      context->setPaintRGBA32(0x000000FF);
      context->strokeRect({px, py, pw, ph}, 1.0f);
      // At least 2 units each way, as a child 5 wide at a scale of 0.12 would otherwise round down
      // to nothing.
      const AM_Rect mini{px + std::floor((b.x - p.x) * s), py + std::floor((b.y - p.y) * s),
                         std::max(2.0f, std::floor(b.width * s)),
                         std::max(2.0f, std::floor(b.height * s))};
      context->fillRect(mini);
      r.x += 12.0f + pw;
      r.width -= 12.0f + pw;
    }
  }

  if ((c->messageMask() & kTreeLiveDataMask) != 0)
    context->setPaintRGBA32(kTreeLiveDataTextRGBA);
  else if (mColourSlots[kColourText])
    context->setPaintColour(mColourSlots[kColourText]);
  else
    context->setPaintColour(viewParts()->graphics().findColour("black"));
  // Keeps the square at the right end free for the child count, and stops at 0 when icon and
  // miniature have used up the row.
  const AM_Rect names{r.x, r.y, std::max(0.0f, r.width - rh), r.height};
  const char* caption = treeRowCaption(c);
  if (caption && caption[0]) {
    context->setFontSize(12.0f);
    context->drawText(caption, {names.x, names.y + 3.0f, names.width, 14.0f},
                      AM_Context::kAlignLeft, false);
    context->setFontSize(10.0f);
    context->drawText(c->getName(), {names.x, names.y + names.height - 12.0f, names.width, 12.0f},
                      AM_Context::kAlignLeft, false);
  } else {
    context->setFontSize(12.0f);
    context->drawText(c->getName(), names, AM_Context::kAlignLeft, true);
  }
  // The count stands in the same square that mouseDown() tests, and a child without children gets
  // none.
  if (const std::int32_t n = countTreeChildren(c)) {
    char count[16];
    std::snprintf(count, sizeof count, "> %d", int(n));
    context->setFontSize(12.0f);
    context->drawText(count, {row.x + row.width - rh, row.y, rh, rh}, AM_Context::kAlignCentre,
                      true);
  }
}

void AM_View_TreeGraph::draw(AM_Context* context) {
  const AM_Rect& b = mBounds;
  drawBackground(context);
  context->setFontSize(12.0f);
  const float rh = float(mRowHeight), header = float(mHeaderHeight);
  if (rh <= 0.0f) return;
  // Only whole rows are drawn: a height of 400 with a header of 20 and rows of 24 gives 379 / 24,
  // so 15 rows.
  const std::int32_t rows = std::max(0, std::int32_t((b.height - header - 1.0f) / rh));
  for (std::int32_t i = 0; i < rows; ++i) {
    AM_ViewControl* c = itemAt(float(i) * rh);
    if (!c) break;
    drawRow(context, c, {b.x + 1.0f, b.y + header + float(i) * rh, b.width - 2.0f, rh});
  }
  // Drawn last so that the rows do not cover it.
  drawMoveMark(context);
}
