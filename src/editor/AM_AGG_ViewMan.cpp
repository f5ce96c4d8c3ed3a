#include "AM_AGG_ViewMan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_AGG_Graphic.h"
#include "AM_AGG_TextForm.h"
#include "AM_Clipboard.h"
#include "AM_DebugLog.h"
#include "AM_DragDrop.h"
#include "AM_EditorMenu.h"
#include "AM_Modifiers.h"
#include "AM_MultiFrameGraphic.h"
#include "AM_PopupWindow.h"
#include "AM_RootView.h"
#include "AM_ViewPresetList.h"
#include "AM_View_Interface.h"
#include "AM_WindowsWindow.h"

// The state of one image-folder walk (each scan has its own, so two editors never share it).
struct ImageScan {
  bool loadPngs = true;
  std::int32_t folderIndex = 0;
  AM_MultiFrameGraphic* frames = nullptr;
};

// An open pop-up menu: the drawing and answers of the menu in a popup window of the editor's.
// The popup's events only mark the session done; the view manager ends it from its timer step,
// outside the popup's event dispatch.
class AM_AGG_ViewMan::MenuSession final : public AM_PopupListener {
 public:
  // In a popup window of the editor window's, or offscreen without one.
  MenuSession(AM_WindowsWindow* window, std::vector<AM_ViewMenuItem> items, std::uint32_t modifiers,
              float scale, std::int32_t initialItem)
      : menu(std::move(items), modifiers, scale, initialItem) {
    if (window)
      surface = std::make_unique<AM_PopupWindow>(*window, *this);
    else
      surface = std::make_unique<AM_OffscreenPopup>();
  }

  // At the point, kept inside the work area (each level of the menu again, as its size changes);
  // offscreen, the editor's picture of that size stands for the screen where the menu needs one.
  bool open(std::int32_t screenX, std::int32_t screenY, const AM_WorkArea& screen,
            std::int32_t pictureWidth = 0, std::int32_t pictureHeight = 0) {
    x = screenX;
    y = screenY;
    area = screen;
    picture[0] = pictureWidth;
    picture[1] = pictureHeight;
    return show();
  }
  void popupPointer(Pointer kind, std::int32_t px, std::int32_t py, std::int32_t button,
                    std::int32_t) override {
    // The wheel (buttons 4 and 5) scrolls a tall level; its releases choose nothing.
    if (button == 4 || button == 5) {
      if (kind == Pointer::Press) handle(menu.wheel(button == 4 ? -1.0f : 1.0f));
      return;
    }
    handle(menu.pointer(kind, float(px), float(py)));
  }
  void popupKey(std::int32_t code, std::uint32_t, std::int32_t) override { handle(menu.key(code)); }
  void popupDismissed() override { done = true; }

  AM_EditorMenu menu;
  std::unique_ptr<AM_PopupSurface> surface;
  bool done = false;

 private:
  bool show() {
    AM_AGG_Context measure(1, 1);
    menu.layout(measure);
    std::int32_t left = x, top = y;
    menu.place(x, y, area.valid ? area : menu.pictureArea(picture[0], picture[1]), left, top);
    const auto width = std::int32_t(menu.width()), height = std::int32_t(menu.height());
    if (!surface->open(left, top, width, height)) return false;
    redraw();
    return true;
  }
  void redraw() {
    menu.draw(surface->context());
    surface->present();
  }
  void handle(AM_EditorMenu::Result result) {
    switch (result) {
      case AM_EditorMenu::Result::Redraw:
        redraw();
        break;
      case AM_EditorMenu::Result::Resized:
        if (!show()) done = true;
        break;
      case AM_EditorMenu::Result::Chosen:
        surface->close();
        done = true;
        break;
      default:
        break;
    }
  }
  std::int32_t x = 0, y = 0;
  AM_WorkArea area;
  std::int32_t picture[2] = {0, 0};
};

AM_AGG_ViewMan::AM_AGG_ViewMan(AM_View_Interface* viewInterface, AM_XWindowId hostWindow)
    : AM_ViewMan(viewInterface, nullptr),
      mWindowContext(std::make_unique<AM_AGG_Context>()),
      mHostWindow(hostWindow) {}

