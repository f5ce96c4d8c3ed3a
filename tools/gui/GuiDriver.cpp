/*
 * Runs the editor without a desktop: run sets it up, loads an optional setup, runs the script line
 * by line and writes the final picture and tree. A script line is split into words, looked up in a
 * static command table and passed to a handler, which acts on one of two kinds of view manager.
 * Parameter changes, dialogs and opened addresses go to mTrace, while menu choices and the
 * clipboard pass through the GuiAnswers the view manager refers to. setUp must succeed before any
 * command runs, and the destructor removes the view manager before the interface and the interface
 * before the parameter source.
 */
#include "GuiDriver.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_AGG_ViewMan.h"
#include "AM_ArchiveReceiver.h"
#include "AM_BrowserControls.h"
#include "AM_DebugLog.h"
#include "AM_DragDrop.h"
#include "AM_EditorControlTypes.h"
#include "AM_EditorMenu.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_LibraryPaths.h"
#include "AM_MemoryContext.h"
#include "AM_OffscreenViewMan.h"
#include "AM_PatchingControls.h"
#include "AM_PreferenceDefaults.h"
#include "AM_PreferencesView.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetManager.h"
#include "AM_RootView.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_ViewOpener.h"
#include "AM_ViewPresetList.h"
#include "AM_ViewTreeDump.h"
#include "AM_View_InfoDisplay.h"
#include "AM_View_Interface.h"
#include "AM_View_Pane.h"
#include "AM_View_WireIn.h"
#include "AM_WindowSurface.h"
#include "GuiDialogs.h"
#include "GuiFavourites.h"
#include "GuiFolderCommands.h"
#include "GuiFolderDrop.h"
#include "GuiImageCommand.h"
#include "GuiParameterSource.h"
#include "GuiPopupMenu.h"
#include "GuiPresetEdits.h"
#include "GuiPresetList.h"
#include "GuiPresetStep.h"
#include "GuiRender.h"
#include "GuiSelectorCommands.h"
#include "GuiTrace.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "PngWriter.h"
#include "ProductMenu.h"
#include "SetupLine.h"

namespace fs = std::filesystem;

// What the script answers both view managers with: the menus' choices and the clipboard.
struct GuiAnswers {
  // Choices given before their menu opens, first in, first out. Each menu that opens takes one off
  // the front, so a leftover answers a later menu.
  std::deque<std::string> menuAnswers;
  // Set by pick when a choice fits no item. runScriptCommand reads and clears it after the
  // command; until then GuiAggViewMan::pick keeps returning false.
  std::string menuError;
  std::string clipboard;
};

// The menu model's items as the log lists them ("menu N PATH"); their paths by item index.
std::vector<std::string> listMenuItems(AM_ViewMan& viewMan) {
  const std::int32_t count = viewMan.menuItemCount();
  // Items are numbered from 1, so the vector has one slot more and slot 0 stays empty.
  std::vector<std::string> paths(std::size_t(count) + 1);
  std::map<std::int32_t, std::int32_t> headers;  // submenu number -> item index
  for (std::int32_t i = 1; i <= count; ++i) {
    const AM_ViewMenuItem* item = viewMan.menuItem(i);
    const auto parent = headers.find(item->submenu());
    // A header must come before the items of its submenu for the path to be built: after a header
    // "A" that stands for submenu 5, an item "B" in submenu 5 becomes "A/B". An item whose header
    // has not been met yet gets its bare text.
    const std::string prefix = item->submenu() != 0 && parent != headers.end()
                                   ? paths[std::size_t(parent->second)] + "/"
                                   : "";
    paths[std::size_t(i)] = prefix + item->text;
    if (item->isSubMenu()) headers[item->value] = i;
    AM_STD::debugPrintf("menu %d %s%s%s%s", i, paths[std::size_t(i)].c_str(),
                        item->isSubMenu() ? " >" : "",
                        (item->flags & AM_ViewMenuItem::kChecked) ? " [x]" : "",
                        (item->flags & AM_ViewMenuItem::kDisabled) ? " (disabled)" : "");
  }
  return paths;
}

// The open menu's initial row in the log ("menu initial N PATH"), when it has one.
void logInitialItem(const AM_EditorMenu& menu, const std::vector<std::string>& paths) {
  const std::int32_t row = menu.initialRow();
  if (row < 0) return;
  const std::int32_t item = menu.rows()[std::size_t(row)].item;
  AM_STD::debugPrintf("menu initial %d %s", item,
                      std::size_t(item) < paths.size() ? paths[std::size_t(item)].c_str() : "");
}

// "#N", an item path "A/B/C", or a unique prefix of an item's text (an exact text wins); only
// items that can be chosen (no headers, separators or disabled items). 0 when none or several.
std::int32_t resolveMenuChoice(AM_ViewMan& viewMan, const std::string& choice,
                               const std::vector<std::string>& paths) {
  // The filter applies to every form of choice: a disabled item cannot be reached by its number
  // either, and a header with a similar text does not make a prefix ambiguous.
  auto choosable = [&viewMan](std::int32_t i) {
    const AM_ViewMenuItem* item = viewMan.menuItem(i);
    return item && !item->isSubMenu() && !item->isSeparator() &&
           !(item->flags & AM_ViewMenuItem::kDisabled);
  };
  const std::int32_t count = viewMan.menuItemCount();
  if (choice.size() > 1 && choice[0] == '#') {
    char* end = nullptr;
    // "#12" picks item 12. Trailing characters ("#12x"), an index outside 1 to count and an item
    // that cannot be chosen all give 0. A lone "#" is too short for this branch and is matched as
    // text.
    const long index = std::strtol(choice.c_str() + 1, &end, 10);
    return *end == 0 && index >= 1 && index <= count && choosable(std::int32_t(index))
               ? std::int32_t(index)
               : 0;
  }
  // With "Saw" and "Sawtooth" on offer, "Saw" picks the first as the one exact match, although it
  // also begins the other; "Sa" begins both and gives 0. Two items with the same exact text give 0
  // too, without falling back to prefixes.
  std::int32_t exact = 0, exactCount = 0, prefix = 0, prefixCount = 0;
  for (std::int32_t i = 1; i <= count; ++i) {
    if (!choosable(i)) continue;
    // A choice with a slash is compared with full paths, any other with the item's own text. A
    // text that occurs in two submenus therefore needs its path to be unique.
    const std::string& text =
        choice.find('/') != std::string::npos ? paths[std::size_t(i)] : viewMan.menuItem(i)->text;
    if (text == choice) {
      exact = i;
      ++exactCount;
    } else if (text.compare(0, choice.size(), choice) == 0) {
      prefix = i;
      ++prefixCount;
    }
  }
  if (exactCount == 1) return exact;
  if (exactCount == 0 && prefixCount == 1) return prefix;
  return 0;
}

// What both view managers of the driver share: the clipboard in memory and a log line for each
// text entry shown ("text entry OWNER 'TEXT' LIMIT").
template <class Base>
class GuiAnswering : public Base {
 public:
  // Passes everything behind answers on to the base's constructor, so one template fits both view
  // managers although their arguments differ. answers is kept as a reference and has to outlive
  // the view manager.
  template <class... Arguments>
  explicit GuiAnswering(GuiAnswers& answers, Arguments&&... arguments)
      : Base(std::forward<Arguments>(arguments)...), answers(answers) {}
  bool beginTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength, void* userData,
                      bool multiLine) override {
    // When the base refuses the entry, neither the hook nor the log line follows. The hook runs
    // once the entry is open, before it is logged.
    if (!Base::beginTextInput(owner, buffer, maxLength, userData, multiLine)) return false;
    textEntryShown();
    AM_STD::debugPrintf("text entry %s '%s' %d", owner ? owner->getName() : "", buffer, maxLength);
    return true;
  }
  bool copyToClipboard(const char* text) override {
    answers.clipboard = text ? text : "";
    return true;
  }
  bool pasteFromClipboard(std::string& out) override {
    out = answers.clipboard;
    return true;
  }
  // The editor's own boxes show at the next timer step; the log says what they tell.
  void queueMessageBox(const std::string& title, const std::string& text) override {
    AM_STD::debugPrintf("message box %s: %s", title.c_str(), text.c_str());
    Base::queueMessageBox(title, text);
  }
  GuiAnswers& answers;

 protected:
  virtual void textEntryShown() {}
};

// The view manager of the driver: offscreen contexts of the chosen back end; the window (the
// screen context) takes the size of the editor at each scale; pop-up menus are answered from the
// script (menu CHOICE) and listed in the log.
class GuiViewMan final : public GuiAnswering<AM_OffscreenViewMan> {
 public:
  GuiViewMan(AM_View_Interface* viewInterface, AM_Context* screen, bool agg, GuiAnswers& answers)
      : GuiAnswering(answers, viewInterface, screen), mAgg(agg) {}
  ~GuiViewMan() override { mPopup.reset(); }
  // An answer given before the menu opened picks at once; without one the menu stays open as
  // the editor's pop-up, at the last press, until a press, a key or "menu" answers it.
  bool showMenu() override {
    // A pop-up left from an earlier menu is dropped first. Then the paths are taken down anew,
    // because pick and finish look item names up in mPaths and would otherwise use those of the
    // menu before.
    mPopup.reset();
    mPaths = listMenuItems(*this);
    if (answers.menuAnswers.empty()) {
      std::vector<AM_ViewMenuItem> items;
      for (std::int32_t i = 0; i <= menuItemCount(); ++i)
        if (const AM_ViewMenuItem* item = menuItem(i)) items.push_back(*item);
      // A one-pixel context of the same back end as the picture, passed for measuring only and
      // freed when this call returns.
      const std::unique_ptr<AM_Context> measure(createOffscreenContext(1, 1));
      const AM_Context* picture = getDrawContext();
      mPopup = std::make_unique<GuiPopupMenu>(
          std::move(items), mPressModifiers, getScale(), std::int32_t(std::lround(mPress.x)),
          std::int32_t(std::lround(mPress.y)), *measure, menuInitialItem(),
          picture ? picture->width() : 0, picture ? picture->height() : 0);
      logInitialItem(mPopup->menu(), mPaths);
      // No choice has been made yet: the menu stays open with its pop-up, and pick or follow
      // closes it later.
      return false;
    }
    const std::string choice = answers.menuAnswers.front();
    answers.menuAnswers.pop_front();
    return pick(choice);
  }
  // Answers the menu with a choice (an item path, a unique prefix, #N or none; one that names
  // no single item sets answers.menuError and chooses none); closeMenu's answer.
  bool pick(const std::string& choice) {
    // The pop-up goes first, also when the choice turns out wrong: a bad choice closes the menu
    // with item 0 and leaves its message in menuError.
    mPopup.reset();
    std::int32_t chosen = 0;
    if (choice != "none") {
      chosen = resolveMenuChoice(*this, choice, mPaths);
      if (chosen <= 0) {
        answers.menuError = "menu choice '" + choice + "' names no single item";
        chosen = 0;
      }
    }
    return finish(chosen);
  }
  // Where the last press was (window pixels) and its modifiers: an unanswered menu opens there,
  // showing the alternatives of the held modifiers.
  void notePress(const AM_Point& windowPoint, std::uint32_t modifiers) {
    mPress = windowPoint;
    mPressModifiers = modifiers;
  }
  bool hasPopup() const { return mPopup != nullptr; }
  // A pointer event or a key (window pixels) for the open menu; it closes with the choice, or
  // with none for a press outside it or Escape.
  void popupPointer(AM_PopupListener::Pointer kind, const AM_Point& at) {
    const std::unique_ptr<AM_Context> measure(createOffscreenContext(1, 1));
    follow(mPopup->pointer(kind, at.x, at.y, *measure));
  }
  void popupKey(std::int32_t code) {
    const std::unique_ptr<AM_Context> measure(createOffscreenContext(1, 1));
    follow(mPopup->key(code, *measure));
  }
  void popupWheel(float notches) { mPopup->wheel(notches); }
  // The open menu over the picture, drawn by the picture's back end.
  void drawPopupOver(AM_Context& picture) {
    if (mPopup)
      mPopup->drawOver(picture, std::unique_ptr<AM_Context>(createOffscreenContext(1, 1)));
  }
  // The window's edit field: shown over the owner, answered by text, enter and escape.
  void textEntryShown() override { setTextEntryOpen(); }
  // The "Save Preset" dialog as one edit field over the name ("save dialog LIST 'NAME' LIMIT"),
  // answered by text, enter and escape: a committed name that is not blank is saved through the
  // list, as the window's form saves it.
  bool openSavePresetDialog(const char* moduleName, const char* initialName,
                            std::int32_t maxNameLength) override {
    // An entry still open is cancelled before its state is replaced. If that entry is an earlier
    // save dialog, it ends without saving, and only then are mSaveModule and mSaveName
    // overwritten.
    if (textEntryState() != 0) abortTextInput(false);
    mSaveModule = moduleName && *moduleName ? moduleName : "Presets";
    // The size includes the terminator. With a limit of 32 at most 31 bytes of the name are
    // copied, and the zero fill ends the text. The clamp leaves room for at least one byte and
    // caps the buffer at 1024.
    mSaveName.assign(std::size_t(std::clamp(maxNameLength, 2, 1024)), '\0');
    const std::string start = initialName && *initialName ? initialName : "untitled";
    std::memcpy(mSaveName.data(), start.data(), AM_STD::utf8CutLength(start, mSaveName.size() - 1));
    AM_STD::debugPrintf("save dialog %s '%s' %d", mSaveModule.c_str(), mSaveName.data(),
                        maxNameLength);
    // The entry has no owner control; together with mSaveOpen that is how abortTextInput tells
    // this dialog from an ordinary edit field. The entry gets a pointer into mSaveName, so the
    // vector must not be resized while it is open.
    mSaveOpen =
        requestTextInput(nullptr, mSaveName.data(), std::int32_t(mSaveName.size()), nullptr);
    return mSaveOpen;
  }
  void abortTextInput(bool commit) override {
    // Worked out before the base call, because that call ends the entry the question is about.
    const bool saving = mSaveOpen && textEntryOwner() == nullptr;
    GuiAnswering::abortTextInput(commit);
    if (!saving) return;
    // Cleared first, so that every way out below leaves the dialog closed: cancelled, a blank
    // name, a missing list or a save.
    mSaveOpen = false;
    // The field holds bytes; a name is whole characters.
    const std::string_view typed(mSaveName.data());
    const std::string name(typed.substr(0, AM_STD::utf8CutLength(typed, typed.size())));
    if (!commit || name.find_first_not_of(' ') == std::string::npos) return;
    AM_View_Interface* viewInterface = getViewInterface();
    AM_ViewPresetList* list =
        viewInterface ? viewInterface->findPresetList(mSaveModule.c_str()) : nullptr;
    if (!list) {
      AM_STD::debugPrintf("Save Preset: no preset list %s", mSaveModule.c_str());
      return;
    }
    AM_STD::debugPrintf("save dialog %s saved '%s': %s", mSaveModule.c_str(), name.c_str(),
                        list->savePreset(name) ? "yes" : "no");
  }
  AM_Context* createOffscreenContext(std::int32_t width, std::int32_t height) override {
    if (!mAgg) return AM_OffscreenViewMan::createOffscreenContext(width, height);
    // The caller owns the returned context; the callers in this class wrap it in a unique_ptr.
    // Negative sizes become 0.
    return new AM_AGG_Context(width > 0 ? width : 0, height > 0 ? height : 0);
  }
  void beforeDelete() override {
    mPopup.reset();
    GuiAnswering::beforeDelete();
  }
  void setScale(float scale) override {
    // The screen is resized before the base applies the scale: an 800 by 600 root at 1.5 gets a
    // 1200 by 900 screen, with fractions cut off. A scale that is zero, negative or not finite
    // leaves the screen as it is but is still handed to the base.
    if (scale > 0.0f && std::isfinite(scale))
      if (AM_ViewControl* root = getRoot())
        if (AM_Context* screen = getDrawContext())
          screen->resize(std::int32_t(std::floor(scale * root->bounds().width)),
                         std::int32_t(std::floor(scale * root->bounds().height)));
    AM_OffscreenViewMan::setScale(scale);
  }

