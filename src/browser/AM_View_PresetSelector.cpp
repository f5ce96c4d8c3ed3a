/*
 * Shows the items of one preset list as scrolling rows and turns clicks, keys, renames, drags and
 * drops into calls on that list. A parameter port, a saver or the first showing gives a list name,
 * which bindList resolves to mList; nearly everything else works through that pointer and does
 * little or nothing while it is null. draw arranges mLayout, and the mouse code then tests points
 * against the geometry this leaves, so hits refer to the last drawn state. Changes made by the
 * list come back through receive, which scrolls or repaints. Presets are remembered by path
 * between events, because a load or rename can refill the items and invalidate pointers into them.
 */
#include "AM_View_PresetSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetVocabulary.h"
#include "AM_PropertyLine.h"
#include "AM_RootView.h"
#include "AM_TextUtils.h"
#include "AM_ViewInputRouter.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "AM_View_PresetSaver.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "PresetZipExport.h"

namespace fs = std::filesystem;

namespace {

// Order matters: the slots are read by position through the colour constants, so a name moved here
// changes which colour a row gets. A name may have at most 31 characters plus its terminator.
const char kSelectorColourNames[AM_View_PresetSelector::kColourCount][32] = {
    "PresetSelectorBackground",
    "Text",
    "HiliteBack",
    "HiliteText",
    "ScrollBorder",
    "ScrollBar",
    "FavText",
    "FavHiliteText",
    "FavBack",
    "FavHiliteBack",
    "JunkText",
    "JunkHiliteText",
    "JunkBack",
    "JunkHiliteBack"};
// Slot 0 is the background and a row's icon is slot mark + 1: mark 0 takes "JunkIcon", mark 1
// "FavIcon1" and mark 8 "FavIcon8". Inserting a name in between would shift the icons.
const char kSelectorGraphicNames[AM_View_PresetSelector::kGraphicCount][32] = {
    "PresetSelectorBackground",
    "JunkIcon",
    "FavIcon1",
    "FavIcon2",
    "FavIcon3",
    "FavIcon4",
    "FavIcon5",
    "FavIcon6",
    "FavIcon7",
    "FavIcon8"};
const std::uint32_t kPresetTextTypes[] = {k_chunkText};
const ParameterPortDescription kSelectorPorts[] = {{0, "MPreset", 1, kPresetTextTypes}};

constexpr std::int32_t kDropSourceSelector = 2;
constexpr std::uint32_t kShift = modifierBit(AM_Modifier::kShift);
constexpr std::uint32_t kAlt = modifierBit(AM_Modifier::kAlt);

// The right and bottom edges are outside, so adjoining rectangles never both claim a point. An
// empty rectangle contains nothing, which is how an absent scroll bar is passed over.
bool selectorContains(const AM_Point& p, const AM_Rect& r) {
  return r.width > 0.0f && p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

}  // namespace

// The promised "Presets.zip" of a Shift+Alt drag: the selection as it was when the drag began,
// packed when a drop asks for it.
class AM_View_PresetSelector::ZipItem final : public AM_Clipboard::Item,
                                              public AM_Clipboard::PromiseContext {
 public:
  explicit ZipItem(std::vector<fs::path> paths)
      : Item(kFiles, AM_Clipboard::kZip), mPaths(std::move(paths)) {
    // The item is its own promise context, so the context lives exactly as long as the item that
    // points to it.
    promised = true;
    promise = this;
    setUserData("DropName", std::string("Presets") + ".zip");
  }
  std::vector<fs::path> getPromisedPaths(AM_Clipboard::Item&, const fs::path& directory) override {
    return writePromisedPresetsZip(directory, mPaths);
  }

 private:
  std::vector<fs::path> mPaths;
};

const AM_ControlTraits AM_View_PresetSelector::kTraits{.typeName = "PresetSelector",
                                                       .designMenuOrder = 230,
                                                       .defaultWidth = 400,
                                                       .defaultHeight = 400,
                                                       .ports = kSelectorPorts,
                                                       .colourSlots = kSelectorColourNames,
                                                       .graphicSlots = kSelectorGraphicNames};

AM_View_PresetSelector::AM_View_PresetSelector(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  // Runs after setup, so a text colour that is already set wins; black is only the fallback.
  // Without a view manager the slot stays empty and the drawing code uses opaque black itself.
  if (!mColourSlots[kText] && mViewMan)
    mColourSlots[kText] = viewParts()->graphics().findColour("black");
  mLabelText = getName();
  static const char kScrollTypeNames[3][32] = {"vertical", "horizontal", "auto"};
  mProperties[0] = AM_View_Property::makeInt("Columns", &mLayout.columns, 1, 10, 1);
  mProperties[1] =
      AM_View_Property::makeInt("ScrollType", &mLayout.scrollType, 0, 2, 0, kScrollTypeNames, 3);
  // Entries 0 and 1 are the two layout properties above; the resize properties start at entry 2,
  // so another property of this class must move this start.
  fillResizeProperties(&mProperties[2]);
}

AM_View_PresetSelector::~AM_View_PresetSelector() {
  // A press hands this control to the input router through beginDrag, so the router has to let go
  // of the pointer before the control is gone.
  if (mViewMan) viewParts()->input().cancelDrag(this);
  // An open rename entry ends before the control goes; its end then finds nothing to do.
  if (mViewMan && viewParts()->textEntry().textEntryOwner() == this) {
    mMenuTarget.clear();
    viewParts()->textEntry().abortTextInput(false);
  }
}

// One buffer for the whole process: the text entry edits it in place and renameFinished reads it
// back, so it holds the text of one rename at a time. Being static, it also outlives the control
// that started the entry.
char* AM_View_PresetSelector::renameBuffer() {
  static char buffer[kRenameBufferSize] = {};
  return buffer;
}

// ---- The list

void AM_View_PresetSelector::connectParameterPort(std::int32_t port,
                                                  const ParameterInfo* parameter) {
  // Port 0 names the list: the parameter's long name is the list's name, and its short name
  // without the trailing number is the module type. Other ports, or a null parameter, only reach
  // the base class.
  if (port == 0 && parameter && mViewMan && viewParts()->values()) {
    mListName = parameter->longName;
    std::string moduleType = parameter->shortName;
    // Strips digits and spaces from the end, so "Osc 12" becomes "Osc" and instances of one module
    // type share a type name. Digits inside the name stay.
    while (!moduleType.empty() && (std::isdigit(static_cast<unsigned char>(moduleType.back())) ||
                                   moduleType.back() == ' '))
      moduleType.pop_back();
    // A negative maximum is raised to 0 first, because converting a negative double to an unsigned
    // integer is undefined.
    const double maximum = std::max(0.0, double(parameter->maxValue));
    // The list has to be created before bindList looks it up by name, otherwise mList could stay
    // null.
    viewParts()->values()->createPresetList(mListName.c_str(), moduleType.c_str(),
                                            AM_ViewPresetList::kKindModule, std::uint64_t(maximum));
    bindList(mListName);
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

// Keeps the saver's name and not its pointer, so a saver deleted later is simply not found by
// attachedSaver. A null saver detaches the present one.
void AM_View_PresetSelector::attachSaver(const std::string& listName, AM_View_PresetSaver* saver) {
  mSaverName = saver ? saver->getName() : "";
  bindList(listName);
}

AM_View_PresetSaver* AM_View_PresetSelector::attachedSaver() const {
  if (mSaverName.empty()) return nullptr;
  return dynamic_cast<AM_View_PresetSaver*>(findInEditor(mSaverName.c_str()));
}

void AM_View_PresetSelector::tellSaver(const std::string& name) {
  AM_View_PresetSaver* saver = attachedSaver();
  if (!saver || !mList) return;
  // A limit of 0 or less means no limit. With a limit of 32, a name of 31 bytes is passed on
  // unchanged and one of 32 bytes goes through truncateUtf8; lengths are counted in bytes, not
  // characters.
  const std::int64_t length = mList->maxNameLength();
  saver->setPresetName(length > 0 && std::int64_t(name.size()) >= length
                           ? AM_STD::truncateUtf8(name, std::size_t(length))
                           : name);
}

// The name is kept even when no list is found, so that receive can try the same name again later.
// A list of another class also leaves mList null. The pointer is borrowed from the value store and
// not owned here.
void AM_View_PresetSelector::bindList(const std::string& name) {
  mListName = name;
  mList = nullptr;
  if (mViewMan && viewParts()->values())
    mList =
        dynamic_cast<ModulePresetList*>(viewParts()->values()->findPresetList(mListName.c_str()));
  invalidate();
}

void AM_View_PresetSelector::visibilityOwn(bool visible, std::uint32_t layerMask,
                                           bool withSiblings) {
  AM_ViewControl::visibilityOwn(visible, layerMask, withSiblings);
  // Only a selector that was never given a name falls back to the main list; one whose named list
  // was not found keeps waiting for that list.
  if (visible && mListName.empty()) bindList(std::string(AM_PresetVocabulary::kPresets));
}

// The looser of the two library checks: it lets rows be drawn, clicked and reached by keys in
// statuses 2 and 3 as well as when ready. A list without a library counts as usable.
bool AM_View_PresetSelector::libraryUsable() const {
  if (!mList || !mList->library()) return true;
  const int status = mList->library()->impl().publishedStatus();
  return status == 2 || status == 3 || status == AM_Presets::kStatusReady;
}

// The stricter check, required before a drag starts or a drop is accepted, since both work on the
// preset files themselves.
bool AM_View_PresetSelector::libraryReady() const {
  return !mList || !mList->library() ||
         mList->library()->impl().publishedStatus() == AM_Presets::kStatusReady;
}

std::int32_t AM_View_PresetSelector::itemCount() const {
  return mList ? std::int32_t(mList->items().size()) : 0;
}

// An index outside the list gives null, and callers rely on it for clicks beside the rows and for
// column steps past either end. The pointer goes into the list's own items and must not be kept
// across a load or refill.
const PresetListItem* AM_View_PresetSelector::itemAt(std::int32_t index) const {
  if (!mList || index < 0 || index >= itemCount()) return nullptr;
  return &mList->items()[std::size_t(index)];
}

std::vector<fs::path> AM_View_PresetSelector::selectedItemPaths() const {
  std::vector<fs::path> paths;
  if (!mList || mList->selection().empty()) return paths;
  // The selection can hold paths that are not among the current items; those are left out and the
  // rest keep their selection order. The set makes this one pass over each list instead of a
  // search per path.
  std::unordered_set<std::string> shown;
  shown.reserve(mList->items().size());
  for (const PresetListItem& item : mList->items()) shown.insert(item.fullPath().native());
  for (const fs::path& path : mList->selection())
    if (shown.count(path.native())) paths.push_back(path);
  return paths;
}

std::int32_t AM_View_PresetSelector::selectedItemCount() const {
  return std::int32_t(selectedItemPaths().size());
}

// ---- Drawing

void AM_View_PresetSelector::draw(AM_Context* context) {
  // The look properties write columns and scroll type directly.
  mLayout.columns = std::clamp(mLayout.columns, 1, 10);
  mLayout.followScrollType();
  if (!mList || !context) return;
  const AM_Rect& b = mBounds;
  context->setFontSize(mTextSize);
  if (AM_Graphic* background = mGraphicSlots[0]) background->paint(context, b, 1.0f);
  if (AM_Colour* background = mColourSlots[kBackground]) {
    context->setPaintColour(background);
    context->fillRect(b);
  }
  if (mColourSlots[kText])
    context->setPaintColour(mColourSlots[kText]);
  else
    context->setPaintRGBA(0.0f, 0.0f, 0.0f, 1.0f);
  // While the library cannot be used, a message replaces the rows; mouseDown and handleKey make
  // the same check, so rows that are not drawn cannot be clicked either.
  if (!libraryUsable()) {
    context->drawText("updating database...", b, 1, true);
    return;
  }
  if (mList->items().empty()) {
    context->drawText("folder empty", b, 1, true);
    return;
  }
  std::vector<PresetSelectorLayout::Cell> cells;
  // Has to run before the bar and thumb are drawn, because they are read from the same layout
  // object, as pressOnBar and mouseDrag do later.
  mLayout.arrange(itemCount(), b, &cells);
  // The selection looked up once per draw, not once per row: it may hold the whole folder.
  std::unordered_set<std::string> selection;
  if (!cells.empty()) {
    selection.reserve(mList->selection().size());
    for (const fs::path& path : mList->selection()) selection.insert(path.native());
  }
  for (const PresetSelectorLayout::Cell& cell : cells) {
    const PresetListItem& item = mList->items()[std::size_t(cell.index)];
    // In vertical mode the clip leaves out the 16 pixels of the icon column: a cell at x 10 with
    // width 200 clips its text to 26 up to 210. In horizontal mode it spans the whole column
    // width, which keeps a long name out of the next column.
    const AM_Rect clip = mLayout.horizontal()
                             ? AM_Rect{cell.x, cell.y, cell.width, b.height}
                             : AM_Rect{cell.x + 16.0f, cell.y, cell.width - 16.0f, 16.0f};
    drawRow(context, item, selection.count(item.fullPath().native()) != 0, cell.x, cell.y,
            cell.width, clip);
  }
  if (mLayout.step > 0.0f || mLayout.bar.width > 0.0f) {
    if (AM_Colour* border = mColourSlots[kScrollBorder]) {
      context->setPaintColour(border);
      context->strokeRect(mLayout.bar, 1.0f);
    }
    if (AM_Colour* thumb = mColourSlots[kScrollBar]) {
      context->setPaintColour(thumb);
      context->fillRect(mLayout.thumb);
    }
  }
}

void AM_View_PresetSelector::drawRow(AM_Context* context, const PresetListItem& item, bool selected,
                                     float x, float y, float width, const AM_Rect& clip) {
  // -1 stands for an item without data, 0 is junk and 1 or more is a favourite; the choices of
  // colour and icon below follow from this number.
  const int mark = item.data() ? item.data()->mark : -1;
  auto slot = [this](std::int32_t index) { return mColourSlots[index]; };
  AM_Colour* back = nullptr;
  if (selected) {
    if (mark >= 1 && slot(kFavHiliteBack))
      back = slot(kFavHiliteBack);
    else if (mark == 0 && slot(kJunkHiliteBack))
      back = slot(kJunkHiliteBack);
    else
      back = slot(kHiliteBack);
  }
  // Reached for unselected rows and for selected ones without a highlight colour. A selected row
  // with mark 3 tries the favourite highlight, then the general highlight, then the plain
  // favourite background; if none is set, nothing is filled.
  if (!back) {
    if (mark >= 1)
      back = slot(kFavBack);
    else if (mark == 0)
      back = slot(kJunkBack);
  }
  if (back) {
    context->setPaintColour(back);
    context->fillRect({x, y + 3.0f, width, 14.0f});
  }
  // Each later test overrides the earlier ones, so the colour for the mark beats the general
  // highlight, which beats the plain text colour. An empty slot leaves the previous choice
  // standing.
  AM_Colour* text = slot(kText);
  if (selected && slot(kHiliteText)) text = slot(kHiliteText);
  if (mark >= 1 && slot(selected ? kFavHiliteText : kFavText))
    text = slot(selected ? kFavHiliteText : kFavText);
  if (mark == 0 && slot(selected ? kJunkHiliteText : kJunkText))
    text = slot(selected ? kJunkHiliteText : kJunkText);
  if (text)
    context->setPaintColour(text);
  else
    context->setPaintRGBA(0.0f, 0.0f, 0.0f, 1.0f);
  {
    // The clip applies only inside this block; the icon lies left of the clip in vertical mode and
    // has to be drawn after it has ended.
    AM_ClipScope scope(context, clip);
    const std::string name = item.shownName();
    context->drawText(name.c_str(), {x + 16.0f, y, width - 16.0f, 16.0f}, mTextAlignment,
                      mTextVAlignment != 0);
  }
  // The range test keeps mark + 1 within the graphic slots. A mark of 9 or more still gets the
  // favourite colours but no icon.
  if (mark >= 0 && mark <= 8)
    if (AM_Graphic* icon = mGraphicSlots[mark + 1])
      icon->paint(context, {x, y + 3.0f, 14.0f, 14.0f}, 1.0f);
}

// ---- Scrolling to a preset

void AM_View_PresetSelector::makeCurrentPresetVisible() {
  if (!mList) return;
  // The current preset may be missing from the items, for instance when another folder is listed;
  // then the scroll position stays as it is and only a log line and a repaint follow.
  const auto [item, index] = mList->findCurrentPresetIndex();
  if (!item) {
    AM_STD::debugPrintf("makeCurrentPresetVisible failed. name: %s%s (%s:%d)",
                        mList->currentPresetName().c_str(), mList->currentExtension().c_str(),
                        "AM_View/AM_View_PresetSelector", __LINE__);
  } else {
    mLayout.reveal(index, itemCount(), mBounds);
  }
  invalidate();
}

// Scrolls only: neither the selection nor the loaded preset changes. A path that is not listed
// leaves the position alone.
void AM_View_PresetSelector::makePresetVisible(const fs::path& path) {
  if (!mList) return;
  const auto& items = mList->items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].fullPath() == path) {
      mLayout.reveal(std::int32_t(i), itemCount(), mBounds);
      break;
    }
  invalidate();
}

// ---- Mouse

bool AM_View_PresetSelector::pressOnBar(const AM_Point& p) {
  // True is returned only when the thumb was grabbed and mouseDrag is to follow. A press beside
  // the thumb scrolls at once and returns false, and without a step there is nothing to scroll.
  if (mLayout.step <= 0.0f) return false;
  const AM_Rect& thumb = mLayout.thumb;
  if (selectorContains(p, thumb) || (p.x >= thumb.x && p.x < thumb.x + thumb.width &&
                                     p.y >= thumb.y && p.y < thumb.y + thumb.height)) {
    mPressPoint = p;
    mThumbDrag = 1;
    return true;
  }
  if (mLayout.horizontal()) {
    if (p.x < thumb.x)
      mLayout.offset = std::max(mLayout.offset - 1, 0);
    else if (p.x >= thumb.x + thumb.width)
      ++mLayout.offset;
  } else {
    // One page is the thumb's length measured in steps, so a thumb 60 pixels long with a step of 4
    // moves 15 rows. The minimum of 1 makes a very short thumb still move.
    const std::int32_t page = std::max(std::int32_t(thumb.height / mLayout.step), 1);
    if (p.y < thumb.y)
      mLayout.offset = std::max(mLayout.offset - page, 0);
    else if (p.y >= thumb.y + thumb.height)
      mLayout.offset += page;
  }
  invalidate();
  return false;
}

bool AM_View_PresetSelector::mouseDown(const AM_Point& p, std::uint32_t modifiers) {
  if (!mList || !libraryUsable()) return false;
  // State left by the previous press is cleared first, so that an old thumb drag, armed drag or
  // menu target cannot act on this one.
  mThumbDrag = 0;
  mDragArmed = false;
  mMenuTarget.clear();
  mMenuTargetName.clear();
  if (selectorContains(p, mLayout.bar)) return pressOnBar(p);
  const PresetListItem* item = itemAt(mLayout.hit(p, itemCount(), mBounds));
  if (item) {
    // The path is stored because the item pointer may not outlive the load below; the end of this
    // method looks the row up again by it.
    mMenuTarget = item->fullPath();
    mMenuTargetName = item->data() ? item->data()->name : std::string();
  }
  // Handled before any selection change, so opening the menu leaves the selection as it was. The
  // item is null when the click missed the rows.
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    showContextMenu(p, modifiers, item);
    return true;
  }
  if (!item) {
    mList->setSelection({});
    invalidate();
    return true;
  }
  const bool shift = (modifiers & kShift) != 0, alt = (modifiers & kAlt) != 0;
  // Equal means neither key or both. Shift+Alt therefore counts as a plain press here, and
  // dragItems later reads the two keys as the wish for a zip.
  if (shift == alt) {
    // A plain click on one of several selected rows keeps them, to be dragged together.
    if (mList->isSelected(item) && selectedItemCount() > 1) {
      invalidate();
    } else {
      // The name is copied before the load, since the item may be gone when loadPresetItem
      // returns. The saver hears of it only if the load succeeded.
      const std::string name = item->data() ? item->data()->name : std::string();
      if (mList->loadPresetItem(*item)) tellSaver(name);
      invalidate();
    }
  } else if (shift) {
    const fs::path clicked = item->fullPath();
    auto [current, currentIndex] = mList->findCurrentPresetIndex();
    if (!current) mList->addToSelection(item);
    if (!mList->isSelected(item)) {
      // Selects from the current preset to the clicked row in walking order. With the current one
      // at 5 and a click on 2, the paths of 5, 4, 3 and 2 are appended; erasing each path first
      // moves an already selected one to the end instead of doubling it.
      const std::int32_t clickedIndex = std::int32_t(item - mList->items().data());
      const std::int32_t from = current ? currentIndex : clickedIndex;
      const std::int32_t direction = clickedIndex >= from ? 1 : -1;
      std::vector<fs::path> selection = mList->selection();
      for (std::int32_t i = from;; i += direction) {
        const fs::path path = mList->items()[std::size_t(i)].fullPath();
        std::erase(selection, path);
        selection.push_back(path);
        if (i == clickedIndex) break;
      }
      mList->setSelection(std::move(selection));
    } else {
      // Shift on a selected row shortens the selection: entries are dropped from the back until
      // the clicked one is last. From 5, 4, 3, 2 a click on 4 leaves 5, 4.
      std::vector<fs::path> selection = mList->selection();
      while (!selection.empty() && selection.back() != clicked) selection.pop_back();
      mList->setSelection(std::move(selection));
    }
    invalidate();
  } else {
    if (mList->isSelected(item))
      mList->removeFromSelection(item);
    else
      mList->addToSelection(item);
    invalidate();
  }
  // The item may have gone with a refill that the load caused: look it up again.
  const PresetListItem* now = mList->itemAtPath(mMenuTarget);
  // An Alt click that has just deselected its row ends here without arming a drag, and so does a
  // press on a row that a refill removed.
  if (now && mList->isSelected(now) && libraryReady()) {
    // Kept for collectItems: the keys held at the press, not those held at the drop, decide
    // between plain files and the zip.
    mPressFlags = modifiers;
    mDragArmed = true;
    // Moved far enough, the press drags the selection (in the editor, or out of it).
    if (mViewMan) viewParts()->input().beginDrag(this, p);
    return true;
  }
  return false;
}

