/*
 * Holds a grid of named module cells, lets the mouse and menus move, switch and reroute them, and
 * draws the modules with the lines that join them. A block arriving on port 0 is checked by
 * readFrom, stored in mBlock and passed on to the rack and the view interface. Edits go the other
 * way: they change mBlock first, then sendBlock writes the whole block to the parameter. A drag
 * lives in the drag and target indices, where -1 means none; mouseDown and mouseDrag set them, and
 * drop applies and clears them.
 */
#include "AM_View_Grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_ControlChoice.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "AM_View_Rack.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kGridTypes[] = {k_chunkGrid};
const ParameterPortDescription kGridPorts[] = {{0, "Grid Structure", 1, kGridTypes}};
const char kGridColourNames[12][32] = {
    "Background",   "Border",      "Dot",          "Line",       "Text",    "Moduleback",
    "Moduleborder", "Moduleshade", "ModuleSelect", "TextSelect", "TextOff", "ModulebackOff"};
const char kGridGraphicNames[4][32] = {"Background", "ModuleBG", "ModuleBGSelect", "ModuleBGOff"};
constexpr std::uint32_t kChecked = AM_ViewMenuItem::kCheckedItem;
// Command numbers share one range with the columns: 0 to mColumns - 1 pick an input and mColumns
// itself is "same". performCellCommand tests those first, so this value has to stay above the
// largest column count.
constexpr std::int32_t kRemove = 10;
constexpr std::int32_t kToggleActive = 11;
constexpr std::int32_t kSideChainBase = 50;
// Open-ended, so it must remain the highest base: a clicked cell's number is added to it, and
// performCellCommand takes everything from here up as a cell.
constexpr std::int32_t kAvailableBase = 100;

std::uint32_t gridCommand(std::int32_t n) { return AM_MenuCommand::own(n); }

}  // namespace

// --- the block --------------------------------------------------------------------------------

bool AM_GridBlock::readFrom(const void* block, std::size_t size) {
  if (!block || size < sizeof magic) return false;
  // Through a copy: the block may be this one (the parameter's echo of what the grid sent).
  AM_GridBlock copy;
  // A longer block is read only as far as the structure goes; a shorter one leaves the remaining
  // fields as the constructor made them.
  std::memcpy(static_cast<void*>(&copy), block, std::min(size, sizeof copy));
  // A refused block returns before the assignment below, so the current contents stay whole.
  if (copy.magic != kMagic) return false;
  // The counts later divide the bounds and limit cell indices, so a 0 becomes 1 and a value above
  // the maximum becomes the maximum.
  copy.columns = std::clamp(copy.columns, 1, kMaxColumns);
  copy.rows = std::clamp(copy.rows, 1, kMaxRows);
  // Ends each name inside its own array, since the rest of the code hands names to strcmp and
  // "%s".
  for (Cell& cell : copy.cells) cell.name[sizeof cell.name - 1] = 0;
  *this = copy;
  return true;
}

// --- construction -----------------------------------------------------------------------------

const AM_ControlTraits AM_View_Grid::kTraits{.typeName = "Grid",
                                             .designMenuOrder = 500,
                                             .defaultWidth = 200,
                                             .defaultHeight = 100,
                                             .caption = AM_CaptionPlacement::kCentredBelow,
                                             .ports = kGridPorts,
                                             .colourSlots = kGridColourNames,
                                             .graphicSlots = kGridGraphicNames};

AM_View_Grid::AM_View_Grid(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds), mFont(graphicsRegistry(), bounds) {
  setup(kTraits);
}

// --- the block and the rack -------------------------------------------------------------------

void AM_View_Grid::rackUnit(const char* name, std::int32_t action) {
  // mClientRack is a plain control pointer, and setProperty accepts a control of whatever type has
  // the name. The cast makes the call do nothing when that is no rack, or when none is attached.
  if (auto* rack = dynamic_cast<AM_View_Rack*>(mClientRack)) rack->setUnitState(name, action);
}

