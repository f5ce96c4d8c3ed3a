/*
 * Shows one tag group as a grid of cells and turns clicks on them into tag changes on the current
 * preset. setTagGroup picks the group and one of three layouts: two columns, a flat list or plain
 * cells. cellRect and cellTagID derive place and meaning of a cell from that choice, and both draw
 * and mouseDown go through them, so what is painted is what gets hit. A click changes
 * mSelectedTags first and the library second, while a value arriving at the port replaces the
 * whole selection. The group is kept as an ID, so without a loaded taxonomy there are no cells.
 */
#include "AM_View_PresetTagger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_IViewParts.h"
#include "AM_PresetDatabase.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_RootView.h"
#include "AM_Tags.h"
#include "AM_View_Interface.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"

namespace {

const char kTaggerColourNames[5][32] = {"Background", "Border", "Text", "BackSelect", "TextSelect"};
const std::uint32_t kTaggerTextTypes[] = {k_chunkText};
const ParameterPortDescription kTaggerPorts[] = {{0, "meta text", 1, kTaggerTextTypes}};

constexpr std::int32_t kMetaTextPort = 0;

// Whether a short-name field holds the name: exactly, or as one of its NUL-ended aliases.
bool shortNameIs(const ParameterInfo& record, std::string_view name) {
  const std::size_t size = sizeof record.shortName;
  if (!record.hasAliases)
    return std::string_view(record.shortName, strnlen(record.shortName, size)) == name;
  for (std::size_t offset = 0; offset < size && record.shortName[offset] != 0;) {
    const std::string_view alias(record.shortName + offset,
                                 strnlen(record.shortName + offset, size - offset));
    if (alias == name) return true;
    offset += alias.size() + 1;
  }
  return false;
}

// Down to a multiple of 1/20 px, so that neighbouring cells meet on the same edges.
float snap(float value) { return std::floor(value * 20.0f) / 20.0f; }

// The partner of a tag of an opposite pair: an even ID and the next.
std::int64_t partnerOf(std::int64_t tagID) { return tagID % 2 == 0 ? tagID + 1 : tagID - 1; }

}  // namespace

const AM_ControlTraits AM_View_PresetTagger::kTraits{.typeName = "PresetTagger",
                                                     .designMenuOrder = 250,
                                                     .defaultWidth = 64,
                                                     .defaultHeight = 12,
                                                     .caption = AM_CaptionPlacement::kLeftBelow,
                                                     .ports = kTaggerPorts,
                                                     .colourSlots = kTaggerColourNames};

AM_View_PresetTagger::AM_View_PresetTagger(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  // The properties below hold pointers to mArrowWidth and mRows, so they also see the larger row
  // count that setTagGroup may store.
  setup(kTraits);
  mProperties[0] = AM_View_Property::makeFloat("ArrowWidth", &mArrowWidth, 5, 40, 20, 1);
  mProperties[1] = AM_View_Property::makeInt("Rows", &mRows, 5, 20, 10, nullptr, 0);
  mProperties[1].step = 1;
  // The starting group, kept until a connected parameter names another. If the "Presets" list or
  // its library cannot be reached yet, the tagger stays without a group.
  setTagGroup("Categories");
}

// A virtual call in a destructor runs this class's own version. The empty name just drops the
// group and the active sub-group.
AM_View_PresetTagger::~AM_View_PresetTagger() { setTagGroup(""); }

AM_View_Property* AM_View_PresetTagger::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < kOwnProperties ? &mProperties[index] : nullptr;
}

// --- the taxonomy ---------------------------------------------------------------------------

ModulePresetList* AM_View_PresetTagger::presetList() const {
  AM_View_Interface* vi = viewInterface();
  return vi ? dynamic_cast<ModulePresetList*>(vi->findPresetList("Presets")) : nullptr;
}

