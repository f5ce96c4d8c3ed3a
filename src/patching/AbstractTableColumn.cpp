// The table's columns and interactions (AbstractTableColumn.h).
#include "AbstractTableColumn.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_View_AbstractTableControl.h"

namespace abstract_table_column_cpp {
namespace {

// Cuts names to 31 characters plus the terminator; null becomes an empty name.
void copyName(char (&to)[32], const char* from) {
  std::snprintf(to, sizeof to, "%s", from ? from : "");
}

}  // namespace
}  // namespace abstract_table_column_cpp

using namespace abstract_table_column_cpp;

// --- element ------------------------------------------------------------------------------------

AM_View_Property* AM_ViewControl_Element::propertyAt(std::int32_t index) {
  // The returned pointer goes into the vector's storage, so a later push_back on mProperties can
  // leave it dangling.
  if (index < 0 || index >= propertyCount()) return nullptr;
  return &mProperties[std::size_t(index)];
}

void AM_ViewControl_Element::addGraphicSlot(const char* name, std::int32_t* index) {
  AM_ElementSlot slot;
  copyName(slot.name, name);
  // Only the address is stored, so index must outlive this element; columns pass their own
  // members, which copying the element would break.
  slot.index = index;
  mGraphicSlots.push_back(slot);
}

void AM_ViewControl_Element::renameProperty(std::int32_t index, const char* name) {
  if (AM_View_Property* p = propertyAt(index)) copyName(p->name, name);
}

void AM_ViewControl_Element::addColourSlot(const char* name, std::int32_t* index) {
  AM_ElementSlot slot;
  copyName(slot.name, name);
  slot.index = index;
  mColourSlots.push_back(slot);
}

// --- interactions -------------------------------------------------------------------------------

void AbstractTableColumnInteraction::attachTable(AM_View_AbstractTableControl* table) {
  // Set before the hook so that an override of onAttachTable can already use the table.
  mTable = table;
  onAttachTable();
}

bool AbstractTableColumnInteraction::mouseDown(const AM_Point& point, std::uint32_t modifiers,
                                               std::int32_t row) {
  // Row and active flag are stored before the handler runs: the drag handlers get no row and read
  // mRow instead. The flag is set whatever the handler returns.
  mRow = row;
  mActive = true;
  return onMouseDown(point, modifiers, row);
}

void AbstractTableColumnInteraction::mouseUp() {
  mActive = false;
  onMouseUp();
}

void AbstractTableColumnInteraction::doubleClick(const AM_Point& point, std::uint32_t modifiers) {
  // Ends the press first, so onMouseUp has run and mActive is false by the time the double-click
  // handler starts. mRow keeps the pressed row.
  mouseUp();
  onDoubleClick(point, modifiers);
}

bool ShowAddRowInteraction::onMouseDown(const AM_Point& /*point*/, std::uint32_t /*modifiers*/,
                                        std::int32_t /*row*/) {
  if (mTable) mTable->setAddRowShown(true);
  return true;
}

// Turns vertical movement into whole steps subtracted from the current value. With sensitivity
// 0.25 and movement.y -10, steps is -2.5, the cast drops the fraction to -2, and 60 becomes 62.
bool DragIntValueInteraction::onMouseDrag(const AM_Point& /*point*/, const AM_Point& movement) {
  const float steps = mSensitivity * movement.y;
  // Written as a negated >= so that a NaN movement is rejected too, before the cast to an integer.
  if (!(std::fabs(steps) >= 1.0f)) return false;
  const std::int32_t current = getValue(mRow);
  std::int32_t next = current - std::int32_t(steps);
  next = std::max(mMinimum, std::min(mMaximum, next));
  // At a limit the clamped value equals the current one, so setValue is not called and the drag
  // reports no change.
  if (next == current) return false;
  setValue(mRow, next);
  return true;
}

bool DragFloatValueInteraction::onMouseDown(const AM_Point& /*point*/, std::uint32_t modifiers,
                                            std::int32_t row) {
  // The range is read once per press and onMouseDrag uses these copies, so a range that changes
  // during a drag takes effect at the next press.
  mMinimum = getMinimum(row);
  mMaximum = getMaximum(row);
  mRange = mMaximum - mMinimum;
  mDefault = getDefault(row);
  mFine = (modifiers & kFine) != 0;
  return true;
}

