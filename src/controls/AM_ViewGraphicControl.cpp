/*
 * Edits the layers of one stack graphic: draw paints the stack into an offscreen picture,
 * composites that into the view and lays a strip of property cells along the top and another along
 * the bottom. Drags and the wheel become moves, resizes or value steps, and layers report changes
 * back through the controller pointer this control sets on them. The stack can vanish from the
 * view's graphics at any time, so the methods fetch it through editedStack() and cope with null.
 * The bottom strip's cells point into the selected layer and are rebuilt when another layer is
 * selected.
 */
#include "AM_ViewGraphicControl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AM_BlendModes.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlChoice.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_FilterEffectNames.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_TreeWalk.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_NodeView.h"
#include "AM_View_StackEffects.h"
#include "AM_View_StackGraphic.h"
#include "GraphicEffectProperty.h"

namespace {

// The position of a name is its slot number: draw asks for getColour(0) and getGraphic(0), so
// reordering these lists changes what is painted behind the stack.
constexpr char kGraphicControlColourNames[][32] = {"Background"};
constexpr char kGraphicControlGraphicNames[][32] = {"GraphicControlBackground", "EditImage"};
constexpr std::int32_t kEditImageSlot = 1;
constexpr std::uint32_t kStripBackRGBA = 0x00000080u;
constexpr std::uint32_t kStripGridRGBA = 0xffffff40u;
constexpr std::uint32_t kStripTextRGBA = 0xffffffc0u;
constexpr float kStripFontSize = 10.0f;

// Every layer below and including the first one and its later siblings, depth first.
template <class Visit>
void forEachEditedLayer(AM_View_StackElement* first, Visit visit) {
  forEachInTreeOrder(first, &AM_View_StackElement::firstChildElement,
                     &AM_View_StackElement::nextElement, visit);
}

// One step of a drag or the wheel on a cell: the look property as an effect property handle.
void stepCell(AM_View_Property& p, float x) {
  // Strings and other kinds cannot be stepped and stay as they are.
  if (p.kind != AM_View_Property::kFloat && p.kind != AM_View_Property::kInt &&
      p.kind != AM_View_Property::kBool)
    return;
  // A bool is one byte holding 0 or 1, as the handle's flag.
  static_assert(sizeof(bool) == sizeof(std::uint8_t));
  // The handle gets the address of the property's own storage with its limits and step, so a step
  // acts on the layer's or control's field and not on a copy.
  GraphicEffectProperty handle;
  handle.kind = p.kind == AM_View_Property::kBool ? GraphicEffectProperty::kFlag : p.kind;
  handle.target = p.value;
  handle.minimum = p.minimum;
  handle.maximum = p.maximum;
  handle.scale = p.step;
  handle.addScaled(x);
}

// The value text of a strip cell.
std::string cellValueText(const AM_View_Property& p) {
  if (!p.value) return "n/a";
  switch (p.kind) {
    case AM_View_Property::kFloat:
      return AM_STD::format("%f", double(*static_cast<const float*>(p.value)));
    case AM_View_Property::kInt: {
      const std::int32_t v = *static_cast<const std::int32_t*>(p.value);
      // A number with a name is shown by it; one outside the name list falls through to plain
      // digits, so the list is not read past its end.
      if (p.enumNames && v >= 0 && v < p.enumCount) return p.enumNames[v];
      return AM_STD::format("%d", int(v));
    }
    case AM_View_Property::kString:
      // The length is bounded by the capacity, so a full buffer without a terminator is not read
      // past its end; a negative capacity counts as 0 and gives an empty text.
      return std::string(static_cast<const char*>(p.value),
                         strnlen(static_cast<const char*>(p.value),
                                 std::size_t(std::max<std::int32_t>(p.capacity, 0))));
    case AM_View_Property::kBool:
      return *static_cast<const bool*>(p.value) ? "On" : "Off";
    default:
      return "n/a";
  }
}

// A blend mode of the description: its name, else a whole decimal number of a mode, else -1.
std::int32_t readBlendMode(const char* text) {
  if (!text) return -1;
  // Names are tried first and must match exactly, including case.
  for (std::int32_t i = 0; i < kBlendModeCount; ++i)
    if (std::strcmp(text, blendModeNames[i]) == 0) return i;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Refuses text without digits (end has not moved) and trailing characters: "3x" leaves end at
  // the x and gives -1, while "3" is accepted if it is below kBlendModeCount.
  if (end == text || *end != '\0' || v < 0 || v >= kBlendModeCount) return -1;
  return std::int32_t(v);
}

}  // namespace

