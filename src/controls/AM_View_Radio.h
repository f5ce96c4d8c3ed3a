#pragma once
// AM_View_Radio ("Radio/Buttongroup"): the bits of up to eight integer parameters as rows of
// "On"/"Off", one row per set bit of each bound port's maximum (a maximum of 7 gives three rows,
// 1 one more). A click flips the row's bit in its port's value; a context click opens the menu
// of the row's parameter. Colours as the on-off button's (AM_View_Button.h).
//
//   CONTROL type='Radio/Buttongroup' name='Voices' bounds='10 10 40 100' parent='Main'
//   PARAMETER control='Voices' port='Radio 1' module='Osc' parameter='VMask'
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_ViewControl.h"

class AM_View_Radio : public AM_ViewControl {
 public:
  static constexpr std::int32_t kPorts = 8;

  static const AM_ControlTraits kTraits;

  AM_View_Radio(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void draw(AM_Context* context) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override {
    mouseDown(point, modifiers);
  }

  // The rows of the bound ports (bits of their maxima), as the last draw or click counted them.
  std::int32_t rowCount();
  std::int32_t menuPort() const { return mMenuPort; }

 private:
  struct Row {
    std::int32_t port;
    std::int32_t bit;
  };
  // The rows in order: each bound port's set bits of its maximum, lowest first.
  std::vector<Row> rows();

  std::int32_t mTextAlignment[2] = {1, 1};
  float mFontSize = 9.0f;
  float mTextOffset = -2.0f;
  std::int32_t mRows = 0;
  std::int32_t mMenuPort = 0;
};
