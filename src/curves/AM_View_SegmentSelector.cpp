/*
 * Shows four rows of eight on/off cells, lets the mouse paint them and marks a playing column in
 * each row. A row travels as one number whose bits are its cells: setParameterValue unpacks it
 * into mCells, and mouseDrag changes a cell and sends the row's whole mask back. Row buttons on
 * the listener ports choose whether edits go to one row or to the row under the pointer, which
 * editedRow decides for painting and hovering alike. The timer reads the meters and moves the
 * shown brightness towards targetOf, and draw paints the result.
 */
#include "AM_View_SegmentSelector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AM_ClipScope.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_ControlGeometry.h"
#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "ParameterInfo.h"

namespace {

// The order matters: a row's number is also its mask port, and its meter port is that number plus
// kRows.
const ParameterPortDescription kSelectorPorts[] = {
    {0, "Select A", 1, AM_CurveParts::kIntTypes},  {1, "Select B", 1, AM_CurveParts::kIntTypes},
    {2, "Select C", 1, AM_CurveParts::kIntTypes},  {3, "Select D", 1, AM_CurveParts::kIntTypes},
    {4, "Meter A", 1, AM_CurveParts::kMeterTypes}, {5, "Meter B", 1, AM_CurveParts::kMeterTypes},
    {6, "Meter C", 1, AM_CurveParts::kMeterTypes}, {7, "Meter D", 1, AM_CurveParts::kMeterTypes}};
const ParameterPortDescription kRowButtonPorts[] = {{0, "Row 1", 1, AM_CurveParts::kIntTypes},
                                                    {1, "Row 2", 1, AM_CurveParts::kIntTypes},
                                                    {2, "Row 3", 1, AM_CurveParts::kIntTypes},
                                                    {3, "Row 4", 1, AM_CurveParts::kIntTypes}};
// The row colours, like the row graphics below, must stay consecutive, as draw finds them by
// adding the row to the first one.
const char kSelectorColourNames[7][32] = {"Background", "Border", "SelectFrame", "Row1",
                                          "Row2",       "Row3",   "Row4"};
const char kSelectorGraphicNames[5][32] = {"Background", "Row1", "Row2", "Row3", "Row4"};
const char kLayoutNames[2][32] = {"rows", "2x2"};

// The nearest whole number of a value from a parameter or a meter; -1 for one that is none.
std::int64_t nearestWhole(float v) {
  // Callers that must tell a NaN or infinity from a real -1 have to test for it themselves.
  if (!std::isfinite(v)) return -1;
  // Halves round up, so 2.5 gives 3 and -0.5 gives 0. The clamp keeps the conversion to an integer
  // in range, which would otherwise be undefined for huge values.
  return std::int64_t(std::floor(std::clamp(v, -1e12f, 1e12f) + 0.5f));
}

}  // namespace

const AM_ControlTraits AM_View_SegmentSelector::kTraits{
    .typeName = "SegmentSelector",
    .designMenuOrder = 830,
    .defaultWidth = 256,
    .defaultHeight = 64,
    .caption = AM_CaptionPlacement::kCentredBelow,
    .ports = kSelectorPorts,
    .listenerPorts = kRowButtonPorts,
    .colourSlots = kSelectorColourNames,
    .graphicSlots = kSelectorGraphicNames,
    .inTimerChain = true};

AM_View_SegmentSelector::AM_View_SegmentSelector(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  // Cells start at the unlit brightness, so unlit ones have nothing to fade when the timer begins.
  for (auto& row : mShown) std::fill(std::begin(row), std::end(row), mValueLow);
  using P = AM_View_Property;
  mProperties[0] = P::makeInt("layout", &mLayout, 0, 1, 1, kLayoutNames, 2);
  mProperties[1] =
      P::makeInt("handle shape", &mHandleShape, 0, 1, 0, AM_CurveParts::kDotShapeNames, 2);
  mProperties[2] = P::makeFloat("handle width", &mHandleWidth, 10, 100, 80, 1);
  mProperties[3] = P::makeFloat("handle height", &mHandleHeight, 10, 100, 80, 1);
  mProperties[4] = P::makeFloat("handle x off", &mHandleXOff, -50, 50, 0, 1);
  mProperties[5] = P::makeFloat("handle y off", &mHandleYOff, -50, 50, 0, 1);
  mProperties[6] = P::makeFloat("pinch X", &mPinchX, -50, 50, 0, 1);
  mProperties[7] = P::makeFloat("pinch Y", &mPinchY, -50, 50, 0, 1);
  mProperties[8] = P::makeFloat("mouse over inset", &mMouseOverInset, -2, 2, 0.5f, 0.1f);
  mProperties[9] = P::makeFloat("value high", &mValueHigh, 0, 1, 0.7f, 0.01f);
  mProperties[10] = P::makeFloat("value low", &mValueLow, 0, 1, 0.1f, 0.01f);
  mProperties[11] = P::makeFloat("soft fade", &mSoftFade, 0, 0.3f, 0.1f, 0.01f);
}

