#pragma once
// AM_View_PresetInspector ("PresetInspector"): the browser's meta-data pane for the current
// preset of the main list "Presets": name, library path, bank and author lines, the Description
// and Usage texts and the tags of the groups "Categories", "Features" and "Character", each in a
// collapsible section. With several presets selected it shows "[Multiple Selection]" and nothing
// below the path. The pane builds its content from framework controls (a fitted vertical stack of
// labels, headers, line flows of state buttons and spacers) and scrolls it with its own bar.
//
//   CONTROL type='PresetInspector' name='Inspector' bounds='0 0 200 300' parent='Browser'
//   PARAMETER control='Inspector' port='Character' module='PCore' parameter='MetaCha'
//
// The values shown are read from the core module's meta text parameters ("MetaA", "MetaB",
// "MetaD", "MetaH", "MetaCat", "MetaF", "MetaCha"); the ports only tell the pane that one of them
// changed, and the three tag ports carry a tag group's text back after a tag edit. Messages and
// port values only raise flags (rebuild, refresh, a pending tag-group write); the view manager's
// layout pass works them off before the next drawing (AM_LayoutClient.h).
//
// A right click on a tag or a tag section opens the tag menu: remove the tag, "Create Search from
// Tags", and one checkable item per tag of the group (sub-groups as submenus "Name (n)" when the
// taxonomy displays groups). Edits go to the library and the list, which rewrite the ".qvp"
// meta comment and the core's meta texts; the pane never writes a preset file itself.
//
// Without a list "Presets", or a list without a library, the pane shows nothing and every
// operation does nothing.
//
// Thread: [editor]. The list and its library belong to the view interface and outlive the pane;
// the labels, sections and tag buttons belong to the pane's stack and are looked up again after
// every rebuild.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AM_ControlTraits.h"
#include "AM_LayoutClient.h"
#include "AM_TagListLook.h"
#include "AM_ViewControl.h"
#include "AM_View_ControlDelegates.h"
#include "AM_View_Header.h"
#include "AM_View_ScrollBar.h"
#include "PresetMetaData.h"

class AM_View_Label;
class ModulePresetList;
namespace AM_Layout {
class Stack;
}
namespace AM_Menu {
class Menu;
}
namespace AM_StateButton {
class Control;
}
namespace AM_Tags {
class Description;
struct TagGroup;
}  // namespace AM_Tags

