#pragma once
// The MIDI input of the render host: a list of short MIDI messages at frame positions, read from
// a standard MIDI file (libsmf) or from a note list given on the command line.
//
//   HostEvents events;
//   std::string error;
//   if (!readMidiFile("song.mid", 48000.0, events, error)) fail(error);
//   if (!parseNoteList("0:60:100:1.5, 0.5:64:90:1", 48000.0, events, error)) fail(error);
//
// Note lists: entries "start:key:velocity:length" separated by commas, blanks or line feeds;
// start and length in seconds, key 0-127, velocity 1-127; an optional fifth field is the MIDI
// channel 1-16; "#" starts a comment to the end of the line. Events come out sorted by frame
// (note-offs before note-ons at the same frame).
//
// Thread: any; no shared state.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HostEvent {
  std::int64_t frame = 0;
  std::uint8_t bytes[3] = {};
  std::int32_t length = 0;
};

struct HostEvents {
  std::vector<HostEvent> events;
  double tempo = 0.0;          // the file's first tempo in beats per minute, 0 without one
  double lengthSeconds = 0.0;  // time of the last event

  void add(std::int64_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // Sorts by frame; at one frame note-offs come first.
  void sort();
};

// The channel messages of every track of a standard MIDI file, at their times in seconds (the
// file's tempo map applied); meta and system-exclusive events are left out. False with a reason
// for a file that cannot be read or is not a MIDI file.
bool readMidiFile(const std::string& path, double sampleRate, HostEvents& out, std::string& error);
// The same for the bytes of a file (`name` names it in the error).
bool readMidiBytes(const char* bytes, std::size_t size, const std::string& name, double sampleRate,
                   HostEvents& out, std::string& error);

// Appends the notes of a note list; false with the offending entry for a malformed one.
bool parseNoteList(std::string_view text, double sampleRate, HostEvents& out, std::string& error);
