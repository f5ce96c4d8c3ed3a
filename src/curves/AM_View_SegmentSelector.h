#pragma once
// AM_View_SegmentSelector ("SegmentSelector"): four rows of eight on/off cells. Each row is one
// integer parameter whose bits 0-7 are its cells (ports "Select A" .. "Select D"); a meter per
// row ("Meter A" .. "Meter D") marks the cell that plays. The user paints cells on or off with
// the mouse; four row buttons, bound to the listener ports "Row 1" .. "Row 4", choose whether all
// rows are edited or only one, and the control lights the buttons to match. Cells fade from lit
// to their resting brightness on the editor's timer ("soft fade" per tick).
//
//   CONTROL type='SegmentSelector' name='Grid' bounds='10 10 256 64' parent='root'
//   PARAMETER control='Grid' port='Select A' module='Seg' parameter='RowA'
//   PARAMETER control='Grid' port='Meter A' module='Seg' parameter='PlayA'
//   LISTENER control='Grid' port='Row 1' listento='RowButton1' extport='Button Value'
//
// A row value is taken to the nearest whole number and its low 8 bits (255.6 is 256: no cell);
// a value that is no number lights none. A paint drag sends the row's mask on every cell it
// changes, all in the gesture's one undo step. A row button's change counts once per timer tick
// (a bound button's change is heard twice: its parameter's echo, then its own value).
//
// Thread: [editor].
#include <cstdint>

#include "AM_Colour.h"
#include "AM_ViewControl.h"
#include "iView_PropertyInterface.h"

class AM_View_SegmentSelector : public AM_ViewControl {
 public:
  static constexpr std::int32_t kRows = 4;
  static constexpr std::int32_t kColumns = 8;
  enum Colour : std::int32_t { kBackground, kBorder, kSelectFrame, kRow1 };
  enum Layout : std::int32_t { kRowsLayout, kTwoByTwo };

  static const AM_ControlTraits kTraits;

  AM_View_SegmentSelector(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void setParameterValue(std::int32_t port, void* value) override;
  void listenerValueChanged(std::int32_t listenerPort, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseExited() override;
  void timer() override;
  void draw(AM_Context* context) override;

  // The cell's slot (drawing: sized, offset and pinched by the look properties; otherwise the bare
  // slot the hit tests use).
  AM_Rect cellRect(std::int32_t column, std::int32_t row, bool drawing) const;
  // Lights the row buttons: all with the all-rows flag, else the selected row's.
  void validateRowSelect();
  // One tick of the fade; true when a brightness changed.
  bool fadeStep();

  bool cell(std::int32_t row, std::int32_t column) const { return mCells[row][column] != 0; }
  float brightness(std::int32_t row, std::int32_t column) const { return mShown[row][column]; }
  std::int32_t playingCell(std::int32_t row) const { return mPlaying[row]; }
  bool allRows() const { return mAllRows; }
  std::int32_t selectedRow() const { return mSelectedRow; }
  std::int32_t hoveredRow() const { return mHoverRow; }
  std::int32_t hoveredColumn() const { return mHoverColumn; }

 private:
  // The row edits go to: the selected one unless all rows are edited.
  std::int32_t editedRow(std::int32_t row) const;
  // The bare slot under a point; false when none.
  bool slotAt(const AM_Point& point, std::int32_t& row, std::int32_t& column) const;
  void trackPointer(const AM_Point& previous, const AM_Point& point);
  float targetOf(std::int32_t row, std::int32_t column) const;

  std::uint8_t mCells[kRows][kColumns] = {};
  float mShown[kRows][kColumns] = {};
  std::int32_t mPlaying[kRows] = {-1, 0, 0, 0};
  bool mAllRows = true;
  std::int32_t mSelectedRow = 0;
  std::int32_t mHoverRow = -1, mHoverColumn = -1;
  std::uint8_t mPaint = 1;
  AM_Point mLast{0.0f, 0.0f};
  bool mBusy = false;
  // What each row button said since the last timer tick (-1: nothing).
  std::int8_t mHeard[kRows] = {-1, -1, -1, -1};
  AM_Colour mCellColour;

  std::int32_t mLayout = kTwoByTwo;
  std::int32_t mHandleShape = 0;
  float mHandleWidth = 100.0f;
  float mHandleHeight = 100.0f;
  float mHandleXOff = 0.0f;
  float mHandleYOff = 0.0f;
  float mPinchX = 0.0f;
  float mPinchY = 0.0f;
  float mMouseOverInset = 0.5f;
  float mValueHigh = 0.7f;
  float mValueLow = 0.1f;
  float mSoftFade = 0.1f;
  AM_View_Property mProperties[12];
};
