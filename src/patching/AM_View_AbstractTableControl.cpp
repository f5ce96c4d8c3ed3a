// The table-control framework (AM_View_AbstractTableControl.h).
#include "AM_View_AbstractTableControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlTraits.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_PropertyLine.h"

namespace abstract_table_control_cpp {
namespace {

// A name's position here is its slot number: the constructor copies this table to the front of
// mColourNames, and resolveColours() reads the same slots through constants such as kBackground.
// Reordering the names alone would attach colours to the wrong parts.
constexpr char kFixedColourNames[AM_View_AbstractTableControl::kFixedColourCount][32] = {
    "Background",       "Border",           "Text",          "BackgroundInactive",
    "BorderInactive",   "TextInactive",     "TextHighLight", "ScrollbarBG",
    "ScrollbarHandle",  "HeaderTextColour", "currentRowBG",  "currentRowText",
    "toolbarInactiveBG"};
constexpr char kFixedGraphicNames[AM_View_AbstractTableControl::kFixedGraphicCount][32] = {
    "ScrollUp", "ScrollDown"};
// Slots and properties a control can hold.
constexpr std::int32_t kMaxSlots = 255;
// Limits the constructor's loop that writes default values; a property at index 100 or above is
// reported but gets no default there.
constexpr std::int32_t kMaxProperties = 100;

// The property's value kept within its range: description lines are read without a range check
// and a row count of 0 or a NaN gap would break the geometry.
void clampProperty(AM_View_Property& p) {
  if (p.kind == AM_View_Property::kFloat) {
    float& v = *static_cast<float*>(p.value);
    // Negated on purpose: a NaN fails every comparison, so this form sends it to the minimum,
    // while "v < p.minimum" would let it through.
    if (!(v >= p.minimum)) v = p.minimum;
    if (v > p.maximum) v = p.maximum;
  } else if (p.kind == AM_View_Property::kInt) {
    std::int32_t& v = *static_cast<std::int32_t*>(p.value);
    v = std::max(std::int32_t(p.minimum), std::min(std::int32_t(p.maximum), v));
  }
}

// "next Page" (step 1) and "previous Page" (step -1): the table's page moved by the step.
class TablePageAction final : public View_ButtonAction {
 public:
  TablePageAction(AM_View_AbstractTableControl* table, const char* name, std::int32_t step)
      : View_ButtonAction(table, name, 0), mTable(table), mStep(step) {}
  void perform(View_ButtonActionClient* /*client*/) override {
    // The sum may lie outside the valid pages; setPage() limits it to 0..pageCount() and, on a
    // follower, passes it up to the first table.
    mTable->setPage(mTable->getPage() + mStep);
  }

 private:
  AM_View_AbstractTableControl* mTable;
  std::int32_t mStep;
};

}  // namespace
}  // namespace abstract_table_control_cpp

using namespace abstract_table_control_cpp;

