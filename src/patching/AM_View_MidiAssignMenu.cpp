// The MIDI-assignment table (AM_View_MidiAssignMenu.h).
#include "AM_View_MidiAssignMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_MidiAssignNews.h"
#include "AM_ModuleDescription.h"
#include "AM_PreferencesView.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"
#include "ProcessDescription.h"

namespace midi_assign_menu_cpp {
namespace {

// The position of a name in this table is the number stored in valueMode, for example "fine" is 3
// and "selected" is 6. Cells look names up by that number and the menu answer turns a name back
// into it, so reordering entries would change the meaning of stored assignments.
constexpr std::int32_t kModeCount = 15;
constexpr char kModeNames[kModeCount][32] = {
    "none",          "normal",   "integer",      "fine",   "octaves",
    "semitone",      "selected", "fineSelected", "page",   "pageUpDown",
    "pageLeftRight", "pageLeft", "pageRight",    "pageUp", "pageDown"};
// Indexed by controllerMode in the same way, so "Continuous7bit" is 2.
constexpr std::int32_t kTypeCount = 4;
constexpr char kTypeNames[kTypeCount][32] = {"Encoder127", "Encoder64", "Continuous7bit",
                                             "Continuous14bit"};
const char kNoNames[1][32] = {""};

using Table = AM_View_MidiAssignMenu;

// The cast is unchecked. It holds because the columns and buttons below are built only by
// midiColumns and midiButtons, which only this table's constructor calls.
Table* owner(AM_View_AbstractTableControl* table) { return static_cast<Table*>(table); }

// An enumeration column whose width property has a name of its own.
class MidiAssignMenuTableColumn_Enum : public GenericTableColumn_Enum {
 public:
  // The base gets an empty name list with count 0 because drawCell below picks its own texts and
  // needs no names from it.
  MidiAssignMenuTableColumn_Enum(const char* name, const char* widthName, std::int32_t id,
                                 IntValueInteraction* interaction)
      : GenericTableColumn_Enum(name, id, interaction, kNoNames, 0), mWidthName(widthName) {
    mAlignment = 1;
    // Property 0 must carry the same name that getWidthPropertyName returns, so both are set from
    // widthName.
    renameProperty(0, widthName);
  }
  std::string getWidthPropertyName() const override { return mWidthName; }
  // The cells show their own texts (names with the number for what has none).
  void drawCell(AM_Context* context, std::int32_t row, float y, float rowHeight, AM_Colour* outline,
                AM_Colour* text, AM_Colour* background) override {
    // The add row yields the template mNew here, so it is drawn like a stored row. A row without
    // an assignment draws nothing.
    const std::optional<MidiAssign> a = owner(mTable)->assignOfRow(row);
    if (!a) return;
    std::string shown;
    switch (mColumnId) {
      case Table::kChannel:
        shown = Table::channelText(a->channel);
        break;
      case Table::kController:
        shown = Table::controllerText(a->controller, a->controllerMode);
        break;
      case Table::kMode:
        // The bounds check keeps the lookup inside the table: 6 shows "selected", while a stored
        // 20 shows "20".
        shown = a->valueMode < kModeCount ? kModeNames[a->valueMode] : std::to_string(a->valueMode);
        break;
      default:
        shown = a->controllerMode < kTypeCount ? kTypeNames[a->controllerMode]
                                               : std::to_string(a->controllerMode);
    }
    drawTextCell(context, shown.c_str(), y, rowHeight, outline, text, background);
  }

