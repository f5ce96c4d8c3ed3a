/*
 * Shows and edits integer parameters bit by bit, as a column of On/Off rows. rows() turns the
 * maxima of the bound ports into a list of port and bit pairs and records its length in mRows;
 * draw and mouseDown call it before they read mRows, so both work from the current bindings.
 * Drawing tests each row's bit in its port's value. A click finds its row by height, flips that
 * bit and passes the new value to setValue.
 */
#include "AM_View_Radio.h"

#include <algorithm>
#include <cmath>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Modifiers.h"
#include "AM_View_Button.h"
#include "ParameterInfo.h"

namespace {

constexpr std::uint32_t kRadioIntTypes[] = {k_int};
const ParameterPortDescription kRadioPorts[] = {
    {0, "Radio 1", 1, kRadioIntTypes}, {1, "Radio 2", 1, kRadioIntTypes},
    {2, "Radio 3", 1, kRadioIntTypes}, {3, "Radio 4", 1, kRadioIntTypes},
    {4, "Radio 5", 1, kRadioIntTypes}, {5, "Radio 6", 1, kRadioIntTypes},
    {6, "Radio 7", 1, kRadioIntTypes}, {7, "Radio 8", 1, kRadioIntTypes}};
const char kRadioGraphics[2][32] = {"RadioBackground", "RadioForeGround"};

// An integer of a float without undefined behaviour for huge or NaN values.
std::int64_t radioTruncated(float value) {
  // The limits lie just under 2 to the power 53, about 9.007e15, so the clamped value fits the
  // 64-bit result with room to spare. NaN and infinity give 0.
  return std::isfinite(value) ? std::int64_t(std::clamp(double(value), -9.0e15, 9.0e15)) : 0;
}

// The bits a parameter's maximum offers (a negative maximum offers none).
std::uint32_t bitsOf(float maximum) {
  const std::int64_t m = radioTruncated(maximum);
  // The maximum is read as a bit mask, not as a count: 7 offers bits 0 to 2, while 5 offers only
  // bits 0 and 2. A maximum beyond 32 bits becomes a mask with all 32 bits set.
  return m <= 0 ? 0u : std::uint32_t(std::min<std::int64_t>(m, 0xFFFFFFFF));
}

}  // namespace

const AM_ControlTraits AM_View_Radio::kTraits{.typeName = "Radio/Buttongroup",
                                              .designMenuOrder = 140,
                                              .defaultWidth = 30,
                                              .defaultHeight = 100,
                                              .caption = AM_CaptionPlacement::kCentredBelow,
                                              .ports = kRadioPorts,
                                              .colourSlots = AM_View_Button::kColourSlotNames,
                                              .graphicSlots = kRadioGraphics,
                                              .naming = AM_ControlNaming::kTypeAndNextNumber};

