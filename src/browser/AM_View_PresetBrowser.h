#pragma once
// AM_View_PresetBrowser ("PresetBrowser"): the frame around the preset browser's panes. The GUI
// description puts the panes in it as named children; on message 74 (the setup is loaded) the
// frame finds them by name and from then on:
//  - lays the three pane stacks out side by side in "columns" (folder side, preset list,
//    inspector while it is shown) on a 16 px row grid,
//  - switches between the folder tree ("DIRECTORY") and the tag filter ("SEARCH"),
//  - turns the search field and the tag filter into entries of the library's search history and
//    follows a search folder the user opens,
//  - shows the library's state in "_DatabaseUpdateIndicator" ("scan", "wait", "refresh",
//    "ready"; the search field is disabled until it is ready),
//  - carries the view menu, the path menu and "RESTORE" (the preset that was current when the
//    browser was last shown).
//
//   CONTROL type='PresetBrowser' name='Browser' bounds='0 0 600 405' parent='root'
//   PROPERTY control='Browser' name='columns' id='0' value='3'
//   PROPERTY control='Browser' name='spacing' id='0' value='10.00'
//   CONTROL type='Layout-Stack' name='_PresetManagerStack' parent='Browser'
//   ...
//
// Children are looked up by name (the tag filter by name prefix), depth first from the frame
// through its children and then its following siblings; a child of another class than expected
// counts as missing, and every step that needs a missing child is skipped. The frame always works
// on the main preset list "Presets", looked up when needed; without it every operation does
// nothing, and library steps wait for a library that answers queries (status 6, 3 or 2).
//
// The look properties come from outside text without a range check; the layout keeps them to
// their ranges (columns 0 to 99, lengths 0 to 99) when it uses them.
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AM_ControlTraits.h"
#include "AM_TagFilterSelection.h"
#include "AM_ViewControl.h"
#include "AM_View_ControlDelegates.h"
#include "AM_View_TextInput.h"

class AM_View_Button;
class AM_View_Label;
class AM_View_PresetManager;
class AM_View_PresetSelector;
class ModulePresetList;
class PresetFolder;
namespace AM_Layout {
class Stack;
}
namespace AM_Menu {
class Menu;
}
namespace AM_Presets {
struct SearchItem;
class SearchList;
}  // namespace AM_Presets
namespace AM_StateButton {
class Control;
}

