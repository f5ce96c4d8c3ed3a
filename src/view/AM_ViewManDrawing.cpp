// The view manager's drawing pass: the eight dirty regions that invalidations merge into, the
// drawing of those regions once per timer step (tree, then overlays, around a modal rectangle,
// snapped to device pixels), the overlay list, the interface scale, the graphics gamma, announced
// page names and the value-info records.
//
// Controls never paint on their own: they invalidate rectangles (editor units), which are merged
// into at most eight slots; the timer step's drawDirty draws each slot through the root's tree
// into the window's drawing context and presents it. A rectangle close to a slot (the merged box
// wastes less than 500 square units) joins it; far ones keep slots of their own while slots last.
#include <cmath>
#include <cstring>
#include <limits>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_PreferencesView.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"

namespace {

constexpr std::int32_t kDirtySlots = 8;
constexpr std::int32_t kOverlayCapacity = 128;
constexpr float kMergeSlack = 500.0f;
constexpr const char* kGammaNames[5] = {"brighter", "bright", "neutral", "dark", "darker"};

float area(const AM_Rect& r) { return r.width * r.height; }
bool isFree(const AM_Rect& r) { return !(area(r) >= 1.0f); }

AM_Rect boundingBox(const AM_Rect& a, const AM_Rect& b) {
  AM_Rect u = a;
  uniteRect(u, b);
  return u;
}

// Whether the rectangles meet, touching edges included.
bool meetsOrTouches(const AM_Rect& a, const AM_Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
         b.y <= a.y + a.height;
}

// The rectangle in editor units whose device pixels, as a context maps them (the left and top
// edges truncated, the right and bottom ones rounded up after multiplying by the scale), are
// exactly left .. right and top .. bottom: the units are nudged by the last bit of a float where
// dividing and multiplying again would land a hair beside the pixel edge.
AM_Rect snappedUnits(double left, double top, double right, double bottom, double s) {
  auto start = [s](double edge) {
    float units = float(edge / s);
    for (int i = 0; i < 4 && std::trunc(double(units) * s) < edge; ++i)
      units = std::nextafter(units, std::numeric_limits<float>::infinity());
    for (int i = 0; i < 4 && std::trunc(double(units) * s) > edge; ++i)
      units = std::nextafter(units, -std::numeric_limits<float>::infinity());
    return units;
  };
  auto length = [s](float from, double edge) {
    float units = float(edge / s) - from;
    for (int i = 0; i < 4 && std::ceil((double(from) + units) * s) > edge; ++i)
      units = std::nextafter(units, -std::numeric_limits<float>::infinity());
    for (int i = 0; i < 4 && std::ceil((double(from) + units) * s) < edge; ++i)
      units = std::nextafter(units, std::numeric_limits<float>::infinity());
    return units;
  };
  const float x = start(left), y = start(top);
  return AM_Rect{x, y, length(x, right), length(y, bottom)};
}

}  // namespace

// --- dirty regions ----------------------------------------------------------------------------

void AM_ViewMan::invalidateRect(const AM_Rect* rect) {
  if (!mDirtyRects) return;
  AM_Rect r;
  if (rect)
    r = *rect;
  else if (mRoot)
    r = mRoot->bounds();
  else
    return;
  // Inside the root.
  if (mRoot) {
    const AM_Rect& root = mRoot->bounds();
    if (r.x < root.x) {
      r.width -= root.x - r.x;
      r.x = root.x;
    }
    if (r.y < root.y) {
      r.height -= root.y - r.y;
      r.y = root.y;
    }
    const float right = root.x + root.width, bottom = root.y + root.height;
    if (r.x + r.width > right) r.width -= r.x + r.width - right;
    if (r.y + r.height > bottom) r.height -= r.y + r.height - bottom;
  }
  if (!(r.width >= 1.0f) || !(r.height >= 1.0f)) return;
  if (mDrawClip.width > 0.0f) {
    intersectRect(r, mDrawClip);
    if (!(r.width >= 1.0f) || !(r.height >= 1.0f)) return;
  }
  if (!mDirty) {
    mDirtyRects[0] = r;
    mDirty = true;
    return;
  }
  mergeDirtyRect(r);
}