// Takes ownership of the columns and buttons. The order of the steps matters: elements are
// collected before their slots are counted, names are stored before indices are resolved, and
// mLook is filled before the defaults are written through propertyAt().
AM_View_AbstractTableControl::AM_View_AbstractTableControl(
    AM_ViewMan* viewMan, const AM_Rect& bounds, const char* typeName,
    std::vector<AbstractTableColumn*> columns, std::vector<TableToolbarButton*> buttons)
    : AM_View_FontControl(viewMan, bounds),
      mTypeName(typeName),
      mColumns(std::move(columns)),
      mButtons(std::move(buttons)) {
  for (AbstractTableColumn* c : mColumns) mElements.push_back(c);
  for (TableToolbarButton* b : mButtons) mElements.push_back(b);

  std::int32_t colourCount = kFixedColourCount, graphicCount = kFixedGraphicCount;
  for (AM_ViewControl_Element* e : mElements) {
    colourCount += e->colourSlotCount();
    graphicCount += e->graphicSlotCount();
  }
  // The counts include repeated names, so they are an upper bound on the distinct slots. Cutting
  // them here also bounds the copy loops below, which stop at the same limits.
  colourCount = std::min(colourCount, kMaxSlots);
  graphicCount = std::min(graphicCount, kMaxSlots);
  mColourNames.reset(new char[std::size_t(colourCount)][32]());
  mGraphicNames.reset(new char[std::size_t(graphicCount)][32]());
  std::int32_t c = 0, g = 0;
  for (; c < kFixedColourCount; ++c) std::memcpy(mColourNames[c], kFixedColourNames[c], 32);
  for (; g < kFixedGraphicCount; ++g) std::memcpy(mGraphicNames[g], kFixedGraphicNames[g], 32);
  for (AM_ViewControl_Element* e : mElements) {
    for (std::int32_t i = 0; i < e->colourSlotCount() && c < colourCount; ++i, ++c)
      std::memcpy(mColourNames[c], e->colourSlot(i).name, 32);
    for (std::int32_t i = 0; i < e->graphicSlotCount() && g < graphicCount; ++i, ++g)
      std::memcpy(mGraphicNames[g], e->graphicSlot(i).name, 32);
  }
  // Each element's entry takes the first slot of its name.
  auto resolve = [](const AM_ElementSlot& slot, char(*names)[32], std::int32_t count,
                    const char* error) {
    // The search starts at 0, so an element slot that repeats a fixed name shares the fixed slot:
    // "Text" resolves to index 2 and follows the table's own text colour. When no name matches,
    // the element's index keeps its old value.
    for (std::int32_t i = 0; i < count; ++i)
      if (std::strncmp(names[i], slot.name, 32) == 0) {
        *slot.index = i;
        return;
      }
    AM_STD::debugPrintf(error, slot.name);
  };
  for (AM_ViewControl_Element* e : mElements) {
    for (std::int32_t i = 0; i < e->graphicSlotCount(); ++i)
      resolve(e->graphicSlot(i), mGraphicNames.get(), graphicCount,
              "Error: setGraphicIndex failed for: %s");
    for (std::int32_t i = 0; i < e->colourSlotCount(); ++i)
      resolve(e->colourSlot(i), mColourNames.get(), colourCount,
              "Error: setColourIndex failed for: %s");
  }
  for (AbstractTableColumn* column : mColumns) column->attachTable(this);
  for (TableToolbarButton* button : mButtons) button->attachTable(this);

  AM_ControlTraits traits;
  traits.typeName = typeName;
  // The spans point into arrays owned by this control, so the names must be complete before
  // setup() sees them.
  traits.colourSlots = std::span<const char[32]>(mColourNames.get(), std::size_t(colourCount));
  traits.graphicSlots = std::span<const char[32]>(mGraphicNames.get(), std::size_t(graphicCount));
  setup(traits);

  using P = AM_View_Property;
  // These entries hold pointers to the members, so clampProperty() and the text reader change the
  // fields directly. The lower limit of 1 for the row count, gaps and scrollbar width keeps the
  // divisions in the layout and hit tests away from zero.
  mLook[0] = P::makeFloat("headerFontSize", &mHeaderFontSize, 0, 50, 10, 1);
  mLook[1] = P::makeInt("maxDisplayedRows", &mMaxDisplayedRows, 1, 70, 15);
  mLook[2] = P::makeFloat("gapYRow", &mGapYRow, 1, 50, 10, 1);
  mLook[3] = P::makeFloat("gapXColumn", &mGapXColumn, 1, 50, 10, 1);
  mLook[4] = P::makeFloat("rowHeightFactor", &mRowHeightFactor, 1, 10, 1.2f, 0.1f);
  mLook[5] = P::makeFloat("headerOffsetY", &mHeaderOffsetY, 0, 200, 10, 1);
  mLook[6] = P::makeFloat("offsetYToolbar", &mOffsetYToolbar, 0, 200, 20, 1);
  mLook[7] = P::makeFloat("offsetXRowIndex", &mOffsetXRowIndex, 1, 200, 10, 1);
  mLook[8] = P::makeFloat("widthScrollbar", &mWidthScrollbar, 1, 200, 10, 1);
  mLook[9] = P::makeFloat("offsetXScrollbar", &mOffsetXScrollbar, 0, 200, 0, 1);

  if (propertyCount() > kMaxProperties) AM_STD::debugPrintf("ERROR: wow?! many properties?");
  const std::int32_t count = std::min(propertyCount(), kMaxProperties);
  // Starts after the font properties, which keep the values they already have. The properties of
  // columns and buttons are reached too, through ownPropertyAt().
  for (std::int32_t i = kFontPropertyCount; i < count; ++i) {
    AM_View_Property* p = propertyAt(i);
    if (!p) continue;
    if (p->kind == AM_View_Property::kFloat)
      *static_cast<float*>(p->value) = p->defaultValue;
    else if (p->kind == AM_View_Property::kInt)
      *static_cast<std::int32_t*>(p->value) = std::int32_t(p->defaultValue);
    else
      AM_STD::debugPrintf(
          "AM_View_AbstractTableControl::AM_View_AbstractTableControl Error missing value type");
  }
}

// Removing a table from the middle of a chain does not join its neighbours: both lose their link
// to it and the chain splits there. mElements holds the same pointers as mColumns and mButtons, so
// it must not be deleted as well.
AM_View_AbstractTableControl::~AM_View_AbstractTableControl() {
  // Linked tables keep no pointer to this one.
  if (mMaster && mMaster->mFollower == this) mMaster->mFollower = nullptr;
  if (mFollower && mFollower->mMaster == this) mFollower->mMaster = nullptr;
  for (AbstractTableColumn* c : mColumns) delete c;
  for (TableToolbarButton* b : mButtons) delete b;
}

void AM_View_AbstractTableControl::createPageActions() {
  // A second call adds nothing, so each page action exists once.
  if (!mActions.empty()) return;
  addAction(std::make_unique<TablePageAction>(this, "next Page", 1));
  addAction(std::make_unique<TablePageAction>(this, "previous Page", -1));
}

// Forgets a control that is going away. Pointers are compared but never followed, and one control
// may fill several of these roles, so all three are tested.
void AM_View_AbstractTableControl::clientGone(const AM_ViewControl* control) {
  if (control == mDeleteAllPane) mDeleteAllPane = nullptr;
  if (control == mMaster) mMaster = nullptr;
  if (control == mFollower) mFollower = nullptr;
}

