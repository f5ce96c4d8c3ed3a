// Fuzzes the tuning-file reader with arbitrary texts.
#include <cstdint>
#include <string>

#include "AM_TuningFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  float values[kTuningNotes];
  readTuningFile(values, text.c_str());
  return 0;
}
