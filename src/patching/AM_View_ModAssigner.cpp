// The modulation assigner (AM_View_ModAssigner.h).
#include "AM_View_ModAssigner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Menu.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_ModuleDescription.h"
#include "AM_PropertyLine.h"
#include "AM_UndoObject.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "AM_View_ModalMessageBox.h"
#include "ModMatrixSlots.h"
#include "ParameterInfo.h"

using AM_STD::debugPrintf;

namespace mod_assigner_cpp {
namespace {

// The first three slots are filled by draw(); "ModColour" and "BeamHighlight" serve the drag beam
// and the target mark.
const char kAssignerColourNames[][32] = {"ModAssignerBackground", "Text", "Text Hilite",
                                         "ModColour", "BeamHighlight"};
const char kAssignerGraphicNames[][32] = {"Background", "Foreground", "Highlight"};
// Names for the values 0 to 2 of mMouseOverAlign. hoverMarkCentre() treats whatever is neither
// kMarkLeft nor kMarkRight as centre.
const char kAssignerAlignNames[3][32] = {"left", "center", "right"};

// A matrix row as the assigner sees it: a module named "MM..." with "Source" (and, for a row
// a drop may use, "Via").
struct MatrixRow {
  // Points into the module description's idText, so a row must not outlive that description.
  const char* name = nullptr;
  const ParameterInfo* source = nullptr;
  const ParameterInfo* via = nullptr;
  const ParameterInfo* dest1 = nullptr;
  const ParameterInfo* dest2 = nullptr;
  const ParameterInfo* depth1 = nullptr;
  const ParameterInfo* depth2 = nullptr;
};

// Only "Source" is required. The other pointers stay null where the module lacks the parameter, so
// callers test them or go through truncatedValue() and writeValue(), which accept null. On false
// the row may be partly filled and must not be used.
bool readMatrixRow(AM_View_Interface& editor, std::int32_t moduleId, MatrixRow& row) {
  const AM_ModuleDescription* module = editor.getModuleInfo(moduleId);
  if (!module || std::strncmp(module->idText, "MM", 2) != 0) return false;
  row.name = module->idText;
  row.source = editor.findParameter(row.name, "Source");
  if (!row.source) return false;
  row.via = editor.findParameter(row.name, "Via");
  row.dest1 = editor.findParameter(row.name, "Dest1");
  row.dest2 = editor.findParameter(row.name, "Dest2");
  row.depth1 = editor.findParameter(row.name, "Depth1");
  row.depth2 = editor.findParameter(row.name, "Depth2");
  return true;
}

// Truncated value; 0 for a missing parameter.
std::int32_t truncatedValue(AM_View_Interface& editor, const ParameterInfo* p) {
  if (!p) return 0;
  const float v = editor.getParameterValue(p->ParamID, false);
  // Out-of-range values (a hostile state) count as free rather than overflow the cast.
  if (!(std::fabs(v) < 2.0e9f)) return 0;
  // The cast cuts toward zero: 3.9 gives 3 and -0.5 gives 0. NaN does not get this far, because
  // the negated comparison above is true for it.
  return std::int32_t(v);
}

// Calls visit(row, d1, d2) for each matrix row, in module order, whose "Source" is the source
// and that has a destination above 0 (d1, d2 its truncated "Dest1" and "Dest2"). The module
// count is read again after each row.
template <class Visit>
void forEachRowOfSource(AM_View_Interface& editor, std::int32_t source, Visit&& visit) {
  for (std::int32_t id = 0; id < editor.getNumModuleInfos(); ++id) {
    // A fresh row for each module, so no pointer from the previous one is carried over.
    MatrixRow row;
    if (!readMatrixRow(editor, id, row)) continue;
    const std::int32_t d1 = truncatedValue(editor, row.dest1);
    const std::int32_t d2 = truncatedValue(editor, row.dest2);
    // Zero and negative destinations both mean unassigned; matrixSlot() writes -1 when it clears a
    // row.
    if ((d1 > 0 || d2 > 0) && truncatedValue(editor, row.source) == source) visit(row, d1, d2);
  }
}

// A null parameter is skipped, which lets matrixSlot() clear rows that have no second destination
// or depth.
void writeValue(AM_View_Interface& editor, const ParameterInfo* p, float value) {
  if (p) editor.view_setParameter(p->ParamID, &value);
}

// The length is bounded by the array, so a name that fills it without a terminating zero is still
// read correctly.
std::string parameterLongName(const ParameterInfo& p) {
  return std::string(p.longName, strnlen(p.longName, sizeof p.longName));
}

std::string moduleShownName(const AM_ModuleDescription& m) {
  const char* text = m.displayName[0] ? m.displayName : m.idText;
  // The bound must belong to the array chosen above, since the two may differ in size.
  const std::size_t room = m.displayName[0] ? sizeof m.displayName : sizeof m.idText;
  return std::string(text, strnlen(text, room));
}

// Smallest rectangle covering both: {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}.
AM_Rect joinRects(const AM_Rect& a, const AM_Rect& b) {
  const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const float right = std::max(a.x + a.width, b.x + b.width);
  const float bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace
}  // namespace mod_assigner_cpp

using namespace mod_assigner_cpp;

const AM_ControlTraits AM_View_ModAssigner::kTraits{.typeName = "ModAssigner",
                                                    .designMenuOrder = 120,
                                                    .defaultWidth = 64,
                                                    .defaultHeight = 12,
                                                    .colourSlots = kAssignerColourNames,
                                                    .graphicSlots = kAssignerGraphicNames,
                                                    .inTimerChain = true};

AM_View_ModAssigner::AM_View_ModAssigner(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  takeBlackWithoutDefault(kText);
  // Last-resort colours for beamColour() and highlightColour(). The bytes are red, green, blue,
  // alpha from the top, so this one is opaque orange.
  mOrange.setRGBA32(0xFFA500FFu);
  mWhite.setRGBA32(0xFFFFFFFFu);
  mClients.reserve(kMaxClients);
  // The size counts the terminating zero; requestTextInput() is given the same one for this
  // buffer.
  mProperties[0] = AM_View_Property::makeString("Display Text", mDisplayText, kTextLength + 1);
  mProperties[1] = AM_View_Property::makeInt("mouseOverAlign", &mMouseOverAlign, 0, 2, 1,
                                             kAssignerAlignNames, 3);
  mProperties[2] = AM_View_Property::makeBool("showMatrix", &mShowMatrix, true);
}

// Undoes what other objects may still hold of this control: a text entry working on mDisplayText,
// the overlay registration of an unfinished drag, and the clients' pointers back to it.
AM_View_ModAssigner::~AM_View_ModAssigner() {
  if (mViewMan && viewParts()->textEntry().textEntryOwner() == this)
    viewParts()->textEntry().abortTextInput(false);
  if (mDragging && mViewMan) viewParts()->drawing().setOverlay(this, false);
  releaseClients();
}

AM_View_Property* AM_View_ModAssigner::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < kOwnPropertyCount ? &mProperties[index] : nullptr;
}

AM_View_Interface* AM_View_ModAssigner::editor() const { return viewInterface(); }

// --- the client table -------------------------------------------------------------------------

void AM_View_ModAssigner::addModClient(AM_View_ModClient* client) {
  // A client beyond kMaxClients is dropped silently. Duplicates are not filtered here;
  // removeModClient() erases each copy.
  if (client && mClients.size() < std::size_t(kMaxClients)) mClients.push_back(client);
}

void AM_View_ModAssigner::addShownModClient(AM_View_ModClient* client) {
  // This list has no limit, and checkMC_ModValueUpdate() does not poll it.
  if (client) mShownClients.push_back(client);
}

void AM_View_ModAssigner::removeModClient(AM_View_ModClient* client) {
  // The timer dereferences the listed pointers, so a client has to be taken out before it is
  // destroyed.
  std::erase(mClients, client);
  std::erase(mShownClients, client);
}

void AM_View_ModAssigner::releaseClients() {
  // Each client forgets this assigner without calling back (the lists are taken first).
  std::vector<AM_View_ModClient*> all;
  all.swap(mClients);
  all.insert(all.end(), mShownClients.begin(), mShownClients.end());
  mShownClients.clear();
  // Clients are asked to redraw unless the whole view tree is being torn down. Without a view
  // manager the answer is also to redraw.
  const bool redraw = !(mViewMan && viewParts()->tree().isTreeDying());
  for (AM_View_ModClient* client : all) client->forgetAssigner(redraw);
}

// --- source and matrix ------------------------------------------------------------------------

void AM_View_ModAssigner::setModSource(const char* name) {
  copyTextCut(mModSource, sizeof mModSource, name);
  // Drops the cached index, so the next resolveSourceIndex() looks the new name up.
  mSourceIndex = -1;
  invalidate();
}

std::int32_t AM_View_ModAssigner::resolveSourceIndex() {
  // Only an index of 1 or more is kept. Both -1 (not looked up) and 0 (not found) search again on
  // each call, so a modulator list that becomes available later is still picked up.
  if (mSourceIndex >= 1) return mSourceIndex;
  mSourceIndex = 0;
  AM_View_Interface* iface = editor();
  const auto* names = iface ? iface->getModulatorList() : nullptr;
  if (!names) return mSourceIndex;
  for (std::size_t i = 0; i < names->size(); ++i) {
    const auto& entry = (*names)[i];
    // An empty name ends the list, even if the array has more entries.
    if (entry[0] == 0) break;
    // Compares up to the terminating zero, or at most the entry's full size, so an entry without a
    // terminator is not overrun. A match at position 0 is indistinguishable from no match.
    if (std::strncmp(entry.data(), mModSource, entry.size()) == 0) {
      mSourceIndex = std::int32_t(i);
      break;
    }
  }
  return mSourceIndex;
}

// Starts from a clean slate: the lists are emptied and a message with -1 is sent, then one message
// follows for each destination in use. With "Dest1" at 17 and "Dest2" at 0, a row sends only 17
// with its "Depth1" parameter. Another assigner that receives these messages goes inactive in
// receive().
void AM_View_ModAssigner::announceAssignments() {
  mClients.clear();
  mShownClients.clear();
  send(AM_ViewMessage::kGroupControls, AM_View_ModClient::kShowModulationDepth, -1, nullptr);
  // Set before the interface is checked, so the control shows as active even when there are no
  // assignments to send.
  mActive = true;
  AM_View_Interface* iface = editor();
  if (!iface) return;
  forEachRowOfSource(
      *iface, resolveSourceIndex(), [&](const MatrixRow& row, std::int32_t d1, std::int32_t d2) {
        // Pairs each destination with the depth of the same slot; a slot lacking either is skipped
        // below.
        const std::pair<std::int32_t, const ParameterInfo*> slots[] = {{d1, row.depth1},
                                                                       {d2, row.depth2}};
        for (const auto& [dest, depth] : slots) {
          if (dest <= 0 || !depth) continue;
          debugPrintf("sending %s to %s", mModSource, parameterLongName(*depth).c_str());
          send(AM_ViewMessage::kGroupControls, AM_View_ModClient::kShowModulationDepth, dest,
               const_cast<ParameterInfo*>(depth));
        }
      });
}

// Has side effects: the row found is written to, ready for the caller to store the destination.
// Call it only when a drop is certain to follow.
const ParameterInfo* AM_View_ModAssigner::findMatrixSlot() { return matrixSlot(true); }

// Runs the same search without writing, so mouseDrag() can ask on each move.
bool AM_View_ModAssigner::matrixHasRoom() { return matrixSlot(false) != nullptr; }

// Looks for a destination parameter that can take this source. A row already carrying the source,
// with "Via" at 0 and a destination free, is returned at once; otherwise the first row with no
// source or no destinations is used. If the source is 5 and "MM2" holds 5 with "Dest2" free, "MM2"
// wins over an empty "MM1". Null means no row can take it.
const ParameterInfo* AM_View_ModAssigner::matrixSlot(bool prepare) {
  AM_View_Interface* iface = editor();
  if (!iface) return nullptr;
  const std::int32_t own = resolveSourceIndex();
  bool chosen = false;
  MatrixRow choice;
  for (std::int32_t id = 0; id < iface->getNumModuleInfos(); ++id) {
    MatrixRow row;
    if (!readMatrixRow(*iface, id, row) || !row.via) continue;
    const std::int32_t d1 = truncatedValue(*iface, row.dest1),
                       d2 = truncatedValue(*iface, row.dest2);
    const bool empty = d1 <= 0 && (!row.dest2 || d2 <= 0);
    const std::int32_t source = truncatedValue(*iface, row.source);
    // Only remembered, not returned, because a later row may already carry the source.
    if (!chosen && (source == 0 || empty)) {
      choice = row;
      chosen = true;
    } else if (!chosen && source != 0 && !empty && prepare) {
      debugPrintf("not free");
    }
    // A row that already carries the source without a via and has a free destination wins.
    if (source == own && truncatedValue(*iface, row.via) == 0) {
      if (row.dest1 && d1 <= 0) {
        // Clears a depth left from an earlier use, so the new assignment starts without modulating
        // anything.
        if (prepare) writeValue(*iface, row.depth1, 0.0f);
        return row.dest1;
      }
      if (row.dest2 && d2 <= 0) {
        if (prepare) writeValue(*iface, row.depth2, 0.0f);
        return row.dest2;
      }
    }
  }
  if (!chosen) return nullptr;
  // Null if the chosen row has no "Dest1", which matrixHasRoom() then reports as no room.
  if (!prepare) return choice.dest1;
  // The row may still hold old destinations or depths. They are cleared before the source is
  // written last, so the new source never drives a leftover destination.
  writeValue(*iface, choice.via, 0.0f);
  writeValue(*iface, choice.dest1, -1.0f);
  writeValue(*iface, choice.dest2, -1.0f);
  writeValue(*iface, choice.depth1, 0.0f);
  writeValue(*iface, choice.depth2, 0.0f);
  writeValue(*iface, choice.source, float(resolveSourceIndex()));
  return choice.dest1;
}

// Condenses the source's destinations into one number, in row order, so the timer can notice a
// change without keeping a copy. A single row with destinations 3 and 0 gives 3 * 1012051 =
// 3036153. Depths are left out: checkMC_ModValueUpdate() compares those per client.
std::int32_t AM_View_ModAssigner::assignmentFingerprint() {
  AM_View_Interface* iface = editor();
  if (!iface) return 0;
  std::uint32_t print = 0;
  forEachRowOfSource(
      *iface, resolveSourceIndex(), [&print](const MatrixRow&, std::int32_t d1, std::int32_t d2) {
        // Wrapping 32-bit arithmetic.
        print = print * 2045010153u + std::uint32_t(d1) * 1012051u + std::uint32_t(d2);
      });
  return std::int32_t(print);
}

void AM_View_ModAssigner::checkMC_ModValueUpdate() {
  if (!mActive) return;
  const std::int32_t print = assignmentFingerprint();
  if (print != mFingerprint) {
    // Stored before announcing, so an unchanged matrix is not announced again on the next tick.
    mFingerprint = print;
    announceAssignments();
  }
  AM_View_Interface* iface = editor();
  if (!iface) return;
  // Iterates the live list, so nothing called in this loop may add or remove clients.
  for (AM_View_ModClient* client : mClients) {
    const ParameterInfo* depth = client->shownDepth();
    if (!depth) {
      debugPrintf("AM_View_ModClient::checkMC_ModValueUpdate /w nullptr");
      continue;
    }
    const float now = iface->getParameterValue(depth->ParamID, false);
    // Written as a negated equality so that NaN also counts as changed.
    if (!(now == client->lastShownDepth())) client->invalidate();
  }
}

void AM_View_ModAssigner::timer() { checkMC_ModValueUpdate(); }

// --- messages ---------------------------------------------------------------------------------

void AM_View_ModAssigner::becomeInactive(bool tellClients) {
  // tellClients is false when another sender's message caused the change, and true when this
  // control itself ends the display, as on a background click.
  mActive = false;
  if (tellClients)
    send(AM_ViewMessage::kGroupControls, AM_View_ModClient::kShowModulationDepth, -1, nullptr);
  invalidate();
}

void AM_View_ModAssigner::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                  void* data) {
  if (code == AM_View_ModClient::kShowModulationDepth && sender != this) {
    // A negative argument or an attached depth parameter is an announcement from elsewhere, so
    // this assigner gives up the display. Its own announcements are excluded by the sender test.
    if (argument < 0 || data) {
      if (mActive) becomeInactive(false);
    } else if (argument == resolveSourceIndex()) {
      // A non-negative argument without data is a source index, and the assigner of that source
      // responds by announcing its assignments.
      announceAssignments();
      invalidate();
    }
  } else if (code == AM_ViewMessage::kTextInputFinished) {
    invalidate();
  } else if (code == AM_ViewMessage::kBackgroundClick && mActive) {
    becomeInactive(true);
  }
  AM_View_FontControl::receive(sender, code, argument, data);
}

