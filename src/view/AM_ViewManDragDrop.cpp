// Drag and drop of the view manager, and the services the preset browser's controls ask before
// they start preset or archive work.
//
// A drag of sound sets (a sound-set package, or folders that each hold a "config.json") goes to
// the archive receiver as a whole; any other drag goes to the control under the pointer that is
// an AM_DragDrop::Receiver, which is told when the pointer enters and leaves it.
#include <cmath>
#include <iterator>
#include <map>
#include <tuple>

#include "AM_DebugLog.h"
#include "AM_DragDrop.h"
#include "AM_Modifiers.h"
#include "AM_RootView.h"
#include "AM_SoundSetConfig.h"
#include "AM_ViewArchiveReceiver.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_ViewPresetList.h"
#include "AM_View_Interface.h"

namespace {

// Every information line shows the receiver's answer while a drag is over the editor (null:
// the drag left or ended).
void announceDragHint(AM_ViewMan& viewMan, const AM_DragDrop::Response* response) {
  // The pair lives on this stack frame, so the pointer handed to the listeners is good only while
  // their receive call runs. A drag over a place that answers nothing still sends a non-null pair,
  // which keeps it apart from a drag that has ended.
  std::pair<std::string, std::string> texts;
  if (response) texts = {response->text, response->detail};
  for (AM_ViewControl* listener = viewMan.stateListeners(); listener;
       listener = listener->nextStateListener())
    listener->receive(&viewMan, AM_ViewMessage::kDragHint, 0, response ? &texts : nullptr);
}

// One folder without the file is enough to turn the whole item down. An item with an empty file
// list passes.
bool onlySoundSetFolders(const AM_Clipboard::Item& item) {
  for (const std::filesystem::path& folder : item.files)
    if (!AM_FileArchive::hasConfigJson(folder)) return false;
  return true;
}

}  // namespace

// Walks one of two preference orders and returns the first effect whose bit is set in allowed, or
// 0 if none is. With link and move both allowed, a plain drag gets move and a secondary one gets
// link; copy comes last in both orders. The loop takes its length from kPlainOrder but indexes
// both arrays, so they must keep the same number of entries.
std::int32_t AM_DragDrop::pickDropEffect(std::int32_t allowed, bool secondary) {
  static constexpr std::int32_t kSecondaryOrder[] = {kEffectLink, kEffectMove, kEffectOwnA,
                                                     kEffectOwnB, kEffectCopy};
  static constexpr std::int32_t kPlainOrder[] = {kEffectMove, kEffectLink, kEffectOwnB, kEffectOwnA,
                                                 kEffectCopy};
  std::int32_t chosen = 0;
  for (std::size_t i = 0; i < std::size(kPlainOrder) && chosen == 0; ++i) {
    const std::int32_t effect = secondary ? kSecondaryOrder[i] : kPlainOrder[i];
    if ((allowed & effect) != 0) chosen = effect;
  }
  return chosen;
}

// Only effects that both the receiver and the source offer can be chosen; with no overlap the
// session's effect becomes 0, which releaseOwnDrag takes as no drop.
std::int32_t AM_DragDrop::selectDropEffect(Session& session, std::int32_t supported) {
  session.effect = pickDropEffect(supported & session.sourceEffects,
                                  modifierHeld(session.modifiers, AM_Modifier::kContextClick));
  return session.effect;
}

AM_IViewParts& AM_ViewArchiveReceiver::partsOf(AM_ViewMan& viewMan) { return viewMan; }

void AM_ViewMan::chooseDropReceiver(AM_DragDrop::Session& session) {
  bool soundSets = session.findItem(AM_Clipboard::Item::kFiles, AM_Clipboard::kSoundSet);
  if (!soundSets)
    if (const AM_Clipboard::Item* folders =
            session.findItem(AM_Clipboard::Item::kFiles, AM_Clipboard::kFolder))
      soundSets = onlySoundSetFolders(*folders);
  // A new drag: the first control it meets is entered, even the one the last drag ended on.
  mInput.setFocus(nullptr);
  // Cleared even when no new receiver follows: dragOver and dragDrop ask this receiver before any
  // control, so one left from the last drag would take over a plain drag.
  mInput.setDropReceiver(nullptr);
  if (soundSets) mInput.setDropReceiver(AM_ViewArchiveReceiver::make(*this));
  if (AM_ViewArchiveReceiver* receiver = mInput.dropReceiver()) receiver->dragEnter(session);
}

void AM_ViewMan::setDropReceiver(std::unique_ptr<AM_ViewArchiveReceiver> receiver) {
  mInput.setDropReceiver(std::move(receiver));
}