 private:
  void follow(GuiPopupMenu::Outcome outcome) {
    if (outcome == GuiPopupMenu::Outcome::Open) return;
    // The chosen item is read before the pop-up that holds it is destroyed. An end other than
    // Chosen counts as 0, no choice.
    const std::int32_t chosen = outcome == GuiPopupMenu::Outcome::Chosen ? mPopup->chosen() : 0;
    mPopup.reset();
    finish(chosen);
  }
  bool finish(std::int32_t chosen) {
    AM_STD::debugPrintf("menu chosen %d %s", chosen,
                        chosen ? mPaths[std::size_t(chosen)].c_str() : "none");
    // closeMenu is called only while the menu still counts as open; otherwise the result is false.
    return isMenuOpen() && closeMenu(chosen);
  }

  bool mAgg;
  std::vector<std::string> mPaths;
  std::unique_ptr<GuiPopupMenu> mPopup;
  // In window pixels, and (0, 0) until the first press, so a menu opened before any press is given
  // that point.
  AM_Point mPress{0.0f, 0.0f};
  std::uint32_t mPressModifiers = 0;
  bool mSaveOpen = false;
  std::string mSaveModule;
  std::vector<char> mSaveName;
};

// The editor's own view manager without a window (--viewman agg): it draws into its window
// context, which the picture reads; pop-up menus open offscreen at the last press and the script
// picks an item by clicking its row (a submenu's row first); text entries are the editor's edit
// fields, typed into as keys would.
class GuiAggViewMan final : public GuiAnswering<AM_AGG_ViewMan> {
 public:
  GuiAggViewMan(AM_View_Interface* viewInterface, GuiAnswers& answers)
      : GuiAnswering(answers, viewInterface, AM_XWindowId(0)) {
    // Has the base open its menus as offscreen pop-ups. writePng copies them into the picture, and
    // popupTakesPointer feeds them with events.
    setOffscreenPopups(true);
  }
  bool showMenu() override {
    mPaths = listMenuItems(*this);
    // The base opens the menu first, because pick clicks rows that exist only while it is open.
    // The base's result is returned even if a queued choice has closed the menu again by then.
    const bool result = AM_AGG_ViewMan::showMenu();
    if (const AM_EditorMenu* menu = openMenu()) logInitialItem(*menu, mPaths);
    // An answer given before the menu opened picks at once.
    if (openMenu() && !answers.menuAnswers.empty()) {
      const std::string choice = answers.menuAnswers.front();
      answers.menuAnswers.pop_front();
      pick(choice);
    }
    return result;
  }
  // Clicks the chosen item's row of the open menu (each level's row on the way first); "none"
  // presses outside. False with answers.menuError when the choice names no shown item.
  bool pick(const std::string& choice) {
    const AM_EditorMenu* menu = openMenu();
    if (!menu) return false;
    std::int32_t chosen = 0;
    if (choice != "none") {
      chosen = resolveMenuChoice(*this, choice, mPaths);
      if (chosen <= 0) {
        answers.menuError = "menu choice '" + choice + "' names no single item";
        chosen = 0;
      }
    }
    // The items from the top level down to the chosen one.
    std::vector<std::int32_t> chain;
    // Walks from the chosen item up to the top level and puts each header in front. If item 7 lies
    // in submenu 2 and item 3 is the top-level header with value 2, the chain is 3, 7. A choice of
    // 0 leaves the chain empty, and the click outside below closes the menu.
    for (std::int32_t i = chosen; i > 0;) {
      chain.insert(chain.begin(), i);
      const std::int32_t level = menuItem(i)->submenu();
      std::int32_t parent = 0;
      for (std::int32_t j = 1; level != 0 && j <= menuItemCount(); ++j)
        if (menuItem(j)->isSubMenu() && menuItem(j)->value == level) parent = j;
      i = parent;
    }
    if (chain.empty()) click(-1.0f, -1.0f);
    for (const std::int32_t item : chain) {
      // The menu is fetched again for each level, since the click on the header before may have
      // changed which rows are shown. An item without a row is an error, and the click outside
      // then closes the menu instead of leaving it half open.
      menu = openMenu();
      const AM_EditorMenu::Row* row = nullptr;
      if (menu)
        for (const AM_EditorMenu::Row& r : menu->rows())
          if (r.item == item) row = &r;
      if (!row) {
        answers.menuError = "menu item '" + mPaths[std::size_t(item)] + "' is not shown";
        click(-1.0f, -1.0f);
        break;
      }
      // A row of a scrolled level is wheeled into view first, as a person would.
      for (std::size_t n = 0; n < menu->rows().size() && row->y < menu->scroll(); ++n)
        menuWheel(-1.0f);
      // Wheels down until the row's lower edge fits into the view. The number of rows bounds the
      // count, so a menu that stops scrolling cannot keep the loop going.
      for (std::size_t n = 0;
           n < menu->rows().size() && row->y + row->height > menu->scroll() + menu->height(); ++n)
        menuWheel(1.0f);
      // Row positions count from the top of the whole list, so the scroll is taken off: a row at
      // 200 with height 20 and a scroll of 150 is clicked at 60.
      click(menu->width() / 2.0f, row->y - menu->scroll() + row->height / 2.0f);
    }
    AM_STD::debugPrintf("menu chosen %d %s", chosen,
                        chosen ? mPaths[std::size_t(chosen)].c_str() : "none");
    return answers.menuError.empty();
  }

 private:
  // A press and release in the popup's pixels (outside it: the menu closes with no choice).
  void click(float x, float y) {
    // floor rather than a plain cast, so that a coordinate just below 0 stays outside the popup
    // instead of becoming 0.
    const auto px = std::int32_t(std::floor(x)), py = std::int32_t(std::floor(y));
    menuPointer(AM_PopupListener::Pointer::Press, px, py);
    menuPointer(AM_PopupListener::Pointer::Release, px, py);
  }
  std::vector<std::string> mPaths;
};

// The format layer's part for the driver: copies of the source's tables, its values and setter,
// and the trace of what leaves the editor.
class GuiViewInterface final : public AM_View_Interface {
 public:
  // Neither object is owned; the driver keeps both and has to outlive this one. The source may be
  // null, and the methods that use it test for that; the trace is used without a test and must
  // exist.
  GuiViewInterface(GuiParameterSource* source, GuiTrace* trace) : mSource(source), mTrace(trace) {}
  AM_IParameterProvider* getAudioMan() override { return mSource; }
  void attachViewMan(AM_ViewMan* viewMan) override {
    // The interface's tables are filled from the source before the base attaches the view manager,
    // so that a lookup made during the attachment finds them. Without a source this step is left
    // out and the attachment goes ahead all the same.
    if (mSource) {
      copyModuleTable(*mSource);
      copyParameterTable(*mSource);
      buildAutomationMap();
      if (const ParameterInfo* selector = findWidestModulationSelector())
        createModulatorList(selector);
    }
    AM_View_Interface::attachViewMan(viewMan);
  }
  void* getParameterValuePointer(std::int32_t index) override {
    return mSource ? mSource->valuePointer(index) : nullptr;
  }
  // One path for every change a control makes: first the trace, then the engine's side, then the
  // base's handling. Tracing first puts the line ahead of whatever the change sets off in the
  // source or the editor.
  void view_setParameter(std::int32_t index, void* value) override {
    // An automatable parameter's value reaches a host as the formats report it: inside an edit.
    const ParameterInfo* record = getParameterInfo(index, false);
    // Chunks are traced outside an edit even when flagged automatable. An index without a record
    // and a null value also take the other branch, where traceValue writes nothing.
    if (record && value && (record->flags & k_automatable) &&
        valueKind(record->valueType) != k_chunk)
      notifyHostInEdit(index, [&] { traceValue(index, value); });
    else
      traceValue(index, value);
    if (mSource) mSource->setValueFrom(index, value);
    AM_View_Interface::view_setParameter(index, value);
  }
  void setParameterEditing(std::int32_t index, bool begin) override {
    mTrace->line(AM_STD::format("edit %s %d", begin ? "begin" : "end", index));
  }
  // The window size a new interface scale asks the host for.
  void resizeEditor(float width, float height) override {
    const std::string line = AM_STD::format("window %dx%d", int(width), int(height));
    mTrace->line(line);
    AM_STD::debugPrintf("%s", line.c_str());
  }
  float getParameterCurve(std::int32_t index) override {
    return mSource ? mSource->curve(index) : 0.5f;
  }
  const ProductMenu* findProductMenu(const char* menuKey, const char* product) override {
    return findModulationMenuEntry(menuKey ? menuKey : "", product ? product : "");
  }
  // The engine's state, which a saved preset holds.
  const char* engineStateText(std::int32_t& size) override {
    // Kept in a member because the caller gets a pointer into it; that pointer holds until the
    // next call. An empty state gives null and size 0.
    mStateText = mSource ? mSource->stateText() : std::string();
    size = std::int32_t(mStateText.size());
    return mStateText.empty() ? nullptr : mStateText.data();
  }
  // A state handed to the engine: its module and size in the trace, its text in the log; over
  // the engine the engine reads it, as the plug-ins' editors hand a loaded preset on.
  void setStateInfo(const void* data, std::int32_t size, const char* moduleName) override {
    const std::string module = moduleName ? moduleName : "";
    // Traced before the data is looked at, so a call with null or an empty size shows in the trace
    // too, although nothing reaches the engine.
    mTrace->line(AM_STD::format("setStateInfo %s %d", module.c_str(), size));
    if (!data || size <= 0) return;
    const auto* text = static_cast<const char*>(data);
    // The logged text ends at the first zero byte or at size, whichever comes first, while the
    // source below gets the full size.
    AM_STD::debugPrintf("setStateInfo %s: %s", module.c_str(),
                        std::string(text, strnlen(text, std::size_t(size))).c_str());
    if (mSource) mSource->loadState(text, size);
  }

