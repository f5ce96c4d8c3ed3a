#pragma once
// AM_View_PresetSelector ("PresetSelector"): the rows of the presets of one preset list's folder
// on show. A click loads a preset; Shift-clicks add ranges and Alt-clicks toggle rows of the
// multi-selection; the right button opens the preset menu (marks, junk, rename, duplicate,
// reveal, convert, recycle: AM_View_PresetSelectorMenu.cpp); a row is renamed in place; the
// selection is dragged out as the list's files, or with Shift+Alt as one promised
// "Presets.zip"; files dropped on the rows go to the folder on show when it is a directory.
// The rows lie in columns that scroll vertically, or in pages of columns that scroll sideways
// (PresetSelectorLayout).
//
// The control keeps no presets: the list (ModulePresetList), found by the name of the
// parameter bound to its port "MPreset", holds the presets, the selection, the current preset
// and every change to files and library. The selector reads it, asks it to act and redraws on
// its view messages.
//
//   CONTROL type='PresetSelector' name='Presets' parent='root' ...
//   selector->bindList("Presets");   // what binding "MPreset" does, for a list made already
//
// Thread: [editor]. The list is a weak reference into the view interface's lists, which outlive
// the editor's controls.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_Clipboard.h"
#include "AM_ControlTraits.h"
#include "AM_DragDrop.h"
#include "AM_Layout.h"
#include "AM_ViewControl.h"
#include "PresetSelectorLayout.h"

class AM_View_PresetSaver;
class ModulePresetList;
class PresetListItem;
namespace AM_Menu {
class Menu;
}

