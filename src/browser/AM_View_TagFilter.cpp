/*
 * Builds and runs a scrolling pane of tag buttons in foldable sections, where the user chooses
 * tags and whole sub-categories. rebuild reads the library's taxonomy and makes a root stack of
 * headers, with a section's buttons under its header. The buttons report presses back to the pane,
 * which edits two sorted lists, selectedTags and selectedSubGroups, and tells the delegate. Where
 * rows must change, a click just sets flags, and layoutPass does the rebuilding later, so a button
 * is not deleted inside its own click. The scroll bar and wheel change one offset, from which draw
 * places the root stack.
 */
#include "AM_View_TagFilter.h"

#include <algorithm>
#include <cstdio>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_LayoutSpacer.h"
#include "AM_MenuCommand.h"
#include "AM_PresetDatabase.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_StateButton.h"
#include "AM_Tags.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "MadeContentScope.h"
#include "ModulePresetList.h"

namespace {

// An entry holds at most 31 characters and the terminator; a longer literal does not compile. The
// longest here, "Category Background Off VS", has 26.
const char kFilterColourNames[24][32] = {"Background",
                                         "Frame",
                                         "Header Background",
                                         "Header Text",
                                         "Header Frame",
                                         "Header Line",
                                         "Tag Separator Line",
                                         "Tag Background Off",
                                         "Tag Frame Off",
                                         "Tag Text Off",
                                         "Tag Background On",
                                         "Tag Frame On",
                                         "Tag Text On",
                                         "Tag Background Delete",
                                         "Tag Frame Delete",
                                         "Tag Text Delete",
                                         "Scrollbar Background",
                                         "Scrollbar Frame",
                                         "Scrollbar Handle",
                                         "Tag Background Off alt",
                                         "Category Background Off VS",
                                         "Category Frame VS",
                                         "Category Text On",
                                         "Category Background On VS"};
const char kFilterGraphicNames[6][32] = {"Background", "Tag Background Off", "Tag Background On",
                                         "Tag Delete", "Triangle Open",      "Triangle Closed"};

// View messages the pane answers.
constexpr std::int32_t kRefreshCategories = 45;
constexpr std::int32_t kSetupLoaded = 74;
// The message's argument carries the sub-category's group ID, which receive stores in
// openSubGroup.
constexpr std::int32_t kOpenSubCategory = 196;
// Compared with the whole flags word in clickCategory, not masked, so this bit together with
// another one counts as a plain click.
constexpr std::uint32_t kAltOnly = 8;
// Tag IDs from 0 to 9999 are looked up for a mark icon in makeTagButton; IDs from here on get a
// caption alone.
constexpr std::int64_t kFirstMetaTagID = 10000;

// The header's colour and graphic slots the sections fill.
constexpr std::int32_t kHeaderSlotBackground = 0, kHeaderSlotText = 2, kHeaderSlotLine = 5;
constexpr std::int32_t kHeaderSlotTriangleOpen = 2, kHeaderSlotTriangleClosed = 3;

// Changes the ASCII letters a to z and leaves other bytes as they are, so the multi-byte
// characters of a UTF-8 name come through unharmed but not capitalised.
std::string inCapitals(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// T must match the type the value was stored with: "Type" goes in as a 32-bit integer, tag IDs as
// 64-bit ones. Callers test the result for null, since not every button carries every key: a
// category button has no "TagID".
template <class T>
const T* dataOf(const AM_StateButton::Control& button, const char* key) {
  return button.userData<T>(key);
}

// The pane's own sections and buttons are made, not read from a GUI description: they take
// presses as a musician's clicks (never as design gestures) and are not written into a setup
// (immutable: the writer skips them; the pane makes them again when the setup loads).
template <class T>
T* filterPart(T* made) {
  made->setFlags(made->getFlags() & ~AM_ViewControl::kFlagEditable);
  made->setMarks(made->isMarked(), true, false);
  return made;
}

}  // namespace

const AM_ControlTraits AM_View_TagFilter::kTraits{.typeName = "TagFilter",
                                                  .designMenuOrder = 730,
                                                  .defaultWidth = 200,
                                                  .defaultHeight = 100,
                                                  .colourSlots = kFilterColourNames,
                                                  .graphicSlots = kFilterGraphicNames,
                                                  .container = true};

// The two fill calls share one property table: fillProperties returns where it stopped and
// fillResizeProperties goes on from there, so swapping them would move the properties to other
// places in the table.
AM_View_TagFilter::AM_View_TagFilter(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  AM_LayoutPass::addClient(mViewMan, this);
  AM_View_Property* p = mProperties;
  p = mLook.fillProperties(p);
  fillResizeProperties(p);
  mScrollBar.step = 1.0f;
  setUpScrollGeometry();
}

// Undoes the addClient of the constructor, so that the layout pass is not left holding a pointer
// to a pane that is gone.
AM_View_TagFilter::~AM_View_TagFilter() { AM_LayoutPass::removeClient(mViewMan, this); }

// --- the taxonomy ---------------------------------------------------------------------------

const AM_Tags::Description* AM_View_TagFilter::taxonomy() const {
  // Looked up afresh on each call and not kept, because the list or its library may come later
  // than the pane. The result is null until a preset list named "Presets" has a library whose
  // taxonomy is loaded, so callers have to test it.
  AM_View_Interface* vi = viewInterface();
  auto* list = vi ? dynamic_cast<ModulePresetList*>(vi->findPresetList("Presets")) : nullptr;
  if (!list || !list->library()) return nullptr;
  AM_Presets::Database::Impl& impl = list->library()->impl();
  return impl.taxonomyLoaded() ? &impl.taxonomy() : nullptr;
}

const AM_Tags::TagGroup* AM_View_TagFilter::categories() const {
  const AM_Tags::Description* tags = taxonomy();
  return tags ? tags->findGroup("Categories", AM_Tags::compareExact) : nullptr;
}

// Finds the sub-category by ID range, with both ends included: with a range of 200 to 249, tag 249
// still belongs and 250 does not. Null when the taxonomy is not there or the tag lies in no
// sub-category, as for a tag of another section.
const AM_Tags::TagGroup* AM_View_TagFilter::subGroupOfTag(std::int64_t tagID) const {
  const AM_Tags::Description* tags = taxonomy();
  const AM_Tags::TagGroup* parent = categories();
  if (!tags || !parent) return nullptr;
  for (const AM_Tags::TagGroup* sub : tags->subGroupsOf(*parent))
    if (sub->lowestTagID <= tagID && tagID <= sub->highestTagID) return sub;
  return nullptr;
}

bool AM_View_TagFilter::hasSelectedTagIn(std::int64_t subGroupID,
                                         std::optional<std::int64_t> except) const {
  const AM_Tags::Description* tags = taxonomy();
  const AM_Tags::TagGroup* sub = tags ? tags->findGroupID(subGroupID) : nullptr;
  if (!sub) return false;
  // An empty except compares unequal to every tag, so nothing is left out of the search unless the
  // caller names a tag.
  for (std::int64_t tag : selectedTags)
    if (tag != except && sub->lowestTagID <= tag && tag <= sub->highestTagID) return true;
  return false;
}

// --- sorted lists ---------------------------------------------------------------------------

void AM_View_TagFilter::insertSorted(std::vector<std::int64_t>& list, std::int64_t value) {
  // The list must already be sorted for the binary search to work. A value that is present is not
  // added again, so one eraseValue is enough to undo an insert.
  const auto at = std::lower_bound(list.begin(), list.end(), value);
  if (at == list.end() || *at != value) list.insert(at, value);
}

bool AM_View_TagFilter::eraseValue(std::vector<std::int64_t>& list, std::int64_t value) {
  const auto at = std::find(list.begin(), list.end(), value);
  if (at == list.end()) return false;
  list.erase(at);
  return true;
}

bool AM_View_TagFilter::containsValue(const std::vector<std::int64_t>& list, std::int64_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// --- building -------------------------------------------------------------------------------

AM_Layout::Stack* AM_View_TagFilter::rootStack() const {
  // Relies on the root stack being the pane's first child, which rebuild ensures by deleting the
  // old children before it adds the new root. Null before the first rebuild, so callers check it.
  return dynamic_cast<AM_Layout::Stack*>(firstChildControl());
}

// Splits the pane into the content area on the left and the scroll strip on the right, and notes
// the bounds it worked from so that draw can tell when the pane was moved or resized. Sizes are
// held at zero or more for a pane smaller than the strip.
void AM_View_TagFilter::setUpScrollGeometry() {
  mContentRect = {mBounds.x, mBounds.y, std::max(mBounds.width - kScrollWidth, 0.0f),
                  mBounds.height};
  const float stripX = mBounds.x + mBounds.width - kScrollWidth;
  // The bar's view is its track: the content scrolls until its end meets the track's end.
  mScrollBar.area = mScrollBar.track = {stripX + 2.5f, mBounds.y + 2.5f, 11.0f,
                                        std::max(mBounds.height - 5.0f, 0.0f)};
  mScrollBar.content = mContentHeight;
  mScrollBar.position = mScrollOffset;
  mScrollBar.thumbDirty = 1;
  mLaidOutBounds = mBounds;
}

AM_View_Header* AM_View_TagFilter::makeHeader(const AM_Tags::TagGroup& group) {
  const MadeContentScope unnumbered(viewParts());
  auto* header = filterPart(new AM_View_Header(
      mViewMan, {mContentRect.x, mContentRect.y, mContentRect.width, mLook.lineHeight}));
  // The display name wins over the plain name when there is one.
  header->setText(inCapitals(group.displayName.empty() ? group.name : group.displayName).c_str());
  header->setColour(getColour(kHeaderBackground), kHeaderSlotBackground);
  header->setColour(getColour(kHeaderText), kHeaderSlotText);
  header->setColour(getColour(kHeaderLine), kHeaderSlotLine);
  header->setGraphic(getGraphic(kTriangleOpen), kHeaderSlotTriangleOpen);
  header->setGraphic(getGraphic(kTriangleClosed), kHeaderSlotTriangleClosed);
  mLook.styleHeader(header);
  // Folding or unfolding the header comes back to this pane through enflateChanged, which shows or
  // hides the section's content.
  header->setEnflateListener(this);
  header->setMenuDelegate(this);
  header->setVisible(true, kAllLayers, false);
  return header;
}

AM_Layout::LineFlow* AM_View_TagFilter::makeRow(const std::string& name, bool pairs) {
  const MadeContentScope unnumbered(viewParts());
  auto* row = filterPart(
      new AM_Layout::LineFlow(mViewMan, {mContentRect.x, mContentRect.y, mContentRect.width, 0}));
  row->setNameFromString(name + "-LineFlow");
  row->setItemSpacing(mLook.itemSpacing);
  // The item spacing is part of the line height, so that buttons on wrapped lines keep the same
  // gap below as beside them.
  row->setLineHeight(mLook.itemHeight + mLook.itemSpacing);
  row->setAlignLine(mLook.separatorLineAlign);
  row->setMode(pairs ? AM_Layout::kPairs : AM_Layout::kSingle);
  row->setVisible(true, kAllLayers, false);
  return row;
}

AM_Layout::Stack* AM_View_TagFilter::makeSectionStack() {
  const MadeContentScope unnumbered(viewParts());
  auto* stack = filterPart(
      new AM_Layout::Stack(mViewMan, {mContentRect.x, mContentRect.y, mContentRect.width, 0}));
  stack->setFitToContent(true);
  stack->setVisible(true, kAllLayers, false);
  return stack;
}

// The content has to be the header's first child: applySelection and enflateChanged find a
// section's row through firstChildControl.
void AM_View_TagFilter::appendSection(AM_View_Header* header, AM_ViewControl* content) {
  header->addChild(content, kAllLayers, false);
  rootStack()->addChild(header, kAllLayers, false);
}

AM_Layout::Spacer* AM_View_TagFilter::makeSeparator() {
  const MadeContentScope unnumbered(viewParts());
  auto* spacer = filterPart(new AM_Layout::Spacer(
      mViewMan, {mContentRect.x, mContentRect.y, mContentRect.width, mLook.lineHeight}));
  // A line of the separator's thickness across the row's gap; the spacer's background stays
  // clear (its slot 0 would fill the whole gap).
  spacer->setColour(nullptr, 0);
  spacer->setColour(getColour(kSeparatorLine), 1);
  spacer->setLineSize(mLook.separatorLineSize);
  spacer->setVisible(true, kAllLayers, false);
  return spacer;
}

// Makes one button with its looks, caption and width, starting in state 0; callers set the real
// state afterwards. The "Type" value decides in mouseDown which click method runs, and the IDs
// stored beside it are what that method works on.
AM_StateButton::Control* AM_View_TagFilter::makeTagButton(std::int64_t tagID,
                                                          const std::string& label, ItemType type,
                                                          bool categoryLooks) {
  const MadeContentScope unnumbered(viewParts());
  auto* button = filterPart(new AM_StateButton::Control(mViewMan, {0, 0, 0, mLook.itemHeight}));
  button->setUserData("Type", std::int32_t(type));
  // A category button stands for a group and is given -1 as its tag, so it gets no "TagID";
  // addCategories stores a "SubGroupID" on it instead.
  if (type != CategoryItem) button->setUserData("TagID", tagID);
  auto look = [&](std::int32_t state, Colour background, Colour frame, Colour text) {
    std::vector<AM_Colour*>& colours = button->states[std::size_t(state)].colours;
    colours[AM_StateButton::kBackgroundColour] = getColour(background);
    colours[AM_StateButton::kFrameColour] = getColour(frame);
    colours[AM_StateButton::kCaptionColour] = getColour(text);
  };
  // The five looks match the numbers worked out in updateCategoryStates. Tags of the flat category
  // row get them too, but use just 0 for off and 1 for on.
  if (categoryLooks) {
    button->setStateCount(5);
    look(0, kTagBackgroundOff, kTagFrameOff, kTagTextOff);
    look(1, kTagBackgroundOn, kTagFrameOff, kTagTextOn);
    look(2, kTagBackgroundOff, kTagFrameOff, kTagTextOn);
    look(3, kTagBackgroundOn, kCategoryFrameVS, kTagTextOn);
    look(4, kCategoryBackgroundOffVS, kCategoryFrameVS, kTagTextOn);
  } else {
    button->setStateCount(2);
    look(0, kTagBackgroundOff, kTagFrameOff, kTagTextOff);
    look(1, kTagBackgroundOn, kTagFrameOn, kTagTextOn);
  }
  button->currentState = 0;
  button->caption = label;
  mLook.styleTagCaption(button);
  button->mouseDelegate = this;
  button->menuDelegate = this;
  // The width is both margins, the measured caption and, with an icon, one more item height. With
  // margins of 6, a caption of 40 and an item height of 18 that makes 12 + 40 + 18 = 70. Without a
  // draw context the caption is not measured, which is why layoutPass and receive wait for a
  // context before they rebuild.
  float width = 2.0f * mLook.textMarginH;
  if (AM_Context* context = mViewMan ? viewParts()->drawing().getDrawContext() : nullptr) {
    context->setFontSize(mLook.tagFontSize);
    width += context->measureString(label);
  }
  // Favourite marks and the junk mark carry the mark's icon in both states.
  if (type != CategoryItem && tagID >= 0 && tagID < kFirstMetaTagID && mViewMan) {
    if (AM_Graphic* icon =
            viewParts()->graphics().findGraphic(favouriteMarkIcon(int(tagID)).c_str())) {
      for (AM_StateButton::State& state : button->states) state.graphics[0] = icon;
      button->graphicMode = AM_StateButton::Control::kGraphicIcon;
      width += mLook.itemHeight;
    }
  }
  button->setBoundsDirect({0, 0, width, mLook.itemHeight});
  button->setVisible(true, kAllLayers, false);
  return button;
}

// Makes the square button that stands beside a chosen tag and removes it. It carries the same tag
// ID as its neighbour, so clickDelete needs no link between the two buttons.
AM_StateButton::Control* AM_View_TagFilter::makeDeleteButton(std::int64_t tagID) {
  const MadeContentScope unnumbered(viewParts());
  auto* button =
      filterPart(new AM_StateButton::Control(mViewMan, {0, 0, mLook.itemHeight, mLook.itemHeight}));
  button->setUserData("Type", std::int32_t(DeleteItem));
  button->setUserData("TagID", tagID);
  std::vector<AM_Colour*>& colours = button->states[0].colours;
  colours[AM_StateButton::kBackgroundColour] = getColour(kTagBackgroundDelete);
  colours[AM_StateButton::kFrameColour] = getColour(kTagFrameDelete);
  colours[AM_StateButton::kCaptionColour] = getColour(kTagTextDelete);
  // The pane's own delete graphic is used when one is set; otherwise a plain letter keeps the
  // button recognisable.
  if (AM_Graphic* graphic = getGraphic(kTagDelete))
    button->states[0].graphics[0] = graphic;
  else
    button->caption = "X";
  button->setFontSize(mLook.tagFontSize);
  button->setVOffset(mLook.tagFontVOffset);
  button->mouseDelegate = this;
  button->menuDelegate = this;
  button->setVisible(true, kAllLayers, false);
  return button;
}

// Makes a section of one header and one row, and hands the header back through remember so that
// applySelection can reach the row later. The taxonomy must be loaded, which rebuild has checked
// before it calls this.
void AM_View_TagFilter::addPlainSection(const AM_Tags::TagGroup& group, int nameStyle,
                                        AM_View_Header** remember) {
  const AM_Tags::Description* tags = taxonomy();
  AM_View_Header* header = makeHeader(group);
  AM_Layout::LineFlow* row = makeRow(group.name, group.mode == 1);
  for (const AM_Tags::Tag& tag : group.tags) {
    // A tag with ID 0 gets no button.
    if (tag.tagID == 0) continue;
    AM_StateButton::Control* button =
        makeTagButton(tag.tagID, tags->tagName(tag.tagID, nameStyle), TagItem, false);
    if (group.mode == 1) {
      // In a group of mode 1 an even ID pairs with the odd one above it: 100 with 101, and 101
      // with 100. clickTag uses this to switch the partner off, so the two are exclusive.
      button->setUserData("PairTagID", tag.tagID % 2 == 0 ? tag.tagID + 1 : tag.tagID - 1);
      // The odd half of a pair has its own background while it is off, which tells the two halves
      // apart.
      if (tag.tagID % 2 != 0)
        button->states[0].colours[AM_StateButton::kBackgroundColour] =
            getColour(kTagBackgroundOffAlt);
    }
    row->addChild(button, kAllLayers, false);
  }
  appendSection(header, row);
  *remember = header;
}

// Builds the categories in one of two forms. When the taxonomy displays groups, there is a button
// for each sub-category with two more rows below it; otherwise the tags of the sub-categories
// stand in one flat row. The row pointers of the other form stay null, and the update methods use
// that to skip their work.
void AM_View_TagFilter::addCategories(const AM_Tags::TagGroup& group) {
  const MadeContentScope unnumbered(viewParts());
  const AM_Tags::Description* tags = taxonomy();
  AM_View_Header* header = makeHeader(group);
  AM_Layout::Stack* stack = makeSectionStack();
  AM_Layout::LineFlow* categories = makeRow("Categories", group.mode == 1);
  if (tags->displaysGroups()) {
    // A button a sub-category; the rows below open with the chosen ones.
    mCategoryFlow = categories;
    for (const AM_Tags::TagGroup* sub : tags->subGroupsOf(group)) {
      AM_StateButton::Control* button = makeTagButton(-1, sub->name, CategoryItem, true);
      button->setUserData("SubGroupID", sub->groupID);
      mCategoryFlow->addChild(button, kAllLayers, false);
    }
    mSubCategorySeparator = makeSeparator();
    mSubCategoryFlow = makeRow("SubCategories", false);
    mSelectedTagsSeparator = makeSeparator();
    // This row is laid out in pairs because rebuildSelectedTagsRow adds a tag button and its
    // delete button one after the other, and the two have to stay together.
    mSelectedTagsFlow = makeRow("SelectedCategoryTags", true);
    for (AM_ViewControl* part : std::initializer_list<AM_ViewControl*>{
             mCategoryFlow, mSubCategorySeparator, mSubCategoryFlow, mSelectedTagsSeparator,
             mSelectedTagsFlow})
      stack->addChild(part, kAllLayers, false);
    // They start hidden since nothing is open or chosen in a fresh pane; for a selection that
    // outlives a rebuild, applySelection shows them again.
    for (AM_ViewControl* hidden : std::initializer_list<AM_ViewControl*>{
             mSubCategorySeparator, mSubCategoryFlow, mSelectedTagsSeparator, mSelectedTagsFlow})
      hidden->setVisible(false, kAllLayers, false);
  } else {
    // Every tag of every sub-category in one row.
    mFlatCategoryFlow = categories;
    for (const AM_Tags::TagGroup* sub : tags->subGroupsOf(group))
      for (const AM_Tags::Tag& tag : sub->tags)
        mFlatCategoryFlow->addChild(
            makeTagButton(tag.tagID, tag.alternatives.empty() ? tag.name : tag.alternatives.front(),
                          TagItem, true),
            kAllLayers, false);
    stack->addChild(mFlatCategoryFlow, kAllLayers, false);
  }
  appendSection(header, stack);
}

// Throws the whole tree of controls away and makes it again from the taxonomy. Without a taxonomy
// it returns before deleting anything, so the controls that exist stay.
void AM_View_TagFilter::rebuild() {
  const MadeContentScope unnumbered(viewParts());
  const AM_Tags::Description* tags = taxonomy();
  if (!tags) return;
  while (AM_ViewControl* child = firstChildControl()) {
    if (mViewMan)
      viewParts()->tree().deleteSubtree(child);
    else
      break;
  }
  // These pointed into the tree just deleted. They are cleared before the sections are made,
  // because a group that is absent from the taxonomy, or the other category form, leaves its
  // pointers unset.
  mCategoryFlow = mSubCategoryFlow = mSelectedTagsFlow = mFlatCategoryFlow = nullptr;
  mSubCategorySeparator = mSelectedTagsSeparator = nullptr;
  mFeaturesSection = mCharacterSection = mFavouritesSection = nullptr;
  // Must come before the root is made, since the root, headers and rows take their position and
  // width from mContentRect.
  setUpScrollGeometry();
  auto* root = filterPart(new AM_Layout::Stack(mViewMan, mContentRect));
  root->setSpacing(mLook.lineHeight);
  root->setFitToContent(true);
  root->setAlign(AM_Layout::kMin);
  root->setVisible(true, kAllLayers, false);
  addChild(root, kAllLayers, false);
  if (const AM_Tags::TagGroup* group = tags->findGroup("Categories", AM_Tags::compareExact))
    addCategories(*group);
  if (const AM_Tags::TagGroup* group = tags->findGroup("Features", AM_Tags::compareExact))
    addPlainSection(*group, 0, &mFeaturesSection);
  if (const AM_Tags::TagGroup* group = tags->findGroup("Character", AM_Tags::compareExact))
    addPlainSection(*group, 0, &mCharacterSection);
  if (const AM_Tags::TagGroup* group = tags->findGroup("Favourites", AM_Tags::compareExact))
    addPlainSection(*group, 2, &mFavouritesSection);
  layoutRoot();
  // The lists live in the pane and not in the buttons, so a choice survives the rebuild and is put
  // back on the new buttons. The flags ask for one more pass, because layoutRoot has already run
  // and the rows change height here.
  if (!selectedTags.empty() || !selectedSubGroups.empty()) {
    applySelection();
    mSubCategoriesChanged = true;
    mSelectionChanged = true;
  }
}

// Lays the tree out again and takes the content height from the root, which grows to fit its
// sections. The scroll bar gets the new height at once, so its thumb matches the content.
void AM_View_TagFilter::layoutRoot() {
  AM_Layout::Stack* root = rootStack();
  if (!root) return;
  root->markNeedsLayout();
  root->layout(mViewMan ? viewParts()->drawing().getDrawContext() : nullptr, mBounds);
  mContentHeight = root->bounds().height;
  mScrollBar.content = mContentHeight;
  mScrollBar.thumbDirty = 1;
}

void AM_View_TagFilter::deleteButtonsOf(AM_ViewControl* row) {
  if (!row || !mViewMan) return;
  // The buttons are about to go: the view manager forgets them (mouse, focus) first.
  while (AM_ViewControl* child = row->firstChildControl()) viewParts()->tree().deleteSubtree(child);
  // The row still has the positions and height of the deleted buttons until it is marked for
  // layout.
  if (auto* layout = dynamic_cast<AM_Layout::Base*>(row)) layout->markNeedsLayout();
}

std::vector<AM_StateButton::Control*> AM_View_TagFilter::buttonsOf(
    const AM_ViewControl* row) const {
  // Returns a copy of the button list, so callers can loop over it without following sibling links
  // themselves. A null row gives an empty list, which lets callers pass rows that were not made.
  std::vector<AM_StateButton::Control*> out;
  if (!row) return out;
  for (AM_ViewControl* child = row->firstChildControl(); child; child = child->nextControl())
    if (auto* button = dynamic_cast<AM_StateButton::Control*>(child)) out.push_back(button);
  return out;
}

// --- updating -------------------------------------------------------------------------------

void AM_View_TagFilter::applySelection() {
  // Covers the rows whose buttons stay in place; sections that do not exist are passed as null and
  // give no buttons. The category rows need more than a state change and are handled by the calls
  // below.
  for (AM_ViewControl* row : std::initializer_list<AM_ViewControl*>{
           mFlatCategoryFlow, mFeaturesSection ? mFeaturesSection->firstChildControl() : nullptr,
           mCharacterSection ? mCharacterSection->firstChildControl() : nullptr,
           mFavouritesSection ? mFavouritesSection->firstChildControl() : nullptr})
    for (AM_StateButton::Control* button : buttonsOf(row))
      if (const std::int64_t* tag = dataOf<std::int64_t>(*button, "TagID"))
        button->currentState = containsValue(selectedTags, *tag) ? 1 : 0;
  updateCategoryStates();
  rebuildSubCategoryRow();
  // Has to follow the rebuild of the sub-category row, whose new buttons start in state 0 and get
  // their real state here.
  updateSubCategoryTagStates();
  refreshVisibility();
}

// Adds 1 for a sub-category chosen whole, 2 for one holding chosen tags and 4 for the open one.
// Sums up to 3 are used as the state; from 4 on, 2 is taken off, so open alone is 4 and shows as
// state 2, open and chosen whole is 5 and shows as 3, and open with tags is 6 and shows as 4.
void AM_View_TagFilter::updateCategoryStates() {
  for (AM_StateButton::Control* button : buttonsOf(mCategoryFlow)) {
    const std::int64_t* group = dataOf<std::int64_t>(*button, "SubGroupID");
    if (!group) continue;
    std::int32_t i = 0;
    if (containsValue(selectedSubGroups, *group)) i += 1;
    if (hasSelectedTagIn(*group)) i += 2;
    if (openSubGroup == *group) i += 4;
    // 5 (selected whole, open and holding tags: only a selection set from outside) has no look
    // of its own; it shows as open and holding tags.
    button->currentState = i <= 3 ? i : std::min(i - 2, 4);
    button->invalidate();
  }
}

// Deletes the buttons of the row and makes them again for the open sub-category. As it deletes
// buttons, it must not run from the click of a button in this row; the click methods set flags
// instead.
void AM_View_TagFilter::rebuildSubCategoryRow() {
  if (!mSubCategoryFlow) return;
  updateCategoryStates();
  deleteButtonsOf(mSubCategoryFlow);
  const AM_Tags::Description* tags = taxonomy();
  const AM_Tags::TagGroup* open = openSubGroup && tags ? tags->findGroupID(*openSubGroup) : nullptr;
  // Visibility follows openSubGroup and not the lookup, so an ID that the taxonomy does not know
  // shows the row without buttons.
  const bool shown = openSubGroup.has_value();
  mSubCategoryFlow->setVisible(shown, kAllLayers, false);
  mSubCategorySeparator->setVisible(shown, kAllLayers, false);
  if (!open) return;
  for (const AM_Tags::Tag& tag : open->tags)
    mSubCategoryFlow->addChild(makeTagButton(tag.tagID, tag.name, SubCategoryTagItem, false),
                               kAllLayers, false);
}

void AM_View_TagFilter::updateSubCategoryTagStates() {
  // The states of a hidden row are left alone. The row of chosen tags below is rebuilt in either
  // case.
  if (mSubCategoryFlow && mSubCategoryFlow->isVisible(false))
    for (AM_StateButton::Control* button : buttonsOf(mSubCategoryFlow))
      if (const std::int64_t* tag = dataOf<std::int64_t>(*button, "TagID"))
        button->currentState = containsValue(selectedTags, *tag) ? 1 : 0;
  rebuildSelectedTagsRow();
  invalidate();
}

// Makes the row of chosen category tags again, a tag button and a delete button for each. Chosen
// tags of other sections, such as features, are left out by their ID.
void AM_View_TagFilter::rebuildSelectedTagsRow() {
  const AM_Tags::Description* tags = taxonomy();
  const AM_Tags::TagGroup* parent = categories();
  if (!mSelectedTagsFlow || !tags || !parent) return;
  const std::vector<const AM_Tags::TagGroup*> subs = tags->subGroupsOf(*parent);
  deleteButtonsOf(mSelectedTagsFlow);
  std::vector<std::int64_t> chosen;
  if (!subs.empty())
    for (std::int64_t tag : selectedTags)
      if (tag >= subs.front()->lowestTagID && tag <= subs.back()->highestTagID)
        chosen.push_back(tag);
  mSelectedTagsFlow->setVisible(!chosen.empty(), kAllLayers, false);
  mSelectedTagsSeparator->setVisible(!chosen.empty(), kAllLayers, false);
  // The outer loop puts the tags in the order of the sub-categories, so tags of one group stand
  // together.
  for (const AM_Tags::TagGroup* sub : subs)
    for (std::int64_t tag : chosen)
      if (sub->lowestTagID <= tag && tag <= sub->highestTagID) {
        AM_StateButton::Control* button =
            makeTagButton(tag, tags->tagName(tag, 1), SelectedCategoryTagItem, false);
        button->currentState = 1;
        mSelectedTagsFlow->addChild(button, kAllLayers, false);
        mSelectedTagsFlow->addChild(makeDeleteButton(tag), kAllLayers, false);
      }
}

// Sets which category rows are shown without touching their buttons. The flat form has no such
// rows, and the early return also protects the pointers used below, which addCategories sets
// together with mCategoryFlow.
void AM_View_TagFilter::refreshVisibility() {
  if (!mCategoryFlow) return;
  const bool open = openSubGroup.has_value();
  mSubCategoryFlow->setVisible(open, kAllLayers, false);
  mSubCategorySeparator->setVisible(open, kAllLayers, false);
  bool anyCategoryTag = !selectedSubGroups.empty();
  const AM_Tags::Description* tags = taxonomy();
  const AM_Tags::TagGroup* parent = categories();
  if (tags && parent && !anyCategoryTag) {
    const std::vector<const AM_Tags::TagGroup*> subs = tags->subGroupsOf(*parent);
    if (!subs.empty())
      for (std::int64_t tag : selectedTags)
        anyCategoryTag = anyCategoryTag ||
                         (tag >= subs.front()->lowestTagID && tag <= subs.back()->highestTagID);
  }
  mSelectedTagsFlow->setVisible(anyCategoryTag, kAllLayers, false);
  mSelectedTagsSeparator->setVisible(anyCategoryTag, kAllLayers, false);
}

void AM_View_TagFilter::relayoutAndRedraw() {
  layoutRoot();
  invalidate();
}

void AM_View_TagFilter::tellDelegate() {
  // Both lists go out together, because choosing a tag can also change the whole sub-categories.
  // setSelections does not come through here, so a selection set from outside is not echoed back.
  if (delegate) delegate->tagFilterChanged(selectedTags, selectedSubGroups);
}

void AM_View_TagFilter::setSelections(const std::vector<std::int64_t>& includedTags,
                                      const std::vector<std::int64_t>& allInGroup) {
  selectedTags = includedTags;
  selectedSubGroups = allInGroup;
  // The lists may arrive in any order; sorting them keeps the precondition of insertSorted for
  // later clicks.
  std::sort(selectedTags.begin(), selectedTags.end());
  std::sort(selectedSubGroups.begin(), selectedSubGroups.end());
  applySelection();
  invalidate();
}

// Does the work that clicks and messages put off, and also runs at the start of drawing. A changed
// selection goes first and a waiting rebuild is left for a later pass, so one call does one of the
// two. The flags are cleared before the work, which lets rebuild set them again for the next pass.
void AM_View_TagFilter::layoutPass() {
  if (mSelectionChanged) {
    mSelectionChanged = false;
    if (mSubCategoriesChanged) {
      mSubCategoriesChanged = false;
      // Just opening or closing a sub-category needs this; after a click on a tag the row keeps
      // its buttons and gets new states below.
      rebuildSubCategoryRow();
    }
    updateCategoryStates();
    updateSubCategoryTagStates();
    relayoutAndRedraw();
  } else if (mRebuildPending && mViewMan && viewParts()->drawing().getDrawContext() && taxonomy()) {
    // Waits for the library too: a pane made before it is ready builds once it is.
    mRebuildPending = false;
    rebuild();
    relayoutAndRedraw();
  }
}

// --- messages -------------------------------------------------------------------------------

void AM_View_TagFilter::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                void* data) {
  if (code == kRefreshCategories || code == kSetupLoaded) {
    updateCategoryStates();
    refreshVisibility();
    relayoutAndRedraw();
  }
  // A loaded setup calls for new controls. They are made at once when a draw context and the
  // taxonomy are there; otherwise the flag leaves the job to layoutPass.
  if (code == kSetupLoaded) {
    setUpScrollGeometry();
    if (mViewMan && viewParts()->drawing().getDrawContext() && taxonomy()) {
      mRebuildPending = false;
      rebuild();
    } else {
      mRebuildPending = true;
    }
  } else if (code == kOpenSubCategory) {
    // An empty openSubGroup is unequal to any ID, so the first message opens the group, while
    // repeating the ID that is already open changes nothing.
    if (openSubGroup != std::int64_t(argument)) {
      openSubGroup = argument;
      // Without category buttons there are no rows to rebuild; the ID is still kept, and
      // updateCategoryStates reads it once the buttons exist.
      if (mCategoryFlow) {
        mSelectionChanged = true;
        mSubCategoriesChanged = true;
      }
    }
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

// --- clicks ---------------------------------------------------------------------------------

bool AM_View_TagFilter::contextClick(AM_ViewControl*, const AM_Point&, std::uint32_t,
                                     bool& result) {
  result = false;
  return false;
}

// Takes the presses of the buttons the pane made and sends them on by their stored "Type". A
// control that is no state button, or has no type, is ignored. The result is false even when the
// click was handled.
bool AM_View_TagFilter::mouseDown(AM_ViewControl* control, const AM_Point& /*point*/,
                                  std::uint32_t flags) {
  auto* button = dynamic_cast<AM_StateButton::Control*>(control);
  const std::int32_t* type = button ? dataOf<std::int32_t>(*button, "Type") : nullptr;
  if (!type) return false;
  if (*type == TagItem) {
    clickTag(*button);
  } else if (*type == CategoryItem) {
    if (const std::int64_t* group = dataOf<std::int64_t>(*button, "SubGroupID"))
      clickCategory(*group, flags);
  } else if (*type == SubCategoryTagItem || *type == DeleteItem) {
    if (const std::int64_t* tag = dataOf<std::int64_t>(*button, "TagID")) {
      // The button goes with the rebuilt row; nothing of it is used after this.
      const std::int64_t tagID = *tag;
      if (*type == SubCategoryTagItem)
        clickSubCategoryTag(tagID);
      else
        clickDelete(tagID);
    }
  }
  return false;
}

// Toggles a tag of a plain or flat row. The button stays in place, so its state is set directly
// and no row is rebuilt.
void AM_View_TagFilter::clickTag(AM_StateButton::Control& button) {
  const std::int64_t* tag = dataOf<std::int64_t>(button, "TagID");
  if (!tag) return;
  if (eraseValue(selectedTags, *tag)) {
    button.currentState = 0;
  } else {
    insertSorted(selectedTags, *tag);
    button.currentState = 1;
    const std::int64_t* pair = dataOf<std::int64_t>(button, "PairTagID");
    if (pair && eraseValue(selectedTags, *pair)) {
      // The partner is the neighbour in the row, before or after this button depending on which ID
      // is lower: for tag 101 with pair 100 it is the previous control. This needs the taxonomy to
      // list the two tags of a pair next to each other.
      AM_ViewControl* other = *pair < *tag ? button.previousControl() : button.nextControl();
      if (auto* partner = dynamic_cast<AM_StateButton::Control*>(other)) {
        partner->currentState = 0;
        partner->invalidate();
      }
    }
  }
  button.invalidate();
  tellDelegate();
  invalidate();
}

// A click on the open sub-category closes it and drops the choice of the whole group. A click on
// another one opens it and chooses it whole, unless it already holds chosen tags, which then stand
// for the narrower choice.
void AM_View_TagFilter::clickCategory(std::int64_t groupID, std::uint32_t flags) {
  if (openSubGroup == groupID) {
    openSubGroup.reset();
    if (eraseValue(selectedSubGroups, groupID)) tellDelegate();
  } else {
    openSubGroup = groupID;
    // A plain click replaces the sub-categories chosen whole so far; with the modifier alone they
    // are kept and this one is added. Single tags chosen in other sub-categories stay in both
    // cases.
    if (flags != kAltOnly) selectedSubGroups.clear();
    if (!hasSelectedTagIn(groupID)) insertSorted(selectedSubGroups, groupID);
    tellDelegate();
  }
  mSelectionChanged = true;
  mSubCategoriesChanged = true;
  invalidate();
}

void AM_View_TagFilter::clickSubCategoryTag(std::int64_t tagID) {
  const AM_Tags::TagGroup* sub = subGroupOfTag(tagID);
  if (!containsValue(selectedTags, tagID)) {
    insertSorted(selectedTags, tagID);
    // A single tag narrows the choice, so the sub-category no longer counts as chosen whole.
    if (sub) eraseValue(selectedSubGroups, sub->groupID);
  } else {
    eraseValue(selectedTags, tagID);
    // When the last chosen tag of the open sub-category goes, the choice falls back to the whole
    // group. With 201 and 205 chosen, removing 205 changes nothing more, while removing 201 after
    // it puts the group in selectedSubGroups. The erase has to come first for this test to see the
    // new list.
    if (sub && openSubGroup == sub->groupID && !hasSelectedTagIn(sub->groupID))
      insertSorted(selectedSubGroups, sub->groupID);
  }
  tellDelegate();
  mSelectionChanged = true;
  relayoutAndRedraw();
}

void AM_View_TagFilter::clickDelete(std::int64_t tagID) {
  eraseValue(selectedTags, tagID);
  const AM_Tags::TagGroup* sub = subGroupOfTag(tagID);
  // The same fallback as in clickSubCategoryTag. A closed sub-category does not fall back, so
  // deleting its last tag leaves it unselected.
  if (sub && openSubGroup == sub->groupID && !hasSelectedTagIn(sub->groupID))
    insertSorted(selectedSubGroups, sub->groupID);
  tellDelegate();
  // The rows are rebuilt in the next layoutPass, since the pressed delete button is part of the
  // row to be replaced.
  mSelectionChanged = true;
  invalidate();
}

// Goes through the sections again instead of using the header that changed, so setVisible can call
// it with null. Hiding a section's content is what takes its height out of the layout that
// follows.
void AM_View_TagFilter::enflateChanged(AM_View_Header* /*changed*/) {
  if (AM_Layout::Stack* root = rootStack())
    for (AM_ViewControl* child = root->firstChildControl(); child; child = child->nextControl())
      if (auto* header = dynamic_cast<AM_View_Header*>(child))
        if (AM_ViewControl* content = header->firstChildControl())
          content->setVisible(!header->isDeflated(), kAllLayers, false);
  layoutRoot();
  invalidate();
  refreshVisibility();
}

// --- the pane's own mouse: the scroll bar ---------------------------------------------------

namespace {
// Every layout container below the top places its children again (after a scroll moved them).
void repositionBelow(AM_ViewControl* top) {
  if (!top) return;
  for (AM_ViewControl* child = top->firstChildControl(); child; child = child->nextControl()) {
    // The container places its own children before the walk goes down into them, so a nested
    // container already has its new position when its turn comes. Controls that are no layouters
    // are still searched for containers below them.
    if (auto* layouter = dynamic_cast<AM_Layout::ILayouter*>(child)) layouter->reposition();
    repositionBelow(child);
  }
}
}  // namespace

bool AM_View_TagFilter::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  bool grabbed = false;
  // The bar works on its own copies of the content height and offset, so they are refreshed before
  // a press is tested against it.
  mScrollBar.content = mContentHeight;
  mScrollBar.position = mScrollOffset;
  if (mScrollBar.mouseDown(point, grabbed)) {
    // The offset alone is stored here; the controls move when draw compares the root's position
    // with it.
    mScrollOffset = mScrollBar.position;
    invalidate();
  }
  return grabbed || mScrollBar.dragging != 0;
}

void AM_View_TagFilter::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (mScrollBar.dragTo(point)) {
    mScrollOffset = mScrollBar.position;
    invalidate();
  }
}

void AM_View_TagFilter::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  mScrollBar.dragging = 0;
}