// The columns are name, default, wheel step, minimum and maximum. mPreview runs parallel to this
// table, and mWheelTarget indexes both.
const std::array<AM_ViewGraphicControl::PreviewSetting, AM_ViewGraphicControl::kPreviewSettings>
    AM_ViewGraphicControl::kPreviewTable{{
        {"scale", 1.0f, 0.1f, 0.1f, 5.0f},
        {"blur", 1.0f, 0.1f, 0.0f, 100.0f},
        {"contrast", 0.0f, 0.01f, -1.0f, 1.0f},
        {"brightness", 0.0f, 0.01f, -1.0f, 1.0f},
        {"gamma", 1.0f, 0.05f, 0.1f, 5.0f},
        {"perlinAlpha", 2.0f, 0.1f, 0.0f, 10.0f},
        {"perlinBeta", 2.0f, 0.1f, 0.0f, 10.0f},
        {"perlinN", 0.0f, 1.0f, 0.0f, 16.0f},
        {"WorleySeed", 1.0f, 1.0f, 0.0f, 65535.0f},
        {"WorleyZoom", 1.0f, 0.1f, 0.1f, 100.0f},
    }};

const AM_ControlTraits AM_ViewGraphicControl::kTraits{.typeName = "GraphicControl",
                                                      .designMenuOrder = 700,
                                                      .defaultWidth = 128,
                                                      .defaultHeight = 128,
                                                      .caption = AM_CaptionPlacement::kCentredBelow,
                                                      .colourSlots = kGraphicControlColourNames,
                                                      .graphicSlots = kGraphicControlGraphicNames};

AM_ViewGraphicControl::AM_ViewGraphicControl(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  for (std::size_t i = 0; i < mPreview.size(); ++i) mPreview[i] = kPreviewTable[i].defaultValue;
  // The first four cells show mSelection, which buildTopStrip fills from the selected images.
  // Their order matters: mouseDrag picks the action by the cell's index.
  mTop[0] = AM_View_Property::makeFloat("x", &mSelection.x, -1000.0f, 2000.0f, 0.0f, 1.0f);
  mTop[1] = AM_View_Property::makeFloat("y", &mSelection.y, -1000.0f, 2000.0f, 0.0f, 1.0f);
  mTop[2] = AM_View_Property::makeFloat("w", &mSelection.width, 8.0f, 2000.0f, 100.0f, 1.0f);
  mTop[3] = AM_View_Property::makeFloat("h", &mSelection.height, 8.0f, 2000.0f, 100.0f, 1.0f);
  // A percentage: draw multiplies it by 0.01, so 50 paints the stack at position 0.5.
  mTop[4] = AM_View_Property::makeFloat("value", &mPreviewPosition, 0.0f, 100.0f, 0.0f, 1.0f);
}

AM_ViewGraphicControl::~AM_ViewGraphicControl() {
  // The layers outlive this control: they must not call it any more.
  releaseLayers();
  // The offscreen context belongs to this control; boundsChanged creates it once and afterwards
  // resizes the same object.
  delete mOffscreen;
}

void AM_ViewGraphicControl::releaseLayers() {
  if (AM_View_StackGraphic* stack = editedStack())
    forEachEditedLayer(stack->root(), [this](AM_View_StackElement* e) {
      // A layer that another control has meanwhile claimed keeps that controller.
      if (e->controller() == this) e->setController(nullptr);
    });
}

// The strip's cells hold pointers into the layer's storage, so they must go with it. Clearing
// mBottomLayer also forces a rebuild if a later layer happens to be allocated at the same address.
void AM_ViewGraphicControl::nodeGone(const AM_ViewNode* node) {
  if (node == mBottomLayer) {
    mBottomLayer = nullptr;
    mBottomCount = 0;
  }
}

void AM_ViewGraphicControl::clientGone(const AM_ViewControl* control) {
  if (control == mClient) mClient = nullptr;
}