const AM_Tags::Description* AM_View_PresetTagger::taxonomy() const {
  ModulePresetList* list = presetList();
  if (!list || !list->library()) return nullptr;
  AM_Presets::Database::Impl& impl = list->library()->impl();
  return impl.taxonomyLoaded() ? &impl.taxonomy() : nullptr;
}

// Null when no group is chosen, when the taxonomy is not loaded, or when a reloaded taxonomy no
// longer has the ID.
const AM_Tags::TagGroup* AM_View_PresetTagger::group() const {
  const AM_Tags::Description* tags = mGroupID ? taxonomy() : nullptr;
  return tags ? tags->findGroupID(*mGroupID) : nullptr;
}

// A group that was found implies a loaded taxonomy, so taxonomy() is dereferenced without a test
// of its own.
std::vector<const AM_Tags::TagGroup*> AM_View_PresetTagger::subGroups() const {
  const AM_Tags::TagGroup* shown = group();
  return shown ? taxonomy()->subGroupsOf(*shown) : std::vector<const AM_Tags::TagGroup*>{};
}

std::int32_t AM_View_PresetTagger::ownCellCount() const {
  const AM_Tags::TagGroup* shown = group();
  return shown ? std::int32_t(taxonomy()->subGroupCount(*shown)) : 0;
}

std::int32_t AM_View_PresetTagger::cellCount() const {
  if (!group()) return 0;
  return mFlatTags.empty() ? ownCellCount() : std::int32_t(mFlatTags.size());
}

const AM_Tags::TagGroup* AM_View_PresetTagger::activeSubGroupRecord() const {
  if (mActiveSubGroup < 0) return nullptr;
  const std::vector<const AM_Tags::TagGroup*> subs = subGroups();
  return std::size_t(mActiveSubGroup) < subs.size() ? subs[std::size_t(mActiveSubGroup)] : nullptr;
}

// The selection is left alone here; setParameterValue replaces it with the next value. A name the
// taxonomy lacks leaves the tagger without a group.
void AM_View_PresetTagger::setTagGroup(const std::string& name) {
  ModulePresetList* list = presetList();
  if (!list || !list->library()) return;
  if (name.empty()) {
    mGroupID.reset();
    mActiveSubGroup = -1;
    return;
  }
  mFlatTags.clear();
  mGroupID.reset();
  mActiveSubGroup = -1;
  const AM_Tags::Description* tags = taxonomy();
  const AM_Tags::TagGroup* found = tags ? tags->findGroup(name, AM_Tags::compareExact) : nullptr;
  if (!found) return;
  mGroupID = found->groupID;
  const std::int32_t cells = std::int32_t(tags->subGroupCount(*found));
  const std::vector<const AM_Tags::TagGroup*> subs = tags->subGroupsOf(*found);
  std::int32_t largest = 0;
  for (const AM_Tags::TagGroup* sub : subs)
    largest = std::max(largest, std::int32_t(sub->tags.size()));
  // Sub-groups with at most one tag have nothing to show beyond their first tag, so one plain cell
  // for each is enough.
  if (largest < 2) {
    mGroupedMode = false;
  } else if (tags->displaysGroups()) {
    mGroupedMode = true;
    // Both columns must fit: the left needs a row per sub-group, the right one per tag except the
    // first. With 10 rows set, 14 sub-groups and a largest one of 6 tags, the result is max(10,
    // 14, 5) = 14. The count grows here and is not lowered again for a smaller group.
    mRows = std::max({mRows, cells, largest - 1});
  } else {
    for (const AM_Tags::TagGroup* sub : subs)
      for (const AM_Tags::Tag& tag : sub->tags) mFlatTags.push_back(tag.tagID);
  }
  invalidate();
}

// --- cells ----------------------------------------------------------------------------------