void AM_View_Grid::setParameterValue(std::int32_t port, void* value) {
  AM_ViewControl::setParameterValue(port, value);
  if (port != 0) return;
  const ParameterInfo* parameter = mPorts[0].parameter;
  if (!parameter || !value) {
    AM_STD::debugPrintf(
        "AM_View_Grid::setParameterValue ( int inNumPort, void* inValue ) value NULL");
    return;
  }
  const std::size_t size = std::size_t(std::max(parameter->maxValue, 0.0f));
  // A block that fails the check leaves the grid, the send buffer and the rack as they were.
  if (!mBlock.readFrom(value, size)) {
    AM_STD::debugPrintf("AM_View_Grid::setParameterValue encountered non-Grid parameter structure");
    return;
  }
  // When the value is our own send buffer, assigning it from itself would read storage being
  // rewritten. Otherwise the whole block is kept, so that sendBlock can return the bytes beyond
  // the structure unchanged.
  if (value != static_cast<void*>(mSendBuffer.data())) {
    const auto* bytes = static_cast<const unsigned char*>(value);
    mSendBuffer.assign(bytes, bytes + size);
  }
  mColumns = mBlock.columns;
  mRows = mBlock.rows;
  // Ends a drag in progress: its indices may lie outside the new grid, and its module may have
  // moved.
  mDragColumn = mDragRow = -1;
  AM_View_Interface* provider = viewInterface();
  for (std::int32_t i = 0; i < AM_GridBlock::kCells; ++i) {
    const AM_GridBlock::Cell& cell = mBlock.cells[i];
    if (!cell.name[0]) continue;
    // Cells are stored with a fixed stride of kMaxColumns, whatever the visible width. A cell
    // outside the visible columns or rows keeps its data but is hidden in the rack and reported as
    // not in use.
    const bool inside =
        i % AM_GridBlock::kMaxColumns < mColumns && i / AM_GridBlock::kMaxColumns < mRows;
    const bool on = inside && (cell.flags & AM_GridBlock::kActive);
    rackUnit(cell.name, on ? AM_View_Rack::kShow : AM_View_Rack::kHide);
    if (provider) provider->setModuleInUse(cell.name, on);
  }
  invalidate();
}

void AM_View_Grid::sendBlock() {
  const ParameterInfo* parameter = mPorts[0].parameter;
  const std::size_t size = parameter ? std::size_t(std::max(parameter->maxValue, 0.0f)) : 0;
  // Sized to the larger of the two: the copy below needs room for the structure, and
  // setParameterValue reads as many bytes as the parameter states.
  mSendBuffer.resize(std::max(size, sizeof mBlock));
  std::memcpy(mSendBuffer.data(), &mBlock, sizeof mBlock);
  setValue(0, mSendBuffer.data());
}

void AM_View_Grid::selectModule(const char* name) {
  // The old name is announced with 0 before mSelected is overwritten, because the message carries
  // that very buffer. Choosing the module already selected therefore sends 0 and then 1 for it.
  if (mSelected[0])
    send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPageSelection, 0, mSelected);
  if (name) {
    AM_STD::sprintf(mSelected, "%s", name);
    send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPageSelection, 1, mSelected);
  } else {
    mSelected[0] = 0;
  }
  invalidate();
}

// Switches the flag, the rack unit and the selection together, but sends nothing: the caller must
// call sendBlock afterwards. Switching a module off clears the selection whichever module held it.
void AM_View_Grid::toggleActive(AM_GridBlock::Cell& cell) {
  if (cell.flags & AM_GridBlock::kActive) {
    rackUnit(cell.name, AM_View_Rack::kHide);
    selectModule(nullptr);
    cell.flags &= ~AM_GridBlock::kActive;
  } else {
    rackUnit(cell.name, AM_View_Rack::kShow);
    selectModule(cell.name);
    cell.flags |= AM_GridBlock::kActive;
  }
}