void AM_View_PresetSelector::mouseDrag(const AM_Point& p, std::uint32_t /*modifiers*/) {
  // mThumbDrag is 1 while the thumb is held. The first move of any other press turns 0 into -1,
  // and only the value 1 scrolls.
  if (mThumbDrag == 0) {
    mThumbDrag = -1;
    return;
  }
  if (mThumbDrag != 1 || mLayout.step <= 0.0f) return;
  const float moved = mLayout.horizontal() ? p.x - mPressPoint.x : p.y - mPressPoint.y;
  // Only whole steps count, cut towards zero. With a step of 12 and a move of 30 this gives 2; the
  // press point then advances by 24 and the remaining 6 pixels count towards the next move.
  std::int32_t steps = std::int32_t(moved / mLayout.step);
  if (steps == 0) return;
  if (mLayout.horizontal()) {
    mLayout.offset = std::max(0, mLayout.offset + steps);
  } else {
    const std::int32_t columns = std::max(mLayout.columns, 1);
    // The highest first row, with the row count rounded up: 25 items in 3 columns make 9 rows, and
    // with 4 visible the offset ends at 5. A list that fits gives 0.
    const std::int32_t most =
        std::max((itemCount() + columns - 1) / columns - mLayout.visibleRows, 0);
    // Reduces the steps to those really taken. At either end the press point then stays behind, so
    // the pointer has to come back to the thumb before it moves again.
    steps = std::clamp(mLayout.offset + steps, 0, most) - mLayout.offset;
    mLayout.offset += steps;
  }
  (mLayout.horizontal() ? mPressPoint.x : mPressPoint.y) += float(steps) * mLayout.step;
  invalidate();
}