 private:
  std::string mWidthName;
};

class MidiAssignMenuTableColumn_Parameter : public AbstractTableColumn {
 public:
  explicit MidiAssignMenuTableColumn_Parameter(AbstractTableColumnInteraction* interaction)
      : AbstractTableColumn("Parameter", Table::kParameter, interaction) {
    renameProperty(0, "widthParamName");
  }
  std::string getWidthPropertyName() const override { return "widthParamName"; }
  void drawCell(AM_Context* context, std::int32_t row, float y, float rowHeight, AM_Colour* outline,
                AM_Colour* text, AM_Colour* background) override {
    // The row just past the last assignment is the add row. It shows a placeholder instead of a
    // parameter, since its template has no chosen parameter yet.
    if (row == mTable->getRowCount()) {
      AM_Colour* highlight = mTable->slotColour(Table::kTextHighLight);
      // drawTextCell takes no alignment argument, so the table's alignment is put into mAlignment
      // for this one cell and restored afterwards. Without the restore, later cells of this column
      // would be drawn with the wrong alignment.
      const std::int32_t alignment = mAlignment;
      mAlignment = mTable->alignment();
      drawTextCell(context, " -not assigned- ", y, rowHeight, highlight, highlight, background);
      mAlignment = alignment;
      return;
    }
    drawTextCell(context, owner(mTable)->parameterText(row).c_str(), y, rowHeight, outline, text,
                 background);
  }
};

// Channel (1..16) and controller (1..127) drags.
class FieldDrag : public DragIntValueInteraction {
 public:
  // The limits 1 to 16 or 1 to 127 bound the drag, so the narrowing to a byte in setValue loses
  // nothing for values in that range.
  FieldDrag(bool channel)
      : DragIntValueInteraction(nullptr, 2.0f / 17.0f, 1, channel ? 16 : 127), mChannel(channel) {}
  std::int32_t getValue(std::int32_t row) override {
    const std::optional<MidiAssign> a = owner(mTable)->assignOfRow(row);
    return !a ? 0 : mChannel ? a->channel : a->controller;
  }
  // Runs for the steps of a drag. It reads the whole assignment, changes one field and writes it
  // back, so the other fields survive.
  void setValue(std::int32_t row, std::int32_t value) override {
    std::optional<MidiAssign> a = owner(mTable)->assignOfRow(row);
    if (!a) return;
    (mChannel ? a->channel : a->controller) = std::uint8_t(value);
    // Passing false keeps the engine out of it while the value is still moving. The row is only
    // marked, and mouseUp then sends one message with the final value. The add row is not marked
    // because it exists only as a template in this table.
    owner(mTable)->storeRow(row, *a, false);
    if (row < mTable->getRowCount()) owner(mTable)->markDragged();
  }

 private:
  bool mChannel;
};

// Opens a popup menu on a press instead of editing a value directly, so the value getters and
// setters are stubs. The choice comes back later through the table's performEditMenuCommand.
class MenuChooser : public ValueChooserMenuInteraction {
 public:
  explicit MenuChooser(std::int32_t column) : mColumn(column) {}
  std::int32_t getValue(std::int32_t) override { return 0; }
  void setValue(std::int32_t, std::int32_t) override {}
  bool onMouseDown(const AM_Point& point, std::uint32_t, std::int32_t row) override {
    if (mColumn == Table::kMode) owner(mTable)->openModeMenu(point, row);
    if (mColumn == Table::kType) owner(mTable)->openTypeMenu(point, row);
    if (mColumn == Table::kParameter) owner(mTable)->openParameterMenu(point, row);
    return true;
  }
  // Left empty so that a double click does nothing beyond the menu its press opened.
  void onDoubleClick(const AM_Point&, std::uint32_t) override {}

 private:
  std::int32_t mColumn;
};

// On the add row this reaches deleteRow with a row equal to the row count, which only hides that
// row.
class DeleteCell : public AbstractTriggerColumnInteraction {
 public:
  bool onMouseDown(const AM_Point&, std::uint32_t, std::int32_t row) override {
    owner(mTable)->deleteRow(row);
    return true;
  }
};

// Deletes nothing itself: the press leads to the table's deleteAll, which brings up the attached
// pane.
class DeleteAll : public AbstractTriggerColumnInteraction {
 public:
  bool onMouseDown(const AM_Point&, std::uint32_t, std::int32_t) override {
    owner(mTable)->deleteAll();
    return true;
  }
};

// The objects are created with plain new and handed to the base constructor. The second text of a
// column is its width property's name, which may differ from the header, as with "Type" and
// "widthResolution". Changing one breaks layouts that set it by name.
std::vector<AbstractTableColumn*> midiColumns() {
  return {
      new MidiAssignMenuTableColumn_Parameter(new MenuChooser(Table::kParameter)),
      new MidiAssignMenuTableColumn_Enum("Channel", "widthChannel", Table::kChannel,
                                         new FieldDrag(true)),
      new MidiAssignMenuTableColumn_Enum("Controller", "widthControllerNr", Table::kController,
                                         new FieldDrag(false)),
      new MidiAssignMenuTableColumn_Enum("Mode", "widthMode", Table::kMode,
                                         new MenuChooser(Table::kMode)),
      new MidiAssignMenuTableColumn_Enum("Type", "widthResolution", Table::kType,
                                         new MenuChooser(Table::kType)),
      new GenericTableColumn_NoHeaderTrigger("Delete", Table::kDelete, new DeleteCell, "Delete")};
}

// The property names are replaced after construction, so they must be set here, before the base
// constructor receives the buttons.
std::vector<TableToolbarButton*> midiButtons() {
  auto* add = new TableToolbarAddRowButton("Add", new ShowAddRowInteraction);
  add->namePropertiesAs("widthAddButton", "offsetXAddButton");
  auto* all = new TableToolbarDeleteAllButton("Delete All", new DeleteAll, true);
  all->namePropertiesAs("widthDeleteAll", "offsetXDeleteAll");
  return {add, all};
}

// Items first to last of a name table under one command, the chosen one ticked.
void addChoiceItems(AM_IViewMenus& menus, std::uint32_t command, const char (*names)[32],
                    std::int32_t first, std::int32_t last, std::int32_t chosen) {
  // Both ends are included, so first 0 and last 3 add four items. If chosen lies outside the
  // range, no item is ticked.
  for (std::int32_t i = first; i <= last; ++i)
    menus.addMenuItem(0, command, names[i], 0, AM_ViewMenuItem::checkedIf(i == chosen), 0);
}

}  // namespace
}  // namespace midi_assign_menu_cpp