void AM_View_Grid::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                           void* data) {
  // A client that goes is forgotten.
  if (code == AM_ViewMessage::kControlRemoved && sender) {
    // The grid does not own its clients. A pointer kept after removal would be used by rackUnit or
    // outputProperties on a control that is gone.
    if (sender == mClientRack) mClientRack = nullptr;
    if (sender == mClientPane) mClientPane = nullptr;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

// --- geometry ---------------------------------------------------------------------------------

void AM_View_Grid::cellAt(const AM_Point& point, std::int32_t& column, std::int32_t& row) const {
  const AM_Rect& b = mBounds;
  // Scales the offset to a cell number. In a grid 200 wide with two columns, an offset of 150
  // gives 1.5 and so column 1, while 250 gives 2.5 and is held to column 1 as well. Points outside
  // land in the nearest edge cell, so callers can index with the result directly.
  const float x = b.width > 0.0f ? (point.x - b.x) * float(mColumns) / b.width : 0.0f;
  const float y = b.height > 0.0f ? (point.y - b.y) * float(mRows) / b.height : 0.0f;
  column = std::clamp(std::int32_t(std::max(std::trunc(x), 0.0f)), 0, mColumns - 1);
  row = std::clamp(std::int32_t(std::max(std::trunc(y), 0.0f)), 0, mRows - 1);
}

AM_Rect AM_View_Grid::cellRect(std::int32_t column, std::int32_t row) const {
  // Both divisions need counts of at least 1, which readFrom ensures for a block it accepts.
  const float w = mBounds.width / float(mColumns), h = mBounds.height / float(mRows);
  return AM_Rect{mBounds.x + float(column) * w, mBounds.y + float(row) * h, w, h};
}

// Gives the name as drawn, while the rack and the selection messages use the stored one. With the
// flag set, "Comp1" reads "Comp" and "Comp11" reads "Comp1": a single digit goes. The length is
// bounded by the array, not by a terminator.
std::string AM_View_Grid::displayName(std::int32_t column, std::int32_t row) const {
  const AM_GridBlock::Cell& cell = mBlock.at(column, row);
  std::string text(cell.name, strnlen(cell.name, sizeof cell.name));
  if ((cell.flags & AM_GridBlock::kHideTrailingOne) && !text.empty() && text.back() == '1')
    text.pop_back();
  return text;
}

// --- mouse ------------------------------------------------------------------------------------

bool AM_View_Grid::mouseWheel(float /*amount*/, std::uint32_t /*modifiers*/) { return true; }

// A free cell opens the list of available modules. On an occupied cell the modifiers decide
// between its menu, a switch on or off, no action, and a plain press that may become a drag.
bool AM_View_Grid::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  std::int32_t column, row;
  cellAt(point, column, row);
  const AM_Rect r = cellRect(column, row);
  const AM_Point centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  // The offset from the pointer to the cell's centre. A press 8 left of the centre stores +8, so
  // the drag follows the module's centre and the target changes when that crosses a cell border,
  // not when the pointer does.
  mGrab = AM_Point{centre.x - point.x, centre.y - point.y};
  mMouse = centre;
  AM_GridBlock::Cell& cell = mBlock.at(column, row);
  if (isFree(cell)) return showAvailableMenu(point, column, row);
  mDragColumn = column;
  mDragRow = row;
  // With one column there is no other input to route from, so a context click goes on as an
  // ordinary press.
  if (modifierHeld(modifiers, AM_Modifier::kContextClick) && mColumns >= 2)
    return showCellMenu(point, column, row);
  invalidate();
  if (modifierHeld(modifiers, AM_Modifier::kAlt)) {
    toggleActive(cell);
    sendBlock();
    return false;
  }
  if (modifierHeld(modifiers, AM_Modifier::kShift, AM_Modifier::kControl)) {
    mDragColumn = mDragRow = mTargetColumn = mTargetRow = -1;
    return false;
  }
  // An inactive module is not selected, but it can still be dragged.
  if (cell.flags & AM_GridBlock::kActive) {
    rackUnit(cell.name, AM_View_Rack::kSelect);
    selectModule(cell.name);
  }
  return true;
}

void AM_View_Grid::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  mMouse = AM_Point{point.x + mGrab.x, point.y + mGrab.y};
  // Only the target is noted here. The block stays unchanged until drop, so a drag sends nothing
  // on its way.
  cellAt(mMouse, mTargetColumn, mTargetRow);
  invalidate();
}

void AM_View_Grid::mouseUp(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // Nothing was picked up, or a block that arrived during the drag has cancelled it.
  if (mDragColumn < 0 || mDragRow < 0) return;
  std::int32_t column, row;
  // Uses the same grab offset as mouseDrag, so the module lands in the cell last shown as the
  // target for this point.
  cellAt(AM_Point{point.x + mGrab.x, point.y + mGrab.y}, column, row);
  drop(column, row);
}

