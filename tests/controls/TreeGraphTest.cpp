// The control tree view: painting over the eye column and over rows, moving a row before or after
// another by the half it is released over, entering a child and going up by the header, the scroll
// a short list pulls back, the rows it draws, and a listed container or dragged control deleted
// elsewhere while the view still points at it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_Colour.h"
#include "AM_StandardControls.h"
#include "AM_View_Pane.h"
#include "AM_View_TreeGraph.h"
#include "EditorBench.h"
#include "LogCapture.h"

namespace tree_graph_test_cpp {
namespace {

constexpr float kTreeX = 500.0f;
constexpr std::uint32_t kHiddenInEditor = AM_ViewControl::kFlagTemporarilyHidden;

// A pane "Box" with ten labels C0..C9 and the tree view "Tree" at x 500 listing Box, with rows
// for `rows` controls (rows of 40 below a 24-pixel header).
struct TreeDesk : trx_test::EditorBench<> {
  AM_View_TreeGraph* tree = nullptr;
  AM_ViewControl* box = nullptr;

  explicit TreeDesk(int rows = 10)
      : EditorBench({.width = 800,
                     .height = 600,
                     .product = "TreeDesk",
                     .registerTypes = &registerStandardControlTypes}) {
    std::string text = "CONTROL type='Pane' name='Box' bounds='0 0 300 300' parent='root'\n";
    for (int i = 0; i < 10; ++i)
      text += "CONTROL type='Label' name='C" + std::to_string(i) + "' bounds='" +
              std::to_string(i * 20) + " 10 16 16' parent='Box'\n";
    // The panel is written back (mutable: only such controls are selected); the tree view is a
    // design tool, which is not.
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), true);
    text = "CONTROL type='TreeGraph' name='Tree' bounds='500 0 240 " +
           std::to_string(24 + 40 * rows + 1) + "' parent='root'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    editRoot->setEditable(false);
    tree = dynamic_cast<AM_View_TreeGraph*>(find("Tree"));
    box = find("Box");
    if (tree) tree->setListedContainer(box);
  }
  // A point in row r of the tree at x pixels from its left edge, at a fraction of the row height.
  static AM_Point row(int r, float x = 100.0f, float within = 0.5f) {
    return {kTreeX + x, 24.0f + 40.0f * (float(r) + within)};
  }
  static AM_Point eye(int r) { return row(r, 20.0f); }
  // Press, drag through the points, release at the last one.
  void gesture(const std::vector<AM_Point>& points, std::uint32_t modifiers = 0) {
    viewMan->handleMouseDown(points.front(), modifiers);
    for (const AM_Point& p : points) viewMan->handleMouseDrag(p, modifiers);
    viewMan->handleMouseUp(points.back(), modifiers);
  }
  std::string order() {
    std::string out;
    for (AM_ViewControl* c = box->firstChildControl(); c; c = c->nextControl())
      out += std::string(out.empty() ? "" : " ") + c->getName();
    return out;
  }
  std::string flagged(std::uint32_t flag) {
    std::string out;
    for (AM_ViewControl* c = box->firstChildControl(); c; c = c->nextControl())
      if (c->getFlags() & flag) out += std::string(out.empty() ? "" : " ") + c->getName();
    return out;
  }
};

std::uint32_t pixel(const AM_Context& context, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, context.buffer() + (std::size_t(y) * context.stride() + std::size_t(x)) * 4, 4);
  return v;
}

TEST(TreeGraph, PaintingOverTheEyeColumnHidesOrShowsEveryRowAsTheFirstTurned) {
  TreeDesk d;
  ASSERT_NE(d.tree, nullptr);
  ASSERT_NE(d.box, nullptr);
  std::vector<AM_Point> overAll;
  for (int r = 0; r < 10; ++r) overAll.push_back(TreeDesk::eye(r));
  d.gesture(overAll);
  EXPECT_EQ(d.flagged(kHiddenInEditor), "C0 C1 C2 C3 C4 C5 C6 C7 C8 C9");
  // The first row is hidden now: a press there shows, and the drag shows the rest it passes.
  d.gesture({TreeDesk::eye(0), TreeDesk::eye(1), TreeDesk::eye(2), TreeDesk::eye(3)});
  EXPECT_EQ(d.flagged(kHiddenInEditor), "C4 C5 C6 C7 C8 C9");
  // Hiding in the editor is not selecting.
  EXPECT_EQ(d.flagged(AM_ViewControl::kFlagSelected), "");
}

