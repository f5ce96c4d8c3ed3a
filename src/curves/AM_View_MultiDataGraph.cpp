/*
 * Turns curve records in a live data block into an offscreen picture and composites it over a
 * background. The timer decides when a frame is due; renderFrame() reads the block and converts
 * the shown curves into pixel points, and paintQueuedFrame() draws those, at once or later from
 * the shared frame batch. Painting therefore uses only stored points, runs and flags, not the
 * block. draw() shows the latest image and renders one itself only when none exists yet. A frame
 * number in the block tells a new frame from a repeated one, which gets the afterglow instead.
 */
#include "AM_View_MultiDataGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_BlendModes.h"
#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Modifiers.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

const ParameterPortDescription kMultiPorts[] = {
    {0, "RenderData", 256, kAnyDataBlockTypes.data()},
    {1, "RenderConfig", 256, kAnyDataBlockTypes.data()},
    {2, "DoUpdate", 1, AM_CurveParts::kMeterTypes},
    {3, "Blur", 1, AM_CurveParts::kFloatTypes},
};
const char kMultiColourNames[15][32] = {
    "Graph Colour 0", "Graph Colour 1", "Graph Colour 2", "Graph Colour 3", "Graph Colour 4",
    "Graph Colour 5", "Graph Colour 6", "Graph Colour 7", "Graph Colour 8", "Graph Colour 9",
    "Background",     "Border",         "Marks",          "Grid",           "Blur"};
const char kMultiGraphicNames[2][32] = {"DataGraphBackground", "DataGraphAlphaMask"};
// Stands in for zero on logarithmic axes, where log10 would give minus infinity; it puts zero at
// -13.
constexpr double kLogFloor = 1e-13;

// One object serves each view of this class, so changing the graph mode in one changes it for them
// all. It is built on the first call.
AM_GraphModes& multiModes() {
  static AM_GraphModes sModes("MultiDataGraph", AM_GraphModes::kFast);
  return sModes;
}

// a + b·c as a byte offset inside [0, size - need]; false when it overflows or lies outside.
bool offsetInside(std::int64_t a, std::int64_t b, std::int64_t c, std::size_t need,
                  std::size_t size, std::size_t& out) {
  // Offsets, strides and indexes come from the block, so the sum is checked for overflow before
  // use. With a = 128, b = 36, c = 2 and need = 36 the result is 200, which fits a block of 236
  // bytes but not one of 235.
  std::int64_t product = 0, sum = 0;
  if (__builtin_mul_overflow(b, c, &product) || __builtin_add_overflow(a, product, &sum))
    return false;
  // The comparison with size has to come before the subtraction, which is unsigned and would wrap
  // to a huge number.
  if (sum < 0 || std::uint64_t(sum) > size || size - std::size_t(sum) < need) return false;
  out = std::size_t(sum);
  return true;
}

}  // namespace

const AM_ControlTraits AM_View_MultiDataGraph::kTraits{
    .typeName = "MultiDataGraph",
    .designMenuOrder = 180,
    .defaultWidth = 128,
    .defaultHeight = 128,
    .caption = AM_CaptionPlacement::kCentredBelow,
    .ports = kMultiPorts,
    .colourSlots = kMultiColourNames,
    .graphicSlots = kMultiGraphicNames,
    .inTimerChain = true};

AM_View_MultiDataGraph::AM_View_MultiDataGraph(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  mProperties[0] =
      AM_View_Property::makeFloat("Line Width Normal", &mLineWidthNormal, 0.5f, 5, 1, 0.1f);
  mProperties[1] =
      AM_View_Property::makeFloat("Line Width Thick", &mLineWidthThick, 0.5f, 5, 1, 0.1f);
}

AM_View_MultiDataGraph::~AM_View_MultiDataGraph() {
  // The batch was handed this view's pointer when the frame was queued, so it has to let go before
  // the view is gone.
  if (isQueued() && mViewMan) viewParts()->drawing().frameBatch().drop(this);
  delete mComposition;
  delete mBackgroundImage;
  multiModes().release(mHoldsPreference);
}

AM_View_Property* AM_View_MultiDataGraph::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < 2 ? &mProperties[index] : nullptr;
}