 private:
  std::string mStateText;  // handed out by engineStateText last
  // Chooses the trace form by parameter, special cases before general ones: engine messages,
  // texts, the MIDI command block, other chunks by their size only, and last a single float. What
  // value points to depends on that choice, so a new chunk type must be caught before the last
  // branch, which reads a float.
  void traceValue(std::int32_t index, const void* value) {
    const ParameterInfo* record = getParameterInfo(index, false);
    if (!record || !value) return;
    const AM_ModuleDescription* module = getModuleInfo(record->moduleID);
    const std::string moduleName = module ? module->idText : "?";
    if (moduleName == "iCom" && std::strcmp(record->shortName, "iMSG") == 0) {
      // A message to the engine is traced as one.
      InterComMessage message;
      parseInterComMessage(static_cast<const char*>(value), message);
      std::string addressees;
      for (const std::string& addressee : message.addressees)
        addressees += (addressees.empty() ? "" : ",") + addressee;
      mTrace->line("intercom " + addressees + " " + message.subject + " " + message.body);
      return;
    }
    const std::string name = moduleName + ":" + record->shortName;
    if (record->valueType == k_chunkText) {
      // A text parameter (the preset's file and folders) is traced with its text.
      const std::int32_t size = truncToIntSafe(record->maxValue);
      // maxValue is the size of the text field in bytes. The text may fill it without a
      // terminator, hence strnlen with that limit.
      const auto* text = static_cast<const char*>(value);
      mTrace->line(AM_STD::format("view_setParameter %d %s \"%s\"", index, name.c_str(),
                                  std::string(text, ::strnlen(text, std::size_t(size))).c_str()));
    } else if (name == "PCore:MidiC" && truncToIntSafe(record->maxValue) >= 8) {
      // A MIDI-learn command is traced as its parameter and command.
      std::int32_t block[2] = {};
      // The test on maxValue makes sure the block has the 8 bytes copied here. memcpy also avoids
      // reading integers through a pointer that may not be aligned for them.
      std::memcpy(block, value, sizeof block);
      mTrace->line(
          AM_STD::format("view_setParameter %d %s %d %d", index, name.c_str(), block[0], block[1]));
    } else if (valueKind(record->valueType) == k_chunk)
      mTrace->line(AM_STD::format("view_setParameter %d %s %d", index, name.c_str(),
                                  truncToIntSafe(record->maxValue)));
    else
      mTrace->line(AM_STD::format("view_setParameter %d %s %s", index, name.c_str(),
                                  numberText(*static_cast<const float*>(value)).c_str()));
  }
  static std::int32_t truncToIntSafe(float value) {
    // Converting a float beyond the integer range is undefined, so negative values, NaN (which
    // fails the first comparison) and values from 2.1e9 up become 0.
    return value >= 0.0f && value < 2.1e9f ? std::int32_t(value) : 0;
  }

 public:
  // A value as the trace writes it: the shortest text that reads back ("3", "0.25").
  static std::string numberText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
  }

 private:
  GuiParameterSource* mSource;
  GuiTrace* mTrace;
};

// What the editor would open on the desktop (after the opener's own checks) goes to the trace
// instead: a headless run never starts a browser or file manager.
class GuiTracingOpener final : public AM_ViewOpener {
 public:
  explicit GuiTracingOpener(GuiTrace* trace) : mTrace(trace) {}

 protected:
  bool launchAddress(const std::string& address) override {
    // true tells the opener that the launch worked, so its caller goes on as it would on a
    // desktop. The folder and document versions do the same.
    mTrace->line("open address " + address);
    return true;
  }
  bool launchFolder(const std::filesystem::path& folder) override {
    mTrace->line("open folder " + folder.string());
    return true;
  }
  bool launchDocument(const std::filesystem::path& file) override {
    mTrace->line("open document " + file.string());
    return true;
  }

 private:
  GuiTrace* mTrace;
};

// Stands for the editor's window: keeps where the drawing pushed pixels ("pushed" reports it).
class GuiPushRecorder final : public AM_WindowSurface {
 public:
  void present(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, const AM_PixelRect&,
               const AM_PixelRect& destination) override {
    mRects.push_back(destination);
  }
  // "pushed COUNT PIXELS[ within X Y W H]" of the rectangles since the last call, forgotten.
  std::string takeReport() {
    // The pixel count is the sum of the areas in 64 bits, with overlaps counted each time, while
    // the box is the union. Two pushes of the same 10 by 10 area at the origin report "pushed 2
    // 200 within 0 0 10 10".
    std::int64_t pixels = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    for (std::size_t i = 0; i < mRects.size(); ++i) {
      const AM_PixelRect& r = mRects[i];
      pixels += std::int64_t(r.width) * r.height;
      // The first rectangle sets the box; a minimum taken with the initial zeros would tie it to
      // the origin.
      left = i ? std::min(left, r.x) : r.x;
      top = i ? std::min(top, r.y) : r.y;
      right = i ? std::max(right, r.x + r.width) : r.x + r.width;
      bottom = i ? std::max(bottom, r.y + r.height) : r.y + r.height;
    }
    std::string report = "pushed " + std::to_string(mRects.size()) + " " + std::to_string(pixels);
    if (!mRects.empty())
      report += " within " + std::to_string(left) + " " + std::to_string(top) + " " +
                std::to_string(right - left) + " " + std::to_string(bottom - top);
    mRects.clear();
    return report;
  }

 private:
  std::vector<AM_PixelRect> mRects;
};

std::string GuiDriver::takePushedReport() {
  return mPushed ? mPushed->takeReport() : std::string();
}

GuiDriver::GuiDriver(const GuiOptions& options)
    : mOptions(options), mAnswers(std::make_unique<GuiAnswers>()) {}

// A scan held by its progress watcher at the first value at or past `at` until released. The
// watcher keeps the state alive; once released it holds no scan again.
struct GuiScanHold {
  float at = 1.0f;
  std::mutex mutex;
  std::condition_variable changed;
  // Below 0 until a scan is held, afterwards the progress at which it stopped. It stays set after
  // the release, which is one of the reasons why watch does not hold twice.
  float heldAt = -1.0f;
  bool released = false;

