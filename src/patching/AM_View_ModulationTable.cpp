// The modulation table (AM_View_ModulationTable.h).
#include "AM_View_ModulationTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_ModuleDescription.h"
#include "AM_PropertyLine.h"
#include "AM_UndoObject.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace modulation_table_cpp {
namespace {

using ModTable = AM_View_ModulationTable;

// Raised at the end of the constructor and lowered in the destructor, so it counts fully built
// tables; instanceCount() reads it.
std::atomic<std::int32_t> sInstances{0};

// The cast is unchecked. It holds because the columns and interactions below are created by
// modulationColumns(), whose result the ModulationTable constructor passes to its own base; using
// one of them in another kind of table would break it.
ModTable* modOwner(AM_View_AbstractTableControl* table) { return static_cast<ModTable*>(table); }

// The length is bounded at 59 bytes, so a name without a terminator in that span is cut rather
// than read past.
std::string longName(const ParameterInfo& p) {
  return std::string(p.longName, ::strnlen(p.longName, 59));
}

// Falls back to the module's id text when it has no display name. A null module gives an empty
// string, which lets callers build labels for rows whose module was not found.
std::string displayName(const AM_ModuleDescription* m) {
  if (!m) return {};
  const char* text = m->displayName[0] ? m->displayName : m->idText;
  return std::string(text, ::strnlen(text, 23));
}

// The add row has an index one past the last entry of mRows, so row() returns null for it and the
// cell shows the prompt instead of a module and parameter name.
class ParameterColumn : public AbstractTableColumn {
 public:
  explicit ParameterColumn(AbstractTableColumnInteraction* interaction)
      : AbstractTableColumn("Parameter", ModTable::kParameter, interaction, 0) {}
  void drawCell(AM_Context* context, std::int32_t row, float y, float rowHeight, AM_Colour* outline,
                AM_Colour* text, AM_Colour* background) override {
    const ModulationTableRow* r = modOwner(mTable)->row(row);
    const std::string shown =
        r ? displayName(r->module) + ":" + longName(*r->selector) : "-click to assign-";
    drawTextCell(context, shown.c_str(), y, rowHeight, outline, text, background);
  }
};

// The cell holds no value of its own, so the value functions are stubs. A click matters just on
// the add row, where it opens the menu of free selectors.
class ChooseSelector : public ValueChooserMenuInteraction {
 public:
  std::int32_t getValue(std::int32_t) override { return 0; }
  void setValue(std::int32_t, std::int32_t) override {}
  bool onMouseDown(const AM_Point& point, std::uint32_t, std::int32_t row) override {
    // Row indices run from 0 to getRowCount() - 1, so getRowCount() itself is the add row, and it
    // counts just while that row is shown.
    if (row == mTable->getRowCount() && mTable->isAddRowShown())
      modOwner(mTable)->openChooser(point);
    return true;
  }
  void onDoubleClick(const AM_Point&, std::uint32_t) override {}
};

// Edits the depth parameter of a row and serves both depth columns, which differ in the drag
// direction passed in. Each column gets its own instance because the drag state (mRow, mActive,
// mFine) lives in the interaction. Rows without a depth parameter and the add row have nothing to
// edit, so each function checks for that.
class DragDepth : public DragFloatValueInteraction {
 public:
  explicit DragDepth(std::int32_t direction)
      : DragFloatValueInteraction(nullptr, 0.25f, direction) {}
  float getValue(std::int32_t row) override {
    if (row == mTable->getRowCount()) return 0.0f;
    const ModulationTableRow* r = modOwner(mTable)->row(row);
    // A row without a depth parameter reports 1.0, which equals the fallback of getMaximum();
    // isCellEmpty() marks such a cell as empty.
    return r && r->depth ? modOwner(mTable)->parameterValue(r->depth) : 1.0f;
  }
  void setValue(std::int32_t row, float value) override {
    if (const ModulationTableRow* r = modOwner(mTable)->row(row); r && r->depth)
      modOwner(mTable)->setParameter(r->depth, value);
  }
  float getMinimum(std::int32_t row) override { return depth(row) ? depth(row)->minValue : 0.0f; }
  float getMaximum(std::int32_t row) override { return depth(row) ? depth(row)->maxValue : 1.0f; }
  float getDefault(std::int32_t row) override {
    return depth(row) ? depth(row)->defaultValue : 0.0f;
  }
  // True just for a real row that lacks a depth. The add row gives false here because row()
  // returns null for it.
  bool isCellEmpty(std::int32_t row) override {
    const ModulationTableRow* r = modOwner(mTable)->row(row);
    return r && !r->depth;
  }
  bool onMouseDown(const AM_Point& point, std::uint32_t modifiers, std::int32_t row) override {
    const ParameterInfo* d = depth(row);
    // The undo step is opened before the base class starts the drag, so it precedes the first
    // setValue(). onMouseUp() commits it, which makes one whole drag a single undo step.
    if (d) modOwner(mTable)->beginParameterUndo(d);
    DragFloatValueInteraction::onMouseDown(point, modifiers, row);
    // Without a depth there is nothing to drag.
    if (!d) mActive = false;
    return true;
  }
  void onMouseUp() override {
    // A row without a depth opened no undo step in onMouseDown(), so there is none to commit.
    if (!depth(mRow)) return;
    mFine = false;
    modOwner(mTable)->commitUndo();
  }
  void onDoubleClick(const AM_Point&, std::uint32_t) override {
    if (const ParameterInfo* d = depth(mRow)) modOwner(mTable)->setParameter(d, mDefault);
  }