void AM_ViewMan::mergeDirtyRect(AM_Rect r) {
  // Each pass that starts again has freed a slot, so this ends after at most nine passes.
  for (std::int32_t pass = 0; pass <= kDirtySlots; ++pass) {
    const float a = area(r);
    std::int32_t freeSlot = -1, best = -1;
    float bestGrowth = 0.0f;
    bool again = false;
    for (std::int32_t s = 0; s < kDirtySlots && !again; ++s) {
      AM_Rect& slot = mDirtyRects[s];
      if (isFree(slot)) {
        if (freeSlot < 0) freeSlot = s;
        continue;
      }
      const float slotArea = area(slot);
      const AM_Rect u = boundingBox(slot, r);
      const float unionArea = area(u);
      if (unionArea == slotArea) return;  // inside the slot
      if (unionArea == a || unionArea < slotArea + a + kMergeSlack) {
        // The rectangle covers the slot, or the two lie close together: one region.
        r = unionArea == a ? r : u;
        slot = AM_Rect{};
        again = true;
        continue;
      }
      const float growth = unionArea - slotArea;
      if (best < 0 || growth < bestGrowth) {
        best = s;
        bestGrowth = growth;
      }
    }
    if (again) continue;
    if (best >= 0 && a >= bestGrowth) {
      r = boundingBox(mDirtyRects[best], r);
      mDirtyRects[best] = AM_Rect{};
      continue;
    }
    if (freeSlot >= 0) {
      mDirtyRects[freeSlot] = r;
    } else if (best >= 0) {
      mDirtyRects[best] = boundingBox(mDirtyRects[best], r);
    }
    return;
  }
}

AM_Rect AM_ViewMan::dirtyRect(std::int32_t slot) const {
  return mDirtyRects && slot >= 0 && slot < kDirtySlots ? mDirtyRects[slot] : AM_Rect{};
}

std::int32_t AM_ViewMan::usedDirtySlots() const {
  std::int32_t n = 0;
  for (std::int32_t s = 0; mDirtyRects && s < kDirtySlots; ++s)
    if (!isFree(mDirtyRects[s])) ++n;
  return n;
}

bool AM_ViewMan::takeInvalidRegion(AM_Rect& out) {
  bool any = false;
  for (std::int32_t s = 0; mDirtyRects && s < kDirtySlots; ++s) {
    if (isFree(mDirtyRects[s])) continue;
    if (any)
      uniteRect(out, mDirtyRects[s]);
    else
      out = mDirtyRects[s];
    any = true;
    mDirtyRects[s] = AM_Rect{};
  }
  return any;
}

void AM_ViewMan::setDrawClip(const AM_Rect* clip) { mDrawClip = clip ? *clip : AM_Rect{}; }

void AM_ViewMan::setModalRect(const AM_Rect* rect) { mModalRect = rect ? *rect : AM_Rect{}; }

// --- drawing ----------------------------------------------------------------------------------

double AM_ViewMan::elapsedMilliseconds() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStartTime)
      .count();
}

bool AM_ViewMan::drawDirty(const AM_Rect* rect) {
  AM_Context* context = getDrawContext();
  if (!context || !mRoot || !mDirtyRects) return false;
  if (mFirstDraw) AM_STD::debugPrintf("time since ViewMan started %f", elapsedMilliseconds());
  const char* antialiasing = peekPreference("AllViews", "Text Antialiasing");
  context->setOutlineText(!antialiasing || std::strcmp(antialiasing, "YES") == 0);
  context->beginDraw();
  if (rect) {
    drawRegion(context, *rect);
  } else {
    std::int32_t slot = mNextDirtySlot;
    for (std::int32_t k = 0; k < kDirtySlots; ++k, slot = (slot + 1) % kDirtySlots) {
      const AM_Rect region = mDirtyRects[slot];
      mDirtyRects[slot] = AM_Rect{};
      if (!(area(region) > 1.0f)) continue;
      drawRegion(context, region);
    }
    mNextDirtySlot = slot;
  }
  if (mFirstDraw) {
    AM_STD::debugPrintf("first draw time since ViewMan started %f", elapsedMilliseconds());
    mFirstDraw = false;
  }
  return true;
}

