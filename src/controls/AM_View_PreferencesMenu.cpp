/*
 * Shows the stored preferences as titled groups of name and value rows beside a scrollbar, and
 * changes a value through a menu opened on its cell. Property lines fill the definitions, display
 * names and ignore lists; buildGroups combines them with the store's records into mShownGroups.
 * draw places the rows and leaves behind the value cells, expand buttons and scrollbar positions
 * that the mouse methods test, so a press refers to the latest drawing. Rows hold section, key and
 * id instead of a record pointer, and the record is looked up again when needed. The scroll offset
 * is 0 at the top and negative further down.
 */
#include "AM_View_PreferencesMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_PreferencesView.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewPreferenceListener.h"
#include "AM_ViewPresetList.h"
#include "AM_ViewSkinList.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "AM_View_Label.h"
#include "AM_View_ModalMessageBox.h"
#include "ParameterInfo.h"

// Shared by all menus of the process: the headerHeight, gapYRow and gapXColumn properties of each
// instance point here, so setting one on one menu changes the others. sRowHeight is derived by
// layout() and is 0 until that has run.
float AM_View_PreferencesMenu::sGapYRow = 5.0f;
float AM_View_PreferencesMenu::sGapXColumn = 10.0f;
float AM_View_PreferencesMenu::sHeaderHeight = 15.0f;
float AM_View_PreferencesMenu::sRowHeight = 0.0f;

namespace {

// The enum below indexes this table by position, so a slot added or moved here needs the same
// change there.
const char kPreferencesMenuColourNames[10][32] = {
    "Background",           "Border",           "Text",
    "BackgroundScrollPane", "BorderScrollPane", "ScrollbarBG",
    "ScrollbarHandle",      "HeaderTextColour", "HeaderColour",
    "PropertyNameColour"};
enum : std::int32_t {
  kPreferencesMenuBackground,
  kPreferencesMenuBorder,
  kPreferencesMenuText,
  kBackgroundScrollPane,
  kBorderScrollPane,
  kScrollbarBG,
  kScrollbarHandle,
  kPreferencesMenuHeaderText,
  kHeader,
  kPropertyName
};
const char kPreferencesMenuGraphicNames[3][32] = {"ScrollUp", "ScrollDown", "Expand"};
enum : std::int32_t { kScrollUp, kScrollDown, kExpand };

// Keys the page never lists: they have their own controls.
constexpr const char* kBuiltInIgnored[] = {"LayerSelector", "KeyControl",        "NKS Colour Fit",
                                           "NKS Auto Map",  "Auto Tag Features", "Iterative Mode"};
// The preset browser's menu preferences (its own menu edits them), for an editor without a list.
constexpr const char* kBrowserKeys[] = {"ShowJunk",
                                        "ShowEmptyFolders",
                                        "ShowTagInspector",
                                        "ShowPresetInspector",
                                        "Duplicate Names Folder",
                                        "Profile Preset Scan",
                                        "Slow Preset Scan",
                                        "Show Folder Icons",
                                        "Consolidate Library"};
// While the row with this key is drawn, its name gets a leading "* " and the note is put into the
// info label.
constexpr const char* kLatencyKey = "BaseLatencyBuffer16";
constexpr const char* kLatencyNote =
    "* We recommend leaving the 'Base Latency' setting at '16 samples' unless your host supports "
    "regular buffer sizes. Setting 'Base Latency' to 'off' may cause audio distortion.\n";
// The position carries the meaning: applyValue turns index i into the scale (7 + i) / 10, so "70%"
// is 0.7, "100%" at index 3 is 1.0 and "200%" at index 13 is 2.0.
constexpr const char* kPreferencesMenuSizeNames[14] = {"70%",  "80%",  "90%",  "100%", "110%",
                                                       "120%", "130%", "140%", "150%", "160%",
                                                       "170%", "180%", "190%", "200%"};
// applyValue passes the position on as the gamma setting, "neutral" being 2; reordering the names
// would change what each one does.
constexpr const char* kPreferencesMenuGammaNames[5] = {"brighter", "bright", "neutral", "dark",
                                                       "darker"};

// The parts of definition lines are shortened with the same limit of 30, so a long group name
// repeated on several lines still meets the same definition.
std::string cutDefinition(const char* text, std::size_t length) {
  const std::string_view view(text, length);
  return std::string(view.substr(0, AM_STD::utf8CutLength(view, 30)));
}

// The line breaks keep the parts apart: "ab" with "c" and "a" with "bc" must not give the same
// key. The id belongs to it because findRecord also tells records apart by id.
std::string rowKey(const std::string& section, const std::string& key, std::int32_t id) {
  return section + '\n' + key + '\n' + std::to_string(id);
}

// Rounds toward zero, so -2.5 becomes -2; contentHeight relies on this for its negated half gap.
float truncf0(float v) { return std::trunc(v); }

}  // namespace

const AM_ControlTraits AM_View_PreferencesMenu::kTraits{
    .typeName = "PreferencesMenu",
    .designMenuOrder = 680,
    .defaultWidth = 430,
    .defaultHeight = 12,
    .caption = AM_CaptionPlacement::kLeftBelow,
    .colourSlots = kPreferencesMenuColourNames,
    .graphicSlots = kPreferencesMenuGraphicNames,
    .messageFlags = 0x1100};

