/*
 * Reads the write count from a message: strtol leaves end at body when it finds no number, so
 * "12x" gives 12 and "x" nothing.
 */
#include "AM_MidiAssignNews.h"

#include <cstdlib>
#include <cstring>

#include "AM_DebugLog.h"

std::optional<std::int32_t> midiAssignMapChangeCount(const char* subject, const char* body) {
  if (!subject || std::strcmp(subject, "MIDI_ASSIGN_MAP_CHANGED") != 0) return std::nullopt;
  char* end = nullptr;
  const long count = body ? std::strtol(body, &end, 10) : 0;
  if (!body || end == body) {
    AM_STD::debugPrintf("format error.. will not do anything");
    return std::nullopt;
  }
  return std::int32_t(count);
}
