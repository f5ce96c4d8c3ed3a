/*
 * Holds the multi-point editor's wave data and runs its edits and context menus. Blocks arrive
 * through setParameterValue, are copied into mCurves or mTables and held to their ranges there;
 * edits change those copies and sendBlock writes the whole block back to the parameter. After a
 * change the attached strip is told which waves to redraw. The menu functions store the position
 * or point index that performCommand uses later, so a menu has to be built before its insert or
 * remove command runs. The waveset clipboard and the render buffer are globals, so a second editor
 * sees and overwrites the same contents.
 */
#include "AM_View_Multipoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_MultiOrder.h"
#include "ParameterInfo.h"

namespace {

namespace MW = AM_MultipointWaves;

const std::uint32_t kMultipointCurveTypes[] = {0x204};
const std::uint32_t kMultipointTableTypes[] = {0x404};
// Row order must follow the Port enum, because mPorts is indexed with kCurve to kMode.
const ParameterPortDescription kMultipointPorts[] = {{0, "Curve", 1, kMultipointCurveTypes},
                                                     {1, "Wavetables", 1, kMultipointTableTypes},
                                                     {2, "Select", 1, AM_CurveParts::kFloatTypes},
                                                     {3, "Mode", 1, AM_CurveParts::kIntTypes}};
// Row order must follow the Colour enum, whose values are passed to getColour. A name has room for
// 31 characters and its terminator.
constexpr char kMultipointColours[8][32] = {"Background", "Border",    "Dot",        "Line",
                                            "Text",       "SelectDot", "MorphCurve", "Curve Fill"};

// Process-wide (editor thread only): the waveset clipboard and the render buffer.
MultipointCurves gWavesetCurves;
MultipointTables gWavesetTables;
bool gWavesetFilled = false;
float gWaveRender[MW::kRenderSize];

// The added 0.1 absorbs values that land slightly under a whole number: 0.95 becomes 1.05 and
// truncates to 1, open. 2 and 3 both give table mode; anything else, including NaN and infinity,
// gives closed.
std::int32_t multipointModeOf(float value) {
  if (!std::isfinite(value)) return AM_View_Multipoint::kClosed;
  const double m = std::trunc(double(value) + 0.1);
  if (m == 1.0) return AM_View_Multipoint::kOpen;
  if (m == 2.0 || m == 3.0) return AM_View_Multipoint::kTable;
  return AM_View_Multipoint::kClosed;
}

}  // namespace

const AM_ControlTraits AM_View_Multipoint::kTraits{.typeName = "MultiPoint",
                                                   .designMenuOrder = 480,
                                                   .defaultWidth = 200,
                                                   .defaultHeight = 100,
                                                   .caption = AM_CaptionPlacement::kCentredBelow,
                                                   .ports = kMultipointPorts,
                                                   .colourSlots = kMultipointColours,
                                                   .graphicSlots = AM_CurveParts::kGraphicNames};

