#include "AM_FormatToStdString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "AM_DebugLog.h"

namespace {

// Where a growing buffer gives up: a formatter that keeps failing must not eat the memory.
constexpr std::size_t kMaxSize = std::size_t(16) << 20;

}  // namespace

std::string formatToStdString(const char* format, ...) {
  if (!format) return {};
  // A first guess that fits most messages; then exactly the size the formatter asks for.
  std::size_t size = 2 * std::strlen(format) + 50;
  std::string out;
  while (size <= kMaxSize) {
    out.resize(size);
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(out.data(), size, format, args);
    va_end(args);
    if (written < 0) {
      size *= 2;
      continue;
    }
    if (std::size_t(written) >= size) {
      size = std::size_t(written) + 1;
      continue;
    }
    out.resize(std::size_t(written));
    return out;
  }
  AM_STD::debugPrintf("formatToStdString: the format \"%s\" could not be formatted", format);
  return {};
}
