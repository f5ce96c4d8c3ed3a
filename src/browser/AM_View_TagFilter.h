#pragma once
// AM_View_TagFilter ("TagFilter"): the browser pane that narrows the preset list by tags. From
// the "Presets" list's tag taxonomy it builds one collapsible section per group ("Categories",
// "Features", "Character", "Favourites"): a header over a flowing row of tag buttons. Clicks
// toggle tags; in a "Categories" shown with its sub-groups a click opens a sub-category (its
// tags appear in a second row) and selects it as a whole until one of its own tags is chosen,
// and a third row lists the chosen category tags as "Group:Tag" with a delete button each.
//
//   CONTROL type='TagFilter' name='Tags' bounds='0 0 200 300' parent='Browser'
//   PROPERTY control='Tags' name='tag item height' id='0' value='14.00'
//
// The selection (sorted tag IDs, sorted sub-category IDs, one open sub-category) goes to the
// delegate, the browser frame, after every change the user makes; the frame may set it from
// outside and call applySelection. The content scrolls in a 16 px strip at the right edge.
//
// Pending work (a new selection, the sub-category row, the first build once a drawing context
// exists) is kept in flags and done in layoutPass: by the view manager's layout pass before each
// drawing (AM_LayoutClient.h), and again before the pane draws, where it finds nothing left.
//
// Thread: [editor].
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AM_ControlTraits.h"
#include "AM_Layout.h"
#include "AM_LayoutClient.h"
#include "AM_TagFilterSelection.h"
#include "AM_TagListLook.h"
#include "AM_ViewControl.h"
#include "AM_View_ControlDelegates.h"
#include "AM_View_Header.h"
#include "AM_View_ScrollBar.h"

namespace AM_Layout {
class Spacer;
}
namespace AM_StateButton {
class Control;
}
namespace AM_Tags {
class Description;
struct TagGroup;
}  // namespace AM_Tags

// What the tag filter tells its owner after the user changed the selection.

