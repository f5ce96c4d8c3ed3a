/*
 * Shows a module's preset folders as an indented, scrollable list of fixed-height rows, and turns
 * clicks, menu choices, drags and text entry into operations on the ModulePresetList in mList.
 * Drawing and hit testing ask that list afresh for its rows; mFirstRow, mVisibleRows and mRowTotal
 * link row numbers to the screen and the scroll bar. The list has to be bound first, through the
 * parameter port, the view-initialised message or a change of visibility. Work that ends later,
 * such as a menu command, a rename or a drag, keeps a path and looks the folder up again, because
 * the tree may be rebuilt meanwhile. The timer handles automatic scrolling, delayed notices,
 * rescans and folder counts.
 */
#include "AM_View_PresetManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_FileManager.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_LibraryPaths.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_PresetVocabulary.h"
#include "AM_PropertyLine.h"
#include "AM_RootView.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"
#include "PresetTreeDrops.h"

namespace fs = std::filesystem;

namespace {

const std::uint32_t kPresetPortTypes[] = {k_chunkText, k_chunk};
const ParameterPortDescription kPresetManagerPorts[] = {{0, "MPreset", 2, kPresetPortTypes}};
// The order has to follow Slot below: getColour(kHiliteBack) asks for index 2, the third name
// here.
const char kPresetManagerColourNames[6][32] = {
    "PresetManagerBackground", "Text", "HiliteBack", "HiliteText", "ScrollBorder", "ScrollBar"};
const char kPresetManagerGraphicNames[1][32] = {"PresetManagerBackground"};

enum Slot { kBackground = 0, kText = 1, kHiliteBack = 2, kHiliteText = 3, kBorder = 4, kBar = 5 };

// Indexed by expansion level, 0 to 5. The menu ticks the entry whose index equals
// folderExpansionLevel(), and the chosen text itself is stored as the preference, so rewording an
// entry changes what gets stored.
const char* const kExpansionTexts[] = {"none",     "top level only", "one down",
                                       "two down", "three down",     "all levels"};

// The list's messages that repeat its folder and preset notices.
constexpr std::int32_t kNoticeCodes[] = {PresetListMessage::kFolderTree,
                                         PresetListMessage::kFolderContents,
                                         PresetListMessage::kPresetsChanged};

// The limit counts bytes, not letters; a text exactly at the limit comes back unchanged.
std::string cutText(const std::string& text, std::size_t limit) {
  return text.size() <= limit ? text : text.substr(0, limit);
}

// A space is the one character treated as blank here, so a tab counts as content. The text must
// not be null; an empty one gives false.
bool holdsNonBlank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ') return true;
  return false;
}

// Cuts blanks from both ends and keeps those inside. For "  Bass \n" the first kept index is 2 and
// the last is 5, so 5 - 2 + 1 = 4 characters remain.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  // An all-blank text has to leave here, as substr throws when it starts at npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The directory a folder stands for (empty for virtual folders).
fs::path directoryOf(const PresetFolder& folder) {
  if (const auto* onDisk = dynamic_cast<const PresetFileFolder*>(&folder))
    return onDisk->fileSystemPath();
  return {};
}

// A drag point in window pixels to the editor's coordinates, not rounded: the edges that start
// automatic scrolling are a fraction of a pixel wide.
AM_Point guiPoint(AM_IViewParts& viewMan, const AM_Point& point) {
  // A scale of zero or less counts as 1, which keeps the division meaningful. At scale 2 the
  // window point (300, 100) becomes (150, 50).
  const float scale = viewMan.drawing().getScale() > 0.0f ? viewMan.drawing().getScale() : 1.0f;
  return {point.x / scale, point.y / scale};
}

}  // namespace

// Puts the text in place of every "{}" in the format; a null format logs an empty message.
void logFormatOneString(const char* format, const std::string& text) {
  std::string message = format ? format : "";
  // The search resumes behind the inserted text. A text that itself contains "{}" would otherwise
  // be expanded again and again without end.
  for (std::size_t at = message.find("{}"); at != std::string::npos;
       at = message.find("{}", at + text.size()))
    message.replace(at, 2, text);
  // The message goes in as an argument, not as the format, so a percent sign in a path is not read
  // as a conversion.
  AM_STD::debugPrintf("%s", message.c_str());
}

const AM_ControlTraits AM_View_PresetManager::kTraits{.typeName = "PresetManager",
                                                      .designMenuOrder = 220,
                                                      .defaultWidth = 400,
                                                      .defaultHeight = 400,
                                                      .ports = kPresetManagerPorts,
                                                      .colourSlots = kPresetManagerColourNames,
                                                      .graphicSlots = kPresetManagerGraphicNames,
                                                      .inTimerChain = true};

AM_View_PresetManager::AM_View_PresetManager(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  // setup comes first, so the slot test below sees the result. draw passes the text colour on
  // without testing it, which is why an empty slot is given black.
  setup(kTraits);
  if (!mColourSlots[kText] && mViewMan)
    mColourSlots[kText] = viewParts()->graphics().findColour("black");
  mLabelText = cutText(getName(), kLabelTextMax);
}

AM_View_PresetManager::~AM_View_PresetManager() {
  // A text entry still open writes into the buffer that goes with this control.
  if (mViewMan && viewParts()->textEntry().textEntryOwner() == this)
    viewParts()->textEntry().forgetTextEntryOwner();
  // clickRow hands this control to beginDrag, so a drag still pending must be cancelled before the
  // object goes.
  if (mViewMan) viewParts()->input().cancelDrag(this);
}

