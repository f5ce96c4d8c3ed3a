/*
 * Ties the named child controls of a preset browser panel to the view interface's "Presets" list
 * and keeps them in step with it. Messages come in through receive(), which switches between
 * directory and search mode, follows the shown folder or updates single controls.
 * applyLayoutMode() turns the mode and the inspector preference into column entries and marks the
 * layout dirty; layoutColumns() then places the stacks during the next drawing. The text field,
 * the tag filter and the shown folder share one search through mCurrentSearch, with mSearchAdopted
 * deciding whether an edit changes that entry or adds a new one. The list is looked up again at
 * each use and may be absent.
 */
#include "AM_View_PresetBrowser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Layout.h"
#include "AM_LibraryPaths.h"
#include "AM_Menu.h"
#include "AM_Modifiers.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_SearchList.h"
#include "AM_StateButton.h"
#include "AM_Tags.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_Button.h"
#include "AM_View_Interface.h"
#include "AM_View_Label.h"
#include "AM_View_PresetManager.h"
#include "AM_View_PresetSelector.h"
#include "ModulePresetList.h"

namespace {

// Slot 1 fills the indicator from the left as the library's scan moves on (its busy state).
const char kBrowserColourNames[2][32] = {"Background", "LibraryProgress"};
// The order is fixed by the code that reads the slots: draw() paints 0 and 1 over the whole
// bounds, and bindChildren() takes 2 to 5 for the indicator's state 0 and 6 to 9 for its state 1.
const char kBrowserGraphicNames[AM_View_PresetBrowser::kGraphicSlotCount][32] = {
    "PresetBrowserBackground",
    "PresetBrowserForeground",
    "LibraryReady0",
    "LibraryReady1",
    "LibraryReady2",
    "LibraryReady3",
    "LibraryBusy0",
    "LibraryBusy1",
    "LibraryBusy2",
    "LibraryBusy3"};

constexpr const char* kMainList = "Presets";
// The tree path that stands for the root folder, one backslash. The path display is hidden for it,
// the path menu ends with it, and a search started there gets no folder filter.
constexpr const char* kFrameRootPath = "\\";
// The indicator is redrawn when the progress passes a hundredth.
constexpr float kProgressSteps = 100.0f;

// The children, by name.
constexpr const char* kManagerStack = "_PresetManagerStack";
constexpr const char* kSelectorStack = "_PresetSelectorStack";
constexpr const char* kInspectorStack = "_PresetInspectorStack";
constexpr const char* kManagerFrameStack = "_PresetManagerFrameStack";
constexpr const char* kTagFilterFrameStack = "_TagFilterFrameStack";
constexpr const char* kDisplayRootStack = "_DisplayRootStack";
constexpr const char* kDirectoryButton = "_DirectoryButton";
constexpr const char* kSearchButton = "_SearchButton";
// One of these two buttons is shown at a time: the first while the preset inspector is hidden, the
// second while it is shown. Both open the same menu.
constexpr const char* kViewMenuButtonPS = "_ViewMenuButtonPS";
constexpr const char* kViewMenuButtonPI = "_ViewMenuButtonPI";
constexpr const char* kManagerView = "_PresetManagerView";
constexpr const char* kTagFilterView = "_TagFilterView";
constexpr const char* kSelectorView = "_PresetSelectorView";
constexpr const char* kShowJunkButton = "_ShowJunkButton";
constexpr const char* kShowTagInspectorButton = "_ShowTagInspectorButton";
constexpr const char* kRestoreButton = "_RestoreButton";
constexpr const char* kRestoreLabel = "_RestoreLabel";
constexpr const char* kDisplayPathLabel = "_DisplayPathLabel";
constexpr const char* kSearchTextInput = "_SearchTextInput";
constexpr const char* kIndicator = "_DatabaseUpdateIndicator";

// Packs four characters into a command number, the first in the highest byte: "pbSD" gives
// 0x70625344. The array parameter takes exactly four characters and the terminator, and the step
// through uint8_t keeps a negative char from spreading its sign into the higher bytes.
constexpr std::uint32_t frameCommand(const char (&text)[5]) {
  return (std::uint32_t(std::uint8_t(text[0])) << 24) |
         (std::uint32_t(std::uint8_t(text[1])) << 16) |
         (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// The data must be a null-terminated string; a null pointer compares unequal to everything.
bool textEquals(const void* data, std::string_view expected) {
  return data && expected == static_cast<const char*>(data);
}

// A look property as the layout may use it: outside text is read without a range check.
float lengthInRange(float value) {
  // NaN and the infinities become 0, because std::clamp would let a NaN through into the column
  // arithmetic. Finite values are pulled into range: -3 gives 0 and 150 gives 99.
  return std::isfinite(value) ? std::clamp(value, 0.0f, 99.0f) : 0.0f;
}

// The right and bottom edges are outside, so a point on the border between two adjoining
// rectangles belongs to one of them.
bool pointInside(const AM_Rect& r, const AM_Point& p) {
  return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// Reading and walking count as usable beside ready, so the search history can be reached in those
// states too; with another status usableHistory() returns null.
bool usableStatus(int status) {
  return status == AM_Presets::kStatusReady || status == AM_Presets::kStatusReading ||
         status == AM_Presets::kStatusWalking;
}

// The setters below change only what differs: the frame rebinds at every design-mode drawing,
// and a redraw asked for while drawing would never end.
void showButtonOn(AM_View_Button* button, bool on) {
  // The value for "on" is the button's own, which need not be 1, so it is asked for here; "off" is
  // 0.
  if (!button) return;
  float value = on ? button->onValue() : 0.0f;
  if (button->value() == value) return;
  button->setParameterValue(AM_View_Button::kValuePort, &value);
  button->invalidate();
}

void setButtonAction(AM_View_Button* button, std::uint32_t action, const char* text) {
  if (button && (button->actionId() != action || std::strcmp(button->getControlText(), text) != 0))
    button->setAction(action, text, false);
}

void showLabelText(AM_View_Label* label, const std::string& text) {
  if (label && text != label->getText()) label->setText(text.c_str());
}

void showControl(AM_ViewControl* control, bool visible) {
  if (control && control->isVisible(false) != visible)
    control->setVisible(visible, AM_ViewControl::kAllLayers, false);
}

// The view-menu buttons hand their clicks to the frame while it lives.
class ViewMenuClick final : public AM_ButtonMouseDownFilter {
 public:
  explicit ViewMenuClick(std::weak_ptr<AM_View_PresetBrowser*> frame) : mFrame(std::move(frame)) {}
  bool filterMouseDown(AM_View_Button& button, const AM_Point& point, std::uint32_t modifiers,
                       bool& answer) override {
    // The weak pointer leads to a small shared cell that holds the frame's address. Both tests are
    // needed: the lock fails once the cell is gone, and the cell holds null once the frame's
    // destructor has run. In design mode the filter declines, leaving the click to the button.
    const std::shared_ptr<AM_View_PresetBrowser*> frame = mFrame.lock();
    if (!frame || !*frame || (button.getFlags() & AM_ViewControl::kFlagEditable)) return false;
    return (*frame)->contextClick(&button, point, modifiers, answer);
  }

 private:
  std::weak_ptr<AM_View_PresetBrowser*> mFrame;
};

}  // namespace

const AM_ControlTraits AM_View_PresetBrowser::kTraits{.typeName = "PresetBrowser",
                                                      .designMenuOrder = 740,
                                                      .defaultWidth = 200,
                                                      .defaultHeight = 100,
                                                      .colourSlots = kBrowserColourNames,
                                                      .graphicSlots = kBrowserGraphicNames,
                                                      .inTimerChain = true};

AM_View_PresetBrowser::AM_View_PresetBrowser(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds), mAlive(std::make_shared<AM_View_PresetBrowser*>(this)) {
  setup(kTraits);
  usePropertyTable(mProperties);
  setFlags(getFlags() | kFlagMoveOnly);
  mProperties[0] = AM_View_Property::makeInt("columns", &mColumns, 0, 99, 1);
  mProperties[0].step = 1.0f;
  mProperties[1] = AM_View_Property::makeFloat("spacing", &mSpacing, 0, 99, 0, 1);
  mProperties[2] = AM_View_Property::makeFloat("margin H", &mMarginH, 0, 99, 0, 1);
  mProperties[3] = AM_View_Property::makeFloat("margin V", &mMarginV, 0, 99, 0, 1);
}

// Empties the shared cell, so that a button filter which still reaches it no longer calls into
// this frame.
AM_View_PresetBrowser::~AM_View_PresetBrowser() { *mAlive = nullptr; }

// ---- the list, the library, the children ----------------------------------------------------

ModulePresetList* AM_View_PresetBrowser::mainList() const {
  // The result is null without a view interface, without a list of that name, or when the found
  // object is of another type. Callers test it at each use and do not keep the pointer.
  AM_View_Interface* vi = viewInterface();
  return vi ? dynamic_cast<ModulePresetList*>(vi->findPresetList(kMainList)) : nullptr;
}

// The pointer is borrowed from the library's search lists and meant for the current call. A null
// result covers a missing library, an unusable status and missing search lists alike, so callers
// need one test.
AM_Presets::SearchList* AM_View_PresetBrowser::usableHistory(ModulePresetList& list) const {
  if (!list.library() || !usableStatus(list.library()->impl().publishedStatus())) return nullptr;
  AM_Presets::SearchLists* lists = list.library()->impl().searchLists();
  return lists ? lists->history().get() : nullptr;
}

template <class Control>
Control* AM_View_PresetBrowser::child(const char* name) const {
  // The lookup wants a non-const frame although it is used from const methods. A control of the
  // right name but another type also gives null.
  auto* self = const_cast<AM_View_PresetBrowser*>(this);
  return dynamic_cast<Control*>(AM_ViewControl::findControlByName(self, name));
}

AM_TagFilterSelection* AM_View_PresetBrowser::tagFilter() const {
  auto* self = const_cast<AM_View_PresetBrowser*>(this);
  // This lookup goes by prefix, so a name with something appended to kTagFilterView is found too.
  // The result is then cast to the selection interface, and a control that does not implement it
  // counts as missing.
  AM_Tree* found =
      self->findByNamePrefix(kTagFilterView, std::int32_t(std::strlen(kTagFilterView)));
  return dynamic_cast<AM_TagFilterSelection*>(found);
}

// ---- binding --------------------------------------------------------------------------------

void AM_View_PresetBrowser::bindChildren(bool resendStatus) {
  // Runs with resendStatus when the view has been initialised, and without it before each drawing
  // in design mode. The second use is why the steps below compare before they change or redraw
  // something.
  setButtonAction(child<AM_View_Button>(kDirectoryButton), frameCommand("pbSD"), "DIRECTORY");
  setButtonAction(child<AM_View_Button>(kSearchButton), frameCommand("pbSS"), "SEARCH");
  setButtonAction(child<AM_View_Button>(kRestoreButton), frameCommand("resP"), "RESTORE");
  // Each call installs a fresh filter. It keeps a weak reference to mAlive, so the buttons do not
  // own any part of the frame.
  for (const char* name : {kViewMenuButtonPS, kViewMenuButtonPI})
    if (auto* button = child<AM_View_Button>(name))
      button->setMouseDownFilter(std::make_unique<ViewMenuClick>(mAlive));

  ModulePresetList* list = mainList();
  if (auto* manager = child<AM_View_PresetManager>(kManagerView);
      manager && (resendStatus || manager->moduleName() != kMainList))
    manager->showList(kMainList);
  if (AM_TagFilterSelection* filter = tagFilter()) filter->setSelectionListener(this);
  if (auto* field = child<AM_View_TextInput>(kSearchTextInput)) {
    field->setDelegate(this);
    setSearchFieldEnabled(list && list->library() &&
                          usableStatus(list->library()->impl().publishedStatus()));
  }
  if (auto* indicator = child<AM_StateButton::Control>(kIndicator)) {
    // The differences are collected while the new values are written, and the indicator is redrawn
    // once at the end if there were some. The state count has to be read before setStateCount()
    // sets it.
    bool changed = indicator->progressDelegate != this || indicator->states.size() != 2;
    indicator->progressDelegate = this;
    indicator->setStateCount(2);
    for (std::int32_t state = 0; state < 2; ++state) {
      std::vector<AM_Graphic*> graphics(4, nullptr);
      // Slots 0 and 1 belong to the frame, hence the offset of 2: state 1 with i = 3 gives slot 9,
      // the last one.
      for (std::int32_t i = 0; i < 4; ++i) graphics[std::size_t(i)] = getGraphic(2 + state * 4 + i);
      AM_StateButton::State& shown = indicator->states[std::size_t(state)];
      changed = changed || shown.graphics != graphics;
      shown.graphics = std::move(graphics);
      // State 0 gets no progress colour; the fill belongs to the busy state.
      AM_Colour* fill = state == 1 ? getColour(1) : nullptr;
      changed = changed || shown.colours[AM_StateButton::kProgressColour] != fill;
      shown.colours[AM_StateButton::kProgressColour] = fill;
    }
    // There are two states now, so a current state outside 0 and 1 would point past them; it falls
    // back to 0.
    if (indicator->currentState > 1 || indicator->currentState < 0) {
      indicator->currentState = 0;
      changed = true;
    }
    if (changed) indicator->invalidate();
    // The status may have been published before these children were bound, so it is announced
    // again through the list.
    if (resendStatus && list && list->library())
      list->databaseStateChanged(list->library().get(), list->library()->impl().publishedStatus(),
                                 true);
  }
  updateTagInspectorButton();
  applyLayoutMode();
  updateJunkButton();
  updatePathDisplay();
  updateRestoreLabel();
}

void AM_View_PresetBrowser::applyLayoutMode() {
  // Moves nothing itself. It sets buttons and visibility, rebuilds the column entries and, if they
  // differ, leaves the placing to the next drawing.
  ModulePresetList* list = mainList();
  const bool inspector = list && list->preferences().showPresetInspector.value();
  showButtonOn(child<AM_View_Button>(kSearchButton), mSearchMode);
  showButtonOn(child<AM_View_Button>(kDirectoryButton), mDirectoryMode);
  showControl(child<AM_Layout::Stack>(kTagFilterFrameStack), mSearchMode);
  showControl(child<AM_Layout::Stack>(kManagerFrameStack), mDirectoryMode);

  // The old entries are kept for the comparison at the end; clear() puts the moved-from vector
  // into a known empty state before it is filled again.
  const std::vector<ColumnEntry> before = std::move(mColumnEntries);
  mColumnEntries.clear();
  const std::int32_t columns = std::clamp(mColumns, 0, 99);
  // With one column and the inspector shown the preset list gets none and is hidden (not a
  // negative width).
  const std::int32_t selectorColumns = std::max(0, inspector ? columns - 2 : columns - 1);
  // With mColumns 4 the manager, selector and inspector get 1, 2 and 1 columns while the inspector
  // is shown, and 1, 3 and 0 while it is hidden. An entry with 0 columns stays in the vector,
  // because layoutColumns() needs it to hide that stack.
  const ColumnEntry entries[] = {{1, child<AM_Layout::Stack>(kManagerStack)},
                                 {selectorColumns, child<AM_Layout::Stack>(kSelectorStack)},
                                 {inspector ? 1 : 0, child<AM_Layout::Stack>(kInspectorStack)}};
  for (const ColumnEntry& entry : entries)
    if (entry.stack) mColumnEntries.push_back(entry);

  if (selectorColumns != mSelectorColumns) {
    mSelectorColumns = selectorColumns;
    if (auto* selector = child<AM_View_PresetSelector>(kSelectorView)) {
      // The selector shows 1 to 10 columns; while it gets none its stack is hidden anyway.
      selector->layout().columns = std::clamp(selectorColumns, 1, 10);
      selector->layout().followScrollType();
      selector->invalidate();
    }
  }
  updateViewMenuButtons();
  const bool same = before.size() == mColumnEntries.size() &&
                    std::equal(before.begin(), before.end(), mColumnEntries.begin(),
                               [](const ColumnEntry& a, const ColumnEntry& b) {
                                 return a.columns == b.columns && a.stack == b.stack;
                               });
  // Unchanged entries with no placement pending ask for no redraw. Without this return, the call
  // from a design-mode drawing would request the next drawing again and again.
  if (same && !mLayoutDirty) return;
  mLayoutDirty = true;
  invalidate();
}

void AM_View_PresetBrowser::layoutColumns() {
  const float marginH = lengthInRange(mMarginH), marginV = lengthInRange(mMarginV);
  const float spacing = lengthInRange(mSpacing);
  // The height is rounded to the nearest whole number of rows, so that no row is cut. With a row
  // height of 20 and 95 between the margins, 4.75 becomes 5 rows and the stacks are 100 high,
  // slightly more than the space between the margins.
  const float rows = std::max(0.0f, std::round((mBounds.height - 2.0f * marginV) / mRowHeight));
  const float stackHeight = rows * mRowHeight;
  std::int64_t total = 0;
  for (const ColumnEntry& entry : mColumnEntries) total += std::max(0, entry.columns);
  // Cleared ahead of the early return, so a frame without columns does not stay dirty. In that
  // case the stacks are left as they are.
  mLayoutDirty = false;
  if (total == 0) return;
  const float count = float(total);
  // What remains after both margins and the gaps is shared equally. With a width of 1000, 4
  // columns, spacing 4 and margin 2, that is (1000 - (12 + 4)) / 4 = 246 per column.
  const float columnWidth =
      std::max(0.0f, (mBounds.width - ((count - 1.0f) * spacing + 2.0f * marginH)) / count);
  float x = mBounds.x + marginH;
  for (const ColumnEntry& entry : mColumnEntries) {
    // A hidden stack does not advance x, so it leaves no gap behind.
    if (entry.columns <= 0) {
      showControl(entry.stack, false);
      continue;
    }
    // Read before the stack is shown, because a stack that was hidden is laid out again below even
    // if its rectangle is the same as before.
    const bool wasVisible = entry.stack->isVisible(false);
    showControl(entry.stack, true);
    const float n = float(entry.columns);
    // A stack also covers the gaps between its own columns: 2 columns of 246 with spacing 4 give
    // 496, and the next stack starts 500 further on, as after two single columns. The fraction cut
    // off by floor() gathers at the right edge.
    const float width = std::floor((n - 1.0f) * spacing + n * columnWidth);
    const AM_Rect placed{x, mBounds.y + marginV, width, stackHeight};
    // Unchanged stacks must stay untouched. This method also runs in drawings where nothing is
    // dirty, and an unconditional invalidate() would make each of them ask for another.
    const AM_Rect& old = entry.stack->bounds();
    if (placed.x != old.x || placed.y != old.y || placed.width != old.width ||
        placed.height != old.height || !wasVisible) {
      entry.stack->setBoundsDirect(placed);
      entry.stack->markNeedsLayout();
      entry.stack->invalidate();
    }
    x += width + spacing;
  }
}

void AM_View_PresetBrowser::drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                                          bool overlays) {
  // In design mode the children may have been renamed, added or deleted since the last drawing.
  if (getFlags() & kFlagEditable) bindChildren(false);
  // The stacks are placed before they draw.
  if (mLayoutDirty || getFlags() != 0) layoutColumns();
  AM_ViewControl::drawInRectOwn(context, dirty, content, overlays);
}

void AM_View_PresetBrowser::draw(AM_Context* context) {
  if (!context) return;
  // Colour slot 0 is filled first, so the two frame graphics lie over it. Colour slot 1 and the
  // other graphics belong to the indicator and are not painted here.
  if (AM_Colour* fill = getColour(0)) {
    context->setPaintColour(fill);
    context->fillRect(mBounds);
  }
  for (std::int32_t slot = 0; slot < 2; ++slot)
    if (AM_Graphic* graphic = getGraphic(slot)) graphic->paint(context, mBounds, 1.0f);
}

void AM_View_PresetBrowser::visibilityOwn(bool visible, std::uint32_t layerMask,
                                          bool withSiblings) {
  // Has to be worked out before the base class applies the change, as isVisible() would then give
  // the new value. A repeated call or one for other layers counts as no change; otherwise showing
  // a visible frame again would take a new snapshot over the one to restore.
  const bool changes = (getLayerMask() & layerMask) != 0 && isVisible(false) != visible;
  AM_ViewControl::visibilityOwn(visible, layerMask, withSiblings);
  if (!changes) return;
  if (visible) {
    // Showing the frame showed every pane; the mode and the columns hide theirs again.
    mLayoutDirty = true;
    // The entries are usually the same as before hiding, so the dirty flag set above is what gets
    // this call past the early return for unchanged columns and has the stacks with 0 columns
    // hidden again.
    applyLayoutMode();
    updatePathDisplay();
  }
  if (ModulePresetList* list = mainList()) {
    // The snapshot lasts as long as the frame is shown: the restore button goes back to what was
    // current when the frame appeared. The label reads the snapshot, so it is updated after the
    // capture or the drop.
    if (visible) {
      list->captureRevertSnapshot();
      updateRestoreLabel();
    } else {
      list->dropRevertSnapshot();
      updateRestoreLabel();
    }
  }
}

// ---- the small updates ----------------------------------------------------------------------

void AM_View_PresetBrowser::updateViewMenuButtons() {
  auto* hiddenInfo = child<AM_View_Button>(kViewMenuButtonPS);
  auto* shownInfo = child<AM_View_Button>(kViewMenuButtonPI);
  ModulePresetList* list = mainList();
  // Both buttons must exist before either is switched; with one of them missing, the other keeps
  // its state and the menu stays reachable.
  if (!hiddenInfo || !shownInfo || !list) return;
  const bool inspector = list->preferences().showPresetInspector.value();
  showControl(hiddenInfo, !inspector);
  showControl(shownInfo, inspector);
}

void AM_View_PresetBrowser::updatePathDisplay() {
  auto* label = child<AM_View_Label>(kDisplayPathLabel);
  ModulePresetList* list = mainList();
  if (!label || !list) return;
  const std::string path = AM_Presets::narrowPath(list->selectedFolderPath());
  if (auto* rootStack = child<AM_Layout::Stack>(kDisplayRootStack)) {
    // At the root there is no path worth showing, so its stack is hidden. A change of visibility
    // alters the arrangement, which is why the manager stack is asked for a new layout and not
    // just a redraw.
    const bool visible = path != kFrameRootPath;
    if (rootStack->isVisible(false) != visible) {
      showControl(rootStack, visible);
      if (auto* manager = child<AM_Layout::Stack>(kManagerStack)) manager->markNeedsLayout();
      invalidate();
    }
  }
  showLabelText(label, path);
}

void AM_View_PresetBrowser::updateRestoreLabel() {
  ModulePresetList* list = mainList();
  auto* label = child<AM_View_Label>(kRestoreLabel);
  if (!list || !label) return;
  // Without a snapshot (the frame hidden) there is nothing to restore: no name.
  const PresetRevertSnapshot* snapshot = list->revertSnapshot();
  showLabelText(label, snapshot ? snapshot->name : std::string());
}

void AM_View_PresetBrowser::updateJunkButton() {
  // The sense is reversed: the button is lit while junk presets are hidden.
  if (ModulePresetList* list = mainList())
    showButtonOn(child<AM_View_Button>(kShowJunkButton), !list->showJunk());
}

void AM_View_PresetBrowser::updateTagInspectorButton() {
  if (ModulePresetList* list = mainList())
    showButtonOn(child<AM_View_Button>(kShowTagInspectorButton), list->isTagInspectorShown());
}

void AM_View_PresetBrowser::setSearchFieldEnabled(bool enabled) {
  if (auto* field = child<AM_View_TextInput>(kSearchTextInput);
      field && field->isEnabled() != enabled)
    field->setEnabled(enabled);
}

void AM_View_PresetBrowser::showLibraryState(const char* text, std::int32_t state) {
  auto* indicator = child<AM_StateButton::Control>(kIndicator);
  // Busy messages may repeat; the same caption and state cause no redraw.
  if (!indicator || (indicator->caption == text && indicator->currentState == state)) return;
  indicator->caption = text;
  indicator->currentState = state;
  indicator->invalidate();
}

// ---- messages -------------------------------------------------------------------------------

void AM_View_PresetBrowser::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                    void* data) {
  // Each case leaves through break, so the base class receives every message after the frame has
  // handled it.
  switch (code) {
    case kPaneToggled:
      updateViewMenuButtons();
      updateSearchText();
      break;
    case PresetListMessage::kPresetsChanged:
      updateRestoreLabel();
      break;
    case PresetListMessage::kFolderContents:
    case PresetListMessage::kFolderTree:
      updatePathDisplay();
      updateJunkButton();
      break;
    case AM_ViewMessage::kViewInitialized:
      bindChildren(true);
      break;
    case kRestorePreset:
      if (ModulePresetList* list = mainList()) list->revertToSnapshot();
      break;
    case PresetListMessage::kSearches:
      // When the search lists of this list change, the current search is dropped if its entry is
      // no longer in the history. Entries are compared by identity, not by text. While the history
      // cannot be used, the search is kept.
      if (ModulePresetList* list = mainList();
          list && mCurrentSearch && textEquals(data, list->shortName())) {
        if (AM_Presets::SearchList* history = usableHistory(*list)) {
          const auto& items = history->items();
          if (std::find(items.begin(), items.end(), mCurrentSearch) == items.end()) clearSearch();
        }
      }
      break;
    case kSearchFolderEnd:
      clearSearch();
      break;
    case PresetListMessage::kFolderShown:
      followSearchFolder(static_cast<const char*>(data));
      break;
    case PresetListMessage::kTagInspector:
      updateTagInspectorButton();
      break;
    case PresetListMessage::kLibraryReady:
      // Counterpart of the two cases below, which lock the search field until the library reports
      // ready again.
      setSearchFieldEnabled(true);
      showLibraryState("ready", 0);
      break;
    case PresetListMessage::kLibraryBusy:
      setSearchFieldEnabled(false);
      showLibraryState(argument == 2 ? "wait" : "scan", 1);
      break;
    case PresetListMessage::kLibraryRebuilding:
      setSearchFieldEnabled(false);
      showLibraryState("refresh", 1);
      break;
    case kShowDirectory:
      // The two modes exclude each other, so both flags are set before the layout is applied. The
      // current search survives the switch; its text is written again because updateSearchText()
      // formats it differently in directory mode.
      mDirectoryMode = true;
      mSearchMode = false;
      applyLayoutMode();
      if (auto* manager = child<AM_Layout::Stack>(kManagerStack)) manager->markNeedsLayout();
      updateSearchText();
      break;
    case kShowSearch:
      enterSearchMode();
      break;
    case kShowSearchFresh:
      enterSearchMode();
      // Cleared after entering the mode, so the next text or tag change edits the current entry in
      // place and does not add another.
      mSearchAdopted = false;
      break;
    case PresetListMessage::kTaggerShown:
      if (ModulePresetList* list = mainList()) list->setTaggerShown(argument != 0);
      break;
    default:
      break;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

void AM_View_PresetBrowser::timer() {
  auto* indicator = child<AM_StateButton::Control>(kIndicator);
  if (!indicator) return;
  const float step = std::floor(progress(indicator) * kProgressSteps);
  if (step != mLastProgressStep) {
    mLastProgressStep = step;
    indicator->invalidate();
  }
}

float AM_View_PresetBrowser::progress(AM_ViewControl* /*control*/) {
  ModulePresetList* list = mainList();
  // Without a list the bar is empty. A list with no library, or with a status that is not usable,
  // counts as finished and gives 1.
  if (!list) return 0.0f;
  if (!list->library()) return 1.0f;
  const int status = list->library()->impl().publishedStatus();
  if (!usableStatus(status)) return 1.0f;
  return std::clamp(list->library()->impl().scanProgress(), 0.0f, 1.0f);
}

// ---- mouse and menus ------------------------------------------------------------------------

bool AM_View_PresetBrowser::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // The answer is false on all paths, even when a menu was opened or a folder shown, so the caller
  // treats the click as not taken.
  auto* label = child<AM_View_Label>(kDisplayPathLabel);
  ModulePresetList* list = mainList();
  if (!label || !list || !pointInside(label->bounds(), point)) return false;
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    showPathMenu(point);
    return false;
  }
  // A plain click on the path shows the selected folder's presets, unless that folder is the one
  // on show.
  PresetFolder* selected = list->selectedFolder();
  if (selected && selected != list->currentFolder()) list->showFolder(selected, 1);
  return false;
}

bool AM_View_PresetBrowser::buildPathMenu(AM_Menu::Menu& menu) {
  ModulePresetList* list = mainList();
  if (!list || !list->rootFolder()) return false;
  // From the selected folder up to the root, each by the last part of its tree path.
  std::filesystem::path path = list->selectedFolderPath();
  // Each pass drops the last part of the path: "\Bass\Deep" gives the entries "Deep", "Bass" and
  // "/". The loop ends at the root, or at a path without a backslash; the guard is an upper bound
  // on the number of entries.
  for (std::size_t guard = 0; guard < 4096; ++guard) {
    const std::string text = AM_Presets::narrowPath(path);
    const bool root = text.empty() || text == kFrameRootPath;
    const std::size_t cut = text.find_last_of('\\');
    const std::string name = root ? "/" : text.substr(cut == std::string::npos ? 0 : cut + 1);
    // The action holds its own copy of the path and finds the list and folder when chosen, because
    // either may have gone since the menu was built. A path that no longer leads to a folder does
    // nothing.
    menu.addAction(name, [this, path, root] {
      ModulePresetList* target = mainList();
      if (!target || !target->rootFolder()) return;
      PresetFolder* folder =
          root ? target->rootFolder() : target->rootFolder()->findFolderByTreePath(path, false);
      if (folder) target->selectFolder(folder);
    });
    if (root || cut == std::string::npos) break;
    // A backslash at position 0 means the parent is the root; cutting there would leave an empty
    // string, so the root path is put in its place.
    path = AM_Presets::widePath(cut == 0 ? std::string(kFrameRootPath) : text.substr(0, cut));
  }
  return true;
}

void AM_View_PresetBrowser::showPathMenu(const AM_Point& point) {
  AM_Menu::Menu menu;
  if (mViewMan && buildPathMenu(menu)) viewParts()->menus().popupMenuAt(point, 0, menu);
}

bool AM_View_PresetBrowser::buildViewMenu(AM_Menu::Menu& menu) {
  ModulePresetList* list = mainList();
  if (!list) return false;
  const bool inspector = list->preferences().showPresetInspector.value();
  menu.addAction("Show Preset Info",
                 [this] {
                   if (ModulePresetList* target = mainList()) {
                     PreferencesSyncedValue<bool>& shown =
                         target->preferences().showPresetInspector;
                     // Toggles the value as it is when the entry is chosen, not the one read while
                     // the menu was built.
                     shown.set(!shown.value());
                     applyLayoutMode();
                   }
                 })
      ->setCheckable(true, inspector);
  // The tags entry is offered once the taxonomy is loaded and has at least two groups. The loaded
  // test comes first, since the groups are read from the taxonomy.
  const bool groups = list->library() && list->library()->impl().taxonomyLoaded() &&
                      list->library()->impl().taxonomy().groups().size() >= 2;
  if (groups) {
    AM_Menu::Action* tags = menu.addAction("Show Tags In Preset Info", [this] {
      if (ModulePresetList* target = mainList()) {
        target->toggleTagInspector();
        applyLayoutMode();
      }
    });
    tags->setCheckable(true, list->isTagInspectorShown());
    // While the inspector is hidden the entry can be ticked but not chosen.
    tags->setEnabled(inspector);
  }
  return true;
}

void AM_View_PresetBrowser::showViewMenu(const AM_Point& point) {
  AM_Menu::Menu menu;
  if (mViewMan && buildViewMenu(menu)) viewParts()->menus().popupMenuAt(point, 0, menu);
}

bool AM_View_PresetBrowser::contextClick(AM_ViewControl* /*control*/, const AM_Point& point,
                                         std::uint32_t /*flags*/, bool& result) {
  // Two answers go back: the return value says whether the frame took the click, and result
  // carries what the menu call returned. A false return leaves result untouched.
  if (!mainList() || !mViewMan) return false;
  AM_Menu::Menu menu;
  buildViewMenu(menu);
  result = viewParts()->menus().popupMenuAt(point, 0, menu);
  return true;
}

bool AM_View_PresetBrowser::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  return open ? viewParts()->menus().showMenu() : true;
}

