// Folder counts recounted in slices on a fake clock: each slice keeps to its budget, every
// shown folder ends with the count SQLite gives for it, and counting ends only after a whole
// walk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AM_PresetBrowserQueries.h"
#include "AM_PresetFolders.h"
#include "AM_Sqlite.h"
#include "FolderCountSlices.h"

namespace folder_count_slices_test_cpp {
namespace {

constexpr std::uint64_t kMs = 1'000'000;

// A tag folder that counts with the browser's own statement and costs time on the fake clock.
class TagCountFolder final : public PresetFolderWithCountInName {
 public:
  TagCountFolder(std::string name, std::int64_t tagID, const AM_Sqlite::Database* db,
                 std::uint64_t* clock, std::uint64_t cost)
      : PresetFolderWithCountInName(std::move(name)),
        mTagID(tagID),
        mDb(db),
        mClock(clock),
        mCost(cost) {}
  const char* className() const override { return "TagCountFolder"; }
  std::uint64_t presetCount(const PresetFolderQuery& query) const override {
    *mClock += mCost;
    ++counts;
    if (!mDb) return 0;
    return std::uint64_t(AM_Sqlite::queryInt64(
        *mDb, makePresetCountQuery(mTagID, query.showJunk, query.directoryFilter).c_str()));
  }
  mutable int counts = 0;

