#pragma once
// AM_View_PreferencesMenu ("PreferencesMenu"): the editor's in-window preferences page. A
// scrolling list of collapsible groups, each a header box followed by one row per preference of
// the editor's persisted store that has a value list: the preference's name and a value cell. A
// click on the cell opens a menu of the allowed values; the choice is stored (and applied at once
// for the interface size, the graphics gamma, the skin and the patch-cable look).
//
// Its configuration comes from PROPERTY lines ("PreferencesMenu.txt"):
//
//   PROPERTY control='Prefs' name='AddToGroup' id='0' value='AudioPrefs->Audio'
//   PROPERTY control='Prefs' name='PreferenceDisplayName' id='0' value='DefaultUISize->Size'
//   PROPERTY control='Prefs' name='ValueDisplayName' id='0' value='All:YES->On'
//   PROPERTY control='Prefs' name='AddToPreferenceIgnoreList' id='0' value='KeyControl'
//
// The shown groups are rebuilt from the store each time the menu becomes visible (by its own call
// or by its pane's), and at the next drawing after a list line arrives: a setup makes the control,
// already shown with its parent, before its lines are read. Rows keep the
// record's section, key and id (never a pointer into the store) and find the record again when
// they draw or apply, so a record removed or replaced meanwhile is simply not shown; display
// names are the rows' own copies, dropped with the rows.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "AM_MenuCommand.h"
#include "AM_View_FontControl.h"
#include "iView_PropertyInterface.h"

struct PreferenceRecord;

class AM_View_PreferencesMenu : public AM_View_FontControl {
 public:
  // One shown row: the record it stands for and the name it shows.
  struct Row {
    std::string section;
    std::string key;
    std::int32_t id = 0;
    std::string displayName;  // empty: the key
    const std::string& shownName() const { return displayName.empty() ? key : displayName; }
  };
  class PreferencesMenuGroup {
   public:
    virtual ~PreferencesMenuGroup() = default;
    std::string name;
    std::vector<std::string> members;  // section names
    std::vector<Row> entries;          // empty in the definitions
    bool expanded = true;
    AM_Rect expandButton{};  // window coordinates; empty until drawn with expand buttons
  };
  struct PreferenceDisplayNameEntry {
    std::string key;
    std::string displayName;
  };
  struct ValueDisplayNameEntry {
    std::string key;  // or "All"
    std::string value;
    std::string text;
  };
  struct PreferenceValueCell {
    AM_Rect rect;  // relative to the control's top-left corner
    Row row;
  };

  // Texts taken from PROPERTY values are cut to this many bytes.
  static constexpr std::size_t kMaxDefinitionText = 30;
  static constexpr const char* kInfoControlName = "PreferencesMenuInfo";
  // The menu command of a value item.
  static constexpr std::uint32_t kValueCommand = AM_MenuCommand::own(1);

  static const AM_ControlTraits kTraits;

