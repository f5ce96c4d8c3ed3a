#pragma once
// What the AAX effect parameters need of the AAX editor's parameter provider: the editor
// registers one through the custom-data channel while it is open, and the effect tells it of
// engine changes the host does not carry (parameters that are not automatable, a preset that
// changed).
//
// Thread: called on the thread from which the engine reports [any]; an implementation hands
// the news to its editor thread.
#include <cstdint>

class AM_AAX_ViewInterface {
 public:
  virtual ~AM_AAX_ViewInterface() = default;
  // A parameter (internal index) has a new value.
  virtual void extern_setParameter(std::int32_t index, float value) = 0;
  // The engine loaded another preset.
  virtual void presentPresetChanged() = 0;
};
