/*
 * Turns look settings into text lines and back through records that point straight at the fields
 * of their owner. The make functions build a record of name, kind, pointer and default. The writer
 * reads the field through that pointer, and setFromText stores into it. The kind alone decides the
 * cast on both sides, so it must match the real type of the field, and the field must outlive its
 * record. Reading starts with a search by name, so a name should occur once per owner.
 */
#include "AM_ViewProperty.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_GraphicsTypes.h"

namespace {

// At most size - 1 bytes of the name are copied and the last byte is left alone, so the name field
// must start out zeroed for a long name to end properly.
AM_View_Property named(std::int32_t kind, const char* name, void* value) {
  AM_View_Property p;
  p.kind = kind;
  // A plain copy: every control fills its records when it is made, thousands per setup.
  if (name) std::strncpy(p.name, name, sizeof p.name - 1);
  p.value = value;
  return p;
}

// The whole text as a base-10 number (sign and digits only), saturated to the int range.
bool wholeNumber(const char* text, std::int32_t& out) {
  // Refused text leaves out untouched; an empty text or a lone sign fails at the first digit test.
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  std::int64_t v = 0;
  // Once v exceeds 2147483648 it stops growing but the digits are still consumed, so long input
  // cannot overflow 64 bits and the end test below still works: "99999999999" stops at 9999999999
  // and is returned as 2147483647.
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v <= 2147483648LL) v = v * 10 + (*p - '0');
  // Anything behind the digits refuses the whole text, so "1.5" is not read as 1.
  if (*p != 0) return false;
  if (negative) v = -v;
  out = std::int32_t(v > 2147483647LL ? 2147483647LL : (v < -2147483648LL ? -2147483648LL : v));
  return true;
}

}  // namespace

AM_View_Property AM_View_Property::makeFloat(const char* name, float* value, float minimum,
                                             float maximum, float defaultValue, float step) {
  AM_View_Property p = named(kFloat, name, value);
  p.minimum = minimum;
  p.maximum = maximum;
  p.defaultValue = defaultValue;
  p.step = step;
  return p;
}

AM_View_Property AM_View_Property::makeInt(const char* name, std::int32_t* value, float minimum,
                                           float maximum, float defaultValue,
                                           const char (*enumNames)[32], std::int32_t enumCount) {
  AM_View_Property p = named(kInt, name, value);
  p.minimum = minimum;
  p.maximum = maximum;
  p.defaultValue = defaultValue;
  p.step = 1.0f;
  p.enumNames = enumNames;
  // Without a name table the count is forced to 0, so a positive count implies that there are
  // names to index.
  p.enumCount = enumNames ? enumCount : 0;
  return p;
}

AM_View_Property AM_View_Property::makeString(const char* name, char* value,
                                              std::int32_t capacity) {
  AM_View_Property p = named(kString, name, value);
  p.capacity = capacity;
  return p;
}

AM_View_Property AM_View_Property::makeBool(const char* name, bool* value, bool defaultValue) {
  AM_View_Property p = named(kBool, name, value);
  // The default is held as a float; the writer tests it against exactly 1.0f.
  p.defaultValue = defaultValue ? 1.0f : 0.0f;
  return p;
}

AM_View_Property* findProperty(iView_PropertyInterface& properties, const char* name) {
  if (!name) return nullptr;
  const std::int32_t count = properties.propertyCount();
  for (std::int32_t i = 0; i < count; ++i) {
    AM_View_Property* p = properties.propertyAt(i);
    if (p && std::strcmp(p->name, name) == 0) return p;
  }
  return nullptr;
}

