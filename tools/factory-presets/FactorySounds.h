#pragma once
// The readable source of the factory presets: sound lists, one file per bank ("Basses.sounds"),
// and the base every sound starts from ("base.sounds"). A sound is a section of meta lines and
// parameter settings:
//
//   # a comment
//   [Rubber Bass]
//   Categories: Bass:Synth
//   Character: Warm, Analog
//   Description: A round bass whose filter closes after each note.
//   Osc1:PDWv1 = Square          (a value name of the parameter, or a number)
//   Seq1:V1 = 48, 0, 52, 0       (steps V1_1, V1_2, ... of a sequencer snapshot)
//   MMap1:Stps = harmonics 1, 0.5, 0.33   (the mapper's steps: one cycle of these partials)
//
// Meta keys: "Author", "Description", "Usage", "Categories", "Features", "Character" (the keys
// of the preset meta comment; the bank is the file's name). The base file holds one section,
// "[base]", whose settings and meta lines every sound of every bank starts from.
//
// "Pitch" says what a held key sounds, for the tests that measure it; it is not written into the
// preset. Without it a sound plays the key itself. Otherwise it lists the intervals it plays, in
// semitones from the key ("Pitch: -12" an octave below; "Pitch: 0, 7, 12" the steps of a
// pattern), or it says "untuned:" and why no pitch can be measured ("Pitch: untuned: white noise
// through a high-pass").
//
// Thread: [any]; pure functions over texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace FactoryPresets {

struct Setting {
  std::string module;     // "Osc1"
  std::string parameter;  // "PDWv1"
  std::string value;      // "Square", "0.5", or a list
  std::int32_t line = 0;
};

struct Sound {
  std::string name;
  std::string bank;
  std::string origin;  // "Basses.sounds:12", for messages
  std::string author, description, usage, categories, features, character;
  std::string pitch;  // "Pitch:" as written; empty: the key itself
  std::vector<Setting> settings;
};

// What "Pitch:" declares: the intervals (semitones from the key) a held key plays, or the
// reason why the sound has no pitch to measure (intervals empty).
struct Pitch {
  std::vector<double> intervals;
  std::string untunedBecause;
};
// The pitch of a "Pitch:" text ({0} for an empty one); false for a text that is neither a list
// of intervals nor "untuned:" with a reason.
bool parsePitch(std::string_view text, Pitch& pitch);

// The sounds of one list; false with a message naming the line for a text that is not one.
// Names must be usable as file names and unique within the list.
bool parseSoundList(std::string_view text, const std::string& fileName, const std::string& bank,
                    std::vector<Sound>& sounds, std::string& error);

// The base and a sound merged: the sound's meta lines replace the base's, its settings follow
// the base's (a later setting of the same parameter wins when they are applied in order).
Sound merged(const Sound& base, const Sound& sound);

// The numbers of a comma-separated list; false for anything else.
bool parseNumberList(std::string_view text, std::vector<double>& numbers);

// One cycle of `count` steps of the partials (amplitude of harmonic 1, 2, ...), scaled so that
// its largest magnitude is 1.
std::vector<float> harmonicCycle(const std::vector<double>& partials, std::int32_t count);

}  // namespace FactoryPresets
