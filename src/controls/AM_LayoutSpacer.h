#pragma once
// AM_Layout::Spacer ("Layout-Spacer"): an empty element of the layout containers that takes
// room by its resize settings and can draw a separator line across its middle or along one
// edge: horizontal when the spacer is wider than high, else vertical.
//
//   CONTROL type='Layout-Spacer' name='Gap' bounds='0 0 100 10' parent='List'
//   PROPERTY control='Gap' name='Line Align' id='0' value='max'   // along the bottom edge
//
// Outside design mode the spacer is no target of the mouse: clicks reach what lies behind it.
//
// Thread: [editor].
#include <cstdint>

#include "AM_Layout.h"

namespace AM_Layout {

class Spacer : public AM_ViewControl, public ResizeSetable {
 public:
  static const AM_ControlTraits kTraits;

  // Line size 1, centred; colour "Line" from the editor's defaults, no background.
  Spacer(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void draw(AM_Context* context) override;

  void setLineSize(float size) { mLineSize = size; }
  void setLineAlign(std::int32_t align) { mLineAlign = align; }

 protected:
  AM_ViewControl* controlInPointOwn(const AM_Point& point, bool relative,
                                    AM_ViewControl* candidate) override;

 private:
  static constexpr std::int32_t kPropertyCount = 2 + ResizeSetable::kPropertyCount;

  float mLineSize = 1.0f;
  std::int32_t mLineAlign = kCenter;
  AM_View_Property mProperties[kPropertyCount];
};

}  // namespace AM_Layout