AM_View_PreferencesMenu::AM_View_PreferencesMenu(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  using P = AM_View_Property;
  // The running index fixes the order of the properties. One more entry needs room in mProperties
  // and a place below kOwnProperties, or ownPropertyAt will not reach it.
  std::int32_t i = 0;
  mProperties[i++] = P::makeFloat("headerWidth", &mHeaderWidth, 1, 400, 200, 1);
  mProperties[i++] = P::makeFloat("headerFontSize", &mHeaderFontSize, 10, 50, 10, 1);
  mProperties[i++] = P::makeFloat("headerHeight", &sHeaderHeight, 10, 70, 10, 1);
  mProperties[i++] = P::makeInt("padding", &mPadding, 1, 30, 1);
  mProperties[i++] = P::makeInt("headerTextVOffset", &mHeaderTextVOffset, -30, 30, 0);
  mProperties[i++] = P::makeInt("nameTextAlignment", &mNameTextAlignment, 0, 2, 1);
  mProperties[i++] = P::makeInt("headerTextAlignment", &mHeaderTextAlignment, 0, 2, 1);
  mProperties[i++] = P::makeInt("valueTextAlignment", &mValueTextAlignment, 0, 2, 1);
  mProperties[i++] = P::makeFloat("gapYRow", &sGapYRow, 1, 50, 10, 1);
  mProperties[i++] = P::makeFloat("gapXColumn", &sGapXColumn, 1, 100, 10, 1);
  mProperties[i++] = P::makeFloat("rowHeightFactor", &mRowHeightFactor, 1, 10, 1.2f, 0.1f);
  mProperties[i++] = P::makeFloat("propertyNameOffsetX", &mPropertyNameOffsetX, 1, 300, 100, 1);
  mProperties[i++] = P::makeFloat("valueWidth", &mValueWidth, 1, 300, 100, 1);
  mProperties[i++] = P::makeFloat("propertyNameWidth", &mPropertyNameWidth, 1, 300, 100, 1);
  mProperties[i++] = P::makeFloat("scrollbarOffsetX", &mScrollbarOffsetX, 1, 100, 10, 1);
  mProperties[i++] = P::makeFloat("scrollbarWidth", &mScrollbarWidth, 1, 100, 15, 1);
  mProperties[i++] =
      P::makeFloat("expandButtonSizeFactor", &mExpandButtonSizeFactor, 0.1f, 1, 0.8f, 0.1f);
  mProperties[i++] = P::makeFloat("scrollSpeed", &mScrollSpeed, 1, 100, 1, 1);
  mProperties[i++] = P::makeBool("showExpandButtons", &mShowExpandButtons, false);
  mProperties[i++] = P::makeFloat("HLUnderscoreLength", &mUnderscoreLength, 0, 300, 0, 1);
  mProperties[i++] = P::makeFloat("HLUnderscoreOffsetY", &mUnderscoreOffsetY, -50, 50, 0, 1);
  mProperties[i++] = P::makeFloat("HLUnderscoreWidth", &mUnderscoreWidth, 1, 10, 2, 0.1f);
  // Replaces the width of the bounds passed in with one derived from the header, scrollbar and
  // padding, and sets the first row height.
  layout();
}

AM_View_PreferencesMenu::~AM_View_PreferencesMenu() = default;

AM_View_Property* AM_View_PreferencesMenu::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < kOwnProperties ? &mProperties[index] : nullptr;
}

// --- configuration ------------------------------------------------------------------------------

void AM_View_PreferencesMenu::readTextProperty(const char* name, std::int32_t /*id*/,
                                               const char* value) {
  if (!name || !value) return;
  const auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  // Finds the separator within the given text but logs the whole value when it is missing; the
  // callers then return before anything is changed.
  const auto arrow = [&](const char* text) -> const char* {
    const char* found = std::strstr(text, "->");
    if (!found)
      AM_STD::debugPrintf(
          "AM_View_PreferencesMenu::setProperty no delimiter '->' found, will ignore: %s", value);
    return found;
  };
  // The value reads "section->group": "Sound->Audio" puts the section Sound into the group Audio.
  // A section may be named for several groups.
  if (is("AddToGroup")) {
    const char* split = arrow(value);
    if (!split) return;
    const std::string section = cutDefinition(value, std::size_t(split - value));
    const std::string group = cutDefinition(split + 2, std::strlen(split + 2));
    // The index maps a group name to its position in mDefinitions, and the vector keeps the order
    // of first mention, in which the groups are later shown. try_emplace leaves the position alone
    // when the group is already known.
    const auto [at, added] = mDefinitionIndex.try_emplace(group, mDefinitions.size());
    if (added) {
      PreferencesMenuGroup g;
      g.name = group;
      mDefinitions.push_back(std::move(g));
    }
    mDefinitions[at->second].members.push_back(section);
    return;
  }
  if (is("PreferenceDisplayName")) {
    const char* split = arrow(value);
    if (!split) return;
    const std::string key(value, std::size_t(split - value));
    setPreferenceDisplayName(key.c_str(), split + 2);
    return;
  }
  // The value reads "key:value->text". The first colon ends the key, so a key can hold no colon,
  // and the arrow is sought only behind it. In "BaseLatencyBuffer16:16->16 samples" the colon is
  // at 19 and the arrow at 22, which makes the value 22 - 19 - 1 = 2 characters long.
  if (is("ValueDisplayName")) {
    const char* colon = std::strchr(value, ':');
    if (!colon) {
      AM_STD::debugPrintf(
          "AM_View_PreferencesMenu::setProperty no delimiter ':' found, will ignore: %s", value);
      return;
    }
    const char* split = arrow(colon + 1);
    if (!split) return;
    const std::string key(value, std::size_t(colon - value));
    const std::string shown(colon + 1, std::size_t(split - colon - 1));
    setValueDisplayName(key.c_str(), shown.c_str(), split + 2);
    return;
  }
  if (is("AddToGroupIgnoreList")) return addIgnored(mGroupIgnoreList, value);
  if (is("AddToPreferenceIgnoreList")) return addIgnored(mPreferenceIgnoreList, value);

  if (is("displayTextAlignment") || is("displayTextVAlignment"))
    readTextLayoutLine(name, value, "displayTextAlignment", "displayTextVAlignment");
}