// --- the drag ---------------------------------------------------------------------------------

void AM_View_ModAssigner::clearDrag() {
  mTarget = nullptr;
  mDropSource = false;
  mDropMatrix = false;
}

// Computes the area the drag overlay covers: beam, target mark and target frame. With the pointer
// at (100, 50) and the centre at (40, 20) the beam part is {37, 17, 66, 36}. With reset the area
// starts afresh and includes the control itself; without it, the area grows from the previous one.
void AM_View_ModAssigner::updateBeamRect(bool reset) {
  AM_Rect box{std::min(mPointer.x, mCentre.x) - 3.0f, std::min(mPointer.y, mCentre.y) - 3.0f,
              std::fabs(mPointer.x - mCentre.x) + 6.0f, std::fabs(mPointer.y - mCentre.y) + 6.0f};
  if (reset) box = joinRects(box, mBounds);
  // The large mark's ticks reach 5 + 10 = 15 from the pointer, so 16 on each side holds them.
  box = joinRects(box, {mPointer.x - 16.0f, mPointer.y - 16.0f, 32.0f, 32.0f});
  if (mTarget) {
    const AM_Rect& t = mTarget->bounds();
    box = joinRects(box, {t.x - 3.0f, t.y - 3.0f, t.width + 6.0f, t.height + 6.0f});
  }
  mBeamRect = reset ? box : joinRects(mBeamRect, box);
}