void AM_View_PresetSelector::mouseUp(const AM_Point&, std::uint32_t) { invalidate(); }

// The second press of a quick pair arrives here, so it is passed on as another press to let fast
// clicks beside the thumb keep paging.
void AM_View_PresetSelector::mouseDoubleClick(const AM_Point& p, std::uint32_t modifiers) {
  if (selectorContains(p, mLayout.bar) && !selectorContains(p, mLayout.thumb))
    mouseDown(p, modifiers);
}

bool AM_View_PresetSelector::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  // Rounds to the nearest step, halves away from zero: 0.4 does not scroll and 1.5 scrolls by 2. A
  // positive amount moves up in vertical mode and to later columns in horizontal mode, unless the
  // preference says "inverted".
  const auto d = std::int32_t(std::lround(amount));
  if (mLayout.horizontal()) {
    const char* direction =
        mViewMan ? viewParts()->preferences().getPreference("All", "Scroll Horizontal", 0)
                 : nullptr;
    const bool inverted = direction && std::strcmp(direction, "inverted") == 0;
    mLayout.offset = std::max(0, mLayout.offset + (inverted ? -d : d));
  } else {
    mLayout.offset = std::max(0, mLayout.offset - d);
  }
  invalidate();
  return true;
}

// ---- Keys