AM_View_Radio::AM_View_Radio(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

// The index in the returned list is the row number on screen, which ties drawing and clicking
// together. Ports without a parameter add no rows.
std::vector<AM_View_Radio::Row> AM_View_Radio::rows() {
  std::vector<Row> out;
  for (std::int32_t p = 0; p < mPortCount; ++p) {
    const ParameterInfo* parameter = mPorts[p].parameter;
    if (!parameter) continue;
    const std::uint32_t bits = bitsOf(parameter->maxValue);
    for (std::int32_t b = 0; b < 32; ++b)
      if (bits & (1u << b)) out.push_back(Row{p, b});
  }
  mRows = std::int32_t(out.size());
  return out;
}

std::int32_t AM_View_Radio::rowCount() { return std::int32_t(rows().size()); }

void AM_View_Radio::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& r = mBounds;
  if (AM_Graphic* g = getGraphic(0)) g->paint(context, r, 1.0f);
  const std::vector<Row> all = rows();
  // Row i shows bit "bit" of its port's value.
  std::vector<bool> set(all.size());
  // Packs the rows into one number with row i as bit i, whatever bit the row has in its own port.
  // Three rows with the first and third lit give 1 + 4 = 5.
  double combined = 0.0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::int64_t v = radioTruncated(getValue(all[i].port));
    // A negative value shows its rows as off; without the sign test the cast to unsigned would
    // light the high bits.
    set[i] = v >= 0 && ((std::uint64_t(v) >> all[i].bit) & 1u) != 0;
    if (set[i]) combined += std::ldexp(1.0, std::int32_t(i));
  }
  if (AM_Graphic* g = getGraphic(1)) {
    // The foreground graphic gets a fraction from 0 to 1, here 5 / 7 for the three rows above.
    // With no rows full is 0, so the test on mRows avoids dividing by it.
    const double full = std::ldexp(1.0, mRows) - 1.0;
    g->paint(context, r, mRows > 0 ? float(combined / full) : 0.0f);
  }
  const float rowHeight = mRows > 0 ? r.height / float(mRows) : r.height;
  AM_Colour* background = getColour(AM_View_Button::kBackground);
  AM_Colour* hilite = getColour(AM_View_Button::kBackgroundHilite);
  if (hilite && mRows > 0) {
    for (std::int32_t i = 0; i < mRows; ++i)
      if (AM_Colour* fill = set[std::size_t(i)] ? hilite : background) {
        context->setPaintColour(fill);
        context->fillRect(AM_Rect{r.x, r.y + rowHeight * float(i), r.width, rowHeight});
      }
  } else if (background) {
    context->setPaintColour(background);
    context->fillRect(r);
  }
  if (AM_Colour* border = getColour(AM_View_Button::kBorder)) {
    context->setPaintColour(border);
    // The half-pixel inset keeps the one-pixel stroke inside the bounds.
    context->strokeRect(AM_Rect{r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
    for (std::int32_t i = 1; i < mRows; ++i) {
      const float y = r.y + rowHeight * float(i);
      context->drawLine(AM_Point{r.x, y}, AM_Point{r.x + r.width, y}, 1.0f);
    }
  }
  AM_Colour* text = getColour(AM_View_Button::kText);
  AM_Colour* textHilite = getColour(AM_View_Button::kTextHilite);
  context->setFontSize(mFontSize);
  for (std::int32_t i = 0; i < mRows; ++i) {
    AM_Colour* colour = set[std::size_t(i)] && textHilite ? textHilite : text;
    if (!colour) continue;
    context->setPaintColour(colour);
    const AM_Rect row{r.x, r.y + rowHeight * float(i) + mTextOffset, r.width, rowHeight};
    context->drawText(set[std::size_t(i)] ? "On" : "Off", row, mTextAlignment[0],
                      mTextAlignment[1] == 1);
  }
}

bool AM_View_Radio::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  const std::vector<Row> all = rows();
  if (mBounds.height <= 0.0f) return false;
  const float at = (point.y - mBounds.y) * (float(mRows) + 0.5f) / mBounds.height;
  // The negated test refuses NaN as well as points above the control, before the conversion to an
  // unsigned index.
  if (!(at >= 0.0f)) return false;
  const std::size_t row = std::size_t(at);
  if (row >= all.size()) return false;
  const Row& hit = all[row];
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    mMenuPort = hit.port;
    if (!mViewMan) return false;
    viewParts()->menus().beginMenu(this, point, 0);
    // The parameter menu lists the ports' parameters; the clicked one's port is remembered.
    buildParameterMenu(0);
    return viewParts()->menus().showMenu();
  }
  float value = getValue(hit.port);
  const std::int64_t v = radioTruncated(value);
  if (hit.bit < 0 || hit.bit >= 32) {
    AM_STD::debugPrintf("can't flipBitForMaxValue");
  } else {
    // Exclusive or flips the clicked bit alone: 5 with bit 1 clicked becomes 7, and a second click
    // makes it 5 again. A negative value counts as 0 first.
    value = float((v < 0 ? 0 : v) ^ (std::int64_t(1) << hit.bit));
  }
  setValue(hit.port, &value);
  return false;
}
