/*
 * Shows a strip of small wave thumbnails and turns clicks, drags and menu commands on it into
 * select, copy, move and morph calls on an attached AM_View_Multipoint. The strip itself keeps
 * thumbnails, slot positions and a selection with a range end. Edits mark slots dirty, and timer()
 * later fetches their peaks one slot a tick, while it also glides slots to their targets and
 * shrinks a finished range. mouseDown picks the drag mode that mouseDrag and mouseUp follow;
 * without mGesture those two do nothing. Outside a move drag mRects follows mCurrent through
 * layoutSlot, which has to run after a position changes.
 */
#include "AM_View_MultiOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlChoice.h"
#include "AM_ControlGeometry.h"
#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Multipoint.h"

namespace {

const std::uint32_t kOrderCurveTypes[] = {0x204};
const std::uint32_t kOrderClusterTypes[] = {0x304};
const ParameterPortDescription kOrderPorts[] = {{0, "Curve", 1, kOrderCurveTypes},
                                                {1, "Cluster", 1, kOrderClusterTypes},
                                                {2, "Select", 1, AM_CurveParts::kFloatTypes},
                                                {3, "Mode", 1, AM_CurveParts::kIntTypes}};
constexpr char kOrderColours[7][32] = {"Background", "Border",       "Dot",        "Line",
                                       "Text",       "SelectBorder", "TweenBorder"};
// The slots glide in from the middle of the strip.
constexpr float kOrderStartPosition = 8.0f / 17.0f;
// buildEditMenu puts this value on the attach entries and performEditMenuCommand recognises them
// by it, so both must use the same constant.
constexpr std::uint32_t kOrderAttachCommand =
    AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 1);

// Positions are fractions of the strip, not pixels: slot 8 rests at 0.5. layoutSlot turns them
// into pixels.
float orderRestingPosition(std::int32_t i) { return float(i) / 16.0f; }

}  // namespace

const AM_ControlTraits AM_View_MultiOrder::kTraits{.typeName = "MultiOrder",
                                                   .designMenuOrder = 490,
                                                   .defaultWidth = 200,
                                                   .defaultHeight = 16,
                                                   .caption = AM_CaptionPlacement::kCentredBelow,
                                                   .ports = kOrderPorts,
                                                   .colourSlots = kOrderColours,
                                                   .graphicSlots = AM_CurveParts::kGraphicNames,
                                                   .inTimerChain = true};