std::int32_t AM_View_AbstractTableControl::ownPropertyCount() const {
  std::int32_t count = kLookPropertyCount;
  for (AM_ViewControl_Element* e : mElements) count += e->propertyCount();
  return count;
}

// Maps one running index to the look properties first, then to the columns and buttons in
// mElements order. With ten look properties and three in the first column, index 12 is that
// column's property 2 and index 13 is property 0 of the next element that has any.
AM_View_Property* AM_View_AbstractTableControl::ownPropertyAt(std::int32_t index) {
  if (index < 0) return nullptr;
  if (index < kLookPropertyCount) return &mLook[index];
  index -= kLookPropertyCount;
  for (AM_ViewControl_Element* e : mElements) {
    if (index < e->propertyCount()) return e->propertyAt(index);
    index -= e->propertyCount();
  }
  return nullptr;
}

// --- layout -----------------------------------------------------------------------------------

void AM_View_AbstractTableControl::layout() {
  // Values are clamped before any of them is used, so the geometry below can rely on at least one
  // row and on finite gaps.
  for (AM_View_Property& p : mLook) clampProperty(p);
  for (AM_ViewControl_Element* e : mElements)
    for (std::int32_t i = 0; i < e->propertyCount(); ++i) clampProperty(*e->propertyAt(i));
  const float rh = rowHeight();
  float x = mOffsetXRowIndex;
  for (AbstractTableColumn* column : mColumns) {
    // A square column takes the row height as its width. This has to come before x advances,
    // because the next column's position depends on it.
    if (column->isSquare()) column->setWidth(rh);
    column->setX(x);
    x += mGapXColumn + column->getWidth();
  }
  const float lastRight =
      mColumns.empty() ? mOffsetXRowIndex : mColumns.back()->getX() + mColumns.back()->getWidth();
  mScrollbarX = lastRight + mGapXColumn + mOffsetXScrollbar;
  const auto n = float(mMaxDisplayedRows);
  // There is one gap fewer than there are rows: 3 rows of height 20 with a gap of 10 give 3 * 20 +
  // 2 * 10 = 80, while the pitch from one row to the next is 30.
  mBodyHeight = n * rh + (n - 1.0f) * mGapYRow;
  mRowPitch = mGapYRow + rh;
  AM_Rect b = mBounds;
  // Linked tables have no scrollbar and end 10 units after the last column; a table on its own
  // leaves room for the bar.
  b.width =
      (mMaster || mFollower) ? lastRight + 10.0f : std::floor(mScrollbarX + mWidthScrollbar + 5.0f);
  b.height = std::floor(mBodyHeight + mHeaderOffsetY + 5.0f);
  // The toolbar belongs to the first table of a chain, and its size replaces the bounds computed
  // above.
  if (!mButtons.empty() && !mMaster) {
    float running = mOffsetXRowIndex;
    for (TableToolbarButton* button : mButtons) {
      button->setX(running + button->getOffsetX());
      // After this, running is the button's right edge: starting at 10, an offset of 5 and a width
      // of 40 put the button at 15 and running at 55.
      running += button->getOffsetX() + button->getWidth();
      // Measured from the top of the body, not of the control. mouseDown() uses the same origin
      // for its hit test, and the height below adds mHeaderOffsetY back.
      button->setY(mBodyHeight + mOffsetYToolbar);
      button->setHeight(rh);
    }
    const TableToolbarButton* last = mButtons.back();
    b.width = std::floor(mWidthScrollbar + mScrollbarX + 5.0f);
    b.height = std::floor(last->getY() + last->getHeight() + mHeaderOffsetY + 5.0f);
  }
  setBoundsDirect(b);
}

AM_View_AbstractTableControl::ScrollGeometry AM_View_AbstractTableControl::scrollGeometry() {
  // Shared by drawing, pressing and dragging, so the handle is grabbed where it is painted. With a
  // scrollbar width of 10, a header offset of 10 and a body of 129, the track starts at 22, is 105
  // long and leaves 100 usable.
  ScrollGeometry g;
  const float w = mWidthScrollbar, m = 0.15f * w;
  g.trackTop = mHeaderOffsetY + 1.2f * w;
  g.trackLength = mBodyHeight - 2.4f * w;
  g.usable = g.trackLength - 2.0f - 2.0f * m;
  const std::int32_t total = getRowCount() + (mAddRowShown ? 1 : 0);
  const std::int32_t n = mMaxDisplayedRows;
  // The handle shrinks with the share of rows shown, but not below twice the bar width unless the
  // usable track is shorter. For 10 of 40 rows on a usable length of 100 it is 25 long.
  g.handleLength = total > 0
                       ? std::min(g.usable, std::max(float(n) * g.usable / float(total), 2.0f * w))
                       : g.usable;
  g.handleTop = g.trackTop + 1.0f + m;
  // A table whose rows all fit never scrolls: no step (and no division by zero rows).
  if (total > n) {
    // The distance the handle moves per row. Continuing the example, (100 - 25) / 30 = 2.5, so at
    // the last offset, 30, the handle has moved 75 and ends exactly at the end of the usable
    // track.
    g.step = (g.usable - g.handleLength) / float(total - n);
    g.handleTop += float(mFirstShownRow) * g.step;
  }
  return g;
}

