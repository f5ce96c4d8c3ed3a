// Fuzzes the reading of COLOUR and COL_ELEMENT lines of the GUI description into a colour
// registry, then writes the colours back and samples every gradient.
#include <cstdint>
#include <string>

#include "AM_Colour.h"
#include "AM_ColourSetup.h"
#include "AM_GraphicsRegistry.h"
#include "AM_Object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  AM_ObjectHost host(64);
  {
    AM_GraphicsRegistry registry(&host);
    readColourSetupText(registry, text.c_str(), std::int32_t(text.size()), size % 2 == 1);
    std::string written;
    AM_Object sender;
    host.broadcast(&sender, AM_Colour::kMessageMask, 39, 0, &written);
    AM_Colour sample;
    for (AM_Tree* node = registry.firstColour(); node; node = node->nextSibling()) {
      auto* colour = static_cast<AM_Colour*>(node);
      for (float position : {-1.0f, 0.0f, 0.37f, 1.0f, 5.0f})
        sample.sampleGradient(colour, position);
    }
  }
  return 0;
}
