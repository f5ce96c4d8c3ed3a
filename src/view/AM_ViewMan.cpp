// The view manager's construction, registration of objects, vocabulary, control creation, chains
// and teardown. The reader of GUI descriptions is AM_ViewManSetup.cpp, preferences and the
// instance record AM_ViewManPreferences.cpp, paths and skins AM_ViewManPaths.cpp.
#include "AM_ViewMan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>

#include "AM_Colour.h"
#include "AM_ControlGeometry.h"
#include "AM_ControlWalk.h"
#include "AM_DebugLog.h"
#include "AM_DrawWorkers.h"
#include "AM_Graphic.h"
#include "AM_Layout.h"
#include "AM_LayoutClient.h"
#include "AM_Menu.h"
#include "AM_PreferencesView.h"
#include "AM_RootView.h"
#include "AM_ValueToStringObject.h"
#include "AM_ViewArchiveReceiver.h"
#include "AM_ViewControlTypes.h"
#include "AM_ViewInstanceRecord.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "AM_View_Pane.h"
#include "AM_View_Rack.h"
#include "ParameterInfo.h"

namespace {

// Raised in the constructor and lowered in beforeDelete, not in the destructor: a manager that has
// been torn down but not yet freed no longer counts.
std::atomic<std::int32_t> gLiveViewManagers{0};
// This counter and the next serve the log alerts only; no code waits on them or refuses to go on
// because of them.
std::atomic<std::int32_t> gConstructing{0};
std::atomic<std::int32_t> gDestructing{0};

// Red sits in the highest byte and alpha in the lowest: orange, 0xFF8800FF, is red FF, green 88,
// blue 00, alpha FF, and the "trans" colours carry alpha 80, about half.
struct ColourRow {
  const char* name;
  std::uint32_t rgba;
};

// The built-in colours, marked and immutable (never written back).
constexpr ColourRow kMarkedColours[] = {
    {"black", 0x000000FF},       {"white", 0xFFFFFFFF},      {"grey", 0x7F7F7FFF},
    {"red", 0xFF0000FF},         {"green", 0x00FF00FF},      {"blue", 0x0000FFFF},
    {"yellow", 0xFFFF00FF},      {"orange", 0xFF8800FF},     {"trans white", 0xFFFFFF80},
    {"trans black", 0x00000080}, {"trans red", 0xFF000080},  {"trans green", 0x00FF0080},
    {"trans blue", 0x0000FF80},  {"trans grey", 0x7F7F7F80}, {"invisible", 0x00000000},
    {"grey20", 0x202020FF},      {"grey40", 0x404040FF},     {"grey60", 0x606060FF},
    {"greyA0", 0xA0A0A0FF},      {"greyC0", 0xC0C0C0FF},
};
// Built-in colours that saved setups carry.
constexpr ColourRow kSavedColours[] = {
    {"WireC1", 0xFF8800FF},   {"WireC2", 0x8080FFFF}, {"WireC3", 0xFF0000FF},
    {"WireC4", 0xFFFF00FF},   {"WireC5", 0x60FF60FF}, {"WireC6", 0xAFAFAFFF},
    {"CC unset", 0x00FF003F}, {"CC set", 0x00FF005F}, {"CC select", 0x00FF00FF},
};

}  // namespace

std::int32_t AM_ViewMan::liveViewManagers() { return gLiveViewManagers.load(); }

