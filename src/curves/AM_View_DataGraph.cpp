// The data graph's set-up, ports, update rhythm and point computation (the inputs half).
#include "AM_View_DataGraph.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "AM_Context.h"
#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_FastLog2.h"
#include "AM_IViewParts.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"
#include "ProductIdentity.h"

namespace {

constexpr std::uint32_t kGraphLiveTypes[] = {k_chunkArray};
constexpr std::uint32_t kGraphPointTypes[] = {0x704};

// Each entry's first number equals its position in the table, and the code reaches ports by the
// same numbers through constants such as kSpectrumPort, so an entry can't be moved or inserted
// without renumbering.
const ParameterPortDescription kGraphPorts[] = {
    {0, "DataGraph Value", 1, kGraphLiveTypes},
    {1, "Oscilloscope", 1, kGraphLiveTypes},
    {2, "DoUpdate", 1, AM_CurveParts::kMeterTypes},
    {3, "Plain Spectrum", 256, kAnyDataBlockTypes.data()},
    {4, "Blur", 1, AM_CurveParts::kFloatTypes},
    {5, "Meter Value (On)", 1, AM_CurveParts::kMeterTypes},
    {6, "Points", 1, kGraphPointTypes},
    {7, "Meter Value (Off)", 1, AM_CurveParts::kMeterTypes},
    {8, "ScopeSource1", 1, AM_CurveParts::kIntTypes},
    {9, "ScopeSource2", 1, AM_CurveParts::kIntTypes},
    {10, "ScopeSource3", 1, AM_CurveParts::kIntTypes},
    {11, "ScopeSource4", 1, AM_CurveParts::kIntTypes},
    {12, "Wheel", 1, AM_CurveParts::kFloatTypes},
};
const char kGraphColourNames[8][32] = {"Background", "Border", "Value",  "Value2",
                                       "Marks",      "Grid",   "Value3", "Value4"};
const char kGraphGraphicNames[2][32] = {"DataGraphBackground", "DataGraphAlphaMask"};
const char kLabelPositionNames[4][32] = {"left", "centre", "right", ""};

// Out-of-range sample rates are logged on the first occurrence and then on every 101st.
std::int32_t sRateLogCountdown = 0;

}  // namespace

const AM_ControlTraits AM_View_DataGraph::kTraits{.typeName = "DataGraph",
                                                  .designMenuOrder = 170,
                                                  .defaultWidth = 128,
                                                  .defaultHeight = 128,
                                                  .caption = AM_CaptionPlacement::kCentredBelow,
                                                  .ports = kGraphPorts,
                                                  .colourSlots = kGraphColourNames,
                                                  .graphicSlots = kGraphGraphicNames,
                                                  .inTimerChain = true,
                                                  .takesWheelGestures = true};

// mPoints gets its full kMaxPoints length here. The envelope builders write into it by index and
// appendPoint only advances mUsed, so neither ever grows the vector during a frame.
AM_View_DataGraph::AM_View_DataGraph(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds), mPoints(kMaxPoints) {
  setup(kTraits);
  using P = AM_View_Property;
  // Each property is tied to a member by address, and its array index is the number ownPropertyAt
  // answers to; a new property needs its own slot and a matching kOwnProperties.
  mProperties[0] = P::makeFloat("min dB", &mMinDb, -100, 10, -24, 1);
  mProperties[1] = P::makeFloat("range dB", &mRangeDb, 6, 120, 48, 1);
  mProperties[2] = P::makeFloat("Line Width Graph", &mLineWidthGraph, 0.5f, 5, 1, 0.1f);
  mProperties[3] = P::makeFloat("Line Width Normal", &mLineWidthNormal, 0.5f, 5, 1, 0.1f);
  mProperties[4] = P::makeFloat("Line Width Thick", &mLineWidthThick, 0.5f, 5, 1, 0.1f);
  mProperties[5] = P::makeInt("Redraws before Standby", &mRedrawsBeforeStandby, 1, 100, 5);
  mProperties[6] = P::makeInt("PolygonLine", &mPolygonLine, 0, 3, 0);
  mProperties[7] = P::makeFloat("Poly Xoff", &mPolyXoff, -10, 10, 0, 0.05f);
  mProperties[8] = P::makeFloat("Poly Yoff", &mPolyYoff, 0.5f, 10, 1, 0.05f);
  mProperties[9] = P::makeFloat("AverageFactor", &mAverageFactor, 1, 20, 7, 0.1f);
  mProperties[10] = P::makeFloat("xResolution", &mXResolution, 0.1f, 1, 0.1f, 0.1f);
  mProperties[11] = P::makeInt("Label Position", &mLabelPosition, 0, 2, 0, kLabelPositionNames, 3);
  mProperties[12] = P::makeFloat("hexagonClip", &mHexagonClip, 0, 50, 0, 0.1f);
  if (viewMan) {
    const std::string product = viewParts()->session().productIdentity().name;
    mProductLook = product == "Trommelux" || product == "Vendrak" || product == "VendrakLite";
  }
  // Fills mLevelToY for the first time; without this call the scope would look up heights in a
  // table nobody had built.
  boundsChanged();
}