void AM_View_PreferencesMenu::setProperty(const char* name, std::int32_t id, const char* value) {
  AM_View_FontControl::setProperty(name, id, value);
  if (!name || !value) return;
  const auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  // These lines change names and grouping but none of the sizes layout() works from, so they leave
  // early. Any other line may have set a width, padding or font size and goes on to layout()
  // below.
  for (const char* list : {"AddToGroup", "PreferenceDisplayName", "ValueDisplayName",
                           "AddToGroupIgnoreList", "AddToPreferenceIgnoreList"})
    if (is(list)) {
      // Rebuilt once when next drawn, not per line: a setup has many.
      mGroupsStale = true;
      repaint();
      return;
    }
  // The integer lines: the alignments keep to 0..2, the expand buttons take any non-zero number.
  std::int32_t integer = 0;
  // A value that does not begin with a number leaves these four settings untouched here. An
  // alignment of 5 becomes 2 and one of -3 becomes 0.
  if (std::sscanf(value, "%d", &integer) == 1) {
    const std::int32_t alignment = std::clamp(integer, 0, 2);
    if (is("nameTextAlignment")) mNameTextAlignment = alignment;
    if (is("headerTextAlignment")) mHeaderTextAlignment = alignment;
    if (is("valueTextAlignment")) mValueTextAlignment = alignment;
    if (is("showExpandButtons")) mShowExpandButtons = integer != 0;
  }
  layout();
  repaint();
}

// The set answers the lookups and refuses duplicates, while the vector keeps the order for
// outputProperties. buildGroups adds its built-in keys at each rebuild; without the set the list
// would grow every time.
void AM_View_PreferencesMenu::addIgnored(IgnoreList& list, const char* text) {
  if (text && list.members.emplace(text).second) list.inOrder.emplace_back(text);
}

bool AM_View_PreferencesMenu::isGroupIgnored(const char* section) const {
  return section && mGroupIgnoreList.members.count(section) != 0;
}

bool AM_View_PreferencesMenu::isPreferenceIgnored(const char* key) const {
  return key && mPreferenceIgnoreList.members.count(key) != 0;
}

// A second line for the same key replaces the text in place, so the positions held in
// mDisplayNameIndex stay right and outputProperties writes one line per key.
void AM_View_PreferencesMenu::setPreferenceDisplayName(const char* key, const char* displayName) {
  if (!key || !displayName) return;
  const std::string k = cutDefinition(key, std::strlen(key));
  const std::string shown = cutDefinition(displayName, std::strlen(displayName));
  const auto [at, added] = mDisplayNameIndex.try_emplace(k, mDisplayNames.size());
  if (added)
    mDisplayNames.push_back({k, shown});
  else
    mDisplayNames[at->second].displayName = shown;
}

// Works like setPreferenceDisplayName, but the index key joins preference and value, so the same
// value can be shown differently for two preferences.
void AM_View_PreferencesMenu::setValueDisplayName(const char* key, const char* value,
                                                  const char* text) {
  if (!key || !value || !text) return;
  const std::string k = cutDefinition(key, std::strlen(key));
  const std::string v = cutDefinition(value, std::strlen(value));
  const std::string shown = cutDefinition(text, std::strlen(text));
  const auto [at, added] = mValueNameIndex.try_emplace(valueNameKey(k, v), mValueNames.size());
  if (added)
    mValueNames.push_back({k, v, shown});
  else
    mValueNames[at->second].text = shown;
}

// The pointer leads into mValueNames and is good only until a value name is added or replaced, so
// use it at once. Null means that no name is defined; the callers then show the stored value
// itself.
const char* AM_View_PreferencesMenu::valueDisplayName(const char* key, const char* value) const {
  if (!key || !value) return nullptr;
  // The preference's own name for the value, else the one for every preference.
  for (const char* owner : {key, "All"}) {
    const auto at = mValueNameIndex.find(valueNameKey(owner, value));
    if (at != mValueNameIndex.end()) return mValueNames[at->second].text.c_str();
  }
  return nullptr;
}

void AM_View_PreferencesMenu::outputProperties(std::string* out) {
  AM_View_FontControl::outputProperties(out);
  if (!out) return;
  const char* name = getName();
  // The value goes through "%s" and never serves as the format, so a percent sign in a group or
  // display name is written as it is.
  const auto line = [&](const char* property, const std::string& value) {
    appendPropertyLine(*out, name, property, 0, "%s", value.c_str());
  };
  line("nameTextAlignment", std::to_string(mNameTextAlignment));
  line("headerTextAlignment", std::to_string(mHeaderTextAlignment));
  line("valueTextAlignment", std::to_string(mValueTextAlignment));
  line("padding", std::to_string(mPadding));
  line("headerTextVOffset", std::to_string(mHeaderTextVOffset));
  line("showExpandButtons", std::to_string(mShowExpandButtons ? 1 : 0));
  // One line per membership, in the form readTextProperty splits again. Definition order is kept,
  // so reading the lines back creates the groups in the same order.
  for (const PreferencesMenuGroup& g : mDefinitions)
    for (const std::string& member : g.members) line("AddToGroup", member + "->" + g.name);
  for (const PreferenceDisplayNameEntry& e : mDisplayNames)
    line("PreferenceDisplayName", e.key + "->" + e.displayName);
  for (const ValueDisplayNameEntry& e : mValueNames)
    line("ValueDisplayName", e.key + ":" + e.value + "->" + e.text);
  for (const std::string& s : mGroupIgnoreList.inOrder) line("AddToGroupIgnoreList", s);
  for (const std::string& s : mPreferenceIgnoreList.inOrder) line("AddToPreferenceIgnoreList", s);
}

// --- groups and layout --------------------------------------------------------------------------