// Order matters here: the object host comes first because the graphics registry is built on its
// pointer, and the interface is attached before its parameters are read. The tree stays empty;
// controls arrive later through addRootObject, and colours and control types through
// registerVocabulary.
AM_ViewMan::AM_ViewMan(AM_View_Interface* viewInterface, void* platformData)
    : mViewInterface(viewInterface), mPlatformData(platformData) {
  // Two editors built or torn down on two threads at once are reported, not prevented.
  if (gConstructing.load() > 0) AM_STD::debugPrintf("ALERT: MultiThreaded UI constrcution");
  if (gDestructing.load() > 0)
    AM_STD::debugPrintf("ALERT: MultiThreaded UI deconstrcution/constrcution");
  // Raised after the tests above, otherwise each manager would report itself.
  gConstructing.fetch_add(1);
  gLiveViewManagers.fetch_add(1);
  mScale = mInverseScale = 1.0f;
  mObjectHost = std::make_unique<AM_ObjectHost>(kViewHostRoom);
  mObjectHost->setName("ViewHost");
  setHost(mObjectHost.get());
  mGraphics = std::make_unique<AM_GraphicsRegistry>(mObjectHost.get());
  mRegistrar = AM_View_ControlsRegistrar::getInstance();
  if (mViewInterface) mViewInterface->attachViewMan(this);
  if (mViewInterface) {
    if (const ParameterInfo* opened = mViewInterface->findParameter("PCore", "UI_op")) {
      // The number of openings lives in a parameter, so it is read, kept and written back one
      // higher: a stored 4 gives mEditorOpenCount 4 and leaves 5 for the next editor.
      const float count = mViewInterface->getParameterValue(opened->ParamID, false);
      mEditorOpenCount = truncToInt(count);
      float next = float(mEditorOpenCount + 1);
      mViewInterface->view_setParameter(opened->ParamID, &next);
    }
    if (const ParameterInfo* complex = mViewInterface->findParameter("PCore", "updCplx"))
      mComplexUpdateParam = complex->ParamID;
  }
  AM_STD::debugPrintf("create viewMan %d", gLiveViewManagers.load());
  mInput.clearNavigation();
  mLearnCount = 0;
  mPendingSkin = -1;
  mImageLoaderWanted = false;
  // Paired with setWorkers(nullptr) at the end of beforeDelete.
  mFrames.setWorkers(AM_DrawWorkers::acquire());
  gConstructing.fetch_sub(1);
  setMessageMask(AM_ViewMessage::kViewManMask);
  // The mask is copied at registration: register again with the final one.
  setHost(mObjectHost.get());
  AM_STD::debugPrintf(mViewInterface && mViewInterface->getAudioMan()
                          ? "Running View with AudioMan access."
                          : "Running View w/o AudioMan.");
}

// Most of the teardown is in beforeDelete, which an owner may call earlier; mBeingDeleted tells
// whether that has happened, so the live count is lowered once per manager.
AM_ViewMan::~AM_ViewMan() {
  if (gDestructing.load() > 0) AM_STD::debugPrintf("ALERT: MultiThreaded UI deconstruction");
  if (mTimer.isInStep()) AM_STD::debugPrintf("ALERT: UI deconstruction druing timer");
  if (gConstructing.load() > 0)
    AM_STD::debugPrintf("ALERT: MultiThreaded UI constrcution/deconstruction");
  gDestructing.fetch_add(1);
  // An editor deleted without its teardown still leaves the process-wide records right.
  if (!mBeingDeleted) AM_ViewMan::beforeDelete();
  // When beforeDelete ran earlier, whatever was added to these lists since then is dropped here.
  mTimer.clearClients();
  mMessageBoxes.clear();
  mLayoutClients.clear();
  AM_LayoutPass::forget(this);
  gDestructing.fetch_sub(1);
}