 private:
  // Null both for the add row and for a row whose selector has no depth parameter; callers treat
  // the two alike.
  const ParameterInfo* depth(std::int32_t row) {
    const ModulationTableRow* r = modOwner(mTable)->row(row);
    return r ? r->depth : nullptr;
  }
};

class DeleteSelector : public AbstractTriggerColumnInteraction {
 public:
  bool onMouseDown(const AM_Point&, std::uint32_t, std::int32_t row) override {
    // The add row needs no test here: deleteRow() takes an index at or past the row count as a
    // request to hide it.
    modOwner(mTable)->deleteRow(row);
    return true;
  }
};

std::vector<AbstractTableColumn*> modulationColumns() {
  auto* depth =
      new GenericTableColumn_FloatValueSlider("Mod Depth", ModTable::kDepth, new DragDepth(1));
  auto* number = new GenericTableColumn_FloatValueDisplay("Mod Depth 2", ModTable::kDepthNumber,
                                                          new DragDepth(0));
  return {new ParameterColumn(new ChooseSelector), depth, number,
          new GenericTableColumn_NoHeaderTrigger("Delete", ModTable::kDelete, new DeleteSelector,
                                                 "deleteRow")};
}

}  // namespace
}  // namespace modulation_table_cpp

using namespace modulation_table_cpp;

const AM_ControlTraits AM_View_ModulationTable::kTraits{.typeName = "ModulationTable",
                                                        .designMenuOrder = 690,
                                                        .defaultWidth = 430,
                                                        .defaultHeight = 12,
                                                        .caption = AM_CaptionPlacement::kLeftBelow,
                                                        .inTimerChain = true};