bool AM_View_ModAssigner::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mPointer = point;
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    // Must come before the menu: it resolves mSourceIndex, which showAssignmentMenu() reads
    // directly.
    announceAssignments();
    showAssignmentMenu(point);
    return false;
  }
  if (!mViewMan) return false;
  mCentre = {mBounds.x + mBounds.width * 0.5f, mBounds.y + mBounds.height * 0.5f};
  mDragging = true;
  viewParts()->drawing().setOverlay(this, true);
  // The target has to be cleared before the rectangle is computed, or an old target would be
  // included.
  clearDrag();
  updateBeamRect(true);
  viewParts()->drawing().invalidateRect(mBeamRect);
  announceAssignments();
  mHover = false;
  return true;
}

void AM_View_ModAssigner::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mDragging || !mViewMan) return;
  hideOverlayPanes(mOverlayMemory, true, mViewMan);
  // Taken with the old pointer and target, then extended below with the new ones, so one
  // invalidation both erases the old beam and draws the new. Moving mPointer or clearDrag() above
  // this line would leave traces.
  updateBeamRect(true);
  mPointer = point;
  clearDrag();
  AM_ViewControl* under = editorControlAt(point);
  if (under && under != this) {
    const std::int32_t source = resolveSourceIndex();
    if (under->acceptsModulationSource(0, mModSource, source)) {
      // A control may accept both kinds of drop; dropOnTarget() then uses this one.
      mDropSource = true;
      mTarget = under;
    }
    // A matrix target only while a row can take the source: else the drop would do nothing.
    if (under->acceptsModulationTarget(1, mModSource, source) && matrixHasRoom()) {
      mDropMatrix = true;
      mTarget = under;
    }
  }
  updateBeamRect(false);
  viewParts()->drawing().invalidateRect(mBeamRect);
}

