// An outside drag reaching the view manager's receivers: the dropped files as clipboard items,
// the receiver under the pointer answering, the effect limited to what the source allows.
#include <gtest/gtest.h>

#include <fstream>

#include "AM_EditorDropSession.h"
#include "InputTestSupport.h"
#include "TempFolder.h"

namespace editor_drop_session_test_cpp {
namespace {

namespace fs = std::filesystem;

// A receiver in a rectangle that supports `supported`; records the files of each drop.
class Tray : public input_test::Recorder, public AM_DragDrop::Receiver {
 public:
  Tray(AM_ViewMan* viewMan, const AM_Rect& bounds, std::int32_t supported)
      : Recorder(viewMan, bounds), mSupported(supported) {}
  std::int32_t dragOver(AM_DragDrop::Session& session) override {
    // The result is 3 for a copy and a move alike, so it only tells that the drop is taken; it
    // cannot tell the test which effect was selected.
    return AM_DragDrop::selectDropEffect(session, mSupported) ? 3 : 0;
  }
  void* drop(AM_DragDrop::Session& session) override {
    // Appends in item order, so files from an earlier drop stay until the test clears the list.
    for (const auto& item : session.items)
      dropped.insert(dropped.end(), item->files.begin(), item->files.end());
    return this;
  }
  std::vector<fs::path> dropped;

 private:
  std::int32_t mSupported;
};

TEST(EditorDropSession, FilesReachTheReceiverUnderThePointerInOrder) {
  trx_test::TempFolder folder("dropsession");
  // B stands before A so that a session that sorted the files would fail the comparison below.
  const std::vector<fs::path> files{folder / "B.qvp", folder / "A.qvp"};
  // The temporary stream closes at the end of the statement, so each file is complete before a
  // session sees it.
  for (const fs::path& file : files) std::ofstream(file) << "#AM=InputDesk\n#cm=main\n";
  input_test::Desk d;
  auto* tray = new Tray(d.viewMan.get(), {100, 100, 50, 50},
                        AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove);
  d.viewMan->getRootView()->addChild(tray, AM_ViewControl::kAllLayers, false);
  tray->setFlags(0);

  struct Case {
    const char* what;
    std::int32_t allowed;
    AM_Point point;
    // Expected from dropOver; zero also means that dropDrop returns false and the tray gets no
    // files. With copy and move both allowed and supported, move is expected.
    std::int32_t effect;
  } cases[] = {
      {"copy and move allowed",
       AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove,
       {120, 120},
       AM_DragDrop::kEffectMove},
      {"copy only", AM_DragDrop::kEffectCopy, {120, 120}, AM_DragDrop::kEffectCopy},
      {"link only: the receiver takes none", AM_DragDrop::kEffectLink, {120, 120}, 0},
      {"no receiver under the pointer", AM_DragDrop::kEffectCopy, {300, 20}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One tray serves all the cases, so the files of the previous case must go first.
    tray->dropped.clear();
    AM_EditorDropSession session(*d.viewMan);
    session.dropEnter(files, c.allowed);
    // Stops the test here, as the next line dereferences the pointer.
    ASSERT_NE(session.session(), nullptr);
    EXPECT_EQ(session.session()->itemCount, 2);
    EXPECT_EQ(session.dropOver(c.point.x, c.point.y), c.effect);
    // dropDrop takes no position, so the pointer must have been placed by dropOver before it.
    EXPECT_EQ(session.dropDrop(), c.effect != 0);
    EXPECT_EQ(tray->dropped, c.effect ? files : std::vector<fs::path>{});
    session.dropLeave();
    EXPECT_EQ(session.session(), nullptr);
  }
}

}  // namespace
}  // namespace editor_drop_session_test_cpp