// --- geometry ---------------------------------------------------------------------------------

AM_Rect AM_View_SegmentSelector::cellRect(std::int32_t column, std::int32_t row,
                                          bool drawing) const {
  // Without drawing, the answer is the whole slot, used for hit tests; with it, the smaller
  // visible cell after pinch, size and offset. Clicks in the gaps between visible cells therefore
  // still count.
  const AM_Rect& b = mBounds;
  float top = b.y, height = b.height;
  if (drawing) {
    // A positive pinch pulls the rows towards the middle: 50 on a height of 64 gives p = -16, so
    // the rows fill the 32 units starting 16 below the top. A negative one spreads them past the
    // bounds.
    const float p = -mPinchY * 0.005f * b.height;
    top = b.y - p;
    height = b.height + 2.0f * p;
  }
  AM_Rect slot{b.x, top, b.width, height};
  bool odd = false;
  if (mLayout == kRowsLayout) {
    slot.width = b.width * 0.125f;
    slot.height = height * 0.25f;
    slot.x = b.x + float(column) * slot.width;
    slot.y = top + float(row) * slot.height;
  } else if (mLayout == kTwoByTwo) {
    slot.width = b.width * 0.0625f;
    slot.height = height * 0.5f;
    // The four rows of a column form a block of two by two, rows 0 and 1 above rows 2 and 3. In
    // bounds of 256 by 64, row 3 of column 2 sits at x = (1 + 4) * 16 = 80, y = 32.
    slot.x = b.x + float((row & 1) + column * 2) * slot.width;
    slot.y = top + float(row / 2) * slot.height;
    odd = (row & 1) != 0;
  }
  if (!drawing) return slot;
  // Pinching narrows both cells of a pair but keeps the gap between them. With width 80, pinch 20
  // and no offset, the even cell spans 20 to 80 per cent of its slot and the odd one 0 to 60, so
  // the gap stays at 20.
  const double px = odd ? -mPinchX : mPinchX;
  const double w = slot.width, h = slot.height;
  AM_Rect cell;
  cell.width = float((double(mHandleWidth) - mPinchX) * 0.01 * w);
  cell.height = float(double(mHandleHeight) * 0.01 * h);
  cell.x = float(slot.x + ((100.0 - mHandleWidth + px) * 0.5 + mHandleXOff) * 0.01 * w);
  cell.y = float(slot.y + ((100.0 - mHandleHeight) * 0.5 + mHandleYOff) * 0.01 * h);
  return cell;
}

bool AM_View_SegmentSelector::slotAt(const AM_Point& point, std::int32_t& row,
                                     std::int32_t& column) const {
  // On an edge shared by two slots the first match wins. A miss leaves row and column untouched,
  // which trackPointer relies on with its -1 values.
  for (std::int32_t r = 0; r < kRows; ++r)
    for (std::int32_t c = 0; c < kColumns; ++c)
      if (rectContainsPoint(cellRect(c, r, false), point)) {
        row = r;
        column = c;
        return true;
      }
  return false;
}

std::int32_t AM_View_SegmentSelector::editedRow(std::int32_t row) const {
  // With one row selected, the pointer's height no longer matters: each press edits that row at
  // the pointer's column.
  return !mAllRows && mSelectedRow >= 0 && mSelectedRow < kRows ? mSelectedRow : row;
}

// --- values and row buttons -------------------------------------------------------------------

void AM_View_SegmentSelector::setParameterValue(std::int32_t port, void* value) {
  if (port >= 0 && port < kRows && value) {
    // Bits above 7 are dropped; a value that is no number lights none.
    const float v = *static_cast<const float*>(value);
    // The finite test is needed although nearestWhole has its own: its -1 would have all eight low
    // bits set and light the whole row. A value of 5 lights columns 0 and 2.
    const std::uint32_t mask = std::isfinite(v) ? std::uint32_t(nearestWhole(v) & 0xFF) : 0u;
    bool changed = false;
    for (std::int32_t c = 0; c < kColumns; ++c) {
      const std::uint8_t on = (mask >> c) & 1u;
      changed |= mCells[port][c] != on;
      mCells[port][c] = on;
    }
    if (changed) invalidate();
  }
  AM_ViewControl::setParameterValue(port, value);
}