bool AM_View_PresetSelector::handleKey(std::int32_t key, std::uint32_t modifiers) {
  if (!mList || !libraryUsable()) return false;
  // The modifiers must be exactly Control; with Shift or Alt added, the key is not taken as a
  // copy.
  if (key == 'C' && modifiers == modifierBit(AM_Modifier::kControl)) return copyToClipboard();
  using Keys = AM_ViewInputRouter;
  if (key == Keys::kKeyUp || key == Keys::kKeyDown) {
    if (key == Keys::kKeyUp)
      mList->selectPreviousPreset();
    else
      mList->selectNextPreset();
    // The visible row count is renewed before scrolling to the new preset. In vertical mode a row
    // is 16 pixels high, so a height of 400 gives 25 rows.
    if (mLayout.horizontal())
      mLayout.visibleRows = mLayout.horizontalRows(itemCount(), mBounds.height);
    else
      mLayout.visibleRows = std::int32_t(mBounds.height * 0.0625f);
    makeCurrentPresetVisible();
    tellSaver(mList->currentPresetName());
    return true;
  }
  if (key != Keys::kKeyLeft && key != Keys::kKeyRight) return false;
  if (mLayout.columns < 2 || mLayout.visibleRows <= 0) return false;
  const auto [current, index] = mList->findCurrentPresetIndex();
  if (!current) return false;
  const std::int32_t g = mLayout.visibleRows;
  // Left and Right move by one full column, keeping the row: with 10 rows, index 23 goes to 13 or
  // 33. A target outside the list is refused and the key is reported as unhandled.
  const std::int32_t target = key == Keys::kKeyLeft ? index - g : index + g;
  const PresetListItem* item = itemAt(target);
  if (!item) return false;
  mList->loadPresetItem(*item);
  // Follows the target by at most one column. With 10 rows, 3 columns and offset 1, indices 10 to
  // 39 count as shown, so target 43 raises the offset to 2 and target 9 lowers it to 0.
  if (target < mLayout.offset * g) mLayout.offset = std::max(mLayout.offset - 1, 0);
  if (target >= (mLayout.columns + mLayout.offset) * g) ++mLayout.offset;
  tellSaver(mList->currentPresetName());
  invalidate();
  return true;
}

