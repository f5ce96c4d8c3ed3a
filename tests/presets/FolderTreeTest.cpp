// The folder tree of a preset list: walks in tree order over collapsed and expanded folders,
// finds, tree paths of hung branches, counted names, the list items' shown names, and the
// whole-element path test that drops rely on.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "AM_LibraryPaths.h"
#include "AM_PresetFolders.h"

namespace folder_tree_test_cpp {
namespace {

namespace fs = std::filesystem;
using AM_Presets::narrowPath;
using AM_Presets::widePath;

PresetFolder* add(PresetFolder& parent, const std::string& name, bool expanded = false) {
  PresetFolder* folder = parent.addChild(std::make_unique<PresetVirtualFolder>(name));
  folder->setExpanded(expanded);
  return folder;
}

// root
//   A (collapsed): A1 (A1a), A2
//   B (expanded):  B1 (collapsed: B1a), B2 (collapsed: B2a)
//   C
class FolderTree : public ::testing::Test {
 protected:
  FolderTree() {
    PresetFolder* a = add(root, "A");
    add(*add(*a, "A1"), "A1a");
    add(*a, "A2");
    PresetFolder* b = add(root, "B", true);
    add(*add(*b, "B1"), "B1a");
    add(*add(*b, "B2"), "B2a");
    add(root, "C");
  }
  PresetFolder* at(const std::string& name) { return root.findFolderByName(name, false); }
  std::string nameOf(const PresetFolder* folder) { return folder ? folder->name() : "(none)"; }

  PresetRootFolder root;
};

TEST_F(FolderTree, NextAndPreviousFollowTheExpandedFoldersUnlessAll) {
  const struct {
    const char* from;
    bool all;
    const char* next;
    const char* previous;
  } cases[] = {
      {"A", false, "B", "(none)"},  // collapsed: its children are skipped
      {"A", true, "A1", "(none)"},  // the first top folder has nothing before it
      {"A1a", true, "A2", "A1"},    // climbs out of a finished branch
      {"B", false, "B1", "A"},      // expanded: into its first child; back onto collapsed A
      {"B", true, "B1", "A2"},      // with all: the deepest last folder of A
      {"B1", false, "B2", "B"},     // the first child goes back to its parent
      {"B1", true, "B1a", "B"},
      {"C", false, "(none)", "B2"},  // B2 is collapsed: the walk down stops there
      {"C", true, "(none)", "B2a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + (c.all ? " all" : ""));
    EXPECT_EQ(nameOf(at(c.from)->nextInTree(c.all)), c.next);
    EXPECT_EQ(nameOf(at(c.from)->previousInTree(c.all)), c.previous);
  }
  // Walking forward through every row the tree view shows meets them all once.
  std::vector<std::string> shown;
  for (PresetFolder* folder = root.firstChild(); folder; folder = folder->nextInTree(false))
    shown.push_back(folder->name());
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "B1", "B2", "C"}));
  EXPECT_EQ(root.rowCount(false), shown.size());
  EXPECT_EQ(root.rowCount(true), 10u);
  // Expanding B2 lets the walk back from C reach B2a without all.
  at("B2")->setExpanded(true);
  EXPECT_EQ(nameOf(at("C")->previousInTree(false)), "B2a");
  EXPECT_EQ(root.rowCount(false), 6u);
}

TEST_F(FolderTree, VisibilityAndAncestorsFollowTheParents) {
  EXPECT_TRUE(at("A")->isVisible());
  EXPECT_FALSE(at("A1")->isVisible());  // A is collapsed
  EXPECT_TRUE(at("B1")->isVisible());
  EXPECT_FALSE(at("B1a")->isVisible());
  EXPECT_EQ(at("B1a")->depth(), 3);
  EXPECT_EQ(nameOf(at("B1a")->ancestorAtDepth(1)), "B");
  EXPECT_EQ(nameOf(at("B1a")->ancestorAtDepth(3)), "B1a");
  EXPECT_EQ(at("B1a")->ancestorAtDepth(0), &root);
}