// Nanoseconds from mClock if one is set, else from the steady clock. Automatic scrolling uses just
// the difference between two readings, so the starting point of the clock does not matter.
std::int64_t AM_View_PresetManager::now() const {
  if (mClock) return mClock();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Finds a remembered path in the tree as it is now. The result is null without a list, a path or a
// root, or when the folder is gone, so callers have to test it.
PresetFolder* AM_View_PresetManager::folderAtTreePath(
    const std::optional<fs::path>& treePath) const {
  PresetFolder* root = mList && treePath ? mList->rootFolder() : nullptr;
  if (!root) return nullptr;
  if (*treePath == root->treePath()) return root;
  return root->findFolderByTreePath(*treePath, false);
}

// Goes by the stored path instead of mPressedFolder, since a rebuilt tree may no longer hold that
// object.
PresetFolder* AM_View_PresetManager::pressedFolder() const {
  return folderAtTreePath(mPressedPath);
}

// ---- Library tests

bool AM_View_PresetManager::libraryUsable() const {
  // Reading and walking count as usable, so the tree can be drawn while the database is still
  // filling. A list without a library gives false here but true in libraryIdle, which is why draw
  // tests library() first.
  if (!mList || !mList->library()) return false;
  const int status = mList->databaseState();
  return status == AM_Presets::kStatusReady || status == AM_Presets::kStatusReading ||
         status == AM_Presets::kStatusWalking;
}

bool AM_View_PresetManager::libraryIdle() const {
  // The stricter test that enables menu entries: the database must be ready and the scan flag 0 or
  // 3. Without a library there is no scan to wait for, so the answer is true.
  if (!mList) return false;
  if (!mList->library()) return true;
  if (mList->databaseState() != AM_Presets::kStatusReady) return false;
  const int flag = mList->library()->impl().readScanFlag();
  return flag == 0 || flag == 3;
}

// ---- Binding

void AM_View_PresetManager::attachToPresetList() {
  // Looks the list up by name; mList becomes null if there is none or if it has another type.
  // connectParameterPort therefore creates a missing list before it calls this.
  if (mModuleName.empty() || !mViewMan || !viewParts()->values()) return;
  mList =
      dynamic_cast<ModulePresetList*>(viewParts()->values()->findPresetList(mModuleName.c_str()));
  // A list without a library draws at once; one whose library is not usable yet repeats its
  // notices once it is.
  mListNoticePending = mList && mList->library() && !libraryUsable();
}

void AM_View_PresetManager::connectParameterPort(std::int32_t port,
                                                 const ParameterInfo* parameter) {
  if (port == 0 && parameter && mViewMan && viewParts()->values()) {
    mModuleName = parameter->longName;
    AM_View_Interface& views = *viewParts()->values();
    // An existing list is logged as an error but still used: attachToPresetList below binds to it
    // just as it would to a new one.
    if (views.findPresetList(mModuleName.c_str())) {
      logFormatOneString(
          "ERROR: Module '{}' got connected again with ModulePresetList in PresetManager",
          mModuleName);
    } else {
      // Trailing digits and spaces are dropped, so "Synth 1" and "Synth 12" both give "Synth". The
      // emptiness test in the loop guards back() when the name consists of nothing else.
      std::string shortName = parameter->shortName;
      while (!shortName.empty() &&
             (shortName.back() == ' ' || (shortName.back() >= '0' && shortName.back() <= '9')))
        shortName.pop_back();
      // Converting a negative float to an unsigned integer is undefined, so a maximum of zero or
      // less is passed as 0.
      const float maximum = parameter->maxValue;
      views.createPresetList(mModuleName.c_str(), shortName.c_str(), 2,
                             maximum > 0.0f ? std::uint64_t(maximum) : 0);
    }
    attachToPresetList();
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

void AM_View_PresetManager::setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) {
  // Compared before the base call, which may already change mVisible.
  const bool changes = (mVisible != 0) != visible;
  AM_ViewControl::setVisible(visible, layerMask, withSiblings);
  // A control that no module was connected to binds to the general preset list when its visibility
  // first changes. Once bound, it rebuilds the folder tree on each call, whether or not the
  // visibility changed.
  if (changes && mModuleName.empty()) {
    mModuleName = AM_PresetVocabulary::kPresets;
    attachToPresetList();
  } else if (mList) {
    mList->rebuildFolderTree();
  }
}

// ---- Messages

void AM_View_PresetManager::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                    void* data) {
  // Reads data as a C string, so it may be used just for the codes that carry one; null matches
  // nothing.
  const auto textIs = [data](const std::string& expected) {
    return data && expected == static_cast<const char*>(data);
  };
  switch (code) {
    case AM_ViewMessage::kTextInputFinished:
      // Ours carry the entry mode; the design rename carries none.
      if (reinterpret_cast<std::intptr_t>(data) != 0) {
        // An argument of 0 reports a cancelled entry. The data is the mode that startTextEntry
        // passed along, now turned back into a number.
        textEntryEnded(argument == 0, reinterpret_cast<std::intptr_t>(data));
        return;
      }
      break;
    case PresetListMessage::kFolderTree:
    case PresetListMessage::kFolderShown:
      invalidate();
      break;
    case 73:
      if (mList && textIs(presetModuleTypeName(mList->moduleName()))) mList->rebuildFolderTree();
      break;
    case AM_ViewMessage::kViewInitialized:
      attachToPresetList();
      scrollToCurrentFolder();
      break;
    // Both codes name the module they are meant for, and a message for another module ends here
    // without reaching the base class. Code 112 selects the root; 111 goes up to the parent and
    // does nothing at the root or without a selection.
    case 111:
    case 112:
      if (!textIs(mModuleName)) return;
      if (mList) {
        PresetFolder* selected = mList->selectedFolder();
        if (code == 112)
          mList->selectFolder(mList->rootFolder());
        else if (selected && !selected->isRoot() && selected->parent())
          mList->selectFolder(selected->parent());
      }
      break;
    case 117:
      if (!mList) return;
      scrollToCurrentFolder();
      invalidate();
      break;
    case PresetListMessage::kLibraryReady:
      // With the path gone too, pressedFolder() gives null, so collectItems and allowedDropEffects
      // cannot act on a folder pressed before the library became ready.
      mPressedFolder = nullptr;
      mPressedPath.reset();
      if (!mList) return;
      if ((getFlags() & kFlagEditable) == 0) scrollToCurrentFolder();
      invalidate();
      break;
    default:
      break;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

// ---- Rows and hit test

std::vector<AM_View_PresetManager::Row> AM_View_PresetManager::rows() const {
  // Flattens the tree into the order in which it is drawn; mFirstRow and the hit test count in
  // indexes of this vector. It is built anew on each call, and its folder pointers hold just as
  // long as the tree stays as it is.
  std::vector<Row> out;
  if (!mList) return out;
  for (const ModulePresetList::FolderRow& row : mList->collectFolderRows(false))
    out.push_back({row.depth, row.folder});
  return out;
}

std::int32_t AM_View_PresetManager::rowsThatFit() const {
  // Truncates, so a row cut off at the bottom is not counted: a height of 10.5 rows gives 10.
  return std::int32_t(mBounds.height / kRowHeight);
}

AM_View_PresetManager::Row AM_View_PresetManager::rowAtPoint(const AM_Point& point) {
  mVisibleRows = rowsThatFit();
  // With mFirstRow at 4, a point 2.5 rows below the top gives index 4 + 2 = 6. Below the last row
  // the result is an empty Row, so callers test its folder.
  const std::int32_t index = mFirstRow + std::int32_t((point.y - mBounds.y) / kRowHeight);
  const std::vector<Row> all = rows();
  if (index < 0 || index >= std::int32_t(all.size())) return {};
  return all[std::size_t(index)];
}

PresetFolder* AM_View_PresetManager::folderAtPoint(const AM_Point& point) {
  return rowAtPoint(point).folder;
}

// Scrolls no further than needed to bring the current folder into view. Without a current folder,
// or when it has no row, the position stays as it is.
void AM_View_PresetManager::scrollToCurrentFolder() {
  const std::vector<Row> all = rows();
  mRowTotal = std::int32_t(all.size());
  PresetFolder* current = mList ? mList->currentFolder() : nullptr;
  const auto found =
      std::find_if(all.begin(), all.end(), [current](const Row& r) { return r.folder == current; });
  if (!current || found == all.end()) return;
  const std::int32_t r = std::int32_t(found - all.begin());
  if (r < mFirstRow) {
    mFirstRow = r;
  } else {
    // A row below the view becomes the bottom one: with 10 visible rows, row 14 gives 14 - 10 + 1
    // = 5, so rows 5 to 14 show.
    mVisibleRows = rowsThatFit();
    if (r >= mFirstRow + mVisibleRows) mFirstRow = r - mVisibleRows + 1;
  }
}

// ---- Drawing

void AM_View_PresetManager::draw(AM_Context* context) {
  // While a library is not usable yet nothing is painted, not even the background; a list without
  // a library is drawn at once.
  if (!mList || (mList->library() && !libraryUsable())) return;
  context->setFontSize(mLabelTextSize);
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, mBounds, 1.0f);
  if (AM_Colour* fill = getColour(kBackground)) {
    context->setPaintColour(fill);
    context->fillRect(mBounds);
  }
  context->setPaintColour(getColour(kText));
  mVisibleRows = rowsThatFit();
  const float rowWidth = std::trunc(mBounds.width) - kScrollStrip;
  const std::vector<Row> all = rows();
  PresetFolder* current = mList->currentFolder();
  mRowTotal = std::int32_t(all.size());
  if (all.empty()) return;
  std::int32_t last = mFirstRow + mVisibleRows - 1;
  // Pulls the view back after the tree has shrunk. With 10 visible rows, 12 in total and mFirstRow
  // at 5, just 7 would show, so mFirstRow becomes 2 and last 11.
  if (mRowTotal - mFirstRow < mVisibleRows) {
    mFirstRow = std::max(0, mRowTotal - mVisibleRows);
    last = mRowTotal - 1;
  }
  last = std::min(last, mRowTotal - 1);
  const bool scrollBar = mVisibleRows < mRowTotal;
  AM_Rect clip = mBounds;
  if (scrollBar) clip.width -= kScrollStrip;
  {
    // The scope ends with this block, because the clip leaves out the strip in which drawScrollBar
    // paints afterwards.
    AM_ClipScope scope(context, clip);
    // The mark is cleared on the whole tree and then set for the rows drawn below, so folders
    // scrolled out of view stay false.
    if (PresetFolder* root = mList->rootFolder())
      forEachFolder(*root, [](PresetFolder& folder) { folder.shownInTreeView = false; });
    const bool icons = mList->preferences().showFolderIcons.value();
    AM_Colour* textColour = getColour(kText);
    AM_Colour* hiliteBack = getColour(kHiliteBack);
    AM_Colour* hiliteText = getColour(kHiliteText) ? getColour(kHiliteText) : textColour;
    bool unknownCount = false;
    AM_Rect row{mBounds.x, mBounds.y + mLabelTextVOffset, rowWidth, kRowHeight};
    for (std::int32_t i = mFirstRow; i <= last; ++i, row.y += kRowHeight) {
      PresetFolder& folder = *all[std::size_t(i)].folder;
      const std::int32_t depth = all[std::size_t(i)].depth;
      folder.shownInTreeView = true;
      unknownCount = unknownCount || folder.countUnknown;
      const AM_Rect band{row.x, row.y + 3.0f, row.width, 15.0f};
      AM_Colour* colour = textColour;
      // The current folder gets a filled band. The folder whose menu is open gets an outline
      // instead, unless it is also the current one, as the first branch wins.
      if (&folder == current) {
        if (hiliteBack) {
          context->setPaintColour(hiliteBack);
          context->fillRect(band);
        }
        colour = hiliteText;
      } else if (&folder == mMenuFolder && hiliteBack) {
        context->setPaintColour(hiliteBack);
        context->strokeRect(band, 2.0f);
      }
      context->setPaintColour(colour);
      // Drawn on top of either highlight. The half-pixel inset keeps the stroke inside the band:
      // centred on 3.5 and 17.5, a line one wide covers 3 to 18, the band's own edges.
      if (&folder == mDropTarget)
        context->strokeRect({row.x + 0.5f, row.y + 3.5f, row.width - 1.0f, 14.0f}, 1.0f);
      // Depth starts at 1 for rows without indent.
      const float indent = float(depth - 1) * mRowIndent;
      if (!folder.children().empty()) {
        const float cx = row.x + indent + 2.0f, cy = row.y + 5.0f;
        AM_Point corners[3];
        // An expanded folder gets a triangle pointing down, a collapsed one a triangle pointing
        // right. Folders without children get none.
        if (folder.isExpanded())
          corners[0] = {cx, cy}, corners[1] = {cx + 8.0f, cy}, corners[2] = {cx + 4.0f, cy + 8.0f};
        else
          corners[0] = {cx, cy}, corners[1] = {cx + 8.0f, cy + 4.0f}, corners[2] = {cx, cy + 8.0f};
        context->fillPolygonWith(corners, 3, colour);
      }
      float t = indent + mTextOffset;
      // Text moves right by 16 when an icon is really found; an unknown icon name leaves the text
      // where it would be without icons.
      const std::string iconName = icons ? folder.iconName() : std::string();
      if (AM_Graphic* icon =
              iconName.empty() ? nullptr : viewParts()->graphics().findGraphic(iconName.c_str())) {
        icon->paint(context, {row.x + t, row.y + 2.5f, 14.0f, 14.0f}, 1.0f);
        t += 16.0f;
      }
      context->setPaintColour(colour);
      context->drawText(folder.displayName().c_str(), {row.x + t, row.y, row.width, kRowHeight},
                        mLabelTextAlignment, mLabelTextVAlignment == 1);
    }
    // Asked for once per draw instead of once per row, and not before the database is ready.
    if (unknownCount && mList->databaseState() == AM_Presets::kStatusReady)
      mList->invalidateFolderCounts();
  }
  if (scrollBar) drawScrollBar(context);
}

// Stores the track, the thumb and the pixels per row, which pressScrollBar and dragScrollBar rely
// on later. draw calls it just when there are more rows than fit, which keeps both divisors below
// above zero.
void AM_View_PresetManager::drawScrollBar(AM_Context* context) {
  AM_ClipScope clip(context, mBounds);
  mTrackRect = {mBounds.x + (std::trunc(mBounds.width) - kScrollStrip) + 2.5f, mBounds.y + 2.5f,
                11.0f, mBounds.height - 5.0f};
  if (AM_Colour* border = getColour(kBorder)) {
    context->setPaintColour(border);
    context->strokeRect(mTrackRect, 1.0f);
  }
  // A track 201 high leaves 200 for the thumb. With 10 of 40 rows visible the thumb is 50 high,
  // and the other 150 spread over 30 scroll positions make 5 pixels per row; at mFirstRow 30 the
  // thumb ends exactly at the bottom.
  const float thumbHeight = (mTrackRect.height - 1.0f) * float(mVisibleRows) / float(mRowTotal);
  mPixelsPerRow = (mTrackRect.height - 1.0f - thumbHeight) / float(mRowTotal - mVisibleRows);
  mThumbRect = {mTrackRect.x + 0.5f, mTrackRect.y + 0.5f + float(mFirstRow) * mPixelsPerRow, 10.0f,
                thumbHeight};
  if (AM_Colour* bar = getColour(kBar)) context->setPaintColour(bar);
  context->fillRect(mThumbRect);
}

// ---- Mouse

bool AM_View_PresetManager::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // Reset on each press, so that mouseDrag does not go on scrolling after a press on a row.
  mScrollDragMode = 0;
  if (point.x >= mBounds.x + std::trunc(mBounds.width) - kScrollStrip)
    return pressScrollBar(point, modifiers);
  return clickRow(point, modifiers);
}

// Returns true just when the press may turn into a folder drag. The context menu opens over empty
// space too, then with a null folder.
bool AM_View_PresetManager::clickRow(const AM_Point& point, std::uint32_t modifiers) {
  const Row row = rowAtPoint(point);
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    buildFolderMenu(point, modifiers, row.folder);
    return false;
  }
  if (!row.folder || !mList) return false;
  PresetFolder& folder = *row.folder;
  const float dx = point.x - mBounds.x;
  // Splits the row by distance from the left edge. At depth 3, with an indent of 10 and a text
  // offset of 12, a is 20: below 20 nothing happens, from 20 up to 32 the folder opens or closes,
  // and from 32 on it is shown.
  const float a = float(row.depth - 1) * mRowIndent;
  if (dx < a) return false;
  if (dx < a + mTextOffset) {
    if (!folder.isExpanded() && !folder.children().empty()) {
      folder.setExpanded(true);
      mList->invalidateFolderCounts();
    } else {
      folder.setExpanded(false);
      // Collapsing a folder hides what lies inside it. If the current folder is in there, the
      // collapsed folder is shown in its place, so the selection keeps a visible row.
      PresetFolder* current = mList->currentFolder();
      if (!current)
        mList->invalidateFolderCounts();
      else if (liesWithin(current, &folder))
        mList->showFolder(&folder, 1);
    }
    invalidate();
    return false;
  }
  mList->showFolder(&folder, 1);
  if (!mList->currentFolder()) {
    // The folder's directory went: its parent's first child (or the parent) instead.
    PresetFolder* root = mList->rootFolder();
    PresetFolder* parent =
        root ? root->findFolderByTreePath(mList->currentFolderTreePath().parent_path(), false)
             : nullptr;
    if (parent) mList->showFolder(parent->children().empty() ? parent : parent->firstChild(), 1);
    if (!mList->currentFolder()) return false;
  }
  // Taken from the list and not from the clicked row, since the fallback above may have shown a
  // different folder.
  mPressedFolder = mList->currentFolder();
  mPressedPath = mPressedFolder->treePath();
  if ((mList->library() && mList->databaseState() != AM_Presets::kStatusReady) ||
      !mPressedFolder->canDrag(modifierHeld(modifiers, AM_Modifier::kShift))) {
    invalidate();
    return false;
  }
  const bool shift = modifierHeld(modifiers, AM_Modifier::kShift);
  const bool alt = modifierHeld(modifiers, AM_Modifier::kAlt);
  // 0 is a plain drag, 1 is Shift, 2 is Shift with Alt; Alt alone stays 0. collectItems passes the
  // code on, while allowedDropEffects asks just whether it is non-zero.
  mDragModifierCode = shift ? (alt ? 2 : 1) : 0;
  mAutoScrollClock = now();
  // Moved far enough, the press drags the folder (in the editor, or out of it).
  if (mViewMan) viewParts()->input().beginDrag(this, point);
  invalidate();
  return true;
}

