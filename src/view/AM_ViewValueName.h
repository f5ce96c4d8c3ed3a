#pragma once
// One entry of a control's value-name list: an integer value and the name it shows ("Sine" for
// 0). Lists end with an entry whose name is empty. Typed key entry looks names up in them.
//
// Thread: [editor]; plain values.
#include <cstdint>

struct AM_ViewValueName {
  std::int32_t value = 0;
  char name[32] = {};
};