TEST(FolderFinds, ShallowMatchesWinAndFileFoldersCanBeRequired) {
  PresetRootFolder root;
  PresetFolder* first = add(root, "First");
  PresetFolder* deep = add(*add(*first, "Middle"), "Bass");
  PresetFolder* shallow = add(root, "Bass");
  const fs::path directory = fs::temp_directory_path() / "trx-folder-tree" / "Bass";
  PresetFolder* onDisk = add(*deep, "Disk")
                             ->addChild(std::make_unique<PresetDBFolder>(
                                 "Bass", widePath(narrowPath(directory) + "/")));

  EXPECT_EQ(root.findFolderByName("Bass", false), shallow);
  EXPECT_EQ(root.findFolderByName("Bass", true), onDisk);
  EXPECT_EQ(root.findFolderByName("bass", false), nullptr);
  EXPECT_EQ(root.findFolderByTreePath(widePath("\\First\\Middle\\Bass"), false), deep);
  EXPECT_EQ(root.findFolderByTreePath(widePath("\\First\\Middle\\Bass"), true), nullptr);
  EXPECT_EQ(root.findFolderByDirectory(directory), onDisk);
  EXPECT_EQ(root.findFolderByDirectory(directory.parent_path()), nullptr);
}

TEST(FolderBranches, HangingABranchGivesItDepthsAndTreePaths) {
  PresetRootFolder root;
  EXPECT_EQ(narrowPath(root.treePath()), "\\");
  PresetFolder* top = add(root, "Local");

  auto branch = std::make_unique<PresetVirtualFolder>("Pads");
  PresetFolder* middle = add(*branch, "Warm");
  PresetFolder* leaf = add(*middle, "Soft");
  // Apart from the tree nothing is known yet.
  EXPECT_EQ(leaf->depth(), 0);
  EXPECT_TRUE(leaf->treePath().empty());

  PresetFolder* pads = top->addChild(std::move(branch));
  const struct {
    PresetFolder* folder;
    int depth;
    const char* treePath;
  } cases[] = {{top, 1, "\\Local"},
               {pads, 2, "\\Local\\Pads"},
               {middle, 3, "\\Local\\Pads\\Warm"},
               {leaf, 4, "\\Local\\Pads\\Warm\\Soft"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.folder->depth(), c.depth) << c.treePath;
    EXPECT_EQ(narrowPath(c.folder->treePath()), c.treePath);
    EXPECT_EQ(root.findFolderByTreePath(widePath(c.treePath), false), c.folder);
  }
  EXPECT_EQ(relativeFolderPath(*leaf, *pads), fs::path("Pads") / "Warm" / "Soft");
  EXPECT_EQ(relativeFolderPath(*pads, *leaf), fs::path());

  // Removing a child keeps its siblings in order.
  add(*top, "Keys");
  add(*top, "Bass");
  top->removeChild(pads);
  std::vector<std::string> names;
  for (const auto& child : top->children()) names.push_back(child->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Keys", "Bass"}));
}

// Runs the work on a thread with a stack of 256 KiB: one frame per level of a 10,000-deep
// chain does not fit there, so recursion shows as a crash.
void onSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(FolderBranches, WalksAndFreesAChainOfTenThousandWithoutRecursion) {
  onSmallStack([] {
    constexpr int kDepth = 10000;
    // Built from the bottom up so that hanging each link is one step.
    std::unique_ptr<PresetFolder> chain;
    for (int level = kDepth - 1; level >= 0; --level) {
      auto folder = std::make_unique<PresetVirtualFolder>(std::to_string(level));
      if (chain) folder->addChild(std::move(chain));
      chain = std::move(folder);
    }
    int visited = 0;
    bool inOrder = true;
    forEachFolder(*chain, [&](PresetFolder& folder) {
      inOrder = inOrder && folder.name() == std::to_string(visited);
      ++visited;
    });
    EXPECT_EQ(visited, kDepth);
    EXPECT_TRUE(inOrder);
    chain.reset();  // a recursive destructor would need one frame per level
  });
}

TEST(FolderBranches, ForEachFolderVisitsParentsFirstAndChildrenLastToFirst) {
  PresetRootFolder root;
  PresetFolder* a = add(root, "A");
  add(*a, "A1");
  add(*a, "A2");
  add(root, "B");
  std::vector<std::string> order;
  forEachFolder(root, [&](PresetFolder& folder) { order.push_back(folder.name()); });
  EXPECT_EQ(order, (std::vector<std::string>{"\\", "B", "A", "A2", "A1"}));
}

// A counted folder whose count the test decides.
class CountedFolder final : public PresetFolderWithCountInName {
 public:
  using PresetFolderWithCountInName::PresetFolderWithCountInName;
  const char* className() const override { return "CountedFolder"; }
  std::uint64_t presetCount(const PresetFolderQuery&) const override { return count; }
  std::uint64_t count = 0;
};

TEST(CountedFolders, ShowAStarUntilCountedThenTheCount) {
  PresetRootFolder root;
  auto* bass = static_cast<CountedFolder*>(root.addChild(std::make_unique<CountedFolder>("Bass")));
  auto* sub = static_cast<CountedFolder*>(bass->addChild(std::make_unique<CountedFolder>("Sub")));
  EXPECT_EQ(bass->displayName(), "Bass (*)");
  EXPECT_TRUE(bass->countUnknown);

  bass->updateCount({});
  EXPECT_EQ(bass->displayName(), "Bass (0)");
  EXPECT_FALSE(bass->countUnknown);
  EXPECT_FALSE(bass->hasContent());

  sub->count = 12;
  sub->updateCount({});
  EXPECT_EQ(sub->displayName(), "Sub (12)");
  EXPECT_TRUE(bass->hasContent());  // through its child

  // A library event makes the count unknown again, and the name says so.
  sub->invalidateCount();
  EXPECT_EQ(sub->displayName(), "Sub (*)");
  // The library's mark folders count the same way.
  PresetFavouriteFolder junk(favouriteMarkName(0), 0);
  EXPECT_EQ(junk.displayName(), "Junk (*)");
  EXPECT_EQ(junk.tagID(), 0);
}

TEST(PresetItems, ShownNamesSayTheForeignFormatsExactly) {
  const struct {
    const char* file;
    const char* shown;
  } cases[] = {
      {"Pad.vstpreset", "Pad (VST3)"},
      {"Pad.qvp", "Pad"},
      {"Scale.tun", "Scale"},
      {"Pad.xyz", "Pad.xyz"},
      {"Pad.FXP", "Pad.FXP"},
      {"Pad.fxp", "Pad (VST)"},
      {"Pad.nksfx", "Pad (NKSFX)"},
      {"Pad.aupreset", "Pad (AU)"},
      {"Pad", "Pad"},
      {"Ünïcode Pad.tfx", "Ünïcode Pad (TFX)"},
  };
  const fs::path folder = "/presets/Local";
  for (const auto& c : cases) {
    const PresetListItem item(7, folder / widePath(c.file), widePath("\\Local"), nullptr);
    EXPECT_EQ(item.shownName(), c.shown) << c.file;
    EXPECT_EQ(item.fullPath(), folder / widePath(c.file));
  }
}

TEST(PresetItems, ListsSortByShownNameAndMovesLeaveNothingBehind) {
  PresetRootFolder root;
  PresetFolder* local = add(root, "Local");
  std::vector<std::unique_ptr<PresetListItem::Data>> records;
  for (const char* file : {"b.qvp", "a.fxp", "a.qvp"}) {
    auto data = std::make_unique<PresetListItem::Data>();
    const fs::path path = file;
    data->name = narrowPath(path.stem());
    data->extension = narrowPath(path.extension());
    records.push_back(std::move(data));
  }
  std::vector<PresetListItem> items =
      makePresetListItems(std::move(records), local,
                          [](const std::string& a, const std::string& b) { return a.compare(b); });
  std::vector<std::string> shown;
  for (const PresetListItem& item : items) shown.push_back(item.shownName());
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "a (VST)", "b"}));
  EXPECT_EQ(items[0].folder(), local);

  PresetListItem moved = std::move(items[1]);
  EXPECT_EQ(moved.shownName(), "a (VST)");
  EXPECT_EQ(moved.folder(), local);
  EXPECT_EQ(items[1].data(), nullptr);
  EXPECT_EQ(items[1].folder(), nullptr);
  EXPECT_EQ(items[1].shownName(), "");
}

TEST(FolderPaths, PathStartsWithComparesWholeElements) {
  const struct {
    const char* path;
    const char* prefix;
    bool inside;
  } cases[] = {
      {"/p/Bass 2", "/p/Bass", false},  // a sibling that only shares the text
      {"/p/Bassline/x", "/p/Bass", false},
      {"/p/Bass", "/p/Bass", true},
      {"/p/Bass/", "/p/Bass", true},  // one trailing separator does not count
      {"/p/Bass/Sub", "/p/Bass/", true},
      {"\\Local\\Bass\\Sub", "\\Local\\Bass", true},
      {"\\Local\\Bass 2", "\\Local\\Bass", false},
      {"/p", "/p/Bass", false},
      {"p/Bass", "/p", false},  // relative is not below rooted
  };
  for (const auto& c : cases)
    EXPECT_EQ(pathStartsWith(widePath(c.path), widePath(c.prefix)), c.inside)
        << c.path << " in " << c.prefix;
  EXPECT_EQ(escapeSqlQuotes("O'Brien's"), "O''Brien''s");
}

}  // namespace
}  // namespace folder_tree_test_cpp