using namespace midi_assign_menu_cpp;

const AM_ControlTraits AM_View_MidiAssignMenu::kTraits{.typeName = "MidiAssignMenu",
                                                       .designMenuOrder = 670,
                                                       .defaultWidth = 430,
                                                       .defaultHeight = 12,
                                                       .caption = AM_CaptionPlacement::kLeftBelow,
                                                       .inTimerChain = true};

AM_View_MidiAssignMenu::AM_View_MidiAssignMenu(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_AbstractTableControl(viewMan, bounds, kTraits.typeName, midiColumns(),
                                   midiButtons()) {
  // The table depends on timer() to notice changed assignments and a closed delete-all pane, so it
  // has to be in the timer chain.
  setInTimerChain(true);
  AM_STD::debugPrintf("AM_View_MidiAssignMenu::AM_View_MidiAssignMenu number of graphics: %d",
                      int(getNumGraphicSlots()));
  // mNew is the template behind the add row. It starts as channel 1, controller 1, mode 1
  // ("normal") and type 2 ("Continuous7bit"), and later keeps what the user set, so the next added
  // row starts from the last one.
  mNew.channel = 1;
  mNew.controller = 1;
  mNew.parameter = 0;
  mNew.valueMode = 1;
  mNew.controllerMode = 2;
  const bool instrument =
      mViewMan && viewParts()->session().getProcessDescription().instrument != 0;
  // This is the last entry the mode menu offers: up to "semitone" (5) for an instrument, otherwise
  // up to "fine" (3), which leaves out "octaves" and "semitone".
  mLastMode = instrument ? 5 : 3;
  // Overrides the base's row gap by looking the property up by name. This must come before
  // layout(), which places things using the look values. The cast relies on gapYRow being stored
  // as a float.
  for (std::int32_t i = 0; i < propertyCount(); ++i) {
    AM_View_Property* p = propertyAt(i);
    if (p && std::strcmp(p->name, "gapYRow") == 0) *static_cast<float*>(p->value) = 5.0f;
  }
  collectParameters();
  layout();
}

// The assignments belong to the preferences view, not to this table, so the pointer is fetched
// anew for each use. A missing map is created on first need and its ownership passes to the store.
// Null means there is no view manager or no preferences view, and callers must check for it.
MidiAssignMap* AM_View_MidiAssignMenu::map() {
  AM_PreferencesView* store = mViewMan ? viewParts()->preferences().getPreferencesView() : nullptr;
  if (!store) return nullptr;
  if (!store->midiAssignMap()) store->setMidiAssignMap(std::make_unique<MidiAssignMap>());
  return store->midiAssignMap();
}

std::int32_t AM_View_MidiAssignMenu::getRowCount() {
  MidiAssignMap* m = map();
  return m ? m->assignCount() : 0;
}

// Lets columns and menus treat the add row like any other: with five assignments, rows 0 to 4 come
// from the map and row 5 is mNew. Without a map the count is 0, so row 0 is the add row and other
// rows are empty.
std::optional<MidiAssign> AM_View_MidiAssignMenu::assignOfRow(std::int32_t row) {
  if (row == getRowCount()) return mNew;
  MidiAssignMap* m = map();
  return m ? m->assignAt(row) : std::nullopt;
}

// Writing the add row only updates the template and never sends, whatever sendIt says. For a
// stored row, a failed replace also ends without a message, so the engine hears only of changes
// that were made here.
void AM_View_MidiAssignMenu::storeRow(std::int32_t row, const MidiAssign& assign, bool sendIt) {
  if (row == getRowCount()) {
    mNew = assign;
    return;
  }
  MidiAssignMap* m = map();
  if (!m || !m->replaceAssign(row, assign)) return;
  if (sendIt) sendChanged(row);
}

// --- names
// ----------------------------------------------------------------------------------------

std::string AM_View_MidiAssignMenu::channelText(std::int32_t channel) {
  // Channel 0 ("any") has no name: the cell shows the number.
  return std::to_string(channel);
}

std::string AM_View_MidiAssignMenu::controllerText(std::int32_t controller, std::int32_t type) {
  char text[16];
  // A 14-bit MIDI controller is a pair: numbers 0 to 31 carry the coarse part and the number 32
  // higher the fine part. Controller 7 therefore shows "07+39", while 40 has no partner and shows
  // "40".
  if (type == kTypeContinuous14 && controller >= 0 && controller <= 31)
    std::snprintf(text, sizeof text, "%02d+%02d", controller, controller + 32);
  else
    std::snprintf(text, sizeof text, "%d", controller);
  return text;
}

// Orders numbered modules by number. For "Osc9" and "Osc10" the stem is the shorter name without
// its last character, "Osc"; the longer name begins with it, so the shorter goes first. Plain byte
// order would put "Osc10" first because '1' is below '9'.
bool AM_View_MidiAssignMenu::moduleNameLess(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    const std::string& shorter = a.size() < b.size() ? a : b;
    const std::string& longer = a.size() < b.size() ? b : a;
    const std::string stem = shorter.substr(0, shorter.empty() ? 0 : shorter.size() - 1);
    if (longer.compare(0, stem.size(), stem) == 0) return &shorter == &a;
  }
  // Names of equal length, or with different stems, compare byte by byte over the common length,
  // and on a tie the shorter one goes first.
  return std::memcmp(a.data(), b.data(), std::min(a.size(), b.size())) < 0 ||
         (std::memcmp(a.data(), b.data(), std::min(a.size(), b.size())) == 0 &&
          a.size() < b.size());
}