TEST(TreeGraph, ReleasingAMovedRowPlacesItByTheHalfOfTheTargetRow) {
  struct Case {
    int from, to;
    float within;
    const char* order;
    const char* log;
  } cases[] = {
      {0, 3, 0.75f, "C1 C2 C3 C0 C4 C5 C6 C7 C8 C9", "inserting after C3"},
      {5, 2, 0.25f, "C0 C1 C5 C2 C3 C4 C6 C7 C8 C9", "inserting before C2"},
      {7, 2, 0.75f, "C0 C1 C2 C7 C3 C4 C5 C6 C8 C9", "inserting after C2"},
      {0, 9, 0.75f, "C1 C2 C3 C4 C5 C6 C7 C8 C9 C0", "inserting after C9"},
      {9, 0, 0.25f, "C9 C0 C1 C2 C3 C4 C5 C6 C7 C8", "inserting before C0"},
      {4, 4, 0.75f, "C0 C1 C2 C3 C4 C5 C6 C7 C8 C9", "on same!"},
      {4, 5, 0.25f, "C0 C1 C2 C3 C4 C5 C6 C7 C8 C9", "inserting before C5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    TreeDesk d;
    ASSERT_NE(d.tree, nullptr);
    trx_test::LogCapture log;
    d.gesture({TreeDesk::row(c.from), TreeDesk::row(c.to, 100.0f, c.within)});
    EXPECT_EQ(d.order(), c.order);
    EXPECT_TRUE(log.contains(c.log)) << log.text();
    EXPECT_EQ(d.tree->paintMode(), AM_View_TreeGraph::k_TreeViewPaintMode_Hide);
    // The moved control is the one selected.
    EXPECT_EQ(d.flagged(AM_ViewControl::kFlagSelected), "C" + std::to_string(c.from));
  }
}

TEST(TreeGraph, ShiftPaintsTheSelectionOnAndOffWithoutMovingRows) {
  TreeDesk d;
  ASSERT_NE(d.tree, nullptr);
  d.gesture({TreeDesk::row(1)});
  d.gesture({TreeDesk::row(3), TreeDesk::row(4), TreeDesk::row(5)}, 1);
  EXPECT_EQ(d.flagged(AM_ViewControl::kFlagSelected), "C1 C3 C4 C5");
  d.gesture({TreeDesk::row(4), TreeDesk::row(5)}, 1);
  EXPECT_EQ(d.flagged(AM_ViewControl::kFlagSelected), "C1 C3");
  EXPECT_EQ(d.order(), "C0 C1 C2 C3 C4 C5 C6 C7 C8 C9");
  // A press without Shift starts over with the row pressed.
  d.gesture({TreeDesk::row(6)});
  EXPECT_EQ(d.flagged(AM_ViewControl::kFlagSelected), "C6");
}

TEST(TreeGraph, EnteringAChildAndGoingUpByTheHeader) {
  TreeDesk d;
  ASSERT_NE(d.tree, nullptr);
  AM_ViewControl* top = d.tree->listedContainer();
  while (top->parentControl()) top = top->parentControl();
  d.tree->setListedContainer(top);
  // The header of the top-level list changes nothing.
  d.viewMan->handleMouseDown({kTreeX + 100, 10}, 0);
  d.viewMan->handleMouseUp({kTreeX + 100, 10}, 0);
  EXPECT_EQ(d.tree->listedContainer(), top);
  // Down to Box through the "> n" squares of the rows that hold it.
  for (int depth = 0; depth < 8 && d.tree->listedContainer() != d.box; ++depth) {
    AM_ViewControl* listed = d.tree->listedContainer();
    int r = 0;
    for (AM_ViewControl* c = listed->firstChildControl(); c; c = c->nextControl()) {
      bool holdsBox = false;
      for (AM_ViewControl* a = d.box; a; a = a->parentControl()) holdsBox |= a == c;
      if (holdsBox) break;
      r += c->isVisible(false) ? 1 : 0;
    }
    d.viewMan->handleMouseDown(TreeDesk::row(r, 230.0f), 0);
    d.viewMan->handleMouseUp(TreeDesk::row(r, 230.0f), 0);
    ASSERT_NE(d.tree->listedContainer(), listed) << "row " << r << " did not enter";
  }
  EXPECT_EQ(d.tree->listedContainer(), d.box);
  // A control without children is not entered: it is selected.
  d.viewMan->handleMouseDown(TreeDesk::row(2, 230.0f), 0);
  d.viewMan->handleMouseUp(TreeDesk::row(2, 230.0f), 0);
  EXPECT_EQ(d.tree->listedContainer(), d.box);
  d.viewMan->handleMouseDown({kTreeX + 100, 10}, 0);
  d.viewMan->handleMouseUp({kTreeX + 100, 10}, 0);
  EXPECT_EQ(d.tree->listedContainer(), d.box->parentControl());
  EXPECT_EQ(d.tree->scroll(), 0);
}

TEST(TreeGraph, AShortListPullsTheScrollBack) {
  TreeDesk d(4);
  ASSERT_NE(d.tree, nullptr);
  d.tree->mouseWheel(-3.0f, 0);
  EXPECT_EQ(d.tree->scroll(), 3);
  EXPECT_EQ(d.tree->itemAt(0.0f), d.find("C3"));
  d.tree->mouseWheel(-100.0f, 0);
  EXPECT_EQ(d.tree->scroll(), 6);  // ten controls, four rows: C6..C9 shown
  EXPECT_EQ(d.tree->itemAt(3 * 40.0f + 1), d.find("C9"));
  EXPECT_EQ(d.tree->itemAt(4 * 40.0f + 1), nullptr);
  d.tree->mouseWheel(100.0f, 0);
  EXPECT_EQ(d.tree->scroll(), 0);
  // Controls go: the scroll comes back so the last one stays at the bottom row.
  d.tree->mouseWheel(-6.0f, 0);
  for (const char* name : {"C9", "C8", "C7"}) {
    AM_ViewControl* c = d.find(name);
    c->unlinkFromTree();
    delete c;
  }
  d.tree->itemAt(0.0f);
  EXPECT_EQ(d.tree->scroll(), 3);
  EXPECT_EQ(d.tree->itemAt(3 * 40.0f + 1), d.find("C6"));
}

TEST(TreeGraph, DrawsOneRowPerListedControlInItsCellColours) {
  TreeDesk d(10);
  ASSERT_NE(d.tree, nullptr);
  AM_Colour* red = d.viewMan->findColour("red");
  AM_Colour* blue = d.viewMan->findColour("blue");
  AM_Colour* white = d.viewMan->findColour("white");
  ASSERT_TRUE(red && blue && white);
  for (std::int32_t i = 0; i < d.tree->getNumColourSlots(); ++i) d.tree->setColour(nullptr, i);
  d.tree->setColour(white, AM_View_TreeGraph::kColourBackground);
  d.tree->setColour(red, AM_View_TreeGraph::kColourCellBack);
  d.tree->setColour(blue, AM_View_TreeGraph::kColourCellSelected);
  // Four controls left, the second selected.
  for (int i = 4; i < 10; ++i) {
    AM_ViewControl* c = d.find(("C" + std::to_string(i)).c_str());
    c->unlinkFromTree();
    delete c;
  }
  d.viewMan->selectControl(d.find("C1"), true);
  d.viewMan->redrawAll();
  const int probeX = int(kTreeX) + 120;
  auto at = [&](int r) { return pixel(d.screen, probeX, int(TreeDesk::row(r).y) + 12); };
  const std::uint32_t back = pixel(d.screen, probeX, 10);
  EXPECT_NE(at(0), back);
  EXPECT_NE(at(0), at(1));
  EXPECT_EQ(at(0), at(2));
  EXPECT_EQ(at(0), at(3));
  // No rows below the list.
  EXPECT_EQ(at(4), back);
  EXPECT_EQ(at(8), back);
}

TEST(TreeGraph, ForgetsTheListedAndTheDraggedControlWhenTheyAreDeletedElsewhere) {
  TreeDesk d;
  ASSERT_NE(d.tree, nullptr);
  // The move starts on C2, then Box (holding C2) is deleted before the release.
  d.viewMan->handleMouseDown(TreeDesk::row(2), 0);
  d.viewMan->handleMouseDrag(TreeDesk::row(4), 0);
  d.viewMan->selectControl(nullptr, false);
  d.box->unlinkFromTree();
  delete d.box;
  d.box = nullptr;
  d.viewMan->redrawAll();
  d.viewMan->handleMouseDrag(TreeDesk::row(1), 0);
  d.viewMan->handleMouseUp(TreeDesk::row(1), 0);
  // The view lists the root again and keeps working.
  EXPECT_EQ(d.tree->listedContainer(), d.viewMan->getRoot());
  d.viewMan->handleMouseDown(TreeDesk::row(0), 0);
  d.viewMan->handleMouseUp(TreeDesk::row(0), 0);
  d.viewMan->redrawAll();
}

}  // namespace
}  // namespace tree_graph_test_cpp