AM_AGG_ViewMan::~AM_AGG_ViewMan() {
  AM_STD::debugPrintf("AM_AGG_ViewMan::~AM_AGG_ViewMan()");
  mMenuSession.reset();
  // The forms are overlays of the editor: they go before its tree and their owners.
  if (mTextForm) removeOverlay(mTextForm.get());
  if (mSaveForm) removeOverlay(mSaveForm.get());
  mTextForm.reset();
  mSaveForm.reset();
  mModalObject.reset();
  stopImageLoaderThread();
  // The tree draws into the window context while it goes: take it down while the context lives.
  beforeDelete();
  mWindowContext->setWindow(nullptr);
}

void AM_AGG_ViewMan::attachWindow(AM_WindowsWindow* window) {
  // A pop-up lives in its window: it goes with it, choosing nothing.
  if (mMenuSession && window != mWindow) {
    mMenuSession.reset();
    if (isMenuOpen()) closeMenu(0);
  }
  mWindow = window;
  mWindowContext->setWindow(window);
  // The start-up's fit left nothing to draw: the first step draws everything, exposed or not.
  if (window) invalidateRect(nullptr);
}

AM_Context* AM_AGG_ViewMan::getDrawContext() { return mWindowContext.get(); }

AM_Context* AM_AGG_ViewMan::createOffscreenContext(std::int32_t width, std::int32_t height) {
  return new AM_AGG_Context(std::max(width, 0), std::max(height, 0));
}

AM_AGG_Graphic* AM_AGG_ViewMan::createPngGraphic(const std::filesystem::path& path,
                                                 const char* fileName, std::int32_t themeId) {
  return new AM_AGG_Graphic(this, path, fileName, themeId);
}

void AM_AGG_ViewMan::initialize(AM_Rect& editorRect) {
  AM_ViewMan::initialize(editorRect);
  mEditorBounds = editorRect;
  applyBounds();
}

void AM_AGG_ViewMan::applyBounds() {
  mWindowContext->setBounds(mEditorBounds);
  if (const std::optional<std::filesystem::path> fonts = getPath(kPathFonts))
    AM_AGG_Context::setFontsFolder(fonts->string());
}

void AM_AGG_ViewMan::setMouseOrigin(float x, float y) {
  AM_ViewMan::setMouseOrigin(x, y);
  mOriginX = x;
  mOriginY = y;
}

AM_Point AM_AGG_ViewMan::toGuiUnits(const AM_Point& point) const {
  float x = point.x - mOriginX, y = point.y - mOriginY;
  if (getScale() != 1.0f) {
    x *= getInverseScale();
    y *= getInverseScale();
  }
  return {std::round(x), std::round(y)};
}

std::int64_t AM_AGG_ViewMan::now() const {
  if (mClock) return mClock();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool AM_AGG_ViewMan::handleMouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (formPress(point, modifiers)) return false;
  const std::int64_t t = now();
  if (mHasLastClick && point.x == mLastClick.x && point.y == mLastClick.y &&
      t - mLastClickTime <= kDoubleClickNanoseconds) {
    handleMouseDoubleClick(point, modifiers);
    return false;
  }
  mDragStart = toGuiUnits(point);
  mDragStartTime = t;
  mHasLastClick = true;
  mLastClick = point;
  mLastClickTime = t;
  return AM_ViewMan::handleMouseDown(point, modifiers);
}

bool AM_AGG_ViewMan::dragThresholdPassed(const AM_Point& from, const AM_Point& to) const {
  return now() - mDragStartTime >= kDragOutNanoseconds && AM_ViewMan::dragThresholdPassed(from, to);
}

bool AM_AGG_ViewMan::startDragOut(AM_Clipboard::Initiator& initiator) {
  if (!mDragOutStarter) {
    AM_STD::debugPrintf("drag out of the editor: no drag source side");
    return false;
  }
  mDraggedOut = mDragOutStarter(initiator);
  return mDraggedOut;
}

bool AM_AGG_ViewMan::mouseDragOrDragOut(const AM_Point& point) {
  mDraggedOut = false;
  AM_ViewMan::handleMouseDrag(point, getLastModifiers());
  return mDraggedOut;
}

void AM_AGG_ViewMan::handleMouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (formDrag(point)) return;
  AM_ViewMan::handleMouseDrag(point, modifiers);
}

void AM_AGG_ViewMan::handleMouseUp(const AM_Point& point, std::uint32_t modifiers) {
  if (formRelease(point)) return;
  AM_ViewMan::handleMouseUp(point, modifiers);
  resetDragSession();
}