void AM_View_ModAssigner::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  if (!mDragging || !mViewMan) return;
  hideOverlayPanes(mOverlayMemory, false, mViewMan);
  // Done while mTarget is still set, so the target's frame is inside the area to be redrawn.
  updateBeamRect(false);
  mDragging = false;
  viewParts()->drawing().setOverlay(this, false);
  viewParts()->drawing().invalidateRect(mBeamRect);
  // A drag cut off (the window closes, the pointer was taken) drops nothing: the user never let
  // go over the target.
  if (!viewParts()->input().isCuttingOffGestures()) dropOnTarget();
  // Only after the drop, which needs mTarget and the two flags.
  clearDrag();
  // Shows a new assignment at once instead of waiting for the timer to see the fingerprint change.
  announceAssignments();
}

void AM_View_ModAssigner::dropOnTarget() {
  if (!mTarget) return;
  const std::int32_t source = resolveSourceIndex();
  if (mDropSource) {
    mTarget->dropModulationSource(0, mModSource, source);
    return;
  }
  if (!mDropMatrix) return;
  const ParameterInfo* target = mTarget->findModulationTargetPort(1, mModSource, source);
  AM_View_Interface* iface = editor();
  // These checks come before findMatrixSlot(), because that call already changes the matrix.
  if (!target || !isModTarget(*target) || !iface) return;
  const AM_ModuleDescription* module = iface->getModuleInfo(target->moduleID);
  debugPrintf("setting up Matrix for %s on %s:%s", mModSource,
              module ? moduleShownName(*module).c_str() : "", parameterLongName(*target).c_str());
  const ParameterInfo* dest = findMatrixSlot();
  if (!dest) {
    debugPrintf("MatrixTarget is nullptr :-(");
    return;
  }
  viewParts()->undos().pushUndo(
      new AM_ViewControl_ParameterUndo(mViewMan, "Change Modulation Dest", dest, this));
  // A destination parameter stores the target's ParamID as a float: 42 routes the row to parameter
  // 42. Whole numbers are exact in a float up to 16777216.
  float value = float(target->ParamID);
  iface->view_setParameter(dest->ParamID, &value);
  viewParts()->undos().commitUndo();
  if (mShowMatrix) AM_View_ModClient::revealControlsBoundTo(viewParts(), dest->ParamID);
}

