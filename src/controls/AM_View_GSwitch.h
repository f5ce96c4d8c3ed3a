#pragma once
// AM_View_GSwitch ("GSwitch"): the small button that opens the editor's look menu: the skins
// (with "make default"), fourteen interface sizes from 70% to 200% ("100% - 1200 x 600"), text
// antialiasing and the graphics gamma. It binds itself to the core parameters "PCore" "GFile"
// (the chosen skin's name) and "GScale" (the size: 0 for 100%, -3 for 70%), so both travel with
// the plug-in's state.
//
//   CONTROL type='GSwitch' name='Look' bounds='1180 4 16 16' parent='Main'
//
// A size asks the view manager for the new scale, which resizes the host window; a skin is
// loaded on the next timer step (the reload replaces this control).
//
// Thread: [editor].
#include <cstdint>

#include "AM_MenuCommand.h"
#include "AM_ViewControl.h"

class AM_View_GSwitch : public AM_ViewControl {
 public:
  static constexpr std::int32_t kSizeCount = 14;
  // Menu command kinds (the index in the upper 16 bits).
  static constexpr std::int32_t kKindScale = AM_MenuCommand::kOwn;
  static constexpr std::int32_t kKindSkin = AM_MenuCommand::kChooseIndex;
  static constexpr std::int32_t kKindAntialiasing = AM_MenuCommand::kAntialiasing;
  static constexpr std::int32_t kKindGamma = AM_MenuCommand::kGamma;
  static constexpr std::int32_t kMakeDefaultIndex = 999;

  static const AM_ControlTraits kTraits;

  AM_View_GSwitch(AM_ViewMan* viewMan, const AM_Rect& bounds);

  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;

  // The size of row k (1..14): 0.7 .. 2.0.
  static float sizeFactor(std::int32_t k) { return float(k + 6) / 10.0f; }

 private:
  // Sends the skin's name to "GFile", cut on a character boundary to the parameter's size.
  void sendSkinName(const char* name);
};