std::int32_t AM_View_MultiDataGraph::graphMode() { return multiModes().mode(); }
void AM_View_MultiDataGraph::setGraphMode(std::int32_t mode) { multiModes().set(mode); }

const unsigned char* AM_View_MultiDataGraph::liveBlock(std::int32_t port, std::size_t& size) const {
  return liveDataBlock(viewParts(), mPorts[port].parameter, size);
}

// --- preference and menu ----------------------------------------------------------------------

void AM_View_MultiDataGraph::getPreferenceDescriptions(
    std::vector<const AM_ViewPreferenceDescription*>& out) {
  out.push_back(
      multiModes().acquire(mHoldsPreference, mPorts[kRenderDataPort].parameter != nullptr));
}

bool AM_View_MultiDataGraph::wantsPreference(const char* key) {
  return key && std::strcmp(key, AM_GraphModes::kKey) == 0;
}

void AM_View_MultiDataGraph::preferenceChanged(const char* key, const char* value) {
  AM_STD::debugPrintf("notifyPreferenceChanged %s, %s", key ? key : "", value ? value : "");
}

bool AM_View_MultiDataGraph::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (!modifierHeld(modifiers, AM_Modifier::kContextClick) || !mViewMan) {
    invalidate();
    return false;
  }
  multiModes().showMenu(this, viewParts(), point, mPorts[kRenderDataPort].parameter != nullptr);
  return true;
}

bool AM_View_MultiDataGraph::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                    std::int32_t chosen,
                                                    const AM_ViewMenuItem* item) {
  if (multiModes().perform(viewParts(), ownerTag, item)) {
    invalidate();
    return true;
  }
  return AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- axes and points --------------------------------------------------------------------------

AM_View_MultiDataGraph::Axes AM_View_MultiDataGraph::axes(const unsigned char* block,
                                                          std::size_t size) const {
  // A connected RenderConfig port takes precedence over the axes in the data block, which count
  // only when byte 56 is set. Both sources share one layout of four floats and two 32-bit flags,
  // 24 bytes in all, so the block's copy at 32 ends right where that byte stands.
  Axes a;
  std::size_t configSize = 0;
  const unsigned char* source = nullptr;
  if (mPorts[kRenderConfigPort].parameter) {
    const unsigned char* config = liveBlock(kRenderConfigPort, configSize);
    if (config && configSize >= kConfigBytes) source = config;
    // An unreadable configuration leaves the default axes.
    if (!source) return a;
  } else if (block && size >= kHeaderBytes && block[56] != 0) {
    source = block + 32;
  }
  if (!source) return a;
  a.xMin = readField<float>(source);
  a.xMax = readField<float>(source + 4);
  a.yMin = readField<float>(source + 8);
  a.yMax = readField<float>(source + 12);
  a.logX = readField<std::int32_t>(source + 16) != 0;
  a.logY = readField<std::int32_t>(source + 20) != 0;
  return a;
}

std::int32_t AM_View_MultiDataGraph::computeCurvePoints(const unsigned char* block,
                                                        std::size_t size, std::size_t record,
                                                        std::vector<AM_Point>& out) {
  // The point offset is relative to the record, not to the block. The resulting points are
  // relative to the control's top left corner, and only the first n entries of out are valid, n
  // being the return value.
  const std::int64_t pointsOffset = readField<std::int64_t>(block + record + 8);
  const std::uint32_t declared = readField<std::uint32_t>(block + record + 20);
  std::uint32_t count = std::min(declared, kMaxCurvePoints);
  std::size_t start = 0;
  // The points must lie inside the block: as many as fit, checked before reading.
  if (!offsetInside(std::int64_t(record), pointsOffset, 1, 0, size, start)) return 0;
  // Each point takes 8 bytes: with 100 bytes left after start, at most 12 points are read. A start
  // exactly at the end of the block passes the check above and gives 0.
  count = std::uint32_t(std::min<std::size_t>(count, (size - start) / 8));
  if (count < declared && !mLimitLogged) {
    AM_STD::debugPrintf("MultiDataGraph %s: curve of %u points, %u drawn", getName(), declared,
                        count);
    // The flag is shared by the three limit messages of this class, so a view logs only the first
    // limit it meets and not one line per frame.
    mLimitLogged = true;
  }
  out.resize(std::size_t(count) + 1);
  const Axes a = axes(block, size);
  const double w = mBounds.width, h = mBounds.height;
  double xSpan = a.xMax - a.xMin, ySpan = a.yMax - a.yMin;
  double lx0 = 0.0, ly0 = 0.0;
  if (a.logX) {
    // On a logarithmic axis the origin and span are exponents: limits of 1 and 1000 give 0 and 3,
    // so x = 10 lands a third of the way across. A negative limit gives a NaN, which the span
    // check below turns into no points.
    lx0 = std::log10(a.xMin == 0.0 ? kLogFloor : a.xMin);
    xSpan = std::log10(a.xMax == 0.0 ? kLogFloor : a.xMax) - lx0;
    if (xSpan == 0.0) xSpan = kLogFloor;
  }
  if (a.logY) {
    ly0 = std::log10(a.yMin == 0.0 ? kLogFloor : a.yMin);
    ySpan = std::log10(a.yMax == 0.0 ? kLogFloor : a.yMax) - ly0;
    if (ySpan == 0.0) ySpan = kLogFloor;
  }
  // A zero (or unusable) span draws nothing rather than dividing by zero.
  if (!(std::fabs(xSpan) > 0.0) || !(std::fabs(ySpan) > 0.0) || !std::isfinite(xSpan) ||
      !std::isfinite(ySpan))
    return 0;
  // Leaves a margin of 2 pixels: at a height of 128 the lowest value lies at 126 and the highest
  // at 126 - 124 = 2. Subtracting turns the axis over, since pixel rows count downwards.
  const double bottom = std::trunc(h - 2.0);
  std::int32_t n = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const double x = readField<float>(block + start + 8 * std::size_t(i));
    const double y = readField<float>(block + start + 8 * std::size_t(i) + 4);
    // Adding the floor keeps a coordinate of exactly 0 finite on a logarithmic axis.
    const double u = a.logX ? (std::log10(x + kLogFloor) - lx0) / xSpan : (x - a.xMin) / xSpan;
    const double v = a.logY ? (std::log10(y + kLogFloor) - ly0) / ySpan : (y - a.yMin) / ySpan;
    const double px = u * (w - 4.0) + 2.0, py = bottom - v * (h - 4.0);
    // Points the drawing cannot place (no finite number, far outside) are left out.
    if (!(std::fabs(px) < 1e7) || !(std::fabs(py) < 1e7)) continue;
    out[std::size_t(n++)] = AM_Point{float(px), float(py)};
  }
  return n;
}

