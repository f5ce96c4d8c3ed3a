/*
 * Builds and fills a scrolling pane with the current preset's name, path, author, bank, texts and
 * tags, and edits the tags through context menus. Messages and port changes mostly just raise
 * flags; onLayout does the work later, once a drawing context can measure text. A refresh takes
 * name and path from the library, but the other texts and the tags from "PCore" parameters. A tag
 * edit runs the other way: it changes the library first, then the next layout pass writes the
 * group's text to a port, and that port change asks for the next refresh.
 */
#include "AM_View_PresetDetails.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Layout.h"
#include "AM_LayoutSpacer.h"
#include "AM_LibraryPaths.h"
#include "AM_Menu.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_RootView.h"
#include "AM_SearchList.h"
#include "AM_StateButton.h"
#include "AM_Tags.h"
#include "AM_TextUtils.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "AM_View_Label.h"
#include "MadeContentScope.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kInspectorTextTypes[] = {k_chunkText};
// A value arriving on one of these ports is not shown directly: setParameterValue only requests a
// refresh, which reads the "PCore" parameters by name. The tag ports are also written, by
// writeTagGroupText.
const ParameterPortDescription kInspectorPorts[] = {
    {0, "Name", 1, kInspectorTextTypes},     {1, "Path", 1, kInspectorTextTypes},
    {2, "Author", 1, kInspectorTextTypes},   {3, "Description", 1, kInspectorTextTypes},
    {4, "Usage", 1, kInspectorTextTypes},    {5, "Category", 1, kInspectorTextTypes},
    {6, "Features", 1, kInspectorTextTypes}, {7, "Character", 1, kInspectorTextTypes},
    {8, "Bank", 1, kInspectorTextTypes}};
// newLineLabel takes a background slot and uses the slot after it for the text, so the Name, Path
// and Author pairs must stay adjacent and in this order.
const char kInspectorColourNames[18][32] = {"Background",        "Frame",
                                            "Header Background", "Header Text",
                                            "Header Frame",      "Header Line",
                                            "Tag Background",    "Tag Frame",
                                            "Tag Text",          "Name Background",
                                            "Name Text",         "Path Background",
                                            "Path Text",         "Author Background",
                                            "Author Text",       "Scrollbar Background",
                                            "Scrollbar Frame",   "Scrollbar Handle"};
const char kInspectorGraphicNames[3][32] = {"Background", "Triangle Open", "Triangle Closed"};

// These names are compared byte for byte with the top-level group names of the taxonomy; a group
// that is not found simply gets no section.
constexpr const char* kCategories = "Categories";
constexpr const char* kFeatures = "Features";
constexpr const char* kCharacter = "Character";

// The library of the list while it answers queries (status 2, 3 or 6) and has its taxonomy.
AM_Presets::Database::Impl* usableLibrary(const ModulePresetList* list) {
  if (!list || !list->library()) return nullptr;
  AM_Presets::Database::Impl& impl = list->library()->impl();
  const int status = impl.publishedStatus();
  const bool usable = status == AM_Presets::kStatusReady || status == AM_Presets::kStatusReading ||
                      status == AM_Presets::kStatusWalking;
  // The status alone is not enough: callers use taxonomy() on the result without another check.
  return usable && impl.taxonomyLoaded() ? &impl : nullptr;
}

// Stricter than usableLibrary, because only the ready status counts. It decides whether menu
// actions are enabled and whether a tag may be removed, while showing values also works during a
// scan.
bool libraryReady(const ModulePresetList* list) {
  return list && list->library() &&
         list->library()->impl().publishedStatus() == AM_Presets::kStatusReady &&
         list->library()->impl().taxonomyLoaded();
}

// A sub-group of the same name is passed over, since only groups without a parent count. The
// result points into the description and must not be kept beyond it.
const AM_Tags::TagGroup* topGroup(const AM_Tags::Description& tags, const char* name) {
  for (const AM_Tags::TagGroup& group : tags.groups())
    if (!group.parentID && group.name == name) return &group;
  return nullptr;
}

// Both ends belong to the range: with 100 to 199, the tags 100 and 199 are held and 200 is not.
// This tests numbers only, not whether the group really lists such a tag.
bool holdsTag(const AM_Tags::TagGroup& group, std::int64_t tagID) {
  return group.lowestTagID <= tagID && tagID <= group.highestTagID;
}

// Only the bytes a to z change, so multi-byte UTF-8 characters stay intact: "Bässe" becomes
// "BäSSE".
std::string upperAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// The first sub-group (of the parent) whose range holds the tag.
const AM_Tags::TagGroup* subGroupHolding(const AM_Tags::Description& tags,
                                         const AM_Tags::TagGroup& parent, std::int64_t tagID) {
  for (const AM_Tags::TagGroup* sub : tags.subGroupsOf(parent))
    if (holdsTag(*sub, tagID)) return sub;
  return nullptr;
}

// The right and bottom edges are outside, so two rectangles that touch never both claim a point: x
// 10 with width 5 takes 10 up to, but not including, 15.
bool inside(const AM_Point& p, const AM_Rect& r) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Gives -1 when the key is missing. contextClick takes a negative "TagID" as no tag, and a group
// ID of -1 goes on to a lookup that may find nothing.
std::int64_t int64Of(const AM_UserDataMixIn& holder, const char* key) {
  const std::int64_t* value = holder.userData<std::int64_t>(key);
  return value ? *value : -1;
}

}  // namespace

const AM_ControlTraits AM_View_PresetInspector::kTraits{.typeName = "PresetInspector",
                                                        .designMenuOrder = 750,
                                                        .defaultWidth = 200,
                                                        .defaultHeight = 100,
                                                        .ports = kInspectorPorts,
                                                        .colourSlots = kInspectorColourNames,
                                                        .graphicSlots = kInspectorGraphicNames};

AM_View_PresetInspector::AM_View_PresetInspector(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  setWeightH(100.0f);
  setWeightV(100.0f);
  mContentRect = {bounds.x, bounds.y, bounds.width - kScrollBarWidth, bounds.height};
  mScrollBar.step = kScrollBarWidth;
  placeScrollBar();
  using P = AM_View_Property;
  // Each fill step continues where the one before stopped. keepLookInRange checks the first
  // kOwnPropertyCount entries, so the look and the font size have to come before the resize
  // properties.
  AM_View_Property* p = mProperties;
  p = mLook.fillProperties(p);
  *p++ = P::makeFloat("content font size", &mContentFontSize, 0, 99, 10, 1);
  fillResizeProperties(p);
  AM_LayoutPass::addClient(mViewMan, this);
}