void AM_View_PreferencesMenu::buildGroups() {
  // Everything shown is made anew, so a group's expanded state does not outlast a rebuild. The
  // value cells go too: they hold copies of rows that may no longer be listed, and a press before
  // the next drawing must not find them.
  mGroupsStale = false;
  mShownGroups.clear();
  mCells.clear();
  // Defined groups are placed first and start without entries; sections that no definition names
  // are appended behind them as their records turn up.
  for (const PreferencesMenuGroup& d : mDefinitions) {
    PreferencesMenuGroup g;
    g.name = d.name;
    g.members = d.members;
    mShownGroups.push_back(std::move(g));
  }
  for (const char* key : kBuiltInIgnored) addIgnored(mPreferenceIgnoreList, key);
  // The preset browser's preferences come from its list; its menu edits them.
  AM_View_Interface* provider = viewInterface();
  if (AM_ViewPresetList* presets = provider ? provider->findPresetList("Presets") : nullptr) {
    // The list only lends the descriptions, so the keys are copied. At most 31 bytes of each are
    // read, with or without an end mark.
    std::vector<const AM_ViewPreferenceDescription*> browser;
    presets->appendPresetBrowserPreferences(browser);
    for (const AM_ViewPreferenceDescription* d : browser)
      if (d) addIgnored(mPreferenceIgnoreList, std::string(d->key, strnlen(d->key, 31)).c_str());
  } else {
    for (const char* key : kBrowserKeys) addIgnored(mPreferenceIgnoreList, key);
  }
  // Without a store the defined groups stay empty, and draw skips groups that have no entries.
  AM_PreferencesView* store = mViewMan ? viewParts()->preferences().getPreferencesView() : nullptr;
  if (!store) return;
  const std::size_t defined = mShownGroups.size();
  for (PreferenceRecord* r = store->persistedList(); r; r = r->next) {
    // Tested ahead of the value names, so that an ignored preference is not logged as lacking
    // values.
    if (isGroupIgnored(r->section) || isPreferenceIgnored(r->key)) continue;
    // A row needs value names to offer in its menu; a record without them could be shown but not
    // changed.
    if (r->valueNameCount <= 0 || !r->valueNames) {
      AM_STD::debugPrintf(
          "preference %s for control %s will not be shown in menu because there are no values "
          "defined",
          r->key, r->section);
      continue;
    }
    // The row takes its own copies of the texts and so stays usable when the store later drops or
    // replaces the record.
    Row row{r->section, r->key, r->id, {}};
    if (const auto at = mDisplayNameIndex.find(r->key); at != mDisplayNameIndex.end())
      row.displayName = mDisplayNames[at->second].displayName;
    // A record joins every group that lists its section. A section no group lists founds one with
    // itself as the member, which this same search finds for the next record: sections A, B, A
    // without definitions give group A with two rows and group B with one.
    bool taken = false;
    for (PreferencesMenuGroup& g : mShownGroups)
      if (std::find(g.members.begin(), g.members.end(), r->section) != g.members.end()) {
        g.entries.push_back(row);
        taken = true;
      }
    if (taken) continue;
    PreferencesMenuGroup g;
    g.name = r->section;
    g.members.emplace_back(r->section);
    g.entries.push_back(std::move(row));
    mShownGroups.push_back(std::move(g));
  }
  (void)defined;
  // Sorting goes by the name shown, byte by byte, so capitals come before small letters. The sort
  // is stable, which keeps rows of equal name in the store's order.
  for (PreferencesMenuGroup& g : mShownGroups)
    std::stable_sort(g.entries.begin(), g.entries.end(), [](const Row& a, const Row& b) {
      return std::strcmp(a.shownName().c_str(), b.shownName().c_str()) < 0;
    });
}

// Walks the store's list from its head and returns the first record that matches in all three
// parts, or null when it is gone. The record stays the store's; callers ask again later instead of
// keeping the pointer.
PreferenceRecord* AM_View_PreferencesMenu::findRecord(const Row& row) const {
  AM_PreferencesView* store = mViewMan ? viewParts()->preferences().getPreferencesView() : nullptr;
  for (PreferenceRecord* r = store ? store->persistedList() : nullptr; r; r = r->next)
    if (r->id == row.id && row.section == r->section && row.key == r->key) return r;
  return nullptr;
}

void AM_View_PreferencesMenu::layout() {
  // Header width 200, scrollbar offset 10, scrollbar width 15 and padding 1 give 200 + 10 + 15 + 2
  // = 227; smaller sums are raised to 100.
  const float width =
      std::max(100.0f, mHeaderWidth + mScrollbarOffsetX + mScrollbarWidth + 2.0f * float(mPadding));
  // An infinite sum keeps the former width. A NaN never gets this far: std::max returns its first
  // argument, 100, when the comparison fails.
  if (std::isfinite(width)) mBounds.width = width;
  mListRect = {mBounds.x + float(mPadding), mBounds.y + 1.0f, mHeaderWidth, mBounds.height - 2.0f};
  // The cell height plus the gap below it: factor 1.2, font size 10 and gap 5 give 17. draw
  // computes its cell height from the same factor and font size.
  sRowHeight = mRowHeightFactor * getFontSize() + sGapYRow;
}

// Repeats the roundings draw applies to its rows, since the scroll range and the thumb are derived
// from it. With gap 5, header 15 and row height 17, one open group of three rows takes 5 + 20 + 51
// + 2 = 78, which is also where draw ends.
float AM_View_PreferencesMenu::contentHeight() const {
  float height = truncf0(sGapYRow);
  for (const PreferencesMenuGroup& g : mShownGroups)
    height += truncf0(sHeaderHeight + sGapYRow) +
              (g.expanded ? truncf0(float(g.entries.size()) * sRowHeight) : 0.0f) -
              truncf0(-0.5f * sGapYRow);
  return height;
}