void AM_AGG_ViewMan::endPointerGestures() {
  mFormPointer = false;
  AM_ViewMan::endPointerGestures();
  resetDragSession();
}

void AM_AGG_ViewMan::beginDragSession(AM_Clipboard::Initiator* source) {
  beginDrag(source, mDragStart);
}

void AM_AGG_ViewMan::resetDragSession() {
  cancelDrag();
  mDropEffect = 0;
}

void AM_AGG_ViewMan::onTimer() {
  if (mInsideTimer) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(mInsideTimer);
  if (mRedrawCountdown != 0) {
    // The whole editor again a while after each exposure: what a compositor or the host drew
    // over it in between is gone.
    if (mRedrawCountdown-- == 2) redrawAll();
  }
  if (mMenuSession && mMenuSession->done) finishMenu();
  // The control that asked for text left the editor: its input ends unseen.
  if (mTextForm && mTextFormOwner && textEntryOwner() != mTextFormOwner) abortTextInput(false);
  AM_ViewMan::onTimer();
}

std::int32_t AM_AGG_ViewMan::selectDropEffect(std::int32_t supported, std::int32_t dataEffects,
                                              std::int32_t preference) {
  mDropEffect = AM_DragDrop::pickDropEffect(supported & dataEffects, preference == kSecondaryFlag);
  return mDropEffect;
}

void AM_AGG_ViewMan::scanImageFolders(const std::filesystem::path& folder, std::int32_t themeId) {
  std::filesystem::path root = folder;
  if (root.empty()) {
    const std::optional<std::filesystem::path> images = getPath(kPathImages);
    if (!images) return;
    root = *images;
  }
  ImageScan scan;
  scanFolder(root, 1, themeId, scan);
}

void AM_AGG_ViewMan::scanFolder(const std::filesystem::path& folder, std::int32_t depth,
                                std::int32_t themeId, ImageScan& scan) {
  // Deeper than any image folder is laid out: a link loop or a hostile tree stops here.
  if (depth > 16) return;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return;
  // Sorted, so the graphics list the same on every file system.
  std::vector<std::filesystem::directory_entry> entries;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  const std::string pluginName = getProcessDescription().productName;
  for (const std::filesystem::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= 2) continue;
    std::error_code kindError;
    if (entry.is_directory(kindError)) {
      scan.loadPngs = true;
      const std::int32_t savedIndex = scan.folderIndex;
      // A folder inside "Animations" must not end its frames: the PNGs sorted after it are
      // frames all the same.
      AM_MultiFrameGraphic* const savedFrames = scan.frames;
      if (depth == 2 && (name == "Animations" || name == "Stickers")) {
        auto* frames = new AM_MultiFrameGraphic(this, themeId);
        addGraphic(frames);
        frames->setName(name.c_str());
        frames->setPathIndex(getPathNameIndex(name.c_str()));
        scan.frames = frames;
      } else {
        scan.frames = nullptr;
        if (depth == 2 && name != pluginName) scan.loadPngs = false;
        scan.folderIndex = getPathNameIndex(name.c_str());
      }
      scanFolder(entry.path(), depth + 1, themeId, scan);
      scan.loadPngs = true;
      scan.folderIndex = savedIndex;
      if (depth == 3) scan.frames = savedFrames;
      continue;
    }
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".png") != 0 || !scan.loadPngs)
      continue;
    AM_AGG_Graphic* graphic = createPngGraphic(entry.path(), name.c_str(), themeId);
    graphic->setPathIndex(scan.folderIndex);
    if (depth == 3 && scan.frames) {
      scan.frames->add(graphic);
    } else {
      addGraphic(graphic);
      scan.frames = nullptr;
    }
  }
}

