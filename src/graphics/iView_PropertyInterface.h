#pragma once
// iView_PropertyInterface: the look properties an editor object offers for design-mode editing
// and for its GR_PROPERTY lines, as a list of AM_View_Property descriptors. Objects without look
// properties (colours among them) keep the empty list of the base.
//
// Thread: [editor].
#include <cstdint>

class iView_PropertyInterface;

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
  void* value = nullptr;  // the property's storage in its object: float, int32_t, char[], bool
  float minimum = 0.0f;
  float maximum = 1.0f;
  float defaultValue = 0.0f;
  float step = 0.01f;
  std::int32_t capacity = 0;  // kString: the size of the value buffer in bytes, NUL included

  static AM_View_Property makeFloat(const char* name, float* value, float minimum, float maximum,
                                    float defaultValue, float step);
  static AM_View_Property makeInt(const char* name, std::int32_t* value, float minimum,
                                  float maximum, float defaultValue,
                                  const char (*enumNames)[32] = nullptr,
                                  std::int32_t enumCount = 0);
  static AM_View_Property makeString(const char* name, char* value, std::int32_t capacity);
  static AM_View_Property makeBool(const char* name, bool* value, bool defaultValue);

  // Sets the object's property of that name from a text of the GUI description (the first
  // property of the name): a float read with "%f" and an integer without names with "%d", both
  // without a range check; an integer with names takes the index of the name that equals the
  // text, else the text as a whole base-10 number, else -1, and a result outside minimum ..
  // maximum becomes the default cut to an integer; a string is copied, cut to its capacity; a
  // bool is true exactly for "YES". An unknown name changes nothing.
  static void Property_string(iView_PropertyInterface& object, const char* name, const char* text);
  // Sets this property from a text by the same rules.
  void setFromText(const char* text);
};

class iView_PropertyInterface {
 public:
  virtual ~iView_PropertyInterface() = default;
  virtual std::int32_t propertyCount() const { return 0; }
  // Null for an index outside 0 .. propertyCount() - 1.
  virtual AM_View_Property* propertyAt(std::int32_t /*index*/) { return nullptr; }
};