AM_View_Multipoint::AM_View_Multipoint(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_CommandEditor(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  MW::initialise(mCurves);
  std::memset(&mTables, 0, sizeof mTables);
  mArea = curveArea();
  mProperties[0] = AM_View_Property::makeFloat("line width", &mLineWidth, 1, 10, 1, 0.1f);
  mProperties[1] = AM_View_Property::makeFloat("dot size", &mDotSize, 3, 10, 5, 0.1f);
  mProperties[2] =
      AM_View_Property::makeInt("dot shape", &mDotShape, 0, 1, 0, AM_CurveParts::kDotShapeNames, 2);
}

// The strip holds a pointer to this editor, so it has to drop it before the editor is gone.
AM_View_Multipoint::~AM_View_Multipoint() {
  if (mClient) mClient->forgetEditor(this);
}

bool AM_View_Multipoint::wavesetClipboardHasData() { return gWavesetFilled; }

// Empties the clipboard for every editor at once; the render buffer needs no reset because
// renderWave refills it before use.
void AM_View_Multipoint::resetSharedState() {
  gWavesetFilled = false;
  MW::initialise(gWavesetCurves);
  std::memset(&gWavesetTables, 0, sizeof gWavesetTables);
}

AM_Rect AM_View_Multipoint::curveArea() const {
  return AM_Rect{mBounds.x + 5.0f, mBounds.y + 5.0f, mBounds.width - 10.0f, mBounds.height - 10.0f};
}

// --- values -----------------------------------------------------------------------------------

void AM_View_Multipoint::setParameterValue(std::int32_t port, void* value) {
  AM_ViewControl::setParameterValue(port, value);
  if (port < 0 || port >= mPortCount) return;
  const ParameterInfo* parameter = mPorts[port].parameter;
  if (port == kCurve || port == kWavetables) {
    std::vector<unsigned char>& buffer = port == kCurve ? mCurveSend : mTableSend;
    // This is the pointer sendBlock passes to setValue. Its contents came from the editor's own
    // block, and assigning a vector from its own storage is not allowed, so there is nothing to
    // take over.
    if (value == static_cast<void*>(buffer.data())) return;
    if (!parameter || !value) {
      AM_STD::debugPrintf(
          "AM_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value NULL");
      return;
    }
    const std::size_t size = AM_CurveParts::blockSize(parameter);
    // Bytes beyond the layout go back as they came.
    const auto* bytes = static_cast<const unsigned char*>(value);
    // The buffer keeps the parameter's full size. sendBlock later overwrites only the layout at
    // its front, which leaves the tail as received.
    buffer.assign(bytes, bytes + size);
    if (port == kCurve) {
      // A parameter without the count (8192 bytes) keeps the editor's own.
      std::memcpy(&mCurves, value, std::min<std::size_t>(size, sizeof mCurves));
      // The count must be in range before recountSelection compares indices with it. Points beyond
      // a smaller new count lose their selection there.
      MW::sanitise(mCurves);
      recountSelection();
    } else {
      if (size != sizeof mTables) AM_STD::debugPrintf("oops... Wavevalues size is %d", int(size));
      std::memcpy(&mTables, value, std::min<std::size_t>(size, sizeof mTables));
      MW::sanitise(mTables);
    }
    // A block does not say which of its waves differ, so all are marked.
    tellClientAll();
    invalidate();
  } else if (port == kSelect && parameter && value) {
    // Positions are counted from 0 whatever the parameter's minimum. With minimum 1, a value of
    // 4.6 gives position 3.6: the edited wave is the nearest, index 4, while the stored fraction
    // lets draw morph from index 3 toward 4 by 0.6. The position itself stays unclamped here; only
    // the wave index is held to 0 to 15.
    const float v = *static_cast<const float*>(value) - parameter->minValue;
    mSelectPosition = std::isfinite(v) ? v : 0.0f;
    const auto w = std::int32_t(std::clamp(std::round(mSelectPosition), 0.0f, 15.0f));
    if (w != mCurrentWave) {
      mCurrentWave = w;
      if (mClient) mClient->setSelectedWave(w);
    }
    invalidate();
  } else if (port == kMode && value) {
    const std::int32_t mode = multipointModeOf(*static_cast<const float*>(value));
    if (mode != mMode) {
      mMode = mode;
      // The same wave renders differently in each mode, so the strip's pictures are all out of
      // date.
      tellClientAll();
    }
    invalidate();
  }
}

// Brings mSelectedCount back in line with mSelection after the point count or the flags may have
// changed. Flags at or beyond the count are cleared, so a point added later does not start out
// selected by a stale flag.
void AM_View_Multipoint::recountSelection() {
  mSelectedCount = 0;
  for (std::int32_t i = 0; i < MultipointCurves::kPoints; ++i) {
    if (i >= mCurves.count) mSelection[i] = 0;
    mSelectedCount += mSelection[i] != 0;
  }
}

void AM_View_Multipoint::sendBlock(std::int32_t port, const void* layout, std::size_t bytes) {
  if (!mPorts[port].parameter) return;
  // The receiver reads the parameter's whole size, which may differ from the layout's.
  std::vector<unsigned char>& buffer = port == kCurve ? mCurveSend : mTableSend;
  const std::size_t size = AM_CurveParts::blockSize(mPorts[port].parameter);
  // The buffer is never shorter than the layout, and resizing keeps the tail bytes stored by
  // setParameterValue. When the parameter is smaller than the layout, only the part that fits is
  // copied.
  buffer.resize(std::max(size, bytes));
  std::memcpy(buffer.data(), layout, std::min(size, bytes));
  setValue(port, buffer.data());
}

void AM_View_Multipoint::sendCurves() {
  sendBlock(kCurve, &mCurves, sizeof mCurves);
  invalidate();
}

void AM_View_Multipoint::sendTables() {
  sendBlock(kWavetables, &mTables, sizeof mTables);
  invalidate();
}

void AM_View_Multipoint::tellClientAll() {
  for (std::int32_t w = 0; mClient && w < MultipointCurves::kWaves; ++w) mClient->markWaveDirty(w);
}

void AM_View_Multipoint::tellClientWave(std::int32_t w) {
  if (mClient) mClient->markWaveDirty(w);
}

// --- the strip's operations -------------------------------------------------------------------

void AM_View_Multipoint::selectWave(std::int32_t w) {
  if (w < 0 || w >= MultipointCurves::kWaves) return;
  // Set before the value goes out, so that if the value comes back through setParameterValue the
  // wave already matches and the strip is not called again.
  mCurrentWave = w;
  if (const ParameterInfo* select = mPorts[kSelect].parameter) {
    float value = float(w) + select->minValue;
    // A whole position drops any earlier fraction, so the morph drawn is the wave itself until
    // Select moves again.
    mSelectPosition = float(w);
    setValue(kSelect, &value);
  }
  invalidate();
}

void AM_View_Multipoint::attachClient(AM_View_MultiOrder* client) {
  mClient = client;
  // A newly attached strip has no current wave from this editor yet, so it gets one at once.
  if (mClient) mClient->setSelectedWave(mCurrentWave);
}

// The edit must accept both block types, which is why callers pass generic lambdas. It neither
// records an undo step nor marks waves dirty; callers that need these have to do it themselves.
template <class Edit>
void AM_View_Multipoint::editWaves(Edit&& edit) {
  if (curveMode()) {
    edit(mCurves);
    sendCurves();
  } else {
    edit(mTables);
    sendTables();
  }
}

void AM_View_Multipoint::moveWave(std::int32_t from, std::int32_t to) {
  editWaves([&](auto& waves) { MW::moveWave(waves, from, to); });
}

void AM_View_Multipoint::copyWave(std::int32_t from, std::int32_t to) {
  // Copying a wave onto itself would only send an unchanged block.
  if (from == to) return;
  editWaves([&](auto& waves) { MW::copyWave(waves, from, to); });
}

void AM_View_Multipoint::morphWaves(std::int32_t a, std::int32_t b) {
  // Neighbouring waves have no wave between them to fill; 3 and 5 are the closest pair that does.
  if (std::abs(a - b) <= 1) return;
  editWaves([&](auto& waves) { MW::morphWaves(waves, a, b); });
}

// The result stays valid only until the next render by any editor, so a caller that needs two
// waves must copy the first.
float* AM_View_Multipoint::renderWave(std::int32_t w) {
  w = std::clamp(w, 0, MultipointCurves::kWaves - 1);
  if (curveMode())
    MW::renderCurve(mCurves, w, mMode == kClosed, gWaveRender);
  else
    MW::renderTable(mTables, w, gWaveRender);
  return gWaveRender;
}

float* AM_View_Multipoint::getWavePeaks(std::int32_t w, std::int32_t count) {
  // The peaks replace the samples they were taken from, so afterwards the buffer's first count
  // values are peaks and no longer the waveform.
  MW::peaksInPlace(renderWave(w), count);
  return gWaveRender;
}

// --- menus ------------------------------------------------------------------------------------

namespace {

void addMultipointSeparator(AM_IViewParts& v) {
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
}

void addMultipointItem(AM_IViewParts& v, std::int32_t id, const char* text) {
  v.menus().addMenuItem(0, AM_MenuCommand::own(id), text, 0, 0, 0);
}

void addWavesetItems(AM_IViewParts& v) {
  addMultipointItem(v, AM_View_Multipoint::kCopyWaveset, "copy waveset");
  if (gWavesetFilled) addMultipointItem(v, AM_View_Multipoint::kPasteWaveset, "paste waveset");
}

}  // namespace

bool AM_View_Multipoint::showCurveMenu(const AM_Point& point, std::int32_t hit) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  const std::int32_t n = pointCount();
  if (hit < 0 && n < MultipointCurves::kPoints) {
    // Stored now because the command runs later without a pointer position. x goes from 0 to 1
    // across the area and y from -1 at the top to 1 at the bottom: in an area 90 high, a click
    // 22.5 below the top gives 2 * 22.5 / 90 - 1 = -0.5.
    mInsertPosition = {(point.x - mArea.x) / mArea.width,
                       2.0f * (point.y - mArea.y) / mArea.height - 1.0f};
    addMultipointItem(v, kInsertPoint, "insert point");
    addMultipointSeparator(v);
  } else if (hit >= 1 && n > MultipointCurves::kMinPoints) {
    // Point 0 starts the wave and is never removed; the end position removes the last point.
    mRemoveIndex = std::min(hit, n - 1);
    addMultipointItem(v, kRemovePoint, "remove point");
    addMultipointSeparator(v);
  }
  const bool some = mSelectedCount > 0;
  addMultipointItem(v, kSmooth, some ? "smooth selected" : "all smooth");
  addMultipointItem(v, kLinear, some ? "linear selected" : "all linear");
  addMultipointItem(v, kPeaks, some ? "peaks selected" : "all peaks");
  addMultipointSeparator(v);
  addMultipointItem(v, kDistribute, "distribute all");
  // The limit of 3 must match the one in performCommand, or the label would announce a different
  // action from the one carried out.
  addMultipointItem(v, kClearOrLineUp, mSelectedCount < 3 ? "clear" : "line up selected");
  addMultipointSeparator(v);
  addWavesetItems(v);
  addMultipointSeparator(v);
  buildParameterMenu(0);
  return v.menus().showMenu();
}

