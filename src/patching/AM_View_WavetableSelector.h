#pragma once
// AM_View_WavetableSelector ("WavetableSelector On-Off"): shows which wavetable an oscillator
// plays and picks another from the product's "Wavetables" folder. Its value is a
// WavetableFileRecord (a 624-byte data block the engine reads); a pick from the pop-up menu or
// a step through the library writes a new record with the file's path relative to the folder.
//
//   CONTROL type='WavetableSelector On-Off' name='Wave1' bounds='10 10 160 30' parent='root'
//   PARAMETER control='Wave1' port='Wavetable File' module='Osc1' parameter='WFile'
//   PARAMETER control='Wave1' port='Wavetable Status' module='Osc1' parameter='WStat'
//   LISTENER control='Wave1' port='Next Table' listento='NextBtn' extport='Button Value'
//
// Two lines: the upper one says where the file comes from (its folder, "Embedded in Preset",
// "File Not Found", "<formula>", "Click here to"), the lower one names it. A click opens the
// library as a menu: a single folder inside a single folder opens at the innermost one; a large
// library (more than 120 folders or 8000 files, for the rest of the process) is listed in two
// halves, folders from a click on the upper half, the files of one folder from the lower half.
// The menu ends with "Refresh Wavetables", "Show in Explorer" (the current file's folder, only
// when it lies inside the "Wavetables" folder) and "Unload Current".
//
// The four listener ports ("Prev Folder", "Next Folder", "Prev Table", "Next Table") step
// through the library in menu order, wrapping at either end, each as one undo step. Message 198
// (the preset library's rescan) makes the shared tree be scanned again.
//
// Records from presets and the host are trusted for nothing: the text is read within its 512
// bytes, a path that leads out of the folder is never revealed or looked at, and a text that is
// not UTF-8 is drawn cut as far as it can be.
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AM_View_FontControl.h"
#include "WavetableFileRecord.h"

class WaveTableTree;

class AM_View_WavetableSelector : public AM_View_FontControl {
 public:
  static const AM_ControlTraits kTraits;
  enum Port : std::int32_t { kFilePort = 0, kStatusPort = 1 };
  enum Listener : std::int32_t { kPrevFolder = 0, kNextFolder = 1, kPrevTable = 2, kNextTable = 3 };
  enum Colour : std::int32_t {
    kBackground = 0,
    kBorder = 1,
    kText = 2,
    kBackgroundHilite = 3,
    kTextHilite = 4
  };
  enum Graphic : std::int32_t { kBackgroundGraphic = 0 };
  // Menu item ids: kind 5 in the low 16 bits, the group above; tree items are plain kind 5.
  static constexpr std::int32_t kTreeItem = 0x5;
  static constexpr std::int32_t kRefreshItem = 0x20005;
  static constexpr std::int32_t kShowInExplorerItem = 0x30005;
  static constexpr std::int32_t kUnloadItem = 0x40005;
  // Broadcast by the preset library when it rescans its folders.
  static constexpr std::int32_t kRescanMessage = 198;
  static constexpr std::size_t kMaxPathLength = 511;
  static constexpr std::size_t kMaxLineLength = 127;

  AM_View_WavetableSelector(AM_ViewMan* viewMan, const AM_Rect& bounds);
  // Leaves the timer chain.
  ~AM_View_WavetableSelector() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void listenerValueChanged(std::int32_t listenerPort, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseEntered(const AM_Point& point) override;
  void timer() override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;

  // A record for the file at the path relative to the "Wavetables" folder, set on the first
  // port; nothing for a path without a wavetable extension.
  virtual void loadRelativePath(const std::string& relativePath);
  // The two lines from the current record.
  virtual void updateDisplayTexts();

  // The shared tree: built when there is none; with force, scanned anew.
  void rescanWavetables(bool force);
  // One step through the library (folder step or file step, backwards or forwards).
  void stepWavetable(bool folderStep, bool backwards);

  // Removes the last UTF-8 character of text while tooWide answers true for it; stops at a
  // byte sequence that is not UTF-8 (the text is then drawn as it is, cut by the clip).
  template <class TooWide>
  static void fitTextToWidth(std::string& text, TooWide tooWide) {
    while (!text.empty() && tooWide(text))
      if (!removeLastCharacter(text)) return;
  }
  // Removes the last character when the text ends in a whole UTF-8 sequence; false otherwise.
  static bool removeLastCharacter(std::string& text);

  const WavetableFileRecord& record() const { return mRecord; }
  const std::string& currentPath() const { return mCurrentPath; }
  const std::string& statusLine() const { return mStatusLine; }
  const std::string& fileLine() const { return mFileLine; }
  bool folderBrowsing() const { return mFolderBrowsing; }
  const std::string& browsingName() const { return mBrowsingName; }

 protected:
  void visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) override;

 private:
  WaveTableTree& tree();
  std::optional<std::filesystem::path> wavetablesFolder() const;
  // The current path when it lies inside the "Wavetables" folder.
  bool currentPathInsideLibrary() const;
  void setCurrentPath(std::string path);
  void setRecordOnPort(const WavetableFileRecord& record);
  void openPopup(const AM_Point& point);
  void addTreeItems(std::int32_t submenu, const WaveTableTree& folder,
                    const WaveTableTree* current);
  void addLargeFolderItems(const WaveTableTree& start, const WaveTableTree* current);
  std::int32_t addNodeItem(std::int32_t submenu, const WaveTableTree& node, bool ticked);
  const WaveTableTree* menuNode(const AM_ViewMenuItem& item) const;
  void chooseNode(const WaveTableTree& node);
  void revealCurrentFolder();

  WavetableFileRecord mRecord;
  std::string mCurrentPath;
  std::string mFileLine;
  std::string mStatusLine;
  float mLastProgress = 0.0f;
  bool mFolderBrowsing = false;
  std::string mBrowsingPath;
  std::string mBrowsingName;
  // The nodes of the open pop-up (an item carries its index + 1) and the tree they belong to.
  std::vector<const WaveTableTree*> mMenuNodes;
  std::uint64_t mMenuGeneration = 0;
  std::vector<std::uint8_t> mSendBuffer;
};
