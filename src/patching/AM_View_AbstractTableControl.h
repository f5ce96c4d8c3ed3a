#pragma once
// AM_View_AbstractTableControl: the base of the editor's list-like controls (the MIDI-assignment
// table, the modulation table). It draws a header line, a page of rows with their numbers, a
// vertical scroll bar and a toolbar below the rows, and hands a press on a cell to the column's
// interaction. A concrete table supplies its columns and toolbar buttons at construction and
// answers getRowCount and updateRows; geometry, colours, paging and the linking of several
// tables into one long list live here.
//
//   class AM_View_Things : public AM_View_AbstractTableControl {
//     AM_View_Things(AM_ViewMan* v, const AM_Rect& r)
//         : AM_View_AbstractTableControl(v, r, "Things", makeColumns(), makeButtons()) { layout();
//         }
//     std::int32_t getRowCount() override { return std::int32_t(mThings.size()); }
//     void updateRows() override { reread(); }
//   };
//
// Linked tables: PROPERTY masterTable names the table above this one; the chain shows one list,
// each follower starting where the rows of the tables before it end. Only the first table pages
// and only a table without links has a scroll bar and scrolls with the wheel. A master that is
// not a table, is this table or would close a loop is refused (logged, link unset), as is a name
// that matches no control.
//
// Page actions: a concrete table that calls createPageActions offers the button actions "next
// Page" and "previous Page" (the modulation table does, the MIDI-assignment table does not):
//
//   PROPERTY control='Next' name='buttonAction' id='0' value='MT->next Page'
//
// Units: pixels of the editor; drawing positions are relative to the control's top-left.
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View_FontControl.h"
#include "AM_View_IEditField.h"
#include "AbstractTableColumn.h"
#include "TableToolbarButton.h"
#include "View_ButtonAction.h"