// Answers the stack only while the view's list of graphics still contains it. After a removal
// mStack keeps its old address, so using mStack directly instead of this check could reach a
// deleted object.
AM_View_StackGraphic* AM_ViewGraphicControl::editedStack() const {
  if (!mStack || !mViewMan) return nullptr;
  AM_Graphic* first = viewParts()->drawing().getGraphics();
  return first && first->listsGraphic(mStack) ? mStack : nullptr;
}

void AM_ViewGraphicControl::setEditedStack(AM_View_StackGraphic* stack) {
  // Must come before mStack changes, because it walks the layers of the stack being left. Choosing
  // the same stack again releases its layers and claims them anew below.
  releaseLayers();
  mStack = stack;
  mBottomLayer = nullptr;
  mBottomCount = 0;
  if (stack) {
    // The root has to exist before the walk below can give the layers their controller.
    stack->ensureRoot();
    stack->prepare({0.0f, 0.0f, mBounds.width, mBounds.height});
    forEachEditedLayer(stack->root(), [this](AM_View_StackElement* e) { e->setController(this); });
  }
  showStackInClient();
  invalidate();
}

void AM_ViewGraphicControl::showStackInClient() {
  if (!mClient) return;
  AM_View_StackGraphic* stack = editedStack();
  mClient->setTree(stack ? stack->root() : nullptr);
}

void AM_ViewGraphicControl::setClientNodeView(AM_View_NodeView* client) {
  mClient = client;
  showStackInClient();
  invalidate();
}

void AM_ViewGraphicControl::setWheelTarget(std::int32_t index) {
  // mouseWheel indexes the preview table with this value unchecked, so an index outside it is
  // dropped here and the previous target stays.
  if (index >= 0 && index < kPreviewSettings) mWheelTarget = index;
}

void AM_ViewGraphicControl::stackElementChanged(AM_View_StackElement* /*element*/) {
  AM_STD::debugPrintf("AM_ViewGraphicControl::StackHasChanged()");
  invalidate();
}

// The new bounds need not be kept: the top strip measures the selected images again on the next
// draw.
void AM_ViewGraphicControl::stackElementBoundsChanged(AM_View_StackElement* element,
                                                      const AM_Rect& /*bounds*/) {
  stackElementChanged(element);
}

void AM_ViewGraphicControl::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                    void* data) {
  if (code == 54) invalidate();
  AM_ViewControl::receive(sender, code, argument, data);
}

void AM_ViewGraphicControl::refreshBottomStrip() {
  AM_View_StackGraphic* stack = editedStack();
  AM_View_StackElement* layer = stack ? stack->getSelectedElement() : nullptr;
  // The strip is refreshed on demand by whoever reads it, so an unchanged selection must cost
  // nothing. The cells still show current values, because they are copies of the property
  // descriptions whose value pointers lead to the layer.
  if (layer == mBottomLayer) return;
  mBottomLayer = layer;
  mBottomCount = 0;
  if (!layer) return;
  const std::int32_t count = std::min(layer->propertyCount(), kMaxBottomCells);
  // Null entries are skipped and the cells stay contiguous, so a cell's index can be lower than
  // the layer's property index and mBottomCount lower than count.
  for (std::int32_t i = 0; i < count; ++i)
    if (AM_View_Property* p = layer->propertyAt(i)) mBottom[std::size_t(mBottomCount++)] = *p;
}

std::int32_t AM_ViewGraphicControl::bottomCellCount() {
  refreshBottomStrip();
  return mBottomCount;
}

// Accepts the -1 that cellAt gives for a miss and answers null, which mouseWheel relies on to fall
// back to the preview setting.
AM_View_Property* AM_ViewGraphicControl::bottomCell(std::int32_t index) {
  refreshBottomStrip();
  return index >= 0 && index < mBottomCount ? &mBottom[std::size_t(index)] : nullptr;
}

AM_Rect AM_ViewGraphicControl::topStripRect() const {
  return {mBounds.x, mBounds.y, mBounds.width, float(kStripHeight)};
}

AM_Rect AM_ViewGraphicControl::bottomStripRect() const {
  return {mBounds.x, mBounds.y + mBounds.height - float(kStripHeight), mBounds.width,
          float(kStripHeight)};
}