bool AM_AGG_ViewMan::showMenu() {
  if (!isMenuOpen()) return false;
  if (mMenuSession) {
    // One pop-up at a time: the open one ends without a choice first.
    mMenuSession.reset();
  }
  std::vector<AM_ViewMenuItem> items;
  for (std::int32_t i = 0; i <= menuItemCount(); ++i)
    if (const AM_ViewMenuItem* item = menuItem(i)) items.push_back(*item);
  // At the pointer on the screen; without a window offscreen at the last press (window pixels).
  AM_PointerState pointer;
  if (mWindow) {
    pointer = mWindow->queryPointer();
  } else if (mOffscreenPopups) {
    pointer.valid = true;
    pointer.screenX = std::int32_t(std::lround(mLastClick.x));
    pointer.screenY = std::int32_t(std::lround(mLastClick.y));
  }
  if (!pointer.valid) {
    AM_STD::debugPrintf("showMenu: no editor window for the pop-up");
    return closeMenu(0);
  }
  // The alternatives the held modifier picks; the size of the editor's interface scale.
  auto session = std::make_unique<MenuSession>(mWindow, std::move(items),
                                               std::uint32_t(getAsyncModifierFlags()), getScale(),
                                               menuInitialItem());
  const AM_WorkArea screen = mWindow ? mWindow->getWorkArea() : AM_WorkArea{};
  const AM_Context* picture = mWindow ? nullptr : mWindowContext.get();
  if (!session->open(pointer.screenX, pointer.screenY, screen, picture ? picture->width() : 0,
                     picture ? picture->height() : 0)) {
    AM_STD::debugPrintf("showMenu: the pop-up could not open");
    return closeMenu(0);
  }
  mMenuSession = std::move(session);
  return false;
}

const AM_EditorMenu* AM_AGG_ViewMan::openMenu() const {
  return mMenuSession && !mMenuSession->done ? &mMenuSession->menu : nullptr;
}

AM_OffscreenPopup* AM_AGG_ViewMan::offscreenPopup() const {
  if (!mMenuSession || mMenuSession->done || !mMenuSession->surface->isOpen()) return nullptr;
  return dynamic_cast<AM_OffscreenPopup*>(mMenuSession->surface.get());
}

void AM_AGG_ViewMan::menuPointer(AM_PopupListener::Pointer kind, std::int32_t x, std::int32_t y) {
  if (!mMenuSession || mMenuSession->done) return;
  const AM_EditorMenu& menu = mMenuSession->menu;
  const bool outside = x < 0 || y < 0 || float(x) >= menu.width() || float(y) >= menu.height();
  if (kind == AM_PopupListener::Pointer::Press && outside) {
    mMenuSession->surface->close();
    mMenuSession->popupDismissed();
  } else {
    mMenuSession->popupPointer(kind, x, y, 1, 0);
  }
  // Outside any popup's event dispatch: the owner gets the choice now.
  if (mMenuSession->done) finishMenu();
}

void AM_AGG_ViewMan::menuWheel(float notches) {
  if (!mMenuSession || mMenuSession->done) return;
  if (mMenuSession->menu.wheel(notches) == AM_EditorMenu::Result::Redraw) {
    mMenuSession->menu.draw(mMenuSession->surface->context());
    mMenuSession->surface->present();
  }
}

void AM_AGG_ViewMan::menuKey(std::int32_t code) {
  if (!mMenuSession || mMenuSession->done) return;
  if (code == 27) {
    mMenuSession->surface->close();
    mMenuSession->popupDismissed();
  } else {
    mMenuSession->popupKey(code, 0, 0);
  }
  if (mMenuSession->done) finishMenu();
}

void AM_AGG_ViewMan::finishMenu() {
  const std::int32_t chosen = mMenuSession->menu.chosen();
  mMenuSession.reset();
  if (isMenuOpen()) closeMenu(chosen);
}

void AM_AGG_ViewMan::showPresetName() {
  AM_View_Interface* viewInterface = getViewInterface();
  const AM_ViewPresetList* list =
      viewInterface ? viewInterface->findPresetList("Presets") : nullptr;
  std::string name = list ? list->currentPresetName() : std::string();
  if (name.empty()) name = "...";
  if (AM_ViewControl* head = stateListeners())
    head->receive(this, kMessagePresetName, 0, name.data());
}

std::int32_t AM_AGG_ViewMan::getAsyncModifierFlags() const {
  if (!mWindow) return 0;
  const AM_PointerState pointer = mWindow->queryPointer();
  return pointer.valid ? pointer.flags : 0;
}

bool AM_AGG_ViewMan::copyToClipboard(const char* text) {
  return mWindow && text && mWindow->copyTextToClipboard(text);
}

bool AM_AGG_ViewMan::pasteFromClipboard(std::string& out) {
  out = mWindow ? mWindow->pasteTextFromClipboard() : std::string();
  return !out.empty();
}

bool AM_AGG_ViewMan::copyFilesToClipboard(const std::vector<std::filesystem::path>& paths) {
  return mWindow && mWindow->copyFilesToClipboard(paths);
}

