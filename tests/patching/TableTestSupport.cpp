/*
 * Supplies the table control that the table tests drive, with its cell interactions, its columns
 * and its registration by type name. A press or drag on a cell ends in one of the interaction
 * classes, which reaches the table through mTable and works directly on its notes and depths.
 * Those two vectors share one row index and have to stay equally long, while getRowCount() looks
 * at notes alone. registerTestTable() has to run before a description naming the type is parsed.
 */
#include "TableTestSupport.h"

#include <cstdio>

#include "AM_ControlTraits.h"
#include "AM_ViewMan.h"
#include "AM_View_ControlsRegistrar.h"

namespace table_test {
namespace {

class DeleteRow : public AbstractTriggerColumnInteraction {
 public:
  using AbstractTriggerColumnInteraction::AbstractTriggerColumnInteraction;
  bool onMouseDown(const AM_Point&, std::uint32_t, std::int32_t row) override {
    auto* t = static_cast<TestTable*>(mTable);
    // The add row's index equals getRowCount(), so it is refused here before either erase could
    // run past the end.
    if (row < 0 || row >= t->getRowCount()) return false;
    t->notes.erase(t->notes.begin() + row);
    t->depths.erase(t->depths.begin() + row);
    return true;
  }
};

class NoteDrag : public DragIntValueInteraction {
 public:
  NoteDrag() : DragIntValueInteraction(nullptr, 0.25f, 0, 127) {}
  // The add row (after the data rows) shows 0.
  std::int32_t getValue(std::int32_t row) override {
    return row < t()->getRowCount() ? t()->notes.at(std::size_t(row)) : 0;
  }
  void setValue(std::int32_t row, std::int32_t v) override { t()->notes.at(std::size_t(row)) = v; }
  void onDoubleClick(const AM_Point&, std::uint32_t) override { ++t()->doubleClicks; }

 private:
  TestTable* t() { return static_cast<TestTable*>(mTable); }
};

class DepthDrag : public DragFloatValueInteraction {
 public:
  DepthDrag() : DragFloatValueInteraction(nullptr, 0.25f, 0) {}
  // The add row has no entry in depths: with 20 data rows it is row 20, where at() in getValue
  // would throw.
  bool isCellEmpty(std::int32_t row) override { return row >= t()->getRowCount(); }
  float getValue(std::int32_t row) override { return t()->depths.at(std::size_t(row)); }
  void setValue(std::int32_t row, float v) override { t()->depths.at(std::size_t(row)) = v; }
  float getMinimum(std::int32_t) override { return -1.0f; }
  float getMaximum(std::int32_t) override { return 1.0f; }
  float getDefault(std::int32_t) override { return 0.0f; }

 private:
  TestTable* t() { return static_cast<TestTable*>(mTable); }
};

class ShowAddRow : public AbstractTriggerColumnInteraction {
 public:
  // In a chain of full linked tables the add row may appear in a later table than the one asked.
  bool onMouseDown(const AM_Point&, std::uint32_t, std::int32_t) override {
    mTable->setAddRowShown(true);
    return true;
  }
};

class Nothing : public AbstractTriggerColumnInteraction {
 public:
  bool onMouseDown(const AM_Point&, std::uint32_t, std::int32_t) override { return true; }
};

// No names: the cells show the numbers.
const char kNoteNames[1][32] = {"unused"};

// Every call makes new interactions, so two tables never share one mTable.
std::vector<AbstractTableColumn*> makeColumns() {
  return {
      new GenericTableColumn_Trigger("Del", TestTable::kDelColumn, new DeleteRow, "DelIcon"),
      new GenericTableColumn_Trigger("Id", AbstractTableColumn::kInertColumn, nullptr, "IdIcon"),
      new GenericTableColumn_Enum("Note", TestTable::kNoteColumn, new NoteDrag, kNoteNames, 0),
      new GenericTableColumn_FloatValueSlider("Depth", TestTable::kDepthColumn, new DepthDrag)};
}

}  // namespace

const AM_ControlTraits TestTable::kTraits{.typeName = "TestTable"};

TestTable::TestTable(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_AbstractTableControl(
          viewMan, bounds, "TestTable", makeColumns(),
          {new TableToolbarAddRowButton("Add", new ShowAddRow),
           new TableToolbarDeleteAllButton("Delete All", new Nothing, true)}) {
  // The tests' expected geometry rests on this size: font 10 times row factor 1.2 gives rows 12
  // high.
  setFontSize(10.0f);
  layout();
}

void TestTable::setRows(std::int32_t count) {
  // Earlier contents are discarded, and count must not be negative because the cast would make it
  // huge.
  notes.assign(std::size_t(count), 60);
  depths.assign(std::size_t(count), 0.0f);
}

void registerTestTable(AM_ViewMan& viewMan) {
  ControlTypeInfo record;
  std::snprintf(record.typeName, sizeof record.typeName, "%s", TestTable::kTraits.typeName);
  record.defaultWidth = 300;
  record.defaultHeight = 300;
  record.creator = &makeControl<TestTable>;
  viewMan.getRegistrar()->registerControlType(record, std::int32_t(sizeof(TestTable)));
}

}  // namespace table_test