// Undoes the registration made in the constructor, so that the layout pass does not call onLayout
// on a destroyed pane.
AM_View_PresetInspector::~AM_View_PresetInspector() { AM_LayoutPass::removeClient(mViewMan, this); }

// Looked up on each call and not stored, so every caller has to expect null, even right after
// another call succeeded.
ModulePresetList* AM_View_PresetInspector::presetsList() const {
  if (!mViewMan || !viewParts()->values()) return nullptr;
  auto* list = dynamic_cast<ModulePresetList*>(viewParts()->values()->findPresetList("Presets"));
  // An editor without the browser's library has nothing to inspect.
  return list && list->library() ? list : nullptr;
}

// Can be null. Callers that build then put the work off, and those that measure text go on without
// a width or line count.
AM_Context* AM_View_PresetInspector::measuringContext() const {
  return mViewMan ? viewParts()->drawing().getDrawContext() : nullptr;
}

// ---- Messages and ports

void AM_View_PresetInspector::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                      void* data) {
  // No case returns early, so the base class receives each message as well, including the ones
  // handled here.
  switch (code) {
    case AM_ViewMessage::kLayerSelected: {
      const bool visible = isVisible(true);
      // A layer change that leaves the pane as visible as before costs nothing; a change in either
      // direction requests a rebuild.
      if (visible != mWasVisible) {
        mWasVisible = visible;
        mRebuildPending = true;
        invalidate();
      }
      break;
    }
    case AM_ViewMessage::kTextInputFinished:
      // Ours carry the field; the design rename carries none. A cancelled entry changes nothing.
      if (data && argument != 0) textEntryEnded(reinterpret_cast<std::intptr_t>(data));
      break;
    case PresetListMessage::kPresetsChanged:
      // The work waits for the layout pass of the next drawing, which the redraw asks for.
      mRebuildPending = true;
      invalidate();
      break;
    case AM_ViewMessage::kViewInitialized:
      // Takes the starting visibility into mWasVisible through the case above, so that later layer
      // messages are compared with the real state.
      receive(this, AM_ViewMessage::kLayerSelected, 0, nullptr);
      placeScrollBar();
      // Tag widths and wrapped lines need a context to measure with. Without one the build is left
      // to onLayout, which keeps the request until a context exists.
      if (measuringContext()) {
        buildLayout();
        refresh();
        relayoutAndRedraw(this);
      } else {
        mRebuildPending = true;
        invalidate();
      }
      break;
    case PresetListMessage::kTagInspector:
      updateCategoriesVisibility();
      break;
    case PresetListMessage::kSelection: {
      const ModulePresetList* list = presetsList();
      // The message carries the list it is about; selections in other lists are ignored. The
      // pointer is only compared, and the sender has to pass the ModulePresetList address itself.
      if (list && data == static_cast<const void*>(list)) {
        mRebuildPending = true;
        invalidate();
      }
      break;
    }
    default:
      break;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

// The field is the number beginNameEntry handed over in place of a pointer and is never
// dereferenced. The new text itself is in mEntryText.
void AM_View_PresetInspector::textEntryEnded(std::intptr_t field) {
  if (field != kNameEntry) {
    AM_STD::debugPrintf("unsupported meta data type for text input.");
    return;
  }
  ModulePresetList* list = presetsList();
  if (!list || !mViewMan) return;
  // The length is limited to the buffer, so a text that fills it without a terminator is not read
  // past its end.
  const std::string name(mEntryText, ::strnlen(mEntryText, sizeof mEntryText));
  if (name.empty() || name == list->currentPresetName()) {
    AM_STD::debugPrintf("no new name given - current preset rename discarded");
    return;
  }
  // The item is null when the current preset cannot be found in the list; then nothing is renamed.
  if (const PresetListItem* item = list->findCurrentPresetIndex().first)
    list->renamePreset(*item, name);
}

// Starts the rename and returns at once; the result arrives in receive as kTextInputFinished.
// False when there is no list, no name line or no current preset ID.
bool AM_View_PresetInspector::beginNameEntry() {
  ModulePresetList* list = presetsList();
  if (!list || !mViewMan || !mNameLine || !list->currentPresetId()) return false;
  // The name is limited to one byte less than the buffer, and the zero fill below supplies the
  // terminator. The buffer is a member because it is still read after this method has returned.
  const std::string name = AM_STD::truncateUtf8(list->currentPresetName(), sizeof mEntryText - 1);
  std::memset(mEntryText, 0, sizeof mEntryText);
  std::memcpy(mEntryText, name.data(), std::min(name.size(), sizeof mEntryText - 1));
  // kNameEntry travels as the user pointer and must not be 0, since receive ignores a finished
  // entry whose data is null.
  return viewParts()->textEntry().beginTextInput(this, mEntryText, std::int32_t(sizeof mEntryText),
                                                 reinterpret_cast<void*>(kNameEntry), false);
}

void AM_View_PresetInspector::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (mNameLine && mNameLine->isVisible(true) && inside(point, mNameLine->bounds()))
    beginNameEntry();
}

void AM_View_PresetInspector::setParameterValue(std::int32_t port, void* value) {
  if (port >= 0 && port < kPortCount) {
    // A new port value replaces a tag write still waiting: the next pass then refreshes from the
    // parameters instead of writing over them.
    mPendingTagWrite = -1;
    mRefreshPending = true;
  }
  AM_ViewControl::setParameterValue(port, value);
}

// Does at most one piece of work per pass, in the order rebuild, tag write, refresh. After a
// rebuild a waiting tag write or refresh stays flagged for the next pass; a rebuild that lacks a
// context stays pending and does not hold up the other two.
void AM_View_PresetInspector::onLayout() {
  if (mRebuildPending && measuringContext()) {
    mRebuildPending = false;
    buildLayout();
    refresh();
    relayoutAndRedraw(this);
    return;
  }
  if (!mRefreshPending) return;
  // Cleared before the work, not after it: the write can come back through setParameterValue,
  // which sets the flag again for the following pass, and clearing it later would lose that
  // refresh.
  mRefreshPending = false;
  // -1 stands for no waiting write. A write takes the place of the refresh in this pass, because
  // the pane shows parameter texts and the new text still has to reach the port.
  if (mPendingTagWrite != -1) {
    const std::int64_t tag = mPendingTagWrite;
    mPendingTagWrite = -1;
    writeTagGroupText(tag);
  } else {
    refresh();
  }
  relayoutAndRedraw(this);
}

void AM_View_PresetInspector::relayoutAndRedraw(AM_ViewControl* control) {
  if (!control) return;
  // Only the first child is looked at, so a control passed here needs its layout as first child to
  // be laid out again; otherwise it is just redrawn.
  if (auto* layout = dynamic_cast<AM_Layout::Base*>(control->firstChildControl()))
    layout->markNeedsLayout();
  control->invalidate();
}

// ---- Building

void AM_View_PresetInspector::placeScrollBar() {
  const AM_Rect& b = mBounds;
  mScrollBar.step = kScrollBarWidth;
  mScrollBar.area = {b.x + b.width - kScrollBarWidth, b.y, kScrollBarWidth, b.height};
  mScrollBar.track = {b.x + b.width - kScrollBarWidth + 2.5f, b.y + 2.5f, kScrollBarWidth - 5.0f,
                      b.height - 5.0f};
  // Makes updateThumb work out the thumb again at the next draw, as its old place belongs to the
  // old track.
  mScrollBar.thumbDirty = 1;
  // This also records the bounds handled last: draw compares it with the current bounds to notice
  // that the pane was moved or resized.
  mContentRect = {b.x, b.y, b.width - kScrollBarWidth, b.height};
}

// A starting rectangle only, one line high and as wide as the content; the stack gives each
// element its real place later.
AM_Rect AM_View_PresetInspector::elementBounds() const {
  return {mContentRect.x, mContentRect.y, mContentRect.width, mLook.lineHeight};
}

void AM_View_PresetInspector::deleteControls(AM_ViewControl* first) {
  if (!mViewMan) return;
  while (first) {
    // The following sibling has to be read before the deletion, as the control is gone afterwards.
    // The whole chain from the given control on is deleted, not just that one.
    AM_ViewControl* next = first->nextControl();
    viewParts()->tree().deleteSubtree(first);
    first = next;
  }
}

// Needs mStack. The methods that make lines, spacers and sections end here, so they can run only
// after buildLayout has created the stack.
void AM_View_PresetInspector::append(AM_ViewControl* element) {
  element->setFlags(element->getFlags() & ~kFlagEditable);
  // Every line and section takes the pane's width, also after the pane was resized.
  if (auto* policy = dynamic_cast<AM_Layout::ResizePolicy*>(element))
    policy->setResizeTypeH(AM_Layout::kFlexible);
  mStack->addChild(element, kAllLayers, false);
}

void AM_View_PresetInspector::keepLookInRange() {
  // Look properties are read from GUI description texts without a range check.
  for (std::int32_t i = 0; i < kOwnPropertyCount; ++i) {
    const AM_View_Property& p = mProperties[i];
    if (p.kind == AM_View_Property::kFloat) {
      float& v = *static_cast<float*>(p.value);
      // A number outside the range moves to the nearest limit, so a content font size of 150
      // becomes 99. NaN and infinity take the default; std::clamp alone would let NaN through.
      v = std::isfinite(v) ? std::clamp(v, p.minimum, p.maximum) : p.defaultValue;
    } else if (p.kind == AM_View_Property::kInt) {
      std::int32_t& v = *static_cast<std::int32_t*>(p.value);
      // Unlike a float, an integer out of range goes back to its default and not to the nearest
      // limit.
      if (v < std::int32_t(p.minimum) || v > std::int32_t(p.maximum))
        v = std::int32_t(p.defaultValue);
    }
  }
}

// Deletes the whole content and makes it again, with placeholder texts; callers follow it with
// refresh to put in the values. Control pointers taken from the pane earlier are invalid
// afterwards.
void AM_View_PresetInspector::buildLayout() {
  const MadeContentScope unnumbered(viewParts());
  ModulePresetList* list = presetsList();
  // Leaves before anything is deleted, so the content built last stays in place while the list is
  // missing.
  if (!list || !mViewMan) return;
  keepLookInRange();
  if (mStack) {
    deleteControls(mStack);
    mStack = nullptr;
  }
  // These pointed into the deleted stack. They must be null before the new build, because the tag
  // sections are made only under conditions and would otherwise keep dead pointers.
  mNameLine = mPathLine = mAuthorLine = mBankLine = nullptr;
  mDescriptionSection = mUsageSection = nullptr;
  mCategoriesSection = mFeaturesSection = mCharacterSection = nullptr;

  mStack = new AM_Layout::Stack(mViewMan, mContentRect);
  mStack->setFlags(mStack->getFlags() & ~kFlagEditable);
  // The pane's content is made, not read: a setup is written without it (immutable: the writer
  // skips the stack with everything in it; the pane makes it again when the setup loads).
  mStack->setMarks(mStack->isMarked(), true, false);
  mStack->setSpacing(0.0f);
  mStack->setColour(nullptr, 0);
  mStack->setColour(nullptr, 1);
  addChild(mStack, kAllLayers, false);
  mStack->setBoundsDirect(mContentRect);
  // The stack's height follows its content, and draw takes that height as the scroll length.
  mStack->setFitToContent(true);

  // The order of these calls is the order of the lines from top to bottom.
  mNameLine = makeLineLabel("Name", "name", kNameBackground);
  mPathLine = makeLineLabel("Path", "path", kPathBackground);
  mBankLine = makeLineLabel("Bank", "bank", kAuthorBackground);
  mAuthorLine = makeLineLabel("Author", "by", kAuthorBackground);
  addSpacer();
  mDescriptionSection = makeTextSection("Description");
  addSpacer();
  mUsageSection = makeTextSection("Usage");
  addSpacer();
  // Without a usable library the lines and text sections are still built, but the three tag
  // section pointers stay null, which the later code checks. The next rebuild tries again.
  if (AM_Presets::Database::Impl* impl = usableLibrary(list)) {
    const AM_Tags::Description& tags = impl->taxonomy();
    if (const AM_Tags::TagGroup* group = topGroup(tags, kCategories)) {
      mCategoriesSection = makeTagSection(*group);
      addSpacer();
    }
    if (const AM_Tags::TagGroup* group = topGroup(tags, kFeatures)) {
      mFeaturesSection = makeTagSection(*group);
      addSpacer();
    }
    if (const AM_Tags::TagGroup* group = topGroup(tags, kCharacter))
      mCharacterSection = makeTagSection(*group);
  }
  // Built content is the pane's, never the GUI description's.
  mStack->setMarks(false, true, false);
  // Comes last because it also lays out the finished stack, even when there is no Categories
  // section.
  updateCategoriesVisibility();
}

void AM_View_PresetInspector::layoutStack() {
  if (!mStack) return;
  mStack->markNeedsLayout();
  layoutContent(measuringContext());
}

// The caller has to make sure that mStack exists; there is no check here.
void AM_View_PresetInspector::layoutContent(AM_Context* context) {
  mStack->layout(context, mBounds);
  // The stack places the sections; their texts and tag rows follow them.
  for (AM_ViewControl* c = mStack->firstChildControl(); c; c = c->nextControl())
    if (auto* header = dynamic_cast<AM_View_Header*>(c)) header->reposition();
}

void AM_View_PresetInspector::addSpacer() {
  const MadeContentScope unnumbered(viewParts());
  auto* spacer = new AM_Layout::Spacer(mViewMan, elementBounds());
  spacer->setResizeTypeH(AM_Layout::kFlexible);
  spacer->setColour(nullptr, 1);
  append(spacer);
}

// The label has no parent yet. makeLineLabel puts it into the stack and makeTextSection into a
// header.
AM_View_Label* AM_View_PresetInspector::newLineLabel(const char* name, const char* text,
                                                     std::int32_t colour) {
  const MadeContentScope unnumbered(viewParts());
  auto* label = new AM_View_Label(mViewMan, elementBounds());
  label->setName(name);
  label->setTextFromOwner(true);
  label->setText(text);
  label->fontPart().setAlignment(0);
  label->fontPart().setVAlignment(1);
  label->fontPart().setFontSize(mContentFontSize);
  label->setColour(getColour(colour), 0);
  label->setColour(getColour(colour + 1), 1);
  return label;
}

AM_View_Label* AM_View_PresetInspector::makeLineLabel(const char* name, const char* text,
                                                      std::int32_t colour) {
  AM_View_Label* label = newLineLabel(name, text, colour);
  append(label);
  return label;
}

AM_View_Header* AM_View_PresetInspector::makeSectionHeader(const std::string& title) {
  const MadeContentScope unnumbered(viewParts());
  auto* header = new AM_View_Header(mViewMan, elementBounds());
  header->setText(upperAscii(title).c_str());
  header->setColourByName(getColour(kHeaderBackground), "Background");
  header->setColourByName(getColour(kHeaderText), "Text");
  header->setColourByName(getColour(kHeaderLine), "Line");
  header->setGraphicByName(getGraphic(kTriangleOpen), "Triangle enflated");
  header->setGraphicByName(getGraphic(kTriangleClosed), "Triangle deflated");
  mLook.styleHeader(header);
  // Folding a section calls enflateChanged on the pane, and a context click on its header goes to
  // contextClick.
  header->setEnflateListener(this);
  header->setMenuDelegate(this);
  return header;
}

AM_View_Header* AM_View_PresetInspector::makeTextSection(const char* title) {
  const MadeContentScope unnumbered(viewParts());
  AM_View_Header* header = makeSectionHeader(title);
  AM_View_Label* label = newLineLabel(title, title, kAuthorBackground);
  label->setWrapMode(true, mLook.lineHeight);
  label->setFlags(label->getFlags() & ~kFlagEditable);
  // The label has to be the header's first child, because showText and enflateChanged find it by
  // that position.
  header->addChild(label, kAllLayers, false);
  append(header);
  return header;
}

AM_View_Header* AM_View_PresetInspector::makeTagSection(const AM_Tags::TagGroup& group) {
  const MadeContentScope unnumbered(viewParts());
  AM_View_Header* header = makeSectionHeader(group.displayName);
  auto* flow = new AM_Layout::LineFlow(mViewMan, {mBounds.x, mBounds.y, mContentRect.width, 0.0f});
  flow->setName((group.name + "-LineFlow").c_str());
  flow->setItemSpacing(mLook.itemSpacing);
  flow->setAlignLine(mLook.separatorLineAlign);
  // A row includes the gap to the next one: items 14 high with a spacing of 2 give rows of 16.
  flow->setLineHeight(mLook.itemHeight + mLook.itemSpacing);
  flow->setColour(nullptr, 0);
  flow->setColour(nullptr, 1);
  flow->setFitToContent(true);
  flow->setFlags(flow->getFlags() & ~kFlagEditable);
  // The flow has to be the first child: fillTagSection and tagItems reach it that way and do
  // nothing when they find something else.
  header->addChild(flow, kAllLayers, false);
  // Stored explicitly as a 64-bit integer, because int64Of asks for exactly that type.
  // contextClick uses it to choose the tags its menu offers.
  header->setUserData("TagGroupID", std::int64_t(group.groupID));
  append(header);
  return header;
}

// The item is returned without a parent, and fillTagSection adds it to a row. The two IDs stored
// in it are what contextClick later reads to build the menu.
AM_StateButton::Control* AM_View_PresetInspector::makeTagItem(std::int64_t tagID,
                                                              std::int64_t groupID,
                                                              const std::string& text) {
  const MadeContentScope unnumbered(viewParts());
  auto* item = new AM_StateButton::Control(mViewMan, elementBounds());
  item->setFlags(item->getFlags() & ~kFlagEditable);
  item->setUserData("TagID", tagID);
  item->setUserData("TagGroupID", groupID);
  item->caption = text;
  item->setStateCount(2);
  // With two states only 0 and 1 are valid, so a higher current state falls back to the first.
  if (item->currentState > 1) item->currentState = 0;
  AM_StateButton::State& look = item->states[0];
  // mUseTagBackground is read while the item is made, so refresh has to set it before the sections
  // are filled; existing items do not follow a later change.
  look.colours[AM_StateButton::kBackgroundColour] =
      getColour(mUseTagBackground ? kTagBackground : kHeaderBackground);
  look.colours[AM_StateButton::kFrameColour] = getColour(kTagFrame);
  look.colours[AM_StateButton::kCaptionColour] = getColour(kTagText);
  item->mouseDelegate = this;
  item->menuDelegate = this;
  mLook.styleTagCaption(item);
  // Both margins, the text width in view units rounded up, and a square for an icon. With margins
  // of 4, a measured 61 at scale 2 gives 30.5, so 31, and a width of 39; an icon with item height
  // 14 makes it 53. Without a context the text adds nothing.
  float width = 2.0f * mLook.textMarginH;
  if (AM_Context* context = measuringContext()) {
    context->setFont(item->font());
    context->setFontSize(mLook.tagFontSize);
    // A scale of zero or less counts as 1, which keeps the division below valid.
    const float scale = context->getScale() > 0.0f ? context->getScale() : 1.0f;
    width += std::ceil(context->measureText(text.c_str()) / scale);
  }
  if (item->graphicMode == AM_StateButton::Control::kGraphicIcon) width += mLook.itemHeight;
  item->setBoundsDirect({mContentRect.x, mContentRect.y, width, mLook.itemHeight});
  return item;
}

// ---- Showing values

void AM_View_PresetInspector::refresh() {
  // Calls that arrive in the middle of a tag edit would show a half-finished state. Nothing is
  // lost, as tagEditEnded requests the next pass.
  if (mTagEditInProgress) return;
  ModulePresetList* list = presetsList();
  if (!list) return;
  // With two or more presets selected, only the four lines at the top change; the text and tag
  // sections are not filled again.
  if (list->selection().size() >= 2) {
    if (mNameLine) mNameLine->setText("[Multiple Selection]");
    if (mPathLine) mPathLine->setText("");
    if (mAuthorLine) mAuthorLine->setVisible(false, kAllLayers, true);
    if (mBankLine) mBankLine->setVisible(false, kAllLayers, true);
    relayoutAndRedraw(this);
    return;
  }
  AM_Presets::Database::Impl* impl = usableLibrary(list);
  const std::optional<std::int64_t> id = list->currentPresetId();
  mUseTagBackground = false;
  bool showMeta = true;
  // Only an ID of 0 or more names a library entry. Any other preset shows the list's own name and
  // "[Loaded]" in place of a path.
  if (id && *id >= 0 && impl && mNameLine) {
    const std::unique_ptr<PresetListItem::Data> entry = impl->presetEntry(*id);
    // An ID without an entry ends the refresh here and leaves the texts as they were.
    if (!entry) return;
    mNameLine->setText(entry->name.c_str());
    // Only ".qvp" entries go on to show their details. For other files the author and bank lines
    // are hidden and showMetaData is not called.
    if (entry->extension == ".qvp")
      mUseTagBackground = true;
    else
      showMeta = false;
    if (mPathLine) mPathLine->setText(AM_Presets::narrowPath(entry->sourcePath()).c_str());
  } else {
    if (mNameLine) mNameLine->setText(list->currentPresetName().c_str());
    if (mPathLine) mPathLine->setText("[Loaded]");
  }
  if (mAuthorLine && mBankLine) {
    if (!impl || !showMeta) {
      mAuthorLine->setVisible(false, kAllLayers, true);
      mBankLine->setVisible(false, kAllLayers, true);
    } else {
      // The details come from the current parameter values, not from the library entry that gave
      // the name and path.
      const PresetMetaData meta = readMetaDataFromParameters();
      // The author line has to be visible before showMetaData runs, because
      // updateCategoriesVisibility, called from there, shows the Categories section only while
      // that line is visible.
      mAuthorLine->setVisible(true, kAllLayers, true);
      mBankLine->setVisible(true, kAllLayers, true);
      showMetaData(meta);
    }
    if (mStack) mStack->markNeedsLayout();
  }
  relayoutAndRedraw(this);
}

// The parameter's maxValue serves as the size of its text: with 64, at most 64 bytes are read,
// fewer if a terminator comes first. A missing parameter, pointer or size gives an empty text.
std::string AM_View_PresetInspector::readMetaParameter(const char* name) const {
  AM_View_Interface* views = viewInterface();
  const ParameterInfo* record = views ? views->findParameter("PCore", name) : nullptr;
  if (!record) return {};
  const auto* text = static_cast<const char*>(views->getParameterValuePointer(record->ParamID));
  if (!text || record->maxValue < 1.0) return {};
  return std::string(text, ::strnlen(text, std::size_t(record->maxValue)));
}

PresetMetaData AM_View_PresetInspector::readMetaDataFromParameters() const {
  PresetMetaData meta;
  meta.author = readMetaParameter("MetaA");
  meta.bank = readMetaParameter("MetaB");
  meta.description = readMetaParameter("MetaD");
  meta.usage = readMetaParameter("MetaH");
  AM_Presets::Database::Impl* impl = usableLibrary(presetsList());
  // Without a usable library the four texts are still returned, just without tags.
  if (!impl) return meta;
  const AM_Tags::Description& tags = impl->taxonomy();
  const std::string categories = readMetaParameter("MetaCat");
  // Category tags are filed under their sub-group's ID, not under "Categories". With ranges 100 to
  // 199 and 200 to 299, the tags 105 and 210 go into two lists. showMetaData collects them again
  // by the same keys.
  if (const AM_Tags::TagGroup* group = topGroup(tags, kCategories); group && !categories.empty()) {
    // A tag outside every sub-group's range has no section to go to and is left out.
    for (std::int64_t tag : tags.parseTagList(categories, *group))
      if (const AM_Tags::TagGroup* sub = subGroupHolding(tags, *group, tag))
        meta.tags[sub->groupID].push_back(tag);
  }
  using Texts = std::pair<const char*, const char*>;
  // Features and Character file their tags under their own group ID, as no sub-groups are looked
  // at here.
  for (const auto& [name, parameter] : {Texts{kFeatures, "MetaF"}, Texts{kCharacter, "MetaCha"}}) {
    const std::string text = readMetaParameter(parameter);
    const AM_Tags::TagGroup* group = topGroup(tags, name);
    if (!group || text.empty()) continue;
    std::vector<std::int64_t> ids = tags.parseTagList(text, *group);
    if (!ids.empty()) meta.tags[group->groupID] = std::move(ids);
  }
  return meta;
}

void AM_View_PresetInspector::showText(AM_View_Header* section, const std::string& text) {
  auto* label = section ? dynamic_cast<AM_View_Label*>(section->firstChildControl()) : nullptr;
  if (!label) return;
  label->setLongText(text);
  std::size_t lines = 0;
  if (AM_Context* context = measuringContext()) {
    label->wrapTextLines(context);
    lines = label->wrappedLines().size();
  }
  AM_Rect bounds = label->bounds();
  // The label is made as high as its text: 3 wrapped lines of 16 give 48. Without a context the
  // line count stays 0, and so does the height.
  bounds.height = float(lines) * mLook.lineHeight;
  label->setBoundsDirect(bounds);
}

void AM_View_PresetInspector::showMetaData(const PresetMetaData& meta) {
  if (mAuthorLine)
    mAuthorLine->setText(("by " + (meta.author.empty() ? "[no Author]" : meta.author)).c_str());
  if (mBankLine)
    mBankLine->setText(("in " + (meta.bank.empty() ? "[no Bank]" : meta.bank)).c_str());
  showText(mDescriptionSection, meta.description);
  showText(mUsageSection, meta.usage);
  if (!mCategoriesSection) return;
  AM_Presets::Database::Impl* impl = usableLibrary(presetsList());
  if (!impl) return;
  const AM_Tags::Description& tags = impl->taxonomy();
  updateCategoriesVisibility();
  if (const AM_Tags::TagGroup* group = topGroup(tags, kCategories)) {
    std::vector<std::int64_t> ids;
    // Joins the lists of the sub-groups in the order the taxonomy gives, so the shown order does
    // not depend on how the map sorts its keys.
    for (const AM_Tags::TagGroup* sub : tags.subGroupsOf(*group))
      if (auto it = meta.tags.find(sub->groupID); it != meta.tags.end())
        ids.insert(ids.end(), it->second.begin(), it->second.end());
    // The items carry the ID of "Categories" itself, so the menu of any one item offers the tags
    // of all its sub-groups.
    fillTagSection(mCategoriesSection, ids, tags.displaysGroups() ? 1 : 2, group->groupID);
  }
  using Section = std::pair<AM_View_Header*, const char*>;
  for (auto [section, name] :
       {Section{mFeaturesSection, kFeatures}, Section{mCharacterSection, kCharacter}}) {
    const AM_Tags::TagGroup* group = topGroup(tags, name);
    if (!section || !group) continue;
    const auto it = meta.tags.find(group->groupID);
    // A group without tags is still filled, with an empty list; that removes the items of the
    // preset shown before.
    fillTagSection(section, it == meta.tags.end() ? std::vector<std::int64_t>{} : it->second, 0,
                   group->groupID);
  }
}

void AM_View_PresetInspector::fillTagSection(AM_View_Header* section,
                                             const std::vector<std::int64_t>& tags, int style,
                                             std::int64_t groupID) {
  auto* flow = section ? dynamic_cast<AM_Layout::LineFlow*>(section->firstChildControl()) : nullptr;
  AM_Presets::Database::Impl* impl = usableLibrary(presetsList());
  if (!flow || !impl) return;
  // The old items are deleted, not reused, so a pointer to a tag item is good only until its
  // section is filled again.
  deleteControls(flow->firstChildControl());
  for (std::int64_t tag : tags) {
    AM_StateButton::Control* item = makeTagItem(tag, groupID, impl->taxonomy().tagName(tag, style));
    flow->addChild(item, kAllLayers, false);
    item->setMarks(false, true, false);
  }
  flow->markNeedsLayout();
}

void AM_View_PresetInspector::updateCategoriesVisibility() {
  ModulePresetList* list = presetsList();
  if (!list) return;
  if (mCategoriesSection) {
    // Three cases: inspector off hides the section; on with a visible author line shows it; on
    // with a hidden author line leaves it as it is, so switching the inspector on does not bring
    // up tags for a preset without details.
    const bool shown = list->isTagInspectorShown();
    if (shown && mAuthorLine && mAuthorLine->isVisible(true))
      mCategoriesSection->setVisible(true, kAllLayers, true);
    else if (!shown)
      mCategoriesSection->setVisible(false, kAllLayers, true);
  }
  // Runs in each case where a list exists, as hiding or showing the section moves what lies below
  // it.
  layoutStack();
}

// Gives an empty list for a null section. The pointers stay valid only until the section is filled
// or the pane is built again.
std::vector<AM_StateButton::Control*> AM_View_PresetInspector::tagItems(
    AM_View_Header* section) const {
  std::vector<AM_StateButton::Control*> items;
  AM_ViewControl* flow = section ? section->firstChildControl() : nullptr;
  for (AM_ViewControl* c = flow ? flow->firstChildControl() : nullptr; c; c = c->nextControl())
    if (auto* item = dynamic_cast<AM_StateButton::Control*>(c)) items.push_back(item);
  return items;
}

// Does not look at which header changed but brings each section in line with its own folded state,
// so an extra call does no harm.
void AM_View_PresetInspector::enflateChanged(AM_View_Header* /*header*/) {
  if (!mStack) return;
  for (AM_ViewControl* c = mStack->firstChildControl(); c; c = c->nextControl()) {
    auto* header = dynamic_cast<AM_View_Header*>(c);
    AM_ViewControl* content = header ? header->firstChildControl() : nullptr;
    if (!content) continue;
    // Only the content changes here, not the sections after it.
    if (header->isDeflated() && content->isVisible(false))
      content->setVisible(false, kAllLayers, false);
    else if (!header->isDeflated() && !content->isVisible(false))
      content->setVisible(true, kAllLayers, false);
    // Comes after the visibility change, since the header's height depends on whether its content
    // shows. The layout after the loop then moves the sections below.
    header->updateHeight();
  }
  layoutStack();
  invalidate();
}

// ---- Scrolling and painting

bool AM_View_PresetInspector::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  bool grabbed = false;
  const float before = mScrollBar.position;
  const bool jumped = mScrollBar.mouseDown(point, grabbed);
  mScrollGrabbed = grabbed;
  // A click on the track can move the position at once, without a drag, so the redraw depends on
  // the position and not on the return value.
  if (mScrollBar.position != before) invalidate();
  return jumped || grabbed;
}