AM_Rect AM_View_PresetTagger::cellRect(std::int32_t column, std::int32_t index) const {
  const AM_Tags::TagGroup* shown = group();
  // Rows is a divisor below, so it is kept at 1 or more.
  const std::int32_t rows = std::max(mRows, 1);
  float usableWidth = mBounds.width;
  std::int32_t columns = 1, row = index;
  if (mGroupedMode) {
    columns = 2;
    // The arrow's strip lies between the columns. At a width of 100 and an arrow of 20 both
    // columns are 40 wide, and the right one starts at 40 + 20 = 60.
    usableWidth = mBounds.width - mArrowWidth;
  } else if (shown && shown->mode == 1) {
    // Opposite pairs side by side.
    columns = 2;
    // Outside the two-column layout the column argument is ignored and worked out from the index.
    // Here index 5 lands in column 1, row 2.
    column = index % 2;
    row = index / 2;
  } else {
    // The column count comes from the group's own cells, not from the flat list: with more flat
    // tags than that, the later columns lie right of the control. Layouts rely on it as it is.
    column = index / rows;
    row = index % rows;
    // With 10 rows and 25 own cells there are 3 columns, and index 23 lies in column 2, row 3. An
    // exact multiple leaves the last column empty: 20 cells also give 3 columns.
    columns = ownCellCount() / rows + 1;
  }
  const float height = mBounds.height / float(rows);
  const float width = usableWidth / float(columns);
  float x = mBounds.x + width * float(column);
  if (mGroupedMode && column >= 1) x += mArrowWidth;
  return {snap(x), snap(mBounds.y + height * float(row)), snap(width), snap(height)};
}

// Three sources are tried in order: the flat list, the group's own tags, then the first tag of the
// sub-group at that index. cellCount has to follow the same order, or cells would lose their tags.
std::int64_t AM_View_PresetTagger::cellTagID(std::int32_t index) const {
  const AM_Tags::TagGroup* shown = group();
  if (!shown || index < 0) return -1;
  if (!mFlatTags.empty())
    return std::size_t(index) < mFlatTags.size() ? mFlatTags[std::size_t(index)] : -1;
  if (!shown->tags.empty())
    return std::size_t(index) < shown->tags.size() ? shown->tags[std::size_t(index)].tagID : -1;
  const std::vector<const AM_Tags::TagGroup*> subs = subGroups();
  // A sub-group without tags stands for no tag.
  if (std::size_t(index) >= subs.size() || subs[std::size_t(index)]->tags.empty()) return -1;
  return subs[std::size_t(index)]->tags.front().tagID;
}

std::string AM_View_PresetTagger::cellLabel(std::int32_t index) const {
  const AM_Tags::Description* tags = taxonomy();
  const std::int64_t tagID = cellTagID(index);
  if (!tags || tagID < 0) return {};
  return tags->tagName(tagID, mFlatTags.empty() ? 0 : 2);
}

std::string AM_View_PresetTagger::subTagLabel(std::int32_t subGroup, std::int32_t row) const {
  const std::vector<const AM_Tags::TagGroup*> subs = subGroups();
  if (subGroup < 0 || std::size_t(subGroup) >= subs.size() || row < 0) return {};
  const std::vector<AM_Tags::Tag>& tags = subs[std::size_t(subGroup)]->tags;
  // The first tag stands for the sub-group and sits in the left column, so row 0 names the tag at
  // position 1.
  return std::size_t(row) + 1 < tags.size() ? tags[std::size_t(row) + 1].name : std::string();
}

// --- selection ------------------------------------------------------------------------------

bool AM_View_PresetTagger::isTagSelected(std::int64_t tagID) const {
  return std::find(mSelectedTags.begin(), mSelectedTags.end(), tagID) != mSelectedTags.end();
}

// The result tells whether the tag was selected; the click handlers use it to decide whether the
// library needs a removal as well.
bool AM_View_PresetTagger::takeOut(std::int64_t tagID) {
  const auto it = std::find(mSelectedTags.begin(), mSelectedTags.end(), tagID);
  if (it == mSelectedTags.end()) return false;
  mSelectedTags.erase(it);
  return true;
}