class AM_View_PresetSelector : public AM_ViewControl,
                               public AM_Layout::ResizeSetable,
                               public AM_Clipboard::Initiator,
                               public AM_DragDrop::Receiver {
 public:
  static const AM_ControlTraits kTraits;
  // Colour slots.
  enum Colour : std::int32_t {
    kBackground,
    kText,
    kHiliteBack,
    kHiliteText,
    kScrollBorder,
    kScrollBar,
    kFavText,
    kFavHiliteText,
    kFavBack,
    kFavHiliteBack,
    kJunkText,
    kJunkHiliteText,
    kJunkBack,
    kJunkHiliteBack,
    kColourCount
  };
  // Graphic slots: the background, then mark + 1 for marks 0 (junk) to 8.
  static constexpr std::int32_t kGraphicCount = 10;
  // The rename buffer (shared by every selector) and what an entry starts with at most.
  static constexpr std::int32_t kRenameBufferSize = 64;
  static constexpr std::size_t kRenameStartBytes = 62;

  AM_View_PresetSelector(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_PresetSelector() override;

  // The list named by the bound parameter's long name, made through the view interface with
  // the parameter's short name (trailing digits and blanks cut) as its module type.
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  // Shows the list of that name (a list made already); redraws.
  void bindList(const std::string& name);

  ModulePresetList* list() const { return mList; }
  // Shows this list (a saver attaching, a list the caller holds); redraws.
  void setList(ModulePresetList* list) {
    mList = list;
    invalidate();
  }
  // A saver shows its module's list here: the selector takes that list and hands the name of
  // each preset it loads to the saver (found by its name, so a saver that goes leaves nothing
  // behind).
  void attachSaver(const std::string& listName, AM_View_PresetSaver* saver);
  AM_View_PresetSaver* attachedSaver() const;
  PresetSelectorLayout& layout() { return mLayout; }
  const PresetSelectorLayout& layout() const { return mLayout; }

  void draw(AM_Context* context) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool handleKey(std::int32_t key, std::uint32_t modifiers) override;
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // The description's PROPERTY lines: "labeltext", the text look, "Columns" (1 to 10) and
  // "ScrollType" ("vertical", "horizontal", "auto").
  void outputProperties(std::string* out) override;
  void readExtraProperty(const char* name, std::int32_t id, const char* value) override;
  // "Columns" and "ScrollType" are read by the rules above also where they come as look
  // properties (a column count is kept within 1 to 10).
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  // Design mode: the edit menu offers 1 to 4 columns; a clone takes the text look (not the
  // columns, the scroll type or the label text); the look properties are "Columns" (1 to 10),
  // "ScrollType" and the four resize properties.
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void copyPropertiesTo(AM_ViewControl* other) override;
  float textSize() const { return mTextSize; }
  std::int32_t textAlignment() const { return mTextAlignment; }
  std::int32_t textVAlignment() const { return mTextVAlignment; }

  // Scrolls so that the list's current preset (or the preset at the path) can be seen; redraws.
  void makeCurrentPresetVisible();
  void makePresetVisible(const std::filesystem::path& path);

  // ---- The preset menu (AM_View_PresetSelectorMenu.cpp)
  // Builds the menu for a press on item (null: empty space) and shows it at the point. Each
  // action keeps the paths of its presets as they were when the menu opened and finds them in
  // the list when it runs.
  bool showContextMenu(const AM_Point& point, std::uint32_t modifiers, const PresetListItem* item);
  // The menu as showContextMenu builds it (tests read its entries and run its actions).
  void buildContextMenu(AM_Menu::Menu& menu, const PresetListItem* item);
  // "Show in Explorer" held with its modifier: the file-system folder of the current preset
  // goes on show (when the folder on show is none, e.g. a search or favourites) and the views
  // scroll to it. False when nothing was shown.
  bool showCurrentPresetInBrowser();
  // Starts the in-place entry of a new name for the preset at the path.
  bool startRename(const std::filesystem::path& preset);
  // The rename buffer (what the entry edits).
  static char* renameBuffer();

  // Control+C: the selected presets' files (the current preset's without a selection) go to the
  // desktop's clipboard. False when there is nothing to copy.
  bool copyToClipboard();

  // ---- Dragging out: the items a drag of the selection carries.
  void collectItems(std::vector<AM_Clipboard::Item*>& out) override;
  // The items for a drag started with these modifier flags (Shift+Alt: one promised zip).
  std::vector<std::unique_ptr<AM_Clipboard::Item>> dragItems(std::uint32_t pressFlags);
  std::string dragImageName() override { return {}; }
  void transferFinished(bool dropped) override;
  bool isValid() const override { return mList != nullptr; }
  // The drop target moved the dragged files (moved false: they may be gone): the library forgets
  // the presets whose files left.
  void dragFinished(const std::vector<std::filesystem::path>& paths, bool flag);
  // The list's short module type (empty without a list).
  std::string sourceName() const;
  // Whether a drag may start from the last press (the press selected its row).
  bool dragArmed() const { return mDragArmed; }

  // ---- Dropping onto the rows.
  std::int32_t dragOver(AM_DragDrop::Session& session) override;
  void dragLeave(AM_DragDrop::Session& session) override;
  void* drop(AM_DragDrop::Session& session) override;

 protected:
  // Shown without a bound parameter (the browser's selector), it shows the main list "Presets".
  void visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) override;

 private:
  class ZipItem;
  friend class ZipItem;
  // The list's library is missing or answers queries.
  bool libraryUsable() const;
  bool libraryReady() const;
  std::int32_t itemCount() const;
  const PresetListItem* itemAt(std::int32_t index) const;
  // Selection entries that name items of the list (in selection order), and their count.
  std::vector<std::filesystem::path> selectedItemPaths() const;
  std::int32_t selectedItemCount() const;
  void drawRow(AM_Context* context, const PresetListItem& item, bool selected, float x, float y,
               float width, const AM_Rect& clip);
  void selectionChanged();
  void renameFinished(bool accepted);
  // The attached saver gets the name, cut below the list's name length.
  void tellSaver(const std::string& name);
  bool pressOnBar(const AM_Point& point);
  AM_DragDrop::Response dropResponse(AM_DragDrop::Session& session);
  const AM_Clipboard::Item* listFilesItem(const AM_DragDrop::Session& session) const;

  static constexpr std::int32_t kPropertyCount = 2 + AM_Layout::ResizeSetable::kPropertyCount;

  ModulePresetList* mList = nullptr;
  std::string mListName = "Presets";
  std::string mSaverName;  // the attached saver's control name (empty: none)
  AM_View_Property mProperties[kPropertyCount];
  std::string mLabelText;
  std::int32_t mTextAlignment = 0;
  std::int32_t mTextVAlignment = 1;
  float mTextSize = 11.0f;
  PresetSelectorLayout mLayout;
  std::int32_t mThumbDrag = 0;  // 1 dragging the thumb, -1 a drag elsewhere
  AM_Point mPressPoint{0.0f, 0.0f};
  std::uint32_t mPressFlags = 0;
  bool mDragArmed = false;
  // The row under the last press: its path (the list may refill meanwhile).
  std::filesystem::path mMenuTarget;
  std::string mMenuTargetName;
};