// Returns true when the thumb itself was caught, so that mouseDrag can move it. Relies on the
// geometry stored by the last drawScrollBar.
bool AM_View_PresetManager::pressScrollBar(const AM_Point& point, std::uint32_t modifiers) {
  if (mVisibleRows >= mRowTotal) return false;
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    buildFolderMenu(point, modifiers, nullptr);
    return false;
  }
  const bool onThumb = point.x >= mThumbRect.x && point.x <= mThumbRect.x + mThumbRect.width &&
                       point.y >= mThumbRect.y && point.y <= mThumbRect.y + mThumbRect.height;
  mScrollDragMode = 1;
  if (mPixelsPerRow > 0.0f && onThumb) {
    mScrollPressX = point.x;
    mScrollAnchorY = point.y;
    return true;
  }
  // A press on the track: the thumb's middle jumps there in whole rows.
  mScrollAnchorY = mThumbRect.y + mThumbRect.height * 0.5f;
  // With the anchor at the thumb's middle, the drag step does the jump: a middle at 125, a press
  // at 165 and 5 pixels per row scroll 8 rows.
  dragScrollBar(point);
  return false;
}

void AM_View_PresetManager::dragScrollBar(const AM_Point& point) {
  if (mPixelsPerRow <= 0.0f) return;
  std::int32_t n = std::int32_t((point.y - mScrollAnchorY) / mPixelsPerRow);
  if (n == 0) return;
  // Limits the step to the rows that are left: with mFirstRow at 3, 40 rows and 10 visible, n
  // stays between -3 and 27.
  n = std::max(n, -mFirstRow);
  n = std::min(n, mRowTotal - mVisibleRows - mFirstRow);
  mFirstRow += n;
  // The anchor moves by the rows really scrolled, not by the pointer's distance. At 5 pixels per
  // row a move of 12 scrolls 2 rows and shifts the anchor by 10, so the remaining 2 pixels count
  // towards the next step.
  mScrollAnchorY += float(n) * mPixelsPerRow;
  invalidate();
}