void AM_View_PresetTagger::sortSelection() {
  std::sort(mSelectedTags.begin(), mSelectedTags.end());
}

// The click had already put the tag into the shown selection when the library refused it, so it is
// taken out again here.
void AM_View_PresetTagger::warnCategoryLimit(std::int64_t tagID) {
  takeOut(tagID);
  if (mViewMan)
    viewParts()->session().queueMessageBox("Tag could not be set.",
                                           "Preset exceeded maximum number of category tags.");
  invalidate();
}

// A null parameter or an unknown name keeps the current group. The base class is told in every
// case.
void AM_View_PresetTagger::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  if (port == kMetaTextPort && parameter) {
    if (shortNameIs(*parameter, "MetaCat"))
      setTagGroup("Categories");
    else if (shortNameIs(*parameter, "MetaF"))
      setTagGroup("Features");
    else if (shortNameIs(*parameter, "MetaCha"))
      setTagGroup("Character");
  }
  AM_View_FontControl::connectParameterPort(port, parameter);
}

void AM_View_PresetTagger::setParameterValue(std::int32_t port, void* value) {
  AM_View_FontControl::setParameterValue(port, value);
  if (port != kMetaTextPort || !value) return;
  const AM_Tags::TagGroup* shown = group();
  if (!shown) return;
  // Cleared before parsing, so an empty text means that no tag is selected.
  mSelectedTags.clear();
  const ParameterInfo* parameter = getParamInfo(port);
  // The parameter's maximum serves as the text's capacity, capped at 65536. With no parameter, or
  // a maximum below 1, the capacity is 0 and not a byte of the value is read.
  const std::size_t capacity = parameter && parameter->maxValue >= 1.0f
                                   ? std::size_t(std::min(parameter->maxValue, 65536.0f))
                                   : 0;
  const std::string_view text(static_cast<const char*>(value),
                              strnlen(static_cast<const char*>(value), capacity));
  if (!text.empty()) mSelectedTags = taxonomy()->parseTagList(text, *shown);
  invalidate();
}

// --- library actions ------------------------------------------------------------------------

std::optional<std::int64_t> AM_View_PresetTagger::currentPreset() const {
  ModulePresetList* list = presetList();
  if (!list || !list->library()) return std::nullopt;
  return list->currentPresetId();
}

void AM_View_PresetTagger::addTag(std::int64_t tagID) {
  const std::optional<std::int64_t> preset = currentPreset();
  if (!preset) return;
  ModulePresetList& list = *presetList();
  AM_Presets::Database::Impl& impl = list.library()->impl();
  // The library decides first. When it refuses, neither the preset's comment nor the meta
  // parameter is written, and no listener is told.
  if (!impl.addTag(*preset, tagID)) {
    warnCategoryLimit(tagID);
    return;
  }
  list.rewriteMetaCommentOfPreset(*preset);
  list.writeMetaParamForTag(tagID);
  for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
    listener->databaseTagsChanged(list.library().get());
}

void AM_View_PresetTagger::fullyRemoveTag(std::int64_t tagID) {
  const std::optional<std::int64_t> preset = currentPreset();
  if (!preset) return;
  ModulePresetList& list = *presetList();
  AM_Presets::Database::Impl& impl = list.library()->impl();
  impl.removeTag(*preset, tagID);
  list.rewriteMetaCommentOfPreset(*preset);
  list.writeMetaParamForTag(tagID);
  for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
    listener->databaseTagsChanged(list.library().get());
}

// Changes the library alone, without writing the comment or the parameter or telling listeners.
// The click handlers follow it with addTag or fullyRemoveTag for another tag, which do that work.
void AM_View_PresetTagger::removeTag(std::int64_t tagID) {
  if (const std::optional<std::int64_t> preset = currentPreset())
    presetList()->library()->impl().removeTag(*preset, tagID);
}

// --- clicks ---------------------------------------------------------------------------------

