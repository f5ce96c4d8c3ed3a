// The view manager's side of the drawing pass (AM_ViewDrawPass keeps the dirty regions, the
// overlay list, the drawing clip and the modal rectangle, and draws): the editor's draw into its
// window's context, the interface scale, the graphics gamma as a preference, announced page names
// and the value-info records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_LayoutClient.h"
#include "AM_PreferencesView.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"

// --- dirty regions ----------------------------------------------------------------------------

void AM_ViewMan::invalidateRect(const AM_Rect* rect) {
  if (rect)
    mDrawing.invalidate(*rect, mRoot ? &mRoot->bounds() : nullptr);
  else if (mRoot)
    mDrawing.invalidate(mRoot->bounds(), &mRoot->bounds());
}

AM_Rect AM_ViewMan::dirtyRect(std::int32_t slot) const { return mDrawing.slot(slot); }

std::int32_t AM_ViewMan::usedDirtySlots() const { return mDrawing.usedSlots(); }

bool AM_ViewMan::takeInvalidRegion(AM_Rect& out) { return mDrawing.takeInvalidRegion(out); }

void AM_ViewMan::setDrawClip(const AM_Rect* clip) { mDrawing.setDrawClip(clip); }

void AM_ViewMan::setModalRect(const AM_Rect* rect) { mDrawing.setModalRect(rect); }

// --- drawing ----------------------------------------------------------------------------------

double AM_ViewMan::elapsedMilliseconds() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStartTime)
      .count();
}

bool AM_ViewMan::drawDirty(const AM_Rect* rect) {
  AM_Context* context = getDrawContext();
  if (!context || !mRoot || !mDrawing.isOpen()) return false;
  AM_LayoutPass::run(this);
  if (mFirstDraw) AM_STD::debugPrintf("time since ViewMan started %f", elapsedMilliseconds());
  context->setOutlineText(outlineText());
  context->beginDraw();
  // Queued displays may leave their composites to the draw workers until the drawing ends.
  mFrames.beginDrawing(context);
  if (rect)
    mDrawing.drawRegion(*context, *mRoot, mScale, *rect, &mFrames);
  else
    mDrawing.drawDirtyRegions(*context, *mRoot, mScale, &mFrames);
  mFrames.endDrawing();
  if (mFirstDraw) {
    AM_STD::debugPrintf("first draw time since ViewMan started %f", elapsedMilliseconds());
    mFirstDraw = false;
  }
  return true;
}

bool AM_ViewMan::outlineText() {
  // Every step draws: the preference is looked up by name only when the store changed.
  const AM_PreferencesView* store = preferenceStore();
  const std::uint64_t revision = store ? store->revision() : 0;
  OutlineText& cached = mOutlineText;
  if (!cached.read || cached.store != store || cached.revision != revision) {
    const char* antialiasing = peekPreference("AllViews", "Text Antialiasing");
    cached = {store, revision, true, !antialiasing || std::strcmp(antialiasing, "YES") == 0};
  }
  return cached.outline;
}

bool AM_ViewMan::redrawAll() {
  if (!mRoot) return false;
  const AM_Rect all = mRoot->bounds();
  return drawDirty(&all);
}

// --- the layout pass ---------------------------------------------------------------------------

namespace {

// The clients of every view manager of the process, in the order added. Editors of several
// instances may live on different threads of a host: the lists are changed under the lock, and a
// pass calls its clients outside it.
struct LayoutClients {
  std::mutex mutex;
  std::map<const AM_ViewMan*, std::vector<AM_LayoutClient*>> lists;
};

LayoutClients& layoutClients() {
  static LayoutClients clients;
  return clients;
}

bool isLayoutClient(const AM_ViewMan* viewMan, AM_LayoutClient* client) {
  LayoutClients& all = layoutClients();
  std::lock_guard<std::mutex> guard(all.mutex);
  const auto list = all.lists.find(viewMan);
  return list != all.lists.end() &&
         std::find(list->second.begin(), list->second.end(), client) != list->second.end();
}

}  // namespace

