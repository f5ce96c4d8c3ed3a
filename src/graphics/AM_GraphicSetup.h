#pragma once
// Reading and writing the graphic lines of the GUI description text:
//
//   GRAPHIC name='Knob Ring' path='0' type='tick ring'
//   GR_PROPERTY graphic='Knob Ring' name='numTicks' id='0' value='11.00'
//
// GRAPHIC: a graphic of that name (current theme, else theme 0) is reused; otherwise the type
// makes a new one, named by the line, listed with the registry and given the path index: the
// eight vector shapes ("circ", "rotate tri", "rounded rect", "captioned rect", "star shape",
// "tick ring", "lolli rect", "hexarect"), "stack", and the stack effects "blur" and "hsv"; "png"
// and any other type make nothing (PNG and frame graphics come from the image folders). The
// graphic is then marked as belonging to a text that is written back or not (selected and
// excluded from writing when not).
//
// GR_PROPERTY: the graphic named by the line gets setProperty(name, id, value); lines of unknown
// graphics are ignored. Missing ids count as 0, missing values as "".
//
// The view manager's setup parser hands these lines over; readGraphicSetupText reads a whole
// text and skips every other keyword. writeGraphicSetupText writes what the view manager
// writes: every graphic's lines, then every graphic's second-pass lines (a stack's layers, which
// name other graphics).
//
// Thread: [editor].
#include <cstdint>
#include <string>

class AM_Graphic;
class AM_IGraphicsRegistry;
class AM_ObjectHost;
class SetupLine;

// A new graphic of a GRAPHIC line type (not listed yet); null for "png" and unknown types.
AM_Graphic* createGraphicOfType(AM_IGraphicsRegistry& registry, const char* type,
                                std::int32_t themeId);

// One tokenised line. False when its keyword is neither GRAPHIC nor GR_PROPERTY.
bool readGraphicSetupLine(AM_IGraphicsRegistry& registry, SetupLine& line, bool notWrittenBack,
                          std::int32_t themeId);

// Every GRAPHIC and GR_PROPERTY line of a text of length bytes; returns how many there were.
std::int32_t readGraphicSetupText(AM_IGraphicsRegistry& registry, const char* text,
                                  std::int32_t length, bool notWrittenBack, std::int32_t themeId);

// The lines of every graphic registered with the host: the write pass (message 39), then the
// link pass (message 40).
std::string writeGraphicSetupText(AM_ObjectHost& host);