// --- rows and chains ----------------------------------------------------------------------------

std::int32_t AM_View_AbstractTableControl::rowsBefore() const {
  if (!mMaster) return 0;
  // The page is counted in units of the first table's row limit. If the first table shows 10 rows
  // and is on page 2, the second starts at row 30; if that one shows 10 as well, the third starts
  // at row 40.
  if (!mMaster->mMaster) return (mMaster->mPage + 1) * mMaster->mMaxDisplayedRows;
  return mMaster->rowsBefore() + mMaster->mMaxDisplayedRows;
}

std::int32_t AM_View_AbstractTableControl::getRowIndex(std::int32_t visibleRow) {
  return mFirstShownRow + rowsBefore() + visibleRow;
}

std::int32_t AM_View_AbstractTableControl::getVisibleRowCount() {
  // The scroll offset is not subtracted: draw() calls clampScrollOffset() first, which keeps a
  // table filled to its last row where it can. The difference is negative when a follower lies
  // beyond the data, hence the lower limit of 0.
  const std::int32_t rows = getRowCount() + (mAddRowShown ? 1 : 0) - rowsBefore();
  return std::max(0, std::min(mMaxDisplayedRows, rows));
}

void AM_View_AbstractTableControl::clampScrollOffset() {
  if (getRowCount() < 1) {
    mFirstShownRow = 0;
    return;
  }
  const std::int32_t maximum =
      getRowCount() + (mAddRowShown ? 1 : 0) - mMaxDisplayedRows - rowsBefore();
  // An offset that has become too large, for example after rows were removed, falls back to the
  // last position that still fills the table.
  if (mFirstShownRow > maximum || mFirstShownRow < 0) mFirstShownRow = std::max(maximum, 0);
}

// The walk ends because setMasterTable() refuses a link that would close a loop.
AM_View_AbstractTableControl* AM_View_AbstractTableControl::firstTable() {
  AM_View_AbstractTableControl* t = this;
  while (t->mMaster) t = t->mMaster;
  return t;
}

AM_View_AbstractTableControl* AM_View_AbstractTableControl::lastTable() {
  AM_View_AbstractTableControl* t = this;
  while (t->mFollower) t = t->mFollower;
  return t;
}

// Links both directions, or detaches this table when master is null. On false the existing links
// are unchanged.
bool AM_View_AbstractTableControl::setMasterTable(AM_View_AbstractTableControl* master) {
  if (master) {
    // A loop would make every walk along the chain endless.
    for (AM_View_AbstractTableControl* t = master; t; t = t->mMaster)
      if (t == this) {
        AM_STD::debugPrintf("%s cannot follow %s: the tables would form a loop", getName(),
                            master->getName());
        return false;
      }
  }
  // The old master must release this table first; otherwise its chain would still lead here.
  if (mMaster && mMaster->mFollower == this) mMaster->mFollower = nullptr;
  mMaster = master;
  // mMaster is set by now, because setFollowerTable() writes just the master's side and detaches
  // the follower it had before.
  if (master) master->setFollowerTable(this);
  return true;
}

void AM_View_AbstractTableControl::setFollowerTable(AM_View_AbstractTableControl* table) {
  // A table has one follower: the one it had loses its master.
  if (mFollower && mFollower != table && mFollower->mMaster == this) mFollower->mMaster = nullptr;
  mFollower = table;
}

// Returns the highest page index, not the number of pages; 0 means that everything fits on the
// first page. Two tables of 10 rows with 25 data rows leave 5, and (5 + 10 - 1) / 10 = 1, so pages
// 0 and 1 exist.
std::int32_t AM_View_AbstractTableControl::pageCount() {
  AM_View_AbstractTableControl* first = this;
  while (first->mMaster) {
    first = first->mMaster;
    // The count below uses the first table's rows, so the tables above this one are brought up to
    // date before it is read.
    first->updateRows();
  }
  AM_View_AbstractTableControl* last = first->lastTable();
  std::int32_t remaining = first->getRowCount() - first->mMaxDisplayedRows;
  for (AM_View_AbstractTableControl* t = first->mFollower; t; t = t->mFollower)
    remaining -= t->mMaxDisplayedRows;
  remaining += last->mAddRowShown ? 1 : 0;
  if (remaining < 1) return 0;
  const std::int32_t n = std::max(1, last->mMaxDisplayedRows);
  return (remaining + n - 1) / n;
}

std::int32_t AM_View_AbstractTableControl::getPage() const {
  // The first table holds the page for the whole chain.
  return mMaster ? mMaster->getPage() : mPage;
}

