/*
 * Shows the children of one tree node as scrollable rows under a header, and edits the tree
 * through mouse gestures. No row list is kept: forListedRows walks the nodes anew for drawing and
 * for picking, so both agree on which node a row shows. mouseDown reads the press position and
 * stores the gesture in mPaintMode; paintItem applies that mode to a node, while dropDragged moves
 * the node held in mDragged. The view holds plain pointers to nodes, which nodeGone has to clear
 * before they become invalid.
 */
#include "AM_View_NodeView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Modifiers.h"
#include "AM_ViewMessages.h"

namespace {

// The listed nodes below first and its later siblings, depth first; a folder lists its children
// while the view is hierarchical, the folder is open and the depth limit is not reached.
template <class Visit>
bool listNodeRows(AM_ViewNode* first, std::int32_t depth, bool hierarchical, Visit& visit) {
  // Returns false as soon as the visitor does, and each recursion level passes that on, so a
  // visitor can end the whole walk early. An unlisted node is skipped together with everything
  // below it.
  for (AM_ViewNode* n = first; n; n = n->nextNode()) {
    if (!n->isListed()) continue;
    if (!visit(n, depth)) return false;
    // Rows at the depth limit are still visited, but their children are not, which also bounds the
    // recursion.
    if (!hierarchical || !n->isFolder() || n->isCollapsed() ||
        depth >= AM_View_NodeView::kMaxListedDepth)
      continue;
    if (AM_ViewNode* child = n->firstChildNode())
      if (!listNodeRows(child, depth + 1, hierarchical, visit)) return false;
  }
  return true;
}

// Deselects every listed node below the node; unlisted ones are only logged.
void deselectListedBelow(AM_ViewNode* node) {
  for (AM_ViewNode* n = node->firstChildNode(); n; n = n->nextNode()) {
    if (n->isListed()) {
      if (n->isSelected()) n->setSelected(false);
    } else {
      AM_STD::debugPrintf("invisible - %s", n->getName());
    }
    // Descends regardless of listing or folding, so selected nodes inside closed folders are
    // deselected too.
    deselectListedBelow(n);
  }
}

// Cuts a text to at most size - 1 bytes without a split UTF-8 character, also when the text
// ends in the middle of one (the text entry cuts by bytes).
void copyNameCut(char* field, std::size_t size, const char* text) {
  AM_STD::copyTextToField(field, size, text);
  std::size_t n = std::strlen(field);
  // After the loop, lead is one past the last byte that is not a UTF-8 continuation byte, which is
  // where the last character starts. If the text is empty or holds continuation bytes only, lead
  // is 0 and nothing is trimmed.
  std::size_t lead = n;
  while (lead > 0 && (static_cast<unsigned char>(field[lead - 1]) & 0xC0u) == 0x80u) --lead;
  if (lead == 0) return;
  const unsigned char c = static_cast<unsigned char>(field[lead - 1]);
  // The first byte of a character tells its length. With room for three bytes, "abé" is cut to a,
  // b and the first of the two bytes of é; 1 byte is there but 2 are wanted, so it is zeroed and
  // "ab" remains.
  const std::size_t want = c >= 0xF0u ? 4 : c >= 0xE0u ? 3 : c >= 0xC0u ? 2 : 1;
  if (n - (lead - 1) < want) std::memset(field + lead - 1, 0, n - (lead - 1));
}

// Counts direct children only, listed or not, for the number at the right end of a row.
std::int32_t countNodeChildren(const AM_ViewNode* node) {
  std::int32_t n = 0;
  for (AM_ViewNode* c = node->firstChildNode(); c; c = c->nextNode()) ++n;
  return n;
}

}  // namespace

const AM_ControlTraits AM_View_NodeView::kTraits{.typeName = "NodeView",
                                                 .designMenuOrder = 720,
                                                 .defaultWidth = 240,
                                                 .defaultHeight = 240,
                                                 .caption = AM_CaptionPlacement::kCentredBelow,
                                                 .colourSlots = kTreeViewColourNames};