// Returns the kind of the answer, 0 where nothing accepts the drag. On the control path the input
// focus remembers which control has been entered.
std::int32_t AM_ViewMan::dragOver(AM_DragDrop::Session& session) {
  if (AM_ViewArchiveReceiver* receiver = mInput.dropReceiver()) {
    // Its texts reach the information lines as a control's do.
    session.resetResponse();
    session.response.kind = receiver->dragOver(session);
    announceDragHint(*this, &session.response);
    return session.response.kind;
  }
  AM_ViewControl* control =
      mRoot ? mRoot->getControlInPoint(toGui(session.point), false, nullptr) : nullptr;
  auto* target = dynamic_cast<AM_DragDrop::Receiver*>(control);
  if (!target) control = nullptr;
  // When the pointer goes from receiver A to receiver B, one call runs A's dragLeave, B's
  // dragEnter and then B's dragOver. While it stays on B, only dragOver runs.
  if (control != mInput.focus()) {
    if (auto* previous = dynamic_cast<AM_DragDrop::Receiver*>(mInput.focus())) {
      session.resetResponse();
      previous->dragLeave(session);
    }
    if (target) target->dragEnter(session);
    mInput.setFocus(control);
  }
  if (!target) {
    // Wipes the answer of the last control, so its text does not stay on the information lines
    // over a place that takes no drop.
    session.resetResponse();
    announceDragHint(*this, &session.response);
    return 0;
  }
  session.response.kind = target->dragOver(session);
  announceDragHint(*this, &session.response);
  return session.response.kind;
}

// Looks up the control under the pointer afresh instead of using the focus. Null means that
// nothing took the drop.
void* AM_ViewMan::dragDrop(AM_DragDrop::Session& session) {
  if (AM_ViewArchiveReceiver* receiver = mInput.dropReceiver()) {
    announceDragHint(*this, nullptr);
    return receiver->drop(session);
  }
  AM_ViewControl* control =
      mRoot ? mRoot->getControlInPoint(toGui(session.point), false, nullptr) : nullptr;
  auto* target = dynamic_cast<AM_DragDrop::Receiver*>(control);
  void* result = target ? target->drop(session) : nullptr;
  mInput.setFocus(nullptr);
  announceDragHint(*this, nullptr);
  return result;
}

// The archive receiver is told but stays installed, so isArchiveOperationRunning can still ask it
// after the drag has gone.
void AM_ViewMan::dragLeave(AM_DragDrop::Session& session) {
  if (AM_ViewArchiveReceiver* receiver = mInput.dropReceiver()) receiver->dragLeave(session);
  if (auto* target = dynamic_cast<AM_DragDrop::Receiver*>(mInput.focus())) {
    target->dragLeave(session);
    mInput.setFocus(nullptr);
  }
  session.resetResponse();
  session.recountItems();
  mInput.setTracking(false);
  announceDragHint(*this, nullptr);
}

// Files A, B and C, where A and C share product, module type and kind, give two items: A with C,
// then B. New items are appended to out; those already there are not merged with.
void AM_ViewMan::addDragItemsForFiles(const std::vector<std::filesystem::path>& paths,
                                      std::vector<std::unique_ptr<AM_Clipboard::Item>>& out) {
  const std::string instance = mProcessDescription.productName;
  // Groups by (product, module type, kind), in the order their first file came.
  std::map<std::tuple<std::string, std::string, int>, AM_Clipboard::Item*> groups;
  for (const std::filesystem::path& path : paths) {
    const AM_Parser::TypeScanResult type = determinteTypeFromFile(path, instance);
    // Files of no known kind are left out without a message, so out may gain nothing.
    if (type.type == AM_Clipboard::kNothing) continue;
    // A reference into the map: a new key starts as null, and the assignment below fills the map's
    // own entry for later files of the group.
    AM_Clipboard::Item*& item = groups[{type.product, type.module, type.type}];
    if (!item) {
      out.push_back(std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, type.type));
      // The raw pointer stays good while out grows, because only the owning pointers move, not the
      // items.
      item = out.back().get();
      item->setUserData("DropSource", true);
      item->setUserData("Product", type.product);
      item->setUserData("ShortModuleType", type.module);
    }
    item->files.push_back(path);
  }
}

// No receiver means that no archive work is running.
bool AM_ViewMan::isArchiveOperationRunning() const {
  const AM_ViewArchiveReceiver* receiver = mInput.dropReceiver();
  return receiver && receiver->isArchiveJobRunning();
}

// A missing interface or list counts as busy, so callers hold back until the database can answer.
bool AM_ViewMan::isPresetDatabaseBusy() const {
  const AM_ViewPresetList* list =
      mViewInterface ? mViewInterface->findPresetList("Presets") : nullptr;
  return !list || list->databaseState() != AM_ViewPresetList::kDatabaseReady;
}

void* AM_ViewMan::presetModuleTagData() const {
  const AM_ViewPresetList* list =
      mViewInterface ? mViewInterface->findPresetList("Presets") : nullptr;
  return list ? list->tagData() : nullptr;
}

const ProductMenu* AM_ViewMan::findInstanceEntry(const char* menuKey) {
  if (!mViewInterface || !menuKey) return nullptr;
  return mViewInterface->findProductMenu(menuKey, mProcessDescription.productName);
}

// --- a control's drag of its own items --------------------------------------------------------

