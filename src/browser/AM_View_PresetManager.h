#pragma once
// AM_View_PresetManager ("PresetManager"): the folder tree of one ModulePresetList as a scrolling
// list of 16-pixel rows, indented by depth, each with an expand triangle, an optional folder
// icon and the folder's shown name (with its preset count). A click on a name shows that folder;
// a click in the triangle zone opens or closes it. The control has a context menu for the folder
// under the mouse, its own scroll bar, wheel scrolling, automatic scrolling while a drag hovers
// at its top or bottom edge, takes drops onto folders (the list's drop operations decide what a
// drop means) and asks for new and changed folder names through the in-place text entry.
//
//   viewMan->tree().createControl("PresetManager", parent);   // 400 x 400; shows "Presets" once
//   visible
//   // or bound: a port "MPreset" connected to a parameter names the module list it shows
//
// The rows are never kept: every drawing, hit test and scroll step asks the list afresh.
//
// Thread: [editor]. The list belongs to the view interface and outlives the control; the
// folders it hands out belong to the list's tree and are looked up again after every change.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AM_Clipboard.h"
#include "AM_DragDrop.h"
#include "AM_MenuCommand.h"
#include "AM_ViewControl.h"
#include "ModulePresetList.h"

class PresetFolder;

// Writes the format to the debug log with each "{}" replaced by the text.
void logFormatOneString(const char* format, const std::string& text);

