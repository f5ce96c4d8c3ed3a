#pragma once
// AM_View_PresetBar ("PresetBar"): the strip across the top of the instrument's panel that
// stands for the main preset list. From left to right: previous and next buttons that step
// through the list's folder on show (the step loads the preset), the current preset's name with
// a "*" once the sound was edited since that preset was loaded (in this editor, or as the
// engine keeps it from an earlier editor or a restored host project), the favourite
// mark of the current preset (a click marks it as favourite 1 or takes the mark away), and the
// browser button, which shows and hides the pane named by the "BrowserPane" property over the
// panel (hidden, the pane and everything it holds stay as they were, and so does the panel).
//
//   CONTROL type='PresetBar' name='Bar' bounds='0 0 1200 24' parent='Panel'
//   PROPERTY control='Bar' name='BrowserPane' id='0' value='Browser'
//
// The list is the view interface's "Presets" list, looked up when used (the editor makes it
// after loading the setup). Without one the bar draws its frame and an empty name and takes no
// clicks but the browser button's.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <string_view>

#include "AM_ControlTraits.h"
#include "AM_ViewControl.h"
#include "AM_View_IEditField.h"
#include "AM_View_IValueText.h"

class ModulePresetList;

class AM_View_PresetBar : public AM_ViewControl,
                          public AM_View_IValueText,
                          private AM_View_ClientWatcher {
 public:
  static const AM_ControlTraits kTraits;
  // Colour slots.
  enum Colour : std::int32_t { kBackground, kBorder, kText, kButton, kMark, kColourCount };
  // The parts of the bar, left to right.
  enum class Part { kNone, kPrevious, kNext, kName, kFavourite, kBrowser };
  // The edited mark after the name.
  static constexpr const char* kEditedMark = " *";
  // The name shown while no preset is current.
  static constexpr const char* kUnnamed = "initialize";

  AM_View_PresetBar(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void draw(AM_Context* context) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void timer() override;
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void outputProperties(std::string* out) override;
  void readExtraProperty(const char* name, std::int32_t id, const char* value) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // The part under an editor point (kNone outside the bar).
  Part partAt(const AM_Point& point) const;
  // The rectangle of a part (empty for kNone).
  AM_Rect partRect(Part part) const;

  // The main list, when the editor has one.
  ModulePresetList* list() const;
  // The name shown: the current preset's, with the edited mark.
  std::string shownName() const;
  // The shown name (the tree dump writes it).
  std::string shownValueText() const override { return shownName(); }
  // The sound was edited since the current preset was loaded.
  bool edited() const;
  // The current preset carries a favourite mark (1 and up).
  bool favourite() const;
  // The browser pane is shown.
  bool browserShown() const;
  // Shows or hides the browser pane; false without one.
  bool showBrowser(bool show);
  const std::string& browserPaneName() const { return mBrowserPane; }

 private:
  // Found by name once, then kept until it goes or the name changes.
  AM_ViewControl* browserPane() const;
  void clientGone(const AM_ViewControl* control) override;
  // Whether the last drawing showed that name with that edited mark.
  bool showsName(std::string_view name, bool edited) const;
  bool favourite(const ModulePresetList* presets) const;
  // "BrowserPane" names the pane (from the control's lines or the setup's properties); it starts
  // hidden.
  void takeBrowserPane(const char* name, const char* value);
  // The preset became current again (a load, a step, the host's): the edited mark starts over.
  // A load of the list also clears the engine's mark; a preset the host's side made current (a
  // restored project) keeps what the engine says.
  void presetLoaded(bool byList);
  void toggleFavourite();

  std::string mBrowserPane;
  // What the bar showed last, to redraw only on a change.
  std::string mShownName;
  bool mShownFavourite = false;
  bool mShownBrowser = false;
  std::uint64_t mEditsAtLoad = 0;
  // The current preset (name and extension) when the mark last started over, and as a step last
  // read it (kept for their room: a step at rest allocates nothing).
  std::string mCurrentName, mCurrentExtension;
  std::string mSeenName, mSeenExtension;
  mutable AM_ViewControl* mPane = nullptr;
};
