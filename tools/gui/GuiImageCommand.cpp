/*
 * Decodes a PNG file into an in-memory graphic and hands it to the view manager, adding nothing if
 * the decoding or the naming fails.
 */
#include "GuiImageCommand.h"

#include <memory>

#include "AM_MemoryPngGraphic.h"
#include "AM_PixelMap.h"
#include "AM_PngDecoder.h"
#include "AM_ViewMan.h"

namespace {

// The screen gamma the editor's images are decoded for unless the look chooses another.
constexpr float kImageCommandGamma = 2.2f;

}  // namespace

bool addPngGraphic(AM_ViewMan& viewMan, const std::filesystem::path& file, std::string& error) {
  AM_PixelMap map;
  bool transparent = false;
  if (decodePngFile(file, kImageCommandGamma, map, transparent) != AM_PngResult::kOk) {
    error = file.string() + ": not a PNG picture that can be read";
    return false;
  }
  const std::string fileName = file.filename().string();
  auto graphic = std::make_unique<AM_MemoryPngGraphic>(&viewMan, 0, fileName.c_str(), map.width(),
                                                       map.height(), map.buf());
  // The check uses the name the graphic gave itself, which can differ from fileName. On failure
  // the unique_ptr frees the graphic.
  if (!*graphic->getName() || viewMan.findGraphic(graphic->getName())) {
    error = fileName + ": no free graphic name";
    return false;
  }
  // release() ends the local ownership; from here the graphic is the view manager's.
  viewMan.addGraphic(graphic.release());
  return true;
}