// Expects a bound list, which handleKey has checked. A failed copy is only logged and still
// returns true, so the key counts as handled; false means there was nothing to copy.
bool AM_View_PresetSelector::copyToClipboard() {
  if (!mViewMan) return false;
  // The selected presets in selection order, else the current one: the files themselves, so
  // that a file manager or another editor pastes copies of them.
  std::vector<fs::path> paths = selectedItemPaths();
  if (paths.empty())
    if (const PresetListItem* current = mList->findCurrentPresetIndex().first)
      paths.push_back(current->fullPath());
  if (paths.empty()) return false;
  if (!viewParts()->session().copyFilesToClipboard(paths))
    AM_STD::debugPrintf("ERROR: %zu presets could not be put on the clipboard", paths.size());
  return true;
}

// ---- Messages

void AM_View_PresetSelector::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                     void* data) {
  switch (code) {
    case AM_ViewMessage::kTextInputFinished:
      if (data == this) {
        renameFinished(argument == 1);
        return;
      }
      break;
    case PresetListMessage::kPresetsChanged:
    case PresetListMessage::kFolderContents:
      // data is the name of the changed list, compared as text; a message about another list goes
      // on to the base class. A nonzero argument scrolls to the current preset, while 0 keeps the
      // position and only limits it to the new item count.
      if (data && mList && mListName == static_cast<const char*>(data)) {
        if (argument != 0)
          makeCurrentPresetVisible();
        else {
          mLayout.clampAfterRefill(itemCount(), mBounds);
          invalidate();
        }
        return;
      }
      break;
    case PresetListMessage::kFolderTree:
    case PresetListMessage::kLibraryRebuilding:
      invalidate();
      break;
    case 74:
      // Second chance for a name that found no list when it was bound; a binding that already
      // exists is left alone.
      if (!mList) bindList(mListName);
      invalidate();
      break;
    case PresetListMessage::kSelection:
      // The cast to the base class matters: the pointer arrives as void*, and a base part may lie
      // at another address than the derived object. One selected preset is scrolled to, any other
      // number only repaints.
      if (mList && data == static_cast<AM_ViewPresetList*>(mList) && mList->selection().size() == 1)
        makeCurrentPresetVisible();
      else if (mList && data == static_cast<AM_ViewPresetList*>(mList))
        invalidate();
      break;
    default:
      break;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

// ---- Description lines

void AM_View_PresetSelector::outputProperties(std::string* out) {
  if (!out) return;
  AM_ViewControl::outputProperties(out);
  const char* name = getName();
  auto line = [&](const char* key, const std::string& value) {
    appendPropertyLine(*out, name, key, 0, "%s", value.c_str());
  };
  line("labeltext", mLabelText);
  line("mLabelTextAlignment", std::to_string(mTextAlignment));
  line("mLabelTextVAlignment", std::to_string(mTextVAlignment));
  line("mLabelTextSize", AM_STD::format("%.2f", mTextSize));
  line("mLabelTextVOffset", AM_STD::format("%.2f", mLayout.textOffset));
  appendPropertyLine(*out, name, "Columns", 1, "%d", mLayout.columns);
  // These words must match those readExtraProperty accepts, or a saved scroll type would not be
  // read back. A value that is neither horizontal nor automatic is written as "vertical".
  const char* type = mLayout.scrollType == PresetSelectorLayout::kHorizontal ? "horizontal"
                     : mLayout.scrollType == PresetSelectorLayout::kAuto     ? "auto"
                                                                             : "vertical";
  appendPropertyLine(*out, name, "ScrollType", 1, "%s", type);
}

void AM_View_PresetSelector::readExtraProperty(const char* name, std::int32_t id,
                                               const char* value) {
  AM_ViewControl::readExtraProperty(name, id, value);
  if (!name || !value) return;
  const std::string key = name;
  char* end = nullptr;
  if (key == "Columns") {
    // Text without a leading number keeps the old value, and numbers are limited to the range:
    // "25" gives 10, "0" gives 1 and "abc" changes nothing.
    const long columns = std::strtol(value, &end, 10);
    if (end != value) mLayout.columns = std::int32_t(std::clamp(columns, 1L, 10L));
  } else if (key == "labeltext") {
    mLabelText = value;
  } else if (key == "mLabelTextAlignment" || key == "mLabelTextVAlignment") {
    const long number = std::strtol(value, &end, 10);
    if (end != value)
      (key == "mLabelTextAlignment" ? mTextAlignment : mTextVAlignment) = std::int32_t(number);
  } else if (key == "mLabelTextSize" || key == "mLabelTextVOffset") {
    const float number = std::strtof(value, &end);
    // strtof also accepts "inf" and "nan", which would spoil the text geometry, so only finite
    // numbers are stored.
    if (end != value && std::isfinite(number))
      (key == "mLabelTextSize" ? mTextSize : mLayout.textOffset) = number;
  } else if (key == "ScrollType") {
    const std::string type = value;
    if (type == "horizontal")
      mLayout.scrollType = PresetSelectorLayout::kHorizontal;
    else if (type == "vertical")
      mLayout.scrollType = PresetSelectorLayout::kVertical;
    else if (type == "auto")
      mLayout.scrollType = PresetSelectorLayout::kAuto;
  } else {
    return;
  }
  mLayout.followScrollType();
  invalidate();
}

// Sends the two layout properties through readExtraProperty, so a change made at run time gets the
// same limits, word matching and layout update as one read from a description.
void AM_View_PresetSelector::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && (std::strcmp(name, "Columns") == 0 || std::strcmp(name, "ScrollType") == 0)) {
    readExtraProperty(name, id, value);
    return;
  }
  AM_ViewControl::setProperty(name, id, value);
}