AM_View_DataGraph::~AM_View_DataGraph() {
  // The frame batch refers to this control by pointer, so a queued control has to leave it before
  // its memory goes away.
  if (isQueued() && mViewMan) viewParts()->drawing().frameBatch().drop(this);
  releaseModes();
}

AM_View_Property* AM_View_DataGraph::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < kOwnProperties ? &mProperties[index] : nullptr;
}

// --- ports ------------------------------------------------------------------------------------

void AM_View_DataGraph::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  // For a data block maxValue carries the size in bytes, so a parameter of another size is refused
  // before the base class sees it and the port's earlier binding stays as it was. A null parameter
  // skips the check and reaches the base class.
  if (port == kSpectrumPort && parameter && parameter->maxValue != float(kSpectrumBytes)) {
    AM_STD::debugPrintf("AM_View_DataGraph::connectParameterPort %s Param 3 / %s is wrong type",
                        getName(), parameter->longName);
    mPointCount[0] = 0;
    return;
  }
  // The first scope source port bound to a parameter supplies the names for all four; once the
  // list is filled, later bindings leave it alone. strnlen bounds the copy for a name that fills
  // its array without a terminator.
  if (port >= kScopeSource1Port && port <= kScopeSource4Port && parameter &&
      mScopeSourceNames.empty() && mViewMan)
    if (AM_View_Interface* provider = viewParts()->values())
      for (const auto& name : provider->buildValueNameList(parameter))
        mScopeSourceNames.emplace_back(name.data(), strnlen(name.data(), name.size()));
  AM_View_FontControl::connectParameterPort(port, parameter);
}

void* AM_View_DataGraph::getCurrentValuePtr(std::int32_t port) {
  return AM_View_FontControl::getCurrentValuePtr(port);
}

const unsigned char* AM_View_DataGraph::liveBlock(std::int32_t port, std::size_t& size) const {
  return liveDataBlock(viewParts(), mPorts[port].parameter, size);
}

float AM_View_DataGraph::normalisedMeter(std::int32_t port) const {
  const ParameterInfo* parameter = mPorts[port].parameter;
  AM_View_Interface* provider = viewInterface();
  // Equal limits would divide by zero below, so they read as 0, as does an unbound port. With a
  // range of -60 to 0 and a live value of -15 the result is 45 / 60 = 0.75.
  if (!parameter || !provider || parameter->maxValue == parameter->minValue) return 0.0f;
  const auto* live =
      static_cast<const float*>(provider->getParameterValuePointer(parameter->ParamID));
  if (!live) return 0.0f;
  const float n = (*live - parameter->minValue) / (parameter->maxValue - parameter->minValue);
  return n > 0.0f ? std::min(n, 1.0f) : 0.0f;  // NaN reads as 0
}

// --- update rhythm ----------------------------------------------------------------------------

void AM_View_DataGraph::boundsChanged() {
  if (isQueued() && mViewMan) viewParts()->drawing().frameBatch().paintNow(this);
  AM_View_FontControl::boundsChanged();
  // The level table is derived from the height, so it follows the base class's handling of the new
  // bounds.
  rebuildLevelRows();
  // Makes the next visible timer tick render at once: it refills the redraw count when DoUpdate is
  // connected and overrides the frame divider when it is not.
  mIdle = true;
  if (mImage.image()) mImage.prepare(viewParts(), width(), height());
  invalidate();
}