void AM_View_AbstractTableControl::setPage(std::int32_t page) {
  if (mMaster) {
    mMaster->setPage(page);
    return;
  }
  // Runs before pageCount() so that the row limits of this table are already clamped when pages
  // are computed from them.
  layout();
  const std::int32_t next = std::max(0, std::min(page, pageCount()));
  const bool changed = next != mPage;
  const bool forward = next > mPage;
  mPage = next;
  // For a table on its own, clampScrollOffset() may pull this back when drawing: with 12 rows and
  // 10 shown, page 1 asks for offset 10 and ends at 2.
  mFirstShownRow = mPage * mMaxDisplayedRows;
  if (changed && mFollower) {
    for (AM_View_AbstractTableControl* t = this; t; t = t->mFollower) {
      // Finds the one table holding the selection. The loop stops after handling it; going on
      // would move the selection again in the next table.
      if (t->mCurrentVisibleRow < 0) continue;
      // The same data row now shows one table up (forward) or down, at the same index.
      AM_View_AbstractTableControl* target = forward ? t->mMaster : t->mFollower;
      if (target) {
        target->mCurrentVisibleRow = t->mCurrentVisibleRow;
        // Needs the new page and offset set above. With two tables of 10, data row 13 is index 3
        // of the second table; after one page forward it is index 3 of the first, 10 + 3 = 13.
        target->mCurrentDataRow = target->getRowIndex(t->mCurrentVisibleRow);
        t->mCurrentVisibleRow = -1;
        t->mCurrentDataRow = -1;
      }
      break;
    }
    mFollower->refreshFollowers();
  }
  invalidate();
}

void AM_View_AbstractTableControl::selectRow(std::int32_t visibleRow, bool clearMaster,
                                             bool clearFollower) {
  // Passing -1 clears the selection. The master call goes only upwards and the follower call only
  // downwards, so the recursion ends at the ends of the chain and no table calls back.
  mCurrentVisibleRow = visibleRow;
  mCurrentDataRow = visibleRow == -1 ? -1 : rowsBefore() + mFirstShownRow + visibleRow;
  if (clearMaster && mMaster) mMaster->selectRow(-1, true, false);
  if (clearFollower && mFollower) mFollower->selectRow(-1, false, true);
  invalidate();
}

void AM_View_AbstractTableControl::setAddRowShown(bool show) {
  // This table is full, so the add row belongs further down. With 10 rows shown per table, 9 data
  // rows keep it here and 10 send it to the follower.
  if (mFollower && getRowCount() - rowsBefore() >= mMaxDisplayedRows) {
    mAddRowShown = false;
    mFollower->setAddRowShown(show);
    return;
  }
  mAddRowShown = show;
  // Hiding clears the row wherever it went down the chain.
  if (!show)
    for (AM_View_AbstractTableControl* t = mFollower; t; t = t->mFollower) t->mAddRowShown = false;
  // A follower cannot scroll by itself, so the whole chain goes to its last page to bring the row
  // into view.
  if (mMaster) {
    setPage(pageCount());
  } else if (show) {
    // An offset past the end is cut to the last position by the next call: 20 rows, the add row
    // and 15 displayed rows give 20 + 1 - 15 = 6.
    mFirstShownRow = 2000;
    clampScrollOffset();
  }
  invalidate();
}

// Updates the last table first and this one last; refreshMasters() likewise starts at the first
// table and works down to this one.
void AM_View_AbstractTableControl::refreshFollowers() {
  if (mFollower) mFollower->refreshFollowers();
  invalidate();
  updateRows();
}

void AM_View_AbstractTableControl::refreshMasters() {
  if (mMaster) mMaster->refreshMasters();
  invalidate();
  updateRows();
}

// --- drawing ----------------------------------------------------------------------------------

AM_Colour* AM_View_AbstractTableControl::slotColour(std::int32_t slot) const {
  // Fixed slots come from the table filled by resolveColours(), including its fallbacks; an
  // element's own slots are looked up directly and may be null.
  if (slot >= 0 && slot < kFixedColourCount) return mColours[slot];
  return getColour(slot);
}

void AM_View_AbstractTableControl::resolveColours() {
  auto named = [this](const char* name) {
    return mViewMan ? viewParts()->graphics().findColour(name) : nullptr;
  };
  auto own = [this](std::int32_t slot) { return getColour(slot); };
  auto orElse = [](AM_Colour* a, AM_Colour* b) { return a ? a : b; };
  AM_Colour** c = mColours;
  // The assignments depend on their order, since later slots fall back to earlier results, such as
  // the scrollbar handle to the border. Background, inactive background and scrollbar background
  // have no named fallback and can stay null.
  c[kBackground] = own(kBackground);
  c[kBorder] = orElse(own(kBorder), named("black"));
  c[kText] = orElse(own(kText), named("white"));
  c[kBackgroundInactive] = own(kBackgroundInactive);
  c[kBorderInactive] = orElse(own(kBorderInactive), named("black"));
  c[kTextInactive] = orElse(own(kTextInactive), named("white"));
  c[kTextHighLight] = orElse(own(kTextHighLight), named("red"));
  c[kScrollbarBG] = own(kScrollbarBG);
  c[kScrollbarHandle] = orElse(own(kScrollbarHandle), c[kBorder]);
  c[kHeaderTextColour] = orElse(own(kHeaderTextColour), c[kBorder]);
  c[kCurrentRowBG] = orElse(own(kCurrentRowBG), orElse(c[kBackground], named("blue")));
  c[kCurrentRowText] = orElse(own(kCurrentRowText), c[kText]);
  c[kToolbarInactiveBG] = orElse(own(kToolbarInactiveBG), c[kBackgroundInactive]);
  mColoursResolved = true;
}

