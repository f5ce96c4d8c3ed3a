#pragma once
// AM_View_PresetSaver ("PresetSaver"): a small control that stands for the presets of one preset
// list (the main list "Presets", one module's list or the tuning list) and shows the name of the
// preset last loaded into it, which it reads from the module's "MPreset" text parameter.
//
//   CONTROL type='PresetSaver' name='OscSaver' parent='root'
//   PARAMETER control='OscSaver' port='MPreset' module='Osc1' parameter='MPreset'
//
// The main list's saver: a right click shows the preset-format menu (one entry per value of the
// "Format" port's parameter, "PForm" of "PCore" when the port is unbound); Alt-clicks save under
// the current name and step through the list. In the product "Klemmbau" the menu also copies the
// whole state to the system clipboard as "#pgm=<name>\n<state>" and loads such a text back.
// A module's saver: its context menu copies and pastes the module's settings through a clipboard
// shared by every editor of the process (pasting only on savers of the same module type) and
// loads one of its presets. A dropped preset file of the list's kind is loaded.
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
#include "AM_ViewControl.h"

class AM_ViewPresetList;

class AM_View_PresetSaver : public AM_ViewControl, public AM_DragDrop::Receiver {
 public:
  static const AM_ControlTraits kTraits;

  // The context menu's commands: (command << 16) | kOwnTag.
  static constexpr std::int32_t kOwnTag = 5;
  enum Command : std::int32_t {
    kSaveSettings = 1,
    kShowInFolder = 2,
    kLoadItem = 3,
    kCopy = 4,
    kPaste = 5,
    kCopyToSystemClipboard = 8,
    kLoadFromSystemClipboard = 9,
    kFirstFormat = 20,
  };
  static constexpr std::uint32_t commandId(std::int32_t command) {
    return (std::uint32_t(command) << 16) | std::uint32_t(kOwnTag);
  }
  // The product whose main-list saver offers the system clipboard.
  static constexpr const char* kClipboardProduct = "Klemmbau";
  // The header line of a state on the system clipboard.
  static constexpr std::string_view kClipboardHeader = "#pgm=";
  static constexpr std::size_t kMaxClipboardName = 255;

  AM_View_PresetSaver(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_PresetSaver() override = default;

  // Sends the name (cut below the parameter's maximum length at a grapheme boundary) to the
  // "MPreset" parameter; its echo sets the shown name. False without a bound "MPreset" port.
  bool setPresetName(const std::string& name);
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
  std::int32_t formatValue() const { return mFormatValue; }
  AM_ViewPresetList* presetList() const;

  // --- AM_ViewControl ------------------------------------------------------------------------
  const char* getTypeName() const override { return kTraits.typeName; }
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;

  // --- AM_DragDrop::Receiver -----------------------------------------------------------------
  std::int32_t dragOver(AM_DragDrop::Session& session) override;
  void* drop(AM_DragDrop::Session& session) override;

 private:
  const ParameterInfo* boundParameter(std::int32_t port) const;
  // Port 1's parameter, binding it to "PForm" of "PCore" when unbound.
  const ParameterInfo* formatParameter();
  bool showFormatMenu(const AM_Point& point);
  bool showModuleMenu(const AM_Point& point);
  void chooseFormat(std::int32_t offset);
  void revealPresetFolder();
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
  bool mCanCopyPaste = true;
};