void AM_View_Grid::drop(std::int32_t column, std::int32_t row) {
  AM_GridBlock::Cell& dragged = mBlock.at(mDragColumn, mDragRow);
  // A fixed module released on its own cell counts as a click and is switched on or off.
  if ((dragged.flags & AM_GridBlock::kFixed) && column == mDragColumn && row == mDragRow)
    toggleActive(dragged);
  if (mColumns == 1) {
    // The module moves to the drop row; the rows between shift one towards its old place.
    const AM_GridBlock::Cell moving = dragged;
    // The module is held by value above because the loop overwrites its cell. Moving row 0 of A B
    // C D to row 2 copies B and C up, then writes A, giving B C A D. With an unchanged row the
    // loop does not run and the module is written back in place.
    const std::int32_t step = row > mDragRow ? 1 : -1;
    for (std::int32_t r = mDragRow; r != row; r += step) mBlock.at(0, r) = mBlock.at(0, r + step);
    mBlock.at(0, row) = moving;
  } else {
    std::swap(dragged, mBlock.at(column, row));
  }
  // Fetched anew: after the move, dragged refers to whatever now sits in the old cell.
  AM_GridBlock::Cell& landed = mBlock.at(column, row);
  // A module set to "same" takes its input from the column it stands in, so one dropped in column
  // 1 gets the bit of column 1 in place of its former one.
  if (landed.flags & AM_GridBlock::kSame)
    landed.flags = (landed.flags & ~AM_GridBlock::kInputBits) | AM_GridBlock::inputBit(column);
  mDragColumn = mDragRow = mTargetColumn = mTargetRow = -1;
  sendBlock();
}

void AM_View_Grid::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  std::int32_t column, row;
  cellAt(point, column, row);
  AM_GridBlock::Cell& cell = mBlock.at(column, row);
  if (isFree(cell)) return;
  toggleActive(cell);
  sendBlock();
}

// --- menus ------------------------------------------------------------------------------------

bool AM_View_Grid::showAvailableMenu(const AM_Point& point, std::int32_t column, std::int32_t row) {
  AM_View_Interface* provider = viewInterface();
  if (!provider) return false;
  // One item per module id, in ascending id order, for the first cell found of each.
  std::map<std::int32_t, std::int32_t> byModule;
  for (std::int32_t i = 0; i < AM_GridBlock::kCells; ++i) {
    const AM_GridBlock::Cell& cell = mBlock.cells[i];
    if (!cell.name[0] || !(cell.flags & AM_GridBlock::kAvailable)) continue;
    // emplace keeps the first entry for an id. Of two available cells with the same module id only
    // the first is offered; once it is placed and loses its flag, the second takes its turn.
    if (const AM_ModuleDescription* module = provider->findModuleInfo(cell.name))
      byModule.emplace(module->moduleId, i);
  }
  // Counts by the visible width, unlike the storage index passed as the item's data. With two
  // columns, row 1 and column 1 give 3, hence command 103. placeAvailable has to divide by the
  // same width to get the cell back.
  const std::int32_t clicked = row * mColumns + column;
  viewParts()->menus().beginMenu(this, point, 0);
  for (const auto& [id, cell] : byModule)
    viewParts()->menus().addMenuItem(0, gridCommand(clicked + kAvailableBase),
                                     mBlock.cells[cell].name, 0, 0, std::uint64_t(cell));
  return viewParts()->menus().showMenu();
}

bool AM_View_Grid::showCellMenu(const AM_Point& point, std::int32_t column, std::int32_t row) {
  const AM_GridBlock::Cell& cell = mBlock.at(column, row);
  // The storage index travels with each item that acts on the cell, so performCellCommand can find
  // it without the click position.
  const std::uint64_t index = std::uint64_t(row * AM_GridBlock::kMaxColumns + column);
  const bool same = (cell.flags & AM_GridBlock::kSame) != 0;
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  char text[32];
  for (std::int32_t c = 0; c < mColumns; ++c) {
    AM_STD::sprintf(text, "Input %d", c + 1);
    // Under "same" the module's own column bit is set too. It is left unchecked here so that
    // "same" alone shows as the choice.
    v.menus().addMenuItem(0, gridCommand(c), text, 0,
                          !same && (cell.flags & AM_GridBlock::inputBit(c)) ? kChecked : 0, index);
  }
  // Numbered right after the inputs: with two columns, 0 and 1 are inputs and 2 is "same".
  v.menus().addMenuItem(0, gridCommand(mColumns), "same", 0, same ? kChecked : 0, index);
  if (cell.flags & AM_GridBlock::kHasSideChain) {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    for (std::int32_t c = 0; c < mColumns; ++c) {
      AM_STD::sprintf(text, "SideChain %d", c + 1);
      v.menus().addMenuItem(0, gridCommand(kSideChainBase + c), text, 0,
                            (cell.flags & AM_GridBlock::sideChainBit(c)) ? kChecked : 0, index);
    }
  }
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  v.menus().addMenuItem(0, gridCommand(kToggleActive), "active", 0,
                        (cell.flags & AM_GridBlock::kActive) ? kChecked : 0, index);
  if (!(cell.flags & AM_GridBlock::kFixed)) {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    v.menus().addMenuItem(0, gridCommand(kRemove), "remove", 0, 0, index);
  }
  return v.menus().showMenu();
}