bool AM_View_ModAssigner::mouseEntered(const AM_Point& /*point*/) {
  mHover = true;
  invalidate();
  return true;
}

void AM_View_ModAssigner::mouseExited() {
  mHover = false;
  invalidate();
}

// --- menus ------------------------------------------------------------------------------------

void AM_View_ModAssigner::showAssignmentMenu(const AM_Point& point) {
  AM_View_Interface* iface = editor();
  if (!iface || !mViewMan) return;
  AM_Menu::Menu menu;
  AM_Menu::Menu remove("remove modulation");
  AM_IViewParts* viewMan = viewParts();
  const bool reveal = mShowMatrix;
  for (const ModMatrixSlots::Assignment& a :
       ModMatrixSlots::findAssignmentsFromSource(iface->getModuleList(), mSourceIndex)) {
    // Assignments without a matrix module have no slot that could be reset.
    if (!a.matrix) continue;
    const std::string matrixName = a.matrix->moduleName();
    // Slots count from 0 but are shown from 1, so slot 0 of "MM3" ends in "(MM3:1)".
    const std::string text = moduleShownName(a.targetModule) + " " + parameterLongName(a.target) +
                             " (" + matrixName + ":" + std::to_string(a.slot + 1) + ")";
    const std::int32_t slot = a.slot;
    // The action captures copies and not this control or the loop's assignment, so running it
    // depends on neither still existing.
    remove.addAction(text, [viewMan, matrixName, slot, reveal] {
      AM_View_ModClient::resetMatrixSlot(viewMan, matrixName.c_str(), slot, reveal);
    });
  }
  if (remove.size() > 0) menu.appendMenu(std::move(remove));
  viewParts()->menus().showMenuModel(menu, point);
}