void AM_View_AbstractTableControl::draw(AM_Context* context) {
  resolveColours();
  mDeleteAllPaneVisible = mDeleteAllPane && mDeleteAllPane->isVisible(true);
  // Must run before mBounds is read, because layout() recalculates the size along with the column
  // positions.
  layout();
  const float f = getFontSize();
  const float rh = rowHeight();
  // The parts draw relative to the control's top-left.
  const float originX = context->originX(), originY = context->originY();
  context->setOrigin(originX + mBounds.x, originY + mBounds.y);
  selectFont(context);
  // A header font size of 0 hides the column titles without changing the space reserved for them.
  if (mHeaderFontSize > 0.0f) {
    context->setFontSize(mHeaderFontSize);
    context->setPaintColour(mColours[kHeaderTextColour]);
    for (AbstractTableColumn* column : mColumns)
      context->drawText(column->getHeaderText(), {column->getX(), 1.0f, column->getWidth(), rh},
                        column->getTextAlignment(), true);
    context->setFontSize(f);
  }
  // The number of rows can have changed since the last scroll, so the offset is corrected before
  // row indices are derived from it.
  clampScrollOffset();
  drawRows(context);
  // Linked tables move by pages instead, and mouseDown() applies the same condition before it
  // treats a press as scrolling.
  if (!mMaster && !mFollower) drawScrollBar(context);
  if (!mMaster)
    for (TableToolbarButton* button : mButtons) button->draw(context, false, rh);
  context->setOrigin(originX, originY);
}

void AM_View_AbstractTableControl::drawRows(AM_Context* context) {
  const std::int32_t visible = getVisibleRowCount();
  const std::int32_t rows = getRowCount();
  for (std::int32_t i = 0; i < visible; ++i) {
    const std::int32_t dataRow = getRowIndex(i);
    std::int32_t state = dataRow == mCurrentDataRow ? kRowCurrent : kRowNormal;
    // Data rows run from 0 to rows - 1, so the index equal to rows is the add row, just after the
    // data. This test comes second and therefore overrides the selected state.
    if (dataRow == rows) {
      if (!mAddRowShown) continue;
      state = kRowAdd;
    }
    drawRow(context, dataRow, state, float(i) * mRowPitch + mHeaderOffsetY);
  }
}

void AM_View_AbstractTableControl::drawRow(AM_Context* context, std::int32_t dataRow,
                                           std::int32_t state, float y) {
  AM_Colour* outline = mColours[state == kRowAdd ? kBorderInactive : kBorder];
  AM_Colour* background = mColours[state == kRowAdd       ? kBackgroundInactive
                                   : state == kRowCurrent ? kCurrentRowBG
                                                          : kBackground];
  AM_Colour* text = mColours[state == kRowAdd       ? kTextInactive
                             : state == kRowCurrent ? kCurrentRowText
                                                    : kText];
  const float rh = rowHeight();
  char number[16];
  // Rows are numbered from 1 for display. With 12 data rows the add row is labelled 13, the number
  // its new entry would follow on with.
  std::snprintf(number, sizeof number, "%d", int(dataRow + 1));
  context->setPaintColour(mColours[kHeaderTextColour]);
  context->drawText(number, {0.0f, y, 4.0f * getFontSize(), rh}, AM_Context::kAlignRight, true);
  for (AbstractTableColumn* column : mColumns)
    column->drawCell(context, dataRow, y, rh, outline, text, background);
}

void AM_View_AbstractTableControl::drawScrollBar(AM_Context* context) {
  const float x = mScrollbarX, w = mWidthScrollbar, top = mHeaderOffsetY;
  AM_Colour* outline = mColours[kBorder];
  // The half-unit inset keeps a line of width 1 within the w by w square, as a stroke extends half
  // its width to each side.
  const AM_Rect up{x + 0.5f, top + 0.5f, w - 1.0f, w - 1.0f};
  const AM_Rect down{x + 0.5f, top + mBodyHeight - w + 0.5f, w - 1.0f, w - 1.0f};
  if (AM_Graphic* g = getGraphic(kScrollUp)) g->paint(context, up, 1.0f);
  if (AM_Graphic* g = getGraphic(kScrollDown)) g->paint(context, down, 1.0f);
  context->setPaintColour(outline);
  context->strokeRect(up, 1.0f);
  context->strokeRect(down, 1.0f);
  const ScrollGeometry g = scrollGeometry();
  const AM_Rect track{x + 1.0f, g.trackTop + 1.0f, w - 2.0f, g.trackLength - 2.0f};
  if (mColours[kScrollbarBG]) {
    context->setPaintColour(mColours[kScrollbarBG]);
    context->fillRect(track);
  }
  context->setPaintColour(outline);
  context->strokeRect({track.x + 0.5f, track.y + 0.5f, track.width - 1.0f, track.height - 1.0f},
                      1.0f);
  // Has to equal the margin in scrollGeometry(), which has already included it in handleTop and
  // handleLength.
  const float m = 0.15f * w;
  context->setPaintColour(mColours[kScrollbarHandle]);
  context->fillRect({track.x + m, g.handleTop, track.width - 2.0f * m, g.handleLength});
}

// --- mouse ------------------------------------------------------------------------------------

