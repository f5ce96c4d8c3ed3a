#pragma once
// The editor side of an AAX instance: the GUI object the host makes through proc pointer 1 of an
// effect, the host's view container it builds its window in, and the calls through which the
// GUI reaches its effect parameters.
//
// The host's order:
//   gui->Initialize(&effectParameters);      // the instance's effect parameters
//   gui->GetViewSize(&size);                 // any time; the size before a container exists too
//   gui->SetViewContainer(&container);       // CreateViewContainer: the editor opens in it
//   gui->TimerWakeup();                      // the host's GUI idle, on the GUI's thread
//   gui->ParameterUpdated("1a");             // a parameter the host changed (automation, echo)
//   gui->SetViewContainer(nullptr);          // DeleteViewContainer
//   delete gui;
//
// Sizes are AAX_Points: the vertical extent (height) first, the horizontal (width) second.
//
// Thread: [host] for everything, the thread the host runs the GUI on.
#include <cstdint>

#include "AAX_IEffectParameters.h"
#include "AAX_Types.h"

struct AAX_Point {
  float vert = 0.f;  // height
  float horz = 0.f;  // width
};

// Modifier bits of AAX_IViewContainer::GetModifiers.
inline constexpr std::uint32_t AAX_MODIFIER_SHIFT = 1;
inline constexpr std::uint32_t AAX_MODIFIER_SECONDARY = 2;  // the right button or the Super key
inline constexpr std::uint32_t AAX_MODIFIER_CONTROL = 4;
inline constexpr std::uint32_t AAX_MODIFIER_ALT = 8;

// The host's container of the GUI's window.
class AAX_IViewContainer {
 public:
  virtual ~AAX_IViewContainer() = default;
  // The host's native window the editor opens in (an X window id), 0 without one.
  virtual std::uint64_t GetNativeWindow() const = 0;
  // The editor's size: the host fits its frame around it.
  virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
  // The modifier keys the host sees held, or-ed into *modifiers.
  virtual AAX_Result GetModifiers(std::uint32_t* modifiers) const = 0;
  // A mouse-down on a parameter's control that the host handles itself (its automation menu).
  virtual AAX_Result HandleParameterMouseDown(const char* id, std::uint32_t modifiers) = 0;
};

class AAX_CEffectGUI {
 public:
  AAX_CEffectGUI() = default;
  virtual ~AAX_CEffectGUI() = default;
  AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
  AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

  // [host] Keeps the effect parameters (alive until the GUI is deleted) and runs
  // CreateViewContents. -20004 for none.
  AAX_Result Initialize(AAX_IEffectParameters* effectParameters);
  // [host] A container: CreateViewContainer runs with it. Null: DeleteViewContainer runs and the
  // container is forgotten. A second container replaces the first (deleted, then created).
  AAX_Result SetViewContainer(AAX_IViewContainer* container);

  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
  // A parameter changed in the host.
  virtual AAX_Result ParameterUpdated(const char* /*id*/) { return AAX_SUCCESS; }
  // The host's GUI idle.
  virtual AAX_Result TimerWakeup() { return AAX_SUCCESS; }

 protected:
  virtual void CreateViewContents() {}
  virtual void CreateViewContainer() {}
  virtual void DeleteViewContainer() {}
  AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

 private:
  AAX_IEffectParameters* mEffectParameters = nullptr;
  AAX_IViewContainer* mViewContainer = nullptr;
};
