/*
 * Paints one chosen AM_Shape at value 0, at value 1 and at a live value between them, above a
 * strip of parameter cells that are dragged up or down to adjust the shape. A press elsewhere
 * builds a menu whose entries create a shape, pick a listed one or set its colours; broadcasts
 * fill part of it, with the answers arriving in receive while the menu is open. The shape belongs
 * to the drawing's list, not to this view, so the stored pointer is looked up there before it is
 * called through. Drawing goes to an offscreen picture laid over the target, or straight to the
 * target when native drawing is preferred.
 */
#include "AM_View_ShapeView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_GraphicSetup.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Shape.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ColourView.h"

namespace {

const std::uint32_t kShapeViewValueTypes[] = {k_float};
const ParameterPortDescription kShapeViewPorts[3] = {
    {0, "Value", 1, kShapeViewValueTypes},
    {1, "Preview Width", 1, kShapeViewValueTypes},
    {2, "Preview Height", 1, kShapeViewValueTypes},
};
constexpr char kShapeViewColourNames[1][32] = {"Background"};
constexpr char kShapeViewGraphicNames[1][32] = {"Background"};

// The shapes of "create new", in menu order; the command is own(kShapeCreateBase + index). Each
// is made as the description's graphic type of the same index; the first two take the current
// theme.
constexpr const char* kShapeViewCreateNames[] = {"Circ Shape",     "Ticks",        "Rot Triangle",
                                                 "Star Shape",     "Rounded Rect", "Lolli Rect",
                                                 "Captioned Rect", "Hexrect"};
constexpr const char* kShapeViewCreateTypes[] = {"circ",           "tick ring",    "rotate tri",
                                                 "star shape",     "rounded rect", "lolli rect",
                                                 "captioned rect", "hexarect"};
// createShape bounds its index by the number of names and then reads the types with it, so a
// shorter type table would be read past its end.
static_assert(std::size(kShapeViewCreateNames) == std::size(kShapeViewCreateTypes));
constexpr std::int32_t kShapeThemedCount = 2;
constexpr std::int32_t kShapeCreateBase = 1;
constexpr std::int32_t kShapeCreateCount = std::int32_t(std::size(kShapeViewCreateNames));
// Must stay outside the create commands, now 1 to 8. performEditMenuCommand tests that range
// first, so a twentieth entry in the create list would take over this number.
constexpr std::int32_t kShapeTogglePreferNative = 20;
// The argument is 0 for every entry of "select shape"; the shape itself travels as the item's data
// pointer.
constexpr std::uint32_t kShapeChooseShape = AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 0);
// The answers of the broadcasts that fill the menu.
constexpr std::int32_t kShapeGraphicAnswer = 58;
constexpr std::int32_t kShapeColourAnswer = 57;
constexpr std::uint32_t kShapeGraphicGroup = 4096;
constexpr char kShapeColourSlotNames[12][32] = {"colour 1", "colour 2",  "colour 3",  "colour 4",
                                                "colour 5", "colour 6",  "colour 7",  "colour 8",
                                                "colour 9", "colour 10", "colour 11", "colour 12"};
constexpr std::uint32_t kShapeGridRGBA = 0xffffff40u;
constexpr std::uint32_t kShapeTextRGBA = 0xffffffc0u;

// The offscreen picture's side in pixels; 0 for a side no context can have (hostile bounds).
std::int32_t shapeViewPixels(float units, float scale) {
  // The range is tested before the cast because converting an oversized float to an integer is
  // undefined. NaN fails the comparison and gives 0 as well. Fractions are cut off: 100.5 units at
  // scale 1 make 100 pixels, and 0.9 makes 0.
  const float v = units * scale;
  return v >= 1.0f && v <= float(AM_Context::kMaxSide) ? std::int32_t(v) : 0;
}

}  // namespace

const AM_ControlTraits AM_View_ShapeView::kTraits{.typeName = "ShapeEditView",
                                                  .designMenuOrder = 630,
                                                  .defaultWidth = 300,
                                                  .defaultHeight = 100,
                                                  .caption = AM_CaptionPlacement::kCentredBelow,
                                                  .ports = kShapeViewPorts,
                                                  .colourSlots = kShapeViewColourNames,
                                                  .graphicSlots = kShapeViewGraphicNames};

AM_View_ShapeView::AM_View_ShapeView(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  layOut();
}