// With open false the items are appended to a menu the caller has already begun, and the caller
// shows it.
bool AM_View_ModAssigner::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  if (open) {
    // A standalone call starts its own menu headed by the control's name.
    viewParts()->menus().beginMenu(this, point, AM_ViewMenuItem::kDesignOwnerTag);
    viewParts()->menus().addMenuItem(0, 0, getName(), 0, 0, 0);
  }
  AM_View_FontControl::buildEditMenu(point, false);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  viewParts()->menus().addMenuItem(0, kDisplayTextCommand, "Display Text", 0, 0, 0);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  AM_View_Interface* iface = editor();
  if (const auto* names = iface ? iface->getModulatorList() : nullptr)
    for (const auto& entry : *names) {
      if (entry[0] == 0) break;
      const std::string name(entry.data(), strnlen(entry.data(), entry.size()));
      // The source items share one command; performEditMenuCommand() tells them apart by their
      // text, so that text must be the exact modulator name.
      viewParts()->menus().addMenuItem(0, kSourceCommand, name.c_str(), 0,
                                       AM_ViewMenuItem::checkedIf(name == mModSource), 0);
    }
  return open ? viewParts()->menus().showMenu() : true;
}

bool AM_View_ModAssigner::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                 std::int32_t chosen, const AM_ViewMenuItem* item) {
  // A choice of 0 or a missing item is passed to the base class, as are other owners' items.
  if (chosen != 0 && item && ownerTag == AM_ViewMenuItem::kDesignOwnerTag) {
    if (std::uint32_t(item->value) == kSourceCommand) {
      setModSource(item->text.c_str());
      return true;
    }
    if (std::uint32_t(item->value) == kDisplayTextCommand) {
      if (mViewMan)
        viewParts()->textEntry().requestTextInput(this, mDisplayText, kTextLength + 1, nullptr);
      return true;
    }
  }
  return AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- drawing ----------------------------------------------------------------------------------

AM_Point AM_View_ModAssigner::hoverMarkCentre() const {
  // Bounds {10, 20, 64, 12} give half = 6 and y = 26, with x at 16 for left, 42 for centre and 68
  // for right.
  const float half = mBounds.height * 0.5f;
  float x = mBounds.x + mBounds.width * 0.5f;
  if (mMouseOverAlign == kMarkLeft) x = mBounds.x + half;
  if (mMouseOverAlign == kMarkRight) x = mBounds.x + mBounds.width - half;
  return {x, mBounds.y + half};
}

// Never null, so the drawing code uses the result unchecked. The pointer may refer to a member and
// is not the caller's to delete.
AM_Colour* AM_View_ModAssigner::beamColour() {
  AM_Colour* colour = colourOr(kModColour, "ModMatrixBeamOver");
  return colour ? colour : &mOrange;
}

AM_Colour* AM_View_ModAssigner::highlightColour() {
  // Without a highlight of its own the control uses the same lookup as beamColour(), so the beam's
  // core and edge then share a colour; white applies only when that fails too.
  if (AM_Colour* own = getColour(kBeamHighlight)) return own;
  AM_Colour* colour = colourOr(kModColour, "ModMatrixBeamOver");
  return colour ? colour : &mWhite;
}

void AM_View_ModAssigner::draw(AM_Context* context) {
  if (!context) return;
  selectFont(context);
  if (AM_Graphic* g = getGraphic(kBackground)) g->paint(context, mBounds, 1.0f);
  if (AM_Colour* fill = getColour(kBackgroundColour)) {
    context->setPaintColour(fill);
    context->fillRect(mBounds);
  }
  if (AM_Graphic* g = getGraphic(kForeground)) g->paint(context, mBounds, 1.0f);
  // Painted over the foreground, and only while this assigner's assignments are being shown.
  if (AM_Graphic* g = mActive ? getGraphic(kHighlight) : nullptr) g->paint(context, mBounds, 1.0f);
  AM_Colour* text = getColour(kText);
  if (mActive && getColour(kTextHilite)) text = getColour(kTextHilite);
  if (text)
    context->setPaintColour(text);
  else
    context->setPaintRGBA32(0x808080FFu);
  if (mDisplayText[0])
    context->drawText(mDisplayText,
                      {mBounds.x, mBounds.y + vOffset(), mBounds.width, mBounds.height},
                      alignment(), vAlignment() == AM_FontControl::kAlignCenter);
  if (mHover) drawTargetMark(context, hoverMarkCentre(), true);
  if (resolveSourceIndex() <= 0) {
    // Half-transparent orange over the finished control marks a source name that could not be
    // resolved. As the lookup is repeated on each draw, the tint goes once the name is found.
    context->setPaintRGBA32(0xFF800080u);
    context->fillRect(mBounds);
  }
}

void AM_View_ModAssigner::drawAsOverlay(AM_Context* context, const AM_Rect& /*rect*/) {
  // The overlay draws nothing outside a drag. The order below puts the beam over the target's
  // frame and the mark over both.
  if (!context || !mDragging) return;
  if (mTarget) mTarget->drawFocusFrame(context, false, beamColour(), nullptr);
  drawBeam(context, mPointer, mCentre);
  drawTargetMark(context, mPointer, false);
}

void AM_View_ModAssigner::drawBeam(AM_Context* context, const AM_Point& from, const AM_Point& to) {
  // Two passes on the same line: 3 wide in the beam colour, then a core 1 wide in the highlight
  // colour.
  context->setPaintColour(beamColour());
  context->drawLine(from, to, 3.0f);
  context->setPaintColour(highlightColour());
  context->drawLine(from, to, 1.0f);
}

void AM_View_ModAssigner::drawTargetMark(AM_Context* context, const AM_Point& centre, bool small) {
  const float width = small ? 1.5f : 3.0f;
  const float inner = small ? 3.0f : 5.0f;
  const float tick = small ? 4.0f : 10.0f;
  constexpr float kQuarter = 1.57079633f;
  for (std::int32_t pass = 0; pass < 2; ++pass) {
    const float line = pass == 0 ? width : width * 0.5f;
    context->setPaintColour(pass == 0 ? beamColour() : highlightColour());
    for (std::int32_t k = 0; k < 4; ++k) {
      // k = 0 points up and each step turns a quarter clockwise, because y grows downward. The
      // large mark's first tick runs from 5 to 15 above the centre.
      const float s = std::sin(float(k) * kQuarter), c = std::cos(float(k) * kQuarter);
      context->drawLine({centre.x + s * inner, centre.y - c * inner},
                        {centre.x + s * (inner + tick), centre.y - c * (inner + tick)}, line);
    }
    // The radius falls on the middle of the ticks: 10 for the large mark, 5 for the small one.
    context->strokeCircle(centre, tick * 0.5f + inner, line);
  }
}

// --- description lines ------------------------------------------------------------------------

void AM_View_ModAssigner::outputProperties(std::string* out) {
  AM_View_FontControl::outputProperties(out);
  // An empty source writes no line, so reading the description back leaves the source unset.
  if (!out || !mModSource[0]) return;
  appendPropertyLine(*out, getName(), "ModSource", 0, "%s", mModSource);
}

void AM_View_ModAssigner::readTextProperty(const char* name, std::int32_t /*id*/,
                                           const char* value) {
  // Other names are ignored here; "ModSource" must match the name written by outputProperties().
  if (!name || std::strcmp(name, "ModSource") != 0) return;
  // A longer name than the field holds names no source: it is refused, the old one kept.
  if (!value || std::strlen(value) > std::size_t(kTextLength)) {
    debugPrintf("%s: ModSource longer than %d characters refused", getName(), kTextLength);
    return;
  }
  setModSource(value);
}

void AM_View_ModAssigner::copyPropertiesTo(AM_ViewControl* other) {
  // The look properties are copied with the control's look; the font and the source are not
  // among them.
  auto* copy = dynamic_cast<AM_View_ModAssigner*>(other);
  // A control of another type is left unchanged.
  if (!copy) return;
  copy->setFont(font());
  // Going through the setter also resets the copy's cached index and redraws it.
  copy->setModSource(mModSource);
}
