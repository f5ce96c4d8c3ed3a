#pragma once
// AM_PluginEditor: one open editor as every plug-in format shows it. The format hands it the
// view interface it derives from AM_View_Interface (its door to the engine) and the host's
// window; the editor host makes the rest and takes it down again:
//
//   AM_PluginEditor editor(viewInterface, &instance.changedParameters);
//   if (!editor.open(hostWindow, description, AM_PluginEditor::locateDataFolder(description)))
//     ...;                                   // no display, or the host's window is gone
//   editor.width(), editor.height();         // the editor's size after loading (scaled)
//   editor.setHostResizeRequest(...);        // how the format asks its host for a size
//   // the format keeps it going from its host's timer, idle or descriptor calls:
//   editor.drive().timerTick() / idle() / descriptorReady(), on editor.connectionFd()
//   editor.close();                          // or the destructor
//
// Opening makes the AGG view manager for the view interface (which attaches the interface), gives
// it the process description and the data folder's "Scripts", "Images" and "Fonts", loads the
// product's GUI description through the framework's start-up (a missing data folder or setup
// gives the framework's fallback pane) and shows it in an AM_WindowsWindow child of the host's
// window. Closing leaves nothing: the window, the shared X connection's use, the preset lists
// the editor made and the view manager are gone, and the drive calls do nothing.
//
// The timer step (what drive() runs every 25 ms): first the parameters other threads marked in
// the instance's AM_ChangedParameterSet reach their controls through extern_setParameter with
// the engine's current value, then the view manager's step draws them with everything else, so a
// change shows within one tick.
//
// Thread: [editor] for everything: the host's UI thread. Other threads only mark the set.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "AM_EditorDrive.h"
#include "AM_EditorTypes.h"
#include "AM_GraphicsTypes.h"

class AM_AGG_ViewMan;
class AM_ChangedParameterSet;
class AM_EditorDropSession;
class AM_View_Interface;
class AM_WindowsWindow;
struct ProcessDescription;

class AM_PluginEditor final : public AM_EditorPump {
 public:
  // The editor's size at the default interface scale.
  static constexpr std::int32_t kDefaultWidth = 1200;
  static constexpr std::int32_t kDefaultHeight = 600;

  // Both must outlive the editor; the set may be null (nothing drains).
  explicit AM_PluginEditor(AM_View_Interface& viewInterface,
                           AM_ChangedParameterSet* changed = nullptr);
  ~AM_PluginEditor() override;
  AM_PluginEditor(const AM_PluginEditor&) = delete;
  AM_PluginEditor& operator=(const AM_PluginEditor&) = delete;

  // The product's data folder ("<product>.data") for the description's product name, found the
  // way the rest of the plug-in finds it; nothing when it is missing.
  static std::optional<std::filesystem::path> locateDataFolder(
      const ProcessDescription& description);

  // Opens the editor in the host's window (see the top). False, with nothing left behind, when
  // it is open already or its window cannot be made (logged).
  bool open(AM_XWindowId parent, const ProcessDescription& description,
            const std::optional<std::filesystem::path>& dataFolder);
  void close();
  bool isOpen() const { return mWindow != nullptr; }
  // The size open would give the editor, from the same start-up without a window (what a host
  // asks before it opens the editor): the data folder's setup at the instance's interface
  // scale. The view manager is gone again afterwards. Nothing while open.
  std::optional<AM_Rect> measure(const ProcessDescription& description,
                                 const std::optional<std::filesystem::path>& dataFolder);

  // The editor's size in pixels: the window's while open, else the default.
  std::int32_t width() const;
  std::int32_t height() const;
  // The editor's rectangle as the view manager's start-up left it (0 0 1200 600 before).
  const AM_Rect& editorRect() const { return mEditorRect; }

  // Resizes the editor's window; askHost also asks the host through the resize request (not
  // when the host itself gave the size). False for a size the window refuses or when closed.
  bool resize(std::int32_t width, std::int32_t height, bool askHost);
  // How the format asks its host for a new editor size; kept across open and close.
  void setHostResizeRequest(std::function<void(std::int32_t, std::int32_t)> request);

  // The drive the format calls from its host's timer, idle or descriptor calls.
  AM_EditorDrive& drive() { return mDrive; }
  // The X connection's descriptor (readable when events wait); -1 when closed.
  int connectionFd() const;

  // AM_EditorPump: the window's events; the timer step described at the top. Nothing when closed.
  void processEvents() override;
  void processQueuedEvents() override;
  void timerStep() override;

  AM_AGG_ViewMan* viewMan() const { return mViewMan.get(); }
  AM_WindowsWindow* window() const { return mWindow.get(); }
  AM_View_Interface& viewInterface() const { return mViewInterface; }

 private:
  // Pushes the marked parameters' current values to their controls.
  void drainChangedParameters();
  // The view manager over the view interface, started up with the data folder's setup.
  void startViewMan(AM_XWindowId parent, const ProcessDescription& description,
                    const std::optional<std::filesystem::path>& dataFolder);

  AM_View_Interface& mViewInterface;
  AM_ChangedParameterSet* mChanged;
  std::unique_ptr<AM_AGG_ViewMan> mViewMan;
  std::unique_ptr<AM_WindowsWindow> mWindow;
  // Files dragged onto the window from other applications, to the view manager's receivers.
  std::unique_ptr<AM_EditorDropSession> mDropSession;
  std::function<void(std::int32_t, std::int32_t)> mHostResize;
  bool mAskHost = true;  // false while a size the host gave is applied
  AM_Rect mEditorRect{0.0f, 0.0f, float(kDefaultWidth), float(kDefaultHeight)};
  AM_EditorDrive mDrive{*this};
};