bool AM_ViewMan::redrawAll() {
  if (!mRoot) return false;
  const AM_Rect all = mRoot->bounds();
  return drawDirty(&all);
}

void AM_ViewMan::drawRegion(AM_Context* context, const AM_Rect& r) {
  const AM_Rect& m = mModalRect;
  if (m.width > 0.0f && rectsMeet(m, r)) {
    // The parts of the region around the modal rectangle: above, below, then left and right of
    // it in the band between.
    const float top = r.y, bottom = r.y + r.height;
    const float bandTop = std::max(top, m.y), bandBottom = std::min(bottom, m.y + m.height);
    if (m.y > top) {
      const float nh = bandTop - top;
      if (nh > r.height) AM_STD::debugPrintf("nh > partial.h");
      drawPart(context, AM_Rect{r.x, top, r.width, nh}, false);
    }
    if (m.y + m.height < bottom) {
      const float nh = bottom - bandBottom;
      if (nh > r.height) AM_STD::debugPrintf("nh > partial.h 2");
      drawPart(context, AM_Rect{r.x, bandBottom, r.width, nh}, false);
    }
    if (m.x > r.x) {
      const float nw = std::min(m.x, r.x + r.width) - r.x;
      if (nw > r.width) AM_STD::debugPrintf("nw > partial.w");
      drawPart(context, AM_Rect{r.x, bandTop, nw, bandBottom - bandTop}, false);
    }
    if (m.x + m.width < r.x + r.width) {
      const float left = std::max(m.x + m.width, r.x);
      const float nw = r.x + r.width - left;
      if (nw > r.width) AM_STD::debugPrintf("nw > partial.h 2");
      drawPart(context, AM_Rect{left, bandTop, nw, bandBottom - bandTop}, false);
    }
    return;
  }
  // Whole device pixels, with a pixel of margin for anti-aliased edges, within the root.
  const double s = mScale;
  const AM_Rect& root = mRoot->bounds();
  const double left = std::max(0.0, std::floor(r.x * s) - 1.0);
  const double topEdge = std::max(0.0, std::floor(r.y * s) - 1.0);
  const double right =
      std::min(std::ceil((double(r.x) + r.width) * s) + 1.0, std::ceil((root.x + root.width) * s));
  const double bottomEdge = std::min(std::ceil((double(r.y) + r.height) * s) + 1.0,
                                     std::ceil((root.y + root.height) * s));
  if (!(right > left) || !(bottomEdge > topEdge)) return;
  drawPart(context, snappedUnits(left, topEdge, right, bottomEdge, s), true);
}

void AM_ViewMan::drawPart(AM_Context* context, const AM_Rect& part, bool askOverlays) {
  if (!(part.width > 0.0f) || !(part.height > 0.0f)) return;
  context->pushClip();
  context->setClip(part);
  const bool overlaysShown = mOverlaySuspendCount <= 0 && mOverlays;
  auto touches = [&](AM_ViewControl* overlay) {
    return meetsOrTouches(overlay->bounds(), part) ||
           (overlay->getFlags() & AM_ViewControl::kFlagEditable);
  };
  bool covered = false;
  if (askOverlays && overlaysShown)
    for (std::int32_t i = 0; i < kOverlayCapacity && mOverlays[i] && !covered; ++i)
      covered = touches(mOverlays[i]) && mOverlays[i]->coversRect(part);
  if (!covered) mRoot->drawInRect(context, part, true, true, true);
  if (overlaysShown)
    for (std::int32_t i = 0; i < kOverlayCapacity && mOverlays[i]; ++i)
      if (touches(mOverlays[i])) mOverlays[i]->drawAsOverlay(context, part);
  context->presentRect(part, false);
  context->popClip();
}