// Takes the editor apart from the outside in: open gestures and edits, the loader thread,
// preference listeners, pointers into the tree, the tree itself, then graphics, object host and
// process-wide records. Each step relies on what later steps destroy, so keep the order when
// adding one. A second call returns at once.
void AM_ViewMan::beforeDelete() {
  if (mBeingDeleted) return;
  AM_STD::debugPrintf("AM_ViewMan::beforeDelete()");
  // A gesture cut off by the close ends here, while its controls and the host are there; no
  // edit stays open at the host whatever left it open.
  if (mRoot) endPointerGestures();
  if (mViewInterface) mViewInterface->endAllParameterEdits();
  // Set only after the gestures and edits have ended, and before anything is destroyed.
  mBeingDeleted = true;
  // Records of the history point at controls (and own the deleted ones).
  flushUndoHistory();
  mInput.setDropReceiver(nullptr);
  // The loader reads the graphics that go below.
  if (mImageLoader.isRunning()) {
    AM_STD::debugPrintf("killing ImageLoader thread");
    stopImageLoaderThread();
    AM_STD::debugPrintf("ImageLoader thread killed");
  } else {
    stopImageLoaderThread();
  }
  unregisterViewsPreferenceListeners();
  if (mRoot) mRoot->unregisterPreferenceListeners(true);
  mPreferences.leave();
  if (mViewInterface) mViewInterface->viewManClosing();
  // Repeated so that a record made during the steps since the first flush does not reach the
  // deletion of the tree with a pointer to a control.
  flushUndoHistory();
  // Boxes and the overlay list point into the tree.
  mMessageBoxes.clear();
  mDrawing.clearOverlays();
  mTimer.clearClients();
  // The whole tree goes at once: the index is emptied first so that no control searches it.
  mNameIndex.clear();
  // While this is set, forgetControl leaves out its undo, overlay and chain work, which has been
  // done above for the tree as a whole or follows before the delete.
  mTreeDying = true;
  AM_ViewControl* root = mRoot;
  // The members are cleared while the local pointer keeps the tree, so code that asks the manager
  // for its root, focus or selection during the delete gets null instead of a dying control.
  mRoot = nullptr;
  mRootView = nullptr;
  mInput.setFocus(nullptr);
  mSelection = nullptr;
  mReader.resetCursors(nullptr);
  mTimer.forgetChain();
  mStateListeners = nullptr;
  delete root;
  mTreeDying = false;
  // Goes after the controls and before the object host, whose pointer it was given at
  // construction.
  mGraphics.reset();
  mDrawing.close();
  mMessageBoxes.clear();
  // fetch_sub returns the value before the subtraction: with one manager alive it returns 1 and
  // left becomes 0. The result is kept because a second load could already see another thread's
  // change.
  const std::int32_t left = gLiveViewManagers.fetch_sub(1) - 1;
  setHost(nullptr);
  mObjectHost.reset();
  if (left == 0) {
    // Registrar and instance records are shared by all managers of the process, so only the last
    // one to leave destroys them. The pointers this manager holds to them are dropped just below,
    // in every case.
    AM_View_ControlsRegistrar::release();
    AM_ViewInstanceRecord::destroyAll();
  }
  mRegistrar = nullptr;
  mPreferences.forgetInstanceRecord();
  // The last editor to close stops the workers: none outlives the plug-in's library.
  mFrames.setWorkers(nullptr);
}

const ControlTypeInfo* AM_ViewMan::getControlTypeList() {
  return mRegistrar ? mRegistrar->firstType() : nullptr;
}

std::int32_t AM_ViewMan::getControlObjectSize(AM_ControlCreator creator) {
  return mRegistrar ? mRegistrar->objectSizeOf(creator) : 0;
}

// The instance record held for the former description is given up together with it.
void AM_ViewMan::setProcessDescription(const ProcessDescription& description) {
  mProcessDescription = description;
  mPreferences.forgetInstanceRecord();
}

void AM_ViewMan::setMouseOrigin(float x, float y) { mInput.setMouseOrigin(x, y); }

// Fills the registries with the built-in names. The colours need only the graphics registry; the
// control types at the end need the registrar and are left out without one.
void AM_ViewMan::registerVocabulary() {
  for (const ColourRow& row : kMarkedColours) addColour(new AM_Colour(this, row.name, row.rgba));
  // Done between the two loops on purpose: the mark starts from the first registered colour, and
  // the rows of kSavedColours, added afterwards, must stay unmarked so that setups carry them.
  if (AM_Colour* first = mGraphics ? mGraphics->firstColour() : nullptr)
    first->setSelectedExcludedRecursive(true);
  for (const ColourRow& row : kSavedColours) addColour(new AM_Colour(this, row.name, row.rgba));
  AM_ValueToStringObject::registerAll(this);
  registerViewControlTypes();
  if (!mRegistrar) return;
  for (const ControlTypeInfo& type : AM_View_ControlsRegistrar::creatableTypes())
    mRegistrar->registerControlType(type, type.objectSize);
}