void AM_View_PresetTagger::clickLeftCell(std::int32_t index) {
  if (mGroupedMode && index != mActiveSubGroup) {
    // Only shows the sub-group's tags; no tag changes.
    mActiveSubGroup = index;
    return;
  }
  const std::int64_t tagID = cellTagID(index);
  if (tagID == -1) return;
  // The specific tags of the active sub-group: all its tags but the first.
  std::vector<std::int64_t> specific;
  // Past the check above, the clicked cell is the active sub-group, so these are its own tags.
  // Copying the IDs keeps the loops below independent of changes to the selection.
  if (mGroupedMode)
    if (const AM_Tags::TagGroup* active = activeSubGroupRecord())
      for (std::size_t t = 1; t < active->tags.size(); ++t)
        specific.push_back(active->tags[t].tagID);
  // Take a sub-group with tags 10, 11 and 12, of which 11 is selected. The first click removes 11
  // and stops, the second adds 10, and a third removes 10.
  if (!isTagSelected(tagID)) {
    bool tookSpecific = false;
    for (std::int64_t each : specific)
      if (takeOut(each)) {
        fullyRemoveTag(each);
        tookSpecific = true;
      }
    // A first click clears the sub-group's specific tags; a second one selects it as a whole.
    if (tookSpecific) return;
    mSelectedTags.push_back(tagID);
    const AM_Tags::TagGroup* shown = group();
    // Selecting 7 takes out 6 before 7 is added, so the library does not hold both. The shown
    // selection changes even without a current preset, because takeOut comes before that test.
    if (shown && shown->mode == 1 && takeOut(partnerOf(tagID)) && currentPreset())
      removeTag(partnerOf(tagID));
    addTag(tagID);
    // New tags are appended, so the order by ID is restored once addTag has kept or withdrawn the
    // tag.
    sortSelection();
    return;
  }
  takeOut(tagID);
  // The specific tags leave the library first; the closing fullyRemoveTag then writes the comment
  // and tells the listeners once for all of them.
  for (std::int64_t each : specific)
    if (takeOut(each)) removeTag(each);
  fullyRemoveTag(tagID);
}

void AM_View_PresetTagger::clickRightCell(std::int32_t row) {
  const AM_Tags::TagGroup* active = activeSubGroupRecord();
  // Passing this test means at least two tags, so front() below has an element.
  if (!active || std::size_t(row) + 1 >= active->tags.size()) return;
  const std::int64_t general = active->tags.front().tagID;
  const bool generalWasSelected = isTagSelected(general);
  const std::int64_t tagID = active->tags[std::size_t(row) + 1].tagID;
  // With general tag 10 selected, a click on 11 swaps 10 for 11. Clicking 11 again removes it and,
  // if no other specific tag is left, brings 10 back.
  if (!isTagSelected(tagID)) {
    mSelectedTags.push_back(tagID);
    // A specific tag replaces the sub-group's general one.
    if (generalWasSelected && takeOut(general) && currentPreset()) removeTag(general);
    addTag(tagID);
    sortSelection();
    return;
  }
  takeOut(tagID);
  fullyRemoveTag(tagID);
  for (std::size_t t = 1; t < active->tags.size(); ++t)
    if (isTagSelected(active->tags[t].tagID)) return;
  // The last specific tag went: the sub-group is tagged as a whole again.
  mSelectedTags.push_back(general);
  sortSelection();
  // This can be refused like any other addition; warnCategoryLimit then takes the general tag out
  // again.
  addTag(general);
}

