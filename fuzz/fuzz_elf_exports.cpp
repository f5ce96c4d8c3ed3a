// The checking host's reader of a shared object's exported names, over any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ElfExports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> names;
  std::string error;
  trx_check::elfExports(std::string_view(reinterpret_cast<const char*>(data), size), names, error);
  return 0;
}