// False means that the key was not used: there is no fallback, it is not a control, or its
// handleKey declined. The fallback is set by addRootObject.
bool AM_ViewMan::forwardKeyToFallback(std::int32_t key, std::uint32_t modifiers) {
  auto* control = dynamic_cast<AM_ViewControl*>(mInput.keyFallback());
  return control ? control->handleKey(key, modifiers) : false;
}

// No search takes place: the value becomes the animation value of the first registered graphic,
// and without graphics the call does nothing.
void AM_ViewMan::findGraphicByIndex(float value) {
  if (AM_Graphic* first = getGraphics()) first->setAnimationValue(value);
}

// Brings any object under this manager's host, and places it in the tree only when it is a control
// without a parent. The first such control becomes mRoot; later ones are linked behind the last
// top-level control. With a parent given, linking is left to the caller, and only the host, key
// fallback and chain requests are handled here.
void AM_ViewMan::addRootObject(AM_Object* object, AM_ViewControl* parent) {
  if (!object) return;
  if (mObjectHost && object->host() != mObjectHost.get()) object->setHost(mObjectHost.get());
  auto* control = dynamic_cast<AM_ViewControl*>(object);
  if (!parent && control) {
    if (!mRoot) {
      mRoot = control;
      AM_ControlNameIndex::assignSiblingKey(control);
      mNameIndex.insertSubtree(control);
    } else if (control != mRoot && !control->parentControl() && !control->previousControl()) {
      // Reached only by a control that has neither parent nor previous sibling, so adding one that
      // is already linked does not link it again. The root has neither as well, hence its separate
      // test.
      AM_ViewControl* last = mRoot;
      while (last->nextControl()) last = last->nextControl();
      last->linkAfterTopLevel(control);
      mNameIndex.insertSubtree(control);
    }
  }
  if (control && control->isKeyboardFallback()) mInput.setKeyFallback(control);
  // The chains are rebuilt once before they are next used, not once per control: a large
  // description adds its controls in linear time.
  if (object->messageMask() & AM_ViewMessage::kTimerChainMember) requestTimerChainRebuild();
  if (object->messageMask() & AM_ViewMessage::kStateListenerMember)
    mStateListenersRebuildRequested = true;
}

void AM_ViewMan::addGraphic(AM_Graphic* graphic) {
  if (graphic && mGraphics) mGraphics->addGraphic(graphic);
}

// Takes the colour over even on failure: without a registry it is deleted here, so the caller must
// not use the pointer after a false result.
bool AM_ViewMan::addColour(AM_Colour* colour) {
  if (!colour) return false;
  if (!mGraphics) {
    delete colour;
    return false;
  }
  return mGraphics->addColour(colour);
}

// Follows the ownership rule of addColour for element; parent is left untouched when there is no
// registry.
bool AM_ViewMan::addElement(AM_Colour* parent, AM_Colour* element) {
  if (!mGraphics) {
    delete element;
    return false;
  }
  return mGraphics->addElement(parent, element);
}

void AM_ViewMan::graphicAdded(AM_Graphic* parent, AM_Graphic* child) {
  if (mGraphics) mGraphics->graphicAdded(parent, child);
}

bool AM_ViewMan::registerValueToString(AM_ValueToStringObject* object) {
  return mRegistrar ? mRegistrar->registerValueToString(object) : false;
}

// Asks for one given variant, starting at the first graphic, and so does not depend on the current
// skin as findGraphic does.
AM_Graphic* AM_ViewMan::findGraphicVariant(const char* name, std::int32_t variant) {
  AM_Graphic* first = getGraphics();
  return first && name ? first->find(name, variant) : nullptr;
}