// ---- the search -----------------------------------------------------------------------------

std::optional<std::string> AM_View_PresetBrowser::folderFilter() const {
  ModulePresetList* list = mainList();
  if (!list) return std::nullopt;
  const std::string path = AM_Presets::narrowPath(list->selectedFolderPath());
  // Nullopt means the search is not limited to a folder. Otherwise the selected path gets a
  // trailing star: "\Bass\Deep" becomes "\Bass\Deep*".
  if (path.empty() || path == kFrameRootPath || path == "/") return std::nullopt;
  return path + "*";
}

void AM_View_PresetBrowser::startSearch(const std::string& text,
                                        const std::vector<std::int64_t>& included,
                                        const std::vector<std::int64_t>& allInGroup) {
  ModulePresetList* list = mainList();
  AM_Presets::SearchList* history = list ? usableHistory(*list) : nullptr;
  if (!history) return;
  // Adding the entry and showing its folder can send messages back to this frame, where
  // followSearchFolder() calls clearSearch(). While the depth is above 0 that call does nothing,
  // so the search being started is not wiped out.
  ++mSearchDepth;
  if (std::shared_ptr<AM_Presets::SearchItem> item =
          history->add(text, included, allInGroup, folderFilter(), std::nullopt)) {
    // Set before the folder is shown: showSearchFolder() looks for this entry, and
    // followSearchFolder() recognises it as the frame's own and does not adopt it. If add()
    // returns null, the earlier search stays current.
    mCurrentSearch = std::move(item);
    showSearchFolder(*list);
  }
  --mSearchDepth;
}