  // Blocks its caller while the hold lasts, so it has to run on another thread than the one that
  // calls release. With at 0.5, the values 0.2 and 0.4 pass and 0.55 is held.
  void watch(float progress) {
    std::unique_lock lock(mutex);
    if (released || heldAt >= 0.0f || progress < at) return;
    heldAt = progress;
    changed.notify_all();
    // The wait gives the mutex up, so that release and the scanhold command can take it. The
    // predicate covers spurious wake-ups, and the one condition serves both directions: held and
    // released.
    changed.wait(lock, [this] { return released; });
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

GuiDriver::~GuiDriver() {
  // A held scan goes on before the editor and the library go.
  if (mScanHold) mScanHold->release();
  // The opener and the dialog provider are taken out of their global places before their objects
  // go, so that nothing is left pointing at them during the teardown below.
  if (mOpener) AM_ViewOpener::install(nullptr);
  if (mDialogs) AM_Platform::installDialogProvider(nullptr);
  if (mViewMan) mViewMan->beforeDelete();
  // The view manager was built on the interface, and the interface keeps a raw pointer to the
  // source, so they go in this order. beforeDelete runs while all three still exist.
  mViewMan.reset();
  mInterface.reset();
  mSource.reset();
  if (mPluginLocation) AM_Platform::installPluginLocation(nullptr);
}

namespace {

// The temporary data folder goes at exit, after the process-wide preset library that keeps its
// database open (a handler registered before the library was made runs after its destructor).
// A linked "Support" folder is removed as a link; what it points at stays.
std::string& temporaryRoot() {
  // Allocated and not freed, so that the exit handler still finds a valid string after static
  // objects have been destroyed.
  static std::string* root = new std::string;
  return *root;
}

void removeTemporaryRoot() {
  std::error_code ignored;
  // Empty means that this process made no temporary folder, as when the caller named a root of its
  // own; nothing is removed then. Errors are ignored, since at exit there is nobody left to tell.
  if (!temporaryRoot().empty()) fs::remove_all(temporaryRoot(), ignored);
}

// The list's current preset, shown and selected folders, then one line per folder: two blanks
// per level, the shown name, the tree path, "open" when expanded, the count ("*" until known)
// of a counted folder.
std::string dumpPresetListFolders(const ModulePresetList& list) {
  std::string out =
      "current \"" + list.currentPresetName() + "\" \"" + list.currentExtension() + "\"" +
      (list.currentPresetId() ? " id=" + std::to_string(*list.currentPresetId()) : std::string()) +
      "\n";
  out += "shown " + AM_Presets::narrowPath(list.currentFolderTreePath()) + "\n";
  out += "selected " + AM_Presets::narrowPath(list.selectedFolderPath()) + "\n";
  out += "library " + std::to_string(list.databaseState()) + "\n";
  PresetFolder* root = list.rootFolder();
  // Without a root folder the dump consists of the four head lines only, which is a valid result
  // and not an error.
  if (!root) return out;
  std::vector<PresetFolder*> folders;
  for (PresetFolder* folder = root; folder; folder = folder->nextInTree(true))
    folders.push_back(folder);
  for (PresetFolder* folder : folders) {
    out += std::string(std::size_t(folder->depth()) * 2, ' ') + folder->displayName() + "  " +
           AM_Presets::narrowPath(folder->treePath());
    if (folder->isExpanded()) out += "  open";
    if (const auto* counted = dynamic_cast<const PresetFolderWithCountInName*>(folder))
      out += "  count=" + (folder->countUnknown ? std::string("*")
                                                : std::to_string(counted->cachedPresetCount()));
    out += "\n";
  }
  return out;
}

}  // namespace

bool GuiDriver::linkDataFolderPart(const fs::path& dataFolder, const char* name,
                                   std::string& error) {
  // The product's own folders of --data are read where they are (a link, as a user keeps a
  // large library on another disk); everything the editor writes stays in the root.
  std::error_code failure;
  const fs::path source = fs::absolute(fs::path(mOptions.dataDir) / name, failure);
  // A data folder without this part is fine: nothing is linked and no error is set.
  if (failure || !fs::is_directory(source, failure)) return true;
  const fs::path link = dataFolder / name;
  // In a root that is used again, the link may point to the data folder of an earlier run, so it
  // is replaced. A real folder of that name is left alone; symlink_status looks at the entry
  // itself and not at what a link points to.
  if (fs::is_symlink(link, failure)) fs::remove(link, failure);
  if (fs::exists(fs::symlink_status(link, failure))) return true;  // the root's own folder
  fs::create_directory_symlink(source, link, failure);
  if (failure) {
    error = link.string() + ": " + failure.message();
    return false;
  }
  return true;
}

bool GuiDriver::setUpSupport(std::string& error) {
  if (!mOptions.rootDir.empty()) {
    // A folder the caller keeps: a later editor finds what an earlier one left (its preset
    // database above all), as on a user's machine.
    mTempRoot = mOptions.rootDir;
  } else {
    // mkdtemp replaces the X's in place and makes the folder, so pattern holds the real path
    // afterwards and has to be a writable array.
    char pattern[] = "/tmp/trommelux-gui-XXXXXX";
    if (!::mkdtemp(pattern)) {
      error = "no temporary folder for the editor's support folder";
      return false;
    }
    mTempRoot = pattern;
    // Only this branch records the folder for removal at exit; a root folder named by the caller
    // is kept.
    temporaryRoot() = pattern;
    std::atexit(removeTemporaryRoot);
  }
  const fs::path plugins = mTempRoot / "plugins";
  const fs::path dataFolder = plugins / "Trommelux.data";
  std::error_code failure;
  fs::create_directories(dataFolder / "Data", failure);
  if (!mOptions.supportDir.empty() && !failure) {
    const fs::path support = fs::absolute(mOptions.supportDir, failure);
    if (!failure) fs::create_directories(support, failure);
    // A link that is already there is kept: in a root used again, creating it a second time would
    // fail and stop the set-up.
    if (!failure && !fs::is_symlink(dataFolder / "Support"))
      fs::create_directory_symlink(support, dataFolder / "Support", failure);
  }
  // Makes a file at the path the plug-in location reports below, beside the data folder of the
  // same name.
  std::ofstream(plugins / "Trommelux.so") << "ELF";
  if (failure) {
    error = mOptions.supportDir + ": " + failure.message();
    return false;
  }
  if (!linkDataFolderPart(dataFolder, "Wavetables", error)) return false;
  // Nothing of the user's own folders (key store, Desktop log) is read or written.
  ::setenv("HOME", mTempRoot.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_DIRS");
  if (!mOptions.supportDir.empty()) {
    // The support folder is also the user's settings folder ($XDG_CONFIG_HOME/Trommelux), where
    // the editor keeps its preferences and the look made the default.
    const fs::path config = mTempRoot / "config";
    fs::create_directories(config, failure);
    if (!failure && !fs::is_symlink(config / "Trommelux"))
      fs::create_directory_symlink(fs::absolute(mOptions.supportDir), config / "Trommelux",
                                   failure);
    if (failure) {
      error = mOptions.supportDir + ": " + failure.message();
      return false;
    }
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  // The global place holds only a plain pointer, so the driver keeps the object as a member, and
  // the destructor uninstalls it as its last step.
  mPluginLocation = std::make_unique<AM_Platform::FakePluginLocation>(plugins / "Trommelux.so");
  AM_Platform::installPluginLocation(mPluginLocation.get());
  return true;
}

// Builds the parts in the order they need each other: the trace first, since dialogs, opener and
// interface write to it, then the global providers, the parameter source, the screen, the
// interface over the source and the view manager over the interface. A false return leaves a
// partly built driver; the destructor tests what exists before it calls it.
bool GuiDriver::setUp(std::string& error) {
  registerEditorControlTypes();
  registerBrowserControlTypes();
  registerPatchingControlTypes();
  mTrace = std::make_unique<GuiTrace>();
  if (!mOptions.traceFile.empty() && !mTrace->open(mOptions.traceFile)) {
    error = mOptions.traceFile + ": cannot be written";
    return false;
  }
  // No box of the editor waits on the desktop: the script answers them.
  mDialogs = std::make_unique<GuiDialogs>(mTrace.get());
  AM_Platform::installDialogProvider(mDialogs.get());
  if (!mOptions.dataDir.empty() && !setUpSupport(error)) return false;
  // With a data folder the editor gets the product's preset lists on the real library.
  if (mOptions.dataDir.empty())
    GuiPresetList::install(mTrace.get());
  else if (auto* manager = dynamic_cast<AM_PresetManagerImpl*>(&AM_PresetManager::instance()))
    ModulePresetList::install(*manager);
  // ... and takes sound sets dropped on it or picked with "Install Soundset...".
  if (!mOptions.dataDir.empty()) registerArchiveReceiver();
  mOpener = std::make_unique<GuiTracingOpener>(mTrace.get());
  AM_ViewOpener::install(mOpener.get());
  // A parameter file wins over the engine when both are given. With neither, mSource stays null,
  // and commands such as "render" and "midi" fail with a message.
  if (!mOptions.paramsFile.empty()) {
    mSource = GuiParamsFile::read(mOptions.paramsFile, error);
    if (!mSource) return false;
  } else if (mOptions.engine) {
    const auto start = std::chrono::steady_clock::now();
    mSource = std::make_unique<GuiEngineSource>();
    mEngineMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  if (mOptions.agg) {
    auto screen = std::make_unique<AM_AGG_Context>();
    screen->resize(mOptions.width, mOptions.height);
    mScreen = std::move(screen);
  } else {
    mScreen = std::make_unique<AM_MemoryContext>(mOptions.width, mOptions.height);
  }
  mInterface = std::make_unique<GuiViewInterface>(mSource.get(), mTrace.get());
  if (mOptions.aggViewMan) {
    auto viewMan = std::make_unique<GuiAggViewMan>(mInterface.get(), *mAnswers);
    // A second, typed pointer to the object mViewMan owns. Where mAggViewMan is null, later code
    // takes it as given that mViewMan is a GuiViewMan and casts without a check.
    mAggViewMan = viewMan.get();
    mAggViewMan->windowContext().setBounds(
        AM_Rect{0.0f, 0.0f, float(mOptions.width), float(mOptions.height)});
    // Pictures are read from mScreenContext: the view manager's own window context in this mode,
    // mScreen in the other.
    mScreenContext = &mAggViewMan->windowContext();
    mViewMan = std::move(viewMan);
  } else {
    mScreenContext = mScreen.get();
    mViewMan =
        std::make_unique<GuiViewMan>(mInterface.get(), mScreen.get(), mOptions.agg, *mAnswers);
  }
  if (auto* agg = dynamic_cast<AM_AGG_Context*>(mScreenContext)) {
    // Only an AGG context is given a window to push to. For a memory context mPushed stays null,
    // and the "pushed" command fails.
    mPushed = std::make_unique<GuiPushRecorder>();
    agg->setWindow(mPushed.get());
  }
  ProcessDescription description;
  if (mSource) {
    description = mSource->processDescription();
  } else {
    std::strcpy(description.displayName, "Trommelux");
    std::strcpy(description.componentName, "Trommelux");
    std::strcpy(description.productName, "Trommelux");
  }
  mViewMan->setProcessDescription(description);
  if (mOptions.design) {
    // The design byte of the process description: setups load editable, the editor ends in edit
    // mode.
    mViewMan->setDesignEnabled(true);
    mViewMan->setDesignOptionA(true);
  }
  if (mOptions.dataDir.empty()) {
    // Without a data folder initialize is not called. The vocabulary and an edit root of the
    // window's size are made here instead, so that a later load finds a root.
    mViewMan->registerVocabulary();
    AM_View_Pane* editRoot = mViewMan->createEditRoot(
        AM_Rect{0.0f, 0.0f, float(mOptions.width), float(mOptions.height)});
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    // The "Presets" list as initialize makes it (without a Scripts folder it starts no library).
    if (mInterface->findParameter("PCore", "GFile"))
      mInterface->createPresetList("Presets", "main", AM_ViewPresetList::kKindMain, 0);
    return true;
  }
  // The editor as a host opens it.
  const fs::path data = mOptions.dataDir;
  // The paths are set before initialize, which opens the editor with them. The AGG fonts folder is
  // set apart because it belongs to the context class and not to this view manager.
  mViewMan->setPath(AM_ViewMan::kPathScripts, data / "Scripts");
  mViewMan->setPath(AM_ViewMan::kPathImages, data / "Images");
  mViewMan->setPath(AM_ViewMan::kPathFonts, data / "Fonts");
  AM_AGG_Context::setFontsFolder((data / "Fonts").string());
  AM_Rect editor{0.0f, 0.0f, float(mOptions.width), float(mOptions.height)};
  mViewMan->initialize(editor);
  // Uses the rectangle as it stands after initialize, cut to whole pixels; an editor of 900.5 by
  // 600 gets a screen of 900 by 600.
  sizeScreen(std::int32_t(std::floor(editor.width)), std::int32_t(std::floor(editor.height)));
  return true;
}

void GuiDriver::attachPreferenceValues(const std::vector<std::string>& args) {
  AM_PreferencesView* store = mViewMan->getPreferencesView();
  // args holds the arguments of the "pref" line: section, key, value, then the names. The
  // preference has to be set before this call, since without a record nothing is attached.
  PreferenceRecord* record =
      store ? store->getSetupPreferences(args[0].c_str(), args[1].c_str(), 0) : nullptr;
  if (!record) return;
  if (args.size() > 3) {
    // The names the script gives, 31 characters each at most.
    std::vector<char> names((args.size() - 3) * 32, 0);
    // Each name gets a slot of 32 bytes, one after the other: args[5], the third name, starts at
    // (5 - 3) * 32 = 64. The buffer starts out zeroed, so short names are padded.
    for (std::size_t i = 3; i < args.size(); ++i)
      AM_STD::copyTextToField(names.data() + (i - 3) * 32, 32, args[i].c_str());
    record->attachValueNames(names.data(), std::int32_t(args.size() - 3));
    return;
  }
  // A preference of the product keeps the names the editor offers for it.
  for (const PreferenceDefault& d : preferenceDefaults())
    if (args[0] == d.section && args[1] == d.key && d.valueNames && d.valueCount > 0) {
      record->attachValueNames(d.valueNames[0].text, d.valueCount);
      return;
    }
}

void GuiDriver::sizeScreen(std::int32_t width, std::int32_t height) {
  // A size below one pixel is ignored, and the screen keeps the one it has.
  if (width < 1 || height < 1) return;
  mScreenContext->resize(width, height);
  // The new picture is drawn whole.
  mViewMan->invalidateRect(nullptr);
}

bool GuiDriver::load(const fs::path& file, const char* parentName, std::string& error) {
  std::ifstream probe(file, std::ios::binary);
  // Opening a directory as a stream can succeed on Linux, so that case is asked for separately.
  if (!probe || fs::is_directory(file)) {
    error = file.string() + ": cannot be read";
    return false;
  }
  mViewMan->loadSetup(file, mOptions.design ? 1 : 0, parentName);
  // As after the editor's own loading: the whole tree shown by its layers; editable in design
  // mode only.
  if (AM_ViewControl* root = mViewMan->getRoot()) {
    root->setVisible(true, AM_ViewControl::kAllLayers, false);
    if (mOptions.design)
      mViewMan->setEditMode(true);
    else
      root->setEditable(false);
  }
  return true;
}

bool GuiDriver::writePng(const fs::path& file, std::string& error) {
  if (mClosed) {
    error = "png: the editor is closed";
    return false;
  }
  // The picture of the window: what the drawing pass drew, the waiting regions drawn first.
  mViewMan->drawDirty(nullptr);
  std::string reason;
  // The open pop-up at its place over the editor's picture, which is drawn again afterwards.
  bool popupShown = false;
  if (mAggViewMan) {
    if (AM_OffscreenPopup* popup = mAggViewMan->offscreenPopup()) {
      // The pop-up draws into a context of its own; its pixels are copied to its place in the
      // window picture.
      GuiPopupMenu::copyOver(*mScreenContext, popup->context(), popup->x(), popup->y());
      popupShown = true;
    }
  } else if (auto* viewMan = static_cast<GuiViewMan*>(mViewMan.get()); viewMan->hasPopup()) {
    viewMan->drawPopupOver(*mScreenContext);
    popupShown = true;
  }
  // The leading :: picks the free function; the plain name would find this member.
  const bool written = ::writePng(*mScreenContext, file, reason);
  // The pop-up now sits in the editor's own picture, so all of it is marked to be drawn again.
  // This comes before the result is tested, so that a failed write does not leave the pop-up
  // behind.
  if (popupShown) mViewMan->invalidateRect(nullptr);
  if (!written) {
    error = file.string() + ": " + reason;
    return false;
  }
  return true;
}

void GuiDriver::drawFrame(bool whole) {
  // With whole, everything is marked first; the waiting regions are drawn in either case, so
  // without it only what changed is drawn.
  if (whole) mViewMan->redrawAll();
  mViewMan->drawDirty(nullptr);
}

bool GuiDriver::writeTree(const fs::path& file, std::string& error) {
  if (mClosed) {
    error = "tree: the editor is closed";
    return false;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << dumpControlTree(mViewMan->getRoot());
  // Closed before the test, so that an error in writing out the buffer is seen too.
  out.close();
  if (!out) {
    error = file.string() + ": cannot be written";
    return false;
  }
  return true;
}

bool GuiDriver::writeText(const fs::path& file, const std::string& text, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = file.string() + ": cannot be written";
    return false;
  }
  return true;
}

// Null unless the "Presets" list is the product's: without a data folder setUp installs
// GuiPresetList, which this cast does not accept. The library commands turn that null into the
// message that they need --data.
ModulePresetList* GuiDriver::libraryList() const {
  return mInterface ? dynamic_cast<ModulePresetList*>(mInterface->findPresetList("Presets"))
                    : nullptr;
}

AM_ViewControl* GuiDriver::findControl(const char* name, std::string& error) {
  AM_ViewControl* control = AM_ViewControl::findControlByName(mViewMan->getRoot(), name);
  if (!control) error = std::string("no control named ") + name;
  return control;
}

namespace {

// The whole text must be a finite number; "1.5x", "nan" and an empty text fail. out is written
// only on success, so a caller can keep a default in it.
bool parseNumber(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (*end != 0 || !std::isfinite(value)) return false;
  out = value;
  return true;
}

// The modifier word from names joined by "+" (shift, context, ctrl, alt) or from a number.
bool parseModifiers(const std::string& text, std::uint32_t& out) {
  float number = 0.0f;
  if (parseNumber(text, number)) {
    // 15 is the sum of the four bits 1, 2, 4 and 8 used below; fractions are refused.
    if (number < 0.0f || number > 15.0f || number != std::floor(number)) return false;
    out = std::uint32_t(number);
    return true;
  }
  // "shift+ctrl" gives 1 | 4 = 5. An empty name is refused, so an empty text and "shift+" both
  // fail; "0" is the way to write no modifiers.
  out = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t plus = text.find('+', start);
    const std::string name =
        text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (name == "shift")
      out |= 1;
    else if (name == "context")
      out |= 2;
    else if (name == "ctrl")
      out |= 4;
    else if (name == "alt")
      out |= 8;
    else
      return false;
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return true;
}

// A key: one character as its code, or the code as a number (28-31 the arrows, 13 Enter ...).
bool parseKey(const std::string& text, std::int32_t& out) {
  // A single character is always taken as itself, digits included: "a" is 97 and "5" is 53. Longer
  // texts must be whole numbers from 0 to 255, so "27" is the code 27.
  if (text.size() == 1) {
    out = static_cast<unsigned char>(text[0]);
    return true;
  }
  float number = 0.0f;
  if (!parseNumber(text, number) || number < 0.0f || number > 255.0f ||
      number != std::floor(number))
    return false;
  out = std::int32_t(number);
  return true;
}

// Pairs of hexadecimal digits into bytes; false for an odd count or another character.
bool parseHexBytes(const std::string& text, std::vector<char>& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    // "7F" gives 7 * 16 + 15 = 127. Bytes read before a bad pair stay in out although the result
    // is false, so callers must not use it then.
    out.push_back(char(high * 16 + low));
  }
  return true;
}

// Every information line of the tree below root (without recursion).
void forEachInfoDisplay(AM_ViewControl* root, const std::function<void(AM_View_InfoDisplay*)>& fn) {
  // pending holds the first control of each sibling list still to visit. The inner loop runs along
  // the siblings and puts their first children aside. A null root visits nothing, and siblings
  // that follow root are visited as well. fn must not remove controls, as the walk goes on from
  // the one it was given.
  std::vector<AM_ViewControl*> pending{root};
  while (!pending.empty()) {
    AM_ViewControl* node = pending.back();
    pending.pop_back();
    for (; node; node = node->nextControl()) {
      if (auto* info = dynamic_cast<AM_View_InfoDisplay*>(node)) fn(info);
      if (AM_ViewControl* child = node->firstChildControl()) pending.push_back(child);
    }
  }
}

}  // namespace

// One script line being run: its command and arguments, the script's folder, where an error
// goes, and the command's usage (what a wrong call is told).
struct GuiDriver::Call {
  // These are references into the caller's data: a Call is valid only while runCommand is running
  // and must not be kept by anything that runs later.
  const std::string& command;
  const std::vector<std::string>& args;
  const fs::path& folder;
  std::string& error;
  std::string usage;
  std::size_t n() const { return args.size(); }
  // Relative names are taken from the script's folder and not from the working directory, so a
  // script works wherever it is started from.
  fs::path resolve(const std::string& name) const {
    const fs::path path(name);
    return path.is_absolute() ? path : folder / path;
  }
  // Returns false so that a handler can end with "return c.fail(...)". It can be const and still
  // set the message, because error is a reference.
  bool fail(const std::string& what) const {
    error = what;
    return false;
  }
  bool wrong() const { return fail(usage); }
  // X Y at `at` in window coordinates; MODS at `at` as parseModifiers reads them (none: 0).
  bool point(std::size_t at, AM_Point& out) const {
    // Both coordinates must be there, so point(0, ...) needs at least two arguments. The count is
    // tested first, which keeps the indexing in range.
    return n() > at + 1 && parseNumber(args[at], out.x) && parseNumber(args[at + 1], out.y);
  }
  bool modifiersAt(std::size_t at, std::uint32_t& out) const {
    out = 0;
    // A missing argument is allowed and means no modifiers; one that is there but cannot be read
    // gives false.
    return n() <= at || parseModifiers(args[at], out);
  }
};

namespace {

// The largest std::size_t, so as maxArgs it sets no upper limit.
constexpr std::size_t kAnyCount = std::size_t(-1);

}  // namespace

// The script's commands. A call with a count of arguments outside [minArgs, maxArgs] is told the
// usage; the handlers check the values and tell the same usage. The drag commands check their
// counts themselves (kAnyCount), after the state they need.
struct GuiDriver::Command {
  const char* name;
  const char* usage;  // behind the name: the arguments, and the values they may take
  const char* help;   // what it does, for --help
  std::size_t minArgs, maxArgs;
  // false stops the script and needs a message in call.error. An outcome that is only worth
  // reporting, such as a preset that did not load, goes to the trace and returns true.
  bool (*handler)(GuiDriver& driver, const Call& call);
};

bool GuiDriver::loadPreset(GuiDriver& driver, const Call& call) {
  AM_ViewPresetList* list =
      driver.mInterface ? driver.mInterface->findPresetList("Presets") : nullptr;
  if (!list) return call.fail("loadpreset needs the \"Presets\" list (a \"PCore\" \"GFile\")");
  const std::string path = call.resolve(call.args[0]).string();
  const bool loaded = list->loadPresetFromPath(path);
  const std::string line = (loaded ? "preset loaded " : "preset not loaded ") + path;
  driver.mTrace->line(line);
  AM_STD::debugPrintf("%s", line.c_str());
  return true;
}

const std::vector<GuiDriver::Command>& GuiDriver::commands() {
  using D = GuiDriver;
  using C = const Call&;
  // Built once, on the first call. The lambdas capture nothing and so convert to the plain
  // function pointer in Command; what they need comes in through d and c. Handlers that serve
  // several names, such as showOrHide, pressEvent and endText, look at c.command to tell them
  // apart.
  static const std::vector<Command> table = {
      {"load", "FILE [PARENT]", "loadSetup of the file, every \"*placeholder*\" replaced by PARENT",
       1, 2,
       [](D& d, C c) {
         return d.load(c.resolve(c.args[0]), c.n() == 2 ? c.args[1].c_str() : nullptr, c.error);
       }},
      {"layer", "NAME INDEX", "the control's selectLayer", 2, 2,
       [](D& d, C c) {
         char* end = nullptr;
         const long index = std::strtol(c.args[1].c_str(), &end, 10);
         // The end pointer catches "3x". The empty test is needed on its own, because for an empty
         // text strtol also stops at the terminating zero.
         if (c.args[1].empty() || *end) return c.wrong();
         AM_ViewControl* control = d.findControl(c.args[0].c_str(), c.error);
         if (!control) return false;
         control->selectLayer(std::int32_t(index));
         return true;
       }},
      {"show", "NAME", "the control shown on all layers", 1, 1, &D::showOrHide},
      {"hide", "NAME", "the control hidden on all layers", 1, 1, &D::showOrHide},
      {"png", "FILE", "the picture of the window (the waiting regions drawn first)", 1, 1,
       [](D& d, C c) { return d.writePng(c.resolve(c.args[0]), c.error); }},
      {"image", "FILE",
       "a PNG picture added to the editor's graphics, named as the image "
       "folders name theirs (the file name without \".png\")",
       1, 1, [](D& d, C c) { return addPngGraphic(*d.mViewMan, c.resolve(c.args[0]), c.error); }},
      {"tree", "FILE", "the tree dump", 1, 1,
       [](D& d, C c) { return d.writeTree(c.resolve(c.args[0]), c.error); }},
      {"tick", "[N], N from 0 to 1000000", "N timer steps of 25 ms (1 without N)", 0, 1,
       [](D& d, C c) {
         float count = 1.0f;
         if (c.n() == 1 && (!parseNumber(c.args[0], count) || count < 0.0f || count > 1e6f))
           return c.wrong();
         for (std::int32_t i = 0; i < std::int32_t(count); ++i) d.mViewMan->onTimer();
         return true;
       }},
      {"pushed", "",
       "what the drawing pushed to the window since the start or the last "
       "\"pushed\" (AGG context only): \"pushed COUNT PIXELS\", with \" within X Y W H\" "
       "(the box round the rectangles, window pixels) when COUNT is not 0",
       0, 0,
       [](D& d, C c) {
         if (!d.mPushed) return c.fail("pushed needs the AGG context");
         d.mTrace->line(d.takePushedReport());
         return true;
       }},
      {"waitjobs", "",
       "timer steps, 25 ms apart, until no sound-set job runs and the library is "
       "ready (at most 60 s): \"jobs done\" or \"jobs still running\"",
       0, 0,
       [](D& d, C) {
         // steady_clock, so that a change of the system time neither stretches nor cuts the limit.
         const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         const auto busy = [&d] {
           // Three kinds of work count: an archive operation of this view manager, a job
           // AM_ArchiveReceiver still reports and, only with the product's list, a busy preset
           // database.
           return d.mViewMan->isArchiveOperationRunning() ||
                  AM_ArchiveReceiver::isLeftJobRunning() ||
                  (d.libraryList() && d.mViewMan->isPresetDatabaseBusy());
         };
         while (busy() && std::chrono::steady_clock::now() < deadline) {
           // Each round gives the editor one timer step and then real time to the workers.
           d.mViewMan->onTimer();
           std::this_thread::sleep_for(std::chrono::milliseconds(25));
         }
         // Asked again instead of looking at the clock, so work that ended right at the deadline
         // still counts as done. Running out of time is reported in the trace and does not stop
         // the script.
         d.mTrace->line(busy() ? "jobs still running" : "jobs done");
         return true;
       }},
      {"message", "N, N from 0 to 100000",
       "view message N to every control of the editor (74: "
       "the setup is loaded, as the editor's start-up sends it; 101: the cable preferences "
       "changed, as the cable menus send it)",
       1, 1,
       [](D& d, C c) {
         float code = 0.0f;
         if (!parseNumber(c.args[0], code) || code < 0.0f || code > 100000.0f) return c.wrong();
         // The start-up hands its open count along; receivers may read it.
         std::int32_t openCount = 1;
         if (AM_ViewControl* root = d.mViewMan->getRoot())
           root->send(0, std::int32_t(code), 0, &openCount);
         return true;
       }},
      {"waitcables", "",
       "timer steps, 25 ms apart, until no patch cable waits for its lit "
       "picture (at most 10 s): \"cables done\" or \"cables still waiting\"",
       0, 0,
       [](D& d, C) {
         const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         const auto waiting = [&d] {
           std::vector<AM_ViewControl*> jacks;
           if (AM_ViewControl* root = d.mViewMan->getRoot())
             root->collectByTypeName(jacks, "Wire In");
           // The jacks are collected anew on every call, so no pointer is kept across a timer step
           // that might change the tree. One busy jack is enough to go on waiting.
           for (AM_ViewControl* jack : jacks)
             if (auto* in = dynamic_cast<AM_View_WireIn*>(jack); in && in->isPaintBusy())
               return true;
           return false;
         };
         while (waiting() && std::chrono::steady_clock::now() < deadline) {
           d.mViewMan->onTimer();
           std::this_thread::sleep_for(std::chrono::milliseconds(25));
         }
         // One step more after the last jack has finished or the time has run out; the state is
         // then asked again for the trace line.
         d.mViewMan->onTimer();
         d.mTrace->line(waiting() ? "cables still waiting" : "cables done");
         return true;
       }},
      {"set", "MODULE:PARAM VALUE",
       "a change on the engine's side, handed to the editor as a format layer does", 2, 2,
       [](D& d, C c) {
         const std::size_t colon = c.args[0].find(':');
         float value = 0.0f;
         if (colon == std::string::npos || !parseNumber(c.args[1], value)) return c.wrong();
         const std::string module = c.args[0].substr(0, colon);
         const std::string parameter = c.args[0].substr(colon + 1);
         const ParameterInfo* record =
             d.mInterface->findParameter(module.c_str(), parameter.c_str());
         if (!record || !d.mSource) return c.fail("no parameter " + c.args[0]);
         if (valueKind(record->valueType) == k_chunk) return c.fail(c.args[0] + " is a chunk");
         // The engine's change, then what the format layer hands the editor.
         d.mSource->setValueFrom(record->ParamID, &value);
         d.mInterface->extern_setParameter(
             record->ParamID, d.mInterface->getParameterValuePointer(record->ParamID), false);
         return true;
       }},
      {"chunk", "MODULE:PARAM HEXBYTES|@FILE",
       "a chunk's bytes set on the engine's side (hexadecimal pairs or a file's bytes, "
       "zero-filled to its size)",
       2, 2, &D::setChunk},
      {"dump", "MODULE:PARAM FILE",
       "a chunk's current bytes (its whole size, as the engine holds them) written to the file", 2,
       2, &D::dumpChunk},
      {"play", "NOTES SECONDS [FILE], SECONDS from 0 to 600",
       "the engine renders the note list (\"start:key:velocity:length,...\") and SECONDS after "
       "it, a timer step after every 25 ms of audio; FILE gets the left output (raw 32-bit "
       "floats); the trace says \"played FRAMES\"",
       2, 3, &D::playNotes},
      {"state", "FILE", "the engine's whole state text (as a preset saves it) written to the file",
       1, 1,
       [](D& d, C c) {
         if (!d.mInterface) return c.fail("state needs an engine");
         std::ofstream out(c.resolve(c.args[0]), std::ios::binary | std::ios::trunc);
         out << d.mInterface->getStateInfo("Presets");
         if (!out) return c.fail(c.args[0] + ": cannot be written");
         return true;
       }},
      {"render", "FILE SECONDS [NOTES], SECONDS 0.01-60, NOTES start:key:velocity:length,...",
       "what the engine plays (held notes, the editor's changes, the list's notes) into a "
       "stereo float WAV file",
       2, 3,
       [](D& d, C c) {
         if (!d.mSource) return c.fail("render needs --engine");
         return renderToWav(*d.mSource, c.resolve(c.args[0]), c.args[1], c.n() > 2 ? c.args[2] : "",
                            c.error);
       }},
      {"midi", "HEXBYTES, a status byte 80-EF and up to two data bytes",
       "one MIDI message to the engine, taken in one rendered block (a tick shows its effect)", 1,
       1,
       [](D& d, C c) {
         if (!d.mSource) return c.fail("midi needs --engine");
         if (!sendMidiToEngine(*d.mSource, c.args[0], c.error)) return false;
         // What the engine changed on its own reaches the controls as a format layer hands it.
         d.mSource->takeEngineChanges([&d](std::int32_t index) {
           // A changed parameter without a value pointer is passed over, as there is nothing to
           // hand to the editor.
           if (void* value = d.mInterface->getParameterValuePointer(index))
             d.mInterface->extern_setParameter(index, value, false);
         });
         return true;
       }},
      {"control", "NAME [PORT] VALUE", "a user's change: the control's setValue (PORT 0 without)",
       2, 3, &D::setControl},
      {"down", "X Y [MODS], MODS: shift, context, ctrl, alt joined by + or 0-15",
       "a mouse-down at window coordinates", 2, 3, &D::pressEvent},
      {"click", "X Y [MODS], MODS: shift, context, ctrl, alt joined by + or 0-15",
       "down and up at one point (a timer step follows)", 2, 3, &D::pressEvent},
      {"dblclick", "X Y [MODS], MODS: shift, context, ctrl, alt joined by + or 0-15",
       "a double click", 2, 3, &D::pressEvent},
      {"drag", "X Y", "a drag of the held button", 2, 2, &D::pointerEvent},
      {"up", "X Y", "the button's release (a timer step follows)", 2, 2, &D::pointerEvent},
      {"move", "X Y", "a mouse move without a button", 2, 2, &D::pointerEvent},
      {"wheel", "X Y DELTA [MODS]",
       "a wheel event, DELTA -1 or +1 per notch; over an open pop-up menu it scrolls the menu", 3,
       4,
       [](D& d, C c) {
         AM_Point at{0.0f, 0.0f};
         float delta = 0.0f;
         std::uint32_t modifiers = 0;
         if (!c.point(0, at) || !parseNumber(c.args[2], delta) || !c.modifiersAt(3, modifiers))
           return c.wrong();
         // An open pop-up holds the pointer: the wheel scrolls it (a notch up is +1).
         if (!d.popupTakesWheel(-delta)) d.mViewMan->handleScrollWheel(at, delta, modifiers);
         return true;
       }},
      {"lost", "",
       "the window loses the pointer (its grab broke, it was hidden): the press and the wheel "
       "gesture end without a release",
       0, 0,
       [](D& d, C) {
         d.mViewMan->endPointerGestures();
         return true;
       }},
      {"close", "",
       "the editor closes as a host closes it, in the middle of whatever runs; no command may "
       "follow, nor a picture or tree at the end",
       0, 0,
       [](D& d, C) {
         // The view manager's teardown, with whatever gesture runs.
         d.mViewMan->beforeDelete();
         // From here on runCommand, writePng and writeTree refuse to work, since the view manager
         // has been torn down. The object itself lives until the driver's destructor.
         d.mClosed = true;
         return true;
       }},
      {"key", "KEY [MODS], KEY a character or a code 0-255",
       "a key: 8 backspace, 9 tab, 13 Enter, 27 escape, 28-31 the arrows left, right, up, down", 1,
       2,
       [](D& d, C c) {
         std::int32_t key = 0;
         std::uint32_t modifiers = 0;
         if (!parseKey(c.args[0], key) || !c.modifiersAt(1, modifiers)) return c.wrong();
         // An open pop-up takes the key, and its modifiers are dropped; the view manager sees the
         // key only when no pop-up is open.
         if (d.popupTakesKey(key)) return true;
         d.mViewMan->handleKeyEvent(key, modifiers);
         return true;
       }},
      {"save", "[NAME]",
       "without NAME the GUI written back over the setup loaded last; with NAME the \"Presets\" "
       "list saves the engine's state as that preset, as the \"Save Preset\" form does, once a "
       "running library scan has ended (the trace says \"save NAME saved FILE\" or \"save NAME "
       "failed\")",
       0, 1,
       [](D& d, C c) {
         if (c.n() == 1) return savePreset(d, c);
         if (!d.mViewMan->saveSetup())
           return c.fail("the setup could not be saved to '" +
                         d.mViewMan->getLastSetupPath().string() + "'");
         return true;
       }},
      {"text", "STRING", "the open text entry's text", 1, 1, &D::typeText},
      {"enter", "", "the open text entry committed", 0, 0, &D::endText},
      {"escape", "", "the open text entry cancelled", 0, 0, &D::endText},
      {"clipboard", "TEXT", "the clipboard's text", 1, 1,
       [](D& d, C c) {
         d.mAnswers->clipboard = c.args[0];
         return true;
       }},
      {"clipdump", "FILE", "the clipboard's text written to the file", 1, 1, &D::dumpClipboard},
      {"menu", "CHOICE (an item path, a unique prefix of its text, #N or none)",
       "the answer of the next pop-up (the log lists every menu's items)", 1, 1,
       [](D& d, C c) {
         // The open pop-up (the editor's own) is answered now; any other, when it opens.
         if (d.mAggViewMan && d.mAggViewMan->openMenu())
           return d.mAggViewMan->pick(c.args[0]) || true;
         // The "|| true" on both picks is there because a wrong choice is not reported here: pick
         // leaves its message in menuError, and runScriptCommand makes it the error of this line.
         if (auto* viewMan = dynamic_cast<GuiViewMan*>(d.mViewMan.get());
             viewMan && viewMan->hasPopup())
           return viewMan->pick(c.args[0]) || true;
         // No menu is open yet, so the choice waits for the next one. Several can be queued and
         // are used in the order given.
         d.mAnswers->menuAnswers.push_back(c.args[0]);
         return true;
       }},
      {"intercom", "ADDRESSEES SUBJECT [BODY]", "a message of the engine to the editor", 2, 3,
       [](D& d, C c) {
         if (!d.mSource) return c.fail("intercom needs --params or --engine");
         d.mSource->postEngineMessage(c.args[0].c_str(), c.args[1].c_str(),
                                      c.n() == 3 ? c.args[2].c_str() : "");
         return true;
       }},
      {"pref", "SECTION KEY VALUE [NAME ...]",
       "a preference set; the names are the values the preferences page offers", 3, kAnyCount,
       [](D& d, C c) {
         const std::int32_t kind = c.args[0] == "AudioPrefs" ? 3 : 1;
         d.mViewMan->setPreference(c.args[0].c_str(), c.args[1].c_str(), c.args[2].c_str(), 0, kind,
                                   true);
         d.attachPreferenceValues(c.args);
         return true;
       }},
      {"scale", "S, S from 0.25 to 4", "the interface scale", 1, 1,
       [](D& d, C c) {
         float scale = 0.0f;
         if (!parseNumber(c.args[0], scale) || scale < 0.25f || scale > 4.0f) return c.wrong();
         d.mViewMan->setScale(scale);
         return true;
       }},
      {"progress", "TEXT PERCENT INDEX COUNT [done], PERCENT 0-100, INDEX and COUNT 0-1000000",
       "a sound-set job's progress as its worker reports it", 4, 5, &D::reportProgress},
      {"focus", "", "the editor gets the keyboard focus (the \"Presets\" list polls its library)",
       0, 0,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!list) return c.fail("focus needs --data (the \"Presets\" list on the library)");
         list->pollDatabaseChanges();
         return true;
       }},
      {"folders", "FILE",
       "the \"Presets\" list's folder tree (tree paths, counts, the current preset) to the file", 1,
       1,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!list) return c.fail("folders needs --data (the \"Presets\" list on the library)");
         return d.writeText(c.resolve(c.args[0]), dumpPresetListFolders(*list), c.error);
       }},
      {"waitlibrary", "",
       "timer steps until the \"Presets\" list's library has ended its scan (at most 30 s)", 0, 0,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!list) return c.fail("waitlibrary needs --data (the \"Presets\" list on the library)");
         waitForReadyLibrary(*list, [&d] { d.mViewMan->onTimer(); });
         d.mViewMan->onTimer();
         return true;
       }},
      {"scanhold", "FRACTION, 0 to 1",
       "the \"Presets\" list's library rescans its presets and is held at the first progress "
       "it publishes at or past FRACTION (at most 30 s to get there); the log says \"scan held "
       "at P\"",
       1, 1,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         float at = 0.0f;
         if (!parseNumber(c.args[0], at) || !(at >= 0.0f && at <= 1.0f)) return c.wrong();
         if (!list || !list->library())
           return c.fail("scanhold needs --data (the \"Presets\" list on the library)");
         if (d.mScanHold) return c.fail("scanhold: a scan is held already");
         // The library has to be ready first, so that the progress the watcher sees belongs to the
         // scan started below and not to one already under way.
         waitForReadyLibrary(*list, [&d] { d.mViewMan->onTimer(); });
         AM_Presets::Database::Impl& library = list->library()->impl();
         // Shared with the watcher, whose lambda keeps a copy of the pointer. The mutex and the
         // condition therefore stay alive for a scan thread that still waits on them after
         // mScanHold is reset.
         auto hold = std::make_shared<GuiScanHold>();
         hold->at = at;
         // Installed before the scan starts, so that no early progress value is missed; with a
         // FRACTION of 0 the very first one is held. If the scan does not start, the watcher is
         // taken out again.
         library.setScanProgressWatcher([hold](float p) { hold->watch(p); });
         if (!library.startRescan(false, false, 0)) {
           library.setScanProgressWatcher(nullptr);
           return c.fail("scanhold: the library did not start a scan");
         }
         // Stored before the wait: if the scan does not reach the fraction in time, the command
         // fails, but scanrelease or the destructor can still let the scan go.
         d.mScanHold = hold;
         {
           // Takes the mutex only for this block, so it is free again before the timer steps.
           // heldAt is tested under the lock, so a scan that was held before the wait began is not
           // missed.
           std::unique_lock lock(hold->mutex);
           if (!hold->changed.wait_for(lock, std::chrono::seconds(30),
                                       [&hold] { return hold->heldAt >= 0.0f; }))
             return c.fail("scanhold: the scan did not reach " + c.args[0]);
         }
         // The editor's timer steps show the state and the fill of the scan.
         d.mViewMan->onTimer();
         d.mViewMan->onTimer();
         AM_STD::debugPrintf("scan held at %.3f", double(hold->heldAt));
         return true;
       }},
      {"scanrelease", "", "the scan scanhold holds goes on; timer steps until it has ended", 0, 0,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!d.mScanHold || !list || !list->library())
           return c.fail("scanrelease: no scan is held");
         // Released before the wait, since a held scan would keep the library from becoming ready.
         // The watcher is taken out only after that wait, and mScanHold is reset last so that a
         // new "scanhold" is possible.
         d.mScanHold->release();
         waitForReadyLibrary(*list, [&d] { d.mViewMan->onTimer(); });
         d.mViewMan->onTimer();
         list->library()->impl().setScanProgressWatcher(nullptr);
         d.mScanHold.reset();
         return true;
       }},
      {"loadpreset", "PATH",
       "the \"Presets\" list loads the preset file (with --data, the product's list and "
       "readers); the outcome is traced and logged",
       1, 1, &D::loadPreset},
      {"dropfolder", "SOURCE TARGET, tree paths as folders writes them",
       "the \"Presets\" list's folder SOURCE dragged out as a folder and dropped on TARGET "
       "(the trace gets the feedback, dialogs, \"drop taken\" or \"drop refused\" and the "
       "written paths)",
       2, 2,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!list) return c.fail("dropfolder needs --data (the \"Presets\" list on the library)");
         if (!dropFolderOnFolder(*list, c.args[0], c.args[1], *d.mTrace, c.error)) return false;
         d.mViewMan->onTimer();
         return true;
       }},
      {"markdrop",
       "SOURCE TARGET, SOURCE a folder's tree path or a file, TARGET a favourite folder",
       "SOURCE dragged onto the \"Presets\" list's favourite folder TARGET (the trace gets the "
       "feedback, dialogs and \"drop done\" or \"drop refused\")",
       2, 2,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!list) return c.fail("markdrop needs --data (the \"Presets\" list on the library)");
         // Lets the helper run the editor's timer while it works. One more step follows when it
         // has succeeded, so the next command sees the editor after the change.
         auto tick = [&d] { d.mViewMan->onTimer(); };
         if (!dropOnFavouriteFolder(*list, c.args[0], c.args[1], tick, *d.mTrace, c.error))
           return false;
         d.mViewMan->onTimer();
         return true;
       }},
      {"folderaction", "TREEPATH LABEL",
       "the \"Presets\" list's folder carries out its action LABEL (\"Clear\", \"Save Search\", "
       "\"Delete\", \"Remove All Favourite 1 Marks\" ...); traced",
       2, 2,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!list)
           return c.fail("folderaction needs --data (the \"Presets\" list on the library)");
         auto tick = [&d] { d.mViewMan->onTimer(); };
         if (!performFolderAction(*list, c.args[0], c.args[1], tick, *d.mTrace, c.error))
           return false;
         d.mViewMan->onTimer();
         return true;
       }},
      {"rename", "OLD NEW, OLD a preset of the folder on show or a folder's tree path",
       "the \"Presets\" list renames the preset (or folder) as the inline rename does; the trace "
       "says \"rename OLD NEW renamed\" or \"... refused\"",
       2, 2,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!list) return c.fail("rename needs --data (the \"Presets\" list on the library)");
         auto tick = [&d] { d.mViewMan->onTimer(); };
         if (!renameOnPresetList(*list, c.args[0], c.args[1], tick, *d.mTrace, c.error))
           return false;
         d.mViewMan->onTimer();
         return true;
       }},
      {"duplicate", "NAME, a preset of the folder on show",
       "the \"Presets\" list duplicates the preset (\"Duplicate\" or \"Copy to User Folder\"); "
       "the trace says \"duplicate NAME wrote PATH\" or \"duplicate NAME failed\"",
       1, 1,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!list) return c.fail("duplicate needs --data (the \"Presets\" list on the library)");
         auto tick = [&d] { d.mViewMan->onTimer(); };
         if (!duplicateOnPresetList(*list, c.args[0], tick, *d.mTrace, c.error)) return false;
         d.mViewMan->onTimer();
         return true;
       }},
      {"folder", "TREEPATH, as folders writes it",
       "the \"Presets\" list's folder chosen as a click in the folder tree would (a directory "
       "also becomes the current one) and shown; the trace says \"folder TREEPATH\"",
       1, 1,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!list) return c.fail("folder needs --data (the \"Presets\" list on the library)");
         auto tick = [&d] { d.mViewMan->onTimer(); };
         if (!showFolderOnPresetList(*list, c.args[0], tick, *d.mTrace, c.error)) return false;
         d.mViewMan->onTimer();
         return true;
       }},
      {"next", "",
       "the \"Presets\" list loads its next preset, on into the following folders (the trace "
       "says \"next INDEX FILE FOLDER\")",
       0, 0, [](D& d, C c) { return d.stepPreset(c, true); }},
      {"previous", "",
       "the \"Presets\" list loads its previous preset, back into the folders before (the "
       "trace says \"previous INDEX FILE FOLDER\")",
       0, 0, [](D& d, C c) { return d.stepPreset(c, false); }},
      {"answer", "TEXT", "the button the next dialog box gets (traced with the box)", 1, 1,
       [](D& d, C c) {
         d.mDialogs->queueAnswer(c.args[0]);
         return true;
       }},
      {"presets", "[FOLDER]",
       "with --data and no FOLDER: the shown folder's tree path and count, then one \"preset "
       "NAME\" line per preset, traced and logged; without --data: the \"Presets\" list's "
       "current folder",
       0, kAnyCount,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         // Called with a FOLDER, or where the product's list is missing, the command is about a
         // GuiPresetList, which runDragCommand looks up. It also checks the count of arguments
         // there.
         if (!list || !c.args.empty()) return runDragCommand(d, c);
         return tracePresetsOfShownFolder(*list, *d.mTrace, c.error);
       }},
      {"library", "STATUS [IDENTITY], STATUS 0-255", "the \"Presets\" list's library status", 0,
       kAnyCount, &D::runDragCommand},
      {"dragfiles", "X Y PATH... [EFFECTS] [from IDENTITY]",
       "files dragged into the editor (EFFECTS: 1 copy, 2 move, 4 link)", 0, kAnyCount,
       &D::runDragCommand},
      {"dragover", "X Y [MODS]", "the drag moves", 0, kAnyCount, &D::runDragCommand},
      {"drop", "X Y", "the drop there (\"drop taken\" or \"drop refused\")", 0, kAnyCount,
       &D::runDragCommand},
      {"selector", "NAME", "the preset selector NAME shows the \"Presets\" list (needs --data)", 1,
       1,
       [](D& d, C c) {
         ModulePresetList* list = d.libraryList();
         if (!list) return c.fail("selector needs --data (the \"Presets\" list on the library)");
         AM_ViewControl* control = d.findControl(c.args[0].c_str(), c.error);
         return control && showListInSelector(control, *list, c.error);
       }},
      {"dragout", "X Y [MODS] [DIR]",
       "a press on the preset selector there, then the items a drag out of it carries (\"dragout "
       "item\", \"dragout file PATH\"; with DIR what a promised item writes there: \"dragout "
       "wrote PATH\")",
       2, 4,
       [](D& d, C c) {
         AM_Point at{0.0f, 0.0f};
         std::uint32_t modifiers = 0;
         if (!c.point(0, at) || !c.modifiersAt(2, modifiers)) return c.wrong();
         // DIR counts only as the fourth argument, so MODS must be written before it, 0 for none.
         // Without DIR traceDragOut gets an empty path.
         const fs::path directory = c.n() > 3 ? c.resolve(c.args[3]) : fs::path();
         return traceDragOut(*d.mViewMan, at, modifiers, directory, *d.mTrace, c.error);
       }},
      {"clock", "MS, MS from 0 to 1000000000", "advances the information lines' clock", 1, 1,
       [](D& d, C c) {
         float ms = 0.0f;
         if (!parseNumber(c.args[0], ms) || !(ms >= 0.0f && ms <= 1e9f)) return c.wrong();
         // Puts the information lines that exist now on mClockMs, which is then moved on by MS.
         // Lines created later get it at the next "clock" or "progress".
         d.useFakeClock();
         *d.mClockMs += double(ms);
         return true;
       }},
  };
  return table;
}

