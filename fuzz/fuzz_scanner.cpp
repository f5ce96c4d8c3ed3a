// Fuzzes the scanner with arbitrary input lines against the formats the program reads its
// files with, and with arbitrary formats over a fixed set of targets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AM_Format.h"

namespace {

const char* const kFormats[] = {
    "%d",
    "%f",
    "%X",
    "%u",
    "%d %d",
    "THEME name='%s'",
    "Page%d:%s, %d, %d, %d, %d",
    "%d:%s\"%s\" ",
    "%d:%d=%s:%s, %s, %d, %s, %s //%s:%s",
    "V_PROPERTY name='Preference' id='%d' value='%s'",
    "%s=%f",
    "%c%d",
    "%S:%d",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t selector = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::int32_t i1 = 0, i2 = 0, i3 = 0, i4 = 0, i5 = 0;
  std::uint32_t u = 0;
  float f = 0;
  char c = 0;
  char s1[32], s2[8], s3[64], s4[2], s5[32];

  if (selector & 0x80) {
    // The data is the format: every kind of target is offered in turn.
    try {
      AM_STD::sscanfArgs("12 ab 3,5 ff x", text.c_str(), &i1, s1, &f, &u, &c, s2, &i2);
    } catch (const char*) {
      // A format asking for targets it was not given is refused by the argument list.
    }
    return 0;
  }
  const char* format = kFormats[selector % (sizeof kFormats / sizeof kFormats[0])];
  try {
    AM_STD::sscanfArgs(text.c_str(), format, &i1, s1, &i2, s2, &i3, s3, &i4, s4, &f, s5, &i5);
  } catch (const char*) {
  }
  try {
    AM_STD::sscanfArgs(text.c_str(), format, &i1, &i2, &i3, &i4, &i5, &f, &u, &c);
  } catch (const char*) {
  }
  return 0;
}