void AM_View_PresetBrowser::showSearchFolder(ModulePresetList& list) {
  if (!list.rootFolder() || !mCurrentSearch) return;
  PresetFolder* found = nullptr;
  // The walk has no early end, so the lambda skips the remaining folders after the first match.
  // The folder is shown after the walk, since showing it could change the tree being walked.
  forEachFolder(*list.rootFolder(), [&](PresetFolder& folder) {
    if (found) return;
    if (auto* search = dynamic_cast<PresetSearchItemFolder*>(&folder);
        search && search->searchHandle() == mCurrentSearch)
      found = search;
  });
  if (found) list.showFolder(found, 1);
}

void AM_View_PresetBrowser::clearSearch() {
  if (mSearchDepth > 0) return;
  ModulePresetList* list = mainList();
  // The entry's ID is needed to remove its duplicates from the history, so this comes before the
  // reset. With no usable history the search is still forgotten.
  if (mCurrentSearch && list)
    if (AM_Presets::SearchList* history = usableHistory(*list))
      history->removeDuplicatesOf(mCurrentSearch->ID);
  mCurrentSearch.reset();
  mSearchAdopted = false;
  if (AM_TagFilterSelection* filter = tagFilter()) filter->setSelections({}, {});
  if (auto* field = child<AM_View_TextInput>(kSearchTextInput)) {
    field->setText("");
    field->invalidate();
  }
}