bool GuiDriver::savePreset(GuiDriver& d, const Call& c) {
  ModulePresetList* list = d.libraryList();
  if (!list) return c.fail("save NAME needs --data (the \"Presets\" list on the library)");
  const std::string& name = c.args[0];
  // As a person would, wait for the list to show the library: a save during the first scan is
  // entered only when the scan ends, and the script reads the result right after.
  waitForReadyLibrary(*list, [&d] { d.mViewMan->onTimer(); });
  if (!list->savePreset(name)) {
    // A failed save is a result for the trace and not an error, so the script goes on.
    d.mTrace->line("save " + name + " failed");
    return true;
  }
  d.mTrace->line("save " + name + " saved " + list->currentPresetName() + list->currentExtension());
  return true;
}

bool GuiDriver::stepPreset(const Call& c, bool forward) {
  ModulePresetList* list = libraryList();
  if (!list)
    return c.fail(std::string(forward ? "next" : "previous") +
                  " needs --data (the \"Presets\" list on the library)");
  stepOnPresetList(
      *list, forward, [this] { mViewMan->onTimer(); }, *mTrace);
  mViewMan->onTimer();
  return true;
}

// Built from the table that runCommand searches, so a new entry appears in the help without
// further work.
std::string GuiDriver::commandHelp() {
  std::string out;
  for (const Command& command : commands()) {
    std::string line = std::string("  ") + command.name;
    if (*command.usage) line += std::string(" ") + command.usage;
    out += line + "\n      " + command.help + "\n";
  }
  return out;
}