// Records that are null or have no field are skipped, but i still counts them, so a logged index
// is the one propertyAt takes.
void writePropertyLines(std::string& out, iView_PropertyInterface& properties, const char* keyword,
                        const char* ownerAttribute, const char* ownerName, std::int32_t id,
                        bool logEach) {
  const char* owner = ownerName ? ownerName : "";
  const std::int32_t count = properties.propertyCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const AM_View_Property* p = properties.propertyAt(i);
    if (!p || !p->value) continue;
    if (logEach) AM_STD::debugPrintf("%d %s Property %s", i, owner, p->name);
    // Only the short value format is spliced into the format string. Names and values go in as
    // arguments, so a percent sign in them is printed as it stands.
    auto line = [&](const char* valueFormat, auto value) {
      const std::string format =
          std::string("\n%s %s='%s' name='%s' id='%d' value='") + valueFormat + "'";
      out += AM_STD::format(format.c_str(), keyword, ownerAttribute, owner, p->name, id, value);
    };
    switch (p->kind) {
      case AM_View_Property::kFloat: {
        const float v = *static_cast<const float*>(p->value);
        if (v == p->defaultValue) break;
        // The default test before this is exact while the text is rounded: with step 1 and default
        // 0, a value of 0.004 is still written, as "0.00".
        line(p->step < 0.01f ? "%.5f" : "%.2f", double(v));
        break;
      }
      case AM_View_Property::kInt: {
        const std::int32_t v = *static_cast<const std::int32_t*>(p->value);
        if (v == truncToInt(p->defaultValue)) break;
        // An index outside the table or with an empty name goes out as a number, which setFromText
        // accepts for enumerations too.
        if (p->enumNames && v >= 0 && v < p->enumCount && p->enumNames[v][0] != 0) {
          line("%s", std::string(p->enumNames[v], strnlen(p->enumNames[v], 31)));
        } else {
          line("%d", v);
        }
        break;
      }
      case AM_View_Property::kString: {
        const auto* text = static_cast<const char*>(p->value);
        // The capacity bounds the read even without a terminator; a negative one counts as 0
        // instead of wrapping to a huge size.
        line("%s", std::string(text, strnlen(text, std::size_t(std::max(p->capacity, 0)))));
        break;
      }
      case AM_View_Property::kBool: {
        const bool v = *static_cast<const bool*>(p->value);
        if (v == (p->defaultValue == 1.0f)) break;
        line("%s", v ? "YES" : "NO");
        break;
      }
      default:
        break;
    }
  }
}

void writeGraphicPropertyLines(std::string& out, iView_PropertyInterface& properties,
                               const char* ownerName, std::int32_t id) {
  writePropertyLines(out, properties, "GR_PROPERTY", "graphic", ownerName, id, true);
}

void AM_View_Property::Property_string(iView_PropertyInterface& object, const char* name,
                                       const char* text) {
  // A name the object does not have is ignored silently.
  if (AM_View_Property* p = findProperty(object, name)) p->setFromText(text);
}

// Null text is treated as empty, whose effect depends on the kind: a float keeps its value, a
// string is emptied and a bool becomes false.
void AM_View_Property::setFromText(const char* text) {
  AM_View_Property* p = this;
  if (!p->value) return;
  const char* value = text ? text : "";
  switch (p->kind) {
    case kFloat: {
      // Only a number the writer can give back is taken: "nan" or "inf" would read as 0 (or
      // saturate to infinity) and the next save would write something else than was read.
      const char* digits = value;
      while (*digits == ' ' || *digits == '\t') ++digits;
      if (*digits == '-' || *digits == '+') ++digits;
      const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
      float number = 0.0f;
      // A digit must follow the optional sign, directly or after one decimal mark, which keeps out
      // words. The number is scanned into a local, so a refused text leaves the field unchanged.
      if (!(isDigit(digits[0]) || ((digits[0] == '.' || digits[0] == ',') && isDigit(digits[1]))) ||
          AM_STD::sscanfArgs(value, "%f", &number) != 1 || !std::isfinite(number)) {
        AM_STD::debugPrintf("property %s: '%s' is no finite number and is refused", p->name, value);
        break;
      }
      *static_cast<float*>(p->value) = number;
      break;
    }
    case kInt: {
      auto* target = static_cast<std::int32_t*>(p->value);
      if (!p->enumNames) {
        AM_STD::sscanfArgs(value, "%d", target);
        break;
      }
      std::int32_t v = -1;
      bool found = false;
      // The first empty name ends the search, even when enumCount is larger.
      for (std::int32_t i = 0; i < p->enumCount && p->enumNames[i][0] != 0; ++i) {
        // With the text shorter than 32 bytes the comparison reaches its terminator, so only the
        // full name matches: "norm" does not select "normal".
        if (std::strncmp(p->enumNames[i], value, 32) == 0 && std::strlen(value) < 32) {
          v = i;
          found = true;
          break;
        }
      }
      if (!found && !wholeNumber(value, v)) v = -1;
      // For a property with range 1 to 12 and default 1, an unknown name leaves -1 and "40" gives
      // 40; both are out of range and become 1. Where the minimum is -1 or less, an unknown name
      // would stay -1.
      if (float(v) < p->minimum || float(v) > p->maximum) v = truncToInt(p->defaultValue);
      *target = v;
      break;
    }
    case kString: {
      AM_STD::debugPrintf("AM_View_Property::Property_string %s - %s", p->name, value);
      if (p->capacity <= 0) break;
      // One byte is kept for the terminator: a capacity of 32 stores at most 31 bytes.
      const std::size_t room = std::size_t(p->capacity) - 1;
      auto* target = static_cast<char*>(p->value);
      const std::size_t length = strnlen(value, room);
      std::memcpy(target, value, length);
      target[length] = 0;
      break;
    }
    // Only the exact text "YES" gives true; "yes" and "1" give false.
    case kBool:
      *static_cast<bool*>(p->value) = std::strcmp(value, "YES") == 0;
      break;
    default:
      break;
  }
}
