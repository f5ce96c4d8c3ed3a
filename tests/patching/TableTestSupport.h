#pragma once
// A table over plain rows for the framework's tests: "TestTable" has a trigger column that
// deletes its row ("Del"), an inert trigger column ("Id", id -1), an integer drag column ("Note",
// 0..127, sensitivity 0.25, shown as numbers) and a float slider ("Depth", -1..1, default 0,
// sensitivity 0.25). Every row's values live in the table; toolbar: "Add" (shows the add row) and
// "Delete All".
#include <cstdint>
#include <vector>

#include "AM_View_AbstractTableControl.h"

namespace table_test {

class TestTable : public AM_View_AbstractTableControl {
 public:
  static const AM_ControlTraits kTraits;
  static constexpr std::int32_t kDelColumn = 1, kNoteColumn = 2, kDepthColumn = 3;

  TestTable(AM_ViewMan* viewMan, const AM_Rect& bounds);
  std::int32_t getRowCount() override { return std::int32_t(notes.size()); }
  void updateRows() override { ++updates; }

  void setRows(std::int32_t count);

  std::vector<std::int32_t> notes;
  std::vector<float> depths;
  std::int32_t updates = 0;
  std::int32_t doubleClicks = 0;
};

// Makes "TestTable" a type the view manager's descriptions can create.
void registerTestTable(AM_ViewMan& viewMan);

}  // namespace table_test