AM_View_ModulationTable::AM_View_ModulationTable(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_AbstractTableControl(viewMan, bounds, kTraits.typeName, modulationColumns(),
                                   {new TableToolbarButton("Add", new ShowAddRowInteraction)}) {
  setInTimerChain(true);
  // Scans into a local list, which leaves mCandidates empty until a source is set. mWatched is
  // still -1 at this point, so parseParameterList() skips its range filter and returns the
  // selectors of all modules.
  std::vector<ModulationTableRow> all;
  parseParameterList(&all);
  // The selector with the largest value range supplies the source names, because a narrower one
  // could not name the higher values. On a tie the first one found stays.
  const ParameterInfo* widest = nullptr;
  for (const ModulationTableRow& r : all)
    if (!widest ||
        r.selector->maxValue - r.selector->minValue > widest->maxValue - widest->minValue)
      widest = r.selector;
  AM_View_Interface* iface = viewInterface();
  if (widest && iface && widest->maxValue > widest->minValue) {
    mMinimum = std::int32_t(widest->minValue);
    mMaximum = std::int32_t(widest->maxValue);
    // The value maximum itself gets no name (it is the list's end).
    for (std::int32_t v = mMinimum; v < mMaximum && v - mMinimum < 4096; ++v) {
      char text[32] = {};
      const float value = float(v);
      iface->getParameterValueText(widest->ParamID, &value, text);
      text[31] = '\0';
      // An entry is added even when the text is empty, since the position carries the meaning:
      // value v sits at v - mMinimum. With a range of 0 to 3 the list holds the names of 0, 1 and
      // 2.
      mSourceNames.emplace_back(text);
    }
  }
  ++sInstances;
  createPageActions();
  layout();
}

AM_View_ModulationTable::~AM_View_ModulationTable() {
  AM_STD::debugPrintf("instantCounter: %d", int(--sInstances));
}

std::int32_t AM_View_ModulationTable::instanceCount() { return sInstances; }

// The pointer refers into mRows and becomes invalid once updateRows() erases or appends a row, so
// fetch it again after such a call.
const ModulationTableRow* AM_View_ModulationTable::row(std::int32_t index) const {
  return index >= 0 && index < std::int32_t(mRows.size()) ? &mRows[std::size_t(index)] : nullptr;
}

std::string AM_View_ModulationTable::sourceName(std::int32_t value) const {
  // With mMinimum 1, value 5 reads entry 4. Values below the minimum or past the last name give an
  // empty string.
  const std::int32_t at = value - mMinimum;
  return at >= 0 && at < std::int32_t(mSourceNames.size()) ? mSourceNames[std::size_t(at)] : "";
}

const AM_ModuleDescription* AM_View_ModulationTable::moduleOf(const ParameterInfo& parameter) {
  AM_View_Interface* iface = viewInterface();
  return iface ? iface->getModuleInfo(parameter.moduleID) : nullptr;
}

// Fills the given list, or mCandidates when list is null. Rows collected here are possible places
// for the source, not yet those that are set to it; updateRows() makes that choice.
void AM_View_ModulationTable::parseParameterList(std::vector<ModulationTableRow>* list) {
  std::vector<ModulationTableRow>& target = list ? *list : mCandidates;
  target.clear();
  AM_View_Interface* iface = viewInterface();
  if (!iface) return;
  for (std::int32_t i = 0, n = iface->getNumParameters(false); i < n; ++i) {
    const ParameterInfo* p = iface->getParameterInfo(i, false);
    if (!p || !isModSource(*p)) continue;
    // Keeps a selector just when the watched value lies below its maximum, because the maximum is
    // the end of the list and names no source. With mWatched 5, a maximum of 5.9 truncates to 5
    // and is dropped, while 6 is kept.
    if (mWatched != -1 && !(std::trunc(p->maxValue) > float(mWatched))) continue;
    ModulationTableRow r;
    r.selector = p;
    r.module = moduleOf(*p);
    if (!r.module) {
      // The row is still added, with a null module. It can appear in the table with an empty
      // module name, but openChooser() leaves it out because its menu is grouped by module.
      AM_STD::debugPrintf(
          "WARNING! AM_View_ModulationTable::parseParameterList: no module info???");
    } else if (p->depthName[0]) {
      // The depth parameter is found by name within the selector's own module: the module's id
      // text plus the depth name the selector carries. Both copies are bounded, at 32 and 8 bytes.
      const std::string module(r.module->idText, ::strnlen(r.module->idText, 32));
      const std::string depth(p->depthName, ::strnlen(p->depthName, 8));
      r.depth = iface->findParameter(module.c_str(), depth.c_str());
    }
    target.push_back(r);
  }
}

// Only a table without a master parses candidates, since readTextProperty() ignores the source
// property on a follower. Followers therefore walk up to the head of the chain and share its list.
// The result is a reference to that list, which the next parse clears.
std::vector<ModulationTableRow>& AM_View_ModulationTable::getCandidateList() {
  AM_View_AbstractTableControl* first = this;
  while (first->masterTable()) first = first->masterTable();
  auto* table = dynamic_cast<AM_View_ModulationTable*>(first);
  return table ? table->mCandidates : mCandidates;
}

float AM_View_ModulationTable::parameterValue(const ParameterInfo* parameter) {
  AM_View_Interface* iface = viewInterface();
  return iface && parameter ? iface->getParameterValue(parameter->ParamID, false) : 0.0f;
}

void AM_View_ModulationTable::setParameter(const ParameterInfo* parameter, float value) {
  AM_View_Interface* iface = viewInterface();
  if (iface && parameter) iface->view_setParameter(parameter->ParamID, &value);
}

// Opens an undo step that must be closed with commitUndo() after the parameter was changed;
// deleteRow() and performEditMenuCommand() do so at once, a depth drag at mouse up.
void AM_View_ModulationTable::beginParameterUndo(const ParameterInfo* parameter) {
  if (mViewMan && parameter)
    viewParts()->undos().pushUndo(
        new AM_ViewControl_ParameterUndo(mViewMan, "Change Parameter", parameter, this));
}

void AM_View_ModulationTable::commitUndo() {
  if (mViewMan) viewParts()->undos().commitUndo();
}

// Brings mRows in line with the parameter values in two passes: first it drops rows whose selector
// left the watched source, then it appends candidates that now point at it. Surviving rows keep
// their order and new ones go to the end, so the table does not reshuffle while in use.
void AM_View_ModulationTable::updateRows() {
  bool changed = false;
  for (std::size_t i = 0; i < mRows.size();) {
    ModulationTableRow& r = mRows[i];
    if (r.depth) {
      const float depth = parameterValue(r.depth);
      // A depth moved elsewhere changes no row, so it is compared with the value seen last time
      // just to trigger a redraw.
      if (!(depth == r.lastDepth)) {
        r.lastDepth = depth;
        changed = true;
      }
    }
    if (std::int32_t(std::trunc(parameterValue(r.selector))) == mWatched) {
      ++i;
      continue;
    }
    AM_STD::debugPrintf("removing %s %s", displayName(r.module).c_str(),
                        longName(*r.selector).c_str());
    // The index is not advanced after an erase: with rows A, B, C and B removed, C moves to index
    // 1 and is the next one tested.
    mRows.erase(mRows.begin() + std::ptrdiff_t(i));
    changed = true;
  }
  for (const ModulationTableRow& c : getCandidateList()) {
    if (std::int32_t(std::trunc(parameterValue(c.selector))) != mWatched) continue;
    // Rows are matched by parameter id, so a selector that is already listed is not added twice.
    const bool shown = std::any_of(mRows.begin(), mRows.end(), [&](const ModulationTableRow& r) {
      return r.selector->ParamID == c.selector->ParamID;
    });
    if (shown) continue;
    AM_STD::debugPrintf("updating / adding %s %s", displayName(c.module).c_str(),
                        longName(*c.selector).c_str());
    mRows.push_back(c);
    changed = true;
  }
  if (changed) invalidate();
}

void AM_View_ModulationTable::setFollowerTable(AM_View_AbstractTableControl* table) {
  AM_View_AbstractTableControl::setFollowerTable(table);
  // Covers a follower attached after the source was set; setWatchedSource() covers the opposite
  // order. The follower fills its rows on its own timer.
  if (auto* follower = dynamic_cast<AM_View_ModulationTable*>(table)) follower->mWatched = mWatched;
}

void AM_View_ModulationTable::timer() {
  if (!isVisible(true)) return;
  // The counter runs from 1 to 16 and the 16th visible tick rereads the rows. It stands still
  // while the table is hidden, so rows can be out of date for up to 16 ticks after it reappears.
  if (++mPoll > 15) {
    mPoll = 0;
    updateRows();
  }
}

void AM_View_ModulationTable::setWatchedSource(const char* text) {
  // One blank-free word of at most 31 bytes; a longer value is refused whole.
  char word[32] = {};
  std::size_t length = 0;
  while (text[length] && text[length] != ' ' && text[length] != '\t') ++length;
  // The limit leaves room for the terminator: 31 bytes pass and 32 are refused. On this path and
  // on an unknown name the previous source stays in force.
  if (length >= sizeof word) {
    AM_STD::debugPrintf("ERROR: mod source '%.31s...' not found.. that's suboptimal..", text);
    return;
  }
  std::memcpy(word, text, length);
  for (std::size_t i = 0; i < mSourceNames.size(); ++i)
    if (mSourceNames[i] == word) {
      // The order matters: parseParameterList() filters by mWatched, and updateRows() picks from
      // the candidates that the parse has just produced.
      mWatched = mMinimum + std::int32_t(i);
      parseParameterList(nullptr);
      updateRows();
      if (auto* follower = dynamic_cast<AM_View_ModulationTable*>(followerTable()))
        follower->mWatched = mWatched;
      return;
    }
  AM_STD::debugPrintf("ERROR: mod source '%s' not found.. that's suboptimal..", word);
}

void AM_View_ModulationTable::readTextProperty(const char* name, std::int32_t id,
                                               const char* value) {
  // A follower takes its source from its master, so the property is ignored there. The base class
  // still gets to see it in either case.
  if (std::strcmp(name, "watchedModSource") == 0 && !masterTable())
    setWatchedSource(value ? value : "");
  AM_View_AbstractTableControl::readTextProperty(name, id, value);
}

void AM_View_ModulationTable::outputProperties(std::string* out) {
  if (!out) {
    AM_STD::debugPrintf("ERROR! AM_View_ModulationTable::outputProperties file NULL?");
    return;
  }
  AM_View_AbstractTableControl::outputProperties(out);
  const std::string name = sourceName(mWatched);
  // Neither the unset state (-1) nor value 0, which deleteRow() writes to free a selector, is
  // saved as a source.
  if (mWatched > 0 && !name.empty())
    appendPropertyLine(*out, getName(), "watchedModSource", 1, "%s", name.c_str());
}

// Builds a menu with one submenu per module, in the order the modules first appear among the
// candidates. Picking an item comes back through performEditMenuCommand().
void AM_View_ModulationTable::openChooser(const AM_Point& point) {
  if (!mViewMan) return;
  std::vector<ModulationTableRow>& candidates = getCandidateList();
  std::vector<const AM_ModuleDescription*> modules;
  for (const ModulationTableRow& c : candidates)
    if (c.module && std::find(modules.begin(), modules.end(), c.module) == modules.end())
      modules.push_back(c.module);
  // Items refer to this list by index, so it is emptied together with the start of a new menu and
  // must stay unchanged until the choice arrives.
  mMenuSelectors.clear();
  viewParts()->menus().beginMenu(this, point, 0);
  for (const AM_ModuleDescription* module : modules) {
    std::int32_t submenu = -1;
    for (const ModulationTableRow& c : candidates) {
      if (c.module != module) continue;
      // The submenu is created at the module's first candidate. If the menu refuses it, the rest
      // of that module is skipped.
      if (submenu < 0)
        submenu = viewParts()->menus().addSubMenu(0, displayName(module).c_str(), 0, true);
      if (submenu < 0) break;
      const auto value = std::int32_t(std::trunc(parameterValue(c.selector)));
      std::string text = longName(*c.selector);
      std::uint32_t flags = 0;
      // A selector that already has a source is shown but cannot be chosen, with the name of that
      // source in brackets, so assigning here does not overwrite an existing route.
      if (value != 0) {
        text += " (" + sourceName(value) + ")";
        flags = AM_ViewMenuItem::kDisabled;
      }
      // The item carries the selector as its place in mMenuSelectors.
      viewParts()->menus().addMenuItem(submenu, kChooserCommand, text.c_str(), 0, flags,
                                       std::uint64_t(mMenuSelectors.size()));
      mMenuSelectors.push_back(c.selector);
    }
  }
  viewParts()->menus().showMenu();
}

bool AM_View_ModulationTable::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                     std::int32_t chosen,
                                                     const AM_ViewMenuItem* item) {
  if (ownerTag == 0 && item && std::uint32_t(item->value) == kChooserCommand) {
    // Nothing chosen, or an index outside the list of the last menu, changes nothing.
    if (chosen == 0 || item->dataA >= mMenuSelectors.size()) return false;
    const ParameterInfo* selector = mMenuSelectors[std::size_t(item->dataA)];
    beginParameterUndo(selector);
    setParameter(selector, float(mWatched));
    commitUndo();
    // Shows the new row at once instead of waiting for the timer's next poll; the add row has then
    // done its job and is hidden.
    updateRows();
    setAddRowShown(false);
    return false;
  }
  return AM_View_AbstractTableControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_View_ModulationTable::deleteRow(std::int32_t index) {
  if (index >= getRowCount()) {
    setAddRowShown(false);
    return;
  }
  const ModulationTableRow* r = row(index);
  if (!r) return;
  // Page count and position are read before the selector is cleared, because the row update below
  // can shrink the count.
  const std::int32_t pages = pageCount();
  const bool onLastPage = getPage() >= pages;
  beginParameterUndo(r->selector);
  // Value 0 means no source. The row itself is not erased here: updateRows() drops it when it sees
  // the selector no longer matches.
  setParameter(r->selector, 0.0f);
  commitUndo();
  // Every table of the chain keeps all rows: each drops the row.
  AM_View_AbstractTableControl* first = this;
  while (first->masterTable()) first = first->masterTable();
  for (AM_View_AbstractTableControl* t = first; t; t = t->followerTable()) t->updateRows();
  // If the last page vanished, the table would be left past the end. On page 3 of 3 with a single
  // row there, deleting it leaves 2 pages and the view moves to page 2; the chain is then updated
  // once more for the new page.
  if (onLastPage && pageCount() != pages) {
    setPage(pageCount());
    for (AM_View_AbstractTableControl* t = first; t; t = t->followerTable()) t->updateRows();
  }
}
