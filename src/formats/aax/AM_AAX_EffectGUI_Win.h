#pragma once
// AM_AAX_EffectGUI_Win: the AAX editor, the GUI object the host makes through proc pointer 1 of
// an effect (createEffectGUI). CreateViewContainer builds the editor in the host's view
// container: the parameter provider (AM_AAX_ViewInterface), the view manager on the product's
// data folder, and the editor window as a child of the container's window; the container is
// told the editor's size. DeleteViewContainer takes them down again. The host's GUI idle
// (TimerWakeup) hands the effect's notices to the controls and drives the window (events, and
// the timer step at most every 25 ms).
//
// Thread: [host], the thread the host runs the GUI on.
#include <memory>

#include "AAX_CEffectGUI.h"

class AM_AAX_ViewInterface;
class AM_AGG_ViewMan;
class AM_EditorDrive;
class AM_WindowsWindow;

class AM_AAX_EffectGUI_Win final : public AAX_CEffectGUI {
 public:
  // Before an editor is open.
  static constexpr float kClosedSide = 300.f;

  AM_AAX_EffectGUI_Win();
  ~AM_AAX_EffectGUI_Win() override;

  // The root view's height and width while the editor is open, 300 x 300 before.
  AAX_Result GetViewSize(AAX_Point* size) const override;
  // An automatable parameter the host changed reaches its controls (meters and preset-only
  // parameters excepted). The master bypass reads as parameter 0.
  AAX_Result ParameterUpdated(const char* id) override;
  AAX_Result TimerWakeup() override;

  AM_AAX_ViewInterface* viewInterface() const { return mViewInterface.get(); }
  AM_AGG_ViewMan* viewMan() const { return mViewMan.get(); }
  AM_WindowsWindow* window() const { return mWindow.get(); }

 protected:
  void CreateViewContents() override;
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

 private:
  std::unique_ptr<AM_AAX_ViewInterface> mViewInterface;
  std::unique_ptr<AM_AGG_ViewMan> mViewMan;
  std::unique_ptr<AM_WindowsWindow> mWindow;
  std::unique_ptr<AM_EditorDrive> mDrive;
};

// Proc pointer 1 of every effect: a new AM_AAX_EffectGUI_Win, as its AAX_CEffectGUI.
void* createEffectGUI();