std::int32_t AM_ViewGraphicControl::cellAt(const AM_Rect& strip, std::int32_t count,
                                           const AM_Point& point) {
  if (count <= 0 || strip.width <= 0.0f) return -1;
  if (!rectContainsPointHalfOpen(strip, point)) return -1;
  // With a strip 128 wide and 5 cells, each is 25.6 wide: a point 60 pixels from the left gives
  // 2.34, so cell 2. The clamp below catches a quotient that rounds up to count at the right edge.
  const std::int32_t cell = std::int32_t((point.x - strip.x) / (strip.width / float(count)));
  return std::clamp(cell, 0, count - 1);
}

// Sets mSelection to the smallest rectangle around the selected images; folders are not measured.
// Images at {10, 10, 20, 20} and {40, 5, 10, 10} give {10, 5, 40, 25}. With no image selected the
// last values remain.
void AM_ViewGraphicControl::buildTopStrip() {
  AM_View_StackGraphic* stack = editedStack();
  if (!stack) return;
  bool any = false;
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  forEachEditedLayer(stack->root(), [&](AM_View_StackElement* e) {
    if (!e->isSelected() || !e->isImage()) return;
    const AM_Rect b = e->getBounds();
    // The first image sets the edges outright; starting from the zeros would always pull the
    // view's origin into the rectangle.
    if (!any) {
      x0 = b.x, y0 = b.y, x1 = b.x + b.width, y1 = b.y + b.height;
      any = true;
      return;
    }
    x0 = std::min(x0, b.x), y0 = std::min(y0, b.y);
    x1 = std::max(x1, b.x + b.width), y1 = std::max(y1, b.y + b.height);
  });
  if (any) mSelection = {x0, y0, x1 - x0, y1 - y0};
}

void AM_ViewGraphicControl::moveSelected(float dx, float dy) {
  AM_View_StackGraphic* stack = editedStack();
  if (!stack) return;
  // The layers are gathered first and moved after the walk, so whatever a move sets off cannot
  // disturb the traversal.
  std::vector<AM_View_StackElement*> selected;
  forEachEditedLayer(stack->root(), [&](AM_View_StackElement* e) {
    if (e->isSelected()) selected.push_back(e);
  });
  for (AM_View_StackElement* e : selected) e->moveBy(dx, dy);
}

// Resizes the selected layers by one common amount, which is limited by the smallest image among
// them so that none of the measured images shrinks below kMinLayerSide through this step. With
// aboutCentre the layers are shifted back by half the growth.
void AM_ViewGraphicControl::resizeSelected(float dw, float dh, bool aboutCentre) {
  AM_View_StackGraphic* stack = editedStack();
  if (!stack) return;
  std::vector<AM_View_StackElement*> selected;
  float minW = 1000.0f, minH = 1000.0f;
  forEachEditedLayer(stack->root(), [&](AM_View_StackElement* e) {
    if (!e->isSelected()) return;
    selected.push_back(e);
    // A folder resizes the images inside it: those are measured.
    auto measure = [&](AM_View_StackElement* image) {
      if (!image->isImage()) return;
      minW = std::min(minW, image->getBounds().width);
      minH = std::min(minH, image->getBounds().height);
    };
    measure(e);
    // The walk starts at the folder's first child, since forEachEditedLayer also visits the later
    // siblings of its start; from the folder itself it would measure layers outside it.
    if (e->isFolder())
      if (AM_View_StackElement* child = e->firstChildElement()) forEachEditedLayer(child, measure);
  });
  // If the smallest image is 3 above the minimum, a step of -10 is cut to -3. If it is already
  // below the minimum, the outer min gives 0, so a shrinking drag never turns into growth.
  if (dw < 0.0f && minW + dw < kMinLayerSide) dw = std::min(0.0f, kMinLayerSide - minW);
  if (dh < 0.0f && minH + dh < kMinLayerSide) dh = std::min(0.0f, kMinLayerSide - minH);
  for (AM_View_StackElement* e : selected) {
    e->resizeBy(dw, dh);
    // Growing by 10 moves the layer by -5, which leaves its centre in place.
    if (aboutCentre) e->moveBy(-dw * 0.5f, -dh * 0.5f);
  }
}

