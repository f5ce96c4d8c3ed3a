/*
 * Turns GRAPHIC and GR_PROPERTY lines into registered graphics with their settings, and collects
 * such lines from living graphics again. Reading splits the text into lines and hands each to
 * readGraphicSetupLine, which looks the graphic up in the registry and makes one only if none is
 * found. A graphic's GRAPHIC line must therefore come before its property lines, which are dropped
 * while the name is unknown. Writing broadcasts to the host, and each graphic appends its own text
 * to one shared string.
 */
#include "AM_GraphicSetup.h"

#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_ShapeClasses.h"
#include "AM_View_StackEffects.h"
#include "AM_View_StackGraphic.h"
#include "SetupLine.h"

// The names must equal what each class returns from getTypeName, since writeSetup writes that as
// the type; a new class needs an entry here to be read back. The caller receives a bare new object
// and has to hand it to the registry.
AM_Graphic* createGraphicOfType(AM_IGraphicsRegistry& registry, const char* type,
                                std::int32_t themeId) {
  if (!type) return nullptr;
  auto is = [type](const char* name) { return std::strcmp(type, name) == 0; };
  if (is("circ")) return new AM_ShapeCirc(&registry, themeId);
  if (is("rotate tri")) return new AM_ShapeRotateTri(&registry, themeId);
  if (is("rounded rect")) return new AM_RoundRect(&registry, themeId);
  if (is("captioned rect")) return new AM_CaptionRect(&registry, themeId);
  if (is("star shape")) return new AM_ShapeStar(&registry, themeId);
  if (is("tick ring")) return new AM_ShapeTickRing(&registry, themeId);
  // Written by the shape editor and the graphic editor like the others, so read back too.
  if (is("lolli rect")) return new AM_LolliRect(&registry, themeId);
  if (is("hexarect")) return new AM_ShapeHexaRect(&registry, themeId);
  if (is("blur")) return new AM_View_StackBlur(&registry, themeId);
  if (is("hsv")) return new AM_View_StackHSV(&registry, themeId);
  if (is("stack")) return new AM_View_StackGraphic(&registry, themeId);
  return nullptr;
}

bool readGraphicSetupLine(AM_IGraphicsRegistry& registry, SetupLine& line, bool notWrittenBack,
                          std::int32_t themeId) {
  const char* keyword = line.token(0);
  if (!keyword) return false;
  std::int32_t count = 0;
  if (std::strcmp(keyword, "GRAPHIC") == 0) {
    const char* name = line.getAttribute(SetupLine::kGraphicName, count);
    // True means the keyword was recognised, not that a graphic was made, so a nameless line still
    // counts as handled.
    if (!name || !name[0]) return true;
    AM_Graphic* graphic = registry.findGraphic(name);
    // A graphic that already exists keeps its type and path index; the line's values are used only
    // for a new one.
    if (!graphic) {
      const char* type = line.getAttribute(SetupLine::kGraphicType, count);
      graphic = createGraphicOfType(registry, type, themeId);
      if (!graphic) {
        // A missing type and "png" pass without a log entry.
        if (type && std::strcmp(type, "png") != 0)
          AM_STD::debugPrintf("GRAPHIC '%s': no graphic of type '%s'", name, type);
        return true;
      }
      // Named before it is listed, so the registry sees the line's name and not the default "Shape
      // <n>".
      graphic->setName(name);
      registry.addGraphic(graphic);
      std::int32_t path = 0;
      // The first number is read only when count confirms that one was parsed; otherwise the path
      // stays 0.
      if (line.getAttribute(SetupLine::kGraphicPath, count) && count > 0) path = line.ints()[0];
      graphic->setPathIndex(path);
    }
    graphic->setSelectedExcluded(notWrittenBack);
    return true;
  }
  if (std::strcmp(keyword, "GR_PROPERTY") == 0) {
    const char* graphicName = line.getAttribute(SetupLine::kGrPropertyGraphic, count);
    AM_Graphic* graphic = graphicName ? registry.findGraphic(graphicName) : nullptr;
    if (!graphic) return true;
    // The attributes' texts live in the line; the name is read before the id's numbers are.
    const char* name = line.getAttribute(SetupLine::kVPropertyName, count);
    const char* value = line.getAttribute(SetupLine::kVPropertyValue, count);
    std::int32_t id = 0;
    if (line.getAttribute(SetupLine::kVPropertyId, count) && count > 0) id = line.ints()[0];
    if (name) graphic->setProperty(name, id, value ? value : "");
    return true;
  }
  return false;
}

std::int32_t readGraphicSetupText(AM_IGraphicsRegistry& registry, const char* text,
                                  std::int32_t length, bool notWrittenBack, std::int32_t themeId) {
  return readSetupLines(text, length, [&](SetupLine& line) {
    return readGraphicSetupLine(registry, line, notWrittenBack, themeId);
  });
}

std::string writeGraphicSetupText(AM_ObjectHost& host) {
  std::string out;
  AM_Object writer;
  host.broadcast(&writer, AM_Graphic::kMessageMask, AM_GuiObject::kMessageWriteSetup, 0, &out);
  // A separate broadcast, not both texts per graphic, puts these lines behind every GRAPHIC line
  // whatever order the graphics answer in.
  host.broadcast(&writer, AM_Graphic::kMessageMask, AM_GuiObject::kMessageWriteLinks, 0, &out);
  return out;
}