void AM_View_SegmentSelector::listenerValueChanged(std::int32_t listenerPort, void* value) {
  // mBusy is set while validateRowSelect writes to the buttons, so their echoes do not come back
  // as presses.
  if (mBusy || !value || listenerPort < 0 || listenerPort >= kRows) return;
  const bool on = *static_cast<const float*>(value) != 0.0f;
  // A bound button's change arrives twice (the echo to every port of its parameter, then its own
  // value): the second would undo what the first chose; it only lights the buttons again, as the
  // button has shown its own value meanwhile.
  if (mHeard[listenerPort] == std::int8_t(on)) {
    validateRowSelect();
    return;
  }
  mHeard[listenerPort] = std::int8_t(on);
  if (on && listenerPort == mSelectedRow && !mAllRows) {
    AM_STD::debugPrintf("switching on the row that's switched on...");
  } else if (!on && listenerPort == mSelectedRow) {
    // Switching off the selected row's button returns to editing all rows, and validateRowSelect
    // then lights all the buttons.
    mSelectedRow = -1;
    mAllRows = true;
  } else {
    // Taken for on and off alike: while all buttons are lit, pressing one switches it off, and
    // that has to select its row.
    mAllRows = false;
    mSelectedRow = listenerPort;
  }
  validateRowSelect();
}

void AM_View_SegmentSelector::validateRowSelect() {
  AM_STD::debugPrintf("validateRowSelect()");
  mBusy = true;
  for (std::int32_t i = 0; i < kRows; ++i) {
    ParameterPort* target = listenerTarget(i);
    if (!target || !target->control || !target->description) continue;
    float v = mAllRows || i == mSelectedRow ? 1.0f : 0.0f;
    target->control->setParameterValue(target->description->index, &v);
  }
  mBusy = false;
}

// --- mouse ------------------------------------------------------------------------------------

bool AM_View_SegmentSelector::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  std::int32_t r = 0, c = 0;
  // The pressed cell decides the value for the whole drag: starting on a lit cell clears every
  // cell crossed, starting on a dark one lights them.
  if (slotAt(point, r, c)) mPaint = mCells[editedRow(r)][c] ? 0 : 1;
  mLast = point;
  mouseDrag(point, modifiers);
  // Taken also outside the cells, so that a drag may start there.
  return true;
}

void AM_View_SegmentSelector::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  trackPointer(mLast, point);
  std::int32_t r = 0, c = 0;
  if (!slotAt(point, r, c)) return;
  r = editedRow(r);
  // Nothing is sent while the pointer stays on a cell that already has the painted value.
  if (mCells[r][c] == mPaint) return;
  mCells[r][c] = mPaint;
  std::uint32_t mask = 0;
  // The port carries the whole row, so the mask is rebuilt from all its cells after the change:
  // columns 0 and 3 give 1 + 8 = 9.
  for (std::int32_t k = 0; k < kColumns; ++k) mask |= std::uint32_t(mCells[r][k]) << k;
  float value = float(mask);
  setValue(r, &value);
  invalidate();
}

void AM_View_SegmentSelector::trackPointer(const AM_Point& previous, const AM_Point& point) {
  std::int32_t pr = -1, pc = -1;
  slotAt(previous, pr, pc);
  mHoverRow = mHoverColumn = -1;
  std::int32_t r = 0, c = 0;
  if (slotAt(point, r, c)) {
    mHoverRow = editedRow(r);
    mHoverColumn = c;
  }
  // Must come after the lookup of the previous point: mouseDrag passes mLast itself by reference,
  // so an earlier assignment would overwrite it.
  mLast = point;
  if (pr != mHoverRow || pc != mHoverColumn) invalidate();
}

void AM_View_SegmentSelector::mouseExited() {
  if (mHoverRow < 0) return;
  mHoverRow = mHoverColumn = -1;
  invalidate();
}

// --- timer ------------------------------------------------------------------------------------

float AM_View_SegmentSelector::targetOf(std::int32_t row, std::int32_t column) const {
  // The playing column overrides the cell's own state, lit or not.
  if (column == mPlaying[row]) return 1.0f;
  return mCells[row][column] ? mValueHigh : mValueLow;
}

void AM_View_SegmentSelector::timer() {
  // Forgetting the heard values each tick limits the repeat check to changes arriving between two
  // ticks; a later press with the same value counts again.
  std::fill(std::begin(mHeard), std::end(mHeard), std::int8_t(-1));
  bool changed = false;
  for (std::int32_t r = 0; r < kRows; ++r) {
    if (!mPorts[kRows + r].parameter) continue;
    const std::int64_t whole = nearestWhole(getValue(kRows + r));
    // Both ends of the clamp lie outside the columns, so a meter beyond them marks none: 3.4 plays
    // column 3, while 20 becomes 8 and matches no cell.
    const std::int32_t playing = std::int32_t(std::clamp<std::int64_t>(whole, -1, kColumns));
    changed |= playing != mPlaying[r];
    mPlaying[r] = playing;
  }
  // fadeStep must stand first, as the short circuit would otherwise skip a fade step whenever a
  // meter moved.
  if (fadeStep() || changed) invalidate();
}