void AM_View_PresetManager::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // While this is set, the timer leaves the folder counts alone.
  mDragging = true;
  if (mScrollDragMode == 1) dragScrollBar(point);
}

void AM_View_PresetManager::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  mDragging = false;
}

bool AM_View_PresetManager::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  // Drops the fraction, so an amount between -1 and 1 does not scroll. Positive amounts move
  // towards the first row.
  const auto steps = std::int32_t(amount);
  mFirstRow -= steps;
  if (steps < 0) mFirstRow = std::min(mFirstRow, mRowTotal - mVisibleRows);
  // Has to follow the upper limit, which is negative when the rows fit: 4 rows with 10 visible
  // give -6, brought back to 0 here.
  mFirstRow = std::max(mFirstRow, 0);
  invalidate();
  return true;
}

// ---- Drag and drop

std::int32_t AM_View_PresetManager::dragOver(AM_DragDrop::Session& session) {
  session.response = dropResponse(session);
  return session.response.kind;
}

AM_DragDrop::Response AM_View_PresetManager::dropResponse(AM_DragDrop::Session& session) {
  // The refusal, kind 0, is what the early exits below return.
  AM_DragDrop::Response answer{0, "Not Allowed", ""};
  if (!mViewMan || !mList || viewParts()->session().isArchiveOperationRunning() ||
      viewParts()->session().isPresetDatabaseBusy())
    return answer;
  // A drag of another browser view of this editor carries its list's type in the session.
  if (!session.sourceIdentity.empty() &&
      session.sourceIdentity != presetModuleShortTypeName(mList->shortName()))
    return answer;
  const AM_Point point = guiPoint(*viewParts(), session.point);
  const float y = point.y - mBounds.y;
  // At an edge the drag scrolls instead of offering a target, and the timer does the stepping. The
  // test on mFirstRow lets the top row accept drops again once the list is scrolled fully up.
  if (y < kAutoScrollEdge && mFirstRow >= 1) {
    mAutoScrollMode = 1;
    return answer;
  }
  if (y > mBounds.height - kAutoScrollEdge && mFirstRow + mVisibleRows < mRowTotal) {
    mAutoScrollMode = 2;
    return answer;
  }
  mAutoScrollMode = 0;
  PresetFolder* folder = folderAtPoint(point);
  // The old target is kept for comparison, so a drag that moves within one row does not repaint
  // the view each time.
  PresetFolder* before = mDropTarget;
  mDropTarget = nullptr;
  if (folder) {
    answer = treeFolderDropResponse(*mList, session, *folder);
    // A folder that refuses the drop is not outlined, though its answer is still returned.
    if (answer.kind != 0) mDropTarget = folder;
  }
  if (mDropTarget != before) invalidate();
  return answer;
}