bool AM_View_Multipoint::showTableMenu(const AM_Point& point) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  addMultipointItem(v, kBlur, "blur");
  addMultipointItem(v, kSharpen, "sharpen");
  addMultipointItem(v, kMaximize, "maximize");
  addMultipointSeparator(v);
  addWavesetItems(v);
  return v.menus().showMenu();
}

void AM_View_Multipoint::performCommand(std::int32_t command) {
  const std::int32_t w = mCurrentWave;
  // The copy and paste ids, 32 and 33, lie outside both ranges, so they work in any mode. A curve
  // command in table mode, or the reverse, is dropped before an undo step is pushed.
  const bool curves = command >= kInsertPoint && command <= kClearOrLineUp;
  const bool tables = command >= kBlur && command <= kMaximize;
  if ((curves && !curveMode()) || (tables && curveMode())) return;
  // Has to be called before the block is modified, so the step is taken from the old value.
  const auto undo = [this](std::int32_t port) {
    if (mViewMan && mPorts[port].parameter)
      viewParts()->undos().pushParameterUndo(this, port, "Change Parameter");
  };
  if (command == kCopyWaveset) {
    // Both blocks are copied whatever the mode, so a later paste replaces curves and tables
    // together.
    gWavesetCurves = mCurves;
    gWavesetTables = mTables;
    gWavesetFilled = true;
    return;
  }
  if (command == kPasteWaveset) {
    if (!gWavesetFilled) return;
    // Both pushes come before the single commit below.
    undo(kCurve);
    undo(kWavetables);
    mCurves = gWavesetCurves;
    mTables = gWavesetTables;
    // The flags belong to the replaced points, and the pasted block may have a different count.
    std::fill(std::begin(mSelection), std::end(mSelection), 0);
    mSelectedCount = 0;
    sendCurves();
    sendTables();
    tellClientAll();
    if (mViewMan) viewParts()->undos().commitUndo();
    return;
  }
  undo(curves ? kCurve : kWavetables);
  bool changed = true;
  switch (command) {
    case kInsertPoint:
      // A negative result means no point was inserted, so nothing is sent.
      changed = MW::insertPoint(mCurves, w, mMode == kClosed, mInsertPosition.x, mInsertPosition.y,
                                mSelection) >= 0;
      break;
    case kRemovePoint:
      changed = MW::removePoint(mCurves, mRemoveIndex, mSelection);
      break;
    case kSmooth:
      MW::setShapes(mCurves, w, mSelection, MW::kSmooth);
      break;
    case kLinear:
      MW::setShapes(mCurves, w, mSelection, 0.0f);
      break;
    case kPeaks:
      MW::setShapes(mCurves, w, mSelection, -1.0f);
      break;
    case kDistribute:
      MW::distribute(mCurves, w);
      break;
    case kClearOrLineUp:
      // Fewer than three selected points leave none between two ends to line up, so the command
      // clears the wave.
      if (mSelectedCount < 3)
        MW::flatten(mCurves, w);
      else
        changed = MW::lineUp(mCurves, w, mSelection);
      break;
    case kBlur:
      MW::blur(mTables.w[w]);
      break;
    case kSharpen:
      MW::sharpen(mTables.w[w]);
      break;
    case kMaximize:
      MW::maximize(mTables.w[w]);
      break;
    default:
      changed = false;
      break;
  }
  // Inserting and removing change the count and are handed the flags, so the total is taken again.
  recountSelection();
  if (changed) {
    if (curves)
      sendCurves();
    else
      sendTables();
    // The point count is shared by all 16 waves, so adding or removing a point alters each of
    // them; the other commands touch only the current wave.
    if (command == kInsertPoint || command == kRemovePoint)
      tellClientAll();
    else
      tellClientWave(w);
  }
  if (mViewMan) viewParts()->undos().commitUndo();
}
