// Fuzzes what a button reads from the engine's blocks: random bytes of a random size as the
// menu block behind a button's "Context Menu" port (the block's declared size comes from the
// input too), then a click that may show the menu and answer one of its entries, and a redraw.
#include <cstdint>
#include <cstring>

#include "ButtonTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // The declared block size: below its header up to a little more than the input holds.
  const float blockSize = float((data[0] | (data[1] << 8)) % 1100);
  const std::int32_t choice = data[2] % 20;
  button_test::ButtonDesk d;
  const std::int32_t p = d.addParameter("Menu", 0x804, 0, blockSize, 0);
  const std::string setup =
      "CONTROL type='Button On-Off' name='M' bounds='10 10 40 20' parent='root'\n"
      "PARAMETER control='M' port='Context Menu' module='Btn' parameter='Menu'\n";
  d.parse(setup);
  if (auto* block = static_cast<std::uint8_t*>(d.provider.valuePointer(p))) {
    const std::size_t room = std::size_t(blockSize > 1.0f ? blockSize : 1.0f);
    std::memcpy(block, data + 3, std::min(room, size - 3));
  }
  d.viewMan->menuChoices.push_back(choice);
  d.click("M");
  d.viewMan->redrawAll();
  return 0;
}