void AM_View_PreferencesMenu::clampScroll() {
  // The offset at which the last row meets the lower edge: content 300 in a list of 100 allows
  // offsets from -200 to 0. Content that fits allows only 0.
  const float lowest = -std::max(0.0f, contentHeight() - mListRect.height);
  // Written as a negation so that a NaN offset is reset as well; a plain "greater than 0" would
  // let it pass.
  if (!(mScrollOffset <= 0.0f)) mScrollOffset = 0.0f;
  if (mScrollOffset < lowest) mScrollOffset = lowest;
}

void AM_View_PreferencesMenu::repaint() { invalidate(); }

void AM_View_PreferencesMenu::visibilityOwn(bool visible, std::uint32_t layerMask,
                                            bool withSiblings) {
  AM_View_FontControl::visibilityOwn(visible, layerMask, withSiblings);
  // The store may have gained or lost records while the page was hidden, and such a change does
  // not set mGroupsStale, so showing the page always rebuilds.
  if (visible) {
    buildGroups();
    layout();
  }
  hideOverlayPanes(mOverlaysHidden, visible, mViewMan);
  repaint();
}

void AM_View_PreferencesMenu::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                      void* data) {
  if (code == 67) repaint();
  AM_View_FontControl::receive(sender, code, argument, data);
}

// --- mouse --------------------------------------------------------------------------------------

void AM_View_PreferencesMenu::mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) {
  // Counts as another press, so a double click on an arrow of the scrollbar scrolls too.
  mouseDown(point, modifiers);
}

bool AM_View_PreferencesMenu::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  mLastDown = point;
  mEditing = false;
  // The value cells are stored relative to the control's corner, but the expand buttons share the
  // space of mBounds. That is why the cells are tested with this point and the buttons with the
  // original one.
  const AM_Point relative{point.x - mBounds.x, point.y - mBounds.y};
  for (const PreferenceValueCell& cell : mCells) {
    if (!rectContainsPoint(cell.rect, relative)) continue;
    PreferenceRecord* record = findRecord(cell.row);
    if (!record || record->valueNameCount <= 0 || !record->valueNames) continue;
    // A copy, because draw and buildGroups clear mCells and a reference into it would not survive
    // one of them while the menu is open.
    const Row row = cell.row;
    openValueMenu(relative, row, *record);
    return false;
  }
  // The same left edge as in drawScrollbar: with header width 200, offset 10 and padding 1, a
  // press at 212 or further right belongs to the scrollbar.
  if (relative.x >= mHeaderWidth + mScrollbarOffsetX + 2.0f * float(mPadding))
    return scrollbarPress(point, relative);
  for (PreferencesMenuGroup& g : mShownGroups)
    if (g.expandButton.width > 0.0f && rectContainsPoint(g.expandButton, point)) {
      g.expanded = !g.expanded;
      repaint();
    }
  return false;
}

bool AM_View_PreferencesMenu::scrollbarPress(const AM_Point& /*point*/, const AM_Point& relative) {
  const float content = contentHeight();
  // Estimates the thumb length to find the free part of the track. A list of 100 over content of
  // 400 on a track of 120 gives 30; a fifth of the remaining 90 makes a step of 18, and a step is
  // never below 10. The lower limit is itself capped at the track length, because std::clamp needs
  // its bounds in order.
  const float k = std::clamp(content > 0.0f ? mListRect.height / content * mTrackLength : 0.0f,
                             std::min(2.0f * mScrollbarWidth, mTrackLength), mTrackLength);
  const float step = std::max(10.0f, (mTrackLength - k) / 5.0f);
  if (relative.y <= mTrackTop) {
    mScrollOffset += step;
  } else if (relative.y >= mDownButtonTop) {
    mScrollOffset -= step;
  } else {
    // A press between the two buttons starts a drag. On the thumb, the distance from its top is
    // kept so that it does not jump under the pointer: top at 40 and press at 52 give a grab
    // offset of 12.
    mDragging = true;
    if (relative.y >= mThumbTop - mBounds.y && relative.y < mThumbTop - mBounds.y + mThumbLength)
      mGrabOffset = relative.y - (mThumbTop - mBounds.y);
    return true;
  }
  clampScroll();
  repaint();
  return false;
}

void AM_View_PreferencesMenu::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mDragging) return;
  const float yr = std::trunc(point.y - mBounds.y);
  if (yr < mTrackTop || yr > mTrackTop + mTrackLength) return;
  // Moves by the pointer's distance from where it would sit on the thumb as last drawn: top 40,
  // grab offset 12 and pointer 57 lower the offset by 5. mThumbTop changes only when drawn, and
  // draw also clamps an offset that went too far.
  mScrollOffset -= yr - (mGrabOffset + mThumbTop - mBounds.y);
  repaint();
}

void AM_View_PreferencesMenu::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  mDragging = false;
}

bool AM_View_PreferencesMenu::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  // The wheel can turn before the drawing that would rebuild stale groups, and contentHeight would
  // then measure the old ones.
  if (mGroupsStale) buildGroups();
  // The fraction is dropped, so an amount of 3.7 at speed 2 moves 7. Positive amounts lead toward
  // the top of the list.
  const float step = std::trunc(amount * mScrollSpeed);
  // A list that fits has nowhere to scroll, so a leftover offset is dropped whichever way the
  // wheel turns.
  if (mListRect.height > contentHeight()) {
    mScrollOffset = 0.0f;
  } else if (step > 1.0f) {
    mScrollOffset += std::fabs(step);
    clampScroll();
  } else if (step < -1.0f) {
    mScrollOffset -= std::fabs(step);
    clampScroll();
  }
  repaint();
  return true;
}

// --- the value menu -----------------------------------------------------------------------------

