#pragma once
// GraphicEffectProperty: the step a drag or the wheel makes on a look property of the layered
// graphic editor's strips (AM_ViewGraphicControl).
//
// Thread: [editor].
#include "iView_PropertyInterface.h"

namespace GraphicEffectProperty {

// Adds x steps to the property's value: a float by x x step, limited to its range; an integer by
// the whole part of x x step, limited to the whole parts of its range (a value no int holds
// counts as the smallest int); a flag becomes x > 0. Strings are left alone, and so is a
// property without storage.
void addScaled(AM_View_Property& property, float x);

}  // namespace GraphicEffectProperty