AM_Graphic* AM_ViewMan::findGraphic(const char* name) {
  if (!mGraphics) return nullptr;
  // Set before each search because the skin may have changed since the last one; otherwise the
  // name would be looked up under the former theme.
  mGraphics->setCurrentThemeId(mSkins.variant());
  return mGraphics->findGraphic(name);
}

AM_Graphic* AM_ViewMan::getGraphics() const {
  return mGraphics ? mGraphics->firstGraphic() : nullptr;
}

AM_Colour* AM_ViewMan::findColour(const char* name) {
  return mGraphics ? mGraphics->findColour(name) : nullptr;
}

AM_ValueToStringObject* AM_ViewMan::findValueToString(const char* name) {
  AM_ValueToStringObject* object = mRegistrar ? mRegistrar->findValueToString(name) : nullptr;
  if (!object)
    AM_STD::debugPrintf("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: %s", name ? name : "");
  return object;
}

// Makes a control by type name but does not add it to the tree: that is the caller's task. Null
// bounds give the type's default size at 0, 0, and an unknown type gives null and a log line.
AM_ViewControl* AM_ViewMan::createControl(const char* typeName, const AM_Rect* bounds) {
  const ControlTypeInfo* type = mRegistrar ? mRegistrar->findType(typeName) : nullptr;
  if (!type || !type->creator) {
    AM_STD::debugPrintf("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: %s", typeName ? typeName : "");
    return nullptr;
  }
  const AM_Rect rect =
      bounds ? *bounds : AM_Rect{0.0f, 0.0f, type->defaultWidth, type->defaultHeight};
  AM_ViewControl* control = type->creator(this, rect);
  // The creator function doubles as the key of the type: getControlObjectSize finds the size by
  // it.
  if (control) control->setCreator(type->creator);
  return control;
}

// Passes true to leave out editable controls, while the state listeners below are linked whether
// editable or not.
void AM_ViewMan::rebuildTimerChain() {
  mTimer.setChain(
      linkChain(AM_ViewMessage::kTimerChainMember, true, &AM_ViewControl::setNextInTimerChain));
}

void AM_ViewMan::rebuildStateListeners() {
  mStateListenersRebuildRequested = false;
  mStateListeners =
      linkChain(AM_ViewMessage::kStateListenerMember, false, &AM_ViewControl::setNextStateListener);
}

// Threads a chain through the controls themselves, in the order of the tree walk, and returns its
// head, or null when nothing matches. Each visited control's link is cleared first, so one that no
// longer belongs keeps no stale successor. If the walk meets A, B and C and only A and C carry the
// bit, the result is A, then C, then null.
AM_ViewControl* AM_ViewMan::linkChain(std::uint32_t bit, bool skipEditable,
                                      void (AM_ViewControl::*setNext)(AM_ViewControl*)) {
  AM_ViewControl* head = nullptr;
  AM_ViewControl* last = nullptr;
  if (mRoot)
    forEachControlFrom(mRoot, [&](AM_ViewControl* control) {
      (control->*setNext)(nullptr);
      // A pass of the chain that a removed control broke leaves bytes set.
      if (bit == AM_ViewMessage::kTimerChainMember) control->setTimerTickRunning(false);
      if (!(control->messageMask() & bit)) return;
      // Tested while linking, so a control whose flag changes joins or leaves the chain at the
      // next rebuild.
      if (skipEditable && (control->getFlags() & AM_ViewControl::kFlagEditable)) return;
      if (last)
        (last->*setNext)(control);
      else
        head = control;
      last = control;
    });
  return head;
}

// Use this rather than mStateListeners, which may be null or out of date while a rebuild is
// requested.
AM_ViewControl* AM_ViewMan::stateListeners() {
  if (mStateListenersRebuildRequested) rebuildStateListeners();
  return mStateListeners;
}

// Gives null for an index out of range, where infoRecord gives a spare record instead.
AM_InfoRecord* AM_ViewMan::getStateRecord(std::int32_t n) {
  return n >= 0 && n < kStateRecords ? &mStateRecords[n] : nullptr;
}