bool AM_View_TagFilter::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  mScrollBar.content = mContentHeight;
  mScrollBar.position = mScrollOffset;
  // The wheel borrows the bar's step for its larger distance and puts it back to 1 right after,
  // before the early return, so that presses on the bar keep their own step.
  mScrollBar.step = kWheelStep;
  const bool scrolled = mScrollBar.scrollBySteps(amount);
  mScrollBar.step = 1.0f;
  if (!scrolled) return false;
  mScrollOffset = mScrollBar.position;
  if (AM_Layout::Stack* root = rootStack()) {
    // moveBy takes a distance, so the root's present position is taken from the wanted one. With
    // the pane at 10, an offset of 30 and the root now at 0, the target is -20 and the move is
    // -20.
    root->moveBy(0.0f, (mBounds.y - mScrollOffset) - root->bounds().y, false, false);
    repositionBelow(root);
  }
  invalidate();
  return true;
}

bool AM_View_TagFilter::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                               std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (!chosen || !item) return false;
  const std::int32_t kind = AM_MenuCommand::decode(item->value).kind;
  const bool designMenu = ownerTag == AM_ViewMenuItem::kDesignOwnerTag;
  // These two kinds are answered here when they come from a menu other than the design menu; the
  // rest goes to the base class.
  if (!designMenu && (kind == AM_MenuCommand::kCreateControl || kind == AM_MenuCommand::kOwn)) {
    selectedTags.clear();
    relayoutAndRedraw();
    return true;
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_View_TagFilter::setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) {
  // Read before the base class changes it, so that the work below is done just when the pane goes
  // from hidden to shown.
  const bool wasVisible = isVisible(false);
  AM_ViewControl::setVisible(visible, layerMask, withSiblings);
  if (visible && !wasVisible) {
    updateCategoryStates();
    updateSubCategoryTagStates();
    enflateChanged(nullptr);
  }
}

