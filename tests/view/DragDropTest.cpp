// Drag and drop through the view manager: sound sets go to the archive receiver as a whole, other
// files to the receiving control under the pointer (told when the pointer enters and leaves), the
// files of a drag grouped into clipboard items by what they are, and the services the preset
// browser asks before it starts work.
#include <gtest/gtest.h>

#include <fstream>

#include "AM_DragDrop.h"
#include "AM_ViewArchiveReceiver.h"
#include "InputTestSupport.h"
#include "TempFolder.h"

namespace drag_drop_test_cpp {
namespace {

using input_test::Desk;

namespace {

namespace fs = std::filesystem;

// A receiving control: records the calls and answers kind 3.
class Bin : public input_test::Recorder, public AM_DragDrop::Receiver {
 public:
  using Recorder::Recorder;
  void dragEnter(AM_DragDrop::Session&) override { log("enter"); }
  // ArchiveProbe answers 1, so a response kind of 3 in a session shows that this control was
  // asked.
  std::int32_t dragOver(AM_DragDrop::Session&) override {
    log("over");
    return 3;
  }
  void dragLeave(AM_DragDrop::Session&) override { log("leave"); }
  // Logs the number of clipboard items, not of files. The non-null result sets a taken drop apart
  // from one over nothing, for which dragDrop() gives nullptr.
  void* drop(AM_DragDrop::Session& session) override {
    log("drop " + std::to_string(session.items.size()));
    return this;
  }
};

// The factory gives the probe away as a unique_ptr, so a test has no pointer to read it by. The
// calls therefore go into a vector the test owns, which must outlive the probe.
class ArchiveProbe : public AM_ViewArchiveReceiver {
 public:
  explicit ArchiveProbe(std::vector<std::string>& calls) : mCalls(calls) {}
  bool isArchiveJobRunning() const override { return running; }
  void dragEnter(AM_DragDrop::Session&) override { mCalls.push_back("archive enter"); }
  std::int32_t dragOver(AM_DragDrop::Session&) override {
    mCalls.push_back("archive over");
    return 1;
  }
  void* drop(AM_DragDrop::Session&) override {
    mCalls.push_back("archive drop");
    return this;
  }
  // Stays true here, so isArchiveOperationRunning() answering false for a later case shows that no
  // probe's answer counts any more.
  bool running = true;