void AM_View_Grid::placeAvailable(std::int32_t moduleCell, std::int32_t target) {
  const std::int32_t column = std::min(target % mColumns, mColumns - 1);
  // Keeps a target counted for a taller grid within the rows there are now.
  const std::int32_t row = std::min(target / mColumns, mRows - 1);
  AM_GridBlock::Cell& module = mBlock.cells[moduleCell];
  // The flags are changed before the swap so that they travel with the module. It arrives active,
  // with the column it lands in as its input.
  module.flags &= ~(AM_GridBlock::kInputBits | AM_GridBlock::kAvailable);
  module.flags |= AM_GridBlock::inputBit(column) | AM_GridBlock::kActive;
  AM_GridBlock::Cell& place = mBlock.at(column, row);
  // After this, place refers to the new module and module to the former occupant, which moves to
  // the storage cell the new one left. That is why place.name is selected below.
  std::swap(module, place);
  sendBlock();
  selectModule(place.name);
  mDragColumn = mDragRow = -1;
}

bool AM_View_Grid::performCellCommand(std::int32_t n, std::int32_t cellIndex) {
  if (cellIndex < 0 || cellIndex >= AM_GridBlock::kCells) return true;
  // The index has two meanings: from kAvailableBase up it is the module to fetch and n tells where
  // to put it; below that it is the cell to change.
  if (n >= kAvailableBase) {
    placeAvailable(cellIndex, n - kAvailableBase);
    return true;
  }
  AM_GridBlock::Cell& cell = mBlock.cells[cellIndex];
  const std::int32_t ownColumn = cellIndex % AM_GridBlock::kMaxColumns;
  if (n < mColumns) {
    // The old input bits are cleared first, so a module has one input at a time, and a chosen
    // column ends "same".
    cell.flags &= ~(AM_GridBlock::kInputBits | AM_GridBlock::kSame);
    cell.flags |= AM_GridBlock::inputBit(n);
  } else if (n == mColumns) {
    // Stores the module's own column as well as the flag. drawConnections reads only the bit, and
    // drop renews it when the module changes column.
    cell.flags &= ~AM_GridBlock::kInputBits;
    cell.flags |= AM_GridBlock::inputBit(ownColumn) | AM_GridBlock::kSame;
  } else if (n >= kSideChainBase && n < kSideChainBase + mColumns) {
    // Only the four side-chain bits: a larger index would set unrelated flags.
    cell.flags &= ~AM_GridBlock::kSideChainBits;
    cell.flags |= AM_GridBlock::sideChainBit(n - kSideChainBase);
  } else if (n == kRemove) {
    // The cell keeps its name and position. The available flag takes it out of the connections and
    // puts it back on the list that showAvailableMenu offers.
    cell.flags = (cell.flags & ~AM_GridBlock::kActive) | AM_GridBlock::kAvailable;
  } else if (n == kToggleActive) {
    toggleActive(cell);
  }
  sendBlock();
  mDragColumn = mDragRow = -1;
  return true;
}

bool AM_View_Grid::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                          std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (item) {
    const std::uint32_t word = std::uint32_t(item->value);
    if (ownerTag == 0 && AM_MenuCommand::decode(word).kind == AM_MenuCommand::kOwn)
      return performCellCommand(AM_MenuCommand::decode(word).argument, std::int32_t(item->dataA));
    if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
        AM_MenuCommand::decode(word).kind == AM_MenuCommand::kChooseData) {
      // The menu may outlive a container: only one still in the tree is taken.
      AM_ViewControl* chosenControl = AM_ControlChoice::inTree(viewParts(), *item);
      const char* type = chosenControl ? chosenControl->getTypeName() : nullptr;
      // An item without data detaches both clients. If the chosen control is gone, or is neither a
      // rack nor a pane, the attachments stay as they are.
      if (!item->dataA) {
        mClientRack = mClientPane = nullptr;
      } else if (type && std::strcmp(type, "Rack") == 0) {
        mClientRack = chosenControl;
      } else if (type && std::strcmp(type, "Pane") == 0) {
        mClientPane = chosenControl;
      }
      invalidate();
      return true;
    }
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

