// The editor's path table: kinds outside the table have no path, a folder is made when missing
// and a folder that cannot be made leaves its kind without a path.
#include <gtest/gtest.h>

#include <cstdio>

#include "AM_ViewPathTable.h"
#include "FileText.h"
#include "TempFolder.h"

namespace path_table_test_cpp {
namespace {

namespace fs = std::filesystem;

TEST(PathTable, KindsOutsideTheTableHaveNoPath) {
  AM_ViewPathTable table;
  for (std::int32_t kind : {-1, AM_ViewPathTable::kKinds, 1 << 20}) {
    SCOPED_TRACE(kind);
    table.set(kind, "/somewhere");
    EXPECT_FALSE(table.get(kind));
    EXPECT_EQ(table.open(kind, false), nullptr);
    table.clear(kind);
  }
  table.set(3, "/scripts");
  table.set(4, "");  // an empty path is no path
  EXPECT_EQ(table.get(3), fs::path("/scripts"));
  EXPECT_FALSE(table.get(4));
  table.clear(3);
  EXPECT_FALSE(table.get(3));
}

TEST(PathTable, MakesMissingFoldersAndOpensTheKindsFile) {
  trx_test::TempFolder temp("path-table");
  AM_ViewPathTable table;
  ASSERT_TRUE(table.ensureFolder(temp.root() / "a", "b/Presets", 2));
  EXPECT_TRUE(fs::is_directory(temp.root() / "a/b/Presets"));
  EXPECT_EQ(table.get(2), temp.root() / "a/b/Presets");
  // Without a folder name the base itself is the path.
  ASSERT_TRUE(table.ensureFolder(temp.root(), nullptr, 5));
  EXPECT_EQ(table.get(5), temp.root());
  // Under a file no folder can be made: the kind loses the path it had.
  trx_test::writeFile(temp.root() / "plain", "x");
  EXPECT_FALSE(table.ensureFolder(temp.root() / "plain", "Sub", 2));
  EXPECT_FALSE(table.get(2));

  table.set(6, temp.root() / "main.txt");
  EXPECT_EQ(table.open(6, false), nullptr);  // not there to read
  std::FILE* out = table.open(6, true);
  ASSERT_NE(out, nullptr);
  std::fputs("CONTROL", out);
  std::fclose(out);
  EXPECT_EQ(trx_test::readFileText(temp.root() / "main.txt"), "CONTROL");
}

}  // namespace
}  // namespace path_table_test_cpp