void AM_View_DataGraph::rebuildLevelRows() {
  // Level 0 lies at the bottom and 255 at the top, as y grows downwards. At a height of 100, level
  // 51 gives 100 - 20 = 80.
  for (std::int32_t i = 0; i < 256; ++i) mLevelToY[i] = height() - float(i) * height() / 255.0f;
}

void AM_View_DataGraph::timer() {
  // A hidden control leaves its meters, redraw count and divider untouched, so a DoUpdate change
  // made meanwhile is still noticed on the first visible tick.
  if (!mVisible) return;
  bool meterChanged = false;
  for (const auto& [port, field] :
       {std::pair{kMeterOnPort, &mMeterOn}, std::pair{kMeterOffPort, &mMeterOff}}) {
    if (!connected(port)) continue;
    const float n = normalisedMeter(port);
    if (std::fabs(n - *field) > 0.00001f) {
      *field = n;
      meterChanged = true;
    }
  }
  const bool eco = graphMode() == AM_GraphModes::kEco;
  bool stepFour = false;
  if (connected(kDoUpdatePort)) {
    const float c = getValue(kDoUpdatePort);
    // A change refills the count instead of adding to it, so a steady stream of changes keeps the
    // graph running and it stops a fixed number of ticks after the last one: five with
    // mRedrawsBeforeStandby at 5, one in eco mode.
    if (c != mLastDoUpdate || mIdle) mPendingRedraws = eco ? 1 : mRedrawsBeforeStandby;
    mLastDoUpdate = c;
    if (mPendingRedraws > 0) {
      renderFrame(true);
      --mPendingRedraws;
      mCatchUpFrame = true;
      stepFour = true;
    } else {
      // In eco mode the divider can let the last counted tick pass without an invalidate. The flag
      // stays set until the block below has rendered and invalidated, so the final state still
      // reaches the screen one tick later.
      stepFour = mCatchUpFrame;
    }
  } else if (--mFrameDivider <= 0 || mIdle) {
    mFrameDivider = eco ? 2 : 1;
    renderFrame(true);
    invalidate();
  }
  if (stepFour && --mFrameDivider <= 0) {
    mFrameDivider = eco ? 2 : 1;
    renderFrame(true);
    mCatchUpFrame = false;
    invalidate();
  }
  if (meterChanged) invalidate();
}

// --- points -----------------------------------------------------------------------------------

void AM_View_DataGraph::computePoints() {
  // Rewinds the list without clearing it. mPointCount is left to the input's own function, and one
  // that returns early may leave the previous frame's count in place.
  mUsed = 0;
  if (mInputKind == kScopeInput) {
    if (connected(kOscilloscopePort)) return computeScopePoints();
    // The fallback is stored, not just used for this frame: an input kind without a connected port
    // gives way to the next in the order scope, spectrum, curves, points, and this function never
    // climbs back up.
    mInputKind = kSpectrumInput;
  }
  if (mInputKind == kSpectrumInput) {
    if (connected(kSpectrumPort)) return computeSpectrumPoints();
    mInputKind = kCurvesInput;
  }
  if (mInputKind == kCurvesInput) {
    if (connected(kValuePort)) return computeCurvePoints();
    mInputKind = kPointsInput;
  }
  if (connected(kPointsPort)) computePointListPoints();
}

bool AM_View_DataGraph::appendPoint(float x, float y) {
  // A full list refuses the point and reports it, so callers can stop; the vector is never resized
  // here.
  if (mUsed >= kMaxPoints) return false;
  mPoints[std::size_t(mUsed++)] = AM_Point{x, y};
  return true;
}

void AM_View_DataGraph::computeScopePoints() {
  std::size_t size = 0;
  const unsigned char* block = liveBlock(kOscilloscopePort, size);
  if (!block || size < std::size_t(kScopeSamples)) return;
  const float w = width();
  for (std::int32_t i = 0; i < kScopeSamples; ++i) {
    // The scope writes its bytes while we read them: each byte is read whole (a sweep may show
    // half old, half new, never a torn value).
    const unsigned char level = std::atomic_ref<unsigned char>(const_cast<unsigned char&>(block[i]))
                                    .load(std::memory_order_relaxed);
    // Leaves two pixels free on each side. At a width of 260, sample 0 lands on x = 2 and sample
    // 511 on 2 + 511 * 256 / 511 = 258.
    appendPoint(2.0f + float(i) * (w - 4.0f) / 511.0f, mLevelToY[level]);
  }
  // The separator takes a slot in mPoints but is not part of mPointCount; the other inputs follow
  // the same rule.
  appendPoint(kSeparator, kSeparator);
  mPointCount[0] = kScopeSamples;
  mDrawingStyle = kStroked;
}