void AM_View_PreferencesMenu::openValueMenu(const AM_Point& relative, const Row& row,
                                            PreferenceRecord& record) {
  if (!mViewMan) return;
  // Must be set before the menu is shown: performEditMenuCommand learns from these two which row a
  // choice belongs to.
  mEditing = true;
  mEditRow = row;
  // The first name is checked when the stored value matches none of them.
  std::int32_t checked = 0;
  for (std::int32_t i = 0; i < record.valueNameCount; ++i)
    if (const char* n = record.valueName(i); n && std::strcmp(n, record.value) == 0) checked = i;
  viewParts()->menus().beginMenu(this, relative, 0);
  for (std::int32_t i = 0; i < record.valueNameCount; ++i) {
    const char* valueName = record.valueName(i);
    // A missing name is passed over without renumbering the rest; each item keeps its position in
    // the record, by which the choice is resolved later.
    if (!valueName) continue;
    const char* shown = valueDisplayName(record.key, valueName);
    // The item carries the value's position; the record is looked up again when it is chosen.
    viewParts()->menus().addMenuItem(
        0, kValueCommand, shown ? shown : valueName, 0,
        i == checked ? AM_ViewMenuItem::kCheckedItem : AM_ViewMenuItem::kCheckBox,
        std::uint64_t(i));
  }
  viewParts()->menus().showMenu();
}

bool AM_View_PreferencesMenu::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                     std::int32_t chosen,
                                                     const AM_ViewMenuItem* item) {
  // Only this control's own commands are answered here. Everything else, the design menus
  // included, goes to the base class further down.
  if (ownerTag == 0 && item && AM_MenuCommand::isKind(item->value, AM_MenuCommand::kOwn)) {
    if (chosen == 0 || std::uint32_t(item->value) != kValueCommand) return false;
    // The number in the item is 64 bits wide and is capped at 2^30 before it is narrowed, so a
    // huge one cannot wrap round to a small or negative position.
    PreferenceRecord* record = mEditing ? findRecord(mEditRow) : nullptr;
    const char* value =
        record ? record->valueName(std::int32_t(std::min<std::uint64_t>(item->dataA, 1u << 30)))
               : nullptr;
    if (!record || !value) {
      AM_STD::debugPrintf("ERROR!! Well, currentEditPref should not be null at this point..");
      return false;
    }
    // Both are copied because applying the value can alter the store and the edited row, while
    // value still points at a name belonging to the record.
    const Row row = mEditRow;
    const std::string choice = value;
    applyValue(row, choice.c_str());
    return false;
  }
  const bool result = AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
  // In design mode the base class may just have changed a property through its menu, so the sizes
  // are derived again.
  if (getFlags() & kFlagEditable) {
    layout();
    repaint();
  }
  return result;
}

void AM_View_PreferencesMenu::applyValue(const Row& row, const char* value) {
  AM_IViewParts* v = viewParts();
  if (!v) return;
  const char* section = row.section.c_str();
  const char* key = row.key.c_str();
  PreferenceRecord* record = findRecord(row);
  const std::int32_t kind = record ? record->kind : 1;
  // The gamma goes to the drawing part as the position of its name, "dark" as 3, and the method
  // ends there: neither setPreference nor redrawAll below is reached.
  if (row.key == "Graphics Gamma") {
    for (std::int32_t i = 0; i < 5; ++i)
      if (std::strcmp(kPreferencesMenuGammaNames[i], value) == 0) v->drawing().setGraphicsGamma(i);
    return;
  }
  // The scale is applied at once, "130%" at index 6 as 1.3, and the choice is then stored by
  // setPreference below like an ordinary value.
  if (row.key == "DefaultUISize") {
    for (std::int32_t i = 0; i < 14; ++i)
      if (std::strcmp(kPreferencesMenuSizeNames[i], value) == 0)
        v->skins().setScale(float(7 + i) / 10.0f);
  } else if (row.key == "DefaultSkin") {
    // The list of skins ends at the first null. If none bears the chosen name, the loop runs out
    // and the value is merely stored below.
    for (std::int32_t i = 0; const AM_ViewAlternative* skin = v->skins().getAlternative(i); ++i) {
      if (skin->name != value) continue;
      AM_View_Interface* provider = v->values();
      if (const ParameterInfo* file =
              provider ? provider->findParameter("PCore", "GFile") : nullptr;
          file && file->maxValue >= 1.0f) {
        // maxValue is taken as the room for the text with its end mark: 32 leaves at most 31 bytes
        // for the name. The test for at least 1 keeps room - 1 from wrapping below zero, and the
        // cap bounds the conversion from float.
        const std::size_t room = std::size_t(std::min(file->maxValue, 65536.0f));
        const std::string_view name(skin->name);
        provider->setStringParameter(
            file, std::string(name.substr(0, AM_STD::utf8CutLength(name, room - 1))).c_str());
      }
      // The reload replaces this control: it runs on the next timer step.
      v->skins().requestSkin(i);
      v->preferences().setPreferenceQuietly(section, key, value, row.id, kind, true);
      return;
    }
  }
  v->preferences().setPreference(section, key, value, row.id, kind, true);
  // Comes after the value is handed to the store, so that a control reacting to the broadcast can
  // read the new setting.
  if (row.key == "WireTransparency" || row.key == "WireWeight")
    if (AM_ObjectHost* host = v->graphics().objectHost())
      host->broadcast(this, 0x800, 101, 0, nullptr);
  v->drawing().redrawAll();
}

// --- drawing ------------------------------------------------------------------------------------