bool AM_ViewGraphicControl::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (!mViewMan) return false;
  // The menu takes the whole click: false is returned and no drag mode or last point is set.
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    showMenu(point);
    return false;
  }
  mPressedTop = cellAt(topStripRect(), kTopCells, point);
  // The top strip wins where the strips overlap, as they do in a control lower than two strip
  // heights.
  mPressedBottom = mPressedTop < 0 ? cellAt(bottomStripRect(), bottomCellCount(), point) : -1;
  if (mPressedTop >= 0) {
    mDragMode = kDragTopCell;
    AM_STD::debugPrintf("DragProperty %d", int(mPressedTop));
  } else if (mPressedBottom >= 0) {
    mDragMode = kDragBottomCell;
  } else {
    invalidate();
    const bool control = modifierHeld(modifiers, AM_Modifier::kControl);
    const bool shift = modifierHeld(modifiers, AM_Modifier::kShift);
    // Shift adds one to kDragResize, so kDragResizeUniform has to be the value right after it.
    mDragMode = control ? kDragResize + (shift ? 1 : 0) : kDragMove;
  }
  // Drags are measured from event to event, not from the press, so this is the base for the first
  // step.
  mLastPoint = point;
  return true;
}

void AM_ViewGraphicControl::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const float dx = point.x - mLastPoint.x, dy = point.y - mLastPoint.y;
  mLastPoint = point;
  // The y axis points down; g turns it round so that dragging up raises a value: from y 100 to 90
  // gives g = 10.
  const float g = -dy;
  switch (mDragMode) {
    case kDragBottomCell:
      // The selection may have changed since the press: the cell is looked up again.
      if (AM_View_Property* cell = bottomCell(mPressedBottom)) {
        stepCell(*cell, g);
        // The step wrote through the cell's pointer, past the layer's own methods, so the layer
        // has to be told.
        if (mBottomLayer) mBottomLayer->notifyChanged();
      }
      invalidate();
      break;
    case kDragMove:
      moveSelected(dx, dy);
      break;
    case kDragResize:
      resizeSelected(dx, g, true);
      break;
    case kDragResizeUniform:
      // Both sides take the vertical travel and sideways movement is ignored, so width and height
      // change by the same number of pixels.
      resizeSelected(g, g, true);
      break;
    case kDragTopCell:
      // The indices follow mTop: x, y, width, height, value. Dragging up raises x, width, height
      // and value, but the y cell uses dy, so the layers go up with the pointer and y falls. Width
      // and height are resized without recentring, which leaves the position alone.
      switch (mPressedTop) {
        case 0:
          moveSelected(g, 0.0f);
          break;
        case 1:
          moveSelected(0.0f, dy);
          break;
        case 2:
          resizeSelected(g, 0.0f, false);
          break;
        case 3:
          resizeSelected(0.0f, g, false);
          break;
        case 4:
          stepCell(mTop[4], g);
          break;
        default:
          break;
      }
      invalidate();
      break;
    default:
      break;
  }
}

bool AM_ViewGraphicControl::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  // The wheel call carries no point, so the pointer's position is asked from the input.
  const AM_Point p = mViewMan ? viewParts()->input().getMousePosition() : AM_Point{};
  const std::int32_t top = cellAt(topStripRect(), kTopCells, p);
  const std::int32_t bottom = top < 0 ? cellAt(bottomStripRect(), bottomCellCount(), p) : -1;
  if (top >= 0) {
    stepCell(mTop[std::size_t(top)], amount);
  } else if (AM_View_Property* cell = bottomCell(bottom)) {
    stepCell(*cell, amount);
    if (mBottomLayer) mBottomLayer->notifyChanged();
  } else {
    const PreviewSetting& s = kPreviewTable[std::size_t(mWheelTarget)];
    float& v = mPreview[std::size_t(mWheelTarget)];
    // Only the direction of the wheel counts: an amount of 3 moves contrast from 0 to 0.01, the
    // same as an amount of 1, and 0 changes nothing.
    const float sign = amount > 0.0f ? 1.0f : amount < 0.0f ? -1.0f : 0.0f;
    v = std::clamp(v + s.step * sign, s.minimum, s.maximum);
    AM_STD::debugPrintf("%s: %f", s.name, double(v));
  }
  invalidate();
  return true;
}