void AM_View_DataGraph::computeSpectrumPoints() {
  std::size_t size = 0;
  const unsigned char* block = liveBlock(kSpectrumPort, size);
  const ParameterInfo* parameter = mPorts[kSpectrumPort].parameter;
  // The size is checked before any field is read. The reads below go as far as the float at 4104 +
  // 4 * 1023, which ends at byte 8200.
  if (AM_CurveParts::blockSize(parameter) < std::size_t(kSpectrumBytes)) {
    AM_STD::debugPrintf("AM_View_DataGraph %s Param 3 / %s is wrong type", getName(),
                        parameter ? parameter->longName : "");
    mPointCount[0] = 0;
    return;
  }
  const std::int32_t w = std::max(std::int32_t(width()), 0);
  const std::int32_t columns = std::min(w, kMaxColumns);
  if (w > kMaxColumns && !mColumnsLogged) {
    AM_STD::debugPrintf("AM_View_DataGraph %s is %d columns wide, draws the first %d", getName(), w,
                        kMaxColumns);
    mColumnsLogged = true;
  }
  // One label per 23 pixels at most, each centred in its equal share of the width. Ten labels
  // across 230 pixels fall on columns 12, 35, 58 and so on.
  mLabelCount = std::min(w / 23, kMaxLabels);
  for (std::int32_t l = 0; l < mLabelCount; ++l)
    mLabelColumn[l] =
        std::int32_t(std::floor((float(l) + 0.5f) * float(w) / float(mLabelCount) + 0.5f));
  // End mark behind the last label, so the array needs one slot more than the largest label count.
  mLabelColumn[mLabelCount] = 100000;

  // Bin powers: the block's, or the flat default.
  float power[1024];
  std::int32_t n = 2048;
  float rate = 44100.0f;
  bool useBlock = false;
  if (!block) {
    AM_STD::debugPrintf("Spectrum = NULL");
  } else {
    const float blockRate = readField<float>(block + 4);
    const std::int32_t blockN = readField<std::int32_t>(block);
    const bool rateInside = blockRate >= 10000.0f && blockRate <= 300000.0f;
    if (!rateInside) {
      if (sRateLogCountdown-- <= 0) {
        // A rate that is no number has no whole value to print (the conversion would be
        // undefined): it prints as 0.
        AM_STD::debugPrintf(
            "sample rate %d in spectrum out of bounds. Set to 44k1 default.",
            std::isnan(blockRate) ? 0 : std::int32_t(std::clamp(blockRate, -1e9f, 1e9f)));
        sRateLogCountdown = 100;
      }
    } else if (blockRate / 2.0f < mEndFrequency) {
      // Nothing above half the sample rate can be shown, so the end frequency is lowered to it: a
      // rate of 32000 caps it at 16000. This function only lowers the value.
      mEndFrequency = blockRate / 2.0f;
    }
    // A transform length the block cannot describe is shown as the flat default too.
    useBlock = blockRate > 10000.0f && blockRate < 300000.0f && blockN >= 2 && blockN <= (1 << 24);
    if (useBlock) {
      n = blockN;
      rate = blockRate;
    }
  }
  if (useBlock) {
    const float v = readField<float>(block + 12) / 2048.0f;
    power[0] = v * v;
    for (std::int32_t k = 1; k < 1024; ++k) {
      // Real parts start at byte 8 and imaginary parts at byte 4104, 1024 floats each. Power is
      // kept unrooted here, so finding a column's peak needs no square root per bin.
      const float re = readField<float>(block + 8 + 4 * k) / 2048.0f;
      const float im = readField<float>(block + 4104 + 4 * k) / 2048.0f;
      power[k] = re * re + im * im;
    }
  } else {
    std::fill(std::begin(power), std::end(power), 0.5f);
  }
  // The clamp lets the interpolation ask for neighbours beyond either end of the table; it gets
  // the edge bin instead.
  const auto level = [&](std::int32_t k) {
    return fastLinearToDecibel(std::sqrt(power[std::clamp(k, 0, 1023)]));
  };

  const float binWidth = rate / float(n);
  const float startBin = mStartFrequency / binWidth;
  const float endBin = mEndFrequency / binWidth;
  // The negated comparisons also turn away NaN, which would pass a plain "less than" test and then
  // reach the conversions to whole numbers.
  if (!(startBin >= 0.0f) || startBin > 500.0f || !(endBin >= startBin) || w < 1) {
    AM_STD::debugPrintf("startBin %f, endBin %f", double(startBin), double(endBin));
    return;
  }
  // Columns are spaced logarithmically: each one multiplies the bin position by the same ratio.
  // From bin 1 to bin 1000 over 300 columns the ratio is about 1.023, so every 100 columns cover a
  // decade. It uses w and not columns, so a graph that is too wide is cut off at the right instead
  // of being squeezed.
  const float ratio = std::pow(endBin / startBin, 1.0f / float(w));
  float b = startBin;
  std::int32_t cached = -1;
  float y[4] = {};
  std::int32_t nextLabel = 0;
  for (std::int32_t c = 0; c < columns; ++c) {
    const float next = b * ratio;
    const std::int32_t whole = std::int32_t(b);
    // Where a column spans less than one bin, the curve is interpolated between bins; further
    // right, where it spans several, it takes their peak.
    if (next - b < 1.0f) {
      const std::int32_t i = std::min(whole, 1021);
      // Neighbouring columns often share a bin, so the four decibel values are converted again
      // only when the bin changes; the -1 start forces the first load.
      if (whole != cached) {
        y[0] = level(startBin < 1.0f ? i : i - 1);
        y[1] = level(i);
        y[2] = level(i + 1);
        y[3] = level(i + 2);
        cached = whole;
      }
      const float t = b - float(whole);
      const float m0 = (y[2] - y[0]) / 2.0f, m1 = (y[3] - y[1]) / 2.0f;
      // Cubic through y[1] at t = 0 and y[2] at t = 1, with slopes taken from the outer
      // neighbours. Levels of -60, -40, -40, -60 give -37.5 at t = 0.5, a rounded top instead of a
      // flat one.
      mColumnDb[c] = y[1] + m0 * t + (3.0f * (y[2] - y[1]) - 2.0f * m0 - m1) * t * t +
                     (2.0f * (y[1] - y[2]) + m0 + m1) * t * t * t;
    } else {
      const std::int32_t lo = std::min(whole, 1023);
      // hi is exclusive, so no bin is counted twice: 100.4 to 102.7 covers bins 100 and 101, and
      // the next column begins at 102. The inner min keeps a huge position within what the integer
      // conversion can hold.
      const std::int32_t hi = std::min(std::int32_t(std::min(next, 1e6f)), 1024);
      // Takes the peak and not the mean, so a narrow tone stays visible when many bins share a
      // column.
      float most = power[lo];
      for (std::int32_t k = lo + 1; k < hi; ++k) most = std::max(most, power[k]);
      mColumnDb[c] = fastLinearToDecibel(std::sqrt(most));
    }
    while (nextLabel < mLabelCount && mLabelColumn[nextLabel] <= c) {
      // b still holds this column's own position here, so the label's frequency has to be taken
      // before b moves on.
      if (mLabelColumn[nextLabel] == c) mLabelFrequency[nextLabel] = b * binWidth;
      ++nextLabel;
    }
    b = next;
  }

  if (!(mRangeDb > 0.0f)) return;
  const float k = (height() - 9.0f) / mRangeDb;
  // y falls by k pixels per decibel. With min dB -24, range dB 48 and a height of 105, k is 2 and
  // base is 39, so 0 dB is drawn at y = 39 and -24 dB at 87.
  const float base = (mRangeDb + mMinDb) * k - 9.0f;
  if (columns < 1) return;
  appendPoint(0.0f, base - k * mColumnDb[0]);
  for (std::int32_t c = 0; c < columns; ++c) appendPoint(float(c), base - k * mColumnDb[c]);
  appendPoint(kSeparator, kSeparator);
  // The first column was added twice, both times at x = 0, hence the one extra point.
  mPointCount[0] = columns + 1;
  mDrawingStyle = kStroked;
}