// Scales movement by the captured range and subtracts it from the current value. With range 24,
// sensitivity 1 and movement.y -10, d is -2.4 and the value rises by 2.4, or by 0.024 in fine
// mode.
bool DragFloatValueInteraction::onMouseDrag(const AM_Point& /*point*/, const AM_Point& movement) {
  float d = 0.0f;
  if (mDirection == 0) {
    d = movement.y;
  } else if (mDirection == 1) {
    // Negated so that both directions share the subtraction below: leftward movement gives a
    // positive -x and therefore lowers d's counterpart only through its sign.
    d = -movement.x;
  } else {
    AM_STD::debugPrintf("DragFloatValueInteraction::onMouseDrag: you forgot something here");
    return false;
  }
  // The threshold applies to the raw movement, before range, sensitivity and fine scaling, so fine
  // mode needs no longer drag to start. NaN fails the test as well.
  if (!(std::fabs(d) >= 0.2f)) return false;
  d = d * mRange / 100.0f * mSensitivity;
  if (mFine) d *= 0.01f;
  const float current = getValue(mRow);
  const float next = std::min(mMaximum, std::max(mMinimum, current - d));
  if (next == current) return false;
  setValue(mRow, next);
  return true;
}

// --- columns ------------------------------------------------------------------------------------

AbstractTableColumn::AbstractTableColumn(const char* name, std::int32_t columnId,
                                         AbstractTableColumnInteraction* interaction,
                                         std::int32_t alignment)
    : mName(name ? name : ""),
      mColumnId(columnId),
      mAlignment(alignment),
      mInteraction(interaction) {
  // An empty name is only reported, not refused; the width property is then called plain "width".
  if (mName.empty())
    AM_STD::debugPrintf(
        "if you want to define a column without header/headline. you should override "
        "getWidthPropertyName as the name is defining the with propertys name.");
  addWidthProperty();
}

// The column owns its interaction, so one interaction must not be given to two columns. Deleting
// null is harmless for inert columns.
AbstractTableColumn::~AbstractTableColumn() { delete mInteraction; }

void AbstractTableColumn::addWidthProperty() {
  mProperties.push_back(AM_View_Property::makeFloat(getWidthPropertyName().c_str(), &mWidth, 10.0f,
                                                    350.0f, 100.0f, 1.0f));
}

// The column's own hook runs before the interaction is attached, so onAttachTable must not expect
// the interaction to know this table yet.
void AbstractTableColumn::attachTable(AM_View_AbstractTableControl* table) {
  mTable = table;
  onAttachTable();
  if (mInteraction) mInteraction->attachTable(table);
}

// Draws fill, outline, then text, so the text ends up on top. It reads the font size and offsets
// from mTable, so the column must be attached before anything is drawn.
void AbstractTableColumn::drawTextCell(AM_Context* context, const char* text, float y,
                                       float rowHeight, AM_Colour* outline, AM_Colour* textColour,
                                       AM_Colour* background) {
  if (background) {
    context->setPaintColour(background);
    // Inset by one pixel on each side, which leaves the cell's edge to the outline; a null
    // background skips the fill.
    context->fillRect({mX + 1.0f, y + 1.0f, mWidth - 2.0f, rowHeight - 2.0f});
  }
  context->setPaintColour(outline);
  context->strokeRect({mX + 0.5f, y + 0.5f, mWidth - 1.0f, rowHeight - 1.0f}, 1.0f);
  const float fontSize = mTable->getFontSize();
  // Alignment 0 gets a left padding of half the font size, 6 px at size 12. The text width shrinks
  // by the same amount, so its right edge stays at the cell's edge.
  const float shift = mAlignment == 0 ? 0.5f * fontSize : 0.0f;
  context->setPaintColour(textColour);
  context->drawText(text, {mX + shift, y + mTable->vOffset(), mWidth - shift, fontSize * 1.1f},
                    mAlignment, mTable->vAlignment() == 1);
}

GenericTableColumn_Trigger::GenericTableColumn_Trigger(const char* name, std::int32_t columnId,
                                                       AbstractTableColumnInteraction* interaction,
                                                       const char* graphicSlot,
                                                       std::int32_t alignment)
    : AbstractTableColumn(name, columnId, interaction, alignment) {
  // The index stays -1 until a table fills the slot, which is why drawCell tests it before asking
  // for the graphic.
  addGraphicSlot(graphicSlot, &mGraphicIndex);
}