void AM_View_PresetInspector::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (mScrollGrabbed && mScrollBar.dragTo(point)) invalidate();
}

void AM_View_PresetInspector::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  mScrollGrabbed = false;
  mScrollBar.dragging = 0;
}

bool AM_View_PresetInspector::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  // The wheel counts as handled even at the end of the range; only the redraw is saved.
  if (!mScrollBar.scrollBySteps(amount)) return true;
  invalidate();
  return true;
}

void AM_View_PresetInspector::drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                                            bool overlays) {
  if (!context || !isVisible(true)) return;
  // The layout has to be finished before anything is painted, and here a real context is at hand.
  // While any flag is set on the pane, it runs at each drawing.
  if (mStack && (mStack->needsLayout() || getFlags() != 0)) layoutContent(context);
  // A scrolled stack reaches beyond the pane at the top or bottom; the clip keeps its sections
  // from painting over the neighbours.
  AM_ClipScope clip(context, mBounds);
  AM_ViewControl::drawInRectOwn(context, dirty, content, overlays);
}

// Settles the geometry before painting, in a fixed order: first the width after a resize, which
// can change the content height, then the scroll position for that height, then the stack's top
// for that position.
void AM_View_PresetInspector::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect expected{mBounds.x, mBounds.y, mBounds.width - kScrollBarWidth, mBounds.height};
  if (mStack && (expected.x != mContentRect.x || expected.y != mContentRect.y ||
                 expected.width != mContentRect.width || expected.height != mContentRect.height)) {
    placeScrollBar();
    AM_Rect stackBounds = mStack->bounds();
    // Only the left edge and width are taken over. The height follows from the layout, and the top
    // is set further down from the scroll position.
    stackBounds.x = mContentRect.x;
    stackBounds.width = mContentRect.width;
    mStack->setBoundsDirect(stackBounds);
    mStack->markNeedsLayout();
    layoutContent(context);
  }
  const float content = mStack ? mStack->bounds().height : 0.0f;
  if (content != mScrollBar.content) {
    mScrollBar.content = content;
    mScrollBar.thumbDirty = 1;
    // Pulls the position back when the content got too short for it. With a track of 300 at
    // position 700, a content of 950 gives 650 and a content of 200 gives 0; with 1200 the test
    // fails and 700 stays.
    if (mScrollBar.track.height >= content - mScrollBar.position)
      mScrollBar.position = std::max(0.0f, content - mScrollBar.track.height);
  }
  if (mStack) {
    // Scrolling moves the stack itself: a content top of 50 at position 200 puts it at -150. The
    // layout that follows takes the sections along.
    const float top = mContentRect.y - mScrollBar.position;
    if (mStack->bounds().y != top) {
      AM_Rect moved = mStack->bounds();
      moved.y = top;
      mStack->setBoundsDirect(moved);
      mStack->markNeedsLayout();
      layoutContent(context);
    }
  }
  {
    AM_ClipScope scope(context, mContentRect);
    if (AM_Graphic* background = getGraphic(kBackgroundGraphic))
      background->paint(context, mBounds, 1.0f);
    if (AM_Colour* fill = getColour(kBackground)) {
      context->setPaintColour(fill);
      context->fillRect(mContentRect);
    }
  }
  // Has to come after the steps above, as the thumb depends on the final content height and
  // position.
  mScrollBar.updateThumb();
  mScrollBar.paint(context, getColour(kScrollbarBackground), getColour(kScrollbarFrame),
                   getColour(kScrollbarHandle));
}