void AM_View_DataGraph::computeCurvePoints() {
  std::size_t size = 0;
  const unsigned char* block = liveBlock(kValuePort, size);
  if (!block) {
    // With no block to read, mIdle keeps the timer asking for frames, so the curves appear once a
    // block arrives.
    mIdle = true;
    return;
  }
  if (size < std::size_t(kCurveHeaderBytes)) return;
  const std::int32_t c = readField<std::int32_t>(block), n = readField<std::int32_t>(block + 4);
  const std::int32_t shown = std::clamp(c, 0, kMaxCurves);
  // The curves' values must lie inside the block before any is read.
  const std::uint64_t needed = std::uint64_t(kCurveHeaderBytes) +
                               4ull * std::uint64_t(std::max(n, 0)) * std::uint64_t(shown);
  if (shown < 1 || n < 1 || needed > size) {
    // Only a header that claims more than the block holds is logged, and only once; zero curves or
    // zero values count as an ordinary empty graph.
    if (!mOversizeLogged && (shown >= 1 && n >= 1))
      AM_STD::debugPrintf(
          "AM_View_DataGraph %s: %d curves of %d values exceed the block (%d bytes)", getName(), c,
          n, std::int32_t(std::min<std::size_t>(size, 1u << 30)));
    mOversizeLogged = mOversizeLogged || (shown >= 1 && n >= 1);
    mCurveCount = 0;
    return;
  }
  mCurveCount = shown;
  const float w = width() - 1.0f, h = height() - 1.0f;
  if (mPolygonLine == 0) {
    mMeterEnd = std::int32_t(float(n) * std::clamp(mMeterOn, 0.0f, 1.0f));
    mMeterStart = std::int32_t(float(n) * std::clamp(mMeterOff, 0.0f, 1.0f));
  }
  // The value buffer may be unaligned; the floats are copied out one curve at a time.
  std::vector<float>& values = mCurveValues;
  // n was checked against the block size above, so a corrupt count can't cause a huge allocation.
  // The member vector keeps its memory from frame to frame.
  values.resize(std::size_t(n));
  for (std::int32_t l = 0; l < shown; ++l) {
    mCurveStart[l] = mUsed;
    mPointCount[l] = 0;
    const float position = readField<float>(block + 144 + 4 * l);
    // Positions run upwards from the bottom: with h at 100, 0.25 gives 75.5. A negative position,
    // or NaN, becomes -1.
    mLabelY[l] = position >= 0.0f ? (1.0f - position) * h + 0.5f : -1.0f;
    // Name slots are 32 bytes from byte 16, so four of them end at 144, where the label positions
    // begin. The last byte is forced to zero because the block's text may lack a terminator.
    std::memcpy(mCurveName[l], block + 16 + 32 * l, 31);
    mCurveName[l][31] = 0;
    std::memcpy(values.data(),
                block + kCurveHeaderBytes + 4ull * std::uint64_t(l) * std::uint64_t(n),
                4ull * std::uint64_t(n));
    bool fits = true;
    // A curve whose first value is the separator is empty: it keeps a count of 0 but still gets
    // its own separator below.
    if (values[0] != kSeparator) {
      const std::int32_t before = mUsed;
      fits = mPolygonLine == 0   ? addPolyline(values.data(), n, w, h)
             : mPolygonLine == 1 ? addEnvelope(values.data(), n, w, h)
                                 : addPairEnvelope(values.data(), n, w, h);
      // A curve that doesn't fit is dropped whole, never drawn in part, and a shorter one after it
      // may still find room.
      if (!fits) mUsed = before;
      mPointCount[l] = mUsed - before;
    }
    if (!fits && !mOversizeLogged) {
      AM_STD::debugPrintf("AM_View_DataGraph %s: curve %d does not fit the %d-point list",
                          getName(), l, kMaxPoints);
      mOversizeLogged = true;
    }
    if (!appendPoint(kSeparator, kSeparator)) break;
  }
  mDrawingStyle = mPolygonLine == 0 ? kStroked : kFilled;
}

