#pragma once
// Reading the colour lines of the GUI description text into a registry:
//
//   COLOUR name='panel' rgba='202830ff'
//   COLOUR name='ramp' rgba='ff' location='0.000000'
//   COL_ELEMENT name='ramp end' parent='ramp' rgba='ff0000ff' location='1.000000'
//
// COLOUR: rgba is hexadecimal 0xRRGGBBAA; an existing colour (or element) of that name takes the
// value, otherwise a new named colour is registered. COL_ELEMENT: the parent must name an
// existing colour; a new element with the value is appended to it. A location sets the stop's
// position. Lines without a name or without an rgba value are ignored; rgba='0' is a real value
// (transparent black), so every colour the writer writes is read back. Colours read from a text
// that is not written back are marked selected and excluded from writing.
//
// The view manager's setup parser hands these lines over; readColourSetupText reads a whole text
// and skips every other keyword. The registry bounds how many colours a text can create.
//
// Thread: [editor].
#include <cstdint>

class AM_IGraphicsRegistry;
class SetupLine;

// One tokenised line. False when its keyword is neither COLOUR nor COL_ELEMENT.
bool readColourSetupLine(AM_IGraphicsRegistry& registry, SetupLine& line, bool notWrittenBack);

// Every COLOUR and COL_ELEMENT line of a text of length bytes; returns how many there were.
std::int32_t readColourSetupText(AM_IGraphicsRegistry& registry, const char* text,
                                 std::int32_t length, bool notWrittenBack);