bool GuiDriver::runCommand(const std::string& command, const std::vector<std::string>& args,
                           const fs::path& folder, std::string& error) {
  if (mClosed) {
    error = command + ": the editor is closed";
    return false;
  }
  // The first entry with the name is used and the search ends there, so a second entry of the same
  // name would not be reached.
  for (const Command& entry : commands()) {
    if (command != entry.name) continue;
    // The usage starts with the command's name: a wrong "layer" call is told "layer NAME INDEX", a
    // command without arguments just its name. The count is tested next, so handlers may index
    // args up to minArgs without a check.
    const Call call{command, args, folder, error,
                    *entry.usage ? command + " " + entry.usage : command};
    if (args.size() < entry.minArgs || args.size() > entry.maxArgs) return call.wrong();
    return entry.handler(*this, call);
  }
  error = "unknown command " + command;
  return false;
}

bool GuiDriver::showOrHide(GuiDriver& d, const Call& c) {
  AM_ViewControl* control = d.findControl(c.args[0].c_str(), c.error);
  if (!control) return false;
  control->setVisible(c.command == "show", AM_ViewControl::kAllLayers, false);
  return true;
}

// Shared by "chunk" and "dump". Null means that the reason is already in c.error, so a caller only
// has to return false.
const ParameterInfo* GuiDriver::chunkParameter(GuiDriver& d, const Call& c) {
  const std::size_t colon = c.args[0].find(':');
  if (colon == std::string::npos) {
    c.wrong();
    return nullptr;
  }
  const std::string module = c.args[0].substr(0, colon), parameter = c.args[0].substr(colon + 1);
  const ParameterInfo* record = d.mInterface->findParameter(module.c_str(), parameter.c_str());
  if (!record || !d.mSource) {
    c.fail("no parameter " + c.args[0]);
    return nullptr;
  }
  if (valueKind(record->valueType) != k_chunk) {
    c.fail(c.args[0] + " is no chunk");
    return nullptr;
  }
  return record;
}

