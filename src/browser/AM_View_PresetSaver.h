#pragma once
// AM_View_PresetSaver ("PresetSaver"): a small control that stands for the presets of one preset
// list (the main list "Presets", one module's list or the tuning list) and shows the name of the
// preset last loaded into it, which it reads from the module's "MPreset" text parameter.
//
//   CONTROL type='PresetSaver' name='OscSaver' parent='root'
//   PARAMETER control='OscSaver' port='MPreset' module='Osc1' parameter='MPreset'
//
// The main list's saver: a right click shows the preset-format menu (one entry per value of the
// "Format" port's parameter, "PForm" of "PCore" when the port is unbound, but none for NKS: the
// editor saves no NKS presets, and an NKS value the port receives is not taken); Alt-clicks save
// under the current name and step through the list. In the product "Klemmbau" the menu also copies
// the whole state to the system clipboard as "#pgm=<name>\n<state>" and loads such a text back. A
// left click on the main list's saver opens the "Save Preset" dialog. Bound to the engine's current
// preset name ("MPreset" to "PFile" of "PCore"), the main list's saver shows that name:
//
//   PARAMETER control='BrowserSaver' port='MPreset' module='PCore' parameter='PFile'
//
// A module's saver: a left click opens the browser on the module's presets (the folder tree
// "_PresetFolders" and the selector "_ModulePresets" take the module's list, the label
// "_PresetType" its name, and the client pane is shown, or hidden on a second click of the same
// saver). Its context menu copies and pastes the module's settings through a clipboard shared by
// every editor of the process (pasting only on savers of the same module type), saves them as a
// preset through the save dialog, reveals the module's preset folder and loads one of its
// presets. A saver bound to the "Tuning" parameter binds its port "Lockable" to the module's
// tuning table parameter "MTunT", whose menu it shows too. A dropped preset file of the list's
// kind is loaded.
//
// Clipboard text is outside input: only a text with the "#pgm=" header line whose state has the
// shape of a preset text (not empty, no larger than a preset state may be, an "#AM=" product
// line) is handed on, through the same state path a preset file takes; anything else changes
// nothing.
//
// Thread: [editor]. The process-wide preset clipboard is only touched by editor threads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "AM_ControlTraits.h"
#include "AM_DragDrop.h"
#include "AM_MenuCommand.h"
#include "AM_ViewControl.h"
#include "AM_View_IValueText.h"

class AM_ViewPresetList;