// Always returns a usable reference: a bad index gets the record at kInfoRecords, one past the
// valid ones. The array must therefore have room for it, and all bad indexes share that one
// record.
AM_InfoRecord& AM_ViewMan::infoRecord(std::int32_t n) {
  if (n < 0 || n >= AM_IGraphicsRegistry::kInfoRecords)
    return mStateRecords[AM_IGraphicsRegistry::kInfoRecords];
  return mStateRecords[n];
}

void AM_ViewMan::selectModule(std::int32_t module) { mSelectedModule = module; }

// Selected controls form a list from mSelection through getNextSelected, so one selected control
// gives false and two give true.
bool AM_ViewMan::hasGroupSelection() const { return mSelection && mSelection->getNextSelected(); }

bool AM_ViewMan::snapToGrid(const AM_Point& point, AM_Point& offset) {
  return mRootView ? mRootView->snapToGrid(point, offset) : false;
}

// The pane must come first, because createRootView sizes the root view from it and hangs it below
// it.
AM_View_Pane* AM_ViewMan::createEditRoot(const AM_Rect& editorRect) {
  AM_View_Pane* pane = createEditRootPane(editorRect);
  createRootView();
  return pane;
}

// Replaces the root view and clears all state records. The result tells whether any state listener
// exists afterwards, not whether a view was made. If mRoot is not a pane it returns false, with
// the old root view already gone.
bool AM_ViewMan::createRootView() {
  // The old root view goes with its whole subtree.
  mTimer.forgetChain();
  mInput.setFocus(nullptr);
  flushUndoHistory();
  if (mRootView) {
    AM_RootView* old = mRootView;
    // Cleared before the delete so that nothing reaches the old view through the manager
    // meanwhile.
    mRootView = nullptr;
    deleteSubtree(old);
  }
  for (AM_InfoRecord& record : mStateRecords) record = AM_InfoRecord{};
  // Needed for the early return below, which would otherwise leave a list without the controls
  // that remain; the second rebuild takes in the new root view.
  rebuildStateListeners();
  auto* editRoot = dynamic_cast<AM_View_Pane*>(mRoot);
  if (!editRoot) return false;
  const AM_Rect& b = editRoot->bounds();
  // Child coordinates start at the pane's own corner, so only its size is taken: a pane at 40, 20
  // of 800 by 600 gives 0, 0, 800, 600.
  auto* rootView = new AM_RootView(this, AM_Rect{0.0f, 0.0f, b.width, b.height});
  editRoot->addChild(rootView, AM_ViewControl::kAllLayers, true);
  rootView->moveToFrontOfSiblings();
  mRootView = rootView;
  rebuildStateListeners();
  return mStateListeners != nullptr;
}

// Removes a control with everything below it. The subtree is unlinked, cut off from the ports,
// prototypes, undo records and manager references that name it, and only then deleted; every one
// of these steps reads controls that must still be alive.
void AM_ViewMan::deleteSubtree(AM_ViewControl* top) {
  // What stays must not keep pointers into what goes: listener ports and prototypes of the
  // remaining controls are detached first, in one pass over the tree.
  top->unlinkFromTree();
  // Holds the whole subtree, so the passes below tell inside from outside with one lookup per
  // pointer.
  std::unordered_set<const AM_ViewControl*> leaving;
  forEachControlFrom(top, [&](AM_ViewControl* c) { leaving.insert(c); });
  // Ports outside that the leaving controls listen to lose those listeners.
  forEachControlFrom(top, [&](AM_ViewControl* c) {
    // Links between two leaving controls are left alone, since both ends go.
    for (std::int32_t l = 0; l < c->getNumListenPorts(); ++l)
      if (ParameterPort* target = c->listenerTarget(l))
        if (!leaving.count(target->control)) c->listenToPort(l, nullptr);
  });
  if (mRoot)
    forEachControlFrom(mRoot, [&](AM_ViewControl* c) {
      for (std::int32_t l = 0; l < c->getNumListenPorts(); ++l)
        if (ParameterPort* target = c->listenerTarget(l))
          if (leaving.count(target->control)) c->listenToPort(l, nullptr);
      // Skips over leaving prototypes instead of dropping the relation: if A has prototype B, B
      // has C, and only B leaves, A gets C. When the whole line leaves, the result is null.
      AM_ViewControl* prototype = c->getPrototype();
      while (prototype && leaving.count(prototype)) prototype = prototype->getPrototype();
      if (prototype != c->getPrototype()) c->setPrototype(prototype);
    });
  forgetUndoRecordsNaming(leaving);
  forgetControlsOf(top);
  mTreeDying = true;
  delete top;
  mTreeDying = false;
}