// The thumbnails start at 0.5, a flat line at mid height, which stays until an editor is attached
// and timer() has fetched the peaks.
AM_View_MultiOrder::AM_View_MultiOrder(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_CommandEditor(viewMan, bounds) {
  setup(kTraits);
  for (std::int32_t i = 0; i < kSlots; ++i) {
    mCurrent[i] = kOrderStartPosition;
    mTarget[i] = orderRestingPosition(i);
    std::fill(std::begin(mThumbs[i]), std::end(mThumbs[i]), 0.5f);
    layoutSlot(i);
  }
}

// The editor holds this strip as its client, so the link is cut before the strip goes away.
AM_View_MultiOrder::~AM_View_MultiOrder() {
  if (mEditor) mEditor->attachClient(nullptr);
}

// --- editor -----------------------------------------------------------------------------------

bool AM_View_MultiOrder::attachEditor(AM_ViewControl* control) {
  // The cast gives null both for a null control and for a control of another type. Either way the
  // previous editor is let go; just the second case is logged and returns false.
  auto* editor = dynamic_cast<AM_View_Multipoint*>(control);
  if (control && !editor)
    AM_STD::debugPrintf("%s: %s is no MultiPoint, the strip stays detached", getName(),
                        control->getName());
  if (mEditor) mEditor->attachClient(nullptr);
  mEditor = editor;
  // Marked even when no editor follows: the marks wait until timer() finds one.
  markAllDirty();
  if (mEditor) mEditor->attachClient(this);
  invalidate();
  return editor || !control;
}

// Drops the pointer without calling back into the editor. A call for an editor other than the
// attached one changes nothing.
void AM_View_MultiOrder::forgetEditor(AM_View_Multipoint* editor) {
  if (mEditor == editor) mEditor = nullptr;
}

void AM_View_MultiOrder::markAllDirty() {
  for (std::int32_t i = 0; i < kSlots; ++i) markWaveDirty(i);
}

// Keeps mDirtyCount equal to the number of set flags, which timer() relies on to skip its search.
// Marking a slot twice therefore counts once, and an index out of range is ignored.
void AM_View_MultiOrder::markWaveDirty(std::int32_t i) {
  if (i < 0 || i >= kSlots || mDirty[i]) return;
  mDirty[i] = 1;
  ++mDirtyCount;
}

// Collapses the range onto the new slot, so no shrinking range is shown. It does not tell the
// editor, unlike a selection made with the mouse.
void AM_View_MultiOrder::setSelectedWave(std::int32_t i) {
  if (i < 0 || i >= kSlots) return;
  mSelected = mRangeEnd = i;
  invalidate();
}

// --- geometry and animation -------------------------------------------------------------------

void AM_View_MultiOrder::layoutSlot(std::int32_t i) {
  if (i < 0 || i >= kSlots) return;
  const AM_Rect& b = mBounds;
  // In a strip 200 wide a slot is (200 - 36) / 16 = 10.25 wide and neighbours at rest lie 194 / 16
  // = 12.125 apart, which leaves a narrow gap between them. The half pixels put the one pixel
  // outline on whole pixels when the bounds are whole.
  mRects[i] = {b.x + (b.width - 6.0f) * mCurrent[i] + 3.5f, b.y + 0.5f, (b.width - 36.0f) / 16.0f,
               b.height - 1.0f};
}

void AM_View_MultiOrder::boundsChanged() {
  for (std::int32_t i = 0; i < kSlots; ++i) layoutSlot(i);
}

// Showing and hiding both restart the glide from the middle and have the thumbnails fetched again.
void AM_View_MultiOrder::setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) {
  for (std::int32_t i = 0; i < kSlots; ++i) {
    mCurrent[i] = kOrderStartPosition;
    mTarget[i] = orderRestingPosition(i);
    markWaveDirty(i);
    layoutSlot(i);
  }
  AM_ViewControl::setVisible(visible, layerMask, withSiblings);
}

// Gives -1 in the gaps and outside the slots. While slots overlap during a glide the lowest index
// wins.
std::int32_t AM_View_MultiOrder::slotAt(const AM_Point& point) const {
  for (std::int32_t i = 0; i < kSlots; ++i)
    if (rectContainsPointHalfOpen(mRects[i], point)) return i;
  return -1;
}

// Ignores the height, so a drag may leave the strip above or below. In a gap it returns the
// present selection, which keeps a drag from flickering between two slots.
std::int32_t AM_View_MultiOrder::slotInColumn(float x) const {
  for (std::int32_t i = 0; i < kSlots; ++i)
    if (x > mRects[i].x && x <= mRects[i].x + mRects[i].width) return i;
  return mSelected;
}

