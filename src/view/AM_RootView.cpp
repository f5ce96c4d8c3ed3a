/*
 * Paints the editor's design-mode backdrop and grid, snaps points to that grid, and keeps the
 * integers that the design tools edit. The grid's shown state and its spacing are shared: a
 * message or a menu choice changes them, and drawing and snapping read them at each call, so a
 * change needs only a redraw. The tool fields are bound when the view-initialized message arrives,
 * because they are looked up by name in the control tree. Both drawing passes need the editable
 * flag, while snapping asks only for a shown grid with a positive spacing.
 */
#include "AM_RootView.h"

#include <cmath>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_IEditField.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kContinuous[] = {k_float};
const std::uint32_t kInteger[] = {k_int};
const ParameterPortDescription kRootListenerPorts[] = {
    {0, "Gamma", 1, kContinuous},      {1, "FontGamma", 1, kContinuous},
    {2, "FontWeight", 1, kContinuous}, {3, "FontRenderer", 1, kContinuous},
    {4, "FontFace", 1, kContinuous},   {5, "GridSize", 1, kInteger}};

// Per axis: the remainder past the last grid line, and whether it is close enough to snap.
bool snapAxis(float coordinate, float spacing, float& offset) {
  // Grid lines are the multiples of the spacing. With spacing 20, coordinate 66 holds 3 whole
  // steps and leaves 6, so the offset is -6; 58 leaves 18 and does not snap, as only the line
  // already passed counts.
  const float remainder = coordinate - float(truncToInt(coordinate / spacing)) * spacing;
  // The negated test also turns away a NaN remainder. An axis that does not snap leaves its offset
  // as the caller passed it.
  if (!(std::fabs(remainder) < float(AM_RootView::kSnapDistance))) return false;
  offset = -remainder;
  return true;
}

}  // namespace

// The design menu recognises a chosen mode by the address of its row, not by its text.
const char AM_RootView::kCloningModeNames[kCloningModes][32] = {
    "empty instance", "Param +1",  "Param +2",  "Param +3",  "Param +4",  "Param +5",
    "Param +6",       "Param +7",  "Param +8",  "Param +9",  "Param +10", "Param +11",
    "Param +12",      "Param +13", "Param +14", "Param +15", "Param +16", "next Module"};

// The menu loop stops at the first negative value, so the -1 row must stay last.
const AM_RootView::GridSpacing AM_RootView::kGridSpacings[] = {
    {8, "8px"},   {9, "9px"},   {10, "10px"}, {11, "11px"}, {12, "12px"}, {13, "13px"},
    {14, "14px"}, {15, "15px"}, {16, "16px"}, {17, "17px"}, {18, "18px"}, {19, "19px"},
    {20, "20px"}, {21, "21px"}, {22, "22px"}, {23, "23px"}, {24, "24px"}, {25, "25px"},
    {26, "26px"}, {27, "27px"}, {28, "28px"}, {29, "29px"}, {30, "30px"}, {31, "31px"},
    {32, "32px"}, {-1, ""}};

const AM_ControlTraits AM_RootView::kTraits{.listenerPorts = kRootListenerPorts, .container = true};

AM_RootView::AM_RootView(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  setName("root");
  setFlags(kRootFlags);
}