// ---- The tag menu

bool AM_View_PresetInspector::contextClick(AM_ViewControl* control, const AM_Point& point,
                                           std::uint32_t /*flags*/, bool& result) {
  // Returns whether the click was meant for a tag or a tag section, not whether a menu appeared;
  // result stays false either way.
  result = false;
  if (auto* item = dynamic_cast<AM_StateButton::Control*>(control)) {
    const std::int64_t tag = int64Of(*item, "TagID");
    showTagMenu(point, item->caption, tag >= 0 ? std::optional(tag) : std::nullopt,
                int64Of(*item, "TagGroupID"));
    return true;
  }
  // The null test matters, because a section that was not built is null as well and would match a
  // null control. A match also proves that the control is a header, which the cast below relies
  // on.
  if (control && (control == mCategoriesSection || control == mFeaturesSection ||
                  control == mCharacterSection)) {
    showTagMenu(point, {}, std::nullopt,
                int64Of(*static_cast<AM_View_Header*>(control), "TagGroupID"));
    return true;
  }
  return false;
}

// False means no menu at all, when no library preset is current. With true the menu may still lack
// the tag list or have its actions disabled.
bool AM_View_PresetInspector::buildTagMenu(AM_Menu::Menu& menu, const std::string& tagText,
                                           std::optional<std::int64_t> tag, std::int64_t groupID) {
  ModulePresetList* list = presetsList();
  if (!list || !list->currentPresetId() || *list->currentPresetId() < 0) return false;
  const bool ready = libraryReady(list);
  if (tag) {
    std::string text = "Remove Tag '{tagName}'";
    // The 9 is the length of "{tagName}"; for the tag Bass the entry reads "Remove Tag 'Bass'".
    text.replace(text.find("{tagName}"), 9, tagText);
    // The action keeps the ID and not the item, since the clicked item is deleted when its section
    // is filled again.
    const std::int64_t id = *tag;
    menu.addAction(text, [this, id] { removeTagFromPreset(id); })->setEnabled(ready);
    menu.addSeparator();
  }
  menu.addAction("Create Search from Tags",
                 [this] {
                   createSearchFromTags();
                   if (mViewMan) viewParts()->input().setFocusControl(nullptr);
                 })
      ->setEnabled(ready);
  menu.addSeparator();
  AM_Presets::Database::Impl* impl = usableLibrary(list);
  std::unique_ptr<PresetMetaData> meta;
  // The ticks and counts come from the library, not from the parameters that the pane itself
  // shows.
  if (impl) meta = impl->presetMetaData(*list->currentPresetId());
  // A group the taxonomy does not hold (a pane built over another library) offers no tags.
  const AM_Tags::TagGroup* group = impl ? impl->taxonomy().findGroupID(groupID) : nullptr;
  if (!group) return true;
  const AM_Tags::Description& tags = impl->taxonomy();
  const std::vector<const AM_Tags::TagGroup*> subs = tags.subGroupsOf(*group);
  // Three shapes: a group without sub-groups lists its own tags; with displaysGroups each
  // sub-group gets a submenu titled with the preset's tag count, such as "Bass (2)"; otherwise the
  // tags of all sub-groups follow each other in one flat list.
  if (subs.empty()) {
    addTagMenuItems(menu, *group, false, meta.get(), ready);
  } else if (tags.displaysGroups()) {
    for (const AM_Tags::TagGroup* sub : subs) {
      std::size_t count = 0;
      if (meta)
        if (auto it = meta->tags.find(sub->groupID); it != meta->tags.end())
          count = it->second.size();
      addTagMenuItems(*menu.addSubMenu(sub->name + " (" + std::to_string(count) + ")"), *sub, false,
                      meta.get(), ready);
    }
  } else {
    for (const AM_Tags::TagGroup* sub : subs) addTagMenuItems(menu, *sub, true, meta.get(), ready);
  }
  return true;
}

