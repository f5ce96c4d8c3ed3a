#pragma once
// The parameter ports of controls: a control class declares its ports in a static table of
// ParameterPortDescription records (index, name, the value-type codes it accepts), and every
// instance keeps one ParameterPort per description, bound to at most one parameter of the
// editor's parameter provider (AM_View_Interface).
//
//   static const std::uint32_t kLayerTypes[] = {k_int, k_meter};
//   static const ParameterPortDescription kPorts[] = {{0, "LayerMem", 2, kLayerTypes}};
//
// Accepted types are whole 32-bit value-type codes: a port that lists 4 (a chunk) does not
// accept 0x104 (a packed array), and the reverse. Listener ports (a control following another
// control's port) are described by the same record.
//
// Thread: [editor]; the description tables are constant.
#include <cstdint>

class AM_ViewControl;
class AM_ValueToStringObject;
struct ParameterInfo;

struct ParameterPortDescription {
  std::int32_t index;
  char name[32];
  std::int32_t typeCount;
  const std::uint32_t* types;  // typeCount codes

  // Whether a value-type code is one of the accepted codes.
  bool accepts(std::uint32_t valueType) const {
    for (std::int32_t i = 0; i < typeCount; ++i)
      if (types[i] == valueType) return true;
    return false;
  }
};

struct ParameterPort {
  const ParameterPortDescription* description = nullptr;
  AM_ViewControl* control = nullptr;         // the owning control
  const ParameterInfo* parameter = nullptr;  // the bound record; null when unbound
  // Added to the bound parameter's index by a rack rebinding a repeated unit; the description
  // writer subtracts it again.
  std::int32_t parameterOffset = 0;
  // Listener ports of other controls attached to this port.
  std::int32_t listenerCount = 0;
  // The formatter of the value text (a value-to-string object of the registrar), not owned.
  AM_ValueToStringObject* valueToString = nullptr;
  // The last value shown for parameters of value kinds 0, 1 and 2.
  float value = 0.0f;
};