void AM_RootView::receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) {
  // The data pointer is cast unchecked, so a sender of this message must pass a std::string.
  if (code == AM_ViewMessage::kWriteSetupProperties && !(getFlags() & kFlagEditable)) {
    outputProperties(static_cast<std::string*>(data));
    AM_STD::debugPrintf("RootControl outputs properties anyway :-p");
  } else if (code == AM_ViewMessage::kViewInitialized) {
    bindToolFields();
  } else if (code == AM_ViewMessage::kToggleGrid) {
    mShowGrid = mShowGrid ? 0 : 1;
    if (mViewMan) {
      if (AM_InfoRecord* record = mViewMan->getStateRecord(0)) {
        record->object = this;
        AM_STD::sprintf(record->tag, "%s", mShowGrid ? "Grid ON" : "Grid OFF");
        AM_STD::sprintf(record->text, "pix: %.0f", double(mGridSpacing));
      }
      invalidate();
      mViewMan->setStateRecordFlag(0, 1);
    }
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

void AM_RootView::bindToolFields() {
  static const char kOffOn[2][32] = {"off", "on"};
  struct Binding {
    const char* control;
    const char* caption;
    std::int32_t* field;
    const char (*names)[32];
    std::int32_t minimum, maximum;
  };
  // The fields receive addresses of members, so they must not use them once this view is gone.
  const Binding bindings[] = {
      {"*i*GridMenu", "Grid px", &mGridSpacing, nullptr, 8, 32},
      {"*i*GridSwitch", "show Grid", &mShowGrid, kOffOn, 0, 1},
      {"*i*TF_x", nullptr, &mTransformX, nullptr, -100, 100},
      {"*i*TF_y", nullptr, &mTransformY, nullptr, -100, 100},
      {"*i*TF_w", nullptr, &mTransformWidth, nullptr, 25, 400},
      {"*i*TF_h", nullptr, &mTransformHeight, nullptr, 25, 400},
      {"*i*CloneArray", nullptr, &mCloneCount, nullptr, 2, 16},
  };
  // The cast gives null both for a name that is not found and for a control without the edit-field
  // interface.
  for (const Binding& b : bindings)
    if (auto* field = dynamic_cast<AM_View_IEditField*>(findControlByName(this, b.control)))
      field->editInteger(this, b.caption, b.field, b.names, b.minimum, b.maximum);
}

void AM_RootView::listenerValueChanged(std::int32_t /*listenerPort*/, void* /*value*/) {
  invalidate();
}

bool AM_RootView::mouseDown(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  send(0, AM_ViewMessage::kBackgroundClick, 0, nullptr);
  return false;
}

void AM_RootView::drawOverlay(AM_Context* context) {
  if (!context || !(getFlags() & kFlagEditable)) return;
  // The half-unit inset keeps the outline inside: with x 0 and width 1200 the stroke is centred on
  // 0.5 and 1199.5 and covers 0 to 1 and 1199 to 1200.
  const AM_Rect inner{mBounds.x + 0.5f, mBounds.y + 0.5f, mBounds.width - 1.0f,
                      mBounds.height - 1.0f};
  // The opaque fill must come first, or it would cover the outline.
  context->setPaintRGBA32(0xE0E0E0FF);
  context->fillRect(inner);
  context->setPaintRGBA32(0x0000FF60);
  context->strokeRect(inner, 1.0f);
}

void AM_RootView::drawTopOverlay(AM_Context* context) {
  // setGridSpacing takes any integer, so zero has to be stopped here, before the divisions below.
  if (!context || !(getFlags() & kFlagEditable) || !mShowGrid || mGridSpacing <= 0) return;
  const float g = float(mGridSpacing);
  const float left = mBounds.x + 0.5f, top = mBounds.y + 0.5f;
  const std::int32_t columns = truncToInt(mBounds.width / g);
  const std::int32_t rows = truncToInt(mBounds.height / g);
  for (std::int32_t i = 1; i < columns; ++i) {
    context->setPaintRGBA32(i % 4 == 0 ? 0xA080FF80 : 0xA080FF30);
    const float x = left + float(i) * g;
    context->drawLine(AM_Point{x, top}, AM_Point{x, top + mBounds.height}, 1.0f);
  }
  for (std::int32_t i = 1; i < rows; ++i) {
    context->setPaintRGBA32(i % 4 == 0 ? 0xA080FF80 : 0xA080FF30);
    const float y = top + float(i) * g;
    context->drawLine(AM_Point{left, y}, AM_Point{left + mBounds.width, y}, 1.0f);
  }
}

bool AM_RootView::snapToGrid(const AM_Point& point, AM_Point& offset) {
  if (!mShowGrid || mGridSpacing <= 0) return false;
  // Both axes are computed before the results are joined, since a short-circuit would skip y
  // whenever x snaps.
  const bool x = snapAxis(point.x, float(mGridSpacing), offset.x);
  const bool y = snapAxis(point.y, float(mGridSpacing), offset.y);
  return x || y;
}