// ---- Design mode

bool AM_View_PresetSelector::buildEditMenu(const AM_Point& point, bool open) {
  // With open set, this starts and shows its own menu; otherwise it adds its entries to a menu
  // already begun. The base class is called with false for that reason, so its entries land in the
  // same menu.
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  if (open) {
    v.menus().beginMenu(this, point, AM_ViewMenuItem::kDesignOwnerTag);
    v.menus().addMenuItem(0, 0, getName(), 0, 0, 0);
  }
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  static const char* const kColumnTexts[] = {"1 Column", "2 Cols", "3 Cols", "4 Cols"};
  // The column number itself is the command's argument, which performEditMenuCommand checks and
  // stores. The property allows up to 10 columns; with more than 4, no entry is checked.
  for (std::int32_t n = 1; n <= 4; ++n)
    v.menus().addMenuItem(0, AM_MenuCommand::own(n), kColumnTexts[n - 1], 0,
                          AM_ViewMenuItem::checkedIf(mLayout.columns == n), 0);
  AM_ViewControl::buildEditMenu(point, false);
  return open ? v.menus().showMenu() : true;
}

bool AM_View_PresetSelector::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                    std::int32_t chosen,
                                                    const AM_ViewMenuItem* item) {
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag && chosen != 0 && item) {
    const AM_MenuCommand command = AM_MenuCommand::decode(item->value);
    if (command.kind == AM_MenuCommand::kOwn && command.argument >= 1 && command.argument <= 4) {
      mLayout.columns = command.argument;
      mLayout.followScrollType();
      invalidate();
      return true;
    }
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_View_PresetSelector::copyPropertiesTo(AM_ViewControl* other) {
  // A control of another class is left untouched. Only the look is copied: the list binding and
  // the attached saver stay those of the target.
  auto* copy = dynamic_cast<AM_View_PresetSelector*>(other);
  if (!copy) return;
  copy->mTextSize = mTextSize;
  copy->mTextAlignment = mTextAlignment;
  copy->mTextVAlignment = mTextVAlignment;
  copy->mLayout.textOffset = mLayout.textOffset;
  // The copy arranges its rows afresh: one vertical column, whatever the look properties held.
  copy->mLayout.columns = 1;
  copy->mLayout.scrollType = PresetSelectorLayout::kVertical;
  copy->mLayout.followScrollType();
  copy->invalidate();
}

// ---- Renaming in place

bool AM_View_PresetSelector::startRename(const fs::path& preset) {
  if (!mList || !mViewMan) return false;
  const PresetListItem* item = mList->itemAtPath(preset);
  if (!item || !item->data()) return false;
  mMenuTarget = preset;
  mMenuTargetName = item->data()->name;
  char* buffer = renameBuffer();
  // The copy below adds no terminator, so the zeroed buffer supplies it; this needs
  // kRenameStartBytes to be smaller than the buffer.
  std::memset(buffer, 0, kRenameBufferSize);
  // The name as it is (no normalising: an unchanged entry must compare equal), cut before a
  // character that would not fit whole.
  std::size_t length = std::min(mMenuTargetName.size(), kRenameStartBytes);
  if (length < mMenuTargetName.size())
    while (length > 0 && (static_cast<unsigned char>(mMenuTargetName[length]) & 0xC0) == 0x80)
      --length;
  std::memcpy(buffer, mMenuTargetName.data(), length);
  return viewParts()->textEntry().beginTextInput(this, buffer, kRenameBufferSize, this, false);
}

void AM_View_PresetSelector::renameFinished(bool accepted) {
  if (!accepted || !mList) return;
  const std::string text(renameBuffer(), ::strnlen(renameBuffer(), kRenameBufferSize));
  AM_STD::debugPrintf("rename preset '%s'", text.c_str());
  const bool blank = text.find_first_not_of(" \t") == std::string::npos;
  // Looked up again by path because the list may have changed while the entry was open. A preset
  // that has gone, a name of only spaces and tabs, or an unchanged name ends the rename without
  // touching the file.
  const PresetListItem* item = mList->itemAtPath(mMenuTarget);
  if (blank || !item || (item->data() && text == item->data()->name)) {
    AM_STD::debugPrintf("zero length or same name - preset rename discarted");
    return;
  }
  const auto [current, index] = mList->findCurrentPresetIndex();
  // Decided before renaming, because the item pointers may no longer be valid afterwards.
  const bool wasCurrent = current == item;
  mList->renamePreset(*item, text);
  if (wasCurrent) makeCurrentPresetVisible();
  invalidate();
}

// ---- Dragging out

std::vector<std::unique_ptr<AM_Clipboard::Item>> AM_View_PresetSelector::dragItems(
    std::uint32_t pressFlags) {
  std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
  if (!mList) return items;
  if ((pressFlags & (kShift | kAlt)) == (kShift | kAlt)) {
    items.push_back(std::make_unique<ZipItem>(mList->selection()));
    return items;
  }
  // Throws "unsupported type" for a list whose files have no drag type: the drag ends there.
  auto item =
      std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, mList->dragDataType());
  for (const PresetListItem* selected : mList->selectedItems())
    item->files.push_back(selected->fullPath());
  // Describes the drag to its receiver: dropResponse compares "ShortModuleType" with its own list
  // and refuses a mismatch.
  item->setUserData("DropSource", kDropSourceSelector);
  item->setUserData("Product", mList->productName());
  item->setUserData("ShortModuleType", mList->shortName());
  std::vector<AM_Point> positions;
  // Column width and rows per column; the minimum of 1 keeps both divisions defined before the
  // layout has been arranged.
  const float u = mBounds.width / float(std::max(mLayout.columns, 1));
  const std::int32_t g = std::max(mLayout.visibleRows, 1);
  for (const fs::path& path : item->files) {
    AM_Point point{0.0f, 0.0f};
    if (mLayout.horizontal()) {
      const PresetListItem* found = mList->itemAtPath(path);
      const auto i = std::int32_t(found - mList->items().data());
      // The middle of the row's start, 8 being half of the 16-pixel row height. Index 23 with 10
      // rows is column 2, row 3; with columns 100 wide, offset 1 and bounds at 0, 0 this gives
      // 108, 56. In vertical mode the point stays 0, 0.
      point = {float(i / g) * u + mBounds.x + 8.0f + float(std::int32_t(-mLayout.offset * u)),
               float(i % g) * 16.0f + mBounds.y + 8.0f};
    }
    positions.push_back(point);
  }
  item->setUserData("PathItemPositions", positions);
  items.push_back(std::move(item));
  return items;
}