// The offscreen picture is owned here; mShape is not and must not be deleted with the view.
AM_View_ShapeView::~AM_View_ShapeView() { delete mOffscreen; }

// mShape can outlive the shape it points to, so it counts as selected just while the drawing's
// graphics list still holds it. Call this afresh for each event rather than keeping the result.
// Null comes back with no selection, no view manager or an empty list.
AM_Shape* AM_View_ShapeView::selectedShape() const {
  if (!mShape || !mViewMan) return nullptr;
  AM_Graphic* first = viewParts()->drawing().getGraphics();
  return first && first->listsGraphic(mShape) ? mShape : nullptr;
}

void AM_View_ShapeView::layOut() {
  // The three previews are squares as large as the height above the strip and the width allow,
  // never negative. With bounds of 300 x 100 and a strip 20 high, s is 80 and e is floor(220 / 2)
  // = 110, so the boxes start at 0, 110 and 220. When the width is under three sides they overlap.
  const AM_Rect& b = mBounds;
  const float s = std::max(0.0f, std::min(b.width, b.height - kStripHeight));
  const float e = std::floor((b.width - s) / 2.0f);
  mZeroBox = {b.x, b.y, s, s};
  mMainBox = {b.x + e, b.y, s, s};
  mOneBox = {b.x + 2.0f * e, b.y, s, s};
  mStrip = {b.x, b.y + b.height - kStripHeight, b.width, kStripHeight};
}

void AM_View_ShapeView::boundsChanged() {
  layOut();
  if (!mViewMan) return;
  const float scale = viewParts()->drawing().getScale();
  const std::int32_t w = shapeViewPixels(mBounds.width, scale);
  const std::int32_t h = shapeViewPixels(mBounds.height, scale);
  // Returning here keeps an existing picture at its old size; draw works out the size again and
  // drops the picture itself when a side is 0.
  if (w == 0 || h == 0 || !AM_Context::acceptsSize(w, h)) return;
  if (mOffscreen)
    mOffscreen->resize(w, h);
  else
    mOffscreen = viewParts()->graphics().createOffscreenContext(w, h);
}

// Maps a fraction of 0..1 to between a fifth of the side and the whole side. For a side of 80, 0
// gives 16, 0.5 gives 48 and 1 gives 80.
float AM_View_ShapeView::previewSize(float fraction) const {
  return std::round(0.8f * side() * fraction + 0.2f * side());
}

AM_Rect AM_View_ShapeView::mainPreviewRect() const {
  const float s = side();
  // Half of what previewSize leaves over, so the rectangle stays centred as it shrinks. For a box
  // and side of 80 and a width fraction of 0.5, dx is 32 - 16 = 16 and the width 80 - 32 = 48, the
  // size the shape is given.
  const float dx = std::round(0.4f * s - 0.4f * s * mPreviewWidth);
  const float dy = std::round(0.4f * s - 0.4f * s * mPreviewHeight);
  return {mMainBox.x + dx, mMainBox.y + dy, mMainBox.width - 2.0f * dx,
          mMainBox.height - 2.0f * dy};
}

void AM_View_ShapeView::setParameterValue(std::int32_t port, void* value) {
  AM_ViewControl::setParameterValue(port, value);
  if (!value) return;
  const float v = *static_cast<const float*>(value);
  // std::clamp hands NaN back unchanged, so without this test it would reach the preview sizes and
  // the shape.
  if (!std::isfinite(v)) return;
  AM_Shape* shape = selectedShape();
  switch (port) {
    case kValuePort:
      mValue = v;
      break;
    case kPreviewWidthPort:
      mPreviewWidth = std::clamp(v, 0.0f, 1.0f);
      // The port changes the edited shape itself, not just its preview. With no shape selected the
      // fraction is still kept for the next drawing.
      if (shape) shape->setWidth(previewSize(mPreviewWidth));
      break;
    case kPreviewHeightPort:
      mPreviewHeight = std::clamp(v, 0.0f, 1.0f);
      if (shape) shape->setHeight(previewSize(mPreviewHeight));
      break;
    default:
      return;
  }
  invalidate();
}

void AM_View_ShapeView::showName() {
  AM_Shape* shape = selectedShape();
  setCaptionText(shape ? shape->getName() : "shape lab");
  if (AM_ViewControl* child = firstChildControl()) child->invalidate();
}

