#pragma once
// The editor's own message boxes: a dimmed blocker pane over the whole editor ("ModalMessage-
// BlockerPane", made by the view manager's getModalBlocker) with a box pane in its middle that
// holds a headline, a message and one to three buttons. The box's controls are read from a small
// GUI description text of its layout, inserted into the blocker pane; a button's "ActionID"
// ("mmCC" confirm, "mmAC" abort, "mmDC" disagree) reaches the box through the view manager's
// dispatchCommand, which then closes it.
//
//   viewMan->queueMessageBox(
//       std::make_unique<AM_View_SimpleMessageBox>(viewMan, "Warning", "Disk full"));
//
// Layouts: one button (confirm "OK"), two buttons (abort "Cancel", confirm "Yes"), three buttons
// (abort, disagree "No", confirm "Yes"); captions are set from the box's texts by init, through
// the text interface that labels implement (AM_View_ITextControl).
//
// Also hideOverlayPanes, which hides the editor's overlay panes around modal work and restores
// exactly those it hid.
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_View_IModalMessageBox.h"

class AM_ViewControl;
class AM_IViewParts;
class AM_ViewMan;

struct ModalMessageBoxOptions {
  std::uint8_t hasAbortButton;
  std::uint8_t hasDisagreeButton;
  const char* setupText;  // its box pane's parent is "*placeholder*"

  static const ModalMessageBoxOptions kOneButton;
  static const ModalMessageBoxOptions kTwoButtons;
  static const ModalMessageBoxOptions kThreeButtons;
};

class AM_View_BaseModalMessageBox : public AM_View_IModalMessageBox {
 public:
  AM_View_BaseModalMessageBox(std::string headline, std::string message, std::string confirmText,
                              const ModalMessageBoxOptions* options, AM_ViewMan* viewMan);
  ~AM_View_BaseModalMessageBox() override = default;

  std::string getHeadline() const override { return mHeadline; }
  std::string getMessage() const override { return mMessage; }
  std::string getConfirmText() const override { return mConfirmText; }
  std::string getAbortText() const override { return "Cancel"; }
  std::string getDisagreeText() const override { return "No"; }
  // The box pane centred in the blocker and shown with its controls; the blocker shown and put
  // back into the overlay list at its priority.
  void show() override;
  // The blocker hidden and out of the overlay list.
  void hide() override;
  // The layout's controls made inside the blocker pane (an earlier box pane there goes) and
  // found by name, the captions set; false (logged) when one is missing.
  bool init() override;
  void onAbortButtonClicked() override { mDone = 1; }
  void close() override {
    hide();
    mDone = 1;
  }
  const char* getSetupText() const override { return mOptions ? mOptions->setupText : nullptr; }
  std::int32_t isDone() const override { return mDone; }

  AM_ViewControl* blockerPane() const { return mBlockerPane; }
  AM_ViewControl* boxPane() const { return mBoxPane; }
  // The editor the box shows in (AM_IViewParts.h); null without one.
  AM_IViewParts* viewParts() const;

 protected:
  const ModalMessageBoxOptions* mOptions;
  std::string mHeadline;
  std::string mMessage;
  std::string mConfirmText;
  AM_ViewMan* mViewMan;
  std::int32_t mDone = 0;
  AM_ViewControl* mBlockerPane = nullptr;
  AM_ViewControl* mBoxPane = nullptr;
  AM_ViewControl* mAbortButton = nullptr;
  AM_ViewControl* mConfirmButton = nullptr;
  AM_ViewControl* mDisagreeButton = nullptr;
  AM_ViewControl* mAbortLabel = nullptr;
  AM_ViewControl* mConfirmLabel = nullptr;
  AM_ViewControl* mDisagreeLabel = nullptr;
  AM_ViewControl* mHeadlineLabel = nullptr;
  AM_ViewControl* mMessageLabel = nullptr;

 private:
  // The control of that name below the root, its text set when given; null (logged, the
  // failure noted) when missing.
  AM_ViewControl* findPart(const char* name, const std::string* text, bool& failed);
};

// One button "OK"; confirm and abort end it.
class AM_View_SimpleMessageBox : public AM_View_BaseModalMessageBox {
 public:
  AM_View_SimpleMessageBox(AM_ViewMan* viewMan, std::string headline, std::string message);
  void onConfirmButtonClicked() override;
  void onAbortButtonClicked() override;
  void onDisagreeButtonClicked() override;
};

// "Base Latency Reset" (the engine reset the base latency after irregular host buffers).
class AM_View_BaseLatencyEmergencyMessageBox : public AM_View_SimpleMessageBox {
 public:
  static const char kMessage[];
  explicit AM_View_BaseLatencyEmergencyMessageBox(AM_ViewMan* viewMan);
};

// "File Missing": a wavetable file named by a preset was not found.
class AM_View_WavetableFileMissingMessageBox : public AM_View_SimpleMessageBox {
 public:
  AM_View_WavetableFileMissingMessageBox(AM_ViewMan* viewMan, const char* fileName);
};

// Hides ("PresetBrowserOVL", "TagPane", "GeneralLinkOVL") the visible overlay panes, marking
// each in memory, or (hide false) shows again those marked that are still hidden.
void hideOverlayPanes(std::uint8_t (&memory)[3], bool hide, AM_ViewMan* viewMan);