// --- drawing --------------------------------------------------------------------------------

void AM_View_TagFilter::drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                                      bool overlays) {
  if (!context || !isVisible(true)) return;
  // Runs before the base class draws, so changes left by a click are built and laid out within the
  // same paint.
  layoutPass();
  // Catches rows marked for layout since the last pass, for example by deleteButtonsOf.
  if (AM_Layout::Stack* root = rootStack(); root && root->needsLayout()) layoutRoot();
  AM_ClipScope clip(context, mBounds);
  AM_ViewControl::drawInRectOwn(context, dirty, content, overlays);
}

// Brings the geometry up to date and then paints the background and the scroll bar. The order
// matters: a new width changes the wrapping and with it the content height, the height limits the
// offset, and the offset gives the root's position.
void AM_View_TagFilter::draw(AM_Context* context) {
  AM_Layout::Stack* root = rootStack();
  if (!context || !root) return;
  if (mBounds.x != mLaidOutBounds.x || mBounds.y != mLaidOutBounds.y ||
      mBounds.width != mLaidOutBounds.width || mBounds.height != mLaidOutBounds.height) {
    setUpScrollGeometry();
    // Takes the new left edge and width but keeps the top and height: the layout works out the
    // height, and the scroll step further down sets the top.
    root->setBoundsDirect(
        {mContentRect.x, root->bounds().y, mContentRect.width, root->bounds().height});
    layoutRoot();
  }
  if (root->bounds().height != mContentHeight) mContentHeight = root->bounds().height;
  // A shrunk content pulls the offset back so that its end stays at the track's end.
  const float track = std::max(mBounds.height - 5.0f, 0.0f);
  // With a pane 100 high the track is 95. Content of 150 at an offset of 100 leaves 50, so the
  // offset goes back to 55; content of 80 fits whole and the offset becomes 0.
  if (mContentHeight - mScrollOffset <= track)
    mScrollOffset = std::max(0.0f, mContentHeight - track);
  const float top = mBounds.y - mScrollOffset;
  // The tree is moved and its containers placed again just when the position differs, so a repaint
  // without scrolling skips that walk.
  if (root->bounds().y != top) {
    root->moveBy(0.0f, top - root->bounds().y, false, false);
    repositionBelow(root);
  }
  {
    // The clip keeps the background out of the scroll strip, even though the graphic is laid over
    // the full bounds, and ends with this block so that the bar can be painted outside it.
    AM_ClipScope scope(context, mContentRect);
    if (AM_Graphic* graphic = getGraphic(kBackgroundGraphic))
      graphic->paint(context, mBounds, 1.0f);
    if (AM_Colour* fill = getColour(kBackground)) {
      context->setPaintColour(fill);
      context->fillRect(mContentRect);
    }
  }
  // The bar is given the limited offset and height from above, so the thumb agrees with what is
  // drawn even after the content shrank.
  mScrollBar.content = mContentHeight;
  mScrollBar.position = mScrollOffset;
  mScrollBar.thumbDirty = 1;
  mScrollBar.paint(context, getColour(kScrollBackground), getColour(kScrollFrame),
                   getColour(kScrollHandle));
}