// --- frames -----------------------------------------------------------------------------------

void AM_View_MultiDataGraph::tintAfterglow(std::uint8_t* pixels, std::int32_t width,
                                           std::int32_t height, std::int32_t stride,
                                           const float tint[4], bool wind) {
  if (!pixels || width < 1 || height < 1) return;
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return pixels + (std::size_t(y) * std::size_t(stride) + std::size_t(x)) * 4;
  };
  // Bytes blue, green, red, alpha; the tint is red, green, blue, alpha.
  const float factor[3] = {2.0f * tint[2], 2.0f * tint[1], 2.0f * tint[0]};
  const auto tinted = [&](const std::uint8_t* in, std::uint8_t* out) {
    // Colours are capped at the new alpha, as premultiplied pixels need, and a tint of 0.5 leaves
    // a colour as it is. A blue of 200 at alpha 255, with blue tint 0.4 and alpha tint 0.5,
    // becomes min(160, 127.5), stored as 127. Cutting off the fraction lets faint trails reach
    // zero when the tint's alpha is below 1.
    const float alpha = float(in[3]) * tint[3];
    for (std::int32_t c = 0; c < 3; ++c)
      out[c] = std::uint8_t(std::min(float(in[c]) * factor[c], alpha));
    out[3] = std::uint8_t(alpha);
  };
  if (!wind) {
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) tinted(at(x, y), at(x, y));
    return;
  }
  const std::uint8_t none[4] = {0, 0, 0, 0};
  // Each pixel is taken from two columns to the left and two rows up. Going from right to left
  // keeps that source column unchanged until it has been read; the other direction would smear
  // fresh results across the image.
  for (std::int32_t x = width - 2; x >= 1; --x)
    for (std::int32_t y = 0; y <= height - 3; ++y)
      tinted(x >= 2 && y >= 2 ? at(x - 2, y - 2) : none, at(x, y));
  std::memset(at(0, height - 1), 0, std::size_t(width) * 4);
  for (std::int32_t y = 0; y < height; ++y) std::memset(at(0, y), 0, 4);
}