 private:
  std::int64_t mTagID;
  const AM_Sqlite::Database* mDb;
  std::uint64_t* mClock;
  std::uint64_t mCost;
};

std::vector<PresetFolder*> rowsOf(PresetFolder& root) {
  std::vector<PresetFolder*> rows;
  for (PresetFolder* folder = root.firstChild(); folder; folder = folder->nextInTree(true))
    rows.push_back(folder);
  return rows;
}

TEST(FolderCountSlices, SlicesKeepTheirBudgetAndCountsConvergeToSqlite) {
  constexpr int kFolders = 2000;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("trx-counts-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(file);
  const AM_Sqlite::Database db = AM_Sqlite::openDatabase(file);
  AM_Sqlite::exec(db,
                  "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY, name TEXT, path TEXT,"
                  " format INTEGER);"
                  "CREATE TABLE main.tagMap(presetID INTEGER, tagID INTEGER);"
                  "CREATE INDEX tags ON tagMap(tagID, presetID);");
  // Preset p carries the tags 10000 + p % 97 and 10000 + p % 31; every tenth preset is junk.
  AM_Sqlite::exec(db,
                  "WITH RECURSIVE n(p) AS (SELECT 1 UNION ALL SELECT p + 1 FROM n WHERE p < 600)"
                  " INSERT INTO presets SELECT p, 'P' || p, '\\Local', 1 FROM n;"
                  "INSERT INTO tagMap SELECT presetID, 10000 + presetID % 97 FROM presets;"
                  "INSERT INTO tagMap SELECT presetID, 10000 + presetID % 31 FROM presets"
                  " WHERE presetID % 31 <> presetID % 97;"
                  "INSERT INTO tagMap SELECT presetID, 0 FROM presets WHERE presetID % 10 = 0;");

  std::uint64_t now = 0;
  PresetRootFolder root;
  for (int group = 0; group < kFolders / 10; ++group) {
    PresetFolder* parent = root.addChild(std::make_unique<TagCountFolder>(
        "G" + std::to_string(group), 20000 + group, &db, &now, 3 * kMs));
    for (int tag = 0; tag < 9; ++tag)
      parent->addChild(std::make_unique<TagCountFolder>("T" + std::to_string(group * 9 + tag),
                                                        10000 + (group * 9 + tag) % 120, &db, &now,
                                                        3 * kMs));
  }
  const std::vector<PresetFolder*> rows = rowsOf(root);
  ASSERT_EQ(rows.size(), std::size_t(kFolders));
  for (PresetFolder* folder : rows) folder->shownInTreeView = true;

  FolderCountSlices counts([&now] { return now; });
  int steps = 0;
  int countingSteps = 0;
  while (counts.state() != FolderCountSlices::kDone && steps < 10 * kFolders) {
    const std::uint64_t before = now;
    if (counts.step(true, true, [&] { return rows; }, {})) ++countingSteps;
    // The budget, plus the one count that crossed it.
    EXPECT_LE(now - before, FolderCountSlices::kBudgetNanoseconds + 3 * kMs);
    ++steps;
  }
  EXPECT_EQ(counts.state(), FolderCountSlices::kDone);
  EXPECT_EQ(countingSteps, kFolders / 4);  // four counts of 3 ms pass 10 ms
  EXPECT_EQ(steps, countingSteps + 1);     // the last slice was cut short: one more walk
  // Every folder counted once, to what the presets table says when read here by hand.
  for (PresetFolder* folder : rows) {
    const auto* counted = static_cast<TagCountFolder*>(folder);
    ASSERT_EQ(counted->counts, 1) << folder->name();
    int expected = 0;
    if (folder->name().starts_with("T")) {
      const int tag = std::stoi(folder->name().substr(1)) % 120;
      for (int p = 1; p <= 600; ++p)
        if (p % 10 != 0 && (p % 97 == tag || p % 31 == tag)) ++expected;
    }
    ASSERT_EQ(folder->displayName(), folder->name() + " (" + std::to_string(expected) + ")");
  }
  EXPECT_FALSE(counts.step(true, true, [&] { return rows; }, {}));  // nothing left to do
  std::filesystem::remove(file);
}

TEST(FolderCountSlices, OnlyAWholeWalkEndsTheCounting) {
  std::uint64_t now = 0;
  PresetRootFolder root;
  auto* slow = static_cast<TagCountFolder*>(
      root.addChild(std::make_unique<TagCountFolder>("Slow", 1, nullptr, &now, 11 * kMs)));
  auto* after = static_cast<TagCountFolder*>(
      root.addChild(std::make_unique<TagCountFolder>("After", 2, nullptr, &now, 1 * kMs)));
  auto* hidden = static_cast<TagCountFolder*>(
      root.addChild(std::make_unique<TagCountFolder>("Hidden", 3, nullptr, &now, 1 * kMs)));
  slow->shownInTreeView = after->shownInTreeView = true;
  const auto rows = [&] { return rowsOf(root); };

  FolderCountSlices counts([&now] { return now; });
  // Not asked, or no ready library: nothing happens.
  EXPECT_FALSE(counts.step(false, true, rows, {}));
  EXPECT_FALSE(counts.step(true, false, rows, {}));
  EXPECT_EQ(counts.state(), FolderCountSlices::kCollect);

  // The budget stops the walk after Slow: After was never looked at, so counting goes on.
  EXPECT_TRUE(counts.step(true, true, rows, {}));
  EXPECT_EQ(after->displayName(), "After (*)");
  EXPECT_EQ(counts.state(), FolderCountSlices::kCounting);

  // A whole walk counts After; the hidden folder waits until the view shows it.
  EXPECT_TRUE(counts.step(true, true, rows, {}));
  EXPECT_EQ(after->displayName(), "After (0)");
  EXPECT_EQ(counts.state(), FolderCountSlices::kCounting);
  hidden->shownInTreeView = true;
  EXPECT_TRUE(counts.step(true, true, rows, {}));
  EXPECT_EQ(counts.state(), FolderCountSlices::kDone);
  EXPECT_EQ(slow->counts + after->counts + hidden->counts, 3);

  // A library event makes them stale again: the rows are collected anew.
  slow->invalidateCount();
  counts.invalidate();
  EXPECT_TRUE(counts.step(true, true, rows, {}));
  EXPECT_EQ(slow->counts, 2);
  EXPECT_EQ(counts.state(), FolderCountSlices::kCounting);  // cut short by Slow again
  EXPECT_FALSE(counts.step(true, true, rows, {}));
  EXPECT_EQ(counts.state(), FolderCountSlices::kDone);
}

}  // namespace
}  // namespace folder_count_slices_test_cpp