void AM_View_PreferencesMenu::drawGroupHeader(AM_Context* c, PreferencesMenuGroup& g, float y) {
  const AM_Rect& b = mBounds;
  const float left = b.x + float(mPadding);
  AM_Colour* border = colourOr(kPreferencesMenuBorder, "black");
  AM_Colour* headerText = colourOr(kPreferencesMenuHeaderText, "black");
  AM_Colour* header = colourOr(kHeader, "white");
  // The half-unit inset keeps a centred outline of width 1 within the header: width 200 gives a
  // box from 0.5 to 199.5, measured from the left edge.
  const AM_Rect box{left + 0.5f, b.y + y + 0.5f, mHeaderWidth - 1.0f, sHeaderHeight - 1.0f};
  if (header) {
    c->setPaintColour(header);
    c->fillRect({box.x + 0.5f, box.y + 0.5f, box.width - 1.0f, box.height - 1.0f});
  }
  if (border) {
    c->setPaintColour(border);
    c->strokeRect(box, 1.0f);
  }
  AM_Rect label{left, b.y + y + float(mHeaderTextVOffset), mHeaderWidth, sHeaderHeight};
  if (mHeaderTextAlignment == 0) label.x += mHeaderFontSize * 0.5f;
  setTextPaint(c, headerText);
  c->setFontSize(mHeaderFontSize);
  c->drawText(g.name.c_str(), label, mHeaderTextAlignment, true);
  // draw selects its font once for the whole list, so the header has to put the row size back
  // before the next text is drawn.
  c->setFontSize(getFontSize());
  if (mUnderscoreLength > 0.0f) {
    const float ly = box.y + box.height + mUnderscoreOffsetY;
    c->drawLine({label.x, ly}, {label.x + mUnderscoreLength, ly}, mUnderscoreWidth);
  }
  if (!mShowExpandButtons) return;
  const float s = sHeaderHeight * mExpandButtonSizeFactor;
  // Centres the button in a square at the header's right end. Header height 15 and factor 0.8 give
  // a side of 12 and a margin of 1.5, so with width 200 it spans 186.5 to 198.5. mouseDown tests
  // this rectangle.
  g.expandButton = {left + mHeaderWidth - sHeaderHeight + (sHeaderHeight - s) * 0.5f,
                    b.y + y + (sHeaderHeight - s) * 0.5f, s, s};
  if (headerText) {
    c->setPaintColour(headerText);
    c->strokeRect(g.expandButton, 1.0f);
  }
  if (AM_Graphic* expand = getGraphic(kExpand))
    expand->paint(c, g.expandButton, g.expanded ? 1.0f : 0.0f);
}

void AM_View_PreferencesMenu::drawScrollbar(AM_Context* c) {
  const AM_Rect& b = mBounds;
  const float sx = mHeaderWidth + mScrollbarOffsetX + 2.0f * float(mPadding);
  const float w = mScrollbarWidth, h = b.height;
  AM_Colour* border = colourOr(kPreferencesMenuBorder, "black");
  const auto outline = [&](const AM_Rect& r) {
    if (!border) return;
    c->setPaintColour(border);
    c->strokeRect(r, 1.0f);
  };
  const AM_Rect up{b.x + sx + 0.5f, b.y + 0.5f, w - 1.0f, w - 1.0f};
  outline(up);
  if (AM_Graphic* g = getGraphic(kScrollUp)) g->paint(c, up, 1.0f);
  // mTrackTop and mDownButtonTop count from the control's top edge, but mThumbTop below includes
  // mBounds.y; scrollbarPress and mouseDrag rely on that difference. Height 200 and width 15 put
  // the track at 18 with length 164, leaving 18 at either end for a button of 15 and a gap of 3.
  mTrackTop = 1.2f * w;
  mTrackLength = h - 2.4f * w;
  const AM_Rect track{b.x + sx + 1.0f, b.y + mTrackTop + 1.0f, w - 2.0f, mTrackLength - 2.0f};
  if (AM_Colour* bg = getColour(kScrollbarBG)) {
    c->setPaintColour(bg);
    c->fillRect(track);
  }
  outline(track);
  const float inset = 0.15f * w;
  const float innerTop = track.y + inset, innerLength = std::max(0.0f, track.height - 2 * inset);
  const float content = contentHeight();
  const float ratio = content > 0.0f ? mListRect.height / content : 1.0f;
  // The thumb takes the visible share of the content but at least twice the bar's width, to stay
  // easy to grab. On a very short track that minimum shrinks to the inner length, which keeps the
  // clamp's bounds in order.
  mThumbLength = std::clamp(ratio * innerLength, std::min(2.0f * w, innerLength), innerLength);
  const float range = content - mListRect.height;
  // The scrolled share of the range becomes the same share of the free track: offset -99 in a
  // range of 198 puts the thumb halfway. Content that fits has no range, and the test avoids
  // dividing by zero.
  mThumbTop = mScrollOffset == 0.0f || range <= 0.0f
                  ? innerTop
                  : innerTop + std::fabs(mScrollOffset) / range * (innerLength - mThumbLength);
  AM_Colour* handle = getColour(kScrollbarHandle) ? getColour(kScrollbarHandle) : border;
  if (handle) {
    c->setPaintColour(handle);
    c->fillRect({track.x + inset + 0.5f, mThumbTop + 0.5f, track.width - 2 * inset - 1.0f,
                 mThumbLength - 1.0f});
  }
  mDownButtonTop = h - w;
  const AM_Rect down{b.x + sx + 0.5f, b.y + mDownButtonTop + 0.5f, w - 1.0f, w - 1.0f};
  outline(down);
  if (AM_Graphic* g = getGraphic(kScrollDown)) g->paint(c, down, 1.0f);
}