void AM_View_MultiDataGraph::applyAfterglow(AM_Context* image) {
  const std::int32_t mode = mFrameMode;
  if (mode < AM_GraphModes::kGlow) {
    image->clear();
    return;
  }
  // Without a Blur colour the tint stays zero and each tinted pixel becomes 0. Clamping the
  // components to 1 keeps the results within a byte.
  float tint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (AM_Colour* blur = getColour(kBlur)) {
    tint[0] = std::clamp(blur->red(), 0.0f, 1.0f);
    tint[1] = std::clamp(blur->green(), 0.0f, 1.0f);
    tint[2] = std::clamp(blur->blue(), 0.0f, 1.0f);
    tint[3] = std::clamp(blur->alpha(), 0.0f, 1.0f);
  }
  tintAfterglow(image->buffer(), image->width(), image->height(), image->stride(), tint,
                mode == AM_GraphModes::kWind);
  mImage.smearFor(mode);
}

void AM_View_MultiDataGraph::renderFrame() {
  // A frame still queued is painted before the next one is read.
  if (isQueued() && mViewMan) viewParts()->drawing().frameBatch().paintNow(this);
  mCurvesDrawn = 0;
  mBlock = liveBlock(kRenderDataPort, mBlockSize);
  if (!mBlock || mBlockSize < kHeaderBytes) {
    // A short block is dropped here so that keepsFrame() and collectCurves(), which test only for
    // null, do not read beyond it. The image is left as it was.
    mBlock = nullptr;
    return;
  }
  // Drawn only when a record is shown; otherwise the image is cleared.
  const std::uint32_t count = std::min(readField<std::uint32_t>(mBlock + 8), kMaxRecords);
  const std::int64_t first = readField<std::int64_t>(mBlock + 16);
  const std::int64_t stride = readField<std::int64_t>(mBlock + 24);
  bool anyShown = false;
  for (std::uint32_t i = 0; i < count && !anyShown; ++i) {
    std::size_t record = 0;
    if (offsetInside(first, stride, std::int64_t(i), kRecordBytes, mBlockSize, record))
      anyShown = mBlock[record + 24] != 0;
  }
  AM_Context* image = mImage.prepare(viewParts(), mBounds.width, mBounds.height);
  if (!image) return;
  // These three flags record what the frame needs, because the painting may happen later, when the
  // block has already moved on.
  mFrameCleared = !anyShown;
  mFrameKept = mFrameDrawn = false;
  if (anyShown) {
    multiModes().read(viewParts());
    mFrameMode = graphMode();
    // A new frame is drawn on a cleared image: an afterglow worked out first would be thrown
    // away.
    mFrameKept = keepsFrame();
    // Has to follow keepsFrame(): collecting stores the block's frame number as the last one,
    // after which the same frame would look like a repeat.
    mFrameDrawn = collectCurves();
    mImage.prepareMask(viewParts(), getGraphic(kAlphaMaskGraphic), mBounds.width, mBounds.height);
  }
  // When the batch accepts the frame, it paints it later through paintQueuedFrame(); otherwise
  // that is done right here.
  if (mViewMan && viewParts()->drawing().frameBatch().queue(this)) return;
  paintQueuedFrame();
}

void AM_View_MultiDataGraph::paintQueuedFrame() {
  AM_Context* image = mImage.image();
  if (!image) return;
  if (mFrameCleared) {
    image->clear();
    return;
  }
  if (mFrameKept) applyAfterglow(image);
  if (mFrameDrawn) paintCurves(image);
  // The mask is applied last, so it acts on the afterglow as well as on freshly drawn curves.
  mImage.applyPreparedMask();
}

bool AM_View_MultiDataGraph::keepsFrame() const {
  // Byte 60 says whether the number at 64 may be used. If it is 0, now or in the last collected
  // frame, the data counts as new, so a source without frame numbers is redrawn each time.
  return mBlock && mBlock[60] != 0 && mLastFrameValid &&
         readField<std::int32_t>(mBlock + 64) == mLastFrame;
}