class AM_View_TagFilter : public AM_ViewControl,
                          public AM_Layout::ResizeSetable,
                          public AM_View_MouseDelegate,
                          public AM_View_MenuDelegate,
                          public AM_EnflateListener,
                          public AM_LayoutClient,
                          public AM_TagFilterSelection {
 public:
  static const AM_ControlTraits kTraits;

  // The kind of a button, kept in its user data under "Type".
  enum ItemType : std::int32_t {
    TagItem = 0,
    CategoryItem = 1,
    SubCategoryTagItem = 2,
    SelectedCategoryTagItem = 3,
    DeleteItem = 4,
  };
  // Colour slots.
  enum Colour : std::int32_t {
    kBackground = 0,
    kFrame,
    kHeaderBackground,
    kHeaderText,
    kHeaderFrame,
    kHeaderLine,
    kSeparatorLine,
    kTagBackgroundOff,
    kTagFrameOff,
    kTagTextOff,
    kTagBackgroundOn,
    kTagFrameOn,
    kTagTextOn,
    kTagBackgroundDelete,
    kTagFrameDelete,
    kTagTextDelete,
    kScrollBackground,
    kScrollFrame,
    kScrollHandle,
    kTagBackgroundOffAlt,
    kCategoryBackgroundOffVS,
    kCategoryFrameVS,
    kCategoryTextOn,
    kCategoryBackgroundOnVS,
  };
  // Graphic slots.
  enum Graphic : std::int32_t {
    kBackgroundGraphic = 0,
    kTagBackgroundOffGraphic,
    kTagBackgroundOnGraphic,
    kTagDelete,
    kTriangleOpen,
    kTriangleClosed,
  };
  static constexpr float kScrollWidth = 16.0f;
  static constexpr float kWheelStep = 16.0f;

  AM_View_TagFilter(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_TagFilter() override;

  // The selection. The frame may replace the lists (kept sorted) and then call applySelection.
  std::vector<std::int64_t> selectedTags;
  std::vector<std::int64_t> selectedSubGroups;
  std::optional<std::int64_t> openSubGroup;
  AM_TagFilterDelegate* delegate = nullptr;  // not owned

  // The selections as the browser frame reads and sets them.
  std::vector<std::int64_t> includedTags() const override { return selectedTags; }
  std::vector<std::int64_t> allInGroupGroups() const override { return selectedSubGroups; }
  void setSelections(const std::vector<std::int64_t>& includedTags,
                     const std::vector<std::int64_t>& allInGroup) override;
  void setSelectionListener(AM_TagFilterDelegate* listener) override { delegate = listener; }

  // Button states from the selection, then the sub-category states and rows.
  void applySelection();
  // Builds the sections anew (nothing without a "Presets" list with a taxonomy).
  void rebuild();
  // The pending work: a changed selection, or the first build once drawing can measure.
  void layoutPass();
  void onLayout() override { layoutPass(); }

  // The buttons of a row (in order), and the rows themselves; null before a build or without
  // the section.
  std::vector<AM_StateButton::Control*> buttonsOf(const AM_ViewControl* row) const;
  AM_Layout::Stack* rootStack() const;
  AM_Layout::LineFlow* categoryFlow() const { return mCategoryFlow; }
  AM_Layout::LineFlow* subCategoryFlow() const { return mSubCategoryFlow; }
  AM_Layout::LineFlow* selectedTagsFlow() const { return mSelectedTagsFlow; }
  AM_Layout::LineFlow* flatCategoryFlow() const { return mFlatCategoryFlow; }
  AM_View_Header* featuresSection() const { return mFeaturesSection; }
  AM_View_Header* characterSection() const { return mCharacterSection; }
  AM_View_Header* favouritesSection() const { return mFavouritesSection; }
  float scrollOffset() const { return mScrollOffset; }
  float contentHeight() const { return mContentHeight; }
  const AM_Rect& contentRect() const { return mContentRect; }

  // --- AM_ViewControl ------------------------------------------------------------------------
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  void setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) override;

  // --- delegates of the buttons and headers ---------------------------------------------------
  // The buttons' drags and releases need nothing of the pane.
  using AM_View_MouseDelegate::mouseDrag;
  using AM_View_MouseDelegate::mouseUp;
  bool mouseDown(AM_ViewControl* control, const AM_Point& point, std::uint32_t flags) override;
  bool contextClick(AM_ViewControl* control, const AM_Point& point, std::uint32_t flags,
                    bool& result) override;
  void enflateChanged(AM_View_Header* header) override;

 protected:
  void drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                     bool overlays) override;

 private:
  static constexpr std::int32_t kOwnProperties = AM_TagListLook::kPropertyCount;
  static constexpr std::int32_t kPropertyCount = kOwnProperties + ResizeSetable::kPropertyCount;

  const AM_Tags::Description* taxonomy() const;
  const AM_Tags::TagGroup* categories() const;
  // The sub-category holding the tag (a group whose parent is "Categories"); null for none.
  const AM_Tags::TagGroup* subGroupOfTag(std::int64_t tagID) const;
  bool hasSelectedTagIn(std::int64_t subGroupID, std::optional<std::int64_t> except = {}) const;

  // Parts of a build.
  void setUpScrollGeometry();
  AM_View_Header* makeHeader(const AM_Tags::TagGroup& group);
  AM_Layout::LineFlow* makeRow(const std::string& name, bool pairs);
  AM_Layout::Spacer* makeSeparator();
  // A section's stack of rows, fitted to its content.
  AM_Layout::Stack* makeSectionStack();
  // The content under the header, the header at the end of the pane's stack.
  void appendSection(AM_View_Header* header, AM_ViewControl* content);
  AM_StateButton::Control* makeTagButton(std::int64_t tagID, const std::string& label,
                                         ItemType type, bool categoryLooks);
  AM_StateButton::Control* makeDeleteButton(std::int64_t tagID);
  void addPlainSection(const AM_Tags::TagGroup& group, int nameStyle, AM_View_Header** remember);
  // The categories' section: a row of sub-categories with rows for the chosen ones where the
  // taxonomy displays groups, else one row of all their tags.
  void addCategories(const AM_Tags::TagGroup& group);
  void layoutRoot();
  void deleteButtonsOf(AM_ViewControl* row);

  // Updating.
  void updateCategoryStates();
  void rebuildSubCategoryRow();
  void updateSubCategoryTagStates();
  void rebuildSelectedTagsRow();
  void refreshVisibility();
  void tellDelegate();
  void relayoutAndRedraw();

  // Clicks by kind.
  void clickTag(AM_StateButton::Control& button);
  void clickCategory(std::int64_t groupID, std::uint32_t flags);
  void clickSubCategoryTag(std::int64_t tagID);
  void clickDelete(std::int64_t tagID);

  static void insertSorted(std::vector<std::int64_t>& list, std::int64_t value);
  static bool eraseValue(std::vector<std::int64_t>& list, std::int64_t value);
  static bool containsValue(const std::vector<std::int64_t>& list, std::int64_t value);

  bool mSelectionChanged = true;
  bool mRebuildPending = true;
  bool mSubCategoriesChanged = true;
  AM_Layout::LineFlow* mCategoryFlow = nullptr;
  AM_Layout::LineFlow* mSubCategoryFlow = nullptr;
  AM_Layout::LineFlow* mSelectedTagsFlow = nullptr;
  AM_Layout::LineFlow* mFlatCategoryFlow = nullptr;
  AM_Layout::Spacer* mSubCategorySeparator = nullptr;
  AM_Layout::Spacer* mSelectedTagsSeparator = nullptr;
  AM_View_Header* mFeaturesSection = nullptr;
  AM_View_Header* mCharacterSection = nullptr;
  AM_View_Header* mFavouritesSection = nullptr;
  AM_Rect mContentRect{0, 0, 0, 0};
  AM_Rect mLaidOutBounds{0, 0, 0, 0};
  float mScrollOffset = 0.0f;
  float mContentHeight = 0.0f;
  AM_View_ScrollBar mScrollBar;

  AM_TagListLook mLook;
  AM_View_Property mProperties[kPropertyCount];
};