class AM_View_AbstractTableControl : public AM_View_FontControl,
                                     public View_AbstractButtonActionProvider,
                                     private AM_View_ClientWatcher {
 public:
  // Fixed colour slots, before the elements' own.
  enum ColourSlot : std::int32_t {
    kBackground = 0,
    kBorder,
    kText,
    kBackgroundInactive,
    kBorderInactive,
    kTextInactive,
    kTextHighLight,
    kScrollbarBG,
    kScrollbarHandle,
    kHeaderTextColour,
    kCurrentRowBG,
    kCurrentRowText,
    kToolbarInactiveBG,
    kFixedColourCount
  };
  enum GraphicSlot : std::int32_t { kScrollUp = 0, kScrollDown, kFixedGraphicCount };
  static constexpr std::int32_t kLookPropertyCount = 10;
  // Row states of drawRow.
  static constexpr std::int32_t kRowNormal = 0, kRowCurrent = 1, kRowAdd = 2;

  // The scroll bar's geometry, relative to the control's top.
  struct ScrollGeometry {
    float trackTop = 0, trackLength = 0;  // T and L
    float usable = 0;                     // A: the length the handle moves in, handle included
    float handleLength = 0;               // H
    float step = 0;                       // S per row; 0 when every row fits
    float handleTop = 0;
  };

  // Takes the columns and buttons. typeName is the concrete table's registered name.
  AM_View_AbstractTableControl(AM_ViewMan* viewMan, const AM_Rect& bounds, const char* typeName,
                               std::vector<AbstractTableColumn*> columns,
                               std::vector<TableToolbarButton*> buttons);
  ~AM_View_AbstractTableControl() override;

  const char* getTypeName() const override { return mTypeName; }
  View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
  const char* getProviderName() const override { return getName(); }
  const char* getProviderSecondName() const override { return getTypeName(); }

  // --- the table's own operations --------------------------------------------------------
  virtual bool dragInteraction(const AM_Point* point);
  // Offers "next Page" and "previous Page" (setPage with getPage + 1 and - 1) to the editor's
  // buttons; a second call adds nothing.
  virtual void createPageActions();
  virtual AM_ViewControl* getDeleteAllPane() const { return mDeleteAllPane; }
  virtual void setFollowerTable(AM_View_AbstractTableControl* table);
  virtual void setAddRowShown(bool show);
  virtual void selectRow(std::int32_t visibleRow, bool clearMaster, bool clearFollower);
  virtual void setPage(std::int32_t page);
  virtual std::int32_t getPage() const;
  virtual bool isAddRowShown() const { return mAddRowShown; }
  virtual void drawRows(AM_Context* context);
  virtual void drawRow(AM_Context* context, std::int32_t dataRow, std::int32_t state, float y);
  virtual std::int32_t getRowCount() = 0;
  virtual std::int32_t getRowIndex(std::int32_t visibleRow);
  virtual std::int32_t getVisibleRowCount();
  virtual void updateRows() = 0;
  virtual void refreshFollowers();
  virtual void refreshMasters();

  // Places columns, scroll bar and toolbar and sizes the control.
  void layout();
  // The number of pages past the first one the chain can show.
  std::int32_t pageCount();
  // Rows the tables before this one in its chain show.
  std::int32_t rowsBefore() const;
  ScrollGeometry scrollGeometry();

  AM_View_AbstractTableControl* masterTable() const { return mMaster; }
  AM_View_AbstractTableControl* followerTable() const { return mFollower; }
  // Makes master this table's master (null unlinks); false, logged, for a refused master.
  bool setMasterTable(AM_View_AbstractTableControl* master);
  void setDeleteAllPane(AM_ViewControl* pane) { mDeleteAllPane = pane; }
  std::int32_t firstShownRow() const { return mFirstShownRow; }
  std::int32_t currentVisibleRow() const { return mCurrentVisibleRow; }
  std::int32_t currentDataRow() const { return mCurrentDataRow; }
  std::int32_t maxDisplayedRows() const { return mMaxDisplayedRows; }
  float rowHeight() const { return getFontSize() * mRowHeightFactor; }
  float rowPitch() const { return mRowPitch; }
  float headerOffsetY() const { return mHeaderOffsetY; }
  float bodyHeight() const { return mBodyHeight; }
  float scrollbarX() const { return mScrollbarX; }
  float widthScrollbar() const { return mWidthScrollbar; }
  const std::vector<AbstractTableColumn*>& columns() const { return mColumns; }
  const std::vector<TableToolbarButton*>& buttons() const { return mButtons; }
  // The resolved fixed colour, or an element's slot (null: none).
  AM_Colour* slotColour(std::int32_t slot) const;
  bool deleteAllPaneVisible() const { return mDeleteAllPaneVisible; }

  // --- AM_ViewControl ----------------------------------------------------------------------
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  void outputProperties(std::string* out) override;

 protected:
  std::int32_t ownPropertyCount() const override;
  AM_View_Property* ownPropertyAt(std::int32_t index) override;
  void readTextProperty(const char* name, std::int32_t id, const char* value) override;

 private:
  void clientGone(const AM_ViewControl* control) override;
  void resolveColours();
  void clampScrollOffset();
  void drawScrollBar(AM_Context* context);
  void scrollBarPress(float dy);
  AM_View_AbstractTableControl* firstTable();
  AM_View_AbstractTableControl* lastTable();

  const char* mTypeName;
  std::vector<AbstractTableColumn*> mColumns;
  std::vector<TableToolbarButton*> mButtons;
  std::vector<AM_ViewControl_Element*> mElements;
  std::unique_ptr<char[][32]> mColourNames;
  std::unique_ptr<char[][32]> mGraphicNames;
  AM_View_Property mLook[kLookPropertyCount];

  float mHeaderFontSize = 10.0f;
  std::int32_t mMaxDisplayedRows = 15;
  float mGapYRow = 10.0f, mGapXColumn = 10.0f, mRowHeightFactor = 1.2f;
  float mHeaderOffsetY = 10.0f, mOffsetYToolbar = 20.0f, mOffsetXRowIndex = 10.0f;
  float mWidthScrollbar = 10.0f, mOffsetXScrollbar = 0.0f;

  float mRowPitch = 0.0f, mBodyHeight = 0.0f, mScrollbarX = 0.0f;

  std::int32_t mFirstShownRow = 0;
  std::int32_t mPage = 0;
  bool mAddRowShown = false;
  std::int32_t mCurrentVisibleRow = -1, mCurrentDataRow = -1;
  AM_Point mLastPoint{};
  bool mDraggingHandle = false;
  float mGrabOffset = 0.0f;
  AM_ViewControl* mDeleteAllPane = nullptr;
  AM_View_AbstractTableControl* mMaster = nullptr;
  AM_View_AbstractTableControl* mFollower = nullptr;
  AM_Colour* mColours[kFixedColourCount] = {};
  bool mColoursResolved = false;
  bool mDeleteAllPaneVisible = false;
};
