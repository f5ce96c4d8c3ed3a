// Fuzzes the preset-file check: any bytes, under each extension, must give either an error or a
// text that lies inside the bytes; control events read from the same bytes must never read past
// them.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "AM_PresetFile.h"
#include "ControlEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  for (const char* extension : {".qvp", ".fxp", ".nksf", ".txt"}) {
    const AM_PresetFile::Payload payload = AM_PresetFile::extract(extension, bytes, size);
    if (!payload.error.empty()) continue;
    if (payload.text < bytes || payload.length <= 0 || payload.text + payload.length > bytes + size)
      std::abort();
  }
  std::istringstream in(std::string(bytes, size), std::ios::binary);
  for (int i = 0; i < 1024 && in; ++i) {
    ControlEvent event;
    event.readFrom(in);
  }
  return 0;
}