void AM_View_PresetManager::dragLeave(AM_DragDrop::Session& /*session*/) {
  mDropTarget = nullptr;
  mAutoScrollMode = 0;
  mDragging = false;
  invalidate();
}

void* AM_View_PresetManager::drop(AM_DragDrop::Session& session) {
  return performDrop(session) ? this : nullptr;
}

bool AM_View_PresetManager::performDrop(AM_DragDrop::Session& session) {
  if (!mViewMan || !mList || viewParts()->session().isArchiveOperationRunning() ||
      viewParts()->session().isPresetDatabaseBusy())
    return false;
  mAutoScrollMode = 0;
  mDropTarget = folderAtPoint(guiPoint(*viewParts(), session.point));
  if (!mDropTarget) return false;
  // Both values are read before the drop, which can change the tree and with it the folder that
  // mDropTarget points to.
  const std::optional<std::string> request = mDropTarget->selectionAfterDrop();
  const fs::path treePath = mDropTarget->treePath();
  const bool result = performTreeFolderDrop(*mList, session, *mDropTarget);
  mDropTarget = nullptr;
  // Some folders want a name after a drop. The path and the action's label wait in members until
  // textEntryEnded runs that action with the text typed.
  if (result && request) {
    mEditPath = treePath;
    mPendingActionLabel = *request;
    startTextEntry("new", kEntryNameAfterDrop);
  }
  invalidate();
  mDragging = false;
  return result;
}

