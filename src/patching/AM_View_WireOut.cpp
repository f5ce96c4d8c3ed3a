#include "AM_View_WireOut.h"

#include <cstring>
#include <string>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_ModuleDescription.h"
#include "AM_ViewMan.h"
#include "AM_View_Interface.h"

namespace {
const char kWireOutColourNames[3][32] = {"Ring", "Inner", "Wire"};
const char kWireGraphicNames[1][32] = {"WirePlug"};
}  // namespace

const AM_ControlTraits AM_View_WireOut::kTraits{.typeName = "Wire Out",
                                                .colourSlots = kWireOutColourNames,
                                                .graphicSlots = kWireGraphicNames};

void drawJackFace(AM_ViewControl& jack, AM_Context* context, std::int32_t ringSlot,
                  std::int32_t innerSlot) {
  if (!context) return;
  const AM_Rect& r = jack.bounds();
  if (AM_Graphic* plug = jack.getGraphic(0)) plug->paint(context, r, 1.0f);
  if (AM_Colour* ring = jack.getColour(ringSlot)) {
    context->setPaintColour(ring);
    context->fillRect(r);
  }
  if (AM_Colour* inner = jack.getColour(innerSlot)) {
    context->setPaintColour(inner);
    context->strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
  }
}

WireRGBA wireRGBA(const AM_Colour* colour, const WireRGBA& fallback) {
  if (!colour) return fallback;
  return {colour->red(), colour->green(), colour->blue(), colour->alpha()};
}

AM_View_WireOut::AM_View_WireOut(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds), mPaintBounds(bounds) {
  setup(kTraits);
}

AM_View_WireOut::~AM_View_WireOut() {
  if (mViewMan) mViewMan->removeOverlay(this);
}

void AM_View_WireOut::reassignPorts(std::int32_t moduleIndex, bool withSiblings) {
  AM_ViewControl::reassignPorts(moduleIndex, withSiblings);
  AM_ViewControl* prototype = getPrototype();
  AM_View_Interface* provider = mViewMan ? mViewMan->getViewInterface() : nullptr;
  const AM_ModuleDescription* module = provider ? provider->getModuleInfo(moduleIndex) : nullptr;
  if (!prototype || !module) return;
  AM_STD::debugPrintf("reassigning %s", prototype->getName());
  const std::string name = std::string(prototype->getName()).substr(0, 5) + module->idText;
  AM_STD::debugPrintf("to %s", name.c_str());
  setName(name.c_str());
  setCaptionText(module->idText);
}

void AM_View_WireOut::draw(AM_Context* context) { drawJackFace(*this, context, kRing, kInner); }

void AM_View_WireOut::drawAsOverlay(AM_Context* context, const AM_Rect& dirty) {
  if (!context) return;
  AM_Colour* wire = getWireColour();
  const WireRGBA colour = wireRGBA(wire, {0.0f, 0.0f, 0.0f, 1.0f});
  if (!mMoveAll && mDragCount > 0) {
    drawWire(*context, dirty, mDragPath.data(), mDragCount, colour);
    return;
  }
  context->setPaintRGBA(colour.r, colour.g, colour.b, colour.a);
  context->drawLine(mDragStart, mDragEnd, 5.0f);
}

void AM_View_WireOut::boundsChanged() { updatePaintBounds(); }

void AM_View_WireOut::updateDragPath(bool recompute) {
  if (recompute) mDragCount = buildWirePath(mDragStart, mDragEnd, mDragPath.data());
  updatePaintBounds();
  if (mViewMan && mDragCount > 0) mViewMan->invalidateRect(grownBy8(pathBounds(mDragPath.data(), mDragCount)));
}

void AM_View_WireOut::clearDragPath() {
  if (mViewMan && mDragCount > 0) mViewMan->invalidateRect(grownBy8(pathBounds(mDragPath.data(), mDragCount)));
  mDragCount = 0;
  updatePaintBounds();
}

void AM_View_WireOut::updatePaintBounds() {
  mPaintBounds = mDragCount > 0 ? pathBounds(mDragPath.data(), mDragCount) : mBounds;
}