void AM_View_ShapeView::selectShape(AM_Shape* shape) {
  // Set before showName and refreshColourViews, as both read the selection through selectedShape.
  // A new shape must therefore be in the drawing's list already. Null clears the selection.
  mShape = shape;
  // Ends a parameter drag, so an index taken from the old shape is not applied to the new one.
  mActiveParam = -1;
  mParamCount = shape ? shape->getNumParams() : 0;
  showName();
  refreshColourViews();
  invalidate();
}

void AM_View_ShapeView::refreshColourViews() {
  if (!mViewMan) return;
  AM_Shape* shape = selectedShape();
  for (std::int32_t n = 0; n < kColourViews; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "*i*Col_Co%d", int(n + 1));
    AM_ViewControl* view = findInEditor(name);
    if (!view) {
      AM_STD::debugPrintf("no colour view %s", name);
      continue;
    }
    // Stays null for views past the shape's last colour and when nothing is selected, which
    // replaces the colour an earlier shape put there. With two colours, views 1 and 2 get them and
    // the others get null.
    AM_Colour* colour = nullptr;
    if (shape && n < shape->getNumColours()) {
      AM_STD::debugPrintf("setting colour for shape c #%d", int(n));
      colour = shape->getColour(n);
    }
    view->receive(this, AM_View_ColourView::kSelectColour, n, colour);
  }
}

void AM_View_ShapeView::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                void* data) {
  switch (code) {
    case AM_ViewMessage::kGraphicChanged:
      if (sender && sender == mShape && selectedShape()) invalidate();
      break;
    case kShapeGraphicAnswer:
      if (auto* shape = dynamic_cast<AM_Shape*>(sender))
        if (mViewMan && viewParts()->menus().isMenuOpen() && shape->getKind() == AM_Graphic::kShape)
          viewParts()->menus().addMenuItem(mSelectMenu, kShapeChooseShape, shape->getName(), 0, 0,
                                           AM_ViewMenuItem::dataOf(shape));
      return;
    case kShapeColourAnswer:
      // Each answering colour is added once to every slot's submenu, with the slot number in the
      // command and the colour as data. mouseDown sets the count back to 0 once the menu is
      // filled, so an answer after that adds nothing.
      if (auto* colour = dynamic_cast<AM_Colour*>(sender)) {
        AM_STD::debugPrintf("reply from %s", colour->getName());
        if (mViewMan && viewParts()->menus().isMenuOpen())
          for (std::int32_t n = 0; n < mColourMenuCount; ++n)
            viewParts()->menus().addMenuItem(
                mColourMenus[n], AM_MenuCommand::encode(AM_MenuCommand::kSetColour, n),
                colour->getName(), 0, 0, AM_ViewMenuItem::dataOf(colour));
      }
      return;
    case AM_ViewMessage::kColourEdited:
      if (AM_Shape* shape = selectedShape())
        if (argument >= 0 && argument < shape->getNumColours()) {
          // The sender must pass an AM_Colour in data, since the cast does not check it. The index
          // has been checked against the shape's colours.
          shape->setColour(argument, static_cast<AM_Colour*>(data));
          invalidate();
        }
      break;
    default:
      break;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

bool AM_View_ShapeView::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  AM_Shape* shape = selectedShape();
  if (shape && mParamCount > 0 && mStrip.width > 0.0f && rectContainsPointHalfOpen(mStrip, point)) {
    // Scales the offset in the strip to a cell number: 160 into a strip 300 wide with 4 parameters
    // gives 640 / 300, so cell 2. The width was tested above to keep the division valid, and the
    // clamp catches rounding at the right edge.
    const auto cell = std::int32_t((point.x - mStrip.x) * float(mParamCount) / mStrip.width);
    mActiveParam = std::clamp(cell, 0, mParamCount - 1);
    mLastPoint = point;
    shape->adjustParam(mActiveParam, 0.0f);
    return true;
  }
  // A press outside the strip must not leave an earlier parameter active, or the next drag would
  // adjust it.
  mActiveParam = -1;
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  const std::int32_t create = v.menus().addSubMenu(0, "create new", 0, false);
  for (std::int32_t i = 0; i < kShapeCreateCount; ++i)
    v.menus().addMenuItem(create, AM_MenuCommand::own(kShapeCreateBase + i),
                          kShapeViewCreateNames[i], 0, 0, 0);
  mSelectMenu = v.menus().addSubMenu(0, "select shape", 0, false);
  v.menus().addMenuItem(mSelectMenu, kShapeChooseShape, "none", 0, 0, 0);
  // mSelectMenu has to be set before this broadcast, because receive adds each answering shape to
  // that submenu.
  send(kShapeGraphicGroup, AM_ViewMessage::kReply, kShapeGraphicAnswer, nullptr);
  mColourMenuCount = 0;
  if (shape && shape->getNumColours() > 0) {
    const std::int32_t colours = v.menus().addSubMenu(0, shape->getName(), 0, true);
    // Limited to 12, the number of slot names; further colours of the shape get no submenu.
    mColourMenuCount = std::min<std::int32_t>(shape->getNumColours(), 12);
    for (std::int32_t n = 0; n < mColourMenuCount; ++n) {
      mColourMenus[n] = v.menus().addSubMenu(colours, kShapeColourSlotNames[n], 0, false);
      v.menus().addMenuItem(mColourMenus[n], AM_MenuCommand::encode(AM_MenuCommand::kSetColour, n),
                            "no colour", 0, 0, 0);
    }
    // Sent after all slot submenus exist, since receive loops over them for each answer. The
    // answers must arrive during this call, as the count is cleared before the menu is shown.
    send(AM_ViewMessage::kGroupColours, AM_ViewMessage::kReply, kShapeColourAnswer, nullptr);
  }
  v.menus().addMenuItem(0, AM_MenuCommand::own(kShapeTogglePreferNative), "prefer native drawing",
                        0, AM_ViewMenuItem::checkedIf(mPreferNative), 0);
  mColourMenuCount = 0;
  v.menus().showMenu();
  return false;
}

void AM_View_ShapeView::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (mActiveParam >= 0 && point.y != mLastPoint.y)
    if (AM_Shape* shape = selectedShape()) {
      // Upward movement is positive: from y 50 to y 47 adjusts by 3. Each step is measured from
      // the previous point, so the steps add up over the drag; sideways movement changes nothing.
      shape->adjustParam(mActiveParam, mLastPoint.y - point.y);
      invalidate();
    }
  mLastPoint = point;
}