void AM_View_MultiOrder::timer() {
  bool moved = false;
  for (std::int32_t i = 0; i < kSlots; ++i) {
    const float d = mTarget[i] - mCurrent[i];
    if (d == 0.0f) continue;
    // Covers 40 percent of the way a tick, then at most 0.005: a distance of 0.1 becomes 0.06,
    // then 0.036. The last remainder is added whole, so the difference reaches exactly zero and
    // the slot stops.
    mCurrent[i] += std::fabs(d) > 0.01f ? 0.4f * d : std::clamp(d, -0.005f, 0.005f);
    layoutSlot(i);
    moved = true;
  }
  // During a gesture the range end is the anchor of the drag and must stay; after release it walks
  // towards the selection a slot at a time.
  if (!mGesture && mRangeEnd != mSelected) {
    if (--mRangeCountdown < 1) {
      // Longer ranges shrink a slot a tick; the last step waits two.
      mRangeCountdown = (1 - (-3 / std::abs(mRangeEnd - mSelected))) / 2;
      mRangeEnd += mRangeEnd < mSelected ? 1 : -1;
      invalidate();
    }
  }
  if (mDirtyCount > 0 && mEditor) {
    for (std::int32_t i = 0; i < kSlots; ++i) {
      if (!mDirty[i]) continue;
      const float* peaks = mEditor->getWavePeaks(i, kThumbPoints);
      // Turns a peak into a height where 0 is the top: 1 gives 0.1, 0 gives 0.5 and -1 gives 0.9.
      for (std::int32_t j = 0; j < kThumbPoints; ++j) mThumbs[i][j] = 0.5f - 0.4f * peaks[j];
      mDirty[i] = 0;
      --mDirtyCount;
      invalidate();
      // One fetch a tick spreads the work after markAllDirty over many ticks. The slots moved
      // above are repainted too, since invalidate() has just been called.
      return;
    }
  }
  if (moved) invalidate();
}

// --- mouse ------------------------------------------------------------------------------------

bool AM_View_MultiOrder::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mPress = point;
  // Cleared first, because the menu and copy branches return without starting a gesture, and a
  // following drag or release must then be ignored.
  mGesture = false;
  const std::int32_t slot = slotAt(point);
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    // performCommand acts on this slot once an entry is chosen. On the selected slot or beside the
    // slots no menu opens and the click goes on as an ordinary press.
    mContextSlot = slot;
    if (slot >= 0 && slot != mSelected && mViewMan) {
      AM_IViewParts& v = *viewParts();
      v.menus().beginMenu(this, point, 0);
      v.menus().addMenuItem(0, AM_MenuCommand::own(kMorph), "Morph", 0, 0, 0);
      v.menus().addMenuItem(0, AM_MenuCommand::own(kDuplicate), "Duplicate", 0, 0, 0);
      v.menus().addMenuItem(0, AM_MenuCommand::own(kExchange), "Exchange", 0, 0, 0);
      return v.menus().showMenu();
    }
  }
  const bool ctrl = modifierHeld(modifiers, AM_Modifier::kControl);
  const bool alt = modifierHeld(modifiers, AM_Modifier::kAlt);
  if (ctrl && alt) {
    if (slot >= 0 && mEditor) {
      mEditor->copyWave(mSelected, slot);
      markWaveDirty(slot);
    }
    return false;
  }
  // Taken before mSelected changes: with Alt the old selection stays as the anchor, so slot 2
  // selected and Alt on slot 6 gives the range 2 to 6. Without Alt the range is collapsed again
  // below.
  mRangeEnd = mSelected;
  mDragMode = kSelectDrag;
  if (slot >= 0) {
    mSelected = slot;
    if (mEditor) mEditor->selectWave(slot);
  }
  invalidate();
  if (alt) {
    mDragMode = kRangeDrag;
  } else {
    mRangeEnd = mSelected;
    if (ctrl && slot >= 0) {
      mDragMode = kMoveDrag;
      // Ends any glide of the held slot; otherwise timer() would pull it away from the pointer.
      mTarget[mSelected] = mCurrent[mSelected];
    }
  }
  mGesture = true;
  return true;
}

