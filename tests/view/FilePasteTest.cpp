// Files pasted into the editor reach the receiver a drop at the pointer would reach, marked as
// a paste that only copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "AM_DragDrop.h"
#include "AM_FilePaste.h"
#include "AM_ViewArchiveReceiver.h"
#include "InputTestSupport.h"
#include "TempFolder.h"

namespace file_paste_test_cpp {
namespace {

namespace fs = std::filesystem;

// The platform's clipboard as a list of files.
class PastingViewMan : public input_test::RecordingViewMan {
 public:
  using RecordingViewMan::RecordingViewMan;
  // Returns a copy, so a paste does not use the list up; each case has to set or clear it before
  // the next paste.
  std::vector<fs::path> pasteFilesFromClipboard() override { return clipboard; }
  std::vector<fs::path> clipboard;
};

// Where pasted files may go: records what it is told, answers `answer` to the question.
class PasteReceiver : public AM_DragDrop::Receiver {
 public:
  // Nonzero accepts and zero refuses: after 0 the receiver hears "leave" in place of "drop", and
  // the paste returns null.
  std::int32_t answer = 1;
  std::vector<std::string> heard;
  void dragEnter(AM_DragDrop::Session&) override { heard.push_back("enter"); }
  std::int32_t dragOver(AM_DragDrop::Session& session) override {
    // Puts the paste mark, the source's effects and the item count into one string, so a single
    // comparison checks them together. Two pasted files give "over paste effects 1 items 2".
    heard.push_back(std::string("over") + (session.isPaste() ? " paste" : "") + " effects " +
                    std::to_string(session.sourceEffects) + " items " +
                    std::to_string(session.itemCount));
    return answer;
  }
  void dragLeave(AM_DragDrop::Session&) override { heard.push_back("leave"); }
  void* drop(AM_DragDrop::Session&) override {
    heard.push_back("drop");
    // The address that becomes void* here is that of the PasteReceiver part. In a class with
    // several bases it can differ from the address of the whole object, so a comparison must cast
    // to PasteReceiver first.
    return this;
  }
};

// A control in the view tree that is a drop receiver as well, so a point inside its bounds leads
// to a receiver.
class Bin : public input_test::Recorder, public PasteReceiver {
 public:
  using Recorder::Recorder;
};

// The four overrides send a call that comes through either base to PasteReceiver's recording, so
// this probe can be checked the same way as the bin.
class ArchiveProbe : public AM_ViewArchiveReceiver, public PasteReceiver {
 public:
  bool isArchiveJobRunning() const override { return false; }
  void dragEnter(AM_DragDrop::Session& s) override { PasteReceiver::dragEnter(s); }
  std::int32_t dragOver(AM_DragDrop::Session& s) override { return PasteReceiver::dragOver(s); }
  void dragLeave(AM_DragDrop::Session& s) override { PasteReceiver::dragLeave(s); }
  void* drop(AM_DragDrop::Session& s) override { return PasteReceiver::drop(s); }
};

TEST(FilePaste, PastedFilesReachTheReceiverADropThereWouldReach) {
  trx_test::TempFolder folder("paste");
  trx_test::writeFile(folder / "SetA/config.json", "{}");
  trx_test::writeFile(folder / "Fat One.qvp", "#AM=PasteDesk\n#cm=main\nPCore:PVol=0.5\n");
  trx_test::writeFile(folder / "Pad.qvp", "#AM=PasteDesk\n#cm=main\nPCore:PVol=0.2\n");
  ArchiveProbe* archive = nullptr;
  // The lambda refers to the local `archive`, so it must be uninstalled before this test returns.
  // Ownership goes to the caller with the unique_ptr; the raw pointer just observes.
  AM_ViewArchiveReceiver::setFactory([&archive](AM_ViewMan&) {
    auto made = std::make_unique<ArchiveProbe>();
    archive = made.get();
    return made;
  });
  trx_test::EditorBench<PastingViewMan> bench({.product = "PasteDesk"});
  auto* bin = new Bin(bench.viewMan.get(), {100, 100, 50, 50});
  bench.viewMan->getRootView()->addChild(bin, AM_ViewControl::kAllLayers, false);
  bin->setFlags(0);

  // The bin covers 100 to 150 on both axes, so (120, 120) hits it and (10, 10) misses. The folder
  // goes past the bin although the bin would answer 3: its call list stays empty and the archive
  // receiver takes the paste.
  const struct {
    const char* name;
    std::vector<fs::path> clipboard;
    AM_Point point;
    std::int32_t binAnswer;
    const char* taker;  // "bin", "archive" or nullptr
    std::vector<std::string> binCalls;
  } cases[] = {
      {"two presets over the bin",
       {folder / "Fat One.qvp", folder / "Pad.qvp"},
       {120, 120},
       3,
       "bin",
       {"enter", "over paste effects 1 items 2", "drop"}},
      {"a sound-set folder", {folder / "SetA"}, {120, 120}, 3, "archive", {}},
      {"a bin that refuses",
       {folder / "Pad.qvp"},
       {120, 120},
       0,
       nullptr,
       {"enter", "over paste effects 1 items 1", "leave"}},
      {"nothing under the point", {folder / "Pad.qvp"}, {10, 10}, 3, nullptr, {}},
      {"an empty clipboard", {}, {120, 120}, 3, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bin->heard.clear();
    bin->answer = c.binAnswer;
    // Forgets the previous case's probe, so a non-null pointer after the paste means the factory
    // ran during this paste.
    archive = nullptr;
    bench.viewMan->clipboard = c.clipboard;
    void* taken = AM_FilePaste::pasteFiles(*bench.viewMan, c.point);
    // A std::string must not be built from a null pointer, so "no taker" becomes the empty string.
    const std::string taker = !c.taker ? "" : c.taker;
    // drop() gave out a PasteReceiver address, hence the inner cast before the one to void*.
    EXPECT_EQ(taken, taker == "bin"       ? static_cast<void*>(static_cast<PasteReceiver*>(bin))
                     : taker == "archive" ? static_cast<void*>(static_cast<PasteReceiver*>(archive))
                                          : nullptr);
    EXPECT_EQ(bin->heard, c.binCalls);
    if (taker == "archive") {
      ASSERT_NE(archive, nullptr);
      // The archive receiver hears "leave" after its "drop", while the bin's accepted paste ends
      // with "drop".
      EXPECT_EQ(archive->heard, (std::vector<std::string>{"enter", "over paste effects 1 items 1",
                                                          "drop", "leave"}));
    }
  }
  // An empty function replaces the lambda before `archive` goes out of scope.
  AM_ViewArchiveReceiver::setFactory({});
}

// Control+V pastes where the pointer was last seen over the window, in window pixels also when
// the editor is scaled; other keys, and a clipboard without files, leave the key alone.
TEST(FilePaste, ControlVPastesAtThePointer) {
  trx_test::TempFolder folder("paste-key");
  trx_test::writeFile(folder / "Pad.qvp", "#AM=PasteDesk\n#cm=main\nPCore:PVol=0.2\n");
  trx_test::EditorBench<PastingViewMan> bench({.product = "PasteDesk"});
  auto* bin = new Bin(bench.viewMan.get(), {100, 100, 50, 50});
  bench.viewMan->getRootView()->addChild(bin, AM_ViewControl::kAllLayers, false);
  bin->setFlags(0);
  constexpr std::uint32_t kControl = 4, kShift = 1;
  // At scale 2 the window point 240 is 240 / 2 = 120 in editor units, inside the bin's 100 to 150,
  // while the window point 120 is 60 and misses it. Using window pixels as editor units would swap
  // both results.
  const struct {
    const char* name;
    float scale;
    AM_Point pointer;  // window pixels
    std::int32_t key;
    std::uint32_t modifiers;
    bool filesOnClipboard;
    bool pasted;
  } cases[] = {
      {"over the bin", 1.0f, {120, 120}, 'V', kControl, true, true},
      {"over the bin at 200 %", 2.0f, {240, 240}, 'V', kControl, true, true},
      {"beside the bin at 200 % (editor units would hit it)",
       2.0f,
       {120, 120},
       'V',
       kControl,
       true,
       false},
      {"a plain V", 1.0f, {120, 120}, 'V', 0, true, false},
      {"Shift+Control+V", 1.0f, {120, 120}, 'V', kControl | kShift, true, false},
      {"Control+C", 1.0f, {120, 120}, 'C', kControl, true, false},
      {"no files on the clipboard", 1.0f, {120, 120}, 'V', kControl, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bench is shared by the cases, so scale, calls and clipboard are set anew before the key
    // arrives.
    bench.viewMan->setScale(c.scale);
    bin->heard.clear();
    bench.viewMan->clipboard.clear();
    if (c.filesOnClipboard) bench.viewMan->clipboard = {folder / "Pad.qvp"};
    // The key event carries no position. This move supplies the one the paste uses, so it has to
    // come after the scale is set and before the key.
    bench.viewMan->handleMouseMove(c.pointer, 0);
    // The answer tells whether the key was used: true for a paste, false when the key is left to
    // others.
    EXPECT_EQ(bench.viewMan->handleKeyEvent(c.key, c.modifiers), c.pasted);
    const bool dropped =
        std::find(bin->heard.begin(), bin->heard.end(), "drop") != bin->heard.end();
    EXPECT_EQ(dropped, c.pasted);
  }
}

}  // namespace
}  // namespace file_paste_test_cpp