std::string AM_View_MidiAssignMenu::moduleNameOf(const ParameterInfo& parameter) {
  AM_View_Interface* iface = viewInterface();
  const AM_ModuleDescription* module = iface ? iface->getModuleInfo(parameter.moduleID) : nullptr;
  if (!module) {
    AM_STD::debugPrintf("no module info???");
    return {};
  }
  const char* name = module->displayName[0] ? module->displayName : module->idText;
  // The length is capped at 32 so the copy stops there even if the text has no terminator.
  std::string copy(name, ::strnlen(name, 32));
  if (copy.empty()) AM_STD::debugPrintf("what?? no module name?");
  return copy;
}

// Appends without clearing, so it is meant to run once, from the constructor. It keeps the
// interface's own ParameterInfo pointers, which therefore have to stay valid as long as this table
// uses them.
void AM_View_MidiAssignMenu::collectParameters() {
  AM_View_Interface* iface = viewInterface();
  if (!iface) return;
  for (std::int32_t i = 0, n = iface->getNumParameters(false); i < n; ++i) {
    const ParameterInfo* p = iface->getParameterInfo(i, false);
    if (!p) continue;
    const std::uint32_t kind = valueKind(p->valueType);
    if (kind == k_meter || kind == k_chunk || kind == k_target) continue;
    if (isInternal(*p) || isTransient(*p) || (p->flags & k_noMidiLearn)) continue;
    // A parameter whose minimum equals its maximum has nothing a controller could move.
    if (p->minValue == p->maxValue) continue;
    mParameters.push_back(p);
    const std::string module = moduleNameOf(*p);
    // Adds each module name once, so that the parameter menu gets one submenu per module.
    if (std::find(mModuleNames.begin(), mModuleNames.end(), module) == mModuleNames.end())
      mModuleNames.push_back(module);
  }
  // A stable sort keeps parameters with equal names in the order the interface lists them. The
  // comparison is limited to the size of longName.
  std::stable_sort(mParameters.begin(), mParameters.end(),
                   [](const ParameterInfo* a, const ParameterInfo* b) {
                     return std::strncmp(a->longName, b->longName, sizeof a->longName) < 0;
                   });
  std::sort(mModuleNames.begin(), mModuleNames.end(), &moduleNameLess);
  // With a single module its name would add nothing, so parameterText drops the prefix and
  // openParameterMenu puts the parameters straight into the top menu.
  if (mModuleNames.size() == 1) mFlatModule = mModuleNames[0];
}