void AM_View_MultiOrder::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mGesture) return;
  const std::int32_t i = slotInColumn(point.x);
  const AM_Rect& b = mBounds;
  if (mDragMode == kMoveDrag) {
    AM_Rect& r = mRects[mSelected];
    // Moves by the distance since the previous event, as mPress is renewed at the end. The inner
    // max keeps the clamp limits in order when the strip is narrower than a slot.
    r.x = std::clamp(r.x + point.x - mPress.x, b.x, std::max(b.x, b.x + b.width - r.width));
    // Equal values leave timer() nothing to move, so it does not lay out the held slot over the
    // dragged rectangle.
    mCurrent[mSelected] = mTarget[mSelected] = b.width > 0.0f ? (r.x - b.x) / b.width : 0.0f;
    const float centre = r.x + r.width / 2.0f - b.x;
    // The slot's centre decides the place: in a strip 200 wide a centre at 90 gives 7.2, hence
    // index 7.
    mDropIndex = b.width > 0.0f ? std::clamp(std::int32_t(centre * 16.0f / b.width), 0, kSlots - 1)
                                : mSelected;
    std::int32_t place = 0;
    for (std::int32_t k = 0; k < kSlots; ++k) {
      if (k == mSelected) continue;
      // Leaves the drop place open. With slot 2 held over place 5, slots 3, 4 and 5 head for
      // places 2, 3 and 4, and slot 6 stays at 6.
      if (place == mDropIndex) ++place;
      mTarget[k] = orderRestingPosition(place++);
    }
    invalidate();
  } else if (i != mSelected) {
    mSelected = i;
    // A range drag leaves mRangeEnd alone, so its range grows from the anchor.
    if (mDragMode == kSelectDrag) mRangeEnd = i;
    if (mEditor) mEditor->selectWave(i);
    invalidate();
  }
  mPress = point;
}

// Rotates positions and thumbnails between the two places: from 2 to 5, slots 2, 3 and 4 take over
// from 3, 4 and 5, and 5 gets the saved ones. The slots then glide home from there. With equal
// places the loop does not run.
void AM_View_MultiOrder::finishMove() {
  const std::int32_t s = mSelected, v = mDropIndex;
  const AM_Rect& b = mBounds;
  float thumb[kThumbPoints];
  std::memcpy(thumb, mThumbs[s], sizeof thumb);
  const float position = b.width > 0.0f ? (mRects[s].x - b.x) / b.width : orderRestingPosition(v);
  const std::int32_t step = v > s ? 1 : -1;
  for (std::int32_t k = s; k != v; k += step) {
    mCurrent[k] = mCurrent[k + step];
    std::memcpy(mThumbs[k], mThumbs[k + step], sizeof thumb);
  }
  std::memcpy(mThumbs[v], thumb, sizeof thumb);
  mCurrent[v] = position;
  if (mEditor) {
    mEditor->moveWave(s, v);
    mEditor->selectWave(v);
  }
  mSelected = mRangeEnd = v;
  for (std::int32_t k = 0; k < kSlots; ++k) {
    mTarget[k] = orderRestingPosition(k);
    layoutSlot(k);
  }
  invalidate();
}

void AM_View_MultiOrder::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  if (!mGesture) return;
  if (mDragMode == kMoveDrag) {
    finishMove();
  } else if (mDragMode == kRangeDrag) {
    mRangeCountdown = 2;
    // Anchor first, then the selection. Just the slots strictly between them are marked: 2 and 6
    // mark 3, 4 and 5, neighbours mark none. The range left open is closed by timer().
    if (mEditor) mEditor->morphWaves(mRangeEnd, mSelected);
    for (std::int32_t k = std::min(mRangeEnd, mSelected) + 1; k < std::max(mRangeEnd, mSelected);
         ++k)
      markWaveDirty(k);
  }
  mDragMode = kSelectDrag;
  mGesture = false;
}

// --- menus ------------------------------------------------------------------------------------

void AM_View_MultiOrder::performCommand(std::int32_t command) {
  const std::int32_t c = mContextSlot;
  if (c < 0 || c >= kSlots || !mEditor) return;
  if (command == kMorph) {
    // Opens the range on screen as a range drag would, so timer() shrinks it back to the
    // selection, with the first step on the second tick.
    mRangeEnd = c;
    mRangeCountdown = 2;
    mEditor->morphWaves(c, mSelected);
    for (std::int32_t k = std::min(c, mSelected) + 1; k < std::max(c, mSelected); ++k)
      markWaveDirty(k);
  } else if (command == kDuplicate) {
    mEditor->copyWave(mSelected, c);
    markWaveDirty(c);
  } else if (command == kExchange) {
    mEditor->moveWave(mSelected, c);
    // Every slot from one end to the other now shows another wave.
    for (std::int32_t k = std::min(c, mSelected); k <= std::max(c, mSelected); ++k)
      markWaveDirty(k);
  }
  invalidate();
}