bool AM_View_MultiDataGraph::drawCurves(AM_Context* image) {
  if (!collectCurves()) return false;
  paintCurves(image);
  return true;
}

void AM_View_MultiDataGraph::paintCurves(AM_Context* image) {
  image->clear();
  image->setOrigin(0.0f, 0.0f);
  for (const CurveRun& run : mCurveRuns) {
    image->setPaintColour(run.colour);
    drawCurve(image, run.mode, mFramePoints.data() + run.start, run.count);
  }
}

bool AM_View_MultiDataGraph::collectCurves() {
  if (!mPorts[kRenderDataPort].parameter || !mBlock) return false;
  // An unchanged frame keeps its picture; the afterglow goes on working on it.
  if (keepsFrame()) return false;
  // The number is stored even if no curve below turns out to be drawable, so such a frame is not
  // collected again until its number changes.
  mLastFrame = readField<std::int32_t>(mBlock + 64);
  mLastFrameValid = mBlock[60] != 0;
  mCurveRuns.clear();
  mFramePoints.clear();
  const std::uint32_t declared = readField<std::uint32_t>(mBlock + 8);
  const std::uint32_t count = std::min(declared, kMaxRecords);
  const std::int64_t first = readField<std::int64_t>(mBlock + 16);
  const std::int64_t stride = readField<std::int64_t>(mBlock + 24);
  // The budget covers all curves of a frame together. A curve that does not fit is left out whole
  // and ends the loop: with 100 points left, a curve of 120 stops it, even if a shorter one
  // follows.
  std::int64_t budget = kMaxFramePoints;
  mCurvesDrawn = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t record = 0;
    if (!offsetInside(first, stride, std::int64_t(i), kRecordBytes, mBlockSize, record)) continue;
    if (mBlock[record + 24] == 0) continue;
    const std::int32_t colourIndex = readField<std::int32_t>(mBlock + record + 28);
    const std::int32_t mode = readField<std::int32_t>(mBlock + record + 32);
    // Index 10 is the Background slot, so a curve may be drawn in that colour; the slots after it
    // cannot be chosen. An empty slot or an unknown mode skips just this record.
    AM_Colour* colour = colourIndex >= 0 && colourIndex <= 10 ? getColour(colourIndex) : nullptr;
    if (!colour || mode < 0 || mode > 4) continue;
    const std::int32_t n = computeCurvePoints(mBlock, mBlockSize, record, mPoints);
    if (n < 1) continue;
    if (budget < n) {
      if (!mLimitLogged)
        AM_STD::debugPrintf("MultiDataGraph %s: more than %d points in a frame, the rest skipped",
                            getName(), std::int32_t(kMaxFramePoints));
      mLimitLogged = true;
      break;
    }
    budget -= n;
    // The run keeps an index rather than a pointer, since mFramePoints may move in memory while
    // later curves are added. It has to be noted before the insert, while the size is still the
    // start of this curve.
    mCurveRuns.push_back(CurveRun{colour, mode, std::int32_t(mFramePoints.size()), n});
    mFramePoints.insert(mFramePoints.end(), mPoints.begin(), mPoints.begin() + n);
    ++mCurvesDrawn;
  }
  if (declared > count && !mLimitLogged) {
    AM_STD::debugPrintf("MultiDataGraph %s: %u curve records, the first %u read", getName(),
                        declared, count);
    mLimitLogged = true;
  }
  return true;
}

void AM_View_MultiDataGraph::drawCurve(AM_Context* image, std::int32_t mode, const AM_Point* p,
                                       std::int32_t count) {
  const float h = mBounds.height;
  switch (mode) {
    case 0:
      image->strokePolyline(p, count, mLineWidthNormal, false);
      break;
    case 1:
      image->strokePolyline(p, count, mLineWidthNormal, true);
      break;
    case 2:
      // Only the curve's own points are passed, so the area closes straight from the last point to
      // the first, not down to a base line. The outline is drawn over the fill.
      image->fillPolygon(p, count);
      image->strokePolyline(p, count, mLineWidthNormal, false);
      break;
    case 3:
      // One upright line per point, started 2 pixels below the lower edge so that its foot lies
      // outside the picture.
      for (std::int32_t i = 0; i < count; ++i)
        image->drawLine(AM_Point{p[i].x, h + 2.0f}, p[i], mLineWidthNormal);
      break;
    case 4:
      for (std::int32_t i = 0; i < count; ++i)
        image->drawLine(AM_Point{0.0f, p[i].y}, p[i], mLineWidthNormal);
      break;
    default:
      break;
  }
}

