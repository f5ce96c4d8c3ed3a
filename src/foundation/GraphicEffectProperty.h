#pragma once
// GraphicEffectProperty: a handle on one adjustable numeric property of a layered graphic's
// effect, which the editor's graphic control changes in design mode by mouse wheel or drag.
// The handle knows where the value lives, its type, its range and how much one unit of mouse
// movement changes it; addScaled applies one movement.
//
// Thread: [editor]. The handle does not own its target.
#include <cstdint>

class GraphicEffectProperty {
 public:
  enum Kind : std::int32_t {
    kFloat = 0,  // target is a float
    kInt = 1,    // target is an int32_t
    kFlag = 3,   // target is an on/off byte (uint8_t)
  };

  std::int32_t kind = kFloat;
  void* target = nullptr;  // the value, of the type the kind names; not owned
  float minimum = 0.0f;
  float maximum = 1.0f;
  float scale = 1.0f;  // change of the value per unit of movement

  // Changes the target by delta x scale within [minimum, maximum]. Integers step by the
  // product truncated toward zero and are limited by the truncated bounds; a float outside the
  // 32-bit range (or NaN) converts to -2147483648. A flag becomes 1 for delta > 0, else 0.
  // Other kinds, and a handle without target, are left alone.
  void addScaled(float delta);
};