// Returns false even when a cell was hit, and repaints after a miss as well. Without a group it
// does nothing.
bool AM_View_PresetTagger::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!group()) return false;
  // One cell per click: a point on the edge two cells share belongs to the first.
  bool hit = false;
  const std::int32_t cells = cellCount();
  for (std::int32_t i = 0; i < cells && !hit; ++i)
    if (rectContainsPoint(cellRect(0, i), point)) {
      hit = true;
      clickLeftCell(i);
    }
  if (!hit && mGroupedMode)
    if (const AM_Tags::TagGroup* active = activeSubGroupRecord())
      for (std::int32_t t = 0; std::size_t(t) + 1 < active->tags.size(); ++t)
        if (rectContainsPoint(cellRect(1, t), point)) {
          clickRightCell(t);
          // Stopping here also means that active is not read again after the click has changed the
          // library.
          break;
        }
  invalidate();
  return false;
}

// --- drawing --------------------------------------------------------------------------------

void AM_View_PresetTagger::draw(AM_Context* context) {
  if (!context) return;
  selectFont(context);
  AM_Colour* background = colourOr(kBackground, "grey");
  AM_Colour* border = colourOr(kBorder, "black");
  AM_Colour* text = colourOr(kText, "white");
  // Without their own colours selected cells fall back to the normal ones and look like the
  // others.
  AM_Colour* backSelect = getColour(kBackSelect) ? getColour(kBackSelect) : background;
  AM_Colour* textSelect = getColour(kTextSelect) ? getColour(kTextSelect) : text;
  const AM_Tags::TagGroup* shown = group();
  if (!shown) return;
  const std::vector<const AM_Tags::TagGroup*> subs = subGroups();
  auto paintCell = [&](const AM_Rect& r, const std::string& label, bool selected) {
    context->setPaintColour(selected ? backSelect : background);
    context->fillRect(r);
    context->setPaintColour(border);
    // The half-pixel inset keeps the 1 px line inside the cell: for x 10 and width 20 the path
    // runs from 10.5 to 29.5, so the stroke covers 10 to 30 at most.
    context->strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
    context->setPaintColour(selected ? textSelect : text);
    context->drawText(label.c_str(), r, alignment(), vAlignment() == 1);
  };
  const std::int32_t cells = cellCount();
  for (std::int32_t i = 0; i < cells; ++i) {
    bool selected = isTagSelected(cellTagID(i));
    // A sub-group's cell counts as selected when any of its tags is, so a specific tag lights up
    // the left column too.
    if (mGroupedMode && std::size_t(i) < subs.size())
      for (const AM_Tags::Tag& tag : subs[std::size_t(i)]->tags)
        selected = selected || isTagSelected(tag.tagID);
    const AM_Rect r = cellRect(0, i);
    paintCell(r, cellLabel(i), selected);
    // The first selected cell becomes the active sub-group after a group change.
    if (mActiveSubGroup == -1 && selected) mActiveSubGroup = i;
    if (mGroupedMode && i == mActiveSubGroup) {
      // The triangle's base is the cell's right edge and its tip reaches mArrowWidth further,
      // across the strip that cellRect leaves free.
      const AM_Point arrow[3] = {{r.x + r.width, r.y},
                                 {r.x + r.width, r.y + r.height},
                                 {r.x + r.width + mArrowWidth, r.y + r.height / 2.0f}};
      context->setPaintColour(border);
      context->fillPolygon(arrow, 3);
    }
  }
  if (!mGroupedMode) return;
  // Painted after the left cells, since that loop may have just chosen the active sub-group.
  if (const AM_Tags::TagGroup* active = activeSubGroupRecord())
    for (std::int32_t t = 0; std::size_t(t) + 1 < active->tags.size(); ++t)
      paintCell(cellRect(1, t), subTagLabel(mActiveSubGroup, t),
                isTagSelected(active->tags[std::size_t(t) + 1].tagID));
}

void AM_View_PresetTagger::setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) {
  AM_View_FontControl::setVisible(visible, layerMask, withSiblings);
  // The browser frame keeps the two-column tagger's visibility in the main list.
  if (mGroupedMode && mViewMan)
    if (AM_RootView* root = viewParts()->tree().getRootView())
      root->send(0, PresetListMessage::kTaggerShown, visible ? 1 : 0, this);
}