// --- rhythm and drawing -----------------------------------------------------------------------

void AM_View_MultiDataGraph::timer() {
  bool due = false;
  // The old value is tested before it is lowered, so a period of 3 is due on each fifth tick, two
  // more than the number suggests. It goes on counting while the view is hidden.
  if (mRedrawCountdown-- < 0) {
    mRedrawCountdown = mRedrawPeriod;
    due = true;
  }
  if (!mVisible) return;
  if (mPorts[kDoUpdatePort].parameter) {
    // With this port connected, its value alone decides: a frame is rendered on each visible tick
    // while it is not zero, and the divider below is not used.
    if (getValue(kDoUpdatePort) != 0.0f) {
      renderFrame();
      invalidate();
      return;
    }
  } else if (--mRenderDivider < 0) {
    // The divider is lowered before the test, so 1 renders on each second tick and 2, in the eco
    // mode, on each third.
    mRenderDivider = graphMode() == AM_GraphModes::kEco ? 2 : 1;
    renderFrame();
    invalidate();
    return;
  }
  if (due) invalidate();
}

void AM_View_MultiDataGraph::boundsChanged() {
  // The waiting frame was worked out for the old size, so it is painted before the image is
  // resized.
  if (isQueued() && mViewMan) viewParts()->drawing().frameBatch().paintNow(this);
  AM_View_FontControl::boundsChanged();
  if (mImage.image()) mImage.prepare(viewParts(), mBounds.width, mBounds.height);
  // Both buffers are created only when missing, so they have to be deleted here to be made again
  // in the new size.
  delete mComposition;
  mComposition = nullptr;
  delete mBackgroundImage;
  mBackgroundImage = nullptr;
  if (mImage.image()) renderFrame();
  invalidate();
}

bool AM_View_MultiDataGraph::fillsBackgroundDirectly(const AM_Context* context) const {
  const AM_Colour* background = getColour(kBackground);
  if (!background || background->isGradient()) return false;
  if (getGraphic(kBackgroundGraphic) || context->getCompositeMode() != kBlendNormal) return false;
  const float s = viewParts()->drawing().getScale();
  if (context->getScale() != s) return false;
  // Whole pixels only: then every pixel of the bounds is fully covered by the fill, as by the
  // composite of the composition, and no edge pixel is blended twice.
  const auto whole = [](float v) { return std::isfinite(v) && v == std::floor(v); };
  // Whole numbers are needed after scaling, not before: an x of 10.5 passes at scale 2, where it
  // is pixel 21, but fails at scale 1.
  return whole(mBounds.x * s) && whole(mBounds.y * s) && whole(mBounds.width * s) &&
         whole(mBounds.height * s) && whole(context->originX()) && whole(context->originY());
}