bool AM_View_Grid::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, open);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  // Lives on this stack frame, so the controls that answer must be done with it by the time send
  // returns.
  AM_ViewMessage::ControlsOfType query{"Rack", mClientRack};
  const std::int32_t racks = v.menus().addSubMenu(0, "Attach Rack", 0, false);
  if (racks > 0)
    send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kListControlsOfType, racks, &query);
  const std::int32_t panes = v.menus().addSubMenu(0, "Attach Pane", 0, false);
  // The submenu's handle goes along as the argument, telling those who answer where to add their
  // items; with no submenu nobody is asked.
  if (panes > 0)
    send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kListLayerContainers, panes, mClientPane);
  // With open false the menu is built but left unshown.
  return open ? v.menus().showMenu() : true;
}

// --- description lines ------------------------------------------------------------------------

void AM_View_Grid::outputProperties(std::string* out) {
  AM_ViewControl::outputProperties(out);
  if (!out) return;
  if (mClientRack)
    appendPropertyLine(*out, getName(), "clientRack", 1, "%s", mClientRack->getName());
  if (mClientPane)
    appendPropertyLine(*out, getName(), "clientPane", 1, "%s", mClientPane->getName());
}

void AM_View_Grid::setProperty(const char* name, std::int32_t id, const char* value) {
  const bool rack = name && std::strcmp(name, "clientRack") == 0;
  const bool pane = name && std::strcmp(name, "clientPane") == 0;
  // Other properties go to the font and to the base class alike; what the font did with one does
  // not keep it from the base.
  if (!rack && !pane) {
    mFont.readProperty(name, id, value);
    AM_ViewControl::setProperty(name, id, value);
    return;
  }
  // Looked up at once by name, so the client must already exist when this property is read. A
  // missing one leaves the earlier attachment in place.
  AM_ViewControl* client = findInEditor(value ? value : "");
  if (!client) {
    AM_STD::debugPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...", getName(),
                        value ? value : "");
    return;
  }
  (rack ? mClientRack : mClientPane) = client;
  // When the block echoes back, setParameterValue shows or hides the units of the rack just
  // attached.
  sendBlock();
}

// --- drawing ----------------------------------------------------------------------------------

std::int32_t AM_View_Grid::sourceRow(std::int32_t column, std::int32_t fromRow) const {
  // Searches upwards for the nearest active module that is placed. A start of -1, as for the row
  // above the top one, skips the loop and gives -1.
  for (std::int32_t r = std::min(fromRow, mRows - 1); r >= 0; --r) {
    const AM_GridBlock::Cell& cell = mBlock.at(column, r);
    if (cell.name[0] && !(cell.flags & AM_GridBlock::kAvailable) &&
        (cell.flags & AM_GridBlock::kActive))
      return r;
  }
  return -1;
}

void AM_View_Grid::drawCurve(AM_Context* context, AM_Point from, AM_Point to, float cellHeight) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  // One piece for every two units of distance: 50 units give 25 pieces, and ends less than 2 apart
  // draw nothing.
  const std::int32_t pieces = std::int32_t(std::floor(std::sqrt(dx * dx + dy * dy) * 0.5f));
  if (pieces <= 0) return;
  // A uniform Catmull-Rom segment from the cell's top to the source's bottom, bent by outer
  // points five cells beyond each end.
  const AM_Point p0{to.x, from.y + 5.0f * cellHeight}, p1 = from, p2 = to;
  const AM_Point p3{from.x, to.y - 5.0f * cellHeight};
  std::vector<AM_Point> points{p1};
  points.reserve(std::size_t(pieces) + 1);
  // The start point is already in the list, so t begins at 1 / pieces. At t = 1 the formula
  // reduces to its third argument, so the curve ends on the target point.
  for (std::int32_t k = 1; k <= pieces; ++k) {
    const float t = float(k) / float(pieces), t2 = t * t, t3 = t2 * t;
    auto axis = [&](float a, float b, float c, float d) {
      return 0.5f * (2.0f * b + (c - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 +
                     (3.0f * b - a - 3.0f * c + d) * t3);
    };
    points.push_back(AM_Point{axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)});
  }
  context->strokePolyline(points.data(), std::int32_t(points.size()), 1.0f, false);
}

