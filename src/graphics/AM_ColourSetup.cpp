/*
 * Turns COLOUR and COL_ELEMENT setup lines into registered colours and gradient stops. Each line
 * either updates a colour found by name or creates one, fills it and then hands it to the
 * registry. A gradient's COLOUR line has to come before its COL_ELEMENT lines, since the parent is
 * looked up at once.
 */
#include "AM_ColourSetup.h"

#include <cstring>

#include "AM_Colour.h"
#include "AM_DebugLog.h"
#include "AM_IGraphicsRegistry.h"
#include "SetupLine.h"

namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The rgba attribute's value, when the line has one that starts with a hexadecimal digit.
bool readRgba(SetupLine& line, std::int32_t row, std::uint32_t& rgba) {
  std::int32_t count = 0;
  const char* text = line.getAttribute(row, count);
  // The digit test also refuses a signed value such as '-1', which a %x scan would accept.
  if (!text || count < 1 || !isHexDigit(text[0])) return false;
  rgba = line.hexValues()[0];
  return true;
}

// Without a location attribute the colour keeps the one it has: 0 when new, the earlier value when
// it is being updated.
void readLocation(SetupLine& line, std::int32_t row, AM_Colour& colour) {
  std::int32_t count = 0;
  if (line.getAttribute(row, count) && count > 0) colour.setLocation(line.floats()[0]);
}

}  // namespace

// The result says whether the keyword belongs here, not whether a colour was made: a line without
// a name or a readable rgba is ignored but still answers true.
bool readColourSetupLine(AM_IGraphicsRegistry& registry, SetupLine& line, bool notWrittenBack) {
  const char* keyword = line.token(0);
  if (!keyword) return false;
  const bool colourLine = std::strcmp(keyword, "COLOUR") == 0;
  const bool elementLine = std::strcmp(keyword, "COL_ELEMENT") == 0;
  if (!colourLine && !elementLine) return false;

  std::int32_t count = 0;
  const char* name =
      line.getAttribute(colourLine ? SetupLine::kColourName : SetupLine::kColElementName, count);
  std::uint32_t rgba = 0;
  const bool hasRgba =
      readRgba(line, colourLine ? SetupLine::kColourRgba : SetupLine::kColElementRgba, rgba);
  if (!name || !name[0] || !hasRgba) return true;

  if (colourLine) {
    // Updating in place keeps the object and its elements, so a gradient's stops survive a second
    // reading.
    if (AM_Colour* existing = registry.findColour(name)) {
      existing->setRGBA32(rgba);
      readLocation(line, SetupLine::kColourLocation, *existing);
      return true;
    }
    auto* colour = new AM_Colour(&registry, name, rgba);
    if (notWrittenBack) colour->setSelectedExcluded(true);
    readLocation(line, SetupLine::kColourLocation, *colour);
    registry.addColour(colour);
    return true;
  }

  const char* parentName = line.getAttribute(SetupLine::kColElementParent, count);
  AM_Colour* parent = parentName ? registry.findColour(parentName) : nullptr;
  if (!parent) {
    AM_STD::debugPrintf("COL_ELEMENT '%s': no colour '%s'", name, parentName ? parentName : "");
    return true;
  }
  // An element of that name already in the gradient takes the new value (a theme's palette read
  // again, or over declared roles) and keeps its marks; the gradient gains no second stop.
  if (AM_Colour* existing = registry.findColour(name); existing && existing->parent() == parent) {
    existing->setRGBA32(rgba);
    existing->setElement(true);
    readLocation(line, SetupLine::kColElementLocation, *existing);
    return true;
  }
  // Also reached when the name exists under another parent; that colour is left untouched.
  auto* element = new AM_Colour(&registry, name, rgba);
  element->setElement(true);
  if (notWrittenBack) element->setSelectedExcluded(true);
  readLocation(line, SetupLine::kColElementLocation, *element);
  registry.addElement(parent, element);
  return true;
}

// Counts recognised lines, including ignored ones: a COLOUR line plus a COL_ELEMENT with an
// unknown parent gives 2.
std::int32_t readColourSetupText(AM_IGraphicsRegistry& registry, const char* text,
                                 std::int32_t length, bool notWrittenBack) {
  return readSetupLines(text, length, [&](SetupLine& line) {
    return readColourSetupLine(registry, line, notWrittenBack);
  });
}
