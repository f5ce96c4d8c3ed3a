#pragma once
// AM_WireJack: what the input and the output jack of a patch cable share: the face (the
// "WirePlug" graphic in slot 0, the "Ring" fill, the "Inner" frame) and the description lines,
// in which the "Wire" colour slot is written as none: a cable's colour is the patch's, not the
// setup's.
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_ViewControl.h"

class AM_WireJack : public AM_ViewControl {
 public:
  void writeSetupLines(std::string* out) override;
  void draw(AM_Context* context) override;

 protected:
  // The jack's colour slots of the ring, the inner frame and the cable.
  struct Slots {
    std::int32_t ring, inner, wire;
  };
  AM_WireJack(AM_ViewMan* viewMan, const AM_Rect& bounds, Slots slots)
      : AM_ViewControl(viewMan, bounds), mSlots(slots) {}

 private:
  const Slots mSlots;
};