AM_View_NodeView::AM_View_NodeView(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_TreeRowList(viewMan, bounds) {
  setup(kTraits);
}

AM_View_NodeView::~AM_View_NodeView() = default;

// Compares pointers to drop what still refers to the node. Without a root the view lists nothing;
// without mRenamed a rename still in progress ends without effect.
void AM_View_NodeView::nodeGone(const AM_ViewNode* node) {
  if (node == mRoot) {
    mRoot = nullptr;
    mScroll = 0;
    invalidate();
  }
  forgetDragged(node);
  if (node == mRenamed) {
    mRenamed = nullptr;
    mRenamePending = false;
  }
}

// The root itself is not a row; its name appears in the header and its children form the first
// level. Scroll and dragged node belong to the previous tree, so they are reset.
void AM_View_NodeView::setTree(AM_ViewNode* root) {
  mScroll = 0;
  mRoot = root;
  mDragged = nullptr;
  mPaintMode = k_TreeViewPaintMode_Hide;
  invalidate();
}

// Leaving the hierarchy can shorten the list below the current scroll; the itemAt call in draw
// pulls the scroll back.
void AM_View_NodeView::setHierarchical(bool on) {
  mHierarchical = on;
  invalidate();
}

template <class Visit>
void AM_View_NodeView::forListedRows(Visit visit) const {
  if (mRoot)
    if (AM_ViewNode* first = mRoot->firstChildNode()) listNodeRows(first, 0, mHierarchical, visit);
}

bool AM_View_NodeView::canDrop(AM_ViewNode* target, AM_ViewNode* dragged) {
  // Climbs from the target to the top of the tree. Meeting the dragged node means the target is
  // that node or lies inside it, and moving it there would close the tree into a loop.
  for (AM_ViewNode* n = target; n; n = n->parentNode()) {
    if (n == dragged) {
      AM_STD::debugPrintf("Collision: on same!");
      return false;
    }
  }
  return true;
}

// Here y counts from the top of the first row, not from the view's edge. With rows 20 high and a
// scroll of 3, y = 45 is shown row 2 and so listed node 5, counting from 0.
AM_ViewNode* AM_View_NodeView::itemAt(float y, std::int32_t* depth) {
  if (depth) *depth = 0;
  if (!mRoot || y < 0.0f || mRowHeight <= 0) return nullptr;
  const std::int32_t row = std::int32_t(y / float(mRowHeight));
  const std::int32_t shown = shownRows();
  if (row >= shown) return nullptr;
  const std::int32_t wanted = mScroll + row;
  AM_ViewNode* found = nullptr;
  std::int32_t foundDepth = 0;
  std::int32_t count = 0;
  // Goes on after the wanted row is found, because the scroll correction below needs the full
  // count.
  forListedRows([&](AM_ViewNode* n, std::int32_t d) {
    if (count == wanted) {
      found = n;
      foundDepth = d;
    }
    ++count;
    return true;
  });
  // Keeps the last page filled: with 12 nodes, 10 shown rows and a scroll of 5, the scroll drops
  // to 2. Some callers use itemAt(0.0f) just for this effect.
  if (count < shown + mScroll) {
    mScroll = std::max(0, count - shown);
    invalidate();
  }
  if (!found) {
    AM_STD::debugPrintf("nthObject > numNodes %d - %d", int(wanted), int(count));
    return nullptr;
  }
  if (depth) *depth = foundDepth;
  return found;
}

void AM_View_NodeView::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mRoot || !mViewMan) return;
  AM_ViewNode* n = rowItemAt(point);
  if (!n || !n->canRename()) return;
  // Names longer than the buffer are cut where no UTF-8 character is split.
  copyNameCut(mRenameBuffer, sizeof mRenameBuffer, n->getName());
  mRenamed = n;
  // mRenameBuffer serves both as the starting text and as the place for the result, and its
  // address later identifies the reply in receive.
  mRenamePending = viewParts()->textEntry().beginTextInput(this, mRenameBuffer, kRenameBytes,
                                                           mRenameBuffer, false);
  // If the entry did not start, no reply will come, so the node is forgotten at once.
  if (!mRenamePending) mRenamed = nullptr;
}