void AM_LayoutPass::addClient(const AM_ViewMan* viewMan, AM_LayoutClient* client) {
  if (!viewMan || !client) return;
  LayoutClients& all = layoutClients();
  std::lock_guard<std::mutex> guard(all.mutex);
  std::vector<AM_LayoutClient*>& list = all.lists[viewMan];
  if (std::find(list.begin(), list.end(), client) == list.end()) list.push_back(client);
}

void AM_LayoutPass::removeClient(const AM_ViewMan* viewMan, AM_LayoutClient* client) {
  LayoutClients& all = layoutClients();
  std::lock_guard<std::mutex> guard(all.mutex);
  const auto list = all.lists.find(viewMan);
  if (list == all.lists.end()) return;
  std::erase(list->second, client);
  if (list->second.empty()) all.lists.erase(list);
}

void AM_LayoutPass::forget(const AM_ViewMan* viewMan) {
  LayoutClients& all = layoutClients();
  std::lock_guard<std::mutex> guard(all.mutex);
  all.lists.erase(viewMan);
}

void AM_LayoutPass::run(const AM_ViewMan* viewMan) {
  // The copy keeps its room from pass to pass (every timer step runs one, and allocates nothing
  // at rest); a pass started from inside a client's layout makes its own.
  static thread_local std::vector<AM_LayoutClient*> kept;
  static thread_local bool running = false;
  std::vector<AM_LayoutClient*> own;
  std::vector<AM_LayoutClient*>& clients = running ? own : kept;
  struct Running {
    bool& flag;
    bool outer;
    ~Running() {
      if (outer) flag = false;
    }
  } guardRunning{running, !running};
  running = true;
  clients.clear();
  {
    LayoutClients& all = layoutClients();
    std::lock_guard<std::mutex> guard(all.mutex);
    if (const auto list = all.lists.find(viewMan); list != all.lists.end())
      clients.assign(list->second.begin(), list->second.end());
  }
  // A client may remove clients (its own controls come and go): one that left is skipped.
  for (AM_LayoutClient* client : clients)
    if (isLayoutClient(viewMan, client)) client->onLayout();
}

// --- overlays ---------------------------------------------------------------------------------

void AM_ViewMan::setOverlay(AM_ViewControl* control, bool on, std::int32_t argument) {
  mDrawing.setOverlay(control, on, argument);
}

bool AM_ViewMan::removeOverlay(AM_ViewControl* control) { return mDrawing.removeOverlay(control); }

std::int32_t AM_ViewMan::getOverlayIndex(const AM_ViewControl* control) const {
  return mDrawing.overlayIndex(control);
}

std::int32_t AM_ViewMan::overlayCount() const { return mDrawing.overlayCount(); }

AM_ViewControl* AM_ViewMan::overlayAt(std::int32_t index) const {
  return mDrawing.overlayAt(index);
}

void AM_ViewMan::setOverlaysSuspended(bool suspended) {
  if (mDrawing.suspendOverlays(suspended)) redrawAll();
}

bool AM_ViewMan::overlaysCoverRect(const AM_Rect& rect) { return mDrawing.overlaysCoverRect(rect); }

// --- scale, gamma, pages and value info -------------------------------------------------------

void AM_ViewMan::setScale(float scale) {
  if (!(scale > 0.0f) || !std::isfinite(scale)) return;
  mScale = scale;
  mInverseScale = 1.0f / scale;
  const AM_Rect root = mRoot ? mRoot->bounds() : AM_Rect{};
  const float width = std::floor(scale * root.width), height = std::floor(scale * root.height);
  if (AM_Context* context = getDrawContext()) context->setScale(scale, width, height);
  if (mViewInterface) mViewInterface->resizeEditor(width, height);
  send(0, AM_ViewMessage::kBoundsChanged, 0, nullptr);
  redrawAll();
}

