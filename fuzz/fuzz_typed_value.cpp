// Fuzzes the reading of typed values: every value-to-string kind reads the input as a typed text
// for a continuous and an integer parameter; a text that is read gives a finite value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_ValueToStringObject.h"
#include "ParameterInfo.h"

// Runs each input through 26 parses, 13 kinds times two parameter types, and stops the process at
// the first accepted text that yields NaN or infinity.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and kept for the life of the process, so any state a kind held would
  // carry over into later inputs.
  static const std::vector<std::unique_ptr<AM_ValueToStringObject>> kinds = [] {
    std::vector<std::unique_ptr<AM_ValueToStringObject>> made;
    made.emplace_back(new AM_ValueToStringObject("generic"));
    made.emplace_back(new AM_UnitValueToStringObject("ratio"));
    made.emplace_back(new AM_UnitValueToStringObject("hertz"));
    made.emplace_back(new AM_UnitValueToStringObject("msec"));
    made.emplace_back(new AM_UnitValueToStringObject("percent"));
    made.emplace_back(new AM_UnitValueToStringObject("dbval"));
    made.emplace_back(new AM_UnitValueToStringObject("ips"));
    made.emplace_back(new AM_BtnValueToStringObject("onoff", "Off", "On"));
    made.emplace_back(new AM_UnitValueToStringObject("semitones"));
    made.emplace_back(new AM_UnitValueToStringObject("cents"));
    made.emplace_back(new AM_UnitValueToStringObject("envtime"));
    made.emplace_back(new AM_UnitValueToStringObject("pitchhz"));
    made.emplace_back(new AM_UnitValueToStringObject("sixteenths"));
    return made;
  }();
  // The copy adds the terminator the raw bytes lack. Since c_str() is passed on, an embedded NUL
  // ends the text: the bytes "12", NUL, "34" are read as "12".
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::uint32_t type : {std::uint32_t(k_float), std::uint32_t(k_int)}) {
    ParameterInfo record;
    makeParameterInfo(record, "X", "X", type, -1000, 1000, 0, "");
    for (const auto& kind : kinds) {
      float value = 0.0f;
      // A refused text is a normal outcome, and value is then not looked at.
      if (!kind->parseValue(nullptr, &record, text.c_str(), value)) continue;
      // Only finiteness is checked, so an accepted 5000 passes despite the record's 1000.
      if (!std::isfinite(value)) std::abort();
    }
  }
  return 0;
}