void AM_View_NodeView::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                               void* data) {
  // Comparing the data pointer with the own buffer picks out this view's text entry; other
  // messages go to the base class.
  if (code == AM_ViewMessage::kTextInputFinished && data == mRenameBuffer &&
      (getFlags() & kFlagEditable) == 0) {
    // An argument of 0 leaves the name as it was. So does a press in the view while the entry is
    // open, since mouseDown clears mRenamePending.
    if (mRenamePending && mRenamed && argument != 0) {
      // The entry may have cut the text inside a character.
      char name[kRenameBytes];
      copyNameCut(name, sizeof name, mRenameBuffer);
      mRenamed->setName(name);
      mRenamed->notifyChanged();
      invalidate();
    }
    mRenamePending = false;
    mRenamed = nullptr;
    return;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

// Returns true only when a sweep or a move may follow; header presses, folding, entering a node
// and presses on empty space are finished at once and return false. The zones of a row are tested
// in a fixed order, and the first match wins.
bool AM_View_NodeView::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mDragged = nullptr;
  mRenamePending = false;
  invalidate();
  if (!mRoot) return false;
  const float header = float(mHeaderHeight);
  if (point.y - mBounds.y <= header) {
    // The square at the left of the header goes up one level if there is a parent; the rest of the
    // header clears the selection.
    if (point.x - mBounds.x < header) {
      if (AM_ViewNode* up = mRoot->parentNode()) {
        mRoot = up;
        mScroll = 0;
      }
    } else {
      mRoot->deselectAll();
    }
    return false;
  }
  std::int32_t depth = 0;
  AM_ViewNode* n = rowItemAt(point, &depth);
  if (!n) {
    mRoot->deselectAll();
    return false;
  }
  AM_STD::debugPrintf("TOUCH %s", n->getName());
  const float px = point.x - mBounds.x;
  const float rh = float(mRowHeight);
  // The square at the right end, where drawRow writes the child count, makes the node the new
  // root. It is tested first, so it wins over the zones below.
  if (px > mBounds.width - rh && n->firstChildNode()) {
    mRoot = n;
    mScroll = 0;
    return false;
  }
  if (px < rh) {
    n->touch();
    // The pressed row decides the whole sweep: pressing a hidden node shows it and sets Show, so a
    // drag gives the rows one common state instead of flipping each.
    const bool wasHidden = n->isHidden();
    n->setHidden(!wasHidden);
    mPaintMode = wasHidden ? k_TreeViewPaintMode_Show : k_TreeViewPaintMode_Hide;
    return true;
  }
  // The fold zone reaches past the triangle at the node's indentation. With an indent of 16, depth
  // 2 and rows 20 high it ends at 32 + 20 + 10 = 62 pixels from the left.
  if (n->isFolder() && n->firstChildNode() &&
      px < std::trunc(float(mIndent) * float(depth) + rh + 10.0f)) {
    n->setCollapsed(!n->isCollapsed());
    // Closing a folder shortens the list, so this call corrects the scroll; its result is not
    // needed.
    itemAt(0.0f);
    return false;
  }
  const bool shift = modifierHeld(modifiers, AM_Modifier::kShift);
  // A plain press on a selected node starts a move and leaves the rest of the selection alone,
  // while Shift removes the node from it.
  if (n->isSelected()) {
    if (shift) {
      n->setSelected(false);
      mPaintMode = k_TreeViewPaintMode_Deselect;
    } else {
      mPaintMode = k_TreeViewPaintMode_Move;
      mDropY = point.y;
      mDragged = n;
    }
    return true;
  }
  mPaintMode = k_TreeViewPaintMode_Select;
  // Without Shift the press replaces the selection and can become a move; with Shift it adds to
  // the selection and the sweep selects further rows.
  if (!shift) {
    deselectListedBelow(mRoot);
    mPaintMode = k_TreeViewPaintMode_Move;
    mDropY = point.y;
    mDragged = n;
  }
  n->setSelected(true);
  return true;
}

void AM_View_NodeView::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  AM_STD::debugPrintf("AM_View_NodeView::mouseDrag");
  if (mRoot) dragGesture(point);
}

