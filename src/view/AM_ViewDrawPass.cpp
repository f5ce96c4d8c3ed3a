// The editor's drawing pass: see AM_ViewDrawPass.h.
#include "AM_ViewDrawPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_FrameBatch.h"
#include "AM_ViewControl.h"

namespace {

constexpr std::int32_t kDirtySlots = AM_ViewDrawPass::kDirtySlots;
constexpr std::int32_t kOverlayCapacity = AM_ViewDrawPass::kOverlayCapacity;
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

AM_ViewDrawPass::AM_ViewDrawPass() : mSlots(std::make_unique<AM_Rect[]>(kDirtySlots)) {}

void AM_ViewDrawPass::clearOverlays() {
  mOverlays.reset();
  mOverlayAux.reset();
}

// --- dirty regions ----------------------------------------------------------------------------

void AM_ViewDrawPass::invalidate(AM_Rect r, const AM_Rect* rootBounds) {
  if (!mSlots) return;
  // Inside the root.
  if (rootBounds) {
    const AM_Rect& root = *rootBounds;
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
    mSlots[0] = r;
    mDirty = true;
    return;
  }
  mergeDirtyRect(r);
}

void AM_ViewDrawPass::mergeDirtyRect(AM_Rect r) {
  // Each pass that starts again has freed a slot, so this ends after at most nine passes.
  for (std::int32_t pass = 0; pass <= kDirtySlots; ++pass) {
    const float a = area(r);
    std::int32_t freeSlot = -1, best = -1;
    float bestGrowth = 0.0f;
    bool again = false;
    for (std::int32_t s = 0; s < kDirtySlots && !again; ++s) {
      AM_Rect& slot = mSlots[s];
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
      r = boundingBox(mSlots[best], r);
      mSlots[best] = AM_Rect{};
      continue;
    }
    if (freeSlot >= 0) {
      mSlots[freeSlot] = r;
    } else if (best >= 0) {
      mSlots[best] = boundingBox(mSlots[best], r);
    }
    return;
  }
}

AM_Rect AM_ViewDrawPass::slot(std::int32_t index) const {
  return mSlots && index >= 0 && index < kDirtySlots ? mSlots[index] : AM_Rect{};
}

std::int32_t AM_ViewDrawPass::usedSlots() const {
  std::int32_t n = 0;
  for (std::int32_t s = 0; mSlots && s < kDirtySlots; ++s)
    if (!isFree(mSlots[s])) ++n;
  return n;
}

bool AM_ViewDrawPass::takeInvalidRegion(AM_Rect& out) {
  bool any = false;
  for (std::int32_t s = 0; mSlots && s < kDirtySlots; ++s) {
    if (isFree(mSlots[s])) continue;
    if (any)
      uniteRect(out, mSlots[s]);
    else
      out = mSlots[s];
    any = true;
    mSlots[s] = AM_Rect{};
  }
  return any;
}

bool AM_ViewDrawPass::insideModalRect(const AM_Point& point) const {
  // A cleared rectangle (all zero) holds no point.
  const AM_Rect& m = mModalRect;
  if (m.width <= 0.0f && m.height <= 0.0f) return false;
  return point.x >= m.x && point.x <= m.x + m.width && point.y >= m.y && point.y <= m.y + m.height;
}

// --- drawing ----------------------------------------------------------------------------------

void AM_ViewDrawPass::presentParts(AM_Context& context, AM_FrameBatch* frames,
                                   const AM_Rect* also) {
  if (frames) frames->settleAll();
  for (std::int32_t i = 0; i < mPresentCount; ++i) context.presentRect(mPresents[i], false);
  mPresentCount = 0;
  if (also) context.presentRect(*also, false);
}

void AM_ViewDrawPass::drawDirtyRegions(AM_Context& context, AM_ViewControl& root, float scale,
                                       AM_FrameBatch* frames) {
  if (!mSlots) return;
  std::int32_t index = mNextSlot;
  for (std::int32_t k = 0; k < kDirtySlots; ++k, index = (index + 1) % kDirtySlots) {
    const AM_Rect region = mSlots[index];
    mSlots[index] = AM_Rect{};
    if (!(area(region) > 1.0f)) continue;
    drawRegionParts(context, root, scale, region, frames);
  }
  mNextSlot = index;
  presentParts(context, frames, nullptr);
}

void AM_ViewDrawPass::drawRegion(AM_Context& context, AM_ViewControl& root, float scale,
                                 const AM_Rect& region, AM_FrameBatch* frames) {
  drawRegionParts(context, root, scale, region, frames);
  presentParts(context, frames, nullptr);
}

void AM_ViewDrawPass::drawRegionParts(AM_Context& context, AM_ViewControl& root, float scale,
                                      const AM_Rect& r, AM_FrameBatch* frames) {
  const AM_Rect& m = mModalRect;
  if (m.width > 0.0f && rectsMeet(m, r)) {
    // The parts of the region around the modal rectangle: above, below, then left and right of
    // it in the band between.
    const float top = r.y, bottom = r.y + r.height;
    const float bandTop = std::max(top, m.y), bandBottom = std::min(bottom, m.y + m.height);
    if (m.y > top) {
      const float nh = bandTop - top;
      if (nh > r.height) AM_STD::debugPrintf("nh > partial.h");
      drawPart(context, root, AM_Rect{r.x, top, r.width, nh}, false, frames);
    }
    if (m.y + m.height < bottom) {
      const float nh = bottom - bandBottom;
      if (nh > r.height) AM_STD::debugPrintf("nh > partial.h 2");
      drawPart(context, root, AM_Rect{r.x, bandBottom, r.width, nh}, false, frames);
    }
    if (m.x > r.x) {
      const float nw = std::min(m.x, r.x + r.width) - r.x;
      if (nw > r.width) AM_STD::debugPrintf("nw > partial.w");
      drawPart(context, root, AM_Rect{r.x, bandTop, nw, bandBottom - bandTop}, false, frames);
    }
    if (m.x + m.width < r.x + r.width) {
      const float left = std::max(m.x + m.width, r.x);
      const float nw = r.x + r.width - left;
      if (nw > r.width) AM_STD::debugPrintf("nw > partial.h 2");
      drawPart(context, root, AM_Rect{left, bandTop, nw, bandBottom - bandTop}, false, frames);
    }
    return;
  }
  // Whole device pixels, with a pixel of margin for anti-aliased edges, within the root.
  const double s = scale;
  const AM_Rect& rootBounds = root.bounds();
  const double left = std::max(0.0, std::floor(r.x * s) - 1.0);
  const double topEdge = std::max(0.0, std::floor(r.y * s) - 1.0);
  const double right = std::min(std::ceil((double(r.x) + r.width) * s) + 1.0,
                                std::ceil((rootBounds.x + rootBounds.width) * s));
  const double bottomEdge = std::min(std::ceil((double(r.y) + r.height) * s) + 1.0,
                                     std::ceil((rootBounds.y + rootBounds.height) * s));
  if (!(right > left) || !(bottomEdge > topEdge)) return;
  drawPart(context, root, snappedUnits(left, topEdge, right, bottomEdge, s), true, frames);
}

void AM_ViewDrawPass::drawPart(AM_Context& context, AM_ViewControl& root, const AM_Rect& part,
                               bool askOverlays, AM_FrameBatch* frames) {
  if (!(part.width > 0.0f) || !(part.height > 0.0f)) return;
  context.pushClip();
  context.setClip(part);
  const bool overlaysShown = mOverlaySuspendCount <= 0 && mOverlays;
  auto touches = [&](AM_ViewControl* overlay) {
    // An overlay may draw beyond its bounds (a patch cable between two jacks).
    return meetsOrTouches(overlay->getDrawBounds(), part) ||
           (overlay->getFlags() & AM_ViewControl::kFlagEditable);
  };
  bool covered = false;
  if (askOverlays && overlaysShown)
    for (std::int32_t i = 0; i < kOverlayCapacity && mOverlays[i] && !covered; ++i)
      covered = touches(mOverlays[i]) && mOverlays[i]->coversRect(part);
  if (!covered) {
    // Composites an earlier part left to the draw workers are done before this one is cleared,
    // or dropped when the clear sets all their pixels.
    if (frames) frames->supersede(context, part);
    // Controls that leave pixels transparent or translucent would otherwise show what the part
    // held before (an older picture, or their own edges blended twice).
    context.clearClip();
    root.drawInRect(&context, part, true, true, true);
  }
  // The overlays and the window are drawn over and shown with every composite done.
  if (overlaysShown)
    for (std::int32_t i = 0; i < kOverlayCapacity && mOverlays[i]; ++i)
      if (touches(mOverlays[i])) {
        // Overlays are drawn over the part's composites.
        if (frames) frames->settleBefore(&context, part);
        mOverlays[i]->drawAsOverlay(&context, part);
      }
  // With composites under way the part is shown once the pass is drawn (in the same order):
  // the workers go on with them while the editor thread draws the next parts.
  if (frames && (frames->hasDeferred() || mPresentCount > 0) && mPresentCount < kMaxPresents)
    mPresents[mPresentCount++] = part;
  else
    presentParts(context, frames, &part);
  context.popClip();
}

// --- overlays ---------------------------------------------------------------------------------

void AM_ViewDrawPass::setOverlay(AM_ViewControl* control, bool on, std::int32_t argument) {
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

bool AM_ViewDrawPass::removeOverlay(AM_ViewControl* control) {
  const std::int32_t at = overlayIndex(control);
  if (at < 0) return false;
  for (std::int32_t i = at; i < kOverlayCapacity - 1; ++i) mOverlays[i] = mOverlays[i + 1];
  mOverlays[kOverlayCapacity - 1] = nullptr;
  return true;
}

std::int32_t AM_ViewDrawPass::overlayIndex(const AM_ViewControl* control) const {
  for (std::int32_t i = 0; control && mOverlays && i < kOverlayCapacity && mOverlays[i]; ++i)
    if (mOverlays[i] == control) return i;
  return -1;
}

std::int32_t AM_ViewDrawPass::overlayCount() const {
  std::int32_t n = 0;
  while (mOverlays && n < kOverlayCapacity && mOverlays[n]) ++n;
  return n;
}

AM_ViewControl* AM_ViewDrawPass::overlayAt(std::int32_t index) const {
  return mOverlays && index >= 0 && index < kOverlayCapacity ? mOverlays[index] : nullptr;
}

bool AM_ViewDrawPass::suspendOverlays(bool suspended) {
  const bool before = mOverlaySuspendCount > 0;
  mOverlaySuspendCount += suspended ? 1 : -1;
  if (mOverlaySuspendCount < 0) mOverlaySuspendCount = 0;
  return before != (mOverlaySuspendCount > 0);
}

bool AM_ViewDrawPass::overlaysCoverRect(const AM_Rect& rect) const {
  if (!mOverlays || mOverlaySuspendCount > 0) return false;
  for (std::int32_t i = 0; i < kOverlayCapacity && mOverlays[i]; ++i) {
    AM_ViewControl* overlay = mOverlays[i];
    const bool meets = meetsOrTouches(overlay->getDrawBounds(), rect) ||
                       (overlay->getFlags() & AM_ViewControl::kFlagEditable);
    if (meets && overlay->coversRect(rect)) return true;
  }
  return false;
}

// --- graphics gamma ---------------------------------------------------------------------------

const char* AM_ViewDrawPass::gammaName(std::int32_t index) {
  return kGammaNames[index >= 0 && index < kGammaCount ? index : kNeutralGamma];
}

std::optional<std::int32_t> AM_ViewDrawPass::gammaIndexOf(const char* text) {
  if (!text) return std::nullopt;
  for (std::int32_t i = 0; i < kGammaCount; ++i)
    if (std::strcmp(text, kGammaNames[i]) == 0) return i;
  if (text[0] >= '0' && text[0] <= '4' && text[1] == 0) return text[0] - '0';
  return std::nullopt;
}