std::string AM_View_MidiAssignMenu::parameterText(std::int32_t row) {
  const std::optional<MidiAssign> a = assignOfRow(row);
  if (!a) return {};
  // These two modes follow whichever control was clicked last, so the mode is tested before the
  // stored parameter, which has no meaning for them.
  if (a->valueMode == kModeSelected) return "Last Clicked Control";
  if (a->valueMode == kModeFineSelected) return "Last Clicked Control Fine";
  AM_View_Interface* iface = viewInterface();
  const ParameterInfo* p = iface ? iface->getParameterInfo(a->parameter, false) : nullptr;
  if (!p) return "-";
  const std::string name(p->longName, ::strnlen(p->longName, 59));
  const std::string module = moduleNameOf(*p);
  if (module == mFlatModule) return name;
  return module + ":" + name;
}

// --- messages
// -------------------------------------------------------------------------------------

void AM_View_MidiAssignMenu::sendPreference(const char* subject, const std::string& body) {
  // Without an interface the message is dropped silently.
  if (AM_View_Interface* iface = viewInterface())
    iface->messageToInterCom("Preferences", subject, body.c_str());
}

std::string AM_View_MidiAssignMenu::assignLine(const MidiAssign& assign) {
  char line[512];
  const std::int32_t length =
      MidiAssignMap::formatAssignLine(line, sizeof line, assign, viewInterface());
  // The length is clamped to what the buffer can hold before its terminator: a negative result
  // gives an empty string, and a reported 600 is cut to 511.
  return std::string(line, std::size_t(std::max(0, std::min<std::int32_t>(length, 511))));
}

void AM_View_MidiAssignMenu::sendChanged(std::int32_t row) {
  const std::optional<MidiAssign> a = assignOfRow(row);
  // assignOfRow also answers for the add row, so the second test is needed to keep the unsaved
  // template from being sent as a change.
  if (!a || row >= getRowCount()) return;
  // The body is the row number, an arrow and the formatted assignment, so row 3 starts with "3->".
  sendPreference("SINGLE_MIDI_ASSIGN_CHANGED", std::to_string(row) + "->" + assignLine(*a));
}

void AM_View_MidiAssignMenu::receiveCom(const char* subject, const char* body) {
  AM_STD::debugPrintf("AM_View_MidiAssignMenu::receiveCom: %s %s", subject ? subject : "",
                      body ? body : "");
  // Messages that carry no change count are ignored.
  if (const std::optional<std::int32_t> count = midiAssignMapChangeCount(subject, body))
    reloadFor(*count);
}

// Both receiveCom and timer end up here. Remembering the count makes the second of them a no-op,
// so one change loads the file once.
void AM_View_MidiAssignMenu::reloadFor(std::int32_t changeCount) {
  if (changeCount == mLastChangeCount) return;
  if (mViewMan) viewParts()->midiLearn().loadMidiAssignFile();
  mLastChangeCount = changeCount;
  invalidate();
}

void AM_View_MidiAssignMenu::timer() {
  // Compares the write count only on every 25th tick, and only while the table can be seen, which
  // keeps the cost low. A change missed while hidden is picked up at a later check, because the
  // counts still differ.
  if (++mTicks % 25 == 0 && isVisible(true)) {
    const std::int32_t count = MidiAssignMap::writeCount();
    if (count != mLastChangeCount) reloadFor(count);
  }
  // The base still has the pane marked as showing although it is gone or hidden, so a repaint is
  // requested to bring the button's look up to date.
  if (deleteAllPaneVisible() && (!getDeleteAllPane() || !getDeleteAllPane()->isVisible(true))) {
    AM_STD::debugPrintf(
        "AM_View_MidiAssignMenu::timer resetting button state because client pane is null / not "
        "visible");
    invalidate();
  }
}