// Ownership passes to the caller through raw pointers. If dragItems throws, nothing has been added
// to out yet.
void AM_View_PresetSelector::collectItems(std::vector<AM_Clipboard::Item*>& out) {
  for (std::unique_ptr<AM_Clipboard::Item>& item : dragItems(mPressFlags))
    out.push_back(item.release());
}

void AM_View_PresetSelector::transferFinished(bool /*dropped*/) { invalidate(); }

void AM_View_PresetSelector::dragFinished(const std::vector<fs::path>& paths, bool flag) {
  if (!flag && mList) mList->forgetVanishedPaths(paths, 0);
  invalidate();
}

std::string AM_View_PresetSelector::sourceName() const {
  return mList ? mList->shortName() : std::string();
}

// ---- Drops

const AM_Clipboard::Item* AM_View_PresetSelector::listFilesItem(
    const AM_DragDrop::Session& session) const {
  // Callers must have checked mList. dragDataType may throw for a list without a drag type, which
  // dropResponse catches; drop gets here only after dropResponse has accepted.
  const std::int32_t type = mList->dragDataType();
  const AM_Clipboard::Item* item = session.findItem(AM_Clipboard::Item::kFiles, type);
  // The main list also takes presets in the host's format, but only when the drag offers none of
  // its own kind.
  if (!item && type == AM_Clipboard::kMainPreset)
    item = session.findItem(AM_Clipboard::Item::kFiles, AM_Clipboard::kHostPreset);
  return item;
}

