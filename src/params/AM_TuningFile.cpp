/*
 * Turns the text of a tuning file into 128 pitches. readTuningFile fills in equal temperament,
 * finds each header and passes the text behind it to readTuningLine, which overwrites single notes
 * until the next section starts. Notes that no line sets therefore keep their earlier value.
 */
#include "AM_TuningFile.h"

#include <cstdint>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_TextCursor.h"

namespace {

constexpr std::int32_t kTuningLineLength = 512;

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Whether the text starts like a number the scanner can read ("-", "." and "," included).
bool startsNumber(const char* p) {
  if (*p == '-') ++p;
  if (*p == '.' || *p == ',') ++p;
  return *p >= '0' && *p <= '9';
}

}  // namespace

void readTuningLine(float values[kTuningNotes], const char* text) {
  if (!values || !text) return;
  TextCursor cursor(text, false);
  char line[kTuningLineLength + 1];
  while (cursor.readLine(line, kTuningLineLength) > 0) {
    const char* p = skipBlanks(line);
    if (*p == ';') continue;
    if (*p == '[') return;
    // Stays -1 when the line is no note line, so the range test below skips it silently.
    std::int32_t note = -1;
    AM_STD::sscanfArgs(p, "note %d", &note);
    if (note < 0 || note >= kTuningNotes) continue;
    const char* equals = std::strchr(p, '=');
    if (!equals) continue;
    const char* number = skipBlanks(equals + 1);
    float cents = 0.f;
    // A value the scanner cannot read counts as none read.
    const int found = startsNumber(number) ? AM_STD::sscanfArgs(number, "%f", &cents) : 0;
    // Cents become semitones: 6910 gives 69.1. An unreadable value leaves the note as it was.
    if (found == 1)
      values[note] = cents * 0.01f;
    else
      AM_STD::debugPrintf("bad line! found vars: %d", found);
  }
}

float* readTuningFile(float values[kTuningNotes], const char* text) {
  if (!values) return values;
  for (int n = 0; n < kTuningNotes; ++n) values[n] = float(n);
  if (!text) return values;
  // The order decides which section wins. "[Tuning]" cannot match inside "[Exact Tuning]", because
  // the bracket is part of the search.
  for (const char* header : {"[Tuning]", "[Exact Tuning]"}) {
    if (const char* at = std::strstr(text, header))
      readTuningLine(values, at + std::strlen(header));
  }
  return values;
}
