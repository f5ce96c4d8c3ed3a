// The undo history on its own: groups kept only when they changed something, the newest ten kept,
// the redo branch discarded by a new group, whole groups replayed, records deleted exactly once,
// and the question whether a record names a control that is about to go.
#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

#include "AM_UndoObject.h"
#include "AM_ViewUndoHistory.h"

namespace undo_history_test_cpp {
namespace {

// One integer cell changed by a gesture: before at prepare, after at end.
class CellRecord : public AM_UndoObject {
 public:
  CellRecord(int& cell, int& deleted, const AM_ViewControl* control = nullptr)
      : AM_UndoObject("cell"), mCell(cell), mDeleted(deleted), mControl(control) {}
  ~CellRecord() override { ++mDeleted; }
  void prepare() override { mBefore = mCell; }
  bool end() override {
    mAfter = mCell;
    return mAfter != mBefore;
  }
  void undo() override { mCell = mBefore; }
  void redo() override { mCell = mAfter; }
  void appendControls(std::vector<const AM_ViewControl*>& out) const override {
    if (mControl) out.push_back(mControl);
  }

 private:
  int& mCell;
  int& mDeleted;
  const AM_ViewControl* mControl;
  int mBefore = 0, mAfter = 0;
};

// One gesture: the cell goes to the value; answers whether the group was kept.
bool gesture(AM_ViewUndoHistory& history, int& cell, int& deleted, int to) {
  history.push(new CellRecord(cell, deleted));
  cell = to;
  return history.commit();
}

bool undo(AM_ViewUndoHistory& history) {
  AM_UndoObject* group = history.nextToReplay(false);
  AM_ViewUndoHistory::replay(group, false);
  return group != nullptr;
}

bool redo(AM_ViewUndoHistory& history) {
  AM_UndoObject* group = history.nextToReplay(true);
  AM_ViewUndoHistory::replay(group, true);
  return group != nullptr;
}

TEST(UndoHistory, KeepsTheNewestTenChangedGroupsAndReplaysThemInOrder) {
  AM_ViewUndoHistory history;
  int cell = 0, deleted = 0;
  // A gesture that ends where it started leaves no step, and its record goes.
  EXPECT_FALSE(gesture(history, cell, deleted, 0));
  EXPECT_TRUE(history.empty());
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(history.canUndo());
  for (int to = 1; to <= 12; ++to) ASSERT_TRUE(gesture(history, cell, deleted, to));
  EXPECT_EQ(history.length(), AM_ViewUndoHistory::kMaxGroups);
  EXPECT_EQ(deleted, 3);  // the unchanged one and the two oldest
  EXPECT_EQ(history.doneCount(), 10);
  while (undo(history)) {
  }
  // The oldest kept step is the third (2 -> 3).
  EXPECT_EQ(cell, 2);
  EXPECT_EQ(history.doneCount(), 0);
  EXPECT_FALSE(history.canUndo());
  ASSERT_TRUE(redo(history));
  EXPECT_EQ(cell, 3);
  EXPECT_EQ(history.doneCount(), 1);
  history.flush();
  EXPECT_TRUE(history.empty());
  EXPECT_EQ(deleted, 13);
}

TEST(UndoHistory, ANewGroupDiscardsTheRedoBranch) {
  struct Case {
    const char* name;
    int undos;  // of three kept groups
    int lengthAfter;
  } const cases[] = {{"some undone", 2, 2}, {"all undone", 3, 1}, {"none undone", 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AM_ViewUndoHistory history;
    int cell = 0, deleted = 0;
    for (int to : {10, 20, 30}) ASSERT_TRUE(gesture(history, cell, deleted, to));
    for (int i = 0; i < c.undos; ++i) ASSERT_TRUE(undo(history));
    ASSERT_EQ(history.canRedo(), c.undos > 0);
    ASSERT_TRUE(gesture(history, cell, deleted, 70));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.length(), c.lengthAfter);
    EXPECT_EQ(deleted, c.undos);
    ASSERT_TRUE(undo(history));
    EXPECT_EQ(cell, (3 - c.undos) * 10);
    history.flush();
    EXPECT_EQ(deleted, 4);
  }
}

TEST(UndoHistory, AGroupOfSeveralRecordsIsOneStep) {
  AM_ViewUndoHistory history;
  int a = 1, b = 2, deleted = 0;
  history.push(new CellRecord(a, deleted));
  history.push(new CellRecord(b, deleted));
  a = 5;  // only the first record changed: the group is kept
  ASSERT_TRUE(history.commit());
  EXPECT_EQ(history.length(), 1);
  EXPECT_TRUE(history.groups()->hasChildRecords());
  b = 9;  // changed behind the history's back: undo restores what the group saw
  ASSERT_TRUE(undo(history));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  ASSERT_TRUE(redo(history));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 2);
  history.flush();
  EXPECT_EQ(deleted, 2);
}

// A record whose deletion asks the history about a control, as a deleted control's teardown does.
class AskingRecord : public CellRecord {
 public:
  AskingRecord(int& cell, int& deleted, const AM_ViewUndoHistory& history,
               const AM_ViewControl* control, bool& answer)
      : CellRecord(cell, deleted, control), mHistory(history), mControl(control), mAnswer(answer) {}
  ~AskingRecord() override { mAnswer = mHistory.names({mControl}); }

 private:
  const AM_ViewUndoHistory& mHistory;
  const AM_ViewControl* mControl;
  bool& mAnswer;
};

TEST(UndoHistory, NamesTheControlsOfPendingAndKeptRecords) {
  // The history compares the addresses only.
  const int places[3] = {};
  const auto* kept = reinterpret_cast<const AM_ViewControl*>(&places[0]);
  const auto* pending = reinterpret_cast<const AM_ViewControl*>(&places[1]);
  const auto* other = reinterpret_cast<const AM_ViewControl*>(&places[2]);
  AM_ViewUndoHistory history;
  int cell = 0, deleted = 0;
  EXPECT_FALSE(history.names({kept}));
  history.push(new CellRecord(cell, deleted));
  history.push(new CellRecord(cell, deleted, kept));  // a child record of the group
  cell = 1;
  ASSERT_TRUE(history.commit());
  history.push(new CellRecord(cell, deleted, pending));
  EXPECT_TRUE(history.names({kept}));
  EXPECT_TRUE(history.names({other, pending}));
  EXPECT_FALSE(history.names({other}));
  EXPECT_FALSE(history.names({}));
  cell = 2;
  ASSERT_TRUE(history.commit());
  // While records are deleted the history answers no, so that a control going with its record
  // does not flush the history from inside the deletion: here a redo branch is discarded while
  // the first group, which names the same control, stays.
  bool answer = false;
  history.push(new AskingRecord(cell, deleted, history, kept, answer));
  cell = 3;
  ASSERT_TRUE(history.commit());
  AM_ViewUndoHistory::replay(history.nextToReplay(false), false);
  ASSERT_TRUE(gesture(history, cell, deleted, 4));
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(answer);
  history.flush();
  EXPECT_EQ(deleted, 5);
}

}  // namespace
}  // namespace undo_history_test_cpp