AM_DragDrop::Response AM_View_PresetSelector::dropResponse(AM_DragDrop::Session& session) {
  // Kind 0 is the refusal that drop tests for; each early return below hands back this same
  // answer.
  AM_DragDrop::Response refused{0, "Not Allowed", ""};
  if (!mList || !mViewMan || viewParts()->session().isArchiveOperationRunning() ||
      viewParts()->session().isPresetDatabaseBusy())
    return refused;
  try {
    const AM_Clipboard::Item* item = listFilesItem(session);
    if (!item) return refused;
    // A drag from another module's list is refused; one from outside names no module.
    const std::string* module = item->userData<std::string>("ShortModuleType");
    if (module && *module != mList->shortName()) return refused;
  } catch (const std::exception&) {
    return refused;
  }
  // Only a folder backed by the file system can receive files; any other kind of current folder,
  // or none, fails the cast and refuses the drop.
  auto* folder = dynamic_cast<PresetFileFolder*>(mList->currentFolder());
  if (!folder || !libraryReady()) return refused;
  return mList->fileFolderDropResponse(session, *folder);
}

std::int32_t AM_View_PresetSelector::dragOver(AM_DragDrop::Session& session) {
  session.response = dropResponse(session);
  return session.response.kind;
}

void AM_View_PresetSelector::dragLeave(AM_DragDrop::Session& /*session*/) { invalidate(); }

void* AM_View_PresetSelector::drop(AM_DragDrop::Session& session) {
  // Checked again at the drop itself, because an archive or database operation may have begun
  // since the last dragOver.
  if (!mList || !mViewMan || viewParts()->session().isArchiveOperationRunning() ||
      viewParts()->session().isPresetDatabaseBusy())
    return nullptr;
  auto* folder = dynamic_cast<PresetFileFolder*>(mList->currentFolder());
  if (!folder || dropResponse(session).kind == 0) return nullptr;
  const bool done = mList->performFileFolderDrop(session, *folder);
  if (const AM_Clipboard::Item* item = listFilesItem(session); item && !item->files.empty()) {
    bool shown = false;
    for (const fs::path& path : item->files) {
      // Dropped files are looked for under their own names in the target folder: "Bass.x" from
      // anywhere becomes the folder's path plus "Bass.x". If one of them is already in view the
      // position stays; otherwise the view scrolls to the first file, if it is listed.
      const PresetListItem* found = mList->itemAtPath(folder->fileSystemPath() / path.filename());
      if (found &&
          mLayout.isShown(std::int32_t(found - mList->items().data()), itemCount(), mBounds))
        shown = true;
    }
    if (shown)
      invalidate();
    else
      makePresetVisible(folder->fileSystemPath() / item->files.front().filename());
  }
  return done ? this : nullptr;
}