// Acts only where a node's state differs, so sweeping over the same row again is harmless. Modes
// not listed here, such as Move, change nothing.
void AM_View_NodeView::paintItem(AM_ViewNode* n, std::int32_t mode) {
  switch (mode) {
    case k_TreeViewPaintMode_Hide:
      n->touch();
      if (!n->isHidden()) n->setHidden(true);
      break;
    case k_TreeViewPaintMode_Show:
      n->touch();
      if (n->isHidden()) n->setHidden(false);
      break;
    case k_TreeViewPaintMode_Select:
      AM_STD::debugPrintf("k_TreeViewPaintMode_Select");
      if (!n->isSelected()) {
        AM_STD::debugPrintf("yep");
        n->setSelected(true);
        n->touch();
      }
      break;
    case k_TreeViewPaintMode_Deselect:
      if (n->isSelected()) {
        n->setSelected(false);
        n->touch();
      }
      break;
    default:
      break;
  }
}

void AM_View_NodeView::dropDragged(AM_ViewNode* target) {
  if (!canDrop(target, mDragged)) return;
  // The fraction f tells which part of the row the drop hit. With the view at y 0, a header of 20
  // and rows of 20, a drop at 75 gives 2.75 rows and f = 0.75, the lower half.
  const float rows = (mDropY - (float(mHeaderHeight) + mBounds.y)) / float(mRowHeight);
  const float f = rows - std::floor(rows);
  // Into a folder (the lower half of a folder's row) the node goes a level below the target,
  // else beside it; its deepest descendant must stay within the tree's depth limit.
  const std::int32_t depth =
      target->nodeDepth() + (f >= 0.5f && target->isFolder() ? 1 : 0) + mDragged->subtreeHeight();
  // Tested before any move, so a refused drop leaves the tree untouched. A node whose subtree is 2
  // high, dropped into a folder at depth 3, would reach 3 + 1 + 2 = 6.
  if (depth > AM_ViewNode::kMaxDepth) {
    AM_STD::debugPrintf("Too deep: %s would nest %d levels down, at most %d", mDragged->getName(),
                        int(depth), int(AM_ViewNode::kMaxDepth));
    return;
  }
  // The upper half places the node before the target. The lower half puts it first inside a
  // folder, or behind a target that is no folder.
  if (f < 0.5f) {
    AM_STD::debugPrintf("inserting before %s", target->getName());
    mDragged->moveBefore(target);
  } else if (AM_ViewNode* child = target->isFolder() ? target->firstChildNode() : nullptr) {
    AM_STD::debugPrintf("inserting into folder before %s", child->getName());
    mDragged->moveBefore(child);
  } else if (target->isFolder()) {
    AM_STD::debugPrintf("inserting into folder %s", target->getName());
    mDragged->moveIntoFolder(target);
  } else {
    AM_STD::debugPrintf("inserting after %s", target->getName());
    mDragged->moveBehind(target);
  }
  mDragged->notifyChanged();
}

void AM_View_NodeView::mouseUp(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mRoot) {
    // The gesture is ended even without a root, so that no drag state outlives the button.
    endGesture();
    return;
  }
  // The root is tested again after the release because nodeGone may have cleared it in the
  // meantime.
  if (releaseGesture(point) && mRoot) mRoot->touch();
}

// Takes the colour slot first, then the shared colour named "black", and finally a fixed opaque
// black, so text has a paint even with nothing configured.
void AM_View_NodeView::setPaintText(AM_Context* context) {
  if (mColourSlots[kColourText])
    context->setPaintColour(mColourSlots[kColourText]);
  else if (AM_Colour* black = mViewMan ? viewParts()->graphics().findColour("black") : nullptr)
    context->setPaintColour(black);
  else
    context->setPaintRGBA32(0x000000FF);
}

