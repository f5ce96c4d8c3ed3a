#pragma once
// The engine's sound in trommelux-gui scripts: "render FILE SECONDS [NOTES]" writes what the
// engine plays (its held notes, the editor's changes so far, the note list's notes) into a
// stereo 32-bit float WAV file; "midi HEXBYTES" hands one short MIDI message to the engine as a
// host's process call does (it renders one block, so the engine has taken it when the command
// ends; the editor sees a changed parameter at its next timer step).
//
// Thread: the driver's one thread.
#include <filesystem>
#include <string>

class GuiParameterSource;

// SECONDS from 0.01 to 60; NOTES a note list as trommelux-host takes it ("0:60:100:1,..."),
// timed from the render's start. False with an error for a source without an engine, bad
// arguments or a file that cannot be written.
bool renderToWav(GuiParameterSource& source, const std::filesystem::path& file,
                 const std::string& seconds, const std::string& notes, std::string& error);

// One to three bytes as hexadecimal pairs, a status byte (0x80-0xEF) first.
bool sendMidiToEngine(GuiParameterSource& source, const std::string& hexBytes, std::string& error);