class AM_View_PresetBrowser : public AM_ViewControl,
                              public AM_TagFilterDelegate,
                              public AM_TextInputDelegate,
                              public AM_View_MenuDelegate,
                              public AM_View_ProgressDelegate {
 public:
  static const AM_ControlTraits kTraits;

  // The view messages it answers besides those of the preset list (PresetListMessage).
  static constexpr std::int32_t kPaneToggled = 45;
  static constexpr std::int32_t kRestorePreset = 113;
  static constexpr std::int32_t kSearchFolderEnd = 115;
  static constexpr std::int32_t kShowDirectory = 123;
  static constexpr std::int32_t kShowSearch = 124;
  static constexpr std::int32_t kShowSearchFresh = 125;
  static constexpr std::int32_t kOpenSubGroup = 196;
  // Graphic slots: 0 and 1 painted over the frame; 2-5 the indicator's ready look, 6-9 its busy
  // look.
  static constexpr std::int32_t kGraphicSlotCount = 10;

  AM_View_PresetBrowser(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_PresetBrowser() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // Clicks on "_DisplayPathLabel": a right click opens the path menu, any other shows the
  // selected folder. Nothing else is taken.
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void timer() override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;

  // The tag filter's selection changed.
  void tagFilterChanged(const std::vector<std::int64_t>& includedTags,
                        const std::vector<std::int64_t>& allInGroup) override;
  // The search field's entry ended; cancelled entries end with endFlag set.
  void textChanged(AM_View_TextInput* input, const std::string& text, bool endFlag);
  void textInputFinished(AM_View_TextInput* control, const char* text, bool cancelled) override {
    textChanged(control, text ? text : "", cancelled);
  }
  // The view-menu buttons' clicks: the view menu pops up. False without the list "Presets".
  bool contextClick(AM_ViewControl* control, const AM_Point& point, std::uint32_t flags,
                    bool& result) override;
  // The indicator's fill: the library's scan progress while it answers queries (status 6, 3 or
  // 2), 1 in another status or without a library, 0 without the list.
  float progress(AM_ViewControl* control) override;

  // Finds the named children again and sets them up; resendStatus: the list tells its library's
  // state again (message 120, 121 or 122).
  void bindChildren(bool resendStatus);
  void applyLayoutMode();
  // Places the pane stacks over the frame's bounds now.
  void layoutColumns();
  // The view menu ("Show Preset Info", "Show Tags In Preset Info") into the model.
  bool buildViewMenu(AM_Menu::Menu& menu);
  // The path menu: the selected folder and each folder above it up to the root ("/").
  bool buildPathMenu(AM_Menu::Menu& menu);

  // ---- the search
  // The selected folder as a GLOB pattern ("<tree path>*"); none at the root "/".
  std::optional<std::string> folderFilter() const;
  void enterSearchMode();
  void clearSearch();
  void followSearchFolder(const char* shortName);
  const std::shared_ptr<AM_Presets::SearchItem>& currentSearch() const { return mCurrentSearch; }
  bool searchAdopted() const { return mSearchAdopted; }
  bool isSearchMode() const { return mSearchMode; }
  bool isDirectoryMode() const { return mDirectoryMode; }

  // The pane stacks in left-to-right order with their column counts.
  struct ColumnEntry {
    std::int32_t columns = 0;
    AM_Layout::Stack* stack = nullptr;
  };
  const std::vector<ColumnEntry>& columnEntries() const { return mColumnEntries; }
  std::int32_t columns() const { return mColumns; }

 protected:
  // A real change of visibility: showing takes a new "RESTORE" snapshot, hiding drops it.
  void visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) override;
  void drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                     bool overlays) override;

 private:
  static constexpr std::int32_t kPropertyCount = 4;

  ModulePresetList* mainList() const;
  // The list's search history while its library answers queries; null otherwise.
  AM_Presets::SearchList* usableHistory(ModulePresetList& list) const;
  AM_TagFilterSelection* tagFilter() const;
  // The named child when it is of the expected class; null otherwise. Looked up on each use,
  // so a child deleted in design mode is never reached through a stale pointer.
  template <class Control>
  Control* child(const char* name) const;

  void startSearch(const std::string& text, const std::vector<std::int64_t>& included,
                   const std::vector<std::int64_t>& allInGroup);
  void showSearchFolder(ModulePresetList& list);
  void updateViewMenuButtons();
  void updateSearchText();
  void updatePathDisplay();
  void updateRestoreLabel();
  void updateJunkButton();
  void updateTagInspectorButton();
  void setSearchFieldEnabled(bool enabled);
  void showLibraryState(const char* text, std::int32_t state);
  void showPathMenu(const AM_Point& point);
  void showViewMenu(const AM_Point& point);

  // Look properties.
  std::int32_t mColumns = 1;
  float mSpacing = 0.0f;
  float mMarginH = 0.0f;
  float mMarginV = 0.0f;
  AM_View_Property mProperties[kPropertyCount];

  bool mDirectoryMode = true;
  bool mSearchMode = false;
  std::vector<ColumnEntry> mColumnEntries;
  bool mLayoutDirty = false;
  float mRowHeight = 16.0f;
  float mLastProgressStep = -1.0f;
  std::shared_ptr<AM_Presets::SearchItem> mCurrentSearch;
  bool mSearchAdopted = false;
  std::int32_t mSearchDepth = 0;
  std::int32_t mSelectorColumns = -1;
  // The view-menu buttons' filters reach the frame only while it lives.
  std::shared_ptr<AM_View_PresetBrowser*> mAlive;
};