bool AM_View_MultiOrder::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  // The editors are listed without check boxes; the attached one is checked.
  AM_ControlChoice::addAttachMenu(*viewParts(), "Attach MultiPoint", kOrderAttachCommand,
                                  AM_View_Multipoint::kTraits.typeName, mEditor, 0);
  return open ? viewParts()->menus().showMenu() : true;
}

bool AM_View_MultiOrder::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (item && ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
      std::uint32_t(item->value) == kOrderAttachCommand) {
    if (AM_ViewControl* control =
            AM_ControlChoice::chosen(viewParts(), *item, AM_View_Multipoint::kTraits.typeName))
      attachEditor(control);
    // The command counts as handled even when no control comes back; the attachment then stays as
    // it was.
    return true;
  }
  return AM_CommandEditor::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- description lines ------------------------------------------------------------------------

void AM_View_MultiOrder::outputProperties(std::string* out) {
  AM_ViewControl::outputProperties(out);
  // The editor is stored by name, and setProperty looks that name up again. Without an editor no
  // line is written.
  if (out && mEditor)
    appendPropertyLine(*out, getName(), "clientmultipoint", 1, "%s", mEditor->getName());
}

void AM_View_MultiOrder::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && std::strcmp(name, "clientmultipoint") == 0) {
    const char* text = value ? value : "";
    // The lookup happens at once, so the named control must already be there when this line is
    // read. An unknown name detaches the present editor.
    AM_ViewControl* control = findInEditor(text);
    if (!control) {
      attachEditor(nullptr);
      AM_STD::debugPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...", getName(),
                          text);
    } else {
      attachEditor(control);
    }
    return;
  }
  AM_ViewControl::setProperty(name, id, value);
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_MultiOrder::draw(AM_Context* context) {
  if (!context) return;
  AM_ClipScope clip(context, mBounds);
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, mBounds, 1.0f);
  const std::int32_t lo = std::min(mRangeEnd, mSelected), hi = std::max(mRangeEnd, mSelected);
  AM_Colour* fill = colourOr(kBackground, "trans black");
  AM_Colour* select = colourOr(kSelectBorder, "orange");
  AM_Colour* tween = colourOr(kTweenBorder, "yellow");
  AM_Colour* border = colourOr(kBorder, "grey");
  for (std::int32_t n = 0; n < kSlots; ++n) {
    // The selected slot last, on top.
    const std::int32_t i = n < kSlots - 1 ? (n < mSelected ? n : n + 1) : mSelected;
    const AM_Rect& r = mRects[i];
    if (fill) {
      context->setPaintColour(fill);
      context->fillRect(r);
    }
    // The selected slot lies inside the range as well, so it is tested first. The chosen colour
    // also draws the thumbnail, and without a colour both are left out.
    AM_Colour* edge = i == mSelected ? select : i >= lo && i <= hi ? tween : border;
    if (!edge) continue;
    context->setPaintColour(edge);
    context->strokeRect(r, 1.0f);
    // Nineteen steps span the slot's width less a one pixel margin at either side, so point 19
    // lies on the inner right edge. For a slot 10.25 wide a step is about 0.43 pixels.
    const float step = (r.width - 2.0f) / 19.0f;
    for (std::int32_t j = 1; j < kThumbPoints; ++j)
      context->drawLine(
          {r.x + 1.0f + step * float(j - 1), r.y + 1.0f + (r.height - 2.0f) * mThumbs[i][j - 1]},
          {r.x + 1.0f + step * float(j), r.y + 1.0f + (r.height - 2.0f) * mThumbs[i][j]}, 0.5f);
  }
}
