/*
 * Keeps one graph mode per display class, with its menu and stored preference, and manages the
 * offscreen image in which a display's frames glow on. A display calls prepare before it paints,
 * since masking, smearing, borders and compositing do nothing until the image exists. Its draw
 * then either composites at once or, when beginGlowDraw allows it, keeps the border and composite
 * as a small record. Those records may be trimmed by excludeFromDeferred and are replayed in order
 * by drawDeferred.
 */
#include "AM_View_DataGraphModes.h"

#include <algorithm>
#include <cstring>

#include "AM_Context.h"
#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_ViewControl.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewPreferenceListener.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

// The empty sixth row is an end mark: read stops its scan there.
const char AM_GraphModes::kNames[kModeCount + 1][32] = {"eco", "fast", "glow", "fire", "wind", ""};

unsigned char* liveDataBlock(AM_IViewParts* viewMan, const ParameterInfo* parameter,
                             std::size_t& size) {
  // Zeroed before the first return, so a null result is paired with size 0.
  size = 0;
  AM_View_Interface* provider = viewMan ? viewMan->values() : nullptr;
  if (!parameter || !provider) return nullptr;
  auto* block = static_cast<unsigned char*>(provider->getParameterValuePointer(parameter->ParamID));
  if (block) size = AM_CurveParts::blockSize(parameter);
  return block;
}

// users counts the displays whose holds flag is set; the description lives as long as that count
// is above zero.
struct AM_GraphModes::Shared {
  AM_ViewPreferenceDescription description;
  std::int32_t users = 0;
};

void AM_GraphModes::set(std::int32_t mode) {
  if (mode >= 0 && mode < kModeCount) mMode = mode;
}

const AM_ViewPreferenceDescription* AM_GraphModes::acquire(bool& holds, bool allModes) {
  // The caller's flag makes repeated calls count once, so one release balances them.
  if (!holds) {
    if (!mShared) {
      // allModes matters only here: whoever makes the description fixes its number of choices
      // until the last user releases it.
      mShared = new Shared{{"", "", "", 0, 1, AM_ViewPreferenceDescription::kScopeSection, kNames,
                            allModes ? kModeCount : 3},
                           0};
      std::strncpy(mShared->description.section, mSection, 31);
      std::strcpy(mShared->description.key, kKey);
      std::strcpy(mShared->description.defaultValue, kNames[kGlow]);
    }
    ++mShared->users;
    holds = true;
  }
  return &mShared->description;
}

void AM_GraphModes::release(bool& holds) {
  if (!holds || !mShared) return;
  // Clearing the flag first makes a second release by the same display do nothing. Once the last
  // user is gone, pointers handed out by acquire are dead, and the next acquire builds a new
  // description.
  holds = false;
  if (--mShared->users > 0) return;
  delete mShared;
  mShared = nullptr;
}

void AM_GraphModes::read(AM_IViewParts* viewMan) {
  const char* value = viewMan ? viewMan->preferences().getPreference(mSection, kKey, 0) : nullptr;
  if (!value) return;
  // The bound of 10 is not what ends this loop: index 5 holds the empty name, so no row past the
  // table is read.
  for (std::int32_t i = 0; i < 10 && kNames[i][0]; ++i)
    if (std::strcmp(value, kNames[i]) == 0) {
      mMode = i;
      return;
    }
}

void AM_GraphModes::showMenu(AM_ViewControl* owner, AM_IViewParts* viewMan, const AM_Point& point,
                             bool allModes) const {
  if (!viewMan) return;
  viewMan->menus().beginMenu(owner, point, 0);
  const std::int32_t offered = allModes ? kModeCount : 3;
  // The menu opens at the current mode.
  std::int32_t current = 0;
  // With three modes offered while "fire" or "wind" is current, no entry is checked and current
  // stays 0.
  for (std::int32_t i = 0; i < offered; ++i) {
    const std::int32_t item =
        viewMan->menus().addMenuItem(0, AM_MenuCommand::own(kCommandFirst + i), kNames[i], 0,
                                     AM_ViewMenuItem::checkedIf(i == mMode), 0);
    if (i == mMode) current = item;
  }
  viewMan->menus().showMenu(current);
}

bool AM_GraphModes::perform(AM_IViewParts* viewMan, std::int32_t ownerTag,
                            const AM_ViewMenuItem* item) {
  if (!item || ownerTag != 0) return false;
  const AM_MenuCommand c = AM_MenuCommand::decode(std::uint32_t(item->value));
  if (c.kind != AM_MenuCommand::kOwn) return false;
  // Undoes the menu's numbering: argument 52 gives mode 2, "glow", while 55 gives 5, which is
  // consumed without a change.
  const std::int32_t mode = c.argument - kCommandFirst;
  if (mode < 0 || mode >= kModeCount) return true;
  // Set before storing, so the choice also takes effect without a view manager.
  mMode = mode;
  // Stored with notification: every display of the class follows.
  if (viewMan)
    viewMan->preferences().setPreference(mSection, kKey, kNames[mode], 0, 1, std::int32_t(0));
  return true;
}