void AM_ViewGraphicControl::showMenu(const AM_Point& point) {
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  AM_View_StackGraphic* stack = editedStack();
  if (stack) {
    const std::int32_t effects = v.menus().addSubMenu(0, "Add New...", 0, true);
    // A negative submenu index means there is nothing to add to. The argument i is the index into
    // filterEffectNames that performEditMenuCommand turns back into the effect's name.
    for (std::int32_t i = 0; i < kFilterEffectCount && effects >= 0; ++i)
      v.menus().addMenuItem(effects, AM_MenuCommand::encode(AM_MenuCommand::kChooseIndex, i),
                            filterEffectNames[i], 0, 0, 0);
    v.menus().addMenuItem(0, AM_MenuCommand::own(kNewFolder), "New Folder", 0, 0, 0);
    const std::int32_t graphics = v.menus().addSubMenu(0, "Add Graphic", 0, true);
    if (graphics >= 0)
      v.menus().buildGraphicsMenu(
          std::int32_t(AM_MenuCommand::encode(AM_MenuCommand::kSetGraphic, 0)), graphics);
  }
  v.menus().addMenuItem(0, AM_MenuCommand::own(kNewStack), "New Stack", 0, 0, 0);
  // Each stack's item carries the graphic's address as data; it is compared with the list of
  // graphics again when the item is chosen.
  for (AM_Graphic* g = v.drawing().getGraphics(); g; g = g->nextGraphic())
    if (std::strcmp(g->getTypeName(), "stack") == 0)
      v.menus().addMenuItem(0, AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 0), g->getName(),
                            0, AM_ViewMenuItem::checkedIf(g == stack), AM_ViewMenuItem::dataOf(g));
  v.menus().showMenu();
}

// Takes over the layer: it is deleted when there is no edited stack or the stack refuses it, so
// callers must not touch it afterwards. An accepted layer becomes the sole selection, ready for
// the next drag.
void AM_ViewGraphicControl::insertLayer(AM_View_StackElement* layer) {
  AM_View_StackGraphic* stack = editedStack();
  if (!stack || !stack->insertElement(layer)) {
    delete layer;
    return;
  }
  if (mClient) mClient->invalidate();
  layer->setController(this);
  stack->root()->deselectAll();
  layer->setSelected(true);
  // A new folder needs its contexts before the stack is drawn.
  stack->prepare({0.0f, 0.0f, mBounds.width, mBounds.height});
}

void AM_ViewGraphicControl::addEffect(const std::string& name) {
  AM_Graphic* effect = nullptr;
  if (name == "blur")
    effect = new AM_View_StackBlur(graphicsRegistry(), viewParts()->graphics().currentThemeId());
  else if (name == "hsv")
    effect = new AM_View_StackHSV(graphicsRegistry(), viewParts()->graphics().currentThemeId());
  if (!effect) return;
  // The effect joins the view's graphics first; then a layer as large as the control is made to
  // show it.
  viewParts()->graphics().addGraphic(effect);
  auto* layer = new AM_View_StackImage();
  layer->setGraphic(effect, nullptr);
  layer->setBounds({0.0f, 0.0f, mBounds.width, mBounds.height});
  insertLayer(layer);
}