class AM_View_PresetSaver : public AM_ViewControl,
                            public AM_DragDrop::Receiver,
                            public AM_View_IValueText {
 public:
  static const AM_ControlTraits kTraits;

  // The context menu's commands: AM_MenuCommand::own(command).
  enum Command : std::int32_t {
    kSaveSettings = 1,
    kShowInFolder = 2,
    kLoadItem = 3,
    kCopy = 4,
    kPaste = 5,
    kTagThisPatch = 6,
    kCloseTags = 7,
    kCopyToSystemClipboard = 8,
    kLoadFromSystemClipboard = 9,
    kFirstFormat = 20,
  };
  static constexpr std::uint32_t commandId(std::int32_t command) {
    return AM_MenuCommand::own(command);
  }
  // The product whose main-list saver offers the system clipboard.
  static constexpr const char* kClipboardProduct = "Klemmbau";
  // The header line of a state on the system clipboard.
  static constexpr std::string_view kClipboardHeader = "#pgm=";
  static constexpr std::size_t kMaxClipboardName = 255;

  AM_View_PresetSaver(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_PresetSaver() override = default;

  // Sends the name (cut below the parameter's maximum length at a grapheme boundary) to the
  // "MPreset" parameter; its echo sets the shown name. False without a bound "MPreset" port, and
  // for the main list's name, which the list itself writes.
  bool setPresetName(const std::string& name);
  // The engine's current preset name, "PFile" of "PCore": bound to "MPreset" it makes the saver
  // the main list's, showing that name.
  static constexpr const char* kMainNameModule = "PCore";
  static constexpr const char* kMainNameParameter = "PFile";
  // The preset name in the main list's "PFile" text: without a preset file's extension.
  static std::string presetNameOfFileText(std::string_view text);
  // 0 main list ("MPreset" unbound or the list "Presets"), 4 the tuning list, else 2.
  virtual std::int32_t listKind() const;
  virtual void copy(std::int32_t command);
  virtual bool canPaste() const;
  virtual void paste(std::int32_t command);
  // The whole state as clipboard text; loads one from the system clipboard (false: nothing
  // loaded).
  void copyStateToSystemClipboard();
  bool loadStateFromSystemClipboard();

  // The state carried by a clipboard text, or nothing when the text is not one the saver loads.
  struct ClipboardState {
    std::string name;
    std::string_view state;
  };
  static std::optional<ClipboardState> parseClipboardText(std::string_view text);

  const std::string& listName() const { return mListName; }
  const std::string& moduleType() const { return mModuleType; }
  const std::string& shownName() const { return mShownName; }
  // What draw shows: the shown name, "none" while it is empty.
  std::string displayedName() const { return mShownName.empty() ? "none" : mShownName; }
  // What the control draws: the displayed name while "MPreset" is bound, else nothing.
  std::string shownValueText() const override;
  std::int32_t formatValue() const { return mFormatValue; }
  AM_ViewPresetList* presetList() const;
  // The label "_PresetType" shows listName.
  void updatePresetTypeLabel();
  // The pane a left click shows and hides (property "clientpane"); null: none.
  AM_ViewControl* clientPane() const;
  void setClientPane(AM_ViewControl* pane);

  // --- AM_ViewControl ------------------------------------------------------------------------
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  // "clientpane" is written and read as a PROPERTY line; the look properties are the three
  // switches "openBrowserOption", "canCopyPaste" and "canSave".
  void outputProperties(std::string* out) override;
  void readExtraProperty(const char* name, std::int32_t id, const char* value) override;

  // --- AM_DragDrop::Receiver -----------------------------------------------------------------
  std::int32_t dragOver(AM_DragDrop::Session& session) override;
  void* drop(AM_DragDrop::Session& session) override;

 private:
  const ParameterInfo* boundParameter(std::int32_t port) const;
  bool isMainNameParameter(const ParameterInfo* parameter) const;
  // The main list's saver: "MPreset" unbound, or bound to the engine's current preset name.
  bool standsForMainList() const;
  // Port 1's parameter, binding it to "PForm" of "PCore" when unbound.
  const ParameterInfo* formatParameter();
  bool showFormatMenu(const AM_Point& point);
  bool showModuleMenu(const AM_Point& point);
  void chooseFormat(std::int32_t offset);
  void revealPresetFolder();
  // The main list's left click: the save dialog for "Presets" when its library is ready.
  void openMainSaveDialog();
  // "Save %s Settings": the save dialog for the module's list.
  void saveModuleSettings();
  // A module saver's left click with "_PresetFolders" present and the option on.
  void openBrowser();
  // The tuning list's "MTunT" binding.
  void bindTuningTable(const ParameterInfo* tuning);
  // The dropped item this saver would load, or null.
  const AM_Clipboard::Item* droppedPresets(const AM_DragDrop::Session& session) const;

  std::string mListName = "Presets";
  std::string mModuleType;
  std::string mShownName = ".!.";
  std::int32_t mTextAlignment = 1;
  std::int32_t mTextFlags = 1;
  float mFontSize = 9.0f;
  float mVerticalOffset = -2.0f;
  std::int32_t mFormatValue = 1;
  bool mOpenBrowserOption = true;
  bool mCanCopyPaste = true;
  bool mCanSave = true;
  // Found by name when needed: the pane may go before the saver.
  std::string mClientPaneName;
  static constexpr std::int32_t kPropertyCount = 3;
  AM_View_Property mProperties[kPropertyCount];
};