bool GuiDriver::setChunk(GuiDriver& d, const Call& c) {
  const ParameterInfo* record = chunkParameter(d, c);
  if (!record) return false;
  // The engine holds a chunk as a block of its maximum's size; shorter data is zero-filled.
  const std::size_t size = std::size_t(std::max(record->maxValue, 0.0f));
  std::vector<char> bytes;
  if (!c.args[1].empty() && c.args[1][0] == '@') {
    std::ifstream in(c.resolve(c.args[1].substr(1)), std::ios::binary);
    if (!in) return c.fail(c.args[1].substr(1) + ": cannot be read");
    // One byte more than fits is asked for, so a file that is too long is noticed without reading
    // all of it: for a 512-byte chunk 513 bytes come back, and the test below refuses them. gcount
    // cuts the buffer to what was really read.
    bytes.resize(size + 1);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
  } else if (!parseHexBytes(c.args[1], bytes)) {
    return c.fail("chunk HEXBYTES: pairs of hexadecimal digits");
  }
  if (bytes.size() > size)
    return c.fail(c.args[0] + " holds " + std::to_string(size) + " bytes, given more");
  // Keeps at least one byte, because data() of an empty vector may be null.
  bytes.resize(std::max<std::size_t>(size, 1), 0);
  d.mSource->setValueFrom(record->ParamID, bytes.data());
  d.mInterface->extern_setParameter(record->ParamID,
                                    d.mInterface->getParameterValuePointer(record->ParamID), false);
  return true;
}

bool GuiDriver::dumpChunk(GuiDriver& d, const Call& c) {
  const ParameterInfo* record = chunkParameter(d, c);
  if (!record) return false;
  const std::size_t size = std::size_t(std::max(record->maxValue, 0.0f));
  const auto* bytes =
      static_cast<const char*>(d.mInterface->getParameterValuePointer(record->ParamID));
  if (!bytes) return c.fail(c.args[0] + " has no value");
  std::ofstream out(c.resolve(c.args[1]), std::ios::binary | std::ios::trunc);
  out.write(bytes, std::streamsize(size));
  if (!out) return c.fail(c.args[1] + ": cannot be written");
  return true;
}

bool GuiDriver::playNotes(GuiDriver& d, const Call& c) {
  double seconds = 0.0;
  try {
    std::size_t used = 0;
    // stod throws for a text that does not begin with a number or is out of range. used shows what
    // is left over: "2.5x" uses 3 of 4 characters and is refused.
    seconds = std::stod(c.args[1], &used);
    if (used != c.args[1].size()) return c.wrong();
  } catch (const std::exception&) {
    return c.wrong();
  }
  if (!d.mSource) return c.fail("play needs the engine (--engine)");
  std::vector<float> left;
  // play gets the timer step as a callback and fills left, whose size is the frame count in the
  // trace. On failure the message comes from play, through c.error.
  if (!d.mSource->play(
          c.args[0], seconds, [&d] { d.mViewMan->onTimer(); }, left, c.error))
    return false;
  d.mViewMan->onTimer();
  d.mTrace->line("played " + std::to_string(left.size()));
  if (c.n() < 3) return true;
  std::ofstream out(c.resolve(c.args[2]), std::ios::binary | std::ios::trunc);
  // The floats go out as they lie in memory, 4 bytes each, without a header; 1000 frames make a
  // file of 4000 bytes.
  out.write(reinterpret_cast<const char*>(left.data()), std::streamsize(left.size() * 4));
  if (!out) return c.fail(c.args[2] + ": cannot be written");
  return true;
}

GuiEngineSource* GuiDriver::engineSource() const {
  return dynamic_cast<GuiEngineSource*>(mSource.get());
}

bool GuiDriver::dumpClipboard(GuiDriver& d, const Call& c) {
  std::ofstream out(c.resolve(c.args[0]), std::ios::binary | std::ios::trunc);
  out << d.mAnswers->clipboard;
  if (!out) return c.fail(c.args[0] + ": cannot be written");
  return true;
}

bool GuiDriver::setControl(GuiDriver& d, const Call& c) {
  const std::size_t n = c.n();
  float value = 0.0f;
  // The value is always the last argument, so a port, when given, is args[1]. Reading it first
  // means that a malformed number is told the usage before the control is looked up.
  if (!parseNumber(c.args[n - 1], value)) return c.wrong();
  AM_ViewControl* control = d.findControl(c.args[0].c_str(), c.error);
  if (!control) return false;
  std::int32_t port = 0;
  if (n == 3) {
    char* end = nullptr;
    // The port is first read as a number. A text that is not wholly a number is looked up among
    // the port names, where the last of several equal names wins. No match leaves -1, which the
    // range test below reports.
    port = std::int32_t(std::strtol(c.args[1].c_str(), &end, 10));
    if (*end || c.args[1].empty()) {
      port = -1;
      for (std::int32_t i = 0; i < control->getNumPorts(); ++i)
        if (c.args[1] == control->getPortDescription(i)->name) port = i;
    }
  }
  // Also catches the default port 0 on a control that has no ports.
  if (port < 0 || port >= control->getNumPorts())
    return c.fail(c.args[0] + " has no port " + (n == 3 ? c.args[1] : "0"));
  control->setValue(port, &value);
  return true;
}

bool GuiDriver::popupTakesPointer(AM_PopupListener::Pointer kind, const AM_Point& at) {
  if (mAggViewMan) {
    const AM_OffscreenPopup* popup = mAggViewMan->offscreenPopup();
    if (!popup) return false;
    // A pop-up counts pixels from its own corner: a pointer at window x 130 over a pop-up at 100
    // is handed on as 30. Points outside it are passed on too, possibly negative, so that a press
    // beside the menu can close it.
    mAggViewMan->menuPointer(kind, std::int32_t(std::floor(at.x)) - popup->x(),
                             std::int32_t(std::floor(at.y)) - popup->y());
    return true;
  }
  // The cast holds because setUp makes a GuiViewMan whenever mAggViewMan is null.
  auto* viewMan = static_cast<GuiViewMan*>(mViewMan.get());
  if (!viewMan->hasPopup()) return false;
  viewMan->popupPointer(kind, at);
  return true;
}

namespace {

// Hands an event to the open pop-up of the view manager in use (toAgg for the editor's own,
// toOwn for the driver's); false when none is open.
template <class ToAgg, class ToOwn>
bool toOpenPopup(GuiAggViewMan* aggViewMan, AM_ViewMan* viewMan, ToAgg toAgg, ToOwn toOwn) {
  if (aggViewMan) {
    if (!aggViewMan->offscreenPopup()) return false;
    toAgg(*aggViewMan);
    return true;
  }
  auto* own = static_cast<GuiViewMan*>(viewMan);
  if (!own->hasPopup()) return false;
  toOwn(*own);
  return true;
}

}  // namespace

// Positive notches move down the list, as in GuiAggViewMan::pick. The "wheel" command has +1 for a
// notch up and therefore passes its DELTA negated.
bool GuiDriver::popupTakesWheel(float notches) {
  return toOpenPopup(
      mAggViewMan, mViewMan.get(), [notches](GuiAggViewMan& v) { v.menuWheel(notches); },
      [notches](GuiViewMan& v) { v.popupWheel(notches); });
}

