// trommelux-host as a person runs it: the demo phrase rendered to a WAV file, every note of it
// at its pitch and level (measured with an FFT), identical renders, states and presets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "HostAudioAnalysis.h"
#include "HostEvents.h"
#include "RunCommand.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace host_render_test_cpp {
namespace {

namespace {

using trx_test::runCommand;

struct Note {
  double start, length;
  int key, velocity;
};

// The notes of a note list, paired from its note-ons and note-offs.
std::vector<Note> notesOf(const std::string& text, double rate) {
  HostEvents events;
  std::string error;
  EXPECT_TRUE(parseNoteList(text, rate, events, error)) << error;
  std::vector<Note> notes;
  for (std::size_t i = 0; i < events.events.size(); ++i) {
    const HostEvent& on = events.events[i];
    if ((on.bytes[0] & 0xF0) != 0x90) continue;
    for (std::size_t j = i + 1; j < events.events.size(); ++j) {
      const HostEvent& off = events.events[j];
      if ((off.bytes[0] & 0xF0) == 0x80 && off.bytes[1] == on.bytes[1] && off.frame > on.frame) {
        notes.push_back({double(on.frame) / rate, double(off.frame - on.frame) / rate, on.bytes[1],
                         on.bytes[2]});
        break;
      }
    }
  }
  return notes;
}

std::string readText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream s;
  s << file.rdbuf();
  return s.str();
}

class HostRender : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (home.root() / name).string(); }
  trx_test::CommandResult host(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), trx_test::testPath("TRX_HOST_PROGRAM"));
    return runCommand(arguments);
  }
  trx_test::TempHome home;
};
// Suites of their own, each one CTest test: the renders under the sanitizers take seconds.
class HostFiles : public HostRender {};
class HostErrors : public HostRender {};
class HostRepeat : public HostRender {};
// Chords, a bass and a held note, shorter than the demo phrase.
const char kShortPhrase[] =
    "0:36:110:0.9 0:60:90:0.9 0:64:90:0.9 0:67:90:0.9 0:76:80:1.9 "
    "1:41:110:0.9 1:60:90:0.9 1:65:90:0.9 1:69:90:0.9";

// The instrument's concert pitch: A at 440 Hz, the default sound an octave below the key.
double pitchOf(int key) { return 440.0 * std::pow(2.0, (key - 12 - 69) / 12.0); }

TEST_F(HostRender, DemoPhraseSoundsEveryNoteAtItsPitchAndLevel) {
  const std::string phrase = readText(trx_test::testPath("TRX_DEMO_PHRASE"));
  const double rate = 48000.0;
  const std::vector<Note> notes = notesOf(phrase, rate);
  ASSERT_GE(notes.size(), 20u);

  // The phrase as it is: each note's fundamental stands out while the note sounds.
  const std::string out = path("phrase.wav");
  auto r = host({"--notes-file", trx_test::testPath("TRX_DEMO_PHRASE"), "--tail", "1", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("phrase.wav: 8.80 s, peak "), std::string::npos) << r.output;
  trx_test::StereoFile wav;
  ASSERT_TRUE(trx_test::readStereoWav(out, wav));
  ASSERT_EQ(wav.rate, rate);
  ASSERT_EQ(wav.left.size(), std::size_t(8.8 * rate));
  for (const Note& n : notes) {
    const auto start = std::size_t((n.start + 0.03) * rate);
    for (const std::vector<float>* channel : {&wav.left, &wav.right}) {
      const trx_test::Spectrum s(*channel, start, rate);
      const auto [frequency, magnitude] = s.peakNear(pitchOf(n.key), 0.03);
      EXPECT_NEAR(frequency / pitchOf(n.key), 1.0, 0.01) << "key " << n.key << " at " << n.start;
      EXPECT_GT(magnitude, 0.02 * s.strongest()) << "key " << n.key << " at " << n.start;
    }
  }

  // Each note of the phrase alone, one after another (without the delay's echoes of the notes
  // before): the fundamental is the lowest strong partial, and every note comes at the sound's
  // level.
  std::vector<Note> keys;
  for (const Note& n : notes)
    if (std::none_of(keys.begin(), keys.end(), [&](const Note& k) { return k.key == n.key; }))
      keys.push_back(n);
  std::string solo;
  for (std::size_t i = 0; i < keys.size(); ++i)
    solo += std::to_string(0.8 * double(i)) + ":" + std::to_string(keys[i].key) + ":" +
            std::to_string(keys[i].velocity) + ":0.4 ";
  const std::string soloOut = path("solo.wav");
  r = host({"--notes", solo, "--tail", "0.5", "-q", "--set", "Delay1:SVol=0", "--set",
            "Delay1:CVol=0", "-o", soloOut});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  trx_test::StereoFile soloWav;
  ASSERT_TRUE(trx_test::readStereoWav(soloOut, soloWav));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto start = std::size_t((0.8 * double(i) + 0.03) * rate);
    const trx_test::Spectrum s(soloWav.left, start, rate);
    EXPECT_NEAR(s.lowestStrongPeak(0.1) / pitchOf(keys[i].key), 1.0, 0.01) << "key " << keys[i].key;
    const double rms = trx_test::rmsOf(soloWav.left, start, 16384);
    EXPECT_GT(rms, 0.02) << "key " << keys[i].key;
    EXPECT_LT(rms, 0.3) << "key " << keys[i].key;
  }
}