// Clears what the manager itself remembers about a subtree. It climbs parent links to decide, so
// call it before the controls are deleted.
void AM_ViewMan::forgetControlsOf(AM_ViewControl* top) {
  // The cursors and references of the view manager must not outlive the controls they name.
  auto inside = [top](const AM_ViewControl* control) {
    // The climb starts at the control itself, so top counts as inside; null counts as outside,
    // which leaves unset members alone.
    for (; control; control = control->parentControl())
      if (control == top) return true;
    return false;
  };
  mInput.forgetIf(inside);
  if (inside(mRenameTarget)) mRenameTarget = nullptr;
  if (inside(mMenuOwner)) mMenuOwner = nullptr;
  if (inside(mTextEntryOwner)) forgetTextEntryOwner();
  if (inside(mSelection)) mSelection = nullptr;
  if (inside(mReader.lastControl()) || inside(mReader.lastContainer())) mReader.resetCursors(mRoot);
  if (inside(mMainPane)) mMainPane = nullptr;
  // Runs backwards because removal shortens the list: after entry 2 of 4 goes, the former entry 3
  // takes its place and has already been looked at.
  for (std::int32_t i = overlayCount() - 1; i >= 0; --i)
    if (inside(overlayAt(i))) removeOverlay(overlayAt(i));
  // The chains run through the controls that go: they are rebuilt before their next use.
  mTimer.breakChain();
  mStateListeners = nullptr;
  mStateListenersRebuildRequested = true;
}

// The counterpart of forgetControlsOf for one control that is about to go. It still reads the
// control's mask and next selected control, so the control must be alive.
void AM_ViewMan::forgetControl(AM_ViewControl* control) {
  mInput.forget(control);
  if (mRenameTarget == control) mRenameTarget = nullptr;
  if (mMenuOwner == control) mMenuOwner = nullptr;
  if (mTextEntryOwner == control) forgetTextEntryOwner();
  // The selection moves on to the next selected control, so the rest of a group stays selected;
  // forgetControlsOf drops the whole selection instead.
  if (mSelection == control) mSelection = control->getNextSelected();
  if (!mTreeDying) {
    // A control deleted on its own (not through deleteSubtree) must not stay named by a record.
    const std::unordered_set<const AM_ViewControl*> leaving{control};
    forgetUndoRecordsNaming(leaving);
  }
  if (mReader.namesControl(control)) mReader.resetCursors(mRoot);
  if (mMainPane == control) mMainPane = nullptr;
  if (!mTreeDying) removeOverlay(control);
  if (mRoot == control) mRoot = nullptr;
  if (mRootView == control) mRootView = nullptr;
  if (!mTreeDying) {
    // A control in a chain breaks the chain: it is rebuilt before its next use.
    if (control->messageMask() & AM_ViewMessage::kTimerChainMember) mTimer.breakChain();
    if (control->messageMask() & AM_ViewMessage::kStateListenerMember) {
      mStateListeners = nullptr;
      mStateListenersRebuildRequested = true;
    }
  }
}

void AM_ViewMan::scheduleModulatorActivityUpdate(bool force) {
  mTimer.requestModulatorActivity(force);
}