// Builds the dragged items from the folder pressed in clickRow, looked up again by path; nothing
// is added if it has gone.
void AM_View_PresetManager::collectItems(std::vector<AM_Clipboard::Item*>& out) {
  PresetFolder* pressed = pressedFolder();
  if (!pressed) return;
  std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
  addFolderTreeClipboardItems(*mList, *pressed, items, mDragModifierCode);
  // items.back() below needs at least one item.
  if (items.empty()) return;
  const std::vector<Row> all = rows();
  std::int32_t depth = 0, index = std::int32_t(all.size());
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].folder == pressed) {
      depth = all[i].depth;
      index = std::int32_t(i);
      break;
    }
  // Turns the folder's row into a line on screen: row 12 with mFirstRow at 5 gives 7. A folder
  // without a row starts from the row total, and the clamp keeps the position near the visible
  // part.
  const std::int32_t k = std::clamp(index - mFirstRow, 0, std::max(mVisibleRows, 0));
  const AM_Point at{float(depth) * mRowIndent + mTextOffset + mBounds.x,
                    float(k) * kRowHeight + mBounds.y + 8.0f};
  items.back()->setUserData("PathItemPositions", std::vector<AM_Point>{at});
  // The items become the caller's (the drag's), as every initiator hands them over.
  for (std::unique_ptr<AM_Clipboard::Item>& item : items) out.push_back(item.release());
}

void AM_View_PresetManager::transferStarted() { mDragging = true; }

void AM_View_PresetManager::transferFinished(bool /*dropped*/) { mDragging = false; }

std::int32_t AM_View_PresetManager::allowedDropEffects() const {
  const PresetFolder* pressed = pressedFolder();
  // The folder's kind code depends on whether Shift was held at the press; 4 is the answer when
  // the folder is gone.
  return pressed ? pressed->kindCode(mDragModifierCode != 0) : 4;
}

// ---- Timer

void AM_View_PresetManager::stepAutoScroll() {
  // The mode comes from dropResponse, 1 for up and 2 for down, and is cleared by dragLeave and
  // performDrop. One row is scrolled at most per kAutoScrollStepNs, however often the timer runs.
  if (mAutoScrollMode == 0) return;
  const std::int64_t t = now();
  if (t - mAutoScrollClock <= kAutoScrollStepNs) return;
  mAutoScrollClock = t;
  if (mAutoScrollMode == 1) {
    if (mFirstRow <= 0) return;
    --mFirstRow;
  } else {
    if (mFirstRow >= std::max(0, mRowTotal - mVisibleRows)) return;
    ++mFirstRow;
  }
  invalidate();
}

void AM_View_PresetManager::timer() {
  stepAutoScroll();
  if (mListNoticePending && mList && libraryUsable()) {
    // Cleared before sending, so the notices go out once. They start at the root view and carry
    // the module name, as the list's own notices may have come before the library was usable.
    mListNoticePending = false;
    if (AM_RootView* root = mViewMan ? viewParts()->tree().getRootView() : nullptr)
      for (const std::int32_t code : kNoticeCodes)
        root->send(0, code, 0, const_cast<char*>(mModuleName.c_str()));
  } else if (mList && mList->folderListStale()) {
    // Reached just on a tick that sent no delayed notices.
    mList->rescanLibrary();
  }
  // Counting waits while a drag is under way; a repaint follows when updateFolderCounts reports a
  // change.
  if (mList && !mDragging && mList->updateFolderCounts(isVisible(false))) invalidate();
}

// ---- Text entry

void AM_View_PresetManager::startTextEntry(const std::string& text, std::intptr_t mode) {
  // The text entry writes into this member buffer while it is open, so it has to outlive this
  // call; longer texts are cut to its size. The mode travels as the data pointer and must not be
  // 0, because receive takes 0 for the design rename.
  std::snprintf(mEntryText, sizeof mEntryText, "%s", text.c_str());
  if (mViewMan)
    viewParts()->textEntry().beginTextInput(this, mEntryText, kTextLimit,
                                            reinterpret_cast<void*>(mode), false);
}

