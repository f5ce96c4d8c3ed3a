// Fuzzes the reading of GRAPHIC and GR_PROPERTY lines (graphics, shape parameters, stack
// layers) into a registry that already knows some colours and images, then writes everything
// back, reads that again, and prepares and paints every graphic at a few values.
#include <cstdint>
#include <string>
#include <vector>

#include "AM_ColourSetup.h"
#include "AM_Graphic.h"
#include "AM_GraphicSetup.h"
#include "AM_GraphicsRegistry.h"
#include "AM_MemoryContext.h"
#include "AM_MemoryPngGraphic.h"
#include "AM_Object.h"
#include "AM_Shape.h"
#include "AM_View_StackGraphic.h"

namespace {

const char kColours[] =
    "COLOUR name='red' rgba='ff0000ff'\n"
    "COLOUR name='ramp' rgba='000000ff'\n"
    "COL_ELEMENT name='ramp end' parent='ramp' rgba='ffffff80' location='1'\n";

// The host is declared before the registry because the registry is built with its address, and
// members are destroyed in reverse order.
struct Editor {
  AM_ObjectHost host{256};
  AM_GraphicsRegistry registry{&host};
  Editor() {
    // The size less one leaves out the literal's terminating NUL.
    readColourSetupText(registry, kColours, std::int32_t(sizeof kColours - 1), false);
    const std::vector<std::uint8_t> pixels(8 * 8 * 4, 128);
    registry.addGraphic(new AM_MemoryPngGraphic(&registry, 0, "image.png", 8, 8, pixels.data()));
  }
  void read(const std::string& text) {
    readGraphicSetupText(registry, text.data(), std::int32_t(text.size()), false, 0);
  }
};

void exercise(AM_GraphicsRegistry& registry) {
  AM_MemoryContext context(24, 24);
  for (AM_Tree* node = registry.firstGraphic(); node; node = node->nextSibling()) {
    auto* graphic = static_cast<AM_Graphic*>(node);
    // A stack is prepared for its area before the first paint.
    if (auto* stack = dynamic_cast<AM_View_StackGraphic*>(graphic)) stack->prepare({0, 0, 20, 20});
    for (float value : {0.0f, 0.37f, 1.0f}) {
      graphic->paint(&context, {2, 2, 20, 20}, value);
      graphic->paint(&context, {2, 2, 20, 20}, value, 30.0f, 0.5f, nullptr, nullptr);
    }
    if (auto* shape = dynamic_cast<AM_Shape*>(graphic)) {
      AM_Point points[32];
      shape->getOutline(points, {0, 0, 20, 20}, 0.5f, 32);
      // Runs from -1 to the count itself, so one index on either side of the valid range is tried
      // too. With three parameters that is -1 to 3.
      for (std::int32_t i = -1; i <= shape->getNumParams(); ++i) shape->adjustParam(i, 3.0f);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Declared outside the block so that the text survives the first editor, which is gone before
  // the second is built.
  std::string written;
  {
    Editor editor;
    editor.read(text);
    exercise(editor.registry);
    written = writeGraphicSetupText(editor.host);
  }
  // The second editor knows only its own fixture and the written text, so whatever it holds beyond
  // the fixture came through the writer. The two results are not compared; the round trip only has
  // to run through.
  Editor again;
  again.read(written);
  exercise(again.registry);
  writeGraphicSetupText(again.host);
  return 0;
}