void GenericTableColumn_Trigger::drawCell(AM_Context* context, std::int32_t /*row*/, float y,
                                          float /*rowHeight*/, AM_Colour* outline,
                                          AM_Colour* /*text*/, AM_Colour* /*background*/) {
  // The height comes from mWidth and the row height is ignored, so the box fits its row only while
  // the column is as wide as the row is high, as isSquare asks.
  const AM_Rect box{mX + 0.5f, y + 0.5f, mWidth - 1.0f, mWidth - 1.0f};
  if (mGraphicIndex >= 0)
    if (AM_Graphic* graphic = mTable->getGraphic(mGraphicIndex)) graphic->paint(context, box, 1.0f);
  context->setPaintColour(outline);
  context->strokeRect(box, 1.0f);
}

GenericTableColumn_Enum::GenericTableColumn_Enum(const char* name, std::int32_t columnId,
                                                 IntValueInteraction* interaction,
                                                 const char (*names)[32], std::int32_t count)
    : AbstractTableColumn(name, columnId, interaction), mNames(names), mCount(count) {}

void GenericTableColumn_Enum::drawCell(AM_Context* context, std::int32_t row, float y,
                                       float rowHeight, AM_Colour* outline, AM_Colour* text,
                                       AM_Colour* background) {
  // The cast holds because the constructor accepts nothing but an IntValueInteraction; it must not
  // be null here. getValueIndex lets an interaction map stored values to list positions.
  const std::int32_t index = static_cast<IntValueInteraction*>(mInteraction)->getValueIndex(row);
  char number[16];
  const char* shown = number;
  // An index outside the list shows as a number rather than reading past the names.
  if (mNames && index >= 0 && index < mCount) {
    char name[33];
    // A name may fill all 32 bytes without a terminator, so it is copied into 33 bytes and ended
    // here.
    std::memcpy(name, mNames[index], 32);
    name[32] = '\0';
    drawTextCell(context, name, y, rowHeight, outline, text, background);
    return;
  }
  std::snprintf(number, sizeof number, "%d", int(index));
  drawTextCell(context, shown, y, rowHeight, outline, text, background);
}

GenericTableColumn_FloatValueDisplay::GenericTableColumn_FloatValueDisplay(
    const char* name, std::int32_t columnId, DragFloatValueInteraction* interaction)
    : AbstractTableColumn(name, columnId, interaction) {}

void GenericTableColumn_FloatValueDisplay::drawCell(AM_Context* context, std::int32_t row, float y,
                                                    float rowHeight, AM_Colour* outline,
                                                    AM_Colour* text, AM_Colour* background) {
  auto* interaction = static_cast<DragFloatValueInteraction*>(mInteraction);
  // Doubles as the text of an empty cell, whose value is never asked for. 64 bytes hold even the
  // largest float, which %f writes with 39 digits before the point.
  char value[64] = "-";
  if (!interaction->isCellEmpty(row))
    std::snprintf(value, sizeof value, "%f", double(interaction->getValue(row)));
  drawTextCell(context, value, y, rowHeight, outline, text, background);
}

GenericTableColumn_FloatValueSlider::GenericTableColumn_FloatValueSlider(
    const char* name, std::int32_t columnId, DragFloatValueInteraction* interaction)
    : AbstractTableColumn(name, columnId, interaction) {
  // Both images are requested up front because the choice between them is made per row in
  // drawCell, from the sign of that row's minimum.
  addGraphicSlot("backGroundImageUni", &mUniImage);
  addGraphicSlot("backGroundImageBi", &mBiImage);
  addColourSlot("SliderHandleNeutral", &mHandleNeutral);
  addColourSlot("SliderHandle", &mHandle);
  addColourSlot("ValueMeter", &mMeter);
  mProperties.push_back(
      AM_View_Property::makeFloat("valueBarHeightShrink", &mBarShrink, 0.0f, 20.0f, 5.0f, 0.1f));
  mProperties.push_back(AM_View_Property::makeFloat("valueBarHeightYOffset", &mBarYOffset, -10.0f,
                                                    10.0f, 0.0f, 0.1f));
}