void AM_ViewMan::broadcastDotLine(SetupLine& line, std::int32_t tokenCount) {
  if (mObjectHost) mObjectHost->broadcast(this, 0, AM_ViewMessage::kDotLine, tokenCount, &line);
}

std::int32_t AM_ViewMan::getViewManCount() { return gLiveViewManagers.load(); }

// Fills a container with one control for each public parameter of a module, laid out in rows from
// the left with gaps of 12, and connects each to its parameter.
void AM_ViewMan::addDefaultControlsForModule(AM_ViewControl* container, std::int32_t moduleId) {
  if (!container || !mViewInterface || !mRegistrar) return;
  struct Slot {
    const char* typeName;
    AM_ViewControl* prototype = nullptr;
  };
  // The order is relied on below: entry 0 serves float and meta values, entry 1 integers from 0 to
  // 1, entry 2 other integers. Parameters of other kinds get no control.
  Slot slots[3] = {{"Knob"}, {"Button On-Off"}, {"Display"}};
  // Leaves a margin of 12 on the right. In a container 300 wide this is 288, so controls 60 wide
  // go to x 12, 84, 156 and 228, the last ending exactly at 288; a fifth starts a new row.
  const float available = container->bounds().width - 12.0f;
  float x = 12.0f, y = 12.0f, rowHeight = 0.0f;
  const std::int32_t count = mViewInterface->getNumAllParameters();
  for (std::int32_t i = 0; i < count; ++i) {
    AM_STD::debugPrintf("ParamID %d", i);
    const ParameterInfo* record = mViewInterface->getParameterInfo(i, false);
    if (!record || isInternal(*record) || isPresetOnly(*record)) continue;
    if (record->moduleID != moduleId) continue;
    AM_STD::debugPrintf("Parameter %s", record->longName);
    Slot* slot = nullptr;
    const std::uint32_t kind = valueKind(record->valueType);
    if (kind == k_float || kind == k_meta)
      slot = &slots[0];
    else if (kind == k_int && record->minValue == 0.0f && record->maxValue == 1.0f)
      slot = &slots[1];
    else if (kind == k_int)
      slot = &slots[2];
    if (!slot) continue;
    const ControlTypeInfo* type = mRegistrar->findType(slot->typeName);
    if (!type || !type->creator) continue;
    if (x + type->defaultWidth > available) {
      x = 12.0f;
      // With controls 60 high, the second row starts at 12 + 60 + 24 = 96.
      y += rowHeight + 24.0f;
    }
    const AM_Rect rect{x, y, type->defaultWidth, type->defaultHeight};
    x += type->defaultWidth + 12.0f;
    rowHeight = std::max(rowHeight, type->defaultHeight);
    // Copies the control made last for this slot, so only the first of a type, or a type that
    // cannot be cloned, goes through the creator.
    AM_ViewControl* control =
        slot->prototype ? slot->prototype->clone(false, container, 0.0f, 0.0f) : nullptr;
    if (control) {
      // moveBy takes a distance, so the clone's own position is subtracted: from 20, 12 to 84, 12
      // it moves by 64, 0.
      control->moveBy(rect.x - control->getRelativeX(), rect.y - control->getRelativeY(), false,
                      false);
    } else {
      // The first of its type, or a type whose class makes no clones: a new control.
      control = type->creator(this, rect);
      if (!control) continue;
      control->setCreator(type->creator);
      // Only a newly created control is added and captioned here; clone was handed the container
      // itself.
      container->addChild(control, AM_ViewControl::kAllLayers, true);
      if (type->flags & 0x3F00) control->createCaptionLabel(type->flags);
    }
    slot->prototype = control;
    // A control without ports stays in the container unconnected.
    if (control->getNumPorts() > 0) control->connectParameterPort(0, record);
    // An editable control is passed over when the timer chain is linked.
    control->setEditable(true);
    control->setVisible(true, AM_ViewControl::kAllLayers, false);
  }
}