TEST_F(HostRepeat, TwoRendersOfTheSameInputAreIdentical) {
  const std::string a = path("a.wav"), b = path("b.wav");
  for (const std::string& out : {a, b}) {
    const auto r = host({"--notes", kShortPhrase, "-q", "--set", "Delay1:FeedB=60", "--set",
                         "LFO1:Rate=4", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  const std::string first = readText(a);
  EXPECT_GT(first.size(), 1000000u);
  EXPECT_TRUE(first == readText(b));
  // The changes are heard.
  const std::string plain = path("plain.wav");
  ASSERT_EQ(host({"--notes", kShortPhrase, "-q", "-o", plain}).exitCode, 0);
  EXPECT_FALSE(first == readText(plain));
}

TEST_F(HostFiles, PresetFilesAndStandardMidiFiles) {
  // A VST 2 program file written and read back.
  const std::string preset = path("bright.fxp"), fromPreset = path("p.wav"), direct = path("d.wav");
  const std::string state = path("state.txt");
  ASSERT_EQ(
      host({"--set", "Filt1:Cutoff=60", "--save-preset", preset, "--save-state", state}).exitCode,
      0);
  EXPECT_NE(readText(state).find("Cutoff=60.00"), std::string::npos);
  EXPECT_EQ(readText(preset).substr(60, readText(state).size()), readText(state));
  const std::string fxp = readText(preset);
  ASSERT_GT(fxp.size(), 60u);
  EXPECT_EQ(fxp.substr(0, 4), "CcnK");
  EXPECT_EQ(fxp.substr(8, 4), "FPCh");
  auto r = host({"--preset", preset, "--notes", "0:60:100:0.5", "-q", "-o", fromPreset});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = host({"--set", "Filt1:Cutoff=60", "--notes", "0:60:100:0.5", "-q", "-o", direct});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  trx_test::StereoFile p, d;
  ASSERT_TRUE(trx_test::readStereoWav(fromPreset, p));
  ASSERT_TRUE(trx_test::readStereoWav(direct, d));
  // A loaded preset fades the output in over its first blocks; after that the two agree.
  ASSERT_EQ(p.left.size(), d.left.size());
  for (std::size_t i = 12000; i < p.left.size(); ++i) ASSERT_NEAR(p.left[i], d.left[i], 1e-5f) << i;

  // A standard MIDI file: format 0, 480 ticks a quarter, 120 BPM, key 69 for a quarter note.
  const unsigned char
      smf[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,
               0,    1,    0x01, 0xE0, 'M',  'T',  'r',  'k',  0,    0,
               0,    20,   0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 500000 us a quarter
               0x00, 0x90, 69,   100,  0x83, 0x60, 0x80, 69,   0,     // 480 ticks later
               0x00, 0xFF, 0x2F, 0x00};
  const std::string midi = path("a.mid"), midiOut = path("m.wav");
  std::ofstream(midi, std::ios::binary).write(reinterpret_cast<const char*>(smf), sizeof smf);
  r = host({"--midi", midi, "--tail", "0.5", "-o", midiOut});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  trx_test::StereoFile m;
  ASSERT_TRUE(trx_test::readStereoWav(midiOut, m));
  EXPECT_EQ(m.left.size(), 48128u);  // 0.5 s of the note and the tail, in whole blocks of 256
  const trx_test::Spectrum s(m.left, 2000, m.rate);
  EXPECT_NEAR(s.lowestStrongPeak(0.1) / pitchOf(69), 1.0, 0.01);
}

TEST_F(HostFiles, LooksIntoTheEngine) {
  auto r = host({"--tree"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* line :
       {"main: Main Output", "    PhsIV: Trommelux", "      Lag1: Lag1", "  Scope1: Scope1",
        "  Delay1: Delay  (id 19, 11 parameters, 2 channels)"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line;
  r = host({"--params"});
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("Delay1: Delay\tLDel\tLeft Delay\t1\t16\t2\t"), std::string::npos);
  r = host({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("Usage: trommelux-host"), std::string::npos);
  EXPECT_NE(r.output.find("VCC:Voices=#4"), std::string::npos);
}

TEST_F(HostFiles, SetTakesValueNamesFirstAndNumbersWithAHash) {
  // "Voices" names its values "2", "3", "4", "5", "6", "8": "4" is the value named so (the
  // parameter's number 2), "#4" the number 4 (six voices); a plain number that names no value
  // is the number.
  struct Case {
    const char* set;
    const char* written;
  };
  for (const Case& c :
       {Case{"VCC:Voices=4", "\nVoices=2\n"}, Case{"VCC:Voices=#4", "\nVoices=4\n"},
        Case{"VCC:Voices=#0", "\nVoices=0\n"}, Case{"Delay1:LDel=#2.5", "\nLDel=2.50\n"},
        Case{"Delay1:LDel=7", "\nLDel=7.00\n"}}) {
    const std::string state = path("voices.txt");
    const auto r = host({"--set", c.set, "--save-state", state});
    ASSERT_EQ(r.exitCode, 0) << c.set << ": " << r.output;
    EXPECT_NE(readText(state).find(c.written), std::string::npos) << c.set;
  }
  struct Refused {
    const char* set;
    const char* message;
  };
  for (const Refused& c :
       {Refused{"VCC:Voices=#6", "#6 is outside the range of VCC:Voices (0 to 5)"},
        Refused{"VCC:Voices=#-1", "outside the range"}, Refused{"VCC:Voices=#", "is no number"},
        Refused{"VCC:Voices=#four", "is no number"}, Refused{"VCC:Voices=#4x", "is no number"},
        Refused{"VCC:Voices=#nan", "is no number"},
        Refused{"VCC:Voices=#1e99", "outside the range"}}) {
    const auto r = host({"--set", c.set});
    EXPECT_EQ(r.exitCode, 1) << c.set << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.set << ": " << r.output;
  }
}

TEST_F(HostErrors, BadInputGetsAClearErrorAndNoFile) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  const std::string notMidi = path("not.mid"), out = path("never.wav");
  std::ofstream(notMidi) << "hello";
  // A file that claims to be MIDI and is megabytes of noise.
  const std::string noise = path("noise.mid");
  {
    std::ofstream file(noise, std::ios::binary);
    file.write("MThd\0\0\0\6\0\1\0\2\1\xE0", 14);
    std::uint32_t x = 12345;
    for (int i = 0; i < 2 << 20; ++i) {
      x = x * 1664525u + 1013904223u;
      file.put(char(x >> 24));
    }
  }
  for (const Case& c : std::vector<Case>{
           {{"--midi", path("missing.mid"), "-o", out}, 1, "cannot open"},
           {{"--midi", notMidi, "-o", out}, 1, "is not a standard MIDI file"},
           {{"--notes", "0:60:100", "-o", out}, 1, "bad note \"0:60:100\""},
           {{"--notes", "0:128:100:1", "-o", out}, 1, "bad note"},
           {{"--notes", "0:60:100:-1", "-o", out}, 1, "bad note"},
           {{"--set", "Delay1:Nope=1"}, 1, "no parameter Delay1:Nope"},
           {{"--set", "Delay1:LDel=fast"}, 1, "is not a value of Delay1:LDel"},
           {{"--set", "Delay1"}, 2, "--set takes MODULE:NAME=VALUE"},
           {{"--state", path("missing.txt")}, 1, "cannot read"},
           {{"--preset", notMidi}, 1, "cannot load the preset"},
           {{"--rate", "12"}, 2, "sample rate"},
           {{"--block", "0"}, 2, "block size"},
           {{"--bits", "20"}, 2, "--bits takes"},
           {{"--notes", "0:60:100:1", "--midi", notMidi}, 2, "give one of"},
           {{"--frobnicate"}, 2, "unknown option --frobnicate"},
           {{"--notes", "0:60:100:1", "-o", path("no/such/folder/x.wav")}, 1, "cannot write"}}) {
    const auto r = host(c.arguments);
    EXPECT_EQ(r.exitCode, c.status) << c.arguments[0] << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments[0] << ": " << r.output;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.arguments[0];
  }
  // Noise that passes the header check: refused or rendered, but never a crash or a hang, and
  // never a half-written file.
  const auto r = host({"--midi", noise, "--tail", "0", "-q", "-o", out});
  EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.output;
  EXPECT_FALSE(std::filesystem::exists(out + ".part"));
}

}  // namespace

}  // namespace
}  // namespace host_render_test_cpp