void AM_View_PresetInspector::addTagMenuItems(AM_Menu::Menu& menu, const AM_Tags::TagGroup& group,
                                              bool alternativeNames, const PresetMetaData* meta,
                                              bool ready) {
  // Stays null when the preset has no tags in this group, and then nothing is ticked.
  const std::vector<std::int64_t>* held = nullptr;
  if (meta)
    if (auto it = meta->tags.find(group.groupID); it != meta->tags.end()) held = &it->second;
  for (const AM_Tags::Tag& tag : group.tags) {
    // Falls back to the plain name for a tag that has no alternative.
    const std::string label =
        alternativeNames && !tag.alternatives.empty() ? tag.alternatives.front() : tag.name;
    const bool checked = held && std::find(held->begin(), held->end(), tag.tagID) != held->end();
    const std::int64_t id = tag.tagID;
    // The tick is captured as it was when the menu was built, and the action does the opposite: a
    // ticked tag is removed, an unticked one added.
    AM_Menu::Action* action = menu.addAction(label, [this, id, checked] {
      if (checked)
        removeTagFromPreset(id);
      else
        addTagToPreset(id);
    });
    action->setCheckable(true, checked);
    // Without the preset's data the ticks are unknown, and a click could go the wrong way, so the
    // entries are disabled then.
    action->setEnabled(ready && meta);
  }
}

