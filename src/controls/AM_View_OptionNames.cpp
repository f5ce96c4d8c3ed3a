/*
 * Holds the name tables of enumerated properties and turns MIDI-assignment modes into names and
 * back. A value is the index of its entry, so moving an entry changes what a stored number means.
 * The alignment names are asked from AM_FontControl at each call.
 */
#include "AM_View_OptionNames.h"

#include <cstring>

#include "AM_FontControl.h"

namespace AM_View_OptionNames {

const char kTextFormat[2][32] = {"None", "Seconds"};
const char kTextTruncation[2][32] = {"none", "left"};
const char kRenderStyle[2][32] = {"none", "undeline"};
const char kTrianglePosition[3][32] = {"none", "left", "right"};
const char kDotShape[2][32] = {"square", "circle"};

const char midiAssignModeNames[kMidiAssignModeCount][32] = {
    "none",          "normal",   "integer",      "fine",   "octaves",
    "semitone",      "selected", "fineSelected", "page",   "pageUpDown",
    "pageLeftRight", "pageLeft", "pageRight",    "pageUp", "pageDown"};

const char (*fontAlignment())[32] { return AM_FontControl::alignmentNames(); }

const char (*fontVAlignment())[32] { return AM_FontControl::vAlignmentNames(); }

const char* midiAssignModeName(std::int32_t mode) {
  return mode >= 0 && mode < kMidiAssignModeCount ? midiAssignModeNames[mode] : nullptr;
}

// A case-sensitive search in table order: "page" gives 8, while "Page" and null give -1.
std::int32_t midiAssignModeOf(const char* name) {
  if (!name) return -1;
  for (std::int32_t mode = 0; mode < kMidiAssignModeCount; ++mode)
    if (std::strcmp(midiAssignModeNames[mode], name) == 0) return mode;
  return -1;
}

}  // namespace AM_View_OptionNames