bool AM_View_DataGraph::addPolyline(const float* values, std::int32_t n, float w, float h) {
  // The extra slot is reserved for the separator the caller appends after the curve; both envelope
  // builders reserve it too.
  if (n + 1 > kMaxPoints - mUsed) return false;
  // A single value has no spacing to compute, and n - 1 would be zero. Five values over a width of
  // 100 stand 25 pixels apart.
  const float dx = n > 1 ? w / float(n - 1) : 0.0f;
  for (std::int32_t i = 0; i < n; ++i)
    appendPoint(0.5f + float(i) * dx, (1.0f - values[i]) * h + 0.5f);
  return true;
}

bool AM_View_DataGraph::addEnvelope(const float* values, std::int32_t n, float w, float h) {
  // Nothing to draw counts as success; false is kept for a full point list, which the caller logs.
  if (!(w > 0.0f)) return true;
  // The look properties within their ranges (lines of a GUI description are not checked), so
  // that a frame's work stays linear in the block.
  const float step = std::max(w / 2000.0f, std::clamp(mXResolution, 0.1f, 1.0f));
  const float averageFactor = std::clamp(mAverageFactor, 1.0f, 20.0f);
  const std::int32_t columns = std::int32_t(w / step);
  if (columns < 1) return true;
  if (2 * columns + 1 > kMaxPoints - mUsed) return false;
  // The window is the number of values per column times the averaging factor: 3000 values over 300
  // pixels at a step of 0.5 make 5 per column, and a factor of 7 widens that to 35, so
  // neighbouring windows overlap.
  const std::int32_t window =
      std::clamp(std::int32_t(std::min(step * float(n) / w * averageFactor, 1e9f)), 0, n);
  // Spreads the window starts over n - window, so the last windows still end within the data.
  const float advance = float(n - window) / float(columns);
  const std::int32_t front = mUsed;
  // The upper edge is written forwards and the lower edge backwards from the far end, which makes
  // one closed outline for filling. With three columns from slot 10, the tops take 10, 11, 12 and
  // the bottoms 15, 14, 13.
  const std::int32_t back = mUsed + 2 * columns - 1;
  float previousMin = values[0], previousMax = values[0];
  float x = 0.5f;
  for (std::int32_t m = 0; m < columns; ++m) {
    const std::int32_t first = std::clamp(std::int32_t(float(m) * advance), 0, n - 1);
    const std::int32_t count = std::clamp(window < 2 ? 1 : window, 1, n - first);
    float lo = values[first], hi = values[first];
    for (std::int32_t i = first + 1; i < first + count; ++i) {
      lo = std::min(lo, values[i]);
      hi = std::max(hi, values[i]);
    }
    // Including the previous column's extreme makes neighbouring spans overlap, so a steep jump
    // leaves no gap in the shape.
    mPoints[std::size_t(front + m)] =
        AM_Point{x - mPolyXoff, (1.0f - std::max(previousMax, hi)) * h + 0.5f - mPolyYoff};
    mPoints[std::size_t(back - m)] =
        AM_Point{x + mPolyXoff, (1.0f - std::min(previousMin, lo)) * h + 0.5f + mPolyYoff};
    // Stores the column's own extremes, not the widened ones; otherwise a single peak would spread
    // across everything to its right.
    previousMin = lo;
    previousMax = hi;
    x += step;
  }
  mUsed += 2 * columns;
  return true;
}