void AM_View_Grid::drawConnections(AM_Context* context) {
  const float w = mBounds.width / float(mColumns), h = mBounds.height / float(mRows);
  const float bottom = mBounds.y + mBounds.height;
  auto centreX = [&](std::int32_t c) { return mBounds.x + (float(c) + 0.5f) * w + 0.5f; };
  // The 3 here and in rowBottom matches the inset that draw gives each cell, so lines meet the
  // edge of the box.
  auto rowTop = [&](std::int32_t r) { return mBounds.y + float(r) * h + 3.0f; };
  auto rowBottom = [&](std::int32_t r) { return mBounds.y + float(r + 1) * h - 3.0f; };
  for (std::int32_t c = 0; c < mColumns; ++c) {
    // The last active module of a column feeds the bottom edge; a column with none gets no line
    // there.
    const std::int32_t lowest = sourceRow(c, mRows - 1);
    if (lowest >= 0)
      context->drawLine(AM_Point{centreX(c), rowBottom(lowest)}, AM_Point{centreX(c), bottom},
                        1.0f);
  }
  for (std::int32_t r = 0; r < mRows; ++r)
    for (std::int32_t c = 0; c < mColumns; ++c) {
      const AM_GridBlock::Cell& cell = mBlock.at(c, r);
      if (!cell.name[0] || (cell.flags & AM_GridBlock::kAvailable) ||
          !(cell.flags & AM_GridBlock::kActive))
        continue;
      for (std::int32_t s = 0; s < mColumns; ++s) {
        const bool input = cell.flags & AM_GridBlock::inputBit(s);
        const bool side = (cell.flags & AM_GridBlock::sideChainBit(s)) != 0;
        if (!input && !side) continue;
        // Cells count as running row by row from left to right. A column to the left can feed from
        // the same row, while the own column and those to the right can only feed from the row
        // above. For the cell in column 1, row 2, input 0 starts looking at row 2 and input 1 at
        // row 1.
        const std::int32_t source = sourceRow(s, s < c ? r : r - 1);
        if (source < 0 || (s == c && source == r)) continue;
        const AM_Point sourceBottom{centreX(s), rowBottom(source)};
        if (input) {
          if (s == c)
            context->drawLine(sourceBottom, AM_Point{centreX(c), rowTop(r)}, 1.0f);
          else
            drawCurve(context, AM_Point{centreX(c), rowTop(r)}, sourceBottom, h);
        }
        if (side) {
          // A side chain enters a quarter of a cell off the centre, apart from the main input:
          // with cells 100 wide, 25 to the left for a source on the left and 25 to the right
          // otherwise.
          const float x = centreX(c) + (s < c ? -0.25f : 0.25f) * w;
          drawCurve(context, AM_Point{x, rowTop(r)}, sourceBottom, h);
        }
      }
    }
}

void AM_View_Grid::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  paintBackdrop(context, b, getColour(kBackground), getColour(kBorder), 0.8f);
  if (AM_Graphic* graphic = getGraphic(kBackgroundGraphic)) graphic->paint(context, b, 1.0f);
  const float h = b.height / float(mRows);
  // The target is set by mouseDrag, so a press without movement still shows the module in its
  // cell.
  const bool dragging = mDragColumn >= 0 && mTargetRow >= 0;
  for (std::int32_t r = 0; r < mRows; ++r)
    for (std::int32_t c = 0; c < mColumns; ++c) {
      AM_Rect rect = cellRect(c, r);
      // One column: the rows between the dragged row and the target show the insertion.
      if (mColumns == 1 && dragging) {
        if (mTargetRow < mDragRow && r >= mTargetRow && r < mDragRow) rect.y += h;
        if (mTargetRow > mDragRow && r > mDragRow && r <= mTargetRow) rect.y -= h;
      }
      // Dragging row 3 to row 1 has moved rows 1 and 2 down by one here, which is where drop will
      // put them. The inset comes after that shift and leaves a gap between neighbours.
      rect = AM_Rect{rect.x + 4.0f, rect.y + 3.0f, rect.width - 8.0f, rect.height - 6.0f};
      const AM_GridBlock::Cell& cell = mBlock.at(c, r);
      // While a module is being dragged its own cell shows as an empty frame, since the module
      // itself is painted last, under the pointer.
      if (isFree(cell) || (c == mDragColumn && r == mDragRow && dragging)) {
        if (AM_Colour* frame = getColour(kModuleBorder)) {
          context->setPaintColour(frame);
          context->strokeRect(
              AM_Rect{rect.x + 0.5f, rect.y + 0.5f, rect.width - 1.0f, rect.height - 1.0f}, 1.0f);
        }
      } else {
        drawCell(context, rect, c, r, false);
      }
      if (c == mTargetColumn && r == mTargetRow)
        if (AM_Colour* shade = getColour(kModuleShade)) {
          context->setPaintColour(shade);
          context->strokeRect(rect, 1.0f);
        }
    }
  if (AM_Colour* line = getColour(kLine)) {
    context->setPaintColour(line);
    drawConnections(context);
  }
  if (dragging) {
    const float w = b.width / float(mColumns);
    // Centred on mMouse, which already includes the grab offset, then held inside the grid. It is
    // drawn after the connections so that no line crosses it.
    AM_Rect lifted{mMouse.x - w * 0.5f + 3.0f, mMouse.y - h * 0.5f + 1.0f, w - 6.0f, h - 2.0f};
    lifted.x = std::clamp(lifted.x, b.x, b.x + b.width - lifted.width);
    lifted.y = std::clamp(lifted.y, b.y, b.y + b.height - lifted.height);
    drawCell(context, lifted, mDragColumn, mDragRow, true);
  }
}