void AM_View_NodeView::drawRow(AM_Context* context, AM_ViewNode* n, std::int32_t depth,
                               const AM_Rect& row) {
  const float rh = float(mRowHeight);
  AM_Rect r = drawRowStart(context, row, n->isSelected(), n->isHidden());
  // From here r.x moves right past each drawn part: the leading square, the indentation, a
  // triangle if there is one, the icon and a gap. The name starts where it ends up.
  r.x += r.height + float(mIndent) * float(depth);
  if (mHierarchical && n->isFolder() && n->firstChildNode()) {
    const float x = r.x, y = row.y + (rh - 8.0f) * 0.5f;
    context->setPaintRGBA32(0x000000FF);
    if (n->isCollapsed()) {
      const AM_Point closed[] = {{x + 1.0f, y}, {x + 1.0f, y + 10.0f}, {x + 9.0f, y + 5.0f}};
      context->fillPolygon(closed, 3);
    } else {
      const AM_Point open[] = {{x, y + 1.0f}, {x + 5.0f, y + 9.0f}, {x + 10.0f, y + 1.0f}};
      context->fillPolygon(open, 3);
    }
    r.x += 12.0f;
  }
  AM_Graphic* icon = n->icon();
  if (!icon) icon = viewParts()->graphics().findGraphic("GUI_ItemIcon");
  r.x += drawTreeRowGraphic(context, icon, r, "no icon");
  r.x += 10.0f;
  setPaintText(context);
  context->setFontSize(12.0f);
  // Reserves a square at the right for the child count. Deep indentation can push r.x past it, and
  // then the name is left out rather than drawn with a negative width.
  const float right = row.x + row.width - rh;
  if (right > r.x)
    context->drawText(n->getName(), {r.x, r.y, right - r.x, r.height}, AM_Context::kAlignLeft,
                      true);
  if (const std::int32_t count = countNodeChildren(n)) {
    // Large enough for the longest case: "> ", ten digits and the terminator take 13 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "> %d", int(count));
    context->drawText(text, {right, row.y, rh, rh}, AM_Context::kAlignCentre, true);
  }
}

void AM_View_NodeView::drawHeader(AM_Context* context) {
  if (!mRoot) return;
  const AM_Rect& b = mBounds;
  const float header = float(mHeaderHeight);
  setPaintText(context);
  context->setFontSize(12.0f);
  // "up" occupies the same square that mouseDown tests and appears only when there is a parent to
  // go to.
  if (mRoot->parentNode()) {
    context->drawText("up", {b.x, b.y, header, header}, AM_Context::kAlignCentre, true);
    context->drawText(mRoot->getName(), {b.x + header, b.y, b.width - header, header},
                      AM_Context::kAlignCentre, true);
  } else {
    context->drawText(mRoot->getName(), {b.x, b.y, b.width, header}, AM_Context::kAlignCentre,
                      true);
  }
}

void AM_View_NodeView::draw(AM_Context* context) {
  const AM_Rect& b = mBounds;
  drawBackground(context);
  const float rh = float(mRowHeight), header = float(mHeaderHeight);
  if (!mRoot || rh <= 0.0f) return;
  drawHeader(context);
  // One pass counts (pulling the scroll back), one draws the shown rows.
  itemAt(0.0f);
  // Counts whole rows only: a height of 240 with a header of 20 and rows of 20 gives 219 / 20, so
  // 10 rows.
  const std::int32_t rows = std::max(0, std::int32_t((b.height - header - 1.0f) / rh));
  std::int32_t index = 0;
  forListedRows([&](AM_ViewNode* n, std::int32_t depth) {
    // With a scroll of 3 the first three nodes get -3 to -1 and are passed over, and the fourth is
    // drawn at 0. Returning false after the last shown row saves walking the rest of a long tree.
    const std::int32_t shown = index++ - mScroll;
    if (shown < 0) return true;
    if (shown >= rows) return false;
    drawRow(context, n, depth, {b.x + 1.0f, b.y + header + float(shown) * rh, b.width - 2.0f, rh});
    return true;
  });
  // Drawn last so that the rows do not cover it.
  drawMoveMark(context);
}