 private:
  std::vector<std::string>& mCalls;
};

// Installs the archive factory for the object's life.
struct ArchiveFactory {
  // The lambda keeps a reference to the vector beyond this constructor, so the vector must be
  // declared before this object.
  explicit ArchiveFactory(std::vector<std::string>& calls) {
    AM_ViewArchiveReceiver::setFactory(
        [&calls](AM_ViewMan&) { return std::make_unique<ArchiveProbe>(calls); });
  }
  // Without this reset a later test could be given a probe that writes into a vector already
  // destroyed.
  ~ArchiveFactory() { AM_ViewArchiveReceiver::setFactory({}); }
};

// The bounds are x, y, width and height: {100, 100, 50, 50} reaches from 100 to 150 both ways, so
// the point 120,120 lies on it.
Bin* addBin(Desk& d, const char* name, const AM_Rect& bounds) {
  auto* bin = new Bin(d.viewMan.get(), bounds);
  bin->setName(name);
  d.viewMan->getRootView()->addChild(bin, AM_ViewControl::kAllLayers, false);
  bin->setFlags(0);
  return bin;
}

}  // namespace

TEST(DragDrop, SoundSetFoldersGoToTheArchiveReceiverAndPresetsToTheControl) {
  trx_test::TempFolder folder("dragdrop");
  // The config.json is all that sets these folders apart from "Plain", which stays empty.
  for (const char* set : {"SetA", "SetB"}) {
    fs::create_directories(folder / set);
    // The unnamed stream is destroyed at the end of the statement, so the file is written out and
    // closed before the view manager looks at it.
    std::ofstream(folder / set / "config.json") << "{}";
  }
  fs::create_directories(folder / "Plain");
  std::ofstream(folder / "Fat One.qvp") << "#AM=InputDesk\n#cm=main\nPCore:PVol=0.5\n";
  std::vector<std::string> calls;
  // Locals are destroyed in reverse order: the Desk goes first, then the factory is reset, and the
  // vector both may still use goes last.
  ArchiveFactory factory(calls);
  Desk d;
  Bin* bin = addBin(d, "Bin", {100, 100, 50, 50});

  // The archive takes a drag when all of it is sound sets. One plain folder among them sends the
  // whole drag to the control, with no split between the two.
  struct Case {
    const char* what;
    std::vector<fs::path> files;
    bool toArchive;
  } cases[] = {
      {"two sound-set folders", {folder / "SetA", folder / "SetB"}, true},
      {"a sound-set folder and a plain one", {folder / "SetA", folder / "Plain"}, false},
      {"a preset file", {folder / "Fat One.qvp"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both logs are emptied because the cases share one Desk and one Bin; otherwise the calls of
    // the first case would be counted in the second.
    calls.clear();
    bin->calls.clear();
    AM_DragDrop::Session session;
    d.viewMan->addDragItemsForFiles(c.files, session.items);
    session.point = {120, 120};
    // The items and the point are filled in first, since what the items are decides between the
    // archive and the control.
    d.viewMan->chooseDropReceiver(session);
    d.viewMan->dragOver(session);
    d.viewMan->dragDrop(session);
    if (c.toArchive) {
      EXPECT_EQ(calls, (std::vector<std::string>{"archive enter", "archive over", "archive drop"}));
      // The pointer is on the Bin in this case too, so an empty log means the archive took
      // precedence over the control below it.
      EXPECT_TRUE(bin->calls.empty());
      EXPECT_TRUE(d.viewMan->isArchiveOperationRunning());
    } else {
      EXPECT_TRUE(calls.empty());
      // The count is taken from the session because files are grouped: the number of items need
      // not be the number of files.
      EXPECT_EQ(bin->joined(), "enter,over,drop " + std::to_string(session.items.size()));
      EXPECT_EQ(session.response.kind, 3);
      EXPECT_FALSE(d.viewMan->isArchiveOperationRunning());
    }
    // Leaving clears the answer even after a finished drop: the kind the control had set to 3 is 0
    // again.
    d.viewMan->dragLeave(session);
    EXPECT_EQ(session.response.kind, 0);
  }
}

TEST(DragDrop, ThePointerMovingBetweenReceiversEntersAndLeaves) {
  Desk d;
  Bin* left = addBin(d, "Left", {10, 10, 50, 50});
  Bin* right = addBin(d, "Right", {100, 10, 50, 50});
  AM_DragDrop::Session session;
  // Left covers x 10 to 60 and Right x 100 to 150, so the first two points are on Left, the third
  // on Right and the fourth on neither.
  for (AM_Point p : {AM_Point{20, 20}, AM_Point{30, 30}, AM_Point{110, 20}, AM_Point{300, 200}}) {
    session.point = p;
    d.viewMan->dragOver(session);
  }
  // The second point adds just an "over", as the pointer is still on the same control. The "leave"
  // comes with the third point, which also gives Right its "enter".
  EXPECT_EQ(left->joined(), "enter,over,over,leave");
  EXPECT_EQ(right->joined(), "enter,over,leave");
  // Over nothing: no response.
  EXPECT_EQ(session.response.kind, 0);
  EXPECT_EQ(d.viewMan->dragDrop(session), nullptr);
}

TEST(DragDrop, FilesAreGroupedByProductModuleAndKind) {
  trx_test::TempFolder folder("dragitems");
  std::ofstream(folder / "A.qvp") << "#AM=InputDesk\n#cm=main\n";
  std::ofstream(folder / "B.qvp") << "#AM=InputDesk\n#cm=main\n";
  std::ofstream(folder / "Env.qvp") << "#AM=InputDesk\n#cm=ENV1\n";
  std::ofstream(folder / "notes.txt") << "nothing";
  // The file is empty, so its name is all that can mark it as a sound set.
  std::ofstream(folder / "pack.qorv-soundset") << "";
  Desk d;
  std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
  // B.qvp comes after two other files on purpose: it must join the item A.qvp opened instead of
  // starting one of its own. notes.txt gets no item.
  d.viewMan->addDragItemsForFiles({folder / "A.qvp", folder / "notes.txt", folder / "Env.qvp",
                                   folder / "B.qvp", folder / "pack.qorv-soundset"},
                                  items);
  // An ASSERT, because the lines below index the vector and must not run when items are absent.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->subtype, AM_Clipboard::kMainPreset);
  EXPECT_EQ(items[0]->files, (std::vector<fs::path>{folder / "A.qvp", folder / "B.qvp"}));
  EXPECT_EQ(*items[0]->userData<std::string>("Product"), "InputDesk");
  EXPECT_EQ(*items[0]->userData<std::string>("ShortModuleType"), "main");
  EXPECT_TRUE(*items[0]->userData<bool>("DropSource"));
  EXPECT_EQ(items[1]->subtype, AM_Clipboard::kModulePreset);
  // The file says ENV1; the short type leaves out the number.
  EXPECT_EQ(*items[1]->userData<std::string>("ShortModuleType"), "ENV");
  EXPECT_EQ(items[2]->subtype, AM_Clipboard::kSoundSet);
  // A session counts one per file.
  AM_DragDrop::Session session;
  session.items = std::move(items);
  // No drag is under way; the call is made for the count it leaves in the session. A and B give 2,
  // Env 1 and the pack 1, so three items count as 4.
  d.viewMan->dragLeave(session);
  EXPECT_EQ(session.itemCount, 4);
}

TEST(DragDrop, AlternativesAreFoundByFileNameOrByWholePath) {
  trx_test::TempFolder folder("alternatives");
  fs::create_directories(folder / "Scripts");
  fs::create_directories(folder / "Themes" / "Dark");
  // Holds a second file of each name, so that a match by name and a match by path give different
  // results.
  fs::create_directories(folder / "Other");
  for (const fs::path& file :
       {folder / "Scripts" / "Skin.txt", folder / "Other" / "Skin.txt",
        folder / "Themes" / "Dark" / "Theme.txt", folder / "Other" / "Theme.txt"})
    std::ofstream(file) << "// empty\n";
  Desk d;
  d.viewMan->addAlternative("Skin.txt", "Light", 0, 0);
  // Registered with its folders, this one matches that single file, while the bare "Skin.txt"
  // above matches in whatever folder it is found.
  d.viewMan->addAlternative(folder / "Themes" / "Dark" / "Theme.txt", "Dark", 1, 0);
  struct Case {
    fs::path current;
    const char* expected;  // null: none
  } cases[] = {
      {folder / "Other" / "Skin.txt", "Light"},
      {folder / "Themes" / "Dark" / "Theme.txt", "Dark"},
      {folder / "Other" / "Theme.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current.string());
    // findAlternativeByFile() takes no argument: it goes by the file loaded here, so this call
    // must come first.
    d.viewMan->loadSetup(c.current, 0, nullptr);
    const AM_ViewAlternative* found = d.viewMan->findAlternativeByFile();
    // Null on either side becomes "none", so no string is built from a null pointer.
    EXPECT_EQ(found ? found->name : std::string("none"), c.expected ? c.expected : "none");
  }
}

TEST(DragDrop, PresetWorkWaitsForAReadyDatabase) {
  Desk d;
  // No list "Presets": busy.
  EXPECT_TRUE(d.viewMan->isPresetDatabaseBusy());
  // Callers have to expect null here while the database is busy.
  EXPECT_EQ(d.viewMan->presetModuleTagData(), nullptr);
}

}  // namespace
}  // namespace drag_drop_test_cpp