void AM_View_AbstractTableControl::scrollBarPress(float dy) {
  const float w = mWidthScrollbar;
  // Here dy counts from the top of the body. The zone is 1.2 bar widths high, the same distance at
  // which the track begins.
  if (dy <= 1.2f * w && mFirstShownRow >= 1) {
    --mFirstShownRow;
  } else if (dy >= mBodyHeight - w && dy <= mBodyHeight &&
             std::max(getRowCount() - mMaxDisplayedRows, 0) >= mFirstShownRow) {
    ++mFirstShownRow;
    clampScrollOffset();
  } else {
    mDraggingHandle = true;
    const ScrollGeometry g = scrollGeometry();
    const float yc = dy + mHeaderOffsetY;
    // Remembers where the handle was gripped so that it does not jump when the drag begins. A
    // press elsewhere on the track stores 0, which aligns the handle's top with the pointer on the
    // next drag.
    mGrabOffset = yc >= g.handleTop && yc <= g.handleTop + g.handleLength ? yc - g.handleTop : 0.0f;
  }
  invalidate();
}

bool AM_View_AbstractTableControl::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  invalidate();
  // Positions are recalculated before the hit test, since a row height or column width may have
  // changed since the last drawing.
  layout();
  mLastPoint = point;
  const float dx = point.x - mBounds.x;
  const float dy = point.y - mBounds.y - mHeaderOffsetY;
  if (dy < 0.0f) return true;
  // Presses up to 3 units below the body still count as part of it; anything lower is for the
  // toolbar, which followers do not have.
  if (dy > mBodyHeight + 3.0f) {
    if (mMaster) return true;
    for (TableToolbarButton* b : mButtons)
      if (dx >= b->getX() && dx <= b->getX() + b->getWidth() && dy >= b->getY() &&
          dy <= b->getY() + b->getHeight() && b->getInteraction())
        b->getInteraction()->mouseDown(point, modifiers, mCurrentVisibleRow);
    return true;
  }
  // The gap below a row belongs to that row: at a pitch of 30 and a row height of 20, dy = 55
  // falls in the gap after row 1 and gives 1.
  const auto visible = std::int32_t(dy / mRowPitch);
  AbstractTableColumn* hit = nullptr;
  // There is no early exit, so where two columns touch or overlap, the later one is chosen.
  for (AbstractTableColumn* c : mColumns)
    if (c->getX() <= dx && dx <= c->getX() + c->getWidth()) hit = c;
  // Either the bar itself or a column with the scroll id starts scrolling. This is decided before
  // the test for negative column ids, which would otherwise be able to swallow the press.
  const bool onScrollBar = !mMaster && !mFollower &&
                           ((!hit && dx >= mScrollbarX && dx <= mScrollbarX + mWidthScrollbar) ||
                            (hit && hit->getColumnId() == AbstractTableColumn::kScrollColumn));
  if (onScrollBar) {
    scrollBarPress(dy);
    return true;
  }
  if (!hit || hit->getColumnId() < 0 || !hit->getInteraction()) return true;
  const std::int32_t dataRow = getRowIndex(visible);
  // Rejects rows past the displayed limit or past the data, but accepts the add row while it is
  // shown.
  if (visible > mMaxDisplayedRows - 1 || dataRow > getRowCount() + (mAddRowShown ? 1 : 0) - 1)
    return true;
  // The selection moves here before the interaction runs, and both flags clear the rest of the
  // chain, so one row is selected overall. The interaction receives the data row, whereas toolbar
  // buttons receive the visible one.
  selectRow(visible, true, true);
  hit->getInteraction()->mouseDown(point, modifiers, dataRow);
  return true;
}

bool AM_View_AbstractTableControl::dragInteraction(const AM_Point* point) {
  if (!point) {
    AM_STD::debugPrintf(
        "Error, AM_View_AbstractTableControl::mouseDrag: why do i get a NULL pointer?!");
    return false;
  }
  // mLastPoint advances only when a drag changed something, so small movements add up until they
  // are large enough to have an effect.
  const AM_Point movement{point->x - mLastPoint.x, point->y - mLastPoint.y};
  bool changed = false;
  if (!mDraggingHandle) {
    for (AbstractTableColumn* c : mColumns) {
      AbstractTableColumnInteraction* i = c->getInteraction();
      if (i && i->isActive() && i->onMouseDrag(*point, movement)) changed = true;
    }
  } else {
    const ScrollGeometry g = scrollGeometry();
    const float yc = point->y - mBounds.y;
    // Outside the track the offset stays put, but the drag remains active and resumes when the
    // pointer returns.
    if (yc < g.trackTop || yc > g.trackTop + g.trackLength) return false;
    // How far the handle's top still has to travel. The geometry is not recalculated inside the
    // loops; each row moved takes one step off d instead. With a step of 2.5, d = 6 becomes 3.5
    // and then 1, which moves two rows.
    float d = yc - g.handleTop - mGrabOffset;
    const std::int32_t before = mFirstShownRow;
    while (d < -1.0f && g.step < std::fabs(d) && mFirstShownRow >= 1) {
      --mFirstShownRow;
      d += g.step;
    }
    // A step of 0 means the rows fit, and the last condition then keeps the offset from moving.
    // The clamp afterwards corrects a possible extra row at the end.
    while (d > 1.0f && g.step < std::fabs(d) &&
           getRowCount() - mMaxDisplayedRows >= mFirstShownRow && g.step > 0.0f) {
      ++mFirstShownRow;
      d -= g.step;
    }
    clampScrollOffset();
    changed = before != mFirstShownRow;
  }
  if (changed) {
    mLastPoint = *point;
    invalidate();
  }
  return changed;
}