bool AM_View_PresetInspector::showTagMenu(const AM_Point& position, const std::string& tagText,
                                          std::optional<std::int64_t> tag, std::int64_t groupID) {
  AM_Menu::Menu menu;
  if (!mViewMan || !buildTagMenu(menu, tagText, tag, groupID)) return false;
  return viewParts()->menus().showMenuModel(menu, position);
}

void AM_View_PresetInspector::addTagToPreset(std::int64_t tagID) {
  ModulePresetList* list = presetsList();
  if (!list || !list->currentPresetId()) return;
  // Holds off refresh while the list makes the change; tagEditEnded has to follow on each path
  // from here, or the pane would never refresh again.
  mTagEditInProgress = true;
  list->setCategoryTags(*list->currentPresetId(), tagID, 2);
  tagEditEnded(tagID);
}

void AM_View_PresetInspector::tagEditEnded(std::int64_t tagID) {
  // The next layout pass writes the tag's group text to its port; the echo refreshes the pane.
  mTagEditInProgress = false;
  mRefreshPending = true;
  // The tag only tells which group to write. The text is gathered from the library when the write
  // runs, so it covers any change made up to then.
  mPendingTagWrite = tagID;
  invalidate();
}

void AM_View_PresetInspector::removeTagFromPreset(std::int64_t tagID) {
  ModulePresetList* list = presetsList();
  if (!list || !list->currentPresetId() || !libraryReady(list)) return;
  const std::int64_t preset = *list->currentPresetId();
  AM_Presets::Database::Impl& impl = list->library()->impl();
  mTagEditInProgress = true;
  impl.removeTag(preset, tagID);
  list->rewriteMetaCommentOfPreset(preset);
  list->writeMetaParamForTag(tagID);
  // The listeners are told last, after the library, the preset's comment and the parameter have
  // been dealt with, so they do not find the tag half removed.
  for (AM_Presets::DatabaseUpdatesDelegate* listener : impl.listeners())
    listener->databaseTagsChanged(list->library().get());
  tagEditEnded(tagID);
}