// --- the image --------------------------------------------------------------------------------

AM_GlowImage::~AM_GlowImage() {
  delete mImage;
  delete mMask;
}

AM_Context* AM_GlowImage::prepare(AM_IViewParts* viewMan, float width, float height) {
  if (!viewMan) return mImage;
  const float s = viewMan->drawing().getScale();
  // Pixel sizes are cut, not rounded: a width of 101 at scale 1.5 gives 151 pixels. Negative sizes
  // become 0.
  const std::int32_t w = std::int32_t(std::max(width, 0.0f) * s);
  const std::int32_t h = std::int32_t(std::max(height, 0.0f) * s);
  if (!mImage) {
    mImage = viewMan->graphics().createOffscreenContext(w, h);
    // After a failed creation mImage is still null, so the next call tries again.
    if (!mImage) return nullptr;
    mImage->setScale(s);
    mImage->clear();
  } else if (mImage->width() != w || mImage->height() != h || mImage->getScale() != s) {
    // Resizing is followed by a clear, so the afterglow starts afresh. An unchanged size and scale
    // leaves the pixels alone, which is what carries the glow from frame to frame.
    mImage->resize(w, h);
    mImage->setScale(s);
    mImage->clear();
  }
  // Set on each call, in editor units rather than pixels, so a frame doesn't depend on the clip
  // and origin the previous one left.
  mImage->setClip(AM_Rect{0.0f, 0.0f, width, height});
  mImage->setOrigin(0.0f, 0.0f);
  return mImage;
}

void AM_GlowImage::applyMask(AM_IViewParts* viewMan, AM_Graphic* graphic, float width,
                             float height) {
  if (prepareMask(viewMan, graphic, width, height)) applyPreparedMask();
}