void AM_View_ShapeView::createShape(std::int32_t kind) {
  if (!mViewMan || kind < 0 || kind >= kShapeCreateCount) return;
  const std::int32_t theme =
      kind < kShapeThemedCount ? viewParts()->graphics().currentThemeId() : 0;
  // Every type of the table is a shape.
  auto* shape = static_cast<AM_Shape*>(
      createGraphicOfType(*graphicsRegistry(), kShapeViewCreateTypes[kind], theme));
  shape->setPathIndex(1);
  // A designer's new shape is written with the GUI description.
  shape->addFlags(AM_GuiObject::kFlagSelected);
  shape->clearFlags(AM_GuiObject::kFlagExcluded);
  // Must come before selectShape, whose helpers see the shape just when the drawing lists it.
  viewParts()->graphics().addGraphic(shape);
  selectShape(shape);
}

bool AM_View_ShapeView::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                               std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen == 0 || !item) return true;
  if (ownerTag != 0) return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const AM_MenuCommand command = AM_MenuCommand::decode(item->value);
  switch (command.kind) {
    case AM_MenuCommand::kOwn:
      if (command.argument >= kShapeCreateBase &&
          command.argument < kShapeCreateBase + kShapeCreateCount)
        createShape(command.argument - kShapeCreateBase);
      else if (command.argument == kShapeTogglePreferNative)
        mPreferNative = !mPreferNative;
      break;
    case AM_MenuCommand::kChooseData: {
      // Null for the "none" entry, which passes the check below and clears the selection. Any
      // other pointer is looked up in the list before use.
      auto* shape = item->dataPointer<AM_Shape>();
      AM_Graphic* first = mViewMan ? viewParts()->drawing().getGraphics() : nullptr;
      // The shape may have gone with a skin switch while the menu was open.
      if (shape && !(first && first->listsGraphic(shape))) break;
      selectShape(shape);
      break;
    }
    case AM_MenuCommand::kSetColour:
      if (AM_Shape* shape = selectedShape()) {
        auto* colour = item->dataPointer<AM_Colour>();
        // The selection is read again here, so the slot from the menu is checked against the
        // colour count of the shape selected now. The "no colour" entry carries null data and sets
        // a null colour.
        if (command.argument < shape->getNumColours()) {
          shape->setColour(command.argument, colour);
          refreshColourViews();
        }
      }
      break;
    default:
      return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  }
  invalidate();
  return true;
}