void AM_View_PresetBrowser::enterSearchMode() {
  // An empty search gives later text and tag changes an entry to work on. If the history is not
  // usable none is started, yet the mode changes all the same.
  if (!mCurrentSearch) startSearch("", {}, {});
  mSearchMode = true;
  mDirectoryMode = false;
  applyLayoutMode();
  if (auto* manager = child<AM_Layout::Stack>(kManagerStack)) manager->markNeedsLayout();
  updateSearchText();
}

void AM_View_PresetBrowser::tagFilterChanged(const std::vector<std::int64_t>& includedTags,
                                             const std::vector<std::int64_t>& allInGroup) {
  ModulePresetList* list = mainList();
  if (!list) return;
  // Three cases: no search yet starts one; an adopted entry is left as it is and a new one is
  // started from its text; the frame's own entry is changed in place, so a series of tag clicks
  // does not fill the history.
  if (!mCurrentSearch) {
    startSearch("", includedTags, allInGroup);
  } else if (mSearchAdopted) {
    mSearchAdopted = false;
    // A copy is needed because startSearch() replaces mCurrentSearch, which may have been the last
    // owner of the item and its text.
    const std::string text = mCurrentSearch->userInput;
    startSearch(text, includedTags, allInGroup);
  } else if (AM_Presets::SearchList* history = usableHistory(*list)) {
    history->updateFromInput(*mCurrentSearch, mCurrentSearch->userInput, includedTags, allInGroup);
    list->refreshPresetList(true);
  }
}