// Picks the text colour and graphic in steps: the off look first, then the normal look for an
// active module, then the selected look. Each step replaces only what the skin provides, so a
// missing entry falls back to the step before.
void AM_View_Grid::drawCell(AM_Context* context, const AM_Rect& rect, std::int32_t column,
                            std::int32_t row, bool lifted) {
  const AM_GridBlock::Cell& cell = mBlock.at(column, row);
  const bool active = (cell.flags & AM_GridBlock::kActive) != 0;
  const bool selected = mSelected[0] && std::strcmp(mSelected, cell.name) == 0;
  // Selection outranks lifting: a selected module that is inactive keeps its inactive background
  // while dragged.
  if (selected) lifted = false;
  AM_Colour* text = getColour(kTextOff);
  AM_Graphic* graphic = getGraphic(kModuleBGOff);
  // A lifted inactive module keeps the off look only if the skin has both its text colour and its
  // graphic; otherwise it borrows the normal one.
  if (active || (lifted && (!text || !graphic))) {
    if (getColour(kText)) text = getColour(kText);
    if (getGraphic(kModuleBG)) graphic = getGraphic(kModuleBG);
  }
  if (!text) text = getColour(kText);
  if (selected) {
    if (getColour(kTextSelect)) text = getColour(kTextSelect);
    if (getGraphic(kModuleBGSelect)) graphic = getGraphic(kModuleBGSelect);
  }
  // A graphic list holds one graphic per module: by the cell's name, else without its digits.
  if (graphic && graphic->firstSubGraphic()) {
    AM_Graphic* own = graphic->find(cell.name, graphic->themeId());
    if (!own || own == graphic) {
      // Drops trailing digits but keeps at least two characters: "Reverb12" is looked up as
      // "Reverb", "A12" as "A1".
      std::string stem(cell.name);
      while (stem.size() > 2 && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
      own = graphic->find(stem.c_str(), graphic->themeId());
    }
    // Getting the list itself back counts as not found. The cell then has no graphic, rather than
    // the whole list painted into it.
    graphic = own && own != graphic ? own : nullptr;
  }
  // Without this colour no background is drawn, not even for a selected module. An inactive cell
  // is filled only when the skin has an off colour; otherwise it gets a thin outline.
  if (AM_Colour* back = getColour(kModuleBack)) {
    AM_Colour* paint = selected && getColour(kModuleSelect) ? getColour(kModuleSelect) : back;
    if (lifted || active) {
      context->setPaintColour(paint);
      context->fillRect(rect);
    } else if (AM_Colour* off = getColour(kModuleBackOff)) {
      context->setPaintColour(off);
      context->fillRect(rect);
    } else {
      context->setPaintColour(paint);
      context->strokeRect(rect, 0.5f);
    }
  }
  if (graphic) graphic->paint(context, rect, 1.0f);
  if (text) {
    context->setPaintColour(text);
    drawCellText(context, AM_Rect{rect.x, rect.y - 1.0f, rect.width, rect.height}, column, row);
  }
}

void AM_View_Grid::drawCellText(AM_Context* context, const AM_Rect& rect, std::int32_t column,
                                std::int32_t row) {
  // Set for each cell, so the text does not depend on the font left in the context by earlier
  // painting.
  context->setFont(mFont.font());
  context->setFontSize(mFont.getFontSize());
  const std::string text = displayName(column, row);
  context->drawText(text.c_str(), rect, AM_Context::kAlignCentre, false);
}