void AM_View_ShapeView::draw(AM_Context* context) {
  AM_Context* c = context;
  const float scale = mViewMan ? viewParts()->drawing().getScale() : 1.0f;
  if (!mPreferNative) {
    // The picture is made on the first drawing that needs it; it can still be null afterwards,
    // which the test further down handles.
    if (!mOffscreen) boundsChanged();
    c = mOffscreen;
    const std::int32_t w = shapeViewPixels(mBounds.width, scale);
    const std::int32_t h = shapeViewPixels(mBounds.height, scale);
    if (w == 0 || h == 0) c = nullptr;
    if (c) {
      // Catches a change of scale, which alters the pixel size without a change of bounds: 300 x
      // 100 units need 600 x 200 pixels at scale 2. An existing picture is resized in place, so c
      // stays valid.
      if (c->width() != w || c->height() != h) boundsChanged();
      c->setScale(scale);
      // The origin is in pixels, the clip in the picture's own units: the whole picture,
      // wherever the lab sits and at any scale.
      c->setOrigin(-mBounds.x * scale, -mBounds.y * scale);
      c->setClip({0.0f, 0.0f, mBounds.width, mBounds.height});
      c->clear();
    }
  }
  if (!c) {
    AM_STD::debugPrintf("Woops, inContext == NULL");
    return;
  }
  if (AM_Graphic* background = getGraphic(0)) background->paint(c, mBounds, 1.0f);
  if (AM_Colour* colour = getColour(0)) {
    c->setPaintColour(colour);
    c->fillRect({mBounds.x + 1, mBounds.y + 1, mBounds.width - 2, mBounds.height - 2});
  }
  if (AM_Shape* shape = selectedShape()) {
    c->setFontSize(8.0f);
    c->setPaintRGBA32(kShapeGridRGBA);
    // The frame is 0.7 larger on each side, so a box of 80 becomes 81.4, and the shape is painted
    // into this larger rectangle too.
    const AM_Rect zero{mZeroBox.x - 0.7f, mZeroBox.y - 0.7f, mZeroBox.width + 1.4f,
                       mZeroBox.height + 1.4f};
    c->strokeRect(zero, 1.0f);
    shape->paint(c, zero, 0.0f);
    c->setPaintRGBA32(kShapeGridRGBA);
    c->strokeRect(mOneBox, 1.0f);
    shape->paint(c, mOneBox, 1.0f);
    const AM_Rect main = mainPreviewRect();
    // The grid colour is set again after each shape, because painting a shape may leave another
    // colour in the context.
    c->setPaintRGBA32(kShapeGridRGBA);
    c->strokeRect(main, 1.0f);
    shape->paint(c, main, mValue);
    const std::int32_t count = std::max<std::int32_t>(mParamCount, 0);
    for (std::int32_t i = 0; i < count; ++i) {
      // The division is reached with a count of at least 1, as the loop does not run for 0. The
      // cells have equal widths, matching the cell arithmetic in mouseDown.
      const float cw = mStrip.width / float(count);
      const AM_Rect cell{mStrip.x + cw * float(i), mStrip.y, cw, mStrip.height};
      c->setPaintRGBA32(kShapeGridRGBA);
      c->strokeRect(cell, 1.0f);
      c->setPaintRGBA32(kShapeTextRGBA);
      c->drawText(shape->getParamName(i), cell, AM_Context::kAlignCentre, true);
    }
  } else {
    c->setFontSize(24.0f);
    c->setPaintRGBA32(kShapeGridRGBA);
    c->drawText("no shape selected", mBounds, AM_Context::kAlignCentre, true);
  }
  // Needed for the offscreen picture alone; native drawing is already on the target. The
  // destination is in pixels, so a view at x 10 lands at 20 when the scale is 2.
  if (c != context && context)
    c->compositeInto(
        context,
        {mBounds.x * scale, mBounds.y * scale, mBounds.width * scale, mBounds.height * scale},
        context->getCompositeMode());
}