// --- gestures -----------------------------------------------------------------------------------

void AM_View_MidiAssignMenu::setAddRowShown(bool show) {
  // Whenever the add row is shown or hidden, a "last clicked" mode left in the template goes back
  // to 1, so a new row starts as a normal assignment.
  if (mNew.valueMode == kModeSelected || mNew.valueMode == kModeFineSelected) mNew.valueMode = 1;
  AM_View_AbstractTableControl::setAddRowShown(show);
}

void AM_View_MidiAssignMenu::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  AM_View_AbstractTableControl::mouseUp(point, modifiers);
  // Sends the dragged row once, with its final value. The flag is cleared in any case, so a later
  // plain click sends nothing.
  if (mChangedByDragging && currentDataRow() >= 0) sendChanged(currentDataRow());
  mChangedByDragging = false;
}

void AM_View_MidiAssignMenu::deleteRow(std::int32_t row) {
  if (row >= getRowCount()) {
    setAddRowShown(false);
    return;
  }
  // The last row goes at once; the engine's answer reloads the real list.
  if (MidiAssignMap* m = map()) m->removeAssignAt(m->assignCount() - 1);
  // The message names the row that was pressed. With five rows and row 2 pressed, the local list
  // loses row 4 for the moment while the engine is told "2".
  sendPreference("SINGLE_MIDI_ASSIGN_DELETED", std::to_string(row));
  selectRow(-1, false, false);
}

// Shows the attached pane, and only if it is hidden and there are rows to delete. The assignments
// are not touched here.
void AM_View_MidiAssignMenu::deleteAll() {
  AM_ViewControl* pane = getDeleteAllPane();
  if (pane && !pane->isVisible(true) && getRowCount() > 0) {
    pane->setVisible(true, kAllLayers, false);
    pane->invalidate();
  } else {
    AM_STD::debugPrintf("AM_View_MidiAssignMenu::deleteAllMidiAssigns -> no pane attached!");
  }
  invalidate();
}

// Shared start of the three menus. It stores the row in mMenuRow because the choice arrives later
// in performEditMenuCommand, which is not told the row. An empty result means no menu was begun,
// so the caller must stop; otherwise it adds its items and calls showMenu.
std::optional<MidiAssign> AM_View_MidiAssignMenu::beginRowMenu(const AM_Point& point,
                                                               std::int32_t row) {
  std::optional<MidiAssign> a = assignOfRow(row);
  if (!mViewMan || !a) return std::nullopt;
  mMenuRow = row;
  viewParts()->menus().beginMenu(this, point, 0);
  return a;
}

void AM_View_MidiAssignMenu::openModeMenu(const AM_Point& point, std::int32_t row) {
  const std::optional<MidiAssign> a = beginRowMenu(point, row);
  if (!a) return;
  // A "last clicked" row offers just its own mode, ticked. To leave that mode the user picks a
  // real parameter, which sets the mode back to 1.
  if (a->valueMode == kModeSelected || a->valueMode == kModeFineSelected) {
    viewParts()->menus().addMenuItem(0, kModeCommand, kModeNames[a->valueMode], 0,
                                     AM_ViewMenuItem::kCheckedItem, 0);
  } else {
    addChoiceItems(viewParts()->menus(), kModeCommand, kModeNames, mFirstMode, mLastMode,
                   a->valueMode);
  }
  viewParts()->menus().showMenu();
}

void AM_View_MidiAssignMenu::openTypeMenu(const AM_Point& point, std::int32_t row) {
  const std::optional<MidiAssign> a = beginRowMenu(point, row);
  if (!a) return;
  addChoiceItems(viewParts()->menus(), kTypeCommand, kTypeNames, 0, kTypeCount - 1,
                 a->controllerMode);
  viewParts()->menus().showMenu();
}