bool AM_View_SegmentSelector::fadeStep() {
  if (!(mSoftFade > 0.0f)) return false;
  bool changed = false;
  for (std::int32_t r = 0; r < kRows; ++r)
    for (std::int32_t c = 0; c < kColumns; ++c) {
      float& shown = mShown[r][c];
      const float target = targetOf(r, c);
      float next = shown;
      if (shown > target) {
        next = shown - mSoftFade;
        // Steps of 0.1 from 1 reach 0.7 in three ticks, not in three and a rounding error.
        if (next < target + 1e-5f) next = target;
      } else if (shown < target || !(shown == shown)) {
        // Brightness rises at once and only falls gradually, so a playing column leaves a fading
        // trail. A NaN is replaced here too, since it would fail both comparisons for good.
        next = target;
      }
      changed |= next != shown;
      shown = next;
    }
  return changed;
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_SegmentSelector::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  AM_ClipScope clip(context, b);
  paintBackdrop(context, b, getColour(kBackground), getColour(kBorder), 0.8f);
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, b, 1.0f);
  const bool circles = mHandleShape == 1;
  // Circles stay inside the border's unit: each is as large as the outermost one may be (a cell
  // whose centre lies outside sets no bound).
  float largestRadius = std::numeric_limits<float>::infinity();
  if (circles) {
    const float left = b.x + 1.0f, top = b.y + 1.0f;
    const float right = b.x + b.width - 1.0f, bottom = b.y + b.height - 1.0f;
    for (std::int32_t r = 0; r < kRows; ++r)
      for (std::int32_t c = 0; c < kColumns; ++c) {
        const AM_Rect cell = cellRect(c, r, true);
        const float x = cell.x + cell.width * 0.5f, y = cell.y + cell.height * 0.5f;
        if (!(x >= left && x <= right && y >= top && y <= bottom)) continue;
        // In bounds of 256 by 64 with rows layout and cells at 100 per cent, the corner centre is
        // (16, 8), so the limit is 7 although the cell alone would allow 8.
        largestRadius = std::min({largestRadius, x - left, right - x, y - top, bottom - y});
      }
  }
  for (std::int32_t r = 0; r < kRows; ++r) {
    AM_Colour* rowColour = getColour(kRow1 + r);
    AM_Graphic* rowGraphic = getGraphic(1 + r);
    for (std::int32_t c = 0; c < kColumns; ++c) {
      // Without a fade mShown is no longer updated, so the target is used directly.
      const float a = mSoftFade > 0.0f ? mShown[r][c] : targetOf(r, c);
      const AM_Rect cell = cellRect(c, r, true);
      const AM_Point centre{cell.x + cell.width * 0.5f, cell.y + cell.height * 0.5f};
      const float radius = std::min(std::min(cell.width, cell.height) * 0.5f, largestRadius);
      if (rowGraphic) {
        rowGraphic->paint(context, cell, 0.0f, 0.0f, a, nullptr, nullptr);
      } else {
        const bool gradient = rowColour && rowColour->isGradient();
        bool paint = true;
        if (gradient) {
          // Full brightness takes the start of the gradient and lower values move towards its end.
          // Zero still paints, unlike a plain colour, which would be fully transparent.
          context->setPaintFromGradient(rowColour, 1.0f - a);
        } else {
          float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
          if (rowColour) rowColour->getRGBAf(rgba);
          paint = a != 0.0f;
          mCellColour.setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3] * a);
          context->setPaintColour(&mCellColour);
        }
        if (paint) {
          if (circles)
            context->fillCircle(centre, radius);
          else
            context->fillRect(cell);
        }
      }
      // The hover row has already gone through editedRow, so the frame marks the cell a press
      // would change, not always the one under the pointer.
      if (r != mHoverRow || c != mHoverColumn) continue;
      AM_Colour* frame = getColour(kSelectFrame);
      if (!frame) frame = rowColour;
      if (!frame) continue;
      context->setPaintColour(frame);
      if (circles)
        context->strokeCircle(centre, radius + 0.5f, 1.0f);
      else
        context->strokeRect(
            AM_Rect{cell.x - 0.5f, cell.y - 0.5f, cell.width + 1.0f, cell.height + 1.0f}, 1.0f);
    }
  }
}