void AM_View_MultiDataGraph::composeBackground(AM_Context* context) {
  if (!mViewMan) return;
  // A plain colour filled over nothing and composited 1:1 in the normal mode gives the very
  // bytes of the fill itself over the pane (both are ((d x (255 - a) + 127) >> 8) + s): fill
  // the pane and spare the composition's clear, fill and composite, three passes over the
  // display's pixels.
  if (fillsBackgroundDirectly(context)) {
    context->setPaintColour(getColour(kBackground));
    context->fillRect(mBounds);
    return;
  }
  const float s = viewParts()->drawing().getScale();
  const std::int32_t w = std::int32_t(mBounds.width * s), h = std::int32_t(mBounds.height * s);
  if (!mComposition) mComposition = viewParts()->graphics().createOffscreenContext(w, h);
  if (!mComposition) return;
  // The composition has its own coordinates starting at 0, in the same units as the bounds. The
  // view's position comes in only with the final composite.
  mComposition->setScale(s);
  mComposition->setOrigin(0.0f, 0.0f);
  mComposition->setClip(AM_Rect{0.0f, 0.0f, mBounds.width, mBounds.height});
  mComposition->clear();
  if (AM_Colour* background = getColour(kBackground)) {
    mComposition->setPaintColour(background);
    mComposition->fillRect(AM_Rect{0.0f, 0.0f, mBounds.width, mBounds.height});
  }
  if (AM_Graphic* graphic = getGraphic(kBackgroundGraphic)) {
    // A tenth of the port's value is the blur radius, so 30 gives 3. Without the port the graphic
    // stays sharp.
    const float radius = mPorts[kBlurPort].parameter ? 0.1f * getValue(kBlurPort) : 0.0f;
    const float gw = std::max(graphic->getWidth(), 1.0f), gh = std::max(graphic->getHeight(), 1.0f);
    // Only the buffer is kept between draws; the graphic is painted and blurred anew each time, so
    // a changed Blur value shows at once.
    if (!mBackgroundImage)
      mBackgroundImage = viewParts()->graphics().createOffscreenContext(std::int32_t(gw * s),
                                                                        std::int32_t(gh * s));
    if (mBackgroundImage) {
      mBackgroundImage->setScale(s);
      mBackgroundImage->clear();
      graphic->paint(mBackgroundImage, AM_Rect{0.0f, 0.0f, gw, gh}, 0.0f);
      if (radius > 0.0f) mBackgroundImage->gaussianBlur(radius);
      // The buffer has the graphic's natural size, and the target rectangle spans the whole
      // composition, so the graphic is stretched to fill the view. The rectangle is in scaled
      // pixels, unlike the ones used for filling.
      mBackgroundImage->compositeInto(mComposition, AM_Rect{0.0f, 0.0f, float(w), float(h)},
                                      mComposition->getCompositeMode());
    }
  }
  // The target is worked out with the context's own scale, which may differ from the display scale
  // the composition was built with.
  mComposition->compositeInto(
      context,
      AM_Rect{mBounds.x * context->getScale(), mBounds.y * context->getScale(),
              mBounds.width * context->getScale(), mBounds.height * context->getScale()},
      context->getCompositeMode());
}

void AM_View_MultiDataGraph::draw(AM_Context* context) {
  if (!context) return;
  const bool later = beginGlowDraw(*this, context, true);
  AM_ClipScope clip(context, mBounds);
  selectFont(context);
  AM_Colour* border = getColour(kBorder);
  // Covers a draw that comes before the first rendered frame. Without a usable block renderFrame()
  // returns before it prepares an image, so the rest of this method has to cope with there still
  // being none.
  if (!mImage.image()) {
    renderFrame();
    if (border) {
      context->setPaintColour(border);
      context->strokeRect(
          AM_Rect{mBounds.x + 0.5f, mBounds.y + 0.5f, mBounds.width - 1.0f, mBounds.height - 1.0f},
          1.0f);
    }
  }
  AM_Colour* background = getColour(kBackground);
  AM_Graphic* graphic = getGraphic(kBackgroundGraphic);
  if (background || graphic) {
    // The composition is used only when there is a curve image to lay over it; otherwise colour
    // and graphic go straight to the context, without the blur.
    if (mImage.image()) {
      composeBackground(context);
    } else {
      if (background) {
        context->setPaintColour(background);
        context->fillRect(mBounds);
      }
      if (graphic) graphic->paint(context, mBounds, 0.0f);
    }
  }
  // In the deferred case only the background has been painted by now; the border is handed on, and
  // the compositing below is not reached.
  if (later) {
    deferGlowDraw(*this, context, border);
    return;
  }
  // The inset of half a pixel keeps the line inside the bounds: from x 10 with a width of 100 it
  // runs from 10.5 to 109.5 and covers whole pixels.
  if (border && !mImage.image()) {
    context->setPaintColour(border);
    context->strokeRect(
        AM_Rect{mBounds.x + 0.5f, mBounds.y + 0.5f, mBounds.width - 1.0f, mBounds.height - 1.0f},
        1.0f);
  } else {
    // With an image the border becomes part of it and reaches the screen through the composite
    // below. This branch is also taken without a border colour, so strokeBorder() may be given
    // null.
    mImage.strokeBorder(border, mBounds.width, mBounds.height);
  }
  mImage.compositeInto(context, mBounds);
}
