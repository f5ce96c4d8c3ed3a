#pragma once
// iView_PropertyInterface: the look properties an editor object offers for design-mode editing
// and for its GR_PROPERTY lines, as a list of AM_View_Property descriptors. Objects without look
// properties (colours among them) keep the empty list of the base.
//
// Thread: [editor].
#include <cstdint>

struct AM_View_Property {
  enum Kind : std::int32_t {
    kFloat = 0,
    kInt = 1,  // an integer, or an index into enumNames
    kString = 2,
    kBool = 3,
  };
  std::int32_t kind = kFloat;
  char name[32] = {};
  const char (*enumNames)[32] = nullptr;  // null, or enumCount names
  std::int32_t enumCount = 0;
  void* value = nullptr;  // the property's storage in its object, of the kind's type
  float minimum = 0.0f;
  float maximum = 1.0f;
  float defaultValue = 0.0f;
  float step = 0.01f;
};

class iView_PropertyInterface {
 public:
  virtual ~iView_PropertyInterface() = default;
  virtual std::int32_t propertyCount() const { return 0; }
  // Null for an index outside 0 .. propertyCount() - 1.
  virtual AM_View_Property* propertyAt(std::int32_t /*index*/) { return nullptr; }
};