bool GuiDriver::popupTakesKey(std::int32_t key) {
  return toOpenPopup(
      mAggViewMan, mViewMan.get(), [key](GuiAggViewMan& v) { v.menuKey(key); },
      [key](GuiViewMan& v) { v.popupKey(key); });
}

bool GuiDriver::pressEvent(GuiDriver& d, const Call& c) {
  AM_Point at{0.0f, 0.0f};
  std::uint32_t modifiers = 0;
  if (!c.point(0, at) || !c.modifiersAt(2, modifiers)) return c.wrong();
  // An open pop-up takes the whole press, and the controls below see nothing of it. For "click"
  // and "dblclick" the release follows at once; for "down" it is left to "up". If the press has
  // closed the menu, the second call finds no pop-up and does nothing.
  if (d.popupTakesPointer(AM_PopupListener::Pointer::Press, at)) {
    if (c.command != "down") d.popupTakesPointer(AM_PopupListener::Pointer::Release, at);
    return true;
  }
  // Noted before the press is handled, because handling it may open a menu, and showMenu places
  // that menu at this point. Only the driver's own GuiViewMan needs this.
  if (!d.mAggViewMan) static_cast<GuiViewMan*>(d.mViewMan.get())->notePress(at, modifiers);
  if (c.command == "dblclick") {
    d.mViewMan->handleMouseDoubleClick(at, modifiers);
    return true;
  }
  d.mViewMan->handleMouseDown(at, modifiers);
  // "down" skips this and leaves the button held, so that "drag" and "up" can follow.
  if (c.command == "click") {
    // The window runs the timer step right after a release.
    d.mViewMan->handleMouseUp(at, modifiers);
    d.mViewMan->onTimer();
  }
  return true;
}

bool GuiDriver::pointerEvent(GuiDriver& d, const Call& c) {
  AM_Point at{0.0f, 0.0f};
  if (!c.point(0, at)) return c.wrong();
  // With a pop-up open, "drag" and "move" both reach it as Motion and "up" as Release; the view
  // manager gets none of them.
  if (d.popupTakesPointer(c.command == "up" ? AM_PopupListener::Pointer::Release
                                            : AM_PopupListener::Pointer::Motion,
                          at))
    return true;
  if (c.command == "drag") {
    d.mViewMan->handleMouseDrag(at);
  } else if (c.command == "move") {
    d.mViewMan->handleMouseMove(at);
  } else {
    d.mViewMan->handleMouseUp(at);
    d.mViewMan->onTimer();
  }
  return true;
}

bool GuiDriver::typeText(GuiDriver& d, const Call& c) {
  if (d.mAggViewMan) {
    // The two view managers keep an open entry in different places: the editor's own in a text
    // form, the other in a text entry state. A missing entry is an error in both, so a script
    // notices when its field did not open.
    if (!d.mAggViewMan->textForm() || !d.mAggViewMan->typeText(c.args[0].c_str()))
      return c.fail("no text entry is open");
    return true;
  }
  if (!d.mViewMan->setTextEntryText(c.args[0].c_str())) return c.fail("no text entry is open");
  return true;
}

bool GuiDriver::endText(GuiDriver& d, const Call& c) {
  const bool enter = c.command == "enter";
  if (d.mAggViewMan) {
    // The Return or Escape key (X keysyms), as the edit field or the box hears them.
    constexpr std::uint32_t kReturn = 0xff0d, kEscape = 0xff1b;
    if (!d.mAggViewMan->textForm()) return c.fail("no text entry is open");
    d.mAggViewMan->editorTextKey(enter ? kReturn : kEscape, "", 0);
    return true;
  }
  // 13 and 27 are the editor's own codes for Enter and Escape, unlike the keysyms used above. A
  // false result is taken to mean that no entry was there to hear the key.
  if (!d.mViewMan->handleTextInputKey(enter ? 13 : 27, 0)) return c.fail("no text entry is open");
  return true;
}

bool GuiDriver::reportProgress(GuiDriver& d, const Call& c) {
  float percent = 0.0f, index = 0.0f, count = 0.0f;
  // The only fifth argument allowed is "done"; another word there is told the usage.
  const bool done = c.n() == 5 && c.args[4] == "done";
  if ((c.n() != 4 && !done) || !parseNumber(c.args[1], percent) || !parseNumber(c.args[2], index) ||
      !parseNumber(c.args[3], count) || !(percent >= 0.0f && percent <= 100.0f) ||
      !(index >= 0.0f && index <= 1e6f) || !(count >= 0.0f && count <= 1e6f))
    return c.wrong();
  d.useFakeClock();
  // A report goes to the running job; a new job is started only when there is none or the last one
  // is done. Several "progress" lines thus update one job, and the information lines are told
  // about it once, at its start.
  if (!d.mJob || d.mJob->isDone()) {
    d.mJob = std::make_shared<AM_FileArchive::SharedProgress>();
    // The receivers get the address of a shared_ptr to the base class, so a variable of exactly
    // that type is needed; &d.mJob would point to a shared_ptr of another type.
    std::shared_ptr<AM_FileArchive::Progress> handed = d.mJob;
    forEachInfoDisplay(d.mViewMan->getRoot(), [&](AM_View_InfoDisplay* info) {
      info->receive(d.mViewMan.get(), 62, 0, &handed);
    });
  }
  d.mJob->addMessage(c.args[0]);
  d.mJob->setFraction(percent);
  d.mJob->setCurrent(std::int32_t(index));
  d.mJob->setTotal(std::int32_t(count));
  // Set last, so that whoever sees the job as done finds its final values in place.
  if (done) d.mJob->setDone();
  return true;
}

bool GuiDriver::runDragCommand(GuiDriver& d, const Call& c) {
  const std::string& command = c.command;
  const std::vector<std::string>& args = c.args;
  const fs::path& folder = c.folder;
  auto fail = [&](const std::string& what) { return c.fail(what); };
  const std::size_t n = args.size();
  auto point = [&](AM_Point& out) {
    float x = 0.0f, y = 0.0f;
    // Asks only for the two coordinates at the front. How many arguments may follow is up to each
    // command, as the table sets no upper limit for these.
    if (n < 2 || !parseNumber(args[0], x) || !parseNumber(args[1], y)) return false;
    out = {x, y};
    return true;
  };
  if (command == "presets" || command == "library") {
    auto* list = dynamic_cast<GuiPresetList*>(d.mInterface->findPresetList("Presets"));
    if (!list) return fail(command + ": no \"Presets\" list (the parameters need PCore:GFile)");
    if (command == "presets") {
      if (n != 1) return fail("presets FOLDER");
      const fs::path path(args[0]);
      list->setCurrentFolder(path.is_absolute() ? path : folder / path);
      return true;
    }
    float status = 0.0f;
    if (n < 1 || n > 2 || !parseNumber(args[0], status) || status < 0.0f || status > 255.0f)
      return fail("library STATUS [IDENTITY], STATUS 0-255");
    list->setLibrary(std::int32_t(status), n == 2 ? args[1] : "");
    return true;
  }
  AM_Point at{0.0f, 0.0f};
  if (command == "dragfiles") {
    if (n < 3 || !point(at)) return fail("dragfiles X Y PATH... [EFFECTS] [from IDENTITY]");
    auto session = std::make_unique<AM_DragDrop::Session>();
    std::size_t end = n;
    // The optional parts are taken off from the end. For "10 20 a.wav 1 from X", "from X" goes
    // first and leaves end at 4; then "1" is read as the effects and leaves 3, so only a.wav is a
    // path. The minimum counts keep one path: in "10 20 7" the 7 is a file name.
    if (end >= 5 && args[end - 2] == "from") {
      session->sourceIdentity = args[end - 1];
      end -= 2;
    }
    float effects = 0.0f;
    if (end >= 4 && parseNumber(args[end - 1], effects)) {
      if (effects < 0.0f || effects > 63.0f || effects != std::floor(effects))
        return fail("dragfiles: EFFECTS 0-63");
      session->sourceEffects = std::int32_t(effects);
      --end;
    }
    std::vector<fs::path> paths;
    for (std::size_t i = 2; i < end; ++i)
      paths.push_back(fs::path(args[i]).is_absolute() ? fs::path(args[i]) : folder / args[i]);
    if (paths.empty()) return fail("dragfiles X Y PATH... [EFFECTS] [from IDENTITY]");
    d.mViewMan->addDragItemsForFiles(paths, session->items);
    session->recountItems();
    session->point = at;
    // The session moves into mDrag because "dragover" and "drop" go on with it; a drag still open
    // is replaced. The receiver is chosen before the first dragOver, whose response is then
    // traced.
    d.mDrag = std::move(session);
    d.mViewMan->chooseDropReceiver(*d.mDrag);
    d.mViewMan->dragOver(*d.mDrag);
    d.traceDragFeedback();
    return true;
  }
  if (!d.mDrag) return fail(command + ": no drag (dragfiles first)");
  if (command == "dragover") {
    std::uint32_t modifiers = 0;
    if (n < 2 || n > 3 || !point(at) || (n == 3 && !parseModifiers(args[2], modifiers)))
      return fail("dragover X Y [MODS]");
    d.mDrag->point = at;
    d.mDrag->modifiers = modifiers;
    d.mViewMan->dragOver(*d.mDrag);
    d.traceDragFeedback();
    return true;
  }
  if (n != 2 || !point(at)) return fail("drop X Y");
  d.mDrag->point = at;
  // The drop point may differ from that of the last "dragover", so dragOver runs once more before
  // its response decides about the drop.
  d.mViewMan->dragOver(*d.mDrag);
  // With a response kind of 0 dragDrop is not called at all. A null result from dragDrop counts as
  // a refusal too, and in both cases dragLeave tells the receiver that the drag has gone.
  const bool taken = d.mDrag->response.kind != 0 && d.mViewMan->dragDrop(*d.mDrag) != nullptr;
  if (!taken) d.mViewMan->dragLeave(*d.mDrag);
  d.mTrace->line(taken ? "drop taken" : "drop refused");
  // The drag is over whatever the outcome, so another "drop" needs a new "dragfiles" first.
  d.mDrag.reset();
  d.mViewMan->onTimer();
  return true;
}

void GuiDriver::traceDragFeedback() { mTrace->line(dragFeedbackLine(mDrag->response)); }

void GuiDriver::useFakeClock() {
  forEachInfoDisplay(mViewMan->getRoot(), [&](AM_View_InfoDisplay* info) {
    // Each line gets its own copy of mClockMs and reads the value behind it when asked for the
    // time, so moving the clock once moves it for all of them.
    info->setClock([clock = mClockMs] { return *clock; });
  });
}

// Adds to runCommand the faults that show only afterwards: a dialog or a menu opened by the
// command was given an answer that does not fit. The command has taken effect by then, but the
// script still stops at this line.
bool GuiDriver::runScriptCommand(const std::string& command,
                                 const std::vector<std::string>& arguments, const fs::path& folder,
                                 std::string& error) {
  if (!runCommand(command, arguments, folder, error)) return false;
  // An answer named no button of a box the command showed.
  if (std::string dialogError = mDialogs->takeError(); !dialogError.empty()) {
    error = dialogError;
    return false;
  }
  // A menu the command opened was answered with a choice that names no item.
  if (!mAnswers->menuError.empty()) {
    error = mAnswers->menuError;
    // Cleared by hand, since a later menu with a good choice does not reset it and the next
    // command would fail for an old fault. takeError does the same for dialogs.
    mAnswers->menuError.clear();
    return false;
  }
  return true;
}

bool GuiDriver::runScript(const fs::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in || fs::is_directory(file)) {
    error = file.string() + ": cannot be read";
    return false;
  }
  // File arguments of the commands are resolved against this folder through Call::resolve.
  const fs::path folder = file.parent_path();
  std::string text;
  std::int32_t lineNumber = 0;
  while (std::getline(in, text)) {
    ++lineNumber;
    SetupLine line;
    std::int32_t position = 0;
    line.tokenize(position, text.c_str(), std::int32_t(text.size()));
    const std::int32_t count = line.tokenCount();
    const std::string command = count > 0 ? line.token(0) : "";
    // A line without a first word is skipped but has been counted, so the number in a message fits
    // the line in the file.
    if (command.empty()) continue;
    std::vector<std::string> arguments;
    for (std::int32_t i = 1; i < count; ++i) arguments.emplace_back(line.token(i));
    if (!runScriptCommand(command, arguments, folder, error)) {
      // Puts "FILE line N:" in front of the command's own message. The script stops at the first
      // error; files written by earlier lines stay.
      error = file.string() + " line " + std::to_string(lineNumber) + ": " + error;
      return false;
    }
  }
  return true;
}

// The steps run in this order, and the first failure ends the run with 2 and its message in error.
// Picture and tree come last, so they show the editor as the script left it; after a "close" in
// the script they fail.
int GuiDriver::run(std::string& error) {
  if (!setUp(error)) return 2;
  if (!mOptions.setupFile.empty() && !load(mOptions.setupFile, nullptr, error)) return 2;
  if (!mOptions.scriptFile.empty() && !runScript(mOptions.scriptFile, error)) return 2;
  if (!mOptions.pngFile.empty() && !writePng(mOptions.pngFile, error)) return 2;
  if (!mOptions.treeFile.empty() && !writeTree(mOptions.treeFile, error)) return 2;
  return 0;
}