// --- overlays ---------------------------------------------------------------------------------

void AM_ViewMan::setOverlay(AM_ViewControl* control, bool on, std::int32_t argument) {
  if (!control) return;
  if (!mOverlays) {
    mOverlays = std::make_unique<AM_ViewControl*[]>(kOverlayCapacity);
    mOverlayAux = std::make_unique<void*[]>(kOverlayCapacity);
  }
  removeOverlay(control);
  if (!on) {
    control->wireEvent(mOverlays.get(), mOverlayAux.get(), false, argument);
    return;
  }
  const std::int32_t priority = control->getPriority();
  std::int32_t at = -1;
  for (std::int32_t i = 0; i < kOverlayCapacity; ++i)
    if (!mOverlays[i] || mOverlays[i]->getPriority() > priority) {
      at = i;
      break;
    }
  if (at < 0) {
    AM_STD::debugPrintf("overlay list full (%d): %s is not drawn over the editor", kOverlayCapacity,
                        control->getName());
    return;
  }
  if (AM_ViewControl* last = mOverlays[kOverlayCapacity - 1])
    AM_STD::debugPrintf("overlay list full (%d): %s is no longer drawn over the editor",
                        kOverlayCapacity, last->getName());
  for (std::int32_t i = kOverlayCapacity - 1; i > at; --i) mOverlays[i] = mOverlays[i - 1];
  mOverlays[at] = control;
  control->wireEvent(mOverlays.get(), mOverlayAux.get(), true, argument);
}

bool AM_ViewMan::removeOverlay(AM_ViewControl* control) {
  const std::int32_t at = getOverlayIndex(control);
  if (at < 0) return false;
  for (std::int32_t i = at; i < kOverlayCapacity - 1; ++i) mOverlays[i] = mOverlays[i + 1];
  mOverlays[kOverlayCapacity - 1] = nullptr;
  return true;
}

std::int32_t AM_ViewMan::getOverlayIndex(const AM_ViewControl* control) const {
  for (std::int32_t i = 0; control && mOverlays && i < kOverlayCapacity && mOverlays[i]; ++i)
    if (mOverlays[i] == control) return i;
  return -1;
}

std::int32_t AM_ViewMan::overlayCount() const {
  std::int32_t n = 0;
  while (mOverlays && n < kOverlayCapacity && mOverlays[n]) ++n;
  return n;
}

AM_ViewControl* AM_ViewMan::overlayAt(std::int32_t index) const {
  return mOverlays && index >= 0 && index < kOverlayCapacity ? mOverlays[index] : nullptr;
}

void AM_ViewMan::setOverlaysSuspended(bool suspended) {
  const bool before = mOverlaySuspendCount > 0;
  mOverlaySuspendCount += suspended ? 1 : -1;
  if (mOverlaySuspendCount < 0) mOverlaySuspendCount = 0;
  if (before != (mOverlaySuspendCount > 0)) redrawAll();
}

bool AM_ViewMan::overlaysCoverRect(const AM_Rect& rect) {
  if (!mOverlays || mOverlaySuspendCount > 0) return false;
  for (std::int32_t i = 0; i < kOverlayCapacity && mOverlays[i]; ++i) {
    AM_ViewControl* overlay = mOverlays[i];
    const bool meets = meetsOrTouches(overlay->bounds(), rect) ||
                       (overlay->getFlags() & AM_ViewControl::kFlagEditable);
    if (meets && overlay->coversRect(rect)) return true;
  }
  return false;
}

// --- scale, gamma, pages and value info -------------------------------------------------------