  AM_View_PreferencesMenu(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_PreferencesMenu() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  void outputProperties(std::string* out) override;
  // The look properties and own lines; every line but the five list lines lays out again.
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  virtual void repaint();
  virtual bool isGroupIgnored(const char* section) const;
  virtual bool isPreferenceIgnored(const char* key) const;
  virtual void setPreferenceDisplayName(const char* key, const char* displayName);
  virtual void setValueDisplayName(const char* key, const char* value, const char* text);

  // Rebuilds the shown groups from the definitions and the editor's store.
  void buildGroups();
  // The width rule and the list rectangle.
  void layout();
  // The display text of a value (an entry for that key beats an "All" one); null when none.
  const char* valueDisplayName(const char* key, const char* value) const;
  // The record of a row in the store's persisted list, or null.
  PreferenceRecord* findRecord(const Row& row) const;
  float contentHeight() const;
  void clampScroll();

  const std::vector<PreferencesMenuGroup>& shownGroups() const { return mShownGroups; }
  const std::vector<PreferencesMenuGroup>& groupDefinitions() const { return mDefinitions; }
  const std::vector<PreferenceValueCell>& valueCells() const { return mCells; }
  float scrollOffset() const { return mScrollOffset; }
  void setScrollOffset(float offset) { mScrollOffset = offset; }
  const AM_Rect& listRect() const { return mListRect; }

  // Process-wide: shared by every preferences menu of the process.
  static float sGapYRow;
  static float sGapXColumn;
  static float sHeaderHeight;
  static float sRowHeight;

 protected:
  // Showing rebuilds the groups and hides the overlay panes; hiding shows again those it hid.
  // Here rather than in setVisible, so that a pane showing its children reaches it too.
  void visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) override;
  std::int32_t ownPropertyCount() const override { return kOwnProperties; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;
  void readTextProperty(const char* name, std::int32_t id, const char* value) override;

 private:
  static constexpr std::int32_t kOwnProperties = 22;

  void openValueMenu(const AM_Point& relative, const Row& row, PreferenceRecord& record);
  void applyValue(const Row& row, const char* value);
  void drawGroupHeader(AM_Context* context, PreferencesMenuGroup& group, float y);
  void drawScrollbar(AM_Context* context);
  bool scrollbarPress(const AM_Point& point, const AM_Point& relative);
  // A list of names in the order read, with a set beside it: setups may hold thousands of lines,
  // and each line and each shown row asks whether a name is in the list.
  struct IgnoreList {
    std::vector<std::string> inOrder;
    std::unordered_set<std::string> members;
  };
  void addIgnored(IgnoreList& list, const char* text);
  // The index key of a value's display name: the preference's key and the value.
  static std::string valueNameKey(const std::string& key, const std::string& value) {
    return key + '\0' + value;
  }

  float mHeaderWidth = 200.0f;
  float mHeaderFontSize = 10.0f;
  std::int32_t mPadding = 1;
  std::int32_t mHeaderTextVOffset = 0;
  std::int32_t mNameTextAlignment = 0;
  std::int32_t mHeaderTextAlignment = 0;
  std::int32_t mValueTextAlignment = 0;
  float mRowHeightFactor = 1.2f;
  float mPropertyNameOffsetX = 10.0f;
  float mPropertyNameWidth = 100.0f;
  float mValueWidth = 100.0f;
  float mScrollbarOffsetX = 0.0f;
  float mScrollbarWidth = 15.0f;
  float mExpandButtonSizeFactor = 1.0f;
  float mScrollSpeed = 10.0f;
  bool mShowExpandButtons = false;
  float mUnderscoreLength = 0.0f;
  float mUnderscoreWidth = 2.0f;
  float mUnderscoreOffsetY = 0.0f;

  std::vector<PreferencesMenuGroup> mDefinitions;
  std::vector<PreferencesMenuGroup> mShownGroups;
  std::vector<PreferenceDisplayNameEntry> mDisplayNames;
  std::vector<ValueDisplayNameEntry> mValueNames;
  // Where each group, key and (key, value) sits in the lists above.
  std::unordered_map<std::string, std::size_t> mDefinitionIndex;
  std::unordered_map<std::string, std::size_t> mDisplayNameIndex;
  std::unordered_map<std::string, std::size_t> mValueNameIndex;
  IgnoreList mGroupIgnoreList;
  IgnoreList mPreferenceIgnoreList;
  std::vector<PreferenceValueCell> mCells;
  bool mGroupsStale = false;  // a list line came after the last rebuild

  bool mEditing = false;  // a value menu is open for mEditRow
  Row mEditRow;
  float mScrollOffset = 0.0f;
  bool mDragging = false;
  float mGrabOffset = 0.0f;
  AM_Point mLastDown{};
  AM_Rect mListRect{};
  float mTrackTop = 0.0f, mTrackLength = 0.0f, mThumbTop = 0.0f, mThumbLength = 0.0f;
  float mDownButtonTop = 0.0f;
  std::uint8_t mOverlaysHidden[3] = {0, 0, 0};
  AM_View_Property mProperties[kOwnProperties];
};
