// The library's folders on a real preset library: a folder's own rows with the junk rule and an
// awkward name (the statements checked against the sqlite3 shell too), nothing while another
// process owns the library or replaces its rows, sub-folders from the library's folder tree
// and from the disk in natural order, and a disk scan that meets a folder it cannot read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AM_ChildProcess.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetBrowserQueries.h"
#include "AM_PresetFolders.h"
#include "EditorTestSupport.h"
#include "InChildProcess.h"
#include "LibraryTestSupport.h"
#include "LogCapture.h"
#include "NullPresetList.h"
#include "PresetDirCacheNode.h"
#include "TempFolder.h"

namespace preset_db_folder_test_cpp {
namespace {

namespace fs = std::filesystem;
using AM_Presets::narrowPath;
using AM_Presets::widePath;
using Texts = std::vector<std::string>;

Texts childNames(const PresetFolder& folder) {
  Texts names;
  for (const auto& child : folder.children()) names.push_back(child->name());
  return names;
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

Texts presetNames(PresetFolder& folder, bool showJunk) {
  Texts names;
  for (const PresetListItem& item : folder.presets({showJunk, std::nullopt}))
    names.push_back(item.shownName());
  return names;
}

class PresetDBFolderTest : public trx_test::LibraryTest {
 protected:
  // A list on the library with the domain folder "Local".
  PresetDBFolder& hangLocal(trx_test::NullPresetList& list) {
    list.setLibrary(mLibrary);
    PresetFolder& root = list.createRootFolder();
    return static_cast<PresetDBFolder&>(
        *root.addChild(std::make_unique<PresetDBFolder>("Local", local())));
  }
  PresetDBFolder& hangChild(PresetFolder& parent, const std::string& name, const fs::path& dir) {
    fs::create_directories(dir);
    return static_cast<PresetDBFolder&>(
        *parent.addChild(std::make_unique<PresetDBFolder>(name, dir)));
  }
  // The shell's rows of a statement with the one value bound to ?1.
  std::string shellWithValue(const std::string& sql, const std::string& value) {
    const AM_Platform::ChildResult result = AM_Platform::runChildProcess(
        {"sqlite3", "-batch", "-cmd", ".timeout 10000", "-cmd", ".parameter init", "-cmd",
         "INSERT INTO temp.sqlite_parameters VALUES('?1','" + escapeSqlQuotes(value) + "');",
         databasePath().string(), sql});
    EXPECT_TRUE(result.exited && result.exitStatus == 0) << sql << "\n" << result.output;
    return result.output;
  }

  trx_test::FakeEditor editor;
};

TEST_F(PresetDBFolderTest, AFolderListsItsOwnRowsWithTheJunkRuleAsTheShellDoes) {
  setUpLibrary();
  const std::string path = "\\Local\\O'Brien [live]";
  for (const char* name : {"Pad 2", "pad 10", "Pad 1", "Junked"}) insertRow(name, path);
  insertRow("Below", path + "\\Sub");
  insertRow("Sibling", "\\Local\\O'Brien [live] 2");
  const std::int64_t junked = library().findPresetID("Junked", ".qvp", widePath(path)).value();
  outsideExec("INSERT INTO tagMap(presetID, tagID) VALUES(" + std::to_string(junked) + ", 0);");

  trx_test::NullPresetList list(editor, "Presets", 0);
  PresetDBFolder& folder = hangChild(hangLocal(list), "O'Brien [live]", local() / "O'Brien [live]");
  ASSERT_EQ(narrowPath(folder.treePath()), path);
  const struct {
    bool showJunk;
    Texts names;
  } cases[] = {
      {false, {"Pad 1", "Pad 2", "pad 10"}},
      {true, {"Junked", "Pad 1", "Pad 2", "pad 10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.showJunk ? "junk shown" : "junk hidden");
    EXPECT_EQ(presetNames(folder, c.showJunk), c.names);
    EXPECT_EQ(folder.presetCount({c.showJunk, std::nullopt}), c.names.size());
    // The same statements in the shell: the same number, the same presets.
    const std::string own = "p.path = ?1";
    EXPECT_EQ(shellWithValue(makeFilteredPresetCountQuery(own, c.showJunk, std::nullopt), path),
              std::to_string(c.names.size()) + "\n");
    Texts shell;
    std::string rows =
        shellWithValue(makeFilteredPresetListQuery(own, c.showJunk, std::nullopt), path);
    for (std::size_t at = 0, end; (end = rows.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string row = rows.substr(at, end - at);
      const std::size_t first = row.find('|');
      shell.push_back(row.substr(first + 1, row.find('|', first + 1) - first - 1));
    }
    Texts sorted = c.names;
    std::sort(sorted.begin(), sorted.end());
    std::sort(shell.begin(), shell.end());
    EXPECT_EQ(shell, sorted);
  }

  // Hung elsewhere, the folder lists the rows of its new place.
  insertRow("Moved", "\\Local\\Other\\O'Brien [live]");
  PresetFolder& other = hangChild(*folder.parent(), "Other", local() / "Other");
  std::vector<std::unique_ptr<PresetFolder>> taken = folder.parent()->takeChildren();
  other.addChild(std::move(taken.front()));
  EXPECT_EQ(presetNames(*other.firstChild(), true), Texts{"Moved"});
}

// Another process owns the library (state 4) or replaces its rows (state 5): the library's
// folders show nothing until it is ready again. A process of its own opens the library beside
// this one, which holds the lock.
TEST_F(PresetDBFolderTest, NothingShowsWhileAnotherProcessOwnsOrReplacesTheRows) {
  setUpLibrary();
  insertRow("Pad", "\\Local\\Pads");
  trx_test::NullPresetList list(editor, "Presets", 0);
  PresetDBFolder& pads = hangChild(hangLocal(list), "Pads", local() / "Pads");
  ASSERT_EQ(pads.presetCount({}), 1u);
  ASSERT_EQ(pads.presets({}).size(), 1u);

  expectWhileAnotherProcessHolds([&](const std::shared_ptr<AM_Presets::Database>& other) {
    trx_test::NullPresetList otherList(editor, "Presets", 0);
    otherList.setLibrary(other);
    PresetFolder& root = otherList.createRootFolder();
    PresetFolder* local = root.addChild(std::make_unique<PresetDBFolder>("Local", this->local()));
    PresetFolder* shown =
        local->addChild(std::make_unique<PresetDBFolder>("Pads", this->local() / "Pads"));
    return shown->presetCount({true, std::nullopt}) == 0 &&
           shown->presets({true, std::nullopt}).empty();
  });
}

TEST_F(PresetDBFolderTest, TheLibrarysFolderTreeGivesSubfoldersInNaturalOrder) {
  PresetRootFolder root;
  auto& localFolder = static_cast<PresetDBFolder&>(
      *root.addChild(std::make_unique<PresetDBFolder>("Local", local())));
  localFolder.addChild(std::make_unique<PresetDBFolder>("Stale", local() / "Stale"));
  // The cache holds the order of a walk: bytes, upper case first.
  PresetDirCacheNode node(local(), widePath("\\Local"), {});
  for (const char* name : {"Bass 10", "Bass 2", "Keys", "bass 3"})
    node.children.emplace_back(local() / name, widePath(std::string("\\Local\\") + name),
                               fs::path());
  node.children[1].children.emplace_back(local() / "Bass 2" / "Soft",
                                         widePath("\\Local\\Bass 2\\Soft"), fs::path());
  localFolder.buildFromDirectoryCache(&node);
  EXPECT_EQ(childNames(localFolder), (Texts{"Bass 2", "bass 3", "Bass 10", "Keys"}));
  const PresetFolder* soft = root.findFolderByTreePath(widePath("\\Local\\Bass 2\\Soft"), false);
  ASSERT_NE(soft, nullptr);
  EXPECT_STREQ(soft->className(), "PresetDBFolder");
  EXPECT_EQ(static_cast<const PresetFileFolder*>(soft)->fileSystemPath(),
            local() / "Bass 2" / "Soft");
  // No node: no sub-folders.
  localFolder.buildFromDirectoryCache(nullptr);
  EXPECT_TRUE(localFolder.children().empty());
}

// Scanned by an ordinary user (the tests may run as root, who reads everything): a folder it
// cannot read keeps the folders found beside it, logs one warning, and a link back up the tree
// is followed no further.
// The folders lie where that user may reach them, whatever TMPDIR is.
TEST_F(PresetDBFolderTest, ADiskScanKeepsWhatItFoundAndWarnsOnceForAnUnreadableFolder) {
  const trx_test::UnprivilegedFolder place;
  ASSERT_FALSE(place.path().empty()) << "no folder every user may reach";
  const fs::path local = place.path() / "Local";
  for (const char* name : {"Bass 10/Deep", "Bass 2", "Locked/Inner", "pad"})
    fs::create_directories(local / name);
  fs::create_directory_symlink(local, local / "pad" / "Up");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(place.path()))
    if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all);
  fs::permissions(local / "Locked", fs::perms::none);
  EXPECT_EQ(trx_test::runInChild(
                [&local] {
                  trx_test::LogCapture log;
                  PresetRootFolder root;
                  auto* top = static_cast<PresetDBFolder*>(
                      root.addChild(std::make_unique<PresetDBFolder>("Local", local)));
                  top->scanSubfolders();
                  const PresetFolder* locked = top->findFolderByName("Locked", false);
                  const PresetFolder* deep =
                      root.findFolderByTreePath(widePath("\\Local\\Bass 10\\Deep"), true);
                  const std::size_t warnings =
                      occurrences(log.text(), "Warning: Can't access directory: ");
                  return childNames(*top) == Texts{"Bass 2", "Bass 10", "Locked", "pad"} &&
                         locked && locked->children().empty() && deep &&
                         top->findFolderByName("Up", false) == nullptr && warnings == 1 &&
                         log.contains((local / "Locked").string());
                },
                {.unprivileged = true}),
            trx_test::ChildOutcome::Passed);
  fs::permissions(local / "Locked", fs::perms::all);
}

}  // namespace
}  // namespace preset_db_folder_test_cpp