bool AM_View_DataGraph::addPairEnvelope(const float* values, std::int32_t n, float w, float h) {
  const std::int32_t pairs = n / 2;
  // At least two pairs are needed, because the spacing below divides by pairs - 1.
  if (pairs < 2 || !(w >= 1.0f) || !(h > 0.0f)) return true;
  // Columns per pixel, at most 3: 900 pairs over 300 pixels give 3 and 900 columns, 150 pairs give
  // 0.5 and 150 columns.
  const float density = std::min(float(pairs) / w, 3.0f);
  const std::int32_t columns = std::int32_t(std::trunc(w) * density);
  if (columns < 1) return true;
  if (2 * columns + 1 > kMaxPoints - mUsed) return false;
  const float s = mLineWidthNormal / h;
  const bool wide = mPolygonLine == 3;
  const std::int32_t u = wide ? 5 : 4;
  // Margins in value units that thicken the outline, largest in the middle to round it. With a
  // line width of 1 and h at 100, s is 0.01 and the narrow form uses 0.005, 0.01, 0.01, 0.005.
  const float weights[5] = {wide ? 0.3f / h : 0.5f * s, wide ? 0.75f * s : s, s,
                            wide ? 0.75f * s : 0.5f * s, 0.3f / h};
  // Each column's extremes, gathered from the pairs that fall into it.
  std::vector<float>& lows = mColumnLows;
  std::vector<float>& highs = mColumnHighs;
  // The starting extremes are inverted, high below low, which is how the loop below recognises a
  // column that received no pair.
  lows.assign(std::size_t(columns), 100.0f);
  highs.assign(std::size_t(columns), -100.0f);
  const float dx = w / float(pairs - 1);
  for (std::int32_t j = 0; j < pairs; ++j) {
    // The last pair lands exactly on the right edge, one column too far (900 of 900 in the case
    // above), and the clamp brings it back.
    const std::int32_t col = std::clamp(std::int32_t(float(j) * dx * density), 0, columns - 1);
    const float a = values[2 * j], b = values[2 * j + 1];
    lows[std::size_t(col)] = std::min({lows[std::size_t(col)], a, b});
    highs[std::size_t(col)] = std::max({highs[std::size_t(col)], a, b});
  }
  // Starts at 1 because pair 0 always falls into column 0, so there is always a filled column to
  // copy from.
  for (std::int32_t c = 1; c < columns; ++c)
    if (highs[std::size_t(c)] < lows[std::size_t(c)]) {  // no pair fell into it
      lows[std::size_t(c)] = lows[std::size_t(c - 1)];
      highs[std::size_t(c)] = highs[std::size_t(c - 1)];
    }
  const std::int32_t front = mUsed, back = mUsed + 2 * columns - 1;
  for (std::int32_t c = 0; c < columns; ++c) {
    float upper = highs[std::size_t(c)] + weights[u - 1];
    float lower = lows[std::size_t(c)] - weights[u - 1];
    for (std::int32_t k = 0; k < u; ++k) {
      // Looks back over the u columns before this one, so a peak fades out over several columns;
      // positions left of the start use extremes meant never to win.
      const std::int32_t previous = c - u + k;
      const float hi = previous >= 0 ? highs[std::size_t(previous)] : -100.0f;
      const float lo = previous >= 0 ? lows[std::size_t(previous)] : 100.0f;
      upper = std::max(upper, hi + weights[k]);
      lower = std::min(lower, lo - weights[k]);
    }
    const float x = 0.5f + float(c) / density;
    mPoints[std::size_t(front + c)] = AM_Point{x, (1.0f - upper) * h + 0.5f};
    mPoints[std::size_t(back - c)] = AM_Point{x, (1.0f - lower) * h + 0.5f};
  }
  mUsed += 2 * columns;
  return true;
}