void AM_View_PresetBrowser::textChanged(AM_View_TextInput* input, const std::string& text,
                                        bool endFlag) {
  // Text from other fields that use this frame as their delegate is ignored.
  if (!input || input != child<AM_View_TextInput>(kSearchTextInput)) return;
  ModulePresetList* list = mainList();
  if (!list) return;
  AM_TagFilterSelection* filter = tagFilter();
  // Both selections are copied up front, because starting a search can change what the filter
  // holds.
  const std::vector<std::int64_t> included =
      filter ? filter->includedTags() : std::vector<std::int64_t>{};
  const std::vector<std::int64_t> groups =
      filter ? filter->allInGroupGroups() : std::vector<std::int64_t>{};
  // For an existing search the tags count in search mode alone. Typing in directory mode passes
  // empty lists, and the filter is set from the resulting query at the end.
  const bool filterTags = filter && mSearchMode;
  if (!mCurrentSearch) {
    // With tags and groups both chosen, a search starts on either kind of event. Otherwise the
    // closing event, with endFlag set, starts none, so finishing input without a current search
    // leaves things as they are.
    if (filter && !included.empty() && !groups.empty())
      startSearch(text, included, groups);
    else if (!endFlag)
      startSearch(text, filter ? included : std::vector<std::int64_t>{},
                  filter ? groups : std::vector<std::int64_t>{});
  } else if (mSearchAdopted) {
    mSearchAdopted = false;
    startSearch(text, filterTags ? included : std::vector<std::int64_t>{},
                filterTags ? groups : std::vector<std::int64_t>{});
  } else if (AM_Presets::SearchList* history = usableHistory(*list)) {
    history->updateFromInput(*mCurrentSearch, text,
                             filterTags ? included : std::vector<std::int64_t>{},
                             filterTags ? groups : std::vector<std::int64_t>{});
    list->refreshPresetList(true);
  }
  // The field and the filter are refreshed from the stored query, so they show what the search
  // really uses, not what was passed in.
  updateSearchText();
  if (mCurrentSearch && filter)
    filter->setSelections(mCurrentSearch->query.tagsIncluded, mCurrentSearch->query.allInGroup);
}