void AM_ViewMan::beginDrag(AM_Clipboard::Initiator* initiator, const AM_Point& point) {
  // Any earlier drag ends first, even if the new initiator turns out to be invalid. The new one
  // only waits here; stepOwnDrag sets it running once the pointer has moved far enough.
  cancelDrag();
  if (initiator && initiator->isValid()) mOwnDrag.begin(initiator, point);
}

// With null, whatever drag there is ends; with an initiator, only that initiator's own drag does.
// An initiator that is named gets no transferFinished call.
void AM_ViewMan::cancelDrag(AM_Clipboard::Initiator* initiator) {
  if (mOwnDrag.state() == AM_ViewDragSession::State::kNone) return;
  if (initiator && mOwnDrag.initiator() != initiator) return;
  AM_Clipboard::Initiator* source = mOwnDrag.initiator();
  const bool running = mOwnDrag.state() == AM_ViewDragSession::State::kRunning;
  // Must come before end(), while the session that the receivers are given is still in use.
  if (running) dragLeave(*mOwnDrag.session());
  mOwnDrag.end();
  if (running && initiator == nullptr) source->transferFinished(false);
}

// Adds the horizontal and vertical distance, so 3 across and 4 down count as 7, not 5.
bool AM_ViewMan::dragThresholdPassed(const AM_Point& from, const AM_Point& to) const {
  return std::fabs(to.x - from.x) + std::fabs(to.y - from.y) >= kDragDistance;
}

// Finishes the mouse press that turned into a drag: the focused control gets its mouse-up at the
// last known point, then the undo step is closed.
void AM_ViewMan::endPress() {
  if (!mInput.isTracking()) return;
  if (AM_ViewControl* focus = mInput.focus())
    focus->handleMouseUp(mInput.lastPoint(), mInput.lastModifiers());
  commitUndo();
  mInput.setTracking(false);
  mInput.setBusy(false);
}

// Returns true only if the drag was running or began to run with this move; a press that is still
// waiting gives false.
bool AM_ViewMan::stepOwnDrag(const AM_Point& windowPoint, std::uint32_t modifiers) {
  const AM_ViewDragSession::State state = mOwnDrag.state();
  if (state == AM_ViewDragSession::State::kNone) return false;
  const AM_Point point = toGui(windowPoint);
  const AM_Rect* bounds = mRoot ? mRoot->getBounds() : nullptr;
  // The edges count as inside. Without a root view or bounds the pointer counts as outside.
  const bool inside = bounds && point.x >= bounds->x && point.x <= bounds->x + bounds->width &&
                      point.y >= bounds->y && point.y <= bounds->y + bounds->height;
  if (!inside) {
    // The drag leaves the editor: the platform's drag carries the initiator from here on (it
    // collects the items again, and tells the initiator how the drag ended).
    AM_Clipboard::Initiator* source = mOwnDrag.initiator();
    // The state was read before end(), so these checks still tell a running drag from a waiting
    // one. A waiting drag has entered no receiver and goes out without passing the distance test.
    if (state == AM_ViewDragSession::State::kRunning) dragLeave(*mOwnDrag.session());
    mOwnDrag.end();
    if (state == AM_ViewDragSession::State::kRunning) source->transferFinished(false);
    if (!startDragOut(*source)) AM_STD::debugPrintf("drag out of the editor: not started");
    return state == AM_ViewDragSession::State::kRunning;
  }
  if (state == AM_ViewDragSession::State::kPending) {
    if (!dragThresholdPassed(mOwnDrag.press(), point)) return false;
    // Asked again because the initiator may have become invalid since the press.
    if (!mOwnDrag.initiator()->isValid()) {
      mOwnDrag.end();
      return false;
    }
    // Has to precede chooseDropReceiver, which clears the focus that endPress needs to deliver the
    // mouse-up.
    endPress();
    mOwnDrag.run(modifiers);
    chooseDropReceiver(*mOwnDrag.session());
  }
  AM_DragDrop::Session& session = *mOwnDrag.session();
  session.point = windowPoint;
  session.modifiers = modifiers;
  session.effect = 0;  // a receiver that chooses sets it again
  // A receiver that accepts without choosing gets the plain order's pick from the source's
  // effects: move, if the source offers move and copy.
  if (dragOver(session) != 0 && session.effect == 0)
    session.effect = AM_DragDrop::pickDropEffect(session.sourceEffects, false);
  return true;
}

// A release before the drag was running just drops the waiting drag and returns false.
bool AM_ViewMan::releaseOwnDrag(const AM_Point& windowPoint) {
  if (mOwnDrag.state() != AM_ViewDragSession::State::kRunning) {
    mOwnDrag.end();
    return false;
  }
  AM_DragDrop::Session& session = *mOwnDrag.session();
  session.point = windowPoint;
  // Only where the last position was answered (the receiver may not support the effect).
  const bool dropped =
      session.effect != 0 && dragOver(session) != 0 && dragDrop(session) != nullptr;
  if (!dropped) dragLeave(session);
  // Fetched before end(), and told the outcome only after the drag has been closed.
  AM_Clipboard::Initiator* source = mOwnDrag.initiator();
  mOwnDrag.end();
  source->transferFinished(dropped);
  return true;
}