void AM_View_DataGraph::computePointListPoints() {
  std::size_t size = 0;
  const unsigned char* block = liveBlock(kPointsPort, size);
  if (!block) return;
  const std::size_t pairs = size / 8;
  const float w = width(), h = height();
  std::int32_t kept = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    const float x = readField<float>(block + 8 * i), y = readField<float>(block + 8 * i + 4);
    // Keeps only points strictly inside -100 to 100 on both axes; NaN fails the comparisons and is
    // skipped as well.
    if (!(x > -100.0f && x < 100.0f && y > -100.0f && y < 100.0f)) continue;
    // Stops one slot early so the closing separator always fits.
    if (mUsed >= kMaxPoints - 1) {
      if (!mOversizeLogged)
        AM_STD::debugPrintf("AM_View_DataGraph %s: the points beyond %d are not drawn", getName(),
                            kMaxPoints - 1);
      mOversizeLogged = true;
      break;
    }
    // Maps -100 to 100 onto the full width and height with 0 in the middle; y isn't flipped, so 50
    // at a height of 200 lies at 150, below the centre.
    appendPoint(x * w / 200.0f + w / 2.0f, y * h / 200.0f + h / 2.0f);
    ++kept;
  }
  appendPoint(kSeparator, kSeparator);
  mPointCount[0] = kept;
  mDrawingStyle = kPixels;
}