void AM_ViewMan::setScale(float scale) {
  if (!(scale > 0.0f) || !std::isfinite(scale)) return;
  mScale = scale;
  mInverseScale = 1.0f / scale;
  const AM_Rect root = mRoot ? mRoot->bounds() : AM_Rect{};
  const float width = std::floor(scale * root.width), height = std::floor(scale * root.height);
  if (AM_Context* context = getDrawContext()) context->setScale(scale, width, height);
  if (mViewInterface) mViewInterface->resizeEditor(width, height);
  send(0, AM_ViewMessage::kBoundsChanged, 0, nullptr);
  redrawAll();
}

bool AM_ViewMan::fitsWorkArea(float scale) const {
  AM_Rect area{};
  if (!getWorkArea(area)) return true;
  const AM_Rect root = mRoot ? mRoot->bounds() : AM_Rect{};
  // Whole pixels as the menus write them: a size equal to the area fits.
  return std::floor(root.width * scale) <= area.width &&
         std::floor(root.height * scale) <= area.height;
}

void AM_ViewMan::setGraphicsGamma(std::int32_t index) {
  if (index < 0 || index > 4) {
    AM_STD::debugPrintf("inGamma %d", index);
    index = 2;
  }
  const char* stored = getPreference("AllViews", "Graphics Gamma", 0);
  if (stored && std::strcmp(stored, kGammaNames[index]) == 0) {
    AM_STD::debugPrintf("inGamma == graphicsGamma - %d", index);
    mGraphicsGamma = index;
    return;
  }
  setPreference("AllViews", "Graphics Gamma", kGammaNames[index], 0, 1, true);
  mGraphicsGamma = index;
  AM_STD::debugPrintf("graphics Gamma %s", kGammaNames[index]);
  if (AM_Graphic* graphics = getGraphics()) {
    AM_STD::debugPrintf("RELOAD INITIATED");
    graphics->reload(true);
  }
}

std::int32_t AM_ViewMan::getGraphicsGamma() const {
  const char* text = const_cast<AM_ViewMan*>(this)->peekPreference("AllViews", "Graphics Gamma");
  if (!text) {
    AM_STD::debugPrintf("ALERT! int\tAM_ViewMan::getGraphicsGamma() value undefined");
    return 2;
  }
  for (std::int32_t i = 0; i < 5; ++i)
    if (std::strcmp(text, kGammaNames[i]) == 0) return i;
  if (text[0] >= '0' && text[0] <= '4' && text[1] == 0) return text[0] - '0';
  AM_STD::debugPrintf("ALERT! int\tAM_ViewMan::getGraphicsGamma() undefined value");
  return 2;
}

void AM_ViewMan::cacheGraphicsGamma() {
  const char* text = peekPreference("AllViews", "Graphics Gamma");
  if (!text) return;
  for (std::int32_t i = 0; i < 5; ++i)
    if (std::strcmp(text, kGammaNames[i]) == 0) mGraphicsGamma = i;
  if (text[0] >= '0' && text[0] <= '4' && text[1] == 0) mGraphicsGamma = text[0] - '0';
}

void AM_ViewMan::announceName(const char* name) {
  if (!name || !mRoot) return;
  if (std::strncmp(name, mAnnouncedName, sizeof mAnnouncedName - 1) != 0 && mAnnouncedName[0]) {
    char previous[sizeof mAnnouncedName];
    std::memcpy(previous, mAnnouncedName, sizeof previous);
    mRoot->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPageSelection, 0, previous);
  }
  AM_STD::copyTextToField(mAnnouncedName, sizeof mAnnouncedName, name);
  char current[sizeof mAnnouncedName];
  std::memcpy(current, mAnnouncedName, sizeof current);
  mRoot->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPageSelection, 1, current);
}

void AM_ViewMan::setStateRecordFlag(std::int32_t n, std::uint8_t flag) {
  AM_InfoRecord& record = infoRecord(n);
  record.flag = flag;
  if (n >= 0 && n < AM_IGraphicsRegistry::kInfoRecords) ++mStatePosts[n];
  // The head of the chain hears of it (and passes it along the chain when it wants to).
  if (AM_ViewControl* head = stateListeners())
    head->receive(this, AM_ViewMessage::kStateRecordChanged, n, &record);
}