void AM_View_PresetManager::textEntryEnded(bool cancelled, std::intptr_t mode) {
  PresetFolder* root = mList ? mList->rootFolder() : nullptr;
  const std::string text = mEntryText;
  // The folder the entry was opened for, its path then forgotten; a missing one is logged.
  const auto editedFolder = [&](PresetFolder* found, const char* missing) -> PresetFolder* {
    if (!found) {
      logFormatOneString(missing, AM_Presets::narrowPath(mEditPath));
      return nullptr;
    }
    mEditPath.clear();
    return found;
  };
  // This mode searches by directory because the Create command stored a directory in mEditPath;
  // the other two modes stored a tree path. The cancel test comes after the lookup, so the path is
  // cleared either way.
  if (mode == kEntryNewFolder) {
    PresetFolder* parent = editedFolder(root ? root->findFolderByDirectory(mEditPath) : nullptr,
                                        "ERORR: Could not find folder '{}' for create folder.");
    if (!parent) return;
    const std::string name = trimmed(text);
    AM_STD::debugPrintf("New folder '%s'", text.c_str());
    if (!cancelled) {
      if (!name.empty())
        mList->createFolder(*parent, name);
      else
        AM_STD::debugPrintf("zero length - preset folder creation discarted");
    }
  } else if (mode == kEntryRename) {
    PresetFolder* folder =
        editedFolder(root ? root->findFolderByTreePath(mEditPath, false) : nullptr,
                     "Error: Could not find folder '{}' for rename folder");
    if (!folder) return;
    if (!holdsNonBlank(mEntryText))
      AM_STD::debugPrintf("zero length - preset folder rename discarted");
    else if (text != folder->name())
      folder->rename(text);
  } else if (mode == kEntryNameAfterDrop) {
    if (cancelled) return;
    PresetFolder* folder =
        editedFolder(root ? root->findFolderByTreePath(mEditPath, false) : nullptr,
                     "Error: Could not find folder '{}' to create bank");
    if (!folder) return;
    // The action named by the drop target runs on that folder, with the typed text as its single
    // argument.
    performTreeFolderAction(*mList, *folder, mPendingActionLabel, {text});
  }
  invalidate();
}

// ---- Menu

void AM_View_PresetManager::buildFolderMenu(const AM_Point& point, std::uint32_t modifiers,
                                            PresetFolder* folder) {
  if (!mViewMan) return;
  // The pointer is there to outline the row in draw; the path is what finds the folder again when
  // a command is chosen.
  mMenuFolder = folder;
  mMenuPath = folder ? std::optional<fs::path>(folder->treePath()) : std::nullopt;
  invalidate();
  AM_IViewParts& v = *viewParts();
  const bool control = modifierHeld(modifiers, AM_Modifier::kControl);
  // Read once, so that the entries of one menu agree on the library's state.
  const bool idle = libraryIdle();
  const auto enabledIf = [](bool on) { return on ? 0u : AM_ViewMenuItem::kDisabled; };
  const bool consolidate = mList && mList->preferences().consolidateLibrary.value();
  v.menus().beginMenu(this, point, 0);
  // Control swaps Refresh for Consolidate Library, but just when the consolidate preference is on;
  // otherwise Refresh stays whatever keys are held.
  if (!consolidate || !control)
    v.menus().addMenuItem(0, menuId(kRefresh), "Refresh", 0, enabledIf(idle), 0);
  if (consolidate && control)
    v.menus().addMenuItem(0, menuId(kConsolidate), "Consolidate Library", 0, enabledIf(idle), 0);
  v.menus().addMenuItem(0, menuId(kCreate), "Create New...", 0,
                        enabledIf(folder && folder->canCreateSubfolder() && idle), 0);
  v.menus().addMenuItem(0, menuId(kRename), "Rename ...", 0,
                        enabledIf(folder && folder->canRename() && idle), 0);
  // The cast gives null for a null folder as well, so the Explorer entries are disabled over empty
  // space and for virtual folders.
  const bool onDisk = dynamic_cast<PresetFileFolder*>(folder) != nullptr;
  if (!control)
    v.menus().addMenuItem(0, menuId(kOpenInExplorer), "Open in Explorer", 0,
                          enabledIf(onDisk && idle), 0);
  else
    v.menus().addMenuItem(0, menuId(kShowInExplorer), "Show in Explorer", 0,
                          enabledIf(onDisk && idle), 0);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  // The folder may word its own delete action. performEditMenuCommand hands the entry's text on as
  // the action's label, so this text is more than decoration.
  std::optional<std::string> deleteLabel = folder ? folder->deleteActionLabel() : std::nullopt;
  v.menus().addMenuItem(
      0, menuId(kDelete), deleteLabel ? deleteLabel->c_str() : "Move to Recycle Bin", 0,
      enabledIf(folder && folder->canDelete() && idle) | AM_ViewMenuItem::kCopiedText, 0);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const std::int32_t sub = v.menus().addSubMenu(0, "On Open Expand to", 0, false);
  const int level = mList ? mList->folderExpansionLevel() : 1;
  // Command numbers run from kExpandFirst in step with the levels, so level 3 is kExpandFirst + 3.
  // No entries are added when the submenu number is not positive.
  for (int i = 0; sub > 0 && i < 6; ++i)
    v.menus().addMenuItem(sub, menuId(kExpandFirst + i), kExpansionTexts[i], 0,
                          AM_ViewMenuItem::checkedIf(i == level), 0);
  if (folder && !folder->extraActionLabels().empty()) {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    // These entries share one command number and are told apart later by their text.
    for (const std::string& label : folder->extraActionLabels())
      v.menus().addMenuItem(0, menuId(kFolderAction), label.c_str(), 0,
                            AM_ViewMenuItem::kCopiedText, 0);
  }
  if (mList && v.graphics().findGraphic("BrowserIcon-FileFolder")) {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    v.menus().addMenuItem(0, menuId(kShowIcons), "Show Folder Icons", 0,
                          AM_ViewMenuItem::checkedIf(mList->preferences().showFolderIcons.value()),
                          0);
  }
  v.menus().showMenu();
}

void AM_View_PresetManager::openInExplorer(PresetFolder& folder, bool reveal) {
  const fs::path directory = directoryOf(folder);
  // symlink_status does not follow links, so a link to a directory is turned away as well. With
  // the error code a failed query does not throw and simply counts as no directory.
  std::error_code error;
  // Only an existing directory goes to the desktop: a file there would be opened, an executable
  // one perhaps run.
  if (directory.empty() || !fs::is_directory(fs::symlink_status(directory, error))) {
    AM_STD::debugPrintf("Open in Explorer: '%s' is no directory",
                        AM_Presets::narrowPath(directory).c_str());
    return;
  }
  if (reveal)
    AM_Platform::fileManager().showItem(directory);
  else
    AM_Platform::fileManager().showFolder(directory);
}