class AM_View_PresetManager : public AM_ViewControl,
                              public AM_Clipboard::Initiator,
                              public AM_DragDrop::Receiver {
 public:
  static const AM_ControlTraits kTraits;
  static constexpr float kRowHeight = 16.0f;
  static constexpr float kScrollStrip = 16.0f;
  static constexpr float kAutoScrollEdge = 5.28f;
  static constexpr std::int64_t kAutoScrollStepNs = 100'000'000;
  static constexpr std::size_t kLabelTextMax = 62;
  static constexpr std::int32_t kTextLimit = 64;
  // Text entry modes (the user data of the entry).
  static constexpr std::intptr_t kEntryNewFolder = 2;
  static constexpr std::intptr_t kEntryRename = 5;
  static constexpr std::intptr_t kEntryNameAfterDrop = 1000;
  // Menu commands; an entry's id is command * 65536 + 5.
  enum Command : std::int32_t {
    kRefresh = 1,
    kCreate = 2,
    kOpenInExplorer = 3,
    kDelete = 4,
    kRename = 5,
    kFolderAction = 6,
    kShowIcons = 8,
    kShowInExplorer = 9,
    kConsolidate = 10,
    kExpandFirst = 50,
  };
  static constexpr std::uint32_t menuId(std::int32_t command) {
    return AM_MenuCommand::own(command);
  }

  struct Row {
    std::int32_t depth = -1;
    PresetFolder* folder = nullptr;
  };
  using Clock = std::function<std::int64_t()>;  // monotonic nanoseconds

  AM_View_PresetManager(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_PresetManager() override;

  // ---- AM_ViewControl
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  void timer() override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  void setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) override;
  void writeSetupLines(std::string* out) override;
  void readExtraProperty(const char* name, std::int32_t id, const char* value) override;
  void copyPropertiesTo(AM_ViewControl* other) override;

  // ---- Own operations
  PresetFolder* folderAtPoint(const AM_Point& point);
  Row rowAtPoint(const AM_Point& point);
  void buildFolderMenu(const AM_Point& point, std::uint32_t modifiers, PresetFolder* folder);
  void setLabelText(const std::string& text);
  const std::string& labelText() const { return mLabelText; }
  void setLabelTextSize(float size);
  void setLabelTextAlignment(std::int32_t alignment);
  void setLabelTextVAlignment(std::int32_t alignment);
  void setLabelTextVOffset(float offset);
  // Scrolls so that the list's current folder is among the shown rows.
  void scrollToCurrentFolder();
  // Finds the list named moduleName (none: the control shows nothing).
  void attachToPresetList();
  // Shows the list of that name (looked up again) and redraws.
  void showList(const std::string& name) {
    mModuleName = name;
    attachToPresetList();
    invalidate();
  }
  void setModuleName(const std::string& name) { mModuleName = name; }

  // ---- AM_DragDrop::Receiver: the answer of the folder under the point; a drop runs there.
  std::int32_t dragOver(AM_DragDrop::Session& session) override;
  void dragLeave(AM_DragDrop::Session& session) override;
  void* drop(AM_DragDrop::Session& session) override;
  AM_DragDrop::Response dropResponse(AM_DragDrop::Session& session);
  bool performDrop(AM_DragDrop::Session& session);

  // ---- AM_Clipboard::Initiator: a drag of the pressed folder out of the view.
  void collectItems(std::vector<AM_Clipboard::Item*>& out) override;
  std::string dragImageName() override { return {}; }
  // Folder counts wait while the drag runs.
  void transferStarted() override;
  void transferFinished(bool dropped) override;
  bool isValid() const override { return pressedFolder() != nullptr; }
  // The drop effects the pressed folder allows with the press's modifiers (4 without one).
  std::int32_t allowedDropEffects() const;

  // ---- State, for the editor's tools and tests
  ModulePresetList* list() const { return mList; }
  const std::string& moduleName() const { return mModuleName; }
  std::int32_t firstRow() const { return mFirstRow; }
  void setFirstRow(std::int32_t row) { mFirstRow = row; }
  std::int32_t rowTotal() const { return mRowTotal; }
  std::int32_t visibleRows() const { return mVisibleRows; }
  std::int32_t autoScrollMode() const { return mAutoScrollMode; }
  std::int32_t dragModifierCode() const { return mDragModifierCode; }
  // The folder of the last press, looked up again (null once it has gone).
  PresetFolder* pressedFolder() const;
  PresetFolder* dropTarget() const { return mDropTarget; }
  PresetFolder* menuFolder() const { return mMenuFolder; }
  const std::filesystem::path& editPath() const { return mEditPath; }
  const AM_Rect& thumbRect() const { return mThumbRect; }
  const AM_Rect& trackRect() const { return mTrackRect; }
  float rowIndent() const { return mRowIndent; }
  float textOffset() const { return mTextOffset; }
  // The text entry's buffer (what the entry offers and what the user typed).
  const char* entryText() const { return mEntryText; }
  void setClock(Clock clock) { mClock = std::move(clock); }

 private:
  bool libraryUsable() const;
  bool libraryIdle() const;
  std::vector<Row> rows() const;
  std::int32_t rowsThatFit() const;
  bool clickRow(const AM_Point& point, std::uint32_t modifiers);
  bool pressScrollBar(const AM_Point& point, std::uint32_t modifiers);
  void dragScrollBar(const AM_Point& point);
  void drawScrollBar(AM_Context* context);
  void startTextEntry(const std::string& text, std::intptr_t mode);
  void textEntryEnded(bool cancelled, std::intptr_t mode);
  void openInExplorer(PresetFolder& folder, bool reveal);
  void stepAutoScroll();
  std::int64_t now() const;
  // The folder at the tree path now; null when the list's tree no longer holds one.
  PresetFolder* folderAtTreePath(const std::optional<std::filesystem::path>& treePath) const;

  ModulePresetList* mList = nullptr;
  bool mListNoticePending = false;
  std::string mLabelText;
  std::int32_t mLabelTextAlignment = 0;
  std::int32_t mLabelTextVAlignment = 1;
  float mLabelTextSize = 11.0f;
  float mLabelTextVOffset = -2.0f;
  std::int32_t mRowTotal = 0;
  std::int32_t mFirstRow = 0;
  std::int32_t mVisibleRows = 0;
  std::int32_t mScrollDragMode = 0;
  float mScrollPressX = 0.0f, mScrollAnchorY = 0.0f;
  AM_Rect mTrackRect{}, mThumbRect{};
  float mPixelsPerRow = 0.0f;
  std::string mModuleName;
  std::filesystem::path mEditPath;
  PresetFolder* mDropTarget = nullptr;
  // The tree may be rebuilt while a menu is open or a drag is pending: the pressed and the menu's
  // folder are kept by tree path and looked up when used; the pointers only mark rows.
  PresetFolder* mPressedFolder = nullptr;
  PresetFolder* mMenuFolder = nullptr;
  std::optional<std::filesystem::path> mPressedPath, mMenuPath;
  bool mDragging = false;
  float mRowIndent = 16.0f;
  float mTextOffset = 12.0f;
  std::int64_t mAutoScrollClock = 0;
  std::int32_t mAutoScrollMode = 0;
  std::int32_t mDragModifierCode = 0;
  std::string mPendingActionLabel;
  char mEntryText[kTextLimit] = {};
  Clock mClock;
};