// For 0 .. 10 a value of 2.5 gives 0.25; for -12 .. 12 a value of -6 gives -0.5 * 0.5 + 0.5 =
// 0.25. A zero divisor yields the middle for bipolar ranges and the left end otherwise.
float GenericTableColumn_FloatValueSlider::barPosition(float value, float minimum, float maximum) {
  float h = 0.0f;
  if (minimum < 0.0f)
    h = maximum != 0.0f ? value / maximum * 0.5f + 0.5f : 0.5f;
  else
    h = maximum != minimum ? (value - minimum) / (maximum - minimum) : 0.0f;
  // A value outside its range (a row the engine has not clamped yet) stays on the bar.
  return std::max(0.0f, std::min(1.0f, h));
}

// Paints back to front: background, outline, image, value bar, handle. Image, bar and handle share
// r, so a change to it moves all three together.
void GenericTableColumn_FloatValueSlider::drawCell(AM_Context* context, std::int32_t row, float y,
                                                   float rowHeight, AM_Colour* outline,
                                                   AM_Colour* text, AM_Colour* background) {
  auto* interaction = static_cast<DragFloatValueInteraction*>(mInteraction);
  if (interaction->isCellEmpty(row)) {
    drawTextCell(context, "-", y, rowHeight, outline, text, background);
    return;
  }
  const float v = interaction->getValue(row), d = interaction->getDefault(row);
  const float lo = interaction->getMinimum(row), hi = interaction->getMaximum(row);
  const bool bipolar = lo < 0.0f;
  const float h = barPosition(v, lo, hi);
  AM_Rect r{mX + 1.0f, y + 1.0f, mWidth - 2.0f, rowHeight - 2.0f};
  if (background) {
    context->setPaintColour(background);
    context->fillRect(r);
  }
  context->setPaintColour(outline);
  context->strokeRect({mX + 0.5f, y + 0.5f, mWidth - 1.0f, rowHeight - 1.0f}, 1.0f);
  // The handle colour is looked up before the image is painted because its presence decides how
  // wide the track is.
  AM_Colour* handle = mHandle >= 0 ? mTable->getColour(mHandle) : nullptr;
  if (handle) {
    // Half the handle's width is reserved at both ends. In a 100 px cell the track runs from 4.5
    // to 95.5, so at h = 1 the handle's right corner lands on 99, inside the outline.
    r.x += 3.5f;
    r.width -= 7.0f;
  }
  const std::int32_t image = bipolar ? mBiImage : mUniImage;
  if (image >= 0)
    if (AM_Graphic* graphic = mTable->getGraphic(image)) graphic->paint(context, r, 1.0f);
  // A 30 px row gives r.height 28; with shrink 5 the bar is 17 high and starts 6.5 below y. The
  // offset shifts the bar without resizing it, and the height stops at 0 in rows too low for the
  // shrink.
  const float top = r.y + mBarShrink + 0.5f + mBarYOffset;
  const float height = std::max(0.0f, r.height - 2.0f * (mBarShrink + 0.5f));
  AM_Rect bar{r.x, top, r.width * h, height};
  if (bipolar) {
    // Bipolar bars grow from the middle towards the value. On a 91 px track h = 0.25 starts at
    // 22.75 and is 22.75 wide, ending at the middle; above 0.5 the bar starts there.
    bar.x = h <= 0.5f ? r.x + r.width * h : r.x + r.width * 0.5f;
    bar.width = std::fabs(h - 0.5f) * r.width;
  }
  if (AM_Colour* meter = mMeter >= 0 ? mTable->getColour(mMeter) : nullptr) {
    context->setPaintColour(meter);
    context->fillRect(bar);
  }
  if (handle) {
    const float x = r.x + r.width * h;
    // A triangle pointing down, its tip at mid-height on the value's position.
    const AM_Point tri[3] = {{x - 3.5f, r.y}, {x, r.y + r.height / 2.0f}, {x + 3.5f, r.y}};
    AM_Colour* neutral = mHandleNeutral >= 0 ? mTable->getColour(mHandleNeutral) : nullptr;
    // The neutral colour needs an exact match with the default; if that colour is absent, the
    // normal handle colour is used.
    context->setPaintColour(v == d && neutral ? neutral : handle);
    context->fillPolygon(tri, 3);
  }
}
