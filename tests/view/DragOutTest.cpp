// A drag of the editor's own items leaving the editor: the files it offers, the promised files
// written into a folder of the drag's own, and what the initiator hears when it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "AM_DragDrop.h"
#include "AM_DragOut.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

namespace drag_out_test_cpp {
namespace {

namespace fs = std::filesystem;
using trx_test::TempFolder;

// Writes one preset file into the folder it is asked for.
struct PresetPromise : AM_Clipboard::PromiseContext {
  int calls = 0;
  fs::path folderSeen;
  std::vector<fs::path> getPromisedPaths(AM_Clipboard::Item&, const fs::path& folder) override {
    ++calls;
    folderSeen = folder;
    trx_test::writeFile(folder / "Pad.qvp", "preset");
    return {folder / "Pad.qvp"};
  }
};

// Hands out the items it is given and records what it hears.
struct Source : AM_Clipboard::Initiator {
  std::vector<AM_Clipboard::Item*> items;  // handed over on collect
  std::int32_t effects = AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove;
  std::vector<fs::path> moved;
  int movedCalls = 0;
  bool movedHere = false;
  std::vector<std::string> finished;
  void collectItems(std::vector<AM_Clipboard::Item*>& out) override {
    out.insert(out.end(), items.begin(), items.end());
    items.clear();
  }
  std::string dragImageName() override { return ""; }
  void transferFinished(bool dropped) override { finished.push_back(dropped ? "dropped" : "not"); }
  bool isValid() const override { return true; }
  std::int32_t allowedEffects() const override { return effects; }
  void itemsMoved(const std::vector<fs::path>& paths, bool here) override {
    ++movedCalls;
    moved = paths;
    movedHere = here;
  }
};

AM_Clipboard::Item* fileItem(std::vector<fs::path> files) {
  auto* item = new AM_Clipboard::Item(AM_Clipboard::Item::kFiles, AM_Clipboard::kMainPreset);
  item->files = std::move(files);
  return item;
}

AM_Clipboard::Item* promisedItem(PresetPromise& promise) {
  auto* item = new AM_Clipboard::Item(AM_Clipboard::Item::kFiles, AM_Clipboard::kMainPreset);
  item->promised = true;
  item->promise = &promise;
  return item;
}

TEST(DragOut, FilesGoOutInOrderAndOnlyAMoveOfThemIsTheInitiatorsItemsMoved) {
  const struct {
    const char* name;
    std::int32_t performed;
    bool here;
    bool moved;
    const char* finished;
  } cases[] = {
      {"moved elsewhere", AM_DragDrop::kEffectMove, false, true, "dropped"},
      {"moved onto an editor", AM_DragDrop::kEffectMove, true, true, "dropped"},
      {"copied", AM_DragDrop::kEffectCopy, false, false, "dropped"},
      {"refused or cancelled", 0, false, false, "not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Source source;
    source.items = {fileItem({"/p/A.qvp", "/p/B.qvp"}), new AM_Clipboard::Item(7, 0),
                    fileItem({"/q/C.qvp"})};
    AM_DragOut drag(source);
    EXPECT_EQ(drag.paths(), (std::vector<fs::path>{"/p/A.qvp", "/p/B.qvp", "/q/C.qvp"}));
    EXPECT_EQ(drag.allowedEffects(), source.effects);
    EXPECT_TRUE(drag.promisesFolder().empty());
    drag.finish(c.performed, c.here);
    drag.finish(AM_DragDrop::kEffectMove, false);  // only the first end counts
    EXPECT_EQ(source.movedCalls, c.moved ? 1 : 0);
    if (c.moved) {
      EXPECT_EQ(source.moved, drag.paths());
    }
    EXPECT_EQ(source.movedHere, c.moved && c.here);
    EXPECT_EQ(source.finished, std::vector<std::string>{c.finished});
  }
}

TEST(DragOut, PromisedFilesAreWrittenIntoAPrivateFolderThatGoesWithTheDrag) {
  TempFolder runtime("drag-out-runtime");
  trx_test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.root().c_str());
  PresetPromise promise;
  Source source;
  source.items = {fileItem({"/p/A.qvp"}), promisedItem(promise), promisedItem(promise)};
  fs::path folder;
  {
    AM_DragOut drag(source);
    folder = drag.promisesFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.parent_path(), runtime.root());
    EXPECT_EQ(promise.calls, 2);
    EXPECT_EQ(promise.folderSeen, folder);  // one folder for the drag's promised items
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(drag.paths(),
              (std::vector<fs::path>{"/p/A.qvp", folder / "Pad.qvp", folder / "Pad.qvp"}));
    EXPECT_EQ(trx_test::readFile(folder / "Pad.qvp"), "preset");
    // The receiver moved them: they were the drag's copies, nothing of the initiator's moved.
    drag.finish(AM_DragDrop::kEffectMove, false);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(source.movedCalls, 0);
    EXPECT_EQ(source.finished, std::vector<std::string>{"dropped"});
  }
  // A drag that is never finished cleans up as well.
  source.items = {promisedItem(promise)};
  {
    AM_DragOut drag(source);
    folder = drag.promisesFolder();
    EXPECT_TRUE(fs::exists(folder / "Pad.qvp"));
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(source.finished, (std::vector<std::string>{"dropped", "not"}));
}

TEST(DragOut, WithoutAPromisesFolderPromisedItemsCarryNothing) {
  // A runtime folder so deep that no name fits below it: the folder cannot be made.
  TempFolder runtime("drag-out-deep");
  fs::path deep = runtime.root();
  while (deep.string().size() + 201 < 4080) deep /= std::string(200, 'd');
  deep /= std::string(4080 - deep.string().size() - 1, 'd');
  fs::create_directories(deep);
  trx_test::ScopedEnv env("XDG_RUNTIME_DIR", deep.c_str());
  PresetPromise promise;
  Source source;
  auto* broken = new AM_Clipboard::Item(AM_Clipboard::Item::kFiles, 0);
  broken->promised = true;  // no context: cannot be written anywhere
  source.items = {promisedItem(promise), fileItem({"/p/A.qvp"}), broken};
  const fs::path cwd = fs::current_path();
  const auto before = std::distance(fs::directory_iterator(cwd), fs::directory_iterator());
  AM_DragOut drag(source);
  EXPECT_TRUE(drag.promisesFolder().empty());
  EXPECT_EQ(promise.calls, 0);
  EXPECT_EQ(drag.paths(), std::vector<fs::path>{"/p/A.qvp"});
  EXPECT_EQ(std::distance(fs::directory_iterator(cwd), fs::directory_iterator()), before);
  drag.finish(AM_DragDrop::kEffectMove, false);
  EXPECT_EQ(source.movedCalls, 0);  // a promised item was part of the drag
}

}  // namespace
}  // namespace drag_out_test_cpp