// Serves two menus, told apart by ownerTag: the design menu, where kChooseData picks a node view,
// and this control's own menu with tag 0, where the same kind picks a stack. What neither handles
// goes to the base class.
bool AM_ViewGraphicControl::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                   std::int32_t chosen,
                                                   const AM_ViewMenuItem* item) {
  if (item && chosen != 0 && mViewMan && ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
      AM_MenuCommand::isKind(item->value, AM_MenuCommand::kChooseData)) {
    if (AM_ViewControl* chosenView = AM_ControlChoice::chosen(viewParts(), *item, "NodeView")) {
      // The cast is unchecked and rests on the "NodeView" type name passed to the choice above.
      setClientNodeView(static_cast<AM_View_NodeView*>(chosenView));
      AM_STD::debugPrintf("Yay! clientNodeView = (AM_View_NodeView*) inAM_MenuItem->data;");
      return true;
    }
  }
  if (ownerTag != 0 || !item || chosen == 0 || !mViewMan)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const AM_MenuCommand command = AM_MenuCommand::decode(item->value);
  AM_STD::debugPrintf("command %d %d", int(command.kind), int(command.argument));
  AM_Graphic* first = viewParts()->drawing().getGraphics();
  auto* data = item->dataPointer<AM_Graphic>();
  // A graphic of the menu may have gone with a skin switch while the menu was open.
  const bool listed = data && first && first->listsGraphic(data);
  const AM_Rect local{0.0f, 0.0f, mBounds.width, mBounds.height};
  switch (command.kind) {
    case AM_MenuCommand::kSetGraphic:
      if (!listed) break;
      AM_STD::debugPrintf("setting EditGraphic: %s", data->getName());
      // Without a stack the graphic fills the EditImage slot; with one it becomes a new layer of
      // the control's size.
      if (!editedStack()) {
        setGraphic(data, kEditImageSlot);
      } else {
        auto* layer = new AM_View_StackImage();
        layer->setGraphic(data, &local);
        insertLayer(layer);
      }
      break;
    case AM_MenuCommand::kChooseData:
      // A graphic that is not a stack casts to null, which ends the editing of the present one.
      if (listed) setEditedStack(dynamic_cast<AM_View_StackGraphic*>(data));
      break;
    case AM_MenuCommand::kChooseIndex:
      if (command.argument >= 0 && command.argument < kFilterEffectCount)
        addEffect(filterEffectNames[command.argument]);
      break;
    case AM_MenuCommand::kOwn:
      if (command.argument == kNewStack) {
        AM_STD::debugPrintf("creating new StackGraphic");
        auto* stack =
            new AM_View_StackGraphic(graphicsRegistry(), viewParts()->graphics().currentThemeId());
        stack->ensureRoot();
        // The stack must be listed before it is set: showStackInClient goes through editedStack(),
        // which would otherwise answer null and give the client no tree.
        viewParts()->graphics().addGraphic(stack);
        setEditedStack(stack);
      } else if (command.argument == kNewFolder) {
        AM_STD::debugPrintf("creating new Folder");
        if (editedStack()) {
          auto* folder = new AM_View_StackFolder();
          folder->setBounds(local);
          insertLayer(folder);
        }
      } else {
        return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
      }
      break;
    default:
      return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  }
  // Also reached when the chosen graphic was no longer listed: the command then changes nothing
  // but still counts as handled.
  invalidate();
  return true;
}

bool AM_ViewGraphicControl::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  AM_ControlChoice::addAttachMenu(*viewParts(), "Attach NodeView",
                                  AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 0),
                                  "NodeView", mClient);
  // With open false the menu is filled but not shown.
  return open ? viewParts()->menus().showMenu() : true;
}

bool AM_ViewGraphicControl::offscreenSize(std::int32_t& w, std::int32_t& h) const {
  const float scale = mViewMan ? viewParts()->drawing().getScale() : 1.0f;
  const float fw = mBounds.width * scale, fh = mBounds.height * scale;
  // Written as a negated conjunction so that a NaN side fails too. The limits are tested on the
  // floats because converting one outside the integer's range is undefined. Fractions are cut off:
  // 101 at scale 1.5 gives 151 pixels.
  if (!(fw >= 1.0f && fh >= 1.0f && fw <= float(AM_Context::kMaxSide) &&
        fh <= float(AM_Context::kMaxSide)))
    return false;
  w = std::int32_t(fw);
  h = std::int32_t(fh);
  return AM_Context::acceptsSize(w, h);
}

void AM_ViewGraphicControl::boundsChanged() {
  std::int32_t w = 0, h = 0;
  // An unusable size leaves the old offscreen context as it is; draw makes the same test and then
  // skips the picture.
  if (mViewMan && offscreenSize(w, h)) {
    if (mOffscreen)
      mOffscreen->resize(w, h);
    else
      mOffscreen = viewParts()->graphics().createOffscreenContext(w, h);
  }
  if (AM_View_StackGraphic* stack = editedStack())
    stack->prepare({0.0f, 0.0f, mBounds.width, mBounds.height});
  invalidate();
}

void AM_ViewGraphicControl::drawStrip(AM_Context* context, const AM_Rect& strip,
                                      const AM_View_Property* cells, std::int32_t count) {
  // Also keeps the division below from a zero count.
  if (count <= 0) return;
  const float cw = strip.width / float(count);
  context->setPaintRGBA32(kStripBackRGBA);
  context->fillRect(strip);
  context->setFontSize(kStripFontSize);
  for (std::int32_t i = 0; i < count; ++i) {
    const AM_Rect cell{strip.x + cw * float(i), strip.y, cw, strip.height};
    context->setPaintRGBA32(kStripGridRGBA);
    context->strokeRect(cell, 1.0f);
    context->setPaintRGBA32(kStripTextRGBA);
    context->drawText(cells[i].name, {cell.x, cell.y, cell.width, 20.0f}, AM_Context::kAlignCentre,
                      true);
    context->drawText(cellValueText(cells[i]).c_str(), {cell.x, cell.y + 20.0f, cell.width, 20.0f},
                      AM_Context::kAlignCentre, true);
  }
}