void AM_ViewMan::reapplyScale() {
  const AM_Rect root = mRoot ? mRoot->bounds() : AM_Rect{};
  const float width = std::floor(mScale * root.width), height = std::floor(mScale * root.height);
  const AM_Context* context = getDrawContext();
  if (!context || context->getScale() != mScale || float(context->width()) != width ||
      float(context->height()) != height)
    return setScale(mScale);
  if (mViewInterface) mViewInterface->resizeEditor(width, height);
}

bool AM_ViewMan::fitsWorkArea(float scale) const {
  AM_Rect area{};
  if (!getWorkArea(area)) return true;
  const AM_Rect root = mRoot ? mRoot->bounds() : AM_Rect{};
  // Whole pixels as the menus write them: a size equal to the area fits.
  return std::floor(root.width * scale) <= area.width &&
         std::floor(root.height * scale) <= area.height;
}

void AM_ViewMan::setGraphicsGamma(std::int32_t index) {
  if (index < 0 || index >= AM_ViewDrawPass::kGammaCount) {
    AM_STD::debugPrintf("inGamma %d", index);
    index = AM_ViewDrawPass::kNeutralGamma;
  }
  const char* name = AM_ViewDrawPass::gammaName(index);
  const char* stored = getPreference("AllViews", "Graphics Gamma", 0);
  if (stored && std::strcmp(stored, name) == 0) {
    AM_STD::debugPrintf("inGamma == graphicsGamma - %d", index);
    mDrawing.setGamma(index);
    return;
  }
  setPreference("AllViews", "Graphics Gamma", name, 0, 1, true);
  mDrawing.setGamma(index);
  AM_STD::debugPrintf("graphics Gamma %s", name);
  if (AM_Graphic* graphics = getGraphics()) {
    AM_STD::debugPrintf("RELOAD INITIATED");
    graphics->reload(true);
  }
}

std::int32_t AM_ViewMan::getGraphicsGamma() const {
  const char* text = const_cast<AM_ViewMan*>(this)->peekPreference("AllViews", "Graphics Gamma");
  if (!text) {
    AM_STD::debugPrintf("ALERT! int\tAM_ViewMan::getGraphicsGamma() value undefined");
    return AM_ViewDrawPass::kNeutralGamma;
  }
  if (const std::optional<std::int32_t> index = AM_ViewDrawPass::gammaIndexOf(text)) return *index;
  AM_STD::debugPrintf("ALERT! int\tAM_ViewMan::getGraphicsGamma() undefined value");
  return AM_ViewDrawPass::kNeutralGamma;
}

void AM_ViewMan::cacheGraphicsGamma() {
  if (const std::optional<std::int32_t> index =
          AM_ViewDrawPass::gammaIndexOf(peekPreference("AllViews", "Graphics Gamma")))
    mDrawing.setGamma(*index);
}

void AM_ViewMan::announceName(const char* name) {
  if (!name || !mRoot) return;
  if (std::strncmp(name, mAnnouncedName, sizeof mAnnouncedName - 1) != 0 && mAnnouncedName[0]) {
    char previous[sizeof mAnnouncedName];
    std::memcpy(previous, mAnnouncedName, sizeof previous);
    mRoot->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPageSelection, 0, previous);
  }
  AM_STD::copyTextToField(mAnnouncedName, sizeof mAnnouncedName, name);
  char current[sizeof mAnnouncedName];
  std::memcpy(current, mAnnouncedName, sizeof current);
  mRoot->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPageSelection, 1, current);
}

void AM_ViewMan::setStateRecordFlag(std::int32_t n, std::uint8_t flag) {
  AM_InfoRecord& record = infoRecord(n);
  record.flag = flag;
  if (n >= 0 && n < AM_IGraphicsRegistry::kInfoRecords) ++mStatePosts[n];
  // The head of the chain hears of it (and passes it along the chain when it wants to).
  if (AM_ViewControl* head = stateListeners())
    head->receive(this, AM_ViewMessage::kStateRecordChanged, n, &record);
}