bool AM_GlowImage::prepareMask(AM_IViewParts* viewMan, AM_Graphic* graphic, float width,
                               float height) {
  // Reset first, so that a failure below can't leave applyPreparedMask using the answer of an
  // earlier frame.
  mMaskPrepared = false;
  if (!graphic || !mImage || !viewMan) return false;
  const std::int32_t w = mImage->width(), h = mImage->height();
  // The mask is cached by graphic pointer and pixel size; painting the graphic is repeated only
  // when one of them differs.
  if (graphic != mMaskGraphic || !mMask || mMask->width() != w || mMask->height() != h) {
    AM_STD::debugPrintf("setting up alphaMask");
    delete mMask;
    mMask = viewMan->graphics().createOffscreenContext(w, h);
    mMaskGraphic = graphic;
    if (!mMask) return false;
    // With the image's scale, the graphic painted over width x height editor units lines up with
    // the image's pixels.
    mMask->setScale(mImage->getScale());
    mMask->clear();
    graphic->paint(mMask, AM_Rect{0.0f, 0.0f, width, height}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
  }
  mMaskPrepared = true;
  return true;
}

void AM_GlowImage::applyPreparedMask() {
  if (mMaskPrepared && mImage && mMask) mImage->maskWith(mMask, 1.0f, false);
}

void AM_GlowImage::smearFor(std::int32_t mode) {
  if (!mImage) return;
  // "eco" and "fast" match no branch and leave the image unsmeared.
  if (mode == AM_GraphModes::kGlow)
    mImage->smearGraded(0.2f, 0.2f, 0.8f, 0.8f, 0.2f, 0.2f, 0.1f, 0.1f);
  else if (mode == AM_GraphModes::kFire)
    mImage->smearGraded(0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f);
  else if (mode == AM_GraphModes::kWind)
    mImage->smearGraded(0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f);
}

void AM_GlowImage::compositeInto(AM_Context* context, const AM_Rect& b) const {
  if (!mImage || !context) return;
  const float s = context->getScale();
  // The bounds are turned into window pixels here: x 10 and width 256 at scale 1.5 become 15 and
  // 384.
  mImage->compositeInto(context, AM_Rect{b.x * s, b.y * s, b.width * s, b.height * s},
                        context->getCompositeMode());
}

void AM_GlowImage::strokeBorder(AM_Colour* border, float width, float height) {
  if (!mImage || !border) return;
  mImage->setPaintColour(border);
  // The inset keeps a one-unit line centred on this rectangle within the image: for width 256 its
  // sides lie at 0.5 and 255.5.
  mImage->strokeRect(AM_Rect{0.5f, 0.5f, width - 1.0f, height - 1.0f}, 1.0f);
}

AM_Context::PixelBox AM_GlowImage::deferDraw(AM_Context* window, const AM_Rect& b,
                                             AM_Colour* border, float width, float height) {
  // A full store returns the same empty box as a draw without a window, so callers must ask
  // keepsAnother beforehand.
  if (mKept >= kKeptDraws) return {};
  KeptDraw& kept = mKeptDraws[mKept++];
  kept.border = border;
  kept.width = width;
  kept.height = height;
  if (!window) {
    // Slots are reused, so an old target has to be wiped; the border alone is kept then.
    kept.target = {};
    return {};
  }
  const float s = window->getScale();
  kept.target = AM_Context::compositeTarget(*window, window->getCompositeMode());
  kept.rect = AM_Rect{b.x * s, b.y * s, b.width * s, b.height * s};
  return AM_Context::compositeBox(kept.target, kept.rect);
}

namespace {

// The span [lo, hi) less the cleared [from, to), which reaches past one of its ends; false when
// two pieces would be left.
bool cutSpan(std::int32_t& lo, std::int32_t& hi, std::int32_t from, std::int32_t to) {
  // For [10, 50): clearing [0, 20) leaves [20, 50), clearing [40, 60) leaves [10, 40), and
  // clearing [20, 30) would leave two pieces, hence false.
  if (from <= lo)
    lo = to;
  else if (to >= hi)
    hi = from;
  else
    return false;
  return true;
}

// What is left of the box outside the cleared pixels, when that is a rectangle (or nothing).
bool boxOutside(const AM_Context::PixelBox& box, const AM_Context::PixelBox& cleared,
                AM_Context::PixelBox& out) {
  out = box;
  if (!box.meets(cleared)) return true;
  const bool spansX = cleared.left <= box.left && cleared.right >= box.right;
  const bool spansY = cleared.top <= box.top && cleared.bottom >= box.bottom;
  if (spansX && spansY) {
    out = {};
    return true;
  }
  // A band of columns or of rows cleared: what is left lies on one side of it.
  if (spansY) return cutSpan(out.left, out.right, cleared.left, cleared.right);
  if (spansX) return cutSpan(out.top, out.bottom, cleared.top, cleared.bottom);
  // Only a corner, a notch or a hole is cleared, so the rest is no rectangle.
  return false;
}

}  // namespace

bool AM_GlowImage::excludeFromDeferred(const AM_Context::PixelBox& cleared,
                                       AM_Context::PixelBox& remaining) {
  // All cuts are worked out before any record is touched, so a false from a later draw leaves the
  // earlier ones whole.
  AM_Context::PixelBox cut[kKeptDraws];
  for (std::int32_t i = 0; i < mKept; ++i) {
    const KeptDraw& kept = mKeptDraws[i];
    const AM_Context::PixelBox box = kept.target.buffer
                                         ? AM_Context::compositeBox(kept.target, kept.rect)
                                         : AM_Context::PixelBox{};
    if (!boxOutside(box, cleared, cut[i])) return false;
  }
  remaining = {};
  for (std::int32_t i = 0; i < mKept; ++i) {
    KeptDraw& kept = mKeptDraws[i];
    if (!kept.target.buffer) continue;
    if (cut[i].isEmpty()) {
      // Only the composite is dropped; drawDeferred still strokes this record's border into the
      // image.
      kept.target.buffer = nullptr;
      continue;
    }
    kept.target.limited = true;
    kept.target.limit = cut[i];
    remaining = remaining.joined(cut[i]);
  }
  return true;
}

void AM_GlowImage::drawDeferred() {
  const std::int32_t count = mKept;
  // Emptied before the image check, so records are discarded even when there is no image to draw.
  mKept = 0;
  if (!mImage) return;
  for (std::int32_t i = 0; i < count; ++i) {
    const KeptDraw& kept = mKeptDraws[i];
    // The border goes into the image first, because the composite that follows copies the image to
    // the window.
    strokeBorder(kept.border, kept.width, kept.height);
    if (kept.target.buffer) mImage->compositeOnto(kept.target, kept.rect);
  }
}

bool AM_GlowFrameJob::beginGlowDraw(AM_ViewControl& display, AM_Context* context, bool deferrable) {
  AM_IViewParts* parts = display.viewParts();
  const bool later = parts && glowImage().image() && deferrable &&
                     parts->drawing().frameBatch().canDefer(this, context) &&
                     display.drawsNoOverlay();
  // A draw that can't wait is about to use the image, so the queued frame has to be in it by then.
  if (!later && isQueued() && parts) parts->drawing().frameBatch().paintNow(this);
  return later;
}

void AM_GlowFrameJob::deferGlowDraw(AM_ViewControl& display, AM_Context* context,
                                    AM_Colour* border) {
  // viewParts is used unchecked: a true from beginGlowDraw is the precondition that guarantees it.
  AM_FrameBatch& batch = display.viewParts()->drawing().frameBatch();
  const AM_Rect& b = display.bounds();
  batch.prepareDefer(this);
  batch.deferDraw(this, &display, glowImage().deferDraw(context, b, border, b.width, b.height));
}