void AM_ViewGraphicControl::drawTopStrip(AM_Context* context) {
  // The cells point at mSelection, so it has to be measured before they are drawn.
  buildTopStrip();
  drawStrip(context, topStripRect(), mTop.data(), kTopCells);
}

void AM_ViewGraphicControl::drawBottomStrip(AM_Context* context) {
  // Asking for the count refreshes mBottom, so this must precede the use of its data.
  const std::int32_t count = bottomCellCount();
  drawStrip(context, bottomStripRect(), mBottom.data(), count);
}

void AM_ViewGraphicControl::draw(AM_Context* context) {
  const auto start = std::chrono::steady_clock::now();
  std::int32_t w = 0, h = 0;
  const float scale = mViewMan ? viewParts()->drawing().getScale() : 1.0f;
  if (context && offscreenSize(w, h)) {
    // A change of the view's scale alters the pixel size while the bounds stay the same, so the
    // size is compared on each draw.
    if (!mOffscreen || mOffscreen->width() != w || mOffscreen->height() != h) boundsChanged();
    if (AM_Context* c = mOffscreen) {
      // Drawing uses the control's own coordinates, and the origin shifts its corner to pixel 0:
      // at x 50 and scale 2 the origin is -100, and 50 * 2 - 100 = 0.
      c->setScale(scale);
      // The origin in pixels, the clip in the picture's own units.
      c->setOrigin(-mBounds.x * scale, -mBounds.y * scale);
      c->setClip({0.0f, 0.0f, mBounds.width, mBounds.height});
      c->clear();
      if (AM_Colour* back = getColour(0)) {
        c->setPaintColour(back);
        c->fillRect(mBounds);
      }
      if (AM_Graphic* background = getGraphic(0)) background->paint(c, mBounds, 0.0f);
      if (AM_View_StackGraphic* stack = editedStack())
        stack->paint(c, mBounds, mPreviewPosition * 0.01f);
      // The destination is in pixels, hence the scaled bounds; the blend is whatever mode the
      // target context has at that moment.
      c->compositeInto(
          context,
          {mBounds.x * scale, mBounds.y * scale, mBounds.width * scale, mBounds.height * scale},
          context->getCompositeMode());
    }
  }
  // The strips go straight into the view's context after the composite, so they lie over the
  // picture and appear even when no offscreen picture could be made.
  if (context) {
    drawTopStrip(context);
    drawBottomStrip(context);
  }
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  AM_STD::debugPrintf("GraphicControl::draw took %d Microseconds\n", int(took.count()));
}

void AM_ViewGraphicControl::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  // Mode 0 and the -1 of an unreadable name leave no line, and the range test keeps the name
  // lookup within its table.
  if (!out || mBlendMode <= 0 || mBlendMode >= kBlendModeCount) return;
  appendPropertyLine(*out, getName(), "blendMode", 0, "%s", blendModeNames[mBlendMode]);
}

void AM_ViewGraphicControl::outputProperties(std::string* out) {
  AM_ViewControl::outputProperties(out);
  if (!out || !mClient) return;
  // The client is written by name; setProperty finds it again through findInEditor.
  appendPropertyLine(*out, getName(), "clientNodeView", 1, "%s", mClient->getName());
}

void AM_ViewGraphicControl::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && std::strcmp(name, "blendMode") == 0) {
    mBlendMode = readBlendMode(value);
    return;
  }
  if (name && std::strcmp(name, "clientNodeView") == 0) {
    const char* text = value ? value : "";
    AM_ViewControl* named = findInEditor(text);
    // A control of that name but another type also casts to null. It is logged as missing, and the
    // client is then cleared rather than left at the earlier one.
    auto* view = dynamic_cast<AM_View_NodeView*>(named);
    if (!view)
      AM_STD::debugPrintf("WOOOPS... %s wants clientNodeView %s, but it doesn't exist...\n",
                          getName(), text);
    setClientNodeView(view);
    return;
  }
  AM_ViewControl::setProperty(name, id, value);
}