void AM_View_PresetInspector::writeTagGroupText(std::int64_t tagID) {
  ModulePresetList* list = presetsList();
  AM_Presets::Database::Impl* impl = usableLibrary(list);
  if (!impl || !list->currentPresetId()) return;
  const AM_Tags::Description& tags = impl->taxonomy();
  const AM_Tags::TagGroup* group = tags.groupHoldingTag(tagID);
  if (!group) return;
  const std::unique_ptr<PresetMetaData> meta = impl->presetMetaData(*list->currentPresetId());
  // May stay empty, for instance after the group's last tag was removed. The write below still
  // goes out, as the port would otherwise keep the old tag.
  std::vector<std::int64_t> ids;
  if (meta) {
    // One port holds the tags of all sub-groups together, so those of the sibling groups are
    // gathered too; writing only the tag's own sub-group would drop the rest.
    if (group->parentID) {
      if (const AM_Tags::TagGroup* parent = tags.findGroupID(*group->parentID))
        for (const AM_Tags::TagGroup* sub : tags.subGroupsOf(*parent))
          if (auto it = meta->tags.find(sub->groupID); it != meta->tags.end())
            ids.insert(ids.end(), it->second.begin(), it->second.end());
    } else if (auto it = meta->tags.find(group->groupID); it != meta->tags.end()) {
      ids = it->second;
    }
  }
  // Any tag in a sub-group goes to the category port. Of the top-level groups, "Features" has its
  // own port and every other one goes to the character port.
  const std::int32_t port = group->parentID            ? kPortCategory
                            : group->name == kFeatures ? kPortFeatures
                                                       : kPortCharacter;
  const ParameterInfo* parameter = getParamInfo(port);
  // The parameter's maxValue is the size of its text with the terminator; a missing parameter or a
  // size below 1 gives 0, and nothing is written.
  const std::size_t capacity =
      parameter && parameter->maxValue >= 1.0 ? std::size_t(parameter->maxValue) : 0;
  if (capacity == 0) return;
  const std::string text = tags.tagListText(ids);
  // One byte is kept for the terminator: with a capacity of 64, a text of 63 bytes stays whole and
  // one of 64 is cut. The zeroed buffer has the full capacity, so the unused end is defined too.
  const std::string cut = text.size() >= capacity ? AM_STD::truncateUtf8(text, capacity - 1) : text;
  std::vector<char> buffer(capacity, 0);
  std::memcpy(buffer.data(), cut.data(), std::min(cut.size(), capacity - 1));
  setValue(port, buffer.data());
}