std::vector<std::filesystem::path> AM_AGG_ViewMan::pasteFilesFromClipboard() {
  return mWindow ? mWindow->pasteFilesFromClipboard() : std::vector<std::filesystem::path>();
}

bool AM_AGG_ViewMan::getWorkArea(AM_Rect& area) const {
  if (!mWindow) return false;
  const AM_WorkArea work = mWindow->getWorkArea();
  if (!work.valid) return false;
  area = AM_Rect{float(work.x), float(work.y), float(work.width), float(work.height)};
  return true;
}

// --- the window's events -------------------------------------------------------------------

bool AM_AGG_ViewMan::editorMouseDown(float x, float y, std::int32_t flags) {
  return handleMouseDown(AM_Point{x, y}, std::uint32_t(flags));
}

bool AM_AGG_ViewMan::editorMouseDrag(float x, float y) {
  if (formDrag(AM_Point{x, y})) return false;
  return mouseDragOrDragOut(AM_Point{x, y});
}

void AM_AGG_ViewMan::editorMouseMove(float x, float y) { handleMouseMove(AM_Point{x, y}, 0); }

void AM_AGG_ViewMan::editorMouseUp(float x, float y) { handleMouseUp(AM_Point{x, y}); }

void AM_AGG_ViewMan::editorMouseWheel(float x, float y, std::int32_t flags, float delta) {
  handleScrollWheel(AM_Point{x, y}, delta, std::uint32_t(flags));
}

bool AM_AGG_ViewMan::editorKeyEvent(std::int32_t code, std::int32_t modifiers) {
  if (activeForm()) {
    // A host that hands over key codes only (no window of ours): the input's keys from them.
    static constexpr struct {
      std::int32_t code;
      std::uint32_t keysym;
    } kKeys[] = {{8, AM_AGG_TextField::kKeyBackSpace}, {9, AM_AGG_TextField::kKeyTab},
                 {13, AM_AGG_TextField::kKeyReturn},   {27, AM_AGG_TextField::kKeyEscape},
                 {28, AM_AGG_TextField::kKeyLeft},     {29, AM_AGG_TextField::kKeyRight},
                 {30, AM_AGG_TextField::kKeyUp},       {31, AM_AGG_TextField::kKeyDown},
                 {127, AM_AGG_TextField::kKeyDelete}};
    for (const auto& k : kKeys)
      if (k.code == code) return editorTextKey(k.keysym, "", modifiers);
    // Letters come as their capitals' codes; Shift says which was typed.
    const bool lower = code >= 'A' && code <= 'Z' && !modifierHeld(modifiers, AM_Modifier::kShift);
    const char typed[2] = {char(lower ? code + 32 : code), 0};
    return editorTextKey(std::uint32_t(code), code >= 32 && code < 127 ? typed : "", modifiers);
  }
  return handleKeyEvent(code, std::uint32_t(modifiers));
}

void AM_AGG_ViewMan::editorFocusIn() {
  AM_View_Interface* viewInterface = getViewInterface();
  if (AM_ViewPresetList* list = viewInterface ? viewInterface->findPresetList("Presets") : nullptr)
    list->pollDatabaseChanges();
}

AM_Rect AM_AGG_ViewMan::editorRootBounds() {
  const AM_RootView* root = getRootView();
  if (!root) return mEditorBounds;
  const AM_Rect* bounds = root->getBounds();
  const float scale = getScale();
  return AM_Rect{bounds->x * scale + mOriginX, bounds->y * scale + mOriginY, bounds->width * scale,
                 bounds->height * scale};
}

void AM_AGG_ViewMan::editorPaint(const AM_Rect& rect) {
  // Before the first whole drawing the pixels are cleared (black) or not even bound to the window:
  // presenting them would show nothing, or black, until some later change.
  if (mCompleteSinceClear != mWindowContext->clearCount() && redrawAll()) return;
  mWindowContext->presentRect(rect, true);
}

bool AM_AGG_ViewMan::redrawAll() {
  const std::uint64_t clears = mWindowContext->clearCount();
  if (!AM_ViewMan::redrawAll()) return false;
  // A drawing that cleared the pixels meanwhile (a resize from inside it) drew them partly.
  if (mWindowContext->clearCount() == clears) mCompleteSinceClear = clears;
  return true;
}