void AM_View_AbstractTableControl::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  dragInteraction(&point);
}

void AM_View_AbstractTableControl::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  mDraggingHandle = false;
  // Interactions are told about the release whether or not they are active, so each one must
  // accept a release without a preceding press.
  for (AbstractTableColumn* c : mColumns)
    if (AbstractTableColumnInteraction* i = c->getInteraction()) i->mouseUp();
  // The chain shows parts of the same list, so a finished edit is passed on to the tables on both
  // sides.
  if (mFollower) mFollower->refreshFollowers();
  if (mMaster) mMaster->refreshMasters();
}

void AM_View_AbstractTableControl::mouseDoubleClick(const AM_Point& point,
                                                    std::uint32_t modifiers) {
  // The second click counts as a normal press first, which also updates the layout. The hit test
  // is then repeated, because mouseDown() does not report what it hit.
  mouseDown(point, modifiers);
  const float dx = point.x - mBounds.x;
  const float dy = point.y - mBounds.y - mHeaderOffsetY;
  if (dy < 0.0f || dy > mBodyHeight + 3.0f) return;
  const auto visible = std::int32_t(dy / mRowPitch);
  AbstractTableColumn* hit = nullptr;
  for (AbstractTableColumn* c : mColumns)
    if (c->getX() <= dx && dx <= c->getX() + c->getWidth()) hit = c;
  if (!hit || hit->getColumnId() < 0 || !hit->getInteraction()) return;
  if (visible >= getVisibleRowCount()) return;
  // Both flags are false because mouseDown() has already cleared the selection in the linked
  // tables.
  selectRow(visible, false, false);
  hit->getInteraction()->doubleClick(point, modifiers);
}

bool AM_View_AbstractTableControl::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  // Returning false tells the caller that a linked table did not use the wheel.
  if (mMaster || mFollower) return false;
  // Each event moves at most one row, whatever its size; amounts from -1 to 1 leave the offset
  // alone but still count as handled.
  if (amount > 1.0f && mFirstShownRow >= 1) {
    --mFirstShownRow;
  } else if (amount < -1.0f && getRowCount() - mMaxDisplayedRows >= mFirstShownRow) {
    ++mFirstShownRow;
    clampScrollOffset();
  }
  invalidate();
  return true;
}

// --- description lines --------------------------------------------------------------------------

void AM_View_AbstractTableControl::outputProperties(std::string* out) {
  AM_View_FontControl::outputProperties(out);
  if (!out) return;
  if (mDeleteAllPane)
    appendPropertyLine(*out, getName(), "deleteAllPane", 1, "%s", mDeleteAllPane->getName());
  // Just the master is written. Reading the line back goes through setMasterTable(), which
  // restores the follower link as well.
  if (mMaster) appendPropertyLine(*out, getName(), "masterTable", 1, "%s", mMaster->getName());
}

void AM_View_AbstractTableControl::readTextProperty(const char* name, std::int32_t /*id*/,
                                                    const char* value) {
  const char* text = value ? value : "";
  if (std::strcmp(name, "deleteAllPane") == 0) {
    // Controls are found by name, so the pane must already exist when this line is read; if it
    // does not, the previous pane is kept.
    if (AM_ViewControl* pane = findInEditor(text))
      mDeleteAllPane = pane;
    else
      AM_STD::debugPrintf("WOOOPS... %s wants deleteAllPane %s, but it doesn't exist...\n",
                          getName(), text);
  } else if (std::strcmp(name, "masterTable") == 0) {
    AM_ViewControl* control = findInEditor(text);
    if (!control) {
      AM_STD::debugPrintf("WOOOPS... %s wants masterTable %s, but it doesn't exist...\n", getName(),
                          text);
      return;
    }
    // The name may belong to a control of another kind, so the type is checked before the tables
    // are linked.
    auto* master = dynamic_cast<AM_View_AbstractTableControl*>(control);
    if (!master) {
      AM_STD::debugPrintf("%s wants masterTable %s, which is not a table", getName(), text);
      return;
    }
    setMasterTable(master);
  } else if (readTextLayoutLine(name, text, "displayTextAlignment", "displayTextVAlignment")) {
  } else if (std::strcmp(name, "calculatedOffsetXScrollbar") == 0) {
    // The value is accepted, but layout() below calculates mScrollbarX again from the columns and
    // replaces it.
    std::sscanf(text, "%f", &mScrollbarX);
  } else {
    // Handles the table's look properties by name; a name that matches none changes nothing.
    // Numbers outside the range are corrected by the layout() call that follows.
    for (AM_View_Property& p : mLook)
      if (std::strcmp(p.name, name) == 0) p.setFromText(text);
  }
  layout();
  invalidate();
}