// Searches for the tags the library holds for the current preset, within the selected folder, and
// then opens the folder that stands for the new search.
void AM_View_PresetInspector::createSearchFromTags() {
  ModulePresetList* list = presetsList();
  AM_Presets::Database::Impl* impl = usableLibrary(list);
  if (!impl || !list->currentPresetId()) return;
  const std::unique_ptr<PresetMetaData> meta = impl->presetMetaData(*list->currentPresetId());
  std::vector<std::int64_t> included;
  if (meta)
    for (const auto& [group, ids] : meta->tags)
      included.insert(included.end(), ids.begin(), ids.end());
  if (meta && !meta->tags.empty()) {
    const std::int64_t lowest = meta->tags.begin()->first;
    const AM_Tags::TagGroup* group = impl->taxonomy().findGroupID(lowest);
    // Sent only when the first group in the map is a sub-group. The name is passed without a copy
    // and its const is cast away, so a receiver must not write to it.
    if (group && group->parentID)
      send(0, kOpenSubCategory, std::int32_t(lowest), const_cast<char*>(list->shortName().c_str()));
  }
  std::optional<std::string> path;
  const std::filesystem::path& tree = list->currentFolderTreePath();
  PresetFolder* root = list->rootFolder();
  // A folder with the tree path "Bass" gives the pattern "Bass*". The root and an empty path give
  // an empty text, so the search always gets a path value and never a missing one.
  if (!tree.empty() && !(root && root->findFolderByTreePath(tree, false) == root))
    path = AM_Presets::narrowPath(tree) + "*";
  else
    path = std::string();
  AM_Presets::SearchLists* lists = impl->searchLists();
  std::shared_ptr<AM_Presets::SearchList> history = lists ? lists->history() : nullptr;
  if (!history) return;
  const std::shared_ptr<AM_Presets::SearchItem> search =
      history->add("", included, {}, path, std::nullopt);
  // Without a search item there is nothing to look for. The root is fetched again and checked, as
  // the earlier pointer was allowed to be null.
  if (!search || !list->rootFolder()) return;
  PresetFolder* folder = findFolderIf(*list->rootFolder(), [&search](const PresetFolder& each) {
    const auto* found = dynamic_cast<const PresetSearchItemFolder*>(&each);
    // Compares the search object itself and not a name, so another search that reads the same is
    // not opened by mistake. Plain folders fail the cast and are passed over.
    return found && found->searchHandle() == search;
  });
  // If no folder stands for the search, the view stays where it is, while the search remains in
  // the history.
  if (folder) list->showFolder(folder, 1);
}