void AM_View_PreferencesMenu::draw(AM_Context* c) {
  if (!c || !mViewMan) return;
  AM_ViewControl* root = viewParts()->tree().getRoot();
  auto* info = dynamic_cast<AM_View_Label*>(findControlByName(root, kInfoControlName));
  // Cleared at each drawing, so the latency note stays only while its row is among those drawn
  // below.
  if (info) info->setText("");
  // The order matters: the content height needs current groups and the row height from layout(),
  // and clampScroll compares it with the list rectangle that layout() sets.
  if (mGroupsStale) buildGroups();
  layout();
  clampScroll();
  c->pushClip();
  selectFont(c);
  // The cells are collected again row by row below, so a press finds the rows where this drawing
  // put them.
  mCells.clear();
  const AM_Rect& b = mBounds;
  const AM_Rect& list = mListRect;
  const AM_Rect pane{list.x - float(mPadding), list.y, list.width + 2.0f * float(mPadding),
                     list.height};
  if (AM_Colour* fill = getColour(kBackgroundScrollPane)) {
    c->setPaintColour(fill);
    c->fillRect(pane);
  }
  if (AM_Colour* frame = getColour(kBorderScrollPane)) {
    c->setPaintColour(frame);
    c->strokeRect(pane, 1.0f);
  }
  // Rows disappear 6 units below the list's top and 2 above its bottom, which keeps them off the
  // pane's frame.
  c->intersectClip({list.x, list.y + 6.0f, list.width, list.height - 8.0f});
  AM_Colour* border = colourOr(kPreferencesMenuBorder, "black");
  AM_Colour* text = colourOr(kPreferencesMenuText, "red");
  AM_Colour* nameColour = colourOr(kPropertyName, "white");
  const float fontSize = getFontSize();
  const float cellHeight = mRowHeightFactor * fontSize;
  const bool design = (getFlags() & kFlagEditable) != 0;
  // One pass over the store finds every row's record (the store may have changed since the
  // rows were built).
  std::unordered_map<std::string, PreferenceRecord*> records;
  AM_PreferencesView* store = viewParts()->preferences().getPreferencesView();
  // emplace keeps the first record of a key and ignores later ones, so the row shows the same
  // record that findRecord would return for a press.
  for (PreferenceRecord* r = store ? store->persistedList() : nullptr; r; r = r->next)
    records.emplace(rowKey(r->section, r->key, r->id), r);
  // y is measured from the control's top and may start above it: gap 5 and offset -30 give -25. It
  // is cut to whole units after each step as well, so rows do not land on fractions.
  float y = std::trunc(sGapYRow + mScrollOffset);
  for (PreferencesMenuGroup& g : mShownGroups) {
    if (g.entries.empty()) continue;
    drawGroupHeader(c, g, y);
    y = std::trunc(y + sHeaderHeight + sGapYRow);
    if (!g.expanded) continue;
    for (const Row& row : g.entries) {
      const auto found = records.find(rowKey(row.section, row.key, row.id));
      // A row whose record has gone from the store takes up no space; the rows below it move up.
      if (found == records.end()) continue;
      PreferenceRecord* record = found->second;
      std::string name = row.shownName();
      if (row.key == kLatencyKey && info) {
        info->setText(kLatencyNote);
        name = "* " + name;
      }
      // In design mode the space reserved for the name is outlined, so its offset and width can be
      // judged even when the text is shorter.
      if (design) {
        if (AM_Colour* red = viewParts()->graphics().findColour("red")) c->setPaintColour(red);
        c->strokeRect({b.x + mPropertyNameOffsetX + float(mPadding) + 0.5f, b.y + y + 0.5f,
                       mPropertyNameWidth - 1.0f, cellHeight - 1.0f},
                      0.5f);
      }
      AM_Rect nameRect{b.x + float(mPadding) + mPropertyNameOffsetX, b.y + y + vOffset(),
                       mPropertyNameWidth, fontSize * 1.1f};
      if (mNameTextAlignment == 0) nameRect.x += fontSize * 0.5f;
      setTextPaint(c, nameColour);
      c->drawText(name.c_str(), nameRect, mNameTextAlignment, false);
      if (record->valueNameCount > 0 && record->valueNames) {
        // A stored value that is none of the record's names shows as "-select-", even if a display
        // name is defined for it.
        bool known = false;
        for (std::int32_t i = 0; i < record->valueNameCount && !known; ++i)
          known = std::strcmp(record->valueName(i), record->value) == 0;
        const char* shown = valueDisplayName(record->key, record->value);
        const char* valueText = !known ? "-select-" : shown ? shown : record->value;
        // With name offset 100, name width 100, column gap 10 and padding 1 the value box begins
        // 211 units from the control's left edge.
        const float vx = mPropertyNameOffsetX + mPropertyNameWidth + sGapXColumn + float(mPadding);
        const AM_Rect box{b.x + vx + 0.5f, b.y + y + 0.5f, mValueWidth - 1.0f, cellHeight - 1.0f};
        if (AM_Colour* fill = getColour(kPreferencesMenuBackground)) {
          c->setPaintColour(fill);
          c->fillRect({box.x + 0.5f, box.y + 0.5f, box.width - 1.0f, box.height - 1.0f});
        }
        if (border) {
          c->setPaintColour(border);
          c->strokeRect(box, 1.0f);
        }
        AM_Rect valueRect{b.x + vx, b.y + y + vOffset(), mValueWidth, fontSize * 1.1f};
        if (mValueTextAlignment == 0) valueRect.x += fontSize * 0.5f;
        setTextPaint(c, text);
        c->drawText(valueText, valueRect, mValueTextAlignment, false);
        // Kept relative to the control's corner, as mouseDown expects, and one unit larger than
        // the value's area on each side: a cell 12 high can be hit over 14.
        mCells.push_back({{vx - 1.0f, y - 1.0f, mValueWidth + 2.0f, cellHeight + 2.0f}, row});
      }
      y = std::trunc(y + sRowHeight);
    }
    y = std::trunc(y + 0.5f * sGapYRow);
  }
  c->popClip();
  // Drawn after the clip is lifted, because the scrollbar lies to the right of the list's
  // rectangle and would be cut away.
  drawScrollbar(c);
}
