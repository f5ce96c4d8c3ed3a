// The node tree view over a real stack graphic's layers: where a released row lands (before,
// after, into an empty folder, before a folder's first child, never into itself), folders opened
// and closed, painting over the eye column, renames cut on a UTF-8 boundary and cancelled, the
// header and "> n", the scroll a short list pulls back, and a view with no tree or a tree
// destroyed under it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AM_MemoryContext.h"
#include "AM_View_NodeView.h"
#include "AM_View_StackElement.h"
#include "AM_View_StackGraphic.h"
#include "EditMenusTestSupport.h"
#include "LogCapture.h"

namespace node_view_test_cpp {
namespace {

constexpr float kHeader = 24.0f, kRow = 40.0f;

template <class Layer>
Layer* layer(AM_ViewNode* parent, const char* name) {
  auto* l = new Layer();
  l->setName(name);
  parent->appendChild(l);
  return l;
}

// A stack of A, folder F (F1, F2), empty folder E and B, listed by a node view of six rows.
struct Layers {
  design_test::Bench b;
  input_test::RecordingViewMan& v = *b.desk.viewMan;
  std::unique_ptr<AM_View_StackGraphic> stack;
  AM_View_NodeView* view = nullptr;
  AM_View_StackFolder* root = nullptr;

  explicit Layers(int rows = 6) {
    view = b.place<AM_View_NodeView>("NodeView", "Layers",
                                     {0, 0, 240, kHeader + kRow * float(rows) + 1});
    stack = std::make_unique<AM_View_StackGraphic>(&v, 0);
    root = stack->ensureRoot();
    root->setName("Root");
    layer<AM_View_StackImage>(root, "A");
    auto* f = layer<AM_View_StackFolder>(root, "F");
    layer<AM_View_StackImage>(f, "F1");
    layer<AM_View_StackImage>(f, "F2");
    layer<AM_View_StackFolder>(root, "E");
    layer<AM_View_StackImage>(root, "B");
    view->setTree(root);
  }
  // A point in row r at x pixels from the left edge, at a fraction of the row height.
  static AM_Point row(int r, float x = 150.0f, float within = 0.5f) {
    return {x, kHeader + kRow * (float(r) + within)};
  }
  void gesture(const std::vector<AM_Point>& points, std::uint32_t modifiers = 0) {
    v.handleMouseDown(points.front(), modifiers);
    for (const AM_Point& p : points) v.handleMouseDrag(p, modifiers);
    v.handleMouseUp(points.back(), modifiers);
  }
  AM_ViewNode* node(const char* name) { return dynamic_cast<AM_ViewNode*>(root->findByName(name)); }
  // The tree as "A F(F1 F2) E() B".
  static std::string tree(AM_ViewNode* first) {
    std::string out;
    for (AM_ViewNode* n = first; n; n = n->nextNode()) {
      out += std::string(out.empty() ? "" : " ") + n->getName();
      if (n->isFolder()) out += "(" + tree(n->firstChildNode()) + ")";
    }
    return out;
  }
  std::string tree() { return tree(root->firstChildNode()); }
  // The listed rows as "A F F1 F2 E B", with the depth of deeper rows ("F1:1").
  std::string rows() {
    std::string out;
    for (int r = 0;; ++r) {
      std::int32_t depth = 0;
      AM_ViewNode* n = view->itemAt(kRow * float(r) + 1, &depth);
      if (!n) return out;
      out += std::string(out.empty() ? "" : " ") + n->getName() +
             (depth ? ":" + std::to_string(depth) : "");
    }
  }
  std::string flagged(bool (AM_ViewNode::*flag)() const) {
    std::string out;
    for (const char* name : {"A", "F", "F1", "F2", "E", "B"})
      if ((node(name)->*flag)()) out += std::string(out.empty() ? "" : " ") + name;
    return out;
  }
};

// A row moved from one row to the release point at a fraction of another row's height: the tree
// it leaves and the log line that says where it went (or why not).
struct DropCase {
  int from, to;
  float within;
  const char* tree;
  const char* log;
};

// Each case on fresh layers; list(l) adds what the case needs and answers the listed node whose
// children the tree shows.
template <class List>
void expectDrops(const std::vector<DropCase>& cases, List list) {
  for (const DropCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    Layers l;
    AM_ViewNode* listed = list(l);
    trx_test::LogCapture log;
    l.gesture({Layers::row(c.from), Layers::row(c.to, 150.0f, c.within)});
    EXPECT_EQ(Layers::tree(listed->firstChildNode()), c.tree);
    EXPECT_TRUE(log.contains(c.log)) << log.text();
    EXPECT_EQ(l.view->paintMode(), AM_View_NodeView::k_TreeViewPaintMode_Hide);
  }
}

TEST(NodeView, ReleasingAMovedRowPlacesItByTheRowAndTheHalfItIsReleasedOver) {
  // Rows: 0 A, 1 F, 2 F1, 3 F2, 4 E, 5 B.
  expectDrops(
      {
          {0, 5, 0.25f, "F(F1 F2) E() A B", "inserting before B"},
          {0, 5, 0.75f, "F(F1 F2) E() B A", "inserting after B"},
          {5, 4, 0.75f, "A F(F1 F2) E(B)", "inserting into folder E"},
          {0, 1, 0.75f, "F(A F1 F2) E() B", "inserting into folder before F1"},
          {2, 5, 0.75f, "A F(F2) E() B F1", "inserting after B"},
          {5, 3, 0.25f, "A F(F1 B F2) E()", "inserting before F2"},
          {1, 2, 0.75f, "A F(F1 F2) E() B", "Collision: on same!"},
          {1, 1, 0.25f, "A F(F1 F2) E() B", "Collision: on same!"},
          {4, 0, 0.25f, "E() A F(F1 F2) B", "inserting before A"},
      },
      [](Layers& l) { return l.root; });
}

TEST(NodeView, AClosedFolderListsNoChildrenAndItsTriangleOpensIt) {
  Layers l;
  EXPECT_EQ(l.rows(), "A F F1:1 F2:1 E B");
  // The triangle area of a depth-0 folder ends 50 pixels in (past the 40-pixel eye column).
  l.gesture({Layers::row(1, 45.0f)});
  EXPECT_TRUE(l.node("F")->isCollapsed());
  EXPECT_EQ(l.rows(), "A F E B");
  // A click there selects nothing and moves nothing.
  EXPECT_EQ(l.flagged(&AM_ViewNode::isSelected), "");
  l.gesture({Layers::row(1, 45.0f)});
  EXPECT_EQ(l.rows(), "A F F1:1 F2:1 E B");
  // An empty folder has no triangle: the same place selects it.
  l.gesture({Layers::row(4, 45.0f)});
  EXPECT_FALSE(l.node("E")->isCollapsed());
  EXPECT_EQ(l.flagged(&AM_ViewNode::isSelected), "E");
  // Not hierarchical: only the listed root's children.
  l.view->setHierarchical(false);
  EXPECT_EQ(l.rows(), "A F E B");
}

TEST(NodeView, PaintingOverTheEyeColumnHidesOrShowsEveryRowAsTheFirstTurned) {
  Layers l;
  std::vector<AM_Point> overAll;
  for (int r = 0; r < 6; ++r) overAll.push_back(Layers::row(r, 20.0f));
  l.gesture(overAll);
  EXPECT_EQ(l.flagged(&AM_ViewNode::isHidden), "A F F1 F2 E B");
  l.gesture({Layers::row(0, 20.0f), Layers::row(1, 20.0f), Layers::row(2, 20.0f)});
  EXPECT_EQ(l.flagged(&AM_ViewNode::isHidden), "F2 E B");
  EXPECT_EQ(l.flagged(&AM_ViewNode::isSelected), "");
  // Painting the selection: a press selects alone, Shift adds the rows dragged over.
  l.gesture({Layers::row(0)});
  l.gesture({Layers::row(3), Layers::row(4), Layers::row(5)}, 1);
  EXPECT_EQ(l.flagged(&AM_ViewNode::isSelected), "A F2 E B");
  l.gesture({Layers::row(4), Layers::row(5)}, 1);
  EXPECT_EQ(l.flagged(&AM_ViewNode::isSelected), "A F2");
  EXPECT_EQ(l.tree(), "A F(F1 F2) E() B");
}

TEST(NodeView, ARenameIsCutOnACharacterBoundaryAndACancelKeepsTheName) {
  // 15 two-byte letters fill 30 bytes; a 16th would end at byte 32.
  std::string umlauts;
  for (int i = 0; i < 16; ++i) umlauts += "\xC3\x84";
  struct Case {
    std::string typed;
    bool commit;
    std::string name;
  } cases[] = {
      {"Glow", true, "Glow"},
      {std::string(40, 'x'), true, std::string(31, 'x')},
      {umlauts, true, umlauts.substr(0, 30)},
      {"a" + umlauts, true, "a" + umlauts.substr(0, 30)},
      {"Discarded", false, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layers l;
    l.v.handleMouseDoubleClick(Layers::row(5), 0);
    ASSERT_TRUE(l.view->isRenamePending());
    EXPECT_EQ(std::string(l.view->renameBuffer()), "B");
    l.v.setTextEntryText(c.typed.c_str());
    l.v.abortTextInput(c.commit);
    EXPECT_EQ(std::string(l.node(c.name.c_str()) ? l.node(c.name.c_str())->getName() : ""), c.name);
    EXPECT_FALSE(l.view->isRenamePending());
  }
}

TEST(NodeView, TheHeaderGoesUpAndTheCountEntersAFolder) {
  Layers l;
  l.gesture({Layers::row(0)});
  // "> 2" at the right end of F's row lists F's children.
  l.gesture({Layers::row(1, 230.0f)});
  EXPECT_EQ(l.view->listedRoot(), l.node("F"));
  EXPECT_EQ(l.rows(), "F1 F2");
  // The header outside its "up" square deselects the listed tree only.
  l.gesture({Layers::row(1)});
  EXPECT_EQ(l.flagged(&AM_ViewNode::isSelected), "A F2");
  l.gesture({{150.0f, 10.0f}});
  EXPECT_EQ(l.flagged(&AM_ViewNode::isSelected), "A");
  // "up" goes back; at the top it changes nothing.
  l.gesture({{10.0f, 10.0f}});
  EXPECT_EQ(l.view->listedRoot(), l.root);
  l.gesture({{10.0f, 10.0f}});
  EXPECT_EQ(l.view->listedRoot(), l.root);
  EXPECT_EQ(l.tree(), "A F(F1 F2) E() B");
}

TEST(NodeView, AShortListPullsTheScrollBack) {
  Layers l(3);
  l.v.handleScrollWheel(Layers::row(0), -2.0f, 0);
  EXPECT_EQ(l.view->scroll(), 2);
  EXPECT_EQ(l.rows(), "F1:1 F2:1 E");
  l.v.handleScrollWheel(Layers::row(0), -10.0f, 0);
  EXPECT_EQ(l.view->scroll(), 3);
  // Closing F leaves four rows: the scroll comes back to show the last three.
  l.node("F")->setCollapsed(true);
  l.view->itemAt(0);
  EXPECT_EQ(l.rows(), "F E B");
  EXPECT_EQ(l.view->scroll(), 1);
}

TEST(NodeView, WithoutATreeOrAfterItIsDestroyedNothingIsTouched) {
  Layers l;
  AM_MemoryContext picture(400, 300);
  // A rename is open and a press started a move of A when the stack goes.
  l.v.handleMouseDoubleClick(Layers::row(5), 0);
  l.v.handleMouseDown(Layers::row(0), 0);
  l.stack.reset();
  EXPECT_EQ(l.view->listedRoot(), nullptr);
  trx_test::LogCapture log;
  l.v.handleMouseUp(Layers::row(2), 0);
  l.v.abortTextInput(true);
  l.view->draw(&picture);
  l.gesture({Layers::row(0), Layers::row(3)});
  l.gesture({Layers::row(0, 20.0f), Layers::row(1, 20.0f)});
  l.v.handleMouseDoubleClick(Layers::row(1), 0);
  l.v.handleScrollWheel(Layers::row(0), -1.0f, 0);
  l.gesture({{10.0f, 10.0f}});
  EXPECT_EQ(l.view->itemAt(kRow), nullptr);
  EXPECT_FALSE(l.view->isRenamePending());
  EXPECT_FALSE(log.contains("TOUCH")) << log.text();
}

TEST(NodeView, DeepFoldersListTheirChildrenToTheDepthLimit) {
  Layers l(16);
  AM_ViewNode* at = l.node("E");
  for (int d = 0; d < 12; ++d)
    at = layer<AM_View_StackFolder>(at, ("D" + std::to_string(d)).c_str());
  layer<AM_View_StackImage>(at, "Deep");
  const std::string rows = l.rows();
  EXPECT_NE(rows.find("D8:9"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("D9"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("Deep"), std::string::npos) << rows;
  // Moving a folder onto its deepest listed descendant is refused.
  trx_test::LogCapture log;
  EXPECT_FALSE(l.view->canDrop(l.node("D8"), l.node("E")));
  EXPECT_TRUE(log.contains("Collision: on same!"));
  EXPECT_TRUE(l.view->canDrop(l.node("E"), l.node("D8")));
}

TEST(NodeView, AMoveThatWouldNestDeeperThanTheTreesLimitIsRefused) {
  // Folders from E (1 level below the root) down to D13 (13 levels), which the view lists: P
  // (14) holds Q (15), which holds the empty R (16); beside P the picture A2 and folder G (14)
  // with G1 (15). Rows: 0 P, 1 Q, 2 R, 3 A2, 4 G, 5 G1.
  static_assert(AM_ViewNode::kMaxDepth == 16);
  expectDrops(
      {
          {3, 2, 0.75f, "P(Q(R())) A2 G(G1)", "Too deep: A2 would nest 17 levels down, at most 16"},
          {3, 1, 0.75f, "P(Q(A2 R())) G(G1)", "inserting into folder before R"},
          {4, 1, 0.75f, "P(Q(R())) A2 G(G1)", "Too deep: G would nest 17 levels down"},
          {4, 1, 0.25f, "P(G(G1) Q(R())) A2", "inserting before Q"},
          {4, 2, 0.25f, "P(Q(R())) A2 G(G1)", "Too deep: G would nest 17 levels down"},
          {5, 2, 0.75f, "P(Q(R())) A2 G(G1)", "Too deep: G1 would nest 17 levels down"},
          {5, 2, 0.25f, "P(Q(G1 R())) A2 G()", "inserting before R"},
      },
      [](Layers& l) {
        AM_ViewNode* at = l.node("E");
        for (int d = 2; d <= 13; ++d)
          at = layer<AM_View_StackFolder>(at, ("D" + std::to_string(d)).c_str());
        auto* p = layer<AM_View_StackFolder>(at, "P");
        layer<AM_View_StackFolder>(layer<AM_View_StackFolder>(p, "Q"), "R");
        layer<AM_View_StackImage>(at, "A2");
        layer<AM_View_StackImage>(layer<AM_View_StackFolder>(at, "G"), "G1");
        l.view->setTree(at);
        EXPECT_EQ(l.rows(), "P Q:1 R:2 A2 G G1:1");
        return at;
      });
}

}  // namespace
}  // namespace node_view_test_cpp
