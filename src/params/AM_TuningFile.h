#pragma once
// Tuning files (".tun"): the pitch of each of the 128 MIDI notes.
//
// The text is INI-like. After a header "[Tuning]" or "[Exact Tuning]" (case-sensitive, anywhere
// in the text) come lines up to the next line that begins with "[": comments begin with ";",
// note lines read "note <N> = <cents>" with the pitch counted in cents from note 0 (so 100 × N
// keeps note N in equal temperament). Both sections are read, "[Exact Tuning]" second, so its
// notes win.
//
//   float pitches[128];
//   readTuningFile(pitches, text);   // pitches[69] == 69.1f for "note 69 = 6910"
//
// Units: pitches in semitones (note numbers in equal temperament).
// Thread: [any]; works on its arguments only.

inline constexpr int kTuningNotes = 128;

// Sets value n to n for every note, then reads both sections of the NUL-terminated text.
// Returns values.
float* readTuningFile(float values[kTuningNotes], const char* text);

// Reads the lines of one section (the text right after its header) into the values.
void readTuningLine(float values[kTuningNotes], const char* text);