void AM_View_MidiAssignMenu::openParameterMenu(const AM_Point& point, std::int32_t row) {
  const std::optional<MidiAssign> a = beginRowMenu(point, row);
  if (!a) return;
  const bool addRow = row == getRowCount();
  const bool lastClicked = a->valueMode == kModeSelected || a->valueMode == kModeFineSelected;
  for (const std::string& module : mModuleNames) {
    std::int32_t submenu = 0;
    if (module != mFlatModule) {
      // Each module gets a submenu, except the flat one, whose items go into the top menu under id
      // 0. If the submenu can't be created, that module is skipped.
      submenu = viewParts()->menus().addSubMenu(0, module.c_str(), 0, true);
      if (submenu < 0) continue;
    }
    for (const ParameterInfo* p : mParameters) {
      if (moduleNameOf(*p) != module) continue;
      const std::string name(p->longName, ::strnlen(p->longName, 59));
      // The add row has no chosen parameter and a "last clicked" row ignores its own, so neither
      // gets a tick even if the stored id matches a parameter.
      const bool ticked = !addRow && !lastClicked && p->ParamID == a->parameter;
      // The parameter's id is packed into the command itself, and performEditMenuCommand unpacks
      // it again with AM_MenuCommand::decode.
      viewParts()->menus().addMenuItem(submenu, parameterCommand(p->ParamID), name.c_str(), 0,
                                       AM_ViewMenuItem::checkedIf(ticked), 0);
    }
  }
  viewParts()->menus().addMenuItem(0, kLastClicked, "Last Clicked Control", 0,
                                   AM_ViewMenuItem::checkedIf(a->valueMode == kModeSelected), 0);
  viewParts()->menus().addMenuItem(0, kLastClickedFine, "Last Clicked Control Fine", 0,
                                   AM_ViewMenuItem::checkedIf(a->valueMode == kModeFineSelected),
                                   0);
  viewParts()->menus().showMenu();
}

bool AM_View_MidiAssignMenu::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                    std::int32_t chosen,
                                                    const AM_ViewMenuItem* item) {
  // Answers for menus with another owner tag, or without an item, belong to the base class.
  if (ownerTag != 0 || !item)
    return AM_View_AbstractTableControl::performEditMenuCommand(point, ownerTag, chosen, item);
  if (chosen == 0) return false;
  std::optional<MidiAssign> a = assignOfRow(mMenuRow);
  if (!a) return false;
  const bool addRow = mMenuRow == getRowCount();
  const auto command = std::uint32_t(item->value);
  if (command == kModeCommand || command == kTypeCommand) {
    const bool mode = command == kModeCommand;
    const std::int32_t count = mode ? kModeCount : kTypeCount;
    // All mode items share one command, and so do all type items, so the item's text tells which
    // was chosen. Its index becomes the stored value: "integer" gives 2. A text that matches no
    // name leaves the value as it was.
    for (std::int32_t i = 0; i < count; ++i)
      if (item->text == (mode ? kModeNames[i] : kTypeNames[i]))
        (mode ? a->valueMode : a->controllerMode) = std::uint8_t(i);
    // For the add row this only changes the template; the engine learns of it once a parameter is
    // picked.
    storeRow(mMenuRow, *a, !addRow);
  } else if (command == kLastClicked || command == kLastClickedFine) {
    a->valueMode = command == kLastClicked ? kModeSelected : kModeFineSelected;
    if (addRow) {
      // The row has no parameter of its own in this mode, so 0 is sent. The line is sent before
      // the template's mode is reset, since the engine needs the "last clicked" mode while the
      // next new row should start as normal.
      a->parameter = 0;
      sendPreference("ADD_MIDI_ASSIGN", assignLine(*a));
      mNew = *a;
      mNew.valueMode = 1;
      setAddRowShown(false);
    } else {
      storeRow(mMenuRow, *a, true);
    }
  } else if (const AM_MenuCommand decoded = AM_MenuCommand::decode(command);
             decoded.kind == AM_MenuCommand::kConnectPort) {
    a->parameter = decoded.argument;
    if (addRow) {
      mNew = *a;
      // The new row is not put into the local map here; only the engine is told, and the list
      // shows it after a reload.
      sendPreference("ADD_MIDI_ASSIGN", assignLine(*a));
      setAddRowShown(false);
    } else {
      // Without this reset the row would keep its "last clicked" mode, and parameterText would go
      // on showing that text instead of the parameter just chosen.
      if (a->valueMode == kModeSelected || a->valueMode == kModeFineSelected) a->valueMode = 1;
      storeRow(mMenuRow, *a, true);
    }
  }
  invalidate();
  return false;
}