class AM_View_PresetInspector : public AM_ViewControl,
                                public AM_Layout::ResizeSetable,
                                public AM_View_MouseDelegate,
                                public AM_View_MenuDelegate,
                                public AM_EnflateListener,
                                public AM_LayoutClient {
 public:
  static const AM_ControlTraits kTraits;
  static constexpr float kScrollBarWidth = 16.0f;
  // The message that opens a tag group's sub-category in the tag filter: argument the
  // sub-group's ID (cut to 32 bits), data the list's short name.
  static constexpr std::int32_t kOpenSubCategory = 196;
  // The user value of a name entry (the preset's name field).
  static constexpr std::intptr_t kNameEntry = 4;

  enum Port : std::int32_t {
    kPortName = 0,
    kPortPath,
    kPortAuthor,
    kPortDescription,
    kPortUsage,
    kPortCategory,
    kPortFeatures,
    kPortCharacter,
    kPortBank,
    kPortCount
  };
  enum ColourSlot : std::int32_t {
    kBackground = 0,
    kFrame,
    kHeaderBackground,
    kHeaderText,
    kHeaderFrame,
    kHeaderLine,
    kTagBackground,
    kTagFrame,
    kTagText,
    kNameBackground,
    kNameText,
    kPathBackground,
    kPathText,
    kAuthorBackground,
    kAuthorText,
    kScrollbarBackground,
    kScrollbarFrame,
    kScrollbarHandle,
    kColourSlotCount
  };
  enum GraphicSlot : std::int32_t { kBackgroundGraphic = 0, kTriangleOpen, kTriangleClosed };

  AM_View_PresetInspector(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_PresetInspector() override;

  // ---- Content
  // Deletes and makes again the stack with every line, section and tag item (nothing without a
  // list "Presets" with a library).
  void buildLayout();
  // Shows the current preset's values (nothing while a tag edit of this pane runs).
  void refresh();
  // The meta values of the core's parameters as a record (tags resolved in the taxonomy).
  PresetMetaData readMetaDataFromParameters() const;
  void showMetaData(const PresetMetaData& meta);
  // Shows or hides the three tag sections by the list's tag-inspector preference.
  void updateCategoriesVisibility();
  // Marks the control's layout child and the layouts below it, and repaints the control.
  static void relayoutAndRedraw(AM_ViewControl* control);

  // ---- The tag menu
  // Fills the menu for a tag (tag set) or a tag section of the group; false when there is no
  // current preset (no menu then).
  bool buildTagMenu(AM_Menu::Menu& menu, const std::string& tagText,
                    std::optional<std::int64_t> tag, std::int64_t groupID);
  bool showTagMenu(const AM_Point& position, const std::string& tagText,
                   std::optional<std::int64_t> tag, std::int64_t groupID);
  void removeTagFromPreset(std::int64_t tagID);
  void addTagToPreset(std::int64_t tagID);
  // Sets the tag's group text (as the library holds it) on the group's port.
  void writeTagGroupText(std::int64_t tagID);
  // A history search for every tag of the current preset, shown in the list.
  void createSearchFromTags();
  // The in-place entry over the name line that renames the current preset (a double click on
  // the line opens it); false when none opens.
  bool beginNameEntry();
  const char* entryText() const { return mEntryText; }

  // ---- What tests and the driver read
  const AM_Rect& contentRect() const { return mContentRect; }
  const AM_View_ScrollBar& scrollBar() const { return mScrollBar; }
  AM_Layout::Stack* stack() const { return mStack; }
  AM_View_Label* nameLine() const { return mNameLine; }
  AM_View_Label* pathLine() const { return mPathLine; }
  AM_View_Label* authorLine() const { return mAuthorLine; }
  AM_View_Label* bankLine() const { return mBankLine; }
  AM_View_Header* descriptionSection() const { return mDescriptionSection; }
  AM_View_Header* usageSection() const { return mUsageSection; }
  AM_View_Header* categoriesSection() const { return mCategoriesSection; }
  AM_View_Header* featuresSection() const { return mFeaturesSection; }
  AM_View_Header* characterSection() const { return mCharacterSection; }
  // The tag buttons of a section in order (none for a missing section).
  std::vector<AM_StateButton::Control*> tagItems(AM_View_Header* section) const;
  bool rebuildPending() const { return mRebuildPending; }
  bool refreshPending() const { return mRefreshPending; }
  std::int64_t pendingTagWrite() const { return mPendingTagWrite; }
  bool useTagBackground() const { return mUseTagBackground; }
  ModulePresetList* presetsList() const;

  // ---- AM_ViewControl
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void setParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;

  // ---- Delegates (a left click on a tag item does nothing: the delegate's defaults)
  using AM_View_MouseDelegate::mouseDown;
  using AM_View_MouseDelegate::mouseDrag;
  using AM_View_MouseDelegate::mouseUp;
  bool contextClick(AM_ViewControl* control, const AM_Point& point, std::uint32_t flags,
                    bool& result) override;
  void enflateChanged(AM_View_Header* header) override;
  void onLayout() override;

 protected:
  // The stack is laid out before anything is painted; children are clipped to the bounds.
  void drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                     bool overlays) override;

 private:
  // The shared look, then the content font size.
  static constexpr std::int32_t kOwnPropertyCount = AM_TagListLook::kPropertyCount + 1;
  static constexpr std::int32_t kPropertyCount =
      kOwnPropertyCount + AM_Layout::ResizeSetable::kPropertyCount;

  AM_Context* measuringContext() const;
  void keepLookInRange();
  void placeScrollBar();
  void layoutStack();
  // The stack laid out, then the sections' contents moved to their rows.
  void layoutContent(AM_Context* context);
  void deleteControls(AM_ViewControl* first);
  void append(AM_ViewControl* element);
  AM_Rect elementBounds() const;
  void addSpacer();
  // A label of the content font, left and centred, in the colours of slot colour (background)
  // and the next (text); makeLineLabel also appends it.
  AM_View_Label* newLineLabel(const char* name, const char* text, std::int32_t colour);
  AM_View_Label* makeLineLabel(const char* name, const char* text, std::int32_t colour);
  AM_View_Header* makeSectionHeader(const std::string& title);
  AM_View_Header* makeTextSection(const char* title);
  AM_View_Header* makeTagSection(const AM_Tags::TagGroup& group);
  AM_StateButton::Control* makeTagItem(std::int64_t tagID, std::int64_t groupID,
                                       const std::string& text);
  void fillTagSection(AM_View_Header* section, const std::vector<std::int64_t>& tags, int style,
                      std::int64_t groupID);
  void showText(AM_View_Header* section, const std::string& text);
  std::string readMetaParameter(const char* name) const;
  void addTagMenuItems(AM_Menu::Menu& menu, const AM_Tags::TagGroup& group, bool alternativeNames,
                       const PresetMetaData* meta, bool ready);
  void textEntryEnded(std::intptr_t field);
  void tagEditEnded(std::int64_t tagID);

  AM_Rect mContentRect;
  AM_View_ScrollBar mScrollBar;
  AM_Layout::Stack* mStack = nullptr;  // a child; owned by the tree
  AM_View_Label* mNameLine = nullptr;
  AM_View_Label* mPathLine = nullptr;
  AM_View_Label* mAuthorLine = nullptr;
  AM_View_Label* mBankLine = nullptr;
  AM_View_Header* mDescriptionSection = nullptr;
  AM_View_Header* mUsageSection = nullptr;
  AM_View_Header* mCategoriesSection = nullptr;
  AM_View_Header* mFeaturesSection = nullptr;
  AM_View_Header* mCharacterSection = nullptr;
  bool mRebuildPending = false;
  bool mRefreshPending = false;
  bool mTagEditInProgress = false;
  std::int64_t mPendingTagWrite = -1;
  bool mWasVisible = false;
  bool mUseTagBackground = true;
  bool mScrollGrabbed = false;
  // The name entry's buffer (the entry's limit of 64 bytes).
  char mEntryText[64] = {};

  AM_TagListLook mLook;
  float mContentFontSize = 10.0f;
  AM_View_Property mProperties[kPropertyCount];
};