bool AM_View_PresetManager::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                   std::int32_t chosen,
                                                   const AM_ViewMenuItem* item) {
  // The tree may have been rebuilt while the menu was open: its folder is looked up again.
  PresetFolder* folder = folderAtTreePath(mMenuPath);
  // Tells two cases apart: a menu opened over empty space has no path, and commands such as
  // Refresh still run; a menu whose folder has since vanished does nothing.
  const bool folderGone = mMenuPath && !folder;
  // Cleared before the exits below, so the outline also goes when the menu closes without a
  // choice.
  mMenuFolder = nullptr;
  mMenuPath.reset();
  invalidate();
  if (chosen == 0 || !item || folderGone) return true;
  const AM_MenuCommand id = AM_MenuCommand::decode(item->value);
  // Entries that are not this control's own, and any choice made without a list, go to the base
  // class.
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag || id.kind != AM_MenuCommand::kOwn || !mList)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const std::int32_t command = id.argument;
  switch (command) {
    case kRefresh:
      mList->rescanLibrary();
      invalidate();
      break;
    case kCreate:
      if (!folder) break;
      // A virtual folder gives an empty directory here; textEntryEnded searches the tree for
      // whatever is stored.
      mEditPath = directoryOf(*folder);
      startTextEntry("new", kEntryNewFolder);
      break;
    case kOpenInExplorer:
    case kShowInExplorer:
      if (folder) openInExplorer(*folder, command == kShowInExplorer);
      break;
    case kDelete:
    case kFolderAction:
      // Delete and the extra actions take the same way: the entry's text is the label of the
      // action to perform.
      if (folder) performTreeFolderAction(*mList, *folder, item->text, {});
      invalidate();
      break;
    case kRename:
      if (!folder) break;
      // The tree path is kept and not the pointer, as the tree may change before the name has been
      // typed.
      mEditPath = folder->treePath();
      startTextEntry(cutText(folder->fileName(), kLabelTextMax), kEntryRename);
      break;
    case kShowIcons:
      mList->preferences().showFolderIcons.set(!mList->preferences().showFolderIcons.value());
      invalidate();
      break;
    case kConsolidate:
      if (folder) mList->consolidatePresets({folder});
      invalidate();
      break;
    default:
      if (command >= kExpandFirst && command < kExpandFirst + 6) {
        viewParts()->preferences().setPreference("PresetManager", "Folder Expansion Level",
                                                 item->text.c_str(), 0, 1, true);
        break;
      }
      return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  }
  return true;
}

// ---- Label properties

void AM_View_PresetManager::setLabelText(const std::string& text) {
  mLabelText = cutText(text, kLabelTextMax);
  invalidate();
}

void AM_View_PresetManager::setLabelTextSize(float size) {
  mLabelTextSize = size;
  invalidate();
}

void AM_View_PresetManager::setLabelTextAlignment(std::int32_t alignment) {
  mLabelTextAlignment = alignment;
  invalidate();
}

void AM_View_PresetManager::setLabelTextVAlignment(std::int32_t alignment) {
  mLabelTextVAlignment = alignment;
  invalidate();
}

void AM_View_PresetManager::setLabelTextVOffset(float offset) {
  mLabelTextVOffset = offset;
  invalidate();
}

// Writes one line per label property after the base class's lines. The names must match those in
// readExtraProperty, which reads them back; sizes and offsets keep two decimals, so 12.346 comes
// back as 12.35.
void AM_View_PresetManager::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out) return;
  char number[32];
  const auto line = [&](const char* name, const std::string& value) {
    appendPropertyLine(*out, getName(), name, 0, "%s", value.c_str());
  };
  line("labeltext", mLabelText);
  std::snprintf(number, sizeof number, "%d", mLabelTextAlignment);
  line("labelTextAlignment", number);
  std::snprintf(number, sizeof number, "%d", mLabelTextVAlignment);
  line("labelTextVAlignment", number);
  std::snprintf(number, sizeof number, "%.2f", double(mLabelTextSize));
  line("labelTextSize", number);
  std::snprintf(number, sizeof number, "%.2f", double(mLabelTextVOffset));
  line("labelTextVOffset", number);
}

void AM_View_PresetManager::readExtraProperty(const char* name, std::int32_t id,
                                              const char* value) {
  // The base class sees each property first; names not listed below are ignored here.
  AM_ViewControl::readExtraProperty(name, id, value);
  if (!name || !value) return;
  const std::string key = name;
  if (key == "labeltext") {
    mLabelText = cutText(value, kLabelTextMax);
  } else if (key == "labelTextAlignment") {
    // A value that does not start with a number leaves the member as it was; the same goes for the
    // other numeric properties below.
    std::sscanf(value, "%d", &mLabelTextAlignment);
  } else if (key == "labelTextVAlignment") {
    std::sscanf(value, "%d", &mLabelTextVAlignment);
  } else if (key == "labelTextSize") {
    std::sscanf(value, "%f", &mLabelTextSize);
  } else if (key == "labelTextVOffset") {
    std::sscanf(value, "%f", &mLabelTextVOffset);
  }
}

void AM_View_PresetManager::copyPropertiesTo(AM_ViewControl* other) {
  AM_ViewControl::copyPropertiesTo(other);
  if (auto* copy = dynamic_cast<AM_View_PresetManager*>(other)) {
    // Uses the setters, so the copy repaints with its new look. The label text is not among the
    // values passed on here.
    copy->setLabelTextSize(mLabelTextSize);
    copy->setLabelTextAlignment(mLabelTextAlignment);
    copy->setLabelTextVAlignment(mLabelTextVAlignment);
    copy->setLabelTextVOffset(mLabelTextVOffset);
  }
}