void AM_View_PresetBrowser::followSearchFolder(const char* shortName) {
  // Whatever folder is shown, the previous search ends first, so going to an ordinary folder
  // leaves the field and the filter empty. During startSearch() this call has no effect.
  clearSearch();
  ModulePresetList* list = mainList();
  if (!list || !shortName || list->shortName() != shortName) return;
  auto* folder = dynamic_cast<PresetSearchItemFolder*>(list->currentFolder());
  // A folder whose entry is already current was shown by startSearch() and needs no adopting.
  if (!folder || folder->searchHandle() == mCurrentSearch || !folder->searchHandle()) return;
  // This shared pointer keeps the entry alive, and with it the query reference below, while the
  // message and the filter call run.
  const std::shared_ptr<AM_Presets::SearchItem> entry = folder->searchHandle();
  AM_TagFilterSelection* filter = tagFilter();
  const AM_Presets::SearchQuery& query = entry->query;
  if (filter && (!query.tagsIncluded.empty() || !query.allInGroup.empty())) {
    const AM_Tags::TagGroup* group = nullptr;
    if (list->library() && list->library()->impl().taxonomyLoaded()) {
      const AM_Tags::Description& taxonomy = list->library()->impl().taxonomy();
      group = !query.allInGroup.empty() ? taxonomy.findGroupID(query.allInGroup.front())
                                        : taxonomy.groupHoldingTag(query.tagsIncluded.front());
    }
    // The first group, or the group that holds the first included tag, decides what to open. A
    // group with a parent is a subgroup, which is opened before its tags are selected in the
    // filter.
    if (group && group->parentID)
      send(0, kOpenSubGroup, std::int32_t(group->groupID),
           const_cast<char*>(list->shortName().c_str()));
    filter->setSelections(query.tagsIncluded, query.allInGroup);
  }
  mCurrentSearch = entry;
  // From now on the first edit starts a new entry, so looking back at an old search and typing
  // does not alter that old entry.
  mSearchAdopted = true;
  updateSearchText();
}

void AM_View_PresetBrowser::updateSearchText() {
  auto* field = child<AM_View_TextInput>(kSearchTextInput);
  ModulePresetList* list = mainList();
  // The query's text is formed with the taxonomy, so until that is loaded the field keeps what it
  // shows.
  if (!field || !mCurrentSearch || !list || !list->library() ||
      !list->library()->impl().taxonomyLoaded())
    return;
  const std::string text = mCurrentSearch->query.displayString(list->library()->impl().taxonomy(),
                                                               mDirectoryMode ? 1 : 0);
  field->setText(text.c_str());
  field->invalidate();
}
