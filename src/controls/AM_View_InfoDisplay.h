#pragma once
// AM_View_InfoDisplay ("InfoDisplay"): the editor's information line. By priority it shows the
// progress of a running sound-set job, a drag hint, for 2.5 seconds the information a hovered or
// edited control reported (info records 0 and 1, message 60), and otherwise the current preset
// name in large type (the version and host texts while no preset is loaded). Clicked it offers
// the init state, MIDI-controller, channel and mode settings; two button actions load the init
// state, one after a confirmation box. It takes a drop of one preset file of the "Presets" list's
// library: "Load Preset", or "Load & Copy to %1" (copied into the list's current folder first)
// when the source allows a move and the folder is one on disk.
//
//   CONTROL type='InfoDisplay' name='Info' bounds='400 4 300 30' parent='Main'
//   PROPERTY control='Info' name='infodisplaytype' id='0' value='FFFF'
//   CONTROL type='Button On-Off' name='Init' ...
//   PROPERTY control='Init' name='buttonAction' id='0' value='Info->init plugin state confirm'
//
// The init state is an undo step of its own; the author's name spliced into it is cleaned so that
// it cannot end the comment or the quote, or start a line of its own.
//
// Messages: 60 an info record (the state-listener chain), 61 a drag hint, 62 a job's progress
// (data: a std::shared_ptr<AM_FileArchive::Progress>*), 63 the preset name (data: the text), 70.
//
// Thread: [editor]. The job's progress is written by its worker thread and read here on the tick.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AM_DragDrop.h"
#include "AM_View_FontControl.h"
#include "AM_View_ModalMessageBox.h"
#include "View_ButtonAction.h"

class AM_ViewPresetList;

namespace AM_FileArchive {
class Progress;
}

class AM_View_InfoDisplay : public AM_View_FontControl,
                            public View_AbstractButtonActionProvider,
                            public AM_DragDrop::Receiver {
 public:
  static constexpr std::int32_t kHoverTicks = 100;
  static constexpr std::int32_t kStartupTicks = 10;
  static constexpr std::int32_t kModePollTicks = 50;
  static constexpr double kJobLingerMs = 6000.0;
  static constexpr std::size_t kVersionRoom = 32;  // bytes with the NUL
  static constexpr std::size_t kHostRoom = 256;

  static const AM_ControlTraits kTraits;

  AM_View_InfoDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_InfoDisplay() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
  const char* getProviderName() const override { return getName(); }
  const char* getProviderSecondName() const override { return getTypeName(); }
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float /*amount*/, std::uint32_t /*modifiers*/) override { return true; }
  bool mouseEntered(const AM_Point& point) override;
  void timer() override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;
  void outputProperties(std::string* out) override;
  // Drops of one preset file (the session's response: "Not Allowed" or what the drop does).
  std::int32_t dragOver(AM_DragDrop::Session& session) override;
  void* drop(AM_DragDrop::Session& session) override;

  // Hands the init state to the engine as one undo step (see the .cpp).
  void loadInitState();
  // The state text of the init state for an author (none: no meta comment).
  static std::string initStateText(const char* author);
  // The author's name as it may stand in a quoted value of a meta comment.
  static std::string cleanAuthorName(const char* author);

  // Version and host texts, cut to 31 and 255 bytes on a character boundary, invalid UTF-8
  // replaced.
  void setVersionText(const std::string& text);
  void setHostText(const std::string& text);
  const std::string& versionText() const { return mVersionText; }
  const std::string& hostText() const { return mHostText; }
  // Milliseconds of a monotonic clock; the 6-second rule of a finished job reads it.
  void setClock(std::function<double()> clock) { mClock = std::move(clock); }

  // What the line shows now.
  enum class Mode { kJob, kDragHint, kHover, kIdle };
  Mode mode() const;
  std::int32_t shownRecord() const { return mShownRecord; }
  std::int32_t hoverCountdown() const { return mHoverCountdown; }
  bool hasJob() const { return mJob != nullptr; }
  const std::string& presetName() const { return mPresetName; }
  void setInfoMask(std::uint32_t mask) { mInfoMask = mask; }
  std::uint32_t infoMask() const { return mInfoMask; }
  void setChannel(bool on) { mChannel = on; }

 protected:
  std::int32_t ownPropertyCount() const override { return 4; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;
  void readTextProperty(const char* name, std::int32_t id, const char* value) override;
  void visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) override;
  AM_ViewControl* controlInPointOwn(const AM_Point& point, bool relative,
                                    AM_ViewControl* candidate) override;

 private:
  // The line rectangle at a fraction of the height.
  AM_Rect line(float offset) const;
  void readCurrentMode();
  void pollJob();
  void drawJob(AM_Context* context);
  void drawIdle(AM_Context* context);
  void drawHover(AM_Context* context);
  void setCoreParameter(const char* name, float value);
  // The "Presets" list when its library is ready and no archive job runs, else null.
  AM_ViewPresetList* dropList() const;

  std::string mVersionText;
  std::string mHostText;
  std::string mPresetName;
  bool mMeasure = true;
  std::vector<std::string> mModeNames;
  std::int32_t mHighestMode = 0;
  std::int32_t mCurrentMode = 0;
  std::uint32_t mInfoMask = 0xFFFF;
  std::int32_t mShownRecord = 1;
  bool mChannel = false;
  std::int32_t mHoverCountdown = 0;
  std::int32_t mStartupDelay = kStartupTicks;
  std::int32_t mModePoll = kModePollTicks;
  float mBigFontScale = 2.4f;
  float mTopOffset = 0.05f;
  float mBottomOffset = 0.5f;
  float mBigOffset = -0.1f;
  float mPresetSize = 0.0f;
  std::int32_t mPresetVAlign = 0;
  std::string mDragHint;
  std::shared_ptr<AM_FileArchive::Progress> mJob;
  std::string mJobText;
  float mJobProgress = 0.0f;
  std::int32_t mJobIndex = 0, mJobCount = 0;
  bool mJobDone = false;
  double mJobDoneAt = 0.0;
  std::function<double()> mClock;
  // The full paths of the presets listed in the last click menu, indexed by the items' data.
  std::vector<std::string> mPresetPaths;
  AM_View_Property mProperties[4];
};

// The confirmation before the init state: "OK" loads it.
class AM_View_InitPlugiStateMessageBox : public AM_View_BaseModalMessageBox {
 public:
  AM_View_InitPlugiStateMessageBox(AM_ViewMan* viewMan, AM_View_InfoDisplay* display);
  void onConfirmButtonClicked() override;
  void onAbortButtonClicked() override { mDone = 1; }
  void onDisagreeButtonClicked() override;

 private:
  // By name: the display may go while the box waits in the queue.
  std::string mDisplayName;
};
